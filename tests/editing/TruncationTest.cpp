// The truncation tool: the fill against a literal walk over the step-0 air
// lists on random networks, the boundary toggling of overlapping nodes, the
// truncation-nodes file, the line finder of the network file and the texts
// of the three exported files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/FileIO.h"
#include "editing/NetworkLines.h"
#include "editing/Truncation.h"
#include "editing/TruncationExport.h"
#include "model/Globals.h"
#include "support/ChainNetwork.h"
#include "support/TempDir.h"
#include "support/TsvRows.h"

namespace corvane::editing {
namespace {

using model::liveModel;

// Pads the index to five digits so that text order equals index order for up to 99999 nodes: 7
// gives "N00007", which sorts before "N00010", as the sorted name list requires.
std::string nodeName(std::size_t i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "N%05zu", i);
    return buf;
}

// A random network of `nodes` nodes named in sorted order (index = ID = name
// position), a spanning tree plus extra pipes, every node with at most 21
// pipes, and the step-0 air lists filled as a run fills them.
void buildRandomNetwork(std::mt19937& rng, std::size_t nodes, std::size_t extra) {
    // The chain builder sets up the rest of the live model; its nodes, pipes and both counts are
    // then replaced below.
    testing::buildChainNetwork(0, 1);
    auto& m = liveModel();
    m.NodeFixed.resize(nodes);
    for (std::size_t i = 0; i < nodes; ++i) {
        m.NodeFixed[i].Name.assign(nodeName(i));
        m.NodeFixed[i].ID = static_cast<std::uint32_t>(i);
        // No overlap partners, so marking any node as boundary touches only that node.
        m.NodeFixed[i].OverlapNodes.fill(-1);
    }
    std::vector<int> degree(nodes, 0);
    std::vector<std::pair<int, int>> ends;
    // Skips self-loops and any pipe that would give an end a 22nd pipe. A skipped tree pipe leaves
    // node i without that link, so ends.size() can be below nodes - 1 + extra.
    const auto add = [&](int a, int b) {
        if (a == b || degree[a] >= 21 || degree[b] >= 21) return;
        ++degree[a];
        ++degree[b];
        ends.emplace_back(a, b);
    };
    // Spanning tree: each node i links to a random earlier node, so tree pipes run from the lower
    // index to the higher.
    for (std::size_t i = 1; i < nodes; ++i) add(static_cast<int>(rng() % i), static_cast<int>(i));
    for (std::size_t k = 0; k < extra; ++k) add(static_cast<int>(rng() % nodes), static_cast<int>(rng() % nodes));
    m.PipeLayout.resize(ends.size());
    m.ProjectSetupRecord.nPipes = static_cast<std::uint32_t>(ends.size());
    m.ProjectSetupRecord.nNodes = static_cast<std::uint32_t>(nodes);
    // One step per node, so only step 0 exists; its list counts start at zero and are raised as
    // pipes are listed.
    m.NodeVaried.assign(nodes, 1);
    for (std::size_t p = 0; p < ends.size(); ++p) {
        auto& pipe = m.PipeLayout[p];
        pipe.PipeName.assign("P" + std::to_string(p));
        pipe.UpNodeIDno = ends[p].first;
        pipe.DwNodeIDno = ends[p].second;
        auto& up = m.NodeVaried[static_cast<std::size_t>(ends[p].first)][0];
        auto& dw = m.NodeVaried[static_cast<std::size_t>(ends[p].second)][0];
        // Each pipe goes in its upstream node's "from" list and its downstream node's "to" list,
        // which is what the fills read.
        up.QgFrNodePipes[up.nQgFr++] = static_cast<std::int32_t>(p);
        dw.QgToNodePipes[dw.nQgTo++] = static_cast<std::int32_t>(p);
    }
}

// The fill as the window's command spreads it: set the pipes of the current
// node's step-0 air lists, rescan the pipes from 0 for one with an end not
// done, and go on there (downstream end preferred).
struct LiteralFill {
    // Holds P + 1 entries, the same size the test asserts for PipeInTrunc.
    std::vector<bool> inTrunc;
    std::set<std::string> visited;
};
// Example: on the chain N0-N1-N2-N3 with inside 1 and boundary {3}, N1 sets pipes 0 and 1. The
// scan then moves to N0, which adds nothing, and then to N2, which adds pipe 2. Pipe 2's other end
// N3 is done, so the walk stops with all three pipes and all four names visited.
LiteralFill literalFill(std::int32_t inside, const std::vector<std::int32_t>& boundary) {
    const auto& m = liveModel();
    const std::size_t P = m.PipeLayout.size();
    LiteralFill f;
    f.inTrunc.assign(P + 1, false);
    std::vector<bool> done(m.NodeFixed.size(), false);
    std::set<std::int32_t> isBoundary(boundary.begin(), boundary.end());
    f.visited.insert(std::string(m.NodeFixed[inside].Name.view()));
    for (const std::int32_t b : boundary) {
        f.visited.insert(std::string(m.NodeFixed[b].Name.view()));
        // Boundary nodes count as done from the start. The walk never moves onto them and never
        // adds their lists, yet a pipe reaching one is still included from its inside end.
        done[b] = true;
    }
    std::int32_t current = inside;
    for (;;) {
        // If inside is itself a boundary node, nothing is set and the first scan finds no pipe, so
        // the result is empty.
        if (!isBoundary.count(current)) {
            const auto& v = m.NodeVaried[static_cast<std::size_t>(current)][0];
            for (int i = 0; i < v.nQgTo; ++i) f.inTrunc[v.QgToNodePipes[i]] = true;
            for (int i = 0; i < v.nQgFr; ++i) f.inTrunc[v.QgFrNodePipes[i]] = true;
            done[current] = true;
        }
        std::size_t p = 0;
        bool found = false;
        for (; p < P; ++p) {
            const auto& pipe = m.PipeLayout[p];
            if (f.inTrunc[p] && (!done[pipe.UpNodeIDno] || !done[pipe.DwNodeIDno])) {
                found = true;
                break;
            }
        }
        if (!found) break;
        // When both ends are open, the second assignment wins, so the walk moves to the downstream
        // end.
        if (!done[m.PipeLayout[p].UpNodeIDno]) current = m.PipeLayout[p].UpNodeIDno;
        if (!done[m.PipeLayout[p].DwNodeIDno]) current = m.PipeLayout[p].DwNodeIDno;
        f.visited.insert(std::string(m.NodeFixed[current].Name.view()));
    }
    return f;
}

// A set, so the comparison ignores order and duplicates.
std::set<std::string> namesOf(const model::SortedNameList& list) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) names.insert(list[i]);
    return names;
}

