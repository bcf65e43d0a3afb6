/*
 * Holds the live model in one ModelData object and binds each global name to one of its members.
 * The rest of the program reads and writes the model through plain references, while
 * releaseModelArrays can reset it with a single assignment. The sizing functions work from the
 * counts in ProjectSetupRecord. InitNetworkData frees, sizes and fills the pipe arrays, either
 * adopting pipes read from a file or building default records. AllocateNodeVaried sizes the node
 * states and needs NodeFixed in place. The reset functions zero result fields in place without
 * resizing.
 */
#include "model/Globals.h"

#include <stdexcept>
#include <type_traits>

#include "model/ParSetRecord.h"

namespace corvane::model {

namespace {
// The only ModelData object; outside this file it is reached through liveModel() and the
// references below.
ModelData g_model;
} // namespace

ModelData& liveModel() { return g_model; }

// Each name is bound once, at start-up, to a member of g_model. Assigning a new ModelData to
// g_model changes what the names read, but never what they point at.
ProjectSetupRecordT& ProjectSetupRecord = g_model.ProjectSetupRecord;
ParSetRecordT& ParSetRecord = g_model.ParSetRecord;
CurrentProjectRecordT& CurrentProjectRecord = g_model.CurrentProjectRecord;

std::vector<PipeLayoutType>& PipeLayout = g_model.PipeLayout;
std::vector<PipeVarType>& PipeVar = g_model.PipeVar;
std::vector<PipeResultsType>& PipeResults = g_model.PipeResults;
PipeStepArray<PipeLoadedParType>& PipeLoadedPar = g_model.PipeLoadedPar;
PipeStepArray<PipeFlowParType>& PipeFlowPar = g_model.PipeFlowPar;
PipeStepArray<WaterHydraulicsType>& WaterHydraulics = g_model.WaterHydraulics;
PipeStepArray<GasHydraulicsType>& GasHydraulics = g_model.GasHydraulics;
PipeStepArray<VarParCstartType>& VarParCstart = g_model.VarParCstart;
PipeStepArray<double>& runInflow = g_model.runInflow;
PipeStepArray<VarParCstartType>& runSource = g_model.runSource;
RunSourceBasis& runSourceBasis = g_model.runSourceBasis;
PipeStepArray<VarParEndType>& VarParEnd = g_model.VarParEnd;
PipeStepArray<VarParCstartPlotType>& VarParCstartPlot = g_model.VarParCstartPlot;
std::vector<std::vector<GasWaterVar>>& GasWater = g_model.GasWater;
std::vector<PipeShapeType>& PipeShapes = g_model.PipeShapes;
std::vector<PipeSedShapeType>& PipeSedShapes = g_model.PipeSedShapes;
std::vector<PipeCheckCodesRow>& PipeCheckCodes = g_model.PipeCheckCodes;
std::vector<double>& PipeLevelAboveNode = g_model.PipeLevelAboveNode;
std::vector<std::uint32_t>& CalcOrder = g_model.CalcOrder;
std::uint32_t& orderedPipeCount = g_model.orderedPipeCount;
std::vector<NodeFixedType>& NodeFixed = g_model.NodeFixed;
PipeStepArray<NodeVariedType>& NodeVaried = g_model.NodeVaried;
std::vector<DosingType>& DosingPoints = g_model.DosingPoints;
std::vector<PipeMaterialTypes>& PipeMaterials = g_model.PipeMaterials;
std::vector<XYcalloutsType>& XYcallouts = g_model.XYcallouts;
std::vector<NodeCalloutsType>& NodeCallouts = g_model.NodeCallouts;
std::vector<GasEqCalloutsType>& GasEqCallouts = g_model.GasEqCallouts;
std::vector<PlotPointsSto>& StoPlotPoints = g_model.StoPlotPoints;
std::uint16_t& StoPlotPointCount = g_model.StoPlotPointCount;
std::vector<PlotPointsFvar>& FvarPlotPoints = g_model.FvarPlotPoints;
std::uint16_t& FvarPlotPointCount = g_model.FvarPlotPointCount;
std::vector<CalTarget>& CalTargets = g_model.CalTargets;
std::uint16_t& CalTargetCount = g_model.CalTargetCount;
std::uint16_t& CalTargetsIncluded = g_model.CalTargetsIncluded;
std::vector<std::int32_t>& AutoCalTargetPipes = g_model.AutoCalTargetPipes;
std::vector<std::array<double, 3>>& AutoCalSimulated = g_model.AutoCalSimulated;
std::uint8_t& AutoCalWhatToCal = g_model.AutoCalWhatToCal;
std::uint8_t& AutoCalWhatToTarget = g_model.AutoCalWhatToTarget;
std::uint8_t& AutoCalFittingMethod = g_model.AutoCalFittingMethod;
double& AutoCalExponent = g_model.AutoCalExponent;
bool& AutoCalRunOnce = g_model.AutoCalRunOnce;
std::array<double, 3>& AutoCalPoints = g_model.AutoCalPoints;
std::array<double, 3>& AutoCalErrors = g_model.AutoCalErrors;
double& AutoCalMeanError = g_model.AutoCalMeanError;
std::vector<TracerType>& Tracers = g_model.Tracers;
std::vector<RestrictedType>& RestrictionListMode1 = g_model.RestrictionListMode1;
std::vector<RestrictedType>& RestrictionListMode2 = g_model.RestrictionListMode2;
std::vector<std::vector<std::int32_t>>& UpstreamPipeLists = g_model.UpstreamPipeLists;
std::vector<std::uint32_t>& UpstreamPipeCounts = g_model.UpstreamPipeCounts;
std::vector<BWhydraulicType>& BWsegments = g_model.BWsegments;
std::uint32_t& BWsegmentCount = g_model.BWsegmentCount;
PipeStepArray<float>& WallShear = g_model.WallShear;
PipeStepArray<float>& StepCorrosionMax = g_model.StepCorrosionMax;
PipeStepArray<float>& StepCorrosionMean = g_model.StepCorrosionMean;
PipeStepArray<float>& StepVwMean = g_model.StepVwMean;
PipeStepArray<float>& StepVgMean = g_model.StepVgMean;
PipeStepArray<float>& StepDepthMean = g_model.StepDepthMean;
PipeStepArray<base::DelphiBool>& backwardGasSteps = g_model.backwardGasSteps;
std::vector<double>& PipeRefVelocity = g_model.PipeRefVelocity;
std::vector<double>& FlowEnteringNetwork = g_model.FlowEnteringNetwork;
std::vector<std::string>& NetworkProblemLog = g_model.NetworkProblemLog;
std::uint32_t& NetworkProblemCount = g_model.NetworkProblemCount;
std::vector<std::string>& NetworkInfoLog = g_model.NetworkInfoLog;
std::uint32_t& NetworkInfoCount = g_model.NetworkInfoCount;
std::vector<std::string>& FlowProblemLog = g_model.FlowProblemLog;
std::uint32_t& FlowProblemCount = g_model.FlowProblemCount;
std::vector<std::string>& FlowInfoLog = g_model.FlowInfoLog;
std::uint32_t& FlowInfoCount = g_model.FlowInfoCount;
std::vector<std::string>& CircularFlowMessages = g_model.CircularFlowMessages;
std::uint32_t& CircularFlowCount = g_model.CircularFlowCount;
std::vector<std::string>& RunWarnings = g_model.RunWarnings;
std::uint32_t& RunWarningsCount = g_model.RunWarningsCount;
std::vector<std::pair<std::size_t, std::uint32_t>>& RunWarningIndex = g_model.RunWarningIndex;
std::uint32_t& RunWarningsIndexed = g_model.RunWarningsIndexed;
bool& NetworkLoaded = g_model.NetworkLoaded;
bool& FlowLoaded = g_model.FlowLoaded;
NetworkEditState& EditState = g_model.EditState;
bool& EditsNotExported = g_model.EditsNotExported;
std::int32_t& RunCount = g_model.RunCount;
std::uint32_t& RunNumber = g_model.RunNumber;
bool& ValueDrawn = g_model.ValueDrawn;
double& FlowFactor = g_model.FlowFactor;
double& CODFactor = g_model.CODFactor;
double& pHFactor = g_model.pHFactor;
double& DxDefault = g_model.DxDefault;
SortedNameList& NodeNameList = g_model.NodeNameList;
std::vector<std::int32_t>& NodeFileNodes = g_model.NodeFileNodes;
std::int32_t& NodeFileNodeCount = g_model.NodeFileNodeCount;
std::optional<SortedNameList>& WallLossToFailureList = g_model.WallLossToFailureList;

// These flags and records are kept outside ModelData, so resetting the model leaves them as they
// are. Of these, releaseModelArrays frees only ShownTextFile.
bool RunAborted = false;
bool StopRun = false;
bool WorkerProcess = false;
RunResultsRecord LastRunResults;
std::string ShownTextFile;
bool OpenSetupOnMaterials = false;

// Each call returns a MessageList bound to a global log and its count, so appending through it
// keeps both in step.
MessageList networkProblems() { return {NetworkProblemLog, NetworkProblemCount}; }
MessageList networkInfo() { return {NetworkInfoLog, NetworkInfoCount}; }
MessageList flowProblems() { return {FlowProblemLog, FlowProblemCount}; }
MessageList flowInfo() { return {FlowInfoLog, FlowInfoCount}; }
MessageList circularFlowMessages() { return {CircularFlowMessages, CircularFlowCount}; }
MessageList runWarnings() { return {RunWarnings, RunWarningsCount}; }

// The names are added in NodeFixed order after the old list is emptied.
void rebuildNodeNameList() {
    NodeNameList.clear();
    for (const auto& node : NodeFixed) NodeNameList.add(node.Name.view());
}

namespace {

// Frees the storage of a container, not only its content.
template <class C>
void release(C& c) {
    // Swapping with an empty temporary hands the storage to the temporary, which frees it when
    // destroyed. For a std::vector, clear() would keep the capacity.
    C().swap(c);
}

// The counts come from the project setup record, not from the sizes of the arrays.
std::size_t pipeCount() { return ProjectSetupRecord.nPipes; }
std::size_t nodeCount() { return ProjectSetupRecord.nNodes; }
std::size_t stepCount() { return ProjectSetupRecord.nSteps; }

} // namespace

void ClearNetworkArrays() {
    // Only the arrays named here are freed. PipeLoadedPar and the state arrays keep their content
    // until AllocateNetworkArrays or AllocatePipeStateArrays sizes them again.
    release(PipeLayout);
    release(PipeResults);
    release(PipeVar);
    release(PipeFlowPar);
    release(WaterHydraulics);
    release(GasHydraulics);
    release(PipeShapes);
    release(PipeCheckCodes);
    release(PipeLevelAboveNode);
    release(CalcOrder);
    // Zeroed together with CalcOrder, so it never exceeds the freed list's size.
    orderedPipeCount = 0;
    // A list freed while its count stayed would be sized back to the old count
    // with blank lines by the next AllocateNetworkArrays.
    for (const MessageList& list : {networkInfo(), networkProblems(), flowInfo(), flowProblems()}) list.clear();
}

void AllocateNetworkArrays() {
    const std::size_t p = pipeCount();
    // There is one column more than the steps: nSteps 24 gives 25 entries per pipe, and 0 steps
    // still give 1.
    const std::size_t steps = stepCount() + 1;
    resizeWithEditRoom(PipeLayout, p);
    resizeWithEditRoom(PipeResults, p);
    resizeWithEditRoom(PipeVar, p);
    PipeLoadedPar.resize(p, steps);
    PipeFlowPar.resize(p, steps);
    WaterHydraulics.resize(p, steps);
    GasHydraulics.resize(p, steps);
    // The shape table is sized from nShapes with a plain resize, unlike the pipe lists.
    PipeShapes.resize(ProjectSetupRecord.nShapes);
    resizeWithEditRoom(PipeCheckCodes, p);
    resizeWithEditRoom(PipeLevelAboveNode, p);
    resizeWithEditRoom(CalcOrder, p);
    // For example, an ordered count of 120 becomes 100 after the pipe count drops to 100.
    if (orderedPipeCount > p) orderedPipeCount = static_cast<std::uint32_t>(p);
    // Each log is sized to its count, so lines beyond the count are dropped and missing ones are
    // added blank. This is why ClearNetworkArrays zeroes the counts first.
    NetworkProblemLog.resize(NetworkProblemCount);
    NetworkInfoLog.resize(NetworkInfoCount);
    FlowProblemLog.resize(FlowProblemCount);
    FlowInfoLog.resize(FlowInfoCount);
}

// Both paths start from freed arrays and empty logs; they differ only in how the pipe records are
// filled.
void InitNetworkData(std::vector<PipeLayoutType>* loadedPipes) {
    ClearNetworkArrays();
    EditState = NetworkEditState::None; // a loaded or converted network carries no edits
    // Beyond what ClearNetworkArrays clears, this also empties the circular-flow messages and the
    // run warnings with their index.
    for (const MessageList& list : {networkInfo(), networkProblems(), flowInfo(), flowProblems(),
                                    circularFlowMessages(), runWarnings()})
        list.clear();
    RunWarningIndex.clear();
    RunWarningsIndexed = 0;
    if (loadedPipes) {
        // The pipes read from a file replace the default records: they are
        // taken as they are instead of being initialised and then overwritten.
        PipeLayout = std::move(*loadedPipes);
        // Allocation runs after the move, so the adopted list goes through resizeWithEditRoom with
        // the project's pipe count and the other pipe arrays follow it. Only ResetPipeHydraulics
        // runs, so the link lists stay as read. *loadedPipes is left moved-from.
        AllocateNetworkArrays();
        ResetPipeHydraulics();
        return;
    }
    AllocateNetworkArrays();
    // On the default path every record is initialised first, and ResetPipeLinks then sets the -1
    // marks. In the reverse order the link lists would be left at 0.
    for (std::uint32_t i = 0; i < PipeLayout.size(); ++i) InitPipeLayout(i);
    ResetPipeLinks();
}

void InitPipeLayout(std::uint32_t index) {
    // For example, index 5 with 5 pipes throws "InitPipeLayout: pipe 5 of 5".
    if (index >= PipeLayout.size())
        throw std::out_of_range("InitPipeLayout: pipe " + std::to_string(index) + " of " +
                                std::to_string(PipeLayout.size()));
    InitPipeRecord(PipeLayout[index]);
}

void InitPipeRecord(PipeLayoutType& p) {
    // Every field set here gets a fixed start value whatever it held before, so an existing record
    // can be reused.
    p.PipeName = "";
    p.UpNodeName = "";
    p.DwNodeName = "";
    p.PipeShape = "";
    p.PipeTypeLong = "";
    p.DropConfig = "";
    p.PipeID = -1;
    p.UpNodeIDno = -1;
    p.DwNodeIDno = -1;
    p.HDownDropToPipe = -1;
    p.EnergyLossToPipe = -1;
    // "G" is the start type; timeSeries treats only type "P" pipes differently.
    p.PipeType = "G";
    p.DropConfigType = 0;
    p.IsEndPipe = false;
    p.IsDivider = false;
    p.FMdischarge = false;
    p.Corrodible = false;
    for (double* v : {&p.UpX, &p.UpY, &p.UpZ, &p.DwX, &p.DwY, &p.DwZ, &p.Di, &p.Width, &p.Height, &p.Qfull,
                      &p.Vwfull, &p.k_wet, &p.k_dry, &p.Length, &p.Slope, &p.HDownDrop, &p.HUpStep, &p.EqAlk,
                      &p.SedimentDepth, &p.Chamber_y, &p.Chamber_KLa, &p.SOSfactor, &p.kH2S})
        *v = 0;
    p.sigmaConc = 2400000.0;
    p.Age = 1.0;
    // Zero here; ResetPipeLinks sets the "none" marks (-1, -1.0) afterwards.
    p.HasUpstrDrop.fill(0);
    p.HasUpstreamAngel.fill(0);
    p.AngelToUpstrPipe.fill(0.0);
    p.ShapeNo = 0;
    p.SedShapeNo = 0;
    for (base::DelphiBool* b :
         {&p.PipeNameLoaded, &p.UpNodeStrLoaded, &p.DownNodeStrLoaded, &p.SlopeLoaded, &p.DiLoaded, &p.LinkDiLoaded,
          &p.LinkInvertLoaded, &p.WidthLoaded, &p.HeightLoaded, &p.PipeShapeLoaded, &p.PipeTypeLoaded, &p.kLoaded,
          &p.LengthLoaded, &p.CorrodibleLoaded, &p.EqAlkLoaded, &p.ChamberYLoaded, &p.ChamberKLaLoaded,
          &p.AgeLoaded, &p.SOSfactorLoaded, &p.kH2SLoaded, &p.FlowDividerLoaded, &p.UpZLoaded, &p.DwZLoaded,
          &p.UpXLoaded, &p.UpYLoaded, &p.DwXLoaded, &p.DwYLoaded, &p.DropConfigLoaded, &p.ModDi, &p.ModWidth,
          &p.ModHeight, &p.ModLength, &p.ModSlope, &p.ModShape, &p.ModMaterial, &p.ModRoughness, &p.ModEqAlk,
          &p.ModUpZ, &p.ModUpX, &p.ModUpY, &p.ModDwZ, &p.ModDwX, &p.ModDwY, &p.ModEdited, &p.GooseNeckAdded})
        *b = false;
    // The divider starts at 1 with a count of 1, not at 0.
    p.FlowQdivider = 1.0;
    p.FlowRestriction = 0;
    p.Hweir = 0;
    p.CountFlowDividing = 1;
    p.FlowRestrictionMode = 0;
}

void ResetPipeLinks() {
    ResetPipeHydraulics();
    for (PipeLayoutType& p : PipeLayout) {
        p.HasUpstrDrop.fill(-1);
        p.HasUpstreamAngel.fill(-1);
        p.DivPipes.fill(-1);
        p.AngelToUpstrPipe.fill(-1.0);
    }
}

void AllocateNodeVaried() {
    // Node states get one column per step, not steps + 1 as the pipe arrays do. nNodes and nSteps
    // must already be set.
    const std::size_t n = nodeCount();
    const std::size_t steps = stepCount();
    NodeVaried.resize(n, steps);

    // Runs over every node column; fields not named below keep their current values.
    for (std::size_t i = 0; i < n; ++i) {
        for (NodeVariedType& v : NodeVaried[i]) {
            // Nodes beyond the size of NodeFixed get no ID copied.
            if (i < NodeFixed.size()) v.ID = NodeFixed[i].ID;
            for (double* x : {&v.SF, &v.SA, &v.SMM, &v.SH2, &v.SCH4, &v.SO, &v.SNO3, &v.SNO2, &v.SSO4, &v.SH2Sdisw,
                              &v.SH2O2, &v.SOCl, &v.SMg, &v.STracer, &v.XHw, &v.XHsulf, &v.XHferm, &v.XMA, &v.XMH,
                              &v.XSf, &v.XSm, &v.XSs, &v.XSi, &v.XFeS, &v.XS0, &v.XFeOH3, &v.XFePO4, &v.XFeOH2,
                              &v.XFeLost, &v.XMgOH2})
                *x = 0;
            // pO2g and pNH3g are not among the cleared partial pressures.
            for (double* x : {&v.pH2Sg, &v.pMMg, &v.pCH4g, &v.pCO2g, &v.pTracerg, &v.HnCO2tot, &v.pH,
                              &v.SurfaceCorrosion, &v.O2Transfered, &v.QwIntake, &v.QgToNode, &v.QgFrNode,
                              &v.QgIntake, &v.BK_p, &v.BK_QgVent})
                *x = 0;
            v.DoneIt = false;
            v.nQgTo = 0;
            v.nQgFr = 0;
            // The gas pipe lists start with every slot at -1, and their counts nQgTo and nQgFr
            // start at 0.
            v.QgToNodePipes.fill(-1);
            v.QgFrNodePipes.fill(-1);
            // The water flows and water pipe lists are left to the node water balance of the run.
        }
    }

    // Bounded by both nNodes and the size of NodeFixed, so a shorter NodeFixed is never read past
    // its end.
    for (std::size_t i = 0; i < n && i < NodeFixed.size(); ++i) {
        NodeFixedType& f = NodeFixed[i];
        f.Avent = -1.0;
        f.Zvent = -1.0;
        f.ZventMin = -1.0;
        f.Cdvent = -1.0;
        f.Patm = -1.0;
        f.VentType = 0;
        f.VentTypeOld = 0;
        f.BreakNode = false;
        f.EditedNode = false;
        f.BKloaded = false;
    }

    // Runs last, after the vent fields are set. It restores the inverts and clears the water
    // levels of the new node states.
    ResetNodeStates();
}

void ResetNodeStates() {
    const std::size_t n = nodeCount();
    // Can also be called alone; it touches NodeVaried only for the nodes that array holds.
    for (std::size_t i = 0; i < n && i < NodeFixed.size(); ++i) {
        NodeFixedType& f = NodeFixed[i];
        // The invert is put back from ZinvOrig, so any change to Zinv since loading is undone.
        f.Zinv = f.ZinvOrig;
        f.Zroof = 0;
        f.Shape = "";
        f.Material = "";
        f.Corrodible = false;
        f.ZinvLoaded = false;
        f.ZwaterLoaded = false;
        f.ZroofLoaded = false;
        f.Vtot = 0;
        f.width = 0;
        f.length = 0;
        f.NodeShape = 0;
        if (i < NodeVaried.size()) {
            for (NodeVariedType& v : NodeVaried[i]) {
                v.Zwater = 0;
                v.Vwat = 0;
                v.GooseQg = 0;
                v.NodeKLa = 0;
            }
        }
    }
}

// The per-pipe loops below run over the rows and entries the arrays hold, which
// the sizing operations keep at [P][T+1].

void ResetPipeHydraulics() {
    // Every reset below writes in place, and no array changes size.
    for (PipeCheckCodesRow& codes : PipeCheckCodes) codes.fill(0);
    for (auto row : PipeFlowPar) {
        for (PipeFlowParType& f : row) {
            f.dx = 0;
            f.dt = 0;
            f.dtGas = 0;
            f.KLa_O2 = 0;
        }
    }
    for (auto row : WaterHydraulics) {
        for (WaterHydraulicsType& w : row) {
            for (double* x : {&w.Qw, &w.Aw, &w.Br, &w.PeriW, &w.y_n, &w.Vw, &w.h0_Dw, &w.h0_Up, &w.Fr_Up, &w.Fr_Dw,
                              &w.VolWater, &w.ResidenceTimeW})
                *x = 0;
            w.IsFlowingFull = false;
            w.HasBW = false;
            w.HasSignificantBW = false;
            w.RestrictionAffected = false;
            w.HydJump = false;
        }
    }
    for (auto row : GasHydraulics) {
        for (GasHydraulicsType& g : row) {
            g.Qg = 0;
            g.Ag = 0;
            g.PeriC = 0;
            g.vg = 0;
        }
    }
}

void ResetPipeLoadedPar() {
    const double patm = ParSetRecord.VentPatm;
    for (auto row : PipeLoadedPar) {
        for (PipeLoadedParType& l : row) {
            l.BKQg = 0;
            l.BKVg = 0;
            l.GooseNeckQg = 0;
            // Both ends start at VentPatm, so variable 37 of timeSeries (BKp - VentPatm) reads 0
            // for an untouched step while VentPatm is unchanged.
            l.BKpUp = patm;
            l.BKpDw = patm;
            l.BKQgLoaded = false;
            l.BKVgLoaded = false;
            l.BKpUpLoaded = false;
            l.BKpDwLoaded = false;
        }
    }
}

void ResetCstartFlags() {
    // Clears only the restriction bookkeeping of every inlet state; ResetPipeVar handles the
    // concentrations.
    for (auto row : VarParCstart) {
        for (VarParCstartType& c : row) {
            c.DoneStoreRestric = false;
            c.ISrestricted = false;
            c.Qunrestricted = 0;
            c.QfromDividedNode = 0;
        }
    }
}

void ResetPipeVar() {
    for (PipeVarType& v : PipeVar) {
        // The record is rebuilt from its default value with only SomeMatterLoaded carried across.
        // For example, a true flag stays true while every other field returns to its default.
        const base::DelphiBool someMatter = v.SomeMatterLoaded; // the matter reader's own flag
        v = PipeVarType{};
        v.SomeMatterLoaded = someMatter;
    }
    // Only the concentrations and partial pressures of VarParCstart are zeroed. Its times and
    // restriction flags stay as they are.
    for (auto row : VarParCstart) {
        for (VarParCstartType& c : row) {
            for (double* x :
                 {&c.SF, &c.SA, &c.SMM, &c.SH2, &c.SCH4, &c.SO, &c.SNO3, &c.SNO2, &c.SSO4, &c.SH2Sw, &c.SH2Sdisw,
                  &c.SH2O2, &c.SOCl, &c.SMg, &c.STracer, &c.XHw, &c.XHsulf, &c.XHferm, &c.XMA, &c.XMH, &c.XSf,
                  &c.XSm, &c.XSs, &c.XSi, &c.XFeS, &c.XS0, &c.XFeOH3, &c.XFePO4, &c.XFeOH2, &c.XFeLost, &c.XMgOH2,
                  &c.pO2g, &c.pH2Sg, &c.pCH4g, &c.pMMg, &c.pCO2g, &c.pNH3g, &c.pTracerg, &c.HnCO2tot, &c.HnNH3tot,
                  &c.HnAmitot, &c.HnPO4tot, &c.Scat, &c.San})
                *x = 0;
        }
    }
}

void AllocatePipeStateArrays() {
    const std::size_t p = pipeCount();
    const std::size_t steps = stepCount() + 1; // one entry per pipe when there are no steps
    // Freshly created arrays: every field is zero, as the run expects.
    release(VarParCstart);
    release(VarParEnd);
    release(VarParCstartPlot);
    // For example, 10 pipes and 24 steps give 10 rows of 25 entries in each of the three arrays.
    VarParCstart.assign(p, steps);
    VarParEnd.assign(p, steps);
    VarParCstartPlot.assign(p, steps);
}

void releaseModelArrays() {
    // Assigning a default ModelData resets every member at once, while all the global references
    // stay bound to the same object. The flags kept outside ModelData are untouched.
    g_model = ModelData{};
    // ShownTextFile lives outside ModelData, so it is freed separately.
    release(ShownTextFile);
}

} // namespace corvane::model
