/*
 * Tests the parameter-set default operations that all write the one global ParSetRecord:
 * display-unit mapping, general settings, air-flow and tracer defaults, the five strength presets,
 * a site preset, the distribution switches, and the factory parameter file written by the cvtool
 * program. Because every operation works on shared globals, each test rebuilds ParSetRecord itself
 * before calling anything. Fields are first seeded with sentinels, 42 or "old", so a field an
 * operation left alone shows up as unchanged. Parameter entries are addressed by their index in
 * Entries, and the expected values are kept in tables of cases that one loop checks.
 */
#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "model/CurrentProjectRecord.h"
#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "support/TempDir.h"

using namespace corvane;
using namespace corvane::model;
using corvane::testing::TempDir;

namespace {

// Gives a mutable reference into the global record, so a test can both seed an entry and read back
// what an operation wrote there; the int index is converted once here for all the tables below.
ParameterEntry& entry(int k) { return ParSetRecord.Entries[static_cast<std::size_t>(k)]; }

// Four distinct negative values, none of which any preset writes: a field still holding its
// sentinel was not touched, and a value moved into the wrong column shows up as the wrong
// sentinel.
constexpr double kSentinelMean = -7, kSentinelSd = -8, kSentinelMin = -9, kSentinelMax = -10;

// Every entry holds the sentinels, so that an untouched field shows.
void fillSentinels() {
    // The whole record is reset first, so fields outside Entries start from zero and only the four
    // numeric columns carry sentinels.
    ParSetRecord = ParSetRecordT{};
    for (ParameterEntry& e : ParSetRecord.Entries) {
        e.Mean = kSentinelMean;
        e.StDev = kSentinelSd;
        e.Min = kSentinelMin;
        e.Max = kSentinelMax;
    }
}

void expectRel(double actual, double expected, const std::string& what) {
    // The tolerance is relative for values above 1 and absolute below: expected 1000 allows 1e-9,
    // expected 0.002 allows 1e-12. This absorbs rounding in products such as 0.3 * mean.
    EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << what;
}

} // namespace

// ---- Display units ---------------------------------------------------------------

struct UnitGroup {
    // Member pointers to a group's code, factor and label let one loop set and check any of the
    // nine unit groups the same way.
    const char* name;
    std::uint8_t ParSetRecordT::*code;
    double ParSetRecordT::*factor;
    base::ShortStr<10> ParSetRecordT::*label;
};

struct UnitCase {
    UnitGroup group;
    int code;
    double factor;     // expected; NAN: left unchanged
    const char* label; // expected (UTF-8); nullptr: left unchanged
};

