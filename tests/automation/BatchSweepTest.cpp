// Batch sweeps: the plan's values and entries, its refusals, the lines a
// batch writes, Terminate, and the entries from before the batch restored on
// every exit. The run itself is a stand-in that records what it saw.
#include <filesystem>

#include <gtest/gtest.h>

#include "automation/BatchSweep.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "support/TempDir.h"

using namespace corvane;
using namespace corvane::automation;
using corvane::testing::TempDir;

namespace {

// Every line is expected to end in CRLF, the way the batch writes its file, so no empty last line
// appears.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The batch entries are read and written through their Mean.
double& entry(int k) { return model::ParSetRecord.Entries[static_cast<std::size_t>(k)].Mean; }

class BatchSweep : public ::testing::Test {
protected:
    void SetUp() override {
        base::setDecimalSeparator('.');
        model::releaseModelArrays();
        model::ProjectSetupRecord = model::ProjectSetupRecordT{};
        model::ParSetRecord = model::ParSetRecordT{};
        // Entries that are not 1, so that a sweep leaving 1 behind shows.
        entry(kEntryT) = 12.0;
        entry(kEntryDefaultPH) = 7.3;
        entry(kEntryModifyCOD) = 0.8;
        entry(kEntryModifyQ) = 1.25;
        before = batchEntryValues();
        ref.C0 = 500;
        ref.Q0 = 0.05;
        ref.L0 = 10;
        ref.PE = ref.L0 * 86400 / 120;
        ref.q0 = ref.Q0 * 86400 / ref.PE;
        options.file = dir.file("Batch_Simulations.txt");
        hooks.runOnce = [this](const BatchRun&, int) {
            seen.push_back(batchEntryValues());
            return true;
        };
    }
    void TearDown() override {
        model::releaseModelArrays();
        model::ProjectSetupRecord = model::ProjectSetupRecordT{};
        model::ParSetRecord = model::ParSetRecordT{};
    }
    BatchRange range(const std::string& start, const std::string& end, const std::string& inc) {
        return {true, {start, end, inc}};
    }
    // Only row v is replaced. Rows set earlier in the test stay in the plan.
    BatchPlan plan(std::uint8_t v, const BatchRange& r) {
        rows[v] = r;
        return planBatch(rows, ref, before, '.');
    }
    // The lines include the header, so a batch of n written runs gives n + 1 lines.
    std::vector<std::string> run(const BatchPlan& p) {
        outcome = runBatch(p, ref, stats, options, hooks);
        return linesOf(base::readWholeFile(options.file));
    }

    TempDir dir;
    BatchReference ref;
    BatchEntryValues before{};
    std::array<BatchRange, kBatchInputCount> rows{};
    LengthStatistics stats;
    BatchOptions options;
    BatchHooks hooks;
    BatchOutcome outcome;
    std::vector<BatchEntryValues> seen;
};

// The values 10, 15 and 20 make three runs, which with the header gives four lines. Index 0 of the
// entries is the temperature and index 2 is ModifyCOD.
TEST_F(BatchSweep, TemperatureStepsByRepeatedAdditionAndComesBack) {
    const auto lines = run(plan(kSweepTemperature, range("10", "20", "5")));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].substr(0, 24), "Temperature [°C]\t10.00\t");
    EXPECT_EQ(lines[2].substr(0, 24), "Temperature [°C]\t15.00\t");
    EXPECT_EQ(lines[3].substr(0, 24), "Temperature [°C]\t20.00\t");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_DOUBLE_EQ(seen[1][0], 15.0);
    EXPECT_DOUBLE_EQ(seen[1][2], 0.8); // the other entries as before the batch
    EXPECT_EQ(batchEntryValues(), before);
    EXPECT_TRUE(outcome.completed[kSweepTemperature]);
}

// After the swap the values are 400, 500 and 600. COD is set as a factor of C0, so 400 gives
// 400/500 = 0.8.
TEST_F(BatchSweep, AStartAboveTheEndIsSwapped) {
    const auto lines = run(plan(kSweepCOD, range("600", "400", "100")));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].substr(0, 17), "COD [mg/L]\t400.0\t");
    EXPECT_EQ(lines[2].substr(0, 17), "COD [mg/L]\t500.0\t");
    EXPECT_EQ(lines[3].substr(0, 17), "COD [mg/L]\t600.0\t");
    EXPECT_DOUBLE_EQ(seen[0][2], 400.0 / 500.0);
    EXPECT_EQ(batchEntryValues(), before); // ModifyCOD back to 0.8, not 1
}

