/*
 * Tests how TemperatureConstants turns the water temperature in model::T into the run's rate
 * factors, sulfide pKa, Henry constants, air-phase factors and oxygen saturation, and how
 * SpeciationFractions splits sulfide between its two species and weights the rate constants. Each
 * test sets the model:: parameters it needs, then calls the function on the fixture's run and
 * reads run.temperature and run.speciation. TemperatureConstants also resets the oxygen partial
 * pressure of the air and ends by calling the speciation, so that step sees the new pKa.
 */
#include "engine/quality/TemperatureConstants.h"

#include <cmath>

#include <gtest/gtest.h>

#include "QualityTestSupport.h"

using namespace corvane;
using engine::TemperatureConstants;
using engine::SpeciationFractions;

namespace {

// Starts every test from the factory parameters, which the tests then change through the model::
// globals.
class Temperature : public corvane::testing::FactoryModel {};

TEST_F(Temperature, AtTwentyDegreesEveryFactorIsOneAndPKaIs7_05) {
    // At 20 degC the pKa is 7.33 - 0.014 * 20 = 7.05.
    model::T = 20.0;
    // Arrhenius constants away from 1, so that only the exponent 0 gives 1.
    model::alfaHw = 1.07;
    model::alfaSoxbio = 1.3;
    TemperatureConstants(run);
    const auto& c = run.temperature;
    for (double f : {c.TempFactorHw, c.TempFactorFf, c.TempFactorRO2, c.TempFactorSf, c.TempFactorMf, c.TempFactorMw,
                     c.TempFactorRH2S, c.TempFactorSoxchem, c.TempFactorSoxbio})
        EXPECT_EQ(f, 1.0);
    EXPECT_NEAR(c.pKaH2S, 7.05, 1e-12);
    EXPECT_EQ(run.state.Kw, 1e-14);
}

TEST_F(Temperature, FactorsAreTheArrheniusPowersOfTheDistanceFromTwenty) {
    struct Case {
        double t, alfa, factor;
    };
    // Whole distances: the repeated product; fractional ones: exp(y ln x).
    for (const Case k : {Case{30.0, 1.07, 1.07 * 1.07 * 1.07 * 1.07 * 1.07 * 1.07 * 1.07 * 1.07 * 1.07 * 1.07},
                         Case{18.0, 1.1, 1.0 / (1.1 * 1.1)}, Case{22.5, 1.05, std::exp(2.5 * std::log(1.05))}}) {
        // At 30 degC the distance is 10, giving 1.07 to the tenth power; at 18 it is -2, giving 1
        // / 1.1^2; at 22.5 it is 2.5, giving exp(2.5 ln 1.05).
        model::T = k.t;
        model::alfaRH2S = k.alfa;
        TemperatureConstants(run);
        // EXPECT_EQ is exact, so the factor must come out bit for bit as the product or
        // exponential written in the case.
        EXPECT_EQ(run.temperature.TempFactorRH2S, k.factor) << k.t;
        // At 30 degC this is 7.33 - 0.42 = 6.91.
        EXPECT_NEAR(run.temperature.pKaH2S, 7.33 - 0.014 * k.t, 1e-12);
    }
}

TEST_F(Temperature, HenryConstantsFollowVantHoffAbout298Kelvin) {
    model::T = 25.0;
    // The tracer comes from the parameter set and follows the same law as the fixed gases.
    model::ParSetRecord.TracerHenrysConst = 0.28;
    model::ParSetRecord.TracerHenrysKappa = 6500;
    TemperatureConstants(run);
    const auto& c = run.temperature;
    // The law's reference is 298 K, not 298.15 K: at 25 degC each constant is
    // slightly above its reference value for a positive coefficient.
    struct Case {
        double value, h298, coefficient;
    };
    for (const Case k : {Case{c.HenryO2, 43800, 1500}, Case{c.HenryH2S, 560, 2150}, Case{c.HenryCH4, 40200, 1600},
                         Case{c.HenryMM, 200, 2500}, Case{c.HenryCO2, 1660, 2400}, Case{c.HenryNH3, 0.9, 4200},
                         Case{c.HenryTracer, 0.28, 6500}}) {
        // The term 1/298 - 1/298.15 is about 1.689e-6; for oxygen, 1500 times that gives a factor
        // of about 1.00253, so about 43911.
        EXPECT_DOUBLE_EQ(k.value, k.h298 * std::exp(k.coefficient * (1.0 / 298.0 - 1.0 / 298.15)));
        EXPECT_GT(k.value, k.h298);
    }
    // Air-phase factors: M / (R T); oxygen at 25 degC is 32 g/mol / 24.47 L/mol.
    EXPECT_NEAR(c.MolarO2g, 31.9988 / (298.15 * 8.20576e-5), 1e-9);
    // The denominator 298.15 * 8.20576e-5 is about 0.0244655, and 31.9988 divided by it is about
    // 1307.92.
    EXPECT_NEAR(c.MolarO2g, 1307.9, 0.1);
    // The factor 0.001 in place of a molar mass gives about 0.04087.
    EXPECT_DOUBLE_EQ(c.MolarCO2g, 0.001 / (298.15 * 8.20576e-5));
}

TEST_F(Temperature, OxygenSaturationWithFactoryParametersIsAbout9_2) {
    model::T = 20.0;
    TemperatureConstants(run);
    EXPECT_NEAR(run.temperature.SOsat, 9.2, 0.05);
    // It rises in colder water and falls in warmer water.
    model::T = 10.0;
    TemperatureConstants(run);
    EXPECT_GT(run.temperature.SOsat, 10.5);
    model::T = 30.0;
    TemperatureConstants(run);
    EXPECT_LT(run.temperature.SOsat, 8.0);
}

TEST_F(Temperature, ResetsTheWorkingOxygenOfTheAirAndEndsWithTheSpeciation) {
    // Set away from 0.2095 so the reset shows.
    run.state.pO2g = 0.05;
    // With the pH at the pKa, a ratio of 1 proves the speciation ran after the pKa was computed.
    run.state.pH = 7.33 - 0.014 * model::T; // the pKa of the run's temperature
    // A ratio of -1 cannot occur, so any valid value shows the speciation wrote it.
    run.speciation.HSToH2SRatio = -1;
    TemperatureConstants(run);
    EXPECT_EQ(run.state.pO2g, 0.2095);
    EXPECT_NEAR(run.speciation.HSToH2SRatio, 1.0, 1e-12);
}

// ---- Speciation ----------------------------------------------------------------------

class Speciation : public corvane::testing::FactoryModel {
protected:
    // The pKa that SpeciationFractions reads comes from run.temperature, so TemperatureConstants
    // must run first.
    void SetUp() override {
        FactoryModel::SetUp();
        model::T = 20.0;
        TemperatureConstants(run);
    }
};

TEST_F(Speciation, AtThePKaBisulfideEqualsHydrogenSulfide) {
    run.state.pH = run.temperature.pKaH2S;
    SpeciationFractions(run);
    EXPECT_EQ(run.speciation.HSToH2SRatio, 1.0);
    EXPECT_DOUBLE_EQ(run.speciation.kSchemO2, (model::kH2SchemO2 + model::kHSchemO2) / 2);
    EXPECT_DOUBLE_EQ(run.speciation.kSchemNO, (model::kH2SchemNO + model::kHSchemNO) / 2);
}

TEST_F(Speciation, RatioIsTheHendersonHasselbalchRatioOfTheSulfideSystem) {
    for (double pH : {5.0, 6.5, 7.05, 8.0, 9.5}) {
        run.state.pH = pH;
        SpeciationFractions(run);
        // At pH 8 the ratio is 10^0.95, about 8.91.
        const double ratio = std::pow(10.0, pH - 7.05);
        EXPECT_NEAR(run.speciation.HSToH2SRatio / ratio, 1.0, 1e-12) << pH;
        // The weights of the two species add to one.
        const double h2sShare = 1 / (1 + ratio);
        EXPECT_NEAR(run.speciation.kSchemO2, model::kH2SchemO2 * h2sShare + model::kHSchemO2 * (1 - h2sShare),
                    1e-12)
            << pH;
    }
}

TEST_F(Speciation, PHFactorsAreOneAtTheOptimumAndOmegaOverOmegaPlusNineOneUnitAway) {
    struct Case {
        double offset, factorSoxb, factorH;
    };
    const double ws = model::OmegaSoxb;
    const double wh = model::OmegaH;
    // The expected factors match omega / (omega + 10^|offset| - 1) in all four cases.
    for (const Case k : {Case{0.0, 1.0, 1.0}, Case{1.0, ws / (ws + 9), wh / (wh + 9)},
                         Case{-1.0, ws / (ws + 9), wh / (wh + 9)}, Case{2.0, ws / (ws + 99), wh / (wh + 99)}}) {
        run.state.pH = model::pHoptimum + k.offset;
        SpeciationFractions(run);
        EXPECT_DOUBLE_EQ(run.speciation.pHFactorSoxb, k.factorSoxb) << k.offset;
        EXPECT_DOUBLE_EQ(run.speciation.pHFactorH, k.factorH) << k.offset;
    }
}

} // namespace
