/*
 * Splits pipes into separate connected nets: pipes that share an end node are merged in a
 * union-find structure, then each pipe gets a net number, with nets numbered largest first. The
 * overload with no arguments reads each pipe's up and down node numbers from the pipe layout and
 * passes them to the span overload. A small helper formats one net's pipe count as text.
 */
#include "map/IndividualNets.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "map/MapLayers.h"
#include "model/Globals.h"

namespace corvane::map {

namespace {

// Disjoint sets over pipe indices 0..n-1, each starting alone with size 1.
class UnionFind {
public:
    explicit UnionFind(std::size_t n) : m_parent(n), m_size(n, 1) {
        std::iota(m_parent.begin(), m_parent.end(), std::size_t{0});
    }
    std::size_t find(std::size_t a) {
        while (m_parent[a] != a) {
            // Path halving: each visited entry is pointed at its grandparent, so later finds walk
            // shorter chains.
            m_parent[a] = m_parent[m_parent[a]];
            a = m_parent[a];
        }
        return a;
    }
    void unite(std::size_t a, std::size_t b) {
        a = find(a);
        b = find(b);
        if (a == b) return;
        // Hanging the smaller set under the larger keeps the trees shallow.
        if (m_size[a] < m_size[b]) std::swap(a, b);
        m_parent[b] = a;
        m_size[a] += m_size[b];
    }

private:
    std::vector<std::size_t> m_parent;
    std::vector<std::size_t> m_size;
};

} // namespace

IndividualNets findIndividualNets(std::span<const std::pair<std::int32_t, std::int32_t>> pipeNodes) {
    const std::size_t n = pipeNodes.size();
    UnionFind sets(n);
    // Every pipe joins the first pipe met at each of its end nodes.
    std::unordered_map<std::int32_t, std::size_t> firstPipeAt;
    firstPipeAt.reserve(2 * n);
    for (std::size_t p = 0; p < n; ++p) {
        for (const std::int32_t node : {pipeNodes[p].first, pipeNodes[p].second}) {
            // Negative node numbers are skipped, so that end links nothing; a pipe with both ends
            // negative becomes a net of one pipe.
            if (node < 0) continue;
            const auto [it, inserted] = firstPipeAt.try_emplace(node, p);
            if (!inserted) sets.unite(p, it->second);
        }
    }

    // Nets in order of their lowest pipe index, with their pipe counts.
    IndividualNets out;
    out.netOfPipe.assign(n, 0);
    // Provisional labels count up in order of each set's lowest pipe index.
    std::vector<std::int64_t> provisional(n, -1); // set root -> position of first appearance
    std::vector<std::int32_t> counts;
    for (std::size_t p = 0; p < n; ++p) {
        auto& label = provisional[sets.find(p)];
        if (label < 0) {
            label = static_cast<std::int64_t>(counts.size());
            counts.push_back(0);
        }
        ++counts[static_cast<std::size_t>(label)];
        out.netOfPipe[p] = static_cast<std::int32_t>(label);
    }

    // Largest first; equal sizes keep their order of first appearance.
    std::vector<std::int32_t> order(counts.size());
    std::iota(order.begin(), order.end(), 0);
    // Example: counts {2,5,2} give order {1,0,2}, so provisional net 1 becomes net 0, net 0
    // becomes net 1, and net 2 stays net 2.
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return counts[static_cast<std::size_t>(a)] > counts[static_cast<std::size_t>(b)];
    });
    std::vector<std::int32_t> number(counts.size());
    out.nets.resize(counts.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto first = static_cast<std::size_t>(order[k]);
        number[first] = static_cast<std::int32_t>(k);
        out.nets[k] = {static_cast<std::int32_t>(k), counts[first]};
    }
    // Swaps each pipe's provisional label for its final size-ordered number.
    for (std::int32_t& net : out.netOfPipe) net = number[static_cast<std::size_t>(net)];
    return out;
}

IndividualNets findIndividualNets() {
    const std::size_t n = mapPipeCount();
    std::vector<std::pair<std::int32_t, std::int32_t>> nodes(n);
    for (std::size_t p = 0; p < n; ++p) nodes[p] = {model::PipeLayout[p].UpNodeIDno, model::PipeLayout[p].DwNodeIDno};
    return findIndividualNets(nodes);
}

std::string individualNetText(const NetPipeCount& net) {
    return "Net " + std::to_string(net.net) + " with " + std::to_string(net.pipes) + " pipes";
}

} // namespace corvane::map
