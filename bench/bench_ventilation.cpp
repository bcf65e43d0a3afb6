// The ventilation link on synthetic data. Targets: the nets of 100,000 pipes
// with 1,000 break nodes under 0.1 s; the node layer and the vent total with
// every net selected under 50 ms; compaction of a 10,000-record register
// under 0.1 s; the list of a folder of 5,000 files under 0.1 s; vents of
// 100,000 nodes under 50 ms; their node file written and read under 0.5 s;
// the Brisko rows of 100,000 pipes under 1 s; 50 nets x 24 steps of a
// 10,000-pipe network (1,200 files, 240,000 rows) exported under 3 s.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "map/PickState.h"
#include "model/Globals.h"
#include "ventilation/AirFlowNets.h"
#include "ventilation/BriskoExport.h"
#include "ventilation/BriskoNames.h"
#include "ventilation/NodeVents.h"
#include "ventilation/RunRegister.h"
#include "project/ProjectFiles.h"

namespace {

using namespace corvane;
using namespace corvane::ventilation;

constexpr int kPipes = 100000;

// A random tree: pipe i runs from node i + 1 to a lower node; 3 % force mains.
AirFlowNetInput tree() {
    // The fixed seed makes every call return the same tree, so the benchmarks that call tree() and
    // treeModel() all see identical networks.
    std::mt19937 rng(7);
    AirFlowNetInput in;
    in.pipes.resize(kPipes);
    // leaving[n] lists the pipes whose upstream node is n. Node n ≥ 1 gets exactly one such pipe,
    // pipe n-1, and node 0 gets none.
    std::vector<std::vector<std::int32_t>> leaving(kPipes + 1);
    for (int i = 0; i < kPipes; ++i) {
        // The downstream node is drawn from max(0, i-20) to i, so it is always lower than the
        // upstream node i+1. This makes a tree rooted at node 0 with no cycles. For i = 5 the pipe
        // runs from node 6 to a node from 0 to 5.
        const int dw = std::uniform_int_distribution<int>(std::max(0, i - 20), i)(rng);
        // The fields used later are up, dw and boundary. About 3 in 100 pipes have boundary set.
        in.pipes[static_cast<std::size_t>(i)] = {i + 1, dw, rng() % 100 < 3, 0.01, 0.3, 0.3};
        leaving[static_cast<std::size_t>(i + 1)].push_back(i);
    }
    // The break nodes are 1, 98, 195, …, 1 + 999 * 97 = 96904. Each one adds its list of leaving
    // pipes, which holds a single pipe.
    for (int k = 0; k < 1000; ++k) in.breakPipes.push_back(leaving[static_cast<std::size_t>(1 + k * 97)]);
    return in;
}

void BM_BuildNets(benchmark::State& state) {
    const AirFlowNetInput in = tree();
    for (auto _ : state) benchmark::DoNotOptimize(buildAirFlowNets(in));
}
BENCHMARK(BM_BuildNets)->Unit(benchmark::kMillisecond);

void BM_NodeLayerAndVentTotal(benchmark::State& state) {
    const AirFlowNetInput in = tree();
    const AirFlowNets nets = buildAirFlowNets(in);
    model::ProjectSetupRecord.nPipes = kPipes;
    model::ProjectSetupRecord.nNodes = kPipes + 1;
    // Only each pipe's two node numbers are copied from the tree; every other field keeps its
    // default.
    model::PipeLayout.assign(kPipes, {});
    model::NodeFixed.assign(kPipes + 1, {});
    for (std::size_t i = 0; i < in.pipes.size(); ++i) {
        model::PipeLayout[i].UpNodeIDno = in.pipes[i].up;
        model::PipeLayout[i].DwNodeIDno = in.pipes[i].dw;
    }
    // Every net is selected, one flag per net that buildAirFlowNets returned.
    const std::vector<bool> all(nets.nets.size(), true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ventNodePoints(nets.netOfPipe, all));
        benchmark::DoNotOptimize(totalVentArea(nets.netOfPipe, all));
    }
}
BENCHMARK(BM_NodeLayerAndVentTotal)->Unit(benchmark::kMillisecond);

