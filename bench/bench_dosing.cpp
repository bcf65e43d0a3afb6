// The dosing set-up and the dosing calibration rows. Targets: a Dose on a
// plan of 10,000 points x 96 steps under 0.2 s (the check for varying doses
// and the flattening, BM_DoseCheckAndFlatten, plus the plan file written by
// WriteDefaultDosingFile, BM_WriteDosingPlan), FillDosingOverview of 10,000
// points under 0.1 s, the calibration dialog's show and save under 50 ms.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "automation/DoseCalibration.h"
#include "automation/DosingSetup.h"
#include "base/RecordingMessageSink.h"
#include "model/Globals.h"
#include "project/DoseCalRows.h"
#include "project/ProjectFiles.h"
#include "project/conversions/DosingConversion.h"
#include "project/conversions/DosingOverview.h"

namespace {

using namespace corvane;

// One dosing point per pipe.
constexpr std::size_t kPoints = 10000;
constexpr std::size_t kSteps = 96;

// 10,000 pipes, each with a dosing point of varying nitrate and steady iron.
void buildPlan() {
    // The live model is reset before sizing, so nothing left by earlier benchmarks remains.
    model::liveModel() = model::ModelData{};
    auto& r = model::ProjectSetupRecord;
    r.nPipes = kPoints;
    r.nSteps = kSteps;
    model::PipeLayout.assign(kPoints, model::PipeLayoutType{});
    model::PipeResults.assign(kPoints, model::PipeResultsType{});
    model::DosingPoints.assign(kPoints, model::DosingType{});
    for (std::size_t p = 0; p < kPoints; ++p) {
        model::PipeLayout[p].PipeName.assign("P" + std::to_string(p));
        // Each pipe's ID equals its index.
        model::PipeLayout[p].PipeID = static_cast<std::int32_t>(p);
        model::DosingType& d = model::DosingPoints[p];
        // n ties point p to pipe p.
        d.n = static_cast<std::uint32_t>(p);
        // Even pipes only, so 5,000 of the 10,000 points are flow-proportional.
        d.FlowProp = p % 2 == 0;
        // Every chemical series is sized to 96 steps and zeroed; NO3 and Fe2 are then overwritten.
        for (int c = 0; c < automation::kDosingChemicalCount; ++c) automation::dosingSeries(d, c).assign(kSteps, 0.0);
        // NO3 cycles through 1..7 over the steps, for example step 9 gives 3, so every point has a
        // varying dose.
        for (std::size_t k = 0; k < kSteps; ++k) d.NO3[k] = 1.0 + static_cast<double>(k % 7);
        // Fe2 holds 0.5 in every step, a steady dose.
        d.Fe2.assign(kSteps, 0.5);
    }
}

void BM_DoseCheckAndFlatten(benchmark::State& state) {
    buildPlan();
    // The plan is copied once and restored outside the timing before each pass, so the check and
    // flattening always start from the varying plan.
    const auto original = model::DosingPoints;
    for (auto _ : state) {
        state.PauseTiming();
        model::DosingPoints = original;
        state.ResumeTiming();
        benchmark::DoNotOptimize(automation::pipesWithVaryingDoses());
        automation::flattenDosingPlan(kSteps);
    }
}
BENCHMARK(BM_DoseCheckAndFlatten)->Unit(benchmark::kMillisecond);

void BM_WriteDosingPlan(benchmark::State& state) {
    buildPlan();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvane-bench-dosing";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The project file and network names point into the temporary folder, where the plan file is
    // written.
    model::CurrentProjectRecord.ProjectFile.assign((folder / "p.cvp").string());
    project::storeName(model::ProjectSetupRecord.NetworkFileName, (folder / "links.txt").string());
    project::storeName(model::ProjectSetupRecord.NetworkRecordFile, (folder / "p_links.net").string());
    base::RecordingMessageSink sink;
    for (auto _ : state) benchmark::DoNotOptimize(project::WriteDefaultDosingFile(sink));
    // Any message recorded over the three passes turns the run into a skip carrying the first
    // message's text.
    if (!sink.entries().empty()) state.SkipWithError(sink.entries().front().text.c_str());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriteDosingPlan)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DosingOverview(benchmark::State& state) {
    buildPlan();
    // Only buildPlan is run first; the overview is built from those 10,000 points.
    for (auto _ : state) benchmark::DoNotOptimize(project::dosingOverviewLines('.'));
}
BENCHMARK(BM_DosingOverview)->Unit(benchmark::kMillisecond);

void BM_DoseCalShowAndSave(benchmark::State& state) {
    // The rows are reset, then every row gets the same include flag, pipe names and amount.
    project::ResetDoseCalRows();
    for (auto& row : project::DoseCalRows) {
        row.DoseInclude = true;
        row.InjectionPipeName = "P1";
        row.TargetPipeName = "P2";
        row.InjectAmount = 0.25;
    }
    base::RecordingMessageSink sink;
    const std::string path = (std::filesystem::temp_directory_path() / "corvane-bench-dosecal.adc").string();
    for (auto _ : state) {
        // A fresh form each pass, so each pass times one show followed by one save to the same
        // path.
        automation::DoseCalForm form;
        automation::showDoseCalRows(form, '.');
        benchmark::DoNotOptimize(automation::SaveDoseCalibrateData(form, path, sink, '.'));
    }
    std::filesystem::remove(path);
}
// Timed in microseconds, as a pass is far below a millisecond.
BENCHMARK(BM_DoseCalShowAndSave)->Unit(benchmark::kMicrosecond);

} // namespace
