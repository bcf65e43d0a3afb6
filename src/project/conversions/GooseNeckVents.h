#pragma once
// Goose-neck vents. A goose neck is a vent pipe that lets air into or out of a
// manhole. The node file may give a node a goose-neck diameter (GooseDi) and an
// air flow per time step (GooseQg); the goose-neck step then turns every such
// node into a small sub-network: a vent node "GooseNeckUp" + name beside the
// manhole and a short gravity pipe "GooseNeck" + name from it into the
// manhole, which carries the given air flow (the air flow of the engine takes
// it from GooseNeckQg of the pipe's PipeLoadedPar entries). Then the nodes are
// put in name order, and the node table, the drops, junction angles and
// dividers and the calculation order are derived again.
//
// The vent pipes always follow the pipes of the converted network, so the node
// reader removes the vents of an earlier step before it reads a node file
// again (dropGooseNeckVents), and converting the same file twice gives the
// same network.
//
// Every per-pipe and per-pipe-and-step array of the network and its flows is
// kept at the pipe count whenever the count changes (sizePipeArraysToPipeCount),
// so that nothing later indexes past an array.
#include <string>
#include <string_view>

#include "model/SortedNameList.h"

namespace corvane::project {

class ConversionTransaction;

inline constexpr std::string_view kGooseNeckPipePrefix = "GooseNeck";
inline constexpr std::string_view kGooseNeckNodePrefix = "GooseNeckUp";
inline constexpr std::string_view kGooseNeckPipeKind = "GooseNeck";
inline constexpr std::string_view kGooseNeckMaterial = "Steel";

// Sizes to nPipes of the project record, keeping the entries that remain
// (new ones zero): PipeLayout, PipeResults, PipeVar, PipeLoadedPar,
// PipeFlowPar, WaterHydraulics, GasHydraulics, PipeCheckCodes,
// PipeLevelAboveNode and CalcOrder (AllocateNetworkArrays), and the start,
// end and plot states. The arrays of a run's results are sized by the run's
// preparation and are left as they are.
void sizePipeArraysToPipeCount();

// Removes the vents of an earlier goose-neck step: the goose-neck pipes at the
// end of the pipes, back to the pipe count of the last network conversion
// (ConvertedPipeCount), and the nodes that no remaining pipe names, each
// kept node's NodeFixed record and NodeVaried row moved down in order. Sets
// nPipes, nNodes and ConvertedNodeCount. A pipe that is not a goose neck is
// never removed, whatever the counts say.
void dropGooseNeckVents();

// Puts the node records in the order of `names` (the sorted node names the
// pipes give): each NodeFixed record and its whole NodeVaried row move to the
// position of its name; a name without a record gets a zero record, a record
// whose name is not in `names` is dropped.
void sortNodesByName(const model::SortedNameList& names);

// The goose-neck step (TCV_DataForm.AddGooseNeckClick), on the network, node
// records and flows in memory: for every node of NodeFileNodes without a
// goose-neck diameter its goose-neck air flow is cleared; every node with one
// gets one vent (a node listed twice gets one), in list order; then
// ResetPipeLinks, the nodes in name order, BuildNodeTable (every node keeping
// its mean inflow QwAv across it, the vents 0) and the steps' node IDs. Then the network's derived data are derived again as edits derive them
// (rederiveEditedNetwork: drops, junction angles, divider groups, end pipes
// and their check codes, the calculation order), the check codes of the
// converted pipes and the shares of their dividers kept as they were (also
// where a network file of an earlier step holds the lists emptied); so a
// node file that changes nothing of the network leaves its runs as they were.
// A network the re-derivation refuses gets its earlier lists back and OrderPipes.
// Writes no file (stageGooseNeckFiles).
void AddGooseNeckClick();

// Stages what the goose-neck step rewrites, in its order: the calculation
// order (".ord"), the pipe inflow data (".pvf"), "GasFlow.pix", the pipes
// (".net"), the check codes (".prb"), the node states (".nov") and the nodes
// (".nof"); the commit writes the project file.
void stageGooseNeckFiles(ConversionTransaction& tx);

} // namespace corvane::project
