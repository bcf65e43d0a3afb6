// The biochemical process rates of one sub-step, evaluated on the state at
// its start, before any balance changes it.
#include <algorithm>
#include <cmath>

#include "engine/numerics/Numerics.h"
#include "engine/quality/KineticsPhases.h"
#include "engine/quality/ProtectedRates.h"
#include "model/ParSetRecord.h"
#include "model/ParameterDraws.h"

namespace corvane::engine {

namespace {

// 55.56 mol of water per litre x 31.9988 g O2/mol x 1000 L/m3.
constexpr double kOxygenSaturationFactor = 1777853.328;
// Total ammonia in g N/m3 per mol/L.
constexpr double kNitrogenPerMol = 14000.0;

} // namespace

void oxygenSaturation(RunContext& run) {
    run.temperature.SOsat = kOxygenSaturationFactor / run.temperature.HenryO2 * run.state.pO2g * run.kinetics.SOSfactor;
}

void reaerationRate(RunContext& run) {
    // Water in equilibrium with the air (still air is put there after every
    // sub-step) takes up nothing: a difference within rounding is 0.
    run.rates.rRea = run.segment.KLaO2 * model::Rea_a *
                     differenceBeyondRounding(run.temperature.SOsat * model::Rea_b, run.state.SO) *
                     run.temperature.TempFactorRO2;
}

void startSubStep(RunContext& run) {
    StateVector& s = run.state;
    s.SH2Sw = s.SH2Sdisw / (1.0 + run.speciation.HSToH2SRatio);
    run.kinetics.CODsumW = s.SF + s.SA + s.XHw + s.XHsulf + s.XHferm + s.XMA + s.XMH + s.XSf + s.XSm + s.XSs + s.XSi;
    run.kinetics.SMM0 = s.SMM;
    for (double* v : {&s.SO, &s.pO2g, &s.pH2Sg, &s.pCH4g, &s.pMMg, &s.pCO2g, &s.pNH3g, &s.pTracerg})
        if (*v < 0) *v = 0;
}

void biochemicalRates(RunContext& run) {
    using namespace corvane::model;
    const StateVector& s = run.state;
    ProcessRates& r = run.rates;
    const TemperatureValues& t = run.temperature;
    const double av = run.segment.WallAreaPerVolume;
    const double fH = run.speciation.pHFactorH;
    const double fSoxb = run.speciation.pHFactorSoxb;
    const double thetaHw = t.TempFactorHw;
    const double thetaFf = t.TempFactorFf;

    // Values that unprotected expressions use as well: their failure ends
    // the step (the check below), never just a protected rate.
    const double nox = s.SNO3 + s.SNO2;
    // The switches, each taken once before its rates.
    const bool fermFilmOn = !(s.SO > KOFermfOff || nox > KNOFermfOff);
    const bool fermWaterOn = !(s.SO > KOFermwOff || nox > KNOFermwOff);
    requireNoPendingFailure("process rates");

    // The Monod and inhibition terms, yields and activities that several
    // protected rates share, each taken once. Their failures are those of
    // the rates: a term that fails here is not finite, the rates take it
    // only into products and sums, which stay not finite, and the group,
    // finding the flag raised, evaluates its rates one by one, where exactly
    // the rates that take the term become 0.
    const double ss = s.SF + s.SA;
    const double oxygen = s.SO / (KO + s.SO);
    const double noOxygen = KO / (KO + s.SO);
    const double nitrate = s.SNO3 / (KNO3 + s.SNO3);
    const double noNitrate = KNO3 / (KNO3 + s.SNO3);
    const double nitrite = s.SNO2 / (KNO2 + s.SNO2);
    const double substrateWater = ss / (KSw + ss);
    const double substrateFilm = ss / (KSf + ss);
    const double filmYieldO2 = YHfO2 / (1 - YHfO2);
    const double filmYieldNO = YHfNO / (1 - YHfNO);
    // The heterotrophs of the water and the biofilm's wall, with the
    // temperature and pH factors of their processes.
    const double waterActivity = s.XHw * thetaHw * fH;
    const double filmActivity = av * thetaFf * fH;
    // Hydrolysis under oxygen, under nitrate and nitrite, and without either.
    const double hydrolysisShare = oxygen + etaAnoxHyd * noOxygen * (nox / (KNO + nox)) +
                                   etaAnaHyd * noOxygen * (KNO / (KNO + nox));
    // Bulk biomass plus the biofilm biomass per water volume.
    const double hydrolysers = (s.XHw + epsF * XHf * av) * thetaHw * fH;
    // The inhibitions of fermentation, taken only while it runs.
    const double filmFermentation =
        fermFilmOn ? KOFermf / (s.SO + KOFermf) * (KNOFermf / (KNOFermf + nox)) *
                         (KH2O2fermf / (s.SH2O2 + KH2O2fermf)) * (KOClfermf / (s.SOCl + KOClfermf)) * filmActivity
                   : 0.0;
    const double waterFermentation =
        fermWaterOn ? KOFermw / (s.SO + KOFermw) * (KNOFermw / (KNOFermw + nox)) *
                          (KH2O2fermw / (s.SH2O2 + KH2O2fermw)) * (KOClfermw / (s.SOCl + KOClfermw)) * s.XHferm *
                          thetaHw * fH
                    : 0.0;
    // The bases of the sulfide oxidation's powers.
    const PowersOf sulfide(s.SH2Sdisw);
    const PowersOf oxygenPowers(s.SO);
    const PowersOf noxPowers(nox);

    evaluateProtected(
        // Hydrolysis potentials and hydrolysis.
        protectedRate(r.rhXSf, [&] { return khf * (s.XSf / s.XHw / (KXf + s.XSf / s.XHw)) * hydrolysers; }),
        protectedRate(r.rhXSm, [&] { return khm * (s.XSm / s.XHw / (KXm + s.XSm / s.XHw)) * hydrolysers; }),
        protectedRate(r.rhXSs, [&] { return khs * (s.XSs / s.XHw / (KXs + s.XSs / s.XHw)) * hydrolysers; }),
        protectedRate(r.rHydF, [&] { return r.rhXSf * hydrolysisShare; }),
        protectedRate(r.rHydM, [&] { return r.rhXSm * hydrolysisShare; }),
        protectedRate(r.rHydS, [&] { return r.rhXSs * hydrolysisShare; }),
        // Heterotrophic growth in the water.
        protectedRate(r.rGrowO2w, [&] { return myHO2 * substrateWater * oxygen * waterActivity; }),
        protectedRate(r.rGrowNO3w, [&] { return myHNO3 * substrateWater * noOxygen * nitrate * waterActivity; }),
        protectedRate(r.rGrowNO2w,
                      [&] {
                          return (myHNO2I * nitrate + myHNO2II * noNitrate) * substrateWater * noOxygen * nitrite *
                                 waterActivity;
                      }),
        // Maintenance.
        protectedRate(r.rMaintO2, [&] { return qmO2 * oxygen * waterActivity; }),
        protectedRate(r.rMaintNO3, [&] { return qmNO3 * nitrate * noOxygen * waterActivity; }),
        protectedRate(r.rMaintNO2,
                      [&] { return (qmNO2I * nitrate + qmNO2II * noNitrate) * noOxygen * nitrite * waterActivity; }),
        // Growth in the biofilm, half order in the capped electron acceptor
        // (the nitrate factor is 1.17, the nitrite factor 1.71).
        protectedRate(r.rGrowO2f,
                      [&] { return k12O2 * std::sqrt(std::min(s.SO, 20.0)) * filmYieldO2 * substrateFilm * filmActivity; }),
        protectedRate(r.rGrowNO3f,
                      [&] {
                          return k12NO3 * std::sqrt(std::min(s.SNO3, 25.0)) * 1.17 * filmYieldNO * substrateFilm *
                                 noOxygen * filmActivity;
                      }),
        protectedRate(r.rGrowNO2f,
                      [&] {
                          return (k12NO2I * nitrate + k12NO2II * noNitrate) * std::sqrt(std::min(s.SNO2, 25.0)) * 1.71 *
                                 filmYieldNO * substrateFilm * noOxygen * filmActivity;
                      }),
        // Fermentation; 0.001 and 24 turn the biofilm constants' mg and hours
        // into g and days.
        protectedRate(r.rFermSFf,
                      [&] { return fermFilmOn ? kSFfFerm * 0.001 * std::sqrt(s.SF) * filmFermentation * 24 : 0.0; }),
        protectedRate(r.rFermXSff,
                      [&] { return fermFilmOn ? kXSffFerm * 0.001 * std::sqrt(s.XSf) * filmFermentation * 24 : 0.0; }),
        protectedRate(r.rFermSFw,
                      [&] { return fermWaterOn ? kSFwFerm * (s.SF / (KFermW + s.SF)) * waterFermentation : 0.0; }),
        protectedRate(r.rFermXSfw,
                      [&] { return fermWaterOn ? kXSfwFerm * (s.XSf / (KFermW + s.XSf)) * waterFermentation : 0.0; }),
        protectedRate(r.rDecayFerm, [&] { return bXferm * s.XHferm * thetaHw; }),
        protectedRate(r.rDecaySulf, [&] { return bXSulf * s.XHsulf * thetaHw; }),
        // Sulfide oxidation, power laws in sulfide and in the oxidant.
        protectedRate(r.rSoxChemO2,
                      [&] {
                          return run.speciation.kSchemO2 * sulfide(mwcO2) * oxygenPowers(nwcO2) * t.TempFactorSoxchem;
                      }),
        protectedRate(r.rSoxBioO2,
                      [&] { return kSbioWO2 * sulfide(mwbO2) * oxygenPowers(nwbO2) * t.TempFactorSoxbio * fSoxb; }),
        protectedRate(r.rSoxFilmO2,
                      [&] {
                          return KS_IIfoxbO2 * sulfide(mfbO2) * oxygenPowers(nfbO2) * av * t.TempFactorSoxbio * fSoxb;
                      }),
        protectedRate(r.rSoxChemNO,
                      [&] { return run.speciation.kSchemNO * sulfide(mwcNO) * noxPowers(nwcNO) * t.TempFactorSoxchem; }),
        protectedRate(r.rSoxBioNO,
                      [&] { return kSbioWNO * sulfide(mwbNO) * noxPowers(nwbNO) * t.TempFactorSoxbio * fSoxb; }),
        protectedRate(r.rSoxFilmNO,
                      [&] {
                          return KS_IIfoxbNO * sulfide(mfbNO) * noxPowers(nfbNO) * av * t.TempFactorSoxbio * fSoxb;
                      }),
        protectedRate(r.rDecayMA, [&] { return bXMA * s.XMA * t.TempFactorMw; }),
        protectedRate(r.rDecayMH, [&] { return bXMH * s.XMH * t.TempFactorMw; }));

    // ---- Unprotected from here: a failure ends the step ----------------------

    r.rMaintMin = qmMin * s.XHw * thetaHw * fH;
    noteIfNotFinite(run.fault, r.rMaintMin, "the process rate", "rMaintMin");

    // Methyl mercaptan.
    r.rMMformSF = qMM * (r.rFermSFf + r.rFermSFw / YF);
    noteIfNotFinite(run.fault, r.rMMformSF, "the process rate", "rMMformSF");
    r.rMMformXSf = qMM * (r.rFermXSff + r.rFermXSfw / YF);
    noteIfNotFinite(run.fault, r.rMMformXSf, "the process rate", "rMMformXSf");
    r.rMMox = oMM * s.SMM / (KSw + s.SMM) *
              (r.rGrowO2w + r.rGrowNO3w + r.rGrowNO2w + r.rMaintO2 + r.rMaintNO3 + r.rMaintNO2 + r.rGrowO2f +
               r.rGrowNO3f + r.rGrowNO2f);
    noteIfNotFinite(run.fault, r.rMMox, "the process rate", "rMMox");

    // Sulfide formation on the weighted substrate.
    const ParSetRecordT& set = ParSetRecord;
    const double substrate = set.fXIIXSf * s.XSf + set.fSIISF * s.SF + set.fSIISA * s.SA + set.fSIISH2 * s.SH2;
    if (!(s.SO > KOH2SfOff || nox > KNOH2SfOff)) {
        r.rH2Sf = model::kH2S * run.segment.SulfideFormationFactor * 0.001 * std::sqrt(substrate) * KOH2Sf /
                  (s.SO + KOH2Sf) * KNOH2Sf / (KNOH2Sf + nox) * s.SSO4 / (KSO4f + s.SSO4) * KH2O2H2Sf /
                  (s.SH2O2 + KH2O2H2Sf) * KOClH2Sf / (s.SOCl + KOClH2Sf) * 24 * av * t.TempFactorSf * fH;
        noteIfNotFinite(run.fault, r.rH2Sf, "the process rate", "rH2Sf");
        r.rH2SfXSf = substrate > 0 ? r.rH2Sf * set.fXIIXSf * s.XSf / substrate : 0.0;
        noteIfNotFinite(run.fault, r.rH2SfXSf, "the process rate", "rH2SfXSf");
        r.rH2SfS = r.rH2Sf - r.rH2SfXSf;
        noteIfNotFinite(run.fault, r.rH2SfS, "the process rate", "rH2SfS");
    } else {
        r.rH2Sf = r.rH2SfXSf = r.rH2SfS = 0;
    }
    if (!(s.SO > KOH2SwOff || nox > KNOH2SwOff)) {
        r.rH2Sw = myH2Sw * substrate / (KSw + substrate) * s.SSO4 / (KSO4w + s.SSO4) * KOH2Sw / (KOH2Sw + s.SO) *
                  KNOH2Sw / (KNOH2Sw + nox) * KH2O2H2Sw / (KH2O2H2Sw + s.SH2O2) * KOClH2Sw / (KOClH2Sw + s.SOCl) *
                  s.XHsulf * thetaHw * fH;
        noteIfNotFinite(run.fault, r.rH2Sw, "the process rate", "rH2Sw");
        r.rH2SwXSf = substrate > 0 ? r.rH2Sw * set.fXIIXSf * s.XSf / substrate : 0.0;
        noteIfNotFinite(run.fault, r.rH2SwXSf, "the process rate", "rH2SwXSf");
        r.rH2SwS = r.rH2Sw - r.rH2SwXSf;
        noteIfNotFinite(run.fault, r.rH2SwS, "the process rate", "rH2SwS");
    } else {
        r.rH2Sw = r.rH2SwXSf = r.rH2SwS = 0;
    }

    // Methane formation.
    if (!(s.SO > KOCH4fOff || nox > KNOCH4fOff)) {
        const double fm = KSO4CH4f / (KSO4CH4f + s.SSO4) * KOCH4f / (KOCH4f + s.SO) * KNOCH4f / (KNOCH4f + nox) *
                          KH2O2CH4f / (KH2O2CH4f + s.SH2O2) * KOClCH4f / (KOClCH4f + s.SOCl);
        const double filmFactor = run.segment.MethaneFormationFactor * 0.001;
        r.rCH4fA = kMACH4f * filmFactor * std::sqrt(s.SA) * fm * 24 * av * t.TempFactorMf * fH;
        noteIfNotFinite(run.fault, r.rCH4fA, "the process rate", "rCH4fA");
        r.rCH4fH = kMHCH4f * filmFactor * std::sqrt(s.SH2) * fm * 24 * av * t.TempFactorMf * fH;
        noteIfNotFinite(run.fault, r.rCH4fH, "the process rate", "rCH4fH");
    } else {
        r.rCH4fA = r.rCH4fH = 0;
    }
    if (!(s.SO > KOCH4wOff || nox > KNOCH4wOff)) {
        const double gm = KOCH4w / (KOCH4w + s.SO) * KNOCH4w / (KNOCH4w + nox) * KH2O2CH4w / (KH2O2CH4w + s.SH2O2) *
                          KOClCH4w / (KOClCH4w + s.SOCl);
        r.rCH4wA = myMACH4w * s.SA / (KACH4w + s.SA) * gm * s.XMA * t.TempFactorMw * fH;
        noteIfNotFinite(run.fault, r.rCH4wA, "the process rate", "rCH4wA");
        r.rCH4wH = myMHCH4w * s.SH2 / (KH2CH4w + s.SH2) * gm * s.XMH * t.TempFactorMw * fH;
        noteIfNotFinite(run.fault, r.rCH4wH, "the process rate", "rCH4wH");
    } else {
        r.rCH4wA = r.rCH4wH = 0;
    }
}

void nitrificationRate(RunContext& run) {
    using namespace corvane::model;
    const StateVector& s = run.state;
    ProcessRates& r = run.rates;
    if (!(s.SF + s.SA + s.XSf + s.XSm < 2)) {
        r.rNitrif = 0;
        return;
    }
    requireNoPendingFailure("nitrification");
    const double av = run.segment.WallAreaPerVolume;
    // Total ammonia in g N/m3; the ammonia term takes KO as its constant.
    const double n = s.HnNH3tot * kNitrogenPerMol;
    evaluateProtected(protectedRate(r.rNitrif, [&] {
        return k12O2 * 0.1 * std::sqrt(n) * s.SO / (KO + s.SO) * YHfO2 / (1 - YHfO2) * av * n / (KO + n) *
               run.temperature.TempFactorFf * run.speciation.pHFactorH;
    }));
}

} // namespace corvane::engine
