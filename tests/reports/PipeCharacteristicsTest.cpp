// The characteristics window's computing side on hand-made networks: the pipe
// predicate, the pressure colours, the saved table and the network checks.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/DateTime.h"
#include "base/Numbers.h"
#include "engine/hydraulics/OrderPipes.h"
#include "model/Globals.h"
#include "parameters/settings/SetupMaterials.h"
#include "reports/PipeCharacteristics.h"
#include "reports/ReportsTestSupport.h"

namespace {

using namespace corvane;
using namespace corvane::reports;
using corvane::testing::RunResultsModel;

// Fixture over the run-results model: makeNetwork lays out a chain of gravity pipes with results
// at one step, options builds search settings with a fixed date, and file and readAll give each
// test its own scratch files.
class PipeCharacteristics : public RunResultsModel {
protected:
    // Resets every global the tests here write, clears the circular-flow state and removes the
    // scratch directory, then lets the base class tear down last, so the next test starts from the
    // defaults.
    void TearDown() override {
        model::WallLossToFailureList.reset();
        model::CircularFlowMessages.clear();
        model::ParSetRecord = model::ParSetRecordT{};
        model::PipeRefVelocity.clear();
        model::FlowFactor = 0;
        std::filesystem::remove_all(m_dir);
        RunResultsModel::TearDown();
    }

    // `pipes` gravity pipes, every value inside the empty-cell defaults:
    // pipe i from node i to node i + 1, 1 m wide and high, 100 m long.
    void makeNetwork(std::uint32_t pipes) {
        // One node more than pipes, so the last pipe's down node exists; one time step.
        makeRun(pipes, pipes + 1, 1);
        // One reference velocity per pipe; the bad-pipe test overwrites one to 0.1. A flow factor
        // of 1 leaves node inflows unscaled in the flow-loss check.
        model::PipeRefVelocity.assign(pipes, -1.0);
        model::FlowFactor = 1;
        for (std::uint32_t i = 0; i < pipes; ++i) {
            model::PipeLayoutType& p = model::PipeLayout[i];
            p.PipeType.assign("G");
            p.PipeTypeLong.assign("Gravity");
            // Pipe i runs from node i to node i + 1, so each pipe's down node is the next pipe's
            // up node, which the network checks follow.
            p.UpNodeIDno = static_cast<std::int32_t>(i);
            p.DwNodeIDno = static_cast<std::int32_t>(i + 1);
            p.UpNodeName.assign("N" + std::to_string(i + 1));
            p.DwNodeName.assign("N" + std::to_string(i + 2));
            p.PipeMaterial.assign("Concrete");
            p.PipeShape.assign("circ");
            p.Width = p.Height = 1;
            p.Length = 100;
            // The x coordinates equal the pipe index, so a mark for pipe 2 spans x 2..3; y stays
            // 0.
            p.UpX = i;
            p.DwX = i + 1.0;
            // Each pipe drops 0.5 m, and the next starts 0.5 m lower still (pipe 0 ends at 9.5,
            // pipe 1 starts at 9), so no step up shows at any node.
            p.UpZ = 10.0 - i;
            p.DwZ = 9.5 - i;
            // A loaded build date, read by the build-year row and the corrosion figures.
            p.Age = base::encodeDate(1980, 6, 1);
            p.AgeLoaded = true;
            // These values reappear in the saved table (flow 0.01000, shear 1.500). Both end
            // pressures of 101320 lie inside the pressure defaults.
            model::WaterHydraulics.at(i, 0).Qw = 0.01;
            model::WaterHydraulics.at(i, 0).VwMean = 0.5;
            model::WaterHydraulics.at(i, 0).Vw = 0.5;
            model::WallShear.at(i, 0) = 1.5F;
            model::PipeLoadedPar.at(i, 0).BKpUp = 101320;
            model::PipeLoadedPar.at(i, 0).BKpDw = 101320;
        }
    }

    // Criteria are read as a search with '.' as the decimal sign, and the clock is pinned to 1
    // January 2020 so age-based results do not depend on the day the test runs.
    static SearchOptions options(const CriteriaCells& cells = {}, bool both = false, bool ageFlag = false) {
        SearchOptions o;
        o.criteria = readCriteria(cells, CriteriaUse::Search, ageFlag, '.');
        o.bothMode = both;
        o.pipeAgeFlag = ageFlag;
        o.now = base::encodeDate(2020, 1, 1);
        return o;
    }

