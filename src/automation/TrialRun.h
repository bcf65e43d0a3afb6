#pragma once
// One trial of the automatic calibration and the automatic dosing: a complete
// run of the model, prepared and made. The commands decide what to try and
// read the results from the model arrays; the trial is what produces them.
// The network trials below run the engine; a test puts a known function of
// the parameter or of the dose in their place, which writes the values the
// command reads into the model arrays, so that the search itself can be
// checked against the function it should follow.
#include "engine/quality/EngineHost.h"
#include "engine/quality/RunContext.h"

namespace corvane::engine {

class TrialRun {
public:
    virtual ~TrialRun() = default;
    // Once, before the first trial.
    virtual void begin() = 0;
    // Before every trial. Leaves RunAborted set when the run cannot be made.
    virtual void prepare() = 0;
    // The run.
    virtual void calculate() = 0;
};

// The trial of the automatic calibration: every run starts from the
// converted flows, so that the trial values are compared on the same water
// (a run changes the inflows it was given).
//   begin: nothing;
//   prepare: as the dosing trial's;
//   calculate: CalculateNetwork.
class CalibrationNetworkTrial : public TrialRun {
public:
    CalibrationNetworkTrial(RunContext& run, EngineHost& host) : m_run(run), m_host(host) {}
    void begin() override {}
    void prepare() override;
    void calculate() override;

protected:
    RunContext& m_run;
    EngineHost& m_host;
};

// The trial of the automatic dosing: every run starts from the converted
// flows, with the doses the command has set in DosingPoints.
//   begin: nothing;
//   prepare: Loadconvertedflow, PrepareRun, TemperatureConstants; then, when
//     the project has pipes and RunAborted is clear, SetDefaultRestrictions,
//     LoadNodeFixedFile, LoadNodeVariedFile, the node-name list rebuilt and
//     RunCount := 1;
//   calculate: CalculateNetwork.
class DosingNetworkTrial : public TrialRun {
public:
    DosingNetworkTrial(RunContext& run, EngineHost& host) : m_run(run), m_host(host) {}
    void begin() override {}
    void prepare() override;
    void calculate() override;

protected:
    RunContext& m_run;
    EngineHost& m_host;
};

} // namespace corvane::engine
