// The iron, sulfide and oxidant chemistry on single reaches: the residual
// sulfide of ferrous iron, the stoichiometry of ferric reduction and of the
// oxidants at their pH-interpolated yields, exhaustion of an oxidant, the
// heterotroph floor, and the dissolution of magnesium hydroxide.
#include "engine/quality/IronSulfurChemistry.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <ostream>

#include <gtest/gtest.h>

#include "KineticsTestSupport.h"
#include "engine/quality/SolvePH.h"

using namespace corvane;

namespace {

constexpr double kS = 32.065;
constexpr double kFe = 55.845;
constexpr double kH2O2 = 34.0147;
constexpr double kOCl = 51.4521;

class Chemistry : public corvane::testing::KineticsModel {
protected:
    void SetUp() override {
        KineticsModel::SetUp();
        auto& s = run.state;
        s.SO = 0;
        s.pH = 7.0;
    }
    // The sum of the COD the kinetics step passes.
    double codTotal() const {
        const auto& s = run.state;
        return s.SF + s.SA + s.XHw + s.XHsulf + s.XHferm + s.XMA + s.XMH + s.XSf + s.XSm + s.XSs + s.XSi + s.SMM +
               s.SH2 + s.SCH4;
    }
    void chemistry(double dt) { engine::IronSulfurChemistry(run, codTotal(), dt); }
};

// The residual dissolved sulfide that ferrous iron leaves, g S/m3.
double residualSulfide(const engine::StateVector& s) {
    using namespace corvane::model;
    const double stot = s.SH2Sdisw / kS + s.XFeS / kS;
    const double fetot = s.XFeOH2 / kFe + s.XFeS / kS;
    const double krm = Krm_AtpH65 + (s.pH - 6.5) * (Krm_AtpH85 - Krm_AtpH65) / 2;
    const double r = fetot / stot;
    return kS * stot * (1 - (1 - RmOffset) * r / (krm + r));
}

TEST_F(Chemistry, WithoutChemicalsOnlyTheFinalClampsAct) {
    auto& s = run.state;
    s.SO = model::minO2FeSox; // not above the minimum
    s.XFeS = 3;
    s.SH2Sdisw = 2;
    engine::StateVector before = s;
    chemistry(1.0);
    EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);

    // Negative iron and sulfide are raised to 0, nothing else moves.
    s.SO = 0;
    s.XFeOH3 = -1; // not above 0: no reduction
    s.XFeOH2 = -2;
    s.SH2Sdisw = -0.5;
    before = s;
    chemistry(1.0);
    before.XFeOH3 = before.XFeOH2 = before.SH2Sdisw = 0;
    EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);
}

// ---- Ferrous iron --------------------------------------------------------------------

struct PrecipitationCase {
    double pH;
    double ironPerSulfide; // moles of ferrous iron per mole of dissolved sulfide
};

void PrintTo(const PrecipitationCase& c, std::ostream* os) { *os << "pH " << c.pH << " Fe:S " << c.ironPerSulfide; }

class Precipitation : public Chemistry, public ::testing::WithParamInterface<PrecipitationCase> {};

TEST_P(Precipitation, FerrousIronTakesSulfideDownToTheResidualAndNoFurther) {
    const PrecipitationCase c = GetParam();
    auto& s = run.state;
    s.pH = c.pH;
    s.SH2Sdisw = 6.0;
    s.XFeS = 1.0;
    s.XFeOH2 = c.ironPerSulfide * 6.0 / kS * kFe;
    const engine::StateVector before = s;
    const double residual = residualSulfide(s);
    ASSERT_GT(residual, 0);
    ASSERT_LT(residual, s.SH2Sdisw);

    chemistry(1.0); // a day: far more than the residual allows
    EXPECT_NEAR(s.SH2Sdisw, residual, 1e-12);

    // Sulfur and iron are conserved; the iron used per sulfur is Psi above
    // pK_FeRatio and grows as (pK - pH)^n below it.
    const double n = (before.SH2Sdisw - s.SH2Sdisw) / kS;
    EXPECT_NEAR(s.XFeS - before.XFeS, n * kS, 1e-12);
    const double e = c.pH > model::pK_FeRatio
                         ? model::Psi_FeS
                         : model::Psi_FeS + model::a_FeRatio * std::pow(model::pK_FeRatio - c.pH, model::n_FeRatio);
    EXPECT_NEAR(before.XFeOH2 - s.XFeOH2, e * n * kFe, 1e-9);
    EXPECT_NEAR(s.XFeLost - before.XFeLost, (e - 1) * n * kFe, 1e-9);

    // Another step leaves the sulfide where it is: less iron now means a
    // higher residual.
    const double after = s.SH2Sdisw;
    chemistry(1.0);
    EXPECT_EQ(s.SH2Sdisw, after);
}

