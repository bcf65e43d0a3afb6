// The shared edit operations: appends and removals move every per-pipe row
// with its pipe, the nodes keep unique IDs and their NodeVaried rows, every
// stored index follows, each edit is all or nothing, and random sequences of
// edits keep the invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "editing/JoinAndConnect.h"
#include "editing/LayoutEdits.h"
#include "editing/NetworkEdits.h"
#include "support/ChainNetwork.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "model/ParameterTable.h"

namespace corvane::editing {
namespace {

using model::liveModel;

void buildNetwork(std::size_t pipes, std::size_t steps) { testing::buildChainNetwork(pipes, steps); }

// Writes `tag` into the first bytes of pipe `row` of every array.
void tagRow(std::size_t row, std::uint32_t tag) {
    for (const PipeArray& a : pipeArrays()) {
        if (std::string_view(a.name) == "PipeLayout" || a.rows(liveModel()) <= row) continue; // PipeID tags PipeLayout
        auto bytes = a.rowBytes(liveModel(), row);
        if (bytes.size() < sizeof tag) continue; // a new pipe's empty GasWater row
        std::memcpy(bytes.data(), &tag, sizeof tag);
    }
}

std::uint32_t tagOf(const PipeArray& a, std::size_t row) {
    if (std::string_view(a.name) == "PipeLayout")
        return static_cast<std::uint32_t>(liveModel().PipeLayout[row].PipeID);
    std::uint32_t tag = 0;
    std::memcpy(&tag, a.rowBytes(liveModel(), row).data(), sizeof tag);
    return tag;
}

// Every row of every array carries its pipe's PipeID.
void expectTagsWithPipes() {
    auto& m = liveModel();
    for (std::size_t i = 0; i < m.PipeLayout.size(); ++i)
        for (const PipeArray& a : pipeArrays())
            if (a.rows(m) > 0 && a.rowBytes(m, i).size() >= sizeof(std::uint32_t)) {
                ASSERT_EQ(tagOf(a, i), static_cast<std::uint32_t>(m.PipeLayout[i].PipeID)) << a.name;
            }
}

// What an edit may change: every row of every per-pipe array byte for byte,
// the counts and every stored pipe index.
struct ModelSnapshot {
    std::vector<std::vector<std::vector<std::byte>>> rows; // [array][row] bytes
    std::uint32_t nPipes = 0;
    model::NetworkEditState editState{};
    double hydraulicsStamp = 0;
    std::vector<std::uint32_t> calcOrder;
    std::uint32_t orderedPipeCount = 0;
    std::vector<std::uint32_t> dosedPipes;
    std::vector<std::int32_t> picks;
    std::vector<std::int32_t> flowPath;
    std::vector<std::uint32_t> deleteList;
    bool operator==(const ModelSnapshot&) const = default;
};

ModelSnapshot snapshot() {
    auto& m = liveModel();
    ModelSnapshot s;
    for (const PipeArray& a : pipeArrays()) {
        auto& rows = s.rows.emplace_back();
        for (std::size_t i = 0; i < a.rows(m); ++i) {
            const auto bytes = a.rowBytes(m, i);
            rows.emplace_back(bytes.begin(), bytes.end());
        }
    }
    s.nPipes = m.ProjectSetupRecord.nPipes;
    s.editState = m.EditState;
    s.hydraulicsStamp = m.ProjectSetupRecord.HydraulicsStamp;
    s.calcOrder.assign(m.CalcOrder.begin(), m.CalcOrder.end());
    s.orderedPipeCount = m.orderedPipeCount;
    for (const auto& d : m.DosingPoints) s.dosedPipes.push_back(d.n);
    s.picks = {map::PickedPipe, map::SelectedPipe, map::FlowPathFromPipe, map::FlowPathToPipe};
    s.flowPath = map::FlowPath;
    for (const auto& d : PipesToDelete) s.deleteList.push_back(d.n);
    return s;
}

void tagAll() {
    for (std::size_t i = 0; i < liveModel().PipeLayout.size(); ++i)
        tagRow(i, static_cast<std::uint32_t>(liveModel().PipeLayout[i].PipeID));
}

TEST(NetworkEdits, RemovingASetMovesEveryRowWithItsPipe) {
    buildNetwork(10, 4);
    tagAll();
    liveModel().DosingPoints.resize(2);
    liveModel().DosingPoints[0].n = 5;
    liveModel().DosingPoints[1].n = 8;
    map::PickedPipe = 9;
    map::FlowPath = {2, 3, 4};
    map::FlowPathShown = true;
    ASSERT_TRUE(RemovePipes({3, 7, 5}));
    auto& m = liveModel();
    EXPECT_EQ(m.ProjectSetupRecord.nPipes, 7u);
    std::vector<std::int32_t> ids;
    for (const auto& p : m.PipeLayout) ids.push_back(p.PipeID);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{0, 1, 2, 4, 6, 8, 9}));
    expectTagsWithPipes();
    ASSERT_EQ(m.DosingPoints.size(), 1u); // the point on pipe 5 went with it
    EXPECT_EQ(m.DosingPoints[0].n, 5u);
    EXPECT_EQ(map::PickedPipe, 6);
    EXPECT_TRUE(map::FlowPath.empty());
    EXPECT_FALSE(map::FlowPathShown);
    EXPECT_EQ(m.orderedPipeCount, 7u);
    EXPECT_EQ(m.EditState, model::NetworkEditState::Structure);
    EXPECT_TRUE(checkNetworkInvariants(m).empty());
}

