#pragma once
// The working state of the hydraulics during a run: the values the one-pipe
// hydraulics, the backwater profile and the network passes set and read
// between calls. It is one member of the run context, so a run holds all of
// its working state in one object.
#include "engine/hydraulics/NodePipeIndex.h"

namespace corvane::engine {

struct HydraulicsWork {
    // Set by every backwater profile with water: some segment of it has no gas
    // area. Read by the air flow over the backwater pipes right after the
    // profile it calls.
    bool BWnoGasSpace = false;
    // The pipe ends at every node. Rebuilt from the network by every node air
    // balance before it is used (so it is never stale); kept here only so that
    // its storage is reused from one balance to the next.
    NodePipeIndex nodePipeIndex;
};

} // namespace corvane::engine
