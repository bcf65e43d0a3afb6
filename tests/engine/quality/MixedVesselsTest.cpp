// The completely mixed vessels against their closed form: with a tracer that
// does not react, each pass of exchange maps the content C to
// C (V - Out)/V + Cin In/V, so after n passes
//   C_n = C* + (C_0 - C*) a^n,  a = (V - Out)/V,  C* = Cin In / Out;
// with a first-order decay k of the water tracer after the exchange, a
// becomes a (1 - k dt) and C* the fixed point of the pass, which tends to the
// completely-mixed-tank value Cin / (1 + k V / Q).
#include "engine/quality/MixedVessels.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <ostream>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "ProcessPassSupport.h"
#include "engine/numerics/Numerics.h"
#include "engine/quality/ProcessStep.h"
#include "engine/quality/SolvePH.h"
#include "engine/quality/TemperatureConstants.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"

using namespace corvane;

namespace {

constexpr double kOneSecond = 1.0 / 86400.0;

class Vessels : public corvane::testing::ProcessNetwork {
protected:
    void SetUp() override {
        ProcessNetwork::SetUp();
        model::T = 20.0;
        run.state.pH = 7.0;
        engine::TemperatureConstants(run);
        run.scalars.MaxDtDays = 60.0 / 86400.0;
        run.scalars.FactorTwoThirds = 2.0 / 3.0;
        run.scalars.FactorOneThird = 1.0 / 3.0;
        // The pH does not matter here; the fixed one keeps the passes cheap.
        model::ParSetRecord.DopH = false;
        engine::clearArithmeticFlags();
    }

    void vesselNetwork(std::uint32_t steps) {
        network(1, 1, steps);
        model::PipeRefVelocity.assign(1, -1.0);
        model::NodeFixed.assign(1, model::NodeFixedType{});
        connect(0, 0, -1);
    }

    // Every biological rate off, so that a tracer is all that changes.
    void biologyOff() {
        using namespace corvane::model;
        for (double* k : {&myHO2, &myHNO3, &myHNO2I, &myHNO2II, &myH2Sw, &qmO2, &qmNO3, &qmNO2I, &qmNO2II, &qmMin,
                          &khf, &khm, &khs, &k12O2, &k12NO3, &k12NO2I, &k12NO2II, &kSFfFerm, &kSFwFerm, &kXSfwFerm,
                          &kXSffFerm, &qMM, &oMM, &kH2S, &kMACH4f, &kMHCH4f, &myMACH4w, &myMHCH4w, &bXSulf, &bXferm,
                          &bXMA, &bXMH, &kH2SchemO2, &kHSchemO2, &kH2SchemNO, &kHSchemNO, &kSbioWO2, &kSbioWNO,
                          &KS_IIfoxbO2, &KS_IIfoxbNO, &kaConcH2Suptake, &fPlastH2Suptake})
            *k = 0;
    }

