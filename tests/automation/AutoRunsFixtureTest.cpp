// The automatic calibration and the automatic dosing on a converted project
// (the fixture network with its average flows), with the network run: the
// dosing brings the target's sulfide within its limit, the calibration finds
// the value a target was made with, and a calibration of CDrag changes the
// air flows of its runs.
#include <algorithm>

#include <gtest/gtest.h>

#include "base/RecordFile.h"
#include "automation/AutoCal.h"
#include "automation/AutoDose.h"
#include "automation/BatchSweep.h"
#include "engine/quality/RecordingEngineHost.h"
#include "engine/quality/RunCommands.h"
#include "engine/quality/RunPreparation.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"
#include "model/ParameterTable.h"
#include "project/BuilderTestSupport.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "project/conversions/FlowConversion.h"
#include "support/TempDir.h"

using namespace corvane;

namespace {

class FixtureRuns : public ::testing::Test {
protected:
    void SetUp() override {
        buildertest::startIn(dir.path());
        ASSERT_EQ(project::createProjectFile(dir.file("p.cvp"), ui), project::CommandResult::Done);
        buildertest::copyFile(buildertest::fixture("links/links.txt"), dir.file("links.txt"));
        buildertest::copyFile(buildertest::fixture("flow/average.txt"), dir.file("average.txt"));
        ui.fileAnswers.push_back(dir.file("links.txt"));
        ASSERT_EQ(project::ConvertLinkFile(ui, false), project::ConversionResult::Converted);
        ui.fileAnswers.push_back(dir.file("average.txt"));
        ASSERT_EQ(project::ConvertFlowFile(ui, false, false), project::ConversionResult::Converted);
        // A calibration runs with fixed parameters only.
        for (auto& e : model::ParSetRecord.Entries) e.Distribution = "Fixed";
        project::writeParameterFile();
        // What the calibration dialogs do before they start.
        model::RunNumber = 0;
        engine::InitialiseRun(run, 1);
        ASSERT_TRUE(project::Loadconvertedflow(host, host));
        ASSERT_TRUE(project::LoadConvertedDosing(host));
        host.RunStartTime = base::now();
    }
    void TearDown() override {
        model::releaseModelArrays();
        project::ResetDoseCalRows();
        model::RunAborted = false;
        model::StopRun = false;
        model::RunNumber = 0;
    }

    static std::uint32_t pipe(std::string_view name) {
        for (std::uint32_t k = 0; k < model::PipeLayout.size(); ++k)
            if (model::PipeLayout[k].PipeName.view() == name) return k;
        ADD_FAILURE() << "no pipe " << name;
        return 0;
    }

