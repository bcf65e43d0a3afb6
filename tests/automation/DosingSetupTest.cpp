// The dose dialog's Dose command on a converted project: the cases of a dose
// (unit, base in mM, a dose of 0) with both lists and the dosing file read
// back, the pipe the command acts on, the questions before a unit change and
// before a varying plan is made constant, and a refused number.
#include <algorithm>

#include <gtest/gtest.h>

#include "DosingProjectSupport.h"
#include "automation/DosingSetup.h"
#include "base/FileIO.h"
#include "project/conversions/DosingConversion.h"
#include "project/conversions/DosingOverview.h"

using namespace corvane;
using automation::DoseOutcome;
using automation::DoseRequest;

namespace {

// Texts of the per-pipe dosing list, built with '.' as the decimal separator.
std::vector<std::string> listTexts() {
    std::vector<std::string> out;
    for (const auto& l : automation::pipeDosingLines('.')) out.push_back(l.text);
    return out;
}

// Texts of the project's dosing overview, built with '.' as the decimal separator.
std::vector<std::string> overviewTexts() {
    std::vector<std::string> out;
    for (const auto& l : project::dosingOverviewLines('.')) out.push_back(l.text);
    return out;
}

// perM3 picks a concentration (g/m3 or mole/m3); false picks a rate per second, as the case texts
// show.
DoseRequest request(int chemical, bool perM3, std::string text) {
    DoseRequest r;
    r.chemical = chemical;
    r.perM3 = perM3;
    r.amountText = std::move(text);
    r.sep = '.';
    return r;
}

// Counts the chemicals whose series holds any non-zero value; 1 proves that a dose touched only
// its own chemical.
int nonZeroSeries(const model::DosingType& p) {
    int n = 0;
    for (int c = 0; c < automation::kDosingChemicalCount; ++c)
        if (std::any_of(automation::dosingSeries(p, c).begin(), automation::dosingSeries(p, c).end(),
                        [](double v) { return v != 0; }))
            ++n;
    return n;
}

// stored is the value expected in the series; it differs from text only for base in mM, where 5 is
// held as 0.005.
struct DoseCase {
    const char* what;
    int chemical;
    bool perM3;
    const char* text;
    double stored;
    const char* listLine;
    const char* overviewLine;
};

class DoseCases : public corvane::testing::DosingProject, public ::testing::WithParamInterface<DoseCase> {};

TEST_P(DoseCases, MakeOnePointWithTheDoseAndItsTwoLinesAndSurviveTheReload) {
    const DoseCase& c = GetParam();
    // Selecting a pipe is what the command acts on; P10 has no point yet, so exactly one new point
    // is made.
    select("P10");
    ASSERT_EQ(automation::DoseSelectedPipe(request(c.chemical, c.perM3, c.text), host), DoseOutcome::Written)
        << ::testing::PrintToString(host.messages().size());
    ASSERT_EQ(model::DosingPoints.size(), 1u);
    const model::DosingType& point = model::DosingPoints[0];
    EXPECT_EQ(point.n, pipe("P10"));
    EXPECT_EQ(static_cast<bool>(point.FlowProp), c.perM3);
    EXPECT_EQ(nonZeroSeries(point), 1);
    EXPECT_DOUBLE_EQ(automation::dosingSeries(point, c.chemical)[0], c.stored);
    EXPECT_EQ(listTexts(), std::vector<std::string>{c.listLine});
    EXPECT_EQ(overviewTexts(), std::vector<std::string>{c.overviewLine});
    EXPECT_TRUE(model::PipeResults[pipe("P10")].DosingUpstream);

    // The next run loads the plan from the file.
    model::DosingPoints.clear();
    ASSERT_TRUE(project::LoadConvertedDosing(host));
    EXPECT_EQ(listTexts(), std::vector<std::string>{c.listLine});

    // A dose of 0 drops both lines; the point stays in the file.
    ASSERT_EQ(automation::DoseSelectedPipe(request(c.chemical, c.perM3, "0"), host), DoseOutcome::Written);
    EXPECT_TRUE(listTexts().empty());
    EXPECT_TRUE(overviewTexts().empty());
    model::DosingPoints.clear();
    ASSERT_TRUE(project::LoadConvertedDosing(host));
    ASSERT_EQ(model::DosingPoints.size(), 1u);
    EXPECT_EQ(model::DosingPoints[0].n, pipe("P10"));
}

// The list line repeats the number as entered, while the overview uses fixed decimals: five for
// most doses, six for base in mM and four for base per second.
const DoseCase kDoseCases[] = {
    {"nitrate per m3", 2, true, "2", 2, "P10 receives 2 g/m3 of NO3-N", "P10 receives 2.00000 g/m3 of NO3-N"},
    {"iron (II) per second", 0, false, "1.5", 1.5, "P10 receives 1.5 g/s of Fe(II)",
     "P10 receives 1.50000 g/s of Fe(II)"},
    {"base in mM", 7, true, "5", 0.005, "P10 receives 5 mole/m3 (mM) of Base",
     "P10 receives 5.000000 mole/m3 (mM) of Base"},
    {"base per second", 7, false, "0.25", 0.25, "P10 receives 0.25 mole/s of Base",
     "P10 receives 0.2500 mole/s of Base"},
    {"magnesium hydroxide per second", 6, false, "3", 3, "P10 receives 3 gMg/s of MG(OH)2",
     "P10 receives 3.00000 gMg/s of Mg(OH)2"},
    {"gas tracer", 9, true, "0.5", 0.5, "P10 receives 0.5 g/m3 of tracer into the air",
     "P10 receives 0.50000 g/m3 of tracer into the gas"},
    // A negative dose is kept as given, and both lists show it.
    {"negative iron (II) per second", 0, false, "-5", -5, "P10 receives -5 g/s of Fe(II) (a negative dose)",
     "P10 receives -5.00000 g/s of Fe(II) (a negative dose)"},
    {"negative base in mM", 7, true, "-5", -0.005, "P10 receives -5 mole/m3 (mM) of Base (a negative dose)",
     "P10 receives -5.000000 mole/m3 (mM) of Base (a negative dose)"},
};

INSTANTIATE_TEST_SUITE_P(Doses, DoseCases, ::testing::ValuesIn(kDoseCases));

using DoseCommand = corvane::testing::DosingProject;

TEST_F(DoseCommand, EditTextsFollowTheDecimalsOfTheChoiceAndOfTheClick) {
    // Chosen-chemical texts use five decimals and clicked-line texts three. Base with FlowProp is
    // shown in mM (0.005 as 5) with six and four decimals; without FlowProp the stored 0.005 is
    // shown.
    model::DosingType p;
    p.FlowProp = true;
    p.Fe2 = {1.25};
    p.dBase = {0.005};
    EXPECT_EQ(automation::chosenChemicalEditText(p, 0, ','), "1,25000");
    EXPECT_EQ(automation::clickedLineEditText(p, 0, '.'), "1.250");
    EXPECT_EQ(automation::chosenChemicalEditText(p, 7, '.'), "5.000000");
    EXPECT_EQ(automation::clickedLineEditText(p, 7, '.'), "5.0000");
    p.FlowProp = false;
    EXPECT_EQ(automation::chosenChemicalEditText(p, 7, '.'), "0.005000");
}

TEST_F(DoseCommand, ABadNumberChangesNothing) {
    select("P3");
    // "2,5" is refused when the separator is '.'; nothing is created and no plan file name is set.
    EXPECT_EQ(automation::DoseSelectedPipe(request(2, true, "2,5"), host), DoseOutcome::BadNumber);
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].text, "'2,5' is not a valid floating point value");
    EXPECT_TRUE(model::DosingPoints.empty());
    EXPECT_TRUE(model::ProjectSetupRecord.DosingPlanFile.empty());
}

