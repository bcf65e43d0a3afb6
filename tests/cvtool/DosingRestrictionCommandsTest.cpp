// cvtool's dosing and restriction commands on the fixture network of a
// three-way and a two-way division with a flow of three steps: the dosing
// file through "dump dos" (with the step count found from the plan and
// given), "clear dosing", the restriction file through "dump flw" and "dump
// net", and "clear divisions" with the shares at every dividing node summing
// to one.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/ProjectSetupRecord.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"
#include "support/TsvRows.h"

using namespace corvane;
using corvane::testing::runCvtool;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;
using corvane::testing::tsvRows;

namespace {

std::string fixture(const std::string& relative) { return std::string(CORVANE_FIXTURES) + "/" + relative; }

class DosingRestrictionCommands : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {"restrictions/split.txt", "links.txt"},
                 {"restrictions/flow3.txt", "flow3.txt"},
                 {"restrictions/restrictions3.txt", "restrictions3.txt"},
                 {"dosing/dosing3.txt", "dosing3.txt"}})
            base::writeFileAtomic(dir.file(to), base::readWholeFile(fixture(from)));
        run({"new", dir.file("p.cvp")});
        run({"convert", "network", dir.file("p.cvp"), dir.file("links.txt")});
        run({"convert", "flow", dir.file("p.cvp"), dir.file("flow3.txt"), "--variation"});
        for (const auto& row : tsvRows(run({"dump", "net", dir.file("p_links.net")}).out)) {
            pipeIndex[row.at("PipeName")] = row.at("index");
            pipeName[row.at("index")] = row.at("PipeName");
        }
    }
    ToolRun run(const std::vector<std::string>& args) {
        ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return r;
    }
    // The start states of the converted flow file by pipe name and slot.
    std::map<std::pair<std::string, std::string>, std::map<std::string, std::string>> startStates() {
        std::map<std::pair<std::string, std::string>, std::map<std::string, std::string>> states;
        for (auto& row : tsvRows(run({"dump", "flw", dir.file("p_flow3.flw")}).out))
            states[{pipeName.at(row.at("i")), row.at("j")}] = row;
        return states;
    }

    TempDir dir;
    std::map<std::string, std::string> pipeIndex;
    std::map<std::string, std::string> pipeName;
};

TEST_F(DosingRestrictionCommands, TheDosingPlanDumpsItsPointsAndClearDosingRemovesIt) {
    run({"convert", "dosing", dir.file("p.cvp"), dir.file("dosing3.txt")});
    const std::string plan = dir.file("p_DefaultDosing.dos");
    const ToolRun found = run({"dump", "dos", plan});
    EXPECT_EQ(run({"dump", "dos", plan, "--steps", "3"}).out, found.out);
    std::map<std::pair<std::string, std::string>, std::map<std::string, std::string>> rows;
    for (auto& row : tsvRows(found.out)) rows[{pipeName.at(row.at("n")), row.at("series")}] = row;
    EXPECT_EQ(rows.size(), 4u * 10);
    const auto& fe3 = rows.at({"P1", "Fe3"});
    EXPECT_EQ(fe3.at("FlowProp"), "true");
    EXPECT_EQ(fe3.at("mean"), "5");
    EXPECT_EQ((std::vector<std::string>{fe3.at("0"), fe3.at("1"), fe3.at("2")}),
              (std::vector<std::string>{"4", "5", "6"}));
    const auto& base = rows.at({"P5", "dBase"});
    EXPECT_EQ((std::vector<std::string>{base.at("mean"), base.at("0"), base.at("1"), base.at("2")}),
              (std::vector<std::string>{"3", "2", "3", "4"}));
    EXPECT_EQ(rows.at({"P7", "TracerG"}).at("FlowProp"), "false");
    EXPECT_EQ(rows.at({"P7", "TracerG"}).at("2"), "0.5");

    run({"clear", "dosing", dir.file("p.cvp")});
    EXPECT_FALSE(base::fileExists(plan));
    const auto record = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp"));
    EXPECT_TRUE(record.DosingFileName.empty());
    EXPECT_TRUE(record.DosingPlanFile.empty());
}