    // Creates the scratch directory only when a test asks for a file in it.
    std::string file(const std::string& name) {
        std::filesystem::create_directories(m_dir);
        return (m_dir / name).string();
    }
    // Binary mode keeps CR LF line ends intact for the byte-exact comparisons.
    static std::string readAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The gtest seed and the test name make each test's directory its own; TearDown deletes it.
    std::filesystem::path m_dir = std::filesystem::temp_directory_path() /
                                  ("charwin_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                   "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

// ---- The predicate -------------------------------------------------------------------

struct PredicateCase {
    const char* name;
    // Edits pipe 0's layout, water hydraulics and loaded parameters before the predicate runs.
    void (*change)(model::PipeLayoutType&, model::WaterHydraulicsType&, model::PipeLoadedParType&);
    std::size_t row; // criteria row typed (0: none)
    const char* from;
    const char* to;
    // Selects bothMode; found is the expected predicate result.
    bool both;
    bool found;
};

// As the edited fields show, row 1 reads width, 6 slope, 7 flow, 8 velocity, 10 end pressure and
// 11 build year. Either-mode passes if one end or VwMean lies in range; both-mode needs both ends
// and checks Vw.
const PredicateCase kPredicateCases[] = {
    {"defaults find a plain pipe", [](auto&, auto&, auto&) {}, 0, "", "", false, true},
    {"negative slope is out", [](auto& p, auto&, auto&) { p.Slope = -0.001; }, 0, "", "", false, false},
    {"negative slope in with negative from", [](auto& p, auto&, auto&) { p.Slope = -0.001; }, 6, "-1", "", false,
     true},
    {"negative flow is out", [](auto&, auto& w, auto&) { w.Qw = -0.01; }, 0, "", "", false, false},
    {"negative flow in with negative from", [](auto&, auto& w, auto&) { w.Qw = -0.01; }, 7, "-1", "1", false, true},
    {"negative elevations pass the defaults", [](auto& p, auto&, auto&) { p.UpZ = p.DwZ = -50; }, 0, "", "", false,
     true},
    {"both ends below zero pressure are out", [](auto&, auto&, auto& a) { a.BKpUp = a.BKpDw = -1; }, 0, "", "",
     false, false},
    {"one end at zero pressure passes", [](auto&, auto&, auto& a) { a.BKpUp = -1, a.BKpDw = 0; }, 0, "", "", false,
     true},
    {"either-mode: ends 50 and 250 pass 100..200", [](auto&, auto&, auto& a) { a.BKpUp = 50, a.BKpDw = 250; }, 10,
     "100", "200", false, true},
    {"both-mode: ends 50 and 250 fail 100..200", [](auto&, auto&, auto& a) { a.BKpUp = 50, a.BKpDw = 250; }, 10,
     "100", "200", true, false},
    {"either-mode tests VwMean", [](auto&, auto& w, auto&) { w.VwMean = 2, w.Vw = 0.1; }, 8, "1", "3", false, true},
    {"both-mode tests Vw", [](auto&, auto& w, auto&) { w.VwMean = 2, w.Vw = 0.1; }, 8, "1", "3", true, false},
    {"range bounds are inclusive", [](auto& p, auto&, auto&) { p.Width = 0.6; }, 1, "0.6", "0.6", false, true},
    {"built 1 January of the to year is in", [](auto& p, auto&, auto&) { p.Age = base::encodeDate(1990, 1, 1); }, 11,
     "1980", "1990", false, true},
    {"built 2 January of the to year is out", [](auto& p, auto&, auto&) { p.Age = base::encodeDate(1990, 1, 2); }, 11,
     "1980", "1990", false, false},
    {"an unreadable year takes the default", [](auto&, auto&, auto&) {}, 11, "x", "19.5", false, true},
};

// Each case gets a fresh one-pipe network, and the arrays are released at the end of the case so
// the next makeNetwork starts clean.
TEST_F(PipeCharacteristics, PredicateOverCases) {
    for (const PredicateCase& c : kPredicateCases) {
        SCOPED_TRACE(c.name);
        makeNetwork(1);
        c.change(model::PipeLayout[0], model::WaterHydraulics.at(0, 0), model::PipeLoadedPar.at(0, 0));
        CriteriaCells cells;
        // Row 0 leaves every cell empty, so only the defaults apply.
        if (c.row != 0) cells[c.row] = {c.from, c.to};
        EXPECT_EQ(pipeMeetsCriteria(0, options(cells, c.both)), c.found);
        model::releaseModelArrays();
    }
}

// Pipe 1's type P falls out with one of the four kinds unticked, and pipe 2's X matches no kind
// exactly, so only pipe 0 is found; its 100 m is the whole length.
TEST_F(PipeCharacteristics, KindsMustBeTickedAndExact) {
    makeNetwork(3);
    model::PipeLayout[1].PipeType.assign("P");
    model::PipeLayout[2].PipeType.assign("X");
    SearchOptions o = options();
    o.kinds = {true, false, true, true};
    const PipeSelection found = findPipes(o);
    EXPECT_EQ(found.pipes, (std::vector<std::size_t>{0}));
    EXPECT_DOUBLE_EQ(found.length, 100);
    // findPipes sets CalcDone on found pipes and clears it on the rest.
    EXPECT_TRUE(model::PipeResults[0].CalcDone);
    EXPECT_FALSE(model::PipeResults[1].CalcDone);
    EXPECT_FALSE(model::PipeResults[2].CalcDone);
}

// "1,5" cannot be read with '.' as the decimal sign; the message quotes the text and names the
// row, its label and the column.
TEST_F(PipeCharacteristics, CriteriaErrorsNameTheCell) {
    CriteriaCells cells;
    cells[5] = {"", "1,5"};
    try {
        readCriteria(cells, CriteriaUse::Search, false, '.');
        FAIL() << "no error";
    } catch (const CriteriaError& e) {
        EXPECT_NE(std::string(e.what()).find("'1,5'"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("row 5 (Pipe length [m]), \"to\""), std::string::npos);
    }
    // A bad year in row 11 is tolerated by a search, which takes the default, but rejected for the
    // saved table.
    cells = {};
    cells[11] = {"19x", ""};
    EXPECT_NO_THROW(readCriteria(cells, CriteriaUse::Search, true, '.'));
    EXPECT_THROW(readCriteria(cells, CriteriaUse::SavedTable, true, '.'), CriteriaError);
}

// Ten years at the largest surface rate of 2 mm/y lose 20 mm. Pipe 0's listed limit of 20 mm
// leaves (20 − 0.5 × 2 × 10) / 2 = 5 years; pipe 1's 44 mm leaves (44 − 10) / 2 = 17.
TEST_F(PipeCharacteristics, LostConcreteAndRemainingLifeUnderAFixedClock) {
    makeNetwork(2);
    auto& par = model::ParSetRecord;
    par.LossToFailRatio = 0.02; // 20 mm for 1 m × 1 m
    par.LossToFailMax = 50;
    par.PeakCorrFactor = 0.5;
    for (std::size_t i = 0; i < 2; ++i) {
        // Three cells per pipe; the 2 mm/y cell is the rate the expected values use.
        model::GasWater[i].assign(3, model::GasWaterVar{});
        model::GasWater[i][1].SurfaceCorrosion = 2; // mm/y, the largest cell
        model::GasWater[i][2].SurfaceCorrosion = 1;
    }
    model::PipeLayout[1].Width = 1.2;
    model::PipeLayout[0].Corrodible = true; // only pipe 0 is in the list
    // The list is built here, so the ratio set after it reaches only pipes missing from the list.
    settings::buildWallLossToFailureList();
    par.LossToFailRatio = 0.04; // the list keeps 20 for pipe 0; pipe 1 takes the rule: 44

    CriteriaCells cells;
    // Wide ranges on rows 12 and 13 read the corrosion figures without excluding either pipe.
    cells[12] = {"0", "999999"};
    cells[13] = {"0", "999999"};
    SearchOptions o = options(cells, false, true);
    const double years = 10;
    // Ten years after construction, with the 365.26-day year the expected values assume.
    o.now = model::PipeLayout[0].Age + years * 365.26;
    const CorrosionState listed = corrosionState(0, o);
    EXPECT_NEAR(listed.lostConcrete, 2 * years, 1e-9);
    EXPECT_NEAR(listed.remainingLife, (20 - 0.5 * 2 * years) / 2, 1e-9);
    const CorrosionState ruled = corrosionState(1, o);
    EXPECT_NEAR(ruled.remainingLife, (44 - 0.5 * 2 * years) / 2, 1e-9);

    // The missing pipe neither stops nor drops out of the search.
    EXPECT_EQ(findPipes(o).pipes.size(), 2u);
    // Worn out: remaining life is 0, not negative.
    o.now = model::PipeLayout[0].Age + 100 * 365.26;
    // 20 − 0.5 × 2 × 100 = −80, clamped to 0.
    EXPECT_EQ(corrosionState(0, o).remainingLife, 0);
    // Without the pipe-age flag the rows never count.
    o.pipeAgeFlag = false;
    // With the age flag cleared the figures fall back to 0 lost concrete and a remaining life of
    // 999999.
    EXPECT_EQ(corrosionState(0, o).lostConcrete, 0);
    EXPECT_EQ(corrosionState(0, o).remainingLife, 999999);
}

// Every result reader throws NoRunResultsError once the results are cleared; savePipeTable throws
// before it creates the file.
TEST_F(PipeCharacteristics, ResultReadersRefuseWithoutResults) {
    makeNetwork(2);
    model::clearLastRunResults();
    EXPECT_THROW(findPipes(options()), NoRunResultsError);
    EXPECT_THROW(flowLossMarks('.'), NoRunResultsError);
    EXPECT_THROW(slowPipes(0.1, false, 0, '.'), NoRunResultsError);
    EXPECT_THROW(badPipes({}, 0), NoRunResultsError);
    const std::string path = file("t.txt");
    EXPECT_THROW(savePipeTable(path, {}, {true, true, true, true}, false, 0, '.'), NoRunResultsError);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The network checks need only the network.
    EXPECT_NO_THROW(invertSteps(true, 1));
    EXPECT_NO_THROW(heightDecreases());
}

// ---- Pressure colours -------------------------------------------------------------------

TEST_F(PipeCharacteristics, PaletteAndPieces) {
    // Index 0 is black, 460 green and 920 red. The index comes from trunc(920 × (101325 − p) /
    // 25): equal ends at 101312.5 give 920 × 12.5 / 25 = 460, green.
    const auto& palette = pressurePalette();
    EXPECT_EQ(palette[0], map::rgb(0, 0, 0));
    EXPECT_EQ(palette[460], map::rgb(0, 230, 0));
    EXPECT_EQ(palette[920], map::rgb(230, 0, 0));

    auto one = pressurePieces(0, 0, 10, 0, 101312.5, 101312.5, "7");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].colour, map::rgb(0, 230, 0));
    EXPECT_EQ(one[0].label, "7");
    // 920 × 35 / 25 = 1288 is past the last index and gives red.
    one = pressurePieces(0, 0, 10, 0, 101290, 101290, "7");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].colour, map::rgb(230, 0, 0));

