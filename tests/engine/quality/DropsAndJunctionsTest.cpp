// Gas release at drops and junctions: a drop strips hydrogen sulfide and
// methane from the falling water into the air, the water losing per m3 of
// water what the air gains per m3 of air times the air-to-water ratio; a
// stream is released once per step; the restriction lists are scanned whole.
#include "engine/quality/DropsAndJunctions.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "ProcessPassSupport.h"
#include "engine/numerics/Numerics.h"
#include "engine/quality/SolvePH.h"
#include "engine/quality/TemperatureConstants.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"

using namespace corvane;

namespace {

constexpr double kSecond = 1.0 / 86400.0;

// Pipe 0 falls 1 m into node 0; pipes 1 and 2 leave the node. One step.
class Drops : public corvane::testing::ProcessNetwork {
protected:
    void SetUp() override {
        ProcessNetwork::SetUp();
        model::T = 20.0;
        run.state.pH = 7.0;
        engine::TemperatureConstants(run);
        network(3, 1, 1);
        model::NodeFixed.assign(1, model::NodeFixedType{});
        for (auto& l : model::PipeLayout) {
            l.HasUpstrDrop.fill(-1);
            l.HasUpstreamAngel.fill(-1);
            l.AngelToUpstrPipe.fill(-1.0);
            l.Height = 0.5;
        }
        connect(0, -1, 0);
        connect(1, 0, -1);
        connect(2, 0, -1);
        upstream(1, {0});
        upstream(2, {0});
        auto& u = model::PipeLayout[0];
        u.DwZ = 10.0;
        u.HDownDrop = 1.0;
        for (std::uint32_t p : {1u, 2u}) model::PipeLayout[p].UpZ = 9.0;

        auto& wu = model::WaterHydraulics[0][0];
        wu.Qw = 0.05, wu.Vw = 1.0, wu.Aw = 0.05, wu.h0_Dw = 10.1;
        for (std::uint32_t p : {1u, 2u}) {
            auto& w = model::WaterHydraulics[p][0];
            w.Qw = 0.05, w.Vw = 0.8, w.Aw = 0.06, w.h0_Up = 9.1, w.y_n = 0.1;
            model::GasHydraulics[p][0].Qg = 0.02;
            model::GasHydraulics[p][0].Ag = 0.1;
            model::PipeFlowPar[p][0].dt = 10 * kSecond;
        }
        model::GasHydraulics[0][0].Qg = 0.02;
        model::GasHydraulics[0][0].Ag = 0.1;

        auto& n = model::NodeVaried[0][0];
        n.QgToNodePipes.fill(-1);
        n.QgFrNodePipes.fill(-1);
        n.QgToNodePipes[0] = 0;
        n.nQgTo = 1;
        n.QwToNode = 0.05;
        n.QgToNode = 0.02;
        n.QgFrNode = 0.04;

        // Septic water arriving at pH 7 under sulfide-free air.
        auto& e = model::VarParEnd[0][0];
        e.Qw = 0.05, e.Qg = 0.02;
        e.SH2Sdisw = 5.0, e.SCH4 = 2.0, e.SSO4 = 10.0, e.SA = 20.0;
        e.HnCO2tot = 0.005, e.HnNH3tot = 0.002, e.Scat = 0.004;
        e.pH = 7.0;
        e.SH2Sw = 5.0 / (1 + std::pow(10.0, 7.0 - run.temperature.pKaH2S));
        e.pO2g = 0.2095, e.pCO2g = 1000e-6;
        engine::clearArithmeticFlags();
    }
    static model::VarParEndType& outlet() { return model::VarParEnd[0][0]; }
    static bool released() { return model::PipeFlowPar[0][0].DropIncluded; }
};

TEST_F(Drops, ADropStripsTheWaterIntoTheAirAndTheWaterLosesWhatTheAirGains) {
    model::PipeLayout[1].HasUpstrDrop[0] = 0;
    const model::VarParEndType before = outlet();
    engine::DropsAndJunctions(run, 1, 0);
    ASSERT_TRUE(released());
    const model::VarParEndType& after = outlet();
    const auto& tc = run.temperature;
    const double qw = 0.05, qg = 0.02; // the stream's flows

    // Hydrogen sulfide leaves the water for the air.
    const double waterS = (after.SH2Sdisw - before.SH2Sdisw) * qw;
    const double airS = (after.pH2Sg - before.pH2Sg) * tc.MolarH2Sg * qg;
    EXPECT_LT(waterS, 0);
    EXPECT_GT(airS, 0);
    EXPECT_NEAR(waterS + airS, 0.0, 1e-9 * std::fabs(waterS));
    // Methane likewise (the water's COD counted at the rate's own basis).
    const double waterM = (after.SCH4 - before.SCH4) * qw;
    const double airM = (after.pCH4g - before.pCH4g) * tc.MolarCH4g / 0.2506265664160401 * qg;
    EXPECT_LT(waterM, 0);
    EXPECT_NEAR(waterM + airM, 0.0, 1e-9 * std::fabs(waterM));
    // Oxygen enters the water from the air.
    EXPECT_GT(after.SO, 0);
    EXPECT_LT(after.pO2g, before.pO2g);
    const double oxygenWater = after.SO * qw;
    const double oxygenAir = (before.pO2g - after.pO2g) * tc.MolarO2g * qg;
    EXPECT_NEAR(oxygenWater, oxygenAir, 1e-9 * oxygenWater);
    // The molecular part follows the stream's pH, and the pH is solved anew.
    EXPECT_NEAR(after.SH2Sw, after.SH2Sdisw / (1 + std::pow(10.0, 7.0 - tc.pKaH2S)), 1e-12);
    EXPECT_GT(after.pH, 7.0); // carbon dioxide and sulfide have left
    EXPECT_LT(after.HnCO2tot, before.HnCO2tot);
    EXPECT_FALSE(engine::arithmeticFailed());

    // A second pipe below the same node in the same step releases nothing more.
    model::PipeLayout[2].HasUpstrDrop[0] = 0;
    const model::VarParEndType once = outlet();
    engine::DropsAndJunctions(run, 2, 0);
    EXPECT_EQ(outlet().SH2Sdisw, once.SH2Sdisw);
    EXPECT_EQ(outlet().pH2Sg, once.pH2Sg);
}

TEST_F(Drops, NoGasOvershootsTheEquilibriumWithTheWaterItLeavesTheFallWith) {
    // A small force main (0.04 l/s) into a slow sewer: the fall's steps are
    // long (a reach step of 10 minutes), and the stream's air is the little
    // that the receiving pipe carries per its water. Ammonia-rich water at pH 8
    // under air without ammonia.
    auto& u = model::PipeLayout[0];
    u.PipeType = std::string_view("P");
    auto& wu = model::WaterHydraulics[0][0];
    wu.Qw = 0.00004, wu.Vw = 0.1, wu.Aw = 0.0004;
    model::GasHydraulics[0][0].Qg = 0;
    model::PipeFlowPar[1][0].dt = 600 * kSecond;
    model::PipeLayout[1].HasUpstrDrop[0] = 0;
    auto& e = outlet();
    e.Qw = 0.00004, e.Qg = 0;
    e.HnNH3tot = 0.003, e.pH = 8.0, e.pNH3g = 0;
    engine::DropsAndJunctions(run, 1, 0);
    ASSERT_TRUE(released());
    EXPECT_FALSE(engine::arithmeticFailed());

    // The air in equilibrium with the free ammonia of the water as it leaves
    // the fall (the state holds the stream's speciation after the fall).
    const auto& tc = run.temperature;
    const double freeAmmonia = run.state.MolNH3;
    ASSERT_GT(freeAmmonia, 0);
    const double equilibrium = freeAmmonia * 14.0067 / (778.212252 / tc.HenryNH3 * model::Rea_b);
    EXPECT_GT(outlet().pNH3g, 0);
    EXPECT_LE(outlet().pNH3g, equilibrium * (1 + 1e-9)) << "equilibrium " << equilibrium * 1e6 << " ppm";
    // The other gases stay finite and at or above zero.
    for (const double g : {outlet().pO2g, outlet().pH2Sg, outlet().pCH4g, outlet().pCO2g, outlet().SO,
                           outlet().SH2Sdisw, outlet().HnNH3tot})
        EXPECT_TRUE(std::isfinite(g) && g >= 0) << g;
}

TEST_F(Drops, ADropBelowTheMinimumHeightExchangesNothing) {
    model::PipeLayout[1].HasUpstrDrop[0] = 0;
    model::PipeLayout[0].HDownDrop = 0.02; // below Drop_min, 0.025 m
    const model::VarParEndType before = outlet();
    engine::DropsAndJunctions(run, 1, 0);
    EXPECT_TRUE(released());
    EXPECT_EQ(outlet().SH2Sdisw, before.SH2Sdisw);
    EXPECT_EQ(outlet().pH2Sg, before.pH2Sg);
    EXPECT_EQ(outlet().SO, before.SO);
}

TEST_F(Drops, AReceivingPipeWithoutATimeStepEndsTheReleaseAtOnce) {
    model::PipeLayout[1].HasUpstrDrop[0] = 0;
    model::PipeFlowPar[1][0].dt = 0;
    const model::VarParEndType before = outlet();
    // A release that waited for time to pass in the receiving pipe would never
    // return here; it must end at once with nothing exchanged.
    engine::DropsAndJunctions(run, 1, 0);
    EXPECT_TRUE(released());
    EXPECT_EQ(outlet().SH2Sdisw, before.SH2Sdisw);
    EXPECT_EQ(outlet().SO, before.SO);
}

TEST_F(Drops, AStreamWithoutAirCarriesItsShareOfTheNodesAir) {
    model::PipeLayout[1].HasUpstrDrop[0] = 0;
    model::GasHydraulics[0][0].Qg = 0;
    outlet().Qg = 0;
    outlet().TimeW = 123.0;
    engine::DropsAndJunctions(run, 1, 0);
    // Qw / QwToNode x QgFrNode.
    EXPECT_DOUBLE_EQ(model::GasHydraulics[0][0].Qg, 0.05 / 0.05 * 0.04);
    EXPECT_DOUBLE_EQ(outlet().Qg, 0.04);
    EXPECT_EQ(outlet().TimeG, 123.0);
    EXPECT_TRUE(model::PipeResults[0].QgMod);
    EXPECT_TRUE(run.assignedAir.marked(0, 0)) << "the step whose air was assigned";
    EXPECT_TRUE(released());
}

TEST_F(Drops, ASharpJunctionReleasesOncePerStep) {
    for (std::uint32_t p : {1u, 2u}) {
        auto& l = model::PipeLayout[p];
        l.HasUpstreamAngel[0] = 0;
        l.AngelToUpstrPipe[0] = std::numbers::pi / 2;
    }
    model::WaterHydraulics[0][0].Vw = 2.0;
    const model::VarParEndType before = outlet();
    engine::DropsAndJunctions(run, 1, 0);
    ASSERT_TRUE(released());
    EXPECT_LT(outlet().SH2Sdisw, before.SH2Sdisw);
    const model::VarParEndType once = outlet();
    engine::DropsAndJunctions(run, 2, 0);
    EXPECT_EQ(outlet().SH2Sdisw, once.SH2Sdisw);
    EXPECT_EQ(outlet().pH2Sg, once.pH2Sg);
}

TEST_F(Drops, NoDropNoJunctionNoRestrictionNoRelease) {
    const model::VarParEndType before = outlet();
    engine::DropsAndJunctions(run, 1, 0);
    EXPECT_FALSE(released());
    EXPECT_EQ(outlet().SH2Sdisw, before.SH2Sdisw);
}

// The restriction lists hold more entries than an 8-bit count reaches; the
// pipe restricted upstream of the receiving pipe sits far down the list.
TEST_F(Drops, ARestrictedPipeFarDownALongListReleasesItsGas) {
    model::NodeVaried[0][0].nQgTo = 0;
    model::NodeVaried[0][0].QgToNodePipes.fill(-1);
    auto& list = model::RestrictionListMode1;
    list.assign(300, model::RestrictedType{});
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].PipeNo = 2;
        list[i].DwPipes = {2};
    }
    list[280].PipeNo = 0;
    list[280].DwPipes = {7, 1};
    engine::DropsAndJunctions(run, 1, 0);
    EXPECT_TRUE(released());
}

TEST_F(Drops, MoreRestrictedPipesThanPlacesKeepTheFirstOnes) {
    model::NodeVaried[0][0].nQgTo = 0;
    model::NodeVaried[0][0].QgToNodePipes.fill(-1);
    auto& list = model::RestrictionListMode2;
    list.assign(40, model::RestrictedType{});
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].PipeNo = i == 0 ? 0u : 2u;
        list[i].DwPipes = {1};
    }
    engine::DropsAndJunctions(run, 1, 0);
    EXPECT_TRUE(released());
    EXPECT_FALSE(model::PipeFlowPar[2][0].DropIncluded); // pipe 2 lies beyond p's one upstream place
}

} // namespace
