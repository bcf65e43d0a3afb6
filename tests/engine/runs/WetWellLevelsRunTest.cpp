// A wet well whose invert comes from the gradient of the pipe above it
// (11.20 - 60 x 0.5 % = 10.899999999999999 m) and whose water level is typed
// as the decimal 10.90 runs exactly as with the water typed at the invert
// itself: an empty well, not a film of 1e-15 m of water, whose wall area per
// volume would give absurd concentrations in the well and below it.
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "RunSupport.h"

namespace {

using namespace corvane::testing;

// The wet_well case with P1's downstream invert and the rising main's
// upstream invert left out: the network check completes P1's from its
// gradient, and N2 takes it.
std::string completedInvertLinks() {
    return "Asset ID\tUs_node_id\tDs_node_id\tLink type\tMaterial\tShape\tDiameter\tWidth\tHeight\tRoughness\t"
           "Gradient\tLength\tUs_invert\tDs_invert\tUs_node_x\tUs_node_y\tDs_node_x\tDs_node_y\r\n"
           "Units:\t\t\t\t\t\tmm\tmm\tmm\tSand-mm\t%\tm\tm\tm\tm\tm\tm\tm\r\n"
           "P1\tN1\tN2\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t0.5000\t60\t11.20\t\t0\t0\t60\t0\r\n"
           "F1\tN2\tN3\tRising main\tPVC\tCircular\t150\t150\t150\t1.5\t-1.0000\t300\t\t12.00\t60\t0\t360\t0\r\n"
           "P2\tN3\tN4\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t0.5000\t60\t12.00\t11.70\t360\t0\t420\t0\r\n";
}

std::string wellNodes(const std::string& water) {
    return "Node ID\tInvert level\tWater level\tRoof level\tWidth\tLength\tShape\tMaterial\tKLa\r\n"
           "Units\tm\tm\tm\tmm\tmm\t\t\t1/d\r\n"
           "N2\t\t" + water + "\t12.5\t2000\t2000\tRectangular\tCONC\t2\r\n";
}

const std::vector<std::string> kKinds{"water", "gas", "end", "plot", "nodes"};

std::map<std::string, std::string> runWithWaterAt(const std::string& water) {
    ProjectRun p;
    // The inputs are written into a folder of their own and copied from there into the project's.
    std::filesystem::create_directories(p.file("in"));
    p.convert("network", p.writeIn("in/links.txt", completedInvertLinks()));
    p.convert("flow", fixturePath("runs/wet_well/flow.txt"));
    p.convert("matter", fixturePath("runs/wet_well/matter.txt"));
    p.convert("nodes", p.writeIn("in/nodes.txt", wellNodes(water)));
    const ToolRun r = p.run(kKinds);
    EXPECT_EQ(r.code, 0) << r.err;
    std::map<std::string, std::string> dumps;
    for (const std::string& kind : kKinds) dumps[kind] = readText(p.dumpFile(kind));
    const Table nodes = p.dump("nodes");
    const std::size_t well = nodes.find(nodes.indexOf("N2"), 0);
    EXPECT_EQ(nodes.number(well, "Zwater"), 11.20 - 60 * 0.005) << water;
    EXPECT_EQ(nodes.number(well, "Vwat"), 0) << water;
    return dumps;
}

TEST(WetWellLevels, WaterTypedAsTheDecimalOfAnInvertFromTheGradientRunsAsWaterAtTheInvert) {
    const auto decimal = runWithWaterAt("10.90");
    const auto invert = runWithWaterAt("10.899999999999999");
    for (const std::string& kind : kKinds) EXPECT_TRUE(decimal.at(kind) == invert.at(kind)) << kind << " dumps differ";
}

} // namespace
