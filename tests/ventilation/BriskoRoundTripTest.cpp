// The whole road through the stand-in for Brisko, driven by cvtool on the
// fixture network (two air-flow nets, one drop structure, down-scale 2):
// export and start (local and bash mode), arrival, read-back into the model
// arrays and record files, the air-flow file, and the project builder's
// air-flow conversion reading that file back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "base/FileIO.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

namespace corvane::ventilation {
namespace {

using testing::runCvtool;
using testing::TempDir;
using testing::ToolRun;
namespace fs = std::filesystem;

std::vector<std::string> splitOn(const std::string& s, char c) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(s);
    while (std::getline(in, cell, c)) out.push_back(cell);
    if (!s.empty() && s.back() == c) out.emplace_back();
    return out;
}

// A TSV table as cvtool prints it, rows keyed by their first cells.
struct Table {
    std::vector<std::string> head;
    std::vector<std::vector<std::string>> rows;
    explicit Table(const std::string& text) {
        std::istringstream in(text);
        std::string line;
        std::getline(in, line);
        head = splitOn(line, '\t');
        while (std::getline(in, line))
            if (!line.empty()) rows.push_back(splitOn(line, '\t'));
    }
    std::size_t column(const std::string& name) const {
        for (std::size_t c = 0; c < head.size(); ++c)
            if (head[c] == name) return c;
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
    // The cell of `name` in the row whose first cells are `key`.
    std::string at(const std::vector<std::string>& key, const std::string& name) const {
        for (const auto& r : rows)
            if (r.size() >= key.size() && std::equal(key.begin(), key.end(), r.begin())) return r[column(name)];
        ADD_FAILURE() << "no row " << key[0];
        return "";
    }
};

double num(const std::string& s) {
    std::string t = s;
    for (char& ch : t)
        if (ch == ',') ch = '.';
    return std::strtod(t.c_str(), nullptr);
}

class BriskoRoundTrip : public ::testing::Test {
protected:
    void open(bool variation) {
        // Two nets of gravity pipes, the first with a vortex drop.
        const std::string fixtures = std::string(CORVANE_FIXTURES) + "/ventilation/";
        base::writeFileAtomic(dir.file("links.txt"), base::readWholeFile(fixtures + "links.txt"));
        base::writeFileAtomic(dir.file("flows.txt"),
                              base::readWholeFile(fixtures + (variation ? "diurnal24.txt" : "average.txt")));
        project = dir.file("p.cvp");
        std::vector<std::string> flow = {"convert", "flow", project, dir.file("flows.txt")};
        if (variation) flow.push_back("--variation");
        run({"new", project});
        run({"convert", "network", project, dir.file("links.txt")});
        run(flow);
        run({"vent", "show", project, "--home", dir.path()});
        root = dir.file("zol_model");
        const std::string local = root + "/zol_main/brisko.exe";
        fs::copy_file(CORVANE_BRISKO_STANDIN, local, fs::copy_options::overwrite_existing);
        ::chmod(local.c_str(), 0755);
        base::writeFileAtomic(root + "/brisko_exec.sh",
                              std::string("#!/bin/bash\nexec '") + CORVANE_BRISKO_STANDIN + "' \"$@\"\n");
    }
    ToolRun run(const std::vector<std::string>& args, int code = 0) {
        ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, code) << r.err << r.out;
        return r;
    }
    std::string cvpField(const std::string& field) {
        const std::string out = run({"dump", "cvp", project}).out;
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(field + "\t", 0) == 0) return line.substr(field.size() + 1);
        return "";
    }
    // The rows of a Brisko input file, by asset_id.
    std::map<std::string, std::vector<std::string>> inputRows(const std::string& file) {
        std::map<std::string, std::vector<std::string>> out;
        std::istringstream in(base::readWholeFile(file));
        std::string line;
        std::getline(in, line);
        int i = 0;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<std::string> cells = splitOn(line, '\t');
            cells.push_back(std::to_string(++i)); // the row number last
            out[cells[0]] = cells;
        }
        return out;
    }

    TempDir dir;
    std::string project, root;
};

