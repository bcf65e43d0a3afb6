#pragma once
// The global model data: the network, its inputs and the state and results of a
// run, held for the whole process as dynamic arrays of records, with counts,
// flags and message lists. Every subsystem reads and writes them in place on
// the one user-interface thread. The operations below size, clear and reset
// them; they read the counts from the project record:
//   P = ProjectSetupRecord.nPipes, N = nNodes, T = nSteps.
// [P][T+1] is an array of P rows (one per pipe) of T + 1 entries each, held in
// one block (PipeStepArray), so that one pipe's time series is contiguous. A
// newly sized entry is zero-filled; resizing keeps the entries that remain.
//
// Every array, list, count and flag of the model is a member of ModelData, and
// the global names below are references into the one live instance. So the
// whole model can be set aside and put back as one value (a conversion that
// fails puts it back), and a new global cannot be forgotten by such a copy: it
// is declared here, in ModelData, or it is not model data.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/CurrentProjectRecord.h"
#include "model/FixedLists.h"
#include "model/PipeStepArray.h"
#include "model/ParSetRecord.h"
#include "model/PipeRecords.h"
#include "model/ProjectSetupRecord.h"
#include "model/RunRecords.h"
#include "model/SortedNameList.h"
#include "model/TableRecords.h"

namespace corvane::model {

// Check codes kept per pipe (".prb" file: 15 Cardinals per pipe).
inline constexpr std::size_t kCheckCodeCount = 15;
using PipeCheckCodesRow = std::array<std::uint32_t, kCheckCodeCount>;

// ---- The model data --------------------------------------------------------------

// How far the network in memory differs from the converted project files:
// Values: pipe fields only were edited; Structure: pipes were added or removed,
// pipe ends moved to other nodes or the node table changed. A network load or
// conversion sets None again.
enum class NetworkEditState : std::uint8_t { None, Values, Structure };

// What a run or a write of the project files from memory says, and does not
// do, while the structure of the network is edited.
inline constexpr const char* kStructureEditedMessage =
    "The network in memory has been modified. Export the modified network and build a project from it (Tools, "
    "\"Export network, flow, restrictions, chemicals\"), or reopen the project to drop the edits";

// The values of a run whose composition takes no random numbers from which
// its source water is computed pipe by pipe (runSource, below): what the run preparation read,
// kept so that an entry computed later, by the passes or after the run, is
// the one the preparation would have stored.
struct RunSourceBasis {
    bool byPipe = false;           // the last preparation left runSource empty
    std::uint64_t preparation = 0; // counts the preparations that set it
    std::size_t drawnSteps = 0;    // the steps 0 .. drawnSteps - 1 of a pipe are drawn; later ones copied
    double CODFactor = 0, pHFactor = 0;
    double Kw = 0;     // ion product of water, (mol/L)^2
    double pKaH2S = 0; // first acidity constant of hydrogen sulfide at the run's temperature
    std::array<double, 42> means{}; // the Mean of the default-composition entries 163 to 204
    std::array<std::array<double, 8>, 3> DissociationConsts{};
};

struct ModelData {
    // ---- The three single records --------------------------------------------------
    ProjectSetupRecordT ProjectSetupRecord{};     // the project file (".cvp")
    ParSetRecordT ParSetRecord{};                 // the parameter file (".par")
    CurrentProjectRecordT CurrentProjectRecord{}; // "General.dat"

