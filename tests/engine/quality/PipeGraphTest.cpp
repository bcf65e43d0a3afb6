// The dependency graph of the process pass and its execution on several
// threads: every pipe waits for the pipes whose data it touches, pipes on
// separate branches do not wait for each other, and a pass over the graph
// gives what the pass in calculation order gives.
#include <algorithm>
#include <array>
#include <atomic>
#include <random>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "ProcessPassSupport.h"
#include "engine/quality/PipeGraph.h"

namespace {

using namespace corvane;
using engine::PipeGraph;

bool waits(const PipeGraph& g, std::uint32_t later, std::uint32_t earlier) {
    const auto& w = g.waitsFor[later];
    return std::binary_search(w.begin(), w.end(), earlier);
}

std::uint32_t positionOf(const PipeGraph& g, std::uint32_t pipe) {
    return static_cast<std::uint32_t>(std::find(g.order.begin(), g.order.end(), pipe) - g.order.begin());
}

class PipeGraphTest : public corvane::testing::ProcessNetwork {
protected:
    // The network with its partner lists empty, as the conversion leaves a
    // pipe without drops, junctions, division or targets.
    void network(std::uint32_t pipes, std::uint32_t nodes, std::uint32_t steps) {
        ProcessNetwork::network(pipes, nodes, steps);
        for (auto& l : model::PipeLayout) {
            l.HasUpstrDrop.fill(-1);
            l.HasUpstreamAngel.fill(-1);
            l.DivPipes.fill(-1);
            l.HDownDropToPipe = -1;
            l.EnergyLossToPipe = -1;
        }
        model::RestrictionListMode1.clear();
        model::RestrictionListMode2.clear();
    }

    // Node lists of every step as the hydraulics leave them: the pipes
    // entering and leaving each node.
    static void listNodes() {
        for (std::size_t n = 0; n < model::NodeVaried.size(); ++n)
            for (auto& v : model::NodeVaried[n]) {
                v.QwToNodePipes.fill(-1);
                v.QwFrNodePipes.fill(-1);
                v.QgToNodePipes.fill(-1);
                v.QgFrNodePipes.fill(-1);
                v.nQwTo = v.nQwFr = v.nQgTo = v.nQgFr = 0;
                for (std::uint32_t p = 0; p < model::PipeLayout.size(); ++p) {
                    const auto& l = model::PipeLayout[p];
                    if (l.DwNodeIDno == static_cast<std::int32_t>(n)) {
                        v.QwToNodePipes[v.nQwTo++] = static_cast<std::int32_t>(p);
                        v.QgToNodePipes[v.nQgTo++] = static_cast<std::int32_t>(p);
                    }
                    if (l.UpNodeIDno == static_cast<std::int32_t>(n)) {
                        v.QwFrNodePipes[v.nQwFr++] = static_cast<std::int32_t>(p);
                        v.QgFrNodePipes[v.nQgFr++] = static_cast<std::int32_t>(p);
                    }
                }
            }
    }

    static void downstream(std::uint32_t pipe, std::initializer_list<std::int32_t> pipes) {
        auto& l = model::PipeLayout[pipe];
        std::size_t i = 0;
        for (std::int32_t d : pipes) l.DwStrPipes[i++] = d;
        l.DwStrPipeNo = static_cast<std::uint8_t>(pipes.size());
    }

