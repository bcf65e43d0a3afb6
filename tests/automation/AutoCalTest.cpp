// The automatic calibration: the bracket rules as tables (ties included), and
// the search with the model run replaced by a known function of the
// parameter - where it moves, what it keeps and how it ends.
#include <cmath>
#include <cctype>
#include <map>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "AutoRunsTestSupport.h"
#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "automation/AutoCal.h"
#include "model/ParameterTable.h"

using namespace corvane;
using engine::AutoCalOutcome;
using engine::CalSearch;

namespace {

// ---- The rules --------------------------------------------------------------------

struct RuleCase {
    const char* name;
    std::array<double, 3> points;
    std::array<double, 3> errors;
    // After the rules: the points, which are to be run, and which simulated
    // value (by the point it came from, -1 cleared) each point holds.
    std::array<double, 3> newPoints;
    std::array<bool, 3> evaluated;
    std::array<int, 3> simulatedFrom;
};

CalSearch searchOf(const RuleCase& c) {
    CalSearch s;
    s.points = c.points;
    s.errors = c.errors;
    s.evaluated = {true, true, true};
    s.simulated = {{10.0, 11.0, 12.0}, {20.0, 21.0, 22.0}}; // two target rows
    return s;
}

void expectMoved(const CalSearch& s, const RuleCase& c) {
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(s.points[k], c.newPoints[k]) << c.name << ", point " << k;
        EXPECT_EQ(s.evaluated[k], c.evaluated[k]) << c.name << ", point " << k;
        for (std::size_t t = 0; t < 2; ++t) {
            const double expected = c.simulatedFrom[k] < 0 ? 0.0 : 10.0 * static_cast<double>(t + 1) + c.simulatedFrom[k];
            EXPECT_EQ(s.simulated[t][k], expected) << c.name << ", point " << k << ", row " << t;
        }
    }
}

std::string caseName(const ::testing::TestParamInfo<RuleCase>& p) {
    std::string n;
    for (const char* c = p.param.name; *c; ++c) {
        if (*c == '=') n += "eq";
        else if (*c == '>') n += "gt";
        else if (*c == '<') n += "lt";
        else if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
        else n += '_';
    }
    return n;
}

class DistanceRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(DistanceRules, MoveTheBracketRuleAfterRule) {
    const RuleCase& c = GetParam();
    CalSearch s = searchOf(c);
    engine::moveBracketByDistance(s);
    expectMoved(s, c);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DistanceRules,
    ::testing::Values(
        // The middle lowest: narrowed around it; the outer points are run next.
        RuleCase{"middle lowest", {1, 2, 3}, {5, 1, 5}, {1.5, 2, 2.5}, {false, true, false}, {-1, 1, -1}},
        // Falling: one spacing up; only the new upper point is run.
        RuleCase{"falling", {1, 2, 3}, {5, 3, 1}, {2, 3, 4}, {true, true, false}, {1, 2, -1}},
        RuleCase{"rising", {1, 2, 3}, {1, 3, 5}, {0, 1, 2}, {false, true, true}, {-1, 0, 1}},
        RuleCase{"middle highest", {1, 2, 3}, {1, 5, 2}, {1.5, 2, 2.5}, {false, true, false}, {-1, 1, -1}},
        // E0 = E1 > E2: shifted up, then narrowed.
        RuleCase{"E0 = E1 > E2", {1, 2, 3}, {3, 3, 1}, {2.5, 3, 3.5}, {false, true, false}, {-1, 2, -1}},
        // All equal: the four rules together narrow to a quarter of the width
        // around the middle, which keeps its values.
        RuleCase{"all equal", {1, 2, 3}, {2, 2, 2}, {1.75, 2, 2.25}, {false, true, false}, {-1, 1, -1}},
        // E0 > E1 = E2: narrowed, then shifted up; the lower point keeps the
        // middle's values and the new middle is run.
        RuleCase{"E0 > E1 = E2", {1, 2, 3}, {5, 1, 1}, {2, 2.5, 3}, {true, false, false}, {1, -1, -1}},
        // E0 = E1 < E2: narrowed, then shifted down; the old middle moves up
        // with its values and the two points below it are run.
        RuleCase{"E0 = E1 < E2", {6, 8, 10}, {0.5, 0.5, 4.5}, {6, 7, 8}, {false, false, true}, {-1, -1, 1}},
        // A negative start has P0 above P2; falling errors move towards P2.
        RuleCase{"negative bracket", {-0.8, -1, -1.2}, {5, 3, 1}, {-1, -1.2, -1.4}, {true, true, false}, {1, 2, -1}},
        // Errors that are no numbers move nothing.
        RuleCase{"not a number", {1, 2, 3}, {NAN, 1, 2}, {1, 2, 3}, {true, true, true}, {0, 1, 2}}),
    caseName);

class SignRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(SignRules, MoveTheBracketTowardsTheSignChange) {
    const RuleCase& c = GetParam();
    CalSearch s = searchOf(c);
    engine::moveBracketBySign(s);
    expectMoved(s, c);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SignRules,
    ::testing::Values(
        // One sign, magnitudes falling: up by half the width.
        RuleCase{"below 0 falling", {1, 2, 3}, {-3, -2, -1}, {2, 3, 4}, {true, true, false}, {1, 2, -1}},
        RuleCase{"above 0 falling", {1, 2, 3}, {3, 2, 1}, {2, 3, 4}, {true, true, false}, {1, 2, -1}},
        RuleCase{"above 0 rising", {1, 2, 3}, {1, 2, 3}, {0, 1, 2}, {false, true, true}, {-1, 0, 1}},
        // A sign change between points 0 and 1 halves the spacing; only the
        // new middle is run.
        RuleCase{"change below", {1, 2, 3}, {-1, 1, 2}, {1, 1.5, 2}, {true, false, true}, {0, -1, 1}},
        RuleCase{"change above", {1, 2, 3}, {-2, -1, 1}, {2, 2.5, 3}, {true, false, true}, {1, -1, 2}},
        // Both changes: narrowed into the lower half, then from there into its
        // upper half; the two points without values are run.
        RuleCase{"change both", {1, 2, 3}, {1, -1, 1}, {1.5, 2, 2}, {false, false, true}, {-1, -1, 1}},
        // One sign, the middle smallest: nothing moves.
        RuleCase{"middle smallest", {1, 2, 3}, {2, 1, 2}, {1, 2, 3}, {true, true, true}, {0, 1, 2}},
        // An error of exactly 0 without a negative product: nothing moves.
        RuleCase{"exact zero", {1, 2, 3}, {-1, 0, 1}, {1, 2, 3}, {true, true, true}, {0, 1, 2}}),
    caseName);

TEST(CalibrationPoints, TheFirstPointNotRunIsNext) {
    CalSearch s;
    s.evaluated = {true, false, false};
    EXPECT_EQ(engine::nextPointToRun(s), 1);
    s.evaluated = {true, true, true};
    EXPECT_EQ(engine::nextPointToRun(s), -1);
}

// ---- The parameters ------------------------------------------------------------------

TEST(CalibratedParameters, AreTheEntriesOfTheTable) {
    const std::pair<const char*, int> expected[] = {
        {"kH2S", 43},          {"kSbioWO2", 132},       {"KS_IIfoxbO2", 144}, {"myH2Sw", 4},     {"tauZeroGrav", 46},
        {"KtauGrav", 47},      {"tauZeroForce", 48},    {"KtauForce", 49},    {"kaConcH2Suptake", 56},
        {"fPlastH2Suptake", 59}, {"CDrag", 162},        {"defaultpH", 204},   {"defaultpCO2g", 197}, {"kCorr_a", 60},
        {"kCorr_b", 61},       {"kCorr_c", 62},         {"kCorr_d", 63},
    };
    ASSERT_EQ(std::size(expected), engine::kCalibratedParameterCount);
    for (std::size_t i = 0; i < engine::kCalibratedParameterCount; ++i) {
        EXPECT_EQ(engine::kCalibratedParameters[i].key, expected[i].first);
        EXPECT_EQ(model::parameterIndex(engine::kCalibratedParameters[i].key), expected[i].second);
    }
}

class CalibrationModel : public corvane::testing::AutoRunModel {
protected:
    void SetUp() override {
        AutoRunModel::SetUp();
        model::CalTargets.assign(1, model::CalTarget{});
        model::CalTargetCount = 1;
        model::CalTargets[0].TargetInclude = true;
        model::CalTargets[0].TargetName = "P1";
        model::CalTargets[0].TargetPweight = 1;
        model::AutoCalTargetPipes = {0};
        model::AutoCalWhatToTarget = 1; // dissolved sulfide
        model::AutoCalFittingMethod = 0;
        model::AutoCalExponent = 1;
        model::AutoCalRunOnce = false;
        select(0);
    }

