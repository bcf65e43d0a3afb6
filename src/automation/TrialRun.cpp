#include "automation/TrialRun.h"

#include <string>

#include "engine/hydraulics/Restrictions.h"
#include "engine/quality/RunDriver.h"
#include "engine/quality/RunPreparation.h"
#include "engine/quality/TemperatureConstants.h"
#include "model/Globals.h"
#include "project/ProjectFiles.h"

namespace corvane::engine {

namespace {

// A trial's run starts from the converted flows: a run changes the inflows it
// was given, so each trial reloads them (and what the reload resets) before
// it prepares the run.
void prepareFromConvertedFlows(RunContext& run, EngineHost& host) {
    if (const std::string refusal = circularFlowRefusal(); !refusal.empty()) {
        host.error(refusal);
        model::RunAborted = true;
        return;
    }
    project::Loadconvertedflow(host, host);
    PrepareRun(host);
    TemperatureConstants(run);
    if (model::ProjectSetupRecord.nPipes == 0 || model::RunAborted) return;
    SetDefaultRestrictions();
    project::LoadNodeFixedFile(host, host);
    project::LoadNodeVariedFile(host, host);
    // The run finds the nodes' inflows by name.
    model::rebuildNodeNameList();
    model::RunCount = 1;
}

} // namespace

void CalibrationNetworkTrial::prepare() { prepareFromConvertedFlows(m_run, m_host); }

void CalibrationNetworkTrial::calculate() { CalculateNetwork(m_run, m_host); }

void DosingNetworkTrial::prepare() { prepareFromConvertedFlows(m_run, m_host); }

void DosingNetworkTrial::calculate() { CalculateNetwork(m_run, m_host); }

} // namespace corvane::engine
