// The QGIS result layers: the pipe-data export with all fourteen items in
// normal mode (N pipes of 20 cells) and in high resolution (17 segments a
// pipe in each of the seven per-cell layers), the node releases of N releasing
// nodes with all five quantities, and the marked-pipe line layer of N pipes.
// The export cases build the layers and write them as one set, as the window
// does; the "Built" cases leave out the synced writes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GisBenchNetwork.h"
#include "base/DateTime.h"
#include "gis/LayerFiles.h"
#include "gis/ResultLayers.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "parameters/settings/SetupMaterials.h"

namespace {

using namespace corvane;
using benchsupport::makeNetwork;
using benchsupport::preparedState;
using benchsupport::releaseNetwork;

// Each pipe gets this many profile cells: makeResults sizes every GasWater row to it, and the loop
// inside makeResults fills every cell.
constexpr std::size_t kCells = 20;

// The chain with a run's results: every pipe carries water and air, 20 cells
// of profile, an age for every other pipe; every node releases air.
void makeResults(std::uint32_t n, engine::RunContext& run) {
    makeNetwork(n, run);
    // The project and parameter records are set before the per-pipe loop.
    // buildWallLossToFailureList is called only after the loop, and pipeData clears the list it
    // builds through WallLossToFailureList.reset().
    model::ProjectSetupRecord.PipeAgeGiven = true;
    model::ParSetRecord.Age = base::encodeDate(1975, 1, 1);
    model::ParSetRecord.LossToFailRatio = 0.01;
    model::ParSetRecord.LossToFailMax = 100;
    model::ParSetRecord.PeakCorrFactor = 2;
    for (std::uint32_t i = 0; i < n; ++i) {
        auto& p = model::PipeLayout[i];
        // Width and Height cycle through seven sizes, 0.3 to 0.9, by i % 7. For example, i = 9
        // gives 0.3 + 0.1 * 2 = 0.5.
        p.Width = p.Height = 0.3 + 0.1 * (i % 7);
        p.Corrodible = true;
        // Placement years run from 1950 to 2019 by i % 70. AgeLoaded is true only for even i, so
        // every other pipe is treated as having a given age.
        p.Age = base::encodeDate(1950 + static_cast<int>(i % 70), 1, 1);
        p.AgeLoaded = i % 2 == 0;
        // Only step 0 is filled. The flows are never zero: Qw runs from 0.001 to 0.013 and Qg from
        // 0.002 to 0.022.
        model::WaterHydraulics.at(i, 0).Qw = 0.001 * (1 + i % 13);
        model::WaterHydraulics.at(i, 0).Vw = 0.4 + 0.01 * (i % 50);
        model::GasHydraulics.at(i, 0).Qg = 0.002 * (1 + i % 11);
        model::GasHydraulics.at(i, 0).vg = 0.1 + 0.01 * (i % 20);
        model::WallShear.at(i, 0) = 1.5f;
        model::GasWater[i].resize(kCells);
        for (std::size_t c = 0; c < kCells; ++c) {
            auto& g = model::GasWater[i][c];
            // f grows along the pipe and is offset per pipe by i % 17. For example, i = 20 and c =
            // 3 give f = 6, so SH2Sdisw = 0.6.
            const float f = static_cast<float>(c + i % 17);
            g.SH2Sdisw = 0.1f * f;
            g.pH2Sg = 2e-6f * f;
            g.pMMg = 1e-8f * f;
            g.SurfaceCorrosion = 0.01f * f;
            g.CorrSum = 0.02f * f;
            g.SO = 0.05f * f;
        }
        auto& nv = model::NodeVaried.at(i, 0);
        // QgIntake is negative at every node, from -0.001 to -0.009 by i % 9.
        nv.QgIntake = -0.001 * (1 + i % 9);
        nv.pH2Sg = 1e-5;
        nv.pMMg = 1e-7;
        nv.pTracerg = 1e-6;
        nv.pCH4g = 1e-4;
    }
    settings::buildWallLossToFailureList();
}

// Every item ticked with bands that let every value through.
gis::PipeDataChoice everyItem(bool highResolution) {
    gis::PipeDataChoice choice;
    // Every item is ticked and every band is wide. Only the year-placed band is narrowed to years
    // 1 to 2100.
    choice.ticked.fill(true);
    for (auto& band : choice.bands) band = {"-1000000", "1000000"};
    choice.bands[gis::kYearPlaced] = {"1", "2100"};
    choice.highResolution = highResolution;
    choice.now = base::encodeDate(2025, 6, 1);
    return choice;
}

// Removes its temporary folder both on construction and on destruction, so no files from an
// earlier run are left. It also points the current project file inside that folder, which
// writeLayers is given as its project path.
struct Folder {
    Folder() {
        std::filesystem::remove_all(dir);
        model::CurrentProjectRecord.ProjectFile.assign((dir / "p.cvp").string());
    }
    ~Folder() { std::filesystem::remove_all(dir); }
    void write(const std::vector<gis::QgisLayer>& layers) const {
        gis::writeLayers((dir / "QGIS data files").string(), layers, (dir / "p.cvp").string());
    }
    // The default initializer runs before the constructor body, so dir is already set when the
    // constructor uses it.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "corvane-bench-gis-results";
};

void pipeData(benchmark::State& s, bool highResolution, bool write) {
    engine::RunContext run;
    makeResults(static_cast<std::uint32_t>(s.range(0)), run);
    Folder folder;
    gis::TransformState state = preparedState();
    gis::PipeDataChoice choice = everyItem(highResolution);
    // If the bands are refused, SkipWithError is called before the loop, and the benchmark loop
    // then runs no iterations.
    if (!gis::checkPipeDataBands(choice, true, '.').empty()) s.SkipWithError("bands refused");
    std::size_t rows = 0;
    for (auto _ : s) {
        // Building the layers is always timed. Writing them is added only when write is true,
        // which gives the Export and Built pairs.
        const auto layers = gis::buildPipeDataLayers(choice, true, '.', state);
        if (write) folder.write(layers);
        // rows is reset on each iteration, so the counter reports the feature total of one build,
        // not a running sum.
        rows = 0;
        for (const auto& l : layers) rows += l.features();
        benchmark::DoNotOptimize(layers.data());
    }
    s.counters["rows"] = static_cast<double>(rows);
    // Releases the network and the wall-loss list that makeResults filled in shared globals,
    // before the next benchmark sets up its own.
    releaseNetwork();
    model::WallLossToFailureList.reset();
}

void BM_PipeDataExportNormal(benchmark::State& s) { pipeData(s, false, true); }
// UseRealTime is used on the writing cases so that wall-clock time, including the file writes, is
// reported. High resolution runs at 10,000 pipes instead of 100,000.
BENCHMARK(BM_PipeDataExportNormal)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_PipeDataBuiltNormal(benchmark::State& s) { pipeData(s, false, false); }
BENCHMARK(BM_PipeDataBuiltNormal)->Arg(100000)->Unit(benchmark::kMillisecond);
void BM_PipeDataExportHighRes(benchmark::State& s) { pipeData(s, true, true); }
BENCHMARK(BM_PipeDataExportHighRes)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_PipeDataBuiltHighRes(benchmark::State& s) { pipeData(s, true, false); }
BENCHMARK(BM_PipeDataBuiltHighRes)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_NodeReleasesExport(benchmark::State& s) {
    engine::RunContext run;
    makeResults(static_cast<std::uint32_t>(s.range(0)), run);
    Folder folder;
    gis::TransformState state = preparedState();
    gis::ReleaseChoice choice;
    choice.ticked.fill(true);
    // Every release row gets the same three cell strings. checkReleaseCells parses them into
    // values, three doubles per item.
    for (auto& row : choice.cells) row = {"0", "1e12", "0.1"};
    std::array<std::array<double, 3>, gis::kReleaseItemCount> values{};
    if (!gis::checkReleaseCells(choice, '.', values).empty()) s.SkipWithError("cells refused");
    std::size_t circles = 0;
    for (auto _ : s) {
        const auto layers = gis::buildReleaseLayers(choice, values, '.', state);
        folder.write(layers);
        circles = 0;
        for (const auto& l : layers) circles += l.features();
        benchmark::DoNotOptimize(layers.data());
    }
    s.counters["circles"] = static_cast<double>(circles);
    releaseNetwork();
}
BENCHMARK(BM_NodeReleasesExport)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MarkedPipesLayerExport(benchmark::State& s) {
    engine::RunContext run;
    makeResults(static_cast<std::uint32_t>(s.range(0)), run);
    // CalcDone is set on every pipe result before timing starts. lineLayerPipes is called inside
    // the loop, so choosing the pipes is timed along with building and writing the layer.
    for (auto& r : model::PipeResults) r.CalcDone = true;
    Folder folder;
    gis::TransformState state = preparedState();
    for (auto _ : s) {
        // The vectors are fresh on each iteration because lineLayerPipes fills pipes and file as
        // outputs.
        std::vector<std::size_t> pipes;
        std::string file;
        gis::lineLayerPipes(gis::LineLayer::MarkedPipes, -1, pipes, file);
        const std::vector<gis::QgisLayer> layers{gis::buildLineLayer(file, pipes, state)};
        folder.write(layers);
        benchmark::DoNotOptimize(layers.data());
    }
    releaseNetwork();
}
BENCHMARK(BM_MarkedPipesLayerExport)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
