// The pipe chart's computing side: the variable table, the choice of the
// variable, the profile of one pipe, the values of the variables with their
// factors and rules, the walls, the axis rules and the title.
#include <cmath>
#include <set>

#include "MapTestSupport.h"
#include "map/PipeChart.h"

using namespace corvane;
using corvane::maptest::MapModel;

namespace {

TEST(ChartVariables, EveryVariableLiesOnItsSheetAndIsTestedThereOnce) {
    std::set<int> seen;
    for (auto sheet : {map::GraphSheet::Physics, map::GraphSheet::Quality, map::GraphSheet::COD,
                       map::GraphSheet::Chemicals}) {
        for (int n : map::sheetTestOrder(sheet)) {
            EXPECT_EQ(map::chartVariableSheet(n), sheet) << n;
            EXPECT_TRUE(seen.insert(n).second) << n;
        }
    }
    EXPECT_EQ(seen.size(), 59u);
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), 59);
    EXPECT_EQ(map::chartVariableCaption(17), "Water flow in pipe [L/s]");
    EXPECT_EQ(map::chartVariableCaption(46), "Iron to sulfide ration [mol/mol]");
    EXPECT_EQ(map::chartVariableCaption(57), "Accumulated corrosion [µm/d]");
    EXPECT_TRUE(map::chartVariableCaption(0).empty());
    EXPECT_TRUE(map::chartVariableCaption(60).empty());
}

TEST(ChartVariables, TheLaterCheckedButtonOfTheActiveSheetWins) {
    // Two checked on the quality sheet: 30 is tested after 4.
    std::set<int> checked = {4, 30, 17};
    auto isChecked = [&](int n) { return checked.count(n) > 0; };
    EXPECT_EQ(map::chooseChartVariable(map::GraphSheet::Quality, isChecked, 9), 30);
    EXPECT_EQ(map::chooseChartVariable(map::GraphSheet::Physics, isChecked, 9), 17);
    // No checked button on the active sheet keeps the variable.
    EXPECT_EQ(map::chooseChartVariable(map::GraphSheet::COD, isChecked, 9), 9);
}

class PipeChart : public MapModel {
protected:
    // One gravity pipe of 60 m with cells of 5 m and a chamber of 10 m.
    void SetUp() override {
        MapModel::SetUp();
        network({{"G", "Conduit", 0, 0, 60, 0}, {"C", "Chamber", 60, 0, 70, 0}}, 3);
        model::PipeFlowPar.assign(2, 2);
        model::PipeLoadedPar.assign(2, 2);
        auto& g = model::PipeLayout[0];
        g.Length = 60;
        g.UpZ = 12;
        g.DwZ = 11.7;
        g.Height = 0.3;
        model::PipeFlowPar[0][0].dx = 5;
        profile(0, 13);
        auto& c = model::PipeLayout[1];
        c.Length = 10;
        c.UpZ = 11.7;
        c.DwZ = 11.6;
        c.Height = 1.2;
        model::PipeFlowPar[1][0].dx = 2;
        profile(1, 6);
    }
    // `n` profile points whose sulfide rises by 0.5 per point.
    static void profile(std::size_t p, std::size_t n) {
        model::GasWater[p].assign(n, model::GasWaterVar{});
        for (std::size_t k = 0; k < n; ++k) model::GasWater[p][k].SH2Sdisw = 0.5f * static_cast<float>(k);
    }
};

