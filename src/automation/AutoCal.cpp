/*
 * Fits one model parameter by repeating whole network runs. Calibration::run keeps a three-point
 * bracket in a CalSearch and runs the first point not yet run through TrialRun. It reads the
 * target quantities back from the model arrays, and once all three points are run it lets the
 * bracket rules move them. The value under test lives in the parameter table entry and, for some
 * items, in a working variable as well, so setCalibratedValue precedes each run and keepBestValue
 * restores the best value at each ending. With workers set, the other open points of a bracket
 * step go to them, and their results wait in m_made until the serial order reaches their point.
 * MakeCalTrial repeats one serial step for a worker, and ResolveCalTargets maps target names to
 * pipe indices before the calibration starts.
 */
#include "automation/AutoCal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "engine/hydraulics/HydraulicsCache.h"
#include "engine/numerics/Numerics.h"
#include "engine/quality/RunCommands.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"
#include "model/ParameterTable.h"
#include "model/SortedNameList.h"
#include "project/MainCommands.h"
#include "project/ProjectFiles.h"

namespace corvane::engine {

// The array's position is the dialog's item index (AutoCalWhatToCal). The third field says whether
// setCalibratedValue also writes the trial value into the run's working value; for false it
// changes only the entry's Mean.
const std::array<CalibratedParameter, kCalibratedParameterCount> kCalibratedParameters{{
    {"H2S-formation rate, kH2S", "kH2S", true},
    {"Bulk water H2S bio-ox. rate, kSbioW", "kSbioWO2", true},
    {"Biofilm H2S ox. rate, KS_IIfoxb", "KS_IIfoxbO2", true},
    {"Growth rate of sulfide oxidizers, water", "myH2Sw", true},
    {"ThauZero for gravity mains", "tauZeroGrav", false},
    {"ThauMonod for gravity mains", "KtauGrav", false},
    {"ThauZero for force mains", "tauZeroForce", false},
    {"ThauMonod for force mains", "KtauForce", false},
    {"Concrete uptake rate of H2Sg, kaConcrete", "kaConcH2Suptake", true},
    {"Plastic uptake rate of H2Sg, fPlast", "fPlastH2Suptake", true},
    {"Liquid-gas drag coefficient", "CDrag", true},
    {"pH at the source of wastewater", "defaultpH", false},
    {"CO2 of the sewer gas at the source", "defaultpCO2g", false},
    {"a in kCorrEffic=a*exp(-b*x)+c*exp(-d*x)", "kCorr_a", false},
    {"b in kCorrEffic=a*exp(-b*x)+c*exp(-d*x)", "kCorr_b", false},
    {"c in kCorrEffic=a*exp(-b*x)+c*exp(-d*x)", "kCorr_c", false},
    {"d in kCorrEffic=a*exp(-b*x)+c*exp(-d*x)", "kCorr_d", false},
}};

namespace {

// Looks the entry up by its key on every call. kCalibratedParameters.at throws std::out_of_range
// for an item of 17 or more, before any lookup.
model::ParameterEntry& calibratedEntry(std::size_t item) {
    const int index = model::parameterIndex(kCalibratedParameters.at(item).key);
    return model::ParSetRecord.Entries[static_cast<std::size_t>(index)];
}

// The simulated quantity `what` of a pipe end's stored state.
template <class State>
TargetQuantities endQuantities(const State& s) {
    // Fills the first four of the six quantities in the header's order; slots 4 and 5 stay 0 here
    // and are filled from the corrosion profile by simulatedTargetQuantities.
    return {s.SH2Sdisw + s.XFeS, s.SH2Sdisw, s.pH2Sg * 1e6, s.pH, 0.0, 0.0};
}

} // namespace

// Reads the entry's Mean, the stored value, not the working value the run uses.
double calibratedValue(std::size_t item) { return calibratedEntry(item).Mean; }

// The entry's Mean is always written; the working value only for items flagged true. CDrag has its
// own global, which applying the parameter set does not set, so it is written directly. For the
// other flagged items, a null pointer from workingVariable leaves only the entry changed.
void setCalibratedValue(std::size_t item, double value) {
    const CalibratedParameter& p = kCalibratedParameters.at(item);
    calibratedEntry(item).Mean = value;
    if (!p.setsWorkingValue) return;
    if (p.key == "CDrag") {
        model::CDrag = value;
    } else if (double* working = model::workingVariable(model::parameterIndex(p.key))) {
        *working = value;
    }
}

// Example: Min 0 and Max 5 give a range of 5 and a step of 0.5, so the first bracket is -0.5, 0,
// 0.5, and the negative point is raised to 0 before it runs. Infinite or NaN bounds, or Max <=
// Min, give the fixed step 0.1.
double zeroStartStep(const model::ParameterEntry& entry) {
    const double range = entry.Max - entry.Min;
    return std::isfinite(range) && range > 0 ? 0.1 * range : 0.1;
}

TargetQuantities simulatedTargetQuantities(std::uint32_t pipe, bool upstreamEnd) {
    TargetQuantities q = upstreamEnd ? endQuantities(model::VarParCstartPlot[pipe][0])
                                     : endQuantities(model::VarParEnd[pipe][0]);
    // GasWater.at throws for a pipe beyond its points; the PipeFlowPar, VarParEnd and
    // VarParCstartPlot indexings are not checked.
    const auto& points = model::GasWater.at(pipe);
    const double dx = model::PipeFlowPar[pipe][0].dx;
    const double length = model::PipeLayout.at(pipe).Length;
    double sum = 0, largest = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Point 0 is always taken. Example: with dx = 10 and Length = 95 the limit is 96, so point
        // 9 (90) is taken and point 10 (100) ends the loop, giving ten points. The negated
        // comparison also ends the loop when dx or Length is NaN.
        if (i > 0 && !(static_cast<double>(i) * dx <= length + dx / 10)) break;
        const double c = points[i].SurfaceCorrosion;
        sum += c;
        largest = std::max(largest, c);
        ++count;
    }
    // A pipe with no profile points gives a mean of 0; the largest value starts at 0, so it is
    // never reported below 0.
    q[4] = count > 0 ? sum / static_cast<double>(count) : 0.0;
    q[5] = largest;
    return q;
}

