#include "editing/LoopCheck.h"

#include <unordered_map>
#include <vector>

#include "model/Globals.h"
#include "model/SortedNameList.h"

namespace corvane::editing {

std::optional<std::string> loopRefusal(const std::string& upNode, const std::string& dwNode, std::int32_t skipPipe) {
    const std::string from = model::SortedNameList::foldCase(upNode);
    const std::string to = model::SortedNameList::foldCase(dwNode);
    if (from == to)
        return "A pipe from node \"" + upNode + "\" to itself would be a loop; no pipe is made";
    // The nodes by folded name, and the pipes leaving each.
    const auto& m = model::liveModel();
    const std::size_t pipes = std::min<std::size_t>(m.ProjectSetupRecord.nPipes, m.PipeLayout.size());
    std::unordered_map<std::string, std::size_t> nodeOf;
    std::vector<std::vector<std::size_t>> leaving;
    auto node = [&](std::string_view name) {
        const auto [it, added] = nodeOf.try_emplace(model::SortedNameList::foldCase(name), leaving.size());
        if (added) leaving.emplace_back();
        return it->second;
    };
    std::vector<std::size_t> dwOf(pipes);
    for (std::size_t p = 0; p < pipes; ++p) {
        const std::size_t u = node(m.PipeLayout[p].UpNodeName.view());
        dwOf[p] = node(m.PipeLayout[p].DwNodeName.view());
        if (static_cast<std::int64_t>(p) != skipPipe) leaving[u].push_back(p);
    }
    const auto start = nodeOf.find(to), goal = nodeOf.find(from);
    if (start == nodeOf.end() || goal == nodeOf.end()) return std::nullopt;
    // Downstream from the new pipe's downstream node: reaching its upstream node closes the loop.
    std::vector<char> seen(leaving.size(), 0);
    std::vector<std::size_t> stack{start->second};
    seen[start->second] = 1;
    while (!stack.empty()) {
        const std::size_t n = stack.back();
        stack.pop_back();
        if (n == goal->second)
            return "A pipe from node \"" + upNode + "\" to node \"" + dwNode +
                   "\" would close a loop: water from \"" + dwNode + "\" already flows to \"" + upNode +
                   "\". A network with a loop cannot be calculated; no pipe is made";
        for (const std::size_t p : leaving[n])
            if (!seen[dwOf[p]]) {
                seen[dwOf[p]] = 1;
                stack.push_back(dwOf[p]);
            }
    }
    return std::nullopt;
}

} // namespace corvane::editing
