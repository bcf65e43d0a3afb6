// The whole road through the stand-in for Brisko, driven by cvtool on the
// fixture network (two air-flow nets, one drop structure, down-scale 2):
// export and start (local and bash mode), arrival, read-back into the model
// arrays and record files, the air-flow file, and the project builder's
// air-flow conversion reading that file back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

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

// Splits on every `c` and keeps empty cells, including a trailing one that getline alone would
// drop: "a\tb\t" gives "a", "b", "". An empty string gives no cells at all.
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
    // The cells of the first line of the dump, used by column() to turn a heading name into a cell
    // index.
    std::vector<std::string> head;
    std::vector<std::vector<std::string>> rows;
    // The first line is always taken as the heading. Blank lines after it are skipped, so a
    // trailing newline adds no empty row.
    explicit Table(const std::string& text) {
        std::istringstream in(text);
        std::string line;
        std::getline(in, line);
        head = splitOn(line, '\t');
        while (std::getline(in, line))
            if (!line.empty()) rows.push_back(splitOn(line, '\t'));
    }
    // Linear search over the heading. A missing name records a test failure but returns 0, so the
    // caller goes on with the first column instead of crashing.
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

// Turns every comma into a dot, so "0,25" and "0.25" both give 0.25. strtod yields 0 for text that
// holds no number.
double num(const std::string& s) {
    std::string t = s;
    for (char& ch : t)
        if (ch == ',') ch = '.';
    return std::strtod(t.c_str(), nullptr);
}

// Each test builds its own project in a fresh TempDir. The members `project` and `root` are set by
// open() and read by the helpers and the tests.
class BriskoRoundTrip : public ::testing::Test {
protected:
    void open(bool variation, const char* flowFile = nullptr) {
        // Two nets of gravity pipes, the first with a vortex drop.
        const std::string fixtures = std::string(CORVANE_FIXTURES) + "/ventilation/";
        base::writeFileAtomic(dir.file("links.txt"), base::readWholeFile(fixtures + "links.txt"));
        base::writeFileAtomic(dir.file("flows.txt"),
                              base::readWholeFile(fixtures + (flowFile ? flowFile : variation ? "diurnal24.txt" : "average.txt")));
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
    // Checks the exit code (0 unless told otherwise) and prints stderr and stdout on a mismatch.
    // The result is returned either way, so callers can still inspect the output.
    ToolRun run(const std::vector<std::string>& args, int code = 0) {
        ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, code) << r.err << r.out;
        return r;
    }
    // Reruns "dump cvp" on every call, so the value reflects the project as it is now. A line
    // counts as the field only if it starts with the name followed by a tab. The result is the
    // rest of that line, or "" if no line matches.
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
    const ToolRun started = run({"vent", "run", project, "--nets", "0,1", "--scale", "2", "--drops", "--timeout", "300"});
    EXPECT_NE(started.out.find("p_BKinput_Net0000.txt was sent to Brisko at "), std::string::npos) << started.out;
    EXPECT_NE(started.out.find("p_BKoutput_Net0001.txt was received from Brisko at "), std::string::npos)
        << started.out;
    // The run also writes the hydraulics file into the input folder next to the per-net inputs.
    EXPECT_TRUE(base::fileExists(root + "/input/Hydraulics.txt"));

    // The register has the arrival of both outputs.
    const Table bks(run({"dump", "bks", root + "/bkSentFileRecord.bks"}).out);
    // One register row per net started, so two rows for nets 0 and 1.
    ASSERT_EQ(bks.rows.size(), 2u);
    for (const auto& r : bks.rows) {
        EXPECT_NE(r[bks.column("ReceivedName")].find("p_BKoutput_Net000"), std::string::npos);
        // "0" is what an output that never arrived would show in this column.
        EXPECT_NE(r[bks.column("ReceivedTime")], "0");
    }