    // ---- The model arrays --------------------------------------------------------
    std::vector<PipeLayoutType> PipeLayout;          // [P] ".net"
    std::vector<PipeVarType> PipeVar;                // [P] ".pvf"
    std::vector<PipeResultsType> PipeResults;        // [P]
    PipeStepArray<PipeLoadedParType> PipeLoadedPar;  // [P][T+1] "GasFlow.pix"
    PipeStepArray<PipeFlowParType> PipeFlowPar;      // [P][T+1]
    PipeStepArray<WaterHydraulicsType> WaterHydraulics; // [P][T+1] hydraulics cache
    PipeStepArray<GasHydraulicsType> GasHydraulics;  // [P][T+1] hydraulics cache
    PipeStepArray<VarParCstartType> VarParCstart;    // [P][T+1] ".flw" (sparse)
    // The inflows of the current run, m3/s: the own inflow Qw of every
    // VarParCstart entry times the run's FlowFactor (steps 0..T-1; the spare
    // entry T unscaled). VarParCstart keeps the converted inflows unscaled, so
    // that ".flw", which is written from it, never carries a factor and each
    // run applies its own factor exactly once. Filled by the run preparation
    // (ApplyFlowFactor); everything that computes a run reads the own inflow
    // here: the hydraulic pass, the restriction iteration (which replaces
    // entries of it for a while) and the inlet mixing. Whoever recomputes an
    // own inflow during a run stores the unscaled value in VarParCstart and
    // the scaled one here (engine::setOwnInflow).
    PipeStepArray<double> runInflow;                 // [P][T+1]
    // The water and air entering every pipe in every step of the current run:
    // a copy of VarParCstart whose composition the run preparation has drawn,
    // multiplied by the run's CODFactor and pHFactor and speciated
    // (PrepareSourceWater). The run reads its source water here; VarParCstart
    // keeps the converted composition, so that ".flw", whoever writes it,
    // holds what the conversions gave and each run draws and scales afresh.
    //
    // A run whose composition takes no random numbers (RunNumber 0, or the
    // default-composition entries all "Fixed") leaves runSource empty: each of
    // its entries is then a function of VarParCstart, the pipe's flags in
    // PipeVar and the values of the run kept in runSourceBasis, and the run
    // computes a pipe's entries when it reaches the pipe
    // (engine::runSourceEntry reads either).
    PipeStepArray<VarParCstartType> runSource;       // [P][T+1]
    RunSourceBasis runSourceBasis;
    PipeStepArray<VarParEndType> VarParEnd;          // [P][T+1]
    PipeStepArray<VarParCstartPlotType> VarParCstartPlot; // [P][T+1]
    std::vector<std::vector<GasWaterVar>> GasWater;  // [P][cells of the pipe]: rows of their own sizes
    std::vector<PipeShapeType> PipeShapes;           // [nShapes] ".nsh"
    std::vector<PipeSedShapeType> PipeSedShapes;     // [nSedShapes] ".ssh"
    std::vector<PipeCheckCodesRow> PipeCheckCodes;   // [P][15] ".prb"
    std::vector<double> PipeLevelAboveNode;          // [P]
    std::vector<std::uint32_t> CalcOrder;            // [P] ".ord": pipe indexes, upstream to downstream
    // The number of leading entries of CalcOrder that are valid. The calculation
    // order sets it; a network with a circular flow orders fewer pipes than P, and
    // the entries after these are not set. Consumers stop here.
    std::uint32_t orderedPipeCount = 0;
    std::vector<NodeFixedType> NodeFixed;            // [N] ".nof"
    PipeStepArray<NodeVariedType> NodeVaried;        // [N][T] ".nov"
    std::vector<DosingType> DosingPoints;            // one per dosing point
    std::vector<PipeMaterialTypes> PipeMaterials;    // one per material ".pma"
    std::vector<XYcalloutsType> XYcallouts;          // [nXYCallouts + 1] (one spare entry)
    std::vector<NodeCalloutsType> NodeCallouts;      // [nNodeCallouts]
    std::vector<GasEqCalloutsType> GasEqCallouts;    // [nGasEqCallouts]
    std::vector<PlotPointsSto> StoPlotPoints;        // ".pls"
    std::uint16_t StoPlotPointCount = 0;
    std::vector<PlotPointsFvar> FvarPlotPoints;      // ".plv"
    std::uint16_t FvarPlotPointCount = 0;
    std::vector<CalTarget> CalTargets;               // "_AutoCalibration.aca"
    std::uint16_t CalTargetCount = 0;
    // The automatic calibration. The calibration dialog sets the choices and
    // resolves the targets' pipes before it starts the calibration; the
    // calibration writes the search state, which the dialog shows.
    std::uint16_t CalTargetsIncluded = 0;            // included targets when the calibration started
    std::vector<std::int32_t> AutoCalTargetPipes;    // per target row: its pipe's index, -1 none
    std::vector<std::array<double, 3>> AutoCalSimulated; // per target row: the simulated value at each trial value
    std::uint8_t AutoCalWhatToCal = 0;               // the parameter calibrated, 0..16
    std::uint8_t AutoCalWhatToTarget = 0;            // the target quantity, 0..5 (index into cTarget)
    std::uint8_t AutoCalFittingMethod = 0;           // 0, 1: power of the distance; 2: signed error on the mean
    double AutoCalExponent = 2;                      // exponent of the error measure
    bool AutoCalRunOnce = false;                     // one run at the current value instead of a search
    std::array<double, 3> AutoCalPoints{};           // the three trial values, the middle one at index 1
    std::array<double, 3> AutoCalErrors{};           // the error sums of the three trial values
    double AutoCalMeanError = 0;                     // weighted signed error of the middle trial value
    std::vector<TracerType> Tracers;                 // the tracers of the tracer file
    std::vector<RestrictedType> RestrictionListMode1; // one per pipe with restriction mode 1
    std::vector<RestrictedType> RestrictionListMode2; // one per pipe with restriction mode 2
    // Per entry of RestrictionListMode1 (same index): the pipes upstream of the
    // restricted pipe, ascending, and their number. Sized by the restriction
    // iteration, filled by BuildUpstreamPipeList.
    std::vector<std::vector<std::int32_t>> UpstreamPipeLists;
    std::vector<std::uint32_t> UpstreamPipeCounts;
    std::vector<BWhydraulicType> BWsegments;         // the backwater profile last computed
    std::uint32_t BWsegmentCount = 0;                // entries of BWsegments (32 bits: long pipes in short reaches)
    PipeStepArray<float> WallShear;                  // [P][T] wall shear stress, Pa
    // Results of the process pass per pipe and step ([P][T]), sized and zeroed
    // for every run by the result allocation of the run preparation
    // (engine::AllocateRunResults) together with WallShear.
    PipeStepArray<float> StepCorrosionMax;  // largest corrosion rate over the profile points, mm/year
    PipeStepArray<float> StepCorrosionMean; // sum of the rates over the points (the driver divides it by their count)
    PipeStepArray<float> StepVwMean;        // mean water velocity, m/s
    PipeStepArray<float> StepVgMean;        // mean air velocity, m/s
    PipeStepArray<float> StepDepthMean;     // mean water depth, m
    // Set (1) for every pipe step whose air flows upstream (Qg < 0): the steps
    // the backward gas pass recomputes. Set by the reach preparation.
    PipeStepArray<base::DelphiBool> backwardGasSteps;
    // Per pipe: the kinetics step's reference velocity, m/s; -1.0 until set.
    std::vector<double> PipeRefVelocity;
    std::vector<double> FlowEnteringNetwork;         // [T] total inflow of all nodes per step, m3/s