std::string calGridText(double value) { return base::formatF(value, 12, 3, base::decimalSeparator()); }

// ---- The rules --------------------------------------------------------------------------

namespace {

// Point `to` takes the simulated values of point `from` and with them
// whether they come from a run; `from` < 0 clears them (the point is to be
// run). A point's values and its flag always travel together, so that when
// several rules fire in turn (ties) no point counts as run whose values were
// cleared by a rule before.
void moveSimulated(CalSearch& s, int to, int from) {
    const auto t = static_cast<std::size_t>(to);
    // Every target row moves, included or not, so a row's three columns always belong to the
    // current three points.
    for (auto& row : s.simulated) row[t] = from < 0 ? 0.0 : row[static_cast<std::size_t>(from)];
    s.evaluated[t] = from >= 0 && s.evaluated[static_cast<std::size_t>(from)];
}

void narrowAroundMiddle(CalSearch& s) {
    auto& P = s.points;
    // Example: 0.8, 1, 1.2 becomes 0.9, 1, 1.1. The middle keeps its values and its run flag; the
    // outer points must be run again.
    P[0] = (P[0] + P[1]) / 2;
    P[2] = (P[1] + P[2]) / 2;
    moveSimulated(s, 0, -1);
    moveSimulated(s, 2, -1);
}

// P0 := P1, P1 := P2, P2 := P1 + d; the simulated values move down one place.
void shiftUp(CalSearch& s, double d) {
    auto& P = s.points;
    // The order matters: point 0 copies point 1's values before point 1 is overwritten with point
    // 2's. Example: 0.8, 1, 1.2 with d = 0.2 gives 1, 1.2, 1.4, and only point 2 is to be run.
    P[0] = P[1];
    P[1] = P[2];
    P[2] = P[1] + d;
    moveSimulated(s, 0, 1);
    moveSimulated(s, 1, 2);
    moveSimulated(s, 2, -1);
}

// P2 := P1, P1 := P0, P0 := P1 - d; the simulated values move up one place.
void shiftDown(CalSearch& s, double d) {
    auto& P = s.points;
    // The mirror of shiftUp. Point 2 copies point 1 before point 1 copies point 0, and only the
    // new point 0 is to be run.
    P[2] = P[1];
    P[1] = P[0];
    P[0] = P[1] - d;
    moveSimulated(s, 2, 1);
    moveSimulated(s, 1, 0);
    moveSimulated(s, 0, -1);
}

} // namespace

