#include "engine/quality/ParallelAirFlows.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "base/Numbers.h"
#include "engine/hydraulics/IterationBounds.h"
#include "engine/quality/PipeGraph.h"
#include "model/Globals.h"

namespace corvane::engine {

namespace {

// A pass over pipes that wait for none: `pipes` by position.
PipeGraph independentPipes(std::vector<std::uint32_t> pipes) {
    PipeGraph graph;
    graph.waitsFor.resize(pipes.size());
    graph.releases.resize(pipes.size());
    graph.order = std::move(pipes);
    return graph;
}

// What each position of a pass left outside its rows: its warnings, and the
// exception it ended with.
struct PositionOutcomes {
    std::vector<RunWarningBuffer> warnings;
    std::vector<std::exception_ptr> failures;

    explicit PositionOutcomes(std::size_t n) : warnings(n), failures(n) {}

    // Runs `compute` for position k with its warnings kept apart; false when
    // it threw.
    template <class Compute>
    bool run(std::size_t k, Compute&& compute) {
        const RunWarningRedirect redirect(warnings[k]);
        try {
            compute();
            return true;
        } catch (...) {
            failures[k] = std::current_exception();
            return false;
        }
    }

    // Enters the warnings of the positions up to `failedAt` (the position
    // that failed, or the count when none did) in their order, the failing
    // one's included, and throws its exception again.
    void finish(std::size_t failedAt) {
        const std::size_t last = std::min(failedAt + 1, warnings.size());
        for (std::size_t k = 0; k < last; ++k) warnings[k].replay();
        if (failedAt < failures.size() && failures[failedAt]) std::rethrow_exception(failures[failedAt]);
    }
};

// A worker of the backwater air-flow pass: a hydraulics work of its own, on
// its own step clock and profile, computing as the run's work does.
struct AirWorker {
    // Held while a pipe computes here: a worker number belongs to one thread
    // at a time, and the lock orders the hand-over from one to the next.
    std::mutex busy;
    HydraulicsWork work;
    std::vector<model::BWhydraulicType> segments;
    std::uint32_t segmentCount = 0;

