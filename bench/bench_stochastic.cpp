// A stochastic series of a generated 1,000-pipe network with 24 hourly steps
// in flow-variation mode, 10 output points x 23 quantities (the factory
// parameter set; drawn values that stop a run of this network would end the
// series early and falsify the times): the series in one process ("--jobs 1") against one "cvtool run" per
// run, and the same series in worker processes ("--jobs W"). Every figure is
// the wall time of a whole cvtool process, as a user starts it.
//
// The targets: the serial series within 1.05 x (runs x one run); 8 workers
// on 8 cores at least 6 x faster than serial. CORVANE_BENCH_RUNS sets the
// runs of a series (default 24).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "GeneratedProject.h"
#include "SeriesProject.h"
#include "WholeProcess.h"
#include "automation/PlotPoints.h"
#include "automation/SeriesOutput.h"
#include "model/Globals.h"
#include "project/conversions/FlowConversion.h"

namespace {

using namespace corvane;

constexpr int kPipes = 1000;
constexpr int kSteps = 24;

int seriesRuns() {
    const char* text = std::getenv("CORVANE_BENCH_RUNS");
    const int runs = text ? std::atoi(text) : 24;
    return runs > 0 ? runs : 24;
}

std::filesystem::path folder() { return std::filesystem::temp_directory_path() / "corvane-bench-stochastic"; }

// The project and its output points; built once in a
// child process (the model globals of this one stay untouched).
bool buildProject() { return benchsupport::buildFlowVariationProject(folder(), kPipes, kSteps); }

bool projectReady() {
    static const bool ready = benchsupport::inChildProcess(buildProject);
    return ready;
}

// Wall seconds of one cvtool process; negative when it failed.
double cvtool(std::vector<std::string> args) { return benchsupport::timedProcess(CORVANE_CVTOOL, std::move(args)); }

std::string projectFile() { return (folder() / "bench.cvp").string(); }

void BM_OneRun(benchmark::State& state) {
    if (!projectReady()) return state.SkipWithError("the project could not be built");
    for (auto _ : state) {
        const double s = cvtool({"run", projectFile(), "--runs", "1", "--seed", "7"});
        if (s < 0) return state.SkipWithError("cvtool run failed");
        state.SetIterationTime(s);
    }
}

void BM_Series(benchmark::State& state) {
    if (!projectReady()) return state.SkipWithError("the project could not be built");
    const int runs = seriesRuns();
    for (auto _ : state) {
        const double s = cvtool({"stochastic", projectFile(), "--runs", std::to_string(runs), "--seed", "7", "--jobs",
                                 std::to_string(state.range(0)), "--out", (folder() / "series.txt").string()});
        if (s < 0) return state.SkipWithError("cvtool stochastic failed");
        state.SetIterationTime(s);
        state.counters["s per run"] = s / runs;
    }
    state.counters["runs"] = runs;
}

// One flow-variation data line of 100 points x 23 quantities x 96 steps,
// from arrays as a run leaves them (target: under 50 ms).
void BM_FlowVarLine(benchmark::State& state) {
    constexpr std::size_t pipes = 100, steps = 96;
    model::ProjectSetupRecord.nPipes = pipes;
    model::ProjectSetupRecord.nSteps = steps;
    model::PipeLayout.assign(pipes, {});
    for (std::size_t p = 0; p < pipes; ++p) {
        model::PipeLayout[p].PipeName.assign("P" + std::to_string(p));
        model::PipeLayout[p].UpNodeIDno = static_cast<std::int32_t>(p);
    }
    model::VarParEnd.assign(pipes, steps + 1);
    model::VarParCstartPlot.assign(pipes, steps + 1);
    model::WaterHydraulics.assign(pipes, steps + 1);
    model::NodeVaried.assign(pipes, steps);
    for (std::size_t p = 0; p < pipes; ++p)
        for (std::size_t j = 0; j < steps; ++j) {
            model::VarParEnd[p][j].SH2Sdisw = 1.0 + 1e-3 * static_cast<double>(p * steps + j);
            model::WaterHydraulics[p][j].Qw = 1e-4 * static_cast<double>(j);
        }
    std::vector<model::PlotPointsFvar> points(pipes);
    for (std::size_t i = 0; i < pipes; ++i) {
        points[i].PipeNumber = static_cast<std::uint32_t>(i);
        points[i].WhereAreWe = static_cast<std::uint8_t>(i % 2);
        for (auto& b : points[i].Parameter) b = true;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string line = automation::flowVarLine(points);
        bytes = line.size();
        benchmark::DoNotOptimize(line.data());
    }
    state.counters["line kB"] = static_cast<double>(bytes) / 1000.0;
}

BENCHMARK(BM_FlowVarLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneRun)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Series)->Arg(1)->Arg(8)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
