// A whole run ("Run once") of a generated 10,000-pipe network: a tree of
// gravity sewers with 50 pumping stations (a wet-well chamber and a rising
// main each), a diurnal flow at every node and a wastewater of 600 g COD/m3
// with 40 g/m3 of sulfate, converted into a project and run by the run
// command as the main window runs it. Each benchmark runs the project fresh
// (the hydraulics computed and the cache written) or again with the cache
// (the hydraulics read back), for 24 hourly and for 96 quarter-hourly steps
// of one day.
//
// Every run is made in a process of its own, as `cvtool run` makes it. Beside
// the time of the run command each benchmark reports the CPU time of that
// process ("cpu s"), its peak resident memory ("peak MB") and the bytes of
// the model arrays the run holds ("arrays MB": the per-pipe-and-step and
// per-node blocks, the profiles and the per-pipe records). The targets: a
// full 24-step run under 30 s on one core, with a peak within 1.2 x the
// arrays. bench/README.md has the figures.
//
// CORVANE_BENCH_KEEP=DIR keeps the generated projects in DIR (one folder per
// step count) for profiling `cvtool run` on them; CORVANE_BENCH_PIPES=N
// generates N pipes instead of 10,000.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "GeneratedProject.h"
#include "GeneratedSewer.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "engine/hydraulics/IterationBounds.h"
#include "engine/quality/PipeGraph.h"
#include "engine/quality/RecordingEngineHost.h"
#include "engine/quality/RunCommands.h"
#include "model/Globals.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/conversions/FlowConversion.h"
#include "project/conversions/MatterConversion.h"

namespace {

using namespace corvane;
using benchsupport::QuietBuilderUi;
using benchsupport::generatedFlowFile;
using benchsupport::generatedSewerLinkFile;
using benchsupport::stepHeader;

constexpr int kPipes = 10000;

// The pipes of the generated network: kPipes, or CORVANE_BENCH_PIPES.
int pipeCount() {
    const char* given = std::getenv("CORVANE_BENCH_PIPES");
    const int pipes = given != nullptr ? std::atoi(given) : 0;
    return pipes > 0 ? pipes : kPipes;
}


// A septic-prone wastewater at every node: total COD split into its
// components, sulfate as a load, the pH.
std::string generatedMatterFile(int steps) {
    std::string text = "Node\tComponent\tUnit\tAverage" + stepHeader(steps) + "\r\n";
    const auto line = [&](const std::string& node, const char* keyword, const char* unit, const std::string& value) {
        text += node + "\t" + keyword + "\t" + unit + "\t" + value;
        for (int k = 0; k < steps; ++k) text += "\t" + value;
        text += "\r\n";
    };
    for (const model::NodeFixedType& node : model::NodeFixed) {
        const std::string name(node.Name.view());
        line(name, "cod", "g/m3", "600");
        line(name, "so4", "g/m3", "40");
        line(name, "ph", "-", "7.4");
    }
    return text;
}

std::filesystem::path projectFolder(int steps) {
    if (const char* keep = std::getenv("CORVANE_BENCH_KEEP"))
        return std::filesystem::path(keep) / ("full-run-" + std::to_string(steps));
    return std::filesystem::temp_directory_path() / ("corvane-bench-full-run-" + std::to_string(steps));
}

// Writes the link, flow and matter files and converts them into
// "bench.cvp"; true when every conversion succeeded.
bool buildProject(const std::filesystem::path& folder, int steps) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    base::setDecimalSeparator('.');
    QuietBuilderUi ui;
    ui.chosenFile = (folder / "links.txt").string();
    base::writeFileAtomic(ui.chosenFile, generatedSewerLinkFile(pipeCount()));
    if (project::createProjectFile((folder / "bench.cvp").string(), ui) != project::CommandResult::Done) return false;
    if (project::ConvertLinkFile(ui, false) != project::ConversionResult::Converted) return false;
    ui.chosenFile = (folder / "flows.txt").string();
    base::writeFileAtomic(ui.chosenFile, generatedFlowFile(steps));
    if (project::ConvertFlowFile(ui, false, true) != project::ConversionResult::Converted) return false;
    ui.chosenFile = (folder / "matter.txt").string();
    base::writeFileAtomic(ui.chosenFile, generatedMatterFile(steps));
    return project::ConvertMatterFile(ui, false, true) == project::ConversionResult::Converted;
}

