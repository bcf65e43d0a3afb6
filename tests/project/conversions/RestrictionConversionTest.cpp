// The restriction file and its conversion: every operation with its units on
// the pipe records and the start states, the slot after the last step, the
// converted flow file, the log lines of one conversion replacing those of the
// one before, a file replacing the divisions of the file before, the files
// that fail and leave the project as it was, the loads, the hooks, and "Clear
// divisions".
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "SplitNetworkSupport.h"
#include "base/RecordFile.h"
#include "model/ProjectSetupRecord.h"
#include "project/ConversionHooks.h"
#include "project/ProjectFiles.h"
#include "project/conversions/RestrictionConversion.h"

using namespace corvane;
using namespace corvane::conversiontest;
using model::PipeLayoutType;
using model::ProjectSetupRecord;
using model::VarParCstartType;
using project::ConversionResult;

namespace {

// The three log lines that converting the fixture restrictions3.txt is expected to produce. The
// first goes to NetworkInfoLog, the second to NetworkProblemLog and the third to FlowProblemLog.
// Pipe names appear in lowercase in every message, even though the rows name them "P99", "P5" and
// "P6".
const std::string kNotInNetworkP99 =
    "The pipe p99 is in the flow restriction file, but not in the network file. Restriction data are disregarded";
const std::string kPumpOfP5 = "The pipe p5 has an invalid operation index (pump). Valid operation indexes are "
                              "\"Restrict\", \"Divide\", \"Weir\". The pipe p5 is hence disregarded";
const std::string kCfsOfP6 = "The pipe p6 has an invalid flow unit (cfs). The unit is hence set to m3/s";

// Base fixture for the conversion tests; the project, the directory `dir`, the `ui` stub and the
// helpers come from SplitNetwork.
class Restrictions : public SplitNetwork {
protected:
    // Resets the conversion hooks to a default-constructed set, so hooks one test installs (see
    // AFileThatFailsLeavesTheProjectAsItWas) do not fire in the next test.
    void TearDown() override { project::conversionHooks() = {}; }
    // Queues the file as the answer to the next file dialog, then runs the conversion with the
    // project's FlowVariation. A test that converts twice therefore queues a second answer.
    ConversionResult convert(const std::string& file) {
        ui.fileAnswers.push_back(file);
        return project::ConvertRestrictionFile(ui, false, ProjectSetupRecord.FlowVariation);
    }
    // Reads the in-memory pipe record through the global model::PipeLayout, so it shows what the
    // conversion left in memory rather than on disk.
    static const PipeLayoutType& pipeRecord(const std::string& name) { return model::PipeLayout[pipe(name)]; }
    // Slots run over the flow's steps plus one slot after the last step: 0 to 3 on three steps, 0
    // and 1 on an average flow.
    static const VarParCstartType& state(const std::string& name, std::size_t slot) {
        return model::VarParCstart[pipe(name)][slot];
    }
    // The entries of the converted flow file by pipe name and slot.
    std::map<std::pair<std::string, std::size_t>, VarParCstartType> flowFile() const {
        // Keys use the pipe name looked up from the entry's index e.i and its slot e.j. An entry
        // repeated with the same key would overwrite the earlier one, so written files are
        // compared by their key sets.
        std::map<std::pair<std::string, std::size_t>, VarParCstartType> entries;
        for (const VarParCstartType& e :
             base::readRecordFile<VarParCstartType>(ProjectSetupRecord.FlowRecordFile.utf8()))
            entries[{model::PipeLayout[e.i].PipeName.str(), e.j}] = e;
        return entries;
    }
};

// Converts the project on a flow of three steps, which gives slots 0 to 3.
class RestrictionsOnThreeSteps : public Restrictions {
protected:
    void SetUp() override { convertProject(true); }
};

// Converts the project on an average flow, which gives a single step (slot 0) and the slot after
// it (slot 1).
class RestrictionsOnAverageFlow : public Restrictions {
protected:
    void SetUp() override { convertProject(false); }
    // Writes a tab-separated file with the standard four-cell header followed by the given rows,
    // then converts it. Tests that need two distinct files pass a different name for each.
    ConversionResult rows(const std::vector<std::string>& lines, const std::string& name = "restrictions.txt") {
        std::vector<std::string> all{"Pipe\tOperation\tUnit\tValue"};
        all.insert(all.end(), lines.begin(), lines.end());
        return convert(write(name, all));
    }
};

// ---- Every operation of the fixture on three steps -----------------------------------

TEST_F(RestrictionsOnThreeSteps, TheFixtureSetsEachOperationAtItsPipesAndSteps) {
    // Prints the dialog messages on failure, so a refused fixture shows its reason.
    ASSERT_EQ(convert(copyFixture("restrictions/restrictions3.txt", "restrictions3.txt")), ConversionResult::Converted)
        << ::testing::PrintToString(messages());
    // The fixture does produce log lines (see the next test), but those go to log files, not to
    // dialog messages.
    EXPECT_TRUE(messages().empty()) << ::testing::PrintToString(messages());
    // Unit factors such as 0.001 or 0.3048 need not land on the exact decimal, so converted values
    // are compared within eps.
    constexpr double eps = 1e-12;

    // A restriction in l/s; the slot after the last step is that of the last step.
    EXPECT_EQ(pipeRecord("P1").FlowRestrictionMode, 0);
    // 25 l/s × 0.001 = 0.025 m3/s. The steps hold 20, 25 and 30 l/s, and slot 3 repeats the 0.030
    // of step 2.
    EXPECT_NEAR(pipeRecord("P1").FlowRestriction, 0.025, eps);
    const double p1[] = {0.020, 0.025, 0.030, 0.030};
    for (std::size_t j = 0; j < 4; ++j) {
        EXPECT_TRUE(state("P1", j).RestrictionLoaded) << j;
        EXPECT_NEAR(state("P1", j).Qrestriction, p1[j], eps) << j;
    }
    // With backwater; the empty cell of step 2 leaves that step and the slot after it unflagged at 0.
    EXPECT_EQ(pipeRecord("P5").FlowRestrictionMode, 1);
    EXPECT_NEAR(pipeRecord("P5").FlowRestriction, 0.1, eps);
    EXPECT_TRUE(state("P5", 1).RestrictionLoaded);
    // Slot 2 is the empty cell and slot 3 follows it. Neither is flagged, so neither gets into the
    // flow file.
    for (std::size_t j : {2u, 3u}) {
        EXPECT_FALSE(state("P5", j).RestrictionLoaded) << j;
        EXPECT_EQ(state("P5", j).Qrestriction, 0.0) << j;
    }
    // Weirs in feet and inches.
    EXPECT_EQ(pipeRecord("P8").FlowRestrictionMode, 2);
    // 1 ft × 0.3048 = 0.3048 m. The steps hold 1, 2 and 3 ft, so step 1 is 2 × 0.3048 = 0.6096,
    // and slot 3 repeats step 2.
    EXPECT_NEAR(pipeRecord("P8").Hweir, 0.3048, eps);
    const double p8[] = {0.3048, 0.6096, 0.9144, 0.9144};
    for (std::size_t j = 0; j < 4; ++j) {
        EXPECT_TRUE(state("P8", j).HweirLoaded) << j;
        EXPECT_NEAR(state("P8", j).Hweir, p8[j], eps) << j;
    }
    // P7 is the weir in inches: 0.254 m is 10 in × 0.0254. Slot 3 carries the same height.
    EXPECT_NEAR(pipeRecord("P7").Hweir, 0.254, eps);
    EXPECT_NEAR(state("P7", 3).Hweir, 0.254, eps);
    // Divisions: a step that is no number is flagged with share 0; the slot
    // after the last step keeps the equal share it had.
    EXPECT_TRUE(pipeRecord("P2").FlowDividerLoaded);
    // Division shares have no unit, so they are compared exactly.
    EXPECT_EQ(pipeRecord("P2").FlowQdivider, 0.5);
    const double p2[] = {0.4, 0.0, 0.6};
    for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_TRUE(state("P2", j).FlowDividerLoaded) << j;
        EXPECT_EQ(state("P2", j).FlowDivider, p2[j]) << j;
    }
    // Slot 3 keeps the equal share of node N2, whose three dividing pipes (P2, P3, P4, see the
    // last test) give 1/3 each.
    EXPECT_FALSE(state("P2", 3).FlowDividerLoaded);
    EXPECT_NEAR(state("P2", 3).FlowDivider, 1.0 / 3.0, eps);
    EXPECT_EQ(state("P4", 1).FlowDivider, 0.7);
    // An unknown flow unit counts as m3/s.
    EXPECT_EQ(state("P6", 0).Qrestriction, 1.0);
    // The pump row of P5 changed nothing of it.
    EXPECT_TRUE(state("P5", 0).RestrictionLoaded);

