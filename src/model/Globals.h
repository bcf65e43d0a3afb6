#pragma once
// The global model data: the network, its inputs and the state and results of a
// run, held for the whole process as dynamic arrays of records, with counts,
// flags and message lists. Every subsystem reads and writes them in place on
// the one user-interface thread. The operations below size, clear and reset
// them; they read the counts from the project record:
//   P = ProjectSetupRecord.nPipes, N = nNodes, T = nSteps.
// [P][T+1] is an array of P rows (one per pipe), each a separately sized array
// of T + 1 entries, so that one pipe's time series is contiguous. A newly sized
// entry is zero-filled; resizing keeps the entries that remain.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/FixedLists.h"
#include "model/PipeRecords.h"
#include "model/ProjectSetupRecord.h"
#include "model/RunRecords.h"
#include "model/SortedNameList.h"
#include "model/TableRecords.h"

namespace corvane::model {

// A per-pipe, per-step array: [pipe][step].
template <class T>
using PipeStepArray = std::vector<std::vector<T>>;

// Check codes kept per pipe (".prb" file: 15 Cardinals per pipe).
inline constexpr std::size_t kCheckCodeCount = 15;
using PipeCheckCodesRow = std::array<std::uint32_t, kCheckCodeCount>;

// ---- The model arrays --------------------------------------------------------

extern std::vector<PipeLayoutType> PipeLayout;          // [P] ".net"
extern std::vector<PipeVarType> PipeVar;                // [P] ".pvf"
extern std::vector<PipeResultsType> PipeResults;        // [P]
extern PipeStepArray<PipeLoadedParType> PipeLoadedPar;  // [P][T+1] "GasFlow.pix"
extern PipeStepArray<PipeFlowParType> PipeFlowPar;      // [P][T+1]
extern PipeStepArray<WaterHydraulicsType> WaterHydraulics; // [P][T+1] hydraulics cache
extern PipeStepArray<GasHydraulicsType> GasHydraulics;  // [P][T+1] hydraulics cache
extern PipeStepArray<VarParCstartType> VarParCstart;    // [P][T+1] ".flw" (sparse)
extern PipeStepArray<VarParEndType> VarParEnd;          // [P][T+1]
extern PipeStepArray<VarParCstartPlotType> VarParCstartPlot; // [P][T+1]
extern std::vector<VarParEndType> OutletSeries;         // [T+1]
extern PipeStepArray<GasWaterVar> GasWater;             // [P][cells of the pipe]
extern std::vector<PipeShapeType> PipeShapes;           // [nShapes] ".nsh"
extern std::vector<PipeSedShapeType> PipeSedShapes;     // [nSedShapes] ".ssh"
extern std::vector<PipeCheckCodesRow> PipeCheckCodes;   // [P][15] ".prb"
extern std::vector<double> PipeLevelAboveNode;          // [P]
extern std::vector<std::uint32_t> CalcOrder;            // [P] ".ord": pipe indexes, upstream to downstream
// The number of leading entries of CalcOrder that are valid. The calculation
// order sets it; a network with a circular flow orders fewer pipes than P, and
// the entries after these are not set. Consumers stop here.
extern std::uint32_t orderedPipeCount;
extern std::vector<NodeFixedType> NodeFixed;            // [N] ".nof"
extern std::vector<std::vector<NodeVariedType>> NodeVaried; // [N][T] ".nov"
extern std::vector<DosingType> DosingPoints;            // one per dosing point
extern std::vector<PipeMaterialTypes> PipeMaterials;    // one per material ".pma"
extern std::vector<XYcalloutsType> XYcallouts;          // [nXYCallouts + 1] (one spare entry)
extern std::vector<NodeCalloutsType> NodeCallouts;      // [nNodeCallouts]
extern std::vector<GasEqCalloutsType> GasEqCallouts;    // [nGasEqCallouts]
extern std::vector<PlotPointsSto> StoPlotPoints;        // ".pls"
extern std::uint16_t StoPlotPointCount;
extern std::vector<PlotPointsFvar> FvarPlotPoints;      // ".plv"
extern std::uint16_t FvarPlotPointCount;
extern std::vector<CalTarget> CalTargets;               // "_AutoCalibration.aca"
extern std::uint16_t CalTargetCount;
extern std::vector<TracerType> Tracers;                 // the tracers of the tracer file
extern std::vector<RestrictedType> RestrictionListMode1; // one per pipe with restriction mode 1
extern std::vector<RestrictedType> RestrictionListMode2; // one per pipe with restriction mode 2
extern std::vector<BWhydraulicType> BWsegments;         // the backwater profile last computed
extern std::uint16_t BWsegmentCount;
extern std::vector<std::vector<float>> WallShear;       // [P][T] wall shear stress, Pa

// ---- Message lists with their counts -------------------------------------------

extern std::vector<std::string> NetworkProblemLog; // ".pn2": problems reading and checking the network
extern std::uint32_t NetworkProblemCount;
extern std::vector<std::string> NetworkInfoLog;    // ".pn1": information of the network conversion
extern std::uint32_t NetworkInfoCount;
extern std::vector<std::string> FlowProblemLog;    // ".pf2": invalid values in the flow-type files
extern std::uint32_t FlowProblemCount;
extern std::vector<std::string> FlowInfoLog;       // ".pf1": unknown names, negative flows, flow summary
extern std::uint32_t FlowInfoCount;
extern std::vector<std::string> CircularFlowMessages; // written by the calculation order
extern std::uint32_t CircularFlowCount;
extern std::vector<std::string> RunWarnings;       // warnings of the run
extern std::uint32_t RunWarningsCount;

// The lists above as list-and-count pairs; appending through them keeps the
// count in agreement with the list.
MessageList networkProblems();
MessageList networkInfo();
MessageList flowProblems();
MessageList flowInfo();
MessageList circularFlowMessages();
MessageList runWarnings();

// ---- Shared single values -------------------------------------------------------

extern bool NetworkLoaded;  // the converted network is in memory
extern bool FlowLoaded;     // the converted flows are in memory
extern bool RunAborted;     // the current run or series is to stop
extern bool StopRun;        // end a series of runs after the current run
extern std::int32_t RunCount;   // runs of the current series (1 for a single run)
extern std::uint16_t RunNumber; // the current run; 0 before the first
extern bool ValueDrawn;     // a parameter value was drawn since the parameters were last applied
extern double FlowFactor;   // flow multiplier of the current run
extern double CODFactor;    // COD multiplier of the current run
extern double pHFactor;     // pH multiplier of the current run
extern double DxDefault;    // length of a computational reach drawn for the run, m
// The node names; a name's position is its node index (NodeFixed stands in the
// same order). Rebuilt by every operation that looks nodes up by name.
extern SortedNameList NodeNameList;
extern std::vector<std::int32_t> NodeFileNodes; // node index of every accepted row of the node file last read
extern std::int32_t NodeFileNodeCount;
extern std::string ShownTextFile; // path of the text file the text window shows

// The wall loss to failure of the network's corrodible pipes: one entry
// "key=millimetres" per distinct material and size (the key is built by the
// settings dialog's wallLossKey), sorted and compared without regard to case.
// Absent until the settings dialog is first shown with a network loaded.
extern std::optional<SortedNameList> WallLossToFailureList;
// Set around a modal call of the settings dialog that must open on its
// "Pipe materials" tab (the readers of WallLossToFailureList set it).
extern bool OpenSetupOnMaterials;

// Fills NodeNameList afresh from the names of NodeFixed, in node order.
void rebuildNodeNameList();

// ---- Sizing and reset operations ----------------------------------------------

// Frees PipeLayout, PipeResults, PipeVar, PipeFlowPar, WaterHydraulics,
// GasHydraulics, PipeShapes, PipeCheckCodes, PipeLevelAboveNode, CalcOrder and
// the four conversion-message lists. The lists' counts are set to 0 with them,
// so that a later AllocateNetworkArrays cannot bring back blank lines.
void ClearNetworkArrays();

// Sizes PipeLayout, PipeResults, PipeVar to [P]; PipeLoadedPar, PipeFlowPar,
// WaterHydraulics, GasHydraulics to [P][T+1]; PipeShapes to [nShapes];
// PipeCheckCodes to [P][15]; PipeLevelAboveNode and CalcOrder to [P]; each
// conversion-message list to its count. Existing entries stay, so the link
// reader can call it after each new pipe.
void AllocateNetworkArrays();

// The network reset before a network is loaded: ClearNetworkArrays; the
// message counts, CircularFlowCount and RunWarningsCount := 0 (with their
// lists); AllocateNetworkArrays; InitPipeLayout for every pipe; ResetPipeLinks.
void InitNetworkData();

// Gives the pipe at `index` its default record, except the neighbour lists'
// -1 values, which ResetPipeLinks sets: HasUpstrDrop and HasUpstreamAngel are
// set to 0 here and AngelToUpstrPipe to 0.0. PipeMaterial, UpStrPipes,
// DwStrPipes, their counts and DivPipes are left as they are. Throws
// std::out_of_range for an index outside PipeLayout.
void InitPipeLayout(std::uint32_t index);

// ResetPipeHydraulics, then for every pipe: all 21 entries of HasUpstrDrop,
// HasUpstreamAngel and DivPipes := -1 and of AngelToUpstrPipe := -1.0.
void ResetPipeLinks();

// Sizes NodeVaried to [N][T] (entries kept), clears the air and state values
// of every node step (the water flows and water pipe lists are left to the
// node water balance), sets the vent fields of every node to -1.0 / 0 / false,
// then performs ResetNodeStates.
void AllocateNodeVaried();

// Resets the per-node values that the node file supplies, so that values of a
// previous node file do not survive.
void ResetNodeStates();

// For every pipe the 15 check codes := 0; for every pipe and step the reach
// data, the water hydraulics and its five flags, and the air flow, area,
// perimeter and velocity := 0. The other fields keep their values.
void ResetPipeHydraulics();

// For every pipe and step: the Brisko air flow and velocity and GooseNeckQg :=
// 0, the two pressures := VentPatm of the parameter set, the four Loaded flags
// := false.
void ResetPipeLoadedPar();

// Clears the restriction state of every VarParCstart entry before a run.
void ResetCstartFlags();

// Clears the given-inflow flags (all but SomeMatterLoaded) and averages of
// every PipeVar record, and the concentrations, partial pressures, molar
// totals, Scat and San of every VarParCstart entry (time, Qw, pH, i, j and the
// restriction and divider fields keep their values).
void ResetPipeVar();

// Discards and re-creates VarParCstart, VarParEnd and VarParCstartPlot as
// zero-filled [P][T+1] arrays (one entry per pipe when T is 0) and sizes
// OutletSeries to T + 1.
void AllocatePipeStateArrays();

// Frees every dynamic array and list of the model data (at program exit).
void releaseModelArrays();

// Resizes a [rows][columns] array, keeping the entries that remain; new
// entries are zero-filled. Rows are expected to be of one size (every sizing
// operation keeps them so); only new rows are sized when the column count is
// unchanged, so growing a network one pipe at a time stays linear.
template <class T>
void resizePipeStepArray(PipeStepArray<T>& a, std::size_t rows, std::size_t columns) {
    if (rows == 0) {
        a.clear();
        return;
    }
    const std::size_t oldRows = a.size();
    const bool sameColumns =
        oldRows == 0 || (a.front().size() == columns && a[std::min(oldRows, rows) - 1].size() == columns);
    a.resize(rows);
    for (std::size_t p = sameColumns ? std::min(oldRows, rows) : 0; p < rows; ++p) a[p].resize(columns);
}

} // namespace corvane::model
