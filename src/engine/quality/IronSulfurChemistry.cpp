#include "engine/quality/IronSulfurChemistry.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/numerics/Numerics.h"
#include "engine/quality/SolvePH.h"
#include "model/ParSetRecord.h"
#include "model/ParameterDraws.h"

namespace corvane::engine {

namespace {

// Molar masses, g/mol (per m3 they give mol/m3).
constexpr double kSulfur = 32.065;
constexpr double kHalfSulfur = 16.0325;
constexpr double kIron = 55.845;
constexpr double kPeroxide = 34.0147;
constexpr double kHypochlorite = 51.4521;
constexpr double kOxygenCOD = 31.9988;
constexpr double kMethylMercaptan = 48.11;
constexpr double kMagnesiumPerMol = 24305.0; // g/m3 per mol/L
// Mass ratios.
constexpr double kSulfurPerIron = 0.5741785298594324;      // 32.065 / 55.845
constexpr double kOxygenPerIron = 0.28649655295908316;     // g O2 per g Fe oxidised
constexpr double kMercaptanPerCOD = 0.429553264604811;     // 1 / 2.328
constexpr double kOxygenPerPeroxide = 0.47058823529411764; // 16 / 34
// The heterotrophs never end an oxidant block below this, g COD/m3.
constexpr double kMinimumXHw = 1.0;

// The linear interpolation of a yield between its values at pH 7 and pH 9,
// at the working pH limited to that range.
double pHYield(double pHc, double at7, double at9) { return at7 + (pHc - 7.0) * (at9 - at7) / 2.0; }

// 1. Ferrous iron precipitates dissolved sulfide as iron sulfide.
void ironSulfidePrecipitation(StateVector& s, double dt) {
    using namespace corvane::model;
    const double stot = s.SH2Sdisw / kSulfur + s.XFeS / kSulfur;
    const double fetot = s.XFeOH2 / kIron + s.XFeS / kSulfur;
    // The residual ratio: the straight line through its values at pH 6.5
    // and 8.5, not limited.
    const double krm = Krm_AtpH65 + (s.pH - 6.5) * (Krm_AtpH85 - Krm_AtpH65) / 2.0;
    // Without sulfide in any form there is no residual to precipitate down
    // to, and nothing to precipitate.
    if (!(stot > 0)) return;
    const double ratio = fetot / stot;
    const double residual = kSulfur * stot * (1.0 - (1.0 - RmOffset) * ratio / (krm + ratio));
    // A negative dissolved sulfide takes no part (its fractional power has no
    // value).
    if (!(s.SH2Sdisw > residual) || !(s.SH2Sdisw > 0)) return;

    double n = kFeSPrecip * Power(s.SH2Sdisw / kSulfur, nFeSPrecip) * Power(s.XFeOH2 / kIron, mFeSPrecip) * dt;
    if (n * kSulfur > s.SH2Sdisw - residual) n = (s.SH2Sdisw - residual) / kSulfur;
    // Iron per sulfur of the reaction, mol/mol: more of it is lost to side
    // reactions below pK_FeRatio.
    const double e = s.pH > pK_FeRatio ? Psi_FeS : Psi_FeS + a_FeRatio * Power(pK_FeRatio - s.pH, n_FeRatio);
    s.SH2Sdisw -= n * kSulfur;
    s.XFeS += n * kSulfur;
    s.XFeLost += (e - 1.0) * n * kIron;
    s.XFeOH2 -= e * n * kIron;
}

// 2. 2 Fe(III) + S(-II) -> 2 Fe(II) + S0.
void ferricReduction(StateVector& s, double dt) {
    using namespace corvane::model;
    // A negative dissolved sulfide reduces nothing.
    if (!(s.SH2Sdisw >= 0)) return;
    double n = kFeIIIreduc * Power(s.SH2Sdisw / kSulfur, nFeIIIreduc) * Power(s.XFeOH3 / kIron, mFeIIIreduc) * dt;
    if (s.SH2Sdisw / kSulfur - n / 2.0 < 0) n = s.SH2Sdisw / kHalfSulfur;
    if (s.XFeOH3 / kIron - n < 0) n = s.XFeOH3 / kIron;
    s.XFeOH3 -= n * kIron;
    s.XFeOH2 += n * kIron;
    s.SH2Sdisw -= n * kHalfSulfur;
    s.XS0 += n * kHalfSulfur;
}

// 3. Oxygen oxidises iron sulfide, in the water and at the biofilm.
void ironSulfideOxidation(RunContext& run, double dt) {
    using namespace corvane::model;
    StateVector& s = run.state;
    double& r = run.rates.rFeSoxO2;
    r = kFeSoxO2 * s.SO / (KFeO2O2 + s.SO) * s.XFeS / (KFeO2Fe + s.XFeS) *
        (s.XHw + epsF * XHf * run.segment.WallAreaPerVolume) * run.temperature.TempFactorHw *
        run.speciation.pHFactorH;
    s.XFeS -= kSulfurPerIron * r * dt;
    s.XFeOH3 += r * dt;
    s.XS0 += kSulfurPerIron * r * dt;
    s.SO -= kOxygenPerIron * r * dt;
}

// One oxidant (hydrogen peroxide or hypochlorite): its parameters, its molar
// mass, the mass factors of its yields and where its rates go.
struct Oxidant {
    double StateVector::*concentration;
    double molar;
    bool releasesOxygen;
    // Mass yield factors: g S (or g S of iron sulfide) per g oxidant per mol/mol,
    // g COD, g methyl mercaptan.
    double sulfurFactor, codFactor, mercaptanFactor;
    double kH2S, mH2S, nH2S, yH2S7, yH2S9;
    double kFeS, pFeS, qFeS, yFeS7, yFeS9;
    double kCOD, pCOD, qCOD, yCOD7, yCOD9;
    double kMM, pMM, qMM, yMM7, yMM9;
    double ProcessRates::*rH2S;
    double ProcessRates::*rFeS;
    double ProcessRates::*rCOD;
    double ProcessRates::*rMM;
};

Oxidant peroxide() {
    using namespace corvane::model;
    return {&StateVector::SH2O2,
            kPeroxide,
            true,
            0.9426806645362152,
            0.9407344471654903,
            1.4143884849785533,
            kH2SoxH2O2,
            mH2SoxH2O2,
            nH2SoxH2O2,
            YH2SoxH2O2pH7,
            YH2SoxH2O2pH9,
            kFeSoxH2O2,
            pFeSoxH2O2,
            qFeSoxH2O2,
            YFeSoxH2O2pH7,
            YFeSoxH2O2pH9,
            kCODoxH2O2,
            pCODoxH2O2,
            qCODoxH2O2,
            YCODoxH2O2pH7,
            YCODoxH2O2pH9,
            kMMoxH2O2,
            pMMoxH2O2,
            qMMoxH2O2,
            YMMoxH2O2pH7,
            YMMoxH2O2pH9,
            &ProcessRates::rH2SoxH2O2,
            &ProcessRates::rFeSoxH2O2,
            &ProcessRates::rCODoxH2O2,
            &ProcessRates::rMMoxH2O2};
}

Oxidant hypochlorite() {
    using namespace corvane::model;
    return {&StateVector::SOCl,
            kHypochlorite,
            false,
            0.6232009966551414,
            0.6219143630677854,
            0.9350444393912007,
            kH2SoxOCl,
            mH2SoxOCl,
            nH2SoxOCl,
            YH2SoxOClpH7,
            YH2SoxOClpH9,
            kFeSoxOCl,
            pFeSoxOCl,
            qFeSoxOCl,
            YFeSoxOClpH7,
            YFeSoxOClpH9,
            kCODoxOCl,
            pCODoxOCl,
            qCODoxOCl,
            YCODoxOClpH7,
            YCODoxOClpH9,
            kMMoxOCl,
            pMMoxOCl,
            qMMoxOCl,
            YMMoxOClpH7,
            YMMoxOClpH9,
            &ProcessRates::rH2SoxOCl,
            &ProcessRates::rFeSoxOCl,
            &ProcessRates::rCODoxOCl,
            &ProcessRates::rMMoxOCl};
}

// The COD components in the order the oxidants take them (methyl mercaptan
// apart: it has its own rate).
constexpr std::array<double StateVector::*, 13> kOxidisedCOD = {
    &StateVector::SF,  &StateVector::SA,     &StateVector::SH2,    &StateVector::SCH4, &StateVector::XHw,
    &StateVector::XHsulf, &StateVector::XHferm, &StateVector::XMA, &StateVector::XMH,  &StateVector::XSf,
    &StateVector::XSm, &StateVector::XSs,    &StateVector::XSi};

// 4 and 5. Oxidation of sulfide, iron sulfide, COD and methyl mercaptan by
// an oxidant.
void oxidise(RunContext& run, const Oxidant& ox, double CODtot, double dt) {
    StateVector& s = run.state;
    ProcessRates& r = run.rates;
    double& oxidant = s.*ox.concentration;
    double& rH2S = r.*ox.rH2S;
    double& rFeS = r.*ox.rFeS;
    double& rCOD = r.*ox.rCOD;
    double& rMM = r.*ox.rMM;

    if (s.SH2Sdisw < 0) s.SH2Sdisw = 0;
    if (s.XFeS < 0) s.XFeS = 0;
    const double cod = CODtot < 0 ? 0.0 : CODtot;
    // Methyl mercaptan is not clamped by the balances; a negative value has
    // none to oxidise (and no fractional power).
    const double mercaptan = s.SMM < 0 ? 0.0 : s.SMM;

    // Rates, g oxidant/(m3 d).
    const double molarOxidant = oxidant / ox.molar;
    const double scale = run.temperature.TempFactorSoxchem * ox.molar;
    rH2S = ox.kH2S * Power(s.SH2Sdisw / kSulfur, ox.mH2S) * Power(molarOxidant, ox.nH2S) * scale;
    rFeS = ox.kFeS * Power(s.XFeS / kSulfur, ox.pFeS) * Power(molarOxidant, ox.qFeS) * scale;
    rCOD = ox.kCOD * Power(cod / kOxygenCOD, ox.pCOD) * Power(molarOxidant, ox.qCOD) * scale;
    rMM = ox.kMM * Power(mercaptan * kMercaptanPerCOD / kMethylMercaptan, ox.pMM) * Power(molarOxidant, ox.qMM) *
          scale;

    // Mass yields per g oxidant at the working pH (held to 7 ... 9).
    const double pHc = std::clamp(s.pH, 7.0, 9.0);
    const double yS = pHYield(pHc, ox.yH2S7, ox.yH2S9) * ox.sulfurFactor;
    const double yFe = pHYield(pHc, ox.yFeS7, ox.yFeS9) * ox.sulfurFactor;
    const double yCOD = pHYield(pHc, ox.yCOD7, ox.yCOD9) * ox.codFactor;
    const double yMM = pHYield(pHc, ox.yMM7, ox.yMM9) * ox.mercaptanFactor;
    // The oxidised sulfur goes to elemental sulfur at the pH-7 end of the
    // interpolation and to sulfate at the pH-9 end, in the proportion of the
    // interpolation itself: the share (Y - Y9) / (Y7 - Y9) of the molar yield
    // Y, which stays within 0 ... 1 (and needs no division when the two ends
    // are equal).
    const double toSulfur = (9.0 - pHc) / 2.0;

    // Sulfide, at most what is present.
    const double sulfideBefore = s.SH2Sdisw;
    s.SH2Sdisw -= yS * rH2S * dt;
    if (s.SH2Sdisw < 0) {
        rH2S = sulfideBefore / (yS * dt);
        s.SH2Sdisw = 0;
    }
    s.XS0 += toSulfur * yS * rH2S * dt;
    s.SSO4 += (1.0 - toSulfur) * yS * rH2S * dt;

    // Iron sulfide, at most what is present; the ferric iron formed is the
    // one before that limit.
    s.XFeOH3 += yFe * rFeS * dt;
    const double ironSulfideBefore = s.XFeS;
    s.XFeS -= yFe * kSulfurPerIron * rFeS * dt;
    if (s.XFeS < 0) {
        rFeS = ironSulfideBefore / (yFe * kSulfurPerIron * dt);
        s.XFeS = 0;
    }
    s.XS0 += toSulfur * kSulfurPerIron * yFe * rFeS * dt;
    s.SSO4 += (1.0 - toSulfur) * kSulfurPerIron * yFe * rFeS * dt;

    // The oxidant used (methyl mercaptan does not count); an exhausted
    // oxidant clears the rates that used it, and the sulfide and iron sulfide
    // oxidised in this step stay so.
    const double used = rH2S + rCOD + rFeS;
    oxidant -= used * dt;
    if (ox.releasesOxygen) s.SO += kOxygenPerPeroxide * used * dt;
    if (oxidant < 0) {
        rCOD = 0;
        rH2S = 0;
        rFeS = 0;
        oxidant = 0;
    }

    // COD, shared by each component's part of the total.
    for (double StateVector::*component : kOxidisedCOD) {
        double& x = s.*component;
        if (component == kOxidisedCOD[2]) {
            // Methyl mercaptan comes between acetate and hydrogen.
            s.SMM -= yMM * rMM * s.SMM * dt;
            if (s.SMM < 0) s.SMM = 0;
        }
        const double share = cod > 0 ? x / cod : 0.0;
        x -= yCOD * rCOD * share * dt;
        if (component == &StateVector::XHw) {
            if (x < kMinimumXHw) x = kMinimumXHw;
        } else if (x < 0) {
            x = 0;
        }
    }
}

// 6. Magnesium hydroxide dissolves until the dissolved magnesium and the
// hydroxide ions meet the solubility product, the pH solved on the way.
void magnesiumHydroxide(RunContext& run) {
    StateVector& s = run.state;
    const double ksp = model::ParSetRecord.KspMgOH2;
    // Nothing dissolves without a solubility (and the loop could not end).
    if (!(ksp > 0)) return;
    if (!model::ParSetRecord.DopH) {
        // Without the pH solution nothing keeps the ions current: start from
        // the water's own magnesium and the hydroxide of the fixed pH.
        s.MolMg = s.SMg / kMagnesiumPerMol;
        s.MolOH = s.Kw / Power(10.0, -s.pH);
    }
    const double m0 = s.SMg;
    for (int pass = 0; pass < kMaxMagnesiumPasses; ++pass) {
        const double ohOld = s.MolOH;
        s.MolOH = s.MolMg > 0 ? std::sqrt(ksp / s.MolMg) : std::sqrt(ksp / (s.XMgOH2 * 0.5 / kMagnesiumPerMol));
        s.MolH = 1e-14 / s.MolOH;
        s.pH = -std::log10(s.MolH);
        s.MolMg += (s.MolOH - ohOld) / 2.0;
        s.SMg = s.MolMg * kMagnesiumPerMol;
        const double product = s.MolMg * s.MolOH * s.MolOH;
        SolvePH(run);
        if (std::fabs(product - ksp) / ksp < 0.001) break;
    }
    s.XMgOH2 -= s.SMg - m0;
    if (s.XMgOH2 < 0) {
        s.SMg += s.XMgOH2;
        s.XMgOH2 = 0;
        s.MolMg = s.SMg / kMagnesiumPerMol;
        SolvePH(run);
    }
}

} // namespace

void IronSulfurChemistry(RunContext& run, double CODtot, double dt) {
    using namespace corvane::model;
    StateVector& s = run.state;

    if (s.XFeOH2 > 0) ironSulfidePrecipitation(s, dt);
    if (s.XFeOH3 > 0) ferricReduction(s, dt);
    if (s.SO > minO2FeSox && s.XFeS > minFeSFeSox) ironSulfideOxidation(run, dt);
    if (s.SH2O2 > 0) oxidise(run, peroxide(), CODtot, dt);
    if (s.SOCl > 0) oxidise(run, hypochlorite(), CODtot, dt);
    if (s.XMgOH2 > 0) magnesiumHydroxide(run);

    if (s.XFeOH3 < 0) s.XFeOH3 = 0;
    if (s.XFeOH2 < 0) s.XFeOH2 = 0;
    if (s.XFeS < 0) s.XFeS = 0;
    if (s.SH2Sdisw < 0) s.SH2Sdisw = 0;
}

} // namespace corvane::engine
