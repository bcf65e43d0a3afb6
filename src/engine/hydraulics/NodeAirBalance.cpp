/*
 * Builds the per-step air balance of every node from the pipes' air flows. The node-to-pipe index
 * is rebuilt first, then each node's pipe ends are visited twice per step. The first pass resets
 * the node record and sums and lists the incoming and outgoing air. The second pass needs those
 * finished sums to set each outgoing pipe's share of the node's outgoing air.
 */
#include "engine/hydraulics/NodeAirBalance.h"

#include <cmath>
#include <cstddef>
#include <span>
#include <stdexcept>

#include "engine/numerics/Numerics.h"
#include "model/Globals.h"

namespace corvane::engine {

namespace {

// Appends a pipe to a node's air list while the list has room.
template <std::size_t N>
void appendToAirList(std::array<std::int32_t, N>& list, std::uint8_t& count, std::uint32_t pipe) {
    // When the list is full, the pipe is left out of the list only; the caller still adds its flow
    // to the sum, and count never passes N.
    if (count >= N) return;
    list[count] = static_cast<std::int32_t>(pipe);
    ++count;
}

// Whether the air of a pipe end flows from the node into the pipe, into the
// node from the pipe, or neither (an air flow that is not a number).
enum class AirDirection { FromNode, ToNode, None };
AirDirection direction(const NodePipeEnd& end, double q) {
    // A NaN flow fails both comparisons and gives None. For an entering end the sign is reversed,
    // so q = -0.3 on a pipe entering the node counts as air leaving it.
    if (end.leaves) return q >= 0.0 ? AirDirection::FromNode : q < 0.0 ? AirDirection::ToNode : AirDirection::None;
    return q < 0.0 ? AirDirection::FromNode : q >= 0.0 ? AirDirection::ToNode : AirDirection::None;
}

} // namespace

void NodeAirBalance(HydraulicsWork& work) {
    const std::size_t nodes = model::ProjectSetupRecord.nNodes;
    const std::size_t pipes = model::ProjectSetupRecord.nPipes;
    const std::size_t steps = model::ProjectSetupRecord.nSteps;
    // The sizes are checked before any record is indexed, so a short array throws before any node
    // is touched.
    if (model::NodeFixed.size() < nodes || model::NodeVaried.size() < nodes || model::NodeVaried.columns() < steps ||
        model::PipeLayout.size() < pipes || model::GasHydraulics.size() < pipes ||
        model::GasHydraulics.columns() < steps || model::WaterHydraulics.size() < pipes ||
        model::WaterHydraulics.columns() < steps)
        throw std::out_of_range("NodeAirBalance: the model arrays are smaller than the project's counts");

    NodePipeIndex& index = work.nodePipeIndex;
    buildNodePipeIndex(index, std::span(model::NodeFixed).first(nodes), std::span(model::PipeLayout).first(pipes));

    for (std::size_t i = 0; i < nodes; ++i) {
        const std::span<const NodePipeEnd> ends = index.at(i);
        for (std::size_t j = 0; j < steps; ++j) {
            model::NodeVariedType& node = model::NodeVaried[i][j];
            // Every field is reset for each step, so values from an earlier call never add into
            // this one.
            node.QgToNode = 0;
            node.QgFrNode = 0;
            node.QgIntake = 0;
            node.QgToNodePipes.fill(-1);
            node.QgFrNodePipes.fill(-1);
            node.nQgTo = 0;
            node.nQgFr = 0;

            for (const NodePipeEnd& end : ends) {
                const double q = model::GasHydraulics[end.pipe][j].Qg;
                switch (direction(end, q)) {
                case AirDirection::FromNode:
                    node.QgFrNode += std::fabs(q);
                    appendToAirList(node.QgFrNodePipes, node.nQgFr, end.pipe);
                    break;
                case AirDirection::ToNode:
                    node.QgToNode += std::fabs(q);
                    appendToAirList(node.QgToNodePipes, node.nQgTo, end.pipe);
                    break;
                case AirDirection::None: break;
                }
                // DoneIt is set even for an end whose flow gives None. A node with no ends keeps
                // whatever DoneIt it had.
                node.DoneIt = true;
            }
            // For example, QgFrNode = 0.2 and QgToNode = 0.5 give QgIntake = -0.3.
            node.QgIntake = node.QgFrNode - node.QgToNode;

            // The shares of the outgoing air, for every outgoing pipe (also
            // those beyond the list's room).
            for (const NodePipeEnd& end : ends) {
                model::GasHydraulicsType& gas = model::GasHydraulics[end.pipe][j];
                // This loop needs the complete QgFrNode, so it cannot be merged into the summing
                // loop.
                if (direction(end, gas.Qg) != AirDirection::FromNode) continue;
                // For example, |Qg| = 0.3 with QgFrNode = 0.9 gives 0.333333333. QgFrNode is 0
                // only when every outgoing flow is 0; then the water share is used.
                gas.FlowDivider = node.QgFrNode > 0.0 ? round9(std::fabs(gas.Qg) / node.QgFrNode)
                                                      : model::WaterHydraulics[end.pipe][j].FlowDivider;
            }
        }
    }
}

} // namespace corvane::engine
