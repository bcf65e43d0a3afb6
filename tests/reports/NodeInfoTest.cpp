// The node information grids on hand-set result arrays: the pipe rows from the
// two lists of each direction, the rows of the volume grid, the residence time
// of a node without outflow, and the states without results or without node.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reports/NodeInfo.h"
#include "reports/ReportsTestSupport.h"

namespace {

using namespace corvane;
using reports::NodeInfo;
using reports::NodeInfoState;

class NodeInfoGrids : public corvane::testing::RunResultsModel {
protected:
    // Eight pipes and three nodes at one step; pipe p carries Qw = (p + 1) / 1000,
    // Qg = (p + 1) / 100 and an outlet H2S of (p + 1) ppm.
    void SetUp() override {
        makeRun(8, 3, 1);
        for (std::size_t p = 0; p < 8; ++p) {
            const double k = static_cast<double>(p + 1);
            model::WaterHydraulics[p][0].Qw = k / 1000;
            model::GasHydraulics[p][0].Qg = k / 100;
            model::VarParEnd[p][0].pH2Sg = k * 1e-6;
            model::VarParEnd[p][0].pH = 7;
            model::VarParCstartPlot[p][0].pH2Sg = 2 * k * 1e-6;
        }
        for (std::size_t n = 0; n < 3; ++n) {
            auto& v = model::NodeVaried[n][0];
            v.QwFrNodePipes.fill(-1);
            v.QgFrNodePipes.fill(-1);
            v.QwFrNode = 0.002;
            v.Vwat = 7.2;
        }
    }
    static model::NodeVariedType& node(std::size_t n) { return model::NodeVaried[n][0]; }
    static void enter(std::size_t n, std::vector<int> water, std::vector<int> air) {
        auto& v = node(n);
        for (std::size_t i = 0; i < water.size(); ++i) v.QwToNodePipes[i] = water[i];
        for (std::size_t i = 0; i < air.size(); ++i) v.QgToNodePipes[i] = air[i];
        v.nQwTo = static_cast<std::uint8_t>(water.size());
        v.nQgTo = static_cast<std::uint8_t>(air.size());
    }
};

TEST_F(NodeInfoGrids, PipeRowsFollowTheLongerListAndTheHeightStopsAtSixRows) {
    struct Case {
        std::vector<int> water, air;
        int rows;
        int shownRows;
    };
    const Case cases[] = {
        {{}, {}, 2, 2},
        {{0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6}, 9, 6},
        {{0, 1}, {2, 3, 4}, 5, 5},
        {{0, 1, 2}, {5}, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        enter(1, c.water, c.air);
        const NodeInfo info = reports::buildNodeInfo("n2");
        ASSERT_EQ(info.state, NodeInfoState::Filled);
        const reports::TextGrid& g = info.grids[0];
        EXPECT_EQ(g.rows, c.rows);
        EXPECT_EQ(g.columns, 14);
        EXPECT_EQ(reports::gridHeight(18, std::min(g.rows, reports::kPipeGridMaxShownRows)),
                  19 * c.shownRows + 3);
        EXPECT_EQ(g.at(0, 0), "Pipes entering node");
        EXPECT_EQ(g.at(0, 13), "Conc. corr.");
        EXPECT_EQ(g.at(1, 1), "[m3/s]");
        EXPECT_EQ(g.at(1, 12), "[-]");
        // The exiting grid has no list: headings only.
        EXPECT_EQ(info.grids[1].rows, 2);
        EXPECT_EQ(info.grids[1].at(0, 0), "Pipes exiting node");
    }
}

TEST_F(NodeInfoGrids, WaterAndAirColumnsTakeTheirPipesFromTheirOwnLists) {
    enter(1, {0, 1}, {2, 3, 4});
    const NodeInfo info = reports::buildNodeInfo("n2");
    const reports::TextGrid& g = info.grids[0];
    ASSERT_EQ(g.rows, 5);
    EXPECT_EQ(g.at(2, 0), "P1");
    EXPECT_EQ(g.at(2, 1), "0.001000");
    EXPECT_EQ(g.at(2, 2), "0.030000"); // air list: the third pipe
    EXPECT_EQ(g.at(2, 3), "3.00");
    EXPECT_EQ(g.at(3, 1), "0.002000");
    // The third row: no water pipe ("0"), the third air pipe's values and name.
    EXPECT_EQ(g.at(4, 0), "P5");
    EXPECT_EQ(g.at(4, 1), "0");
    EXPECT_EQ(g.at(4, 2), "0.050000");
    EXPECT_EQ(g.at(4, 3), "5.00");
    EXPECT_EQ(g.at(4, 12), "7.00");

    // Leaving pipes show their inlet state; a missing air pipe gives "0" from column 2 on.
    auto& v = node(1);
    v.QwFrNodePipes[0] = 6;
    v.nQwFr = 1;
    v.QgFrNodePipes[0] = 7;
    v.QgFrNodePipes[1] = 5;
    v.nQgFr = 2;
    const reports::TextGrid& out = reports::buildNodeInfo("n2").grids[1];
    ASSERT_EQ(out.rows, 4);
    EXPECT_EQ(out.at(2, 0), "P7");
    EXPECT_EQ(out.at(2, 3), "16.00");
    EXPECT_EQ(out.at(3, 0), "P6");
    EXPECT_EQ(out.at(3, 1), "0");
    EXPECT_EQ(out.at(3, 3), "12.00");

    v.nQgFr = 0;
    const reports::TextGrid& noAir = reports::buildNodeInfo("n2").grids[1];
    ASSERT_EQ(noAir.rows, 3);
    for (int c = 2; c < 14; ++c) EXPECT_EQ(noAir.at(2, c), "0") << c;
}

TEST_F(NodeInfoGrids, VolumeGridRowsDependOnVentilationAndGooseneck) {
    struct Case {
        bool loaded;
        double goose;
        std::vector<std::string> lastLabels; // from row 6 on
    };
    const Case cases[] = {
        {false, 0, {"Water residence time [h]"}},
        {true, 0, {"Water residence time [h]", "Air pressure [Pa]"}},
        {false, 0.25, {"Water residence time [h]", "Gooseneck Qair [m3]"}},
        {true, 0.25, {"Water residence time [h]", "Air pressure [Pa]", "Gooseneck Qair [m3]"}},
    };
    model::NodeFixed[2].Vtot = 10;
    node(2).BK_p = 101312.345;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastLabels.size());
        model::NodeFixed[2].BKloaded = c.loaded;
        node(2).GooseQg = c.goose;
        const NodeInfo info = reports::buildNodeInfo("n3");
        const reports::TextGrid& g = info.grids[2];
        ASSERT_EQ(g.rows, 6 + static_cast<int>(c.lastLabels.size()));
        EXPECT_EQ(g.at(0, 0), "N3");
        EXPECT_EQ(g.at(0, 1), "No. 2");
        EXPECT_EQ(g.at(1, 1), "10.000");
        EXPECT_EQ(g.at(3, 0), "Node air volume [m3]");
        EXPECT_EQ(g.at(3, 1), "2.800");
        EXPECT_EQ(g.at(6, 1), "1.000000"); // 7.2 m3 / 0.002 m3/s = 1 h
        for (std::size_t k = 0; k < c.lastLabels.size(); ++k) EXPECT_EQ(g.at(6 + static_cast<int>(k), 0), c.lastLabels[k]);
        if (c.loaded) {
            EXPECT_EQ(g.at(7, 1), "101312.35");
        }
        if (c.goose > 0) {
            EXPECT_EQ(g.at(g.rows - 1, 1), "0.250");
        }
    }
}

