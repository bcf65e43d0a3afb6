// The global model arrays: how the sizing operations dimension them and what
// every initialising and reset operation leaves in each field.
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "FieldPattern.h"

using namespace corvane::model;
using corvane::testing::expectFields;
using corvane::testing::fillPattern;
using corvane::testing::kKept;
using corvane::testing::kZero;
using corvane::testing::repeated;

namespace {

// Every test in this fixture starts and ends with the model arrays released and the setup record
// zeroed, because all of them work on the program's global arrays.
class ModelArrays : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    // Resetting on teardown too means that the tests after this fixture also start with empty
    // arrays.
    void TearDown() override { fresh(); }
    static void fresh() {
        releaseModelArrays();
        ProjectSetupRecord = ProjectSetupRecordT{};
        // ResetPipeLoadedPar copies VentPatm into each pipe, so it is zeroed here for every test;
        // the test that needs a value sets one.
        ParSetRecord.VentPatm = 0;
    }
    // This writes only the counts. No array changes size until one of the Allocate or Init
    // operations runs.
    static void setCounts(std::uint32_t pipes, std::uint32_t nodes, std::uint32_t steps) {
        ProjectSetupRecord.nPipes = pipes;
        ProjectSetupRecord.nNodes = nodes;
        ProjectSetupRecord.nSteps = steps;
    }
    // Fills every record of the per-pipe and per-step arrays with the pattern.
    static void fillAll() {
        // The seed goes up by one for each record, so every record gets its own values. For
        // example, the first element of the second PipeLayout record becomes 2 * 1000 + 0 + 1 =
        // 2001.
        int seed = 1;
        for (auto& p : PipeLayout) fillPattern(p, seed++);
        for (auto& v : PipeVar) fillPattern(v, seed++);
        for (auto r : PipeFlowPar) for (auto& e : r) fillPattern(e, seed++);
        for (auto r : WaterHydraulics) for (auto& e : r) fillPattern(e, seed++);
        for (auto r : GasHydraulics) for (auto& e : r) fillPattern(e, seed++);
        for (auto r : PipeLoadedPar) for (auto& e : r) fillPattern(e, seed++);
        for (auto r : VarParCstart) for (auto& e : r) fillPattern(e, seed++);
        for (auto r : VarParEnd) for (auto& e : r) fillPattern(e, seed++);
        for (auto r : VarParCstartPlot) for (auto& e : r) fillPattern(e, seed++);
        for (auto& n : NodeFixed) fillPattern(n, seed++);
        for (auto r : NodeVaried) for (auto& e : r) fillPattern(e, seed++);
        // 7 is a non-zero mark, so a test can see that ResetPipeLinks cleared the check codes.
        for (auto& codes : PipeCheckCodes) codes.fill(7);
    }
};

// The neighbour and mark lists hold 21 entries. These strings are how expectFields shows such a
// list: 21 values separated by commas.
const std::string kMinus1x21 = repeated("-1", 21);
const std::string kZero21 = repeated("0", 21);

// ---- Sizing ---------------------------------------------------------------------

TEST_F(ModelArrays, PerStepArraysHoldOneSlotMoreThanTheSteps) {
    // With 3 pipes, 2 nodes and 4 steps, each per-step pipe row must get 4 + 1 = 5 entries and
    // each node row 4 entries. nShapes sizes PipeShapes on its own.
    setCounts(3, 2, 4);
    ProjectSetupRecord.nShapes = 2;
    AllocateNetworkArrays();
    AllocatePipeStateArrays();
    AllocateNodeVaried();
    EXPECT_EQ(PipeLayout.size(), 3u);
    EXPECT_EQ(PipeVar.size(), 3u);
    EXPECT_EQ(PipeResults.size(), 3u);
    EXPECT_EQ(PipeCheckCodes.size(), 3u);
    EXPECT_EQ(PipeLevelAboveNode.size(), 3u);
    EXPECT_EQ(CalcOrder.size(), 3u);
    EXPECT_EQ(PipeShapes.size(), 2u);
    // Collecting the row lengths lets one comparison cover every pipe, and a failure shows all the
    // lengths at once.
    const auto rowsOf = [](const auto& a) {
        std::vector<std::size_t> sizes;
        for (const auto& row : a) sizes.push_back(row.size());
        return sizes;
    };
    const std::vector<std::size_t> fiveEach(3, 5);
    EXPECT_EQ(rowsOf(PipeLoadedPar), fiveEach);
    EXPECT_EQ(rowsOf(PipeFlowPar), fiveEach);
    EXPECT_EQ(rowsOf(WaterHydraulics), fiveEach);
    EXPECT_EQ(rowsOf(GasHydraulics), fiveEach);
    EXPECT_EQ(rowsOf(VarParCstart), fiveEach);
    EXPECT_EQ(rowsOf(VarParEnd), fiveEach);
    EXPECT_EQ(rowsOf(VarParCstartPlot), fiveEach);
    // node states have one entry per step, no spare slot
    EXPECT_EQ(rowsOf(NodeVaried), std::vector<std::size_t>(2, 4));
}

