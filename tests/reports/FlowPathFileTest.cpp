// The flow-path data file on hand-set profiles: the stations along the path
// (pipes without a profile included), the computed columns, the refusals and
// the file written whole.
#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "reports/FlowPathFile.h"
#include "reports/ReportsTestSupport.h"
#include "support/TempDir.h"
#include "engine/runs/RunSupport.h"

namespace {

using namespace corvane;

// Fixture with four pipes whose both end pressures equal the atmospheric pressure, so relative
// pressure reads zero unless a test changes it. Pipe 0 is 10 m in cells of 2.5 m (5 points), pipe
// 1 is 6 m in cells of 2 m (4 points), and pipe 2 is 4 m with no profile.
class FlowPathFile : public corvane::testing::RunResultsModel {
protected:
    void SetUp() override {
        makeRun(4, 5, 1);
        model::LastRunResults.profilesStored = true;
        model::ParSetRecord.VentPatm = 101325;
        for (std::size_t p = 0; p < 4; ++p) {
            model::PipeLoadedPar[p][0].BKpUp = 101325;
            model::PipeLoadedPar[p][0].BKpDw = 101325;
        }
        pipe(0, 10, 2.5);
        pipe(1, 6, 2);
        pipe(2, 4, 0);
    }
    // Pipe p of length L with cells of dx and a profile of its cells + 1 points.
    static void pipe(std::size_t p, double L, double dx) {
        model::PipeLayout[p].Length = L;
        model::PipeFlowPar[p][0].dx = dx;
        // Points are round(L / dx) + 1, so 10 / 2.5 gives 5 points; a zero dx gives no points and
        // avoids dividing by zero.
        const std::size_t points = dx > 0 ? static_cast<std::size_t>(std::nearbyint(L / dx)) + 1 : 0;
        model::GasWater[p].assign(points, model::GasWaterVar{});
    }
    // Writes the file for the given path and boxes, checks that every line break is CR LF, and
    // returns the rows split on tabs, with the title row first.
    std::vector<std::vector<std::string>> write(const std::vector<std::int32_t>& path,
                                                const reports::FlowPathBoxes& boxes) {
        const std::string out = m_dir.file("path.prn");
        reports::writeFlowPathFile(out, path, boxes);
        const std::string text = base::readWholeFile(out);
        // Every line ends in CR LF.
        for (std::size_t k = text.find('\n'); k != std::string::npos; k = text.find('\n', k + 1))
            EXPECT_TRUE(k > 0 && text[k - 1] == '\r');
        std::vector<std::vector<std::string>> rows;
        for (const std::string& line : corvane::testing::splitLines(text))
            rows.push_back(corvane::testing::splitCells(line, '\t'));
        return rows;
    }
    // Starts from value-initialized boxes and sets only the listed indices, so the columns appear
    // in box order after Station.
    static reports::FlowPathBoxes only(std::vector<int> ks) {
        reports::FlowPathBoxes b{};
        for (const int k : ks) b[static_cast<std::size_t>(k)] = true;
        return b;
    }
    // Skips the title row and takes cell c of each data row; at() fails the test if a row is too
    // short.
    static std::vector<std::string> column(const std::vector<std::vector<std::string>>& rows, std::size_t c) {
        std::vector<std::string> out;
        for (std::size_t r = 1; r < rows.size(); ++r) out.push_back(rows[r].at(c));
        return out;
    }
    corvane::testing::TempDir m_dir;
};

// Pipe 0 gives 0 to 10 m in steps of 2.5. Pipe 1 starts 0.0001 × 2.5 m further, which still prints
// as 10.00, then runs in steps of 2.
TEST_F(FlowPathFile, StationsRunAlongThePathAndSkipPipesWithoutProfile) {
    const std::vector<std::string> twoPipes = {"0.00", "2.50", "5.00",  "7.50",  "10.00",
                                               "10.00", "12.00", "14.00", "16.00"};
    const auto rows = write({0, 1}, reports::FlowPathBoxes{});
    ASSERT_EQ(rows.at(0), std::vector<std::string>{"Station"});
    EXPECT_EQ(column(rows, 0), twoPipes);
    // "Station" (7) + CR LF (2) + "0.00" (4) + CR LF (2) makes the 15 characters compared.
    EXPECT_EQ(base::readWholeFile(m_dir.file("path.prn")).substr(0, 15), "Station\r\n0.00\r\n");

    // A 4 m pipe without cells between them: no line, 4 m further on.
    const auto shifted = write({0, 2, 1}, reports::FlowPathBoxes{});
    EXPECT_EQ(column(shifted, 0), (std::vector<std::string>{"0.00", "2.50", "5.00", "7.50", "10.00", "14.00",
                                                            "16.00", "18.00", "20.00"}));
    // An empty path: the title only.
    EXPECT_EQ(write({}, reports::FlowPathBoxes{}).size(), 1u);
}

// The offset is a ten-thousandth of the previous pipe's cell: 0.0001 × 100 = 0.01, so pipe 1
// starts at 200.01 and then steps by its own 1 m cells.
TEST_F(FlowPathFile, TheSecondPipeStartsATenThousandthOfACellBeyondTheFirst) {
    // Cells of 100 m make the step of 0.0001 dx show at two decimals.
    pipe(0, 200, 100);
    pipe(1, 2, 1);
    const auto rows = write({0, 1}, reports::FlowPathBoxes{});
    EXPECT_EQ(column(rows, 0),
              (std::vector<std::string>{"0.00", "100.00", "200.00", "200.01", "201.01", "202.01"}));
}

// Only point 1 (row 2, station 2.50) gets set values. The hydraulics of cell [0][0] appear on that
// row as well.
TEST_F(FlowPathFile, ProfileColumnsAreTheStoredPointsFormatted) {
    auto& g = model::GasWater[0];
    g[1].SH2Sdisw = 1.5f;
    g[1].XFeS = 0.25f;
    g[1].pO2g = 0.2095f;
    g[1].HnCO2tot = 0.004f;
    g[1].XMgOH2 = 3;
    model::WaterHydraulics[0][0].Qw = 0.0123456789;
    model::GasHydraulics[0][0].vg = -0.4;
    const auto rows = write({0}, only({1, 4, 10, 12, 19, 32, 42}));
    ASSERT_EQ(rows.at(0), (std::vector<std::string>{"Station", "Water flow in pipe [L/s]", "Air velocity in pipe [m/s]",
                                                     "Total sulfides in the water [gS/m3]",
                                                     "Carbonate in water phase [mM]", "Air phase O2 [ppm]",
                                                     "Iron sulfide (FeS) in water [gFe/m3]",
                                                     "Undissolved Mg(OH)2 [gMg/m3]"}));
    // Qw 0.0123456789 m3/s × 1000 = 12.345679 L/s. Total sulfides 1.5 + 0.25 = 1.750. Carbonate
    // 0.004 shows as 4.000 mM. pO2g 0.2095 × 1e6 = 209500.0 ppm. FeS 0.25 × 55.845 / 32.065 ≈
    // 0.435 gFe/m3.
    EXPECT_EQ(rows.at(2), (std::vector<std::string>{"2.50", "12.345679", "-0.400", "1.750", "4.000", "209500.0",
                                                     "0.435", "3.000"}));
    // The caption of box 42 has no unit, though its title carries one; box 41's caption holds its
    // unit itself.
    EXPECT_STREQ(reports::flowPathBoxCaption(42), "Undissolved Mg(OH)2");
    EXPECT_STREQ(reports::flowPathBoxCaption(43), "Dissolved Magnesium");
    EXPECT_STREQ(reports::flowPathBoxCaption(41), "Tracer in the air [ppm]");
}

// Masses are given as whole moles of Fe (55.845 g) and S (32.065 g), so each expected ratio can be
// checked by counting moles.
TEST_F(FlowPathFile, IronToSulfideRatioIsCappedAtTenAndZeroWithoutSulfide) {
    struct Case {
        float fe3, sulfide, fes;
        const char* ratio;
    };
    const Case cases[] = {
        {55.845f, 0, 0, "0.000"},              // iron, no sulfide
        {10 * 55.845f, 32.065f, 0, "10.000"},  // tenfold molar excess
        {30 * 55.845f, 32.065f, 0, "10.000"},  // capped
        {55.845f, 32.065f, 32.065f, "1.000"},  // (1 + 1) / (1 + 1)
        {0, 32.065f, 0, "0.000"},
    };
    for (const Case& c : cases) {
        model::GasWater[0][0].XFeOH3 = c.fe3;
        model::GasWater[0][0].SH2Sdisw = c.sulfide;
        model::GasWater[0][0].XFeS = c.fes;
        // Box 36 at point 0 (row 1); the same point is overwritten and the file rewritten for each
        // case.
        EXPECT_EQ(write({0}, only({36})).at(1).at(1), c.ratio) << c.fe3 << " " << c.sulfide;
    }
}

TEST_F(FlowPathFile, RelativePressureFallsAlongThePipeLessTheAtmosphere) {
    // Without ventilation results both ends hold the atmospheric pressure.
    EXPECT_EQ(column(write({0}, only({5})), 1), std::vector<std::string>(5, "0.000"));
    // ±40 Pa about the atmosphere, spread linearly over 5 points, gives a step of 80 / 4 = 20 Pa.
    model::PipeLoadedPar[0][0].BKpUp = 101325 + 40;
    model::PipeLoadedPar[0][0].BKpDw = 101325 - 40;
    EXPECT_EQ(column(write({0}, only({5})), 1),
              (std::vector<std::string>{"40.000", "20.000", "0.000", "-20.000", "-40.000"}));
}

// The invert falls 1 m over 4 cells, 0.25 m per point, so the depth is 0.1 m everywhere except the
// last point. The Froude number there is 1 / sqrt(9.802 × 0.1) ≈ 1.010.
TEST_F(FlowPathFile, FroudeUsesTheDepthBelowTheMeanDepthLevel) {
    model::PipeLayout[0].UpZ = 5;
    model::PipeLayout[0].DwZ = 4;
    auto& g = model::GasWater[0];
    for (std::size_t j = 0; j < g.size(); ++j) {
        g[j].Vw = 1;
        // 0.1 m above an invert falling 1 m over 10 m; no depth at the last point.
        g[j].dm = j + 1 < g.size() ? static_cast<float>(5 - 0.25 * static_cast<double>(j) + 0.1) : 0.0f;
    }
    // Box 17 follows the Froude column, so an empty Froude cell sits mid-row and a dropped field
    // would shorten the row.
    const auto rows = write({0}, only({7, 17}));
    for (std::size_t r = 1; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), rows[0].size()) << r; // the empty cell keeps the field
        if (r + 1 < rows.size())
            EXPECT_NEAR(std::stod(rows[r][1]), 1 / std::sqrt(9.802 * 0.1), 0.0015) << r;
        else
            EXPECT_EQ(rows[r][1], "");
    }
}