TEST_F(DosingRestrictionCommands, ADamagedPlanIsRefusedWithItsLine) {
    base::writeFileAtomic(dir.file("bad.dos"), "0\r\n1\r\nabc\r\n");
    const ToolRun r = runCvtool({"dump", "dos", dir.file("bad.dos"), "--steps", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("bad.dos"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("line 3"), std::string::npos) << r.err;
    EXPECT_EQ(runCvtool({"dump", "dos", dir.file("bad.dos")}).code, 1); // no block length gives a step count
    EXPECT_EQ(runCvtool({"clear", "bananas", dir.file("p.cvp")}).code, 2);
}

TEST_F(DosingRestrictionCommands, RestrictionsReachTheConvertedFilesAndClearDivisionsEvensTheShares) {
    run({"convert", "restrictions", dir.file("p.cvp"), dir.file("restrictions3.txt")});
    auto states = startStates();
    EXPECT_EQ(states.at({"P1", "2"}).at("RestrictionLoaded"), "true");
    EXPECT_EQ(states.at({"P1", "3"}).at("Qrestriction"), "0.03");
    EXPECT_EQ(states.at({"P8", "1"}).at("HweirLoaded"), "true");
    EXPECT_NEAR(std::stod(states.at({"P8", "1"}).at("Hweir")), 0.6096, 1e-12);
    EXPECT_EQ(states.at({"P2", "0"}).at("FlowDivider"), "0.4");
    EXPECT_EQ(states.at({"P2", "1"}).at("FlowDivider"), "0");
    EXPECT_EQ(states.at({"P2", "1"}).at("FlowDividerLoaded"), "true");
    EXPECT_EQ(states.count({"P2", "3"}), 0u);
    EXPECT_EQ(states.count({"P5", "2"}), 0u);
    std::map<std::string, std::map<std::string, std::string>> net;
    for (auto& row : tsvRows(run({"dump", "net", dir.file("p_links.net")}).out)) net[row.at("PipeName")] = row;
    EXPECT_EQ(net.at("P5").at("FlowRestrictionMode"), "1");
    EXPECT_EQ(net.at("P8").at("FlowRestrictionMode"), "2");
    EXPECT_EQ(net.at("P2").at("FlowQdivider"), "0.5");
    const auto record = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp"));
    EXPECT_TRUE(record.RestrictionsConverted);

    run({"clear", "divisions", dir.file("p.cvp")});
    states = startStates();
    const std::map<std::string, std::vector<std::string>> groups = {{"N2", {"P2", "P3", "P4"}}, {"N3", {"P5", "P6"}}};
    for (const auto& [node, names] : groups)
        for (const char* slot : {"0", "1", "2", "3"}) {
            double sum = 0;
            for (const std::string& name : names) sum += std::stod(states.at({name, slot}).at("FlowDivider"));
            EXPECT_NEAR(sum, 1.0, 1e-12) << node << " slot " << slot;
        }
    net.clear();
    for (auto& row : tsvRows(run({"dump", "net", dir.file("p_links.net")}).out)) net[row.at("PipeName")] = row;
    for (const auto& [node, names] : groups) {
        double sum = 0;
        for (const std::string& name : names) sum += std::stod(net.at(name).at("FlowQdivider"));
        EXPECT_NEAR(sum, 1.0, 1e-12) << node;
    }
}

// The run's warnings about the shares at dividing nodes: each case a
// restriction file of the three-way division at N2 (P2, P3, P4) and the
// two-way one at N3 (P5, P6), and the warning lines a run gives, the same on
// the run that computes the hydraulics and on the one that reads them back.
TEST_F(DosingRestrictionCommands, SharesThatDoNotAddUpToOneAreWarnedOnceANodeOnEveryRun) {
    const std::string header = "Pipe\tOperation\tUnit\tValue\t0\t1\t2\r\n";
    const std::string n2 = "the node N2 (P2, P3, P4) add up to ";
    const struct {
        std::string rows;
        std::vector<std::string> warnings; // after "The flow shares of the pipes leaving "
    } cases[] = {
        // Twice the node's water into P2 besides the default thirds of P3 and P4.
        {"P2\tDivide\t-\t2\t2\t2\t2\r\n", {n2 + "2.667 in time step 1, not to 1"}},
        // Right on average and in the first two steps, too much in the third.
        {"P2\tDivide\t-\t0.5\t0.5\t0.5\t0.9\r\nP3\tDivide\t-\t0.3\t0.3\t0.3\t0.3\r\n"
         "P4\tDivide\t-\t0.2\t0.2\t0.2\t0.1\r\n",
         {n2 + "1.300 in time step 3, not to 1"}},
        // Too little at N3, nothing wrong at N2.
        {"P5\tDivide\t-\t0.25\t0.25\t0.25\t0.25\r\n",
         {"the node N3 (P5, P6) add up to 0.750 in time step 1, not to 1"}},
        // Shares that add up to 1 in every step (P2's missing step value is 0).
        {"P2\tDivide\t-\t0.5\t0.4\tx\t0.6\r\nP3\tDivide\t-\t0.3\t0.3\t0.3\t0.3\r\n"
         "P4\tDivide\t-\t0.2\t0.3\t0.7\t0.1\r\n",
         {}},
    };
    for (const auto& c : cases) {
        base::writeFileAtomic(dir.file("shares.txt"), header + c.rows);
        run({"convert", "restrictions", dir.file("p.cvp"), dir.file("shares.txt")});
        for (const char* pass : {"computed", "cached"}) {
            const ToolRun r = runCvtool({"run", dir.file("p.cvp")});
            ASSERT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(pass == std::string("computed"), r.err.find("phase: Calculating backwater") != std::string::npos);
            std::vector<std::string> found;
            std::istringstream lines(r.err);
            for (std::string line; std::getline(lines, line);) {
                const std::string mark = "warning: The flow shares of the pipes leaving ";
                if (line.rfind(mark, 0) != 0) continue;
                const std::string rest = line.substr(mark.size());
                EXPECT_NE(rest.find(": the node's water is divided as given, so the run makes or loses water there."),
                          std::string::npos)
                    << rest;
                found.push_back(rest.substr(0, rest.find(':')));
            }
            EXPECT_EQ(found, c.warnings) << c.rows << pass;
        }
    }
}

} // namespace
