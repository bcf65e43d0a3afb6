// Edits of the network held only in memory:
// - when a write is refused because another program changed the project, the
//   window asks before the project is read again (which would drop them), as
//   "Reload all data files" does; No keeps them, leaves the project as the
//   other program left it, and they can still be exported; Yes reads it again;
// - the refusals of a network whose structure was edited ("Run once", "Save
//   modifications before run", the builder's Close) name the command that
//   exports it, as the exit question does.
#include <QAction>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MainFormFixture.h"
#include "base/FileIO.h"
#include "editing/ModifiedNetworkExport.h"
#include "editing/NetworkEdits.h"
#include "model/Globals.h"
#include "project/BuilderUi.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectDiskWatch.h"
#include "project/ProjectFiles.h"
#include "project/ProjectLock.h"
#include "project/forms/BuildInputForm.h"
#include "support/FolderFiles.h"
#include "support/RunCvtool.h"
#include "ui/main/MainForm.h"

using namespace corvane;

namespace {

constexpr const char* kExportCommand = "(Tools, \"Export network, flow, restrictions, chemicals\")";

class EditsHeldInMemory : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        convertPipeViewProject("flow.txt", false);
        // The export command, as the program gives it.
        form->setExportModifiedNetworkDialog([] {});
        sink.clear();
    }
    std::string project() const { return dir.file("Town.cvp"); }

    // Widens the first pipe in memory; returns its new width.
    double editAPipe() {
        auto& pipe = model::PipeLayout[0];
        const double width = pipe.Width * 1.5;
        editing::setPipeValue(pipe, pipe.Width, width, 4, pipe.ModWidth);
        EXPECT_TRUE(model::editsNotExported());
        return width;
    }

    // Another program converts the project's flow file again.
    void anotherProgramChangesTheProject() {
        const corvane::testing::ToolRun r = corvane::testing::runCvtool({"convert", "flow", project(), dir.file("flow.txt")});
        ASSERT_EQ(r.code, 0) << r.err;
    }

    const base::RecordingMessageSink::Entry* find(const std::string& text) const {
        for (const auto& e : sink.entries())
            if (e.text.find(text) != std::string::npos) return &e;
        return nullptr;
    }
};

TEST_F(EditsHeldInMemory, AReadAgainAsksFirstAndNoKeepsTheEditsForTheExport) {
    form->RunBitBtn->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    const double width = editAPipe();
    anotherProgramChangesTheProject();
    const auto onDisk = corvane::testing::filesIn(dir.path());

    // The run's write is refused; the question comes before the read.
    sink.script(base::kMbOk);
    sink.script(base::kMbNo);
    form->RunBitBtn->click();
    ASSERT_NE(find("was changed by another program"), nullptr);
    const std::string question = project::unexportedEditsQuestion("read the project again");
    const auto* asked = find(question);
    ASSERT_NE(asked, nullptr) << "the edits were dropped without a question";
    EXPECT_NE(question.find(kExportCommand), std::string::npos);
    EXPECT_EQ(asked->buttons, base::kMbYes | base::kMbNo);
    EXPECT_EQ(asked->answer, base::kMbNo);

    // No: the edits stay in memory, the project on disk is the other program's.
    EXPECT_TRUE(model::editsNotExported());
    ASSERT_FALSE(model::PipeLayout.empty());
    EXPECT_EQ(model::PipeLayout[0].Width, width);
    EXPECT_EQ(corvane::testing::filesIn(dir.path()), onDisk);
    EXPECT_TRUE(form->Exportmodifiednetwork1->isEnabled());

    // Exit still asks for them.
    sink.clear();
    sink.script(base::kMbNo);
    form->Exit1->trigger();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, project::unexportedEditsQuestion("exit"));

    // And they can be exported, whatever the other program did to the project.
    sink.clear();
    const std::string folder = dir.file("export");
    std::filesystem::create_directory(folder);
    project::HeadlessLoaderUi loader;
    std::vector<std::string> written;
    EXPECT_TRUE(editing::exportToFolder(folder, true, sink, loader, &written));
    for (const auto& e : sink.entries())
        EXPECT_EQ(e.text.find("changed by another program"), std::string::npos) << e.text;
    EXPECT_TRUE(base::fileExists(folder + "/network.txt"));
    EXPECT_FALSE(model::editsNotExported());
}

