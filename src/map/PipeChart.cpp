/*
 * Maps chart variable numbers to captions and graph sheets, and turns the model's stored results
 * into chart values. Each pipe has a row of profile points in GasWater and per-step hydraulics;
 * each node has its state. pipeProfile walks a pipe's cells at pipeDx spacing and takes each value
 * from profileValue. profileValue handles the hydraulic and derived variables itself and otherwise
 * uses stateValue, which node values share. Whether a profile exists, and at which time step,
 * follows from FlowVariation and ParSetRecord. Walls, axis scales, notices and titles are built
 * from the same arrays.
 */
#include "map/PipeChart.h"

#include <algorithm>
#include <cmath>

#include "base/Numbers.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"

namespace corvane::map {

namespace {

using model::ProjectSetupRecord;

struct VariableInfo {
    const char* caption;
    GraphSheet sheet;
};

// Row k holds variable k + 1; the array is sized by kChartVariableCount, so the rows and that
// count must agree.
const VariableInfo kVariables[kChartVariableCount] = {
    {"Concrete corrosion rate [mm/year]", GraphSheet::Quality},          // 1
    {"H2S in the sewer air [ppm]", GraphSheet::Quality},                 // 2
    {"Dissolved sulfides in the water [gS/m3]", GraphSheet::Quality},    // 3
    {"Oxygen in the water [gO2/m3]", GraphSheet::Quality},               // 4
    {"Iron sulfides in the water [gS/m3]", GraphSheet::Quality},         // 5
    {"Sulfate in the water [gS/m3]", GraphSheet::Quality},               // 6
    {"Nitrate+Nitrite in water [gN/m3]", GraphSheet::Chemicals},         // 7
    {"SA in the water [gCOD/m3]", GraphSheet::COD},                      // 8
    {"SF in the water [gCOD/m3]", GraphSheet::COD},                      // 9
    {"Heterotrophic biomass, XH [gCOD/m3]", GraphSheet::COD},            // 10
    {"XSf in the water [gCOD/m3]", GraphSheet::COD},                     // 11
    {"XSm in the water [gCOD/m3]", GraphSheet::COD},                     // 12
    {"XSs in the water [gCOD/m3]", GraphSheet::COD},                     // 13
    {"Fe(OH)3+Fe(OH)2 in water [g/m3]", GraphSheet::Chemicals},          // 14
    {"Air intake at node [L/s]", GraphSheet::Physics},                   // 15
    {"H2S offgas at node [ppm]", GraphSheet::Physics},                   // 16
    {"Water flow in pipe [L/s]", GraphSheet::Physics},                   // 17
    {"Air velocity in pipe [m/s]", GraphSheet::Physics},                 // 18
    {"Water velocity in pipe [m/s]", GraphSheet::Physics},               // 19
    {"Water depth in pipe [m]", GraphSheet::Physics},                    // 20
    {"CO2 in air phase [ppm]", GraphSheet::Quality},                     // 21
    {"Carbonate in water phase [mM]", GraphSheet::Quality},              // 22
    {"Total COD [g/m3]", GraphSheet::COD},                               // 23
    {"Wastewater pH [-]", GraphSheet::Quality},                          // 24
    {"Wastewater methanethiol [g/m3]", GraphSheet::Quality},             // 25
    {"Air phase methanethiol [ppm]", GraphSheet::Quality},               // 26
    {"Hydrogen peroxide [g/m3]", GraphSheet::Chemicals},                 // 27
    {"Hypochlorite [g/m3]", GraphSheet::Chemicals},                      // 28
    {"Sulfate reducing biomass, XSII [gCOD/m3]", GraphSheet::COD},       // 29
    {"Total sulfides in the water [gS/m3]", GraphSheet::Quality},        // 30
    {"Iron sulfide (FeS) in water [gFe/m3]", GraphSheet::Chemicals},     // 31
    {"Air flow in pipe [m3/s]", GraphSheet::Physics},                    // 32
    {"Tracer in the water [g/m3]", GraphSheet::Chemicals},               // 33
    {"Tracer in the air [ppm]", GraphSheet::Chemicals},                  // 34
    {"Methyl merc. offgas at node [ppm]", GraphSheet::Quality},          // 35
    {"Tracer offgas at node [ppm]", GraphSheet::Chemicals},              // 36
    {"Relative air pressure [Pa]", GraphSheet::Physics},                 // 37
    {"Air phase O2 [ppm]", GraphSheet::Quality},                         // 38
    {"Bottom shear stress [Pa]", GraphSheet::Physics},                   // 39
    {"Fermenting biomass, XF [gCOD/m3]", GraphSheet::COD},               // 40
    {"FeOH2 [gFe/m3]", GraphSheet::Chemicals},                           // 41
    {"FeOH3 [gFe/m3]", GraphSheet::Chemicals},                           // 42
    {"Fe total [gFe/m3]", GraphSheet::Chemicals},                        // 43
    {"CH4 in water phase [gCH4/m3]", GraphSheet::Quality},               // 44
    {"CH4 in gas phase [ppm]", GraphSheet::Quality},                     // 45
    {"Iron to sulfide ration [mol/mol]", GraphSheet::Chemicals},         // 46
    {"Elemental sulfur [gS/m3]", GraphSheet::Quality},                   // 47
    {"Froude number [-]", GraphSheet::Physics},                          // 48
    {"Magnesium hydroxide, Mg(OH)2 [g/m3]", GraphSheet::Chemicals},      // 49
    {"Magnesium [gMg/m3]", GraphSheet::Quality},                         // 50
    {"Dissolved hydrogen [gCOD/m3]", GraphSheet::COD},                   // 51
    {"Dissolved methane [gCOD/m3]", GraphSheet::COD},                    // 52
    {"Aceto. methanogens, XMA [gCOD/m3]", GraphSheet::COD},              // 53
    {"Hydro. methanogens XMH [gCOD/m3]", GraphSheet::COD},               // 54
    {"XSi in the water [gCOD/m3]", GraphSheet::COD},                     // 55
    {"Air displacement [m3/s]", GraphSheet::Physics},                    // 56
    {"Accumulated corrosion [µm/d]", GraphSheet::Quality},               // 57
    {"Ammonium/ammonia [mol/L]", GraphSheet::Quality},                   // 58
    {"Ammonia gas [ppm]", GraphSheet::Quality},                          // 59
};

// The variables of each sheet in ascending number, as sheetTestOrder returns them.
const int kPhysicsOrder[] = {15, 16, 17, 18, 19, 20, 32, 37, 39, 48, 56};
const int kQualityOrder[] = {1, 2, 3, 4, 5, 6, 21, 22, 24, 25, 26, 30, 35, 38, 44, 45, 47, 50, 57, 58, 59};
const int kCODOrder[] = {8, 9, 10, 11, 12, 13, 23, 29, 40, 51, 52, 53, 54, 55};
const int kChemicalsOrder[] = {7, 14, 27, 28, 31, 33, 34, 36, 41, 42, 43, 46, 49};

// The factors of the table: 1/2.328, 1/3.99 and 55.845/32.065.
constexpr double kMethanethiol = 0.429553264604811;
constexpr double kMethane = 0.2506265664160401;
constexpr double kFeOfFeS = 1.7416185872446592;
// The molar masses divide g/m3 concentrations into mol/m3 for the iron-to-sulfide ratio.
constexpr double kFeMolar = 55.845;
constexpr double kSMolar = 32.065;

// Entry [row][column] of a per-pipe or per-node array, when it holds one.
template <class T>
const T& entryOrZero(const model::PipeStepArray<T>& a, std::size_t row, std::int64_t column) {
    // A shared default-constructed record is returned by reference for a missing row or column,
    // including a step of -1. Readers then see zeros instead of indexing outside the array.
    static const T zero{};
    if (row >= a.size() || column < 0 || static_cast<std::size_t>(column) >= a.columns()) return zero;
    return a[row][static_cast<std::size_t>(column)];
}

// Null when the pipe has no GasWater row or the point is past its stored points.
const model::GasWaterVar* profilePoint(std::size_t pipe, std::size_t point) {
    if (pipe >= model::GasWater.size() || point >= model::GasWater[pipe].size()) return nullptr;
    return &model::GasWater[pipe][point];
}

// The variables that the profile and the path nodes read alike from a state
// record (a profile point or a node's state): a value, or nothing for the
// variables that have no such value.
template <class R>
std::optional<double> stateValue(int variable, const R& r) {
    // Works for any record with these fields: profile points and node states both pass through it.
    // The 1e6 factors turn the stored air-phase values into the ppm of their captions, and the
    // factors of 1000 into mM.
    auto d = [](auto v) { return static_cast<double>(v); };
    switch (variable) {
    case 1: return d(r.SurfaceCorrosion);
    case 2: return d(r.pH2Sg) * 1e6;
    case 3: return d(r.SH2Sdisw);
    case 4: return d(r.SO);
    case 5: return d(r.XFeS);
    case 6: return d(r.SSO4);
    case 7: return d(r.SNO3) + d(r.SNO2);
    case 8: return d(r.SA);
    case 9: return d(r.SF);
    case 10: return d(r.XHw);
    case 11: return d(r.XSf);
    case 12: return d(r.XSm);
    case 13: return d(r.XSs);
    case 14: return d(r.XFeOH2) + d(r.XFeOH3);
    case 21: return d(r.pCO2g) * 1e6;
    case 22: return d(r.HnCO2tot) * 1000;
    case 23:
        return d(r.SF) + d(r.SA) + d(r.SMM) + d(r.SH2) + d(r.SCH4) + d(r.XHw) + d(r.XHsulf) + d(r.XHferm) +
               d(r.XMA) + d(r.XMH) + d(r.XSf) + d(r.XSm) + d(r.XSs) + d(r.XSi);
    case 24: return d(r.pH);
    case 25: return d(r.SMM) * kMethanethiol;
    case 26: return d(r.pMMg) * 1e6;
    case 27: return d(r.SH2O2);
    case 28: return d(r.SOCl);
    case 29: return d(r.XHsulf);
    case 30: return d(r.SH2Sdisw) + d(r.XFeS);
    case 31: return d(r.XFeS) * kFeOfFeS;
    case 33: return d(r.STracer);
    case 34: return d(r.pTracerg) * 1e6;
    case 38: return d(r.pO2g) * 1e6;
    case 40: return d(r.XHferm);
    case 41: return d(r.XFeOH2);
    case 42: return d(r.XFeOH3);
    case 43: return d(r.XFeOH2) + d(r.XFeOH3) + kFeOfFeS * d(r.XFeS);
    case 44: return d(r.SCH4) * kMethane;
    case 45: return d(r.pCH4g) * 1e6;
    // Hydraulic and pipe-only variables have no case here, which is how hasNodeValue tells node
    // variables apart.
    default: return std::nullopt;
    }
}

bool flowVariation() { return ProjectSetupRecord.FlowVariation; }

} // namespace

std::string_view chartVariableCaption(int variable) {
    if (variable < 1 || variable > kChartVariableCount) return {};
    return kVariables[variable - 1].caption;
}

GraphSheet chartVariableSheet(int variable) {
    if (variable < 1 || variable > kChartVariableCount) return GraphSheet::Physics;
    return kVariables[variable - 1].sheet;
}

std::span<const int> sheetTestOrder(GraphSheet sheet) {
    switch (sheet) {
    case GraphSheet::Physics: return kPhysicsOrder;
    case GraphSheet::Quality: return kQualityOrder;
    case GraphSheet::COD: return kCODOrder;
    case GraphSheet::Chemicals: return kChemicalsOrder;
    }
    return {};
}

// Without flow variation there is always a profile; with it, only when a profile time is set to be
// shown.
bool profileMode() { return !flowVariation() || model::ParSetRecord.DiurnalSimShow == 1; }

// Step 0 in steady runs; otherwise the chosen show time step, which may fall outside the stored
// columns and then reads zeros.
std::int32_t profileStep() { return flowVariation() ? model::ParSetRecord.DiurnalSimShowTimeStep : 0; }

// Checks run in order: no profile mode, then no dx or no stored points, then the time-step note
// for flow variation. Only a steady run with points returns no notice.
std::optional<std::string> chartNotice(std::size_t pipe) {
    if (!profileMode())
        return std::string("Chart: no profile in a flow variation without a set profile time");
    const bool stored = pipe < model::GasWater.size() && !model::GasWater[pipe].empty();
    if (!(pipeDx(pipe) > 0) || !stored) return std::string("Chart: no profile along the pipe (no profile points)");
    if (flowVariation()) return "Chart: profile at time step " + std::to_string(profileStep());
    return std::nullopt;
}

// The cell length comes from column 0 of PipeFlowPar. A missing row or a non-finite value gives 0,
// which makes pipeProfile return no points.
double pipeDx(std::size_t pipe) {
    const double dx = entryOrZero(model::PipeFlowPar, pipe, 0).dx;
    return std::isfinite(dx) ? dx : 0.0;
}

// The invert is interpolated linearly along the pipe. With UpZ 10, DwZ 9, Length 100, dx 5 and
// point 4, x is 20 and the invert is 9.8, so a dm of 10.1 gives 0.3. A dm of exactly 0 is read as
// no data and returns 0.
double meanDepthAt(std::size_t pipe, std::size_t point) {
    const model::GasWaterVar* g = profilePoint(pipe, point);
    if (!g || g->dm == 0 || pipe >= model::PipeLayout.size()) return 0;
    // The profile keeps dm as a level (the mean depth above the invert plus
    // the invert), in backwater segments as elsewhere.
    const double dm = g->dm;
    const auto& l = model::PipeLayout[pipe];
    const double x = static_cast<double>(point) * pipeDx(pipe);
    const double invert = l.Length > 0 ? l.UpZ + (l.DwZ - l.UpZ) / l.Length * x : l.UpZ;
    return dm - invert;
}

// Missing profile points give 0. Hydraulics come from the step column and fall back to zero
// records when the step is out of range.
double profileValue(int variable, std::size_t pipe, std::size_t point, std::int32_t step, bool onPath) {
    const model::GasWaterVar* g = profilePoint(pipe, point);
    if (!g || pipe >= model::PipeLayout.size()) return 0;
    auto d = [](float v) { return static_cast<double>(v); };
    const auto& water = entryOrZero(model::WaterHydraulics, pipe, step);
    const auto& gas = entryOrZero(model::GasHydraulics, pipe, step);
    switch (variable) {
    case 15: case 16: case 35: case 36: case 56: return 0; // node values and series over time only
    case 17:
        // A restricted flow replaces Qw only under flow variation; the factor 1000 gives the L/s
        // of the caption.
        if (flowVariation() && water.RestrictionAffected) return water.QrestrictionAffected * 1000;
        return water.Qw * 1000;
    // The pipe's air flow divided by this point's air area; no air area gives 0.
    case 18: return g->Ag > 0 ? gas.Qg / d(g->Ag) : 0.0;
    // With backwater the point's own velocity is used; otherwise the pipe-wide hydraulic velocity
    // applies at every point.
    case 19: return water.HasBW ? d(g->Vw) : water.Vw;
    case 20: return d(g->y);
    case 32: return gas.Qg;
    case 37: {
        if (onPath && g->Ag <= 0) return 0;
        const auto& loaded = entryOrZero(model::PipeLoadedPar, pipe, step);
        const double dx = pipeDx(pipe);
        // Cells are counted by rounding half to even: Length 100 with dx 30 gives 3, so point 2
        // lies two thirds of the way from BKpUp to BKpDw.
        const double cells = dx > 0 ? base::roundHalfEven(model::PipeLayout[pipe].Length / dx) : 0.0;
        // A pipe shorter than half a cell has no second end point: the inlet pressure.
        const double share = cells > 0 ? static_cast<double>(point) / cells : 0.0;
        return loaded.BKpUp - share * (loaded.BKpUp - loaded.BKpDw) - model::ParSetRecord.VentPatm;
    }
    case 39: return d(g->tau);
    // Case 43 exists in stateValue, so the dereference always has a value; only a single-pipe
    // chart adds the lost iron.
    case 43: return *stateValue(43, *g) + (onPath ? 0.0 : d(g->XFeLost));
    case 46: {
        double fe = d(g->XFeOH2) / kFeMolar + d(g->XFeOH3) / kFeMolar + d(g->XFeS) / kSMolar;
        if (!onPath) fe += d(g->XFeLost) / kFeMolar;
        const double s = d(g->SH2Sdisw) / kSMolar + d(g->XFeS) / kSMolar;
        // Without sulfide the ratio is 0, and otherwise it is capped at 10.
        return s <= 0 ? 0.0 : std::min(fe / s, 10.0);
    }
    case 47: return d(g->XS0);
    case 48: {
        const double depth = meanDepthAt(pipe, point);
        // Points without a positive mean depth give 0 instead of dividing by zero.
        return depth > 0 ? d(g->Vw) / std::sqrt(9.802 * depth) : 0.0;
    }
    case 49: return d(g->XMgOH2);
    case 50: return d(g->SMg);
    case 51: return d(g->SH2);
    case 52: return d(g->SCH4);
    case 53: return d(g->XMA);
    case 54: return d(g->XMH);
    case 55: return d(g->XSi);
    case 57: {
        // The step count is held at least 1, so a run with no steps does not divide by zero.
        const double steps = std::max<double>(ProjectSetupRecord.nSteps, 1);
        return d(g->CorrSum) * 1000 / 365.2422 / steps;
    }
    case 58: return d(g->HnNH3tot) * 1000;
    case 59: return d(g->pNH3g) * 1e6;
    default: return stateValue(variable, *g).value_or(0.0);
    }
}

// A default node record is passed only to find out whether stateValue has a case for the variable.
bool hasNodeValue(int variable) { return stateValue(variable, model::NodeVariedType{}).has_value(); }

double nodeValue(int variable, const model::NodeVariedType& node) { return stateValue(variable, node).value_or(0.0); }

// Points fall at x0 + k·dx while k·dx stays within the length plus a tenth of a cell, and k stays
// below the stored point count. Length 10 with dx 2.5 gives five points, because 10 ≤ 10.25. The
// first point is always taken when there is one.
std::vector<ChartPoint> pipeProfile(std::size_t pipe, int variable, std::int32_t step, double x0, bool onPath) {
    std::vector<ChartPoint> out;
    const double dx = pipeDx(pipe);
    if (!(dx > 0) || pipe >= model::PipeLayout.size() || pipe >= model::GasWater.size()) return out;
    const auto& l = model::PipeLayout[pipe];
    const bool chamber = l.PipeType == "C";
    const std::size_t stored = model::GasWater[pipe].size();
    // A chamber's points all read its second profile point; their number
    // follows its length alone, within a bound for cells far too short.
    constexpr std::size_t kMostChamberPoints = 1'000'000;
    // A chamber needs a second stored point, because every point it draws reads that one.
    if (chamber && stored < 2) return out;
    for (std::size_t k = 0;; ++k) {
        const double x = static_cast<double>(k) * dx;
        if (k > 0 && !(x <= l.Length + dx / 10)) break;
        if (chamber ? k >= kMostChamberPoints : k >= stored) break;
        out.push_back({x0 + x, profileValue(variable, pipe, chamber ? 1 : k, step, onPath)});
    }
    return out;
}

// The bed is drawn only for a positive sediment depth. yMin is the lower invert, and yMax the
// higher pipe top.
PipeWalls singlePipeWalls(std::size_t pipe) {
    PipeWalls w;
    if (pipe >= model::PipeLayout.size()) return w;
    const auto& l = model::PipeLayout[pipe];
    w.bottom = {{0, l.UpZ}, {l.Length, l.DwZ}};
    w.top = {{0, l.UpZ + l.Height}, {l.Length, l.DwZ + l.Height}};
    if (l.SedimentDepth > 0) w.bed = {{0, l.UpZ + l.SedimentDepth}, {l.Length, l.DwZ + l.SedimentDepth}};
    w.yMax = std::max(l.UpZ + l.Height, l.DwZ + l.Height);
    // The pipe's own backwater profile as the run stored it raises the top
    // (its first and last point drawn); without backwater, the pipe's levels
    // alone. The engine's segment buffer holds whichever profile was computed
    // last, usually another pipe's.
    if (entryOrZero(model::WaterHydraulics, pipe, profileStep()).HasBW) {
        // The depth variable with onPath false gives the water level at each cell; only the two
        // ends raise the top.
        const std::vector<ChartPoint> levels = pipeProfile(pipe, 20, profileStep(), 0, false);
        if (!levels.empty()) w.yMax = std::max({w.yMax, levels.front().y, levels.back().y});
    }
    w.yMin = std::min(l.UpZ, l.DwZ);
    return w;
}

// The maximum loop keeps the largest decade below dataMax: for 37 the last such decade is 10,
// giving a maximum of 40 and an increment of 1. The minimum loop works alike for negative data
// and, when it runs, overwrites the increment. Both bounds are then pulled to include 0.
AxisScale leftAxisScale(double dataMin, double dataMax, int variable, const model::ParSetRecordT& settings) {
    static const double kDecades[] = {1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4};
    AxisScale s;
    for (const double d : kDecades)
        if (dataMax > d) {
            s.maximum = (std::trunc(dataMax / d) + 1) * d;
            s.increment = d / 10;
        }
    for (const double e : kDecades)
        if (dataMin < -e) {
            s.minimum = -(std::trunc(std::fabs(dataMin) / e) + 1) * e;
            s.increment = e / 10;
        }
    if (s.maximum < 0) s.maximum = 0;
    if (s.minimum > 0) s.minimum = 0;
    // The pH axis is pinned to 6..9, and air pressure to whole units one beyond its data.
    if (variable == 24) s = {6, 9, 0};
    if (variable == 37 && std::isfinite(dataMin) && std::isfinite(dataMax))
        s = {std::trunc(dataMin) - 1, std::trunc(dataMax) + 1, 0};
    // Fixed scales override both bounds. The increment changes only for spans from 0.1 up to 15;
    // other spans keep the one computed above.
    if (settings.ForceFixedScales) {
        s.minimum = settings.YScaleGraphMin;
        s.maximum = settings.YScaleGraphMax;
        const double span = s.maximum - s.minimum;
        if (span >= 8 && span < 15)
            s.increment = 1;
        else if (span >= 3 && span < 8)
            s.increment = 0.5;
        else if (span >= 1 && span < 3)
            s.increment = 0.2;
        else if (span >= 0.5 && span < 1)
            s.increment = 0.1;
        else if (span >= 0.1 && span < 0.5)
            s.increment = 0.05;
    }
    return s;
}

// The axis starts one below yMin, rounded. With yMin 12.4 and yMax 13.1, r is 11 and the top is
// 14. A yMax below r + 2 gives r + 3.
AxisScale depthAxisScale(double yMin, double yMax) {
    const double r = base::roundHalfEven(yMin - 1);
    return {r, yMax < r + 2 ? r + 3 : std::trunc(yMax) + 1, 0.1};
}

// Steady runs name the average flow; flow variation names the upstream or downstream node the
// series was taken at.
std::string pipeChartTitle(std::size_t pipe, bool upstreamEnd) {
    if (pipe >= model::PipeLayout.size()) return {};
    const auto& l = model::PipeLayout[pipe];
    if (!flowVariation()) return l.PipeName.utf8() + ", average flow";
    return upstreamEnd ? l.PipeName.utf8() + ", at upstream node: " + l.UpNodeName.utf8()
                       : l.PipeName.utf8() + ", at downstream node: " + l.DwNodeName.utf8();
}

} // namespace corvane::map
