/*
 * Defines the single program-wide pick, mode, network, pipe-view and flow-path variables with
 * their start values, and the two routines that reset them. forgetProjectPicks clears only what
 * points into the current project's pipes and nodes. resetPickState calls it and then also clears
 * map positions and every arming flag, and restores the chart variable and profile colour. A new
 * variable that holds a pipe or node index belongs in forgetProjectPicks, so that both routines
 * clear it.
 */
#include "map/PickState.h"

namespace corvane::map {

std::int32_t PickedPipe = 0;
std::int32_t PickedArrowIndex = 0;
std::int32_t PickedForceArrowIndex = 0;
std::int32_t PickedChamberArrowIndex = 0;
std::int32_t PickedModPipePoint = 0;
// -1 means no node; the pick routines and resetPickState use the same value.
std::int32_t SelectedNode = -1;
std::string SelectedNodeName;
std::int32_t SelectedNodePoint = -1;
bool MoveNodePicked = false;
std::int32_t TruncPickedPoint = 0;
std::int32_t TruncInsidePoint = -1;
std::string InfoNodeName;
double MapCursorX = 0, MapCursorY = 0;
double MapClickX = 0, MapClickY = 0;
double XYPositionX = 0, XYPositionY = 0;

bool DeletePipesMode = false, EditPipeMode = false, InsertSplitNodeMode = false, ChangePipeNodeMode = false,
     ConnectNodesMode = false, DeleteNodeMode = false, MoveNodeMode = false, CreateNodeMode = false,
     TruncBoundaryMode = false, TruncInsideMode = false, SmoothMode = false;
bool StoOutputShown = false;
bool OffGasCircleMode = false;

std::vector<std::int32_t> BriskoNetOfPipe;
std::vector<NetPipeCount> BriskoNetPipes;
bool BriskoNetLayerLive = false;
bool BriskoNetsShown = false;
std::int32_t currentAirFlowNet = -1;
std::int32_t PickedNode = -1; // -1: no node picked yet
std::int32_t PickedNodeValueIndex = 0;
bool BriskoNodeLayerLive = false;
bool BreakNodeMode = false;

std::int32_t SelectedPipe = 0;
// 17 is the water flow in the pipe in the chart's caption table; resetPickState restores the same
// number.
std::int32_t ChartVariable = 17;
std::vector<std::string> DataListValues;
// The same triple that resetPickState restores, so a fresh start and a reset draw node marks
// alike.
Rgb ProfileNodeColour = rgb(189, 183, 107);

std::vector<std::int32_t> FlowPath;
bool FlowPathShown = false;
bool FlowPathSummaryPending = false;
std::int32_t FlowPathFromPipe = -1, FlowPathToPipe = -1;

void forgetProjectPicks() {
    // The chained assignment zeroes all five pick indices at once.
    PickedPipe = PickedArrowIndex = PickedForceArrowIndex = PickedChamberArrowIndex = PickedModPipePoint = 0;
    SelectedNode = -1;
    SelectedNodeName.clear();
    SelectedNodePoint = -1;
    MoveNodePicked = false;
    TruncPickedPoint = 0;
    TruncInsidePoint = -1;
    InfoNodeName.clear();
    BriskoNetOfPipe.clear();
    BriskoNetPipes.clear();
    // Clearing both flags together with the net vectors keeps a layer from being marked live over
    // empty nets.
    BriskoNetLayerLive = BriskoNetsShown = false;
    currentAirFlowNet = -1;
    PickedNode = -1;
    PickedNodeValueIndex = 0;
    BriskoNodeLayerLive = BreakNodeMode = false;
    SelectedPipe = 0;
    DataListValues.clear();
    FlowPath.clear();
    FlowPathShown = false;
    FlowPathSummaryPending = false;
    // Both path ends go back to -1, meaning no pipe has been chosen.
    FlowPathFromPipe = FlowPathToPipe = -1;
}

void resetPickState() {
    forgetProjectPicks();
    MapCursorX = MapCursorY = MapClickX = MapClickY = XYPositionX = XYPositionY = 0;
    // Each listed flag is set false through its address, including StoOutputShown and
    // OffGasCircleMode; forgetProjectPicks leaves these flags untouched.
    for (bool* flag : {&DeletePipesMode, &EditPipeMode, &InsertSplitNodeMode, &ChangePipeNodeMode, &ConnectNodesMode,
                       &DeleteNodeMode, &MoveNodeMode, &CreateNodeMode, &TruncBoundaryMode, &TruncInsideMode,
                       &SmoothMode, &StoOutputShown, &OffGasCircleMode})
        *flag = false;
    // Only a full reset returns the chart variable and node colour to their start values.
    ChartVariable = 17;
    ProfileNodeColour = rgb(189, 183, 107);
}

} // namespace corvane::map
