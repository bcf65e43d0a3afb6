// The map's marker layers and its sewer-air display: which pipes and nodes
// each layer marks, with what label and colour, the gas-equilibrium and
// off-gas figures against Henry's and the ideal-gas law, the pair layers and
// the callout merge against a literal all-pairs version, and the break node.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "MapTestSupport.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "map/MarkerLayers.h"

using namespace corvane;
using corvane::maptest::MapModel;

namespace {

// Gathers each item's label in the layer's own order, so one EXPECT_EQ against a vector checks
// both which items a layer gives and the order it gives them in.
std::vector<std::string> labelsOf(const std::vector<map::MarkItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.label);
    return out;
}
// Same for the tags, which in these tests hold the pipe or node index an item belongs to; the
// station cases look for tag 1 to find node 1.
std::vector<std::int32_t> tagsOf(const std::vector<map::MarkItem>& items) {
    std::vector<std::int32_t> out;
    for (const auto& i : items) out.push_back(i.tag);
    return out;
}

// Adds connectivity to the MapModel fixture: its network also sizes VarParCstart and empties the
// nodes' pipe lists, and connect must come after network because it writes into the NodeVaried
// rows that network creates.
class MarkerModel : public MapModel {
protected:
    // Pipe p from node up to node dw, listed in the nodes' pipe lists of step 0.
    void connect(std::size_t p, std::int32_t up, std::int32_t dw) {
        // Up and dw must be indices below the node count. The names follow the "N" plus index
        // pattern that MapModel::network gives NodeFixed, so pipe ends and nodes name the same
        // node.
        auto& l = model::PipeLayout[p];
        l.UpNodeIDno = up;
        l.DwNodeIDno = dw;
        l.UpNodeName.assign("N" + std::to_string(up));
        l.DwNodeName.assign("N" + std::to_string(dw));
        auto& from = model::NodeVaried[static_cast<std::size_t>(up)][0];
        // The pipe is written at the current count and the count is then raised, so three connects
        // from one node fill slots 0, 1 and 2; the list capacity bounds how many pipes one node
        // may take.
        from.QwFrNodePipes[from.nQwFr++] = static_cast<std::int32_t>(p);
        auto& to = model::NodeVaried[static_cast<std::size_t>(dw)][0];
        to.QwToNodePipes[to.nQwTo++] = static_cast<std::int32_t>(p);
    }
    // Hides the base network with a one-step version. With steps fixed at 1, FlowVariation stays
    // false and every result array holds step 0.
    void network(const std::vector<maptest::PipeDef>& pipes, std::size_t nodes) {
        MapModel::network(pipes, nodes, 1);
        // Two slots per pipe, the step plus the spare slot like the other per-pipe arrays; the
        // gas-equilibrium test reads VarParCstart[p][0].
        model::VarParCstart.assign(pipes.size(), 2);
        for (std::size_t n = 0; n < nodes; ++n) {
            // Unused slots hold -1 rather than the default 0, which is a valid pipe index; connect
            // then overwrites only the slots it uses.
            model::NodeVaried[n][0].QwToNodePipes.fill(-1);
            model::NodeVaried[n][0].QwFrNodePipes.fill(-1);
        }
    }
};

// ---- Pump stations and force-main discharges ------------------------------------------

struct StationCase {
    const char* name;
    std::vector<const char*> entering; // kinds of the pipes entering node 1
    std::vector<const char*> leaving;  // kinds of the pipes leaving node 1
    // What the layers are expected to mark at node 1 for this arrangement of kinds.
    bool pumpStation, discharge;
};

// A parameterised fixture: each StationCase builds its own network on the MarkerModel fixture.
class Stations : public MarkerModel, public ::testing::WithParamInterface<StationCase> {};

