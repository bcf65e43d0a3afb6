// The node information window and the flow-path data file on generated
// results (no run):
//   PopulateData at 100,000 pipes and 50,000 nodes, a node with 7 pipes in
//   and 7 out (the window offscreen, and the grids' text alone); aim under 5 ms.
//   The file of a 2,000-pipe path with 50 cells each and all 43 boxes
//   (100,000 lines, 4.4 M cells); aim under 0.5 s.
#include <QApplication>
#include <QTemporaryDir>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/quality/ReachSteps.h"
#include "engine/quality/ResultsCheck.h"
#include "engine/quality/RunContext.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "reports/FlowPathFile.h"
#include "reports/NodeInfo.h"
#include "reports/forms/ShowNodeInfoForm.h"

using namespace corvane;

namespace {

// Sizes of the generated results: 100,000 pipes and 50,000 nodes for the node window, and a flow
// path made of the first kPathPipes pipes, each with kCells cells.
constexpr std::uint32_t kPipes = 100000;
constexpr std::uint32_t kNodes = 50000;
// The flow-path file therefore has kPathPipes * (kCells + 1) lines: 2,000 * 51 = 102,000.
constexpr std::size_t kPathPipes = 2000;
constexpr std::size_t kCells = 50;

// Built once, on the first call, on the offscreen platform unless the environment already names
// one; it is never deleted. argc and argv are static because QApplication needs them to stay valid
// for its whole life.
QApplication& app() {
    static int argc = 1;
    static char arg0[] = "bench_ui_node_info_and_path";
    static char* argv[] = {arg0, nullptr};
    static QApplication* instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// The node table is in the order of its sorted names, as the conversion
// writes it.
std::string nodeName(std::uint32_t k) {
    std::string digits = std::to_string(k);
    // Zero-padded to five digits so that text order matches number order: k = 42 gives
    // "Node00042". Every k below kNodes has at most five digits.
    return "Node" + std::string(5 - digits.size(), '0') + digits;
}

// Results of a completed one-step run; the path's pipes have profiles of
// kCells cells of 2 m.
void generateResults() {
    // The results are built once per process, and every benchmark after the first reuses them. The
    // flag is set before the build starts.
    static bool done = false;
    if (done) return;
    done = true;
    model::releaseModelArrays();
    auto& r = model::ProjectSetupRecord;
    r.nPipes = kPipes;
    r.nNodes = kNodes;
    r.nSteps = 1;
    r.TimeStepHours = 1;
    model::CurrentProjectRecord.ProjectFile.assign("/bench/nodeinfo.cvp");
    model::AllocateNetworkArrays();
    model::AllocatePipeStateArrays();
    model::NodeFixed.assign(kNodes, model::NodeFixedType{});
    model::AllocateNodeVaried();
    model::GasWater.resize(kPipes);
    engine::RunContext run;
    engine::AllocateRunResults(run);
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> u(0, 1);
    for (std::uint32_t k = 0; k < kNodes; ++k) {
        model::NodeFixed[k].Name.assign(nodeName(k));
        auto& v = model::NodeVaried[k][0];
        // A value of -1 marks an empty slot. Only the first seven slots of each list are filled
        // below.
        v.QwToNodePipes.fill(-1);
        v.QwFrNodePipes.fill(-1);
        v.QgToNodePipes.fill(-1);
        v.QgFrNodePipes.fill(-1);
        for (std::uint8_t i = 0; i < 7; ++i) {
            // Node k takes pipes 2k to 2k+6 as its inflows and those numbers plus 7 as its
            // outflows, both wrapping at kPipes. For k = 3 that gives 6..12 in and 13..19 out; for
            // k = 49999 the inflow with i = 6 is 100004 % 100000 = 4.
            const auto p = static_cast<std::int32_t>((k * 2 + i) % kPipes);
            v.QwToNodePipes[i] = v.QgToNodePipes[i] = p;
            v.QwFrNodePipes[i] = v.QgFrNodePipes[i] = (p + 7) % static_cast<std::int32_t>(kPipes);
        }
        // The counts match the seven slots filled in each list.
        v.nQwTo = v.nQgTo = v.nQwFr = v.nQgFr = 7;
        v.Vwat = u(rng);
        v.QwFrNode = u(rng) * 0.01;
        v.pH2Sg = u(rng) * 1e-5;
    }
    for (std::uint32_t i = 0; i < kPipes; ++i) {
        model::PipeLayout[i].PipeName.assign("Pipe" + std::to_string(i));
        model::PipeLayout[i].Length = 100;
        model::WaterHydraulics[i][0].Qw = u(rng) * 0.05;
        model::GasHydraulics[i][0].Qg = u(rng) * 0.02;
        model::VarParEnd[i][0].pH2Sg = u(rng) * 1e-5;
    }
    // Only the pipes on the path get profiles: kCells + 1 = 51 points at dx = 2 m, so 100 m in
    // all, which equals the Length given to every pipe.
    for (std::size_t i = 0; i < kPathPipes; ++i) {
        model::PipeFlowPar[i][0].dx = 2;
        auto& points = model::GasWater[i];
        points.assign(kCells + 1, model::GasWaterVar{});
        for (auto& g : points) {
            g.SH2Sdisw = static_cast<float>(u(rng) * 5);
            g.XFeS = static_cast<float>(u(rng));
            g.XFeOH3 = static_cast<float>(u(rng) * 10);
            g.pH2Sg = static_cast<float>(u(rng) * 1e-4);
            g.pO2g = 0.2f;
            g.Vw = 0.5f;
            g.dm = static_cast<float>(0.05 + u(rng) * 0.1);
            g.pH = 7.2f;
        }
    }
    // The name list is rebuilt only after every node has its name. The run is then recorded as
    // completed with its profiles stored.
    model::rebuildNodeNameList();
    model::NetworkLoaded = true;
    engine::recordCompletedRun();
    model::LastRunResults.profilesStored = true;
}

void BM_NodeInfoText(benchmark::State& state) {
    generateResults();
    std::uint32_t k = 0;
    for (auto _ : state) {
        // The lookup name differs in case from the stored one: "n" + "ode00042" gives "node00042".
        // Stepping k by 7919 modulo 50,000 spreads the lookups over the table. Because 7919 shares
        // no factor with 50,000, every node is visited before any repeats.
        const reports::NodeInfo info = reports::buildNodeInfo("n" + nodeName(k).substr(1));
        benchmark::DoNotOptimize(info.grids[0].cells.data());
        k = (k + 7919) % kNodes;
    }
}
BENCHMARK(BM_NodeInfoText)->Unit(benchmark::kMillisecond);

void BM_PopulateData(benchmark::State& state) {
    app();
    generateResults();
    // The window is shown once, outside the timed loop.
    ui::TCV_ShowNodeInfoForm form;
    form.show();
    std::uint32_t k = 0;
    for (auto _ : state) {
        // PopulateData gets no sender. The node it shows is chosen through map::InfoNodeName,
        // which is set just before the call.
        map::InfoNodeName = "n" + nodeName(k).substr(1);
        form.PopulateData(nullptr);
        k = (k + 7919) % kNodes;
    }
}
BENCHMARK(BM_PopulateData)->Unit(benchmark::kMillisecond);

void BM_FlowPathFile(benchmark::State& state) {
    generateResults();
    QTemporaryDir dir;
    // Every iteration overwrites the same file. The file goes when dir is destroyed at the end of
    // the benchmark.
    const std::string out = (dir.path() + QStringLiteral("/path.prn")).toStdString();
    // The path is pipes 0 to 1,999 in order, exactly the pipes that were given profiles.
    std::vector<std::int32_t> path(kPathPipes);
    for (std::size_t i = 0; i < kPathPipes; ++i) path[i] = static_cast<std::int32_t>(i);
    reports::FlowPathBoxes boxes{};
    boxes.fill(true);
    for (auto _ : state) reports::writeFlowPathFile(out, path, boxes);
    // The count is computed from the sizes, not read back from the file.
    state.counters["lines"] = static_cast<double>(kPathPipes * (kCells + 1));
}
BENCHMARK(BM_FlowPathFile)->Unit(benchmark::kMillisecond);

} // namespace
