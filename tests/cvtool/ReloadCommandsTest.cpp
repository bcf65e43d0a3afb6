// "Reload all data files" through cvtool on a fixture project converted file
// by file, each conversion in a process of its own, in the reload's order:
// links, flows of 24 steps, restrictions, matter, air flows, dosing, sediment,
// nodes and the three kinds of callouts. The reload must give every record
// file byte for byte (the logs, which collect lines over the program's life,
// and the file ages of the project file aside), and a second reload must
// change nothing: the conversions are deterministic and the reload reruns
// them all. A reload whose air-flow file turned bad leaves the project as it
// was, and so does one whose flow file is gone. Also the callout and air-flow
// dumps and the help.
#include <cstring>
#include <filesystem>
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

// Every file of a folder with its bytes (hidden files included).
std::map<std::string, std::string> folderBytes(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file()) out[e.path().filename().string()] = base::readWholeFile(e.path().string());
    return out;
}

bool isLog(const std::string& name) {
    const std::string ext = std::filesystem::path(name).extension().string();
    return ext == ".pn1" || ext == ".pn2" || ext == ".pf1" || ext == ".pf2";
}

// The project file without its file ages.
std::string withoutAges(const std::string& bytes) {
    model::ProjectSetupRecordT r{};
    if (bytes.size() != sizeof r) return bytes;
    std::memcpy(&r, bytes.data(), sizeof r);
    r.FlowFileAge = 0;
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// Two states of the folder: the same files, the record files byte for byte.
void expectSameRecordFiles(const std::map<std::string, std::string>& expected,
                           const std::map<std::string, std::string>& actual) {
    for (const auto& [name, bytes] : expected) {
        const auto it = actual.find(name);
        if (it == actual.end()) {
            ADD_FAILURE() << name << " is gone";
            continue;
        }
        if (isLog(name)) continue;
        if (name == "p.cvp")
            EXPECT_EQ(withoutAges(it->second), withoutAges(bytes)) << name;
        else
            EXPECT_EQ(it->second, bytes) << name << " changed";
    }
    for (const auto& [name, bytes] : actual)
        if (!expected.count(name)) ADD_FAILURE() << name << " is new";
}

class ReloadCommands : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {"links/links.txt", "links.txt"},
                 {"flow/diurnal24.txt", "flows.txt"},
                 {"reload/restrictions24.txt", "restrictions.txt"},
                 {"matter/matter24.txt", "matter.txt"},
                 {"airflow/airflow24.txt", "air.txt"},
                 {"reload/dosing24.txt", "dosing.txt"},
                 {"sediment/sediment.txt", "sediment.txt"},
                 {"reload/nodes24.txt", "nodes.txt"},
                 {"callouts/xy.txt", "xy.txt"},
                 {"callouts/nodes.txt", "labels.txt"},
                 {"callouts/gaseq.txt", "gas.txt"}})
            base::writeFileAtomic(dir.file(to), base::readWholeFile(fixture(from)));
        project = dir.file("p.cvp");
        run({"new", project});
        // The reload's own order.
        run({"convert", "network", project, dir.file("links.txt")});
        run({"convert", "flow", project, dir.file("flows.txt"), "--variation"});
        run({"convert", "restrictions", project, dir.file("restrictions.txt")});
        run({"convert", "matter", project, dir.file("matter.txt")});
        run({"convert", "airflow", project, dir.file("air.txt")});
        run({"convert", "dosing", project, dir.file("dosing.txt")});
        run({"convert", "sediment", project, dir.file("sediment.txt")});
        run({"convert", "nodes", project, dir.file("nodes.txt")});
        run({"convert", "callouts", "xy", project, dir.file("xy.txt")});
        run({"convert", "callouts", "node", project, dir.file("labels.txt")});
        run({"convert", "callouts", "gaseq", project, dir.file("gas.txt")});
    }
    ToolRun run(const std::vector<std::string>& args) {
        ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return r;
    }
    std::vector<std::map<std::string, std::string>> dump(const std::vector<std::string>& args) {
        std::vector<std::string> all{"dump"};
        all.insert(all.end(), args.begin(), args.end());
        return tsvRows(run(all).out);
    }
    TempDir dir;
    std::string project;
};

TEST_F(ReloadCommands, TheReloadGivesTheRecordFilesOfTheConversionsOneByOne) {
    const auto converted = folderBytes(dir.path());
    // Every conversion wrote its files (so that the comparison below covers them).
    for (const char* name :
         {"p.cvp", "p.par", "p_links.net", "p_links.nof", "p_links.nov", "p_links.ord", "p_links.prb",
          "p_links.ssh", "p_links.pma", "p_flows.flw", "p_flows.pvf", "p_GasFlow.pix", "p_DefaultDosing.dos",
          "p_AutoDoseCal.adc", "p_xyCalloutsxy.cal", "p_NodeCalloutslabels.cal", "p_GasEqCalloutsgas.cal"})
        EXPECT_TRUE(converted.count(name)) << name;
    const auto record = base::readSingleRecord<model::ProjectSetupRecordT>(project);
    EXPECT_EQ(record.nSteps, 24u);
    EXPECT_EQ(record.nPipes, 11u); // with the goose-neck vent of N1
    EXPECT_EQ(record.nXYCallouts, 4u);

    const ToolRun first = run({"reload", project});
    EXPECT_EQ(first.out, "converted\tnetwork\nconverted\tflow\nconverted\trestrictions\nconverted\tmatter\n"
                         "converted\tair flow\nconverted\tdosing\nconverted\tsediment\nconverted\tnode\n"
                         "converted\tx,y callout\nconverted\tnode callout\nconverted\tgas equilibrium callout\n");
    const auto reloaded = folderBytes(dir.path());
    expectSameRecordFiles(converted, reloaded);

    run({"reload", project});
    expectSameRecordFiles(reloaded, folderBytes(dir.path()));
}

