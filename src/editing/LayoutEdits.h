#pragma once
// The node operations and pipe splits of the layout-editing window, and the
// delete list of the delete dialog: what each button does to the network,
// without the window. Every operation either does its whole change or
// changes nothing and returns the message that says why.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editing/NetworkEdits.h"

namespace corvane::editing {

// The note at the foot of the layout-editing window: what an edit allows.
// Value edits, moved nodes and reversed pipes run and are saved as they are;
// a changed flow division is held with the start states of the steps, which
// every run reads again from the project, so it runs only once stored; an
// edited structure neither runs nor is saved until it is exported and
// converted into a project.
inline constexpr const char* kEditLayoutNote =
    "Edited values, moved nodes and reversed pipes run directly, and \"Save modifications before run\" stores "
    "them in the project. A changed flow division (\"Change pipe flow restriction\" on the Debug page) is lost "
    "at the next run, which reads the flow state of the project again, unless \"Save modifications before run\" "
    "stores it first. After pipes are deleted, split, joined or connected, or nodes are added or removed, "
    "the network does not run and is not saved: export it (\"Export modified network\") and build a project "
    "from the export. Edits that are not exported are lost when the network file is converted again, unsaved "
    "ones also when the program ends or another project is opened.";

// ---- Names -------------------------------------------------------------------------
// The name offered for a node created on the map: "NewNode_" and the next
// counter value, the counter advanced once more for every node that has the
// candidate (case ignored) until a candidate is free. Advances NewNodeCounter.
std::string proposeNewNodeName();
// The name of a node inserted into pipe p: its UpNodeName, "_" and the first
// n (from 1, advanced by the number of nodes having the candidate) that is free.
std::string splitNodeName(std::int32_t p);
// `base` when no pipe has it (case ignored), else base + "(k)" with the
// smallest free k; the base is shortened so that the result fits 50
// characters. `taken` answers for a folded (lower-case) name.
std::string MakeUniquePipeName(const std::string& base, const std::function<bool(const std::string&)>& taken);
// The same against the names of every pipe of the network.
std::string MakeUniquePipeName(const std::string& base);

// ---- Node operations -------------------------------------------------------------------
// Moves node `node` (an index of NodeFixed) to (x, y) and every pipe end on
// it, with the pipes' lengths, slopes and cells; elevations stay. Refused
// when a pipe would get both ends on one point.
std::optional<std::string> MoveNode(std::int32_t node, double x, double y);
// Removes node `node`, which no pipe may use, and takes it off the split list.
std::optional<std::string> DeleteNodes(std::int32_t node);
// The split-list part of a node deletion: the node named `name` (case
// ignored) leaves its entry; an entry left without nodes leaves the list.
void removeNodeFromSplitList(const std::string& name);
// Puts the upstream (or downstream) end of pipe p on node `node`, taking the
// node's invert when `takeElevation`; length, slope and cells follow.
// Refused when the pipe cannot take a new node, would get length 0 or would
// close a loop of the flow direction (LoopCheck.h).
std::optional<std::string> DoModifyPipeNode(std::int32_t p, std::int32_t node, bool upstream, bool takeElevation);

// ---- Flow loss -----------------------------------------------------------------------------
// Whether a node's water in and out differ by more than 1e-9 of the larger
// (and 1e-12 m3/s): the one test of a node that loses or gains water.
bool nodeLosesWater(double in, double out);
struct FlowLossMark {
    std::int32_t node = -1;
    double x = 0, y = 0;
    double lost = 0;  // m3/s, in − out
    std::string text; // "Flow loss: 2.0000 L/s"
};
// The marks of the first step: one per node whose water does not balance
// and which has an entering pipe that is no end pipe.
std::vector<FlowLossMark> flowLossMarks();

// ---- Force mains ---------------------------------------------------------------------------
struct ForceMainSizing {
    std::size_t sized = 0;       // force mains given D = sqrt(4 Qw / (π v))
    std::size_t withoutFlow = 0; // unloaded force mains left unchanged: no flow in the first step
    std::vector<std::string> lines; // the sediment conversion's lines of the sized pipes' beds
};
// Sizes every force main whose diameter, width and height were not loaded
// for velocity v (m/s) and its first-step flow. Refused for v <= 0. A sized
// pipe with a bed gets the sediment table of its new section, as an edit of
// its size in "Edit a pipe" does (a bed that leaves less than 5 % free
// becomes 0, its line in `lines`).
std::optional<std::string> sizeForceMains(double v, ForceMainSizing& result);

// ---- The join choice -------------------------------------------------------------------------
// Whether both pipes of a join have been chosen; the message when not.
std::optional<std::string> joinChoiceMissing();

// ---- The delete list ---------------------------------------------------------------------
// Appends `entry` unless its pipe is listed already; returns whether it was added.
bool addToDeleteList(const DeletePipesList& entry);
// Takes the first entry of pipe q off the list; returns its position, -1 none.
std::int32_t removeFromDeleteList(std::uint32_t q);
// Deletes every listed pipe and empties the list; the message when it is empty.
std::optional<std::string> DeletePipesInList();

// ---- Splitting -----------------------------------------------------------------------------
struct PlanPoint {
    double x = 0, y = 0;
};
// The foot of the perpendicular from (cx, cy) onto the line through the two
// ends (not limited to the segment); none when the ends coincide in plan.
std::optional<PlanPoint> perpendicularFoot(double upX, double upY, double dwX, double dwY, double cx, double cy);
// Which arrow layer a pick came from, for the split and delete lists.
enum class PipeLayer { None, Gravity, Force, Chamber };
// Inserts a node into pipe p at the foot of the cursor (cx, cy), records it
// in the split list and returns its name in `name`. Refused for a pipe of no
// plan length, for a cursor that is not finite or lies farther from the
// pipe's line than the pipe's plan length, for a foot beyond either end, and
// for a foot within 1 cm of the pipe's ends or of a node inserted into it
// already.
std::optional<std::string> InsertNodeIntoPipe(std::int32_t p, double cx, double cy, PipeLayer layer,
                                              std::int32_t arrowIndex, std::string& name);
// Replaces every listed pipe by pieces chained from its upstream node through
// its nodes, in their order along the pipe, to its downstream node, removes
// the pipes split and empties the split list. Returns the number of pipes split.
std::size_t SplitPipes();

} // namespace corvane::editing
