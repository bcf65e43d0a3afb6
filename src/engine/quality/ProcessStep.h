#pragma once
// The process kinetics step: the biochemical process model integrated over one
// reach segment by explicit sub-steps.
#include <cstddef>
#include <cstdint>

#include "engine/quality/RunContext.h"

namespace corvane::engine {

// The largest number of sub-steps of one call. The two rules that set the
// count give far fewer for any real segment (a hundred thousand sub-steps of
// the factory's longest step of a minute are more than two months); the bound
// keeps a degenerate segment (a time step of years against a maximum step of
// a second, or a reaeration limit against a saturation of nearly nothing)
// from running for hours. At the bound the sub-steps are the segment's steps
// divided by it, and the run gets a warning naming the pipe and step.
inline constexpr double kMaxSubSteps = 1.0e5;

// The largest water-air transfer of one sub-step, as KLa x SegDt of the
// fastest gas. An explicit step of dC/dt = -KLa (C - C*) overshoots the
// equilibrium above 1 and grows without bound above 2: a film of a fraction
// of a millimetre on a steep slope has a KLa of tens of thousands per day, and
// its concentrations would climb past any number within a few hundred
// segments. Ordinary segments stay far below the limit and keep their count.
inline constexpr double kMaxTransferPerSubStep = 1.0;

// Integrates run.state over the segment that the caller has prepared
// (SegmentHydraulics, TransferCoefficients, the two formation factors, the
// temperature and speciation constants, the state with its pH) for pipe
// `pipe` in step `step`.
//
// - SurfaceCorrosion := 0; with XHw not above 0 nothing else changes.
// - Outside wet-well mode SegQg and SegAg are loaded from the pipe's air flow
//   of the step, and the maximum-step rule divides the step into
//   max(Trunc(SegDt / MaxDtDays) + 1, Trunc(SegDtGas / MaxDtDays) + 1)
//   sub-steps when either time step is above MaxDtDays; a water step above it
//   also sets the pipe's PipeRefVelocity to dx / (SegDt x 86400) when that
//   holds -1 or more than 1.05 times the new value. The reaeration rule
//   multiplies the count by Trunc(rRea SegDt / (0.01 SOsat)) + 1 when rRea
//   SegDt > 0.05 SOsat. The transfer rule then multiplies it by Trunc(k
//   SegDt / kMaxTransferPerSubStep) + 1 when k SegDt is above that limit,
//   with k the largest of the segment's transfer coefficients (KLaO2 to
//   KLaTracer).
// - In wet-well mode (run.flags.WetWellMode) the maximum-step rule does not
//   apply, SegQg and SegAg are the caller's, the saturation factor is 1 and
//   the corrosion settings are the wet well's (WetWellCorrodible, the
//   parameter set's sigmaConc and EqAlk).
// - SegDt and SegDtGas are back at their entry values afterwards.
//
// A protected rate that fails is 0 and the step goes on; any other failure
// throws ArithmeticFailure (a failure pending at the entry as well).
void ProcessStep(RunContext& run, std::uint32_t pipe, std::uint32_t step);


} // namespace corvane::engine
