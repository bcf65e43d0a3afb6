// The length statistics against closed-form length sums, the gas releases
// against the ideal gas law, and the layout of the statistics file and the
// batch file's cells.
#include <gtest/gtest.h>

#include "automation/LengthStatistics.h"
#include "base/Numbers.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ParameterDraws.h"

using namespace corvane;
using namespace corvane::automation;

namespace {

std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return cells;
}

// Pipes of their own lengths, cell lengths and kinds; every profile value is
// set by the test.
class LengthStats : public ::testing::Test {
protected:
    void SetUp() override {
        base::setDecimalSeparator('.');
        model::releaseModelArrays();
        model::ProjectSetupRecord = model::ProjectSetupRecordT{};
    }
    void TearDown() override {
        model::releaseModelArrays();
        model::ProjectSetupRecord = model::ProjectSetupRecordT{};
    }
    // Adds a pipe whose every profile point holds `value` in all four quantities.
    void addPipe(const char* kind, double length, double dx, float value, double di = 0.5, std::size_t cells = 0) {
        const std::size_t p = model::PipeLayout.size();
        model::PipeLayout.emplace_back();
        model::PipeLayout[p].PipeName = "P" + std::to_string(p);
        model::PipeLayout[p].PipeType = kind;
        model::PipeLayout[p].Length = length;
        model::PipeLayout[p].Di = di;
        if (cells == 0) cells = dx > 0 ? static_cast<std::size_t>(length / dx + 3) : 3;
        model::GasWater.emplace_back(cells);
        for (auto& c : model::GasWater.back()) {
            c.SH2Sdisw = value;
            c.pH2Sg = value * 1e-6f;
            c.SurfaceCorrosion = value;
        }
        dxs.push_back(dx);
        model::ProjectSetupRecord.nPipes = static_cast<std::uint32_t>(model::PipeLayout.size());
    }
    void finish() {
        model::PipeFlowPar.assign(dxs.size(), 1);
        for (std::size_t p = 0; p < dxs.size(); ++p) model::PipeFlowPar[p][0].dx = dxs[p];
    }
    static void oneInterval(IntervalTable& t, double lower, double upper) {
        t[0][0] = lower;
        t[1][0] = upper;
    }
    std::vector<double> dxs;
    LengthStatistics stats;
};

TEST_F(LengthStats, EveryPointStandsForAWholeCellAndBoundsAreHalfOpen) {
    addPipe("G", 10.0, 2.5, 1.0f); // five points, 12.5 m, all at the value 1
    addPipe("G", 4.0, 2.0, 2.0f);  // three points, 6 m, all at 2
    finish();
    for (int t = 0; t < kIntervalTableCount; ++t) oneInterval(stats.table(t), 1.0, 2.0);
    oneInterval(stats.H2SIntervals, 0.5, 1.5); // ppm from a single-precision fraction: off the bounds
    stats.table(0)[0][1] = 2.0; // [2, 3): the second pipe only
    stats.table(0)[1][1] = 3.0;
    stats.WallLossIntervals[0][0] = 0; // a share of wall over everything
    stats.WallLossIntervals[1][0] = 1e9;
    findPipeLengths(stats, {});
    EXPECT_DOUBLE_EQ(stats.gravityLength, 18.5);
    EXPECT_DOUBLE_EQ(stats.forceMainLength, 0.0);
    EXPECT_DOUBLE_EQ(stats.SulfideIntervals[2][0], 12.5); // the lower bound counts, the upper does not
    EXPECT_DOUBLE_EQ(stats.SulfideIntervals[2][1], 6.0);
    EXPECT_DOUBLE_EQ(stats.H2SIntervals[2][0], 12.5);
    EXPECT_DOUBLE_EQ(stats.CorrosionIntervals[2][0], 12.5);
    EXPECT_DOUBLE_EQ(stats.WallLossIntervals[2][0], 18.5);
}