TEST_P(Stations, MarkedByTheKindsOfTheNodesPipes) {
    const auto& c = GetParam();
    std::vector<maptest::PipeDef> defs;
    // Entering pipes run from x 0 to 1 and leaving pipes from 1 to 2; the nodes they join are set
    // by connect below, not by these coordinates.
    for (const char* k : c.entering) defs.push_back({k, "", 0, 0, 1, 0});
    for (const char* k : c.leaving) defs.push_back({k, "", 1, 0, 2, 0});
    network(defs, 3);
    // P walks the pipes in the order defs was built, entering first, so pipe indices line up with
    // the connect calls.
    std::size_t p = 0;
    for (std::size_t k = 0; k < c.entering.size(); ++k) connect(p++, 0, 1);
    for (std::size_t k = 0; k < c.leaving.size(); ++k) connect(p++, 1, 2);
    // The colour each layer is drawn in comes from the caller; the loop below checks that every
    // pump item carries it.
    const auto pumps = map::pumpStations(map::rgb(0, 0, 255));
    const auto discharges = map::forceMainDischarges(map::rgb(255, 215, 0));
    // Node 1 is the node of the case (node 0 may be a station of its own).
    const auto at1 = [](const std::vector<map::MarkItem>& items) {
        // Returns the label of the first item tagged 1; an empty string stands for no mark at node
        // 1.
        for (const auto& i : items)
            if (i.tag == 1) return i.label;
        return std::string();
    };
    EXPECT_EQ(at1(pumps), c.pumpStation ? "N1" : "") << c.name;
    EXPECT_EQ(at1(discharges), c.discharge ? "N1" : "") << c.name;
    for (const auto& i : pumps) EXPECT_EQ(i.colour, map::rgb(0, 0, 255));
}

// Across these cases, a station is expected where a force main leaves and not every entering pipe
// is a force main, with no entering pipe counting as such a case. A discharge is expected where
// force mains enter and a gravity pipe leaves, and a force main into a force main gives neither
// mark.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Stations,
    ::testing::Values(StationCase{"two force mains into gravity", {"P", "P"}, {"G"}, false, true},
                      StationCase{"force main with nothing entering", {}, {"P"}, true, false},
                      StationCase{"gravity into force main", {"G"}, {"P"}, true, false},
                      StationCase{"force main into force main", {"P"}, {"P"}, false, false},
                      StationCase{"one of two entering is gravity", {"P", "G"}, {"P"}, true, false}));

// ---- Pipe layers ------------------------------------------------------------------------

TEST_F(MarkerModel, FlowDivisionsMarkTheBranchesAtOrBelowTheirShare) {
    // Five divider pipes in three groups by upstream node name: pipes 0 and 1 at "A", 2 and 3 at
    // "b", and pipe 4 alone at "B".
    network({{"G", "", 0, 0, 1, 0}, {"G", "", 0, 0, 1, 1}, {"G", "", 5, 0, 6, 0}, {"G", "", 5, 0, 6, 1},
             {"G", "", 8, 0, 9, 0}},
            10);
    // The expected tags 0, 1 and 3 are the flowing pipes whose share is at most 0.5: pipes 0 and 1
    // at 0.5 each and pipe 3 at 0.4. Pipe 2 at 0.6 is left out, and so is pipe 4, which has no
    // flow.
    const double shares[] = {0.5, 0.5, 0.6, 0.4, 0.4};
    for (std::size_t p = 0; p < 5; ++p) {
        auto& l = model::PipeLayout[p];
        l.IsDivider = true;
        l.FlowQdivider = shares[p];
        l.UpNodeName.assign(p < 2 ? "A" : p < 4 ? "b" : "B");
        model::WaterHydraulics[p][0].Qw = p == 4 ? 0 : 0.01; // no flow: not marked
    }
    const auto d = map::flowDivisions(2);
    EXPECT_EQ(tagsOf(d.arrows), (std::vector<std::int32_t>{0, 1, 3}));
    EXPECT_EQ(d.divisions, 2u); // "A" and "b"
    EXPECT_EQ(d.arrows[0].colour, map::kFlowDivisionColour);
}