void moveBracketByDistance(CalSearch& s) {
    // The rules test the same four conditions on the errors as they stood on entry. The
    // differences d are read from the points as earlier rules left them, so ties can move the
    // bracket several times in one call.
    const auto E = s.errors;
    auto& P = s.points;
    if (E[0] >= E[1] && E[2] >= E[1]) narrowAroundMiddle(s);
    if (E[0] >= E[1] && E[1] >= E[2]) shiftUp(s, P[2] - P[1]);
    if (E[1] >= E[0] && E[2] >= E[1]) shiftDown(s, P[1] - P[0]);
    if (E[1] >= E[0] && E[1] >= E[2]) narrowAroundMiddle(s);
}

void moveBracketBySign(CalSearch& s) {
    const auto E = s.errors;
    auto& P = s.points;
    // h is half the bracket's width, computed before any move. Example: 0.8, 1, 1.2 gives h = 0.2,
    // and a shift moves each point by 0.2.
    double h = (P[2] - P[0]) / 2;
    const bool allBelow = E[0] < 0 && E[1] < 0 && E[2] < 0;
    const bool allAbove = E[0] > 0 && E[1] > 0 && E[2] > 0;
    if (allBelow || allAbove) {
        const double a0 = std::fabs(E[0]), a1 = std::fabs(E[1]), a2 = std::fabs(E[2]);
        if (a0 > a1 && a1 > a2) shiftUp(s, h);
        // Errors of one sign that are neither strictly falling nor strictly rising in size move
        // nothing. All three points then stay run, and the caller ends with NoPointToRun.
        if (a0 < a1 && a1 < a2) shiftDown(s, h);
        return;
    }
    // A sign change: the new middle lies a quarter of the old width from P1. Example: errors -1,
    // -0.5, +0.5 at 0.8, 1, 1.2 make h = 0.1. Only E1 x E2 < 0 holds, giving P0 = 1 (keeping the
    // old middle's values) and P1 = 1.1 to be run. An error of exactly 0 makes both products 0, so
    // nothing moves.
    h *= 0.5;
    if (E[0] * E[1] < 0) {
        P[2] = P[1];
        P[1] = P[1] - h;
        moveSimulated(s, 2, 1);
        moveSimulated(s, 1, -1);
    }
    if (E[1] * E[2] < 0) {
        P[0] = P[1];
        P[1] = P[1] + h;
        moveSimulated(s, 0, 1);
        moveSimulated(s, 1, -1);
    }
}

// Points are run in order 0, 1, 2, which is the order the serial search and the worker requests
// both follow.
int nextPointToRun(const CalSearch& s) {
    for (int k = 0; k < 3; ++k)
        if (!s.evaluated[static_cast<std::size_t>(k)]) return k;
    return -1;
}

// ---- The command --------------------------------------------------------------------------

namespace {

// A pipe must lie below both the project's pipe count and the size of PipeLayout, since the model
// arrays are indexed by it.
bool validPipe(std::int32_t pipe) {
    return pipe >= 0 && static_cast<std::uint32_t>(pipe) < model::ProjectSetupRecord.nPipes &&
           static_cast<std::size_t>(pipe) < model::PipeLayout.size();
}

std::string shortest(double v) { return base::formatShortest(v); }

// One calibration's state over its run loop. It reads the choices and targets from the model
// globals on each use and writes the bracket back to them through publish.
class Calibration {
public:
    Calibration(EngineHost& host, AutoCalView& view, TrialRun& trial, const AutoCalOptions& options)
        : m_host(host), m_view(view), m_trial(trial), m_options(options) {}

    AutoCalOutcome run();

private:
    // Refuses choices outside the lists and targets without a pipe.
    bool choicesValid();
    // Rows whose pipe proved invalid in choicesValid have this flag cleared there, so later loops
    // skip them.
    bool included(std::size_t t) const { return static_cast<bool>(model::CalTargets[t].TargetInclude); }
    double target(std::size_t t) const { return model::CalTargets[t].cTarget[model::AutoCalWhatToTarget]; }
    double weight(std::size_t t) const { return model::CalTargets[t].TargetPweight; }
    // The distance of a simulated value from its target in the error sums of
    // methods 0 and 1.
    double distance(double simulated, double targetValue) const {
        return Power(std::fabs(targetValue - simulated), model::AutoCalExponent);
    }
    // The error of one completed run at point k, for the choice of the best
    // value: the distance sum, or the size of the signed sum for method 2.
    double runScore(int k) const;
    void computeErrors();
    void computeRunOnceErrors();
    void showRow(std::size_t t, const TargetQuantities& q);
    void publish();
    // The best value found into the parameter; `save` writes the parameter file.
    void keepBestValue(bool save);
    void end();
    void writeIterationOutput();
    // The trials the bracket leaves to run after point k, the n-th run, as
    // the serial search would make them (none without workers, in "Run model
    // once", or beyond the run limit); their points in m_besidePoints.
    std::vector<CalTrialRequest> trialsBeside(int k, int n);
    // Waits for the workers and keeps their results for their turn.
    void collectWorkers(const std::vector<CalTrialRequest>& requests);
    // The result a worker made for point k at its present value, taken.
    std::optional<CalTrialResult> takeMade(std::size_t k);
    // Whether the next point to run has a worker's result waiting.
    bool madeWaiting() const;

