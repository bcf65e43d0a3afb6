/*
 * Tests the full-flow capacity routines for circular, rectangular, trapezoidal and custom sections
 * in four ways. It checks them against published worked examples, and against an independent
 * solution of the friction law. It checks how the network routine picks a routine from each pipe's
 * type, shape and slope, and that iterations which never settle end on the Strickler estimate. It
 * also runs the wrappers that work on the global PipeLayout and PipeShapes. Messages go through a
 * Log, whose lines and count the tests read back after the call.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/FixedLists.h"
#include "model/Globals.h"
#include "model/PipeRecords.h"
#include "model/TableRecords.h"
#include "project/FullFlowCapacity.h"

namespace {

using namespace corvane::project;
using corvane::model::MessageList;
using corvane::model::PipeLayoutType;
using corvane::model::PipeShapeType;

constexpr double kPiValue = 3.141592653589793;

// Collects messages for the routines under test; the tests hand list() to a routine and then read
// count and lines to see what was reported.
struct Log {
    std::vector<std::string> lines;
    std::uint32_t count = 0;
    MessageList list() { return MessageList{lines, count}; }
};

// ---- The worked examples ---------------------------------------------------------

struct ExampleCase {
    const char* name;
    SectionKind kind;
    double a, b; // Di, or width and height
    double slope, k;
    // The tolerance is half a unit in the last published digit: 0.9763 has four decimals, so 5e-5;
    // 1.552 has three, so 5e-4.
    double vwfull, qfull, tolerance; // as published, to their last digit
};

class CapacityExample : public ::testing::TestWithParam<ExampleCase> {};

// Maps a case to its closed-form routine; Custom falls through to a value-initialised result,
// which no instantiated case reaches.
FullFlowResult compute(const ExampleCase& c) {
    switch (c.kind) {
    case SectionKind::Circular: return fullFlowCircular(c.a, c.slope, c.k);
    case SectionKind::Rectangular: return fullFlowRectangular(c.a, c.b, c.slope, c.k);
    case SectionKind::Trapezoidal: return fullFlowTrapezoidal(c.a, c.b, c.slope, c.k);
    case SectionKind::Custom: break;
    }
    return {};
}

// Each published case must converge and match both the velocity and the flow within its own
// tolerance.
TEST_P(CapacityExample, ReproducesThePublishedValues) {
    const ExampleCase& c = GetParam();
    const FullFlowResult r = compute(c);
    EXPECT_TRUE(r.converged);
    EXPECT_NEAR(r.Vwfull, c.vwfull, c.tolerance);
    EXPECT_NEAR(r.Qfull, c.qfull, c.tolerance);
}

// The name generator makes each instance end in its case name, such as "/circular".
INSTANTIATE_TEST_SUITE_P(
    Sections, CapacityExample,
    ::testing::Values(ExampleCase{"circular", SectionKind::Circular, 1.0, 0, 0.001, 0.001, 0.9763, 0.7668, 5e-5},
                      ExampleCase{"rectangular", SectionKind::Rectangular, 1.0, 1.5, 0.002, 0.001, 1.552, 2.328, 5e-4},
                      ExampleCase{"trapezoidal", SectionKind::Trapezoidal, 2.0, 1.0, 0.002, 0.001, 2.108, 3.689,
                                  5e-4}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Pins the outer step count for the 1 m circle example, so a change of start value or tolerance
// shows here.
TEST(CapacityExample, CircularSettlesAfterThreeOuterSteps) {
    EXPECT_EQ(fullFlowCircular(1.0, 0.001, 0.001).outerSteps, 3);
}

// A custom section whose full area and perimeter are those of a 1 m circle is
// the circle: the same radius and start, so the same fixed point. The custom
// routine restarts its inner loop from the start value in every outer step, so
// the two paths end within the inner tolerance of each other; for the published
// case that is about 1e-9.
TEST(CapacityExample, CustomSectionOfTheCircleGivesTheCircle) {
    // Only the last cut, index 2, is filled; its area pi/4 and perimeter pi give A/P = 0.25 = D/4,
    // the circle's hydraulic radius.
    PipeShapeType circle{};
    circle.nCuts = 3;
    circle.Aw[2] = kPiValue / 4;
    circle.Pw[2] = kPiValue;
    const struct {
        double slope, k, tolerance;
    } cases[] = {{0.001, 0.001, 1e-9}, {0.0003, 0.001, 1e-7}, {0.02, 0.0005, 1e-7}, {0.005, 0.003, 1e-7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slope);
        const FullFlowResult custom = fullFlowCustom(circle, 1.0, c.slope, c.k);
        const FullFlowResult round = fullFlowCircular(1.0, c.slope, c.k);
        ASSERT_TRUE(custom.converged);
        EXPECT_NEAR(custom.Vwfull, round.Vwfull, c.tolerance);
        EXPECT_NEAR(custom.Qfull, round.Qfull, c.tolerance);
    }
}

// ---- The result solves the friction law ----------------------------------------

// x of the friction law for a given velocity, solved to machine precision.
double frictionTerm(double v, double radius, double k) {
    // Reynolds number from the hydraulic radius rather than the diameter, as the routines are
    // expected to use it.
    const double re = v * radius / kKinematicViscosity;
    double x = 0.05;
    // A fixed 200 steps with no convergence test; a logarithm argument at or below zero gives NaN,
    // which the fixed-point test would then fail on.
    for (int i = 0; i < 200; ++i) x = std::sqrt(2.0) / (6.4 - 2.45 * std::log(k / radius + 4.7 / (re * x)));
    return x;
}

struct SectionCase {
    SectionKind kind;
    double a, b, slope, k;
    double area, radius; // from the closed-form geometry
    double tolerance;    // the routine's own outer tolerance
};

class CapacityFixedPoint : public ::testing::TestWithParam<SectionCase> {};

// Feeds the returned velocity back into the friction law, recomputes the velocity it implies from
// sqrt(kTwoG R S) / x, and requires the two to agree. The flow must then be that velocity times
// the closed-form area.
TEST_P(CapacityFixedPoint, VelocitySatisfiesTheFrictionLawAndAreaTimesVelocityIsTheFlow) {
    const SectionCase& c = GetParam();
    // Only the three closed-form kinds set r; none of the instantiated cases is Custom.
    FullFlowResult r;
    if (c.kind == SectionKind::Circular) r = fullFlowCircular(c.a, c.slope, c.k);
    if (c.kind == SectionKind::Rectangular) r = fullFlowRectangular(c.a, c.b, c.slope, c.k);
    if (c.kind == SectionKind::Trapezoidal) r = fullFlowTrapezoidal(c.a, c.b, c.slope, c.k);
    ASSERT_TRUE(r.converged);
    const double x = frictionTerm(r.Vwfull, c.radius, c.k);
    const double exact = std::sqrt(kTwoG * c.radius * c.slope) / x;
    // Ten times the routine's outer tolerance: a relative 1e-4 for circles and 1e-3 for rectangles
    // and trapezoids.
    EXPECT_NEAR(r.Vwfull / exact, 1.0, 10 * c.tolerance);
    // The tolerance is relative, 1e-12 of the flow, so only rounding may separate Qfull from
    // Vwfull times area.
    EXPECT_NEAR(r.Qfull, r.Vwfull * c.area, 1e-12 * r.Qfull);
}

// Areas and radii written out: circle pi D^2/4 and D/4; rectangle WH and
// WH/(2W + 2H); trapezoid of top W, bottom W - H/2, sides sqrt(H^2 + (H/4)^2).
SectionCase circle(double d, double s, double k) {
    // For d = 1: area 0.7854 and radius 0.25.
    return {SectionKind::Circular, d, 0, s, k, kPiValue / 4 * d * d, d / 4, 1e-5};
}
SectionCase rectangle(double w, double h, double s, double k) {
    // The closed rectangle counts all four sides: 1.0 by 1.5 gives area 1.5, perimeter 5 and
    // radius 0.3.
    return {SectionKind::Rectangular, w, h, s, k, w * h, w * h / (2 * w + 2 * h), 1e-4};
}
SectionCase trapezoid(double w, double h, double s, double k) {
    // The perimeter counts the bottom and both sides but not the top. For w = 2, h = 1: bottom
    // 1.5, area 1.75, each side about 1.0308, so the radius is about 1.75 / 3.5616 = 0.4914.
    const double area = h * (w - h / 4);
    return {SectionKind::Trapezoidal, w, h, s, k, area, area / (w - h / 2 + 2 * std::sqrt(h * h + h * h / 16)), 1e-4};
}

INSTANTIATE_TEST_SUITE_P(Sections, CapacityFixedPoint,
                         ::testing::Values(circle(0.2, 0.01, 0.0015), circle(1.0, 0.001, 0.001),
                                           circle(2.5, 0.0002, 0.0001), circle(0.5, 0.05, 0.01),
                                           rectangle(1.0, 1.5, 0.002, 0.001), rectangle(0.4, 0.2, 0.01, 0.0005),
                                           rectangle(3.0, 2.0, 0.0005, 0.003), trapezoid(2.0, 1.0, 0.002, 0.001),
                                           trapezoid(1.2, 0.8, 0.004, 0.0002), trapezoid(5.0, 2.0, 0.0003, 0.005)));

// ---- Dispatch over the network -----------------------------------------------------

enum class Expect { Circular, Rectangular, Trapezoidal, Custom, Kept, Zero };

// One pipe of the network: its type letter, its shape text, its slope and which routine's result
// it must end with.
struct DispatchCase {
    const char* type;
    const char* shape;
    double slope;
    Expect expect;
};

TEST(CapacityDispatch, ChoosesTheRoutineByKindShapeAndSlope) {
    // Type "G" picks by shape, ignoring case: "Circ" or an empty shape gives circular, "RECT"
    // rectangular and "trapez" trapezoidal. "circular" and "Egg" are no keyword, so they go to the
    // custom table. "P" and "C" keep their earlier values. A zero, negative or NaN slope zeroes
    // the capacity whatever the type.
    const DispatchCase cases[] = {
        {"G", "Circ", 0.001, Expect::Circular},      {"G", "", 0.001, Expect::Circular},
        {"G", "RECT", 0.001, Expect::Rectangular},   {"G", "trapez", 0.001, Expect::Trapezoidal},
        {"G", "circular", 0.001, Expect::Custom},    {"G", "Egg", 0.002, Expect::Custom},
        {"P", "circ", 0.001, Expect::Kept},          {"C", "rect", 0.001, Expect::Kept},
        {"P", "circ", 0.0, Expect::Zero},            {"G", "circ", -0.01, Expect::Zero},
        {"C", "rect", 0.0, Expect::Zero},            {"G", "circ", std::nan(""), Expect::Zero},
    };
    // The custom table: a 1.2 m by 1.0 m rectangle, closed.
    PipeShapeType table{};
    // The perimeter 4.4 is 2 x (1.2 + 1.0), so the table's one filled cut is the closed rectangle.
    table.nCuts = 2;
    table.Aw[1] = 1.2;
    table.Pw[1] = 4.4;
    std::vector<PipeShapeType> shapes{table};

    std::vector<PipeLayoutType> pipes;
    for (const DispatchCase& c : cases) {
        // Every pipe carries the same geometry, so each expected value can be recomputed below
        // with the same arguments.
        PipeLayoutType p{};
        p.PipeType = std::string_view(c.type);
        p.PipeShape = std::string_view(c.shape);
        p.Slope = c.slope;
        p.Di = 0.6;
        p.Width = 1.2;
        p.Height = 1.0;
        p.k_wet = 0.001;
        p.ShapeNo = 0;
        p.Qfull = 7.0; // earlier values
        p.Vwfull = 8.0;
        pipes.push_back(p);
    }
    Log log;
    // None of the cases is a fault, so no message may be written.
    calcFullFlowCapacity(pipes, shapes, log.list());
    EXPECT_EQ(log.count, 0u);

    for (std::size_t i = 0; i < pipes.size(); ++i) {
        const DispatchCase& c = cases[i];
        const PipeLayoutType& p = pipes[i];
        SCOPED_TRACE(std::string(c.type) + "/" + c.shape + "/" + std::to_string(c.slope));
        FullFlowResult want{};
        switch (c.expect) {
        case Expect::Circular: want = fullFlowCircular(0.6, c.slope, 0.001); break;
        case Expect::Rectangular: want = fullFlowRectangular(1.2, 1.0, c.slope, 0.001); break;
        case Expect::Trapezoidal: want = fullFlowTrapezoidal(1.2, 1.0, c.slope, 0.001); break;
        case Expect::Custom: want = fullFlowCustom(table, 1.2, c.slope, 0.001); break;
        // Only the first two fields, velocity 8 and flow 7 set above, are compared.
        case Expect::Kept: want = FullFlowResult{8.0, 7.0, true, 0}; break;
        case Expect::Zero: want = FullFlowResult{0.0, 0.0, true, 0}; break;
        }
        // Double-equality: the dispatch must call the same routine with the same inputs, not
        // merely a close one.
        EXPECT_DOUBLE_EQ(p.Vwfull, want.Vwfull);
        EXPECT_DOUBLE_EQ(p.Qfull, want.Qfull);
        if (c.expect != Expect::Kept && c.expect != Expect::Zero) {
            // A positive flow rules out both sides agreeing by both being zero.
            EXPECT_GT(p.Qfull, 0.0);
        }
    }
}

// ShapeNo 3 with no tables at all: the earlier flow of 5 must be cleared to zero, and one message
// must name the pipe.
TEST(CapacityDispatch, CustomPipeWithoutTableGetsNoCapacityAndOneLine) {
    std::vector<PipeLayoutType> pipes(1);
    pipes[0].PipeName = std::string_view("P9");
    pipes[0].PipeType = std::string_view("G");
    pipes[0].PipeShape = std::string_view("Egg");
    pipes[0].Slope = 0.01;
    pipes[0].k_wet = 0.001;
    pipes[0].Width = 1;
    pipes[0].ShapeNo = 3;
    pipes[0].Qfull = 5;
    Log log;
    calcFullFlowCapacity(pipes, {}, log.list());
    EXPECT_EQ(pipes[0].Qfull, 0.0);
    EXPECT_EQ(pipes[0].Vwfull, 0.0);
    ASSERT_EQ(log.count, 1u);
    EXPECT_NE(log.lines[0].find("P9"), std::string::npos);
}

// ---- Sections whose iteration does not settle ----------------------------------------

struct StuckCase {
    const char* name;
    SectionKind kind;
    double a, b, slope, k;
    SectionGeometry geometry;
};

class CapacityNotSettling : public ::testing::TestWithParam<StuckCase> {};

// A 2 mm pipe flows laminar: the friction term alternates between the floor of
// 0.001 and a normal value for ever; a 0.1 mm film in a rectangle drives the
// logarithm's argument below zero. Both end with the Strickler estimate and
// one problem line instead of an endless loop.
TEST_P(CapacityNotSettling, EndsWithTheStricklerValueAndOneProblemLine) {
    // Both cases go through the per-pipe routines, which write Vwfull and Qfull into the pipe and
    // also return the flow.
    const StuckCase& c = GetParam();
    PipeLayoutType pipe{};
    pipe.PipeName = std::string_view("Tiny");
    pipe.PipeType = std::string_view("G");
    pipe.Slope = c.slope;
    pipe.k_wet = c.k;
    pipe.Di = c.a;
    pipe.Width = c.a;
    pipe.Height = c.b;
    Log log;
    const double q = c.kind == SectionKind::Circular ? calcQfullCircular(pipe, log.list())
                                                      : calcQfullRectangular(pipe, log.list());
    // The fallback velocity comes from the geometry's start radius; area times that velocity must
    // be the stored flow exactly.
    const double strickler = stricklerVelocity(c.geometry.startRadius, c.slope, c.k);
    ASSERT_TRUE(std::isfinite(strickler));
    EXPECT_DOUBLE_EQ(pipe.Vwfull, strickler);
    EXPECT_DOUBLE_EQ(pipe.Qfull, strickler * c.geometry.area);
    EXPECT_DOUBLE_EQ(q, pipe.Qfull);
    ASSERT_EQ(log.count, 1u);
    EXPECT_NE(log.lines[0].find("Tiny"), std::string::npos);
    EXPECT_NE(log.lines[0].find("Strickler"), std::string::npos);
}

// A 2 mm circle at slope 0.0004, and a 1 m wide rectangle only 0.1 mm high.
INSTANTIATE_TEST_SUITE_P(
    Sections, CapacityNotSettling,
    ::testing::Values(StuckCase{"laminarCircle", SectionKind::Circular, 0.002, 0, 0.0004, 1.3e-5,
                                circularGeometry(0.002)},
                      StuckCase{"filmInRectangle", SectionKind::Rectangular, 1.0, 0.0001, 0.02, 0.0005,
                                rectangularGeometry(1.0, 0.0001)}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// NaN roughness, NaN diameter, infinite slope and zero roughness must each report no convergence
// yet leave finite numbers.
TEST(CapacityNotSettling, InputsThatAreNoNumbersGiveZeroNotANumber) {
    const FullFlowResult cases[] = {
        fullFlowCircular(1.0, 0.001, std::nan("")),
        fullFlowCircular(std::nan(""), 0.001, 0.001),
        fullFlowRectangular(1.0, 1.0, INFINITY, 0.001),
        fullFlowTrapezoidal(1.0, 1.0, 0.001, 0.0),
    };
    for (const FullFlowResult& r : cases) {
        EXPECT_FALSE(r.converged);
        EXPECT_TRUE(std::isfinite(r.Vwfull));
        EXPECT_TRUE(std::isfinite(r.Qfull));
    }
}

// ---- The routines on the global model -------------------------------------------------

TEST(CapacityGlobals, CalcFullFlowCapacityWorksOnPipeLayoutAndPipeShapes) {
    using namespace corvane::model;
    // Pipe 1 copies pipe 0 and then takes the custom shape; its table's last cut is the 1 m
    // circle, so both flows must agree to 1e-9.
    PipeLayout.assign(2, PipeLayoutType{});
    PipeLayout[0].PipeType = std::string_view("G");
    PipeLayout[0].Slope = 0.001;
    PipeLayout[0].Di = 1.0;
    PipeLayout[0].k_wet = 0.001;
    PipeLayout[1] = PipeLayout[0];
    PipeLayout[1].PipeShape = std::string_view("Egg");
    PipeLayout[1].Width = 1.0;
    PipeLayout[1].ShapeNo = 0;
    PipeShapes.assign(1, PipeShapeType{});
    PipeShapes[0].nCuts = 2;
    PipeShapes[0].Aw[1] = kPiValue / 4;
    PipeShapes[0].Pw[1] = kPiValue;
    // Cleared so that the problem count checked below holds only this run's messages.
    networkProblems().clear();

    CalcFullFlowCapacity();
    EXPECT_NEAR(PipeLayout[0].Qfull, 0.7668, 5e-5);
    EXPECT_NEAR(PipeLayout[1].Qfull, PipeLayout[0].Qfull, 1e-9);
    // Called again, the index-based wrappers must return exactly the flows already stored.
    EXPECT_DOUBLE_EQ(CalcQfullCircular(0), PipeLayout[0].Qfull);
    EXPECT_DOUBLE_EQ(CalcQfullCustomShape(1, 0), PipeLayout[1].Qfull);
    EXPECT_EQ(NetworkProblemCount, 0u);
    // The globals are emptied so that later tests start without these pipes.
    PipeLayout.clear();
    PipeShapes.clear();
}

} // namespace
