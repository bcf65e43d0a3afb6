// The node operations, force-main sizing, flow-loss marks, the delete list and
// pipe splits: closed forms, refusals that change nothing, and random splits
// checked against the pipe they replace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/Numbers.h"
#include "editing/LayoutEdits.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "project/conversions/SedimentConversion.h"
#include "support/ChainNetwork.h"

namespace corvane::editing {
namespace {

using model::liveModel;

// A chain of `pipes` pipes whose nodes lie on a random walk in plan, with
// inverts falling along each pipe and the pipe ends at their nodes.
void buildPlanNetwork(std::size_t pipes, std::size_t steps, std::mt19937& rng, double lengthFactor = 1.0) {
    testing::buildChainNetwork(pipes, steps);
    auto& m = liveModel();
    std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi), reach(5, 50);
    double x = 100, y = 100, z = 50;
    for (auto& node : m.NodeFixed) {
        node.X = x;
        node.Y = y;
        node.Zinv = z;
        const double a = angle(rng), l = reach(rng);
        // Every fourth pipe runs along an axis: the slope form had no value there.
        const bool axis = (&node - m.NodeFixed.data()) % 4 == 1;
        x += axis ? l : l * std::cos(a);
        y += axis ? 0 : l * std::sin(a);
        z -= 0.01 * l;
    }
    for (std::size_t i = 0; i < pipes; ++i) {
        auto& p = m.PipeLayout[i];
        const auto& up = m.NodeFixed[i];
        const auto& dw = m.NodeFixed[i + 1];
        p.UpX = up.X, p.UpY = up.Y, p.UpZ = up.Zinv;
        p.DwX = dw.X, p.DwY = dw.Y, p.DwZ = dw.Zinv;
        p.Length = std::hypot(up.X - dw.X, up.Y - dw.Y) * lengthFactor;
        p.Slope = (p.UpZ - p.DwZ) / p.Length;
        p.FlowQdivider = 1;
        p.PipeType.assign("G");
    }
}

// The divider sum of every node, by node name.
std::map<std::string, double> dividerSums() {
    std::map<std::string, double> sums;
    for (const auto& p : liveModel().PipeLayout) sums[model::SortedNameList::foldCase(p.UpNodeName.view())] += p.FlowQdivider;
    return sums;
}

TEST(LayoutEdits, ProposedNamesSkipNumbersAsTaken) {
    testing::buildChainNetwork(2, 1);
    auto& m = liveModel();
    m.NodeFixed[0].Name.assign("NewNode_1");
    m.NodeFixed[1].Name.assign("NewNode_2");
    m.NodeFixed[2].Name.assign("MH1");
    EXPECT_EQ(proposeNewNodeName(), "NewNode_3");
    m.PipeLayout[0].UpNodeName.assign("MH1");
    ASSERT_FALSE(AppendNode("MH1_1", 1, 1));
    ASSERT_FALSE(AppendNode("mh1_2", 2, 2));
    EXPECT_EQ(splitNodeName(0), "MH1_3");

    m.PipeLayout[1].PipeName.assign("a_b");
    EXPECT_EQ(MakeUniquePipeName("A_B"), "A_B(1)");
    m.PipeLayout[0].PipeName.assign("A_B(1)");
    EXPECT_EQ(MakeUniquePipeName("A_B"), "A_B(2)");
    EXPECT_EQ(MakeUniquePipeName("C_D"), "C_D");
    // A base of 50 characters gives way to the suffix instead of repeating itself.
    const std::string longName(50, 'q');
    m.PipeLayout[0].PipeName.assign(longName);
    const std::string unique = MakeUniquePipeName(longName);
    EXPECT_EQ(unique, std::string(47, 'q') + "(1)");
    // Its variant in other letters counts as taken too.
    m.PipeLayout[1].PipeName.assign(std::string(47, 'Q') + "(1)");
    EXPECT_EQ(MakeUniquePipeName(longName), std::string(47, 'q') + "(2)");
}

TEST(LayoutEdits, ForceMainSizing) {
    testing::buildChainNetwork(4, 1);
    auto& m = liveModel();
    for (auto& p : m.PipeLayout) p.PipeType.assign("P");
    m.PipeLayout[3].PipeType.assign("G");
    m.PipeLayout[1].WidthLoaded = base::DelphiBool(true);
    m.PipeLayout[1].Width = 0.7;
    m.WaterHydraulics.at(0, 0).Qw = 0.1;
    m.WaterHydraulics.at(1, 0).Qw = 0.1;
    m.WaterHydraulics.at(3, 0).Qw = 0.1;
    ForceMainSizing sizing;
    ASSERT_FALSE(sizeForceMains(2, sizing));
    EXPECT_EQ(sizing.sized, 1u);
    EXPECT_EQ(sizing.withoutFlow, 1u); // pipe 2 has no flow
    EXPECT_DOUBLE_EQ(m.PipeLayout[0].Di, 0.25); // sqrt(0.2/π) = 0.2523
    EXPECT_DOUBLE_EQ(m.PipeLayout[0].Height, 0.25);
    EXPECT_TRUE(m.PipeLayout[0].ModDi && m.PipeLayout[0].ModWidth && m.PipeLayout[0].ModEdited);
    EXPECT_DOUBLE_EQ(m.PipeLayout[1].Width, 0.7);
    EXPECT_FALSE(m.PipeLayout[1].ModEdited);
    EXPECT_EQ(m.PipeLayout[2].Di, 0.0);
    EXPECT_FALSE(m.PipeLayout[2].ModDi);
    EXPECT_EQ(m.PipeLayout[3].Di, 0.0);
    for (const double v : {0.0, -1.0, std::nan("")}) {
        EXPECT_TRUE(sizeForceMains(v, sizing)) << v;
        EXPECT_EQ(sizing.sized, 0u);
    }
}

// A sized force main with a bed gets the sediment table of its new section,
// the one the sediment conversion builds from the pipe as it now is; a bed
// that leaves less than 5 % of the new section free becomes 0, with the
// conversion's line. Before, the table of the old section stayed.
TEST(LayoutEdits, ForceMainSizingBuildsTheSedimentTableOfTheNewSection) {
    testing::buildChainNetwork(2, 1);
    auto& m = liveModel();
    for (auto& p : m.PipeLayout) {
        p.PipeType.assign("P");
        p.PipeShape.assign("CIRC");
        p.Di = p.Width = p.Height = 0.6;
    }
    m.PipeLayout[0].SedimentDepth = 0.1;
    m.PipeLayout[1].SedimentDepth = 0.2;
    project::BuildSedimentShapes();
    ASSERT_EQ(m.ProjectSetupRecord.nSedShapes, 2u);
    m.WaterHydraulics.at(0, 0).Qw = 0.1; // sized to 0.25 m: the 0.1 m bed stays
    m.WaterHydraulics.at(1, 0).Qw = 0.03; // sized to 0.14 m: the 0.2 m bed fills it
    ForceMainSizing sizing;
    ASSERT_FALSE(sizeForceMains(2, sizing));
    EXPECT_EQ(sizing.sized, 2u);
    ASSERT_EQ(sizing.lines.size(), 1u);
    EXPECT_NE(sizing.lines[0].find("P1"), std::string::npos) << sizing.lines[0];
    EXPECT_EQ(m.PipeLayout[1].SedimentDepth, 0.0);
    EXPECT_EQ(m.PipeLayout[0].SedimentDepth, 0.1);

    const model::PipeSedShapeType sized = m.PipeSedShapes.at(m.PipeLayout[0].SedShapeNo);
    EXPECT_DOUBLE_EQ(sized.Width, 0.25);
    model::PipeSedShapeType converted = project::uncutSedimentTable(m.PipeLayout[0], 0, m.PipeShapes);
    ASSERT_TRUE(project::cutTableAtSediment(converted, 0.1));
    EXPECT_EQ(std::memcmp(&sized, &converted, sizeof sized), 0) << "not the table the conversion builds";
}

struct FootCase {
    double ux, uy, dx, dy, cx, cy, fx, fy;
};
class Foot : public ::testing::TestWithParam<FootCase> {};
TEST_P(Foot, IsTheProjectionOntoTheLine) {
    const FootCase& c = GetParam();
    const auto foot = perpendicularFoot(c.ux, c.uy, c.dx, c.dy, c.cx, c.cy);
    ASSERT_TRUE(foot);
    EXPECT_NEAR(foot->x, c.fx, 1e-12);
    EXPECT_NEAR(foot->y, c.fy, 1e-12);
}
INSTANTIATE_TEST_SUITE_P(LayoutEdits, Foot,
                         ::testing::Values(FootCase{0, 0, 10, 10, 0, 10, 5, 5},      // diagonal
                                           FootCase{0, 0, 10, 0, 3, 7, 3, 0},        // horizontal
                                           FootCase{2, 0, 2, 10, 4, 2, 2, 2},        // vertical
                                           FootCase{0, 0, 10, 0, 15, 3, 15, 0},      // beyond the downstream end
                                           FootCase{10, 10, 0, 0, -2, -4, -3, -3})); // beyond, reversed

TEST(LayoutEdits, FootOfAPipeWithoutPlanLength) { EXPECT_FALSE(perpendicularFoot(3, 3, 3, 3, 1, 1)); }

TEST(LayoutEdits, DeleteListIgnoresRepeatsAndDeletesHighestFirst) {
    testing::buildChainNetwork(10, 1);
    EXPECT_EQ(*DeletePipesInList(), "No pipes selected for deletion");
    for (const std::uint32_t n : {3u, 7u, 5u, 7u}) addToDeleteList({n, -1, -1, -1, false});
    EXPECT_EQ(PipesToDeleteCount, 3);
    ASSERT_FALSE(DeletePipesInList());
    std::vector<std::int32_t> ids;
    for (const auto& p : liveModel().PipeLayout) ids.push_back(p.PipeID);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{0, 1, 2, 4, 6, 8, 9}));
    EXPECT_EQ(PipesToDeleteCount, 0);
    // A marker pick takes its pipe off; the others keep their order.
    for (const std::uint32_t n : {1u, 4u, 2u}) addToDeleteList({n, -1, -1, -1, false});
    EXPECT_EQ(removeFromDeleteList(4), 1);
    EXPECT_EQ(removeFromDeleteList(4), -1);
    ASSERT_EQ(PipesToDelete.size(), 2u);
    EXPECT_EQ(PipesToDelete[1].n, 2u);
    // Every pipe.
    PipesToDelete.clear();
    for (std::uint32_t n = 0; n < 7; ++n) addToDeleteList({n, -1, -1, -1, false});
    ASSERT_FALSE(DeletePipesInList());
    EXPECT_TRUE(liveModel().PipeLayout.empty());
    EXPECT_EQ(liveModel().ProjectSetupRecord.nPipes, 0u);
    EXPECT_TRUE(checkNetworkInvariants(liveModel()).empty());
}

