// The backwater profile of a typical pipe: 50 m of 0.5 m concrete pipe at a
// slope of 0.5 %, a third of its capacity, in reaches of about 1 m (the
// default reach), its outlet held 60 % above the normal depth. Every wet
// gravity pipe step is profiled in several passes of a run, so this is the hot
// spot of the hydraulics.
#include <benchmark/benchmark.h>

#include "engine/hydraulics/BackwaterProfile.h"
#include "engine/hydraulics/HydraulicsWork.h"
#include "engine/hydraulics/PipeHydraulics.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ParameterDraws.h"
#include "project/FullFlowCapacity.h"

namespace {

using namespace corvane;

// Puts the pipe into the model with its normal depth; `raise` is the outlet
// depth over the normal depth.
void setUpPipe(engine::HydraulicsWork& work, double raise) {
    model::PipeLayoutType p{};
    p.PipeName = std::string_view("Typical");
    p.PipeType = std::string_view("G");
    p.PipeShape = std::string_view("CIRC");
    p.Di = p.Width = p.Height = 0.5;
    p.k_wet = 0.0015;
    p.Length = 50;
    p.Slope = 0.005;
    p.DwZ = 10;
    p.UpZ = 10.25;
    p.DwX = 50;
    const project::FullFlowResult full = project::fullFlowCircular(p.Di, p.Slope, p.k_wet);
    p.Qfull = full.Qfull;
    p.Vwfull = full.Vwfull;
    model::PipeLayout = {p};
    model::ProjectSetupRecord.nPipes = 1;
    model::ProjectSetupRecord.nSteps = 1;
    model::WaterHydraulics.assign(1, 2);
    model::GasHydraulics.assign(1, 2);
    model::PipeFlowPar.assign(1, 2);
    model::VarParEnd.assign(1, 2);
    model::PipeFlowPar[0][0].dx = 50.0 / 51;
    model::ParSetRecord.BWgraphThreshold = 1.5;
    model::WaterHydraulics[0][0].Qw = 0.3 * p.Qfull;
    engine::PipeHydraulics(work, 0, 0);
    model::WaterHydraulics[0][0].h0_Dw = p.DwZ + raise * model::WaterHydraulics[0][0].y_n;
}

void profile(benchmark::State& state, bool calculatingHydraulics, double raise) {
    engine::HydraulicsWork work;
    setUpPipe(work, raise);
    work.CalculatingHydraulics = calculatingHydraulics;
    const model::WaterHydraulicsType water = model::WaterHydraulics[0][0];
    const model::GasHydraulicsType gas = model::GasHydraulics[0][0];
    const model::PipeFlowParType flow = model::PipeFlowPar[0][0];
    double level = 0;
    for (auto _ : state) {
        // Each profile starts from the records the passes hand it.
        model::WaterHydraulics[0][0] = water;
        model::GasHydraulics[0][0] = gas;
        model::PipeFlowPar[0][0] = flow;
        level = engine::BackwaterProfile(work, 0, 0);
        benchmark::DoNotOptimize(level);
    }
    if (!(level > 10.25)) state.SkipWithError("no backwater level");
    state.counters["segments"] = static_cast<double>(model::BWsegmentCount);
}

// The backwater pass of the hydraulics computation.
void BM_BackwaterProfileHydraulics(benchmark::State& state) { profile(state, true, 1.6); }
// The process pass: the same profile with the reaeration of every segment.
void BM_BackwaterProfileProcessPass(benchmark::State& state) { profile(state, false, 1.6); }
// A pipe whose outlet stands at its normal depth: the profile is uniform.
void BM_UniformProfile(benchmark::State& state) { profile(state, true, 1.0); }

} // namespace

BENCHMARK(BM_BackwaterProfileHydraulics)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BackwaterProfileProcessPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UniformProfile)->Unit(benchmark::kMicrosecond);
