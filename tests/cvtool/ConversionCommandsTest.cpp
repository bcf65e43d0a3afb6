// cvtool's flow and matter conversions on the fixture network: an average
// flow file, a 24-step flow file and a matter file of every keyword class,
// checked through the dumps of the files they write against the files' values
// and the worked numbers of the COD split; a broken flow file after them
// leaves every file as it was.
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "support/FixtureProject.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using namespace corvane;
using corvane::testing::runCvtool;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;

namespace {

std::string fixture(const std::string& relative) { return std::string(CORVANE_FIXTURES) + "/" + relative; }

std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, sep)) cells.push_back(cell);
    if (!line.empty() && line.back() == sep) cells.emplace_back();
    return cells;
}

// A dump as rows of named cells.
struct Table {
    std::vector<std::map<std::string, std::string>> rows;
    std::vector<std::string> columns;

    static Table of(const std::string& tsv) {
        Table t;
        std::istringstream in(tsv);
        std::string line;
        std::getline(in, line);
        t.columns = split(line, '\t');
        while (std::getline(in, line)) {
            const auto cells = split(line, '\t');
            std::map<std::string, std::string> row;
            for (std::size_t k = 0; k < t.columns.size() && k < cells.size(); ++k) row[t.columns[k]] = cells[k];
            t.rows.push_back(std::move(row));
        }
        return t;
    }
};

double number(const std::string& s) { return std::stod(s); }

class ConversionCommands : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {"links/divider.txt", "links.txt"},
                 {"flow/average.txt", "average.txt"},
                 {"flow/diurnal24.txt", "diurnal.txt"},
                 {"matter/matter24.txt", "matter.txt"}})
            base::writeFileAtomic(dir.file(to), base::readWholeFile(fixture(from)));
        run({"new", dir.file("p.cvp")});
        run({"convert", "network", dir.file("p.cvp"), dir.file("links.txt")});
        for (const auto& row : dump({"nof", dir.file("p_links.nof")}).rows)
            nodeIndex[row.at("Name")] = std::stoul(row.at("index"));
        for (const auto& row : dump({"net", dir.file("p_links.net")}).rows)
            pipeIndex[row.at("PipeName")] = std::stoul(row.at("index"));
    }

    ToolRun run(const std::vector<std::string>& args) {
        ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return r;
    }
    Table dump(std::vector<std::string> args) {
        args.insert(args.begin(), "dump");
        return Table::of(run(args).out);
    }
    // QwIntake of every node and step, from the node-state file.
    std::map<std::pair<std::size_t, std::size_t>, double> intakes(int steps) {
        std::map<std::pair<std::size_t, std::size_t>, double> q;
        for (const auto& row : dump({"nov", dir.file("p_links.nov"), "--steps", std::to_string(steps)}).rows)
            q[{std::stoul(row.at("node")), std::stoul(row.at("step"))}] = number(row.at("QwIntake"));
        return q;
    }
    // The numbers of a summary line of the information log.
    std::vector<double> summary(const std::string& log, const std::string& lead) {
        std::istringstream in(base::readWholeFile(log));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind(lead, 0) != 0) continue;
            std::vector<double> values;
            for (const std::string& cell : split(line.substr(lead.size()), '\t'))
                if (!cell.empty()) values.push_back(number(cell));
            return values;
        }
        ADD_FAILURE() << "no line " << lead << " in " << log;
        return {};
    }

    TempDir dir;
    std::map<std::string, std::size_t> nodeIndex;
    std::map<std::string, std::size_t> pipeIndex;
};

TEST_F(ConversionCommands, AnAverageFlowFileGivesEachNodeItsFlowTimesTheUnitFactor) {
    const ToolRun converted = run({"convert", "flow", dir.file("p.cvp"), dir.file("average.txt")});
    // The row of the unknown node is named with its flow and the log that lists it.
    EXPECT_NE(converted.err.find("message: 1 line of the flow file names a node that is not in the network. Their "
                                 "mean flow of 4.00 L/s (of 12.25 L/s in the file) is disregarded. The lines are "
                                 "listed in the information log " +
                                 dir.file("p_average.pf1") + ". [OK]"),
              std::string::npos)
        << converted.err;
    const auto q = intakes(1);
    // The fixture in L/s: N2 on two rows, a negative, an invalid and an unknown node.
    const std::map<std::string, double> file = {{"N1", 2.5}, {"N2", 2.0}, {"N4", 3.0}, {"N9", 0.75}};
    double total = 0;
    for (const auto& [name, index] : nodeIndex) {
        const double expected = file.count(name) ? file.at(name) * 0.001 : 0.0;
        EXPECT_DOUBLE_EQ(q.at({index, 0}), expected) << name;
        total += expected;
    }
    const auto entering = summary(dir.file("p_average.pf1"), "Flow entering network [L/s]:\t");
    ASSERT_EQ(entering.size(), 1u);
    EXPECT_NEAR(entering[0], total * 1000, 0.005);
    const auto record = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp"));
    EXPECT_EQ(record.nSteps, 1u);
    EXPECT_FALSE(record.FlowVariation);
}

