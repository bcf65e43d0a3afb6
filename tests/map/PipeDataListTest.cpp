// The data list of the pipe view: the lines of a pipe in their formats, the
// hydraulic means over a backwater profile, the lines left out by kind, shape
// and run mode, the quantities that cannot be formed, and the flow-path
// summary.
#include <algorithm>
#include <cmath>
#include <functional>

#include "MapTestSupport.h"
#include "base/DateTime.h"
#include "base/Numbers.h"
#include "map/PipeDataList.h"

using namespace corvane;
using corvane::maptest::MapModel;

namespace {

std::vector<std::string> texts(const std::vector<map::DataLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
}

bool hasLineStarting(const std::vector<map::DataLine>& lines, const std::string& head) {
    return std::any_of(lines.begin(), lines.end(), [&](const map::DataLine& l) { return l.text.rfind(head, 0) == 0; });
}

const map::DataLine* lineStarting(const std::vector<map::DataLine>& lines, const std::string& head) {
    for (const auto& l : lines)
        if (l.text.rfind(head, 0) == 0) return &l;
    return nullptr;
}

class DataList : public MapModel {
protected:
    // Two gravity pipes between three nodes, steady, with the results of a run.
    void SetUp() override {
        MapModel::SetUp();
        network({{"G", "Conduit", 0, 0, 60, 0}, {"G", "Conduit", 60, 0, 80, 0}}, 3);
        model::PipeFlowPar.assign(2, 2);
        model::PipeResults.assign(2, model::PipeResultsType{});
        auto& l = model::PipeLayout[0];
        l.UpNodeName.assign("A1");
        l.DwNodeName.assign("A2");
        l.PipeMaterial.assign("CONC");
        l.Corrodible = true;
        l.EqAlk = 0.25;
        l.PipeShape.assign("Circ");
        l.Length = 60;
        l.Di = l.Height = l.Width = 0.3;
        l.Slope = 0.005;
        l.UpZ = 12;
        l.DwZ = 11.7;
        l.Age = base::encodeDate(1985, 6, 1);
        l.UpNodeIDno = 0;
        l.DwNodeIDno = 1;
        model::ProjectSetupRecord.PipeAgeGiven = true;
        auto& w = model::WaterHydraulics[0][0];
        w.Qw = 0.0123456;
        w.Vw = 0.8;
        w.y_n = 0.12;
        w.AwMean = 0.0154;
        auto& g = model::GasHydraulics[0][0];
        g.Qg = 0.004;
        g.vg = 0.05;
        g.AgMean = 0.0552;
        model::WallShear[0][0] = 1.5f;
        auto& up = model::NodeVaried[0][0];
        up.QgIntake = -0.002;
        up.pH2Sg = 25e-6;
        up.pMMg = 1.5e-6;
        up.Vwat = 3.2;
        up.QwFrNode = 0.01;
        up.pO2g = 0.2;
        up.pCO2g = 0.0012;
        up.SurfaceCorrosion = 0.0126;
        model::NodeFixed[0].Vtot = 8;
        auto& r = model::PipeResults[0];
        r.DosingUpstream = true;
        r.SumDosedFeII = 12345;
        r.SumDosedBase = -500;
    }
    static std::vector<map::DataLine> lines(std::size_t p, map::DataListOptions o = {}) {
        return map::pipeDataLines(p, map::pipeMeans(p), o);
    }
};

TEST_F(DataList, TheLinesOfASteadyPipeInTheirFormats) {
    const std::vector<std::string> expected = {
        "Pipe name: P0",
        "Upstream Node: A1",
        "Downstream Node: A2",
        "Pipe type: Gravity sewer",
        "Link type: Conduit",
        "Pipe material: CONC",
        "Pipe material is corrodable",
        "The equivalent alkalinity is 0.25",
        "Pipe shape: Circ",
        "Pipe length: 60.0 m",
        "Pipe diameter: 0.300 m",
        "Slope: 0.00500 m/m",
        "Upstream invert: 12.000 m",
        "Dwstream invert: 11.700 m",
        "Year placed: 1985",
        "Water flow: 0.012346 m3/s",
        "Water velocity: 0.800 m/s",
        "Mean water depth: 0.120 m",
        "Relative water depth: 40 %",
        "Water residence time: 0.021 h",
        "Bottom shear stress: 1.500 Pa",
        "Air velocity: 0.05000 m/s",
        "Air flow: 0.004000 m3/s",
        "Air residence time: 0.333 h",
        "Water volume: 0.924 m³",
        "Air volume: 3.312 m³",
        "Upstr node air intake: -0.002000 m3/s",
        "Upstr node H2S offgas: 25.00 ppm",
        "Upstr node methyl merc. offgas: 1.500 ppm",
        "Dosed mass of FeII: 12.3 kg/d",
        "Dosed equiva. of base: -500.0 eq/d",
        "Up node water volume: 3.200 m3",
        "Up node water residence time: 0.09 h",
        "Up node air oxygen: 200000 ppm",
        "Up node air hydrogen sulfide: 25.00 ppm",
        "Up node air methyl mercpatan: 1.500 ppm",
        "Up node air carbon dioxide: 1200 ppm",
        "Up node concrete corrosion: 0.013 mm/y",
    };
    const auto got = lines(0);
    EXPECT_EQ(texts(got), expected);
    // The values are unformatted: names and words as such, numbers at full precision.
    EXPECT_EQ(got[0].value, "P0");
    EXPECT_EQ(got[3].value, "Gravity sewer");
    EXPECT_EQ(got[6].value, "Corrodable");
    EXPECT_EQ(got[11].value, "0.005");
    EXPECT_EQ(got[14].value, "1985");
    EXPECT_EQ(got[15].value, "0.0123456");
    EXPECT_EQ(got[19].value, base::formatGeneral(60 / 0.8 / 3600, '.'));

    // The other end node, with a tracer chosen; the decimal separator of the locale.
    model::NodeVaried[1][0].QgIntake = -0.001;
    model::NodeVaried[1][0].pTracerg = 3e-6;
    const auto down = lines(0, {false, true, ','});
    EXPECT_EQ(lineStarting(down, "Dwstr node air intake: ")->text, "Dwstr node air intake: -0,001000 m3/s");
    EXPECT_EQ(lineStarting(down, "Dwstr node tracer offgas: ")->text, "Dwstr node tracer offgas: 3,000 ppm");
    EXPECT_FALSE(hasLineStarting(down, "Upstr node"));
    EXPECT_EQ(lineStarting(down, "Slope: ")->value, "0,005");
    // A node that takes in air shows its intake only.
    model::NodeVaried[1][0].QgIntake = 0;
    const auto intake = lines(0, {false, true, '.'});
    EXPECT_TRUE(hasLineStarting(intake, "Dwstr node air intake: "));
    EXPECT_FALSE(hasLineStarting(intake, "Dwstr node H2S offgas: "));
}

TEST_F(DataList, LinesByShapeKindAgeAndSediment) {
    auto& l = model::PipeLayout[0];
    // Any other shape shows height and width, and its relative depth against the height.
    l.PipeShape.assign("rect");
    l.Height = 0.6;
    l.Width = 0.9;
    auto got = texts(lines(0));
    EXPECT_EQ(std::count(got.begin(), got.end(), "Pipe height: 0.600 m"), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), "Pipe width: 0.900 m"), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), "Relative water depth: 20 %"), 1);
    EXPECT_FALSE(hasLineStarting(lines(0), "Pipe diameter"));
    for (const char* shape : {"circ", "CIRC"}) {
        l.PipeShape.assign(shape);
        EXPECT_TRUE(hasLineStarting(lines(0), "Pipe diameter: 0.300 m")) << shape;
        EXPECT_FALSE(hasLineStarting(lines(0), "Pipe width")) << shape;
    }

    // A force main has no air lines; a treatment element no pipe-type line.
    l.PipeType.assign("P");
    auto fm = lines(0);
    EXPECT_EQ(fm[3].text, "Pipe type: Force main");
    EXPECT_FALSE(hasLineStarting(fm, "Air velocity"));
    EXPECT_FALSE(hasLineStarting(fm, "Air flow"));
    l.PipeType.assign("T");
    EXPECT_EQ(lines(0)[3].text, "Link type: Conduit");

    // A corrosion-resistant pipe has no alkalinity line.
    l.Corrodible = false;
    auto resistant = lines(0);
    EXPECT_EQ(lineStarting(resistant, "Pipe material is")->text, "Pipe material is corrosion resistant");
    EXPECT_FALSE(hasLineStarting(resistant, "The equivalent alkalinity"));

    // Ages: year 1 (the link reader's unknown age) reads "unknown"; without ages no line.
    l.Age = base::yearOneDate();
    EXPECT_EQ(lineStarting(lines(0), "Year placed")->text, "Year placed: unknown");
    EXPECT_EQ(lineStarting(lines(0), "Year placed")->value, "1");
    model::ProjectSetupRecord.PipeAgeGiven = false;
    EXPECT_FALSE(hasLineStarting(lines(0), "Year placed"));

    l.SedimentDepth = 0.04;
    EXPECT_EQ(lineStarting(lines(0), "Sediment depth")->text, "Sediment depth: 0.040 m");
}

