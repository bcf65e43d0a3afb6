/*
 * Checks CalcReachSteps, which sets each pipe step's reach length dx, its water and air time steps
 * dt and dtGas in days, and its oxygen transfer KLa_O2. Also checks reachEnds, which decides when
 * the walk along a pipe stops. The fixture builds one pipe with a chosen kind string, primes dx
 * with reachLength as the run preparation would, and fixes the default reach at 1 m and the
 * longest process step at 60 s. Hooks in ReachStepServices supply the drop transfer factor and the
 * node balances, so tests can record their calls. A side-by-side run is compared byte for byte
 * with the serial one.
 */
#include "engine/quality/ReachSteps.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProcessPassSupport.h"
#include "engine/quality/ParallelAirFlows.h"
#include "engine/quality/RunPreparation.h"
#include "engine/quality/TemperatureConstants.h"

using namespace corvane;

namespace {

// Index of the parameter entry whose mean the fixture sets to the 1 m default reach.
constexpr int kDefaultDxEntry = 139;
// Index of the entry the fixture sets to the 60 s longest process step; the tests expect dt values
// of 60 s to come from it.
constexpr int kMaxDtEntry = 140;
// Time steps are stored in days, so a step of t seconds is expected as t / 86400.
constexpr double kSecondsPerDay = 86400;

class ReachPreparation : public corvane::testing::ProcessNetwork {
protected:
    void SetUp() override {
        ProcessNetwork::SetUp();
        // Runs first so that run.temperature.SOsat is set for the uptake checks in the oxygen
        // tests.
        engine::TemperatureConstants(run);
        entry(kDefaultDxEntry).Mean = 1;
        entry(kMaxDtEntry).Mean = 60;
        model::DxDefault = 1;
    }
    // One pipe of kind `k`, length `length`, one step with flow `qw` at
    // velocity `vw`; a capacity of 1 m3/s; no air space.
    void pipe(std::string_view k, double length, double qw, double vw) {
        network(1, 0, 1);
        kind(0, k);
        model::PipeLayout[0].Length = length;
        model::PipeLayout[0].Qfull = 1;
        model::WaterHydraulics[0][0].Qw = qw;
        model::WaterHydraulics[0][0].Vw = vw;
        // Primes dx the way the run preparation divides the pipe; the gravity test below relies on
        // 10 m coming out as reaches of 10/11 m.
        model::PipeFlowPar[0][0].dx = engine::reachLength(length, model::DxDefault, 1);
    }
    // Every test runs the whole preparation through this call, using whatever hooks it has put in
    // services.
    void prepare() { engine::CalcReachSteps(run, services); }
    const model::PipeFlowParType& reach() const { return model::PipeFlowPar[0][0]; }

