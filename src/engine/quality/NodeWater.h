#pragma once
// The water entering and leaving a node in one step, as the run saw it.
#include <cstddef>

namespace corvane::engine {

struct NodeWater {
    double in = 0;  // m3/s: the node's own inflow (scaled by the run's flow factor) and the entering pipes
    double out = 0; // m3/s: the leaving pipes
};

// Water in and out of a node closer than this (m3/s) balance: the rest is the
// rounding noise of the run, not water lost.
inline constexpr double kFlowLossTolerance = 1e-7;

// In = QwIntake × FlowFactor + Σ|Qw| of the pipes in the node's entering list,
// Out = Σ|Qw| of the pipes in its leaving list (NodeVaried of `step`; Qw of
// WaterHydraulics of the same step). A pipe is listed by the direction its
// water flows, so its flow counts whatever its sign; entries outside the
// pipe range are passed over. The caller checks that the step and node exist.
NodeWater nodeWaterInOut(std::size_t node, std::size_t step);

} // namespace corvane::engine