TEST(LayoutEdits, FlowLossMarksUseTheWaterListsAndATolerance) {
    testing::buildChainNetwork(3, 1);
    auto& m = liveModel();
    m.FlowFactor = 1;
    base::setDecimalSeparator('.');
    // Node 1: pipe 0 in, pipe 1 out; 2 L/s more in than out.
    auto& v = m.NodeVaried.at(1, 0);
    v.nQwTo = 1, v.QwToNodePipes[0] = 0;
    v.nQwFr = 1, v.QwFrNodePipes[0] = 1;
    // The air runs against the water: the air lists name the pipes the other way round.
    v.nQgTo = 1, v.QgToNodePipes[0] = 1;
    v.nQgFr = 1, v.QgFrNodePipes[0] = 0;
    m.WaterHydraulics.at(0, 0).Qw = 0.010;
    m.WaterHydraulics.at(1, 0).Qw = 0.008;
    // Node 2: balanced up to rounding noise, with an intake.
    auto& w = m.NodeVaried.at(2, 0);
    w.nQwTo = 1, w.QwToNodePipes[0] = 1;
    w.nQwFr = 1, w.QwFrNodePipes[0] = 2;
    w.QwIntake = 0.1 + 0.2 - 0.3 + 0.002;
    m.WaterHydraulics.at(2, 0).Qw = 0.010;
    auto marks = flowLossMarks();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].node, 1);
    EXPECT_EQ(marks[0].text, "Flow loss: 2.0000 L/s");
    // An entering pipe that is an end pipe gives no mark.
    m.PipeLayout[0].IsEndPipe = base::DelphiBool(true);
    EXPECT_TRUE(flowLossMarks().empty());
    EXPECT_FALSE(nodeLosesWater(1.0, 1.0 + 1e-10));
    EXPECT_TRUE(nodeLosesWater(1.0, 1.0 + 1e-8));
    EXPECT_FALSE(nodeLosesWater(0, 1e-13));
}

