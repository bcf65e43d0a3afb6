// The searches of the network-editing tools on large networks. Targets: on
// the generated 100,000-pipe network, the flow path from a leaf to the
// outfall and the marking of everything above the outfall pipe under 100 ms
// each; on a main line of 10,000 pipes with a dead-end branch at every node,
// the path along the main line under 1 s.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"
#include "editing/UpstreamAndPath.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/StartupRestore.h"
#include "GeneratedProject.h"

namespace {

using namespace corvane;

struct NoDisplay : editing::SearchDisplay {
    std::size_t arrows = 0;
    void clearMarkedPipes() override { arrows = 0; }
    void addMarkedPipe(std::int32_t, map::Rgb) override { ++arrows; }
    void setChartTitles(const std::string&) override {}
};

struct FirstBranch : editing::ForkChooser {
    std::optional<std::size_t> chooseBranch(const std::vector<std::int32_t>&) override { return 0; }
};

// The generated network converted once; the leaf is the last pipe (nothing
// drains into its upstream node), the outfall pipe the end of its walk down.
struct GeneratedNetwork {
    bool ok = false;
    std::int32_t leaf = -1, outfall = -1;
    GeneratedNetwork() {
        const auto folder = std::filesystem::temp_directory_path() / "corvane-bench-flow-path";
        ok = benchsupport::convertGeneratedNetwork(folder, 100000);
        std::filesystem::remove_all(folder);
        if (!ok) return;
        const std::size_t P = model::ProjectSetupRecord.nPipes;
        if (model::PipeResults.size() < P) model::PipeResults.resize(P);
        leaf = static_cast<std::int32_t>(P - 1);
        // Down from the leaf along the pipes that carry flow, to the pipe after which none does.
        std::int32_t p = leaf;
        for (std::size_t guard = 0; guard < P; ++guard) {
            std::int32_t next = -1;
            for (std::size_t q = 0; q < P && next < 0; ++q)
                if (model::PipeLayout[q].UpNodeIDno == model::PipeLayout[static_cast<std::size_t>(p)].DwNodeIDno &&
                    model::PipeLayout[q].FlowQdivider > 0)
                    next = static_cast<std::int32_t>(q);
            if (next < 0) break;
            p = next;
        }
        outfall = p;
    }
};

const GeneratedNetwork& generated() {
    static const GeneratedNetwork net;
    return net;
}

void BM_PathLeafToOutfall(benchmark::State& state) {
    const auto& net = generated();
    if (!net.ok || net.leaf == net.outfall) {
        state.SkipWithError("no generated network");
        return;
    }
    NoDisplay display;
    FirstBranch chooser;
    base::RecordingMessageSink sink;
    for (auto _ : state) {
        map::FlowPathFromPipe = net.leaf;
        map::FlowPathToPipe = net.outfall;
        map::FlowPath.clear();
        editing::FindPathWayAll(display, chooser, sink);
    }
    if (!map::FlowPathShown) state.SkipWithError("no path found");
    state.counters["path"] = static_cast<double>(map::FlowPath.size());
}
BENCHMARK(BM_PathLeafToOutfall)->Unit(benchmark::kMillisecond);

void BM_MarkAboveOutfall(benchmark::State& state) {
    const auto& net = generated();
    if (!net.ok) {
        state.SkipWithError("no generated network");
        return;
    }
    NoDisplay display;
    base::RecordingMessageSink sink;
    editing::ConfirmMarking = false;
    const std::string name = model::PipeLayout[static_cast<std::size_t>(net.outfall)].PipeName.utf8();
    for (auto _ : state) benchmark::DoNotOptimize(editing::MarkUpstreamPipes(name, display, sink));
    state.counters["marked"] = static_cast<double>(display.arrows);
}
BENCHMARK(BM_MarkAboveOutfall)->Unit(benchmark::kMillisecond);

// A main line of n pipes (node i to i + 1) with a dead-end pipe leaving every
// node it passes; range(1) = 1 numbers the dead ends before the main line.
void BM_PathMainLineWithDeadEnds(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const bool deadEndsFirst = state.range(1) == 1;
    model::liveModel() = model::ModelData{};
    model::ProjectSetupRecord.nPipes = static_cast<std::uint32_t>(2 * n);
    model::PipeLayout.assign(2 * n, model::PipeLayoutType{});
    model::PipeResults.assign(2 * n, model::PipeResultsType{});
    const std::size_t mainBase = deadEndsFirst ? n : 0, deadBase = deadEndsFirst ? 0 : n;
    for (std::size_t i = 0; i < n; ++i) {
        auto& m = model::PipeLayout[mainBase + i];
        m.UpNodeIDno = static_cast<std::int32_t>(i);
        m.DwNodeIDno = static_cast<std::int32_t>(i + 1);
        m.FlowQdivider = 0.5;
        m.IsDivider = true;
        auto& d = model::PipeLayout[deadBase + i];
        d.UpNodeIDno = static_cast<std::int32_t>(i);
        d.DwNodeIDno = static_cast<std::int32_t>(n + 1 + i);
        d.FlowQdivider = 0.5;
        d.IsDivider = true;
    }
    NoDisplay display;
    FirstBranch chooser;
    base::RecordingMessageSink sink;
    for (auto _ : state) {
        map::FlowPathFromPipe = static_cast<std::int32_t>(mainBase);
        map::FlowPathToPipe = static_cast<std::int32_t>(mainBase + n - 1);
        map::FlowPath.clear();
        editing::FindPathWayAll(display, chooser, sink);
    }
    if (!map::FlowPathShown || map::FlowPath.size() != n) state.SkipWithError("the main line was not found");
}
BENCHMARK(BM_PathMainLineWithDeadEnds)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

} // namespace