TEST_F(ConversionCommands, ADiurnalFlowAndAMatterFileOfEveryKeywordClass) {
    run({"convert", "flow", dir.file("p.cvp"), dir.file("diurnal.txt"), "--variation"});
    const auto record = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp"));
    ASSERT_EQ(record.nSteps, 24u);
    EXPECT_TRUE(record.FlowVariation);
    EXPECT_EQ(record.TimeStepHours, 1.0);

    // Every node and step against the file (m3/h): negative and invalid cells add nothing.
    std::map<std::string, std::vector<double>> file;
    {
        std::istringstream in(base::readWholeFile(dir.file("diurnal.txt")));
        std::string line;
        std::getline(in, line); // header
        std::getline(in, line); // units
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            auto cells = split(line, '\t');
            std::string name = cells[0];
            if (name == "n8") name = "N8";
            std::vector<double> steps;
            for (std::size_t k = 0; k < 24; ++k) {
                std::string c = cells[2 + k];
                for (char& ch : c)
                    if (ch == ',') ch = '.';
                char* end = nullptr;
                const double v = std::strtod(c.c_str(), &end);
                steps.push_back(*end == '\0' && v > 0 ? v / 3600.0 : 0.0);
            }
            file[name] = steps;
        }
    }
    const auto q = intakes(24);
    const auto entering = summary(dir.file("p_diurnal.pf1"), "Flow entering network [L/s]:\t");
    ASSERT_EQ(entering.size(), 24u);
    for (std::size_t k = 0; k < 24; ++k) {
        double total = 0;
        for (const auto& [name, index] : nodeIndex) {
            const double expected = file.count(name) ? file.at(name)[k] : 0.0;
            EXPECT_DOUBLE_EQ(q.at({index, k}), expected) << name << " step " << k;
            total += expected;
        }
        EXPECT_NEAR(entering[k], total * 1000, 0.005) << k;
    }

    // The worked numbers of the COD split: thirteen weights summing to 50,
    // defaultSF 10 and defaultSMMw 5.
    auto par = base::readSingleRecord<model::ParSetRecordT>(dir.file("p.par"));
    for (int k : {163, 164, 165, 166, 167, 177, 178, 179, 180, 181, 182, 183, 184, 185}) par.Entries[k].Mean = 0;
    par.Entries[163].Mean = 10;
    par.Entries[164].Mean = 10;
    par.Entries[166].Mean = 5;
    par.Entries[177].Mean = 5;
    par.Entries[182].Mean = 5;
    par.Entries[183].Mean = 5;
    par.Entries[184].Mean = 15;
    base::writeSingleRecord(dir.file("p.par"), par);

    run({"convert", "matter", dir.file("p.cvp"), dir.file("matter.txt")});
    const Table flw = dump({"flw", dir.file("p_diurnal.flw")});
    std::map<std::pair<std::size_t, std::size_t>, const std::map<std::string, std::string>*> entry;
    for (const auto& row : flw.rows) entry[{std::stoul(row.at("i")), std::stoul(row.at("j"))}] = &row;
    const auto at = [&](const std::string& pipe, std::size_t j) -> const std::map<std::string, std::string>& {
        const auto it = entry.find({pipeIndex.at(pipe), j});
        if (it == entry.end()) {
            static const std::map<std::string, std::string> none;
            ADD_FAILURE() << pipe << " slot " << j << " is not in the file";
            return none;
        }
        return *it->second;
    };
    // The component columns: from SF to pH, except the charge terms.
    std::vector<std::string> components;
    bool inside = false;
    for (const std::string& c : flw.columns) {
        if (c == "SF") inside = true;
        if (inside && c != "Scat" && c != "San") components.push_back(c);
        if (c == "pH") break;
    }
    ASSERT_EQ(components.size(), 43u);

    for (std::size_t j = 0; j <= 24; ++j) {
        SCOPED_TRACE(j);
        // Cod 100 g/m3 at N1: SF 20, SMM 10, the fourteen components 110.
        const auto& p1 = at("P1", j);
        EXPECT_DOUBLE_EQ(number(p1.at("SF")), 20);
        EXPECT_DOUBLE_EQ(number(p1.at("SA")), 20);
        EXPECT_DOUBLE_EQ(number(p1.at("SMM")), 10);
        double cod = 0;
        for (const char* c : {"SF", "SA", "SMM", "SH2", "SCH4", "XHw", "XHsulf", "XHferm", "XMA", "XMH", "XSf", "XSm",
                              "XSs", "XSi"})
            cod += number(p1.at(c));
        EXPECT_DOUBLE_EQ(cod, 110);
        // N4: the split, its XSi share replaced by the XSI line.
        EXPECT_DOUBLE_EQ(number(at("P3", j).at("XSs")), 30);
        EXPECT_DOUBLE_EQ(number(at("P3", j).at("XSi")), 7);
        // Both pipes leaving N5 carry the node's matter, in every slot.
        for (const std::string& c : components) EXPECT_EQ(at("P5", j).at(c), at("P6", j).at(c)) << c;
        const bool intake = j % 2 == 1 || j == 24;
        EXPECT_DOUBLE_EQ(number(at("P5", j).at("pO2g")), intake ? 209500 : 0);
        EXPECT_DOUBLE_EQ(number(at("P6", j).at("pH")), intake ? 7.2 : 0);
    }
    const Table pvf = dump({"pvf", dir.file("p_diurnal.pvf")});
    const auto& n4 = pvf.rows.at(pipeIndex.at("P3"));
    EXPECT_EQ(n4.at("CODtotLoaded"), "true");
    EXPECT_EQ(n4.at("XSiLoaded"), "true");
    EXPECT_EQ(n4.at("SFLoaded"), "false");
    for (const char* p : {"P5", "P6"}) EXPECT_EQ(pvf.rows.at(pipeIndex.at(p)).at("SomeMatterLoaded"), "true");

    // A broken flow file now leaves every file as it was.
    base::writeFileAtomic(dir.file("broken.txt"), "Node\tAverage\t0\t0\r\nN1\t1\t1\t1\r\n");
    std::map<std::string, std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        before[e.path().filename().string()] = base::readWholeFile(e.path().string());
    const ToolRun broken = runCvtool({"convert", "flow", dir.file("p.cvp"), dir.file("broken.txt"), "--variation"});
    EXPECT_EQ(broken.code, 1);
    EXPECT_NE(broken.err.find("must increase"), std::string::npos) << broken.err;
    std::map<std::string, std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        after[e.path().filename().string()] = base::readWholeFile(e.path().string());
    EXPECT_TRUE(after == before);
}