TEST_F(PipeChart, TheProfileHasAPointPerCellAndItsEnd) {
    const auto points = map::pipeProfile(0, 3, 0, 0, false);
    ASSERT_EQ(points.size(), 13u); // Round(60 / 5) + 1
    for (std::size_t k = 0; k < points.size(); ++k) {
        EXPECT_EQ(points[k].x, 5.0 * static_cast<double>(k));
        EXPECT_EQ(points[k].y, 0.5 * static_cast<double>(k));
    }
    // Cells that do not divide the length: the last point lies within a tenth of a cell past the end.
    struct Case {
        double length, dx;
        std::size_t points;
    };
    for (const Case& c : {Case{61, 5, 13}, Case{62.4, 5, 13}, Case{64.6, 5, 14}, Case{4, 5, 1}, Case{4.6, 5, 2}}) {
        model::PipeLayout[0].Length = c.length;
        model::PipeFlowPar[0][0].dx = c.dx;
        profile(0, 20);
        EXPECT_EQ(map::pipeProfile(0, 3, 0, 0, false).size(), c.points) << c.length;
    }
    // Never past the points the run stored.
    model::PipeLayout[0].Length = 60;
    model::PipeFlowPar[0][0].dx = 5;
    profile(0, 4);
    EXPECT_EQ(map::pipeProfile(0, 3, 0, 0, false).size(), 4u);
    // Starting further along (the next pipe of a path).
    model::PipeLayout[0].Length = 10;
    EXPECT_EQ(map::pipeProfile(0, 3, 0, 100, false).back().x, 110);
}

TEST_F(PipeChart, AChamberIsFlatAtItsSecondPointAndNoCellsDrawNothing) {
    const auto chamber = map::pipeProfile(1, 3, 0, 0, false);
    ASSERT_EQ(chamber.size(), 6u);
    for (const auto& p : chamber) EXPECT_EQ(p.y, 0.5);
    EXPECT_EQ(chamber.back().x, 10);

    for (double dx : {0.0, -1.0, std::nan("")}) {
        model::PipeFlowPar[0][0].dx = dx;
        EXPECT_TRUE(map::pipeProfile(0, 3, 0, 0, false).empty()) << dx;
    }
    // A pipe without a stored profile draws nothing either.
    model::PipeFlowPar[0][0].dx = 5;
    model::GasWater[0].clear();
    EXPECT_TRUE(map::pipeProfile(0, 3, 0, 0, false).empty());
}

struct ValueCase {
    int variable;
    double expected;
    bool onPath = false;
};

TEST_F(PipeChart, ValuesOfTheVariablesWithTheirFactors) {
    auto& g = model::GasWater[0][2];
    g = {};
    g.SF = 1;
    g.SA = 2;
    g.SMM = 3;
    g.SH2 = 0.5f;
    g.SCH4 = 4;
    g.XHw = 5;
    g.XHsulf = 6;
    g.XHferm = 7;
    g.XMA = 8;
    g.XMH = 9;
    g.XSf = 10;
    g.XSm = 11;
    g.XSs = 12;
    g.XSi = 13;
    g.SNO3 = 1.5f;
    g.SNO2 = 0.25f;
    g.pH2Sg = 0.000125f;
    g.HnCO2tot = 0.004f;
    g.XFeS = 0.75f;
    g.XFeOH2 = 2;
    g.XFeOH3 = 3;
    g.XFeLost = 1;
    g.SH2Sdisw = 0.25f;
    g.CorrSum = 3.5f;
    g.HnNH3tot = 0.002f;
    g.pNH3g = 0.000004f;
    g.tau = 1.25f;
    g.Vw = 0.75f;
    g.Ag = 0.05f;
    model::ProjectSetupRecord.nSteps = 1;
    auto f = [](float v) { return static_cast<double>(v); };
    const double fe = 2 / 55.845 + 3 / 55.845 + 0.75 / 32.065;
    const double s = 0.25 / 32.065 + 0.75 / 32.065;
    const ValueCase cases[] = {
        {2, f(0.000125f) * 1e6},
        {7, 1.75},
        {15, 0},
        {16, 0},
        {22, f(0.004f) * 1000},
        {23, 91.5},
        {25, 3 * 0.429553264604811},
        {31, 0.75 * 1.7416185872446592},
        {39, 1.25},
        {43, 5 + 1.7416185872446592 * 0.75 + 1},
        {43, 5 + 1.7416185872446592 * 0.75, true},
        {44, 4 * 0.2506265664160401},
        {46, std::min((fe + 1 / 55.845) / s, 10.0)},
        {46, fe / s, true},
        {52, 4},
        {56, 0},
        {57, 3.5 * 1000 / 365.2422},
        {58, f(0.002f) * 1000},
        {59, f(0.000004f) * 1e6},
    };
    for (const ValueCase& c : cases)
        EXPECT_DOUBLE_EQ(map::profileValue(c.variable, 0, 2, 0, c.onPath), c.expected) << c.variable << c.onPath;

    // The iron-to-sulfide ratio: 0 without sulfide, at most 10.
    g.SH2Sdisw = 0;
    g.XFeS = 0;
    EXPECT_EQ(map::profileValue(46, 0, 2, 0, false), 0);
    g.SH2Sdisw = 0.001f;
    EXPECT_EQ(map::profileValue(46, 0, 2, 0, false), 10);

    // Node values exist for the quality variables only.
    model::NodeVariedType node{};
    node.pH2Sg = 2e-5;
    node.XFeS = 2;
    node.XFeLost = 5;
    EXPECT_TRUE(map::hasNodeValue(2));
    EXPECT_DOUBLE_EQ(map::nodeValue(2, node), 20);
    EXPECT_DOUBLE_EQ(map::nodeValue(43, node), 2 * 1.7416185872446592); // no lost iron in a node
    for (int n : {15, 17, 20, 46, 47, 48, 56, 59}) EXPECT_FALSE(map::hasNodeValue(n)) << n;
}