    corvane::testing::TempDir dir;
    buildertest::RecordingBuilderUi ui;
    engine::RunContext run;
    engine::RecordingEngineHost host;
};

TEST_F(FixtureRuns, DosingBringsTheTargetsSulfideWithinItsLimit) {
    project::ResetDoseCalRows();
    project::DoseCalRow& row = project::DoseCalRows[0];
    row.DoseInclude = true;
    row.InjectionPipeName = "p1";
    row.TargetPipeName = "P2";
    row.ChemicalNo = 2; // nitrate
    row.AmountUnitNo = 1;
    row.InjectAmount = 0.05;
    row.MaxSulfideTarget = 0.1;
    row.MinChemTarget = 0;
    row.MaxChemTarget = 5;
    ASSERT_TRUE(engine::PrepareDoseCalRows(host));

    struct FirstRun : engine::AutoDoseView {
        std::string firstSulfide;
        void setGridCell(int column, int gridRow, const std::string& text) override {
            if (column == 4 && gridRow == 1 && firstSulfide.empty()) firstSulfide = text;
        }
    } view;
    engine::AutoDoseOptions options;
    options.maxRuns = 40;
    ASSERT_EQ(engine::AutoDose(run, host, view, options), engine::AutoDoseOutcome::Settled);
    // With the starting dose the sulfide at P2 was above the limit; the dose
    // has grown until it is not.
    double first = 0;
    ASSERT_TRUE(base::parseNumber(view.firstSulfide, '.', first));
    EXPECT_GT(first, 0.1);
    EXPECT_GT(row.InjectAmount, 0.05);
    EXPECT_LE(row.SulfideActual, 0.1);
    EXPECT_GT(row.ChemActual, 0);
    EXPECT_LE(row.ChemActual, 5);
    EXPECT_TRUE(host.messages().empty());

    // A run with the dose found gives the same values at the target.
    engine::DosingNetworkTrial trial(run, host);
    trial.prepare();
    trial.calculate();
    const auto& out = model::VarParEnd[pipe("P2")][0];
    EXPECT_DOUBLE_EQ(out.SH2Sdisw, row.SulfideActual);
    EXPECT_LE(out.SH2Sdisw, 0.1);
    EXPECT_DOUBLE_EQ(model::DosingPoints[0].NO3[0], row.InjectAmount);
}

// The bytes of every pipe's inflow composition in every step.
template <class Array>
std::string bytesOf(const Array& a) {
    std::string out;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (const auto& e : a[i]) out.append(reinterpret_cast<const char*>(&e), sizeof e);
    return out;
}

// The bytes of the run's source water of every pipe in every step, as the
// passes read it.
std::string sourceWaterBytes(engine::RunContext& run) {
    std::string out;
    for (std::size_t i = 0; i < model::VarParCstart.size(); ++i)
        for (std::size_t j = 0; j < model::VarParCstart.columns(); ++j) {
            const auto& e = engine::runSourceEntry(run.sourceWater, static_cast<std::uint32_t>(i),
                                                   static_cast<std::uint32_t>(j));
            out.append(reinterpret_cast<const char*>(&e), sizeof e);
        }
    return out;
}

TEST_F(FixtureRuns, EveryCalibrationTrialStartsFromTheConvertedInflows) {
    // A COD factor of 1.5 on the given inflows.
    model::ParSetRecord.Entries[205].Mean = 1.5;
    model::ApplyParameterSet();
    engine::CalibrationNetworkTrial trial(run, host);
    trial.begin();
    // The first run of a project derives the pipes' own inflows from the node
    // data and stores them with the flows; the trials after it start from those.
    trial.prepare();
    trial.calculate();
    std::vector<std::string> inflows, water;
    for (int k = 0; k < 3; ++k) {
        // Inflows changed in place, as by a factor applied to the given flows.
        for (std::size_t i = 0; i < model::VarParCstart.size(); ++i)
            for (auto& e : model::VarParCstart[i]) e.Qw *= 1.5;
        model::ApplyParameterSet();
        trial.prepare();
        inflows.push_back(bytesOf(model::VarParCstart));
        trial.calculate();
        ASSERT_FALSE(model::RunAborted);
        water.push_back(sourceWaterBytes(run));
    }
    EXPECT_TRUE(inflows[2] == inflows[0]) << "the third trial starts from other inflows";
    EXPECT_TRUE(water[2] == water[0]) << "the third trial runs on other water";
    EXPECT_FALSE(water[0].empty());
}

// The batch sweep's reference load reads the last run's source water: the
// same numbers whether the run stored it (a distribution that draws makes it
// do so; a normal one without spread draws the Mean) or computed it pipe by
// pipe in the workers of a pass on three threads.
TEST_F(FixtureRuns, TheBatchReferenceReadsTheSameSourceWaterStoredOrComputedByPipe) {
    model::ParSetRecord.Entries[205].Mean = 1.3; // ModifyCOD
    const auto runOnce = [&](const char* nitrite, std::uint32_t threads) {
        model::ParSetRecord.Entries[170].Distribution = nitrite;
        model::ParSetRecord.Entries[170].StDev = 0;
        model::RunCount = 1;
        run.parallel.threads = threads;
        engine::RunCommandOptions options;
        options.seed = 2;
        EXPECT_TRUE(engine::RunIt(run, host, options));
        EXPECT_FALSE(model::RunAborted);
    };
    // The first run computes the hydraulics (and the restriction fields of the
    // inflow records); the two compared read them back from the cache.
    runOnce("Fixed", 1);
    runOnce("Normal", 1);
    ASSERT_GT(model::runSource.columns(), 0u);
    const automation::BatchReference stored = automation::batchReference();
    const std::string storedWater = sourceWaterBytes(run);
    const std::string storedOutlets = bytesOf(model::VarParEnd);

    runOnce("Fixed", 3);
    EXPECT_EQ(model::runSource.columns(), 0u);
    const automation::BatchReference byPipe = automation::batchReference();
    EXPECT_GT(stored.L0, 0);
    EXPECT_EQ(byPipe.L0, stored.L0);
    EXPECT_EQ(byPipe.PE, stored.PE);
    EXPECT_TRUE(sourceWaterBytes(run) == storedWater);
    EXPECT_TRUE(bytesOf(model::VarParEnd) == storedOutlets);
}

TEST_F(FixtureRuns, CalibrationFindsTheValueATargetWasMadeWith) {
    // The targets: the dissolved sulfide at the outlets of P1 and P2 in a run
    // with kH2S = 10.
    engine::setCalibratedValue(0, 10);
    engine::CalibrationNetworkTrial trial(run, host);
    trial.begin();
    trial.prepare();
    trial.calculate();
    model::CalTargets.assign(2, model::CalTarget{});
    model::CalTargetCount = 2;
    const char* names[] = {"P1", "p2"};
    for (std::size_t t = 0; t < 2; ++t) {
        model::CalTarget& target = model::CalTargets[t];
        target.TargetInclude = true;
        target.TargetName = names[t];
        target.TargetPweight = 1;
        target.cTarget[1] = engine::simulatedTargetQuantities(pipe(t == 0 ? "P1" : "P2"), false)[1];
        EXPECT_GT(target.cTarget[1], 0.01);
    }
    ASSERT_TRUE(engine::ResolveCalTargets(host));

    // Calibrated from 15.
    engine::setCalibratedValue(0, 15);
    model::AutoCalWhatToCal = 0;
    model::AutoCalWhatToTarget = 1;
    model::AutoCalFittingMethod = 0;
    model::AutoCalExponent = 2;
    model::AutoCalRunOnce = false;
    engine::AutoCalView view;
    engine::AutoCalOptions options;
    options.maxRuns = 20;
    EXPECT_EQ(engine::AutoCal(run, host, view, options), engine::AutoCalOutcome::RunLimit);
    EXPECT_NEAR(engine::calibratedValue(0), 10, 0.05);
    const auto par = base::readSingleRecord<model::ParSetRecordT>(model::ProjectSetupRecord.ParFileName.utf8());
    EXPECT_EQ(par.Entries[43].Mean, engine::calibratedValue(0));
}

// The engine's run with the values of one pipe step recorded after each run.
class RecordingTrial : public engine::CalibrationNetworkTrial {
public:
    RecordingTrial(engine::RunContext& r, engine::EngineHost& h, std::uint32_t pipe)
        : CalibrationNetworkTrial(r, h), m_pipe(pipe) {}
    struct Seen {
        double CDrag, vg, Qg;
    };
    std::vector<Seen> seen;

