#pragma once
// The parameter file (".par"): one record of 118704 bytes holding the 299
// process-model parameters and the program's settings. The layout is the file
// format: every field sits at a fixed offset, every alignment gap is an explicit
// member, so a file read and written back is the same byte for byte.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/RecordFile.h"
#include "base/ShortStr.h"

static_assert(std::endian::native == std::endian::little, "record files are little-endian");

namespace corvane::model {

// Number of parameter entries in the record; an entry is addressed by its index.
inline constexpr int kParameterCount = 299;

// One model parameter (392 bytes).
struct ParameterEntry {
    double Mean = 0;                     // the value; for a log-normal distribution its median
    double StDev = 0;                    // spread of the distribution
    double Min = 0;                      // lower bound of a drawn value
    double Max = 0;                      // upper bound of a drawn value
    base::ShortStr<50> Distribution;     // "Fixed", "Normal", "LogNormal" or "Linear"; other text acts as "Fixed"
    base::ShortStr<250> Description;     // text of the editor and of the parameter text file
    base::ShortStr<50> Unit;             // unit text shown beside the value
    std::uint8_t Decimals = 0;           // decimals with which the editor shows the numbers
    std::array<std::uint8_t, 6> m_gap386{};

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(ParameterEntry) == 392);
static_assert(offsetof(ParameterEntry, Mean) == 0);
static_assert(offsetof(ParameterEntry, StDev) == 8);
static_assert(offsetof(ParameterEntry, Min) == 16);
static_assert(offsetof(ParameterEntry, Max) == 24);
static_assert(offsetof(ParameterEntry, Distribution) == 32);
static_assert(offsetof(ParameterEntry, Description) == 83);
static_assert(offsetof(ParameterEntry, Unit) == 334);
static_assert(offsetof(ParameterEntry, Decimals) == 385);
static_assert(offsetof(ParameterEntry, m_gap386) == 386);

// Indexes of the acid-base systems in DissociationConsts[k][system].
enum DissociationSystem : int {
    kCarbonicAcid = 0,
    kAceticAcid = 1,
    kHydrogenSulfide = 2,
    kPhosphate = 3,
    kAmmonia = 4,
    kAminoGroups = 5,
    kSulfuricAcid = 6, // HSO4-
    kNitricAcid = 7,   // NO3-
};

// The whole parameter set and settings (118704 bytes).
struct ParSetRecord {
    // Entries 0..298; entry k starts at k * 392.
    std::array<ParameterEntry, kParameterCount> Entries{};

    // Dissociation constants (mol/L) of the eight acid-base systems:
    // DissociationConsts[0] the first, [1] the second, [2] the third constant,
    // each indexed by DissociationSystem (0 where a system has none).
    std::array<std::array<double, 8>, 3> DissociationConsts{};

    double fXIIXSf = 0; // efficiency of XSf as sulfide-formation substrate (0-1)
    double fSIISF = 0;  // efficiency of SF as sulfide-formation substrate (0-1)
    double fSIISA = 0;  // efficiency of SA as sulfide-formation substrate (0-1)
    double fSIISH2 = 0; // efficiency of SH2 as sulfide-formation substrate (0-1)

    base::DelphiBool ForceFixedScales; // graphs use the fixed y-scale below
    std::array<std::uint8_t, 7> m_gap117433{};
    double YScaleGraphMax = 0;
    double YScaleGraphMin = 0;
    double RestrictionGravitySewer = 0; // maximum water velocity in gravity sewers for flow restrictions (m/s)
    double RestrictionForceMain = 0;    // maximum water velocity in force mains for flow restrictions (m/s)
    double EqAlk = 0;                   // default equivalent alkalinity of corrodible pipes (gCaCO3/gConcrete)
    double sigmaConc = 0;               // concrete constant, kept and exchanged only
    double Age = 0;                     // construction date of a pipe without age (days since 1899-12-30)

    // Factors from the data files' units to the internal units.
    double UnitsLength = 0;  // to m
    double UnitsPipedim = 0; // to m
    double UnitsLinkdim = 0; // to m
    double UnitsSlope = 0;   // to m/m
    double UnitsLevel = 0;   // to m
    double UnitsHead = 0;    // to m
    double UnitsXY = 0;      // to m
    double UnitsFlow = 0;    // to m3/s
    double UnitsAirFlow = 0; // air-flow file's flow unit to m3/s
    double UnitsGasP = 0;    // to Pa
    base::ShortStr<10> UnitsRoughness; // "Sand", "Manning-M" or "Manning-n"

