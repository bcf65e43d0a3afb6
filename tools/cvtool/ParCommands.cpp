// Parameter files: "new-par" writes the factory parameter set, "dump par"
// prints one.
#include <iostream>
#include <memory>
#include <string>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "cvtool/Command.h"
#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "model/ParameterTable.h"

namespace cvtool {
namespace {

using corvane::base::formatShortest;
using corvane::model::ParSetRecordT;

// Takes exactly one argument, the file to write. Returns 1 without writing when refusedOwnOutput
// rejects the path, since the only file of a project that may be overwritten here is its parameter
// file. Otherwise returns 0 after writing the factory set.
int runNewPar(const Args& args) {
    expectCount(args, 1, "new-par FILE");
    // Never over another file of a project (its project file, lock, journals
    // or converted files); a project's parameter file is what it writes.
    if (refusedOwnOutput(args[0], corvane::project::WrittenAgain::ParameterFile)) return 1;
    // The same state start-up builds when no parameter file exists.
    corvane::model::ParSetRecord = ParSetRecordT{};
    // Fills the record that was just reset, so any field setFactoryParameterSet leaves alone keeps
    // its ParSetRecordT{} value, not a value left in the global by earlier code.
    corvane::model::setFactoryParameterSet();
    // Writes the global as the file's only record; "dump par" reads such a file back and accepts
    // nothing but exactly one record.
    corvane::base::writeSingleRecord(args[0], corvane::model::ParSetRecord);
    return 0;
}

// Encodes one UTF-16 code unit as one to three UTF-8 bytes. A zero unit gives an empty string, so
// an unset character prints as an empty value.
std::string char16Utf8(char16_t c) {
    if (c == 0) return {};
    std::string out;
    const auto cp = static_cast<unsigned>(c);
    // Code points below 0x80 are their own single byte.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Two-byte form: the lead byte 110xxxxx holds the high 5 bits and the continuation byte
        // holds the low 6. For example, 0xE9 gives 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // Three-byte form: char16_t is at most 0xFFFF, so cp>>12 leaves 4 bits for the lead byte.
        // For example, 0x20AC gives 0xE2, then 0x80|(0x82&0x3F) = 0x82, then 0x80|0x2C = 0xAC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Prints each setting after the entry table as "name<TAB>value", in a fixed order. The helper
// lambdas choose the value format by kind: shortest decimal for doubles, a plain integer for whole
// numbers, UTF-8 for text.
void printSettings(std::ostream& out, const ParSetRecordT& r) {
    auto num = [&](const char* name, double v) { out << name << '\t' << formatShortest(v) << '\n'; };
    auto whole = [&](const char* name, long long v) { out << name << '\t' << v << '\n'; };
    auto text = [&](const char* name, const auto& s) { out << name << '\t' << s.utf8() << '\n'; };
    // DelphiBool prints its stored value as an integer, not as true or false.
    auto flag = [&](const char* name, const corvane::base::DelphiBool& b) { whole(name, b.value); };

    // Prints the 3×8 grid first, row by row, as 24 lines named like "DissociationConsts[2][7]".
    for (int k = 0; k < 3; ++k)
        for (int s = 0; s < 8; ++s) {
            const std::string name = "DissociationConsts[" + std::to_string(k) + "][" + std::to_string(s) + "]";
            num(name.c_str(), r.DissociationConsts[static_cast<std::size_t>(k)][static_cast<std::size_t>(s)]);
        }
// #f turns the member name into the printed key, so each key always matches its field. The macros
// are undefined at the end of the function so they stay local to it.
#define CV_NUM(f) num(#f, r.f)
// The cast lets integer fields of any width share the one long long printer.
#define CV_WHOLE(f) whole(#f, static_cast<long long>(r.f))
#define CV_TEXT(f) text(#f, r.f)
#define CV_FLAG(f) flag(#f, r.f)
    CV_NUM(fXIIXSf); CV_NUM(fSIISF); CV_NUM(fSIISA); CV_NUM(fSIISH2);
    CV_FLAG(ForceFixedScales);
    CV_NUM(YScaleGraphMax); CV_NUM(YScaleGraphMin); CV_NUM(RestrictionGravitySewer); CV_NUM(RestrictionForceMain);
    CV_NUM(EqAlk); CV_NUM(sigmaConc); CV_NUM(Age);
    CV_NUM(UnitsLength); CV_NUM(UnitsPipedim); CV_NUM(UnitsLinkdim); CV_NUM(UnitsSlope); CV_NUM(UnitsLevel);
    CV_NUM(UnitsHead); CV_NUM(UnitsXY); CV_NUM(UnitsFlow); CV_NUM(UnitsAirFlow); CV_NUM(UnitsGasP);
    CV_TEXT(UnitsRoughness);
    CV_WHOLE(UnitNoLength); CV_WHOLE(UnitNoPipedim); CV_WHOLE(UnitNoLinkdim); CV_WHOLE(UnitNoSlope);
    CV_WHOLE(UnitNoLevel); CV_WHOLE(UnitNoHead); CV_WHOLE(UnitNoXY); CV_WHOLE(UnitNoFlow);
    CV_WHOLE(UnitNoRoughness); CV_WHOLE(UnitNoGasP);
    CV_TEXT(UnitLengthUnit); CV_TEXT(UnitPipedimUnit); CV_TEXT(UnitLinkDimUnit); CV_TEXT(UnitSlopeUnit);
    CV_TEXT(UnitLevelUnit); CV_TEXT(UnitHeadUnit); CV_TEXT(UnitXYUnit); CV_TEXT(UnitFlowUnit);
    CV_TEXT(UnitSpareUnit); CV_TEXT(UnitRoughnessUnit); CV_TEXT(UnitGasPUnit);
    CV_NUM(LinkUnitsDi); CV_NUM(LinkUnitsWidth); CV_NUM(LinkUnitsHeight); CV_NUM(LinkUnitsRoughness);
    CV_NUM(LinkUnitsEqRoughness); CV_NUM(LinkUnitsSlope); CV_NUM(LinkUnitsLength); CV_NUM(LinkUnitsLinkInvert);
    CV_NUM(LinkUnitsLinkDi); CV_NUM(LinkUnitsUpZ); CV_NUM(LinkUnitsDwZ); CV_NUM(LinkUnitsUpMhZ);
    CV_NUM(LinkUnitsDwMhZ); CV_NUM(LinkUnitsUpX); CV_NUM(LinkUnitsUpY); CV_NUM(LinkUnitsDwX);
    CV_NUM(LinkUnitsDwY); CV_NUM(LinkUnitsEqAlk); CV_NUM(LinkUnitsChamberY); CV_NUM(LinkUnitsChamberKLa);
    CV_NUM(LinkUnitsAge);
    CV_WHOLE(IniHours);
    CV_NUM(DefaultSlope); CV_NUM(DefaultRoughness); CV_NUM(MaxRoughness);
    CV_TEXT(DefaultPipeMaterial); CV_TEXT(DefaultPipeShape);
    CV_NUM(DefaultOvFlwElevation); CV_NUM(dtChamber);
    CV_WHOLE(NodeSeriesMarksFontSize); CV_WHOLE(PipeNameSeriesMarksFontSize); CV_WHOLE(PipeFlowSeriesMarksFontSize);
    CV_WHOLE(PipeFlowSeriesMarksDecimals); CV_WHOLE(OutGasSeriesMarksFontSize); CV_WHOLE(OutGasSeriesMarksDecimals);
    CV_WHOLE(xyCalloutMarkSize); CV_WHOLE(NodeCalloutMarkSize); CV_WHOLE(GasEqCalloutMarkSize);
    CV_WHOLE(HydJumpMarkSize); CV_WHOLE(AxisLableFontSize); CV_WHOLE(AxisTitleFontSize);
    CV_WHOLE(xyCalloutMarkShape); CV_WHOLE(NodeCalloutMarkShape); CV_WHOLE(GasEqCalloutMarkShape);
    CV_WHOLE(HydJumpMarkShape); CV_WHOLE(MaxDistanceShowXY);
    CV_NUM(BWgraphThreshold);
    CV_WHOLE(DiurnalSimShow); CV_WHOLE(DiurnalSimShowTimeStep);
    CV_TEXT(TracerName); CV_WHOLE(TracerHenrysConstUnit);
    CV_NUM(TracerHenrysConst); CV_NUM(TracerHenrysKappa); CV_NUM(TracerMolarWeight); CV_NUM(TracerDiffWater);
    CV_NUM(TracerDiffGas); CV_NUM(TracerFirstW); CV_NUM(TracerFirstG);
    CV_NUM(KspMgOH2); CV_NUM(LossToFailRatio); CV_NUM(LossToFailMax); CV_NUM(PeakCorrFactor);
    // NorthSouth is a single char16_t rather than a text field with utf8(), so it goes through
    // char16Utf8.
    out << "NorthSouth\t" << char16Utf8(r.NorthSouth) << '\n';
    CV_WHOLE(CentralMeridian);
    CV_NUM(Northing); CV_NUM(Easting); CV_NUM(Rotation); CV_NUM(Scaling); CV_NUM(EarthRadius);
    CV_NUM(Node1x); CV_NUM(Node2x); CV_NUM(Node1y); CV_NUM(Node2y);
    CV_NUM(Node1Long); CV_NUM(Node2Long); CV_NUM(Node1Lat); CV_NUM(Node2Lat);
    CV_NUM(Node1LongCalc); CV_NUM(Node2LongCalc); CV_NUM(Node1LatCalc); CV_NUM(Node2LatCalc);
    CV_NUM(VentAreaNoInflow); CV_NUM(VentAreaInflow); CV_NUM(VentAreaInflowFactor); CV_NUM(VentAreaUpGravity);
    CV_NUM(VentAreaUpGravityFactor); CV_NUM(VentAreaUpForceMain); CV_NUM(VentElevationOffset); CV_NUM(VentCd);
    CV_NUM(VentPatm);
    CV_WHOLE(VentInflowMode); CV_WHOLE(VentUpGravityMode);
    CV_WHOLE(BreakOutAfterResTime);
    CV_FLAG(Override_kCorr);
    CV_NUM(Override_kCorrValue);
    CV_FLAG(DoCH4); CV_FLAG(UseBash); CV_FLAG(DopH);
#undef CV_NUM
#undef CV_WHOLE
#undef CV_TEXT
#undef CV_FLAG
}

// Reads the file as an array of ParSetRecordT. It prints a header and one row per parameter entry,
// with the key from parameterKey(k), then all settings. Returns 0 when it finishes.
int runDumpPar(const Args& args) {
    expectCount(args, 1, "dump par FILE");
    const auto records = corvane::base::readRecordFile<ParSetRecordT>(args[0]);
    // An empty file and a file of several records both fail. The message states the record size in
    // bytes so the user can compare it with the file length.
    if (records.size() != 1)
        throw corvane::base::FileError(args[0], "a parameter file holds exactly one record of " +
                                                    std::to_string(sizeof(ParSetRecordT)) + " bytes");
    const ParSetRecordT& r = records.front();
    std::ostream& out = std::cout;
    out << "index\tkey\tvalue\tsd\tmin\tmax\tdistribution\tdecimals\tunit\tdescription\n";
    for (int k = 0; k < corvane::model::kParameterCount; ++k) {
        const auto& e = r.Entries[static_cast<std::size_t>(k)];
        // Decimals is cast to int so it prints as a number even when stored in a character type.
        out << k << '\t' << corvane::model::parameterKey(k) << '\t' << formatShortest(e.Mean) << '\t'
            << formatShortest(e.StDev) << '\t' << formatShortest(e.Min) << '\t' << formatShortest(e.Max) << '\t'
            << e.Distribution.utf8() << '\t' << static_cast<int>(e.Decimals) << '\t' << e.Unit.utf8() << '\t'
            << e.Description.utf8() << '\n';
    }
    // The settings follow on the same stream, after the last entry row.
    printSettings(out, r);
    return 0;
}

// Namespace-scope registration objects, constructed at program start; "par" is registered as a
// kind of the dump command, not as a command of its own.
const CommandRegistration kNewPar({"new-par", "new-par FILE",
                                   "writes a parameter file with the factory parameter set", runNewPar});
const DumpRegistration kDumpPar({"par", "dump par FILE",
                                 "prints the 299 parameter entries as TSV, then the settings as field<TAB>value",
                                 runDumpPar});

} // namespace
} // namespace cvtool
