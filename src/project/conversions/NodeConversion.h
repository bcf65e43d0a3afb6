#pragma once
// The node file and the node conversion ("Convert node data").
//
// The node file gives, for nodes of the converted network, the data of their
// chambers: invert, roof and water levels, the plan shape and size, the wall
// material, the reaeration rate constant of the water (KLa) and, optionally, a
// goose-neck vent (its diameter and air flow). Header cells are matched by
// keyword; with flow variation the header is followed by one group of cells per
// time step (water level, KLa and, with the goose-neck pair, air flow), headed
// by the step's time in hours. Lines whose first cell contains "units" are
// units rows. The reader fills the node records (NodeFixed, NodeVaried),
// computes each chamber's volume and its water volume per step, and runs the
// goose-neck step (GooseNeckVents.h), which adds a vent at every node with a
// goose neck, puts the nodes in name order and rebuilds the node table and the
// calculation order.
//
// The conversion writes the record files of the goose-neck step, the
// converted flow file, the two network logs (the row messages of the node file
// added to the problem log, the unit information to the information log, each
// line once), the callout files whose node positions the new node order
// changed, and the project file, whose HydraulicsStamp is 0 so that the next
// run recomputes the hydraulics. A file whose header cannot be used, whose
// step times are no numbers, or of which no row names a node of the network,
// leaves the project as it was, on disk and in memory; only the lines of its
// refused rows are kept in the network problem log (".pn2"), and the message
// names the cause of the first refused row at a node of the network.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/MessageSink.h"
#include "project/BuilderUi.h"
#include "project/InputText.h"