    const std::string out0 = root + "/output/p_BKoutput_Net0000.txt", out1 = root + "/output/p_BKoutput_Net0001.txt";
    const ToolRun loaded = run({"vent", "load", project, out0, out1});
    EXPECT_NE(loaded.out.find("p_BKoutput_Net0000.txt loaded - Max error: "), std::string::npos) << loaded.out;
    // The stamp is checked after loading, before anything else touches the project.
    EXPECT_EQ(cvpField("HydraulicsStamp"), "0");

    // BKQg = the Dry_CrossArea cell x f², the pressures patm - i and patm - i - 0.5.
    auto rows = inputRows(root + "/input/p_BKinput_Net0000.txt");
    const auto rows1 = inputRows(root + "/input/p_BKinput_Net0001.txt");
    // map::insert keeps existing keys, so an asset_id found in both nets keeps its net-0 row. Row
    // numbers restart at 1 in each file.
    rows.insert(rows1.begin(), rows1.end());
    const Table net(run({"dump", "net", cvpField("NetworkRecordFile")}).out);
    const Table pix(run({"dump", "pix", cvpField("GasFlowRecordFile"), "--steps", "1"}).out);
    const Table nof(run({"dump", "nof", cvpField("NodeFixedRecordFile")}).out);
    const Table nov(run({"dump", "nov", cvpField("NodeVariedRecordFile"), "--steps", "1"}).out);
    std::map<std::string, std::string> indexOf, nodeIndex;
    // Maps each pipe name to its row index in the network dump. That index is the first key cell
    // of the per-pipe dumps.
    for (std::size_t k = 0; k < net.rows.size(); ++k) indexOf[net.rows[k][net.column("PipeName")]] = std::to_string(k);
    for (std::size_t k = 0; k < nof.rows.size(); ++k) nodeIndex[nof.rows[k][nof.column("Name")]] = std::to_string(k);
    std::size_t checked = 0;
    bool sawDrop = false;
    for (const auto& [asset, cells] : rows) {
        std::string name = asset;
        // Drop-structure assets carry "_-_" in their names. Only the up-pipe row is checked, under
        // the pipe name before the marker.
        const std::size_t marker = name.find("_-_");
        if (marker != std::string::npos) {
            if (name.find("_-_UPpipe_-_") == std::string::npos) continue;
            name.resize(marker);
            sawDrop = true;
        }
        // Rows naming assets that are not pipes of the network are skipped.
        if (indexOf.count(name) == 0) continue;
        const std::string p = indexOf[name];
        const double i = num(cells.back());
        // Example: a Dry_CrossArea cell of 15.5 gives BKQg = 15.5 × 4 = 62. The row number i = 3
        // would give BKpUp 101322 and BKpDw 101321.5.
        EXPECT_NEAR(num(pix.at({p, "0"}, "BKQg")), num(cells[14]) * 4, 1e-12) << name;
        EXPECT_NEAR(num(pix.at({p, "0"}, "BKVg")), num(cells[19]), 1e-12) << name;
        EXPECT_NEAR(num(pix.at({p, "0"}, "BKpUp")), 101325 - i, 1e-9) << name;
        EXPECT_NEAR(num(pix.at({p, "0"}, "BKpDw")), 101325 - i - 0.5, 1e-9) << name;
        EXPECT_EQ(pix.at({p, "0"}, "BKQgLoaded"), "true");
        ++checked;
    }
    EXPECT_TRUE(sawDrop);
    // Seven pipes are checked over both nets, and the drop counts as one of them through its
    // up-pipe row.
    EXPECT_EQ(checked, 7u);
    // A new run takes the loaded air flows.
    run({"run", project, "--dump", "gas", dir.file("gas.tsv")});
    const Table gas(base::readWholeFile(dir.file("gas.tsv")));
    // Each pipe's gas flow at step 0 of the new simulation must equal the loaded BKQg. The gas
    // dump rows are keyed by index, name and step.
    for (const auto& [name, p] : indexOf)
        EXPECT_NEAR(num(gas.at({p, name, "0"}, "Qg")), num(pix.at({p, "0"}, "BKQg")), 1e-12) << name;
    // The upstream node of P1 has P1's p_up and its vent flow, the drop pipe's
    // real downstream node (N5 of P4) has the up-pipe row's p_dn unless it is
    // an upstream node itself, and nodes without a row the atmospheric pressure.
    const auto& p1 = rows.at("P1");
    EXPECT_NEAR(num(nov.at({nodeIndex.at("N1"), "0"}, "BK_p")), 101325 - num(p1.back()), 1e-9);
    // q_vent is scaled by the same factor of 4 as q_pipe.
    EXPECT_NEAR(num(nov.at({nodeIndex.at("N1"), "0"}, "BK_QgVent")), num(p1[22]) * 4, 1e-12);
    EXPECT_EQ(nof.rows[std::stoul(nodeIndex.at("N1"))][nof.column("BKloaded")], "true");

