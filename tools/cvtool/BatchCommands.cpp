// Length statistics and batch sweeps without a window: "lengths" runs a
// project and does what "Find pipe lengths" and "Save data to file" do;
// "batch" runs a batch sweep as "Run batch simulations" does, after the
// seeded run whose results give the reference values.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "automation/BatchSweep.h"
#include "automation/CorrosionScenarios.h"
#include "automation/LengthStatistics.h"
#include "automation/SeriesWorkers.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "cvtool/Command.h"
#include "cvtool/OpenAndRun.h"
#include "cvtool/TerminalEngineHost.h"
#include "engine/quality/ResultsCheck.h"
#include "engine/quality/RunCommands.h"
#include "model/Globals.h"

namespace cvtool {
namespace {

using namespace corvane;

// The interval window as the options set it: the accumulative or incremental
// preset, or the bounds of a "Length_data.txt"; the force-main choice and the
// ratio's edit text.
struct LengthSetup {
    automation::LengthStatistics stats;
    automation::LengthOptions options;
    // Kept as text beside the parsed ratio because lengthDataText writes the ratio into OUT
    // exactly as this text reads: either the user's own spelling or the default formatted to three
    // decimals.
    std::string ratioText;
};

// Takes the lengths options out of `args` (the words are kept in `words` for
// the workers); the preset needs the unit choice, so it is applied later.
struct LengthWords {
    // Each field stays empty or false when its option is absent. In that case no words are added
    // for it, so a worker's command line carries only the options the user gave.
    std::string intervals, ratio;
    bool incremental = false, includeForceMains = false;
    std::vector<std::string> words;
};

// takeOption and takeFlag remove each option they find from `args`, so the caller can then count
// what is left (project and OUT). The words are re-spelled in a fixed order: intervals, ratio,
// incremental, force mains.
LengthWords takeLengthWords(Args& args) {
    LengthWords w;
    if (takeOption(args, "--intervals", w.intervals)) {
        // Made absolute before it is stored in `words`, so the same path names the same file
        // whatever the working folder of the process that reads it.
        w.intervals = std::filesystem::absolute(w.intervals).string();
        w.words.insert(w.words.end(), {"--intervals", w.intervals});
    }
    if (takeOption(args, "--ratio", w.ratio)) w.words.insert(w.words.end(), {"--ratio", w.ratio});
    w.incremental = takeFlag(args, "--incremental");
    if (w.incremental) w.words.push_back("--incremental");
    w.includeForceMains = takeFlag(args, "--include-force-mains");
    if (w.includeForceMains) w.words.push_back("--include-force-mains");
    return w;
}

// Returns false (with the reason on standard error) when the intervals file
// cannot be read.
bool setUpLengths(const LengthWords& w, LengthSetup& setup) {
    // One separator serves three jobs: parsing the bounds file, parsing the ratio text and
    // formatting the default ratio. A ratio typed with the other separator is read through this
    // one.
    const char sep = base::decimalSeparator();
    // The unit choice comes from the open project's parameter record. For that reason this
    // function must run after openAndRun has loaded the project, and both commands call it only
    // after a successful run.
    const std::uint8_t unit = model::ParSetRecord.UnitNoPipedim;
    // Intervals are cleared first, so the preset below and any bounds file start from an empty
    // table rather than adding to earlier intervals.
    automation::clearIntervals(setup.stats);
    if (w.incremental)
        automation::setIncrementalIntervals(setup.stats, unit);
    else
        automation::setAccumulativeIntervals(setup.stats, unit);
    // The bounds file is applied after the preset. An empty error string from boundsFromLengthData
    // means it was read; any other text is the reason, printed as is.
    if (!w.intervals.empty()) {
        const std::string error =
            automation::boundsFromLengthData(base::readWholeFile(w.intervals), w.intervals, setup.stats, sep);
        if (!error.empty()) {
            std::cerr << error << '\n';
            return false;
        }
    }
    setup.ratioText = w.ratio.empty() ? base::formatFixed(automation::kDefaultWallRatio, 3, sep) : w.ratio;
    setup.options.wallRatio = automation::wallRatioFromText(setup.ratioText, sep);
    setup.options.includeForceMains = w.includeForceMains;
    setup.options.unitNoPipedim = unit;
    return true;
}

// Prints three lines (total, gravity, force main) and then one line per gas release, as
// lengthLabels words them with the local separator.
void printLabels(const automation::LengthStatistics& stats) {
    const auto labels = automation::lengthLabels(stats, base::decimalSeparator());
    std::cout << labels.total << '\n' << labels.gravity << '\n' << labels.forceMain << '\n';
    for (const auto& g : labels.gases) std::cout << g << '\n';
}

constexpr const char* kLengthsUsage =
    "lengths PROJECT.cvp OUT [--intervals FILE] [--incremental] [--include-force-mains] [--ratio R] [--seed S]";

// Length options are taken out first, so what remains is the project, OUT and any run options such
// as --seed. OUT is then removed from index 1 so openAndRun sees the project at index 0.
int runLengths(const Args& argsIn) {
    Args args = argsIn;
    const LengthWords words = takeLengthWords(args);
    if (args.size() < 2) throw UsageError(std::string("usage: cvtool ") + kLengthsUsage);
    const std::string out = std::filesystem::absolute(args[1]).string();
    args.erase(args.begin() + 1);
    engine::RunContext run;
    TerminalEngineHost host;
    // OUT is passed as a chosen output, so a name that is one of the project's own files is
    // refused before the run costs anything.
    const int code = openAndRun(args, run, host, {out});
    if (code != 0) return code;
    LengthSetup setup;
    if (!setUpLengths(words, setup)) return 1;
    if (!automation::findPipeLengthsChecked(setup.stats, setup.options, host)) return 1;
    const char sep = base::decimalSeparator();
    std::array<automation::IntervalCells, 4> cells;
    // One cell block is built for each of the four interval tables, t = 0 to 3, in the order
    // lengthDataText expects them in `cells`.
    for (int t = 0; t < 4; ++t) cells[static_cast<std::size_t>(t)] = automation::intervalCells(setup.stats.table(t), true, sep);
    // Asked again just before writing, since the check inside openAndRun happened before the run.
    if (refusedOwnOutput(out)) return 1;
    base::writeFileAtomic(out, automation::lengthDataText(cells, setup.ratioText, setup.stats.releases, sep),
                          base::LinkAtName::Follow);
    printLabels(setup.stats);
    return 0;
}

constexpr const char* kBatchUsage =
    "batch PROJECT.cvp --sweep T|COD|flow|flowPE|pH START END INC ... [--pipes A,B] [--intervals FILE] "
    "[--incremental] [--include-force-mains] [--ratio R] [--seed S] [--first J --count K] [--jobs W] [--out FILE]";

// The index of a word in this table is the index of that input's row in `rows`; for example "flow"
// is 2.
constexpr const char* kSweepWords[automation::kBatchInputCount] = {"T", "COD", "flow", "flowPE", "pH"};

// The word must match exactly and case counts: "ph" is refused with a UsageError, not matched to
// "pH".
int sweepInput(const std::string& word) {
    for (int v = 0; v < automation::kBatchInputCount; ++v)
        if (word == kSweepWords[v]) return v;
    throw UsageError("--sweep takes T, COD, flow, flowPE or pH, not '" + word + "'");
}

// Refuses both text that parseInteger rejects and values below `least`. With least 1, "0" throws
// with the message "takes a whole number of 1 or more".
long long wholeNumber(const std::string& name, const std::string& text, long long least) {
    long long value = 0;
    if (!base::parseInteger(text, value) || value < least)
        throw UsageError(name + " takes a whole number of " + std::to_string(least) + " or more");
    return value;
}

int runBatchCommand(const Args& argsIn) {
    Args args = argsIn;
    std::array<automation::BatchRange, automation::kBatchInputCount> rows;
    std::vector<std::string> sweepWords;
    // Each --sweep and its four words are copied to `sweepWords` and then erased, so `k` is not
    // advanced after a match. A later --sweep for the same input overwrites that row's cells, but
    // both spellings stay in `sweepWords`.
    for (std::size_t k = 0; k < args.size();) {
        if (args[k] != "--sweep") {
            ++k;
            continue;
        }
        // Indices k+1 to k+4 must exist. For example, with five words and --sweep at k = 0, 4 >= 5
        // is false and parsing goes on; with four words it is a usage error.
        if (k + 4 >= args.size()) throw UsageError(std::string("usage: cvtool ") + kBatchUsage);
        const int v = sweepInput(args[k + 1]);
        rows[static_cast<std::size_t>(v)].ticked = true;
        rows[static_cast<std::size_t>(v)].cells = {args[k + 2], args[k + 3], args[k + 4]};
        sweepWords.insert(sweepWords.end(), args.begin() + static_cast<std::ptrdiff_t>(k),
                          args.begin() + static_cast<std::ptrdiff_t>(k + 5));
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(k), args.begin() + static_cast<std::ptrdiff_t>(k + 5));
    }
    const LengthWords lengthWords = takeLengthWords(args);
    std::string pipes, seedText, firstText, countText, jobsText, out;
    const bool withPipes = takeOption(args, "--pipes", pipes);
    const bool seeded = takeOption(args, "--seed", seedText);
    const bool firstGiven = takeOption(args, "--first", firstText);
    const bool countGiven = takeOption(args, "--count", countText);
    takeOption(args, "--jobs", jobsText);
    takeOption(args, "--out", out);
    // Only the worker command lines built by workerArgs below carry --worker. It sets the global
    // WorkerProcess before the project is opened.
    if (takeFlag(args, "--worker")) model::WorkerProcess = true;
    // After every known option is taken, exactly one word (the project) may be left. Any stray
    // word is a usage error.
    if (args.size() != 1) throw UsageError(std::string("usage: cvtool ") + kBatchUsage);
    const std::string projectFile = std::filesystem::absolute(args[0]).lexically_normal().string();
    long long seedValue = 0;
    if (seeded && !base::parseInteger(seedText, seedValue)) throw UsageError("--seed takes a whole number");
    // One batch seed for all processes, so that run j draws the same anywhere.
    const std::uint64_t seed =
        seeded ? static_cast<std::uint64_t>(seedValue)
               : static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    automation::BatchOptions options;
    if (firstGiven) options.first = static_cast<int>(wholeNumber("--first", firstText, 1));
    if (countGiven) options.count = static_cast<int>(wholeNumber("--count", countText, 1));
    // Without --jobs the batch uses one job; a given value below 1 is refused rather than clamped.
    const int jobs = jobsText.empty() ? 1 : static_cast<int>(wholeNumber("--jobs", jobsText, 1));

