// The phases of a sub-step on their own: the rates' switches and caps, the
// limits and shares of the balances with rates set by hand, the carbon
// dioxide damping and the ammonia limit.
#include "engine/quality/KineticsPhases.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "KineticsTestSupport.h"

using namespace corvane;

namespace {

class Phases : public corvane::testing::KineticsModel {
protected:
    // A sub-step whose rates are all 0 but those a test sets.
    void startWithoutRates() {
        engine::startSubStep(run);
        run.rates = engine::ProcessRates{};
    }
};

// ---- Rates --------------------------------------------------------------------------------

TEST_F(Phases, WithoutElectronAcceptorsHydrolysisRunsAtItsAnaerobicShare) {
    auto& s = run.state;
    s.SO = s.SNO3 = s.SNO2 = 0;
    engine::biochemicalRates(run);
    const auto& r = run.rates;
    ASSERT_GT(r.rhXSf, 0);
    EXPECT_DOUBLE_EQ(r.rHydF, model::etaAnaHyd * r.rhXSf);
    EXPECT_DOUBLE_EQ(r.rHydM, model::etaAnaHyd * r.rhXSm);
    s.SO = 1000;
    engine::biochemicalRates(run);
    EXPECT_NEAR(r.rHydS / r.rhXSs, 1.0, 1e-3);
}

TEST_F(Phases, BiofilmGrowthTakesOxygenAboveTwentyAsTwenty) {
    auto& s = run.state;
    double at[3];
    int i = 0;
    for (double so : {19.0, 20.0, 25.0}) {
        s.SO = so;
        engine::biochemicalRates(run);
        at[i++] = run.rates.rGrowO2f;
    }
    EXPECT_LT(at[0], at[1]);
    EXPECT_EQ(at[1], at[2]);
}

TEST_F(Phases, SwitchesTurnOffOnlyAboveTheirLimits) {
    auto& s = run.state;
    s.SNO3 = s.SNO2 = 0;
    s.SO = model::KOH2SfOff;
    engine::biochemicalRates(run);
    EXPECT_GT(run.rates.rH2Sf, 0);
    s.SO = std::nextafter(model::KOH2SfOff, 100.0);
    engine::biochemicalRates(run);
    EXPECT_EQ(run.rates.rH2Sf, 0);
    EXPECT_EQ(run.rates.rH2SfXSf, 0);
    EXPECT_EQ(run.rates.rH2SfS, 0);
    // Nitrate and nitrite together above the fermentation limit of the water.
    s.SO = 0;
    s.SNO3 = model::KNOFermwOff / 2;
    s.SNO2 = model::KNOFermwOff;
    engine::biochemicalRates(run);
    EXPECT_EQ(run.rates.rFermSFw, 0);
    EXPECT_GT(run.rates.rFermSFf, 0);
    EXPECT_GT(run.rates.rDecayFerm, 0);
}

// A Monod or inhibition term that fails (here 0/0: a saturation constant of 0
// and none of the substance) makes exactly the protected rates that take it
// 0; the other rates keep their values and no failure is left pending.
TEST_F(Phases, AFailingTermZeroesExactlyTheRatesThatTakeIt) {
    using engine::ProcessRates;
    using Rate = double ProcessRates::*;
    struct Case {
        const char* name;
        double* constant; // set to 0
        double engine::StateVector::*substance; // set to 0
        std::vector<Rate> zero, positive;
    };
    const Case cases[] = {
        {"oxygen", &model::KO, &engine::StateVector::SO,
         {&ProcessRates::rHydF, &ProcessRates::rHydM, &ProcessRates::rHydS, &ProcessRates::rGrowO2w,
          &ProcessRates::rGrowNO3w, &ProcessRates::rGrowNO2w, &ProcessRates::rMaintO2, &ProcessRates::rMaintNO3,
          &ProcessRates::rMaintNO2, &ProcessRates::rGrowNO3f, &ProcessRates::rGrowNO2f},
         {&ProcessRates::rhXSf, &ProcessRates::rhXSm, &ProcessRates::rhXSs, &ProcessRates::rFermSFf,
          &ProcessRates::rFermSFw, &ProcessRates::rSoxChemNO, &ProcessRates::rSoxFilmNO, &ProcessRates::rDecayFerm}},
        {"nitrate", &model::KNO3, &engine::StateVector::SNO3,
         {&ProcessRates::rGrowNO3w, &ProcessRates::rGrowNO2w, &ProcessRates::rMaintNO3, &ProcessRates::rMaintNO2,
          &ProcessRates::rGrowNO2f},
         {&ProcessRates::rHydF, &ProcessRates::rGrowO2w, &ProcessRates::rMaintO2, &ProcessRates::rGrowO2f,
          &ProcessRates::rSoxBioO2, &ProcessRates::rSoxBioNO}},
        {"substrate", &model::KSw, &engine::StateVector::SF,
         {&ProcessRates::rGrowO2w, &ProcessRates::rGrowNO3w, &ProcessRates::rGrowNO2w},
         {&ProcessRates::rMaintO2, &ProcessRates::rMaintNO3, &ProcessRates::rHydF, &ProcessRates::rSoxFilmO2}},
    };
    const engine::StateVector water = run.state;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double saved = *c.constant;
        auto& s = run.state;
        s = water;
        s.SO = 0.5;
        s.SNO3 = 0.3;
        s.SNO2 = 0.2;
        s.SH2Sdisw = 1.0;
        s.SMM = 0.1;
        s.*c.substance = 0;
        if (c.substance == &engine::StateVector::SF) s.SA = 0;
        *c.constant = 0;
        run.rates = ProcessRates{};
        engine::biochemicalRates(run);
        *c.constant = saved;
        EXPECT_FALSE(engine::arithmeticFailed());
        for (Rate rate : c.zero) EXPECT_EQ(run.rates.*rate, 0.0);
        for (Rate rate : c.positive) EXPECT_GT(run.rates.*rate, 0.0);
        engine::clearArithmeticFlags();
    }
}

