/*
 * Each validate method passes the record's flag bytes, and for CalTarget its strings and target
 * index, to a RecordCheck together with the field's name. Calls follow the field order of the
 * layout, so whatever the check reports comes in file order. Doubles, floats, indices such as i
 * and j, and the gap bytes are never passed, and the records without a validate method here have
 * no flag fields to pass.
 */
#include "model/RunRecords.h"

namespace corvane::model {

// Passes the five flag bytes, at offsets 384, 385, 416, 432 and 448, in that order.
void VarParCstartType::validate(base::RecordCheck& c) const {
    c.boolean(DoneStoreRestric, "DoneStoreRestric");
    c.boolean(ISrestricted, "ISrestricted");
    c.boolean(HweirLoaded, "HweirLoaded");
    c.boolean(RestrictionLoaded, "RestrictionLoaded");
    c.boolean(FlowDividerLoaded, "FlowDividerLoaded");
}

// Passes the 44 flag bytes at offsets 0 to 43 in layout order, ending with SomeMatterLoaded; the
// averages that follow are not checked.
void PipeVarType::validate(base::RecordCheck& c) const {
    c.boolean(CODtotLoaded, "CODtotLoaded");
    c.boolean(SFLoaded, "SFLoaded");
    c.boolean(SALoaded, "SALoaded");
    c.boolean(SMMLoaded, "SMMLoaded");
    c.boolean(SH2Loaded, "SH2Loaded");
    c.boolean(SCH4Loaded, "SCH4Loaded");
    c.boolean(SOLoaded, "SOLoaded");
    c.boolean(SNO3Loaded, "SNO3Loaded");
    c.boolean(SNO2Loaded, "SNO2Loaded");
    c.boolean(SSO4Loaded, "SSO4Loaded");
    c.boolean(SH2SdiswLoaded, "SH2SdiswLoaded");
    c.boolean(SH2O2Loaded, "SH2O2Loaded");
    c.boolean(SOClLoaded, "SOClLoaded");
    c.boolean(SMgLoaded, "SMgLoaded");
    c.boolean(StracerLoaded, "StracerLoaded");
    c.boolean(XHwLoaded, "XHwLoaded");
    c.boolean(XHsulfLoaded, "XHsulfLoaded");
    c.boolean(XHfermLoaded, "XHfermLoaded");
    c.boolean(XMALoaded, "XMALoaded");
    c.boolean(XMHLoaded, "XMHLoaded");
    c.boolean(XSfLoaded, "XSfLoaded");
    c.boolean(XSmLoaded, "XSmLoaded");
    c.boolean(XSsLoaded, "XSsLoaded");
    c.boolean(XSiLoaded, "XSiLoaded");
    c.boolean(XFeSLoaded, "XFeSLoaded");
    c.boolean(XS0Loaded, "XS0Loaded");
    c.boolean(XFeOH3Loaded, "XFeOH3Loaded");
    c.boolean(XFePO4Loaded, "XFePO4Loaded");
    c.boolean(XFeOH2Loaded, "XFeOH2Loaded");
    c.boolean(XFeLostLoaded, "XFeLostLoaded");
    c.boolean(XMgOH2Loaded, "XMgOH2Loaded");
    c.boolean(HnCO2totLoaded, "HnCO2totLoaded");
    c.boolean(HnNH3totLoaded, "HnNH3totLoaded");
    c.boolean(HnAmitotLoaded, "HnAmitotLoaded");
    c.boolean(HnPO4totLoaded, "HnPO4totLoaded");
    c.boolean(pHLoaded, "pHLoaded");
    c.boolean(pO2gLoaded, "pO2gLoaded");
    c.boolean(pH2SgLoaded, "pH2SgLoaded");
    c.boolean(pCH4gLoaded, "pCH4gLoaded");
    c.boolean(pMMgLoaded, "pMMgLoaded");
    c.boolean(pCO2gLoaded, "pCO2gLoaded");
    c.boolean(pNH3gLoaded, "pNH3gLoaded");
    c.boolean(pTracergLoaded, "pTracergLoaded");
    c.boolean(SomeMatterLoaded, "SomeMatterLoaded");
}

// Passes the three flags at offsets 0 to 2; the dosed sums and CalcTime are not checked.
void PipeResultsType::validate(base::RecordCheck& c) const {
    c.boolean(CalcDone, "CalcDone");
    c.boolean(QgMod, "QgMod");
    c.boolean(DosingUpstream, "DosingUpstream");
}

// Passes the five flags at offsets 104 to 108.
void WaterHydraulicsType::validate(base::RecordCheck& c) const {
    c.boolean(IsFlowingFull, "IsFlowingFull");
    c.boolean(HasBW, "HasBW");
    c.boolean(HasSignificantBW, "HasSignificantBW");
    c.boolean(RestrictionAffected, "RestrictionAffected");
    c.boolean(HydJump, "HydJump");
}

// Passes the two flags at offsets 32 and 33.
void PipeFlowParType::validate(base::RecordCheck& c) const {
    c.boolean(DropIncluded, "DropIncluded");
    c.boolean(AirBlock, "AirBlock");
}

// Passes the four Loaded flags at offsets 32 to 35, one for each value read back.
void PipeLoadedParType::validate(base::RecordCheck& c) const {
    c.boolean(BKQgLoaded, "BKQgLoaded");
    c.boolean(BKVgLoaded, "BKVgLoaded");
    c.boolean(BKpUpLoaded, "BKpUpLoaded");
    c.boolean(BKpDwLoaded, "BKpDwLoaded");
}

// Passes DwStrPipe, the only flag of the record.
void NodeQgType::validate(base::RecordCheck& c) const {
    c.boolean(DwStrPipe, "DwStrPipe");
}

void PlotPointsSto::validate(base::RecordCheck& c) const {
    // Each of the 28 entries is passed under the one name Parameter, with no index attached to it.
    for (const auto& b : Parameter) c.boolean(b, "Parameter");
    c.boolean(UpNode, "UpNode");
}

void PlotPointsFvar::validate(base::RecordCheck& c) const {
    // Passes the 23 entries under the one name; PipeNumber and WhereAreWe are not passed.
    for (const auto& b : Parameter) c.boolean(b, "Parameter");
}

void CalTarget::validate(base::RecordCheck& c) const {
    c.boolean(TargetInclude, "TargetInclude");
    c.boolean(UpDwEndOfPipe, "UpDwEndOfPipe");
    // TargetName holds up to 50 characters and TargetComment up to 255, as their ShortStr sizes
    // give.
    c.str(TargetName, "TargetName");
    c.str(TargetComment, "TargetComment");
    // The bounds 0 and 5 are the first and last indices of the six-slot cTarget and cActual
    // arrays; index 5, for example, reads the cTarget slot at byte 320 + 5 × 8 = 360 of the
    // record.
    c.range(WhatToTarget, 0, 5, "WhatToTarget"); // index into cTarget
}

} // namespace corvane::model
