// The stochastic output points and the two output files of a series: the
// header and row layout against the worked A7/B3 example, the values against
// the model arrays they are taken from, the point files and their list lines,
// and the merge of files that parts of a series wrote.
#include <algorithm>

#include <numeric>

#include <gtest/gtest.h>

#include "automation/PlotPoints.h"
#include "automation/SeriesProgress.h"
#include "automation/SeriesWorkers.h"
#include "automation/SeriesOutput.h"
#include "automation/StochasticSeries.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "model/Globals.h"
#include "support/TempDir.h"

using namespace corvane;
using namespace corvane::automation;
using corvane::testing::TempDir;

namespace {

// Two pipes: A7 (N1 -> N2, 40 m, cells of 4 m) and B3 (N5 -> N6).
class SeriesOutput : public ::testing::Test {
protected:
    // Every global array the tests read is rebuilt here, so each test starts from the same
    // two-pipe network with one time step. The separator is reset to '.' because several tests
    // switch it to ','.
    void SetUp() override {
        base::setDecimalSeparator('.');
        model::ProjectSetupRecord.nPipes = 2;
        model::ProjectSetupRecord.nSteps = 1;
        model::ProjectSetupRecord.FirstTimeHours = 0.0;
        model::PipeLayout.assign(2, {});
        setPipe(0, "A7", "N1", "N2", 0);
        setPipe(1, "B3", "N5", "N6", 1);
        model::PipeLayout[0].Length = 40.0;
        model::NodeVaried.assign(2, 1);
        model::WaterHydraulics.assign(2, 1);
        model::PipeFlowPar.assign(2, 1);
        // The cell of a position is taken as round(position / dx), so with dx = 4 a point at 12 m
        // reads cell 3 of A7.
        model::PipeFlowPar[0][0].dx = 4.0;
        model::PipeFlowPar[1][0].dx = 5.0;
        // Each pipe gets 11 cells, enough for A7's 40 m at 4 m each (cells 0 to 10). For cell c of
        // A7, pH2Sg is (100 + c)e-6, which shows as (100 + c) ppm, and pH is 7 + c/16. Cell 3 thus
        // gives 103 ppm and pH 7.1875, which is written as 7.188.
        model::GasWater.assign(2, std::vector<model::GasWaterVar>(11));
        for (std::size_t c = 0; c < 11; ++c) {
            // The model stores these as float. The expected values below therefore go through
            // float before scaling to ppm, and do not use the exact decimal.
            model::GasWater[0][c].pH2Sg = static_cast<float>(1e-6 * static_cast<double>(100 + c));
            model::GasWater[0][c].pH = static_cast<float>(7.0 + 0.0625 * static_cast<double>(c));
        }
        // These node and hydraulic values feed parameters 15, 16, 17 and 20. The 55e-6 pH2Sg is
        // expected back as 55 ppm.
        model::NodeVaried[0][0].QgIntake = 0.012345;
        model::NodeVaried[0][0].pH2Sg = 55e-6;
        model::NodeVaried[1][0].pH = 6.5;
        model::WaterHydraulics[0][0].Qw = 0.0625;
        model::WaterHydraulics[1][0].Qw = 0.125;
    }
    // Every global the tests fill is cleared, and IniHours and the separator are reset. Without
    // this, the tests that do not use the fixture would see A7 and B3 and a changed initial
    // period.
    void TearDown() override {
        base::setDecimalSeparator('.');
        model::PipeLayout.clear();
        model::NodeVaried.clear();
        model::WaterHydraulics.clear();
        model::PipeFlowPar.clear();
        model::GasWater.clear();
        model::VarParCstartPlot.clear();
        model::VarParEnd.clear();
        model::ProjectSetupRecord.nPipes = 0;
        model::ParSetRecord.IniHours = 0;
    }
    // Each pipe gets the ID equal to its index, so point records can refer to pipes by position in
    // PipeLayout.
    static void setPipe(std::size_t i, const char* name, const char* up, const char* dw, int upNode) {
        auto& p = model::PipeLayout[i];
        p.PipeName = name;
        p.UpNodeName = up;
        p.DwNodeName = dw;
        p.UpNodeIDno = upNode;
        p.PipeID = static_cast<std::int32_t>(i);
    }
    // A point has a flag for each parameter number listed in ks; all other flags stay false from
    // value-initialisation.
    static model::PlotPointsSto point(std::uint32_t pipe, double position, bool upNode, std::vector<int> ks) {
        model::PlotPointsSto p{};
        p.PipeNumber = pipe;
        p.Position = position;
        p.UpNode = upNode;
        for (int k : ks) p.Parameter[static_cast<std::size_t>(k)] = true;
        return p;
    }
    // The worked example: A7 at 12 m with 1 and 17, B3's upstream node with 20.
    static std::vector<model::PlotPointsSto> example() {
        return {point(0, 12.0, false, {1, 17}), point(1, 0.0, true, {20})};
    }
};

// Each point takes one cell per flagged parameter plus one trailing empty cell, and every cell
// ends in a tab. A7 therefore spans "A7 [N1] [N2]", "" and "", and B3 spans its name and "". ppm
// and pH values carry three decimals, flows six.
TEST_F(SeriesOutput, HeaderAndRowFollowTheWorkedExampleInBothSeparators) {
    for (const char sep : {'.', ','}) {
        base::setDecimalSeparator(sep);
        const std::string header = iterationHeader(example());
        const std::string position = sep == '.' ? "12.0" : "12,0";
        EXPECT_EQ(header, "No\tA7 [N1] [N2]\t\t\tB3 [N5] [N6]\t\t\r\n"
                          "Position in pipe\t" + position + "\t\t\tUpstream Node\t\t\r\n"
                          "\tH2S in the sewer gas phase [ppm]\tpH of the wastewater [-]\t\tFlow [m3/s]\t\t\r\n");
        // Cell round(12 / 4) = 3 of A7; B3's flow from its hydraulics.
        const std::string row = iterationRow(example(), 1);
        // The row runs with the same separator as the header, so both files of a series agree on
        // it.
        const std::string d = std::string(1, sep);
        EXPECT_EQ(row, "1\t103" + d + "000\t7" + d + "188\t\t0" + d + "125000\t\t\r\n");
    }
}

TEST_F(SeriesOutput, ValuesComeFromTheCellTheNodeAndTheHydraulics) {
    double v = 0;
    // 100 % of the length: cell round(40 / 4) = 10; beyond the pipe: its last cell.
    ASSERT_TRUE(stoValue(point(0, 40.0, false, {}), 1, v));
    // 40 / 4 = 10 selects cell 10, whose pH2Sg is 110e-6, shown as 110 ppm.
    EXPECT_DOUBLE_EQ(v, static_cast<double>(static_cast<float>(110e-6)) * 1e6);
    // 400 / 4 = 100 lies beyond the 11 cells. The value clamps to cell 10 and is not refused.
    ASSERT_TRUE(stoValue(point(0, 400.0, false, {}), 1, v));
    EXPECT_DOUBLE_EQ(v, static_cast<double>(static_cast<float>(110e-6)) * 1e6);
    // Halves to even: 10 / 4 = 2.5 takes cell 2, 14 / 4 = 3.5 cell 4.
    ASSERT_TRUE(stoValue(point(0, 10.0, false, {}), 1, v));
    EXPECT_DOUBLE_EQ(v, static_cast<double>(static_cast<float>(102e-6)) * 1e6);
    ASSERT_TRUE(stoValue(point(0, 14.0, false, {}), 1, v));
    EXPECT_DOUBLE_EQ(v, static_cast<double>(static_cast<float>(104e-6)) * 1e6);
    // 15 and 16 describe the upstream node also for a position point.
    ASSERT_TRUE(stoValue(point(0, 12.0, false, {}), 15, v));
    EXPECT_DOUBLE_EQ(v, 0.012345);
    ASSERT_TRUE(stoValue(point(0, 12.0, false, {}), 16, v));
    EXPECT_DOUBLE_EQ(v, 55.0);
    // An upstream-node point reads the node; 20 is the pipe's flow.
    ASSERT_TRUE(stoValue(point(1, 0.0, true, {}), 17, v));
    EXPECT_DOUBLE_EQ(v, 6.5);
    ASSERT_TRUE(stoValue(point(0, 0.0, true, {}), 20, v));
    EXPECT_DOUBLE_EQ(v, 0.0625);
}

// The fields are set to 1, 2, 4, ..., 8192. Any field left out or counted twice therefore changes
// the sum in a way that tells which one. The full sum is 2^14 - 1 = 16383.
TEST_F(SeriesOutput, TotalCodAddsTheFourteenFieldsInDoublePrecision) {
    auto& n = model::NodeVaried[0][0];
    double expected = 0, value = 1.0;
    for (double* f : {&n.SF, &n.SA, &n.SH2, &n.SCH4, &n.SMM, &n.XHw, &n.XHsulf, &n.XHferm, &n.XMA, &n.XMH, &n.XSf,
                      &n.XSm, &n.XSs, &n.XSi}) {
        *f = value;
        expected += value;
        value *= 2.0;
    }
    // If XFeS were added, its large value would move the sum far from 16383.
    n.XFeS = 1e6; // not a COD fraction
    double v = 0;
    ASSERT_TRUE(stoValue(point(0, 0.0, true, {}), 19, v));
    EXPECT_DOUBLE_EQ(v, expected);
    EXPECT_DOUBLE_EQ(v, 16383.0);
}

// A point with no flag still takes its one empty cell. This keeps the columns of the following
// points at the same place in header and row.
TEST_F(SeriesOutput, PointsWithoutFlagsTakeOneEmptyCell) {
    const std::vector<model::PlotPointsSto> points = {point(0, 0.0, false, {}), point(1, 0.0, true, {20})};
    const std::string header = iterationHeader(points);
    EXPECT_EQ(header.substr(0, header.find('\r')), "No\t\tB3 [N5] [N6]\t\t");
    // A run number above 65,535 is written in full.
    EXPECT_EQ(iterationRow(points, 70000), "70000\t\t0.125000\t\t\r\n");
}

// A point file holds the records' raw bytes back to back with no header. The round trip is checked
// against a byte image of the vector itself.
TEST_F(SeriesOutput, PointFilesRoundTripAndRefuseBadRecords) {
    TempDir dir;
    const auto points = example();
    writeStoPoints(dir.file("p.pls"), points);
    const auto back = readStoPoints(dir.file("p.pls"));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(base::readWholeFile(dir.file("p.pls")),
              std::string(reinterpret_cast<const char*>(points.data()), 2 * sizeof(model::PlotPointsSto)));
    std::string bytes = base::readWholeFile(dir.file("p.pls"));
    // Offset 48 + 5 takes a record length of 48 bytes. Any flag byte other than 0 or 1 makes the
    // whole file refused.
    bytes[48 + 5] = 2; // a flag of the second point that is no Boolean
    base::writeFileAtomic(dir.file("bad.pls"), bytes);
    EXPECT_THROW(readStoPoints(dir.file("bad.pls")), base::FileError);
    // 47 bytes leave the first record incomplete, and a partial record is refused rather than
    // padded.
    base::writeFileAtomic(dir.file("short.pls"), bytes.substr(0, 47));
    EXPECT_THROW(readStoPoints(dir.file("short.pls")), base::FileError);

    model::PlotPointsFvar f{};
    f.WhereAreWe = 3;
    writeFvarPoints(dir.file("p.plv"), {f});
    try {
        readFvarPoints(dir.file("p.plv"));
        FAIL() << "a point at neither end was read";
    } catch (const base::FileError& e) {
        // The error message carries the file name, so a user can tell which of the series' files
        // is at fault.
        EXPECT_NE(std::string(e.what()).find("p.plv"), std::string::npos);
    }
}

// Point numbers in the message start at 1, so the third point (pipe 7 of a two-pipe network) is
// "Output point 3". An empty string means every point lies within the network.
TEST_F(SeriesOutput, PointsBeyondTheNetworkAreNamed) {
    auto points = example();
    EXPECT_EQ(stoPointsOutsideNetwork(points, "x.pls"), "");
    points.push_back(point(7, 0.0, false, {1}));
    const std::string message = stoPointsOutsideNetwork(points, "x.pls");
    EXPECT_NE(message.find("Output point 3"), std::string::npos) << message;
    EXPECT_NE(message.find("x.pls"), std::string::npos) << message;
}

TEST_F(SeriesOutput, ListLinesAndCaseFoldedLookup) {
    base::setDecimalSeparator(',');
    // The position is written without decimals (12.4 gives "12"), so the separator plays no part.
    // Each flag appears as " P<k>; ".
    EXPECT_EQ(stoPointLine(point(0, 12.4, false, {1, 17})), "A7; Position: 12 m. To plot:  P1;  P17; ");
    // For an upstream-node point, the position 3.0 is ignored.
    EXPECT_EQ(stoPointLine(point(1, 3.0, true, {20})), "B3; Upstream Node. To plot:  P20; ");
    model::PlotPointsFvar f{};
    f.PipeNumber = 0;
    // Parameter k is listed as the letter 'a' + k, so flags 0, 2 and 22 give a, c and w.
    // WhereAreWe 0 is the upstream end and 1 the downstream end.
    for (std::size_t k : {0u, 2u, 22u}) f.Parameter[k] = true;
    EXPECT_EQ(fvarPointLine(f), "A7; Upstream end, to plot; a; c; w");
    f.WhereAreWe = 1;
    EXPECT_EQ(fvarPointLine(f).substr(0, 26), "A7; Downstream end, to plo");
    // A second pipe named "a7" at index 2 is found only after A7. The lookup ignores case, and the
    // first match, index 0, is returned. A name that is absent gives -1.
    model::PipeLayout.push_back(model::PipeLayout[0]);
    model::PipeLayout[2].PipeName = "a7";
    EXPECT_EQ(pipeIndexByName("a7"), 0);
    EXPECT_EQ(pipeIndexByName("b3"), 1);
    EXPECT_EQ(pipeIndexByName("C1"), -1);
}

// Steps here lie an hour apart, so 12 initial hours leave steps 12 to 23, which is 12 cells per
// parameter. WaterHydraulics and the VarPar arrays carry one entry more than the number of steps.
TEST_F(SeriesOutput, FlowVariationCellsSkipTheInitialSteps) {
    const std::size_t steps = 24;
    model::ProjectSetupRecord.nSteps = steps;
    model::ProjectSetupRecord.FirstTimeHours = 6.0;
    model::ParSetRecord.IniHours = 12;
    model::VarParEnd.assign(2, steps + 1);
    model::VarParCstartPlot.assign(2, steps + 1);
    model::WaterHydraulics.assign(2, steps + 1);
    model::NodeVaried.assign(2, steps);
    for (std::size_t j = 0; j < steps; ++j) {
        model::VarParEnd[0][j].TimeW = 3600.0 * static_cast<double>(j);
        model::WaterHydraulics[0][j].Qw = 0.001 * static_cast<double>(j);
        model::WaterHydraulics[0][j].ResidenceTimeW = 43200.0;
        model::NodeVaried[0][j].QgIntake = 0.5;
    }
    model::PlotPointsFvar f{};
    f.WhereAreWe = 1;
    // Parameters 16, 18 and 19 appear in the line in this order: off-gas, flow, residence time.
    f.Parameter[18] = f.Parameter[19] = f.Parameter[16] = true;
    const std::string header = flowVarHeader({f});
    const std::string line = flowVarLine({f});
    // Three pairs of pipe, node, 12 step cells and an empty cell.
    EXPECT_EQ(std::count(header.begin(), header.end(), '\t'), 3 * (2 + 12 + 1));
    // Every parameter has the same width. It spans two leading cells (pipe and node in the header,
    // label and an empty cell in the line), one cell per kept step, and one empty cell. That gives
    // 15 tabs each and 45 in all.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3 * (2 + 12 + 1));
    // Step 12 lies 12 h after a start at 6 h: 0.75 days.
    EXPECT_EQ(header.substr(0, std::string("A7\tN2\t0.7500\t").size()), "A7\tN2\t0.7500\t");
    EXPECT_NE(line.find("Off-gas from upstream manhole [m3/s]\t\t0.500000\t"), std::string::npos) << line;
    // The first kept flow is step 12's Qw, 0.001 × 12 = 0.012.
    EXPECT_NE(line.find("Flow in the pipe [m3/s]\t\t0.012000\t0.013000\t"), std::string::npos) << line;
    // 43200 s is half a day and is written with two decimals.
    EXPECT_NE(line.find("Residence time of the plug [days]\t\t0.50\t"), std::string::npos) << line;
    // With all 24 steps inside the initial period, each parameter keeps its label and the two
    // empty cells but has no value cells.
    model::ParSetRecord.IniHours = 24;
    EXPECT_EQ(flowVarLine({f}), "Off-gas from upstream manhole [m3/s]\t\t\tFlow in the pipe [m3/s]\t\t\t"
                                "Residence time of the plug [days]\t\t\t\r\n");
}

// Parts may come in any order. Their rows are sorted by run number and the shared three-line
// header is written once. A non-empty return is the refusal message.
TEST(SeriesMerge, IterationPartsMergeByRunNumberAndRefuseGapsDuplicatesAndOtherHeaders) {
    TempDir dir;
    const std::string header = "No\tA\t\t\r\nPosition in pipe\t1.0\t\t\r\n\tFlow [m3/s]\t\t\r\n";
    base::writeFileAtomic(dir.file("a"), header + "3\t0.3\t\t\r\n4\t0.4\t\t\r\n");
    base::writeFileAtomic(dir.file("b"), header + "1\t0.1\t\t\r\n2\t0.2\t\t\r\n");
    EXPECT_EQ(mergeIterationParts(dir.file("out"), {dir.file("a"), dir.file("b")}), "");
    EXPECT_EQ(base::readWholeFile(dir.file("out")),
              header + "1\t0.1\t\t\r\n2\t0.2\t\t\r\n3\t0.3\t\t\r\n4\t0.4\t\t\r\n");

    // Run 5 is missing between the parts, so the numbers do not run on without a gap.
    base::writeFileAtomic(dir.file("gap"), header + "6\t0.6\t\t\r\n");
    EXPECT_NE(mergeIterationParts(dir.file("out2"), {dir.file("a"), dir.file("b"), dir.file("gap")}), "");
    // Passing the same part twice repeats runs 3 and 4.
    EXPECT_NE(mergeIterationParts(dir.file("out2"), {dir.file("a"), dir.file("a")}), "");
    base::writeFileAtomic(dir.file("other"), "No\tB\t\t\r\nPosition in pipe\t1.0\t\t\r\n\tFlow [m3/s]\t\t\r\n");
    EXPECT_NE(mergeIterationParts(dir.file("out2"), {dir.file("b"), dir.file("other")}), "");
    // None of the three refusals leaves an output file behind.
    EXPECT_FALSE(base::fileExists(dir.file("out2")));
}

// Flow-variation parts keep the order they are given in, and the header of the first part is
// written once. A part whose header has a different number of step cells is refused.
TEST(SeriesMerge, FlowVariationPartsKeepTheirOrderAndCellLayout) {
    TempDir dir;
    base::writeFileAtomic(dir.file("a"), "A\tN\t0.1\t\t\r\nFlow\t\t1\t\t\r\n");
    base::writeFileAtomic(dir.file("b"), "A\tN\t0.1\t\t\r\nFlow\t\t2\t\t\r\nFlow\t\t3\t\t\r\n");
    EXPECT_EQ(mergeFlowVarParts(dir.file("out"), {dir.file("a"), dir.file("b")}), "");
    EXPECT_EQ(base::readWholeFile(dir.file("out")), "A\tN\t0.1\t\t\r\nFlow\t\t1\t\t\r\nFlow\t\t2\t\t\r\nFlow\t\t3\t\t\r\n");
    base::writeFileAtomic(dir.file("c"), "A\tN\t0.1\t0.2\t\t\r\nFlow\t\t2\t3\t\t\r\n");
    EXPECT_NE(mergeFlowVarParts(dir.file("out2"), {dir.file("a"), dir.file("c")}), "");
}

} // namespace