// A flow file with a heading and no data rows converts to all-zero flows
// with a summary of zeros, and the project runs, its warning saying that no
// pipe carries water; a matter file with a heading alone converts too. A flow
// file whose rows name no node of the network stays refused.
TEST(CvtoolConversion, FilesOfAHeadingAloneConvert) {
    TempDir dir;
    const std::string project = corvane::testing::convertFixtureProject(dir, "flow/diurnal24.txt", true);
    base::writeFileAtomic(dir.file("empty.txt"), "Node\tAverage\t0\t1\t2\tKind\r\n");
    const ToolRun flow = runCvtool({"convert", "flow", project, dir.file("empty.txt"), "--variation"});
    ASSERT_EQ(flow.code, 0) << flow.err;
    EXPECT_NE(base::readWholeFile(dir.file("p_empty.pf1")).find("Flow entering network [L/s]:\t0.00\t0.00\t0.00\t"),
              std::string::npos);
    const ToolRun dry = runCvtool({"run", project});
    ASSERT_EQ(dry.code, 0) << dry.err;
    EXPECT_NE(dry.err.find("No pipe of the network carries water in any time step of this run"), std::string::npos)
        << dry.err;

    base::writeFileAtomic(dir.file("matter.txt"), "Node\tComponent\tUnit\tAverage\t0\t1\t2\r\n");
    const ToolRun matter = runCvtool({"convert", "matter", project, dir.file("matter.txt")});
    EXPECT_EQ(matter.code, 0) << matter.err;

    const std::string before = base::readWholeFile(project);
    const ToolRun links = runCvtool({"convert", "flow", project, dir.file("links.txt")});
    EXPECT_EQ(links.code, 1);
    EXPECT_NE(links.err.find("none of its 10 rows names a node of the network"), std::string::npos) << links.err;
    EXPECT_EQ(base::readWholeFile(project), before);
}

} // namespace