    // The air-flow file and its conversion.
    const std::string air = dir.file("air.txt");
    EXPECT_NE(run({"vent", "airflow", project, air}).out.find("air.txt was written at "), std::string::npos);
    const std::string text = base::readWholeFile(air);
    // The steady heading and units lines end in CR LF and name four columns.
    EXPECT_EQ(text.rfind("Asset ID\tAir flow\tUpstr node pressure\tDownstr node pressure\r\nUnits:\tm3/s\tPa\tPa\r\n", 0),
              0u);
    // Pressures are written with four decimals. Since i is a whole row number, P1's upstream
    // pressure prints as, for example, "101324.0000" when i = 1.
    EXPECT_NE(text.find("\t" + std::to_string(101325 - static_cast<int>(num(p1.back()))) + ".0000\t"), std::string::npos);
    const std::string pixBefore = run({"dump", "pix", cvpField("GasFlowRecordFile"), "--steps", "1"}).out;
    const ToolRun converted = run({"convert", "airflow", project, air});
    // The conversion writes its complaints to stderr with "message:". No such text means the file
    // was read without a complaint.
    EXPECT_EQ(converted.err.find("message:"), std::string::npos) << converted.err;
    const Table again(run({"dump", "pix", cvpField("GasFlowRecordFile"), "--steps", "1"}).out);
    for (const auto& [name, p] : indexOf) {
        // Only pipes that were loaded are compared. The 5e-5 tolerance on pressures is half of the
        // last of the four written decimals.
        if (pix.at({p, "0"}, "BKQgLoaded") != "true") continue;
        EXPECT_NEAR(num(again.at({p, "0"}, "BKQg")), num(pix.at({p, "0"}, "BKQg")), 5e-9) << name;
        EXPECT_NEAR(num(again.at({p, "0"}, "BKpUp")), num(pix.at({p, "0"}, "BKpUp")), 5e-5) << name;
        EXPECT_NEAR(num(again.at({p, "0"}, "BKpDw")), num(pix.at({p, "0"}, "BKpDw")), 5e-5) << name;
    }
}

TEST_F(BriskoRoundTrip, BashModeRunsTheScriptInTheRootFolderWithItsLog) {
    open(false);
    // Bash mode with --log, for net 0 only.
    const ToolRun started = run({"vent", "run", project, "--nets", "0", "--bash", "--log", "--timeout", "300"});
    // The command runs the script through bash.exe with backslash-led file names and the fixed
    // weather arguments. Its output goes to a log named after the input file.
    EXPECT_NE(started.out.find("with the comand string \"C:\\Windows\\Sysnative\\bash.exe\" brisko_exec.sh --inputfile "
                               "\\p_BKinput_Net0000.txt --outputfile \\p_BKoutput_Net0000.txt --patm 101325 "
                               "--pventb 101325 --tatm 25 --rhatm 45 --t 25 --rh 100 > LogFile_p_BKinput_Net0000.log"),
              std::string::npos)
        << started.out;
    EXPECT_NE(started.out.find("p_BKoutput_Net0000.txt was received from Brisko"), std::string::npos);
    EXPECT_NE(base::readWholeFile(root + "/LogFile_p_BKinput_Net0000.log").find("written to"), std::string::npos);
    // "Run selected output files" on the written input: "input" becomes "output" in the name.
    fs::remove(root + "/output/p_BKoutput_Net0000.txt");
    // --files names an input file. The expected output name is derived from it by turning "input"
    // into "output".
    const ToolRun again = run({"vent", "run", project, "--files", "p_BKinput_Net0000.txt", "--bash", "--timeout", "300"});
    EXPECT_NE(again.out.find("p_BKoutput_Net0000.txt was received from Brisko"), std::string::npos) << again.out;
}

