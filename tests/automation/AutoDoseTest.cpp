// The automatic dosing: the direction rules as a table, and the dosing runs
// with the network run replaced by known values at the target - the steps,
// their halving and reset, the end, and the rows that cannot take part.
#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "AutoRunsTestSupport.h"
#include "automation/AutoDose.h"

using namespace corvane;
using engine::AutoDoseOutcome;
using project::DoseCalRow;
using project::DoseCalRows;

namespace {

// ---- Directions ------------------------------------------------------------------------

struct DirectionCase {
    const char* what;
    std::int32_t chemical;
    double sulfide, value;
    double expected;
};

// One row serves every case and only ChemicalNo changes per case, so the limits set here hold for
// all of them: sulfide at most 0.1, and the chemical between 0 and 1. A result of +1 raises the
// dose and -1 lowers it.
TEST(DoseDirections, FollowTheLimitsInTheirOrder) {
    DoseCalRow row = project::defaultDoseCalRow();
    row.MaxSulfideTarget = 0.1;
    row.MinChemTarget = 0;
    row.MaxChemTarget = 1;
    // A sulfide of exactly 0.1 gives 0, so only a value strictly above the limit asks for more.
    // For nitrate (2), a value under 1e-5 counts as used up, but it gives +1 only with sulfide
    // close to the limit: 0.095 gives +1 and 0.089 gives 0. Oxygen (3) used up gives +1 even with
    // little sulfide.
    const DirectionCase cases[] = {
        {"within the limits", 0, 0.05, 0.5, 0},
        {"sulfide above its limit", 0, 0.2, 0.5, 1},
        {"sulfide at its limit", 0, 0.1, 0.5, 0},
        {"chemical used up (at the minimum)", 0, 0.05, 0, 1},
        {"chemical above its limit", 0, 0.05, 1.5, -1},
        {"the chemical limit wins over sulfide", 0, 0.2, 1.5, -1},
        {"nitrate used up with little sulfide", 2, 0.05, 0, 0},
        {"nitrate below 1e-5 with little sulfide", 2, 0.089, 9e-6, 0},
        {"nitrate used up with sulfide near its limit", 2, 0.095, 0, 1},
        {"nitrate present", 2, 0.05, 1e-5, 0},
        {"oxygen used up with little sulfide", 3, 0.05, 0, 1},
    };
    // The direction comes back as a double and is compared exactly, so the rules must return exact
    // integers.
    for (const DirectionCase& c : cases) {
        row.ChemicalNo = c.chemical;
        // The label is streamed with a failure, so the failing case names itself.
        EXPECT_EQ(engine::doseDirection(row, c.sulfide, c.value), c.expected) << c.what;
    }
    // The strong base's limits are a pH.
    row.ChemicalNo = 7;
    row.MinChemTarget = 8;
    row.MaxChemTarget = 9;
    EXPECT_EQ(engine::doseDirection(row, 0.05, 7.5), 1);
    EXPECT_EQ(engine::doseDirection(row, 0.05, 8.5), 0);
    EXPECT_EQ(engine::doseDirection(row, 0.05, 9.5), -1);
}

// ---- The runs ------------------------------------------------------------------------------

class DosingModel : public corvane::testing::AutoRunModel {
protected:
    // Row 0 doses nitrate at pipe 0 (P1) with pipe 1 (Outfall) as its target. The single dosing
    // point holds a nitrate dose of 1 for the single step, the same as InjectAmount. The rows are
    // reset first, so rows left over from another test cannot take part.
    void SetUp() override {
        AutoRunModel::SetUp();
        project::ResetDoseCalRows();
        DoseCalRow& row = DoseCalRows[0];
        row.DoseInclude = true;
        row.InjectionPipeName = "P1";
        row.TargetPipeName = "Outfall";
        row.InjectionPipeNo = 0;
        row.TargetPipeNo = 1;
        row.ChemicalNo = 2; // nitrate
        row.MaxSulfideTarget = 0.1;
        row.MinChemTarget = 0;
        row.MaxChemTarget = 1;
        row.InjectAmount = 1;
        model::DosingType point;
        point.n = 0;
        point.NO3 = {1.0};
        model::DosingPoints = {point};
    }
    // The points and rows are global, so they are cleared before the base teardown to keep them
    // from leaking into the next test.
    void TearDown() override {
        model::DosingPoints.clear();
        project::ResetDoseCalRows();
        AutoRunModel::TearDown();
    }

