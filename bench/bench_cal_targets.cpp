// The calibration targets on synthetic data. Targets: with 1,000 target rows,
// showing (the target file loaded into the grid), saving, exporting and
// importing each under 0.3 s; resolving 1,000 target names against 100,000
// pipes under 50 ms.
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "automation/AutoCal.h"
#include "automation/CalTargets.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "model/Globals.h"
#include "project/CalTargets.h"

namespace {

using namespace corvane;

// One target row per record; 1,000 rows in all.
constexpr std::size_t kRows = 1000;
constexpr std::uint32_t kPipes = 100000;

// Called before each file is named. It creates the folder if it is missing, and the files written
// into it stay after the run.
std::string folder() {
    const auto dir = std::filesystem::temp_directory_path() / "corvane-bench-cal-targets";
    std::filesystem::create_directories(dir);
    return dir.string();
}

std::vector<model::CalTarget> targets() {
    std::vector<model::CalTarget> t(kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
        // Every third row, counting from row 0, is excluded, so 666 of the 1,000 rows are
        // included.
        t[i].TargetInclude = i % 3 != 0;
        // i * 97 stays below 100,000 for every row (at most 96,903), so the modulo never wraps and
        // the names p0, p97, p194, ... are all distinct. They use a lower-case "p", while the
        // pipes in BM_ResolveTargetNames are named with an upper-case "P".
        t[i].TargetName = "p" + std::to_string(i * 97 % kPipes);
        t[i].TargetComment = "measured " + std::to_string(i);
        t[i].TargetPweight = 1;
        for (std::size_t k = 0; k < 6; ++k) {
            // Targets grow with row and column, for example row 2, k = 3 gives 0.625. The actual
            // values depend on k only.
            t[i].cTarget[k] = 0.125 * static_cast<double>(i + k);
            t[i].cActual[k] = 0.5 * static_cast<double>(k);
        }
    }
    return t;
}

// A grid shown from a target file of kRows records.
automation::CalTargetGrid shownGrid(const std::string& file) {
    // A local sink, so any messages from the load are discarded with it.
    base::RecordingMessageSink sink;
    automation::CalTargetGrid grid;
    automation::loadCalTargets(grid, file, sink);
    return grid;
}

void BM_ShowTargets(benchmark::State& state) {
    // The separator is set only here; the later benchmarks in this file use whatever separator is
    // current.
    base::setDecimalSeparator('.');
    const std::string file = folder() + "/show.aca";
    project::writeCalTargetFile(file, targets());
    for (auto _ : state) benchmark::DoNotOptimize(shownGrid(file));
}
BENCHMARK(BM_ShowTargets)->Unit(benchmark::kMillisecond);

void BM_SaveTargets(benchmark::State& state) {
    const std::string file = folder() + "/save.aca";
    // The grid is loaded once, and each pass saves it back over the same file it came from.
    project::writeCalTargetFile(file, targets());
    automation::CalTargetGrid grid = shownGrid(file);
    base::RecordingMessageSink sink;
    for (auto _ : state) benchmark::DoNotOptimize(automation::SaveToAutCalFile(grid, file, sink));
}
BENCHMARK(BM_SaveTargets)->Unit(benchmark::kMillisecond);

void BM_ExportTargets(benchmark::State& state) {
    const std::string file = folder() + "/export.aca";
    project::writeCalTargetFile(file, targets());
    const automation::CalTargetGrid grid = shownGrid(file);
    base::RecordingMessageSink sink;
    // folder() runs inside the loop, so its directory check is part of each timed pass.
    for (auto _ : state) benchmark::DoNotOptimize(automation::exportCalTargets(grid, folder() + "/export.txt", sink));
}
BENCHMARK(BM_ExportTargets)->Unit(benchmark::kMillisecond);

void BM_ImportTargets(benchmark::State& state) {
    const std::string file = folder() + "/import.aca";
    project::writeCalTargetFile(file, targets());
    automation::CalTargetGrid grid = shownGrid(file);
    base::RecordingMessageSink sink;
    const std::string text = folder() + "/import.txt";
    // One export before the loop writes the text file that every pass imports.
    automation::exportCalTargets(grid, text, sink);
    for (auto _ : state) benchmark::DoNotOptimize(automation::importCalTargets(grid, text, file, sink));
}
BENCHMARK(BM_ImportTargets)->Unit(benchmark::kMillisecond);

void BM_ResolveTargetNames(benchmark::State& state) {
    model::PipeLayout.assign(kPipes, model::PipeLayoutType{});
    for (std::uint32_t p = 0; p < kPipes; ++p) model::PipeLayout[p].PipeName = "P" + std::to_string(p);
    model::ProjectSetupRecord.nPipes = kPipes;
    const std::vector<model::CalTarget> given = targets();
    base::RecordingMessageSink sink;
    for (auto _ : state) {
        // A copy of the given rows is restored outside the timing, so every timed resolve starts
        // from the same 1,000 targets.
        state.PauseTiming();
        model::CalTargets = given;
        // 1,000 fits the 16-bit count.
        model::CalTargetCount = static_cast<std::uint16_t>(kRows);
        state.ResumeTiming();
        benchmark::DoNotOptimize(engine::ResolveCalTargets(sink));
    }
}
BENCHMARK(BM_ResolveTargetNames)->Unit(benchmark::kMillisecond);

} // namespace
