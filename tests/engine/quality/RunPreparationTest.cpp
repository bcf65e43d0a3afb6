#include "engine/quality/RunPreparation.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QualityTestSupport.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "base/RecordingMessageSink.h"
#include "engine/hydraulics/OrderPipes.h"
#include "engine/numerics/Numerics.h"
#include "engine/quality/SolvePH.h"
#include "engine/quality/TemperatureConstants.h"
#include "support/TempDir.h"

using namespace corvane;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Whole numbers one unit in their last place off.
const double kAbove1 = std::nextafter(1.0, 2.0);
const double kBelow1 = std::nextafter(1.0, 0.0);
const double kAbove32 = std::nextafter(32.0, 64.0);
const double kBelow32 = std::nextafter(32.0, 0.0);

// Entries of the parameter set used here.
constexpr int kDefaultDx = 139;
constexpr int kModifyCOD = 205;
constexpr int kModifyQ = 206;
constexpr int kModifypH = 207;

// ---- Reach lengths and cells ------------------------------------------------------------

struct ReachCase {
    const char* name;
    double length, dxDefault, storedDefaultDx;
    double dx;
    std::size_t cells;
};

void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.name; }

class ReachLengths : public ::testing::TestWithParam<ReachCase> {};

TEST_P(ReachLengths, FollowTheDivisionRule) {
    const ReachCase& c = GetParam();
    const double dx = engine::reachLength(c.length, c.dxDefault, c.storedDefaultDx);
    EXPECT_DOUBLE_EQ(dx, c.dx);
    EXPECT_EQ(engine::profileCellCount(c.length, dx), c.cells);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReachLengths,
    ::testing::Values(
        // n = Trunc(10 / 3) = 3 reaches of 2.5 m; 10 / 2.5 + 3 = 7 cells.
        ReachCase{"tenMetres", 10, 3, 1, 2.5, 7},
        // Shorter than the default reach: L / (0 + 1) is not below L, so L / 4.
        ReachCase{"shorterThanDx", 2, 3, 1, 0.5, 7},
        // Not longer than the stored default reach: L / 4 whatever the draw.
        ReachCase{"notLongerThanStoredDx", 1, 0.3, 1, 0.25, 7},
        ReachCase{"shorterThanStoredDx", 0.8, 0.1, 1, 0.2, 7},
        // Divisions that come out exact: n + 4 cells.
        ReachCase{"exactThree", 12, 4, 1, 3, 7}, ReachCase{"exactTwo", 12, 5, 1, 4, 6},
        ReachCase{"oneHundredMetres", 100, 1.5, 1, 100.0 / 67, 70},
        // A drawn default reach of 0 or less is no length: L / 4 instead of a
        // division by zero.
        ReachCase{"zeroDx", 10, 0, 1, 2.5, 7}, ReachCase{"negativeDx", 10, -2, 1, 2.5, 7},
        ReachCase{"notANumberDx", 10, kNaN, 1, 2.5, 7}, ReachCase{"infiniteDx", 10, kInf, 1, 2.5, 7},
        // A length that is a whole number of default reaches sits on the
        // tie of the truncation, and a link as long as the stored default
        // reach on the tie of the short-pipe rule: both are decided as exact
        // arithmetic decides them, whichever way the last digit of the
        // length or of the reach falls (32 m: 32 + 1 reaches and 36 cells;
        // 1 m: quarters).
        ReachCase{"wholeReaches", 32, 1, 1, 32.0 / 33, 36},
        ReachCase{"wholeReachesLengthOneUlpShort", kBelow32, 1, 1, kBelow32 / 33, 36},
        ReachCase{"wholeReachesLengthOneUlpLong", kAbove32, 1, 1, kAbove32 / 33, 36},
        ReachCase{"wholeReachesDxOneUlpLong", 32, kAbove1, kAbove1, 32.0 / 33, 36},
        ReachCase{"wholeReachesDxOneUlpShort", 32, kBelow1, kBelow1, 32.0 / 33, 36},
        ReachCase{"linkAsLongAsTheReach", 1, 1, 1, 0.25, 7},
        ReachCase{"linkOneUlpLonger", kAbove1, 1, 1, kAbove1 / 4, 7},
        ReachCase{"linkOneUlpShorter", kBelow1, 1, 1, kBelow1 / 4, 7},
        ReachCase{"linkWithTheReachOneUlpShorter", 1, kBelow1, kBelow1, 0.25, 7},
        // Beyond rounding the plain rules hold: a micrometre short of 32
        // reaches is 31 + 1, a micrometre over the stored reach is halves.
        ReachCase{"aMicrometreShortOfWholeReaches", 32 - 1e-6, 1, 1, (32 - 1e-6) / 32, 35},
        ReachCase{"aMicrometreLongerThanTheReach", 1 + 1e-6, 1, 1, (1 + 1e-6) / 2, 5}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ProfileCells, ANonFiniteCountGivesTheThreeEndPoints) {
    EXPECT_EQ(engine::profileCellCount(0, 0), 3u);
    EXPECT_EQ(engine::profileCellCount(kNaN, 1), 3u);
    EXPECT_EQ(engine::profileCellCount(5, 0), 3u);
}

// ---- A small project in memory -------------------------------------------------------------

class Preparation : public corvane::testing::FactoryModel {
protected:
    base::RecordingMessageSink sink;
    // `pipes` pipes of the given lengths, `steps` time steps, own inflows
    // Qw = (i + 1) x (j + 1) x 0.01 m3/s in every entry (the spare one too).
    void project(std::initializer_list<double> lengths, std::uint32_t steps) {
        const auto pipes = static_cast<std::uint32_t>(lengths.size());
        model::ProjectSetupRecord.nPipes = pipes;
        model::ProjectSetupRecord.nSteps = steps;
        model::PipeLayout.assign(pipes, model::PipeLayoutType{});
        model::PipeVar.assign(pipes, model::PipeVarType{});
        std::size_t i = 0;
        for (double l : lengths) model::PipeLayout[i++].Length = l;
        model::VarParCstart.assign(pipes, steps + 1);
        for (i = 0; i < pipes; ++i)
            for (std::size_t j = 0; j <= steps; ++j)
                model::VarParCstart[i][j].Qw = static_cast<double>((i + 1) * (j + 1)) * 0.01;
        model::PipeFlowPar.assign(pipes, steps + 1);
    }
    static void fixedFlowFactor(double f) {
        entry(kModifyQ).Mean = f;
        entry(kModifyQ).Distribution = "Fixed";
    }
};

TEST_F(Preparation, DiscretiseSetsEveryStepAndSizesTheCellsFromStepZero) {
    project({10, 2}, 3);
    model::DxDefault = 3;
    entry(kDefaultDx).Mean = 1;
    for (auto& f : model::PipeFlowPar.all()) {
        f.DropIncluded = true;
        f.dx = 99;
    }
    model::GasWater.assign(5, std::vector<model::GasWaterVar>(2));
    model::GasWater[0][1].CorrSum = 4;
    engine::DiscretisePipes();
    ASSERT_EQ(model::GasWater.size(), 2u); // one row per row of VarParCstart
    const double expected[] = {2.5, 0.5};
    for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            EXPECT_EQ(model::PipeFlowPar[i][j].dx, expected[i]);
            EXPECT_FALSE(model::PipeFlowPar[i][j].DropIncluded);
        }
        // The spare entry is no step.
        EXPECT_EQ(model::PipeFlowPar[i][3].dx, 99);
        EXPECT_TRUE(model::PipeFlowPar[i][3].DropIncluded);
        EXPECT_EQ(model::GasWater[i].size(), 7u);
        for (const auto& cell : model::GasWater[i]) EXPECT_EQ(cell.CorrSum, 0.0f);
    }
}

