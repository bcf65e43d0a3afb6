// The export window offscreen: the radio group follows the network box, the
// ticked exporters ask for their files in order with the overwrite question,
// the dosing exporter of a project without dosing only says so, and the files
// written equal those of cvtool's export.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>

#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"
#include "editing/ModifiedNetworkExport.h"
#include "editing/forms/ExportModNetForm.h"
#include "model/Globals.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "support/FixtureProject.h"
#include "support/RecordingBuilderUi.h"
#include "support/ScriptedChooser.h"
#include "support/TempDir.h"
#include "ui/main/TestApp.h"

namespace corvane::ui {
namespace {

class ExportModNetForm : public ::testing::Test {
protected:
    void SetUp() override {
        corvane::testing::qtApp();
        model::liveModel() = model::ModelData{};
        project = corvane::testing::convertFixtureProject(dir, "flow/diurnal24.txt", true);
        corvane::testing::RecordingBuilderUi ui;
        ASSERT_EQ(project::openProjectFile(project, ui), project::CommandResult::Done);
    }
    void TearDown() override { model::liveModel() = model::ModelData{}; }
    corvane::testing::TempDir dir;
    std::string project;
    base::RecordingMessageSink sink;
    corvane::testing::ScriptedChooser chooser;
};

TEST_F(ExportModNetForm, TheRadioGroupFollowsTheNetworkBox) {
    TCV_ExportModNetForm form(sink, chooser);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Export network, flow, restrictions to txt files"));
    EXPECT_FALSE(form.ModificationsRadioGroup->isEnabled());
    EXPECT_TRUE(form.ExcludeRadioButton->isChecked());
    form.NetworkExportCheckBox->click();
    EXPECT_TRUE(form.ModificationsRadioGroup->isEnabled());
    form.NetworkExportCheckBox->click();
    EXPECT_FALSE(form.ModificationsRadioGroup->isEnabled());
}

TEST_F(ExportModNetForm, TickedExportersWriteTheFilesOfCvtool) {
    const std::string net = dir.file("net.txt");
    const std::string flow = dir.file("flow.txt");
    base::writeFileAtomic(net, "old network");
    TCV_ExportModNetForm form(sink, chooser);
    form.NetworkExportCheckBox->click();
    form.IncludeRadioButton->setChecked(true);
    form.FlowExportCheckBox->setChecked(true);
    form.RestrictionsExportCheckBox->setChecked(true);
    form.DosingExportCheckBox->setChecked(true);
    chooser.answers = {net, dir.file("flow"), std::string()}; // the restriction dialog is cancelled
    sink.script(base::kMbYes);                                 // overwrite the old network file
    form.BitBtn2->click();

    ASSERT_EQ(chooser.requests.size(), 3u) << "no dialog for the dosing of a project without dosing";
    EXPECT_EQ(chooser.requests[0].title, "Export a new network file");
    EXPECT_EQ(chooser.requests[0].filter, "Export a new network file (*.txt)|*.txt");
    EXPECT_EQ(chooser.requests[1].title, "Export a new flow file");
    EXPECT_EQ(chooser.requests[0].fileName, "network.txt");
    EXPECT_EQ(chooser.requests[1].fileName, dir.file("flow.txt")) << "each dialog proposes its own file's name";
    EXPECT_EQ(chooser.requests[2].fileName, dir.file("restrictions.txt"));
    EXPECT_EQ(chooser.requests[2].title, "Export a new restriction file");
    ASSERT_EQ(sink.entries().size(), 3u);
    EXPECT_EQ(sink.entries()[0].text, "Overwrite the existing file?");
    EXPECT_EQ(sink.entries()[0].buttons, base::kMbYes | base::kMbNo);
    EXPECT_EQ(sink.entries()[1].text, "There are no chemical dosing to export");
    // Then what was written.
    EXPECT_EQ(sink.entries()[2].text, editing::exportedFilesMessage({net, flow}));
    EXPECT_FALSE(std::filesystem::exists(dir.file("restrictions.txt")));
    // The one question about the existing file is the window's own: the dialogs do not ask too.
    for (const auto& request : chooser.requests) EXPECT_FALSE(request.confirmOverwrite) << request.title;

    std::filesystem::create_directories(dir.file("tool"));
    const auto r = corvane::testing::runCvtool({"edit", project, "--op", "export " + dir.file("tool") + " include"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(base::readWholeFile(net), base::readWholeFile(dir.file("tool/network.txt")));
    EXPECT_EQ(base::readWholeFile(flow), base::readWholeFile(dir.file("tool/flow.txt")));
}

TEST_F(ExportModNetForm, NoToTheOverwriteQuestionKeepsTheFile) {
    const std::string net = dir.file("net.txt");
    base::writeFileAtomic(net, "old network");
    TCV_ExportModNetForm form(sink, chooser);
    form.NetworkExportCheckBox->click();
    chooser.answers = {net};
    form.BitBtn2->click();
    ASSERT_EQ(sink.entries().size(), 3u);
    EXPECT_EQ(sink.entries()[0].answer, base::kMbNo) << "No is preselected";
    EXPECT_EQ(sink.entries()[1].text, "The network file was not written: The file \"" + net + "\" was not written.");
    EXPECT_EQ(sink.entries()[2].text, "No file was exported.");
    EXPECT_EQ(base::readWholeFile(net), "old network");
}

// The flow dialog after the network dialog proposes the flow file's name and
// asks nothing about a file that does not exist.
TEST_F(ExportModNetForm, EachDialogProposesItsOwnFileAndAsksOnlyAboutAnExistingOne) {
    TCV_ExportModNetForm form(sink, chooser);
    form.NetworkExportCheckBox->click();
    form.FlowExportCheckBox->setChecked(true);
    chooser.answers = {dir.file("out/net.txt"), dir.file("out/flow.txt")};
    std::filesystem::create_directories(dir.file("out"));
    form.BitBtn2->click();
    ASSERT_EQ(chooser.requests.size(), 2u);
    EXPECT_EQ(chooser.requests[1].fileName, dir.file("out/flow.txt"));
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, editing::exportedFilesMessage({dir.file("out/net.txt"), dir.file("out/flow.txt")}));
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/net.txt")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/flow.txt")));
}