TEST_F(BriskoRoundTrip, AMissingProgramStartsNothing) {
    open(false);
    fs::remove(root + "/zol_main/brisko.exe");
    // With the executable gone, the run must fail with exit code 1 before starting anything.
    const ToolRun r = run({"vent", "run", project, "--nets", "0,1", "--timeout", "2"}, 1);
    std::size_t messages = 0;
    // The complaint is counted across stderr: it must appear once, even though two nets were asked
    // for.
    for (std::size_t at = r.err.find("does not hold the Brisko executable"); at != std::string::npos;
         at = r.err.find("does not hold the Brisko executable", at + 1))
        ++messages;
    EXPECT_EQ(messages, 1u) << r.err;
    EXPECT_FALSE(base::fileExists(root + "/output/p_BKoutput_Net0000.txt"));
}

TEST_F(BriskoRoundTrip, PerStepFilesLoadEachStepAndTheAirFlowFileConvertsWithoutAMessage) {
    open(true);
    // A per-step project writes one input per time step, so net 0 yields 24 outputs named with
    // _dt_<step>.
    const ToolRun started = run({"vent", "run", project, "--nets", "0", "--scale", "2", "--timeout", "300"});
    std::size_t arrived = 0;
    for (std::size_t at = started.out.find("was received from Brisko"); at != std::string::npos;
         at = started.out.find("was received from Brisko", at + 1))
        ++arrived;
    ASSERT_EQ(arrived, 24u) << started.out << started.err;
    // A part of the steps: the air-flow file is refused.
    std::vector<std::string> load = {"vent", "load", project};
    // Only steps 0 to 11 are loaded first, so the air-flow file is refused and no file is left
    // behind.
    for (int j = 0; j < 12; ++j) load.push_back(root + "/output/p_BKoutput_Net0000_dt_" + std::to_string(j) + ".txt");
    run(load);
    EXPECT_NE(run({"vent", "airflow", project, dir.file("air.txt")}, 1).err.find(
                  "All time steps must be loaded. Writing of the air flow file is aborted"),
              std::string::npos);
    EXPECT_FALSE(base::fileExists(dir.file("air.txt")));
    // Steps 12 to 23 are appended to the same list, so the second load covers all 24 steps,
    // reloading 0 to 11.
    for (int j = 12; j < 24; ++j) load.push_back(root + "/output/p_BKoutput_Net0000_dt_" + std::to_string(j) + ".txt");
    run(load);
    run({"vent", "airflow", project, dir.file("air.txt")});
    const std::string text = base::readWholeFile(dir.file("air.txt"));
    // The per-step heading has a tab after the fourth name, where the per-step columns follow.
    EXPECT_EQ(text.rfind("Asset ID\tAir flow\tUpstr node pressure\tDwstr node pressure\t", 0), 0u);
    const ToolRun converted = run({"convert", "airflow", project, dir.file("air.txt")});
    EXPECT_EQ(converted.err.find("message:"), std::string::npos) << converted.err;
    // Step 5 of P1 carries the value of its own file.
    const auto rows = inputRows(root + "/input/p_BKinput_Net0000_dt_5.txt");
    const Table pix(run({"dump", "pix", cvpField("GasFlowRecordFile"), "--steps", "24"}).out);
    // Pipe 0 at step 5 must carry 4 × the Dry_CrossArea cell of the step-5 input's P1 row, not
    // another step's value.
    EXPECT_NEAR(num(pix.at({"0", "5"}, "BKQg")), num(rows.at("P1")[14]) * 4, 1e-8);
}

