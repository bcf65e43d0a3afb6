#include "engine/quality/ProcessStep.h"

#include <cmath>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

#include "KineticsTestSupport.h"
#include "engine/quality/ProcessGuard.h"
#include "engine/quality/RecordingEngineHost.h"

using namespace corvane;

namespace {

// ---- Sub-step count ------------------------------------------------------------------
//
// The count shows in a tracer that only decays: each sub-step takes
// FirstW x (its water step) of the tracer in the water and FirstG x (its air
// step) of the tracer in the air, so after n equal sub-steps the water holds
// (1 - kW dt / n)^n and the air (1 - kG dtG / n)^n of what they held, which
// tells n apart from n - 1 and n + 1.

struct SubStepCase {
    const char* name;
    double dt, dtGas;        // multiples of the maximum step
    double kla;              // KLaO2, 1/d (the reaeration rule)
    double so;               // dissolved oxygen, multiple of SOsat
    double dx;               // reach length, m
    double referenceBefore;  // PipeRefVelocity before the call
    bool wetWell;
    int subSteps;            // expected count
    double referenceAfter;   // expected PipeRefVelocity; -2: dx / (dt x 86400)
};

void PrintTo(const SubStepCase& c, std::ostream* os) { *os << c.name; }

class SubSteps : public corvane::testing::KineticsModel,
                 public ::testing::WithParamInterface<SubStepCase> {};

TEST_P(SubSteps, FollowTheMaximumStepAndReaerationRules) {
    const SubStepCase& c = GetParam();
    auto& g = run.segment;
    auto& s = run.state;
    g.SegDt = c.dt * kMaxDt;
    g.SegDtGas = c.dtGas * kMaxDt;
    g.KLaO2 = c.kla;
    g.KLaTracer = 0; // no exchange of the tracer
    s.SO = c.so * run.temperature.SOsat;
    model::PipeFlowPar[0][0].dx = c.dx;
    model::PipeRefVelocity[0] = c.referenceBefore;
    run.flags.WetWellMode = c.wetWell;
    if (c.wetWell) {
        g.SegQg = 0.03;
        g.SegAg = 0.0982;
    }
    const double kW = 0.4 / (c.dt * kMaxDt);  // 40 % of the water tracer per segment...
    const double kG = 0.3 / (c.dtGas * kMaxDt); // ...and 30 % of the air tracer, in one sub-step
    model::ParSetRecord.TracerFirstW = kW;
    model::ParSetRecord.TracerFirstG = kG;
    s.STracer = 10;
    s.pTracerg = 2e-6;
    const double entryDt = g.SegDt, entryDtGas = g.SegDtGas;

    step();

    const int n = c.subSteps;
    EXPECT_NEAR(s.STracer, 10 * std::pow(1 - kW * entryDt / n, n), 1e-12);
    EXPECT_NEAR(s.pTracerg / 2e-6, std::pow(1 - kG * entryDtGas / n, n), 1e-12);
    // Neighbouring counts are told apart by much more than the tolerance.
    EXPECT_GT(std::fabs(10 * std::pow(1 - kW * entryDt / (n + 1), n + 1) - s.STracer), 1e-6);
    EXPECT_EQ(g.SegDt, entryDt);
    EXPECT_EQ(g.SegDtGas, entryDtGas);
    const double reference = c.referenceAfter == -2 ? c.dx / (entryDt * 86400) : c.referenceAfter;
    EXPECT_DOUBLE_EQ(model::PipeRefVelocity[0], reference);
}

// At 20 degC with Rea_a = Rea_b = 1 the reaeration rule counts
// Trunc(KLaO2 dt 100 (1 - SO / SOsat)) + 1 when KLaO2 dt (1 - SO/SOsat) > 0.05.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubSteps,
    ::testing::Values(
        SubStepCase{"withinTheMaximum", 0.5, 0.5, 0, 0, 1, -1, false, 1, -1},
        SubStepCase{"exactlyTheMaximum", 1.0, 1.0, 0, 0, 1, -1, false, 1, -1},
        // 2.5 x the maximum: Trunc(2.5) + 1 = 3 sub-steps; the reference
        // velocity is that of the undivided step.
        SubStepCase{"twoAndAHalfTimesTheMaximum", 2.5, 0.5, 0, 0, 1, -1, false, 3, -2},
        // Only the air step is long: 4 sub-steps, no reference velocity.
        SubStepCase{"longAirStep", 0.5, 3.2, 0, 0, 1, -1, false, 4, -1},
        // A stored 1.0 stays for 0.96 (1.0 is not above 1.05 x 0.96)...
        SubStepCase{"referenceKept", 2.0, 1.0, 0, 0, 0.96 * 120, 1.0, false, 3, 1.0},
        // ...and gives way to 0.9.
        SubStepCase{"referenceReplaced", 2.0, 1.0, 0, 0, 0.9 * 120, 1.0, false, 3, -2},
        // Reaeration alone: 300 x 3.47e-4 x 100 = 10.4, so 11.
        SubStepCase{"reaeration", 0.5, 0.5, 300, 0, 1, -1, false, 11, -1},
        // Both rules: 3 sub-steps of 50 s, then 200 x 5.79e-4 x 100 = 11.6,
        // so 12: 36 in all.
        SubStepCase{"bothRulesMultiply", 2.5, 0.5, 200, 0, 1, -1, false, 36, -2},
        // Supersaturated water never triggers the reaeration rule.
        SubStepCase{"supersaturated", 0.5, 0.5, 300, 2, 1, -1, false, 1, -1},
        // In the wet well the maximum step does not apply...
        SubStepCase{"wetWell", 10, 10, 0, 0, 1, -1, true, 1, -1},
        // ...the reaeration rule does: 20 x 6.94e-3 x 100 = 13.9, so 14.
        SubStepCase{"wetWellReaeration", 10, 10, 20, 0, 1, -1, true, 14, -1},
        // Saturated water over a thin film: the transfer rule alone,
        // 6000 x 3.47e-4 = 2.08, so 3.
        SubStepCase{"transfer", 0.5, 0.5, 6000, 1, 1, -1, false, 3, -1},
        // After the maximum-step rule's 3: 6000 x 5.79e-4 = 3.47, so 4: 12 in all.
        SubStepCase{"transferAfterTheMaximum", 2.5, 0.5, 6000, 1, 1, -1, false, 12, -2}));

