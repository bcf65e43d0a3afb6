// After a pipe is deleted in memory, every window command that would write the
// project's record or converted files refuses in the same process and leaves
// each project file byte for byte as it was: settings OK, parameter OK with a
// new space step, "Save modifications before run" and a flow conversion.
// Reopening the project drops the edits, and the project runs.
#include <QAction>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/DateTime.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "editing/NetworkEdits.h"
#include "engine/quality/RecordingEngineHost.h"
#include "engine/quality/RunCommands.h"
#include "map/MapLayers.h"
#include "model/Globals.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "project/conversions/FlowConversion.h"
#include "support/FolderFiles.h"
#include "support/RecordingBuilderUi.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"
#include "ui/main/MainForm.h"
#include "ui/main/TestApp.h"
#include "ui/platform/ChartSeries.h"
#include "ui/parameters/ParInputForm.h"
#include "ui/parameters/SetupForm.h"

using namespace corvane;

namespace {

// Checks that after a pipe is deleted in memory, each window command that would write project
// files refuses and leaves the project folder unchanged, then that reopening the project drops the
// edit. SetUp copies the weir fixture's links and flow files, runs cvtool to create the project
// and convert the network and flow, opens it in a main window and links both the parameter dialog
// and the settings dialog. The main test takes a snapshot of the project folder after loading the
// inputs and deleting a pipe, then tries each writing command in turn inside its own scoped trace,
// comparing the folder with the snapshot after each. A second test checks that the pipe list and
// the drawn map layers follow the deletion. saysStructureEdited reports whether any recorded
// message contains the structure-edited text.
bool saysStructureEdited(const base::RecordingMessageSink& sink) {
    for (const auto& e : sink.entries())
        if (e.text.find(model::kStructureEditedMessage) != std::string::npos) return true;
    return false;
}

// The weir fixture's three pipes with their flow, converted by cvtool in a
// folder of their own, opened by a main window with both dialogs linked.
class StructureEditWindows : public ::testing::Test {
protected:
    void SetUp() override {
        corvane::testing::qtApp();
        m_sep = base::decimalSeparator();
        base::setDecimalSeparator('.');
        // The project goes in its own subfolder so filesIn sees only the project's files, not the
        // copied inputs.
        std::filesystem::create_directory(dir.file("p"));
        for (const char* name : {"links.txt", "flow.txt"})
            std::filesystem::copy_file(std::string(CORVANE_FIXTURES) + "/runs/weir/" + name, dir.file(name));
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"new", project}, {"convert", "network", project, dir.file("links.txt")},
              {"convert", "flow", project, dir.file("flow.txt")}})
            ASSERT_EQ(corvane::testing::runCvtool(args).code, 0) << args[0];
        mainForm = std::make_unique<ui::TCV_MainForm>(dir.path(), &sink);
        ASSERT_EQ(project::openProjectFile(project, builder), project::CommandResult::Done);
        mainForm->showOpenedProject();
        ASSERT_TRUE(model::NetworkLoaded);
        // Kept as a raw pointer because the main window owns the dialog; the global pointer is set
        // too and cleared in TearDown before the main window goes.
        parForm = new ui::TCV_ParInputForm(mainForm.get());
        parForm->setMessageSink(&sink);
        ui::CV_ParInputForm = parForm;
        // The parameter dialog runs modally through exec, so the menu trigger below returns only
        // after it closes.
        mainForm->setParameterDialog([this] { parForm->exec(); });
        setupForm = std::make_unique<ui::TCV_SetupForm>(mainForm.get());
        setupForm->setMessageSink(&sink);
    }
    void TearDown() override {
        setupForm.reset();
        ui::CV_ParInputForm = nullptr;
        mainForm.reset();
        model::NetworkLoaded = false;
        model::FlowLoaded = false;
        model::EditState = model::NetworkEditState::None;
        // Restores the separator saved in SetUp so later tests see the machine's own setting.
        base::setDecimalSeparator(m_sep);
    }

    corvane::testing::TempDir dir;
    const std::string project = dir.file("p/p.cvp");
    base::RecordingMessageSink sink;
    corvane::testing::RecordingBuilderUi builder;
    std::unique_ptr<ui::TCV_MainForm> mainForm;
    ui::TCV_ParInputForm* parForm = nullptr; // owned by the main window
    std::unique_ptr<ui::TCV_SetupForm> setupForm;

private:
    char m_sep = '.';
};