TEST_F(BriskoRoundTrip, QuarterHourStepsGiveAnAirFlowFileTheConversionReadsWithoutAMessage) {
    open(true, "diurnal96.txt");
    run({"vent", "run", project, "--nets", "1", "--timeout", "600"});
    std::vector<std::string> load = {"vent", "load", project};
    for (int j = 0; j < 96; ++j) load.push_back(root + "/output/p_BKoutput_Net0001_dt_" + std::to_string(j) + ".txt");
    run(load);
    run({"vent", "airflow", project, dir.file("air.txt")});
    const std::string text = base::readWholeFile(dir.file("air.txt"));
    const std::string heading = text.substr(0, text.find("\r\n"));
    // 96 quarter-hour steps give 3 + 3 × 96 = 291 tabs in the heading line.
    EXPECT_EQ(std::count(heading.begin(), heading.end(), '\t'), 3 + 3 * 96);
    const ToolRun converted = run({"convert", "airflow", project, dir.file("air.txt")});
    EXPECT_EQ(converted.err.find("message:"), std::string::npos) << converted.err;
    const Table pix(run({"dump", "pix", cvpField("GasFlowRecordFile"), "--steps", "96"}).out);
    // Only net 1 was run, so pipe 5 is loaded at the last step 95 while pipe 0 is not.
    EXPECT_EQ(pix.at({"5", "95"}, "BKQgLoaded"), "true");
    EXPECT_EQ(pix.at({"0", "95"}, "BKQgLoaded"), "false");
}

