// Saving and loading a hydraulic calculation and "Save modifications before
// run" through cvtool, on the fixture network of 10 pipes with 24 flow steps.
#include <filesystem>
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


class MainCommands : public ::testing::Test {
protected:
    void SetUp() override { project = corvane::testing::convertFixtureProject(dir, "flow/diurnal24.txt", true); }
    void convertFlow() { run({"convert", "flow", project, dir.file("flows.txt"), "--variation"}); }
    ToolRun run(const std::vector<std::string>& args) {
        ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return r;
    }
    // Whether a run of the project computed the hydraulics.
    bool runComputesHydraulics() {
        return run({"run", project}).err.find("phase: Calculating backwater") != std::string::npos;
    }
    std::string bytes(const std::string& name) { return corvane::base::readWholeFile(dir.file(name)); }
    TempDir dir;
    std::string project;
};

TEST_F(MainCommands, ASavedCalculationIsUsedAfterItsLoadAndNeverOverwritten) {
    ASSERT_TRUE(runComputesHydraulics());
    ASSERT_FALSE(runComputesHydraulics()); // the project's own cache

    // The saved files are byte copies of the three files, whatever extension is typed.
    EXPECT_EQ(run({"hydraulics", "save", project, dir.file("run2.txt")}).out, "saved\n");
    EXPECT_EQ(bytes("run2.wHy"), bytes("p_hydraulics.wHy"));
    EXPECT_EQ(bytes("run2.gHy"), bytes("p_hydraulics.gHy"));
    EXPECT_EQ(bytes("run2.wHy.fingerprint"), bytes("p_hydraulics.wHy.fingerprint"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("run2.txt")));
    // Under the project's own name nothing is copied.
    EXPECT_EQ(run({"hydraulics", "save", project, dir.file("p_hydraulics.gHy")}).out, "same as the project's\n");

    // A flow reconversion invalidates the project's cache; the loaded pair is used as is.
    convertFlow();
    EXPECT_EQ(run({"hydraulics", "load", project, dir.file("run2.wHy")}).out, "Hydraulic file: run2\n");
    EXPECT_FALSE(runComputesHydraulics());

    // Reconverted again, the run recomputes into the project's own files; the saved ones stay.
    const std::string saved = bytes("run2.wHy") + bytes("run2.gHy") + bytes("run2.wHy.fingerprint");
    std::filesystem::remove(dir.file("p_hydraulics.wHy"));
    convertFlow();
    EXPECT_TRUE(runComputesHydraulics());
    EXPECT_EQ(bytes("run2.wHy") + bytes("run2.gHy") + bytes("run2.wHy.fingerprint"), saved);
    EXPECT_TRUE(std::filesystem::exists(dir.file("p_hydraulics.wHy")));
    EXPECT_FALSE(runComputesHydraulics());
}

TEST_F(MainCommands, SavingBeforeAnyRunOrLoadingAMissingPairFailsAndWritesNothing) {
    const ToolRun r = runCvtool({"hydraulics", "save", project, dir.file("run2")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(project + ": the project has no hydraulic calculation to save; run the project first"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("run2.wHy")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("run2.gHy")));

    // Loading a pair whose ".wHy" file is not there changes nothing.
    const std::string before = bytes("p.cvp");
    const ToolRun load = runCvtool({"hydraulics", "load", project, dir.file("run2")});
    EXPECT_EQ(load.code, 1);
    EXPECT_NE(load.err.find("The file " + dir.file("run2.wHy") + " does not exist"), std::string::npos) << load.err;
    EXPECT_EQ(bytes("p.cvp"), before);
}

TEST_F(MainCommands, SavingModificationsWithoutEditsWritesTheSameFilesAndTheNextRunRecomputes) {
    ASSERT_TRUE(runComputesHydraulics());
    const std::string net = bytes("p_links.net"), flw = bytes("p_flows.flw");
    EXPECT_EQ(run({"savemods", project}).out, "saved\n");
    EXPECT_EQ(bytes("p_links.net"), net);
    EXPECT_EQ(bytes("p_flows.flw"), flw);
    EXPECT_TRUE(runComputesHydraulics());
}

} // namespace
