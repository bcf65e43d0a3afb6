// The normal depth of gravity pipes checked against the closed forms of their
// sections and the flow laws: Strickler below the low-flow share of the full
// capacity, the logarithmic friction law above it.
#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "OnePipeModel.h"
#include "engine/hydraulics/PipeHydraulics.h"

namespace corvane {
namespace {

using testing::OnePipeModel;

struct SectionCase {
    std::string shape;
    double width;  // Di for the circle
    double height; // ignored for the circle
    double slope;
    double share;  // Qw / Qfull
};

std::ostream& operator<<(std::ostream& os, const SectionCase& c) {
    return os << c.shape << " " << c.width << "x" << c.height << " S=" << c.slope << " Q/Qfull=" << c.share;
}

engine::SectionKind kindOf(const SectionCase& c) { return engine::sectionKindOf(c.shape); }

model::PipeLayoutType pipeOf(const SectionCase& c) {
    if (kindOf(c) == engine::SectionKind::Circular) return testing::circularPipe(c.width, c.slope);
    return testing::gravityPipe(c.shape, c.width, c.width, c.height, c.slope);
}

// ---- Below a share of 1e-4 the circle follows the Strickler law ----------------------

class CircleStricklerTest : public OnePipeModel, public ::testing::WithParamInterface<SectionCase> {};

TEST_P(CircleStricklerTest, DepthAreaAndPerimeterAreTheClosedFormCircleCarryingTheFlowAtTheStricklerVelocity) {
    const SectionCase c = GetParam();
    load(pipeOf(c));
    water().Qw = c.share * pipe().Qfull;
    engine::GravityPipeHydraulics(work, 0, 0);
    const double D = c.width;
    const auto& w = water();

    // The stored geometry is the circle at the stored depth, to the accuracy of
    // the wetted-angle iteration.
    const testing::CircleAt at = testing::circleAt(D, w.y_n);
    EXPECT_NEAR(w.Aw, at.A, 5e-3 * at.A);
    EXPECT_NEAR(w.PeriW, at.P, 2e-3 * at.P);
    EXPECT_NEAR(w.Br, at.B, 1e-9);
    EXPECT_NEAR(gas().Ag, engine::kQuarterPi * D * D - w.Aw, 1e-12);
    EXPECT_NEAR(gas().PeriC, engine::kPi * D - w.PeriW, 1e-12);

    // The closed-form circle at that depth carries the flow at the Strickler
    // velocity, exponent 0.6667.
    const double v = testing::stricklerVelocity(at.A / at.P, c.slope, pipe().k_wet);
    EXPECT_NEAR(at.A * v, w.Qw, 1e-2 * w.Qw);
    // The routine's own section carries it to its velocity tolerance.
    EXPECT_NEAR(w.Aw * testing::stricklerVelocity(w.Aw / w.PeriW, c.slope, pipe().k_wet), w.Qw, 3e-5 * w.Qw);
    EXPECT_DOUBLE_EQ(w.Vw, w.Qw / w.Aw);
    EXPECT_DOUBLE_EQ(w.ResidenceTimeW, pipe().Length / w.Vw);
    EXPECT_EQ(model::RunWarningsCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(LowFlow, CircleStricklerTest,
                         ::testing::Values(SectionCase{"CIRC", 0.3, 0, 0.01, 9.9e-5},
                                           SectionCase{"CIRC", 0.5, 0, 0.005, 5e-5},
                                           SectionCase{"CIRC", 1.2, 0, 0.001, 2e-5},
                                           SectionCase{"CIRC", 0.25, 0, 0.03, 1e-5}));

// ---- Above the low-flow share the friction law holds at the normal depth ----------------

class FrictionLawTest : public OnePipeModel, public ::testing::WithParamInterface<SectionCase> {};

TEST_P(FrictionLawTest, NormalDepthCarriesTheFlowAtTheFrictionLawVelocityOfItsSection) {
    const SectionCase c = GetParam();
    load(pipeOf(c));
    water().Qw = c.share * pipe().Qfull;
    engine::GravityPipeHydraulics(work, 0, 0);
    const auto& w = water();
    const double y = w.y_n;
    ASSERT_GT(y, 0);
    const engine::SectionKind kind = kindOf(c);
    ASSERT_LT(y, kind == engine::SectionKind::Circular ? c.width : c.height);

    // The geometry is the section's at the depth found (the circle's to the
    // accuracy of its wetted-angle iteration, which is slowest at small angles).
    const bool trapezoid = kind == engine::SectionKind::Trapezoidal;
    if (kind == engine::SectionKind::Circular) {
        const testing::CircleAt at = testing::circleAt(c.width, y);
        EXPECT_NEAR(w.Aw, at.A, 5e-3 * at.A);
        EXPECT_NEAR(w.PeriW, at.P, 2e-3 * at.P);
    } else if (kind == engine::SectionKind::Rectangular) {
        EXPECT_NEAR(w.Aw, c.width * y, 1e-12);
        EXPECT_NEAR(w.PeriW, c.width + 2 * y, 1e-12);
        EXPECT_NEAR(gas().Ag, c.width * (c.height - y), 1e-12);
        EXPECT_NEAR(gas().PeriC, c.width + 2 * (c.height - y), 1e-12);
    } else {
        const double b = c.width - c.height / 2;
        EXPECT_NEAR(w.Aw, y * (b + 0.25 * y), 1e-3 * w.Aw);
        EXPECT_NEAR(w.PeriW, b + 2 * y * std::sqrt(1 + 1.0 / 16), 1e-12);
        EXPECT_NEAR(w.Br, b + 0.5 * y, 2e-3 * w.Br);
    }

    // The velocity is the friction law's at the section's hydraulic radius, to
    // the loop's tolerance (1e-5, the trapezoid 1e-4; the relaxation by half
    // doubles it).
    const double law = testing::frictionLawVelocity(w.Aw / w.PeriW, c.slope, pipe().k_wet);
    EXPECT_NEAR(w.Vw, law, (trapezoid ? 3e-4 : 3e-5) * law);
    EXPECT_DOUBLE_EQ(w.Vw, w.Qw / w.Aw);
    EXPECT_EQ(model::RunWarningsCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FrictionLawTest,
    ::testing::Values(SectionCase{"CIRC", 0.5, 0, 0.005, 1e-4}, SectionCase{"CIRC", 0.5, 0, 0.005, 1e-3},
                      SectionCase{"CIRC", 0.3, 0, 0.02, 0.02}, SectionCase{"CIRC", 1.0, 0, 0.002, 0.3},
                      SectionCase{"CIRC", 0.8, 0, 0.001, 0.95}, SectionCase{"RECT", 1.5, 1.0, 0.002, 0.02},
                      SectionCase{"RECT", 0.6, 0.9, 0.01, 0.5}, SectionCase{"rect", 2.5, 1.2, 0.0005, 0.9},
                      SectionCase{"TRAPEZ", 1.2, 0.8, 0.003, 0.05}, SectionCase{"trapez", 2.0, 1.0, 0.001, 0.6},
                      // V channels: the top width is half the height, no bottom.
                      SectionCase{"TRAPEZ", 0.4, 0.8, 0.003, 0.05}, SectionCase{"trapez", 0.5, 1.0, 0.001, 0.6}));

// A V channel below the low-flow share: the triangle of its side slopes at the
// depth found carries the flow at the Strickler velocity.
TEST_F(OnePipeModel, VChannelBelowTheLowFlowShareIsTheTriangleOfItsSides) {
    load(testing::gravityPipe("TRAPEZ", 0.3, 0.3, 0.6, 0.004));
    water().Qw = 0.01 * pipe().Qfull;
    engine::GravityPipeHydraulics(work, 0, 0);
    const auto& w = water();
    ASSERT_GT(w.y_n, 0);
    EXPECT_NEAR(w.Aw, 0.25 * w.y_n * w.y_n, 1e-12);
    EXPECT_NEAR(w.PeriW, 2 * w.y_n * std::sqrt(1 + 1.0 / 16), 1e-12);
    EXPECT_NEAR(w.Br, 0.5 * w.y_n, 1e-12);
    EXPECT_NEAR(w.Aw * testing::stricklerVelocity(w.Aw / w.PeriW, 0.004, pipe().k_wet), w.Qw, 3e-4 * w.Qw);
    EXPECT_NEAR(gas().Ag, (0.3 + 0.5 * w.y_n) / 2 * (0.6 - w.y_n), 1e-12);
    EXPECT_EQ(model::RunWarningsCount, 0u);
}

// Below 0.02 of the capacity the rectangle and trapezoid use the Strickler law.
TEST_F(OnePipeModel, RectangleBelowTheLowFlowShareFollowsTheStricklerLaw) {
    load(testing::gravityPipe("RECT", 1.2, 1.2, 1.0, 0.004));
    water().Qw = 0.0199 * pipe().Qfull;
    engine::GravityPipeHydraulics(work, 0, 0);
    const auto& w = water();
    EXPECT_NEAR(w.Aw * testing::stricklerVelocity(w.Aw / w.PeriW, 0.004, pipe().k_wet), w.Qw, 3e-5 * w.Qw);
    EXPECT_NEAR(w.Aw, 1.2 * w.y_n, 1e-12);
}

// ---- A custom table of a circle matches the circle ----------------------------------------

class CircleTableTest : public OnePipeModel, public ::testing::WithParamInterface<double> {};

TEST_P(CircleTableTest, TableOfACircleGivesTheCirclesNormalDepthWithinTheTablesResolution) {
    const double D = 0.6;
    const double share = GetParam();
    load(testing::circularPipe(D, 0.004));
    water().Qw = share * pipe().Qfull;
    engine::GravityPipeHydraulics(work, 0, 0);
    const model::WaterHydraulicsType circle = water();
    const model::GasHydraulicsType circleGas = gas();

    model::PipeShapes = {testing::circleTable(D)};
    pipe().PipeShape = std::string_view("EggOfCircles");
    pipe().ShapeNo = 0;
    water() = model::WaterHydraulicsType{};
    water().Qw = circle.Qw;
    engine::GravityPipeHydraulics(work, 0, 0);
    const auto& table = water();

    const double cut = D / 100;
    EXPECT_NEAR(table.y_n, circle.y_n, cut);
    EXPECT_NEAR(table.Aw, circle.Aw, 0.01 * circle.Aw);
    EXPECT_NEAR(table.PeriW, circle.PeriW, 0.01 * circle.PeriW);
    EXPECT_NEAR(table.Br, circle.Br, 0.02 * circle.Br + cut);
    EXPECT_NEAR(table.Vw, circle.Vw, 0.01 * circle.Vw);
    EXPECT_NEAR(gas().Ag, circleGas.Ag, 0.01 * circleGas.Ag);
    EXPECT_NEAR(gas().PeriC, circleGas.PeriC, 0.01 * circleGas.PeriC + 2 * cut);
    EXPECT_EQ(model::RunWarningsCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(Shares, CircleTableTest, ::testing::Values(0.02, 0.05, 0.2, 0.5, 0.8, 0.95));

// ---- Sediment -------------------------------------------------------------------------

// The section above a flat bed in a rectangle is a rectangle: the sediment
// table gives the free rectangle's normal depth above the bed.
TEST_F(OnePipeModel, SedimentTableOfARectangleAboveItsBedGivesTheRectanglesNormalDepthAboveTheBed) {
    const double W = 1.2, H = 1.0, bed = 0.25;
    model::PipeLayoutType free = testing::gravityPipe("RECT", W, W, H - bed, 0.003);
    setCapacity(free);
    load(free);
    water().Qw = 0.3 * free.Qfull;
    engine::GravityPipeHydraulics(work, 0, 0);
    const model::WaterHydraulicsType above = water();
    const model::GasHydraulicsType aboveGas = gas();

    model::PipeSedShapes = {testing::rectangleAboveBed(W, H, bed)};
    model::PipeLayoutType p = testing::gravityPipe("RECT", W, W, H, 0.003);
    p.SedimentDepth = bed;
    p.Qfull = free.Qfull;
    p.Vwfull = free.Vwfull;
    load(p, above.Qw);
    engine::GravityPipeHydraulics(work, 0, 0);
    EXPECT_NEAR(water().y_n - bed, above.y_n, 1e-9);
    EXPECT_NEAR(water().Aw, above.Aw, 1e-9);
    EXPECT_NEAR(water().PeriW, above.PeriW, 1e-9);
    EXPECT_NEAR(water().Br, W, 1e-12);
    EXPECT_NEAR(water().Vw, above.Vw, 1e-9);
    EXPECT_NEAR(gas().Ag, aboveGas.Ag, 1e-9);
    // The gas side of the table closes over the top: the free rectangle's
    // sides above the water plus its crown.
    EXPECT_NEAR(gas().PeriC, aboveGas.PeriC, 1e-9);
    EXPECT_EQ(model::RunWarningsCount, 0u);
}

// ---- Tables: the area cap and areas below the first cut ---------------------------------

TEST_F(OnePipeModel, TableFlowBeyondNinetyPercentOfTheAreaEndsAtTheCappedArea) {
    const double D = 0.5;
    model::PipeLayoutType p = testing::circularPipe(D, 0.004);
    setCapacity(p);
    const double carried = p.Qfull; // what the circle carries flowing just full
    p.PipeShape = std::string_view("Round");
    p.ShapeNo = 0;
    // A stated capacity above the flow, and a flow beyond what 90 % of the
    // section carries at uniform flow.
    p.Qfull = 2 * carried;
    model::PipeShapes = {testing::circleTable(D)};
    load(p);
    water().Qw = 1.5 * carried;
    engine::GravityPipeHydraulics(work, 0, 0);
    const double full = model::PipeShapes[0].Aw[100];
    EXPECT_DOUBLE_EQ(water().Aw, 0.9 * full);
    EXPECT_DOUBLE_EQ(gas().Ag, full - 0.9 * full);
    EXPECT_DOUBLE_EQ(water().Vw, water().Qw / (0.9 * full));
    EXPECT_GT(water().y_n, 0.7 * D);
    EXPECT_LT(water().y_n, D);
    EXPECT_EQ(model::RunWarningsCount, 0u);
}

TEST_F(OnePipeModel, TableAreaNotAboveTheFirstCutGivesDepthZero) {
    // A table whose first cut already holds area (a section described from a
    // level above its invert).
    model::PipeShapeType t{};
    t.nCuts = 3;
    t.Hw = {};
    t.Hw[0] = 0.2;
    t.Hw[1] = 0.6;
    t.Hw[2] = 1.0;
    t.Bw[0] = 1.0;
    t.Bw[1] = 1.0;
    t.Bw[2] = 1.0;
    t.Aw[0] = 0.2;
    t.Aw[1] = 0.6;
    t.Aw[2] = 1.0;
    t.Pw[0] = 1.4;
    t.Pw[1] = 2.2;
    t.Pw[2] = 4.0;
    model::PipeShapes = {t};
    model::PipeLayoutType p = testing::gravityPipe("Raised", 1.0, 1.0, 1.0, 0.005);
    p.Qfull = 1.0;
    p.Vwfull = 1.0;
    load(p);
    water().Qw = 0.01; // about 0.01 m2 at the start velocity, far below the first cut's 0.2 m2
    engine::NormalDepthShape(work, 0, 0);
    EXPECT_EQ(water().y_n, 0.0);
    EXPECT_EQ(water().Br, 1.0);
    EXPECT_EQ(water().PeriW, 1.4);
    EXPECT_GT(water().Aw, 0.0);
    EXPECT_LE(water().Aw, 0.2);
    EXPECT_FALSE(engine::arithmeticFailed());
}

// A table whose wetted perimeter falls steeply with the level makes the
// velocity fixed point oscillate for ever: the bound ends it with the last
// iterate and a warning naming the pipe and step.
TEST_F(OnePipeModel, NormalDepthThatNeverSettlesStopsAtItsBoundWithAWarning) {
    model::PipeShapeType t{};
    t.nCuts = 101;
    for (std::size_t k = 0; k < 101; ++k) {
        const double y = static_cast<double>(k) / 100;
        t.Hw[k] = y;
        t.Bw[k] = 1.0;
        t.Aw[k] = y;
        t.Pw[k] = 0.05 / ((y + 0.01) * (y + 0.01));
    }
    model::PipeShapes = {t};
    model::PipeLayoutType p = testing::gravityPipe("Falling", 1.0, 1.0, 1.0, 0.005);
    p.Qfull = 1.0;
    p.Vwfull = 1.0;
    p.PipeName = std::string_view("Oscillating");
    load(p, 0, 3);
    water(2).Qw = 0.01;
    engine::GravityPipeHydraulics(work, 0, 2);
    ASSERT_EQ(model::RunWarningsCount, 1u);
    EXPECT_EQ(model::RunWarnings[0], "The normal depth of the pipe Oscillating in time step 3 reached its limit of "
                                     "1000 iterations; the last value is used.");
    EXPECT_TRUE(std::isfinite(water(2).y_n));
    EXPECT_GT(water(2).Aw, 0.0);
    // The same non-convergence again adds no second line.
    engine::GravityPipeHydraulics(work, 0, 2);
    EXPECT_EQ(model::RunWarningsCount, 1u);
}

} // namespace
} // namespace corvane