// The export that saves the edits after No never replaces a file the project
// names now: here another program converted the flow file of the folder the
// user then exports into, which the window's record in memory does not name.
TEST_F(EditsHeldInMemory, TheExportAfterNoLeavesTheFilesTheProjectNamesOnDisk) {
    form->RunBitBtn->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    editAPipe();
    const std::string folder = dir.file("export");
    std::filesystem::create_directory(folder);
    const std::string theirs = folder + "/flow.txt";
    base::writeFileAtomic(theirs, base::readWholeFile(dir.file("flow.txt")));
    {
        const corvane::testing::ToolRun r = corvane::testing::runCvtool({"convert", "flow", project(), theirs});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    const std::string flowText = base::readWholeFile(theirs);
    // A write of the window is refused (the project changed), and the window
    // reads the project again when idle: it asks first, and No keeps the edits.
    sink.script(base::kMbNo);
    EXPECT_THROW({ const project::ProjectLockGuard write(project()); }, project::ProjectChangedOnDisk);
    ASSERT_TRUE(project::reloadPending());
    project::reloadChangedProject();
    ASSERT_NE(find(project::unexportedEditsQuestion("read the project again")), nullptr);
    ASSERT_TRUE(model::editsNotExported());
    ASSERT_NE(model::ProjectSetupRecord.FlowFileName.utf8(), theirs) << "the window read the project again";

    // Into that folder: refused whole, even with Yes to every question.
    base::RecordingMessageSink yes;
    for (int i = 0; i < 8; ++i) yes.script(base::kMbYes);
    project::HeadlessLoaderUi loader;
    EXPECT_FALSE(editing::exportToFolder(folder, true, yes, loader, nullptr));
    bool refused = false;
    for (const auto& e : yes.entries())
        refused = refused || (e.text.find("is one of the project's own files and is not overwritten") !=
                                  std::string::npos &&
                              e.text.find(theirs) != std::string::npos);
    EXPECT_TRUE(refused) << "the export did not refuse " << theirs;
    EXPECT_EQ(base::readWholeFile(theirs), flowText);
    EXPECT_FALSE(base::fileExists(folder + "/network.txt"));
    EXPECT_TRUE(model::editsNotExported());

    // Into another folder the edits are saved.
    sink.clear();
    const std::string other = dir.file("saved");
    std::filesystem::create_directory(other);
    EXPECT_TRUE(editing::exportToFolder(other, true, sink, loader, nullptr));
    EXPECT_TRUE(base::fileExists(other + "/network.txt"));
    EXPECT_FALSE(model::editsNotExported());
    EXPECT_EQ(base::readWholeFile(theirs), flowText);
}

TEST_F(EditsHeldInMemory, YesReadsTheProjectAgainWithoutTheEdits) {
    form->RunBitBtn->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    const double before = model::PipeLayout[0].Width;
    editAPipe();
    anotherProgramChangesTheProject();

    sink.script(base::kMbOk);
    sink.script(base::kMbYes);
    form->RunBitBtn->click();
    ASSERT_NE(find(project::unexportedEditsQuestion("read the project again")), nullptr);
    EXPECT_FALSE(model::editsNotExported());
    EXPECT_TRUE(model::PipeLayout.empty() || model::PipeLayout[0].Width == before);
    // The project as it is now runs.
    sink.clear();
    form->RunBitBtn->click();
    for (const auto& e : sink.entries()) ADD_FAILURE() << e.text;
    EXPECT_GT(form->PipeListBox->count(), 0);
}

// Without edits in memory the project is read again without a question.
TEST_F(EditsHeldInMemory, WithoutEditsTheReadAgainAsksNothing) {
    form->RunBitBtn->click();
    anotherProgramChangesTheProject();
    form->RunBitBtn->click();
    ASSERT_NE(find("was changed by another program"), nullptr);
    EXPECT_EQ(find("They are lost if you"), nullptr);
    EXPECT_FALSE(project::reloadPending());
}

// A network whose pipes were removed in memory cannot be run, saved into the
// project or written into its record; each refusal names the command that
// exports it.
TEST_F(EditsHeldInMemory, TheRefusalsOfAnEditedStructureNameTheExportCommand) {
    ASSERT_TRUE(form->loadInputsBeforeEdit());
    sink.clear();
    ASSERT_TRUE(editing::RemovePipeAt(0));
    ASSERT_TRUE(model::structureEdited());
    const std::map<std::string, std::function<void()>> commands = {
        {"Run once", [this] { form->RunBitBtn->click(); }},
        {"Save modifications before run", [this] { form->SavePoPnBitBtnClick(); }},
        {"Close", [this] {
             builder->show();
             builder->CloseBitBtn->click();
         }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        sink.clear();
        command();
        ASSERT_FALSE(sink.entries().empty()) << "nothing was said";
        const std::string& text = sink.entries().back().text;
        EXPECT_NE(text.find("Export the modified network"), std::string::npos) << text;
        EXPECT_NE(text.find(kExportCommand), std::string::npos) << text;
    }
}

} // namespace
