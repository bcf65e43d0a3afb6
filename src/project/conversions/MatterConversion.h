#pragma once
// The matter file and the matter conversion ("Convert matter file").
//
// The matter file gives the composition of the wastewater that enters the
// network at its nodes: one line per node and component with the component's
// keyword, its unit, its average and, with flow variation, one value per time
// step. The conversion stores each line in the start states (VarParCstart) of
// every pipe that leaves the line's node, in the steps in which the node takes
// in water, and in the pipe's record of given components (PipeVar); a
// component not given keeps the defaults of the parameter set at the run. It
// rewrites the project file, the nodes (".nof"), the start states (".flw"),
// the pipe inflow data (".pvf") and the pipes (".net"). Its log lines stay in
// FlowInfoLog and FlowProblemLog for the next conversion that writes the flow
// logs.
//
// The composition is replaced only when the conversion succeeds: a file whose
// step times cannot be read, or a file that cannot be written, leaves the
// project as it was, on disk and in memory.
#include <string_view>

#include "base/MessageSink.h"
#include "project/BuilderUi.h"

namespace corvane::project {

inline constexpr std::string_view kFlowVariationNotReloadedMessage =
    "The state of the flowvariation checkbox has changed - but the flowfile has not been reloaded. The changes has "
    "therefore no effect.";
inline constexpr std::string_view kNetworkBeforeMatterMessage =
    "A network file must be defined and existing before loading a matter file containing concentrations of "
    "compounds";
inline constexpr std::string_view kFlowBeforeMatterMessage =
    "A flow file must be defined and existing before loading a matter file containing concentrations of compounds";
inline constexpr std::string_view kMatterUnitsColumnMessage =
    "Make sure that the matter file contains the units as the third column. See the new format for matter files";
inline constexpr std::string_view kMatterFourColumnsMessage =
    "Make sure that the matter file contains four columns for steady state flow. See the new format for matter "
    "files";
inline constexpr std::string_view kMatterStepTimeMessage =
    "The temporal steps given in the matter data file must be real values. Please correct the indata file and try "
    "again.";
inline constexpr std::string_view kUnequalMatterIntervalsMessage =
    "There must be the same interval between all time steps, and as in the flow file. The time interval is set to: ";

// ReadMatterFile: reads the file named by MatterFileName into PipeVar and
// VarParCstart (which the converted network, the node states and the start
// states sized to the project's steps must be in memory for), with log lines
// to FlowInfoLog and FlowProblemLog and messages to `sink`. Returns false,
// after its message and before it changes anything, when the header's step
// times cannot be read; an error of the file system propagates as
// base::FileError.
bool ReadMatterFile(base::MessageSink& sink);

// The command (TCV_BuildInputForm.ConvertMatterBitBtnClick).
// `flowVariationChecked` is the state of "Run flow variations"; when it
// differs from the project it is set back (LoaderUi::flowVariationLoaded) and
// a warning asks whether to go on. With `reload` the file named by
// MatterFileName is converted without a file dialog.
ConversionResult ConvertMatterFile(BuilderUi& ui, bool reload, bool flowVariationChecked);

} // namespace corvane::project