    EngineHost& m_host;
    AutoCalView& m_view;
    TrialRun& m_trial;
    const AutoCalOptions& m_options;

    // The item is copied from AutoCalWhatToCal once the choices are validated; m_search holds the
    // bracket that publish copies to the globals.
    std::size_t m_item = 0;
    std::size_t m_rows = 0; // the target rows: CalTargetCount, as far as CalTargets holds them
    CalSearch m_search;
    // The weighted signed sum (simulated - target) at the middle point, for the dialog's error
    // label.
    double m_meanError = 0;
    double m_bestValue = 0;
    // Starts at infinity, so the first completed run whose score is a number becomes the best.
    // Until a run completes, m_bestValue stays the starting value.
    double m_bestScore = std::numeric_limits<double>::infinity();
    std::string m_iterationText;
    // A copy of the run limit (at least 1), for trialsBeside.
    int m_maxRuns = 1;
    // Parallel to the requests of the last trialsBeside call: entry i is the bracket point request
    // i was made for.
    std::vector<std::size_t> m_besidePoints;
    // Per point: the trial value a worker ran and its result.
    std::array<std::optional<std::pair<double, CalTrialResult>>, 3> m_made;
    // A stop asked while workers ran lets the runs under way count, so their
    // results are taken in turn before the calibration stops.
    bool m_madeAfterStop = false;
};

bool Calibration::choicesValid() {
    if (model::AutoCalWhatToCal >= kCalibratedParameterCount) {
        m_host.error("The parameter chosen for the autocalibration (item " + std::to_string(model::AutoCalWhatToCal) +
                     ") is not one of the " + std::to_string(kCalibratedParameterCount) +
                     " parameters that can be calibrated. Hence no autocalibration is performed");
        return false;
    }
    if (model::AutoCalWhatToTarget >= 6) {
        m_host.error("The target chosen for the autocalibration (item " + std::to_string(model::AutoCalWhatToTarget) +
                     ") is not one of the six target quantities. Hence no autocalibration is performed");
        return false;
    }
    if (model::AutoCalFittingMethod > 2) {
        m_host.error("The calibration method (item " + std::to_string(model::AutoCalFittingMethod) +
                     ") is not one of the three methods. Hence no autocalibration is performed");
        return false;
    }
    // Rows beyond the vector CalTargets are ignored. AutoCalTargetPipes is padded with -1 so that
    // each row read here has a pipe entry, and padded rows then fail validPipe.
    m_rows = std::min<std::size_t>(model::CalTargetCount, model::CalTargets.size());
    if (model::AutoCalTargetPipes.size() < m_rows) model::AutoCalTargetPipes.resize(m_rows, -1);
    bool any = false;
    for (std::size_t t = 0; t < m_rows; ++t) {
        if (!included(t)) continue;
        if (!validPipe(model::AutoCalTargetPipes[t])) {
            model::CalTargets[t].TargetInclude = false;
            m_host.error("The target pipe " + base::asciiLower(model::CalTargets[t].TargetName.utf8()) +
                         " is not in the network database and hence excluded from the simulations");
            continue;
        }
        any = true;
    }
    if (!any) m_host.error(std::string(kNoValidTargetsMessage));
    return any;
}

double Calibration::runScore(int k) const {
    double sum = 0;
    for (std::size_t t = 0; t < m_rows; ++t) {
        if (!included(t)) continue;
        const double s = m_search.simulated[t][static_cast<std::size_t>(k)];
        // Method 2's sum keeps the signs, so over-predictions and under-predictions cancel.
        // Example: deviations +2 and -2 at weight 1 score 0.
        sum += model::AutoCalFittingMethod == 2 ? (s - target(t)) * weight(t) : distance(s, target(t)) * weight(t);
    }
    return model::AutoCalFittingMethod == 2 ? std::fabs(sum) : sum;
}

void Calibration::computeErrors() {
    auto& E = m_search.errors;
    // Methods 0 and 1 produce non-negative sums for the distance rules; method 2 produces signed
    // sums, whose signs moveBracketBySign reads.
    E.fill(0.0);
    m_meanError = 0;
    for (std::size_t t = 0; t < m_rows; ++t) {
        if (!included(t)) continue;
        const auto& sim = m_search.simulated[t];
        for (std::size_t k = 0; k < 3; ++k)
            E[k] += model::AutoCalFittingMethod == 2 ? (sim[k] - target(t)) * weight(t)
                                                      : distance(sim[k], target(t)) * weight(t);
        m_meanError += (sim[1] - target(t)) * weight(t);
    }
}

// Used only in "Run model once", where the step is 0 and all three points equal V. Only the single
// run's result in column 0 is measured, and it is reported as the middle error E1.
void Calibration::computeRunOnceErrors() {
    auto& E = m_search.errors;
    E.fill(0.0);
    m_meanError = 0;
    for (std::size_t t = 0; t < m_rows; ++t) {
        if (!included(t)) continue;
        const double s = m_search.simulated[t][0];
        E[1] += distance(s, target(t)) * weight(t);
        m_meanError += (s - target(t)) * weight(t);
    }
}

void Calibration::showRow(std::size_t t, const TargetQuantities& q) {
    for (std::size_t i = 0; i < q.size(); ++i)
        m_view.setGridCell(kCalGridColumns[i], static_cast<int>(t) + 1, calGridText(q[i]));
}

void Calibration::publish() {
    // Copies the bracket to the globals the dialog reads. It is called after each change, so a
    // refresh during processPendingEvents sees the current state.
    model::AutoCalPoints = m_search.points;
    model::AutoCalErrors = m_search.errors;
    model::AutoCalSimulated = m_search.simulated;
    model::AutoCalMeanError = m_meanError;
}

void Calibration::keepBestValue(bool save) {
    // Restores the best value into the entry and, where flagged, the working value, because the
    // last trial value is still set. A failing parameter-file write is reported and does not
    // change the outcome.
    setCalibratedValue(m_item, m_bestValue);
    if (!save) return;
    try {
        project::writeParameterFile();
    } catch (const base::FileError& e) {
        m_host.error(e.what());
    }
}

void Calibration::writeIterationOutput() {
    if (!m_options.writeIterationOutput) return;
    try {
        // The text gathered over all runs is written whole, once, at the end.
        base::writeFileAtomic(iterationOutputFileName(), m_iterationText);
    } catch (const base::FileError& e) {
        m_host.error(e.what());
    }
}

void Calibration::end() {
    writeIterationOutput();
    m_host.setPhaseText("");
    m_host.enableFlowBalanceAndTextOutput();
}

std::vector<CalTrialRequest> Calibration::trialsBeside(int k, int n) {
    std::vector<CalTrialRequest> requests;
    m_besidePoints.clear();
    // Without workers, or in "Run model once", every trial runs here.
    if (m_options.workers == nullptr || model::AutoCalRunOnce) return requests;
    // A worker's flow-variation line needs the writer's second half.
    if (model::ProjectSetupRecord.FlowVariation && m_options.writeFlowVariationOutput &&
        !m_options.appendFlowVariationOutput)
        return requests;
    double previous = m_search.points[static_cast<std::size_t>(k)];
    // count is the number of runs made once this one is done. Example: n = 3, k = 0, points 1 and
    // 2 open: the requests are {P1, P0, 3, 5} and {P2, P1, 4, 6}. A request is made only while
    // count stays below the run limit.
    int count = n + 1;
    for (std::size_t j = static_cast<std::size_t>(k) + 1; j < 3; ++j) {
        if (m_search.evaluated[j]) continue;
        if (count >= m_maxRuns) break;
        // Clipped to 0 as the loop clips a point before running it, so takeMade's exact comparison
        // can match.
        const double value = m_search.points[j] < 0 ? 0.0 : m_search.points[j];
        // RunNumber is the number of the run before (set after each run).
        requests.push_back({value, previous, static_cast<std::uint32_t>(count - 1), count + 1});
        m_besidePoints.push_back(j);
        previous = value;
        ++count;
    }
    return requests;
}

void Calibration::collectWorkers(const std::vector<CalTrialRequest>& requests) {
    // finish is called even after a stop, so the workers are always waited for before this process
    // goes on.
    std::vector<std::optional<CalTrialResult>> results = m_options.workers->finish(m_host);
    if (model::RunAborted) {
        // Abort while the workers ran: their runs were cut short; the
        // calibration stops after the runs it completed.
        model::StopRun = true;
        return;
    }
    if (model::StopRun) m_madeAfterStop = true;
    // A result counts only when it has one quantity row per target row. It is kept with the value
    // it was made for, so a point that moves before its turn does not take it.
    for (std::size_t i = 0; i < requests.size() && i < results.size(); ++i)
        if (results[i] && results[i]->quantities.size() == m_rows)
            m_made[m_besidePoints[i]].emplace(requests[i].value, std::move(*results[i]));
}

std::optional<CalTrialResult> Calibration::takeMade(std::size_t k) {
    std::optional<CalTrialResult> result;
    auto& made = m_made[k];
    // The slot is emptied whether or not it matched, so a stale result is never taken later.
    if (made && made->first == m_search.points[k]) result = std::move(made->second);
    made.reset();
    return result;
}

bool Calibration::madeWaiting() const {
    const int k = nextPointToRun(m_search);
    if (k < 0) return false;
    const auto& made = m_made[static_cast<std::size_t>(k)];
    const double value = m_search.points[static_cast<std::size_t>(k)];
    // Compares with the clipped value, because the point itself is clipped only when its turn
    // comes.
    return made && made->first == (value < 0 ? 0.0 : value);
}

AutoCalOutcome Calibration::run() {
    if (!choicesValid()) return AutoCalOutcome::Refused;
    m_item = model::AutoCalWhatToCal;
    const bool once = model::AutoCalRunOnce;

    // Start.
    m_trial.begin();
    // RunCount is reset for each trial; MakeCalTrial does the same, so worker runs start alike.
    model::RunCount = 1;
    m_host.processPendingEvents();
    const double V = calibratedValue(m_item);
    // A negative V gives a negative step, so the bracket is then descending.
    double step = 0.2 * V;
    if (once) {
        // StopRun is set before the only run, so the loop ends after it with Stopped.
        model::StopRun = true;
        step = 0;
    } else if (V == 0) {
        step = zeroStartStep(calibratedEntry(m_item));
    }
    m_bestValue = V;
    // One simulated row per target row, all zero and all unrun, so the first three passes run
    // points 0, 1 and 2 in turn.
    m_search.simulated.assign(m_rows, {0.0, 0.0, 0.0});
    m_search.points = {V - step, V, V + step};
    m_search.evaluated = {false, false, false};
    m_search.errors.fill(0.0);
    m_meanError = 0;
    publish();
    const int maxRuns = std::max(1, m_options.maxRuns);
    m_maxRuns = maxRuns;
    int n = 0, m = 0;

    for (;;) {
        // 1.
        m_host.clearResultLayers();
        // The parameter set is applied at the top of every pass, before the trial value is set, so
        // setCalibratedValue must come after it. MakeCalTrial repeats this order.
        model::ApplyParameterSet();
        if (model::ValueDrawn) {
            keepBestValue(false);
            writeIterationOutput();
            m_host.error(std::string(kValueDrawnMessage));
            return AutoCalOutcome::ValueDrawn;
        }
        // 2-3.
        if (nextPointToRun(m_search) < 0) {
            if (model::AutoCalFittingMethod == 2)
                moveBracketBySign(m_search);
            else
                moveBracketByDistance(m_search);
        }
        const int k = nextPointToRun(m_search);
        if (k < 0) {
            // Equal magnitudes of one sign, an error of exactly 0, or errors
            // that are no numbers: no rule moves a point.
            publish();
            model::StopRun = true;
            keepBestValue(true);
            m_host.inform("The errors of the three trial values give no further value to try. The "
                          "autocalibration stops and keeps the best value found, " + shortest(m_bestValue));
            end();
            return AutoCalOutcome::NoPointToRun;
        }
        const std::size_t kk = static_cast<std::size_t>(k);
        // The point is marked run before its run, so an abort or stop does not run it again.
        m_search.evaluated[kk] = true;
        // Negative trial values are never run; a point below 0 is raised to 0 and stays there in
        // the bracket.
        if (m_search.points[kk] < 0) m_search.points[kk] = 0;
        setCalibratedValue(m_item, m_search.points[kk]);
        publish();
        // A worker's result for this exact value replaces the run here: no run is made, and the
        // model arrays are not updated.
        std::optional<CalTrialResult> made = takeMade(kk);
        bool cutShort = false;
        if (!made) {
            // The other trials of this bracket step run beside this one. A
            // run that computes the hydraulics writes the cache the later
            // runs read, so then they start after it.
            const std::vector<CalTrialRequest> beside = trialsBeside(k, n);
            bool started = false;
            if (!beside.empty() && hydraulicsCacheUsable(nullptr, project::hydraulicsCacheOrigin())) {
                m_options.workers->start(beside);
                started = true;
            }
            // 4.
            m_trial.prepare();
            if (model::RunAborted) {
                // Workers already started are waited for even on abort; their results are
                // discarded.
                if (started) m_options.workers->finish(m_host);
                keepBestValue(false);
                end();
                return AutoCalOutcome::Aborted;
            }
            // 5.
            m_trial.calculate();
            // A run cut short turns into a stop, so the loop ends after recording it.
            cutShort = model::RunAborted;
            if (cutShort) model::StopRun = true;
            // Without a usable hydraulics cache, the workers start only after this run has written
            // it, and not at all once a stop is asked.
            if (!started && !beside.empty() && !model::StopRun) {
                m_options.workers->start(beside);
                started = true;
            }
            if (started) collectWorkers(beside);
        }
        // 6.
        m_view.setStochasticProgress(n);
        if (model::ProjectSetupRecord.FlowVariation) {
            if (made) {
                if (m_options.appendFlowVariationOutput) m_options.appendFlowVariationOutput(n + 1, made->flowVariationLine);
            } else if (m_options.writeFlowVariationOutput) {
                m_options.writeFlowVariationOutput(n + 1);
            }
        } else if (m_options.writeIterationOutput && m_options.writeStochasticOutput) {
            // The stochastic row starts with RunNumber as it stands.
            if (made)
                m_iterationText += made->iterationRows;
            else
                m_options.writeStochasticOutput(static_cast<int>(model::RunNumber), m_iterationText);
        }
        // RunNumber becomes the number of the run before the next one. Example: after the first
        // run, RunNumber = 0 and n = 1. trialsBeside's runNumber of count - 1 matches this.
        model::RunNumber = static_cast<std::uint32_t>(n);
        ++n;
        // 7.
        std::vector<TargetQuantities> shown(m_rows);
        for (std::size_t t = 0; t < m_rows; ++t) {
            if (!included(t)) continue;
            const auto pipe = static_cast<std::uint32_t>(model::AutoCalTargetPipes[t]);
            // Rows not included keep zero quantities and are neither shown nor scored.
            shown[t] = made ? made->quantities[t]
                            : simulatedTargetQuantities(pipe, static_cast<bool>(model::CalTargets[t].UpDwEndOfPipe));
            m_search.simulated[t][kk] = shown[t][model::AutoCalWhatToTarget];
        }
        if (!cutShort) {
            // The run is scored as soon as it completes, so the best value can come from any
            // point, not only from full brackets.
            const double score = runScore(k);
            if (score < m_bestScore) {
                m_bestScore = score;
                m_bestValue = m_search.points[kk];
            }
        }
        // 8-9.
        if (nextPointToRun(m_search) < 0 && !model::StopRun) computeErrors();
        if (once) computeRunOnceErrors();
        publish();
        // 10.
        for (std::size_t t = 0; t < m_rows; ++t)
            if (included(t)) showRow(t, shown[t]);
        m_view.refreshParameters();
        m_host.processPendingEvents();
        ++m;
        m_view.setIterationText("Iteration runs: " + std::to_string(m));
        // 11.
        if (model::StopRun && !(m_madeAfterStop && madeWaiting())) {
            keepBestValue(true);
            end();
            return AutoCalOutcome::Stopped;
        }
        // n counts runs taken from workers as well as runs made here.
        if (n >= maxRuns) {
            model::StopRun = true;
            keepBestValue(true);
            m_host.inform("The autocalibration has made " + std::to_string(n) +
                          " runs, the largest number of runs allowed, and stops. It keeps the best value found, " +
                          shortest(m_bestValue));
            end();
            return AutoCalOutcome::RunLimit;
        }
    }
}

} // namespace

