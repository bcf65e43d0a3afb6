// The window never writes its old state over a project another program
// changed on disk after the window read it: closing the builder after a flow
// conversion of cvtool, and "Run once" (or File, Run) after an edit cvtool
// saved or a flow cvtool converted under another name, write nothing, say so,
// and read the project again; the next run is the run of the project as it is
// on disk.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <QAction>

#include <filesystem>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MainFormFixture.h"
#include "base/FileIO.h"
#include "model/Globals.h"
#include "model/ProjectSetupRecord.h"
#include "project/ProjectDiskWatch.h"
#include "project/forms/BuildInputForm.h"
#include "support/FolderFiles.h"
#include "support/RunCvtool.h"
#include "ui/main/MainForm.h"

using namespace corvane;

namespace {

class StaleProject : public corvane::testing::MainFormWithBuilder {
protected:
    std::string project() const { return dir.file("Town.cvp"); }

    // Another program: cvtool, which must succeed.
    void tool(const std::vector<std::string>& args) {
        const corvane::testing::ToolRun r = corvane::testing::runCvtool(args);
        ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
    }

    bool told(const std::string& what) const {
        for (const auto& e : sink.entries())
            if (e.text.find(what) != std::string::npos) return true;
        return false;
    }

    // The files a run writes, with their bytes.
    std::vector<std::string> runFiles() const {
        const auto& r = model::ProjectSetupRecord;
        std::vector<std::string> bytes;
        for (const std::string& f : {project(), r.FlowRecordFile.utf8(), r.WaterHydFile.utf8(), r.GasHydFile.utf8()})
            bytes.push_back(base::fileExists(f) ? base::readWholeFile(f) : std::string("(none)"));
        return bytes;
    }

