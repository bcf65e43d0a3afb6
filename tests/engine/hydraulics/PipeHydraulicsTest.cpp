// The dispatch of the one-pipe hydraulics by pipe kind, the full section, the
// chamber and the gas space of a pipe without water.
#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "OnePipeModel.h"
#include "engine/hydraulics/PipeHydraulics.h"

namespace corvane {
namespace {

using testing::OnePipeModel;

// ---- The full section --------------------------------------------------------------

struct FullCase {
    std::string name;
    std::string shape;
    double di, width, height;
    double area, perimeter; // the section's own, by its closed form
};

std::ostream& operator<<(std::ostream& os, const FullCase& c) { return os << c.name; }

using engine::kPi;

// The network conversion gives a rectangle, trapezoid or custom section the
// given diameter, or its width, or 1 m, as Di: never the diameter of its own
// area. The fixtures give them a Di that differs from every size of the section.
const FullCase kFullCases[] = {
    {"Circle", "CIRC", 0.5, 0.5, 0.5, kPi / 4 * 0.25, kPi * 0.5},
    {"CircleByEmptyShapeName", "", 0.8, 0.8, 0.8, kPi / 4 * 0.64, kPi * 0.8},
    {"Rectangle", "RECT", 1.0, 0.6, 1.2, 0.72, 3.6},
    {"RectangleInLowerCase", "rect", 0.6, 0.6, 1.2, 0.72, 3.6},
    // Top width 1.4, height 0.8, bottom 1.0, sides of 0.8 rise and 0.2 run.
    {"Trapezoid", "TRAPEZ", 1.0, 1.4, 0.8, 0.96, 1.0 + 1.4 + 2 * std::sqrt(0.64 + 0.04)},
};

class FullSectionTest : public OnePipeModel, public ::testing::WithParamInterface<FullCase> {};

TEST_P(FullSectionTest, FullPipeTakesTheSectionsOwnAreaAndPerimeter) {
    const FullCase c = GetParam();
    model::PipeLayoutType p = testing::gravityPipe(c.shape, c.di, c.width, c.height, 0.004);
    p.Qfull = 0.5;
    p.Vwfull = 1.0;
    load(p, 0.5);
    gas().Qg = 0.3;
    gas().vg = 0.2;
    gas().Ag = 0.1;
    engine::PipeHydraulics(work, 0, 0); // Qw = Qfull: flowing full
    const auto& w = water();
    EXPECT_NEAR(w.Aw, c.area, 1e-12);
    EXPECT_NEAR(w.PeriW, c.perimeter, 1e-12);
    EXPECT_DOUBLE_EQ(w.Vw, 0.5 / w.Aw);
    EXPECT_EQ(w.y_n, engine::kFullSectionDepth);
    EXPECT_EQ(w.Br, 0.0);
    EXPECT_DOUBLE_EQ(w.ResidenceTimeW, 50.0 / w.Vw);
    EXPECT_EQ(gas().Qg, 0.0);
    EXPECT_EQ(gas().vg, 0.0);
    EXPECT_EQ(gas().Ag, 0.0);

    // The gas space of the empty pipe is the same whole section.
    water().Qw = 0;
    engine::GasSpaceGeometry(work, 0, 0);
    EXPECT_NEAR(gas().Ag, c.area, 1e-12);
    EXPECT_NEAR(gas().PeriC, c.perimeter, 1e-12);
    EXPECT_EQ(model::RunWarningsCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(Shapes, FullSectionTest, ::testing::ValuesIn(kFullCases),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST_F(OnePipeModel, FullCustomSectionIsItsTopCut) {
    model::PipeShapes = {testing::circleTable(0.7)};
    model::PipeLayoutType p = testing::gravityPipe("Egg", 1.0, 0.7, 0.7, 0.004);
    p.Qfull = 0.2;
    p.Vwfull = 1.0;
    load(p, 0.3);
    engine::PipeHydraulics(work, 0, 0);
    EXPECT_EQ(water().Aw, model::PipeShapes[0].Aw[100]);
    EXPECT_EQ(water().PeriW, model::PipeShapes[0].Pw[100]);
    // The table approximates the circle of 0.7 m, not the one of Di = 1 m.
    EXPECT_NEAR(water().Aw, kPi / 4 * 0.49, 1e-3);
    EXPECT_DOUBLE_EQ(water().Vw, 0.3 / water().Aw);
}

TEST_F(OnePipeModel, FullPipeWithoutDiameterHasNoVelocityAndNoArithmeticFailure) {
    model::PipeLayoutType p = testing::circularPipe(0.0, 0.004);
    p.PipeType = std::string_view("P");
    load(p, 0.1);
    engine::clearArithmeticFlags();
    engine::PipeHydraulics(work, 0, 0);
    EXPECT_FALSE(engine::arithmeticFailed());
    EXPECT_EQ(water().Aw, 0.0);
    EXPECT_EQ(water().Vw, 0.0);
    EXPECT_EQ(water().ResidenceTimeW, 0.0);
    EXPECT_EQ(water().y_n, engine::kFullSectionDepth);
}

TEST_F(OnePipeModel, FullPipeWithSedimentTakesTheSedimentTablesTopCut) {
    model::PipeSedShapeType sed{};
    sed.nCuts = 2;
    sed.Hw[0] = 0;
    sed.Hw[1] = 0.1;
    sed.Hw[2] = 0.5;
    sed.Bw[1] = 0.5;
    sed.Bw[2] = 0.5;
    sed.Aw[2] = 0.2;
    sed.Pw[1] = 0.5;
    sed.Pw[2] = 1.8;
    model::PipeSedShapes = {sed};
    model::PipeLayoutType p = testing::gravityPipe("RECT", 0.5, 0.5, 0.5, 0.004);
    p.SedimentDepth = 0.1;
    p.Qfull = 0.1;
    p.Vwfull = 0.4;
    load(p, 0.1);
    engine::PipeHydraulics(work, 0, 0);
    EXPECT_EQ(water().Aw, 0.2);
    EXPECT_EQ(water().PeriW, 1.8);
    EXPECT_DOUBLE_EQ(water().Vw, 0.5);
    EXPECT_DOUBLE_EQ(water().ResidenceTimeW, 100.0);
}

// ---- The dispatch ------------------------------------------------------------------

TEST_F(OnePipeModel, PressureMainFlowsFullWhateverItsFlow) {
    model::PipeLayoutType p = testing::circularPipe(0.3, 0.004);
    p.PipeType = std::string_view("P");
    p.Qfull = 1.0;
    p.Vwfull = 1.0;
    load(p, 0.01);
    engine::PipeHydraulics(work, 0, 0);
    EXPECT_EQ(water().y_n, engine::kFullSectionDepth);
    EXPECT_EQ(water().Br, 0.0);
    EXPECT_NEAR(water().Aw, kPi / 4 * 0.09, 1e-15);
    EXPECT_EQ(gas().Ag, 0.0);

    // Without water it has no gas space either.
    gas().PeriCMean = 3;
    engine::GasSpaceGeometry(work, 0, 0);
    EXPECT_EQ(gas().Ag, 0.0);
    EXPECT_EQ(gas().PeriC, 0.0);
    EXPECT_EQ(gas().PeriCMean, 0.0);
}

TEST_F(OnePipeModel, GravityPipeAtExactlyItsCapacityIsComputedFull) {
    load(testing::circularPipe(0.4, 0.004));
    water().Qw = pipe().Qfull;
    engine::PipeHydraulics(work, 0, 0);
    EXPECT_EQ(water().y_n, engine::kFullSectionDepth);
    EXPECT_NEAR(water().Aw, kPi / 4 * 0.16, 1e-15);

    // Just below it the normal depth is found.
    water() = model::WaterHydraulicsType{};
    water().Qw = 0.999 * pipe().Qfull;
    engine::PipeHydraulics(work, 0, 0);
    EXPECT_LT(water().y_n, 0.4);
    EXPECT_GT(water().y_n, 0.3);
}

TEST_F(OnePipeModel, ChamberWithoutLoadedDepthTakesTheDefaultDepth) {
    model::PipeLayoutType p = testing::gravityPipe("RECT", 1.0, 2.0, 1.5, 0.0);
    p.PipeType = std::string_view("C");
    load(p, 0.2);
    water().ResidenceTimeW = 7;
    engine::PipeHydraulics(work, 0, 0);
    const auto& w = water();
    EXPECT_EQ(w.y_n, 0.5);
    EXPECT_EQ(w.Aw, 1.0);
    EXPECT_EQ(w.Br, 2.0);
    EXPECT_EQ(w.PeriW, 3.0);
    EXPECT_EQ(gas().PeriC, 4.0);
    EXPECT_EQ(gas().Ag, 2.0);
    EXPECT_DOUBLE_EQ(w.Vw, 0.2);
    EXPECT_EQ(w.ResidenceTimeW, 7.0); // not set for a chamber

    pipe().ChamberYLoaded = true;
    pipe().Chamber_y = 1.2;
    engine::PipeHydraulics(work, 0, 0);
    EXPECT_EQ(water().y_n, 1.2);
    EXPECT_DOUBLE_EQ(water().Aw, 2.4);
    EXPECT_NEAR(gas().Ag, 0.6, 1e-15);
}

TEST_F(OnePipeModel, ChamberAtCapacityGetsChamberGeometryButKeepsTheFullPipeResidenceTime) {
    model::PipeLayoutType p = testing::gravityPipe("RECT", 1.0, 2.0, 1.5, 0.0);
    p.PipeType = std::string_view("C");
    p.Qfull = 0.1;
    p.Vwfull = 0.1;
    load(p, 0.3);
    gas().Qg = 0.5;
    engine::PipeHydraulics(work, 0, 0);
    EXPECT_DOUBLE_EQ(water().ResidenceTimeW, 50.0 / (0.3 / 3.0)); // full section 2 x 1.5
    EXPECT_EQ(water().y_n, 0.5);
    EXPECT_DOUBLE_EQ(water().Vw, 0.3);
    EXPECT_EQ(gas().Qg, 0.0);
}

TEST_F(OnePipeModel, ChamberOfZeroLoadedDepthHasNoVelocityAndNoArithmeticFailure) {
    model::PipeLayoutType p = testing::gravityPipe("RECT", 1.0, 2.0, 1.5, 0.0);
    p.PipeType = std::string_view("C");
    p.ChamberYLoaded = true;
    p.Chamber_y = 0;
    load(p, 0.2);
    engine::clearArithmeticFlags();
    engine::PipeHydraulics(work, 0, 0);
    EXPECT_FALSE(engine::arithmeticFailed());
    EXPECT_EQ(water().Aw, 0.0);
    EXPECT_EQ(water().Vw, 0.0);
}

TEST_F(OnePipeModel, TreatmentElementBelowCapacityGetsNoWaterHydraulics) {
    model::PipeLayoutType p = testing::circularPipe(0.5, 0.004);
    p.PipeType = std::string_view("T");
    p.Qfull = 1.0;
    p.Vwfull = 1.0;
    load(p, 0.1);
    engine::PipeHydraulics(work, 0, 0);
    EXPECT_EQ(water().Aw, 0.0);
    EXPECT_EQ(water().y_n, 0.0);
    EXPECT_EQ(water().Vw, 0.0);
}

TEST_F(OnePipeModel, ShapeNamesAreMatchedInAnyCase) {
    load(testing::gravityPipe("Rect", 0.9, 0.9, 0.6, 0.003));
    water().Qw = 0.3 * pipe().Qfull;
    engine::GravityPipeHydraulics(work, 0, 0);
    EXPECT_EQ(water().Br, 0.9); // the rectangle's constant surface width
    EXPECT_NEAR(water().Aw, 0.9 * water().y_n, 1e-12);

    load(testing::gravityPipe("circ", 0.9, 0.9, 0.9, 0.003));
    water().Qw = 0.3 * pipe().Qfull;
    engine::GravityPipeHydraulics(work, 0, 0);
    EXPECT_NEAR(water().Br, testing::circleAt(0.9, water().y_n).B, 1e-9);
}

TEST_F(OnePipeModel, NegativeSedimentDepthCountsAsNoSediment) {
    load(testing::gravityPipe("RECT", 0.9, 0.9, 0.6, 0.003));
    pipe().SedimentDepth = -0.05;
    water().Qw = 0.3 * pipe().Qfull;
    engine::GravityPipeHydraulics(work, 0, 0);
    EXPECT_EQ(water().Br, 0.9);
    EXPECT_NEAR(water().Aw, 0.9 * water().y_n, 1e-12);
    EXPECT_EQ(model::RunWarningsCount, 0u);
}

TEST_F(OnePipeModel, MissingTablesAreWarnedOfAndTheSectionFallsBack) {
    // Sediment without a sediment table: computed without the sediment.
    load(testing::gravityPipe("RECT", 0.9, 0.9, 0.6, 0.003));
    pipe().SedimentDepth = 0.1;
    water().Qw = 0.3 * pipe().Qfull;
    engine::GravityPipeHydraulics(work, 0, 0);
    EXPECT_EQ(water().Br, 0.9);
    ASSERT_EQ(model::RunWarningsCount, 1u);
    EXPECT_EQ(model::RunWarnings[0], "The sediment cross-section table of the pipe P1 is missing; the pipe is computed "
                                     "without its sediment.");

    // A sediment table whose bed leaves less than 5 % of the section free:
    // computed without the sediment, with a warning that says so.
    model::runWarnings().clear();
    model::PipeSedShapeType sed{};
    sed.nCuts = 2;
    sed.Hw[1] = 0.58;
    sed.Hw[2] = 0.6;
    sed.Bw[1] = sed.Bw[2] = 0.9;
    sed.Aw[2] = 0.018;
    sed.Pw[1] = sed.Pw[2] = 0.9;
    model::PipeLayoutType filled = testing::gravityPipe("RECT", 0.9, 0.9, 0.6, 0.003);
    filled.SedimentDepth = 0.58;
    load(filled);
    model::PipeSedShapes = {sed};
    water().Qw = 0.3 * pipe().Qfull;
    engine::GravityPipeHydraulics(work, 0, 0);
    EXPECT_EQ(water().Br, 0.9);
    EXPECT_TRUE(std::isfinite(water().y_n) && std::isfinite(water().Vw));
    ASSERT_EQ(model::RunWarningsCount, 1u);
    EXPECT_EQ(model::RunWarnings[0], "The sediment bed of the pipe P1 leaves less than 5 % of its section free; the "
                                     "pipe is computed without its sediment.");

    // A custom shape without a table: its circle.
    model::runWarnings().clear();
    load(testing::gravityPipe("Egg", 0.9, 0.9, 0.9, 0.003));
    water().Qw = 0.3 * pipe().Qfull;
    engine::GravityPipeHydraulics(work, 0, 0);
    EXPECT_NEAR(water().Br, testing::circleAt(0.9, water().y_n).B, 1e-9);
    ASSERT_EQ(model::RunWarningsCount, 1u);
    EXPECT_EQ(model::RunWarnings[0],
              "The cross-section table of the pipe P1 is missing; the pipe is computed as a circle of its diameter.");
}

TEST_F(OnePipeModel, TrapezoidStartsFromTheDepthItsRecordHolds) {
    // The record's depth is where the lagging depth update starts; from any
    // start the iteration ends at the same normal depth to its tolerance.
    load(testing::gravityPipe("TRAPEZ", 1.5, 1.5, 1.0, 0.002));
    const double q = 0.4 * pipe().Qfull;
    water().Qw = q;
    engine::GravityPipeHydraulics(work, 0, 0);
    const double fromZero = water().y_n;
    water().y_n = engine::kFullSectionDepth; // as left by a pass that found the pipe full
    engine::GravityPipeHydraulics(work, 0, 0);
    EXPECT_NEAR(water().y_n, fromZero, 2e-3 * fromZero);
}

} // namespace
} // namespace corvane