    // Calibrates parameter `item`, starting from `value`.
    void select(std::size_t item, std::optional<double> value = std::nullopt) {
        model::AutoCalWhatToCal = static_cast<std::uint8_t>(item);
        if (value) engine::setCalibratedValue(item, *value);
    }
    // The dissolved sulfide at the target pipe's outlet is `f` of the
    // parameter's value; the values run are recorded.
    void simulate(std::function<double(double)> f) {
        trial.run = [this, f](int) {
            const double v = engine::calibratedValue(model::AutoCalWhatToCal);
            tried.push_back(v);
            model::VarParEnd[0][0].SH2Sdisw = f(v);
        };
    }
    void target(double value) { model::CalTargets[0].cTarget[1] = value; }

    AutoCalOutcome calibrate(int maxRuns = 200) {
        engine::AutoCalOptions options;
        options.maxRuns = maxRuns;
        return engine::AutoCal(host, view, trial, options);
    }

    // The value the parameter file holds for the calibrated parameter.
    double savedValue() const {
        const auto par = base::readSingleRecord<model::ParSetRecordT>(dir.file("p.par"));
        const int index = model::parameterIndex(engine::kCalibratedParameters[model::AutoCalWhatToCal].key);
        return par.Entries[static_cast<std::size_t>(index)].Mean;
    }

    struct View : engine::AutoCalView {
        std::map<std::pair<int, int>, std::string> cells;
        std::vector<std::string> iterations;
        std::vector<int> progress;
        int refreshes = 0;
        void setGridCell(int column, int row, const std::string& text) override { cells[{column, row}] = text; }
        void setIterationText(const std::string& text) override { iterations.push_back(text); }
        void setStochasticProgress(int position) override { progress.push_back(position); }
        void refreshParameters() override { ++refreshes; }
    } view;
    std::vector<double> tried;
};

// A parabola of the parameter with its minimum at 7: the sulfide is
// 0.5 (v - 7)^2 + 1 and the target 1, so the error is 0.5 (v - 7)^2.
double parabola(double v) { return 0.5 * (v - 7) * (v - 7) + 1; }

TEST_F(CalibrationModel, TheSearchFollowsTheRulesToTheMinimumOfAParabola) {
    select(0, 10.0);
    simulate(parabola);
    target(1);
    EXPECT_EQ(calibrate(30), AutoCalOutcome::RunLimit);
    // 8, 10, 12 rise: one spacing down, run 6. Then E(6) = E(8) < E(10):
    // narrowed to 7, 8, 9 and shifted down to 6, 7, 8, with 8 keeping its
    // values: 6 and 7 are run. Then the middle lowest: 6.5 and 7.5.
    const std::vector<double> first{8, 10, 12, 6, 6, 7, 6.5, 7.5};
    ASSERT_GE(tried.size(), first.size());
    EXPECT_EQ(std::vector<double>(tried.begin(), tried.begin() + 8), first);
    EXPECT_EQ(tried.size(), 30u);
    // The best value (the minimum itself) is kept, in memory and in the file.
    EXPECT_EQ(engine::calibratedValue(0), 7);
    EXPECT_EQ(model::kH2S, 7);
    EXPECT_EQ(savedValue(), 7);
    EXPECT_TRUE(model::StopRun);
    EXPECT_NEAR(model::AutoCalPoints[1], 7, 1e-3);
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_NE(host.messages()[0].text.find("30 runs, the largest number of runs allowed"), std::string::npos);
    // After every run: the grid, the refresh, the iteration label and the
    // stochastic progress (the runs made before it).
    EXPECT_EQ(view.iterations.back(), "Iteration runs: 30");
    EXPECT_EQ(view.refreshes, 30);
    EXPECT_EQ(view.progress.front(), 0);
    EXPECT_EQ(view.progress.back(), 29);
    EXPECT_EQ(model::RunNumber, 29);
    EXPECT_EQ(trial.begins, 1);
}

