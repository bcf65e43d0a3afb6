#include "automation/SeriesStop.h"

#include <csignal>

#include "model/Globals.h"

namespace corvane::automation {

namespace {

// Written by the handlers only; read between runs. Process-wide by nature: a
// signal reaches the process, not a run.
volatile std::sig_atomic_t g_requested = 0;

extern "C" void onStopSignal(int sig) {
    const std::sig_atomic_t asked = sig == SIGUSR2 ? 2 : 1;
    if (asked > g_requested) g_requested = asked;
    // The run loop and the engine read these plain flags between steps.
    if (asked == 2)
        model::RunAborted = true;
    else
        model::StopRun = true;
}

} // namespace

void installWorkerStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
    sigaction(SIGUSR2, &action, nullptr);
}

WorkerStop workerStopRequested() { return static_cast<WorkerStop>(g_requested); }

void applyWorkerStop() {
    switch (workerStopRequested()) {
    case WorkerStop::Abort: model::RunAborted = true; break;
    case WorkerStop::Interrupt: model::StopRun = true; break;
    case WorkerStop::None: break;
    }
}

int workerStopSignal(WorkerStop stop) { return stop == WorkerStop::Abort ? SIGUSR2 : SIGUSR1; }

} // namespace corvane::automation
