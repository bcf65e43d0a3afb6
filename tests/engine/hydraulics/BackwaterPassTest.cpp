// The backwater pass over a network: the downstream water level of each pipe
// from the outlet rules, the governing downstream pipe, free falls, pressure
// mains, water held at nodes and weirs; the upstream level from the profile
// or the friction head; air blocks; the step clock of the outlet times; the
// progress shown by both network passes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LatestFirst.h"
#include "NetworkModel.h"
#include "support/ArrayBytes.h"
#include "engine/hydraulics/BackwaterPass.h"
#include "engine/hydraulics/BackwaterProfile.h"
#include "engine/hydraulics/NetworkHydraulics.h"

namespace corvane {
namespace {

using testing::NetworkModel;
using testing::PipeSpec;

class BackwaterPassTest : public NetworkModel {
protected:
    // Builds, sets every pipe's inflow in every step, and runs the hydraulic
    // pass with the hydraulics flag set, as the driver does.
    void prepare(const std::vector<PipeSpec>& specs, const std::vector<double>& nodeZ,
                 const std::vector<double>& inflows, std::uint32_t stepCount = 2) {
        build(specs, nodeZ, stepCount, false);
        for (std::size_t p = 0; p < pipes(); ++p)
            for (std::size_t j = 0; j < steps(); ++j) setInflow(p, j, inflows[p]);
        setDefaultRestrictions();
        work.CalculatingHydraulics = true;
        engine::CalculateHydraulics(work);
    }

