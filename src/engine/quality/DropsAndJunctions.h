#pragma once
// Gas release where water falls into a pipe: below a drop, at a force-main
// discharge, where inflow falls into a wet well, and where an upstream pipe
// joins at a sharp angle. The turbulence exchanges the gases between the
// falling water and the sewer air much faster than along a reach; the
// exchange rewrites the outlet state of the upstream pipe (VarParEnd) before
// the receiving pipe mixes its inflow.
#include <cstdint>

#include "engine/quality/RunContext.h"

namespace corvane::engine {

// The gas release at the inlet of pipe `pipe` in step `step` (p, with
// upstream node N).
//
// The falling streams: a working list of 21 places starts as p's
// HasUpstrDrop; the force mains among the pipes blowing air into N
// (QgToNodePipes) take their places in it, and so do, when N holds water
// (Vwat > 0), the incoming pipes whose outlet invert lies above N's water
// level; then every pipe restricted in RestrictionListMode1 or
// RestrictionListMode2 whose DwPipes hold p takes the first free place (the
// lists are scanned whole; when no place is free the pipe is left out). A
// drop is found when one of the places 0 ... nQgTo (at most 20) holds a pipe;
// a sharp junction when some AngelToUpstrPipe of p exceeds the working
// AngleToUpstPipe and p's Vw exceeds the working VwMin.
//
// With water in p and a drop, a junction or a restriction: InletGasComposition
// (p, step); then for the places 0 ... UpStrPipeNo - 1 holding a stream u
// that carries water and has not released its gas in this step
// (PipeFlowPar DropIncluded), the drop height H by the rules of the pipe
// kinds (force main or full pipe, force-main discharge without a fall,
// gravity pipe or chamber, restriction, wet node; above 1000 m the invert
// drop less the inlet depth; at least 0); a stream without air (Qg = 0)
// is given the share Qw / QwToNode of its downstream node's QgFrNode (also
// into its outlet series, TimeG := TimeW, and QgMod); with a water-to-air
// ratio W (Qw / Qg of u, else from p's flows) above 0 and H above 0, the
// release. Then the sharp junctions: each upstream pipe u of
// HasUpstreamAngel joining at more than 0.175 rad with Vw above 0.5 m/s and
// not among the drop streams, carrying water and not yet released, releases
// with the velocity head lost at the bend, 2.2 (angle / (pi/2))^2 Vw^2 /
// 19.6, as H and W = Aw / Ag of u (else from p's areas).
void DropsAndJunctions(RunContext& run, std::uint32_t pipe, std::uint32_t step);

// The release of stream `upstream` (u) falling a height `dropHeight` into
// pipe `pipe` (p) in step `step`, with `waterToAir` m3 of water per m3 of air.
//
// The water of u's outlet in the step (its pH solved with the outlet's
// acid-base totals, sulfate, nitrate and magnesium) and its air (that of u's
// downstream node for a force main, a full pipe, or air flowing upstream
// outside the backward gas pass; else u's outlet air) are integrated with
// KLa = 10000 per day in steps of p's dt / 1000 until the oxygen has moved
// from the stream's level towards atmospheric saturation by the drop's
// deficit ratio (DropTransferFactor of u with the depth of the water below:
// the wet node's depth, else p's inlet depth by its backwater profile or its
// normal depth), at most 0.01 days of drop time (and kMaxDropPasses steps).
// Oxygen, hydrogen sulfide, methane, methyl mercaptan, carbon dioxide,
// ammonia and the tracer move between the water and the air: what the water
// gains per m3 the air loses per m3 times W (in the air's units, mole
// fractions). The outlet of u is rewritten (SO, SCH4, SH2Sdisw, SH2Sw,
// HnCO2tot, HnNH3tot, SMM, STracer, pH and the seven gases) and u's
// DropIncluded of the step set. Leaves SOsat, HSToH2SRatio, NH3ToNH4Ratio,
// the working pH and acid-base species as the stream's. Without a drop time
// step (p's dt not above 0) nothing is integrated.
void DropGasRelease(RunContext& run, std::uint32_t pipe, std::uint32_t step, std::uint32_t upstream,
                    double dropHeight, double waterToAir);

// The steps of one release. Drop time advances by p's dt / 1000 per step
// up to 0.01 days, so a reach step of 0.864 s or more ends by time first.
inline constexpr long kMaxDropPasses = 1'000'000;

} // namespace corvane::engine
