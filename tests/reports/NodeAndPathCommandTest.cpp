// "cvtool report flowpath" and "cvtool report node" on run fixtures, against
// the run's own dumps: every state cell is its dumped point formatted, the
// Froude number agrees with the hydraulics, the node grids are the node's
// step-0 values and its water balances.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Numbers.h"
#include "engine/runs/RunSupport.h"

namespace {

using namespace corvane;
using namespace corvane::testing;

// Builds the expected text of a cell with base::appendF at the given decimals, so report cells
// compare as exact strings.
std::string fixed(double v, int decimals) {
    std::string s;
    base::appendF(s, v, 15, decimals, '.');
    return s;
}
// A dumped single-precision value as the writer widens it.
double single(const std::string& cell) { return static_cast<double>(std::stof(cell)); }

// The chamber fixture is converted once for the whole suite and shared by its tests.
class NodeAndPathCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_project = new ProjectRun;
        s_project->convert("network", fixturePath("runs/chamber/links.txt"));
        s_project->convert("flow", fixturePath("runs/chamber/flow.txt"));
        s_project->convert("matter", fixturePath("runs/chamber/matter.txt"));
    }
    static void TearDownTestSuite() {
        delete s_project;
        s_project = nullptr;
    }
    // Adds a dump file for each of profile, water and nodes, the tables the tests read back
    // through dump(), and a fixed seed.
    static ToolRun tool(std::vector<std::string> args) {
        for (const char* kind : {"profile", "water", "nodes"})
            args.insert(args.end(), {"--dump", kind, s_project->dumpFile(kind)});
        args.insert(args.end(), {"--seed", "1"});
        return runCvtool(args);
    }
    static ProjectRun* s_project;
};
ProjectRun* NodeAndPathCommand::s_project = nullptr;

