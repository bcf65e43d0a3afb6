#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "AirModel.h"
#include "engine/hydraulics/NodeAirBalance.h"
#include "engine/numerics/Numerics.h"
#include "model/Globals.h"

using namespace corvane;

namespace {

struct PipeDef {
    std::int32_t up, dw;
    std::vector<double> qg; // per step
};

// The balance as a scan of every pipe for every node and step, appending to
// the lists while they have room and setting the share of every outgoing pipe.
void scanNodeAirBalance() {
    const std::size_t nodes = model::ProjectSetupRecord.nNodes;
    const std::size_t pipes = model::ProjectSetupRecord.nPipes;
    const std::size_t steps = model::ProjectSetupRecord.nSteps;
    for (std::size_t i = 0; i < nodes; ++i) {
        const auto id = static_cast<std::int64_t>(model::NodeFixed[i].ID);
        for (std::size_t j = 0; j < steps; ++j) {
            model::NodeVariedType& n = model::NodeVaried[i][j];
            n.QgToNode = n.QgFrNode = n.QgIntake = 0;
            n.QgToNodePipes.fill(-1);
            n.QgFrNodePipes.fill(-1);
            n.nQgTo = n.nQgFr = 0;
            std::vector<std::size_t> out;
            auto toList = [&](std::size_t k) {
                if (n.nQgTo < 21) n.QgToNodePipes[n.nQgTo++] = static_cast<std::int32_t>(k);
            };
            auto frList = [&](std::size_t k) {
                if (n.nQgFr < 21) n.QgFrNodePipes[n.nQgFr++] = static_cast<std::int32_t>(k);
                out.push_back(k);
            };
            for (std::size_t k = 0; k < pipes; ++k) {
                const double q = model::GasHydraulics[k][j].Qg;
                if (id == model::PipeLayout[k].UpNodeIDno) {
                    if (q >= 0) {
                        n.QgFrNode += q;
                        frList(k);
                    } else if (q < 0) {
                        n.QgToNode += std::fabs(q);
                        toList(k);
                    }
                    n.DoneIt = true;
                }
                if (id == model::PipeLayout[k].DwNodeIDno) {
                    if (q < 0) {
                        n.QgFrNode += std::fabs(q);
                        frList(k);
                    } else if (q >= 0) {
                        n.QgToNode += q;
                        toList(k);
                    }
                    n.DoneIt = true;
                }
            }
            n.QgIntake = n.QgFrNode - n.QgToNode;
            for (std::size_t p : out)
                model::GasHydraulics[p][j].FlowDivider =
                    n.QgFrNode > 0 ? engine::round9(std::fabs(model::GasHydraulics[p][j].Qg) / n.QgFrNode)
                                   : model::WaterHydraulics[p][j].FlowDivider;
        }
    }
}

class NodeAirBalanceModel : public corvane::testing::AirModel {
protected:
    // Puts a network into the model: pipes with their node numbers and air
    // flows; every water divider and gas divider gets a value of its own, and
    // the node records a filling the balance must replace or keep.
    void load(std::uint32_t nodes, const std::vector<PipeDef>& pipes) {
        const auto steps = static_cast<std::uint32_t>(pipes.empty() ? 1 : pipes[0].qg.size());
        sizeModel(static_cast<std::uint32_t>(pipes.size()), nodes, steps);
        for (std::size_t k = 0; k < pipes.size(); ++k) {
            model::PipeLayout[k].UpNodeIDno = pipes[k].up;
            model::PipeLayout[k].DwNodeIDno = pipes[k].dw;
            for (std::uint32_t j = 0; j < steps; ++j) {
                model::GasHydraulics[k][j].Qg = pipes[k].qg[j];
                model::GasHydraulics[k][j].FlowDivider = 7.0 + static_cast<double>(k);
                model::WaterHydraulics[k][j].FlowDivider = 0.01 * static_cast<double>(k + 1) + 0.001 * j;
            }
        }
        for (auto& n : model::NodeVaried.all()) {
            n.QgToNode = n.QgFrNode = n.QgIntake = 5.0;
            n.QgToNodePipes.fill(3);
            n.QgFrNodePipes.fill(3);
            n.nQgTo = n.nQgFr = 9;
            n.QwToNode = 1.25; // the water balance's, not to be touched
        }
    }

    static std::vector<std::int32_t> list(const std::array<std::int32_t, 21>& l, std::uint8_t count) {
        for (std::size_t k = count; k < 21; ++k) EXPECT_EQ(l[k], -1) << "entry beyond the count";
        return {l.begin(), l.begin() + count};
    }
    static std::vector<std::int32_t> to(std::size_t node, std::size_t step) {
        const auto& n = model::NodeVaried[node][step];
        return list(n.QgToNodePipes, n.nQgTo);
    }
    static std::vector<std::int32_t> fr(std::size_t node, std::size_t step) {
        const auto& n = model::NodeVaried[node][step];
        return list(n.QgFrNodePipes, n.nQgFr);
    }
    static double divider(std::size_t pipe, std::size_t step) { return model::GasHydraulics[pipe][step].FlowDivider; }