// Output files written by hand into the output folder, read back by "vent load".
TEST_F(BriskoRoundTrip, ReadBackRulesPerNodeAndStep) {
    open(true);
    const std::string out = root + "/output/";
    // The column order the read-back expects. The file name's "_dt_<n>" gives the time step.
    const std::string heads = "ASSET_ID\tus_node_id\tds_node_id\tq_pipe\tu\tq_vent\tp_up\tp_dn\tu_err\n";
    // Step 0 and 1 of the outlet pipe P5 (N5 -> N6): the outlet takes each step's p_dn.
    base::writeFileAtomic(out + "a_dt_0.txt", heads + "p5\tN5\tN6\t0.5\t1\t0.01\t101000\t100\t-0.5\n"
                                                      "P1\tN1\tNX\t\t2\t\t101001\t101000.5\t0.25\n");
    // A comma decimal in q_pipe is accepted: "0,25" loads as 0.25.
    base::writeFileAtomic(out + "a_dt_1.txt", heads + "P5\tN5\tN6\t0,25\t1\t0.01\t101000\t200\t0.5\n");
    const std::string pixFile = cvpField("GasFlowRecordFile");
    const ToolRun loaded = run({"vent", "load", project, out + "a_dt_0.txt", out + "a_dt_1.txt"});
    // The u_err values are -0.5 and 0.25, so the max is 0.25 and the mean is -0.125. Pressures
    // range from p5's p_dn of 100 to P1's p_up of 101001, and one row names a node that is not in
    // the network.
    EXPECT_NE(loaded.out.find("a_dt_0.txt loaded - Max error: 0.250000 Mean error: -0.125000 Min pressure: "
                              "100.000 Max pressure: 101001.000 Rows naming nodes not in the network: 1"),
              std::string::npos)
        << loaded.out;
    const Table nof(run({"dump", "nof", cvpField("NodeFixedRecordFile")}).out);
    const Table nov(run({"dump", "nov", cvpField("NodeVariedRecordFile"), "--steps", "24"}).out);
    const Table pix(run({"dump", "pix", cvpField("GasFlowRecordFile"), "--steps", "24"}).out);
    std::map<std::string, std::string> node;
    for (std::size_t k = 0; k < nof.rows.size(); ++k) node[nof.rows[k][nof.column("Name")]] = std::to_string(k);
    EXPECT_EQ(nov.at({node.at("N6"), "0"}, "BK_p"), "100");
    EXPECT_EQ(nov.at({node.at("N6"), "1"}, "BK_p"), "200");
    EXPECT_EQ(nov.at({node.at("N5"), "1"}, "BK_QgVent"), "0.01");
    // Nodes without a pressure: the atmospheric pressure at step 0.
    EXPECT_EQ(nov.at({node.at("N9"), "0"}, "BK_p"), "101325");
    // P1 (pipe 0): an empty q_pipe loads nothing; the row with an unknown node still stores the pipe.
    EXPECT_EQ(pix.at({"0", "0"}, "BKQgLoaded"), "false");
    EXPECT_EQ(pix.at({"0", "0"}, "BKVgLoaded"), "true");
    EXPECT_EQ(pix.at({"0", "0"}, "BKpDw"), "101000.5");
    EXPECT_EQ(pix.at({"4", "1"}, "BKQg"), "0.25");

    // Refused files change no file: a bad number, a step outside the project's, a missing heading.
    base::writeFileAtomic(out + "b_dt_0.txt", heads + "P5\tN5\tN6\tx\t1\t1\t1\t1\t1\n");
    // Step 30 lies outside the project's 24 steps, which are 0 to 23.
    base::writeFileAtomic(out + "c_dt_30.txt", heads + "P5\tN5\tN6\t1\t1\t1\t1\t1\t1\n");
    // This heading has no ds_node_id column.
    base::writeFileAtomic(out + "d_dt_0.txt", "asset_id\tus_node_id\n");
    // (The run of "vent load" may rewrite the project file; the loaded arrays' files stay.)
    const std::string nofFile = cvpField("NodeFixedRecordFile");
    const std::string before = base::readWholeFile(pixFile), nofBefore = base::readWholeFile(nofFile);
    // All three files are refused in one call with exit code 1. The following checks compare the
    // record files byte for byte with their state before the call.
    const ToolRun refused = run({"vent", "load", project, out + "b_dt_0.txt", out + "c_dt_30.txt", out + "d_dt_0.txt"}, 1);
    EXPECT_NE(refused.err.find("b_dt_0.txt:2: the q_pipe cell \"x\" is no number"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("c_dt_30.txt: the time step 30 is not one of the project's 24 time steps"),
              std::string::npos);
    EXPECT_NE(refused.err.find("d_dt_0.txt is missing the downstream node column"), std::string::npos);
    EXPECT_TRUE(base::readWholeFile(pixFile) == before);
    EXPECT_TRUE(base::readWholeFile(nofFile) == nofBefore);
}

TEST_F(BriskoRoundTrip, AnOutputStillBeingWrittenCountsOnceWhole) {
    open(false);
    ::setenv("BRISKO_STANDIN", "slow", 1);
    const ToolRun started = run({"vent", "run", project, "--nets", "0", "--timeout", "300"});
    ::unsetenv("BRISKO_STANDIN");
    ASSERT_NE(started.out.find("was received from Brisko"), std::string::npos);
    const ToolRun loaded = run({"vent", "load", project, root + "/output/p_BKoutput_Net0000.txt"});
    // The five pipes of net 0 (the drop's three rows written as one).
    const Table pix(run({"dump", "pix", cvpField("GasFlowRecordFile"), "--steps", "1"}).out);
    int count = 0;
    // Counts the pipes whose upstream pressure was loaded. A half-written output read early would
    // give a different count.
    for (const auto& r : pix.rows) count += r[pix.column("BKpUpLoaded")] == "true" ? 1 : 0;
    EXPECT_EQ(count, 5);
}

TEST_F(BriskoRoundTrip, AStartWhoseOutputNeverComesTimesOut) {
    open(false);
    ::setenv("BRISKO_STANDIN", "fail=5", 1);
    const ToolRun r = run({"vent", "run", project, "--nets", "0", "--timeout", "2"}, 1);
    ::unsetenv("BRISKO_STANDIN");
    EXPECT_NE(r.err.find("1 of 1 Brisko outputs did not arrive within 2 s"), std::string::npos) << r.err;
}

// The stand-in checks its input strictly.
TEST(BriskoStandIn, RefusesABadInputWithFileLineAndReason) {
    TempDir dir;
    fs::create_directories(dir.file("input"));
    fs::create_directories(dir.file("output"));
    // The 27 input columns, ending in CR LF.
    const std::string heads =
        "asset_id\tus_node_id\tds_node_id\tlink_type\tconduit_material\tshape\tdiameter\tconduit_width\t"
        "conduit_height\tManning\tgradient\tconduit_length\tus_invert\tds_invert\tDry_CrossArea\tDry_Perimeter\t"
        "Wet_CrossArea\tWater_width\td\tUw\troughness\tZvent\tAvent\tCdvent\tPatm\tpartition\tdrop_structure\r\n";
    // Six text cells, then "7.5" to "25.5" for columns 7 to 25, then empty partition and
    // drop_structure cells: 27 cells in all.
    std::string row = "P1\tN1\tN2\tGravity\tCONC\tCIRC";
    for (int c = 7; c <= 25; ++c) row += "\t" + std::to_string(c) + ".5";
    row += "\t\t\r\n";
    struct Case {
        std::string text;
        int code;
        const char* reason;
    };
    // Replaces the first "7.5", which is the diameter cell in column 7.
    std::string comma = row;
    comma.replace(comma.find("7.5"), 3, "7,5");
    // Each case gives the exit code and a text that stderr must contain. The good case's empty
    // reason is always found.
    const std::vector<Case> cases = {
        {heads + row, 0, ""},
        {heads + row.substr(0, row.size() - 2) + "\n", 3, "in.txt:2:the line does not end in CR LF"},
        {heads + comma, 3, "in.txt:2:column 7 (diameter) '7,5' is no number with '.'"},
        {heads + row.substr(0, row.size() - 2) + "\tModified upstr pipe\r\n", 3, "in.txt:2:28 cells, not 27"},
        {heads + row.substr(0, row.size() - 2) + "Modified upstr pipe\r\n", 3,
         "in.txt:2:the rows of a drop structure are not whole"},
        {"asset_id\r\n", 3, "in.txt:1:the heading line has 1 cells, not 27"},
    };
    for (const Case& c : cases) {
        base::writeFileAtomic(dir.file("input/in.txt"), c.text);
        // The file arguments start with a backslash and resolve against the input and output
        // folders under the current directory, hence the cd. patm is given with a comma decimal.
        const std::string command = "cd '" + dir.path() + "' && '" + CORVANE_BRISKO_STANDIN +
                                    "' --outputfile '\\out.txt' --inputfile '\\in.txt' --patm 101325,5 --pventb 1 "
                                    "--tatm 1 --rhatm 1 --t 1 --rh 1 2> err.txt";
        // std::system returns a wait status, and WEXITSTATUS takes the exit code out of it.
        const int status = std::system(command.c_str());
        EXPECT_EQ(WEXITSTATUS(status), c.code) << c.reason;
        EXPECT_NE(base::readWholeFile(dir.file("err.txt")).find(c.reason), std::string::npos)
            << base::readWholeFile(dir.file("err.txt"));
    }
    // The good input: p_up = patm - 1 for the first row, names copied.
    base::writeFileAtomic(dir.file("input/in.txt"), heads + row);
    // The last case overwrote in.txt, so the good input is written again before this run.
    std::system(("cd '" + dir.path() + "' && '" + CORVANE_BRISKO_STANDIN +
                 "' --inputfile '\\in.txt' --outputfile '\\out.txt' --patm 101325,5 --pventb 1 --tatm 1 --rhatm 1 "
                 "--t 1 --rh 1 2> err.txt")
                    .c_str());
    // q_pipe, u and q_vent echo cells 15.5, 20.5 and 23.5. p_up = 101325.5 - 1 = 101324.5 for row
    // 1, and p_dn = 101324.5 - 0.5 = 101324. Lines end in plain LF and gain a standin_note column.
    EXPECT_EQ(base::readWholeFile(dir.file("output/out.txt")),
              "asset_id\tus_node_id\tds_node_id\tq_pipe\tu\tq_vent\tp_up\tp_dn\tu_err\tstandin_note\n"
              "P1\tN1\tN2\t15.5\t20.5\t23.5\t101324.5\t101324\t0.0001\tstand-in\n");
    EXPECT_NE(base::readWholeFile(dir.file("err.txt")).find("Hydraulics.txt is missing"), std::string::npos);
}

} // namespace
} // namespace corvane::ventilation
