// Which pipes and nodes the map's layers hold, the time step the map shows,
// the off-gas bubbles, the node marks and the fit to the chart's aspect ratio.
#include <cmath>
#include <optional>
#include <set>

#include "MapTestSupport.h"
#include "map/MapLayers.h"

using namespace corvane;
using corvane::maptest::MapModel;

namespace {

using Pipes = std::vector<std::uint32_t>;

TEST_F(MapModel, PipeLayersByKind) {
    network({{"G", "Conduit", 0, 0, 1, 0},
             {"P", "Rising main", 1, 0, 2, 0},
             {"C", "Wet well", 2, 0, 3, 0},
             {"T", "treatment", 3, 0, 4, 0},
             {"C", "treatment", 4, 0, 5, 0}, // both: its chamber arrow, then its teal one
             {"T", "Treatment", 5, 0, 6, 0}, // the long kind must be exactly "treatment"
             {"G", "Conduit", 6, 0, 7, 0}},
            8);
    EXPECT_EQ(map::pipesOfKind('G'), (Pipes{0, 6}));
    EXPECT_EQ(map::pipesOfKind('P'), (Pipes{1}));
    EXPECT_EQ(map::pipesOfKind('C'), (Pipes{2, 4}));
    const auto chamber = map::chamberArrows();
    ASSERT_EQ(chamber.size(), 4u);
    const std::pair<std::uint32_t, bool> expected[] = {{2, false}, {3, true}, {4, false}, {4, true}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(chamber[k].pipe, expected[k].first) << k;
        EXPECT_EQ(chamber[k].treatment, expected[k].second) << k;
    }
    // Only the pipes within the project's count are drawn.
    model::ProjectSetupRecord.nPipes = 3;
    EXPECT_EQ(map::pipesOfKind('G'), (Pipes{0}));
    EXPECT_EQ(map::chamberArrows().size(), 1u);
}

TEST_F(MapModel, ConditionLayers) {
    network({{"G", "", 0, 0, 1, 0}, {"P", "", 0, 0, 1, 0}, {"G", "", 0, 0, 1, 0}, {"C", "", 0, 0, 1, 0}}, 2, 3);
    auto w = [](std::size_t p, std::size_t t) -> model::WaterHydraulicsType& { return model::WaterHydraulics[p][t]; };
    w(0, 2).HasSignificantBW = true;  // the last computed step counts
    w(1, 3).HasSignificantBW = true;  // the slot after the last step holds nothing computed
    w(2, 0).IsFlowingFull = true;
    w(3, 3).IsFlowingFull = true;
    EXPECT_EQ(map::backwaterPipes(), (Pipes{0}));
    EXPECT_EQ(map::fullFlowPipes(), (Pipes{2}));

    model::PipeLayout[0].Slope = -0.001;
    model::PipeLayout[1].Slope = -0.5; // a force main rises on purpose
    model::PipeLayout[2].Slope = 0;
    model::PipeLayout[3].Slope = -1e-9;
    EXPECT_EQ(map::negativeSlopePipes(), (Pipes{0, 3}));

    model::PipeLayout[0].SedimentDepth = 0.05;
    model::PipeLayout[1].SedimentDepth = 0.10;
    model::PipeLayout[2].SedimentDepth = 0.0500001;
    EXPECT_EQ(map::sedimentPipes(0.05), (Pipes{1, 2})); // deeper than, of every kind
    EXPECT_EQ(map::sedimentPipes(0), (Pipes{0, 1, 2}));
}

TEST_F(MapModel, ZeroAirFlowNeedsWaterAndExactlyNoAir) {
    network({{"G", "", 0, 0, 1, 0},
             {"G", "", 0, 0, 1, 0},
             {"G", "", 0, 0, 1, 0},
             {"P", "", 0, 0, 1, 0},
             {"C", "", 0, 0, 1, 0},
             {"G", "", 0, 0, 1, 0}},
            2, 2);
    const double qw[] = {0.01, 0.0, 0.01, 0.01, 0.02, 0.01};
    const double qg[] = {0.0, 0.0, 1e-12, 0.0, 0.0, -0.003};
    for (std::size_t p = 0; p < 6; ++p) {
        model::WaterHydraulics[p][0].Qw = qw[p];
        model::GasHydraulics[p][0].Qg = qg[p];
    }
    // Step 1 does not count, also with flow variation.
    model::WaterHydraulics[1][1].Qw = 0.05;
    EXPECT_EQ(map::zeroAirFlowPipes(), (Pipes{0, 4}));
}

TEST_F(MapModel, LabelsAtThePipeMiddles) {
    network({{"G", "", 0, 0, 10, 20}, {"G", "", -4, 2, 4, 6}, {"G", "", 0, 0, 1, 1}}, 2);
    model::WaterHydraulics[0][0].Qw = 0.0123456;
    model::WaterHydraulics[1][0].Qw = 2.5;
    const auto names = map::pipeNameLabels();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[1].text, "P1");
    EXPECT_DOUBLE_EQ(names[0].x, 5);
    EXPECT_DOUBLE_EQ(names[0].y, 10);
    const auto flows = map::pipeFlowLabels(2, ',');
    ASSERT_EQ(flows.size(), 2u);
    EXPECT_EQ(flows[0].text, "12,35 L/s");
    EXPECT_EQ(flows[1].text, "2500,00 L/s");
    EXPECT_DOUBLE_EQ(flows[1].x, 0);
    EXPECT_DOUBLE_EQ(flows[1].y, 4);
    EXPECT_EQ(map::pipeFlowLabels(0, '.')[0].text, "12 L/s");
}

