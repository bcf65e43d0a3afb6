// "cvtool gis" on the fixture network of 10 pipes: calibration, the point
// tools and the network layers written beside the network file.
#include <algorithm>
#include <filesystem>
#include <sstream>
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


class GisCommands : public ::testing::Test {
protected:
    void SetUp() override { project = corvane::testing::convertFixtureProject(dir, "flow/diurnal24.txt", true); }
    ToolRun run(const std::vector<std::string>& args, int code = 0) {
        ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, code) << r.err;
        return r;
    }
    TempDir dir;
    std::string project;
};

TEST_F(GisCommands, CalibrationAndLayers) {
    const ToolRun cal = run({"gis", "calibrate", project, "0", "0", "12.3", "56", "0", "1000", "12.301", "56.009"});
    EXPECT_NE(cal.out.find("central meridian\t12\n"), std::string::npos) << cal.out;
    // The same nodes at one point are refused.
    const ToolRun same = run({"gis", "calibrate", project, "5", "5", "12.3", "56", "5", "5", "12.4", "56.1"}, 1);
    EXPECT_NE(same.err.find("same (x,y)"), std::string::npos);

    const ToolRun layers = run({"gis", "export", project, "--layers", "0,1,3,10"});
    const std::filesystem::path folder = std::filesystem::path(dir.file("links.txt")).parent_path() / "QGIS data files";
    ASSERT_TRUE(std::filesystem::exists(folder / "QGIS_Nodes_All.txt")) << layers.out << layers.err;
    const std::string nodes = corvane::base::readWholeFile((folder / "QGIS_Nodes_All.txt").string());
    EXPECT_EQ(nodes.rfind("Label;WKT_geom\r\n", 0), 0u);
    // The network is loaded without a run: every node has its line.
    EXPECT_NE(nodes.find(";POINT("), std::string::npos) << nodes;
    EXPECT_NE(layers.out.find("QGIS_Pipes_Gravity.txt\t"), std::string::npos);

    // The role layers run the project first and read its first step.
    const ToolRun roles = run({"gis", "export", project, "--layers", "4,5"});
    EXPECT_NE(roles.out.find("QGIS_Nodes_PumpStations.txt\t"), std::string::npos) << roles.err;

    // Nothing ticked: no layer is written, and the message says so instead of naming the folder.
    const ToolRun none = run({"gis", "export", project, "--layers", "", "--above", "x"}, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("The string x must be a numerical value. It is assumed 0"), std::string::npos);
    EXPECT_NE(none.err.find("No layer was chosen: tick the layers to export. No file was written."),
              std::string::npos)
        << none.err;
    EXPECT_EQ(none.err.find("Export files created at "), std::string::npos) << none.err;
}

// The layer folder a link to a folder of the user's: followed as a linked
// data folder is, the layers are written there under their own names, and
// the user's other files there are left as they are.
TEST_F(GisCommands, LayersGoThroughALinkedLayerFolderBesideTheUsersFiles) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(dir.file("links.txt")).parent_path() / "QGIS data files";
    const std::string mine = dir.file("mine");
    fs::create_directories(mine);
    corvane::base::writeFileAtomic(mine + "/town.qgs", "<qgis projectname=\"town\"/>");
    corvane::base::writeFileAtomic(mine + "/notes.txt", "the user's notes");
    fs::create_directory_symlink(mine, folder);

    const ToolRun layers = run({"gis", "export", project, "--layers", "0,3"});
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(mine)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"QGIS_Nodes_All.txt", "QGIS_Pipes_Gravity.txt", "notes.txt", "town.qgs"}))
        << layers.err;
    EXPECT_EQ(corvane::base::readWholeFile(mine + "/town.qgs"), "<qgis projectname=\"town\"/>");
    EXPECT_EQ(corvane::base::readWholeFile(mine + "/notes.txt"), "the user's notes");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder)));
}

