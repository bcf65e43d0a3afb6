#include "automation/StochasticSeries.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <limits>
#include <map>
#include <memory>

#include "automation/PlotPoints.h"
#include "automation/SeriesOutput.h"
#include "automation/SeriesStop.h"
#include "automation/SeriesWorker.h"
#include "automation/SeriesWorkers.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/TextLines.h"
#include "engine/hydraulics/HydraulicsCache.h"
#include "engine/quality/RunCommands.h"
#include "model/Globals.h"
#include "project/MainCommands.h"
#include "project/ProjectFiles.h"

namespace corvane::automation {

namespace {

// A part's lines without their line ends; the reason when it cannot be read.
std::string readLines(const std::string& part, std::vector<std::string>& lines) {
    try {
        lines = base::splitTextLines(base::readWholeFile(part));
    } catch (const base::FileError& e) {
        return e.what();
    }
    return {};
}

// The series' output files by their fixed names beside the converted files
// are the program's: a link there is refused. A name the user gave for the
// output is the user's, and a link there is followed.
base::LinkAtName linksAt(const std::string& file) {
    return file == engine::iterationOutputFileName() || file == flowVarOutputFile() ? base::LinkAtName::Refuse
                                                                                     : base::LinkAtName::Follow;
}

// Writes `lines`, CR LF ended, whole through a temporary file.
std::string writeLines(const std::string& out, const std::vector<std::string>& lines) {
    try {
        base::AtomicFileWriter writer(out, linksAt(out));
        for (const auto& line : lines) {
            writer.write(line);
            writer.write("\r\n");
        }
        writer.commit();
    } catch (const base::FileError& e) {
        return e.what();
    }
    return {};
}

// The runs an output file holds: its lines below the header lines.
int countWrittenRuns(const std::string& file, bool flowVariation) {
    std::vector<std::string> lines;
    if (!readLines(file, lines).empty()) return 0;
    const std::size_t header = flowVariation ? 1 : 3;
    return lines.size() > header ? static_cast<int>(lines.size() - header) : 0;
}

std::size_t cellCount(const std::string& line) { return static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')); }

// "3 to 9" for consecutive runs; "3", "3 and 7", "3, 7 and 11" or
// "3, 7, ..., 23" for interleaved ones.
std::string runsText(const RunBlock& b) {
    const long long lastRun = b.first + (static_cast<long long>(b.count) - 1) * b.step;
    if (b.step <= 1 && b.count > 1) return std::to_string(b.first) + " to " + std::to_string(lastRun);
    if (b.count <= 1) return std::to_string(b.first);
    if (b.count == 2) return std::to_string(b.first) + " and " + std::to_string(lastRun);
    return std::to_string(b.first) + ", " + std::to_string(b.first + b.step) + (b.count == 3 ? " and " : ", ..., ") +
           std::to_string(lastRun);
}

} // namespace

namespace {

struct SeriesPoints {
    bool flowVariation = false;
    std::vector<model::PlotPointsSto> sto;
    std::vector<model::PlotPointsFvar> fvar;
};

// Reads both point files as the series starts, checks the choice and the
// pipes against the network; false (with the message shown) refuses the series.
bool loadSeriesPoints(engine::EngineHost& host, SeriesPoints& points) {
    const auto& setup = model::ProjectSetupRecord;
    points.flowVariation = setup.FlowVariation;
    const std::string stoFile = setup.StoPlotPointFile.utf8();
    const std::string fvarFile = setup.FvarPlotPointFile.utf8();
    try {
        points.sto = readStoPoints(stoFile);
        if (points.flowVariation) points.fvar = readFvarPoints(fvarFile);
    } catch (const base::FileError& e) {
        host.error(e.what());
        return false;
    }
    model::StoPlotPoints = points.sto;
    model::StoPlotPointCount = static_cast<std::uint16_t>(points.sto.size());
    if (points.flowVariation) {
        model::FvarPlotPoints = points.fvar;
        model::FvarPlotPointCount = static_cast<std::uint16_t>(points.fvar.size());
    }
    if (!anyTicked(points.sto) && !(points.flowVariation && anyTicked(points.fvar))) {
        host.inform(kNothingChosenMessage);
        return false;
    }
    // A network whose structure is being edited has no order to run in.
    if (model::structureEdited()) {
        host.error(model::kStructureEditedMessage);
        return false;
    }
    if (!model::NetworkLoaded && !project::Loadconvertednetwork(host, host)) return false;
    std::string outside = points.flowVariation ? fvarPointsOutsideNetwork(points.fvar, fvarFile) : std::string();
    if (outside.empty()) outside = stoPointsOutsideNetwork(points.sto, stoFile);
    if (!outside.empty()) {
        host.error(outside);
        return false;
    }
    return true;
}

// The window's series in flow-variation mode leaves "IterationOutput.txt"
// created anew and empty, as a steady series leaves it with its rows; false
// (with the message shown) when it cannot be written.
bool createEmptyIterationOutput(engine::EngineHost& host, const SeriesPoints& points, const SeriesOptions& options) {
    if (!options.writeIterationOutput || !points.flowVariation) return true;
    try {
        base::writeFileAtomic(engine::iterationOutputFileName(), std::string());
    } catch (const base::FileError& e) {
        host.error(e.what());
        return false;
    }
    return true;
}

// The file a series writes: FILE when given, else the mode's own file; empty
// when the series writes none (flow variation without points).
std::string seriesOutputFile(const SeriesPoints& points, const SeriesOptions& options) {
    if (points.flowVariation && points.fvar.empty()) return {};
    if (!options.outFile.empty()) return options.outFile;
    return points.flowVariation ? flowVarOutputFile() : engine::iterationOutputFileName();
}

} // namespace

SeriesResult runStochasticSeries(engine::RunContext& run, engine::EngineHost& host, const SeriesOptions& options) {
    SeriesResult result;
    SeriesPoints points;
    if (!loadSeriesPoints(host, points) || !createEmptyIterationOutput(host, points, options)) return result;
    const bool flowVariation = points.flowVariation;
    const auto& stoPoints = points.sto;
    const auto& fvarPoints = points.fvar;

    // The mode's output file; an empty ".plv" writes no flow-variation file,
    // leaving an old one as it is.
    std::unique_ptr<base::AtomicFileWriter> out;
    try {
        const std::string file = seriesOutputFile(points, options);
        if (!file.empty()) out = std::make_unique<base::AtomicFileWriter>(file, linksAt(file));
        result.file = file;
    } catch (const base::FileError& e) {
        host.error(e.what());
        return result;
    }

    const int first = std::max(1, options.firstRun);
    const int step = std::max(1, options.step);
    const long long last = options.count ? static_cast<long long>(first) + (static_cast<long long>(*options.count) - 1) * step
                                         : options.runCount;
    model::RunCount = static_cast<std::int32_t>(std::min<long long>(last, options.runCount));
    const int asked = model::RunCount >= first ? (model::RunCount - first) / step + 1 : 0;
    bool headerPending = true;
    std::string writeError;
    engine::RunCommandOptions runOptions;
    runOptions.seed = options.seed;
    runOptions.firstRun = first;
    runOptions.runStep = step;
    runOptions.afterRun = [&](int j) {
        if (!out || !writeError.empty()) {
            ++result.performed;
            if (options.onProgress && writeError.empty()) options.onProgress(result.performed, result.performed);
            if (options.afterRow && writeError.empty()) options.afterRow(j);
            return;
        }
        try {
            if (headerPending) out->write(flowVariation ? flowVarHeader(fvarPoints) : iterationHeader(stoPoints));
            headerPending = false;
            out->write(flowVariation ? flowVarLine(fvarPoints)
                                     : iterationRow(stoPoints, static_cast<std::uint32_t>(j)));
            ++result.performed;
            if (options.onProgress) options.onProgress(result.performed, step == 1 ? result.performed : 0);
            if (options.afterRow) options.afterRow(j);
            // A worker asked to stop before its runs began still stops.
            applyWorkerStop();
        } catch (const base::FileError& e) {
            writeError = e.what();
            model::StopRun = true;
        }
    };
    result.started = true;
    if (options.onStart) options.onStart();
    host.RunStartTime = base::now();
    const bool ran = engine::RunIt(run, host, runOptions);
    if (out && writeError.empty()) {
        try {
            // A series that wrote no row still leaves its header lines.
            if (headerPending && !flowVariation) out->write(iterationHeader(stoPoints));
            out->commit();
        } catch (const base::FileError& e) {
            writeError = e.what();
        }
    }
    if (!writeError.empty()) host.error(writeError);
    result.complete = ran && writeError.empty() && !model::RunAborted && result.performed == asked;
    return result;
}

WorkerArgs seriesWorkerArgs(const std::string& projectFile, int runCount, std::uint32_t threads) {
    return [projectFile, runCount, threads](const RunBlock& block, const std::string& partFile, std::uint64_t seed) {
        SeriesWorkerRequest request;
        request.projectFile = projectFile;
        request.runCount = runCount;
        request.seed = seed;
        request.block = block;
        request.threads = threads;
        request.partFile = partFile;
        return seriesWorkerArguments(request);
    };
}

SeriesResult runStochasticSeriesInWorkers(engine::RunContext& run, engine::EngineHost& host,
                                          const SeriesOptions& options, int workers, const WorkerArgs& workerArgs,
                                          const std::string& executable) {
    const int first = std::max(1, options.firstRun);
    const int last = options.count ? std::min(options.runCount, first + *options.count - 1) : options.runCount;
    // Workers read the project from its files: a network edited in memory
    // runs here alone (and refuses as a run does while its structure is edited).
    if (workers <= 1 || last <= first || model::EditState != model::NetworkEditState::None)
        return runStochasticSeries(run, host, options);
    SeriesResult result;
    SeriesPoints points;
    if (!loadSeriesPoints(host, points) || !createEmptyIterationOutput(host, points, options)) return result;
    const std::string target = seriesOutputFile(points, options);
    // No more workers than free memory holds beside this process, each
    // taking at least what this one took so far.
    workers = workerCount(workers, std::max<std::uint64_t>(peakResidentBytes(), 64ULL << 20));

    // One series seed for all, so that run j draws the same in any process.
    SeriesOptions own = options;
    if (!own.seed)
        own.seed = static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // Run j goes to worker (j - first) mod W: the workers keep about in step,
    // so a series stopped half-way has its first runs without gaps.
    std::vector<RunBlock> blocks = interleaveRuns(first, last - 1, workers);
    const std::string partBase = (target.empty() ? engine::iterationOutputFileName() : target) + ".part";
    std::vector<std::vector<std::string>> argLists;
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        parts.push_back(partBase + std::to_string(i + 1));
        argLists.push_back(workerArgs(blocks[i], parts.back(), *own.seed));
    }
    // Part files of an earlier series that ended without its merge (a crash)
    // carry that series' rows under this series' names: a part that this
    // series' worker never wrote would be merged with them. They go first.
    {
        std::vector<std::string> names = parts;
        names.push_back(partBase + "last");
        for (const std::string& part : names) {
            std::error_code ec;
            std::filesystem::remove(part, ec);
            if (ec && std::filesystem::exists(part)) {
                host.error("The part file " + part + " of an earlier series cannot be removed (" + ec.message() +
                           "); the series is not started.");
                return result;
            }
        }
    }
    // A series starts with its stop flags clear, as InitialiseRun leaves them.
    model::StopRun = false;
    model::RunAborted = false;
    result.started = true;
    if (options.onStart) options.onStart();
    host.RunStartTime = base::now();
    WorkerStop asked = WorkerStop::None;
    // The last run is computed here, so that the model arrays end as after a
    // serial series.
    SeriesResult mine;
    const auto ownRun = [&] {
        own.firstRun = last;
        own.count = 1;
        own.outFile = partBase + "last";
        own.onStart = nullptr;
        own.onProgress = nullptr; // counted with the workers' rows below
        own.writeIterationOutput = false; // created above
        parts.push_back(own.outFile);
        mine = runStochasticSeries(run, host, own);
    };
    // A hydraulics cache that no worker could use (no valid stamp, a file
    // missing or of other counts or size) is written once, here, before the
    // workers start: the last run goes first. Unless the runs draw a value of
    // the hydraulics, every worker then reads them from the cache instead of
    // computing them for each of its runs. (The fingerprint depends on what
    // the runs draw, unknown before they start.)
    const engine::HydraulicsCacheState cache = engine::checkHydraulicsCache(project::hydraulicsCacheOrigin());
    const bool ownRunFirst = cache != engine::HydraulicsCacheState::Usable &&
                             cache != engine::HydraulicsCacheState::FingerprintMismatch;
    if (ownRunFirst) {
        ownRun();
        if (model::RunAborted) asked = WorkerStop::Abort;
        else if (model::StopRun || !mine.complete) asked = WorkerStop::Interrupt;
    }
    const std::uint32_t ownRows = static_cast<std::uint32_t>(mine.performed);
    // The runs written without a gap from the first (the last run, computed
    // here, counts only after all before it).
    int whole = 0;
    const auto wholeRuns = [&](const WorkerGroup& group) {
        while (first + whole < last && group.reported(first + whole)) ++whole;
        return whole + (first + whole == last && ownRows > 0 ? 1 : 0);
    };
    if (ownRows > 0 && options.onProgress) options.onProgress(static_cast<int>(ownRows), last == first ? 1 : 0);
    if (asked == WorkerStop::None) {
        WorkerGroup group(executable.empty() ? ownExecutable() : executable, argLists, workers);
        group.collectReports();
        std::size_t shown = 0;
        // The windows stay live meanwhile: Interrupt lets the workers finish
        // the run under way, Abort cuts it short; no new run starts.
        while (group.poll()) {
            model::RunNumber = ownRows + static_cast<std::uint32_t>(group.reports());
            if (group.reports() != shown && options.onProgress) {
                shown = group.reports();
                options.onProgress(static_cast<int>(model::RunNumber), wholeRuns(group));
            }
            host.processPendingEvents();
            const WorkerStop now = model::RunAborted ? WorkerStop::Abort
                                   : model::StopRun  ? WorkerStop::Interrupt
                                                     : WorkerStop::None;
            if (now > asked) {
                asked = now;
                group.stop(workerStopSignal(asked));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        model::RunNumber = ownRows + static_cast<std::uint32_t>(group.reports());
        if (group.reports() != shown && options.onProgress)
            options.onProgress(static_cast<int>(model::RunNumber), wholeRuns(group));
        const auto& codes = group.codes();
        for (std::size_t i = 0; i < codes.size(); ++i) {
            if (codes[i] == 0 || asked != WorkerStop::None) continue;
            host.error("The worker of runs " + runsText(blocks[i]) + " failed (exit code " + std::to_string(codes[i]) +
                       ").");
            asked = WorkerStop::Abort; // the series is incomplete; what was written is kept
        }
    }
    if (!ownRunFirst && asked == WorkerStop::None) ownRun();
    // The runs of each part (the last run's part comes last).
    blocks.push_back({last, 1, 1});
    // The rows the parts hold, in run order; after a stop the file keeps the
    // whole runs from the first up to the first that never came.
    std::vector<std::string> written;
    std::vector<RunBlock> writtenBlocks;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // A flow-variation part stopped before its first run holds nothing.
        std::error_code ec;
        if (std::filesystem::file_size(parts[i], ec) > 0 && !ec) {
            written.push_back(parts[i]);
            writtenBlocks.push_back(blocks[i]);
        }
    }
    std::string mergeError;
    if (!target.empty() && !written.empty()) {
        const bool stopped = asked != WorkerStop::None || !mine.complete;
        const std::optional<long long> stoppedFrom = stopped ? std::optional<long long>(first) : std::nullopt;
        mergeError = points.flowVariation ? mergeFlowVarRuns(target, written, writtenBlocks, stoppedFrom)
                                          : mergeIterationParts(target, written, stoppedFrom);
        if (!mergeError.empty()) host.error(mergeError);
    } else if (!target.empty()) {
        // No run came to its row: the file is this series' all the same (its
        // header lines alone, as a serial series leaves it), never the rows
        // of an earlier series.
        try {
            base::writeFileAtomic(target, points.flowVariation ? std::string() : iterationHeader(points.sto),
                                  linksAt(target));
        } catch (const base::FileError& e) {
            mergeError = e.what();
            host.error(mergeError);
        }
    }
    result.performed = target.empty() ? 0 : countWrittenRuns(target, points.flowVariation);
    if (target.empty()) result.performed = mine.performed;
    result.file = target;
    for (const auto& part : parts) {
        std::error_code ec;
        std::filesystem::remove(part, ec);
    }
    result.complete = asked == WorkerStop::None && mine.complete && mergeError.empty();
    return result;
}

std::string mergeIterationParts(const std::string& out, const std::vector<std::string>& parts,
                                std::optional<long long> stoppedFrom) {
    std::vector<std::string> header;
    std::map<long long, std::string> rows;
    for (const auto& part : parts) {
        std::vector<std::string> lines;
        if (std::string error = readLines(part, lines); !error.empty()) return error;
        if (lines.size() < 3) return part + ": holds no three header lines";
        const std::vector<std::string> own(lines.begin(), lines.begin() + 3);
        if (header.empty())
            header = own;
        else if (own != header)
            return part + ": its header lines differ from those of " + parts.front();
        for (std::size_t i = 3; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            const std::size_t tab = line.find('\t');
            long long runNo = 0;
            if (tab == std::string::npos || !base::parseInteger(line.substr(0, tab), runNo) || runNo < 1)
                return part + ": line " + std::to_string(i + 1) + " starts with no run number";
            if (!rows.emplace(runNo, line).second)
                return part + ": line " + std::to_string(i + 1) + " repeats run " + std::to_string(runNo);
        }
    }
    if (header.empty()) return "no part to merge";
    std::vector<std::string> lines = header;
    if (stoppedFrom) {
        // The runs from the first up to the first missing one.
        for (auto it = rows.find(*stoppedFrom); it != rows.end() && it->first == *stoppedFrom; ++it, ++*stoppedFrom)
            lines.push_back(it->second);
        return writeLines(out, lines);
    }
    long long expected = rows.empty() ? 0 : rows.begin()->first;
    for (const auto& [runNo, line] : rows) {
        if (runNo != expected) return "run " + std::to_string(expected) + " is missing from the parts";
        expected = runNo + 1;
    }
    for (const auto& [runNo, line] : rows) lines.push_back(line);
    return writeLines(out, lines);
}

std::string mergeFlowVarRuns(const std::string& out, const std::vector<std::string>& parts,
                             const std::vector<RunBlock>& blocks, std::optional<long long> stoppedFrom) {
    if (parts.empty() || parts.size() != blocks.size()) return "no part to merge";
    std::string header;
    std::size_t cells = 0;
    std::map<long long, std::string> runs;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        std::vector<std::string> lines;
        if (std::string error = readLines(parts[p], lines); !error.empty()) return error;
        if (lines.empty()) return parts[p] + ": holds no header line";
        // The first part's header stands for all (as in mergeFlowVarParts);
        // every line must have its cells.
        if (header.empty()) {
            header = lines.front();
            cells = cellCount(header);
        } else if (cellCount(lines.front()) != cells) {
            return parts[p] + ": its header line has " + std::to_string(cellCount(lines.front())) +
                   " cells where that of " + parts.front() + " has " + std::to_string(cells);
        }
        if (lines.size() - 1 > static_cast<std::size_t>(std::max(0, blocks[p].count)))
            return parts[p] + ": holds more lines than its " + std::to_string(blocks[p].count) + " runs";
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (cellCount(lines[i]) != cells)
                return parts[p] + ": line " + std::to_string(i + 1) + " has " + std::to_string(cellCount(lines[i])) +
                       " cells where the header has " + std::to_string(cells);
            const long long run = blocks[p].first + static_cast<long long>(i - 1) * blocks[p].step;
            if (!runs.emplace(run, lines[i]).second)
                return parts[p] + ": line " + std::to_string(i + 1) + " repeats run " + std::to_string(run);
        }
    }
    std::vector<std::string> data{header};
    long long expected = stoppedFrom ? *stoppedFrom : (runs.empty() ? 0 : runs.begin()->first);
    for (const auto& [run, line] : runs) {
        if (run != expected) {
            if (stoppedFrom) break;
            return "run " + std::to_string(expected) + " is missing from the parts";
        }
        data.push_back(line);
        ++expected;
    }
    return writeLines(out, data);
}

