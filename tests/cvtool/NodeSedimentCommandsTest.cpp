// cvtool's node and sediment conversions on the fixture network, checked
// through the dumps of the files they write: the chambers and the goose-neck
// vent, the node order, a calculation order in which every pipe follows the
// pipes that end at its upstream node, and the sediment tables.
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/ProjectSetupRecord.h"
#include "model/SortedNameList.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"
#include "support/TsvRows.h"

using namespace corvane;
using corvane::testing::runCvtool;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;
using corvane::testing::tsvRows;

namespace {

// Joins the build-time CORVANE_FIXTURES folder and a relative path, so "nodes/nodes.txt" becomes
// that folder followed by "/nodes/nodes.txt".
std::string fixture(const std::string& relative) { return std::string(CORVANE_FIXTURES) + "/" + relative; }

// The first element of an array cell ("a,b,c").
double first(const std::string& cell) { return std::stod(cell.substr(0, cell.find(','))); }

// Each test starts from a fresh temporary folder that holds a new project with the divider network
// already converted. The flow, node and sediment conversions are left to the tests.
class NodeSedimentCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Copies the four fixture texts into the temporary folder under short names. The tool's
        // outputs then land beside them, and the fixture tree itself is only read.
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {"links/divider.txt", "links.txt"},
                 {"flow/average.txt", "average.txt"},
                 {"nodes/nodes.txt", "nodes.txt"},
                 {"sediment/sediment.txt", "sediment.txt"}})
            base::writeFileAtomic(dir.file(to), base::readWholeFile(fixture(from)));
        // "new" has to come before "convert network", because the network conversion works on
        // p.cvp and writes the p_links files that the tests dump.
        run({"new", dir.file("p.cvp")});
        run({"convert", "network", dir.file("p.cvp"), dir.file("links.txt")});
    }
    // A nonzero exit is a non-fatal failure that prints the tool's stderr. The result is still
    // returned, so the caller can go on checking.
    ToolRun run(const std::vector<std::string>& args) {
        ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return r;
    }
    // Puts "dump" in front of the arguments and parses stdout as tab-separated rows, each a map
    // from column heading to cell.
    std::vector<std::map<std::string, std::string>> dump(const std::vector<std::string>& args) {
        std::vector<std::string> all{"dump"};
        all.insert(all.end(), args.begin(), args.end());
        return tsvRows(run(all).out);
    }
    TempDir dir;
};

