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

#include "base/MessageSink.h"
#include "model/Globals.h"
#include "project/BuilderUi.h"

namespace corvane::engine {

class EngineHost : public base::MessageSink, public project::LoaderUi {
public:
    // ProgressBar1: shown at the start and hidden at the end of a single run.
    virtual void setProgressVisible(bool visible) = 0;
    // Its position, 0 to progressMaximum().
    virtual void setProgressPosition(int position) = 0;
    virtual int progressMaximum() const = 0;
    // TimePassedLabel ("Time passed: " and the seconds).
    virtual void setElapsedText(const std::string& text) = 0;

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
