/*
 * Maps chemical numbers 0..9 onto the series and mean members of a dosing point through a table of
 * member pointers. On that mapping it builds the dose dialog's helpers: finding the selected pipe,
 * building list lines and edit texts, and running the dose command. DoseSelectedPipe checks the
 * chemical, the pipe and the number, asks every warning, and only then edits the global
 * DosingPoints. It takes the pipe's first point (appending one if needed), sets its unit and first
 * step, makes every series of every point constant, and rewrites the dosing file. All functions
 * read the shared model globals and map::SelectedPipe, with pipe indices bounded by the smaller of
 * nPipes and PipeLayout's size. Base per m3 is stored divided by 1000 and shown multiplied by
 * 1000.
 */
#include "automation/DosingSetup.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/Cp1252.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "project/conversions/DosingConversion.h"

namespace corvane::automation {

namespace {

using model::DosingType;

// Binds a chemical number to its members of DosingType by pointer-to-member, so one index reaches
// both the time series and its mean; `word` is matched by doseChemicalFromWord, and `listText`
// ends each list line and, without its leading " of ", names chemicals in warnings.
struct ChemicalSlot {
    std::vector<double> DosingType::*series;
    double DosingType::*mean;
    std::string_view word;     // the series' name, as cvtool takes it
    std::string_view listText; // the chemical text of the dialog's list
};

// Entry order is the chemical numbering: index 7 must stay Base (kBaseChemical) and index 6
// magnesium hydroxide, which doseUnitText tests by number.
constexpr std::array<ChemicalSlot, kDosingChemicalCount> kSlots{{
    {&DosingType::Fe2, &DosingType::Fe2Mean, "Fe2", " of Fe(II)"},
    {&DosingType::Fe3, &DosingType::Fe3Mean, "Fe3", " of Fe(III)"},
    {&DosingType::NO3, &DosingType::NO3Mean, "NO3", " of NO3-N"},
    {&DosingType::O2, &DosingType::O2Mean, "O2", " of O2"},
    {&DosingType::H2O2, &DosingType::H2O2Mean, "H2O2", " of H2O2"},
    {&DosingType::OCl, &DosingType::OClMean, "OCl", " of OCl-"},
    {&DosingType::MgOH2, &DosingType::MgOH2Mean, "MgOH2", " of MG(OH)2"},
    {&DosingType::dBase, &DosingType::dBaseMean, "Base", " of Base"},
    {&DosingType::TracerW, &DosingType::TracerWMean, "TracerW", " of tracer into the water"},
    {&DosingType::TracerG, &DosingType::TracerGMean, "TracerG", " of tracer into the air"},
}};

// Bounding by both nPipes and PipeLayout's size keeps every lookup inside PipeLayout when the two
// disagree.
std::size_t pipeCount() {
    return std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
}

// An empty series reads as a zero dose, so it is neither listed nor counted as dosed.
double firstStep(const std::vector<double>& series) { return series.empty() ? 0.0 : series[0]; }

// An index beyond the pipe count still gets a readable name such as "pipe 12" for the warnings.
std::string pipeName(std::uint32_t pipe) {
    return pipe < pipeCount() ? model::PipeLayout[pipe].PipeName.utf8() : std::string("pipe " + std::to_string(pipe));
}

// The names of the chemicals, other than `chemical`, that the point doses.
std::vector<std::string> otherDosedChemicals(const DosingType& point, int chemical) {
    // Only chemicals whose first step is above zero count; substr(4) drops the leading " of ", so
    // " of Fe(II)" gives "Fe(II)".
    std::vector<std::string> names;
    for (int c = 0; c < kDosingChemicalCount; ++c)
        if (c != chemical && firstStep(dosingSeries(point, c)) > 0)
            names.emplace_back(kSlots[static_cast<std::size_t>(c)].listText.substr(4));
    return names;
}

// Joins as prose: {"A"} gives "A", {"A","B"} gives "A and B", {"A","B","C"} gives "A, B and C"; an
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0) out += k + 1 == items.size() ? " and " : ", ";
        out += items[k];
    }
    return out;
}