// The fixed seed makes every run test the same 60 networks: 5 to 64 nodes, 0 to 39 extra pipes,
// and 0 to 5 distinct boundary nodes, which may include the inside node.
TEST(TruncationFill, EqualsTheLiteralWalkOverTheAirListsOnRandomNetworks) {
    std::mt19937 rng(46);
    for (int round = 0; round < 60; ++round) {
        buildRandomNetwork(rng, 5 + rng() % 60, rng() % 40);
        buildTruncNodeNameList();
        const std::size_t N = liveModel().NodeFixed.size();
        const auto inside = static_cast<std::int32_t>(rng() % N);
        std::vector<std::int32_t> boundary;
        for (std::size_t k = rng() % 6; k > 0; --k) {
            const auto b = static_cast<std::int32_t>(rng() % N);
            if (std::find(boundary.begin(), boundary.end(), b) == boundary.end()) boundary.push_back(b);
        }
        // truncateNetwork takes only the inside node, so the boundary is handed over through this
        // global list.
        TruncBoundaryNodes = boundary;
        truncateNetwork(inside);
        const LiteralFill expected = literalFill(inside, boundary);
        ASSERT_EQ(PipeInTrunc.size(), expected.inTrunc.size());
        for (std::size_t p = 0; p < PipeInTrunc.size(); ++p)
            ASSERT_EQ(bool(PipeInTrunc[p]), expected.inTrunc[p]) << "round " << round << " pipe " << p;
        EXPECT_EQ(namesOf(TruncVisitedNames), expected.visited) << "round " << round;
    }
}

