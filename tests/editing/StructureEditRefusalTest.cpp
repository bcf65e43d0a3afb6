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
#include "base/RecordFile.h"
#include "base/RecordingMessageSink.h"
#include "editing/ModifiedNetworkExport.h"
#include "editing/JoinAndConnect.h"
#include "editing/NetworkEdits.h"
#include "engine/quality/RecordingEngineHost.h"
#include "engine/quality/RunCommands.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "project/ConversionTransaction.h"
#include "project/MainCommands.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "support/FolderFiles.h"
#include "support/RecordingBuilderUi.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

namespace corvane::editing {
namespace {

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
        // What the map kept of another test's project goes, as when the
        // program opens a project.
        map::forgetProjectPicks();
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
    const auto before = testing::filesIn(dir.file(""));

    ASSERT_TRUE(RemovePipeAt(0));
    EXPECT_TRUE(model::structureEdited());
    model::RunCount = 1;
    EXPECT_FALSE(engine::RunIt(run, host));
    EXPECT_THROW(project::writeProjectFile(), base::FileError);
    EXPECT_THROW(project::writePipeFile(model::PipeLayout), base::FileError);
    EXPECT_THROW(project::saveModificationsBeforeRun(), base::FileError);
    // Whatever command would write from the edited memory: the conversion
    // transaction it starts refuses.
    EXPECT_THROW(project::ConversionTransaction{project}, base::FileError);
    EXPECT_EQ(testing::filesIn(dir.file("")), before);

