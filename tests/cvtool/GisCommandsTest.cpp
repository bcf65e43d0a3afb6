// "cvtool gis" on the fixture network of 10 pipes: calibration, the point
// tools and the network layers written beside the network file.
#include <filesystem>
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

    // Nothing ticked: the folder is there, no layer is written.
    const ToolRun none = run({"gis", "export", project, "--layers", "", "--above", "x"});
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("The string x must be a numerical value. It is assumed 0"), std::string::npos);
    EXPECT_NE(none.err.find("Export files created at " + folder.string() + " - press <Ignore>"), std::string::npos)
        << none.err;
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

} // namespace
