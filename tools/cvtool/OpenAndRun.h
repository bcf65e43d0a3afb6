#pragma once
// Opens a project and runs it as "Run once" does, for the commands that look
// at the results of a run.
#include "cvtool/Command.h"
#include "cvtool/TerminalEngineHost.h"
#include "engine/quality/RunContext.h"

namespace cvtool {

// Takes "--runs N", "--seed S" and "--threads N" (the threads of the process
// pass, capped at the cores) out of `args`, which must then hold the
// project file alone; returns the exit code (0: the runs ended without an
// error message and were not aborted).
int openAndRun(Args& args, corvane::engine::RunContext& run, TerminalEngineHost& host);

} // namespace cvtool