TEST_F(CalibrationModel, RunModelOnceRunsTheCurrentValueAndShowsItsErrors) {
    select(0, 12.0);
    model::AutoCalRunOnce = true;
    model::AutoCalExponent = 2;
    model::CalTargets[0].TargetPweight = 2;
    simulate([](double v) { return v / 10; });
    target(1);
    model::VarParEnd[0][0].XFeS = 0.5;
    model::VarParEnd[0][0].pH2Sg = 3e-6;
    model::VarParEnd[0][0].pH = 7.25;
    EXPECT_EQ(calibrate(), AutoCalOutcome::Stopped);
    EXPECT_EQ(tried, std::vector<double>{12});
    // E1 = |1.2 - 1|^2 x 2, the mean error (1.2 - 1) x 2.
    EXPECT_DOUBLE_EQ(model::AutoCalErrors[1], 0.08);
    EXPECT_EQ(model::AutoCalErrors[0], 0);
    EXPECT_DOUBLE_EQ(model::AutoCalMeanError, 0.4);
    EXPECT_EQ(savedValue(), 12);
    EXPECT_EQ(view.iterations, std::vector<std::string>{"Iteration runs: 1"});
    // Grid row 1: total sulfide, dissolved sulfide, H2S ppm, pH, corrosion.
    EXPECT_EQ(view.cells.at({5, 1}), "1.700");
    EXPECT_EQ(view.cells.at({7, 1}), "1.200");
    EXPECT_EQ(view.cells.at({9, 1}), "3.000");
    EXPECT_EQ(view.cells.at({11, 1}), "7.250");
    EXPECT_EQ(view.cells.at({13, 1}), "0.000");
    EXPECT_TRUE(host.messages().empty());
    EXPECT_EQ(host.phase(), "");
}

TEST_F(CalibrationModel, AStartAtZeroWidensTheBracketByATenthOfTheRange) {
    // tauZeroGrav: 0 with the bounds 0 and 1; the minimum lies at 0.3.
    select(4, 0.0);
    simulate([](double v) { return 1 + (v - 0.3) * (v - 0.3); });
    target(1);
    calibrate(40);
    // -0.1 is raised to 0 before it is run.
    ASSERT_GE(tried.size(), 3u);
    EXPECT_EQ(std::vector<double>(tried.begin(), tried.begin() + 3), (std::vector<double>{0, 0, 0.1}));
    EXPECT_NEAR(engine::calibratedValue(4), 0.3, 1e-3);
    EXPECT_NEAR(savedValue(), 0.3, 1e-3);
}

TEST_F(CalibrationModel, AStartAtZeroWithoutRangeWidensByATenth) {
    model::ParameterEntry e{};
    EXPECT_EQ(engine::zeroStartStep(e), 0.1);
    e.Min = 2;
    e.Max = 12;
    EXPECT_EQ(engine::zeroStartStep(e), 1);
}

TEST_F(CalibrationModel, ADrawnValueRefusesTheThirdIterationWithoutSaving) {
    select(0, 10.0);
    model::ParSetRecord.Entries[static_cast<std::size_t>(model::parameterIndex("KO"))].Distribution = "Normal";
    simulate(parabola);
    target(1);
    EXPECT_EQ(calibrate(), AutoCalOutcome::ValueDrawn);
    // Runs 1 and 2 have RunNumber 0; the third iteration would draw.
    EXPECT_EQ(tried, (std::vector<double>{8, 10}));
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].text, engine::kValueDrawnMessage);
    EXPECT_FALSE(base::fileExists(dir.file("p.par")));
    // The parameter keeps the better of the two runs.
    EXPECT_EQ(engine::calibratedValue(0), 8);
}

TEST_F(CalibrationModel, StoppingDuringARunKeepsTheBestValueNotTheCutShortTrial) {
    select(0, 10.0);
    simulate(parabola);
    target(1);
    const auto simulated = trial.run;
    // "Stop simulation" during run 5 (the value 6, which is no better than 8).
    trial.run = [&](int n) {
        simulated(n);
        if (n == 5) {
            model::VarParEnd[0][0].SH2Sdisw = 1; // a cut-short run may show anything
            model::RunAborted = true;
        }
    };
    EXPECT_EQ(calibrate(), AutoCalOutcome::Stopped);
    EXPECT_EQ(tried.size(), 5u);
    EXPECT_EQ(tried.back(), 6);
    EXPECT_TRUE(model::StopRun);
    // The best completed run was 8 (6 was cut short): 8 is kept.
    EXPECT_EQ(savedValue(), 8);
    EXPECT_EQ(engine::calibratedValue(0), 8);
    EXPECT_EQ(model::kH2S, 8);
    // The cut-short run's targets are shown, its errors not computed.
    EXPECT_EQ(view.cells.at({7, 1}), "1.000");
}

