// The shared edit operations on large networks: removing 1,000 listed pipes
// of 100,000 (steady) and of 10,000 (24 steps), 100 single appends in a row,
// the invariant check of 100,000 pipes, the export of the modified network's
// files (100,000 steady pipes; a flow file of 10,000 nodes x 24 steps), the
// split of 1,000 pipes of 100,000 (one node each, the removal of the pipes
// split included), a node move, the flow divisions: the check and the
// automatic divisions of 100,000 pipes, the balance report of a 10,000-node,
// 24-step run; the truncation; and the upstream tools: the extraction of
// 100,000 pipes with flow and matter files of 24 steps, the modified flow
// file of 100,000 pipes and the modified matter file of 10,000 nodes with 43
// loaded compounds over 24 steps; and on 100,000 steady pipes a join, a new
// pipe between two nodes, a save of one pipe and a unique name past 1,000
// "(k)" variants.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/support/ChainNetwork.h"
#include "base/RecordingMessageSink.h"
#include "editing/FlowDivisions.h"
#include "editing/Extraction.h"
#include "editing/JoinAndConnect.h"
#include "editing/ModifiedNetworkExport.h"
#include "editing/LayoutEdits.h"
#include "editing/NetworkEdits.h"
#include "editing/Truncation.h"
#include "editing/TruncationExport.h"
#include "map/PickState.h"
#include "model/Globals.h"

namespace {

using namespace corvane;

// A network as a run leaves it: every per-pipe array written once, so its
// pages are in memory. (A freshly sized array is untouched zero pages; the
// first write to each costs a page fault wherever it happens.)
void sizeNetwork(std::size_t pipes, std::size_t steps) {
    testing::buildChainNetwork(pipes, steps);
    for (const auto& a : editing::pipeArrays())
        for (std::size_t r = 0; r < a.rows(model::liveModel()); ++r) {
            const auto bytes = a.rowBytes(model::liveModel(), r);
            std::memset(bytes.data(), 0, bytes.size());
        }
}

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

// The check after an edit (argument 1: the network counts as edited) and of
// an unedited network (0), which also compares the derived data with what
// the pipes give (a derivation of the whole network on copies).
void InvariantCheck(benchmark::State& state) {
    sizeNetwork(100000, 1);
    if (state.range(0) == 1) model::EditState = model::NetworkEditState::Values;
    for (auto _ : state) benchmark::DoNotOptimize(editing::checkNetworkInvariants(model::liveModel()));
    model::EditState = model::NetworkEditState::None;
}
BENCHMARK(InvariantCheck)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The check as the property test and `cvtool edit --check` run it: the ends'
// agreement with their nodes taken before an edit, the check after it.
void InvariantCheckWithEndNames(benchmark::State& state) {
    sizeNetwork(100000, 1);
    model::EditState = model::NetworkEditState::Values;
    for (auto _ : state) {
        const editing::EndNameAgreement agreed = editing::snapshotEndNames(model::liveModel());
        benchmark::DoNotOptimize(editing::checkNetworkInvariants(model::liveModel(), &agreed));
    }
    model::EditState = model::NetworkEditState::None;
}
BENCHMARK(InvariantCheckWithEndNames)->Unit(benchmark::kMillisecond);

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

// One pipe of a 20,000-pipe network split at N points picked on the map
// (100 and 400), then the split. Target: 400 points well under 1 s.
void SplitOnePipeAtManyPoints(benchmark::State& state) {
    const auto points = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        sizeNetwork(20000, 1);
        layOut();
        auto& pipe = model::liveModel().PipeLayout[10000];
        pipe.DwX = pipe.UpX + 1000; // long enough for a node every 2 m
        pipe.Length = 1000;
        editing::PipesToSplit.clear();
        state.ResumeTiming();
        std::string name;
        for (int k = 1; k <= points; ++k)
            if (editing::InsertNodeIntoPipe(10000, pipe.UpX + 2.0 * k, 1, editing::PipeLayer::Gravity, -1, name))
                state.SkipWithError("a point was refused");
        benchmark::DoNotOptimize(editing::SplitPipes());
    }
}
BENCHMARK(SplitOnePipeAtManyPoints)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(1);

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