INSTANTIATE_TEST_SUITE_P(Chemistry, Precipitation,
                         ::testing::Values(PrecipitationCase{6.5, 3.0}, PrecipitationCase{7.2, 2.0},
                                           PrecipitationCase{8.5, 5.0}, PrecipitationCase{7.0, 10.0}));

TEST_F(Chemistry, AShortStepPrecipitatesAtTheRateOfTheLaw) {
    auto& s = run.state;
    s.pH = 8.5; // above pK_FeRatio: Psi iron per sulfur
    s.SH2Sdisw = 6.0;
    s.XFeOH2 = 20.0;
    const double dt = 1e-6;
    const double expected = model::kFeSPrecip * std::pow(6.0 / kS, model::nFeSPrecip) *
                            std::pow(20.0 / kFe, model::mFeSPrecip) * dt * kS;
    chemistry(dt);
    EXPECT_NEAR(6.0 - s.SH2Sdisw, expected, 1e-13);
    EXPECT_NEAR(20.0 - s.XFeOH2, model::Psi_FeS * expected / kS * kFe, 1e-13);
}

// ---- Ferric iron -------------------------------------------------------------------------

TEST_F(Chemistry, FerricIronOxidisesSulfideToSulfurTwoIronsPerSulfur) {
    auto& s = run.state;
    // Excess ferric iron takes all the sulfide.
    s.SH2Sdisw = 4.0;
    s.XFeOH3 = 100.0;
    chemistry(1.0);
    EXPECT_NEAR(s.SH2Sdisw, 0.0, 1e-12);
    EXPECT_NEAR(s.XS0, 4.0, 1e-12);
    EXPECT_NEAR(100.0 - s.XFeOH3, 2 * 4.0 / kS * kFe, 1e-12);
    EXPECT_NEAR(s.XFeOH2, 100.0 - s.XFeOH3, 1e-12);

    // Excess sulfide takes all the ferric iron.
    s = engine::StateVector{};
    s.pH = 7.0;
    s.SH2Sdisw = 40.0;
    s.XFeOH3 = 10.0;
    chemistry(1.0);
    EXPECT_NEAR(s.XFeOH3, 0.0, 1e-12);
    EXPECT_NEAR(s.XFeOH2, 10.0, 1e-12);
    EXPECT_NEAR(40.0 - s.SH2Sdisw, 10.0 / kFe / 2 * kS, 1e-12);
    EXPECT_NEAR(s.XS0, 10.0 / kFe / 2 * kS, 1e-12);
}

// ---- Oxidants ------------------------------------------------------------------------------

struct OxidantCase {
    const char* name;
    bool peroxide;
    double pH;
    double molarYield; // mol S per mol oxidant at this pH
    double toSulfur;   // the share of the oxidised sulfide that becomes elemental sulfur
};

void PrintTo(const OxidantCase& c, std::ostream* os) { *os << c.name; }

class OxidantYield : public Chemistry, public ::testing::WithParamInterface<OxidantCase> {};

