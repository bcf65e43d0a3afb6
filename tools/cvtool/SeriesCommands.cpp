// Stochastic series without a window: "stochastic" does what the stochastic
// run dialog's Run does (choice check, the series, the mode's output file);
// "merge" rebuilds one output file from the files that parts of a series
// wrote (e.g. runs 1-13, 14-26 and 27-40 computed apart).
#include <filesystem>
#include <iostream>
#include <string>

#include "automation/BatchSweep.h"
#include "automation/SeriesStop.h"
#include "automation/SeriesWorker.h"
#include "automation/SeriesWorkers.h"
#include "base/ThreadBudget.h"
#include "automation/StochasticSeries.h"
#include "base/Numbers.h"
#include "cvtool/Command.h"
#include "cvtool/TerminalEngineHost.h"
#include "cvtool/TerminalUi.h"
#include "model/Globals.h"
#include "project/ProjectBuilder.h"

namespace cvtool {
namespace {

using namespace corvane;

constexpr const char* kStochasticUsage =
    "stochastic PROJECT.cvp [--runs N] [--seed S] [--first J --count K] [--jobs W] [--threads T] [--out FILE]";

long long wholeOption(Args& args, const std::string& name, long long fallback, long long least, bool& given) {
    std::string text;
    given = takeOption(args, name, text);
    if (!given) return fallback;
    long long value = 0;
    if (!base::parseInteger(text, value) || value < least || value > 1000000000LL)
        throw UsageError(name + " takes a whole number of " + std::to_string(least) + " or more");
    return value;
}

int runStochastic(const Args& argsIn) {
    Args args = argsIn;
    bool given = false;
    automation::SeriesOptions options;
    options.runCount = static_cast<int>(wholeOption(args, "--runs", 100, 1, given));
    options.firstRun = static_cast<int>(wholeOption(args, "--first", 1, 1, given));
    const long long count = wholeOption(args, "--count", 0, 1, given);
    if (given) options.count = static_cast<int>(count);
    const int jobs = static_cast<int>(wholeOption(args, "--jobs", 1, 1, given));
    const long long threads = wholeOption(args, "--threads", 0, 1, given);
    const bool threaded = given;
    std::string seed;
    if (takeOption(args, "--seed", seed)) {
        long long value = 0;
        if (!base::parseInteger(seed, value)) throw UsageError("--seed takes a whole number");
        options.seed = static_cast<std::uint64_t>(value);
    }
    takeOption(args, "--out", options.outFile);
    // SIGUSR1 interrupts the series (the run under way finishes), SIGUSR2
    // aborts it; the coordinator passes them on to its workers.
    automation::installWorkerStopSignals();
    if (!options.outFile.empty()) options.outFile = std::filesystem::absolute(options.outFile).string();
    if (args.size() != 1) throw UsageError(std::string("usage: cvtool ") + kStochasticUsage);
    if (options.firstRun > options.runCount) throw UsageError("--first lies beyond --runs");
    const std::string projectFile = std::filesystem::absolute(args[0]).lexically_normal().string();
    TerminalBuilderUi ui;
    if (project::openProjectFile(projectFile, ui) !=
        project::CommandResult::Done)
        return 1;
    if (!options.outFile.empty()) project::checkNotOwnFile(options.outFile);
    engine::RunContext run;
    const int workers = automation::workerCount(jobs);
    // Processes x threads stay within the cores: each of the W workers runs
    // its process pass on its share; this process makes its own runs while no
    // worker runs, on every core unless --threads says otherwise.
    run.parallel.threads = base::threadsPerProcess(threaded ? static_cast<std::uint32_t>(threads) : 0, 1);
    const std::uint32_t workerThreads = base::threadsPerProcess(0, static_cast<std::uint32_t>(workers));
    TerminalEngineHost host;
    // Progress on standard error: the rows written, and how many of them run
    // from the first without a gap (what the file keeps if the series stops now).
    options.onProgress = [](int written, int whole) {
        std::cerr << "Runs written: " << written << ", whole from the first: " << whole << '\n';
    };
    const auto result = automation::runStochasticSeriesInWorkers(
        run, host, options, workers, automation::seriesWorkerArgs(projectFile, options.runCount, workerThreads));
    std::cerr << "Performed runs: " << result.performed << '\n';
    if (result.started && !result.complete)
        std::cerr << automation::seriesEndedEarlyMessage(
                         result, options.firstRun, options.count ? options.firstRun + *options.count - 1 : options.runCount) << '\n';
    return result.complete && !host.errorShown ? 0 : 1;
}

constexpr const char* kMergeUsage = "merge OUT PART...";

int runMerge(const Args& args) {
    if (args.size() < 2) throw UsageError(std::string("usage: cvtool ") + kMergeUsage);
    const std::string out = args[0];
    const std::vector<std::string> parts(args.begin() + 1, args.end());
    // Never over a file of a project in that folder (no project is open).
    if (refusedOwnOutput(out)) return 1;
    const std::string name = std::filesystem::path(out).filename().string();
    std::string error;
    if (name == "Batch_Simulations.txt")
        // Parts of a batch: the header once, the lines in the order given.
        error = automation::mergeBatchParts(out, parts);
    else
        error = name == "FlowVariationOutput.txt" ? automation::mergeFlowVarParts(out, parts)
                                                  : automation::mergeIterationParts(out, parts);
    if (!error.empty()) {
        std::cerr << error << '\n';
        return 1;
    }
    return 0;
}

const CommandRegistration kStochastic({"stochastic", kStochasticUsage,
                                       "runs a stochastic series as the stochastic run dialog's Run does (runs J to "
                                       "J+K-1 of an N-run series), writing the mode's output file or FILE; exit 0 "
                                       "when every run asked for completed",
                                       runStochastic});
// The worker mode that a coordinator of a series starts (the desktop program
// has the same): its arguments are the worker's own.
int runWorker(const Args& args) { return automation::runSeriesWorker(args); }

const CommandRegistration kSeriesWorker({automation::kSeriesWorkerWord,
                                         std::string(automation::kSeriesWorkerWord) +
                                             " PROJECT.cvp --runs N --seed S --first J --count K [--step D] [--threads T] --out PART",
                                         "a worker of a stochastic series (started by stochastic --jobs and by the "
                                         "desktop program's series): the K runs J, J+D, ... (D 1: J to J+K-1) into PART, no project file "
                                         "written, one line per run written on standard output",
                                         runWorker});
const CommandRegistration kMerge({"merge", kMergeUsage,
                                  "rebuilds an output file of a stochastic series from the parts that runs computed "
                                  "apart wrote: \"FlowVariationOutput.txt\" and \"Batch_Simulations.txt\" keep the parts' lines in "
                                  "the order given, any other name is an iteration output merged by run number",
                                  runMerge});

} // namespace
} // namespace cvtool
