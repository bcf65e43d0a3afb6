/*
 * Plans and runs batch sweeps. Each ticked input row becomes a list of runs, and every run carries
 * a full set of batch entry means: temperature, pH, a COD factor and a flow factor. batchReference
 * measures the network's current flow, COD load and person-equivalents, so that planBatch can turn
 * a swept COD or flow value into a factor. runBatch applies each run's entries, calls the hooks to
 * simulate, and rewrites the output file after every completed run; EntryRestore puts the entries
 * back on every exit. runBatchInWorkers shares the run range among worker processes that write
 * part files, makes the last run itself and merges the parts only when everything succeeded.
 */
#include "automation/BatchSweep.h"

#include <cmath>
#include <filesystem>
#include <thread>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "engine/quality/RunPreparation.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "automation/SeriesWorkers.h"

namespace corvane::automation {
namespace {

// Indexed by the sweep variable number v, so the order must match kSweepTemperature through
// kSweepPH.
constexpr const char* kRowTitles[kBatchInputCount] = {"Wastewater temperature", "Wastewater COD",
                                                      "Total flow in the network", "Per capita flow rate",
                                                      "Wastewater pH"};
// The twelve default-concentration entries whose sum is the default COD.
constexpr std::array<int, 12> kDefaultCODEntries = {163, 164, 165, 177, 178, 179, 180, 181, 182, 183, 184, 185};

// One COD person-equivalent: 120 g COD per day.
constexpr double kCODPerPE = 120;

// Returns a reference, so callers both read and set the mean of parameter entry k.
double& entryValue(int k) { return model::ParSetRecord.Entries[static_cast<std::size_t>(k)].Mean; }

// The twelve organic fractions summed into one COD value per state.
double organicCOD(const model::VarParCstartType& v) {
    return v.SF + v.SA + v.SH2 + v.XHw + v.XHsulf + v.XHferm + v.XMA + v.XMH + v.XSf + v.XSm + v.XSs + v.XSi;
}

// The given separator is tried first, then '.', so with a comma separator both "2,5" and "2.5"
// give 2.5. Infinite or NaN results are refused.
bool parseCell(const std::string& text, char sep, double& out) {
    return (base::parseNumber(text, sep, out) || (sep != '.' && base::parseNumber(text, '.', out))) &&
           std::isfinite(out);
}

// Zero, negative, NaN and infinite values are all undefined, which guards every division by these
// references.
bool defined(double v) { return v > 0 && std::isfinite(v); }

// A share of the increment below which a value counts as the end value.
constexpr double kEndTolerance = 1e-9;

} // namespace

BatchEntryValues batchEntryValues() {
    BatchEntryValues v{};
    // Index i of the array holds the entry kBatchEntries[i]; planBatch relies on 0 temperature, 1
    // pH, 2 COD factor, 3 flow factor.
    for (std::size_t i = 0; i < kBatchEntries.size(); ++i) v[i] = entryValue(kBatchEntries[i]);
    return v;
}

void setBatchEntryValues(const BatchEntryValues& values) {
    for (std::size_t i = 0; i < kBatchEntries.size(); ++i) entryValue(kBatchEntries[i]) = values[i];
}

BatchReference batchReference() {
    BatchReference ref;
    const auto& setup = model::ProjectSetupRecord;
    // Q0 sums the intake of the first column over the nodes that have rows in NodeVaried.
    if (model::NodeVaried.columns() > 0)
        for (std::size_t n = 0; n < setup.nNodes && n < model::NodeVaried.size(); ++n)
            ref.Q0 += model::NodeVaried[n][0].QwIntake;
    // The run's source water holds the drawn composition times the run's
    // CODFactor: divided by it, the load is that of ModifyCOD 1, whatever the
    // last run's factor was. Before any run the converted composition serves.
    // A run that drew nothing keeps no array: its entries are computed here.
    const bool storedWhole = model::runSource.columns() > 0;
    const bool runSourceReady = (storedWhole || model::runSourceBasis.byPipe) && defined(model::CODFactor);
    engine::SourceWaterWork work;
    if (model::VarParCstart.columns() > 0)
        for (std::size_t p = 0; p < setup.nPipes && p < model::VarParCstart.size(); ++p) {
            const auto& given = model::VarParCstart[p][0];
            // With a stored array, only pipes within its size read from the run; the others fall
            // back to the given composition.
            const bool fromRun = runSourceReady && (!storedWhole || p < model::runSource.size());
            const double cod =
                fromRun ? organicCOD(engine::runSourceEntry(work, static_cast<std::uint32_t>(p), 0,
                                                            engine::SourceRead::OneEntry)) /
                              model::CODFactor
                        : organicCOD(given);
            // The flow always comes from VarParCstart, even when the COD comes from the run
            // source.
            ref.L0 += given.Qw * cod;
        }
    // 86400 seconds per day turns the load into a daily load. Example: L0 = 1.5 gives 1.5 × 86400
    // / 120 = 1080 PE.
    ref.PE = ref.L0 * 86400 / kCODPerPE;
    // With Q0 = 0.003 and 1080 PE, q0 = 0.003 × 86400 / 1080 = 0.24. Without defined PE it is 0,
    // which planBatch then refuses for a flow-per-PE sweep.
    ref.q0 = defined(ref.PE) ? ref.Q0 * 86400 / ref.PE : 0.0;
    for (const int k : kDefaultCODEntries) ref.C0 += entryValue(k);
    ref.T0 = entryValue(kEntryT);
    ref.pH0 = entryValue(kEntryDefaultPH);
    return ref;
}

BatchReferenceLabels batchReferenceLabels(const BatchReference& ref, double entryT, double entryPH, char sep) {
    BatchReferenceLabels l;
    const auto fixedOrDash = [&](bool ok, double v, int decimals) {
        return ok ? base::formatFixed(v, decimals, sep) : std::string("-");
    };
    l.temperature = "T = " + base::formatFixed(entryT, 1, sep);
    // The flow-weighted mean concentration: L0 1.5 over Q0 0.003 shows 500.0. A dash is shown when
    // Q0 would divide by zero.
    l.cod = "COD = " + fixedOrDash(defined(ref.Q0), ref.L0 / ref.Q0, 1);
    l.flow = "Flow = " + base::formatFixed(ref.Q0, 4, sep);
    l.flowPerPE = "Flow/COD-PE = " + fixedOrDash(defined(ref.PE), ref.q0, 4);
    l.pH = "pH = " + base::formatFixed(entryPH, 2, sep);
    l.personEquivalents = "COD-PE in the catchment = " + base::formatFixed(ref.PE, 0, sep);
    return l;
}

std::string batchInputLabel(std::uint8_t BatchVariable, double value, char sep) {
    switch (BatchVariable) {
    case kSweepTemperature: return "T = " + base::formatFixed(value, 1, sep);
    case kSweepCOD: return "COD = " + base::formatFixed(value, 1, sep);
    case kSweepFlow: return "Flow = " + base::formatFixed(value, 4, sep);
    case kSweepFlowPerPE: return "Flow/PE = " + base::formatFixed(value, 4, sep);
    // The pH and any other variable number.
    default: return "pH = " + base::formatFixed(value, 2, sep);
    }
}

BatchPlan planBatch(const std::array<BatchRange, kBatchInputCount>& rows, const BatchReference& ref,
                    const BatchEntryValues& before, char sep) {
    BatchPlan plan;
    for (std::uint8_t v = 0; v < kBatchInputCount; ++v) {
        const BatchRange& row = rows[v];
        if (!row.ticked) continue;
        std::array<double, 3> x{};
        bool cellsOk = true;
        for (std::size_t c = 0; c < 3; ++c)
            if (!parseCell(row.cells[c], sep, x[c])) {
                plan.messages.push_back("The content of the cell " + row.cells[c] + " is not a real number");
                cellsOk = false;
            }
        if (!cellsOk) continue;
        double start = x[0], end = x[1];
        const double inc = x[2];
        // Reversed bounds are swapped, so every sweep climbs from the smaller value.
        if (start > end) std::swap(start, end);
        // An increment that does not step towards the end would repeat runs
        // without end.
        if (!(inc > 0)) {
            plan.messages.push_back("The increment " + row.cells[2] + " of \"" + kRowTitles[v] +
                                    "\" must be above 0");
            continue;
        }
        // Temperature and pH also get a reference here, but it is only checked for the three
        // factor sweeps.
        const double reference = v == kSweepCOD ? ref.C0 : v == kSweepFlow ? ref.Q0 : ref.q0;
        if ((v == kSweepCOD || v == kSweepFlow || v == kSweepFlowPerPE) && !defined(reference)) {
            const char* why = v == kSweepCOD    ? "the default COD of the wastewater is 0"
                              : v == kSweepFlow ? "the total flow in the network is 0"
                                                : "the flow per COD-PE is not defined (no inflow or no COD load)";
            plan.messages.push_back(std::string("\"") + kRowTitles[v] + "\" cannot be swept: " + why);
            continue;
        }
        // The COD factor is the inverse of the flow factor below, so a start of 0 would divide by
        // zero.
        if (v == kSweepFlowPerPE && !(start > 0)) {
            plan.messages.push_back(std::string("\"") + kRowTitles[v] + "\" needs a start value above 0");
            continue;
        }
        std::vector<BatchRun> sweep;
        double value = start; // temperature and pH: the entry, growing by repeated addition
        for (int s = 0;; ++s) {
            // At the cap the whole sweep is dropped rather than cut short, and the message then
            // clears every run of the plan.
            if (s >= kMaxSweepRuns) {
                sweep.clear();
                plan.messages.push_back(std::string("\"") + kRowTitles[v] +
                                        "\" needs more than 256 runs (the start value and 255 increments)");
                break;
            }
            BatchRun r;
            r.BatchVariable = v;
            r.step = s;
            // The factor sweeps compute start + s × inc anew for each step, so no addition error
            // builds up; temperature and pH use the running sum.
            r.value = (v == kSweepTemperature || v == kSweepPH) ? value : start + s * inc;
            r.entries = before;
            switch (v) {
            case kSweepTemperature: r.entries[0] = r.value; break;
            case kSweepPH: r.entries[1] = r.value; break;
            // Example: 600 swept against C0 500 gives a COD factor of 1.2.
            case kSweepCOD: r.entries[2] = r.value / ref.C0; break;
            case kSweepFlow: r.entries[3] = r.value / ref.Q0; break;
            default:
                // The flow is scaled and the concentration by its inverse, so the load and the PE
                // stay put while flow per PE becomes the value. Example: q0 0.24 and value 0.36
                // give a flow factor of 1.5 and a COD factor of 0.6667.
                r.entries[3] = r.value / ref.q0;
                r.entries[2] = 1 / r.entries[3];
                r.BatchFlowPerPE = r.value;
                break;
            }
            sweep.push_back(r);
            value += inc;
            const double next = (v == kSweepTemperature || v == kSweepPH) ? value : start + (s + 1) * inc;
            // An end reached in decimal but missed by the binary sum (0.1 to
            // 0.3 by 0.1) is still run.
            if (next > end + kEndTolerance * inc) {
                // Marks a sweep that reached its end value; runBatch reports such sweeps as
                // completed.
                sweep.back().lastOfSweep = true;
                break;
            }
        }
        plan.runs.insert(plan.runs.end(), sweep.begin(), sweep.end());
    }
    // A single message anywhere empties the whole plan, so no partial batch is run.
    if (!plan.ok()) plan.runs.clear();
    return plan;
}

BatchInputCell batchInputCell(const BatchRun& run, const BatchReference& ref) {
    BatchInputCell cell;
    cell.BatchVariable = run.BatchVariable;
    switch (run.BatchVariable) {
    case kSweepTemperature: cell.value = run.entries[0]; break;
    // The COD written to the result is the factor times C0, which gives back the swept value.
    case kSweepCOD: cell.value = run.entries[2] * ref.C0; break;
    case kSweepFlow: {
        double q = 0;
        // The flow is summed anew from NodeVaried at result time and then multiplied by the run's
        // flow factor.
        if (model::NodeVaried.columns() > 0)
            for (std::size_t n = 0; n < model::ProjectSetupRecord.nNodes && n < model::NodeVaried.size(); ++n)
                q += model::NodeVaried[n][0].QwIntake;
        cell.value = q * run.entries[3];
        break;
    }
    case kSweepFlowPerPE: cell.value = run.BatchFlowPerPE; break;
    default: cell.value = run.entries[1]; break;
    }
    return cell;
}

namespace {

// Puts the entries from before the batch back however the batch ends.
class EntryRestore {
public:
    EntryRestore() : m_before(batchEntryValues()) {}
    ~EntryRestore() { setBatchEntryValues(m_before); }
    EntryRestore(const EntryRestore&) = delete;
    EntryRestore& operator=(const EntryRestore&) = delete;

private:
    BatchEntryValues m_before;
};

} // namespace

BatchOutcome runBatch(const BatchPlan& plan, const BatchReference& ref, LengthStatistics& stats,
                      const BatchOptions& options, const BatchHooks& hooks) {
    BatchOutcome outcome;
    const EntryRestore restore;
    std::string text = batchHeaderLine(options.batchPipeNames);
    // Writing the header replaces any earlier file. After that the whole text is rewritten after
    // each completed run, so the file always holds every finished line.
    base::writeFileAtomic(options.file, text, base::LinkAtName::Follow);
    const int total = static_cast<int>(plan.runs.size());
    const int first = std::max(options.first, 1);
    // Run numbers count from 1. Example: first 3 and count 2 out of 10 runs give runs 3 and 4.
    const int last = options.count ? std::min(total, first + *options.count - 1) : total;
    for (int j = first; j <= last; ++j) {
        const BatchRun& run = plan.runs[static_cast<std::size_t>(j - 1)];
        // After Terminate each later sweep makes only its start value.
        if (outcome.terminated && run.step > 0) continue;
        setBatchEntryValues(run.entries);
        hooks.showValue(run);
        const bool completedRun = hooks.runOnce(run, j);
        // Counts every attempted run, whether or not it completed and produced a line.
        ++outcome.performed;
        if (completedRun) {
            findPipeLengths(stats, options.lengths);
            text += batchLine(stats, batchInputCell(run, ref), options.BatchPipes, options.sep);
            base::writeFileAtomic(options.file, text, base::LinkAtName::Follow);
            ++outcome.lines;
        }
        // A sweep counts as completed once its last run was attempted, even if that run did not
        // complete.
        if (run.lastOfSweep) outcome.completed[run.BatchVariable] = true;
        if (!outcome.terminated && hooks.terminateRequested()) outcome.terminated = true;
    }
    return outcome;
}

std::string batchFileName() {
    return base::joinPath(base::folderOfPath(model::ProjectSetupRecord.NetworkFileName.utf8()),
                          "Batch_Simulations.txt");
}

// The first CRLF-terminated line of each part is its header, and every part must match the first.
// The bodies are joined in the order of the list. Returns an empty string on success, otherwise
// the error text.
std::string mergeBatchParts(const std::string& out, const std::vector<std::string>& parts) {
    std::string header, body;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string text;
        try {
            text = base::readWholeFile(parts[i]);
        } catch (const std::exception& e) {
            return e.what();
        }
        const std::size_t eol = text.find("\r\n");
        if (eol == std::string::npos) return parts[i] + ": no header line";
        const std::string partHeader = text.substr(0, eol + 2);
        if (i == 0)
            header = partHeader;
        else if (partHeader != header)
            return parts[i] + ", line 1: the header differs from that of " + parts[0];
        body += text.substr(eol + 2);
    }
    if (parts.empty()) return "no parts to merge";
    try {
        base::writeFileAtomic(out, header + body, base::LinkAtName::Follow);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace corvane::automation

namespace corvane::automation {

BatchOutcome runBatchInWorkers(const BatchPlan& plan, const BatchReference& ref, LengthStatistics& stats,
                               const BatchOptions& options, const BatchHooks& hooks, int workers,
                               const BatchWorkerArgs& workerArgs, std::string& failure) {
    const int total = static_cast<int>(plan.runs.size());
    const int first = std::max(options.first, 1);
    const int last = options.count ? std::min(total, first + *options.count - 1) : total;
    // With a single worker, or only one run in range, everything runs in this process.
    if (workers <= 1 || last <= first) return runBatch(plan, ref, stats, options, hooks);
    // The workers share the runs from first to last - 1; this process keeps the last run.
    const std::vector<RunBlock> blocks = splitRuns(first, last - 1, workers);
    const std::string partBase = options.file + ".part";
    std::vector<std::vector<std::string>> argLists;
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        parts.push_back(partBase + std::to_string(i + 1));
        argLists.push_back(workerArgs(blocks[i].first, blocks[i].count, parts.back()));
    }
    std::vector<int> codes;
    // The worker processes are started from a separate thread so that this process's own run
    // proceeds at the same time; codes is read only after the join.
    std::thread coordinator([&] { codes = runProcesses(ownExecutable(), argLists, workers); });
    BatchOptions own = options;
    own.first = last;
    own.count = 1;
    own.file = partBase + "last";
    // This process's part is listed last, so its line ends up after all the worker blocks in the
    // merged file.
    parts.push_back(own.file);
    BatchOutcome outcome;
    std::string ownFailure;
    try {
        outcome = runBatch(plan, ref, stats, own, hooks);
    } catch (const std::exception& e) {
        ownFailure = e.what();
    }
    coordinator.join();
    // A failure in this process's own run blocks the merge, just as a failed worker does.
    bool workersDone = ownFailure.empty();
    if (!ownFailure.empty()) failure = ownFailure;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == 0) {
            // A successful worker's whole block is counted as performed.
            outcome.performed += blocks[i].count;
        } else {
            workersDone = false;
            failure = "The worker of runs " + std::to_string(blocks[i].first) + " to " +
                      std::to_string(blocks[i].first + blocks[i].count - 1) + " failed (exit code " +
                      std::to_string(codes[i]) + ").";
        }
    }
    // Without success everywhere, no merged file is written at options.file.
    if (workersDone) {
        const std::string mergeError = mergeBatchParts(options.file, parts);
        if (!mergeError.empty()) failure = mergeError;
    }
    // The part files are removed in every case, and errors from the removal are ignored.
    for (const auto& part : parts) {
        std::error_code ec;
        std::filesystem::remove(part, ec);
    }
    // The sweeps whose last value lay in a worker's block were completed there.
    if (workersDone)
        for (int j = first; j <= last; ++j) {
            const BatchRun& run = plan.runs[static_cast<std::size_t>(j - 1)];
            if (run.lastOfSweep) outcome.completed[run.BatchVariable] = true;
        }
    return outcome;
}

} // namespace corvane::automation