// True when any step differs exactly from step 0; an empty or one-step series never varies.
bool varies(const std::vector<double>& series) {
    if (series.empty()) return false;
    const double first = series[0];
    return std::any_of(series.begin() + 1, series.end(), [first](double v) { return v != first; });
}

// Cancel is the preselected answer, so only an explicit Yes lets the caller go on.
bool confirmed(base::MessageSink& sink, const std::string& text) {
    return sink.message(base::MsgKind::Warning, text, base::kMbYes | base::kMbCancel, base::kMbCancel) ==
           base::kMbYes;
}

} // namespace

// Indexed by chemical number, in the same order as kSlots.
const std::array<std::string_view, kDosingChemicalCount> kDoseChemicalCaptions{
    "Iron (II) [w]", "Iron (III) [w]", "Nitrate [w]",  "Oxygen [w]", "H2O2 [w]",
    "NaOCl [w]",     "Dose Mg(OH)2",   "Base [w]",     "Tracer [w]", "Tracer [g]",
};

// kSlots.at throws std::out_of_range for a chemical outside 0..9 instead of reading past the
// table.
std::vector<double>& dosingSeries(DosingType& point, int chemical) {
    return point.*(kSlots.at(static_cast<std::size_t>(chemical)).series);
}

const std::vector<double>& dosingSeries(const DosingType& point, int chemical) {
    return point.*(kSlots.at(static_cast<std::size_t>(chemical)).series);
}

double& dosingMean(DosingType& point, int chemical) {
    return point.*(kSlots.at(static_cast<std::size_t>(chemical)).mean);
}

// A number wins over a name: "7" gives 7 and "12" gives -1 without trying the names; otherwise the
// word is compared case-blind, so "base" gives 7.
int doseChemicalFromWord(std::string_view word) {
    long long n = 0;
    if (base::parseInteger(word, n)) return n >= 0 && n < kDosingChemicalCount ? static_cast<int>(n) : -1;
    const std::string lower = base::asciiLower(word);
    for (int c = 0; c < kDosingChemicalCount; ++c)
        if (base::asciiLower(kSlots[static_cast<std::size_t>(c)].word) == lower) return c;
    return -1;
}

