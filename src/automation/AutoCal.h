#pragma once
// The automatic calibration: one parameter of the model fitted to measured
// values at chosen pipes (the calibration targets, CalTargets) by repeating
// complete network runs, each with another value of the parameter.
//
// The search keeps three trial values P0 < P1 < P2 (for a negative starting
// value P0 > P2), starting at 0.8 V, V and 1.2 V around the parameter's
// value V, and moves or narrows this bracket towards the smallest error
// between simulated and measured values. Methods 0 and 1 measure a trial
// value by the weighted sum of |target - simulated|^x and look for the
// smallest sum; method 2 takes the weighted sum of (simulated - target) and
// looks for the value at which it changes sign. Only the points a rule has
// moved are run again.
//
// The command ends when the user stops it (RunAborted during a run), after
// the single run of "Run model once", when the run limit is reached, or when
// the rules leave no new value to try; the parameter then keeps the best
// value found (the trial value with the smallest error of a completed run,
// or the starting value when no run completed), in memory and in the
// parameter file. A cut-short run's trial value is never kept.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/quality/EngineHost.h"
#include "engine/quality/RunContext.h"
#include "automation/TrialRun.h"
#include "model/ParSetRecord.h"

namespace corvane::engine {

// ---- The parameters -------------------------------------------------------------

// One calibratable parameter, by the dialog's item index (AutoCalWhatToCal).
struct CalibratedParameter {
    std::string_view caption; // the dialog's item
    std::string_view key;     // the parameter entry's key (its value is the one calibrated)
    // The trial value is also written to the run's working value. For CDrag
    // this is the run's drag coefficient, which applying the parameter set
    // does not set.
    bool setsWorkingValue;
};
inline constexpr std::size_t kCalibratedParameterCount = 17;
extern const std::array<CalibratedParameter, kCalibratedParameterCount> kCalibratedParameters;

// The value of calibratable parameter `item` (the entry's stored value).
double calibratedValue(std::size_t item);
// Writes `value` into the entry of parameter `item` and, where the table
// says so, into its working value.
void setCalibratedValue(std::size_t item, double value);

// The half-width of the first bracket around a starting value of 0, where a
// relative step would give three equal points: a tenth of the range between
// the entry's bounds (Max - Min), or 0.1 when the bounds give no range.
double zeroStartStep(const model::ParameterEntry& entry);

// ---- The targets -------------------------------------------------------------------

// The six target quantities of a pipe in the first time step: total sulfide
// (SH2Sdisw + XFeS), dissolved sulfide (SH2Sdisw), H2S in the sewer air in
// ppm (pH2Sg x 1e6) and the pH at the chosen end (upstream: the stored inlet
// state, VarParCstartPlot; downstream: the outlet entry 0 of VarParEnd), and
// the mean and the largest (not below 0) SurfaceCorrosion over the pipe's
// profile points, whichever end. Point i of GasWater is taken while
// i x dx <= Length + dx / 10 (dx the reach length of step 0), point 0
// always, and never beyond the points the pipe holds.
using TargetQuantities = std::array<double, 6>;
TargetQuantities simulatedTargetQuantities(std::uint32_t pipe, bool upstreamEnd);

// The text of a simulated value in the target grid: fixed-point with 3
// decimals and at most 12 significant digits, the system's number format.
std::string calGridText(double value);
// The grid columns of the six quantities.
inline constexpr std::array<int, 6> kCalGridColumns{5, 7, 9, 11, 13, 15};

// ---- The search ------------------------------------------------------------------------

// The bracket of the search: the three trial values, whether each has been
// run since it last moved, their error sums, and per target row the
// simulated quantity at each of them.
struct CalSearch {
    std::array<double, 3> points{};
    std::array<bool, 3> evaluated{};
    std::array<double, 3> errors{};
    std::vector<std::array<double, 3>> simulated;
};

// A point that takes another point's value takes its simulated values and
// whether it has been run with them; a point with a new value is to be run.
//
// The rules of methods 0 and 1, made one after the other on the same errors;
// each that holds moves the points as the ones before left them:
// 1. E0 >= E1 and E2 >= E1: narrow around the middle, P0 := (P0 + P1) / 2,
//    P2 := (P1 + P2) / 2; points 0 and 2 lose their simulated values and are
//    to be run.
// 2. E0 >= E1 >= E2: shift up by d = P2 - P1; the simulated values move down
//    one place; point 2 is to be run.
// 3. E2 >= E1 >= E0: shift down by d = P1 - P0; the simulated values move up
//    one place; point 0 is to be run.
// (So three equal errors narrow the bracket to a quarter of its width around
// the middle point, which keeps its values.)
// 4. E1 >= E0 and E1 >= E2: as rule 1.
void moveBracketByDistance(CalSearch& s);

// The rules of method 2 (the sign of the signed error sums), h = (P2 - P0) / 2:
// - all three errors below 0, or all above 0: with |E0| > |E1| > |E2| shift
//   up by h, with |E0| < |E1| < |E2| shift down by h;
// - otherwise h := h / 2, then, on the same errors, E0 x E1 < 0 narrows into
//   the lower half (P2 := P1, P1 := P1 - h) and E1 x E2 < 0 into the upper
//   half (P0 := P1, P1 := P1 + h); point 1 is to be run.
void moveBracketBySign(CalSearch& s);

// The first point that is to be run, or -1 when all three have been run.
int nextPointToRun(const CalSearch& s);

// ---- The command ---------------------------------------------------------------------------

// What the calibration shows in its dialog; the auto-calibration window
// implements it. A view that shows nothing is a valid view.
class AutoCalView {
public:
    virtual ~AutoCalView() = default;
    // DataStringGrid: cell (column, row) := text.
    virtual void setGridCell(int /*column*/, int /*row*/, const std::string& /*text*/) {}
    // NoItLabel: "Iteration runs: " and the number of runs made.
    virtual void setIterationText(const std::string& /*text*/) {}
    // The stochastic-run window's ProgressBar1.
    virtual void setStochasticProgress(int /*position*/) {}
    // The parameter list and the two error labels (the dialog's refresh).
    virtual void refreshParameters() {}
};

// ---- Trials in other processes ------------------------------------------------------------

// The trial values a bracket rule leaves to run are independent runs (each
// starts from the converted flows), so all but the first can be made at the
// same time in worker processes while this process makes the first. Their
// results are then taken in the order the serial search would have made
// them, so the calibration's files are those of the serial search.

// One trial as the serial search would make it: the trial value, the value
// the parameter held before it (the one the set of parameters is applied
// with first), RunNumber as the run finds it, and its try number (from 1).
struct CalTrialRequest {
    double value = 0;
    double previousValue = 0;
    std::uint32_t runNumber = 0;
    int tryNo = 1;
};

// What a completed trial hands back: the six quantities of every target row
// (zeros for a row not included), the line it adds to the flow-variation
// output (flow-variation projects) and the rows it adds to the iteration
// output (steady projects writing it).
struct CalTrialResult {
    std::vector<TargetQuantities> quantities;
    std::string flowVariationLine;
    std::string iterationRows;
};

// Trials made elsewhere while the calibration makes its own.
class CalTrialWorkers {
public:
    virtual ~CalTrialWorkers() = default;
    // Starts the trials; they run while the caller goes on.
    virtual void start(const std::vector<CalTrialRequest>& requests) = 0;
    // Waits for the trials started, keeping `host` live and passing on the
    // stop flags (StopRun: the runs under way finish; RunAborted: they are
    // cut short). A result per request, in request order; none for a trial
    // that did not complete.
    virtual std::vector<std::optional<CalTrialResult>> finish(EngineHost& host) = 0;
};

// The largest number of runs of one calibration when the caller sets none.
inline constexpr int kDefaultCalibrationRunLimit = 200;

struct AutoCalOptions {
    int maxRuns = kDefaultCalibrationRunLimit;
    // WriteIterationOutput: the stochastic row of every run goes to
    // "IterationOutput.txt" (written whole when the command ends).
    bool writeIterationOutput = false;
    // The output writers of the scenario windows, as for the run command:
    // the flow-variation output after each run of a flow-variation project
    // (the run number, from 1), and the stochastic row of a steady run.
    std::function<void(int run)> writeFlowVariationOutput;
    std::function<void(int run, std::string& iterationText)> writeStochasticOutput;
    // Set: the trials a bracket step leaves to run beside the first are made
    // by these workers; a trial whose worker gives no result is made here
    // when its turn comes. A worker's flow-variation line reaches the output
    // through appendFlowVariationOutput (the try number, the line). The
    // model arrays then hold the last trial made in this process.
    CalTrialWorkers* workers = nullptr;
    std::function<void(int run, const std::string& line)> appendFlowVariationOutput;
};

enum class AutoCalOutcome {
    Stopped,      // stopped by the user (or after the run of "Run model once"); the parameter file written
    RunLimit,     // the run limit was reached; the parameter file written
    NoPointToRun, // the rules left no new value to try; the parameter file written
    Aborted,      // RunAborted before a run; the parameter file not written
    ValueDrawn,   // a parameter would be drawn from its distribution; refused
    Refused,      // the choices or the targets cannot be calibrated; nothing run
};

// The messages of the command.
inline constexpr std::string_view kValueDrawnMessage =
    "Some of the model parameters are set to be drawn from a distribution. This is used for stochastic modelling. "
    "Please go to the parameter value and fix all parameters. The try again to auto-calibrate.";
inline constexpr std::string_view kNoValidTargetsMessage =
    "There are no valid target pipes in the list given. Hence no autocalibration is performed";

// The automatic calibration of parameter AutoCalWhatToCal against the
// included rows of CalTargets (their pipes in AutoCalTargetPipes), with the
// target quantity AutoCalWhatToTarget, the method AutoCalFittingMethod, the
// exponent AutoCalExponent and AutoCalRunOnce. Expects what the calibration
// dialog does first: RunNumber := 0, the parameter file read, InitialiseRun,
// the network, flow and dosing loaded, the targets resolved
// (ResolveCalTargets) and host.RunStartTime set. Writes AutoCalPoints,
// AutoCalErrors, AutoCalSimulated and AutoCalMeanError for the dialog, and
// leaves StopRun set after a stop. A choice outside the lists (a parameter
// above 16, a target quantity above 5, a method above 2) and a set without
// an included target with a pipe of the network are refused with a message.
AutoCalOutcome AutoCal(EngineHost& host, AutoCalView& view, TrialRun& trial, const AutoCalOptions& options = {});
// The same with the network run (CalibrationNetworkTrial).
AutoCalOutcome AutoCal(RunContext& run, EngineHost& host, AutoCalView& view, const AutoCalOptions& options = {});

// The trial `request` of a calibration prepared as AutoCal expects it (the
// choices set, the targets resolved), made in this process as the serial
// search makes it, for a worker. `flowVariationLine` gives the line the
// flow-variation output takes after the run; the iteration rows come from
// options.writeStochasticOutput when options.writeIterationOutput is set.
// None when the run could not be made, was cut short or a parameter would
// be drawn.
std::optional<CalTrialResult> MakeCalTrial(EngineHost& host, TrialRun& trial, const CalTrialRequest& request,
                                           const AutoCalOptions& options,
                                           const std::function<std::string()>& flowVariationLine);

// What the calibration dialog does with the targets before it starts the
// calibration: AutoCalTargetPipes and AutoCalSimulated sized to
// CalTargetCount; every row's name looked up, without regard to case, in an
// index of the pipe names, the lowest pipe index of equal names giving its
// pipe. A row whose name matches no pipe is excluded, with the message
// "The target pipe " + the name in lower case + " is not in the network
// database and hence excluded from the simulations" when the name is not
// empty. CalTargetsIncluded := the included rows left afterwards (the
// divisor of the dialog's error labels). Returns whether an included row is
// left; when none is, shows kNoValidTargetsMessage.
bool ResolveCalTargets(base::MessageSink& sink);

} // namespace corvane::engine
