#include "engine/quality/ReachSteps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <stdexcept>
#include <vector>

#include "engine/numerics/Numerics.h"
#include "engine/quality/RunPreparation.h"
#include "model/Globals.h"

namespace corvane::engine {

using model::ParSetRecord;
using model::ProjectSetupRecord;

namespace {

constexpr int kDefaultDxEntry = 139;
constexpr int kMaxDtEntry = 140;
constexpr double kSecondsPerDay = 86400;

double storedValue(int entry) { return ParSetRecord.Entries[static_cast<std::size_t>(entry)].Mean; }

char kindOf(std::uint32_t pipe) {
    const auto kind = model::PipeLayout[pipe].PipeType.view();
    return kind.empty() ? '\0' : kind.front();
}

// A pipe without air space over the step: a pressure main, or a pipe at its
// full-flow capacity.
void fullReach(std::uint32_t pipe, std::uint32_t step, double maxdtd, double dxd) {
    const model::PipeLayoutType& l = model::PipeLayout[pipe];
    const model::WaterHydraulicsType& w = model::WaterHydraulics[pipe][step];
    model::PipeFlowParType& f = model::PipeFlowPar[pipe][step];
    f.dtGas = 0;
    f.dx = reachLength(l.Length, model::DxDefault, dxd);
    f.dt = w.Vw > 0 ? f.dx / w.Vw / kSecondsPerDay : maxdtd;
    if (!(f.dt >= maxdtd && w.Qw > 0)) return;

    // The reach would take longer than the longest step: the longest step,
    // and the reach the water travels in it.
    f.dt = maxdtd;
    f.dx = w.Vw > 0 ? f.dt * w.Vw * kSecondsPerDay : dxd;
    f.dx = reachLength(l.Length, f.dx, dxd);
    if (f.dx < kShortestReach) {
        f.dx = kShortestReach;
        if (w.Vw > 0) f.dt = f.dx / (w.Vw * kSecondsPerDay);
    }
    const bool keepProfiles = !ProjectSetupRecord.FlowVariation || ParSetRecord.DiurnalSimShow == 1;
    if (keepProfiles && f.dx > 0) {
        if (model::GasWater.size() <= pipe) model::GasWater.resize(std::size_t{pipe} + 1);
        model::GasWater[pipe].resize(profileCellCount(l.Length, f.dx));
    }
}

// The oxygen transfer coefficient of the reach, capped so that one step
// takes up no more oxygen than a drop as high as the reach's fall.
void oxygenTransfer(const RunContext& run, const ReachStepServices& services, std::uint32_t pipe,
                    std::uint32_t step) {
    const model::PipeLayoutType& l = model::PipeLayout[pipe];
    const model::WaterHydraulicsType& w = model::WaterHydraulics[pipe][step];
    const model::GasHydraulicsType& g = model::GasHydraulics[pipe][step];
    model::PipeFlowParType& f = model::PipeFlowPar[pipe][step];

    const double dm = w.Br > 0 ? w.Aw / w.Br : 0.0;
    if (g.Ag > 0 && dm > 0 && l.Slope >= 0) {
        const double fr = w.Vw / checkedSqrt(9.8 * dm);
        f.KLa_O2 = (1 + 0.2 * fr * fr) * 20.64 * Power(l.Slope * w.Vw, 0.375) / dm;
    } else {
        f.KLa_O2 = 0;
    }

    const double saturation = run.temperature.SOsat;
    if (!(f.KLa_O2 * saturation * f.dt > 0.5)) return;
    if (!services.DropTransferFactor)
        throw std::logic_error("CalcReachSteps: the drop transfer factor of the hydraulics is not connected");
    const double r = services.DropTransferFactor(f.dx * l.Slope, w.Qw, w.y_n, pipe);
    const double b = r > 0 ? saturation - saturation / r : 0.0;
    if (f.KLa_O2 * saturation * f.dt > b && b > 0) f.KLa_O2 = b / (saturation * f.dt);
    if (b == 0) f.KLa_O2 = 0.5 / (saturation * f.dt);
}

} // namespace

void AllocateRunResults(RunContext& run) {
    const std::size_t pipes = ProjectSetupRecord.nPipes;
    const std::size_t steps = ProjectSetupRecord.nSteps;
    for (auto* a : {&model::StepCorrosionMax, &model::StepCorrosionMean, &model::StepVwMean, &model::StepVgMean,
                    &model::StepDepthMean, &model::WallShear})
        a->assign(pipes, steps);
    model::backwardGasSteps.assign(pipes, steps);
    model::PipeRefVelocity.assign(pipes, -1.0);
    for (model::PipeResultsType& r : model::PipeResults) {
        r.CalcDone = false;
        r.QgMod = false;
    }
    run.flags.BackwardGasPass = false;
    run.assignedAir.reset(pipes, steps);
}

namespace {

// The reaches of pipe `i` in steps 0 to steps - 1; `upstream` set when the
// air of one of them flows upstream (its backwardGasSteps flag set), as it
// comes. Writes the pipe's own rows only.
void reachStepsOfPipe(const RunContext& run, const ReachStepServices& services, std::uint32_t i, std::size_t steps,
                      double maxdtd, double dxd, bool& upstream) {
    const model::PipeLayoutType& l = model::PipeLayout[i];
    const char kind = kindOf(i);
    const auto flags = model::backwardGasSteps[i];
    for (std::size_t sj = 0; sj < steps; ++sj) {
        const auto j = static_cast<std::uint32_t>(sj);
        const model::WaterHydraulicsType& w = model::WaterHydraulics[i][j];
        const model::GasHydraulicsType& g = model::GasHydraulics[i][j];
        model::PipeFlowParType& f = model::PipeFlowPar[i][j];

        const bool full = kind == 'P' || (w.Qw >= l.Qfull && l.Qfull > 0);
        if (full) {
            fullReach(i, j, maxdtd, dxd);
        } else if (kind != 'C' && w.Qw > 0) {
            f.dt = w.Vw > 0 ? f.dx / w.Vw / kSecondsPerDay : maxdtd;
            f.dtGas = g.vg != 0 ? std::fabs(f.dx / (g.vg * kSecondsPerDay)) : f.dt;
        }
        if (kind == 'C') {
            f.dt = ParSetRecord.dtChamber;
            f.dtGas = f.dt;
        }
        oxygenTransfer(run, services, i, j);
        if (g.Qg < 0) {
            upstream = true;
            flags[j] = true;
        }
    }
}

// Pipes per item when the pipes go side by side.
constexpr std::size_t kPipesPerItem = 64;

} // namespace

void CalcReachSteps(RunContext& run, const ReachStepServices& services) {
    const double maxdtd = storedValue(kMaxDtEntry) / kSecondsPerDay;
    const double dxd = storedValue(kDefaultDxEntry);
    const std::size_t pipes = std::min<std::size_t>(ProjectSetupRecord.nPipes, model::PipeLayout.size());
    const std::size_t steps = ProjectSetupRecord.nSteps;
    auto& flags = model::backwardGasSteps;
    if (flags.size() < pipes || flags.columns() < steps) flags.resize(pipes, steps);

    // Side by side only where no pipe grows the shared profile list.
    if (services.sideBySide && pipes > kPipesPerItem && model::GasWater.size() >= pipes) {
        const std::size_t items = (pipes + kPipesPerItem - 1) / kPipesPerItem;
        std::vector<char> upstream(pipes, 0);
        std::vector<std::exception_ptr> failed(pipes);
        services.sideBySide(items, nullptr, [&](std::size_t k, std::uint32_t) {
            const std::size_t end = std::min(pipes, (k + 1) * kPipesPerItem);
            for (std::size_t pi = k * kPipesPerItem; pi < end; ++pi) {
                bool found = false;
                try {
                    reachStepsOfPipe(run, services, static_cast<std::uint32_t>(pi), steps, maxdtd, dxd, found);
                } catch (...) {
                    failed[pi] = std::current_exception();
                }
                upstream[pi] = found;
                if (failed[pi]) return;
            }
        });
        // In the order of the pipes, as one after the other.
        for (std::size_t pi = 0; pi < pipes; ++pi) {
            if (upstream[pi]) run.flags.BackwardGasPass = true;
            if (failed[pi]) std::rethrow_exception(failed[pi]);
        }
    } else {
        for (std::size_t pi = 0; pi < pipes; ++pi)
            reachStepsOfPipe(run, services, static_cast<std::uint32_t>(pi), steps, maxdtd, dxd,
                             run.flags.BackwardGasPass);
    }

    if (services.NodeAirBalance) services.NodeAirBalance();
    if (services.NodeWaterBalance) services.NodeWaterBalance();
    run.scalars.MaxDtDays = maxdtd;
    run.flags.WetWellMode = false;
}

bool reachEnds(RunContext& run, std::uint32_t pipe, std::uint32_t step, double parcelClock) {
    const model::PipeLayoutType& l = model::PipeLayout[pipe];
    const model::WaterHydraulicsType& w = model::WaterHydraulics[pipe][step];
    const model::PipeFlowParType& f = model::PipeFlowPar[pipe][step];
    const RunClocks& c = run.clocks;
    bool ends = false;
    switch (kindOf(pipe)) {
    case 'P':
        ends = c.ReachTravelTime + 0.001 >= w.ResidenceTimeW || !(f.dt > 0);
        break;
    case 'C':
        ends = true;
        break;
    case 'G':
        if (w.RestrictionAffected) {
            ends = true;
            break;
        }
        [[fallthrough]];
    default:
        ends = c.ReachDistance + 0.001 >= l.Length || !(f.dx > 0);
        break;
    }
    // The travel time is a sum of reach steps, and reach steps of the longest
    // process step (factory 60 s) fill the longest residence time (seven
    // days) and a flow-variation step less one reach (3540 s of an hour)
    // exactly: such ties are decided as exact arithmetic decides them, not
    // by the last bit of the step.
    const double breakOut = ParSetRecord.BreakOutAfterResTime;
    if (exceedsBeyondRounding(c.ReachTravelTime, breakOut)) ends = true;
    // A backwater profile of a nearly still pipe can hold years of water in
    // each segment while its travel clock advances by the plain reach step.
    // A step held to the break-out time ends the reach.
    if (reachesWithinRounding(c.ReachProcessTime, breakOut)) ends = true;
    if (ProjectSetupRecord.FlowVariation &&
        exceedsBeyondRounding(c.ReachTravelTime, ProjectSetupRecord.TimeStepSec - f.dt * kSecondsPerDay)) {
        ends = true;
        model::VarParEnd[pipe][step].TimeW = parcelClock;
        model::VarParEnd[pipe][step].TimeG = parcelClock;
    }
    return ends;
}

} // namespace corvane::engine
