// While the structure of the network in memory is edited, every run and
// every write of the project record or converted network refuses and leaves
// the project files as they were; reopening the project drops the edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "base/DateTime.h"
#include "base/FileIO.h"
#include "editing/NetworkEdits.h"
#include "engine/quality/RecordingEngineHost.h"
#include "engine/quality/RunCommands.h"
#include "model/Globals.h"
#include "project/MainCommands.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "support/RecordingBuilderUi.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

namespace corvane::editing {
namespace {

std::map<std::string, std::string> filesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file()) files[e.path().filename().string()] = base::readWholeFile(e.path().string());
    return files;
}

// The weir fixture's three pipes, converted with their flow by cvtool.
class StructureEditRefusal : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"links.txt", "flow.txt"})
            std::filesystem::copy_file(std::string(CORVANE_FIXTURES) + "/runs/weir/" + name, dir.file(name));
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"new", project}, {"convert", "network", project, dir.file("links.txt")},
              {"convert", "flow", project, dir.file("flow.txt")}})
            ASSERT_EQ(testing::runCvtool(args).code, 0) << args[0];
    }
    testing::TempDir dir;
    const std::string project = dir.file("p.cvp");
};

TEST_F(StructureEditRefusal, RunsAndWritesRefuseUntilTheProjectIsReopened) {

    testing::RecordingBuilderUi ui;
    ASSERT_EQ(project::openProjectFile(project, ui), project::CommandResult::Done);
    engine::RecordingEngineHost host;
    engine::RunContext run;
    ASSERT_TRUE(project::Loadconvertednetwork(host, host));
    const auto before = filesIn(dir.file(""));

    ASSERT_TRUE(RemovePipeAt(0));
    EXPECT_TRUE(model::structureEdited());
    model::RunCount = 1;
    EXPECT_FALSE(engine::RunIt(run, host));
    EXPECT_THROW(project::writeProjectFile(), base::FileError);
    EXPECT_THROW(project::writePipeFile(model::PipeLayout), base::FileError);
    EXPECT_THROW(project::saveModificationsBeforeRun(), base::FileError);
    EXPECT_EQ(filesIn(dir.file("")), before);

    ASSERT_EQ(project::openProjectFile(project, ui), project::CommandResult::Done);
    EXPECT_FALSE(model::structureEdited());
    model::RunCount = 1;
    host.RunStartTime = base::now();
    EXPECT_TRUE(engine::RunIt(run, host));
    EXPECT_EQ(model::PipeLayout.size(), model::ProjectSetupRecord.nPipes);
}

TEST_F(StructureEditRefusal, AValueEditMakesTheNextRunComputeTheHydraulics) {
    testing::RecordingBuilderUi ui;
    ASSERT_EQ(project::openProjectFile(project, ui), project::CommandResult::Done);
    engine::RunContext run;
    // Whether a run in this process computed the hydraulics afresh.
    const auto runComputesHydraulics = [&] {
        engine::RecordingEngineHost host;
        host.RunStartTime = base::now();
        model::RunCount = 1;
        EXPECT_TRUE(engine::RunIt(run, host));
        const auto phases = host.phases();
        return std::find(phases.begin(), phases.end(), "Calculating backwater") != phases.end();
    };
    ASSERT_TRUE(runComputesHydraulics());
    ASSERT_FALSE(runComputesHydraulics()); // the cache of the unedited geometry
    auto& pipe = model::PipeLayout[0];
    setPipeValue(pipe, pipe.Width, pipe.Width * 1.5, 4, pipe.ModWidth);
    EXPECT_FALSE(model::structureEdited());
    EXPECT_TRUE(runComputesHydraulics());
}

} // namespace
} // namespace corvane::editing