// ---- Entry and exit ------------------------------------------------------------------

class Kinetics : public corvane::testing::KineticsModel {};

TEST_F(Kinetics, WithoutHeterotrophsTheStateLeavesAsItCameWithZeroCorrosion) {
    run.state.XHw = 0;
    run.state.SurfaceCorrosion = 3.0;
    run.state.SO = -1; // not even the clamps act
    const engine::StateVector before = run.state;
    step();
    EXPECT_EQ(run.state.SurfaceCorrosion, 0.0);
    EXPECT_EQ(run.state.SO, -1.0);
    EXPECT_EQ(run.state.SF, before.SF);
    EXPECT_EQ(run.state.pO2g, before.pO2g);
    EXPECT_EQ(run.state.HnCO2tot, before.HnCO2tot);
}

TEST_F(Kinetics, TheStepAllocatesNothing) {
    step(); // first call warms up nothing: the step holds no storage of its own
    const long before = corvane::testing::allocationCount();
    for (int i = 0; i < 20; ++i) step();
    EXPECT_EQ(corvane::testing::allocationCount(), before);
}

// The wet well has no saturation factor of its own and corrodes as the node
// says, with the concrete constants of the parameter set.
TEST_F(Kinetics, AWetWellTakesItsOwnCorrosionSettingsAndNoSaturationFactor) {
    auto& p = model::PipeLayout[0];
    p.Corrodible = false;
    p.SOSfactor = 0.5;
    p.sigmaConc = 0; // would fail the corrosion rate if it were read
    run.state.SH2Sdisw = 5;
    run.state.pH2Sg = 50e-6;
    run.flags.WetWellMode = true;
    run.flags.WetWellCorrodible = true;
    run.segment.SegQg = 0.03;
    run.segment.SegAg = 0.0982;
    // One sub-step: the saturation is that of the air at the entry.
    double air = run.state.pO2g;
    step();
    EXPECT_DOUBLE_EQ(run.temperature.SOsat, 1777853.328 / run.temperature.HenryO2 * air);
    EXPECT_GT(run.state.SurfaceCorrosion, 0.0);
    run.flags.WetWellCorrodible = false;
    step();
    EXPECT_EQ(run.state.SurfaceCorrosion, 0.0);
    // Outside the wet well, the pipe's.
    run.flags.WetWellMode = false;
    air = run.state.pO2g;
    step();
    EXPECT_DOUBLE_EQ(run.temperature.SOsat, 1777853.328 / run.temperature.HenryO2 * air * 0.5);
    EXPECT_EQ(run.state.SurfaceCorrosion, 0.0);
}

