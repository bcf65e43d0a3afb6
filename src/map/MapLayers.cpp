/*
 * Computes the content of each map layer from the global model arrays: lists of pipe or node
 * indices, labels at pipe midpoints or at nodes, off-gas bubbles and the chart's aspect fit.
 * Helpers in the anonymous namespace carry the shared rules. entry returns a pointer only when a
 * per-pipe or per-node array holds the requested row and step. pipesWhere walks the pipes up to
 * mapPipeCount in index order, and pipesWithFlagInAnyStep extends that walk over the computed
 * steps. The layers do not depend on one another, except that mapTimeStep feeds mapTimeStepCaption
 * and readFieldNumber feeds readOffGasFields.
 */
#include "map/MapLayers.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/Cp1252.h"
#include "base/Numbers.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "model/SortedNameList.h"

namespace corvane::map {

namespace {

using model::ProjectSetupRecord;

// No bounds check; callers stay below mapPipeCount, which never exceeds PipeLayout.size().
const model::PipeLayoutType& pipe(std::size_t p) { return model::PipeLayout[p]; }

// Entry [row][column] of a per-pipe or per-node array, when it holds one.
template <class T>
const T* entry(const model::PipeStepArray<T>& a, std::size_t row, std::int64_t column) {
    // A negative column, such as a negative step, also gives nullptr, so callers treat missing
    // data as zero instead of reading out of range.
    if (row >= a.size() || column < 0 || static_cast<std::size_t>(column) >= a.columns()) return nullptr;
    return &a[row][static_cast<std::size_t>(column)];
}

double flowAtStep0(std::size_t p) {
    const auto* w = entry(model::WaterHydraulics, p, 0);
    return w ? w->Qw : 0.0;
}

bool isForceMain(std::size_t p) { return pipe(p).PipeType == "P"; }

// The steps of a pipe's time series that hold computed results.
std::size_t computedSteps(const model::PipeStepArray<model::WaterHydraulicsType>& a) {
    // The array may hold more columns than nSteps, but those hold no computed result, so the
    // smaller of the two limits the scan.
    return std::min<std::size_t>(ProjectSetupRecord.nSteps, a.columns());
}

template <class Test>
std::vector<std::uint32_t> pipesWhere(Test test) {
    std::vector<std::uint32_t> out;
    const std::size_t n = mapPipeCount();
    for (std::size_t p = 0; p < n; ++p)
        if (test(p)) out.push_back(static_cast<std::uint32_t>(p));
    return out;
}

template <class Flag>
std::vector<std::uint32_t> pipesWithFlagInAnyStep(Flag flag) {
    const auto& w = model::WaterHydraulics;
    const std::size_t steps = computedSteps(w);
    return pipesWhere([&](std::size_t p) {
        // A pipe past the end of the hydraulic array is left out. Otherwise the scan stops at the
        // first computed step with the flag, so each pipe is listed once however many steps carry
        // it.
        if (p >= w.size()) return false;
        const auto row = w[p];
        for (std::size_t t = 0; t < steps; ++t)
            if (flag(row[t])) return true;
        return false;
    });
}

} // namespace

// Only spaces and tabs are trimmed, at both ends, so inner blanks reach parseNumber. Infinity and
// NaN are refused even when parsed, so callers only see finite values.
std::optional<double> readFieldNumber(const std::string& text, char sep) {
    std::string_view v(text);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    double out = 0;
    if (v.empty() || !base::parseNumber(v, sep, out) || !std::isfinite(out)) return std::nullopt;
    return out;
}

std::size_t mapPipeCount() { return std::min<std::size_t>(ProjectSetupRecord.nPipes, model::PipeLayout.size()); }

std::size_t mapNodeCount() { return std::min<std::size_t>(ProjectSetupRecord.nNodes, model::NodeFixed.size()); }

// Example: spin value 5 with IniHours 24 and 100 steps gives step 29, while a value of 90 gives
// 114, clamped to 99. Without flow variation the step is 0, and nSteps 0 also yields 0.
std::int32_t mapTimeStep(int spinValue, int iniHours, bool flowVariation, std::uint32_t nSteps) {
    if (!flowVariation) return 0;
    const long long step = static_cast<long long>(spinValue) + iniHours;
    const long long last = nSteps > 0 ? static_cast<long long>(nSteps) - 1 : 0;
    return static_cast<std::int32_t>(std::clamp(step, 0LL, last));
}

int timeControlMaximum(std::uint32_t nSteps, int iniHours) {
    // The last value shows the last step (nSteps - 1), so no two values show the same step.
    const long long m = static_cast<long long>(nSteps) - 1 - iniHours;
    // Example: 100 steps and IniHours 24 give 75, and 75 + 24 is step 99. The upper clamp keeps
    // the cast to int in range.
    return static_cast<int>(std::clamp(m, 0LL, 1000000LL));
}

std::string mapTimeStepCaption(int spinValue, int iniHours, bool flowVariation, std::uint32_t nSteps,
                               double firstTimeHours, double stepHours) {
    // Uses the same clamped step as the views, so the caption names the step actually drawn.
    const std::int32_t step = mapTimeStep(spinValue, iniHours, flowVariation, nSteps);
    const double hours = firstTimeHours + step * stepHours;
    // Whole minutes, rounded; a time beyond any clock is named by its step.
    if (!(stepHours > 0) || !std::isfinite(hours) || std::fabs(hours) > 1e6) return "step " + std::to_string(step);
    // Example: first time 6 h, step length 0.5 h and step 3 give 7.5 h, or 450 minutes, shown as
    // "hour 07:30". A time of -0.25 h gives -15 minutes and "hour -00:15".
    const auto minutes = static_cast<long long>(std::nearbyint(hours * 60));
    const long long whole = minutes < 0 ? -minutes : minutes;
    const long long hour = whole / 60, minute = whole % 60;
    return std::string("hour ") + (minutes < 0 ? "-" : "") + (hour < 10 ? "0" : "") + std::to_string(hour) +
           (minute < 10 ? ":0" : ":") + std::to_string(minute);
}

std::vector<std::uint32_t> pipesOfKind(char kind) {
    // A one-character C string, so only a PipeType equal to that single letter matches.
    const char code[2] = {kind, '\0'};
    return pipesWhere([&](std::size_t p) { return pipe(p).PipeType == code; });
}

std::vector<ChamberArrow> chamberArrows() {
    std::vector<ChamberArrow> out;
    const std::size_t n = mapPipeCount();
    for (std::size_t p = 0; p < n; ++p) {
        const auto& r = pipe(p);
        if (r.PipeType == "C") out.push_back({static_cast<std::uint32_t>(p), false});
        if (r.PipeTypeLong == "treatment") out.push_back({static_cast<std::uint32_t>(p), true});
    }
    return out;
}

std::vector<PipeLabel> pipeNameLabels() {
    std::vector<PipeLabel> out;
    const std::size_t n = mapPipeCount();
    out.reserve(n);
    for (std::size_t p = 0; p < n; ++p) {
        const auto& r = pipe(p);
        // Midpoint of the straight line between the upstream and downstream ends; every pipe gets
        // a label, even one with an empty name.
        out.push_back({static_cast<std::uint32_t>(p), (r.UpX + r.DwX) / 2, (r.UpY + r.DwY) / 2, r.PipeName.utf8()});
    }
    return out;
}

std::vector<PipeLabel> pipeFlowLabels(int decimals, char sep, std::int32_t step) {
    std::vector<PipeLabel> out;
    const std::size_t n = mapPipeCount();
    decimals = std::clamp(decimals, 0, 15);
    for (std::size_t p = 0; p < n; ++p) {
        const auto* w = entry(model::WaterHydraulics, p, step);
        const double qw = w ? w->Qw : 0.0;
        // The negated test skips zero, negative and NaN flows, and a step the array lacks reads as
        // 0, so only positive flows are labelled.
        if (!(qw > 0)) continue;
        const auto& r = pipe(p);
        out.push_back({static_cast<std::uint32_t>(p), (r.UpX + r.DwX) / 2, (r.UpY + r.DwY) / 2,
                       base::formatF(qw * 1000, 15, decimals, sep) + " L/s"});
    }
    return out;
}

std::vector<std::uint32_t> backwaterPipes() {
    return pipesWithFlagInAnyStep([](const model::WaterHydraulicsType& w) { return bool(w.HasSignificantBW); });
}

std::vector<std::uint32_t> fullFlowPipes() {
    return pipesWithFlagInAnyStep([](const model::WaterHydraulicsType& w) { return bool(w.IsFlowingFull); });
}

std::vector<std::uint32_t> negativeSlopePipes() {
    return pipesWhere([](std::size_t p) { return pipe(p).Slope < 0 && !isForceMain(p); });
}

// Strictly greater, so a pipe whose sediment equals the depth is not listed.
std::vector<std::uint32_t> sedimentPipes(double depthMetres) {
    return pipesWhere([&](std::size_t p) { return pipe(p).SedimentDepth > depthMetres; });
}

std::vector<std::uint32_t> zeroAirFlowPipes() {
    return pipesWhere([](std::size_t p) {
        const auto* g = entry(model::GasHydraulics, p, 0);
        const double qg = g ? g->Qg : 0.0;
        // A missing gas entry counts as 0 air flow, so a pipe with water flow but no gas row is
        // listed; the test is exact equality, so a tiny nonzero air flow is not.
        return qg == 0.0 && flowAtStep0(p) > 0 && !isForceMain(p);
    });
}

// ---- Off-gas ------------------------------------------------------------------------

OffGasFields readOffGasFields(const std::string& scaleText, const std::string& minText, const std::string& maxText,
                              char sep) {
    OffGasFields f;
    const auto s = readFieldNumber(scaleText, sep);
    const auto M = readFieldNumber(maxText, sep);
    const auto m = readFieldNumber(minText, sep);
    if (m) f.minimum = *m;
    // Scale and maximum are taken together, and only when all three texts parse, whereas the
    // minimum is taken alone. A maximum of 0 or below becomes 1e99, so no upper cut applies.
    if (s && M && m) {
        f.scale = *s;
        f.maximum = *M > 0 ? *M : 1e99;
    }
    // Catches a parsed scale of 0 or below, while an unreadable scale keeps the default 1 and
    // passes. Example: texts "0", "1" and "5" give scale 1 with scaleRefused set, minimum 1 and
    // maximum 5.
    if (!(f.scale > 0)) {
        f.scale = 1;
        f.scaleRefused = true;
    }
    return f;
}

Rgb offGasColour(int item) {
    static constexpr Rgb kColours[6] = {rgb(255, 0, 0),   rgb(0, 0, 255),     rgb(128, 0, 128),
                                        rgb(0, 255, 255), rgb(192, 192, 192), rgb(128, 0, 0)};
    // Items outside 0..5 get a fallback colour instead of an out-of-range read.
    return item >= 0 && item < 6 ? kColours[item] : rgb(255, 128, 192);
}

std::vector<OffGasBubble> offGasBubbles(int item, std::int32_t step, const OffGasFields& fields, double temperature,
                                        double tracerMolarWeight) {
    std::vector<OffGasBubble> out;
    if (item < 0 || item > 5) return out;
    // Grams a day per m3/s of air and unit of partial pressure: the molar
    // volume at the water temperature (R = 8.20576e-5 m3 atm / (K mol)) and
    // the gas's molar weight.
    double gasFactor = 0;
    // Only the four gas items need the factor; the air items 4 and 5 leave it at 0 and never use
    // it.
    if (item <= 3) {
        const double kelvin = temperature + 273.15;
        if (!(kelvin > 0)) return out;
        // Ordered as the first four OffGasItem values, with the tracer's weight supplied by the
        // caller. Example: item 0 at 20 °C gives 34.08 / (293.15 × 8.20576e-5) ≈ 1417 g/m³ per
        // unit of partial pressure.
        const double molarWeight[4] = {34.08, 48.11, 16.04, tracerMolarWeight};
        gasFactor = molarWeight[item] / (kelvin * 8.20576e-5);
    }
    const auto& nodes = model::NodeFixed;
    // Visits every NodeFixed entry, not only up to mapNodeCount; a node without an entry for
    // `step` is skipped.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto* v = entry(model::NodeVaried, i, step);
        if (!v) continue;
        const double q = v->QgIntake;
        double amount = 0;
        // A negative QgIntake is air leaving the node; negating it keeps amounts positive, and
        // 86400 seconds turn per-second flows into daily amounts. Example: item 4 with QgIntake
        // -0.01 m³/s gives 864 m³/d.
        if (q < 0) {
            switch (item) {
            case 0: amount = -q * v->pH2Sg * gasFactor * 86400; break;
            case 1: amount = -q * v->pMMg * gasFactor * 86400; break;
            case 2: amount = -q * v->pCH4g * gasFactor * 86400; break;
            case 3: amount = -q * v->pTracerg * gasFactor * 86400; break;
            case 4: amount = -q * 86400; break;
            default: break;
            }
        } else if (q > 0 && item == 5) {
            amount = q * 86400;
        }
        // Drops amounts that are not finite or are above the maximum; the next test keeps only
        // amounts strictly above the minimum, so an amount equal to it gets no bubble.
        if (!std::isfinite(amount) || amount > fields.maximum) continue;
        if (amount > fields.minimum)
            out.push_back({static_cast<std::uint32_t>(i), nodes[i].X, nodes[i].Y, amount * fields.scale, amount});
    }
    return out;
}