TEST_F(MarkerModel, DropsStepsAndDischarges) {
    network({{"G", "", 0, 0, 1, 0}, {"G", "", 1, 0, 2, 0}, {"G", "", 2, 0, 3, 4}, {"G", "", 3, 0, 4, 0}}, 5);
    model::PipeLayout[0].HDownDrop = 1.0;  // equal to the threshold: not a drop
    model::PipeLayout[1].HDownDrop = 1.25;
    model::PipeLayout[2].HUpStep = -1.5;
    // Both booleans pick the kinds shown, drops here, and 1.0 is the threshold that pipe 0's drop
    // of exactly 1.0 fails to pass; labels have two decimals.
    const auto drops = map::dropsAndSteps(true, false, 1.0, 7, '.');
    EXPECT_EQ(tagsOf(drops.arrows), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(labelsOf(drops.texts), (std::vector<std::string>{"1.25 m"}));
    // A step is labelled by its size, 1.50 m from -1.5, and placed at pipe 2's downstream end
    // (3,4).
    const auto steps = map::dropsAndSteps(false, true, 1.0, 7, '.');
    ASSERT_EQ(steps.texts.size(), 1u);
    EXPECT_EQ(steps.texts[0].label, "1.50 m");
    EXPECT_DOUBLE_EQ(steps.texts[0].x0, 3);
    EXPECT_DOUBLE_EQ(steps.texts[0].y0, 4);
    // With both kinds on, the layer holds pipe 1's drop and pipe 2's step.
    EXPECT_EQ(map::dropsAndSteps(true, true, 1.0, 7, '.').arrows.size(), 2u);

    model::PipeLayout[2].IsEndPipe = true;
    model::PipeLayout[3].IsEndPipe = true;
    model::WaterHydraulics[2][0].Qw = 0.0125;
    model::WaterHydraulics[3][0].Qw = 0; // shown under "all" only
    // False shows every end pipe, true only the flowing ones; 0.0125 m3/s gives 12.50 L/s with two
    // decimals and the separator asked for.
    EXPECT_EQ(labelsOf(map::dischargePoints(false, 1, ',')), (std::vector<std::string>{"P2 12,50 L/s", "P3 0,00 L/s"}));
    EXPECT_EQ(labelsOf(map::dischargePoints(true, 1, '.')), (std::vector<std::string>{"P2 12.50 L/s"}));
}

TEST_F(MarkerModel, ModifiedPipesByTickedBoxes) {
    network({{"G", "", 0, 0, 1, 0}, {"G", "", 1, 0, 2, 0}, {"G", "", 2, 0, 3, 0}}, 4);
    model::PipeLayout[0].ModDi = true;
    model::PipeLayout[1].ModEdited = true;
    model::PipeLayout[2].ModLength = true; // never shown
    // One box per modification kind; ticking all of them shows every pipe with a shown flag.
    std::array<bool, map::kModBoxes> boxes{};
    boxes.fill(true);
    // Labels are the pipe indices as text.
    EXPECT_EQ(labelsOf(map::modifiedPipes(boxes)), (std::vector<std::string>{"0", "1"}));
    // Clearing box 0 hides pipe 0, whose only flag is ModDi, so box 0 governs ModDi.
    boxes[0] = false;
    EXPECT_EQ(labelsOf(map::modifiedPipes(boxes)), (std::vector<std::string>{"1"}));
    EXPECT_EQ(map::modifiedPipes(boxes)[0].colour, map::kModifiedColour);
    // Pipe 1's only set flag is ModEdited, so entry 13 of the flag array is the one that reflects
    // it.
    EXPECT_TRUE(map::modifiedFlags(model::PipeLayout[1])[13]);
}

TEST_F(MarkerModel, LoadedNodesAndJumps) {
    network({{"G", "", 0, 0, 1, 0}}, 3);
    model::NodeVaried[1][0].Vwat = 0.5;
    model::NodeFixed[2].ZinvLoaded = true;
    // True picks nodes loaded with water volume (N1, Vwat 0.5); false picks nodes with ZinvLoaded
    // (N2).
    EXPECT_EQ(labelsOf(map::loadedNodes(true, 1)), (std::vector<std::string>{"N1"}));
    EXPECT_EQ(labelsOf(map::loadedNodes(false, 1)), (std::vector<std::string>{"N2"}));
    EXPECT_TRUE(map::hydraulicJumps({}, 1, '.').empty());
    // The jump entry's first value becomes the label and its next two values the position.
    const auto jumps = map::hydraulicJumps({{0, 3.5, 4.5}}, 9, '.');
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(jumps[0].label, "0");
    EXPECT_DOUBLE_EQ(jumps[0].x0, 3.5);
}

// ---- Pairs against a literal all-pairs version -----------------------------------------

std::vector<std::pair<std::uint32_t, std::uint32_t>> literalPairs(bool counterCurrent) {
    // A quadratic reference: each unordered pair i<j is visited once, in order of i then j, so the
    // layer must give the same pairs in the same order. An id of -1 at both ends matches here too.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    const auto& p = model::PipeLayout;
    for (std::uint32_t i = 0; i < p.size(); ++i)
        for (std::uint32_t j = i + 1; j < p.size(); ++j) {
            const bool hit = counterCurrent ? p[i].UpNodeIDno == p[j].DwNodeIDno && p[i].DwNodeIDno == p[j].UpNodeIDno
                                            : p[i].UpNodeIDno == p[j].UpNodeIDno && p[i].DwNodeIDno == p[j].DwNodeIDno;
            if (hit) out.emplace_back(i, j);
        }
    return out;
}

TEST_F(MarkerModel, PairLayersEqualTheLiteralSearchOnRandomNetworks) {
    // Fixed seed: the random networks are the same on every run.
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        // From 5 to 124 pipes on 2 to 13 nodes, so duplicate and reversed pipes are common.
        const std::size_t pipes = 5 + rng() % 120, nodes = 2 + rng() % 12;
        network(std::vector<maptest::PipeDef>(pipes, {"G", "", 0, 0, 2, 4}), nodes);
        for (auto& l : model::PipeLayout) {
            // Draws -1 to nodes-1, so unconnected ends take part in the search as well.
            l.UpNodeIDno = static_cast<std::int32_t>(rng() % (nodes + 1)) - 1; // -1 too
            l.DwNodeIDno = static_cast<std::int32_t>(rng() % (nodes + 1)) - 1;
        }
        for (const bool cc : {false, true}) {
            const auto expected = literalPairs(cc);
            ASSERT_EQ(map::pipePairs(cc), expected) << "round " << round;
            const auto marks = map::pairMarks(cc);
            ASSERT_EQ(marks.arrows.size(), expected.size());
            for (std::size_t k = 0; k < expected.size(); ++k)
                EXPECT_EQ(marks.arrows[k].tag, static_cast<std::int32_t>(expected[k].first));
            // Only counter-current pairs get midpoint marks.
            EXPECT_EQ(marks.midpoints.size(), cc ? expected.size() : 0u);
        }
    }
    // Two pipes between nodes 0 and 1 in opposite directions. The midpoint of pipe 0, from (0,0)
    // to (2,4), is (1,2), and its label is a single blank.
    network({{"G", "", 0, 0, 2, 4}, {"G", "", 2, 4, 0, 0}}, 2);
    model::PipeLayout[0].UpNodeIDno = model::PipeLayout[1].DwNodeIDno = 0;
    model::PipeLayout[0].DwNodeIDno = model::PipeLayout[1].UpNodeIDno = 1;
    const auto marks = map::pairMarks(true);
    ASSERT_EQ(marks.midpoints.size(), 1u);
    EXPECT_EQ(marks.midpoints[0].label, " ");
    EXPECT_DOUBLE_EQ(marks.midpoints[0].x0, 1);
    EXPECT_DOUBLE_EQ(marks.midpoints[0].y0, 2);
    EXPECT_EQ(marks.arrows[0].colour, map::kCounterCurrentColour);
}

