/*
 * Validates the pipe and node records one field at a time through a base::RecordCheck: strings go
 * to c.str, flags to c.boolean, single indexes to checkIndex, list counts to checkListCount with
 * kListCapacity as the bound, and index arrays to checkIndexList. Each call also gets the field's
 * own name as text, so a report can name the field. The validators keep no state of their own;
 * everything found goes into the RecordCheck that the caller passes in.
 */
#include "model/PipeRecords.h"

#include "model/FixedLists.h"

namespace corvane::model {

// Checks the pipe record in groups: its eight strings, then its flags, then its single indexes,
// then its two counts, and last its index lists. A new field needs its own call with its exact
// name, or it is never checked.
void PipeLayoutType::validate(base::RecordCheck& c) const {
    c.str(PipeName, "PipeName");
    c.str(UpNodeName, "UpNodeName");
    c.str(DwNodeName, "DwNodeName");
    c.str(PipeShape, "PipeShape");
    c.str(PipeType, "PipeType");
    c.str(PipeTypeLong, "PipeTypeLong");
    c.str(PipeMaterial, "PipeMaterial");
    c.str(DropConfig, "DropConfig");
    c.boolean(IsEndPipe, "IsEndPipe");
    c.boolean(IsDivider, "IsDivider");
    c.boolean(Corrodible, "Corrodible");
    c.boolean(FMdischarge, "FMdischarge");
    // The *Loaded flags come one per loaded quantity, each checked only as a boolean.
    c.boolean(PipeNameLoaded, "PipeNameLoaded");
    c.boolean(UpNodeStrLoaded, "UpNodeStrLoaded");
    c.boolean(DownNodeStrLoaded, "DownNodeStrLoaded");
    c.boolean(SlopeLoaded, "SlopeLoaded");
    c.boolean(DiLoaded, "DiLoaded");
    c.boolean(LinkDiLoaded, "LinkDiLoaded");
    c.boolean(LinkInvertLoaded, "LinkInvertLoaded");
    c.boolean(WidthLoaded, "WidthLoaded");
    c.boolean(HeightLoaded, "HeightLoaded");
    c.boolean(PipeShapeLoaded, "PipeShapeLoaded");
    c.boolean(PipeTypeLoaded, "PipeTypeLoaded");
    c.boolean(kLoaded, "kLoaded");
    c.boolean(LengthLoaded, "LengthLoaded");
    c.boolean(CorrodibleLoaded, "CorrodibleLoaded");
    c.boolean(EqAlkLoaded, "EqAlkLoaded");
    c.boolean(ChamberYLoaded, "ChamberYLoaded");
    c.boolean(ChamberKLaLoaded, "ChamberKLaLoaded");
    c.boolean(AgeLoaded, "AgeLoaded");
    c.boolean(SOSfactorLoaded, "SOSfactorLoaded");
    c.boolean(kH2SLoaded, "kH2SLoaded");
    c.boolean(FlowDividerLoaded, "FlowDividerLoaded");
    c.boolean(UpZLoaded, "UpZLoaded");
    c.boolean(DwZLoaded, "DwZLoaded");
    c.boolean(UpXLoaded, "UpXLoaded");
    c.boolean(UpYLoaded, "UpYLoaded");
    c.boolean(DwXLoaded, "DwXLoaded");
    c.boolean(DwYLoaded, "DwYLoaded");
    c.boolean(DropConfigLoaded, "DropConfigLoaded");
    // The Mod* flags follow, again checked only as booleans.
    c.boolean(ModDi, "ModDi");
    c.boolean(ModWidth, "ModWidth");
    c.boolean(ModHeight, "ModHeight");
    c.boolean(ModLength, "ModLength");
    c.boolean(ModSlope, "ModSlope");
    c.boolean(ModShape, "ModShape");
    c.boolean(ModMaterial, "ModMaterial");
    c.boolean(ModRoughness, "ModRoughness");
    c.boolean(ModEqAlk, "ModEqAlk");
    c.boolean(ModUpZ, "ModUpZ");
    c.boolean(ModUpX, "ModUpX");
    c.boolean(ModUpY, "ModUpY");
    c.boolean(ModDwZ, "ModDwZ");
    c.boolean(ModDwX, "ModDwX");
    c.boolean(ModDwY, "ModDwY");
    c.boolean(ModEdited, "ModEdited");
    c.boolean(GooseNeckAdded, "GooseNeckAdded");
    // Five single index fields, each checked on its own with checkIndex.
    checkIndex(c, PipeID, "PipeID");
    checkIndex(c, UpNodeIDno, "UpNodeIDno");
    checkIndex(c, DwNodeIDno, "DwNodeIDno");
    checkIndex(c, HDownDropToPipe, "HDownDropToPipe");
    checkIndex(c, EnergyLossToPipe, "EnergyLossToPipe");
    // Both counts share kListCapacity as their upper bound, the same bound NodeVariedType uses for
    // its counts.
    checkListCount(c, UpStrPipeNo, kListCapacity, "UpStrPipeNo");
    checkListCount(c, DwStrPipeNo, kListCapacity, "DwStrPipeNo");
    checkIndexList(c, UpStrPipes, "UpStrPipes");
    checkIndexList(c, DwStrPipes, "DwStrPipes");
    // Index lists that have no count field checked here; only checkIndexList looks at them.
    checkIndexList(c, HasUpstrDrop, "HasUpstrDrop");
    checkIndexList(c, HasUpstreamAngel, "HasUpstreamAngel");
    checkIndexList(c, DivPipes, "DivPipes");
}

// Checks the fixed node record: three strings and nine flags in the record's field order, and
// OverlapNodes as its only index list, which has no count checked against it.
void NodeFixedType::validate(base::RecordCheck& c) const {
    c.str(Name, "Name");
    c.boolean(DoneIt, "DoneIt");
    c.boolean(ZinvLoaded, "ZinvLoaded");
    c.boolean(ZwaterLoaded, "ZwaterLoaded");
    c.boolean(ZroofLoaded, "ZroofLoaded");
    c.boolean(GooseDiLoaded, "GooseDiLoaded");
    c.boolean(BreakNode, "BreakNode");
    c.boolean(EditedNode, "EditedNode");
    c.boolean(BKloaded, "BKloaded");
    c.boolean(Corrodible, "Corrodible");
    c.str(Shape, "Shape");
    c.str(Material, "Material");
    c.boolean(AddedNode, "AddedNode");
    checkIndexList(c, OverlapNodes, "OverlapNodes");
}

// Checks the varied node record: its DoneIt flag, four counts each bounded by kListCapacity, then
// four index lists.
void NodeVariedType::validate(base::RecordCheck& c) const {
    c.boolean(DoneIt, "DoneIt");
    checkListCount(c, nQgTo, kListCapacity, "nQgTo");
    checkListCount(c, nQgFr, kListCapacity, "nQgFr");
    checkListCount(c, nQwTo, kListCapacity, "nQwTo");
    checkListCount(c, nQwFr, kListCapacity, "nQwFr");
    checkIndexList(c, QgToNodePipes, "QgToNodePipes");
    checkIndexList(c, QgFrNodePipes, "QgFrNodePipes");
    checkIndexList(c, QwToNodePipes, "QwToNodePipes");
    checkIndexList(c, QwFrNodePipes, "QwFrNodePipes");
}

} // namespace corvane::model
