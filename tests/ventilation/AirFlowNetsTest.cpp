// The air-flow nets: the union-find build against a literal pair-by-pair
// build on random networks, and the hand-made cases of the nets.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ventilation/AirFlowNets.h"

using namespace corvane::ventilation;

namespace {

// The nets built literally: every pipe against every other, merging labels;
// break pipes placed by a scan over all pipes; the flow of a set taken from
// any pipe with water.
AirFlowNets literalNets(const AirFlowNetInput& in) {
    const std::size_t n = in.pipes.size();
    std::vector<std::int32_t> v(n, 0);
    // Boundary pipes take kBoundaryPipe and are then overwritten by kUnplacedBreak if they also
    // leave a break node, so a break counts before a boundary; every negative code is kept out of
    // the merging below.
    for (std::size_t i = 0; i < n; ++i) v[i] = in.pipes[i].boundary ? kBoundaryPipe : 0;
    for (const auto& leaving : in.breakPipes)
        for (auto p : leaving) v[static_cast<std::size_t>(p)] = kUnplacedBreak;
    std::int32_t c = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // 0 means not labelled yet; such a pipe starts a new positive label.
        if (v[i] == 0) v[i] = ++c;
        for (std::size_t k = 0; k < n; ++k) {
            if (k == i || v[i] < 0 || v[k] < 0) continue;
            const auto& a = in.pipes[i];
            const auto& b = in.pipes[k];
            // Two pipes touch when they share any end node, whatever their direction.
            const bool touch = a.up == b.dw || a.up == b.up || a.dw == b.up || a.dw == b.dw;
            if (!touch) continue;
            // Merging relabels every pipe that holds the old label, so a set reached from two
            // sides ends with a single label.
            if (v[k] > 0 && v[k] != v[i]) {
                const std::int32_t old = v[k];
                for (auto& x : v)
                    if (x == old) x = v[i];
            } else if (v[k] == 0) {
                v[k] = v[i];
            }
        }
    }
    // Each unplaced break takes the label of a pipe that starts at its downstream node; if several
    // match, the last in pipe order wins; with none it keeps kUnplacedBreak.
    for (std::size_t b = 0; b < n; ++b) {
        if (v[b] != kUnplacedBreak) continue;
        for (std::size_t m = 0; m < n; ++m)
            if (in.pipes[b].dw == in.pipes[m].up) v[b] = v[m];
    }
    struct Set {
        std::int32_t code, count;
    };
    std::vector<Set> sets;
    // Sets get temporary codes -1, -2, ... in the order of their lowest pipe index; the codes are
    // negative so that the v[i] <= 0 test skips pipes already counted.
    std::int32_t code = -1;
    for (std::size_t i = 0; i < n; ++i) {
        if (v[i] <= 0) continue;
        const std::int32_t val = v[i];
        std::int32_t count = 0;
        for (std::size_t j = i; j < n; ++j)
            if (v[j] == val) {
                v[j] = code;
                ++count;
            }
        sets.push_back({code, count});
        --code;
    }
    // The sort is stable, so sets of equal size keep the order of their lowest pipe; this is the
    // rank order checked by EqualCountsRankByLowestPipeAndDrySetsGo.
    std::stable_sort(sets.begin(), sets.end(), [](const Set& a, const Set& b) { return a.count > b.count; });
    AirFlowNets out;
    std::vector<std::int32_t> rankOf(n, -1);
    for (std::size_t r = 0; r < sets.size(); ++r) {
        double size = 0;
        bool flow = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (v[i] != sets[r].code) continue;
            rankOf[i] = static_cast<std::int32_t>(r);
            // The size of a set is the largest height or width over all its pipes, dry ones
            // included.
            size = std::max({size, in.pipes[i].height, in.pipes[i].width});
            if (in.pipes[i].qw > 0) flow = true;
        }
        // Only flowing sets take the next net number l; a dry set is coded dryNetCode(r) by its
        // rank among all sets. Example: ranks 0, 1 and 2 with rank 1 dry give nets 0 and 1, and
        // dryNetCode(1).
        const auto l = static_cast<std::int32_t>(out.nets.size());
        for (std::size_t i = 0; i < n; ++i)
            if (rankOf[i] == static_cast<std::int32_t>(r)) v[i] = flow ? l : dryNetCode(static_cast<std::int32_t>(r));
        if (flow) {
            out.nets.push_back({l, sets[r].count});
            out.netSize.push_back(size);
        }
    }
    // Boundary pipes and breaks left unplaced keep their negative codes in the result.
    out.netOfPipe = v;
    return out;
}