// ---- Conservation of the exchange -----------------------------------------------------

TEST_F(Kinetics, ExchangeConservesHydrogenSulfideAndMethaneBetweenWaterAndAir) {
    biologyOff();
    auto& s = run.state;
    auto& g = run.segment;
    s.SH2Sdisw = 5;
    s.SCH4 = 10;
    s.pH2Sg = s.pCH4g = 0;
    g.SegAwPerAg = 0.5;
    const auto& t = run.temperature;
    // The water's sulfide plus the air's per m3 of water; methane likewise,
    // the water's methane converted from COD.
    auto sulfide = [&] { return s.SH2Sdisw + s.pH2Sg * t.MolarH2Sg / g.SegAwPerAg; };
    auto methane = [&] { return s.SCH4 / 3.99 + s.pCH4g * t.MolarCH4g / g.SegAwPerAg; };
    const double sulfide0 = sulfide(), methane0 = methane();
    for (int i = 0; i < 1000; ++i) {
        step();
        ASSERT_GT(run.rates.rEmH2S, 0) << i;
        ASSERT_GT(run.rates.rEmCH4, 0) << i;
        ASSERT_NEAR(sulfide(), sulfide0, 1e-12 * sulfide0) << i;
        ASSERT_NEAR(methane(), methane0, 1e-12 * methane0) << i;
    }
    EXPECT_GT(s.pH2Sg, 1e-6); // over a ppm of hydrogen sulfide went to the air
    EXPECT_LT(s.SH2Sdisw, 5);
}

// ---- Tracer ----------------------------------------------------------------------------

TEST_F(Kinetics, AFirstOrderTracerDecaysByTheExplicitRule) {
    biologyOff();
    const double k = 50.0; // 1/d
    model::ParSetRecord.TracerFirstW = k;
    run.segment.KLaTracer = 0; // no exchange with the air
    ASSERT_GT(run.temperature.HenryTracer, 0);
    run.state.STracer = 8;
    for (int n = 1; n <= 100; ++n) {
        step();
        ASSERT_NEAR(run.state.STracer, 8 * std::pow(1 - k * kMaxDt, n), 1e-13 * 8) << n;
    }
}

// A tracer without volatility (Henry constant 0) decays all the same: the
// decay rate belongs to the tracer in the water, not to its exchange with the
// air. A tracer record without a molar weight does not fail either.
TEST_F(Kinetics, ANonVolatileTracerDecaysToo) {
    biologyOff();
    model::ParSetRecord.TracerHenrysConst = 0;
    model::ParSetRecord.TracerMolarWeight = 0;
    model::ParSetRecord.TracerFirstW = 50.0;
    engine::TemperatureConstants(run);
    engine::TransferCoefficients(run);
    ASSERT_EQ(run.temperature.HenryTracer, 0);
    run.state.pO2g = 0.2095;
    run.state.STracer = 8;
    for (int n = 1; n <= 10; ++n) step();
    EXPECT_NEAR(run.state.STracer, 8 * std::pow(1 - 50.0 * kMaxDt, 10), 1e-12);
    EXPECT_EQ(run.rates.rEmTracer, 0.0);
    // Stagnant air: the tracer has no partial pressure.
    model::GasHydraulics[0][0].Qg = 0;
    EXPECT_NO_THROW(step());
    EXPECT_EQ(run.state.pTracerg, 0.0);
}

// ---- Oxygen ----------------------------------------------------------------------------