std::string seriesEndedEarlyMessage(const SeriesResult& result, int firstRun, int runCount) {
    const int asked = std::max(0, runCount - std::max(1, firstRun) + 1);
    std::string text = result.performed > 0 ? "The series was ended after " + std::to_string(result.performed) +
                                                  " of its " + std::to_string(asked) + " runs."
                                            : "The series was ended before its first run was finished.";
    if (result.file.empty()) return text;
    if (result.performed == 0) return text + " " + result.file + " holds no run.";
    const int first = std::max(1, firstRun);
    return text + " " + result.file + " holds the whole runs " + std::to_string(first) + " to " +
           std::to_string(first + result.performed - 1) + ", without gaps.";
}

std::string mergeFlowVarParts(const std::string& out, const std::vector<std::string>& parts) {
    std::string header;
    std::vector<std::string> data;
    std::size_t cells = 0;
    for (const auto& part : parts) {
        std::vector<std::string> lines;
        if (std::string error = readLines(part, lines); !error.empty()) return error;
        if (lines.empty()) return part + ": holds no header line";
        if (header.empty()) {
            header = lines.front();
            cells = cellCount(header);
        }
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (cellCount(lines[i]) != cells)
                return part + ": line " + std::to_string(i + 1) + " has " + std::to_string(cellCount(lines[i])) +
                       " cells where the header has " + std::to_string(cells);
        data.insert(data.end(), lines.begin() + 1, lines.end());
    }
    if (parts.empty()) return "no part to merge";
    data.insert(data.begin(), header);
    return writeLines(out, data);
}

} // namespace corvane::automation