TEST_F(CalibrationModel, AnAbortBeforeARunEndsWithoutSaving) {
    select(0, 10.0);
    simulate(parabola);
    target(1);
    trial.beforeRun = [](int n) {
        if (n == 3) model::RunAborted = true;
    };
    EXPECT_EQ(calibrate(), AutoCalOutcome::Aborted);
    EXPECT_EQ(tried, (std::vector<double>{8, 10}));
    EXPECT_FALSE(base::fileExists(dir.file("p.par")));
    EXPECT_EQ(engine::calibratedValue(0), 8);
}

TEST_F(CalibrationModel, ChoicesOutsideTheListsAreRefused) {
    simulate(parabola);
    struct Case {
        std::uint8_t parameter, quantity, method;
        const char* words;
    };
    const Case cases[] = {
        {17, 1, 0, "is not one of the 17 parameters"},
        {255, 1, 0, "is not one of the 17 parameters"},
        {0, 6, 0, "is not one of the six target quantities"},
        {0, 1, 3, "is not one of the three methods"},
    };
    for (const Case& c : cases) {
        engine::RecordingEngineHost fresh;
        model::AutoCalWhatToCal = c.parameter;
        model::AutoCalWhatToTarget = c.quantity;
        model::AutoCalFittingMethod = c.method;
        EXPECT_EQ(engine::AutoCal(fresh, view, trial), AutoCalOutcome::Refused);
        ASSERT_EQ(fresh.messages().size(), 1u);
        EXPECT_NE(fresh.messages()[0].text.find(c.words), std::string::npos) << fresh.messages()[0].text;
    }
    EXPECT_EQ(trial.begins, 0);
    EXPECT_TRUE(tried.empty());
}

TEST_F(CalibrationModel, IncludedTargetsWithoutAPipeAreExcluded) {
    simulate(parabola);
    model::AutoCalTargetPipes = {5}; // not a pipe of the network
    EXPECT_EQ(calibrate(), AutoCalOutcome::Refused);
    ASSERT_EQ(host.messages().size(), 2u);
    EXPECT_EQ(host.messages()[0].text,
              "The target pipe p1 is not in the network database and hence excluded from the simulations");
    EXPECT_EQ(host.messages()[1].text, engine::kNoValidTargetsMessage);
    EXPECT_FALSE(model::CalTargets[0].TargetInclude);
}

TEST_F(CalibrationModel, MethodTwoFindsTheSignChangeOfALinearError) {
    select(0, 10.0);
    model::AutoCalFittingMethod = 2;
    simulate([](double v) { return 0.1 * v; });
    target(0.3); // the signed error 0.1 v - 0.3 changes sign at 3
    calibrate(40);
    // 8, 10, 12 all above with rising size: down by half the width (2), to
    // 6; then 4, 2: the sign changes between 2 and 4, the middle 3 is run.
    ASSERT_GE(tried.size(), 7u);
    EXPECT_EQ(std::vector<double>(tried.begin(), tried.begin() + 7), (std::vector<double>{8, 10, 12, 6, 4, 2, 3}));
    EXPECT_NEAR(engine::calibratedValue(0), 3, 1e-9);
}

TEST_F(CalibrationModel, MethodTwoWithNoPointToRunStopsWithTheBestValue) {
    select(0, 10.0);
    model::AutoCalFittingMethod = 2;
    // All errors above 0 with the middle smallest: no rule moves a point.
    simulate([](double v) { return 1 + (v - 10) * (v - 10); });
    target(0);
    EXPECT_EQ(calibrate(), AutoCalOutcome::NoPointToRun);
    EXPECT_EQ(tried, (std::vector<double>{8, 10, 12}));
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_NE(host.messages()[0].text.find("no further value to try"), std::string::npos);
    EXPECT_EQ(savedValue(), 10);
    EXPECT_TRUE(model::StopRun);
}

