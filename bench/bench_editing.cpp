// The shared edit operations on large networks: removing 1,000 listed pipes
// of 100,000 (steady) and of 10,000 (24 steps), 100 single appends in a row,
// and the invariant check of 100,000 pipes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../tests/support/ChainNetwork.h"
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

} // namespace
