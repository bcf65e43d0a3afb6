/*
 * Keeps a copy of every model array that the process pass and the backward gas pass write, plus
 * the run's assigned-air marks, so a test can put a run's results back between passes it compares.
 * The constructor copies the global arrays as they stand at that moment. restore moves them back
 * into the globals and into the given context. bytesNeeded gives the size such a copy takes,
 * counting only element storage.
 */
#pragma once
#include <cstdint>
#include <vector>

#include "engine/quality/RunContext.h"
#include "model/Globals.h"

namespace corvane::testing {

// Every model array the process pass and the backward gas pass write, as
// they stood when the copy was taken, for putting a run's results back
// between passes a test compares.
struct PassSnapshot {
    std::vector<model::PipeResultsType> PipeResults;
    model::PipeStepArray<model::PipeFlowParType> PipeFlowPar;
    model::PipeStepArray<model::WaterHydraulicsType> WaterHydraulics;
    model::PipeStepArray<model::GasHydraulicsType> GasHydraulics;
    model::PipeStepArray<model::VarParEndType> VarParEnd;
    model::PipeStepArray<model::VarParCstartPlotType> VarParCstartPlot;
    std::vector<std::vector<model::GasWaterVar>> GasWater;
    model::PipeStepArray<model::NodeVariedType> NodeVaried;
    model::PipeStepArray<float> WallShear, StepCorrosionMax, StepCorrosionMean, StepVwMean, StepVgMean, StepDepthMean;
    std::vector<double> PipeRefVelocity;
    std::vector<unsigned char> assignedAir;

    // The bytes a snapshot takes.
    static std::uint64_t bytesNeeded(const engine::RunContext& run);

    explicit PassSnapshot(const engine::RunContext& run);

    void restore(engine::RunContext& run);
};

inline std::uint64_t PassSnapshot::bytesNeeded(const engine::RunContext& run) {
    std::uint64_t bytes = 0;
    // Counts the elements times their size, not the vector's own header or spare capacity; for
    // example, a vector of 1000 doubles adds 8000.
    const auto vec = [&bytes](const auto& v) { bytes += v.size() * sizeof(v[0]); };
    const auto steps = [&bytes](const auto& a) { bytes += a.all().size_bytes(); };
    vec(model::PipeResults);
    steps(model::PipeFlowPar);
    steps(model::WaterHydraulics);
    steps(model::GasHydraulics);
    steps(model::VarParEnd);
    steps(model::VarParCstartPlot);
    // GasWater is a vector of rows, so each row's elements are counted separately, and the outer
    // vector's storage of the rows themselves is left out.
    for (const auto& row : model::GasWater) vec(row);
    steps(model::NodeVaried);
    for (const auto* a : {&model::WallShear, &model::StepCorrosionMax, &model::StepCorrosionMean, &model::StepVwMean,
                          &model::StepVgMean, &model::StepDepthMean})
        steps(*a);
    vec(model::PipeRefVelocity);
    // The snapshot keeps the marks as unsigned char, so its copy takes one byte per mark.
    bytes += run.assignedAir.marks.size();
    return bytes;
}

// Copies, not references, are taken here, so later writes to the globals leave the snapshot as it
// was.
inline PassSnapshot::PassSnapshot(const engine::RunContext& run)
    : PipeResults(model::PipeResults), PipeFlowPar(model::PipeFlowPar), WaterHydraulics(model::WaterHydraulics),
      GasHydraulics(model::GasHydraulics), VarParEnd(model::VarParEnd), VarParCstartPlot(model::VarParCstartPlot),
      GasWater(model::GasWater), NodeVaried(model::NodeVaried), WallShear(model::WallShear),
      StepCorrosionMax(model::StepCorrosionMax), StepCorrosionMean(model::StepCorrosionMean),
      StepVwMean(model::StepVwMean), StepVgMean(model::StepVgMean), StepDepthMean(model::StepDepthMean),
      PipeRefVelocity(model::PipeRefVelocity), assignedAir(run.assignedAir.marks) {}

// Each array is moved, not copied, out of the snapshot, so after one restore its members no longer
// hold the saved contents. A caller that restores more than once restores from a copy, as
// PassSnapshot(start).restore(context) does in the tests, keeping start intact.
inline void PassSnapshot::restore(engine::RunContext& run) {
    model::PipeResults = std::move(PipeResults);
    model::PipeFlowPar = std::move(PipeFlowPar);
    model::WaterHydraulics = std::move(WaterHydraulics);
    model::GasHydraulics = std::move(GasHydraulics);
    model::VarParEnd = std::move(VarParEnd);
    model::VarParCstartPlot = std::move(VarParCstartPlot);
    model::GasWater = std::move(GasWater);
    model::NodeVaried = std::move(NodeVaried);
    model::WallShear = std::move(WallShear);
    model::StepCorrosionMax = std::move(StepCorrosionMax);
    model::StepCorrosionMean = std::move(StepCorrosionMean);
    model::StepVwMean = std::move(StepVwMean);
    model::StepVgMean = std::move(StepVgMean);
    model::StepDepthMean = std::move(StepDepthMean);
    model::PipeRefVelocity = std::move(PipeRefVelocity);
    // The marks go into the context passed here, which need not be the one the snapshot was taken
    // from.
    run.assignedAir.marks = std::move(assignedAir);
}

} // namespace corvane::testing
