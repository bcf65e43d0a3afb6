/*
 * Runs the automatic dosing loop. The file-local Dosing class repeats trial runs through TrialRun.
 * After each run it judges every included row against the results stored for its target pipe and
 * rescales step 0 of that row's dosing series, until no row asks for a change, the run is aborted
 * or the run limit is reached. The free functions act on the global DosingPoints, VarParEnd and
 * VarParCstartPlot. PrepareDoseCalRows has to come first: it fills the pipe numbers and seeds
 * every step of each series, and the loop afterwards changes only step 0. Per-row state lives in
 * DoseCalRows, except the streak counters, which start at zero for each call.
 */
#include "automation/AutoDose.h"

#include <algorithm>
#include <cmath>

#include "base/Cp1252.h"
#include "base/Numbers.h"
#include "engine/quality/RunDriver.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"

namespace corvane::engine {

using project::DoseCalRow;
using project::DoseCalRows;

namespace {

// The highest chemical number, so validChemical accepts 0 to 7. For this chemical the target value
// is the pH, and the grid shows the dose times 1000.
constexpr std::int32_t kStrongBase = 7;
// Nitrate is the only chemical with a second quantity (SNO2) and the only one with its own
// zero-direction rule in doseDirection.
constexpr std::int32_t kNitrate = 2;

// The chemicals by number, as the dosing-calibration dialog names them.
constexpr std::array<std::string_view, 8> kChemicalNames{
    "Iron II (as Fe)",    "Iron III (as Fe)",       "Nitrate (as N)",        "Oxygen (as O2)",
    "Peroxide (as H2O2)", "Hypochlorite (as OCl-)", "Mg(OH)2 (as Mg(OH)2)", "Strong base (as OH-)",
};

// Both bounds are checked, so a setup count above the loaded layout cannot index past it: with
// nPipes 10 and 8 layout entries, pipe 9 is refused.
bool validPipe(std::int32_t pipe) {
    return pipe >= 0 && static_cast<std::uint32_t>(pipe) < model::ProjectSetupRecord.nPipes &&
           static_cast<std::size_t>(pipe) < model::PipeLayout.size();
}

bool validChemical(std::int32_t chemical) { return chemical >= 0 && chemical <= kStrongBase; }

// The chemical's quantity at a stored pipe end, after the negative rule.
template <class State>
double chemicalAt(State& s, std::int32_t chemical) {
    auto nonNegative = [](double& field) {
        if (field < 0) field = 0;
        return field;
    };
    switch (chemical) {
    case 0: return nonNegative(s.XFeOH2);
    case 1: return nonNegative(s.XFeOH3);
    // Only the sum is clamped: SNO3 = -1 and SNO2 = 3 are left as they are and give 2.
    case 2:
        if (s.SNO3 + s.SNO2 < 0) {
            s.SNO3 = 0;
            s.SNO2 = 0;
        }
        return s.SNO3 + s.SNO2;
    case 3: return nonNegative(s.SO);
    case 4: return nonNegative(s.SH2O2);
    case 5: return nonNegative(s.SOCl);
    case 6: return nonNegative(s.XMgOH2);
    // Every number outside 0..6 lands here, so the strong base reads the pH, which is never
    // clamped.
    default: return s.pH;
    }
}

// Falls back to a generic name so that a message can still be built for a chemical number outside
// the table.
std::string rowName(const DoseCalRow& row) {
    return std::string(validChemical(row.ChemicalNo) ? kChemicalNames[static_cast<std::size_t>(row.ChemicalNo)]
                                                     : std::string_view("the chemical")) +
           " at the injection pipe " + row.InjectionPipeName.utf8();
}

// Refuses the included rows that cannot take part: a chemical that is not
// one of the eight, a pipe that is not in the network, a dose that is not
// above 0 (a relative step never moves it). Returns whether a row is left.
bool refuseRowsThatCannotMove(base::MessageSink& sink) {
    bool any = false;
    for (std::size_t r = 0; r < DoseCalRows.size(); ++r) {
        DoseCalRow& row = DoseCalRows[r];
        if (!row.DoseInclude) continue;
        // Rows are numbered from 1, matching the grid row r + 1 used by showRow.
        const std::string name = "dosing row " + std::to_string(r + 1);
        if (!validChemical(row.ChemicalNo)) {
            row.DoseInclude = false;
            sink.error("The chemical of " + name + " is not one of the eight chemicals. Hence the row is excluded "
                                                   "from the simulations");
            continue;
        }
        if (!validPipe(row.InjectionPipeNo) || !validPipe(row.TargetPipeNo)) {
            row.DoseInclude = false;
            sink.error("The injection or target pipe of " + name +
                       " is not in the network database and hence excluded from the simulations");
            continue;
        }
        // A row without a dosing point is dropped after the first run.
        if (model::DosingType* point = injectionPoint(row.InjectionPipeNo)) {
            // The chemical was validated above, so doseSeries cannot return nullptr here.
            const std::vector<double>& series = *doseSeries(*point, row.ChemicalNo);
            // The negated comparison also refuses a NaN dose, which fails every comparison.
            if (series.empty() || !(series[0] > 0)) {
                row.DoseInclude = false;
                sink.error("The dose of " + rowName(row) +
                           " is not above 0, and a dose of 0 cannot be changed step by step. Enter a dose above 0; "
                           "the row is excluded from the simulations");
                continue;
            }
        }
        any = true;
    }
    return any;
}

// One object per AutoDose call. It holds only references to the caller's host, view, trial and
// options, so it must not outlive them.
class Dosing {
public:
    Dosing(EngineHost& host, AutoDoseView& view, TrialRun& trial, const AutoDoseOptions& options)
        : m_host(host), m_view(view), m_trial(trial), m_options(options) {}