TEST_P(OxidantYield, SulfideIsOxidisedAtTheYieldOfThePH) {
    const OxidantCase c = GetParam();
    auto& s = run.state;
    s.pH = c.pH;
    s.SH2Sdisw = 10.0;
    const double molar = c.peroxide ? kH2O2 : kOCl;
    double& oxidant = c.peroxide ? s.SH2O2 : s.SOCl;
    oxidant = 20.0;
    const engine::StateVector before = s;
    // No COD in the total passed, no iron sulfide: the oxidant goes to the sulfide only.
    engine::IronSulfurChemistry(run, 0.0, 1e-4);

    const double used = before.*(c.peroxide ? &engine::StateVector::SH2O2 : &engine::StateVector::SOCl) - oxidant;
    ASSERT_GT(used, 0);
    const double oxidised = before.SH2Sdisw - s.SH2Sdisw;
    EXPECT_NEAR(oxidised / kS, c.molarYield * used / molar, 1e-12);
    EXPECT_NEAR(s.XS0 - before.XS0, c.toSulfur * oxidised, 1e-12);
    EXPECT_NEAR(s.SSO4 - before.SSO4, (1 - c.toSulfur) * oxidised, 1e-12);
    // Peroxide releases oxygen, 16/34 g per g; hypochlorite none.
    EXPECT_NEAR(s.SO - before.SO, c.peroxide ? 16.0 / 34.0 * used : 0.0, 1e-12);
    const double rate = c.peroxide ? run.rates.rH2SoxH2O2 : run.rates.rH2SoxOCl;
    EXPECT_NEAR(rate * 1e-4, used, 1e-12);
}

// Factory yields: peroxide 1 mol S/mol at pH 7, 0.25 at pH 9; hypochlorite
// 0.5 and 0.125. Outside 7 ... 9 the yields are those at the ends.
INSTANTIATE_TEST_SUITE_P(
    Chemistry, OxidantYield,
    ::testing::Values(OxidantCase{"PeroxideAtPH6", true, 6.0, 1.0, 1.0},
                      OxidantCase{"PeroxideAtPH7", true, 7.0, 1.0, 1.0},
                      OxidantCase{"PeroxideAtPH8", true, 8.0, 0.625, 0.5},
                      OxidantCase{"PeroxideAtPH9", true, 9.0, 0.25, 0.0},
                      OxidantCase{"PeroxideAtPH10", true, 10.0, 0.25, 0.0},
                      OxidantCase{"HypochloriteAtPH6", false, 6.0, 0.5, 1.0},
                      OxidantCase{"HypochloriteAtPH75", false, 7.5, 0.40625, 0.75},
                      OxidantCase{"HypochloriteAtPH10", false, 10.0, 0.125, 0.0}));

TEST_F(Chemistry, PeroxideIsExhaustedAtItsStoichiometry) {
    auto& s = run.state;
    s = engine::StateVector{};
    s.pH = 7.0;
    s.SH2Sdisw = 30.0;
    s.SH2O2 = 17.0; // 0.5 mol/m3: 0.5 mol of sulfide at pH 7
    const double dt = 1.0 / 86400; // one-second sub-steps
    double lastStep = 0;
    int steps = 0;
    while (s.SH2O2 > 0 && steps < 1000000) {
        const double sulfide = s.SH2Sdisw;
        engine::IronSulfurChemistry(run, 0.0, dt);
        lastStep = sulfide - s.SH2Sdisw;
        ++steps;
    }
    ASSERT_EQ(s.SH2O2, 0.0);
    EXPECT_EQ(run.rates.rH2SoxH2O2, 0.0);
    // All the peroxide went to sulfide at 1 mol per mol; the step that ran out
    // keeps its whole oxidation, so the total lies within that step of it.
    const double stoichiometric = 17.0 / kH2O2 * kS;
    const double removed = 30.0 - s.SH2Sdisw;
    EXPECT_GE(removed, stoichiometric);
    EXPECT_LE(removed, stoichiometric + lastStep);
    EXPECT_LT(lastStep, 0.05);
    EXPECT_NEAR(s.XS0, removed, 1e-9);
}