    // The run the menu item requires, whose results give the reference values.
    engine::RunContext run;
    TerminalEngineHost host;
    // The reference run is given only the project and the batch seed itself. Each batch run j uses
    // a seed derived as seriesRunSeed(seed, j + 1).
    Args runArgs{projectFile, "--seed", std::to_string(static_cast<long long>(seed))};
    const int code =
        openAndRun(runArgs, run, host, out.empty() ? std::vector<ChosenOutput>() : std::vector<ChosenOutput>{out});
    if (code != 0) return code;
    LengthSetup setup;
    if (!setUpLengths(lengthWords, setup)) return 1;
    options.lengths = setup.options;
    options.sep = base::decimalSeparator();
    // The plan's file name is absolute, so a worker started elsewhere writes next to the same
    // output.
    options.file = out.empty() ? automation::batchFileName() : std::filesystem::absolute(out).string();
    if (withPipes) {
        std::stringstream list(pipes);
        for (std::string name; std::getline(list, name, ',');) {
            int index = -1;
            // Bounded both by the project's pipe count and by the layout's size. The first pipe
            // with an equal UTF-8 name wins, and the match is exact.
            for (std::size_t p = 0; p < model::ProjectSetupRecord.nPipes && p < model::PipeLayout.size(); ++p)
                if (model::PipeLayout[p].PipeName.utf8() == name) {
                    index = static_cast<int>(p);
                    break;
                }
            if (index < 0) throw UsageError("--pipes: no pipe named '" + name + "'");
            // Checked before each push, so the 256th name throws after 255 pipes have been taken.
            if (options.BatchPipes.size() >= 255) throw UsageError("--pipes: at most 255 pipes");
            options.BatchPipes.push_back(index);
            options.batchPipeNames.push_back(name);
        }
    }
    // Read from the results of the run above; it must follow openAndRun, whose results it
    // reflects.
    const automation::BatchReference ref = automation::batchReference();
    const automation::BatchPlan plan =
        automation::planBatch(rows, ref, automation::batchEntryValues(), options.sep);
    // Every planning message is printed before exiting with 1, not only the first.
    if (!plan.ok()) {
        for (const auto& m : plan.messages) std::cerr << m << '\n';
        return 1;
    }
    automation::BatchHooks hooks;
    hooks.runOnce = [&](const automation::BatchRun&, int j) {
        // RunCount is set to 1 and the start time is reset for each batch run. The run counts only
        // if RunIt succeeds and the run was not aborted.
        model::RunCount = 1;
        engine::RunCommandOptions runOptions;
        // Derived from the shared seed and j + 1 (j + 1 for run j), so run j draws the same
        // numbers in whichever process runs it.
        runOptions.seed = engine::seriesRunSeed(seed, j + 1);
        host.RunStartTime = base::now();
        const bool ran = engine::RunIt(run, host, runOptions);
        return ran && !model::RunAborted;
    };
    hooks.showValue = [&](const automation::BatchRun& r) {
        std::cerr << automation::batchInputLabel(r.BatchVariable, r.value, options.sep) << '\n';
    };
    // Worker words repeat the project, seed, sweeps, length options and pipes, but not --jobs. A
    // worker therefore falls back to one job and does not spread its block further.
    std::vector<std::string> common = {"batch", projectFile, "--seed", std::to_string(static_cast<long long>(seed))};
    common.insert(common.end(), sweepWords.begin(), sweepWords.end());
    common.insert(common.end(), lengthWords.words.begin(), lengthWords.words.end());
    if (withPipes) common.insert(common.end(), {"--pipes", pipes});
    // Each worker gets its block of runs (first, count), its own part file and --worker, added
    // after the common words.
    const auto workerArgs = [&](int first, int count, const std::string& part) {
        std::vector<std::string> a = common;
        a.insert(a.end(), {"--first", std::to_string(first), "--count", std::to_string(count), "--out", part,
                           "--worker"});
        return a;
    };
    std::string failure;
    const automation::BatchOutcome outcome = automation::runBatchInWorkers(
        plan, ref, setup.stats, options, hooks, automation::workerCount(jobs), workerArgs, failure);
    // Printed even when the batch failed, so the count shows how many of the planned runs were
    // done.
    std::cerr << "Batch runs: " << outcome.performed << " of " << plan.runs.size() << '\n';
    if (!failure.empty()) {
        std::cerr << failure << '\n';
        return 1;
    }
    // A batch that finished can still end with 1 if the host showed any error along the way.
    return host.errorShown ? 1 : 0;
}

constexpr const char* kCorrosionUsage = "corrosion PROJECT.cvp save NAME.cos | combine GRID.grd [--out FILE] [--seed S]";

// The combined rates of every pipe's profile points as TSV.
std::string corrosionProfiles() {
    // One line per profile point after the header row. Pipes are bounded by nPipes and by
    // GasWater's size, and points by that pipe's own profile length.
    std::string out = "pipe\tname\tpoint\tSurfaceCorrosion\n";
    for (std::size_t p = 0; p < model::ProjectSetupRecord.nPipes && p < model::GasWater.size(); ++p)
        for (std::size_t k = 0; k < model::GasWater[p].size(); ++k)
            out += std::to_string(p) + '\t' + model::PipeLayout[p].PipeName.utf8() + '\t' + std::to_string(k) +
                   '\t' + base::formatShortest(model::GasWater[p][k].SurfaceCorrosion) + '\n';
    return out;
}

int runCorrosion(const Args& argsIn) {
    Args args = argsIn;
    std::string out;
    // --out is taken before the word count is checked, so it may stand anywhere. The two removed
    // words (verb and FILE) leave the project and run options for openAndRun.
    takeOption(args, "--out", out);
    if (args.size() < 3 || (args[1] != "save" && args[1] != "combine"))
        throw UsageError(std::string("usage: cvtool ") + kCorrosionUsage);
    const std::string verb = args[1];
    const std::string file = std::filesystem::absolute(args[2]).string();
    args.erase(args.begin() + 1, args.begin() + 3);
    // The file it writes, checked before the run: the scenario file, or the profiles.
    std::vector<ChosenOutput> outputs;
    // `save` checks the scenario file name as it will be written (with any extension added);
    // `combine` checks only an --out name.
    if (verb == "save") outputs.emplace_back(automation::scenarioFileName(file));
    if (verb == "combine" && !out.empty()) outputs.emplace_back(out);
    engine::RunContext run;
    TerminalEngineHost host;
    const int code = openAndRun(args, run, host, outputs);
    if (code != 0) return code;
    // A run that ended without results stops both verbs with the host's message and status 1.
    if (!engine::resultsAvailable()) {
        host.error(automation::kNoResultsMessage);
        return 1;
    }
    if (verb == "save") {
        // Asked again after the run and just before saveScenario writes; the text saveScenario
        // returns is printed.
        if (refusedOwnOutput(automation::scenarioFileName(file))) return 1;
        std::cout << automation::saveScenario(file) << '\n';
        return 0;
    }
    // The window's grid: the listing of the network folder, the periods from the grid file.
    const std::string folder = base::folderOfPath(model::ProjectSetupRecord.NetworkFileName.utf8());
    std::vector<automation::ScenarioRow> rows;
    automation::listScenarioRows(automation::listScenarioFiles(folder), rows);
    const std::string error = automation::loadGridText(base::readWholeFile(file), file, rows);
    if (!error.empty()) {
        std::cerr << error << '\n';
        return 1;
    }
    const auto result = automation::combineScenarios(rows, folder, base::decimalSeparator(), host);
    // combineScenarios reports its own reason through `host`, so only the status is returned here.
    if (!result.combined) return 1;
    if (!out.empty() && refusedOwnOutput(out)) return 1;
    if (!out.empty()) base::writeFileAtomic(out, corrosionProfiles(), base::LinkAtName::Follow);
    return 0;
}

// Registered during static initialisation of this file, before main dispatches on the command
// word.
const CommandRegistration kLengths({"lengths", kLengthsUsage,
                                    "runs the project, then does what \"Find pipe lengths\" and \"Save data to "
                                    "file\" do: writes the statistics file OUT and prints the window's totals and "
                                    "gas releases",
                                    runLengths});
const CommandRegistration kBatch({"batch", kBatchUsage,
                                  "runs the project once (the reference values), then a batch sweep as \"Run batch "
                                  "simulations\" does, writing \"Batch_Simulations.txt\" or FILE; --first/--count "
                                  "make a block of the batch's runs, --jobs spreads them over worker processes",
                                  runBatchCommand});
const CommandRegistration kCorrosion({"corrosion", kCorrosionUsage,
                                      "runs the project, then saves its corrosion rates as a scenario file, or "
                                      "combines the scenario files of the network folder with the periods of a grid "
                                      "file (--out: the combined profiles as TSV)",
                                      runCorrosion});

} // namespace
} // namespace cvtool
