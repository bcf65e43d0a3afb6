// Corrosion scenarios: the scenario file round trip, the grid file, the
// checks, and the combination's weights against the calendar (leap days,
// pipe ages), with files that do not fit refused before anything changes.
#include <cstring>

#include <gtest/gtest.h>

#include "automation/CorrosionScenarios.h"
#include "base/DateTime.h"
#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"
#include "model/Globals.h"
#include "support/TempDir.h"

using namespace corvane;
using namespace corvane::automation;
using corvane::testing::TempDir;

namespace {

// Two pipes of 10 m with cells of 2.5 m (five points, seven cells), the
// second below 0 m (its levels negative).
class Scenarios : public ::testing::Test {
protected:
    void SetUp() override {
        model::releaseModelArrays();
        model::ProjectSetupRecord = model::ProjectSetupRecordT{};
        model::ProjectSetupRecord.nPipes = 2;
        model::PipeLayout.assign(2, {});
        model::PipeLayout[0].PipeName = "A";
        model::PipeLayout[1].PipeName = "B";
        model::PipeFlowPar.assign(2, 1);
        for (std::size_t p = 0; p < 2; ++p) {
            model::PipeLayout[p].Length = 10;
            model::PipeFlowPar[p][0].dx = 2.5;
        }
        model::GasWater.assign(2, std::vector<model::GasWaterVar>(7));
        for (std::size_t k = 0; k < 7; ++k) model::GasWater[1][k].y = -3.0f;
    }
    void TearDown() override {
        model::releaseModelArrays();
        model::ProjectSetupRecord = model::ProjectSetupRecordT{};
    }
    void setRates(float a, float b) {
        for (std::size_t k = 0; k < 7; ++k) {
            model::GasWater[0][k].SurfaceCorrosion = a + static_cast<float>(k);
            model::GasWater[1][k].SurfaceCorrosion = b;
        }
    }
    std::string save(const std::string& name) { return saveScenario(dir.file(name)); }
    float rate(std::size_t p, std::size_t k) const { return model::GasWater[p][k].SurfaceCorrosion; }

