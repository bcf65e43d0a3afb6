#pragma once
// Setting a constant chemical dose at the inlet of the pipe shown in the main
// window (the dose dialog), and the texts of the dialog's list.
//
// Every command acts on the first dosing point that names a pipe, the one a
// run doses from and the lists show; a second point on the same pipe (a
// dosing file may name a pipe twice) is never edited. A dose edits the plan
// only after its number has been read and every question answered, so a
// refused or cancelled dose leaves the plan, the lists and the file as they
// were.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/MessageSink.h"
#include "model/TableRecords.h"

namespace corvane::automation {

// The chemicals of a dosing point, in the order of its series: 0 Fe2, 1 Fe3,
// 2 NO3, 3 O2, 4 H2O2, 5 OCl, 6 MgOH2, 7 dBase, 8 TracerW, 9 TracerG.
inline constexpr int kDosingChemicalCount = 10;
inline constexpr int kBaseChemical = 7;

// The radio-button captions of the dose dialog, by chemical number.
extern const std::array<std::string_view, kDosingChemicalCount> kDoseChemicalCaptions;

// The series and the mean of chemical `chemical` (0..9) of a point.
std::vector<double>& dosingSeries(model::DosingType& point, int chemical);
const std::vector<double>& dosingSeries(const model::DosingType& point, int chemical);
double& dosingMean(model::DosingType& point, int chemical);

// The chemical named by `word`: a number 0..9 or the series' name (Fe2, Fe3,
// NO3, O2, H2O2, OCl, MgOH2, Base, TracerW, TracerG; any letter case); -1 for
// anything else.
int doseChemicalFromWord(std::string_view word);

// The pipe whose PipeID is `pipeId`: the first index below the pipe count
// (and the size of PipeLayout) that carries it; -1 when none does.
std::int32_t pipeWithId(std::int32_t pipeId);

// The pipe a dose command acts on: pipeWithId(map::SelectedPipe).
std::int32_t selectedDosePipe();

// The text of the dialog's pipe label: the selected pipe's name, empty when
// SelectedPipe names no pipe.
std::string selectedDosePipeName();

// The index in DosingPoints of the first point of pipe `pipe`; when there is
// none, a new point is appended with all ten series of nSteps zeros and
// FlowProp `flowPropOfNew`.
std::size_t firstOrNewDosingPoint(std::uint32_t pipe, bool flowPropOfNew);

// The unit text of a chemical at a point, with its leading blank: " g/s",
// " g/m3", " gMg/s" (magnesium hydroxide as a rate), " mole/s",
// " mole/m3 (mM)" (base).
std::string_view doseUnitText(int chemical, bool flowProp);

// The amount of a chemical as the lists show it: element 0, times 1000 for
// base at a flow-proportional point; 0 for an empty series.
double shownDoseAmount(const model::DosingType& point, int chemical);

// One line of the dialog's list (FillPipeDosingList) and what it is about.
struct DoseListLine {
    std::string text;  // UTF-8: "P12 receives 1.5 g/s of Fe(II)"
    std::size_t point; // index in DosingPoints
    int chemical;      // 0..9
};

// The lines of the dialog's list for the selected pipe: the chemicals of its
// first dosing point whose first step is above 0, each amount in the
// shortest general form with the separator `sep`; a negative first step (kept
// and dosed as given) is listed too, its line ending in " (a negative dose)".
std::vector<DoseListLine> pipeDosingLines(char sep);

// The edit's text when a chemical is chosen (fixed, 5 decimals; base 6) and
// when a line is clicked (fixed, 3 decimals; base 4).
std::string chosenChemicalEditText(const model::DosingType& point, int chemical, char sep);
std::string clickedLineEditText(const model::DosingType& point, int chemical, char sep);

// The dose command of the dialog.
struct DoseRequest {
    int chemical = 0;        // 0..9
    bool perM3 = false;      // "g/m3" ("mole/m3 (mM)") chosen: the point becomes flow-proportional
    std::string amountText;  // the edit, the locale's separator
    char sep = '.';
};

enum class DoseOutcome {
    NoPipe,     // SelectedPipe names no pipe: nothing done, no message
    BadNumber,  // the amount is not a number: message, nothing changed
    Cancelled,  // a warning was answered with Cancel: nothing changed
    Written,    // the plan changed and the dosing file was rewritten
    NotWritten, // the plan changed in memory, the file could not be written (message given)
};

// The names of the pipes whose dosing point has a series that varies over the
// time steps, in the order of the points.
std::vector<std::string> pipesWithVaryingDoses();

// Every series of every dosing point sized to `steps` and constant at its
// first step, each mean equal to that step.
void flattenDosingPlan(std::size_t steps);

// The message for a text that is not a number.
std::string notANumberMessage(std::string_view text);

// Sets the dose of the selected pipe: the amount is read first; then, when
// the unit choice would turn other chemicals of the point from one unit into
// the other, or when any series of any point varies over the steps, a
// warning (Yes / Cancel, Cancel preselected) names them. Then the pipe's
// first dosing point (new when there is none) gets FlowProp from the unit
// and the amount in element 0 of the chemical's series (base per m3 divided
// by 1000), every series of every point becomes constant at its first step
// with its mean equal to it, and the dosing file and the pipe file are
// rewritten (WriteDefaultDosingFile). The caller refreshes both lists.
DoseOutcome DoseSelectedPipe(const DoseRequest& request, base::MessageSink& sink);

// Whether "Clear all dosing" may run: a network is loaded or can be loaded
// from the project's converted network file; otherwise the builder's message
// and false.
bool clearAllDosingPossible(base::MessageSink& sink);

} // namespace corvane::automation
