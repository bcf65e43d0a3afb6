#pragma once
// Whole runs of a series in worker processes. The model arrays, the draws'
// working variables, the generator and the stop flags are process-wide, so a
// series goes parallel by processes: each worker is the program's own
// executable in its windowless mode, computing a block of consecutive runs
// into a part file; the parts are merged in run order, so the result equals
// the serial series byte for byte.
#include <functional>
#include <string>
#include <vector>

namespace corvane::automation {

// Runs first..last of a series.
struct RunBlock {
    int first = 1;
    int count = 0;
};

// At most `workers` blocks of consecutive runs covering first..last, in run
// order, their sizes differing by at most one.
std::vector<RunBlock> splitRuns(int first, int last, int workers);

// The worker count for `requested` workers: at least 1, at most the cores.
int workerCount(int requested);

// Starts one process per argument list (argv[0] is `executable`), at most
// `parallel` at a time, and waits for all. Returns each process's exit code
// in list order (-1: it could not start or did not exit normally).
std::vector<int> runProcesses(const std::string& executable, const std::vector<std::vector<std::string>>& argLists,
                              int parallel);

// The executable of this process (for starting workers of itself).
std::string ownExecutable();

} // namespace corvane::automation
