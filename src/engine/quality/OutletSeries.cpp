#include "engine/quality/OutletSeries.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>

#include "engine/quality/StateFields.h"
#include "model/Globals.h"

namespace corvane::engine {

using model::ProjectSetupRecord;
using model::VarParEndType;

namespace {

std::size_t stepCount() { return ProjectSetupRecord.nSteps; }

// Writes the working state of a step with water into the series fields of `e`.
void storeState(const RunContext& run, VarParEndType& e) {
    for (const fields::OutletField& f : fields::kOutletFields) e.*f.outlet = run.state.*f.state;
    e.SH2Sw = run.state.SH2Sdisw / (1 + run.speciation.HSToH2SRatio);
}

// The key the entries are put in order by: the water's arrival time, a time
// that is not a number counting as later than any other (so the order stays a
// strict weak one whatever the hydraulics left).
double arrivalKey(const VarParEndType& e) {
    return std::isnan(e.TimeW) ? std::numeric_limits<double>::infinity() : e.TimeW;
}

// Entries 0 to steps - 1 in arrival order; equal times keep their order.
void sortByArrival(std::span<VarParEndType> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const VarParEndType& a, const VarParEndType& b) { return arrivalKey(a) < arrivalKey(b); });
}

} // namespace

double seriesValueAt(double t, double t0, double f0, double t1, double f1) {
    if (t1 == t0) return f1;
    return std::lerp(f0, f1, (t - t0) / (t1 - t0));
}

void StoreOutletState(const RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    const auto row = model::VarParEnd[pipe];
    const bool water = model::WaterHydraulics[pipe][step].Qw > 0;
    const bool air = model::GasHydraulics[pipe][step].Qg > 0;
    for (std::size_t k = step; k <= std::size_t{step} + 1 && k < row.size(); ++k) {
        VarParEndType& e = row[k];
        if (water) {
            storeState(run, e);
            e.pH = run.state.pH;
        } else {
            for (const fields::OutletField& f : fields::kOutletFields)
                e.*f.outlet = f.water ? 0.0 : (air ? run.state.*f.state : 0.0);
            e.SH2Sw = 0;
            e.pH = 0;
        }
    }
    const model::PipeLayoutType& layout = model::PipeLayout[pipe];
    if (layout.IsEndPipe && layout.DwNodeIDno >= 0) {
        model::NodeVariedType& node = model::NodeVaried[static_cast<std::size_t>(layout.DwNodeIDno)][step];
        for (const fields::Gas& g : fields::kGases) node.*g.node = row[step].*g.outlet;
    }
}

// The working series of `run`, sized to nSteps + 1 entries when shorter.
std::vector<VarParEndType>& workingSeries(RunContext& run) {
    auto& series = run.pressureMain.OutletSeries;
    if (series.size() < stepCount() + 1) series.resize(stepCount() + 1);
    return series;
}

void StorePressureMainOutletState(RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    auto& series = workingSeries(run);
    const auto row = model::VarParEnd[pipe];
    const model::WaterHydraulicsType& w = model::WaterHydraulics[pipe][step];
    const bool water = w.Qw > 0;
    for (std::size_t k = step; k <= std::size_t{step} + 1 && k < series.size(); ++k) {
        if (water) {
            storeState(run, series[k]);
            row[k].pH = run.state.pH;
        } else {
            for (const fields::OutletField& f : fields::kOutletFields) series[k].*f.outlet = 0;
            row[k].pH = 0;
        }
    }
    series[step].TimeW = currentStepTime(run.hydraulics) + w.ResidenceTimeW;
    if (std::size_t{step} + 1 < series.size()) series[std::size_t{step} + 1].TimeW = kEndOfSeries;
}

void storeStepOutlet(RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    if (model::PipeLayout[pipe].PipeType == "P")
        StorePressureMainOutletState(run, pipe, step);
    else
        StoreOutletState(run, pipe, step);
}

void ClearOutletSeries(RunContext& run) {
    auto& series = workingSeries(run);
    const std::size_t n = std::min(stepCount(), series.size());
    for (std::size_t k = 0; k < n; ++k) {
        VarParEndType& e = series[k];
        e.TimeW = 0;
        e.Qw = 0;
        e.Qg = 0;
        for (const fields::OutletField& f : fields::kOutletFields) e.*f.outlet = 0;
    }
}

void SetOutletSentinels() {
    const std::size_t end = stepCount();
    for (auto row : model::VarParEnd) {
        if (end >= row.size()) continue;
        row[end].TimeW = kEndOfSeries;
        row[end].TimeG = kEndOfSeries;
    }
}

void SortOutletSeries(RunContext& run, std::uint32_t pipe) {
    const std::size_t steps = stepCount();
    const auto row = model::VarParEnd[pipe];
    sortByArrival(row.first(std::min(steps, row.size())));
    if (!(model::PipeLayout[pipe].PipeType == "P")) return;

    auto& series = run.pressureMain.OutletSeries;
    if (series.size() < steps + 1 || row.size() < steps) return;
    sortByArrival(std::span<VarParEndType>(series).first(steps));
    for (std::size_t j = 0; j < steps; ++j) {
        VarParEndType& e = row[j];
        const double t = e.TimeW;
        if (!(t > series[0].TimeW)) {
            for (const fields::OutletField& f : fields::kOutletFields) e.*f.outlet = series[0].*f.outlet;
            continue;
        }
        // The two working entries around t: the last one before it and the
        // first one at or after it (the end entry at the latest).
        std::size_t i = 0;
        while (i + 1 < steps && t > series[i + 1].TimeW) ++i;
        const VarParEndType& a = series[i];
        const VarParEndType& b = series[i + 1];
        for (const fields::OutletField& f : fields::kOutletFields)
            e.*f.outlet = seriesValueAt(t, a.TimeW, a.*f.outlet, b.TimeW, b.*f.outlet);
    }
}

} // namespace corvane::engine
