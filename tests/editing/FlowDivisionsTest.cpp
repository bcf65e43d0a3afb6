// The flow divisions in memory: the network-wide check of the shares, the
// balance report's loss and discharge nodes and its totals, the store of one
// pipe's share and the automatic divisions by pipe type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/RecordingMessageSink.h"
#include "editing/FlowDivisions.h"
#include "model/Globals.h"
#include "support/ChainNetwork.h"

namespace corvane::editing {
namespace {

using model::liveModel;

// A chain network whose pipes leave the nodes given (one entry per pipe), each
// with the share given.
void buildGroups(const std::vector<std::int32_t>& upNodes, const std::vector<double>& shares, std::size_t steps = 2) {
    // Builds a chain, then gives each pipe the up node and share listed. CountFlowDividing becomes
    // the number of listed pipes that share its up node, so {5, 1, 5} gives 2, 1, 2.
    testing::buildChainNetwork(upNodes.size(), steps);
    for (std::size_t p = 0; p < upNodes.size(); ++p) {
        liveModel().PipeLayout[p].UpNodeIDno = upNodes[p];
        liveModel().PipeLayout[p].FlowQdivider = shares[p];
        liveModel().PipeLayout[p].CountFlowDividing = static_cast<std::uint32_t>(
            std::count(upNodes.begin(), upNodes.end(), upNodes[p]));
    }
}

// Ends each line with a newline, so that searches can match text across lines.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

// ---- The division check -------------------------------------------------------------

struct CheckCase {
    const char* name;
    std::vector<std::int32_t> upNodes;
    std::vector<double> shares;
    std::vector<std::string> lines;           // empty: no error
    // Pipe index and colour of each arrow the check is expected to draw.
    std::vector<std::pair<int, map::Rgb>> marks; // pipe and colour
};

class DivisionCheckCases : public ::testing::TestWithParam<CheckCase> {};

TEST_P(DivisionCheckCases, ListsEachGroupInErrorOnceForItsLowestPipe) {
    const CheckCase& c = GetParam();
    buildGroups(c.upNodes, c.shares);
    // Pipe 0's mark is set in advance; the loop at the end expects marks only on the pipes the
    // check draws arrows for.
    liveModel().PipeResults[0].CalcDone = base::DelphiBool(true); // a stale mark is cleared first
    const DivisionCheck check = checkFlowDivisionValid('.');
    if (c.lines.empty()) {
        EXPECT_EQ(check.lines, std::vector<std::string>{kNoDivisionErrors});
        EXPECT_FALSE(check.errorsFound);
    } else {
        EXPECT_EQ(check.lines, c.lines);
        EXPECT_TRUE(check.errorsFound);
    }
    std::vector<std::pair<int, map::Rgb>> marks;
    // Each arrow's tag is the index of the pipe it marks.
    for (const auto& a : check.arrows) marks.emplace_back(a.tag, a.colour);
    EXPECT_EQ(marks, c.marks);
    // After the check, a pipe's CalcDone is set exactly when it has an arrow.
    for (std::size_t p = 0; p < c.upNodes.size(); ++p) {
        bool marked = false;
        for (const auto& m : c.marks) marked = marked || m.first == static_cast<int>(p);
        EXPECT_EQ(bool(liveModel().PipeResults[p].CalcDone), marked) << "pipe " << p;
    }
}

// In the cases below, the lowest pipe of a group in error is magenta and its other members are
// red.
constexpr map::Rgb kMagenta = map::rgb(255, 0, 255), kRed = map::rgb(255, 0, 0);

INSTANTIATE_TEST_SUITE_P(
    Shares, DivisionCheckCases,
    ::testing::Values(
        CheckCase{"ThreeThirds", {0, 0, 0}, {1.0 / 3, 1.0 / 3, 1.0 / 3}, {}, {}},
        CheckCase{"HalfAndFourTenths",
                  {5, 1, 5},
                  {0.5, 1, 0.4},
                  {"The flowdividers for upstream pipe \tP0\t with 2 dividing pipes adds up to 0.900. It must be 1"},
                  {{0, kMagenta}, {2, kRed}}},
        CheckCase{"InsideTheWideTolerance", {0, 0}, {0.5, 0.50005}, {}, {}},
        CheckCase{"BoundsIncluded", {0, 0, 1, 1}, {0.5, 0.4999, 0.5, 0.5001}, {}, {}},
        CheckCase{"AloneWithHalf",
                  {0, 1, 1},
                  {0.5, 0.5, 0.5},
                  {"The flowdividers for upstream pipe \tP0\t with 1 dividing pipes adds up to 0.500. It must be 1"},
                  {{0, kMagenta}}},
        CheckCase{"NotANumber",
                  {3, 3},
                  {std::nan(""), 1},
                  {"The flowdividers for upstream pipe \tP0\t with 2 dividing pipes adds up to NAN. It must be 1"},
                  {{0, kMagenta}, {1, kRed}}}),
    [](const auto& c) { return std::string(c.param.name); });

// The wide tolerance accepts 1.00005 but not 1.00011. The strict one rejects 1.00005 and 0.999 but
// accepts a difference of 1e-8 either way.
TEST(DivisionCheck, TheWideAndTheStrictTolerance) {
    EXPECT_TRUE(divisionSumValid(1.00005));
    EXPECT_FALSE(editedSumValid(1.00005));
    EXPECT_TRUE(editedSumValid(1.00000001));
    EXPECT_TRUE(editedSumValid(0.99999999));
    EXPECT_FALSE(editedSumValid(0.999));
    EXPECT_FALSE(divisionSumValid(1.00011));
}

TEST(DivisionCheck, TheGroupsOfTheMapEqualAScanOfEveryPipe) {
    std::mt19937 rng(7);
    std::vector<std::int32_t> ups(500);
    // The remainder minus 1 gives up nodes from -1 to 118; the fixed seed makes the draw
    // repeatable.
    for (auto& u : ups) u = static_cast<std::int32_t>(rng() % 120) - 1; // -1: no node
    buildGroups(ups, std::vector<double>(ups.size(), 1.0));
    const UpNodeGroups g = upNodeGroups();
    std::vector<std::vector<std::int32_t>> literal;
    std::vector<char> seen(ups.size(), 0);
    // A plain scan over every pair: each group is collected at its lowest pipe, so groups come in
    // order of their lowest member and members are ascending; pipes with no node (-1) form a group
    // like any other.
    for (std::size_t i = 0; i < ups.size(); ++i) {
        if (seen[i]) continue;
        std::vector<std::int32_t> group;
        for (std::size_t j = 0; j < ups.size(); ++j)
            if (ups[j] == ups[i]) group.push_back(static_cast<std::int32_t>(j)), seen[j] = 1;
        // A pipe's group includes the pipe itself.
        EXPECT_EQ(pipesSharingUpNode(static_cast<std::int32_t>(i)), group);
        literal.push_back(group);
    }
    EXPECT_EQ(g.groups, literal);
}

// ---- The balance report -----------------------------------------------------------------

// Two pipes into an outlet: P0 from N0 (own inflow q0) to N1, P1 from N1 (own
// inflow q1) to N2; the run's flows carry the flow factor.
void buildTwoPipeRun(double factor, double q0, double q1, std::size_t steps) {
    // P0 is of type G and P1 of type P; the length totals below count these as a gravity pipe and
    // a force main.
    testing::buildChainNetwork(2, steps);
    auto& m = liveModel();
    m.FlowFactor = factor;
    m.PipeLayout[1].IsEndPipe = base::DelphiBool(true);
    m.PipeLayout[0].PipeType.assign("G");
    m.PipeLayout[1].PipeType.assign("P");
    for (std::size_t s = 0; s < steps; ++s) {
        m.NodeVaried.at(0, s).QwIntake = q0;
        m.NodeVaried.at(1, s).QwIntake = q1;
        auto& n0 = m.NodeVaried.at(0, s);
        // Which pipes enter and leave each node: P0 leaves N0, P0 enters N1 and P1 leaves it, and
        // P1 enters N2.
        n0.QwFrNodePipes[0] = 0, n0.nQwFr = 1;
        auto& n1 = m.NodeVaried.at(1, s);
        n1.QwToNodePipes[0] = 0, n1.nQwTo = 1, n1.QwFrNodePipes[0] = 1, n1.nQwFr = 1;
        auto& n2 = m.NodeVaried.at(2, s);
        n2.QwToNodePipes[0] = 1, n2.nQwTo = 1;
        // The pipes carry the inflows times the factor, so a node balances only when its inflow is
        // also taken with the factor.
        m.WaterHydraulics.at(0, s).Qw = q0 * factor;
        m.WaterHydraulics.at(1, s).Qw = (q0 + q1) * factor;
    }
}

TEST(BalanceReport, AFlowFactorMakesNoLossNode) {
    // With factor 1.5 the inflow is (0.002 + 0.001) * 1.5 = 0.0045 m3/s, which is 4.5 L/s entering
    // and leaving at N2 through P1. FlowEnteringNetwork keeps it in m3/s.
    buildTwoPipeRun(1.5, 0.002, 0.001, 1);
    const std::string text = joined(flowBalanceReport('.'));
    EXPECT_EQ(text.find("Loss node"), std::string::npos) << text;
    EXPECT_EQ(text.find("Water lost"), std::string::npos);
    EXPECT_NE(text.find("Flow entering network [L/s]:\t\t4.500000\t\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Discharge node:\tN2\tFlow exiting [L/s]:\t4.500000\tDischarge pipes: \tP1\t\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Total discharge flow [L/s]:\t4.500000\t\nTotal lost flow [L/s]:\t0.000000\t\n"),
              std::string::npos);
    ASSERT_EQ(model::FlowEnteringNetwork.size(), 1u);
    EXPECT_DOUBLE_EQ(model::FlowEnteringNetwork[0], 0.0045);
    EXPECT_EQ(text.find("Time step:"), std::string::npos) << "a steady project has no time line";
}

TEST(BalanceReport, RoundingNoiseIsNoLossButTwoLitresAre) {
    buildTwoPipeRun(1, 0.002, 0.001, 3);
    // Noise of 1e-12 in step 0 shows as 0,000000 lost; in step 1, N1 receives 0.002 + 0.003 =
    // 0.005 m3/s while P1 carries 0.003, so 2 L/s are lost.
    liveModel().WaterHydraulics.at(1, 0).Qw += 1e-12;   // noise in step 0
    liveModel().NodeVaried.at(1, 1).QwIntake += 0.002;  // 2 L/s more in than out at N1, in step 1 only
    const std::string text = joined(flowBalanceReport(','));
    EXPECT_NE(text.find("Water lost due to errors in the network:\nLoss node:\tN1\tFlow lost [L/s]:\t"
                        "0,000000\t2,000000\t0,000000\tLoss pipes: \tP0\t\n\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Total lost flow [L/s]:\t0,000000\t2,000000\t0,000000\t\n"), std::string::npos) << text;
}

TEST(BalanceReport, TimeLineLengthsAndCounts) {
    buildTwoPipeRun(1, 0.001, 0, 3);
    auto& r = liveModel().ProjectSetupRecord;
    r.FlowVariation = base::DelphiBool(true);
    // The step times start at 6 h and advance by 1800 s = 0.5 h: 6.00, 6.50, 7.00.
    r.FirstTimeHours = 6;
    r.TimeStepSec = 1800;
    // 1234.5678 m + 10 m = 1244.5678 m, reported as 1.245 km in all, 1.235 km of gravity pipe and
    // 0.010 km of force main.
    liveModel().PipeLayout[0].Length = 1234.5678;
    liveModel().PipeLayout[1].Length = 10;
    const std::vector<std::string> lines = flowBalanceReport('.');
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Time step:\t\t6.00\t6.50\t7.00\t");
    const std::string text = joined(lines);
    EXPECT_NE(text.find("Total length of pipes in the network:\t1.245\tkm\n"
                        "Total length of gravity pipes in the network:\t1.235\tkm\n"
                        "Total length of force mains in the network:\t0.010\tkm\n\n"
                        "Total number of pipes in the network:\t2\n"
                        "Total number of nodes in the network:\t3\n"
                        "Total number of gravity pipe segments in the network:\t1\n"
                        "Total number of force main pipe segments in the network:\t1\n"),
              std::string::npos)
        << text;
}

TEST(BalanceReport, BeforeARunThereIsNoFlow) {
    testing::buildChainNetwork(2, 1);
    // With no hydraulic results, the report says there is no flow.
    liveModel().WaterHydraulics = {};
    const std::string text = joined(flowBalanceReport('.'));
    EXPECT_NE(text.find("Water discharged from the network:\nThere is no flow in the network\n"), std::string::npos)
        << text;
}

// ---- One pipe's share --------------------------------------------------------------------

TEST(PipeShare, StoredInThePipeAndEveryStepAsAValueEdit) {
    buildGroups({0, 0}, {0.5, 0.5}, 3);
    liveModel().ProjectSetupRecord.HydraulicsStamp = 12345;
    // With ',' as the separator, "0,7" is read as 0.7 and gives no refusal. The share goes into
    // the layout and into every step entry, marked as loaded, and the hydraulics stamp is cleared
    // from 12345 to 0; the other pipe is left as it was.
    EXPECT_FALSE(storePipeShare(1, "0,7", ',').has_value());
    const auto& p = liveModel().PipeLayout[1];
    EXPECT_DOUBLE_EQ(p.FlowQdivider, 0.7);
    EXPECT_TRUE(p.FlowDividerLoaded);
    for (const auto& s : liveModel().VarParCstart[1]) {
        EXPECT_DOUBLE_EQ(s.FlowDivider, 0.7);
        EXPECT_TRUE(s.FlowDividerLoaded);
    }
    EXPECT_EQ(liveModel().ProjectSetupRecord.HydraulicsStamp, 0);
    EXPECT_FALSE(liveModel().PipeLayout[0].FlowDividerLoaded);
}

TEST(PipeShare, TextThatIsNotANumberStoresNothing) {
    buildGroups({0, 0}, {0.5, 0.5}, 2);
    // Under ',' as separator, "0.7" is refused just like "abc", the empty text, "1e" and "inf";
    // each refusal quotes the text given.
    for (const char* text : {"abc", "", "0.7", "1e", "inf"}) {
        const auto refusal = storePipeShare(0, text, ',');
        ASSERT_TRUE(refusal.has_value()) << text;
        EXPECT_NE(refusal->find(std::string("\"") + text + "\""), std::string::npos);
    }
    EXPECT_DOUBLE_EQ(liveModel().PipeLayout[0].FlowQdivider, 0.5);
    EXPECT_FALSE(liveModel().PipeLayout[0].FlowDividerLoaded);
    EXPECT_FALSE(liveModel().VarParCstart[0][0].FlowDividerLoaded);
}

// ---- The automatic divisions ----------------------------------------------------------

void setTypes(const std::vector<std::string>& types) {
    // A pipe is a divider when more than one pipe shares its up node.
    for (std::size_t p = 0; p < types.size(); ++p) {
        liveModel().PipeLayout[p].PipeTypeLong.assign(types[p]);
        liveModel().PipeLayout[p].IsDivider =
            base::DelphiBool(liveModel().PipeLayout[p].CountFlowDividing > 1);
    }
}

// Sets the preference of the named types to 1 and leaves the rest as autoDivideTypes returns them,
// which is 0 in the test below.
std::vector<AutoDivideType> closing(std::vector<std::string> closed) {
    std::vector<AutoDivideType> types = autoDivideTypes();
    for (auto& t : types)
        if (std::find(closed.begin(), closed.end(), t.PipeTypeLong) != closed.end()) t.PrefDivider = 1;
    return types;
}

std::vector<double> shares() {
    std::vector<double> s;
    for (const auto& p : liveModel().PipeLayout) s.push_back(p.FlowQdivider);
    return s;
}

TEST(AutoDivisions, ClosedTypesTakeNoWaterAndOpenOnesShareIt) {
    // N0: a weir and two gravity pipes of a 12-character type; N1: two overflows;
    // N3: two gravity pipes given shares by the user.
    buildGroups({0, 0, 0, 1, 1, 3, 3}, {1, 1, 1, 1, 1, 0.3, 0.7}, 2);
    setTypes({"overflow weir", "gravity pipe", "gravity pipe", "overflow", "overflow", "gravity pipe",
              "gravity pipe"});
    liveModel().PipeLayout[5].FlowDividerLoaded = base::DelphiBool(true);
    liveModel().PipeLayout[6].FlowDividerLoaded = base::DelphiBool(true);
    liveModel().VarParCstart[5][1].FlowDividerLoaded = base::DelphiBool(true);
    const auto types = autoDivideTypes();
    ASSERT_EQ(types.size(), 3u) << "a type of more than 10 characters is one item";
    EXPECT_EQ(types[1].PipeTypeLong, "gravity pipe");
    base::RecordingMessageSink sink;
    // Two groups are treated. At N0 the closed weir gets 0 and the two open pipes get 0.5 each. At
    // N1 both pipes are closed, and they still share the water equally, 0.5 each. N3 has no closed
    // type and is left alone.
    EXPECT_EQ(autoFindDivisions(closing({"overflow weir", "overflow"}), sink), 2u);
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_EQ(shares(), (std::vector<double>{0, 0.5, 0.5, 0.5, 0.5, 0.3, 0.7}));
    for (int p : {0, 1, 2, 3, 4}) {
        EXPECT_TRUE(liveModel().PipeLayout[static_cast<std::size_t>(p)].FlowDividerLoaded) << p;
        EXPECT_TRUE(liveModel().VarParCstart[static_cast<std::size_t>(p)][2].FlowDividerLoaded) << p;
    }
    EXPECT_TRUE(liveModel().PipeLayout[5].FlowDividerLoaded) << "a group not treated keeps its given shares";
    EXPECT_TRUE(liveModel().VarParCstart[5][1].FlowDividerLoaded);
    EXPECT_EQ(liveModel().ProjectSetupRecord.HydraulicsStamp, 0);
}

TEST(AutoDivisions, EveryPreferenceZeroChangesNothing) {
    buildGroups({0, 0, 1, 1}, {0.2, 0.8, 0.5, 0.5}, 2);
    setTypes({"overflow", "conduit", "conduit", "conduit"});
    liveModel().PipeLayout[0].FlowDividerLoaded = base::DelphiBool(true);
    base::RecordingMessageSink sink;
    // With every preference 0, no group is treated, and the shares and loaded flag stay as they
    // were.
    EXPECT_EQ(autoFindDivisions(autoDivideTypes(), sink), 0u);
    EXPECT_EQ(shares(), (std::vector<double>{0.2, 0.8, 0.5, 0.5}));
    EXPECT_TRUE(liveModel().PipeLayout[0].FlowDividerLoaded);
}

TEST(AutoDivisions, TypesAreHeldWholeAndInOrderOfFirstUse) {
    buildGroups({0, 0, 1}, {1, 1, 1}, 1);
    setTypes({"overflow weir 2", "overflow weir 1", "overflow weir 2"});
    const auto types = autoDivideTypes();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0].PipeTypeLong, "overflow weir 2");
    EXPECT_EQ(types[1].PipeTypeLong, "overflow weir 1");
    EXPECT_EQ(types[0].PrefDivider, 0);
    base::RecordingMessageSink sink;
    // Closing "overflow weir 2" gives pipe 0 nothing and pipe 1 the whole 1. Pipe 2, alone at its
    // node, keeps 1.
    autoFindDivisions(closing({"overflow weir 2"}), sink);
    EXPECT_EQ(shares(), (std::vector<double>{0, 1, 1}));
}

TEST(AutoDivisions, AMemberWithoutAnEntryKeepsItsShareAndTheSumIsChecked) {
    buildGroups({0, 0, 0}, {0.25, 0.5, 0.25}, 1);
    setTypes({"weir", "conduit", "unlisted"});
    std::vector<AutoDivideType> types = {{"weir", 1}, {"conduit", 0}};
    base::RecordingMessageSink sink;
    autoFindDivisions(types, sink);
    // The closed weir gets 0 and the only open listed pipe gets 1, while the unlisted pipe keeps
    // 0.25. The sum of 1.25 then fails, and one message names P0.
    EXPECT_EQ(shares(), (std::vector<double>{0, 1, 0.25}));
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "There is an error in the sum of dividers for pipe P0");
}

} // namespace
} // namespace corvane::editing
