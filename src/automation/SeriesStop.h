#pragma once
// Stop requests that reach a worker process of a series from its coordinator:
// SIGUSR1 asks it to finish the run under way and start no other (the
// window's Interrupt), SIGUSR2 to cut the run under way short (Abort). The
// worker's runs see them as StopRun and RunAborted.
namespace corvane::automation {

// What was asked of this process so far.
enum class WorkerStop { None = 0, Interrupt = 1, Abort = 2 };

// Installs the two signal handlers (a worker process calls this once, before
// it opens the project).
void installWorkerStopSignals();

// The strongest request received so far.
WorkerStop workerStopRequested();

// Sets StopRun or RunAborted as the requests received ask; a request that
// came before the series started is thereby not lost to InitialiseRun.
void applyWorkerStop();

// The signal that carries a request.
int workerStopSignal(WorkerStop stop);

} // namespace corvane::automation