    // Unit choices (codes of SetDisplayUnits).
    std::uint8_t UnitNoLength = 0;
    std::uint8_t UnitNoPipedim = 0;
    std::uint8_t UnitNoLinkdim = 0;
    std::uint8_t UnitNoSlope = 0;
    std::uint8_t UnitNoLevel = 0;
    std::uint8_t UnitNoHead = 0;
    std::uint8_t UnitNoXY = 0;
    std::uint8_t UnitNoFlow = 0;
    std::uint8_t UnitNoRoughness = 0;
    std::uint8_t UnitNoGasP = 0;

    // Unit labels.
    base::ShortStr<10> UnitLengthUnit;
    base::ShortStr<10> UnitPipedimUnit;
    base::ShortStr<10> UnitLinkDimUnit;
    base::ShortStr<10> UnitSlopeUnit;
    base::ShortStr<10> UnitLevelUnit;
    base::ShortStr<10> UnitHeadUnit;
    base::ShortStr<10> UnitXYUnit;
    base::ShortStr<10> UnitFlowUnit;
    base::ShortStr<10> UnitSpareUnit; // label of the air-flow file's flow unit
    base::ShortStr<10> UnitRoughnessUnit;
    base::ShortStr<10> UnitGasPUnit;
    std::array<std::uint8_t, 2> m_gap117718{};

    // Column units of the link file, written by the link file reader from a units row.
    double LinkUnitsDi = 0;
    double LinkUnitsWidth = 0;
    double LinkUnitsHeight = 0;
    double LinkUnitsRoughness = 0;
    double LinkUnitsEqRoughness = 0;
    double LinkUnitsSlope = 0;
    double LinkUnitsLength = 0;
    double LinkUnitsLinkInvert = 0;
    double LinkUnitsLinkDi = 0;
    double LinkUnitsUpZ = 0;
    double LinkUnitsDwZ = 0;
    double LinkUnitsUpMhZ = 0;
    double LinkUnitsDwMhZ = 0;
    double LinkUnitsUpX = 0;
    double LinkUnitsUpY = 0;
    double LinkUnitsDwX = 0;
    double LinkUnitsDwY = 0;
    double LinkUnitsEqAlk = 0;
    double LinkUnitsChamberY = 0;
    double LinkUnitsChamberKLa = 0;
    double LinkUnitsAge = 0;

    std::uint16_t IniHours = 0; // initial time steps left out of flow-variation graphs
    std::array<std::uint8_t, 6> m_gap117890{};

    double DefaultSlope = 0;     // m/m
    double DefaultRoughness = 0; // equivalent sand roughness, m
    double MaxRoughness = 0;     // m
    base::ShortStr<50> DefaultPipeMaterial;
    base::ShortStr<50> DefaultPipeShape;
    std::array<std::uint8_t, 2> m_gap118022{};
    double DefaultOvFlwElevation = 0; // m
    double dtChamber = 0;             // time step for chambers and special structures (d)

    // Display settings.
    std::int32_t NodeSeriesMarksFontSize = 0;
    std::int32_t PipeNameSeriesMarksFontSize = 0;
    std::int32_t PipeFlowSeriesMarksFontSize = 0;
    std::int32_t PipeFlowSeriesMarksDecimals = 0;
    std::int32_t OutGasSeriesMarksFontSize = 0;
    std::int32_t OutGasSeriesMarksDecimals = 0;
    std::int32_t xyCalloutMarkSize = 0;
    std::int32_t NodeCalloutMarkSize = 0;
    std::int32_t GasEqCalloutMarkSize = 0;
    std::int32_t HydJumpMarkSize = 0;
    std::int32_t AxisLableFontSize = 0;
    std::int32_t AxisTitleFontSize = 0;
    // Marker shapes: 0 "Square", 1 "Circle", 2 "Diamond", 3 "Triangle", 4 "Donut".
    std::uint8_t xyCalloutMarkShape = 0;
    std::uint8_t NodeCalloutMarkShape = 0;
    std::uint8_t GasEqCalloutMarkShape = 0;
    std::uint8_t HydJumpMarkShape = 0;
    std::int32_t MaxDistanceShowXY = 0; // m
    double BWgraphThreshold = 0;        // depth / normal depth that counts as backwater (display only)
    std::uint8_t DiurnalSimShow = 0;    // 0 diurnal profiles at pipe ends, 1 a length profile at one step
    std::array<std::uint8_t, 1> m_gap118105{};
    std::uint16_t DiurnalSimShowTimeStep = 0;

