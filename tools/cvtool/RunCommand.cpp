// Runs without a window: "run" executes the run command on a project as "Run
// once" does (or a series of runs) and writes model arrays as TSV afterwards;
// "profile" prints the backwater segments of one pipe step after a run. The
// phase labels, messages and the run's warnings go to standard error, so
// that standard output holds only the tables.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <iostream>
#include <map>
#include <span>
#include <sstream>
#include <string>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/ThreadBudget.h"
#include "cvtool/Command.h"
#include "cvtool/OpenAndRun.h"
#include "cvtool/RecordDump.h"
#include "cvtool/RunCommand.h"
#include "cvtool/TerminalEngineHost.h"
#include "cvtool/TerminalUi.h"
#include "engine/hydraulics/BackwaterProfile.h"
#include "engine/quality/ParallelAirFlows.h"
#include "engine/quality/RunCommands.h"
#include "model/Globals.h"
#include "model/RecordFields.h"
#include "project/ProjectBuilder.h"

namespace cvtool {
namespace {

using namespace corvane;

// Resolves the path against the current directory and drops "." and ".." steps, so the project is
// opened under one normalized absolute name.
std::string absolute(const std::string& path) { return std::filesystem::absolute(path).lexically_normal().string(); }

// A dump: its header line, and its rows item by item (a pipe's or a node's
// rows together), so that blocks of items can be formatted apart.
struct DumpTable {
    // The whole header line, ending in the newline that printHeader writes.
    std::string header;
    // The number of items (pipes or nodes); rowsOf is called for each of 0 to items-1.
    std::size_t items = 0;
    // Appends all rows of item i. writeDumpFile calls it for separate items from several threads
    // at once.
    std::function<void(std::ostream&, std::size_t)> rowsOf;
};

// Renders printHeader into a string so the header can be stored in a DumpTable and written before
// any row.
std::string headerText(std::span<const model::FieldInfo> fields, const std::vector<std::string>& indexColumns) {
    std::ostringstream out;
    printHeader(out, fields, indexColumns);
    return out.str();
}

// A [rows][steps] array as TSV: `rowColumn`, "name", `stepColumn`, then the fields.
template <class T, class Array, class Name>
DumpTable rowsTable(const Array& array, std::size_t rows, std::size_t steps, const char* rowColumn,
                    const char* stepColumn, Name name) {
    const auto fields = model::fieldsOf<T>();
    // Items stop at the array's length even if the project counts more rows, and each row's steps
    // stop at its own length. With 3 pipes and 5 step slots, at most 15 rows are printed.
    DumpTable table{headerText(fields, {rowColumn, "name", stepColumn}), std::min(rows, array.size()), {}};
    // The array is captured by reference; every caller passes a model global. Each row starts with
    // its index, its name and its step number.
    table.rowsOf = [&array, steps, fields, name](std::ostream& out, std::size_t i) {
        const auto row = array[i];
        const std::string rowName = name(i);
        const std::string index = std::to_string(i);
        for (std::size_t j = 0; j < steps && j < row.size(); ++j)
            printRow(out, fields, &row[j], {index, rowName, std::to_string(j)});
    };
    return table;
}

std::string pipeName(std::size_t i) { return model::PipeLayout[i].PipeName.utf8(); }
std::string nodeName(std::size_t i) { return model::NodeFixed[i].Name.utf8(); }

// Only the keys are used here. runAndDump refuses any KIND word that is not a key, and dumpTable
// needs a branch for each key.
const std::map<std::string, std::string> kDumpKinds = {
    {"water", "WaterHydraulics"}, {"gas", "GasHydraulics"},      {"start", "VarParCstart"},
    {"end", "VarParEnd"},         {"plot", "VarParCstartPlot"},   {"nodes", "NodeVaried"},
    {"profile", "GasWater"},      {"results", "PipeResults"},   {"means", "step results"},
};

// Pipe arrays are read with nSteps + 1 step slots (nSteps 24 gives steps 0 to 24); node and
// "means" tables use nSteps. A kind that matches no branch falls through to "results", which is
// the only key left after runAndDump's check.
DumpTable dumpTable(const std::string& kind) {
    const auto& r = model::ProjectSetupRecord;
    const std::size_t pipes = r.nPipes;
    const std::size_t slots = static_cast<std::size_t>(r.nSteps) + 1;
    if (kind == "water")
        return rowsTable<model::WaterHydraulicsType>(model::WaterHydraulics, pipes, slots, "pipe", "step", pipeName);
    if (kind == "gas")
        return rowsTable<model::GasHydraulicsType>(model::GasHydraulics, pipes, slots, "pipe", "step", pipeName);
    if (kind == "start")
        return rowsTable<model::VarParCstartType>(model::VarParCstart, pipes, slots, "pipe", "step", pipeName);
    if (kind == "end") return rowsTable<model::VarParEndType>(model::VarParEnd, pipes, slots, "pipe", "step", pipeName);
    if (kind == "plot")
        return rowsTable<model::VarParCstartPlotType>(model::VarParCstartPlot, pipes, slots, "pipe", "step", pipeName);
    if (kind == "nodes")
        return rowsTable<model::NodeVariedType>(model::NodeVaried, r.nNodes, r.nSteps, "node", "step", nodeName);
    // Each pipe's row count is the length of its own GasWater row, so pipes may give different
    // numbers of rows. The "point" column is the position within that row.
    if (kind == "profile") {
        const auto fields = model::fieldsOf<model::GasWaterVar>();
        DumpTable table{headerText(fields, {"pipe", "name", "point"}), std::min(pipes, model::GasWater.size()), {}};
        table.rowsOf = [fields](std::ostream& out, std::size_t i) {
            const std::string name = pipeName(i);
            for (std::size_t k = 0; k < model::GasWater[i].size(); ++k)
                printRow(out, fields, &model::GasWater[i][k], {std::to_string(i), name, std::to_string(k)});
        };
        return table;
    }
    if (kind == "means") {
        // The per-step results of the process pass ([P][T] arrays of floats).
        DumpTable table{"pipe\tname\tstep\tWallShear\tStepCorrosionMax\tStepCorrosionMean\tStepVwMean\tStepVgMean\tStepDepthMean\n",
                        pipes, {}};
        const std::size_t steps = r.nSteps;
        // Here items is nPipes with no cap. A cell whose pipe or step lies outside one of the six
        // arrays is left empty rather than read, so every row keeps its nine columns.
        table.rowsOf = [steps](std::ostream& out, std::size_t i) {
            const model::PipeStepArray<float>* arrays[] = {&model::WallShear,  &model::StepCorrosionMax,
                                                           &model::StepCorrosionMean, &model::StepVwMean,
                                                           &model::StepVgMean, &model::StepDepthMean};
            const std::string name = pipeName(i);
            for (std::size_t j = 0; j < steps; ++j) {
                out << i << '\t' << name << '\t' << j;
                for (const auto* a : arrays)
                    out << '\t' << (i < a->size() && j < a->columns() ? base::formatShortest((*a)[i][j]) : "");
                out << '\n';
            }
        };
        return table;
    }
    // "results": one row per pipe.
    const auto fields = model::fieldsOf<model::PipeResultsType>();
    // One row per pipe, with the same three leading columns as the pipe-step tables and a step
    // column that is always 0.
    DumpTable table{headerText(fields, {"pipe", "name", "step"}), std::min(pipes, model::PipeResults.size()), {}};
    table.rowsOf = [fields](std::ostream& out, std::size_t i) {
        printRow(out, fields, &model::PipeResults[i], {std::to_string(i), pipeName(i), "0"});
    };
    return table;
}

// Writes a dump whole or not at all (a full disk leaves no cut-off table).
// Its rows are formatted in blocks of items side by side on `threads`
// threads, a few blocks a thread at a time, and written in order.
void writeDumpFile(const std::string& kind, const std::string& file, std::uint32_t threads) {
    const DumpTable table = dumpTable(kind);
    constexpr std::size_t kItemsPerBlock = 16;
    // Rounded-up division: 40 items make three blocks, of 16, 16 and 8 items.
    const std::size_t blocks = (table.items + kItemsPerBlock - 1) / kItemsPerBlock;
    // A wave holds four blocks per thread and at least one block. With 2 threads, 8 blocks are
    // formatted and then written before the next 8, so only one wave of text is held at a time.
    const std::size_t wave = std::max<std::size_t>(1, static_cast<std::size_t>(threads) * 4);
    const engine::SideBySide sideBySide =
        threads > 1 ? engine::sideBySideOnThreads(threads, nullptr) : engine::SideBySide{};
    base::AtomicFileWriter writer(file, base::LinkAtName::Follow);
    writer.write(table.header);
    std::vector<std::string> texts;
    for (std::size_t first = 0; first < blocks; first += wave) {
        const std::size_t n = std::min(wave, blocks - first);
        texts.assign(n, std::string());
        // Each block fills only its own slot of texts, so blocks may finish in any order on any
        // thread and are still written in item order. The thread index is ignored.
        const auto format = [&](std::size_t k, std::uint32_t) {
            std::ostringstream out;
            const std::size_t begin = (first + k) * kItemsPerBlock;
            for (std::size_t i = begin; i < std::min(table.items, begin + kItemsPerBlock); ++i) table.rowsOf(out, i);
            texts[k] = out.str();
        };
        // Only a wave of more than one block, with more than one thread, is handed to the threads;
        // otherwise the blocks are formatted here one after another.
        if (sideBySide && n > 1)
            sideBySide(n, nullptr, format);
        else
            for (std::size_t k = 0; k < n; ++k) format(k, 0);
        for (const std::string& text : texts) writer.write(text);
    }
    // An exception thrown earlier, while formatting or writing, skips this commit.
    writer.commit();
}

constexpr const char* kRunUsage =
    "run PROJECT.cvp [--runs N] [--seed S] [--first J] [--threads N] [--profile-keep BYTES] [--dump KIND FILE]... (KIND: water, gas, start, "
    "end, plot, nodes, "
    "profile, results, means)";

} // namespace

// args holds the project file and the run options. Each option is taken out, and exactly the
// project file must remain. --runs 0 is accepted.
int openAndRun(Args& args, engine::RunContext& run, TerminalEngineHost& host, const std::vector<ChosenOutput>& outputs) {
    std::string runs = "1", seed, threads, first = "1";
    takeOption(args, "--runs", runs);
    takeOption(args, "--first", first);
    const bool seeded = takeOption(args, "--seed", seed);
    const bool threaded = takeOption(args, "--threads", threads);
    std::string keep;
    const bool keepGiven = takeOption(args, "--profile-keep", keep);
    if (args.size() != 1) throw UsageError(std::string("usage: cvtool ") + kRunUsage);
    long long count = 0, seedValue = 0, threadCount = 0;
    if (!base::parseInteger(runs, count) || count < 0) throw UsageError("--runs takes a whole number of 0 or more");
    if (seeded && !base::parseInteger(seed, seedValue)) throw UsageError("--seed takes a whole number");
    if (threaded && (!base::parseInteger(threads, threadCount) || threadCount < 1 || threadCount > 4096))
        throw UsageError("--threads takes a whole number from 1 to 4096");
    // Without --threads a run takes every core; a worker process of a series
    // or batch that was given none keeps to one, as its coordinator counts
    // the processes against the cores.
    run.parallel.threads = threaded ? base::threadsPerProcess(static_cast<std::uint32_t>(threadCount), 1)
                           : model::WorkerProcess ? 1
                                                  : base::threadsPerProcess(0, 1);
    long long keepBytes = 0;
    if (keepGiven && (!base::parseInteger(keep, keepBytes) || keepBytes < 0))
        throw UsageError("--profile-keep takes a whole number of bytes, 0 for none");
    // Without --profile-keep the run context's defaults stay. A value of 0 turns kept profiles
    // off, and any positive value turns them on with that byte budget.
    if (keepGiven) {
        run.parallel.keepProfiles = keepBytes > 0;
        run.parallel.keptProfilesBudget = static_cast<std::uint64_t>(keepBytes);
    }
    long long firstRun = 1;
    if (!base::parseInteger(first, firstRun) || firstRun < 1) throw UsageError("--first takes a whole number of 1 or more");
    TerminalBuilderUi ui;
    const bool opened = project::openProjectFile(absolute(args[0]), ui) == project::CommandResult::Done;
    // Every name the command writes is checked whether its project opened or
    // not; one that did not open writes nothing: no dump replaces a file of
    // the project beside, or of a project in use by another command.
    for (const ChosenOutput& out : outputs) project::checkNotOwnFile(out.path, out.again);
    // This happens before any run or dump, and only after every output name has been checked.
    if (!opened) throw CommandEnded{1};
    model::RunCount = static_cast<std::int32_t>(count);
    engine::RunCommandOptions options;
    // A negative --seed wraps when converted; for example, -1 becomes 2^64 - 1.
    if (seeded) options.seed = static_cast<std::uint64_t>(seedValue);
    // Values above the int range become the largest int rather than wrapping.
    options.firstRun = static_cast<int>(std::min<long long>(firstRun, std::numeric_limits<int>::max()));
    host.RunStartTime = base::now();
    const bool ran = engine::RunIt(run, host, options);
    // The warnings printed are bounded by both the recorded count and the array's size.
    for (std::uint32_t k = 0; k < model::RunWarningsCount && k < model::RunWarnings.size(); ++k)
        std::cerr << "warning: " << model::RunWarnings[k] << '\n';
    // Exit code 0 needs all three: RunIt succeeded, the run was not aborted, and the host showed
    // no error.
    return ran && !model::RunAborted && !host.errorShown ? 0 : 1;
}

int runAndDump(const Args& argsIn, const std::vector<ChosenOutput>& written) {
    Args args = argsIn;
    std::vector<std::pair<std::string, std::string>> dumps;
    // --dump, its KIND and its FILE may stand anywhere in the arguments. The three are erased
    // together and k is not advanced, so the word that moves into position k is examined next. A
    // --dump without two words after it is a usage error.
    for (std::size_t k = 0; k < args.size();) {
        if (args[k] == "--dump") {
            if (k + 2 >= args.size()) throw UsageError(std::string("usage: cvtool ") + kRunUsage);
            if (!kDumpKinds.count(args[k + 1])) throw UsageError("unknown dump kind '" + args[k + 1] + "'");
            dumps.emplace_back(args[k + 1], args[k + 2]);
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(k), args.begin() + static_cast<std::ptrdiff_t>(k + 3));
        } else {
            ++k;
        }
    }
    engine::RunContext run;
    TerminalEngineHost host;
    std::vector<ChosenOutput> outputs = written;
    // Each dump file is added to the names checked before the run, after the caller's own outputs.
    for (const auto& dump : dumps) outputs.emplace_back(dump.second);
    const int code = openAndRun(args, run, host, outputs);
    // Dumps are written in the order given, even when the run's code is 1. The first dump that
    // throws is printed and stops the rest with exit code 1. An exception from openAndRun leaves
    // every dump unwritten.
    for (const auto& [kind, file] : dumps) {
        try {
            writeDumpFile(kind, file, run.parallel.threads);
        } catch (const std::exception& e) {
            std::cerr << e.what() << '\n';
            return 1;
        }
    }
    return code;
}

