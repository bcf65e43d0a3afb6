// Wet wells: 100 pump-station wells, each the upstream node of one pipe, over
// 24 time steps. Each well holds 2 m3 of septic wastewater fed with 0.01
// m3/s (a residence time of 200 s), so every call runs five residence times
// in 1 s passes (1001 passes of exchange, kinetics step and pH solution).
// Reports the time of the whole fixture and of one pass.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/numerics/Numerics.h"
#include "engine/quality/MixedVessels.h"
#include "engine/quality/ProcessStep.h"
#include "engine/quality/RunContext.h"
#include "engine/quality/SolvePH.h"
#include "engine/quality/TemperatureConstants.h"
#include "model/Globals.h"
#include "model/ParSetDefaults.h"
#include "model/ParameterDraws.h"

namespace {

using namespace corvane;

// One well per node and per pipe, over kSteps steps.
constexpr std::uint32_t kWells = 100;
constexpr std::uint32_t kSteps = 24;

// One composition serves as the starting run state and, after the pH solution, as the inflow of
// every well and step.
engine::StateVector wastewater() {
    engine::StateVector s;
    s.SF = 40, s.SA = 30, s.XSf = 60, s.XSm = 100, s.XSs = 150, s.XSi = 50;
    s.XHw = 50, s.XHsulf = 5, s.XHferm = 5, s.XMA = 1, s.XMH = 1;
    s.SO = 0.2, s.SNO3 = 0.2, s.SSO4 = 15, s.SH2Sdisw = 2, s.SMM = 0.1, s.SCH4 = 1;
    s.HnCO2tot = 0.005, s.HnNH3tot = 0.002, s.Scat = 0.004, s.pH = 7.2;
    s.pO2g = 0.2095, s.pCO2g = 1000e-6, s.pH2Sg = 10e-6, s.pCH4g = 1e-5;
    return s;
}

// The network: pipe i leaves well i; the wells' records hold the mixed
// inflow of every step.
engine::RunContext prepared() {
    model::releaseModelArrays();
    // The parameters are reset to the factory set and applied before any state is computed.
    model::ParSetRecord = model::ParSetRecordT{};
    model::RunNumber = 0;
    model::setFactoryParameterSet();
    model::ApplyParameterSet();
    model::ProjectSetupRecord.nPipes = kWells;
    model::ProjectSetupRecord.nNodes = kWells;
    model::ProjectSetupRecord.nSteps = kSteps;
    model::PipeLayout.assign(kWells, model::PipeLayoutType{});
    model::NodeFixed.assign(kWells, model::NodeFixedType{});
    model::NodeVaried.assign(kWells, kSteps);
    // Node records have kSteps columns, while the pipe flow and gas arrays have kSteps + 1.
    model::PipeFlowPar.assign(kWells, kSteps + 1);
    model::GasHydraulics.assign(kWells, kSteps + 1);

    engine::RunContext run;
    run.state = wastewater();
    engine::TemperatureConstants(run);
    // 60 s expressed in days: 60 / 86400 ≈ 0.000694.
    run.scalars.MaxDtDays = 60.0 / 86400.0;
    run.scalars.FactorTwoThirds = 2.0 / 3.0;
    run.scalars.FactorOneThird = 1.0 / 3.0;
    model::PipeRefVelocity.assign(kWells, -1.0);
    // The state is reset to the raw composition, so the pH solution and speciation start from the
    // values given in wastewater().
    run.state = wastewater();
    engine::SolvePH(run);
    engine::SpeciationFractions(run);
    run.segment.SulfideFormationFactor = model::H2ScorrectionChamber;
    run.segment.MethaneFormationFactor = model::CH4correctionChamber;

    // This is the solved state, and it is copied into every well's record for every step.
    const engine::StateVector in = run.state;
    for (std::uint32_t n = 0; n < kWells; ++n) {
        auto& l = model::PipeLayout[n];
        l.PipeType.assign("P");
        l.UpNodeIDno = static_cast<std::int32_t>(n);
        auto& f = model::NodeFixed[n];
        f.Vtot = 4.0;
        f.width = 1.5;
        f.Corrodible = true;
        for (std::uint32_t j = 0; j < kSteps; ++j) {
            auto& r = model::NodeVaried[n][j];
            r.Vwat = 2.0;
            r.QwToNode = 0.01;
            r.QwFrNode = 0.01;
            r.QgToNode = 0.002;
            r.QgFrNode = 0.002;
            r.NodeKLa = 5.0;
            r.SF = in.SF, r.SA = in.SA, r.XSf = in.XSf, r.XSm = in.XSm, r.XSs = in.XSs, r.XSi = in.XSi;
            r.XHw = in.XHw, r.XHsulf = in.XHsulf, r.XHferm = in.XHferm, r.XMA = in.XMA, r.XMH = in.XMH;
            r.SO = in.SO, r.SNO3 = in.SNO3, r.SSO4 = in.SSO4, r.SH2Sdisw = in.SH2Sdisw, r.SMM = in.SMM;
            r.SCH4 = in.SCH4, r.HnCO2tot = in.HnCO2tot;
            r.pO2g = in.pO2g, r.pCO2g = in.pCO2g, r.pH2Sg = in.pH2Sg, r.pCH4g = in.pCH4g;
        }
    }
    // The arithmetic flags are cleared last, so the benchmark starts with none set.
    engine::clearArithmeticFlags();
    return run;
}

void BM_WetWells100x24(benchmark::State& state) {
    engine::RunContext run = prepared();
    // Every call starts from this same water, so nothing carries over from one well or step to the
    // next.
    const engine::StateVector in = run.state;
    long passes = 0;
    for (auto _ : state) {
        passes = 0;
        for (std::uint32_t n = 0; n < kWells; ++n) {
            for (std::uint32_t j = 0; j < kSteps; ++j) {
                run.state = in; // the pipe's mixed inlet water
                // The pipe and the node share index n because pipe n leaves well n.
                engine::WetWellProcesses(run, n, n, j);
                passes += run.vessel.passes;
            }
        }
        benchmark::DoNotOptimize(run.state.SH2Sdisw);
    }
    // passes is reset on each iteration, so this checks the last one: 100 * 24 * 1001 = 2,402,400.
    if (passes != static_cast<long>(kWells) * kSteps * 1001) state.SkipWithError("unexpected pass count");
    if (!(model::NodeVaried[0][0].SurfaceCorrosion > 0)) state.SkipWithError("the wells should corrode");
    state.counters["passes"] = static_cast<double>(passes);
    // kIsIterationInvariantRate turns the count into passes per second over all iterations, and
    // kInvert turns that into seconds per pass.
    state.counters["per_pass"] = benchmark::Counter(static_cast<double>(passes),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_WetWells100x24)->Unit(benchmark::kMillisecond);
