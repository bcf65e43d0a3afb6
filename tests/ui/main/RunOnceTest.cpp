// "Run once" in the main window: a converted project is run, the pipe list is
// filled and a pipe shown; Abort pressed while the run lets its window
// messages through stops it; a project without converted files gets the
// messages that ask for the input files.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>

#include <gtest/gtest.h>

#include "MainFormFixture.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "map/PickState.h"
#include "map/PipeNameIndex.h"
#include "model/Globals.h"
#include "project/forms/BuildInputForm.h"
#include "ui/main/MainForm.h"

using namespace corvane;

namespace {


class RunOnce : public corvane::testing::MainFormWithBuilder {
protected:
    // The fixture network with its average flows, converted into a new project.
    void convertedProject() { convertTownProject(); }
};

TEST_F(RunOnce, RunsTheProjectAndShowsItsPipes) {
    convertedProject();
    form->RunBitBtn->click();
    for (const auto& e : sink.entries()) ADD_FAILURE() << e.text;
    EXPECT_EQ(static_cast<std::uint32_t>(form->PipeListBox->count()), model::ProjectSetupRecord.nPipes);
    EXPECT_EQ(form->PipeListBox->currentRow(), 0);
    EXPECT_TRUE(form->TimePassedLabel->text().startsWith(QStringLiteral("Time passed: ")));
    EXPECT_EQ(form->ProgressLabel->text(), QString());
    EXPECT_FALSE(model::RunAborted);
    // The run computed every pipe that carries water.
    bool someSulfide = false;
    for (std::size_t p = 0; p < model::ProjectSetupRecord.nPipes; ++p)
        if (model::VarParEnd[p][0].SH2Sdisw > 0) someSulfide = true;
    EXPECT_TRUE(someSulfide);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(RunOnce, AbortStopsTheRunAndLeavesThePipeListEmpty) {
    convertedProject();
    // Abort is pressed while the run lets its window messages through.
    QTimer::singleShot(0, form.get(), [this] { form->AbortBitBtn->click(); });
    form->RunBitBtn->click();
    EXPECT_TRUE(model::RunAborted);
    EXPECT_EQ(form->PipeListBox->count(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(RunOnce, WithoutInputFilesNoRunStartsAndTheUserIsAsked) {
    chooser.answers.push_back(dir.file("Town"));
    builder->ProjectCreateBitBtn->click();
    sink.clear();
    form->RunBitBtn->click();
    std::vector<std::string> texts;
    for (const auto& e : sink.entries()) texts.push_back(e.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Please chose a network file before running the model",
                                               "Please chose a flow file before running the model"}));
    EXPECT_EQ(form->PipeListBox->count(), 0);
}

} // namespace