TEST_F(Phases, WithoutSubstrateNoSulfideFormsAndItsSplitIsZero) {
    auto& s = run.state;
    s.SO = 0;
    s.XSf = s.SF = s.SA = s.SH2 = 0;
    engine::biochemicalRates(run);
    const auto& r = run.rates;
    EXPECT_EQ(r.rH2Sf, 0);
    EXPECT_EQ(r.rH2SfXSf, 0);
    EXPECT_EQ(r.rH2Sw, 0);
    EXPECT_EQ(r.rH2SwXSf, 0);
}

TEST_F(Phases, WithoutMethanogenicRateConstantsNoMethaneForms) {
    auto& s = run.state;
    s.SO = 0;
    s.SSO4 = 0;
    // The methane processes' constants (the factory set has them off).
    model::kMACH4f = 0.5;
    model::kMHCH4f = 2;
    model::myMACH4w = 0.2;
    model::myMHCH4w = 1;
    s.SH2 = 5;
    engine::biochemicalRates(run);
    ASSERT_GT(run.rates.rCH4fA, 0);
    ASSERT_GT(run.rates.rCH4fH, 0);
    ASSERT_GT(run.rates.rCH4wA, 0);
    ASSERT_GT(run.rates.rCH4wH, 0);
    model::kMACH4f = model::kMHCH4f = model::myMACH4w = model::myMHCH4w = 0;
    engine::biochemicalRates(run);
    EXPECT_EQ(run.rates.rCH4fA, 0);
    EXPECT_EQ(run.rates.rCH4fH, 0);
    EXPECT_EQ(run.rates.rCH4wA, 0);
    EXPECT_EQ(run.rates.rCH4wH, 0);
}

// ---- Transfer ----------------------------------------------------------------------------