    // The converted flow file holds exactly the flagged entries (no pipe takes in water here).
    std::set<std::pair<std::string, std::size_t>> expected;
    // Restrictions and weirs are flagged on all four slots. Divisions are flagged only on steps 0
    // to 2, because slot 3 keeps the unflagged equal share. P5 lacks steps 2 and 3.
    for (const char* name : {"P1", "P6", "P7", "P8"})
        for (std::size_t j = 0; j < 4; ++j) expected.insert({name, j});
    for (const char* name : {"P2", "P3", "P4"})
        for (std::size_t j = 0; j < 3; ++j) expected.insert({name, j});
    expected.insert({"P5", 0});
    expected.insert({"P5", 1});
    const auto file = flowFile();
    std::set<std::pair<std::string, std::size_t>> written;
    for (const auto& [key, e] : file) written.insert(key);
    EXPECT_EQ(written, expected);
    EXPECT_NEAR(file.at({"P1", 2}).Qrestriction, 0.030, eps);
    EXPECT_NEAR(file.at({"P8", 1}).Hweir, 0.6096, eps);
    EXPECT_EQ(file.at({"P2", 2}).FlowDivider, 0.6);

    // The pipe file holds the records as they are in memory.
    const auto net = base::readRecordFile<PipeLayoutType>(ProjectSetupRecord.NetworkRecordFile.utf8());
    ASSERT_EQ(net.size(), model::PipeLayout.size());
    EXPECT_EQ(net[pipe("P8")].Hweir, pipeRecord("P8").Hweir);
    EXPECT_EQ(net[pipe("P5")].FlowRestrictionMode, 1);
    EXPECT_EQ(net[pipe("P2")].FlowQdivider, 0.5);

