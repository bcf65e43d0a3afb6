// The pipe chart along a flow path: each pipe with its own cell length and the
// small shift between pipes, the node values and columns, the walls labelled
// with the path position, the node marks, and a path pipe without cells.
#include <gtest/gtest.h>

#include "MapTestSupport.h"
#include "map/PathChart.h"
#include "map/ProfileFile.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include "model/Globals.h"

namespace corvane::map {
namespace {

class PathChartTest : public maptest::MapModel {
protected:
    // Three pipes in a row through nodes 0-1-2-3: lengths 20, 9 and 6, cells of 10, 0 (none) and 3.
    void SetUp() override {
        MapModel::SetUp();
        network({{"G", "Conduit", 0, 0, 20, 0}, {"G", "Conduit", 20, 0, 29, 0}, {"G", "Conduit", 29, 0, 35, 0}}, 4);
        const double lengths[] = {20, 9, 6}, dxs[] = {10, 0, 3};
        model::PipeFlowPar.assign(3, 2);
        for (std::size_t p = 0; p < 3; ++p) {
            auto& l = model::PipeLayout[p];
            l.UpNodeIDno = static_cast<std::int32_t>(p);
            l.DwNodeIDno = static_cast<std::int32_t>(p + 1);
            l.Length = lengths[p];
            l.UpZ = 10 - static_cast<double>(p);
            l.DwZ = 9.5 - static_cast<double>(p);
            l.Height = 0.5;
            l.SedimentDepth = p == 2 ? 0.1 : 0;
            model::PipeFlowPar[p][0].dx = dxs[p];
            model::GasWater[p].assign(4, model::GasWaterVar{});
            for (std::size_t k = 0; k < 4; ++k) model::GasWater[p][k].SO = static_cast<float>(10 * p + k);
        }
        // Node 0 is a chamber with oxygen; node 2 holds water under air.
        model::NodeFixed[0].Vtot = 1;
        model::NodeVaried[0][0].SO = 7;
        model::NodeFixed[2].Vtot = 2;
        model::NodeFixed[2].Zroof = 12;
        model::NodeFixed[2].Zinv = 7.5;
        model::NodeVaried[2][0].SO = 8;
        model::NodeVaried[2][0].Vwat = 1;
        model::NodeVaried[2][0].Zwater = 9;
        model::BWsegments.clear();
        model::BWsegmentCount = 0;
    }
    const std::vector<std::int32_t> path{0, 1, 2};
};

TEST_F(PathChartTest, EachPipeTakesItsOwnCellsAndAPipeWithoutCellsOnlyItsLength) {
    const PathChart c = flowPathChart(path, 4, 0, true, rgb(1, 2, 3));
    // Pipe 0 at 0, 10, 20; pipe 1 (no cells) moves x on by 9; pipe 2 from 20 + 10e-6 + 9 in steps of 3.
    const double start2 = 20 + 10e-6 + 9;
    const std::vector<ChartPoint> expected{{0, 0},          {10, 1},         {20, 2},
                                           {start2, 20},    {start2 + 3, 21}, {start2 + 6, 22}};
    ASSERT_EQ(c.values.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_NEAR(c.values[k].x, expected[k].x, 1e-12) << k;
        EXPECT_EQ(c.values[k].y, expected[k].y) << k;
    }
    // The node values of the pipes that have a first point, at that point.
    ASSERT_EQ(c.nodeValues.size(), 2u);
    EXPECT_EQ(c.nodeValues[0], (ChartPoint{0, 7}));
    EXPECT_NEAR(c.nodeValues[1].x, start2, 1e-12);
    EXPECT_EQ(c.nodeValues[1].y, 8);
    // A mark at every pipe start by the lengths and at the end, from the lowest to the highest value.
    EXPECT_EQ(c.nodeMarks, (std::vector<ChartBar>{{0, 22, 0, rgb(1, 2, 3)},
                                                  {20, 22, 0, rgb(1, 2, 3)},
                                                  {29, 22, 0, rgb(1, 2, 3)},
                                                  {35, 22, 0, rgb(1, 2, 3)}}));
    EXPECT_FALSE(c.walls);
    EXPECT_TRUE(c.bottom.empty());
    EXPECT_TRUE(flowPathChart(path, 4, 0, false, 0).nodeMarks.empty());
}

TEST_F(PathChartTest, TheWaterDepthDrawsLabelledWallsAndTheNodeColumns) {
    const PathChart c = flowPathChart(path, 20, 0, true, rgb(1, 2, 3));
    ASSERT_TRUE(c.walls);
    EXPECT_EQ(c.bottom, (std::vector<LabelledPoint>{{0, 10, "0"}, {20, 9.5, "0"}, {20, 9, "1"}, {29, 8.5, "1"},
                                                    {29, 8, "2"}, {35, 7.5, "2"}}));
    EXPECT_EQ(c.top, (std::vector<ChartPoint>{{0, 10.5}, {20, 10}, {20, 9.5}, {29, 9}, {29, 8.5}, {35, 8}}));
    // The bed even where there is no sediment.
    EXPECT_EQ(c.bed[0], (LabelledPoint{0, 10, "0"}));
    EXPECT_EQ(c.bed[5], (LabelledPoint{35, 7.6, "2"}));
    // Marks at the pipe starts around the inverts, and at the end of the last pipe.
    EXPECT_EQ(c.nodeMarks, (std::vector<ChartBar>{{0, 10.75, 9.75, rgb(1, 2, 3)},
                                                  {20, 9.75, 8.75, rgb(1, 2, 3)},
                                                  {29, 8.75, 7.75, rgb(1, 2, 3)},
                                                  {35, 8.25, 7.25, rgb(1, 2, 3)}}));
    // The node with water: air over water.
    EXPECT_EQ(c.nodeLevels.size(), 2u);
    EXPECT_EQ(c.nodeLevels[0].high, 12);
    EXPECT_EQ(c.nodeLevels[0].low, 9);
    EXPECT_EQ(c.nodeLevels[0].colour, rgb(0xBD, 0xB7, 0x6B));
    EXPECT_EQ(c.nodeLevels[1].high, 9);
    EXPECT_EQ(c.nodeLevels[1].low, 7.5);
    EXPECT_EQ(c.nodeLevels[1].colour, rgb(0, 0, 255));
    EXPECT_TRUE(c.nodeValues.empty());
    // No backwater profile: the range of the pipe levels alone.
    EXPECT_EQ(c.yMin, 7.5);
    EXPECT_EQ(c.yMax, 10.5);
    model::BWsegments.assign(3, model::BWhydraulicType{});
    model::BWsegments[0].y = 11;
    model::BWsegmentCount = 3;
    EXPECT_EQ(flowPathChart(path, 20, 0, false, 0).yMax, 11);
}

TEST_F(PathChartTest, TheDisplacementTitleNamesTheEndNodes) {
    model::PipeLayout[0].UpNodeName.assign("Top");
    model::PipeLayout[2].DwNodeName.assign("Outfall");
    EXPECT_EQ(pathDisplacementTitle(path), "From Top to Outfall");
}

TEST_F(PathChartTest, CalloutsAndDosingPointsAreMarkedAtTheirPipesStation) {
    for (std::size_t p = 0; p < 3; ++p) model::PipeLayout[p].UpNodeName.assign("N" + std::to_string(p));
    auto& r = model::ProjectSetupRecord;
    r.NodeCalloutRecordFile.assign("p_NodeCallouts.cal");
    r.nNodeCallouts = 1;
    model::NodeCallouts.assign(1, model::NodeCalloutsType{});
    model::NodeCallouts[0].NodeName.assign("n2"); // the third pipe's upstream node, in another case
    model::NodeCallouts[0].NodeText.assign("Pump");
    model::DosingPoints.assign(3, model::DosingType{});
    model::DosingPoints[0].n = 0; // ferrous and nitrate: the later wins
    model::DosingPoints[0].Fe2 = {1};
    model::DosingPoints[0].NO3 = {2};
    model::DosingPoints[1].n = 1; // nothing dosed at first: the name before it
    model::DosingPoints[1].Fe2 = {0, 5};
    model::DosingPoints[2].n = 2; // only a gas tracer
    model::DosingPoints[2].TracerG = {0.1};
    EXPECT_EQ(pathCalloutMarks(path, true, true),
              (std::vector<CalloutMark>{{0, ""}, {29, "Pump"}, {35, ""}, {0, "Nitrate"}, {20, "Nitrate"}, {29, "TracerG"},
                                        {35, ""}}));
    EXPECT_EQ(pathCalloutMarks(path, true, false), (std::vector<CalloutMark>{{0, ""}, {29, "Pump"}, {35, ""}, {0, ""}}));
    EXPECT_TRUE(pathCalloutMarks(path, false, false).empty());
    r.nNodeCallouts = 0;
    EXPECT_TRUE(pathCalloutMarks(path, true, false).empty());
}

// The fields of the data lines of a profile file (lines 3 on).
std::vector<std::vector<double>> dataFields(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r');
        if (n < 2) continue;
        std::vector<double> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(std::strtod(cell.c_str(), nullptr));
        rows.push_back(fields);
    }
    return rows;
}

ProfileChart chartOf(const PathChart& c) {
    ProfileChart p{"Path from: a to b", "Water depth in pipe [m]", c.values, {}, c.top};
    for (const auto& b : c.bottom) p.bottom.push_back({b.x, b.y});
    return p;
}

TEST_F(PathChartTest, TheProfileFileGivesEachPointTheWallsOfThePipeHoldingIt) {
    // Two pipes without cells in a row after one with cells.
    const std::vector<std::int32_t> twice{0, 1, 1, 2};
    const PathChart c = flowPathChart(twice, 20, 0, false, 0);
    const ProfileChart chart = chartOf(c);
    const double defaultDx = 10;
    const std::string text = profileFileText(chart, defaultDx, '.');
    EXPECT_EQ(text.substr(0, text.find("\r\n", text.find("\r\n") + 2)), "Path from: a to b\r\nWater depth in pipe [m]");
    const auto rows = dataFields(text);
    ASSERT_EQ(rows.size(), c.values.size());
    const double tol = defaultDx * 1e-6 * static_cast<double>(chart.bottom.size()) / 2;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 6u) << i;
        const double x = c.values[i].x;
        // A wall pair that holds x (an end shared by two pipes belongs to both).
        bool held = false;
        for (std::size_t w = 0; w + 1 < chart.bottom.size(); w += 2) {
            const ChartPoint a = chart.bottom[w], b = chart.bottom[w + 1];
            if (x < a.x - tol || x > b.x + tol) continue;
            const double invert = a.y + (b.y - a.y) / (b.x - a.x) * (x - a.x);
            const double top = chart.top[w].y + (chart.top[w + 1].y - chart.top[w].y) / (b.x - a.x) * (x - a.x);
            if (std::abs(rows[i][3] - invert) < 0.006 && std::abs(rows[i][5] - top) < 0.006) held = true;
        }
        EXPECT_TRUE(held) << "x " << x << " invert " << rows[i][3];
        EXPECT_NEAR(rows[i][0], x, 0.006);
        EXPECT_EQ(rows[i][2], rows[i][0]);
    }
}