TEST(SetDisplayUnits, EachGroupMapsItsCodesAndLeavesOthersAlone) {
    const UnitGroup length{"length", &ParSetRecordT::UnitNoLength, &ParSetRecordT::UnitsLength, &ParSetRecordT::UnitLengthUnit};
    const UnitGroup pipedim{"pipedim", &ParSetRecordT::UnitNoPipedim, &ParSetRecordT::UnitsPipedim, &ParSetRecordT::UnitPipedimUnit};
    const UnitGroup linkdim{"linkdim", &ParSetRecordT::UnitNoLinkdim, &ParSetRecordT::UnitsLinkdim, &ParSetRecordT::UnitLinkDimUnit};
    const UnitGroup slope{"slope", &ParSetRecordT::UnitNoSlope, &ParSetRecordT::UnitsSlope, &ParSetRecordT::UnitSlopeUnit};
    const UnitGroup level{"level", &ParSetRecordT::UnitNoLevel, &ParSetRecordT::UnitsLevel, &ParSetRecordT::UnitLevelUnit};
    const UnitGroup head{"head", &ParSetRecordT::UnitNoHead, &ParSetRecordT::UnitsHead, &ParSetRecordT::UnitHeadUnit};
    const UnitGroup xy{"xy", &ParSetRecordT::UnitNoXY, &ParSetRecordT::UnitsXY, &ParSetRecordT::UnitXYUnit};
    const UnitGroup flow{"flow", &ParSetRecordT::UnitNoFlow, &ParSetRecordT::UnitsFlow, &ParSetRecordT::UnitFlowUnit};
    const UnitGroup gasP{"gasP", &ParSetRecordT::UnitNoGasP, &ParSetRecordT::UnitsGasP, &ParSetRecordT::UnitGasPUnit};
    // Each group lists the codes it knows plus one code it does not know; for that unknown code
    // the factor and label are expected to stay as seeded.
    const UnitCase cases[] = {
        {length, 0, 1, "m"},         {length, 1, 0.3048, "ft"},     {length, 2, NAN, nullptr},
        {pipedim, 0, 1, "m"},        {pipedim, 1, 0.001, "mm"},     {pipedim, 2, 0.0254001, "in"},
        {pipedim, 3, 0.3048, "ft"},  {pipedim, 4, NAN, nullptr},    {linkdim, 1, 0.001, "mm"},
        {linkdim, 2, 0.0254001, "in"}, {linkdim, 3, 0.3048, "ft"},  {linkdim, 9, NAN, nullptr},
        {slope, 0, 1, "m/m"},        {slope, 1, 0.01, "%"},         {slope, 2, NAN, nullptr},
        {level, 1, 0.3048, "ft"},    {head, 0, 1, "m"},             {head, 1, 0.3048, "ft"},
        {xy, 1, 0.3048, "ft"},       {xy, 255, NAN, nullptr},       {flow, 0, 1, "m³/s"},
        {flow, 1, 1.0 / 3600, "m³/h"}, {flow, 2, 1.0 / 86400, "m³/d"}, {flow, 3, 0.001, "L/s"},
        {flow, 4, 0.043812636, "MGD"}, {flow, 5, NAN, nullptr},     {gasP, 0, 1, "Pa"},
        {gasP, 1, NAN, nullptr},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(std::string(c.group.name) + " code " + std::to_string(c.code));
        ParSetRecord = ParSetRecordT{};
        // Every other group has an unknown code, so only this group may change.
        for (auto* g : {&length, &pipedim, &linkdim, &slope, &level, &head, &xy, &flow, &gasP}) {
            ParSetRecord.*(g->code) = 200;
            ParSetRecord.*(g->factor) = 42;
            (ParSetRecord.*(g->label)).assign("old");
        }
        ParSetRecord.UnitNoRoughness = 200;
        // Only after the seeding does the group under test get its own code, so the code it
        // carries is the only difference from the other groups.
        ParSetRecord.*(c.group.code) = static_cast<std::uint8_t>(c.code);
        SetDisplayUnits();
        if (c.label) {
            // The factors are compared exactly, so the table must hold the same literal the
            // operation uses, such as 0.0254001 for inches.
            EXPECT_EQ(ParSetRecord.*(c.group.factor), c.factor);
            // utf8() converts the record's Windows-1252 label, so "m³/s" can be written in UTF-8
            // in the table above.
            EXPECT_EQ((ParSetRecord.*(c.group.label)).utf8(), c.label);
        } else {
            EXPECT_EQ(ParSetRecord.*(c.group.factor), 42);
            EXPECT_EQ((ParSetRecord.*(c.group.label)).str(), "old");
        }
        for (auto* g : {&length, &pipedim, &linkdim, &slope, &level, &head, &xy, &flow, &gasP}) {
            if (g->code == c.group.code) continue;
            EXPECT_EQ(ParSetRecord.*(g->factor), 42) << g->name;
            EXPECT_EQ((ParSetRecord.*(g->label)).str(), "old") << g->name;
        }
        EXPECT_TRUE(ParSetRecord.UnitsRoughness.empty());
    }
    // The inch is 0.0254001 m, not 0.0254.
    ParSetRecord.UnitNoPipedim = 2;
    SetDisplayUnits();
    EXPECT_NE(ParSetRecord.UnitsPipedim, 0.0254);
    // Labels are Windows-1252 in the record.
    ParSetRecord.UnitNoFlow = 0;
    SetDisplayUnits();
    EXPECT_EQ(ParSetRecord.UnitFlowUnit.str(), "m\xB3/s");
}

// Roughness writes a kind and a label but no factor. Code 4 is unknown, so both strings keep
// "old".
TEST(SetDisplayUnits, RoughnessWritesKindAndLabelButNoFactor) {
    struct Case {
        int code;
        const char* kind;
        const char* label;
    };
    const Case cases[] = {{0, "Sand", "m"}, {1, "Sand", "mm"}, {2, "Manning-M", "-"}, {3, "Manning-n", "-"}, {4, "old", "old"}};
    for (const Case& c : cases) {
        ParSetRecord = ParSetRecordT{};
        ParSetRecord.UnitsRoughness = "old";
        ParSetRecord.UnitRoughnessUnit = "old";
        ParSetRecord.UnitNoRoughness = static_cast<std::uint8_t>(c.code);
        SetDisplayUnits();
        EXPECT_EQ(ParSetRecord.UnitsRoughness.str(), c.kind) << c.code;
        EXPECT_EQ(ParSetRecord.UnitRoughnessUnit.str(), c.label) << c.code;
    }
}