    engine::ReachStepServices services;
};

TEST_F(ReachPreparation, APressureMainTakesReachesOfTheDefaultLength) {
    pipe("P", 100, 0.1, 1);
    model::PipeFlowPar[0][0].dtGas = 5;
    prepare();
    // At 1 m/s the reach takes under a second, well within 60 s, so dx stays as primed and dt is
    // dx / v converted to days.
    EXPECT_DOUBLE_EQ(reach().dx, 100.0 / 101);
    EXPECT_DOUBLE_EQ(reach().dt, 100.0 / 101 / kSecondsPerDay);
    // A pressure main has no air space, so the dtGas of 5 set beforehand is cleared to 0.
    EXPECT_EQ(reach().dtGas, 0);
}

TEST_F(ReachPreparation, ASlowPressureMainTakesTheLongestStepAndTheReachTravelledInIt) {
    pipe("P", 100, 0.1, 0.01);
    model::GasWater[0].resize(2);
    prepare();
    // At 0.01 m/s a 1 m reach would take 100 s, more than 60 s, so dt is capped at 60 s and the
    // water travels 0.6 m in it; 100 / 0.6 = 166.7 rounds up to 167 equal reaches.
    EXPECT_DOUBLE_EQ(reach().dt, 60 / kSecondsPerDay);
    EXPECT_DOUBLE_EQ(reach().dx, 100.0 / 167); // 0.6 m, divided evenly into the length
    // The profile row is resized from two points to the cell count for the new reach.
    EXPECT_EQ(model::GasWater[0].size(), engine::profileCellCount(100, 100.0 / 167));
}

TEST_F(ReachPreparation, AReachIsNeverShorterThanFiveCentimetres) {
    pipe("P", 100, 0.1, 0.00005); // travels 3 mm in the longest step
    prepare();
    // 0.00005 m/s x 60 s = 3 mm, which is below the 5 cm floor; dt then follows from the reach:
    // 0.05 / 0.00005 = 1000 s.
    EXPECT_EQ(reach().dx, 0.05);
    EXPECT_DOUBLE_EQ(reach().dt, 0.05 / (0.00005 * kSecondsPerDay));
}

TEST_F(ReachPreparation, ADrawnDefaultReachOfZeroOrLessGivesQuarterLengths) {
    for (double drawn : {0.0, -3.0}) {
        SCOPED_TRACE(drawn);
        pipe("P", 100, 0.1, 1);
        model::DxDefault = drawn;
        prepare();
        // The 100 m pipe is split into quarters of 25 m, and dt stays finite even when the default
        // reach is not positive.
        EXPECT_EQ(reach().dx, 25);
        EXPECT_TRUE(std::isfinite(reach().dt));
    }
    // No velocity and a stored default reach of 0: a quarter of the length too.
    pipe("P", 100, 0.1, 0);
    // pipe() primed dx with the DxDefault of -3 left from the loop; here the stored mean is 0 as
    // well.
    entry(kDefaultDxEntry).Mean = 0;
    prepare();
    EXPECT_EQ(reach().dx, 25);
    // With a velocity of 0, dt comes out as the 60 s longest step.
    EXPECT_DOUBLE_EQ(reach().dt, 60 / kSecondsPerDay);
}

TEST_F(ReachPreparation, APipeShorterThanTheDefaultReachTakesQuarters) {
    pipe("P", 0.8, 0.1, 1);
    prepare();
    // 0.8 m is shorter than the 1 m default, so the pipe gets four reaches of 0.2 m.
    EXPECT_DOUBLE_EQ(reach().dx, 0.2);
}

TEST_F(ReachPreparation, APartlyFullGravityPipeTakesItsAirStepFromTheAirVelocity) {
    pipe("G", 10, 0.1, 0.5);
    model::GasHydraulics[0][0].vg = -0.25;
    prepare();
    const double dx = 10.0 / 11; // as the run preparation divided the pipe
    EXPECT_EQ(reach().dx, dx);
    // The water step comes from 0.5 m/s, and the air step from the magnitude of vg = -0.25, so a
    // reversed air flow still gives a positive step.
    EXPECT_DOUBLE_EQ(reach().dt, dx / (0.5 * kSecondsPerDay));
    EXPECT_DOUBLE_EQ(reach().dtGas, dx / (0.25 * kSecondsPerDay));
    model::GasHydraulics[0][0].vg = 0;
    prepare();
    // With still air, the air step falls back to the water step.
    EXPECT_EQ(reach().dtGas, reach().dt);
}

TEST_F(ReachPreparation, TreatmentElementsAndGravityPipesWithoutCapacityGetATimeStep) {
    for (const char* k : {"T", "G"}) {
        SCOPED_TRACE(k);
        pipe(k, 10, 0.1, 0.5);
        model::PipeLayout[0].Qfull = 0;
        prepare();
        // 10/11 m at 0.5 m/s, converted to days; without a capacity there is no separate air step.
        EXPECT_DOUBLE_EQ(reach().dt, 10.0 / 11 / (0.5 * kSecondsPerDay));
        EXPECT_DOUBLE_EQ(reach().dtGas, reach().dt);
    }
    // Without water they keep what they had.
    pipe("T", 10, 0, 0);
    model::PipeFlowPar[0][0].dt = 0.25;
    prepare();
    // Qw and Vw of 0 leave the preset dt of 0.25 untouched.
    EXPECT_EQ(reach().dt, 0.25);
}

TEST_F(ReachPreparation, AChamberStepsByTheChamberStep) {
    for (double qw : {0.0, 0.1, 2.0}) {
        pipe("C", 3, qw, 0.2);
        model::ParSetRecord.dtChamber = 1.0 / kSecondsPerDay;
        prepare();
        // Whether the chamber is empty, part full or over capacity, both steps equal dtChamber.
        EXPECT_EQ(reach().dt, 1.0 / kSecondsPerDay);
        EXPECT_EQ(reach().dtGas, 1.0 / kSecondsPerDay);
    }
}

TEST_F(ReachPreparation, AGravityPipeAtCapacityIsTreatedAsFull) {
    pipe("G", 10, 1, 0.5);
    model::GasHydraulics[0][0].vg = 0.25;
    prepare();
    // Qw equal to a Qfull of 1 counts as full: there is no air step despite the moving air, and dx
    // stays as primed.
    EXPECT_EQ(reach().dtGas, 0);
    EXPECT_DOUBLE_EQ(reach().dx, 10.0 / 11);
}

// ---- Oxygen transfer ---------------------------------------------------------------------

class OxygenTransfer : public ReachPreparation {
protected:
    // A gravity pipe with air space: depth 0.2 m (Aw 0.1, Br 0.5), slope s,
    // velocity vw.
    void channel(double slope, double vw) {
        pipe("G", 10, 0.1, vw);
        model::PipeLayout[0].Slope = slope;
        auto& w = model::WaterHydraulics[0][0];
        // Aw / Br = 0.1 / 0.5 gives the 0.2 m mean depth that the formula below uses; the y_n of
        // 0.25 is what the drop factor receives.
        w.Aw = 0.1;
        w.Br = 0.5;
        w.y_n = 0.25;
        model::GasHydraulics[0][0].Ag = 0.05;
    }
    static double reaeration(double slope, double vw) {
        const double dm = 0.2;
        // Froude number on the mean depth: for vw 0.6 it is 0.6 / sqrt(1.96), about 0.43.
        const double fr = vw / std::sqrt(9.8 * dm);
        // For slope 0.002 and vw 0.6 this gives 1.037 x 20.64 x 0.0012^0.375 / 0.2, about 8.6.
        return (1 + 0.2 * fr * fr) * 20.64 * std::pow(slope * vw, 0.375) / dm;
    }
};

TEST_F(OxygenTransfer, FollowsTheReaerationFormulaWhereTheStepTakesUpLittle) {
    channel(0.002, 0.6);
    prepare();
    // The uptake in one step stays within 0.5 g/m3, so the cap does not alter the value compared
    // next.
    ASSERT_LE(reach().KLa_O2 * run.temperature.SOsat * reach().dt, 0.5);
    EXPECT_NEAR(reach().KLa_O2, reaeration(0.002, 0.6), 1e-12 * reaeration(0.002, 0.6));
}

TEST_F(OxygenTransfer, IsZeroOnAnAdverseSlopeOrWithoutAirSpace) {
    channel(-0.001, 0.6);
    prepare();
    // An adverse slope of -0.001 gives no transfer at all.
    EXPECT_EQ(reach().KLa_O2, 0);
    channel(0.002, 0.6);
    model::GasHydraulics[0][0].Ag = 0;
    prepare();
    // With an Ag of 0 there is no air space, and the transfer is 0.
    EXPECT_EQ(reach().KLa_O2, 0);
}

TEST_F(OxygenTransfer, IsCappedAtTheUptakeOfADropAsHighAsTheReachFalls) {
    // A slow, steep reach: one step takes up more than 0.5 g/m3.
    channel(0.5, 0.0005);
    std::vector<double> calls;
    services.DropTransferFactor = [&](double height, double flow, double tail, std::uint32_t p) {
        // Keeps the arguments of the last call the preparation makes.
        calls = {height, flow, tail, static_cast<double>(p)};
        return 1.05;
    };
    prepare();
    const double sat = run.temperature.SOsat;
    const double dt = reach().dt;
    // For a deficit ratio r the capped uptake is sat - sat / r; with r = 1.05 that is sat x 0.05 /
    // 1.05, about 4.8% of saturation.
    const double b = sat - sat / 1.05;
    // Both checks make sure the uncapped formula exceeds the 0.5 limit and the ratio cap, so the
    // value seen is the cap.
    ASSERT_GT(reaeration(0.5, 0.0005) * sat * dt, 0.5);
    ASSERT_GT(reaeration(0.5, 0.0005) * sat * dt, b);
    ASSERT_EQ(calls.size(), 4u);
    // The drop height is the fall over one reach, dx x the slope of 0.5; the next arguments are
    // the flow Qw and the y_n of 0.25.
    EXPECT_DOUBLE_EQ(calls[0], reach().dx * 0.5);
    EXPECT_EQ(calls[1], 0.1);
    EXPECT_EQ(calls[2], 0.25);
    EXPECT_EQ(calls[3], 0);
    // KLa is set so that KLa x sat x dt equals the capped uptake b.
    EXPECT_DOUBLE_EQ(reach().KLa_O2, b / (sat * dt));

    // No deficit ratio: the step takes up 0.5 g/m3.
    services.DropTransferFactor = [](double, double, double, std::uint32_t) { return 0.0; };
    prepare();
    EXPECT_DOUBLE_EQ(reach().KLa_O2, 0.5 / (sat * dt));

    // The cap needs the hydraulics' drop factor.
    services.DropTransferFactor = nullptr;
    EXPECT_THROW(prepare(), std::logic_error);
}

// ---- Flags and what follows the loops ------------------------------------------------------

TEST_F(ReachPreparation, AirFlowingUpstreamMarksTheStepForTheBackwardPass) {
    // Two pipes of three steps each; only pipe 1, step 2 has a negative air flow.
    network(2, 0, 3);
    model::GasHydraulics[1][2].Qg = -0.01;
    model::GasHydraulics[0][1].Qg = 0.01;
    int airBalances = 0, waterBalances = 0;
    services.NodeAirBalance = [&] { ++airBalances; };
    services.NodeWaterBalance = [&] { ++waterBalances; };
    run.flags.WetWellMode = true;
    prepare();
    EXPECT_TRUE(run.flags.BackwardGasPass);
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(bool(model::backwardGasSteps[i][j]), i == 1 && j == 2);
    // With two pipes, each node balance hook still runs only once in the preparation.
    EXPECT_EQ(airBalances, 1);
    EXPECT_EQ(waterBalances, 1);
    // MaxDtDays holds the 60 s longest step in days, and the WetWellMode set beforehand is off
    // afterwards.
    EXPECT_DOUBLE_EQ(run.scalars.MaxDtDays, 60 / kSecondsPerDay);
    EXPECT_FALSE(run.flags.WetWellMode);

    // The next run's allocation clears them.
    model::StepCorrosionMax.assign(1, 1);
    model::PipeResults[0].QgMod = true;
    model::PipeResults[1].CalcDone = true;
    engine::AllocateRunResults(run);
    EXPECT_FALSE(run.flags.BackwardGasPass);
    EXPECT_FALSE(model::backwardGasSteps[1][2]);
    EXPECT_EQ(model::StepCorrosionMax.size(), 2u);
    EXPECT_EQ(model::StepCorrosionMax.columns(), 3u);
    EXPECT_EQ(model::WallShear.columns(), 3u);
    // Each pipe's reference velocity starts at -1.
    EXPECT_EQ(model::PipeRefVelocity, (std::vector<double>{-1.0, -1.0}));
    EXPECT_FALSE(model::PipeResults[0].QgMod);
    EXPECT_FALSE(model::PipeResults[1].CalcDone);
}

// Side by side the reaches come out as one pipe after the other gives them:
// every reach, every profile row's size, every backward-pass mark and the
// run's switch, on hundreds of pipes of every kind; and the missing drop cap
// fails both ways.
TEST_F(ReachPreparation, SideBySideEveryReachIsTheOneOfOnePipeAfterTheOther) {
    // Moduli of 11, 13, 17 and 19 give zero capacity, zero flow, zero velocity and reversed air to
    // scattered pipes, so these cases occur among ordinary ones.
    constexpr std::uint32_t kManyPipes = 300, kManySteps = 4;
    network(kManyPipes, 0, kManySteps);
    // The five kinds repeat in turn with gravity twice, so 120 of the 300 pipes are gravity pipes.
    const char* kinds[] = {"G", "P", "C", "T", "G"};
    for (std::uint32_t i = 0; i < kManyPipes; ++i) {
        kind(i, kinds[i % 5]);
        auto& l = model::PipeLayout[i];
        l.Length = 5.0 + static_cast<double>(i % 37) * 3.3;
        // Slopes run from -0.001 to 0.007, so some reaches are adverse.
        l.Slope = 0.001 * static_cast<double>(i % 9) - 0.001;
        l.Qfull = i % 11 == 0 ? 0 : 0.05 + 0.01 * static_cast<double>(i % 5);
        for (std::uint32_t j = 0; j < kManySteps; ++j) {
            auto& w = model::WaterHydraulics[i][j];
            w.Qw = (i + j) % 13 == 0 ? 0 : 0.01 * static_cast<double>((i * 7 + j) % 10);
            w.Vw = (i + j) % 17 == 0 ? 0 : 0.002 * static_cast<double>((i * 3 + j) % 400);
            w.Aw = 0.02 + 0.001 * static_cast<double>(j);
            w.Br = 0.3;
            w.y_n = 0.1;
            auto& g = model::GasHydraulics[i][j];
            g.Ag = i % 4 == 0 ? 0 : 0.05;
            g.Qg = (i + 2 * j) % 19 == 0 ? -0.002 : 0.003;
            g.vg = 0.1 * g.Qg / 0.05;
            model::PipeFlowPar[i][j].dx = engine::reachLength(l.Length, model::DxDefault, 1);
        }
    }
    // Steep slow channels, whose reaches take up enough oxygen for the drop cap.
    for (std::uint32_t i = 5; i < kManyPipes; i += 25) {
        model::PipeLayout[i].Slope = 1.0;
        for (std::uint32_t j = 0; j < kManySteps; ++j) {
            model::WaterHydraulics[i][j].Qw = 0.02;
            model::WaterHydraulics[i][j].Vw = 0.01;
            model::GasHydraulics[i][j].Ag = 0.05;
        }
    }
    // The factor depends on its arguments, so a call made with another reach's height or flow
    // would change the result.
    services.DropTransferFactor = [](double h, double q, double, std::uint32_t) { return 1 + h + q; };
    // Both runs start from these copies, because the preparation writes into PipeFlowPar and
    // GasWater.
    const auto start = model::PipeFlowPar;
    const auto startProfiles = model::GasWater;
    struct Outcome {
        model::PipeStepArray<model::PipeFlowParType> reaches;
        model::PipeStepArray<base::DelphiBool> marks;
        std::vector<std::size_t> cells;
        bool backward = false;
    };
    const auto outcome = [&](bool sideBySide) {
        model::PipeFlowPar = start;
        model::GasWater = startProfiles;
        model::backwardGasSteps.assign(kManyPipes, kManySteps);
        run.flags.BackwardGasPass = false;
        // The run with a default SideBySide is the serial one; sideBySideOnThreads(4, nullptr)
        // spreads the pipes over threads.
        services.sideBySide = sideBySide ? engine::sideBySideOnThreads(4, nullptr) : engine::SideBySide{};
        prepare();
        Outcome o{model::PipeFlowPar, model::backwardGasSteps, {}, run.flags.BackwardGasPass};
        for (const auto& row : model::GasWater) o.cells.push_back(row.size());
        return o;
    };
    const Outcome serial = outcome(false);
    const Outcome parallel = outcome(true);
    // At least one reversed air flow must be found, or the flag comparison would prove nothing.
    ASSERT_TRUE(serial.backward);
    EXPECT_EQ(parallel.backward, serial.backward);
    // Compares raw bytes, so equality is bit for bit, which is stricter than comparing values with
    // ==.
    const auto bytes = [](const auto& a) {
        const auto all = a.all();
        return std::string(reinterpret_cast<const char*>(all.data()), all.size_bytes());
    };
    EXPECT_TRUE(bytes(parallel.reaches) == bytes(serial.reaches));
    EXPECT_TRUE(bytes(parallel.marks) == bytes(serial.marks));
    EXPECT_EQ(parallel.cells, serial.cells);
    // Guards that the preparation changed the reaches at all.
    EXPECT_TRUE(bytes(serial.reaches) != bytes(start)) << "nothing prepared";

    services.DropTransferFactor = nullptr;
    for (const bool sideBySide : {false, true}) {
        model::PipeFlowPar = start;
        services.sideBySide = sideBySide ? engine::sideBySideOnThreads(4, nullptr) : engine::SideBySide{};
        // Without the drop factor both runs must throw, the parallel one included.
        EXPECT_THROW(prepare(), std::logic_error) << sideBySide;
    }
}

// ---- The end of the reach loop ------------------------------------------------------------

struct EndCase {
    const char* name;
    const char* kind;
    bool restricted;
    // The walk's distance in m and travel time in s so far, loaded into run.clocks before
    // reachEnds is called.
    double distance, travelTime;
    bool ends;
    double processTime = 0; // the water time the process steps simulated
};

// Prints only the name, so gtest messages name the case instead of dumping its bytes.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ReachEnd : public ReachPreparation, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ReachEnd, FollowsThePipeKind) {
    const EndCase& c = GetParam();
    pipe(c.kind, 10, 0.1, 0.5);
    model::WaterHydraulics[0][0].RestrictionAffected = c.restricted;
    // A residence time of 20 s ends a pressure main; with dt at 2 s and a BreakOutAfterResTime of
    // 1000 s, every kind has a time limit.
    model::WaterHydraulics[0][0].ResidenceTimeW = 20;
    model::PipeFlowPar[0][0].dt = 2 / kSecondsPerDay;
    model::ParSetRecord.BreakOutAfterResTime = 1000;
    run.clocks.ReachDistance = c.distance;
    run.clocks.ReachTravelTime = c.travelTime;
    run.clocks.ReachProcessTime = c.processTime;
    EXPECT_EQ(engine::reachEnds(run, 0, 0, 0), c.ends);
}

