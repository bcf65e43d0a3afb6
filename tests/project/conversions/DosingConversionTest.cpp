// The dosing file, the dosing plan and "Clear all dosing": the number form of
// the plan, the round trip of the points through the plan, the rows of a
// dosing file (keywords, units, sums, base, names), the files that fail and
// leave the project as it was, the logs, the clear command and the lines of
// the dosing overview.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "SplitNetworkSupport.h"
#include "base/Numbers.h"
#include "model/ProjectSetupRecord.h"
#include "project/ProjectFiles.h"
#include "project/conversions/DosingConversion.h"
#include "project/conversions/DosingOverview.h"

using namespace corvane;
using namespace corvane::conversiontest;
using model::DosingType;
using model::ProjectSetupRecord;
using project::ConversionResult;

namespace {

// ---- The number form of the plan ---------------------------------------------------

struct DosingNumberCase {
    // The value handed to the plan writer and the exact text it must produce, the sign column
    // included.
    double value;
    const char* text;
};

// Zero and negative zero both come out with a blank sign column, so negative zero loses its sign.
// The 1.23e17 case is cut to fifteen significant digits. The 9.999999999999999 case rounds up to
// ten and moves into the next exponent. The exponents keep four digits, even at the extremes of
// the double range.
const DosingNumberCase kNumberCases[] = {
    {1.5, " 1.50000000000000E+0000"},
    {0.0, " 0.00000000000000E+0000"},
    {-0.0, " 0.00000000000000E+0000"},
    {-0.00025, "-2.50000000000000E-0004"},
    {0.1, " 1.00000000000000E-0001"},
    {123456789012345678.0, " 1.23456789012346E+0017"}, // 15 significant digits, the 16th rounds
    {9.999999999999999, " 1.00000000000000E+0001"},    // the rounding carries into the exponent
    {1e-300, " 1.00000000000000E-0300"},
    {-2.5e300, "-2.50000000000000E+0300"},
    {4.9406564584124654e-324, " 4.94065645841247E-0324"}, // the smallest double
};

// Each case runs under both decimal separators. The plan text must keep a point even when the
// user's setting is a comma. The text is then parsed back with a point to check that no more than
// rounding was lost.
TEST(DosingPlanNumber, IsTheTwentyThreeCharacterFormWithAPointWhateverTheSeparator) {
    for (const char sep : {'.', ','}) {
        // The separator is global state, so it is set for each pass and set back to a point after
        // the loop. Later tests then start from the usual setting.
        base::setDecimalSeparator(sep);
        for (const DosingNumberCase& c : kNumberCases) {
            SCOPED_TRACE(c.text);
            const std::string s = project::dosingPlanNumber(c.value);
            EXPECT_EQ(s, c.text);
            // The 23 characters are one sign column (blank or minus), one digit, the point,
            // fourteen digits, "E", the exponent sign and four exponent digits.
            EXPECT_EQ(s.size(), 23u);
            double back = 0;
            ASSERT_TRUE(base::parseNumber(s, '.', back));
            // The bound is relative to the value, so for both zeros it is zero and the parsed text
            // must be exactly zero.
            EXPECT_NEAR(back, c.value, std::fabs(c.value) * 1e-14);
        }
    }
    base::setDecimalSeparator('.');
}

// ---- Conversion of a file of three steps -------------------------------------------

class DosingOnThreeSteps : public SplitNetwork {
protected:
    // Every test here starts from the split network converted with the flag true. This gives the
    // three steps that the series below hold.
    void SetUp() override { convertProject(true); }
    // Queues the file as the answer to the next file dialog and converts without reload. It passes
    // the project's own FlowVariation, so the flag matches the project and no question about the
    // box comes up.
    ConversionResult convert(const std::string& file) {
        ui.fileAnswers.push_back(file);
        return project::ConvertDosingFile(ui, false, ProjectSetupRecord.FlowVariation);
    }
    // Searches DosingPoints for the point whose n equals the pipe's index. On a miss it records a
    // failure and returns a static default point. The caller's reference then stays valid, and its
    // checks fail on values instead of crashing.
    static const DosingType& pointOf(const std::string& pipeName) {
        const std::size_t p = pipe(pipeName);
        for (const DosingType& d : model::DosingPoints)
            if (d.n == p) return d;
        ADD_FAILURE() << "no dosing point at " << pipeName;
        static const DosingType none;
        return none;
    }
    // Names, in pipe order, every pipe whose DosingUpstream flag is set. PipeResults and
    // PipeLayout are read with the same index, so they must be of equal length.
    static std::vector<std::string> dosedPipes() {
        std::vector<std::string> names;
        for (std::size_t p = 0; p < model::PipeResults.size(); ++p)
            if (model::PipeResults[p].DosingUpstream) names.push_back(model::PipeLayout[p].PipeName.str());
        return names;
    }
};

using Series = std::vector<double>;

TEST_F(DosingOnThreeSteps, TheFixtureGivesOnePointPerPipeWithTheSumsOfItsRows) {
    ASSERT_EQ(convert(copyFixture("dosing/dosing3.txt", "dosing3.txt")), ConversionResult::Converted)
        << ::testing::PrintToString(messages());
    // A clean conversion leaves no message at all; the P99 row only reaches the logs.
    EXPECT_TRUE(messages().empty()) << ::testing::PrintToString(messages());

    // The points in the order in which their pipes first appear; p99 is not in the network.
    ASSERT_EQ(model::DosingPoints.size(), 4u);
    const std::vector<std::size_t> order{pipe("P1"), pipe("P5"), pipe("P7"), pipe("P8")};
    // The points must come in first-appearance order, and the rows of P99 make none.
    for (std::size_t k = 0; k < order.size(); ++k) EXPECT_EQ(model::DosingPoints[k].n, order[k]);

    // P1: the unit of its first row (g/m3) makes it flow-proportional; "p1" is the same pipe.
    const DosingType& p1 = pointOf("P1");
    EXPECT_TRUE(p1.FlowProp);
    EXPECT_EQ(p1.Fe3, (Series{4, 5, 6}));
    // The mean is kept beside the series. The negative-amounts test shows it is taken from the
    // Average column, not computed from the steps.
    EXPECT_EQ(p1.Fe3Mean, 5);
    EXPECT_EQ(p1.NO3, (Series{1, 2, 3}));
    EXPECT_EQ(p1.NO3Mean, 2);
    // A chemical without a row still gets one zero per step.
    EXPECT_EQ(p1.Fe2, (Series{0, 0, 0}));
    // P5: two base rows (keyword in any case) summed, flow-proportional, so in mol per litre.
    const DosingType& p5 = pointOf("P5");
    EXPECT_TRUE(p5.FlowProp);
    // The two base rows are added step by step. Being flow-proportional, each value is the file's
    // amount divided by a thousand, as the base unit test below shows.
    EXPECT_EQ(p5.dBase, (Series{2, 3, 4}));
    EXPECT_EQ(p5.dBaseMean, 3);
    // P7: rates (g/s); the decimal comma of the average reads as a point.
    const DosingType& p7 = pointOf("P7");
    EXPECT_FALSE(p7.FlowProp);
    // A rate unit makes the point not flow-proportional.
    EXPECT_EQ(p7.TracerG, (Series{0.5, 0.5, 0.5}));
    EXPECT_EQ(p7.TracerGMean, 0.5);
    EXPECT_EQ(p7.MgOH2, (Series{3, 3, 3}));
    // P8: a keyword of no chemical makes the point and adds nothing.
    const DosingType& p8 = pointOf("P8");
    EXPECT_TRUE(p8.FlowProp);
    // Every one of the ten series of P8 stays at zero.
    for (const Series* s : {&p8.Fe2, &p8.Fe3, &p8.NO3, &p8.O2, &p8.H2O2, &p8.OCl, &p8.MgOH2, &p8.dBase, &p8.TracerW,
                            &p8.TracerG})
        EXPECT_EQ(*s, (Series{0, 0, 0}));

    // Only the pipes that got a point are marked as dosed.
    EXPECT_EQ(dosedPipes(), (std::vector<std::string>{"P1", "P5", "P7", "P8"}));

    // The record names the file and the plan: no plan of the proposed name
    // existed, so it is the project's "DefaultDosing.dos" beside the network text.
    const auto& r = ProjectSetupRecord;
    // The record keeps the full path of the dosing file read.
    EXPECT_EQ(r.DosingFileName.utf8(), dir.file("dosing3.txt"));
    // The plan is named after the project file ("p") with an underscore before DefaultDosing.dos.
    EXPECT_EQ(r.DosingPlanFile.utf8(), dir.file("p_DefaultDosing.dos"));
    const auto plan = buildertest::fileLines(dir.file("p_DefaultDosing.dos"));
    // Each point takes twelve lines plus one line per chemical and step. Here that is 12 + 10 × 3
    // = 42 lines, and 168 for the four points.
    EXPECT_EQ(plan.size(), 4u * (12 + 10 * 3));
    // The plan opens each point with its pipe's index; the next line is 1 because P1 is
    // flow-proportional.
    EXPECT_EQ(plan[0], std::to_string(pipe("P1")));
    EXPECT_EQ(plan[1], "1");
    EXPECT_EQ(plan[2 + 3], " 4.00000000000000E+0000"); // Fe3 of step 0 after the three Fe2 lines
    const std::string line = "The pipe P99 is in the dosing file, but not in the network file. Dosing data is disregarded";
    // The dropped pipe P99 is reported exactly once, both in the log file and in the log held in
    // memory.
    EXPECT_EQ(countOf(logLines(r.FlowInfoLogFile), line), 1u);
    EXPECT_EQ(countOf(model::FlowInfoLog, line), 1u);
}

// The round trip: the plan is written, then the marks and points are cleared and the plan is
// loaded again. The comma setting during the load shows that the loader reads the point form
// whatever the user's separator is.
TEST_F(DosingOnThreeSteps, ThePlanLoadsBackTheSamePointsAndMarksTheirPipes) {
    ASSERT_EQ(convert(copyFixture("dosing/dosing3.txt", "dosing3.txt")), ConversionResult::Converted);
    const std::vector<DosingType> written = model::DosingPoints;
    for (model::PipeResultsType& p : model::PipeResults) p.DosingUpstream = false;
    model::DosingPoints.clear();

    base::setDecimalSeparator(',');
    ASSERT_TRUE(project::LoadConvertedDosing(ui));
    base::setDecimalSeparator('.');
    ASSERT_EQ(model::DosingPoints.size(), written.size());
    for (std::size_t k = 0; k < written.size(); ++k) {
        const DosingType& a = written[k];
        const DosingType& b = model::DosingPoints[k];
        EXPECT_EQ(a.n, b.n);
        // FlowProp is compared through bool, so only its truth counts, not its stored value.
        EXPECT_EQ(static_cast<bool>(a.FlowProp), static_cast<bool>(b.FlowProp));
        EXPECT_EQ(a.Fe2, b.Fe2);
        EXPECT_EQ(a.Fe3, b.Fe3);
        EXPECT_EQ(a.NO3, b.NO3);
        EXPECT_EQ(a.O2, b.O2);
        EXPECT_EQ(a.H2O2, b.H2O2);
        EXPECT_EQ(a.OCl, b.OCl);
        EXPECT_EQ(a.MgOH2, b.MgOH2);
        EXPECT_EQ(a.dBase, b.dBase);
        EXPECT_EQ(a.TracerW, b.TracerW);
        EXPECT_EQ(a.TracerG, b.TracerG);
        // The ten means are gathered into two vectors, so a single assertion shows every mean that
        // differs at once.
        EXPECT_EQ((std::vector<double>{a.Fe2Mean, a.Fe3Mean, a.NO3Mean, a.O2Mean, a.H2O2Mean, a.OClMean, a.MgOH2Mean,
                                       a.dBaseMean, a.TracerWMean, a.TracerGMean}),
                  (std::vector<double>{b.Fe2Mean, b.Fe3Mean, b.NO3Mean, b.O2Mean, b.H2O2Mean, b.OClMean, b.MgOH2Mean,
                                       b.dBaseMean, b.TracerWMean, b.TracerGMean}));
    }
    // A run after the program started again finds the dosed pipes marked.
    EXPECT_EQ(dosedPipes(), (std::vector<std::string>{"P1", "P5", "P7", "P8"}));
}

// A plan named after the dosing file (p_dosing3.dos) already exists. It becomes the plan: its
// "old" text is replaced by the 168 new lines, and no default plan is made.
TEST_F(DosingOnThreeSteps, AnExistingPlanOfTheProposedNameIsRewritten) {
    base::writeFileAtomic(dir.file("p_dosing3.dos"), "old");
    ASSERT_EQ(convert(copyFixture("dosing/dosing3.txt", "dosing3.txt")), ConversionResult::Converted);
    EXPECT_EQ(ProjectSetupRecord.DosingPlanFile.utf8(), dir.file("p_dosing3.dos"));
    EXPECT_EQ(buildertest::fileLines(dir.file("p_dosing3.dos")).size(), 4u * 42);
    EXPECT_FALSE(base::fileExists(dir.file("p_DefaultDosing.dos")));
}

// The same file is converted twice to check that the log file grows only by each conversion's own
// lines.
TEST_F(DosingOnThreeSteps, EachConversionAppendsOnlyItsOwnLogLines) {
    const std::string file = copyFixture("dosing/dosing3.txt", "dosing3.txt");
    const auto before = logLines(ProjectSetupRecord.FlowInfoLogFile);
    ASSERT_EQ(convert(file), ConversionResult::Converted);
    ASSERT_EQ(convert(file), ConversionResult::Converted);
    const auto after = logLines(ProjectSetupRecord.FlowInfoLogFile);
    const std::string line = "The pipe P99 is in the dosing file, but not in the network file. Dosing data is disregarded";
    // The flow conversion's lines are kept, and each conversion adds just its single P99 line.
    ASSERT_EQ(after.size(), before.size() + 2);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())); // the flow conversion's lines stay first
    EXPECT_EQ(countOf(after, line), 2u);                                  // one line of each conversion
}