namespace {

// The remaining time is elapsed / performed × (total − performed): 30 / 3 × 7 = 70 seconds. It is
// absent before the first run and after the last.
TEST(SeriesProgress, LabelsCountTheRunUnderWayAndRoundHalvesToEven) {
    const auto t = automation::seriesProgressTexts(30.0, 3, 10);
    EXPECT_EQ(t.elapsed, "Elapsed time:     30 seconds");
    ASSERT_TRUE(t.remaining.has_value());
    EXPECT_EQ(*t.remaining, "Remaining time: 70 seconds");
    EXPECT_EQ(t.performed, "Performed runs: 3");
    // 2.5 s rounds to 2, 3.5 s to 4; the last run keeps the estimate shown.
    EXPECT_EQ(automation::seriesProgressTexts(2.5, 1, 2).elapsed, "Elapsed time:     2 seconds");
    EXPECT_EQ(*automation::seriesProgressTexts(3.5, 1, 2).remaining, "Remaining time: 4 seconds");
    EXPECT_FALSE(automation::seriesProgressTexts(50.0, 10, 10).remaining.has_value());
    EXPECT_FALSE(automation::seriesProgressTexts(1.0, 0, 10).remaining.has_value());
    // Run numbers beyond 65,535 stay whole.
    EXPECT_EQ(automation::seriesProgressTexts(1.0, 70000, 1000000).performed, "Performed runs: 70000");
    EXPECT_EQ(automation::idleProgressTexts().performed, "Performed runs: 0");
}

} // namespace