// ---- The flow divisions ---------------------------------------------------------------------
// A chain of `pipes` pipes in which every tenth node divides its water between
// two pipes (the second of a normally closed type), every hundredth group with
// shares that do not add up to 1.
void divisionNetwork(std::size_t pipes) {
    testing::buildChainNetwork(pipes, 1);
    for (std::size_t i = 0; i < pipes; ++i) {
        auto& p = model::PipeLayout[i];
        p.PipeTypeLong.assign("gravity pipe");
        p.FlowQdivider = 1;
        if (i % 10 == 1) {
            p.UpNodeIDno = static_cast<std::int32_t>(i - 1);
            p.PipeTypeLong.assign("overflow weir");
            p.FlowQdivider = i % 1000 == 1 ? 0.4 : 0.5;
            model::PipeLayout[i - 1].FlowQdivider = 0.5;
            p.IsDivider = model::PipeLayout[i - 1].IsDivider = base::DelphiBool(true);
        }
    }
}

void DivisionCheck(benchmark::State& state) {
    divisionNetwork(100000);
    for (auto _ : state) benchmark::DoNotOptimize(editing::checkFlowDivisionValid('.'));
}
BENCHMARK(DivisionCheck)->Unit(benchmark::kMillisecond);

void AutoDivisions(benchmark::State& state) {
    divisionNetwork(100000);
    // The start states of a loaded project are in memory: touch them once,
    // so that the first pass does not time the first use of fresh pages.
    for (std::size_t p = 0; p < model::VarParCstart.size(); ++p)
        for (auto& s : model::VarParCstart[p]) s.FlowDivider = 1;
    for (auto _ : state) {
        std::vector<editing::AutoDivideType> types = editing::autoDivideTypes();
        for (auto& t : types) t.PrefDivider = t.PipeTypeLong == "overflow weir" ? 1 : 0;
        base::RecordingMessageSink sink;
        benchmark::DoNotOptimize(editing::autoFindDivisions(types, sink));
    }
}
BENCHMARK(AutoDivisions)->Unit(benchmark::kMillisecond);

