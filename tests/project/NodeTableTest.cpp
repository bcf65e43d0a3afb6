/*
 * Tests buildNodeTable, which numbers the distinct node names of a pipe layout and fills the pipes
 * and node table in place. Names differing only in ASCII case are one node; nodes are sorted by
 * their folded bytes, and each takes its place and level from the first pipe end naming it. Each
 * pipe gets lists of the pipes ending where it starts and starting where it ends, capped at 21.
 * Each node gets a list of nodes closer than 0.1 in X and Y, capped at 10, and every list that
 * overflows adds one counted message. A randomized test compares the build with pairwise scans
 * written out directly, and the last test drives the global-model wrappers and resets the globals
 * afterward.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/FixedLists.h"
#include "model/Globals.h"
#include "model/SortedNameList.h"
#include "project/NodeTable.h"

namespace {

using namespace corvane::project;
using corvane::model::MessageList;
using corvane::model::NodeFixedType;
using corvane::model::PipeLayoutType;
using corvane::model::SortedNameList;

// One pipe end: a node name and coordinates. The name is a raw pointer, so it must stay valid
// until pipe() has assigned it; callers passing c_str() of a temporary are covered because the
// temporary lives to the end of the full expression.
struct End {
    const char* node;
    double x, y, z;
};

// Value-initializes every other layout field; UpZ/DwZ are the end levels that become a node's
// ZinvOrig and, unless loaded, its Zinv.
PipeLayoutType pipe(const std::string& name, End up, End dw) {
    PipeLayoutType p{};
    p.PipeName = name;
    p.UpNodeName = std::string_view(up.node);
    p.DwNodeName = std::string_view(dw.node);
    p.UpX = up.x;
    p.UpY = up.y;
    p.UpZ = up.z;
    p.DwX = dw.x;
    p.DwY = dw.y;
    p.DwZ = dw.z;
    return p;
}

// Holds everything buildNodeTable fills in place: pipes gain node numbers and neighbour lists,
// nodes ends with one entry per node, names gets the sorted name list, and lines/count collect the
// overflow messages.
struct NodeTableInput {
    std::vector<PipeLayoutType> pipes;
    std::vector<NodeFixedType> nodes;
    SortedNameList names;
    std::vector<std::string> lines;
    std::uint32_t count = 0;

    // The MessageList writes into lines and count, which the tests read after build() returns the
    // node count.
    std::size_t build() { return buildNodeTable(pipes, nodes, names, MessageList{lines, count}); }
};

// Takes the first n slots of a fixed 21-slot list, n being the stored count, so the -1 slots past
// it are left out of comparisons.
std::vector<std::int32_t> listOf(const std::array<std::int32_t, 21>& list, std::size_t n) {
    return {list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n)};
}

// ---- Node order and first ends ---------------------------------------------------------

TEST(NodeTable, NodesAreNumberedInCaseInsensitiveOrder) {
    NodeTableInput t;
    // Folded, the names are a, b, c, so A=0, b=1, C=2: P1 runs 1->0 and P2 runs 0->2.
    t.pipes = {pipe("P1", {"b", 0, 0, 5}, {"A", 10, 0, 4}), pipe("P2", {"A", 10, 0, 4}, {"C", 20, 0, 3})};
    ASSERT_EQ(t.build(), 3u);
    const char* names[] = {"A", "b", "C"};
    for (std::uint32_t n = 0; n < 3; ++n) {
        EXPECT_EQ(t.nodes[n].Name.str(), names[n]);
        EXPECT_EQ(t.nodes[n].ID, n);
        EXPECT_EQ(t.names.indexOf(names[n]), static_cast<int>(n));
    }
    EXPECT_EQ(t.pipes[0].UpNodeIDno, 1);
    EXPECT_EQ(t.pipes[0].DwNodeIDno, 0);
    EXPECT_EQ(t.pipes[1].UpNodeIDno, 0);
    EXPECT_EQ(t.pipes[1].DwNodeIDno, 2);
    // P1 ends at A where P2 starts, so P2 (index 1) is its only downstream pipe; nothing ends at
    // b, so P1's upstream list stays empty.
    EXPECT_EQ(t.pipes[0].DwStrPipeNo, 1);
    EXPECT_EQ(t.pipes[0].DwStrPipes[0], 1);
    EXPECT_EQ(t.pipes[0].DwStrPipes[1], -1);
    EXPECT_EQ(t.pipes[1].UpStrPipeNo, 1);
    EXPECT_EQ(t.pipes[1].UpStrPipes[0], 0);
    EXPECT_EQ(t.pipes[0].UpStrPipeNo, 0);
    EXPECT_EQ(t.pipes[0].UpStrPipes[0], -1);
    EXPECT_EQ(t.count, 0u);
}

TEST(NodeTable, OrderIsBytewiseAfterFoldingNotTheLocale) {
    NodeTableInput t;
    // After folding, bytes decide: digits (0x30..) before "_" (0x5F) before the
    // letters (0x61..); "10" before "9"; "a" before its extension "A-2".
    t.pipes = {pipe("P", {"z1", 0, 0, 0}, {"_x", 0, 0, 0}), pipe("Q", {"A-2", 0, 0, 0}, {"a", 0, 0, 0}),
               pipe("R", {"10", 0, 0, 0}, {"9", 0, 0, 0})};
    t.build();
    std::vector<std::string> got;
    for (const NodeFixedType& n : t.nodes) got.push_back(n.Name.str());
    EXPECT_EQ(got, (std::vector<std::string>{"10", "9", "_x", "a", "A-2", "z1"}));
}

TEST(NodeTable, NamesDifferingInCaseAreOneNodeNamedAsFirstMet) {
    NodeTableInput t;
    // mh1 and MH1 fold alike, giving three nodes with mh1 first; P0's end (1,1,9) is met first, so
    // P1's (7,7,7) changes nothing.
    t.pipes = {pipe("P0", {"mh1", 1, 1, 9}, {"x", 0, 0, 0}), pipe("P1", {"y", 5, 5, 5}, {"MH1", 7, 7, 7})};
    ASSERT_EQ(t.build(), 3u);
    EXPECT_EQ(t.nodes[0].Name.str(), "mh1");
    EXPECT_EQ(t.pipes[0].UpNodeIDno, t.pipes[1].DwNodeIDno);
    EXPECT_DOUBLE_EQ(t.nodes[0].X, 1);
    EXPECT_DOUBLE_EQ(t.nodes[0].ZinvOrig, 9);
}

TEST(NodeTable, TheFirstPipeEndNamingANodeGivesItsPlaceAndLevel) {
    NodeTableInput t;
    t.pipes = {pipe("P0", {"U", 0, 0, 10}, {"N", 100, 50, 9.5}), pipe("P1", {"V", 0, 90, 11}, {"W", 5, 90, 10}),
               pipe("P2", {"W", 5, 90, 10}, {"X", 9, 90, 9}), pipe("P3", {"X", 9, 90, 9}, {"Y", 12, 90, 8}),
               pipe("P4", {"Y", 12, 90, 8}, {"Z", 20, 90, 7}), pipe("P5", {"N", 101, 52, 9.0}, {"Z", 20, 90, 7})};
    // An earlier node table: N's invert came from the node file, Zroof is kept.
    t.nodes.resize(2);
    t.nodes[0].ZinvLoaded = true;
    t.nodes[0].Zinv = 4.25;
    t.nodes[0].Zroof = 12.5;
    t.nodes[0].QwAv = 0.3;
    t.nodes[0].AddedNode = true;
    // The seven names are N, U, V, W, X, Y, Z; N sorts first and meets the prefilled entry 0. Its
    // place comes from P0's end (100,50,9.5), not from P5's later (101,52,9.0).
    ASSERT_EQ(t.build(), 7u);
    const int n = t.names.indexOf("N");
    ASSERT_EQ(n, 0);
    const NodeFixedType& node = t.nodes[0];
    EXPECT_DOUBLE_EQ(node.X, 100);
    EXPECT_DOUBLE_EQ(node.Y, 50);
    EXPECT_DOUBLE_EQ(node.ZinvOrig, 9.5);
    EXPECT_DOUBLE_EQ(node.Zinv, 4.25); // loaded from the node file
    EXPECT_DOUBLE_EQ(node.Zroof, 12.5);
    // Even from a prefilled entry, QwAv is reset and AddedNode cleared; only the loaded invert and
    // Zroof carry over.
    EXPECT_DOUBLE_EQ(node.QwAv, 0.0);
    EXPECT_FALSE(node.AddedNode);
    // indexOf matches regardless of case, so "w" finds W.
    const NodeFixedType& w = t.nodes[static_cast<std::size_t>(t.names.indexOf("w"))];
    EXPECT_DOUBLE_EQ(w.Zinv, 10); // not loaded: the pipe end's level
    EXPECT_DOUBLE_EQ(w.X, 5);
}

TEST(NodeTable, ParallelPipesAndLoopsDoNotListThemselves) {
    NodeTableInput t;
    t.pipes = {pipe("P0", {"A", 0, 0, 0}, {"B", 1, 0, 0}), pipe("P1", {"A", 0, 0, 0}, {"B", 1, 0, 0}),
               pipe("L", {"A", 0, 0, 0}, {"a", 0, 0, 0})};
    t.build();
    EXPECT_EQ(t.pipes[0].UpStrPipeNo, 1); // the loop ends at A
    EXPECT_EQ(t.pipes[0].UpStrPipes[0], 2);
    // Nothing starts at B, so both parallel pipes have empty downstream lists; sharing only their
    // start A, neither lists the other.
    EXPECT_EQ(t.pipes[0].DwStrPipeNo, 0);
    EXPECT_EQ(t.pipes[1].DwStrPipeNo, 0);
    // The loop A -> A: ends where P0 and P1 start, starts where nothing else ends.
    EXPECT_EQ(listOf(t.pipes[2].DwStrPipes, t.pipes[2].DwStrPipeNo), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(t.pipes[2].UpStrPipeNo, 0);
}

// ---- Overlapping nodes --------------------------------------------------------------------

TEST(NodeTable, NodesCloserThanOneDecimetreInXAndYOverlap) {
    // Coordinates whose differences are exact in binary where the case is at
    // the bound; two cases straddle a cell of the search grid or the origin.
    const struct {
        double ax, ay, bx, by;
        bool overlap;
    } cases[] = {{0, 0, 0.05, 0.05, true},        {0, 0, 0.1, 0, false},         {-0.1, 3, 0, 3, false},
                 {0, 0, 0, 0.1, false},           {7.0, 7.0, 7.0999, 6.9001, true}, {1000, 1000, 1000, 1000, true},
                 {0.2, 0.2, 0.35, 0.2, false},    {0.19, 0, 0.21, 0, true},      {-0.01, 0, 0.01, 0.01, true},
                 {-5, -5, -5.05, -4.95, true},    {1e9, 2e9, 1e9 + 0.0625, 2e9, true}, {0, 0, 0.05, 0.2, false}};
    // Each case is a fresh table where A and B become nodes 0 and 1 and overlap only if both |dx|
    // and |dy| are below 0.1. For example (0,0) against (0.1,0) gives dx exactly 0.1, which does
    // not overlap, while 7.0999/6.9001 against 7/7 gives 0.0999 on both axes, which does.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ax) + "," + std::to_string(c.ay) + " / " + std::to_string(c.bx) + "," +
                     std::to_string(c.by));
        NodeTableInput t;
        t.pipes = {pipe("P", {"A", c.ax, c.ay, 0}, {"B", c.bx, c.by, 0}), pipe("Q", {"C", 50, 50, 0}, {"D", 80, 80, 0})};
        t.build();
        // Node 1's list mirrors node 0's, C at (50,50) overlaps nothing, and no list can reach a
        // second slot.
        EXPECT_EQ(t.nodes[0].OverlapNodes[0], c.overlap ? 1 : -1);
        EXPECT_EQ(t.nodes[1].OverlapNodes[0], c.overlap ? 0 : -1);
        EXPECT_EQ(t.nodes[2].OverlapNodes[0], -1);
        EXPECT_EQ(t.nodes[0].OverlapNodes[1], -1);
    }
}

// ---- Lists that would overflow ------------------------------------------------------------

TEST(NodeTable, FullNeighbourListsKeepTheirFirstEntriesAndReportOnce) {
    // Twenty-four pipes end at X and twenty-two start at Y, so only Out (index 24) has too many
    // neighbours on either side.
    NodeTableInput t;
    for (int k = 0; k < 24; ++k)
        t.pipes.push_back(pipe("In" + std::to_string(k), {("S" + std::to_string(k)).c_str(), 10.0 * k, 100, 0},
                               {"X", 0, 0, 0}));
    t.pipes.push_back(pipe("Out", {"X", 0, 0, 0}, {"Y", 50, 0, 0}));
    for (int k = 0; k < 22; ++k)
        t.pipes.push_back(pipe("Branch" + std::to_string(k), {"Y", 50, 0, 0},
                               {("T" + std::to_string(k)).c_str(), 10.0 * k, -100, 0}));
    t.build();
    const PipeLayoutType& out = t.pipes[24];
    EXPECT_EQ(out.UpStrPipeNo, 21);
    // The upstream list keeps In0..In20 in pipe order; the downstream list keeps
    // Branch0..Branch20, indices 25 to 45.
    for (int k = 0; k < 21; ++k) EXPECT_EQ(out.UpStrPipes[static_cast<std::size_t>(k)], k);
    EXPECT_EQ(out.DwStrPipeNo, 21);
    for (int k = 0; k < 21; ++k) EXPECT_EQ(out.DwStrPipes[static_cast<std::size_t>(k)], 25 + k);
    std::size_t upLines = 0, dwLines = 0;
    // Each overflow message names the pipe and its full neighbour count, one line per overflowing
    // list, hence a count of 2.
    for (const std::string& l : t.lines) {
        EXPECT_NE(l.find("Out"), std::string::npos) << l;
        upLines += l.find("24 upstream") != std::string::npos;
        dwLines += l.find("22 downstream") != std::string::npos;
    }
    EXPECT_EQ(upLines, 1u);
    EXPECT_EQ(dwLines, 1u);
    EXPECT_EQ(t.count, 2u);
}

TEST(NodeTable, FullOverlapListsKeepTheFirstTenAndReport) {
    NodeTableInput t;
    for (int k = 0; k < 6; ++k) {
        const std::string a = "N" + std::to_string(2 * k), b = "N" + std::to_string(2 * k + 1);
        t.pipes.push_back(pipe("P" + std::to_string(k), {a.c_str(), 5, 5, 0}, {b.c_str(), 5.01, 5.01, 0}));
    }
    t.build();
    ASSERT_EQ(t.nodes.size(), 12u);
    // All twelve nodes lie within 0.01 of each other, so each overlaps the 11 others and keeps the
    // ten lowest node numbers other than its own. Node 0 keeps 1..10 and node 11 keeps 0..9, and
    // each of the twelve overflows counts once.
    for (std::size_t n = 0; n < 12; ++n) {
        std::vector<std::int32_t> want;
        for (std::int32_t m = 0; m < 12 && want.size() < 10; ++m)
            if (static_cast<std::size_t>(m) != n) want.push_back(m);
        EXPECT_EQ(std::vector<std::int32_t>(t.nodes[n].OverlapNodes.begin(), t.nodes[n].OverlapNodes.end()), want) << n;
    }
    EXPECT_EQ(t.count, 12u);
}

// ---- Against the pairwise scans ---------------------------------------------------------

// The scans written out literally, with the same caps as the lists.
struct NaiveLists {
    // up and dw are indexed by pipe, overlap by node, and overflowing counts the lists that
    // exceeded their cap.
    std::vector<std::vector<std::int32_t>> up, dw, overlap;
    std::size_t overflowing = 0;
};

// Reads the node numbers that build() wrote into the pipes, so it can only run after a build.
// Overlaps record nodes[m].ID, which equals m after a build.
NaiveLists naiveScans(const std::vector<PipeLayoutType>& pipes, const std::vector<NodeFixedType>& nodes) {
    NaiveLists r;
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        std::vector<std::int32_t> up, dw;
        for (std::size_t j = 0; j < pipes.size(); ++j)
            if (j != i && pipes[j].DwNodeIDno == pipes[i].UpNodeIDno) up.push_back(static_cast<std::int32_t>(j));
        for (std::size_t j = 0; j < pipes.size(); ++j)
            if (j != i && pipes[j].UpNodeIDno == pipes[i].DwNodeIDno) dw.push_back(static_cast<std::int32_t>(j));
        // Counted before truncation, so a list of 22 or of 40 adds exactly one, as one message
        // would.
        r.overflowing += (up.size() > 21) + (dw.size() > 21);
        up.resize(std::min<std::size_t>(up.size(), 21));
        dw.resize(std::min<std::size_t>(dw.size(), 21));
        r.up.push_back(up);
        r.dw.push_back(dw);
    }
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        std::vector<std::int32_t> o;
        for (std::size_t m = 0; m < nodes.size(); ++m)
            if (m != n && std::abs(nodes[n].X - nodes[m].X) < 0.1 && std::abs(nodes[n].Y - nodes[m].Y) < 0.1)
                o.push_back(static_cast<std::int32_t>(nodes[m].ID));
        r.overflowing += o.size() > 10;
        o.resize(std::min<std::size_t>(o.size(), 10));
        r.overlap.push_back(o);
    }
    return r;
}

// The node numbering written out: distinct names in order of first mention,
// sorted by their A-Z-folded bytes.
std::vector<std::string> naiveNodeOrder(const std::vector<PipeLayoutType>& pipes) {
    // Folds only ASCII A-Z, so the order stays bytewise whatever the locale.
    const auto fold = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    std::vector<std::string> names;
    for (const PipeLayoutType& p : pipes)
        for (const std::string& n : {p.UpNodeName.str(), p.DwNodeName.str()})
            if (std::none_of(names.begin(), names.end(), [&](const std::string& m) { return fold(m) == fold(n); }))
                names.push_back(n);
    // After deduplication no two names fold equal, so sorting by folded bytes gives one order.
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) { return fold(a) < fold(b); });
    return names;
}

TEST(NodeTable, IndexedBuildEqualsThePairwiseScansOnRandomNetworks) {
    // A fixed seed gives every run the same 200 networks.
    std::mt19937 rng(77);
    // Pairs such as A/a and mh1/MH1 fold alike; a round draws names from the first 2 to 11
    // entries.
    const char* pool[] = {"A", "a", "B", "mh1", "MH1", "Mh2", "n10", "N9", "x_1", "X-1", "z", "Q7"};
    for (int round = 0; round < 200; ++round) {
        NodeTableInput t;
        const int nodes = 2 + static_cast<int>(rng() % 10);
        // Every fourth round allows up to 90 pipes, enough for a few nodes to push a neighbour
        // list past 21.
        const int pipes = 1 + static_cast<int>(rng() % (round % 4 == 0 ? 90 : 25));
        // Coordinates on a 0.05 m grid in a small square, so that nodes overlap
        // now and then, some exactly at 0.1 m.
        const auto coord = [&rng] { return 0.05 * static_cast<double>(rng() % 8) + 10.0; };
        for (int p = 0; p < pipes; ++p) {
            const char* up = pool[rng() % static_cast<unsigned>(nodes)];
            const char* dw = pool[rng() % static_cast<unsigned>(nodes)];
            t.pipes.push_back(pipe("P" + std::to_string(p), {up, coord(), coord(), 1.0 * p}, {dw, coord(), coord(), 0.5 * p}));
        }
        t.build();
        const std::vector<std::string> order = naiveNodeOrder(t.pipes);
        ASSERT_EQ(t.nodes.size(), order.size());
        for (std::size_t n = 0; n < order.size(); ++n) EXPECT_EQ(t.nodes[n].Name.str(), order[n]);

        const NaiveLists want = naiveScans(t.pipes, t.nodes);
        for (std::size_t i = 0; i < t.pipes.size(); ++i) {
            const PipeLayoutType& p = t.pipes[i];
            // Each end's number must point at a node whose table name sameNodeName accepts as the
            // pipe's spelling.
            EXPECT_TRUE(sameNodeName(order[static_cast<std::size_t>(p.UpNodeIDno)], p.UpNodeName.view()));
            EXPECT_TRUE(sameNodeName(order[static_cast<std::size_t>(p.DwNodeIDno)], p.DwNodeName.view()));
            ASSERT_EQ(listOf(p.UpStrPipes, p.UpStrPipeNo), want.up[i]) << round << " pipe " << i;
            ASSERT_EQ(listOf(p.DwStrPipes, p.DwStrPipeNo), want.dw[i]) << round << " pipe " << i;
            // Slots beyond the stored count must still be -1.
            for (std::size_t k = p.UpStrPipeNo; k < 21; ++k) EXPECT_EQ(p.UpStrPipes[k], -1);
            for (std::size_t k = p.DwStrPipeNo; k < 21; ++k) EXPECT_EQ(p.DwStrPipes[k], -1);
        }
        for (std::size_t n = 0; n < t.nodes.size(); ++n) {
            std::vector<std::int32_t> got;
            // Unused overlap slots hold -1 and are dropped before comparing.
            for (const std::int32_t m : t.nodes[n].OverlapNodes)
                if (m != -1) got.push_back(m);
            ASSERT_EQ(got, want.overlap[n]) << round << " node " << n;
        }
        // One counted message per capped list, matching the scans' overflow total.
        EXPECT_EQ(t.count, want.overflowing);
    }
}

// ---- The routines on the global model ------------------------------------------------------

TEST(NodeTableGlobals, BuildNodeTableSetsTheCountsAndTheNameList) {
    using namespace corvane::model;
    // The globals may hold another test's state, so each one used is set or cleared first.
    PipeLayout = {pipe("P1", {"b", 0, 0, 5}, {"A", 10, 0, 4}), pipe("P2", {"A", 10, 0, 4}, {"C", 20, 0, 3})};
    NodeFixed.clear();
    networkProblems().clear();
    ProjectSetupRecord.nNodes = 0;
    ProjectSetupRecord.ConvertedNodeCount = 0;
    // A leftover entry with QwAv 2.0 shows that the build resets it.
    NodeFixed.resize(1);
    NodeFixed[0].QwAv = 2.0;

    BuildNodeTable();
    // Both counts receive the node count.
    EXPECT_EQ(ProjectSetupRecord.nNodes, 3u);
    EXPECT_EQ(ProjectSetupRecord.ConvertedNodeCount, 3u);
    ASSERT_EQ(NodeFixed.size(), 3u);
    // The global name list matches case-insensitively: "c" finds C at 2.
    EXPECT_EQ(NodeNameList.indexOf("c"), 2);
    EXPECT_EQ(NodeFixed[0].QwAv, 0.0);
    NodeFixed[1].QwAv = 0.7;
    ClearNodeQwAv(1);
    EXPECT_EQ(NodeFixed[1].QwAv, 0.0);

    // Resets the globals so tests that run later start from an empty model.
    PipeLayout.clear();
    NodeFixed.clear();
    NodeNameList.clear();
    ProjectSetupRecord.nNodes = 0;
    ProjectSetupRecord.ConvertedNodeCount = 0;
}

} // namespace