// ---- (x,y) callouts -----------------------------------------------------------------------

model::XYcalloutsType callout(double x, double y, const char* label) {
    model::XYcalloutsType c;
    c.x = x;
    c.y = y;
    c.xyLabel.assign(label);
    return c;
}

// Corner order: X holds {x0, x0, x1, x1} and Y holds {y0, y1, y0, y1}, so X[0] and X[2] are the x
// limits and Y[0] and Y[1] the y limits, as literalMerge reads them.
map::MapExtentType extent(double x0, double x1, double y0, double y1) {
    return {{x0, x0, x1, x1}, {y0, y1, y0, y1}};
}

// Entry i gives a point when no earlier entry lies exactly there; its text
// gathers the labels of every entry there.
std::vector<map::MarkItem> literalMerge(const std::vector<model::XYcalloutsType>& list, std::size_t c, bool labels,
                                        const map::MapExtentType& e, double d) {
    // Sized by c rather than by list, so entries at c and beyond, such as the spare entry, are
    // never read.
    std::vector<char> hidden(c, 0);
    std::vector<map::MarkItem> out;
    for (std::size_t i = 0; i < c; ++i) {
        std::string text;
        // The scan covers every j, earlier ones too, so each entry gathers the group's full text;
        // only the first of a group stays unhidden, so each point yields a single item.
        for (std::size_t j = 0; j < c; ++j)
            if (list[j].x == list[i].x && list[j].y == list[i].y) {
                if (j > i) hidden[j] = 1;
                if (!text.empty()) text += "; ";
                // Without labels the text stays empty and becomes the single blank below.
                if (labels) text += list[j].xyLabel.utf8();
            }
        if (text.empty()) text = " ";
        const auto& x = list[i];
        // The extent is widened by d on every side with inclusive edges: with x limits 0 to 10 and
        // d 20, x = -20 is kept and x = -21 is dropped.
        if (x.x < e.X[0] - d || x.x > e.X[2] + d || x.y < e.Y[0] - d || x.y > e.Y[1] + d) hidden[i] = 1;
        // The fields run x0, y0, x1, y1, label, colour, tag, and the tag is the entry's index in
        // the list. The random test never sets UseRGB, so the default colour is enough.
        if (!hidden[i]) out.push_back({x.x, x.y, x.x, x.y, text, map::kCalloutDefaultColour, static_cast<std::int32_t>(i)});
    }
    return out;
}

