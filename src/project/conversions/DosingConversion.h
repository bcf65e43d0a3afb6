#pragma once
// The dosing file, the dosing conversion ("Convert chemicial dosing"), the
// writer of the dosing plan and "Clear all dosing".
//
// The dosing file lists the chemicals dosed at the start of pipes: one row per
// pipe and chemical with the pipe's name, the chemical's keyword, a unit, the
// average amount and, with flow variation, one amount per time step. The
// conversion collects the rows into one dosing point per pipe (DosingPoints,
// in the order in which the pipes first appear), writes them as the dosing
// plan (a text file that every run loads back), marks the dosed pipes
// (DosingUpstream), rewrites the pipe file and the project file, and appends
// its own log lines to the flow logs.
//
// The dosing is replaced only when the whole file was read: a file that fails
// (a step time or a value cell that is no number, an empty line at its end, a
// header of the wrong length) or that cannot be written leaves the project as
// it was, on disk and in memory.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/MessageSink.h"
#include "project/BuilderUi.h"

namespace corvane::project {

class ConversionTransaction;

inline constexpr std::string_view kDosingStepTimeMessage =
    "The temporal steps given in the matter variation file must be integer values. Please correct the indata file "
    "and try again.";
inline constexpr std::string_view kUnequalDosingIntervalsMessage =
    "There must be the same interval between all time steps, and as in the flow file. The time interval is set to: ";
inline constexpr std::string_view kInvalidDosingDataMessage = "There is an invalid data format in the dosing file";
inline constexpr std::string_view kNetworkBeforeDosingMessage =
    "A network file must be defined and existing before loading a dosing file";
inline constexpr std::string_view kFlowBeforeDosingMessage =
    "A flow file must be defined and existing before loading a dosing file";

// "The dosing file <path> does not contain a full variation pattern. ..." and
// "The dosing file <path> does not contain a correct data format. ...".
std::string dosingPatternMessage(const std::string& path);
std::string dosingFormatMessage(const std::string& path);
// The refusal of a dosing file none of whose `rows` names a pipe of the
// network; `firstName` (Windows-1252) is the pipe cell of its first row.
std::string noDosedPipeMessage(const std::string& path, std::size_t rows, std::string_view firstName);

// Whether a dosing file's unit makes its point flow-proportional: "g/m3",
// "mole/m3" and "mol/m3" (any letter case); every other unit gives a rate.
bool flowProportionalUnit(std::string_view unitCell);

// ReadDosingFile: reads the file named by DosingFileName, with the project's
// time axis, into DosingPoints (emptied first) and sets DosingUpstream of
// exactly the pipes that get a point. Pipes that are not in the network are
// logged to FlowInfoLog. Returns false after its message when the file fails
// (then the caller must discard what it changed); an error of the file
// system propagates as base::FileError.
bool ReadDosingFile(base::MessageSink& sink);

// WriteDefaultDosingFile: stages DosingPoints as the dosing plan in `tx` under
// DosingPlanFile when a file of that name exists, otherwise under the
// project's "DefaultDosing.dos" (and names it in DosingPlanFile); marks
// exactly the dosed pipes in DosingUpstream and stages the pipe file. Throws
// base::FileError naming the plan when a point names no pipe of the network
// or holds a value that is no finite number.
void WriteDefaultDosingFile(ConversionTransaction& tx);
// The same as a command of its own (the dosing windows write the plan after
// the user has set doses): the plan, the pipe file and the project file,
// written together or not at all. False after an error message.
bool WriteDefaultDosingFile(base::MessageSink& sink);

// The command (TCV_BuildInputForm.ConvertDosing). `flowVariationChecked` is
// the state of "Run flow variations"; when it differs from the project it is
// set back (LoaderUi::flowVariationLoaded) and a warning asks whether to go
// on. With `reload` the file named by DosingFileName is converted without a
// file dialog.
ConversionResult ConvertDosingFile(BuilderUi& ui, bool reload, bool flowVariationChecked);

// "Clear all dosing" (TCV_BuildInputForm.ClearDosingBitBtnClick): every series
// of every dosing point becomes 0 (the points, their pipes, FlowProp and the
// means stay in memory), no pipe is marked as dosed and the amounts dosed in
// the last run are 0, the dosing file name is emptied, the plan file is
// deleted and the project no longer names it, so that a later run doses
// nothing; the pipe file and the project file are rewritten. The caller then
// rebuilds the main window's dosing list (FillDosingOverview).
ConversionResult ClearAllDosing(BuilderUi& ui);

} // namespace corvane::project
