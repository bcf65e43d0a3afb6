// The process kinetics step on a typical reach of an anaerobic gravity sewer:
// the time of one sub-step (target: under 2 us). The state is put back before
// every call, so every call integrates the same water.
#include <benchmark/benchmark.h>

#include "engine/numerics/Numerics.h"
#include "engine/quality/ProcessStep.h"
#include "engine/quality/RunContext.h"
#include "engine/quality/SegmentHydraulics.h"
#include "engine/quality/TemperatureConstants.h"
#include "model/Globals.h"
#include "model/ParSetDefaults.h"
#include "model/ParameterDraws.h"

namespace {

using namespace corvane;

constexpr double kMaxDt = 60.0 / 86400.0;

// One corrodible half-full 0.5 m gravity pipe with moving air, the factory
// parameters at 20 degC, and raw wastewater without oxygen with some sulfide.
engine::RunContext prepared(double stepsOfMaximum) {
    model::releaseModelArrays();
    model::ParSetRecord = model::ParSetRecordT{};
    model::RunNumber = 0;
    model::setFactoryParameterSet();
    model::ApplyParameterSet();
    model::PipeLayout.assign(1, model::PipeLayoutType{});
    auto& p = model::PipeLayout[0];
    p.PipeType.assign("G");
    p.SOSfactor = 1.0;
    p.Corrodible = true;
    p.sigmaConc = 2400000;
    p.EqAlk = 0.2;
    model::PipeFlowPar.assign(1, 2);
    model::GasHydraulics.assign(1, 2);
    model::PipeFlowPar[0][0].dx = 1.0;
    model::GasHydraulics[0][0].Qg = 0.03;
    model::GasHydraulics[0][0].Ag = 0.0982;

    engine::RunContext run;
    run.state.pH = 7.2;
    engine::TemperatureConstants(run);
    run.scalars.MaxDtDays = kMaxDt;
    run.scalars.FactorTwoThirds = 2.0 / 3.0;
    run.scalars.FactorOneThird = 1.0 / 3.0;
    model::PipeRefVelocity.assign(1, -1.0);

    auto& g = run.segment;
    g.SegDt = g.SegDtGas = stepsOfMaximum * kMaxDt;
    g.WallAreaPerVolume = 8.0;
    g.SegGasWallPerArea = 8.0;
    g.SegAwPerAg = 1.0;
    g.SegVg = 0.3;
    g.KLaO2 = 10.0;
    engine::TransferCoefficients(run);
    g.SulfideFormationFactor = 1.0;
    g.MethaneFormationFactor = 1.0;

    auto& s = run.state;
    s.SF = 40, s.SA = 30, s.XSf = 60, s.XSm = 100, s.XSs = 150, s.XSi = 50;
    s.XHw = 50, s.XHsulf = 5, s.XHferm = 5, s.XMA = 1, s.XMH = 1;
    s.SO = 0.05, s.SNO3 = 0.2, s.SSO4 = 15, s.SH2Sdisw = 0.5, s.SMM = 0.1, s.SCH4 = 1, s.STracer = 1;
    s.HnCO2tot = 0.005, s.HnNH3tot = 0.002, s.MolH2CO3 = 0.0008, s.MolNH3 = 1e-5;
    s.pO2g = 0.2095, s.pCO2g = 1000e-6, s.pH2Sg = 5e-6, s.pCH4g = 1e-5;
    engine::clearArithmeticFlags();
    return run;
}

void processStep(benchmark::State& state, double stepsOfMaximum, double subStepsPerCall) {
    engine::RunContext run = prepared(stepsOfMaximum);
    const engine::StateVector start = run.state;
    for (auto _ : state) {
        run.state = start;
        engine::ProcessStep(run, 0, 0);
        benchmark::DoNotOptimize(run.state.SH2Sdisw);
    }
    if (!(run.state.SurfaceCorrosion > 0)) state.SkipWithError("the reach should corrode");
    // Seconds per sub-step.
    state.counters["per_substep"] = benchmark::Counter(subStepsPerCall, benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
}

// A reach of one maximum step: one sub-step per call.
void BM_ProcessStepOneSubStep(benchmark::State& state) { processStep(state, 1.0, 1.0); }
// A reach of 9.5 maximum steps: ten sub-steps per call.
void BM_ProcessStepTenSubSteps(benchmark::State& state) { processStep(state, 9.5, 10.0); }

} // namespace

BENCHMARK(BM_ProcessStepOneSubStep);
BENCHMARK(BM_ProcessStepTenSubSteps);
