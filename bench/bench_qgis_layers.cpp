// The QGIS network export with all eleven items ticked: N pipes, N nodes and
// 50 materials, built and written as one set of layer files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "GisBenchNetwork.h"
#include "gis/LayerFiles.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"

namespace {

using namespace corvane;
using benchsupport::makeNetwork;
using benchsupport::preparedState;
using benchsupport::releaseNetwork;

// Network generation sits outside the timed loop, and each iteration both builds every layer and
// writes its files, so the figure covers the two together.
void BM_QgisNetworkExportAllItems(benchmark::State& s) {
    engine::RunContext run;
    makeNetwork(static_cast<std::uint32_t>(s.range(0)), run);
    const auto dir = std::filesystem::temp_directory_path() / "corvane-bench-qgis";
    // Clearing the folder first means each case starts writing into an empty folder, whatever an
    // earlier case or process left there.
    std::filesystem::remove_all(dir);
    model::CurrentProjectRecord.ProjectFile.assign((dir / "p.cvp").string());
    gis::TransformState state = preparedState();
    gis::NetworkExportChoice choice;
    choice.ticked.fill(true);
    choice.gas = {0.5, 0.4, 0.3};
    for (auto _ : s) {
        std::vector<std::string> skipped;
        // A fresh skipped list on each pass keeps names from earlier passes from piling up.
        const auto layers = gis::buildNetworkLayers(choice, state, skipped);
        gis::writeLayers((dir / "QGIS data files").string(), layers, (dir / "p.cvp").string());
        benchmark::DoNotOptimize(layers.data());
    }
    // Cleanup runs after timing, so it never counts toward the figure.
    std::filesystem::remove_all(dir);
    releaseNetwork();
}
// Real time is reported because much of an iteration can be spent waiting on file writes, which
// the thread's CPU time would not count.
BENCHMARK(BM_QgisNetworkExportAllItems)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The layer texts alone, without the synced writes of the 60 files.
void BM_QgisNetworkLayersBuilt(benchmark::State& s) {
    engine::RunContext run;
    makeNetwork(static_cast<std::uint32_t>(s.range(0)), run);
    gis::TransformState state = preparedState();
    // This is the same choice as above without the gas values, and no folder is set up because
    // nothing is written.
    gis::NetworkExportChoice choice;
    choice.ticked.fill(true);
    for (auto _ : s) {
        std::vector<std::string> skipped;
        const auto layers = gis::buildNetworkLayers(choice, state, skipped);
        benchmark::DoNotOptimize(layers.data());
    }
    releaseNetwork();
}
// Without UseRealTime this case reports CPU time, which suits pure in-memory building.
BENCHMARK(BM_QgisNetworkLayersBuilt)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