    const auto& r = ProjectSetupRecord;
    EXPECT_TRUE(r.RestrictionsConverted);
    // A successful conversion resets HydraulicsStamp and RunNumber to 0 and stores the restriction
    // file's path in the setup record.
    EXPECT_EQ(r.HydraulicsStamp, 0.0);
    EXPECT_EQ(r.RestrictionFileName.utf8(), dir.file("restrictions3.txt"));
    // The setup record saved as p.cvp also carries the converted flag, not only the one in memory.
    const auto stored = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp"));
    EXPECT_TRUE(stored.RestrictionsConverted);
    EXPECT_EQ(model::RunNumber, 0);
    // Exactly two progress texts are expected, in this order.
    EXPECT_EQ(ui.processTexts, (std::vector<std::string>{"Processing: Flow restriction data",
                                                         "Processing: Finished reading flow restriction data"}));
}

TEST_F(RestrictionsOnThreeSteps, ConvertingTwiceLeavesOneCopyOfItsLogLines) {
    // Snapshots the log lines left by the network conversion in SetUp, so that only this
    // conversion's lines are added to them.
    const auto info = logLines(ProjectSetupRecord.NetworkInfoLogFile);
    const auto problems = logLines(ProjectSetupRecord.NetworkProblemLogFile);
    const std::string file = copyFixture("restrictions/restrictions3.txt", "restrictions3.txt");
    // The second pass shows that a repeat conversion replaces the lines of the one before instead
    // of appending a second copy.
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(convert(file), ConversionResult::Converted);
        const auto& r = ProjectSetupRecord;
        // The network conversion's lines first, then one copy of this conversion's.
        std::vector<std::string> expectedInfo = info;
        expectedInfo.push_back(kNotInNetworkP99);
        EXPECT_EQ(logLines(r.NetworkInfoLogFile), expectedInfo);
        std::vector<std::string> expectedProblems = problems;
        expectedProblems.push_back(kPumpOfP5);
        EXPECT_EQ(logLines(r.NetworkProblemLogFile), expectedProblems);
        // The flow problem log file is checked by count alone, since its other lines are not part
        // of this test.
        EXPECT_EQ(countOf(logLines(r.FlowProblemLogFile), kCfsOfP6), 1u);
        // In memory too, each line in the list it is written to.
        EXPECT_EQ(countOf(model::NetworkInfoLog, kNotInNetworkP99), 1u);
        EXPECT_EQ(countOf(model::NetworkProblemLog, kPumpOfP5), 1u);
        EXPECT_EQ(countOf(model::FlowProblemLog, kCfsOfP6), 1u);
        // A problem line in the network log turns the network problem-log button red.
        EXPECT_EQ(ui.colours[project::BuilderButton::ProblemLogNetwork], project::FontColour::Red);
    }
}

