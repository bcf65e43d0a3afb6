/*
 * Checks the text and flag fields of the parameter record through a RecordCheck. Each parameter
 * entry is checked into its own RecordCheck so that a failure is reported with the entry's index,
 * then the record's own texts and flags are checked by name.
 */
#include "model/ParSetRecord.h"

#include <string>

namespace corvane::model {


void ParameterEntry::validate(base::RecordCheck& c) const {
    c.str(Distribution, "Distribution");
    c.str(Description, "Description");
    c.str(Unit, "Unit");
}

void ParSetRecordT::validate(base::RecordCheck& c) const {
    // Stops at the first entry that fails, so at most one entry reason is reported, e.g.
    // "parameter entry 12: " followed by that entry's reason.
    for (std::size_t k = 0; k < Entries.size() && c.ok(); ++k) {
        base::RecordCheck entryCheck;
        Entries[k].validate(entryCheck);
        if (!entryCheck.ok()) c.fail("parameter entry " + std::to_string(k) + ": " + entryCheck.reason());
    }
    // Runs even after an entry failure, on the same RecordCheck.
    c.boolean(ForceFixedScales, "ForceFixedScales");
    c.str(UnitsRoughness, "UnitsRoughness");
    c.str(UnitLengthUnit, "UnitLengthUnit");
    c.str(UnitPipedimUnit, "UnitPipedimUnit");
    c.str(UnitLinkDimUnit, "UnitLinkDimUnit");
    c.str(UnitSlopeUnit, "UnitSlopeUnit");
    c.str(UnitLevelUnit, "UnitLevelUnit");
    c.str(UnitHeadUnit, "UnitHeadUnit");
    c.str(UnitXYUnit, "UnitXYUnit");
    c.str(UnitFlowUnit, "UnitFlowUnit");
    c.str(UnitSpareUnit, "UnitSpareUnit");
    c.str(UnitRoughnessUnit, "UnitRoughnessUnit");
    c.str(UnitGasPUnit, "UnitGasPUnit");
    c.str(DefaultPipeMaterial, "DefaultPipeMaterial");
    c.str(DefaultPipeShape, "DefaultPipeShape");
    c.str(TracerName, "TracerName");
    c.boolean(Override_kCorr, "Override_kCorr");
    c.boolean(DoCH4, "DoCH4");
    c.boolean(UseBash, "UseBash");
    c.boolean(DopH, "DopH");
}

} // namespace corvane::model
