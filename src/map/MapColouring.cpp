/*
 * Turns the model's result arrays into the map's colouring. A static table gives each of the
 * thirty map variables its list text and highlight colour. mapVariableRange proposes default
 * lowest and highest range values from the parameter set's means. PipeMapValue reads one pipe's
 * value, either from its steady profile or from the flow-variation step in MapTimeStep. The
 * threshold helpers place a control position between the range ends and format it, and
 * highlightPipes applies that threshold to every map pipe through PipeMapValue. Nothing here
 * writes to the model, so results depend on the global arrays at the moment of the call.
 */
#include "map/MapColouring.h"

#include <algorithm>
#include <cmath>

#include "base/Numbers.h"
#include "map/MapLayers.h"
#include "model/Globals.h"
#include "model/ProjectSetupRecord.h"

namespace corvane::map {

namespace {

// One row of the map-variable list; the item number is the row's index in kVariables.
struct MapVariableInfo {
    const char* text;
    Rgb colour;
};

// Indexed by item number 0..29, so the row order must match the item numbers that stateValue,
// steadyValue, timeValue and mapVariableRange switch on; a new row also needs kMapVariableCount
// raised.
const MapVariableInfo kVariables[kMapVariableCount] = {
    {"--- Show nothing ---", rgb(0xFF, 0x63, 0x47)},
    {"Dissolved sulfide [g-S/m³]", rgb(0xFF, 0x63, 0x47)},
    {"Total sulfide [g-S/m³]", rgb(0xCD, 0x5C, 0x5C)},
    {"H2S-gas [ppm]", rgb(0xFF, 0xD7, 0x00)},
    {"Concrete corrosion [mm/y]", rgb(0xFF, 0x64, 0x00)},
    {"Dissolved oxygen [g/m³]", rgb(0x00, 0xFF, 0xFF)},
    {"Flow between [L/s]", rgb(0xB8, 0x86, 0x0B)},
    {"Velocity between [m/s]", rgb(0xDB, 0x70, 0x93)},
    {"Shear stress between [Pa]", rgb(0xB2, 0x22, 0x22)},
    {"COD total [g/m³]", rgb(0xA0, 0x52, 0x2D)},
    {"pH - lowest value in pipe [-]", rgb(0x00, 0xBF, 0xFF)},
    {"pH - highest value in pipe [-]", rgb(0x00, 0xBF, 0xFF)},
    {"Methyl mercaptane [g/m³]", rgb(0xEE, 0x82, 0xEE)},
    {"Methyl mercaptan gas [ppm]", rgb(0xBC, 0x8F, 0x8F)},
    {"Precipitated sulfide [g-S/m³]", rgb(0xFF, 0x64, 0x00)},
    {"Ferric hydroxide [g-Fe/m³]", rgb(0xCD, 0x85, 0x3F)},
    {"Ferrous hydroxide [g-Fe/m³]", rgb(0xF0, 0xE6, 0x8C)},
    {"Magnesium hydr., Mg(OH)2 [g-Mg/m³]", rgb(0xAD, 0xFF, 0x2F)},
    {"Dissolved magnesium, Mg [g/m³]", rgb(0x40, 0xE0, 0xD0)},
    {"Nitrate + nitrite [g-N/m³]", rgb(0xA5, 0x2A, 0x2A)},
    {"Hydrogen peroxide [g/m³]", rgb(0x7F, 0xFF, 0x00)},
    {"Sodium hypochlorite [g-OCl/m³]", rgb(0x7F, 0xFF, 0xD4)},
    {"Sulfate [g-S/m³]", rgb(0x32, 0xCD, 0x32)},
    {"Oxygen gas [ppm]", rgb(0x1E, 0x90, 0xFF)},
    {"Carbon dioxide gas [ppm]", rgb(0xF4, 0xA4, 0x60)},
    {"Carbonate [mol/m³ (mM, mmol/L)]", rgb(0xAD, 0xD8, 0xE6)},
    {"Dissolved tracer [g/m³]", rgb(0xFF, 0x69, 0xB4)},
    {"Gas phase tracer [ppm]", rgb(0x6A, 0x5A, 0xCD)},
    {"Methane [g-COD/m³]", rgb(0x00, 0x8B, 0x8B)},
    {"Methane gas [ppm]", rgb(0x00, 0xFF, 0xFF)},
};

// Guards every lookup into kVariables; item 0, the show-nothing row, is valid here, whereas the
// value functions start at 1.
bool validItem(int item) { return item >= 0 && item < kMapVariableCount; }

// The value of a quality item in one state (a profile point, the outlet or
// the inlet state): the three record types name these fields alike. Gas
// partial pressures are held as fractions; ppm is x 1e6.
template <class R>
double stateValue(const R& r, int item) {
    // Widens each field to double before any sum, so fields of any arithmetic type add in double
    // precision.
    auto d = [](auto v) { return static_cast<double>(v); };
    // Items 6, 7 and 8 are not state fields and fall to the default 0 here; steadyValue and
    // timeValue read them from the hydraulic arrays. Items 10 and 11 both give the plain pH, and
    // the callers pick the lowest or the highest.
    switch (item) {
    case 1: return d(r.SH2Sdisw);
    case 2: return d(r.SH2Sdisw) + d(r.XFeS);
    case 3: return d(r.pH2Sg) * 1e6;
    case 4: return d(r.SurfaceCorrosion);
    case 5: return d(r.SO);
    case 9:
        return d(r.SF) + d(r.SA) + d(r.SH2) + d(r.SMM) + d(r.SCH4) + d(r.XSf) + d(r.XSm) + d(r.XSs) + d(r.XSi) +
               d(r.XHw) + d(r.XHsulf) + d(r.XHferm) + d(r.XMA) + d(r.XMH);
    case 10:
    case 11: return d(r.pH);
    case 12: return d(r.SMM);
    case 13: return d(r.pMMg) * 1e6;
    case 14: return d(r.XFeS);
    case 15: return d(r.XFeOH3);
    case 16: return d(r.XFeOH2);
    case 17: return d(r.XMgOH2);
    case 18: return d(r.SMg);
    case 19: return d(r.SNO3) + d(r.SNO2);
    case 20: return d(r.SH2O2);
    case 21: return d(r.SOCl);
    case 22: return d(r.SSO4);
    case 23: return d(r.pO2g) * 1e6;
    case 24: return d(r.pCO2g) * 1e6;
    case 25: return d(r.HnCO2tot);
    case 26: return d(r.STracer);
    case 27: return d(r.pTracerg) * 1e6;
    case 28: return d(r.SCH4);
    case 29: return d(r.pCH4g) * 1e6;
    default: return 0;
    }
}

// Folds the profile points of GasWater[p] into a maximum, or into a minimum for item 10; a pipe
// without a profile gives 0, or 14 for item 10.
double steadyValue(std::size_t p, int item) {
    if (item == 6) {
        const auto& w = model::WaterHydraulics;
        // Flow ignores the profile and reads step 0 only, column 0 of WaterHydraulics.
        return p < w.size() && w.columns() > 0 ? w[p][0].Qw : 0.0;
    }
    if (p >= model::GasWater.size()) return item == 10 ? 14.0 : 0.0;
    const auto& profile = model::GasWater[p];
    if (item == 10) {
        // Starts from 14 and skips points whose pH is exactly 0, so unset points do not pull the
        // minimum down; a profile of only zeros gives 14. Example: pH 0, 7.2 and 6.9 give 6.9.
        double lowest = 14;
        for (const auto& k : profile) {
            const double ph = k.pH;
            if (ph != 0) lowest = std::min(lowest, ph);
        }
        return lowest;
    }
    // Starting at 0 means an empty profile, or one of only negative values, gives 0.
    double largest = 0;
    for (const auto& k : profile) {
        double v = 0;
        if (item == 7)
            v = k.Vw;
        else if (item == 8)
            v = k.tau;
        else
            v = stateValue(k, item);
        largest = std::max(largest, v);
    }
    return largest;
}

// Value at one time step in a flow-variation project; a negative step, or a pipe or step beyond
// the arrays, gives 0.
double timeValue(std::size_t p, int item, std::int32_t step) {
    if (step < 0) return 0;
    const auto t = static_cast<std::size_t>(step);
    auto has = [&](const auto& a) { return p < a.size() && t < a.columns(); };
    switch (item) {
    case 6: return has(model::WaterHydraulics) ? model::WaterHydraulics[p][t].Qw : 0.0;
    case 7: return has(model::WaterHydraulics) ? model::WaterHydraulics[p][t].Vw : 0.0;
    case 8: return has(model::WallShear) ? static_cast<double>(model::WallShear[p][t]) : 0.0;
    default: break;
    }
    // Quality items need both the outlet and the inlet arrays to hold the step; if either lacks
    // it, the value is 0 rather than a one-sided result.
    if (!has(model::VarParEnd) || !has(model::VarParCstartPlot)) return 0;
    const double outlet = stateValue(model::VarParEnd[p][t], item);
    const double inlet = stateValue(model::VarParCstartPlot[p][t], item);
    // Example for item 10: outlet pH 7.1 and inlet 6.8 give 6.8; for any other item, outlet 2.0
    // and inlet 3.5 give 3.5.
    return item == 10 ? std::min(outlet, inlet) : std::max(outlet, inlet);
}

// Mean of the parameter entry at `index`; mapVariableRange calls it only with fixed indexes, which
// the parameter set must hold.
double e(const model::ParSetRecordT& par, int index) { return par.Entries[static_cast<std::size_t>(index)].Mean; }

// 10 when the inflow default is below 8, else twice the default (and the
// like with other limits).
double twiceOr(double x, double limit, double otherwise) { return x < limit ? otherwise : 2 * x; }

} // namespace

// An invalid item gives an empty view rather than a null pointer.
std::string_view mapVariableText(int item) { return validItem(item) ? kVariables[item].text : std::string_view(); }

// An invalid item falls back to the colour of row 0.
Rgb mapVariableColour(int item) { return validItem(item) ? kVariables[item].colour : kVariables[0].colour; }

// Sums over every NodeFixed entry, not only up to mapNodeCount; the factor 1000 gives the L/s that
// mapVariableRange expects.
double totalInflowLps() {
    double q = 0;
    for (const auto& n : model::NodeFixed) q += n.QwAv;
    return q * 1000;
}

// Each case fills the four fields through `set`, except flow, which may leave `highest` empty.
// Most upper limits come from twiceOr on a parameter mean. Example: item 1 with a mean of 5 gives
// 0..10, and with a mean of 12 gives 0..24.
MapVariableRange mapVariableRange(int item, const model::ParSetRecordT& par, double totalInflowLps) {
    MapVariableRange r;
    auto set = [&](double lo, int loDec, double hi, int hiDec) {
        r.lowest = lo;
        r.lowestDecimals = loDec;
        r.highest = hi;
        r.highestDecimals = hiDec;
    };
    switch (item) {
    case 1: set(0, 1, twiceOr(e(par, 172), 8, 10), 1); break;
    case 2: set(0, 1, twiceOr(e(par, 172) + e(par, 186), 8, 10), 1); break;
    // The intake-air entries hold ppm (as the oxygen entry of item 23 does).
    case 3: set(0, 0, twiceOr(e(par, 194), 80, 100), 0); break;
    case 4: set(0, 3, 0.2, 3); break;
    case 5: set(0, 1, twiceOr(e(par, 168), 8, 10), 1); break;
    // The upper limit is 1.2 × total inflow, passed to base::roundTo with a smaller digit argument
    // as the flow grows. Example: 15 L/s gives roundTo(18, 0), shown with one decimal. At or below
    // 0.1 L/s, or for a NaN total, no branch matches and `highest` stays empty. Above 20 L/s,
    // highestDecimals stays 0.
    case 6: {
        r.lowest = 0;
        r.lowestDecimals = 0;
        const double q = totalInflowLps;
        if (q > 0.1 && q <= 2) {
            r.highest = base::roundTo(1.2 * q, 1);
            r.highestDecimals = 1;
        } else if (q > 2 && q <= 20) {
            r.highest = base::roundTo(1.2 * q, 0);
            r.highestDecimals = 1;
        } else if (q > 20 && q <= 200) {
            r.highest = base::roundTo(1.2 * q, -1);
        } else if (q > 200 && q <= 2000) {
            r.highest = base::roundTo(1.2 * q, -2);
        } else if (q > 2000) {
            r.highest = base::roundTo(1.2 * q, -3);
        }
        break;
    }
    case 7:
    case 8: set(0, 2, 3, 2); break;
    // Sums two contiguous runs of parameter means, 14 entries in all; the range is 0.75 to 1.5 of
    // that sum, each end passed to roundTo with digit -2.
    case 9: {
        double s = 0;
        for (int k = 163; k <= 167; ++k) s += e(par, k);
        for (int k = 177; k <= 185; ++k) s += e(par, k);
        set(base::roundTo(0.75 * s, -2), 0, base::roundTo(1.5 * s, -2), 0);
        break;
    }
    case 10:
    // Both pH items share a band of ±15 % around one parameter mean. Example: a mean of 7.5 gives
    // 6.375 and 8.625 before roundTo(…, 1).
    case 11: set(base::roundTo(0.85 * e(par, 204), 1), 2, base::roundTo(1.15 * e(par, 204), 1), 2); break;
    case 12: set(0, 2, twiceOr(e(par, 166), 0.8, 1), 2); break;
    case 13: set(0, 1, twiceOr(e(par, 196), 8, 10), 1); break;
    case 14: set(0, 1, twiceOr(e(par, 186), 8, 10), 1); break;
    case 15: set(0, 1, twiceOr(e(par, 188), 8, 10), 1); break;
    case 16: set(0, 1, twiceOr(e(par, 190), 8, 10), 1); break;
    case 17: set(0, 1, twiceOr(e(par, 192), 8, 10), 1); break;
    case 18: set(0, 1, twiceOr(e(par, 175), 8, 10), 1); break;
    case 19: set(0, 1, twiceOr(e(par, 169) + e(par, 170), 8, 10), 1); break;
    case 20:
    case 21:
    case 26:
    case 27: set(0, 1, 10, 1); break;
    case 22: set(0, 1, twiceOr(e(par, 171), 40, 50), 1); break;
    // Oxygen gas is centred near its parameter mean rather than starting at 0: 0.85 and 1.05 of
    // it, passed to roundTo with digit -4.
    case 23: set(base::roundTo(0.85 * e(par, 193), -4), 0, base::roundTo(1.05 * e(par, 193), -4), 0); break;
    case 24: set(0, 0, 6000, 0); break;
    // The mean is scaled by 1000 for the test and by 2000 for the limit. Example: a mean of 0.002
    // gives 2 < 3 and so a limit of 2, while a mean of 0.005 gives 10.
    case 25: set(0, 2, 1000 * e(par, 200) < 3 ? 2 : 2000 * e(par, 200), 2); break;
    case 28: set(0, 2, twiceOr(e(par, 167), 1.6, 2), 2); break;
    case 29: set(0, 0, twiceOr(e(par, 195), 80, 100), 0); break;
    // Item 0 and any unknown item get 0..10 with one decimal.
    default: set(0, 1, 10, 1); break;
    }
    return r;
}

std::string rangeText(double value, int decimals, char sep) { return base::formatF(value, 12, decimals, sep); }

// Rejects item 0, items beyond the table and pipes past mapPipeCount before any array access; the
// project's FlowVariation flag then chooses between the time-step reading and the steady reading.
double PipeMapValue(std::size_t pipe, int item) {
    if (item < 1 || item >= kMapVariableCount || pipe >= mapPipeCount()) return 0;
    if (model::ProjectSetupRecord.FlowVariation) return timeValue(pipe, item, MapTimeStep);
    return steadyValue(pipe, item);
}

// Each test overrides the previous one, so larger values get fewer decimals. Example: 0.05 gives
// 4, 5 gives 2 and 150 gives 0; 0 or a negative value gives 5.
int thresholdDecimals(double hi) {
    int d = 5;
    if (hi > 0.01) d = 4;
    if (hi > 0.1) d = 3;
    if (hi > 1) d = 2;
    if (hi > 10) d = 1;
    if (hi > 100) d = 0;
    return d;
}

// Linear interpolation of a control position. Example: lo 0, hi 10 and position 25 of 100 give
// 2.5. The guard avoids a division by zero for a control without range.
double thresholdValue(double lo, double hi, int position, int maximum) {
    if (maximum <= 0) return lo;
    return lo + static_cast<double>(position) / maximum * (hi - lo);
}

std::string thresholdLabel(double threshold, int decimals, bool below, char sep) {
    return std::string(below ? "Show pipes ≤ " : "Show pipes ≥ ") + base::formatF(threshold, 12, decimals, sep);
}

// The range fields show flow in L/s and carbonate in mol/m³, while PipeMapValue gives m³/s and
// mol/L, so the threshold is scaled by 0.001 to compare in one unit.
double thresholdInValueUnit(int item, double threshold) {
    return item == 6 || item == 25 ? threshold * 0.001 : threshold;
}

// Each pipe passes two filters before the value test. Force mains (type "P") are skipped unless
// included. Pipes whose step-0 flow is below leastFlow are skipped too; a pipe without a hydraulic
// entry counts as flow 0, so any positive leastFlow drops it.
std::vector<std::uint32_t> highlightPipes(int item, double thresholdValueUnit, bool below, bool includeForceMains,
                                          double leastFlow) {
    std::vector<std::uint32_t> out;
    if (item < 1 || item >= kMapVariableCount) return out;
    const std::size_t n = mapPipeCount();
    const auto& w = model::WaterHydraulics;
    for (std::size_t p = 0; p < n; ++p) {
        if (!includeForceMains && model::PipeLayout[p].PipeType == "P") continue;
        const double qw = p < w.size() && w.columns() > 0 ? w[p][0].Qw : 0.0;
        if (qw < leastFlow) continue;
        const double v = PipeMapValue(p, item);
        // The comparison is inclusive in both directions, so a value equal to the threshold is
        // highlighted either way.
        if (below ? v <= thresholdValueUnit : v >= thresholdValueUnit) out.push_back(static_cast<std::uint32_t>(p));
    }
    return out;
}

// Keeps the last ticked index that differs from `current`. Example: ticked {false, true, true}
// with current 1 picks 2; a tick only at `current` leaves the choice unchanged.
int chooseMapVariable(const std::vector<bool>& ticked, int current) {
    int chosen = current;
    for (std::size_t i = 0; i < ticked.size(); ++i)
        if (ticked[i] && static_cast<int>(i) != current) chosen = static_cast<int>(i);
    return chosen;
}

} // namespace corvane::map
