#pragma once
// Batch sweeps: the model run again and again while one input at a time
// (wastewater temperature, COD, total flow, flow per person-equivalent, pH)
// steps from a start value to an end value, each run followed by the length
// statistics and one line of "Batch_Simulations.txt".
//
// The whole batch is planned before its first run (every value, every
// parameter entry of every run), so that its runs are independent: each run
// reloads the inputs and is seeded on its own, and a block of runs can be
// computed in another process. The four parameter entries a batch writes
// hold their values from before the batch again on every exit.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "automation/LengthStatistics.h"

namespace corvane::automation {

// BatchVariable: the input being swept.
enum BatchInputNo : std::uint8_t { kSweepTemperature = 0, kSweepCOD, kSweepFlow, kSweepFlowPerPE, kSweepPH };
inline constexpr int kBatchInputCount = 5;
inline constexpr std::uint8_t kNoBatchInput = 255;
// A sweep makes its start value and at most 255 increments.
inline constexpr int kMaxSweepRuns = 256;

// The parameter entries a batch writes.
inline constexpr int kEntryT = 71;
inline constexpr int kEntryDefaultPH = 204;
inline constexpr int kEntryModifyCOD = 205;
inline constexpr int kEntryModifyQ = 206;
inline constexpr std::array<int, 4> kBatchEntries = {kEntryT, kEntryDefaultPH, kEntryModifyCOD, kEntryModifyQ};

// The values of entries 71, 204, 205 and 206, in that order.
using BatchEntryValues = std::array<double, 4>;
BatchEntryValues batchEntryValues();
void setBatchEntryValues(const BatchEntryValues& values);

// The reference quantities, from the arrays as the last run left them (step 0).
struct BatchReference {
    double Q0 = 0;  // total inflow, m3/s
    double L0 = 0;  // COD load at ModifyCOD 1, g COD/s
    double PE = 0;  // person-equivalents (120 g COD per day each)
    double q0 = 0;  // flow per person-equivalent, m3/PE/d
    double C0 = 0;  // the default COD: the twelve default-concentration entries, g/m3
    double T0 = 0;  // entry 71
    double pH0 = 0; // entry 204
};
BatchReference batchReference();

// The labels of the window beside the five inputs and the person-equivalents;
// a value that is not defined (a zero flow or load) shows "-".
struct BatchReferenceLabels {
    std::string temperature, cod, flow, flowPerPE, pH, personEquivalents;
};
BatchReferenceLabels batchReferenceLabels(const BatchReference& ref, double entryT, double entryPH, char sep);

// The label of one input at a value ("T = 10,0").
std::string batchInputLabel(std::uint8_t BatchVariable, double value, char sep);

// A ticked input's grid row: start, end and increment as typed.
struct BatchRange {
    bool ticked = false;
    std::array<std::string, 3> cells;
};

// One run of a batch.
struct BatchRun {
    std::uint8_t BatchVariable = 0;
    int step = 0;                  // s: 0 for the sweep's first run
    double value = 0;              // the input's value of this step
    BatchEntryValues entries{};    // entries 71, 204, 205, 206 at this run
    double BatchFlowPerPE = 0;     // the flow per PE of a flow-per-PE sweep
    bool lastOfSweep = false;      // the sweep's last value
};

// "Run" with no input ticked: no run is made and no file written.
inline constexpr const char* kNoInputTickedMessage =
    "No input is ticked: the batch made no run and wrote no file. Tick the inputs to vary, then press Run.";

struct BatchPlan {
    std::vector<BatchRun> runs;
    std::vector<std::string> messages; // one per refused cell or sweep
    bool ok() const { return messages.empty(); }
};

// The runs of a batch from the rows of the ticked inputs, in the order
// temperature, COD, flow, flow per PE, pH. Temperature and pH values grow by
// repeated addition of the increment, the others are start + s × increment;
// a start above the end is swapped with it; the last value is the last one
// not above the end (by more than a billionth of the increment, so that an
// end reached in decimal is run). Refused (a message each, no run): a cell that is no
// number, an increment not above 0, a sweep of more than 256 runs, and a COD,
// flow or flow-per-PE sweep whose reference value is 0. Every run carries the
// entries from before the batch except the swept ones.
BatchPlan planBatch(const std::array<BatchRange, kBatchInputCount>& rows, const BatchReference& ref,
                    const BatchEntryValues& before, char sep);

// The value a line shows for the input of `run`, from the model arrays after
// the run (the flow: the node inflows of step 0 times entry 206).
BatchInputCell batchInputCell(const BatchRun& run, const BatchReference& ref);

// What the batch calls.
struct BatchHooks {
    // One complete run with the plan's entries set (run j of the plan, from
    // 1). Returns false when the run was cut short or did not start.
    std::function<bool(const BatchRun& run, int j)> runOnce;
    // TerminateBatch, read after each run.
    std::function<bool()> terminateRequested = [] { return false; };
    // The input's label at the value set.
    std::function<void(const BatchRun& run)> showValue = [](const BatchRun&) {};
};

struct BatchOptions {
    LengthOptions lengths;
    std::vector<int> BatchPipes;               // pipe indexes
    std::vector<std::string> batchPipeNames;   // as the list shows them
    std::string file;                          // the batch file
    char sep = '.';
    int first = 1;                             // run j of the plan computed first
    std::optional<int> count;                  // runs computed (none: to the end)
};

struct BatchOutcome {
    int performed = 0;     // runs made
    int lines = 0;         // lines written
    bool terminated = false;
    std::array<bool, kBatchInputCount> completed{}; // sweeps whose last value was run (their boxes are unticked)
};

// Runs runs first..first+count-1 of the plan: the file is created anew with
// its header, then per run the entries are set, the run made, and, unless it
// was cut short, the statistics and its line written (the file rewritten
// whole after every line). After Terminate the current sweep makes no more
// runs and each later sweep only its start value. The entries from before the
// batch are restored on every exit, a failed write included (which throws
// base::FileError naming the file).
BatchOutcome runBatch(const BatchPlan& plan, const BatchReference& ref, LengthStatistics& stats,
                      const BatchOptions& options, const BatchHooks& hooks);

// "Batch_Simulations.txt" in the folder of the network text file.
std::string batchFileName();

// Rebuilds a batch file from parts written by blocks of one batch: the same
// header in every part, written once, then every part's lines in the order
// given. Returns an empty text on success, else the reason naming the file.
std::string mergeBatchParts(const std::string& out, const std::vector<std::string>& parts);

} // namespace corvane::automation

namespace corvane::automation {

// The arguments of a worker process of this program that computes runs
// first..first+count-1 of the same batch into `partFile`.
using BatchWorkerArgs = std::function<std::vector<std::string>(int first, int count, const std::string& partFile)>;

// The batch's runs first..last in `workers` processes: runs first..last-1 in
// blocks of consecutive runs by workers of this program, run `last` here (so
// that the model arrays end as after the serial batch), the parts merged in
// batch order into options.file: byte for byte the serial batch's file.
// Failures (a worker's exit code, the merge) go to `failure`; the outcome
// counts the runs of the blocks that succeeded.
BatchOutcome runBatchInWorkers(const BatchPlan& plan, const BatchReference& ref, LengthStatistics& stats,
                               const BatchOptions& options, const BatchHooks& hooks, int workers,
                               const BatchWorkerArgs& workerArgs, std::string& failure);

} // namespace corvane::automation
