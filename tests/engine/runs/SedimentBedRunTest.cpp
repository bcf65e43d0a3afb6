// A sediment bed that leaves less than 5 % of a pipe's height free leaves no
// section the water could run in: a bed of 29.5 cm in a 300 mm pipe gave
// widths and depths that were no numbers and ended the run at the pipe. The
// sediment conversion refuses such a bed with a line naming the pipe, the bed
// and the height; a bed that leaves 5 % free runs, and no hydraulic value of
// the run is not a number.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "RunSupport.h"

namespace {

using namespace corvane::testing;

TEST(SedimentBed, ABedLeavingLessThan5PercentFreeIsRefusedAndTheRunHasNoValueThatIsNoNumber) {
    ProjectRun p;
    p.convert("network", fixturePath("edits/links.txt"));
    p.convert("flow", fixturePath("edits/flow.txt"));
    p.convert("matter", fixturePath("edits/matter.txt"));
    // U1 and U5 are circular pipes of 300 mm.
    TempDir input;
    writeText(input.file("sediment.txt"), "Pipe\tDepth\r\nUnits\tcm\r\nU1\t29.5\r\nU5\t28.4\r\n");
    p.convert("sediment", input.file("sediment.txt"));
    const std::string info = readText(p.file("p_links.pn1"));
    EXPECT_NE(info.find("The sediment depth of the pipe U1 is 0.295 m, which leaves less than 5 % of its section of "
                        "0.3 m free. The depth is set to zero."),
              std::string::npos)
        << info;
    EXPECT_EQ(info.find("pipe U5"), std::string::npos) << info;

    const ToolRun run = p.run({"water", "end"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err.find("terminated"), std::string::npos) << run.err;
    for (const char* kind : {"water", "end"}) {
        const Table t = p.dump(kind);
        for (std::size_t r = 0; r < t.size(); ++r)
            for (std::size_t c = 3; c < t.header().size(); ++c) {
                const std::string& cell = t.row(r).at(c);
                EXPECT_EQ(cell.find("nan"), std::string::npos) << kind << " " << t.header()[c] << " of row " << r;
            }
    }
    // The bed of U5 narrows its section: the water runs faster than in U1, but at a speed a sewer knows.
    const Table water = p.dump("water");
    const double u1 = water.at(water.indexOf("U1"), 0, "Vw"), u5 = water.at(water.indexOf("U5"), 0, "Vw");
    EXPECT_GT(u5, u1);
    EXPECT_LT(u5, 10);
}

} // namespace
