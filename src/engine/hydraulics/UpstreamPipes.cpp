/*
 * Collects every pipe that drains into a given pipe by walking the network upstream from it, and
 * stores the sorted list in the global UpstreamPipeLists and UpstreamPipeCounts rows. The 16-bit
 * entry forwards to buildUpstreamPipeRow. CalcDone of PipeResults serves as the walk's visited
 * mark, so each call overwrites that flag on every pipe.
 */
#include "engine/hydraulics/UpstreamPipes.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/hydraulics/NetworkArrays.h"
#include "model/Globals.h"

namespace corvane::engine {

void BuildUpstreamPipeList(std::uint16_t row, std::uint32_t pipe) { buildUpstreamPipeRow(row, pipe); }

void buildUpstreamPipeRow(std::size_t row, std::uint32_t pipe) {
    const std::size_t P = pipeCount();
    if (model::PipeLayout.size() < P || model::PipeResults.size() < P)
        throw std::length_error("BuildUpstreamPipeList: PipeLayout or PipeResults does not hold every pipe");
    if (pipe >= P) throw std::out_of_range("BuildUpstreamPipeList: pipe out of range");

    // The flags are cleared first because the walk treats a set flag as already visited.
    for (std::size_t k = 0; k < P; ++k) model::PipeResults[k].CalcDone = false;

    // The pipes by the node they end at.
    std::vector<std::pair<std::int32_t, std::uint32_t>> byDwNode;
    byDwNode.reserve(P);
    for (std::size_t k = 0; k < P; ++k)
        if (model::PipeLayout[k].DwNodeIDno >= 0)
            byDwNode.emplace_back(model::PipeLayout[k].DwNodeIDno, static_cast<std::uint32_t>(k));
    // Sorting by node and then index groups the pipes ending at one node, so lower_bound finds the
    // first of them.
    std::sort(byDwNode.begin(), byDwNode.end());

    std::vector<std::int32_t> listed;
    std::vector<std::uint32_t> toExpand{pipe};
    // Marking the start pipe first means a loop back to it never lists it.
    model::PipeResults[pipe].CalcDone = true;
    while (!toExpand.empty()) {
        const std::uint32_t f = toExpand.back();
        toExpand.pop_back();
        const std::int32_t node = model::PipeLayout[f].UpNodeIDno;
        if (node < 0) continue;
        for (auto it = std::lower_bound(byDwNode.begin(), byDwNode.end(), std::make_pair(node, std::uint32_t{0}));
             it != byDwNode.end() && it->first == node; ++it) {
            const std::uint32_t q = it->second;
            // A visited pipe or a pressure main is skipped and not searched further.
            if (model::PipeResults[q].CalcDone || model::PipeLayout[q].PipeType.view() == "P") continue;
            model::PipeResults[q].CalcDone = true;
            listed.push_back(static_cast<std::int32_t>(q));
            toExpand.push_back(q);
        }
    }
    // The walk uses a stack and finishes depth-first, so sorting restores ascending index order.
    std::sort(listed.begin(), listed.end());

    // Both arrays grow on demand, and rows in between get empty lists and counts of 0.
    if (model::UpstreamPipeLists.size() <= row) model::UpstreamPipeLists.resize(row + 1);
    if (model::UpstreamPipeCounts.size() <= row) model::UpstreamPipeCounts.resize(row + 1);
    model::UpstreamPipeCounts[row] = static_cast<std::uint32_t>(listed.size());
    model::UpstreamPipeLists[row] = std::move(listed);
}

} // namespace corvane::engine