TEST_F(MapModel, FlowLabelsOfAStep) {
    network({{"G", "", 0, 0, 10, 20}, {"G", "", -4, 2, 4, 6}}, 2, 3);
    model::WaterHydraulics[0][0].Qw = 0.04546;
    model::WaterHydraulics[0][2].Qw = 0.03448;
    model::WaterHydraulics[1][2].Qw = 0.001;
    const auto at0 = map::pipeFlowLabels(2, '.', 0);
    ASSERT_EQ(at0.size(), 1u);
    EXPECT_EQ(at0[0].text, "45.46 L/s");
    const auto at2 = map::pipeFlowLabels(2, '.', 2);
    ASSERT_EQ(at2.size(), 2u);
    EXPECT_EQ(at2[0].text, "34.48 L/s");
    EXPECT_EQ(at2[1].text, "1.00 L/s");
    // A step the results do not hold labels nothing.
    EXPECT_TRUE(map::pipeFlowLabels(2, '.', 9).empty());
    EXPECT_TRUE(map::pipeFlowLabels(2, '.', -1).empty());
}

struct StepCase {
    int spin, iniHours;
    bool flowVariation;
    std::uint32_t nSteps;
    std::int32_t step;
};

TEST(MapTimeStep, StaysWithinTheComputedSteps) {
    const StepCase cases[] = {
        {0, 12, false, 24, 0},  // steady: always step 0
        {5, 12, false, 24, 0},
        {0, 12, true, 24, 12},
        {11, 12, true, 24, 23},
        {12, 12, true, 24, 23}, // the spin maximum nSteps - IniHours would reach nSteps
        {0, 12, true, 5, 4},    // fewer steps than IniHours
        {0, 0, true, 0, 0},
        {-3, 0, true, 24, 0},
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(map::mapTimeStep(c.spin, c.iniHours, c.flowVariation, c.nSteps), c.step)
            << c.spin << " " << c.iniHours << " " << c.nSteps;
    EXPECT_EQ(map::timeControlMaximum(24, 12), 11);
    EXPECT_EQ(map::timeControlMaximum(24, 0), 23);
    EXPECT_EQ(map::timeControlMaximum(5, 12), 0);
    EXPECT_EQ(map::timeControlMaximum(0, 0), 0);
    // Every value of the control shows its own step, the largest the last one.
    for (const int ini : {0, 6, 12, 23}) {
        const int maximum = map::timeControlMaximum(24, ini);
        std::set<std::int32_t> shown;
        for (int v = 0; v <= maximum; ++v) shown.insert(map::mapTimeStep(v, ini, true, 24));
        EXPECT_EQ(shown.size(), static_cast<std::size_t>(maximum + 1)) << ini;
        EXPECT_EQ(map::mapTimeStep(maximum, ini, true, 24), 23) << ini;
    }
}

// The caption beside a time control names the time of the step it shows,
// short enough for the map page: the flow file's first time plus the step's
// hours, in whole minutes.
TEST(MapTimeStep, TheCaptionNamesTheHourOfTheShownStep) {
    struct Case {
        int spin, iniHours;
        bool flowVariation;
        std::uint32_t nSteps;
        double first, length;
        const char* caption;
    };
    const Case cases[] = {
        {0, 12, true, 24, 0, 1, "hour 12:00"},
        {11, 12, true, 24, 0, 1, "hour 23:00"},
        {5, 0, true, 24, 0, 1, "hour 05:00"},
        {3, 0, true, 96, 6, 0.25, "hour 06:45"},   // quarter-hour steps from 6 o'clock
        {30, 0, true, 48, 0, 1, "hour 30:00"},     // the second day counts on
        {0, 0, true, 24, 0, 1.0 / 3, "hour 00:00"},
        {1, 0, true, 24, 0, 1.0 / 3, "hour 00:20"}, // rounded to the minute
        {12, 12, true, 24, 0, 1, "hour 23:00"},    // kept within the computed steps
        {4, 12, false, 1, 0, 1, "hour 00:00"},     // steady: step 0
        {2, 0, true, 24, 0, 0, "step 2"},          // no step length known
    };
    for (const Case& c : cases) {
        const std::string caption =
            map::mapTimeStepCaption(c.spin, c.iniHours, c.flowVariation, c.nSteps, c.first, c.length);
        EXPECT_EQ(caption, c.caption) << c.spin << " " << c.iniHours << " " << c.first << " " << c.length;
        EXPECT_LE(caption.size(), 11u) << caption;
    }
}

// The air leaving a node carries its gas: at 20 degrees C one mole of air
// fills 24.055 L (the ideal gas at 1 atm), so 0.01 m3/s of air with 100 ppm
// H2S carries 0.01 x 1e-4 / 0.024055 mol/s of 34.08 g/mol.
TEST_F(MapModel, OffGasAmountsAreGramsADayAtTheWaterTemperature) {
    network({{"G", "", 0, 0, 1, 0}}, 4, 1);
    auto& n0 = model::NodeVaried[0][0];
    n0.QgIntake = -0.01;
    n0.pH2Sg = 100e-6;
    n0.pMMg = 10e-6;
    n0.pCH4g = 1000e-6;
    n0.pTracerg = 50e-6;
    model::NodeVaried[1][0].QgIntake = 0.02; // air drawn in: no gas leaves here
    model::NodeVaried[1][0].pH2Sg = 100e-6;
    model::NodeVaried[2][0].QgIntake = -0.0001;
    model::NodeVaried[2][0].pH2Sg = 1e-6; // 0.012 g/d: below the minimum

    map::OffGasFields f; // scale 1, minimum 1, no maximum
    auto h2s = map::offGasBubbles(0, 0, f, 20, 0);
    ASSERT_EQ(h2s.size(), 1u);
    const double expected = 0.01 * 1e-4 / 0.0240550 * 34.08 * 86400;
    EXPECT_NEAR(h2s[0].amount, expected, expected * 1e-4);
    EXPECT_EQ(h2s[0].node, 0u);
    EXPECT_DOUBLE_EQ(h2s[0].x, 0);
    EXPECT_DOUBLE_EQ(h2s[0].radius, h2s[0].amount);

    // The other gases scale with their partial pressures and molar weights.
    const double h2sAmount = h2s[0].amount;
    EXPECT_NEAR(map::offGasBubbles(1, 0, f, 20, 0)[0].amount, h2sAmount / 10 * 48.11 / 34.08, 1e-9);
    EXPECT_NEAR(map::offGasBubbles(2, 0, f, 20, 0)[0].amount, h2sAmount * 10 * 16.04 / 34.08, 1e-9);
    EXPECT_NEAR(map::offGasBubbles(3, 0, f, 20, 88.0)[0].amount, h2sAmount / 2 * 88.0 / 34.08, 1e-9);
    // Warmer air is thinner.
    EXPECT_NEAR(map::offGasBubbles(0, 0, f, 40, 0)[0].amount, h2sAmount * 293.15 / 313.15, 1e-9);
    // Absolute zero or below: no gas amount can be formed.
    EXPECT_TRUE(map::offGasBubbles(0, 0, f, -273.15, 0).empty());

    // Air release (out) and intake (in) in m3/d.
    f.minimum = 10;
    EXPECT_EQ(map::offGasBubbles(4, 0, f, 20, 0).size(), 1u); // node 2 releases only 8.64 m3/d
    f.minimum = 0;
    const auto release = map::offGasBubbles(4, 0, f, 20, 0);
    ASSERT_EQ(release.size(), 2u);
    EXPECT_DOUBLE_EQ(release[0].amount, 864);
    EXPECT_NEAR(release[1].amount, 8.64, 1e-12);
    const auto intake = map::offGasBubbles(5, 0, f, 20, 0);
    ASSERT_EQ(intake.size(), 1u);
    EXPECT_EQ(intake[0].node, 1u);
    EXPECT_DOUBLE_EQ(intake[0].amount, 1728);

    // The scale sizes the bubbles, not the amounts.
    f.scale = 2.5;
    EXPECT_DOUBLE_EQ(map::offGasBubbles(5, 0, f, 20, 0)[0].radius, 1728 * 2.5);
    EXPECT_DOUBLE_EQ(map::offGasBubbles(5, 0, f, 20, 0)[0].amount, 1728);
    // A positive maximum drops larger amounts; the minimum is exclusive.
    f.maximum = 1000;
    EXPECT_EQ(map::offGasBubbles(4, 0, f, 20, 0).size(), 2u);
    f.maximum = 100;
    EXPECT_EQ(map::offGasBubbles(4, 0, f, 20, 0).size(), 1u);
    f.maximum = 1e99;
    f.minimum = 864;
    EXPECT_TRUE(map::offGasBubbles(4, 0, f, 20, 0).empty());
    // No choice, or a step the node array does not hold: no bubble, nothing read past the end.
    EXPECT_TRUE(map::offGasBubbles(-1, 0, f, 20, 0).empty());
    EXPECT_TRUE(map::offGasBubbles(4, 1, f, 20, 0).empty());
    EXPECT_TRUE(map::offGasBubbles(4, -1, f, 20, 0).empty());
    model::NodeVaried.clear();
    EXPECT_TRUE(map::offGasBubbles(4, 0, f, 20, 0).empty());
}

struct FieldsCase {
    const char *scale, *minimum, *maximum;
    double s, m, M;
    bool refused;
};

TEST(OffGasFields, ReadLikeTheFieldsAreMeant) {
    const FieldsCase cases[] = {
        {"1", "1", "0", 1, 1, 1e99, false},
        {"2.5", "0.5", "100", 2.5, 0.5, 100, false},
        {" 3 ", "1", "-5", 3, 1, 1e99, false},       // blanks around; a negative maximum means none
        {"x", "0.5", "100", 1, 0.5, 1e99, false},    // one text no number: scale 1, no maximum
        {"2", "abc", "100", 1, 1, 1e99, false},       // the minimum keeps its start value
        {"0", "1", "0", 1, 1, 1e99, true},           // a scale of 0 is refused: 1 is used
        {"-2", "1", "50", 1, 1, 50, true},
    };
    for (const FieldsCase& c : cases) {
        const auto f = map::readOffGasFields(c.scale, c.minimum, c.maximum, '.');
        EXPECT_DOUBLE_EQ(f.scale, c.s) << c.scale;
        EXPECT_DOUBLE_EQ(f.minimum, c.m) << c.minimum;
        EXPECT_DOUBLE_EQ(f.maximum, c.M) << c.maximum;
        EXPECT_EQ(f.scaleRefused, c.refused) << c.scale;
    }
    EXPECT_DOUBLE_EQ(map::readOffGasFields("1,5", "1", "0", ',').scale, 1.5);
    EXPECT_EQ(map::offGasColour(0), map::rgb(255, 0, 0));
    EXPECT_EQ(map::offGasColour(5), map::rgb(128, 0, 0));
}

TEST_F(MapModel, NodeMarks) {
    network({{"G", "", 0, 0, 1, 0}}, 4, 2);
    model::NodeFixed[2].Name.assignUtf8("Åby-3");
    // Letters A-Z fold, as the node table folds them; other letters must match.
    EXPECT_EQ(map::nodesNamed("ÅBY-3"), (Pipes{2}));
    EXPECT_TRUE(map::nodesNamed("åby-3").empty());
    EXPECT_EQ(map::nodesNamed("n1"), (Pipes{1}));
    EXPECT_TRUE(map::nodesNamed("N9").empty());

    model::NodeVaried[1][1].QwIntake = 0.0025;
    model::NodeVaried[3][1].QwIntake = 0.1;
    model::NodeVaried[0][1].QwIntake = -0.01;
    model::NodeVaried[0][0].QwIntake = 0.5; // another step
    using M = map::InflowLabelMode;
    EXPECT_EQ(map::inflowLabelMode(false, false), M::None);
    EXPECT_EQ(map::inflowLabelMode(true, false), M::Names);
    EXPECT_EQ(map::inflowLabelMode(false, true), M::Inflow);
    EXPECT_EQ(map::inflowLabelMode(true, true), M::Both);
    const auto both = map::inflowNodes(1, M::Both, ',');
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].node, 1u);
    EXPECT_EQ(both[0].label, "N1  2,5000 L/s");
    EXPECT_EQ(both[1].label, "N3  100,0000 L/s");
    EXPECT_DOUBLE_EQ(both[1].x, 30);
    EXPECT_EQ(map::inflowNodes(1, M::Names, '.')[1].label, "N3");
    EXPECT_EQ(map::inflowNodes(1, M::Inflow, '.')[0].label, "2.5000 L/s");
    EXPECT_EQ(map::inflowNodes(1, M::None, '.')[0].label, "");
    EXPECT_EQ(map::inflowNodes(0, M::None, '.').size(), 1u);
    EXPECT_TRUE(map::inflowNodes(2, M::None, '.').empty()); // beyond the node array's steps
}