TEST_F(Kinetics, AnAirSpaceWithoutOxygenEndsTheStepWithoutAFailure) {
    auto& s = run.state;
    run.segment.KLaO2 = 300;
    s.SO = 0;
    // The saturation of this air is about 2e-322: a hundredth of it rounds to 0.
    s.pO2g = std::numeric_limits<double>::denorm_min();
    corvane::engine::clearArithmeticFlags();
    EXPECT_NO_THROW(step());
    EXPECT_FALSE(corvane::engine::arithmeticFailed());
    for (const double v : {s.SO, s.pO2g, s.SSO4, s.SH2Sdisw, s.XHw}) EXPECT_TRUE(std::isfinite(v));
    EXPECT_GE(s.SO, 0);
    EXPECT_LT(s.SO, 1e-300);
}

TEST_F(Kinetics, ReaerationOfOxygenFreeWaterTendsToSaturation) {
    biologyOff();
    auto& s = run.state;
    run.segment.SegAwPerAg = 0; // no air space: the air stays atmospheric
    run.segment.KLaO2 = 20;
    s.SO = 0;
    const double saturation = 1777853.328 / run.temperature.HenryO2 * 0.2095;
    double previous = 0;
    for (int n = 1; n <= 3000; ++n) {
        step();
        // Explicit Euler: SO = SOsat (1 - (1 - KLa dt)^n).
        ASSERT_NEAR(s.SO, saturation * (1 - std::pow(1 - 20 * kMaxDt, n)), 1e-9) << n;
        ASSERT_GE(s.SO, previous);
        ASSERT_LE(s.SO, saturation);
        previous = s.SO;
    }
    EXPECT_NEAR(s.SO, saturation, 1e-9);
    EXPECT_NEAR(saturation, 9.2, 0.05); // 20 degC, atmospheric air
}

// Nitrification in the biofilm runs only once the substrate is nearly gone,
// and takes 4.57 g of oxygen per g of nitrogen.
TEST_F(Kinetics, NitrificationUsesFourPointFiftySevenGramsOfOxygenPerGramOfNitrogen) {
    biologyOff();
    model::k12O2 = 6;
    auto& s = run.state;
    run.segment.KLaO2 = 0;
    run.segment.SegAwPerAg = 0;
    s.SF = s.SA = 0;
    s.XSm = 1.0;
    s.SO = 5;
    s.SNO3 = s.SNO2 = 0;
    s.HnNH3tot = 0.002;
    struct Case {
        double xsf;
        bool nitrifies;
    };
    for (const Case c : {Case{0.9, true}, Case{1.0, false}}) { // substrate 1.9 and 2.0
        s.XSf = c.xsf;
        const double so = s.SO, nh = s.HnNH3tot * 14000, no3 = s.SNO3;
        step();
        const double nitrified = s.SNO3 - no3;
        if (c.nitrifies) {
            ASSERT_GT(nitrified, 0);
            EXPECT_NEAR(so - s.SO, 4.57 * nitrified, 1e-12);
            EXPECT_NEAR(nh - s.HnNH3tot * 14000, nitrified, 1e-12);
        } else {
            EXPECT_EQ(nitrified, 0.0);
            EXPECT_EQ(s.SO, so);
            EXPECT_EQ(run.rates.rNitrif, 0.0);
        }
    }
}

// Nitrification is not part of the oxygen demand, so it can draw the oxygen
// below 0; the deficit is then added to the heterotrophic biomass.
TEST_F(Kinetics, AnOxygenDeficitIsAddedToTheHeterotrophs) {
    biologyOff();
    model::k12O2 = 60;
    auto& s = run.state;
    run.segment.KLaO2 = 0;
    run.segment.SegAwPerAg = 0;
    s.SF = s.SA = s.XSf = s.XSm = 0;
    s.SO = 0.001;
    s.HnNH3tot = 0.002;
    const double xhw = s.XHw, so = s.SO;
    step();
    const double used = 4.57 * run.rates.rNitrif * kMaxDt;
    ASSERT_GT(used, so);
    EXPECT_EQ(s.SO, 0.0);
    EXPECT_NEAR(s.XHw, xhw + (used - so), 1e-12);
}

// ---- Sulfide, hydrogen sulfide and corrosion ------------------------------------------

TEST_F(Kinetics, AnaerobicSewageBuildsUpSulfideHydrogenSulfideAndCorrosion) {
    auto& s = run.state;
    s.SO = 0;
    for (int i = 0; i < 6 * 60; ++i) step(); // six hours of flow
    EXPECT_GT(s.SH2Sdisw, 0.5);
    EXPECT_GT(s.pH2Sg * 1e6, 1.0); // ppm
    EXPECT_GT(s.SurfaceCorrosion, 0.0);
    EXPECT_LE(s.SurfaceCorrosion, model::kCorrMax);
}