TEST_F(ModelArrays, NoStepsStillGivesOneStateEntryPerPipe) {
    // With zero steps, the rows still get 0 + 1 = 1 entry, so each pipe always has at least one
    // state.
    setCounts(2, 0, 0);
    AllocatePipeStateArrays();
    ASSERT_EQ(VarParCstart.size(), 2u);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(VarParCstart[p].size(), 1u);
        EXPECT_EQ(VarParEnd[p].size(), 1u);
        EXPECT_EQ(VarParCstartPlot[p].size(), 1u);
    }
}

TEST_F(ModelArrays, GrowingTheNetworkKeepsTheExistingPipes) {
    setCounts(2, 0, 3);
    AllocateNetworkArrays();
    fillAll();
    // Copies taken before resizing. The comparison below uses raw bytes, so padding and every
    // field are covered.
    const auto pipesBefore = PipeLayout;
    const auto hydBefore = WaterHydraulics;
    setCounts(5, 0, 3);
    AllocateNetworkArrays();
    ASSERT_EQ(PipeLayout.size(), 5u);
    for (std::size_t p = 0; p < 2; ++p) {
        EXPECT_EQ(std::memcmp(&PipeLayout[p], &pipesBefore[p], sizeof(PipeLayoutType)), 0);
        // Each kept row holds nSteps + 1 = 4 records, and all four must come through the resize
        // byte for byte.
        EXPECT_EQ(std::memcmp(WaterHydraulics[p].data(), hydBefore[p].data(), 4 * sizeof(WaterHydraulicsType)), 0);
    }
    // Pipes added by the resize are zero-filled; they do not get the defaults that InitPipeLayout
    // writes.
    const PipeLayoutType zero{};
    for (std::size_t p = 2; p < 5; ++p) {
        EXPECT_EQ(std::memcmp(&PipeLayout[p], &zero, sizeof zero), 0) << "pipe " << p;
        EXPECT_EQ(WaterHydraulics[p].size(), 4u);
    }
}

TEST_F(ModelArrays, MoreStepsResizeEveryRowOfTheKeptPipes) {
    setCounts(3, 0, 1);
    AllocateNetworkArrays();
    fillAll();
    // With one step the rows have 2 entries; after the step count goes up to 5 they have 6. Entry
    // [1][1] must keep its value, and the new entry [1][5] must be 0.
    const double qg = GasHydraulics[1][1].Qg;
    setCounts(4, 0, 5);
    AllocateNetworkArrays();
    for (const auto& row : GasHydraulics) EXPECT_EQ(row.size(), 6u);
    EXPECT_EQ(GasHydraulics[1][1].Qg, qg);
    EXPECT_EQ(GasHydraulics[1][5].Qg, 0.0);
}

TEST_F(ModelArrays, NoPipesMeansEveryResetDoesNothing) {
    // With no pipes, the reset and allocate operations must run without error and leave every
    // array empty.
    setCounts(0, 0, 3);
    InitNetworkData();
    AllocatePipeStateArrays();
    ResetPipeLinks();
    ResetPipeHydraulics();
    ResetPipeLoadedPar();
    ResetCstartFlags();
    ResetPipeVar();
    AllocateNodeVaried();
    ResetNodeStates();
    EXPECT_TRUE(PipeLayout.empty());
    EXPECT_TRUE(VarParCstart.empty());
    EXPECT_TRUE(NodeVaried.empty());
}

