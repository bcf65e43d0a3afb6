#pragma once
// The working state of the hydraulics during a run: the values the one-pipe
// hydraulics, the backwater profile and the network passes set and read
// between calls. It is one member of the run context, so a run holds all of
// its working state in one object.
namespace corvane::engine {

struct HydraulicsWork {};

} // namespace corvane::engine