TEST(NetworkEdits, AppendAndRemoveCases) {
    buildNetwork(3, 3);
    tagAll();
    // From the edit buffer: the new pipe gets its index as PipeID, zero rows.
    EditBuffer = liveModel().PipeLayout[1];
    EditBuffer.PipeName.assign("New");
    // A built pipe has no neighbours until the network is derived again.
    EditBuffer.UpStrPipes.fill(-1);
    EditBuffer.DwStrPipes.fill(-1);
    EditBuffer.UpStrPipeNo = EditBuffer.DwStrPipeNo = 0;
    ASSERT_TRUE(AppendPipes(1));
    auto& m = liveModel();
    ASSERT_EQ(m.PipeLayout.size(), 4u);
    EXPECT_EQ(m.PipeLayout[3].PipeID, 3);
    EXPECT_EQ(m.PipeLayout[3].PipeName.str(), "New");
    EXPECT_EQ(m.WaterHydraulics[3][0].Qw, 0.0);
    // The split: copies of one pipe, its PipeID kept.
    ASSERT_TRUE(AppendPipes(2, 0));
    EXPECT_EQ(m.PipeLayout.size(), 6u);
    EXPECT_EQ(m.PipeLayout[5].PipeID, 0);
    EXPECT_FALSE(AppendPipes(1, 6));
    EXPECT_FALSE(RemovePipeAt(6));
    // Pipe 0 removed: every row moves down, PipeIDs stay.
    ASSERT_TRUE(RemovePipeAt(0));
    EXPECT_EQ(m.PipeLayout[0].PipeID, 1);
    for (std::int32_t p = 4; p >= 0; --p) ASSERT_TRUE(RemovePipeAt(p));
    EXPECT_EQ(m.ProjectSetupRecord.nPipes, 0u);
    EXPECT_TRUE(checkNetworkInvariants(m).empty());
    ASSERT_TRUE(AppendPipes(1));
    EXPECT_EQ(m.PipeLayout.size(), 1u);
    const auto problems = checkNetworkInvariants(m);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(NetworkEdits, AFailedAllocationLeavesTheModelAsItWas) {
    for (std::int32_t failAt = 0;; ++failAt) {
        buildNetwork(5, 3);
        tagAll();
        const ModelSnapshot before = snapshot();
        FailReservationAt = failAt;
        bool threw = false;
        try {
            AppendPipes(3, 1);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        FailReservationAt = -1;
        if (!threw) break; // every reservation has been failed once
        EXPECT_TRUE(snapshot() == before) << "reservation " << failAt;
        const auto& m = liveModel();
        EXPECT_EQ(m.ProjectSetupRecord.nPipes, before.nPipes);
        EXPECT_EQ(m.EditState, before.editState);
        for (const PipeArray& a : pipeArrays()) EXPECT_EQ(a.rows(liveModel()), 5u) << a.name << " at " << failAt;
        expectTagsWithPipes();
    }
}

TEST(NetworkEdits, AFailedAllocationOfARemovalLeavesTheModelAsItWas) {
    std::int32_t failures = 0;
    for (std::int32_t failAt = 0;; ++failAt) {
        buildNetwork(6, 3);
        tagAll();
        auto& m = liveModel();
        m.DosingPoints.resize(2);
        m.DosingPoints[0].n = 1;
        m.DosingPoints[1].n = 4;
        map::PickedPipe = 5;
        map::SelectedPipe = 3;
        map::FlowPath = {0, 1, 2};
        PipesToDelete = {{1, -1, -1, -1, false}, {3, -1, -1, -1, false}, {5, -1, -1, -1, false}};
        PipesToDeleteCount = 3;
        const ModelSnapshot before = snapshot();
        FailReservationAt = failAt;
        bool threw = false;
        try {
            RemoveListedPipes();
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        FailReservationAt = -1;
        if (!threw) {
            EXPECT_EQ(m.ProjectSetupRecord.nPipes, 3u); // the removal itself went through
            break;
        }
        ++failures;
        EXPECT_TRUE(snapshot() == before) << "allocation " << failAt;
        expectTagsWithPipes();
    }
    EXPECT_GT(failures, 0);
    map::FlowPath.clear();
    map::PickedPipe = map::SelectedPipe = -1;
}

TEST(NetworkEdits, NodesKeepUniqueIdsAndTheirRows) {
    buildNetwork(2, 3);
    auto& m = liveModel();
    m.NodeVaried[2][0].SF = 7.0;
    m.NodeCallouts.resize(1);
    m.NodeCallouts[0].PositionInNodeFile = 2;
    EXPECT_TRUE(AppendNode("", 0, 0).has_value());
    EXPECT_TRUE(AppendNode("n1", 0, 0).has_value()); // case ignored
    ASSERT_FALSE(AppendNode("Lone", 5, 6).has_value());
    EXPECT_EQ(m.NodeFixed.back().ID, 3u);
    EXPECT_EQ(m.NodeVaried.size(), 4u);
    EXPECT_TRUE(RemoveNodeAt(1).has_value()); // pipes use it
    // Remove the unused new node, then make the last node unused and remove it.
    ASSERT_FALSE(RemoveNodeAt(3).has_value());
    ASSERT_TRUE(RemovePipeAt(0));
    ASSERT_FALSE(RemoveNodeAt(0).has_value());
    EXPECT_EQ(m.NodeFixed[0].Name.str(), "N1");
    EXPECT_EQ(m.NodeVaried[1][0].SF, 7.0); // node N2's row moved with it
    EXPECT_EQ(m.NodeCallouts[0].PositionInNodeFile, 1u);
    ASSERT_FALSE(AppendNode("Next", 0, 0).has_value());
    EXPECT_EQ(m.NodeFixed.back().ID, 3u); // largest ID + 1, not the index
    EXPECT_TRUE(checkNetworkInvariants(m).empty());
}

TEST(NetworkEdits, TheCheckerNamesEachBrokenInvariant) {
    const struct {
        const char* problem;
        void (*breakIt)(model::ModelData&);
    } cases[] = {
        {"Node ID 0 repeats", [](model::ModelData& m) { m.NodeFixed[3].ID = 0; }},            // out of order
        {"Node ID 1 repeats", [](model::ModelData& m) { m.NodeFixed[2].ID = 1; }},            // equal neighbours
        {"Node name \"n1\" repeats", [](model::ModelData& m) { m.NodeFixed[3].Name.assign("N1"); }},
        {"Node name \"n2\" repeats", [](model::ModelData& m) { m.NodeFixed[0].Name.assign("n2"); }}, // case ignored
        {"Pipe 1 names node ID 99, which no node has", [](model::ModelData& m) { m.PipeLayout[1].DwNodeIDno = 99; }},
        {"PipeVar holds 2 rows for 3 pipes", [](model::ModelData& m) { m.PipeVar.pop_back(); }},
        {"NodeVaried holds 3 rows for 4 nodes", [](model::ModelData& m) { m.NodeVaried.resize(3, 2); }},
        {"CalcOrder names pipe 7", [](model::ModelData& m) { m.CalcOrder[0] = 7; }},
    };
    for (const auto& c : cases) {
        buildNetwork(3, 2);
        auto& m = liveModel();
        ASSERT_TRUE(checkNetworkInvariants(m).empty());
        c.breakIt(m);
        const auto problems = checkNetworkInvariants(m);
        EXPECT_NE(std::find(problems.begin(), problems.end(), std::string(c.problem)), problems.end())
            << c.problem << " among " << ::testing::PrintToString(problems);
    }
}

// The checker, given the ends' agreement taken before an edit, names each
// end the edit made differ from its node, and only those.
TEST(NetworkEdits, TheCheckerNamesEndsAnEditMadeDifferFromTheirNodes) {
    const struct {
        const char* what;
        void (*edit)(model::ModelData&);
        std::vector<std::string> problems;
    } cases[] = {
        {"an end renamed", [](model::ModelData& m) { m.PipeLayout[1].DwNodeName.assign("N7"); },
         {"Pipe 1 \"P1\": its downstream end names \"N7\", its node is \"N2\""}},
        {"an end moved to another node by ID only", [](model::ModelData& m) { m.PipeLayout[0].UpNodeIDno = 3; },
         {"Pipe 0 \"P0\": its upstream end names \"N0\", its node is \"N3\""}},
        {"a node renamed under two ends", [](model::ModelData& m) { m.NodeFixed[1].Name.assign("M1"); },
         {"Pipe 0 \"P0\": its downstream end names \"N1\", its node is \"M1\"",
          "Pipe 1 \"P1\": its upstream end names \"N1\", its node is \"M1\""}},
        {"the case of a name changed", [](model::ModelData& m) { m.PipeLayout[2].UpNodeName.assign("n2"); }, {}},
        {"the pipes reordered", [](model::ModelData&) { ASSERT_TRUE(RemovePipeAt(0)); }, {}},
        {"an end that differed already", [](model::ModelData& m) { m.PipeLayout[2].DwNodeName.assign("Z"); }, {}},
    };
    for (const auto& c : cases) {
        buildNetwork(3, 1);
        auto& m = liveModel();
        m.PipeLayout[2].DwNodeName.assign("Y"); // differs before any edit
        const EndNameAgreement agreed = snapshotEndNames(m);
        c.edit(m);
        std::vector<std::string> found;
        for (const auto& problem : checkNetworkInvariants(m, &agreed))
            if (problem.find(" end names ") != std::string::npos) found.push_back(problem);
        EXPECT_EQ(found, c.problems) << c.what;
    }
}

TEST(NetworkEdits, ChangedValueRoundsHalfToEven) {
    struct Case {
        double before, after;
        int decimals;
        bool changed;
    };
    const Case cases[] = {
        {1.125, 1.12, 2, false},   // ties to the even neighbour: 1.12 both
        {1.135, 1.14, 2, false},   // 1.135 rounds up to 1.14
        {1.0, 1.004, 2, false},    {1.0, 1.006, 2, true},
        {2.00005, 2.0, 4, false},  {2.00015, 2.0002, 4, false},
        {0.0000025, 0.000002, 6, false}, {0.001, 0.0010011, 6, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueChanged(c.before, c.after, c.decimals), c.changed) << c.before << " " << c.after;
    buildNetwork(1, 1);
    auto& pipe = liveModel().PipeLayout[0];
    setPipeValue(pipe, pipe.UpX, pipe.UpX + 0.001, 2, pipe.ModUpX);
    EXPECT_FALSE(static_cast<bool>(pipe.ModUpX.value));
    EXPECT_EQ(liveModel().EditState, model::NetworkEditState::Values);
    setPipeValue(pipe, pipe.UpX, pipe.UpX + 0.01, 2, pipe.ModUpX);
    EXPECT_TRUE(pipe.ModUpX.value && pipe.ModEdited.value);
}

TEST(NetworkEdits, EveryPerPipeMemberIsInTheTable) {
    // The members of ModelData whose comment marks them [P] (one per pipe).
    std::ifstream header(CORVANE_SOURCE_DIR "/src/model/Globals.h");
    ASSERT_TRUE(header.good());
    const std::regex member(R"(^\s+[A-Za-z_:<>, \d]+\s+(\w+);\s+//\s*\[P\])");
    // Every pipe-by-step array is per pipe, whatever its comment says.
    const std::regex stepMember(R"(^\s+PipeStepArray<[\w:]+>\s+(\w+);)");
    std::set<std::string> named;
    for (const PipeArray& a : pipeArrays()) named.insert(a.name);
    std::string line;
    int found = 0;
    while (std::getline(header, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, member) && !std::regex_search(line, match, stepMember)) continue;
        ++found;
        const std::string name = match[1];
        if (name == "CalcOrder" || name == "NodeVaried") continue; // remapped as an ordering; per node
        EXPECT_TRUE(named.contains(name)) << name << " is missing from the per-pipe table";
    }
    EXPECT_GT(found, 20);
}

// Random sequences of pipe and node appends and removals keep every
// invariant and every row with its pipe.
TEST(NetworkEdits, RandomSequencesKeepTheInvariants) {
    std::mt19937 rng(20261212);
    int copies = 0; // names of appended copies
    for (int sequence = 0; sequence < 1000; ++sequence) {
        buildNetwork(std::uniform_int_distribution<std::size_t>(0, 12)(rng),
                     std::uniform_int_distribution<std::size_t>(3, 5)(rng));
        tagAll();
        for (int op = 0; op < 12; ++op) {
            auto& m = liveModel();
            const auto pipes = static_cast<std::int32_t>(m.PipeLayout.size());
            const auto nodes = static_cast<std::int32_t>(m.NodeFixed.size());
            const EndNameAgreement agreed = snapshotEndNames(m);
            switch (std::uniform_int_distribution<int>(0, 11)(rng)) {
            case 0:
                if (pipes > 0) RemovePipeAt(std::uniform_int_distribution<std::int32_t>(0, pipes - 1)(rng));
                break;
            case 1: {
                std::vector<std::int32_t> set;
                for (std::int32_t p = 0; p < pipes; ++p)
                    if (rng() % 3 == 0) set.push_back(p);
                RemovePipes(set);
                break;
            }
            case 2:
                // The copies are named afresh, as the split names its pieces.
                if (pipes > 0 && rng() % 2) {
                    AppendPipes(2, std::uniform_int_distribution<std::int32_t>(0, pipes - 1)(rng));
                    for (std::size_t k = m.PipeLayout.size() - 2; k < m.PipeLayout.size(); ++k)
                        m.PipeLayout[k].PipeName.assign("Copy" + std::to_string(++copies));
                } else {
                    EditBuffer = model::PipeLayoutType{};
                    EditBuffer.PipeName.assign("Copy" + std::to_string(++copies));
                    EditBuffer.UpNodeIDno = EditBuffer.DwNodeIDno = -1;
                    AppendPipes(1);
                    tagRow(m.PipeLayout.size() - 1, static_cast<std::uint32_t>(m.PipeLayout.back().PipeID));
                }
                break;
            case 3:
                AppendNode("X" + std::to_string(rng() % 20), 1.0, 2.0);
                break;
            case 5: // nodes inserted into a pipe, then the split
                if (pipes > 0) {
                    const std::int32_t p = std::uniform_int_distribution<std::int32_t>(0, pipes - 1)(rng);
                    auto& pipe = m.PipeLayout[static_cast<std::size_t>(p)];
                    pipe.UpX = 1, pipe.UpY = 3, pipe.DwX = 11, pipe.DwY = 3, pipe.Length = 10;
                    std::string name;
                    for (unsigned k = 0; k < 1 + rng() % 3; ++k)
                        InsertNodeIntoPipe(p, 1.5 + static_cast<double>(rng() % 9), 0, PipeLayer::Gravity, 0, name);
                    SplitPipes();
                    for (std::size_t i = static_cast<std::size_t>(pipes) - 1; i < m.PipeLayout.size(); ++i)
                        tagRow(i, static_cast<std::uint32_t>(m.PipeLayout[i].PipeID));
                }
                break;
            case 6:
                if (nodes > 0)
                    MoveNode(std::uniform_int_distribution<std::int32_t>(0, nodes - 1)(rng), static_cast<double>(rng() % 50),
                             static_cast<double>(rng() % 50));
                tagAll(); // the move re-grids its pipes, which rewrites their first PipeFlowPar step
                break;
            case 7: // a join of two pipes, either mode, any kind chosen
                if (pipes > 0) {
                    std::uniform_int_distribution<std::int32_t> any(0, pipes - 1);
                    JoinPipes(any(rng), any(rng), static_cast<std::uint8_t>(rng() % 2), static_cast<int>(rng() % 4) - 1);
                }
                break;
            case 8: // a new pipe between two nodes, with or without a cell that is no number
                if (nodes > 1) {
                    std::uniform_int_distribution<std::int32_t> any(0, nodes - 1);
                    const std::int32_t up = any(rng), dw = any(rng);
                    model::PipeLayoutType built;
                    if (!PopulateNewPipe(up, dw, connectSectionSource(up, dw), built)) {
                        auto cells = editCellsOf(built);
                        if (rng() % 4 == 0) cells.height = "abc";
                        CreateNewPipe(up, dw, cells, static_cast<int>(rng() % 3));
                    }
                }
                break;
            case 9:
                if (pipes > 0) SwapUpDwNodes(std::uniform_int_distribution<std::int32_t>(0, pipes - 1)(rng));
                break;
            case 10: // a save of one pipe with a changed width
                if (pipes > 0) {
                    const std::int32_t p = std::uniform_int_distribution<std::int32_t>(0, pipes - 1)(rng);
                    auto cells = editCellsOf(m.PipeLayout[static_cast<std::size_t>(p)]);
                    cells.width = std::to_string(rng() % 3);
                    SavePipeEdit(p, cells, static_cast<int>(rng() % 4) - 1);
                    tagAll(); // the save re-grids the pipe
                }
                break;
            case 11: // a stretch of the chain smoothed
                if (pipes > 2) {
                    std::vector<std::int32_t> path;
                    for (std::int32_t p = 0; p < pipes; ++p) path.push_back(p);
                    SmoothPipes(path, static_cast<std::int32_t>(rng() % static_cast<unsigned>(pipes)),
                                static_cast<std::int32_t>(rng() % static_cast<unsigned>(pipes)));
                }
                break;
            default:
                if (nodes > 0) RemoveNodeAt(std::uniform_int_distribution<std::int32_t>(0, nodes - 1)(rng));
                break;
            }
            const auto problems = checkNetworkInvariants(m, &agreed);
            ASSERT_TRUE(problems.empty()) << "sequence " << sequence << ": " << problems.front();
            // Split copies carry the zero rows of new pipes: tag them afresh.
            for (std::size_t i = 0; i < m.PipeLayout.size(); ++i)
                if (pipeArrays()[1].rows(m) > i && tagOf(pipeArrays()[1], i) == 0) tagRow(i, static_cast<std::uint32_t>(m.PipeLayout[i].PipeID));
            expectTagsWithPipes();
        }
    }
}

} // namespace
} // namespace corvane::editing

namespace corvane::editing {
namespace {

TEST(NetworkEdits, RegridPipeUsesTheStoredCellLengthBeforeTheFirstRun) {
    buildNetwork(1, 3);
    auto& m = liveModel();
    const int entry = model::parameterIndex("defaultdx");
    ASSERT_GE(entry, 0);
    m.ParSetRecord.Entries[static_cast<std::size_t>(entry)].Mean = 1.0;
    m.PipeFlowPar[0][1].dx = 7.0;
    struct Case {
        double drawn, length, dx;
        std::size_t cells;
    };
    const Case cases[] = {
        {0.0, 10.0, 10.0 / 11.0, 0}, // before a run: the stored 1 m
        {2.5, 10.0, 2.0, 8},         // after a run: the drawn 2.5 m, 5 cells + 3
        {2.5, 0.8, 0.2, 0},          // not longer than the stored length: a quarter
    };
    for (const Case& c : cases) {
        m.DxDefault = c.drawn;
        m.PipeLayout[0].Length = c.length;
        RegridPipe(0);
        EXPECT_DOUBLE_EQ(m.PipeFlowPar[0][0].dx, c.dx) << c.length;
        if (c.cells > 0) {
            EXPECT_EQ(m.GasWater[0].size(), c.cells);
        }
    }
    EXPECT_EQ(m.PipeFlowPar[0][1].dx, 7.0); // the other steps keep theirs
    EXPECT_EQ(m.EditState, model::NetworkEditState::Values);
}

} // namespace
} // namespace corvane::editing
