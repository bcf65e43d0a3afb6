#pragma once
// The truncation tool's model side: the boundary nodes chosen on the map
// (nodes lying on top of each other enter and leave together), the fill that
// spreads from an inside node over the pipes until it meets the boundary, and
// the truncation-nodes file (the inside node, then the boundary nodes, one
// name a line).
//
// Nodes are found by name (case ignored) and overlapping nodes by identity
// number, each through one map built when the tool opens, so that the tool
// stays right after edits have broken index = ID = name position.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/Globals.h"
#include "model/SortedNameList.h"

namespace corvane::editing {

// ---- The tool's state (one instance each, for the life of the program) ----------------
extern std::vector<std::int32_t> TruncBoundaryNodes;  // boundary node indices, in the order chosen
extern std::vector<std::int32_t> TruncBoundaryPoints; // their NodeSeries points (-1 not on the map)
extern std::int32_t TruncInsideNode;                  // the inside node of the last truncation, -1 none
extern std::vector<std::uint8_t> PipeInTrunc;         // nPipes + 1 entries: the pipe is in the truncation
extern model::SortedNameList TruncBoundaryNames;      // boundary names of the last truncation
extern model::SortedNameList TruncVisitedNames;       // inside, boundary and reached node names
extern bool TruncShown;                               // a truncation was made since the lists were freed

// The node lookups of the open tool: name (folded) -> first node index with
// that name, identity number -> node index.
struct TruncNodeLookup {
    std::unordered_map<std::string, std::int32_t> byName;
    std::unordered_map<std::uint32_t, std::int32_t> byId;
    bool idIsIndex = true; // every node's ID equals its index (a converted network)
};
extern TruncNodeLookup TruncNodeNameList;
// Builds the lookups from the node table (the window's FormShow).
void buildTruncNodeNameList();
// The node named `name` (case ignored), -1 none.
std::int32_t truncNodeByName(std::string_view name);
// The node whose identity number is `id`, -1 none.
std::int32_t truncNodeById(std::int64_t id);

// Map colours of the node points (blue-green-red as the chart takes them).
inline constexpr std::uint32_t kTruncBoundaryColour = 0x0000FF; // red
inline constexpr std::uint32_t kTruncInsideColour = 0xFFFF00;   // aqua
inline constexpr std::uint32_t kTruncFreeColour = 0xFFFFFF;     // white

struct TruncPaint {
    std::int32_t point;
    std::uint32_t colour;
    friend bool operator==(const TruncPaint&, const TruncPaint&) = default;
};

// Toggles `node` (shown at `point`) in the boundary, together with the nodes
// that overlap it; `pointOf` gives a node's map point. Returns the points to
// repaint; `anyBefore` tells whether the boundary held a node before the
// compaction (the inside-node button is then enabled).
std::vector<TruncPaint> MarkTruncNodes(std::int32_t node, std::int32_t point,
                                       const std::function<std::int32_t(std::int32_t)>& pointOf,
                                       bool* anyBefore = nullptr);

// The fill over a node -> pipes index built from the pipes' end IDs: from the
// inside node every pipe at a reached node that is not a boundary node
// enters, and the walk goes on at its other end. `inTrunc` gets nPipes + 1
// entries; `reached` the nodes reached in the order found (inside first).
struct TruncFill {
    std::vector<std::uint8_t> inTrunc;
    std::vector<std::int32_t> reached;
    std::size_t pipes = 0;
};
TruncFill fillTruncation(const model::ModelData& m, std::int32_t inside, const std::vector<std::int32_t>& boundary);

// The command "Truncate the network": fills from `inside` with the boundary
// of TruncBoundaryNodes and sets PipeInTrunc, the two name lists,
// TruncInsideNode and TruncShown. Returns the number of pipes.
std::size_t truncateNetwork(std::int32_t inside);

// "Clear all selections and network": the points to paint white; the boundary
// and the name lists are emptied when a truncation had been made.
std::vector<TruncPaint> clearTruncSelections(std::int32_t insidePoint);

// ---- The truncation-nodes file --------------------------------------------------------------
// The text of the file: the inside node's name, then the boundary nodes'
// names, each line ended by CR LF (UTF-8).
std::string truncNodesText();
struct TruncNodesFile {
    std::int32_t inside = -1;
    std::string insideName; // Windows-1252, as in the node table
    std::vector<std::int32_t> boundary;
    std::vector<std::string> boundaryNames;
    std::vector<std::string> problems; // one line per name that is no node (skipped)
};
// Reads a truncation-nodes file (decoded as the input readers do). Names that
// match no node are skipped and named in `problems`. Throws base::FileError.
TruncNodesFile readTruncNodesFile(const std::string& path);

} // namespace corvane::editing