TEST(LayoutEdits, MoveNodeRefitsPipesAndRefusesAZeroLength) {
    std::mt19937 rng(7);
    buildPlanNetwork(3, 1, rng);
    auto& m = liveModel();
    const auto before = m.PipeLayout;
    // Node 1 onto node 2: pipe 1 would have both ends on one point.
    const double x2 = m.NodeFixed[2].X, y2 = m.NodeFixed[2].Y;
    ASSERT_TRUE(MoveNode(1, x2, y2));
    EXPECT_EQ(std::memcmp(before.data(), m.PipeLayout.data(), sizeof(model::PipeLayoutType) * before.size()), 0);
    EXPECT_NE(m.NodeFixed[1].X, x2);
    // A real move.
    const double z0 = m.PipeLayout[0].UpZ;
    ASSERT_FALSE(MoveNode(1, m.NodeFixed[1].X + 3, m.NodeFixed[1].Y - 4));
    const auto& p0 = m.PipeLayout[0];
    EXPECT_EQ(p0.DwX, m.NodeFixed[1].X);
    EXPECT_NEAR(p0.Length, std::hypot(p0.UpX - p0.DwX, p0.UpY - p0.DwY), 1e-12);
    EXPECT_NEAR(p0.Slope, (p0.UpZ - p0.DwZ) / p0.Length, 1e-15);
    EXPECT_EQ(p0.UpZ, z0);
    EXPECT_TRUE(p0.ModDwX && p0.ModDwY && p0.ModLength && p0.ModEdited);
    EXPECT_FALSE(p0.ModUpX);
    EXPECT_TRUE(m.PipeLayout[1].ModUpX);
    EXPECT_FALSE(m.PipeLayout[2].ModEdited);
    // A move that rounds to the same place sets no flag of the untouched pipe ends.
    m.NodeFixed[3].X = m.PipeLayout[2].DwX = 200.0;
    ASSERT_FALSE(MoveNode(3, 200.001, m.NodeFixed[3].Y));
    EXPECT_FALSE(m.PipeLayout[2].ModDwX);
}

