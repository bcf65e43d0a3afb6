#pragma once
// The restriction file, the restriction conversion ("Convert flow
// restrictions") and "Clear divisions".
//
// The restriction file gives pipes a hydraulic condition that their geometry
// alone does not express: a flow restriction (with or without backwater), a
// weir of a given height, or the share of the flow at a division that enters
// the pipe; once for the pipe and, with flow variation, once per time step.
// The conversion first gives every division of the network its equal shares
// again and clears every restriction and weir of the start states, then
// applies the rows of the file to the pipe records and the start states, and
// writes the start states (".flw", through the one writer of that file), the
// pipes (".net"), the network logs with the lines of this conversion in place
// of those of the one before, and the project file. Afterwards the shares of
// every division are checked (through a hook into the flow-balance window)
// and the ventilation window is closed.
//
// A file that cannot be read (no data, a header of the wrong length) or
// written leaves the project as it was, on disk and in memory, the earlier
// restrictions and divisions included.
#include <string>
#include <string_view>

#include "base/MessageSink.h"
#include "project/BuilderUi.h"

namespace corvane::project {

inline constexpr std::string_view kNoRestrictionDataMessage = "There is no data in the flow restriction file";
inline constexpr std::string_view kNetworkBeforeRestrictionMessage =
    "A network file must be defined and existing before loading a flow restriction file";
inline constexpr std::string_view kFlowBeforeRestrictionMessage =
    "A flow file must be defined and existing before loading a flow restriction file";

// "The restriction file <path> does not contain a the same number of flow
// entries as does the flow file. ..." (a header too long for the flow's
// steps) and "The restriction file <path> does not contain a correct data
// format. ..." (fewer than four header cells without flow variation).
std::string restrictionStepsMessage(const std::string& path);
std::string restrictionFormatMessage(const std::string& path);

// The factor to m of a weir's level unit ("m", "mm", "in", "ft"; the cell
// lower-cased, compared whole), or 0 when the unit is not one of them.
double weirUnitFactor(std::string_view lowerUnitCell);

// Set by ReadRestrictionFile when it stops on a file-level error.
extern bool& RestrictionReadFailed; // member of ProjectState

// The divisions and restrictions before a restriction file is applied: no
// pipe has a given division; FindFlowDividers gives the pipes that leave a
// shared node their equal shares (a pipe that leaves its node alone takes the
// whole flow, share 1); ResetFlowRestrictions clears the restriction and weir
// of every step and copies each pipe's share into every step; no step keeps a
// given division.
void resetDivisionsAndRestrictions();

// ReadRestrictionFile: applies the file named by RestrictionFileName to the
// pipe records (PipeLayout) and the start states (VarParCstart), with lines
// to NetworkInfoLog, NetworkProblemLog and FlowProblemLog. Sets
// RestrictionReadFailed and returns false after its message when the file
// has no data or a header of the wrong length (then the caller must discard
// what it changed); an error of the file system propagates as
// base::FileError.
bool ReadRestrictionFile(base::MessageSink& sink);

// The command (TCV_BuildInputForm.ConvertRestriction). `flowVariationChecked`
// is the state of "Run flow variations"; when it differs from the project it
// is set back and a warning asks whether to go on. With `reload` the file
// named by RestrictionFileName is converted without a file dialog.
ConversionResult ConvertRestrictionFile(BuilderUi& ui, bool reload, bool flowVariationChecked);

// "Clear divisions" (TCV_BuildInputForm.ClearDividersBitBtnClick): every pipe
// that shares the flow of its upstream node with others (IsDivider) gets the
// equal share, 1 / CountFlowDividing, in its record and as the given division
// of every step of its start states; the start states (".flw"), the pipes
// (".net") and the project file are rewritten.
ConversionResult ClearDivisions(BuilderUi& ui);

} // namespace corvane::project
