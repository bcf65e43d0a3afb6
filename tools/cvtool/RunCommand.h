#pragma once
// The run of "cvtool run" for the commands that run a project first and then
// read its results: opens PROJECT.cvp and runs it with the options of "run"
// (--runs, --seed, --dump KIND FILE); returns the exit code of "run".
// `outputs`, the files the command writes after the run, are checked with
// the dump files before the run (openAndRun); a project that does not open
// ends the command there, and nothing is written. The dumps of a run that
// started are written, also when the run failed.
#include <vector>

#include "cvtool/Command.h"

namespace cvtool {

int runAndDump(const Args& args, const std::vector<ChosenOutput>& outputs = {});

} // namespace cvtool