    engine::HydraulicsWork work;
};

using V = std::vector<std::int32_t>;

} // namespace

TEST_F(NodeAirBalanceModel, SmallNetworkByHand) {
    //        p0        p1         p3 (air upstream in step 0)
    //   n0 -----> n1 -----> n2 ---------> n3 --p4--> n4 --p6--> n4 (a pipe from n4 to n4)
    //              \_______p2____________/
    // n5 has no pipe.
    load(6, {
                {0, 1, {0.2, 0.2}},
                {1, 2, {0.15, 0.15}},
                {1, 3, {0.05, 0.05}},
                {2, 3, {-0.1, 0.1}},
                {3, 4, {0.0, 0.0}},
                {4, 4, {0.02, 0.0}}, // listed as p5
            });
    model::NodeVaried[5][0].DoneIt = true;
    model::NodeVaried[5][1].DoneIt = false;

    engine::NodeAirBalance(work);

    struct Expected {
        double to, fr;
        V toPipes, frPipes;
    };
    const Expected step0[5] = {
        {0.0, 0.2, {}, {0}},
        {0.2, 0.2, {0}, {1, 2}},
        {0.25, 0.0, {1, 3}, {}},
        {0.05, 0.1, {2}, {3, 4}},
        {0.02, 0.02, {4, 5}, {5}}, // p5's upstream end first, then its downstream end
    };
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& n = model::NodeVaried[i][0];
        EXPECT_NEAR(n.QgToNode, step0[i].to, 1e-15) << i;
        EXPECT_NEAR(n.QgFrNode, step0[i].fr, 1e-15) << i;
        EXPECT_EQ(n.QgIntake, n.QgFrNode - n.QgToNode) << i;
        EXPECT_EQ(to(i, 0), step0[i].toPipes) << i;
        EXPECT_EQ(fr(i, 0), step0[i].frPipes) << i;
        EXPECT_TRUE(n.DoneIt) << i;
        EXPECT_EQ(n.QwToNode, 1.25);
    }
    EXPECT_EQ(divider(0, 0), 1.0);
    EXPECT_EQ(divider(1, 0), 0.75);
    EXPECT_EQ(divider(2, 0), 0.25);
    EXPECT_EQ(divider(3, 0), 1.0); // air leaving node n3 upstream
    EXPECT_EQ(divider(4, 0), 0.0); // no air in it, but air leaves its node
    EXPECT_EQ(divider(5, 0), 1.0);

    // Step 1: no air leaves n3 (p4 carries none) nor n4: their outgoing pipes
    // keep the water dividers.
    EXPECT_EQ(model::NodeVaried[3][1].QgFrNode, 0.0);
    EXPECT_EQ(fr(3, 1), (V{4}));
    EXPECT_EQ(divider(4, 1), model::WaterHydraulics[4][1].FlowDivider);
    EXPECT_EQ(fr(4, 1), (V{5}));
    EXPECT_EQ(divider(5, 1), model::WaterHydraulics[5][1].FlowDivider);
    EXPECT_EQ(fr(2, 1), (V{3}));
    EXPECT_EQ(divider(3, 1), 1.0);

    // The node no pipe ends at: zero sums, empty lists, DoneIt as it was.
    for (std::size_t j = 0; j < 2; ++j) {
        const auto& n = model::NodeVaried[5][j];
        EXPECT_EQ(n.QgToNode, 0.0);
        EXPECT_EQ(n.QgFrNode, 0.0);
        EXPECT_EQ(n.QgIntake, 0.0);
        EXPECT_TRUE(to(5, j).empty());
        EXPECT_TRUE(fr(5, j).empty());
    }
    EXPECT_TRUE(model::NodeVaried[5][0].DoneIt);
    EXPECT_FALSE(model::NodeVaried[5][1].DoneIt);

    // Every pipe has both its nodes: the intakes balance.
    for (std::size_t j = 0; j < 2; ++j) {
        double intake = 0;
        for (std::size_t i = 0; i < 6; ++i) intake += model::NodeVaried[i][j].QgIntake;
        EXPECT_NEAR(intake, 0.0, 1e-15) << j;
    }
}