namespace {

TEST(SeriesWorkers, BlocksCoverTheRunsInOrder) {
    // The 40 runs split 14, 13 and 13. The first block takes the remainder, so the blocks cover
    // 1–14, 15–27 and 28–40.
    const auto blocks = automation::splitRuns(1, 40, 3);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].first, 1);
    EXPECT_EQ(blocks[0].count, 14);
    EXPECT_EQ(blocks[1].first, 15);
    EXPECT_EQ(blocks[2].first, 28);
    EXPECT_EQ(blocks[2].count, 13);
    // Asking for 8 workers on 2 runs gives 2 blocks. An empty range (first after last) gives none.
    EXPECT_EQ(automation::splitRuns(5, 6, 8).size(), 2u);
    EXPECT_TRUE(automation::splitRuns(5, 4, 8).empty());
    EXPECT_GE(automation::workerCount(0), 1);
}

// Interleaved blocks: every run of first..last in exactly one block, block w
// taking first + w, first + w + W, ...; never more blocks than runs.
TEST(SeriesWorkers, InterleavedBlocksTakeEveryRunOnce) {
    // The number of blocks is the smaller of the worker count and the run count. For example,
    // 1..299 with 8 workers gives 8 blocks of step 8.
    const struct {
        int first, last, workers;
        std::size_t blocks;
    } cases[] = {{1, 40, 3, 3}, {5, 6, 8, 2}, {7, 7, 4, 1}, {1, 299, 8, 8}, {3, 10, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last) + " in " + std::to_string(c.workers));
        const auto blocks = automation::interleaveRuns(c.first, c.last, c.workers);
        ASSERT_EQ(blocks.size(), c.blocks);
        std::vector<int> seen;
        for (std::size_t w = 0; w < blocks.size(); ++w) {
            EXPECT_EQ(blocks[w].first, c.first + static_cast<int>(w));
            EXPECT_EQ(blocks[w].step, static_cast<int>(blocks.size()));
            // Each block's runs are rebuilt from first, step and count. After sorting, they must
            // equal first..last exactly, which catches both gaps and repeats.
            for (int k = 0; k < blocks[w].count; ++k) seen.push_back(blocks[w].first + k * blocks[w].step);
        }
        std::sort(seen.begin(), seen.end());
        std::vector<int> all(static_cast<std::size_t>(c.last - c.first + 1));
        std::iota(all.begin(), all.end(), c.first);
        EXPECT_EQ(seen, all);
    }
    EXPECT_TRUE(automation::interleaveRuns(5, 4, 8).empty());
}

} // namespace

