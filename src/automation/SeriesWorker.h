#pragma once
// The windowless worker mode of the program's executables (the desktop
// program and cvtool alike): started by the coordinator of a series as
// `EXECUTABLE --series-worker PROJECT --runs N --seed S --first J --count K
// [--step D] --threads T --out PART`, it opens the project, computes the K runs
// J, J+D, ... (D 1: J..J+K-1) of the N-run series into PART, writes no project file, and reports each run whose
// row it wrote as one line (the run number) on standard output. SIGUSR1 lets
// the run under way finish and starts no other; SIGUSR2 cuts it short.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "automation/SeriesWorkers.h"

namespace corvane::automation {

// The first argument that puts an executable into the worker mode.
inline constexpr const char* kSeriesWorkerWord = "--series-worker";

// What one worker computes.
struct SeriesWorkerRequest {
    std::string projectFile;
    int runCount = 1;        // N: the runs of the whole series
    std::uint64_t seed = 0;  // the series seed
    RunBlock block;          // its runs
    std::uint32_t threads = 1;
    std::string partFile;    // where its rows go
};

// The whole argument list of a worker (the worker word first).
std::vector<std::string> seriesWorkerArguments(const SeriesWorkerRequest& request);

// The request of an argument list without the worker word; none (with the
// reason in `error`) when an argument is missing, unknown or no number.
std::optional<SeriesWorkerRequest> parseSeriesWorkerArguments(const std::vector<std::string>& arguments,
                                                              std::string& error);

// A worker's whole life, given the arguments after the worker word. Messages
// go to standard error. Returns the exit code: 0 when every run of the block
// was computed and written, 1 when the project could not be opened or a run
// failed or was stopped, 2 for arguments it cannot use.
int runSeriesWorker(const std::vector<std::string>& arguments);

} // namespace corvane::automation
