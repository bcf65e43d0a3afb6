// The node vents (the ten rules over small networks), the node vent data file,
// the drop-structure list and the rows of the Brisko input file.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/Numbers.h"
#include "model/Globals.h"
#include "ventilation/BriskoExport.h"
#include "ventilation/NodeVents.h"

using namespace corvane;
using namespace corvane::ventilation;

namespace {

struct PipeSpec {
    int up, dw;
    const char* type = "G";
    double ag = 0.1;
    double width = 0.6;
};

// A network of `nodes` nodes and the given pipes, with the first step's pipe
// lists of the nodes made from the pipes' directions.
class VentNetwork : public ::testing::Test {
protected:
    // Sizes every shared model table to this network, names nodes N0, N1… and pipes P0, P1…, and
    // fills only step 0. A pipe is listed as a water and an air pipe leaving its up node, but only
    // as a water pipe entering its down node, so no node has air pipes in.
    void build(std::size_t nodes, const std::vector<PipeSpec>& pipes) {
        model::NodeFixed.assign(nodes, {});
        for (std::size_t i = 0; i < nodes; ++i) model::NodeFixed[i].Name.assign("N" + std::to_string(i));
        model::PipeLayout.assign(pipes.size(), {});
        model::NodeVaried.assign(nodes, 1);
        model::GasHydraulics.assign(pipes.size(), 2);
        model::WaterHydraulics.assign(pipes.size(), 2);
        for (std::size_t p = 0; p < pipes.size(); ++p) {
            auto& l = model::PipeLayout[p];
            l.PipeName.assign("P" + std::to_string(p));
            l.UpNodeIDno = pipes[p].up;
            l.DwNodeIDno = pipes[p].dw;
            l.PipeType.assign(pipes[p].type);
            l.Width = l.Height = l.Di = pipes[p].width;
            // Pipe p runs from 10 − p to 9.5 − p, so pipe 0 runs 10 → 9.5 and pipe 1 runs 9 → 8.5;
            // the vent elevation check in RulesGiveTypesAndAreas depends on these values.
            l.UpZ = 10.0 - static_cast<double>(p);
            l.DwZ = 9.5 - static_cast<double>(p);
            model::GasHydraulics[p][0].Ag = pipes[p].ag;
            auto& up = model::NodeVaried[static_cast<std::size_t>(pipes[p].up)][0];
            // The post-increment puts the pipe in the next free slot of the node's list and raises
            // the count in one step.
            up.QwFrNodePipes[up.nQwFr++] = static_cast<std::int32_t>(p);
            up.QgFrNodePipes[up.nQgFr++] = static_cast<std::int32_t>(p);
            auto& dw = model::NodeVaried[static_cast<std::size_t>(pipes[p].dw)][0];
            dw.QwToNodePipes[dw.nQwTo++] = static_cast<std::int32_t>(p);
        }
        model::ProjectSetupRecord.nNodes = static_cast<std::uint32_t>(nodes);
        model::ProjectSetupRecord.nPipes = static_cast<std::uint32_t>(pipes.size());
        auto& par = model::ParSetRecord;
        // The no-inflow area is two circles of radius 5 mm, about 1.5708e-4 m², and the inflow
        // area is one circle of radius 50 mm; GooseNeckBreakAndEditedNodes expects exactly the
        // rounded no-inflow area on an edited node.
        par.VentAreaNoInflow = 2 * std::numbers::pi * 0.005 * 0.005;
        par.VentAreaInflow = std::numbers::pi * 0.05 * 0.05;
        par.VentAreaInflowFactor = 5;
        par.VentAreaUpGravity = std::numbers::pi * 0.01;
        par.VentAreaUpGravityFactor = 0.5;
        par.VentAreaUpForceMain = std::numbers::pi * 0.01;
        par.VentElevationOffset = 2;
        par.VentCd = 0.61;
        par.VentPatm = 101325;
        // Inflow mode 0 is the default here; RulesGiveTypesAndAreas sets mode 1 to get the intake
        // × VentAreaInflowFactor area.
        par.VentInflowMode = 0;
        par.VentUpGravityMode = 1;
    }
    // Empties the shared globals and zeroes both counts, so the next test's build starts from
    // nothing rather than from this test's network.
    void TearDown() override {
        model::NodeFixed.clear();
        model::PipeLayout.clear();
        model::NodeVaried.assign(0, 0);
        model::GasHydraulics.assign(0, 0);
        model::WaterHydraulics.assign(0, 0);
        model::ProjectSetupRecord.nNodes = model::ProjectSetupRecord.nPipes = 0;
    }
    const model::NodeFixedType& node(std::size_t i) const { return model::NodeFixed[i]; }
};

// The expected areas trace to the inputs: node 0 gets 0.5 × 0.1, node 6 gets VentAreaUpForceMain,
// and the 0.1 at node 2 and 0.2 at node 9 are the Ag of the one pipe entering each; the isolated
// node 3 gets area 0 and elevation 1000.
TEST_F(VentNetwork, RulesGiveTypesAndAreas) {
    // 0 -> 1 -> 2 gravity; 3 isolated; 4 =P=> 5 =P=> 6 -> 7 (force mains, then gravity);
    // 8 =P=> 9 (a force-main end).
    build(10, {{0, 1}, {1, 2}, {4, 5, "P"}, {5, 6, "P"}, {6, 7}, {8, 9, "P", 0.2}});
    // Only node 1 has an intake, so only it gets type 1. With factor 5 this gives 5 × 0.01 = 0.05
    // m², while node 0, with only a pipe out, is type 2.
    model::NodeVaried[1][0].QwIntake = 0.01;
    model::ParSetRecord.VentInflowMode = 1;
    generateNodeVents();
    EXPECT_EQ(node(0).VentType, 2);
    EXPECT_DOUBLE_EQ(node(0).Avent, 0.05); // 0.5 x the air area of the pipe out
    EXPECT_EQ(node(1).VentType, 1);
    EXPECT_DOUBLE_EQ(node(1).Avent, 0.05); // 5 x 0.01 m3/s
    EXPECT_EQ(node(2).VentType, 5);
    EXPECT_DOUBLE_EQ(node(2).Avent, 0.1);
    EXPECT_EQ(node(3).VentType, 5);
    EXPECT_EQ(node(3).Avent, 0);
    EXPECT_EQ(node(3).Zvent, 1000);
    EXPECT_EQ(node(3).ZventMin, 1000);
    EXPECT_EQ(node(5).VentType, 3);
    EXPECT_EQ(node(5).Avent, 0);
    EXPECT_EQ(node(6).VentType, 4);
    EXPECT_DOUBLE_EQ(node(6).Avent, base::roundTo(std::numbers::pi * 0.01, 8));
    EXPECT_EQ(node(9).VentType, 5);
    EXPECT_DOUBLE_EQ(node(9).Avent, 0.2);
    // Vent elevation: the highest pipe top, plus the offset.
    EXPECT_DOUBLE_EQ(node(1).ZventMin, 9.5 + 0.6); // max(in: 9.5 + 0.6, out: 9 + 0.6)
    EXPECT_DOUBLE_EQ(node(1).Zvent, node(1).ZventMin + 2);
    // Every node, whatever its type, must hold Avent already rounded to 8 decimals, and must carry
    // the Cd and atmospheric pressure of the parameter set.
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(node(i).Avent, base::roundTo(node(i).Avent, 8)) << i;
        EXPECT_DOUBLE_EQ(node(i).Cdvent, 0.61);
        EXPECT_DOUBLE_EQ(node(i).Patm, 101325);
    }
}

