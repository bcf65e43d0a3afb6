#include "automation/TrialRun.h"

#include "engine/hydraulics/Restrictions.h"
#include "engine/quality/RunDriver.h"
#include "engine/quality/RunPreparation.h"
#include "engine/quality/TemperatureConstants.h"
#include "model/Globals.h"
#include "project/ProjectFiles.h"

namespace corvane::engine {

void CalibrationNetworkTrial::begin() {
    SetDefaultRestrictions();
    project::LoadNodeFixedFile(m_host, m_host);
    project::LoadNodeVariedFile(m_host, m_host);
    // The run finds the nodes' inflows by name.
    model::rebuildNodeNameList();
}

void CalibrationNetworkTrial::prepare() {
    PrepareRun(m_host);
    TemperatureConstants(m_run);
}

void CalibrationNetworkTrial::calculate() { CalculateNetwork(m_run, m_host); }

void DosingNetworkTrial::prepare() {
    project::Loadconvertedflow(m_host, m_host);
    PrepareRun(m_host);
    TemperatureConstants(m_run);
    if (model::ProjectSetupRecord.nPipes == 0 || model::RunAborted) return;
    SetDefaultRestrictions();
    project::LoadNodeFixedFile(m_host, m_host);
    project::LoadNodeVariedFile(m_host, m_host);
    model::rebuildNodeNameList();
    model::RunCount = 1;
}

void DosingNetworkTrial::calculate() { CalculateNetwork(m_run, m_host); }

} // namespace corvane::engine