TEST(LayoutEdits, ChangePipeNodeEitherEnd) {
    std::mt19937 rng(11);
    buildPlanNetwork(4, 1, rng);
    auto& m = liveModel();
    m.NodeFixed[4].Zinv = 3.25;
    // Downstream end of pipe 0 onto node 4, elevation taken.
    ASSERT_FALSE(DoModifyPipeNode(0, 4, false, true));
    const auto& p = m.PipeLayout[0];
    EXPECT_EQ(p.DwNodeName.str(), "N4");
    EXPECT_EQ(p.DwNodeIDno, 4);
    EXPECT_EQ(p.DwZ, 3.25);
    EXPECT_TRUE(p.ModDwZ && p.ModDwX && p.ModLength && p.ModSlope && p.ModEdited);
    EXPECT_NEAR(p.Slope, (p.UpZ - 3.25) / p.Length, 1e-15);
    // Upstream end of pipe 2 onto node 0, its elevation kept.
    const double z = m.PipeLayout[2].UpZ;
    ASSERT_FALSE(DoModifyPipeNode(2, 0, true, false));
    EXPECT_EQ(m.PipeLayout[2].UpZ, z);
    EXPECT_FALSE(m.PipeLayout[2].ModUpZ);
    EXPECT_EQ(m.PipeLayout[2].UpNodeIDno, 0);
    // Both ends on one node: refused, nothing changed.
    const auto before = m.PipeLayout[1];
    EXPECT_TRUE(DoModifyPipeNode(1, 2, true, true)); // pipe 1 ends at node 2
    EXPECT_EQ(std::memcmp(&before, &m.PipeLayout[1], sizeof before), 0);
    // A recorded end at 0 cannot have its node changed.
    m.PipeLayout[3].UpX = 0;
    EXPECT_TRUE(DoModifyPipeNode(3, 0, false, true));
}

TEST(LayoutEdits, ANodeChangeThatWouldCloseALoopIsRefused) {
    std::mt19937 rng(7);
    buildPlanNetwork(3, 1, rng); // N0 -> N1 -> N2 -> N3
    const auto before = liveModel().PipeLayout[2];
    const auto refusal = DoModifyPipeNode(2, 0, false, true); // P2 ending at the top node
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("A pipe from node \"N2\" to node \"N0\" would close a loop"), std::string::npos)
        << *refusal;
    EXPECT_EQ(std::memcmp(&before, &liveModel().PipeLayout[2], sizeof before), 0);
    EXPECT_FALSE(DoModifyPipeNode(2, 1, true, true)); // P2 starting higher up: no loop
}

