/*
 * Tests the air-flow calculation above the water. An explicit friction factor is checked against
 * an iterated Colebrook-White reference, and a closed-form root is checked for the balance of
 * water-surface drag against wall friction. PipeAirFlow fills GasHydraulics and the arrival time
 * in VarParEnd for one pipe and step from the water geometry; goose-neck, loaded-flow and
 * loaded-velocity overrides apply in that order. BackwaterAirFlow is driven through a fake profile
 * function that writes BWsegments, which the pass averages. The fixtures size the global model
 * arrays through AirModel and set model globals directly, so each test depends on SetUp's order.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "AirModel.h"
#include "engine/hydraulics/AirFlow.h"
#include "engine/numerics/Numerics.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"

using namespace corvane;
using engine::AirConstants;
using engine::AirSpace;
using corvane::testing::circleSection;

namespace {

// Kinematic viscosity as a linear function of temperature at 20 degrees: 9.214e-8 * 20 + 1.318e-5
// = 1.50228e-5.
constexpr double kNu20 = 9.214e-8 * 20.0 + 1.318e-5; // air at 20 degrees C

// The friction factor of the Colebrook-White equation, solved by iteration.
double colebrook(double relativeRoughness, double Re) {
    // Fixed-point iteration of 1/sqrt(lambda) = -2 log10(k/3.7D + 2.51/(Re sqrt(lambda))),
    // starting at 0.02. It runs a fixed 200 passes with no tolerance test.
    double x = 0.02;
    for (int i = 0; i < 200; ++i)
        x = std::pow(-2.0 * std::log10(relativeRoughness / 3.7 + 2.51 / (Re * std::sqrt(x))), -2.0);
    return x;
}

// How far a velocity is from solving the drag balance, relative to the drag,
// with the friction factor taken at the velocity's own Reynolds number.
double dragBalanceResidual(const AirSpace& s, const AirConstants& a, double vg) {
    // R is the hydraulic radius of the air space. The Reynolds number is taken as vg * R / nu,
    // with 4R as the hydraulic diameter.
    const double R = s.Ag / s.PeriC;
    const double lambda = engine::airFrictionFactor(a.k, 4.0 * R, vg * R / a.nu);
    // The drag acts over the surface width Br and the wall friction over the wall perimeter PeriC;
    // at the right velocity the two are equal.
    const double drag = a.CDrag * s.Br * (s.Vw - vg) * (s.Vw - vg);
    const double friction = lambda / 4.0 * s.PeriC * vg * vg;
    return std::fabs(drag - friction) / drag;
}

} // namespace

// ---- The friction factor and the root ---------------------------------------------

TEST(AirFrictionFactor, AgreesWithColebrookWithinTheExplicitFormulasAccuracy) {
    // The explicit formula approximates the Colebrook-White equation within
    // about 3 % over its range (the most near its lowest Reynolds numbers).
    for (const double rel : {1e-5, 1e-4, 1e-3, 1e-2})
        for (const double Re : {5e3, 2e4, 1e5, 1e6, 1e7}) {
            const double Dh = 0.4;
            // The roughness is given as rel * Dh, so rel is the relative roughness Colebrook
            // expects. The tolerance is 3 % of the reference.
            const double lambda = engine::airFrictionFactor(rel * Dh, Dh, Re);
            EXPECT_NEAR(lambda, colebrook(rel, Re), 0.03 * colebrook(rel, Re)) << rel << " " << Re;
        }
}

TEST(AirFrictionFactor, RaisesLowReynoldsNumbersAndReportsUnboundedFriction) {
    // The value at the floor is the reference for every Reynolds number below it, NaN included.
    const double atFloor = engine::airFrictionFactor(1e-4, 0.2, engine::kMinAirReynolds);
    // Below the floor, 0 and a velocity of nothing included, the floor's value.
    for (const double Re : {9.99, 7.0, 1.0, 0.0, -5.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(engine::airFrictionFactor(1e-4, 0.2, Re), atFloor) << Re;
    EXPECT_TRUE(std::isfinite(atFloor));
    // Re 20 lies above the floor, and the factor falls as Re grows, so the floor's value is
    // larger.
    EXPECT_GT(atFloor, engine::airFrictionFactor(1e-4, 0.2, 20.0));
    // Roughness at least 3.7 hydraulic diameters: the formula has no value.
    EXPECT_EQ(engine::airFrictionFactor(0.74, 0.2, 1e5), std::numeric_limits<double>::infinity());
    EXPECT_EQ(engine::airFrictionFactor(1e-3, 0.0, 1e5), std::numeric_limits<double>::infinity());
    // A negative roughness counts as a smooth wall.
    EXPECT_EQ(engine::airFrictionFactor(-1e-3, 0.2, 1e5), engine::airFrictionFactor(0.0, 0.2, 1e5));
}

TEST(DragBalanceRoot, IsTheRootBetweenZeroAndTheWaterVelocityAlsoWhereAIsZero) {
    const double Vw = 1.3, CDrag = 0.00755, Br = 0.5, PeriC = 1.2;
    // The fourth lambda, 4 * 0.00755 * 0.5 / 1.2 = 0.012583, makes A zero. Lambda 20 gives A = 1 -
    // 20 * 1.2 / 0.0151 = -1588.4, which is still a root inside (0, Vw).
    for (const double lambda : {0.001, 0.01, 0.05, 4.0 * CDrag * Br / PeriC, 0.5, 20.0}) {
        // Dividing CDrag Br (Vw - vg)^2 = lambda/4 PeriC vg^2 by CDrag Br gives the quadratic
        // below with this A.
        const double A = 1.0 - lambda * PeriC / (4.0 * CDrag * Br);
        const double vg = engine::dragBalanceRoot(Vw, lambda, PeriC, Br, CDrag);
        EXPECT_GT(vg, 0.0);
        EXPECT_LT(vg, Vw);
        // A vg^2 - 2 Vw vg + Vw^2 = 0.
        EXPECT_NEAR(A * vg * vg - 2.0 * Vw * vg + Vw * Vw, 0.0, 1e-12) << lambda;
        if (std::fabs(A) < 1e-9) {
            // The textbook form divides by A; the root is Vw / 2 there.
            EXPECT_NEAR(vg, Vw / 2.0, 1e-12);
        } else {
            // Subtracting two nearly equal terms loses digits when A is small, so the comparison
            // is relative to Vw.
            const double textbook = (2.0 * Vw - std::sqrt(4.0 * Vw * Vw - 4.0 * A * Vw * Vw)) / (2.0 * A);
            EXPECT_NEAR(vg, textbook, 1e-9 * Vw) << lambda;
        }
    }
    // No water velocity, no surface width, no drag coefficient or infinite friction each give no
    // air motion.
    EXPECT_EQ(engine::dragBalanceRoot(0.0, 0.02, PeriC, Br, CDrag), 0.0);
    EXPECT_EQ(engine::dragBalanceRoot(Vw, 0.02, PeriC, 0.0, CDrag), 0.0);
    EXPECT_EQ(engine::dragBalanceRoot(Vw, 0.02, PeriC, Br, 0.0), 0.0);
    EXPECT_EQ(engine::dragBalanceRoot(Vw, std::numeric_limits<double>::infinity(), PeriC, Br, CDrag), 0.0);
    // No wall above the water: the air moves with the water.
    EXPECT_EQ(engine::dragBalanceRoot(Vw, 0.02, 0.0, Br, CDrag), Vw);
}

// ---- PipeAirFlow -------------------------------------------------------------------

class PipeAirFlowModel : public corvane::testing::AirModel {
protected:
    // A pipe 0.6 across and 80 long; the residence times below are 80 / vg.
    static constexpr double kD = 0.6, kLength = 80.0;

    void SetUp() override {
        AirModel::SetUp();
        sizeModel(1, 0, 3);
        model::PipeLayout[0].Length = kLength;
        // The clock that arrival times start from: TimeG = 7200 + 80 / vg.
        model::ProjectSetupRecord.CurrentTime = 7200.0;
    }
    // Step `step` of the pipe flowing at velocity Vw, filled to h/D.
    static void setFlow(std::uint32_t step, double Vw, double filling) {
        // Water and air geometry of a circular section filled to filling * kD.
        const corvane::testing::CircleSection c = circleSection(kD, filling * kD);
        model::WaterHydraulicsType& w = model::WaterHydraulics[0][step];
        w.Vw = Vw;
        w.Aw = c.Aw;
        // The water flow is kept equal to Vw * Aw so that a test sees a flow whenever it sets a
        // velocity.
        w.Qw = Vw * c.Aw;
        w.Br = c.Br;
        w.PeriW = c.PeriW;
        model::GasHydraulicsType& g = model::GasHydraulics[0][step];
        g.Ag = c.Ag;
        g.PeriC = c.PeriC;
    }
    static AirSpace space(std::uint32_t step) {
        const auto& w = model::WaterHydraulics[0][step];
        const auto& g = model::GasHydraulics[0][step];
        // AirSpace is filled in the order Vw, Br, Ag, PeriC.
        return {w.Vw, w.Br, g.Ag, g.PeriC};
    }
    // AirConstants is filled in the order roughness, drag coefficient, viscosity. The roughness is
    // read from the global at call time, so tests set kFric first.
    static AirConstants air() { return {model::kFric, model::CDrag, kNu20}; }
};

struct DragCase {
    double Vw, filling, k;
};
// Gives readable parameter names in gtest's output.
void PrintTo(const DragCase& c, std::ostream* os) { *os << "Vw " << c.Vw << " h/D " << c.filling << " k " << c.k; }

class PipeAirFlowDrag : public PipeAirFlowModel, public ::testing::WithParamInterface<DragCase> {};

TEST_P(PipeAirFlowDrag, SolvesTheDragBalanceAndStampsTheAirsArrival) {
    const DragCase c = GetParam();
    model::kFric = c.k;
    setFlow(1, c.Vw, c.filling);

    // Flags are cleared first so that only failures raised by this call are seen.
    engine::clearArithmeticFlags();
    engine::PipeAirFlow(0, 1);
    EXPECT_FALSE(engine::arithmeticFailed());

    const model::GasHydraulicsType& g = model::GasHydraulics[0][1];
    EXPECT_GT(g.vg, 0.0);
    EXPECT_LT(g.vg, c.Vw);
    // The velocity must satisfy the drag balance to 0.1 % at its own Reynolds number.
    EXPECT_LT(dragBalanceResidual(space(1), air(), g.vg), 1e-3);
    EXPECT_DOUBLE_EQ(g.Qg, g.vg * g.Ag);
    EXPECT_DOUBLE_EQ(g.ResidenceTimeG, kLength / g.vg);
    EXPECT_DOUBLE_EQ(model::VarParEnd[0][1].TimeG, 7200.0 + kLength / g.vg);
    // Step 3's arrival time must stay at 1e12 while step 1 is computed.
    EXPECT_EQ(model::VarParEnd[0][3].TimeG, 1e12);
    EXPECT_EQ(model::RunWarningsCount, 0u);
}

// 3 velocities x 4 fillings x 3 roughnesses = 36 cases, reused by the settling test.
std::vector<DragCase> dragCases() {
    std::vector<DragCase> cases;
    for (const double Vw : {0.2, 0.8, 2.0})
        for (const double filling : {0.1, 0.3, 0.5, 0.8})
            for (const double k : {1e-4, 1e-3, 1e-2}) cases.push_back({Vw, filling, k});
    return cases;
}
INSTANTIATE_TEST_SUITE_P(VelocitiesFillingsRoughnesses, PipeAirFlowDrag, ::testing::ValuesIn(dragCases()));

TEST_F(PipeAirFlowModel, RougherOrLongerWallsSlowTheAir) {
    // The wall friction grows with the roughness and with the wall above the
    // water against the water surface; as a pipe fills past its middle that
    // wall shrinks faster than the surface narrows.
    auto velocity = [&](double Vw, double filling, double k) {
        model::kFric = k;
        setFlow(0, Vw, filling);
        engine::PipeAirFlow(0, 0);
        return model::GasHydraulics[0][0].vg;
    };
    for (const double Vw : {0.3, 1.5}) {
        EXPECT_GT(velocity(Vw, 0.5, 1e-4), velocity(Vw, 0.5, 1e-3));
        EXPECT_GT(velocity(Vw, 0.5, 1e-3), velocity(Vw, 0.5, 1e-2));
        // At equal water velocity the pipe filled to 0.8 carries faster air than the one filled to
        // 0.3.
        EXPECT_LT(velocity(Vw, 0.3, 1e-3), velocity(Vw, 0.8, 1e-3));
        // A faster water drags the air faster.
        EXPECT_GT(velocity(2.0 * Vw, 0.5, 1e-3), velocity(Vw, 0.5, 1e-3));
    }
}

TEST_F(PipeAirFlowModel, SettlesInAFewPassesAndTheBoundKeepsTheLastVelocity) {
    for (const DragCase& c : dragCases()) {
        model::kFric = c.k;
        setFlow(0, c.Vw, c.filling);
        const engine::DragBalanceResult r = engine::dragBalanceAirVelocity(space(0), air());
        // With the default bound, every case settles within 10 passes.
        EXPECT_TRUE(r.settled);
        EXPECT_LE(r.passes, 10);
        // One pass: the root with the friction factor at the start value.
        const engine::DragBalanceResult one = engine::dragBalanceAirVelocity(space(0), air(), 1);
        EXPECT_FALSE(one.settled);
        const AirSpace s = space(0);
        const double lambda = engine::airFrictionFactor(c.k, 4.0 * s.Ag / s.PeriC, engine::kStartAirReynolds);
        EXPECT_EQ(one.vg, engine::dragBalanceRoot(s.Vw, lambda, s.PeriC, s.Br, model::CDrag));
    }
}

TEST_F(PipeAirFlowModel, WithoutWaterOrFlowingFullTheAirStandsStill) {
    setFlow(0, 1.0, 0.5);
    // Step 0 has no water flow and step 1 flows full; both must leave the air still.
    model::WaterHydraulics[0][0].Qw = 0.0;
    setFlow(1, 1.0, 0.5);
    model::WaterHydraulics[0][1].IsFlowingFull = true;
    for (std::uint32_t step : {0u, 1u}) {
        // A residence time is preset so the reset to 0 is visible.
        model::GasHydraulics[0][step].ResidenceTimeG = 99.0;
        engine::PipeAirFlow(0, step);
        const model::GasHydraulicsType& g = model::GasHydraulics[0][step];
        EXPECT_EQ(g.vg, 0.0);
        EXPECT_EQ(g.Qg, 0.0);
        EXPECT_EQ(g.ResidenceTimeG, 0.0);
        // With no travel the arrival time equals the clock.
        EXPECT_EQ(model::VarParEnd[0][step].TimeG, 7200.0);
        EXPECT_EQ(model::VarParEnd[0][3].TimeG, 1e12);
    }
}

struct GuardCase {
    const char* name;
    double Vw, Br, PeriC, k;
    // Whether the air should move at all, with a velocity between 0 and the water's.
    bool moves; // the air moves (a positive velocity below the water's)
};
void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class PipeAirFlowGuards : public PipeAirFlowModel, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(PipeAirFlowGuards, GiveAFiniteVelocityWithoutArithmeticFailure) {
    const GuardCase c = GetParam();
    setFlow(0, 1.0, 0.5);
    model::WaterHydraulicsType& w = model::WaterHydraulics[0][0];
    w.Vw = c.Vw;
    w.Br = c.Br;
    // Only the velocity, the surface width, the wall perimeter and the roughness are changed; the
    // rest keeps the half-full geometry.
    model::GasHydraulics[0][0].PeriC = c.PeriC;
    model::kFric = c.k;

    engine::clearArithmeticFlags();
    engine::PipeAirFlow(0, 0);
    EXPECT_FALSE(engine::arithmeticFailed());

    const model::GasHydraulicsType& g = model::GasHydraulics[0][0];
    EXPECT_TRUE(std::isfinite(g.vg) && std::isfinite(g.Qg) && std::isfinite(g.ResidenceTimeG));
    if (c.moves) {
        EXPECT_GT(g.vg, 0.0);
        EXPECT_LT(g.vg, c.Vw);
    } else {
        EXPECT_EQ(g.vg, 0.0);
        EXPECT_EQ(g.Qg, 0.0);
        EXPECT_EQ(g.ResidenceTimeG, 0.0);
    }
    EXPECT_EQ(model::RunWarningsCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PipeAirFlowGuards,
    ::testing::Values(GuardCase{"NoSurfaceWidth", 1.0, 0.0, 1.0, 1e-3, false},
                      GuardCase{"NoWaterVelocity", 0.0, 0.6, 1.0, 1e-3, false},
                      GuardCase{"NegativeWaterVelocity", -0.4, 0.6, 1.0, 1e-3, false},
                      GuardCase{"NoWallAboveTheWater", 1.0, 0.6, 0.0, 1e-3, false},
                      GuardCase{"RoughnessBeyondTheAirSpace", 1.0, 0.6, 1.0, 3.0, false},
                      GuardCase{"TrickleBelowTheReynoldsFloor", 1e-5, 0.6, 1.0, 1e-3, true},
                      GuardCase{"SlowWaterNearTheFloor", 5e-3, 0.6, 1.0, 1e-3, true}),
    [](const ::testing::TestParamInfo<GuardCase>& c) { return std::string(c.param.name); });

TEST_F(PipeAirFlowModel, ATrickleSettlesOnTheFrictionFactorOfTheReynoldsFloor) {
    setFlow(0, 1e-5, 0.5);
    engine::PipeAirFlow(0, 0);
    const AirSpace s = space(0);
    // At 1e-5 the velocity falls below the Reynolds floor, so the friction factor is taken at the
    // floor and the result matches that root exactly.
    const double lambda = engine::airFrictionFactor(model::kFric, 4.0 * s.Ag / s.PeriC, engine::kMinAirReynolds);
    EXPECT_EQ(model::GasHydraulics[0][0].vg, engine::dragBalanceRoot(s.Vw, lambda, s.PeriC, s.Br, model::CDrag));
}

struct OverrideCase {
    const char* name;
    bool gooseNeck, bkQg, bkVg;
    // Expected: 'd' the drag-balance value, 'g' from the goose neck, 'q' from
    // the loaded flow, 'v' the loaded velocity.
    char qg, vg;
};
void PrintTo(const OverrideCase& c, std::ostream* os) { *os << c.name; }

class PipeAirFlowOverrides : public PipeAirFlowModel, public ::testing::WithParamInterface<OverrideCase> {};

TEST_P(PipeAirFlowOverrides, ApplyInTheirOrder) {
    const OverrideCase c = GetParam();
    // The loaded flow is negative, an air flow upstream, which makes the velocity negative.
    constexpr double kGoose = 0.031, kBKQg = -0.017, kBKVg = 0.42;
    setFlow(2, 0.9, 0.4);
    const double Ag = model::GasHydraulics[0][2].Ag;
    // The first call, before any override is set, yields the drag values used as the 'd'
    // expectations.
    engine::PipeAirFlow(0, 2);
    const double dragVg = model::GasHydraulics[0][2].vg;
    const double dragQg = model::GasHydraulics[0][2].Qg;

    model::PipeLayout[0].GooseNeckAdded = c.gooseNeck;
    model::PipeLoadedParType& loaded = model::PipeLoadedPar[0][2];
    loaded.GooseNeckQg = kGoose;
    loaded.BKQg = kBKQg;
    loaded.BKQgLoaded = c.bkQg;
    loaded.BKVg = kBKVg;
    loaded.BKVgLoaded = c.bkVg;
    // The second call uses the same step with the overrides set.
    engine::PipeAirFlow(0, 2);

    auto flow = [&](char source) {
        switch (source) {
        case 'g': return kGoose;
        case 'q': return kBKQg;
        default: return dragQg;
        }
    };
    auto velocity = [&](char source) {
        switch (source) {
        case 'g': return kGoose / Ag;
        case 'q': return kBKQg / Ag;
        case 'v': return kBKVg;
        default: return dragVg;
        }
    };
    const model::GasHydraulicsType& g = model::GasHydraulics[0][2];
    EXPECT_DOUBLE_EQ(g.Qg, flow(c.qg));
    EXPECT_DOUBLE_EQ(g.vg, velocity(c.vg));
    // An air flow upstream has no residence time.
    EXPECT_DOUBLE_EQ(g.ResidenceTimeG, g.vg > 0.0 ? kLength / g.vg : 0.0);
    EXPECT_DOUBLE_EQ(model::VarParEnd[0][2].TimeG, 7200.0 + g.ResidenceTimeG);
}

// The goose neck comes first, a loaded flow replaces it, and a loaded velocity then replaces the
// velocity alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, PipeAirFlowOverrides,
    ::testing::Values(OverrideCase{"None", false, false, false, 'd', 'd'},
                      OverrideCase{"GooseNeck", true, false, false, 'g', 'g'},
                      OverrideCase{"LoadedFlow", false, true, false, 'q', 'q'},
                      OverrideCase{"LoadedFlowBeatsGooseNeck", true, true, false, 'q', 'q'},
                      // A loaded velocity changes the velocity only; the flow
                      // stays as the steps before left it.
                      OverrideCase{"LoadedVelocity", false, false, true, 'd', 'v'},
                      OverrideCase{"GooseNeckThenLoadedVelocity", true, false, true, 'g', 'v'},
                      OverrideCase{"LoadedFlowThenLoadedVelocity", false, true, true, 'q', 'v'},
                      OverrideCase{"All", true, true, true, 'q', 'v'}),
    [](const ::testing::TestParamInfo<OverrideCase>& c) { return std::string(c.param.name); });

TEST_F(PipeAirFlowModel, AGooseNeckSuppliesAirToAPipeWithoutWater) {
    setFlow(0, 1.0, 0.5);
    // Even without water flow, the goose neck supplies the flow, and the velocity and residence
    // time follow from the air area.
    model::WaterHydraulics[0][0].Qw = 0.0;
    model::PipeLayout[0].GooseNeckAdded = true;
    model::PipeLoadedPar[0][0].GooseNeckQg = 0.05;
    engine::PipeAirFlow(0, 0);
    const model::GasHydraulicsType& g = model::GasHydraulics[0][0];
    EXPECT_EQ(g.Qg, 0.05);
    EXPECT_DOUBLE_EQ(g.vg, 0.05 / g.Ag);
    EXPECT_DOUBLE_EQ(g.ResidenceTimeG, kLength * g.Ag / 0.05);
}

TEST_F(PipeAirFlowModel, AStepWithoutLoadedEntriesHasNoOverrides) {
    setFlow(0, 1.0, 0.5);
    engine::PipeAirFlow(0, 0);
    const double vg = model::GasHydraulics[0][0].vg;
    // With the loaded table emptied, the step still computes and gives the unchanged drag
    // velocity.
    model::PipeLoadedPar.clear();
    engine::PipeAirFlow(0, 0);
    EXPECT_EQ(model::GasHydraulics[0][0].vg, vg);
    // The model has one pipe, so pipe 1 throws; step 4 is out of range as well.
    EXPECT_THROW(engine::PipeAirFlow(1, 0), std::out_of_range);
    EXPECT_THROW(engine::PipeAirFlow(0, 4), std::out_of_range);
}

// ---- BackwaterAirFlow --------------------------------------------------------------

namespace {

struct Segment {
    double Ag, PeriC, Br;
};

// A profile that puts the given segments into the model and records the calls
// it gets with the clock it sees.
struct FakeProfile {
    std::vector<Segment> segments;
    bool noGasSpace = false;
    struct Call {
        std::uint32_t pipe, step;
        double clock;
    };
    std::vector<Call> calls;

    // The lambda captures this, so the FakeProfile must outlive the function it returns. Each call
    // rebuilds BWsegments from the segments and records the clock it finds.
    engine::BackwaterProfileFunction function() {
        return [this](engine::HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step) {
            calls.push_back({pipe, step, model::ProjectSetupRecord.CurrentTime});
            model::BWsegments.assign(segments.size(), model::BWhydraulicType{});
            for (std::size_t i = 0; i < segments.size(); ++i) {
                model::BWsegments[i].Ag = segments[i].Ag;
                model::BWsegments[i].PeriC = segments[i].PeriC;
                model::BWsegments[i].Br = segments[i].Br;
            }
            // The count is cast to the global's own type, whatever that type is.
            model::BWsegmentCount =
                static_cast<std::remove_reference_t<decltype(model::BWsegmentCount)>>(segments.size());
            work.BWnoGasSpace = noGasSpace;
            return 0.0;
        };
    }
};

} // namespace

// Three pipes and four steps with a 900 time step. The clock 12345 must be restored after the
// pass, and each arrival time of 500 + step shows whether the pass wrote one.
class BackwaterAirFlowModel : public corvane::testing::AirModel {
protected:
    static constexpr double kDx = 2.5, kKWet = 0.0015, kVw = 0.7;

    void SetUp() override {
        AirModel::SetUp();
        sizeModel(3, 0, 4);
        model::ProjectSetupRecord.TimeStepSec = 900.0;
        model::ProjectSetupRecord.CurrentTime = 12345.0;
        for (std::uint32_t p = 0; p < 3; ++p) {
            model::PipeLayout[p].k_wet = kKWet;
            for (std::uint32_t s = 0; s < 4; ++s) {
                model::PipeFlowPar[p][s].dx = kDx;
                model::WaterHydraulics[p][s].Vw = kVw;
                model::WaterHydraulics[p][s].Qw = 0.02;
                model::VarParEnd[p][s].TimeG = 500.0 + s;
            }
        }
        // A descending water surface: the air space widens downstream.
        profile.segments = {{0.040, 0.50, 0.38}, {0.050, 0.55, 0.37}, {0.060, 0.60, 0.36}, {0.070, 0.65, 0.35}};
    }
    void markBackwater(std::uint32_t p, std::uint32_t s) { model::WaterHydraulics[p][s].HasBW = true; }
    void run() { engine::BackwaterAirFlow(work, profile.function()); }

    // Takes the mean of one field, chosen by member pointer, dividing each term by the count as it
    // sums.
    double mean(double Segment::*field) const {
        double sum = 0;
        for (const Segment& s : profile.segments) sum += s.*field / static_cast<double>(profile.segments.size());
        return sum;
    }

    engine::HydraulicsWork work;
    FakeProfile profile;
};

TEST_F(BackwaterAirFlowModel, VisitsTheBackwaterStepsOnTheirOwnClock) {
    markBackwater(0, 1);
    markBackwater(0, 3);
    markBackwater(1, 0);
    model::WaterHydraulics[1][0].IsFlowingFull = true; // full: no air space to compute
    markBackwater(2, 2);
    model::WaterHydraulics[2][2].Qw = 0.0; // dry
    markBackwater(2, 0);

    run();

    // (1,0) is full and (2,2) is dry, so only three steps are visited, pipe by pipe and step by
    // step. Each sees the clock step * 900: 900, 2700 and 0.
    ASSERT_EQ(profile.calls.size(), 3u);
    EXPECT_EQ(profile.calls[0].pipe, 0u);
    EXPECT_EQ(profile.calls[0].step, 1u);
    EXPECT_EQ(profile.calls[0].clock, 900.0);
    EXPECT_EQ(profile.calls[1].pipe, 0u);
    EXPECT_EQ(profile.calls[1].step, 3u);
    EXPECT_EQ(profile.calls[1].clock, 900.0 + 900.0 + 900.0);
    EXPECT_EQ(profile.calls[2].pipe, 2u);
    EXPECT_EQ(profile.calls[2].step, 0u);
    EXPECT_EQ(profile.calls[2].clock, 0.0);
    EXPECT_EQ(model::ProjectSetupRecord.CurrentTime, 12345.0);
    // The steps not visited are untouched.
    EXPECT_EQ(model::GasHydraulics[1][0].Qg, 0.0);
    EXPECT_EQ(model::GasHydraulics[2][2].Ag, 0.0);
    // 500 + 1.
    EXPECT_EQ(model::VarParEnd[0][1].TimeG, 501.0); // the pass writes no arrival time
}

TEST_F(BackwaterAirFlowModel, UsesTheMeanAirSpaceAndTheWetWallRoughness) {
    markBackwater(1, 2);
    run();

    const model::GasHydraulicsType& g = model::GasHydraulics[1][2];
    const double agMean = mean(&Segment::Ag), periCMean = mean(&Segment::PeriC), brMean = mean(&Segment::Br);
    EXPECT_EQ(g.Ag, agMean);
    EXPECT_EQ(g.PeriC, periCMean);
    const AirSpace s{kVw, brMean, agMean, periCMean};
    // The backwater pass takes the pipe's wet-wall roughness k_wet, not kFric.
    const AirConstants a{kKWet, model::CDrag, kNu20};
    EXPECT_GT(g.vg, 0.0);
    EXPECT_LT(g.vg, kVw);
    EXPECT_LT(dragBalanceResidual(s, a, g.vg), 1e-3);
    // The same balance as the uniform-flow iteration, which settles long before
    // the averaged pass.
    EXPECT_EQ(g.vg, engine::dragBalanceAirVelocity(s, a).vg);
    EXPECT_DOUBLE_EQ(g.Qg, g.vg * agMean);
    EXPECT_EQ(model::VarParEnd[1][2].Qg, g.Qg);

    double residence = 0;
    for (std::size_t i = 0; i < profile.segments.size(); ++i) {
        // Each segment's velocity is the common flow over its own area. The residence time sums dx
        // * Ag / Qg over the segments.
        EXPECT_DOUBLE_EQ(model::BWsegments[i].Vg, g.Qg / profile.segments[i].Ag);
        residence += kDx * profile.segments[i].Ag / g.Qg;
    }
    EXPECT_NEAR(g.ResidenceTimeG, residence, 1e-9 * residence);
}

TEST_F(BackwaterAirFlowModel, LoadedValuesApplyButNotAGooseNeck) {
    markBackwater(0, 0);
    markBackwater(0, 1);
    markBackwater(0, 2);
    model::PipeLayout[0].GooseNeckAdded = true;
    // The goose-neck flow is set for the three steps, yet the backwater pass ignores it.
    for (std::uint32_t s = 0; s < 3; ++s) model::PipeLoadedPar[0][s].GooseNeckQg = 0.3;
    model::PipeLoadedPar[0][1].BKQgLoaded = true;
    model::PipeLoadedPar[0][1].BKQg = 0.011;
    model::PipeLoadedPar[0][2].BKVgLoaded = true;
    model::PipeLoadedPar[0][2].BKVg = 0.25;
    run();

    const double agMean = mean(&Segment::Ag);
    const double dragVg = model::GasHydraulics[0][0].vg;
    EXPECT_DOUBLE_EQ(model::GasHydraulics[0][0].Qg, dragVg * agMean); // no goose neck here

    EXPECT_EQ(model::GasHydraulics[0][1].Qg, 0.011);
    // 0.011 / 0.055 = 0.2.
    EXPECT_DOUBLE_EQ(model::GasHydraulics[0][1].vg, 0.011 / agMean);
    EXPECT_EQ(model::VarParEnd[0][1].Qg, 0.011);

    // Step 2 has the same geometry and water velocity as step 0, so its drag flow equals step 0's;
    // only the velocity becomes 0.25.
    EXPECT_DOUBLE_EQ(model::GasHydraulics[0][2].Qg, dragVg * agMean);
    EXPECT_EQ(model::GasHydraulics[0][2].vg, 0.25);
    // The segments' velocities and the residence time follow the flow.
    EXPECT_DOUBLE_EQ(model::BWsegments[0].Vg, dragVg * agMean / profile.segments[0].Ag);
}

TEST_F(BackwaterAirFlowModel, ABlockedAirSpaceCarriesNoAir) {
    for (std::uint32_t s = 0; s < 4; ++s) {
        // Nonzero values are preset so that the zeros after the runs must come from the pass.
        model::GasHydraulics[2][s] = {0.5, 0.2, 0.9, 1.0, 10.0, 0.3, 0.2, 0.9};
        model::VarParEnd[2][s].Qg = 0.5;
    }
    // Step 0: a segment without air space; step 1: no wall above the water.
    markBackwater(2, 0);
    profile.noGasSpace = true;
    run();
    // Step 0 is unmarked so that the second run visits only step 1, where the segments have no
    // wall above the water.
    model::WaterHydraulics[2][0].HasBW = false;
    markBackwater(2, 1);
    profile.noGasSpace = false;
    profile.segments = {{0.04, 0.0, 0.3}, {0.05, 0.0, 0.3}};
    run();

    for (std::uint32_t s : {0u, 1u}) {
        const model::GasHydraulicsType& g = model::GasHydraulics[2][s];
        EXPECT_EQ(g.Qg, 0.0);
        EXPECT_EQ(g.vg, 0.0);
        EXPECT_EQ(g.Ag, 0.0);
        EXPECT_EQ(model::VarParEnd[2][s].Qg, 0.0);
        EXPECT_EQ(g.PeriC, 0.9); // kept
    }
}

TEST_F(BackwaterAirFlowModel, ABalanceWithoutAirMotionTakesAFractionOfTheWaterVelocity) {
    // Segments with a wall above the water but no water surface: the drag
    // balance gives no velocity, and the air takes 5 % of the water's.
    profile.segments = {{0.04, 0.5, 0.0}, {0.05, 0.5, 0.0}};
    markBackwater(0, 0);
    engine::clearArithmeticFlags();
    run();
    EXPECT_FALSE(engine::arithmeticFailed());
    // 0.05 * 0.7 = 0.035.
    EXPECT_DOUBLE_EQ(model::GasHydraulics[0][0].vg, 0.05 * kVw);
}

TEST(BackwaterDragAirVelocity, TheAveragedPassTakesTheMeanOfTheLastTwoFrictionFactors) {
    const AirSpace s{0.9, 0.4, 0.06, 0.7};
    const AirConstants a{0.002, 0.00755, kNu20};
    const double R = s.Ag / s.PeriC, Dh = 4.0 * s.Ag / s.PeriC;
    const double lambda0 = engine::airFrictionFactor(a.k, Dh, engine::kStartAirReynolds);
    const double vg0 = engine::dragBalanceRoot(s.Vw, lambda0, s.PeriC, s.Br, a.CDrag);
    const double lambda1 = engine::airFrictionFactor(a.k, Dh, vg0 * R / a.nu);
    // vg0's Reynolds number must differ from the start value by more than 1 %, so that the average
    // of lambda0 and lambda1 differs from lambda0 alone.
    ASSERT_GT(std::fabs(vg0 * R / a.nu - engine::kStartAirReynolds), 0.01 * engine::kStartAirReynolds);
    const double expected = engine::dragBalanceRoot(s.Vw, (lambda1 + lambda0) / 2.0, s.PeriC, s.Br, a.CDrag);
    // With a bound of 1 the pass computes one root at lambda0, a factor at vg0's Reynolds number,
    // and then the root at the mean of the two factors.
    EXPECT_EQ(engine::backwaterDragAirVelocity(s, a, 1), expected);
    // With the bound of the model the iteration settles first.
    EXPECT_EQ(engine::backwaterDragAirVelocity(s, a), engine::dragBalanceAirVelocity(s, a).vg);
}
