#pragma once
// The edit operations that every network-editing tool shares: appending and
// removing pipes in every per-pipe array, appending and removing nodes, the
// remap of every stored pipe and node index after such a change, the
// re-gridding of a pipe whose length changed, the rounded changed-value test,
// and a checker of the invariants the edits keep.
//
// An edit changes the model in memory only. Each one is all or nothing: the
// room every array needs is reserved before any count or row changes, so a
// failed allocation leaves the model as it was. Every per-pipe array is sized
// to nPipes exactly (or left empty when it holds nothing yet), so the array
// sizes keep serving as the pipe count for their readers.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/MessageSink.h"
#include "model/Globals.h"
#include "project/BuilderUi.h"

namespace corvane::editing {

// ---- The tools' shared state (one instance each, for the life of the program) ----
struct DeletePipesList {
    std::uint32_t n = 0;                       // index of the pipe to delete
    std::int32_t NetGravPSvalueindex = -1;     // its arrow in NetGravPipeSeries, -1 other layer
    std::int32_t NetForcePSvalueindex = -1;    // the same in NetForcePipeSeries
    std::int32_t NetChamberPSvalueindex = -1;  // the same in NetChamberSeries
    bool Deleted = false;                      // work flag of the deletion
};

struct SplitPipesList {
    std::int32_t PipeNo = -1;                  // index of the pipe to split
    std::vector<std::int32_t> NewNodesNumb;    // node indices inserted into it, in insertion order
    std::vector<std::string> NewNodesName;     // their names
    std::int32_t NetGravPSvalueindex = -1;
    std::int32_t NetForcePSvalueindex = -1;
    std::int32_t NetChamberPSvalueindex = -1;
};

extern model::PipeLayoutType EditBuffer;       // the pipe a tool builds or edits
extern std::vector<DeletePipesList> PipesToDelete;
extern std::uint16_t PipesToDeleteCount;
extern std::vector<SplitPipesList> PipesToSplit;
extern std::uint8_t JoinMode;
extern std::int32_t JoinUpstreamPipe, JoinDownstreamPipe;
extern std::int32_t SmoothUpPosition, SmoothDownPosition; // positions in FlowPath, -1 none
extern std::int32_t NewNodeCounter;            // last number used in a proposed "NewNode_" name
// Pipe indices held by the open tool windows (edited pipe, chosen neighbours);
// the remap keeps them naming their pipes, -1 once the pipe is gone.
extern std::vector<std::int32_t*> ToolPipeIndices;
// Rows of pipe indices behind the tool windows' list boxes: the remap keeps
// each row in place, naming its pipe, -1 once the pipe is gone.
extern std::vector<std::vector<std::int32_t>*> ToolPipeLists;
// Node indices held by the open tool windows (the taken ends of a new pipe);
// the remap keeps them naming their nodes, -1 once the node is gone.
extern std::vector<std::int32_t*> ToolNodeIndices;

// The start values, also given whenever a network is loaded: the lists empty,
// the selections -1, JoinMode and NewNodeCounter 0, EditBuffer zero.
void resetEditState();

// ---- Before the first edit ------------------------------------------------------------
// Loads the converted network, flow, dosing plan and node tables that are not
// in memory yet (a file never converted is simply left out), so that the
// edits carry them and no loader ever runs over an edited network: every
// edit window and command calls this before it changes anything. Once the
// network is edited it loads nothing. False when a loader failed; it has
// shown its message and nothing is to be edited.
bool loadInputsBeforeEdit(base::MessageSink& sink, project::LoaderUi& ui);

// ---- The per-pipe arrays ------------------------------------------------------------
// One row of the table of every array that holds one entry or row per pipe.
struct PipeArray {
    const char* name;
    // Rows held now (0: the array holds nothing yet and is left so).
    std::size_t (*rows)(const model::ModelData&);
    // The bytes of one row, for checks that a row stays with its pipe.
    std::span<std::byte> (*rowBytes)(model::ModelData&, std::size_t row);
    // Room for `rows` rows; may throw, changes no content.
    void (*reserve)(model::ModelData&, std::size_t rows);
    // Grows to `rows` rows (zero rows added) within the reserved room.
    void (*grow)(model::ModelData&, std::size_t rows);
    // Keeps the rows whose entry in `newIndex` is not -1, at that index.
    void (*compact)(model::ModelData&, const std::vector<std::int32_t>& newIndex, std::size_t kept);
};
std::span<const PipeArray> pipeArrays();
// For tests of the all-or-nothing rule: when >= 0, the reservation with this
// number (0 first) within the next edit throws std::bad_alloc; -1 after.
// The removal of pipes counts its one scratch allocation the same way.
extern std::int32_t FailReservationAt;

// ---- Pipes ------------------------------------------------------------------------------
// Appends k pipes at indices nPipes .. nPipes + k - 1. Without `sourcePipe`
// (k = 1) the new pipe is EditBuffer with PipeID := its index; with it, each
// new pipe is a copy of that pipe's record (the split). Rows of the new pipes
// in the other arrays are zero. Returns false (nothing changed) when k is 0
// or the source is out of range.
bool AppendPipes(std::uint32_t k, std::optional<std::int32_t> sourcePipe = std::nullopt);
// Removes pipe p from every per-pipe array.
bool RemovePipeAt(std::int32_t p);
// Removes every listed pipe (indices in any order, repeats ignored) in one
// compaction pass of each array. Returns false (nothing changed) when an
// index is out of range.
bool RemovePipes(std::vector<std::int32_t> pipes);
// Removes the pipes of PipesToDelete and empties the list.
bool RemoveListedPipes();

// ---- Nodes --------------------------------------------------------------------------------
// Appends a node at (x, y): an empty name, or one a node already has (case
// ignored), is refused with a message; the node gets the largest ID + 1 and a
// zero NodeVaried row. Returns the message of a refusal, or nothing.
std::optional<std::string> AppendNode(const std::string& name, double x, double y);
// Removes node `index` with its NodeVaried row; IDs stay. Refused with a
// message while a pipe end names the node.
std::optional<std::string> RemoveNodeAt(std::int32_t index);
// The node index of `name` (case ignored, by SortedNameList::foldCase), -1
// none. Served by one folded-name index for the edit session, kept by
// AppendNode and rebuilt when the node table is another or a node was removed.
std::int32_t findNode(const std::string& name);
// Drops the session's node-name index (the next lookup builds it afresh).
void forgetNodeNameIndex();

// ---- Values ------------------------------------------------------------------------------
// Whether a field changed: old and new value rounded half-to-even to
// `decimals` differ.
bool valueChanged(double before, double after, int decimals);
// Stores `after` into `field` and, when it changed by valueChanged, sets
// `flag` and ModEdited of `pipe`. Marks the network as value-edited.
void setPipeValue(model::PipeLayoutType& pipe, double& field, double after, int decimals, base::DelphiBool& flag);
// Marks a value edit: the hydraulics of the stored geometry no longer apply.
void markValueEdit();
// Recomputes pipe p's cell length from its Length (the run preparation's
// rule; before the first run the stored defaultdx stands in for DxDefault)
// into its first PipeFlowPar step and resizes its GasWater row.
void RegridPipe(std::int32_t p);

// ---- Invariants ----------------------------------------------------------------------
// Which pipe ends name their node as the node names itself (case ignored, by
// SortedNameList::foldCase), by PipeID: taken before an edit, it lets the
// checker tell an end the edit made differ from one that differed already.
// A PipeID held by several pipes before the edit is left out (which of them
// is which cannot be told afterwards); after the edit every pipe holding a
// kept PipeID is checked, so the pieces of a split pipe answer for its ends.
struct EndNameAgreement {
    static constexpr std::uint8_t kUpAgrees = 1, kDwAgrees = 2, kSeen = 4, kRepeated = 8;
    std::vector<std::uint8_t> byPipeId;                      // PipeIDs 0 .. size - 1
    std::vector<std::pair<std::int32_t, std::uint8_t>> other; // any other PipeID, sorted
};
EndNameAgreement snapshotEndNames(const model::ModelData& m);

// The problems found, one line each; empty when the model is consistent.
// One pass over the pipes and two sorts of node keys (IDs only when they are
// not stored in ascending order, hashes of the folded names): it serves
// after every edit of a large network. Given the agreement taken before the
// edit, it also reports every pipe end the edit made differ from its node.
std::vector<std::string> checkNetworkInvariants(const model::ModelData& m,
                                                const EndNameAgreement* before = nullptr);

} // namespace corvane::editing
