#pragma once
// The working state of the hydraulics during a run: the values the one-pipe
// hydraulics, the backwater profile and the network passes set and read
// between calls. It is one member of the run context, so a run holds all of
// its working state in one object.
#include <array>
#include <vector>

#include "engine/hydraulics/NodePipeIndex.h"

namespace corvane::engine {

struct HydraulicsWork {
    // Set by the run driver while it computes the hydraulics (the hydraulic,
    // backwater and restriction passes and the air flows). A backwater profile
    // computed then writes the pipe's backwater results into the hydraulics
    // records; one computed outside it computes the reaeration of every
    // segment instead.
    bool CalculatingHydraulics = false;
    // Set by the run driver around the one profile per pipe and step of the
    // process pass that searches for hydraulic jumps and applies their effect
    // on the reaeration.
    bool FindHydJumps = false;
    // Set by every backwater profile with water: some segment of it has no gas
    // area.
    bool BWnoGasSpace = false;
    // The hydraulic jumps found: pipe index, X, Y of the jump on the map. The
    // profiles of the jump search append; the run driver empties it when the
    // hydraulics are done.
    std::vector<std::array<double, 3>> HydJumpList;
    // The distance step of the last march step of the last profile with water,
    // m (the jump search measures the jump length against it).
    double lastDistanceStep = 0;
    // The pipe ends at every node. Rebuilt from the network by every node air
    // balance before it is used (so it is never stale); kept here only so that
    // its storage is reused from one balance to the next.
    NodePipeIndex nodePipeIndex;
};

} // namespace corvane::engine