namespace {

int runRun(const Args& args) { return runAndDump(args); }

constexpr const char* kProfileUsage = "profile PROJECT.cvp PIPE STEP";

// args must be exactly the project, the pipe and the step, with both numbers 0 or more. The run
// gets the project alone, so run options and dumps are refused by openAndRun. The range check
// waits until the project has opened and set nPipes and nSteps.
int runProfile(const Args& argsIn) {
    Args args = argsIn;
    expectCount(args, 3, kProfileUsage);
    long long pipe = 0, step = 0;
    if (!base::parseInteger(args[1], pipe) || !base::parseInteger(args[2], step) || pipe < 0 || step < 0)
        throw UsageError(std::string("usage: cvtool ") + kProfileUsage);
    engine::RunContext run;
    TerminalEngineHost host;
    Args runArgs{args[0]};
    const int code = openAndRun(runArgs, run, host);
    // A failed run prints no profile and passes its code on.
    if (code != 0) return code;
    if (static_cast<unsigned long long>(pipe) >= model::ProjectSetupRecord.nPipes ||
        static_cast<unsigned long long>(step) >= model::ProjectSetupRecord.nSteps) {
        std::cerr << "pipe or step outside the project\n";
        return 1;
    }
    // The segments are read from model::BWsegments after the call, counted by BWsegmentCount and
    // capped by the array's size.
    engine::BackwaterProfile(run.hydraulics, static_cast<std::uint32_t>(pipe), static_cast<std::uint32_t>(step));
    const auto fields = model::fieldsOf<model::BWhydraulicType>();
    printHeader(std::cout, fields, {"segment"});
    for (std::size_t k = 0; k < model::BWsegmentCount && k < model::BWsegments.size(); ++k)
        printRow(std::cout, fields, &model::BWsegments[k], {std::to_string(k)});
    return 0;
}

const CommandRegistration kRun({"run", kRunUsage,
                                "runs the project as \"Run once\" (or --runs N runs), printing the phase labels and "
                                "the run's warnings on standard error; --threads caps the threads of the process pass (at most the "
                                "cores); --profile-keep: the bytes the hydraulics stage may keep its backwater profiles in for the air "
                                "flows (0: none, every profile marched again; default the bytes of a copy of the source water of every "
                                "pipe step, at most a quarter of the free memory); "
                                "--dump writes a model array as TSV after the "
                                "run",
                                runRun});
const CommandRegistration kProfile({"profile", kProfileUsage,
                                    "runs the project, then prints the backwater segments of one pipe step as TSV",
                                    runProfile});

} // namespace
} // namespace cvtool
