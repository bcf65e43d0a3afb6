// The pH solver on raw wastewater (carbonate, acetate, sulfide, phosphate,
// ammonia, amino groups, sulfate, magnesium), started 0.01 off the solution
// as the run driver starts it after a reach step. A run calls it after every
// reach step and every pass of a chamber, some 20 million times on the
// 10,000-pipe network of bench_full_run.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/quality/SolvePH.h"
#include "engine/quality/TemperatureConstants.h"
#include "model/Globals.h"
#include "model/ParSetDefaults.h"
#include "model/ParameterDraws.h"

namespace {

using namespace corvane;

// The factory parameters with the pH solved, and raw wastewater at its
// solution.
void solvedRawWastewater(engine::RunContext& run) {
    model::ParSetRecord = model::ParSetRecordT{};
    model::RunNumber = 0;
    model::setFactoryParameterSet();
    model::ApplyParameterSet();
    model::ParSetRecord.DopH = true;
    engine::TemperatureConstants(run);
    engine::StateVector& s = run.state;
    s.Kw = 1e-14;
    s.HnCO2tot = 0.003;
    s.SA = 12;
    s.SH2Sdisw = 2;
    s.HnPO4tot = 0.00015;
    s.HnNH3tot = 0.0025;
    s.HnAmitot = 0.0028;
    s.SSO4 = 30;
    s.SMg = 10;
    s.Scat = 0.01;
    s.San = 0.008;
    s.pH = 7.2;
    engine::SolvePH(run);
}

void BM_SolvePH(benchmark::State& state) {
    engine::RunContext run;
    solvedRawWastewater(run);
    engine::StateVector& s = run.state;
    const double solution = s.pH;
    for (auto _ : state) {
        s.pH = solution + 0.01;
        engine::SolvePH(run);
        benchmark::ClobberMemory(); // (DoNotOptimize on a double corrupts it with this library and compiler)
    }
    state.counters["pH"] = s.pH;
}

// The same water started from 1,024 different points within 0.01 of the
// solution, in turn: every call's search takes a path of its own, as the
// calls of a run do (one start over and over lets the processor learn its
// path by heart).
void BM_SolvePHVariedStarts(benchmark::State& state) {
    engine::RunContext run;
    solvedRawWastewater(run);
    engine::StateVector& s = run.state;
    const double solution = s.pH;
    std::vector<double> starts(1024);
    std::uint64_t x = 88172645463325252u; // xorshift64
    for (double& start : starts) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        start = solution + 0.02 * (static_cast<double>(x >> 11) * 0x1p-53 - 0.5);
    }
    std::size_t k = 0;
    for (auto _ : state) {
        s.pH = starts[k++ & 1023];
        engine::SolvePH(run);
        benchmark::ClobberMemory();
    }
    state.counters["pH"] = s.pH;
}

} // namespace

BENCHMARK(BM_SolvePH);
BENCHMARK(BM_SolvePHVariedStarts);
