// The sediment file and the sediment cross-sections: the analytic tables
// against the closed-form circle, rectangle and trapezoid, the cut at the bed
// (the worked rectangle, the circle's segments, a custom table), what the
// water hydraulics read from the tables, the sections by shape and kind, beds
// that fill the section and tables with equal levels, and the reader and
// command on the fixture network with their lines, units and files.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "base/RecordFile.h"
#include "engine/hydraulics/Sections.h"
#include "model/ParSetRecord.h"
#include "project/ProjectFiles.h"
#include "project/conversions/SedimentConversion.h"

using namespace corvane;
using namespace corvane::conversiontest;
using model::PipeLayoutType;
using model::PipeSedShapeType;
using model::ProjectSetupRecord;
using project::ConversionResult;
using project::SedimentSection;

namespace {


PipeLayoutType pipeOf(const char* shape, double di, double width, double height, const char* kind = "G") {
    PipeLayoutType p{};
    p.PipeShape = shape;
    p.PipeType = kind;
    p.Di = di;
    p.Width = width;
    p.Height = height;
    return p;
}

// The circle of radius r below level h: the segment's area, its chord and its arc.
double segmentArea(double r, double h) { return r * r * std::acos((r - h) / r) - (r - h) * std::sqrt(2 * r * h - h * h); }
double chord(double r, double h) { return 2 * std::sqrt(std::max(0.0, 2 * r * h - h * h)); }
double arc(double r, double h) { return 2 * r * std::acos((r - h) / r); }

void expectNoNegativeOrNaN(const PipeSedShapeType& t) {
    for (std::size_t j = 0; j <= t.nCuts; ++j) {
        EXPECT_TRUE(std::isfinite(t.Aw[j]) && t.Aw[j] >= 0) << "Aw " << j << " " << t.Aw[j];
        EXPECT_TRUE(std::isfinite(t.Pw[j]) && t.Pw[j] >= 0) << "Pw " << j << " " << t.Pw[j];
        EXPECT_TRUE(std::isfinite(t.Bw[j])) << "Bw " << j;
    }
    EXPECT_TRUE(std::isfinite(t.SedVol));
}

TEST(SedimentTables, TheUncutCircleIsTheClosedFormCircle) {
    const double d = 0.8;
    const PipeSedShapeType t = project::uncutSedimentTable(pipeOf("circ", d, d, d), 3, {});
    EXPECT_EQ(t.Po_n, 3u);
    EXPECT_EQ(t.nCuts, 100);
    EXPECT_EQ(t.Height, d);
    for (std::size_t j = 0; j <= 100; ++j) {
        SCOPED_TRACE(j);
        const double h = static_cast<double>(j) * d / 100;
        EXPECT_NEAR(t.Hw[j], h, 1e-15);
        EXPECT_NEAR(t.Aw[j], segmentArea(d / 2, h), 1e-12);
        EXPECT_NEAR(t.Bw[j], chord(d / 2, h), 1e-12);
        EXPECT_NEAR(t.Pw[j], arc(d / 2, h), 1e-12);
    }
    EXPECT_NEAR(t.Aw[100], std::numbers::pi * 0.16, 1e-12);
    EXPECT_NEAR(t.Pw[100], std::numbers::pi * d, 1e-12);
}

TEST(SedimentTables, TheRectangleOfTheWorkedExample) {
    PipeSedShapeType t = project::uncutSedimentTable(pipeOf("rect", 1.0, 1.0, 1.0), 0, {});
    ASSERT_TRUE(project::cutTableAtSediment(t, 0.25));
    // Cut 25 is the bed surface, cut 26 the first strip above it.
    EXPECT_DOUBLE_EQ(t.Hw[25], 0.25);
    EXPECT_EQ(t.Aw[25], 0);
    EXPECT_DOUBLE_EQ(t.Pw[25], 1.0);
    EXPECT_DOUBLE_EQ(t.Bw[25], 1.0);
    EXPECT_NEAR(t.Aw[26], 0.01, 1e-12);
    EXPECT_NEAR(t.Pw[26], 1.02, 1e-12);
    EXPECT_NEAR(t.SedVol, 0.25, 1e-12);
    EXPECT_NEAR(t.Aw[100], 0.75, 1e-12);
    EXPECT_NEAR(t.Pw[100], 2.5, 1e-12);
    for (std::size_t j = 0; j < 25; ++j) {
        EXPECT_EQ(t.Aw[j], 0) << j;
        EXPECT_EQ(t.Pw[j], 0) << j;
        EXPECT_EQ(t.Bw[j], 0) << j;
        EXPECT_DOUBLE_EQ(t.Hw[j], static_cast<double>(j) / 100) << j;
    }
    // Every cut above the bed holds the free rectangle between the bed and its level.
    for (std::size_t j = 26; j <= 100; ++j) {
        EXPECT_NEAR(t.Aw[j], t.Hw[j] - 0.25, 1e-12) << j;
        EXPECT_NEAR(t.Pw[j], 1 + 2 * (t.Hw[j] - 0.25), 1e-12) << j;
    }
}

struct CircleCut {
    double d;
    double s;
};

class CircleSediment : public ::testing::TestWithParam<CircleCut> {};

// The bed strip is taken as a trapezoid, so the areas agree with the segments
// closely but not exactly.
TEST_P(CircleSediment, TheFreeAreasAreTheClosedFormSegmentsLessTheBed) {
    const auto [d, s] = GetParam();
    const double r = d / 2;
    PipeSedShapeType t = project::uncutSedimentTable(pipeOf("Circ", d, d, d), 0, {});
    ASSERT_TRUE(project::cutTableAtSediment(t, s));
    expectNoNegativeOrNaN(t);
    EXPECT_NEAR(t.SedVol, segmentArea(r, s), 1e-5);
    std::size_t c = 1;
    while (!(t.Hw[c] > s)) ++c;
    EXPECT_DOUBLE_EQ(t.Hw[c - 1], s);
    EXPECT_NEAR(t.Bw[c - 1], chord(r, s), 1e-3);
    EXPECT_DOUBLE_EQ(t.Pw[c - 1], t.Bw[c - 1]);
    for (std::size_t j = c; j <= 100; ++j) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(t.Aw[j], segmentArea(r, t.Hw[j]) - segmentArea(r, s), 1e-5);
        EXPECT_GE(t.Aw[j], t.Aw[j - 1]);
        // The wetted perimeter: the bed and the arc from it up to the level.
        EXPECT_NEAR(t.Pw[j], t.Bw[c - 1] + arc(r, t.Hw[j]) - arc(r, s), 2e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, CircleSediment,
                         ::testing::Values(CircleCut{1.0, 0.3}, CircleCut{1.0, 0.5}, CircleCut{1.0, 0.123},
                                           CircleCut{1.0, 0.87}, CircleCut{0.6, 0.05}, CircleCut{0.3, 0.05}));

TEST(SedimentTables, HalfACircleOfSediment) {
    PipeSedShapeType t = project::uncutSedimentTable(pipeOf("circ", 1.0, 1.0, 1.0), 0, {});
    ASSERT_TRUE(project::cutTableAtSediment(t, 0.5));
    EXPECT_NEAR(t.SedVol, 0.3927, 1e-4);
    EXPECT_DOUBLE_EQ(t.Bw[50], 1.0);
}

TEST(SedimentTables, TheTrapezoidIsCutExactly) {
    // Top width 2, height 1: bottom 1.5, each side leaning out by a quarter of the height.
    const auto area = [](double h) { return (1.5 + h / 4) * h; };
    PipeSedShapeType t = project::uncutSedimentTable(pipeOf("TRAPEZ", 2.0, 2.0, 1.0), 0, {});
    for (std::size_t j = 0; j <= 100; ++j) EXPECT_NEAR(t.Aw[j], area(t.Hw[j]), 1e-12) << j;
    EXPECT_DOUBLE_EQ(t.Bw[100], 2.0);
    const double s = 0.37;
    ASSERT_TRUE(project::cutTableAtSediment(t, s));
    EXPECT_NEAR(t.SedVol, area(s), 1e-12);
    EXPECT_NEAR(t.Bw[37], 1.5 + s / 2, 1e-12);
    for (std::size_t j = 38; j <= 100; ++j) {
        const double rise = t.Hw[j] - s;
        EXPECT_NEAR(t.Aw[j], area(t.Hw[j]) - area(s), 1e-12) << j;
        EXPECT_NEAR(t.Pw[j], 1.5 + s / 2 + 2 * std::sqrt(rise * rise + rise * rise / 16), 1e-12) << j;
    }
}

model::PipeShapeType customShape(std::vector<std::array<double, 4>> cuts) {
    model::PipeShapeType shape{};
    shape.nCuts = static_cast<std::uint16_t>(cuts.size());
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        shape.Hw[k] = cuts[k][0];
        shape.Bw[k] = cuts[k][1];
        shape.Aw[k] = cuts[k][2];
        shape.Pw[k] = cuts[k][3];
    }
    return shape;
}

TEST(SedimentTables, ACustomSectionIsCopiedAndCut) {
    // The profile 0/1, 0.5/2, 1/1 of a pipe 1 m high and 2 m wide.
    const std::vector<model::PipeShapeType> shapes = {
        customShape({{0, 1, 0, 1}, {0.5, 2, 0.75, 1 + std::sqrt(2.0)}, {1, 1, 1.5, 2 + 2 * std::sqrt(2.0)}})};
    PipeLayoutType egg = pipeOf("Egg", 1.0, 2.0, 1.0);
    egg.ShapeNo = 0;
    ASSERT_EQ(project::sedimentSectionOf(egg, shapes), SedimentSection::CustomTable);
    PipeSedShapeType t = project::uncutSedimentTable(egg, 7, shapes);
    EXPECT_EQ(t.nCuts, 2);
    for (std::size_t j = 0; j <= 2; ++j) {
        EXPECT_EQ(t.Hw[j], shapes[0].Hw[j]);
        EXPECT_EQ(t.Aw[j], shapes[0].Aw[j]);
        EXPECT_EQ(t.Pw[j], shapes[0].Pw[j]);
    }
    ASSERT_TRUE(project::cutTableAtSediment(t, 0.25));
    EXPECT_DOUBLE_EQ(t.Hw[0], 0.25);
    EXPECT_DOUBLE_EQ(t.Bw[0], 1.5);
    EXPECT_DOUBLE_EQ(t.Aw[1], 0.4375);
    EXPECT_DOUBLE_EQ(t.SedVol, 0.3125); // the bed's trapezoid (1 + 1.5) / 2 * 0.25
    EXPECT_DOUBLE_EQ(t.Aw[2], 1.5 - 0.3125);
}

TEST(SedimentTables, TheSectionFollowsTheHydraulics) {
    const std::vector<model::PipeShapeType> shapes = {customShape({{0, 1, 0, 1}, {1, 1, 1, 3}})};
    const std::vector<model::PipeShapeType> oneCut = {customShape({{0, 1, 0, 1}})};
    PipeLayoutType egg = pipeOf("Egg", 0.5, 1, 1);
    EXPECT_EQ(project::sedimentSectionOf(pipeOf("", 1, 1, 1), shapes), SedimentSection::Circular);
    EXPECT_EQ(project::sedimentSectionOf(pipeOf("RECT", 1, 1, 1), shapes), SedimentSection::Rectangular);
    EXPECT_EQ(project::sedimentSectionOf(pipeOf("trapez", 1, 1, 1), shapes), SedimentSection::Trapezoidal);
    EXPECT_EQ(project::sedimentSectionOf(egg, shapes), SedimentSection::CustomTable);
    // No custom table for a force main or a chamber, none beyond the tables, none of a single cut.
    EXPECT_EQ(project::sedimentSectionOf(pipeOf("Egg", 0.5, 1, 1, "P"), shapes), SedimentSection::Circular);
    EXPECT_EQ(project::sedimentSectionOf(pipeOf("Egg", 0.5, 1, 1, "C"), shapes), SedimentSection::Circular);
    EXPECT_EQ(project::sedimentSectionOf(egg, {}), SedimentSection::Circular);
    EXPECT_EQ(project::sedimentSectionOf(egg, oneCut), SedimentSection::Circular);
    // A circle without its own shape takes the pipe's diameter, as the hydraulics do.
    const PipeSedShapeType forceMain = project::uncutSedimentTable(pipeOf("Egg", 0.5, 1, 1, "P"), 0, shapes);
    EXPECT_DOUBLE_EQ(forceMain.Hw[100], 0.5);
    EXPECT_NEAR(forceMain.Aw[100], std::numbers::pi * 0.0625, 1e-12);
}

TEST(SedimentTables, TheHydraulicsReadTheFreeSectionAboveTheBed) {
    PipeLayoutType p = pipeOf("circ", 1.0, 1.0, 1.0);
    p.SedimentDepth = 0.3;
    p.SedShapeNo = 0;
    std::vector<PipeSedShapeType> tables = {project::uncutSedimentTable(p, 0, {})};
    ASSERT_TRUE(project::cutTableAtSediment(tables[0], p.SedimentDepth));
    ASSERT_TRUE(engine::usableTable(tables[0]));
    const engine::ResolvedSection resolved = engine::resolveSection(p, {}, tables);
    EXPECT_EQ(resolved.fallback, engine::SectionFallback::None);
    ASSERT_TRUE(resolved.section.sediment);
    EXPECT_DOUBLE_EQ(resolved.section.top, 1.0);
    for (const double y : {0.31, 0.45, 0.6, 0.7, 0.95}) {
        const engine::Wetted w = engine::WettedSection(resolved.section, y);
        EXPECT_NEAR(w.A, segmentArea(0.5, y) - segmentArea(0.5, 0.3), 1e-4) << y;
    }
    EXPECT_NEAR(engine::WettedSection(resolved.section, 0.3).A, 0, 1e-12);
}

TEST(SedimentTables, BedsThatFillTheSectionOrTablesWithEqualLevelsGiveNoNegativeAreas) {
    PipeSedShapeType t = project::uncutSedimentTable(pipeOf("rect", 1, 2, 1), 0, {});
    const PipeSedShapeType uncut = t;
    for (const double s : {0.0, -0.1, 1.0, 1.5}) {
        EXPECT_FALSE(project::cutTableAtSediment(t, s)) << s;
        EXPECT_EQ(buildertest::bytesOf(t), buildertest::bytesOf(uncut)) << s;
    }
    // A bed just under the top.
    ASSERT_TRUE(project::cutTableAtSediment(t, 0.999));
    expectNoNegativeOrNaN(t);
    EXPECT_NEAR(t.Aw[100], 2 * 0.001, 1e-12);

    // A custom section with a vertical step (two cuts at one level) and one starting above the invert.
    const std::vector<model::PipeShapeType> stepped = {
        customShape({{0, 1, 0, 1}, {0.5, 1, 0.5, 2}, {0.5, 2, 0.5, 3}, {1, 2, 1.5, 6}}),
        customShape({{0.2, 1, 0, 1}, {0.2, 1, 0, 1}, {1, 1, 0.8, 4.6}})};
    for (std::uint32_t shape = 0; shape < 2; ++shape)
        for (const double s : {0.1, 0.2, 0.4, 0.5, 0.75}) {
            SCOPED_TRACE(std::to_string(shape) + " at " + std::to_string(s));
            PipeLayoutType p = pipeOf("Custom", 1, 2, 1);
            p.ShapeNo = shape;
            PipeSedShapeType c = project::uncutSedimentTable(p, 0, stepped);
            ASSERT_TRUE(project::cutTableAtSediment(c, s));
            expectNoNegativeOrNaN(c);
            EXPECT_GE(c.SedVol, 0);
            for (std::size_t j = 1; j <= c.nCuts; ++j) EXPECT_GE(c.Aw[j], c.Aw[j - 1]) << j;
        }
    // A bed below the first cut of a table that starts above the invert takes nothing.
    PipeLayoutType raised = pipeOf("Custom", 1, 2, 1);
    raised.ShapeNo = 1;
    PipeSedShapeType c = project::uncutSedimentTable(raised, 0, stepped);
    const PipeSedShapeType before = c;
    ASSERT_TRUE(project::cutTableAtSediment(c, 0.1));
    EXPECT_EQ(c.SedVol, 0);
    EXPECT_EQ(c.Aw, before.Aw);
    EXPECT_EQ(c.Hw, before.Hw);
}

// ---- The reader and the command on the fixture network ----------------------------

class SedimentConversion : public ConvertedNetwork {
protected:
    ConversionResult convertSediment(const std::string& file) {
        ui.fileAnswers.push_back(file);
        return project::ConvertSedimentFile(ui, false);
    }
    static const PipeLayoutType& pipeNamed(const std::string& name) { return model::PipeLayout[pipe(name)]; }
    std::vector<std::string> infoLog() const { return buildertest::fileLines(dir.file("p_links.pn1")); }
};

TEST_F(SedimentConversion, TheFixtureFile) {
    const std::vector<std::string> earlierLines = infoLog();
    ASSERT_EQ(convertSediment(copyFixture("sediment/sediment.txt", "sediment.txt")), ConversionResult::Converted)
        << ::testing::PrintToString(messages());
    EXPECT_TRUE(messages().empty());
    const auto& r = ProjectSetupRecord;
    EXPECT_DOUBLE_EQ(pipeNamed("P1").SedimentDepth, 0.05);
    EXPECT_DOUBLE_EQ(pipeNamed("P7").SedimentDepth, 0.25);
    EXPECT_EQ(pipeNamed("P9").SedimentDepth, 0);
    EXPECT_DOUBLE_EQ(pipeNamed("P4").SedimentDepth, 4 * 0.0254001);
    EXPECT_DOUBLE_EQ(pipeNamed("P5").SedimentDepth, 0.2 * 0.0254001);
    EXPECT_EQ(pipeNamed("P2").SedimentDepth, 0);

    // One table per pipe with a bed, in pipe order.
    ASSERT_EQ(r.nSedShapes, 4u);
    ASSERT_EQ(model::PipeSedShapes.size(), 4u);
    std::uint32_t k = 0;
    for (const char* name : {"P1", "P4", "P5", "P7"}) {
        SCOPED_TRACE(name);
        const PipeLayoutType& p = pipeNamed(name);
        EXPECT_EQ(p.SedShapeNo, k);
        const PipeSedShapeType& t = model::PipeSedShapes[k];
        EXPECT_EQ(t.Po_n, pipe(name));
        EXPECT_EQ(t.Height, p.Height);
        EXPECT_DOUBLE_EQ(t.Hw[t.nCuts], name == std::string("P7") ? p.Height : p.Di);
        expectNoNegativeOrNaN(t);
        ++k;
    }
    // The rectangular pump sump 2 m wide: the bed is 2 x 0.25.
    EXPECT_NEAR(model::PipeSedShapes[3].SedVol, 0.5, 1e-12);

    // Each information line once, after the lines the log held.
    std::vector<std::string> expected = earlierLines;
    expected.push_back("The sediment depth of the pipe P9 is negative. The depth is set to zero.");
    expected.push_back("The pipe P99 is in the sediment data file, but not in the network file. Sediment data are "
                       "disregarded.");
    const std::vector<std::string> log = infoLog();
    for (const std::string& line : expected) EXPECT_EQ(std::count(log.begin(), log.end(), line), 1) << line;
    EXPECT_EQ(log.size(), expected.size());

    // The files; the loader reads the tables back.
    EXPECT_EQ(r.HydraulicsStamp, 0);
    EXPECT_EQ(r.SedimentFileName.utf8(), dir.file("sediment.txt"));
    EXPECT_EQ(base::readWholeFile(dir.file("p.cvp")), buildertest::bytesOf(r));
    EXPECT_EQ(base::readWholeFile(dir.file("p_links.ssh")),
              bytesOfAll(std::span<const PipeSedShapeType>(model::PipeSedShapes)));
    EXPECT_EQ(base::readWholeFile(dir.file("p_links.net")),
              bytesOfAll(std::span<const PipeLayoutType>(model::PipeLayout)));
    const std::string tables = bytesOfAll(std::span<const PipeSedShapeType>(model::PipeSedShapes));
    model::NetworkLoaded = false;
    project::HeadlessLoaderUi quiet;
    ASSERT_TRUE(project::Loadconvertednetwork(ui.sink, quiet));
    EXPECT_EQ(bytesOfAll(std::span<const PipeSedShapeType>(model::PipeSedShapes)), tables);

    // Converting the file again adds no line.
    ASSERT_EQ(convertSediment(dir.file("sediment.txt")), ConversionResult::Converted);
    EXPECT_EQ(infoLog(), log);
}

// A depth in cm or mm is the metre value of the same decimal (5.2 x 0.01 and
// 36 x 0.001 are one unit in the last place off it), so that a depth typed
// equal to a pipe's size in another unit is equal to it.
TEST_F(SedimentConversion, ADepthInCmOrMmIsTheSameDecimalInMetres) {
    ASSERT_EQ(convertSediment(write("cm.txt", {"Pipe\tDepth", "Units\tcm", "P1\t5.2", "Units\tmm", "P2\t36"})),
              ConversionResult::Converted);
    EXPECT_EQ(pipeNamed("P1").SedimentDepth, 0.052);
    EXPECT_EQ(pipeNamed("P2").SedimentDepth, 0.036);
}

TEST_F(SedimentConversion, TheDepthFactorStartsAgainWithEveryFile) {
    model::ParSetRecord.UnitsPipedim = 0.001;
    ASSERT_EQ(convertSediment(write("cm.txt", {"Pipe\tDepth", "Units\tcm", "P1\t5"})), ConversionResult::Converted);
    EXPECT_DOUBLE_EQ(pipeNamed("P1").SedimentDepth, 0.05);
    // A file without a units row: the settings' pipe-dimension factor, not the centimetres before.
    ASSERT_EQ(convertSediment(write("plain.txt", {"Pipe\tDepth", "P1\t50", "P2\tabc", "Units\tmetres", "P3\t20",
                                                  "Units\tm", "P4\t0.1"})),
              ConversionResult::Converted);
    EXPECT_DOUBLE_EQ(pipeNamed("P1").SedimentDepth, 0.05);
    EXPECT_EQ(pipeNamed("P2").SedimentDepth, 0); // not a number
    EXPECT_DOUBLE_EQ(pipeNamed("P3").SedimentDepth, 0.02); // "metres" is no unit word: the settings' factor stays
    EXPECT_DOUBLE_EQ(pipeNamed("P4").SedimentDepth, 0.1);
    const auto log = infoLog();
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "No unit is set for the sediment depth of the sediment file; its values are scaled by 0.001 "
                         "instead."),
              1);
}

