#pragma once
// The node table. The link file names the two end nodes of every pipe but has
// no node list: every distinct end-node name becomes a node, whose index is the
// name's position in NodeNameList (sorted, letter case ignored, duplicates not
// added). A node takes its coordinates and invert from the first pipe end that
// names it (a pipe's upstream end before its downstream end). The pipes get the
// indexes of their end nodes and the lists of their neighbour pipes, and each
// node lists the other nodes that lie at practically the same place.
//
// Node order and equality use one collation everywhere: SortedNameList's
// folded Windows-1252 bytes compared byte by byte, never the locale, because
// node indexes are stored in the record files.
//
// The neighbour lists and overlaps are built from node -> pipe indexes and a
// coordinate grid, giving the lists of the pairwise scans (same entries, same
// order) in time linear in the network for any network of ordinary density.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/FixedLists.h"
#include "model/PipeRecords.h"
#include "model/SortedNameList.h"

namespace corvane::project {

// Two nodes overlap when they are closer than this in x and in y (strictly), m.
inline constexpr double kOverlapDistance = 0.1;
// Entries of NodeFixedType.OverlapNodes.
inline constexpr std::size_t kOverlapCapacity = 10;

// The key that orders and identifies node names (the one collation).
inline std::string nodeNameKey(std::string_view name) { return model::SortedNameList::foldCase(name); }
// Node names compared without regard to letter case, by the one collation.
inline bool sameNodeName(std::string_view a, std::string_view b) { return nodeNameKey(a) == nodeNameKey(b); }

// Builds the node table from `pipes`: fills `names` afresh, sizes `nodes` to
// the number of names (existing records keep their other fields, new ones are
// zero), sets Name, ID, X, Y, Zinv (unless ZinvLoaded), ZinvOrig, AddedNode and
// QwAv of every node, the end-node indexes and neighbour lists of every pipe and
// the overlap lists of every node. Lists that would overflow keep their first
// entries and add one line to `problems`. Returns the number of nodes.
std::size_t buildNodeTable(std::span<model::PipeLayoutType> pipes, std::vector<model::NodeFixedType>& nodes,
                           model::SortedNameList& names, const model::MessageList& problems);

// X, Y, Zinv (unless ZinvLoaded) and ZinvOrig of every node from the first
// pipe end that names it (a pipe's upstream end before its downstream end),
// the node found by its name. A node no pipe end names is left as
// it is. `indexOf` gives the node index of a name (-1 none).
void placeNodesAtPipeEnds(std::span<const model::PipeLayoutType> pipes, std::span<model::NodeFixedType> nodes,
                          const std::function<int(std::string_view)>& indexOf);

// The neighbour lists from UpNodeIDno and DwNodeIDno: UpStrPipes of pipe i are
// the other pipes, in pipe order, that end at i's upstream node; DwStrPipes the
// other pipes that start at i's downstream node. At most 21 each, the rest -1.
void linkNeighbourPipes(std::span<model::PipeLayoutType> pipes, const model::MessageList& problems);

// OverlapNodes of every node: the IDs of the other nodes, in index order, within
// kOverlapDistance in both x and y; at most 10, the rest -1.
void findOverlappingNodes(std::span<model::NodeFixedType> nodes, const model::MessageList& problems);

// The routines on the global model: PipeLayout, NodeFixed, NodeNameList,
// NetworkProblemLog, and nNodes and ConvertedNodeCount of the project record.
void BuildNodeTable();
// Sets the node's mean inflow QwAv to 0.
void ClearNodeQwAv(std::uint32_t node);

} // namespace corvane::project
