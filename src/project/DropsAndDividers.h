#pragma once
// What the engine needs at the junctions of the network.
//
// Drops and angles: per pipe, the largest drop from its outlet into a
// downstream pipe above the minimum drop height, the largest step up into one,
// the pipes that fall into each pipe, the change of direction at each junction,
// the downstream pipe that takes the junction's energy loss, and whether a force
// main discharges into a gravity system.
//
// Flow dividers: the nodes from which several pipes leave split their flow
// equally among them; before that, gravity pipes that leave such a node clearly
// higher than the lowest pipe are detached as overflows by giving them an
// upstream node of their own ("_Overflow", or "_Overflow(p)" when a node has
// several).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/FixedLists.h"
#include "model/PipeRecords.h"
#include "model/RunRecords.h"

namespace corvane::project {

inline constexpr double kPi = 3.141592653589793;
// The parameter-set key of the minimum drop height.
inline constexpr std::string_view kMinimumDropKey = "Drop_min";

// The change of direction, in radians, from pipe `up` into pipe `down`, from
// the end coordinates of the two pipes: 0 for a straight continuation, pi/2 for
// a right-angled turn, pi for a reversal; 0 when either pipe has no horizontal
// length (or a coordinate is no number).
double junctionAngle(const model::PipeLayoutType& up, const model::PipeLayoutType& down);

// Drops, steps, upstream drops, junction angles, energy-loss pipes and
// force-main discharge of every pipe, from DwStrPipes / DwStrPipeNo, the end
// coordinates and the inverts. `minimumDrop` is the minimum drop height, m.
// A full HasUpstrDrop list, or a full angle list, adds one problem line.
void calcDropsAndAngles(std::span<model::PipeLayoutType> pipes, double minimumDrop,
                        const model::MessageList& problems);

// The upstream node name of an overflow pipe: `node` followed by `suffix`,
// with `node` shortened first when both would not fit the 50 characters of the
// name, so that the suffix always stands and the pipe is really detached.
std::string overflowNodeName(std::string_view node, std::string_view suffix);

// The runs of the divider search: pipes with the same upstream node (letter
// case ignored, by the node-name collation), each run in the text order of the
// pipe indexes ("10" before "9"). Only runs of more than one pipe are listed;
// the runs stand in the order of their node names.
std::vector<std::vector<std::int32_t>> upstreamNodeRuns(std::span<const model::PipeLayoutType> pipes);

// The overflow pass and the divider pass over `pipes`. `overflowHeight` is the
// height above the lowest pipe of a node from which a gravity pipe leaving it
// is an overflow, m. A run of more than 21 pipes divides among all its pipes,
// lists its first 21 in DivPipes and adds one problem line.
void findFlowDividers(std::span<model::PipeLayoutType> pipes, double overflowHeight,
                      const model::MessageList& problems);

// The routines on the global model: PipeLayout, PipeResults, NetworkProblemLog,
// the minimum drop height "Drop_min" and the overflow height
// DefaultOvFlwElevation of the parameter set.
void CalcDropsAndAngles();
void FindFlowDividers();

} // namespace corvane::project
