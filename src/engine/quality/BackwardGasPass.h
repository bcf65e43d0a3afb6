#pragma once
// The backward gas pass. The process pass integrates the water and the sewer
// air of a pipe together in the direction of the water. Where the air of a
// pipe step flows against the water (its Qg below 0, as air flows read back
// from the ventilation model or a goose neck can make it), the air it
// computed went the wrong way. This pass recomputes the air of exactly those
// pipe steps (marked in backwardGasSteps by the reach preparation): it
// replays the water along the pipe to collect, point by point, what the air
// exchanges with, then integrates the air from the pipe's outlet back to its
// inlet and stores the result as the air at the pipe's inlet. On the way it
// rewrites the air of the nodes at both ends, the pipe's outlet air, the
// corrosion rate at its inlet, outlet and profile points, and (through the
// drop release at its drop target) the air flows assigned to falling streams.
#include <cstddef>
#include <cstdint>

#include "engine/quality/EngineHost.h"
#include "engine/quality/RunContext.h"

namespace corvane::engine {

// The corrosion rate the backward pass reports at most, mm per year (a fixed
// cap of its own; the kinetics step caps at kCorrMax).
inline constexpr double kBackwardCorrosionMax = 10.0;

// The share of the longest process step (MaxDtDays) that one sub-step of the
// reverse sweep may take at most.
inline constexpr double kBackwardSubStepFraction = 0.1;

// The points the backward cells of a pipe of length `length` in reaches of
// `dx` hold: the integer part of length / dx + 1, plus 1. Two when that is not
// a finite number (no reach length).
std::size_t backwardGasCellCount(double length, double dx);

// The steps of `pipe` the pass scans for flagged ones: nSteps (or fewer when
// the flags hold fewer), 0 when none of them is flagged and the pipe has
// nothing to recompute.
std::uint32_t backwardStepsOf(std::uint32_t pipe);

// Stage 6 of the run driver. Does nothing unless run.flags.BackwardGasPass is
// set. Builds run.backwardGas.CalcOrderReversed from the ordered pipes of
// CalcOrder, then recomputes, for every pipe in that order (downstream pipes
// first) and every step of it marked in backwardGasSteps, the step with
// BackwardGasStep. A pipe whose steps fail (an arithmetic failure no
// protected rate absorbed, or any other exception) ends the pass with the
// termination message naming it, as in the process pass.
void BackwardGasPass(RunContext& run, EngineHost& host);

// Recomputes the air of pipe `pipe` in step `step` (p, j):
//  1. StepTime := j StepLength; ReachDistance and the working corrosion rate 0;
//     p's backwater profile when it has backwater in j.
//  2. The working state: the water, the acid-base totals, Scat, San and the
//     pH of p's stored inlet state (VarParCstartPlot), the air of its given
//     inflow (runSource, ppm); the pH solved and the speciation taken.
//  3. The forward replay: the segment of point 0, the formation factors of
//     p's kind, then reach by reach the kinetics step (a gravity pipe not
//     affected by a restriction, or a force main), the pH and speciation,
//     each point's profile stored without counting its corrosion again (the
//     process pass has counted the step's corrosion), and each point's
//     transfer coefficients, water, air velocity, air-space geometry and time
//     steps kept in run.backwardGas.BackwardGasCells. Every kind ends at the
//     pipe's length (ReachDistance + 0.001 >= Length), and never beyond the
//     last cell.
//  4. CollectNodeGasesDw; with a drop target (else an energy-loss target)
//     the drop release of that pipe in j, and the outlet air of p.
//  5. The reverse sweep from the last point to point 0. Each point
//     integrates its own air time step in n sub-steps, n = 1, or when the
//     point's water or air step exceeds a tenth of MaxDtDays, the larger of
//     Trunc(step / (0.1 MaxDtDays)) + 1 of the two (at most kMaxSubSteps).
//     A sub-step exchanges oxygen, hydrogen sulfide, methane, methyl
//     mercaptan, carbon dioxide, ammonia and the tracer with the point's
//     water and lets the wall take up hydrogen sulfide; the eight rates are
//     protected each on its own (a failing one is 0). The corrosion rate
//     follows from the uptake, at most kBackwardCorrosionMax.
//  6. The recomputed air and corrosion rate at p's inlet (VarParCstartPlot;
//     its time moved on by the air's travel time), then CollectNodeGasesUp.
void BackwardGasStep(RunContext& run, std::uint32_t pipe, std::uint32_t step);

} // namespace corvane::engine
