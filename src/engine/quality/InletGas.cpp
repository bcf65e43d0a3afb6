#include "engine/quality/InletGas.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/numerics/Numerics.h"
#include "engine/quality/Dosing.h"
#include "engine/quality/OutletSeries.h"
#include "engine/quality/RunPreparation.h"
#include "engine/quality/StateFields.h"
#include "model/Globals.h"

namespace corvane::engine {

using fields::kGases;
using model::ProjectSetupRecord;
using model::VarParEndType;

namespace {

constexpr std::size_t kGasCount = kGases.size();
using Gases = std::array<double, kGasCount>;

constexpr double kPpm = 1e-6;

bool validNode(std::int32_t node) {
    return node >= 0 && static_cast<std::size_t>(node) < model::NodeVaried.size();
}

model::NodeVariedType& nodeAt(std::int32_t node, std::uint32_t step) {
    return model::NodeVaried[static_cast<std::size_t>(node)][step];
}

Gases nodeGases(const model::NodeVariedType& node) {
    Gases g{};
    for (std::size_t k = 0; k < kGasCount; ++k) g[k] = node.*kGases[k].node;
    return g;
}

// The gases of the run's source water (ppm) of pipe `pipe` as fractions. The
// row of the pipe being computed serves when it holds the pipe; any other
// pipe's entry (a drop target's, the pipe a node draws its air from) is
// computed alone, leaving that row in place.
Gases inflowGases(RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    const model::VarParCstartType& e = runSourceEntry(run.sourceWater, pipe, step, SourceRead::OneEntry);
    Gases g{};
    for (std::size_t k = 0; k < kGasCount; ++k) g[k] = e.*kGases[k].inflowPpm * kPpm;
    return g;
}

void addScaled(Gases& sum, const VarParEndType& e, double q) {
    for (std::size_t k = 0; k < kGasCount; ++k) sum[k] += e.*kGases[k].outlet * q;
}

void addScaled(Gases& sum, const Gases& g, double q) {
    for (std::size_t k = 0; k < kGasCount; ++k) sum[k] += g[k] * q;
}

void loadIntoState(RunContext& run, const Gases& g) {
    for (std::size_t k = 0; k < kGasCount; ++k) run.state.*kGases[k].state = g[k];
}

// Takes a drop-assigned air flow of upstream pipe `u` back out of the node's
// balance: its flow joins `taken` and its Qg of the step becomes 0. Only a
// flow assigned in this step is taken back; in another step the pipe's flow
// is its own air.
void takeBackAssignedFlow(const RunContext& run, std::uint32_t u, std::uint32_t step, double q, double& taken,
                          bool consume) {
    model::PipeResultsType& r = model::PipeResults[u];
    if (!r.QgMod || !run.assignedAir.marked(u, step)) return;
    taken += q;
    model::GasHydraulics[u][step].Qg = 0;
    if (consume) r.QgMod = false;
}

// The air an upstream pipe brings in a flow-variation run after its first air
// has arrived: its outlet series read at t by the air arrival times.
void addArrivedAir(std::span<const VarParEndType> outlet, double t, double q, Gases& sum) {
    if (outlet.empty()) return;
    const std::size_t last = std::min<std::size_t>(ProjectSetupRecord.nSteps, outlet.size() - 1);
    // The last entry whose air has arrived by t before the first that has
    // not (the end entry, time 1e12, at the latest).
    std::size_t i = 0;
    while (i + 1 <= last && outlet[i + 1].TimeG <= t) ++i;
    const std::size_t next = i < last ? i + 1 : i;
    const VarParEndType& a = outlet[i];
    const VarParEndType& b = outlet[next];
    const double h = round9(q);
    if (a.Qg > 0 && b.Qg > 0) {
        for (std::size_t k = 0; k < kGasCount; ++k) {
            const auto field = kGases[k].outlet;
            sum[k] += seriesValueAt(t, a.TimeG, a.*field, b.TimeG, b.*field) * h;
        }
    } else if (a.Qg > 0) {
        addScaled(sum, a, h);
    } else if (b.Qg > 0) {
        addScaled(sum, b, h);
    }
}

} // namespace

std::array<double, 7> atmosphericAir() {
    Gases g{};
    for (std::size_t k = 0; k < kGasCount; ++k)
        g[k] = model::ParSetRecord.Entries[static_cast<std::size_t>(kGases[k].atmosphereEntry)].Mean * kPpm;
    return g;
}

void InletGasComposition(RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    const model::PipeLayoutType& layout = model::PipeLayout[pipe];
    const double qOwn = model::GasHydraulics[pipe][step].Qg;
    const double t = currentStepTime(run.hydraulics);
    const Gases atmosphere = atmosphericAir();
    Gases sum{};
    double taken = 0;

    // The dosed tracer gas: its flux in the pipe's own air, once per step.
    if (model::PipeResults[pipe].DosingUpstream) {
        DoseTracerGas(run, pipe, step);
        if (run.state.pTracerg > 0 && qOwn > 0) sum[fields::kTracerGas] += run.state.pTracerg * qOwn;
    }

    const bool variation = ProjectSetupRecord.FlowVariation;
    for (std::size_t i = 0; i < layout.UpStrPipeNo && i < layout.UpStrPipes.size(); ++i) {
        const std::int32_t upstream = layout.UpStrPipes[i];
        if (upstream < 0 || static_cast<std::size_t>(upstream) >= model::VarParEnd.size()) continue;
        const auto u = static_cast<std::uint32_t>(upstream);
        const double q = model::GasHydraulics[u][step].Qg;
        const auto outlet = model::VarParEnd[u];
        if (!variation) {
            if (q > 0) addScaled(sum, outlet[step], q);
            if (q < 0 && qOwn < 0) addScaled(sum, atmosphere, std::fabs(q));
            takeBackAssignedFlow(run, u, step, q, taken, true);
            continue;
        }
        const double firstArrival = outlet[0].TimeG;
        if (firstArrival >= t) {
            if (q == 0) continue;
            if (q > 0) addScaled(sum, outlet[0], q);
            if (q < 0 && qOwn < 0) addScaled(sum, atmosphere, std::fabs(q));
            takeBackAssignedFlow(run, u, step, q, taken, false);
        } else if (t > firstArrival && q > 0) {
            addArrivedAir(outlet, t, q, sum);
            takeBackAssignedFlow(run, u, step, q, taken, false);
        }
    }

    const bool hasNode = validNode(layout.UpNodeIDno);
    model::NodeVariedType* node = hasNode ? &nodeAt(layout.UpNodeIDno, step) : nullptr;
    Gases mixed = node != nullptr ? nodeGases(*node) : atmosphere;
    const double intake = node != nullptr ? node->QgIntake : 0.0;
    if (intake > 0) addScaled(sum, inflowGases(run, pipe, step), intake - taken);

    if (qOwn <= 0) mixed = atmosphere;
    if (node != nullptr) {
        if (intake >= 0 && node->QgFrNode != 0) {
            for (std::size_t k = 0; k < kGasCount; ++k) mixed[k] = sum[k] / node->QgFrNode;
        }
        const double incoming = node->QgToNode + taken;
        if (intake < 0 && node->QgToNode != 0 && incoming != 0) {
            for (std::size_t k = 0; k < kGasCount; ++k) {
                mixed[k] = sum[k] / incoming;
                if (mixed[k] <= 0) mixed[k] = atmosphere[k];
            }
        }
        for (std::size_t k = 0; k < kGasCount; ++k) node->*kGases[k].node = mixed[k];
    }
    loadIntoState(run, mixed);

    if (layout.PipeType == "T" || layout.PipeType == "P") {
        StateVector& s = run.state;
        s.pO2g = atmosphere[0];
        s.pCO2g = atmosphere[4];
        s.pH2Sg = 0;
        s.pCH4g = 0;
        s.pMMg = 0;
        s.pNH3g = 0;
        s.pTracerg = 0;
    }
}

namespace {

// The node balance of the backward gas pass at node `nodeIndex`.
void collectNodeGases(RunContext& run, std::uint32_t pipe, std::uint32_t step, std::int32_t nodeIndex,
                      bool downstreamNode) {
    if (!validNode(nodeIndex)) return;
    model::NodeVariedType& node = nodeAt(nodeIndex, step);
    Gases sum{};
    double flow = 0;
    std::int64_t reference = -1;

    // One pipe meeting the node, in the order the pipes are scanned.
    const auto take = [&](std::uint32_t j, double q, const Gases& g, bool leaving) {
        const bool endPipe = model::PipeLayout[j].IsEndPipe;
        if (leaving && (downstreamNode ? q >= 0 : q > 0)) reference = j;
        if (endPipe) reference = j;
        if (leaving && q < 0) {
            addScaled(sum, g, std::fabs(q));
            flow += std::fabs(q);
            if (downstreamNode) reference = j;
        }
        if (!leaving && q > 0) {
            addScaled(sum, g, q);
            flow += q;
        }
    };
    const auto inletGases = [step](std::uint32_t j) {
        Gases g{};
        for (std::size_t k = 0; k < kGasCount; ++k) g[k] = model::VarParCstartPlot[j][step].*kGases[k].inlet;
        return g;
    };
    const auto outletGases = [step](std::uint32_t j) {
        Gases g{};
        for (std::size_t k = 0; k < kGasCount; ++k) g[k] = model::VarParEnd[j][step].*kGases[k].outlet;
        return g;
    };

    const std::size_t pipes = model::PipeLayout.size();
    for (std::size_t jj = 0; jj < pipes; ++jj) {
        const auto j = static_cast<std::uint32_t>(jj);
        const model::PipeLayoutType& l = model::PipeLayout[j];
        if (l.UpNodeIDno != nodeIndex && l.DwNodeIDno != nodeIndex) continue;
        // Read only for the pipes meeting the node: passes side by side
        // write the air flows of pipes elsewhere meanwhile.
        const double q = model::GasHydraulics[j][step].Qg;
        if (l.UpNodeIDno == nodeIndex) take(j, q, inletGases(j), true);
        if (l.DwNodeIDno == nodeIndex && (!downstreamNode || j != pipe)) take(j, q, outletGases(j), false);
        if (downstreamNode && l.DwNodeIDno == nodeIndex && l.IsEndPipe) take(j, 0.0, Gases{}, true);
    }

    const double intake = node.QgIntake;
    if (intake > 0) {
        const Gases drawnIn =
            reference >= 0 ? inflowGases(run, static_cast<std::uint32_t>(reference), step) : atmosphericAir();
        addScaled(sum, drawnIn, intake);
        flow += intake;
    }
    if (flow > 0)
        for (std::size_t k = 0; k < kGasCount; ++k) node.*kGases[k].node = sum[k] / flow;
    const Gases mixed = nodeGases(node);
    loadIntoState(run, mixed);
    if (downstreamNode) {
        VarParEndType& e = model::VarParEnd[pipe][step];
        for (std::size_t k = 0; k < kGasCount; ++k) e.*kGases[k].outlet = mixed[k];
    }
}

} // namespace

void CollectNodeGasesDw(RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    collectNodeGases(run, pipe, step, model::PipeLayout[pipe].DwNodeIDno, true);
}

void CollectNodeGasesUp(RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    collectNodeGases(run, pipe, step, model::PipeLayout[pipe].UpNodeIDno, false);
}

} // namespace corvane::engine