TEST_F(ModelArrays, InitPipeLayoutRefusesAnIndexOutsideTheArray) {
    setCounts(1, 0, 1);
    AllocateNetworkArrays();
    EXPECT_NO_THROW(InitPipeLayout(0));
    // Index 1 equals the array size of 1, so it is rejected with std::out_of_range.
    EXPECT_THROW(InitPipeLayout(1), std::out_of_range);
}

// ---- Defaults of the initialising operations ----------------------------------

TEST_F(ModelArrays, InitPipeLayoutSetsTheDefaultsButLeavesTheNeighbourLists) {
    setCounts(1, 0, 1);
    AllocateNetworkArrays();
    fillAll();
    const PipeLayoutType before = PipeLayout[0];
    InitPipeLayout(0);
    // Fields that are not named must be zero afterwards. The neighbour lists and their counts keep
    // the filled pattern, and the three mark lists are zeroed rather than set to -1.
    expectFields(PipeLayout[0], before,
                 {{"PipeType", "G"},
                  {"PipeID", "-1"},
                  {"UpNodeIDno", "-1"},
                  {"DwNodeIDno", "-1"},
                  {"HDownDropToPipe", "-1"},
                  {"EnergyLossToPipe", "-1"},
                  {"sigmaConc", "2400000"},
                  {"Age", "1"},
                  {"FlowQdivider", "1"},
                  {"CountFlowDividing", "1"},
                  // zero here; ResetPipeLinks gives the -1 marks
                  {"HasUpstrDrop", kZero21},
                  {"HasUpstreamAngel", kZero21},
                  {"AngelToUpstrPipe", kZero21},
                  // left as they are
                  {"PipeMaterial", kKept},
                  {"UpStrPipes", kKept},
                  {"DwStrPipes", kKept},
                  {"UpStrPipeNo", kKept},
                  {"DwStrPipeNo", kKept},
                  {"DivPipes", kKept}},
                 kZero, "InitPipeLayout");
}

TEST_F(ModelArrays, ResetPipeLinksMarksTheListsEmptyAndClearsTheHydraulics) {
    setCounts(2, 0, 2);
    AllocateNetworkArrays();
    fillAll();
    // Copies taken before the reset, from pipe 1 and step 2, which is the last of its 3 entries.
    const PipeLayoutType pipeBefore = PipeLayout[1];
    const PipeFlowParType flowBefore = PipeFlowPar[1][2];
    const WaterHydraulicsType waterBefore = WaterHydraulics[1][2];
    const GasHydraulicsType gasBefore = GasHydraulics[1][2];
    ResetPipeLinks();
    // Only the four mark lists change to -1; every other PipeLayout field keeps its pattern.
    expectFields(PipeLayout[1], pipeBefore,
                 {{"HasUpstrDrop", kMinus1x21},
                  {"HasUpstreamAngel", kMinus1x21},
                  {"DivPipes", kMinus1x21},
                  {"AngelToUpstrPipe", kMinus1x21}},
                 kKept, "ResetPipeLinks");
    expectFields(PipeFlowPar[1][2], flowBefore, {{"dx", kZero}, {"dt", kZero}, {"dtGas", kZero}, {"KLa_O2", kZero}},
                 kKept, "PipeFlowPar");
    expectFields(WaterHydraulics[1][2], waterBefore,
                 {{"Qw", kZero}, {"Aw", kZero}, {"Br", kZero}, {"PeriW", kZero}, {"y_n", kZero}, {"Vw", kZero},
                  {"h0_Dw", kZero}, {"h0_Up", kZero}, {"Fr_Up", kZero}, {"Fr_Dw", kZero}, {"VolWater", kZero},
                  {"ResidenceTimeW", kZero}, {"IsFlowingFull", kZero}, {"HasBW", kZero}, {"HasSignificantBW", kZero},
                  {"RestrictionAffected", kZero}, {"HydJump", kZero}},
                 kKept, "WaterHydraulics");
    expectFields(GasHydraulics[1][2], gasBefore, {{"Qg", kZero}, {"Ag", kZero}, {"PeriC", kZero}, {"vg", kZero}},
                 kKept, "GasHydraulics");
    // Every check code changes from the 7 written by fillAll back to 0.
    for (const auto& codes : PipeCheckCodes)
        for (const auto c : codes) EXPECT_EQ(c, 0u);
}