TEST_F(RestrictionsOnThreeSteps, AHeaderLongerThanTheFlowsStepsIsRefused) {
    // The header names steps 0 to 2 and ends with two empty cells. These cells are not trimmed, so
    // the header counts as longer than the flow's three steps.
    const std::string file = write("long.txt", {"Pipe\tOperation\tUnit\tValue\t0\t1\t2\t\t", "P1\tRestrict\tl/s\t1\t1\t1\t1"});
    // A byte snapshot of the whole folder, used to show that a refused file writes nothing.
    const auto files = buildertest::folderBytes(dir.path());
    EXPECT_EQ(convert(file), ConversionResult::Failed);
    EXPECT_EQ(messages(), std::vector<std::string>{project::restrictionStepsMessage(file)});
    expectSameFiles(files, buildertest::folderBytes(dir.path()));
    // A global flag that stays set after a refused read; AFileThatFailsLeavesTheProjectAsItWas
    // shows a later success clears it.
    EXPECT_TRUE(project::RestrictionReadFailed);
}

// ---- Rows on an average flow ----------------------------------------------------------

struct RowCase {
    const char* name;
    const char* row;
    std::function<void(const PipeLayoutType& pipe, const VarParCstartType& step0, const VarParCstartType& slot1)> check;
    const char* flowProblem; // the line in FlowProblemLog, or ""
};

class RestrictionRow : public RestrictionsOnAverageFlow, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RestrictionRow, SetsThePipeAndItsStep) {
    const RowCase& c = GetParam();
    // The pipe name is taken from the first two characters of the row, which holds because every
    // row in kRowCases starts with a two-character name.
    const std::string name = std::string(c.row).substr(0, 2);
    ASSERT_EQ(rows({c.row}), ConversionResult::Converted) << ::testing::PrintToString(messages());
    // The check receives the pipe record, the only step (slot 0) and the slot after it (slot 1).
    c.check(pipeRecord(name), state(name, 0), state(name, 1));
    // A non-empty flowProblem must appear exactly once in the log. An empty one means no flow
    // problem is expected, shown by an empty log or a zero count.
    if (*c.flowProblem)
        EXPECT_EQ(countOf(model::FlowProblemLog, c.flowProblem), 1u);
    else
        EXPECT_TRUE(model::FlowProblemLog.empty() || model::FlowProblemCount == 0);
}

