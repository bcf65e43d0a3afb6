// Brisko's output read back, the poll of pending runs and the air-flow file,
// on synthetic data. Targets: a 100,000-row output file read under 0.5 s; 24
// per-step files of 10,000 rows loaded and saved (".nov" 188 MB) under 3 s; a
// poll of 4,800 pending runs under 20 ms; an air-flow file of 100,000 pipes x
// 24 steps (~90 MB) under 2 s.
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"
#include "model/Globals.h"
#include "project/ProjectFiles.h"
#include "ventilation/AirFlowFile.h"
#include "ventilation/BriskoLauncher.h"
#include "ventilation/BriskoReadBack.h"

namespace {

using namespace corvane;
using namespace corvane::ventilation;

// Data rows in the synthetic output text; the header line comes on top, so the text has kRows + 1
// lines.
constexpr int kRows = 100000;

std::string outputText() {
    // The header has ten tab-separated columns, the last being a note column that each row fills
    // with "x".
    std::string text = "asset_id\tus_node_id\tds_node_id\tq_pipe\tu\tq_vent\tp_up\tp_dn\tu_err\tnote\n";
    for (int i = 0; i < kRows; ++i) {
        const std::string n = std::to_string(i);
        // Row i runs pipe P<i> from N<i> to N<i+1>, with p_up counting down from 101325 and p_dn
        // one lower plus ".5". For example, i = 2 gives
        // "P2\tN2\tN3\t0.01234567\t0.5\t1.5e-05\t101323\t101322.5\t0.0001\tx".
        text += "P" + n + "\tN" + n + "\tN" + std::to_string(i + 1) + "\t0.01234567\t0.5\t1.5e-05\t" +
                std::to_string(101325 - i) + "\t" + std::to_string(101324 - i) + ".5\t0.0001\tx\n";
    }
    return text;
}

void BM_ReadOutputFile(benchmark::State& state) {
    // The text is built once, before the loop, so each timed pass measures only the parse of the
    // same 100,001 lines; DoNotOptimize keeps the parsed result alive so the call cannot be
    // dropped.
    const std::string text = outputText();
    for (auto _ : state) benchmark::DoNotOptimize(readBriskoOutput(text, "p_BKoutput_Net0000.txt"));
}
BENCHMARK(BM_ReadOutputFile)->Unit(benchmark::kMillisecond);

// A project of 10,000 pipes in a chain and 24 steps, its files in a
// temporary folder, and Brisko's 24 per-step output files.
void BM_LoadStepFilesAndSave(benchmark::State& state) {
    constexpr std::size_t pipes = 10000, steps = 24;
    // A fixed folder under the temporary directory. create_directories does nothing if it already
    // exists, and the folder is removed once the loop ends.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvane-bench-brisko";
    std::filesystem::create_directories(folder);
    auto& r = model::ProjectSetupRecord;
    // The shared setup record is cleared first, so only the fields set below differ from their
    // defaults.
    r = {};
    r.nPipes = pipes;
    // A chain of n pipes has n + 1 nodes.
    r.nNodes = pipes + 1;
    r.nSteps = steps;
    r.FlowVariation = true;
    r.BKPatmGround = 101325;
    // Joins a bare file name to the temporary folder; every record file below is named through it.
    const auto file = [&](const char* name) { return (folder / name).string(); };
    r.GasFlowRecordFile.assignUtf8(file("p_GasFlow.pix"));
    r.NodeVariedRecordFile.assignUtf8(file("p.nov"));
    r.NodeFixedRecordFile.assignUtf8(file("p.nof"));
    r.NetworkRecordFile.assignUtf8(file("p.net"));
    r.BKRootDir.assignUtf8(folder.string());
    model::CurrentProjectRecord.ProjectFile.assignUtf8(file("p.cvp"));
    project::writeProjectFile();
    model::PipeLayout.assign(pipes, {});
    model::NodeFixed.assign(pipes + 1, {});
    // NodeVaried is a node-by-step table. PipeLoadedPar gets one column more than there are steps.
    model::NodeVaried.assign(pipes + 1, steps);
    model::PipeLoadedPar.assign(pipes, steps + 1);
    // Nodes are named N0..N10000 and pipes P0..P9999, the same names the step files below use.
    for (std::size_t n = 0; n <= pipes; ++n) model::NodeFixed[n].Name.assign("N" + std::to_string(n));
    for (std::size_t p = 0; p < pipes; ++p) model::PipeLayout[p].PipeName.assign("P" + std::to_string(p));
    std::vector<std::string> paths;
    for (std::size_t j = 0; j < steps; ++j) {
        // The step files have nine columns with no note column, unlike outputText.
        std::string text = "asset_id\tus_node_id\tds_node_id\tq_pipe\tu\tq_vent\tp_up\tp_dn\tu_err\n";
        for (std::size_t p = 0; p < pipes; ++p)
            text += "P" + std::to_string(p) + "\tN" + std::to_string(p + 1) + "\tN" + std::to_string(p) +
                    "\t0.0123\t0.5\t1.5e-05\t101320\t101319.5\t0.0001\n";
        // The files are numbered by step, from "p_BKoutput_Net0000_dt_0.txt" to "..._dt_23.txt".
        paths.push_back(file(("p_BKoutput_Net0000_dt_" + std::to_string(j) + ".txt").c_str()));
        base::writeFileAtomic(paths.back(), text);
    }
    base::RecordingMessageSink sink;
    BriskoLoadOptions options;
    // Every timed pass loads the same 24 files, which were written before the loop.
    for (auto _ : state) benchmark::DoNotOptimize(GetBKoutput(paths, options, sink));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadStepFilesAndSave)->Unit(benchmark::kMillisecond);

void BM_PollPendingRuns(benchmark::State& state) {
    BriskoPendingRuns pending;
    // The eight per-run vectors are pushed together, so each holds 4,800 entries and index i
    // refers to the same run in all of them.
    for (int i = 0; i < 4800; ++i) {
        pending.BriskoPendingInput.push_back("/in/p_BKinput_Net" + std::to_string(i) + ".txt");
        pending.BriskoPendingOutput.push_back("/out/p_BKoutput_Net" + std::to_string(i) + ".txt");
        pending.BriskoPendingSentTime.push_back(0);
        pending.BriskoPendingFileAge.push_back(0);
        pending.BriskoPendingReceived.push_back(false);
        pending.startStamp.emplace_back();
        pending.lastSeen.emplace_back();
        pending.launches.emplace_back();
    }
    BriskoStartContext ctx;
    // stat is replaced by a function that returns a default FileStamp for any path, so the poll
    // reads no disk and only the walk over the pending runs is timed.
    ctx.stat = [](const std::string&) { return FileStamp{}; };
    for (auto _ : state) {
        // A fresh report each pass, so results do not pile up across iterations.
        BriskoRunReport report;
        // pending is not reset between passes; each poll sees the state the previous one left.
        Timer1Timer(pending, ctx, report);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_PollPendingRuns)->Unit(benchmark::kMillisecond);

void BM_WriteAirFlowFile(benchmark::State& state) {
    constexpr std::size_t pipes = 100000, steps = 24;
    // The record is not cleared here; fields not set below keep what earlier benchmarks left.
    auto& r = model::ProjectSetupRecord;
    r.nPipes = pipes;
    r.nSteps = steps;
    r.FlowVariation = true;
    r.TimeStepHours = 1;
    model::PipeLayout.assign(pipes, {});
    // The step loop fills columns 0..23 only; column 24 keeps its default.
    model::PipeLoadedPar.assign(pipes, steps + 1);
    for (std::size_t p = 0; p < pipes; ++p) {
        model::PipeLayout[p].PipeName.assign("P" + std::to_string(p));
        for (std::size_t j = 0; j < steps; ++j) {
            auto& e = model::PipeLoadedPar[p][j];
            // The flow grows linearly with the step: j = 0 gives 0.0123456789 and j = 23 gives
            // 0.2962962936.
            e.BKQg = 0.0123456789 * static_cast<double>(j + 1);
            // Pressures repeat every 1,000 pipes, with the upstream value always 0.5 above the
            // downstream one. For example, pipe 1234 gets 101091 and 101090.5.
            e.BKpUp = 101325 - static_cast<double>(p % 1000);
            e.BKpDw = 101324.5 - static_cast<double>(p % 1000);
            e.BKQgLoaded = true;
        }
    }
    // One path is overwritten on every pass and removed after the loop.
    const std::string path = (std::filesystem::temp_directory_path() / "corvane-bench-airflow.txt").string();
    for (auto _ : state) benchmark::DoNotOptimize(WriteCVairFlowFile(path, '.', 12, {}));
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteAirFlowFile)->Unit(benchmark::kMillisecond);

} // namespace
