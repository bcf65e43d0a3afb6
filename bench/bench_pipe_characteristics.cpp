// The characteristics window's search, saved table and network checks on the
// generated 100,000-pipe network with results of the right shape (no run).
// Target: each under 0.2 s, drawing aside (the pressure pieces are timed with
// the search as the marks they hand to the map).
#include <filesystem>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"
#include "engine/quality/ReachSteps.h"
#include "engine/quality/ResultsCheck.h"
#include "engine/quality/RunContext.h"
#include "model/Globals.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/StartupRestore.h"
#include "reports/PipeCharacteristics.h"
#include "GeneratedProject.h"

namespace {

using namespace corvane;

// Holds the converted 100,000-pipe network with one step of random results; `ok` stays false if
// conversion or the results check fails, and every benchmark then skips instead of timing.
struct GeneratedResults {
    bool ok = false;
    engine::RunContext run;
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvane-bench-characteristics";
    GeneratedResults() {
        ok = benchsupport::convertGeneratedNetwork(folder, 100000);
        if (!ok) return;
        auto& r = model::ProjectSetupRecord;
        // One step is set before the arrays are sized, so every per-step array holds just step 0,
        // the step filled below.
        r.nSteps = 1;
        model::AllocateNetworkArrays(); // keeps the converted network, sizes the step arrays
        model::AllocatePipeStateArrays();
        model::AllocateNodeVaried();
        model::GasWater.resize(r.nPipes);
        engine::AllocateRunResults(run);
        // A fixed seed gives the same results on every run, so timings compare across runs.
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> u(0, 1);
        for (std::size_t i = 0; i < r.nPipes; ++i) {
            model::WaterHydraulics.at(i, 0).Qw = u(rng) * 0.1;
            model::WaterHydraulics.at(i, 0).VwMean = u(rng);
            model::WallShear.at(i, 0) = static_cast<float>(u(rng) * 3);
            // Upstream pressure lies between 101300 and 101325 Pa.
            model::PipeLoadedPar.at(i, 0).BKpUp = 101300 + u(rng) * 25;
            // A pipe's two ends differ by up to 1 Pa: up to 10 pieces.
            model::PipeLoadedPar.at(i, 0).BKpDw = model::PipeLoadedPar.at(i, 0).BKpUp - u(rng);
            model::PipeResults[i].CalcTime = u(rng) * 1e-5;
        }
        // Each pipe gets the reference velocity -1.0.
        model::PipeRefVelocity.assign(r.nPipes, -1.0);
        model::FlowFactor = 1;
        model::NetworkLoaded = true;
        // The run is recorded first, and `ok` then takes the answer of `resultsAvailable`, so a
        // network the checks would refuse is never timed.
        engine::recordCompletedRun();
        ok = engine::resultsAvailable();
    }
    // Removing the folder also removes the table that `BM_SavedTable` writes into it.
    ~GeneratedResults() { std::filesystem::remove_all(folder); }
};

GeneratedResults& generated() {
    // A function-local static: the first benchmark that calls this builds the network, and every
    // later benchmark reuses it.
    static GeneratedResults results;
    return results;
}

template <typename F>
void timed(benchmark::State& state, F&& f) {
    // `generated()` is called here, before the timed loop, so the one-time build is never counted
    // in any iteration.
    if (!generated().ok) {
        state.SkipWithError("the generated network could not be prepared");
        return;
    }
    // `DoNotOptimize` keeps each result alive, so the compiler cannot drop a call whose value is
    // otherwise unused.
    for (auto _ : state) benchmark::DoNotOptimize(f());
}

reports::SearchOptions searchOptions() {
    reports::SearchOptions o;
    o.criteria = reports::readCriteria({}, reports::CriteriaUse::Search, false, '.');
    // A fixed date makes the search independent of the clock.
    o.now = base::encodeDate(2020, 1, 1);
    return o;
}

void BM_Search(benchmark::State& state) {
    timed(state, [] { return reports::findPipes(searchOptions()).pipes.size(); });
}
void BM_SearchWithPressureColours(benchmark::State& state) {
    timed(state, [] {
        // The options are built inside the lambda, so their cost is timed with the search; the
        // marks are made from this same search result.
        const reports::SearchOptions o = searchOptions();
        return reports::selectionMarks(reports::findPipes(o), o, true, 0).size();
    });
}
void BM_SavedTable(benchmark::State& state) {
    timed(state, [] {
        // Each iteration writes the same file again, overwriting the last copy.
        return reports::savePipeTable((generated().folder / "pipes.txt").string(), {}, {true, true, true, true}, false,
                                      0, '.');
    });
}
void BM_FlowLosses(benchmark::State& state) {
    timed(state, [] { return reports::flowLossMarks('.').size(); });
}
void BM_SlowPipes(benchmark::State& state) {
    timed(state, [] { return reports::slowPipes(0.1, true, 0, '.').lines.size(); });
}
void BM_StepUps(benchmark::State& state) {
    timed(state, [] { return reports::invertSteps(true, 0).count; });
}
void BM_HeightDecreases(benchmark::State& state) {
    timed(state, [] { return reports::heightDecreases().count; });
}
void BM_BadPipes(benchmark::State& state) {
    timed(state, [] { return reports::badPipes({1, 1, 0, 0, 0}, 0).count; });
}
void BM_CircularFlow(benchmark::State& state) {
    timed(state, [] { return reports::circularFlowCheck().marks.size(); });
}

// Three fixed iterations keep the total time bounded on this large network.
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchWithPressureColours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SavedTable)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FlowLosses)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SlowPipes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StepUps)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HeightDecreases)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BadPipes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CircularFlow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