TEST_F(Preparation, WithFlowVariationTheCellRowsKeepTheirLengthUnlessOneStepIsShown) {
    project({10}, 24);
    model::ProjectSetupRecord.FlowVariation = true;
    model::DxDefault = 3;
    model::ParSetRecord.DiurnalSimShow = 0;
    model::GasWater.assign(1, std::vector<model::GasWaterVar>(11));
    for (auto& cell : model::GasWater[0]) cell.CorrSum = 2.5f;
    engine::DiscretisePipes();
    ASSERT_EQ(model::GasWater[0].size(), 11u);
    for (const auto& cell : model::GasWater[0]) EXPECT_EQ(cell.CorrSum, 0.0f);

    model::ParSetRecord.DiurnalSimShow = 1;
    engine::DiscretisePipes();
    EXPECT_EQ(model::GasWater[0].size(), 7u);
}

TEST_F(Preparation, PrepareRunRecreatesTheHydraulicsArraysZeroed) {
    project({10, 2, 40}, 2);
    model::DxDefault = 3;
    model::PipeFlowPar.assign(1, 1);
    model::PipeFlowPar[0][0].KLa_O2 = 5;
    model::WaterHydraulics.assign(3, 3);
    for (auto& w : model::WaterHydraulics.all()) {
        w.Qw = 1;
        w.IsFlowingFull = true;
    }
    model::GasHydraulics.assign(7, 1);
    for (auto& g : model::GasHydraulics.all()) g.Qg = -1;
    engine::PrepareRun(sink);
    EXPECT_EQ(model::PipeFlowPar.size(), 3u);
    EXPECT_EQ(model::PipeFlowPar.columns(), 3u);
    EXPECT_EQ(model::WaterHydraulics.size(), 3u);
    EXPECT_EQ(model::WaterHydraulics.columns(), 3u);
    EXPECT_EQ(model::GasHydraulics.size(), 3u);
    EXPECT_EQ(model::GasHydraulics.columns(), 3u);
    for (const auto& w : model::WaterHydraulics.all()) {
        EXPECT_EQ(w.Qw, 0);
        EXPECT_FALSE(w.IsFlowingFull);
    }
    for (const auto& g : model::GasHydraulics.all()) EXPECT_EQ(g.Qg, 0);
    for (const auto& f : model::PipeFlowPar.all()) EXPECT_EQ(f.KLa_O2, 0);
    // Then the flow factor and the reaches.
    EXPECT_EQ(model::runInflow.size(), 3u);
    EXPECT_EQ(model::PipeFlowPar[2][1].dx, 40.0 / 14);
}