// Negative amounts are kept and dosed as given; the conversion's message and
// the overview show where they are.
TEST_F(DosingOnThreeSteps, NegativeAmountsAreKeptAndShown) {
    // P1 is a rate that is negative at every step. P2 is flow-proportional and negative at two of
    // three steps. P3 has a negative base average but positive steps. P4 is all positive.
    const std::string file = write("negative.txt", {"Pipe\tChemical\tUnit\tAverage\t0\t1\t2",
                                                    "P1\tfe3\tg/s\t-5\t-5\t-5\t-5",
                                                    "P2\tno3\tg/m3\t1\t2\t-1\t-3",
                                                    "P3\tbase\tmol/m3\t-2000\t1000\t1000\t1000",
                                                    "P4\tfe2\tg/s\t1\t1\t1\t1"});
    ASSERT_EQ(convert(file), ConversionResult::Converted);
    EXPECT_EQ(pointOf("P1").Fe3, (Series{-5, -5, -5}));
    EXPECT_EQ(pointOf("P2").NO3, (Series{2, -1, -3}));
    // The base average of -2000 is divided by a thousand because the point is flow-proportional,
    // giving -2.
    EXPECT_EQ(pointOf("P3").dBaseMean, -2);
    // The message lists only the points with a negative value. For each it gives how many steps
    // are negative and the least of them, and adds the average only when the average is negative.
    // So P2's average of 1 is left out, and P3 shows only its average, in the file's unscaled
    // mole/m3.
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "The dosing gives negative amounts, which are kept and dosed as given: they take the "
                              "chemical out of the water (the tracer out of the air). P1, Fe(III): 3 of 3 steps "
                              "negative, the least -5.00000 g/s, the average -5.00000 g/s; P2, NO3-N: 2 of 3 steps "
                              "negative, the least -3.00000 g/m3; P3, Base: the average -2000.000000 mole/m3 (mM)."});
    // The message is given as a warning, not as an error.
    EXPECT_EQ(ui.sink.entries()[0].kind, base::MsgKind::Warning);
    std::vector<std::string> overview;
    for (const auto& l : project::dosingOverviewLines('.')) overview.push_back(l.text);
    // Each overview line shows the step-0 amount. P3's stored 1 is shown as 1000 mole/m3 again. P1
    // is marked as a negative dose and P2 with its count of negative steps.
    EXPECT_EQ(overview, (std::vector<std::string>{
                            "P1 receives -5.00000 g/s of Fe(III) (a negative dose)",
                            "P2 receives 2.00000 g/m3 of NO3-N (negative in 2 of 3 steps, the least -3.00000)",
                            "P3 receives 1000.000000 mole/m3 (mM) of Base",
                            "P4 receives 1.00000 g/s of Fe(II)"}));
    // A file without negative amounts says nothing of them.
    ui.sink.clear();
    // The sink was cleared first, so the check below sees only this second conversion.
    ASSERT_EQ(convert(write("positive.txt", {"Pipe\tChemical\tUnit\tAverage\t0\t1\t2", "P4\tfe2\tg/s\t1\t1\t1\t1"})),
              ConversionResult::Converted);
    EXPECT_TRUE(messages().empty()) << ::testing::PrintToString(messages());
}

