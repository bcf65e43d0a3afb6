// A project left behind leaves nothing on screen: after project A was
// converted, run and a pipe shown, creating project B empties every view that
// showed A's pipes, nodes and results, the builder enables only what B's files
// allow, and no command acts on A's arrays.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include "MainFormFixture.h"
#include "base/FileIO.h"
#include "editing/NetworkEdits.h"
#include "project/ProjectFiles.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "model/ProjectSetupRecord.h"
#include "project/forms/BuildInputForm.h"
#include "ui/main/MainForm.h"
#include "ui/platform/Chart.h"
#include "ui/platform/ChartSeries.h"

using namespace corvane;

namespace {

class ProjectChange : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Project A: the pipe-view fixture converted and run, its third pipe shown;
    // with `variation` its 24-step flows.
    void runProjectA(bool variation = false) {
        convertPipeViewProject(variation ? "flow24.txt" : "flow.txt", variation);
        form->RunBitBtn->click();
        ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
        form->PipeListBox->setCurrentRow(2);
        form->CheckBoxNet6->setChecked(true);
        // Closing the builder names A's hydraulics cache on the main window.
        builder->show();
        builder->CloseBitBtn->click();
        builder->show();
    }

    static int pointsOf(const ui::Chart* chart) {
        int n = 0;
        for (const ui::ChartSeries* s : chart->allSeries()) n += s->count();
        return n;
    }
};

TEST_F(ProjectChange, ANewProjectShowsNothingOfTheOneBefore) {
    runProjectA(true);
    ASSERT_FALSE(form->TimeToShowSpinEdit->isHidden());
    ASSERT_GT(form->DataListBox->count(), 10);
    ASSERT_FALSE(form->Chart1->title().isEmpty());
    ASSERT_GT(pointsOf(form->Chart2), 0);
    ASSERT_EQ(form->HydNameLabel->text(), QStringLiteral("Hydraulic file: Town_hydraulics"));
    ASSERT_FALSE(form->DosePipeLabel->text().isEmpty());

    chooser.answers.push_back(dir.file("Other"));
    builder->ProjectCreateBitBtn->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;

    // Every view is empty or names project B.
    EXPECT_EQ(form->ProjectNameLabel->text(), QStringLiteral("Project: Other"));
    EXPECT_EQ(form->HydNameLabel->text(), QStringLiteral("Hydraulic file: "));
    EXPECT_EQ(form->PipeListBox->count(), 0);
    EXPECT_EQ(form->DataListBox->count(), 0);
    EXPECT_TRUE(map::DataListValues.empty());
    EXPECT_EQ(pointsOf(form->Chart1), 0);
    EXPECT_EQ(form->Chart1->title(), QString());
    EXPECT_EQ(form->PipeFlowSeries->count(), 0);
    EXPECT_EQ(form->NetGravPipeSeries->count(), 0);
    EXPECT_EQ(form->DosePipeLabel->text(), QString());
    EXPECT_EQ(form->DosePipeListBox->count(), 0);
    EXPECT_EQ(form->PipeNameLabel->text(), QStringLiteral("Pipe name: "));
    EXPECT_EQ(form->UpStrNodeLabel->text(), QStringLiteral("UpStr node: "));
    EXPECT_EQ(form->DwStrNodeLabel->text(), QStringLiteral("DwStr node: "));
    EXPECT_FALSE(form->xyPositionLabel->isVisible());
    EXPECT_EQ(form->ProgressLabel->text(), QString());
    // B runs no flow variation.
    EXPECT_TRUE(form->TimeToShowSpinEdit->isHidden());
    EXPECT_EQ(form->PipeOutputGroupLabel->text(), QStringLiteral("Output variation along the length of pipe"));
    for (QAction* a : {form->Flowbalance, form->Writeoutputtotextfile1, form->Extractpartofnetwork1})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();

    // The builder: only the network conversion until B has a network.
    EXPECT_TRUE(builder->ConvertLinkBitBtn->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{builder->ConvertFlowBitBtn, builder->FlowVarCheckBox,
                                                      builder->ConvertMatterBitBtn, builder->ConvertDosingBitBtn})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    // Nothing of A stays in memory for a command to act on.
    EXPECT_TRUE(model::PipeLayout.empty());
    EXPECT_TRUE(model::WaterHydraulics.empty());
    EXPECT_TRUE(model::GasWater.empty());
    EXPECT_TRUE(model::StepVwMean.empty());
    EXPECT_TRUE(model::NodeVaried.empty());
    EXPECT_EQ(model::BWsegmentCount, 0u);
    EXPECT_TRUE(map::FlowPath.empty());

    // Started all the same, the flow conversion says what is missing.
    chooser.answers.push_back(dir.file("flow.txt"));
    builder->ConvertFlowBitBtnClick();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_NE(sink.entries().front().text.find("network"), std::string::npos) << sink.entries().front().text;
    EXPECT_EQ(model::ProjectSetupRecord.FlowRecordFile.utf8(), "");
    sink.clear();

    // The commands find nothing of A: a pick shows no pipe, the copy copies
    // nothing, and the run asks for B's files.
    QApplication::clipboard()->setText(QStringLiteral("unchanged"));
    map::PickedPipe = 2;
    form->FocusClickedPipeSBClick(nullptr);
    form->CopyFlowClick();
    EXPECT_EQ(form->DataListBox->count(), 0);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("unchanged"));
    form->RunBitBtn->click();
    ASSERT_FALSE(sink.entries().empty());
    EXPECT_EQ(sink.entries().front().text, "Please chose a network file before running the model");
    EXPECT_EQ(form->PipeListBox->count(), 0);
    EXPECT_EQ(pointsOf(form->Chart1), 0);
}