// The tree as a model with the first step's pipe lists and air areas.
void treeModel() {
    const AirFlowNetInput in = tree();
    model::ProjectSetupRecord.nPipes = kPipes;
    model::ProjectSetupRecord.nNodes = kPipes + 1;
    model::PipeLayout.assign(kPipes, {});
    model::NodeFixed.assign(kPipes + 1, {});
    // The model has one step for node records and two columns per pipe for the hydraulics.
    model::NodeVaried.assign(kPipes + 1, 1);
    model::GasHydraulics.assign(kPipes, 2);
    model::WaterHydraulics.assign(kPipes, 2);
    // The offsets give names of fixed width: nodes run from N1000000 to N1100000, and pipes from
    // P100000000 to P100099999.
    for (std::size_t n = 0; n <= kPipes; ++n) model::NodeFixed[n].Name.assign("N" + std::to_string(1000000 + n));
    for (std::size_t i = 0; i < in.pipes.size(); ++i) {
        auto& p = model::PipeLayout[i];
        p.PipeName.assign("P" + std::to_string(100000000 + i));
        p.UpNodeIDno = in.pipes[i].up;
        p.DwNodeIDno = in.pipes[i].dw;
        // Pipes flagged as boundary in the tree get type "P"; all others get "G".
        p.PipeType.assign(in.pipes[i].boundary ? "P" : "G");
        p.Width = p.Height = p.Di = 0.3;
        p.UpZ = 10.123;
        p.DwZ = 9.456;
        p.k_wet = 0.001;
        p.Slope = 0.012;
        p.Length = 42.125;
        model::GasHydraulics[i][0] = {};
        model::GasHydraulics[i][0].Ag = 0.05;
        model::GasHydraulics[i][0].AgMean = 0.052;
        model::WaterHydraulics[i][0].dwMean = 0.081;
        auto& up = model::NodeVaried[static_cast<std::size_t>(p.UpNodeIDno)][0];
        // Each node's list takes at most 21 pipes, and any more are left out. A node's outflow
        // list only ever gets pipe n-1, while the inflow list can fill up at nodes that many pipes
        // drain into.
        if (up.nQwFr < 21) up.QwFrNodePipes[up.nQwFr++] = static_cast<std::int32_t>(i);
        auto& dw = model::NodeVaried[static_cast<std::size_t>(p.DwNodeIDno)][0];
        if (dw.nQwTo < 21) dw.QwToNodePipes[dw.nQwTo++] = static_cast<std::int32_t>(i);
    }
}

// Target: vents for 100,000 nodes under 50 ms.
void BM_GenerateVents(benchmark::State& state) {
    treeModel();
    for (auto _ : state) generateNodeVents();
}
BENCHMARK(BM_GenerateVents)->Unit(benchmark::kMillisecond);

// Target: a node vent file of 100,000 lines written and read under 0.5 s.
void BM_NodeVentFile(benchmark::State& state) {
    treeModel();
    generateNodeVents();
    // The file lives in the system temporary folder and is overwritten on each iteration. It is
    // not removed afterwards.
    const std::string path = (std::filesystem::temp_directory_path() / "corvane-bench-nodes.prn").string();
    for (auto _ : state) {
        writeNodeVentFile(path, ',');
        // The write and the read are timed together, and the read's result is kept from being
        // optimised away.
        benchmark::DoNotOptimize(loadNodeVentFile(path));
    }
}
BENCHMARK(BM_NodeVentFile)->Unit(benchmark::kMillisecond);

