// The shared edit operations on large networks: removing 1,000 listed pipes
// of 100,000 (steady) and of 10,000 (24 steps), 100 single appends in a row,
// the invariant check of 100,000 pipes, the split of 1,000 pipes of 100,000
// (one node each, the removal of the pipes split included) and a node move.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../tests/support/ChainNetwork.h"
#include "editing/LayoutEdits.h"
#include "editing/NetworkEdits.h"
#include "map/PickState.h"
#include "model/Globals.h"

namespace {

using namespace corvane;

void sizeNetwork(std::size_t pipes, std::size_t steps) { testing::buildChainNetwork(pipes, steps); }

std::vector<std::int32_t> everyNth(std::size_t pipes, std::size_t count) {
    std::vector<std::int32_t> listed;
    for (std::size_t i = 0; i < count; ++i) listed.push_back(static_cast<std::int32_t>(i * (pipes / count)));
    return listed;
}

void RemoveListedPipes(benchmark::State& state) {
    const auto pipes = static_cast<std::size_t>(state.range(0));
    const auto steps = static_cast<std::size_t>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        sizeNetwork(pipes, steps);
        const auto listed = everyNth(pipes, 1000);
        state.ResumeTiming();
        benchmark::DoNotOptimize(editing::RemovePipes(listed));
    }
}
BENCHMARK(RemoveListedPipes)->Args({100000, 1})->Args({10000, 24})->Unit(benchmark::kMillisecond)->Iterations(3);

void HundredSingleAppends(benchmark::State& state) {
    const auto pipes = static_cast<std::size_t>(state.range(0));
    const auto steps = static_cast<std::size_t>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        sizeNetwork(pipes, steps);
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(editing::AppendPipes(1));
    }
}
BENCHMARK(HundredSingleAppends)->Args({100000, 1})->Args({10000, 24})->Unit(benchmark::kMillisecond)->Iterations(3);

void InvariantCheck(benchmark::State& state) {
    sizeNetwork(100000, 1);
    for (auto _ : state) benchmark::DoNotOptimize(editing::checkNetworkInvariants(model::liveModel()));
}
BENCHMARK(InvariantCheck)->Unit(benchmark::kMillisecond);

// The chain laid out along x, the pipe ends at their nodes.
void layOut() {
    auto& m = model::liveModel();
    for (std::size_t i = 0; i < m.PipeLayout.size(); ++i) {
        auto& p = m.PipeLayout[i];
        p.UpX = m.NodeFixed[i].X;
        p.DwX = m.NodeFixed[i + 1].X;
        p.UpY = p.DwY = 1;
        p.Length = 1;
        p.UpZ = 100 - static_cast<double>(i) * 0.001;
        p.DwZ = p.UpZ - 0.001;
        p.Slope = 0.001;
    }
}

void SplitThousandPipes(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        sizeNetwork(100000, 1);
        layOut();
        // The split list as 1,000 map picks leave it: one new node halfway along each pipe.
        auto& m = model::liveModel();
        for (const std::int32_t p : everyNth(100000, 1000)) {
            model::NodeFixedType node{};
            const std::string name = "S" + std::to_string(p);
            node.Name.assign(name);
            node.ID = static_cast<std::uint32_t>(m.NodeFixed.size());
            node.X = m.NodeFixed[static_cast<std::size_t>(p)].X + 0.5;
            node.Y = 1;
            m.NodeFixed.push_back(node);
            editing::SplitPipesList entry;
            entry.PipeNo = p;
            entry.NewNodesNumb.push_back(static_cast<std::int32_t>(node.ID));
            entry.NewNodesName.push_back(name);
            editing::PipesToSplit.push_back(entry);
        }
        m.NodeVaried.resize(m.NodeFixed.size(), m.NodeVaried.columns());
        m.ProjectSetupRecord.nNodes = static_cast<std::uint32_t>(m.NodeFixed.size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(editing::SplitPipes());
    }
}
BENCHMARK(SplitThousandPipes)->Unit(benchmark::kMillisecond)->Iterations(3);

void MoveNode(benchmark::State& state) {
    sizeNetwork(100000, 1);
    layOut();
    double x = 50000.25;
    for (auto _ : state) {
        x += 0.001;
        benchmark::DoNotOptimize(editing::MoveNode(50000, x, 2));
    }
}
BENCHMARK(MoveNode)->Unit(benchmark::kMillisecond);

} // namespace