// seen stays at 1 from the single pH run, so an empty plan calls no run.
TEST_F(BatchSweep, StartEqualToEndMakesOneRunAndNoBoxMakesTheHeaderOnly) {
    EXPECT_EQ(run(plan(kSweepPH, range("7", "7", "0.5"))).size(), 2u);
    rows = {};
    const auto header = run(planBatch(rows, ref, before, '.'));
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(header[0].substr(0, 6), "\t\t\tLow");
    EXPECT_TRUE(seen.size() == 1u);
}

// ModifyQ (index 3) is q/q0, and ModifyCOD is set to its inverse, so their product stays 1. For q
// = 0.1 this gives 0.1/0.6.
TEST_F(BatchSweep, FlowPerPersonEquivalentKeepsTheLoad) {
    const auto lines = run(plan(kSweepFlowPerPE, range("0.1", "0.3", "0.1")));
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& e : seen) EXPECT_NEAR(e[2] * e[3], 1.0, 1e-15);
    EXPECT_DOUBLE_EQ(seen[0][3], 0.1 / ref.q0);
    EXPECT_EQ(lines[1].substr(0, 23), "Flow/PE [m3/PE]\t0.1000\t");
    EXPECT_EQ(batchEntryValues(), before);
}

// The node inflows add up to 0.05, the same as ref.Q0, so the 0.1 line runs at factor 0.1/0.05 =
// 2.
TEST_F(BatchSweep, FlowLinesShowTheNodeInflowTimesTheFactor) {
    model::ProjectSetupRecord.nNodes = 2;
    model::NodeVaried.assign(2, 1);
    model::NodeVaried[0][0].QwIntake = 0.02;
    model::NodeVaried[1][0].QwIntake = 0.03;
    const auto lines = run(plan(kSweepFlow, range("0.05", "0.1", "0.025")));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].substr(0, 19), "Flow [m3/s]\t0.0500\t");
    EXPECT_EQ(lines[3].substr(0, 19), "Flow [m3/s]\t0.1000\t");
    EXPECT_DOUBLE_EQ(seen[2][3], 2.0);
}

// The plan has three temperature runs and five pH runs (6 to 8 by 0.5), eight in all. Terminate
// after the first run stops the temperature sweep. The pH sweep then writes only its start, and
// neither sweep counts as completed.
TEST_F(BatchSweep, TerminateEndsTheSweepAndLaterSweepsMakeTheirStartOnly) {
    rows[kSweepTemperature] = range("10", "20", "5");
    rows[kSweepPH] = range("6", "8", "0.5");
    const BatchPlan p = planBatch(rows, ref, before, '.');
    ASSERT_EQ(p.runs.size(), 8u);
    hooks.terminateRequested = [this] { return seen.size() == 1; };
    const auto lines = run(p);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].substr(0, 24), "Temperature [°C]\t10.00\t");
    EXPECT_EQ(lines[2].substr(0, 12), "pH [-]\t6.00\t");
    EXPECT_TRUE(outcome.terminated);
    EXPECT_FALSE(outcome.completed[kSweepTemperature]);
    EXPECT_FALSE(outcome.completed[kSweepPH]);
    EXPECT_EQ(batchEntryValues(), before); // the four entries as before the batch
}

// The second run (step 1) reports failure. It still counts as performed but writes no line,
// leaving the header and two lines.
TEST_F(BatchSweep, ARunCutShortWritesNoLine) {
    hooks.runOnce = [](const BatchRun& r, int) { return r.step != 1; };
    EXPECT_EQ(run(plan(kSweepTemperature, range("10", "20", "5"))).size(), 3u);
    EXPECT_EQ(outcome.performed, 3);
    EXPECT_EQ(outcome.lines, 2);
}

// A folder at the file's path makes the write throw FileError. The entries are still restored.
TEST_F(BatchSweep, AFailedWriteRestoresTheEntries) {
    hooks.runOnce = [this](const BatchRun&, int) {
        std::filesystem::remove(options.file);
        std::filesystem::create_directory(options.file); // the line cannot replace a folder
        return true;
    };
    const BatchPlan p = plan(kSweepFlowPerPE, range("0.1", "0.3", "0.1"));
    EXPECT_THROW(runBatch(p, ref, stats, options, hooks), base::FileError);
    EXPECT_EQ(batchEntryValues(), before);
}

