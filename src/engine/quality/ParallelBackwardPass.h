#pragma once
// The backward gas pass on several threads: the ordered pipes with a flagged
// step recomputed over the graph of the pass (buildBackwardPassGraph), each
// worker in a context of its own, giving the bytes of the pass on one thread.
//
// What makes the two the same:
//  - every pipe starts from the working values the pass found (`start`), in
//    its worker's copy of the run context, and touches rows another pipe
//    touches only after the pipes before it in CalcOrderReversed that do so
//    have finished (the graph);
//  - what a pipe leaves outside its rows is kept per pipe and entered after
//    the pass in CalcOrderReversed order: its run warnings, its hydraulic
//    jumps, its step clock (into the project record's CurrentTime, as the
//    pass on one thread does after each pipe); model::BWsegments ends with the
//    profile of the last pipe in that order that computed one, and the run's
//    context with the working values (and backward cells) of the last pipe;
//  - the host is called from the calling thread only; the pass on one thread
//    does not stop for Abort, and neither do the workers;
//  - a pipe that fails: before a pipe runs, the rows it may write
//    (backwardPassWriteSet) are saved (PassRowSaves.h); on a failure every
//    pipe from the failing one on that has run is put back from its save,
//    and the caller computes the pass on from the failing pipe on one
//    thread, which ends there with its termination message as a run on one
//    thread does. The saves are bounded as in the process pass; without
//    memory for the workers' contexts the pass does not start (NotStarted).
#include <cstdint>

#include "engine/quality/EngineHost.h"
#include "engine/quality/ParallelPass.h"
#include "engine/quality/PipeScratch.h"
#include "engine/quality/RunContext.h"

namespace corvane::engine {

// The backward gas pass over its graph on `threads` workers (at least 2).
// `run` holds CalcOrderReversed and its pass clock is on; every pipe starts
// from `start`. After Failed, `resumeAt` is the position of the failing pipe
// in CalcOrderReversed, where the pass goes on one pipe after the other; else 0.
ParallelPassOutcome runParallelBackwardPass(RunContext& run, const PipeScratch& start, std::uint32_t threads,
                                            EngineHost& host, std::uint32_t& resumeAt);

} // namespace corvane::engine
