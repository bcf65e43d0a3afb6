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
#include "engine/quality/PassRowSaves.h"
#include "engine/quality/PipeGraph.h"
#include "engine/quality/RunDriver.h"
#include "model/Globals.h"

namespace corvane::engine {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
constexpr auto kPollInterval = std::chrono::milliseconds(40);

// The memory the saves of the pipes a pass holds unsettled may take, per
// worker: what the pass adds to a run on one thread is this and a context
// per worker.
constexpr std::uint64_t kSavedBytesPerWorker = 24ull << 20;

// What one pipe left outside its rows, entered in calculation order after the
// pass, and the rows it may write as they stood before it ran, kept until it
// is settled.
struct PipeOutcome {
    bool computed = false;
    double stepTime = 0;
    RunWarningBuffer warnings;
    std::vector<std::array<double, 3>> jumps;
    PipeRows writes;
    SavedRows before;
    // The backwater profile the pipe computed last, if it computed one.
    bool profiled = false;
    std::vector<model::BWhydraulicType> profile;
    std::uint32_t profileCount = 0;
};

// One worker of the process pass: its context (GraphWorker) and its pipe
// computer.
struct PassWorker : GraphWorker {
    std::unique_ptr<PipeComputer> computer;
    // The working values the latest pipe (in calculation order) of this
    // worker left in its context, and that pipe's position.
    std::size_t scratchPosition = kNone;
    PipeScratch scratch;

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
    std::vector<PipeOutcome> outcomes;
    GraphLimit limit;
    try {
        workers.reserve(threads);
        for (std::uint32_t w = 0; w < threads; ++w) workers.push_back(std::make_unique<PassWorker>(run, make));
        graph = buildProcessPassGraph();
        outcomes.resize(graph.order.size());
        limit.bytes.resize(graph.order.size());
        for (std::size_t k = 0; k < graph.order.size(); ++k) {
            outcomes[k].writes = processPassWrites(graph.order[k]);
            limit.bytes[k] = SavedRows::bytesNeeded(outcomes[k].writes, run);
        }
    } catch (const std::bad_alloc&) {
        return ParallelPassOutcome::NotStarted;
    }
    const std::size_t n = graph.order.size();
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> finishedPipes{0};
    run.parallel.pipeSeconds.assign(n, 0.0);
    run.parallel.savedBytesPeak = 0;

    // A settled pipe can no longer be undone: its save goes, and its profile
    // becomes the latest the pass has settled (what model::BWsegments holds
    // after a pass on one thread that ended there).
    std::vector<model::BWhydraulicType> settledProfile;
    std::uint32_t settledProfileCount = 0;
    bool anyProfile = false;
    std::uint64_t savedBytes = 0;
    std::mutex savedMutex;
    limit.budget = budget;
    limit.settled = [&](std::size_t k) {
        PipeOutcome& outcome = outcomes[k];
        {
            const std::lock_guard<std::mutex> lock(savedMutex);
            savedBytes -= limit.bytes[k];
        }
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
        if (stop.load(std::memory_order_acquire)) return true;
        PassWorker& worker = *workers[w];
        const std::lock_guard<std::mutex> busy(worker.busy);
        RunContext& ctx = worker.context;
        PipeOutcome& outcome = outcomes[k];
        const std::uint32_t p = graph.order[k];
        outcome.before.take(outcome.writes, run);
        {
            // What the save really holds replaces the estimate it was admitted with.
            const std::lock_guard<std::mutex> lock(savedMutex);
            limit.bytes[k] = outcome.before.bytes();
            savedBytes += limit.bytes[k];
            run.parallel.savedBytesPeak = std::max(run.parallel.savedBytesPeak, savedBytes);
        }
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
        if (ctx.hydraulics.profilesComputed != profilesBefore) {
            outcome.profiled = true;
            outcome.profile.assign(worker.segments.begin(), worker.segments.end());
            outcome.profileCount = worker.segmentCount;
        }
        if (worker.scratchPosition == kNone || k > worker.scratchPosition) {
            worker.scratchPosition = k;
            worker.scratch = PipeScratch::capture(ctx);
        }
        finishedPipes.fetch_add(1, std::memory_order_release);
        return computed;
    };

    const double pipes = static_cast<double>(std::max<std::uint32_t>(r.nPipes, 1));
    const std::size_t failedAt = runGraphKeepingHostLive(graph, threads, work, host, stop, &limit, [&] {
        if (!showProgress) return;
        const double share = static_cast<double>(finishedPipes.load(std::memory_order_acquire)) / pipes;
        host.setProgressPosition(static_cast<int>(base::roundHalfEven(share * host.progressMaximum())));
        host.setElapsedText(timePassedText(host.secondsSinceRunStart()));
    });
    // Every pipe ended with a release on the count; acquiring it here orders
    // all they wrote before what follows.
    (void)finishedPipes.load(std::memory_order_acquire);

    // A pipe failed: every pipe from it on that has run is put back, the
    // latest first (two pipes that wrote the same rows are related, and ran
    // in calculation order), so that the arrays stand as a pass on one thread
    // found them at the failing pipe; the caller goes on from there.
    const std::size_t settledUpTo = failedAt < n ? failedAt : n;
    if (failedAt < n) {
        for (std::size_t k = n; k-- > failedAt;)
            if (outcomes[k].computed) outcomes[k].before.putBack(run);
        resumeAt = static_cast<std::uint32_t>(failedAt);
    }
    // The pipes' own leftovers in calculation order.
    for (std::size_t k = 0; k < settledUpTo; ++k) {
        PipeOutcome& outcome = outcomes[k];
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
    // The run's context goes on (into the backward gas pass) with what the
    // last pipe computed left in it, as after a pass on one thread.
    const PassWorker* last = nullptr;
    for (const auto& w : workers)
        if (w->scratchPosition != kNone && (last == nullptr || w->scratchPosition > last->scratchPosition))
            last = w.get();
    if (last != nullptr) last->scratch.restore(run);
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
