// Links that are not gravity pipes take no custom cross-section: a chamber or
// a force main whose shape names none of the built-in sections converts,
// loads and runs as its circle, exactly as the same link named "Circular".
#include <string>

#include <gtest/gtest.h>

#include "RunSupport.h"

namespace {

using namespace corvane::testing;

const char* const kLinks =
    "Asset ID\tUs_node_id\tDs_node_id\tLink type\tMaterial\tShape\tDiameter\tWidth\tHeight\tRoughness\tGradient\t"
    "Length\tUs_invert\tDs_invert\tUs_node_x\tUs_node_y\tDs_node_x\tDs_node_y\tChamber_water_depth\tChamber_KLa\t"
    "Drop_con\r\n"
    "Units:\t\t\t\t\t\tmm\tmm\tmm\tSand-mm\t%\tm\tm\tm\tm\tm\tm\tm\tm\t1/d\t\r\n"
    "P1\tN1\tN2\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t0.5000\t60\t11.30\t11.00\t0\t0\t60\t0\t\t\t\r\n"
    "C1\tN2\tN3\tChamber\tCONC\tCHAMBER_SHAPE\t\t2000\t2000\t1.5\t0.0000\t3\t10.00\t10.00\t60\t0\t63\t0\t1.0\t5\t\r\n"
    "F1\tN3\tN4\tRising main\tPVC\tMAIN_SHAPE\t200\t200\t200\t1.5\t-0.5000\t800\t10.00\t14.00\t63\t0\t863\t0\t\t\t\r\n"
    "P2\tN4\tN5\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t0.5000\t60\t14.00\t13.70\t863\t0\t923\t0\t\t\t\r\n";

std::string links(const std::string& chamberShape, const std::string& mainShape) {
    std::string text = kLinks;
    text.replace(text.find("CHAMBER_SHAPE"), 13, chamberShape);
    text.replace(text.find("MAIN_SHAPE"), 10, mainShape);
    return text;
}

// Converts the network with the two shapes, the chamber fixture's flow and
// matter, and runs it; the run must succeed.
void build(ProjectRun& p, const std::string& chamberShape, const std::string& mainShape) {
    TempDir source;
    writeText(source.file("links.txt"), links(chamberShape, mainShape));
    p.convert("network", source.file("links.txt"));
    p.convert("flow", fixturePath("runs/chamber/flow.txt"));
    p.convert("matter", fixturePath("runs/chamber/matter.txt"));
    const ToolRun r = p.run({"water", "end"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
}

TEST(ShapeNames, AChamberAndAForceMainOfOtherShapesRunAsTheirCircles) {
    ProjectRun named, circular;
    build(named, "Box", "Trapezoidal");
    build(circular, "Circular", "Circular");
    for (const char* kind : {"water", "end"})
        EXPECT_EQ(readText(named.dumpFile(kind)), readText(circular.dumpFile(kind))) << kind;
    // The chamber is really in the run: half full (1 m of water in 2 m).
    const Table water = named.dump("water");
    EXPECT_GT(water.at(water.indexOf("C1"), 0, "Aw"), 0);
}

} // namespace
