#pragma once
// Shared helpers of the settings tests: a recorder of what OK changes on the
// main window, and a project record bound to a temporary folder with the
// factory parameter set.
#include <string>
#include <vector>

#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "base/RecordingMessageSink.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "parameters/settings/SetupDialog.h"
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

} // namespace corvane::settingstest
