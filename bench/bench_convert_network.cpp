// The whole network conversion ("Convert network file") of a generated link
// file: reading, checking, dividers, node table, capacities, drops, materials,
// calculation order and writing every file. Targets: 10,000 pipes under 2 s,
// 100,000 pipes under 25 s. Also the network and node loaders on the result.
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "model/Globals.h"
#include "project/BuilderUi.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "project/StartupRestore.h"
#include "GeneratedProject.h"

namespace {

using namespace corvane;
using benchsupport::QuietBuilderUi;
using benchsupport::generatedLinkFile;

// A project with the generated link file in a fresh folder.
struct BenchProject {
    std::filesystem::path folder;
    QuietBuilderUi ui;

    // The folder is named by pipe count and is emptied both before use and in the destructor.
    explicit BenchProject(int pipes)
        : folder(std::filesystem::temp_directory_path() / ("corvane-bench-convert-" + std::to_string(pipes))) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        base::RecordingMessageSink quiet;
        project::StartupRestore(folder.string(), quiet);
        base::setDecimalSeparator('.');
        ui.chosenFile = (folder / "links.txt").string();
        // Only the link file is written here. The project is created by create(), so a failure can
        // be reported as a skip.
        base::writeFileAtomic(ui.chosenFile, generatedLinkFile(pipes));
    }
    ~BenchProject() { std::filesystem::remove_all(folder); }
    // True only when creation returns Done.
    bool create() {
        return project::createProjectFile((folder / "bench.cvp").string(), ui) == project::CommandResult::Done;
    }
};

void BM_ConvertNetwork(benchmark::State& state) {
    BenchProject bench(static_cast<int>(state.range(0)));
    if (!bench.create()) {
        state.SkipWithError("the project could not be created");
        return;
    }
    for (auto _ : state) {
        // Each pass converts the same link file again into the same project.
        if (project::ConvertLinkFile(bench.ui, false) != project::ConversionResult::Converted) {
            state.SkipWithError("the conversion failed");
            break;
        }
    }
    // Read after the loop from the global record that the conversion filled.
    state.counters["pipes"] = static_cast<double>(model::ProjectSetupRecord.nPipes);
    state.counters["nodes"] = static_cast<double>(model::ProjectSetupRecord.nNodes);
}

void BM_LoadConvertedNetwork(benchmark::State& state) {
    BenchProject bench(static_cast<int>(state.range(0)));
    // The conversion runs once, outside the timing; only the three loaders are timed.
    if (!bench.create() || project::ConvertLinkFile(bench.ui, false) != project::ConversionResult::Converted) {
        state.SkipWithError("the network could not be converted");
        return;
    }
    base::RecordingMessageSink sink;
    project::HeadlessLoaderUi loaderUi;
    for (auto _ : state) {
        // The loaders are chained with ||, so once one fails the later ones do not run.
        if (!project::Loadconvertednetwork(sink, loaderUi) || !project::LoadNodeFixedFile(sink, loaderUi) ||
            !project::LoadPipeMaterialFile(sink)) {
            // Reports the last recorded message, or a generic text when the sink is empty.
            state.SkipWithError(sink.entries().empty() ? "a loader failed" : sink.entries().back().text.c_str());
            break;
        }
    }
    // The ordered pipe count as the last load left it.
    state.counters["ordered"] = static_cast<double>(model::orderedPipeCount);
}

// Conversion is timed once per size; the loaders get three passes on 100,000 pipes.
BENCHMARK(BM_ConvertNetwork)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadConvertedNetwork)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
