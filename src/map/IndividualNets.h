#pragma once
// The individual networks: the connected sub-networks of the pipes, two pipes
// belonging together when they share a node (either end of one at either end
// of the other). The nets are numbered by size, the largest first, nets of
// equal size in the order of their lowest pipe index; the net at sorted
// position k gets number k, counted from 0 as the ventilation nets count.
//
// One pass of a union-find over the pipes' end nodes, so a network of n pipes
// costs about n operations rather than the n² comparisons of merging nets
// pipe by pipe; the lists are the same.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "map/PickState.h"

namespace corvane::map {

struct IndividualNets {
    std::vector<std::int32_t> netOfPipe; // the net number of every pipe
    std::vector<NetPipeCount> nets;      // net k at position k: (k, its pipe count)
};

// The nets of pipes given by their (upstream, downstream) node indices. A
// negative index names no node and joins nothing.
IndividualNets findIndividualNets(std::span<const std::pair<std::int32_t, std::int32_t>> pipeNodes);
// The nets of the network's pipes (PipeLayout up to the project's pipe count).
IndividualNets findIndividualNets();

// The row of a net in the list of individual networks: "Net " + k + " with " +
// count + " pipes".
std::string individualNetText(const NetPipeCount& net);

} // namespace corvane::map