// ---- Node marks ----------------------------------------------------------------------

std::vector<std::uint32_t> nodesNamed(const std::string& nameUtf8) {
    std::vector<std::uint32_t> out;
    // The UTF-8 input is converted to CP1252 before folding, so it is folded in the same encoding
    // as the stored node names. Every match is returned, so a duplicate name gives several nodes.
    const std::string key = model::SortedNameList::foldCase(base::utf8ToCp1252(nameUtf8));
    const auto& nodes = model::NodeFixed;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (model::SortedNameList::foldCase(nodes[i].Name.view()) == key) out.push_back(static_cast<std::uint32_t>(i));
    return out;
}

InflowLabelMode inflowLabelMode(bool names, bool inflow) {
    if (names && inflow) return InflowLabelMode::Both;
    if (inflow) return InflowLabelMode::Inflow;
    if (names) return InflowLabelMode::Names;
    return InflowLabelMode::None;
}

std::vector<InflowNode> inflowNodes(std::int32_t step, InflowLabelMode mode, char sep) {
    std::vector<InflowNode> out;
    const auto& nodes = model::NodeFixed;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto* v = entry(model::NodeVaried, i, step);
        // Keeps only positive inflow; zero, negative, NaN and a step the array lacks are skipped.
        if (!v || !(v->QwIntake > 0)) continue;
        const std::string name = nodes[i].Name.utf8();
        const std::string flow = base::formatF(v->QwIntake * 1000, 12, 4, sep) + " L/s";
        std::string label;
        switch (mode) {
        case InflowLabelMode::None: break;
        case InflowLabelMode::Names: label = name; break;
        case InflowLabelMode::Inflow: label = flow; break;
        case InflowLabelMode::Both: {
            // The name and two blanks are cut to 52 bytes while still single-byte CP1252, so the
            // cut cannot split a UTF-8 sequence; the flow text is appended after conversion.
            std::string head = nodes[i].Name.str() + "  ";
            if (head.size() > 52) head.resize(52);
            label = base::cp1252ToUtf8(head) + flow;
            break;
        }
        }
        // Mode None still yields the node, with an empty label, so its mark is drawn without text.
        out.push_back({static_cast<std::uint32_t>(i), nodes[i].X, nodes[i].Y, std::move(label)});
    }
    return out;
}

