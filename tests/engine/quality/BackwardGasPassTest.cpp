#include "engine/quality/BackwardGasPass.h"

#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ProcessPassSupport.h"
#include "engine/quality/RecordingEngineHost.h"
#include "engine/quality/SegmentHydraulics.h"
#include "engine/quality/StateFields.h"
#include "engine/quality/TemperatureConstants.h"
#include "model/ParameterDraws.h"

using namespace corvane;

namespace {

constexpr double kAirFlow = 0.02;     // m3/s, either way
constexpr double kAirArea = 0.05;     // m2
constexpr double kAirPerimeter = 0.6; // m: 12 m of wall per m2 of air
constexpr double kAirVelocity = kAirFlow / kAirArea;
constexpr double kWaterArea = 0.02;
constexpr double kAirStep = 1.0 / (kAirVelocity * 86400.0); // days to cross a metre of air
// The longest process step: 0.6 s, so the reverse sweep takes sub-steps of
// at most 0.06 s (42 of them for a 2.5 s air step).
constexpr double kMaxDt = 0.6 / 86400.0;
// The air drawn in at the pipe's outlet node (ppm).
constexpr double kGivenO2 = 209500, kGivenH2S = 100, kGivenCO2 = 1000;

bool sameBytes(const model::VarParCstartPlotType& a, const model::VarParCstartPlotType& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Pipe 0, a 10 m gravity pipe in 1 m reaches from node 0 to node 1 (an end
// pipe), half-full and partly aired. In step 0 its air flows upstream, in
// step 1 downstream. The water carries no biomass, so its replay leaves it as
// it came in; the air exchanges nothing unless a test gives it a transfer
// coefficient or a wall that takes up hydrogen sulfide.
class BackwardPipe : public corvane::testing::ProcessNetwork {
protected:
    void SetUp() override {
        ProcessNetwork::SetUp();
        model::T = 20;
        run.state.pH = 7;
        engine::TemperatureConstants(run);
        run.scalars.MaxDtDays = kMaxDt;
        run.scalars.FactorTwoThirds = 2.0 / 3.0;
        run.scalars.FactorOneThird = 1.0 / 3.0;
        m_concreteUptake = model::kaConcH2Suptake;
        model::fPlastH2Suptake = 0;
        model::kaConcH2Suptake = 0;
        network(1, 2, 2);
        connect(0, 0, 1);
        auto& l = model::PipeLayout[0];
        l.PipeName.assignUtf8("B");
        l.UpZ = 10;
        l.DwZ = 9.95;
        l.Slope = 0.005;
        l.IsEndPipe = true;
        l.SOSfactor = 1;
        l.sigmaConc = 2400000;
        l.EqAlk = 0.2;
        l.HDownDropToPipe = -1;
        l.EnergyLossToPipe = -1;
        model::CalcOrder = {0};
        model::orderedPipeCount = 1;
        for (std::uint32_t j = 0; j < 2; ++j) pipeStep(0, j, j == 0 ? -kAirFlow : kAirFlow);
    }

    void pipeStep(std::uint32_t p, std::uint32_t j, double qg) {
        auto& w = model::WaterHydraulics[p][j];
        w.Qw = 0.01;
        w.Aw = kWaterArea;
        w.Br = 0.3;
        w.PeriW = 0.4;
        w.Vw = 0.5;
        w.y_n = 0.08;
        w.ResidenceTimeW = 20;
        auto& a = model::GasHydraulics[p][j];
        a.Qg = qg;
        a.Ag = kAirArea;
        a.PeriC = kAirPerimeter;
        a.vg = qg / kAirArea;
        auto& f = model::PipeFlowPar[p][j];
        f.dx = 1;
        f.dt = 1 / (0.5 * 86400.0);
        f.dtGas = kAirStep;
        f.KLa_O2 = 0;
        auto& in = model::VarParCstartPlot[p][j];
        in.SO = 2;
        in.SH2Sdisw = 2;
        in.SH2Sw = 1;
        in.SSO4 = 15;
        in.HnCO2tot = 0.005;
        in.HnNH3tot = 0.002;
        in.pH = 7;
        // The air the process pass found, carried downstream.
        in.pO2g = 0.2;
        in.pH2Sg = 5e-6;
        in.pCO2g = 1.5e-3;
        in.time = j * 3600.0;
        auto& given = model::runSource[p][j];
        given.pO2g = kGivenO2;
        given.pH2Sg = kGivenH2S;
        given.pCO2g = kGivenCO2;
        model::VarParEnd[p][j].TimeG = j * 3600.0;
        model::NodeVaried[model::PipeLayout[p].DwNodeIDno][j].QgIntake = std::fabs(qg);
        if (qg < 0) {
            model::backwardGasSteps[p][j] = 1;
            run.flags.BackwardGasPass = true;
        }
    }

    // The rate per day at which the air loses hydrogen sulfide to the wall, per
    // unit of its own fraction, with nConcH2Suptake 1 and a plastic wall of
    // uptake constant `constant`.
    double wallDecayRate(double constant) const {
        const auto& t = run.temperature;
        const double perimeterPerArea = kAirPerimeter / kAirArea;
        return engine::WallTransferFactor(kAirVelocity, perimeterPerArea, constant) * 1e6 * perimeterPerArea *
               t.TempFactorSoxbio / t.MolarH2Sg;
    }

    void pass() { engine::BackwardGasPass(run, host); }

    const model::VarParCstartPlotType& inlet(std::uint32_t j = 0) const { return model::VarParCstartPlot[0][j]; }

    engine::RecordingEngineHost host;
    double m_concreteUptake = 0; // the factory kaConcH2Suptake
};

TEST_F(BackwardPipe, ATenMetrePipeInMetreReachesIsIntegratedOverElevenPoints) {
    const model::VarParCstartPlotType downstreamStep = inlet(1);
    pass();
    EXPECT_TRUE(host.messages().empty());
    EXPECT_EQ(run.backwardGas.cellCount, 11u);
    EXPECT_EQ(run.backwardGas.CalcOrderReversed, std::vector<std::uint32_t>{0});
    ASSERT_GE(model::GasWater[0].size(), 11u);
    // Without exchange the air reaches the inlet as it left the outlet node:
    // the air drawn in there, which replaces what the process pass stored.
    EXPECT_DOUBLE_EQ(inlet().pO2g, kGivenO2 * 1e-6);
    EXPECT_DOUBLE_EQ(inlet().pH2Sg, kGivenH2S * 1e-6);
    EXPECT_DOUBLE_EQ(inlet().pCO2g, kGivenCO2 * 1e-6);
    EXPECT_DOUBLE_EQ(model::VarParEnd[0][0].pH2Sg, kGivenH2S * 1e-6);
    // Both nodes hold that air now; the water of the inlet is as it was.
    EXPECT_DOUBLE_EQ(model::NodeVaried[1][0].pH2Sg, kGivenH2S * 1e-6);
    EXPECT_DOUBLE_EQ(model::NodeVaried[0][0].pH2Sg, kGivenH2S * 1e-6);
    EXPECT_EQ(inlet().SO, 2);
    EXPECT_EQ(inlet().SH2Sdisw, 2);
    // The step whose air flows downstream is untouched, to the byte.
    EXPECT_TRUE(sameBytes(inlet(1), downstreamStep));
}

TEST_F(BackwardPipe, TheWallTakesUpHydrogenSulfideAsTheAirFlowsUpstream) {
    // Only the wall acts: dp/dt = -k p, so the air arrives at the inlet with
    // exp(-k t) of the hydrogen sulfide it had at the outlet, t the air time
    // of the eleven points. One step per point would miss it by some 5 %.
    model::nConcH2Suptake = 1;
    const double k = 1.0 / (11 * kAirStep);
    model::fPlastH2Suptake = k / wallDecayRate(1.0);
    ASSERT_NEAR(wallDecayRate(model::fPlastH2Suptake), k, 1e-9 * k);
    pass();
    const double expected = kGivenH2S * 1e-6 * std::exp(-k * 11 * kAirStep);
    EXPECT_NEAR(inlet().pH2Sg, expected, 0.003 * expected);
    // Along the pipe the air holds more the nearer it is to the outlet.
    const auto& profile = model::GasWater[0];
    for (std::size_t c = 1; c < 11; ++c) EXPECT_LT(profile[c - 1].pH2Sg, profile[c].pH2Sg) << c;
    // A plastic wall does not corrode.
    EXPECT_EQ(inlet().SurfaceCorrosion, 0);
}

TEST_F(BackwardPipe, TheAirComesToEquilibriumWithTheWaterItPasses) {
    // Oxygen moves until the air is saturated by the water's 2 g/m3:
    // p = SO x HenryO2 / (1777853.328 x Rea_b). The transfer coefficient is
    // chosen to relax the air by e^-8 over the pipe.
    const auto& t = run.temperature;
    const double perKLa = model::Rea_a * 1777853.328 / t.HenryO2 * model::Rea_b * (kWaterArea / kAirArea) /
                          t.MolarO2g * t.TempFactorRH2S;
    for (std::uint32_t j = 0; j < 2; ++j) model::PipeFlowPar[0][j].KLa_O2 = 8.0 / (11 * kAirStep * perKLa);
    pass();
    const double equilibrium = 2.0 * t.HenryO2 / (1777853.328 * model::Rea_b);
    const double start = kGivenO2 * 1e-6;
    ASSERT_LT(equilibrium, start);
    EXPECT_NEAR(inlet().pO2g, equilibrium, 0.01 * (start - equilibrium));
    EXPECT_GT(inlet().pO2g, equilibrium); // approached from above, never overshot
}

TEST_F(BackwardPipe, CorrosionIsCappedAtTenWhateverTheKineticsCap) {
    model::kCorrMax = 5;
    model::PipeLayout[0].Corrodible = true;
    // A wall that takes up little but would corrode without end.
    model::PipeLayout[0].EqAlk = 1e-12;
    model::kaConcH2Suptake = 1e-6;
    pass();
    EXPECT_EQ(inlet().SurfaceCorrosion, 10);
    EXPECT_EQ(model::VarParEnd[0][0].SurfaceCorrosion, 10);
    for (std::size_t c = 0; c < 11; ++c) EXPECT_EQ(model::GasWater[0][c].SurfaceCorrosion, 10.0f) << c;
}

TEST_F(BackwardPipe, TheStepsCorrosionIsCountedOnce) {
    // Wastewater with biomass on a corroding wall: the replay of the water
    // corrodes at every point. The step's maximum, mean and the profile's
    // sums are those the process pass left.
    model::PipeLayout[0].Corrodible = true;
    model::kaConcH2Suptake = m_concreteUptake;
    model::PipeFlowPar[0][0].KLa_O2 = 5;
    auto& in = model::VarParCstartPlot[0][0];
    in.SF = 40;
    in.SA = 30;
    in.XSf = 60;
    in.XSm = 100;
    in.XSs = 150;
    in.XHw = 50;
    in.XHsulf = 5;
    in.SH2Sdisw = 8;
    auto& r = model::ProjectSetupRecord;
    auto& s = model::ParSetRecord;
    r.FlowVariation = true;
    s.DiurnalSimShow = 1;
    s.DiurnalSimShowTimeStep = 0;
    s.IniHours = 0;
    model::GasWater[0].assign(11, model::GasWaterVar{});
    for (auto& point : model::GasWater[0]) point.CorrSum = 0.125f;
    model::StepCorrosionMax[0][0] = 0.5f;
    model::StepCorrosionMean[0][0] = 0.25f;
    pass();
    EXPECT_TRUE(host.messages().empty());
    EXPECT_GT(inlet().SurfaceCorrosion, 0);
    EXPECT_GT(model::GasWater[0][5].XHw, 0); // the profile holds the replay
    EXPECT_EQ(model::StepCorrosionMax[0][0], 0.5f);
    EXPECT_EQ(model::StepCorrosionMean[0][0], 0.25f);
    for (const auto& point : model::GasWater[0]) EXPECT_EQ(point.CorrSum, 0.125f);
}

TEST_F(BackwardPipe, AnOverflowingCarbonDioxideRateExchangesNoCarbonDioxide) {
    // A Henry constant of nearly nothing makes the saturation of the air's
    // carbon dioxide overflow: that rate is 0, the oxygen moves as ever.
    for (std::uint32_t j = 0; j < 2; ++j) model::PipeFlowPar[0][j].KLa_O2 = 50;
    run.temperature.HenryCO2 = 1e-300;
    model::runSource[0][0].pCO2g = 1e16; // ppm: 1e10 as a fraction
    pass();
    EXPECT_TRUE(host.messages().empty());
    EXPECT_EQ(inlet().pCO2g, 1e10);
    EXPECT_LT(inlet().pO2g, kGivenO2 * 1e-6);
}

TEST_F(BackwardPipe, APipeStepThatFailsEndsThePassWithTheTerminationMessage) {
    run.scalars.MaxDtDays = 0; // no sub-step count can be found
    pass();
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].text, "The program terminated at pipe B");
}

TEST_F(BackwardPipe, WithoutAirFlowingUpstreamThePassDoesNothing) {
    model::backwardGasSteps[0][0] = 0;
    run.flags.BackwardGasPass = false;
    run.backwardGas.CalcOrderReversed = {42};
    const model::VarParCstartPlotType before = inlet(0);
    pass();
    EXPECT_EQ(run.backwardGas.CalcOrderReversed, std::vector<std::uint32_t>{42});
    EXPECT_TRUE(sameBytes(inlet(0), before));
}

TEST_F(BackwardPipe, TheTracerGasDosedAtTheDropTargetIsNotCountedAgain) {
    // Pipe 0 falls into pipe 1, whose inlet is dosed with tracer gas. The
    // drop release at the target mixes its inlet air anew; the dose of the
    // step was counted by the process pass.
    network(2, 3, 2);
    connect(0, 0, 1);
    connect(1, 1, 2);
    upstream(1, {0});
    model::PipeLayout[1].HasUpstrDrop.fill(-1);
    model::PipeLayout[1].HasUpstrDrop[0] = 0;
    for (std::uint32_t p = 0; p < 2; ++p) {
        auto& l = model::PipeLayout[p];
        l.PipeName.assignUtf8(p == 0 ? "B" : "C");
        l.HDownDropToPipe = -1;
        l.EnergyLossToPipe = -1;
        l.SOSfactor = 1;
        for (std::uint32_t j = 0; j < 2; ++j) pipeStep(p, j, p == 0 && j == 0 ? -kAirFlow : kAirFlow);
        for (std::uint32_t j = 0; j < 2; ++j) model::PipeFlowPar[p][j].DropIncluded = 1;
    }
    model::PipeLayout[0].HDownDropToPipe = 1;
    model::PipeLayout[1].IsEndPipe = true;
    model::CalcOrder = {0, 1};
    model::orderedPipeCount = 2;
    model::ProjectSetupRecord.FlowVariation = true;
    model::ParSetRecord.IniHours = 0;
    model::ParSetRecord.TracerMolarWeight = 100;
    engine::TemperatureConstants(run);
    model::DosingPoints.assign(1, model::DosingType{});
    model::DosingPoints[0].n = 1;
    model::DosingPoints[0].TracerG = {0.001, 0.002};
    model::PipeResults[1].DosingUpstream = 1;
    model::PipeResults[1].SumDosedTracerG = 14.4f; // both steps, as the process pass counted them
    pass();
    EXPECT_TRUE(host.messages().empty());
    EXPECT_EQ(model::PipeResults[1].SumDosedTracerG, 14.4f);
    // The reverse sweep started from the outlet air of pipe 0.
    EXPECT_DOUBLE_EQ(inlet().pH2Sg, model::VarParEnd[0][0].pH2Sg);
}

// The forward replay of every kind ends at the pipe's length and stays
// within the backward cells.
struct SweepCase {
    const char* kind;
    bool restricted;
    double dx;
    std::size_t points;
};

class BoundedSweep : public BackwardPipe, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(BoundedSweep, EndsAtThePipesLength) {
    const SweepCase& c = GetParam();
    kind(0, c.kind);
    model::WaterHydraulics[0][0].RestrictionAffected = c.restricted;
    model::PipeFlowPar[0][0].dx = c.dx;
    pass();
    EXPECT_TRUE(host.messages().empty());
    EXPECT_EQ(run.backwardGas.cellCount, c.points);
    EXPECT_LE(run.backwardGas.cellCount, run.backwardGas.BackwardGasCells.size());
    EXPECT_EQ(run.backwardGas.BackwardGasCells.size(), engine::backwardGasCellCount(10, c.dx));
}

INSTANTIATE_TEST_SUITE_P(
    PipeKinds, BoundedSweep,
    ::testing::Values(SweepCase{"G", false, 1.0, 11}, SweepCase{"P", false, 1.0, 11}, SweepCase{"C", false, 1.0, 11},
                      SweepCase{"G", true, 1.0, 11}, SweepCase{"P", false, 0.3, 35}, SweepCase{"C", false, 3.0, 5},
                      SweepCase{"T", false, 0.0, 2}));

TEST(BackwardGasCells, HoldThePointsOfThePipesLength) {
    EXPECT_EQ(engine::backwardGasCellCount(10, 1), 12u);
    EXPECT_EQ(engine::backwardGasCellCount(10, 0.3), 35u);
    EXPECT_EQ(engine::backwardGasCellCount(10, 0), 2u);
    EXPECT_EQ(engine::backwardGasCellCount(0, 1), 2u);
    EXPECT_EQ(engine::backwardGasCellCount(std::nan(""), 1), 2u);
}

} // namespace