// The project of a step count, built once in a child process.
bool projectReady(int steps) {
    static std::map<int, bool> ready;
    const auto it = ready.find(steps);
    if (it != ready.end()) return it->second;
    const std::filesystem::path folder = projectFolder(steps);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(buildProject(folder, steps) ? 0 : 1);
    int status = 1;
    if (child > 0) ::waitpid(child, &status, 0);
    return ready[steps] = child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}


template <class Array>
double blockBytes(const Array& a) {
    return static_cast<double>(a.all().size_bytes());
}

template <class Vector>
double vectorBytes(const Vector& v) {
    return static_cast<double>(v.size() * sizeof(typename Vector::value_type));
}

// The model arrays a run holds, in bytes: the per-pipe-and-step and per-node
// blocks, the profiles, and the per-pipe and per-node records.
double modelArrayBytes() {
    double bytes = blockBytes(model::WaterHydraulics) + blockBytes(model::GasHydraulics) +
                   blockBytes(model::VarParCstart) + blockBytes(model::VarParEnd) +
                   blockBytes(model::VarParCstartPlot) + blockBytes(model::PipeFlowPar) +
                   blockBytes(model::PipeLoadedPar) + blockBytes(model::NodeVaried) + blockBytes(model::runInflow) +
                   blockBytes(model::runSource) +
                   blockBytes(model::WallShear) + blockBytes(model::StepCorrosionMax) +
                   blockBytes(model::StepCorrosionMean) + blockBytes(model::StepVwMean) +
                   blockBytes(model::StepVgMean) + blockBytes(model::StepDepthMean) +
                   blockBytes(model::backwardGasSteps);
    for (const auto& row : model::GasWater) bytes += vectorBytes(row);
    bytes += vectorBytes(model::PipeLayout) + vectorBytes(model::PipeResults) + vectorBytes(model::PipeVar) +
             vectorBytes(model::NodeFixed) + vectorBytes(model::CalcOrder) + vectorBytes(model::PipeCheckCodes);
    return bytes;
}

// The moment the run command reaches the process pass.
class PassTimingHost : public engine::RecordingEngineHost {
public:
    std::chrono::steady_clock::time_point passStart = std::chrono::steady_clock::now();
    void setMainProgressText(const std::string& text) override {
        RecordingEngineHost::setMainProgressText(text);
        if (text == "Calculating processes") passStart = std::chrono::steady_clock::now();
    }
};

struct PassTimes {
    double passSeconds = 0;     // from the process pass to the end of the run
    double pipeSeconds = 0;     // the pipes' own times added up (several threads only)
    double criticalSeconds = 0; // the longest chain of them in the pipe graph
    double savedBytes = 0;      // the most the pass's saves held at once (several threads only)
};

// One run command on the project; `fresh` forces the hydraulics to be
// computed (the cache stamp cleared, as "Force recalculation" does).
bool runOnce(const std::string& projectFile, bool fresh, std::uint32_t threads, PassTimes* times = nullptr) {
    QuietBuilderUi ui;
    if (project::openProjectFile(projectFile, ui) != project::CommandResult::Done) return false;
    if (fresh) project::ForceRecalc();
    model::RunCount = 1;
    engine::RunContext run;
    run.parallel.threads = threads;
    PassTimingHost host;
    host.RunStartTime = base::now();
    engine::RunCommandOptions options;
    options.seed = 1;
    const bool ok = engine::RunIt(run, host, options) && !model::RunAborted && host.messages().empty();
    if (times != nullptr) {
        times->passSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - host.passStart).count();
        const std::vector<double>& costs = run.parallel.pipeSeconds;
        times->pipeSeconds = 0;
        for (const double c : costs) times->pipeSeconds += c;
        if (!costs.empty()) times->criticalSeconds = engine::criticalPathCost(engine::buildProcessPassGraph(), costs);
        times->savedBytes = static_cast<double>(run.parallel.savedBytesPeak);
    }
    return ok;
}