// A file none of whose rows names a pipe of the network is refused, naming why.
TEST_F(DosingOnThreeSteps, AFileThatNamesNoPipeOfTheNetworkIsRefused) {
    // A good conversion runs first, so there is a plan, a record and points that the refused file
    // must leave as they are.
    ASSERT_EQ(convert(copyFixture("dosing/dosing3.txt", "dosing3.txt")), ConversionResult::Converted);
    const std::string file = write("other.txt", {"Pipe\tChemical\tUnit\tAverage\t0\t1\t2",
                                                 "X1\tfe3\tg/s\t1\t1\t1\t1", "X2\tfe2\tg/s\t1\t1\t1\t1"});
    // The folder's files, the record's bytes and the number of points are saved before the refused
    // conversion. This lets the checks below show it changed none of them.
    const auto files = buildertest::folderBytes(dir.path());
    const std::string record = buildertest::bytesOf(ProjectSetupRecord);
    const std::size_t points = model::DosingPoints.size();
    ui.sink.clear();
    // The sink was cleared, so the only message is the refusal. The message names the row count
    // and the first name found.
    EXPECT_EQ(convert(file), ConversionResult::Failed);
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "The dosing file " + file + " gives no dose at any pipe of the network: none of its 2 "
                              "rows names a pipe of the network (the first names \"X1\"). Is it the dosing file of "
                              "this network? The dosing file was not converted and the project is as it was."});
    expectSameFiles(files, buildertest::folderBytes(dir.path()));
    EXPECT_EQ(buildertest::bytesOf(ProjectSetupRecord), record);
    EXPECT_EQ(model::DosingPoints.size(), points);
}