TEST_F(NodeAirBalanceModel, APipeEndWithoutANodeBelongsToNoNode) {
    load(2, {{-1, 0, {0.3}}, {0, 1, {0.3}}, {1, -1, {-0.2}}});
    engine::NodeAirBalance(work);
    EXPECT_EQ(to(0, 0), (V{0}));
    EXPECT_EQ(fr(0, 0), (V{1}));
    // p2's air flows upstream into node 1.
    EXPECT_EQ(to(1, 0), (V{1, 2}));
    EXPECT_TRUE(fr(1, 0).empty());
    // p0 and p2 take their air from no node: their dividers are left alone.
    EXPECT_EQ(divider(0, 0), 7.0);
    EXPECT_EQ(divider(1, 0), 1.0);
    EXPECT_EQ(divider(2, 0), 9.0);
}

TEST_F(NodeAirBalanceModel, MoreThanTheListsHoldKeepsCompleteSumsAndShares) {
    // 30 pipes leave node 0 and 25 enter it, with air in both directions.
    std::vector<PipeDef> pipes;
    double out = 0, in = 0;
    for (int k = 0; k < 30; ++k) {
        const double q = 0.001 * (k + 1);
        pipes.push_back(k % 3 == 0 ? PipeDef{1, 0, {-q}} : PipeDef{0, 1, {q}});
        out += q;
    }
    for (int k = 0; k < 25; ++k) {
        const double q = 0.002 * (k + 1);
        pipes.push_back(k % 2 == 0 ? PipeDef{2, 0, {q}} : PipeDef{0, 2, {-q}});
        in += q;
    }
    load(3, pipes);
    engine::NodeAirBalance(work);

    const auto& n = model::NodeVaried[0][0];
    EXPECT_NEAR(n.QgFrNode, out, 1e-15);
    EXPECT_NEAR(n.QgToNode, in, 1e-15);
    EXPECT_EQ(n.nQgFr, 21);
    EXPECT_EQ(n.nQgTo, 21);
    V first21(21);
    std::iota(first21.begin(), first21.end(), 0);
    EXPECT_EQ(fr(0, 0), first21);
    std::iota(first21.begin(), first21.end(), 30);
    EXPECT_EQ(to(0, 0), first21);
    double shares = 0;
    for (std::size_t k = 0; k < 30; ++k) {
        EXPECT_NEAR(divider(k, 0), 0.001 * static_cast<double>(k + 1) / out, 5e-10) << k;
        shares += divider(k, 0);
    }
    EXPECT_NEAR(shares, 1.0, 30 * 5e-10);
}

// ---- A generated network against the scan over all pipes ------------------------------

