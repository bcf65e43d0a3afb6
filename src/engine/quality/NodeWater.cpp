/*
 * Sums the water a node takes in and gives off in one step: its own inflow scaled by the flow
 * factor plus the entering pipes, against the leaving pipes.
 */
#include "engine/quality/NodeWater.h"

#include <algorithm>
#include <cmath>

#include "model/Globals.h"

namespace corvane::engine {

namespace {

template <typename List>
double sumOfFlows(const List& pipes, std::size_t count, std::size_t step) {
    const std::size_t pipeCount = model::WaterHydraulics.size();
    double sum = 0;
    // The stored count can exceed the list's length, so the loop stops at the smaller of the two.
    for (std::size_t k = 0; k < std::min(count, pipes.size()); ++k) {
        const std::int32_t pipe = pipes[k];
        if (pipe < 0 || static_cast<std::size_t>(pipe) >= pipeCount) continue;
        // A pipe's flow counts by magnitude, because the list it is in already gives its
        // direction.
        sum += std::fabs(model::WaterHydraulics.at(static_cast<std::size_t>(pipe), step).Qw);
    }
    return sum;
}

} // namespace

NodeWater nodeWaterInOut(std::size_t node, std::size_t step) {
    const model::NodeVariedType& v = model::NodeVaried.at(node, step);
    NodeWater w;
    w.in = v.QwIntake * model::FlowFactor + sumOfFlows(v.QwToNodePipes, v.nQwTo, step);
    w.out = sumOfFlows(v.QwFrNodePipes, v.nQwFr, step);
    return w;
}

} // namespace corvane::engine