// A value-initialised record has every unit code at 0, so each group gets factor 1. The
// gas-pressure group is checked as well, since it also knows code 0.
TEST(SetDisplayUnits, ZeroRecordGetsNativeUnitsWithGasPressure) {
    ParSetRecord = ParSetRecordT{};
    SetDisplayUnits();
    EXPECT_EQ(ParSetRecord.UnitsGasP, 1);
    EXPECT_EQ(ParSetRecord.UnitGasPUnit.str(), "Pa");
    EXPECT_EQ(ParSetRecord.UnitsAirFlow, 0); // never written here
    EXPECT_TRUE(ParSetRecord.UnitSpareUnit.empty());
}

// ---- Settings defaults -------------------------------------------------------------

TEST(SetGeneralSettingsDefaults, ResetsUnitChoicesButNotGasPressure) {
    // The seeded codes are 1 for length, pipe dimension and flow and 3 for roughness. After the
    // call these must be back at code 0, with factor 1 and kind "Sand".
    ParSetRecord = ParSetRecordT{};
    ParSetRecord.UnitNoLength = ParSetRecord.UnitNoPipedim = ParSetRecord.UnitNoFlow = 1;
    ParSetRecord.UnitNoRoughness = 3;
    ParSetRecord.UnitNoGasP = 7; // unknown code: gas pressure keeps factor and label
    ParSetRecord.UnitsGasP = 1e5;
    ParSetRecord.UnitGasPUnit = "bar";
    SetGeneralSettingsDefaults();
    EXPECT_EQ(ParSetRecord.UnitNoGasP, 7);
    EXPECT_EQ(ParSetRecord.UnitsGasP, 1e5);
    EXPECT_EQ(ParSetRecord.UnitGasPUnit.str(), "bar");
    EXPECT_EQ(ParSetRecord.UnitNoLength, 0);
    EXPECT_EQ(ParSetRecord.UnitsPipedim, 1);
    EXPECT_EQ(ParSetRecord.UnitsFlow, 1);
    EXPECT_EQ(ParSetRecord.UnitsRoughness.str(), "Sand");
    EXPECT_EQ(ParSetRecord.IniHours, 12);
    EXPECT_EQ(ParSetRecord.DefaultPipeMaterial.str(), "UNKN");
    EXPECT_EQ(ParSetRecord.DefaultPipeShape.str(), "CIRC");
    // Seven days in seconds: 7 * 24 * 3600 = 604800.
    EXPECT_EQ(ParSetRecord.BreakOutAfterResTime, 7u * 24 * 3600);
    // dtChamber is kept in days; multiplying by 86400 s per day must give exactly one second.
    EXPECT_EQ(ParSetRecord.dtChamber * 86400, 1.0);
    EXPECT_EQ(ParSetRecord.RestrictionGravitySewer, 10);
    EXPECT_EQ(ParSetRecord.KspMgOH2, 5.61e-12);
}

// DissociationConsts is indexed [constant][system]. Each expected constant is 10 to the given
// exponent, and a NAN exponent means the operation writes 0 there.
TEST(SetGeneralSettingsDefaults, DissociationConstantsArePowersOfTen) {
    struct Case {
        int system;
        double pK1, pK2, pK3; // exponents; NAN: the constant is 0
    };
    const Case cases[] = {
        {kCarbonicAcid, -6.38, -10.32, NAN}, {kAceticAcid, -4.76, NAN, NAN}, {kHydrogenSulfide, -7.05, -14, NAN},
        {kPhosphate, -2.12, -7.21, -12.67},  {kAmmonia, -9.21, NAN, NAN},    {kAminoGroups, -9.5, NAN, NAN},
        {kSulfuricAcid, -1.92, NAN, NAN},    {kNitricAcid, 1.3, NAN, NAN},
    };
    ParSetRecord = ParSetRecordT{};
    for (auto& row : ParSetRecord.DissociationConsts) row.fill(99); // every cell is written
    SetGeneralSettingsDefaults();
    for (const Case& c : cases) {
        const double exps[3] = {c.pK1, c.pK2, c.pK3};
        for (int k = 0; k < 3; ++k) {
            const double v = ParSetRecord.DissociationConsts[static_cast<std::size_t>(k)][static_cast<std::size_t>(c.system)];
            if (std::isnan(exps[k])) {
                EXPECT_EQ(v, 0) << c.system << " " << k;
            } else {
                // Comparing log10 of the value checks the exponent directly. For example, the
                // first carbonic-acid constant must be 10^-6.38, which is about 4.17e-7.
                EXPECT_NEAR(std::log10(v), exps[k], 1e-12) << c.system << " " << k;
            }
        }
    }
}