    static double closedForm(double c0, double cStar, double a, long n) {
        return cStar + (c0 - cStar) * std::pow(a, static_cast<double>(n));
    }
};

// ---- Chambers --------------------------------------------------------------------------

struct ChamberCase {
    const char* name;
    double flow;       // m3/s through 10 m3
    double stepSeconds;
    long passes;       // Trunc(tEnd / dt) + 1, tEnd five residence times, at most 5000 steps
};

void PrintTo(const ChamberCase& c, std::ostream* os) { *os << c.name; }

class Chamber : public Vessels, public ::testing::WithParamInterface<ChamberCase> {
protected:
    void chamber(double flow, double stepSeconds) {
        vesselNetwork(1);
        kind(0, "C");
        model::PipeLayout[0].Length = 10;
        model::WaterHydraulics[0][0].Aw = 1.0; // 10 m3 of water
        model::WaterHydraulics[0][0].Qw = flow;
        model::PipeFlowPar[0][0].dt = stepSeconds * kOneSecond;
    }
};

TEST_P(Chamber, ADecayingTracerFollowsTheClosedFormAndEndsAtTheMixedTankValue) {
    const ChamberCase c = GetParam();
    chamber(c.flow, c.stepSeconds);
    biologyOff();
    const double k = 20.0; // 1/d
    model::ParSetRecord.TracerFirstW = k;
    auto& s = run.state;
    s.XHw = 50; // the kinetics step runs
    s.STracer = 8.0;
    run.segment.SegDt = 1.0; // whatever the segment held: the chamber sets its own

    engine::ChamberProcesses(run, 0, 0);
    EXPECT_EQ(run.vessel.passes, c.passes);
    EXPECT_EQ(run.segment.SegDt, c.stepSeconds * kOneSecond);

    const double dt = c.stepSeconds * kOneSecond;
    const double w = c.flow * c.stepSeconds / 10.0;
    const double b = (1 - w) * (1 - k * dt);
    const double cStar = w * 8.0 * (1 - k * dt) / (1 - b);
    EXPECT_NEAR(s.STracer, closedForm(8.0, cStar, b, c.passes), 1e-10);
    // Five residence times (not cut by the 5000 steps) come close to the
    // completely mixed tank.
    const double tank = 8.0 / (1 + k / 86400.0 * 10.0 / c.flow);
    if (5 * 10.0 / c.flow <= engine::kMaxChamberSteps * c.stepSeconds) {
        EXPECT_NEAR(s.STracer / tank, 1.0, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(Vessels, Chamber,
                         ::testing::Values(ChamberCase{"ResidenceTime200s", 0.05, 1.0, 1001},
                                           ChamberCase{"ResidenceTime1000s", 0.01, 1.0, 5001},
                                           ChamberCase{"TwoSecondSteps", 0.01, 2.0, 2501},
                                           ChamberCase{"CappedAt5000Steps", 0.002, 1.0, 5001}));

TEST_F(Chamber, WithoutReactionTheOutflowIsTheInflow) {
    chamber(0.01, 1.0);
    auto& s = run.state;
    s.STracer = 3.0;
    s.SSO4 = 12.0;
    s.pTracerg = 4e-6;
    model::GasHydraulics[0][0].Ag = 0.5;
    model::GasHydraulics[0][0].Qg = 0.004;
    const engine::StateVector in = s;
    engine::ChamberProcesses(run, 0, 0); // no heterotrophs: the kinetics step leaves the content
    EXPECT_EQ(run.vessel.passes, 5001);
    EXPECT_NEAR(s.STracer, in.STracer, 1e-12);
    EXPECT_NEAR(s.SSO4, in.SSO4, 1e-12);
    EXPECT_NEAR(s.pTracerg, in.pTracerg, 1e-18);
    EXPECT_DOUBLE_EQ(run.segment.SegVg, 0.004 / 0.5);
}

TEST_F(Chamber, OnlyTheLinkOwnKLaReplacesTheDefault) {
    chamber(0.01, 1.0);
    engine::ChamberProcesses(run, 0, 0);
    EXPECT_EQ(run.segment.KLaO2, model::ParSetRecord.Entries[259].Mean);
    model::PipeLayout[0].Chamber_KLa = 7.5;
    model::PipeLayout[0].ChamberKLaLoaded = true;
    engine::ChamberProcesses(run, 0, 0);
    EXPECT_EQ(run.segment.KLaO2, 7.5);
}

TEST_F(Chamber, FullToTheCrownOrEmptyItPassesWithoutFailing) {
    chamber(0.01, 1.0);
    auto& s = run.state;
    s.STracer = 3.0;
    // Full to the crown: no air area, but air flow given.
    model::GasHydraulics[0][0].Ag = 0;
    model::GasHydraulics[0][0].Qg = 0.01;
    engine::ChamberProcesses(run, 0, 0);
    EXPECT_FALSE(engine::arithmeticFailed());
    EXPECT_EQ(run.segment.SegVg, 0.0);
    EXPECT_EQ(run.vessel.passes, 5001);

    // No water volume: the inflow passes unchanged.
    model::WaterHydraulics[0][0].Aw = 0;
    const engine::StateVector in = s;
    engine::ChamberProcesses(run, 0, 0);
    EXPECT_FALSE(engine::arithmeticFailed());
    EXPECT_EQ(run.vessel.passes, 0);
    EXPECT_EQ(s.STracer, in.STracer);

    // A step length of 0 cannot advance the clock.
    model::WaterHydraulics[0][0].Aw = 1;
    model::PipeFlowPar[0][0].dt = 0;
    engine::ChamberProcesses(run, 0, 0);
    EXPECT_EQ(run.vessel.passes, 0);
}

// ---- Wet wells -------------------------------------------------------------------------

class WetWell : public Vessels {
protected:
    // A circular well of 2 m diameter and 20 m3, holding 10 m3 of water.
    void well() {
        vesselNetwork(1);
        auto& f = model::NodeFixed[0];
        f.Vtot = 20;
        f.width = 2;
        f.NodeShape = 0;
        auto& n = node();
        n.Vwat = 10;
        n.QwToNode = 0.02;
        n.QwIntake = 0.005;
        n.QwFrNode = 0.02;
        n.QgToNode = 0.01;
        n.QgFrNode = 0.01;
        model::WaterHydraulics[0][0].Qw = 0.02;
    }
    static model::NodeVariedType& node() { return model::NodeVaried[0][0]; }
    void call() { engine::WetWellProcesses(run, 0, 0, 0); }
};

TEST_F(WetWell, ATracerFollowsTheClosedFormTowardsInflowTimesInOverOut) {
    well();
    auto& n = node();
    n.STracer = 4.0; // the inflow, as the inlet mixing left it at the node
    n.pTracerg = 6e-6;
    n.SSO4 = 10.0;
    auto& s = run.state;
    s.STracer = 1.0; // the well's content at the start
    s.pTracerg = 0;
    s.SSO4 = 10.0;
    s.XHw = 0; // no kinetics
    s.Scat = 0.003;
    call();

    const long passes = 5 * 10 / 25 * 1000 + 1; // five residence times of 400 s in 1 s passes
    ASSERT_EQ(run.vessel.passes, passes);
    const double a = (10.0 - 0.02) / 10.0;
    EXPECT_NEAR(s.STracer, closedForm(1.0, 4.0 * 0.025 / 0.02, a, passes), 1e-10);
    // The volume is kept while more comes in than goes out: the inflow's
    // composition grows by In / Out.
    EXPECT_NEAR(s.SSO4, closedForm(10.0, 10.0 * 0.025 / 0.02, a, passes), 1e-10);
    // The air exchanges its own inflow (the same in and out).
    const double g = (10.0 - 0.01) / 10.0;
    EXPECT_NEAR(s.pTracerg, closedForm(0.0, 6e-6, g, passes), 1e-16);
    // What the node's record does not keep comes from the working state.
    EXPECT_NEAR(s.Scat, closedForm(0.003, 0.003 * 0.025 / 0.02, a, passes), 1e-14);
}

TEST_F(WetWell, TheSimulatedTimeIsCappedAtTenDays) {
    well();
    auto& n = node();
    n.QwToNode = 2e-6; // a residence time of 5e6 s
    n.QwIntake = 0;
    n.QwFrNode = 2e-6;
    n.STracer = 4.0;
    run.state.STracer = 1.0;
    call();
    ASSERT_EQ(run.vessel.passes, 864001);
    EXPECT_NEAR(run.state.STracer, closedForm(1.0, 4.0, (10.0 - 2e-6) / 10.0, 864001), 1e-9);
}

TEST_F(WetWell, WritesItsRecordAndItsWallCorrosion) {
    well();
    model::NodeFixed[0].Corrodible = true;
    auto& n = node();
    auto& s = run.state;
    // Septic wastewater with hydrogen sulfide in the air.
    s.SF = 40, s.SA = 30, s.XSf = 60, s.XSs = 150, s.XHw = 50, s.XHsulf = 5;
    s.SSO4 = 15, s.SH2Sdisw = 3, s.HnCO2tot = 0.005, s.HnNH3tot = 0.002;
    s.pO2g = 0.2095, s.pH2Sg = 20e-6, s.pCO2g = 1000e-6;
    n.SF = s.SF, n.SA = s.SA, n.XSf = s.XSf, n.XSs = s.XSs, n.XHw = s.XHw, n.XHsulf = s.XHsulf;
    n.SSO4 = s.SSO4, n.SH2Sdisw = s.SH2Sdisw, n.HnCO2tot = s.HnCO2tot;
    n.pO2g = s.pO2g, n.pH2Sg = s.pH2Sg, n.pCO2g = s.pCO2g;
    n.NodeKLa = 5.0;
    engine::SpeciationFractions(run);
    call();

    EXPECT_FALSE(run.flags.WetWellMode);
    EXPECT_TRUE(run.flags.WetWellCorrodible);
    EXPECT_GT(s.SurfaceCorrosion, 0);
    EXPECT_EQ(n.SurfaceCorrosion, s.SurfaceCorrosion);
    EXPECT_EQ(n.pH, s.pH);
    for (const engine::VesselComponent& c : engine::kVesselWater)
        if (c.node != nullptr) {
            EXPECT_EQ(n.*c.node, s.*c.state);
        }
    EXPECT_EQ(n.pH2Sg, s.pH2Sg);
    EXPECT_EQ(n.pO2g, s.pO2g);
    EXPECT_EQ(n.pCO2g, s.pCO2g);
    EXPECT_EQ(n.O2Transfered, run.rates.rRea * n.QwFrNode * 86.4);
    EXPECT_NE(n.O2Transfered, 0.0);
    // The well's geometry: a circle of 2 m, 20 m3 high 20 / pi m.
    const double area = std::numbers::pi;
    EXPECT_DOUBLE_EQ(run.segment.SegVg, 0.01 / area * model::AirTurbIncNodesChambers);
    const double wallWater = area + std::numbers::pi * 2 * (20 / area) * 10 / 20;
    EXPECT_DOUBLE_EQ(run.segment.WallAreaPerVolume, wallWater / 10);
    EXPECT_DOUBLE_EQ(run.segment.SegAwPerAg, 1.0);
}

TEST_F(WetWell, ARectangularWellUsesWidthTimesLength) {
    well();
    auto& f = model::NodeFixed[0];
    f.NodeShape = 1;
    f.width = 2;
    f.length = 2.5;
    call();
    EXPECT_DOUBLE_EQ(run.segment.SegVg, 0.01 / 5.0 * model::AirTurbIncNodesChambers);
    const double height = 20 / 5.0;
    EXPECT_DOUBLE_EQ(run.segment.SegGasWallPerArea, (5.0 + 9.0 * height * 10 / 20) / 10);
}

TEST_F(WetWell, WithoutWaterInflowNothingChanges) {
    well();
    auto& n = node();
    n.QwToNode = 0;
    n.QwIntake = 0;
    n.STracer = 9;
    run.state.STracer = 1;
    const model::NodeVariedType record = n;
    const engine::StateVector state = run.state;
    call();
    EXPECT_EQ(run.vessel.passes, 0);
    EXPECT_EQ(std::memcmp(&record, &n, sizeof n), 0);
    EXPECT_EQ(std::memcmp(&state, &run.state, sizeof state), 0);
    EXPECT_FALSE(run.flags.WetWellMode);
}

TEST_F(WetWell, AWellWithoutPlanAreaPassesItsWater) {
    well();
    model::NodeFixed[0].width = 0; // no dimensions given
    node().STracer = 9;
    run.state.STracer = 1;
    const model::NodeVariedType record = node();
    call();
    EXPECT_FALSE(engine::arithmeticFailed());
    EXPECT_EQ(run.vessel.passes, 0);
    EXPECT_EQ(run.state.STracer, 1);
    EXPECT_EQ(std::memcmp(&record, &node(), sizeof record), 0);
}

TEST_F(WetWell, ADryWellLosesHydrogenSulfideToItsCorrodingWall) {
    well();
    model::NodeFixed[0].Corrodible = true;
    auto& n = node();
    n.Vwat = 0;
    n.pH2Sg = 50e-6;
    auto& s = run.state;
    s.pH2Sg = 50e-6;
    s.STracer = 2;
    s.SSO4 = 7;
    call();
    // Five air residence times of 2000 s.
    EXPECT_EQ(run.vessel.passes, 5 * 2000 + 1);
    EXPECT_LT(s.pH2Sg, 50e-6);
    EXPECT_GT(s.pH2Sg, 0);
    EXPECT_GT(s.SurfaceCorrosion, 0);
    EXPECT_LE(s.SurfaceCorrosion, 10.0);
    EXPECT_EQ(n.SurfaceCorrosion, s.SurfaceCorrosion);
    EXPECT_EQ(n.pH2Sg, s.pH2Sg);
    // The water is written back unchanged.
    EXPECT_EQ(s.STracer, 2);
    EXPECT_EQ(n.STracer, 2);
    EXPECT_EQ(n.SSO4, 7);
    EXPECT_EQ(n.O2Transfered, 0);

    // Without air coming in, the dry well passes everything unchanged.
    n.QgToNode = 0;
    n.QgIntake = 0;
    s.SurfaceCorrosion = 0;
    const double before = s.pH2Sg;
    call();
    EXPECT_FALSE(engine::arithmeticFailed());
    EXPECT_EQ(run.vessel.passes, 0);
    EXPECT_EQ(s.pH2Sg, before);
    EXPECT_EQ(s.SurfaceCorrosion, 0);
}

TEST_F(WetWell, WetWellModeEndsWhenTheKineticsStepFails) {
    well();
    run.state.XHw = 50;
    std::feraiseexcept(FE_DIVBYZERO); // a failure the kinetics step finds at its entry
    EXPECT_THROW(call(), engine::ArithmeticFailure);
    EXPECT_FALSE(run.flags.WetWellMode);
    engine::clearArithmeticFlags();
}

TEST_F(WetWell, APassAllocatesNothing) {
    well();
    auto& s = run.state;
    s.XHw = 50, s.SF = 40, s.XSs = 100, s.SSO4 = 10, s.HnCO2tot = 0.005, s.pO2g = 0.2095;
    model::ParSetRecord.DopH = true;
    engine::SolvePH(run);
    engine::SpeciationFractions(run);
    model::WaterHydraulics[0][0].Aw = 1.0; // the pipe as a chamber of 10 m3
    model::PipeFlowPar[0][0].dt = kOneSecond;
    call(); // once to settle
    const engine::StateVector start = s;
    const long before = corvane::testing::allocationCount();
    call();
    const long wellPasses = run.vessel.passes;
    s = start;
    engine::ChamberProcesses(run, 0, 0);
    EXPECT_EQ(corvane::testing::allocationCount(), before);
    EXPECT_GT(wellPasses, 0);
    EXPECT_GT(run.vessel.passes, 0);
}

// ---- Restricted pipes ------------------------------------------------------------------

class Restricted : public Vessels {
protected:
    // A 1 m circular pipe of 100 m holding back 20 m3, in steps of 600 s.
    void pipe() {
        vesselNetwork(2);
        model::ProjectSetupRecord.TimeStepSec = 600;
        auto& l = model::PipeLayout[0];
        l.PipeShape = "Circ";
        l.Di = 1.0;
        l.Length = 100;
        for (std::uint32_t j = 0; j < 2; ++j) {
            auto& w = model::WaterHydraulics[0][j];
            w.VolWater = 20;
            w.Qw = 0.05;
            w.QrestrictionAffected = 0.02; // the restriction passes less than arrives
            w.RestrictionAffected = true;
        }
        auto& g = run.segment;
        g.SegDt = kOneSecond;
        g.SegVw = 0.1;
        g.SegAg = 0.3;
    }
};

TEST_F(Restricted, TheContentCarriedOverFollowsTheClosedForm) {
    pipe();
    auto& before = model::VarParEnd[0][0];
    before.STracer = 2.0;
    before.pTracerg = 1e-6;
    before.pH = 3.0; // not loaded
    auto& s = run.state;
    s.STracer = 10.0; // the inflow of step 1
    s.pTracerg = 5e-6;
    s.pH = 7.0;
    engine::RestrictedPipeProcesses(run, 0, 1);

    ASSERT_EQ(run.vessel.passes, 601);
    const double a = (20.0 - 0.02) / 20.0;
    EXPECT_NEAR(s.STracer, closedForm(2.0, 10.0, a, 601), 1e-11);
    const double free = std::numbers::pi / 4 * 100 - 20;
    const double g = (free - 0.3 * 0.1) / free;
    EXPECT_NEAR(s.pTracerg, closedForm(1e-6, 5e-6, g, 601), 1e-17);
    EXPECT_EQ(model::VarParEnd[0][1].TimeW, 1200.0);
    EXPECT_EQ(run.segment.SegVg, 0.1);
    EXPECT_EQ(run.segment.SegDtGas, kOneSecond);
}

TEST_F(Restricted, TheFirstStepStartsFromItsInflowAndTheExchangeIsAtMostTheWater) {
    pipe();
    model::VarParEnd[0][0].STracer = 77.0; // a previous run's value
    auto& s = run.state;
    s.STracer = 10.0;
    engine::RestrictedPipeProcesses(run, 0, 0);
    EXPECT_NEAR(s.STracer, 10.0, 1e-12);
    EXPECT_EQ(model::VarParEnd[0][0].TimeW, 600.0);

    // More water passing per pass than is held back replaces the content.
    model::WaterHydraulics[0][1].VolWater = 0.01;
    model::VarParEnd[0][0].STracer = 2.0;
    s.STracer = 10.0;
    engine::RestrictedPipeProcesses(run, 0, 1);
    EXPECT_NEAR(s.STracer, 10.0, 1e-12);

    // Nothing held back: the inflow passes.
    model::WaterHydraulics[0][1].VolWater = 0;
    s.STracer = 10.0;
    engine::RestrictedPipeProcesses(run, 0, 1);
    EXPECT_FALSE(engine::arithmeticFailed());
    EXPECT_EQ(run.vessel.passes, 0);
    EXPECT_EQ(s.STracer, 10.0);
}

TEST_F(Restricted, ThePipeSectionByShape) {
    pipe();
    auto& l = model::PipeLayout[0];
    auto& s = run.state;
    // A pipe held back to the crown has no air to exchange.
    l.PipeShape = "RECT";
    l.Width = 0.4;
    l.Height = 0.5; // 0.2 m2 x 100 m = 20 m3: full
    model::VarParEnd[0][0].pTracerg = 1e-6;
    s.pTracerg = 5e-6;
    engine::RestrictedPipeProcesses(run, 0, 1);
    EXPECT_EQ(s.pTracerg, 1e-6);
    // A custom section by its last cut.
    l.PipeShape = "Egg";
    model::PipeShapes.assign(1, model::PipeShapeType{});
    model::PipeShapes[0].nCuts = 3;
    model::PipeShapes[0].Aw = {0.0, 0.2, 0.4};
    l.ShapeNo = 0;
    s.pTracerg = 5e-6;
    engine::RestrictedPipeProcesses(run, 0, 1);
    const double free = 0.4 * 100 - 20;
    EXPECT_NEAR(s.pTracerg, closedForm(1e-6, 5e-6, (free - 0.03) / free, 601), 1e-17);
}

} // namespace
