// The settings dialog without its window: what its controls show for a
// record, and what OK, the unit groups, the presets and the factory reset do
// with the record, the parameter file and the main window.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "base/DateTime.h"
#include "base/FileIO.h"
#include "model/ParSetDefaults.h"
#include "parameters/settings/SetupDialog.h"

using namespace corvane;
using namespace corvane::settings;
using namespace corvane::settingstest;
using model::ParSetRecord;
using ::testing::ElementsAre;

namespace {

// Each test gets a fresh temporary folder, and bindProject puts the factory parameter set both in
// memory and in p.par, so a test may compare the file with the record before and after OK.
class SetupDialog : public ::testing::Test {
protected:
    void SetUp() override { bindProject(dir); }
    // Some tests switch the separator to a comma; restoring it here keeps later tests, which
    // expect '.', from depending on the order they run in.
    void TearDown() override { base::setDecimalSeparator('.'); }

    // Every OK in these tests goes through this call, so messages collect in sink and the
    // main-window updates collect in mainWindow.
    SetupOkOutcome ok(const SetupFields& f) { return takeSetupFields(f, {}, mainWindow, sink); }
    // The parameter file holds the raw bytes of the record, which is why tests compare it with
    // bytesOf(ParSetRecord).
    std::string parameterFileBytes() const { return base::readWholeFile(dir.file("p.par")); }