// Linear scan over the bounded pipe count; when two pipes share an ID the lower index wins.
std::int32_t pipeWithId(std::int32_t pipeId) {
    const std::size_t count = pipeCount();
    for (std::size_t i = 0; i < count; ++i)
        if (model::PipeLayout[i].PipeID == pipeId) return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t selectedDosePipe() { return pipeWithId(map::SelectedPipe); }

std::string selectedDosePipeName() {
    const std::int32_t pipe = selectedDosePipe();
    return pipe < 0 ? std::string() : model::PipeLayout[static_cast<std::size_t>(pipe)].PipeName.utf8();
}

// The new point's series get nSteps elements, which may be zero, so DoseSelectedPipe sizes an
// empty series itself; push_back may reallocate DosingPoints, so references into it taken before
// this call must not be kept.
std::size_t firstOrNewDosingPoint(std::uint32_t pipe, bool flowPropOfNew) {
    for (std::size_t k = 0; k < model::DosingPoints.size(); ++k)
        if (model::DosingPoints[k].n == pipe) return k;
    DosingType added;
    added.n = pipe;
    added.FlowProp = flowPropOfNew;
    const std::size_t steps = model::ProjectSetupRecord.nSteps;
    for (int c = 0; c < kDosingChemicalCount; ++c) dosingSeries(added, c).assign(steps, 0.0);
    model::DosingPoints.push_back(std::move(added));
    return model::DosingPoints.size() - 1;
}

std::string_view doseUnitText(int chemical, bool flowProp) {
    // Base is counted in moles; chemical 6 is given as magnesium, so its rate reads gMg/s, while
    // per m3 it shares " g/m3" with the others.
    if (chemical == kBaseChemical) return flowProp ? " mole/m3 (mM)" : " mole/s";
    if (flowProp) return " g/m3";
    return chemical == 6 ? " gMg/s" : " g/s";
}

double shownDoseAmount(const DosingType& point, int chemical) {
    const double first = firstStep(dosingSeries(point, chemical));
    // Base per m3 is stored divided by 1000 by DoseSelectedPipe, so a stored 0.002 shows as 2
    // mole/m3 (mM); every other case shows as stored.
    return chemical == kBaseChemical && point.FlowProp ? first * 1000 : first;
}

std::vector<DoseListLine> pipeDosingLines(char sep) {
    std::vector<DoseListLine> lines;
    const std::int32_t pipe = selectedDosePipe();
    if (pipe < 0) return lines;
    for (std::size_t k = 0; k < model::DosingPoints.size(); ++k) {
        const DosingType& point = model::DosingPoints[k];
        if (point.n != static_cast<std::uint32_t>(pipe)) continue;
        const std::string name = model::PipeLayout[point.n].PipeName.utf8();
        for (int c = 0; c < kDosingChemicalCount; ++c) {
            // A negative dose is kept and dosed as given: it is listed, marked.
            const double first = firstStep(dosingSeries(point, c));
            // Skips zero and also NaN, for which both comparisons are false.
            if (!(first > 0 || first < 0)) continue;
            // Each line keeps the point index and chemical so that a clicked line leads back to
            // the series it shows.
            lines.push_back({name + " receives " + base::formatGeneral(shownDoseAmount(point, c), sep) +
                                 std::string(doseUnitText(c, point.FlowProp)) +
                                 std::string(kSlots[static_cast<std::size_t>(c)].listText) +
                                 (first < 0 ? " (a negative dose)" : ""),
                             k, c});
        }
        break; // the first point of the pipe is the one a run doses from
    }
    return lines;
}

std::string chosenChemicalEditText(const DosingType& point, int chemical, char sep) {
    // Both edit texts share shownDoseAmount's scaling and differ only in decimals, with base
    // getting one more.
    return base::formatFixed(shownDoseAmount(point, chemical), chemical == kBaseChemical ? 6 : 5, sep);
}

std::string clickedLineEditText(const DosingType& point, int chemical, char sep) {
    return base::formatFixed(shownDoseAmount(point, chemical), chemical == kBaseChemical ? 4 : 3, sep);
}

std::vector<std::string> pipesWithVaryingDoses() {
    std::vector<std::string> names;
    // One name per point, so a pipe named by two points that both vary appears twice.
    for (const DosingType& point : model::DosingPoints) {
        bool any = false;
        for (int c = 0; c < kDosingChemicalCount && !any; ++c) any = varies(dosingSeries(point, c));
        if (any) names.push_back(pipeName(point.n));
    }
    return names;
}

void flattenDosingPlan(std::size_t steps) {
    for (DosingType& point : model::DosingPoints)
        for (int c = 0; c < kDosingChemicalCount; ++c) {
            std::vector<double>& series = dosingSeries(point, c);
            // `first` is read before the resize, so a shortened series keeps its step 0 and a
            // lengthened one is padded by the fill with that value rather than zeros; an empty
            // series becomes all zeros.
            const double first = firstStep(series);
            if (series.size() != steps) series.resize(steps);
            std::fill(series.begin(), series.end(), first);
            dosingMean(point, c) = first;
        }
}

std::string notANumberMessage(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid floating point value";
}

DoseOutcome DoseSelectedPipe(const DoseRequest& request, base::MessageSink& sink) {
    // An out-of-range chemical number is reported as NoPipe, with no message.
    if (request.chemical < 0 || request.chemical >= kDosingChemicalCount) return DoseOutcome::NoPipe;
    const std::int32_t pipe = selectedDosePipe();
    if (pipe < 0) return DoseOutcome::NoPipe;
    double amount = 0;
    // An infinite or NaN parse is refused with the same message as text that is no number.
    if (!base::parseNumber(request.amountText, request.sep, amount) || !std::isfinite(amount)) {
        sink.error(notANumberMessage(request.amountText));
        return DoseOutcome::BadNumber;
    }

    // The questions come before any change.
    const std::string name = model::PipeLayout[static_cast<std::size_t>(pipe)].PipeName.utf8();
    // The warnings look at the pipe's first point, the same one firstOrNewDosingPoint returns
    // below.
    const DosingType* existing = nullptr;
    for (const DosingType& point : model::DosingPoints)
        if (point.n == static_cast<std::uint32_t>(pipe)) {
            existing = &point;
            break;
        }
    // Switching the unit does not convert: the other chemicals keep their numbers under the new
    // unit, hence the question; with no other chemical dosed the switch needs no answer.
    if (existing && static_cast<bool>(existing->FlowProp) != request.perM3) {
        const std::vector<std::string> others = otherDosedChemicals(*existing, request.chemical);
        if (!others.empty()) {
            const bool toRate = !request.perM3;
            if (!confirmed(sink, "The dosing point of " + name + " also doses " + joined(others) + " " +
                                     (toRate ? "per m3 of water" : "per second") + ". The unit chosen applies to " +
                                     "every chemical of the point: " + joined(others) + " will then be dosed " +
                                     (toRate ? "per second" : "per m3 of water") +
                                     " with the same numbers. Do you want to go on?"))
                return DoseOutcome::Cancelled;
        }
    }
    const std::vector<std::string> varying = pipesWithVaryingDoses();
    if (!varying.empty()) {
        // At most ten names are shown: with 13 varying points the list is the first ten followed
        // by "3 more".
        std::vector<std::string> shown(varying.begin(),
                                       varying.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(varying.size(), 10)));
        if (varying.size() > shown.size()) shown.push_back(std::to_string(varying.size() - 10) + " more");
        if (!confirmed(sink, "The doses at " + joined(shown) +
                                 " vary over the time steps. Setting a dose makes every dose of the plan constant at "
                                 "its value of the first time step. Do you want to go on?"))
            return DoseOutcome::Cancelled;
    }

    // The reference is taken only after every question, so a cancel never appends a point; the
    // `false` given for a new point is overwritten on the next line.
    DosingType& point = model::DosingPoints[firstOrNewDosingPoint(static_cast<std::uint32_t>(pipe), false)];
    point.FlowProp = request.perM3;
    std::vector<double>& series = dosingSeries(point, request.chemical);
    // With nSteps 0 the series still gets one element so that element 0 can be written.
    if (series.empty()) series.assign(std::max<std::size_t>(1, model::ProjectSetupRecord.nSteps), 0.0);
    // An entry of 2 mM of base stores 0.002; every other choice stores the amount as entered.
    series[0] = request.chemical == kBaseChemical && request.perM3 ? amount / 1000 : amount;
    // Flattening after the write spreads the new amount over every step of the series; using the
    // same size as above keeps element 0 in place.
    flattenDosingPlan(std::max<std::size_t>(1, model::ProjectSetupRecord.nSteps));
    // The plan stays changed in memory even when writing the file fails.
    return project::WriteDefaultDosingFile(sink) ? DoseOutcome::Written : DoseOutcome::NotWritten;
}

bool clearAllDosingPossible(base::MessageSink& sink) {
    if (model::NetworkLoaded) return true;
    const std::string networkFile = model::ProjectSetupRecord.NetworkRecordFile.utf8();
    // A project whose converted network file exists on disk may clear dosing before the network is
    // loaded; an empty file name counts as no file.
    if (!networkFile.empty() && base::fileExists(networkFile)) return true;
    sink.error(std::string(project::kNetworkBeforeDosingMessage));
    return false;
}

} // namespace corvane::automation