// The step times 0, 1 and 3 give gaps of one and two hours.
TEST_F(DosingOnThreeSteps, UnequalIntervalsAreReportedAndTheConversionGoesOn) {
    const std::string file = write("dosing.txt", {"Pipe\tChemical\tUnit\tAverage\t0\t1\t3", "P1\tfe2\tg/s\t1\t1\t1\t1"});
    // Unequal steps still convert: the message is reported with "1.00 hour" after it, and the one
    // row makes its point.
    ASSERT_EQ(convert(file), ConversionResult::Converted);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(project::kUnequalDosingIntervalsMessage) + "1.00 hour"});
    EXPECT_EQ(model::DosingPoints.size(), 1u);
}

// Files that fail: the message, and the project as it was before, on disk and in memory.
TEST_F(DosingOnThreeSteps, AFileThatFailsLeavesTheProjectAsItWas) {
    // The good conversion makes the plan, record and points that every failing file below must
    // leave unchanged.
    ASSERT_EQ(convert(copyFixture("dosing/dosing3.txt", "good.txt")), ConversionResult::Converted);
    // A run total is set on P2 so the checks can show that a failed conversion keeps PipeResults
    // byte for byte too.
    model::PipeResults[pipe("P2")].SumDosedFeII = 4; // a run's totals stay too
    const std::string header = "Pipe\tChemical\tUnit\tAverage\t0\t1\t2";
    const std::string row = "P2\tfe2\tg/s\t1\t1\t1\t1";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string message;
    };
    // A row that is no data names its file, line and cell after the message.
    const auto invalidRow = [&](const char* file, const std::string& where) {
        // The message constant, a blank line, the file's path, then ", line " and the place.
        return std::string(project::kInvalidDosingDataMessage) + "\n\n" + dir.file(file) + ", line " + where;
    };
    const std::vector<Case> cases = {
        {"emptyLastLine.txt", {header, row, ""}, invalidRow("emptyLastLine.txt", "3 is empty")},
        {"headerOnly.txt", {header}, invalidRow("headerOnly.txt", "2 is empty")},
        {"wordForAnAmount.txt", {header, row, "P3\tfe2\tg/s\t1\t1\tabc\t1"},
         invalidRow("wordForAnAmount.txt", "3: the amount of step 2 \"abc\" is no number")},
        {"blankAfterAnAmount.txt", {header, "P3\tfe2\tg/s\t1 \t1\t1\t1"},
         invalidRow("blankAfterAnAmount.txt", "2: the average \"1 \" is no number")},
        {"emptyStepCell.txt", {header, "P3\tfe2\tg/s\t1\t1\t\t1"},
         invalidRow("emptyStepCell.txt", "2: the amount of step 2 \"\" is no number")},
        // A number beyond the range of a double is no number either, but is called what it is.
        {"hugeAverage.txt", {header, "P3\tfe2\tg/s\t1e400\t1\t1\t1"},
         invalidRow("hugeAverage.txt", "2: the average \"1e400\" is out of range")},
        {"hugeAmount.txt", {header, row, "P3\tfe2\tg/s\t1\t1\t-2E999\t1"},
         invalidRow("hugeAmount.txt", "3: the amount of step 2 \"-2E999\" is out of range")},
        {"stepTimeWord.txt", {"Pipe\tChemical\tUnit\tAverage\t0\tone\t2", row}, std::string(project::kDosingStepTimeMessage)},
        {"tooFewSteps.txt", {"Pipe\tChemical\tUnit\tAverage\t0\t1", row}, std::string(project::kDosingStepTimeMessage)},
        {"tooManySteps.txt", {header + "\t3\t4", row}, project::dosingPatternMessage(dir.file("tooManySteps.txt"))},
    };
    // All case files are written before the snapshot. The comparison then sees only what a
    // conversion changes, not the test's own files.
    for (const Case& c : cases) write(c.name, c.lines);
    const auto files = buildertest::folderBytes(dir.path());
    const std::string record = buildertest::bytesOf(ProjectSetupRecord);
    // The points, the run results and the in-memory log are saved, so every case can be checked
    // against the state before it.
    const std::vector<DosingType> points = model::DosingPoints;
    const auto results = model::PipeResults;
    const auto infoLog = model::FlowInfoLog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.sink.clear();
        // The sink is cleared for each case, so exactly one message is expected per file.
        EXPECT_EQ(convert(dir.file(c.name)), ConversionResult::Failed);
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        expectSameFiles(files, buildertest::folderBytes(dir.path()));
        EXPECT_EQ(buildertest::bytesOf(ProjectSetupRecord), record);
        ASSERT_EQ(model::DosingPoints.size(), points.size());
        // Of the series, only Fe3 is compared point by point; the count and the dosed pipes cover
        // the rest.
        for (std::size_t k = 0; k < points.size(); ++k) EXPECT_EQ(model::DosingPoints[k].Fe3, points[k].Fe3);
        EXPECT_EQ(buildertest::bytesOf(model::PipeResults[pipe("P2")]), buildertest::bytesOf(results[pipe("P2")]));
        EXPECT_EQ(dosedPipes(), (std::vector<std::string>{"P1", "P5", "P7", "P8"}));
        EXPECT_EQ(model::FlowInfoLog, infoLog);
        // The busy state must be lifted even when the conversion fails.
        EXPECT_FALSE(ui.busy);
    }
}