// An intake on a node with no pipe entering still gives the upstream-boundary type 2 under the
// default inflow mode 0.
TEST_F(VentNetwork, InflowWithoutPipeInIsUpstreamBoundary) {
    build(2, {{0, 1}});
    model::NodeVaried[0][0].QwIntake = 0.01;
    generateNodeVents();
    EXPECT_EQ(node(0).VentType, 2);
}

// The name makes node 0 type 7 with the area of a circle of the 0.3 m pipe width, π × 0.15² ≈
// 0.0707. The break flag makes node 1 type 10 with 0.5 × 0.1. The edited node 2 is type 6, and its
// Avent of 9 is replaced by the rounded no-inflow area.
TEST_F(VentNetwork, GooseNeckBreakAndEditedNodes) {
    build(4, {{0, 1, "G", 0.1, 0.3}, {1, 2}, {2, 3}});
    model::NodeFixed[0].Name.assign("GooseNeckUpMH7");
    model::NodeFixed[1].BreakNode = true;
    model::NodeFixed[2].EditedNode = true;
    model::NodeFixed[2].Avent = 9;
    generateNodeVents();
    EXPECT_EQ(node(0).VentType, 7);
    EXPECT_DOUBLE_EQ(node(0).Avent, base::roundTo(std::numbers::pi * 0.15 * 0.15, 8));
    EXPECT_EQ(node(1).VentType, 10);
    EXPECT_DOUBLE_EQ(node(1).Avent, 0.05);
    EXPECT_EQ(node(2).VentType, 6);
    EXPECT_DOUBLE_EQ(node(2).Avent, base::roundTo(2 * std::numbers::pi * 0.005 * 0.005, 8));
    // Air leaving through the neck: the first pipe leaving the node gives the width.
    model::NodeVaried[0][0].nQgFr = 0;
    // A second run on the same globals, now with no air pipe listed out of node 0, still has to
    // yield type 7.
    generateNodeVents();
    EXPECT_EQ(node(0).VentType, 7);
}