TEST_F(BriskoRoundTrip, SteadyLocalRunLoadsBackAndConvertsAgain) {
    open(false);
    const ToolRun started = run({"vent", "run", project, "--nets", "0,1", "--scale", "2", "--drops", "--timeout", "30"});
    EXPECT_NE(started.out.find("p_BKinput_Net0000.txt was sent to Brisko at "), std::string::npos) << started.out;
    EXPECT_NE(started.out.find("p_BKoutput_Net0001.txt was received from Brisko at "), std::string::npos)
        << started.out;
    EXPECT_TRUE(base::fileExists(root + "/input/Hydraulics.txt"));

    // The register has the arrival of both outputs.
    const Table bks(run({"dump", "bks", root + "/bkSentFileRecord.bks"}).out);
    ASSERT_EQ(bks.rows.size(), 2u);
    for (const auto& r : bks.rows) {
        EXPECT_NE(r[bks.column("ReceivedName")].find("p_BKoutput_Net000"), std::string::npos);
        EXPECT_NE(r[bks.column("ReceivedTime")], "0");
    }

    const std::string out0 = root + "/output/p_BKoutput_Net0000.txt", out1 = root + "/output/p_BKoutput_Net0001.txt";
    const ToolRun loaded = run({"vent", "load", project, out0, out1});
    EXPECT_NE(loaded.out.find("p_BKoutput_Net0000.txt loaded - Max error: "), std::string::npos) << loaded.out;
    EXPECT_EQ(cvpField("HydraulicsStamp"), "0");

    // BKQg = the Dry_CrossArea cell x f², the pressures patm - i and patm - i - 0.5.
    auto rows = inputRows(root + "/input/p_BKinput_Net0000.txt");
    const auto rows1 = inputRows(root + "/input/p_BKinput_Net0001.txt");
    rows.insert(rows1.begin(), rows1.end());
    const Table net(run({"dump", "net", cvpField("NetworkRecordFile")}).out);
    const Table pix(run({"dump", "pix", cvpField("GasFlowRecordFile"), "--steps", "1"}).out);
    const Table nof(run({"dump", "nof", cvpField("NodeFixedRecordFile")}).out);
    const Table nov(run({"dump", "nov", cvpField("NodeVariedRecordFile"), "--steps", "1"}).out);
    std::map<std::string, std::string> indexOf, nodeIndex;
    for (std::size_t k = 0; k < net.rows.size(); ++k) indexOf[net.rows[k][net.column("PipeName")]] = std::to_string(k);
    for (std::size_t k = 0; k < nof.rows.size(); ++k) nodeIndex[nof.rows[k][nof.column("Name")]] = std::to_string(k);
    std::size_t checked = 0;
    bool sawDrop = false;
    for (const auto& [asset, cells] : rows) {
        std::string name = asset;
        const std::size_t marker = name.find("_-_");
        if (marker != std::string::npos) {
            if (name.find("_-_UPpipe_-_") == std::string::npos) continue;
            name.resize(marker);
            sawDrop = true;
        }
        if (indexOf.count(name) == 0) continue;
        const std::string p = indexOf[name];
        const double i = num(cells.back());
        EXPECT_NEAR(num(pix.at({p, "0"}, "BKQg")), num(cells[14]) * 4, 1e-12) << name;
        EXPECT_NEAR(num(pix.at({p, "0"}, "BKVg")), num(cells[19]), 1e-12) << name;
        EXPECT_NEAR(num(pix.at({p, "0"}, "BKpUp")), 101325 - i, 1e-9) << name;
        EXPECT_NEAR(num(pix.at({p, "0"}, "BKpDw")), 101325 - i - 0.5, 1e-9) << name;
        EXPECT_EQ(pix.at({p, "0"}, "BKQgLoaded"), "true");
        ++checked;
    }
    EXPECT_TRUE(sawDrop);
    EXPECT_EQ(checked, 7u);
    // The upstream node of P1 has P1's p_up and its vent flow, the drop pipe's
    // real downstream node (N5 of P4) has the up-pipe row's p_dn unless it is
    // an upstream node itself, and nodes without a row the atmospheric pressure.
    const auto& p1 = rows.at("P1");
    EXPECT_NEAR(num(nov.at({nodeIndex.at("N1"), "0"}, "BK_p")), 101325 - num(p1.back()), 1e-9);
    EXPECT_NEAR(num(nov.at({nodeIndex.at("N1"), "0"}, "BK_QgVent")), num(p1[22]) * 4, 1e-12);
    EXPECT_EQ(nof.rows[std::stoul(nodeIndex.at("N1"))][nof.column("BKloaded")], "true");

    // The air-flow file and its conversion.
    const std::string air = dir.file("air.txt");
    EXPECT_NE(run({"vent", "airflow", project, air}).out.find("air.txt was written at "), std::string::npos);
    const std::string text = base::readWholeFile(air);
    EXPECT_EQ(text.rfind("Asset ID\tAir flow\tUpstr node pressure\tDownstr node pressure\r\nUnits:\tm3/s\tPa\tPa\r\n", 0),
              0u);
    EXPECT_NE(text.find("\t" + std::to_string(101325 - static_cast<int>(num(p1.back()))) + ".0000\t"), std::string::npos);
    const std::string pixBefore = run({"dump", "pix", cvpField("GasFlowRecordFile"), "--steps", "1"}).out;
    const ToolRun converted = run({"convert", "airflow", project, air});
    EXPECT_EQ(converted.err.find("message:"), std::string::npos) << converted.err;
    const Table again(run({"dump", "pix", cvpField("GasFlowRecordFile"), "--steps", "1"}).out);
    for (const auto& [name, p] : indexOf) {
        if (pix.at({p, "0"}, "BKQgLoaded") != "true") continue;
        EXPECT_NEAR(num(again.at({p, "0"}, "BKQg")), num(pix.at({p, "0"}, "BKQg")), 5e-9) << name;
        EXPECT_NEAR(num(again.at({p, "0"}, "BKpUp")), num(pix.at({p, "0"}, "BKpUp")), 5e-5) << name;
        EXPECT_NEAR(num(again.at({p, "0"}, "BKpDw")), num(pix.at({p, "0"}, "BKpDw")), 5e-5) << name;
    }
}