// Passing false while the project holds flow variation changes the box. The scripted Abort answer
// then stops everything: the result is NotStarted, the box goes back to true, no point is made and
// no file dialog is opened.
TEST_F(DosingOnThreeSteps, AChangedFlowVariationBoxAsksAndAbortStops) {
    const std::string file = copyFixture("dosing/dosing3.txt", "dosing3.txt");
    ui.sink.script(base::kMbAbort);
    ui.fileAnswers.push_back(file);
    EXPECT_EQ(project::ConvertDosingFile(ui, false, false), ConversionResult::NotStarted);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(project::kFlowVariationNotReloadedMessage)});
    EXPECT_EQ(ui.flowVariation, std::optional<bool>(true)); // the box is set back
    EXPECT_TRUE(model::DosingPoints.empty());
    EXPECT_TRUE(ui.fileRequests.empty());
}

// The first conversion opens the dialog once, with the filter and title below.
TEST_F(DosingOnThreeSteps, TheDialogIsPresetAndReloadConvertsTheStoredFile) {
    const std::string file = copyFixture("dosing/dosing3.txt", "dosing3.txt");
    ASSERT_EQ(convert(file), ConversionResult::Converted);
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].filter, "Chemical dosing data (*.txt)|*.txt");
    EXPECT_EQ(ui.fileRequests[0].title, "Convert a dosing file of text format to Corvane format (*.txt)|*.txt");
    model::DosingPoints.clear();
    // With reload true the stored file is converted again without a new file request, and the four
    // points come back.
    EXPECT_EQ(project::ConvertDosingFile(ui, true, true), ConversionResult::Converted);
    EXPECT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(model::DosingPoints.size(), 4u);
}