// The cases sit on either side of each limit: 9.99 m runs on while 9.9995 m of the 10 m ends, and
// 19.99 s runs on while 19.9995 s of the 20 s residence ends. Restricted and chamber steps end
// after one pass, a pressure main is not stopped by a distance of 50 m, and breakout ends on a
// travel time past 1000 s or a process time of 1000 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReachEnd,
    ::testing::Values(EndCase{"gravityShort", "G", false, 9.99, 5, false},
                      EndCase{"gravityAtLength", "G", false, 9.9995, 5, true},
                      EndCase{"restrictedOnePass", "G", true, 1, 1, true},
                      EndCase{"chamberOnePass", "C", false, 1, 1, true},
                      EndCase{"pressureMainBeforeResidence", "P", false, 50, 19.99, false},
                      EndCase{"pressureMainAtResidence", "P", false, 0, 19.9995, true},
                      EndCase{"treatmentShort", "T", false, 9, 5, false},
                      EndCase{"treatmentAtLength", "T", false, 10, 5, true},
                      EndCase{"breakOut", "G", false, 1, 1000.5, true},
                      EndCase{"breakOutOnBackwaterTime", "G", false, 1, 5, true, 1000}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ReachPreparation, AReachThatCannotAdvanceEndsAtOnce) {
    pipe("T", 10, 0.1, 0.5);
    model::PipeFlowPar[0][0].dx = 0;
    model::ParSetRecord.BreakOutAfterResTime = 1000;
    // With a dx of 0 a treatment element cannot advance, and reachEnds returns true at once.
    EXPECT_TRUE(engine::reachEnds(run, 0, 0, 0));
    pipe("P", 10, 0.1, 0.5);
    model::WaterHydraulics[0][0].ResidenceTimeW = 20;
    model::PipeFlowPar[0][0].dt = 0;
    model::ParSetRecord.BreakOutAfterResTime = 1000;
    // A dt of 0 ends a pressure main too, although the 20 s residence time has not been reached.
    EXPECT_TRUE(engine::reachEnds(run, 0, 0, 0));
}