TEST_F(Preparation, PrepareRunDoesNothingWithoutPipesOrAfterAnAbort) {
    for (int variant = 0; variant < 2; ++variant) {
        project({10}, 2);
        if (variant == 0) model::ProjectSetupRecord.nPipes = 0;
        else model::RunAborted = true;
        model::WaterHydraulics.assign(1, 3);
        model::WaterHydraulics[0][0].Qw = 7;
        fixedFlowFactor(2.0);
        engine::PrepareRun(sink);
        EXPECT_EQ(model::WaterHydraulics[0][0].Qw, 7) << variant;
        EXPECT_EQ(model::PipeFlowPar[0][0].dx, 0) << variant;
        EXPECT_TRUE(model::runInflow.empty()) << variant;
        model::RunAborted = false;
    }
}

TEST_F(Preparation, APipeTooLongForItsCellsIsRefusedBeforeAnythingIsSized) {
    // 1e8 m in reaches of 5 cm would be 2e9 cells (376 GB); 1e308 m and an
    // infinite length have no count at all. At the shortest reach 500 km
    // needs 10,000,003 cells, 499,999 m 9,999,983.
    const double lengths[] = {1e8, 1e308, kInf, 500000};
    for (const double length : lengths) {
        project({10, length}, 2);
        model::PipeLayout[1].PipeName = std::string_view("Long");
        model::DxDefault = 1;
        model::WaterHydraulics.assign(1, 1);
        model::GasWater.clear();
        sink = {};
        engine::PrepareRun(sink);
        EXPECT_TRUE(model::RunAborted) << length;
        EXPECT_EQ(model::WaterHydraulics.size(), 1u) << length;
        EXPECT_TRUE(model::GasWater.empty()) << length;
        ASSERT_EQ(sink.entries().size(), 1u) << length;
        const std::string& text = sink.entries()[0].text;
        EXPECT_NE(text.find("The pipe Long is " + base::formatShortest(length) + " m long"), std::string::npos)
            << text;
        EXPECT_NE(text.find("10000000 profile cells"), std::string::npos) << text;
        model::RunAborted = false;
    }
    // The longest that fits runs.
    project({10, 499999}, 2);
    sink = {};
    engine::PrepareRun(sink);
    EXPECT_FALSE(model::RunAborted);
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_EQ(model::WaterHydraulics.size(), 2u);
}

