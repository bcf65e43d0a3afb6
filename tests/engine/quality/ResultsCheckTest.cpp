#include <gtest/gtest.h>

#include "engine/quality/ResultsCheck.h"
#include "engine/quality/ReachSteps.h"
#include "model/Globals.h"
#include "QualityTestSupport.h"

namespace {

using namespace corvane;

// A model sized as a completed run of 3 pipes, 2 nodes and 4 steps leaves it,
// recorded as that run.
class ResultsCheck : public corvane::testing::FactoryModel {
protected:
    void SetUp() override {
        FactoryModel::SetUp();
        auto& r = model::ProjectSetupRecord;
        r.nPipes = 3;
        r.nNodes = 2;
        r.nSteps = 4;
        model::CurrentProjectRecord.ProjectFile.assign("/projects/a.cvp");
        model::AllocateNetworkArrays();
        model::AllocatePipeStateArrays();
        model::AllocateNodeVaried();
        model::NodeFixed.resize(2);
        model::GasWater.resize(3);
        engine::AllocateRunResults(run);
        model::NetworkLoaded = true;
        engine::recordCompletedRun();
    }
    void TearDown() override {
        model::clearLastRunResults();
        model::NetworkLoaded = false;
        FactoryModel::TearDown();
    }
};

TEST_F(ResultsCheck, HoldsForTheRunOfTheLoadedProjectOnly) {
    EXPECT_TRUE(engine::resultsAvailable());
    EXPECT_EQ(model::LastRunResults.steps, 4u);

    // Another project file, another step or pipe count, or no network: no results.
    model::CurrentProjectRecord.ProjectFile.assign("/projects/b.cvp");
    EXPECT_FALSE(engine::resultsAvailable());
    model::CurrentProjectRecord.ProjectFile.assign("/projects/a.cvp");
    model::ProjectSetupRecord.nSteps = 5;
    EXPECT_FALSE(engine::resultsAvailable());
    model::ProjectSetupRecord.nSteps = 4;
    model::ProjectSetupRecord.nPipes = 2;
    EXPECT_FALSE(engine::resultsAvailable());
    model::ProjectSetupRecord.nPipes = 3;
    model::NetworkLoaded = false;
    EXPECT_FALSE(engine::resultsAvailable());
    model::NetworkLoaded = true;
    EXPECT_TRUE(engine::resultsAvailable());

    // A node created on the map after the run: the results of the others stand.
    model::ProjectSetupRecord.nNodes = 3;
    model::NodeFixed.resize(3);
    EXPECT_TRUE(engine::resultsAvailable());

    // A result array sized for fewer steps than the run had.
    model::VarParEnd.assign(3, 2);
    EXPECT_FALSE(engine::resultsAvailable());
}

TEST_F(ResultsCheck, ClearedRecordMeansNoResults) {
    model::clearLastRunResults();
    EXPECT_FALSE(engine::resultsAvailable());
}

} // namespace