TEST_F(ReachPreparation, WithFlowVariationAReachEndsWithinTheStepAndStampsItsArrival) {
    pipe("G", 1000, 0.1, 0.5);
    model::ProjectSetupRecord.FlowVariation = true;
    model::ParSetRecord.BreakOutAfterResTime = 100000;
    model::PipeFlowPar[0][0].dt = 100 / kSecondsPerDay;
    run.clocks.ReachDistance = 10;
    run.clocks.ReachTravelTime = 3500;
    // Half a second more of travel time flips the result, and only the call that ends the walk
    // stamps VarParEnd.
    EXPECT_FALSE(engine::reachEnds(run, 0, 0, 7100));
    EXPECT_EQ(model::VarParEnd[0][0].TimeW, 0);
    run.clocks.ReachTravelTime = 3500.5;
    EXPECT_TRUE(engine::reachEnds(run, 0, 0, 7100.5));
    // The stamp is the fourth argument, written for both water and gas.
    EXPECT_EQ(model::VarParEnd[0][0].TimeW, 7100.5);
    EXPECT_EQ(model::VarParEnd[0][0].TimeG, 7100.5);
}

// A slow pipe whose every reach takes the longest process step: with the
// factory 60 s, 59 reaches are exactly the hour of the step less one reach,
// a tie that the loop decides as exact arithmetic does (not yet past it: 60
// reaches), whichever way the last digit of the longest step falls. The
// travel time is summed reach by reach as the driver sums it.
TEST_F(ReachPreparation, ReachesOfTheLongestStepFillTheFlowVariationStepWhateverItsLastDigit) {
    for (const double maxdt : {60.0, std::nextafter(60.0, 61.0), std::nextafter(60.0, 59.0),
                               std::nextafter(std::nextafter(60.0, 61.0), 61.0)}) {
        pipe("P", 1000, 0.001, 0.01);
        model::ProjectSetupRecord.FlowVariation = true;
        model::ProjectSetupRecord.TimeStepSec = 3600;
        model::ParSetRecord.BreakOutAfterResTime = 604800;
        model::WaterHydraulics[0][0].ResidenceTimeW = 100000;
        // dt is held in days, so dividing by 86400 is where the last digit can round either way.
        model::PipeFlowPar[0][0].dt = maxdt / kSecondsPerDay;
        run.clocks.ReachTravelTime = 0;
        run.clocks.ReachProcessTime = 0;
        int reaches = 0;
        bool ends = false;
        // The cap of 100 bounds the loop in case reachEnds never returns true.
        while (!ends && reaches < 100) {
            ++reaches;
            // Travel time and process time grow by the same step, as the driver adds them.
            run.clocks.ReachTravelTime += model::PipeFlowPar[0][0].dt * kSecondsPerDay;
            run.clocks.ReachProcessTime += model::PipeFlowPar[0][0].dt * kSecondsPerDay;
            // reachEnds gets the travel time so far as its arrival stamp.
            ends = engine::reachEnds(run, 0, 0, run.clocks.ReachTravelTime);
        }
        EXPECT_EQ(reaches, 60) << "maxdt " << maxdt;
    }
}