TEST_F(ProjectChange, LoadingAProjectShowsItsOwnCaptionsAndNoPipeOfTheOneBefore) {
    runProjectA();
    chooser.answers.push_back(dir.file("Other"));
    builder->ProjectCreateBitBtn->click();
    chooser.answers.push_back(dir.file("Town.cvp"));
    builder->ProjectLoadBitBtn->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    EXPECT_EQ(form->ProjectNameLabel->text(), QStringLiteral("Project: Town"));
    EXPECT_EQ(form->HydNameLabel->text(), QStringLiteral("Hydraulic file: Town_hydraulics"));
    // Its network is on the map; its pipes are listed again by its next run.
    EXPECT_GT(form->NetGravPipeSeries->count(), 0);
    EXPECT_EQ(form->PipeListBox->count(), 0);
    EXPECT_EQ(form->DataListBox->count(), 0);
    EXPECT_TRUE(builder->ConvertFlowBitBtn->isEnabled());
    EXPECT_TRUE(builder->ConvertMatterBitBtn->isEnabled());
    form->RunBitBtn->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    EXPECT_EQ(form->PipeListBox->count(), 5);
    EXPECT_GT(form->DataListBox->count(), 10);
}

} // namespace

namespace {

// Edits of the network held only in memory are asked about before the
// program ends or another project replaces them; once exported, nothing is asked.
TEST_F(ProjectChange, ExitAndAnotherProjectAskBeforeUnexportedEditsAreLost) {
    convertPipeViewProject("flow.txt", false);
    ASSERT_TRUE(form->loadInputsBeforeEdit());
    sink.clear();
    auto& pipe = model::PipeLayout[0];
    editing::setPipeValue(pipe, pipe.Width, pipe.Width * 1.5, 4, pipe.ModWidth);
    ASSERT_TRUE(model::editsNotExported());

    // File, Exit: "No" keeps the window open.
    sink.script(base::kMbNo);
    form->Exit1->trigger();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text,
              "The network in memory has been edited, and the edits have not been exported (Tools, \"Export network, "
              "flow, restrictions, chemicals\"). They are lost if you exit. Exit anyway?");
    EXPECT_EQ(sink.entries()[0].buttons, base::kMbYes | base::kMbNo);
    EXPECT_TRUE(form->isVisible());

    // "Load an existing project": "No" opens no dialog and keeps the project.
    const std::string project = project::currentProjectFile();
    sink.script(base::kMbNo);
    chooser.answers.push_back(dir.file("Other.cvp"));
    builder->ProjectLoadBitBtn->click();
    EXPECT_EQ(sink.entries().size(), 2u);
    EXPECT_EQ(chooser.answers.size(), 1u);
    chooser.answers.clear();
    EXPECT_EQ(project::currentProjectFile(), project);
    EXPECT_TRUE(model::editsNotExported());

    // The close box: "Yes" closes.
    sink.script(base::kMbYes);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(sink.entries().size(), 3u);
    EXPECT_FALSE(form->isVisible());
}

// Without edits the program ends without a question.
TEST_F(ProjectChange, ExitWithoutEditsAsksNothing) {
    convertPipeViewProject("flow.txt", false);
    sink.clear();
    form->Exit1->trigger();
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_FALSE(form->isVisible());
}

} // namespace
