// The length statistics over 10,000 pipes of 50 points with 40 intervals,
// and the corrosion scenarios of 10,000 pipes: saving one, combining 12.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "automation/CorrosionScenarios.h"
#include "automation/LengthStatistics.h"
#include "base/RecordingMessageSink.h"
#include "model/Globals.h"

using namespace corvane;

namespace {

constexpr std::size_t kPipes = 10000;
// Each pipe gets kPoints + 2 cells in GasWater, which is 52 here.
constexpr std::size_t kPoints = 50;

// Gravity pipes of 49 cells of 2 m with rates that vary along them.
void makeNetwork() {
    model::ProjectSetupRecord.nPipes = kPipes;
    model::PipeLayout.assign(kPipes, {});
    model::PipeFlowPar.assign(kPipes, 1);
    model::GasWater.assign(kPipes, std::vector<model::GasWaterVar>(kPoints + 2));
    for (std::size_t p = 0; p < kPipes; ++p) {
        model::PipeLayout[p].PipeType = "G";
        // 2 x 49 = 98 in length, which matches the dx of 2.0 set below.
        model::PipeLayout[p].Length = 2.0 * (kPoints - 1);
        // Diameters cycle from 0.300 to 0.399 over each block of 100 pipes.
        model::PipeLayout[p].Di = 0.3 + 0.001 * static_cast<double>(p % 100);
        model::PipeFlowPar[p][0].dx = 2.0;
        for (std::size_t k = 0; k < kPoints + 2; ++k) {
            auto& c = model::GasWater[p][k];
            // The values vary along and across pipes without randomness: v = ((7p + 13k) mod 200)
            // x 0.05, ranging from 0 to 9.95. For example, pipe 1, cell 2 gives 33 x 0.05 = 1.65.
            const float v = static_cast<float>((p * 7 + k * 13) % 200) * 0.05f;
            c.SH2Sdisw = v;
            c.pH2Sg = v * 1e-5f;
            c.SurfaceCorrosion = v * 0.1f;
        }
    }
}

void BM_LengthStatistics(benchmark::State& state) {
    makeNetwork();
    automation::LengthStatistics stats;
    // Intervals are set once before timing, so each iteration repeats the same computation over
    // unchanged inputs.
    automation::setAccumulativeIntervals(stats, 1);
    for (auto _ : state) {
        automation::findPipeLengths(stats, {});
        benchmark::DoNotOptimize(stats.SulfideIntervals[2][0]);
    }
}
BENCHMARK(BM_LengthStatistics)->Unit(benchmark::kMillisecond);

std::string benchFolder() {
    // create_directories also succeeds when the folder already exists, so every call can reuse it.
    const auto dir = std::filesystem::temp_directory_path() / "corvane-bench-scenarios";
    std::filesystem::create_directories(dir);
    return dir.string();
}

void BM_SaveScenario(benchmark::State& state) {
    makeNetwork();
    const std::string path = benchFolder() + "/save.cos";
    // Every iteration overwrites the same file.
    for (auto _ : state) automation::saveScenario(path);
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveScenario)->Unit(benchmark::kMillisecond);

void BM_CombineTwelveScenarios(benchmark::State& state) {
    makeNetwork();
    const std::string folder = benchFolder() + "/combine";
    std::filesystem::create_directories(folder);
    std::vector<automation::ScenarioRow> rows;
    // The twelve inputs, month101.cos to month112.cos, are saved from the same network before
    // timing, so only the combining is measured.
    for (int m = 1; m <= 12; ++m) {
        const std::string name = "month" + std::to_string(100 + m) + ".cos";
        automation::saveScenario(folder + "/" + name);
        rows.push_back({name, "2000", "2010", "1"});
    }
    base::RecordingMessageSink sink;
    for (auto _ : state) benchmark::DoNotOptimize(automation::combineScenarios(rows, folder, '.', sink).combined);
    // The inputs are removed only after timing, since every iteration reads them again.
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CombineTwelveScenarios)->Unit(benchmark::kMillisecond);

} // namespace