TEST(LayoutEdits, InsertionRefusalsAndNodeDeletionBeforeTheSplit) {
    std::mt19937 rng(3);
    buildPlanNetwork(3, 1, rng);
    auto& m = liveModel();
    const auto& p = m.PipeLayout[1];
    std::string name;
    EXPECT_TRUE(InsertNodeIntoPipe(1, p.UpX, p.UpY, PipeLayer::Gravity, 1, name)); // on its end
    const double mx = (p.UpX + p.DwX) / 2, my = (p.UpY + p.DwY) / 2;
    ASSERT_FALSE(InsertNodeIntoPipe(1, mx, my, PipeLayer::Gravity, 1, name));
    EXPECT_EQ(name, "N1_1");
    EXPECT_TRUE(InsertNodeIntoPipe(1, mx + 0.001 * (p.DwX - p.UpX) / p.Length, my, PipeLayer::Gravity, 1, name));
    ASSERT_FALSE(InsertNodeIntoPipe(0, (m.PipeLayout[0].UpX + m.PipeLayout[0].DwX) / 2,
                                    (m.PipeLayout[0].UpY + m.PipeLayout[0].DwY) / 2, PipeLayer::Force, 0, name));
    ASSERT_FALSE(InsertNodeIntoPipe(1, (p.UpX + 3 * p.DwX) / 4, (p.UpY + 3 * p.DwY) / 4, PipeLayer::Gravity, 1, name));
    ASSERT_EQ(PipesToSplit.size(), 2u);
    EXPECT_EQ(PipesToSplit[0].NewNodesName, (std::vector<std::string>{"N1_1", "N1_2"}));
    EXPECT_EQ(PipesToSplit[1].NetForcePSvalueindex, 0);
    EXPECT_EQ(PipesToSplit[1].NetGravPSvalueindex, -1);
    // Deleting N0_1 (pipe 0's only node) removes its entry; deleting N1_1
    // leaves N1_2, whose stored index is stale now, found by its name.
    ASSERT_FALSE(DeleteNodes(findNode("N0_1")));
    ASSERT_FALSE(DeleteNodes(findNode("n1_1")));
    ASSERT_EQ(PipesToSplit.size(), 1u);
    EXPECT_EQ(PipesToSplit[0].NewNodesName, (std::vector<std::string>{"N1_2"}));
    const std::size_t pipes = m.PipeLayout.size();
    EXPECT_EQ(SplitPipes(), 1u);
    EXPECT_EQ(m.PipeLayout.size(), pipes + 1);
    EXPECT_TRUE(PipesToSplit.empty());
    EXPECT_TRUE(checkNetworkInvariants(m).empty());
    // A pipe without plan length takes no node.
    m.PipeLayout[0].DwX = m.PipeLayout[0].UpX;
    m.PipeLayout[0].DwY = m.PipeLayout[0].UpY;
    EXPECT_TRUE(InsertNodeIntoPipe(0, 1, 1, PipeLayer::Gravity, 0, name));
}

// Split points that are not on the pipe: each refused with its reason, no
// node added, the split list untouched. Pipe 0 runs from (0, 0) to (100, 0).
struct OffPipePoint {
    const char* what;
    double x, y;
    std::string message;
};
class OffPipeSplitPoint : public ::testing::TestWithParam<OffPipePoint> {};