// Target: the rows of one net of 100,000 pipes under 1 s.
void BM_BriskoRows(benchmark::State& state) {
    treeModel();
    generateNodeVents();
    std::string rows;
    for (auto _ : state) {
        // The string restarts from the heading on each iteration, so the bytes counter reports a
        // single pass.
        rows = briskoHeadingLine();
        for (std::size_t p = 0; p < kPipes; ++p) appendBriskoRows(rows, p, 0, 1.0, nullptr);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["bytes"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_BriskoRows)->Unit(benchmark::kMillisecond);

// Target: 50 nets x 24 steps of a 10,000-pipe network (1,200 files, 240,000
// rows) under 3 s, the run register read and written once.
void BM_ExportFiftyNetsTwentyFourSteps(benchmark::State& state) {
    constexpr std::size_t kNetPipes = 10000, kSteps = 24;
    const auto folder = std::filesystem::temp_directory_path() / "corvane-bench-brisko-export";
    // The folder is cleared first so that files left from an earlier run are not counted. Only the
    // input subfolder is created.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "input");
    auto& r = model::ProjectSetupRecord;
    // The whole record is reset before the counts and folders are set.
    r = {};
    r.nPipes = kNetPipes;
    r.nNodes = kNetPipes + 1;
    r.nSteps = kSteps;
    r.FlowVariation = true;
    r.BKRootDir.assignUtf8(folder.string());
    r.BKInputDir.assignUtf8((folder / "input").string());
    model::CurrentProjectRecord.ProjectFile.assignUtf8((folder / "North.cvp").string());
    model::PipeLayout.assign(kNetPipes, {});
    model::NodeFixed.assign(kNetPipes + 1, {});
    // Each pipe has kSteps + 1 columns, of which only the first kSteps are filled below.
    model::GasHydraulics.assign(kNetPipes, kSteps + 1);
    model::WaterHydraulics.assign(kNetPipes, kSteps + 1);
    // Pipe i runs from node i+1 to node i and belongs to net i % 50, so each of the 50 nets holds
    // 200 pipes.
    map::BriskoNetOfPipe.assign(kNetPipes, 0);
    for (std::size_t n = 0; n <= kNetPipes; ++n) {
        model::NodeFixed[n].Name.assign("N" + std::to_string(1000000 + n));
        model::NodeFixed[n].Avent = 0.01;
        model::NodeFixed[n].Zvent = 12.5;
        model::NodeFixed[n].Cdvent = 0.61;
        model::NodeFixed[n].Patm = 101325;
    }
    for (std::size_t i = 0; i < kNetPipes; ++i) {
        auto& p = model::PipeLayout[i];
        p.PipeName.assign("P" + std::to_string(100000000 + i));
        p.UpNodeIDno = static_cast<std::int32_t>(i + 1);
        p.DwNodeIDno = static_cast<std::int32_t>(i);
        p.PipeType.assign("G");
        p.Width = p.Height = p.Di = 0.3;
        p.UpZ = 10.123;
        p.DwZ = 9.456;
        p.Slope = 0.012;
        p.Length = 42.125;
        map::BriskoNetOfPipe[i] = static_cast<std::int32_t>(i % 50);
        for (std::size_t j = 0; j < kSteps; ++j) {
            // AgMean rises by 0.001 per step, from 0.052 at step 0 to 0.075 at step 23.
            model::GasHydraulics[i][j].AgMean = 0.052 + 0.001 * static_cast<double>(j);
            model::WaterHydraulics[i][j].dwMean = 0.081;
        }
    }
    BriskoExportRequest request;
    for (int n = 0; n < 50; ++n) request.nets.push_back(n);
    request.fromStep = 0;
    // The steps run from 0 to 23, both included.
    request.toStep = static_cast<int>(kSteps) - 1;
    std::size_t files = 0;
    // Only the file count of the last export is kept. Iterations(3) fixes the number of runs.
    for (auto _ : state) files = exportBriskoNets(request).files.size();
    state.counters["files"] = static_cast<double>(files);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ExportFiftyNetsTwentyFourSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CompactRegister(benchmark::State& state) {
    // The received names repeat from k = 9000 onward, so records 9000..9999 share names with
    // records 0..999. The exists check always answers true, so no record is dropped for a missing
    // file.
    RunRegister recs(10000);
    for (std::size_t k = 0; k < recs.size(); ++k) {
        recs[k].SentName.assign("/brisko/input/North_Net_BKinput_Net" + std::to_string(k) + ".txt");
        recs[k].ReceivedName.assign("/brisko/output/North_Net_BKoutput_Net" + std::to_string(k % 9000) + ".txt");
    }
    const FileExists exists = [](const std::string&) { return true; };
    for (auto _ : state) benchmark::DoNotOptimize(compactedRunRegister(recs, exists));
}
BENCHMARK(BM_CompactRegister)->Unit(benchmark::kMillisecond);

void BM_ListFolder(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "corvane-bench-brisko-list";
    std::filesystem::create_directories(folder);
    // The 5,000 files are empty: the odd-numbered 2,500 end in "_dt_1.txt" and the even-numbered
    // 2,500 in ".txt". alsoDiurnal asks for the first group to be listed as well.
    for (int k = 0; k < 5000; ++k)
        std::ofstream(folder / ("North_Net_BKoutput_Net" + std::to_string(k) + (k % 2 ? "_dt_1.txt" : ".txt")));
    BriskoListFilter f;
    f.alsoDiurnal = true;
    for (auto _ : state) benchmark::DoNotOptimize(briskoFileList(folder.string(), "North Net", f));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);

} // namespace
