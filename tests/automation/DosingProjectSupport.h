/*
 * Builds a converted project in a temporary folder for the dosing tests. convert makes the project
 * file, copies the fixture links and flow files, and answers each conversion's file question
 * through ui.fileAnswers. It then sets every parameter distribution to Fixed, rewrites the
 * parameter file and clears the dosing points and messages. SetUp converts with average flows, and
 * a test that needs 24 steps calls convert(true) again. TearDown clears the shared globals: model
 * arrays, dosing points, calibration rows, run flags and the selected pipe.
 */
#pragma once
// A converted project for the dosing tests: the fixture network of ten pipes
// with the average flows (one step) or the 24-step diurnal flows (flow
// variation), the network and flows loaded, no dosing plan yet.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/Numbers.h"
#include "engine/quality/RecordingEngineHost.h"
#include "engine/quality/RunCommands.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "project/BuilderTestSupport.h"
#include "project/DoseCalRows.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "project/conversions/FlowConversion.h"
#include "support/TempDir.h"

namespace corvane::testing {

class DosingProject : public ::testing::Test {
protected:
    void convert(bool diurnal) {
        base::setDecimalSeparator('.');
        buildertest::startIn(dir.path());
        // An ASSERT here only returns from convert, not from the test that called it.
        ASSERT_EQ(project::createProjectFile(dir.file("p.cvp"), ui), project::CommandResult::Done);
        buildertest::copyFile(buildertest::fixture("links/links.txt"), dir.file("links.txt"));
        const std::string flow = diurnal ? "flow/diurnal24.txt" : "flow/average.txt";
        buildertest::copyFile(buildertest::fixture(flow), dir.file("flow.txt"));
        // Each answer is queued before the conversion that asks for a file.
        ui.fileAnswers.push_back(dir.file("links.txt"));
        ASSERT_EQ(project::ConvertLinkFile(ui, false), project::ConversionResult::Converted);
        ui.fileAnswers.push_back(dir.file("flow.txt"));
        ASSERT_EQ(project::ConvertFlowFile(ui, false, diurnal), project::ConversionResult::Converted);
        for (auto& e : model::ParSetRecord.Entries) e.Distribution = "Fixed";
        project::writeParameterFile();
        model::DosingPoints.clear();
        ui.sink.clear();
    }
    void SetUp() override { convert(false); }
    void TearDown() override {
        model::releaseModelArrays();
        model::DosingPoints.clear();
        project::ResetDoseCalRows();
        model::RunAborted = false;
        model::StopRun = false;
        model::RunNumber = 0;
        map::SelectedPipe = 0;
    }

    // Returns the pipe's index in PipeLayout; an unknown name records a test failure and gives 0.
    static std::uint32_t pipe(std::string_view name) {
        for (std::uint32_t k = 0; k < model::PipeLayout.size(); ++k)
            if (model::PipeLayout[k].PipeName.view() == name) return k;
        ADD_FAILURE() << "no pipe " << name;
        return 0;
    }
    // The main window shows the pipe: SelectedPipe is its PipeID.
    static void select(std::string_view name) { map::SelectedPipe = model::PipeLayout[pipe(name)].PipeID; }

    // The dosing plan file name as the project setup holds it; tests read this file to check it
    // byte for byte.
    std::string planFile() const { return model::ProjectSetupRecord.DosingPlanFile.utf8(); }

    TempDir dir;
    buildertest::RecordingBuilderUi ui;
    engine::RunContext run;
    engine::RecordingEngineHost host;
};

} // namespace corvane::testing
