// The flow conversion ("Convert flow file", 24 steps with flow variation) and
// the matter conversion ("Convert matter file", four components of different
// classes at every node) on a generated network. Target: under 1 s each for
// 10,000 pipes, and linear in pipes x steps beyond.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "GeneratedProject.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "model/Globals.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/StartupRestore.h"
#include "project/conversions/FlowConversion.h"
#include "project/conversions/MatterConversion.h"

namespace {

using namespace corvane;
using benchsupport::QuietBuilderUi;

// Steps per series in both generated files.
constexpr int kSteps = 24;

std::string stepHeader() {
    std::string h;
    // Builds the step column headers "\t0\t1...\t23".
    for (int k = 0; k < kSteps; ++k) h += "\t" + std::to_string(k);
    return h;
}

// A diurnal row of every node of the converted network, in L/s.
std::string generatedFlowFile() {
    // The header reads Node, Average, 24 step columns and Kind, followed by a units line in L/s.
    // Lines end in CRLF.
    std::string text = "Node\tAverage" + stepHeader() + "\tKind\r\nUnits\tL/s\r\n";
    // The rows come from NodeFixed, so this must run after the network conversion has filled it,
    // as the BenchProject constructor does.
    for (std::size_t n = 0; n < model::NodeFixed.size(); ++n) {
        // The base flow cycles through 0.1..0.4 with n % 7. For example, node 3 gives 0.25.
        const double base = 0.1 + static_cast<double>(n % 7) * 0.05;
        text += std::string(model::NodeFixed[n].Name.view()) + "\t" + benchsupport::number(base);
        for (int k = 0; k < kSteps; ++k)
            text += "\t" + benchsupport::number(base * (0.5 + static_cast<double>((k * 5 + static_cast<int>(n)) % 11) / 10));
        text += "\tResidential\r\n";
    }
    return text;
}

// Four lines of every node: a total COD split into its components, a load,
// the pH and a gas.
std::string generatedMatterFile() {
    std::string text = "Node\tComponent\tUnit\tAverage" + stepHeader() + "\r\n";
    // The average and all 24 steps get the same value, so every matter series is flat.
    const auto line = [&](const std::string& node, const char* keyword, const char* unit, const std::string& value) {
        text += node + "\t" + keyword + "\t" + unit + "\t" + value;
        for (int k = 0; k < kSteps; ++k) text += "\t" + value;
        text += "\r\n";
    };
    for (const model::NodeFixedType& node : model::NodeFixed) {
        const std::string name(node.Name.view());
        line(name, "cod", "g/m3", "600");
        line(name, "so4", "kg/d", "2,5");
        line(name, "ph", "-", "7.4");
        line(name, "po2", "fraction", "0.2");
    }
    return text;
}

// A project with the generated network converted and the flow and matter
// files beside it.
struct BenchProject {
    std::filesystem::path folder;
    QuietBuilderUi ui;
    std::string flowFile;
    std::string matterFile;
    // Set only at the end of the constructor; any earlier return leaves it false.
    bool ready = false;

    explicit BenchProject(int pipes)
        : folder(std::filesystem::temp_directory_path() / ("corvane-bench-flow-" + std::to_string(pipes))) {
        // Emptied first, so files left from an earlier run cannot reach the conversion.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        base::RecordingMessageSink quiet;
        project::StartupRestore(folder.string(), quiet);
        base::setDecimalSeparator('.');
        // The builder calls take ui, whose chosenFile is pointed at the link file before the
        // project is created and converted.
        ui.chosenFile = (folder / "links.txt").string();
        base::writeFileAtomic(ui.chosenFile, benchsupport::generatedLinkFile(pipes));
        // An early return leaves ready false, and each benchmark checks that before timing.
        if (project::createProjectFile((folder / "bench.cvp").string(), ui) != project::CommandResult::Done) return;
        if (project::ConvertLinkFile(ui, false) != project::ConversionResult::Converted) return;
        flowFile = (folder / "flows.txt").string();
        matterFile = (folder / "matter.txt").string();
        // The flow and matter texts are generated from the converted NodeFixed, so their node
        // names match the network.
        base::writeFileAtomic(flowFile, generatedFlowFile());
        base::writeFileAtomic(matterFile, generatedMatterFile());
        ready = true;
    }
    // The converted project is deleted when the benchmark ends.
    ~BenchProject() { std::filesystem::remove_all(folder); }

    bool convertFlow() {
        // ui is shared by both conversions, so each call first points chosenFile at its own file.
        ui.chosenFile = flowFile;
        return project::ConvertFlowFile(ui, false, true) == project::ConversionResult::Converted;
    }
    bool convertMatter() {
        ui.chosenFile = matterFile;
        return project::ConvertMatterFile(ui, false, true) == project::ConversionResult::Converted;
    }
};

void BM_ConvertFlow(benchmark::State& state) {
    // The argument is the pipe count of the generated network.
    BenchProject bench(static_cast<int>(state.range(0)));
    if (!bench.ready) {
        state.SkipWithError("the network could not be converted");
        return;
    }
    for (auto _ : state) {
        // On failure the benchmark is marked skipped and the loop is left, so no further passes
        // run.
        if (!bench.convertFlow()) {
            state.SkipWithError("the flow conversion failed");
            break;
        }
    }
    // The counters are read from the global record after the loop, so they reflect the last
    // conversion.
    state.counters["pipes"] = static_cast<double>(model::ProjectSetupRecord.nPipes);
    state.counters["nodes"] = static_cast<double>(model::ProjectSetupRecord.nNodes);
    state.counters["steps"] = static_cast<double>(model::ProjectSetupRecord.nSteps);
}

void BM_ConvertMatter(benchmark::State& state) {
    BenchProject bench(static_cast<int>(state.range(0)));
    // The matter conversion runs on a project whose flow is already converted; that flow
    // conversion happens outside the timed loop.
    if (!bench.ready || !bench.convertFlow()) {
        state.SkipWithError("the network and flow could not be converted");
        return;
    }
    for (auto _ : state) {
        if (!bench.convertMatter()) {
            state.SkipWithError("the matter conversion failed");
            break;
        }
    }
    state.counters["pipes"] = static_cast<double>(model::ProjectSetupRecord.nPipes);
    // Four lines per node, as generatedMatterFile writes them.
    state.counters["lines"] = static_cast<double>(model::NodeFixed.size() * 4);
}

// Each size is timed in a single pass.
BENCHMARK(BM_ConvertFlow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ConvertMatter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