TEST_F(VentNetwork, NodeFileRoundTripsAcrossSeparators) {
    build(3, {{0, 1}, {1, 2}});
    // Names holding ',' and '.' must come back unchanged from a file written with ',' as the
    // separator argument.
    model::NodeFixed[2].Name.assign("N1,2");
    model::NodeFixed[1].Name.assign("N1.2");
    generateNodeVents();
    // The break flag and old type are set after generation, so they reach the file only if it
    // carries them; both are checked after reading.
    model::NodeFixed[2].BreakNode = true;
    model::NodeFixed[2].VentTypeOld = 4;
    const std::string text = nodeVentFileText(',');
    const auto before = model::NodeFixed;
    // Each value is set to −1 or 0, and node 2's break flag is cleared, so the checks below pass
    // only if a read restores them.
    for (auto& n : model::NodeFixed) n.Avent = n.Zvent = n.ZventMin = n.Cdvent = n.Patm = -1, n.VentType = 0;
    model::NodeFixed[2].BreakNode = false;
    // A CR alone ends a line like CR LF: the same file with CR line ends reads alike.
    std::string crText = text;
    // Erasing at at + 1 removes the LF of each CR LF, and the search goes on one past the
    // remaining CR.
    for (std::size_t at = crText.find("\r\n"); at != std::string::npos; at = crText.find("\r\n", at + 1))
        crText.erase(at + 1, 1);
    ASSERT_EQ(crText.find('\n'), std::string::npos);
    EXPECT_EQ(applyNodeVentText(crText, "f.prn"), 3u);
    for (auto& n : model::NodeFixed) n.Avent = n.Zvent = n.ZventMin = n.Cdvent = n.Patm = -1, n.VentType = 0;
    model::NodeFixed[2].BreakNode = false;
    // The values are spoiled again before the CR LF text is read, so the comparisons below test
    // this second read.
    EXPECT_EQ(applyNodeVentText(text, "f.prn"), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Area and elevation may differ within 1e-8 and 1e-4 to allow for the written precision;
        // pressure and type must be exact.
        EXPECT_NEAR(node(i).Avent, before[i].Avent, 1e-8) << i;
        EXPECT_NEAR(node(i).Zvent, before[i].Zvent, 1e-4);
        EXPECT_DOUBLE_EQ(node(i).Patm, before[i].Patm);
        EXPECT_EQ(node(i).VentType, before[i].VentType);
    }
    EXPECT_TRUE(node(2).BreakNode);
    EXPECT_EQ(node(2).VentTypeOld, 4);
    EXPECT_FALSE(node(1).BreakNode);
}

