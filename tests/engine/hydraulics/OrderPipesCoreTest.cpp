#include <algorithm>
#include <cstdint>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/hydraulics/OrderPipes.h"

using corvane::engine::kNotOrdered;
using corvane::engine::OrderResult;
using corvane::engine::orderedSlotCount;
using corvane::engine::orderPipesCore;

namespace {

using Ids = std::vector<std::int32_t>;

// The sweeps written out literally: visit the untaken pipes in index order,
// take a pipe when no untaken pipe (itself included) ends at its upstream
// node, and stop after the first sweep that leaves as many untaken pipes as
// the one before (that count starts at 0). A negative node number is no node
// and matches nothing. Used as the reference for the fast version.
OrderResult naiveSweeps(const Ids& up, const Ids& dw) {
    OrderResult r;
    const std::size_t n = up.size();
    if (n == 0) return r;
    std::vector<bool> taken(n, false);
    std::size_t previous = 0;
    for (;;) {
        ++r.sweepCount;
        for (std::size_t p = 0; p < n; ++p) {
            if (taken[p]) continue;
            bool ready = true;
            if (up[p] >= 0)
                for (std::size_t q = 0; q < n; ++q)
                    if (!taken[q] && dw[q] == up[p]) {
                        ready = false;
                        break;
                    }
            if (ready) {
                r.order.push_back(static_cast<std::int32_t>(p));
                taken[p] = true;
            }
        }
        const auto left = static_cast<std::size_t>(std::count(taken.begin(), taken.end(), false));
        if (left == previous) {
            for (std::size_t p = 0; p < n; ++p)
                if (!taken[p]) r.unordered.push_back(static_cast<std::int32_t>(p));
            break;
        }
        previous = left;
        if (left == 0) break;
    }
    r.orderedCount = r.order.size();
    return r;
}

std::string describe(const Ids& up, const Ids& dw) {
    std::string s;
    for (std::size_t p = 0; p < up.size(); ++p)
        s += std::to_string(p) + ":" + std::to_string(up[p]) + ">" + std::to_string(dw[p]) + " ";
    return s;
}

// Every ordered pipe comes after every pipe that ends at its upstream node,
// and ordered plus left-out pipes are each pipe exactly once.
void expectConsistent(const Ids& up, const Ids& dw, const OrderResult& r) {
    const std::size_t n = up.size();
    ASSERT_EQ(r.order.size(), r.orderedCount);
    ASSERT_EQ(r.orderedCount + r.unordered.size(), n);
    std::vector<int> position(n, -1);
    for (std::size_t i = 0; i < r.order.size(); ++i) {
        ASSERT_GE(r.order[i], 0);
        ASSERT_LT(static_cast<std::size_t>(r.order[i]), n);
        ASSERT_EQ(position[static_cast<std::size_t>(r.order[i])], -1) << "pipe listed twice";
        position[static_cast<std::size_t>(r.order[i])] = static_cast<int>(i);
    }
    for (std::int32_t u : r.unordered) ASSERT_EQ(position[static_cast<std::size_t>(u)], -1);
    EXPECT_TRUE(std::is_sorted(r.unordered.begin(), r.unordered.end()));
    for (std::size_t p = 0; p < n; ++p) {
        if (position[p] < 0 || up[p] < 0) continue;
        for (std::size_t q = 0; q < n; ++q)
            if (dw[q] == up[p]) {
                EXPECT_GE(position[q], 0) << "pipe " << p << " ordered while pipe " << q << " upstream is not";
                EXPECT_LT(position[q], position[p]) << "pipe " << q << " must come before pipe " << p;
            }
    }
}

// ---- random networks ------------------------------------------------------

struct Network {
    Ids up, dw;
};

// A drainage tree: pipe k leaves node k + 1 and ends at the upstream node of
// a random earlier pipe (or at the outfall node 0), so several pipes can join.
Network randomTree(std::mt19937& rng, int pipes, int chainBias) {
    Network net;
    for (int k = 0; k < pipes; ++k) {
        std::int32_t into = 0;
        if (k > 0) {
            const int target = (static_cast<int>(rng() % 100) < chainBias)
                                   ? k - 1
                                   : static_cast<int>(rng() % static_cast<unsigned>(k));
            into = net.up[static_cast<std::size_t>(target)];
        }
        net.up.push_back(k + 1);
        net.dw.push_back(into);
    }
    return net;
}

// Renumbers the pipes: newIndex[old] gives the new index.
Network renumber(const Network& net, const std::vector<int>& newIndex) {
    Network out{Ids(net.up.size()), Ids(net.up.size())};
    for (std::size_t p = 0; p < net.up.size(); ++p) {
        out.up[static_cast<std::size_t>(newIndex[p])] = net.up[p];
        out.dw[static_cast<std::size_t>(newIndex[p])] = net.dw[p];
    }
    return out;
}

Network randomNetwork(std::mt19937& rng, int pipes) {
    const int shape = static_cast<int>(rng() % 5);
    Network net;
    if (shape == 0) {
        net = randomTree(rng, pipes, 100); // chain
    } else if (shape == 1 || shape == 2) {
        net = randomTree(rng, pipes, shape == 1 ? 30 : 80);
    } else {
        // Arbitrary node pairs over a small node set: junctions, loops,
        // self-loops and parallel pipes all occur.
        const int nodeCount = 1 + static_cast<int>(rng() % static_cast<unsigned>(pipes + 1));
        for (int k = 0; k < pipes; ++k) {
            net.up.push_back(static_cast<std::int32_t>(rng() % static_cast<unsigned>(nodeCount)));
            net.dw.push_back(static_cast<std::int32_t>(rng() % static_cast<unsigned>(nodeCount)));
        }
    }
    if (shape <= 2 && pipes > 1 && rng() % 3 == 0) {
        // Close one or two loops in a tree, and sometimes a self-loop.
        const int extra = 1 + static_cast<int>(rng() % 2);
        for (int e = 0; e < extra; ++e) {
            const auto k = static_cast<std::size_t>(rng() % static_cast<unsigned>(pipes));
            net.dw[k] = net.up[rng() % static_cast<unsigned>(pipes)];
        }
    }
    // Pipes without a node at one end.
    if (rng() % 3 == 0) {
        const int missing = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < missing; ++e) {
            const auto k = static_cast<std::size_t>(rng() % static_cast<unsigned>(pipes));
            (rng() % 2 ? net.up[k] : net.dw[k]) = -1;
        }
    }
    // Numbering: as built (downstream pipes first for trees), reversed, or shuffled.
    std::vector<int> index(static_cast<std::size_t>(pipes));
    std::iota(index.begin(), index.end(), 0);
    const int numbering = static_cast<int>(rng() % 3);
    if (numbering == 1) std::reverse(index.begin(), index.end());
    if (numbering == 2) std::shuffle(index.begin(), index.end(), rng);
    net = renumber(net, index);
    // Sometimes sparse node numbers, far beyond the pipe count.
    if (rng() % 6 == 0)
        for (Ids* ids : {&net.up, &net.dw})
            for (std::int32_t& id : *ids)
                if (id >= 0) id = id * 7919 + 1000003;
    return net;
}

} // namespace

