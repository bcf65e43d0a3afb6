#pragma once
// The air balance of every node: how much air the pipes bring into a node and
// take out of it in each time step, the difference (air the node takes in from
// the atmosphere when positive, releases when negative), the pipes on either
// side, and each outgoing pipe's share of the node's outgoing air.
#include <cstdint>

#include "engine/hydraulics/HydraulicsWork.h"

namespace corvane::engine {

// The number of pipes each of a node's two air lists holds.
inline constexpr std::uint32_t kNodeAirListSize = 21;

// Recomputes, for every node and step, from the air flows Qg of GasHydraulics
// (positive downstream):
// - QgFrNode: the air of the pipes that leave the node with Qg >= 0 and of the
//   pipes that enter it with Qg < 0; QgToNode: that of the others (|Qg| each);
//   QgIntake = QgFrNode - QgToNode;
// - QgFrNodePipes / QgToNodePipes with nQgFr / nQgTo: the pipes of the two
//   sums in ascending pipe order (a pipe that leaves and enters the same node
//   is listed for its upstream end first), -1 beyond the count. A list holds
//   kNodeAirListSize pipes: further pipes are left out of the list only, and
//   count in the sums all the same;
// - DoneIt of every node step at which some pipe ends (never cleared here);
// - FlowDivider of GasHydraulics for every pipe that takes air from a node,
//   listed or not: its |Qg| / QgFrNode rounded to the nearest 1e-9 (halves to
//   even) when QgFrNode > 0, otherwise the pipe's water FlowDivider.
// A node no pipe ends at gets zero sums and empty lists. The pipes are found
// through work.nodePipeIndex, rebuilt here from the network, so the balance
// takes time linear in the pipes and nodes per step.
void NodeAirBalance(HydraulicsWork& work);

} // namespace corvane::engine
