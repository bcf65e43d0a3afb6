#include "engine/hydraulics/NodePipeIndex.h"

#include <algorithm>

namespace corvane::engine {

namespace {

// Calls `f(node)` for every node whose ID equals `nodeNumber`, in ascending
// node order.
template <class F>
void forNodesWithId(const NodePipeIndex& index, bool idIsIndex, std::size_t nodeCount, std::int32_t nodeNumber,
                    F&& f) {
    if (nodeNumber < 0) return;
    const auto id = static_cast<std::uint32_t>(nodeNumber);
    if (idIsIndex) {
        if (id < nodeCount) f(static_cast<std::size_t>(id));
        return;
    }
    const auto lower = std::lower_bound(index.nodesById.begin(), index.nodesById.end(),
                                        std::pair<std::uint32_t, std::uint32_t>{id, 0});
    for (auto it = lower; it != index.nodesById.end() && it->first == id; ++it) f(static_cast<std::size_t>(it->second));
}

} // namespace

void buildNodePipeIndex(NodePipeIndex& index, std::span<const model::NodeFixedType> nodes,
                        std::span<const model::PipeLayoutType> pipes) {
    const std::size_t nodeCount = nodes.size();
    bool idIsIndex = true;
    for (std::size_t n = 0; n < nodeCount && idIsIndex; ++n) idIsIndex = nodes[n].ID == n;
    index.nodesById.clear();
    if (!idIsIndex) {
        index.nodesById.reserve(nodeCount);
        for (std::size_t n = 0; n < nodeCount; ++n)
            index.nodesById.emplace_back(nodes[n].ID, static_cast<std::uint32_t>(n));
        std::sort(index.nodesById.begin(), index.nodesById.end());
    }

    // Count the ends per node, then place them in pipe order.
    index.first.assign(nodeCount + 1, 0);
    auto count = [&](std::size_t node) { ++index.first[node + 1]; };
    for (const model::PipeLayoutType& pipe : pipes) {
        forNodesWithId(index, idIsIndex, nodeCount, pipe.UpNodeIDno, count);
        forNodesWithId(index, idIsIndex, nodeCount, pipe.DwNodeIDno, count);
    }
    for (std::size_t n = 0; n < nodeCount; ++n) index.first[n + 1] += index.first[n];
    index.ends.assign(index.first[nodeCount], NodePipeEnd{});

    // The fill cursor of node n runs in first[n + 1] from the node's start;
    // afterwards it has reached the node's end, which is where it belongs.
    for (std::size_t n = nodeCount; n > 0; --n) index.first[n] = index.first[n - 1];
    for (std::size_t k = 0; k < pipes.size(); ++k) {
        const auto pipe = static_cast<std::uint32_t>(k);
        forNodesWithId(index, idIsIndex, nodeCount, pipes[k].UpNodeIDno,
                       [&](std::size_t node) { index.ends[index.first[node + 1]++] = {pipe, true}; });
        forNodesWithId(index, idIsIndex, nodeCount, pipes[k].DwNodeIDno,
                       [&](std::size_t node) { index.ends[index.first[node + 1]++] = {pipe, false}; });
    }
}

} // namespace corvane::engine