// With pipe 0 cut to 3 stored points, pipe 1 continues from 5.00 rather than from the pipe's 10 m
// length.
TEST_F(FlowPathFile, LinesStopAtThePointsStored) {
    model::GasWater[0].resize(3);
    const auto rows = write({0, 1}, only({}));
    EXPECT_EQ(column(rows, 0), (std::vector<std::string>{"0.00", "2.50", "5.00", "5.00", "7.00", "9.00", "11.00"}));
}

// Each refusal throws FlowPathRefused and leaves the existing "old" file unchanged. The cases are
// pipe 4 of a four-pipe network, a negative index, results without stored profiles, and cleared
// results.
TEST_F(FlowPathFile, RefusesWithoutResultsProfilesOrPipesAndTouchesNoFile) {
    const std::string out = m_dir.file("path.prn");
    corvane::testing::writeText(out, "old");
    auto refused = [&](const std::vector<std::int32_t>& path) {
        EXPECT_THROW(reports::writeFlowPathFile(out, path, reports::FlowPathBoxes{}), reports::FlowPathRefused);
        EXPECT_EQ(base::readWholeFile(out), "old");
    };
    refused({0, 4});  // past the network
    refused({-1});
    model::LastRunResults.profilesStored = false;
    refused({0});
    model::LastRunResults.profilesStored = true;
    model::clearLastRunResults();
    refused({0});
}

