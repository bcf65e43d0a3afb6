#pragma once
// The project record: the one global record that describes the open project,
// and the whole content of the project file (".cvp", one record of 11680 bytes).
// It names the user's text files and every record file converted from them
// (full paths, Str(255)), holds the counts of pipes, nodes, time steps and
// tables, the time axis, the state of the hydraulics cache and the settings of
// the ventilation link.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/RecordFile.h"
#include "base/ShortStr.h"

namespace corvane::model {

struct ProjectSetupRecord {
    base::ShortStr<255> ParFileName{};               // the parameter file (".par")
    // The user's text files (full paths).
    base::ShortStr<255> NetworkFileName{};
    base::ShortStr<255> FlowFileName{};
    base::ShortStr<255> AirFlowFileName{};
    base::ShortStr<255> DosingFileName{};
    base::ShortStr<255> RestrictionFileName{};
    base::ShortStr<255> MatterFileName{};
    base::ShortStr<255> NodeFileName{};
    base::ShortStr<255> SedimentFileName{};
    base::ShortStr<255> XYCalloutFileName{};
    base::ShortStr<255> NodeCalloutFileName{};
    base::ShortStr<255> GasEqCalloutFileName{};
    base::ShortStr<255> TracerFileName{};
    base::ShortStr<255> ParTextFileName{};
    std::uint32_t nPipes{};                          // number of pipes
    std::uint32_t nNodes{};                          // number of nodes
    // The record files and logs converted from them (full paths).
    base::ShortStr<255> NetworkRecordFile{};
    base::ShortStr<255> NodeFixedRecordFile{};
    base::ShortStr<255> NodeVariedRecordFile{};
    base::ShortStr<255> CalcOrderFile{};
    base::ShortStr<255> CheckCodeFile{};
    base::ShortStr<255> FlowRecordFile{};
    base::ShortStr<255> GasFlowRecordFile{};
    base::ShortStr<255> PipeVarRecordFile{};
    base::ShortStr<255> DosingPlanFile{};
    base::ShortStr<255> ShapeRecordFile{};
    base::ShortStr<255> SedShapeRecordFile{};
    base::ShortStr<255> MaterialRecordFile{};
    base::ShortStr<255> XYCalloutRecordFile{};
    base::ShortStr<255> NodeCalloutRecordFile{};
    base::ShortStr<255> GasEqCalloutRecordFile{};
    base::ShortStr<255> NetworkInfoLogFile{};
    base::ShortStr<255> NetworkProblemLogFile{};
    base::ShortStr<255> FlowInfoLogFile{};
    base::ShortStr<255> FlowProblemLogFile{};
    base::ShortStr<255> StoPlotPointFile{};
    base::ShortStr<255> FvarPlotPointFile{};
    // The ventilation link (Brisko).
    base::ShortStr<255> BKRootDir{};
    base::ShortStr<255> BKInputDir{};
    base::ShortStr<255> BKOutputDir{};
    base::ShortStr<255> BKLocalDir{};
    base::ShortStr<255> BKInputFileName{};
    base::ShortStr<255> BKOutputFileName{};
    std::uint16_t nXYCallouts{};
    std::uint16_t nNodeCallouts{};
    std::uint16_t nGasEqCallouts{};
    std::array<std::uint8_t, 2> m_gap10510{};
    std::uint32_t nShapes{};                         // number of custom cross-sections (PipeShapes)
    std::uint32_t nSedShapes{};                      // number of sediment cross-sections (PipeSedShapes)
    std::uint32_t nSteps{};                          // number of time steps (1 for one steady flow)
    base::DelphiBool FlowVariation{};                // the flows vary per time step (diurnal series)
    base::DelphiBool m_reserved10525{};              // reserved, written as 0
    base::DelphiBool RestrictionsConverted{};        // set by the restriction conversion
    std::array<std::uint8_t, 1> m_gap10527{};
    double CurrentTime{};                            // time of the step being computed, s
    double TimeStepSec{};                            // length of a time step, s
    double FirstTimeHours{};                         // time of the first step of the flow file, h
    double TimeStepHours{};                          // length of a time step, h
    base::ShortStr<255> AutoCalFile{};               // "_AutoCalibration.aca" file
    base::ShortStr<255> DoseCalFile{};               // "_AutoDoseCal.adc" file
    double FlowFileAge{};                            // file date of the ".flw" file (0 when it does not exist)
    // the FlowFileAge the hydraulics cache was computed for; 0 forces a recalculation
    double HydraulicsStamp{};
    double LastFlowFactor{};                         // the flow factor of the last run
    base::ShortStr<255> WaterHydFile{};              // water-hydraulics cache file (".wHy")
    base::ShortStr<255> GasHydFile{};                // air-hydraulics cache file (".gHy")
    double BKTimePeriod{};                           // time period of a Brisko run
    double BKPatmGround{};                           // atmospheric pressure at ground level, Pa ("--patm")
    // atmospheric pressure at ground at the last vent, Pa ("--pventb")
    double BKPatmLastVent{};
    double BKTatm{};                                 // atmospheric temperature at ground level, degC ("--tatm")
    double BKRHatm{};                                // atmospheric relative humidity at ground level, % ("--rhatm")
    double BKTsewer{};                               // sewer air temperature, degC ("--t")
    double BKRHsewer{};                              // sewer air relative humidity, % ("--rh")
    std::uint32_t ConvertedPipeCount{};              // nPipes at the end of the last network conversion
    std::uint32_t ConvertedNodeCount{};              // nNodes as last built by the node table or the node reader
    base::DelphiBool PipeAgeGiven{};                 // the last network file had an age column
    std::array<std::uint8_t, 7> m_gap11673{};

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(ProjectSetupRecord) == 11680);
static_assert(offsetof(ProjectSetupRecord, ParFileName) == 0);
static_assert(offsetof(ProjectSetupRecord, NetworkFileName) == 256);
static_assert(offsetof(ProjectSetupRecord, FlowFileName) == 512);
static_assert(offsetof(ProjectSetupRecord, AirFlowFileName) == 768);
static_assert(offsetof(ProjectSetupRecord, DosingFileName) == 1024);
static_assert(offsetof(ProjectSetupRecord, RestrictionFileName) == 1280);
static_assert(offsetof(ProjectSetupRecord, MatterFileName) == 1536);
static_assert(offsetof(ProjectSetupRecord, NodeFileName) == 1792);
static_assert(offsetof(ProjectSetupRecord, SedimentFileName) == 2048);
static_assert(offsetof(ProjectSetupRecord, XYCalloutFileName) == 2304);
static_assert(offsetof(ProjectSetupRecord, NodeCalloutFileName) == 2560);
static_assert(offsetof(ProjectSetupRecord, GasEqCalloutFileName) == 2816);
static_assert(offsetof(ProjectSetupRecord, TracerFileName) == 3072);
static_assert(offsetof(ProjectSetupRecord, ParTextFileName) == 3328);
static_assert(offsetof(ProjectSetupRecord, nPipes) == 3584);
static_assert(offsetof(ProjectSetupRecord, nNodes) == 3588);
static_assert(offsetof(ProjectSetupRecord, NetworkRecordFile) == 3592);
static_assert(offsetof(ProjectSetupRecord, NodeFixedRecordFile) == 3848);
static_assert(offsetof(ProjectSetupRecord, NodeVariedRecordFile) == 4104);
static_assert(offsetof(ProjectSetupRecord, CalcOrderFile) == 4360);
static_assert(offsetof(ProjectSetupRecord, CheckCodeFile) == 4616);
static_assert(offsetof(ProjectSetupRecord, FlowRecordFile) == 4872);
static_assert(offsetof(ProjectSetupRecord, GasFlowRecordFile) == 5128);
static_assert(offsetof(ProjectSetupRecord, PipeVarRecordFile) == 5384);
static_assert(offsetof(ProjectSetupRecord, DosingPlanFile) == 5640);
static_assert(offsetof(ProjectSetupRecord, ShapeRecordFile) == 5896);
static_assert(offsetof(ProjectSetupRecord, SedShapeRecordFile) == 6152);
static_assert(offsetof(ProjectSetupRecord, MaterialRecordFile) == 6408);
static_assert(offsetof(ProjectSetupRecord, XYCalloutRecordFile) == 6664);
static_assert(offsetof(ProjectSetupRecord, NodeCalloutRecordFile) == 6920);
static_assert(offsetof(ProjectSetupRecord, GasEqCalloutRecordFile) == 7176);
static_assert(offsetof(ProjectSetupRecord, NetworkInfoLogFile) == 7432);
static_assert(offsetof(ProjectSetupRecord, NetworkProblemLogFile) == 7688);
static_assert(offsetof(ProjectSetupRecord, FlowInfoLogFile) == 7944);
static_assert(offsetof(ProjectSetupRecord, FlowProblemLogFile) == 8200);
static_assert(offsetof(ProjectSetupRecord, StoPlotPointFile) == 8456);
static_assert(offsetof(ProjectSetupRecord, FvarPlotPointFile) == 8712);
static_assert(offsetof(ProjectSetupRecord, BKRootDir) == 8968);
static_assert(offsetof(ProjectSetupRecord, BKInputDir) == 9224);
static_assert(offsetof(ProjectSetupRecord, BKOutputDir) == 9480);
static_assert(offsetof(ProjectSetupRecord, BKLocalDir) == 9736);
static_assert(offsetof(ProjectSetupRecord, BKInputFileName) == 9992);
static_assert(offsetof(ProjectSetupRecord, BKOutputFileName) == 10248);
static_assert(offsetof(ProjectSetupRecord, nXYCallouts) == 10504);
static_assert(offsetof(ProjectSetupRecord, nNodeCallouts) == 10506);
static_assert(offsetof(ProjectSetupRecord, nGasEqCallouts) == 10508);
static_assert(offsetof(ProjectSetupRecord, m_gap10510) == 10510);
static_assert(offsetof(ProjectSetupRecord, nShapes) == 10512);
static_assert(offsetof(ProjectSetupRecord, nSedShapes) == 10516);
static_assert(offsetof(ProjectSetupRecord, nSteps) == 10520);
static_assert(offsetof(ProjectSetupRecord, FlowVariation) == 10524);
static_assert(offsetof(ProjectSetupRecord, m_reserved10525) == 10525);
static_assert(offsetof(ProjectSetupRecord, RestrictionsConverted) == 10526);
static_assert(offsetof(ProjectSetupRecord, m_gap10527) == 10527);
static_assert(offsetof(ProjectSetupRecord, CurrentTime) == 10528);
static_assert(offsetof(ProjectSetupRecord, TimeStepSec) == 10536);
static_assert(offsetof(ProjectSetupRecord, FirstTimeHours) == 10544);
static_assert(offsetof(ProjectSetupRecord, TimeStepHours) == 10552);
static_assert(offsetof(ProjectSetupRecord, AutoCalFile) == 10560);
static_assert(offsetof(ProjectSetupRecord, DoseCalFile) == 10816);
static_assert(offsetof(ProjectSetupRecord, FlowFileAge) == 11072);
static_assert(offsetof(ProjectSetupRecord, HydraulicsStamp) == 11080);
static_assert(offsetof(ProjectSetupRecord, LastFlowFactor) == 11088);
static_assert(offsetof(ProjectSetupRecord, WaterHydFile) == 11096);
static_assert(offsetof(ProjectSetupRecord, GasHydFile) == 11352);
static_assert(offsetof(ProjectSetupRecord, BKTimePeriod) == 11608);
static_assert(offsetof(ProjectSetupRecord, BKPatmGround) == 11616);
static_assert(offsetof(ProjectSetupRecord, BKPatmLastVent) == 11624);
static_assert(offsetof(ProjectSetupRecord, BKTatm) == 11632);
static_assert(offsetof(ProjectSetupRecord, BKRHatm) == 11640);
static_assert(offsetof(ProjectSetupRecord, BKTsewer) == 11648);
static_assert(offsetof(ProjectSetupRecord, BKRHsewer) == 11656);
static_assert(offsetof(ProjectSetupRecord, ConvertedPipeCount) == 11664);
static_assert(offsetof(ProjectSetupRecord, ConvertedNodeCount) == 11668);
static_assert(offsetof(ProjectSetupRecord, PipeAgeGiven) == 11672);
static_assert(offsetof(ProjectSetupRecord, m_gap11673) == 11673);

// The type under another name, because the global record below takes its name.
using ProjectSetupRecordT = ProjectSetupRecord;

// The global record (one per process).
// A member of the live model data (see model/Globals.h), so that it is set
// aside and put back with the rest of the model.
extern ProjectSetupRecordT& ProjectSetupRecord;

// Sets the reset values of the project record. With clearAll false the
// parameter file name is kept (the network conversion keeps the project's
// parameter file); BKLocalDir is always kept. BKRootDir is taken from the
// remembered Brisko folder of CurrentProjectRecord. Ends with
// SetVentilationDefaults. Emptying a name sets its length to 0 and leaves the
// bytes behind it.
void ResetProjectRecord(bool clearAll);

// Sets the seven Brisko values (BKTimePeriod .. BKRHsewer) to their defaults and
// touches nothing else.
void SetVentilationDefaults();

// Stores a path (UTF-8) into a Str(255) path field. A path that would not come
// back unchanged (longer than 255 bytes in Windows-1252, or holding characters
// the code page cannot represent) is refused: a cut or altered path would make
// the program read or write another file than the one chosen. Then the field is
// left as it is, `error` says why, and the result is false.
bool setPath(base::ShortStr<255>& field, std::string_view utf8Path, std::string& error);

} // namespace corvane::model
