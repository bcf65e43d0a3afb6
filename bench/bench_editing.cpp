// The shared edit operations on large networks: removing 1,000 listed pipes
// of 100,000 (steady) and of 10,000 (24 steps), 100 single appends in a row,
// and the invariant check of 100,000 pipes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editing/NetworkEdits.h"
#include "map/PickState.h"
#include "model/Globals.h"

namespace {

using namespace corvane;

// A chain of `pipes` pipes with every per-pipe array sized as after a run.
void sizeNetwork(std::size_t pipes, std::size_t steps) {
    model::ModelData& m = model::liveModel();
    m = model::ModelData{};
    map::resetPickState();
    map::BriskoNetOfPipe.assign(pipes, 0);
    editing::resetEditState();
    m.ProjectSetupRecord.nPipes = static_cast<std::uint32_t>(pipes);
    m.ProjectSetupRecord.nNodes = static_cast<std::uint32_t>(pipes + 1);
    m.ProjectSetupRecord.nSteps = static_cast<std::uint32_t>(steps);
    m.NodeFixed.resize(pipes + 1);
    for (std::size_t i = 0; i <= pipes; ++i) {
        m.NodeFixed[i].Name.assign("N" + std::to_string(i));
        m.NodeFixed[i].ID = static_cast<std::uint32_t>(i);
    }
    m.PipeLayout.resize(pipes);
    for (std::size_t i = 0; i < pipes; ++i) {
        m.PipeLayout[i].PipeID = static_cast<std::int32_t>(i);
        m.PipeLayout[i].UpNodeIDno = static_cast<std::int32_t>(i);
        m.PipeLayout[i].DwNodeIDno = static_cast<std::int32_t>(i + 1);
        m.PipeLayout[i].UpStrPipes.fill(-1);
        m.PipeLayout[i].DwStrPipes.fill(-1);
        m.PipeLayout[i].DivPipes.fill(-1);
    }
    m.PipeVar.resize(pipes);
    m.PipeResults.resize(pipes);
    m.GasWater.assign(pipes, std::vector<model::GasWaterVar>(8));
    m.PipeCheckCodes.resize(pipes);
    m.PipeLevelAboveNode.resize(pipes);
    m.PipeRefVelocity.resize(pipes);
    for (auto* a : {&m.WallShear, &m.StepCorrosionMax, &m.StepCorrosionMean, &m.StepVwMean, &m.StepVgMean,
                    &m.StepDepthMean})
        a->assign(pipes, steps);
    m.runInflow.assign(pipes, steps + 1);
    m.PipeLoadedPar.assign(pipes, steps + 1);
    m.PipeFlowPar.assign(pipes, steps + 1);
    m.WaterHydraulics.assign(pipes, steps + 1);
    m.GasHydraulics.assign(pipes, steps + 1);
    m.VarParCstart.assign(pipes, steps + 1);
    m.runSource.assign(pipes, steps + 1);
    m.VarParEnd.assign(pipes, steps + 1);
    m.VarParCstartPlot.assign(pipes, steps + 1);
    m.backwardGasSteps.assign(pipes, steps + 1);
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

void InvariantCheck(benchmark::State& state) {
    sizeNetwork(100000, 1);
    for (auto _ : state) benchmark::DoNotOptimize(editing::checkNetworkInvariants(model::liveModel()));
}
BENCHMARK(InvariantCheck)->Unit(benchmark::kMillisecond);

} // namespace