// The longest travel time simulated (factory seven days, 10080 reaches of
// 60 s) is a tie too: the reach that reaches it ends the loop, whichever way
// the last digit of the step falls.
TEST_F(ReachPreparation, TheReachThatReachesTheLongestTravelTimeEndsTheLoopWhateverItsLastDigit) {
    for (const double maxdt : {60.0, std::nextafter(60.0, 61.0), std::nextafter(60.0, 59.0)}) {
        pipe("P", 1e6, 0.001, 0.001);
        model::ParSetRecord.BreakOutAfterResTime = 604800;
        // A 1e6 m pipe and a residence time of 1e9 s keep length and residence from ending the
        // walk first, so the 604800 s breakout is what ends it.
        model::WaterHydraulics[0][0].ResidenceTimeW = 1e9;
        model::PipeFlowPar[0][0].dt = maxdt / kSecondsPerDay;
        run.clocks.ReachTravelTime = 0;
        run.clocks.ReachProcessTime = 0;
        int reaches = 0;
        bool ends = false;
        // The cap of 20000 bounds the loop well past the expected 10080 reaches.
        while (!ends && reaches < 20000) {
            ++reaches;
            run.clocks.ReachTravelTime += model::PipeFlowPar[0][0].dt * kSecondsPerDay;
            run.clocks.ReachProcessTime += model::PipeFlowPar[0][0].dt * kSecondsPerDay;
            ends = engine::reachEnds(run, 0, 0, 0);
        }
        EXPECT_EQ(reaches, 10080) << "maxdt " << maxdt;
    }
}

} // namespace
