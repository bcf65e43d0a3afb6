#pragma once
// Shared helpers of the settings tests (also used by the window's tests): a
// recorder of what OK changes on the main window, a project record bound to a
// temporary folder with the factory parameter set, and a project whose
// fixture network of concrete and PVC pipes is converted and loaded.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "base/RecordingMessageSink.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "parameters/settings/SetupDialog.h"
#include "project/BuilderUi.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "support/RecordingBuilderUi.h"
#include "support/TempDir.h"

namespace corvane::settingstest {

struct MainWindowRecorder : settings::SetupMainWindow {
    std::vector<std::string> calls;
    void FitUnits() override { calls.push_back("FitUnits"); }
    void applyDisplaySettings() override { calls.push_back("applyDisplaySettings"); }
    void ActiveDeactive() override { calls.push_back("ActiveDeactive"); }
};

inline std::vector<std::string> texts(const base::RecordingMessageSink& sink) {
    std::vector<std::string> out;
    for (const auto& e : sink.entries()) out.push_back(e.text);
    return out;
}

template <class T>
std::string bytesOf(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

// A project "p.cvp" in `dir` whose parameter file "p.par" holds the factory
// set (written when `writeParameterFile`), steady flow, no network in memory.
inline void bindProject(const corvane::testing::TempDir& dir, bool writeParameterFile = true) {
    base::setDecimalSeparator('.');
    model::ParSetRecord = model::ParSetRecordT{};
    model::setFactoryParameterSet();
    model::ProjectSetupRecord = model::ProjectSetupRecordT{};
    model::ProjectSetupRecord.ParFileName.assignUtf8(dir.file("p.par"));
    model::ProjectSetupRecord.nSteps = 1;
    model::CurrentProjectRecord.ProjectFile.assignUtf8(dir.file("p.cvp"));
    model::NetworkLoaded = false;
    model::PipeLayout.clear();
    model::WallLossToFailureList.reset();
    if (writeParameterFile) base::writeSingleRecord(dir.file("p.par"), model::ParSetRecord);
}

using corvane::testing::RecordingBuilderUi;

// Creates the project "p.cvp" in `dir`, converts the fixture network
// settings/concrete_pvc.txt and loads it: C1 Concrete and C2 concrete 600 mm,
// C3 Concrete 1000 x 1000 mm, V1 and V2 PVC 300 mm, V2 with an alkalinity of
// 0.5 in the file. Start-up must have bound "General.dat" first.
inline void loadFixtureNetwork(const corvane::testing::TempDir& dir, RecordingBuilderUi& ui) {
    base::setDecimalSeparator('.');
    const std::string linkFile = dir.file("concrete_pvc.txt");
    base::writeFileAtomic(linkFile, base::readWholeFile(std::string(CORVANE_FIXTURES) + "/settings/concrete_pvc.txt"));
    ui.fileAnswers.push_back(linkFile);
    ASSERT_EQ(project::createProjectFile(dir.file("p.cvp"), ui), project::CommandResult::Done);
    ASSERT_EQ(project::ConvertLinkFile(ui, false), project::ConversionResult::Converted)
        << ::testing::PrintToString(texts(ui.sink));
    base::RecordingMessageSink quiet;
    project::HeadlessLoaderUi loader;
    ASSERT_TRUE(project::Loadconvertednetwork(quiet, loader));
    ASSERT_TRUE(model::NetworkLoaded);
    model::WallLossToFailureList.reset();
}

} // namespace corvane::settingstest