    // Ends only 0.2 Pa apart draw one piece over the whole pipe.
    const auto black = pressurePieces(0, 0, 10, 0, 101324.4, 101324.6, "7");
    ASSERT_EQ(black.size(), 1u);
    EXPECT_EQ(black[0].colour, map::rgb(0, 0, 0));
    EXPECT_DOUBLE_EQ(black[0].x0, 0);
    EXPECT_DOUBLE_EQ(black[0].x1, 10);

    // 3 Pa: 30 pieces of 1/30 of the pipe, each in the colour of its middle.
    const auto pieces = pressurePieces(0, 0, 30, 0, 101313, 101310, "7");
    ASSERT_EQ(pieces.size(), 30u);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const double p = 101313 - (static_cast<double>(i) + 0.5) / 30 * 3;
        EXPECT_NEAR(pieces[i].x0, static_cast<double>(i), 1e-9);
        EXPECT_NEAR(pieces[i].x1, static_cast<double>(i + 1), 1e-9);
        EXPECT_EQ(pieces[i].colour, palette[static_cast<std::size_t>(std::trunc(920 * (101325 - p) / 25))]);
    }

    // Wide differences: neighbouring pieces of one colour joined; the arrows
    // cover the pipe without gaps and never repeat a colour.
    for (const double pd : {100324.0, 101325.0 - 1e9}) {
        // 1001 Pa and 1e9 Pa drops; joining equal colours keeps the count at most the palette
        // size.
        const auto wide = pressurePieces(0, 0, 1, 0, 101325, pd, "7");
        EXPECT_LE(wide.size(), kPaletteSize);
        EXPECT_GE(wide.size(), 2u);
        EXPECT_DOUBLE_EQ(wide.front().x0, 0);
        EXPECT_DOUBLE_EQ(wide.back().x1, 1);
        for (std::size_t i = 1; i < wide.size(); ++i) {
            EXPECT_DOUBLE_EQ(wide[i].x0, wide[i - 1].x1);
            EXPECT_NE(wide[i].colour, wide[i - 1].colour);
        }
    }
    // A wild difference: all but a vanishing first piece is red.
    const auto wild = pressurePieces(0, 0, 1, 0, 101325, -1e300, "7");
    ASSERT_EQ(wild.size(), 1u);
    EXPECT_EQ(wild[0].colour, map::rgb(230, 0, 0));
    // Infinite or NaN pressures still yield exactly one piece.
    EXPECT_EQ(pressurePieces(0, 0, 1, 0, 101325, INFINITY, "7").size(), 1u);
    EXPECT_EQ(pressurePieces(0, 0, 1, 0, NAN, 101300, "7").size(), 1u);
}

