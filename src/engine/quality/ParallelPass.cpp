#include "engine/quality/ParallelPass.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "base/DateTime.h"
#include "base/Numbers.h"
#include "base/ThreadBudget.h"
#include "engine/hydraulics/IterationBounds.h"
#include "engine/numerics/Numerics.h"
#include "engine/quality/PassPipes.h"
#include "engine/quality/PipeGraph.h"
#include "engine/quality/RunDriver.h"
#include "model/Globals.h"

namespace corvane::engine {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(40);

// The memory the saves of the pipes a pass holds unsettled may take, per
// worker: what the pass adds to a run on one thread is this and a context
// per worker.
constexpr std::uint64_t kSavedBytesPerWorker = 28ull << 20;

// One worker of the process pass: its context (GraphWorker) and its pipe
// computer.
struct PassWorker : GraphWorker {
    std::unique_ptr<PipeComputer> computer;

    PassWorker(RunContext& run, const PipeComputerFactory& make) : GraphWorker(run) { computer = make(context); }
};

} // namespace

ParallelPassOutcome runParallelProcessPass(RunContext& run, const PipeScratch& start, std::uint32_t threads,
                                           EngineHost& host, bool showProgress, const PipeComputerFactory& make,
                                           std::uint32_t& resumeAt) {
    const auto& r = model::ProjectSetupRecord;
    resumeAt = 0;
    // Sized now, so that no worker's mark resizes the shared marks.
    if (!run.assignedAir.sized(model::PipeLayout.size(), r.nSteps)) run.assignedAir.reset(model::PipeLayout.size(), r.nSteps);
    const std::uint64_t budget = savesBudget(run, threads, sizeof(PassWorker));
    if (budget == 0) return ParallelPassOutcome::NotStarted;
    std::vector<std::unique_ptr<PassWorker>> workers;
    PipeGraph graph;
    GraphLimit limit;
    std::optional<PassPipes> pipes;
    try {
        workers.reserve(threads);
        for (std::uint32_t w = 0; w < threads; ++w) workers.push_back(std::make_unique<PassWorker>(run, make));
        graph = buildProcessPassGraph();
        std::vector<PipeRows> writes(graph.order.size());
        for (std::size_t k = 0; k < graph.order.size(); ++k) writes[k] = processPassWrites(graph.order[k]);
        pipes.emplace(std::move(writes), run, limit);
    } catch (const std::bad_alloc&) {
        return ParallelPassOutcome::NotStarted;
    }
    limit.budget = budget;
    const std::size_t n = graph.order.size();
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> finishedPipes{0};
    run.parallel.pipeSeconds.assign(n, 0.0);

    const auto work = [&](std::size_t k, std::uint32_t w) {
        if (stop.load(std::memory_order_acquire)) return true;
        PassWorker& worker = *workers[w];
        const std::lock_guard<std::mutex> busy(worker.busy);
        RunContext& ctx = worker.context;
        const std::uint32_t p = graph.order[k];
        pipes->save(k, run);
        start.restore(ctx);
        const std::uint64_t profilesBefore = ctx.hydraulics.profilesComputed;
        const double started = base::now();
        const auto clockStart = std::chrono::steady_clock::now();
        bool computed = true;
        {
            const RunWarningRedirect redirect(pipes->warnings(k));
            try {
                clearArithmeticFlags();
                std::uint64_t steps = 0;
                worker.computer->computePipe(p, steps);
                checkArithmetic("process pass");
            } catch (...) {
                clearArithmeticFlags();
                computed = false;
            }
        }
        model::PipeResults[p].CalcTime = base::now() - started;
        run.parallel.pipeSeconds[k] = std::chrono::duration<double>(std::chrono::steady_clock::now() - clockStart).count();
        pipes->record(k, worker, profilesBefore, computed);
        worker.keepScratch(k);
        finishedPipes.fetch_add(1, std::memory_order_release);
        return computed;
    };

    const double pipeCount = static_cast<double>(std::max<std::uint32_t>(r.nPipes, 1));
    const std::size_t failedAt = runGraphKeepingHostLive(graph, threads, work, host, stop, &limit, [&] {
        if (!showProgress) return;
        const double share = static_cast<double>(finishedPipes.load(std::memory_order_acquire)) / pipeCount;
        host.setProgressPosition(static_cast<int>(base::roundHalfEven(share * host.progressMaximum())));
        host.setElapsedText(timePassedText(host.secondsSinceRunStart()));
    });
    // Every pipe ended with a release on the count; acquiring it here orders
    // all they wrote before what follows.
    (void)finishedPipes.load(std::memory_order_acquire);
    run.parallel.savedBytesPeak = pipes->savedPeak();

    // A pipe that failed leaves the arrays as a pass on one thread finds them
    // there; the caller goes on from it.
    if (!pipes->finish(run, failedAt, resumeAt)) return ParallelPassOutcome::Failed;
    // The run's context goes on (into the backward gas pass) with what the
    // last pipe computed left in it, as after a pass on one thread.
    restoreLastScratch(run, workers);
    host.processPendingEvents();
    return stop.load() ? ParallelPassOutcome::Aborted : ParallelPassOutcome::Completed;
}

