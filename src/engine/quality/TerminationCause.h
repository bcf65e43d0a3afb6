#pragma once
// What the run can say when a pass ends at a pipe ("The program terminated
// at pipe ..."): the first quantity of the pipe that is not a finite number,
// with the time step it belongs to. The value is reported as the run holds
// it; where it came from (an input, a value derived from one) is not traced.
#include <cstdint>
#include <string>

#include "engine/quality/FaultRecord.h"
#include "engine/quality/StateVector.h"

namespace corvane::engine {

// The line of the run's warnings for a pass that ended at `pipe` while it
// computed time step `step` (counted from 0), with what the pass's guard
// recorded of the end (`fault`). The quantities the run keeps are searched in
// this order, the first that is not a finite number named:
// - the pipe's own values (PipeLayout);
// - for each step from 0 to `step`: its water hydraulics, air hydraulics,
//   inflow (VarParCstart), air flows read back (PipeLoadedPar), the step
//   results (WallShear and the step means), inlet state (VarParCstartPlot),
//   reach values (PipeFlowPar) and outlet state (VarParEnd);
// - the pipe's profile points (GasWater), which hold the last step profiled;
// - the working state `state` of the step being computed.
// A maximum inflow (Qrestriction) of plus infinity is no limit and not named.
// E.g. "The run ended at the pipe D2 in time step 1: the value WallShear of
// its step results is INF, not a finite number." Time steps are counted from
// 1. When every such quantity is finite and the pass ended on an arithmetic
// failure, the line names the quantity the guard's record noted, e.g. "...:
// computing the process rate rMMox gave NAN, an invalid operation.", or,
// without a note, the failure and the check that found it. Only an end that
// was no arithmetic failure may say that every quantity is finite.
std::string terminationCauseWarning(std::uint32_t pipe, std::uint32_t step, const StateVector& state,
                                    const FaultRecord& fault);

// Appends that line to the run's warnings.
void warnOfTerminationCause(std::uint32_t pipe, std::uint32_t step, const StateVector& state,
                            const FaultRecord& fault);

} // namespace corvane::engine