TEST(OrderPipesCore, SameOrderAsTheSweepsOnRandomNetworks) {
    std::mt19937 rng(20240611u);
    int withLeftOut = 0, multiSweep = 0;
    for (int c = 0; c < 3000; ++c) {
        const int pipes = 1 + static_cast<int>(rng() % 200);
        const Network net = randomNetwork(rng, pipes);
        const OrderResult fast = orderPipesCore(net.up, net.dw);
        const OrderResult slow = naiveSweeps(net.up, net.dw);
        ASSERT_EQ(fast.order, slow.order) << describe(net.up, net.dw);
        ASSERT_EQ(fast.orderedCount, slow.orderedCount) << describe(net.up, net.dw);
        ASSERT_EQ(fast.unordered, slow.unordered) << describe(net.up, net.dw);
        ASSERT_EQ(fast.sweepCount, slow.sweepCount) << describe(net.up, net.dw);
        expectConsistent(net.up, net.dw, fast);
        withLeftOut += fast.unordered.empty() ? 0 : 1;
        multiSweep += fast.sweepCount > 2 ? 1 : 0;
    }
    // The cases must exercise both outcomes, not just one of them.
    EXPECT_GT(withLeftOut, 300);
    EXPECT_GT(multiSweep, 300);
}

TEST(OrderPipesCore, ChainTakesOneSweepPerPipeNumberedAgainstTheFlow) {
    // A chain whose pipe k ends where pipe k + 1 starts (numbered with the
    // flow) is ordered in index order in one sweep; the same chain numbered
    // from the outfall up needs one sweep per pipe and comes out reversed.
    for (int pipes : {1, 2, 3, 7, 40}) {
        Ids up, dw;
        for (int k = 0; k < pipes; ++k) {
            up.push_back(k);
            dw.push_back(k + 1);
        }
        Ids indexOrder(static_cast<std::size_t>(pipes));
        std::iota(indexOrder.begin(), indexOrder.end(), 0);
        const OrderResult with = orderPipesCore(up, dw);
        EXPECT_EQ(with.order, indexOrder);
        EXPECT_EQ(with.sweepCount, 1);
        EXPECT_TRUE(with.unordered.empty());

        std::reverse(up.begin(), up.end());
        std::reverse(dw.begin(), dw.end());
        Ids reversed(indexOrder.rbegin(), indexOrder.rend());
        const OrderResult against = orderPipesCore(up, dw);
        EXPECT_EQ(against.order, reversed) << pipes;
        EXPECT_EQ(against.sweepCount, pipes);
        EXPECT_TRUE(against.unordered.empty());
    }
}