// A pipe that fits at the shortest reach but not at a tiny space step is
// refused naming the parameter (defaultdx) and its value, not the pipe's
// length, which the user need not correct.
TEST_F(Preparation, ATinySpaceStepIsRefusedNamingTheParameter) {
    const struct {
        double stored, drawn;
        const char* said;
    } cases[] = {
        {1e-9, 1e-9,
         "The space step of the calculations (defaultdx) is 1e-09 m: in reaches that short the pipe P of 10 m would "
         "need more than 10000000 profile cells. The run was not started; give the space step a larger value (at "
         "least 0.05 m) in \"Set model parameters\"."},
        {1, 1e-7,
         "The space step of the calculations (defaultdx) is 1e-07 m as drawn for this run (stored 1 m): in reaches "
         "that short the pipe P of 10 m would need more than 10000000 profile cells."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        project({10, 10}, 2);
        model::PipeLayout[1].PipeName = std::string_view("P");
        model::PipeLayout[0].Length = 0.001; // short enough for both steps
        entry(kDefaultDx).Mean = c.stored;
        model::DxDefault = c.drawn;
        model::WaterHydraulics.assign(1, 1);
        model::GasWater.clear();
        sink = {};
        engine::PrepareRun(sink);
        EXPECT_TRUE(model::RunAborted);
        EXPECT_TRUE(model::GasWater.empty());
        ASSERT_EQ(sink.entries().size(), 1u);
        EXPECT_EQ(sink.entries()[0].text.rfind(c.said, 0), 0u) << sink.entries()[0].text;
        EXPECT_EQ(sink.entries()[0].text.find("link file"), std::string::npos);
        model::RunAborted = false;
    }
    // The same pipe with the factory step runs.
    project({10, 10}, 2);
    entry(kDefaultDx).Mean = 1;
    model::DxDefault = 1;
    sink = {};
    engine::PrepareRun(sink);
    EXPECT_FALSE(model::RunAborted);
    EXPECT_TRUE(sink.entries().empty());
}

// A network whose order leaves pipes out (a loop, and what lies below it) is
// refused by RunIt and the calibration trials with the names of those pipes.
TEST_F(Preparation, AnOrderThatLeavesPipesOutIsRefusedNamingThem) {
    project({10, 10, 10, 10, 10, 10, 10, 10}, 1);
    for (std::size_t i = 0; i < 8; ++i) model::PipeLayout[i].PipeName = std::string_view("P" + std::to_string(i));
    model::CalcOrder.assign(8, static_cast<std::uint32_t>(engine::kNotOrdered));
    model::CalcOrder[0] = 6;
    model::orderedPipeCount = 1;
    EXPECT_EQ(engine::circularFlowRefusal(),
              "The network has a circular flow pattern: 7 of 8 pipes lie in a loop or below one and cannot be "
              "calculated (P0, P1, P2, P3, P4, ...). Remove the loop and convert the network again; the run is not "
              "started.");
    for (std::uint32_t i = 0; i < 8; ++i) model::CalcOrder[i] = i;
    model::orderedPipeCount = 8;
    EXPECT_EQ(engine::circularFlowRefusal(), "");
}

// ---- The flow factor ------------------------------------------------------------------------

TEST_F(Preparation, TheFlowFactorScalesAWorkingCopyOnceAndLeavesTheConvertedInflows) {
    project({10, 20}, 3);
    fixedFlowFactor(1.5);
    model::ProjectSetupRecord.LastFlowFactor = 1.5;
    const model::PipeStepArray<model::VarParCstartType> converted = model::VarParCstart;
    // Three runs of a series that reuse the hydraulics cache, and a
    // calibration trial: each applies the factor to the same converted flows.
    for (int series = 1; series <= 4; ++series) {
        model::RunNumber = static_cast<std::uint16_t>(series <= 3 ? series : 0);
        engine::ApplyFlowFactor();
        ASSERT_EQ(model::runInflow.size(), 2u);
        ASSERT_EQ(model::runInflow.columns(), 4u);
        for (std::size_t i = 0; i < 2; ++i) {
            for (std::size_t j = 0; j < 3; ++j)
                EXPECT_DOUBLE_EQ(model::runInflow[i][j], converted[i][j].Qw * 1.5) << series;
            // The spare entry is no inflow step.
            EXPECT_EQ(model::runInflow[i][3], converted[i][3].Qw);
            for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(model::VarParCstart[i][j].Qw, converted[i][j].Qw);
        }
    }
}

TEST_F(Preparation, AnUnchangedFactorKeepsTheCacheAndWritesNothing) {
    corvane::testing::TempDir dir;
    const std::string projectFile = dir.file("p.cvp");
    model::CurrentProjectRecord.ProjectFile.assignUtf8(projectFile);
    project({10}, 1);
    fixedFlowFactor(1.0);
    model::ProjectSetupRecord.LastFlowFactor = 1.0;
    model::ProjectSetupRecord.HydraulicsStamp = 45000.5;
    model::RunNumber = 1;
    engine::ApplyFlowFactor();
    EXPECT_EQ(model::FlowFactor, 1.0);
    EXPECT_EQ(model::ProjectSetupRecord.HydraulicsStamp, 45000.5);
    EXPECT_FALSE(std::filesystem::exists(projectFile));
    EXPECT_EQ(model::runInflow[0][0], model::VarParCstart[0][0].Qw);
}

TEST_F(Preparation, AChangedFactorClearsTheStampInMemoryAndWritesNoFile) {
    corvane::testing::TempDir dir;
    const std::string projectFile = dir.file("p.cvp");
    model::CurrentProjectRecord.ProjectFile.assignUtf8(projectFile);
    project({10}, 1);
    fixedFlowFactor(1.0);
    model::ProjectSetupRecord.LastFlowFactor = 0; // a reset project
    model::ProjectSetupRecord.HydraulicsStamp = 45000.5;
    model::RunNumber = 1;
    engine::ApplyFlowFactor();
    EXPECT_EQ(model::ProjectSetupRecord.HydraulicsStamp, 0);
    EXPECT_EQ(model::ProjectSetupRecord.LastFlowFactor, 1.0);
    // The hydraulics stage writes the project file once it has completed.
    EXPECT_FALSE(std::filesystem::exists(projectFile));

    // Run 2 of a series with another factor.
    fixedFlowFactor(0.5);
    model::ProjectSetupRecord.HydraulicsStamp = 45001;
    model::RunNumber = 2;
    engine::ApplyFlowFactor();
    EXPECT_EQ(model::ProjectSetupRecord.HydraulicsStamp, 0);
    EXPECT_EQ(model::ProjectSetupRecord.LastFlowFactor, 0.5);
    EXPECT_FALSE(std::filesystem::exists(projectFile));
    EXPECT_DOUBLE_EQ(model::runInflow[0][0], model::VarParCstart[0][0].Qw * 0.5);

    // Without an open project file nothing fails either.
    model::CurrentProjectRecord.ProjectFile.assignUtf8("");
    fixedFlowFactor(2.0);
    model::RunNumber = 1;
    EXPECT_NO_THROW(engine::ApplyFlowFactor());
    EXPECT_EQ(model::ProjectSetupRecord.LastFlowFactor, 2.0);
}

TEST_F(Preparation, DrawnFactorsScaleEachRunFromTheSameConvertedFlows) {
    corvane::testing::TempDir dir;
    model::CurrentProjectRecord.ProjectFile.assignUtf8(dir.file("p.cvp"));
    project({10}, 2);
    entry(kModifyQ).Distribution = "Normal";
    model::seedRandom(7);
    for (std::uint16_t series = 1; series <= 5; ++series) {
        model::RunNumber = series;
        engine::ApplyFlowFactor();
        EXPECT_NE(model::FlowFactor, 1.0);
        EXPECT_EQ(model::runInflow[0][1], model::VarParCstart[0][1].Qw * model::FlowFactor);
        EXPECT_EQ(model::VarParCstart[0][1].Qw, 0.02);
    }
}

TEST_F(Preparation, ARecomputedOwnInflowIsStoredUnscaledAndScaled) {
    project({10, 20}, 2);
    fixedFlowFactor(2.0);
    engine::ApplyFlowFactor();
    engine::setOwnInflow(1, 0, 0.3);
    engine::setOwnInflow(1, 2, 0.4); // the spare entry
    EXPECT_EQ(model::VarParCstart[1][0].Qw, 0.3);
    EXPECT_EQ(model::runInflow[1][0], 0.6);
    EXPECT_EQ(model::VarParCstart[1][2].Qw, 0.4);
    EXPECT_EQ(model::runInflow[1][2], 0.4);
    EXPECT_THROW(engine::setOwnInflow(2, 0, 1.0), std::out_of_range);
}

// ---- The inflow composition -------------------------------------------------------------------

TEST(CentredEntry, ScalesSpreadAndBoundsByTheGivenValue) {
    model::ParameterEntry pH;
    pH.Mean = 7.8;
    pH.StDev = 0.2;
    pH.Min = 5;
    pH.Max = 10;
    pH.Distribution = "Normal";
    const model::ParameterEntry c = engine::centredSourceEntry(pH, 7.0, true);
    EXPECT_EQ(c.Mean, 7.0);
    EXPECT_DOUBLE_EQ(c.StDev, 0.2 * 7.0 / 7.8);
    EXPECT_DOUBLE_EQ(c.Min, 5 * 7.0 / 7.8);
    EXPECT_DOUBLE_EQ(c.Max, 10 * 7.0 / 7.8);
    EXPECT_EQ(c.Distribution.view(), "Normal");

    model::ParameterEntry sf;
    sf.Mean = 30;
    sf.StDev = 20;
    sf.Min = 0.1;
    sf.Max = 300;
    const model::ParameterEntry s = engine::centredSourceEntry(sf, 60, false);
    EXPECT_EQ(s.Mean, 60);
    EXPECT_DOUBLE_EQ(s.StDev, 40);
    EXPECT_DOUBLE_EQ(s.Min, 0.2);
    EXPECT_DOUBLE_EQ(s.Max, 600);

    // A default of 0 gives no ratio: fixed shares of the given value, and for
    // the pH fixed numbers.
    model::ParameterEntry zero;
    zero.StDev = 0.1;
    zero.Max = 2;
    const model::ParameterEntry z = engine::centredSourceEntry(zero, 5, false);
    EXPECT_DOUBLE_EQ(z.StDev, 1.5);
    EXPECT_EQ(z.Min, 0);
    EXPECT_EQ(z.Max, 50);
    const model::ParameterEntry zp = engine::centredSourceEntry(zero, 7.2, true);
    EXPECT_EQ(zp.StDev, 1.0);
    EXPECT_EQ(zp.Min, 6.0);
    EXPECT_EQ(zp.Max, 10.0);
}

class SourceWater : public Preparation {
protected:
    void SetUp() override {
        Preparation::SetUp();
        model::T = 20.0;
        engine::TemperatureConstants(run);
        project({10, 20, 30}, 2);
        entry(kModifyCOD).Mean = 2.0;
        entry(kModifypH).Mean = 1.1;
    }
    // The run's source water as the passes read it.
    const model::VarParCstartType& source(std::size_t i, std::size_t j) {
        return engine::runSourceEntry(run.sourceWater, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
    }
};

TEST_F(SourceWater, DefaultsGivenValuesAndFactors) {
    // Pipe 1: fermentable COD, sulfide and pH given; pipe 2: a total COD given.
    model::PipeVar[1].SFLoaded = true;
    model::PipeVar[1].SH2SdiswLoaded = true;
    model::PipeVar[1].pHLoaded = true;
    model::PipeVar[1].SF_Av = 123;
    model::PipeVar[1].pH_Av = 6.5;
    model::PipeVar[2].CODtotLoaded = true;
    for (std::size_t j = 0; j <= 2; ++j) {
        model::VarParCstart[1][j].SF = 50;
        model::VarParCstart[1][j].SH2Sdisw = 4;
        model::VarParCstart[1][j].pH = 7.0;
        model::VarParCstart[2][j].SF = 40;
        model::VarParCstart[2][j].XSf = 100;
        model::VarParCstart[2][j].SO = 99; // not given: replaced by the default
    }
    engine::PrepareSourceWater(run);
    EXPECT_EQ(model::CODFactor, 2.0);
    EXPECT_EQ(model::pHFactor, 1.1);
    for (std::size_t j = 0; j <= 2; ++j) { // the spare entry too
        const auto& none = source(0, j);
        EXPECT_EQ(none.SF, entry(163).Mean * 2);
        EXPECT_EQ(none.XHw, entry(177).Mean * 2);
        EXPECT_EQ(none.SO, entry(168).Mean);
        EXPECT_EQ(none.SSO4, entry(171).Mean);
        EXPECT_EQ(none.pO2g, entry(193).Mean);
        EXPECT_EQ(none.HnCO2tot, entry(200).Mean);
        EXPECT_DOUBLE_EQ(none.pH, entry(204).Mean * 1.1);

        const auto& given = source(1, j);
        EXPECT_EQ(given.SF, 100);
        EXPECT_EQ(given.SH2Sdisw, 4);
        EXPECT_DOUBLE_EQ(given.pH, 7.7);
        EXPECT_EQ(given.SA, entry(164).Mean * 2); // not given
        // The molecular share of the sulfide at the pKa of 20 degC.
        EXPECT_NEAR(given.SH2Sw, 4 / (1 + std::pow(10.0, 7.7 - 7.05)), 1e-12);

        const auto& total = source(2, j);
        EXPECT_EQ(total.SF, 80);
        EXPECT_EQ(total.XSf, 200);
        EXPECT_EQ(total.SA, 0); // a COD fraction the total did not give
        EXPECT_EQ(total.SO, entry(168).Mean);
    }
    // Averages of what was not given come from step 0; given ones stay.
    EXPECT_EQ(model::PipeVar[0].SF_Av, source(0, 0).SF);
    EXPECT_EQ(model::PipeVar[0].Xs0_Av, source(0, 0).XS0);
    EXPECT_EQ(model::PipeVar[0].pTracerg_Av, source(0, 0).pTracerg);
    EXPECT_EQ(model::PipeVar[1].SF_Av, 123);
    EXPECT_EQ(model::PipeVar[1].pH_Av, 6.5);
    EXPECT_EQ(model::PipeVar[1].SA_Av, source(1, 0).SA);
    EXPECT_EQ(model::PipeVar[2].XSf_Av, 0); // given by the total COD
    EXPECT_EQ(model::PipeVar[2].SO_Av, entry(168).Mean);
    // The working state holds the pH and species of the last entry.
    EXPECT_EQ(run.state.pH, source(2, 2).pH);
    EXPECT_GT(run.state.MolHCO3, 0);
}

// A run whose composition takes no random numbers (a numbered run with every
// entry fixed, or run number 0 whatever the distributions) stores no source
// water: every entry read, in any order and whichever way it is read, is byte
// for byte the one the stored array holds when a distribution that draws its
// Mean (a normal one without spread) makes the preparation store it; so are
// the factors, the averages and the working state the preparation leaves. The
// entries do not follow later changes of the parameter set, and a read
// leaves the floating-point flags as it found them.
TEST_F(SourceWater, WithoutRandomNumbersEveryEntryIsTheOneTheStoredArrayHolds) {
    for (int k = 163; k <= 207; ++k) entry(k).Distribution = "Fixed";
    model::PipeVar[1].SFLoaded = true;
    model::PipeVar[1].pHLoaded = true;
    model::PipeVar[1].SH2SdiswLoaded = true;
    model::PipeVar[2].CODtotLoaded = true;
    model::PipeVar[2].HnCO2totLoaded = true;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j <= 2; ++j) {
            auto& e = model::VarParCstart[i][j];
            e.SF = 10.0 * static_cast<double>(i + j) + 0.3;
            e.XSf = 7.0 + static_cast<double>(j);
            e.pH = 6.8 + 0.1 * static_cast<double>(j);
            e.SH2Sdisw = 0.5 * static_cast<double>(j + 1);
            e.HnCO2tot = 0.004;
        }
    // A given pH far out of range: its speciation overflows.
    model::VarParCstart[1][1].pH = -400;
    const std::vector<model::PipeVarType> matter = model::PipeVar;
    const engine::StateVector before = run.state;
    const model::ParSetRecordT parameters = model::ParSetRecord;

    // Nitrite (entry 170) is given by no pipe: a normal draw without spread
    // is its Mean, and makes the preparation store the array.
    entry(170).Distribution = "Normal";
    entry(170).StDev = 0;
    model::RunNumber = 1;
    engine::PrepareSourceWater(run);
    const auto stored = model::runSource;
    const std::vector<model::PipeVarType> storedMatter = model::PipeVar;
    const engine::StateVector storedState = run.state;
    const double codFactor = model::CODFactor, pHFactor = model::pHFactor;
    ASSERT_EQ(stored.size(), 3u);
    ASSERT_EQ(stored.columns(), 3u);

    struct ByPipe {
        std::uint32_t runNumber;
        const char* nitriteDistribution;
    };
    for (const ByPipe c : {ByPipe{1, "Fixed"}, ByPipe{0, "Normal"}}) {
        SCOPED_TRACE(std::to_string(c.runNumber) + " " + c.nitriteDistribution);
        model::ParSetRecord = parameters;
        entry(170).Distribution = c.nitriteDistribution;
        entry(170).StDev = 0;
        model::PipeVar = matter;
        run.state = before;
        model::RunNumber = c.runNumber;
        engine::PrepareSourceWater(run);
        EXPECT_EQ(model::runSource.columns(), 0u) << "the source water was stored";
        EXPECT_EQ(model::CODFactor, codFactor);
        EXPECT_EQ(model::pHFactor, pHFactor);
        EXPECT_EQ(std::memcmp(model::PipeVar.data(), storedMatter.data(), sizeof(model::PipeVarType) * 3), 0);
        EXPECT_EQ(std::memcmp(&run.state, &storedState, sizeof storedState), 0);

        // Later changes of the parameter set do not reach the run's entries.
        entry(163).Mean *= 3;
        entry(kModifyCOD).Mean = 5;
        model::ParSetRecord.DissociationConsts[0][model::kCarbonicAcid] *= 2;
        const std::pair<std::uint32_t, std::uint32_t> reads[] = {{2, 2}, {0, 0}, {0, 2}, {1, 1}, {2, 0},
                                                                 {1, 0}, {0, 1}, {2, 1}, {1, 2}, {0, 0}};
        for (const engine::SourceRead how : {engine::SourceRead::PipeRow, engine::SourceRead::OneEntry}) {
            for (const auto& [i, j] : reads) {
                engine::clearArithmeticFlags();
                const auto& e = engine::runSourceEntry(run.sourceWater, i, j, how);
                EXPECT_FALSE(engine::arithmeticFailed()) << i << "," << j;
                EXPECT_EQ(std::memcmp(&e, &stored[i][j], sizeof e), 0) << i << "," << j;
            }
        }
        EXPECT_THROW(engine::runSourceEntry(run.sourceWater, 3, 0), std::out_of_range);
    }
    EXPECT_FALSE(std::isfinite(stored[1][1].Scat)) << "the overflowing entry was not reached";
}

TEST_F(SourceWater, EveryInflowIsBalancedAtItsOwnPH) {
    model::ParSetRecord.DopH = true;
    entry(204).Distribution = "Normal";
    entry(171).Distribution = "Normal";
    model::RunNumber = 1; // draws from the distributions
    model::seedRandom(11);
    engine::PrepareSourceWater(run);
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j <= 2; ++j) {
            const auto& e = source(i, j);
            engine::StateVector& s = run.state;
            s.SA = e.SA;
            s.SH2Sdisw = e.SH2Sdisw;
            s.SSO4 = e.SSO4;
            s.SNO3 = e.SNO3;
            s.SMg = e.SMg;
            s.HnCO2tot = e.HnCO2tot;
            s.HnNH3tot = e.HnNH3tot;
            s.HnAmitot = e.HnAmitot;
            s.HnPO4tot = e.HnPO4tot;
            s.Scat = e.Scat;
            s.San = e.San;
            s.pH = 7.0;
            engine::SolvePH(run);
            EXPECT_NEAR(s.pH, e.pH, 1e-4) << i << "," << j;
        }
    }
}

} // namespace