TEST_F(ReloadCommands, AReloadThatFailsLeavesTheProjectAsItWas) {
    // A step time of the air-flow file that is no number: the network, the
    // flow, the restrictions and the matter are converted again first.
    std::string air = base::readWholeFile(dir.file("air.txt"));
    air.replace(air.find("\t5\tUpstr"), 8, "\tfive\tUpstr");
    base::writeFileAtomic(dir.file("air.txt"), air);
    const auto before = folderBytes(dir.path());
    const ToolRun r = runCvtool({"reload", project});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "converted\tnetwork\nconverted\tflow\nconverted\trestrictions\nconverted\tmatter\n"
                     "failed\tair flow\n");
    EXPECT_NE(r.err.find("The temporal steps given in the gas flow data file must be real values."),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Reload all data files stopped at the air flow file."), std::string::npos) << r.err;
    const auto after = folderBytes(dir.path());
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before) EXPECT_EQ(after.count(name) ? after.at(name) : "(gone)", bytes) << name;
}

TEST_F(ReloadCommands, AReloadWhoseFlowFileIsGoneDoesNotStartAndTheProjectStillRuns) {
    // The network would be converted again (which drops the flow) and the
    // flow could not be: nothing is converted, and the command says why.
    std::filesystem::remove(dir.file("flows.txt"));
    const auto before = folderBytes(dir.path());
    const ToolRun r = runCvtool({"reload", project});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "failed\tflow\n");
    EXPECT_NE(r.err.find("flow file: " + dir.file("flows.txt")), std::string::npos) << r.err;
    const auto after = folderBytes(dir.path());
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before) EXPECT_EQ(after.count(name) ? after.at(name) : "(gone)", bytes) << name;
    const ToolRun ran = runCvtool({"run", project, "--seed", "1"});
    EXPECT_EQ(ran.code, 0) << ran.err;
}

TEST_F(ReloadCommands, DumpsOfTheCalloutsAndTheAirFlows) {
    const auto xy = dump({"cal", dir.file("p_xyCalloutsxy.cal")});
    ASSERT_EQ(xy.size(), 5u);
    EXPECT_EQ(xy[1].at("x"), "12");
    EXPECT_EQ(xy[1].at("y"), "14");
    EXPECT_EQ(xy[1].at("RGB"), "254,0,44");
    EXPECT_EQ(xy[4].at("xyLabel"), ""); // the spare record
    const auto labels = dump({"cal", dir.file("p_NodeCalloutslabels.cal")});
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0].at("NodeText"), "Upstream end");
    // Converted after the node file: the positions are those of the nodes in their new order.
    const auto nodes = dump({"nof", dir.file("p_links.nof")});
    EXPECT_EQ(nodes.at(std::stoul(labels[0].at("PositionInNodeFile"))).at("Name"), "N1");
    const auto gas = dump({"cal", dir.file("p_GasEqCalloutsgas.cal"), "--kind", "gaseq"});
    ASSERT_EQ(gas.size(), 2u);
    EXPECT_EQ(gas[0].at("NodeType"), "h2s mm ch4");
    // A name without its kind needs --kind.
    std::filesystem::copy_file(dir.file("p_GasEqCalloutsgas.cal"), dir.file("plain.cal"));
    EXPECT_EQ(runCvtool({"dump", "cal", dir.file("plain.cal")}).code, 2);

    // "GasFlow.pix": 11 pipes of 25 records; P1 flows 0.01 m3/s more every step.
    const auto air = dump({"pix", dir.file("p_GasFlow.pix"), "--steps", "24"});
    ASSERT_EQ(air.size(), 11u * 25u);
    EXPECT_EQ(air[0].at("pipe"), "0");
    EXPECT_EQ(air[0].at("BKQg"), "0.01");
    EXPECT_EQ(air[0].at("BKQgLoaded"), "true");
    EXPECT_EQ(air[24].at("step"), "24");
    EXPECT_EQ(air[24].at("BKQg"), "0.24");
    EXPECT_EQ(runCvtool({"dump", "pix", dir.file("p_GasFlow.pix"), "--steps", "23"}).code, 1);
}

TEST(ReloadCommandsHelp, NamesTheCommandsAndTheCalloutKinds) {
    const ToolRun r = runCvtool({"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* text : {"convert callouts xy|node|gaseq PROJECT.cvp CALLOUTFILE", "convert airflow PROJECT.cvp",
                             "reload PROJECT.cvp", "dump cal FILE", "dump pix FILE --steps N",
                             "xy (\"Convert (x,y) callouts\""})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
    EXPECT_EQ(runCvtool({"convert", "callouts", "round", "p.cvp", "f.txt"}).code, 2);
}

} // namespace
