/*
 * Checks how the profile storage writes a pipe's working state and hydraulics into the GasWater
 * row, one entry per point, the inlet snapshot into VarParCstartPlot, and the corrosion maximum
 * and sum kept for each step. Each test starts from the fixture's single falling pipe with a row
 * of eight points. It then calls StoreInletState, StoreProfilePoint, ClearProfilePoint or one of
 * the dry walks, and reads the model arrays back. A stored level is an invert level plus a depth,
 * where the invert comes from the point's distance, which is the point index times the reach
 * length. With FlowVariation set, the chosen display step and IniHours decide what is stored.
 */
#include "engine/quality/ProfileStorage.h"

#include <gtest/gtest.h>

#include "ProcessPassSupport.h"

using namespace corvane;
using model::GasWaterVar;

namespace {

// One pipe of 10 m falling from 100 m to 99 m, three steps, reaches of 2 m.
class Profiles : public corvane::testing::ProcessNetwork {
protected:
    // Every test starts from these values: the store functions copy the working state in
    // run.state, and CurrentTime 7200 is the time the inlet snapshot must carry.
    void SetUp() override {
        ProcessNetwork::SetUp();
        network(1, 1, 3);
        connect(0, 0, -1);
        auto& l = model::PipeLayout[0];
        l.UpZ = 100;
        l.DwZ = 99;
        // A fall of 1 m over 10 m gives this slope, so the point k reaches of 2 m down the pipe
        // lies at 100 - 0.2k: point 3 at 99.4 and point 4 at 99.2.
        l.Slope = 0.1;
        for (std::size_t j = 0; j < 4; ++j) {
            model::PipeFlowPar[0][j].dx = 2;
            auto& w = model::WaterHydraulics[0][j];
            w.Qw = 0.1;
            w.y_n = 0.3;
            w.Aw = 0.2;
            w.Br = 0.5;
            w.Vw = 0.5;
            model::GasHydraulics[0][j].Ag = 0.05;
        }
        // Eight points cover the 10 m at 2 m reaches with room to spare, so later tests can see a
        // row grow or stay at 8.
        model::GasWater[0].assign(8, GasWaterVar{});
        run.state.SF = 11;
        run.state.pO2g = 0.2;
        run.state.pH = 7.4;
        run.state.SurfaceCorrosion = 0.6;
        model::ProjectSetupRecord.CurrentTime = 7200;
    }
};

TEST_F(Profiles, TheInletStateIsTheWorkingStateOrZerosWithoutWater) {
    run.state.SH2Sw = 0.3;
    run.state.Scat = -0.01;
    engine::StoreInletState(run, 0, 1);
    const auto& e = model::VarParCstartPlot[0][1];
    EXPECT_EQ(e.SF, 11);
    EXPECT_EQ(e.SH2Sw, 0.3);
    EXPECT_EQ(e.Scat, -0.01);
    EXPECT_EQ(e.pO2g, 0.2);
    EXPECT_EQ(e.pH, 7.4);
    EXPECT_EQ(e.SurfaceCorrosion, 0.6);
    EXPECT_EQ(e.time, 7200);

    // With no flow at the step, the concentrations are stored as 0, while the corrosion rate and
    // the time stamp are still copied.
    model::WaterHydraulics[0][1].Qw = 0;
    engine::StoreInletState(run, 0, 1);
    EXPECT_EQ(e.SF, 0);
    EXPECT_EQ(e.pO2g, 0);
    EXPECT_EQ(e.pH, 0);
    EXPECT_EQ(e.SurfaceCorrosion, 0.6);
    EXPECT_EQ(e.time, 7200);
}

TEST_F(Profiles, APointWithoutBackwaterFollowsTheInvertAsLevels) {
    model::WallShear[0][1] = 1.5f;
    engine::StoreProfilePoint(run, 0, 1, 3);
    const GasWaterVar& p = model::GasWater[0][3];
    // x = 3 x 2 m; the invert falls 0.1 m per metre: z = 99.4.
    EXPECT_FLOAT_EQ(p.y, static_cast<float>(0.3 + 99.4));
    // The mean depth is Aw / Br = 0.2 / 0.5 = 0.4 m, and it is stored as a level by adding the
    // invert's 99.4.
    EXPECT_FLOAT_EQ(p.dm, static_cast<float>(0.4 + 99.4));
    EXPECT_FLOAT_EQ(p.Vw, 0.5f);
    EXPECT_FLOAT_EQ(p.Ag, 0.05f);
    EXPECT_FLOAT_EQ(p.tau, 1.5f);
    EXPECT_FLOAT_EQ(p.SF, 11.0f);
    EXPECT_FLOAT_EQ(p.pH, 7.4f);
    // Without a surface width the mean depth is 0: its level is the invert's.
    model::WaterHydraulics[0][1].Br = 0;
    // A negative wall shear is stored as 0 at the point.
    model::WallShear[0][1] = -2.0f;
    engine::StoreProfilePoint(run, 0, 1, 3);
    EXPECT_FLOAT_EQ(p.dm, static_cast<float>(99.4));
    EXPECT_EQ(p.tau, 0.0f);
}

TEST_F(Profiles, ABackwaterPointStoresItsMeanDepthAsALevelAndRepeatsTheLastSegment) {
    model::WaterHydraulics[0][0].HasBW = true;
    model::BWsegments.assign(2, model::BWhydraulicType{});
    model::BWsegmentCount = 2;
    for (std::size_t s = 0; s < 2; ++s) {
        auto& seg = model::BWsegments[s];
        seg.y = 100.5 - 0.2 * static_cast<double>(s); // a level
        seg.dm = 0.4 + 0.1 * static_cast<double>(s);  // a depth
        seg.PipeInvert = 100 - 0.2 * static_cast<double>(s);
        seg.Vw = 0.3;
        seg.Ag = 0.01;
        seg.tau = s == 0 ? 2.0 : -1.0;
    }
    // Points 0 and 1 take segments 0 and 1; point 5 lies beyond BWsegmentCount and takes segment
    // 1's values.
    for (std::size_t point : {0u, 1u, 5u}) engine::StoreProfilePoint(run, 0, 0, point);
    const auto& row = model::GasWater[0];
    EXPECT_FLOAT_EQ(row[0].y, 100.5f);
    EXPECT_FLOAT_EQ(row[0].dm, static_cast<float>(100.4));
    EXPECT_FLOAT_EQ(row[0].tau, 2.0f);
    // Segment 1's depth of 0.5 is added to its invert of 99.8, and its tau of -1 is stored as 0.
    EXPECT_FLOAT_EQ(row[1].dm, static_cast<float>(0.5 + 99.8));
    EXPECT_EQ(row[1].tau, 0.0f);
    // Beyond the last segment: the last segment's hydraulics.
    EXPECT_FLOAT_EQ(row[5].y, row[1].y);
    EXPECT_FLOAT_EQ(row[5].dm, row[1].dm);
}

// Storing at index 2 of a two-point row appends a point rather than writing outside the row.
TEST_F(Profiles, ThePointOnePastTheEndGrowsTheProfile) {
    model::GasWater[0].resize(2);
    engine::StoreProfilePoint(run, 0, 0, 2);
    ASSERT_EQ(model::GasWater[0].size(), 3u);
    EXPECT_FLOAT_EQ(model::GasWater[0][2].SF, 11.0f);
}

TEST_F(Profiles, TheCorrosionMaximumAndSumAreKeptPerStep) {
    for (double rate : {0.6, 1.4, 0.2}) {
        run.state.SurfaceCorrosion = rate;
        engine::StoreProfilePoint(run, 0, 2, 0);
    }
    EXPECT_FLOAT_EQ(model::StepCorrosionMax[0][2], 1.4f);
    // After the three calls StepCorrosionMean holds 0.6 + 1.4 + 0.2 = 2.2, the running sum.
    EXPECT_FLOAT_EQ(model::StepCorrosionMean[0][2], 2.2f);
    EXPECT_EQ(model::StepCorrosionMax[0][1], 0.0f);
}

TEST_F(Profiles, WithFlowVariationOnlyTheChosenStepIsStoredWhileCorrosionIsKept) {
    model::ProjectSetupRecord.FlowVariation = true;
    // With DiurnalSimShow 0 the point itself is not stored, yet the step's corrosion maximum is
    // still kept.
    model::ParSetRecord.DiurnalSimShow = 0;
    model::ParSetRecord.IniHours = 1;
    engine::StoreProfilePoint(run, 0, 2, 1);
    EXPECT_EQ(model::GasWater[0][1].SF, 0.0f);
    EXPECT_EQ(model::GasWater[0][1].CorrSum, 0.0f);
    EXPECT_FLOAT_EQ(model::StepCorrosionMax[0][2], 0.6f);

    model::ParSetRecord.DiurnalSimShow = 1;
    model::ParSetRecord.DiurnalSimShowTimeStep = 2;
    engine::StoreProfilePoint(run, 0, 1, 1); // not the chosen step: only the corrosion sum
    EXPECT_EQ(model::GasWater[0][1].SF, 0.0f);
    EXPECT_FLOAT_EQ(model::GasWater[0][1].CorrSum, 0.6f);
    // Step 0 lies before the IniHours of 1, so even the sum stays at 0.6.
    engine::StoreProfilePoint(run, 0, 0, 1); // before IniHours: nothing accumulates
    EXPECT_FLOAT_EQ(model::GasWater[0][1].CorrSum, 0.6f);
    engine::StoreProfilePoint(run, 0, 2, 1);
    EXPECT_FLOAT_EQ(model::GasWater[0][1].SF, 11.0f);
    EXPECT_FLOAT_EQ(model::GasWater[0][1].CorrSum, 1.2f);
    // A point beyond the row in a step that is not shown still has its sum.
    engine::StoreProfilePoint(run, 0, 1, 20);
    EXPECT_FLOAT_EQ(model::GasWater[0][20].CorrSum, 0.6f);
}

TEST_F(Profiles, ClearingAPointZeroesItsStateOnlyAndNotWithFlowVariation) {
    engine::StoreProfilePoint(run, 0, 0, 4);
    engine::ClearProfilePoint(0, 4);
    const GasWaterVar& p = model::GasWater[0][4];
    EXPECT_EQ(p.SF, 0.0f);
    EXPECT_EQ(p.SurfaceCorrosion, 0.0f);
    EXPECT_FLOAT_EQ(p.y, static_cast<float>(0.3 + 99.2)); // hydraulics kept
    // An index outside the row is ignored, and the row does not grow.
    engine::ClearProfilePoint(0, 40);                     // not in the profile: nothing
    EXPECT_EQ(model::GasWater[0].size(), 8u);

    // Under FlowVariation the clear leaves the stored state in place.
    engine::StoreProfilePoint(run, 0, 0, 4);
    model::ProjectSetupRecord.FlowVariation = true;
    engine::ClearProfilePoint(0, 4);
    EXPECT_FLOAT_EQ(p.SF, 11.0f);
}

// ---- The walks along a pipe without water ---------------------------------------------

TEST_F(Profiles, ADryStepFollowsTheInvertAndGrowsTheProfileForShortReaches) {
    // Step 1's reaches are shorter than those the profile was sized for.
    model::GasWater[0].resize(3);
    model::PipeFlowPar[0][1].dx = 0.5;
    // Ten metres at 0.5 m gives 20 reaches, so the walk returns point index 20 and the row grows
    // from 3 points to 21.
    const std::size_t last = engine::storeDryStepProfile(run, 0, 1);
    EXPECT_EQ(last, 20u);
    ASSERT_EQ(model::GasWater[0].size(), 21u);
    for (std::size_t k = 0; k <= 20; ++k) {
        const float z = static_cast<float>(100 - 0.1 * 0.5 * static_cast<double>(k));
        EXPECT_FLOAT_EQ(model::GasWater[0][k].y, z) << k;
        EXPECT_FLOAT_EQ(model::GasWater[0][k].dm, z) << k;
    }
    // The walk's distance clock ends at the pipe's full 10 m.
    EXPECT_DOUBLE_EQ(run.clocks.ReachDistance, 10);
}

TEST_F(Profiles, WalksWithReachesThatDoNotAdvanceEnd) {
    for (double dx : {0.0, -1.0}) {
        SCOPED_TRACE(dx);
        model::PipeFlowPar[0][1].dx = dx;
        EXPECT_EQ(engine::storeDryStepProfile(run, 0, 1), 1u);
        EXPECT_EQ(engine::clearPipeProfile(run, 0, 1), 1u);
    }
    // A pipe shorter than the walk's tolerance still gets one reach.
    model::PipeLayout[0].Length = 0;
    model::PipeFlowPar[0][1].dx = 0;
    EXPECT_EQ(engine::storeDryStepProfile(run, 0, 1), 1u);
}

TEST_F(Profiles, ClearingThePipeWalksItsReachesToTheEnd) {
    for (std::size_t k = 0; k < 8; ++k) engine::StoreProfilePoint(run, 0, 0, k);
    // The clear walk uses step 0's 2 m reaches: 10 m / 2 m = 5, so it zeroes points 0 to 5 and
    // leaves point 6 as stored.
    EXPECT_EQ(engine::clearPipeProfile(run, 0, 0), 5u); // 5 x 2 m
    for (std::size_t k = 0; k <= 5; ++k) EXPECT_EQ(model::GasWater[0][k].SF, 0.0f) << k;
    EXPECT_FLOAT_EQ(model::GasWater[0][6].SF, 11.0f);
}

TEST_F(Profiles, WithFlowVariationADryStepOutsideTheChosenStepStoresNothing) {
    model::ProjectSetupRecord.FlowVariation = true;
    model::ParSetRecord.DiurnalSimShow = 1;
    model::ParSetRecord.DiurnalSimShowTimeStep = 2;
    // Step 1 is not the chosen display step 2, so the walk returns 0 and writes no level.
    EXPECT_EQ(engine::storeDryStepProfile(run, 0, 1), 0u);
    EXPECT_EQ(model::GasWater[0][1].y, 0.0f);
    EXPECT_EQ(engine::storeDryStepProfile(run, 0, 2), 5u);
}

} // namespace
