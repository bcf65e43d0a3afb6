/*
 * Fills the global ParSetRecord with factory values: the general parameter table, settings,
 * air-flow and tracer defaults, unit factors, and the wastewater presets. Strength presets gather
 * their differing numbers in a StrengthPreset, and applyStrengthPreset writes them into fixed
 * entry indexes. SetDisplayUnits turns the stored unit codes into factors and labels, so every
 * function that changes a code calls it afterwards. setFactoryParameterSet starts from a blank
 * record and runs the general parameters before the settings, so the settings' unit codes and
 * chamber step are the ones that stand.
 */
#include "model/ParSetDefaults.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <utility>

#include "base/FileIO.h"
#include "model/CurrentProjectRecord.h"
#include "model/ParSetRecord.h"
#include "model/ParameterTable.h"

namespace corvane::model {

namespace {

// Unchecked index into Entries, so k must lie in 0..298 (kParameterCount).
ParameterEntry& entry(int k) { return ParSetRecord.Entries[static_cast<std::size_t>(k)]; }

// Mean := v, then StDev := stDevFactor * Mean (bounds keep their values).
void setMeanScaled(int k, double v, double stDevFactor) {
    entry(k).Mean = v;
    // StDev is computed from the Mean just stored, e.g. v = 250 with factor 0.3 gives StDev 75.
    entry(k).StDev = stDevFactor * entry(k).Mean;
}

// Leaves StDev, Min and Max as they were.
void setMeanOnly(int k, double v) { entry(k).Mean = v; }

// The numbers in which the five strength presets differ. The COD components of
// "Medium" are rounded values; the others are the total COD times fixed fractions.
struct StrengthPreset {
    double temperature;   // 71
    double pH;            // 204
    double oxygen;        // 168
    double sulfide;       // 172
    double totalCOD;      // sum of 163..165 and 177..185
    double xHw;           // 177
    double xHsulf;        // 178
    double xHferm;        // 179
    double sF;            // 163
    double sA;            // 164
    double xSf;           // 182
    double xSm;           // 183
    double xSs;           // 184
    double xSi;           // 185
    double sulfate;       // 171
    double carbonate;     // 200
    double kH2S;          // 43
    double kSFfFerm;      // 34
    double kSFwFerm;      // 35
    double khf;           // 16
    double xHwStDevFactor; // 0.35 in "Medium low", otherwise 0.3
    bool setSH2StDev;     // "High" and "Medium high" also set StDev of 165
};

// COD components as fractions of the total.
StrengthPreset fractionPreset(double totalCOD, double fracXSm, double fracXHsulf, double fracXHferm) {
    // Value-initialised, so any field a caller does not set is 0 or false.
    StrengthPreset p{};
    p.totalCOD = totalCOD;
    // The fixed fractions plus the three given ones sum to 1, e.g. total 1000 with 0.27, 0.005,
    // 0.005 gives 50, 50, 20, 250, 270, 325, 25, 5 and 5, which add up to 1000 again.
    p.xHw = 0.05 * totalCOD;
    p.sF = 0.05 * totalCOD;
    p.sA = 0.02 * totalCOD;
    p.xSf = 0.25 * totalCOD;
    p.xSm = fracXSm * totalCOD;
    p.xSs = 0.325 * totalCOD;
    p.xSi = 0.025 * totalCOD;
    p.xHsulf = fracXHsulf * totalCOD;
    p.xHferm = fracXHferm * totalCOD;
    p.xHwStDevFactor = 0.3;
    return p;
}

// Overwrites the wastewater entries listed below and the methane entries 88..91; entries it does
// not name keep their values.
void applyStrengthPreset(const StrengthPreset& p) {
    constexpr double kFactor = 0.3;

    entry(71).Mean = p.temperature;
    entry(71).StDev = 2;

    entry(204).Mean = p.pH;
    entry(204).StDev = 1;
    entry(204).Min = 6;
    entry(204).Max = 9;

    setMeanOnly(168, p.oxygen);
    setMeanOnly(172, p.sulfide);

    setMeanScaled(177, p.xHw, p.xHwStDevFactor);
    setMeanScaled(178, p.xHsulf, kFactor);
    setMeanScaled(179, p.xHferm, kFactor);
    setMeanScaled(180, 0, kFactor);
    setMeanScaled(181, 0, kFactor);
    setMeanScaled(163, p.sF, kFactor);
    setMeanScaled(164, p.sA, kFactor);
    // Without the flag only the Mean of 165 is zeroed and its previous StDev stays.
    if (p.setSH2StDev)
        setMeanScaled(165, 0, kFactor);
    else
        setMeanOnly(165, 0);
    setMeanScaled(182, p.xSf, kFactor);
    setMeanScaled(183, p.xSm, kFactor);
    setMeanScaled(184, p.xSs, kFactor);
    setMeanScaled(185, p.xSi, kFactor);
    setMeanScaled(171, p.sulfate, kFactor);

    // Buffer systems: carbonate as given, the others in proportion to the COD.
    setMeanScaled(200, p.carbonate, 0.5);
    // The buffer means scale with the total COD, e.g. 675 gives 3.8e-6 * 675 = 2.565e-3 with StDev
    // half of that.
    setMeanScaled(201, 3.8e-6 * p.totalCOD, 0.5);
    setMeanScaled(202, 4.2e-6 * p.totalCOD, 0.5);
    setMeanScaled(203, 2.3e-7 * p.totalCOD, 0.5);

    setMeanScaled(43, p.kH2S, kFactor);
    setMeanScaled(34, p.kSFfFerm, kFactor);
    setMeanScaled(35, p.kSFwFerm, kFactor);
    // Must follow the setting of 34 and 35 because it reads their new Means, e.g. kSFfFerm 30
    // gives entry 37 a Mean of 3 and StDev of 0.9.
    setMeanScaled(37, 0.1 * entry(34).Mean, kFactor);
    setMeanScaled(36, 0.1 * entry(35).Mean, kFactor);
    setMeanScaled(16, p.khf, kFactor);

    // Methane formation only when methane processes are on; the spread and the
    // bounds follow the value.
    const bool ch4 = ParSetRecord.DoCH4;
    const double methane[4] = {0.5, 2, 0.2, 1};
    for (int i = 0; i < 4; ++i) {
        ParameterEntry& e = entry(88 + i);
        // With DoCH4 set, entry 88 gets Mean 0.5, StDev 0.05, Min 0.005 and Max 5; without it all
        // four fields of entries 88..91 become 0.
        e.Mean = ch4 ? methane[i] : 0;
        e.StDev = 0.1 * e.Mean;
        e.Min = 0.01 * e.Mean;
        e.Max = 10 * e.Mean;
    }
}

void setUnitGroup(std::uint8_t code, double& factor, base::ShortStr<10>& label,
                  std::initializer_list<std::pair<double, const char*>> codes) {
    // A code past the end of the list leaves factor and label untouched, e.g. flow code 5 with
    // five choices.
    if (code >= codes.size()) return;
    const auto& choice = *(codes.begin() + code);
    factor = choice.first;
    label.assignUtf8(choice.second);
}

} // namespace

void SetGeneralSettingsDefaults() {
    ParSetRecordT& r = ParSetRecord;
    r.IniHours = 12;
    r.UnitNoLength = 0;
    r.UnitNoPipedim = 0;
    r.UnitNoLinkdim = 0;
    r.UnitNoSlope = 0;
    r.UnitNoLevel = 0;
    r.UnitNoHead = 0;
    r.UnitNoXY = 0;
    r.UnitNoFlow = 0;
    // Resets every stored unit code except UnitNoGasP, so SetDisplayUnits below gives factor 1 and
    // metric labels, with roughness as "Sand" in "m".
    r.UnitNoRoughness = 0; // the gas-pressure choice keeps its value
    SetDisplayUnits();

    r.DefaultSlope = 0.0005;
    r.DefaultRoughness = kFactoryDefaultRoughness;
    r.MaxRoughness = kFactoryMaxRoughness;
    r.DefaultPipeMaterial = "UNKN";
    r.DefaultPipeShape = "CIRC";
    r.DefaultOvFlwElevation = 0.1;

    // Forget a last project whose file is gone (in memory only).
    if (!base::fileExists(CurrentProjectRecord.ProjectFile.utf8())) CurrentProjectRecord.ProjectFile = "";

    r.ForceFixedScales = false;
    r.YScaleGraphMax = 0;
    r.YScaleGraphMin = 0;
    r.RestrictionGravitySewer = 10;
    r.RestrictionForceMain = 10;
    r.BreakOutAfterResTime = 604800; // seven days

    // Dissociation constants as powers of ten (0 where a system has none).
    auto& k = r.DissociationConsts;
    // Zeroes all 24 constants first, so every slot not set below stays 0 for systems without a
    // second or third constant.
    k = {};
    k[0][kCarbonicAcid] = std::pow(10.0, -6.38);
    k[1][kCarbonicAcid] = std::pow(10.0, -10.32);
    k[0][kAceticAcid] = std::pow(10.0, -4.76);
    k[0][kHydrogenSulfide] = std::pow(10.0, -7.05);
    k[1][kHydrogenSulfide] = std::pow(10.0, -14.0);
    k[0][kPhosphate] = std::pow(10.0, -2.12);
    k[1][kPhosphate] = std::pow(10.0, -7.21);
    k[2][kPhosphate] = std::pow(10.0, -12.67);
    k[0][kAmmonia] = std::pow(10.0, -9.21);
    k[0][kAminoGroups] = std::pow(10.0, -9.5);
    k[0][kSulfuricAcid] = std::pow(10.0, -1.92);
    // The only exponent above zero, giving a constant of about 20.
    k[0][kNitricAcid] = std::pow(10.0, 1.3);

    r.KspMgOH2 = 5.61e-12;
    // One second expressed in days, the unit of dtChamber.
    r.dtChamber = 1.0 / 86400;
    r.LossToFailRatio = 0.075;
    r.LossToFailMax = 50;
    r.PeakCorrFactor = 2;
    SetAirFlowDefaults();
}

void SetAirFlowDefaults() {
    constexpr double pi = std::numbers::pi;
    ParSetRecordT& r = ParSetRecord;
    // Two circular openings of radius 0.005 m, about 1.571e-4 square metres; the area below is a
    // circle of radius 0.05 m, about 7.854e-3.
    r.VentAreaNoInflow = 2 * pi * 0.005 * 0.005;
    r.VentAreaInflow = pi * 0.05 * 0.05;
    r.VentAreaInflowFactor = 5;
    r.VentAreaUpGravity = pi * 0.1 * 0.1;
    r.VentAreaUpGravityFactor = 0.5;
    r.VentAreaUpForceMain = pi * 0.1 * 0.1;
    r.VentElevationOffset = 2;
    r.VentCd = 0.61;
    r.VentPatm = 101325;
    r.VentInflowMode = 0;    // fixed
    r.VentUpGravityMode = 1; // proportional
}

void SetDefaultTracer() {
    ParSetRecordT& r = ParSetRecord;
    r.TracerName = "Ethanol";
    r.TracerHenrysConstUnit = 3; // H'px, atm
    r.TracerHenrysConst = 0.28;
    r.TracerHenrysKappa = 6500;
    r.TracerMolarWeight = 46;
    r.TracerDiffWater = 0.0000122;
    r.TracerDiffGas = 0.115;
    r.TracerFirstW = 0;
    r.TracerFirstG = 0;
}

void SetDisplayUnits() {
    ParSetRecordT& r = ParSetRecord;
    // The inch is 0.0254001 m here; stored files and results rely on it.
    constexpr double kInch = 0.0254001;
    constexpr double kFoot = 0.3048;
    // Each group picks its pair by the stored code, e.g. length code 1 gives factor 0.3048 and
    // label "ft".
    setUnitGroup(r.UnitNoLength, r.UnitsLength, r.UnitLengthUnit, {{1, "m"}, {kFoot, "ft"}});
    setUnitGroup(r.UnitNoPipedim, r.UnitsPipedim, r.UnitPipedimUnit,
                 {{1, "m"}, {0.001, "mm"}, {kInch, "in"}, {kFoot, "ft"}});
    setUnitGroup(r.UnitNoLinkdim, r.UnitsLinkdim, r.UnitLinkDimUnit,
                 {{1, "m"}, {0.001, "mm"}, {kInch, "in"}, {kFoot, "ft"}});
    setUnitGroup(r.UnitNoSlope, r.UnitsSlope, r.UnitSlopeUnit, {{1, "m/m"}, {0.01, "%"}});
    setUnitGroup(r.UnitNoLevel, r.UnitsLevel, r.UnitLevelUnit, {{1, "m"}, {kFoot, "ft"}});
    setUnitGroup(r.UnitNoXY, r.UnitsXY, r.UnitXYUnit, {{1, "m"}, {kFoot, "ft"}});
    // Code 4 selects 0.043812636 with "MGD"; codes 5 and above leave the flow factor and label as
    // they were.
    setUnitGroup(r.UnitNoFlow, r.UnitsFlow, r.UnitFlowUnit,
                 {{1, "m³/s"}, {1.0 / 3600, "m³/h"}, {1.0 / 86400, "m³/d"}, {0.001, "L/s"}, {0.043812636, "MGD"}});
    // Roughness has no factor: the readers convert by the code.
    static constexpr const char* kRoughnessKinds[] = {"Sand", "Sand", "Manning-M", "Manning-n"};
    static constexpr const char* kRoughnessLabels[] = {"m", "mm", "-", "-"};
    // Codes 0 and 1 both mean sand roughness and differ only in the label; codes 4 and above
    // change nothing.
    if (r.UnitNoRoughness < 4) {
        r.UnitsRoughness = kRoughnessKinds[r.UnitNoRoughness];
        r.UnitRoughnessUnit = kRoughnessLabels[r.UnitNoRoughness];
    }
    setUnitGroup(r.UnitNoHead, r.UnitsHead, r.UnitHeadUnit, {{1, "m"}, {kFoot, "ft"}});
    // Only code 0 exists for gas pressure, so any other stored code keeps the earlier factor and
    // label.
    setUnitGroup(r.UnitNoGasP, r.UnitsGasP, r.UnitGasPUnit, {{1, "Pa"}});
}

void ApplyHighPreset() {
    // The two zero-total presets below use the same fractions with no heterotrophs for sulfide or
    // fermentation.
    StrengthPreset p = fractionPreset(1000, 0.27, 0.005, 0.005);
    p.temperature = 35;
    p.pH = 7.2;
    p.oxygen = 0;
    p.sulfide = 0.5;
    p.sulfate = 50;
    p.carbonate = 0.002;
    p.kH2S = 35;
    p.kSFfFerm = 50;
    p.kSFwFerm = 2.5;
    p.khf = 6;
    p.setSH2StDev = true;
    applyStrengthPreset(p);
}

void ApplyMediumHighPreset() {
    StrengthPreset p = fractionPreset(800, 0.275, 0.003, 0.002);
    p.temperature = 28;
    p.pH = 7.4;
    p.oxygen = 0;
    p.sulfide = 0.5;
    p.sulfate = 40;
    p.carbonate = 0.0025;
    p.kH2S = 25;
    p.kSFfFerm = 40;
    p.kSFwFerm = 1.5;
    p.khf = 5;
    p.setSH2StDev = true;
    applyStrengthPreset(p);
}

void ApplyMediumPreset() {
    // Components given directly; they sum to 675, the total used for the buffer systems.
    StrengthPreset p{};
    p.temperature = 22;
    p.pH = 7.8;
    p.oxygen = 2;
    p.sulfide = 0;
    p.totalCOD = 675;
    p.xHw = 34;
    p.xHsulf = 0;
    p.xHferm = 0;
    p.sF = 35;
    p.sA = 12;
    p.xSf = 169;
    p.xSm = 190;
    p.xSs = 220;
    p.xSi = 15;
    p.sulfate = 30;
    p.carbonate = 0.003;
    p.kH2S = 15;
    p.kSFfFerm = 30;
    p.kSFwFerm = 1;
    p.khf = 4;
    // Set explicitly because this preset does not go through fractionPreset.
    p.xHwStDevFactor = 0.3;
    p.setSH2StDev = false;
    applyStrengthPreset(p);
}

void ApplyMediumLowPreset() {
    StrengthPreset p = fractionPreset(500, 0.28, 0, 0);
    p.temperature = 20;
    p.pH = 8.0;
    p.oxygen = 2;
    p.sulfide = 0;
    p.sulfate = 20;
    p.carbonate = 0.003;
    p.kH2S = 10;
    p.kSFfFerm = 20;
    p.kSFwFerm = 0.7;
    p.khf = 3;
    // Changes only the StDev of entry 177: Mean 25 gives 8.75 instead of 7.5.
    p.xHwStDevFactor = 0.35;
    p.setSH2StDev = false;
    applyStrengthPreset(p);
}

void ApplyLowPreset() {
    StrengthPreset p = fractionPreset(300, 0.28, 0, 0);
    p.temperature = 18;
    p.pH = 8.2;
    p.oxygen = 2;
    p.sulfide = 0;
    p.sulfate = 20;
    p.carbonate = 0.004;
    p.kH2S = 6;
    p.kSFfFerm = 10;
    p.kSFwFerm = 0.5;
    p.khf = 2;
    p.setSH2StDev = false;
    applyStrengthPreset(p);
}

void ApplySiteAPreset() {
    // Unlike the strength presets this leaves entries 16, 34..37, 165, 178..181 and 88..91
    // unchanged.
    entry(71).Mean = 22.8;
    entry(71).StDev = 1.5;
    entry(204).Mean = 7.446;
    entry(204).StDev = 1;
    entry(204).Min = 6;
    entry(204).Max = 9;
    setMeanOnly(168, 0);
    setMeanOnly(169, 0);
    setMeanOnly(172, 0);
    setMeanScaled(177, 36, 0.3);
    setMeanScaled(163, 36, 0.3);
    setMeanScaled(164, 0, 0.3);
    setMeanScaled(182, 181, 0.3);
    setMeanScaled(183, 216, 0.3);
    setMeanScaled(184, 252, 0.3);
    setMeanScaled(185, 0, 0.3);
    // Only the spread changes here; the Means of 205 and 206 keep their values.
    entry(205).StDev = 0.2;
    entry(206).StDev = 0.3;
    entry(171).Mean = 28;
    entry(171).StDev = 11;
    setMeanScaled(197, 3000, 0.5);
    // Max is three times the Mean, here 9000, while StDev is 1500.
    entry(197).Max = 3 * entry(197).Mean;
    setMeanScaled(200, 0.002, 0.5);
    setMeanScaled(201, 0.0037, 0.5);
    setMeanScaled(202, 0.0012, 0.5);
    setMeanScaled(203, 0.00035, 0.5);
    entry(43).Mean = 28;
    entry(43).StDev = 10;
    setMeanOnly(125, 1.05);
    setMeanOnly(4, 0.11);
    setMeanScaled(132, 17.13, 0.25);
    setMeanOnly(144, 5);
    setMeanScaled(56, 0.00015, 0.25);
    setMeanScaled(59, 0.00001, 0.25);
    setMeanScaled(162, 0.00105, 0.25);

    // US customary units of the data files.
    ParSetRecordT& r = ParSetRecord;
    // The codes only take effect through SetDisplayUnits at the end; length code 1 and flow code
    // 4, for example, give the factors 0.3048 and 0.043812636.
    r.UnitNoLength = 1;    // ft
    r.UnitNoPipedim = 2;   // in
    r.UnitNoLinkdim = 3;   // ft
    r.UnitNoSlope = 1;     // %
    r.UnitNoLevel = 1;     // ft
    r.UnitNoHead = 1;      // ft
    r.UnitNoXY = 1;        // ft
    r.UnitNoFlow = 4;      // MGD
    r.UnitNoRoughness = 3; // Manning n
    SetDisplayUnits();
}

void FixAllDistributions() {
    // Distributions of entries 119 and 120 are left as they are.
    for (int k = 0; k < kParameterCount; ++k)
        if (k != 119 && k != 120) entry(k).Distribution = "Fixed";
}

void SetDefaultDistributions() {
    // Entries with an empty distribution in the table keep their current distribution.
    for (const ParameterDefault& d : parameterTable())
        if (!d.distribution.empty()) entry(d.index).Distribution = d.distribution;
}

void SetGeneralDefaultParameters() {
    ParSetRecordT& r = ParSetRecord;
    // 1. The parameter table, distributions excepted.
    for (const ParameterDefault& d : parameterTable()) {
        ParameterEntry& e = entry(d.index);
        e.Mean = d.mean;
        e.StDev = d.stDev;
        e.Min = d.min;
        e.Max = d.max;
        e.Description.assignUtf8(d.description);
        e.Unit.assignUtf8(d.unit);
        // The table's decimals are narrowed to a byte.
        e.Decimals = static_cast<std::uint8_t>(d.decimals);
    }
    // 2.
    r.EqAlk = 0.2;
    r.sigmaConc = 2400000;
    r.Age = 2.0; // 1 January 1900
    // 3.
    SetDisplayUnits();
    // 4.
    r.fXIIXSf = 0.1;
    r.fSIISF = 1.0;
    r.fSIISA = 0.1;
    r.fSIISH2 = 0.5;
    r.dtChamber = 1.0 / 86400;
    // 5. Display settings.
    r.NodeSeriesMarksFontSize = 8;
    r.PipeNameSeriesMarksFontSize = 8;
    r.PipeFlowSeriesMarksFontSize = 8;
    r.PipeFlowSeriesMarksDecimals = 2;
    r.OutGasSeriesMarksFontSize = 8;
    r.OutGasSeriesMarksDecimals = 2;
    r.xyCalloutMarkSize = 2;
    r.NodeCalloutMarkSize = 3;
    r.GasEqCalloutMarkSize = 3;
    r.HydJumpMarkSize = 3;
    r.AxisLableFontSize = 8;
    r.AxisTitleFontSize = 8;
    r.xyCalloutMarkShape = 0;
    r.NodeCalloutMarkShape = 0;
    r.GasEqCalloutMarkShape = 0;
    r.HydJumpMarkShape = 1; // circle
    r.MaxDistanceShowXY = 100;
    r.BWgraphThreshold = 1.5;
    r.DiurnalSimShow = 0;
    r.DiurnalSimShowTimeStep = 24;
    // 6.
    SetDefaultTracer();
    // 7. The preset reads DoCH4 as the caller left it; it is cleared only in step 10.
    ApplyMediumPreset();
    // 8.
    FixAllDistributions();
    // 9. Georeference.
    r.NorthSouth = u'N';
    r.CentralMeridian = 0;
    r.Northing = 0;
    r.Easting = 0;
    r.Rotation = 0;
    r.Scaling = 1;
    r.EarthRadius = 6371000;
    r.Node1x = r.Node2x = 0;
    r.Node1y = r.Node2y = 0;
    r.Node1Long = r.Node2Long = 0;
    r.Node1Lat = r.Node2Lat = 0;
    r.Node1LongCalc = r.Node2LongCalc = 0;
    r.Node1LatCalc = r.Node2LatCalc = 0;
    // 10.
    r.Override_kCorr = false;
    r.Override_kCorrValue = 0.5;
    // Cleared after ApplyMediumPreset has already used its earlier value for entries 88..91.
    r.DoCH4 = false;
    r.UseBash = true;
    r.DopH = true;
}

void setFactoryParameterSet() {
    // From a blank record, so nothing of an earlier parameter set survives in
    // the fields and gaps the defaults do not set.
    ParSetRecord = ParSetRecordT{};
    // Runs before the settings so that SetGeneralSettingsDefaults' unit codes and SetDisplayUnits
    // call decide the final unit factors.
    SetGeneralDefaultParameters();
    SetGeneralSettingsDefaults();
    FixAllDistributions();
}

} // namespace corvane::model
