/*
 * Tests how SegmentHydraulics fills run.segment with the water and air quantities of one pipe
 * step, or of one backwater segment, and how TransferCoefficients turns KLaO2 and the temperature
 * constants into the transfer rates of the other gases. They also test the wall transfer,
 * corrosion age and biofilm factor functions. Each test starts from the fixture's one pipe step
 * with round values, changes model globals such as BWsegments, PipeLayout or ParSetRecord, then
 * calls the engine. Each call overwrites run.segment, and several tests hold a reference to it, so
 * what is read depends on the most recent call.
 */
#include "engine/quality/SegmentHydraulics.h"
#include "engine/hydraulics/IterationBounds.h"

#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "KineticsTestSupport.h"

using namespace corvane;

namespace {

// Seconds per day. The time steps in the hydraulic records are in days, so 40.0 / kDay is a 40 s
// step.
constexpr double kDay = 86400.0;

class Segment : public corvane::testing::KineticsModel {
protected:
    // The values make the ratios exact. Wall area per water volume is 0.8 / 0.1 = 8, water
    // velocity is 0.05 / 0.1 = 0.5, air wall per air area is 0.64 / 0.08 = 8, and water per air
    // area is 0.1 / 0.08 = 1.25.
    void SetUp() override {
        KineticsModel::SetUp();
        auto& w = model::WaterHydraulics[0][0];
        w.Qw = 0.05;
        w.Aw = 0.1;
        w.PeriW = 0.8;
        auto& a = model::GasHydraulics[0][0];
        a.Qg = 0.02;
        a.Ag = 0.08;
        a.PeriC = 0.64;
        a.vg = 0.25;
        auto& f = model::PipeFlowPar[0][0];
        f.dx = 2.0;
        f.dt = 40.0 / kDay;
        f.dtGas = 8.0 / kDay;
        // Stored on the step and read as KLaO2 when the step has no backwater.
        f.KLa_O2 = 12.0;
        // The pipe height is the crown that a backwater depth yd is compared with. A segment with
        // yd = 0.5 runs full.
        model::PipeLayout[0].Height = 0.5;
    }
    // Builds one backwater segment from the values the engine reads. Fields not set here, such as
    // tau, keep their defaults unless a test sets them afterwards.
    static model::BWhydraulicType segmentOf(double aw, double periW, double ag, double periC, double dt,
                                            double kla, double yd) {
        model::BWhydraulicType b;
        b.Aw = aw;
        b.PeriW = periW;
        b.Ag = ag;
        b.PeriC = periC;
        b.dt = dt;
        b.KLa_O2 = kla;
        b.yd = yd;
        return b;
    }
    // Installs the segments for pipe 0. The count is set next to the vector, and HasBW on step 0
    // tells SegmentHydraulics to read the segments rather than the step.
    void profile(std::initializer_list<model::BWhydraulicType> segments) {
        model::BWsegments.assign(segments);
        model::BWsegmentCount = static_cast<std::uint16_t>(segments.size());
        model::WaterHydraulics[0][0].HasBW = true;
    }
};

TEST_F(Segment, APipeWithoutBackwaterTakesTheValuesOfItsStep) {
    // HasBW is unset, so the result equals the step's own values even though segment index 7 is
    // passed.
    engine::SegmentHydraulics(run, 0, 0, 7);
    const auto& g = run.segment;
    EXPECT_DOUBLE_EQ(g.WallAreaPerVolume, 8.0);
    EXPECT_DOUBLE_EQ(g.SegVw, 0.5);
    EXPECT_EQ(g.SegDt, 40.0 / kDay);
    EXPECT_DOUBLE_EQ(g.SegGasWallPerArea, 8.0);
    EXPECT_DOUBLE_EQ(g.SegAwPerAg, 1.25);
    EXPECT_EQ(g.SegVg, 0.25);
    EXPECT_EQ(g.SegDtGas, 8.0 / kDay);
    EXPECT_EQ(g.KLaO2, 12.0);
}

// For a chamber (type "C"), Chamber_KLa counts only once ChamberKLaLoaded is set. Before that, the
// stored parameter mean (1.25) is used, not the global DefaultChamberKLa (99).
TEST_F(Segment, AChamberTakesItsOwnOrTheDefaultReaeration) {
    model::PipeLayout[0].PipeType.assign("C");
    model::PipeLayout[0].Chamber_KLa = 3.5;
    entry(259).Mean = 1.25; // DefaultChamberKLa, read as stored
    model::DefaultChamberKLa = 99;
    engine::SegmentHydraulics(run, 0, 0, 0);
    EXPECT_EQ(run.segment.KLaO2, 1.25);
    model::PipeLayout[0].ChamberKLaLoaded = true;
    engine::SegmentHydraulics(run, 0, 0, 0);
    EXPECT_EQ(run.segment.KLaO2, 3.5);
}

TEST_F(Segment, WithoutAirSpaceThereIsNoExchangeWithTheAir) {
    // No air area. Every air quantity and every gas transfer coefficient must come out 0 rather
    // than a division by zero. The water wall area per volume stays 0.8 / 0.1 = 8.
    model::GasHydraulics[0][0].Ag = 0;
    engine::SegmentHydraulics(run, 0, 0, 0);
    engine::TransferCoefficients(run);
    const auto& g = run.segment;
    for (double v : {g.SegGasWallPerArea, g.SegAwPerAg, g.KLaO2, g.SegVg, g.SegDtGas, g.KLaH2S, g.KLaCH4, g.KLaMM,
                     g.KLaCO2, g.KLaNH3, g.KLaTracer})
        EXPECT_EQ(v, 0.0);
    EXPECT_DOUBLE_EQ(g.WallAreaPerVolume, 8.0);
}

TEST_F(Segment, TheWallAreaPerVolumeIsCappedAtFiveHundred) {
    struct Case {
        double perimeter, expected;
    };
    // 25 / 0.1 = 250 passes unchanged. 80 / 0.1 = 800 is cut to 500.
    for (const Case c : {Case{25.0, 250.0}, Case{80.0, 500.0}}) {
        model::WaterHydraulics[0][0].PeriW = c.perimeter;
        engine::SegmentHydraulics(run, 0, 0, 0);
        EXPECT_DOUBLE_EQ(run.segment.WallAreaPerVolume, c.expected);
    }
}

TEST_F(Segment, ABackwaterSegmentGivesItsOwnValues) {
    // Segment 0 gives 1.0 / 0.2 = 5 wall per volume, 0.05 / 0.2 = 0.25 m/s water, 0.5 / 0.05 = 10
    // air wall per area, 0.2 / 0.05 = 4, and air at 0.02 / 0.05 = 0.4 m/s. The air step is then dx
    // / velocity = 2 / 0.4 s. Segment 2 has no air space.
    profile({segmentOf(0.2, 1.0, 0.05, 0.5, 30.0 / kDay, 4.0, 0.3), segmentOf(0.1, 0.8, 0.04, 0.4, 20 / kDay, 6, 0.2),
             segmentOf(0.1, 0.8, 0.0, 0.0, 20 / kDay, 0, 0.5)});
    engine::SegmentHydraulics(run, 0, 0, 0);
    const auto& g = run.segment;
    EXPECT_DOUBLE_EQ(g.WallAreaPerVolume, 5.0);
    EXPECT_DOUBLE_EQ(g.SegVw, 0.25);
    EXPECT_EQ(g.SegDt, 30.0 / kDay);
    EXPECT_DOUBLE_EQ(g.SegGasWallPerArea, 10.0);
    EXPECT_DOUBLE_EQ(g.SegAwPerAg, 4.0);
    EXPECT_EQ(g.KLaO2, 4.0);
    EXPECT_DOUBLE_EQ(g.SegVg, 0.4);
    EXPECT_DOUBLE_EQ(g.SegDtGas, 2.0 / (0.4 * kDay));
    // Air flowing upstream: the air step of the pipe step.
    model::GasHydraulics[0][0].Qg = -0.02;
    // In segment 1 the air velocity is -0.02 / 0.04 = -0.5, but with upstream air the step's dtGas
    // (8 s) is kept instead of a time from dx.
    engine::SegmentHydraulics(run, 0, 0, 1);
    EXPECT_DOUBLE_EQ(g.SegVg, -0.5);
    EXPECT_EQ(g.SegDtGas, 8.0 / kDay);
    // A segment without air space.
    engine::SegmentHydraulics(run, 0, 0, 2);
    EXPECT_EQ(g.KLaO2, 0.0);
    EXPECT_EQ(g.SegDtGas, 0.0);
    // Index 3 is past the three segments and throws out_of_range rather than reading beyond the
    // vector.
    EXPECT_THROW(engine::SegmentHydraulics(run, 0, 0, 3), std::out_of_range);
}

TEST_F(Segment, AStepOfNearlyStillWaterOrAirLastsAtMostTheBreakOutTime) {
    // 604800 s is the 7 days that the expected 7.0 shows. SegDt and SegDtGas are in days and are
    // held to it.
    model::ParSetRecord.BreakOutAfterResTime = 604800;
    model::runWarnings().clear();
    // Two years of water, and air that would stay ten years.
    profile({segmentOf(0.2, 1.0, 0.05, 0.5, 730.0, 4.0, 0.3), segmentOf(0.2, 1.0, 0.05, 0.5, 6.0, 4.0, 0.3)});
    // Air velocity Qg / Ag = 2 / (3650 kDay) m/s, so crossing dx = 2 m takes 3650 days. The air
    // step is held to 7 days.
    model::GasHydraulics[0][0].Qg = 0.05 * 2.0 / (3650.0 * kDay);
    engine::SegmentHydraulics(run, 0, 0, 0);
    EXPECT_EQ(run.segment.SegDt, 7.0);
    EXPECT_EQ(run.segment.SegDtGas, 7.0);
    ASSERT_EQ(model::runWarnings().count, 1u);
    EXPECT_EQ(model::runWarnings().lines[0],
              "A reach step of the pipe " + engine::pipeNameForMessage(0) +
                  " in time step 1 lasts longer than the longest residence time simulated; it is simulated for "
                  "that time.");
    // Six days of water stay as they are; the air is still held to seven,
    // without another warning: air standing still is common.
    engine::SegmentHydraulics(run, 0, 0, 1);
    EXPECT_EQ(run.segment.SegDt, 6.0);
    EXPECT_EQ(run.segment.SegDtGas, 7.0);
    EXPECT_EQ(model::runWarnings().count, 1u);
    // A chamber sets its own steps: nothing is held and nothing is said.
    model::PipeLayout[0].PipeType.assign("C");
    engine::SegmentHydraulics(run, 0, 0, 0);
    EXPECT_EQ(run.segment.SegDt, 730.0);
    EXPECT_EQ(model::runWarnings().count, 1u);
    model::PipeLayout[0].PipeType.assign("G");
    // A break-out time of 0 ends the reach after its first step, but leaves the step whole.
    model::ParSetRecord.BreakOutAfterResTime = 0;
    engine::SegmentHydraulics(run, 0, 0, 0);
    // With a break-out time of 0, a 730-day step is kept whole.
    EXPECT_EQ(run.segment.SegDt, 730.0);
}

// With RestrictionAffected set, the air values are means over all three segments, with a segment
// without air counting as 0. For example, Ag = (0.05 + 0.04 + 0) / 3 and KLaO2 = (4 + 6 + 2) / 3 =
// 4. SegDt is a fixed 1 s. WallAreaPerVolume still comes from the requested segment 0.
TEST_F(Segment, ARestrictedStepTakesTheMeansOfItsSegmentsUnlessItRunsFull) {
    model::WaterHydraulics[0][0].RestrictionAffected = true;
    profile({segmentOf(0.2, 1.0, 0.05, 0.5, 30.0 / kDay, 4.0, 0.3), segmentOf(0.1, 0.8, 0.04, 0.4, 20 / kDay, 6, 0.2),
             segmentOf(0.1, 0.8, 0.0, 0.0, 20 / kDay, 2, 0.4)});
    engine::SegmentHydraulics(run, 0, 0, 0);
    const auto& g = run.segment;
    EXPECT_EQ(g.SegDt, 1.0 / kDay);
    EXPECT_DOUBLE_EQ(g.SegAg, 0.09 / 3);
    EXPECT_DOUBLE_EQ(g.SegGasWallPerArea, 20.0 / 3);
    EXPECT_DOUBLE_EQ(g.SegAwPerAg, (4.0 + 2.5) / 3);
    EXPECT_DOUBLE_EQ(g.KLaO2, 4.0);
    EXPECT_DOUBLE_EQ(g.SegVg, (0.4 + 0.5) / 3);
    EXPECT_DOUBLE_EQ(g.SegDtGas, (2.0 / (0.4 * kDay) + 2.0 / (0.5 * kDay)) / 3);
    EXPECT_DOUBLE_EQ(g.WallAreaPerVolume, 5.0); // from the segment asked for

    // The backwater reaches the crown (0.5 m) in one segment: no air at all.
    model::BWsegments[2].yd = 0.5;
    // yd = 0.5 equals PipeLayout[0].Height, so one full segment zeroes every air value of the
    // restricted step. The 1 s step stays.
    engine::SegmentHydraulics(run, 0, 0, 0);
    for (double v : {g.SegAg, g.SegGasWallPerArea, g.SegAwPerAg, g.KLaO2, g.SegVg, g.SegDtGas}) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(g.SegDt, 1.0 / kDay);
}

TEST_F(Segment, TransferCoefficientsFollowTheTwoFilmRule) {
    run.segment.KLaO2 = 10;
    model::ParSetRecord.TracerDiffWater = 1.12e-5;
    model::ParSetRecord.TracerDiffGas = 0.1175;
    engine::TransferCoefficients(run);
    const auto& g = run.segment;
    const auto& t = run.temperature;
    // The two-film form the expected values use: 1 / (1 / (KLaO2 · rl^0.75) + 1 / (100 · rg^0.75 ·
    // H)), with KLaO2 = 10, rl and rg the ratios written below, and H the gas's Henry constant.
    auto twoFilm = [](double rl, double rg, double h) {
        return 1.0 / (1.0 / (10 * std::pow(rl, 0.75)) + 1.0 / (100 * std::pow(rg, 0.75) * h));
    };
    EXPECT_NEAR(g.KLaH2S, twoFilm(0.861607142857143, 0.7404255319148936, t.HenryH2S), 1e-12);
    EXPECT_NEAR(g.KLaCH4, twoFilm(0.7232142857142858, 0.8936170212765957, t.HenryCH4), 1e-12);
    EXPECT_NEAR(g.KLaMM, twoFilm(0.6383928571428572, 0.5531914893617021, t.HenryMM), 1e-12);
    EXPECT_NEAR(g.KLaCO2, twoFilm(0.8482142857142858, 0.7021276595744681, t.HenryCO2), 1e-12);
    EXPECT_NEAR(g.KLaNH3, twoFilm(0.6696428571428572, 0.9702127659574468, t.HenryNH3), 1e-12);
    // The tracer diffusivities set above give ratio 0.5 in both films.
    EXPECT_NEAR(g.KLaTracer, twoFilm(0.5, 0.5, t.HenryTracer), 1e-12);
    // Hydrogen sulfide: the large Henry constant leaves the liquid film.
    EXPECT_NEAR(g.KLaH2S / (10 * std::pow(0.861607142857143, 0.75)), 1.0, 2e-3);
    // Ammonia, with a Henry constant below 1, loses a tenth to the air film.
    EXPECT_LT(g.KLaNH3 / (10 * std::pow(0.6696428571428572, 0.75)), 0.95);

    // A tracer Henry constant of 0 reaches the transfer only after TemperatureConstants recomputes
    // run.temperature. The tracer rate then becomes 0 while the other gases keep theirs.
    model::ParSetRecord.TracerHenrysConst = 0;
    engine::TemperatureConstants(run);
    engine::TransferCoefficients(run);
    EXPECT_EQ(g.KLaTracer, 0.0);
    EXPECT_GT(g.KLaH2S, 0.0);
}

TEST_F(Segment, TheWallTransferFactorUsesTheAirSpaceReynoldsNumberOfAtLeastAThousand) {
    // The Reynolds exponent of the wall factor, read from this global.
    model::mConcH2Suptake = 0.65;
    // At rest and at low speed: Re = 1000.
    EXPECT_DOUBLE_EQ(engine::WallTransferFactor(0, 8, 2e-4), 2e-4 * std::pow(1000, 0.65));
    EXPECT_DOUBLE_EQ(engine::WallTransferFactor(0.003, 8, 2e-4), 2e-4 * std::pow(1000, 0.65));
    // 0.3 m/s in an air space of hydraulic diameter 0.5 m: Re = 10000.
    EXPECT_NEAR(engine::WallTransferFactor(0.3, 8, 2e-4), 2e-4 * std::pow(10000, 0.65), 1e-15);
    // A second argument of 8 means a hydraulic diameter of 4 / 8 = 0.5 m. A value of 0 gives no
    // wall transfer at all.
    EXPECT_EQ(engine::WallTransferFactor(0.3, 0, 2e-4), 0.0);
}

TEST_F(Segment, TheCorrosionEfficiencyFallsWithTheUptakeAndNeverExceedsOne) {
    // The age factor here is 0.6 · exp(-t/48) + 0.2 · exp(-t/480) plus a term that is 0 at the
    // fixture's kCorr_a. The two sums check t = 0 and t = 24.
    EXPECT_DOUBLE_EQ(engine::CorrosionAgeFactor(0), 0.8); // 0.6 + 0.2 + 0
    EXPECT_DOUBLE_EQ(engine::CorrosionAgeFactor(24), 0.6 * std::exp(-0.5) + 0.2 * std::exp(-0.05));
    model::kCorr_a = 1.0;
    // With kCorr_a = 1 the sum exceeds one and is held at 1.0.
    EXPECT_EQ(engine::CorrosionAgeFactor(0), 1.0);
    // The override replaces the computed factor for any uptake.
    model::ParSetRecord.Override_kCorr = true;
    model::ParSetRecord.Override_kCorrValue = 0.5;
    EXPECT_EQ(engine::CorrosionAgeFactor(0), 0.5);
    EXPECT_EQ(engine::CorrosionAgeFactor(100), 0.5);
}

// ---- Biofilm factors -------------------------------------------------------------------

TEST_F(Segment, ShearFactorsReadTheStoredParameters) {
    // WallShear is float and holds the shear tau of pipe 0, step 0.
    model::WallShear[0][0] = 1.0f;
    // Factory: z = 0 and K = 0 give 1 for any shear, and for none.
    EXPECT_EQ(engine::SulfideFactorGravity(run.hydraulics, 0, 0, 0), 1.0);
    model::WallShear[0][0] = 0.0f;
    EXPECT_EQ(engine::SulfideFactorGravity(run.hydraulics, 0, 0, 0), 1.0);
    // z = 0.2, K = 1 at tau = 1: 0.2 + 0.8 x 0.5. The drawn working values
    // play no part.
    model::WallShear[0][0] = 1.0f;
    // The factor here is z + (1 - z) · tau / (K + tau) with the stored means at entries 46 and 47.
    // tauZeroGrav and KtauGrav are set to other values only to show they are not read.
    entry(46).Mean = 0.2;
    entry(47).Mean = 1.0;
    model::tauZeroGrav = 0.9;
    model::KtauGrav = 50;
    EXPECT_DOUBLE_EQ(engine::SulfideFactorGravity(run.hydraulics, 0, 0, 0), 0.6);
    EXPECT_EQ(engine::MethaneFactorGravity(run.hydraulics, 0, 0, 0), 1.0);
    // The force main methane entries: z = 0.5, K = 3, so 0.5 + 0.5 · 1 / (3 + 1).
    entry(54).Mean = 0.5;
    entry(55).Mean = 3.0;
    EXPECT_DOUBLE_EQ(engine::MethaneFactorForceMain(0, 0), 0.5 + 0.5 * 0.25);
    EXPECT_EQ(engine::SulfideFactorForceMain(0, 0), 1.0);
    // With backwater, the segment's shear.
    profile({segmentOf(0.1, 0.8, 0.04, 0.4, 20 / kDay, 6, 0.2)});
    // Once a segment is installed, its own tau = 3 replaces WallShear: 3 / (1 + 3) = 0.75.
    model::BWsegments[0].tau = 3.0;
    EXPECT_DOUBLE_EQ(engine::SulfideFactorGravity(run.hydraulics, 0, 0, 0), 0.2 + 0.8 * 0.75);
}

TEST_F(Segment, APipesOwnSulfideConstantReplacesTheGeneralOne) {
    auto& p = model::PipeLayout[0];
    p.kH2SLoaded = true;
    // Every sulfide factor is scaled by kH2S / model::kH2S = 2 while the pipe's own value is
    // loaded. The methane factor is unaffected.
    p.kH2S = 2 * model::kH2S;
    EXPECT_DOUBLE_EQ(engine::SulfideFactorGravity(run.hydraulics, 0, 0, 0), 2.0);
    EXPECT_DOUBLE_EQ(engine::SulfideFactorForceMain(0, 0), 2.0);
    EXPECT_DOUBLE_EQ(engine::SulfideFactorRestricted(0), 2.0);
    EXPECT_DOUBLE_EQ(engine::SulfideFactorChamber(0), 2.0);
    EXPECT_EQ(engine::MethaneFactorGravity(run.hydraulics, 0, 0, 0), 1.0);
    p.kH2SLoaded = false;
    // Without a pipe constant, restricted and chamber steps take these correction globals as they
    // stand.
    model::H2ScorrectionRestricBW = 0.7;
    model::H2ScorrectionChamber = 0.3;
    model::CH4correctionRestricBW = 0.6;
    model::CH4correctionChamber = 0.2;
    EXPECT_EQ(engine::SulfideFactorRestricted(0), 0.7);
    EXPECT_EQ(engine::SulfideFactorChamber(0), 0.3);
    EXPECT_EQ(engine::MethaneFactorRestricted(), 0.6);
    EXPECT_EQ(engine::MethaneFactorChamber(), 0.2);
}

TEST_F(Segment, SedimentDeeperThanTheDepthParameterRaisesFormationOverItsSurface) {
    auto& p = model::PipeLayout[0];
    // Index 1 is the section the pipe points to. Index 0 is left default.
    model::PipeSedShapes.assign(2, model::PipeSedShapeType{});
    auto& section = model::PipeSedShapes[1];
    section.nCuts = 100;
    section.Bw[0] = 0.9;  // the first cut is not looked at
    section.Bw[3] = 0.25; // the sediment surface
    p.SedShapeNo = 1;
    p.SedimentDepth = 0.01; // not deeper than kH2SsedDepth (0.01)
    EXPECT_EQ(engine::SulfideFactorGravity(run.hydraulics, 0, 0, 0), 1.0);
    p.SedimentDepth = 0.05;
    // (i b + (P - b)) / P with i = 2, b = 0.25, P = 0.8.
    EXPECT_DOUBLE_EQ(engine::SulfideFactorGravity(run.hydraulics, 0, 0, 0), (2 * 0.25 + 0.55) / 0.8);
    EXPECT_DOUBLE_EQ(engine::MethaneFactorForceMain(0, 0), (2 * 0.25 + 0.55) / 0.8);
    // A section without a surface width beyond its first cut: 1.
    section.Bw[3] = 0;
    EXPECT_EQ(engine::SulfideFactorGravity(run.hydraulics, 0, 0, 0), 1.0);
}

} // namespace
