// The water hydraulics of a whole network: the hydraulic pass, the restriction
// lists and the backwater pass over a generated tree of 10,000 circular
// gravity pipes (30 to 80 m long, in reaches of about 1 m, 0.25 m upstream
// growing to 1.6 m at the outlet, crowns matched at the manholes with drops of
// up to 2 cm, a few weirs), an own inflow of about 0.1 l/s per pipe in every
// one of 24 hourly steps of a diurnal pattern, followed through time (about
// 1.4 m3/s at the outlet). This is the hydraulics stage a run computes when
// the cache cannot be used. The two passes are also timed on their own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/hydraulics/BackwaterPass.h"
#include "engine/hydraulics/HydraulicsWork.h"
#include "engine/hydraulics/NetworkHydraulics.h"
#include "engine/hydraulics/OrderPipes.h"
#include "engine/hydraulics/Restrictions.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ParameterDraws.h"
#include "project/FullFlowCapacity.h"

namespace {

using namespace corvane;

constexpr std::size_t kPipes = 10000;
constexpr std::uint32_t kSteps = 24;

// Grows the tree from the outlet: every node gets one to three pipes ending
// at it until the network holds kPipes pipes. Node 0 is the outlet's node.
void generateNetwork() {
    model::liveModel() = model::ModelData{};
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    struct Pipe {
        int up, dw;
    };
    std::vector<Pipe> pipes;
    std::size_t nodeCount = 1;
    std::vector<int> open{0}; // nodes still to get their upstream pipes
    std::size_t next = 0;
    std::vector<double> length, slope;
    while (pipes.size() < kPipes && next < open.size()) {
        const int node = open[next++];
        const double pick = unit(rng);
        const int count = pipes.empty() ? 1 : (pick < 0.45 ? 1 : (pick < 0.9 ? 2 : 3));
        for (int c = 0; c < count && pipes.size() < kPipes; ++c) {
            const double L = 30 + 50 * unit(rng);
            const double S = 0.003 + 0.012 * unit(rng);
            const int up = static_cast<int>(nodeCount++);
            pipes.push_back({up, node});
            length.push_back(L);
            slope.push_back(S);
            open.push_back(up);
        }
    }

    const std::size_t P = pipes.size();
    const std::size_t N = nodeCount;
    auto& record = model::ProjectSetupRecord;
    record.nPipes = static_cast<std::uint32_t>(P);
    record.nNodes = static_cast<std::uint32_t>(N);
    record.nSteps = kSteps;
    record.FlowVariation = true;
    record.TimeStepSec = 3600;
    model::ParSetRecord.BWgraphThreshold = 1.5;
    model::ParSetRecord.RestrictionGravitySewer = 10;
    model::ParSetRecord.RestrictionForceMain = 10;
    model::DefaultChamberWaterDepth = 0.5;
    model::RunCount = 1;

    // The pipes upstream of every pipe (each tree pipe's subtree), for its size.
    std::vector<std::vector<std::uint32_t>> endingAt(N);
    for (std::size_t i = 0; i < P; ++i) endingAt[static_cast<std::size_t>(pipes[i].dw)].push_back(static_cast<std::uint32_t>(i));
    std::vector<std::size_t> above(P, 1);
    for (std::size_t i = P; i-- > 0;) // children are appended after their parent
        for (const std::uint32_t u : endingAt[static_cast<std::size_t>(pipes[i].up)]) above[i] += above[u];

    model::PipeLayout.assign(P, model::PipeLayoutType{});
    for (std::size_t i = 0; i < P; ++i) {
        model::PipeLayoutType& p = model::PipeLayout[i];
        p.PipeName.assignUtf8("P" + std::to_string(i));
        p.PipeID = static_cast<std::int32_t>(i);
        p.UpNodeIDno = pipes[i].up;
        p.DwNodeIDno = pipes[i].dw;
        p.PipeType = std::string_view("G");
        p.PipeShape = std::string_view("CIRC");
        p.Di = std::min(1.6, 0.25 * std::pow(static_cast<double>(above[i]), 0.22));
        p.Width = p.Height = p.Di;
        p.k_wet = 0.0015;
        p.Length = length[i];
        p.Slope = slope[i];
        p.DwX = p.Length;
        p.FlowQdivider = 1;
        p.HDownDropToPipe = -1;
        p.UpStrPipes.fill(-1);
        p.DwStrPipes.fill(-1);
        for (const std::uint32_t u : endingAt[static_cast<std::size_t>(pipes[i].up)])
            p.UpStrPipes[p.UpStrPipeNo++] = static_cast<std::int32_t>(u);
        const project::FullFlowResult full = project::fullFlowCircular(p.Di, p.Slope, p.k_wet);
        p.Qfull = full.Qfull;
        p.Vwfull = full.Vwfull;
        if (i % 500 == 250) p.FlowRestrictionMode = 2; // a weir now and then
    }
    // Crowns matched at the manholes: a pipe's crown at the crown of the pipe
    // it joins, plus a drop of up to 2 cm (a pipe is made after the one it
    // joins).
    std::vector<int> startingAt(N, -1);
    for (std::size_t i = 0; i < P; ++i) startingAt[static_cast<std::size_t>(pipes[i].up)] = static_cast<int>(i);
    for (std::size_t i = 0; i < P; ++i) {
        model::PipeLayoutType& p = model::PipeLayout[i];
        const int joins = startingAt[static_cast<std::size_t>(pipes[i].dw)];
        p.DwZ = 10.0;
        if (joins >= 0) {
            const model::PipeLayoutType& q = model::PipeLayout[static_cast<std::size_t>(joins)];
            p.DwZ = q.UpZ + (q.Di - p.Di) + 0.02 * unit(rng);
        }
        p.UpZ = p.DwZ + p.Slope * p.Length;
    }
    for (std::size_t i = 0; i < P; ++i) {
        model::PipeLayoutType& p = model::PipeLayout[i];
        const int dw = p.DwNodeIDno;
        // The pipe starting at the downstream node (a tree: at most one).
        if (startingAt[static_cast<std::size_t>(dw)] >= 0) p.DwStrPipes[p.DwStrPipeNo++] = startingAt[static_cast<std::size_t>(dw)];
        p.IsEndPipe = p.DwStrPipeNo == 0;
    }

    std::vector<std::int32_t> up(P), dw(P);
    for (std::size_t i = 0; i < P; ++i) {
        up[i] = pipes[i].up;
        dw[i] = pipes[i].dw;
    }
    const engine::OrderResult order = engine::orderPipesCore(up, dw);
    model::CalcOrder.assign(order.order.begin(), order.order.end());
    model::orderedPipeCount = static_cast<std::uint32_t>(order.orderedCount);

    model::PipeResults.assign(P, model::PipeResultsType{});
    model::VarParCstart.assign(P, kSteps + 1);
    model::VarParEnd.assign(P, kSteps + 1);
    model::runInflow.assign(P, kSteps + 1);
    model::NodeFixed.assign(N, model::NodeFixedType{});
    for (std::size_t n = 0; n < N; ++n) model::NodeFixed[n].ID = static_cast<std::uint32_t>(n);
    model::NodeVaried.assign(N, kSteps);

    // A diurnal pattern around 0.1 l/s of own inflow per pipe.
    for (std::size_t i = 0; i < P; ++i) {
        const double base = 0.0001 * (0.5 + unit(rng));
        for (std::uint32_t j = 0; j < kSteps; ++j) {
            const double hour = static_cast<double>(j);
            const double pattern = 1.0 + 0.7 * std::sin((hour - 9) * 3.141592653589793 / 12);
            const double q = base * pattern;
            model::VarParCstart[i][j].Qw = q;
            model::runInflow[i][j] = q;
            model::VarParCstart[i][j].Hweir = 0.2 * model::PipeLayout[i].Di;
        }
    }
    engine::SetDefaultRestrictions();
}

// What the run preparation leaves for the hydraulics: the per-step arrays
// empty, the reach lengths, the flow dividers.
void prepareRun() {
    const std::size_t P = model::PipeLayout.size();
    model::WaterHydraulics.assign(P, kSteps + 1);
    model::GasHydraulics.assign(P, kSteps + 1);
    model::PipeFlowPar.assign(P, kSteps + 1);
    for (std::size_t i = 0; i < P; ++i) {
        const double L = model::PipeLayout[i].Length;
        for (auto& f : model::PipeFlowPar[i]) f.dx = L / (std::trunc(L) + 1);
        for (auto& w : model::WaterHydraulics[i]) w.FlowDivider = 1;
        for (auto& g : model::GasHydraulics[i]) g.FlowDivider = 1;
    }
    for (auto& e : model::VarParEnd.all()) e = model::VarParEndType{};
}

enum class Part { Stage, HydraulicPass, BackwaterPass };

void run(benchmark::State& state, Part part) {
    generateNetwork();
    engine::HydraulicsWork work;
    work.CalculatingHydraulics = true;
    for (auto _ : state) {
        state.PauseTiming();
        prepareRun();
        if (part == Part::BackwaterPass) {
            engine::CalculateHydraulics(work);
            engine::BuildRestrictionLists();
        }
        state.ResumeTiming();
        if (part != Part::BackwaterPass) engine::CalculateHydraulics(work);
        if (part == Part::Stage) engine::BuildRestrictionLists();
        if (part != Part::HydraulicPass) engine::CalculateBackwater(work, false);
    }
    double outletFlow = 0;
    for (std::size_t i = 0; i < model::PipeLayout.size(); ++i)
        if (model::PipeLayout[i].IsEndPipe) outletFlow = model::WaterHydraulics[i][12].Qw;
    if (!(outletFlow > 0.5)) state.SkipWithError("the outlet carries too little water");
    if (model::RunWarningsCount > 0) state.SkipWithError(model::RunWarnings[0].c_str());
    state.counters["pipes"] = static_cast<double>(model::PipeLayout.size());
    state.counters["outlet l/s"] = outletFlow * 1000;
}

// The whole stage: the target is below 2 s.
void BM_NetworkHydraulics(benchmark::State& state) { run(state, Part::Stage); }
void BM_HydraulicPass(benchmark::State& state) { run(state, Part::HydraulicPass); }
void BM_BackwaterPass(benchmark::State& state) { run(state, Part::BackwaterPass); }

} // namespace

BENCHMARK(BM_NetworkHydraulics)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HydraulicPass)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BackwaterPass)->Unit(benchmark::kMillisecond)->Iterations(3);
