/*
 * Decides whether a new or turned pipe would close a loop in the flow direction of the live
 * network. A pipe whose two ends are one node is refused at once. Otherwise every pipe with both
 * ends in the node table, except the skipped one, goes into a list of each node's downstream
 * nodes. That list is walked depth-first from the new pipe's downstream node, and reaching its
 * upstream node means a loop.
 */
#include "editing/LoopCheck.h"

#include <algorithm>
#include <vector>

#include "model/Globals.h"
#include "model/SortedNameList.h"

namespace corvane::editing {

std::optional<std::string> loopRefusal(std::int32_t upId, std::int32_t dwId, const std::string& upName,
                                       const std::string& dwName, std::int32_t skipPipe) {
    if ((upId >= 0 && upId == dwId) || model::SortedNameList::foldCase(upName) == model::SortedNameList::foldCase(dwName))
        return "A pipe from node \"" + upName + "\" to itself would be a loop; no pipe is made";
    // A node's number is its index in the node table; an end numbered
    // outside it names no node and leads nowhere.
    const auto& m = model::liveModel();
    const std::size_t nodes = m.NodeFixed.size();
    auto isNode = [&](std::int32_t id) { return id >= 0 && static_cast<std::size_t>(id) < nodes; };
    if (!isNode(upId) || !isNode(dwId)) return std::nullopt;
    // Only as many pipes are read as both the setup's count and the table allow.
    const std::size_t pipes = std::min<std::size_t>(m.ProjectSetupRecord.nPipes, m.PipeLayout.size());
    // The pipes leaving each node, by node number (counting sort).
    std::vector<std::int32_t> first(nodes + 1, 0), downstream;
    auto counted = [&](std::size_t p) {
        const auto& pipe = m.PipeLayout[p];
        return static_cast<std::int64_t>(p) != skipPipe && isNode(pipe.UpNodeIDno) && isNode(pipe.DwNodeIDno);
    };
    for (std::size_t p = 0; p < pipes; ++p)
        if (counted(p)) ++first[static_cast<std::size_t>(m.PipeLayout[p].UpNodeIDno) + 1];
    // Before this prefix sum, first[u+1] counts the pipes leaving u; after it, node n's downstream
    // nodes fill downstream[first[n]] to downstream[first[n+1]-1]. Example: pipes 0→1, 0→2 and 1→2
    // give counts [0,2,1,0] and starts [0,2,3,3].
    for (std::size_t n = 0; n < nodes; ++n) first[n + 1] += first[n];
    downstream.resize(static_cast<std::size_t>(first[nodes]));
    {
        // Each node's next free slot, so this second pass stores the pipes in pipe order.
        std::vector<std::int32_t> fill(first.begin(), first.end() - 1);
        for (std::size_t p = 0; p < pipes; ++p)
            if (counted(p))
                downstream[static_cast<std::size_t>(fill[static_cast<std::size_t>(m.PipeLayout[p].UpNodeIDno)]++)] =
                    m.PipeLayout[p].DwNodeIDno;
    }
    // Downstream from the new pipe's downstream node: reaching its upstream node closes the loop.
    std::vector<char> seen(nodes, 0);
    std::vector<std::int32_t> stack{dwId};
    // Marking a node when it is pushed keeps it on the stack at most once, so the walk ends even
    // where a loop exists already.
    seen[static_cast<std::size_t>(dwId)] = 1;
    while (!stack.empty()) {
        const auto n = static_cast<std::size_t>(stack.back());
        stack.pop_back();
        if (static_cast<std::int32_t>(n) == upId)
            return "A pipe from node \"" + upName + "\" to node \"" + dwName +
                   "\" would close a loop: water from \"" + dwName + "\" already flows to \"" + upName +
                   "\". A network with a loop cannot be calculated; no pipe is made";
        for (std::int32_t k = first[n]; k < first[n + 1]; ++k) {
            const auto d = static_cast<std::size_t>(downstream[static_cast<std::size_t>(k)]);
            if (!seen[d]) {
                seen[d] = 1;
                stack.push_back(static_cast<std::int32_t>(d));
            }
        }
    }
    return std::nullopt;
}

} // namespace corvane::editing