TEST_F(StructureEditWindows, EveryWriteRefusesUntilTheProjectIsReopened) {
    base::RecordingMessageSink loaderSink;
    project::HeadlessLoaderUi loader;
    // The inputs must be loaded before the edit, and the folder snapshot is taken after loading so
    // only what the commands write could make it differ.
    ASSERT_TRUE(editing::loadInputsBeforeEdit(loaderSink, loader));
    const auto before = corvane::testing::filesIn(dir.file("p"));
    ASSERT_TRUE(editing::RemovePipeAt(0));
    ASSERT_TRUE(model::structureEdited());

    {
        SCOPED_TRACE("settings OK");
        sink.clear();
        setupForm->show();
        setupForm->findChild<QPushButton*>(QStringLiteral("OKBitBtn"))->click();
        // The refused OK keeps the dialog open, so it is hidden by hand before the next command.
        EXPECT_TRUE(setupForm->isVisible()); // the dialog stays open
        EXPECT_TRUE(saysStructureEdited(sink));
        setupForm->hide();
        EXPECT_EQ(corvane::testing::filesIn(dir.file("p")), before);
    }
    {
        SCOPED_TRACE("parameter OK with a new space step");
        sink.clear();
        QAction* item = mainForm->findChild<QAction*>(QStringLiteral("Wastewaterquality1"));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        // A zero-delay timer runs inside the dialog's exec loop: it changes one cell of the first
        // grid, presses OK and then closes the dialog.
        QTimer::singleShot(0, parForm, [&] {
            auto* cell = parForm->grid(parameters::GridNumber{1})->item(2, 2);
            ASSERT_NE(cell, nullptr);
            cell->setText(QStringLiteral("0.37"));
            parForm->OKBitBtn->click();
            parForm->reject(); // the refused OK leaves the window open
        });
        // Fallback so a dialog that fails to close ends the loop after ten seconds rather than
        // hanging the test.
        QTimer::singleShot(10000, parForm, [this] { parForm->reject(); });
        item->trigger();
        EXPECT_TRUE(saysStructureEdited(sink));
        EXPECT_EQ(corvane::testing::filesIn(dir.file("p")), before);
    }
    {
        SCOPED_TRACE("Save modifications before run");
        sink.clear();
        auto* save = mainForm->findChild<QPushButton*>(QStringLiteral("SavePoPnBitBtn"));
        ASSERT_NE(save, nullptr);
        save->click();
        EXPECT_TRUE(saysStructureEdited(sink));
        EXPECT_EQ(corvane::testing::filesIn(dir.file("p")), before);
    }
    {
        SCOPED_TRACE("flow conversion");
        builder.sink.clear();
        // The conversion runs through the builder, so its refusal is recorded in the builder's own
        // sink rather than the window's.
        EXPECT_EQ(project::ConvertFlowFile(builder, false, false), project::ConversionResult::Failed);
        EXPECT_TRUE(saysStructureEdited(builder.sink));
        EXPECT_EQ(corvane::testing::filesIn(dir.file("p")), before);
    }
    EXPECT_EQ(model::PipeLayout.size(), 2u); // the edit itself stays in memory

    // Reopening reads the project back from the unchanged files, so the deleted pipe returns and
    // the edited state clears.
    ASSERT_EQ(project::openProjectFile(project, builder), project::CommandResult::Done);
    mainForm->showOpenedProject();
    EXPECT_FALSE(model::structureEdited());
    engine::RecordingEngineHost host;
    engine::RunContext run;
    host.RunStartTime = base::now();
    // RunCount and the start time are set so the run has what it reads at start.
    model::RunCount = 1;
    EXPECT_TRUE(engine::RunIt(run, host));
    EXPECT_EQ(model::PipeLayout.size(), 3u);
    // Three pipes in memory and in the setup record show the run used the reopened files, not the
    // edit.
    EXPECT_EQ(model::ProjectSetupRecord.nPipes, 3u);
}

TEST_F(StructureEditWindows, ThePipeListAndLayersFollowADeletion) {
    // Drawing first, so the series counts can be compared with the map layers computed from the
    // model.
    mainForm->ShowGraphThings(nullptr);
    const auto drawn = [&] {
        return std::vector<int>{mainForm->NetGravPipeSeries->count(), mainForm->NetForcePipeSeries->count(),
                                mainForm->NetChamberSeries->count()};
    };
    const auto expected = [] {
        return std::vector<int>{static_cast<int>(map::pipesOfKind('G').size()),
                                static_cast<int>(map::pipesOfKind('P').size()),
                                static_cast<int>(map::chamberArrows().size())};
    };
    // Each drawn series must hold as many items as its map layer: gravity pipes, force pipes and
    // chamber arrows.
    ASSERT_EQ(drawn(), expected());
    mainForm->RefillPipeLists(); // a run fills the list; here the network just opened
    ASSERT_EQ(mainForm->PipeListBox->count(), 3);
    // Kept so the refilled list can be checked for the removed pipe's name.
    const std::string removed = model::PipeLayout[1].PipeName.utf8();

    base::RecordingMessageSink loaderSink;
    project::HeadlessLoaderUi loader;
    ASSERT_TRUE(editing::loadInputsBeforeEdit(loaderSink, loader));
    ASSERT_TRUE(editing::RemovePipeAt(1));
    mainForm->RefillPipeLists();
    // After the deletion the layers are redrawn and must again match the model's count in each
    // series.
    mainForm->RedrawPipeLayers();
    EXPECT_EQ(drawn(), expected());
    int total = 0;
    for (int n : drawn()) total += n;
    // Three pipes less one leave at most two drawn items over all three series.
    EXPECT_LE(total, 2);
    ASSERT_EQ(mainForm->PipeListBox->count(), 2);
    for (int row = 0; row < 2; ++row) EXPECT_NE(mainForm->PipeListBox->item(row)->text().toStdString(), removed);
    // The refilled list still has a current row.
    EXPECT_GE(mainForm->PipeListBox->currentRow(), 0);
}

} // namespace