TEST_F(BriskoRoundTrip, BashModeRunsTheScriptInTheRootFolderWithItsLog) {
    open(false);
    const ToolRun started = run({"vent", "run", project, "--nets", "0", "--bash", "--log", "--timeout", "30"});
    EXPECT_NE(started.out.find("with the comand string \"C:\\Windows\\Sysnative\\bash.exe\" brisko_exec.sh --inputfile "
                               "\\p_BKinput_Net0000.txt --outputfile \\p_BKoutput_Net0000.txt --patm 101325 "
                               "--pventb 101325 --tatm 25 --rhatm 45 --t 25 --rh 100 > LogFile_p_BKinput_Net0000.log"),
              std::string::npos)
        << started.out;
    EXPECT_NE(started.out.find("p_BKoutput_Net0000.txt was received from Brisko"), std::string::npos);
    EXPECT_NE(base::readWholeFile(root + "/LogFile_p_BKinput_Net0000.log").find("written to"), std::string::npos);
}

TEST_F(BriskoRoundTrip, AMissingProgramStartsNothing) {
    open(false);
    fs::remove(root + "/zol_main/brisko.exe");
    const ToolRun r = run({"vent", "run", project, "--nets", "0,1", "--timeout", "2"}, 1);
    std::size_t messages = 0;
    for (std::size_t at = r.err.find("does not hold the Brisko executable"); at != std::string::npos;
         at = r.err.find("does not hold the Brisko executable", at + 1))
        ++messages;
    EXPECT_EQ(messages, 1u) << r.err;
    EXPECT_FALSE(base::fileExists(root + "/output/p_BKoutput_Net0000.txt"));
}

TEST_F(BriskoRoundTrip, PerStepFilesLoadEachStepAndTheAirFlowFileConvertsWithoutAMessage) {
    open(true);
    const ToolRun started = run({"vent", "run", project, "--nets", "0", "--scale", "2", "--timeout", "60"});
    std::size_t arrived = 0;
    for (std::size_t at = started.out.find("was received from Brisko"); at != std::string::npos;
         at = started.out.find("was received from Brisko", at + 1))
        ++arrived;
    ASSERT_EQ(arrived, 24u) << started.out << started.err;
    // A part of the steps: the air-flow file is refused.
    std::vector<std::string> load = {"vent", "load", project};
    for (int j = 0; j < 12; ++j) load.push_back(root + "/output/p_BKoutput_Net0000_dt_" + std::to_string(j) + ".txt");
    run(load);
    EXPECT_NE(run({"vent", "airflow", project, dir.file("air.txt")}, 1).err.find(
                  "All time steps must be loaded. Writing of the air flow file is aborted"),
              std::string::npos);
    EXPECT_FALSE(base::fileExists(dir.file("air.txt")));
    for (int j = 12; j < 24; ++j) load.push_back(root + "/output/p_BKoutput_Net0000_dt_" + std::to_string(j) + ".txt");
    run(load);
    run({"vent", "airflow", project, dir.file("air.txt")});
    const std::string text = base::readWholeFile(dir.file("air.txt"));
    EXPECT_EQ(text.rfind("Asset ID\tAir flow\tUpstr node pressure\tDwstr node pressure\t", 0), 0u);
    const ToolRun converted = run({"convert", "airflow", project, dir.file("air.txt")});
    EXPECT_EQ(converted.err.find("message:"), std::string::npos) << converted.err;
    // Step 5 of P1 carries the value of its own file.
    const auto rows = inputRows(root + "/input/p_BKinput_Net0000_dt_5.txt");
    const Table pix(run({"dump", "pix", cvpField("GasFlowRecordFile"), "--steps", "24"}).out);
    EXPECT_NEAR(num(pix.at({"0", "5"}, "BKQg")), num(rows.at("P1")[14]) * 4, 1e-8);
}

} // namespace
} // namespace corvane::ventilation