// A bed that leaves less than 5 % of the pipe's height free leaves no
// section the water could run in (a 29.5 cm bed in a 300 mm pipe gave NaN
// depths, 29 cm 30 m/s): it is refused with a line naming the pipe, the bed
// and the height. One that leaves 5 % or more is taken.
TEST_F(SedimentConversion, ABedThatLeavesLessThan5PercentOfThePipeFreeIsRefusedWithALine) {
    ASSERT_EQ(convertSediment(write("s.txt", {"Pipe\tDepth", "Units\tmm", "P2\t300", "P3\t238", "P1\t284",
                                              "P5\t295", "P9\t284.9"})),
              ConversionResult::Converted);
    EXPECT_EQ(pipeNamed("P2").SedimentDepth, 0);
    EXPECT_EQ(pipeNamed("P3").SedimentDepth, 0); // 250 mm: 4.8 % free
    EXPECT_DOUBLE_EQ(pipeNamed("P5").SedimentDepth, 0.295); // 400 mm: 26 % free
    EXPECT_DOUBLE_EQ(pipeNamed("P1").SedimentDepth, 0.284); // 300 mm: 5.3 % free
    EXPECT_DOUBLE_EQ(pipeNamed("P9").SedimentDepth, 0.2849);
    EXPECT_EQ(ProjectSetupRecord.nSedShapes, 3u);
    for (const char* line : {"The sediment depth of the pipe P2 is 0.3 m, which leaves less than 5 % of its section "
                             "of 0.3 m free. The depth is set to zero.",
                             "The sediment depth of the pipe P3 is 0.238 m, which leaves less than 5 % of its section "
                             "of 0.25 m free. The depth is set to zero."})
        EXPECT_TRUE(holds(infoLog(), line)) << line << "\n" << ::testing::PrintToString(infoLog());
    for (const model::PipeSedShapeType& t : model::PipeSedShapes) expectNoNegativeOrNaN(t);
}

