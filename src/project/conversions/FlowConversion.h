#pragma once
// The flow file and the flow conversion ("Convert flow file").
//
// The flow file gives, for each node, the sewage flow that enters the network
// there: one average per node, or with flow variation a diurnal series of
// equal time steps whose times (hours) head the step columns. The conversion
// fixes the project's time axis (step count, first time, step length), adds
// the flows to the nodes (QwAv, QwIntake per step, FlowEnteringNetwork), and
// resets every input that depends on the time axis: the matter, node,
// restriction, dosing and air-flow files are to be converted again (their
// names are emptied and the dosing plan retired), the start states and the
// pipes' inflow data are cleared (given divisions are copied into every step
// of the start states), and the air-flow read-back is reset. It writes the
// node states (".nov"), the nodes (".nof"), the start states (".flw"), the
// pipe inflow data (".pvf"), the pipes (".net"), "GasFlow.pix", the two flow
// logs (".pf1", ".pf2"), the parameter file and the project file.
//
// The conversion replaces the project's flow only when it succeeds: a file
// that cannot be read (no step columns, a step time that is no number, step
// times that do not increase, data rows none of which names a node of the
// network) or written
// leaves the project as it was, on disk and in memory.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/MessageSink.h"
#include "project/BuilderUi.h"

namespace corvane::project {

// The conversion's messages.
inline constexpr std::string_view kNetworkBeforeFlowMessage =
    "A network file must be defined and existing before loading a flow file";
inline constexpr std::string_view kNoTemporalStepsMessage =
    "There are no temporal steps in the flow file. Please correct the indata file and try again.";
inline constexpr std::string_view kFlowStepTimeMessage =
    "The temporal steps given in the flow variation file must be integer values. Please correct the indata file "
    "and try again.";
inline constexpr std::string_view kUnequalFlowIntervalsMessage =
    "There must be the same interval between all time steps. The first time interval is chosen, namely: ";
inline constexpr std::string_view kFlowUnitNotRecognizedMessage =
    "The unit of flow is not recognized. The default is used";

// One unit of the flow file: the lower-cased unit cell it is written as, the
// factor to m3/s and the label kept in the parameter set.
struct FlowUnit {
    std::string_view word;
    double factor;
    std::string_view label;
};
std::span<const FlowUnit> flowUnits();
// The unit whose word equals the lower-cased `unitCell` as a whole, or none.
const FlowUnit* flowUnitOf(std::string_view unitCell);

// The time axis a flow file's header gives.
struct FlowTimeAxis {
    std::uint32_t nSteps = 1;
    double FirstTimeHours = 0;
    double TimeStepHours = 1;
    // A later interval differs from the first: reported, the first one is used.
    bool unequalIntervals = false;
    // The message of a header that is refused; empty when it is accepted.
    std::string error;
};
// Without flow variation: one step at 0 h of 1 h. With it: the header cells
// after the node and average columns (and before a column headed "kind") are
// the step times, read with the decimal separator `sep`. A single step lasts
// 1 h. No step column, a time that is no number, or a second time not after
// the first is refused.
FlowTimeAxis flowTimeAxis(std::string_view headerLine, bool flowVariation, char sep);

// The message of step times that do not increase, naming the two cells.
std::string nonIncreasingStepsMessage(std::string_view firstCell, std::string_view secondCell);

// The rows of a flow file whose node is not in the network: how many, and
// the sum of their valid positive average flows (m3/s). Their data are not
// used; each has its line in the information log.
struct FlowRowsLeftOut {
    std::size_t lines = 0;
    double meanFlow = 0;
};

// What the data rows of a flow file gave: how many rows there are (empty
// lines not counted) and how many name a node of the network.
struct FlowRowsRead {
    std::size_t rows = 0;
    std::size_t atNodes = 0;
    std::string firstName; // the node cell of the first row, as read
};

// Why a flow file is refused that has data rows none of which names a node
// of the network (such as a link file chosen by mistake). Empty for any other
// file: one without data rows, or whose rows at nodes of the network hold no
// value above 0, converts to zero flows. `file` is the flow file's path.
std::string noFlowMessage(const FlowRowsRead& read, const std::string& file);

// The message at the end of a conversion that left rows out: how many, their
// mean flow against the file's (both in L/s) and the information log that
// lists them.
std::string flowRowsLeftOutMessage(const FlowRowsLeftOut& leftOut, double meanFlowOfFile,
                                   const std::string& infoLogFile);

// The converted inputs a flow conversion clears because they are built on the
// old time axis (air flows, matter, node data, restrictions, dosing), each
// named with its file; empty when none is there.
std::vector<std::string> inputsClearedByFlow();
// The question asked before a flow conversion clears `cleared`.
std::string clearedByFlowQuestion(const std::vector<std::string>& cleared);

// ReadFlowFile: reads the flow file named in the project record, with the
// project's FlowVariation, into the model: the time axis, the start, end and
// plot states sized and cleared, the pipes' inflow data reset, the node states
// sized, QwAv and QwIntake of the nodes, FlowEnteringNetwork, the air values
// of the node states, the unit of the parameter set, and the lines of
// FlowInfoLog and FlowProblemLog. Messages go to `sink`. Returns false (and
// sets InputReadFailed) when it stops on an error of the header; an error of
// the file system propagates as base::FileError.
// The rows left out are counted in `leftOut`, and all rows in `read`, when given.
bool ReadFlowFile(base::MessageSink& sink, FlowRowsLeftOut* leftOut = nullptr, FlowRowsRead* read = nullptr);

// ResetFlowRestrictions: every pipe's FlowRestrictionMode := 0; every start
// state (slots 0 .. nSteps) loses its restriction and weir, and its
// FlowDivider becomes the pipe's FlowQdivider.
void ResetFlowRestrictions();

// The command (TCV_BuildInputForm.ConvertFlowBitBtnClick). `flowVariation` is
// the state of "Run flow variations"; with `reload` the flow file named in the
// project record is converted without a file dialog. A file that cannot be
// read unticks the box (through LoaderUi::flowVariationLoaded). Unless it
// reloads, it first asks before it clears converted inputs of the old time
// axis (inputsClearedByFlow); "No" converts nothing. At its end it says how
// many rows named nodes that are not in the network, and their flow. A file
// whose data rows name no node of the network is refused with noFlowMessage
// and changes nothing.
ConversionResult ConvertFlowFile(BuilderUi& ui, bool reload, bool flowVariation);

} // namespace corvane::project
