// A wet well whose invert comes from the gradient of the pipe above it
// (11.20 - 60 x 0.5 % = 10.899999999999999 m) and whose water level is typed
// as the decimal 10.90 runs exactly as with the water typed at the invert
// itself: an empty well, not a film of 1e-15 m of water, whose wall area per
// volume would give absurd concentrations in the well and below it. Near a
// datum of 0 m the same holds for the rounding of levels of a metre or more
// (1.059 - 58 x 1.76 % = 0.03819999999999979 against 0.0382), also where the
// invert comes out a rounding above the water typed: the well is empty and
// keeps its chamber, with no message on its levels.
#include <charconv>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "RunSupport.h"

namespace {

using namespace corvane::testing;

// P1 from N1 to the well N2, of the upstream invert, gradient (%) and length
// given and no downstream invert: the network check completes it from the
// gradient, and N2 and the rising main F1 from it take it.
struct CompletedInvert {
    const char* name;
    const char* upstream; // m
    const char* gradient; // %
    const char* length;   // m
    const char* water;    // the well's water level typed, m
    double invert;        // the invert completed (as the network check computes it)
};

void PrintTo(const CompletedInvert& c, std::ostream* os) { *os << c.name; }

std::string completedInvertLinks(const CompletedInvert& c) {
    return std::string("Asset ID\tUs_node_id\tDs_node_id\tLink type\tMaterial\tShape\tDiameter\tWidth\tHeight\t"
                       "Roughness\tGradient\tLength\tUs_invert\tDs_invert\tUs_node_x\tUs_node_y\tDs_node_x\tDs_node_y\r\n"
                       "Units:\t\t\t\t\t\tmm\tmm\tmm\tSand-mm\t%\tm\tm\tm\tm\tm\tm\tm\r\n"
                       "P1\tN1\tN2\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t") +
           c.gradient + "\t" + c.length + "\t" + c.upstream +
           "\t\t0\t0\t60\t0\r\n"
           "F1\tN2\tN3\tRising main\tPVC\tCircular\t150\t150\t150\t1.5\t-1.0000\t300\t\t12.00\t60\t0\t360\t0\r\n"
           "P2\tN3\tN4\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t0.5000\t60\t12.00\t11.70\t360\t0\t420\t0\r\n";
}

std::string wellNodes(const std::string& water) {
    return "Node ID\tInvert level\tWater level\tRoof level\tWidth\tLength\tShape\tMaterial\tKLa\r\n"
           "Units\tm\tm\tm\tmm\tmm\t\t\t1/d\r\n"
           "N2\t\t" + water + "\t12.5\t2000\t2000\tRectangular\tCONC\t2\r\n";
}

// The shortest decimal that reads back as `v`: the invert itself, typed.
std::string typed(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

const std::vector<std::string> kKinds{"water", "gas", "end", "plot", "nodes"};

std::map<std::string, std::string> runWithWaterAt(const CompletedInvert& c, const std::string& water) {
    ProjectRun p;
    // The inputs are written into a folder of their own and copied from there into the project's.
    std::filesystem::create_directories(p.file("in"));
    p.convert("network", p.writeIn("in/links.txt", completedInvertLinks(c)));
    p.convert("flow", fixturePath("runs/wet_well/flow.txt"));
    p.convert("matter", fixturePath("runs/wet_well/matter.txt"));
    const ToolRun converted =
        runCvtool({"convert", "nodes", p.project(), p.copyIn(p.writeIn("in/nodes.txt", wellNodes(water)))});
    EXPECT_EQ(converted.code, 0) << converted.err;
    EXPECT_EQ(converted.err.find("levels which was incorrect"), std::string::npos) << water << ": " << converted.err;
    const ToolRun r = p.run(kKinds);
    EXPECT_EQ(r.code, 0) << r.err;
    std::map<std::string, std::string> dumps;
    for (const std::string& kind : kKinds) dumps[kind] = readText(p.dumpFile(kind));
    const Table nodes = p.dump("nodes");
    const std::size_t well = nodes.find(nodes.indexOf("N2"), 0);
    EXPECT_EQ(nodes.number(well, "Zwater"), c.invert) << water;
    EXPECT_EQ(nodes.number(well, "Vwat"), 0) << water;
    // The chamber stays: 2 m x 2 m from the invert up to the roof at 12.5 m.
    const auto record = corvane::base::readSingleRecord<corvane::model::ProjectSetupRecordT>(p.project());
    const Table chambers = Table::parse(runCvtool({"dump", "nof", record.NodeFixedRecordFile.utf8()}).out);
    EXPECT_DOUBLE_EQ(chambers.number(static_cast<std::size_t>(chambers.indexOf("N2")), "Vtot"), 4 * (12.5 - c.invert))
        << water;
    return dumps;
}

class WetWellLevels : public ::testing::TestWithParam<CompletedInvert> {};

TEST_P(WetWellLevels, WaterTypedAsTheDecimalOfAnInvertFromTheGradientRunsAsWaterAtTheInvert) {
    const CompletedInvert& c = GetParam();
    ASSERT_NE(typed(c.invert), c.water) << "the water typed is the invert's own decimal";
    const auto decimal = runWithWaterAt(c, c.water);
    const auto invert = runWithWaterAt(c, typed(c.invert));
    for (const std::string& kind : kKinds) EXPECT_TRUE(decimal.at(kind) == invert.at(kind)) << kind << " dumps differ";
}

const CompletedInvert kCompletedInverts[] = {
    {"at10_90m", "11.20", "0.5", "60", "10.90", 11.20 - 60 * 0.005},
    // The water a rounding above the invert near 0 m, at 0 m, and at the end
    // of a steep pipe; and a rounding below it.
    {"near0m", "1.059", "1.76", "58", "0.0382", 1.059 - 58 * 0.0176},
    {"at0m", "0.70", "1", "70", "0", 0.70 - 70 * 0.01},
    {"steepPipeEndingNear0m", "64.285", "7.77", "859", "-2.4593", 64.285 - 859 * 0.0777},
    {"invertARoundingAboveTheWaterNear0m", "1.181", "1.16", "101", "0.0094", 1.181 - 101 * 0.0116},
};
INSTANTIATE_TEST_SUITE_P(Cases, WetWellLevels, ::testing::ValuesIn(kCompletedInverts),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
