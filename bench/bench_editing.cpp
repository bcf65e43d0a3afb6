// The shared edit operations on large networks: removing 1,000 listed pipes
// of 100,000 (steady) and of 10,000 (24 steps), 100 single appends in a row,
// the invariant check of 100,000 pipes, the export of the modified network's
// files (100,000 steady pipes; a flow file of 10,000 nodes x 24 steps), the
// split of 1,000 pipes of 100,000 (one node each, the removal of the pipes
// split included), a node move, and on 100,000 steady pipes a join, a new
// pipe between two nodes, a save of one pipe and a unique name past 1,000
// "(k)" variants.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../tests/support/ChainNetwork.h"
#include "editing/JoinAndConnect.h"
#include "editing/ModifiedNetworkExport.h"
#include "editing/LayoutEdits.h"
#include "editing/NetworkEdits.h"
#include "map/PickState.h"
#include "model/Globals.h"

namespace {

using namespace corvane;

void sizeNetwork(std::size_t pipes, std::size_t steps) { testing::buildChainNetwork(pipes, steps); }

std::vector<std::int32_t> everyNth(std::size_t pipes, std::size_t count) {
    std::vector<std::int32_t> listed;
    for (std::size_t i = 0; i < count; ++i) listed.push_back(static_cast<std::int32_t>(i * (pipes / count)));
    return listed;
}

void RemoveListedPipes(benchmark::State& state) {
    const auto pipes = static_cast<std::size_t>(state.range(0));
    const auto steps = static_cast<std::size_t>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        sizeNetwork(pipes, steps);
        const auto listed = everyNth(pipes, 1000);
        state.ResumeTiming();
        benchmark::DoNotOptimize(editing::RemovePipes(listed));
    }
}
BENCHMARK(RemoveListedPipes)->Args({100000, 1})->Args({10000, 24})->Unit(benchmark::kMillisecond)->Iterations(3);

void HundredSingleAppends(benchmark::State& state) {
    const auto pipes = static_cast<std::size_t>(state.range(0));
    const auto steps = static_cast<std::size_t>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        sizeNetwork(pipes, steps);
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(editing::AppendPipes(1));
    }
}
BENCHMARK(HundredSingleAppends)->Args({100000, 1})->Args({10000, 24})->Unit(benchmark::kMillisecond)->Iterations(3);

void InvariantCheck(benchmark::State& state) {
    sizeNetwork(100000, 1);
    for (auto _ : state) benchmark::DoNotOptimize(editing::checkNetworkInvariants(model::liveModel()));
}
BENCHMARK(InvariantCheck)->Unit(benchmark::kMillisecond);

// A generated network with every optional column, a divider, a restriction
// and a weir on every tenth pipe and a dosing point on every hundredth.
void exportNetwork(std::size_t pipes, std::size_t steps) {
    sizeNetwork(pipes, steps);
    model::ModelData& m = model::liveModel();
    auto& r = m.ProjectSetupRecord;
    r.FlowVariation = steps > 1;
    r.TimeStepHours = 1;
    m.ParSetRecord.UnitsFlow = 0.001;
    m.ParSetRecord.UnitsLinkdim = 1;
    for (std::size_t i = 0; i < pipes; ++i) {
        auto& p = m.PipeLayout[i];
        const double x = static_cast<double>(i);
        p.Width = p.Height = 0.3 + 1e-4 * x;
        p.k_wet = 0.0015;
        p.Slope = 0.004;
        p.UpZ = 100 - 0.01 * x;
        p.DwZ = p.UpZ - 0.04;
        p.UpX = x * 10.123;
        p.DwX = p.UpX + 10.123;
        p.UpY = p.DwY = 5000.5;
        p.EqAlk = 0.8;
        p.EqAlkLoaded = p.ChamberYLoaded = p.ChamberKLaLoaded = p.AgeLoaded = p.kH2SLoaded = true;
        p.Age = 27000;
        p.kH2S = 0.004;
        p.ModLength = i % 7 == 0;
        if (i % 10 == 0) {
            p.FlowDividerLoaded = true;
            p.FlowQdivider = 0.5;
            auto row = m.VarParCstart[i];
            for (std::size_t k = 0; k < steps; ++k) {
                row[k].FlowDivider = 0.5;
                row[k].Qrestriction = 0.01;
                row[k].Hweir = 0.2;
            }
            row[0].RestrictionLoaded = row[0].HweirLoaded = true;
        }
    }
    for (std::size_t j = 0; j < m.NodeFixed.size(); ++j) {
        m.NodeFixed[j].QwAv = 0.002 + 1e-7 * static_cast<double>(j);
        for (auto& v : m.NodeVaried[j]) v.QwIntake = m.NodeFixed[j].QwAv;
    }
    for (std::size_t i = 0; i < pipes; i += 100) {
        model::DosingType d;
        d.n = static_cast<std::uint32_t>(i);
        d.FlowProp = true;
        for (auto* series : {&d.Fe2, &d.Fe3, &d.NO3, &d.O2, &d.H2O2, &d.OCl, &d.MgOH2, &d.dBase, &d.TracerW, &d.TracerG})
            series->assign(steps, 1.25);
        m.DosingPoints.push_back(std::move(d));
    }
}