// ---- Fit ---------------------------------------------------------------------------------

std::optional<AspectFit> fitToAspect(double xMin, double xMax, double yMin, double yMax,
                                     const std::array<double, 4>& lastAxisRange, double width, double height) {
    // A chart without a positive finite size gives no fit, which also keeps the later division by
    // height finite.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
    // A limit of exactly 0 is replaced from the previous fit, whose array is ordered Ymin, Ymax,
    // Xmin, Xmax rather than x first.
    if (yMin == 0) yMin = lastAxisRange[0];
    if (yMax == 0) yMax = lastAxisRange[1];
    if (xMin == 0) xMin = lastAxisRange[2];
    if (xMax == 0) xMax = lastAxisRange[3];
    for (double v : {xMin, xMax, yMin, yMax})
        if (!std::isfinite(v)) return std::nullopt;
    AspectFit fit;
    // The extent lists the data box's four corners, with X and Y paired by position.
    fit.extent.X = {xMin, xMin, xMax, xMax};
    fit.extent.Y = {yMin, yMax, yMin, yMax};
    const double r = width / height;
    // Compares the data height with the height the chart's ratio allows for the data width, keeps
    // the longer side and widens the other around its centre. Example: an 800 × 400 chart (r = 2)
    // with data 0..100 both ways gives 100 > 50, so h = 100 and x becomes -50..150, 200 wide by
    // 100 high.
    if (yMax - yMin > (xMax - xMin) / r) {
        const double h = (yMax - yMin) / 2 * r;
        const double xc = (xMax + xMin) / 2;
        fit.corners = {{{xc - h, yMin}, {xc + h, yMin}, {xc + h, yMax}, {xc - h, yMax}}};
    } else {
        const double h = (xMax - xMin) / 2 / r;
        const double yc = (yMax + yMin) / 2;
        fit.corners = {{{xMin, yc - h}, {xMax, yc - h}, {xMax, yc + h}, {xMin, yc + h}}};
    }
    // Stores the limits actually used, zeros already replaced, so the next call fills its zero
    // limits from them.
    fit.lastAxisRange = {yMin, yMax, xMin, xMax};
    return fit;
}

} // namespace corvane::map