TEST_F(DataList, MeansAreThoseTheRunStoredForThePipeItself) {
    auto& l = model::PipeLayout[1];
    l.Length = 20;
    l.UpZ = 10;
    l.DwZ = 9.8;
    l.SedimentDepth = 0.05;
    l.PipeShape.assign("circ");
    l.Di = 0.6;
    model::PipeFlowPar[1][0].dx = 10;
    model::WaterHydraulics[1][0].HasBW = true;
    model::WaterHydraulics[1][0].Vw = 0.55;
    model::GasHydraulics[1][0].Qg = 0.002;

    // Before a run no means of a backwater pipe exist; a normal pipe has its
    // normal-flow values.
    EXPECT_FALSE(map::pipeMeans(1).V);
    EXPECT_EQ(lineStarting(lines(1), "Mean water depth: ")->text, "Mean water depth: - m");
    EXPECT_EQ(*map::pipeMeans(0).D, 0.12);

    // The run's means of both pipes, and the backwater buffer as another
    // pipe's computation left it: far below this pipe's invert.
    for (auto* a : {&model::StepVwMean, &model::StepDepthMean, &model::StepVgMean}) a->assign(2, 1);
    model::StepVwMean[1][0] = 0.6f;
    model::StepDepthMean[1][0] = 0.35f;
    model::StepVgMean[1][0] = 0.05f;
    model::StepVwMean[0][0] = 0.8f;
    model::StepDepthMean[0][0] = 0.12f;
    model::StepVgMean[0][0] = 0.05f;
    model::BWsegments.assign(4, model::BWhydraulicType{});
    for (auto& s : model::BWsegments) {
        s.y = -31.0;
        s.Vw = 1.861;
        s.Ag = 0.01;
    }
    model::BWsegmentCount = 4;

    const map::PipeMeans m = map::pipeMeans(1);
    EXPECT_NEAR(*m.V, 0.6, 1e-6);
    EXPECT_NEAR(*m.D, 0.30, 1e-6); // above the sediment
    EXPECT_NEAR(*m.G, 0.05, 1e-6);
    const auto got = map::pipeDataLines(1, m, {});
    EXPECT_EQ(lineStarting(got, "Water velocity: ")->text, "Water velocity: 0.600 m/s");
    EXPECT_EQ(lineStarting(got, "Mean water depth: ")->text, "Mean water depth: 0.300 m");
    EXPECT_EQ(lineStarting(got, "Relative water depth: ")->text, "Relative water depth: 50 %");
    EXPECT_EQ(lineStarting(got, "Air residence time: ")->text, "Air residence time: 0.111 h");

    // A pipe flowing full (a force main) stands at the depth of its section.
    model::StepDepthMean[0][0] = 1e6f;
    EXPECT_EQ(lineStarting(lines(0), "Mean water depth: ")->text, "Mean water depth: 0.300 m");
    EXPECT_EQ(lineStarting(lines(0), "Relative water depth: ")->text, "Relative water depth: 100 %");
}