TEST(OrderPipesCore, JunctionOutflowComesAfterBothInflowsForEveryNumbering) {
    // Two pipes from nodes 1 and 2 join at node 3, a third pipe leaves it.
    const Ids up0{1, 2, 3}, dw0{3, 3, 4};
    std::vector<int> index{0, 1, 2};
    do {
        const Network net = renumber({up0, dw0}, index);
        const OrderResult r = orderPipesCore(net.up, net.dw);
        ASSERT_EQ(r.orderedCount, 3u);
        const auto pos = [&](int oldPipe) {
            return std::find(r.order.begin(), r.order.end(), index[static_cast<std::size_t>(oldPipe)]) - r.order.begin();
        };
        EXPECT_GT(pos(2), pos(0)) << describe(net.up, net.dw);
        EXPECT_GT(pos(2), pos(1)) << describe(net.up, net.dw);
        EXPECT_EQ(r.order, naiveSweeps(net.up, net.dw).order);
    } while (std::next_permutation(index.begin(), index.end()));
}

struct LeftOutCase {
    const char* name;
    Ids up, dw;
    Ids leftOut; // pipes in or below a circular flow pattern, by construction
};
void PrintTo(const LeftOutCase& c, std::ostream* os) { *os << c.name; }

class OrderPipesLeftOut : public ::testing::TestWithParam<LeftOutCase> {};

TEST_P(OrderPipesLeftOut, LeavesOutLoopsAndEverythingBelowThem) {
    const LeftOutCase& c = GetParam();
    const OrderResult r = orderPipesCore(c.up, c.dw);
    EXPECT_EQ(r.unordered, c.leftOut);
    expectConsistent(c.up, c.dw, r);
    const OrderResult slow = naiveSweeps(c.up, c.dw);
    EXPECT_EQ(r.order, slow.order);
    EXPECT_EQ(r.sweepCount, slow.sweepCount);
}

