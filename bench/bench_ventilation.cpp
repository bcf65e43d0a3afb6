// The ventilation link on synthetic data. Targets: the nets of 100,000 pipes
// with 1,000 break nodes under 0.1 s; the node layer and the vent total with
// every net selected under 50 ms; compaction of a 10,000-record register
// under 0.1 s; the list of a folder of 5,000 files under 0.1 s.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "model/Globals.h"
#include "ventilation/AirFlowNets.h"
#include "ventilation/BriskoNames.h"
#include "ventilation/RunRegister.h"

namespace {

using namespace corvane;
using namespace corvane::ventilation;

constexpr int kPipes = 100000;

// A random tree: pipe i runs from node i + 1 to a lower node; 3 % force mains.
AirFlowNetInput tree() {
    std::mt19937 rng(7);
    AirFlowNetInput in;
    in.pipes.resize(kPipes);
    std::vector<std::vector<std::int32_t>> leaving(kPipes + 1);
    for (int i = 0; i < kPipes; ++i) {
        const int dw = std::uniform_int_distribution<int>(std::max(0, i - 20), i)(rng);
        in.pipes[static_cast<std::size_t>(i)] = {i + 1, dw, rng() % 100 < 3, 0.01, 0.3, 0.3};
        leaving[static_cast<std::size_t>(i + 1)].push_back(i);
    }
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
    model::PipeLayout.assign(kPipes, {});
    model::NodeFixed.assign(kPipes + 1, {});
    for (std::size_t i = 0; i < in.pipes.size(); ++i) {
        model::PipeLayout[i].UpNodeIDno = in.pipes[i].up;
        model::PipeLayout[i].DwNodeIDno = in.pipes[i].dw;
    }
    const std::vector<bool> all(nets.nets.size(), true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ventNodePoints(nets.netOfPipe, all));
        benchmark::DoNotOptimize(totalVentArea(nets.netOfPipe, all));
    }
}
BENCHMARK(BM_NodeLayerAndVentTotal)->Unit(benchmark::kMillisecond);

void BM_CompactRegister(benchmark::State& state) {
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
    for (int k = 0; k < 5000; ++k)
        std::ofstream(folder / ("North_Net_BKoutput_Net" + std::to_string(k) + (k % 2 ? "_dt_1.txt" : ".txt")));
    BriskoListFilter f;
    f.alsoDiurnal = true;
    for (auto _ : state) benchmark::DoNotOptimize(briskoFileList(folder.string(), "North Net", f));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);

} // namespace