// ---- The saved table --------------------------------------------------------------------

TEST_F(PipeCharacteristics, SavedTableLinesAndNumbers) {
    // Row 6 opened to −1 lets pipe 1's negative slope in, so all three pipes are written; the
    // header rows are tab-separated and end in CR LF.
    makeNetwork(3);
    base::setDecimalSeparator(',');
    model::PipeLayout[1].Slope = -0.0012;
    CriteriaCells cells;
    cells[6] = {"-1", ""};
    const std::string path = file("pipes.txt");
    EXPECT_EQ(savePipeTable(path, cells, {true, true, true, true}, false, 0, ','), 3u);
    const std::string text = readAll(path);
    EXPECT_EQ(text.substr(0, text.find("P1")),
              "Asset ID\tUpStr Node ID\tDwStr Node ID\tconduit_material\tconduit_shape\tConduit_Width\t"
              "Conduit_Height\tConduit_Gradient\tWater flow\tShear\r\n"
              "Units:\t\t\t\t\tm\tm\tm/m\tm3/s\tPa\r\n");
    EXPECT_NE(text.find("P2\tN2\tN3\tConcrete\tcirc\t1.000\t1.000\t-0.00120\t0.01000\t1.500\r\n"), std::string::npos);

    // With a flow variation the flow and the shear are those of its first hour, and the units row says which.
    model::ProjectSetupRecord.FlowVariation = true;
    model::ProjectSetupRecord.FirstTimeHours = 6.5;
    EXPECT_EQ(savePipeTable(path, cells, {true, true, true, true}, false, 0, ','), 3u);
    const std::string varied = readAll(path);
    model::ProjectSetupRecord.FlowVariation = false;
    EXPECT_NE(varied.find("\r\nUnits:\t\t\t\t\tm\tm\tm/m\tm3/s at hour 6.50\tPa at hour 6.50\r\n"), std::string::npos)
        << varied;
}