TEST_F(NodeSedimentCommands, TheNodeFileAddsTheVentAndKeepsAValidOrder) {
    // Without a converted flow the node file is refused.
    const ToolRun early = runCvtool({"convert", "nodes", dir.file("p.cvp"), dir.file("nodes.txt")});
    // Calls runCvtool directly rather than run(), because run() would report the expected status 1
    // as a failure.
    EXPECT_EQ(early.code, 1);
    EXPECT_NE(early.err.find("A flow file must be defined"), std::string::npos) << early.err;

    run({"convert", "flow", dir.file("p.cvp"), dir.file("average.txt")});
    run({"convert", "nodes", dir.file("p.cvp"), dir.file("nodes.txt")});

    // The network's ten pipes plus the added vent make eleven, and the vent is appended last, at
    // index 10.
    const auto pipes = dump({"net", dir.file("p_links.net")});
    ASSERT_EQ(pipes.size(), 11u);
    const auto& vent = pipes[10];
    EXPECT_EQ(vent.at("PipeName"), "GooseNeckN1");
    EXPECT_EQ(vent.at("UpNodeName"), "GooseNeckUpN1");
    EXPECT_EQ(vent.at("DwNodeName"), "N1");
    EXPECT_EQ(vent.at("PipeTypeLong"), "GooseNeck");
    EXPECT_EQ(vent.at("GooseNeckAdded"), "true");
    EXPECT_DOUBLE_EQ(std::stod(vent.at("Di")), 0.1);
    EXPECT_DOUBLE_EQ(std::stod(vent.at("Length")), std::sqrt(2.0));

    const auto nodes = dump({"nof", dir.file("p_links.nof")});
    ASSERT_EQ(nodes.size(), 12u);
    std::map<std::string, std::size_t> nodeIndex;
    // IDs must equal positions, and case-folded names must rise strictly, so the node list is
    // sorted and has no duplicate names.
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        nodeIndex[nodes[n].at("Name")] = n;
        EXPECT_EQ(nodes[n].at("ID"), std::to_string(n));
        if (n > 0) {
            EXPECT_LT(model::SortedNameList::foldCase(nodes[n - 1].at("Name")),
                      model::SortedNameList::foldCase(nodes[n].at("Name")));
        }
    }
    // "GooseNeckUpN1" folds ahead of every other name, so it takes ID 0. That is why the vent's
    // UpNodeIDno is expected to be "0" below.
    EXPECT_EQ(nodes[0].at("Name"), "GooseNeckUpN1");
    const auto& n1 = nodes[nodeIndex.at("N1")];
    // The expected value is π/4 · 1.44 · 3, about 3.393.
    EXPECT_NEAR(std::stod(n1.at("Vtot")), 1.44 * 3.141592653589793 / 4 * 3, 1e-12);
    EXPECT_DOUBLE_EQ(std::stod(n1.at("GooseDi")), 0.1);
    // The expected width is 48 × 0.0254001, about 1.2192, checked to within 1e-15.
    EXPECT_NEAR(std::stod(nodes[nodeIndex.at("N6")].at("width")), 48 * 0.0254001, 1e-15);
    EXPECT_EQ(vent.at("UpNodeIDno"), "0");
    EXPECT_EQ(vent.at("DwNodeIDno"), std::to_string(nodeIndex.at("N1")));

    // The order: each pipe once, after every pipe that ends at its upstream node.
    const auto order = dump({"ord", dir.file("p_links.ord")});
    ASSERT_EQ(order.size(), 11u);
    std::map<std::size_t, std::size_t> place;
    // Maps each CalcOrder value, which is a pipe index, to its position in the order file. Eleven
    // distinct keys mean every pipe appears exactly once.
    for (std::size_t k = 0; k < order.size(); ++k) place[std::stoul(order[k].at("CalcOrder"))] = k;
    ASSERT_EQ(place.size(), 11u);
    // For every pair where pipe j ends at the node where pipe i starts, j must come earlier in the
    // calculation order.
    for (std::size_t i = 0; i < pipes.size(); ++i)
        for (std::size_t j = 0; j < pipes.size(); ++j)
            if (i != j && pipes[j].at("DwNodeIDno") == pipes[i].at("UpNodeIDno")) {
                EXPECT_LT(place.at(j), place.at(i)) << pipes[j].at("PipeName") << " before " << pipes[i].at("PipeName");
            }
    EXPECT_LT(place.at(10), place.at(0)); // the vent flows into N1, where P1 starts

    const auto states = dump({"nov", dir.file("p_links.nov"), "--steps", "1"});
    ASSERT_EQ(states.size(), 12u);
    // Only the first time step is dumped, and its GooseQg at N1 is expected to be 0.02.
    EXPECT_DOUBLE_EQ(std::stod(states[nodeIndex.at("N1")].at("GooseQg")), 0.02);
    const auto project = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp"));
    // After the node conversion the project record keeps HydraulicsStamp at 0, and its pipe count
    // includes the vent.
    EXPECT_EQ(project.HydraulicsStamp, 0);
    EXPECT_EQ(project.nPipes, 11u);

    // The same file again gives the same files.
    const std::string net = base::readWholeFile(dir.file("p_links.net"));
    // Snapshots of the network and node files are compared byte for byte after a second
    // conversion. Converting the same text again therefore neither adds a second vent nor changes
    // the node order.
    const std::string nof = base::readWholeFile(dir.file("p_links.nof"));
    run({"convert", "nodes", dir.file("p.cvp"), dir.file("nodes.txt")});
    EXPECT_EQ(base::readWholeFile(dir.file("p_links.net")), net);
    EXPECT_EQ(base::readWholeFile(dir.file("p_links.nof")), nof);
}

// Here the sediment conversion runs with no flow conversion, although the node conversion refuses
// to run without one.
TEST_F(NodeSedimentCommands, TheSedimentFileAndItsTables) {
    run({"convert", "sediment", dir.file("p.cvp"), dir.file("sediment.txt")});
    const auto tables = dump({"ssh", dir.file("p_links.ssh")});
    ASSERT_EQ(tables.size(), 4u);
    const auto pipes = dump({"net", dir.file("p_links.net")});
    std::vector<std::string> named;
    for (std::size_t k = 0; k < tables.size(); ++k) {
        // Po_n in each table row is the index of its pipe in the network dump. That pipe's
        // SedShapeNo must point back to the table's row.
        const auto& pipe = pipes.at(std::stoul(tables[k].at("Po_n")));
        named.push_back(pipe.at("PipeName"));
        EXPECT_EQ(pipe.at("SedShapeNo"), std::to_string(k));
        EXPECT_EQ(tables[k].at("nCuts"), "100");
        EXPECT_EQ(first(tables[k].at("Aw")), 0); // the bed's cut and those below hold no area
    }
    // The tables follow pipe order, so only P1, P4, P5 and P7 carry sediment.
    EXPECT_EQ(named, (std::vector<std::string>{"P1", "P4", "P5", "P7"}));
    // The fourth table, P7's, holds a sediment volume of 2 × 0.25 = 0.5.
    EXPECT_NEAR(std::stod(tables[3].at("SedVol")), 2 * 0.25, 1e-12);
    // Pipe 0, which is P1, gets a SedimentDepth of 0.05.
    EXPECT_DOUBLE_EQ(std::stod(pipes.at(0).at("SedimentDepth")), 0.05);
    const auto project = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp"));
    EXPECT_EQ(project.nSedShapes, 4u);
    EXPECT_EQ(project.HydraulicsStamp, 0);
}

} // namespace
