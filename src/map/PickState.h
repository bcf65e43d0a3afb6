#pragma once
// The state of the main window's pointing and of its pipe view that outlives
// one event: what was picked last on the map or in the pipe list, the
// arming flags by which the tool windows ask for the picks, the individual
// (or air-flow) networks, the flow path, and the pipe the view shows. One
// instance of each for the life of the program; resetPickState() gives the
// start values.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "map/MapState.h"

namespace corvane::map {

// ---- Picks ---------------------------------------------------------------------------
extern std::int32_t PickedPipe;              // pipe index of the last picked pipe (the arrow's label)
extern std::int32_t PickedArrowIndex;        // index of the picked arrow within NetGravPipeSeries
extern std::int32_t PickedForceArrowIndex;   // the same within NetForcePipeSeries
extern std::int32_t PickedChamberArrowIndex; // the same within NetChamberSeries
extern std::int32_t PickedModPipePoint;      // index of the picked point within ModPipesSeries
extern std::int32_t SelectedNode;            // node index picked in an editing mode, -1 none
extern std::string SelectedNodeName;         // lower-case name of that node (Windows-1252)
extern std::int32_t SelectedNodePoint;       // NodeSeries point of that node, -1 none
extern bool MoveNodePicked;                  // in move-node mode the node to move has been picked
extern std::int32_t TruncPickedPoint;        // NodeSeries point last double-clicked in truncation-boundary mode
extern std::int32_t TruncInsidePoint;        // NodeSeries point of the truncation inside node, -1 none
extern std::string InfoNodeName;             // lower-case name of the node of the node information window
extern double MapCursorX, MapCursorY;        // map position of a pipe pick in insert-split-node mode
extern double MapClickX, MapClickY;          // map position of a double-click (new node, moved node, circle)
extern double XYPositionX, XYPositionY;      // map position shown in xyPositionLabel and copied

// ---- Arming flags of the tool windows (set and cleared by those windows) ----------------
extern bool DeletePipesMode, EditPipeMode, InsertSplitNodeMode, ChangePipeNodeMode, ConnectNodesMode,
    DeleteNodeMode, MoveNodeMode, CreateNodeMode, TruncBoundaryMode, TruncInsideMode, SmoothMode;
extern bool StoOutputShown;   // the stochastic-output window is shown
extern bool OffGasCircleMode; // the off-gas circle is placed by the next double-click

// ---- Individual and air-flow networks ---------------------------------------------------
// One net number per pipe, and per net its number and pipe count. The
// individual networks fill them when they are empty; the ventilation window
// fills them with its air-flow nets.
struct NetPipeCount {
    std::int32_t net = 0;
    std::int32_t pipes = 0;
    friend bool operator==(const NetPipeCount&, const NetPipeCount&) = default;
};
extern std::vector<std::int32_t> BriskoNetOfPipe;
extern std::vector<NetPipeCount> BriskoNetPipes;
extern bool BriskoNetLayerLive;   // NetSeries shows the air-flow nets instead of the individual networks
extern bool BriskoNetsShown;   // the ventilation window's air-flow nets are built and shown
extern std::int32_t currentAirFlowNet; // current item of the ventilation window's net list, -1: none
extern std::int32_t PickedNode;  // node whose vent data the ventilation window edits (-1: none picked)
extern std::int32_t PickedNodeValueIndex; // its point in the ventilation node layer
extern bool BriskoNodeLayerLive; // the ventilation window's node picks are live (its air-flow nets are built)
extern bool BreakNodeMode;       // "Add a break node" is armed in the ventilation window

// ---- The pipe view ------------------------------------------------------------------------
extern std::int32_t SelectedPipe;  // the pipe of the selected row, written by every view refresh
extern std::int32_t ChartVariable; // the variable of the pipe chart, 1..59
// The unformatted value of each line of the data list, one entry per line.
extern std::vector<std::string> DataListValues;
extern Rgb ProfileNodeColour;      // colour of the node marks of a flow-path profile

// ---- The flow path ----------------------------------------------------------------------
extern std::vector<std::int32_t> FlowPath;  // pipe indices in flow order
extern bool FlowPathShown;                  // a path has been found and is shown
extern bool FlowPathSummaryPending;         // the next view refresh lists the path summary
extern std::int32_t FlowPathFromPipe, FlowPathToPipe; // -1: not chosen

// The start values: the flags false, SelectedNode, SelectedNodePoint,
// TruncInsidePoint and the flow-path ends -1, ChartVariable 17,
// ProfileNodeColour dark khaki (189, 183, 107), everything else 0 or empty.
void resetPickState();
// Forgets every pick and index that names a pipe or node of the project left
// behind (the picks, the selected pipe and node, the air-flow nets, the flow
// path and the data-list values) when another project or network comes; the
// arming flags, the chart variable and the profile colour stay.
void forgetProjectPicks();

} // namespace corvane::map