namespace {

struct Generated {
    std::uint32_t nodes;
    std::vector<PipeDef> pipes;
};

// A random network: `withoutNode` of the pipe ends belong to no node, some
// pipes begin and end at the same node, node 0 is a hub of 60 pipes, and a
// fifth of the air flows are 0.
Generated generate(std::uint32_t seed, bool withoutNode) {
    std::mt19937 rng(seed);
    const std::uint32_t nodes = 80, steps = 3;
    std::uniform_int_distribution<std::int32_t> node(0, nodes - 1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto end = [&]() { return withoutNode && unit(rng) < 0.03 ? -1 : node(rng); };
    Generated g{nodes, {}};
    for (int k = 0; k < 400; ++k) {
        PipeDef p{end(), end(), {}};
        if (k % 7 == 0) p.up = 0;
        if (k % 11 == 0) p.dw = 0;
        if (k % 37 == 0) p.dw = p.up;
        for (std::uint32_t j = 0; j < steps; ++j) {
            const double r = unit(rng);
            p.qg.push_back(r < 0.2 ? 0.0 : r < 0.6 ? 0.5 * unit(rng) : -0.5 * unit(rng));
        }
        g.pipes.push_back(p);
    }
    return g;
}

struct Snapshot {
    std::vector<model::NodeVariedType> nodes;
    std::vector<double> dividers;
};
Snapshot snapshot() {
    Snapshot s;
    s.nodes.assign(model::NodeVaried.all().begin(), model::NodeVaried.all().end());
    for (const auto& g : model::GasHydraulics.all()) s.dividers.push_back(g.FlowDivider);
    return s;
}

} // namespace

class NodeAirBalanceGenerated : public NodeAirBalanceModel, public ::testing::WithParamInterface<int> {
protected:
    // Node IDs other than the node indexes: reversed, one repeated, one that
    // no pipe names.
    static void scrambleNodeIds() {
        const auto n = static_cast<std::uint32_t>(model::NodeFixed.size());
        for (std::uint32_t i = 0; i < n; ++i) model::NodeFixed[i].ID = n - 1 - i;
        model::NodeFixed[3].ID = model::NodeFixed[4].ID;
        model::NodeFixed[5].ID = 4000000000u;
    }
};

TEST_P(NodeAirBalanceGenerated, GivesTheListsSumsAndSharesOfTheScanOverAllPipes) {
    const int variant = GetParam();
    const Generated g = generate(static_cast<std::uint32_t>(20 + variant), variant != 0);
    load(g.nodes, g.pipes);
    if (variant == 2) scrambleNodeIds();
    for (std::size_t i = 0; i < g.nodes; i += 9) model::NodeVaried[i][1].DoneIt = true;
    const Snapshot before = snapshot();

    scanNodeAirBalance();
    const Snapshot scanned = snapshot();
    for (std::size_t k = 0; k < before.nodes.size(); ++k) model::NodeVaried.all()[k] = before.nodes[k];
    for (std::size_t k = 0; k < before.dividers.size(); ++k)
        model::GasHydraulics.all()[k].FlowDivider = before.dividers[k];

    engine::NodeAirBalance(work);
    const Snapshot indexed = snapshot();

    bool hubFull = false;
    for (std::size_t k = 0; k < scanned.nodes.size(); ++k) {
        const auto& a = scanned.nodes[k];
        const auto& b = indexed.nodes[k];
        ASSERT_EQ(a.QgToNode, b.QgToNode) << k;
        ASSERT_EQ(a.QgFrNode, b.QgFrNode) << k;
        ASSERT_EQ(a.QgIntake, b.QgIntake) << k;
        ASSERT_EQ(a.QgToNodePipes, b.QgToNodePipes) << k;
        ASSERT_EQ(a.QgFrNodePipes, b.QgFrNodePipes) << k;
        ASSERT_EQ(a.nQgTo, b.nQgTo) << k;
        ASSERT_EQ(a.nQgFr, b.nQgFr) << k;
        ASSERT_EQ(static_cast<bool>(a.DoneIt), static_cast<bool>(b.DoneIt)) << k;
        hubFull = hubFull || b.nQgFr == 21 || b.nQgTo == 21;
    }
    for (std::size_t k = 0; k < scanned.dividers.size(); ++k) ASSERT_EQ(scanned.dividers[k], indexed.dividers[k]) << k;
    EXPECT_TRUE(hubFull) << "the network should overflow a list at its hub";
}

TEST_P(NodeAirBalanceGenerated, SharesSumToOneAndTheIntakesBalance) {
    const int variant = GetParam();
    const Generated g = generate(static_cast<std::uint32_t>(40 + variant), false);
    load(g.nodes, g.pipes);
    if (variant == 2) {
        // IDs reversed but each named once: still a network of whole pipes.
        const auto n = static_cast<std::uint32_t>(model::NodeFixed.size());
        for (std::uint32_t i = 0; i < n; ++i) model::NodeFixed[i].ID = n - 1 - i;
    }
    engine::NodeAirBalance(work);

    const std::size_t steps = model::ProjectSetupRecord.nSteps;
    for (std::size_t j = 0; j < steps; ++j) {
        double intake = 0, moved = 0;
        std::vector<double> shares(g.nodes, 0.0);
        std::vector<int> outgoing(g.nodes, 0);
        for (std::size_t k = 0; k < g.pipes.size(); ++k) {
            const double q = g.pipes[k].qg[j];
            moved += std::fabs(q);
            // The node the pipe's air leaves: its upstream node, or its
            // downstream node for air flowing upstream.
            const std::int32_t number = q < 0 ? g.pipes[k].dw : g.pipes[k].up;
            const std::size_t node = variant == 2 ? g.nodes - 1 - static_cast<std::size_t>(number)
                                                  : static_cast<std::size_t>(number);
            const auto& n = model::NodeVaried[node][j];
            if (n.QgFrNode > 0) {
                shares[node] += divider(k, j);
                ++outgoing[node];
            } else {
                EXPECT_EQ(divider(k, j), model::WaterHydraulics[k][j].FlowDivider) << k;
            }
        }
        for (std::size_t i = 0; i < g.nodes; ++i) {
            intake += model::NodeVaried[i][j].QgIntake;
            if (outgoing[i] > 0) {
                EXPECT_NEAR(shares[i], 1.0, outgoing[i] * 5e-10 + 1e-15) << i;
            }
        }
        EXPECT_NEAR(intake, 0.0, 1e-14 * moved) << j;
    }
}

INSTANTIATE_TEST_SUITE_P(IdsAsIndexesEndsWithoutNodesScrambledIds, NodeAirBalanceGenerated, ::testing::Values(0, 1, 2));

TEST_F(NodeAirBalanceModel, RefusesArraysSmallerThanTheCounts) {
    load(2, {{0, 1, {0.1}}});
    model::ProjectSetupRecord.nNodes = 3;
    EXPECT_THROW(engine::NodeAirBalance(work), std::out_of_range);
    model::ProjectSetupRecord.nNodes = 2;
    model::ProjectSetupRecord.nSteps = 2;
    EXPECT_THROW(engine::NodeAirBalance(work), std::out_of_range);
}
