#pragma once
#include <cstdint>
#include <vector>

#include "engine/quality/RunContext.h"
#include "model/Globals.h"

namespace corvane::engine {

// Every model array the process pass writes, as it stood before the pass: the
// rows of the pipes (their own and, through the drop release and the inlet
// gas, those of the pipes above them), the nodes' varied values, the step
// means and the assigned-air marks. The backward gas pass writes a part of
// the same arrays and keeps the same copy.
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
    static std::uint64_t bytesNeeded(const RunContext& run);

    explicit PassSnapshot(const RunContext& run);

    void restore(RunContext& run);
};

} // namespace corvane::engine
