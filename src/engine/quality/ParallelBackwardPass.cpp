#include "engine/quality/ParallelBackwardPass.h"

#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "engine/hydraulics/IterationBounds.h"
#include "engine/numerics/Numerics.h"
#include "engine/quality/BackwardGasPass.h"
#include "engine/quality/PassRowSaves.h"
#include "engine/quality/PipeGraph.h"
#include "model/Globals.h"

namespace corvane::engine {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// What one pipe left outside its rows, entered in the pass's order
// afterwards, and the rows it may write as they stood before it ran, kept
// until it is settled.
struct BackwardOutcome {
    bool computed = false;
    double stepTime = 0;
    RunWarningBuffer warnings;
    std::vector<std::array<double, 3>> jumps;
    PipeRows writes;
    SavedRows before;
    bool profiled = false;
    std::vector<model::BWhydraulicType> profile;
    std::uint32_t profileCount = 0;
};

// A worker with the working values (and backward cells) of the latest pipe,
// in the pass's order, it recomputed.
struct BackwardWorker : GraphWorker {
    std::size_t scratchPosition = kNone;
    PipeScratch scratch;
    BackwardGasWork cells;

    explicit BackwardWorker(RunContext& run) : GraphWorker(run) {}
};

} // namespace

ParallelPassOutcome runParallelBackwardPass(RunContext& run, const PipeScratch& start, std::uint32_t threads,
                                            EngineHost& host, std::uint32_t& resumeAt) {
    const auto& r = model::ProjectSetupRecord;
    resumeAt = 0;
    // Sized now, so that no worker's mark resizes the shared marks.
    if (!run.assignedAir.sized(model::PipeLayout.size(), r.nSteps)) run.assignedAir.reset(model::PipeLayout.size(), r.nSteps);
    const std::uint64_t budget = savesBudget(run, threads, sizeof(BackwardWorker));
    if (budget == 0) return ParallelPassOutcome::NotStarted;
    std::vector<std::unique_ptr<BackwardWorker>> workers;
    PipeGraph graph;
    std::vector<BackwardOutcome> outcomes;
    GraphLimit limit;
    try {
        workers.reserve(threads);
        for (std::uint32_t w = 0; w < threads; ++w) workers.push_back(std::make_unique<BackwardWorker>(run));
        graph = buildBackwardPassGraph();
        outcomes.resize(graph.order.size());
        limit.bytes.resize(graph.order.size());
        for (std::size_t k = 0; k < graph.order.size(); ++k) {
            BackwardWriteSet set = backwardPassWriteSet(graph.order[k]);
            PipeRows& rows = outcomes[k].writes;
            rows.pipes = std::move(set.pipes);
            rows.nodes = std::move(set.nodes);
            limit.bytes[k] = rows.pipes.empty() && rows.nodes.empty() ? 0 : SavedRows::bytesNeeded(rows, run);
        }
    } catch (const std::bad_alloc&) {
        return ParallelPassOutcome::NotStarted;
    }
    const std::size_t n = graph.order.size();
    std::atomic<std::size_t> finishedPipes{0};

    // A settled pipe can no longer be undone: its save goes, and its profile
    // becomes the latest the pass has settled.
    std::vector<model::BWhydraulicType> settledProfile;
    std::uint32_t settledProfileCount = 0;
    bool anyProfile = false;
    limit.budget = budget;
    limit.settled = [&](std::size_t k) {
        BackwardOutcome& outcome = outcomes[k];
        outcome.before.release();
        outcome.writes = PipeRows{};
        if (outcome.profiled) {
            settledProfile.swap(outcome.profile);
            settledProfileCount = outcome.profileCount;
            anyProfile = true;
            outcome.profile = {};
        }
    };

    const auto work = [&](std::size_t k, std::uint32_t w) {
        const std::uint32_t p = graph.order[k];
        const std::uint32_t steps = backwardStepsOf(p);
        if (steps == 0) return true;
        BackwardWorker& worker = *workers[w];
        const std::lock_guard<std::mutex> busy(worker.busy);
        RunContext& ctx = worker.context;
        BackwardOutcome& outcome = outcomes[k];
        outcome.before.take(outcome.writes, run);
        limit.bytes[k] = outcome.before.bytes();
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
        if (ctx.hydraulics.profilesComputed != profilesBefore) {
            outcome.profiled = true;
            outcome.profile.assign(worker.segments.begin(), worker.segments.end());
            outcome.profileCount = worker.segmentCount;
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
    const std::size_t failedAt = runGraphKeepingHostLive(graph, threads, work, host, stop, &limit, [] {});
    (void)finishedPipes.load(std::memory_order_acquire);

    // A pipe failed: every pipe from it on that has run is put back, the
    // latest first, and the caller goes on from it on one thread.
    const std::size_t settledUpTo = failedAt < n ? failedAt : n;
    if (failedAt < n) {
        for (std::size_t k = n; k-- > failedAt;)
            if (outcomes[k].computed) outcomes[k].before.putBack(run);
        resumeAt = static_cast<std::uint32_t>(failedAt);
    }
    for (std::size_t k = 0; k < settledUpTo; ++k) {
        BackwardOutcome& outcome = outcomes[k];
        if (!outcome.computed) continue;
        outcome.warnings.replay();
        run.hydraulics.HydJumpList.insert(run.hydraulics.HydJumpList.end(), outcome.jumps.begin(), outcome.jumps.end());
        model::ProjectSetupRecord.CurrentTime = outcome.stepTime;
        run.hydraulics.StepTime = outcome.stepTime;
    }
    if (anyProfile) {
        run.hydraulics.BWsegments() = std::move(settledProfile);
        run.hydraulics.BWsegmentCount() = settledProfileCount;
    }
    if (failedAt < n) return ParallelPassOutcome::Failed;
    const BackwardWorker* last = nullptr;
    for (const auto& w : workers)
        if (w->scratchPosition != kNone && (last == nullptr || w->scratchPosition > last->scratchPosition))
            last = w.get();
    if (last != nullptr) {
        last->scratch.restore(run);
        run.backwardGas.BackwardGasCells = last->cells.BackwardGasCells;
        run.backwardGas.cellCount = last->cells.cellCount;
    }
    host.processPendingEvents();
    return ParallelPassOutcome::Completed;
}

} // namespace corvane::engine