    TempDir dir;
    base::RecordingMessageSink sink;
};

TEST_F(Scenarios, AScenarioFileHoldsEveryProfilePointByPositionAndRoundTrips) {
    setRates(1, 2);
    const std::string name = save("spring");
    EXPECT_EQ(name, dir.file("spring.cos"));
    const std::string bytes = base::readWholeFile(name);
    ASSERT_EQ(bytes.size(), 2 * (4 + 5 * 4u)); // five points each, the pipe below 0 m too
    std::int32_t n = 0;
    std::memcpy(&n, bytes.data() + 24, 4);
    EXPECT_EQ(n, 5);
    // Combined alone, it gives back its rates, and saved again the same bytes.
    std::vector<ScenarioRow> rows = {{"spring.cos", "2000", "2010", "12"}};
    setRates(0, 0);
    ASSERT_TRUE(combineScenarios(rows, dir.path(), '.', sink).combined);
    EXPECT_FLOAT_EQ(rate(0, 3), 4.0f);
    EXPECT_FLOAT_EQ(rate(1, 4), 2.0f);
    EXPECT_EQ(rate(0, 5), 0.0f); // beyond the pipe's points
    // The file holds the rates as they were in memory, bit for bit.
    setRates(1, 2);
    EXPECT_EQ(scenarioFileBytes(), bytes);
    float third = 0;
    std::memcpy(&third, bytes.data() + 4 + 2 * 4, 4);
    EXPECT_EQ(third, 3.0f);
}

TEST_F(Scenarios, MonthsAndYearsWeighTheScenarios) {
    setRates(3, 3);
    save("a.cos");
    setRates(6, 9);
    save("b.cos");
    // 8 and 4 months of the same years: (2 r1 + r2) / 3.
    ASSERT_TRUE(combineScenarios({{"a.cos", "2000", "2010", "8"}, {"b.cos", "2000", "2010", "4"}}, dir.path(), '.',
                                 sink)
                    .combined);
    EXPECT_FLOAT_EQ(rate(1, 0), (2 * 3.0f + 9.0f) / 3);
    // 2000-2004 and 2004-2010: 1461 and 2192 days (2004 and 2008 are leap years).
    ASSERT_TRUE(combineScenarios({{"a.cos", "2000", "2004", "12"}, {"b.cos", "2004", "2010", "12"}}, dir.path(),
                                 '.', sink)
                    .combined);
    EXPECT_NEAR(rate(1, 0), (3.0 * 1461 + 9.0 * 2192) / (1461 + 2192), 1e-5);
    // No months at all: every pipe 0.
    ASSERT_TRUE(combineScenarios({{"a.cos", "2000", "2004", "0"}, {"b.cos", "2004", "2010", "0"}}, dir.path(), '.',
                                 sink)
                    .combined);
    EXPECT_EQ(rate(0, 0), 0.0f);
}

TEST_F(Scenarios, ALoadedAgeBoundsThePeriods) {
    setRates(3, 3);
    save("a.cos");
    setRates(6, 9);
    save("b.cos");
    auto& pipe = model::PipeLayout[1];
    pipe.AgeLoaded = true;
    const std::vector<ScenarioRow> rows = {{"a.cos", "2000", "2010", "12"}, {"b.cos", "2010", "2020", "12"}};
    struct Case {
        int ageYear;
        double weightA, weightB; // days
    };
    // 2005: a counts from 2005; 1990: a from 1990 (7305 days); 2015: a 0, b from 2015 (1826 days).
    for (const Case c : {Case{2005, 1826, 3652}, Case{1990, 7305, 3652}, Case{2015, 0, 1826}}) {
        pipe.Age = base::encodeDate(c.ageYear, 1, 1);
        ASSERT_TRUE(combineScenarios(rows, dir.path(), '.', sink).combined);
        EXPECT_NEAR(rate(1, 2), (3.0 * c.weightA + 9.0 * c.weightB) / (c.weightA + c.weightB), 1e-5) << c.ageYear;
        EXPECT_NEAR(rate(0, 0), (3.0 * 3653 + 6.0 * 3652) / (3653 + 3652), 1e-5); // without an age: the years
    }
}

TEST_F(Scenarios, TheChecksNameTheirRowAndChangeNothing) {
    setRates(3, 3);
    save("a.cos");
    setRates(5, 5);
    struct Case {
        ScenarioRow second;
        std::string message;
    };
    for (const auto& c : {Case{{"x", "2004", "2004", "6"}, kStartBeforeEndMessage},
                          Case{{"x", "2004", "2008", "12.5"}, kMaxMonthsMessage},
                          Case{{"x", "2004", "2008", "-1"}, kNegativeMonthsMessage}}) {
        base::RecordingMessageSink s;
        const auto r = combineScenarios({{"a.cos", "2000", "2004", "12"}, c.second}, dir.path(), '.', s);
        EXPECT_FALSE(r.combined);
        EXPECT_EQ(r.failedRow, 2);
        ASSERT_EQ(s.entries().size(), 1u);
        EXPECT_EQ(s.entries()[0].text, c.message);
        EXPECT_EQ(rate(0, 0), 5.0f);
    }
}

TEST_F(Scenarios, FilesThatDoNotFitAndEmptyFoldersChangeNothing) {
    setRates(3, 3);
    const std::string whole = scenarioFileBytes();
    setRates(5, 5);
    for (const std::string& bytes : {whole.substr(0, whole.size() - 4), whole + std::string(4, '\0')}) {
        base::writeFileAtomic(dir.file("a.cos"), bytes);
        base::RecordingMessageSink s;
        EXPECT_FALSE(combineScenarios({{"a.cos", "2000", "2004", "12"}}, dir.path(), '.', s).combined);
        ASSERT_EQ(s.entries().size(), 1u);
        EXPECT_NE(s.entries()[0].text.find(dir.file("a.cos")), std::string::npos);
        EXPECT_EQ(rate(0, 0), 5.0f);
    }
    TempDir empty;
    base::RecordingMessageSink s;
    EXPECT_FALSE(combineScenarios({{"a.cos", "2000", "2004", "12"}}, empty.path(), '.', s).combined);
    EXPECT_EQ(s.entries().size(), 1u);
    EXPECT_EQ(rate(0, 0), 5.0f);
    // A scenario saved after the listing has no row: refused, naming it.
    base::writeFileAtomic(dir.file("a.cos"), whole);
    base::writeFileAtomic(dir.file("late.cos"), whole);
    s.clear();
    EXPECT_FALSE(combineScenarios({{"a.cos", "2000", "2004", "12"}}, dir.path(), '.', s).combined);
    ASSERT_EQ(s.entries().size(), 1u);
    EXPECT_NE(s.entries()[0].text.find("late.cos"), std::string::npos);
    EXPECT_EQ(rate(0, 0), 5.0f);
}

TEST_F(Scenarios, AProfileOfAnotherLengthIsCarriedOntoTheCurrentPoints) {
    setRates(0, 4);
    save("a.cos"); // pipe A: 0, 1, 2, 3, 4 over 10 m
    model::PipeFlowPar[0][0].dx = 1.25; // now nine points
    model::GasWater[0].assign(11, {});
    ASSERT_TRUE(combineScenarios({{"a.cos", "2000", "2004", "12"}}, dir.path(), '.', sink).combined);
    for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(rate(0, k), 0.5 * static_cast<double>(k), 1e-6) << k;
}

TEST_F(Scenarios, TheGridFileRoundTripsAndShortFilesReadZero) {
    std::vector<ScenarioRow> rows = {{"a.cos", "2000", "2004", "12"}, {"b.cos", "2004", "2010", "6"}};
    EXPECT_EQ(gridFileText(rows), "2000 2004 12\r\n2004 2010 6\r\n");
    std::vector<ScenarioRow> three = {{"a.cos", "", "", ""}, {"b.cos", "", "", ""}, {"c.cos", "9", "9", "9"}};
    ASSERT_EQ(loadGridText(gridFileText(rows), "g.grd", three), "");
    EXPECT_EQ(three[1].months, "6");
    EXPECT_EQ(three[2].start, "0");
    EXPECT_EQ(three[2].end, "0");
    EXPECT_EQ(three[2].months, "0");
    EXPECT_EQ(three[0].name, "a.cos");
    // A CR alone ends a line like CR LF and LF.
    for (const char* end : {"\r\n", "\n", "\r"}) {
        std::vector<ScenarioRow> read = {{"a.cos", "", "", ""}, {"b.cos", "", "", ""}};
        const std::string text = std::string("2000 2004 12 extra") + end + "2004 2010 6" + end;
        ASSERT_EQ(loadGridText(text, "g.grd", read), "") << ::testing::PrintToString(std::string(end));
        EXPECT_EQ(read[0].months, "12");
        EXPECT_EQ(read[1].start, "2004");
        EXPECT_EQ(read[1].months, "6");
        std::vector<ScenarioRow> bad = read;
        EXPECT_EQ(loadGridText(std::string("2000 2004 12") + end + end + "2004 x 6" + end, "g.grd", bad),
                  "g.grd, line 3: \"x\" is not a whole number");
    }
    // A token that is no whole number changes no row.
    EXPECT_EQ(loadGridText("2000 2004 12\r\n2004 x 6\r\n", "g.grd", three), "g.grd, line 2: \"x\" is not a whole number");
    EXPECT_EQ(three[2].start, "0");
    // The listing: *.cos only, sorted by name; the year cells stay by row.
    base::writeFileAtomic(dir.file("b.COS"), "");
    base::writeFileAtomic(dir.file("a.cos"), "");
    base::writeFileAtomic(dir.file("c.txt"), "");
    base::writeFileAtomic(dir.file(".hidden.cos"), "");
    const auto files = listScenarioFiles(dir.path());
    ASSERT_EQ(files, (std::vector<std::string>{"a.cos", "b.COS"}));
    listScenarioRows(files, three);
    ASSERT_EQ(three.size(), 2u);
    EXPECT_EQ(three[1].name, "b.COS");
    EXPECT_EQ(three[1].months, "6");
}

} // namespace