// A carbon dioxide rate whose sign flips against the previous sub-step's is
// the mean of the two; one of the same sign is taken as it is.
TEST_F(Phases, TheCarbonDioxideRateIsDampedWhenItsSignFlips) {
    auto& s = run.state;
    s.pCO2g = 0.05; // far above equilibrium: the water takes up carbon dioxide
    run.rates.rEmCO2 = 0;
    engine::transferRates(run);
    const double raw = run.rates.rEmCO2;
    ASSERT_LT(raw, 0);
    run.rates.rEmCO2 = 5;
    engine::transferRates(run);
    EXPECT_DOUBLE_EQ(run.rates.rEmCO2, (raw + 5) / 2);
    run.rates.rEmCO2 = -5;
    engine::transferRates(run);
    EXPECT_EQ(run.rates.rEmCO2, raw);
}

// Still air (an air space without air flow) is put in equilibrium with the
// water at the end of every sub-step, while the free carbon dioxide and
// ammonia of the water stay as the call found them: in the next sub-step
// every exchange but that of hydrogen sulfide (whose air is where emission
// and wall uptake balance) is the difference of two terms that exact
// arithmetic makes equal. It is no exchange at all, whatever the last bits
// of the two terms; in particular the carbon dioxide damping, which takes the
// mean with the previous rate when the sign flips, does not act on the sign
// of a rounding residual (it would carry half, a quarter, ... of the first
// sub-step's real exchange on into the sub-steps after it). Checked on many
// waters, each after a real exchange of either sign.
TEST_F(Phases, StillAirInEquilibriumWithTheWaterExchangesNothing) {
    auto& s = run.state;
    auto& g = run.segment;
    auto& set = model::ParSetRecord;
    set.TracerHenrysConst = 0.29; // a volatile tracer (ethanol)
    set.TracerHenrysKappa = 0;
    set.TracerMolarWeight = 46.07;
    set.TracerDiffWater = 1.2e-5;
    set.TracerDiffGas = 0.12;
    engine::TemperatureConstants(run);
    engine::TransferCoefficients(run);
    g.SegQg = 0;
    g.SegAg = 0.0982;
    run.kinetics.SOSfactor = 1.0;
    const auto& r = run.rates;
    std::size_t exchanged[6] = {};
    constexpr int kWaters = 400;
    for (int i = 0; i < kWaters; ++i) {
        const double f = 1 + 0.0173 * i;
        s.MolH2CO3 = 2e-4 * f;
        s.MolNH3 = 3e-6 * f;
        s.SCH4 = 0.7 * f;
        s.SMM = 0.05 * f;
        s.STracer = 0.3 * f;
        s.SO = 0.02 * f;
        run.rates = engine::ProcessRates{};
        engine::sewerAirBalance(run); // the still air takes the water's equilibrium
        run.rates.rEmCO2 = i % 2 == 0 ? 1e-3 : -1e-3;
        engine::oxygenSaturation(run);
        engine::reaerationRate(run);
        engine::transferRates(run);
        const double rates[6] = {r.rEmCO2, r.rEmCH4, r.rEmMM, r.rEmNH3, r.rEmTracer, r.rRea};
        for (std::size_t k = 0; k < 6; ++k) exchanged[k] += rates[k] != 0;
    }
    const char* names[6] = {"carbon dioxide", "methane", "methyl mercaptan", "ammonia", "tracer", "oxygen"};
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(exchanged[k], 0u) << names[k] << " exchanged over " << exchanged[k] << " of " << kWaters
                                    << " waters in equilibrium with their still air";
}