    // Default tracer.
    base::ShortStr<255> TracerName;
    std::uint8_t TracerHenrysConstUnit = 0; // 0 "Hcc", 1 "Hyx", 2 "Hpx", 3 "H'px", 4 "Hpc", 5 "H'pc"
    std::array<std::uint8_t, 3> m_gap118365{};
    double TracerHenrysConst = 0;  // at 25 degC
    double TracerHenrysKappa = 0;  // temperature dependency (K)
    double TracerMolarWeight = 0;  // g/mol
    double TracerDiffWater = 0;    // cm2/s at 25 degC
    double TracerDiffGas = 0;      // cm2/s at 25 degC
    double TracerFirstW = 0;       // 1/d at 20 degC
    double TracerFirstG = 0;       // 1/d at 20 degC

    double KspMgOH2 = 0;        // solubility product of magnesium hydroxide
    double LossToFailRatio = 0; // times the pipe diameter: wall loss at failure
    double LossToFailMax = 0;   // mm
    double PeakCorrFactor = 0;

    // Georeference.
    char16_t NorthSouth = 0; // 'N' northern hemisphere, anything else southern
    std::array<std::uint8_t, 2> m_gap118458{};
    std::int32_t CentralMeridian = 0; // degrees
    double Northing = 0;
    double Easting = 0;
    double Rotation = 0;
    double Scaling = 0;
    double EarthRadius = 0; // m
    double Node1x = 0;
    double Node2x = 0;
    double Node1y = 0;
    double Node2y = 0;
    double Node1Long = 0;
    double Node2Long = 0;
    double Node1Lat = 0;
    double Node2Lat = 0;
    double Node1LongCalc = 0;
    double Node2LongCalc = 0;
    double Node1LatCalc = 0;
    double Node2LatCalc = 0;

    // Air-flow defaults.
    double VentAreaNoInflow = 0;        // m2
    double VentAreaInflow = 0;          // m2
    double VentAreaInflowFactor = 0;
    double VentAreaUpGravity = 0;       // m2
    double VentAreaUpGravityFactor = 0;
    double VentAreaUpForceMain = 0;     // m2
    double VentElevationOffset = 0;
    double VentCd = 0;
    double VentPatm = 0;                // Pa
    std::uint8_t VentInflowMode = 0;    // 0 fixed orifice area, 1 proportional to the flow
    std::uint8_t VentUpGravityMode = 0; // 0 fixed vent area, 1 proportional
    std::array<std::uint8_t, 2> m_gap118674{};

    std::uint32_t BreakOutAfterResTime = 0; // s
    base::DelphiBool Override_kCorr;
    std::array<std::uint8_t, 7> m_gap118681{};
    double Override_kCorrValue = 0; // 0 to 1
    base::DelphiBool DoCH4;         // methane processes are included
    base::DelphiBool UseBash;       // the ventilation program runs through its shell script
    base::DelphiBool DopH;          // pH from the buffer system, else the fixed default pH
    std::array<std::uint8_t, 5> m_gap118699{};

