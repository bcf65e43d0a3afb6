// The automatic calibration of the generated 1,000-pipe sewer network with
// 24 hourly steps in flow-variation mode (10 output points, each try adds its
// line): the pH at the source of the wastewater fitted to the pH at the
// outlets of five pipes (in the first hour the sulfide of this network is
// still 0 there), whose targets are the values simulated at the starting
// value, so that the optimum lies inside the first bracket and the rules
// narrow it (three trials at the start, then two a step). Every figure is the wall time of a whole
// cvtool process: one "cvtool run", and "cvtool autocal --max-runs 21" with
// "--jobs 1" and "--jobs 3".
//
// The targets: the serial calibration within 1.05 x 21 x one run; with 3
// workers at most 0.6 x the serial calibration.
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "SeriesProject.h"
#include "WholeProcess.h"
#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/Globals.h"
#include "model/RunRecords.h"
#include "project/CalTargets.h"

namespace {

using namespace corvane;

constexpr int kPipes = 1000;
constexpr int kSteps = 24;
constexpr int kTries = 21;
constexpr std::uint8_t kSourcePH = 11; // the calibrated parameter: defaultpH
constexpr std::uint8_t kPH = 3;        // the target quantity: the pH

std::filesystem::path folder() { return std::filesystem::temp_directory_path() / "corvane-bench-autocal"; }
std::string projectFile() { return (folder() / "bench.cvp").string(); }
std::string targetFile() { return (folder() / "bench_AutoCalibration.aca").string(); }
std::string parFile() { return (folder() / "bench.par").string(); }

// The pH `targets[i]` at the outlet of five pipes spread over the network,
// the source pH calibrated by the squared distance.
void writeTargets(const std::vector<double>& targets) {
    std::vector<model::CalTarget> rows(23);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        rows[i].TargetInclude = true;
        rows[i].TargetName = "P" + std::to_string(i * 193 % kPipes);
        rows[i].TargetPweight = 1;
        rows[i].cTarget[kPH] = targets[i];
    }
    for (auto& r : rows) {
        r.WhatToCal = kSourcePH;
        r.WhatToTarget = kPH;
        r.FittingMethod = 0;
        r.CalExponent = 2;
    }
    base::writeRecordFile<model::CalTarget>(targetFile(), rows);
}

bool buildProject() {
    if (!benchsupport::buildFlowVariationProject(folder(), kPipes, kSteps)) return false;
    // Fixed parameters: a calibration refuses drawn ones.
    for (auto& e : model::ParSetRecord.Entries) e.Distribution = "Fixed";
    base::writeSingleRecord(model::ProjectSetupRecord.ParFileName.utf8(), model::ParSetRecord);
    writeTargets(std::vector<double>(5, 0.1));
    return true;
}

// The project, and targets at the values "Run model once" simulates; the
// parameter file as it then stands, which every calibration starts from.
const std::string* startingParameters() {
    static const std::string* par = []() -> const std::string* {
        if (!benchsupport::inChildProcess(buildProject)) return nullptr;
        if (benchsupport::timedProcess(CORVANE_CVTOOL, {"autocal", projectFile(), "--once"}) < 0) return nullptr;
        const auto simulated = project::readCalTargetFile(targetFile());
        std::vector<double> targets;
        for (std::size_t i = 0; i < 5; ++i) targets.push_back(simulated[i].cActual[kPH]);
        writeTargets(targets);
        return new std::string(base::readWholeFile(parFile()));
    }();
    return par;
}

void BM_OneRun(benchmark::State& state) {
    if (!startingParameters()) return state.SkipWithError("the project could not be built");
    for (auto _ : state) {
        const double s = benchsupport::timedProcess(CORVANE_CVTOOL, {"run", projectFile(), "--runs", "1"});
        if (s < 0) return state.SkipWithError("cvtool run failed");
        state.SetIterationTime(s);
    }
}

void BM_AutoCal(benchmark::State& state) {
    const std::string* par = startingParameters();
    if (!par) return state.SkipWithError("the project could not be built");
    for (auto _ : state) {
        // Each calibration starts from the same value (the last one kept its best).
        base::writeFileAtomic(parFile(), *par);
        const double s =
            benchsupport::timedProcess(CORVANE_CVTOOL, {"autocal", projectFile(), "--max-runs", std::to_string(kTries),
                                                        "--jobs", std::to_string(state.range(0))});
        if (s < 0) return state.SkipWithError("cvtool autocal failed");
        state.SetIterationTime(s);
        state.counters["s per try"] = s / kTries;
    }
}

BENCHMARK(BM_OneRun)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoCal)->ArgName("jobs")->Arg(1)->Arg(3)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

} // namespace
