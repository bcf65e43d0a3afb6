// Ordering large networks numbered from the outfall upwards, the numbering
// that needs the most sweeps in index order.
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/hydraulics/OrderPipes.h"

namespace {

constexpr int kPipes = 100000;

struct Network {
    std::vector<std::int32_t> up, dw;
};

// Pipe k leaves node k + 1 and ends at the upstream node of pipe parent(k)
// (< k), or at the outfall node 0 for pipe 0: every pipe has a lower index
// than all pipes upstream of it.
template <class Parent>
Network reverseNumberedTree(Parent parent) {
    Network net;
    net.up.resize(kPipes);
    net.dw.resize(kPipes);
    for (int k = 0; k < kPipes; ++k) {
        net.up[static_cast<std::size_t>(k)] = k + 1;
        net.dw[static_cast<std::size_t>(k)] = k == 0 ? 0 : net.up[static_cast<std::size_t>(parent(k))];
    }
    return net;
}

void order(benchmark::State& state, const Network& net) {
    std::size_t ordered = 0;
    for (auto _ : state) {
        auto r = corvane::engine::orderPipesCore(net.up, net.dw);
        ordered = r.orderedCount;
        benchmark::DoNotOptimize(r.order.data());
    }
    if (ordered != static_cast<std::size_t>(kPipes)) state.SkipWithError("not every pipe was ordered");
    state.counters["pipes"] = kPipes;
}

// One long chain: one sweep per pipe.
void BM_OrderReversedChain(benchmark::State& state) {
    static const Network net = reverseNumberedTree([](int k) { return k - 1; });
    order(state, net);
}

// A main line of 50,000 pipes with a branch of one pipe at every node.
void BM_OrderReversedSpineTree(benchmark::State& state) {
    static const Network net = reverseNumberedTree([](int k) { return k % 2 == 1 ? k - 1 : k - 2; });
    order(state, net);
}

// Random junctions: each pipe drains into a random earlier pipe.
void BM_OrderReversedRandomTree(benchmark::State& state) {
    static const Network net = [] {
        std::mt19937 rng(12345u);
        return reverseNumberedTree([&rng](int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); });
    }();
    order(state, net);
}

} // namespace

BENCHMARK(BM_OrderReversedChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderReversedSpineTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderReversedRandomTree)->Unit(benchmark::kMillisecond);