// The report of a run of 10,000 nodes in 24 steps: every node takes in water
// and passes it on through its pipe to the outlet.
void BalanceReport(benchmark::State& state) {
    const std::size_t pipes = 9999, steps = 24;
    testing::buildChainNetwork(pipes, steps);
    model::FlowFactor = 1;
    model::PipeLayout[pipes - 1].IsEndPipe = base::DelphiBool(true);
    for (std::size_t s = 0; s < steps; ++s) {
        double q = 0;
        for (std::size_t k = 0; k <= pipes; ++k) {
            auto& v = model::NodeVaried.at(k, s);
            v.QwIntake = k < pipes ? 0.001 * static_cast<double>(1 + s % 5) : 0;
            if (k > 0) v.QwToNodePipes[0] = static_cast<std::int32_t>(k - 1), v.nQwTo = 1;
            if (k < pipes) {
                v.QwFrNodePipes[0] = static_cast<std::int32_t>(k), v.nQwFr = 1;
                q += v.QwIntake;
                model::WaterHydraulics.at(k, s).Qw = q;
            }
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(editing::flowBalanceReport('.'));
}
BENCHMARK(BalanceReport)->Unit(benchmark::kMillisecond);


// ---- Truncation ---------------------------------------------------------------------------
// A chain of 100,000 pipes with a side branch at every tenth node, so that
// the fill meets junctions; the inside node in the middle, no boundary (the
// fill covers the whole network).
void buildBranchedNetwork(std::size_t pipes, std::size_t steps) {
    testing::buildChainNetwork(pipes, steps);
    auto& m = model::liveModel();
    for (std::size_t p = 0; p < pipes; ++p)
        if (p % 10 == 0 && p > 0) m.PipeLayout[p].UpNodeIDno = static_cast<std::int32_t>(p - 5);
}

void TruncationFill(benchmark::State& state) {
    buildBranchedNetwork(100000, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(editing::fillTruncation(model::liveModel(), 50000, {}).pipes);
}
BENCHMARK(TruncationFill)->Unit(benchmark::kMillisecond);

// One boundary toggle with 100 boundary nodes chosen on a 100,000-pipe network.
void TruncationToggle(benchmark::State& state) {
    buildBranchedNetwork(100000, 1);
    editing::buildTruncNodeNameList();
    editing::TruncBoundaryNodes.clear();
    editing::TruncBoundaryPoints.clear();
    const auto pointOf = [](std::int32_t n) { return n; };
    for (std::int32_t b = 0; b < 100; ++b) editing::MarkTruncNodes(b * 1000, b * 1000, pointOf);
    for (auto _ : state) benchmark::DoNotOptimize(editing::MarkTruncNodes(77777, 77777, pointOf));
}
BENCHMARK(TruncationToggle)->Unit(benchmark::kMicrosecond);

// The three texts of a 10,000-pipe, 24-step truncation with 100 boundary
// nodes (the network, flow and matter files of the project have a line per
// pipe or node).
void TruncationTexts(benchmark::State& state) {
    const std::size_t pipes = 10000, steps = 24;
    buildBranchedNetwork(pipes, steps);
    auto& m = model::liveModel();
    m.ProjectSetupRecord.FlowVariation = true;
    std::vector<std::string> netLines{"Asset ID\tUs_node_id\tDs_node_id\tDiameter", "Units:\t\t\tmm"};
    std::vector<std::string> flowLines{"Node\tMean"}, matterLines{"Node\tCompound\tUnits\tMean"};
    for (std::size_t p = 0; p < pipes; ++p) {
        netLines.push_back(std::string(m.PipeLayout[p].PipeName.view()) + "\tN" + std::to_string(p) + "\tN" +
                           std::to_string(p + 1) + "\t300");
        std::string flow = "N" + std::to_string(p) + "\t1";
        for (std::size_t k = 0; k < steps; ++k) flow += "\t1";
        flowLines.push_back(flow);
        matterLines.push_back("N" + std::to_string(p) + "\tSSO4\tg/m3\t20");
    }
    std::vector<std::uint8_t> inTrunc(pipes + 1, 1);
    model::SortedNameList visited;
    for (std::size_t n = 0; n <= pipes; ++n) visited.add(m.NodeFixed[n].Name.view());
    std::vector<editing::BoundaryInflow> inflows;
    std::vector<editing::BoundaryMatter> matter;
    for (std::size_t b = 0; b < 100; ++b) {
        inflows.push_back({"N" + std::to_string(b * 100), std::vector<double>(steps, 0.0123)});
        matter.push_back({"N" + std::to_string(b * 100),
                          std::vector<std::vector<double>>(42, std::vector<double>(steps, 1.2345e-5))});
    }
    for (auto _ : state) {
        std::vector<std::string> missing;
        benchmark::DoNotOptimize(editing::truncNetworkText(netLines, m.PipeLayout, inTrunc, missing));
        benchmark::DoNotOptimize(editing::truncFlowText(flowLines, visited, inflows, true, '.'));
        benchmark::DoNotOptimize(editing::truncMatterText(matterLines, visited, matter, m.ProjectSetupRecord, '.'));
    }
}
BENCHMARK(TruncationTexts)->Unit(benchmark::kMillisecond);

// Every other pipe marked; N nodes with inflow in every step.
void upstreamNetwork(std::size_t pipes, std::size_t steps) {
    exportNetwork(pipes, steps);
    model::ModelData& m = model::liveModel();
    for (std::size_t i = 0; i < pipes; ++i) m.PipeResults[i].CalcDone = i % 2 == 0;
}

void Extraction(benchmark::State& state) {
    const std::size_t pipes = 100000, steps = 24;
    upstreamNetwork(pipes, steps);
    editing::ExtractionInput in;
    in.network = {"Asset ID\tUs_node_id\tDs_node_id\tDiameter", "Units:\t\t\tmm"};
    in.flow = {"Node\tAverage", "Units:\tL/s"};
    in.matter = std::vector<std::string>{"Node\tCompound\tUnit\tMean"};
    std::string steps24;
    for (std::size_t j = 0; j < steps; ++j) steps24 += "\t1.25";
    for (std::size_t i = pipes; i-- > 0;) {
        const std::string n = std::to_string(i);
        in.network.push_back("P" + n + "\tN" + n + "\tN" + std::to_string(i + 1) + "\t300");
        in.flow.push_back("N" + n + "\t1.25" + steps24);
        in.matter->push_back("N" + n + "\tcod\tmg/L\t300" + steps24);
    }
    std::array<bool, editing::kExtractFileCount> wanted{};
    wanted.fill(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(editing::ExtractThem(model::liveModel(), static_cast<std::uint32_t>(pipes), in, wanted));
}
BENCHMARK(Extraction)->Unit(benchmark::kMillisecond)->Iterations(3);

void ModifiedFlow(benchmark::State& state) {
    upstreamNetwork(100000, 24);
    for (auto _ : state) benchmark::DoNotOptimize(editing::modifiedFlowText(editing::liveExportSource(), 2.0));
}
BENCHMARK(ModifiedFlow)->Unit(benchmark::kMillisecond)->Iterations(3);

void ModifiedMatter(benchmark::State& state) {
    const std::size_t pipes = 10000, steps = 24;
    upstreamNetwork(pipes, steps);
    model::ModelData& m = model::liveModel();
    for (std::size_t i = 0; i < pipes; ++i) {
        auto& pv = m.PipeVar[i];
        // The 43 loaded flags lead the record, one byte each.
        std::memset(static_cast<void*>(&pv), 1, 43);
        pv.SF_Av = 12.5;
        for (auto& e : m.VarParCstart[i]) {
            e.Qw = 0.002;
            e.SF = 12.345678;
            e.HnPO4tot = 1.5e-4;
        }
    }
    std::array<bool, editing::kQualityRows> ticks{};
    std::array<double, editing::kQualityRows> values{};
    ticks.fill(true);
    values.fill(0.5);
    for (auto _ : state)
        benchmark::DoNotOptimize(editing::ModifyMatter(editing::liveExportSource(), ticks, values));
}
BENCHMARK(ModifiedMatter)->Unit(benchmark::kMillisecond)->Iterations(3);
// The pipes' ends named and numbered as their nodes (sizeNetwork leaves them
// zero): the join and the connection walk the network by them to refuse a loop.
void nameEnds() {
    auto& m = model::liveModel();
    for (std::size_t i = 0; i < m.ProjectSetupRecord.nPipes; ++i) {
        auto& p = m.PipeLayout[i];
        p.UpNodeName = m.NodeFixed[i].Name;
        p.DwNodeName = m.NodeFixed[i + 1].Name;
        p.UpNodeIDno = static_cast<std::int32_t>(i);
        p.DwNodeIDno = static_cast<std::int32_t>(i + 1);
    }
}

void JoinTwoPipes(benchmark::State& state) {
    sizeNetwork(100000, 1);
    layOut();
    nameEnds();
    for (auto _ : state) benchmark::DoNotOptimize(editing::JoinPipes(1000, 50000, 0));
}
BENCHMARK(JoinTwoPipes)->Unit(benchmark::kMillisecond);

void ConnectTwoNodes(benchmark::State& state) {
    sizeNetwork(100000, 1);
    layOut();
    nameEnds();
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