// SetGeneralSettingsDefaults clears CurrentProjectRecord.ProjectFile only when the named file is
// missing. A file that exists keeps its path, and an empty path stays empty.
TEST(SetGeneralSettingsDefaults, ForgetsAMissingLastProjectOnly) {
    TempDir dir;
    const std::string existing = dir.file("a.cvp");
    // The file is written for real, so the existence check inside the operation finds it.
    base::writeFileAtomic(existing, "x");
    struct Case {
        std::string path;
        std::string after;
    };
    const Case cases[] = {{existing, existing}, {dir.file("gone.cvp"), ""}, {"", ""}};
    for (const Case& c : cases) {
        CurrentProjectRecord.ProjectFile = c.path;
        SetGeneralSettingsDefaults();
        EXPECT_EQ(CurrentProjectRecord.ProjectFile.str(), c.after) << c.path;
    }
    // CurrentProjectRecord is global, so it is reset here to keep the last case out of later
    // tests.
    CurrentProjectRecord = CurrentProjectRecordT{};
}

TEST(SetAirFlowDefaults, OrificeAreasFromTheirDiameters) {
    ParSetRecord = ParSetRecordT{};
    SetAirFlowDefaults();
    const double pi = std::numbers::pi;
    // The expected areas are pi r²-shaped. The no-inflow vent is 2 pi (0.005)² ≈ 1.5708e-4, the
    // inflow vent pi (0.05)² ≈ 7.854e-3, and the up-gravity vent pi (0.1)² ≈ 0.0314159.
    EXPECT_NEAR(ParSetRecord.VentAreaNoInflow, 2 * pi * 0.005 * 0.005, 1e-18);
    EXPECT_NEAR(ParSetRecord.VentAreaNoInflow, 1.5708e-4, 1e-8);
    EXPECT_NEAR(ParSetRecord.VentAreaInflow, 7.854e-3, 1e-7);
    EXPECT_NEAR(ParSetRecord.VentAreaUpGravity, 0.0314159, 1e-7);
    EXPECT_EQ(ParSetRecord.VentAreaUpGravity, ParSetRecord.VentAreaUpForceMain);
    EXPECT_EQ(ParSetRecord.VentAreaInflowFactor, 5);
    EXPECT_EQ(ParSetRecord.VentAreaUpGravityFactor, 0.5);
    EXPECT_EQ(ParSetRecord.VentElevationOffset, 2);
    EXPECT_EQ(ParSetRecord.VentCd, 0.61);
    EXPECT_EQ(ParSetRecord.VentPatm, 101325);
    EXPECT_EQ(ParSetRecord.VentInflowMode, 0);
    EXPECT_EQ(ParSetRecord.VentUpGravityMode, 1);
}

// SetDefaultTracer writes the tracer properties and also resets TracerFirstW. It is seeded with 3
// so that the reset to 0 is visible.
TEST(SetDefaultTracer, Ethanol) {
    ParSetRecord = ParSetRecordT{};
    ParSetRecord.TracerFirstW = 3;
    SetDefaultTracer();
    EXPECT_EQ(ParSetRecord.TracerName.str(), "Ethanol");
    EXPECT_EQ(ParSetRecord.TracerHenrysConstUnit, 3);
    EXPECT_EQ(ParSetRecord.TracerHenrysConst, 0.28);
    EXPECT_EQ(ParSetRecord.TracerHenrysKappa, 6500);
    EXPECT_EQ(ParSetRecord.TracerMolarWeight, 46);
    EXPECT_EQ(ParSetRecord.TracerDiffWater, 1.22e-5);
    EXPECT_EQ(ParSetRecord.TracerDiffGas, 0.115);
    EXPECT_EQ(ParSetRecord.TracerFirstW, 0);
}

// ---- Strength presets -------------------------------------------------------------

struct StrengthCase {
    const char* name;
    void (*apply)();
    double T, pH, SO, SH2S, XHw, XHsulf, XHferm, SF, SA, XSf, XSm, XSs, XSi, SSO4;
    double HnCO2, HnNH3, HnAmi, HnPO4, kH2S, kSFfFerm, kSFwFerm, kXSffFerm, kXSfwFerm, khf;
    double totalCOD;
    double xHwSdFactor;
    bool sh2Sd;
};

class StrengthPresetTest : public ::testing::TestWithParam<StrengthCase> {};