// A pipe carries water (qw 0.01) unless told otherwise, is not a boundary, and uses d for both its
// height and its width.
AirFlowNetPipe pipe(std::int32_t up, std::int32_t dw, double qw = 0.01, bool boundary = false, double d = 0.3) {
    return {up, dw, boundary, qw, d, d};
}

TEST(AirFlowNets, EqualTheLiteralBuildOnRandomNetworks) {
    // A fixed seed makes every round repeat the same way.
    std::mt19937 rng(20261213);
    for (int round = 0; round < 300; ++round) {
        // The first 280 rounds use at most 60 pipes and the last 20 use up to 2000, which the
        // quadratic literal build also has to handle.
        const int pipes = std::uniform_int_distribution<int>(1, round < 280 ? 60 : 2000)(rng);
        // Between 60% and 110% as many nodes as pipes, and never fewer than 2.
        const int nodes = std::max(2, pipes * std::uniform_int_distribution<int>(60, 110)(rng) / 100);
        std::uniform_int_distribution<int> node(0, nodes - 1);
        std::uniform_real_distribution<double> u(0, 1);
        AirFlowNetInput in;
        for (int i = 0; i < pipes; ++i) {
            // Mostly a tree flowing to lower node numbers, with some random links.
            const int up = node(rng);
            // When up > 0, about 80% of pipes flow to a lower node; the rest join two random
            // nodes, which may be the same node.
            const int dw = u(rng) < 0.8 && up > 0 ? std::uniform_int_distribution<int>(0, up - 1)(rng) : node(rng);
            // About 15% of pipes are dry and 8% are boundaries; sizes lie between 0.1 and 1.1.
            in.pipes.push_back(pipe(up, dw, u(rng) < 0.15 ? 0.0 : 0.01, u(rng) < 0.08, 0.1 + u(rng)));
        }
        for (int k = 0; k < nodes; ++k) {
            // About one node in twenty becomes a break node, and all pipes leaving it are its
            // break pipes; a node with no leaving pipe adds an empty list.
            if (u(rng) >= 0.05) continue;
            std::vector<std::int32_t> leaving;
            for (int i = 0; i < pipes; ++i)
                if (in.pipes[static_cast<std::size_t>(i)].up == k) leaving.push_back(i);
            in.breakPipes.push_back(leaving);
        }
        const AirFlowNets fast = buildAirFlowNets(in);
        const AirFlowNets literal = literalNets(in);
        // The union-find build must match the literal build in pipe codes, net counts and net
        // sizes alike.
        ASSERT_EQ(fast.netOfPipe, literal.netOfPipe) << "round " << round;
        ASSERT_EQ(fast.nets, literal.nets) << "round " << round;
        ASSERT_EQ(fast.netSize, literal.netSize) << "round " << round;
    }
}

// A chain 0 -> 1 -> ... with pipe i from node i to node i + 1.
AirFlowNetInput chain(int pipes) {
    AirFlowNetInput in;
    for (int i = 0; i < pipes; ++i) in.pipes.push_back(pipe(i, i + 1));
    return in;
}

TEST(AirFlowNets, AForceMainInTheMiddleGivesTwoNetsAndABoundary) {
    AirFlowNetInput in = chain(7);
    // A boundary pipe joins nothing, so pipe 3 splits the chain into two sets of three.
    in.pipes[3].boundary = true; // pipes 0-2 and 4-6
    const AirFlowNets nets = buildAirFlowNets(in);
    EXPECT_EQ(nets.netOfPipe, (std::vector<std::int32_t>{0, 0, 0, kBoundaryPipe, 1, 1, 1}));
    ASSERT_EQ(nets.nets.size(), 2u);
    // With an empty second argument, netArrows still gives one arrow per pipe, boundary included.
    const auto arrows = netArrows(nets.netOfPipe, {});
    ASSERT_EQ(arrows.size(), 7u);
    EXPECT_EQ(arrows.back().label, "-99999999;3");
    EXPECT_EQ(arrows.back().colour, corvane::map::rgb(0, 0, 255));
    EXPECT_EQ(arrows.front().colour, corvane::map::rgb(0, 255, 0));
    // Passing {false, true} as the second argument changes the colour of pipe 4, a pipe of net 1.
    EXPECT_EQ(netArrows(nets.netOfPipe, {false, true})[4].colour, corvane::map::rgb(220, 20, 60));
}

