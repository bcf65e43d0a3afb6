#pragma once
// A stochastic series without a window: the choice check over both point
// files, the runs J..J+K-1 of an N-run series through the run command, and
// the mode's output file streamed row by row; and the merge of output files
// that parts of one series wrote.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "automation/SeriesWorkers.h"
#include "engine/quality/EngineHost.h"
#include "engine/quality/RunContext.h"

namespace corvane::automation {

inline constexpr const char* kNothingChosenMessage =
    "No parameters were chosen to plot. Please chose parameters and retry.";

struct SeriesOptions {
    int runCount = 100;                 // N: the runs of the whole series
    int firstRun = 1;                   // J: the first run computed here
    std::optional<int> count;           // K: the runs computed here (none: J..N)
    int step = 1;                       // D: the runs J, J+D, ..., K of them (1: consecutive)
    std::optional<std::uint64_t> seed;  // the series seed (none: the clock)
    std::string outFile;                // empty: the mode's own file
    // WriteIterationOutput, set by the stochastic run window: the series
    // creates "IterationOutput.txt" anew as it starts, in flow-variation mode
    // too, where it stays empty (the runs' lines go to the flow-variation file).
    bool writeIterationOutput = false;
    // Called once the points passed their checks, just before the first run
    // (the window starts its clock and locks its buttons then).
    std::function<void()> onStart;
    // Called after run j's output was written.
    std::function<void(int run)> afterRow;
    // Called whenever the count of runs whose output was written grows (in
    // worker processes too), with that count (the window's progress bar) and
    // the count of those that run from the first without a gap (what a file
    // of the series stopped now would keep).
    std::function<void(int written, int whole)> onProgress;
};

struct SeriesResult {
    bool started = false;  // the choice check passed and the runs began
    int performed = 0;     // runs whose output the file keeps (from the first, without a gap)
    bool complete = false; // every run asked for was computed and written
    std::string file;      // the output file written (empty: none)
};

// What a started series that did not complete says: how many whole runs its
// output file keeps, from the first without a gap, of the `runCount` asked for.
std::string seriesEndedEarlyMessage(const SeriesResult& result, int firstRun, int runCount);

// Runs the series on the open project. The points are read once, when the
// series starts; a point naming a pipe beyond the network refuses the series.
// Messages go to `host`. The output file is written whole through a temporary
// file and renamed when the series ends, however it ends.
SeriesResult runStochasticSeries(engine::RunContext& run, engine::EngineHost& host, const SeriesOptions& options);

// The arguments of a worker process of this program that computes `block` of
// the series seeded with `seed` into `partFile`.
using WorkerArgs =
    std::function<std::vector<std::string>(const RunBlock& block, const std::string& partFile, std::uint64_t seed)>;

// The arguments of the program's own worker mode (SeriesWorker.h) for the
// series of `projectFile`, each worker's process pass on `threads` threads.
WorkerArgs seriesWorkerArgs(const std::string& projectFile, int runCount, std::uint32_t threads);

// The series in `workers` processes: runs J..N-1 in blocks of consecutive runs
// by workers (`workerArgs`, started from `executable`; empty: this process's
// own executable), run N here, the parts merged in run order into the
// series' file. Byte for byte the serial series' file. While the workers
// run, RunNumber counts the runs whose rows they wrote, for the window's
// progress.
SeriesResult runStochasticSeriesInWorkers(engine::RunContext& run, engine::EngineHost& host,
                                          const SeriesOptions& options, int workers, const WorkerArgs& workerArgs,
                                          const std::string& executable = {});

// Rebuilds one output file from the files that parts of a series wrote.
// "IterationOutput.txt" parts: the same three header lines in every part, rows
// ordered by run number, no run twice and no run missing. Flow-variation
// parts: the first part's header, then every part's data lines in the order
// given, every line with the header's cells. Returns an empty text on
// success, else the reason (naming the file and line).
// A stopped series (`stoppedFrom`: its first run) keeps its whole runs from
// the first without a gap: rows after the first missing run are left out.
std::string mergeIterationParts(const std::string& out, const std::vector<std::string>& parts,
                                std::optional<long long> stoppedFrom = std::nullopt);
std::string mergeFlowVarParts(const std::string& out, const std::vector<std::string>& parts);
// Flow-variation parts whose data lines are the runs of `blocks` (part i's
// k-th line is run blocks[i].first + k * blocks[i].step), merged in run order;
// as above, a stopped series keeps its runs from `stoppedFrom` without a gap,
// a complete one may miss none.
std::string mergeFlowVarRuns(const std::string& out, const std::vector<std::string>& parts,
                             const std::vector<RunBlock>& blocks, std::optional<long long> stoppedFrom = std::nullopt);

} // namespace corvane::automation
