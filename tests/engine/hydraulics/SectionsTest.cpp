// The cross-sections and the friction law: wetted area, perimeter and free side
// of every form against their closed forms, tables against the shapes they
// describe, and the friction slope of uniform flow against the bed slope.
#include <cmath>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "OnePipeModel.h"
#include "engine/hydraulics/BackwaterProfile.h"
#include "engine/hydraulics/Sections.h"

namespace corvane {
namespace {

using engine::PipeSection;
using engine::SectionKind;

TEST(SectionKinds, BuiltInShapesInAnyCaseAndTheEmptyNameAreBuiltInAnyOtherNameIsCustom) {
    EXPECT_EQ(engine::sectionKindOf("CIRC"), SectionKind::Circular);
    EXPECT_EQ(engine::sectionKindOf("circ"), SectionKind::Circular);
    EXPECT_EQ(engine::sectionKindOf(""), SectionKind::Circular);
    EXPECT_EQ(engine::sectionKindOf("Rect"), SectionKind::Rectangular);
    EXPECT_EQ(engine::sectionKindOf("TRAPEZ"), SectionKind::Trapezoidal);
    EXPECT_EQ(engine::sectionKindOf("CIRCULAR"), SectionKind::Custom);
    EXPECT_EQ(engine::sectionKindOf("Egg 600"), SectionKind::Custom);
}

// ---- The built-in forms against their closed forms ------------------------------

struct FormCase {
    std::string shape;
    double di, width, height;
    double y;
    double A, P;       // wetted area and perimeter at y
    double Br, Ag, PeriC; // free side at y
};

std::ostream& operator<<(std::ostream& os, const FormCase& c) { return os << c.shape << " at y=" << c.y; }

using engine::kPi;

const FormCase kFormCases[] = {
    // Half-full circle: half the disc, half the circumference, the diameter as surface.
    {"CIRC", 0.8, 0.8, 0.8, 0.4, kPi * 0.16 / 2, kPi * 0.8 / 2, 0.8, kPi * 0.16 / 2, kPi * 0.8 / 2},
    // A quarter-depth circle: half angle 60 degrees.
    {"CIRC", 1.0, 1.0, 1.0, 0.25, (2 * kPi / 3 - std::sin(2 * kPi / 3)) / 8, kPi / 3, std::sqrt(0.75),
     kPi / 4 - (2 * kPi / 3 - std::sin(2 * kPi / 3)) / 8, kPi - kPi / 3},
    // At and above the crown: the whole disc, no free side.
    {"CIRC", 0.5, 0.5, 0.5, 0.5, kPi * 0.0625, kPi * 0.5, 0, 0, 0},
    {"CIRC", 0.5, 0.5, 0.5, 0.7, kPi * 0.0625, kPi * 0.5, 0, 0, 0},
    {"RECT", 0, 1.5, 1.0, 0.4, 0.6, 2.3, 1.5, 0.9, 2.7},
    {"RECT", 0, 1.5, 1.0, 1.0, 1.5, 5.0, 0, 0, 0},
    // Top width 1.4, height 0.8: bottom 1.0, surface 1.0 + y/2.
    {"TRAPEZ", 0, 1.4, 0.8, 0.4, 0.44, 1.0 + 2 * 0.4 * std::sqrt(1.0625), 1.2, (1.2 + 1.4) / 2 * 0.4,
     2 * 0.4 * std::sqrt(1.0625) + 1.4},
    {"TRAPEZ", 0, 1.4, 0.8, 0.9, 0.96, 2 * 0.8 * std::sqrt(1.0625) + 2.4, 0, 0, 0},
};

class FormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(FormTest, WettedAndFreeSidesAreTheClosedForms) {
    const FormCase c = GetParam();
    const model::PipeLayoutType p = testing::gravityPipe(c.shape, c.di, c.width, c.height, 0.01);
    const engine::ResolvedSection r = engine::resolveSection(p, {}, {});
    ASSERT_EQ(r.fallback, engine::SectionFallback::None);
    const engine::Wetted w = engine::WettedSection(r.section, c.y);
    EXPECT_NEAR(w.A, c.A, 1e-12);
    EXPECT_NEAR(w.P, c.P, 1e-12);
    const engine::GasSide g = engine::SegmentGasSection(r.section, c.y, w.A, w.P);
    EXPECT_NEAR(g.Br, c.Br, 1e-12);
    EXPECT_NEAR(g.Ag, c.Ag, 1e-12);
    EXPECT_NEAR(g.PeriC, c.PeriC, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Forms, FormTest, ::testing::ValuesIn(kFormCases));

// ---- Tables against the shapes they describe ----------------------------------------

// A table of a width x height rectangle, built as the conversion builds tables.
model::PipeShapeType rectangleTable(double width, double height) {
    model::PipeShapeType t{};
    t.nCuts = 101;
    for (std::size_t k = 0; k < 101; ++k) {
        t.Hw[k] = height * static_cast<double>(k) / 100;
        t.Bw[k] = width;
        t.Aw[k] = width * t.Hw[k];
        t.Pw[k] = width + 2 * t.Hw[k];
    }
    t.Pw[100] += width;
    return t;
}

class RectangleTableTest : public ::testing::TestWithParam<double> {};

// The perimeter grows linearly in every slice, the lowest included: a flat
// bottom is wetted from the first millimetre, and the perimeter meets the next
// cut without a jump.
TEST_P(RectangleTableTest, TableOfARectangleIsTheRectangleBelowItsTopSlice) {
    const double y = GetParam();
    const std::vector<model::PipeShapeType> tables = {rectangleTable(1.2, 0.9)};
    model::PipeLayoutType p = testing::gravityPipe("Box", 1.2, 1.2, 0.9, 0.01);
    const engine::ResolvedSection table = engine::resolveSection(p, tables, {});
    ASSERT_EQ(table.section.form, PipeSection::Form::Table);
    const engine::Wetted w = engine::WettedSection(table.section, y);
    EXPECT_NEAR(w.A, 1.2 * y, 1e-12);
    EXPECT_NEAR(w.P, 1.2 + 2 * y, 1e-12);
    const engine::GasSide g = engine::SegmentGasSection(table.section, y, w.A, w.P);
    EXPECT_NEAR(g.Br, 1.2, 1e-12);
    EXPECT_NEAR(g.Ag, 1.2 * (0.9 - y), 1e-12);
    EXPECT_NEAR(g.PeriC, 1.2 + 2 * (0.9 - y), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Depths, RectangleTableTest, ::testing::Values(0.0, 0.001, 0.0045, 0.009, 0.0091, 0.3, 0.89));

class CircleTableSectionTest : public ::testing::TestWithParam<double> {};

TEST_P(CircleTableSectionTest, TableOfACircleIsTheCircleWithinItsResolution) {
    const double D = 0.6;
    const double y = GetParam() * D;
    const std::vector<model::PipeShapeType> tables = {testing::circleTable(D)};
    const engine::ResolvedSection table =
        engine::resolveSection(testing::gravityPipe("Round", D, D, D, 0.01), tables, {});
    const engine::Wetted w = engine::WettedSection(table.section, y);
    const testing::CircleAt circle = testing::circleAt(D, y);
    // The polygon of 100 slices lies inside the circle: its area falls short,
    // mostly in the lowest slices where the wall is flattest, its perimeter by
    // less than a slice's arc.
    EXPECT_LT(w.A, circle.A);
    EXPECT_NEAR(w.A, circle.A, 6e-4 * D * D);
    EXPECT_NEAR(w.P, circle.P, 2e-3 * D);
    const engine::TableCut cut = engine::tableAt(table.section.table, y);
    EXPECT_NEAR(cut.B, circle.B, 0.02 * D);
}

INSTANTIATE_TEST_SUITE_P(Depths, CircleTableSectionTest, ::testing::Values(0.05, 0.2, 0.5, 0.75, 0.95));

TEST(Sections, MissingTablesFallBackAndSayWhy) {
    model::PipeLayoutType p = testing::gravityPipe("Egg", 0.7, 0.5, 0.9, 0.01);
    engine::ResolvedSection r = engine::resolveSection(p, {}, {});
    EXPECT_EQ(r.fallback, engine::SectionFallback::MissingCustomTable);
    EXPECT_EQ(r.section.form, PipeSection::Form::Circle);
    EXPECT_EQ(r.section.Di, 0.7);

    // A chamber's custom shape name has no table of its own: its circle,
    // without a warning.
    p.PipeType = std::string_view("C");
    r = engine::resolveSection(p, {}, {});
    EXPECT_EQ(r.fallback, engine::SectionFallback::None);
    EXPECT_EQ(r.section.form, PipeSection::Form::Circle);

    p = testing::gravityPipe("RECT", 0.7, 0.5, 0.9, 0.01);
    p.SedimentDepth = 0.1;
    r = engine::resolveSection(p, {}, {});
    EXPECT_EQ(r.fallback, engine::SectionFallback::MissingSedimentTable);
    EXPECT_EQ(r.section.form, PipeSection::Form::Rectangle);
}

// A sediment table whose bed leaves less than 5 % of the section free (an
// older conversion made such tables; a bed of 29.5 cm in a 300 mm pipe gave
// depths that were no numbers) is not used: the pipe is computed without its
// sediment. A bed that leaves 5 % or more is used.
TEST(Sections, ASedimentTableThatLeavesLessThan5PercentFreeIsNotUsed) {
    struct Case {
        double bed;
        bool used;
    };
    for (const Case c : {Case{0.86, false}, Case{0.9, false}, Case{0.85, true}, Case{0, true}}) {
        SCOPED_TRACE(c.bed);
        model::PipeSedShapeType sed{};
        sed.nCuts = 2;
        sed.Hw[1] = c.bed;
        sed.Hw[2] = 0.9;
        sed.Bw[1] = sed.Bw[2] = 1.0;
        sed.Aw[1] = c.bed == 0 ? 0.01 : 0;
        sed.Aw[2] = 0.9 - c.bed;
        sed.Pw[1] = sed.Pw[2] = 1.0;
        EXPECT_EQ(engine::usableTable(sed), c.used);
        model::PipeLayoutType p = testing::gravityPipe("RECT", 0.9, 0.9, 0.9, 0.01);
        p.SedimentDepth = c.bed > 0 ? c.bed : 0.01;
        const engine::ResolvedSection r = engine::resolveSection(p, {}, {sed});
        EXPECT_EQ(r.section.form, c.used ? PipeSection::Form::Table : PipeSection::Form::Rectangle);
        EXPECT_EQ(r.fallback, c.used ? engine::SectionFallback::None : engine::SectionFallback::MissingSedimentTable);
    }
    EXPECT_TRUE(engine::sedimentLeavesSection(0.285, 0.3 + 1e-12));
    EXPECT_FALSE(engine::sedimentLeavesSection(0.29, 0.3));
    EXPECT_FALSE(engine::sedimentLeavesSection(0.3, 0.3));
}

TEST(Sections, SedimentTableReplacesTheShape) {
    model::PipeSedShapeType sed{};
    sed.nCuts = 2;
    sed.Hw = {};
    sed.Hw[1] = 0.2;
    sed.Hw[2] = 0.9;
    sed.Bw[1] = 1.0;
    sed.Bw[2] = 1.0;
    sed.Aw[2] = 0.7;
    sed.Pw[1] = 1.0;
    sed.Pw[2] = 3.4;
    model::PipeLayoutType p = testing::circularPipe(0.9, 0.01);
    p.SedimentDepth = 0.2;
    const std::vector<model::PipeSedShapeType> sediment = {sed};
    const engine::ResolvedSection r = engine::resolveSection(p, {}, sediment);
    ASSERT_EQ(r.section.form, PipeSection::Form::Table);
    EXPECT_TRUE(r.section.sediment);
    EXPECT_EQ(r.section.top, 0.9);
    const engine::Wetted w = engine::WettedSection(r.section, 0.55);
    EXPECT_NEAR(w.A, 0.35, 1e-12);
    EXPECT_NEAR(w.P, 1.0 + 0.35 / 0.7 * 2.4, 1e-12);
    const engine::GasSide g = engine::SegmentGasSection(r.section, 0.55, w.A, w.P);
    EXPECT_NEAR(g.Ag, 0.35, 1e-12);
    EXPECT_EQ(engine::WettedSection(r.section, 0.9).A, 0.7);
}

// ---- The friction law ------------------------------------------------------------

struct FrictionCase {
    double R, S, k;
};

class FrictionSlopeTest : public ::testing::TestWithParam<FrictionCase> {};

// At the velocity of uniform flow the friction slope is the bed slope.
TEST_P(FrictionSlopeTest, FrictionSlopeOfUniformFlowIsTheBedSlope) {
    const FrictionCase c = GetParam();
    const double v = testing::frictionLawVelocity(c.R, c.S, c.k);
    const engine::FrictionSlopeResult f = engine::FrictionSlope(v, c.R, c.k);
    EXPECT_TRUE(f.converged);
    EXPECT_NEAR(f.Sf, c.S, 1e-8 * c.S);
}

INSTANTIATE_TEST_SUITE_P(Pipes, FrictionSlopeTest,
                         ::testing::Values(FrictionCase{0.125, 0.005, 0.0015}, FrictionCase{0.05, 0.02, 0.0003},
                                           FrictionCase{0.4, 0.0005, 0.003}, FrictionCase{0.01, 0.1, 0.0001}));

TEST(FrictionSlope, IsZeroWithoutVelocityOrRadius) {
    engine::clearArithmeticFlags();
    EXPECT_EQ(engine::FrictionSlope(0, 0.1, 0.0015).Sf, 0.0);
    EXPECT_EQ(engine::FrictionSlope(1, 0, 0.0015).Sf, 0.0);
    EXPECT_FALSE(engine::arithmeticFailed());
}

} // namespace
} // namespace corvane