// ---- "Clear all dosing" ----------------------------------------------------------

TEST_F(DosingOnThreeSteps, ClearAllDosingLeavesNothingForALaterRunToDose) {
    // Clearing is checked against a full conversion, with the plan on disk and its path in the
    // record.
    ASSERT_EQ(convert(copyFixture("dosing/dosing3.txt", "dosing3.txt")), ConversionResult::Converted);
    const std::string plan = ProjectSetupRecord.DosingPlanFile.utf8();
    ASSERT_TRUE(base::fileExists(plan));
    // Nonzero totals are set on every pipe, so the clear has something to reset.
    for (model::PipeResultsType& p : model::PipeResults) {
        p.SumDosedFeII = 1;
        p.SumDosedNO3 = 2;
        p.SumDosedBase = 3;
        p.SumDosedTracerG = 4;
    }
    const std::vector<DosingType> before = model::DosingPoints;

    // Clearing reports Converted on success, with no message.
    ASSERT_EQ(project::ClearAllDosing(ui), ConversionResult::Converted) << ::testing::PrintToString(messages());
    EXPECT_TRUE(messages().empty());
    // The points, their pipes, FlowProp and the means stay; every series is zero.
    ASSERT_EQ(model::DosingPoints.size(), before.size());
    for (std::size_t k = 0; k < before.size(); ++k) {
        const DosingType& d = model::DosingPoints[k];
        EXPECT_EQ(d.n, before[k].n);
        EXPECT_EQ(static_cast<bool>(d.FlowProp), static_cast<bool>(before[k].FlowProp));
        EXPECT_EQ(d.Fe3Mean, before[k].Fe3Mean);
        EXPECT_EQ(d.dBaseMean, before[k].dBaseMean);
        for (const Series* s : {&d.Fe2, &d.Fe3, &d.NO3, &d.O2, &d.H2O2, &d.OCl, &d.MgOH2, &d.dBase, &d.TracerW,
                                &d.TracerG})
            EXPECT_EQ(*s, (Series{0, 0, 0}));
    }
    for (const model::PipeResultsType& p : model::PipeResults) {
        EXPECT_FALSE(p.DosingUpstream);
        // The four totals were all set positive, so a zero sum shows each was reset.
        EXPECT_EQ(p.SumDosedFeII + p.SumDosedNO3 + p.SumDosedBase + p.SumDosedTracerG, 0.0f);
    }
    // With every series zero, the overview has no line to show.
    EXPECT_TRUE(project::dosingOverviewLines('.').empty());
    // The plan is gone and the project names neither it nor the dosing file, on disk too.
    EXPECT_FALSE(base::fileExists(plan));
    EXPECT_TRUE(ProjectSetupRecord.DosingFileName.empty());
    EXPECT_TRUE(ProjectSetupRecord.DosingPlanFile.empty());
    // The project file is read back from disk to check that the cleared names were stored as well.
    const auto stored = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp"));
    EXPECT_TRUE(stored.DosingFileName.empty());
    EXPECT_TRUE(stored.DosingPlanFile.empty());

    // A later run loads no dosing.
    for (model::PipeResultsType& p : model::PipeResults) p.DosingUpstream = true;
    ASSERT_TRUE(project::LoadConvertedDosing(ui));
    EXPECT_TRUE(model::DosingPoints.empty());
    EXPECT_TRUE(dosedPipes().empty());
}

