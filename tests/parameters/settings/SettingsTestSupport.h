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

// What the project builder asks and shows; the link file is its only answer.
class ScriptedBuilderUi : public project::BuilderUi {
public:
    std::string linkFile;
    base::RecordingMessageSink sink;
    base::MsgButton message(base::MsgKind kind, const std::string& text, unsigned buttons,
                            base::MsgButton defaultButton) override {
        return sink.message(kind, text, buttons, defaultButton);
    }
    std::optional<std::string> chooseFileToOpen(const project::FileDialogRequest&) override { return linkFile; }
    std::optional<std::string> chooseFileToSave(const project::FileDialogRequest&) override { return std::nullopt; }
    void setProcessText(const std::string&) override {}
    void setElapsedText(const std::string&) override {}
    void setElapsedTimerRunning(bool) override {}
    project::FontColour buttonFontColour(project::BuilderButton) override { return project::FontColour::WindowText; }
    void setButtonFontColour(project::BuilderButton, project::FontColour) override {}
    void beep() override {}
    void setMainProgressText(const std::string&) override {}
    void processPendingEvents() override {}
    void setBusyCursor(bool) override {}
    void flowVariationLoaded(bool) override {}
};


// Creates the project "p.cvp" in `dir`, converts the fixture network
// settings/concrete_pvc.txt and loads it: C1 Concrete and C2 concrete 600 mm,
// C3 Concrete 1000 x 1000 mm, V1 and V2 PVC 300 mm, V2 with an alkalinity of
// 0.5 in the file. Start-up must have bound "General.dat" first.
inline void loadFixtureNetwork(const corvane::testing::TempDir& dir, ScriptedBuilderUi& ui) {
    base::setDecimalSeparator('.');
    ui.linkFile = dir.file("concrete_pvc.txt");
    base::writeFileAtomic(ui.linkFile, base::readWholeFile(std::string(CORVANE_FIXTURES) + "/settings/concrete_pvc.txt"));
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
