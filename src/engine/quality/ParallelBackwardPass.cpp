/*
 * Runs the backward gas pass over its pipe graph on several workers. It first sizes the shared
 * assigned-air marks and checks the saves budget, then builds one GraphWorker per thread, the
 * graph, and a PassPipes holding each position's write set. It then hands each position to
 * runGraphKeepingHostLive. Each position saves its rows, resets its worker's context to `start`,
 * runs the flagged backward steps with its warnings redirected, and records its results in
 * PassPipes. After the graph ends, PassPipes::finish enters the results in order and the last
 * position's scratch goes back into the run.
 */
#include "engine/quality/ParallelBackwardPass.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "engine/hydraulics/IterationBounds.h"
#include "engine/numerics/Numerics.h"
#include "engine/quality/BackwardGasPass.h"
#include "engine/quality/PassPipes.h"
#include "engine/quality/PipeGraph.h"
#include "model/Globals.h"

namespace corvane::engine {

ParallelPassOutcome runParallelBackwardPass(RunContext& run, const PipeScratch& start, std::uint32_t threads,
                                            EngineHost& host, std::uint32_t& resumeAt) {
    const auto& r = model::ProjectSetupRecord;
    resumeAt = 0;
    // Sized now, so that no worker's mark resizes the shared marks.
    if (!run.assignedAir.sized(model::PipeLayout.size(), r.nSteps)) run.assignedAir.reset(model::PipeLayout.size(), r.nSteps);
    // Zero means the workers' contexts do not fit in a quarter of the free memory; the pass
    // returns before allocating anything.
    const std::uint64_t budget = savesBudget(run, threads, sizeof(GraphWorker));
    if (budget == 0) return ParallelPassOutcome::NotStarted;
    std::vector<std::unique_ptr<GraphWorker>> workers;
    PipeGraph graph;
    GraphLimit limit;
    std::optional<PassPipes> pipes;
    // Any allocation failure here leaves nothing started, so the caller can still run the pass one
    // pipe after the other.
    try {
        workers.reserve(threads);
        for (std::uint32_t w = 0; w < threads; ++w) workers.push_back(std::make_unique<GraphWorker>(run));
        graph = buildBackwardPassGraph();
        std::vector<PipeRows> writes(graph.order.size());
        for (std::size_t k = 0; k < graph.order.size(); ++k) {
            BackwardWriteSet set = backwardPassWriteSet(graph.order[k]);
            writes[k].pipes = std::move(set.pipes);
            writes[k].nodes = std::move(set.nodes);
        }
        pipes.emplace(std::move(writes), run, limit);
    } catch (const std::bad_alloc&) {
        return ParallelPassOutcome::NotStarted;
    }
    limit.budget = budget;
    std::atomic<std::size_t> finishedPipes{0};

    const auto work = [&](std::size_t k, std::uint32_t w) {
        const std::uint32_t p = graph.order[k];
        const std::uint32_t steps = backwardStepsOf(p);
        // A pipe with no backward steps is marked run without a save or a worker, so a later kept
        // profile can still supersede an earlier one across it.
        if (steps == 0) {
            pipes->ranWithoutWork(k);
            return true;
        }
        GraphWorker& worker = *workers[w];
        const std::lock_guard<std::mutex> busy(worker.busy);
        RunContext& ctx = worker.context;
        // The rows are saved from the shared run before the context is reset, so that a failure
        // can put them back.
        pipes->save(k, run);
        start.restore(ctx);
        // Comparing this count afterwards tells record whether the pipe computed a backwater
        // profile.
        const std::uint64_t profilesBefore = ctx.hydraulics.profilesComputed;
        bool computed = true;
        {
            const RunWarningRedirect redirect(pipes->warnings(k));
            try {
                clearArithmeticFlags();
                // Only flagged steps run: flags 0, 1, 1 over 3 steps call BackwardGasStep for j =
                // 1 and 2.
                const auto flags = model::backwardGasSteps[p];
                for (std::uint32_t j = 0; j < steps; ++j)
                    if (flags[j]) BackwardGasStep(ctx, p, j);
                checkArithmetic("process pass");
            } catch (...) {
                clearArithmeticFlags();
                computed = false;
            }
        }
        // record runs for a failed pipe too, keeping its clock and jumps; keepScratch keeps the
        // context only if this is the worker's latest position.
        pipes->record(k, worker, profilesBefore, computed);
        worker.keepScratch(k);
        // This release pairs with the acquire load after the graph ends.
        finishedPipes.fetch_add(1, std::memory_order_release);
        return computed;
    };

    // The pass on one thread does not stop for Abort: the workers go on
    // whatever `stop` says, and the window stays live meanwhile.
    std::atomic<bool> stop{false};
    // The poll is empty because this pass moves no progress bar.
    const std::size_t failedAt = runGraphKeepingHostLive(graph, threads, work, host, stop, &limit, [] {});
    (void)finishedPipes.load(std::memory_order_acquire);

    // A pipe that failed leaves the arrays as a pass on one thread finds them
    // there; the caller goes on from it.
    if (!pipes->finish(run, failedAt, resumeAt)) return ParallelPassOutcome::Failed;
    // This is reached only when no pipe failed: the run takes the working values and backward
    // cells of the highest position run.
    restoreLastScratch(run, workers);
    host.processPendingEvents();
    return ParallelPassOutcome::Completed;
}

} // namespace corvane::engine