    static const model::PipeLayoutType& pipe(std::size_t p) { return model::PipeLayout[p]; }
    double criticalDepth(std::size_t p, std::size_t j) {
        return engine::DownstreamBoundaryDepth(work, static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(j));
    }
};

TEST_F(BackwaterPassTest, OutletsStartAtTheNormalDepthOrAtTheCriticalDepth) {
    // Z1 sloping, Z0 flat (no capacity: its profile starts from a free fall).
    prepare({{"Z1", 0, 1, "G", 0.5, 0.005, 50}, {"Z0", 2, 3, "G", 0.5, 0.0, 30}}, {10, 9.75, 10, 10}, {0.05, 0.05});
    engine::CalculateBackwater(work, false);
    for (std::size_t j = 0; j < steps(); ++j) {
        EXPECT_EQ(water(0, j).h0_Dw, pipe(0).DwZ + water(0, j).y_n);
        EXPECT_NEAR(water(0, j).h0_Up, pipe(0).UpZ + water(0, j).y_n, 1e-3);
        EXPECT_EQ(water(1, j).h0_Dw, pipe(1).DwZ + criticalDepth(1, j));
        EXPECT_GT(water(1, j).h0_Up, water(1, j).h0_Dw); // the level rises upstream of a free fall
        EXPECT_TRUE(water(1, j).HasBW);
    }
}

TEST_F(BackwaterPassTest, TheLowerOfTwoDownstreamLevelsGoverns) {
    // A divides into B (small) and C (large, so lower); both continue at
    // node 1's level.
    prepare({{"A", 0, 1, "G", 0.6, 0.004, 50}, {"B", 1, 2, "G", 0.4, 0.004, 40}, {"C", 1, 3, "G", 0.8, 0.004, 40}},
            {10.2, 10.0, 9.84, 9.84}, {0.06, 0.0, 0.0});
    setDivider(1, 0.5);
    setDivider(2, 0.5);
    engine::CalculateHydraulics(work);
    engine::CalculateBackwater(work, false);
    for (std::size_t j = 0; j < steps(); ++j) {
        ASSERT_LT(water(2, j).h0_Up, water(1, j).h0_Up);
        EXPECT_EQ(water(0, j).h0_Dw, water(2, j).h0_Up);
    }
}

TEST_F(BackwaterPassTest, AHighDownstreamLevelGovernsAndALowOneMeansAFreeFall) {
    // A1 runs into B1 at its own invert level; A2 falls 1 m into B2.
    prepare({{"A1", 0, 1, "G", 0.5, 0.003, 50},
             {"B1", 1, 2, "G", 0.5, 0.003, 50},
             {"A2", 3, 4, "G", 0.5, 0.01, 50},
             {"B2", 5, 6, "G", 0.5, 0.003, 50}},
            {10.15, 10.0, 9.85, 10.5, 10.0, 9.0, 8.85}, {0.04, 0.02, 0.03, 0.0});
    // A2 ends at node 4 (10.0) and B2 starts at node 5 (9.0): join them.
    model::PipeLayout[3].UpNodeIDno = 4;
    linkPipes();
    order();
    setDividers();
    engine::CalculateHydraulics(work);
    engine::CalculateBackwater(work, false);
    for (std::size_t j = 0; j < steps(); ++j) {
        EXPECT_EQ(water(0, j).h0_Dw, water(1, j).h0_Up);
        EXPECT_GT(water(0, j).h0_Dw, pipe(0).DwZ + water(0, j).y_n); // B1 carries more: a backwater curve in A1
        EXPECT_EQ(water(2, j).h0_Dw, pipe(2).DwZ + criticalDepth(2, j));
    }
}

TEST_F(BackwaterPassTest, PressureMainsAndChambers) {
    // G1 and the chamber C1 both run into pressure mains; PM2 is dry.
    prepare({{"G1", 0, 1, "G", 0.4, 0.01, 30},
             {"PM1", 1, 2, "P", 0.3, 0.0, 300},
             {"C1", 3, 4, "C", 1.0, 0.0, 4, "RECT", 1.5, 2.0},
             {"PM2", 4, 5, "P", 0.3, 0.0, 100},
             {"PM3", 6, 7, "P", 0.25, 0.0, 100}},
            {10.3, 10.0, 12, 9, 9, 12, 5, 6}, {0.03, 0.0, 0.02, 0.0, 0.0});
    engine::CalculateBackwater(work, false);
    for (std::size_t j = 0; j < steps(); ++j) {
        // A gravity pipe into a pressure main ends at the critical depth.
        EXPECT_EQ(water(0, j).h0_Dw, pipe(0).DwZ + criticalDepth(0, j));
        // A chamber into a pressure main ends at its own depth, and its
        // surface is flat.
        EXPECT_EQ(water(2, j).h0_Dw, pipe(2).DwZ + water(2, j).y_n);
        EXPECT_EQ(water(2, j).h0_Up, water(2, j).h0_Dw);
        // A pressure main: full from its crown, the friction head upstream.
        const auto& w = water(1, j);
        EXPECT_EQ(w.h0_Dw, pipe(1).DwZ + 0.3);
        const double M = 25.6 / std::pow(0.0015, 1.0 / 6.0);
        const double Sf = std::pow(w.Vw / (M * std::pow(w.Aw / w.PeriW, 2.0 / 3.0)), 2);
        EXPECT_NEAR(w.h0_Up, w.h0_Dw + 300 * Sf, 1e-12);
        EXPECT_GT(Sf, 0);
        EXPECT_DOUBLE_EQ(w.VolWater, 300 * w.Aw);
        // A dry pressure main: both levels at its crown.
        EXPECT_EQ(water(4, j).h0_Up, pipe(4).DwZ + 0.25);
        EXPECT_EQ(water(4, j).h0_Dw, pipe(4).DwZ + 0.25);
    }
}

TEST_F(BackwaterPassTest, WaterHeldAtTheDownstreamNodeRaisesTheLevel) {
    prepare({{"A", 0, 1, "G", 0.5, 0.004, 50}, {"B", 1, 2, "G", 0.5, 0.004, 50}}, {10.2, 10.0, 9.8}, {0.03, 0.0});
    model::NodeVaried[1][0].Vwat = 5;
    model::NodeVaried[1][0].Zwater = 10.6;
    model::NodeVaried[1][1].Vwat = 0; // a level without volume does not count
    model::NodeVaried[1][1].Zwater = 10.6;
    engine::CalculateBackwater(work, false);
    EXPECT_EQ(water(0, 0).h0_Dw, 10.6);
    EXPECT_EQ(water(0, 1).h0_Dw, water(1, 1).h0_Up);
    EXPECT_GT(water(0, 0).h0_Up, water(0, 1).h0_Up);
}

TEST_F(BackwaterPassTest, AWeirHoldsTheDownstreamLevelAndADrownedPipeBlocksTheAir) {
    prepare({{"W", 0, 1, "G", 0.5, 0.004, 50}, {"X", 2, 3, "G", 0.5, 0.004, 50}}, {10.2, 10.0, 10.2, 10}, {0.03, 0.0});
    model::RestrictedType weir;
    weir.PipeNo = 0;
    weir.delta_h0_dw = {0.3, 0.8};
    weir.h0_dwOriginal = {0, 0};
    model::RestrictionListMode2.push_back(weir);
    engine::CalculateBackwater(work, false);
    EXPECT_EQ(water(0, 0).h0_Dw, pipe(0).DwZ + 0.3);
    EXPECT_EQ(water(0, 1).h0_Dw, pipe(0).DwZ + 0.8);
    EXPECT_FALSE(model::PipeFlowPar[0][0].AirBlock); // below the crown
    EXPECT_TRUE(model::PipeFlowPar[0][1].AirBlock);  // above the crown of 0.5 m
    EXPECT_TRUE(water(0, 1).IsFlowingFull);
    // A dry pipe's still water blocks no air.
    EXPECT_FALSE(model::PipeFlowPar[1][0].AirBlock);
    EXPECT_EQ(water(1, 0).h0_Up, pipe(1).UpZ);
}

TEST_F(BackwaterPassTest, ProfilesOfThePassRunOnEachStepsClock) {
    build({{"Z0", 0, 1, "G", 0.5, 0.0, 30}}, {10, 10}, 3, false, 900);
    for (std::size_t j = 0; j < 3; ++j) setInflow(0, j, 0.02 * static_cast<double>(j + 1));
    setDefaultRestrictions();
    work.CalculatingHydraulics = true;
    engine::CalculateHydraulics(work);
    model::ProjectSetupRecord.CurrentTime = 1234;
    engine::CalculateBackwater(work, false);
    for (std::size_t j = 0; j < 3; ++j)
        EXPECT_EQ(model::VarParEnd[0][j].TimeW, 900.0 * static_cast<double>(j) + water(0, j).ResidenceTimeW);
    EXPECT_EQ(model::ProjectSetupRecord.CurrentTime, 1234);
}

// ---- Side by side ------------------------------------------------------------------------

// The hydraulic pass with its pipes and the backwater pass with its steps
// side by side (here each item as late as the graph allows) leave every
// array, the profile, the step clock and the run's warnings in their order
// as the passes on one thread do. Two pipes of custom shape without a table
// warn in every pass; C and D, without fall, compute a profile already in
// the hydraulic pass.
TEST_F(BackwaterPassTest, PassesSideBySideLeaveWhatThePassesOnOneThreadLeave) {
    struct Result {
        std::vector<unsigned char> water, gas, flow, outlet, segments;
        std::uint32_t segmentCount = 0;
        std::uint64_t profiles = 0;
        double clock = 0;
        std::vector<std::string> warnings;
    };
    const auto snapshot = [&] {
        Result r;
        r.water = testing::bytesOf(model::WaterHydraulics);
        r.gas = testing::bytesOf(model::GasHydraulics);
        r.flow = testing::bytesOf(model::PipeFlowPar);
        r.outlet = testing::bytesOf(model::VarParEnd);
        const auto& profile = work.BWsegments();
        r.segments.resize(profile.size() * sizeof(model::BWhydraulicType));
        if (!profile.empty()) std::memcpy(r.segments.data(), profile.data(), r.segments.size());
        r.segmentCount = work.BWsegmentCount();
        r.profiles = work.profilesComputed;
        r.clock = model::ProjectSetupRecord.CurrentTime;
        r.warnings.assign(model::RunWarnings.begin(), model::RunWarnings.begin() + model::RunWarningsCount);
        return r;
    };
    const auto passes = [&](bool sideBySide) {
        reset();
        work = engine::HydraulicsWork{};
        build({{"A", 0, 1, "G", 0.5, 0.004, 50},
               {"B", 1, 2, "G", 0.5, 0.003, 50, "EGG"},
               {"C", 3, 2, "G", 0.4, 0.0, 30},
               {"D", 2, 4, "G", 0.6, 0.0, 40, "EGG"},
               {"E", 4, 5, "G", 0.8, 0.002, 60}},
              {10.5, 10.3, 10.15, 10.15, 10.15, 10.03}, 4, true, 600);
        for (std::size_t p = 0; p < pipes(); ++p)
            for (std::size_t j = 0; j < steps(); ++j)
                setInflow(p, j, 0.01 * static_cast<double>(p + 1) * (1 + 0.4 * static_cast<double>(j)));
        setDefaultRestrictions();
        work.CalculatingHydraulics = true;
        if (sideBySide) work.sideBySide = corvane::testing::latestFirst(2);
        engine::CalculateHydraulics(work);
        std::vector<Result> r{snapshot()};
        model::runWarnings().clear();
        model::ProjectSetupRecord.CurrentTime = 77;
        engine::CalculateBackwater(work, false);
        r.push_back(snapshot());
        return r;
    };
    const std::vector<Result> serial = passes(false);
    const std::vector<Result> sideBySide = passes(true);
    ASSERT_EQ(serial[0].warnings.size(), 2u) << "each pipe of custom shape warns once";
    EXPECT_NE(serial[0].warnings[0].find("pipe B"), std::string::npos) << "the hydraulic pass goes downstream";
    ASSERT_EQ(serial[1].warnings.size(), 2u);
    EXPECT_NE(serial[1].warnings[0].find("pipe D"), std::string::npos) << "the backwater pass goes upstream";
    EXPECT_GT(serial[0].profiles, 0u) << "the pipes without fall";
    EXPECT_EQ(serial[1].clock, 77);
    for (std::size_t pass = 0; pass < 2; ++pass) {
        const Result& a = serial[pass];
        const Result& b = sideBySide[pass];
        EXPECT_EQ(b.warnings, a.warnings) << pass;
        EXPECT_EQ(b.segmentCount, a.segmentCount) << pass;
        EXPECT_EQ(b.profiles, a.profiles) << pass;
        EXPECT_EQ(b.clock, a.clock) << pass;
        EXPECT_TRUE(b.water == a.water) << pass;
        EXPECT_TRUE(b.gas == a.gas) << pass;
        EXPECT_TRUE(b.flow == a.flow) << pass;
        EXPECT_TRUE(b.outlet == a.outlet) << pass;
        EXPECT_TRUE(b.segments == a.segments) << pass;
    }
}

// ---- Progress --------------------------------------------------------------------------

class RecordingProgress : public engine::PassProgress {
public:
    int progressMaximum() const override { return 1000; }
    void setProgressPosition(int position) override { positions.push_back(position); }
    void setElapsedText(const std::string& text) override { texts.push_back(text); }
    double secondsSinceRunStart() const override { return 12.25; }
    void processPendingEvents() override { ++events; }
    std::vector<int> positions;
    std::vector<std::string> texts;
    int events = 0;
};

TEST_F(NetworkModel, BothPassesShowProgressInSingleRunsOfLargeNetworks) {
    std::vector<PipeSpec> chain;
    std::vector<double> z;
    const std::size_t P = 250;
    for (std::size_t i = 0; i < P; ++i) {
        chain.push_back({"P" + std::to_string(i), static_cast<int>(i), static_cast<int>(i + 1), "G", 0.3, 0.01, 10});
        z.push_back(100 - 0.1 * static_cast<double>(i));
    }
    z.push_back(100 - 0.1 * static_cast<double>(P));
    build(chain, z, 1, false);
    setInflow(0, 0, 0.01);
    setDefaultRestrictions();
    RecordingProgress progress;
    work.progress = &progress;

    engine::CalculateHydraulics(work);
    EXPECT_EQ(progress.events, static_cast<int>(P));
    EXPECT_EQ(progress.positions, (std::vector<int>{400, 800}));
    ASSERT_EQ(progress.texts.size(), 2u);
    EXPECT_EQ(progress.texts[0].substr(0, 13), "Time passed: ");
    EXPECT_NE(progress.texts[0].find("12"), std::string::npos);

    progress = RecordingProgress{};
    engine::CalculateBackwater(work, false);
    EXPECT_EQ(progress.events, static_cast<int>(P));
    // Every second pipe (the stride rounds 2.5 to 2), counting down.
    ASSERT_EQ(progress.positions.size(), 125u);
    EXPECT_EQ(progress.positions.front(), 992);
    EXPECT_EQ(progress.positions.back(), 0);

    // A run of a series shows no progress but still lets messages run.
    model::RunCount = 3;
    progress = RecordingProgress{};
    engine::CalculateHydraulics(work);
    EXPECT_TRUE(progress.positions.empty());
    EXPECT_EQ(progress.events, static_cast<int>(P));
}

} // namespace
} // namespace corvane