TEST_F(Phases, AmmoniaMovesAtMostFivePercentOfTheFreeAmmoniaPerSubStep) {
    auto& s = run.state;
    auto& g = run.segment;
    g.KLaNH3 = 5000;
    s.MolNH3 = 1e-5;
    s.pNH3g = 0;
    // An air space a thousand times the water's area, so that the air's own
    // equilibrium lies beyond 5 % of the water's free ammonia (the exchange
    // stops at it within the sub-step).
    g.SegAwPerAg = 0.001;
    engine::transferRates(run);
    EXPECT_DOUBLE_EQ(run.rates.rEmNH3 * g.SegDt, 0.05 * s.MolNH3);
    // From the air into the water: 5 % of the air's.
    g.SegAwPerAg = 1.0;
    s.MolNH3 = 0;
    s.pNH3g = 50e-6;
    engine::transferRates(run);
    EXPECT_DOUBLE_EQ(-run.rates.rEmNH3 * g.SegDtGas, 0.05 * s.pNH3g * run.temperature.MolarNH3g / g.SegAwPerAg);
    // Without an air space there is no limit.
    g.SegAwPerAg = 0;
    engine::transferRates(run);
    EXPECT_GT(-run.rates.rEmNH3 * g.SegDtGas, 0.05 * s.pNH3g * run.temperature.MolarNH3g);
}

// Ammonia dissolves so well that the air of a sub-step would swing many times
// its distance past the water's equilibrium on the start rate (in an ordinary
// sewer the air relaxes a hundred times over in one sub-step). The rate is the
// mean of the sub-step: the air approaches the equilibrium of the stagnant air,
// MolNH3 HenryNH3 / (55.56 Rea_b), from the side it starts on, never crossing
// it, and ends there (from above at most 5 % of its ammonia per sub-step).
struct AmmoniaApproachCase {
    const char* name;
    double start;    // the air's ammonia, as a multiple of the equilibrium
    double airShare; // SegAwPerAg
    double airStep;  // SegDtGas as a share of SegDt
    double kla;      // KLaO2 of the segment, 1/d
};
void PrintTo(const AmmoniaApproachCase& c, std::ostream* os) { *os << c.name; }

class AmmoniaApproach : public Phases, public ::testing::WithParamInterface<AmmoniaApproachCase> {};

TEST_P(AmmoniaApproach, TheAirReachesTheWatersEquilibriumWithoutCrossingIt) {
    const AmmoniaApproachCase& c = GetParam();
    auto& s = run.state;
    auto& g = run.segment;
    g.KLaO2 = c.kla;
    engine::TransferCoefficients(run);
    g.SegAwPerAg = c.airShare;
    g.SegDtGas = c.airStep * g.SegDt;
    g.SegQg = 0.03;
    g.SegAg = 0.0982;
    const double equilibrium = s.MolNH3 * run.temperature.HenryNH3 / (55.56 * model::Rea_b);
    s.pNH3g = c.start * equilibrium;
    const double side = c.start - 1;
    double before = s.pNH3g;
    for (int k = 0; k < 200; ++k) {
        engine::transferRates(run);
        engine::sewerAirBalance(run);
        const double p = s.pNH3g;
        ASSERT_GE((p - equilibrium) * side, 0.0) << "sub-step " << k << ": " << p << " against " << equilibrium;
        ASSERT_LE(std::fabs(p - equilibrium), std::fabs(before - equilibrium) * (1 + 1e-12)) << "sub-step " << k;
        before = p;
    }
    EXPECT_NEAR(s.pNH3g, equilibrium, 1e-9 * equilibrium);
}

INSTANTIATE_TEST_SUITE_P(Segments, AmmoniaApproach,
                         ::testing::Values(AmmoniaApproachCase{"fromCleanAir", 0, 1.0, 1.0, 10},
                                           AmmoniaApproachCase{"fromAbove", 3, 1.0, 1.0, 10},
                                           AmmoniaApproachCase{"littleAirFastAir", 0.5, 5.0, 0.1, 10},
                                           AmmoniaApproachCase{"muchAirSlowExchange", 2, 0.05, 1.0, 0.2},
                                           AmmoniaApproachCase{"steepFilm", 0, 2.0, 1.0, 1000}),
                         [](const auto& i) { return std::string(i.param.name); });