AutoCalOutcome AutoCal(EngineHost& host, AutoCalView& view, TrialRun& trial, const AutoCalOptions& options) {
    return Calibration(host, view, trial, options).run();
}

AutoCalOutcome AutoCal(RunContext& run, EngineHost& host, AutoCalView& view, const AutoCalOptions& options) {
    CalibrationNetworkTrial trial(run, host);
    return AutoCal(host, view, trial, options);
}

std::optional<CalTrialResult> MakeCalTrial(EngineHost& host, TrialRun& trial, const CalTrialRequest& request,
                                           const AutoCalOptions& options,
                                           const std::function<std::string()>& flowVariationLine) {
    const std::size_t item = model::AutoCalWhatToCal;
    // The same range checks as choicesValid; the worker refuses instead of reporting.
    if (item >= kCalibratedParameterCount || model::AutoCalWhatToTarget >= 6) return std::nullopt;
    trial.begin();
    model::RunCount = 1;
    // As the search's step before the run: the set applied with the value
    // the parameter held, then the trial value.
    setCalibratedValue(item, request.previousValue);
    host.clearResultLayers();
    model::ApplyParameterSet();
    if (model::ValueDrawn) return std::nullopt;
    setCalibratedValue(item, request.value);
    model::RunNumber = request.runNumber;
    trial.prepare();
    if (model::RunAborted) return std::nullopt;
    trial.calculate();
    if (model::RunAborted) return std::nullopt;

    CalTrialResult result;
    if (model::ProjectSetupRecord.FlowVariation) {
        if (flowVariationLine) result.flowVariationLine = flowVariationLine();
    } else if (options.writeIterationOutput && options.writeStochasticOutput) {
        options.writeStochasticOutput(static_cast<int>(request.runNumber), result.iterationRows);
    }
    // The same row count as the calibration's m_rows, so collectWorkers' size check accepts the
    // result.
    const std::size_t rows = std::min<std::size_t>(model::CalTargetCount, model::CalTargets.size());
    result.quantities.assign(rows, TargetQuantities{});
    for (std::size_t t = 0; t < rows && t < model::AutoCalTargetPipes.size(); ++t) {
        // Unlike the serial path, pipes are checked here, because choicesValid has not run in this
        // process; unchecked rows keep zeros.
        if (!static_cast<bool>(model::CalTargets[t].TargetInclude) || !validPipe(model::AutoCalTargetPipes[t])) continue;
        result.quantities[t] = simulatedTargetQuantities(static_cast<std::uint32_t>(model::AutoCalTargetPipes[t]),
                                                         static_cast<bool>(model::CalTargets[t].UpDwEndOfPipe));
    }
    return result;
}