TEST_F(Kinetics, AWellAeratedShortReachFormsNoSulfide) {
    auto& s = run.state;
    s.SO = 8;
    for (int i = 0; i < 10; ++i) step();
    EXPECT_EQ(s.SH2Sdisw, 0.0);
    EXPECT_EQ(s.pH2Sg, 0.0);
    EXPECT_EQ(s.SurfaceCorrosion, 0.0);
    EXPECT_GT(s.SO, 0.0);
}

TEST_F(Kinetics, CorrosionIsCappedAtItsMaximum) {
    auto& s = run.state;
    s.SH2Sdisw = 5;
    s.pH2Sg = 50e-6;
    step();
    const double uncapped = s.SurfaceCorrosion;
    ASSERT_GT(uncapped, 0.0);
    model::kCorrMax = uncapped / 2;
    s.SH2Sdisw = 5;
    s.pH2Sg = 50e-6;
    step();
    EXPECT_EQ(s.SurfaceCorrosion, uncapped / 2);
}

TEST_F(Kinetics, AWallThatDoesNotCorrodeTakesUpHydrogenSulfideButReportsNoCorrosion) {
    auto& s = run.state;
    model::PipeLayout[0].Corrodible = false;
    s.SH2Sdisw = 5;
    s.pH2Sg = 50e-6;
    step();
    EXPECT_GT(run.rates.rWallH2S, 0.0);
    EXPECT_EQ(s.SurfaceCorrosion, 0.0);
}

TEST_F(Kinetics, APipeRunningFullHasTheDefaultAirAndNoCorrosion) {
    auto& s = run.state;
    run.segment.SegAwPerAg = 0;
    s.pH2Sg = 30e-6;
    s.pCH4g = 1e-3;
    s.pTracerg = 1e-6;
    s.SH2Sdisw = 5;
    step();
    EXPECT_EQ(s.pO2g, 209500 * 1e-6);
    EXPECT_EQ(s.pCO2g, 1000 * 1e-6);
    EXPECT_EQ(s.pH2Sg, 0.0);
    EXPECT_EQ(s.pCH4g, 0.0);
    EXPECT_EQ(s.pMMg, 0.0);
    EXPECT_EQ(s.pNH3g, 0.0);
    EXPECT_EQ(s.pTracerg, 0.0);
    EXPECT_EQ(s.SurfaceCorrosion, 0.0);
}

// Dissolved sulfide that would go below 0 is all oxidised in the biofilm:
// the emission of the sub-step is cancelled, so the air gains nothing, and
// the sulfate balance receives the whole former sulfide.
TEST_F(Kinetics, SulfideRunningShortIsOxidisedInTheBiofilmAndNotEmitted) {
    biologyOff();
    model::KS_IIfoxbO2 = 2.4;
    engine::SpeciationFractions(run);
    auto& s = run.state;
    run.segment.KLaO2 = 0;
    s.SO = 5;
    s.SH2Sdisw = 1e-4;
    s.pH2Sg = 0;
    const double sso4 = s.SSO4;
    run.segment.KLaH2S = 10; // would emit
    step();
    EXPECT_EQ(s.SH2Sdisw, 0.0);
    EXPECT_EQ(run.rates.rEmH2S, 0.0);
    EXPECT_EQ(s.pH2Sg, 0.0);
    EXPECT_DOUBLE_EQ(run.rates.rSoxFilmO2, 1e-4 / kMaxDt);
    EXPECT_NEAR(s.SSO4, sso4 + 1e-4, 1e-15);
}

