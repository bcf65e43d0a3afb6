/*
 * Reads the model's per-pipe and per-node step arrays in place to build the points of the time
 * charts. Every read goes through entryAt, so a row or step that an array does not hold reads as a
 * zero value instead of failing. timeSeries takes one time and one value per shown step, and
 * valueAt picks the source by the variable number. The displacement series derive a rate from the
 * step-to-step rise of the mean water area. The path version interpolates each pipe onto the grid
 * of step-length multiples before summing.
 */
#include "map/TimeSeries.h"

#include <algorithm>
#include <cstddef>
#include <numbers>
#include <optional>

#include "model/Globals.h"
#include "model/SortedNameList.h"

namespace corvane::map {

namespace {

// The zero value is one static object per T, so the returned reference stays valid after the call.
template <class T>
const T& entryAt(const model::PipeStepArray<T>& a, std::size_t row, std::size_t column) {
    static const T zero{};
    return row < a.size() && column < a.columns() ? a[row][column] : zero;
}

const model::NodeVariedType& nodeAt(std::int32_t node, std::size_t step) {
    static const model::NodeVariedType zero{};
    return node >= 0 ? entryAt(model::NodeVaried, static_cast<std::size_t>(node), step) : zero;
}

std::size_t stepCount() { return model::ProjectSetupRecord.nSteps; }
// With FirstTimeHours 6, 7200 s gives 2 + 6 = 8 h.
double hoursOf(double seconds) { return seconds / 3600 + model::ProjectSetupRecord.FirstTimeHours; }

// The variables read from the pipe's hydraulics rather than its end state.
bool hydraulicVariable(int variable) {
    // timeSeries uses these to take the outlet time of a "P" pipe from its inlet entry.
    return variable == 17 || variable == 18 || variable == 19 || variable == 20 || variable == 32;
}

// The off-gas of a node: its partial pressure in ppm while air leaves it, else 0.
double offGas(double partialPressure, const model::NodeVariedType& node) {
    // For example, pH2Sg 2 x 10^-5 while QgIntake is -0.01 gives 20 ppm; a QgIntake of 0 or above
    // gives 0.
    return node.QgIntake < 0 ? partialPressure * 1e6 : 0.0;
}

double valueAt(std::size_t pipe, int variable, bool upstream, std::size_t k) {
    const model::PipeLayoutType& l = model::PipeLayout[pipe];
    const model::NodeVariedType& node = nodeAt(upstream ? l.UpNodeIDno : l.DwNodeIDno, k);
    const model::WaterHydraulicsType& water = entryAt(model::WaterHydraulics, pipe, k);
    const model::GasHydraulicsType& gas = entryAt(model::GasHydraulics, pipe, k);
    // Node variables read the node at the chosen end. Numbers the switch does not handle fall
    // through to endStateValue, which reads the inlet's plot state or the outlet's end state; a
    // variable it has no value for gives 0.
    switch (variable) {
    case 15: return node.QgIntake * 1000;
    case 16: return offGas(node.pH2Sg, node);
    case 35: return offGas(node.pMMg, node);
    case 36: return offGas(node.pTracerg, node);
    // Only the inlet of a pipe affected by a restriction reports the restricted flow; the outlet
    // always reports Qw.
    case 17: return (upstream && water.RestrictionAffected ? water.QrestrictionAffected : water.Qw) * 1000;
    case 18: return gas.vg;
    case 19: {
        if (!upstream || !water.RestrictionAffected) return water.Vw;
        const double area = fullArea(pipe);
        // For example, 0.05 through a full area of 0.0707 gives about 0.71. An area of 0 gives 0
        // rather than a division by zero.
        return area > 0 ? water.QrestrictionAffected / area : 0.0;
    }
    case 20: return upstream ? water.h0_Up : water.h0_Dw;
    case 32: return gas.Qg;
    case 37: {
        const model::PipeLoadedParType& air = entryAt(model::PipeLoadedPar, pipe, k);
        return (upstream ? air.BKpUp : air.BKpDw) - model::ParSetRecord.VentPatm;
    }
    case 39: return static_cast<double>(entryAt(model::WallShear, pipe, k));
    default: break;
    }
    const std::optional<double> v = upstream ? endStateValue(variable, entryAt(model::VarParCstartPlot, pipe, k))
                                             : endStateValue(variable, entryAt(model::VarParEnd, pipe, k));
    return v.value_or(0.0);
}

// The mean time of step k of a pipe (s), between its inlet and outlet times.
double meanTime(std::size_t pipe, std::size_t k) {
    // For example, an inlet time of 100 s and an outlet TimeW of 160 s give 130 s.
    return (entryAt(model::VarParCstart, pipe, k).time + entryAt(model::VarParEnd, pipe, k).TimeW) / 2;
}

// The displacement rate of a pipe over step k: the air pushed out by the
// rising water until step k + 1 (m3/s).
double displacement(std::size_t pipe, std::size_t k) {
    const double dt = model::ProjectSetupRecord.TimeStepSec;
    if (!(dt > 0)) return 0;
    const double rise = entryAt(model::WaterHydraulics, pipe, k + 1).AwMean - entryAt(model::WaterHydraulics, pipe, k).AwMean;
    // This reads step k + 1, so callers give the last step 0 themselves. For example, a rise of
    // 0.002 over a 50 m pipe with a 10 s step gives 0.01.
    return rise * model::PipeLayout[pipe].Length / dt;
}

} // namespace

double fullArea(std::size_t pipe) {
    const model::PipeLayoutType& l = model::PipeLayout[pipe];
    // The shape name is compared after case folding, so "CIRC" also counts as circular. For
    // example, Di 0.3 gives about 0.0707.
    const std::string shape = model::SortedNameList::foldCase(l.PipeShape.view());
    if (shape == "circ") return std::numbers::pi * (l.Di / 2) * (l.Di / 2);
    if (shape == "rect") return l.Width * l.Height;
    if (l.ShapeNo >= model::PipeShapes.size()) return 0;
    const model::PipeShapeType& s = model::PipeShapes[l.ShapeNo];
    // Other shapes take the area of their last cut. A shape with no cuts, or with more cuts than
    // areas, gives 0.
    if (s.nCuts == 0 || s.nCuts > s.Aw.size()) return 0;
    return s.Aw[s.nCuts - 1u];
}

std::vector<ChartPoint> timeSeries(std::size_t pipe, int variable, bool upstream) {
    std::vector<ChartPoint> out;
    if (pipe >= model::PipeLayout.size()) return out;
    // IniHours is cut to an integer and used as the first step index, with negatives taken as 0.
    // For example, 2.7 starts at step 2.
    const std::size_t first = static_cast<std::size_t>(std::max(0, static_cast<int>(model::ParSetRecord.IniHours)));
    const bool forceMainOutlet = !upstream && model::PipeLayout[pipe].PipeType == "P" && hydraulicVariable(variable);
    for (std::size_t k = first; k < stepCount(); ++k) {
        const double seconds = upstream          ? entryAt(model::VarParCstartPlot, pipe, k).time
                               : forceMainOutlet ? entryAt(model::VarParCstart, pipe, k).time
                                                 : entryAt(model::VarParEnd, pipe, k).TimeW;
        out.push_back({hoursOf(seconds), valueAt(pipe, variable, upstream, k)});
    }
    return out;
}

DepthOverTime depthOverTime(std::size_t pipe, bool upstream) {
    DepthOverTime d;
    if (pipe >= model::PipeLayout.size()) return d;
    const model::PipeLayoutType& l = model::PipeLayout[pipe];
    const double z = upstream ? l.UpZ : l.DwZ;
    // For example, an invert of 10 and a height of 1 give 9.9, 11.1 and 0.1.
    d.scale = {z - 0.1 * l.Height, z + 1.1 * l.Height, 0.1};
    const std::size_t first = static_cast<std::size_t>(std::max(0, static_cast<int>(model::ParSetRecord.IniHours)));
    // With no shown step the walls stay empty, but the scale is kept.
    if (first >= stepCount()) return d;
    const auto timeOf = [&](std::size_t k) {
        return hoursOf(upstream ? entryAt(model::VarParCstart, pipe, k).time : entryAt(model::VarParEnd, pipe, k).TimeW);
    };
    const double from = timeOf(first), to = timeOf(stepCount() - 1);
    d.bottom = {{from, z}, {to, z}};
    d.top = {{from, z + l.Height}, {to, z + l.Height}};
    return d;
}

std::vector<ChartPoint> airDisplacement(std::size_t pipe) {
    std::vector<ChartPoint> out;
    if (pipe >= model::PipeLayout.size()) return out;
    const std::size_t count = stepCount();
    for (std::size_t k = 0; k < count; ++k) {
        const double t = hoursOf(meanTime(pipe, k));
        // Steps whose mean time is not after hour 0 are left out. The last step has no next step
        // and plots 0.
        if (t > 0) out.push_back({t, k + 1 < count ? displacement(pipe, k) : 0.0});
    }
    return out;
}

std::vector<ChartPoint> pathAirDisplacement(const std::vector<std::int32_t>& path) {
    std::vector<ChartPoint> out;
    const std::size_t count = stepCount();
    const double dt = model::ProjectSetupRecord.TimeStepSec;
    std::vector<double> sum(count, 0.0), m(count), d(count);
    for (const std::int32_t q : path) {
        if (q < 0 || static_cast<std::size_t>(q) >= model::PipeLayout.size()) continue;
        const std::size_t pipe = static_cast<std::size_t>(q);
        for (std::size_t k = 0; k < count; ++k) {
            m[k] = meanTime(pipe, k);
            d[k] = k + 1 < count ? displacement(pipe, k) : 0.0;
        }
        // The last pipe step copies the one before it, so the line from step count - 2 to the last
        // step is flat.
        if (count >= 2) d[count - 1] = d[count - 2];
        // The pipe's rate at the grid time of step k, on the line through its steps k and k + 1
        // (flat where the two mean times are equal).
        for (std::size_t k = 0; k + 1 < count; ++k) {
            const double span = m[k + 1] - m[k];
            const double slope = span != 0 ? (d[k + 1] - d[k]) / span : 0.0;
            const double g = static_cast<double>(k) * dt;
            // This computes d[k] + slope x (g - m[k]). For example, mean times 5 and 15 s with
            // rates 0.1 and 0.3, a step length of 10 and k = 1 give g = 10 and 0.1 + 0.02 x 5 =
            // 0.2. Grid times outside the two mean times extend the line.
            sum[k] += slope * g + d[k] - slope * m[k];
        }
    }
    for (std::size_t k = 0; k < count; ++k) {
        const double t = hoursOf(static_cast<double>(k) * dt);
        // The last grid step is never summed and plots 0. Points before hour 0 are dropped, while
        // hour 0 itself is kept.
        if (t >= 0) out.push_back({t, k + 1 < count ? sum[k] : 0.0});
    }
    return out;
}

} // namespace corvane::map