// A bad cell names the file, the line and the field, and no node changes; a
// number beyond the range of a double is out of range, as every reader
// calls it.
TEST_F(VentNetwork, BadNodeFileLineChangesNothing) {
    build(2, {{0, 1}});
    for (const auto& [cell, said] : {std::pair<std::string, std::string>{"x", "bad.prn, line 3, field 3 (vent "
                                                                               "elevation): 'x' is no number"},
                                     {"1e400", "bad.prn, line 3, field 3 (vent elevation): '1e400' is out of range"},
                                     {"-1,5e999", "'-1,5e999' is out of range; no node was changed"}}) {
        const std::string text =
            "h\r\nN0\t0.5\t1\t1\t0.6\t100\t1\t1\t0\r\nN1\t0.5\t" + cell + "\t1\t0.6\t100\t1\t1\t0\r\n";
        try {
            applyNodeVentText(text, "bad.prn");
            ADD_FAILURE() << cell;
        } catch (const VentInputError& e) {
            EXPECT_NE(std::string(e.what()).find(said), std::string::npos) << e.what();
        }
        // Node 0's row is valid, yet its Avent must stay at build's 0, because one bad line leaves
        // every node unchanged.
        EXPECT_EQ(node(0).Avent, 0);
    }
}

TEST_F(VentNetwork, SaveNodeDataNeedsAPick) {
    build(2, {{0, 1}});
    // With two nodes, indices −1 and 2 both lie outside the pick and must throw.
    EXPECT_THROW(storeNodeVent(-1, {"1", "2", "3", "4", "5"}, '.'), VentInputError);
    EXPECT_THROW(storeNodeVent(2, {"1", "2", "3", "4", "5"}, '.'), VentInputError);
    // A grid cell is named as the files' cells are, and nothing is stored.
    for (const auto& [cell, said] : {std::pair<std::string, std::string>{"x", "'x' is not a valid number (node grid, "},
                                     {"1e400", "'1e400' is out of range (node grid, "},
                                     {"-2,5e999", "'-2,5e999' is out of range (node grid, "}}) {
        try {
            storeNodeVent(1, {"1", "2", cell, "0.6", "100"}, ',');
            ADD_FAILURE() << cell;
        } catch (const VentInputError& e) {
            EXPECT_NE(std::string(e.what()).find(said), std::string::npos) << e.what();
        }
        EXPECT_FALSE(node(1).EditedNode) << cell;
    }
    // A valid store with '.' marks node 1 as edited, sets type 6 and takes the third cell, 0.3, as
    // its area.
    storeNodeVent(1, {"1", "2", "0.3", "0.6", "100"}, '.');
    EXPECT_EQ(node(1).VentType, 6);
    EXPECT_TRUE(node(1).EditedNode);
    EXPECT_DOUBLE_EQ(node(1).Avent, 0.3);
}

TEST_F(VentNetwork, DropListNamesAndProposals) {
    // Pipe 7 (7 → 5, renamed P12) and pipe 8 (8 → 7, renamed P1) are the only pipes with a drop
    // configuration loaded, so two entries are expected, in pipe order.
    build(9, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 5}, {8, 7}});
    auto& p12 = model::PipeLayout[7];
    p12.PipeName.assign("P12");
    p12.DwNodeName.assign("N5");
    p12.Width = 0.8;
    p12.HDownDrop = 2.5;
    p12.k_dry = 0.003;
    p12.DropConfigLoaded = true;
    model::PipeLayout[8].PipeName.assign("P1");
    model::PipeLayout[8].DropConfigLoaded = true;
    auto drops = buildDropConfigs();
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(drops[0].PipeNameUpstr, "P12_-_UPpipe_-_7");
    EXPECT_EQ(drops[0].PipeNameDrop, "P12_-_Drop_-_7");
    EXPECT_EQ(drops[0].PipeNameReturn, "P12_-_Return_-_7");
    EXPECT_EQ(drops[0].DropNodeName, "N5_-_DropNode_-_7");
    // The cells show the formats: HDownDrop with two decimals, width with four, and k_dry with
    // eight.
    const auto cells = dropGridCells(drops[0], '.');
    EXPECT_EQ(cells[0], "2.50");
    EXPECT_EQ(cells[1], "0.8000");
    EXPECT_EQ(cells[2], "0.00300000");
    EXPECT_EQ(cells[3], "2.50");
    EXPECT_EQ(cells[4], "0.2000");
    // P1 finds its own entry although P12's comes first and contains "P1".
    EXPECT_EQ(dropEntryOf(drops, 8), &drops[1]);
    EXPECT_EQ(dropEntryOf(drops, 7), &drops[0]);
    EXPECT_EQ(dropEntryOf(drops, 0), nullptr);
    // Storing kind 2 sets DropConfigType to 2 and the text "Vortex" on the pipe.
    storeDropConfig(drops[0], dropGridCells(drops[0], '.'), 2, '.');
    EXPECT_EQ(model::PipeLayout[7].DropConfigType, 2);
    EXPECT_EQ(model::PipeLayout[7].DropConfig.utf8(), "Vortex");
    // A long name stays whole.
    const std::string longName(45, 'x');
    model::PipeLayout[8].PipeName.assign(longName);
    EXPECT_EQ(buildDropConfigs()[1].PipeNameUpstr, longName + "_-_UPpipe_-_8");
}

