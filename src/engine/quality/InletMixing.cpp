/*
 * Builds the water entering one pipe in one step as a flow-weighted mix. InletMixing seeds the
 * loads and flow from the run's own inflow, then addUpstream adds each listed upstream pipe's
 * outlet series read at the current step time. Loads divided by flow give the working state, which
 * a treatment pipe then overrides and the upstream node's step record copies. Dosing runs only
 * after a positive mix, so it acts on mixed concentrations and never on defaults.
 */
#include "engine/quality/InletMixing.h"

#include <array>
#include <cstddef>

#include "engine/quality/Dosing.h"
#include "engine/quality/OutletSeries.h"
#include "engine/quality/RunPreparation.h"
#include "engine/quality/StateFields.h"
#include "model/Globals.h"

namespace corvane::engine {

using fields::kMixedComponents;
using model::ProjectSetupRecord;
using model::VarParEndType;

namespace {

// Loads holds one flow-weighted mass per entry of kMixedComponents, in the same order, so every
// loop below pairs by index c.
constexpr std::size_t kMixed = kMixedComponents.size();
using Loads = std::array<double, kMixed>;

// Dissolved oxygen of treated water, g O2/m3.
constexpr double kTreatedWaterOxygen = 2.0;

// Whether an upstream pipe's outlet carries water in any step (the end entry
// is not looked at).
bool carriesWater(std::span<const VarParEndType> outlet, std::size_t steps) {
    for (std::size_t k = 0; k < steps && k < outlet.size(); ++k)
        if (outlet[k].Qw > 0) return true;
    return false;
}

// Adds the contribution of upstream pipe `u` at time t to the loads and the
// mixed flow.
void addUpstream(std::uint32_t pipe, std::uint32_t u, double t, Loads& loads, double& flow) {
    const std::size_t steps = ProjectSetupRecord.nSteps;
    const auto outlet = model::VarParEnd[u];
    const auto hydraulics = model::WaterHydraulics[pipe];
    if (!carriesWater(outlet, steps)) return;

    if (!ProjectSetupRecord.FlowVariation || outlet[0].TimeW > t) {
        const VarParEndType& e = outlet[0];
        const double w = e.Qw * hydraulics[0].FlowDivider;
        flow += w;
        for (std::size_t c = 0; c < kMixed; ++c) loads[c] += e.*kMixedComponents[c].outlet * w;
        return;
    }

    // The entries around t: TimeW of k not after t, TimeW of k + 1 after it.
    // Entries arriving together are passed, so the later one is taken; the
    // end entry (time 1e12) ends the search.
    std::size_t k = 0;
    while (k + 1 <= steps && k + 1 < outlet.size() && t >= outlet[k + 1].TimeW) ++k;
    // When the search stops at the last usable entry, next equals k, so a and b are the same entry
    // and the line degenerates to that entry's values.
    const std::size_t next = (k + 1 <= steps && k + 1 < outlet.size()) ? k + 1 : k;
    const VarParEndType& a = outlet[k];
    const VarParEndType& b = outlet[next];

    const double q = seriesValueAt(t, a.TimeW, a.Qw, b.TimeW, b.Qw);
    const double w = q * hydraulics[k].FlowDivider;
    flow += w;
    // With only one end carrying water, that end's concentrations are used alone so a dry entry
    // does not pull the line; with neither end wet, only the flow w is added and no load.
    if (a.Qw > 0 && b.Qw > 0) {
        for (std::size_t c = 0; c < kMixed; ++c) {
            const auto field = kMixedComponents[c].outlet;
            loads[c] += seriesValueAt(t, a.TimeW, a.*field, b.TimeW, b.*field) * w;
        }
    } else if (a.Qw > 0) {
        for (std::size_t c = 0; c < kMixed; ++c) loads[c] += a.*kMixedComponents[c].outlet * w;
    } else if (b.Qw > 0) {
        for (std::size_t c = 0; c < kMixed; ++c) loads[c] += b.*kMixedComponents[c].outlet * w;
    }
}

} // namespace

void InletMixing(RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    StateVector& s = run.state;
    const model::VarParCstartType& own = runSourceEntry(run.sourceWater, pipe, step);
    const double ownFlow = model::runInflow[pipe][step];
    const double t = currentStepTime(run.hydraulics);

    Loads loads{};
    // Flow starts at the own inflow, so it counts in the divisor: own 2 m3 at 10 g/m3 plus
    // upstream w = 3 at 20 gives (20 + 60) / 5 = 16.
    double flow = ownFlow;
    for (std::size_t c = 0; c < kMixed; ++c) loads[c] = own.*kMixedComponents[c].inflow * ownFlow;

    const model::PipeLayoutType& layout = model::PipeLayout[pipe];
    for (std::size_t i = 0; i < layout.UpStrPipeNo && i < layout.UpStrPipes.size(); ++i) {
        const std::int32_t u = layout.UpStrPipes[i];
        // A negative or out-of-range upstream index is skipped, adding neither flow nor load.
        if (u < 0 || static_cast<std::size_t>(u) >= model::VarParEnd.size()) continue;
        addUpstream(pipe, static_cast<std::uint32_t>(u), t, loads, flow);
    }

    if (model::WaterHydraulics[pipe][step].Qw > 0 && flow > 0) {
        for (std::size_t c = 0; c < kMixed; ++c) {
            double v = loads[c] / flow;
            // Only components marked clamped are raised to 0; the others may stay negative.
            if (kMixedComponents[c].clamped && v < 0) v = 0;
            s.*kMixedComponents[c].state = v;
        }
        DoseWater(run, pipe, step);
    } else {
        for (const fields::MixedComponent& c : kMixedComponents) {
            s.*c.state = c.defaultEntry < 0
                             ? 0.0
                             : model::ParSetRecord.Entries[static_cast<std::size_t>(c.defaultEntry)].Mean;
        }
    }

    // Computed after both branches so it follows whichever SH2Sdisw was set; a treatment pipe then
    // zeroes it again.
    s.SH2Sw = s.SH2Sdisw / (1 + run.speciation.HSToH2SRatio);

    if (layout.PipeTypeLong == "treatment") {
        // Only the first kWaterComponentCount entries are zeroed; the mixed entries after them
        // keep their values.
        for (std::size_t c = 0; c < fields::kWaterComponentCount; ++c) s.*kMixedComponents[c].state = 0;
        s.SH2Sw = 0;
        s.SO = kTreatedWaterOxygen;
    }

    // Written after the treatment override, so the node records treated water; an UpNodeIDno
    // outside NodeVaried records nothing.
    if (layout.UpNodeIDno >= 0 && static_cast<std::size_t>(layout.UpNodeIDno) < model::NodeVaried.size()) {
        model::NodeVariedType& node = model::NodeVaried[static_cast<std::size_t>(layout.UpNodeIDno)][step];
        for (const fields::MixedComponent& c : kMixedComponents)
            if (c.node != nullptr) node.*c.node = s.*c.state;
    }
}

} // namespace corvane::engine