std::uint64_t savesBudget(const RunContext& run, std::uint32_t threads, std::uint64_t workerSize) {
    // The workers' contexts and the saves come on top of what the run holds;
    // the pass starts only when they fit well within the free memory.
    const std::uint64_t available =
        run.parallel.availableMemory > 0 ? run.parallel.availableMemory : base::availableMemoryBytes();
    const std::uint64_t workerBytes =
        workerSize + run.hydraulics.BWsegments().size() * sizeof(model::BWhydraulicType);
    std::uint64_t budget = kSavedBytesPerWorker * threads;
    if (available > 0) {
        if (threads * workerBytes > available / 4) return 0;
        budget = std::min(budget, available / 4);
    }
    if (run.parallel.savedBytesBudget > 0) budget = run.parallel.savedBytesBudget;
    return std::max<std::uint64_t>(budget, 1);
}

void GraphWorker::keepScratch(std::size_t k) {
    if (scratchPosition != SIZE_MAX && k < scratchPosition) return;
    scratchPosition = k;
    scratch = PipeScratch::capture(context);
    cells.BackwardGasCells = context.backwardGas.BackwardGasCells;
    cells.cellCount = context.backwardGas.cellCount;
}

GraphWorker::GraphWorker(RunContext& run) : context(run) {
    HydraulicsWork& h = context.hydraulics;
    h.ownSegments = &segments;
    h.ownSegmentCount = &segmentCount;
    h.HydJumpList.clear();
    h.progress = nullptr;
    context.assignedAir.marks.clear();
    context.assignedAir.shared = &run.assignedAir;
    segments = run.hydraulics.BWsegments();
    segmentCount = run.hydraulics.BWsegmentCount();
}

std::size_t runGraphKeepingHostLive(const PipeGraph& graph, std::uint32_t threads,
                                    const std::function<bool(std::size_t, std::uint32_t)>& work, EngineHost& host,
                                    std::atomic<bool>& stop, GraphLimit* limit, const std::function<void()>& poll) {
    std::size_t failedAt = graph.order.size();
    bool graphDone = false;
    std::mutex mutex;
    std::condition_variable doneSignal;
    std::thread graphThread([&] {
        const std::size_t result = runPipeGraph(graph, threads, work, limit);
        const std::lock_guard<std::mutex> lock(mutex);
        failedAt = result;
        graphDone = true;
        doneSignal.notify_one();
    });
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (doneSignal.wait_for(lock, kPollInterval, [&] { return graphDone; })) break;
        }
        poll();
        host.processPendingEvents();
        if (model::RunAborted) stop.store(true, std::memory_order_release);
    }
    graphThread.join();
    return failedAt;
}

} // namespace corvane::engine
