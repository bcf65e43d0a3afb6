// A steep lateral carrying a trickle into a surcharged junction: the water
// runs down most of the lateral as a film a fraction of a millimetre deep,
// whose transfer coefficient between water and air is tens of thousands per
// day, and stands in the backwater of the junction for the rest. Whatever the
// slope, the run ends, every value stays finite, and no sulfur is made: the
// sulfate and the dissolved sulfide leaving a pipe never hold more than the
// water brought in.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "RunSupport.h"

namespace {

using namespace corvane::testing;

// P1: a 300 x 300 mm box culvert 82 m long from `upperInvert` down to 10.73 m
// with 0.02 L/s; P3 brings 200 L/s into the same node; P2, a 300 mm pipe at
// 0.4 %, cannot take it and backs the water up about 3 m.
std::string links(const std::string& upperInvert) {
    return "Asset ID\tUs_node_id\tDs_node_id\tLink type\tMaterial\tShape\tDiameter\tWidth\tHeight\tRoughness\t"
           "Gradient\tLength\tUs_invert\tDs_invert\tUs_node_x\tUs_node_y\tDs_node_x\tDs_node_y\r\n"
           "Units:\t\t\t\t\t\tmm\tmm\tmm\tSand-mm\t%\tm\tm\tm\tm\tm\tm\tm\r\n"
           "P1\tN1\tN2\tConduit\tCONC\tRectangular\t\t300\t300\t10\t\t82\t" + upperInvert +
           "\t10.73\t0\t82\t0\t0\r\n"
           "P3\tN4\tN2\tConduit\tCONC\tCircular\t600\t600\t600\t1.5\t\t50\t11.0\t10.73\t-50\t0\t0\t0\r\n"
           "P2\tN2\tN3\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t\t60\t10.73\t10.49\t0\t0\t60\t0\r\n";
}

constexpr const char* kFlows = "Node\tAverage\tKind\r\nUnits\tL/s\r\nN1\t0.02\tResidential\r\nN4\t200\tResidential\r\n";

class SteepFilm : public ::testing::TestWithParam<const char*> {};

TEST_P(SteepFilm, KeepsEveryValueFiniteAndMakesNoSulfur) {
    TempDir inputs;
    writeText(inputs.file("links.txt"), links(GetParam()));
    writeText(inputs.file("flows.txt"), kFlows);
    ProjectRun p;
    p.convert("network", inputs.file("links.txt"));
    p.convert("flow", inputs.file("flows.txt"));
    const ToolRun r = p.run({"plot", "end", "water"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("The program terminated"), std::string::npos) << r.err;

    const Table water = p.dump("water");
    bool backedUp = false;
    for (std::size_t i = 0; i < water.size(); ++i)
        if (water.text(i, "name") == "P1" && water.number(i, "step") == 0) backedUp = water.flag(i, "HasBW");
    ASSERT_TRUE(backedUp) << "the junction no longer backs the water up into the lateral";

    const auto sulfur = [](const Table& t, std::size_t i) { return t.number(i, "SSO4") + t.number(i, "SH2Sdisw"); };
    const Table start = p.dump("plot"); // the inlet states
    double broughtIn = 0;
    for (std::size_t i = 0; i < start.size(); ++i) broughtIn = std::max(broughtIn, sulfur(start, i));
    ASSERT_GT(broughtIn, 0);
    const Table end = p.dump("end");
    ASSERT_GT(end.size(), 0u);
    for (std::size_t i = 0; i < end.size(); ++i) {
        for (const char* c : {"SO", "SSO4", "SH2Sdisw", "HnCO2tot", "pH2Sg", "pCO2g", "pH"})
            EXPECT_TRUE(std::isfinite(end.number(i, c))) << end.text(i, "name") << " " << c;
        EXPECT_LE(sulfur(end, i), broughtIn * (1 + 1e-9)) << end.text(i, "name") << " step " << end.text(i, "step");
    }
}

// Slopes of about 20, 40 and 80 %.
INSTANTIATE_TEST_SUITE_P(Slopes, SteepFilm, ::testing::Values("27", "43", "76.07"));

} // namespace