    explicit AirWorker(const HydraulicsWork& run) {
        work.CalculatingHydraulics = run.CalculatingHydraulics;
        work.FindHydJumps = run.FindHydJumps;
        work.keptProfiles = run.keptProfiles;
        work.passClock = true;
        work.ownSegments = &segments;
        work.ownSegmentCount = &segmentCount;
    }
};

// The profile the last pipe of the pass left in its worker's work.
struct LastProfile {
    std::vector<model::BWhydraulicType> segments;
    std::uint32_t segmentCount = 0;
    bool noGasSpace = false;
    double lastDistanceStep = 0;
};

void serialAirFlows(HydraulicsWork& work, const BackwaterProfileFunction& profile) {
    for (std::uint32_t k = 0; k < model::orderedPipeCount; ++k) PipeAirFlows(model::CalcOrder[k]);
    if (model::orderedPipeCount > 0) model::ProjectSetupRecord.CurrentTime = airFlowClockAfterLastStep();
    BackwaterAirFlow(work, profile);
}

} // namespace

void ComputePipeAirFlows(HydraulicsWork& work, const BackwaterProfileFunction& profile, std::uint32_t threads) {
    const std::uint32_t nPipes = model::ProjectSetupRecord.nPipes;
    if (threads < 2 || nPipes < 2) {
        serialAirFlows(work, profile);
        return;
    }
    std::vector<std::unique_ptr<AirWorker>> workers;
    std::optional<PipeGraph> uniform, backwater;
    std::optional<PositionOutcomes> first, second;
    std::uint32_t lastPipe = nPipes; // the last pipe with a backwater profile, nPipes for none
    try {
        std::vector<std::uint32_t> ordered(model::CalcOrder.begin(),
                                           model::CalcOrder.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                                     model::orderedPipeCount, model::CalcOrder.size())));
        std::vector<std::uint32_t> byIndex(nPipes);
        for (std::uint32_t p = 0; p < nPipes; ++p) byIndex[p] = p;
        uniform.emplace(independentPipes(std::move(ordered)));
        backwater.emplace(independentPipes(std::move(byIndex)));
        first.emplace(uniform->order.size());
        second.emplace(nPipes);
        workers.reserve(threads);
        for (std::uint32_t w = 0; w < threads; ++w) workers.push_back(std::make_unique<AirWorker>(work));
    } catch (const std::bad_alloc&) {
        serialAirFlows(work, profile);
        return;
    }

    // The uniform-flow air of the ordered pipes, each on its own clock.
    const std::size_t firstFailed = runPipeGraph(*uniform, threads, [&](std::size_t k, std::uint32_t) {
        return first->run(k, [&] { PipeAirFlows(uniform->order[k]); });
    });
    first->finish(firstFailed);
    if (!uniform->order.empty()) model::ProjectSetupRecord.CurrentTime = airFlowClockAfterLastStep();

    // The backwater air of every pipe, each worker with its own profile.
    for (std::uint32_t p = nPipes; p-- > 0;)
        if (hasBackwaterAirFlow(p)) {
            lastPipe = p;
            break;
        }
    LastProfile last;
    const std::size_t secondFailed = runPipeGraph(*backwater, threads, [&](std::size_t k, std::uint32_t w) {
        AirWorker& worker = *workers[w];
        const std::lock_guard<std::mutex> busy(worker.busy);
        const auto p = static_cast<std::uint32_t>(k);
        const bool computed = second->run(k, [&] { BackwaterPipeAirFlow(worker.work, profile, p); });
        if (computed && p == lastPipe) {
            last.segments = worker.segments;
            last.segmentCount = worker.segmentCount;
            last.noGasSpace = worker.work.BWnoGasSpace;
            last.lastDistanceStep = worker.work.lastDistanceStep;
        }
        return computed;
    });
    for (const auto& worker : workers) {
        work.profilesComputed += worker->work.profilesComputed;
        work.profilesReplayed += worker->work.profilesReplayed;
    }
    second->finish(secondFailed);
    if (lastPipe < nPipes) {
        work.BWsegments() = std::move(last.segments);
        work.BWsegmentCount() = last.segmentCount;
        work.BWnoGasSpace = last.noGasSpace;
        work.lastDistanceStep = last.lastDistanceStep;
    }
}

SideBySide sideBySideOnThreads(std::uint32_t threads, PassProgress* progress) {
    return [threads, progress](std::size_t n, const std::vector<std::vector<std::uint32_t>>* waitsFor,
                               const std::function<void(std::size_t, std::uint32_t)>& item) {
        std::vector<std::uint32_t> positions(n);
        for (std::size_t k = 0; k < n; ++k) positions[k] = static_cast<std::uint32_t>(k);
        PipeGraph graph = independentPipes(std::move(positions));
        if (waitsFor != nullptr && waitsFor->size() == n) {
            graph.waitsFor = *waitsFor;
            for (std::size_t k = 0; k < n; ++k)
                for (const std::uint32_t before : graph.waitsFor[k])
                    graph.releases[before].push_back(static_cast<std::uint32_t>(k));
        }
        bool done = false;
        std::mutex mutex;
        std::condition_variable doneSignal;
        std::thread runner([&] {
            runPipeGraph(graph, threads, [&](std::size_t k, std::uint32_t worker) {
                item(k, worker);
                return true;
            });
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
            doneSignal.notify_one();
        });
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (doneSignal.wait_for(lock, std::chrono::milliseconds(40), [&] { return done; })) break;
            }
            if (progress != nullptr) {
                progress->setElapsedText("Time passed: " + base::formatF(progress->secondsSinceRunStart(), 8, 1,
                                                                         base::decimalSeparator()));
                progress->processPendingEvents();
            }
        }
        runner.join();
    };
}

} // namespace corvane::engine