// The border points span a box of the chart's own aspect ratio around the data.
TEST(AspectFit, BoxOfTheChartsAspectAroundTheNetwork) {
    const std::array<double, 4> last{-1, 1, -2, 2};
    struct Case {
        double x0, x1, y0, y1, w, h;
    };
    const Case cases[] = {{100, 500, 200, 300, 800, 600}, {100, 200, 0.5, 900, 800, 600}, {-50, 50, -10, 10, 300, 900}};
    for (const Case& c : cases) {
        const auto fit = map::fitToAspect(c.x0, c.x1, c.y0, c.y1, last, c.w, c.h);
        ASSERT_TRUE(fit);
        const auto& k = fit->corners;
        const double bw = k[1][0] - k[0][0];
        const double bh = k[2][1] - k[1][1];
        EXPECT_NEAR(bw / bh, c.w / c.h, 1e-9);
        EXPECT_LE(k[0][0], c.x0 + 1e-9);
        EXPECT_GE(k[1][0], c.x1 - 1e-9);
        EXPECT_LE(k[0][1], c.y0 + 1e-9);
        EXPECT_GE(k[2][1], c.y1 - 1e-9);
        EXPECT_EQ(fit->extent.X, (std::array<double, 4>{c.x0, c.x0, c.x1, c.x1}));
        EXPECT_EQ(fit->extent.Y, (std::array<double, 4>{c.y0, c.y1, c.y0, c.y1}));
        EXPECT_EQ(fit->lastAxisRange, (std::array<double, 4>{c.y0, c.y1, c.x0, c.x1}));
    }
    // A limit of exactly 0 comes from the last fit.
    const auto fit = map::fitToAspect(0, 10, 0, 5, last, 100, 100);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->lastAxisRange, (std::array<double, 4>{-1, 5, -2, 10}));
    // A chart without area waits: no fit, nothing divided by zero.
    EXPECT_FALSE(map::fitToAspect(1, 2, 3, 4, last, 800, 0));
    EXPECT_FALSE(map::fitToAspect(1, 2, 3, 4, last, 0, 600));
    EXPECT_FALSE(map::fitToAspect(1, std::nan(""), 3, 4, last, 800, 600));
}

} // namespace
