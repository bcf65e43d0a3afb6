// "cvtool vent" on the fixture network: the window's show and close steps on
// the project's files, the Brisko names and lists, the air-flow nets, and
// "dump bks".
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "support/FixtureProject.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using corvane::testing::runCvtool;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;

namespace {

// Each test gets the fixture project converted into a fresh folder; run checks the exit code (0
// unless a code is given), shows standard error when it differs, and returns the run so that its
// output can be checked.
class VentCommands : public ::testing::Test {
protected:
    void SetUp() override { project = corvane::testing::convertFixtureProject(dir); }
    ToolRun run(const std::vector<std::string>& args, int code = 0) {
        ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, code) << r.err;
        return r;
    }
    std::string bytes(const std::string& path) { return corvane::base::readWholeFile(path); }
    TempDir dir;
    std::string project;
};

// Copies the sizeof(double) bytes at offset at into a double with memcpy, so the offset needs no
// alignment; the caller keeps at + 8 within b.
double doubleAt(const std::string& b, std::size_t at) {
    double v = 0;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

TEST_F(VentCommands, ShowMakesMissingFoldersAndKeepsTheSavedGeneralParameters) {
    // A saved time period of 42 (not the default 65).
    std::string cvp = bytes(project);
    const double saved = 42.0;
    // The project file is patched in place at the offset that doubleAt reads back below, and
    // written whole again.
    std::memcpy(cvp.data() + 11608, &saved, sizeof saved);
    corvane::base::writeFileAtomic(project, cvp);

    const std::string home = dir.file("home");
    // The home has no zol_model folders yet, so show reports one folder reset and creates
    // zol_model with its three subfolders.
    const ToolRun first = run({"vent", "show", project, "--home", home});
    EXPECT_NE(first.out.find("folders reset\t1"), std::string::npos) << first.out;
    for (const char* sub : {"", "/input", "/output", "/zol_main"})
        EXPECT_TRUE(std::filesystem::is_directory(home + "/zol_model" + sub)) << sub;
    const std::string afterShow = bytes(project);
    // Making the folders rewrites the project file with the input path, yet the patched 42
    // survives that write.
    EXPECT_EQ(doubleAt(afterShow, 11608), 42.0);
    EXPECT_NE(afterShow.find(home + "/zol_model/input"), std::string::npos);

    // All four present: the project file is not touched.
    const ToolRun second = run({"vent", "show", project, "--home", home});
    // With all four folders present, show resets nothing and the project file keeps the bytes of
    // the first show.
    EXPECT_NE(second.out.find("folders reset\t0"), std::string::npos);
    EXPECT_EQ(bytes(project), afterShow);
    EXPECT_NE(second.out.find("vents missing\t1"), std::string::npos) << second.out;
}

TEST_F(VentCommands, CloseWritesTheBashModeOnlyWhenItChanged) {
    const std::string par = dir.file("p.par");
    ASSERT_TRUE(std::filesystem::exists(par));
    const std::string before = bytes(par);
    // The byte at this offset of p.par is the one close writes; same passes the stored value and
    // other its opposite, e.g. stored 0 gives same "0" and other "1".
    const char stored = before[118697];
    const std::string same = stored ? "1" : "0", other = stored ? "0" : "1";
    const ToolRun unchanged = run({"vent", "close", project, "--use-bash", same});
    // The unchanged mode writes no parameter file, while the network files are written all the
    // same.
    EXPECT_NE(unchanged.out.find("parameter file written\t0"), std::string::npos);
    EXPECT_NE(unchanged.out.find("network files written\t1"), std::string::npos) << unchanged.out;
    EXPECT_EQ(bytes(par), before);
    const ToolRun changed = run({"vent", "close", project, "--use-bash", other});
    EXPECT_NE(changed.out.find("parameter file written\t1"), std::string::npos);
    // After the opposite mode the byte reads 1 if other was "1" and 0 otherwise.
    EXPECT_EQ(bytes(par)[118697], other == "1" ? 1 : 0);
}

TEST_F(VentCommands, NamesListsAndNets) {
    // Net 3 gives names with its number padded to four digits, Net0003.
    EXPECT_EQ(run({"vent", "names", project, "3", "0"}).out, "p_BKinput_Net0003.txt\tp_BKoutput_Net0003.txt\n");

    run({"vent", "show", project, "--home", dir.file("home")});
    const std::string input = dir.file("home") + "/zol_model/input/";
    for (const char* f : {"p_BKinput_Net0000.txt", "Hydraulics.txt", "other.txt", "p_BKinput_Net0000_dt_1.txt"})
        std::ofstream(input + f) << "x";
    // The default list keeps only the p_BKinput_NetNNNN name; --all adds other.txt but never
    // Hydraulics.txt or the step file, and --also-diurnal adds the _dt_ step file; names come
    // sorted.
    EXPECT_EQ(run({"vent", "list", project, "input"}).out, "p_BKinput_Net0000.txt\n");
    EXPECT_EQ(run({"vent", "list", project, "input", "--all"}).out, "other.txt\np_BKinput_Net0000.txt\n");
    EXPECT_EQ(run({"vent", "list", project, "input", "--also-diurnal"}).out,
              "p_BKinput_Net0000.txt\np_BKinput_Net0000_dt_1.txt\n");

    const ToolRun nets = run({"vent", "nets", project, "--select", "0"});
    EXPECT_EQ(nets.out.rfind("pipe\tnet\nP1\t", 0), 0u) << nets.out;
    EXPECT_NE(nets.out.find("\nlist\nNet 0; N="), std::string::npos) << nets.out;
    EXPECT_NE(nets.out.find("input label\tp_BKinput_Net0000.txt"), std::string::npos) << nets.out;
    EXPECT_NE(nets.out.find("Total vent area (upstream pipe nodes): "), std::string::npos);
    // Breaking the nets at a node the network lacks exits with 1.
    run({"vent", "nets", project, "--break", "NoSuchNode"}, 1);
}

TEST_F(VentCommands, VentsExportAndRegister) {
    run({"vent", "show", project, "--home", dir.file("home")});
    const ToolRun vents = run({"vent", "vents", project, "--save", dir.file("nodes.prn")});
    EXPECT_EQ(vents.out.rfind("node\ttype\tAvent\tZvent\tZventMin\tCdvent\tPatm\n", 0), 0u) << vents.out;
    // The saved file has a header of its own (Pipe ID, Vent area), unlike the printed table.
    EXPECT_EQ(bytes(dir.file("nodes.prn")).rfind("Pipe ID\tVent area\t", 0), 0u);
    // Loading the saved file gives the same vents (to the written decimals).
    const ToolRun loaded = run({"vent", "vents", project, "--load", dir.file("nodes.prn")});
    EXPECT_EQ(std::count(loaded.out.begin(), loaded.out.end(), '\n'), std::count(vents.out.begin(), vents.out.end(), '\n'));
    // Loading gives as many lines as before, and N9's vent comes back with the written decimals.
    EXPECT_NE(loaded.out.find("\nN9\t4\t0.031416\t13.8\t11.8\t0.61\t101325\n"), std::string::npos) << loaded.out;

    const std::string file = dir.file("home") + "/zol_model/input/p_BKinput_Net0000.txt";
    // A scale of 0 is refused with exit 1 and no input file appears.
    run({"vent", "export", project, "--nets", "0", "--scale", "0"}, 1);
    EXPECT_FALSE(std::filesystem::exists(file));
    const ToolRun first = run({"vent", "export", project, "--nets", "0", "--scale", "2"});
    EXPECT_NE(first.out.find("p_BKinput_Net0000.txt was exported at "), std::string::npos) << first.out;
    const std::string text = bytes(file);
    EXPECT_EQ(text.rfind("asset_id\tus_node_id\t", 0), 0u);
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    // Exporting the same net again at scale 4 keeps the register at a single entry of 536 bytes,
    // whose double at 528 now reads 4.0, the latest scale.
    run({"vent", "export", project, "--nets", "0", "--scale", "4"});
    const std::string reg = bytes(dir.file("home") + "/zol_model/bkSentFileRecord.bks");
    ASSERT_EQ(reg.size(), 536u); // one entry for the path
    EXPECT_EQ(doubleAt(reg, 528), 4.0);
}

// A flow-variation project exported for steps 5 to 7: three files for the net,
// each with its own step's water depth and velocity as the run computed them,
// the node vents the same in all of them.
TEST(VentExport, AStepRangeGivesOneFilePerStepWithThatStepsHydraulics) {
    TempDir dir;
    const std::string project = corvane::testing::convertFixtureProject(dir, "flow/diurnal24.txt", true);
    ASSERT_EQ(runCvtool({"vent", "show", project, "--home", dir.file("home")}).code, 0);
    // Net 2 is P9, below the pumping station: its flow follows the diurnal pattern.
    const ToolRun r = runCvtool({"vent", "export", project, "--nets", "2", "--steps", "5:7"});
    ASSERT_EQ(r.code, 0) << r.err;
    const ToolRun water = runCvtool({"run", project, "--dump", "water", dir.file("water.tsv")});
    ASSERT_EQ(water.code, 0) << water.err;
    // Splits a line at every tab, empty cells kept, the text after the last tab as the final cell.
    const auto cells = [](const std::string& line) {
        std::vector<std::string> out;
        std::size_t at = 0;
        for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) out.push_back(line.substr(at, tab - at));
        out.push_back(line.substr(at));
        return out;
    };
    // Splits text at each end marker; text after the last marker is dropped.
    const auto lines = [](const std::string& text, const char* end) {
        std::vector<std::string> out;
        const std::size_t n = std::strlen(end);
        for (std::size_t at = 0, e; (e = text.find(end, at)) != std::string::npos; at = e + n) out.push_back(text.substr(at, e - at));
        return out;
    };
    // The water dump's dwMean and VwMean of P9 per step.
    std::map<int, std::pair<double, double>> p9;
    const auto dump = lines(corvane::base::readWholeFile(dir.file("water.tsv")), "\n");
    const auto head = cells(dump.at(0));
    // Index of a heading in the dump's first line; a missing heading gives head.size(), so c.at
    // below throws.
    const auto col = [&](const char* name) { return static_cast<std::size_t>(std::find(head.begin(), head.end(), name) - head.begin()); };
    for (std::size_t k = 1; k < dump.size(); ++k) {
        const auto c = cells(dump[k]);
        // Cell 1 is the pipe name and cell 2 the step, so p9 maps each step to P9's mean depth and
        // velocity.
        if (c.at(1) == "P9") p9[std::stoi(c.at(2))] = {std::stod(c.at(col("dwMean"))), std::stod(c.at(col("VwMean")))};
    }
    std::vector<std::string> vents;
    for (const int step : {5, 6, 7}) {
        const std::string file = dir.file("home") + "/zol_model/input/p_BKinput_Net0002_dt_" + std::to_string(step) + ".txt";
        ASSERT_TRUE(std::filesystem::exists(file)) << file << "\n" << r.out;
        const auto rows = lines(corvane::base::readWholeFile(file), "\r\n");
        // Each step file holds the heading line and the one row of P9.
        ASSERT_EQ(rows.size(), 2u);
        const auto c = cells(rows[1]);
        ASSERT_EQ(c.size(), 27u);
        EXPECT_EQ(c[0], "P9");
        // Columns 18 and 19 must match the run's own dump of that step to within 5e-9.
        EXPECT_NEAR(std::stod(c[18]), p9.at(step).first, 5e-9) << "d of step " << step;
        EXPECT_NEAR(std::stod(c[19]), p9.at(step).second, 5e-9) << "Uw of step " << step;
        vents.push_back(c[21] + c[22] + c[23] + c[24]); // Zvent, Avent, Cdvent, Patm
    }
    EXPECT_NE(p9.at(5).first, p9.at(7).first) << "the steps carry different flows";
    EXPECT_EQ(vents[0], vents[1]);
    EXPECT_EQ(vents[0], vents[2]);
    for (int other : {4, 8})
        EXPECT_FALSE(std::filesystem::exists(dir.file("home") + "/zol_model/input/p_BKinput_Net0002_dt_" +
                                             std::to_string(other) + ".txt"));
    // One output line per exported step, three for 5:7.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
}