// Splits at every tab and keeps empty cells, so "a\t" gives {"a", ""} and a line with no tab gives
// one cell.
std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', at);
        out.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return out;
        at = tab + 1;
    }
}

TEST_F(VentNetwork, BriskoRowsGolden) {
    build(2, {{0, 1}});
    auto& p = model::PipeLayout[0];
    p.PipeName.assign("A,B");
    p.UpNodeName.assign("N0");
    p.DwNodeName.assign("N1");
    p.PipeMaterial.assign("Concrete");
    p.Slope = 1.8e-6;
    p.k_wet = 0.001;
    p.k_dry = 0.002;
    p.Length = 50;
    p.HDownDrop = 2.5;
    model::WaterHydraulics[0][0].dwMean = 0.2;
    model::GasHydraulics[0][0].AgMean = 0.25;
    auto& u = model::NodeFixed[0];
    u.Avent = 0.01;
    u.Zvent = 12;
    u.Cdvent = 0.61;
    u.Patm = 101325;
    std::string out;
    appendBriskoRows(out, 0, 0, 2.0, nullptr);
    ASSERT_TRUE(out.ends_with("\r\n"));
    auto c = cellsOf(out.substr(0, out.size() - 2));
    ASSERT_EQ(c.size(), 27u);
    EXPECT_EQ(c[0], "A.B");
    EXPECT_EQ(c[5], "CIRC");
    EXPECT_EQ(c[6], "0.3");
    EXPECT_EQ(c[7], "0.3");
    EXPECT_EQ(c[8], "0.3");
    EXPECT_EQ(c[9], "0.01245");
    // The slope 1.8e-6 appears as "2E-6", while 0.01 below appears as "0.01".
    EXPECT_EQ(c[10], "2E-6");
    EXPECT_EQ(c[11], "50");
    EXPECT_EQ(c[14], "0.25000000");
    EXPECT_EQ(c[18], "0.10000000");
    EXPECT_EQ(c[22], "0.00250000");
    EXPECT_EQ(c[24], "101325.00");
    EXPECT_EQ(c[25], "");
    EXPECT_EQ(c[26], "");
    p.Slope = 0.01;
    out.clear();
    appendBriskoRows(out, 0, 0, 1.0, nullptr);
    EXPECT_EQ(cellsOf(out)[10], "0.01");

    // The drop triplet: return row with the unscaled return diameter's area and perimeter.
    p.Width = 0.6;
    p.DropConfigLoaded = true;
    p.DropConfigType = 2;
    const auto drops = buildDropConfigs();
    out.clear();
    appendBriskoRows(out, 0, 0, 2.0, &drops[0]);
    std::vector<std::string> lines;
    // Splits the three rows at CR LF; this relies on every row, the last too, ending in CR LF.
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t e = out.find("\r\n", at);
        lines.push_back(out.substr(at, e - at));
        at = e + 2;
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(cellsOf(lines[0])[26], "Modified upstr pipe");
    EXPECT_EQ(cellsOf(lines[1])[26], "vortex");
    const auto r = cellsOf(lines[2]);
    EXPECT_EQ(r[26], "Air return pipe");
    // The return diameter cell 0.075 is the unscaled diameter 0.15 halved by scale 2. The area π ×
    // 0.075² ≈ 0.01767146 and the perimeter π × 0.15 ≈ 0.47123890 come from 0.15 itself.
    EXPECT_EQ(r[6], "0.075");
    EXPECT_EQ(r[14], "0.01767146");
    EXPECT_EQ(r[15], "0.47123890");
    EXPECT_EQ(r[0], "A.B_-_Return_-_0");
}

} // namespace