    // ---- Message lists with their counts -------------------------------------------
    std::vector<std::string> NetworkProblemLog; // ".pn2": problems reading and checking the network
    std::uint32_t NetworkProblemCount = 0;
    std::vector<std::string> NetworkInfoLog;    // ".pn1": information of the network conversion
    std::uint32_t NetworkInfoCount = 0;
    std::vector<std::string> FlowProblemLog;    // ".pf2": invalid values in the flow-type files
    std::uint32_t FlowProblemCount = 0;
    std::vector<std::string> FlowInfoLog;       // ".pf1": unknown names, negative flows, flow summary
    std::uint32_t FlowInfoCount = 0;
    std::vector<std::string> CircularFlowMessages; // written by the calculation order
    std::uint32_t CircularFlowCount = 0;
    std::vector<std::string> RunWarnings;       // warnings of the run
    std::uint32_t RunWarningsCount = 0;
    // The lines RunWarnings[0 .. RunWarningsIndexed) as an open-addressing
    // table: slots of (hash of the text by std::hash<std::string_view>,
    // position in RunWarnings), a power of two of them, at most half in use,
    // an empty slot holding the position kNoWarning. A new warning is looked
    // up there instead of compared with every earlier one
    // (engine::addRunWarning keeps it in step with the list).
    std::vector<std::pair<std::size_t, std::uint32_t>> RunWarningIndex;
    std::uint32_t RunWarningsIndexed = 0;

