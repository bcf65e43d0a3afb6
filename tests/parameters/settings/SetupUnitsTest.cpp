// The units of the data files: the factors and labels that a choice gives,
// the presets, and the display and store rules of the four unit-dependent
// defaults, checked against hand-computed values and by round trips.
#include <cmath>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Numbers.h"
#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "parameters/settings/SetupUnits.h"

using namespace corvane;
using namespace corvane::settings;
using model::ParSetRecord;

namespace {

// ---- The factor of every item of every group, through the stored choice ----

struct FactorCase {
    const char* name;
    UnitChoices choices;
    double model::ParSetRecordT::*factor;
    base::ShortStr<10> model::ParSetRecordT::*label;
    double expectedFactor;
    const char* expectedLabel; // Windows-1252
};

void PrintTo(const FactorCase& c, std::ostream* os) { *os << c.name; }

UnitChoices with(int UnitChoices::*group, int item) {
    UnitChoices c;
    c.*group = item;
    return c;
}

using P = model::ParSetRecordT;
const FactorCase kFactorCases[] = {
    {"LengthFeet", with(&UnitChoices::length, 1), &P::UnitsLength, &P::UnitLengthUnit, 0.3048, "ft"},
    {"PipeDimMetre", with(&UnitChoices::pipeDim, 0), &P::UnitsPipedim, &P::UnitPipedimUnit, 1.0, "m"},
    {"PipeDimMillimetre", with(&UnitChoices::pipeDim, 1), &P::UnitsPipedim, &P::UnitPipedimUnit, 0.001, "mm"},
    // The inch is 0.0254001 m, not 0.0254.
    {"PipeDimInch", with(&UnitChoices::pipeDim, 2), &P::UnitsPipedim, &P::UnitPipedimUnit, 0.0254001, "in"},
    {"PipeDimFoot", with(&UnitChoices::pipeDim, 3), &P::UnitsPipedim, &P::UnitPipedimUnit, 0.3048, "ft"},
    {"LinkDimInch", with(&UnitChoices::linkDim, 2), &P::UnitsLinkdim, &P::UnitLinkDimUnit, 0.0254001, "in"},
    {"SlopePercent", with(&UnitChoices::slope, 1), &P::UnitsSlope, &P::UnitSlopeUnit, 0.01, "%"},
    {"LevelFeet", with(&UnitChoices::level, 1), &P::UnitsLevel, &P::UnitLevelUnit, 0.3048, "ft"},
    // The level group sets the head as well.
    {"HeadFeet", with(&UnitChoices::level, 1), &P::UnitsHead, &P::UnitHeadUnit, 0.3048, "ft"},
    {"XYFeet", with(&UnitChoices::xy, 1), &P::UnitsXY, &P::UnitXYUnit, 0.3048, "ft"},
    {"FlowCubicMetrePerSecond", with(&UnitChoices::flow, 0), &P::UnitsFlow, &P::UnitFlowUnit, 1.0, "m\xB3/s"},
    {"FlowCubicMetrePerHour", with(&UnitChoices::flow, 1), &P::UnitsFlow, &P::UnitFlowUnit, 1.0 / 3600, "m\xB3/h"},
    {"FlowCubicMetrePerDay", with(&UnitChoices::flow, 2), &P::UnitsFlow, &P::UnitFlowUnit, 1.0 / 86400, "m\xB3/d"},
    {"FlowLitrePerSecond", with(&UnitChoices::flow, 3), &P::UnitsFlow, &P::UnitFlowUnit, 0.001, "L/s"},
    // The million gallons a day is the literal 0.043812636 m3/s.
    {"FlowMgd", with(&UnitChoices::flow, 4), &P::UnitsFlow, &P::UnitFlowUnit, 0.043812636, "MGD"},
};

class UnitFactor : public ::testing::TestWithParam<FactorCase> {};

TEST_P(UnitFactor, StoredChoiceGivesFactorAndLabel) {
    const FactorCase& c = GetParam();
    ParSetRecord = model::ParSetRecordT{};
    model::setFactoryParameterSet();
    storeUnitChoices(c.choices, ParSetRecord);
    model::SetDisplayUnits();
    EXPECT_EQ(ParSetRecord.*(c.factor), c.expectedFactor);
    EXPECT_EQ((ParSetRecord.*(c.label)).str(), c.expectedLabel);
}

INSTANTIATE_TEST_SUITE_P(Settings, UnitFactor, ::testing::ValuesIn(kFactorCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(UnitChoices, RoughnessKindAndLabelPerItem) {
    const char* const kinds[] = {"Sand", "Sand", "Manning-M", "Manning-n"};
    const char* const labels[] = {"m", "mm", "-", "-"};
    for (int item = 0; item < 4; ++item) {
        ParSetRecord = model::ParSetRecordT{};
        storeUnitChoices(with(&UnitChoices::roughness, item), ParSetRecord);
        model::SetDisplayUnits();
        EXPECT_EQ(ParSetRecord.UnitsRoughness.str(), kinds[item]) << item;
        EXPECT_EQ(ParSetRecord.UnitRoughnessUnit.str(), labels[item]) << item;
    }
}

TEST(UnitChoices, StoredInOrderAndReadBackWithTheLevelShowingItsByte) {
    P r{};
    const UnitChoices c{1, 2, 3, 1, 1, 1, 4, 3};
    storeUnitChoices(c, r);
    EXPECT_EQ(r.UnitNoLength, 1);
    EXPECT_EQ(r.UnitNoPipedim, 2);
    EXPECT_EQ(r.UnitNoLinkdim, 3);
    EXPECT_EQ(r.UnitNoSlope, 1);
    EXPECT_EQ(r.UnitNoLevel, 1);
    EXPECT_EQ(r.UnitNoHead, 1);
    EXPECT_EQ(r.UnitNoXY, 1);
    EXPECT_EQ(r.UnitNoFlow, 4);
    EXPECT_EQ(r.UnitNoRoughness, 3);
    EXPECT_EQ(unitChoicesOf(r), c);

    // The group shows the level byte, whatever the head byte holds.
    r.UnitNoHead = 0;
    EXPECT_EQ(unitChoicesOf(r).level, 1);
    // A byte beyond its group's items shows no choice, and no choice keeps the byte.
    r.UnitNoFlow = 9;
    EXPECT_EQ(unitChoicesOf(r).flow, -1);
    UnitChoices none = unitChoicesOf(r);
    storeUnitChoices(none, r);
    EXPECT_EQ(r.UnitNoFlow, 9);
}

TEST(UnitChoices, FourPresets) {
    EXPECT_EQ(unitPreset(UnitPreset::CorvaneNative), (UnitChoices{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(unitPreset(UnitPreset::InfoWorksMetric), (UnitChoices{0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(unitPreset(UnitPreset::InfoWorksMGD), (UnitChoices{1, 2, 3, 1, 1, 1, 4, 3}));
    EXPECT_EQ(unitPreset(UnitPreset::MikeUrbanMetric), (UnitChoices{0, 0, 0, 1, 0, 0, 2, 2}));
}

// ---- Display and store rules ----

struct ShowCase {
    const char* name;
    double stored;            // SI
    int item;
    const char* shown;        // with "." as the separator
    const char* label;
};

void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

std::string shownRoughness(double v, int item) { return roughnessText(v, item, '.'); }

const ShowCase kRoughnessCases[] = {
    {"SandMetre", 0.0014, 0, "0.0014", "Equivalent sand roughness [m]"},
    {"SandMillimetre", 0.0014, 1, "1.4", "Equivalent sand roughness [mm]"},
    // 25.6 / 0.0014^(1/6) and its reciprocal.
    {"ManningM", 0.0014, 2, "76.5394421694388", "Manning M [ ]"},
    {"ManningN", 0.0014, 3, "0.0130651592388961", "Manning n [ ]"},
    // No Manning number for a roughness that is not above 0.
    {"ManningMOfZero", 0, 2, "-", "Manning M [ ]"},
    {"ManningNOfZero", 0, 3, "-", "Manning n [ ]"},
    {"ManningMOfNegative", -0.001, 2, "-", "Manning M [ ]"},
};

class RoughnessShown : public ::testing::TestWithParam<ShowCase> {};

TEST_P(RoughnessShown, InTheChosenUnit) {
    const ShowCase& c = GetParam();
    EXPECT_EQ(shownRoughness(c.stored, c.item), c.shown);
    EXPECT_EQ(roughnessUnitLabel(c.item), c.label);
}

INSTANTIATE_TEST_SUITE_P(Settings, RoughnessShown, ::testing::ValuesIn(kRoughnessCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(UnitRules, ManningMatchesTheStricklerFormula) {
    // Closed form: M = 25.6 k^(-1/6), n = 1/M, k = (25.6 / M)^6 = (25.6 n)^6.
    for (const double k : {0.0001, 0.0005, 0.0014, 0.003, 0.01}) {
        const double m = *roughnessShown(k, 2);
        EXPECT_NEAR(m, 25.6 * std::pow(k, -1.0 / 6.0), 1e-12 * m) << k;
        EXPECT_NEAR(*roughnessShown(k, 3), 1 / m, 1e-15) << k;
        EXPECT_NEAR(roughnessStored(m, 2), k, 1e-15) << k;
        EXPECT_NEAR(roughnessStored(1 / m, 3), k, 1e-15) << k;
    }
}

TEST(UnitRules, ConfirmingAShownManningValueKeepsTheRoughness) {
    // Confirming the shown text unchanged stores (25.6 / 76.5394421694388)^6,
    // which differs from 0.0014 only beyond the 15th digit.
    for (int item : {1, 2}) {
        double typed = 0;
        ASSERT_TRUE(base::parseNumber(shownRoughness(0.0014, item), '.', typed));
        const double stored = roughnessStored(typed, item);
        EXPECT_EQ(shownRoughness(stored, 0), "0.0014") << item;
        EXPECT_EQ(shownRoughness(stored, item), shownRoughness(0.0014, item)) << item;
    }
    // Manning n carries 15 digits too, but the sixth power multiplies their
    // relative error by six: the roughness keeps 13 digits.
    double typedN = 0;
    ASSERT_TRUE(base::parseNumber(shownRoughness(0.0014, 3), '.', typedN));
    EXPECT_NEAR(roughnessStored(typedN, 3), 0.0014, 0.0014 * 1e-13);
    EXPECT_EQ(roughnessStored(1.4, 1), 1.4 * 0.001);
}

TEST(UnitRules, ManningValuesNotAboveZeroAreRefused) {
    for (int item : {2, 3})
        for (double v : {0.0, -1.0, -76.5}) EXPECT_FALSE(roughnessValueAccepted(v, item)) << item << " " << v;
    for (int item : {2, 3}) EXPECT_TRUE(roughnessValueAccepted(1e-6, item));
    // A sand roughness has no such rule here (the network check handles it).
    for (int item : {0, 1}) EXPECT_TRUE(roughnessValueAccepted(0, item));
}

TEST(UnitRules, SlopeInPercentRoundTrip) {
    EXPECT_EQ(slopeText(0.0005, 1, '.'), "0.05");
    EXPECT_EQ(slopeText(0.0005, 0, '.'), "0.0005");
    EXPECT_EQ(slopeStored(0.05, 1), 0.0005);
    EXPECT_EQ(slopeUnitLabel(0), "Meter/meter [m/m]");
    EXPECT_EQ(slopeUnitLabel(1), "Percent [%]");
    // Shown and typed back, every slope returns as itself to 15 digits.
    for (const double s : {0.0001, 0.0005, 0.00333, 0.012, 0.25}) {
        double typed = 0;
        ASSERT_TRUE(base::parseNumber(slopeText(s, 1, '.'), '.', typed));
        EXPECT_EQ(base::formatGeneral(slopeStored(typed, 1), '.'), base::formatGeneral(s, '.')) << s;
    }
}

TEST(UnitRules, OverflowElevationInFeet) {
    EXPECT_EQ(elevationText(0.1, 1, '.'), "0.328083989501312");
    EXPECT_EQ(elevationText(0.1, 0, '.'), "0.1");
    EXPECT_EQ(elevationStored(1, 1), 0.3048);
    EXPECT_EQ(elevationUnitLabel(0), "Meter [m]");
    EXPECT_EQ(elevationUnitLabel(1), "Feet [ft]");
    EXPECT_EQ(elevationText(0.1, 1, ','), "0,328083989501312");
}

} // namespace