// What a run in its own process reports back.
struct RunReport {
    bool ok = false;
    double seconds = 0;     // wall time of the run command
    double cpuSeconds = 0;  // user and system time of the process
    double peakBytes = 0;   // peak resident memory of the process
    double arrayBytes = 0;  // the model arrays after the run
    double pipes = 0, steps = 0;
    double warningSeconds = 0; // the warnings added after the run (warnings variant)
    double passLength = 0;     // the process pass: the lengths of its pipes added up, m
    double criticalLength = 0; // the longest chain of those lengths in the pipe graph, m
    PassTimes pass;            // the process pass's own times
};

// The work of the process pass, pipe by pipe, and the longest chain of it in
// the dependency graph of the pass: the share of the pass no number of
// threads can shorten. A pipe's work is taken as its length (every step
// integrates it reach by reach; the pipe's CalcTime counts whole seconds
// only). The restriction lists are gone after the run; the generated network
// has none.
void passCosts(RunReport& r) {
    const engine::PipeGraph graph = engine::buildProcessPassGraph();
    std::vector<double> costs(graph.order.size(), 0.0);
    for (std::size_t k = 0; k < graph.order.size(); ++k)
        if (graph.order[k] < model::PipeLayout.size()) costs[k] = model::PipeLayout[graph.order[k]].Length;
    r.passLength = 0;
    for (const double c : costs) r.passLength += c;
    r.criticalLength = engine::criticalPathCost(graph, costs);
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// Runs the project in a child process, as `cvtool run` would run it alone:
// the peak memory is that of this run only.
// Adds a warning for every pipe step of the run's project, each twice as the
// passes of a run give them, through the run's own warning list; the seconds
// it took.
double warnEveryPipeStep() {
    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t pipes = model::ProjectSetupRecord.nPipes;
    const std::uint32_t steps = model::ProjectSetupRecord.nSteps;
    for (int pass = 0; pass < 2; ++pass)
        for (std::uint32_t step = 0; step < steps; ++step)
            for (std::uint32_t pipe = 0; pipe < pipes; ++pipe)
                engine::addRunWarning(engine::iterationBoundWarning(pipe, step, "normal depth", 1000));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

RunReport runInChild(const std::string& projectFile, bool fresh, bool warnings = false, std::uint32_t threads = 1) {
    RunReport report;
    int channel[2];
    if (::pipe(channel) != 0) return report;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        RunReport r;
        const auto start = std::chrono::steady_clock::now();
        r.ok = runOnce(projectFile, fresh, threads, &r.pass);
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (warnings) r.warningSeconds = warnEveryPipeStep();
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        r.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        r.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0; // kB on Linux
        r.arrayBytes = modelArrayBytes();
        r.pipes = model::ProjectSetupRecord.nPipes;
        r.steps = model::ProjectSetupRecord.nSteps;
        if (r.ok) passCosts(r);
        const bool written = ::write(channel[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    if (child > 0) {
        if (::read(channel[0], &report, sizeof report) != static_cast<ssize_t>(sizeof report)) report.ok = false;
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    ::close(channel[0]);
    return report;
}

void BM_FullRun(benchmark::State& state) {
    const int steps = static_cast<int>(state.range(0));
    const bool fresh = state.range(1) != 0;
    if (!projectReady(steps)) {
        state.SkipWithError("the generated project could not be converted");
        return;
    }
    const std::string projectFile = (projectFolder(steps) / "bench.cvp").string();
    if (!fresh && !runInChild(projectFile, true).ok) { // the cache to read
        state.SkipWithError("the run failed");
        return;
    }
    RunReport last;
    for (auto _ : state) {
        last = runInChild(projectFile, fresh);
        if (!last.ok) {
            state.SkipWithError("the run failed");
            break;
        }
        state.SetIterationTime(last.seconds);
    }
    const double megabyte = 1024.0 * 1024.0;
    state.counters["pipes"] = last.pipes;
    state.counters["steps"] = last.steps;
    state.counters["cpu s"] = last.cpuSeconds;
    state.counters["arrays MB"] = last.arrayBytes / megabyte;
    state.counters["peak MB"] = last.peakBytes / megabyte;
    state.counters["peak/arrays"] = last.arrayBytes > 0 ? last.peakBytes / last.arrayBytes : 0;
}

// The run from the cache with a warning on every pipe step: the time of the
// run and of its warnings, and the share of the warnings in the whole
// ("warnings %"), which stays under 1 %.
void BM_FullRunWarnings(benchmark::State& state) {
    const int steps = static_cast<int>(state.range(0));
    if (!projectReady(steps)) {
        state.SkipWithError("the generated project could not be converted");
        return;
    }
    const std::string projectFile = (projectFolder(steps) / "bench.cvp").string();
    if (!runInChild(projectFile, true).ok) {
        state.SkipWithError("the run failed");
        return;
    }
    RunReport last;
    for (auto _ : state) {
        last = runInChild(projectFile, false, true);
        if (!last.ok) {
            state.SkipWithError("the run failed");
            break;
        }
        state.SetIterationTime(last.seconds + last.warningSeconds);
    }
    const double total = last.seconds + last.warningSeconds;
    state.counters["pipes"] = last.pipes;
    state.counters["steps"] = last.steps;
    state.counters["run s"] = last.seconds;
    state.counters["warnings s"] = last.warningSeconds;
    state.counters["warnings %"] = total > 0 ? 100 * last.warningSeconds / total : 0;
}

} // namespace

// Arguments: steps, fresh (1) or with the cache (0). Each run is timed in
// its own process (the time of the run command, not of the process start).
BENCHMARK(BM_FullRun)
    ->ArgNames({"steps", "fresh"})
    ->Args({24, 1})
    ->Args({24, 0})
    ->Args({96, 1})
    ->Args({96, 0})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

// Argument: steps.
// The fresh run on 1, 2, 4 and 8 threads side by side, with the process
// pipe lengths it integrates ("pass m"), the longest chain of them in its
// dependency graph ("critical m") and the speed-up that chain allows the
// pass at most ("limit x" = pass m / critical m); the seconds from the
// process pass to the end of the run ("pass s"), and on several threads the
// pipes' own seconds added up ("pipes s") and their longest chain in the
// graph ("critical s").
void BM_FullRunThreads(benchmark::State& state) {
    const int steps = static_cast<int>(state.range(0));
    const auto threads = static_cast<std::uint32_t>(state.range(1));
    if (!projectReady(steps)) {
        state.SkipWithError("the generated project could not be converted");
        return;
    }
    const std::string projectFile = (projectFolder(steps) / "bench.cvp").string();
    RunReport last;
    for (auto _ : state) {
        last = runInChild(projectFile, true, false, threads);
        if (!last.ok) {
            state.SkipWithError("the run failed");
            break;
        }
        state.SetIterationTime(last.seconds);
    }
    state.counters["cpu s"] = last.cpuSeconds;
    state.counters["peak MB"] = last.peakBytes / (1024.0 * 1024.0);
    state.counters["pass m"] = last.passLength;
    state.counters["critical m"] = last.criticalLength;
    state.counters["limit x"] = last.criticalLength > 0 ? last.passLength / last.criticalLength : 0;
    state.counters["pass s"] = last.pass.passSeconds;
    state.counters["pipes s"] = last.pass.pipeSeconds;
    state.counters["critical s"] = last.pass.criticalSeconds;
    state.counters["saves MB"] = last.pass.savedBytes / (1024.0 * 1024.0);
}

BENCHMARK(BM_FullRunThreads)
    ->ArgNames({"steps", "threads"})
    ->ArgsProduct({{24, 96}, {1, 2, 4, 8}})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

BENCHMARK(BM_FullRunWarnings)
    ->ArgNames({"steps"})
    ->Arg(24)
    ->Arg(96)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);
