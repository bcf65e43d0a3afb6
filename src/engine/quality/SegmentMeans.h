#pragma once
// Per-step means of a pipe for the results table, from the hydraulics or the
// backwater segments, and the mean corrosion rate of a step's profile points.
#include <cstddef>
#include <cstdint>

#include "engine/hydraulics/HydraulicsWork.h"

namespace corvane::engine {

// Only at the inlet point (pointIndex 0): StepVwMean, StepDepthMean and
// StepVgMean of the pipe step, from the backwater segments when the step has
// backwater (each term added to the single-precision value in turn), else
// from its water and air hydraulics.
void StoreSegmentMeans(const HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step, std::size_t pointIndex);

// StepCorrosionMean of the pipe step divided by pointIndex + 1 (the number of
// profile points whose rates the profile storage added).
void AverageStepCorrosion(std::uint32_t pipe, std::uint32_t step, std::size_t pointIndex);

// Derives every pipe's own inflow of every step from its upstream node's
// intake and its divider (unscaled in VarParCstart, scaled by the flow factor
// in runInflow). Called as the hydraulics stage begins.
void DeriveOwnInflows();

// Rewrites the converted flow file whole from VarParCstart and records its age
// in FlowFileAge (0 when it cannot be read). Called once the hydraulics stage
// has completed, so that a run that fails before leaves the file as it was.
// Throws base::FileError when the file cannot be written.
void WriteStartStateFile();

} // namespace corvane::engine