TEST_P(StrengthPresetTest, WritesThePresetRows) {
    const StrengthCase& c = GetParam();
    // Each preset runs twice, with DoCH4 off and on, and the record is reset to sentinels before
    // each pass. Only the methane entries may differ between the two passes.
    for (const bool ch4 : {false, true}) {
        SCOPED_TRACE(ch4 ? "DoCH4 on" : "DoCH4 off");
        fillSentinels();
        ParSetRecord.DoCH4 = ch4;
        c.apply();

        // Temperature and pH carry their own spreads and bounds.
        EXPECT_EQ(entry(71).Mean, c.T);
        EXPECT_EQ(entry(71).StDev, 2);
        // The temperature entry gets a mean and a StDev of 2 but no bounds, so its Min still holds
        // the sentinel.
        EXPECT_EQ(entry(71).Min, kSentinelMin);
        EXPECT_EQ(entry(204).Mean, c.pH);
        EXPECT_EQ(entry(204).StDev, 1);
        EXPECT_EQ(entry(204).Min, 6);
        EXPECT_EQ(entry(204).Max, 9);
        // Oxygen and sulfide: only the value.
        EXPECT_EQ(entry(168).Mean, c.SO);
        EXPECT_EQ(entry(168).StDev, kSentinelSd);
        EXPECT_EQ(entry(172).Mean, c.SH2S);
        EXPECT_EQ(entry(172).StDev, kSentinelSd);

        struct Row {
            int k;
            double mean;
            double sdFactor;
        };
        // Every row is written as mean plus StDev = factor * mean, and its bounds are left alone.
        // For example, High XHsulf 5 with factor 0.3 must give StDev 1.5.
        const Row rows[] = {
            {177, c.XHw, c.xHwSdFactor}, {178, c.XHsulf, 0.3}, {179, c.XHferm, 0.3}, {180, 0, 0.3},
            {181, 0, 0.3},               {163, c.SF, 0.3},     {164, c.SA, 0.3},     {182, c.XSf, 0.3},
            {183, c.XSm, 0.3},           {184, c.XSs, 0.3},    {185, c.XSi, 0.3},    {171, c.SSO4, 0.3},
            {200, c.HnCO2, 0.5},         {201, c.HnNH3, 0.5},  {202, c.HnAmi, 0.5},  {203, c.HnPO4, 0.5},
            {43, c.kH2S, 0.3},           {34, c.kSFfFerm, 0.3}, {35, c.kSFwFerm, 0.3}, {37, c.kXSffFerm, 0.3},
            {36, c.kXSfwFerm, 0.3},      {16, c.khf, 0.3},
        };
        for (const Row& r : rows) {
            const std::string what = "entry " + std::to_string(r.k);
            expectRel(entry(r.k).Mean, r.mean, what);
            expectRel(entry(r.k).StDev, r.sdFactor * r.mean, what);
            EXPECT_EQ(entry(r.k).Min, kSentinelMin) << what;
            EXPECT_EQ(entry(r.k).Max, kSentinelMax) << what;
        }
        // Hydrogen: value 0; its spread only in the two strong presets.
        EXPECT_EQ(entry(165).Mean, 0);
        // Only the two strongest presets write a StDev for entry 165, and that StDev is 0; the
        // others keep the sentinel.
        EXPECT_EQ(entry(165).StDev, c.sh2Sd ? 0 : kSentinelSd);
        // Derived fermentation rates are a tenth of their partners.
        EXPECT_EQ(entry(37).Mean, 0.1 * entry(34).Mean);
        EXPECT_EQ(entry(36).Mean, 0.1 * entry(35).Mean);

        // The COD components add up to the preset's total, and the nitrogen and
        // phosphorus totals follow it.
        double cod = 0;
        // Worked for High: 50 + 20 + 0 + 50 + 5 + 5 + 0 + 0 + 250 + 270 + 325 + 25 = 1000, which
        // is that preset's totalCOD.
        for (int k : {163, 164, 165, 177, 178, 179, 180, 181, 182, 183, 184, 185}) cod += entry(k).Mean;
        expectRel(cod, c.totalCOD, "total COD");
        // The nutrient totals are fixed fractions of the COD total. For High, 3.8e-6 * 1000 =
        // 0.0038, which matches that preset's HnNH3.
        expectRel(entry(201).Mean, 3.8e-6 * c.totalCOD, "NH3");
        expectRel(entry(202).Mean, 4.2e-6 * c.totalCOD, "amino");
        expectRel(entry(203).Mean, 2.3e-7 * c.totalCOD, "PO4");

        // Methane formation follows DoCH4.
        const double methane[4] = {0.5, 2, 0.2, 1};
        // Entries 88 to 91 get mean m, StDev 0.1m, Min 0.01m and Max 10m. With DoCH4 off all four
        // are written as 0, not left at the sentinels.
        for (int i = 0; i < 4; ++i) {
            const double m = ch4 ? methane[i] : 0;
            const ParameterEntry& e = entry(88 + i);
            EXPECT_EQ(e.Mean, m);
            EXPECT_EQ(e.StDev, 0.1 * m);
            EXPECT_EQ(e.Min, 0.01 * m);
            EXPECT_EQ(e.Max, 10 * m);
        }
        // Entries outside the preset are untouched.
        for (int k : {0, 4, 56, 125, 166, 169, 186, 197, 205, 298}) {
            EXPECT_EQ(entry(k).Mean, kSentinelMean) << k;
            EXPECT_EQ(entry(k).StDev, kSentinelSd) << k;
        }
    }
}