TEST_F(PipeCharacteristics, SavedTableHoldsTheSearchsPipesWithoutTheAgeFlag) {
    makeNetwork(4);
    for (std::size_t i = 0; i < 4; ++i) {
        // An age of 1.0 stands for a pipe with no build date.
        model::PipeLayout[i].Age = 1.0; // no age in the input: 31 December 1899
        model::PipeLayout[i].AgeLoaded = false;
    }
    model::PipeLayout[2].Slope = -0.01; // out of both
    // Pipe 2's slope fails the default, so 3 of 4 pipes remain, and without the age flag the table
    // writes the same 3.
    const PipeSelection found = findPipes(options());
    const std::string path = file("pipes.txt");
    EXPECT_EQ(savePipeTable(path, {}, {true, true, true, true}, false, 0, '.'), found.pipes.size());
    EXPECT_EQ(found.pipes.size(), 3u);
    // With the flag the table's own years apply: such pipes are out until a
    // "from" year of 1899 is typed.
    EXPECT_EQ(savePipeTable(path, {}, {true, true, true, true}, true, 0, '.'), 0u);
    CriteriaCells cells;
    cells[11] = {"1899", ""};
    EXPECT_EQ(savePipeTable(path, cells, {true, true, true, true}, true, 0, '.'), 3u);
}

