#pragma once
// Opens a project and runs it as "Run once" does, for the commands that look
// at the results of a run.
#include <string>
#include <vector>

#include "cvtool/Command.h"
#include "cvtool/TerminalEngineHost.h"
#include "engine/quality/RunContext.h"

namespace cvtool {

// Takes "--runs N", "--seed S" and "--threads N" (the threads of the process
// pass, capped at the cores) out of `args`, which must then hold the
// project file alone; returns the exit code (0: the runs ended without an
// error message and were not aborted). `outputs`, the files the command was
// told to write after the run, are asked of the one check once the project
// is open, or has failed to open: one of its own files (or another
// project's) ends the whole command there, before anything is run or written
// (project::checkNotOwnFile throws; status 1). A project that does not open
// (missing, in use by another command, damaged) ends the whole command too,
// with status 1 (CommandEnded): it is not run, and the command writes none
// of its outputs. Every command that runs a project and then writes under a
// name it was given names that file here; what a run that started and then
// failed leaves is the caller's to write or not.
int openAndRun(Args& args, corvane::engine::RunContext& run, TerminalEngineHost& host,
               const std::vector<ChosenOutput>& outputs = {});

} // namespace cvtool