// The naming lambda turns each preset's name into the test's name, for example
// WritesThePresetRows/Medium.
INSTANTIATE_TEST_SUITE_P(
    Presets, StrengthPresetTest,
    ::testing::Values(
        StrengthCase{"High", ApplyHighPreset, 35, 7.2, 0, 0.5, 50, 5, 5, 50, 20, 250, 270, 325, 25, 50,
                     0.002, 0.0038, 0.0042, 0.00023, 35, 50, 2.5, 5, 0.25, 6, 1000, 0.3, true},
        StrengthCase{"MediumHigh", ApplyMediumHighPreset, 28, 7.4, 0, 0.5, 40, 2.4, 1.6, 40, 16, 200, 220, 260, 20,
                     40, 0.0025, 0.00304, 0.00336, 0.000184, 25, 40, 1.5, 4, 0.15, 5, 800, 0.3, true},
        StrengthCase{"Medium", ApplyMediumPreset, 22, 7.8, 2, 0, 34, 0, 0, 35, 12, 169, 190, 220, 15, 30,
                     0.003, 0.002565, 0.002835, 0.00015525, 15, 30, 1, 3, 0.1, 4, 675, 0.3, false},
        StrengthCase{"MediumLow", ApplyMediumLowPreset, 20, 8.0, 2, 0, 25, 0, 0, 25, 10, 125, 140, 162.5, 12.5, 20,
                     0.003, 0.0019, 0.0021, 0.000115, 10, 20, 0.7, 2, 0.07, 3, 500, 0.35, false},
        StrengthCase{"Low", ApplyLowPreset, 18, 8.2, 2, 0, 15, 0, 0, 15, 6, 75, 84, 97.5, 7.5, 20,
                     0.004, 0.00114, 0.00126, 0.000069, 6, 10, 0.5, 1, 0.05, 2, 300, 0.3, false}),
    [](const ::testing::TestParamInfo<StrengthCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST(StrengthPreset, MediumLowWidensTheBiomassSpread) {
    fillSentinels();
    ApplyMediumLowPreset();
    // MediumLow uses 0.35 rather than 0.3 for the biomass spread: 0.35 * 25 = 8.75.
    EXPECT_DOUBLE_EQ(entry(177).StDev, 8.75);
}

// ---- Site preset ----------------------------------------------------------------------

TEST(SiteAPreset, HarborviewOnTheGeneralDefaults) {
    // The site preset is applied on top of the general defaults. Those defaults switch DoCH4 off,
    // so it is set again before the preset is applied.
    ParSetRecord = ParSetRecordT{};
    ParSetRecord.DoCH4 = true;
    SetGeneralDefaultParameters();
    ParSetRecord.DoCH4 = true; // the site preset leaves methane entries alone either way
    const ParameterEntry methaneBefore = entry(89);
    // Entry 205's mean is remembered so that it can be shown below that the preset writes only
    // this entry's StDev.
    const double modifyCodMean = entry(205).Mean;
    ParSetRecord.UnitNoGasP = 0;
    ApplySiteAPreset();

    struct Row {
        int k;
        double mean, sd; // sd NAN: not written
    };
    const Row rows[] = {
        {71, 22.8, 1.5},     {168, 0, NAN},      {169, 0, NAN},      {172, 0, NAN},
        {177, 36, 10.8},     {163, 36, 10.8},    {164, 0, 0},        {182, 181, 54.3},
        {183, 216, 64.8},    {184, 252, 75.6},   {185, 0, 0},        {171, 28, 11},
        {197, 3000, 1500},   {200, 0.002, 0.001}, {201, 0.0037, 0.00185}, {202, 0.0012, 0.0006},
        {203, 0.00035, 0.000175}, {43, 28, 10}, {125, 1.05, NAN},   {4, 0.11, NAN},
        {132, 17.13, 4.2825}, {144, 5, NAN},     {56, 0.00015, 0.0000375}, {59, 0.00001, 0.0000025},
        {162, 0.00105, 0.0002625},
    };
    for (const Row& r : rows) {
        // The same relative tolerance as expectRel, written inline because the rows here have no
        // name text.
        EXPECT_NEAR(entry(r.k).Mean, r.mean, 1e-12 * std::max(1.0, r.mean)) << r.k;
        if (!std::isnan(r.sd)) {
            EXPECT_NEAR(entry(r.k).StDev, r.sd, 1e-12 * std::max(1.0, r.sd)) << r.k;
        }
    }
    EXPECT_EQ(entry(204).Mean, 7.446);
    EXPECT_EQ(entry(204).Min, 6);
    EXPECT_EQ(entry(197).Max, 9000);
    EXPECT_EQ(entry(197).Min, 400);
    EXPECT_EQ(entry(205).StDev, 0.2);
    EXPECT_EQ(entry(205).Mean, modifyCodMean);
    EXPECT_EQ(entry(206).StDev, 0.3);
    EXPECT_EQ(entry(89).Mean, methaneBefore.Mean);
    EXPECT_EQ(entry(89).StDev, methaneBefore.StDev);

    // US customary data-file units; gas pressure stays.
    EXPECT_EQ(ParSetRecord.UnitsLength, 0.3048);
    EXPECT_EQ(ParSetRecord.UnitPipedimUnit.str(), "in");
    EXPECT_EQ(ParSetRecord.UnitsPipedim, 0.0254001);
    EXPECT_EQ(ParSetRecord.UnitLinkDimUnit.str(), "ft");
    EXPECT_EQ(ParSetRecord.UnitsSlope, 0.01);
    EXPECT_EQ(ParSetRecord.UnitsFlow, 0.043812636);
    EXPECT_EQ(ParSetRecord.UnitFlowUnit.str(), "MGD");
    EXPECT_EQ(ParSetRecord.UnitsRoughness.str(), "Manning-n");
    EXPECT_EQ(ParSetRecord.UnitNoGasP, 0);
    EXPECT_EQ(ParSetRecord.UnitGasPUnit.str(), "Pa");
}

// ---- Distribution switches -----------------------------------------------------------

namespace {

// The entries "Default distributions" marks "Normal" (74 of them).
std::vector<int> normalEntries() {
    const int ranges[][2] = {{0, 5},     {7, 11},    {16, 23},   {27, 33},   {42, 43},   {56, 56},
                             {59, 59},   {71, 71},   {130, 135}, {141, 144}, {151, 154}, {161, 164},
                             {168, 169}, {171, 171}, {175, 175}, {177, 179}, {182, 186}, {188, 190},
                             {197, 198}, {200, 207}};
    std::vector<int> out;
    for (const auto& r : ranges)
        for (int k = r[0]; k <= r[1]; ++k) out.push_back(k);
    return out;
}

} // namespace

TEST(DistributionSwitches, FixAndDefaultLeaveEntries119And120Alone) {
    const std::vector<int> normal = normalEntries();
    ASSERT_EQ(normal.size(), 74u);
    struct Case {
        const char* name;
        void (*apply)();
        bool useDefaults;
    };
    // FixAllDistributions writes "Fixed" to every entry other than 119 and 120.
    // SetDefaultDistributions does the same but writes "Normal" to the listed entries.
    const Case cases[] = {{"FixAll", FixAllDistributions, false}, {"Default", SetDefaultDistributions, true}};
    for (const Case& c : cases) {
        // Two starting states, empty and "LogNormal", show that entries 119 and 120 keep whatever
        // they held, instead of being set to some fixed value.
        for (const char* before : {"", "LogNormal"}) {
            SCOPED_TRACE(std::string(c.name) + " over '" + before + "'");
            ParSetRecord = ParSetRecordT{};
            for (ParameterEntry& e : ParSetRecord.Entries) e.Distribution = before;
            c.apply();
            for (int k = 0; k < kParameterCount; ++k) {
                std::string expected = "Fixed";
                if (k == 119 || k == 120)
                    expected = before;
                else if (c.useDefaults && std::find(normal.begin(), normal.end(), k) != normal.end())
                    expected = "Normal";
                EXPECT_EQ(entry(k).Distribution.str(), expected) << k;
            }
        }
    }
}

// ---- General default --------------------------------------------------------------------

TEST(SetGeneralDefaultParameters, MediumPresetRunsBeforeMethaneIsSwitchedOff) {
    ParSetRecord = ParSetRecordT{};
    ParSetRecord.DoCH4 = true;
    entry(119).Distribution = "Normal";
    // Methane is written while DoCH4 is still on, so entry 89 gets mean 2 with StDev 0.2, Min 0.02
    // and Max 20; DoCH4 is switched off afterwards.
    SetGeneralDefaultParameters();
    const double methane[4] = {0.5, 2, 0.2, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(entry(88 + i).Mean, methane[i]);
    EXPECT_EQ(entry(89).StDev, 0.2);
    EXPECT_EQ(entry(89).Min, 0.02);
    EXPECT_EQ(entry(89).Max, 20);
    EXPECT_FALSE(ParSetRecord.DoCH4);

    // A second call sees DoCH4 off: methane entries end at 0.
    SetGeneralDefaultParameters();
    for (int i = 0; i < 4; ++i) {
        const ParameterEntry& e = entry(88 + i);
        EXPECT_TRUE(e.Mean == 0 && e.StDev == 0 && e.Min == 0 && e.Max == 0) << 88 + i;
    }
    // Besides the presets, SetGeneralDefaultParameters also sets every distribution to "Fixed",
    // but 119 keeps "Normal" and 120 stays empty, just as with FixAllDistributions.
    EXPECT_EQ(entry(119).Distribution.str(), "Normal");
    EXPECT_TRUE(entry(120).Distribution.empty());
    EXPECT_EQ(entry(0).Distribution.str(), "Fixed");
    EXPECT_EQ(entry(298).Distribution.str(), "Fixed");
}

TEST(SetGeneralDefaultParameters, WritesSettingsAndMediumPreset) {
    ParSetRecord = ParSetRecordT{};
    // UseBash is seeded false so that the operation's writing it true shows.
    ParSetRecord.UseBash = false;
    SetGeneralDefaultParameters();
    const ParSetRecordT& r = ParSetRecord;
    EXPECT_EQ(entry(71).Mean, 22);
    EXPECT_EQ(entry(71).StDev, 2);
    EXPECT_EQ(entry(204).Mean, 7.8);
    EXPECT_EQ(entry(204).StDev, 1);
    EXPECT_EQ(entry(204).Min, 6);
    EXPECT_EQ(entry(204).Max, 9);
    EXPECT_EQ(r.EqAlk, 0.2);
    EXPECT_EQ(r.sigmaConc, 2400000);
    EXPECT_EQ(r.Age, 2.0);
    EXPECT_EQ(r.UnitsLength, 1);
    EXPECT_EQ(r.UnitLengthUnit.str(), "m");
    EXPECT_EQ(r.fSIISH2, 0.5);
    EXPECT_EQ(r.HydJumpMarkShape, 1);
    EXPECT_EQ(r.MaxDistanceShowXY, 100);
    EXPECT_EQ(r.DiurnalSimShowTimeStep, 24);
    EXPECT_EQ(r.TracerName.str(), "Ethanol");
    EXPECT_EQ(r.NorthSouth, u'N');
    EXPECT_EQ(r.Scaling, 1);
    EXPECT_EQ(r.EarthRadius, 6371000);
    EXPECT_FALSE(r.Override_kCorr);
    EXPECT_EQ(r.Override_kCorrValue, 0.5);
    EXPECT_TRUE(r.UseBash);
    EXPECT_TRUE(r.DopH);
    // Settings it does not own keep their values.
    EXPECT_EQ(r.IniHours, 0);
    EXPECT_TRUE(r.DefaultPipeMaterial.empty());
}

// ---- Factory parameter file -------------------------------------------------------------

TEST(FactoryParameterSet, CvtoolNewParWritesTheStartUpDefaults) {
    TempDir dir;
    const std::string path = dir.file("factory.par");
    // CORVANE_CVTOOL gives the path of the tool. The output path is quoted for the shell that
    // std::system runs, and an exit status of 0 is required before the file is read.
    const std::string cmd = std::string(CORVANE_CVTOOL) + " new-par '" + path + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string written = base::readWholeFile(path);
    // The file must be exactly one raw record, so its length is checked before the bytes are
    // compared.
    ASSERT_EQ(written.size(), 118704u);

    ParSetRecord = ParSetRecordT{};
    SetGeneralDefaultParameters();
    SetGeneralSettingsDefaults();
    FixAllDistributions();
    const std::string expected(reinterpret_cast<const char*>(&ParSetRecord), sizeof(ParSetRecordT));
    // EXPECT_TRUE on the == comparison reports only pass or fail, so a mismatch does not make
    // gtest print both whole buffers.
    EXPECT_TRUE(written == expected);
    // The unnamed entries 119 and 120 have no distribution on a fresh record.
    EXPECT_TRUE(entry(119).Distribution.empty());
    EXPECT_EQ(ParSetRecord.IniHours, 12);
}