constexpr double kEps = 1e-12;
const RowCase kRowCases[] = {
    {"restrictionInLitres", "P7\tRestrict\tl/s\t25",
     [](const PipeLayoutType& p, const VarParCstartType& s0, const VarParCstartType& s1) {
         // Mode 0 is a plain restriction: 25 l/s × 0.001 = 0.025 m3/s, on both slots.
         EXPECT_EQ(p.FlowRestrictionMode, 0);
         EXPECT_NEAR(p.FlowRestriction, 0.025, kEps);
         EXPECT_TRUE(s0.RestrictionLoaded && s1.RestrictionLoaded);
         EXPECT_NEAR(s0.Qrestriction, 0.025, kEps);
         EXPECT_NEAR(s1.Qrestriction, 0.025, kEps);
     },
     ""},
    {"restrictionWithBackwater", "P7\trestrict backwater\tm3/s\t0.1",
     [](const PipeLayoutType& p, const VarParCstartType& s0, const VarParCstartType&) {
         // Mode 1 is a restriction with backwater. Operations are matched loosely: "restrict
         // backwater" in lowercase here, and "Restriction" in the next case, are both accepted.
         EXPECT_EQ(p.FlowRestrictionMode, 1);
         EXPECT_NEAR(s0.Qrestriction, 0.1, kEps);
     },
     ""},
    {"restrictionInMgd", "P7\tRestriction\tMGD\t1",
     [](const PipeLayoutType& p, const VarParCstartType&, const VarParCstartType&) {
         // 1 MGD is expected to come out as 0.043812636 m3/s to within 1e-12.
         EXPECT_NEAR(p.FlowRestriction, 0.043812636, kEps);
     },
     ""},
    {"restrictionThatIsNoNumber", "P7\tRestrict\tl/s\tabc",
     [](const PipeLayoutType& p, const VarParCstartType& s0, const VarParCstartType& s1) {
         // A value that is no number leaves both slots unflagged at 0 and logs nothing.
         EXPECT_EQ(p.FlowRestriction, 0.0);
         EXPECT_FALSE(s0.RestrictionLoaded || s1.RestrictionLoaded);
         EXPECT_EQ(s0.Qrestriction, 0.0);
     },
     ""},
    {"weirInFeet", "P8\tWeir\tft\t1",
     [](const PipeLayoutType& p, const VarParCstartType& s0, const VarParCstartType& s1) {
         // Mode 2 is a weir, and 1 ft gives 0.3048 m on both slots.
         EXPECT_EQ(p.FlowRestrictionMode, 2);
         EXPECT_NEAR(p.Hweir, 0.3048, kEps);
         EXPECT_TRUE(s0.HweirLoaded && s1.HweirLoaded);
         EXPECT_NEAR(s1.Hweir, 0.3048, kEps);
     },
     ""},
    {"weirInInches", "P8\tweir\tin\t1",
     [](const PipeLayoutType& p, const VarParCstartType&, const VarParCstartType&) {
         // 1 in × 0.0254 = 0.0254 m.
         EXPECT_NEAR(p.Hweir, 0.0254, kEps);
     },
     ""},
    {"weirInMillimetres", "P8\tweir\tmm\t250",
     [](const PipeLayoutType& p, const VarParCstartType&, const VarParCstartType&) {
         // 250 mm × 0.001 = 0.25 m.
         EXPECT_NEAR(p.Hweir, 0.25, kEps);
     },
     ""},
    // The metre value of the same decimal: 36 x 0.001 is one unit in the last place above 0.036.
    {"weirInMillimetresIsTheSameDecimalInMetres", "P8\tweir\tmm\t36",
     [](const PipeLayoutType& p, const VarParCstartType& s0, const VarParCstartType&) {
         // An exact comparison, so the conversion must land on the double nearest 0.036 rather
         // than on the product.
         EXPECT_EQ(p.Hweir, 0.036);
         EXPECT_EQ(s0.Hweir, 0.036);
     },
     ""},
    // Also with more digits than a double keeps: 7899.9999999999995 mm, as
    // the export writes 8.2 m - 0.3 m, is that height, not the height of the
    // double nearest to the cell (whose shortest decimal is another one).
    {"weirInMillimetresOf17DigitsIsTheSameDecimalInMetres", "P8\tweir\tmm\t7899.9999999999995",
     [](const PipeLayoutType& p, const VarParCstartType& s0, const VarParCstartType&) {
         EXPECT_EQ(p.Hweir, 8.2 - 0.3);
         EXPECT_EQ(s0.Hweir, 8.2 - 0.3);
     },
     ""},
    {"weirInCentimetresIsReadInMetres", "P8\tweir\tcm\t1",
     [](const PipeLayoutType& p, const VarParCstartType& s0, const VarParCstartType&) {
         // Centimetres are not an accepted elevation unit. The value 1 is read as 1 m and the unit
         // is logged.
         EXPECT_EQ(p.Hweir, 1.0);
         EXPECT_EQ(s0.Hweir, 1.0);
     },
     "The pipe p8 has an invalid elevation unit (cm). The unit is hence set to m"},
    {"restrictionAndWeirInOneCell", "P3\tRestrict over weir\tm\t0.5",
     [](const PipeLayoutType& p, const VarParCstartType& s0, const VarParCstartType&) {
         // One cell that names both a restriction and a weir sets mode 2 and stores 0.5 for both.
         // "m" is logged as an invalid flow unit, and the restriction is then taken as m3/s.
         EXPECT_EQ(p.FlowRestrictionMode, 2);
         EXPECT_EQ(p.FlowRestriction, 0.5);
         EXPECT_EQ(p.Hweir, 0.5);
         EXPECT_TRUE(s0.RestrictionLoaded && s0.HweirLoaded);
     },
     "The pipe p3 has an invalid flow unit (m). The unit is hence set to m3/s"},
    {"division", "P2\tdivide\t-\t0,25",
     [](const PipeLayoutType& p, const VarParCstartType& s0, const VarParCstartType& s1) {
         // The comma in "0,25" is read as a decimal separator, giving a share of 0.25.
         EXPECT_TRUE(p.FlowDividerLoaded);
         EXPECT_EQ(p.FlowQdivider, 0.25);
         EXPECT_TRUE(s0.FlowDividerLoaded);
         EXPECT_EQ(s0.FlowDivider, 0.25);
         EXPECT_FALSE(s1.FlowDividerLoaded); // the slot after the last step keeps its equal share
         EXPECT_NEAR(s1.FlowDivider, 1.0 / 3.0, kEps);
     },
     ""},
};
// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Operations, RestrictionRow, ::testing::ValuesIn(kRowCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(RestrictionsOnAverageFlow, UnknownPipesAndOperationsAreLogged) {
    // P99 is not in the network, and P1 names an invalid operation. The trailing empty string
    // becomes an empty last line of the file.
    ASSERT_EQ(rows({"P99\tpump\t-\t1", "P1\tPump\t-\t1", ""}), ConversionResult::Converted);
    // An unknown pipe with an invalid operation is logged twice: once as missing from the network
    // (info log) and once for its operation (problem log).
    EXPECT_EQ(countOf(model::NetworkInfoLog, "The pipe p99 is in the flow restriction file, but not in the network "
                                             "file. Restriction data are disregarded"),
              1u);
    EXPECT_EQ(countOf(model::NetworkProblemLog,
                      "The pipe p99 has an invalid operation index (pump). Valid operation indexes are \"Restrict\", "
                      "\"Divide\", \"Weir\". The pipe p99 is hence disregarded"),
              1u);
    // The operation is logged in lowercase, so "Pump" in the row becomes "(pump)" in the message.
    EXPECT_EQ(countOf(model::NetworkProblemLog,
                      "The pipe p1 has an invalid operation index (pump). Valid operation indexes are \"Restrict\", "
                      "\"Divide\", \"Weir\". The pipe p1 is hence disregarded"),
              1u);
    // The empty last line is a row of an empty name.
    EXPECT_EQ(countOf(model::NetworkInfoLog, "The pipe  is in the flow restriction file, but not in the network "
                                             "file. Restriction data are disregarded"),
              1u);
    // The empty row has an empty name and an empty operation, so both messages appear with blanks
    // in their place.
    EXPECT_EQ(countOf(model::NetworkProblemLog, "The pipe  has an invalid operation index (). Valid operation indexes "
                                                "are \"Restrict\", \"Divide\", \"Weir\". The pipe  is hence disregarded"),
              1u);
}