namespace corvane::project {

class ConversionTransaction;

// Set when the node file lacks a mandatory column, has only one of the
// goose-neck pair, or holds more columns or steps than can be read; cleared
// after the header is read.
extern bool& NodeFileFailed; // member of ProjectState

// The header messages, in the order they are tested.
inline constexpr std::string_view kNodeIdColumnMessage =
    "The column with the node ID is missing or has the wrong heading. The heading MUST contain the phrase \"node "
    "id\". Modify the file with the nodes and try again.";
inline constexpr std::string_view kNodeInvertColumnMessage =
    "The column with the node invert elevation is missing or has the wrong heading. The heading MUST contain the "
    "phrase \"invert\". Modify the file with the nodes and try again.";
inline constexpr std::string_view kNodeWaterColumnMessage =
    "The column with the node water level is missing or has the wrong heading. The heading MUST contain the phrase "
    "\"water level\". Modify the file with the nodes and try again.";
inline constexpr std::string_view kNodeRoofColumnMessage =
    "The column with the node roof elevation is missing or has the wrong heading. The heading MUST contain the "
    "phrase \"roof\". Modify the file with the nodes and try again.";
inline constexpr std::string_view kNodeWidthColumnMessage =
    "The column with the width is missing or has the wrong heading. The heading MUST contain the phrase \"width\". "
    "Modify the file with the nodes and try again.";
inline constexpr std::string_view kNodeLengthColumnMessage =
    "The column with the length is missing or has the wrong heading. The heading MUST contain the phrase "
    "\"length\". Modify the file with the nodes and try again.";
inline constexpr std::string_view kNodeShapeColumnMessage =
    "The column with the shape is missing or has the wrong heading. The heading MUST contain the phrase \"shape\". "
    "Modify the file with the nodes and try again.";
inline constexpr std::string_view kNodeMaterialColumnMessage =
    "The column with the material is missing or has the wrong heading. The heading MUST contain the phrase "
    "\"material\". Modify the file with the nodes and try again.";
inline constexpr std::string_view kNodeKLaColumnMessage =
    "The column with the KLa rate is missing or has the wrong heading. The heading MUST contain the phrase \"kla\". "
    "Modify the file with the nodes and try again.";
inline constexpr std::string_view kGooseNeckPairMessage =
    "When including a gooseneck, columns for both \"gooseneck diameter\" and \"gooseneck qg\" MUST be included. "
    "Modify the file with the nodes and try again.";
inline constexpr std::string_view kNodeStepTimeMessage =
    "The temporal steps given in the gas flow data file must be real values. Please correct the indata file and "
    "try again.";
inline constexpr std::string_view kUnequalNodeIntervalsMessage =
    "There must be the same interval between all time steps, and as in the node file. The time interval is set to: ";
// The command's own messages.
inline constexpr std::string_view kNetworkBeforeNodesMessage =
    "A network file must be defined and existing before loading a node file";
inline constexpr std::string_view kFlowBeforeNodesMessage =
    "A flow file must be defined and existing before loading a node file";
inline constexpr std::string_view kNoNodeRowsMessage =
    "No row of the node file names a node of the network. The node file was not converted and the project is as "
    "it was.";

// The most time steps a node file with flow variation can carry: its cells are
// counted in a byte, 254 at most (9 + 2 per step, or 11 + 3 per step with the
// goose-neck pair).
inline constexpr std::size_t kMaxNodeSteps = (kMaxHeaderCells - 9) / 2;            // 122
inline constexpr std::size_t kMaxNodeStepsWithGooseNeck = (kMaxHeaderCells - 11) / 3; // 81
// The message of a project with more steps than the node file can carry.
std::string tooManyNodeStepsMessage(std::size_t steps, bool gooseNeck);

// The unit words of the node file: lengths and levels (also the sediment
// depths), the goose-neck air flow (to m3/s) and KLa (to 1/d).
std::span<const UnitWord> nodeLengthUnits();
std::span<const UnitWord> nodeAirFlowUnits();
std::span<const UnitWord> nodeKLaUnits();

// The row message: "The node input file string " + '"' + the line as read +
// '"' + `tail`.
std::string nodeRowMessage(std::string_view line, std::string_view tail);

// Why the first refused row that names a node of the network was refused: its
// row message (nodeRowMessage with the "contained invalid information" tail,
// in Windows-1252) and the cell that made it invalid ("the cell "11.0.0" in
// column 2 (invert level) is no number"). Empty when no such row was read.
struct NodeRowRefusal {
    std::string rowMessage;
    std::string cause;
    std::size_t rowsAtNodes = 0; // refused rows that name a node of the network
};
// The message of a node file of which no row was accepted: the cause of the
// first refused row at a node of the network when there is one, else
// kNoNodeRowsMessage; `problemLog` is the log that lists the rows.
std::string noNodeRowsMessage(const NodeRowRefusal& refusal, const std::string& problemLog);

// How the reader ended.
enum class NodeReadResult {
    HeaderRefused,    // a message was shown; NodeFileFailed is set; the model is unchanged
    StepTimesRefused, // a step time is no number (message shown); no row was read
    NoRowAccepted,    // no row named a node of the network; the goose-neck step did not run
    Converted,        // rows were applied and the goose-neck step ran
};

// ReadNodeFile: reads the file named by NodeFileName into the node records of
// the converted network (loaded from ".nof" and ".nov" first, reset, the
// vents of an earlier goose-neck step removed), runs the goose-neck step when
// a row was accepted, and sets HydraulicsStamp to 0. Row messages go to
// NetworkProblemLog and unit information to NetworkInfoLog, each line once;
// message boxes to `sink`. The network, its flows (PipeVar, the start
// states) and the air flows (PipeLoadedPar) must be in memory. An error of the
// file system propagates as base::FileError; a loader that fails returns
// HeaderRefused after its message. The refused rows at nodes of the network
// are told in `refusal` when it is given.
NodeReadResult ReadNodeFile(base::MessageSink& sink, LoaderUi& ui, NodeRowRefusal* refusal = nullptr);

// Finds the node of every node and gas-equilibrium callout again by its name
// after the node order changed, in memory and in the callout files the project
// names (staged in `tx`); a callout whose node is gone is dropped.
void relocateNodeCallouts(ConversionTransaction& tx);

// The command (TCV_BuildInputForm.ConvertNodesBitBtnClick). With `reload` the
// file named by NodeFileName is converted without a file dialog.
ConversionResult ConvertNodeFile(BuilderUi& ui, bool reload);

} // namespace corvane::project