    void validate(base::RecordCheck& c) const;
};

static_assert(sizeof(ParSetRecord) == 118704);
static_assert(alignof(ParSetRecord) == 8);
static_assert(offsetof(ParSetRecord, Entries) == 0);
static_assert(offsetof(ParSetRecord, DissociationConsts) == 117208);
static_assert(offsetof(ParSetRecord, DissociationConsts) + 8 * sizeof(double) == 117272);
static_assert(offsetof(ParSetRecord, DissociationConsts) + 16 * sizeof(double) == 117336);
static_assert(offsetof(ParSetRecord, fXIIXSf) == 117400);
static_assert(offsetof(ParSetRecord, fSIISF) == 117408);
static_assert(offsetof(ParSetRecord, fSIISA) == 117416);
static_assert(offsetof(ParSetRecord, fSIISH2) == 117424);
static_assert(offsetof(ParSetRecord, ForceFixedScales) == 117432);
static_assert(offsetof(ParSetRecord, m_gap117433) == 117433);
static_assert(offsetof(ParSetRecord, YScaleGraphMax) == 117440);
static_assert(offsetof(ParSetRecord, YScaleGraphMin) == 117448);
static_assert(offsetof(ParSetRecord, RestrictionGravitySewer) == 117456);
static_assert(offsetof(ParSetRecord, RestrictionForceMain) == 117464);
static_assert(offsetof(ParSetRecord, EqAlk) == 117472);
static_assert(offsetof(ParSetRecord, sigmaConc) == 117480);
static_assert(offsetof(ParSetRecord, Age) == 117488);
static_assert(offsetof(ParSetRecord, UnitsLength) == 117496);
static_assert(offsetof(ParSetRecord, UnitsPipedim) == 117504);
static_assert(offsetof(ParSetRecord, UnitsLinkdim) == 117512);
static_assert(offsetof(ParSetRecord, UnitsSlope) == 117520);
static_assert(offsetof(ParSetRecord, UnitsLevel) == 117528);
static_assert(offsetof(ParSetRecord, UnitsHead) == 117536);
static_assert(offsetof(ParSetRecord, UnitsXY) == 117544);
static_assert(offsetof(ParSetRecord, UnitsFlow) == 117552);
static_assert(offsetof(ParSetRecord, UnitsAirFlow) == 117560);
static_assert(offsetof(ParSetRecord, UnitsGasP) == 117568);
static_assert(offsetof(ParSetRecord, UnitsRoughness) == 117576);
static_assert(offsetof(ParSetRecord, UnitNoLength) == 117587);
static_assert(offsetof(ParSetRecord, UnitNoPipedim) == 117588);
static_assert(offsetof(ParSetRecord, UnitNoLinkdim) == 117589);
static_assert(offsetof(ParSetRecord, UnitNoSlope) == 117590);
static_assert(offsetof(ParSetRecord, UnitNoLevel) == 117591);
static_assert(offsetof(ParSetRecord, UnitNoHead) == 117592);
static_assert(offsetof(ParSetRecord, UnitNoXY) == 117593);
static_assert(offsetof(ParSetRecord, UnitNoFlow) == 117594);
static_assert(offsetof(ParSetRecord, UnitNoRoughness) == 117595);
static_assert(offsetof(ParSetRecord, UnitNoGasP) == 117596);
static_assert(offsetof(ParSetRecord, UnitLengthUnit) == 117597);
static_assert(offsetof(ParSetRecord, UnitPipedimUnit) == 117608);
static_assert(offsetof(ParSetRecord, UnitLinkDimUnit) == 117619);
static_assert(offsetof(ParSetRecord, UnitSlopeUnit) == 117630);
static_assert(offsetof(ParSetRecord, UnitLevelUnit) == 117641);
static_assert(offsetof(ParSetRecord, UnitHeadUnit) == 117652);
static_assert(offsetof(ParSetRecord, UnitXYUnit) == 117663);
static_assert(offsetof(ParSetRecord, UnitFlowUnit) == 117674);
static_assert(offsetof(ParSetRecord, UnitSpareUnit) == 117685);
static_assert(offsetof(ParSetRecord, UnitRoughnessUnit) == 117696);
static_assert(offsetof(ParSetRecord, UnitGasPUnit) == 117707);
static_assert(offsetof(ParSetRecord, m_gap117718) == 117718);
static_assert(offsetof(ParSetRecord, LinkUnitsDi) == 117720);
static_assert(offsetof(ParSetRecord, LinkUnitsWidth) == 117728);
static_assert(offsetof(ParSetRecord, LinkUnitsHeight) == 117736);
static_assert(offsetof(ParSetRecord, LinkUnitsRoughness) == 117744);
static_assert(offsetof(ParSetRecord, LinkUnitsEqRoughness) == 117752);
static_assert(offsetof(ParSetRecord, LinkUnitsSlope) == 117760);
static_assert(offsetof(ParSetRecord, LinkUnitsLength) == 117768);
static_assert(offsetof(ParSetRecord, LinkUnitsLinkInvert) == 117776);
static_assert(offsetof(ParSetRecord, LinkUnitsLinkDi) == 117784);
static_assert(offsetof(ParSetRecord, LinkUnitsUpZ) == 117792);
static_assert(offsetof(ParSetRecord, LinkUnitsDwZ) == 117800);
static_assert(offsetof(ParSetRecord, LinkUnitsUpMhZ) == 117808);
static_assert(offsetof(ParSetRecord, LinkUnitsDwMhZ) == 117816);
static_assert(offsetof(ParSetRecord, LinkUnitsUpX) == 117824);
static_assert(offsetof(ParSetRecord, LinkUnitsUpY) == 117832);
static_assert(offsetof(ParSetRecord, LinkUnitsDwX) == 117840);
static_assert(offsetof(ParSetRecord, LinkUnitsDwY) == 117848);
static_assert(offsetof(ParSetRecord, LinkUnitsEqAlk) == 117856);
static_assert(offsetof(ParSetRecord, LinkUnitsChamberY) == 117864);
static_assert(offsetof(ParSetRecord, LinkUnitsChamberKLa) == 117872);
static_assert(offsetof(ParSetRecord, LinkUnitsAge) == 117880);
static_assert(offsetof(ParSetRecord, IniHours) == 117888);
static_assert(offsetof(ParSetRecord, m_gap117890) == 117890);
static_assert(offsetof(ParSetRecord, DefaultSlope) == 117896);
static_assert(offsetof(ParSetRecord, DefaultRoughness) == 117904);
static_assert(offsetof(ParSetRecord, MaxRoughness) == 117912);
static_assert(offsetof(ParSetRecord, DefaultPipeMaterial) == 117920);
static_assert(offsetof(ParSetRecord, DefaultPipeShape) == 117971);
static_assert(offsetof(ParSetRecord, m_gap118022) == 118022);
static_assert(offsetof(ParSetRecord, DefaultOvFlwElevation) == 118024);
static_assert(offsetof(ParSetRecord, dtChamber) == 118032);
static_assert(offsetof(ParSetRecord, NodeSeriesMarksFontSize) == 118040);
static_assert(offsetof(ParSetRecord, PipeNameSeriesMarksFontSize) == 118044);
static_assert(offsetof(ParSetRecord, PipeFlowSeriesMarksFontSize) == 118048);
static_assert(offsetof(ParSetRecord, PipeFlowSeriesMarksDecimals) == 118052);
static_assert(offsetof(ParSetRecord, OutGasSeriesMarksFontSize) == 118056);
static_assert(offsetof(ParSetRecord, OutGasSeriesMarksDecimals) == 118060);
static_assert(offsetof(ParSetRecord, xyCalloutMarkSize) == 118064);
static_assert(offsetof(ParSetRecord, NodeCalloutMarkSize) == 118068);
static_assert(offsetof(ParSetRecord, GasEqCalloutMarkSize) == 118072);
static_assert(offsetof(ParSetRecord, HydJumpMarkSize) == 118076);
static_assert(offsetof(ParSetRecord, AxisLableFontSize) == 118080);
static_assert(offsetof(ParSetRecord, AxisTitleFontSize) == 118084);
static_assert(offsetof(ParSetRecord, xyCalloutMarkShape) == 118088);
static_assert(offsetof(ParSetRecord, NodeCalloutMarkShape) == 118089);
static_assert(offsetof(ParSetRecord, GasEqCalloutMarkShape) == 118090);
static_assert(offsetof(ParSetRecord, HydJumpMarkShape) == 118091);
static_assert(offsetof(ParSetRecord, MaxDistanceShowXY) == 118092);
static_assert(offsetof(ParSetRecord, BWgraphThreshold) == 118096);
static_assert(offsetof(ParSetRecord, DiurnalSimShow) == 118104);
static_assert(offsetof(ParSetRecord, m_gap118105) == 118105);
static_assert(offsetof(ParSetRecord, DiurnalSimShowTimeStep) == 118106);
static_assert(offsetof(ParSetRecord, TracerName) == 118108);
static_assert(offsetof(ParSetRecord, TracerHenrysConstUnit) == 118364);
static_assert(offsetof(ParSetRecord, m_gap118365) == 118365);
static_assert(offsetof(ParSetRecord, TracerHenrysConst) == 118368);
static_assert(offsetof(ParSetRecord, TracerHenrysKappa) == 118376);
static_assert(offsetof(ParSetRecord, TracerMolarWeight) == 118384);
static_assert(offsetof(ParSetRecord, TracerDiffWater) == 118392);
static_assert(offsetof(ParSetRecord, TracerDiffGas) == 118400);
static_assert(offsetof(ParSetRecord, TracerFirstW) == 118408);
static_assert(offsetof(ParSetRecord, TracerFirstG) == 118416);
static_assert(offsetof(ParSetRecord, KspMgOH2) == 118424);
static_assert(offsetof(ParSetRecord, LossToFailRatio) == 118432);
static_assert(offsetof(ParSetRecord, LossToFailMax) == 118440);
static_assert(offsetof(ParSetRecord, PeakCorrFactor) == 118448);
static_assert(offsetof(ParSetRecord, NorthSouth) == 118456);
static_assert(offsetof(ParSetRecord, m_gap118458) == 118458);
static_assert(offsetof(ParSetRecord, CentralMeridian) == 118460);
static_assert(offsetof(ParSetRecord, Northing) == 118464);
static_assert(offsetof(ParSetRecord, Easting) == 118472);
static_assert(offsetof(ParSetRecord, Rotation) == 118480);
static_assert(offsetof(ParSetRecord, Scaling) == 118488);
static_assert(offsetof(ParSetRecord, EarthRadius) == 118496);
static_assert(offsetof(ParSetRecord, Node1x) == 118504);
static_assert(offsetof(ParSetRecord, Node2x) == 118512);
static_assert(offsetof(ParSetRecord, Node1y) == 118520);
static_assert(offsetof(ParSetRecord, Node2y) == 118528);
static_assert(offsetof(ParSetRecord, Node1Long) == 118536);
static_assert(offsetof(ParSetRecord, Node2Long) == 118544);
static_assert(offsetof(ParSetRecord, Node1Lat) == 118552);
static_assert(offsetof(ParSetRecord, Node2Lat) == 118560);
static_assert(offsetof(ParSetRecord, Node1LongCalc) == 118568);
static_assert(offsetof(ParSetRecord, Node2LongCalc) == 118576);
static_assert(offsetof(ParSetRecord, Node1LatCalc) == 118584);
static_assert(offsetof(ParSetRecord, Node2LatCalc) == 118592);
static_assert(offsetof(ParSetRecord, VentAreaNoInflow) == 118600);
static_assert(offsetof(ParSetRecord, VentAreaInflow) == 118608);
static_assert(offsetof(ParSetRecord, VentAreaInflowFactor) == 118616);
static_assert(offsetof(ParSetRecord, VentAreaUpGravity) == 118624);
static_assert(offsetof(ParSetRecord, VentAreaUpGravityFactor) == 118632);
static_assert(offsetof(ParSetRecord, VentAreaUpForceMain) == 118640);
static_assert(offsetof(ParSetRecord, VentElevationOffset) == 118648);
static_assert(offsetof(ParSetRecord, VentCd) == 118656);
static_assert(offsetof(ParSetRecord, VentPatm) == 118664);
static_assert(offsetof(ParSetRecord, VentInflowMode) == 118672);
static_assert(offsetof(ParSetRecord, VentUpGravityMode) == 118673);
static_assert(offsetof(ParSetRecord, m_gap118674) == 118674);
static_assert(offsetof(ParSetRecord, BreakOutAfterResTime) == 118676);
static_assert(offsetof(ParSetRecord, Override_kCorr) == 118680);
static_assert(offsetof(ParSetRecord, m_gap118681) == 118681);
static_assert(offsetof(ParSetRecord, Override_kCorrValue) == 118688);
static_assert(offsetof(ParSetRecord, DoCH4) == 118696);
static_assert(offsetof(ParSetRecord, UseBash) == 118697);
static_assert(offsetof(ParSetRecord, DopH) == 118698);
static_assert(offsetof(ParSetRecord, m_gap118699) == 118699);

// The type under another name, because the global record below takes its name.
using ParSetRecordT = ParSetRecord;

// The global record (one per process), zero-filled at start-up.
// A member of the live model data (see model/Globals.h), so that it is set
// aside and put back with the rest of the model.
extern ParSetRecordT& ParSetRecord;

// Size of a parameter file: exactly one record.
inline constexpr std::size_t kParSetFileSize = sizeof(ParSetRecordT);

} // namespace corvane::model
