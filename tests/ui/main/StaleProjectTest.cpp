// The window never writes its old state over a project another program
// changed on disk after the window read it: closing the builder after a flow
// conversion of cvtool, and "Run once" after an edit cvtool saved, write
// nothing, say so, and read the project again; the next run is the run of the
// project as it is on disk.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MainFormFixture.h"
#include "base/FileIO.h"
#include "model/Globals.h"
#include "model/ProjectSetupRecord.h"
#include "project/ProjectDiskWatch.h"
#include "project/forms/BuildInputForm.h"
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

} // namespace
