#pragma once
// The kinds of "report" beside the results table, each in its own file.
#include "cvtool/Command.h"

namespace cvtool {

// "report node PROJECT.cvp NODE [run options]": the node information grids as TSV.
int runReportNode(const Args& args);
// "report flowpath PROJECT.cvp OUT --path NAME,NAME... [--boxes 1,7|all] [run options]".
int runReportFlowPath(const Args& args);

} // namespace cvtool