template <std::string (*Write)(const editing::ExportSource&)>
void ExportFile(benchmark::State& state) {
    exportNetwork(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(Write(editing::liveExportSource()));
}

std::string networkWithModifications(const editing::ExportSource& s) { return editing::exportNetText(s, true); }

BENCHMARK(ExportFile<networkWithModifications>)->Name("ExportNetwork")->Args({100000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(ExportFile<editing::exportFlowText>)->Name("ExportFlow")->Args({100000, 1})->Args({10000, 24})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ExportFile<editing::exportRestrictionsText>)->Name("ExportRestrictions")->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ExportFile<editing::exportDosingText>)->Name("ExportDosing")->Args({100000, 1})->Unit(benchmark::kMillisecond);
// The chain laid out along x, the pipe ends at their nodes.
void layOut() {
    auto& m = model::liveModel();
    for (std::size_t i = 0; i < m.PipeLayout.size(); ++i) {
        auto& p = m.PipeLayout[i];
        p.UpX = m.NodeFixed[i].X;
        p.DwX = m.NodeFixed[i + 1].X;
        p.UpY = p.DwY = 1;
        p.Length = 1;
        p.UpZ = 100 - static_cast<double>(i) * 0.001;
        p.DwZ = p.UpZ - 0.001;
        p.Slope = 0.001;
    }
}

void SplitThousandPipes(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        sizeNetwork(100000, 1);
        layOut();
        // The split list as 1,000 map picks leave it: one new node halfway along each pipe.
        auto& m = model::liveModel();
        for (const std::int32_t p : everyNth(100000, 1000)) {
            model::NodeFixedType node{};
            const std::string name = "S" + std::to_string(p);
            node.Name.assign(name);
            node.ID = static_cast<std::uint32_t>(m.NodeFixed.size());
            node.X = m.NodeFixed[static_cast<std::size_t>(p)].X + 0.5;
            node.Y = 1;
            m.NodeFixed.push_back(node);
            editing::SplitPipesList entry;
            entry.PipeNo = p;
            entry.NewNodesNumb.push_back(static_cast<std::int32_t>(node.ID));
            entry.NewNodesName.push_back(name);
            editing::PipesToSplit.push_back(entry);
        }
        m.NodeVaried.resize(m.NodeFixed.size(), m.NodeVaried.columns());
        m.ProjectSetupRecord.nNodes = static_cast<std::uint32_t>(m.NodeFixed.size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(editing::SplitPipes());
    }
}
BENCHMARK(SplitThousandPipes)->Unit(benchmark::kMillisecond)->Iterations(3);

void MoveNode(benchmark::State& state) {
    sizeNetwork(100000, 1);
    layOut();
    double x = 50000.25;
    for (auto _ : state) {
        x += 0.001;
        benchmark::DoNotOptimize(editing::MoveNode(50000, x, 2));
    }
}
BENCHMARK(MoveNode)->Unit(benchmark::kMillisecond);

void JoinTwoPipes(benchmark::State& state) {
    sizeNetwork(100000, 1);
    layOut();
    for (auto _ : state) benchmark::DoNotOptimize(editing::JoinPipes(1000, 50000, 0));
}
BENCHMARK(JoinTwoPipes)->Unit(benchmark::kMillisecond);

void ConnectTwoNodes(benchmark::State& state) {
    sizeNetwork(100000, 1);
    layOut();
    auto& nodes = model::liveModel().NodeFixed;
    nodes[70000].Y = 5; // off the chain's line
    for (auto _ : state) {
        model::PipeLayoutType built;
        benchmark::DoNotOptimize(
            editing::PopulateNewPipe(1000, 70000, editing::connectSectionSource(1000, 70000), built));
        // The same ends twice would be refused: each round connects under a new name.
        built.PipeName.assign("");
        benchmark::DoNotOptimize(editing::CreateNewPipe(1000, 70000, editing::editCellsOf(built), 0));
        nodes[1000].Name.assign("N1000x" + std::to_string(state.iterations()));
    }
}
BENCHMARK(ConnectTwoNodes)->Unit(benchmark::kMillisecond);

void SaveOnePipe(benchmark::State& state) {
    sizeNetwork(100000, 1);
    layOut();
    auto cells = editing::editCellsOf(model::liveModel().PipeLayout[50000]);
    cells.width = "0.7";
    for (auto _ : state) {
        benchmark::DoNotOptimize(editing::SavePipeEdit(50000, cells, 0));
        benchmark::DoNotOptimize(editing::MakeListOfPipes(50000));
    }
}
BENCHMARK(SaveOnePipe)->Unit(benchmark::kMillisecond);

void UniqueNamePastThousandVariants(benchmark::State& state) {
    sizeNetwork(100000, 1);
    auto& pipes = model::liveModel().PipeLayout;
    pipes[0].PipeName.assign("A_B");
    for (std::size_t k = 1; k <= 1000; ++k) pipes[k].PipeName.assign("A_B(" + std::to_string(k) + ")");
    for (auto _ : state) benchmark::DoNotOptimize(editing::MakeUniquePipeName("A_B"));
}
BENCHMARK(UniqueNamePastThousandVariants)->Unit(benchmark::kMillisecond);

} // namespace