TEST_F(LengthStats, ForceMainsCountInTheirTotalAndInIntervalsOnlyWhenIncluded) {
    addPipe("G", 10.0, 2.5, 1.0f);
    addPipe("P", 20.0, 5.0, 1.0f);
    addPipe("C", 2.0, 1.0, 1.0f);
    finish();
    for (int t = 0; t < kIntervalTableCount; ++t) oneInterval(stats.table(t), 0.0, 1e9);
    findPipeLengths(stats, {});
    EXPECT_DOUBLE_EQ(stats.gravityLength, 12.5);
    EXPECT_DOUBLE_EQ(stats.forceMainLength, 25.0);
    // An interval over every value equals the gravity total.
    for (int t = 0; t < kIntervalTableCount; ++t) EXPECT_DOUBLE_EQ(stats.table(t)[2][0], 12.5);
    LengthOptions include;
    include.includeForceMains = true;
    findPipeLengths(stats, include);
    EXPECT_DOUBLE_EQ(stats.gravityLength, 12.5); // totals unchanged: a chamber counts in neither
    EXPECT_DOUBLE_EQ(stats.SulfideIntervals[2][0], 12.5 + 25.0 + 3.0);
}

TEST_F(LengthStats, TheAccumulativePresetCountsAPointInEveryIntervalAtOrBelowIt) {
    addPipe("G", 10.0, 2.5, 3.0f);
    finish();
    clearIntervals(stats);
    setAccumulativeIntervals(stats, 1);
    findPipeLengths(stats, {});
    // Sulfide 3: intervals from 0.1, 0.5, 1 and 2 hold it; 5 and 10 do not; 7 to 10 are not set.
    const std::array<double, 10> expected = {12.5, 12.5, 12.5, 12.5, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(stats.SulfideIntervals[2][i], expected[i]) << i;
}

TEST_F(LengthStats, InchAndFootBoundsGiveTheMillimetreLengths) {
    // Corrosion rates off the bounds, in mm/year.
    const float rates[] = {0.03f, 0.07f, 0.15f, 0.3f, 0.5f, 0.7f, 0.9f, 1.2f, 1.7f, 3.f, 7.f, 50.f, 200.f};
    for (const float r : rates) addPipe("G", 10.0, 2.5, r);
    finish();
    for (const bool incremental : {false, true}) {
        std::array<IntervalTable, 3> lengths;
        for (std::uint8_t unit = 1; unit <= 3; ++unit) {
            LengthStatistics s;
            if (incremental)
                setIncrementalIntervals(s, unit);
            else
                setAccumulativeIntervals(s, unit);
            LengthOptions o;
            o.unitNoPipedim = unit;
            findPipeLengths(s, o);
            lengths[unit - 1] = s.CorrosionIntervals;
        }
        for (std::size_t i = 0; i < 10; ++i) {
            EXPECT_DOUBLE_EQ(lengths[1][2][i], lengths[0][2][i]) << "inch, interval " << i + 1;
            EXPECT_DOUBLE_EQ(lengths[2][2][i], lengths[0][2][i]) << "foot, interval " << i + 1;
        }
        EXPECT_GT(lengths[0][2][0], 0.0);
    }
    EXPECT_EQ(corrosionBoundUnit(2), "[in/year]");
    EXPECT_EQ(corrosionBoundUnit(3), "[ft/year]");
    EXPECT_EQ(corrosionBoundUnit(1), "[mm/year]");
}

TEST_F(LengthStats, DegeneratePipesEndAndStayOutOfWhatTheyCannotGive) {
    addPipe("G", 10.0, 0.0, 1.0f);               // dx 0: skipped
    addPipe("G", 10.0, -1.0, 1.0f);              // dx below 0: skipped
    addPipe("G", 100.0, 1.0, 1.0f, 0.5, 4);      // a short row: its four points only
    addPipe("G", 10.0, 2.5, 1.0f, 0.0);          // no diameter: the width gives the wall
    addPipe("G", 10.0, 2.5, 1.0f, 0.0);          // neither: out of the wall table
    model::PipeLayout[3].Width = 0.5;
    finish();
    oneInterval(stats.WallLossIntervals, 0.0, 1e9);
    oneInterval(stats.SulfideIntervals, 0.0, 1e9);
    findPipeLengths(stats, {});
    EXPECT_DOUBLE_EQ(stats.gravityLength, 4.0 + 12.5 + 12.5);
    EXPECT_DOUBLE_EQ(stats.SulfideIntervals[2][0], 4.0 + 12.5 + 12.5);
    EXPECT_DOUBLE_EQ(stats.WallLossIntervals[2][0], 4.0 + 12.5);
}

TEST_F(LengthStats, TheShareOfWallIsTheRateOverTheWallThickness) {
    addPipe("G", 10.0, 2.5, 1.7f, 1.0); // wall 170 mm at 0.17: 1.7 mm/year is 1 %/year
    finish();
    oneInterval(stats.WallLossIntervals, 0.99, 1.01);
    findPipeLengths(stats, {});
    EXPECT_DOUBLE_EQ(stats.WallLossIntervals[2][0], 12.5);
    LengthOptions thin;
    thin.wallRatio = 0.085; // 85 mm: 2 %/year
    findPipeLengths(stats, thin);
    EXPECT_DOUBLE_EQ(stats.WallLossIntervals[2][0], 0.0);
}

TEST(WallRatio, ReadsTheLocaleAndTheDotAndFallsBackOnNonNumbers) {
    EXPECT_DOUBLE_EQ(wallRatioFromText("0,2", ','), 0.2);
    EXPECT_DOUBLE_EQ(wallRatioFromText("0.2", ','), 0.2);
    EXPECT_DOUBLE_EQ(wallRatioFromText("0.25", '.'), 0.25);
    EXPECT_DOUBLE_EQ(wallRatioFromText("abc", ','), 0.17);
    EXPECT_DOUBLE_EQ(wallRatioFromText("", '.'), 0.17);
}

TEST_F(LengthStats, GasReleasesFollowTheIdealGasLaw) {
    model::ProjectSetupRecord.nNodes = 3;
    model::NodeVaried.assign(3, 1);
    model::NodeVaried[0][0].QgIntake = -0.001; // N1 gives off air at 100 ppm H2S
    model::NodeVaried[0][0].pH2Sg = 100e-6;
    model::NodeVaried[1][0].QgIntake = 0.002;  // takes in
    model::NodeVaried[1][0].pH2Sg = 500e-6;    // not counted: air enters here
    model::NodeVaried[2][0].QgIntake = 0.0;
    stats.releases = sumGasReleases(20.0, 46.0);
    const auto labels = lengthLabels(stats, '.');
    EXPECT_EQ(labels.gases[0], "H2S gas: 12.24 gH2S/day");
    EXPECT_EQ(labels.gases[5], "Gas given off: 86 m3/day");
    EXPECT_EQ(labels.gases[6], "Gas taken in: 173 m3/day");
    // 1e-7 m3/s of H2S at 20 °C: p V / (R T) mol/s times 34.08 g/mol and a day.
    EXPECT_NEAR(stats.releases.H2SRelease, 1e-7 / (293.15 * 8.20576e-5) * 34.08 * 86400, 1e-9);
}

TEST_F(LengthStats, TheStatisticsFileReadsBackItsBounds) {
    clearIntervals(stats);
    setIncrementalIntervals(stats, 2);
    stats.SulfideIntervals[2][0] = 12.5;
    std::array<IntervalCells, 4> cells;
    for (int t = 0; t < 4; ++t) cells[static_cast<std::size_t>(t)] = intervalCells(stats.table(t), true, ',');
    const std::string text = lengthDataText(cells, "0,170", stats.releases, ',');
    EXPECT_EQ(text.substr(0, 45), "Sulfide in the water phase [mg-S/L]\r\n0,1\t0,5\t");
    EXPECT_NE(text.find("\r\nAssumed ratio between pipe width (or diamater) and concrete wall thickness: 0,170\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\nGas releases\r\nH2S gas [gH2S/d]\t0,00\r\n"), std::string::npos);
    LengthStatistics back;
    ASSERT_EQ(boundsFromLengthData(text, "Length_data.txt", back, ','), "");
    for (int t = 0; t < 4; ++t)
        for (std::size_t i = 0; i < 10; ++i)
            for (std::size_t c = 0; c < 2; ++c) EXPECT_DOUBLE_EQ(back.table(t)[c][i], stats.table(t)[c][i]);
    EXPECT_EQ(boundsFromLengthData("Sulfide\r\n", "x.txt", back, ','),
              "x.txt, line 1: \"Sulfide in the water phase [mg-S/L]\" expected");

    // Read as every text file: a UTF-8 byte-order mark is no part of the
    // first title, and a Windows-1252 file reads as well.
    LengthStatistics marked;
    ASSERT_EQ(boundsFromLengthData("\xEF\xBB\xBF" + text, "Length_data.txt", marked, ','), "");
    EXPECT_DOUBLE_EQ(marked.table(0)[0][0], stats.table(0)[0][0]);
    EXPECT_DOUBLE_EQ(marked.table(3)[1][9], stats.table(3)[1][9]);
    // A bound beyond the range of a double is out of range, as every reader
    // calls it; one that is no number is not two bounds.
    const struct {
        std::string bound, said;
    } refused[] = {{"1e400", "x.txt, line 3: the interval bound \"1e400\" is out of range"},
                   {"-1,5e999", "x.txt, line 3: the interval bound \"-1,5e999\" is out of range"},
                   {"abc", "x.txt, line 3: two interval bounds expected"}};
    for (const auto& r : refused) {
        std::string bad = text;
        const std::size_t line3 = bad.find("\r\n", bad.find("\r\n") + 2) + 2;
        bad.replace(line3, bad.find('\t', line3) - line3, r.bound);
        LengthStatistics kept = back;
        EXPECT_EQ(boundsFromLengthData(bad, "x.txt", kept, ','), r.said) << r.bound;
        EXPECT_DOUBLE_EQ(kept.table(0)[0][1], back.table(0)[0][1]) << r.bound;
    }
}

TEST_F(LengthStats, BatchHeaderAndLineCellsLineUp) {
    addPipe("G", 10.0, 2.5, 1.5f);
    addPipe("G", 10.0, 2.5, 2.5f);
    finish();
    const std::vector<std::string> header = cellsOf(batchHeaderLine({"P0", "P1"}));
    const std::vector<std::string> line =
        cellsOf(batchLine(stats, {0, 10.0}, std::vector<int>{0, 1}, '.'));
    ASSERT_GE(header.size(), 151u);
    ASSERT_GE(line.size(), 151u);
    EXPECT_EQ(header[126], "Gas releases");
    EXPECT_EQ(line[126], "H2S gas [gH2S/d]");
    EXPECT_EQ(line[0], "Temperature [°C]");
    EXPECT_EQ(line[1], "10.00");
    EXPECT_EQ(line[2], "Sulfide in the water phase [mg-S/L]");
    EXPECT_EQ(header[3], "Low");
    EXPECT_EQ(header[140], "P0");
    EXPECT_EQ(line[140], "");
    EXPECT_EQ(header[141], "Dissolved sulfide");
    EXPECT_EQ(line[141], "1.500");
    EXPECT_EQ(header[145], "P1");
    EXPECT_EQ(line[145], "");
    EXPECT_EQ(line[146], "2.500");
    EXPECT_EQ(line[147], "2.50"); // pH2Sg in ppm
    // A pH line carries its own cell pair and the rest as the others.
    const std::vector<std::string> pH = cellsOf(batchLine(stats, {4, 7.25}, {}, '.'));
    EXPECT_EQ(pH[0], "pH [-]");
    EXPECT_EQ(pH[1], "7.25");
    EXPECT_EQ(pH[126], "H2S gas [gH2S/d]");
}

} // namespace