TEST_P(OffPipeSplitPoint, IsRefusedAndNothingIsAdded) {
    testing::buildChainNetwork(2, 1);
    auto& m = liveModel();
    auto& p = m.PipeLayout[0];
    p.UpX = 0, p.UpY = 0, p.DwX = 100, p.DwY = 0, p.Length = 100;
    PipesToSplit.clear();
    const std::size_t nodes = m.NodeFixed.size();
    std::string name;
    const auto refusal = InsertNodeIntoPipe(0, GetParam().x, GetParam().y, PipeLayer::Gravity, 0, name);
    ASSERT_TRUE(refusal) << GetParam().what;
    EXPECT_NE(refusal->find(GetParam().message), std::string::npos) << *refusal;
    EXPECT_EQ(m.NodeFixed.size(), nodes);
    EXPECT_TRUE(PipesToSplit.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OffPipeSplitPoint,
    ::testing::Values(
        // Before: halves of 50 m and 150 m, the new node's invert above the upstream end.
        OffPipePoint{"beyond the upstream end", -50, 0, "lies beyond the upstream end of pipe"},
        OffPipePoint{"beyond the downstream end", 150, 0, "lies beyond the downstream end of pipe"},
        // Before: a node at (inf, nan), exported as INF and NAN lengths the conversion dropped.
        OffPipePoint{"huge", 1e308, 1e308, "farther from the pipe's line than the pipe's length of 100 m"},
        OffPipePoint{"far off the line", 50, 101, "farther from the pipe's line"},
        OffPipePoint{"not a number", std::nan(""), 0, "has no finite coordinates"},
        OffPipePoint{"infinite", 50, INFINITY, "has no finite coordinates"}));

TEST(LayoutEdits, APointNearThePipeSplitsItAtItsFoot) {
    testing::buildChainNetwork(2, 1);
    auto& p = liveModel().PipeLayout[0];
    p.UpX = 0, p.UpY = 0, p.DwX = 100, p.DwY = 0, p.Length = 100;
    PipesToSplit.clear();
    std::string name;
    ASSERT_FALSE(InsertNodeIntoPipe(0, 30, 100, PipeLayer::Gravity, 0, name)); // as far as the pipe is long
    EXPECT_EQ(liveModel().NodeFixed.back().X, 30);
    EXPECT_EQ(liveModel().NodeFixed.back().Y, 0);
}

TEST(LayoutEdits, AFailedSplitKeepsTheSplitList) {
    std::mt19937 rng(5);
    buildPlanNetwork(4, 1, rng);
    const auto& p = liveModel().PipeLayout[2];
    std::string name;
    ASSERT_FALSE(InsertNodeIntoPipe(2, (p.UpX + p.DwX) / 2, (p.UpY + p.DwY) / 2, PipeLayer::Gravity, 2, name));
    FailReservationAt = 0;
    EXPECT_THROW(SplitPipes(), std::bad_alloc);
    EXPECT_EQ(liveModel().PipeLayout.size(), 4u);
    ASSERT_EQ(PipesToSplit.size(), 1u);
    EXPECT_EQ(SplitPipes(), 1u);
    EXPECT_EQ(liveModel().PipeLayout.size(), 5u);
}

// Random pipes split at random positions clicked in random order.
class RandomSplits : public ::testing::TestWithParam<double> {};
TEST_P(RandomSplits, PiecesRunAlongThePipeInPositionOrder) {
    const double lengthFactor = GetParam();
    std::mt19937 rng(lengthFactor > 1 ? 99 : 42);
    for (int round = 0; round < 20; ++round) {
        buildPlanNetwork(12, 2, rng, lengthFactor);
        auto& m = liveModel();
        m.PipeLayout[5].FlowQdivider = 0.6; // a share at a node
        m.PipeLayout[5].FlowRestriction = 0.02;
        m.PipeLayout[5].FlowRestrictionMode = 1;
        m.PipeLayout[5].Hweir = 0.3;
        m.DosingPoints.resize(1);
        m.DosingPoints[0].n = 5;
        m.VarParCstart.at(5, 0).Qw = 0.004;
        const auto sumsBefore = dividerSums();
        // Pipes to split, each with a few positions along it.
        std::vector<std::int32_t> chosen{5};
        for (int k = 0; k < 3; ++k) chosen.push_back(static_cast<std::int32_t>(rng() % 12));
        std::sort(chosen.begin(), chosen.end());
        chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
        struct Original {
            model::PipeLayoutType pipe;
            std::vector<double> at; // fractions along
        };
        std::map<std::string, Original> originals;
        std::uniform_real_distribution<double> fraction(0.05, 0.95), offset(-0.9, 0.9);
        std::size_t inserted = 0;
        for (const std::int32_t c : chosen) {
            Original o{m.PipeLayout[static_cast<std::size_t>(c)], {}};
            const int count = 1 + static_cast<int>(rng() % 4);
            for (int k = 0; k < count; ++k) o.at.push_back(fraction(rng));
            // Clicked in random order, beside the pipe.
            std::shuffle(o.at.begin(), o.at.end(), rng);
            const auto& p = o.pipe;
            const double ex = (p.DwX - p.UpX), ey = (p.DwY - p.UpY), lp = std::hypot(ex, ey);
            for (const double f : o.at) {
                // Beside the pipe, no farther from it than it is long (as a pick on its arrow is).
                const double side = offset(rng) * lp;
                std::string name;
                if (InsertNodeIntoPipe(c, p.UpX + f * ex - side * ey / lp, p.UpY + f * ey + side * ex / lp,
                                       PipeLayer::Gravity, c, name))
                    continue; // two clicks within 1 cm
                ++inserted;
            }
            originals[p.PipeName.str()] = o;
        }
        const std::size_t before = m.PipeLayout.size();
        EXPECT_EQ(SplitPipes(), chosen.size());
        ASSERT_EQ(m.PipeLayout.size(), before + inserted);
        ASSERT_TRUE(checkNetworkInvariants(m).empty());
        std::set<std::string> names;
        for (const auto& p : m.PipeLayout) EXPECT_TRUE(names.insert(model::SortedNameList::foldCase(p.PipeName.view())).second);
        for (const auto& [name, o] : originals) {
            EXPECT_EQ(std::count_if(m.PipeLayout.begin(), m.PipeLayout.end(),
                                    [&](const auto& q) { return q.PipeName.str() == name; }),
                      0);
            // Walk the chain of pieces (they keep P's PipeID) from P's upstream node.
            const auto& p = o.pipe;
            std::vector<const model::PipeLayoutType*> chain;
            std::int32_t at = p.UpNodeIDno;
            for (std::size_t guard = 0; guard < 10 && at != p.DwNodeIDno; ++guard)
                for (const auto& q : m.PipeLayout)
                    if (q.PipeID == p.PipeID && q.UpNodeIDno == at) {
                        chain.push_back(&q);
                        at = q.DwNodeIDno;
                        break;
                    }
            ASSERT_EQ(at, p.DwNodeIDno) << name;
            double length = 0, lastAlong = -1;
            const double lp = std::hypot(p.DwX - p.UpX, p.DwY - p.UpY);
            for (std::size_t k = 0; k < chain.size(); ++k) {
                const auto& q = *chain[k];
                length += q.Length;
                EXPECT_EQ(q.Slope, p.Slope);
                if (k > 0) {
                    EXPECT_EQ(q.UpZ, chain[k - 1]->DwZ);
                }
                const double along = ((q.DwX - p.UpX) * (p.DwX - p.UpX) + (q.DwY - p.UpY) * (p.DwY - p.UpY)) / lp;
                EXPECT_GT(along, lastAlong);
                lastAlong = along;
                EXPECT_NEAR(q.DwZ, p.UpZ - p.Slope * along * p.Length / lp, 1e-9);
                EXPECT_NEAR(q.Length, std::hypot(q.UpX - q.DwX, q.UpY - q.DwY) * lengthFactor, 1e-9);
                if (k > 0) {
                    EXPECT_EQ(q.FlowQdivider, 1.0);
                    EXPECT_EQ(q.FlowRestrictionMode, 0);
                    EXPECT_EQ(q.Hweir, 0.0);
                }
            }
            EXPECT_NEAR(length, p.Length, 1e-12 * p.Length) << name;
            EXPECT_EQ(chain.front()->FlowQdivider, p.FlowQdivider);
            EXPECT_EQ(chain.front()->Hweir, p.Hweir);
        }
        // The dosing point and the inflow went with the first piece of pipe 5.
        ASSERT_EQ(m.DosingPoints.size(), 1u);
        const auto& first = m.PipeLayout[m.DosingPoints[0].n];
        EXPECT_EQ(first.UpNodeName.str(), originals["P5"].pipe.UpNodeName.str());
        EXPECT_EQ(m.VarParCstart.at(m.DosingPoints[0].n, 0).Qw, 0.004);
        // Every old node keeps its divider sum; every new node takes all its water on.
        auto sumsAfter = dividerSums();
        for (const auto& [node, sum] : sumsBefore) EXPECT_DOUBLE_EQ(sumsAfter[node], sum) << node;
        for (const auto& [node, sum] : sumsAfter)
            if (!sumsBefore.contains(node)) {
                EXPECT_EQ(sum, 1.0) << node;
            }
    }
}
INSTANTIATE_TEST_SUITE_P(LayoutEdits, RandomSplits, ::testing::Values(1.0, 1.5));

} // namespace
} // namespace corvane::editing