TEST_F(CalibrationModel, CDragIsWrittenToTheRunsDragCoefficient) {
    select(10, 0.01);
    model::CDrag = 0.5;
    std::vector<double> drags;
    trial.run = [&](int) { drags.push_back(model::CDrag); };
    calibrate(3);
    EXPECT_EQ(drags, (std::vector<double>{0.008, 0.01, 0.012}));
    // A parameter without a working value leaves the working variables alone.
    const double kh2s = model::kH2S;
    engine::setCalibratedValue(4, 0.7);
    EXPECT_EQ(model::tauZeroGrav, 0.0);
    engine::setCalibratedValue(0, 3.5);
    EXPECT_EQ(model::kH2S, 3.5);
    EXPECT_NE(kh2s, 3.5);
}

// ---- The targets ------------------------------------------------------------------------

TEST_F(CalibrationModel, TargetQuantitiesAreReadAtTheChosenEnd) {
    auto& in = model::VarParCstartPlot[1][0];
    auto& out = model::VarParEnd[1][0];
    in.SH2Sdisw = 1;
    in.XFeS = 0.25;
    in.pH2Sg = 2e-6;
    in.pH = 7;
    out.SH2Sdisw = 3;
    out.XFeS = 0.5;
    out.pH2Sg = 5e-6;
    out.pH = 8;
    // Length 10, dx 3: the points at 0, 3, 6 and 9 (9 <= 10.3), not 12.
    model::PipeFlowPar[1][0].dx = 3;
    auto& points = model::GasWater[1];
    const float c[] = {-1.0f, 2.0f, 4.0f, 3.0f, 100.0f};
    for (std::size_t i = 0; i < std::size(c); ++i) points[i].SurfaceCorrosion = c[i];
    const auto up = engine::simulatedTargetQuantities(1, true);
    const auto down = engine::simulatedTargetQuantities(1, false);
    EXPECT_EQ(up[0], 1.25);
    EXPECT_EQ(up[1], 1);
    EXPECT_DOUBLE_EQ(up[2], 2);
    EXPECT_EQ(up[3], 7);
    EXPECT_EQ(down[0], 3.5);
    EXPECT_EQ(down[1], 3);
    EXPECT_DOUBLE_EQ(down[2], 5);
    EXPECT_EQ(down[3], 8);
    for (const auto& q : {up, down}) {
        EXPECT_EQ(q[4], 2); // (-1 + 2 + 4 + 3) / 4
        EXPECT_EQ(q[5], 4);
    }
    // Corrosion below 0 everywhere gives a largest value of 0; a reach length
    // of 0 takes every point the pipe holds, no more.
    for (auto& p : points) p.SurfaceCorrosion = -2;
    model::PipeFlowPar[1][0].dx = 0;
    const auto flat = engine::simulatedTargetQuantities(1, false);
    EXPECT_EQ(flat[4], -2);
    EXPECT_EQ(flat[5], 0);
}

TEST_F(CalibrationModel, TargetsAreResolvedByNameWithoutRegardToCase) {
    model::CalTargets.assign(3, model::CalTarget{});
    model::CalTargetCount = 3;
    model::CalTargets[0].TargetInclude = true;
    model::CalTargets[0].TargetName = "OUTFALL";
    model::CalTargets[1].TargetInclude = true;
    model::CalTargets[1].TargetName = "X1";
    model::CalTargets[2].TargetInclude = false;
    model::CalTargets[2].TargetName = "p1";
    base::RecordingMessageSink sink;
    EXPECT_TRUE(engine::ResolveCalTargets(sink));
    EXPECT_EQ(model::AutoCalTargetPipes, (std::vector<std::int32_t>{1, -1, 0}));
    EXPECT_EQ(model::CalTargetsIncluded, 1); // counted after X1 is excluded: the rows that take part
    EXPECT_FALSE(model::CalTargets[1].TargetInclude);
    EXPECT_FALSE(model::CalTargets[2].TargetInclude);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text,
              "The target pipe x1 is not in the network database and hence excluded from the simulations");
    EXPECT_EQ(model::AutoCalSimulated.size(), 3u);

    model::CalTargets[0].TargetInclude = false;
    base::RecordingMessageSink none;
    EXPECT_FALSE(engine::ResolveCalTargets(none));
    EXPECT_EQ(none.entries().back().text, engine::kNoValidTargetsMessage);
}