TEST_F(PipeCharacteristics, SavedTableTypoLeavesTheFileAlone) {
    makeNetwork(2);
    const std::string path = file("pipes.txt");
    {
        // The existing content must survive the failed saves below.
        std::ofstream(path) << "kept\n";
    }
    // "1O" holds a letter O. Row 3 and the age row both reject it before the file is touched.
    for (const std::size_t row : {std::size_t{3}, kAgeRow}) {
        CriteriaCells cells;
        cells[row] = {"1O", ""};
        EXPECT_THROW(savePipeTable(path, cells, {true, true, true, true}, true, 0, '.'), CriteriaError);
        EXPECT_EQ(readAll(path), "kept\n");
    }
}

// ---- Network checks ---------------------------------------------------------------------

// Pipe 0 ends at node 1, where pipes 1 and 2 start (a fork); pipe 3 runs
// from node 5 to node 5 (a self-loop).
class NetworkChecks : public PipeCharacteristics {
protected:
    // Pipe 0 ends at 5 m; pipe 1 starts 1.0 m above that, pipe 2 2.5 m above. Pipe 3 runs from
    // node index 4 back to itself, falling from 3 to 1.
    void SetUp() override {
        makeNetwork(4);
        auto& p = model::PipeLayout;
        p[0].UpNodeIDno = 0, p[0].DwNodeIDno = 1, p[0].DwZ = 5, p[0].Height = 1.0;
        p[1].UpNodeIDno = 1, p[1].DwNodeIDno = 2, p[1].UpZ = 6.0, p[1].Height = 0.5;
        p[2].UpNodeIDno = 1, p[2].DwNodeIDno = 3, p[2].UpZ = 7.5, p[2].Height = 0.8;
        p[3].UpNodeIDno = 4, p[3].DwNodeIDno = 4, p[3].UpZ = 1, p[3].DwZ = 3, p[3].Height = 1;
    }
};

TEST_F(NetworkChecks, StepPairs) {
    // A pair is an entering pipe a and a leaving pipe b at a's down node with b.UpZ − a.DwZ above
    // the limit: only (0, 2) exceeds 1, while 0.5 also admits (0, 1). Marks come in pairs, a in
    // the low colour and b in the high, labelled with a.
    const CheckMarks up = invertSteps(true, 1);
    // (0, 2): 2.5 m up; (0, 1): 1.0 m, not above h; (3, 3): 3 - 1 = 2 m down.
    EXPECT_EQ(up.count, 1u);
    ASSERT_EQ(up.marks.size(), 2u);
    EXPECT_EQ(up.marks[0], (Mark{false, 0, 0, 1, 0, "0", kLowInvertColour}));
    EXPECT_EQ(up.marks[1], (Mark{false, 2, 0, 3, 0, "0", kHighInvertColour}));
    EXPECT_EQ(invertSteps(true, 0.5).count, 2u);

    // Downward, the self-loop pairs with itself: 1 − 3 = −2 m. Here the first mark takes the high
    // colour, starting at pipe 3's UpX of 3.
    const CheckMarks down = invertSteps(false, 1);
    EXPECT_EQ(down.count, 1u); // the self-loop paired with itself
    ASSERT_EQ(down.marks.size(), 2u);
    EXPECT_EQ(down.marks[0].colour, kHighInvertColour);
    EXPECT_EQ(down.marks[1].colour, kLowInvertColour);
    EXPECT_EQ(down.marks[0].label, "3");
    EXPECT_DOUBLE_EQ(down.marks[0].x0, 3);
}

TEST_F(NetworkChecks, StepPairsMatchALiteralDoubleLoop) {
    // Many pipes on few nodes: the index gives the same pairs in the same order.
    makeNetwork(60);
    for (std::size_t i = 0; i < 60; ++i) {
        auto& p = model::PipeLayout[i];
        p.UpNodeIDno = static_cast<std::int32_t>((i * 7) % 5);
        p.DwNodeIDno = static_cast<std::int32_t>((i * 3) % 6) - 1; // some -1: no node
        p.UpZ = static_cast<double>((i * 13) % 11);
        p.DwZ = static_cast<double>((i * 5) % 9);
        p.Height = static_cast<double>((i * 11) % 4);
    }
    std::vector<Mark> literal;
    std::size_t count = 0;
    for (std::size_t a = 0; a < 60; ++a)
        for (std::size_t b = 0; b < 60; ++b) {
            const auto& pa = model::PipeLayout[a];
            const auto& pb = model::PipeLayout[b];
            if (pa.DwNodeIDno < 0 || pa.DwNodeIDno != pb.UpNodeIDno || !(pb.UpZ - pa.DwZ > 1)) continue;
            literal.push_back({false, pa.UpX, pa.UpY, pa.DwX, pa.DwY, std::to_string(a), kLowInvertColour});
            literal.push_back({false, pb.UpX, pb.UpY, pb.DwX, pb.DwY, std::to_string(a), kHighInvertColour});
            ++count;
        }
    const CheckMarks up = invertSteps(true, 1);
    EXPECT_EQ(up.count, count);
    EXPECT_EQ(up.marks, literal);
    EXPECT_GT(count, 10u);
}

