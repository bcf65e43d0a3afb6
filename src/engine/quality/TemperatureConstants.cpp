/*
 * Derives the run's constants from the working temperature T, and the sulfide and pH factors from
 * the working pH. TemperatureConstants fills run.temperature, writes pO2g and Kw into run.state,
 * and ends by calling SpeciationFractions, which reads the pKaH2S written here.
 * SpeciationFractions can also be called alone once the pH changes.
 */
#include "engine/quality/TemperatureConstants.h"

#include <cmath>

#include "engine/numerics/Numerics.h"
#include "model/ParSetRecord.h"
#include "model/ParameterDraws.h"

namespace corvane::engine {

namespace {

// The gas constant, m3 atm / (mol K).
constexpr double kGasConstant = 8.20576e-5;
// 55.56 mol of water per litre x 31.9988 g O2/mol x 1000 L/m3.
constexpr double kOxygenSaturationFactor = 1777853.328;
// Mole fraction of oxygen in atmospheric air.
constexpr double kAtmosphericO2 = 0.2095;

} // namespace

void TemperatureConstants(RunContext& run) {
    TemperatureValues& c = run.temperature;
    const double t = model::T;
    const double kelvin = t + 273.15;
    // The reference temperature of the law is 298 K exactly.
    auto henry = [kelvin](double h298, double coefficient) {
        // At 25 degC kelvin is 298.15, so the exponent is near 0 and each constant stays close to
        // its h298 value; colder water gives a larger value for a positive coefficient.
        return h298 * std::exp(-coefficient * (1.0 / kelvin - 1.0 / 298.0));
    };

    c.HenryO2 = henry(43800.0, 1500.0);
    // pO2g must be written before SOsat, which divides the factor times this mole fraction by
    // HenryO2.
    run.state.pO2g = kAtmosphericO2;
    c.SOsat = kOxygenSaturationFactor * run.state.pO2g / c.HenryO2;
    // The pKa falls by 0.014 per degC, e.g. 7.33 - 0.28 = 7.05 at 20 degC.
    c.pKaH2S = 7.33 - 0.014 * t;
    c.HenryH2S = henry(560.0, 2150.0);
    c.HenryCH4 = henry(40200.0, 1600.0);
    c.HenryMM = henry(200.0, 2500.0);
    c.HenryCO2 = henry(1660.0, 2400.0);
    c.HenryNH3 = henry(0.9, 4200.0);
    c.HenryTracer = henry(model::ParSetRecord.TracerHenrysConst, model::ParSetRecord.TracerHenrysKappa);

    // Molar mass over R T, in g/(m3 atm), turns a gas mole fraction at one atmosphere into g/m3 in
    // the air.
    auto molar = [kelvin](double molarMass) { return molarMass / (kelvin * kGasConstant); };
    c.MolarO2g = molar(31.9988);
    c.MolarCH4g = molar(16.04);
    c.MolarH2Sg = molar(34.08);
    c.MolarMMg = molar(36.1651890625);
    c.MolarTracerg = molar(model::ParSetRecord.TracerMolarWeight);
    c.MolarCO2g = molar(0.001);
    c.MolarNH3g = molar(0.001);

    // Each rate factor is alfa^(T - 20): 1 at 20 degC, and 1.07^5, about 1.40, at 25 degC for an
    // alfa of 1.07.
    const double fromTwenty = t - 20.0;
    c.TempFactorHw = Power(model::alfaHw, fromTwenty);
    c.TempFactorFf = Power(model::alfaFf, fromTwenty);
    c.TempFactorSf = Power(model::alfaSf, fromTwenty);
    c.TempFactorMf = Power(model::alfaMf, fromTwenty);
    c.TempFactorMw = Power(model::alfaMw, fromTwenty);
    c.TempFactorRO2 = Power(model::alfaRO2, fromTwenty);
    c.TempFactorRH2S = Power(model::alfaRH2S, fromTwenty);
    c.TempFactorSoxchem = Power(model::alfaSoxchem, fromTwenty);
    c.TempFactorSoxbio = Power(model::alfaSoxbio, fromTwenty);

    // Kw is set to 1e-14 whatever the temperature.
    run.state.Kw = 1e-14;
    SpeciationFractions(run);
}

void SpeciationFractions(RunContext& run) {
    SpeciationValues& s = run.speciation;
    const double pH = run.state.pH;
    const double pKa = run.temperature.pKaH2S;

    // At a pH equal to the pKa the ratio is 1, so half of the dissolved sulfide is molecular.
    s.HSToH2SRatio = powerOfTen(pH - pKa);
    // r is the same ratio written as 10^-pKa / 10^-pH; the constants below weight the H2S and HS
    // rates by 1/(1+r) and r/(1+r).
    const double r = powerOfTen(-pKa) / powerOfTen(-pH);
    s.kSchemO2 = (model::kH2SchemO2 + model::kHSchemO2 * r) / (1.0 + r);
    s.kSchemNO = (model::kH2SchemNO + model::kHSchemNO * r) / (1.0 + r);
    // offOptimum is 1 at the optimum pH, giving factors of exactly 1; one pH unit away it is 10,
    // giving Omega / (Omega + 9).
    const double offOptimum = powerOfTen(std::fabs(model::pHoptimum - pH));
    s.pHFactorSoxb = model::OmegaSoxb / (model::OmegaSoxb + offOptimum - 1.0);
    s.pHFactorH = model::OmegaH / (model::OmegaH + offOptimum - 1.0);
}

} // namespace corvane::engine