TEST_F(PipeChart, PhysicsRulesOfTheProfile) {
    auto& w = model::WaterHydraulics[0][0];
    w.Qw = 0.012;
    w.Vw = 0.9;
    w.QrestrictionAffected = 0.004;
    w.RestrictionAffected = true;
    model::GasHydraulics[0][0].Qg = 0.003;
    auto& g = model::GasWater[0][4];
    g.Ag = 0.02f;
    g.Vw = 0.7f;
    // Flow: steady mode takes Qw; a flow-variation step takes the restricted flow.
    EXPECT_DOUBLE_EQ(map::profileValue(17, 0, 4, 0, false), 12);
    model::ProjectSetupRecord.FlowVariation = true;
    EXPECT_DOUBLE_EQ(map::profileValue(17, 0, 4, 0, false), 4);
    model::ProjectSetupRecord.FlowVariation = false;
    // Air velocity from the pipe's air flow and the point's air area; 0 without air.
    EXPECT_DOUBLE_EQ(map::profileValue(18, 0, 4, 0, false), 0.003 / static_cast<double>(0.02f));
    EXPECT_EQ(map::profileValue(18, 0, 3, 0, false), 0);
    // Water velocity: the point's with backwater, the pipe's without.
    EXPECT_DOUBLE_EQ(map::profileValue(19, 0, 4, 0, false), 0.9);
    w.HasBW = true;
    EXPECT_DOUBLE_EQ(map::profileValue(19, 0, 4, 0, false), static_cast<double>(0.7f));
    EXPECT_DOUBLE_EQ(map::profileValue(32, 0, 4, 0, false), 0.003);

    // Air pressure: a straight line between the end pressures, above the atmosphere.
    model::ParSetRecord.VentPatm = 101325;
    model::PipeLoadedPar[0][0].BKpUp = 101345;
    model::PipeLoadedPar[0][0].BKpDw = 101325 - 4;
    EXPECT_DOUBLE_EQ(map::profileValue(37, 0, 0, 0, false), 20);
    EXPECT_DOUBLE_EQ(map::profileValue(37, 0, 3, 0, false), 20 - 3.0 / 12 * 24);
    EXPECT_DOUBLE_EQ(map::profileValue(37, 0, 12, 0, false), -4);
    EXPECT_EQ(map::profileValue(37, 0, 3, 0, true), 0); // on a path, no air space no pressure
}