TEST(XYcallouts, SharedPointsMergeAndTheSpareEntryGivesNothing) {
    // The loader's list: two callouts at one point, one alone, and the all-zero spare.
    std::vector<model::XYcalloutsType> list{callout(5, 5, "first"), callout(1, 2, "alone"), callout(5, 5, "second"),
                                            model::XYcalloutsType{}};
    list[1].UseRGB = true;
    list[1].RGB = {1, 2, 3};
    const auto e = extent(0, 10, 0, 10);
    // A count of 3 leaves out the spare fourth entry.
    const auto points = map::xyCalloutPoints(list, 3, true, e, 0);
    // The merged text lies at the first entry's position, and "alone" follows in list order.
    EXPECT_EQ(labelsOf(points), (std::vector<std::string>{"first; second", "alone"}));
    EXPECT_EQ(points[1].colour, map::rgb(1, 2, 3));
    EXPECT_EQ(points[0].colour, map::kCalloutDefaultColour);
    EXPECT_EQ(labelsOf(map::xyCalloutPoints(list, 3, false, e, 0)), (std::vector<std::string>{" ", " "}));
    // Far outside the extent widened by the distance: not drawn.
    EXPECT_EQ(map::xyCalloutPoints({callout(-21, 5, "far")}, 1, true, e, 20).size(), 0u);
    EXPECT_EQ(map::xyCalloutPoints({callout(-20, 5, "near")}, 1, true, e, 20).size(), 1u);
}

TEST(XYcallouts, MergeEqualsTheLiteralVersionWithRepeatedPoints) {
    std::mt19937 rng(11);
    const auto e = extent(0, 6, 0, 6);
    for (int round = 0; round < 30; ++round) {
        std::vector<model::XYcalloutsType> list;
        const std::size_t c = rng() % 80;
        for (std::size_t i = 0; i < c; ++i) {
            // X is mostly one below a value from 0 to 8, and y runs from 0 to 4. Against the
            // extent 0 to 6 widened by 1, some points fall on the edge and some outside it.
            const double x = static_cast<double>(rng() % 9) - (rng() % 7 == 0 ? 0.0 : 1.0), y = static_cast<double>(rng() % 5);
            list.push_back(callout(x == 0 && rng() % 2 ? -0.0 : x, y, ("c" + std::to_string(i)).c_str()));
        }
        // The spare entry sits past c, where neither version may look.
        list.push_back(model::XYcalloutsType{});
        for (const bool labels : {true, false})
            ASSERT_EQ(map::xyCalloutPoints(list, c, labels, e, 1), literalMerge(list, c, labels, e, 1)) << round;
    }
}

// ---- Node callouts --------------------------------------------------------------------------