TEST_F(PathChartTest, TheProfileFileWritesEveryPointAndTheWallsOnlyWhileThereAreAny) {
    ProfileChart chart{"t", "v", {}, {}, {}};
    for (int k = 0; k < 70000; ++k) chart.values.push_back({k * 0.5, 1.0 / 3});
    EXPECT_EQ(dataFields(profileFileText(chart, 10, ',')).size(), 70000u);
    EXPECT_NE(profileFileText(chart, 10, ',').find("\r\n1,00\t0,333333\r\n"), std::string::npos);
    // Over time: horizontal walls, constant fields; a pair of equal x takes its first level.
    chart.values.resize(3);
    chart.bottom = {{0, 5}, {23, 5}};
    chart.top = {{0, 5.5}, {23, 5.5}};
    for (const auto& row : dataFields(profileFileText(chart, 10, '.'))) {
        EXPECT_EQ(row[3], 5);
        EXPECT_EQ(row[5], 5.5);
    }
    chart.bottom = {{0.5, 5}, {0.5, 6}};
    chart.top = {{0.5, 7}, {0.5, 8}};
    const auto rows = dataFields(profileFileText(chart, 10, '.'));
    EXPECT_EQ(rows[0][3], 5);
    EXPECT_EQ(rows[0][5], 7);
    // Past the last pair: two fields.
    EXPECT_EQ(rows[2].size(), 2u);
    EXPECT_EQ(textFileName("/a/b"), "/a/b.txt");
    EXPECT_EQ(textFileName("/a/b.dat"), "/a/b.dat");
}

} // namespace
} // namespace corvane::map
