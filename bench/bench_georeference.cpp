// The georeference transform: one local point to longitude and latitude.
#include <benchmark/benchmark.h>

#include "GisBenchNetwork.h"
#include "gis/Georeference.h"

namespace {

using namespace corvane;

void BM_GetLongLatGIS(benchmark::State& s) {
    gis::TransformState state = benchsupport::preparedState();
    double x = 0;
    for (auto _ : s) {
        gis::GetLongLatGIS(state, x, 2 * x);
        benchmark::DoNotOptimize(state.LongGIS);
        benchmark::DoNotOptimize(state.LatGIS);
        x += 0.5;
        if (x > 20000) x = 0;
    }
}
BENCHMARK(BM_GetLongLatGIS);

} // namespace