TEST_F(NetworkChecks, HeightDecreases) {
    // At the fork both leaving pipes are lower than pipe 0's 1.0 m, and each is marked in the low
    // colour with pipe 0's index.
    const CheckMarks chokes = heightDecreases();
    // 1.0 -> 0.5 and 1.0 -> 0.8 at the fork; the self-loop keeps its height.
    EXPECT_EQ(chokes.count, 2u);
    ASSERT_EQ(chokes.marks.size(), 2u);
    EXPECT_EQ(chokes.marks[0], (Mark{false, 1, 0, 2, 0, "0", kLowInvertColour}));
    EXPECT_EQ(chokes.marks[1], (Mark{false, 2, 0, 3, 0, "0", kLowInvertColour}));
}

TEST_F(NetworkChecks, FlowLosses) {
    // Node 1: pipe 0 enters, pipes 1 and 2 leave.
    auto& v = model::NodeVaried.at(1, 0);
    // Node 1 has pipe 0 entering and pipes 1 and 2 leaving.
    v.nQwTo = 1, v.QwToNodePipes[0] = 0;
    v.nQwFr = 2, v.QwFrNodePipes[0] = 1, v.QwFrNodePipes[1] = 2;
    model::NodeFixed[1].X = 4, model::NodeFixed[1].Y = 5;
    auto flows = [](double q0, double q1, double q2) {
        model::WaterHydraulics.at(0, 0).Qw = q0;
        model::WaterHydraulics.at(1, 0).Qw = q1;
        model::WaterHydraulics.at(2, 0).Qw = q2;
    };
    // A loss of 5e-8 m³/s gives no mark; 2e-7 m³/s is marked at the node's point and labelled in
    // L/s with the given decimal sign.
    flows(0.01, 0.005, 0.005 - 5e-8);
    EXPECT_TRUE(flowLossMarks(',').empty());
    flows(0.01, 0.005, 0.005 - 2e-7);
    const auto marks = flowLossMarks(',');
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0], (Mark{true, 4, 5, 4, 5, "Flow loss: 0,0002 L/s", kNodePointColour}));
    // A pipe listed as entering with negative flow (its water runs the other
    // way in the model's orientation) brings its water all the same.
    flows(-0.01, 0.005, 0.005);
    EXPECT_TRUE(flowLossMarks('.').empty());
    // An inflow at the node is scaled like the run scaled it.
    flows(0.01, 0.0065, 0.0065);
    v.QwIntake = 0.0025;
    model::FlowFactor = 1.2;
    EXPECT_TRUE(flowLossMarks('.').empty());
    // An end pipe entering decides nothing.
    model::FlowFactor = 1;
    model::PipeLayout[0].IsEndPipe = true;
    EXPECT_TRUE(flowLossMarks('.').empty());
}

TEST_F(NetworkChecks, SlowPipes) {
    // The decimals follow the limit's size: 4 below 0.01, 3 below 0.1, 2 below 1, then 1.
    for (const auto& [t, d] : {std::pair{0.001, 4}, {0.05, 3}, {0.5, 2}, {2.0, 1}}) EXPECT_EQ(slowPipeDecimals(t), d);
    // CalcTime is in days; 0.2 / 86400 is 0.2 s.
    model::PipeResults[0].CalcTime = 0.2 / 86400;
    model::PipeResults[1].CalcTime = 0.05 / 86400;
    model::PipeResults[2].CalcTime = 0.3 / 86400;
    model::PipeLayout[2].PipeType.assign("P");
    model::PipeLayout[2].PipeTypeLong.assign("Pressure");
    model::PipeLayout[0].PipeName.assign("b");
    model::PipeLayout[2].PipeName.assign("A");
    // A limit of 0.1 s lists times with 2 decimals (0.1 × 10 reads as 1).
    const SlowPipes slow = slowPipes(0.1, false, map::rgb(1, 2, 3), '.');
    ASSERT_EQ(slow.marks.size(), 1u);
    EXPECT_EQ(slow.lines, (std::vector<std::string>{"b Gravity 0.20"}));
    const SlowPipes all = slowPipes(0.1, true, map::rgb(1, 2, 3), '.');
    EXPECT_EQ(all.lines, (std::vector<std::string>{"A Pressure 0.30", "b Gravity 0.20"}));
    EXPECT_EQ(all.marks[0].label, "");
}