// dm is kept as a level, at normal depth and at a backwater segment; the
// Froude number takes the depth above the invert.
TEST_F(PipeChart, FroudeNumberFromTheMeanDepth) {
    auto& g = model::GasWater[0][4]; // 20 m along: the invert lies at 11.9
    g.Vw = 0.8f;
    g.dm = static_cast<float>(11.9 + 0.1);
    EXPECT_NEAR(map::meanDepthAt(0, 4), 0.1, 1e-5);
    EXPECT_NEAR(map::profileValue(48, 0, 4, 0, false), 0.8 / std::sqrt(9.802 * 0.1), 1e-3);
    model::WaterHydraulics[0][0].HasBW = true;
    g.dm = static_cast<float>(11.9 + 0.25);
    EXPECT_NEAR(map::profileValue(48, 0, 4, 0, false), 0.8 / std::sqrt(9.802 * 0.25), 1e-3);
    // No mean depth, or one at or below the invert, gives 0.
    g.dm = 0;
    EXPECT_EQ(map::profileValue(48, 0, 4, 0, false), 0);
    model::WaterHydraulics[0][0].HasBW = false;
    g.dm = 11.8f;
    EXPECT_EQ(map::profileValue(48, 0, 4, 0, false), 0);
}

TEST_F(PipeChart, WallsAndTheirLevelRange) {
    auto walls = map::singlePipeWalls(0);
    EXPECT_EQ(walls.bottom, (std::vector<map::ChartPoint>{{0, 12}, {60, 11.7}}));
    EXPECT_EQ(walls.top, (std::vector<map::ChartPoint>{{0, 12.3}, {60, 12.0}}));
    EXPECT_TRUE(walls.bed.empty());
    // Without a backwater profile the pipe's levels alone.
    EXPECT_EQ(walls.yMin, 11.7);
    EXPECT_EQ(walls.yMax, 12.3);
    // The pipe's own stored backwater profile that rises above the crown
    // raises the top: its first and last point.
    for (std::size_t k = 0; k < 13; ++k) model::GasWater[0][k].y = static_cast<float>(12.0 + 0.0375 * static_cast<double>(k));
    model::WaterHydraulics[0][0].HasBW = true;
    model::PipeLayout[0].SedimentDepth = 0.05;
    walls = map::singlePipeWalls(0);
    EXPECT_NEAR(walls.yMax, 12.45, 1e-6);
    EXPECT_EQ(walls.bed, (std::vector<map::ChartPoint>{{0, 12.05}, {60, 11.75}}));
    // The engine's segment buffer, which holds whatever profile was computed
    // last, plays no part.
    model::BWsegments.assign(3, model::BWhydraulicType{});
    model::BWsegments[0].y = 40;
    model::BWsegmentCount = 3;
    EXPECT_NEAR(map::singlePipeWalls(0).yMax, 12.45, 1e-6);
    // Without backwater in the step, the pipe's levels alone.
    model::WaterHydraulics[0][0].HasBW = false;
    EXPECT_EQ(map::singlePipeWalls(0).yMax, 12.3);
}

struct AxisCase {
    const char* name;
    double lo, hi;
    int variable;
    map::AxisScale expected;
};

