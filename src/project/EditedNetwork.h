#pragma once
// The derived data of a network whose pipe values were edited in memory
// (inverts, coordinates, sizes, a reversed direction, shares): the network
// conversion derives the node places, the neighbour lists, the flow
// dividers, the end pipes and their check codes, the full-flow capacities,
// the drops and junction angles and the calculation order from the pipes;
// an edit changes the pipes only. Re-deriving them with the conversion's own
// routines makes the network in memory the one its export would convert to,
// so that it can be run and saved as it is.
//
// What the re-derivation cannot do is refused with a message that says why
// and what to do instead: a changed structure (pipes added or removed, pipe
// ends moved to other nodes, nodes added or removed) and a pipe that the
// conversion would detach as an overflow (a node of its own) change the node
// table and with it every file keyed by node; such a network is exported and
// built as a new project.
#include <optional>
#include <string>
#include <vector>

#include "model/Globals.h"

namespace corvane::project {

class ConversionTransaction;

// The end of the refusals: what the user does with such a network.
inline constexpr const char* kExportAndConvertAdvice =
    "Export the modified network and build a project from it (Tools, \"Export network, flow, restrictions, "
    "chemicals\"), or reopen the project to drop the edits";

// Re-derives the derived data of the live network from its first nPipes
// pipes, as the network conversion derives them: slopes from the invert
// levels, node places and overlaps,
// neighbour lists, flow dividers (a pipe whose divider group is unchanged
// keeps its share and whether it was given; any other takes the equal share
// of its group, or 1), end pipes with the identical-node, reverse-pair,
// same-node and end-pipe check codes, full-flow capacities, drops and
// junction angles, and the calculation order (with its circular-flow
// messages). Problem lines of the derivations are not added to the network
// logs (those are the conversion's). Returns the refusal, with nothing
// changed, or nothing when done.
std::optional<std::string> rederiveEditedNetwork();

// Stages into `tx` the files of the derived data of the live network beside
// its ".net": the calculation order ".ord", the check codes ".prb", the
// nodes ".nof" and the sediment tables ".ssh" (those the project record
// names).
void stageDerivedNetworkFiles(ConversionTransaction& tx);

// What of the derived data of `m` differs from what its pipes give (the
// re-derivation done on copies): one line per finding, at most about twenty;
// empty when the derived data are current, and when the network is not one a
// conversion gives (a changed structure, an overflow to detach).
std::vector<std::string> staleDerivedData(const model::ModelData& m);

} // namespace corvane::project
