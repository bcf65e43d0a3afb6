// The water-phase mass balances of one sub-step: the rates of the sub-step,
// limited so that nothing is consumed beyond what the water holds, turned
// into explicit changes rate x dt. Some limits overwrite rates, and the steps
// after them read the overwritten values.
#include <initializer_list>

#include "engine/numerics/Numerics.h"
#include "engine/quality/IronSulfurChemistry.h"
#include "engine/quality/KineticsPhases.h"
#include "model/ParSetRecord.h"
#include "model/ParameterDraws.h"

namespace corvane::engine {

namespace {

constexpr double kNitrogenPerMol = 14000.0;
// Carbon dioxide (mol/L) released per g/m3: of COD mineralised (1/32000), of
// methyl mercaptan oxidised, of fermentation and of methane formation.
constexpr double kCO2PerCOD = 3.125e-5;
constexpr double kCO2PerMethylMercaptan = 8.928571428571428e-6;
constexpr double kCO2PerFermentation = 1.0416666666666666e-5;
constexpr double kCO2PerMethane = 1.5625e-5;
// Oxygen used per nitrogen nitrified, g O2/g N.
constexpr double kOxygenPerNitrogen = 4.57;

// A component and the value its balance just gave.
struct Balanced {
    const char* name;
    double value;
};

// Notes the first of the balances that is not a finite number.
void noteBalances(RunContext& run, std::initializer_list<Balanced> balances) {
    for (const Balanced& b : balances) noteIfNotFinite(run.fault, b.value, "the balance of", b.name);
}

double codSum(const StateVector& s) {
    return s.SF + s.SA + s.XHw + s.XHsulf + s.XHferm + s.XMA + s.XMH + s.XSf + s.XSm + s.XSs + s.XSi;
}

} // namespace

void waterBalances(RunContext& run) {
    using namespace corvane::model;
    StateVector& s = run.state;
    ProcessRates& r = run.rates;
    const double dt = run.segment.SegDt;
    const double dtG = run.segment.SegDtGas;
    const ParSetRecordT& set = ParSetRecord;

    // 1. Oxygen: a demand beyond what the water holds and gains stops the
    // oxygen-consuming growth and oxidation; maintenance takes all there is.
    // Nitrification is not part of the demand.
    const double demand = r.rMaintO2 + (1 - YHwO2) / YHwO2 * r.rGrowO2w + (1 - YHfO2) / YHfO2 * r.rGrowO2f +
                          r.rSoxChemO2 / RCwO2c + r.rSoxBioO2 / RCwO2b + r.rSoxFilmO2 / RCfO2b;
    const double available = s.SO + r.rRea * dt;
    const bool oxygenShort = demand * dt > available;
    if (oxygenShort) {
        r.rSoxChemO2 = r.rSoxBioO2 = r.rSoxFilmO2 = r.rGrowO2f = r.rGrowO2w = 0;
        r.rMaintO2 = available / dt;
    }

    // 2. The heterotrophs' uptake of soluble substrate, split over SF, SA and
    // SH2 by their Monod terms.
    const double monodF = s.SF / (KSw + s.SF);
    const double monodA = s.SA / (KSw + s.SA);
    const double monodH = s.SH2 / (KSw + s.SH2);
    noteIfNotFinite(run.fault, monodF, "the Monod term", "SF / (KSw + SF)");
    noteIfNotFinite(run.fault, monodA, "the Monod term", "SA / (KSw + SA)");
    noteIfNotFinite(run.fault, monodH, "the Monod term", "SH2 / (KSw + SH2)");
    const double y = monodF + monodA + monodH;
    double shF = 1.0 / 3.0, shA = 1.0 / 3.0, shH = 1.0 / 3.0;
    if (y > 0) {
        shF = monodF / y;
        shA = monodA / y;
        shH = monodH / y;
    }

    // 3. The sulfate reducers' substrate fractions.
    const double fX = set.fXIIXSf / (set.fXIIXSf + set.fSIISF + set.fSIISA + set.fSIISH2);
    double fF = set.fSIISF, fA = set.fSIISA, fH2 = set.fSIISH2;
    if (!(s.XSf > 0)) {
        const double soluble = set.fSIISF + set.fSIISA + set.fSIISH2;
        fF /= soluble;
        fA /= soluble;
        fH2 /= soluble;
    }

    // 4. Particulate limits.
    auto particulateChange = [&] {
        return -r.rHydF - r.rFermXSff - r.rFermXSfw / YF - fX * (r.rH2SwXSf / YS + 2 / (1 - YS) * r.rH2SfXSf) -
               r.rMMformXSf;
    };
    double aXSf = particulateChange();
    if (s.XSf + aXSf * dt < 0) {
        const double q = -s.XSf / (aXSf * dt);
        r.rHydF *= q;
        r.rFermXSff *= q;
        r.rFermXSfw *= q;
        r.rH2SwXSf *= q;
        r.rH2SfXSf *= q;
        r.rMMformXSf *= q;
        aXSf = particulateChange();
    }
    if (s.XSm - r.rHydM * dt < 0) r.rHydM *= s.XSm / (r.rHydM * dt);
    if (s.XSs - r.rHydS * dt < 0) r.rHydS *= s.XSs / (r.rHydS * dt);

    // 5. Organic matter.
    const double twoThirds = run.scalars.FactorTwoThirds;
    const double oneThird = run.scalars.FactorOneThird;
    const double uptake = r.rMaintO2 + r.rMaintNO3 + r.rMaintNO2 + r.rGrowO2w / YHwO2 + r.rGrowNO3w / YHwNO +
                          r.rGrowNO2w / YHwNO + r.rGrowO2f / YHfO2 + r.rGrowNO3f / YHfNO + r.rGrowNO2f / YHfNO;
    const double reducers = r.rH2SwS / YS + 2 / (1 - YS) * r.rH2SfS;
    s.SF += (r.rHydF + r.rHydM + r.rHydS - r.rFermSFf - r.rFermSFw / YF - shF * uptake - fF * reducers -
             r.rMMformSF) *
            dt;
    s.SA += ((1 - YF) * twoThirds * (r.rFermSFf + r.rFermXSff) +
             (1 - YF) / YF * twoThirds * (r.rFermSFw + r.rFermXSfw) - shA * uptake - fA * reducers - r.rCH4fA -
             r.rCH4wA / YM) *
            dt;
    s.SH2 += ((1 - YF) * oneThird * (r.rFermSFf + r.rFermXSff) +
              (1 - YF) / YF * oneThird * (r.rFermSFw + r.rFermXSfw) - shH * uptake - fH2 * reducers - r.rCH4fH -
              r.rCH4wH / YM) *
             dt;
    s.XSf += aXSf * dt;
    s.XSm -= r.rHydM * dt;
    // The decayed specialised biomass returns to the slowly hydrolysable substrate.
    s.XSs -= (r.rHydS - r.rDecaySulf - r.rDecayFerm - r.rDecayMA - r.rDecayMH) * dt;
    noteBalances(run, {{"SF", s.SF}, {"SA", s.SA}, {"SH2", s.SH2}, {"XSf", s.XSf}, {"XSm", s.XSm}, {"XSs", s.XSs}});
    if (s.SH2 < 0) {
        if (s.SF > 0) s.SF += s.SH2;
        s.SH2 = 0;
    }
    if (s.SA < 0) {
        if (s.SF > 0) s.SF += s.SA;
        s.SA = 0;
    }
    if (s.SF < 0) {
        s.XSf += s.SF;
        s.SF = 0;
    }
    if (s.XSf < 0) s.XSf = 0;
    if (s.XSm < 0) s.XSm = 0;
    if (s.XSs < 0) s.XSs = 0;

    // 6. Methane and methyl mercaptan (not clamped).
    s.SCH4 += (r.rCH4fA + r.rCH4fH + r.rCH4wA / YM + r.rCH4wH / YM - r.rEmCH4) * dt;
    s.SMM += (r.rMMformSF + r.rMMformXSf - r.rMMox - r.rEmMM) * dt;
    noteBalances(run, {{"SCH4", s.SCH4}, {"SMM", s.SMM}});

    // 7. Oxygen and nitrification.
    if (run.temperature.SOsat == 0) r.rRea = 0;
    if (oxygenShort) {
        // Maintenance took all the oxygen there was: the water keeps what
        // reaeration brings beyond it, exactly 0 when rRea stands. Written as
        // the difference of the two sums, not as SO + (rRea - rMaintO2) dt,
        // whose rounding (rMaintO2 is available / dt) leaves some 1e-19 of
        // oxygen, and the sulfide oxidation of the next sub-step raises SO to
        // the power 0.1: 1e-19 is a hundredth of the rate at 1 g/m3.
        s.SO = (s.SO + r.rRea * dt) - available;
    } else {
        s.SO += (r.rRea - r.rMaintO2 - (1 - YHwO2) / YHwO2 * r.rGrowO2w - (1 - YHfO2) / YHfO2 * r.rGrowO2f -
                 r.rSoxChemO2 / RCwO2c - r.rSoxBioO2 / RCwO2b - r.rSoxFilmO2 / RCfO2b) *
                dt;
    }
    s.SO -= kOxygenPerNitrogen * r.rNitrif * dt;
    s.HnNH3tot -= r.rNitrif / kNitrogenPerMol * dt;
    s.SNO3 += r.rNitrif * dt;
    noteBalances(run, {{"SO", s.SO}, {"HnNH3tot", s.HnNH3tot}, {"SNO3", s.SNO3}});
    if (s.HnNH3tot < 0) s.HnNH3tot = 0;
    if (s.SO < 0) {
        // The oxygen deficit is added to the heterotrophic biomass.
        s.XHw = s.XHw - s.SO;
        s.SO = 0;
    }

    // 8. Biomass; the biofilm growth goes to the water biomass, and the
    // maintenance that the electron acceptors cannot cover is taken from it.
    s.XHw += (r.rGrowO2w + r.rGrowNO3w + r.rGrowNO2w + r.rGrowO2f + r.rGrowNO3f + r.rGrowNO2f) * dt;
    const double covered = r.rMaintO2 + r.rMaintNO3 + r.rMaintNO2;
    if (r.rMaintMin > covered) s.XHw -= (r.rMaintMin - covered) * dt;
    s.XHsulf += (YS * 2 / (1 - YS) * r.rH2Sf + r.rH2Sw - r.rDecaySulf) * dt;
    s.XHferm += (YF * r.rFermSFf + r.rFermSFw + YF * r.rFermXSff + r.rFermXSfw - r.rDecayFerm) * dt;
    s.XMA += (r.rCH4wA + YM * r.rCH4fA - r.rDecayMA) * dt;
    s.XMH += (r.rCH4wH + YM * r.rCH4fH - r.rDecayMH) * dt;
    noteBalances(run, {{"XHw", s.XHw}, {"XHsulf", s.XHsulf}, {"XHferm", s.XHferm}, {"XMA", s.XMA}, {"XMH", s.XMH}});

    // 9. The iron, sulfide and oxidant chemistry.
    IronSulfurChemistry(run, run.kinetics.CODsumW + s.SMM + s.SH2 + s.SCH4, dt);

    // 10. Dissolved sulfide. When the sulfide runs short, all that is present
    // is oxidised in the biofilm, and none reaches the air in this sub-step.
    auto formation = [&] { return r.rH2SfXSf + r.rH2SwXSf + r.rH2SfS + r.rH2SwS; };
    auto oxidisedO2 = [&] { return r.rSoxFilmO2 + r.rSoxChemO2 + r.rSoxBioO2; };
    auto oxidisedNO = [&] { return r.rSoxFilmNO + r.rSoxChemNO + r.rSoxBioNO; };
    const double sulfide = (formation() - oxidisedO2() - oxidisedNO() - r.rEmH2S) * dt;
    noteBalances(run, {{"SH2Sdisw", sulfide}});
    if (s.SH2Sdisw + sulfide < 0) {
        r.rSoxChemO2 = r.rSoxBioO2 = r.rEmH2S = r.rSoxChemNO = r.rSoxBioNO = r.rSoxFilmNO = 0;
        r.rSoxFilmO2 = s.SH2Sdisw / dt;
        s.SH2Sdisw = 0;
    } else {
        s.SH2Sdisw += sulfide;
    }

    // 11. Sulfate, with the rates as now set. When it runs short the
    // oxidation rates no longer count, not even in the nitrate balance.
    const double sulfate = (oxidisedO2() - formation() + oxidisedNO()) * dt;
    noteBalances(run, {{"SSO4", sulfate}});
    if (s.SSO4 + sulfate < 0) {
        r.rSoxChemO2 = r.rSoxBioO2 = r.rSoxFilmO2 = r.rSoxChemNO = r.rSoxBioNO = r.rSoxFilmNO = 0;
        r.rH2SfXSf = s.SSO4 / dt;
        r.rH2SfS = r.rH2SwXSf = r.rH2SwS = 0;
        s.SSO4 = 0;
    } else {
        s.SSO4 += sulfate;
    }

    // 12. Tracer: its exchange with the air and its first-order decay in the
    // water and in the air. The exchange needs a volatile tracer (rEmTracer
    // is 0 otherwise); the decay acts on any tracer.
    if (s.STracer > 0 || s.pTracerg > 0) {
        if (run.temperature.HenryTracer > 0) {
            s.STracer -= (r.rEmTracer + set.TracerFirstW * s.STracer) * dt;
            s.pTracerg += (r.rEmTracer * run.segment.SegAwPerAg / run.temperature.MolarTracerg -
                           set.TracerFirstG * s.pTracerg) *
                          dtG;
        } else {
            s.STracer -= set.TracerFirstW * s.STracer * dt;
            s.pTracerg -= set.TracerFirstG * s.pTracerg * dtG;
        }
        noteBalances(run, {{"STracer", s.STracer}, {"pTracerg", s.pTracerg}});
        if (s.STracer < 0) s.STracer = 0;
        if (s.pTracerg < 0) s.pTracerg = 0;
    }

    // 13. Carbonate. The carbon dioxide that goes to the air leaves the water
    // here only, at most nearly all there is.
    if (s.HnCO2tot - r.rEmCO2 * dt < 0) r.rEmCO2 = 0.1 * s.HnCO2tot / dt;
    s.HnCO2tot = s.HnCO2tot - r.rEmCO2 * dt + (run.kinetics.CODsumW - codSum(s)) * kCO2PerCOD;
    s.HnCO2tot += (run.kinetics.SMM0 - (s.SMM + r.rEmMM * dt)) * kCO2PerMethylMercaptan;
    s.HnCO2tot += ((1 - YF) * (r.rFermSFf + r.rFermXSff) + (1 - YF) / YF * (r.rFermSFw + r.rFermXSfw)) *
                  kCO2PerFermentation * dt;
    // Acetotrophic methane formation releases carbon dioxide; hydrogenotrophic
    // formation consumes it.
    s.HnCO2tot += (r.rCH4fA - r.rCH4fH + r.rCH4wA / YM - r.rCH4wH / YM) * kCO2PerMethane * dt;
    noteBalances(run, {{"HnCO2tot", s.HnCO2tot}});
}

void nitrogenBalances(RunContext& run) {
    using namespace corvane::model;
    StateVector& s = run.state;
    ProcessRates& r = run.rates;
    const double dt = run.segment.SegDt;

    // Nitrate is reduced to nitrite (factor 1.14), nitrite onward (1.71);
    // sulfide oxidation by nitrate and nitrite counts in both.
    const double nitrate = s.SNO3;
    s.SNO3 += (-(1 - YHwNO) / (YHwNO * 1.14) * r.rGrowNO3w - r.rMaintNO3 / 1.14 -
               (1 - YHfNO) / (YHfNO * 1.14) * r.rGrowNO3f -
               (r.rSoxChemNO / (RCwNOc * 1.14) + r.rSoxBioNO / (RCwNOb * 1.14) + r.rSoxFilmNO / (RCfNOb * 1.14))) *
              dt;
    noteBalances(run, {{"SNO3", s.SNO3}});
    if (s.SNO3 < 0) {
        s.SNO3 = nitrate;
        r.rGrowNO3w = r.rMaintNO3 = r.rGrowNO3f = 0;
    }

    const double nitrite = s.SNO2;
    s.SNO2 += ((1 - YHwNO) / (YHwNO * 1.14) * r.rGrowNO3w + r.rMaintNO3 / 1.14 +
               (1 - YHfNO) / (YHfNO * 1.14) * r.rGrowNO3f + r.rSoxChemNO / (RCwNOc * 1.14) +
               r.rSoxBioNO / (RCwNOb * 1.14) + r.rSoxFilmNO / (RCfNOb * 1.14) -
               (1 - YHwNO) / (YHwNO * 1.71) * r.rGrowNO2w - r.rMaintNO2 / 1.71 -
               (1 - YHfNO) / (YHfNO * 1.71) * r.rGrowNO2f - r.rSoxChemNO / (RCwNOc * 1.71) -
               r.rSoxBioNO / (RCwNOb * 1.71) - r.rSoxFilmNO / (RCfNOb * 1.71)) *
              dt;
    noteBalances(run, {{"SNO2", s.SNO2}});
    if (s.SNO2 < 0) {
        s.SNO2 = nitrite;
        r.rGrowNO2w = r.rMaintNO2 = r.rGrowNO2f = 0;
    }
}

} // namespace corvane::engine
