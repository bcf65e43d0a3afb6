#pragma once
// Where the process pass keeps the working state of a pipe: once per step at
// the inlet (VarParCstartPlot, which the charts, the reports, the gas
// collectors and the backward gas pass read), and at every point along the
// pipe in its profile (GasWater, single precision, with the local water
// level, mean-depth level, velocity, air area and wall shear stress). The
// corrosion rate of every point also goes into the step's maximum and sum
// (StepCorrosionMax, StepCorrosionMean).
//
// Profiles are kept for every step without flow variation (each step
// overwriting the pipe's one profile), and with flow variation only for the
// step DiurnalSimShowTimeStep when DiurnalSimShow is 1. A profile row grows
// by the points a step reaches beyond its length.
#include <cstddef>
#include <cstdint>

#include "engine/quality/RunContext.h"

namespace corvane::engine {

// Whether profile points are kept for step `step` (see above).
bool profileOutputOn(std::uint32_t step);

// The inlet state of pipe `pipe` in step `step`: with water flowing
// (WaterHydraulics Qw > 0) every field of VarParCstartPlot but `time` and
// SurfaceCorrosion takes the working value, otherwise 0; SurfaceCorrosion
// takes the working rate and `time` StepTime (ProjectSetupRecord.CurrentTime)
// in both cases.
void StoreInletState(const RunContext& run, std::uint32_t pipe, std::uint32_t step);

// Profile point `point` of pipe `pipe` in step `step`. When profiles are kept
// for the step, the point (the row grown to hold it) takes the 41 state
// values in single precision and the hydraulics at the point: with a
// backwater profile in the step (HasBW and segments present) those of
// segment `point` (the last segment beyond the last), the mean depth as a
// level (segment depth + invert level at the segment); otherwise the water
// level y_n + z and the mean-depth level Aw / Br + z (z alone without a
// surface width), z the invert level at point x dx, with the step's Vw, Ag
// and WallShear. A negative shear stress is stored as 0. With flow variation,
// DiurnalSimShow 1 and step >= IniHours, the point's CorrSum adds the working
// corrosion rate whether or not the point was stored. Always: the step's
// StepCorrosionMax takes the rate when larger, and StepCorrosionMean adds it
// (the run's result arrays, allocated by AllocateRunResults).
void StoreProfilePoint(const RunContext& run, std::uint32_t pipe, std::uint32_t step, std::size_t point);

// The profile point alone, as StoreProfilePoint stores it, for a pipe step
// whose corrosion the step's maximum and sum (and the points' CorrSum)
// already count: the backward gas pass replays such a step and must not
// count its corrosion a second time.
void storeProfilePointUncounted(const RunContext& run, std::uint32_t pipe, std::uint32_t step, std::size_t point);

// Zeroes the 41 state values of profile point `point` of the pipe (not its
// hydraulics and CorrSum); nothing with flow variation, or for a point the
// profile does not hold.
void ClearProfilePoint(std::uint32_t pipe, std::size_t point);

// The profile of a pipe step that carries no water (the water flow is
// negative): the points from the inlet on, one per dx, cleared with
// ClearProfilePoint until ReachDistance reaches the pipe's length. Advances
// run.clocks.ReachDistance from 0. Ends after the first point when dx is not
// positive, and in any case at the last point the pipe's length holds.
// Returns the last point cleared.
std::size_t clearPipeProfile(RunContext& run, std::uint32_t pipe, std::uint32_t step);

// The profile of a dry step (water flow exactly 0) when profiles are kept for
// the step: the invert line from the inlet, one point per dx (the row grown
// as needed), y and dm := UpZ - Slope x distance, until ReachDistance + 0.001
// reaches the length (the same bounds as clearPipeProfile). Advances
// run.clocks.ReachDistance from 0. Returns the last point stored (0 when
// profiles are not kept for the step).
std::size_t storeDryStepProfile(RunContext& run, std::uint32_t pipe, std::uint32_t step);

} // namespace corvane::engine