    // The water hydraulics of a cvtool run of the project.
    std::string cvtoolWater(const std::string& name) {
        const std::string file = dir.file(name);
        const corvane::testing::ToolRun r =
            corvane::testing::runCvtool({"run", project(), "--seed", "1", "--dump", "water", file});
        EXPECT_EQ(r.code, 0) << r.err;
        return base::fileExists(file) ? base::readWholeFile(file) : std::string();
    }
};

TEST_F(StaleProject, ClosingTheBuilderKeepsAFlowConvertedByAnotherProgram) {
    convertedProject();
    base::writeFileAtomic(dir.file("flow24.txt"),
                          base::readWholeFile(std::string(CORVANE_FIXTURES) + "/flow/diurnal24.txt"));
    tool({"convert", "flow", project(), dir.file("flow24.txt"), "--variation"});
    const std::string converted = base::readWholeFile(project());

    builder->show();
    builder->CloseBitBtn->click();

    EXPECT_TRUE(told("was changed by another program after this window read it"));
    EXPECT_EQ(base::readWholeFile(project()), converted) << "the record of the earlier flow was written back";
    // The window holds the project as it is now.
    EXPECT_EQ(model::ProjectSetupRecord.nSteps, 24u);
    EXPECT_TRUE(builder->FlowVarCheckBox->isChecked());
    EXPECT_EQ(form->ProjectNameLabel->text(), QStringLiteral("Project: Town"));
    const corvane::testing::ToolRun ran = corvane::testing::runCvtool({"run", project(), "--seed", "1"});
    EXPECT_EQ(ran.code, 0) << ran.err;
}

TEST_F(StaleProject, RunOnceAfterAnEditOfAnotherProgramRunsNothingOfTheOldNetwork) {
    convertedProject();
    form->RunBitBtn->click(); // the network is in memory now
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    ASSERT_TRUE(model::NetworkLoaded);
    const double lengthBefore = model::PipeLayout[0].Length;
    tool({"edit", project(), "--op", "move-node N2 50 5", "--op", "save"});
    const std::vector<std::string> saved = runFiles();

    form->RunBitBtn->click();

    EXPECT_TRUE(told("was changed by another program after this window read it"));
    EXPECT_EQ(runFiles(), saved) << "the run of the old network wrote its files";
    EXPECT_EQ(form->PipeListBox->count(), 0);
    EXPECT_FALSE(project::reloadPending());
    // Read again: what the window holds of the network is the edited one.
    EXPECT_TRUE(!model::NetworkLoaded || model::PipeLayout[0].Length != lengthBefore)
        << "the window still holds the network it read before the edit";

    // The run of the project as it is now: its hydraulics are those of the
    // edited network, whatever cache a later run finds.
    sink.clear();
    form->RunBitBtn->click();
    for (const auto& e : sink.entries()) ADD_FAILURE() << e.text;
    EXPECT_GT(form->PipeListBox->count(), 0);
    const std::string withCache = cvtoolWater("cached.tsv");
    std::filesystem::remove(model::ProjectSetupRecord.WaterHydFile.utf8());
    std::filesystem::remove(model::ProjectSetupRecord.GasHydFile.utf8());
    const std::string fresh = cvtoolWater("fresh.tsv");
    EXPECT_FALSE(fresh.empty());
    EXPECT_EQ(withCache, fresh) << "a cache of the old network is taken as the edited network's";
}

TEST_F(StaleProject, AProjectUnchangedOnDiskIsWrittenAsBefore) {
    convertedProject();
    form->RunBitBtn->click();
    builder->show();
    builder->CloseBitBtn->click();
    form->RunBitBtn->click();
    for (const auto& e : sink.entries()) ADD_FAILURE() << e.text;
    EXPECT_GT(form->PipeListBox->count(), 0);
}

// A flow converted by another program under another name than the one the
// window holds: the converted flow file the window's record names is gone,
// which the run's test of the converted files alone would take for a project
// not converted yet and pass over in silence.
TEST_F(StaleProject, RunAfterAFlowOfAnotherNameConvertedByAnotherProgramSaysSoAndReadsTheProjectAgain) {
    convertedProject();
    const std::vector<std::pair<const char*, std::function<void()>>> commands{
        {"Run once", [this] { form->RunBitBtn->click(); }},
        {"File, Run", [this] { form->RunModelOnce->trigger(); }}};
    int converted = 0;
    for (const auto& [name, run] : commands) {
        SCOPED_TRACE(name);
        const std::string flow = dir.file("flowB" + std::to_string(++converted) + ".txt");
        base::writeFileAtomic(flow, base::readWholeFile(std::string(CORVANE_FIXTURES) + "/flow/average.txt"));
        const std::string heldFlow = model::ProjectSetupRecord.FlowRecordFile.utf8();
        tool({"convert", "flow", project(), flow});
        ASSERT_FALSE(base::fileExists(heldFlow)) << "the flow file the window holds was kept";
        const auto onDisk = corvane::testing::filesIn(dir.path());
        sink.clear();

        run();

        EXPECT_TRUE(told("was changed by another program after this window read it"));
        EXPECT_TRUE(corvane::testing::filesIn(dir.path()) == onDisk) << "the run wrote over the other program's conversion";
        EXPECT_FALSE(project::reloadPending());
        EXPECT_EQ(model::ProjectSetupRecord.FlowFileName.utf8(), flow) << "the project was not read again";
        // The next run is the run of the project as the other program left it.
        sink.clear();
        run();
        for (const auto& e : sink.entries()) ADD_FAILURE() << e.text;
        EXPECT_GT(form->PipeListBox->count(), 0);
    }

    // Without a change of another program, a converted file that was missing
    // when the window read the project still stops the run without a word.
    std::filesystem::remove(model::ProjectSetupRecord.FlowRecordFile.utf8());
    chooser.answers.push_back(project());
    builder->ProjectLoadBitBtn->click();
    sink.clear();
    form->RunBitBtn->click();
    for (const auto& e : sink.entries()) ADD_FAILURE() << e.text;
    EXPECT_EQ(form->PipeListBox->count(), 0);
}

} // namespace