TEST_F(RestrictionsOnAverageFlow, ANewFileReplacesTheDivisionsAndRestrictionsOfTheOneBefore) {
    // The first file divides N2's three pipes 0.6/0.3/0.1, gives P7 a share of 0.4 at its own
    // node, and sets a weir on P8 and a restriction on P1.
    ASSERT_EQ(rows({"P2\tdivide\t-\t0.6", "P3\tdivide\t-\t0.3", "P4\tdivide\t-\t0.1", "P7\tdivide\t-\t0.4",
                    "P8\tweir\tm\t1", "P1\trestrict\tm3/s\t1"},
                   "first.txt"),
              ConversionResult::Converted);
    ASSERT_EQ(pipeRecord("P7").FlowQdivider, 0.4);
    // The second file only restricts P5; everything else from the first file must be cleared.
    ASSERT_EQ(rows({"P5\trestrict\tm3/s\t2"}, "second.txt"), ConversionResult::Converted);
    for (const char* name : {"P2", "P3", "P4"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(pipeRecord(name).FlowDividerLoaded);
        // Each of N2's pipes returns to the unflagged equal share: 1/3 for three pipes, on both
        // slots.
        EXPECT_NEAR(pipeRecord(name).FlowQdivider, 1.0 / 3.0, kEps);
        for (std::size_t j = 0; j < 2; ++j) {
            EXPECT_FALSE(state(name, j).FlowDividerLoaded);
            EXPECT_NEAR(state(name, j).FlowDivider, 1.0 / 3.0, kEps);
        }
    }
    // A pipe that leaves its node alone takes the whole flow again.
    EXPECT_FALSE(pipeRecord("P7").FlowDividerLoaded);
    EXPECT_EQ(pipeRecord("P7").FlowQdivider, 1.0);
    EXPECT_EQ(state("P7", 0).FlowDivider, 1.0);
    // The weir and the restriction of the first file are gone from the steps and the modes.
    EXPECT_EQ(pipeRecord("P8").FlowRestrictionMode, 0);
    EXPECT_FALSE(state("P8", 0).HweirLoaded);
    EXPECT_EQ(state("P8", 0).Hweir, 0.0);
    EXPECT_FALSE(state("P1", 1).RestrictionLoaded);
    EXPECT_TRUE(state("P5", 1).RestrictionLoaded);
    // Only the second file's entries are in the converted flow file.
    std::set<std::pair<std::string, std::size_t>> written;
    for (const auto& [key, e] : flowFile()) written.insert(key);
    // Only P5's two slots are written; the first file's entries do not survive in the flow file.
    EXPECT_EQ(written, (std::set<std::pair<std::string, std::size_t>>{{"P5", 0}, {"P5", 1}}));
}

TEST_F(RestrictionsOnAverageFlow, AFileThatFailsLeavesTheProjectAsItWas) {
    // A successful file first, whose divisions and weir the failing files must not disturb.
    ASSERT_EQ(rows({"P2\tdivide\t-\t0.6", "P8\tweir\tm\t1"}, "good.txt"), ConversionResult::Converted);
    std::vector<std::string> calls;
    // Both hooks record their calls. They must not run on a failed conversion, and must run in
    // this order after a successful one.
    project::conversionHooks().checkFlowDivisions = [&] { calls.push_back("check"); };
    project::conversionHooks().closeVentilationWindow = [&] { calls.push_back("ventilation"); };
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // An empty file and a file whose first line is empty are both refused as having no data, even
    // though the second holds a valid row. A header of three cells is refused for its format.
    const std::vector<Case> cases = {
        {"empty.txt", "", std::string(project::kNoRestrictionDataMessage)},
        {"emptyFirstLine.txt", "\r\nP1\trestrict\tm3/s\t1\r\n", std::string(project::kNoRestrictionDataMessage)},
        {"threeCells.txt", "Pipe\tOperation\tUnit\r\nP1\trestrict\tm3/s\t1\r\n",
         project::restrictionFormatMessage(dir.file("threeCells.txt"))},
    };
    // The failing files are written before the snapshots, so the snapshots include them.
    for (const Case& c : cases) base::writeFileAtomic(dir.file(c.name), c.text);
    const auto files = buildertest::folderBytes(dir.path());
    const std::string record = buildertest::bytesOf(ProjectSetupRecord);
    // Byte snapshots of every pipe record and every start state, to show memory is unchanged after
    // a failure.
    const auto pipes = bytesOfAll(std::span<const PipeLayoutType>(model::PipeLayout));
    const auto states = bytesOfAll(std::span<const VarParCstartType>(model::VarParCstart.all()));
    const auto infoLog = model::NetworkInfoLog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the sink so messages() holds only this conversion's message.
        ui.sink.clear();
        EXPECT_EQ(convert(dir.file(c.name)), ConversionResult::Failed);
        EXPECT_EQ(messages(), std::vector<std::string>{c.message});
        EXPECT_TRUE(project::RestrictionReadFailed);
        expectSameFiles(files, buildertest::folderBytes(dir.path()));
        EXPECT_EQ(buildertest::bytesOf(ProjectSetupRecord), record);
        // The divisions and restrictions of the file before stay, in memory too.
        EXPECT_EQ(bytesOfAll(std::span<const PipeLayoutType>(model::PipeLayout)), pipes);
        EXPECT_EQ(bytesOfAll(std::span<const VarParCstartType>(model::VarParCstart.all())), states);
        EXPECT_EQ(model::NetworkInfoLog, infoLog);
        // The busy state is cleared again on failure.
        EXPECT_FALSE(ui.busy);
    }
    EXPECT_TRUE(calls.empty());
    // A successful conversion clears RestrictionReadFailed and only then calls both hooks.
    ASSERT_EQ(rows({"P1\trestrict\tm3/s\t1"}), ConversionResult::Converted);
    EXPECT_FALSE(project::RestrictionReadFailed);
    EXPECT_EQ(calls, (std::vector<std::string>{"check", "ventilation"}));
}

