// The air flows of a network of 10,000 pipes over 24 time steps, as the gas
// flow phase of a run computes them: the drag balance of every pipe step, then
// the air balance of every node.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

#include <benchmark/benchmark.h>

#include "engine/hydraulics/AirFlow.h"
#include "engine/hydraulics/NodeAirBalance.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"

namespace {

constexpr std::uint32_t kPipes = 10000, kSteps = 24;

// A random tree: pipe k leaves node k + 1 and ends at the upstream node of an
// earlier pipe (or at the outfall node 0); circular pipes of 0.3 to 1.2 m
// filled to 10 to 80 %, with water velocities of 0.2 to 2 m/s.
void buildNetwork() {
    using namespace corvane;
    model::releaseModelArrays();
    model::ProjectSetupRecord.nPipes = kPipes;
    model::ProjectSetupRecord.nNodes = kPipes + 1;
    model::ProjectSetupRecord.nSteps = kSteps;
    model::T = 20.0;
    model::kFric = 0.001;
    model::CDrag = 0.00755;
    model::PipeLayout.assign(kPipes, model::PipeLayoutType{});
    model::WaterHydraulics.assign(kPipes, kSteps + 1);
    model::GasHydraulics.assign(kPipes, kSteps + 1);
    model::VarParEnd.assign(kPipes, kSteps + 1);
    model::NodeFixed.assign(kPipes + 1, model::NodeFixedType{});
    for (std::uint32_t n = 0; n <= kPipes; ++n) model::NodeFixed[n].ID = n;
    model::NodeVaried.assign(kPipes + 1, kSteps);

    std::mt19937 rng(777u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (std::uint32_t k = 0; k < kPipes; ++k) {
        model::PipeLayoutType& p = model::PipeLayout[k];
        p.UpNodeIDno = static_cast<std::int32_t>(k + 1);
        p.DwNodeIDno = k == 0 ? 0 : model::PipeLayout[static_cast<std::uint32_t>(unit(rng) * k)].UpNodeIDno;
        p.Length = 20.0 + 80.0 * unit(rng);
        const double D = 0.3 + 0.9 * unit(rng);
        for (std::uint32_t j = 0; j < kSteps; ++j) {
            const double theta = std::acos(1.0 - 2.0 * (0.1 + 0.7 * unit(rng)));
            const double Aw = D * D / 8.0 * (2.0 * theta - std::sin(2.0 * theta));
            model::WaterHydraulicsType& w = model::WaterHydraulics[k][j];
            w.Vw = 0.2 + 1.8 * unit(rng);
            w.Aw = Aw;
            w.Qw = w.Vw * Aw;
            w.Br = D * std::sin(theta);
            w.FlowDivider = 1.0;
            model::GasHydraulicsType& g = model::GasHydraulics[k][j];
            g.Ag = std::numbers::pi * D * D / 4.0 - Aw;
            g.PeriC = (std::numbers::pi - theta) * D;
        }
    }
}

void BM_GasFlowPhase(benchmark::State& state) {
    using namespace corvane;
    buildNetwork();
    engine::HydraulicsWork work;
    for (auto _ : state) {
        for (std::uint32_t k = 0; k < kPipes; ++k) {
            model::ProjectSetupRecord.CurrentTime = 0.0;
            for (std::uint32_t j = 0; j < kSteps; ++j) {
                engine::PipeAirFlow(k, j);
                model::ProjectSetupRecord.CurrentTime += 3600.0;
            }
        }
        engine::NodeAirBalance(work);
        benchmark::DoNotOptimize(model::NodeVaried[0][0].QgIntake);
    }
    state.counters["pipe steps"] = kPipes * kSteps;
}
BENCHMARK(BM_GasFlowPhase)->Unit(benchmark::kMillisecond);

void BM_NodeAirBalance(benchmark::State& state) {
    using namespace corvane;
    buildNetwork();
    engine::HydraulicsWork work;
    for (std::uint32_t k = 0; k < kPipes; ++k)
        for (std::uint32_t j = 0; j < kSteps; ++j) engine::PipeAirFlow(k, j);
    for (auto _ : state) {
        engine::NodeAirBalance(work);
        benchmark::DoNotOptimize(model::NodeVaried[0][0].QgIntake);
    }
}
BENCHMARK(BM_NodeAirBalance)->Unit(benchmark::kMillisecond);

} // namespace