TEST_F(ModelArrays, NewPipeAfterInitNetworkData) {
    setCounts(2, 0, 1);
    InitNetworkData();
    // The record is compared with a zero record. On a newly sized pipe, fields that are not named
    // therefore read as zero, just as kZero would show.
    const PipeLayoutType zero{};
    // InitNetworkData must give a new pipe both the InitPipeLayout defaults and the -1 marks that
    // ResetPipeLinks writes.
    expectFields(PipeLayout[1], zero,
                 {{"PipeType", "G"}, {"PipeID", "-1"}, {"UpNodeIDno", "-1"}, {"DwNodeIDno", "-1"},
                  {"HDownDropToPipe", "-1"}, {"EnergyLossToPipe", "-1"}, {"sigmaConc", "2400000"}, {"Age", "1"},
                  {"FlowQdivider", "1"}, {"CountFlowDividing", "1"}, {"HasUpstrDrop", kMinus1x21},
                  {"HasUpstreamAngel", kMinus1x21}, {"DivPipes", kMinus1x21}, {"AngelToUpstrPipe", kMinus1x21}},
                 kZero, "InitNetworkData");
}

TEST_F(ModelArrays, ResetPipeLoadedParTakesTheVentPressureOfTheParameterSet) {
    setCounts(1, 0, 2);
    AllocateNetworkArrays();
    fillAll();
    // 101325.0 is written by formatField as "101325", which is the text that the BKpUp and BKpDw
    // fields must show.
    ParSetRecord.VentPatm = 101325.0;
    const PipeLoadedParType before = PipeLoadedPar[0][2];
    ResetPipeLoadedPar();
    for (const auto& e : PipeLoadedPar[0]) {
        expectFields(e, before,
                     {{"BKQg", kZero}, {"BKVg", kZero}, {"GooseNeckQg", kZero}, {"BKpUp", "101325"},
                      {"BKpDw", "101325"}, {"BKQgLoaded", "false"}, {"BKVgLoaded", "false"},
                      {"BKpUpLoaded", "false"}, {"BKpDwLoaded", "false"}},
                     kKept, "ResetPipeLoadedPar");
    }
}

TEST_F(ModelArrays, ResetCstartFlagsClearsOnlyTheRestrictionState) {
    setCounts(2, 0, 1);
    AllocatePipeStateArrays();
    fillAll();
    // Only the two flags and the two flows change; fields such as Qrestriction keep their pattern.
    const VarParCstartType before = VarParCstart[1][1];
    ResetCstartFlags();
    expectFields(VarParCstart[1][1], before,
                 {{"DoneStoreRestric", "false"}, {"ISrestricted", "false"}, {"Qunrestricted", "0"},
                  {"QfromDividedNode", "0"}},
                 kKept, "ResetCstartFlags");
}

TEST_F(ModelArrays, ResetPipeVarKeepsInflowPhAndTheMatterFlag) {
    setCounts(2, 0, 2);
    AllocateNetworkArrays();
    AllocatePipeStateArrays();
    fillAll();
    const PipeVarType varBefore = PipeVar[1];
    const VarParCstartType cBefore = VarParCstart[1][2];
    ResetPipeVar();
    // In PipeVar every field except SomeMatterLoaded goes to zero. In VarParCstart only the listed
    // fields keep their values.
    expectFields(PipeVar[1], varBefore, {{"SomeMatterLoaded", kKept}}, kZero, "PipeVar");
    expectFields(VarParCstart[1][2], cBefore,
                 {{"time", kKept}, {"Qw", kKept}, {"pH", kKept}, {"i", kKept}, {"j", kKept},
                  {"DoneStoreRestric", kKept}, {"ISrestricted", kKept}, {"Qunrestricted", kKept},
                  {"Qrestriction", kKept}, {"Hweir", kKept}, {"HweirLoaded", kKept}, {"QfromDividedNode", kKept},
                  {"RestrictionLoaded", kKept}, {"FlowDivider", kKept}, {"FlowDividerLoaded", kKept}},
                 kZero, "VarParCstart");
}