TEST_F(SedimentConversion, AnEmptyFirstLineChangesNothing) {
    ASSERT_EQ(convertSediment(copyFixture("sediment/sediment.txt", "sediment.txt")), ConversionResult::Converted);
    write("empty.txt", {"", "P2\t30"});
    const auto files = buildertest::folderBytes(dir.path());
    const std::string record = buildertest::bytesOf(ProjectSetupRecord);
    const std::string pipes = bytesOfAll(std::span<const PipeLayoutType>(model::PipeLayout));
    ui.sink.clear();
    EXPECT_EQ(convertSediment(dir.file("empty.txt")), ConversionResult::Failed);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(project::kNoSedimentDataMessage)});
    expectSameFiles(files, buildertest::folderBytes(dir.path()));
    EXPECT_EQ(buildertest::bytesOf(ProjectSetupRecord), record);
    EXPECT_EQ(bytesOfAll(std::span<const PipeLayoutType>(model::PipeLayout)), pipes);
    EXPECT_EQ(ui.colours[project::BuilderButton::ConvertSedData], project::FontColour::WindowText);
    EXPECT_FALSE(ui.busy);
}

TEST_F(SedimentConversion, TheDialogAndTheReload) {
    const std::string file = copyFixture("sediment/sediment.txt", "sediment.txt");
    ASSERT_EQ(convertSediment(file), ConversionResult::Converted);
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].filter, "Convert a pipe sediment depth file (*.txt)|*.txt");
    EXPECT_EQ(ui.fileRequests[0].title, "Convert a file sediment depth file of text format to Corvane format");
    EXPECT_EQ(project::ConvertSedimentFile(ui, true), ConversionResult::Converted);
    EXPECT_EQ(ui.fileRequests.size(), 1u);
}

TEST(SedimentCommand, NeedsAConvertedNetwork) {
    corvane::testing::TempDir dir;
    buildertest::startIn(dir.path());
    RecordingBuilderUi ui;
    ASSERT_EQ(project::createProjectFile(dir.file("p.cvp"), ui), project::CommandResult::Done);
    ui.sink.clear();
    ui.fileAnswers.push_back(dir.file("s.txt"));
    EXPECT_EQ(project::ConvertSedimentFile(ui, false), ConversionResult::NotStarted);
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{std::string(project::kNetworkBeforeSedimentMessage)});
    EXPECT_TRUE(ui.fileRequests.empty());
}

} // namespace
