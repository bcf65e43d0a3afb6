#pragma once
// The gradually varied water surface of one pipe in one time step, and the
// critical depth of its flow.
//
// BackwaterProfile marches upstream from the water level at the pipe's
// downstream end (WaterHydraulics.h0_Dw, set by the caller) until the depth
// reaches the normal depth or the pipe's upstream end. The pipe is divided into
// equal segments of the reach length dx (PipeFlowPar.dx); the model's
// BWsegments (index 0 the upstream end, BWsegmentCount − 1 the downstream end)
// receive per segment the depth, water level, velocities, areas, perimeters,
// surface width, hydraulic mean depth, shear stress and oxygen transfer
// coefficient. Where the march stops before the upstream end the remaining
// segments take the normal-depth state. The depth at the outlet is the level
// less the invert; a level that is, to the last bit, the invert plus the
// critical depth, the normal depth or the full section gives that depth back
// exactly, so that comparing it with the depth it was built from goes as in
// exact arithmetic.
//
// Three settings, told apart by the flags of HydraulicsWork:
// - CalculatingHydraulics: the profile also writes the pipe's backwater
//   results (flags, means, volume, Froude numbers at both ends) into
//   WaterHydraulics and GasHydraulics;
// - otherwise every segment gets its reaeration coefficient, and with
//   FindHydJumps the hydraulic jumps are searched for and their effect on the
//   reaeration applied (rows appended to HydJumpList);
// - the pipe view calls it with both flags clear.
//
// Iterations are bounded (IterationBounds.h): the friction factor, the choice
// of the depth step, the march and the critical-depth search. A bound reached
// keeps the last iterate and adds a run warning naming the pipe and step; a
// march that reaches its bound fills the segments it has not reached with the
// state of its last step.
#include <cstdint>

#include "engine/hydraulics/HydraulicsWork.h"

namespace corvane::engine {

// The water level at the upstream end (BWsegments[0].y), or UpZ when the pipe
// carries no water in the step. The pipe and step must lie inside the model
// arrays (std::out_of_range otherwise).
double BackwaterProfile(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step);

// The critical depth of the pipe's flow in the step, m above the invert, at
// most Height; 0 without flow. A search for Froude number 1 (within 0.01) on
// the depth for the circle, the trapezoid and the tables, starting at 0.05 ×
// Width; the closed form (Q² / (g Width²))^(1/3) for the rectangle. A
// sediment depth above 0 searches on the sediment table. While the backwater
// pass runs, the depth found for a pipe step is kept for the calls that follow
// for the same pipe, step and flow (HydraulicsWork::criticalDepthMemo).
double DownstreamBoundaryDepth(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step);

// The friction slope at velocity V and hydraulic radius R of a pipe of
// roughness k: Sf = x² V² / (2g R) with the friction factor x of the
// logarithmic law iterated to 1e-9. 0 when V or R is not positive.
struct FrictionSlopeResult {
    double Sf = 0;
    bool converged = true; // false: the friction factor reached its step bound
};
FrictionSlopeResult FrictionSlope(double V, double R, double k);

// The number of segments of a pipe of length L at reach length dx: the
// integer nearest to L / dx + 1 (halves to even); 1 for a pipe without length
// or reach length. Throws std::length_error for a count beyond 32 bits.
std::uint32_t backwaterSegmentCount(double length, double dx);

// The factor by which a hydraulic jump of Froude number Fr multiplies the
// reaeration: linear between the parameters HydJump_1_7, HydJump_2_5,
// HydJump_4_5 and HydJump_9_0 at 1.7, 2.5, 4.5 and 9, HydJump_9_0 from 9 on,
// HydJump_1_7 below 1.7.
double hydJumpFactor(double Fr);

} // namespace corvane::engine