TEST_F(DoseCommand, ASelectedPipeThatNamesNoPipeDoesNothing) {
    // None of these values names a fixture pipe, so the name is empty and the outcome is NoPipe,
    // with no message and no point.
    for (const std::int32_t stale : {-1, 10, 1000}) {
        map::SelectedPipe = stale;
        EXPECT_EQ(automation::selectedDosePipeName(), "");
        EXPECT_EQ(automation::DoseSelectedPipe(request(0, false, "1"), host), DoseOutcome::NoPipe);
        EXPECT_TRUE(automation::pipeDosingLines('.').empty());
    }
    EXPECT_TRUE(model::DosingPoints.empty());
    EXPECT_TRUE(host.messages().empty());
    select("P4");
    EXPECT_EQ(automation::selectedDosePipeName(), "P4");
}

TEST_F(DoseCommand, ActsOnTheFirstPointOfAPipeThatHasTwo) {
    model::DosingType first;
    first.n = pipe("P3");
    first.FlowProp = true;
    first.Fe3 = {1};
    model::DosingType second = first;
    second.Fe3 = {7};
    model::DosingPoints = {first, second};
    // Every series gets one step to match the one-step average flows from SetUp.
    for (auto& p : model::DosingPoints)
        for (int c = 0; c < automation::kDosingChemicalCount; ++c) automation::dosingSeries(p, c).resize(1, 0.0);
    select("P3");
    // Only the first point's Fe(III) of 1 is listed; the second point's 7 is not.
    EXPECT_EQ(listTexts(), std::vector<std::string>{"P3 receives 1 g/m3 of Fe(III)"});
    ASSERT_EQ(automation::DoseSelectedPipe(request(2, true, "2"), host), DoseOutcome::Written);
    EXPECT_EQ(model::DosingPoints[0].NO3[0], 2);
    EXPECT_EQ(model::DosingPoints[1].NO3[0], 0);
    EXPECT_EQ(listTexts(), (std::vector<std::string>{"P3 receives 1 g/m3 of Fe(III)", "P3 receives 2 g/m3 of NO3-N"}));
}

