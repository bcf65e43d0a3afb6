/*
 * Keeps the global project record consistent. validate hands each path string and each flag of the
 * record, under its member name, to a RecordCheck. ResetProjectRecord returns the record to the
 * values of a new project and keeps BKLocalDir, and ParFileName when clearAll is false.
 * SetVentilationDefaults fills in the seven ventilation values. setPath stores a UTF-8 path only
 * when it survives the Windows-1252 round trip and fits the field. ResetProjectRecord zeroes the
 * seven ventilation values and then calls SetVentilationDefaults, so after a reset they hold the
 * defaults, not 0.
 */
#include "model/ProjectSetupRecord.h"

#include "base/Cp1252.h"
#include "model/CurrentProjectRecord.h"

namespace corvane::model {


// Passes only the ShortStr and DelphiBool members to c, in declaration order and each under its
// own name, including m_reserved10525. The counts, times, stamps and ventilation numbers are not
// handed to c here.
void ProjectSetupRecordT::validate(base::RecordCheck& c) const {
    c.str(ParFileName, "ParFileName");
    c.str(NetworkFileName, "NetworkFileName");
    c.str(FlowFileName, "FlowFileName");
    c.str(AirFlowFileName, "AirFlowFileName");
    c.str(DosingFileName, "DosingFileName");
    c.str(RestrictionFileName, "RestrictionFileName");
    c.str(MatterFileName, "MatterFileName");
    c.str(NodeFileName, "NodeFileName");
    c.str(SedimentFileName, "SedimentFileName");
    c.str(XYCalloutFileName, "XYCalloutFileName");
    c.str(NodeCalloutFileName, "NodeCalloutFileName");
    c.str(GasEqCalloutFileName, "GasEqCalloutFileName");
    c.str(TracerFileName, "TracerFileName");
    c.str(ParTextFileName, "ParTextFileName");
    c.str(NetworkRecordFile, "NetworkRecordFile");
    c.str(NodeFixedRecordFile, "NodeFixedRecordFile");
    c.str(NodeVariedRecordFile, "NodeVariedRecordFile");
    c.str(CalcOrderFile, "CalcOrderFile");
    c.str(CheckCodeFile, "CheckCodeFile");
    c.str(FlowRecordFile, "FlowRecordFile");
    c.str(GasFlowRecordFile, "GasFlowRecordFile");
    c.str(PipeVarRecordFile, "PipeVarRecordFile");
    c.str(DosingPlanFile, "DosingPlanFile");
    c.str(ShapeRecordFile, "ShapeRecordFile");
    c.str(SedShapeRecordFile, "SedShapeRecordFile");
    c.str(MaterialRecordFile, "MaterialRecordFile");
    c.str(XYCalloutRecordFile, "XYCalloutRecordFile");
    c.str(NodeCalloutRecordFile, "NodeCalloutRecordFile");
    c.str(GasEqCalloutRecordFile, "GasEqCalloutRecordFile");
    c.str(NetworkInfoLogFile, "NetworkInfoLogFile");
    c.str(NetworkProblemLogFile, "NetworkProblemLogFile");
    c.str(FlowInfoLogFile, "FlowInfoLogFile");
    c.str(FlowProblemLogFile, "FlowProblemLogFile");
    c.str(StoPlotPointFile, "StoPlotPointFile");
    c.str(FvarPlotPointFile, "FvarPlotPointFile");
    c.str(BKRootDir, "BKRootDir");
    c.str(BKInputDir, "BKInputDir");
    c.str(BKOutputDir, "BKOutputDir");
    c.str(BKLocalDir, "BKLocalDir");
    c.str(BKInputFileName, "BKInputFileName");
    c.str(BKOutputFileName, "BKOutputFileName");
    c.boolean(FlowVariation, "FlowVariation");
    c.boolean(m_reserved10525, "m_reserved10525");
    c.boolean(RestrictionsConverted, "RestrictionsConverted");
    c.str(AutoCalFile, "AutoCalFile");
    c.str(DoseCalFile, "DoseCalFile");
    c.str(WaterHydFile, "WaterHydFile");
    c.str(GasHydFile, "GasHydFile");
    c.boolean(PipeAgeGiven, "PipeAgeGiven");
}

namespace {

// Emptying a name clears its length and leaves the bytes behind it.
void empty(base::ShortStr<255>& s) { s.len = 0; }

} // namespace

// Writes through the global reference, so it changes the live record. Calling it on its own after
// a load replaces whatever the project file held for these seven values.
void SetVentilationDefaults() {
    auto& r = ProjectSetupRecord;
    r.BKTimePeriod = 65.0;
    r.BKPatmGround = 101325.0;
    r.BKPatmLastVent = 101325.0;
    r.BKTatm = 25.0;
    r.BKRHatm = 45.0;
    r.BKTsewer = 25.0;
    r.BKRHsewer = 100.0;
}

void ResetProjectRecord(bool clearAll) {
    auto& r = ProjectSetupRecord;
    // With clearAll false, ParFileName is the only name that keeps its content. BKRootDir is
    // overwritten and BKLocalDir is never touched.
    if (clearAll) empty(r.ParFileName);

    // The thirteen text file names of the user.
    for (auto* s : {&r.NetworkFileName, &r.FlowFileName, &r.AirFlowFileName, &r.DosingFileName,
                    &r.RestrictionFileName, &r.MatterFileName, &r.NodeFileName, &r.SedimentFileName,
                    &r.XYCalloutFileName, &r.NodeCalloutFileName, &r.GasEqCalloutFileName, &r.TracerFileName,
                    &r.ParTextFileName})
        empty(*s);
    r.nPipes = 0;
    r.nNodes = 0;

    // The twenty-one converted record files, logs and plot point files.
    for (auto* s : {&r.NetworkRecordFile, &r.NodeFixedRecordFile, &r.NodeVariedRecordFile, &r.CalcOrderFile,
                    &r.CheckCodeFile, &r.FlowRecordFile, &r.GasFlowRecordFile, &r.PipeVarRecordFile,
                    &r.DosingPlanFile, &r.ShapeRecordFile, &r.SedShapeRecordFile, &r.MaterialRecordFile,
                    &r.XYCalloutRecordFile, &r.NodeCalloutRecordFile, &r.GasEqCalloutRecordFile,
                    &r.NetworkInfoLogFile, &r.NetworkProblemLogFile, &r.FlowInfoLogFile, &r.FlowProblemLogFile,
                    &r.StoPlotPointFile, &r.FvarPlotPointFile})
        empty(*s);

    // Copies the whole string from CurrentProjectRecord, so the reset record names the same Brisko
    // root as the remembered one.
    r.BKRootDir = CurrentProjectRecord.BKRootDir;
    empty(r.BKInputDir);
    empty(r.BKOutputDir);
    empty(r.BKInputFileName);
    empty(r.BKOutputFileName);
    // BKLocalDir keeps its folder.

    r.nXYCallouts = 0;
    r.nNodeCallouts = 0;
    r.nGasEqCallouts = 0;
    r.nShapes = 0;
    r.nSedShapes = 0;
    // nSteps is 1, not 0, so a reset project describes one steady flow step.
    r.nSteps = 1;
    r.FlowVariation = false;
    r.m_reserved10525 = false;
    r.RestrictionsConverted = false;

    r.CurrentTime = 0;
    // TimeStepSec 3600 and TimeStepHours 1.0 describe the same one-hour step in two units. Change
    // them together.
    r.TimeStepSec = 3600.0;
    r.FirstTimeHours = 0;
    r.TimeStepHours = 1.0;

    empty(r.AutoCalFile);
    empty(r.DoseCalFile);
    r.FlowFileAge = 0;
    r.HydraulicsStamp = 0;
    r.LastFlowFactor = 0;
    empty(r.WaterHydFile);
    empty(r.GasHydFile);

    r.BKTimePeriod = 0;
    r.BKPatmGround = 0;
    r.BKPatmLastVent = 0;
    r.BKTatm = 0;
    r.BKRHatm = 0;
    r.BKTsewer = 0;
    r.BKRHsewer = 0;
    r.ConvertedPipeCount = 0;
    r.ConvertedNodeCount = 0;
    r.PipeAgeGiven = false;

    SetVentilationDefaults();
}

bool setPath(base::ShortStr<255>& field, std::string_view utf8Path, std::string& error) {
    // Converts to Windows-1252 and back. If a character has no Windows-1252 byte, the round trip
    // cannot give back the input, so the comparison fails and the path is refused.
    const std::string cp1252 = base::utf8ToCp1252(utf8Path);
    if (base::cp1252ToUtf8(cp1252) != utf8Path) {
        error = "The path \"" + std::string(utf8Path) +
                "\" holds characters that cannot be stored in the project and was not stored.";
        return false;
    }
    // The length is counted in Windows-1252 bytes, one per character. A path of 255 "é" takes 510
    // UTF-8 bytes but 255 here, so it fits. A 260-letter path is refused with (260) in the
    // message.
    if (cp1252.size() > base::ShortStr<255>::kCapacity) {
        error = "The path \"" + std::string(utf8Path) + "\" is longer than 255 characters (" +
                std::to_string(cp1252.size()) + ") and was not stored; choose a shorter path.";
        return false;
    }
    // Only reached when both checks pass. The error is then cleared, so an empty error after the
    // call goes with a true result.
    field.assign(cp1252);
    error.clear();
    return true;
}

} // namespace corvane::model
