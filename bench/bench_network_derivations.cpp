// The derivations of the network conversion on a generated network of 100,000
// pipes: flow dividers and overflows, the node table with its neighbour lists
// and overlaps, full-flow capacities, drops and junction angles. Target: the
// whole chain well under 2 s.
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "model/FixedLists.h"
#include "model/Globals.h"
#include "model/SortedNameList.h"
#include "project/DropsAndDividers.h"
#include "project/FullFlowCapacity.h"
#include "project/NodeTable.h"

namespace {

using corvane::model::MessageList;
using corvane::model::NodeFixedType;
using corvane::model::PipeLayoutType;
using corvane::model::PipeShapeType;

constexpr int kPipes = 100000;

PipeLayoutType newPipe(int k) {
    PipeLayoutType p{};
    p.PipeName = "P" + std::to_string(k);
    p.PipeID = k;
    p.PipeType = std::string_view("G");
    p.HDownDropToPipe = -1;
    p.EnergyLossToPipe = -1;
    p.FlowQdivider = 1.0;
    p.CountFlowDividing = 1;
    p.HasUpstrDrop.fill(-1);
    p.HasUpstreamAngel.fill(-1);
    p.DivPipes.fill(-1);
    p.AngelToUpstrPipe.fill(-1.0);
    p.k_wet = 0.0015;
    return p;
}

struct Node {
    std::string name;
    double x, y, z;
};

// A branching gravity network draining to one outfall: node k + 1 is placed
// next to a random earlier node and drained by pipe k into it; every tenth
// node gets a second outgoing pipe (a division, some of them raised as an
// overflow), a few pipes are force mains, and the sections mix circles,
// rectangles, trapezoids and one custom table. Names use mixed letter case.
std::vector<PipeLayoutType> generatedNetwork() {
    std::mt19937 rng(20240611u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Node> nodes{{"Outfall", 0, 0, 0}};
    std::vector<PipeLayoutType> pipes;
    pipes.reserve(kPipes);
    const char* shapes[] = {"circ", "CIRC", "rect", "trapez", "Egg", ""};
    while (static_cast<int>(pipes.size()) < kPipes) {
        const std::size_t parent = rng() % nodes.size();
        const Node down = nodes[parent]; // a copy: the vector grows below
        const double angle = 6.283185307179586 * unit(rng);
        const double length = 20 + 60 * unit(rng);
        Node up{(nodes.size() % 2 ? "mh" : "MH") + std::to_string(nodes.size()), down.x + length * std::cos(angle),
                down.y + length * std::sin(angle), down.z + 0.002 * length + 0.05 * unit(rng)};
        nodes.push_back(up);
        const int outlets = nodes.size() % 10 == 0 ? 2 : 1;
        for (int o = 0; o < outlets && static_cast<int>(pipes.size()) < kPipes; ++o) {
            PipeLayoutType p = newPipe(static_cast<int>(pipes.size()));
            p.UpNodeName = up.name;
            p.DwNodeName = o == 0 ? down.name : nodes[rng() % nodes.size()].name;
            p.UpX = up.x;
            p.UpY = up.y;
            p.UpZ = up.z + (o == 1 && unit(rng) < 0.3 ? 0.8 : 0.0);
            p.DwX = down.x;
            p.DwY = down.y;
            p.DwZ = down.z + (unit(rng) < 0.2 ? 0.5 : 0.0);
            p.Length = length;
            p.Slope = (p.UpZ - p.DwZ) / length;
            p.Di = 0.2 + 0.8 * unit(rng);
            p.Width = p.Di;
            p.Height = p.Di * 1.2;
            p.PipeShape = std::string_view(shapes[rng() % 6]);
            p.ShapeNo = 0;
            if (unit(rng) < 0.01) p.PipeType = std::string_view("P");
            pipes.push_back(p);
        }
    }
    return pipes;
}

PipeShapeType eggTable() {
    PipeShapeType s{};
    s.nCuts = 3;
    s.Hw = {0, 0.5, 1.0};
    s.Bw = {0.5, 1.0, 0.5};
    s.Aw = {0, 0.375, 0.75};
    s.Pw = {0.5, 1.71, 3.41};
    return s;
}

void derive(benchmark::State& state, const std::vector<PipeLayoutType>& pristine) {
    const std::vector<PipeShapeType> shapes{eggTable()};
    std::vector<std::string> lines;
    std::uint32_t count = 0;
    std::size_t nodeCount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<PipeLayoutType> pipes = pristine;
        std::vector<NodeFixedType> nodes;
        corvane::model::SortedNameList names;
        lines.clear();
        count = 0;
        const MessageList log{lines, count};
        state.ResumeTiming();

        corvane::project::findFlowDividers(pipes, 0.5, log);
        nodeCount = corvane::project::buildNodeTable(pipes, nodes, names, log);
        corvane::project::calcFullFlowCapacity(pipes, shapes, log);
        corvane::project::calcDropsAndAngles(pipes, 0.025, log);
        benchmark::DoNotOptimize(pipes.data());
        benchmark::DoNotOptimize(nodes.data());
    }
    state.counters["pipes"] = static_cast<double>(pristine.size());
    state.counters["nodes"] = static_cast<double>(nodeCount);
    state.counters["logLines"] = static_cast<double>(count);
}

void BM_DeriveGeneratedNetwork(benchmark::State& state) {
    static const std::vector<PipeLayoutType> network = generatedNetwork();
    derive(state, network);
}

// The worst case of the pairwise scans: every pipe ends at one node, all
// nodes at one place (every neighbour and overlap list overflows).
void BM_DeriveOneJunctionAtOnePlace(benchmark::State& state) {
    static const std::vector<PipeLayoutType> network = [] {
        std::vector<PipeLayoutType> pipes;
        pipes.reserve(kPipes);
        for (int k = 0; k < kPipes; ++k) {
            PipeLayoutType p = newPipe(k);
            p.UpNodeName = "S" + std::to_string(k);
            p.DwNodeName = std::string_view("Sink");
            p.UpZ = 1.0;
            p.Slope = 0.01;
            p.Di = 0.3;
            pipes.push_back(p);
        }
        return pipes;
    }();
    derive(state, network);
}

// The steps one by one, each on the network as the steps before it leave it.
enum class Step { Dividers, NodeTable, Capacities, DropsAndAngles };

void step(benchmark::State& state, Step which) {
    static const std::vector<PipeLayoutType> network = generatedNetwork();
    const std::vector<PipeShapeType> shapes{eggTable()};
    std::vector<std::string> lines;
    std::uint32_t count = 0;
    const MessageList log{lines, count};
    std::vector<PipeLayoutType> prepared = network;
    std::vector<NodeFixedType> nodes;
    corvane::model::SortedNameList names;
    if (which != Step::Dividers) corvane::project::findFlowDividers(prepared, 0.5, log);
    if (which == Step::DropsAndAngles) {
        corvane::project::buildNodeTable(prepared, nodes, names, log);
        corvane::project::calcFullFlowCapacity(prepared, shapes, log);
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<PipeLayoutType> pipes = prepared;
        state.ResumeTiming();
        switch (which) {
        case Step::Dividers: corvane::project::findFlowDividers(pipes, 0.5, log); break;
        case Step::NodeTable: corvane::project::buildNodeTable(pipes, nodes, names, log); break;
        case Step::Capacities: corvane::project::calcFullFlowCapacity(pipes, shapes, log); break;
        case Step::DropsAndAngles: corvane::project::calcDropsAndAngles(pipes, 0.025, log); break;
        }
        benchmark::DoNotOptimize(pipes.data());
    }
}

void BM_StepFindFlowDividers(benchmark::State& state) { step(state, Step::Dividers); }
void BM_StepBuildNodeTable(benchmark::State& state) { step(state, Step::NodeTable); }
void BM_StepFullFlowCapacity(benchmark::State& state) { step(state, Step::Capacities); }
void BM_StepDropsAndAngles(benchmark::State& state) { step(state, Step::DropsAndAngles); }

} // namespace

BENCHMARK(BM_DeriveGeneratedNetwork)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepFindFlowDividers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepBuildNodeTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepFullFlowCapacity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepDropsAndAngles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeriveOneJunctionAtOnePlace)->Unit(benchmark::kMillisecond);
