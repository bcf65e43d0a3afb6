#pragma once
// The air-flow nets of the ventilation model: the network split into the
// connected sets of pipes through which air flows, separated by force mains,
// pipes flowing full at the first time step and the user's break nodes. Each
// pipe gets a net number (0 .. K-1, the largest net first) or a negative code:
//   kBoundaryPipe     a force main or a pipe flowing full (drawn as a boundary)
//   kUnplacedBreak    a pipe leaving a break node with no continuation
//   -1000 - r         a pipe of the connected set of rank r that carries no water
//
// The sets are found with one union-find over the pipes' end nodes; a pipe
// leaving a break node takes the value of the last pipe (highest index) that
// starts at its downstream node, as that pipe stands when the break pipe is
// placed (break pipes are placed in index order).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "map/MapState.h"
#include "map/PickState.h"

namespace corvane::ventilation {

inline constexpr std::int32_t kBoundaryPipe = -99999999;
inline constexpr std::int32_t kUnplacedBreak = -88888888;
// The code of a dry set of rank r.
constexpr std::int32_t dryNetCode(std::int32_t rank) { return -1000 - rank; }

// What the nets are built from, one entry per pipe and per node.
struct AirFlowNetPipe {
    std::int32_t up = -1, dw = -1; // end nodes (node indices; negative: no node)
    bool boundary = false;         // force main ("P") or flowing full at the first step
    double qw = 0;                 // water flow at the first step, m3/s
    double width = 0, height = 0;  // section, m
};
struct AirFlowNetInput {
    std::vector<AirFlowNetPipe> pipes;
    // For every break node, the pipes that leave it (its QwFrNodePipes of the
    // first step); the order of the nodes does not matter.
    std::vector<std::vector<std::int32_t>> breakPipes;
};

struct AirFlowNets {
    std::vector<std::int32_t> netOfPipe; // BriskoNetOfPipe
    std::vector<map::NetPipeCount> nets; // BriskoNetPipes: (l, pipe count)
    std::vector<double> netSize;         // the largest width or height of each net, m
};

// Builds the nets of `in`. The number of pipes with a value is in.pipes.size().
AirFlowNets buildAirFlowNets(const AirFlowNetInput& in);

// The input of the network in memory: PipeLayout up to nPipes, the first step
// of WaterHydraulics (missing rows count as dry, not full) and the break nodes
// of NodeFixed with the leaving pipes of their NodeVaried row of step 0
// (entries out of range are skipped).
AirFlowNetInput airFlowNetInputFromModel();

// The list row of net `net`: "Net 0; N=212; D≤1.500" with `sep` as the decimal
// separator (UTF-8).
std::string airFlowNetText(const map::NetPipeCount& net, double size, char sep);

// ---- The map layers --------------------------------------------------------------------
// One arrow of the net layer: the pipe, its label and colour.
struct NetArrow {
    std::int32_t pipe = 0;
    std::string label; // net value ";" pipe index
    map::Rgb colour = 0;
};
// The net layer: every pipe with a net (crimson when its net is selected, lime
// otherwise), then every boundary pipe in blue. `selected` holds one flag per
// net (shorter: the rest unselected).
std::vector<NetArrow> netArrows(std::span<const std::int32_t> netOfPipe, const std::vector<bool>& selected);

// One point of the node layer.
struct VentNodePoint {
    std::int32_t node = 0;
    double x = 0, y = 0;
    map::Rgb colour = 0;
};
// The nodes of the selected nets, each once, in the order of the pipes (upstream
// node, then downstream node), coloured by VentType; a node of a code without
// colour gets no point.
std::vector<VentNodePoint> ventNodePoints(std::span<const std::int32_t> netOfPipe, const std::vector<bool>& selected);
// The colour of a vent type (met as the upstream end or not); false: no colour.
bool ventTypeColour(std::uint8_t ventType, bool asUpstream, map::Rgb& colour);

// The vent area of the upstream node of every pipe of a selected net, summed in
// pipe order (a node once per such pipe leaving it), m2.
double totalVentArea(std::span<const std::int32_t> netOfPipe, const std::vector<bool>& selected);
// "Total vent area (upstream pipe nodes): " + the total with 4 decimals + " m²".
std::string totalVentAreaText(double total, char sep);

// ---- The model's state -----------------------------------------------------------------
// "Show nets": builds the nets of the model into BriskoNetOfPipe and
// BriskoNetPipes, sets BriskoNetsShown, BriskoNetLayerLive and
// BriskoNodeLayerLive, and returns the nets (with their sizes).
AirFlowNets showAirFlowNets();
// "Un-mark": forgets the nets (the break flags of the nodes stay).
void forgetAirFlowNets();
// The net of `pipe` while nets are shown; -1 when none is built or the array
// is shorter than the pipe (another window may have emptied it).
std::int32_t netOfPipeOrNone(std::size_t pipe);

// The toggle of a break node is map::toggleBreakNode (the map's double-click).
// The names of all break nodes, in node order (UTF-8).
std::vector<std::string> breakNodeNames();
// "Clear all breaks": clears BreakNode and EditedNode of every node.
void clearAllBreaks();

} // namespace corvane::ventilation