TEST_F(RestrictionsOnAverageFlow, ItLoadsWhatItNeedsAndStopsWhenALoadFails) {
    // A new session: nothing is loaded, the converted files are there.
    model::NetworkLoaded = false;
    model::FlowLoaded = false;
    model::PipeLayout.clear();
    ASSERT_EQ(rows({"P8\tweir\tm\t1"}), ConversionResult::Converted);
    EXPECT_TRUE(model::NetworkLoaded);
    EXPECT_TRUE(model::FlowLoaded);
    EXPECT_EQ(pipeRecord("P8").Hweir, 1.0);

    // A damaged converted flow file: the loader's message, and nothing written.
    model::FlowLoaded = false;
    const std::string flw = ProjectSetupRecord.FlowRecordFile.utf8();
    // Appending one byte damages the converted flow file.
    base::writeFileAtomic(flw, base::readWholeFile(flw) + "x");
    const std::string other = write("other.txt", {"Pipe\tOperation\tUnit\tValue", "P7\tweir\tm\t2"});
    const auto files = buildertest::folderBytes(dir.path());
    ui.sink.clear();
    EXPECT_EQ(convert(other), ConversionResult::Failed);
    ASSERT_EQ(messages().size(), 1u);
    // rfind with position 0 tests a prefix: the message must start with kFlowReadMessage, and the
    // rest is up to the loader.
    EXPECT_EQ(messages()[0].rfind(std::string(project::kFlowReadMessage), 0), 0u) << messages()[0];
    EXPECT_FALSE(model::FlowLoaded);
    expectSameFiles(files, buildertest::folderBytes(dir.path()));
    // fileRequests stays at 1 although an answer was queued, so the failing load stops the
    // conversion before its file dialog.
    EXPECT_TRUE(ui.fileRequests.size() == 1); // the first conversion's dialog only
}

