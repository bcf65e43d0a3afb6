// The georeference transform: one local point to longitude and latitude.
#include <benchmark/benchmark.h>

#include "gis/Georeference.h"

namespace {

using namespace corvane;

void BM_GetLongLatGIS(benchmark::State& s) {
    gis::GeoreferenceCells cells;
    cells.par = {"12", "6200000", "700000", "30", "1.0002", "6371000"};
    cells.nodes[0] = {"100", "50", "0", "0"};
    cells.nodes[1] = {"0", "0", "0", "0"};
    gis::TransformState state;
    gis::FindGenGISpar(cells, '.', state);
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
