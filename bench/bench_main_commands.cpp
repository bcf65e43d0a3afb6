// The main window's heavier commands. Targets: "Save modifications before
// run" of 100,000 pipes x 24 steps within twice a plain copy of the two files
// it writes (BM_CopyNetworkAndFlowFiles); the chart of a 2,000-pipe path of 50
// points per pipe under 50 ms, drawing excluded.
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/FileIO.h"
#include "map/PathChart.h"
#include "model/Globals.h"
#include "project/MainCommands.h"
#include "project/ProjectFiles.h"

namespace {

using namespace corvane;

// These sizes give 100,000 pipes with 24 steps each.
constexpr std::size_t kPipes = 100000;
constexpr std::size_t kSteps = 24;

// A project of 100,000 pipes whose every start state carries an inflow, with
// its network and flow files written once.
struct LargeProject {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvane-bench-main-commands";
    std::string net, flw;
    LargeProject() {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The live model is reset to a default ModelData, so globals left by other benchmarks do
        // not leak in. The destructor resets it again.
        model::liveModel() = model::ModelData{};
        auto& r = model::ProjectSetupRecord;
        r.nPipes = kPipes;
        r.nSteps = kSteps;
        net = (folder / "p_links.net").string();
        flw = (folder / "p_flows.flw").string();
        // Stores both file paths in the setup record, so saveModificationsBeforeRun writes into
        // the temporary folder.
        project::storeName(r.NetworkRecordFile, net);
        project::storeName(r.FlowRecordFile, flw);
        model::CurrentProjectRecord.ProjectFile.assign((folder / "p.cvp").string());
        model::PipeLayout.assign(kPipes, model::PipeLayoutType{});
        for (std::size_t p = 0; p < kPipes; ++p) model::PipeLayout[p].Length = 10 + static_cast<double>(p % 50);
        // Each pipe gets kSteps + 1 = 25 start-state entries.
        model::VarParCstart.assign(kPipes, kSteps + 1);
        for (auto row : model::VarParCstart)
            for (auto& e : row) e.Qw = 0.001;
        // Saving once in the constructor makes both files exist before any timing.
        // BM_CopyNetworkAndFlowFiles needs them to read, and the MB counter needs them to measure.
        project::saveModificationsBeforeRun();
    }
    ~LargeProject() {
        std::filesystem::remove_all(folder);
        model::liveModel() = model::ModelData{};
    }
};

void BM_SaveModifications(benchmark::State& state) {
    LargeProject project;
    for (auto _ : state) project::saveModificationsBeforeRun();
    // MB is the combined size of the two written files, in millions of bytes.
    state.counters["MB"] = static_cast<double>(base::fileSize(project.net) + base::fileSize(project.flw)) / 1e6;
}
// Iterations(3) fixes the run count at three.
BENCHMARK(BM_SaveModifications)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyNetworkAndFlowFiles(benchmark::State& state) {
    LargeProject project;
    // This is the baseline: each file is read whole and written atomically beside it as ".copy".
    for (auto _ : state)
        for (const std::string& f : {project.net, project.flw}) base::writeFileAtomic(f + ".copy", base::readWholeFile(f));
}
BENCHMARK(BM_CopyNetworkAndFlowFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PathChart(benchmark::State& state) {
    constexpr std::size_t pipes = 2000, points = 50;
    model::liveModel() = model::ModelData{};
    model::PipeLayout.assign(pipes, model::PipeLayoutType{});
    // Every pipe gets two PipeFlowPar entries. There are pipes + 1 nodes, each with one NodeVaried
    // step, so pipe p runs from node p to node p + 1.
    model::PipeFlowPar.assign(pipes, 2);
    model::GasWater.assign(pipes, {});
    model::NodeFixed.assign(pipes + 1, model::NodeFixedType{});
    model::NodeVaried.assign(pipes + 1, 1);
    std::vector<std::int32_t> path;
    for (std::size_t p = 0; p < pipes; ++p) {
        auto& l = model::PipeLayout[p];
        // A length of points - 1 = 49 with dx = 1 pairs with the 50 cells, whose SH2Sdisw values
        // run from 0 to 49.
        l.Length = static_cast<double>(points - 1);
        l.UpNodeIDno = static_cast<std::int32_t>(p);
        l.DwNodeIDno = static_cast<std::int32_t>(p + 1);
        // UpZ falls by 0.05 per pipe, and each pipe drops 0.04 along its own length.
        l.UpZ = 100 - static_cast<double>(p) * 0.05;
        l.DwZ = l.UpZ - 0.04;
        l.Height = 1;
        model::PipeFlowPar[p][0].dx = 1;
        model::GasWater[p].assign(points, model::GasWaterVar{});
        for (std::size_t k = 0; k < points; ++k) model::GasWater[p][k].SH2Sdisw = static_cast<float>(k);
        model::NodeFixed[p].Vtot = 1;
        path.push_back(static_cast<std::int32_t>(p));
    }
    std::size_t drawn = 0;
    for (auto _ : state) {
        // Each iteration builds one chart for each of two variables. drawn keeps the size of the
        // last chart.
        for (const int variable : {3, 20}) {
            const map::PathChart c = map::flowPathChart(path, variable, 0, true, 0);
            drawn = c.values.size();
            benchmark::DoNotOptimize(c.values.data());
        }
    }
    state.counters["points"] = static_cast<double>(drawn);
    // Clears the model again, so the 2,000-pipe chain does not reach later benchmarks.
    model::liveModel() = model::ModelData{};
}
BENCHMARK(BM_PathChart)->Unit(benchmark::kMillisecond);

} // namespace