    // ---- Shared single values -------------------------------------------------------
    bool NetworkLoaded = false;  // the converted network is in memory
    bool FlowLoaded = false;     // the converted flows are in memory
    NetworkEditState EditState = NetworkEditState::None; // edits of the network in memory
    // An edit was made since the edited network was last exported. While
    // EditState is not None closing or leaving the project would lose it;
    // once "Save modifications before run" wrote it into the converted files
    // (EditState None again) only a new conversion of the network text file
    // would. Cleared when another project is opened or the network converted.
    bool EditsNotExported = false;
    std::int32_t RunCount = 0;   // runs of the current series (1 for a single run)
    std::uint32_t RunNumber = 0; // the current run; 0 before the first (32 bits: a long series never wraps to the means)
    bool ValueDrawn = false;     // a parameter value was drawn since the parameters were last applied
    double FlowFactor = 0;   // flow multiplier of the current run
    double CODFactor = 0;    // COD multiplier of the current run
    double pHFactor = 0;     // pH multiplier of the current run
    double DxDefault = 0;    // length of a computational reach drawn for the run, m
    // The node names; a name's position is its node index (NodeFixed stands in the
    // same order). Rebuilt by every operation that looks nodes up by name.
    SortedNameList NodeNameList;
    std::vector<std::int32_t> NodeFileNodes; // node index of every accepted row of the node file last read
    std::int32_t NodeFileNodeCount = 0;
    // The wall loss to failure of the network's corrodible pipes: one entry
    // "key=millimetres" per distinct material and size (the key is built by
    // the settings dialog's wallLossKey), sorted and compared without regard
    // to case. Absent until the settings dialog is first shown with a network
    // loaded.
    std::optional<SortedNameList> WallLossToFailureList;
};

// The live model, which the global names below refer to.
ModelData& liveModel();

// ---- The global names of the model ----------------------------------------------
// (each a reference to its member of liveModel(); see ModelData for what it holds)

extern std::vector<PipeLayoutType>& PipeLayout;
extern std::vector<PipeVarType>& PipeVar;
extern std::vector<PipeResultsType>& PipeResults;
extern PipeStepArray<PipeLoadedParType>& PipeLoadedPar;
extern PipeStepArray<PipeFlowParType>& PipeFlowPar;
extern PipeStepArray<WaterHydraulicsType>& WaterHydraulics;
extern PipeStepArray<GasHydraulicsType>& GasHydraulics;
extern PipeStepArray<VarParCstartType>& VarParCstart;
extern PipeStepArray<double>& runInflow;
extern PipeStepArray<VarParCstartType>& runSource;
extern RunSourceBasis& runSourceBasis;
extern PipeStepArray<VarParEndType>& VarParEnd;
extern PipeStepArray<VarParCstartPlotType>& VarParCstartPlot;
extern std::vector<std::vector<GasWaterVar>>& GasWater;
extern std::vector<PipeShapeType>& PipeShapes;
extern std::vector<PipeSedShapeType>& PipeSedShapes;
extern std::vector<PipeCheckCodesRow>& PipeCheckCodes;
extern std::vector<double>& PipeLevelAboveNode;
extern std::vector<std::uint32_t>& CalcOrder;
extern std::uint32_t& orderedPipeCount;
extern std::vector<NodeFixedType>& NodeFixed;
extern PipeStepArray<NodeVariedType>& NodeVaried;
extern std::vector<DosingType>& DosingPoints;
extern std::vector<PipeMaterialTypes>& PipeMaterials;
extern std::vector<XYcalloutsType>& XYcallouts;
extern std::vector<NodeCalloutsType>& NodeCallouts;
extern std::vector<GasEqCalloutsType>& GasEqCallouts;
extern std::vector<PlotPointsSto>& StoPlotPoints;
extern std::uint16_t& StoPlotPointCount;
extern std::vector<PlotPointsFvar>& FvarPlotPoints;
extern std::uint16_t& FvarPlotPointCount;
extern std::vector<CalTarget>& CalTargets;
extern std::uint16_t& CalTargetCount;
extern std::uint16_t& CalTargetsIncluded;
extern std::vector<std::int32_t>& AutoCalTargetPipes;
extern std::vector<std::array<double, 3>>& AutoCalSimulated;
extern std::uint8_t& AutoCalWhatToCal;
extern std::uint8_t& AutoCalWhatToTarget;
extern std::uint8_t& AutoCalFittingMethod;
extern double& AutoCalExponent;
extern bool& AutoCalRunOnce;
extern std::array<double, 3>& AutoCalPoints;
extern std::array<double, 3>& AutoCalErrors;
extern double& AutoCalMeanError;
extern std::vector<TracerType>& Tracers;
extern std::vector<RestrictedType>& RestrictionListMode1;
extern std::vector<RestrictedType>& RestrictionListMode2;
extern std::vector<std::vector<std::int32_t>>& UpstreamPipeLists;
extern std::vector<std::uint32_t>& UpstreamPipeCounts;
extern std::vector<BWhydraulicType>& BWsegments;
extern std::uint32_t& BWsegmentCount;
extern PipeStepArray<float>& WallShear;
extern PipeStepArray<float>& StepCorrosionMax;
extern PipeStepArray<float>& StepCorrosionMean;
extern PipeStepArray<float>& StepVwMean;
extern PipeStepArray<float>& StepVgMean;
extern PipeStepArray<float>& StepDepthMean;
extern PipeStepArray<base::DelphiBool>& backwardGasSteps;
extern std::vector<double>& PipeRefVelocity;
extern std::vector<double>& FlowEnteringNetwork;

// ---- Message lists with their counts -------------------------------------------

extern std::vector<std::string>& NetworkProblemLog;
extern std::uint32_t& NetworkProblemCount;
extern std::vector<std::string>& NetworkInfoLog;
extern std::uint32_t& NetworkInfoCount;
extern std::vector<std::string>& FlowProblemLog;
extern std::uint32_t& FlowProblemCount;
extern std::vector<std::string>& FlowInfoLog;
extern std::uint32_t& FlowInfoCount;
extern std::vector<std::string>& CircularFlowMessages;
extern std::uint32_t& CircularFlowCount;
extern std::vector<std::string>& RunWarnings;
extern std::uint32_t& RunWarningsCount;
extern std::vector<std::pair<std::size_t, std::uint32_t>>& RunWarningIndex;
inline constexpr std::uint32_t kNoWarning = 0xFFFFFFFFu; // an empty slot of RunWarningIndex
extern std::uint32_t& RunWarningsIndexed;

// The lists above as list-and-count pairs; appending through them keeps the
// count in agreement with the list.
MessageList networkProblems();
MessageList networkInfo();
MessageList flowProblems();
MessageList flowInfo();
MessageList circularFlowMessages();
MessageList runWarnings();

// ---- Shared single values -------------------------------------------------------

extern bool& NetworkLoaded;
extern bool& FlowLoaded;
extern NetworkEditState& EditState;
// True while the structure of the network in memory is edited: runs and
// writes of the project record or converted files from memory refuse then.
inline bool structureEdited() { return EditState == NetworkEditState::Structure; }
extern bool& EditsNotExported;
// Edits of the network held only in memory: no export has written them.
inline bool editsNotExported() { return EditState != NetworkEditState::None && EditsNotExported; }
// Run control, not model data: a conversion that fails does not put them back.
extern bool RunAborted;     // the current run or series is to stop
extern bool StopRun;        // end a series of runs after the current run
// Set in a worker process of a series: its runs leave every project file as
// it is (project file, start states, hydraulics cache); the coordinator
// writes them.
extern bool WorkerProcess;
extern std::int32_t& RunCount;
// What the last run that ended without abort computed: the project file and
// its pipe, node and step counts at that run, and whether the run stored
// pipe profiles (GasWater). Set by the run driver at the end of such a run,
// cleared when a run starts and when a project is opened, created or
// converted; engine::resultsAvailable() compares it with what is loaded.
struct RunResultsRecord {
    bool valid = false;
    std::string projectFile;
    std::uint32_t pipes = 0;
    std::uint32_t nodes = 0;
    std::uint32_t steps = 0;
    bool profilesStored = false;
};
extern RunResultsRecord LastRunResults;
inline void clearLastRunResults() { LastRunResults = RunResultsRecord{}; }
extern std::uint32_t& RunNumber;
extern bool& ValueDrawn;
extern double& FlowFactor;
extern double& CODFactor;
extern double& pHFactor;
extern double& DxDefault;
extern SortedNameList& NodeNameList;
extern std::vector<std::int32_t>& NodeFileNodes;
extern std::int32_t& NodeFileNodeCount;
extern std::string ShownTextFile; // path of the text file the text window shows

extern std::optional<SortedNameList>& WallLossToFailureList;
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
// With `loadedPipes` (nPipes records read from a file) PipeLayout takes them
// instead, and the other arrays are sized and reset as above.
void InitNetworkData(std::vector<PipeLayoutType>* loadedPipes = nullptr);

// Gives the pipe at `index` its default record, except the neighbour lists'
// -1 values, which ResetPipeLinks sets: HasUpstrDrop and HasUpstreamAngel are
// set to 0 here and AngelToUpstrPipe to 0.0. PipeMaterial, UpStrPipes,
// DwStrPipes, their counts and DivPipes are left as they are. Throws
// std::out_of_range for an index outside PipeLayout.
void InitPipeLayout(std::uint32_t index);
// The same start values for a record outside the table (a pipe being built).
void InitPipeRecord(PipeLayoutType& pipe);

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
// zero-filled [P][T+1] arrays (one entry per pipe when T is 0).
void AllocatePipeStateArrays();

// Frees every dynamic array and list of the model data and resets its counts
// and flags (at program exit).
void releaseModelArrays();

} // namespace corvane::model