// Sulfate running short stops the sulfide oxidation as well, and the nitrate
// balance, which comes after, no longer counts the oxidation by nitrate.
TEST_F(Kinetics, SulfateRunningShortCancelsTheNitrateUseOfSulfideOxidation) {
    biologyOff();
    model::kSbioWNO = 0.5;
    model::KS_IIfoxbNO = 0.5;
    auto& s = run.state;
    run.segment.KLaO2 = 0;
    s.SO = 0;
    s.SNO3 = 1;
    s.SH2Sdisw = 1;
    struct Case {
        double sulfate, formation;
        bool short_;
    };
    for (const Case c : {Case{5, 0, false}, Case{1e-3, 1e5, true}}) {
        model::kH2S = 15 * c.formation;
        s.SSO4 = c.sulfate;
        s.SNO3 = 1;
        step();
        if (c.short_) {
            EXPECT_EQ(s.SSO4, 0.0);
            EXPECT_EQ(run.rates.rSoxBioNO, 0.0);
            EXPECT_EQ(run.rates.rSoxFilmNO, 0.0);
            EXPECT_EQ(s.SNO3, 1.0);
        } else {
            EXPECT_GT(run.rates.rSoxFilmNO, 0.0);
            EXPECT_LT(s.SNO3, 1.0);
        }
    }
}

// ---- Stagnant air --------------------------------------------------------------------

TEST_F(Kinetics, StagnantAirIsInEquilibriumWithTheWater) {
    auto& s = run.state;
    model::GasHydraulics[0][0].Qg = 0;
    s.SO = 2;
    s.SCH4 = 4;
    s.SMM = 0.5;
    s.SH2Sdisw = 3;
    s.STracer = 1;
    const double sh2sdisw0 = s.SH2Sdisw;
    step();
    const auto& t = run.temperature;
    const double rb = model::Rea_b;
    EXPECT_DOUBLE_EQ(s.pO2g, s.SO / rb * t.HenryO2 / 1777853.328);
    EXPECT_DOUBLE_EQ(s.pCH4g, s.SCH4 / 3.99 / rb * t.HenryCH4 / 891182.4);
    EXPECT_DOUBLE_EQ(s.pMMg, s.SMM / 2.328 / rb * t.HenryMM / 2672991.6);
    EXPECT_DOUBLE_EQ(s.pCO2g, s.MolH2CO3 * t.HenryCO2 / (rb * 55.56));
    EXPECT_DOUBLE_EQ(s.pNH3g, s.MolNH3 * t.HenryNH3 / (rb * 55.56));
    EXPECT_DOUBLE_EQ(s.pTracerg, s.STracer / rb * t.HenryTracer / (model::ParSetRecord.TracerMolarWeight * 55560));
    // Emission and wall uptake agree at the hydrogen sulfide found.
    // Emission and wall uptake cross within 1 % of the hydrogen sulfide found
    // (the emission falls and the uptake rises with the level). The search
    // works with the molecular sulfide of the start of the sub-step.
    const double ppm = s.pH2Sg * 1e6;
    const auto& g = run.segment;
    const double sh2sw = sh2sdisw0 / (1 + run.speciation.HSToH2SRatio);
    auto emission = [&](double p) {
        return -g.KLaH2S * model::Rea_a * (1893484.8 / t.HenryH2S * p * 1e-6 * model::Rea_b - sh2sw) *
               t.TempFactorRH2S * g.SegAwPerAg;
    };
    auto uptake = [&](double p) {
        return engine::WallTransferFactor(g.SegVg, g.SegGasWallPerArea, model::kaConcH2Suptake) *
               std::pow(p, model::nConcH2Suptake) * g.SegGasWallPerArea * t.TempFactorSoxbio;
    };
    ASSERT_GT(ppm, 0.0);
    EXPECT_GT(emission(ppm * 0.99), uptake(ppm * 0.99));
    EXPECT_LT(emission(ppm * 1.01), uptake(ppm * 1.01));
    EXPECT_GT(s.SurfaceCorrosion, 0.0);
}

TEST_F(Kinetics, StagnantAirOverWaterWithoutSulfideHoldsNone) {
    biologyOff();
    auto& s = run.state;
    model::GasHydraulics[0][0].Qg = 0;
    s.SH2Sdisw = 0;
    s.pH2Sg = 20e-6;
    step();
    EXPECT_EQ(s.pH2Sg, 0.0);
    EXPECT_EQ(s.SurfaceCorrosion, 0.0);
    s.SH2Sw = 0;
    EXPECT_EQ(engine::stagnantHydrogenSulfide(run, 0.0).passes, 1);
}

