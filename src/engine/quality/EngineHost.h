#pragma once
// How the engine talks to the user while it runs: the main window's progress
// bar, its phase label (ProgressLabel, which the loaders write too), the
// elapsed-time label, message boxes with their answers, and the points where
// pending window messages run and an Abort command can stop the run.
//
// The main window implements it on its controls; tests and cvtool use
// RecordingEngineHost. Being a MessageSink and a LoaderUi, a host also serves
// the loaders that a run command calls.
#include <string>

#include "base/DateTime.h"
#include "base/MessageSink.h"
#include "engine/hydraulics/HydraulicsWork.h"
#include "model/Globals.h"
#include "project/BuilderUi.h"

namespace corvane::engine {

class EngineHost : public base::MessageSink, public project::LoaderUi, public PassProgress {
public:
    // ProgressBar1: shown at the start and hidden at the end of a single run.
    virtual void setProgressVisible(bool visible) = 0;
    // Its position, 0 to progressMaximum().
    void setProgressPosition(int position) override = 0;
    int progressMaximum() const override = 0;
    // TimePassedLabel ("Time passed: " and the seconds).
    void setElapsedText(const std::string& text) override = 0;
    void processPendingEvents() override = 0;

    // The moment the run command started (a date-time value), from which the
    // elapsed-time label counts. The run command sets it.
    base::DateTime RunStartTime = 0;
    double secondsSinceRunStart() const override { return (base::now() - RunStartTime) * 86400.0; }

    // The main window's side of a run: before each run its result layers are
    // emptied (ZeroGraphs), and after a completed run command the commands
    // that need results are enabled. A window-less host does nothing.
    virtual void clearResultLayers() {}
    virtual void enableResultCommands() {}
    // After the automatic calibration and the automatic dosing only the flow
    // balance and the text output are enabled.
    virtual void enableFlowBalanceAndTextOutput() {}

    // ProgressLabel: the phase of the run ("Calculating hydraulics", ...).
    void setPhaseText(const std::string& text) { setMainProgressText(text); }

    // Lets pending window messages run; an Abort command pressed meanwhile sets
    // RunAborted. Returns whether the run is to stop.
    bool abortRequested() {
        processPendingEvents();
        return model::RunAborted;
    }
};

} // namespace corvane::engine
