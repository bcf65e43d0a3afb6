#pragma once
// The run of "cvtool run" for the commands that run a project first and then
// read its results: opens PROJECT.cvp and runs it with the options of "run"
// (--runs, --seed, --dump KIND FILE); returns the exit code of "run".
#include "cvtool/Command.h"

namespace cvtool {

int runAndDump(const Args& args);

} // namespace cvtool
