#pragma once
// The hydraulics stage on several threads: the hydraulic pass over the graph
// of the rows its pipes share (NetworkHydraulics.cpp), the backwater passes
// with their steps side by side (BackwaterPass.cpp), and the air flows below.
//
// The air flows of the hydraulics stage on several threads: the uniform-flow
// air of every ordered pipe (PipeAirFlows), then the air of every pipe with
// backwater recomputed from its profiles (BackwaterPipeAirFlow), each pipe on
// whichever worker takes it, giving the bytes of the two passes made one pipe
// after the other.
//
// What makes the two the same:
//  - a pipe of either pass reads and writes only its own rows (the water it
//    carries, its air, its outlet times, its reach values), the layout, the
//    loaded values and the parameters, so no pipe waits for another; the
//    second pass reads what the first wrote of the same pipe only after the
//    first pass has ended for every pipe;
//  - the step clock: the first pass gives PipeAirFlow each step's start on a
//    clock of the pipe's own; a worker of the second pass keeps its clock in
//    its own HydraulicsWork (passClock), where the pass on one thread sets
//    the project record's CurrentTime. The record's CurrentTime ends as the
//    passes on one thread leave it;
//  - every worker of the second pass computes its profiles in a work of its
//    own; model::BWsegments (and the work's BWsegmentCount, BWnoGasSpace,
//    lastDistanceStep) end with the last profile of the last pipe that
//    computed one, and the work's count of profiles with all of them;
//  - the run's warnings of each pipe are kept per pipe and entered after each
//    pass in the order of the pass on one thread (calculation order, then
//    pipe index), so that the de-duplication keeps the same lines;
//  - neither pass calls the host, and neither does this.
// A pipe that fails (an exception): the warnings of the pipes before it and
// its own are entered as on one thread and its exception is thrown again;
// pipes after it may have been computed by then (the run ends there, and no
// result of a run that ends so is used). Without memory for the workers the
// passes run one pipe after the other.
#include <cstdint>

#include "engine/hydraulics/AirFlow.h"
#include "engine/hydraulics/HydraulicsWork.h"

namespace corvane::engine {

// Both passes on `threads` workers (one pipe after the other for fewer than
// 2). `work` is the run's hydraulics work; `profile` computes a backwater
// profile in the work it is given.
void ComputePipeAirFlows(HydraulicsWork& work, const BackwaterProfileFunction& profile, std::uint32_t threads);

// A SideBySide on `threads` workers (the hydraulic and backwater passes of
// the hydraulics stage), its items over their graph (runPipeGraph). The items run on threads of their own while the calling thread
// lets the window's pending messages run through `progress` (when not null)
// every 40 ms and shows the time passed, as the passes on one thread do
// after every pipe.
SideBySide sideBySideOnThreads(std::uint32_t threads, PassProgress* progress);

} // namespace corvane::engine