// Emission and uptake exactly equal: the step size of the search would never
// change again. The search takes the level as found.
TEST_F(Kinetics, TheStagnantSearchEndsWhenEmissionEqualsUptakeExactly) {
    auto& s = run.state;
    auto& g = run.segment;
    model::Rea_a = model::Rea_b = 1;
    model::nConcH2Suptake = 0; // uptake independent of the level...
    model::mConcH2Suptake = 0; // ...and of the air's Reynolds number
    g.KLaH2S = 2;
    g.SegAwPerAg = 1;
    g.SegGasWallPerArea = 2;
    s.SH2Sw = 3;
    run.kinetics.wallTransfer = 3; // 3 x 1 x 2 x 1 = 6 = 2 x 3 x 1
    run.kinetics.wallTransferFailed = false;
    ASSERT_EQ(run.temperature.TempFactorRH2S, 1.0);
    ASSERT_EQ(run.temperature.TempFactorSoxbio, 1.0);
    const auto found = engine::stagnantHydrogenSulfide(run, 0.0);
    EXPECT_EQ(found.passes, 1);
    EXPECT_EQ(found.pH2Sppm, 0.0);
    EXPECT_EQ(found.uptake, 6.0);
}

// An uptake that never falls to the emission (level-independent uptake over
// water without sulfide): the level shrinks towards 0 without end; the search
// stops at its bound.
TEST_F(Kinetics, TheStagnantSearchIsBounded) {
    auto& s = run.state;
    model::nConcH2Suptake = 0;
    s.SH2Sw = 0;
    run.kinetics.wallTransfer = 1;
    run.kinetics.wallTransferFailed = false;
    const auto found = engine::stagnantHydrogenSulfide(run, 100.0);
    EXPECT_EQ(found.passes, engine::kMaxStagnantSearchPasses);
    EXPECT_GE(found.pH2Sppm, 0.0);
    EXPECT_TRUE(std::isfinite(found.pH2Sppm));
}

// ---- Failures --------------------------------------------------------------------------

// A Monod term whose substrate and constant are both 0 fails; its rate is 0
// and the step goes on, with the other rates as they are.
TEST_F(Kinetics, AFailingProtectedRateIsZeroAndTheStepGoesOn) {
    model::KXf = 0;
    run.state.XSf = 0;
    run.state.SF = -0.5; // the root of a negative SF fails, and so does
    model::KFermW = 0.5; // SF / (KFermW + SF)
    engine::RecordingEngineHost host;
    const bool computed = engine::computePipeGuarded(host, model::PipeLayout[0], [&] { step(); });
    EXPECT_TRUE(computed);
    EXPECT_TRUE(host.messages().empty());
    EXPECT_EQ(run.rates.rhXSf, 0.0);
    EXPECT_EQ(run.rates.rFermSFf, 0.0);
    EXPECT_EQ(run.rates.rFermSFw, 0.0);
    EXPECT_GT(run.rates.rhXSm, 0.0);
    EXPECT_GT(run.rates.rFermXSfw + run.rates.rGrowO2w + run.rates.rDecayFerm, 0.0);
    EXPECT_FALSE(engine::arithmeticFailed());
}

// The methyl mercaptan oxidation is not protected: 0/0 in its Monod term ends
// the step, and the pass with the termination message.
TEST_F(Kinetics, AnUnprotectedFailureThrowsAndEndsThePass) {
    model::KSw = 0;
    run.state.SMM = 0;
    EXPECT_THROW(step(), engine::ArithmeticFailure);
    engine::clearArithmeticFlags();
    engine::RecordingEngineHost host;
    const bool computed = engine::computePipeGuarded(host, model::PipeLayout[0], [&] { step(); });
    EXPECT_FALSE(computed);
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].text, "The program terminated at pipe P-1");
}

// A maximum step of 0 divides by zero in the maximum-step rule: the step
// ends there, with the time steps as they came.
TEST_F(Kinetics, AMaximumStepOfZeroEndsTheStep) {
    run.scalars.MaxDtDays = 0;
    const double dt = run.segment.SegDt;
    const double so = run.state.SO;
    EXPECT_THROW(step(), engine::ArithmeticFailure);
    EXPECT_EQ(run.segment.SegDt, dt);
    EXPECT_EQ(run.state.SO, so);
    engine::clearArithmeticFlags();
}

} // namespace