// A plan is written only when every point can be held. A non-finite amount or a pipe index past
// the last makes the writer return false and leaves every file in the folder as it was.
TEST_F(DosingOnThreeSteps, AWriterOfPointsThatNoPlanCanHoldWritesNothing) {
    ASSERT_EQ(convert(copyFixture("dosing/dosing3.txt", "dosing3.txt")), ConversionResult::Converted);
    const auto files = buildertest::folderBytes(dir.path());
    for (const double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        // One infinite or NaN amount, at step 2 of O2 in the second point, is enough.
        model::DosingPoints[1].O2[2] = bad;
        ui.sink.clear();
        EXPECT_FALSE(project::WriteDefaultDosingFile(ui));
        // Each refusal gives one message.
        EXPECT_EQ(messages().size(), 1u);
        expectSameFiles(files, buildertest::folderBytes(dir.path()));
    }
    model::DosingPoints[1].O2[2] = 0;
    // nPipes is one past the last pipe index, so this point names no pipe.
    model::DosingPoints[1].n = ProjectSetupRecord.nPipes;
    EXPECT_FALSE(project::WriteDefaultDosingFile(ui));
    expectSameFiles(files, buildertest::folderBytes(dir.path()));
}

// ---- Without flow variation ----------------------------------------------------------

class DosingOnAverageFlow : public DosingOnThreeSteps {
protected:
    // Converting without flow variation gives one step. A dosing file then has four header cells
    // and no step columns.
    void SetUp() override { convertProject(false); }
    // Puts the four-cell header before the rows and writes them to the same dosing.txt each time,
    // overwriting the last. The file is then converted.
    ConversionResult rows(const std::vector<std::string>& lines) {
        std::vector<std::string> all{"Pipe\tChemical\tUnit\tAverage"};
        all.insert(all.end(), lines.begin(), lines.end());
        return convert(write("dosing.txt", all));
    }
};

// With one step, the Average column is that step's amount.
TEST_F(DosingOnAverageFlow, TheAverageIsTheAmountOfTheOneStep) {
    ASSERT_EQ(rows({"P1\tfe3\tg/m3\t5"}), ConversionResult::Converted);
    ASSERT_EQ(model::DosingPoints.size(), 1u);
    EXPECT_TRUE(pointOf("P1").FlowProp);
    EXPECT_EQ(pointOf("P1").Fe3, Series{5});
    EXPECT_EQ(pointOf("P1").Fe3Mean, 5);
    // One step gives 12 + 10 × 1 = 22 plan lines for the single point.
    EXPECT_EQ(buildertest::fileLines(ProjectSetupRecord.DosingPlanFile.utf8()).size(), 22u);
}

// P2's first row is a rate, so the point is not flow-proportional. The g/m3 of the second row does
// not change that, and its amount of 2 is still stored.
TEST_F(DosingOnAverageFlow, TheFirstRowOfAPipeDecidesWhetherItIsFlowProportional) {
    ASSERT_EQ(rows({"P2\tfe2\tg/s\t1", "P2\tno3\tg/m3\t2"}), ConversionResult::Converted);
    ASSERT_EQ(model::DosingPoints.size(), 1u);
    EXPECT_FALSE(pointOf("P2").FlowProp);
    EXPECT_EQ(pointOf("P2").NO3, Series{2});
}

TEST_F(DosingOnAverageFlow, BaseIsDividedByAThousandOnlyWhenFlowProportional) {
    struct Case {
        const char* unit;
        bool flowProp;
        double stored;
    };
    // The unit is read without regard to case. The g/m3 unit also counts as flow-proportional for
    // base. Every other unit here keeps the 2000 as given.
    for (const Case c : {Case{"g/m3", true, 2}, Case{"MOLE/M3", true, 2}, Case{"mol/m3", true, 2},
                         Case{"mol/s", false, 2000}, Case{"mole/s", false, 2000}, Case{"kg/d", false, 2000}}) {
        SCOPED_TRACE(c.unit);
        ASSERT_EQ(rows({std::string("P3\tbase\t") + c.unit + "\t2000"}), ConversionResult::Converted);
        EXPECT_EQ(static_cast<bool>(pointOf("P3").FlowProp), c.flowProp);
        EXPECT_EQ(pointOf("P3").dBase, Series{c.stored});
        EXPECT_EQ(pointOf("P3").dBaseMean, c.stored);
    }
}

TEST_F(DosingOnAverageFlow, NamesAreComparedWithoutLetterCaseButWithTheirBlanks) {
    // "p4" and "P4" are the same pipe, so 1 + 2 = 3. "P4 " with its trailing blank is no pipe of
    // the network and is logged as such.
    ASSERT_EQ(rows({"p4\to2\tg/m3\t1", "P4\tO2\tg/m3\t2", "P4 \to2\tg/m3\t4"}), ConversionResult::Converted);
    ASSERT_EQ(model::DosingPoints.size(), 1u);
    EXPECT_EQ(pointOf("P4").O2, Series{3}); // a chemical named twice gets the sum
    EXPECT_EQ(countOf(logLines(ProjectSetupRecord.FlowInfoLogFile),
                      "The pipe P4  is in the dosing file, but not in the network file. Dosing data is disregarded"),
              1u);
}

