// The individual networks: the union-find against the nets merged pipe by
// pipe as written out literally, on random networks; the numbering by size;
// and the rows of the list.
#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "map/IndividualNets.h"

using namespace corvane;

namespace {

using Nodes = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The nets merged pipe by pipe, compacted, sorted by repeated neighbour swaps
// and renumbered, as written out literally. A negative node number is no node.
map::IndividualNets literalNets(const Nodes& nodes) {
    const std::size_t n = nodes.size();
    std::vector<std::int64_t> net(n, 0);
    std::int64_t c = 0;
    auto touch = [&](std::size_t i, std::size_t k) {
        auto same = [](std::int32_t a, std::int32_t b) { return a >= 0 && a == b; };
        return same(nodes[i].first, nodes[k].second) || same(nodes[i].first, nodes[k].first) ||
               same(nodes[i].second, nodes[k].first) || same(nodes[i].second, nodes[k].second);
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (net[i] == 0) net[i] = ++c;
        for (std::size_t k = 0; k < n; ++k) {
            if (k == i || !touch(i, k)) continue;
            if (net[k] > 0 && net[k] != net[i]) {
                const std::int64_t old = net[k];
                for (auto& x : net)
                    if (x == old) x = net[i];
            }
            if (net[k] == 0) net[k] = net[i];
        }
    }
    // Compact: provisional labels -1, -2, ... in order of first appearance.
    std::vector<map::NetPipeCount> nets;
    for (std::size_t i = 0; i < n; ++i) {
        if (net[i] < 0) continue;
        const std::int64_t old = net[i];
        const auto label = -static_cast<std::int32_t>(nets.size() + 1);
        std::int32_t count = 0;
        for (auto& x : net)
            if (x == old) {
                x = label;
                ++count;
            }
        nets.push_back({label, count});
    }
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (std::size_t k = 0; k + 1 < nets.size(); ++k)
            if (nets[k].pipes < nets[k + 1].pipes) {
                std::swap(nets[k], nets[k + 1]);
                swapped = true;
            }
    }
    map::IndividualNets out;
    out.netOfPipe.assign(n, 0);
    for (std::size_t k = 0; k < nets.size(); ++k) {
        for (std::size_t i = 0; i < n; ++i)
            if (net[i] == nets[k].net) out.netOfPipe[i] = static_cast<std::int32_t>(k);
        out.nets.push_back({static_cast<std::int32_t>(k), nets[k].pipes});
    }
    return out;
}

TEST(IndividualNets, TheUnionFindGivesTheListsOfThePipeByPipeMerge) {
    std::mt19937 random(27);
    for (int trial = 0; trial < 300; ++trial) {
        const int pipes = std::uniform_int_distribution<int>(0, 60)(random);
        const int nodes = std::uniform_int_distribution<int>(1, 80)(random);
        std::uniform_int_distribution<int> node(-1, nodes - 1); // now and then a pipe end without a node
        Nodes net(static_cast<std::size_t>(pipes));
        for (auto& [up, dw] : net) {
            up = node(random);
            dw = node(random);
        }
        const auto fast = map::findIndividualNets(net);
        const auto literal = literalNets(net);
        ASSERT_EQ(fast.netOfPipe, literal.netOfPipe) << "trial " << trial;
        ASSERT_EQ(fast.nets, literal.nets) << "trial " << trial;
    }
}

TEST(IndividualNets, NumberedBySizeEqualSizesByTheirLowestPipe) {
    // Pipes 0-1 share node 1; pipe 2 is alone; pipes 3, 5 and 6 chain; pipe 4
    // is alone; pipes 7 and 8 share only their downstream node.
    const Nodes nodes = {{0, 1}, {1, 2}, {10, 11}, {3, 4}, {20, 21}, {4, 5}, {5, 6}, {30, 31}, {32, 31}};
    const auto nets = map::findIndividualNets(nodes);
    const std::vector<map::NetPipeCount> expected = {{0, 3}, {1, 2}, {2, 2}, {3, 1}, {4, 1}};
    EXPECT_EQ(nets.nets, expected);
    EXPECT_EQ(nets.netOfPipe, (std::vector<std::int32_t>{1, 1, 3, 0, 4, 0, 0, 2, 2}));
    EXPECT_EQ(map::individualNetText(nets.nets[3]), "Net 3 with 1 pipes");
    EXPECT_EQ(map::individualNetText(nets.nets[0]), "Net 0 with 3 pipes");
    EXPECT_TRUE(map::findIndividualNets(Nodes{}).nets.empty());
}

} // namespace