// The project's own flow text file is never replaced by the export: the
// window says so and writes nothing there.
TEST_F(ExportModNetForm, TheProjectsOwnInputFileIsRefused) {
    const std::string own = model::ProjectSetupRecord.FlowFileName.utf8();
    ASSERT_FALSE(own.empty());
    const std::string before = base::readWholeFile(own);
    TCV_ExportModNetForm form(sink, chooser);
    form.FlowExportCheckBox->setChecked(true);
    chooser.answers = {own};
    form.BitBtn2->click();
    ASSERT_EQ(sink.entries().size(), 2u);
    EXPECT_NE(sink.entries()[0].text.find("is one of the project's own files and is not overwritten"), std::string::npos);
    EXPECT_EQ(sink.entries()[1].text, "No file was exported.");
    EXPECT_EQ(base::readWholeFile(own), before);
}

// "Export" with nothing ticked says that nothing was exported and leaves the
// window open for the choice; with a box ticked it exports and closes.
TEST_F(ExportModNetForm, ExportWithNothingTickedSaysSoAndStaysOpen) {
    TCV_ExportModNetForm form(sink, chooser);
    form.show();
    form.BitBtn2->click();
    EXPECT_TRUE(chooser.requests.empty());
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, editing::kNothingTickedMessage);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.result(), 0);
    std::filesystem::create_directories(dir.file("out"));
    form.NetworkExportCheckBox->click();
    chooser.answers = {dir.file("out/net.txt")};
    form.BitBtn2->click();
    EXPECT_EQ(sink.entries().back().text, editing::exportedFilesMessage({dir.file("out/net.txt")}));
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/net.txt")));
    EXPECT_FALSE(form.isVisible());
}

} // namespace
} // namespace corvane::ui