TEST_F(CalibrationModel, EqualPipeNamesResolveToTheLowestIndex) {
    model::PipeLayout[1].PipeName = "p1"; // the same name as pipe 0 but for case
    model::CalTargets.assign(1, model::CalTarget{});
    model::CalTargetCount = 1;
    model::CalTargets[0].TargetInclude = true;
    model::CalTargets[0].TargetName = "P1";
    base::RecordingMessageSink sink;
    EXPECT_TRUE(engine::ResolveCalTargets(sink));
    EXPECT_EQ(model::AutoCalTargetPipes, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(model::CalTargetsIncluded, 1);
}

// ---- Trials made by workers -----------------------------------------------------------

// Workers that make each trial with the model's function in this process:
// the requests are recorded, a value in `failing` gives no result, and
// `whileWaiting` acts as the user during the wait (Interrupt, Abort).
struct FunctionWorkers : engine::CalTrialWorkers {
    std::function<double(double)> f;
    std::vector<engine::CalTrialRequest> requests, pending, made;
    std::set<double> failing;
    std::function<void()> whileWaiting = [] {};

    void start(const std::vector<engine::CalTrialRequest>& r) override {
        pending = r;
        requests.insert(requests.end(), r.begin(), r.end());
    }
    std::vector<std::optional<engine::CalTrialResult>> finish(engine::EngineHost&) override {
        whileWaiting();
        std::vector<std::optional<engine::CalTrialResult>> out;
        for (const auto& r : pending) {
            if (failing.count(r.value) > 0) {
                out.emplace_back();
                continue;
            }
            // What the worker's own run leaves in its arrays.
            const double kept = model::VarParEnd[0][0].SH2Sdisw;
            model::VarParEnd[0][0].SH2Sdisw = f(r.value);
            engine::CalTrialResult result;
            result.quantities.assign(model::CalTargetCount, engine::TargetQuantities{});
            result.quantities[0] = engine::simulatedTargetQuantities(0, false);
            model::VarParEnd[0][0].SH2Sdisw = kept;
            out.push_back(result);
            made.push_back(r);
        }
        pending.clear();
        return out;
    }
};

class CalibrationWorkers : public CalibrationModel {
protected:
    // What one calibration showed and kept.
    struct Seen {
        AutoCalOutcome outcome{};
        std::vector<double> tries;             // the trial values in try order
        std::vector<std::uint32_t> runNumbers; // RunNumber as each trial found it
        std::map<std::pair<int, int>, std::string> cells;
        std::vector<std::string> iterations;
        std::vector<int> progress;
        std::array<double, 3> points{}, errors{};
        double kept = 0, saved = 0;
        std::vector<std::string> messages;
    };

    // A calibration of kH2S from 10 towards the parabola's minimum at 7,
    // with `w` making the trials beside the first of each step (null: none).
    Seen calibrateWith(FunctionWorkers* w, int maxRuns) {
        model::StopRun = false;
        model::RunAborted = false;
        model::RunNumber = 0;
        select(0, 10.0);
        simulate(parabola);
        target(1);
        view = View{};
        tried.clear();
        const std::size_t messagesBefore = host.messages().size();
        Seen seen;
        const auto simulated = trial.run;
        std::vector<std::uint32_t> localRunNumbers;
        trial.run = [&](int n) {
            localRunNumbers.push_back(model::RunNumber);
            simulated(n);
        };
        engine::AutoCalOptions options;
        options.maxRuns = maxRuns;
        if (w) {
            w->f = parabola;
            options.workers = w;
        }
        seen.outcome = engine::AutoCal(host, view, trial, options);
        trial.run = simulated;
        // The tries in order: the workers' by their try numbers, the ones
        // made here in the places left.
        std::map<int, std::pair<double, std::uint32_t>> byTry;
        if (w)
            for (const auto& r : w->made) byTry[r.tryNo] = {r.value, r.runNumber};
        int nextTry = 1;
        for (std::size_t i = 0; i < tried.size(); ++i) {
            while (byTry.count(nextTry) > 0) ++nextTry;
            byTry[nextTry] = {tried[i], localRunNumbers[i]};
        }
        for (const auto& [tryNo, made] : byTry) {
            seen.tries.push_back(made.first);
            seen.runNumbers.push_back(made.second);
        }
        seen.cells = view.cells;
        seen.iterations = view.iterations;
        seen.progress = view.progress;
        seen.points = model::AutoCalPoints;
        seen.errors = model::AutoCalErrors;
        seen.kept = engine::calibratedValue(0);
        seen.saved = base::fileExists(dir.file("p.par")) ? savedValue() : -1;
        for (std::size_t i = messagesBefore; i < host.messages().size(); ++i)
            seen.messages.push_back(host.messages()[i].text);
        return seen;
    }

    static void expectSame(const Seen& a, const Seen& b) {
        EXPECT_EQ(a.outcome, b.outcome);
        EXPECT_EQ(a.tries, b.tries);
        EXPECT_EQ(a.runNumbers, b.runNumbers);
        EXPECT_EQ(a.cells, b.cells);
        EXPECT_EQ(a.iterations, b.iterations);
        EXPECT_EQ(a.progress, b.progress);
        EXPECT_EQ(a.points, b.points);
        EXPECT_EQ(a.errors, b.errors);
        EXPECT_EQ(a.kept, b.kept);
        EXPECT_EQ(a.saved, b.saved);
        EXPECT_EQ(a.messages, b.messages);
    }
};

TEST_F(CalibrationWorkers, MakeTheTrialsOfTheSerialSearchInItsOrder) {
    for (const int maxRuns : {1, 2, 3, 4, 8, 30}) {
        SCOPED_TRACE(maxRuns);
        const Seen serial = calibrateWith(nullptr, maxRuns);
        FunctionWorkers w;
        const Seen parallel = calibrateWith(&w, maxRuns);
        expectSame(parallel, serial);
        // Every request is the serial search's trial of its try number: its
        // value, the value the parameter held before it, RunNumber.
        for (const auto& r : w.requests) {
            const auto i = static_cast<std::size_t>(r.tryNo - 1);
            ASSERT_LT(i, serial.tries.size());
            ASSERT_GE(i, 1u); // the first trial of a calibration is made here
            EXPECT_EQ(r.value, serial.tries[i]);
            EXPECT_EQ(r.previousValue, serial.tries[i - 1]);
            EXPECT_EQ(r.runNumber, serial.runNumbers[i]);
        }
        // No more trials than the run limit allows; 10 and 12 beside 8.
        EXPECT_LE(w.requests.size() + tried.size(), static_cast<std::size_t>(maxRuns));
        if (maxRuns >= 3) {
            ASSERT_GE(w.requests.size(), 2u);
            EXPECT_EQ(w.requests[0].value, 10);
            EXPECT_EQ(w.requests[1].value, 12);
        }
    }
}

TEST_F(CalibrationWorkers, ATrialWithoutAWorkersResultIsMadeHere) {
    const Seen serial = calibrateWith(nullptr, 30);
    FunctionWorkers w;
    w.failing = {12, 6.5};
    const Seen parallel = calibrateWith(&w, 30);
    expectSame(parallel, serial);
    EXPECT_EQ(std::count(tried.begin(), tried.end(), 12.0), 1);
    EXPECT_EQ(std::count(tried.begin(), tried.end(), 6.5), 1);
}

TEST_F(CalibrationWorkers, InterruptWhileWorkersRunKeepsTheRunsUnderWay) {
    FunctionWorkers w;
    w.whileWaiting = [] { model::StopRun = true; };
    const Seen seen = calibrateWith(&w, 30);
    EXPECT_EQ(seen.outcome, AutoCalOutcome::Stopped);
    // 8 here, 10 and 12 in the workers: all three count, none after them.
    EXPECT_EQ(seen.tries, (std::vector<double>{8, 10, 12}));
    EXPECT_EQ(seen.iterations.back(), "Iteration runs: 3");
    EXPECT_EQ(w.requests.size(), 2u);
    EXPECT_EQ(seen.saved, 8);
}

TEST_F(CalibrationWorkers, AbortWhileWorkersRunStopsAfterTheTrialMadeHere) {
    FunctionWorkers w;
    w.whileWaiting = [] { model::RunAborted = true; };
    const Seen seen = calibrateWith(&w, 30);
    EXPECT_EQ(seen.outcome, AutoCalOutcome::Stopped);
    ASSERT_EQ(tried, std::vector<double>{8});
    EXPECT_EQ(seen.iterations, std::vector<std::string>{"Iteration runs: 1"});
    EXPECT_TRUE(model::StopRun);
    EXPECT_EQ(seen.saved, 8);
}

} // namespace
