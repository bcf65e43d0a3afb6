// A run in which no pipe carries water says so in its warnings.
#include <gtest/gtest.h>

#include "engine/quality/DryNetwork.h"
#include "model/Globals.h"
#include "QualityTestSupport.h"

namespace {

using namespace corvane;

class NoWaterRun : public corvane::testing::FactoryModel {
protected:
    void SetUp() override {
        FactoryModel::SetUp();
        auto& r = model::ProjectSetupRecord;
        r.nPipes = 3;
        r.nSteps = 4;
        model::AllocateNetworkArrays();
        model::runWarnings().clear();
    }
    void TearDown() override {
        model::runWarnings().clear();
        FactoryModel::TearDown();
    }
    static std::vector<std::string> warnings() {
        return {model::RunWarnings.begin(), model::RunWarnings.begin() + model::RunWarningsCount};
    }
};

// Water in any one pipe step is enough; a flow of 0 or below (no water, or a
// pipe excluded for its negative flow) is none.
TEST_F(NoWaterRun, IsToldOnlyWhenNoPipeStepCarriesWater) {
    const struct {
        double qw;
        std::size_t pipe, step;
        bool dry;
    } cases[] = {{0, 0, 0, true}, {-0.01, 2, 3, true}, {1e-9, 2, 3, false}, {0.05, 0, 0, false}, {0.05, 1, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qw);
        for (auto& w : model::WaterHydraulics.all()) w.Qw = 0;
        model::WaterHydraulics[c.pipe][c.step].Qw = c.qw;
        model::runWarnings().clear();
        EXPECT_EQ(engine::noPipeCarriesWater(), c.dry);
        EXPECT_EQ(engine::warnOfDryNetwork(), c.dry);
        EXPECT_EQ(warnings().size(), c.dry ? 1u : 0u);
    }
    // The step after the last (the start-state column) does not count.
    for (auto& w : model::WaterHydraulics.all()) w.Qw = 0;
    model::WaterHydraulics[1][4].Qw = 1;
    EXPECT_TRUE(engine::noPipeCarriesWater());
}

TEST_F(NoWaterRun, TheWarningNamesTheVelocityLimits) {
    model::ParSetRecord.RestrictionGravitySewer = 0;
    model::ParSetRecord.RestrictionForceMain = 2.5;
    ASSERT_TRUE(engine::warnOfDryNetwork());
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_EQ(warnings()[0],
              "No pipe of the network carries water in any time step of this run, so every result is 0. Check the "
              "converted flow file and the maximum water velocities of \"Default network and flow settings\" "
              "(gravity sewers 0 m/s, force mains 2.5 m/s).");
    // Told once per run, however often asked.
    EXPECT_TRUE(engine::warnOfDryNetwork());
    EXPECT_EQ(warnings().size(), 1u);
    // A network without pipes is not a dry network.
    model::ProjectSetupRecord.nPipes = 0;
    EXPECT_FALSE(engine::noPipeCarriesWater());
}

} // namespace
