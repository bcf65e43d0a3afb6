#pragma once
// The main window with its input builder on a fresh model, in a temporary
// working folder; the builder asks the scripted chooser for files and tells
// the recording sink. The model, the pipe-name index and the pick state are
// reset after each test.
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
    // The fixture network with its average flows, converted into a new
    // project "Town" through the builder; the sink is cleared afterwards.
    void convertTownProject() {
        chooser.answers.push_back(dir.file("Town"));
        builder->ProjectCreateBitBtn->click();
        for (const char* f : {"links/links.txt", "flow/average.txt"})
            base::writeFileAtomic(dir.file(std::string(f).substr(std::string(f).find('/') + 1)),
                                  base::readWholeFile(std::string(CORVANE_FIXTURES) + "/" + f));
        chooser.answers.push_back(dir.file("links.txt"));
        builder->ConvertLinkBitBtn->click();
        chooser.answers.push_back(dir.file("average.txt"));
        builder->ConvertFlowBitBtn->click();
        sink.clear();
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
