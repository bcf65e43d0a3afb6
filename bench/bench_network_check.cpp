// The network check on chains written against the flow: pipe k drains node k
// into node k + 1, and only the outlet pipe has its levels (or its sizes), so
// the repairs hand them upstream one pipe per pass. Target: 20,000 pipes in
// well under 2 s, and linear (100,000 pipes within 5 times of 20,000).
// Also a link file whose rows were repeated: every pipe of it leaves one of
// ten nodes at that node's one point, so each node has thousands of pipes
// (10,000 pipes: the size of a 1 MB link file). Target: well under 1 s.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "model/Globals.h"
#include "model/ParSetDefaults.h"
#include "project/NetworkCheck.h"

namespace {

using corvane::model::PipeLayoutType;

struct QuietBeeper : corvane::project::Beeper {
    void beep() override {}
};

enum class Missing { Levels, Sizes };

std::vector<PipeLayoutType> chain(std::size_t n, Missing missing) {
    std::vector<PipeLayoutType> pipes(n);
    for (std::size_t k = 0; k < n; ++k) {
        PipeLayoutType& p = pipes[k];
        p.PipeName = "P" + std::to_string(k);
        p.UpNodeName = "N" + std::to_string(k);
        p.DwNodeName = "N" + std::to_string(k + 1);
        p.PipeType = std::string_view("G");
        p.UpX = p.UpY = static_cast<double>(k) * 10;
        p.DwX = p.DwY = static_cast<double>(k + 1) * 10;
        p.UpXLoaded = p.UpYLoaded = p.DwXLoaded = p.DwYLoaded = true;
        p.Length = 14.1;
        p.LengthLoaded = true;
        p.Slope = 0.002;
        p.SlopeLoaded = true;
        p.k_wet = 0.0015;
        p.kLoaded = true;
        const bool outlet = k + 1 == n;
        const bool levels = missing != Missing::Levels || outlet;
        const bool sizes = missing != Missing::Sizes || outlet;
        if (levels) {
            p.UpZ = 100.0 - 0.0282 * static_cast<double>(k);
            p.DwZ = p.UpZ - 0.0282;
            p.UpZLoaded = p.DwZLoaded = true;
        }
        if (sizes) {
            p.Di = p.Width = p.Height = 0.4;
            p.DiLoaded = p.WidthLoaded = p.HeightLoaded = true;
        }
        p.PipeShape = std::string_view("Circular");
    }
    return pipes;
}

// Checks `pipes` once per iteration, from the same records each time.
void checkPipes(benchmark::State& state, const std::vector<PipeLayoutType>& pipes) {
    const std::size_t n = pipes.size();
    corvane::model::setFactoryParameterSet();
    QuietBeeper beeper;
    for (auto _ : state) {
        state.PauseTiming();
        corvane::model::ProjectSetupRecord.nPipes = static_cast<std::uint32_t>(n);
        corvane::model::PipeLayout = pipes;
        corvane::model::PipeCheckCodes.assign(n, {});
        corvane::model::PipeResults.assign(n, {});
        corvane::model::networkProblems().clear();
        corvane::model::networkInfo().clear();
        state.ResumeTiming();
        corvane::project::CheckNetwork(beeper);
    }
}

void checkChain(benchmark::State& state, Missing missing) {
    const auto n = static_cast<std::size_t>(state.range(0));
    checkPipes(state, chain(n, missing));
    state.SetComplexityN(state.range(0));
}

// Pipe k from node k % 10 at its point to a node of its own.
std::vector<PipeLayoutType> repeatedRows(std::size_t n) {
    std::vector<PipeLayoutType> pipes = chain(n, Missing::Sizes);
    for (std::size_t k = 0; k < n; ++k) {
        PipeLayoutType& p = pipes[k];
        p.UpNodeName = "N" + std::to_string(k % 10);
        p.UpX = p.UpY = static_cast<double>(k % 10) * 10;
        p.DwNodeName = "E" + std::to_string(k);
    }
    return pipes;
}

void BM_CheckRepeatedRows(benchmark::State& state) {
    checkPipes(state, repeatedRows(static_cast<std::size_t>(state.range(0))));
}

void BM_CheckChainMissingLevels(benchmark::State& state) { checkChain(state, Missing::Levels); }
void BM_CheckChainMissingSizes(benchmark::State& state) { checkChain(state, Missing::Sizes); }

BENCHMARK(BM_CheckChainMissingLevels)->Arg(20000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_CheckChainMissingSizes)->Arg(20000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_CheckRepeatedRows)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