    AutoDoseOutcome run();

private:
    void judgeRow(std::size_t r, int k);
    void showRow(std::size_t r);
    // Every exit after trial.begin() goes through here, so the phase text is cleared and the
    // flow-balance and text output are enabled again.
    AutoDoseOutcome end(AutoDoseOutcome outcome) {
        m_host.setPhaseText("");
        m_host.enableFlowBalanceAndTextOutput();
        return outcome;
    }

    EngineHost& m_host;
    AutoDoseView& m_view;
    TrialRun& m_trial;
    const AutoDoseOptions& m_options;
    // Per row: consecutive runs with the same non-zero direction, negative for -1.
    std::array<int, project::kDoseCalRowCount> m_streak{};
};

// Called before the dose is rescaled, so columns 1 and 9 show the dose of the run just judged, not
// the dose of the next run.
void Dosing::showRow(std::size_t r) {
    const DoseCalRow& row = DoseCalRows[r];
    const int gridRow = static_cast<int>(r) + 1;
    const double shownDose = row.ChemicalNo == kStrongBase ? row.InjectAmount * 1000 : row.InjectAmount;
    m_view.setGridCell(1, gridRow, doseGridText(shownDose));
    m_view.setGridCell(4, gridRow, doseGridText(row.SulfideActual));
    m_view.setGridCell(6, gridRow, doseGridText(row.ChemActual));
    m_view.setGridCell(8, gridRow, doseGridText(row.ChemActual));
    m_view.setGridCell(9, gridRow, doseGridText(shownDose * row.ScaleBy));
}

// The order matters: the new direction is compared with LastDoseDirection before that field is
// overwritten, and the dose is scaled only afterwards. Example: dose 10, StepFactor 0.25,
// direction +1 gives 12.5; if the next run says -1, the step halves to 0.125 and the dose becomes
// 12.5 × 0.875 = 10.9375.
void Dosing::judgeRow(std::size_t r, int k) {
    DoseCalRow& row = DoseCalRows[r];
    model::DosingType* point = injectionPoint(row.InjectionPipeNo);
    // The point is needed for the dose series below. A row without one is excluded, and from then
    // on it no longer counts when StopRun is decided.
    if (!point) row.DoseInclude = false;
    if (!row.DoseInclude) return;
    const DoseTargetValues at = readDoseTarget(row);
    row.DoseDirection = doseDirection(row, at.sulfide, at.chemical);
    row.SulfideActual = at.sulfide;
    row.ChemActual = at.chemical;
    showRow(r);
    int& streak = m_streak[r];
    // On the first run there is no direction from this call to compare with, so the step and the
    // streak stay as they are.
    if (k >= 1) {
        if (row.DoseDirection != row.LastDoseDirection) {
            row.StepFactor *= 0.5;
            streak = 0;
        } else {
            // The streak is signed: four runs asking for more give +4, four asking for less give
            // -4, and a direction of 0 adds nothing.
            streak += static_cast<int>(std::nearbyint(row.DoseDirection));
        }
    }
    row.LastDoseDirection = row.DoseDirection;
    row.QwInjection = model::VarParEnd[static_cast<std::size_t>(row.InjectionPipeNo)][0].Qw;
    std::vector<double>& series = *doseSeries(*point, row.ChemicalNo);
    if (!series.empty()) {
        // Only step 0 changes; the other steps keep the value seeded by PrepareDoseCalRows.
        series[0] *= 1 + row.DoseDirection * row.StepFactor;
        row.InjectAmount = series[0];
    }
    // Repeated halving makes the step small (0.25, 0.125, 0.0625). Once it is below 0.1 and four
    // runs agree, it jumps back to 0.2 and the streak restarts from 0.
    if (std::abs(streak) >= 4 && row.StepFactor < 0.1) {
        streak = 0;
        row.StepFactor = 0.2;
    }
}

AutoDoseOutcome Dosing::run() {
    if (!refuseRowsThatCannotMove(m_host)) {
        m_host.error(std::string(kNoValidDoseRowsMessage));
        return AutoDoseOutcome::NoRows;
    }
    // Every row, included or not, starts from the same step of 0.25.
    for (DoseCalRow& row : DoseCalRows) row.StepFactor = 0.25;
    m_trial.begin();
    // A run limit of zero or below still allows one run.
    const int maxRuns = std::max(1, m_options.maxRuns);
    for (int k = 0;; ++k) {
        model::ApplyParameterSet();
        m_trial.prepare();
        if (model::ProjectSetupRecord.nPipes == 0 || model::RunAborted) return end(AutoDoseOutcome::Aborted);
        m_host.setElapsedText(timePassedText(m_host.secondsSinceRunStart()));
        m_host.processPendingEvents();
        if (k >= 2 && model::FlowLoaded) model::ResetCstartFlags();
        if (model::RunAborted) return end(AutoDoseOutcome::Aborted);
        m_trial.calculate();
        // A run cut short by an abort has skipped pipes: its values at the
        // targets are not judged, and the doses stay those of the last
        // complete run.
        if (model::RunAborted) return end(AutoDoseOutcome::Aborted);
        for (std::size_t r = 0; r < DoseCalRows.size(); ++r) judgeRow(r, k);
        bool anyIncluded = false;
        // StopRun starts true and is cleared by any included row that still asks for a change, so
        // it ends true only when every included row is content.
        model::StopRun = true;
        for (const DoseCalRow& row : DoseCalRows) {
            if (!row.DoseInclude) continue;
            anyIncluded = true;
            if (row.DoseDirection != 0) model::StopRun = false;
        }
        m_host.processPendingEvents();
        // judgeRow may have excluded the last remaining rows, for example when their dosing points
        // were missing.
        if (!anyIncluded) return end(AutoDoseOutcome::NoRows);
        if (model::StopRun) return end(AutoDoseOutcome::Settled);
        if (model::RunAborted) return end(AutoDoseOutcome::Aborted);
        // k + 1 is the number of runs made: with the default of 200, the loop stops after the run
        // with k = 199.
        if (k + 1 >= maxRuns) {
            m_host.inform("The automatic dosing has made " + std::to_string(k + 1) +
                          " runs, the largest number of runs allowed, and stops before every row meets its limits. "
                          "The doses of the last run are kept");
            return end(AutoDoseOutcome::RunLimit);
        }
    }
}

} // namespace

// The pointer refers into the point, so it stays valid only while that point is not moved, for
// example by DosingPoints growing.
std::vector<double>* doseSeries(model::DosingType& point, std::int32_t chemical) {
    switch (chemical) {
    case 0: return &point.Fe2;
    case 1: return &point.Fe3;
    case 2: return &point.NO3;
    case 3: return &point.O2;
    case 4: return &point.H2O2;
    case 5: return &point.OCl;
    case 6: return &point.MgOH2;
    case 7: return &point.dBase;
    default: return nullptr;
    }
}

// A linear scan in which the first match wins; the sign is checked before the cast so that -1
// cannot wrap to a large pipe number.
model::DosingType* injectionPoint(std::int32_t pipe) {
    if (pipe < 0) return nullptr;
    for (model::DosingType& point : model::DosingPoints)
        if (point.n == static_cast<std::uint32_t>(pipe)) return &point;
    return nullptr;
}

DoseTargetValues readDoseTarget(const DoseCalRow& row) {
    // The pipe number is not checked here. Callers rely on refuseRowsThatCannotMove having
    // accepted it.
    const auto pipe = static_cast<std::size_t>(row.TargetPipeNo);
    if (row.TargetAtUpstream) {
        auto& s = model::VarParCstartPlot[pipe][0];
        return {s.SH2Sdisw, chemicalAt(s, row.ChemicalNo)};
    }
    auto& s = model::VarParEnd[pipe][0];
    return {s.SH2Sdisw, chemicalAt(s, row.ChemicalNo)};
}

// Each later rule overrides the earlier ones. With sulfide above its maximum and the chemical
// above its maximum, the result is -1. For nitrate with chemical 0, sulfide 0.5 and a maximum of
// 1, the result is 0, even though a MinChemTarget of 0 or more would have asked for +1.
double doseDirection(const DoseCalRow& row, double sulfide, double chemical) {
    double direction = 0;
    if (sulfide > row.MaxSulfideTarget) direction = 1;
    if (row.MinChemTarget >= chemical) direction = 1;
    if (chemical > row.MaxChemTarget) direction = -1;
    if (row.ChemicalNo == kNitrate && chemical < 1e-5 && 0.9 * row.MaxSulfideTarget > sulfide) direction = 0;
    return direction;
}

std::string doseGridText(double value) { return base::formatF(value, 12, 5, base::decimalSeparator()); }

AutoDoseOutcome AutoDose(EngineHost& host, AutoDoseView& view, TrialRun& trial, const AutoDoseOptions& options) {
    return Dosing(host, view, trial, options).run();
}

AutoDoseOutcome AutoDose(RunContext& run, EngineHost& host, AutoDoseView& view, const AutoDoseOptions& options) {
    // The trial object lives only for this call.
    DosingNetworkTrial trial(run, host);
    return AutoDose(host, view, trial, options);
}

bool PrepareDoseCalRows(base::MessageSink& sink) {
    // Only pipes present in both the setup count and the layout can be matched.
    const std::uint32_t pipes = std::min<std::uint32_t>(model::ProjectSetupRecord.nPipes,
                                                        static_cast<std::uint32_t>(model::PipeLayout.size()));
    // The index is set to -1 first, so an unmatched name leaves -1. The row is only ever excluded
    // here, never re-included, and an empty name excludes it without a message.
    auto resolve = [&](const base::ShortStr<50>& name, std::int32_t& index, DoseCalRow& row, const char* role) {
        const std::string lower = base::asciiLower(name.view());
        index = -1;
        for (std::uint32_t p = 0; p < pipes; ++p)
            if (base::asciiLower(model::PipeLayout[p].PipeName.view()) == lower) {
                index = static_cast<std::int32_t>(p);
                return;
            }
        row.DoseInclude = false;
        if (!lower.empty())
            sink.error(std::string(role) + name.utf8() +
                       " is not in the network database and hence excluded from the simulations");
    };
    bool any = false;
    for (DoseCalRow& row : DoseCalRows) {
        resolve(row.InjectionPipeName, row.InjectionPipeNo, row, "The injection pipe ");
        resolve(row.TargetPipeName, row.TargetPipeNo, row, "The target pipe ");
        // Only rows that survive both name lookups count.
        if (row.DoseInclude) any = true;
    }
    if (!any) {
        sink.error(std::string(kNoValidDoseRowsMessage));
        return false;
    }
    const std::size_t steps = model::ProjectSetupRecord.nSteps;
    for (DoseCalRow& row : DoseCalRows) {
        // A row with a bad chemical is skipped here and refused later by refuseRowsThatCannotMove.
        if (!row.DoseInclude || !validChemical(row.ChemicalNo)) continue;
        model::DosingType* point = injectionPoint(row.InjectionPipeNo);
        if (!point) {
            model::DosingType added;
            added.n = static_cast<std::uint32_t>(row.InjectionPipeNo);
            added.FlowProp = row.AmountUnitNo == 1;
            // Ten series: the eight chemicals (0..7 through doseSeries) plus TracerW (8) and
            // TracerG (9).
            for (std::int32_t c = 0; c < 10; ++c) {
                std::vector<double>* series = c < 8 ? doseSeries(added, c) : (c == 8 ? &added.TracerW : &added.TracerG);
                series->assign(steps, 0.0);
            }
            model::DosingPoints.push_back(std::move(added));
            // `added` was moved from, so the stored copy is taken from the back of the vector.
            point = &model::DosingPoints.back();
        }
        std::vector<double>& series = *doseSeries(*point, row.ChemicalNo);
        // A short series is grown to nSteps, while a longer one keeps its length; fill then writes
        // InjectAmount into every step either way.
        if (series.size() < steps) series.resize(steps, 0.0);
        std::fill(series.begin(), series.end(), row.InjectAmount);
        // The bounds check keeps a pipe number beyond the result table from indexing past it.
        if (static_cast<std::size_t>(row.InjectionPipeNo) < model::PipeResults.size())
            model::PipeResults[static_cast<std::size_t>(row.InjectionPipeNo)].DosingUpstream = true;
    }
    return true;
}

} // namespace corvane::engine