// With fewer than four header cells the file is refused with the format message. Nothing is
// written, and the record names no dosing file.
TEST_F(DosingOnAverageFlow, AHeaderOfFewerThanFourCellsIsRefused) {
    const std::string file = write("short.txt", {"Pipe\tChemical\tUnit", "P1\tfe3\tg/m3\t5"});
    const auto files = buildertest::folderBytes(dir.path());
    EXPECT_EQ(convert(file), ConversionResult::Failed);
    EXPECT_EQ(messages(), std::vector<std::string>{project::dosingFormatMessage(file)});
    expectSameFiles(files, buildertest::folderBytes(dir.path()));
    EXPECT_TRUE(ProjectSetupRecord.DosingFileName.empty());
    EXPECT_TRUE(model::DosingPoints.empty());
}

// ---- The lines of the dosing overview ------------------------------------------------

TEST_F(DosingOnAverageFlow, TheOverviewHasALinePerChemicalDosedAtTheFirstStep) {
    // Builds a point with every series set to {amount, 9}. The 9 at step 1 never appears in a
    // line, because the overview reads step 0.
    const auto point = [](std::size_t pipeIndex, bool flowProp, double amount) {
        DosingType d;
        d.n = static_cast<std::uint32_t>(pipeIndex);
        d.FlowProp = flowProp;
        for (Series* s : {&d.Fe2, &d.Fe3, &d.NO3, &d.O2, &d.H2O2, &d.OCl, &d.MgOH2, &d.dBase, &d.TracerW, &d.TracerG})
            *s = {amount, 9};
        return d;
    };
    // P6 is a rate point whose step 0 is zero except for NO3 at -1 and Mg(OH)2 at 0.25. So it gets
    // only those two lines.
    DosingType rateWithZeros = point(pipe("P6"), false, 0);
    rateWithZeros.NO3[0] = -1; // not above 0, but negative: shown
    rateWithZeros.MgOH2[0] = 0.25;
    // The last point's index, nPipes, names no pipe, so it adds no line.
    model::DosingPoints = {point(pipe("P2"), true, 1.5), point(pipe("P5"), false, 0.002), rateWithZeros,
                           point(ProjectSetupRecord.nPipes, true, 1)}; // names no pipe: no line
    std::vector<std::string> texts;
    std::vector<std::uint32_t> pipes;
    // The comma is passed as the separator, so every number in the lines uses it.
    for (const auto& l : project::dosingOverviewLines(',')) {
        texts.push_back(l.text);
        pipes.push_back(l.pipe);
    }
    // Lines follow the order of the points, then a fixed order of chemicals. A flow-proportional
    // base is shown times a thousand, so 1.5 gives 1500,000000 with six decimals. A rate base
    // shows four decimals in mole/s, and a rate of Mg(OH)2 is shown in gMg/s. P6's NO3 counts 1 of
    // 2 steps as negative, since step 1 holds 9.
    const std::vector<std::string> expected = {
        "P2 receives 1,50000 g/m3 of Fe(II)",
        "P2 receives 1,50000 g/m3 of Fe(III)",
        "P2 receives 1,50000 g/m3 of NO3-N",
        "P2 receives 1,50000 g/m3 of O2",
        "P2 receives 1,50000 g/m3 of H2O2",
        "P2 receives 1,50000 g/m3 of OCl-",
        "P2 receives 1,50000 g/m3 of Mg(OH)2",
        "P2 receives 1500,000000 mole/m3 (mM) of Base",
        "P2 receives 1,50000 g/m3 of tracer into the water",
        "P2 receives 1,50000 g/m3 of tracer into the gas",
        "P5 receives 0,00200 g/s of Fe(II)",
        "P5 receives 0,00200 g/s of Fe(III)",
        "P5 receives 0,00200 g/s of NO3-N",
        "P5 receives 0,00200 g/s of O2",
        "P5 receives 0,00200 g/s of H2O2",
        "P5 receives 0,00200 g/s of OCl-",
        "P5 receives 0,00200 gMg/s of Mg(OH)2",
        "P5 receives 0,0020 mole/s of Base",
        "P5 receives 0,00200 g/s of tracer into the water",
        "P5 receives 0,00200 g/s of tracer into the gas",
        "P6 receives -1,00000 g/s of NO3-N (negative in 1 of 2 steps, the least -1,00000)",
        "P6 receives 0,25000 gMg/s of Mg(OH)2",
    };
    EXPECT_EQ(texts, expected);
    ASSERT_EQ(pipes.size(), expected.size());
    // Each line also carries the index of its pipe: the first is P2's, the last P6's.
    EXPECT_EQ(pipes.front(), pipe("P2"));
    EXPECT_EQ(pipes.back(), pipe("P6"));
}

} // namespace
