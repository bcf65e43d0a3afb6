#pragma once
// The model arrays the network passes of the hydraulics work on, checked once
// at the start of a pass so that the loops inside can index them directly.
#include <cstddef>

namespace corvane::engine {

// Throws std::length_error naming the first of PipeLayout, WaterHydraulics,
// GasHydraulics, PipeFlowPar, VarParCstart, VarParEnd and runInflow that does
// not hold nPipes rows (of at least nSteps + 1 entries for the per-step
// arrays). With `withResults` also PipeResults.
void requireNetworkArrays(bool withResults = false);

// The number of pipes and of time steps of the project record.
std::size_t pipeCount();
std::size_t stepCount();

} // namespace corvane::engine