// ---- "Clear divisions" -----------------------------------------------------------------

TEST_F(RestrictionsOnThreeSteps, ClearDivisionsGivesEveryDivisionEqualSharesThatSumToOne) {
    ASSERT_EQ(convert(copyFixture("restrictions/restrictions3.txt", "restrictions3.txt")), ConversionResult::Converted);
    // P1's restriction is kept, to show that clearing touches only divisions.
    const double p1Restriction = state("P1", 2).Qrestriction;
    ASSERT_EQ(project::ClearDivisions(ui), ConversionResult::Converted) << ::testing::PrintToString(messages());

    // The shares of the pipes leaving each dividing node, per slot, in memory and in both files.
    const auto file = flowFile();
    const auto net = base::readRecordFile<PipeLayoutType>(ProjectSetupRecord.NetworkRecordFile.utf8());
    std::map<std::string, std::vector<std::string>> groups;
    // Pipes marked IsDivider are grouped by the node they leave. The project has N2 with three
    // such pipes and N3 with two.
    for (const PipeLayoutType& p : model::PipeLayout)
        if (p.IsDivider) groups[p.UpNodeName.str()].push_back(p.PipeName.str());
    EXPECT_EQ(groups, (std::map<std::string, std::vector<std::string>>{{"N2", {"P2", "P3", "P4"}}, {"N3", {"P5", "P6"}}}));
    for (const auto& [node, names] : groups) {
        SCOPED_TRACE(node);
        double pipeSum = 0, fileSum = 0;
        for (const std::string& name : names) {
            pipeSum += pipeRecord(name).FlowQdivider;
            fileSum += net[pipe(name)].FlowQdivider;
        }
        // The sums are compared within kEps because equal shares such as 1/3 need not add to
        // exactly 1 in double.
        EXPECT_NEAR(pipeSum, 1.0, kEps);
        EXPECT_NEAR(fileSum, 1.0, kEps);
        // After clearing, all four slots are flagged, including slot 3, which the conversion had
        // left unflagged.
        for (std::size_t j = 0; j < 4; ++j) {
            double memorySum = 0, flowFileSum = 0;
            for (const std::string& name : names) {
                EXPECT_TRUE(state(name, j).FlowDividerLoaded);
                memorySum += state(name, j).FlowDivider;
                flowFileSum += file.at({name, j}).FlowDivider;
            }
            EXPECT_NEAR(memorySum, 1.0, kEps) << j;
            EXPECT_NEAR(flowFileSum, 1.0, kEps) << j;
        }
    }
    // The restrictions stay.
    EXPECT_EQ(state("P1", 2).Qrestriction, p1Restriction);
    EXPECT_EQ(file.at({"P1", 2}).Qrestriction, p1Restriction);
    // P7 is not in a dividing group, so its share stays at 1.0.
    EXPECT_EQ(pipeRecord("P7").FlowQdivider, 1.0);
}

} // namespace