namespace {

// The output file lies beside the point file. Default point fields give the upstream end of A7 at
// node N1, one step at 0 h, and flow 0.0625.
TEST_F(SeriesOutput, FlowVariationFileStartsWithRunOneAndKeepsAnOldFileWithoutPoints) {
    TempDir dir;
    model::ProjectSetupRecord.FvarPlotPointFile = dir.file("p.plv");
    model::ProjectSetupRecord.FlowRecordFile = dir.file("p.flw");
    model::VarParCstartPlot.assign(2, 2);
    model::VarParEnd.assign(2, 2);
    const std::string out = dir.file("FlowVariationOutput.txt");
    base::writeFileAtomic(out, "old\r\n");
    writeFvarPoints(dir.file("p.plv"), {});
    // With no points, nothing is written, so the old content stays.
    WriteFlowVarOutFile(1);
    EXPECT_EQ(base::readWholeFile(out), "old\r\n");

    model::PlotPointsFvar f{};
    f.Parameter[18] = true;
    writeFvarPoints(dir.file("p.plv"), {f});
    const std::string header = "A7\tN1\t0.0000\t\t\r\n", line = "Flow in the pipe [m3/s]\t\t0.062500\t\t\r\n";
    WriteFlowVarOutFile(2); // another series' file: started anew
    EXPECT_EQ(base::readWholeFile(out), header + line);
    // Run 3 adds one line below the existing header and line.
    WriteFlowVarOutFile(3);
    EXPECT_EQ(base::readWholeFile(out), header + line + line);
    // Run 1 always starts the file again with its header.
    WriteFlowVarOutFile(1);
    EXPECT_EQ(base::readWholeFile(out), header + line);
    // TearDown does not clear these paths, so they are reset here so no later test writes into the
    // removed directory.
    model::ProjectSetupRecord.FvarPlotPointFile = "";
    model::ProjectSetupRecord.FlowRecordFile = "";
}

} // namespace