    static void order(std::initializer_list<std::uint32_t> pipes) {
        model::CalcOrder.assign(pipes.begin(), pipes.end());
        model::orderedPipeCount = static_cast<std::uint32_t>(pipes.size());
    }
};

// Two branches (pipes 0 and 1) join at node 2 into pipe 2, which ends at the
// outfall node 3 with pipe 3 from node 4; pipes 4 and 5 divide the flow of
// node 5 and end at node 4 and at the outfall.
//
//   0 --\                      5 (node 5 -> node 3)
//        node 2 -- 2 --> node 3 <-- 3 -- node 4 <-- 4 -- node 5
//   1 --/
TEST_F(PipeGraphTest, PipesWaitForTheDataTheyTouchAndBranchesStayApart) {
    network(6, 6, 2);
    connect(0, 0, 2);
    connect(1, 1, 2);
    connect(2, 2, 3);
    connect(3, 4, 3);
    connect(4, 5, 4);
    connect(5, 5, 3);
    upstream(2, {0, 1});
    downstream(0, {2});
    downstream(1, {2});
    upstream(3, {4});
    downstream(4, {3});
    listNodes();
    order({4, 0, 5, 1, 3, 2});
    const PipeGraph g = engine::buildProcessPassGraph();
    ASSERT_EQ(g.order, (std::vector<std::uint32_t>{4, 0, 5, 1, 3, 2}));
    const auto at = [&](std::uint32_t pipe) { return positionOf(g, pipe); };
    // The pipe below a junction waits for both branches; the branches do not
    // wait for each other.
    EXPECT_TRUE(waits(g, at(2), at(0)));
    EXPECT_TRUE(waits(g, at(2), at(1)));
    EXPECT_FALSE(waits(g, at(1), at(0)));
    EXPECT_TRUE(waits(g, at(3), at(4)));
    // Pipes leaving the same node write the same node row: in order.
    EXPECT_TRUE(waits(g, at(5), at(4)));
    // End pipes at the outfall write its air: in order with each other.
    EXPECT_TRUE(waits(g, at(3), at(5)));
    EXPECT_TRUE(waits(g, at(2), at(3)));
    EXPECT_TRUE(waits(g, at(2), at(5)));
    // Pipe 0 and pipe 4 share nothing.
    EXPECT_TRUE(g.waitsFor[at(0)].empty());
    EXPECT_TRUE(g.waitsFor[at(4)].empty());
    // Every edge points from an earlier to a later position, and releases
    // mirror waitsFor.
    for (std::uint32_t k = 0; k < g.order.size(); ++k) {
        for (const std::uint32_t e : g.waitsFor[k]) {
            EXPECT_LT(e, k);
            EXPECT_TRUE(std::binary_search(g.releases[e].begin(), g.releases[e].end(), k));
        }
    }
}

TEST_F(PipeGraphTest, DropsJunctionsDividersAndRestrictionsAddTheirPartners) {
    network(6, 0, 1);
    model::PipeLayout[5].HasUpstrDrop[3] = 0;
    model::PipeLayout[5].HasUpstreamAngel[0] = 1;
    model::PipeLayout[4].DivPipes[0] = 2;
    model::PipeLayout[3].EnergyLossToPipe = 4;
    model::RestrictionListMode2.assign(1, model::RestrictedType{});
    model::RestrictionListMode2[0].PipeNo = 2;
    model::RestrictionListMode2[0].DwPipes = {0, 3};
    order({0, 1, 2, 3, 4, 5});
    const PipeGraph g = engine::buildProcessPassGraph();
    model::RestrictionListMode2.clear();
    EXPECT_TRUE(waits(g, 5, 0)); // drop
    EXPECT_TRUE(waits(g, 5, 1)); // junction
    EXPECT_TRUE(waits(g, 4, 2)); // divider
    EXPECT_TRUE(waits(g, 4, 3)); // energy-loss target of the backward pass
    EXPECT_TRUE(waits(g, 2, 0)); // restriction and its pipes below
    EXPECT_TRUE(waits(g, 3, 2));
    EXPECT_TRUE(waits(g, 3, 0));
    EXPECT_FALSE(waits(g, 1, 0));
    EXPECT_FALSE(waits(g, 5, 4));
}

TEST_F(PipeGraphTest, TheBackwardGraphMirrorsTheForwardOne) {
    network(5, 0, 1);
    upstream(4, {2, 3});
    upstream(2, {0});
    upstream(3, {1});
    order({0, 1, 2, 3, 4});
    const PipeGraph forward = engine::buildProcessPassGraph();
    const PipeGraph backward = engine::reversedPipeGraph(forward);
    EXPECT_EQ(backward.order, (std::vector<std::uint32_t>{4, 3, 2, 1, 0}));
    std::size_t edges = 0;
    for (std::uint32_t k = 0; k < 5; ++k)
        for (const std::uint32_t e : forward.waitsFor[k]) {
            EXPECT_TRUE(waits(backward, 4 - e, 4 - k));
            ++edges;
        }
    std::size_t mirrored = 0;
    for (const auto& w : backward.waitsFor) mirrored += w.size();
    EXPECT_EQ(edges, mirrored);
    EXPECT_EQ(edges, 4u);
}

// The backward gas pass: only pipes with air flowing upstream in some step
// do anything. Pipe 0 falls into pipe 1 (its drop target) at node 1, where
// pipe 6 ends too; pipes 2 and 3 meet at node 2; pipe 4, far away, is held
// back by a restriction in front of pipe 1; pipe 5 has no flagged step.
//
//   node 0 -- 0 --> node 1 -- 1 --> node 2 -- 3 --> node 4
//   node 9 -- 6 --> node 1          node 3 -- 2 --> node 2
//   node 5 -- 4 --> node 6          node 7 -- 5 --> node 8
TEST_F(PipeGraphTest, TheBackwardPassRelatesThePipesWhoseRowsItsStepsShare) {
    network(7, 10, 2);
    connect(0, 0, 1);
    connect(1, 1, 2);
    connect(2, 3, 2);
    connect(3, 2, 4);
    connect(4, 5, 6);
    connect(5, 7, 8);
    connect(6, 9, 1);
    upstream(1, {0, 6});
    upstream(3, {1, 2});
    downstream(0, {1});
    downstream(6, {1});
    downstream(1, {3});
    downstream(2, {3});
    model::PipeLayout[0].HDownDropToPipe = 1;
    model::PipeLayout[1].HasUpstrDrop[0] = 0;
    model::RestrictionListMode1.assign(1, model::RestrictedType{});
    model::RestrictionListMode1[0].PipeNo = 4;
    model::RestrictionListMode1[0].DwPipes = {1};
    listNodes();
    for (const std::uint32_t p : {0u, 2u, 3u, 4u, 6u}) model::backwardGasSteps[p][1] = true;
    order({0, 6, 4, 1, 5, 2, 3});

    const PipeGraph g = engine::buildBackwardPassGraph();
    const engine::BackwardWriteSet dropping = engine::backwardPassWriteSet(0);
    const engine::BackwardWriteSet idle = engine::backwardPassWriteSet(5);
    model::RestrictionListMode1.clear();

    ASSERT_EQ(g.order, (std::vector<std::uint32_t>{3, 2, 5, 1, 4, 6, 0}));
    const auto at = [&](std::uint32_t pipe) { return positionOf(g, pipe); };
    EXPECT_TRUE(waits(g, at(2), at(3))) << "both write node 2";
    EXPECT_TRUE(waits(g, at(0), at(6))) << "both write node 1";
    EXPECT_TRUE(waits(g, at(0), at(4))) << "the release at pipe 1 takes the restricted pipe 4 as a stream";
    EXPECT_TRUE(g.waitsFor[at(4)].empty());
    EXPECT_TRUE(g.waitsFor[at(6)].empty()) << "pipe 1, between it and node 2, recomputes nothing";
    EXPECT_TRUE(g.waitsFor[at(5)].empty());
    EXPECT_TRUE(g.waitsFor[at(1)].empty());
    EXPECT_TRUE(g.releases[at(5)].empty());
    EXPECT_TRUE(g.releases[at(1)].empty());

    // Pipe 0 writes its own rows, its drop target's, the target's streams
    // (itself, pipe 6 delivering into node 1, the restricted pipe 4) and the
    // nodes at its ends.
    EXPECT_EQ(dropping.pipes, (std::vector<std::uint32_t>{0, 1, 4, 6}));
    EXPECT_EQ(dropping.nodes, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_TRUE(idle.pipes.empty());
    EXPECT_TRUE(idle.nodes.empty());
}

// The longest chain by closed form: a chain sums, a fan takes its dearest arm.
TEST(PipeGraphCost, CriticalPathIsTheDearestChain) {
    PipeGraph chain;
    chain.order = {0, 1, 2};
    chain.waitsFor = {{}, {0}, {1}};
    chain.releases = {{1}, {2}, {}};
    EXPECT_DOUBLE_EQ(engine::criticalPathCost(chain, {1, 2, 3}), 6);
    PipeGraph fan;
    fan.order = {0, 1, 2, 3};
    fan.waitsFor = {{}, {}, {}, {0, 1, 2}};
    fan.releases = {{3}, {3}, {3}, {}};
    EXPECT_DOUBLE_EQ(engine::criticalPathCost(fan, {1, 5, 2, 1}), 6);
}

// A random forest of positions, each waiting for up to three earlier ones.
PipeGraph randomGraph(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    PipeGraph g;
    g.waitsFor.resize(n);
    g.releases.resize(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        g.order.push_back(k);
        const std::uint32_t edges = k == 0 ? 0 : rng() % 4;
        for (std::uint32_t e = 0; e < edges; ++e) g.waitsFor[k].push_back(static_cast<std::uint32_t>(rng() % k));
        std::sort(g.waitsFor[k].begin(), g.waitsFor[k].end());
        g.waitsFor[k].erase(std::unique(g.waitsFor[k].begin(), g.waitsFor[k].end()), g.waitsFor[k].end());
        for (const std::uint32_t e : g.waitsFor[k]) g.releases[e].push_back(k);
    }
    return g;
}

// Each position mixes the values of the positions it waits for; a position
// started too early, or two calls sharing a worker, would show.
struct GraphRun {
    std::vector<std::uint64_t> value;
    std::vector<std::atomic<bool>> done;
    std::array<std::atomic<bool>, 64> busy{};
    std::atomic<bool> misordered{false}, sharedWorker{false};
    explicit GraphRun(std::size_t n) : value(n, 0), done(n) {}

    bool compute(const PipeGraph& g, std::size_t k, std::uint32_t worker) {
        if (worker >= busy.size() || busy[worker].exchange(true)) sharedWorker = true;
        std::uint64_t v = 1469598103934665603ull ^ k;
        for (const std::uint32_t e : g.waitsFor[k]) {
            if (!done[e].load()) misordered = true;
            v = (v ^ value[e]) * 1099511628211ull;
        }
        for (int spin = 0; spin < 200; ++spin) v = v * 6364136223846793005ull + 1442695040888963407ull;
        value[k] = v;
        done[k] = true;
        if (worker < busy.size()) busy[worker] = false;
        return true;
    }
};

TEST(PipeGraphRun, ParallelPassEqualsTheOrderedPass) {
    const PipeGraph g = randomGraph(3000, 7);
    GraphRun serial(g.order.size());
    ASSERT_EQ(engine::runPipeGraph(g, 1, [&](std::size_t k, std::uint32_t w) { return serial.compute(g, k, w); }),
              g.order.size());
    for (int repeat = 0; repeat < 10; ++repeat)
        for (const std::uint32_t threads : {2u, 4u, 8u}) {
            GraphRun parallel(g.order.size());
            ASSERT_EQ(engine::runPipeGraph(g, threads,
                                           [&](std::size_t k, std::uint32_t w) { return parallel.compute(g, k, w); }),
                      g.order.size());
            EXPECT_FALSE(parallel.misordered.load());
            EXPECT_FALSE(parallel.sharedWorker.load());
            EXPECT_EQ(parallel.value, serial.value) << threads << " threads";
        }
}

// A failure at position k: every position before k has run, as in order; no
// position waiting (directly or not) for k has; the lowest failure is
// reported, whether returned as false or thrown.
TEST(PipeGraphRun, AFailureStopsThePassWhereTheOrderedPassStops) {
    const PipeGraph g = randomGraph(2000, 11);
    for (const bool throws : {false, true})
        for (const std::uint32_t threads : {1u, 8u}) {
            const std::size_t failAt = 700, alsoFails = 1500;
            std::vector<std::atomic<bool>> ran(g.order.size());
            const std::size_t stopped = engine::runPipeGraph(g, threads, [&](std::size_t k, std::uint32_t) {
                ran[k] = true;
                if (k != failAt && k != alsoFails) return true;
                if (throws) throw std::runtime_error("failed");
                return false;
            });
            EXPECT_EQ(stopped, failAt);
            for (std::size_t k = 0; k < failAt; ++k) EXPECT_TRUE(ran[k].load()) << k;
            std::vector<bool> below(g.order.size(), false);
            below[failAt] = true;
            for (std::size_t k = failAt + 1; k < g.order.size(); ++k) {
                for (const std::uint32_t e : g.waitsFor[k]) below[k] = below[k] || below[e];
                if (below[k]) {
                    EXPECT_FALSE(ran[k].load()) << k;
                }
            }
        }
}

} // namespace