// The parent directory does not exist; the FileError message must name the file.
TEST_F(FlowPathFile, AFileThatCannotBeCreatedIsNamed) {
    const std::string out = m_dir.file("missing/path.prn");
    try {
        reports::writeFlowPathFile(out, {0}, reports::FlowPathBoxes{});
        FAIL() << "no error";
    } catch (const base::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("path.prn"), std::string::npos);
    }
}

TEST_F(FlowPathFile, AFullDiskKeepsTheOldFileWhole) {
    const std::string out = m_dir.file("path.prn");
    corvane::testing::writeText(out, "old");
    // Each Write step reports ENOSPC; the failed write must not leave a truncated file in place of
    // "old".
    base::setFileStepHook([](base::FileStep step, const std::string&) { return step == base::FileStep::Write ? ENOSPC : 0; });
    try {
        reports::writeFlowPathFile(out, {0, 1}, reports::FlowPathBoxes{});
        ADD_FAILURE() << "no error";
    } catch (const base::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("path.prn"), std::string::npos) << e.what();
    }
    // Cleared before the read-back, so later file steps in this and other tests run without the
    // injected failure.
    base::setFileStepHook(nullptr);
    EXPECT_EQ(base::readWholeFile(out), "old");
}

TEST(FlowPathFileName, ExtensionIsReplacedOrAdded) {
    EXPECT_EQ(reports::flowPathFileName("/a/b/out.txt"), "/a/b/out.prn");
    EXPECT_EQ(reports::flowPathFileName("/a/b.d/out"), "/a/b.d/out.prn");
    EXPECT_EQ(reports::flowPathFileName("out.prn"), "out.prn");
}

} // namespace
