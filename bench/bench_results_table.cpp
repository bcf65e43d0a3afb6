// The results table: every column of every pipe of generated results (no
// run), and the report number formats alone.
//   100,000 pipes x 1 step (6 M cells) and 10,000 pipes x 24 steps (12 M cells),
//   with the peak memory the writer adds to the model arrays.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/Numbers.h"
#include "engine/quality/ReachSteps.h"
#include "engine/quality/ResultsCheck.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"
#include "reports/OutputSelection.h"
#include "reports/ResultsTable.h"

namespace {

using namespace corvane;

// Returns ru_maxrss, which on Linux is the highest resident size the process has reached, in
// kilobytes. It only rises, so it includes the memory used by data generation.
double peakKilobytes() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss);
}

// The memory the process holds now, in kilobytes.
double residentKilobytes() {
    long pages = 0, resident = 0;
    // statm gives sizes in pages, with total program size first and resident size second. If the
    // file can't be read or parsed, resident stays 0 and the memory counter becomes the whole
    // peak.
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    // Pages become kilobytes: for example, 25,000 resident pages of 4,096 bytes give 25,000 x
    // 4,096 / 1,024 = 100,000 KB.
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1024;
}

// Every array of a completed run, filled with values of their usual sizes.
void generateResults(std::uint32_t pipes, std::uint32_t steps) {
    // Earlier arrays are released first so a previous case's results don't stay beside the new
    // ones.
    model::releaseModelArrays();
    auto& r = model::ProjectSetupRecord;
    r.nPipes = pipes;
    // There is one more node than pipes because pipe i runs from Node i to Node i+1, forming a
    // single chain.
    r.nNodes = pipes + 1;
    r.nSteps = steps;
    r.FirstTimeHours = 0;
    r.TimeStepHours = 1;
    model::CurrentProjectRecord.ProjectFile.assign("/bench/results.cvp");
    model::AllocateNetworkArrays();
    model::AllocatePipeStateArrays();
    model::NodeFixed.assign(r.nNodes, model::NodeFixedType{});
    model::AllocateNodeVaried();
    model::GasWater.resize(pipes);
    engine::RunContext run;
    engine::AllocateRunResults(run);
    // The fixed seed makes every case generate the same values.
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> u(0, 1);
    for (std::uint32_t k = 0; k < r.nNodes; ++k) model::NodeFixed[k].Name.assign("Node" + std::to_string(k));
    for (std::uint32_t i = 0; i < pipes; ++i) {
        auto& p = model::PipeLayout[i];
        p.PipeName.assign("Pipe" + std::to_string(i));
        p.UpNodeName.assign("Node" + std::to_string(i));
        p.DwNodeName.assign("Node" + std::to_string(i + 1));
        p.PipeMaterial.assign("CONC");
        p.PipeType.assign("G");
        p.UpX = u(rng) * 1e5;
        p.UpY = u(rng) * 1e5;
        p.DwX = u(rng) * 1e5;
        p.DwY = u(rng) * 1e5;
        p.Length = u(rng) * 200;
        p.Height = p.Width = 0.3;
        p.Slope = u(rng) * 0.01;
        p.Qfull = 0.1;
        p.Corrodible = true;
        for (std::uint32_t j = 0; j < steps; ++j) {
            auto& w = model::WaterHydraulics[i][j];
            w.Qw = u(rng) * 0.05;
            w.Br = 0.2;
            w.PeriW = 0.3;
            model::GasHydraulics[i][j].Qg = u(rng) * 0.02;
            for (auto* s : {&model::VarParCstartPlot[i][j].SF, &model::VarParCstartPlot[i][j].pH2Sg}) *s = u(rng);
            auto& c = model::VarParCstart[i][j];
            c.SF = 50 * u(rng);
            c.SA = 20 * u(rng);
            c.XSs = 100 * u(rng);
            model::VarParCstartPlot[i][j].pH = 7 + u(rng);
            model::VarParCstartPlot[i][j].STracer = u(rng) * 1e-3;
            model::StepVwMean[i][j] = static_cast<float>(u(rng));
            model::StepDepthMean[i][j] = static_cast<float>(u(rng) * 0.3);
            model::StepCorrosionMax[i][j] = static_cast<float>(u(rng));
        }
    }
    model::rebuildNodeNameList();
    model::NetworkLoaded = true;
    model::T = 20;
    engine::recordCompletedRun();
    // All pipes are chosen, and flag 0 is set along with every flag from 1 to 65 that has an
    // output box, so the table gets every available column.
    reports::markChosenPipes(std::vector<bool>(pipes, true));
    reports::OutputFlags.fill(false);
    reports::OutputFlags[0] = true;
    for (int k = 1; k <= 65; ++k)
        if (reports::hasOutputBox(k)) reports::OutputFlags[static_cast<std::size_t>(k)] = true;
}

void BM_WriteResultsTable(benchmark::State& state) {
    const auto pipes = static_cast<std::uint32_t>(state.range(0));
    const auto steps = static_cast<std::uint32_t>(state.range(1));
    generateResults(pipes, steps);
    // The process id in the name keeps benchmark processes that run at the same time from sharing
    // one file.
    const std::string path = "/tmp/bench_results_table_" + std::to_string(::getpid()) + ".prn";
    // An upper bound of what writing adds: the peak of the whole process
    // (generation included) less what it held before writing.
    const double before = residentKilobytes();
    for (auto _ : state) reports::WriteResultsTable(path);
    // The value is clamped at zero because the two readings come from different sources and could
    // differ in the wrong direction. Dividing by 1,024 gives MB.
    state.counters["extra_MB_at_most"] = std::max(0.0, peakKilobytes() - before) / 1024;
    // Tracing the count: 100,000 pipes x 1 step gives 100,000 x (14 + 46) = 6 M, and 10,000 pipes
    // x 24 steps gives 10,000 x (14 + 46 x 25) = 11.64 M. The steps + 1 term applies only when
    // there is more than one step.
    state.counters["cells"] = static_cast<double>(pipes) * (14 + 46.0 * (steps > 1 ? steps + 1 : 1));
    ::unlink(path.c_str());
    model::releaseModelArrays();
}
BENCHMARK(BM_WriteResultsTable)->Args({100000, 1})->Args({10000, 24})->Unit(benchmark::kMillisecond);

void BM_Format(benchmark::State& state) {
    std::mt19937_64 rng(2);
    std::uniform_real_distribution<double> u(-8, 6);
    std::vector<double> values(4096);
    // Magnitudes span 10^-8 to 10^6, and the generator's low bit picks the sign, so both
    // formatters see tiny, huge and negative values.
    for (double& v : values) v = std::pow(10.0, u(rng)) * ((rng() & 1) ? 1 : -1);
    std::string out;
    std::size_t k = 0;
    for (auto _ : state) {
        out.clear();
        // Masking with 4095 cycles through the 4,096 values without a bounds check, which relies
        // on the vector size being a power of two.
        const double x = values[k++ & 4095];
        // Argument 0 times appendF and argument 1 times appendG, both on the same value sequence
        // because the seed is fixed.
        if (state.range(0) == 0)
            base::appendF(out, x, 10, 2, '.');
        else
            base::appendG(out, x, 10, 3, '.');
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Format)->Arg(0)->Arg(1);

} // namespace