TEST(ChartAxes, LeftAxisScale) {
    model::ParSetRecordT settings{};
    const AxisCase cases[] = {
        {"flow 12.3 L/s", 0, 12.3, 17, {0, 20, 1}},
        {"within 1e-6", -5e-7, 8e-7, 3, {0, 0, 0}},
        {"0.034", 0.01, 0.034, 3, {0, 0.04, 0.001}},
        {"above 10000", 0, 123456, 3, {0, 130000, 1000}},
        {"negative", -2.5, 0.4, 3, {-3, 0.5, 0.1}},
        {"all above 0", 3, 7.2, 3, {0, 8, 0.1}},
        {"pH", 6.8, 7.4, 24, {6, 9, 0}},
        {"air pressure", -3.5, 12.2, 37, {-4, 13, 0}},
    };
    for (const AxisCase& c : cases) {
        const auto s = map::leftAxisScale(c.lo, c.hi, c.variable, settings);
        EXPECT_NEAR(s.minimum, c.expected.minimum, 1e-9) << c.name;
        EXPECT_NEAR(s.maximum, c.expected.maximum, 1e-9) << c.name;
        EXPECT_NEAR(s.increment, c.expected.increment, 1e-12) << c.name;
    }
    // The fixed scales of the settings, with an increment by their span.
    settings.ForceFixedScales = true;
    const std::tuple<double, double, double> fixed[] = {
        {0, 10, 1}, {0, 5, 0.5}, {1, 3, 0.2}, {0, 0.6, 0.1}, {0, 0.2, 0.05}, {0, 20, 1}};
    for (const auto& [lo, hi, inc] : fixed) {
        settings.YScaleGraphMin = lo;
        settings.YScaleGraphMax = hi;
        const auto s = map::leftAxisScale(0, 12.3, 17, settings);
        EXPECT_EQ(s.minimum, lo);
        EXPECT_EQ(s.maximum, hi);
        EXPECT_DOUBLE_EQ(s.increment, inc) << hi - lo; // a span of 20 keeps the decade's increment
    }
}

TEST(ChartAxes, DepthAxisFromTheWalls) {
    // r = Round(Ymin - 1); the top r + 3 when the walls stay below r + 2.
    EXPECT_EQ(map::depthAxisScale(11.7, 12.3), (map::AxisScale{11, 14, 0.1}));
    EXPECT_EQ(map::depthAxisScale(11.7, 13.5), (map::AxisScale{11, 14, 0.1}));
    EXPECT_EQ(map::depthAxisScale(11.7, 15.2), (map::AxisScale{11, 16, 0.1}));
    EXPECT_EQ(map::depthAxisScale(10.5, 11), (map::AxisScale{10, 13, 0.1})); // 9.5 rounds to even
}

TEST_F(PipeChart, TitleByRunMode) {
    model::PipeLayout[0].UpNodeName.assign("A1");
    model::PipeLayout[0].DwNodeName.assign("A2");
    EXPECT_EQ(map::pipeChartTitle(0, true), "P0, average flow");
    model::ProjectSetupRecord.FlowVariation = true;
    EXPECT_EQ(map::pipeChartTitle(0, true), "P0, at upstream node: A1");
    EXPECT_EQ(map::pipeChartTitle(0, false), "P0, at downstream node: A2");
}

TEST_F(PipeChart, DisplayMode) {
    EXPECT_TRUE(map::profileMode());
    EXPECT_EQ(map::profileStep(), 0);
    model::ProjectSetupRecord.FlowVariation = true;
    model::ParSetRecord.DiurnalSimShow = 0;
    EXPECT_FALSE(map::profileMode());
    model::ParSetRecord.DiurnalSimShow = 1;
    model::ParSetRecord.DiurnalSimShowTimeStep = 7;
    EXPECT_TRUE(map::profileMode());
    EXPECT_EQ(map::profileStep(), 7);
}

} // namespace

TEST_F(PipeChart, TheDataListIsToldWhenTheChartHasNoProfile) {
    // A steady run draws the profile: nothing to say.
    EXPECT_FALSE(map::chartNotice(0));
    // A pipe without profile points draws none.
    model::GasWater[0].clear();
    ASSERT_TRUE(map::chartNotice(0));
    EXPECT_NE(map::chartNotice(0)->find("no profile"), std::string::npos);
    // A flow variation draws the profile of its pre-defined time, or none.
    model::ProjectSetupRecord.FlowVariation = true;
    model::ParSetRecord.DiurnalSimShow = 1;
    model::ParSetRecord.DiurnalSimShowTimeStep = 7;
    EXPECT_EQ(map::chartNotice(1), "Chart: profile at time step 7");
    model::ParSetRecord.DiurnalSimShow = 0;
    ASSERT_TRUE(map::chartNotice(1));
    EXPECT_NE(map::chartNotice(1)->find("no profile"), std::string::npos);
}