INSTANTIATE_TEST_SUITE_P(
    Networks, OrderPipesLeftOut,
    ::testing::Values(
        // Pipes 1 and 3 form a loop between nodes 5 and 6, pipe 4 leaves the
        // loop; pipes 0 and 2 are an ordinary chain elsewhere.
        LeftOutCase{"LoopWithPipeBelow", {0, 5, 1, 6, 6}, {1, 6, 2, 5, 7}, {1, 3, 4}},
        // Pipe 1 runs from node 2 back to node 2.
        LeftOutCase{"SelfLoop", {0, 2, 1}, {1, 2, 2}, {1}},
        // Only the loop itself: nothing can be ordered.
        LeftOutCase{"OnlyALoop", {1, 2}, {2, 1}, {0, 1}},
        // A loop upstream of a long chain leaves out the whole chain.
        LeftOutCase{"LoopAboveChain", {3, 1, 2, 1, 4}, {4, 2, 1, 3, 5}, {0, 1, 2, 3, 4}},
        // Every pipe ordered: nothing left out.
        LeftOutCase{"NoLoop", {2, 1, 0}, {3, 2, 1}, {}}),
    [](const ::testing::TestParamInfo<LeftOutCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(OrderPipesCore, NothingOrderableStillTakesTwoSweeps) {
    // The stop test compares with a count that starts at 0, so the first
    // sweep never ends the loop: a network of loops only is swept twice.
    for (const Network& net : {Network{{1}, {1}}, Network{{1, 2}, {2, 1}}, Network{{1, 2, 3}, {2, 3, 1}}}) {
        const OrderResult r = orderPipesCore(net.up, net.dw);
        EXPECT_EQ(r.orderedCount, 0u);
        EXPECT_EQ(r.unordered.size(), net.up.size());
        EXPECT_EQ(r.sweepCount, naiveSweeps(net.up, net.dw).sweepCount);
        EXPECT_EQ(r.sweepCount, 2);
    }
}

TEST(OrderPipesCore, MissingNodeMatchesNoOtherMissingNode) {
    // Pipes without an upstream node must not wait for pipes without a
    // downstream node: "no node" is not a node shared by all of them. Were it
    // one, each of these networks would have pipes left out as circular.
    struct Case {
        const char* name;
        Ids up, dw;
        Ids order; // worked out by hand from the sweep rule
    } cases[] = {
        // Pipe 0 drains node 1 to nowhere; pipe 1 feeds node 1 from nowhere:
        // pipe 1 in sweep 1, pipe 0 (lower index) in sweep 2.
        {"FeederAndOutfall", {1, -1}, {-1, 1}, {1, 0}},
        // A feeder numbered after three outfalls without a node.
        {"FeederAfterOutfalls", {1, 2, 3, -1}, {-1, -1, -1, 1}, {1, 2, 3, 0}},
        // A pipe with neither end next to ordinary pipes.
        {"BothEndsMissing", {-1, 0, 1}, {-1, 1, -1}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        const OrderResult r = orderPipesCore(c.up, c.dw);
        EXPECT_EQ(r.order, c.order) << c.name;
        EXPECT_TRUE(r.unordered.empty()) << c.name;
        expectConsistent(c.up, c.dw, r);
    }
}

TEST(OrderPipesCore, EmptyNetworkAndMismatchedLists) {
    const OrderResult r = orderPipesCore({}, {});
    EXPECT_TRUE(r.order.empty());
    EXPECT_TRUE(r.unordered.empty());
    EXPECT_EQ(r.orderedCount, 0u);
    EXPECT_EQ(r.sweepCount, 0);
    const Ids two{1, 2}, one{3};
    EXPECT_THROW(orderPipesCore(two, one), std::invalid_argument);
}

TEST(OrderedSlotCount, StopsAtTheFirstSlotThatIsNoNewPipe) {
    struct Case {
        Ids slots;
        std::size_t pipes;
        std::size_t expected;
    } cases[] = {
        {{2, 0, 1}, 3, 3},                            // full order
        {{2, 0, kNotOrdered}, 3, 2},                  // one pipe left out
        {{kNotOrdered, kNotOrdered}, 2, 0},           // nothing ordered
        {{1, 0, 0, 0}, 4, 2},                         // stale repeats of a pipe
        {{0, 3, 1}, 3, 1},                            // outside the network
        {{}, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(orderedSlotCount(c.slots, c.pipes), c.expected);

    // A computed order padded as stored gives back its own ordered count.
    std::mt19937 rng(7u);
    for (int k = 0; k < 200; ++k) {
        const Network net = randomNetwork(rng, 1 + static_cast<int>(rng() % 60));
        const OrderResult r = orderPipesCore(net.up, net.dw);
        Ids slots = r.order;
        slots.resize(net.up.size(), kNotOrdered);
        EXPECT_EQ(orderedSlotCount(slots, net.up.size()), r.orderedCount);
    }
}
