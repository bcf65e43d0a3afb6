/*
 * Each record's validate reports its text, flag and count fields to a base::RecordCheck, naming
 * each field. Text goes through str, flags through boolean and cut counts through range. The
 * measurement doubles and colours are not passed.
 */
#include "model/TableRecords.h"

#include "model/FixedLists.h"

namespace corvane::model {

void PipeShapeType::validate(base::RecordCheck& c) const {
    c.str(ShapeFileName, "ShapeFileName");
    c.str(ShapeName, "ShapeName");
    c.boolean(SedimentShape, "SedimentShape");
    // nCuts counts valid cuts, so 101 is allowed and means every cut is used.
    c.range(nCuts, 0, static_cast<long long>(kShapeCuts), "nCuts");
}

// Here a table using all 101 cuts stores nCuts as 100. The bound is therefore one lower than in
// PipeShapeType.
void PipeSedShapeType::validate(base::RecordCheck& c) const {
    // nCuts is the index of the last cut here.
    c.range(nCuts, 0, static_cast<long long>(kShapeCuts) - 1, "nCuts");
}

void PipeMaterialTypes::validate(base::RecordCheck& c) const {
    c.str(name, "name");
    c.str(ID, "ID");
    c.boolean(Corrodible, "Corrodible");
    c.boolean(MaterialInNet, "MaterialInNet");
}

void XYcalloutsType::validate(base::RecordCheck& c) const {
    c.str(xyLabel, "xyLabel");
    c.boolean(UseRGB, "UseRGB");
}

void NodeCalloutsType::validate(base::RecordCheck& c) const {
    c.str(NodeName, "NodeName");
    c.str(NodeText, "NodeText");
    c.boolean(UseRGB, "UseRGB");
}

void GasEqCalloutsType::validate(base::RecordCheck& c) const {
    c.str(NodeName, "NodeName");
    c.str(NodeType, "NodeType");
    c.boolean(UseRGB, "UseRGB");
}

void TracerType::validate(base::RecordCheck& c) const {
    c.str(Name, "Name");
}

void DropConfigType::validate(base::RecordCheck& c) const {
    c.str(PipeNameUpstr, "PipeNameUpstr");
    c.str(PipeNameDrop, "PipeNameDrop");
    c.str(PipeNameReturn, "PipeNameReturn");
    c.str(DropNodeName, "DropNodeName");
}

void BriskoSentToCloudRecord::validate(base::RecordCheck& c) const {
    c.str(SentName, "SentName");
    c.str(ReceivedName, "ReceivedName");
    c.boolean(DoScaling, "DoScaling");
}

void PipeTypesAutoDevide::validate(base::RecordCheck& c) const {
    c.str(PipeTypeLong, "PipeTypeLong");
}

// The three map-series indexes go to checkIndex, while n is not passed.
void DeletePipesList::validate(base::RecordCheck& c) const {
    c.boolean(Deleted, "Deleted");
    checkIndex(c, NetGravPSvalueindex, "NetGravPSvalueindex");
    checkIndex(c, NetForcePSvalueindex, "NetForcePSvalueindex");
    checkIndex(c, NetChamberPSvalueindex, "NetChamberPSvalueindex");
}

} // namespace corvane::model