TEST_F(ModelArrays, AllocatePipeStateArraysStartsFromZero) {
    setCounts(2, 0, 1);
    AllocatePipeStateArrays();
    fillAll();
    // A second allocation must not keep the filled values; every entry of each 2-entry row
    // compares equal to a zero record.
    AllocatePipeStateArrays();
    const VarParCstartType zc{};
    const VarParEndType ze{};
    const VarParCstartPlotType zp{};
    for (std::size_t p = 0; p < 2; ++p)
        for (std::size_t t = 0; t < 2; ++t) {
            EXPECT_EQ(std::memcmp(&VarParCstart[p][t], &zc, sizeof zc), 0);
            EXPECT_EQ(std::memcmp(&VarParEnd[p][t], &ze, sizeof ze), 0);
            EXPECT_EQ(std::memcmp(&VarParCstartPlot[p][t], &zp, sizeof zp), 0);
        }
}

TEST_F(ModelArrays, AllocateNodeVariedClearsAirAndVentsButLeavesTheWaterBalance) {
    setCounts(0, 2, 2);
    NodeFixed.resize(2);
    // Two nodes with one step each. AllocateNodeVaried has to grow each row to nSteps = 2.
    NodeVaried.assign(2, 1);
    fillAll();
    const NodeFixedType fixedBefore = NodeFixed[1];
    const NodeVariedType variedBefore = NodeVaried[1][0];
    AllocateNodeVaried();
    ASSERT_EQ(NodeVaried[1].size(), 2u);
    // AllocateNodeVaried resets the vent fields to -1 or false and also applies the
    // ResetNodeStates resets. Zinv is expected to read as whatever ZinvOrig held before the call.
    expectFields(NodeFixed[1], fixedBefore,
                 {{"Avent", "-1"}, {"Zvent", "-1"}, {"ZventMin", "-1"}, {"Cdvent", "-1"}, {"Patm", "-1"},
                  {"VentType", "0"}, {"VentTypeOld", "0"}, {"BreakNode", "false"}, {"EditedNode", "false"},
                  {"BKloaded", "false"},
                  // ResetNodeStates
                  {"Zinv", formatField(*findField(fieldsOf<NodeFixedType>(), "ZinvOrig"), &fixedBefore)},
                  {"Zroof", "0"}, {"Shape", ""}, {"Material", ""}, {"Corrodible", "false"}, {"ZinvLoaded", "false"},
                  {"ZwaterLoaded", "false"}, {"ZroofLoaded", "false"}, {"Vtot", "0"}, {"width", "0"},
                  {"length", "0"}, {"NodeShape", "0"}},
                 kKept, "NodeFixed");
    // The node's ID is expected to hold its current value, and the two gas lists are set to -1
    // marks. Everything not listed here must be zero.
    const std::map<std::string, std::string> kept = {
        {"ID", std::to_string(NodeFixed[1].ID)},
        {"pO2g", kKept}, {"pNH3g", kKept}, // not among the cleared partial pressures
        {"QwToNode", kKept}, {"QwFrNode", kKept}, {"QwToNodePipes", kKept}, {"QwFrNodePipes", kKept},
        {"nQwTo", kKept}, {"nQwFr", kKept},
        {"QgToNodePipes", kMinus1x21}, {"QgFrNodePipes", kMinus1x21}};
    expectFields(NodeVaried[1][0], variedBefore, kept, kZero, "NodeVaried kept step");
    // the new step: zero where kept, the same resets elsewhere
    const NodeVariedType zero{};
    // For the added step the kept water-balance fields are zero, because there was nothing to
    // keep, while the ID and the -1 gas lists are written as for the kept step.
    auto fresh = kept;
    for (const char* f : {"pO2g", "pNH3g", "QwToNode", "QwFrNode", "QwToNodePipes", "QwFrNodePipes", "nQwTo", "nQwFr"})
        fresh[f] = kZero;
    expectFields(NodeVaried[1][1], zero, fresh, kZero, "NodeVaried new step");
}