// The tracer exchanges the same way, but its water concentration moves with
// the exchange: water and air approach their joint equilibrium
// (c pTracerg = STracer) without crossing it, and what the water loses the
// air gains.
TEST_F(Phases, TheTracerOfWaterAndAirApproachesTheirEquilibriumWithoutCrossingIt) {
    auto& s = run.state;
    auto& g = run.segment;
    auto& set = model::ParSetRecord;
    // A well dissolving tracer (ethanol): its air side relaxes some times
    // over in a sub-step.
    set.TracerHenrysConst = 0.29;
    set.TracerHenrysKappa = 0;
    set.TracerMolarWeight = 46.07;
    set.TracerDiffWater = 1.2e-5;
    set.TracerDiffGas = 0.12;
    set.TracerFirstW = set.TracerFirstG = 0;
    engine::TemperatureConstants(run);
    engine::TransferCoefficients(run);
    biologyOff();
    ASSERT_GT(g.KLaTracer, 0);
    const double c = set.TracerMolarWeight * 55560 / run.temperature.HenryTracer * model::Rea_b;
    const double airPerWater = run.temperature.MolarTracerg / g.SegAwPerAg; // g/m3 of water per unit fraction
    for (const double airStep : {1.0, 0.2}) {
        g.SegDtGas = airStep * g.SegDt;
        s.STracer = 10;
        s.pTracerg = 0;
        double gap = s.STracer - c * s.pTracerg;
        for (int k = 0; k < 200; ++k) {
            const double total = s.STracer + s.pTracerg * airPerWater / airStep;
            engine::transferRates(run);
            engine::waterBalances(run);
            const double now = s.STracer - c * s.pTracerg;
            ASSERT_GE(now, 0.0) << "sub-step " << k << " of air step " << airStep;
            ASSERT_LE(now, gap) << "sub-step " << k << " of air step " << airStep;
            // The air's gain over its own step is the water's loss over its.
            EXPECT_NEAR(s.STracer + s.pTracerg * airPerWater / airStep, total, 1e-12 * total) << "sub-step " << k;
            gap = now;
        }
        EXPECT_LT(gap, 1e-6 * 10) << "air step " << airStep;
    }
}

TEST_F(Phases, WaterInEquilibriumWithTheAirEmitsNoHydrogenSulfide) {
    auto& s = run.state;
    s.pH2Sg = 20e-6;
    s.SH2Sw = 1893484.8 / run.temperature.HenryH2S * s.pH2Sg * model::Rea_b;
    engine::transferRates(run);
    EXPECT_NEAR(run.rates.rEmH2S, 0.0, 1e-12);
}

// ---- Balances with rates set by hand -------------------------------------------------------

TEST_F(Phases, AnOxygenDemandBeyondWhatThereIsLeavesNoOxygen) {
    auto& s = run.state;
    s.SO = 0.1;
    startWithoutRates();
    auto& r = run.rates;
    r.rRea = 10;
    r.rMaintO2 = 1000;
    r.rGrowO2w = 50;
    r.rSoxBioO2 = 20;
    engine::waterBalances(run);
    EXPECT_NEAR(s.SO, 0.0, 1e-15);
    EXPECT_EQ(r.rGrowO2w, 0);
    EXPECT_EQ(r.rSoxBioO2, 0);
    EXPECT_DOUBLE_EQ(r.rMaintO2, (0.1 + 10 * kMaxDt) / kMaxDt);
}