TEST_F(NodeInfoGrids, NodeWithoutOutflowShowsADashForTheResidenceTime) {
    node(0).QwFrNode = 0;
    EXPECT_EQ(reports::buildNodeInfo("n1").grids[2].at(6, 1), "-");
    node(0).Vwat = 0;
    EXPECT_EQ(reports::buildNodeInfo("n1").grids[2].at(6, 1), "-");
}

TEST_F(NodeInfoGrids, GasDissolvedAndTransferGridsScaleAndRound) {
    auto& v = node(0);
    v.pH2Sg = 12.3456e-6;
    v.pO2g = 0.2095;
    v.SA = 10;
    v.XSs = 0.25;
    v.SH2 = 0.01;
    v.NodeKLa = 4.5;
    const NodeInfo info = reports::buildNodeInfo("n1");
    EXPECT_EQ(info.grids[3].rows, 8);
    EXPECT_EQ(info.grids[3].at(1, 1), "12.35");
    EXPECT_EQ(info.grids[3].at(4, 1), "209500");
    EXPECT_EQ(info.grids[4].at(3, 0), "Total COD [mg/L]");
    EXPECT_EQ(info.grids[4].at(3, 1), "10.3");
    EXPECT_EQ(info.grids[5].at(2, 1), "4.50");
    EXPECT_EQ(info.grids[5].at(3, 0), "");
}

TEST_F(NodeInfoGrids, NoResultsOrNoNodeLeaveOnlyWhatIsKnown) {
    enter(0, {0}, {0});
    model::NodeFixed[0].Vtot = 3;

    const NodeInfo missing = reports::buildNodeInfo("nx");
    EXPECT_EQ(missing.state, NodeInfoState::NotFound);
    EXPECT_EQ(missing.grids[2].at(0, 0), "nx");
    EXPECT_EQ(missing.grids[2].at(0, 1), "not found");
    EXPECT_EQ(missing.grids[0].rows, 2);

    // A node created on the map after the run: found by its name, no results.
    model::NodeFixed.push_back(model::NodeFixedType{});
    model::NodeFixed.back().Name.assign("New");
    model::ProjectSetupRecord.nNodes = 4;
    const NodeInfo created = reports::buildNodeInfo("new");
    EXPECT_EQ(created.state, NodeInfoState::NoResults);
    EXPECT_EQ(created.node, 3);
    EXPECT_EQ(created.grids[2].at(0, 0), "New");
    EXPECT_EQ(created.grids[2].at(2, 0), "no results");

    // No run of the loaded project: name, volume and "no results", no pipe rows.
    model::clearLastRunResults();
    const NodeInfo before = reports::buildNodeInfo("n1");
    EXPECT_EQ(before.state, NodeInfoState::NoResults);
    EXPECT_EQ(before.grids[2].at(0, 0), "N1");
    EXPECT_EQ(before.grids[2].at(1, 1), "3.000");
    EXPECT_EQ(before.grids[2].at(2, 0), "no results");
    EXPECT_EQ(before.grids[0].rows, 2);
    EXPECT_EQ(before.grids[3].at(1, 1), "");
}

TEST_F(NodeInfoGrids, LookupFindsTheLowestIndexIgnoringCase) {
    EXPECT_EQ(reports::findNodeIndex("n2"), 1);
    // A later node of the same name (as the map's creation may add) is not taken.
    model::NodeFixed.push_back(model::NodeFixedType{});
    model::NodeFixed.back().Name.assign("n2");
    model::ProjectSetupRecord.nNodes = 4;
    EXPECT_EQ(reports::findNodeIndex("n2"), 1);
    // A renamed node the name index does not know is found by the table.
    model::NodeFixed[2].Name.assign("Renamed");
    EXPECT_EQ(reports::findNodeIndex("renamed"), 2);
    EXPECT_EQ(reports::findNodeIndex("n3"), -1);
}

} // namespace