TEST_F(Chemistry, AnOxidantRunningOutKeepsItsSulfideOxidationAndSkipsTheCOD) {
    auto& s = run.state;
    s.SH2Sdisw = 10.0;
    s.SH2O2 = 0.5;
    const engine::StateVector before = s;
    chemistry(1.0); // a day: far more than the peroxide holds
    EXPECT_EQ(s.SH2O2, 0.0);
    EXPECT_LT(s.SH2Sdisw, before.SH2Sdisw);
    EXPECT_EQ(run.rates.rCODoxH2O2, 0.0);
    EXPECT_EQ(run.rates.rH2SoxH2O2, 0.0);
    for (double engine::StateVector::*x : {&engine::StateVector::SF, &engine::StateVector::SA,
                                            &engine::StateVector::XSf, &engine::StateVector::XSs,
                                            &engine::StateVector::XHw})
        EXPECT_EQ(s.*x, before.*x);
}

TEST_F(Chemistry, CODIsOxidisedInProportionToEachComponent) {
    auto& s = run.state;
    s.SOCl = 30.0;
    s.pH = 7.0;
    const engine::StateVector before = s;
    const double total = codTotal();
    const double dt = 1e-4;
    chemistry(dt);
    const double yield = model::YCODoxOClpH7 * 31.9988 / kOCl;
    const double removedShare = yield * run.rates.rCODoxOCl * dt / total;
    ASSERT_GT(removedShare, 0);
    for (double engine::StateVector::*x : {&engine::StateVector::SF, &engine::StateVector::SA,
                                            &engine::StateVector::XHw, &engine::StateVector::XSf,
                                            &engine::StateVector::XSm, &engine::StateVector::XSs,
                                            &engine::StateVector::XSi, &engine::StateVector::XMA})
        EXPECT_NEAR(s.*x, before.*x * (1 - removedShare), 1e-12 * before.*x);
}

TEST_F(Chemistry, WithoutCODTheComponentsLoseNothingAndNothingFails) {
    auto& s = run.state;
    s.SH2O2 = 20.0;
    // A COD order of 0 gives a COD rate even without COD, and a total of 0
    // gives every component a share of 0.
    model::pCODoxH2O2 = 0;
    const engine::StateVector before = s;
    engine::clearArithmeticFlags();
    engine::IronSulfurChemistry(run, 0.0, 1e-3);
    EXPECT_FALSE(engine::arithmeticFailed());
    EXPECT_GT(run.rates.rCODoxH2O2, 0);
    EXPECT_EQ(s.SF, before.SF);
    EXPECT_EQ(s.XSs, before.XSs);
    EXPECT_EQ(s.XHw, before.XHw);
}

TEST_F(Chemistry, HeterotrophsNeverEndAnOxidantBlockBelowOne) {
    auto& s = run.state;
    s.XHw = 0.4;
    s.SOCl = 5.0;
    chemistry(1e-4);
    EXPECT_EQ(s.XHw, 1.0);
    // A large oxidation of the biomass also stops at 1.
    s.XHw = 1.5;
    s.SH2O2 = 1000.0;
    engine::IronSulfurChemistry(run, 1.5, 1.0);
    EXPECT_EQ(s.XHw, 1.0);
}

TEST_F(Chemistry, ANegativeMethylMercaptanDoesNotStopTheOxidants) {
    auto& s = run.state;
    s.SMM = -0.01; // the balances do not clamp it
    s.SH2O2 = 10.0;
    engine::clearArithmeticFlags();
    chemistry(1e-3);
    EXPECT_FALSE(engine::arithmeticFailed());
    EXPECT_EQ(s.SMM, 0.0);
}

// ---- Oxygen and iron sulfide ----------------------------------------------------------