bool ResolveCalTargets(base::MessageSink& sink) {
    const std::size_t rows = model::CalTargetCount;
    // CalTargets is grown to CalTargetCount but never shrunk; the pipe and simulated vectors are
    // reset for every row.
    model::CalTargets.resize(std::max(model::CalTargets.size(), rows));
    model::AutoCalTargetPipes.assign(rows, -1);
    model::AutoCalSimulated.assign(rows, {0.0, 0.0, 0.0});
    const std::uint32_t pipes = std::min<std::uint32_t>(model::ProjectSetupRecord.nPipes,
                                                        static_cast<std::uint32_t>(model::PipeLayout.size()));
    // One folded-name index of the pipes; the lowest index of equal names wins.
    std::unordered_map<std::string, std::int32_t> pipeByName;
    pipeByName.reserve(pipes);
    // try_emplace keeps the first insertion, so of several pipes with equal folded names the
    // lowest index wins.
    for (std::uint32_t p = 0; p < pipes; ++p)
        pipeByName.try_emplace(model::SortedNameList::foldCase(model::PipeLayout[p].PipeName.view()),
                               static_cast<std::int32_t>(p));
    std::size_t includedRows = 0;
    for (std::size_t t = 0; t < rows; ++t) {
        model::CalTarget& target = model::CalTargets[t];
        const std::string name = model::SortedNameList::foldCase(target.TargetName.view());
        const auto found = pipeByName.find(name);
        // A found name only sets the pipe; it does not tick the row, so a row unticked earlier
        // stays excluded.
        if (found != pipeByName.end()) model::AutoCalTargetPipes[t] = found->second;
        if (model::AutoCalTargetPipes[t] < 0) {
            target.TargetInclude = false;
            // A row with an empty name is unticked without a message; the message shows the name
            // as folded for the lookup.
            if (!name.empty())
                sink.error("The target pipe " + base::cp1252ToUtf8(name) +
                           " is not in the network database and hence excluded from the simulations");
        }
        if (static_cast<bool>(target.TargetInclude)) ++includedRows;
    }
    // The error labels divide by the rows that take part, so the count
    // follows the unticking of unknown pipes.
    model::CalTargetsIncluded = static_cast<std::uint16_t>(includedRows);
    if (includedRows == 0) sink.error(std::string(kNoValidTargetsMessage));
    return includedRows > 0;
}

} // namespace corvane::engine
