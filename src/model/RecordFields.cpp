/*
 * Gives each record type of the model an ordered table of members. Every fieldsOf specialization
 * below builds one constexpr std::array of CORVANE_FIELD entries, one per listed member, and
 * returns it as a std::span<const FieldInfo> whose length is the entry count. The arrays are
 * static locals, so they are built at compile time and live for the whole program, and the
 * returned spans stay valid after the call. No specialization allocates or has mutable state. Code
 * that calls fieldsOf for one of these types must see a declaration of its specialization first,
 * or the program is ill-formed.
 */
#include "model/RecordFields.h"

#include <array>
#include <cstddef>

namespace corvane::model {

// Three entries: ProjectFile, Spare and BKRootDir. The BKRootDir member listed here is the one
// that ResetProjectRecord copies into the BKRootDir of the project record.
template <>
std::span<const FieldInfo> fieldsOf<CurrentProjectRecordT>() {
    // The element type and the length 3 are deduced from the initializers. Adding or removing a
    // CORVANE_FIELD line therefore changes the span's length, and no count needs editing. Every
    // entry must yield the same type, and because kFields is constexpr each entry must be a
    // constant expression, or the build fails.
    static constexpr std::array kFields{
        CORVANE_FIELD(CurrentProjectRecordT, ProjectFile),
        CORVANE_FIELD(CurrentProjectRecordT, Spare),
        CORVANE_FIELD(CurrentProjectRecordT, BKRootDir),
    };
    // Converting the static array to a span copies no entries. The span points into storage that
    // outlives the call. A span over a non-static local array would dangle here instead.
    return kFields;
}

// 103 entries, the longest table here. It starts with the names and IDs of the pipe and its two
// end nodes, then Up/Dw coordinates, sizes, roughness, levels and links to neighbouring pipes.
// After ShapeNo and SedShapeNo come a block of ...Loaded entries and then a block of Mod...
// entries, and the table ends with FlowRestrictionMode and GooseNeckAdded.
template <>
std::span<const FieldInfo> fieldsOf<PipeLayoutType>() {
    // Several values share a stem across three entries, for example Di, DiLoaded and ModDi, or
    // Length, LengthLoaded and ModLength. The three sit in separate blocks, so code that relates
    // them has to match by name, not by a fixed index distance.
    static constexpr std::array kFields{
        CORVANE_FIELD(PipeLayoutType, PipeName),
        CORVANE_FIELD(PipeLayoutType, UpNodeName),
        CORVANE_FIELD(PipeLayoutType, DwNodeName),
        CORVANE_FIELD(PipeLayoutType, PipeShape),
        CORVANE_FIELD(PipeLayoutType, PipeID),
        CORVANE_FIELD(PipeLayoutType, UpNodeIDno),
        CORVANE_FIELD(PipeLayoutType, DwNodeIDno),
        CORVANE_FIELD(PipeLayoutType, PipeType),
        CORVANE_FIELD(PipeLayoutType, PipeTypeLong),
        CORVANE_FIELD(PipeLayoutType, PipeMaterial),
        CORVANE_FIELD(PipeLayoutType, DropConfig),
        CORVANE_FIELD(PipeLayoutType, DropConfigType),
        CORVANE_FIELD(PipeLayoutType, IsEndPipe),
        CORVANE_FIELD(PipeLayoutType, IsDivider),
        CORVANE_FIELD(PipeLayoutType, UpX),
        CORVANE_FIELD(PipeLayoutType, UpY),
        CORVANE_FIELD(PipeLayoutType, UpZ),
        CORVANE_FIELD(PipeLayoutType, DwX),
        CORVANE_FIELD(PipeLayoutType, DwY),
        CORVANE_FIELD(PipeLayoutType, DwZ),
        CORVANE_FIELD(PipeLayoutType, Di),
        CORVANE_FIELD(PipeLayoutType, Width),
        CORVANE_FIELD(PipeLayoutType, Height),
        CORVANE_FIELD(PipeLayoutType, Qfull),
        CORVANE_FIELD(PipeLayoutType, Vwfull),
        CORVANE_FIELD(PipeLayoutType, k_wet),
        CORVANE_FIELD(PipeLayoutType, k_dry),
        CORVANE_FIELD(PipeLayoutType, Length),
        CORVANE_FIELD(PipeLayoutType, Slope),
        CORVANE_FIELD(PipeLayoutType, HDownDrop),
        CORVANE_FIELD(PipeLayoutType, HUpStep),
        CORVANE_FIELD(PipeLayoutType, EqAlk),
        CORVANE_FIELD(PipeLayoutType, sigmaConc),
        CORVANE_FIELD(PipeLayoutType, SedimentDepth),
        CORVANE_FIELD(PipeLayoutType, Chamber_y),
        CORVANE_FIELD(PipeLayoutType, Chamber_KLa),
        CORVANE_FIELD(PipeLayoutType, SOSfactor),
        CORVANE_FIELD(PipeLayoutType, kH2S),
        CORVANE_FIELD(PipeLayoutType, Age),
        CORVANE_FIELD(PipeLayoutType, Corrodible),
        CORVANE_FIELD(PipeLayoutType, UpStrPipes),
        CORVANE_FIELD(PipeLayoutType, DwStrPipes),
        CORVANE_FIELD(PipeLayoutType, UpStrPipeNo),
        CORVANE_FIELD(PipeLayoutType, DwStrPipeNo),
        CORVANE_FIELD(PipeLayoutType, HDownDropToPipe),
        CORVANE_FIELD(PipeLayoutType, EnergyLossToPipe),
        CORVANE_FIELD(PipeLayoutType, FMdischarge),
        CORVANE_FIELD(PipeLayoutType, HasUpstrDrop),
        CORVANE_FIELD(PipeLayoutType, HasUpstreamAngel),
        CORVANE_FIELD(PipeLayoutType, AngelToUpstrPipe),
        CORVANE_FIELD(PipeLayoutType, ShapeNo),
        CORVANE_FIELD(PipeLayoutType, SedShapeNo),
        CORVANE_FIELD(PipeLayoutType, PipeNameLoaded),
        CORVANE_FIELD(PipeLayoutType, UpNodeStrLoaded),
        CORVANE_FIELD(PipeLayoutType, DownNodeStrLoaded),
        CORVANE_FIELD(PipeLayoutType, SlopeLoaded),
        CORVANE_FIELD(PipeLayoutType, DiLoaded),
        CORVANE_FIELD(PipeLayoutType, LinkDiLoaded),
        CORVANE_FIELD(PipeLayoutType, LinkInvertLoaded),
        CORVANE_FIELD(PipeLayoutType, WidthLoaded),
        CORVANE_FIELD(PipeLayoutType, HeightLoaded),
        CORVANE_FIELD(PipeLayoutType, PipeShapeLoaded),
        CORVANE_FIELD(PipeLayoutType, PipeTypeLoaded),
        CORVANE_FIELD(PipeLayoutType, kLoaded),
        CORVANE_FIELD(PipeLayoutType, LengthLoaded),
        CORVANE_FIELD(PipeLayoutType, CorrodibleLoaded),
        CORVANE_FIELD(PipeLayoutType, EqAlkLoaded),
        CORVANE_FIELD(PipeLayoutType, ChamberYLoaded),
        CORVANE_FIELD(PipeLayoutType, ChamberKLaLoaded),
        CORVANE_FIELD(PipeLayoutType, AgeLoaded),
        CORVANE_FIELD(PipeLayoutType, SOSfactorLoaded),
        CORVANE_FIELD(PipeLayoutType, kH2SLoaded),
        CORVANE_FIELD(PipeLayoutType, FlowDividerLoaded),
        CORVANE_FIELD(PipeLayoutType, UpZLoaded),
        CORVANE_FIELD(PipeLayoutType, DwZLoaded),
        CORVANE_FIELD(PipeLayoutType, UpXLoaded),
        CORVANE_FIELD(PipeLayoutType, UpYLoaded),
        CORVANE_FIELD(PipeLayoutType, DwXLoaded),
        CORVANE_FIELD(PipeLayoutType, DwYLoaded),
        CORVANE_FIELD(PipeLayoutType, DropConfigLoaded),
        CORVANE_FIELD(PipeLayoutType, FlowQdivider),
        CORVANE_FIELD(PipeLayoutType, CountFlowDividing),
        CORVANE_FIELD(PipeLayoutType, DivPipes),
        CORVANE_FIELD(PipeLayoutType, FlowRestriction),
        CORVANE_FIELD(PipeLayoutType, Hweir),
        CORVANE_FIELD(PipeLayoutType, ModDi),
        CORVANE_FIELD(PipeLayoutType, ModWidth),
        CORVANE_FIELD(PipeLayoutType, ModHeight),
        CORVANE_FIELD(PipeLayoutType, ModLength),
        CORVANE_FIELD(PipeLayoutType, ModSlope),
        CORVANE_FIELD(PipeLayoutType, ModShape),
        CORVANE_FIELD(PipeLayoutType, ModMaterial),
        CORVANE_FIELD(PipeLayoutType, ModRoughness),
        CORVANE_FIELD(PipeLayoutType, ModEqAlk),
        CORVANE_FIELD(PipeLayoutType, ModUpZ),
        CORVANE_FIELD(PipeLayoutType, ModUpX),
        CORVANE_FIELD(PipeLayoutType, ModUpY),
        CORVANE_FIELD(PipeLayoutType, ModDwZ),
        CORVANE_FIELD(PipeLayoutType, ModDwX),
        CORVANE_FIELD(PipeLayoutType, ModDwY),
        CORVANE_FIELD(PipeLayoutType, ModEdited),
        CORVANE_FIELD(PipeLayoutType, FlowRestrictionMode),
        CORVANE_FIELD(PipeLayoutType, GooseNeckAdded),
    };
    // The span has length 103: PipeName is at index 0 and GooseNeckAdded at index 102.
    return kFields;
}

// 33 entries: node name and ID, X and Y, the levels Zinv, ZinvOrig and Zroof, GooseDi, four
// ...Loaded entries, the vent values Avent through VentTypeOld, flags such as BreakNode and
// EditedNode, the node's size, shape and material, and QwAv last.
template <>
std::span<const FieldInfo> fieldsOf<NodeFixedType>() {
    // ZwaterLoaded is listed here, but Zwater itself is an entry of the NodeVariedType table. Both
    // this table and that one have a DoneIt entry, and each names the member of its own type.
    static constexpr std::array kFields{
        CORVANE_FIELD(NodeFixedType, Name),
        CORVANE_FIELD(NodeFixedType, ID),
        CORVANE_FIELD(NodeFixedType, X),
        CORVANE_FIELD(NodeFixedType, Y),
        CORVANE_FIELD(NodeFixedType, Zinv),
        CORVANE_FIELD(NodeFixedType, ZinvOrig),
        CORVANE_FIELD(NodeFixedType, Zroof),
        CORVANE_FIELD(NodeFixedType, GooseDi),
        CORVANE_FIELD(NodeFixedType, DoneIt),
        CORVANE_FIELD(NodeFixedType, ZinvLoaded),
        CORVANE_FIELD(NodeFixedType, ZwaterLoaded),
        CORVANE_FIELD(NodeFixedType, ZroofLoaded),
        CORVANE_FIELD(NodeFixedType, GooseDiLoaded),
        CORVANE_FIELD(NodeFixedType, Avent),
        CORVANE_FIELD(NodeFixedType, Zvent),
        CORVANE_FIELD(NodeFixedType, ZventMin),
        CORVANE_FIELD(NodeFixedType, Cdvent),
        CORVANE_FIELD(NodeFixedType, Patm),
        CORVANE_FIELD(NodeFixedType, VentType),
        CORVANE_FIELD(NodeFixedType, VentTypeOld),
        CORVANE_FIELD(NodeFixedType, BreakNode),
        CORVANE_FIELD(NodeFixedType, EditedNode),
        CORVANE_FIELD(NodeFixedType, BKloaded),
        CORVANE_FIELD(NodeFixedType, Corrodible),
        CORVANE_FIELD(NodeFixedType, Vtot),
        CORVANE_FIELD(NodeFixedType, width),
        CORVANE_FIELD(NodeFixedType, length),
        CORVANE_FIELD(NodeFixedType, Shape),
        CORVANE_FIELD(NodeFixedType, Material),
        CORVANE_FIELD(NodeFixedType, NodeShape),
        CORVANE_FIELD(NodeFixedType, AddedNode),
        CORVANE_FIELD(NodeFixedType, OverlapNodes),
        CORVANE_FIELD(NodeFixedType, QwAv),
    };
    // Length 33: Name at index 0, QwAv at index 32.
    return kFields;
}

// 63 entries led by ID: the S... group, the X... group, the p...g group, HnCO2tot and pH,
// SurfaceCorrosion and O2Transfered, water and gas flows at the node, the per-pipe lists with
// their counts, the BK_ values, and Zwater, Vwat, GooseQg and NodeKLa.
template <>
std::span<const FieldInfo> fieldsOf<NodeVariedType>() {
    // The two Qg pipe lists come before their counts nQgTo and nQgFr, and the two Qw pipe lists
    // before nQwTo and nQwFr. So a walk over the table meets both lists before either count.
    static constexpr std::array kFields{
        CORVANE_FIELD(NodeVariedType, ID),
        CORVANE_FIELD(NodeVariedType, SF),
        CORVANE_FIELD(NodeVariedType, SA),
        CORVANE_FIELD(NodeVariedType, SMM),
        CORVANE_FIELD(NodeVariedType, SH2),
        CORVANE_FIELD(NodeVariedType, SCH4),
        CORVANE_FIELD(NodeVariedType, SO),
        CORVANE_FIELD(NodeVariedType, SNO3),
        CORVANE_FIELD(NodeVariedType, SNO2),
        CORVANE_FIELD(NodeVariedType, SSO4),
        CORVANE_FIELD(NodeVariedType, SH2Sdisw),
        CORVANE_FIELD(NodeVariedType, SH2O2),
        CORVANE_FIELD(NodeVariedType, SOCl),
        CORVANE_FIELD(NodeVariedType, SMg),
        CORVANE_FIELD(NodeVariedType, STracer),
        CORVANE_FIELD(NodeVariedType, XHw),
        CORVANE_FIELD(NodeVariedType, XHsulf),
        CORVANE_FIELD(NodeVariedType, XHferm),
        CORVANE_FIELD(NodeVariedType, XMA),
        CORVANE_FIELD(NodeVariedType, XMH),
        CORVANE_FIELD(NodeVariedType, XSf),
        CORVANE_FIELD(NodeVariedType, XSm),
        CORVANE_FIELD(NodeVariedType, XSs),
        CORVANE_FIELD(NodeVariedType, XSi),
        CORVANE_FIELD(NodeVariedType, XFeS),
        CORVANE_FIELD(NodeVariedType, XS0),
        CORVANE_FIELD(NodeVariedType, XFeOH3),
        CORVANE_FIELD(NodeVariedType, XFePO4),
        CORVANE_FIELD(NodeVariedType, XFeOH2),
        CORVANE_FIELD(NodeVariedType, XFeLost),
        CORVANE_FIELD(NodeVariedType, XMgOH2),
        CORVANE_FIELD(NodeVariedType, pO2g),
        CORVANE_FIELD(NodeVariedType, pH2Sg),
        CORVANE_FIELD(NodeVariedType, pMMg),
        CORVANE_FIELD(NodeVariedType, pCH4g),
        CORVANE_FIELD(NodeVariedType, pCO2g),
        CORVANE_FIELD(NodeVariedType, pNH3g),
        CORVANE_FIELD(NodeVariedType, pTracerg),
        CORVANE_FIELD(NodeVariedType, HnCO2tot),
        CORVANE_FIELD(NodeVariedType, pH),
        CORVANE_FIELD(NodeVariedType, SurfaceCorrosion),
        CORVANE_FIELD(NodeVariedType, O2Transfered),
        CORVANE_FIELD(NodeVariedType, QwToNode),
        CORVANE_FIELD(NodeVariedType, QwFrNode),
        CORVANE_FIELD(NodeVariedType, QwIntake),
        CORVANE_FIELD(NodeVariedType, QgToNode),
        CORVANE_FIELD(NodeVariedType, QgFrNode),
        CORVANE_FIELD(NodeVariedType, QgIntake),
        CORVANE_FIELD(NodeVariedType, DoneIt),
        CORVANE_FIELD(NodeVariedType, QgToNodePipes),
        CORVANE_FIELD(NodeVariedType, QgFrNodePipes),
        CORVANE_FIELD(NodeVariedType, nQgTo),
        CORVANE_FIELD(NodeVariedType, nQgFr),
        CORVANE_FIELD(NodeVariedType, QwToNodePipes),
        CORVANE_FIELD(NodeVariedType, QwFrNodePipes),
        CORVANE_FIELD(NodeVariedType, nQwTo),
        CORVANE_FIELD(NodeVariedType, nQwFr),
        CORVANE_FIELD(NodeVariedType, BK_p),
        CORVANE_FIELD(NodeVariedType, BK_QgVent),
        CORVANE_FIELD(NodeVariedType, Zwater),
        CORVANE_FIELD(NodeVariedType, Vwat),
        CORVANE_FIELD(NodeVariedType, GooseQg),
        CORVANE_FIELD(NodeVariedType, NodeKLa),
    };
    // Length 63. Unlike VarParCstartType, this table has no SH2Sw, HnNH3tot, HnAmitot, HnPO4tot,
    // Scat or San entry.
    return kFields;
}

// 10 entries: ShapeFileName, ShapeName, SedimentShape, then nCuts, Height, Width, Aw, Pw, Hw and
// Bw.
template <>
std::span<const FieldInfo> fieldsOf<PipeShapeType>() {
    // The run of seven entries from nCuts to Bw appears in the same order in the PipeSedShapeType
    // table. The entries before that run and SedVol after it differ between the two tables.
    static constexpr std::array kFields{
        CORVANE_FIELD(PipeShapeType, ShapeFileName),
        CORVANE_FIELD(PipeShapeType, ShapeName),
        CORVANE_FIELD(PipeShapeType, SedimentShape),
        CORVANE_FIELD(PipeShapeType, nCuts),
        CORVANE_FIELD(PipeShapeType, Height),
        CORVANE_FIELD(PipeShapeType, Width),
        CORVANE_FIELD(PipeShapeType, Aw),
        CORVANE_FIELD(PipeShapeType, Pw),
        CORVANE_FIELD(PipeShapeType, Hw),
        CORVANE_FIELD(PipeShapeType, Bw),
    };
    // Length 10, with ShapeFileName at index 0 and nCuts at index 3.
    return kFields;
}

// 9 entries: Po_n, then the run nCuts to Bw shared with PipeShapeType, then SedVol.
template <>
std::span<const FieldInfo> fieldsOf<PipeSedShapeType>() {
    // Po_n is the only entry ahead of nCuts, so nCuts is at index 1 here and at index 3 in the
    // PipeShapeType table. Any code moving between the two tables has to offset by 2.
    static constexpr std::array kFields{
        CORVANE_FIELD(PipeSedShapeType, Po_n),
        CORVANE_FIELD(PipeSedShapeType, nCuts),
        CORVANE_FIELD(PipeSedShapeType, Height),
        CORVANE_FIELD(PipeSedShapeType, Width),
        CORVANE_FIELD(PipeSedShapeType, Aw),
        CORVANE_FIELD(PipeSedShapeType, Pw),
        CORVANE_FIELD(PipeSedShapeType, Hw),
        CORVANE_FIELD(PipeSedShapeType, Bw),
        CORVANE_FIELD(PipeSedShapeType, SedVol),
    };
    // Length 9, with SedVol at index 8.
    return kFields;
}

// 5 entries: name, ID, kSand, Corrodible and MaterialInNet.
template <>
std::span<const FieldInfo> fieldsOf<PipeMaterialTypes>() {
    // The entries follow each type's own spelling: name is lowercase here, while NodeFixedType and
    // TracerType list Name. Corrodible also appears in the PipeLayoutType and NodeFixedType
    // tables.
    static constexpr std::array kFields{
        CORVANE_FIELD(PipeMaterialTypes, name),
        CORVANE_FIELD(PipeMaterialTypes, ID),
        CORVANE_FIELD(PipeMaterialTypes, kSand),
        CORVANE_FIELD(PipeMaterialTypes, Corrodible),
        CORVANE_FIELD(PipeMaterialTypes, MaterialInNet),
    };
    return kFields;
}

// 5 entries. y is listed before x, so index 0 is the y value.
template <>
std::span<const FieldInfo> fieldsOf<XYcalloutsType>() {
    // All three callout tables end with RGB and UseRGB, at indices 3 and 4.
    static constexpr std::array kFields{
        CORVANE_FIELD(XYcalloutsType, y),
        CORVANE_FIELD(XYcalloutsType, x),
        CORVANE_FIELD(XYcalloutsType, xyLabel),
        CORVANE_FIELD(XYcalloutsType, RGB),
        CORVANE_FIELD(XYcalloutsType, UseRGB),
    };
    return kFields;
}

// 5 entries: NodeName, NodeText, PositionInNodeFile, RGB, UseRGB.
template <>
std::span<const FieldInfo> fieldsOf<NodeCalloutsType>() {
    // The GasEqCalloutsType table differs from this one only at index 1, where it has NodeType
    // instead of NodeText.
    static constexpr std::array kFields{
        CORVANE_FIELD(NodeCalloutsType, NodeName),
        CORVANE_FIELD(NodeCalloutsType, NodeText),
        CORVANE_FIELD(NodeCalloutsType, PositionInNodeFile),
        CORVANE_FIELD(NodeCalloutsType, RGB),
        CORVANE_FIELD(NodeCalloutsType, UseRGB),
    };
    return kFields;
}

// 5 entries. PositionInNodeFile is at index 2, as in the NodeCalloutsType table.
template <>
std::span<const FieldInfo> fieldsOf<GasEqCalloutsType>() {
    static constexpr std::array kFields{
        CORVANE_FIELD(GasEqCalloutsType, NodeName),
        CORVANE_FIELD(GasEqCalloutsType, NodeType),
        CORVANE_FIELD(GasEqCalloutsType, PositionInNodeFile),
        CORVANE_FIELD(GasEqCalloutsType, RGB),
        CORVANE_FIELD(GasEqCalloutsType, UseRGB),
    };
    return kFields;
}

// 9 entries: Name, then HenrysConstUnit ahead of HenrysConst and HenrysKappa, MolarWeight,
// DiffWater, DiffGas, and FirstW and FirstG last.
template <>
std::span<const FieldInfo> fieldsOf<TracerType>() {
    static constexpr std::array kFields{
        CORVANE_FIELD(TracerType, Name),
        CORVANE_FIELD(TracerType, HenrysConstUnit),
        CORVANE_FIELD(TracerType, HenrysConst),
        CORVANE_FIELD(TracerType, HenrysKappa),
        CORVANE_FIELD(TracerType, MolarWeight),
        CORVANE_FIELD(TracerType, DiffWater),
        CORVANE_FIELD(TracerType, DiffGas),
        CORVANE_FIELD(TracerType, FirstW),
        CORVANE_FIELD(TracerType, FirstG),
    };
    return kFields;
}

// 12 entries: DropType, PipeID, the three pipe names PipeNameUpstr, PipeNameDrop and
// PipeNameReturn, DropNodeName, then one triple for the drop pipe and one for the return pipe.
template <>
std::span<const FieldInfo> fieldsOf<DropConfigType>() {
    // Both triples run length, diameter, k_dry. So DropPlength is at index 6 and ReturnPlength at
    // index 9, three places apart.
    static constexpr std::array kFields{
        CORVANE_FIELD(DropConfigType, DropType),
        CORVANE_FIELD(DropConfigType, PipeID),
        CORVANE_FIELD(DropConfigType, PipeNameUpstr),
        CORVANE_FIELD(DropConfigType, PipeNameDrop),
        CORVANE_FIELD(DropConfigType, PipeNameReturn),
        CORVANE_FIELD(DropConfigType, DropNodeName),
        CORVANE_FIELD(DropConfigType, DropPlength),
        CORVANE_FIELD(DropConfigType, DropPdiameter),
        CORVANE_FIELD(DropConfigType, DropPk_dry),
        CORVANE_FIELD(DropConfigType, ReturnPlength),
        CORVANE_FIELD(DropConfigType, ReturnPdiameter),
        CORVANE_FIELD(DropConfigType, ReturnPk_dry),
    };
    // Length 12, with ReturnPk_dry at index 11.
    return kFields;
}

// 6 entries: SentName and SentTime, ReceivedName and ReceivedTime, then DoScaling and Scale.
template <>
std::span<const FieldInfo> fieldsOf<BriskoSentToCloudRecord>() {
    static constexpr std::array kFields{
        CORVANE_FIELD(BriskoSentToCloudRecord, SentName),
        CORVANE_FIELD(BriskoSentToCloudRecord, SentTime),
        CORVANE_FIELD(BriskoSentToCloudRecord, ReceivedName),
        CORVANE_FIELD(BriskoSentToCloudRecord, ReceivedTime),
        CORVANE_FIELD(BriskoSentToCloudRecord, DoScaling),
        CORVANE_FIELD(BriskoSentToCloudRecord, Scale),
    };
    return kFields;
}

// 2 entries, PipeTypeLong and PrefDivider. PipeTypeLong is also an entry name in the
// PipeLayoutType table.
template <>
std::span<const FieldInfo> fieldsOf<PipeTypesAutoDevide>() {
    static constexpr std::array kFields{
        CORVANE_FIELD(PipeTypesAutoDevide, PipeTypeLong),
        CORVANE_FIELD(PipeTypesAutoDevide, PrefDivider),
    };
    return kFields;
}

// 5 entries: n, the three ...PSvalueindex entries (Grav, Force, Chamber), and Deleted last.
template <>
std::span<const FieldInfo> fieldsOf<DeletePipesList>() {
    static constexpr std::array kFields{
        CORVANE_FIELD(DeletePipesList, n),
        CORVANE_FIELD(DeletePipesList, NetGravPSvalueindex),
        CORVANE_FIELD(DeletePipesList, NetForcePSvalueindex),
        CORVANE_FIELD(DeletePipesList, NetChamberPSvalueindex),
        CORVANE_FIELD(DeletePipesList, Deleted),
    };
    return kFields;
}

// 59 entries: time and Qw, fifteen S... entries, sixteen X... entries, seven p...g entries, four
// Hn...tot entries, Scat, San and pH, then i, j and twelve... rather, ten restriction and divider
// entries ending with FlowDividerLoaded.
template <>
std::span<const FieldInfo> fieldsOf<VarParCstartType>() {
    // The runs differ in order from VarParEndType: here SH2Sw comes before SH2Sdisw and pCH4g
    // before pMMg, and the other table has both pairs the other way round. Match those entries by
    // name.
    static constexpr std::array kFields{
        CORVANE_FIELD(VarParCstartType, time),
        CORVANE_FIELD(VarParCstartType, Qw),
        CORVANE_FIELD(VarParCstartType, SF),
        CORVANE_FIELD(VarParCstartType, SA),
        CORVANE_FIELD(VarParCstartType, SMM),
        CORVANE_FIELD(VarParCstartType, SH2),
        CORVANE_FIELD(VarParCstartType, SCH4),
        CORVANE_FIELD(VarParCstartType, SO),
        CORVANE_FIELD(VarParCstartType, SNO3),
        CORVANE_FIELD(VarParCstartType, SNO2),
        CORVANE_FIELD(VarParCstartType, SSO4),
        CORVANE_FIELD(VarParCstartType, SH2Sw),
        CORVANE_FIELD(VarParCstartType, SH2Sdisw),
        CORVANE_FIELD(VarParCstartType, SH2O2),
        CORVANE_FIELD(VarParCstartType, SOCl),
        CORVANE_FIELD(VarParCstartType, SMg),
        CORVANE_FIELD(VarParCstartType, STracer),
        CORVANE_FIELD(VarParCstartType, XHw),
        CORVANE_FIELD(VarParCstartType, XHsulf),
        CORVANE_FIELD(VarParCstartType, XHferm),
        CORVANE_FIELD(VarParCstartType, XMA),
        CORVANE_FIELD(VarParCstartType, XMH),
        CORVANE_FIELD(VarParCstartType, XSf),
        CORVANE_FIELD(VarParCstartType, XSm),
        CORVANE_FIELD(VarParCstartType, XSs),
        CORVANE_FIELD(VarParCstartType, XSi),
        CORVANE_FIELD(VarParCstartType, XFeS),
        CORVANE_FIELD(VarParCstartType, XS0),
        CORVANE_FIELD(VarParCstartType, XFeOH3),
        CORVANE_FIELD(VarParCstartType, XFePO4),
        CORVANE_FIELD(VarParCstartType, XFeOH2),
        CORVANE_FIELD(VarParCstartType, XFeLost),
        CORVANE_FIELD(VarParCstartType, XMgOH2),
        CORVANE_FIELD(VarParCstartType, pO2g),
        CORVANE_FIELD(VarParCstartType, pH2Sg),
        CORVANE_FIELD(VarParCstartType, pCH4g),
        CORVANE_FIELD(VarParCstartType, pMMg),
        CORVANE_FIELD(VarParCstartType, pCO2g),
        CORVANE_FIELD(VarParCstartType, pNH3g),
        CORVANE_FIELD(VarParCstartType, pTracerg),
        CORVANE_FIELD(VarParCstartType, HnCO2tot),
        CORVANE_FIELD(VarParCstartType, HnNH3tot),
        CORVANE_FIELD(VarParCstartType, HnAmitot),
        CORVANE_FIELD(VarParCstartType, HnPO4tot),
        CORVANE_FIELD(VarParCstartType, Scat),
        CORVANE_FIELD(VarParCstartType, San),
        CORVANE_FIELD(VarParCstartType, pH),
        CORVANE_FIELD(VarParCstartType, i),
        CORVANE_FIELD(VarParCstartType, j),
        CORVANE_FIELD(VarParCstartType, DoneStoreRestric),
        CORVANE_FIELD(VarParCstartType, ISrestricted),
        CORVANE_FIELD(VarParCstartType, Qunrestricted),
        CORVANE_FIELD(VarParCstartType, Qrestriction),
        CORVANE_FIELD(VarParCstartType, Hweir),
        CORVANE_FIELD(VarParCstartType, HweirLoaded),
        CORVANE_FIELD(VarParCstartType, QfromDividedNode),
        CORVANE_FIELD(VarParCstartType, RestrictionLoaded),
        CORVANE_FIELD(VarParCstartType, FlowDivider),
        CORVANE_FIELD(VarParCstartType, FlowDividerLoaded),
    };
    // Length 59. i is at index 47 and FlowDividerLoaded at index 58.
    return kFields;
}

// 50 entries: TimeW, TimeG, Qw and Qg, then the same 45 names as the SF to pH run of
// VarParCstartType, and SurfaceCorrosion last.
template <>
std::span<const FieldInfo> fieldsOf<VarParEndType>() {
    // Because four entries come before SF here and two in VarParCstartType, SF is at index 4 here
    // and at index 2 there. The swapped pairs SH2Sdisw/SH2Sw and pMMg/pCH4g add a further shift
    // inside the run.
    static constexpr std::array kFields{
        CORVANE_FIELD(VarParEndType, TimeW),
        CORVANE_FIELD(VarParEndType, TimeG),
        CORVANE_FIELD(VarParEndType, Qw),
        CORVANE_FIELD(VarParEndType, Qg),
        CORVANE_FIELD(VarParEndType, SF),
        CORVANE_FIELD(VarParEndType, SA),
        CORVANE_FIELD(VarParEndType, SMM),
        CORVANE_FIELD(VarParEndType, SH2),
        CORVANE_FIELD(VarParEndType, SCH4),
        CORVANE_FIELD(VarParEndType, SO),
        CORVANE_FIELD(VarParEndType, SNO3),
        CORVANE_FIELD(VarParEndType, SNO2),
        CORVANE_FIELD(VarParEndType, SSO4),
        CORVANE_FIELD(VarParEndType, SH2Sdisw),
        CORVANE_FIELD(VarParEndType, SH2Sw),
        CORVANE_FIELD(VarParEndType, SH2O2),
        CORVANE_FIELD(VarParEndType, SOCl),
        CORVANE_FIELD(VarParEndType, SMg),
        CORVANE_FIELD(VarParEndType, STracer),
        CORVANE_FIELD(VarParEndType, XHw),
        CORVANE_FIELD(VarParEndType, XHsulf),
        CORVANE_FIELD(VarParEndType, XHferm),
        CORVANE_FIELD(VarParEndType, XMA),
        CORVANE_FIELD(VarParEndType, XMH),
        CORVANE_FIELD(VarParEndType, XSf),
        CORVANE_FIELD(VarParEndType, XSm),
        CORVANE_FIELD(VarParEndType, XSs),
        CORVANE_FIELD(VarParEndType, XSi),
        CORVANE_FIELD(VarParEndType, XFeS),
        CORVANE_FIELD(VarParEndType, XS0),
        CORVANE_FIELD(VarParEndType, XFeOH3),
        CORVANE_FIELD(VarParEndType, XFePO4),
        CORVANE_FIELD(VarParEndType, XFeOH2),
        CORVANE_FIELD(VarParEndType, XFeLost),
        CORVANE_FIELD(VarParEndType, XMgOH2),
        CORVANE_FIELD(VarParEndType, pO2g),
        CORVANE_FIELD(VarParEndType, pH2Sg),
        CORVANE_FIELD(VarParEndType, pMMg),
        CORVANE_FIELD(VarParEndType, pCH4g),
        CORVANE_FIELD(VarParEndType, pCO2g),
        CORVANE_FIELD(VarParEndType, pNH3g),
        CORVANE_FIELD(VarParEndType, pTracerg),
        CORVANE_FIELD(VarParEndType, HnCO2tot),
        CORVANE_FIELD(VarParEndType, HnNH3tot),
        CORVANE_FIELD(VarParEndType, HnAmitot),
        CORVANE_FIELD(VarParEndType, HnPO4tot),
        CORVANE_FIELD(VarParEndType, Scat),
        CORVANE_FIELD(VarParEndType, San),
        CORVANE_FIELD(VarParEndType, pH),
        CORVANE_FIELD(VarParEndType, SurfaceCorrosion),
    };
    // Length 50, with SurfaceCorrosion at index 49.
    return kFields;
}

// 47 entries: time, the same 45 S, X, p, Hn, Scat, San and pH names as VarParCstartType, and
// SurfaceCorrosion.
template <>
std::span<const FieldInfo> fieldsOf<VarParCstartPlotType>() {
    // The S... and X... entries are interleaved here, for example SH2Sw and SH2Sdisw between XSi
    // and XFeS. A position in this table says nothing about where the same name sits in the other
    // VarPar tables.
    static constexpr std::array kFields{
        CORVANE_FIELD(VarParCstartPlotType, time),
        CORVANE_FIELD(VarParCstartPlotType, SF),
        CORVANE_FIELD(VarParCstartPlotType, SA),
        CORVANE_FIELD(VarParCstartPlotType, SH2),
        CORVANE_FIELD(VarParCstartPlotType, SMg),
        CORVANE_FIELD(VarParCstartPlotType, XHw),
        CORVANE_FIELD(VarParCstartPlotType, XHsulf),
        CORVANE_FIELD(VarParCstartPlotType, XHferm),
        CORVANE_FIELD(VarParCstartPlotType, XMA),
        CORVANE_FIELD(VarParCstartPlotType, XMH),
        CORVANE_FIELD(VarParCstartPlotType, XSf),
        CORVANE_FIELD(VarParCstartPlotType, XSm),
        CORVANE_FIELD(VarParCstartPlotType, XSs),
        CORVANE_FIELD(VarParCstartPlotType, XSi),
        CORVANE_FIELD(VarParCstartPlotType, SH2Sw),
        CORVANE_FIELD(VarParCstartPlotType, SH2Sdisw),
        CORVANE_FIELD(VarParCstartPlotType, XFeS),
        CORVANE_FIELD(VarParCstartPlotType, XFeOH3),
        CORVANE_FIELD(VarParCstartPlotType, XFePO4),
        CORVANE_FIELD(VarParCstartPlotType, XFeOH2),
        CORVANE_FIELD(VarParCstartPlotType, XFeLost),
        CORVANE_FIELD(VarParCstartPlotType, XS0),
        CORVANE_FIELD(VarParCstartPlotType, XMgOH2),
        CORVANE_FIELD(VarParCstartPlotType, SMM),
        CORVANE_FIELD(VarParCstartPlotType, STracer),
        CORVANE_FIELD(VarParCstartPlotType, SO),
        CORVANE_FIELD(VarParCstartPlotType, SNO3),
        CORVANE_FIELD(VarParCstartPlotType, SNO2),
        CORVANE_FIELD(VarParCstartPlotType, SH2O2),
        CORVANE_FIELD(VarParCstartPlotType, SOCl),
        CORVANE_FIELD(VarParCstartPlotType, SSO4),
        CORVANE_FIELD(VarParCstartPlotType, SCH4),
        CORVANE_FIELD(VarParCstartPlotType, pO2g),
        CORVANE_FIELD(VarParCstartPlotType, pH2Sg),
        CORVANE_FIELD(VarParCstartPlotType, pMMg),
        CORVANE_FIELD(VarParCstartPlotType, pCH4g),
        CORVANE_FIELD(VarParCstartPlotType, pCO2g),
        CORVANE_FIELD(VarParCstartPlotType, pNH3g),
        CORVANE_FIELD(VarParCstartPlotType, pTracerg),
        CORVANE_FIELD(VarParCstartPlotType, SurfaceCorrosion),
        CORVANE_FIELD(VarParCstartPlotType, HnCO2tot),
        CORVANE_FIELD(VarParCstartPlotType, HnNH3tot),
        CORVANE_FIELD(VarParCstartPlotType, HnAmitot),
        CORVANE_FIELD(VarParCstartPlotType, HnPO4tot),
        CORVANE_FIELD(VarParCstartPlotType, Scat),
        CORVANE_FIELD(VarParCstartPlotType, San),
        CORVANE_FIELD(VarParCstartPlotType, pH),
    };
    // Length 47, with pH last at index 46.
    return kFields;
}

// 47 entries: fourteen S... entries without SH2Sw, sixteen X... entries, seven p...g entries,
// HnCO2tot, HnNH3tot, pH and SurfaceCorrosion, then y, dm, Vw, Ag, tau and CorrSum.
template <>
std::span<const FieldInfo> fieldsOf<GasWaterVar>() {
    // Unlike the VarPar tables, this one has no HnAmitot, HnPO4tot, Scat or San entry.
    static constexpr std::array kFields{
        CORVANE_FIELD(GasWaterVar, SF),
        CORVANE_FIELD(GasWaterVar, SA),
        CORVANE_FIELD(GasWaterVar, SMM),
        CORVANE_FIELD(GasWaterVar, SH2),
        CORVANE_FIELD(GasWaterVar, SCH4),
        CORVANE_FIELD(GasWaterVar, SO),
        CORVANE_FIELD(GasWaterVar, SNO3),
        CORVANE_FIELD(GasWaterVar, SNO2),
        CORVANE_FIELD(GasWaterVar, SSO4),
        CORVANE_FIELD(GasWaterVar, SH2Sdisw),
        CORVANE_FIELD(GasWaterVar, SH2O2),
        CORVANE_FIELD(GasWaterVar, SOCl),
        CORVANE_FIELD(GasWaterVar, SMg),
        CORVANE_FIELD(GasWaterVar, STracer),
        CORVANE_FIELD(GasWaterVar, XHw),
        CORVANE_FIELD(GasWaterVar, XHsulf),
        CORVANE_FIELD(GasWaterVar, XHferm),
        CORVANE_FIELD(GasWaterVar, XMA),
        CORVANE_FIELD(GasWaterVar, XMH),
        CORVANE_FIELD(GasWaterVar, XSf),
        CORVANE_FIELD(GasWaterVar, XSm),
        CORVANE_FIELD(GasWaterVar, XSs),
        CORVANE_FIELD(GasWaterVar, XSi),
        CORVANE_FIELD(GasWaterVar, XFeS),
        CORVANE_FIELD(GasWaterVar, XS0),
        CORVANE_FIELD(GasWaterVar, XFeOH3),
        CORVANE_FIELD(GasWaterVar, XFePO4),
        CORVANE_FIELD(GasWaterVar, XFeOH2),
        CORVANE_FIELD(GasWaterVar, XFeLost),
        CORVANE_FIELD(GasWaterVar, XMgOH2),
        CORVANE_FIELD(GasWaterVar, pO2g),
        CORVANE_FIELD(GasWaterVar, pH2Sg),
        CORVANE_FIELD(GasWaterVar, pMMg),
        CORVANE_FIELD(GasWaterVar, pCH4g),
        CORVANE_FIELD(GasWaterVar, pCO2g),
        CORVANE_FIELD(GasWaterVar, pNH3g),
        CORVANE_FIELD(GasWaterVar, pTracerg),
        CORVANE_FIELD(GasWaterVar, HnCO2tot),
        CORVANE_FIELD(GasWaterVar, HnNH3tot),
        CORVANE_FIELD(GasWaterVar, pH),
        CORVANE_FIELD(GasWaterVar, SurfaceCorrosion),
        CORVANE_FIELD(GasWaterVar, y),
        CORVANE_FIELD(GasWaterVar, dm),
        CORVANE_FIELD(GasWaterVar, Vw),
        CORVANE_FIELD(GasWaterVar, Ag),
        CORVANE_FIELD(GasWaterVar, tau),
        CORVANE_FIELD(GasWaterVar, CorrSum),
    };
    // Length 47, the same as VarParCstartPlotType but with a different set of names.
    return kFields;
}

// 86 entries: 44 ...Loaded entries followed by 42 ..._Av entries.
template <>
std::span<const FieldInfo> fieldsOf<PipeVarType>() {
    // CODtotLoaded and SomeMatterLoaded are the two ...Loaded entries without an _Av entry of the
    // same stem. The rest pair by stem but not by position: SCH4Loaded comes before SOLoaded,
    // while SO_Av comes before SCH4_Av. Stems are written as the members are spelled, as in
    // StracerLoaded with STracer_Av and XS0Loaded with Xs0_Av.
    static constexpr std::array kFields{
        CORVANE_FIELD(PipeVarType, CODtotLoaded),
        CORVANE_FIELD(PipeVarType, SFLoaded),
        CORVANE_FIELD(PipeVarType, SALoaded),
        CORVANE_FIELD(PipeVarType, SMMLoaded),
        CORVANE_FIELD(PipeVarType, SH2Loaded),
        CORVANE_FIELD(PipeVarType, SCH4Loaded),
        CORVANE_FIELD(PipeVarType, SOLoaded),
        CORVANE_FIELD(PipeVarType, SNO3Loaded),
        CORVANE_FIELD(PipeVarType, SNO2Loaded),
        CORVANE_FIELD(PipeVarType, SSO4Loaded),
        CORVANE_FIELD(PipeVarType, SH2SdiswLoaded),
        CORVANE_FIELD(PipeVarType, SH2O2Loaded),
        CORVANE_FIELD(PipeVarType, SOClLoaded),
        CORVANE_FIELD(PipeVarType, SMgLoaded),
        CORVANE_FIELD(PipeVarType, StracerLoaded),
        CORVANE_FIELD(PipeVarType, XHwLoaded),
        CORVANE_FIELD(PipeVarType, XHsulfLoaded),
        CORVANE_FIELD(PipeVarType, XHfermLoaded),
        CORVANE_FIELD(PipeVarType, XMALoaded),
        CORVANE_FIELD(PipeVarType, XMHLoaded),
        CORVANE_FIELD(PipeVarType, XSfLoaded),
        CORVANE_FIELD(PipeVarType, XSmLoaded),
        CORVANE_FIELD(PipeVarType, XSsLoaded),
        CORVANE_FIELD(PipeVarType, XSiLoaded),
        CORVANE_FIELD(PipeVarType, XFeSLoaded),
        CORVANE_FIELD(PipeVarType, XS0Loaded),
        CORVANE_FIELD(PipeVarType, XFeOH3Loaded),
        CORVANE_FIELD(PipeVarType, XFePO4Loaded),
        CORVANE_FIELD(PipeVarType, XFeOH2Loaded),
        CORVANE_FIELD(PipeVarType, XFeLostLoaded),
        CORVANE_FIELD(PipeVarType, XMgOH2Loaded),
        CORVANE_FIELD(PipeVarType, HnCO2totLoaded),
        CORVANE_FIELD(PipeVarType, HnNH3totLoaded),
        CORVANE_FIELD(PipeVarType, HnAmitotLoaded),
        CORVANE_FIELD(PipeVarType, HnPO4totLoaded),
        CORVANE_FIELD(PipeVarType, pHLoaded),
        CORVANE_FIELD(PipeVarType, pO2gLoaded),
        CORVANE_FIELD(PipeVarType, pH2SgLoaded),
        CORVANE_FIELD(PipeVarType, pCH4gLoaded),
        CORVANE_FIELD(PipeVarType, pMMgLoaded),
        CORVANE_FIELD(PipeVarType, pCO2gLoaded),
        CORVANE_FIELD(PipeVarType, pNH3gLoaded),
        CORVANE_FIELD(PipeVarType, pTracergLoaded),
        CORVANE_FIELD(PipeVarType, SomeMatterLoaded),
        CORVANE_FIELD(PipeVarType, SF_Av),
        CORVANE_FIELD(PipeVarType, SA_Av),
        CORVANE_FIELD(PipeVarType, SMM_Av),
        CORVANE_FIELD(PipeVarType, SH2_Av),
        CORVANE_FIELD(PipeVarType, SO_Av),
        CORVANE_FIELD(PipeVarType, SCH4_Av),
        CORVANE_FIELD(PipeVarType, SNO3_Av),
        CORVANE_FIELD(PipeVarType, SNO2_Av),
        CORVANE_FIELD(PipeVarType, SSO4_Av),
        CORVANE_FIELD(PipeVarType, SH2Sdisw_Av),
        CORVANE_FIELD(PipeVarType, SH2O2_Av),
        CORVANE_FIELD(PipeVarType, SOCl_Av),
        CORVANE_FIELD(PipeVarType, SMg_Av),
        CORVANE_FIELD(PipeVarType, STracer_Av),
        CORVANE_FIELD(PipeVarType, XHw_Av),
        CORVANE_FIELD(PipeVarType, XHsulf_Av),
        CORVANE_FIELD(PipeVarType, XHferm_Av),
        CORVANE_FIELD(PipeVarType, XMA_Av),
        CORVANE_FIELD(PipeVarType, XMH_Av),
        CORVANE_FIELD(PipeVarType, XSf_Av),
        CORVANE_FIELD(PipeVarType, XSm_Av),
        CORVANE_FIELD(PipeVarType, XSs_Av),
        CORVANE_FIELD(PipeVarType, XSi_Av),
        CORVANE_FIELD(PipeVarType, XFeS_Av),
        CORVANE_FIELD(PipeVarType, Xs0_Av),
        CORVANE_FIELD(PipeVarType, XFeOH3_Av),
        CORVANE_FIELD(PipeVarType, XFePO4_Av),
        CORVANE_FIELD(PipeVarType, XFeOH2_Av),
        CORVANE_FIELD(PipeVarType, XFeLost_Av),
        CORVANE_FIELD(PipeVarType, XMgOH2_Av),
        CORVANE_FIELD(PipeVarType, HnCO2tot_Av),
        CORVANE_FIELD(PipeVarType, HnNH3tot_Av),
        CORVANE_FIELD(PipeVarType, HnAmitot_Av),
        CORVANE_FIELD(PipeVarType, HnPO4tot_Av),
        CORVANE_FIELD(PipeVarType, pH_Av),
        CORVANE_FIELD(PipeVarType, pO2g_Av),
        CORVANE_FIELD(PipeVarType, pH2Sg_Av),
        CORVANE_FIELD(PipeVarType, pCH4g_Av),
        CORVANE_FIELD(PipeVarType, pMMg_Av),
        CORVANE_FIELD(PipeVarType, pCO2g_Av),
        CORVANE_FIELD(PipeVarType, pNH3g_Av),
        CORVANE_FIELD(PipeVarType, pTracerg_Av),
    };
    // Length 86. SF_Av, the first _Av entry, is at index 44.
    return kFields;
}

// 14 entries: CalcDone, QgMod and DosingUpstream, ten SumDosed... entries from FeII to TracerG,
// and CalcTime last.
template <>
std::span<const FieldInfo> fieldsOf<PipeResultsType>() {
    static constexpr std::array kFields{
        CORVANE_FIELD(PipeResultsType, CalcDone),
        CORVANE_FIELD(PipeResultsType, QgMod),
        CORVANE_FIELD(PipeResultsType, DosingUpstream),
        CORVANE_FIELD(PipeResultsType, SumDosedFeII),
        CORVANE_FIELD(PipeResultsType, SumDosedFeIII),
        CORVANE_FIELD(PipeResultsType, SumDosedNO3),
        CORVANE_FIELD(PipeResultsType, SumDosedO2),
        CORVANE_FIELD(PipeResultsType, SumDosedH2O2),
        CORVANE_FIELD(PipeResultsType, SumDosedOCl),
        CORVANE_FIELD(PipeResultsType, SumDosedMgOH2),
        CORVANE_FIELD(PipeResultsType, SumDosedBase),
        CORVANE_FIELD(PipeResultsType, SumDosedTracerW),
        CORVANE_FIELD(PipeResultsType, SumDosedTracerG),
        CORVANE_FIELD(PipeResultsType, CalcTime),
    };
    // Length 14, with CalcTime at index 13.
    return kFields;
}

// 25 entries: flow and cross-section values, the two h0 and two Fr entries for the Dw and Up ends,
// VolWater, ResidenceTimeW and FlowDivider, six state entries from IsFlowingFull to
// QrestrictionAffected, then VwaterUnrestricted and the ...Mean entries.
template <>
std::span<const FieldInfo> fieldsOf<WaterHydraulicsType>() {
    // Vw, Aw, PeriW and Br each reappear near the end as VwMean, AwMean, PeriWMean and BrMean,
    // together with dwMean.
    static constexpr std::array kFields{
        CORVANE_FIELD(WaterHydraulicsType, Qw),
        CORVANE_FIELD(WaterHydraulicsType, Aw),
        CORVANE_FIELD(WaterHydraulicsType, Br),
        CORVANE_FIELD(WaterHydraulicsType, PeriW),
        CORVANE_FIELD(WaterHydraulicsType, y_n),
        CORVANE_FIELD(WaterHydraulicsType, Vw),
        CORVANE_FIELD(WaterHydraulicsType, h0_Dw),
        CORVANE_FIELD(WaterHydraulicsType, h0_Up),
        CORVANE_FIELD(WaterHydraulicsType, Fr_Up),
        CORVANE_FIELD(WaterHydraulicsType, Fr_Dw),
        CORVANE_FIELD(WaterHydraulicsType, VolWater),
        CORVANE_FIELD(WaterHydraulicsType, ResidenceTimeW),
        CORVANE_FIELD(WaterHydraulicsType, FlowDivider),
        CORVANE_FIELD(WaterHydraulicsType, IsFlowingFull),
        CORVANE_FIELD(WaterHydraulicsType, HasBW),
        CORVANE_FIELD(WaterHydraulicsType, HasSignificantBW),
        CORVANE_FIELD(WaterHydraulicsType, RestrictionAffected),
        CORVANE_FIELD(WaterHydraulicsType, HydJump),
        CORVANE_FIELD(WaterHydraulicsType, QrestrictionAffected),
        CORVANE_FIELD(WaterHydraulicsType, VwaterUnrestricted),
        CORVANE_FIELD(WaterHydraulicsType, VwMean),
        CORVANE_FIELD(WaterHydraulicsType, dwMean),
        CORVANE_FIELD(WaterHydraulicsType, AwMean),
        CORVANE_FIELD(WaterHydraulicsType, PeriWMean),
        CORVANE_FIELD(WaterHydraulicsType, BrMean),
    };
    // Length 25, with BrMean at index 24.
    return kFields;
}

// 8 entries: Qg, Ag, PeriC, vg, ResidenceTimeG and FlowDivider, then AgMean and PeriCMean. Only Ag
// and PeriC get a ...Mean entry here.
template <>
std::span<const FieldInfo> fieldsOf<GasHydraulicsType>() {
    static constexpr std::array kFields{
        CORVANE_FIELD(GasHydraulicsType, Qg),
        CORVANE_FIELD(GasHydraulicsType, Ag),
        CORVANE_FIELD(GasHydraulicsType, PeriC),
        CORVANE_FIELD(GasHydraulicsType, vg),
        CORVANE_FIELD(GasHydraulicsType, ResidenceTimeG),
        CORVANE_FIELD(GasHydraulicsType, FlowDivider),
        CORVANE_FIELD(GasHydraulicsType, AgMean),
        CORVANE_FIELD(GasHydraulicsType, PeriCMean),
    };
    return kFields;
}

// 6 entries: dx, dt, dtGas, KLa_O2, DropIncluded and AirBlock. dtGas and KLa_O2 are also entry
// names in HnegType, and each table names its own type's member.
template <>
std::span<const FieldInfo> fieldsOf<PipeFlowParType>() {
    static constexpr std::array kFields{
        CORVANE_FIELD(PipeFlowParType, dx),
        CORVANE_FIELD(PipeFlowParType, dt),
        CORVANE_FIELD(PipeFlowParType, dtGas),
        CORVANE_FIELD(PipeFlowParType, KLa_O2),
        CORVANE_FIELD(PipeFlowParType, DropIncluded),
        CORVANE_FIELD(PipeFlowParType, AirBlock),
    };
    return kFields;
}

// 9 entries: BKQg, BKVg, BKpUp and BKpDw, then their ...Loaded entries in the same order, then
// GooseNeckQg.
template <>
std::span<const FieldInfo> fieldsOf<PipeLoadedParType>() {
    // Because both groups of four share one order, each ...Loaded entry sits four places after its
    // value: BKQg at index 0 and BKQgLoaded at index 4.
    static constexpr std::array kFields{
        CORVANE_FIELD(PipeLoadedParType, BKQg),
        CORVANE_FIELD(PipeLoadedParType, BKVg),
        CORVANE_FIELD(PipeLoadedParType, BKpUp),
        CORVANE_FIELD(PipeLoadedParType, BKpDw),
        CORVANE_FIELD(PipeLoadedParType, BKQgLoaded),
        CORVANE_FIELD(PipeLoadedParType, BKVgLoaded),
        CORVANE_FIELD(PipeLoadedParType, BKpUpLoaded),
        CORVANE_FIELD(PipeLoadedParType, BKpDwLoaded),
        CORVANE_FIELD(PipeLoadedParType, GooseNeckQg),
    };
    return kFields;
}

// 16 entries: the levels yd and y, Vw and Vg, dt, the areas, perimeters and Br, dm, Fr, tau and
// KLa_O2, and PipeTop and PipeInvert last.
template <>
std::span<const FieldInfo> fieldsOf<BWhydraulicType>() {
    static constexpr std::array kFields{
        CORVANE_FIELD(BWhydraulicType, yd),
        CORVANE_FIELD(BWhydraulicType, y),
        CORVANE_FIELD(BWhydraulicType, Vw),
        CORVANE_FIELD(BWhydraulicType, Vg),
        CORVANE_FIELD(BWhydraulicType, dt),
        CORVANE_FIELD(BWhydraulicType, Aw),
        CORVANE_FIELD(BWhydraulicType, Ag),
        CORVANE_FIELD(BWhydraulicType, PeriW),
        CORVANE_FIELD(BWhydraulicType, PeriC),
        CORVANE_FIELD(BWhydraulicType, Br),
        CORVANE_FIELD(BWhydraulicType, dm),
        CORVANE_FIELD(BWhydraulicType, Fr),
        CORVANE_FIELD(BWhydraulicType, tau),
        CORVANE_FIELD(BWhydraulicType, KLa_O2),
        CORVANE_FIELD(BWhydraulicType, PipeTop),
        CORVANE_FIELD(BWhydraulicType, PipeInvert),
    };
    return kFields;
}

// 14 entries: three KLa_ entries, five S...w entries, HnH2CO3 and HnNH3, vg, AconcVolg, VolwVolg
// and dtGas.
template <>
std::span<const FieldInfo> fieldsOf<HnegType>() {
    static constexpr std::array kFields{
        CORVANE_FIELD(HnegType, KLa_O2),
        CORVANE_FIELD(HnegType, KLa_CH4),
        CORVANE_FIELD(HnegType, KLa_H2S),
        CORVANE_FIELD(HnegType, SO2w),
        CORVANE_FIELD(HnegType, SCH4w),
        CORVANE_FIELD(HnegType, SH2Sw),
        CORVANE_FIELD(HnegType, SMMw),
        CORVANE_FIELD(HnegType, STracerw),
        CORVANE_FIELD(HnegType, HnH2CO3),
        CORVANE_FIELD(HnegType, HnNH3),
        CORVANE_FIELD(HnegType, vg),
        CORVANE_FIELD(HnegType, AconcVolg),
        CORVANE_FIELD(HnegType, VolwVolg),
        CORVANE_FIELD(HnegType, dtGas),
    };
    return kFields;
}

// 10 entries: PipeNo, Qg, seven p..._Qg entries, and DwStrPipe.
template <>
std::span<const FieldInfo> fieldsOf<NodeQgType>() {
    // The seven p..._Qg entries follow the p...g order of VarParCstartType, with pCH4g_Qg before
    // pMMg_Qg.
    static constexpr std::array kFields{
        CORVANE_FIELD(NodeQgType, PipeNo),
        CORVANE_FIELD(NodeQgType, Qg),
        CORVANE_FIELD(NodeQgType, pO2g_Qg),
        CORVANE_FIELD(NodeQgType, pH2Sg_Qg),
        CORVANE_FIELD(NodeQgType, pCH4g_Qg),
        CORVANE_FIELD(NodeQgType, pMMg_Qg),
        CORVANE_FIELD(NodeQgType, pCO2g_Qg),
        CORVANE_FIELD(NodeQgType, pNH3g_Qg),
        CORVANE_FIELD(NodeQgType, pTracerg_Qg),
        CORVANE_FIELD(NodeQgType, DwStrPipe),
    };
    return kFields;
}

// 5 entries: Parameter, PipeNumber, Position, UpNode and WhereAreWe.
template <>
std::span<const FieldInfo> fieldsOf<PlotPointsSto>() {
    static constexpr std::array kFields{
        CORVANE_FIELD(PlotPointsSto, Parameter),
        CORVANE_FIELD(PlotPointsSto, PipeNumber),
        CORVANE_FIELD(PlotPointsSto, Position),
        CORVANE_FIELD(PlotPointsSto, UpNode),
        CORVANE_FIELD(PlotPointsSto, WhereAreWe),
    };
    return kFields;
}

// 3 entries, the PlotPointsSto table without Position and UpNode. Their relative order is kept,
// but WhereAreWe is at index 2 here and at index 4 there.
template <>
std::span<const FieldInfo> fieldsOf<PlotPointsFvar>() {
    static constexpr std::array kFields{
        CORVANE_FIELD(PlotPointsFvar, Parameter),
        CORVANE_FIELD(PlotPointsFvar, PipeNumber),
        CORVANE_FIELD(PlotPointsFvar, WhereAreWe),
    };
    return kFields;
}

// 11 entries: TargetInclude, UpDwEndOfPipe, TargetName and TargetComment, TargetPweight, cTarget
// and cActual, then WhatToCal, WhatToTarget, FittingMethod and CalExponent.
template <>
std::span<const FieldInfo> fieldsOf<CalTarget>() {
    static constexpr std::array kFields{
        CORVANE_FIELD(CalTarget, TargetInclude),
        CORVANE_FIELD(CalTarget, UpDwEndOfPipe),
        CORVANE_FIELD(CalTarget, TargetName),
        CORVANE_FIELD(CalTarget, TargetComment),
        CORVANE_FIELD(CalTarget, TargetPweight),
        CORVANE_FIELD(CalTarget, cTarget),
        CORVANE_FIELD(CalTarget, cActual),
        CORVANE_FIELD(CalTarget, WhatToCal),
        CORVANE_FIELD(CalTarget, WhatToTarget),
        CORVANE_FIELD(CalTarget, FittingMethod),
        CORVANE_FIELD(CalTarget, CalExponent),
    };
    return kFields;
}

// Lists 73 of the 76 members of the project record, in declaration order, which is also the order
// of the offset static_asserts in its header. The three padding arrays m_gap10510, m_gap10527 and
// m_gap11673 have no entry, while m_reserved10525 has one.
template <>
std::span<const FieldInfo> fieldsOf<ProjectSetupRecordT>() {
    // This table also lists the counts, times, stamps and ventilation numbers that validate does
    // not pass to its RecordCheck. A member added to the struct needs a line here and, if it is a
    // string or a flag, one in validate.
    static constexpr std::array kFields{
        CORVANE_FIELD(ProjectSetupRecordT, ParFileName),
        CORVANE_FIELD(ProjectSetupRecordT, NetworkFileName),
        CORVANE_FIELD(ProjectSetupRecordT, FlowFileName),
        CORVANE_FIELD(ProjectSetupRecordT, AirFlowFileName),
        CORVANE_FIELD(ProjectSetupRecordT, DosingFileName),
        CORVANE_FIELD(ProjectSetupRecordT, RestrictionFileName),
        CORVANE_FIELD(ProjectSetupRecordT, MatterFileName),
        CORVANE_FIELD(ProjectSetupRecordT, NodeFileName),
        CORVANE_FIELD(ProjectSetupRecordT, SedimentFileName),
        CORVANE_FIELD(ProjectSetupRecordT, XYCalloutFileName),
        CORVANE_FIELD(ProjectSetupRecordT, NodeCalloutFileName),
        CORVANE_FIELD(ProjectSetupRecordT, GasEqCalloutFileName),
        CORVANE_FIELD(ProjectSetupRecordT, TracerFileName),
        CORVANE_FIELD(ProjectSetupRecordT, ParTextFileName),
        CORVANE_FIELD(ProjectSetupRecordT, nPipes),
        CORVANE_FIELD(ProjectSetupRecordT, nNodes),
        CORVANE_FIELD(ProjectSetupRecordT, NetworkRecordFile),
        CORVANE_FIELD(ProjectSetupRecordT, NodeFixedRecordFile),
        CORVANE_FIELD(ProjectSetupRecordT, NodeVariedRecordFile),
        CORVANE_FIELD(ProjectSetupRecordT, CalcOrderFile),
        CORVANE_FIELD(ProjectSetupRecordT, CheckCodeFile),
        CORVANE_FIELD(ProjectSetupRecordT, FlowRecordFile),
        CORVANE_FIELD(ProjectSetupRecordT, GasFlowRecordFile),
        CORVANE_FIELD(ProjectSetupRecordT, PipeVarRecordFile),
        CORVANE_FIELD(ProjectSetupRecordT, DosingPlanFile),
        CORVANE_FIELD(ProjectSetupRecordT, ShapeRecordFile),
        CORVANE_FIELD(ProjectSetupRecordT, SedShapeRecordFile),
        CORVANE_FIELD(ProjectSetupRecordT, MaterialRecordFile),
        CORVANE_FIELD(ProjectSetupRecordT, XYCalloutRecordFile),
        CORVANE_FIELD(ProjectSetupRecordT, NodeCalloutRecordFile),
        CORVANE_FIELD(ProjectSetupRecordT, GasEqCalloutRecordFile),
        CORVANE_FIELD(ProjectSetupRecordT, NetworkInfoLogFile),
        CORVANE_FIELD(ProjectSetupRecordT, NetworkProblemLogFile),
        CORVANE_FIELD(ProjectSetupRecordT, FlowInfoLogFile),
        CORVANE_FIELD(ProjectSetupRecordT, FlowProblemLogFile),
        CORVANE_FIELD(ProjectSetupRecordT, StoPlotPointFile),
        CORVANE_FIELD(ProjectSetupRecordT, FvarPlotPointFile),
        CORVANE_FIELD(ProjectSetupRecordT, BKRootDir),
        CORVANE_FIELD(ProjectSetupRecordT, BKInputDir),
        CORVANE_FIELD(ProjectSetupRecordT, BKOutputDir),
        CORVANE_FIELD(ProjectSetupRecordT, BKLocalDir),
        CORVANE_FIELD(ProjectSetupRecordT, BKInputFileName),
        CORVANE_FIELD(ProjectSetupRecordT, BKOutputFileName),
        CORVANE_FIELD(ProjectSetupRecordT, nXYCallouts),
        CORVANE_FIELD(ProjectSetupRecordT, nNodeCallouts),
        CORVANE_FIELD(ProjectSetupRecordT, nGasEqCallouts),
        CORVANE_FIELD(ProjectSetupRecordT, nShapes),
        CORVANE_FIELD(ProjectSetupRecordT, nSedShapes),
        CORVANE_FIELD(ProjectSetupRecordT, nSteps),
        CORVANE_FIELD(ProjectSetupRecordT, FlowVariation),
        CORVANE_FIELD(ProjectSetupRecordT, m_reserved10525),
        CORVANE_FIELD(ProjectSetupRecordT, RestrictionsConverted),
        CORVANE_FIELD(ProjectSetupRecordT, CurrentTime),
        CORVANE_FIELD(ProjectSetupRecordT, TimeStepSec),
        CORVANE_FIELD(ProjectSetupRecordT, FirstTimeHours),
        CORVANE_FIELD(ProjectSetupRecordT, TimeStepHours),
        CORVANE_FIELD(ProjectSetupRecordT, AutoCalFile),
        CORVANE_FIELD(ProjectSetupRecordT, DoseCalFile),
        CORVANE_FIELD(ProjectSetupRecordT, FlowFileAge),
        CORVANE_FIELD(ProjectSetupRecordT, HydraulicsStamp),
        CORVANE_FIELD(ProjectSetupRecordT, LastFlowFactor),
        CORVANE_FIELD(ProjectSetupRecordT, WaterHydFile),
        CORVANE_FIELD(ProjectSetupRecordT, GasHydFile),
        CORVANE_FIELD(ProjectSetupRecordT, BKTimePeriod),
        CORVANE_FIELD(ProjectSetupRecordT, BKPatmGround),
        CORVANE_FIELD(ProjectSetupRecordT, BKPatmLastVent),
        CORVANE_FIELD(ProjectSetupRecordT, BKTatm),
        CORVANE_FIELD(ProjectSetupRecordT, BKRHatm),
        CORVANE_FIELD(ProjectSetupRecordT, BKTsewer),
        CORVANE_FIELD(ProjectSetupRecordT, BKRHsewer),
        CORVANE_FIELD(ProjectSetupRecordT, ConvertedPipeCount),
        CORVANE_FIELD(ProjectSetupRecordT, ConvertedNodeCount),
        CORVANE_FIELD(ProjectSetupRecordT, PipeAgeGiven),
    };
    // Length 73: ParFileName at index 0, nPipes at index 14, PipeAgeGiven at index 72.
    return kFields;
}

} // namespace corvane::model