TEST_F(Chemistry, OxygenOxidisesIronSulfideToFerricIronAndSulfur) {
    auto& s = run.state;
    s.SO = 5.0;
    s.XFeS = 4.0;
    const engine::StateVector before = s;
    const double dt = 1e-3;
    chemistry(dt);
    const double r = run.rates.rFeSoxO2;
    ASSERT_GT(r, 0);
    EXPECT_NEAR(s.XFeOH3 - before.XFeOH3, r * dt, 1e-13);
    EXPECT_NEAR(before.XFeS - s.XFeS, r * dt * kS / kFe, 1e-13);
    EXPECT_NEAR(s.XS0 - before.XS0, r * dt * kS / kFe, 1e-13);
    EXPECT_NEAR(before.SO - s.SO, 0.28649655295908316 * r * dt, 1e-13);
}

// ---- Magnesium hydroxide -------------------------------------------------------------------

class Magnesium : public Chemistry {
protected:
    void SetUp() override {
        Chemistry::SetUp();
        // Wastewater with a carbonate buffer, balanced near pH 7.
        auto& s = run.state;
        const double kw = s.Kw;
        s = engine::StateVector{};
        s.Kw = kw;
        s.HnCO2tot = 0.005;
        s.Scat = 0.004;
        s.pH = 7.0;
        engine::SolvePH(run);
    }
};

TEST_F(Magnesium, ADoseRaisesThePHWhenThePHIsSolved) {
    ASSERT_TRUE(model::ParSetRecord.DopH);
    auto& s = run.state;
    const double pH0 = s.pH;
    s.XMgOH2 = 30.0;
    chemistry(1.0 / 86400);
    EXPECT_GT(s.pH, pH0 + 0.5);
    // Magnesium is conserved between the solid and the solution.
    EXPECT_NEAR(s.SMg + s.XMgOH2, 30.0, 1e-9);
    EXPECT_GT(s.SMg, 0);
    // A larger dose raises it further, until the solution is saturated and
    // solid is left.
    const double pH1 = s.pH;
    const double total = s.SMg + s.XMgOH2 + 300.0;
    s.XMgOH2 += 300.0;
    chemistry(1.0 / 86400);
    EXPECT_GT(s.pH, pH1);
    EXPECT_NEAR(s.SMg + s.XMgOH2, total, 1e-9);
    ASSERT_GT(s.XMgOH2, 0);
    // The loop ends once a pass changes the dissolved magnesium by less than
    // 0.1 %, which leaves the hydroxide of the charge balance near, not at,
    // saturation.
    EXPECT_NEAR(s.MolMg * s.MolOH * s.MolOH / model::ParSetRecord.KspMgOH2, 1.0, 0.1);
}

TEST_F(Magnesium, ASmallDoseDissolvesWhole) {
    auto& s = run.state;
    const double pH0 = s.pH;
    s.XMgOH2 = 0.05;
    chemistry(1.0 / 86400);
    EXPECT_EQ(s.XMgOH2, 0.0);
    EXPECT_NEAR(s.SMg, 0.05, 1e-12);
    EXPECT_GT(s.pH, pH0);
}

TEST_F(Magnesium, WithoutASolubilityNothingDissolves) {
    auto& s = run.state;
    model::ParSetRecord.KspMgOH2 = 0;
    s.XMgOH2 = 10.0;
    engine::clearArithmeticFlags();
    chemistry(1.0 / 86400);
    EXPECT_EQ(s.XMgOH2, 10.0);
    EXPECT_EQ(s.SMg, 0.0);
    EXPECT_FALSE(engine::arithmeticFailed());
}

TEST_F(Magnesium, WithTheFixedPHTheDoseDependsOnTheWaterAlone) {
    model::ParSetRecord.DopH = false;
    auto& s = run.state;
    s.XMgOH2 = 30.0;
    const engine::StateVector start = s;
    chemistry(1.0 / 86400);
    const double dissolved = s.SMg;
    EXPECT_GT(dissolved, 0);
    EXPECT_NEAR(s.SMg + s.XMgOH2, 30.0, 1e-9);
    // Ions left over from other water (an earlier pipe) change nothing.
    s = start;
    s.MolMg = 3e-3;
    s.MolOH = 2e-4;
    chemistry(1.0 / 86400);
    EXPECT_EQ(s.SMg, dissolved);
}

} // namespace
