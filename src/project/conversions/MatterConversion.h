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
// the pipe inflow data (".pvf") and the pipes (".net"). Its log lines (rows
// at nodes that are not in the network, invalid values, a COD that cannot be
// split) are written to the flow logs (".pf1", ".pf2") in place of those of
// the matter conversion before, and the builder is told how many there are.
//
// The composition is replaced only when the conversion succeeds: a file whose
// step times cannot be read, a file with data rows none of which gives a
// component at a node of the network, or a file that cannot be written (a
// heading alone converts to no matter given), leaves the project
// as it was, on disk and in memory. (A row at a node from which no pipe
// starts is logged and disregarded, as the rows of nodes outside the
// network are.)
#include <cstddef>
#include <string>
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

// What the data rows of a matter file gave (empty lines not counted).
struct MatterRowsRead {
    std::size_t rows = 0;
    std::size_t atNodes = 0;        // the row names a node of the network
    std::size_t withComponent = 0;  // ... and a component the keywords know
    std::size_t notInNetwork = 0;   // the row's node starts no pipe of the network (logged)
    std::size_t invalid = 0;        // a value that is no number (logged)
    std::size_t codNotSplit = 0;    // a COD that cannot be split (logged)
    std::string firstName;          // the node cell of the first row, lower-cased
};

// Why a matter file is refused that has data rows none of which gives a
// component at a node of the network: no row naming a node of the network (a
// file of another network), or no such row naming a component (such as a flow
// file chosen by mistake). Empty when a row gives one, and for a file with a
// heading alone, which is read (no matter given).
std::string noMatterMessage(const MatterRowsRead& read, const std::string& file);

// The message that tells how many rows the logs list, and where; empty when
// the conversion logged none.
std::string matterLoggedMessage(const MatterRowsRead& read, const std::string& infoLog,
                                const std::string& problemLog);

// ReadMatterFile: reads the file named by MatterFileName into PipeVar and
// VarParCstart (which the converted network, the node states and the start
// states sized to the project's steps must be in memory for), with log lines
// to FlowInfoLog and FlowProblemLog and messages to `sink`. Returns false,
// after its message and before it changes anything, when the header's step
// times cannot be read, and after the message of noMatterMessage when its
// rows give no component at a node (the conversion's transaction then puts
// the model back);
// an error of the file system propagates as base::FileError. The rows are
// counted in `read` when it is given.
bool ReadMatterFile(base::MessageSink& sink, MatterRowsRead* read = nullptr);

// The command (TCV_BuildInputForm.ConvertMatterBitBtnClick).
// `flowVariationChecked` is the state of "Run flow variations"; when it
// differs from the project it is set back (LoaderUi::flowVariationLoaded) and
// a warning asks whether to go on. With `reload` the file named by
// MatterFileName is converted without a file dialog.
ConversionResult ConvertMatterFile(BuilderUi& ui, bool reload, bool flowVariationChecked);

} // namespace corvane::project