TEST_F(VentCommands, DumpBksRefusesADamagedRegister) {
    const std::string path = dir.file("bkSentFileRecord.bks");
    // A register of 537 zero bytes is no whole number of 536-byte entries and is refused with a
    // message naming the file.
    std::ofstream(path, std::ios::binary) << std::string(537, '\0');
    const ToolRun r = runCvtool({"dump", "bks", path});
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("bkSentFileRecord.bks"), std::string::npos) << r.err;
    // Cut to 536 bytes it is one entry, which dump prints with its SentName column.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(536, '\0');
    EXPECT_NE(run({"dump", "bks", path}).out.find("SentName"), std::string::npos);
}

} // namespace

// Step ranges that hold none of the 24 steps of a flow-variation project
// exported nothing and exited 0: each is refused, no input file is written.
TEST(VentExport, AStepRangeWithoutStepsIsRefused) {
    TempDir dir;
    const std::string project = corvane::testing::convertFixtureProject(dir, "flow/diurnal24.txt", true);
    ASSERT_EQ(runCvtool({"vent", "show", project, "--home", dir.file("home")}).code, 0);
    const struct {
        const char* steps;
        const char* message;
    } cases[] = {{"5:2", "The time steps 5 to 2 hold none of the project's time steps 0 to 23; nothing was exported"},
                 {"24:30", "The time steps 24 to 30 hold none of the project's time steps 0 to 23"}};
    for (const auto& c : cases) {
        const ToolRun r = runCvtool({"vent", "export", project, "--nets", "2", "--steps", c.steps});
        EXPECT_EQ(r.code, 1) << c.steps;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Each refusal leaves the input folder that show made empty.
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("home") + "/zol_model/input")) << c.steps;
    }
}