TEST(AirFlowNets, BreaksJoinTheirContinuationOrStayUnplaced) {
    // Pipes 0-1 above node 2, pipes 2-3 below it; node 4 ends the chain.
    AirFlowNetInput in = chain(4);
    // Pipe 2 leaves break node 2 and takes the label of pipe 3, which starts at its downstream
    // node 3; this gives two sets of two, and the one with the lowest pipe becomes net 0.
    in.breakPipes = {{2}};
    AirFlowNets nets = buildAirFlowNets(in);
    EXPECT_EQ(nets.netOfPipe, (std::vector<std::int32_t>{0, 0, 1, 1}));
    // A force main leaving the break node is no boundary: it joins below.
    in.pipes[2].boundary = true;
    nets = buildAirFlowNets(in);
    // Break coding overrides the boundary flag, so the result is the same.
    EXPECT_EQ(nets.netOfPipe, (std::vector<std::int32_t>{0, 0, 1, 1}));
    // A break at the end of the network finds no continuation.
    in = chain(4);
    in.breakPipes = {{3}};
    nets = buildAirFlowNets(in);
    // Pipe 3 ends at node 4, where no pipe starts.
    EXPECT_EQ(nets.netOfPipe, (std::vector<std::int32_t>{0, 0, 0, kUnplacedBreak}));
}

TEST(AirFlowNets, EqualCountsRankByLowestPipeAndDrySetsGo) {
    AirFlowNetInput in;
    in.pipes = {pipe(10, 11), pipe(0, 1, 0.0), pipe(20, 21), pipe(1, 2, 0.0), pipe(21, 22), pipe(11, 12)};
    const AirFlowNets nets = buildAirFlowNets(in);
    // Three sets of two: {0,5} first, {1,3} dry (rank 1), {2,4} becomes net 1.
    EXPECT_EQ(nets.netOfPipe, (std::vector<std::int32_t>{0, dryNetCode(1), 1, dryNetCode(1), 1, 0}));
    // nets lists only flowing sets, each as its net number with its pipe count.
    EXPECT_EQ(nets.nets, (std::vector<corvane::map::NetPipeCount>{{0, 2}, {1, 2}}));
}

TEST(AirFlowNets, ASetFlowsWhenAnyPipeCarriesWater) {
    // The large first pipe is dry; the smaller ones carry water: the set flows.
    AirFlowNetInput in;
    in.pipes = {pipe(0, 1, 0.0, false, 1.2), pipe(1, 2, 0.02, false, 0.3), pipe(2, 3, 0.02, false, 0.3)};
    const AirFlowNets nets = buildAirFlowNets(in);
    ASSERT_EQ(nets.nets.size(), 1u);
    // The net size comes from the dry 1.2 pipe, because the size covers every pipe of the set.
    EXPECT_DOUBLE_EQ(nets.netSize[0], 1.2);
}

TEST(AirFlowNets, AllBoundariesGiveNoNet) {
    AirFlowNetInput in = chain(3);
    for (auto& p : in.pipes) p.boundary = true;
    const AirFlowNets nets = buildAirFlowNets(in);
    EXPECT_TRUE(nets.nets.empty());
    // With no net at all there is still one arrow per pipe.
    EXPECT_EQ(netArrows(nets.netOfPipe, {}).size(), 3u);
}

TEST(AirFlowNets, ListTextFollowsTheDecimalSeparator) {
    // The diameter has three decimals and takes the given separator.
    EXPECT_EQ(airFlowNetText({0, 212}, 1.5, '.'), "Net 0; N=212; D\u22641.500");
    EXPECT_EQ(airFlowNetText({0, 212}, 1.5, ','), "Net 0; N=212; D\u22641,500");
    // The total vent area has four decimals.
    EXPECT_EQ(totalVentAreaText(0.0, '.'), "Total vent area (upstream pipe nodes): 0.0000 m\u00b2");
}

TEST(AirFlowNets, VentTypeColours) {
    corvane::map::Rgb c = 0;
    // Type 7 has two colours, chosen by the second argument; type 8 gets no colour and the call
    // returns false.
    EXPECT_TRUE(ventTypeColour(7, true, c));
    EXPECT_EQ(c, corvane::map::rgb(244, 164, 96));
    EXPECT_TRUE(ventTypeColour(7, false, c));
    EXPECT_EQ(c, corvane::map::rgb(250, 128, 114));
    EXPECT_TRUE(ventTypeColour(10, true, c));
    EXPECT_EQ(c, corvane::map::rgb(0, 0, 0));
    EXPECT_FALSE(ventTypeColour(8, true, c));
}

} // namespace
