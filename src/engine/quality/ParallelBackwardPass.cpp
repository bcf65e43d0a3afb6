#include "engine/quality/ParallelBackwardPass.h"

#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "base/ThreadBudget.h"
#include "engine/hydraulics/IterationBounds.h"
#include "engine/numerics/Numerics.h"
#include "engine/quality/BackwardGasPass.h"
#include "engine/quality/PassSnapshot.h"
#include "engine/quality/PipeGraph.h"
#include "model/Globals.h"

namespace corvane::engine {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// What one pipe left outside its rows, entered in the pass's order afterwards.
struct BackwardOutcome {
    bool computed = false;
    double stepTime = 0;
    RunWarningBuffer warnings;
    std::vector<std::array<double, 3>> jumps;
};

// A worker with the profile and the working values of the latest pipe (in
// the pass's order) it recomputed.
struct BackwardWorker : GraphWorker {
    std::size_t profilePosition = kNone;
    std::vector<model::BWhydraulicType> profile;
    std::uint32_t profileCount = 0;
    std::size_t scratchPosition = kNone;
    PipeScratch scratch;
    BackwardGasWork cells;

    explicit BackwardWorker(RunContext& run) : GraphWorker(run) {}
};

template <class Worker, class Position>
const Worker* latestOf(const std::vector<std::unique_ptr<Worker>>& workers, Position position) {
    const Worker* latest = nullptr;
    for (const auto& w : workers)
        if ((*w).*position != kNone && (latest == nullptr || (*w).*position > (*latest).*position)) latest = w.get();
    return latest;
}

} // namespace

ParallelPassOutcome runParallelBackwardPass(RunContext& run, const PipeScratch& start, std::uint32_t threads,
                                            EngineHost& host) {
    const auto& r = model::ProjectSetupRecord;
    // Sized now, so that no worker's mark resizes the shared marks.
    if (!run.assignedAir.sized(model::PipeLayout.size(), r.nSteps)) run.assignedAir.reset(model::PipeLayout.size(), r.nSteps);
    const std::uint64_t available =
        run.parallel.availableMemory > 0 ? run.parallel.availableMemory : base::availableMemoryBytes();
    const std::uint64_t workerBytes = sizeof(RunContext) + run.hydraulics.BWsegments().size() * sizeof(model::BWhydraulicType);
    if (available > 0 && PassSnapshot::bytesNeeded(run) + threads * workerBytes > available / 2)
        return ParallelPassOutcome::NotStarted;
    std::optional<PassSnapshot> before;
    std::vector<std::unique_ptr<BackwardWorker>> workers;
    try {
        before.emplace(run);
        workers.reserve(threads);
        for (std::uint32_t w = 0; w < threads; ++w) workers.push_back(std::make_unique<BackwardWorker>(run));
    } catch (const std::bad_alloc&) {
        return ParallelPassOutcome::NotStarted;
    }
    const PipeGraph graph = buildBackwardPassGraph();
    const std::size_t n = graph.order.size();
    std::vector<BackwardOutcome> outcomes(n);
    std::atomic<std::size_t> finishedPipes{0};

    const auto work = [&](std::size_t k, std::uint32_t w) {
        const std::uint32_t p = graph.order[k];
        const std::uint32_t steps = backwardStepsOf(p);
        if (steps == 0) return true;
        BackwardWorker& worker = *workers[w];
        const std::lock_guard<std::mutex> busy(worker.busy);
        RunContext& ctx = worker.context;
        BackwardOutcome& outcome = outcomes[k];
        start.restore(ctx);
        const std::uint64_t profilesBefore = ctx.hydraulics.profilesComputed;
        bool computed = true;
        {
            const RunWarningRedirect redirect(outcome.warnings);
            try {
                clearArithmeticFlags();
                const auto flags = model::backwardGasSteps[p];
                for (std::uint32_t j = 0; j < steps; ++j)
                    if (flags[j]) BackwardGasStep(ctx, p, j);
                checkArithmetic("process pass");
            } catch (...) {
                clearArithmeticFlags();
                computed = false;
            }
        }
        outcome.computed = true;
        outcome.stepTime = ctx.hydraulics.StepTime;
        outcome.jumps.swap(ctx.hydraulics.HydJumpList);
        ctx.hydraulics.HydJumpList.clear();
        if (ctx.hydraulics.profilesComputed != profilesBefore &&
            (worker.profilePosition == kNone || k > worker.profilePosition)) {
            worker.profilePosition = k;
            worker.profile = worker.segments;
            worker.profileCount = worker.segmentCount;
        }
        if (worker.scratchPosition == kNone || k > worker.scratchPosition) {
            worker.scratchPosition = k;
            worker.scratch = PipeScratch::capture(ctx);
            worker.cells.BackwardGasCells = ctx.backwardGas.BackwardGasCells;
            worker.cells.cellCount = ctx.backwardGas.cellCount;
        }
        finishedPipes.fetch_add(1, std::memory_order_release);
        return computed;
    };

    // The pass on one thread does not stop for Abort: the workers go on
    // whatever `stop` says, and the window stays live meanwhile.
    std::atomic<bool> stop{false};
    const std::size_t failedAt = runGraphKeepingHostLive(graph, threads, work, host, stop, [] {});
    (void)finishedPipes.load(std::memory_order_acquire);

    if (failedAt < n) {
        before->restore(run);
        return ParallelPassOutcome::Failed;
    }
    for (BackwardOutcome& outcome : outcomes) {
        if (!outcome.computed) continue;
        outcome.warnings.replay();
        run.hydraulics.HydJumpList.insert(run.hydraulics.HydJumpList.end(), outcome.jumps.begin(), outcome.jumps.end());
        model::ProjectSetupRecord.CurrentTime = outcome.stepTime;
        run.hydraulics.StepTime = outcome.stepTime;
    }
    if (const BackwardWorker* last = latestOf(workers, &BackwardWorker::scratchPosition)) {
        last->scratch.restore(run);
        run.backwardGas.BackwardGasCells = last->cells.BackwardGasCells;
        run.backwardGas.cellCount = last->cells.cellCount;
    }
    if (const BackwardWorker* latest = latestOf(workers, &BackwardWorker::profilePosition)) {
        run.hydraulics.BWsegments() = latest->profile;
        run.hydraulics.BWsegmentCount() = latest->profileCount;
    }
    host.processPendingEvents();
    return ParallelPassOutcome::Completed;
}

} // namespace corvane::engine
