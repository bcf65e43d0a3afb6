#pragma once
// The main window with its input builder on a fresh model, in a temporary
// working folder; the builder asks the scripted chooser for files and tells
// the recording sink. The model, the pipe-name index and the pick state are
// reset after each test.
#include <QCheckBox>
#include <QPushButton>
#include <memory>

#include <gtest/gtest.h>

#include "TestApp.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "map/PickState.h"
#include "map/PipeNameIndex.h"
#include "model/Globals.h"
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
        model::liveModel() = model::ModelData{};
        form = std::make_unique<ui::TCV_MainForm>(dir.path(), &sink);
        builder = std::make_unique<ui::TCV_BuildInputForm>(&form->builderLink(), form.get());
        ui::CV_BuildInputForm = builder.get();
        builder->setMessageSink(&sink);
        builder->setFileChooser(&chooser);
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

    void TearDown() override {
        ui::CV_BuildInputForm = nullptr;
        builder.reset();
        form.reset();
        model::liveModel() = model::ModelData{};
        map::PipeNameIndexList.clear();
        map::resetPickState();
    }
};

} // namespace corvane::testing