TEST_F(MarkerModel, NodeCalloutsReadTheCountsRecords) {
    network({{"G", "", 0, 0, 1, 0}}, 2);
    // The process id keeps directories of parallel runs apart.
    const auto dir = std::filesystem::temp_directory_path() / ("corvane_nodecallouts_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "callouts.dat").string();
    std::vector<model::NodeCalloutsType> recs(3);
    recs[0].PositionInNodeFile = 1;
    recs[0].NodeText.assign("at one");
    recs[1].PositionInNodeFile = 7; // outside the node table: skipped
    recs[2].PositionInNodeFile = 0;
    recs[2].NodeText.assign("at zero");
    recs[2].UseRGB = true;
    recs[2].RGB = {9, 8, 7};
    // Written as fixed records in the layout nodeCallouts reads back.
    base::writeRecordFile<model::NodeCalloutsType>(path, recs);
    std::string error;
    // The count 3 matches the three records; items take the node's coordinates, so x0 10 is node
    // 1's X.
    const auto items = map::nodeCallouts(path, 3, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(labelsOf(items), (std::vector<std::string>{"at one", "at zero"}));
    EXPECT_DOUBLE_EQ(items[0].x0, 10);
    EXPECT_EQ(items[1].colour, map::rgb(9, 8, 7));
    EXPECT_EQ(items[0].colour, map::kCalloutDefaultColour);
    // A count that differs from the file: reported with the file's name, nothing drawn.
    EXPECT_TRUE(map::nodeCallouts(path, 2, error).empty());
    EXPECT_NE(error.find("callouts.dat"), std::string::npos);
    EXPECT_TRUE(map::nodeCallouts((dir / "missing.dat").string(), 1, error).empty());
    EXPECT_NE(error.find("missing.dat"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// ---- Gas-equilibrium callouts ------------------------------------------------------------------

TEST_F(MarkerModel, GasEquilibriumFollowsHenrysLaw) {
    // Pipes 0 and 1 enter node 1; pipe 2 leaves node 2, which nothing enters.
    network({{"G", "", 0, 0, 1, 0}, {"G", "", 0, 0, 1, 0}, {"G", "", 2, 0, 3, 0}}, 4);
    connect(0, 0, 1);
    connect(1, 0, 1);
    connect(2, 2, 3);
    model::WaterHydraulics[0][0].Qw = 0.01;
    model::WaterHydraulics[1][0].Qw = 0.03;
    model::WaterHydraulics[2][0].Qw = 0.02;
    // Node 1 mixes its entering pipes by flow: (0.01 x 1 + 0.03 x 3) / 0.04 = 2.5 g/m3.
    model::VarParEnd[0][0].SH2Sw = 1;
    model::VarParEnd[1][0].SH2Sw = 3;
    // Node 2 has no entering pipe, so the start value of its leaving pipe, 2, is expected.
    model::VarParCstart[2][0].SH2Sw = 2;
    model::VarParEnd[2][0].SH2Sw = 99; // an outlet: not what a node without inflow takes
    model::GasEqCallouts.resize(3);
    model::GasEqCallouts[0].PositionInNodeFile = 1;
    model::GasEqCallouts[0].NodeType.assign("H2S");
    model::GasEqCallouts[1].PositionInNodeFile = 2;
    // Lower case and three gases, so node 2 gives three items and the layer gives four in all.
    model::GasEqCallouts[1].NodeType.assign("h2s mm ch4");
    model::GasEqCallouts[2].PositionInNodeFile = 99; // outside the node table
    model::GasEqCallouts[2].NodeType.assign("h2s");

    // Gives a Henry constant of 560 for H2S at 24.85 degrees C.
    const auto eq = map::gasEquilibriumAt(24.85, 1);
    EXPECT_NEAR(eq.henryH2S, 560, 1e-9);
    // 1 g/m3 at H = 560 atm: 1 / 1893484.8 x 560 x 1e6 = 295.75 ppm.
    const double ppmPerGram = 560 / 1893484.8 * 1e6;
    const auto items = map::gasEqCallouts(3, eq, '.');
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].label, "H2S gas: " + base::formatFixed(2.5 * ppmPerGram, 1, '.') + " ppm"); // (0.01 + 0.09) / 0.04
    EXPECT_EQ(items[0].tag, 1);
    EXPECT_EQ(items[1].label, "H2S gas: " + base::formatFixed(2 * ppmPerGram, 1, '.') + " ppm");
    // MM and CH4 hold no concentration, so they print 0 with three decimals, while H2S prints with
    // one.
    EXPECT_EQ(items[2].label, "Methanethiol gas: 0.000 ppm");
    EXPECT_EQ(items[3].label, "Methane gas: 0.000 ppm");

    model::VarParEnd[1][0].SH2Sw = 1;
    // 1 g/m3 in both pipes mixes to 1, or 295.75 ppm, which prints as 295.8.
    EXPECT_EQ(map::gasEqCallouts(1, eq, '.')[0].label, "H2S gas: 295.8 ppm");
    // No flow in the entering pipes: 0 ppm.
    model::WaterHydraulics[0][0].Qw = model::WaterHydraulics[1][0].Qw = 0;
    // Zero total inflow gives 0 ppm and no division by zero.
    EXPECT_EQ(map::gasEqCallouts(1, eq, '.')[0].label, "H2S gas: 0.0 ppm");
}

// ---- Sewer air -------------------------------------------------------------------------------

TEST_F(MarkerModel, AccumulatedOffGasFollowsTheIdealGasLaw) {
    network({{"G", "", 0, 0, 1, 0}}, 4); // nodes at (0,0), (10,-5), (20,-10), (30,-15)
    auto& v0 = model::NodeVaried[0][0];
    v0.QgIntake = -0.01;
    v0.pH2Sg = 1e-4;
    model::NodeVaried[1][0].QgIntake = 0.05; // takes air in: adds nothing
    model::NodeVaried[1][0].pH2Sg = 1;
    model::NodeVaried[2][0].QgIntake = -0.02;
    model::NodeVaried[3][0].QgIntake = -0.03;

    // R is the distance to node 2 at (20,-10). Node 1 lies inside but takes air in, so only node 0
    // counts: 0.01 x 86400 = 864 m3/d. H2S is 0.0864 x 34.08 / (298.0 x 8.20576e-5), which is
    // 120.41 g/d.
    const auto one = map::accumulatedOffGas(0, 0, 0, std::hypot(20, 10), false, 24.85, 30);
    // Node 2 lies exactly at R: not counted.
    EXPECT_EQ(map::offGasCaptions(one, '.')[0], "Acc. offgas air [m3/d]: 864");
    EXPECT_EQ(map::offGasCaptions(one, '.')[1], "Acc. offgas H2S [gS/d]: 120.41");
    EXPECT_NEAR(one.h2s, 864 * 1e-4 * 34.08 / (298.0 * 8.20576e-5), 1e-9);

    // With the flag true the whole network counts, nodes 0, 2 and 3: 0.06 x 86400 = 5184 m3/d; a
    // circle of radius 1000 covers the same nodes.
    const auto all = map::accumulatedOffGas(0, 0, 0, 0, true, 24.85, 30);
    const auto circle = map::accumulatedOffGas(0, 15, -7, 1000, false, 24.85, 30);
    EXPECT_DOUBLE_EQ(all.air, (0.01 + 0.02 + 0.03) * 86400);
    EXPECT_DOUBLE_EQ(all.air, circle.air);
    EXPECT_DOUBLE_EQ(all.h2s, circle.h2s);
    const auto none = map::accumulatedOffGas(0, 500, 500, 1, false, 24.85, 30);
    // Air is printed as a whole number and each gas with two decimals, in the separator asked for.
    EXPECT_EQ(map::offGasCaptions(none, ','),
              (std::array<std::string, 5>{"Acc. offgas air [m3/d]: 0", "Acc. offgas H2S [gS/d]: 0,00",
                                          "Acc. offgas MM [g/d]: 0,00", "Acc. offgas CH4 [g/d]: 0,00",
                                          "Acc. offgas tracer [g/d]: 0,00"}));
}

TEST_F(MarkerModel, ScrollDisplayMarksPressuresAndAirFlows) {
    network({{"G", "", 0, 0, 1, 0}, {"G", "", 2, 0, 3, 0}, {"P", "", 4, 0, 5, 0}, {"G", "", 6, 0, 7, 0}}, 3);
    for (std::size_t n = 0; n < 3; ++n) {
        model::NodeVaried[n][0].BK_p = 101325;
        model::NodeVaried[n][0].QwToNode = 0.01;
    }
    model::NodeVaried[1][0].BK_p = 101320;
    model::NodeVaried[2][0].BK_p = 101300;
    model::NodeVaried[2][0].QwToNode = 0; // dry
    // Node 2 is also below 101325 but dry, and the fifth argument true leaves dry nodes out; the
    // next line's false keeps them, which gives two items.
    auto s = map::scrollDisplay(1, 0, 10, true, true, 101325, '.');
    EXPECT_EQ(tagsOf(s.items), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(s.items[0].colour, map::kBelowColour);
    EXPECT_EQ(s.items[0].label, "101320");
    EXPECT_EQ(s.caption, "Pressure <101325 Pa");
    EXPECT_EQ(map::scrollDisplay(1, 0, 10, true, false, 101325, '.').items.size(), 2u);
    // Moving the second argument to 100 raises the caption's threshold to 101335, and with the
    // fourth argument false no node is marked.
    s = map::scrollDisplay(1, 100, 10, false, true, 101325, '.');
    EXPECT_TRUE(s.items.empty());
    EXPECT_EQ(s.caption, "Pressure >101335 Pa");

    for (std::size_t p = 0; p < 4; ++p) model::WaterHydraulics[p][0].Qw = 0.01;
    model::GasHydraulics[0][0].Qg = 0.2;
    model::GasHydraulics[1][0].Qg = -0.1; // against the water
    model::GasHydraulics[2][0].Qg = -0.3; // force main: never shown
    model::GasHydraulics[3][0].Qg = 0;
    // Mode 2 marks air flows: pipe 2, a force main, is left out, and pipe 1 with negative Qg is
    // drawn from x 3 back to x 2.
    s = map::scrollDisplay(2, 100, 1, true, true, 101325, '.');
    EXPECT_EQ(tagsOf(s.items), (std::vector<std::int32_t>{0, 1, 3}));
    EXPECT_DOUBLE_EQ(s.items[0].x0, 0);
    EXPECT_DOUBLE_EQ(s.items[1].x0, 3); // drawn from the downstream end
    EXPECT_DOUBLE_EQ(s.items[1].x1, 2);
    EXPECT_EQ(s.items[1].colour, map::kBelowColour);
    EXPECT_EQ(s.items[2].colour, map::kEqualColour);
    EXPECT_EQ(s.items[0].colour, map::kAboveColour);
    EXPECT_EQ(s.caption, "Air flow <1 m³/s");
    // Mode 0 shows nothing and gives no caption.
    EXPECT_TRUE(map::scrollDisplay(0, 0, 10, true, true, 101325, '.').caption.empty());
}

TEST_F(MarkerModel, BreakNodeToggle) {
    network({{"G", "", 0, 0, 1, 0}, {"G", "", 0, 0, 2, 0}, {"G", "", 1, 0, 2, 0}}, 3);
    connect(0, 0, 1);
    connect(1, 0, 2);
    connect(2, 1, 2);
    // Pipes 0 and 1 leave node 0; pipe 2 joins nodes 1 and 2 and does not touch node 0.
    model::GasHydraulics[0][0].Ag = 0.25;
    model::GasHydraulics[1][0].Ag = 0.5;
    model::GasHydraulics[2][0].Ag = 8;
    model::ParSetRecord.VentAreaUpGravity = 0.125;
    model::ParSetRecord.VentAreaUpGravityFactor = 2;
    auto& n = model::NodeFixed[0];
    n.VentType = 3;
    n.VentTypeOld = 4;
    // With false the vent area is taken straight from VentAreaUpGravity, 0.125, and VentType
    // becomes 10 while VentTypeOld keeps 4.
    ASSERT_TRUE(map::toggleBreakNode(0, false));
    EXPECT_TRUE(n.BreakNode);
    EXPECT_DOUBLE_EQ(n.Avent, 0.125);
    EXPECT_EQ(n.VentType, 10);
    EXPECT_EQ(n.VentTypeOld, 4);
    // Toggling off restores VentType from VentTypeOld.
    ASSERT_TRUE(map::toggleBreakNode(0, true)); // off again
    EXPECT_FALSE(n.BreakNode);
    EXPECT_EQ(n.VentType, 4);
    ASSERT_TRUE(map::toggleBreakNode(0, true));
    // With true the area is the factor times the Ag of the pipes leaving node 0: 2 x (0.25 + 0.5)
    // = 1.5, with pipe 2's 8 not taken in.
    EXPECT_DOUBLE_EQ(n.Avent, 2 * 0.75);
    // A node outside the table (a pressure read as a node index) changes nothing.
    EXPECT_FALSE(map::toggleBreakNode(101325, true));
    // A negative index is refused as well and returns false.
    EXPECT_FALSE(map::toggleBreakNode(-1, true));
}

} // namespace
