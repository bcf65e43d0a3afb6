// The map variables: their default ranges and colours, the value of a variable
// for one pipe in steady and flow-variation projects, the threshold and the
// pipes the highlight draws.
#include <cmath>

#include "MapTestSupport.h"
#include "base/Numbers.h"
#include "map/MapColouring.h"
#include "model/ParSetDefaults.h"

using namespace corvane;
using corvane::maptest::MapModel;

namespace {

using Pipes = std::vector<std::uint32_t>;

model::GasWaterVar point() { return model::GasWaterVar{}; }

// Steady project: the largest value over the pipe's profile points.
TEST_F(MapModel, SteadyValueIsTheLargestAlongTheProfile) {
    network({{"G", "", 0, 0, 1, 0}, {"G", "", 0, 0, 1, 0}}, 2);
    auto a = point(), b = point(), c = point();
    a.SH2Sdisw = 1.5f, b.SH2Sdisw = 3.25f, c.SH2Sdisw = 2.0f;
    a.XFeS = 4.0f, b.XFeS = 0.5f;
    a.pH2Sg = 20e-6f, b.pH2Sg = 35e-6f;
    a.pH = 0.0f, b.pH = 7.25f, c.pH = 6.5f;
    a.Vw = 0.75f, b.Vw = 1.25f;
    a.tau = 2.5f, c.tau = 1.0f;
    a.SNO3 = 1.0f, a.SNO2 = 0.5f;
    a.HnCO2tot = 0.004f;
    a.SurfaceCorrosion = -0.5f; // a negative value never wins over the start at 0
    for (float* f : {&c.SF, &c.SA, &c.SH2, &c.SMM, &c.SCH4, &c.XSf, &c.XSm, &c.XSs, &c.XSi, &c.XHw, &c.XHsulf,
                     &c.XHferm, &c.XMA, &c.XMH})
        *f = 10.0f;
    c.SO = 9.0f; // not part of COD
    model::GasWater[0] = {a, b, c};
    model::WaterHydraulics[0][0].Qw = 0.042;

    struct Case {
        int item;
        double value;
    };
    const Case cases[] = {
        {0, 0},       {1, 3.25},  {2, 5.5},  {3, 35.0}, {4, 0},    {5, 9.0},   {6, 0.042}, {7, 1.25},
        {8, 2.5},     {9, 140.0}, {10, 6.5}, {11, 7.25}, {19, 1.5}, {25, 0.004}, {30, 0},   {-1, 0},
    };
    for (const Case& k : cases) EXPECT_NEAR(map::PipeMapValue(0, k.item), k.value, 1e-5) << k.item;
    // A pipe without a profile: 0, and the lowest pH 14.
    EXPECT_EQ(map::PipeMapValue(1, 1), 0);
    EXPECT_EQ(map::PipeMapValue(1, 10), 14);
    // Every profile point at pH 0 also gives 14.
    model::GasWater[1] = {point(), point()};
    EXPECT_EQ(map::PipeMapValue(1, 10), 14);
    // A pipe outside the network.
    EXPECT_EQ(map::PipeMapValue(2, 1), 0);
}

// Flow variation: the larger of the outlet and the inlet state at the shown step.
TEST_F(MapModel, FlowVariationValueComparesOutletAndInletAtTheStep) {
    network({{"G", "", 0, 0, 1, 0}}, 2, 4);
    auto& out = model::VarParEnd[0][2];
    auto& in = model::VarParCstartPlot[0][2];
    out.SH2Sdisw = 2.0, in.SH2Sdisw = 5.0;
    out.pH = 6.0, in.pH = 7.0;
    out.pCH4g = 400e-6, in.pCH4g = 100e-6;
    out.SMM = -1.0, in.SMM = -2.0; // no start at 0 here
    model::WaterHydraulics[0][2].Qw = 0.3;
    model::WaterHydraulics[0][2].Vw = 1.1;
    model::WallShear[0][2] = 2.75f;
    model::VarParEnd[0][1].SH2Sdisw = 99; // another step

    map::MapTimeStep = 2;
    EXPECT_DOUBLE_EQ(map::PipeMapValue(0, 1), 5.0);
    EXPECT_DOUBLE_EQ(map::PipeMapValue(0, 10), 6.0);
    EXPECT_DOUBLE_EQ(map::PipeMapValue(0, 11), 7.0);
    EXPECT_NEAR(map::PipeMapValue(0, 29), 400, 1e-9);
    EXPECT_DOUBLE_EQ(map::PipeMapValue(0, 12), -1.0);
    EXPECT_DOUBLE_EQ(map::PipeMapValue(0, 6), 0.3);
    EXPECT_DOUBLE_EQ(map::PipeMapValue(0, 7), 1.1);
    EXPECT_DOUBLE_EQ(map::PipeMapValue(0, 8), 2.75);
    // The shear stress holds no slot after the last step: nothing is read there.
    map::MapTimeStep = 4;
    EXPECT_EQ(map::PipeMapValue(0, 8), 0);
    map::MapTimeStep = 7;
    EXPECT_EQ(map::PipeMapValue(0, 1), 0);
    EXPECT_EQ(map::PipeMapValue(0, 6), 0);
}

struct RangeCase {
    int item;
    double lowest;
    double highest;
    int lowDecimals, highDecimals;
};

TEST(MapVariableRange, DefaultsFromTheInflowParameters) {
    model::ParSetRecordT par{};
    auto e = [&](int k, double v) { par.Entries[static_cast<std::size_t>(k)].Mean = v; };
    e(172, 3), e(186, 4), e(168, 9), e(166, 0.5), e(167, 2.5), e(171, 60), e(175, 1), e(193, 209500), e(200, 0.004);
    e(204, 7.5);
    e(194, 0), e(196, 12), e(195, 0);
    // COD: SF..dissolved methane and the biomass and particulate entries.
    for (int k : {163, 164, 165, 166, 167}) e(k, k == 166 ? 0.5 : k == 167 ? 2.5 : 100);
    for (int k = 177; k <= 185; ++k) e(k, 50);
    const double S = 300 + 0.5 + 2.5 + 9 * 50; // 753
    const RangeCase cases[] = {
        {0, 0, 10, 1, 1},
        {1, 0, 10, 1, 1},           // 3 < 8
        {2, 0, 10, 1, 1},           // 3 + 4 < 8
        {3, 0, 100, 0, 0},
        {4, 0, 0.2, 3, 3},
        {5, 0, 18, 1, 1},
        {9, base::roundTo(0.75 * S, -2), base::roundTo(1.5 * S, -2), 0, 0},
        {10, 6.4, 8.6, 2, 2},       // 6.375 and 8.625 to a tenth
        {11, 6.4, 8.6, 2, 2},
        {12, 0, 1, 2, 2},
        {13, 0, 24, 1, 1},          // 12 ppm in the intake air
        {22, 0, 120, 1, 1},
        {23, 180000, 220000, 0, 0},
        {24, 0, 6000, 0, 0},
        {25, 0, 8, 2, 2},           // 4 mol/m3
        {28, 0, 5, 2, 2},
        {29, 0, 100, 0, 0},
    };
    for (const RangeCase& c : cases) {
        const auto r = map::mapVariableRange(c.item, par, 0);
        EXPECT_DOUBLE_EQ(r.lowest, c.lowest) << c.item;
        ASSERT_TRUE(r.highest) << c.item;
        EXPECT_DOUBLE_EQ(*r.highest, c.highest) << c.item;
        EXPECT_EQ(r.lowestDecimals, c.lowDecimals) << c.item;
        EXPECT_EQ(r.highestDecimals, c.highDecimals) << c.item;
    }
    EXPECT_EQ(map::rangeText(0.2, 3, ','), "0,200");
    EXPECT_EQ(map::mapVariableText(17), "Magnesium hydr., Mg(OH)2 [g-Mg/m³]");
    EXPECT_EQ(map::mapVariableColour(23), map::rgb(0x1E, 0x90, 0xFF));
}

TEST(MapVariableRange, FlowHighestFollowsTheTotalInflow) {
    const model::ParSetRecordT par{};
    struct Case {
        double q;
        std::optional<double> highest;
        int decimals;
    };
    const Case cases[] = {
        {0.05, std::nullopt, 0}, {0.1, std::nullopt, 0}, {1.0, 1.2, 1},  {2.0, 2.4, 1},    {2.5, 3, 1},
        {10, 12, 1},             {100, 120, 0},          {1000, 1200, 0}, {5000, 6000, 0},
        {62.5, 80, 0}, {87.5, 100, 0}, // 1.2 q = 75 and 105 lie halfway: to the even ten
    };
    for (const Case& c : cases) {
        const auto r = map::mapVariableRange(6, par, c.q);
        EXPECT_EQ(r.highest.has_value(), c.highest.has_value()) << c.q;
        if (c.highest && r.highest) {
            EXPECT_NEAR(*r.highest, *c.highest, 1e-9) << c.q;
            EXPECT_EQ(r.highestDecimals, c.decimals) << c.q;
        }
    }
}

TEST(Threshold, DecimalsValueAndLabel) {
    const std::pair<double, int> decimals[] = {{0.005, 5}, {0.01, 5}, {0.02, 4}, {0.5, 3}, {2, 2},
                                               {10, 2},    {10.5, 1}, {100, 1},  {101, 0}};
    for (const auto& [hi, d] : decimals) EXPECT_EQ(map::thresholdDecimals(hi), d) << hi;
    const double t = map::thresholdValue(0, 10, 25, 100);
    EXPECT_DOUBLE_EQ(t, 2.5);
    EXPECT_EQ(map::thresholdLabel(t, map::thresholdDecimals(10), false, '.'), "Show pipes ≥ 2.50");
    EXPECT_EQ(map::thresholdLabel(t, 1, true, ','), "Show pipes ≤ 2,5");
    EXPECT_DOUBLE_EQ(map::thresholdValue(3, 7, 50, 0), 3);
    // The flow item: half way to 20 L/s is 0.01 m3/s.
    EXPECT_DOUBLE_EQ(map::thresholdInValueUnit(6, map::thresholdValue(0, 20, 50, 100)), 0.01);
    EXPECT_DOUBLE_EQ(map::thresholdInValueUnit(25, 2), 0.002);
    EXPECT_DOUBLE_EQ(map::thresholdInValueUnit(1, 2), 2);
}

TEST_F(MapModel, HighlightSkipsForceMainsAndSmallFlows) {
    network({{"G", "", 0, 0, 1, 0},
             {"P", "", 0, 0, 1, 0},
             {"G", "", 0, 0, 1, 0},
             {"C", "", 0, 0, 1, 0},
             {"G", "", 0, 0, 1, 0}},
            2);
    const double qw[] = {0.02, 0.03, 0.00005, 0.01, 0.0001};
    const float sulfide[] = {4.0f, 8.0f, 9.0f, 1.0f, 2.5f};
    for (std::size_t p = 0; p < 5; ++p) {
        model::WaterHydraulics[p][0].Qw = qw[p];
        auto k = point();
        k.SH2Sdisw = sulfide[p];
        model::GasWater[p] = {k};
    }
    EXPECT_EQ(map::highlightPipes(1, 2.5, false, false, 0.0001), (Pipes{0, 4}));
    EXPECT_EQ(map::highlightPipes(1, 2.5, false, true, 0.0001), (Pipes{0, 1, 4}));
    EXPECT_EQ(map::highlightPipes(1, 2.5, true, false, 0.0001), (Pipes{3, 4}));
    EXPECT_EQ(map::highlightPipes(1, 2.5, false, false, 0), (Pipes{0, 2, 4}));
    EXPECT_TRUE(map::highlightPipes(0, -1, false, true, 0).empty());
    // The flow item compares m3/s.
    EXPECT_EQ(map::highlightPipes(6, 0.015, false, true, 0), (Pipes{0, 1}));
    // The lowest pH of a pipe whose points are all 0 is 14: drawn at any threshold up to 14.
    model::GasWater[3][0].pH = 7.5f;
    EXPECT_EQ(map::highlightPipes(10, 14, false, false, 0.0001), (Pipes{0, 4}));
    EXPECT_EQ(map::highlightPipes(10, 7.5, false, false, 0.0001), (Pipes{0, 3, 4}));
}

TEST(MapVariableChoice, TheLastNewTickWinsAndAnUntickKeepsTheChoice) {
    EXPECT_EQ(map::chooseMapVariable({true, false, false}, 0), 0);
    EXPECT_EQ(map::chooseMapVariable({true, false, true}, 0), 2);
    EXPECT_EQ(map::chooseMapVariable({false, true, true, false, true}, 4), 2);
    EXPECT_EQ(map::chooseMapVariable({false, false, false}, 1), 1); // unticked: stays chosen
    EXPECT_EQ(map::chooseMapVariable({}, 5), 5);
}

} // namespace