    corvane::testing::TempDir dir;
    MainWindowRecorder mainWindow;
    base::RecordingMessageSink sink;
};

// Reads the factory record straight into the control texts, with no OK, to pin how each value is
// formatted.
TEST_F(SetupDialog, ControlsShowTheFactorySettings) {
    const SetupFields f = setupFieldsOf(ParSetRecord);
    EXPECT_FALSE(f.ForceFixedScaleGraphCheckBox);
    EXPECT_EQ(f.YScaleMaxEdit, "0");
    EXPECT_EQ(f.YScaleMinEdit, "0");
    EXPECT_EQ(f.GravMaxEdit, "10");
    EXPECT_EQ(f.ForceMaxEdit, "10");
    EXPECT_EQ(f.BreakOutAfterResTimeEdit, "7");
    // Every unit group starts on its first item, which gives the metre-based labels checked below.
    EXPECT_EQ(f.units, (UnitChoices{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(f.IniHoursSpinEdit, 12);
    const int sizes[] = {f.NodeSeriesMarksFontSizeSpinEdit, f.PipeNameSeriesMarksFontSizeSpinEdit,
                         f.PipeFlowSeriesMarksFontSizeSpinEdit, f.PipeFlowSeriesMarksDecimalsSpinEdit,
                         f.OutGasSeriesMarksFontSizeSpinEdit, f.OutGasSeriesMarksDecimalsSpinEdit,
                         f.xyCalloutsSpinEdit, f.NodeCalloutsSpinEdit, f.GasEqCalloutsSpinEdit, f.HydJumpSpinEdit,
                         f.AxisLableFontSizeSpinEdit, f.AxisTitleFontSizeSpinEdit};
    // Listed in declaration order, so a swapped member shows up as a wrong position rather than a
    // wrong value.
    EXPECT_THAT(sizes, ElementsAre(8, 8, 8, 2, 8, 2, 2, 3, 3, 3, 8, 8));
    const int shapes[] = {f.xyCalloutsComboBox, f.NodeCalloutsComboBox, f.GasEqCalloutsComboBox, f.HydJumpComboBox};
    EXPECT_THAT(shapes, ElementsAre(0, 0, 0, 1));
    EXPECT_EQ(f.MaxDistanceEdit, "100");
    // Each value keeps its own number of decimals: 1.50 has two, 0.075 three, and 50.0 one.
    EXPECT_EQ(f.BWgraphThresholdEdit, "1.50");
    EXPECT_EQ(f.DiurnalSimRadioGroup, 0);
    EXPECT_EQ(f.DiurnalSimTimeStepSpinEdit, 12); // 24 counted after the 12 ignored steps
    EXPECT_EQ(f.EqAlkDefaultEdit, "0.20");
    EXPECT_EQ(f.LossToFailRatioEdit, "0.075");
    EXPECT_EQ(f.LossToFailMaxEdit, "50.0");
    EXPECT_EQ(f.PeakCorrFactorEdit, "2.00");
    EXPECT_EQ(f.DefaultAgeEdit, "1900");
    EXPECT_EQ(f.LowSlopeEdit, "0.0005");
    EXPECT_EQ(f.RoughnessDefaultEdit, "0.0014");
    EXPECT_EQ(f.RoughnessMaxEdit, "0.01");
    EXPECT_EQ(f.OvFlwElevationEdit, "0.1");
    // With all unit items at 0, slope, roughness and elevation are shown in metres.
    EXPECT_EQ(f.SlopeUnitLabel, "Meter/meter [m/m]");
    EXPECT_EQ(f.RoughnessUnitLabel, "Equivalent sand roughness [m]");
    // Label21 is a second label that shows the same roughness unit.
    EXPECT_EQ(f.Label21, f.RoughnessUnitLabel);
    EXPECT_EQ(f.ElevationUnitLabel, "Meter [m]");
    EXPECT_EQ(f.PipeShapeDefaultEdit, "CIRC");
    EXPECT_EQ(f.PipeMaterialDefaultEdit, "UNKN");

    // The same record shown with a comma separator; only the separator changes, not the digits.
    base::setDecimalSeparator(',');
    const SetupFields comma = setupFieldsOf(ParSetRecord);
    EXPECT_EQ(comma.BWgraphThresholdEdit, "1,50");
    EXPECT_EQ(comma.LossToFailRatioEdit, "0,075");
    EXPECT_EQ(comma.RoughnessDefaultEdit, "0,0014");
}

TEST_F(SetupDialog, OkTakesTheFieldsWritesTheFileAndUpdatesTheMainWindowInOrder) {
    SetupFields f = setupFieldsOf(ParSetRecord);
    // The preset changes every unit group at once, so the texts below are read in the preset's
    // units: slope in percent, roughness as Manning n and elevation in feet.
    f.units = unitPreset(UnitPreset::InfoWorksMGD);
    f.GravMaxEdit = "3.5";
    f.NodeSeriesMarksFontSizeSpinEdit = 11;
    f.AxisTitleFontSizeSpinEdit = 14;
    f.HydJumpComboBox = 4;
    f.MaxDistanceEdit = "250";
    f.BWgraphThresholdEdit = "2.25";
    f.DiurnalSimRadioGroup = 1;
    // Longer than the 50 characters the record keeps; the expectation further down is its first 50
    // characters.
    f.PipeMaterialDefaultEdit = "Vitrified clay pipe with a name longer than fifty characters";
    f.LowSlopeEdit = "0.2";      // percent
    f.RoughnessDefaultEdit = "0.013"; // Manning n
    f.RoughnessMaxEdit = "0.02";
    f.OvFlwElevationEdit = "1";  // feet
    f.DefaultAgeEdit = "1965";

    // The input mixes whole numbers, decimals, units and a long text, so one OK exercises each
    // kind of conversion.
    const SetupOkOutcome out = ok(f);
    EXPECT_EQ(out.result, SetupOkResult::Applied);
    EXPECT_TRUE(out.parameterFileWritten);
    EXPECT_TRUE(sink.entries().empty()) << ::testing::PrintToString(texts(sink));
    // FitUnits comes first because the unit groups changed in this OK.
    EXPECT_THAT(mainWindow.calls, ElementsAre("FitUnits", "applyDisplaySettings", "ActiveDeactive"));

    const auto& r = ParSetRecord;
    EXPECT_EQ(r.RestrictionGravitySewer, 3.5);
    EXPECT_EQ(r.UnitNoFlow, 4);
    EXPECT_EQ(r.UnitNoHead, 1);
    EXPECT_EQ(r.UnitsFlow, 0.043812636);
    EXPECT_EQ(r.UnitPipedimUnit.str(), "in");
    EXPECT_EQ(r.NodeSeriesMarksFontSize, 11);
    EXPECT_EQ(r.AxisTitleFontSize, 14);
    EXPECT_EQ(r.HydJumpMarkShape, 4);
    EXPECT_EQ(r.MaxDistanceShowXY, 250);
    EXPECT_EQ(r.BWgraphThreshold, 2.25);
    EXPECT_EQ(r.DiurnalSimShow, 1);
    EXPECT_EQ(r.DefaultPipeMaterial.str(), std::string("Vitrified clay pipe with a name longer than fifty characters").substr(0, 50));
    // Typed as 0.2 percent and stored as 0.2 / 100 = 0.002 m/m.
    EXPECT_DOUBLE_EQ(r.DefaultSlope, 0.002);
    // Manning n = 0.013 becomes a sand roughness of (25.6 × 0.013)^6 m.
    EXPECT_DOUBLE_EQ(r.DefaultRoughness, std::pow(25.6 * 0.013, 6));
    EXPECT_DOUBLE_EQ(r.MaxRoughness, std::pow(25.6 * 0.02, 6));
    // Typed as 1 foot and stored as 0.3048 m.
    EXPECT_EQ(r.DefaultOvFlwElevation, 0.3048);
    // The year is stored as an encoded date on 1 January of that year.
    EXPECT_EQ(r.Age, base::encodeDate(1965, 1, 1));
    // The file written holds exactly the record as it now is in memory.
    EXPECT_EQ(parameterFileBytes(), bytesOf(ParSetRecord));
}

// ---- Fields with a fallback: a bad text takes the fallback, shows the message, and OK goes on ----

struct GuardCase {
    // Used only to name the generated test and to print the case.
    const char* name;
    // The text control that the case fills with letters.
    std::string SetupFields::*field;
    // The record member that must end up holding the fallback.
    double model::ParSetRecordT::*target;
    double fallback;
    // The whole text that the sink must receive, word for word.
    const char* message;
};

// gtest prints a failing parameter with this, so a failure names its case rather than dumping raw
// bytes.
void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

using P = model::ParSetRecordT;
// One row for each field whose bad text takes a fallback rather than refusing OK. The message
// gives the fallback as text, so it must match the fallback column.
const GuardCase kGuards[] = {
    {"YScaleMax", &SetupFields::YScaleMaxEdit, &P::YScaleGraphMax, 0,
     "The \"Fixed max y-scale of graph\" factor must be a real number. The input is set to 0"},
    {"YScaleMin", &SetupFields::YScaleMinEdit, &P::YScaleGraphMin, 0,
     "The \"Fixed min y-scale of graph\" factor must be a real number. The input is set to 0"},
    {"GravMax", &SetupFields::GravMaxEdit, &P::RestrictionGravitySewer, 10,
     "The \"Gravity sewer: Max water velocities in pipes\" value must be a real number. The input is set to 10"},
    {"ForceMax", &SetupFields::ForceMaxEdit, &P::RestrictionForceMain, 10,
     "The \"Force main: Max water velocities in pipes\" value must be a real number. The input is set to 10"},
    {"Slope", &SetupFields::LowSlopeEdit, &P::DefaultSlope, 0.0005,
     "Slope must be a real number. The input is set to 0.0005 m/m"},
    {"EqAlk", &SetupFields::EqAlkDefaultEdit, &P::EqAlk, 0.2,
     "Equivalent alkalinity must be a real number. The input is set to 0.2"},
    {"LossToFailRatio", &SetupFields::LossToFailRatioEdit, &P::LossToFailRatio, 0.075,
     "Factor to multiply the pipe width with to get the pipe wall thickness that indicates failure must be a real "
     "number. It is set to 0.075"},
    {"LossToFailMax", &SetupFields::LossToFailMaxEdit, &P::LossToFailMax, 50,
     "Maximum value of pipe wall thicknes which indicates failure must be a real number. It is set to 50.0 mm"},
    {"PeakCorrFactor", &SetupFields::PeakCorrFactorEdit, &P::PeakCorrFactor, 2,
     "Factor to account for the simulated corrosion being the average along the moist pipe perimeter must be a real "
     "number. It is set to 2.00"},
    {"DefaultRoughness", &SetupFields::RoughnessDefaultEdit, &P::DefaultRoughness, 0.0014,
     "Roughness must be a real number. The input is set to 0.0014 m"},
    {"MaxRoughness", &SetupFields::RoughnessMaxEdit, &P::MaxRoughness, 0.01,
     "Roughness must be a real number. The input is set to 0.01 m"},
};

// Uses the SetupDialog fixture's folder, recorder and sink, together with a GuardCase parameter.
class SetupGuard : public SetupDialog, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(SetupGuard, LettersTakeTheFallbackWithTheMessageAndOkGoesOn) {
    const GuardCase& c = GetParam();
    // A value other than the fallback, so that taking the fallback shows.
    ParSetRecord.*(c.target) = 123;
    SetupFields f = setupFieldsOf(ParSetRecord);
    // Letters cannot be read as a number in any unit or with either separator.
    f.*(c.field) = "abc";
    f.NodeSeriesMarksFontSizeSpinEdit = 13; // a later field is still taken
    // Age is read after the guarded fields; it landing in the record shows that OK did not stop at
    // the fallback.
    f.DefaultAgeEdit = "1977";

    const SetupOkOutcome out = ok(f);
    EXPECT_EQ(out.result, SetupOkResult::Applied);
    EXPECT_EQ(ParSetRecord.*(c.target), c.fallback);
    // Exactly one message, so no other field in the factory texts produced one.
    EXPECT_THAT(texts(sink), ElementsAre(c.message));
    EXPECT_EQ(ParSetRecord.NodeSeriesMarksFontSize, 13);
    EXPECT_EQ(ParSetRecord.Age, base::encodeDate(1977, 1, 1));
    EXPECT_EQ(parameterFileBytes(), bytesOf(ParSetRecord));
}

// Generated test names take each case's name, such as Settings/SetupGuard.GravMax.
INSTANTIATE_TEST_SUITE_P(Settings, SetupGuard, ::testing::ValuesIn(kGuards),
                         [](const auto& p) { return std::string(p.param.name); });

// Days are typed and seconds are stored at 86400 per day. The top bound is 49710 days, because
// 49710 × 86400 = 4294944000 still fits in 32 bits, while 49711 days (4295030400 s) does not.
TEST_F(SetupDialog, BreakOutDaysAreSecondsWithinTheRecordsRange) {
    struct Case {
        const char* typed;
        std::uint32_t seconds;
        const char* message; // nullptr: none
    };
    const std::string label = "The \"The longest pipe residence time in days for which to do simulations\" value ";
    const std::string range = label + "must be from 0 through 49710 days. The input is set to 7 days";
    const Case cases[] = {
        {"1.5", 129600, nullptr},
        {"0", 0, nullptr},
        {"0.00001", 1, nullptr},            // 0.864 s to the nearest second
        {"49710", 4294944000u, nullptr},
        {"-1", 604800, range.c_str()},  // would wrap to 4.29e9 s
        {"49711", 604800, range.c_str()},
        {"1e300", 604800, range.c_str()},
        {"abc", 604800, "The \"The longest pipe residence time in days for which to do simulations\" value must be an "
                        "real number. The input is set to 7 days"},
    };
    for (const Case& c : cases) {
        sink.clear();
        // One second, so that the fallback of 7 days (604800 s) stands out from the value stored
        // before.
        ParSetRecord.BreakOutAfterResTime = 1;
        SetupFields f = setupFieldsOf(ParSetRecord);
        f.BreakOutAfterResTimeEdit = c.typed;
        ASSERT_EQ(ok(f).result, SetupOkResult::Applied) << c.typed;
        EXPECT_EQ(ParSetRecord.BreakOutAfterResTime, c.seconds) << c.typed;
        if (c.message)
            EXPECT_THAT(texts(sink), ElementsAre(c.message)) << c.typed;
        else
            EXPECT_TRUE(sink.entries().empty()) << c.typed;
    }
    // 1.5 days are shown as 1.5 again.
    ParSetRecord.BreakOutAfterResTime = 129600;
    // 129600 / 86400 = 1.5, shown without trailing zeros.
    EXPECT_EQ(setupFieldsOf(ParSetRecord).BreakOutAfterResTimeEdit, "1.5");
}

// 24 typed after 12 ignored steps is stored as 12 + 24 = 36, and is shown back as 36 − 12 = 24.
TEST_F(SetupDialog, DiurnalStepIsCountedAfterTheIgnoredSteps) {
    SetupFields f = setupFieldsOf(ParSetRecord);
    f.IniHoursSpinEdit = 12;
    f.DiurnalSimTimeStepSpinEdit = 24;
    ASSERT_EQ(ok(f).result, SetupOkResult::Applied);
    EXPECT_EQ(ParSetRecord.DiurnalSimShowTimeStep, 36);
    EXPECT_EQ(setupFieldsOf(ParSetRecord).DiurnalSimTimeStepSpinEdit, 24);
    EXPECT_TRUE(sink.entries().empty());
}

// With a flow variation of 24 steps, the ignored steps are capped at 23. The stored step (ignored
// steps plus typed step) is held between 0 and 23, and the message reports the typed step that was
// kept. For example, 12 + 20 = 32 becomes 23, reported as 23 − 12 = 11.
TEST_F(SetupDialog, StepSettingsStayWithinTheStepsOfAFlowVariation) {
    struct Case {
        bool flowVariation;
        std::uint32_t steps;
        int iniHours;
        int diurnalSpin;
        std::uint16_t storedIniHours;
        std::uint16_t storedStep;
        std::vector<std::string> messages;
    };
    const std::string iniMessage =
        "The number of initial time steps ignored on graph must be below the number of time steps of the flow (24). "
        "It is set to 23";
    const std::string stepPrefix =
        "The timestep for which to show profile lies outside the time steps of the flow. It is set to ";
    // In the last row, 100 + 65500 = 65600 is held at 65535, the largest 16-bit value, and
    // reported as 65535 − 100 = 65435.
    const Case cases[] = {
        {true, 24, 12, 5, 12, 17, {}},
        {true, 24, 30, 0, 23, 23, {iniMessage}},
        {true, 24, 12, 20, 12, 23, {stepPrefix + "11"}},
        // Counted back before the first step: no wrap to 65535 and beyond.
        {true, 24, 12, -20, 12, 0, {stepPrefix + "-12"}},
        {false, 1, 12, -20, 12, 0, {stepPrefix + "-12"}},
        // A steady project keeps settings meant for a later flow variation.
        {false, 1, 30, 100, 30, 130, {}},
        {false, 1, 100, 65500, 100, 65535, {stepPrefix + "65435"}},
    };
    for (const Case& c : cases) {
        sink.clear();
        model::ProjectSetupRecord.FlowVariation = c.flowVariation;
        // Both are set on each pass, because a case that leaves them unset would inherit the
        // previous case's project.
        model::ProjectSetupRecord.nSteps = c.steps;
        SetupFields f = setupFieldsOf(ParSetRecord);
        f.IniHoursSpinEdit = c.iniHours;
        f.DiurnalSimTimeStepSpinEdit = c.diurnalSpin;
        ASSERT_EQ(ok(f).result, SetupOkResult::Applied);
        EXPECT_EQ(ParSetRecord.IniHours, c.storedIniHours) << c.iniHours << " " << c.diurnalSpin;
        EXPECT_EQ(ParSetRecord.DiurnalSimShowTimeStep, c.storedStep) << c.iniHours << " " << c.diurnalSpin;
        EXPECT_EQ(texts(sink), c.messages) << c.iniHours << " " << c.diurnalSpin;
    }
}

// A typed text that is not a whole number gets the 'cardinal number' message. A whole number
// outside 1 through 9999 gets the range message. Either way the year falls back to 1900.
TEST_F(SetupDialog, DefaultAgeIsTheFirstOfJanuaryOfAYearFromOneThrough9999) {
    const std::string prefix = "The default age of pipes having unknown age must be ";
    const std::string range = prefix + "a year from 1 through 9999. It is set to 1900";
    const std::string cardinal = prefix + "a cardinal number. It is set to 1900";
    struct Case {
        const char* typed;
        int year;
        std::string message;
    };
    const Case cases[] = {
        {"1975", 1975, ""}, {"1", 1, ""},         {"9999", 9999, ""}, {"0", 1900, range},
        {"-5", 1900, range}, {"70000", 1900, range}, // not wrapped into a year
        {"x", 1900, cardinal}, {"19.5", 1900, cardinal},
    };
    for (const Case& c : cases) {
        sink.clear();
        SetupFields f = setupFieldsOf(ParSetRecord);
        f.DefaultAgeEdit = c.typed;
        ASSERT_EQ(ok(f).result, SetupOkResult::Applied);
        EXPECT_EQ(ParSetRecord.Age, base::encodeDate(c.year, 1, 1)) << c.typed;
        EXPECT_EQ(texts(sink), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
            << c.typed;
        // The year shown again equals the year stored, fallback included.
        EXPECT_EQ(setupFieldsOf(ParSetRecord).DefaultAgeEdit, std::to_string(c.year));
    }
}

// Item 2 of the roughness group makes both texts Manning M numbers, converted as (25.6 / M)^6 m.
// If either text fails, neither typed value is converted: the bad one takes its fallback and the
// good one keeps its stored value.
TEST_F(SetupDialog, RoughnessPairIsConvertedOnlyWhenBothTextsHold) {
    ParSetRecord.DefaultRoughness = 0.002;
    ParSetRecord.MaxRoughness = 0.008;
    const std::string manning = "Roughness given as Manning M or n must be above 0. The input is set to ";
    struct Case {
        const char* defaultText;
        const char* maxText;
        double defaultRoughness;
        double maxRoughness;
        std::vector<std::string> messages;
    };
    // The expected roughness for M = 70 and M = 60, worked out as the dialog should.
    const double m70 = std::pow(25.6 / 70, 6), m60 = std::pow(25.6 / 60, 6);
    const Case cases[] = {
        {"70", "60", m70, m60, {}},
        // One bad text: it takes its fallback, the other keeps its stored value.
        {"abc", "60", 0.0014, 0.008, {"Roughness must be a real number. The input is set to 0.0014 m"}},
        {"70", "abc", 0.002, 0.01, {"Roughness must be a real number. The input is set to 0.01 m"}},
        // A Manning number of 0 or below has no roughness.
        {"0", "60", 0.0014, 0.008, {manning + "0.0014 m"}},
        {"70", "-3", 0.002, 0.01, {manning + "0.01 m"}},
        {"-", "-", 0.0014, 0.01, {"Roughness must be a real number. The input is set to 0.0014 m",
                                  "Roughness must be a real number. The input is set to 0.01 m"}},
    };
    for (const Case& c : cases) {
        sink.clear();
        // Restored on each pass, so that 'keeps its stored value' always means 0.002 and 0.008.
        ParSetRecord.DefaultRoughness = 0.002;
        ParSetRecord.MaxRoughness = 0.008;
        SetupFields f = setupFieldsOf(ParSetRecord);
        // Switches the group before typing, so the typed texts are read as Manning M.
        RoughnessRadioGroupClick(f, 2);
        f.RoughnessDefaultEdit = c.defaultText;
        f.RoughnessMaxEdit = c.maxText;
        ASSERT_EQ(ok(f).result, SetupOkResult::Applied);
        EXPECT_DOUBLE_EQ(ParSetRecord.DefaultRoughness, c.defaultRoughness) << c.defaultText << " " << c.maxText;
        EXPECT_DOUBLE_EQ(ParSetRecord.MaxRoughness, c.maxRoughness) << c.defaultText << " " << c.maxText;
        EXPECT_EQ(texts(sink), c.messages) << c.defaultText << " " << c.maxText;
    }
}

// Item 1 makes the slope text a percent. The fallback is still 0.0005 m/m, not 0.0005 percent, and
// the unit choice itself is kept.
TEST_F(SetupDialog, SlopeFallbackIsInMetresPerMetre) {
    SetupFields f = setupFieldsOf(ParSetRecord);
    SlopeRadioGroupClick(f, 1);
    f.LowSlopeEdit = "steep";
    ASSERT_EQ(ok(f).result, SetupOkResult::Applied);
    EXPECT_EQ(ParSetRecord.DefaultSlope, 0.0005);
    EXPECT_EQ(ParSetRecord.UnitNoSlope, 1);
}

// Changing a unit group rewrites its text from the stored value in the new unit, so anything typed
// before is lost. For example, 0.0005 m/m is shown as 0.05 percent and 0.1 m as about 0.328 ft.
TEST_F(SetupDialog, UnitGroupsRedisplayTheStoredValuesNotTheTypedOnes) {
    SetupFields f = setupFieldsOf(ParSetRecord);
    f.LowSlopeEdit = "typed";
    f.RoughnessDefaultEdit = "typed";
    f.OvFlwElevationEdit = "typed";
    applyUnitPreset(f, UnitPreset::InfoWorksMGD);
    EXPECT_EQ(f.units, unitPreset(UnitPreset::InfoWorksMGD));
    EXPECT_EQ(f.SlopeUnitLabel, "Percent [%]");
    EXPECT_EQ(f.ElevationUnitLabel, "Feet [ft]");
    EXPECT_EQ(f.RoughnessUnitLabel, "Manning n [ ]");
    EXPECT_EQ(f.Label21, "Manning n [ ]");
    EXPECT_EQ(f.LowSlopeEdit, "0.05");
    EXPECT_EQ(f.OvFlwElevationEdit, "0.328083989501312");
    EXPECT_EQ(f.RoughnessDefaultEdit, "0.0130651592388961");
    // The expected text is built by the same helper, for 0.01 m shown as roughness item 3 with a
    // '.' separator.
    EXPECT_EQ(f.RoughnessMaxEdit, roughnessText(0.01, 3, '.'));

    // A preset that leaves a group's item as it is does not redisplay it.
    f.LowSlopeEdit = "kept";
    applyUnitPreset(f, UnitPreset::MikeUrbanMetric); // slope stays percent
    EXPECT_EQ(f.LowSlopeEdit, "kept");
    EXPECT_EQ(f.RoughnessUnitLabel, "Manning M [ ]");
    // The same 0.0014 m shown as Manning M, that is 25.6 / 0.0014^(1/6).
    EXPECT_EQ(f.RoughnessDefaultEdit, "76.5394421694388");
    // This preset is back in metres, so the 0.1 m stored value is shown as it is.
    EXPECT_EQ(f.OvFlwElevationEdit, "0.1");
    // Nothing is stored until OK.
    EXPECT_EQ(ParSetRecord.UnitNoSlope, 0);
}

// ---- Fields without a fallback refuse the whole OK ----

TEST_F(SetupDialog, FieldWithoutFallbackRefusesOkAndChangesNothing) {
    // Each case puts a bad text in one control that has no fallback. OK must then stop, name that
    // control, and leave both the record and the file untouched.
    struct Case {
        std::string SetupFields::*field;
        const char* typed;
        const char* control;
        const char* message;
    };
    // 3000000000 is a whole number, yet it is refused as an integer just as 1.5 is. An empty
    // overflow elevation is refused, not taken as 0.
    const Case cases[] = {
        {&SetupFields::MaxDistanceEdit, "1.5", "MaxDistanceEdit",
         "'1.5' is not a valid integer value\n\n\"Max distance from network at which (x,y) data are shown\""},
        {&SetupFields::MaxDistanceEdit, "3000000000", "MaxDistanceEdit",
         "'3000000000' is not a valid integer value\n\n\"Max distance from network at which (x,y) data are shown\""},
        {&SetupFields::BWgraphThresholdEdit, "x", "BWgraphThresholdEdit",
         "'x' is not a valid floating point value\n\n\"Showing of pipes with backwater is governed by part of a pipe "
         "having a depth # times the normal depth\""},
        {&SetupFields::OvFlwElevationEdit, "", "OvFlwElevationEdit",
         "'' is not a valid floating point value\n\n\"Default elevation of pipe which makes it to an overflow\""},
    };
    // Taken once, because no case may change either of them.
    const std::string fileBefore = parameterFileBytes();
    const std::string recordBefore = bytesOf(ParSetRecord);
    for (const Case& c : cases) {
        sink.clear();
        SetupFields f = setupFieldsOf(ParSetRecord);
        f.GravMaxEdit = "abc"; // would take its fallback with a message if OK went on
        // Changes that would show in the record or the file if OK stored anything before refusing.
        f.NodeSeriesMarksFontSizeSpinEdit = 20;
        f.units = unitPreset(UnitPreset::InfoWorksMGD);
        f.*(c.field) = c.typed;
        const SetupOkOutcome out = ok(f);
        EXPECT_EQ(out.result, SetupOkResult::Refused) << c.typed;
        EXPECT_EQ(out.refusedControl, c.control);
        EXPECT_THAT(texts(sink), ElementsAre(c.message));
        EXPECT_EQ(bytesOf(ParSetRecord), recordBefore) << c.control;
        EXPECT_EQ(parameterFileBytes(), fileBefore) << c.control;
        // A refused OK does not reach the main window at all.
        EXPECT_TRUE(mainWindow.calls.empty());
    }
}

// A number that the run could not use is refused where it is typed, naming
// the value and the allowed range in the unit it was typed in: a velocity
// limit of 0 or below leaves every pipe without water, a negative roughness
// makes every capacity 0. Nothing changes. The bounds themselves are taken.
TEST_F(SetupDialog, NumbersOutsideTheirRangeRefuseOkAndChangeNothing) {
    // Bounds are in the unit typed: an overflow elevation of ±10000 m is ±32808.4 ft, so 32808 ft
    // is taken and 40000 ft is refused. Zero roughness is taken, while a velocity limit must be
    // above 0.
    struct Case {
        std::string SetupFields::*field;
        const char* typed;
        UnitPreset units;
        const char* control; // "" when the value is taken
        const char* message;
    };
    const Case cases[] = {
        {&SetupFields::GravMaxEdit, "-3", UnitPreset::CorvaneNative, "GravMaxEdit",
         "'-3' is not a valid value for the maximum water velocity of gravity sewers: it must be above 0 m/s\n\n"
         "\"Gravity sewer: Max water velocities in pipes [m/s]:\""},
        {&SetupFields::GravMaxEdit, "0", UnitPreset::CorvaneNative, "GravMaxEdit",
         "'0' is not a valid value for the maximum water velocity of gravity sewers: it must be above 0 m/s\n\n"
         "\"Gravity sewer: Max water velocities in pipes [m/s]:\""},
        {&SetupFields::ForceMaxEdit, "0", UnitPreset::CorvaneNative, "ForceMaxEdit",
         "'0' is not a valid value for the maximum water velocity of force mains: it must be above 0 m/s\n\n"
         "\"Force main: Max water velocities in pipes [m/s]:\""},
        {&SetupFields::RoughnessDefaultEdit, "-0.001", UnitPreset::CorvaneNative, "RoughnessDefaultEdit",
         "'-0.001' is not a valid value for the default pipe roughness: it must be 0 m or more\n\n"
         "\"Default pipe roughness when a roughness has not been assigned\""},
        {&SetupFields::RoughnessMaxEdit, "-1", UnitPreset::InfoWorksMetric, "RoughnessMaxEdit",
         "'-1' is not a valid value for the maximum allowable roughness: it must be 0 m or more\n\n"
         "\"Maximum allowable roughness (in case data files hold unrealistic roughnesses)\""},
        {&SetupFields::OvFlwElevationEdit, "1e300", UnitPreset::CorvaneNative, "OvFlwElevationEdit",
         "'1e300' is not a valid value for the default overflow elevation: it must be from -10000 m through 10000 "
         "m\n\n\"Default elevation of pipe which makes it to an overflow\""},
        {&SetupFields::OvFlwElevationEdit, "40000", UnitPreset::InfoWorksMGD, "OvFlwElevationEdit",
         "'40000' is not a valid value for the default overflow elevation: it must be from -32808.4 ft through "
         "32808.4 ft\n\n\"Default elevation of pipe which makes it to an overflow\""},
        {&SetupFields::GravMaxEdit, "0.001", UnitPreset::CorvaneNative, "", ""},
        {&SetupFields::RoughnessDefaultEdit, "0", UnitPreset::CorvaneNative, "", ""},
        {&SetupFields::OvFlwElevationEdit, "-10000", UnitPreset::CorvaneNative, "", ""},
        {&SetupFields::OvFlwElevationEdit, "32808", UnitPreset::InfoWorksMGD, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.typed);
        // Cases that are taken change the record and the file, so each case starts again from the
        // factory set.
        bindProject(dir);
        sink.clear();
        mainWindow.calls.clear();
        const std::string fileBefore = parameterFileBytes();
        const std::string recordBefore = bytesOf(ParSetRecord);
        SetupFields f = setupFieldsOf(ParSetRecord);
        // Chooses the unit that the typed number is read in.
        applyUnitPreset(f, c.units);
        f.NodeSeriesMarksFontSizeSpinEdit = 20;
        f.*(c.field) = c.typed;
        const SetupOkOutcome out = ok(f);
        // Bound values are taken without any message. This branch checks nothing more about them.
        if (std::string(c.control).empty()) {
            EXPECT_EQ(out.result, SetupOkResult::Applied);
            EXPECT_TRUE(sink.entries().empty()) << ::testing::PrintToString(texts(sink));
            continue;
        }
        EXPECT_EQ(out.result, SetupOkResult::Refused);
        EXPECT_EQ(out.refusedControl, c.control);
        EXPECT_THAT(texts(sink), ElementsAre(c.message));
        EXPECT_EQ(bytesOf(ParSetRecord), recordBefore);
        EXPECT_EQ(parameterFileBytes(), fileBefore);
        EXPECT_TRUE(mainWindow.calls.empty());
    }
}

// With p.par missing, OK still updates the record and the main window. It shows a message and
// creates no file.
TEST_F(SetupDialog, WithoutParameterFileTheRecordChangesAndTheMainWindowStillFollows) {
    std::filesystem::remove(dir.file("p.par"));
    SetupFields f = setupFieldsOf(ParSetRecord);
    // Unit item 2 for pipe dimensions gives the unit 'in'.
    f.units.pipeDim = 2;
    f.AxisLableFontSizeSpinEdit = 12;
    const SetupOkOutcome out = ok(f);
    EXPECT_EQ(out.result, SetupOkResult::Applied);
    EXPECT_FALSE(out.parameterFileWritten);
    EXPECT_THAT(texts(sink), ElementsAre("Please create a project file before setting the parameters"));
    EXPECT_FALSE(base::fileExists(dir.file("p.par")));
    EXPECT_EQ(ParSetRecord.UnitPipedimUnit.str(), "in");
    EXPECT_EQ(ParSetRecord.AxisLableFontSize, 12);
    // The pipe-dimension label keeps its text until the next FitUnits.
    EXPECT_THAT(mainWindow.calls, ElementsAre("applyDisplaySettings", "ActiveDeactive"));
}

// /proc/version exists but cannot be written. A failed write returns Failed with a single error
// naming the path, and the record in memory keeps its old bytes.
TEST_F(SetupDialog, ParameterFileThatCannotBeWrittenLeavesTheRecordAsItWas) {
    // A regular file whose folder takes no new files.
    const std::string unwritable = "/proc/version";
    // Skipped where no /proc exists.
    if (!base::fileExists(unwritable)) GTEST_SKIP() << "no " << unwritable;
    model::ProjectSetupRecord.ParFileName.assignUtf8(unwritable);
    const std::string recordBefore = bytesOf(ParSetRecord);
    SetupFields f = setupFieldsOf(ParSetRecord);
    f.GravMaxEdit = "4";
    const SetupOkOutcome out = ok(f);
    EXPECT_EQ(out.result, SetupOkResult::Failed);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].kind, base::MsgKind::Error);
    EXPECT_NE(sink.entries()[0].text.find(unwritable), std::string::npos);
    EXPECT_EQ(bytesOf(ParSetRecord), recordBefore);
    // FitUnits and the other updates come only after a successful write.
    EXPECT_TRUE(mainWindow.calls.empty());
}

// A reset that fails to write must also put the record back, including the table entries as well
// as the dialog's settings.
TEST_F(SetupDialog, FactoryResetThatCannotBeWrittenLeavesTheRecordAsItWas) {
    const std::string unwritable = "/proc/version";
    if (!base::fileExists(unwritable)) GTEST_SKIP() << "no " << unwritable;
    model::ProjectSetupRecord.ParFileName.assignUtf8(unwritable);
    ParSetRecord.RestrictionGravitySewer = 3;
    ParSetRecord.UnitNoFlow = 4;
    // Called after the unit number changes and before the snapshot, so the snapshot holds whatever
    // it derives from unit 4.
    model::SetDisplayUnits();
    // A table entry outside the dialog's controls, so the byte comparison covers the whole record.
    ParSetRecord.Entries[71].Mean = 99;
    const std::string recordBefore = bytesOf(ParSetRecord);
    EXPECT_FALSE(resetToFactoryDefaults(sink));
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].kind, base::MsgKind::Error);
    EXPECT_NE(sink.entries()[0].text.find(unwritable), std::string::npos);
    EXPECT_TRUE(bytesOf(ParSetRecord) == recordBefore) << "the factory values stayed in memory";
}

// Reset puts back the factory settings, the unit factors derived from them and the changed table
// entry. It then writes the file, creating it when it is missing.
TEST_F(SetupDialog, FactoryResetRestoresTheSettingsAndWritesTheFile) {
    std::filesystem::remove(dir.file("p.par"));
    ParSetRecord.RestrictionGravitySewer = 3;
    ParSetRecord.UnitNoFlow = 4;
    ParSetRecord.NodeSeriesMarksFontSize = 30;
    ParSetRecord.Entries[71].Mean = 99;
    ASSERT_TRUE(resetToFactoryDefaults(sink));
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_EQ(ParSetRecord.RestrictionGravitySewer, 10);
    EXPECT_EQ(ParSetRecord.UnitNoFlow, 0);
    // Unit 0 gives a flow factor of 1.0 again, so the factors are derived anew and not left over
    // from unit 4.
    EXPECT_EQ(ParSetRecord.UnitsFlow, 1.0);
    EXPECT_EQ(ParSetRecord.NodeSeriesMarksFontSize, 8);
    EXPECT_NE(ParSetRecord.Entries[71].Mean, 99);
    // Created when it was missing.
    EXPECT_EQ(parameterFileBytes(), bytesOf(ParSetRecord));

    // With no parameter file name, reset writes nothing. It returns false and asks for a project
    // file first.
    model::ProjectSetupRecord.ParFileName.assign("");
    EXPECT_FALSE(resetToFactoryDefaults(sink));
    EXPECT_THAT(texts(sink), ElementsAre("Please create a project file before setting the parameters"));
}

} // namespace