// Divisors that are zero or unknown show "-" instead of a number.
TEST_F(DataList, QuantitiesThatCannotBeFormedShowADash) {
    // Each case starts from a fresh model (SetUp replaces the arrays).
    auto l = [] () -> model::PipeLayoutType& { return model::PipeLayout[0]; };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* line;
    };
    const Case cases[] = {
        {"zero diameter", [&] { l().Di = 0; }, "Relative water depth: - %"},
        {"zero height", [&] { l().PipeShape.assign("rect"); l().Height = 0; }, "Relative water depth: - %"},
        {"zero mean velocity", [&] { model::BWsegments.clear(); model::WaterHydraulics[0][0].HasBW = true;
                                     model::BWsegments.assign(2, model::BWhydraulicType{});
                                     model::BWsegmentCount = 2; },
         "Water residence time: - h"},
        {"backwater without segments", [&] { model::WaterHydraulics[0][0].HasBW = true; model::BWsegments.clear();
                                              model::BWsegmentCount = 0; },
         "Water velocity: - m/s"},
        {"no days left for the dosing", [&] {
             model::ProjectSetupRecord.FlowVariation = true;
             model::ProjectSetupRecord.nSteps = 24;
             model::ProjectSetupRecord.TimeStepHours = 1;
             model::ParSetRecord.IniHours = 24; },
         "Dosed mass of FeII: - kg/d"},
    };
    for (const Case& c : cases) {
        SetUp();
        c.arrange();
        const auto got = lines(0);
        const auto t = texts(got);
        ASSERT_NE(std::find(t.begin(), t.end(), c.line), t.end()) << c.name;
        EXPECT_EQ(std::find_if(got.begin(), got.end(), [&](const map::DataLine& x) { return x.text == c.line; })->value,
                  "-")
            << c.name;
    }
    // Without segments the depth and the air residence time cannot be formed either.
    SetUp();
    model::WaterHydraulics[0][0].HasBW = true;
    model::BWsegmentCount = 5; // a count without segments behind it
    const auto noSegments = texts(lines(0));
    for (const char* line : {"Water velocity: - m/s", "Mean water depth: - m", "Relative water depth: - %",
                             "Water residence time: - h", "Air residence time: - h"})
        EXPECT_NE(std::find(noSegments.begin(), noSegments.end(), line), noSegments.end()) << line;
}

