#pragma once
// The main window with its input builder on a fresh model, in a temporary
// working folder; the builder asks the scripted chooser for files and tells
// the recording sink. The model, the pipe-name index and the pick state are
// reset after each test.
#include <QCheckBox>
#include <QPushButton>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TestApp.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "map/PickState.h"
#include "map/PipeNameIndex.h"
#include "model/Globals.h"
#include <QPushButton>

#include "project/forms/BuildInputForm.h"
#include "support/ScriptedChooser.h"
#include "support/TempDir.h"
#include "ui/main/MainForm.h"

namespace corvane::testing {

class MainFormWithBuilder : public ::testing::Test {
protected:
    TempDir dir;
    base::RecordingMessageSink sink;
    ScriptedChooser chooser;
    std::unique_ptr<ui::TCV_MainForm> form;
    std::unique_ptr<ui::TCV_BuildInputForm> builder;

    void SetUp() override {
        qtApp();
        base::setDecimalSeparator('.');
        startProgram();
    }
    // The program started again in the same working folder: a fresh model,
    // a new main window whose creation reads "General.dat" there, and a new
    // builder.
    void restart() {
        stopProgram();
        startProgram();
    }
    // The pipe-view fixture network (backwater pipes and a force main) and its
    // flow file `flow` (average flows, or with `variation` 24 hourly steps)
    // converted into the new project `name` in the test's folder.
    void convertPipeViewProject(const char* flow, bool variation, const char* name = "Town") {
        chooser.answers.push_back(dir.file(name));
        builder->ProjectCreateBitBtn->click();
        for (const char* f : {"links.txt", flow})
            base::writeFileAtomic(dir.file(f), base::readWholeFile(std::string(CORVANE_FIXTURES) + "/pipeview/" + f));
        chooser.answers.push_back(dir.file("links.txt"));
        builder->ConvertLinkBitBtn->click();
        builder->FlowVarCheckBox->setChecked(variation);
        chooser.answers.push_back(dir.file(flow));
        builder->ConvertFlowBitBtn->click();
    }

    // The fixture network with the given flows, converted into a new project "Town".
    void convertedProject(const char* flowFixture = "flow/average.txt") {
        chooser.answers.push_back(dir.file("Town"));
        builder->ProjectCreateBitBtn->click();
        const std::string flow(flowFixture);
        const std::string flowName = flow.substr(flow.find('/') + 1);
        for (const std::string& f : {std::string("links/links.txt"), flow})
            base::writeFileAtomic(dir.file(f.substr(f.find('/') + 1)),
                                  base::readWholeFile(std::string(CORVANE_FIXTURES) + "/" + f));
        chooser.answers.push_back(dir.file("links.txt"));
        builder->ConvertLinkBitBtn->click();
        chooser.answers.push_back(dir.file(flowName));
        builder->ConvertFlowBitBtn->click();
        sink.clear();
    }
    void TearDown() override { stopProgram(); }

private:
    void startProgram() {
        model::liveModel() = model::ModelData{};
        form = std::make_unique<ui::TCV_MainForm>(dir.path(), &sink);
        builder = std::make_unique<ui::TCV_BuildInputForm>(&form->builderLink(), form.get());
        ui::CV_BuildInputForm = builder.get();
        builder->setMessageSink(&sink);
        builder->setFileChooser(&chooser);
    }
    void stopProgram() {
        ui::CV_BuildInputForm = nullptr;
        builder.reset();
        form.reset();
        model::liveModel() = model::ModelData{};
        map::PipeNameIndexList.clear();
        map::resetPickState();
    }
};

} // namespace corvane::testing
