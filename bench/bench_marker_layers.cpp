// The map's marker layers on the generated 100,000-pipe network, without the
// drawing. Target: each layer under 100 ms; the merge of 65,535 (x,y)
// callouts (many sharing a point) under 50 ms.
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"
#include "map/MarkerLayers.h"
#include "model/Globals.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/StartupRestore.h"
#include "GeneratedProject.h"

namespace {

using namespace corvane;

// The generated network converted once, with step 0 of the node pipe lists
// and of the water and air flows filled as a run leaves them.
struct GeneratedNetwork {
    // ok stays false if the conversion fails. The layer helper checks it and skips the benchmark.
    bool ok = false;
    GeneratedNetwork() {
        ok = benchsupport::convertGeneratedNetwork("corvane-bench-marker-layers", 100000);
        if (!ok) return;
        const std::size_t P = model::ProjectSetupRecord.nPipes, N = model::NodeFixed.size();
        // Each pipe gets two hydraulics entries, and each node gets one NodeVaried step. Only step
        // 0 is filled below.
        model::WaterHydraulics.assign(P, 2);
        model::GasHydraulics.assign(P, 2);
        model::NodeVaried.assign(N, 1);
        for (std::size_t p = 0; p < P; ++p) {
            model::WaterHydraulics[p][0].Qw = 0.01;
            // Every third pipe (p = 0, 3, 6, …) gets Qg = -0.02, and all the others get 0.02.
            model::GasHydraulics[p][0].Qg = p % 3 == 0 ? -0.02 : 0.02;
            const auto& l = model::PipeLayout[p];
            if (l.UpNodeIDno >= 0) {
                auto& v = model::NodeVaried[static_cast<std::size_t>(l.UpNodeIDno)][0];
                // Each node records at most 21 pipes in each list. Further pipes are dropped, and
                // a pipe with a negative node number is left out.
                if (v.nQwFr < 21) v.QwFrNodePipes[v.nQwFr++] = static_cast<std::int32_t>(p);
            }
            if (l.DwNodeIDno >= 0) {
                auto& v = model::NodeVaried[static_cast<std::size_t>(l.DwNodeIDno)][0];
                if (v.nQwTo < 21) v.QwToNodePipes[v.nQwTo++] = static_cast<std::int32_t>(p);
            }
        }
        for (std::size_t n = 0; n < N; ++n) {
            auto& v = model::NodeVaried[n][0];
            // The slots past each node's count are set to -1, so both lists hold exactly 21
            // entries with the unused ones marked.
            for (std::size_t k = v.nQwTo; k < 21; ++k) v.QwToNodePipes[k] = -1;
            for (std::size_t k = v.nQwFr; k < 21; ++k) v.QwFrNodePipes[k] = -1;
            // Odd nodes get QgIntake = -0.001 and even nodes 0.001. BK_p runs from 101325 down to
            // 101306 by n % 20.
            v.QgIntake = n % 2 ? -0.001 : 0.001;
            v.BK_p = 101325 - static_cast<double>(n % 20);
            v.QwToNode = 0.01;
        }
    }
};

// A function-local static, so the network is converted once, on the first call, and shared by
// every layer benchmark. C++11 makes this initialization happen only once even if calls overlap.
const GeneratedNetwork& generated() {
    static const GeneratedNetwork net;
    return net;
}

template <class F>
void layer(benchmark::State& state, F f) {
    if (!generated().ok) {
        state.SkipWithError("the generated network did not convert");
        return;
    }
    std::size_t items = 0;
    for (auto _ : state) {
        auto out = f();
        items = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["items"] = static_cast<double>(items);
}

void BM_ParallelPipes(benchmark::State& s) { layer(s, [] { return map::pairMarks(false).arrows; }); }
void BM_CounterCurrentPipes(benchmark::State& s) { layer(s, [] { return map::pairMarks(true).arrows; }); }
void BM_PumpStations(benchmark::State& s) { layer(s, [] { return map::pumpStations(0); }); }
void BM_ForceMainDischarges(benchmark::State& s) { layer(s, [] { return map::forceMainDischarges(0); }); }
void BM_FlowDivisions(benchmark::State& s) { layer(s, [] { return map::flowDivisions(2).arrows; }); }
void BM_DischargePoints(benchmark::State& s) { layer(s, [] { return map::dischargePoints(false, 0, '.'); }); }
void BM_DropsAndSteps(benchmark::State& s) { layer(s, [] { return map::dropsAndSteps(true, true, 0, 0, '.').arrows; }); }
void BM_ModifiedPipes(benchmark::State& s) {
    std::array<bool, map::kModBoxes> boxes{};
    // All the modification boxes are ticked, so modifiedPipes is asked for every kind.
    boxes.fill(true);
    layer(s, [&] { return map::modifiedPipes(boxes); });
}
void BM_ScrollPressures(benchmark::State& s) {
    layer(s, [] { return map::scrollDisplay(1, 0, 10, true, true, 101325, '.').items; });
}
void BM_ScrollAirFlows(benchmark::State& s) {
    layer(s, [] { return map::scrollDisplay(2, 0, 1, true, true, 101325, '.').items; });
}
void BM_AccumulatedOffGas(benchmark::State& s) {
    // Only the air field is kept, wrapped in a one-element vector so that layer can call size().
    // The items counter therefore reads 1.
    layer(s, [] { return std::vector<double>{map::accumulatedOffGas(0, 0, 0, 500, false, 20, 30).air}; });
}

// 65,535 callouts on 4,000 points, so that most points carry several labels.
void BM_XYcalloutMerge(benchmark::State& state) {
    // The seed is fixed at 5, so every run gets the same callout list.
    std::mt19937 rng(5);
    // The list holds 65,536 entries, but only the first 65,535 are filled, and that same count is
    // passed to xyCalloutPoints.
    std::vector<model::XYcalloutsType> list(65536);
    for (std::size_t i = 0; i < 65535; ++i) {
        // x takes 80 values (0 to 790) and y takes 50 values (0 to 490), giving 4,000 points with
        // about 16 callouts each.
        list[i].x = static_cast<double>(rng() % 80) * 10;
        list[i].y = static_cast<double>(rng() % 50) * 10;
        list[i].xyLabel.assign("c" + std::to_string(i));
    }
    const map::MapExtentType extent{{0, 0, 800, 800}, {0, 500, 0, 500}};
    std::size_t items = 0;
    for (auto _ : state) {
        auto out = map::xyCalloutPoints(list, 65535, true, extent, 10);
        items = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["items"] = static_cast<double>(items);
}

BENCHMARK(BM_ParallelPipes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CounterCurrentPipes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PumpStations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForceMainDischarges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlowDivisions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DischargePoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropsAndSteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModifiedPipes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollPressures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollAirFlows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccumulatedOffGas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XYcalloutMerge)->Unit(benchmark::kMillisecond);

} // namespace