TEST(TruncationFill, InsideOnTheBoundaryGivesNothingAndAnOpenBoundaryTheWholeNet) {
    testing::buildChainNetwork(6, 1); // N0 - N1 - ... - N6
    auto& m = liveModel();
    // The chain has six pipes, pipe k joining Nk and Nk+1. With boundary {1, 5}, pipes 1 to 4 lie
    // between N1 and N5.
    EXPECT_EQ(fillTruncation(m, 3, {3}).pipes, 0u);
    EXPECT_EQ(fillTruncation(m, 3, {1, 5}).pipes, 4u); // pipes 1..4
    const TruncFill open = fillTruncation(m, 3, {}); // no boundary: the connected network
    EXPECT_EQ(open.pipes, 6u);
    EXPECT_EQ(open.reached.size(), 7u);
    // Node IDs no longer equal to indices (an edit removed a node): found through the ID map.
    for (auto& n : m.NodeFixed) n.ID += 100;
    for (auto& p : m.PipeLayout) {
        p.UpNodeIDno += 100;
        p.DwNodeIDno += 100;
    }
    EXPECT_EQ(fillTruncation(m, 3, {1, 5}).pipes, 4u);
}

TEST(TruncationBoundary, OverlappingNodesEnterAndLeaveTogether) {
    testing::buildChainNetwork(4, 1);
    auto& m = liveModel();
    for (auto& n : m.NodeFixed) n.OverlapNodes.fill(-1);
    m.NodeFixed[2].OverlapNodes[0] = 3; // nodes 2 and 3 lie within 0.1 m
    m.NodeFixed[3].OverlapNodes[0] = 2;
    buildTruncNodeNameList();
    TruncBoundaryNodes.clear();
    TruncBoundaryPoints.clear();
    // Gives each node a point number 10 above its index, so the recorded points can be checked.
    const auto pointOf = [](std::int32_t node) { return node + 10; };
    bool any = false;
    // Marking node 2 also adds its partner 3; any reports that the lists changed.
    auto paints = MarkTruncNodes(2, 12, pointOf, &any);
    EXPECT_TRUE(any);
    EXPECT_EQ(TruncBoundaryNodes, (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(TruncBoundaryPoints, (std::vector<std::int32_t>{12, 13}));
    EXPECT_EQ(paints, (std::vector<TruncPaint>{{12, kTruncBoundaryColour}, {13, kTruncBoundaryColour}}));
    MarkTruncNodes(0, 10, pointOf);
    // The paints come back in the order the nodes left, the clicked node 13 first and then its
    // partner 12.
    paints = MarkTruncNodes(3, 13, pointOf, &any); // the other of the pair removes both
    EXPECT_TRUE(any);
    EXPECT_EQ(TruncBoundaryNodes, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(TruncBoundaryPoints, (std::vector<std::int32_t>{10}));
    EXPECT_EQ(paints, (std::vector<TruncPaint>{{13, kTruncFreeColour}, {12, kTruncFreeColour}}));
}

TEST(TruncationNodesFile, RoundTripsAndSkipsUnknownNames) {
    testing::buildChainNetwork(4, 1);
    buildTruncNodeNameList();
    TruncBoundaryNodes = {0, 4};
    TruncInsideNode = 2;
    testing::TempDir dir;
    const std::string path = dir.file("TruncNodes.txt");
    // The inside node comes first, then the boundary nodes in list order, each ending with CR LF.
    EXPECT_EQ(truncNodesText(), "N2\r\nN0\r\nN4\r\n");
    base::writeFileAtomic(path, truncNodesText());
    TruncNodesFile read = readTruncNodesFile(path);
    EXPECT_EQ(read.inside, 2);
    EXPECT_EQ(read.boundary, (std::vector<std::int32_t>{0, 4}));
    EXPECT_TRUE(read.problems.empty());

    // "n2" still resolves to node 2, so names match without regard to case. "Gone" is skipped and
    // reported once, with its line number and the file name.
    base::writeFileAtomic(path, "n2\r\nN0\r\nGone\r\nN4\r\n");
    read = readTruncNodesFile(path);
    EXPECT_EQ(read.inside, 2);
    EXPECT_EQ(read.boundary, (std::vector<std::int32_t>{0, 4}));
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_NE(read.problems[0].find("\"Gone\" in line 3"), std::string::npos) << read.problems[0];
    EXPECT_NE(read.problems[0].find("TruncNodes.txt"), std::string::npos);
}

TEST(TruncationNodesFile, ClearingTwiceFreesTheListsOnce) {
    testing::buildChainNetwork(4, 1);
    buildTruncNodeNameList();
    TruncBoundaryNodes = {0, 4};
    TruncBoundaryPoints = {5, 9};
    truncateNetwork(2);
    EXPECT_TRUE(TruncShown);
    // The first clear returns three entries and resets the shown flag and the boundary list; the
    // second finds nothing left and returns none.
    EXPECT_EQ(clearTruncSelections(7).size(), 3u);
    EXPECT_FALSE(TruncShown);
    EXPECT_TRUE(TruncBoundaryNodes.empty());
    EXPECT_TRUE(clearTruncSelections(7).empty());
}

struct DecimalCase {
    double v;
    const char* text;
};
class ExportDecimal : public ::testing::TestWithParam<DecimalCase> {};
// Values from 0.001 upward get the six decimals asked for, as do 0 and 12.5. Smaller ones get
// more: 1e-4 gets nine and -2.5e-7 gets twelve, so their leading digits survive.
TEST_P(ExportDecimal, KeepsFourSignificantDigits) {
    EXPECT_EQ(exportDecimalText(GetParam().v, 6, '.'), GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(Cases, ExportDecimal,
                         ::testing::Values(DecimalCase{0, "0.000000"}, DecimalCase{12.5, "12.500000"},
                                           DecimalCase{0.001, "0.001000"}, DecimalCase{1e-4, "0.000100000"},
                                           DecimalCase{-2.5e-7, "-0.000000250000"},
                                           DecimalCase{1234.56789, "1234.567890"}));

TEST(NetworkLines, TakeEachPipesOwnLineWithALowerCaseUnitsRowAndARejectedLine) {
    const std::vector<std::string> lines = {
        "Asset ID\tUs_node_id\tDs_node_id\tDiameter", "units:\t\t\tmm", "A\tN1\tN2\t300", "Broken\t\tN3\t200",
        "B\tN2\tN3\t400", "", "C\tN3\tN4\t500", "C\tN4\tN5\t600"};
    testing::buildChainNetwork(4, 1);
    auto& pipes = liveModel().PipeLayout;
    pipes[0].PipeName.assign("a");
    pipes[1].PipeName.assign("B");
    pipes[2].PipeName.assign("C(1)");
    pipes[3].PipeName.assign("C(2)");
    const NetworkLines found = findNetworkLines(lines, pipes);
    ASSERT_TRUE(found.units);
    EXPECT_EQ(*found.units, 1u);
    EXPECT_EQ(found.pipeLine[0], 2u);
    EXPECT_EQ(found.pipeLine[1], 4u);
    EXPECT_EQ(found.pipeLine[2], 6u);
    EXPECT_EQ(found.pipeLine[3], 7u);

    std::vector<std::string> missing;
    // The mask has one entry more than there are pipes, like PipeInTrunc. It keeps pipes 1 and 3,
    // so B's line and the second C line follow the header and units rows, all ending with CR LF.
    const std::string text = truncNetworkText(lines, pipes, {0, 1, 0, 1, 0}, missing);
    EXPECT_EQ(text, "Asset ID\tUs_node_id\tDs_node_id\tDiameter\r\nunits:\t\t\tmm\r\nB\tN2\tN3\t400\r\nC\tN4\tN5\t600\r\n");
    EXPECT_TRUE(missing.empty());
    // Without a units row the pipe lines start at line 2 and only line 1 is the header.
    const std::vector<std::string> bare = {"Asset ID\tUs_node_id\tDs_node_id", "a\tN1\tN2", "B\tN2\tN3"};
    // An empty missing list here means every kept pipe found its line.
    EXPECT_EQ(truncNetworkText(bare, pipes, {1, 0, 0, 0, 0}, missing), "Asset ID\tUs_node_id\tDs_node_id\r\na\tN1\tN2\r\n");
    EXPECT_EQ(missing, std::vector<std::string>{});
}

// Splits on CR LF; text after the last CR LF fails the check below.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

TEST(TruncationTexts, SteadyInflowLinesHaveTwoCellsAndCompoundLinesFive) {
    model::SortedNameList visited;
    visited.add("N1");
    visited.add("N2");
    const std::vector<std::string> flow = {"Node\tFlow", "Units\tL/s", "n1\t2,5", "N9\t1", "N2\t3"};
    // Source lines of visited nodes are copied as written (n1 matches N1), and N9, which is not
    // visited, is dropped. Each boundary inflow is appended in eight decimals with the comma
    // given: 0.00125 gives "0,00125000".
    const std::string flowText = truncFlowText(flow, visited, {{"N1", {0.00125}}}, false, ',');
    const auto flowLines = linesOf(flowText);
    ASSERT_EQ(flowLines.size(), 5u);
    EXPECT_EQ(flowLines[2], "n1\t2,5");
    EXPECT_EQ(flowLines[3], "N2\t3");
    EXPECT_EQ(testing::tsvCells(flowLines[4]), (std::vector<std::string>{"N1", "0,00125000"}));

    model::ProjectSetupRecordT record{};
    record.nSteps = 1;
    BoundaryMatter matter{"N1", std::vector<std::vector<double>>(42, std::vector<double>{1e-4})};
    const auto matterLines = linesOf(truncMatterText({}, visited, {matter}, record, '.'));
    ASSERT_EQ(matterLines.size(), 43u);
    EXPECT_EQ(matterLines[0], "Node Identifier\tCompound\tUnits\tMean flow\t");
    for (std::size_t i = 1; i < matterLines.size(); ++i) {
        const auto cells = testing::tsvCells(matterLines[i]);
        ASSERT_EQ(cells.size(), 5u) << matterLines[i];
        EXPECT_EQ(cells[4], "");
    }
    EXPECT_EQ(matterLines[31], "N1\tpO2g\tppm\t0.000100000\t");
    EXPECT_EQ(matterLines[42], "N1\tpH\t-\t0.000100000\t");
}

TEST(TruncationTexts, VariationWritesTheMeanAndEveryStep) {
    model::SortedNameList visited;
    // The mean of 1 and 2 is 1.5, written before each step's value. The matter header lists the
    // step times FirstTimeHours + k * TimeStepHours: 0.5 and 1.5.
    const std::string flowText = truncFlowText({"Node\tMean\t0\t1"}, visited, {{"B", {1.0, 2.0}}}, true, '.');
    EXPECT_EQ(flowText, "Node\tMean\t0\t1\r\nB\t1.50000000\t1.00000000\t2.00000000\r\n");
    model::ProjectSetupRecordT record{};
    record.FlowVariation = true;
    record.nSteps = 2;
    record.FirstTimeHours = 0.5;
    record.TimeStepHours = 1;
    const auto lines = linesOf(truncMatterText({}, visited, {}, record, '.'));
    EXPECT_EQ(lines, (std::vector<std::string>{"Node Identifier\tCompound\tUnits\tMean flow\t0.5\t1.5\t"}));
}

TEST(TruncationTexts, NonAsciiNamesAreWrittenInUtf8) {
    model::SortedNameList visited;
    // Byte E6 becomes the two UTF-8 bytes C3 A6, both in the copied line and in the appended one.
    visited.add("K\xE6r"); // "Kær" in Windows-1252, as the records hold it
    const std::string text = truncFlowText({"Node\tFlow", "K\xE6r\t1"}, visited, {{"K\xE6r", {2.0}}}, false, '.');
    EXPECT_EQ(text, "Node\tFlow\r\nK\xC3\xA6r\t1\r\nK\xC3\xA6r\t2.00000000\r\n");
}

} // namespace
} // namespace corvane::editing