// Exactly 0, not a rounding above it: the sulfide oxidation of the next
// sub-step raises the oxygen to the power 0.1, and the 1e-19 that
// SO + (rRea - rMaintO2) dt may leave is a hundredth of the rate at 1 g/m3, so
// that the last bit of any input moved the oxygen of the next sub-step by a
// sixth.
TEST_F(Phases, AnOxygenDemandBeyondWhatThereIsLeavesExactlyNoOxygen) {
    auto& s = run.state;
    int cases = 0;
    for (const double so : {0.0, 1e-3, 0.1, 0.37, 0.5616491848477})
        for (const double rea : {0.3, 2.6828459852417641, 10.0, 123.456})
            for (const double share : {1.0, 0.37, 0.011, 0.98700341}) {
                s.SO = so;
                s.XHw = 30;
                run.segment.SegDt = share * kMaxDt;
                startWithoutRates();
                auto& r = run.rates;
                r.rRea = rea;
                r.rMaintO2 = 1e6; // short in every case
                r.rSoxChemO2 = 10;
                engine::waterBalances(run);
                EXPECT_EQ(r.rMaintO2, (so + rea * run.segment.SegDt) / run.segment.SegDt);
                EXPECT_EQ(s.SO, 0.0) << "SO " << so << ", rRea " << rea << ", step " << share;
                EXPECT_EQ(r.rSoxChemO2, 0);
                // Maintenance took all there was: the biomass pays for none.
                EXPECT_NEAR(s.XHw, 30.0, 1e-12);
                ++cases;
            }
    EXPECT_EQ(cases, 80);
}

TEST_F(Phases, HydrolysingMoreThanThereIsTakesExactlyWhatThereIs) {
    auto& s = run.state;
    s.XSm = 0.02;
    const double sf = s.SF;
    startWithoutRates();
    run.rates.rHydM = 1000;
    engine::waterBalances(run);
    EXPECT_EQ(s.XSm, 0.0);
    EXPECT_NEAR(s.SF, sf + 0.02, 1e-14);
}

TEST_F(Phases, SulfateReducersTakeTheirSolubleSubstrateByTheEfficiencies) {
    auto& s = run.state;
    s.SH2 = 10;
    struct Case {
        double xsf, sf, sa, sh2; // shares of the uptake
    };
    for (const Case c : {Case{5, 1.0, 0.1, 0.5}, Case{0, 1.0 / 1.6, 0.1 / 1.6, 0.5 / 1.6}}) {
        s.XSf = c.xsf;
        const double sf = s.SF, sa = s.SA, sh2 = s.SH2;
        startWithoutRates();
        run.rates.rH2SwS = 10;
        engine::waterBalances(run);
        const double uptake = 10 / model::YS * kMaxDt;
        EXPECT_NEAR(sf - s.SF, c.sf * uptake, 1e-12);
        EXPECT_NEAR(sa - s.SA, c.sa * uptake, 1e-12);
        EXPECT_NEAR(sh2 - s.SH2, c.sh2 * uptake, 1e-12);
    }
}

TEST_F(Phases, NitrateThatWouldRunOutStaysAndFeedsNoNitrite) {
    auto& s = run.state;
    s.SNO3 = 1e-4;
    s.SNO2 = 0.5;
    startWithoutRates();
    run.rates.rGrowNO3w = 100;
    run.rates.rMaintNO3 = 10;
    engine::nitrogenBalances(run);
    EXPECT_EQ(s.SNO3, 1e-4);
    EXPECT_EQ(run.rates.rGrowNO3w, 0);
    EXPECT_EQ(run.rates.rMaintNO3, 0);
    EXPECT_EQ(s.SNO2, 0.5);
}