TEST_F(ModelArrays, ResetNodeStatesForgetsThePreviousNodeFile) {
    setCounts(0, 1, 3);
    NodeFixed.resize(1);
    NodeVaried.assign(1, 3);
    fillAll();
    const NodeFixedType fixedBefore = NodeFixed[0];
    const NodeVariedType variedBefore = NodeVaried[0][2];
    ResetNodeStates();
    // This direct check shows that Zinv really holds ZinvOrig's value, beyond the two fields
    // formatting alike.
    EXPECT_EQ(NodeFixed[0].Zinv, fixedBefore.ZinvOrig);
    expectFields(NodeFixed[0], fixedBefore,
                 {{"Zinv", formatField(*findField(fieldsOf<NodeFixedType>(), "ZinvOrig"), &fixedBefore)},
                  {"Zroof", "0"}, {"Shape", ""}, {"Material", ""}, {"Corrodible", "false"}, {"ZinvLoaded", "false"},
                  {"ZwaterLoaded", "false"}, {"ZroofLoaded", "false"}, {"Vtot", "0"}, {"width", "0"},
                  {"length", "0"}, {"NodeShape", "0"}},
                 kKept, "NodeFixed");
    // Only these four fields of the step's state go to 0; the rest keep their pattern.
    expectFields(NodeVaried[0][2], variedBefore,
                 {{"Zwater", "0"}, {"Vwat", "0"}, {"GooseQg", "0"}, {"NodeKLa", "0"}}, kKept, "NodeVaried");
}

// ---- Message lists and fixed lists --------------------------------------------

TEST_F(ModelArrays, ClearedMessageListsDoNotComeBackAsBlankLines) {
    networkProblems().append("first");
    networkProblems().append("second");
    flowInfo().append("summary");
    ASSERT_EQ(NetworkProblemCount, 2u);
    // ClearNetworkArrays followed by AllocateNetworkArrays must leave both lists and their
    // counters empty. A later append must then land in slot 0, with no blank lines before it.
    ClearNetworkArrays();
    AllocateNetworkArrays();
    EXPECT_EQ(NetworkProblemCount, 0u);
    EXPECT_TRUE(NetworkProblemLog.empty());
    EXPECT_EQ(FlowInfoCount, 0u);
    EXPECT_TRUE(FlowInfoLog.empty());
    networkProblems().append("third");
    EXPECT_EQ(NetworkProblemLog, std::vector<std::string>{"third"});
}

TEST_F(ModelArrays, InitNetworkDataEmptiesEveryMessageList) {
    for (const MessageList& l : {networkInfo(), networkProblems(), flowInfo(), flowProblems(),
                                 circularFlowMessages(), runWarnings()})
        l.append("line");
    InitNetworkData();
    for (const MessageList& l : {networkInfo(), networkProblems(), flowInfo(), flowProblems(),
                                 circularFlowMessages(), runWarnings()}) {
        EXPECT_EQ(l.count, 0u);
        EXPECT_TRUE(l.lines.empty());
    }
}

TEST_F(ModelArrays, AFullNeighbourListKeepsItsEntriesAndReportsTheRest) {
    PipeLayoutType p{};
    p.UpStrPipes.fill(-1);
    p.DwStrPipes.fill(-1);
    for (std::int32_t k = 0; k < 21; ++k)
        ASSERT_TRUE(appendToList(p.UpStrPipes, p.UpStrPipeNo, 100 + k, networkProblems(), "Pipe P7", "UpStrPipes"));
    EXPECT_FALSE(appendToList(p.UpStrPipes, p.UpStrPipeNo, 999, networkProblems(), "Pipe P7", "UpStrPipes"));
    EXPECT_EQ(p.UpStrPipeNo, 21);
    EXPECT_EQ(p.UpStrPipes[20], 120);
    EXPECT_EQ(p.DwStrPipes, (std::array<std::int32_t, 21>{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                             -1, -1, -1, -1, -1, -1, -1}));
    // The count of the next list stays 0 after the overflow.
    EXPECT_EQ(p.DwStrPipeNo, 0); // the byte after the list is untouched
    ASSERT_EQ(NetworkProblemCount, 1u);
    EXPECT_NE(NetworkProblemLog[0].find("Pipe P7"), std::string::npos);
    EXPECT_NE(NetworkProblemLog[0].find("UpStrPipes"), std::string::npos);
    EXPECT_NE(NetworkProblemLog[0].find("999"), std::string::npos);

    // a list with a Cardinal count
    std::array<std::int32_t, 21> div{};
    std::uint32_t count = 21;
    // A list that already has a Cardinal count of 21 is full. The overflow goes to the message
    // list passed in, here runWarnings.
    EXPECT_FALSE(appendToList(div, count, 5, runWarnings(), "Node N", "DivPipes"));
    EXPECT_EQ(count, 21u);
    EXPECT_EQ(RunWarningsCount, 1u);
}