TEST_F(NodeAndPathCommand, FlowPathCellsAreTheDumpedPointsFormatted) {
    const std::string out = s_project->file("path.prn");
    // "--boxes all" gives Station plus 43 columns, 44 titles in all.
    const ToolRun r = tool({"report", "flowpath", s_project->project(), out, "--path", "P1,C1,P2", "--boxes", "all"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = splitLines(readText(out));
    const Table profile = s_project->dump("profile");
    const Table water = s_project->dump("water");
    const std::vector<std::string> titles = splitCells(lines.at(0));
    ASSERT_EQ(titles.size(), 44u);
    EXPECT_EQ(titles[1], "Water flow in pipe [L/s]");
    EXPECT_EQ(titles[43], "Dissolved Magnesium [gMg/m3]");

    // The state columns and the profile field each one shows (× 1 or × 1e6).
    struct StateColumn {
        std::size_t box;
        const char* field;
        double factor;
        int decimals;
    };
    const StateColumn states[] = {{6, "tau", 1, 3},     {8, "SH2Sdisw", 1, 3}, {11, "SO", 1, 3},
                                  {13, "SSO4", 1, 3},   {17, "pH", 1, 3},      {18, "pH2Sg", 1e6, 3},
                                  {19, "pO2g", 1e6, 1}, {20, "pCO2g", 1e6, 1}, {24, "SA", 1, 3},
                                  {28, "XSs", 1, 3},    {40, "STracer", 1, 3}, {43, "SMg", 1, 3}};
    // The lines of a pipe: stations a cell apart; the next pipe starts a
    // ten-thousandth of a cell further (no more than 0.01 at two decimals).
    std::vector<std::vector<std::vector<std::string>>> blocks;
    double last = -1;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        std::vector<std::string> cells = splitCells(lines[k]);
        ASSERT_EQ(cells.size(), titles.size()) << k;
        const double station = std::stod(cells[0]);
        // A new pipe starts when the station barely advances. For example, 10.00 followed by 10.00
        // or 10.01 differs by at most 0.011, while the next cell of the same pipe is a whole dx
        // away.
        if (blocks.empty() || station - last <= 0.011) blocks.emplace_back();
        last = station;
        blocks.back().push_back(std::move(cells));
    }
    ASSERT_EQ(blocks.size(), 3u);
    std::size_t froudeChecked = 0, block = 0;
    for (const std::string pipeName : {"P1", "C1", "P2"}) {
        const long pipe = water.indexOf(pipeName);
        const std::size_t w = water.find(pipe, 0);
        // Froude is compared only without significant backwater and with a positive Br, which also
        // keeps the division below finite.
        const bool calm = !water.flag(w, "HasSignificantBW") && water.number(w, "Br") > 0;
        // Velocity over sqrt(g × hydraulic depth), where hydraulic depth is Aw / Br.
        const double froude = water.number(w, "Vw") / std::sqrt(9.802 * water.number(w, "Aw") / water.number(w, "Br"));
        const auto& rows = blocks[block++];
        std::size_t point = 0;
        // Profile rows of this pipe must come in point order from 0, one per printed line.
        for (std::size_t p = 0; p < profile.size() && point < rows.size(); ++p) {
            if (std::stol(profile.text(p, "pipe")) != pipe) continue;
            SCOPED_TRACE(pipeName + " point " + profile.text(p, "point"));
            ASSERT_EQ(std::stoul(profile.text(p, "point")), point);
            const std::vector<std::string>& cells = rows[point++];
            // Qw in m3/s times 1000 gives L/s at 6 decimals.
            EXPECT_EQ(cells[1], fixed(1000 * water.number(w, "Qw"), 6));
            EXPECT_EQ(cells[2], fixed(water.number(w, "Vw"), 3));
            EXPECT_EQ(cells[5], "0.000"); // no air-flow file: both ends at the atmosphere
            for (const StateColumn& c : states)
                EXPECT_EQ(cells[c.box], fixed(c.factor * single(profile.text(p, c.field)), c.decimals)) << c.field;
            // Box 10 is total sulfides, the dissolved sulfide plus the sulfide in FeS.
            EXPECT_EQ(cells[10], fixed(single(profile.text(p, "SH2Sdisw")) + single(profile.text(p, "XFeS")), 3));
            // At normal flow (the point's velocity is the pipe's): the
            // Froude number of the cross-section.
            const bool normal = std::abs(single(profile.text(p, "Vw")) - water.number(w, "Vw")) < 1e-6;
            // An empty Froude cell (no depth at that point) is left out of the comparison.
            if (calm && normal && !cells[7].empty()) {
                EXPECT_NEAR(std::stod(cells[7]), froude, 0.001);
                ++froudeChecked;
            }
        }
        // Every printed line of the block must match a profile point.
        EXPECT_EQ(point, rows.size()) << pipeName;
    }
    // Guards against every point being skipped, which would let the Froude check pass vacuously.
    EXPECT_GT(froudeChecked, 0u);
}

TEST_F(NodeAndPathCommand, NodeGridsAreTheNodesFirstStepAndBalanceItsWater) {
    // The node is asked for as "n3", while the dump and the first grid name it "N3".
    const ToolRun r = tool({"report", "node", s_project->project(), "n3"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Table nodes = s_project->dump("nodes");
    const std::size_t n = nodes.find(nodes.indexOf("N3"), 0);
    // The grids by their headings.
    std::vector<std::vector<std::vector<std::string>>> grids;
    // A line starting with '[' opens a new grid; any data line before the first heading fails the
    // test.
    for (const std::string& l : splitLines(r.out)) {
        if (!l.empty() && l.front() == '[') {
            grids.emplace_back();
            continue;
        }
        ASSERT_FALSE(grids.empty());
        grids.back().push_back(splitCells(l));
    }
    ASSERT_EQ(grids.size(), 6u);
    const auto& g3 = grids[2];
    ASSERT_EQ(g3.size(), 7u);
    EXPECT_EQ(g3[0][0], "N3");
    EXPECT_EQ(g3[4][1], fixed(nodes.number(n, "QwIntake"), 6));
    EXPECT_EQ(g3[5][1], fixed(nodes.number(n, "QgIntake"), 6));
    EXPECT_EQ(grids[3][1][1], fixed(1e6 * nodes.number(n, "pH2Sg"), 2));
    EXPECT_EQ(grids[4][7][1], fixed(nodes.number(n, "pH"), 2));

    // The intake plus rows 2 onward of grid 0 must equal rows 2 onward of grid 1 within 2e-6.
    double in = nodes.number(n, "QwIntake"), out = 0;
    for (std::size_t row = 2; row < grids[0].size(); ++row) in += std::stod(grids[0][row][1]);
    for (std::size_t row = 2; row < grids[1].size(); ++row) out += std::stod(grids[1][row][1]);
    // Ensures grid 0 has at least one row counted, so the balance compares real flows.
    EXPECT_GT(grids[0].size(), 2u);
    EXPECT_NEAR(in, out, 2e-6);
}

TEST(NodeAndPathRefusal, AFlowVariationWithoutStoredProfilesIsRefused) {
    ProjectRun project;
    project.convert("network", fixturePath("runs/flow_variation_24/links.txt"));
    project.convert("flow", fixturePath("runs/flow_variation_24/flow.txt"), true);
    project.convert("matter", fixturePath("runs/flow_variation_24/matter.txt"));
    // With DiurnalSimShow at 0, the flow-variation run keeps no profiles, so flowpath must exit 1,
    // say "no profiles" and create no file.
    project.editParameterFile([](model::ParSetRecordT& p) { p.DiurnalSimShow = 0; });
    const std::string out = project.file("path.prn");
    const ToolRun r = runCvtool({"report", "flowpath", project.project(), out, "--path", "P1", "--seed", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("no profiles"), std::string::npos) << r.err;
    EXPECT_FALSE(base::fileExists(out));
}

} // namespace