// From 0 to 256 by 1 needs 257 runs and is refused, while 0 to 255 makes exactly 256. A refused
// row leaves the plan with no runs.
TEST_F(BatchSweep, RefusesCellsAndSweepsThatCannotEnd) {
    struct Case {
        std::uint8_t input;
        BatchRange row;
        std::string message;
    };
    const Case cases[] = {
        {kSweepTemperature, range("10", "x1", "5"), "The content of the cell x1 is not a real number"},
        {kSweepTemperature, range("10", "20", "0"), "The increment 0 of \"Wastewater temperature\" must be above 0"},
        {kSweepPH, range("8", "6", "-0.5"), "The increment -0.5 of \"Wastewater pH\" must be above 0"},
        {kSweepCOD, range("0", "256", "1"),
         "\"Wastewater COD\" needs more than 256 runs (the start value and 255 increments)"},
    };
    for (const auto& c : cases) {
        rows = {};
        const BatchPlan p = plan(c.input, c.row);
        ASSERT_EQ(p.messages.size(), 1u) << c.message;
        EXPECT_EQ(p.messages[0], c.message);
        EXPECT_TRUE(p.runs.empty());
    }
    rows = {};
    EXPECT_EQ(plan(kSweepCOD, range("0", "255", "1")).runs.size(), 256u); // start and 255 increments
    // Zero reference values: no infinite factors.
    ref.C0 = 0;
    ref.Q0 = 0;
    ref.q0 = 0;
    rows = {};
    rows[kSweepCOD] = range("1", "2", "1");
    rows[kSweepFlow] = range("1", "2", "1");
    rows[kSweepFlowPerPE] = range("1", "2", "1");
    const BatchPlan zero = planBatch(rows, ref, before, '.');
    ASSERT_EQ(zero.messages.size(), 3u);
    EXPECT_EQ(zero.messages[0], "\"Wastewater COD\" cannot be swept: the default COD of the wastewater is 0");
    const auto labels = batchReferenceLabels(BatchReference{}, 12, 7.3, ',');
    EXPECT_EQ(labels.cod, "COD = -");
    EXPECT_EQ(labels.flowPerPE, "Flow/COD-PE = -");
    EXPECT_EQ(labels.temperature, "T = 12,0");
}

// L0 is the flow times (SF + XSs) divided by CODFactor: 0.01·600/2 = 3. PE is then 3·86400/120 =
// 2160, and q0 = 0.01·86400/2160 = 0.4. CODFactor is reset to 0 at the end.
TEST_F(BatchSweep, TheReferenceLoadIsThatOfModifyCODOne) {
    model::ProjectSetupRecord.nPipes = 1;
    model::ProjectSetupRecord.nNodes = 1;
    model::NodeVaried.assign(1, 1);
    model::NodeVaried[0][0].QwIntake = 0.01;
    model::VarParCstart.assign(1, 1);
    model::VarParCstart[0][0].Qw = 0.01;
    model::runSource.assign(1, 1);
    model::runSource[0][0].SF = 200;  // drawn at CODFactor 2: 100 g/m3 at ModifyCOD 1
    model::runSource[0][0].XSs = 400; // 200 g/m3
    model::CODFactor = 2;
    const BatchReference r = batchReference();
    EXPECT_DOUBLE_EQ(r.L0, 0.01 * 300);
    EXPECT_DOUBLE_EQ(r.PE, 3 * 86400 / 120.0);
    EXPECT_DOUBLE_EQ(r.q0, 0.01 * 86400 / r.PE);
    model::CODFactor = 0;
}

// From 10 to 30 by 5 gives five runs. Parts covering runs 1–2 and 3–5 merge into the same text as
// the whole batch. An empty result means success, and a part with another header is refused.
TEST_F(BatchSweep, PartsMergeIntoTheWholeBatch) {
    const BatchPlan p = plan(kSweepTemperature, range("10", "30", "5"));
    run(p);
    const std::string whole = base::readWholeFile(options.file);
    std::vector<std::string> parts;
    for (const auto& [first, count] : std::vector<std::pair<int, int>>{{1, 2}, {3, 3}}) {
        options.first = first;
        options.count = count;
        options.file = dir.file("part" + std::to_string(first));
        runBatch(p, ref, stats, options, hooks);
        parts.push_back(options.file);
    }
    ASSERT_EQ(mergeBatchParts(dir.file("merged.txt"), parts), "");
    EXPECT_EQ(base::readWholeFile(dir.file("merged.txt")), whole);
    base::writeFileAtomic(dir.file("other"), "\tother header\r\n");
    parts.push_back(dir.file("other"));
    EXPECT_NE(mergeBatchParts(dir.file("merged.txt"), parts).find("the header differs"), std::string::npos);
}

} // namespace