TEST_F(ModelArrays, AFullEndMarkedListKeepsItsEntriesAndReportsTheRest) {
    PipeLayoutType p{};
    p.HasUpstrDrop.fill(-1);
    for (int k = 0; k < 21; ++k)
        EXPECT_EQ(appendToEndMarkedList(p.HasUpstrDrop, 10 + k, networkProblems(), "Pipe P1", "HasUpstrDrop"), k);
    EXPECT_EQ(appendToEndMarkedList(p.HasUpstrDrop, 77, networkProblems(), "Pipe P1", "HasUpstrDrop"), -1);
    EXPECT_EQ(p.HasUpstrDrop[20], 30);
    // The zero-filled list that follows keeps all zeros, so the full list did not spill into it.
    EXPECT_EQ(p.HasUpstreamAngel, (std::array<std::int32_t, 21>{})); // the next list is untouched
    EXPECT_EQ(NetworkProblemCount, 1u);
}

// ---- NodeNameList ------------------------------------------------------------------

TEST(NodeNameListTest, PositionsFollowTheCaseInsensitiveOrder) {
    // add returns true only for a new name, and indexOf gives the position in the case-insensitive
    // order, or -1 when the name is absent.
    SortedNameList l;
    EXPECT_TRUE(l.add("b"));
    EXPECT_TRUE(l.add("A"));
    EXPECT_TRUE(l.add("C"));
    EXPECT_EQ(l.indexOf("A"), 0);
    EXPECT_EQ(l.indexOf("b"), 1);
    EXPECT_EQ(l.indexOf("c"), 2);
    EXPECT_EQ(l.indexOf("d"), -1);
    EXPECT_TRUE(l.add("a_1")); // "_" sorts before the letters
    // "a_1" sorts after "A" because "a" is its prefix, and before "b"; case is ignored in the
    // lookup.
    EXPECT_EQ(l.indexOf("A_1"), 1);
    EXPECT_EQ(l[1], "a_1");
}

TEST(NodeNameListTest, NamesDifferingOnlyInCaseAreOneNode) {
    SortedNameList l;
    EXPECT_TRUE(l.add("mh1"));
    EXPECT_FALSE(l.add("MH1"));
    EXPECT_EQ(l.size(), 1u);
    // A repeat that differs only in case is rejected, and the first spelling is what the list
    // keeps.
    EXPECT_EQ(l[0], "mh1"); // written as where it was met first
    // Only A..Z fold: the order must not depend on a locale's idea of letters.
    EXPECT_TRUE(l.add("\xC4rger"));  // "Ärger" in Windows-1252
    EXPECT_TRUE(l.add("\xE4rger"));  // "ärger"
    EXPECT_EQ(l.indexOf("\xC4RGER"), l.indexOf("\xC4rger"));
    EXPECT_NE(l.indexOf("\xC4rger"), l.indexOf("\xE4rger"));
    EXPECT_TRUE(l.add("_x"));
    // For "_x" to come first, letters must fold to lowercase. '_' (0x5F) is below 'a' (0x61) but
    // above 'A' (0x41).
    EXPECT_EQ(l[0], "_x") << "'_' (0x5F) sorts before the letters once they are folded";
}

TEST_F(ModelArrays, RebuildNodeNameListFollowsNodeFixed) {
    NodeFixed.resize(3);
    NodeFixed[0].Name = "A";
    NodeFixed[1].Name = "b";
    NodeFixed[2].Name = "C";
    // A name left over in the global list must be gone after the rebuild.
    NodeNameList.add("stale");
    rebuildNodeNameList();
    ASSERT_EQ(NodeNameList.size(), 3u);
    // For these names the sorted order matches the NodeFixed order, so each name's position equals
    // its node index.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(NodeNameList.indexOf(NodeFixed[i].Name.view()), i);
    EXPECT_EQ(NodeNameList.indexOf("stale"), -1);
}

} // namespace