TEST_F(DoseCommand, AUnitThatTurnsOtherChemicalsAsksFirstAndCancelChangesNothing) {
    // P2 first gets NO3 per m3. A per-second dose of another chemical asks a Yes/Cancel warning
    // that names NO3-N, and Cancel leaves the point and the plan file bytes as they were.
    select("P2");
    ASSERT_EQ(automation::DoseSelectedPipe(request(2, true, "2"), host), DoseOutcome::Written);
    const std::string plan = base::readWholeFile(planFile());

    host.script(base::kMbCancel);
    EXPECT_EQ(automation::DoseSelectedPipe(request(0, false, "1.5"), host), DoseOutcome::Cancelled);
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].kind, base::MsgKind::Warning);
    EXPECT_EQ(host.messages()[0].buttons, base::kMbYes | base::kMbCancel);
    EXPECT_NE(host.messages()[0].text.find("NO3-N"), std::string::npos);
    EXPECT_TRUE(model::DosingPoints[0].FlowProp);
    EXPECT_EQ(model::DosingPoints[0].Fe2[0], 0);
    EXPECT_EQ(base::readWholeFile(planFile()), plan);

    // The same unit asks nothing; Yes makes both doses mass flows.
    ASSERT_EQ(automation::DoseSelectedPipe(request(0, true, "1"), host), DoseOutcome::Written);
    EXPECT_EQ(host.messages().size(), 1u);
    host.script(base::kMbYes);
    ASSERT_EQ(automation::DoseSelectedPipe(request(0, false, "1.5"), host), DoseOutcome::Written);
    EXPECT_EQ(listTexts(), (std::vector<std::string>{"P2 receives 1.5 g/s of Fe(II)", "P2 receives 2 g/s of NO3-N"}));
}

TEST_F(DoseCommand, AVaryingPlanAsksAndCancelLeavesTheFileByteForByte) {
    convert(true);
    ASSERT_EQ(model::ProjectSetupRecord.nSteps, 24u);
    model::DosingType varying;
    varying.n = pipe("P5");
    varying.FlowProp = true;
    for (int c = 0; c < automation::kDosingChemicalCount; ++c) automation::dosingSeries(varying, c).assign(24, 0.0);
    // NO3 cycles 1..6 over the 24 steps, so the plan varies; dosing P1 asks a question that names
    // P5.
    for (std::size_t k = 0; k < 24; ++k) varying.NO3[k] = 1 + static_cast<double>(k % 6);
    varying.NO3Mean = 3.5;
    varying.O2.assign(24, 0.5);
    varying.O2Mean = 0.5;
    model::DosingPoints = {varying};
    ASSERT_TRUE(project::WriteDefaultDosingFile(host));
    const std::string plan = base::readWholeFile(planFile());

    select("P1");
    host.script(base::kMbCancel);
    EXPECT_EQ(automation::DoseSelectedPipe(request(0, false, "1"), host), DoseOutcome::Cancelled);
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_NE(host.messages()[0].text.find("P5"), std::string::npos);
    EXPECT_EQ(model::DosingPoints.size(), 1u);
    EXPECT_EQ(model::DosingPoints[0].NO3[5], 6);
    EXPECT_EQ(base::readWholeFile(planFile()), plan);

    host.script(base::kMbYes);
    ASSERT_EQ(automation::DoseSelectedPipe(request(0, false, "1"), host), DoseOutcome::Written);
    ASSERT_EQ(model::DosingPoints.size(), 2u);
    // After Yes every series of both points is constant at its first step's value (NO3 becomes 1,
    // not the 3.5 mean), and each mean is set to match.
    for (auto& p : model::DosingPoints)
        for (int c = 0; c < automation::kDosingChemicalCount; ++c) {
            const auto& s = automation::dosingSeries(p, c);
            ASSERT_EQ(s.size(), 24u);
            EXPECT_TRUE(std::all_of(s.begin(), s.end(), [&](double v) { return v == s[0]; })) << c;
            EXPECT_EQ(automation::dosingMean(p, c), s[0]);
        }
    EXPECT_EQ(model::DosingPoints[0].NO3[0], 1);
    EXPECT_EQ(model::DosingPoints[1].Fe2[23], 1);
}

TEST_F(DoseCommand, ClearAllDosingIsRefusedWithoutANetworkToLoad) {
    // Clearing is allowed while the network is loaded, or when the network record file can be
    // loaded, and is refused with one message once that file name is empty.
    EXPECT_TRUE(automation::clearAllDosingPossible(host));
    model::NetworkLoaded = false;
    EXPECT_TRUE(automation::clearAllDosingPossible(host)); // the converted network can be loaded
    model::ProjectSetupRecord.NetworkRecordFile.assign("");
    EXPECT_FALSE(automation::clearAllDosingPossible(host));
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].text, project::kNetworkBeforeDosingMessage);
}

TEST(DoseChemicalWords, NameTheTenChemicals) {
    // Names are matched case-insensitively and digits 0-9 are accepted; 10 and unknown words give
    // -1.
    EXPECT_EQ(automation::doseChemicalFromWord("no3"), 2);
    EXPECT_EQ(automation::doseChemicalFromWord("Base"), 7);
    EXPECT_EQ(automation::doseChemicalFromWord("9"), 9);
    EXPECT_EQ(automation::doseChemicalFromWord("10"), -1);
    EXPECT_EQ(automation::doseChemicalFromWord("salt"), -1);
}

} // namespace