// Carbon dioxide from the balances, per g/m3 of what turns over:
// COD oxidised 1/32000 mol/L (one O2 per CO2); methane from acetate releases
// 1/64000 (CH3COOH -> CH4 + CO2), methane from hydrogen consumes as much
// (CO2 + 4 H2 -> CH4 + 2 H2O).
TEST_F(Phases, CarbonDioxideFollowsTheTurnover) {
    auto& s = run.state;
    s.SO = 5;
    s.SH2 = 10;
    const double dt = kMaxDt;
    auto cod = [&] {
        return s.SF + s.SA + s.XHw + s.XHsulf + s.XHferm + s.XMA + s.XMH + s.XSf + s.XSm + s.XSs + s.XSi;
    };

    // Nothing turns over: nothing changes.
    startWithoutRates();
    double before = s.HnCO2tot;
    engine::waterBalances(run);
    EXPECT_EQ(s.HnCO2tot, before);

    // Aerobic growth on SF and SA: the oxygen used is the COD oxidised.
    s.SH2 = 0;
    startWithoutRates();
    run.rates.rGrowO2w = 100;
    before = s.HnCO2tot;
    const double so = s.SO;
    engine::waterBalances(run);
    EXPECT_NEAR(s.HnCO2tot - before, (so - s.SO) / 32000, 1e-17);

    s.SH2 = 10;
    for (const double sign : {1.0, -1.0}) {
        startWithoutRates();
        (sign > 0 ? run.rates.rCH4wA : run.rates.rCH4wH) = 1;
        before = s.HnCO2tot;
        const double cod0 = cod(), ch4 = s.SCH4;
        engine::waterBalances(run);
        const double methane = s.SCH4 - ch4;
        ASSERT_NEAR(methane, dt / model::YM, 1e-15);
        EXPECT_NEAR(s.HnCO2tot - before, (cod0 - cod()) / 32000 + sign * methane / 64000, 1e-18);
    }

    // An emission that would empty the water takes a tenth of it.
    startWithoutRates();
    before = s.HnCO2tot;
    run.rates.rEmCO2 = 20 * before / dt;
    engine::waterBalances(run);
    EXPECT_NEAR(s.HnCO2tot, 0.9 * before, 1e-18);
    EXPECT_DOUBLE_EQ(run.rates.rEmCO2, 0.1 * before / dt);
}

// The sewer-air balance's wall uptake is that of the uptake order it runs
// with, whatever the transfer rates took before it with another order.
TEST_F(Phases, TheWallUptakeTakesTheCurrentUptakeOrder) {
    auto& s = run.state;
    run.segment.SegQg = 0.03;
    run.segment.SegAg = 0.0982;
    s.pH2Sg = 20e-6;
    s.SH2Sdisw = 2;
    startWithoutRates();
    run.kinetics.wallTransfer = 0.01;
    run.kinetics.wallTransferFailed = false;
    const double order = model::nConcH2Suptake;
    engine::transferRates(run); // with the factory order
    engine::RunContext fresh = run;
    fresh.kinetics = engine::KineticsWork{};
    fresh.kinetics.wallTransfer = run.kinetics.wallTransfer;
    model::nConcH2Suptake = 1.0;
    engine::sewerAirBalance(run);
    engine::sewerAirBalance(fresh);
    model::nConcH2Suptake = order;
    ASSERT_GT(run.rates.rWallH2S, 0);
    EXPECT_EQ(run.rates.rWallH2S, fresh.rates.rWallH2S);
    EXPECT_EQ(run.state.pH2Sg, fresh.state.pH2Sg);
}

TEST_F(Phases, TheSewerAirTakesWhatTheWaterGives) {
    auto& s = run.state;
    auto& g = run.segment;
    g.SegQg = 0.03;
    g.SegAg = 0.0982;
    startWithoutRates();
    run.kinetics.wallTransfer = 0;
    run.kinetics.Corrodible = false;
    auto& r = run.rates;
    r.rRea = 2;
    r.rEmCH4 = 3.99;
    r.rEmMM = 2.328;
    r.rEmCO2 = 1e-3;
    r.rEmNH3 = 1e-6;
    const auto before = s;
    const auto& t = run.temperature;
    const double per = g.SegAwPerAg * g.SegDtGas;
    engine::sewerAirBalance(run);
    auto same = [](double a, double b) { EXPECT_NEAR(a / b, 1.0, 1e-9); };
    same(before.pO2g - s.pO2g, 2 * per / t.MolarO2g);
    same(s.pCH4g - before.pCH4g, per / t.MolarCH4g);
    same(s.pMMg - before.pMMg, per / t.MolarMMg);
    same(s.pCO2g - before.pCO2g, 1e-3 * per / t.MolarCO2g);
    same(s.pNH3g - before.pNH3g, 1e-6 * per / t.MolarNH3g);
    same(before.HnNH3tot - s.HnNH3tot, 1e-6 * g.SegDt);
}

} // namespace
