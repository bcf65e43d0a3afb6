#pragma once
// The pipe ends at every node, found once for the whole network, so that a
// balance over the nodes visits each pipe end once instead of scanning every
// pipe for every node.
//
// A pipe end belongs to every node whose ID equals the pipe's UpNodeIDno (the
// pipe leaves the node) or DwNodeIDno (the pipe enters it); a node number below
// 0 belongs to no node. The ends of a node stand in the order a scan over the
// pipes in ascending index order finds them, the upstream end of a pipe before
// its downstream end (a pipe whose two ends lie at the same node is there
// twice). A balance that walks a node's ends in this order builds the same
// lists, in the same order, and adds its sums in the same order as a scan of
// all pipes for that node.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "model/PipeRecords.h"

namespace corvane::engine {

struct NodePipeEnd {
    std::uint32_t pipe = 0;
    bool leaves = false; // the pipe's upstream end lies at the node
};

struct NodePipeIndex {
    // ends[first[n] .. first[n + 1]) are the ends at node n.
    std::vector<std::size_t> first;
    std::vector<NodePipeEnd> ends;
    // Working storage of the build: (ID, node) in ascending order, used when
    // the node IDs are not simply the node indexes.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> nodesById;

    std::size_t nodeCount() const noexcept { return first.empty() ? 0 : first.size() - 1; }
    std::span<const NodePipeEnd> at(std::size_t node) const noexcept {
        return {ends.data() + first[node], first[node + 1] - first[node]};
    }
};

// Fills `index` for the given nodes and pipes (its storage is reused). Takes
// time linear in nodes and pipes when every node's ID is its index, as the
// node table builds them; otherwise the node IDs are sorted once and each pipe
// end is looked up among them.
void buildNodePipeIndex(NodePipeIndex& index, std::span<const model::NodeFixedType> nodes,
                        std::span<const model::PipeLayoutType> pipes);

} // namespace corvane::engine
