#include "engine/quality/ParallelPass.h"
#include "engine/quality/PassSnapshot.h"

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
#include "engine/quality/PipeGraph.h"
#include "engine/quality/RunDriver.h"
#include "model/Globals.h"

namespace corvane::engine {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
constexpr auto kPollInterval = std::chrono::milliseconds(40);

// What one pipe left outside its rows, entered in calculation order after the pass.
struct PipeOutcome {
    bool computed = false;
    double stepTime = 0;
    RunWarningBuffer warnings;
    std::vector<std::array<double, 3>> jumps;
};

// One worker of the process pass: its context (GraphWorker), its pipe
// computer and the profile of the latest pipe (in calculation order) it
// computed one for.
struct PassWorker : GraphWorker {
    std::unique_ptr<PipeComputer> computer;
    std::size_t profilePosition = kNone;
    std::vector<model::BWhydraulicType> profile;
    std::uint32_t profileCount = 0;
    // The working values the latest pipe (in calculation order) of this
    // worker left in its context, and that pipe's position.
    std::size_t scratchPosition = kNone;
    PipeScratch scratch;

    PassWorker(RunContext& run, const PipeComputerFactory& make) : GraphWorker(run) { computer = make(context); }
};

} // namespace

ParallelPassOutcome runParallelProcessPass(RunContext& run, const PipeScratch& start, std::uint32_t threads,
                                           EngineHost& host, bool showProgress, const PipeComputerFactory& make) {
    const auto& r = model::ProjectSetupRecord;
    // Sized now, so that no worker's mark resizes the shared marks.
    if (!run.assignedAir.sized(model::PipeLayout.size(), r.nSteps)) run.assignedAir.reset(model::PipeLayout.size(), r.nSteps);
    // The snapshot and the workers' contexts come on top of what the run
    // holds; they are taken only when they fit well within the free memory.
    const std::uint64_t available =
        run.parallel.availableMemory > 0 ? run.parallel.availableMemory : base::availableMemoryBytes();
    const std::uint64_t workerBytes = sizeof(RunContext) + run.hydraulics.BWsegments().size() * sizeof(model::BWhydraulicType);
    if (available > 0 && PassSnapshot::bytesNeeded(run) + threads * workerBytes > available / 2)
        return ParallelPassOutcome::NotStarted;
    std::optional<PassSnapshot> before;
    std::vector<std::unique_ptr<PassWorker>> workers;
    try {
        before.emplace(run);
        workers.reserve(threads);
        for (std::uint32_t w = 0; w < threads; ++w) workers.push_back(std::make_unique<PassWorker>(run, make));
    } catch (const std::bad_alloc&) {
        return ParallelPassOutcome::NotStarted;
    }
    const PipeGraph graph = buildProcessPassGraph();
    const std::size_t n = graph.order.size();
    std::vector<PipeOutcome> outcomes(n);
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> finishedPipes{0};
    run.parallel.pipeSeconds.assign(n, 0.0);

    const auto work = [&](std::size_t k, std::uint32_t w) {
        if (stop.load(std::memory_order_acquire)) return true;
        PassWorker& worker = *workers[w];
        const std::lock_guard<std::mutex> busy(worker.busy);
        RunContext& ctx = worker.context;
        PipeOutcome& outcome = outcomes[k];
        const std::uint32_t p = graph.order[k];
        start.restore(ctx);
        const std::uint64_t profilesBefore = ctx.hydraulics.profilesComputed;
        const double started = base::now();
        const auto clockStart = std::chrono::steady_clock::now();
        bool computed = true;
        {
            const RunWarningRedirect redirect(outcome.warnings);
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
        }
        finishedPipes.fetch_add(1, std::memory_order_release);
        return computed;
    };

    const double pipes = static_cast<double>(std::max<std::uint32_t>(r.nPipes, 1));
    const std::size_t failedAt = runGraphKeepingHostLive(graph, threads, work, host, stop, [&] {
        if (!showProgress) return;
        const double share = static_cast<double>(finishedPipes.load(std::memory_order_acquire)) / pipes;
        host.setProgressPosition(static_cast<int>(base::roundHalfEven(share * host.progressMaximum())));
        host.setElapsedText(timePassedText(host.secondsSinceRunStart()));
    });
    // Every pipe ended with a release on the count; acquiring it here orders
    // all they wrote before what follows.
    (void)finishedPipes.load(std::memory_order_acquire);

    if (failedAt < n) {
        before->restore(run);
        return ParallelPassOutcome::Failed;
    }
    // The pipes' own leftovers in calculation order.
    for (PipeOutcome& outcome : outcomes) {
        if (!outcome.computed) continue;
        outcome.warnings.replay();
        run.hydraulics.HydJumpList.insert(run.hydraulics.HydJumpList.end(), outcome.jumps.begin(), outcome.jumps.end());
        model::ProjectSetupRecord.CurrentTime = outcome.stepTime;
        run.hydraulics.StepTime = outcome.stepTime;
    }
    // The run's context goes on (into the backward gas pass) with what the
    // last pipe computed left in it, as after a pass on one thread.
    const PassWorker* last = nullptr;
    for (const auto& w : workers)
        if (w->scratchPosition != kNone && (last == nullptr || w->scratchPosition > last->scratchPosition))
            last = w.get();
    if (last != nullptr) last->scratch.restore(run);
    const PassWorker* latest = nullptr;
    for (const auto& w : workers)
        if (w->profilePosition != kNone && (latest == nullptr || w->profilePosition > latest->profilePosition))
            latest = w.get();
    if (latest != nullptr) {
        run.hydraulics.BWsegments() = latest->profile;
        run.hydraulics.BWsegmentCount() = latest->profileCount;
    }
    host.processPendingEvents();
    return stop.load() ? ParallelPassOutcome::Aborted : ParallelPassOutcome::Completed;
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
                                    std::atomic<bool>& stop, const std::function<void()>& poll) {
    std::size_t failedAt = graph.order.size();
    bool graphDone = false;
    std::mutex mutex;
    std::condition_variable doneSignal;
    std::thread graphThread([&] {
        const std::size_t result = runPipeGraph(graph, threads, work);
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