TEST_F(NetworkChecks, BadPipesWithTheInitialLimits) {
    // Every pipe gets the same dissolved sulphide and no corrosion, so slope and velocity decide.
    for (std::size_t i = 0; i < 4; ++i) {
        model::VarParCstartPlot.at(i, 0).SH2Sdisw = 1;
        model::VarParEnd.at(i, 0).SurfaceCorrosion = 0;
    }
    model::PipeLayout[1].Slope = -0.001;
    model::PipeLayout[2].Slope = 0; // not below 0
    model::PipeLayout[3].Slope = -0.002;
    model::PipeRefVelocity[3] = 0.1; // too fast
    // Only pipe 1 is bad: pipe 2's zero slope is not below 0, and pipe 3's reference velocity
    // excludes it. The mark spans x 1..2 in the given colour.
    const CheckMarks bad = badPipes(BadPipeLimits{}, map::rgb(255, 0, 255));
    EXPECT_EQ(bad.count, 1u);
    ASSERT_EQ(bad.marks.size(), 1u);
    EXPECT_EQ(bad.marks[0], (Mark{false, 1, 0, 2, 0, "", map::rgb(255, 0, 255)}));
}

TEST_F(PipeCharacteristics, CircularFlowMarksTheLoop) {
    makeNetwork(3);
    // Pipes 1 and 2 run between nodes 2 and 3 both ways, a loop; pipe 0 stays outside it and is
    // still calculated.
    model::PipeLayout[1].UpNodeIDno = 2, model::PipeLayout[1].DwNodeIDno = 3;
    model::PipeLayout[2].UpNodeIDno = 3, model::PipeLayout[2].DwNodeIDno = 2;
    const CircularFlow circular = circularFlowCheck();
    ASSERT_EQ(circular.marks.size(), 2u);
    EXPECT_EQ(circular.marks[0].colour, map::rgb(255, 0, 0));
    EXPECT_EQ(circular.messages.size(), 2u);
    EXPECT_NE(circular.messages[0].find("The pipe P2 could not be calculated"), std::string::npos);
    EXPECT_TRUE(model::PipeResults[0].CalcDone);
    // The check leaves the engine's arrow sink unset after it returns.
    EXPECT_FALSE(engine::circularFlowArrowSink);
    // A network without loops: nothing drawn.
    model::PipeLayout[2].DwNodeIDno = 4;
    EXPECT_TRUE(circularFlowCheck().marks.empty());
}

TEST_F(PipeCharacteristics, MaterialsAndHighlights) {
    makeNetwork(3);
    // Materials are listed once regardless of case, keeping the first spelling, and a material
    // query matches any case; an empty query finds nothing, with length 0.
    model::PipeLayout[1].PipeMaterial.assign("PVC");
    model::PipeLayout[2].PipeMaterial.assign("concrete");
    EXPECT_EQ(networkMaterials(), (std::vector<std::string>{"Concrete", "PVC"}));
    EXPECT_EQ(materialPipes({"CONCRETE"}, {true, true, true, true}).pipes, (std::vector<std::size_t>{0, 2}));
    const PipeSelection none = materialPipes({}, {true, true, true, true});
    EXPECT_TRUE(none.pipes.empty());
    EXPECT_EQ(none.length, 0);

    model::NodeFixed[0].Name.assign("Node");
    model::NodeFixed[2].Name.assign("NODE");
    // Node names match regardless of case, so both spellings are highlighted.
    EXPECT_EQ(nodeHighlight("nOdE").size(), 2u);
    Mark m;
    // "x" cannot be read as a number; with ',' as the decimal sign "1,5" is read and echoed in the
    // label.
    EXPECT_FALSE(pointHighlight("1", "x", '.', m));
    ASSERT_TRUE(pointHighlight("1,5", "-2", ',', m));
    EXPECT_EQ(m.label, "[1,5,-2]");
}

} // namespace