TEST_F(GisCommands, PamFileWrittenStoredAndUsed) {
    run({"gis", "calibrate", project, "0", "0", "12.3", "56", "0", "1000", "12.301", "56.009", "--store"});
    const ToolRun pam = run({"gis", "pam", project, dir.file("settings")});
    EXPECT_EQ(pam.out, dir.file("settings.pam") + "\n");
    const std::string text = corvane::base::readWholeFile(dir.file("settings.pam"));
    // The stored calibration came back from the parameter file.
    EXPECT_EQ(text.rfind("ini=NorthSouth\tN\r\nini=Central Meridian\t12\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("ini=Node2Lat\t56.00900000\r\n"), std::string::npos) << text;

    // A ".pam" file with its own settings moves the point.
    corvane::base::writeFileAtomic(dir.file("plain.pam"),
                                   "INI=NORTHSOUTH\tN\r\nini=central meridian\t12\r\nini=Northing\t6200000\r\n"
                                   "ini=Easting\t700000\r\nini=Roation\t0\r\nini=Scaling\t1\r\n"
                                   "ini=Node1x\t0\r\nini=Node1y\t0\r\n");
    const ToolRun point = run({"gis", "point", project, "0", "0", "--pam", dir.file("plain.pam")});
    EXPECT_EQ(point.out, "15.199458992\t55.903808784\n");
    const ToolRun back = run({"gis", "xy", project, "15.199458992", "55.903808784", "--pam", dir.file("plain.pam")});
    EXPECT_EQ(back.out, "0.00\t0.00\n");
    const ToolRun missing = run({"gis", "point", project, "0", "0", "--pam", dir.file("none.pam")}, 1);
    EXPECT_NE(missing.err.find("none.pam"), std::string::npos);
}


TEST_F(GisCommands, ResultLayersMarkedPipesAndReleases) {
    const std::filesystem::path folder = std::filesystem::path(dir.file("links.txt")).parent_path() / "QGIS data files";
    const ToolRun results = run({"gis", "results", project, "--items", "5,6", "--band", "5=0:100000"});
    EXPECT_NE(results.out.find("QGIS_Par_Pipes_Qwater 0-100000.txt\t"), std::string::npos) << results.out;
    const auto water = folder / "QGIS_Par_Pipes_Qwater 0-100000.txt";
    ASSERT_TRUE(std::filesystem::exists(water));
    const std::string before = corvane::base::readWholeFile(water.string());
    EXPECT_NE(before.find(" L/s;LINESTRING("), std::string::npos);
    // A typo in any band leaves the layers as they were and makes no file of it.
    const ToolRun bad = run({"gis", "results", project, "--items", "5", "--band", "5=0:100000", "--band", "6=0:1o"}, 1);
    EXPECT_NE(bad.err.find("'1o' is not a valid floating point value"), std::string::npos) << bad.err;
    EXPECT_EQ(corvane::base::readWholeFile(water.string()), before);

    // The marked layer holds the pipes the upstream marking prints.
    const ToolRun upstream = runCvtool({"upstream", project, "P3"});
    const ToolRun marked = runCvtool({"gis", "marked", project, "P3"});
    if (upstream.code == 0) {
        ASSERT_EQ(marked.code, 0) << marked.err;
        const std::string layer = corvane::base::readWholeFile((folder / "QGIS_MarkedPipes.txt").string());
        std::istringstream rows(upstream.out);
        std::string row;
        std::getline(rows, row);
        std::size_t count = 0;
        while (std::getline(rows, row)) {
            ++count;
            EXPECT_NE(layer.find("\n" + row.substr(row.find('\t') + 1) + ";LINESTRING("), std::string::npos) << row;
        }
        EXPECT_NE(marked.out.find("QGIS_MarkedPipes.txt\t" + std::to_string(count) + "\n"), std::string::npos);
    }

    const ToolRun releases = run({"gis", "releases", project, "--items", "0,1", "--grid", "0=0:1e9:0.1"});
    EXPECT_NE(releases.out.find("QGIS_Par_Nodes_Air release.txt\t"), std::string::npos) << releases.out;
    // The node-release done message has no Ignore hint.
    EXPECT_NE(releases.err.find("Export files created at " + folder.string() + " ["), std::string::npos)
        << releases.err;
}

} // namespace

namespace {

// Settings and inputs that put the network on no place of the earth, or name
// a place that is none: each refused with its message, no layer written.
TEST_F(GisCommands, PlacesThatAreNoneAreRefused) {
    const std::string pam = dir.file("huge.pam");
    corvane::base::writeFileAtomic(pam, "ini=NorthSouth\tN\r\nini=Central Meridian\t12\r\nini=Northing\t6200000\r\n"
                                        "ini=Easting\t700000\r\nini=Roation\t0\r\nini=Scaling\t1e308\r\n"
                                        "ini=Node1x\t0\r\nini=Node1y\t0\r\n");
    const std::string meridian = dir.file("meridian.pam");
    corvane::base::writeFileAtomic(meridian, "ini=NorthSouth\tN\r\nini=Central Meridian\t400\r\nini=Northing\t0\r\n"
                                             "ini=Easting\t0\r\nini=Roation\t0\r\nini=Scaling\t1\r\n");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        // Before: "NAN NAN", exit 0.
        {{"gis", "point", project, "1e308", "1e308"}, "on no place of the earth"},
        {{"gis", "point", project, "100", "0", "--pam", pam}, "The georeference settings put the point (100, 0) on no place"},
        // Before: POINT(NAN NAN) for every node and "Export files created".
        {{"gis", "export", project, "--layers", "3", "--pam", pam}, "on no place of the earth"},
        {{"gis", "point", project, "0", "0", "--pam", meridian}, "The central meridian 400 lies outside -180 to 180"},
        // Before: accepted.
        {{"gis", "calibrate", project, "0", "0", "400", "56", "0", "1000", "12.301", "56.009"},
         "Calibration node 1 has the longitude 400 and the latitude 56"},
        {{"gis", "calibrate", project, "0", "0", "12.3", "56", "0", "1000", "12.301", "95"},
         "Calibration node 2 has the longitude 12.301 and the latitude 95"},
        {{"gis", "calibrate", project, "0", "0", "12.3", "56", "0", "1000", "12.301", "56.009", "--radius", "0"},
         "The earth radius 0 must be above 0 m"},
        {{"gis", "xy", project, "200", "56"}, "is no longitude within -180 to 180 degrees"},
    };
    const std::filesystem::path folder = std::filesystem::path(dir.file("links.txt")).parent_path() / "QGIS data files";
    for (const auto& c : cases) {
        const ToolRun r = run(c.args, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args[1] << ": " << r.err;
        EXPECT_EQ(r.out.find("NAN"), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("Export files created"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "QGIS_Nodes_All.txt"));
}

} // namespace
