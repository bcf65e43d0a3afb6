// cvtool's "caltargets": a target list imported into a converted project's
// target file, exported again, and a broken export refused with the target
// file left as it was.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/RunRecords.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using namespace corvane;
using corvane::testing::runCvtool;
using corvane::testing::ToolRun;

namespace {

// SetUp copies the links fixture, creates p.cvp and converts the network into it. An ASSERT
// failure inside the loop ends SetUp, and gtest then skips the test body.
class CalTargetCommands : public ::testing::Test {
protected:
    void SetUp() override {
        base::writeFileAtomic(dir.file("links.txt"), base::readWholeFile(std::string(CORVANE_FIXTURES) + "/links/links.txt"));
        for (const std::vector<std::string>& args : {std::vector<std::string>{"new", project()},
                                                     std::vector<std::string>{"convert", "network", project(),
                                                                              dir.file("links.txt")}}) {
            const ToolRun r = runCvtool(args);
            ASSERT_EQ(r.code, 0) << r.err;
        }
    }
    std::string project() const { return dir.file("p.cvp"); }
    // The target file path comes from the project name with the _AutoCalibration.aca suffix.
    std::string targets() const { return dir.file("p_AutoCalibration.aca"); }

    corvane::testing::TempDir dir;
};

TEST_F(CalTargetCommands, ImportSavesTheTargetsAndExportWritesThemBack) {
    // One header and one data row: include flag TRUE, name P1, comment c, weight 2, then six
    // target values.
    base::writeFileAtomic(dir.file("list.txt"), "Name\tComment\r\nTRUE\tP1\tc\t2\t0.5\t0.4\t300\t7.2\t1\t2\r\n");
    const ToolRun in = runCvtool({"caltargets", project(), "import", dir.file("list.txt")});
    ASSERT_EQ(in.code, 0) << in.err;
    // A single data row still yields 23 records. The ones after the first are empty, as records[1]
    // shows.
    EXPECT_NE(in.out.find("rows\t23"), std::string::npos) << in.out;
    const auto records = base::readRecordFile<model::CalTarget>(targets());
    ASSERT_EQ(records.size(), 23u);
    EXPECT_TRUE(records[0].TargetInclude);
    EXPECT_EQ(records[0].TargetName.str(), "P1");
    EXPECT_EQ(records[0].TargetPweight, 2);
    EXPECT_EQ(records[0].cTarget, (std::array<double, 6>{0.5, 0.4, 300, 7.2, 1, 2}));
    EXPECT_TRUE(records[1].TargetName.empty());

    const ToolRun out = runCvtool({"caltargets", project(), "export", dir.file("out")});
    ASSERT_EQ(out.code, 0) << out.err;
    const std::string text = base::readWholeFile(dir.file("out.txt"));
    // Export writes the include flag as Yes and every number with three decimals. Each target
    // value is followed by 0.000, so the six values become twelve cells after the weight.
    EXPECT_NE(text.find("\r\nYes\tP1\tc\t2.000\t0.500\t0.000\t0.400\t0.000\t300.000\t0.000\t7.200\t0.000\t1.000\t0.000\t"
                        "2.000\t0.000\t\r\n"),
              std::string::npos)
        << text;
}

TEST_F(CalTargetCommands, ABrokenExportLeavesTheTargetFile) {
    // Lowercase "yes" is accepted as an include flag.
    base::writeFileAtomic(dir.file("list.txt"), "Name\r\nyes\tP1\r\n");
    ASSERT_EQ(runCvtool({"caltargets", project(), "import", dir.file("list.txt")}).code, 0);
    const std::string before = base::readWholeFile(targets());
    base::writeFileAtomic(dir.file("bad.txt"), "Export of calibration data\r\nWhat to calibrate\t1\r\nWhat to target\t\r\n");
    const ToolRun r = runCvtool({"caltargets", project(), "import", dir.file("bad.txt")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("line 3, field 2"), std::string::npos) << r.err;
    EXPECT_EQ(base::readWholeFile(targets()), before);
}

} // namespace