    ASSERT_EQ(project::openProjectFile(project, ui), project::CommandResult::Done);
    EXPECT_FALSE(model::structureEdited());
    model::RunCount = 1;
    host.RunStartTime = base::now();
    EXPECT_TRUE(engine::RunIt(run, host));
    EXPECT_EQ(model::PipeLayout.size(), model::ProjectSetupRecord.nPipes);
}

TEST_F(StructureEditRefusal, LeavingTheProjectAsksUntilTheEditsAreExported) {
    testing::RecordingBuilderUi ui;
    ASSERT_EQ(project::openProjectFile(project, ui), project::CommandResult::Done);
    engine::RecordingEngineHost host;
    ASSERT_TRUE(loadInputsBeforeEdit(ui, ui));
    EXPECT_FALSE(model::editsNotExported());
    // Nothing edited: opening another project asks nothing (the cancelled dialog ends it).
    EXPECT_EQ(project::ProjectLoad(ui), project::CommandResult::Cancelled);
    EXPECT_TRUE(ui.sink.entries().empty());
    EXPECT_EQ(ui.fileRequests.size(), 1u);

    for (const bool structure : {false, true}) {
        SCOPED_TRACE(structure ? "structure edit" : "value edit");
        ui.sink.clear();
        ui.fileRequests.clear();
        if (structure) {
            ASSERT_TRUE(RemovePipeAt(0));
        } else {
            auto& pipe = model::PipeLayout[0];
            setPipeValue(pipe, pipe.Width, pipe.Width * 1.5, 4, pipe.ModWidth);
        }
        ASSERT_TRUE(model::editsNotExported());
        // "No" keeps the project and its edits; no dialog opens.
        ui.sink.script(base::kMbNo);
        EXPECT_EQ(project::ProjectLoad(ui), project::CommandResult::Cancelled);
        ui.sink.script(base::kMbNo);
        EXPECT_EQ(project::ProjectCreate(ui), project::CommandResult::Cancelled);
        ASSERT_EQ(ui.sink.entries().size(), 2u);
        EXPECT_EQ(ui.sink.entries()[0].text,
                  "The network in memory has been edited, and the edits have not been exported (Tools, \"Export "
                  "network, flow, restrictions, chemicals\"). They are lost if you open another project. Open "
                  "another project anyway?");
        EXPECT_EQ(ui.sink.entries()[0].buttons, base::kMbYes | base::kMbNo);
        EXPECT_NE(ui.sink.entries()[1].text.find("They are lost if you create a new project. Create a new project "
                                                 "anyway?"),
                  std::string::npos);
        EXPECT_TRUE(ui.fileRequests.empty());
        EXPECT_TRUE(model::editsNotExported());
        // "Yes" goes on to the dialog.
        ui.sink.script(base::kMbYes);
        EXPECT_EQ(project::ProjectLoad(ui), project::CommandResult::Cancelled);
        EXPECT_EQ(ui.fileRequests.size(), 1u);

        // The export writes the edits: nothing is asked any more.
        std::filesystem::create_directories(dir.file(structure ? "two" : "one"));
        ASSERT_TRUE(exportToFolder(dir.file(structure ? "two" : "one"), true, ui, ui));
        EXPECT_FALSE(model::editsNotExported());
        EXPECT_TRUE(project::mayDropUnexportedEdits(ui, "exit"));
    }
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

TEST_F(StructureEditRefusal, AValueEditedNetworkIsWrittenWithItsHydraulicsStampZeroed) {
    testing::RecordingBuilderUi ui;
    ASSERT_EQ(project::openProjectFile(project, ui), project::CommandResult::Done);
    engine::RunContext run;
    engine::RecordingEngineHost host;
    host.RunStartTime = base::now();
    model::RunCount = 1;
    ASSERT_TRUE(engine::RunIt(run, host));
    ASSERT_NE(project::readProjectFile(project).HydraulicsStamp, 0.0);

    // Unedited pipes are written alone: the record and its stamp stay.
    const std::string record = base::readWholeFile(project);
    project::writePipeFile(model::PipeLayout);
    EXPECT_EQ(base::readWholeFile(project), record);

    auto& pipe = model::PipeLayout[1];
    const double width = pipe.Width * 2;
    setPipeValue(pipe, pipe.Width, width, 4, pipe.ModWidth);
    project::writePipeFile(model::PipeLayout);
    EXPECT_EQ(project::readProjectFile(project).HydraulicsStamp, 0.0);
    const auto onDisk = base::readRecordFile<model::PipeLayoutType>(model::ProjectSetupRecord.NetworkRecordFile.utf8());
    ASSERT_EQ(onDisk.size(), 3u);
    EXPECT_EQ(onDisk[1].Width, width);
    EXPECT_TRUE(onDisk[1].ModWidth);

    // Reopened, the project computes the hydraulics of the stored edit.
    ASSERT_EQ(project::openProjectFile(project, ui), project::CommandResult::Done);
    EXPECT_EQ(model::EditState, model::NetworkEditState::None);
    engine::RecordingEngineHost again;
    again.RunStartTime = base::now();
    ASSERT_TRUE(engine::RunIt(run, again));
    const auto phases = again.phases();
    EXPECT_NE(std::find(phases.begin(), phases.end(), "Calculating backwater"), phases.end());
    EXPECT_EQ(model::PipeLayout[1].Width, width);
}

// A reversed pipe written by the pipe-file writer (the settings dialog's)
// is written with the neighbour lists, order and nodes of the reversed
// network: reopened, the network's derived data are those its pipes give.
TEST_F(StructureEditRefusal, AReversedPipeIsWrittenWithItsDerivedData) {
    testing::RecordingBuilderUi ui;
    ASSERT_EQ(project::openProjectFile(project, ui), project::CommandResult::Done);
    engine::RecordingEngineHost host;
    ASSERT_TRUE(project::Loadconvertednetwork(host, host));
    ASSERT_FALSE(SwapUpDwNodes(2)); // P3 now runs N4 -> N3
    std::vector<model::PipeLayoutType> copy = model::PipeLayout;
    project::writePipeFile(copy);

    ASSERT_EQ(project::openProjectFile(project, ui), project::CommandResult::Done);
    ASSERT_TRUE(project::Loadconvertednetwork(host, host));
    EXPECT_EQ(model::EditState, model::NetworkEditState::None);
    EXPECT_EQ(model::PipeLayout[2].UpNodeName.str(), "N4");
    const auto problems = checkNetworkInvariants(model::liveModel());
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(model::PipeLayout[1].DwStrPipeNo, 0) << "nothing leaves N3 any more";
}

TEST_F(StructureEditRefusal, TheFirstEditLoadsTheConvertedInputsItCarries) {
    testing::RecordingBuilderUi ui;
    ASSERT_EQ(project::openProjectFile(project, ui), project::CommandResult::Done);
    ASSERT_FALSE(model::NetworkLoaded);
    base::RecordingMessageSink sink;
    project::HeadlessLoaderUi loader;
    ASSERT_TRUE(loadInputsBeforeEdit(sink, loader));
    EXPECT_TRUE(model::NetworkLoaded);
    EXPECT_TRUE(model::FlowLoaded);
    EXPECT_EQ(model::VarParCstart.size(), 3u);
    EXPECT_EQ(model::NodeFixed.size(), model::ProjectSetupRecord.nNodes);
    EXPECT_TRUE(sink.entries().empty());

    // Once the network is edited nothing is loaded over it.
    ASSERT_TRUE(RemovePipeAt(2));
    model::FlowLoaded = false;
    EXPECT_TRUE(loadInputsBeforeEdit(sink, loader));
    EXPECT_FALSE(model::FlowLoaded);
    EXPECT_EQ(model::VarParCstart.size(), 2u);
}

TEST_F(StructureEditRefusal, NoEditWithoutAConvertedNetwork) {
    testing::RecordingBuilderUi ui;
    const std::string bare = dir.file("bare.cvp");
    ASSERT_EQ(testing::runCvtool({"new", bare}).code, 0);
    ASSERT_EQ(project::openProjectFile(bare, ui), project::CommandResult::Done);
    base::RecordingMessageSink sink;
    project::HeadlessLoaderUi loader;
    EXPECT_FALSE(loadInputsBeforeEdit(sink, loader));
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "The project has no converted network to edit");
}

} // namespace
} // namespace corvane::editing