    void calculate() override {
        CalibrationNetworkTrial::calculate();
        const auto& g = model::GasHydraulics[m_pipe][0];
        seen.push_back({model::CDrag, g.vg, g.Qg});
    }

private:
    std::uint32_t m_pipe;
};

TEST_F(FixtureRuns, ACalibrationOfCDragChangesTheAirFlowsOfItsRuns) {
    const std::uint32_t p9 = pipe("P9"); // a gravity pipe whose air moves with the water
    engine::setCalibratedValue(10, 0.01);
    RecordingTrial trial(run, host, p9);
    // A first run leaves the hydraulics of CDrag = 0.01 in the cache.
    trial.begin();
    trial.prepare();
    trial.calculate();
    ASSERT_GT(trial.seen[0].Qg, 0);

    model::CalTargets.assign(1, model::CalTarget{});
    model::CalTargetCount = 1;
    model::CalTargets[0].TargetInclude = true;
    model::CalTargets[0].TargetName = "P9";
    model::CalTargets[0].TargetPweight = 1;
    ASSERT_TRUE(engine::ResolveCalTargets(host));
    model::AutoCalWhatToCal = 10;
    model::AutoCalWhatToTarget = 2;
    model::AutoCalFittingMethod = 0;
    model::AutoCalRunOnce = false;
    const auto phasesBefore = host.phases().size();
    engine::AutoCalView view;
    engine::AutoCalOptions options;
    options.maxRuns = 3;
    engine::AutoCal(host, view, trial, options);

    // The three trials ran 0.008, 0.01 and 0.012, each with the hydraulics
    // recomputed for its own drag coefficient: the air flow grows with it.
    ASSERT_EQ(trial.seen.size(), 4u);
    const double drags[] = {0.008, 0.01, 0.012};
    for (std::size_t k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(trial.seen[k + 1].CDrag, drags[k]);
    EXPECT_LT(trial.seen[1].Qg, trial.seen[2].Qg);
    EXPECT_LT(trial.seen[2].Qg, trial.seen[3].Qg);
    EXPECT_DOUBLE_EQ(trial.seen[2].Qg, trial.seen[0].Qg);
    const auto phases = host.phases();
    EXPECT_EQ(std::count(phases.begin() + static_cast<std::ptrdiff_t>(phasesBefore), phases.end(),
                         "Calculating gas flows"),
              3);
    // Each equals a run of its drag coefficient without any cache.
    for (std::size_t k = 0; k < 3; ++k) {
        engine::setCalibratedValue(10, drags[k]);
        model::ProjectSetupRecord.HydraulicsStamp = 0;
        trial.prepare();
        trial.calculate();
        EXPECT_DOUBLE_EQ(trial.seen.back().Qg, trial.seen[k + 1].Qg) << "trial " << k;
        EXPECT_DOUBLE_EQ(trial.seen.back().vg, trial.seen[k + 1].vg) << "trial " << k;
    }
}

} // namespace