TEST_F(DataList, AFlowVariationShowsThePipeAndItsNodesOnly) {
    auto& r = model::ProjectSetupRecord;
    r.FlowVariation = true;
    r.nSteps = 24;
    r.TimeStepHours = 1;
    model::ParSetRecord.IniHours = 12;
    const auto got = lines(0);
    for (const char* absent : {"Water flow", "Water velocity", "Mean water depth", "Relative water depth",
                               "Bottom shear stress", "Air velocity", "Air flow", "Water volume", "Upstr node"})
        EXPECT_FALSE(hasLineStarting(got, absent)) << absent;
    // The dosed masses per day over the 12 steps from IniHours (half a day).
    EXPECT_EQ(lineStarting(got, "Dosed mass of FeII: ")->text, "Dosed mass of FeII: 24.7 kg/d");
    // The node lines read step 0 also here.
    EXPECT_EQ(lineStarting(got, "Up node water volume: ")->text, "Up node water volume: 3.200 m3");
}

TEST(DataListFormats, VolumeDigits) {
    const std::pair<double, const char*> cases[] = {
        {99.9994, "99.999"}, {100, "100.000"},      {100.001, "100.00"}, {1000, "1000.00"},
        {1000.04, "1000.0"}, {10000, "10000.0"},    {10000.4, "10000"},  {0, "0.000"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(map::volumeText(v, '.'), text) << v;
}

TEST_F(DataList, FlowPathSummary) {
    model::WaterHydraulics[0][0].ResidenceTimeW = 3600;
    model::WaterHydraulics[1][0].ResidenceTimeW = 1800;
    model::GasHydraulics[0][0].ResidenceTimeG = 7200;
    model::GasHydraulics[1][0].ResidenceTimeG = 9000;
    model::PipeLayout[1].Length = 20;
    model::WaterHydraulics[1][0].AwMean = 0.1;
    model::GasHydraulics[1][0].AgMean = 0.5;
    const auto got = map::flowPathSummaryLines({0, 1}, '.');
    const std::vector<std::string> expected = {"Start pipe: P0",
                                               "End pipe: P1",
                                               "Water travel time: 1.50 h",
                                               "Air travel time: 4.50 h",
                                               "Water volume: 2.924 m³",
                                               "Air volume: 13.312 m³"};
    EXPECT_EQ(texts(got), expected);
    // The travel-time values are the sums in seconds.
    EXPECT_EQ(got[2].value, "5400");
    EXPECT_EQ(got[3].value, "16200");
    EXPECT_TRUE(map::flowPathSummaryLines({}, '.').empty());
}

} // namespace