    // This is the dose the command changes between runs: the first and only step of the point's
    // nitrate.
    double dose() const { return model::DosingPoints[0].NO3[0]; }

    // The run puts sulfide and nitrate at the outlet of the target pipe from
    // the dose; the doses run are recorded.
    void simulate(std::function<std::pair<double, double>(double)> f) {
        // The dose is recorded before the target values are made from it. SNO2 is zeroed because
        // the nitrate read adds SNO3 and SNO2, as the negative-value test shows. The Qw of pipe 0
        // comes back as QwInjection.
        trial.run = [this, f](int) {
            doses.push_back(dose());
            const auto [sulfide, nitrate] = f(dose());
            model::VarParEnd[1][0].SH2Sdisw = sulfide;
            model::VarParEnd[1][0].SNO3 = nitrate;
            model::VarParEnd[1][0].SNO2 = 0;
            model::VarParEnd[0][0].Qw = 0.02;
        };
    }

    // The limit defaults to 200 runs, which is more than any settling test here needs.
    AutoDoseOutcome dosing(int maxRuns = 200) {
        engine::AutoDoseOptions options;
        options.maxRuns = maxRuns;
        return engine::AutoDose(host, view, trial, options);
    }

    // Cells are keyed by column and grid row, and later writes overwrite earlier ones, so each
    // cell holds the last text shown.
    struct View : engine::AutoDoseView {
        std::map<std::pair<int, int>, std::string> cells;
        void setGridCell(int column, int row, const std::string& text) override { cells[{column, row}] = text; }
    } view;
    std::vector<double> doses;
};

TEST_F(DosingModel, StepsGrowHalveOnReversalAndResetAfterAStreak) {
    // The directions of the runs, in order: +1 four times (the dose grows by
    // 1.25 each run), -1 and +1 (the step halves to 0.125, then 0.0625), +1
    // four more times (the fourth uses 0.0625, then the step becomes 0.2),
    // +1 once more (0.2), then 0 (the end).
    const std::vector<int> directions{1, 1, 1, 1, -1, 1, 1, 1, 1, 1, 1, 0};
    // StepFactor is read at the start of each run, before the command changes it for the next run.
    std::vector<double> steps;
    trial.run = [&](int n) {
        doses.push_back(dose());
        steps.push_back(DoseCalRows[0].StepFactor);
        // Runs are numbered from 1. at() throws if the command runs more often than the table has
        // directions.
        const int d = directions.at(static_cast<std::size_t>(n - 1));
        // A sulfide of 0.5 exceeds the 0.1 limit. A nitrate of 2.0 exceeds the maximum of 1, and
        // the chemical limit wins, so d = -1 gives -1. With 0.01 and 0.5, both are within their
        // limits, which gives 0.
        model::VarParEnd[1][0].SH2Sdisw = d > 0 ? 0.5 : 0.01; // +1: too much sulfide
        model::VarParEnd[1][0].SNO3 = d < 0 ? 2.0 : 0.5;      // -1: too much nitrate
    };
    EXPECT_EQ(dosing(), AutoDoseOutcome::Settled);
    // Each run's multiplier is 1 + step for +1 and 1 - step for -1, after any halving. Run 5
    // reverses, so the step halves from 0.25 to 0.125 and the factor is 0.875. Run 6 reverses
    // again, giving 0.0625 and 1.0625. The final 0 leaves the dose as it is (factor 1).
    const std::vector<double> factors{1.25, 1.25, 1.25, 1.25, 0.875, 1.0625, 1.0625, 1.0625, 1.0625, 1.0625, 1.2, 1};
    ASSERT_EQ(doses.size(), directions.size());
    // The expected dose starts at the seeded dose of 1 and takes each run's factor in turn.
    double expected = 1;
    for (std::size_t k = 0; k < doses.size(); ++k) {
        EXPECT_DOUBLE_EQ(doses[k], expected) << "run " << k + 1;
        expected *= factors[k];
    }
    // After the loop, expected includes the twelfth factor of 1, so it is the final dose. It is
    // stored both in the point and in the row.
    EXPECT_DOUBLE_EQ(dose(), expected);
    EXPECT_DOUBLE_EQ(DoseCalRows[0].InjectAmount, expected);
    // The step each run found (it changes after the run's dose is used).
    EXPECT_EQ(steps, (std::vector<double>{0.25, 0.25, 0.25, 0.25, 0.25, 0.125, 0.0625, 0.0625, 0.0625, 0.0625, 0.2,
                                          0.2}));
    EXPECT_EQ(DoseCalRows[0].StepFactor, 0.1); // halved by the last change, to 0
    EXPECT_EQ(DoseCalRows[0].DoseDirection, 0);
    EXPECT_TRUE(model::StopRun);
    // This test's run never writes VarParEnd[0][0].Qw, unlike simulate(), and the expected
    // injection flow is 0.
    EXPECT_EQ(DoseCalRows[0].QwInjection, 0);
    EXPECT_TRUE(host.messages().empty());
}

// Sulfide stays at or below 0.1 when 0.5 - 0.1d ≤ 0.1, that is d ≥ 4. Nitrate stays at or below 1
// when 0.2d - 0.3 ≤ 1, that is d ≤ 6.5.
TEST_F(DosingModel, ALinearErrorInTheDoseSettlesWithinTheLimits) {
    // Sulfide 0.5 - 0.1 dose, nitrate 0.2 dose - 0.3: the limits hold for a
    // dose from 4 to 6.5.
    simulate([](double d) { return std::pair{0.5 - 0.1 * d, 0.2 * d - 0.3}; });
    EXPECT_EQ(dosing(), AutoDoseOutcome::Settled);
    EXPECT_GE(dose(), 4);
    EXPECT_LE(dose(), 6.5);
    const DoseCalRow& row = DoseCalRows[0];
    EXPECT_LE(row.SulfideActual, row.MaxSulfideTarget);
    EXPECT_DOUBLE_EQ(row.SulfideActual, 0.5 - 0.1 * dose());
    EXPECT_DOUBLE_EQ(row.ChemActual, 0.2 * dose() - 0.3);
    // This is the 0.02 that simulate() writes as the flow of pipe 0.
    EXPECT_EQ(row.QwInjection, 0.02);
    // The run that settles ends the search, so its dose is not multiplied again.
    EXPECT_EQ(doses.back(), dose()); // the last run's dose is kept unchanged
    // The grid shows the dose of the last run, the values at the target and
    // the scaled dose.
    EXPECT_EQ(view.cells.at({1, 1}), engine::doseGridText(dose()));
    EXPECT_EQ(view.cells.at({4, 1}), engine::doseGridText(row.SulfideActual));
    EXPECT_EQ(view.cells.at({6, 1}), engine::doseGridText(row.ChemActual));
    EXPECT_EQ(view.cells.at({8, 1}), engine::doseGridText(row.ChemActual));
    EXPECT_EQ(view.cells.at({9, 1}), engine::doseGridText(dose()));
    // The host's phase text is empty once the command returns.
    EXPECT_EQ(host.phase(), "");
}

// A seeded dose of 0 is refused before any run. Two messages result: one naming the row and its
// pipe, then the message that no row is left. The row's DoseInclude is cleared.
TEST_F(DosingModel, ADoseOfZeroIsRefusedWithAMessageNamingItsRow) {
    model::DosingPoints[0].NO3 = {0.0};
    simulate([](double d) { return std::pair{0.5 - 0.1 * d, 0.2 * d - 0.3}; });
    EXPECT_EQ(dosing(), AutoDoseOutcome::NoRows);
    EXPECT_EQ(trial.runs, 0);
    ASSERT_EQ(host.messages().size(), 2u);
    EXPECT_NE(host.messages()[0].text.find("Nitrate (as N) at the injection pipe P1 is not above 0"), std::string::npos)
        << host.messages()[0].text;
    EXPECT_EQ(host.messages()[1].text, engine::kNoValidDoseRowsMessage);
    EXPECT_FALSE(DoseCalRows[0].DoseInclude);
}

// Row 1 copies row 0 but doses oxygen, for which the point holds no values. Only that row is
// refused. Row 0 still settles, and no "no rows" message follows because a row remains.
TEST_F(DosingModel, ARefusedRowLeavesTheOthersToRun) {
    DoseCalRows[1] = DoseCalRows[0];
    DoseCalRows[1].ChemicalNo = 3; // oxygen, not dosed at the point
    simulate([](double d) { return std::pair{0.5 - 0.1 * d, 0.2 * d - 0.3}; });
    EXPECT_EQ(dosing(), AutoDoseOutcome::Settled);
    EXPECT_FALSE(DoseCalRows[1].DoseInclude);
    EXPECT_TRUE(DoseCalRows[0].DoseInclude);
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_NE(host.messages()[0].text.find("Oxygen (as O2) at the injection pipe P1"), std::string::npos);
}

// Chemical 8 lies outside the eight numbered chemicals, and pipe 7 lies beyond the two pipes. The
// messages count rows from 1, so indices 1 and 2 appear as rows 2 and 3.
TEST_F(DosingModel, RowsWithAChemicalOrPipeOutsideTheNetworkAreRefused) {
    DoseCalRows[1] = DoseCalRows[0];
    DoseCalRows[1].ChemicalNo = 8;
    DoseCalRows[2] = DoseCalRows[0];
    DoseCalRows[2].TargetPipeNo = 7;
    simulate([](double d) { return std::pair{0.5 - 0.1 * d, 0.2 * d - 0.3}; });
    dosing();
    EXPECT_FALSE(DoseCalRows[1].DoseInclude);
    EXPECT_FALSE(DoseCalRows[2].DoseInclude);
    ASSERT_EQ(host.messages().size(), 2u);
    EXPECT_NE(host.messages()[0].text.find("dosing row 2 is not one of the eight chemicals"), std::string::npos);
    EXPECT_NE(host.messages()[1].text.find("dosing row 3 is not in the network"), std::string::npos);
}

// With no dosing points and a sulfide of 1 at the target, the row drops out after its first run
// without any message. The result is NoRows.
TEST_F(DosingModel, ARowWithoutDosingPointIsDroppedAfterTheFirstRun) {
    model::DosingPoints.clear();
    trial.run = [&](int) { model::VarParEnd[1][0].SH2Sdisw = 1; };
    EXPECT_EQ(dosing(), AutoDoseOutcome::NoRows);
    EXPECT_EQ(trial.runs, 1);
    EXPECT_FALSE(DoseCalRows[0].DoseInclude);
    EXPECT_TRUE(host.messages().empty());
}

// A constant sulfide of 0.5 asks for +1 every run and never reverses. The dose therefore grows by
// 1.25 on each of the 12 runs, including the last one, whose raised dose is never run.
TEST_F(DosingModel, ALimitThatCannotBeMetEndsAtTheRunLimit) {
    simulate([](double) { return std::pair{0.5, 0.5}; }); // sulfide never falls
    EXPECT_EQ(dosing(12), AutoDoseOutcome::RunLimit);
    EXPECT_EQ(trial.runs, 12);
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_NE(host.messages()[0].text.find("12 runs, the largest number of runs allowed"), std::string::npos);
    EXPECT_DOUBLE_EQ(dose(), std::pow(1.25, 12));
}

// The abort in run 3 keeps that run's dose, 1.25² = 1.5625. It is not raised to 1.25³.
TEST_F(DosingModel, AnAbortDuringARunKeepsTheDosesOfTheLastCompleteRun) {
    simulate([](double) { return std::pair{0.5, 0.5}; });
    const auto simulated = trial.run;
    trial.run = [&](int n) {
        simulated(n);
        if (n == 3) model::RunAborted = true;
    };
    EXPECT_EQ(dosing(), AutoDoseOutcome::Aborted);
    EXPECT_EQ(doses, (std::vector<double>{1, 1.25, 1.5625}));
    EXPECT_DOUBLE_EQ(dose(), 1.5625);
    EXPECT_DOUBLE_EQ(DoseCalRows[0].InjectAmount, 1.5625);
}

// prepare() for run 2 sets RunAborted, so calculate() never runs a second time. The dose keeps the
// 1.25 that was raised after run 1.
TEST_F(DosingModel, AnAbortBeforeARunEndsWithoutIt) {
    simulate([](double) { return std::pair{0.5, 0.5}; });
    trial.beforeRun = [](int n) {
        if (n == 2) model::RunAborted = true;
    };
    EXPECT_EQ(dosing(), AutoDoseOutcome::Aborted);
    EXPECT_EQ(trial.runs, 1);
    EXPECT_DOUBLE_EQ(dose(), 1.25);
}

// The row is a copy, so changing its chemical and end leaves DoseCalRows untouched. readDoseTarget
// clamps the model arrays in place.
TEST_F(DosingModel, NegativeChemicalAtTheTargetIsTakenAndStoredAsZero) {
    auto& out = model::VarParEnd[1][0];
    auto& in = model::VarParCstartPlot[1][0];
    DoseCalRow row = DoseCalRows[0];
    // Nitrate: a negative sum clears both fields; a positive sum stays.
    out.SNO3 = -0.2;
    // Here the sum is -0.2 + 0.1 = -0.1, which is below 0, so the result is 0 and both fields are
    // zeroed.
    out.SNO2 = 0.1;
    EXPECT_EQ(engine::readDoseTarget(row).chemical, 0);
    EXPECT_EQ(out.SNO3, 0);
    EXPECT_EQ(out.SNO2, 0);
    out.SNO3 = -0.1;
    // Here the sum is -0.1 + 0.3 = 0.2, which is kept, and the negative SNO3 field stays as it is.
    out.SNO2 = 0.3;
    EXPECT_DOUBLE_EQ(engine::readDoseTarget(row).chemical, 0.2);
    EXPECT_EQ(out.SNO3, -0.1);
    // Iron (II) at the upstream end.
    row.ChemicalNo = 0;
    // With TargetAtUpstream set, both the chemical and the sulfide come from VarParCstartPlot
    // instead of VarParEnd.
    row.TargetAtUpstream = true;
    in.XFeOH2 = -0.5;
    in.SH2Sdisw = 0.3;
    const auto at = engine::readDoseTarget(row);
    EXPECT_EQ(at.chemical, 0);
    EXPECT_EQ(at.sulfide, 0.3);
    EXPECT_EQ(in.XFeOH2, 0);
    // The strong base reads the pH as it is.
    row.ChemicalNo = 7;
    in.pH = -1; // no pH, but the rule does not apply to it
    EXPECT_EQ(engine::readDoseTarget(row).chemical, -1);
}

// The dose of 0.005 shows as 5.00000, a factor of 1000. Column 9 shows it times ScaleBy 2. A pH of
// 8.5 and a sulfide of 0.01 settle on the first run, so the dose stays unchanged.
TEST_F(DosingModel, TheStrongBaseIsShownInMillimoles) {
    DoseCalRow& row = DoseCalRows[0];
    row.ChemicalNo = 7;
    row.MinChemTarget = 8;
    row.MaxChemTarget = 9;
    row.ScaleBy = 2;
    row.InjectAmount = 0.005; // 5 mmol/L, as the dialog seeds it
    model::DosingPoints[0].dBase = {0.005};
    trial.run = [&](int) {
        model::VarParEnd[1][0].SH2Sdisw = 0.01;
        model::VarParEnd[1][0].pH = 8.5;
    };
    EXPECT_EQ(dosing(), AutoDoseOutcome::Settled);
    EXPECT_EQ(view.cells.at({1, 1}), "5.00000");
    EXPECT_EQ(view.cells.at({9, 1}), "10.00000");
    EXPECT_EQ(view.cells.at({6, 1}), "8.50000");
    EXPECT_EQ(row.InjectAmount, 0.005);
}

// ---- The preparation of the rows -------------------------------------------------------------

TEST_F(DosingModel, RowsAreResolvedByNameAndSeedTheDosingPlan) {
    // Three steps, so every seeded series has three entries. The names differ in case from "P1"
    // and "Outfall" and still resolve to pipes 0 and 1.
    model::ProjectSetupRecord.nSteps = 3;
    model::DosingPoints.clear();
    DoseCalRows[0].InjectionPipeName = "p1";
    DoseCalRows[0].TargetPipeName = "OUTFALL";
    DoseCalRows[0].InjectionPipeNo = -1;
    DoseCalRows[0].TargetPipeNo = -1;
    DoseCalRows[0].AmountUnitNo = 1;
    DoseCalRows[0].InjectAmount = 2.5;
    DoseCalRows[1] = DoseCalRows[0];
    // Row 1 has the same injection pipe, so its iron fills Fe2 on the same point as row 0's
    // nitrate, and only one point is made.
    DoseCalRows[1].ChemicalNo = 0; // iron (II) at the same pipe: the same point
    DoseCalRows[1].InjectAmount = 4;
    DoseCalRows[2] = DoseCalRows[0];
    DoseCalRows[2].TargetPipeName = "X9";
    DoseCalRows[3].InjectionPipeName = "Nowhere"; // not included, still resolved
    base::RecordingMessageSink sink;
    ASSERT_TRUE(engine::PrepareDoseCalRows(sink));
    EXPECT_EQ(DoseCalRows[0].InjectionPipeNo, 0);
    EXPECT_EQ(DoseCalRows[0].TargetPipeNo, 1);
    EXPECT_FALSE(DoseCalRows[2].DoseInclude);
    ASSERT_EQ(sink.entries().size(), 2u);
    EXPECT_EQ(sink.entries()[0].text,
              "The target pipe X9 is not in the network database and hence excluded from the simulations");
    EXPECT_EQ(sink.entries()[1].text,
              "The injection pipe Nowhere is not in the network database and hence excluded from the simulations");
    // Rows 0, 1 and 2 share the injection pipe, yet one point results. The messages follow row
    // order: row 2's target, then row 3's injection pipe.
    ASSERT_EQ(model::DosingPoints.size(), 1u);
    const model::DosingType& point = model::DosingPoints[0];
    EXPECT_EQ(point.n, 0u);
    EXPECT_TRUE(point.FlowProp);
    EXPECT_EQ(point.NO3, (std::vector<double>{2.5, 2.5, 2.5}));
    EXPECT_EQ(point.Fe2, (std::vector<double>{4, 4, 4}));
    EXPECT_EQ(point.TracerG, (std::vector<double>{0, 0, 0}));
    // DosingUpstream is set on the injection pipe only.
    EXPECT_TRUE(model::PipeResults[0].DosingUpstream);
    EXPECT_FALSE(model::PipeResults[1].DosingUpstream);

    // With every row excluded, preparation fails, and its last message says that no valid row is
    // left.
    for (auto& r : DoseCalRows) r.DoseInclude = false;
    base::RecordingMessageSink none;
    EXPECT_FALSE(engine::PrepareDoseCalRows(none));
    EXPECT_EQ(none.entries().back().text, engine::kNoValidDoseRowsMessage);
}

} // namespace
