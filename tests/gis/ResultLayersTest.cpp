// The result layers: bands, selection, maxima, high resolution, ages, node
// releases and the line layers' preconditions, on a small hand-made network.
#include "gis/ResultLayers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "base/DateTime.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "engine/quality/ReachSteps.h"
#include "engine/quality/ResultsCheck.h"
#include "engine/quality/RunContext.h"
#include "map/PickState.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "support/TempDir.h"

namespace corvane::gis {
namespace {

// P1, P2 gravity, F force main, C chamber; P1 and F with loaded ages.
class ResultLayers : public ::testing::Test {
protected:
    // Four pipes with flows of 10, 2, 5 and 0 L/s. Each has six cells whose maxima are a dissolved
    // sulfide of 5, an H2S of 50 ppm and a corrosion rate of 1.5 mm/y at cell 2.
    void SetUp() override {
        auto& r = model::ProjectSetupRecord;
        r.nPipes = 4;
        r.nNodes = 5;
        r.nSteps = 1;
        r.TimeStepHours = 1;
        r.PipeAgeGiven = true;
        model::AllocateNetworkArrays();
        model::AllocatePipeStateArrays();
        model::NodeFixed.assign(5, model::NodeFixedType{});
        model::AllocateNodeVaried();
        engine::AllocateRunResults(m_run);
        model::GasWater.assign(4, {});
        const char* names[] = {"P1", "P2", "F", "C"};
        const char* types[] = {"G", "G", "P", "C"};
        const double flows[] = {0.010, 0.002, 0.005, 0.0};
        for (std::size_t i = 0; i < 4; ++i) {
            auto& p = model::PipeLayout[i];
            p.PipeName.assign(names[i]);
            p.PipeType.assign(types[i]);
            p.PipeMaterial.assign("Concrete");
            p.Width = p.Height = 0.6;
            p.UpX = 100.0 * static_cast<double>(i);
            p.DwX = p.UpX + 100;
            p.UpY = 10;
            p.DwY = 60;
            model::WaterHydraulics.at(i, 0).Qw = flows[i];
            model::WaterHydraulics.at(i, 0).Vw = 0.5 + static_cast<double>(i);
            model::GasWater[i].resize(6);
            for (std::size_t c = 0; c < 6; ++c) {
                auto& g = model::GasWater[i][c];
                g.SH2Sdisw = static_cast<float>(c);           // max 5
                g.pH2Sg = static_cast<float>(c) * 1e-5f;       // max 50 ppm
                g.SurfaceCorrosion = c == 2 ? 1.5f : 0.25f;    // max 1.5
                g.CorrSum = 7;
            }
        }
        model::PipeLayout[0].Age = base::encodeDate(2000, 1, 1);
        model::PipeLayout[0].AgeLoaded = true;
        model::PipeLayout[2].Age = base::encodeDate(1990, 1, 1);
        model::PipeLayout[2].AgeLoaded = true;
        // P2's date is set but not marked as loaded, so its age stays unknown.
        model::PipeLayout[1].Age = base::encodeDate(1800, 6, 1);
        model::ParSetRecord.Age = base::encodeDate(1975, 1, 1);
        model::ParSetRecord.LossToFailRatio = 0.01;
        model::ParSetRecord.LossToFailMax = 100;
        model::ParSetRecord.PeakCorrFactor = 2;
        model::NetworkLoaded = true;
        engine::recordCompletedRun();
        GeoreferenceCells cells;
        cells.par = {"12", "6200000", "700000", "0", "1", "6371000"};
        cells.nodes[0] = cells.nodes[1] = {"0", "0", "0", "0"};
        ASSERT_EQ(FindGenGISpar(cells, '.', m_state), "");
        // A fixed "now" keeps the age-based values the same on every run.
        m_choice.now = base::encodeDate(2025, 6, 1);
    }
    void TearDown() override {
        model::releaseModelArrays();
        model::clearLastRunResults();
        model::ProjectSetupRecord = model::ProjectSetupRecordT{};
        model::ParSetRecord = model::ParSetRecordT{};
        model::NetworkLoaded = false;
        // The loss-to-failure list and the map's pick state are also reset, since some tests set
        // them.
        model::WallLossToFailureList.reset();
        map::resetPickState();
    }
    std::vector<QgisLayer> build(std::initializer_list<PipeDataItem> items) {
        // Ticks only add up on m_choice, so build({}) rebuilds the items ticked before. The bands
        // must pass the check before any layer is built.
        for (PipeDataItem i : items) m_choice.ticked[i] = true;
        EXPECT_EQ(checkPipeDataBands(m_choice, true, '.'), "");
        return buildPipeDataLayers(m_choice, true, '.', m_state);
    }
    static std::vector<std::string> labels(const QgisLayer& layer) {
        std::vector<std::string> out;
        std::istringstream in(layer.text());
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) out.push_back(line.substr(0, line.find(';')));
        return out;
    }
    using Labels = std::vector<std::string>;

    // Run results, the georeference state, and the choice that each test fills before calling
    // build.
    engine::RunContext m_run;
    TransformState m_state;
    PipeDataChoice m_choice;
};

TEST_F(ResultLayers, MaximaBandsSelectionAndForceMains) {
    m_choice.bands[kDissolvedSulfide] = {"0", "5"};   // the maximum 5 equals the upper bound: in
    m_choice.bands[kH2SGas] = {"51", "50"};           // lower above upper: header only
    m_choice.bands[kWaterFlow] = {"0", "100000"};
    m_choice.bands[kBottomShearStress] = {"0", "10"};
    m_choice.minFlow = 0.002;                          // P2's flow equals it: out
    // C has no flow and is never listed. F is a force main and appears because force mains are
    // included by default.
    auto layers = build({kDissolvedSulfide, kH2SGas, kCorrosionRate, kWaterFlow, kBottomShearStress});
    ASSERT_EQ(layers.size(), 5u);
    EXPECT_EQ(layers[0].fileName(), "QGIS_Par_Pipes_Dissolved Sulfide 0-5.txt");
    EXPECT_EQ(labels(layers[0]), (Labels{"P1: 5.00 mg/L", "F: 5.00 mg/L"}));
    EXPECT_EQ(layers[1].features(), 0u);
    EXPECT_EQ(labels(layers[2]), (Labels{"P1: 1.50 mm/y", "F: 1.50 mm/y"}));
    EXPECT_EQ(labels(layers[3]), (Labels{"P1: 10.00 L/s", "F: 5.00 L/s"}));
    EXPECT_EQ(labels(layers[4]), (Labels{"P1: 0.000 Pa"})); // gravity pipes with flow only

    // Without force mains F drops out. Accumulated corrosion reads CorrSum (7) in place of the 1.5
    // maximum rate.
    m_choice.includeForceMains = false;
    m_choice.accumulatedCorrosion = true;
    layers = build({});
    EXPECT_EQ(labels(layers[2]), (Labels{"P1: 7.00 mm/y"}));
}

TEST_F(ResultLayers, YearBoundsTidiedAndPlacedByFirstOfJanuary) {
    struct Case { BandTexts in, out; };
    // A lower bound of 0 becomes 1. An upper bound below the lower one becomes lower + 1, so
    // 2000-1990 becomes 2000-2001.
    for (const Case& c : {Case{{"0", "2100"}, {"1", "2100"}}, Case{{"2000", "1990"}, {"2000", "2001"}}}) {
        BandTexts t = c.in;
        EXPECT_EQ(tidyYearBounds(t), "");
        EXPECT_EQ(t.lower, c.out.lower);
        EXPECT_EQ(t.upper, c.out.upper);
    }
    BandTexts bad{"19x0", "2100"};
    // An unreadable year gives an error message and leaves the text as it was.
    EXPECT_NE(tidyYearBounds(bad), "");
    EXPECT_EQ(bad.lower, "19x0");

    m_choice.bands[kYearPlaced] = {"1990", "2000"}; // both 1 January dates are in
    const auto layers = build({kYearPlaced});
    EXPECT_EQ(layers[0].fileName(), "QGIS_Par_Pipes_Year_Placed 1990-2000.txt");
    EXPECT_EQ(labels(layers[0]), (Labels{"P1: 2000 AD", "F: 1990 AD"}));
}

TEST_F(ResultLayers, LostThicknessAndRemainingLife) {
    m_choice.bands[kLostThickness] = {"0", "1000"};
    m_choice.bands[kRemainingLife] = {"0", "1000"};
    m_choice.minFlow = 0;
    const auto layers = build({kLostThickness, kRemainingLife});
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[2].fileName(), "QGIS_Par_Pipes_Remaining_Life_Unknown 0-1000.txt");
    // The lost thickness is the years since placing (days / 365.26) times the maximum corrosion of
    // 1.5 mm/y. P2's unknown age gives 0.00, and P2 goes to the layer of unknown remaining life.
    const double days = base::encodeDate(2025, 6, 1) - base::encodeDate(2000, 1, 1);
    const std::string lost = base::formatF(days / 365.26 * 1.5, 15, 2, '.');
    EXPECT_EQ(labels(layers[0]), (Labels{"P1: " + lost + " mm", "P2: 0.00 mm", "F: " + base::formatF(
        (base::encodeDate(2025, 6, 1) - base::encodeDate(1990, 1, 1)) / 365.26 * 1.5, 15, 2, '.') + " mm"}));
    // No list: the settings' rule, 0.01 x 1000 x 0.6 = 6 mm; 2 x 1.5 x 25.4 y > 6: below 0 becomes 0.
    EXPECT_EQ(labels(layers[1]), (Labels{"P1: 0.00 y", "F: 0.00 y"}));
    EXPECT_EQ(labels(layers[2]), (Labels{"P2: 0.00 y"}));

    // The settings' perimeter factor scales what is lost so far: with 0.1,
    // P1 has lost 0.1 x 1.5 x 25.41 y of its 6 mm.
    model::ParSetRecord.PeakCorrFactor = 0.1;
    const auto scaled = buildPipeDataLayers(m_choice, true, '.', m_state);
    // The age is about 25.41 y: (6 - 0.1 x 1.5 x 25.41) / 1.5 = (6 - 3.81) / 1.5, or about 1.46 y.
    const std::string life = base::formatF((6 - 0.1 * 1.5 * days / 365.26) / 1.5, 15, 2, '.');
    EXPECT_EQ(labels(scaled[1])[0], "P1: " + life + " y");
}

TEST_F(ResultLayers, HighResolutionSegmentsAlongTheStraightLine) {
    m_choice.highResolution = true;
    m_choice.bands[kDissolvedSulfide] = {"0", "100"};
    m_choice.bands[kWaterFlow] = {"0", "100000"};
    // Ends that coincide give no segments, so P2 drops out of the per-segment layer only.
    model::PipeLayout[1].DwX = model::PipeLayout[1].UpX; // coinciding ends
    model::PipeLayout[1].DwY = model::PipeLayout[1].UpY;
    const auto layers = build({kDissolvedSulfide, kWaterFlow});
    // 6 cells: 3 segments for P1 and F, none for P2.
    EXPECT_EQ(labels(layers[0]), (Labels{"P1: 0.00 mg/L", "P1: 1.00 mg/L", "P1: 2.00 mg/L", "F: 0.00 mg/L",
                                        "F: 1.00 mg/L", "F: 2.00 mg/L"}));
    EXPECT_EQ(layers[1].features(), 3u); // every pipe with flow keeps its per-pipe row
    std::istringstream in(layers[0].text());
    std::string line;
    std::getline(in, line);
    const auto& p = model::PipeLayout[0];
    // Segment j spans the fractions j/3 to (j+1)/3 of the straight line from the upstream end to
    // the downstream end. Each is converted and formatted the way the layer does it.
    for (int j = 0; j < 3; ++j) {
        std::getline(in, line);
        std::string expected = "LINESTRING(";
        for (int e = 0; e < 2; ++e) {
            const double f = (j + e) / 3.0;
            GetLongLatGIS(m_state, p.UpX + f * (p.DwX - p.UpX), p.UpY + f * (p.DwY - p.UpY));
            if (e) expected += ',';
            appendCoordinate(expected, m_state.LongGIS);
            expected += ' ';
            appendCoordinate(expected, m_state.LatGIS);
        }
        // getline strips only the '\n', so the expected text ends with '\r'.
        EXPECT_EQ(line.substr(line.find(';') + 1), expected + ")\r");
    }
}

TEST(NodeReleases, IdealGasLaw) {
    // The intake is 0.001 m3/s, so 0.001 x 86400 s a day gives the 86.4 m3/d in v[0].
    const auto v = nodeReleases(-0.001, 1e-4, 1e-4, 1e-4, 1e-4, 20, 46.0);
    EXPECT_EQ(base::formatF(v[0], 15, 1, '.'), "86.4");
    EXPECT_EQ(base::formatF(v[1], 15, 3, '.'), "12.241");
    EXPECT_EQ(base::formatF(v[4], 15, 3, '.'), "5.761");
    EXPECT_EQ(base::formatF(v[3], 15, 3, '.'), "16.522");
}

TEST_F(ResultLayers, ReleaseCirclesBandsAndScaleZero) {
    model::NodeFixed[1].Name.assign("N1");
    auto& nv = model::NodeVaried.at(1, 0);
    nv.QgIntake = -0.001;
    nv.pH2Sg = 1e-4;
    ReleaseChoice choice;
    choice.ticked = {true, true, false, false, false};
    // Each row of cells is lower bound, upper bound and circle scale. A value equal to the lower
    // bound is out, while one equal to the upper bound is in.
    choice.cells[0] = {"86.4", "1000", "0"};
    choice.cells[1] = {"0", "12.2", "1"};
    std::array<std::array<double, 3>, kReleaseItemCount> values{};
    ASSERT_EQ(checkReleaseCells(choice, '.', values), "");
    auto layers = buildReleaseLayers(choice, values, '.', m_state);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].features(), 0u); // equal to the lower bound: out
    choice.cells[0] = {"0", "86.4", "0"}; // upper bound in
    ASSERT_EQ(checkReleaseCells(choice, '.', values), "");
    layers = buildReleaseLayers(choice, values, '.', m_state);
    EXPECT_EQ(layers[0].fileName(), "QGIS_Par_Nodes_Air release.txt");
    const std::string text = layers[0].text();
    const std::string label = "N1 86.4 m3/d;POLYGON((";
    ASSERT_NE(text.find(label), std::string::npos);
    const std::string ring = text.substr(text.find(label) + label.size());
    std::size_t points = 0;
    std::istringstream in(ring.substr(0, ring.find("))")));
    std::string first, point;
    while (std::getline(in, point, ',')) {
        if (points++ == 0) first = point;
        EXPECT_EQ(point, first); // scale 0: every vertex at the node
    }
    // The scale is 0, so all 82 points of the ring collapse onto the node.
    EXPECT_EQ(points, 82u);
    EXPECT_EQ(layers[1].features(), 0u); // 12.241 above the upper bound
    // Item 2 is unticked, yet its unreadable cell still fails the check.
    choice.cells[2][0] = "x";
    EXPECT_NE(checkReleaseCells(choice, '.', values), "");
}

TEST_F(ResultLayers, LinePreconditions) {
    std::vector<std::size_t> pipes;
    std::string file;
    EXPECT_EQ(lineLayerPipes(LineLayer::MarkedPipes, -1, pipes, file), "No pipes were marked");
    // A pipe counts as marked when its results show CalcDone, so only pipe 2 is taken.
    model::PipeResults[2].CalcDone = true;
    EXPECT_EQ(lineLayerPipes(LineLayer::MarkedPipes, -1, pipes, file), "");
    EXPECT_EQ(pipes, (std::vector<std::size_t>{2}));

    // Index 9 is past the four pipes and is dropped, so the path is {3, 0}. The path is taken only
    // once it is shown.
    map::FlowPath = {3, 9, 0};
    EXPECT_EQ(lineLayerPipes(LineLayer::FlowPath, -1, pipes, file), "No flow path was selected");
    map::FlowPathShown = true;
    EXPECT_EQ(lineLayerPipes(LineLayer::FlowPath, -1, pipes, file), "");
    EXPECT_EQ(pipes, (std::vector<std::size_t>{3, 0}));
    const QgisLayer layer = buildLineLayer(file, pipes, m_state);
    EXPECT_EQ(labels(layer), (Labels{"C", "P1"}));

    map::BriskoNetsShown = true;
    // A net index of -1 is refused. Net 1 takes the pipes whose entry is 1, here 0 and 2, and the
    // file name keeps a space before ".txt".
    map::BriskoNetOfPipe = {1, 0, 1}; // one short of the pipes
    EXPECT_EQ(lineLayerPipes(LineLayer::AirFlowNet, -1, pipes, file), "No air flow net was selected");
    EXPECT_EQ(lineLayerPipes(LineLayer::AirFlowNet, 1, pipes, file), "");
    EXPECT_EQ(file, "QGIS_AirFlowNet_1 .txt");
    EXPECT_EQ(pipes, (std::vector<std::size_t>{0, 2}));
}

// ---- The layers in GDAL and PROJ ------------------------------------------------

// The standard output of a shell command, or nothing when it failed.
std::optional<std::string> shellOutput(const std::string& command) {
    // Standard error is merged in, so warnings show when the output is printed.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    // Reads until fread returns 0, which covers the end of output and read errors alike.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    if (pclose(pipe) != 0) return std::nullopt;
    return out;
}

// command -v checks that both GDAL tools are on the PATH without running them.
bool gdalFound() { return std::system("command -v ogrinfo >/dev/null 2>&1 && command -v ogr2ogr >/dev/null 2>&1") == 0; }

// The layer files are ";"-separated text with a WKT column that GDAL's CSV
// driver takes as the geometry when told its name.
const std::string kCsvOptions = " -oo GEOM_POSSIBLE_NAMES=WKT_geom -oo KEEP_GEOM_COLUMNS=NO ";

// Writes `layer` into its own sub-folder `k` of `dir`; returns the data source.
std::string written(const corvane::testing::TempDir& dir, const QgisLayer& layer, std::size_t k) {
    std::filesystem::create_directories(dir.file(std::to_string(k)));
    const std::string path = dir.file(std::to_string(k)) + "/" + layer.fileName();
    base::writeFileAtomic(path, layer.text());
    // "CSV:" makes GDAL use its CSV driver for a .txt file. The single quotes keep paths with
    // spaces, such as band file names, as one shell word.
    return "'CSV:" + path + "'";
}

std::string layerName(const QgisLayer& layer) {
    // Drops ".txt", because GDAL names a CSV layer after its file without the extension.
    return layer.fileName().substr(0, layer.fileName().size() - 4);
}

TEST_F(ResultLayers, EveryLayerKindOpensInGdal) {
    if (!gdalFound()) GTEST_SKIP() << "ogrinfo and ogr2ogr (Debian package gdal-bin) are not installed";
    corvane::testing::TempDir dir;
    std::vector<QgisLayer> layers = build({kDissolvedSulfide, kWaterFlow, kYearPlaced, kRemainingLife});
    m_choice.highResolution = true;
    // The per-segment layer has the same file name as the per-pipe one, so each layer is written
    // to its own numbered sub-folder.
    layers.push_back(buildPipeDataLayers(m_choice, true, '.', m_state).at(0)); // segments of the cells
    model::PipeResults[0].CalcDone = model::PipeResults[2].CalcDone = true;
    map::FlowPath = {2, 0};
    map::FlowPathShown = true;
    map::BriskoNetsShown = true;
    map::BriskoNetOfPipe = {0, 0, 1, 1};
    std::vector<std::size_t> pipes;
    std::string file;
    for (const auto& [kind, net] : {std::pair{LineLayer::MarkedPipes, -1}, std::pair{LineLayer::FlowPath, -1},
                                    std::pair{LineLayer::AirFlowNet, 1}}) {
        ASSERT_EQ(lineLayerPipes(kind, net, pipes, file), "");
        layers.push_back(buildLineLayer(file, pipes, m_state));
    }
    model::NodeFixed[1].Name.assign("N1");
    model::NodeVaried.at(1, 0).QgIntake = -0.001;
    ReleaseChoice releases;
    releases.ticked[0] = true;
    std::array<std::array<double, 3>, kReleaseItemCount> values{};
    ASSERT_EQ(checkReleaseCells(releases, '.', values), "");
    // Release labels built with ',' as the separator must still leave WKT that GDAL reads.
    for (QgisLayer& l : buildReleaseLayers(releases, values, ',', m_state)) layers.push_back(std::move(l));

    for (std::size_t k = 0; k < layers.size(); ++k) {
        const QgisLayer& layer = layers[k];
        SCOPED_TRACE(layer.fileName());
        // An empty layer would make the count checks below pass without testing anything.
        ASSERT_GT(layer.features(), 0u);
        const std::string source = written(dir, layer, k);
        // Every line reads back as a feature with a valid geometry of the WKT column.
        const auto counted = shellOutput("ogrinfo -ro -q" + kCsvOptions + "-dialect SQLite -sql 'SELECT COUNT(*) AS n, "
                                         "SUM(ST_IsValid(WKT_geom)) AS valid FROM \"" + layerName(layer) + "\"' " +
                                         source);
        ASSERT_TRUE(counted) << "ogrinfo failed";
        const std::string n = std::to_string(layer.features());
        EXPECT_NE(counted->find("n (Integer) = " + n + "\n"), std::string::npos) << *counted;
        EXPECT_NE(counted->find("valid (Integer) = " + n + "\n"), std::string::npos) << *counted;
    }
}

// A circle of 500 m around a node: a valid polygon of 82 points that, turned
// back to the grid with PROJ's transverse Mercator of the settings, has the
// area of the regular 80-gon, 40 r^2 sin(2 pi / 80), around the node's grid point.
TEST_F(ResultLayers, ReleaseCircleValidAndTrueToTheGrid) {
    if (!gdalFound()) GTEST_SKIP() << "ogrinfo and ogr2ogr (Debian package gdal-bin) are not installed";
    corvane::testing::TempDir dir;
    auto& node = model::NodeFixed[1];
    node.Name.assign("N1");
    node.X = 250;
    node.Y = -1300;
    model::NodeVaried.at(1, 0).QgIntake = -0.001; // 86.4 m3/d
    ReleaseChoice choice;
    choice.ticked[0] = true;
    const double r = 500;
    // The scale is r / 86.4, so the 86.4 m3/d release draws a circle of radius 500 m.
    choice.cells[0] = {"0", "1000", base::formatShortest(r / 86.4)};
    std::array<std::array<double, 3>, kReleaseItemCount> values{};
    ASSERT_EQ(checkReleaseCells(choice, '.', values), "");
    const auto layers = buildReleaseLayers(choice, values, '.', m_state);
    ASSERT_EQ(layers.at(0).features(), 1u);
    const std::string source = written(dir, layers[0], 0);

    const auto checked = shellOutput("ogrinfo -ro -q" + kCsvOptions + "-dialect SQLite -sql 'SELECT ST_IsValid(WKT_geom) "
                                     "AS valid, ST_NPoints(WKT_geom) AS points FROM \"" + layerName(layers[0]) +
                                     "\"' " + source);
    ASSERT_TRUE(checked) << "ogrinfo failed";
    EXPECT_NE(checked->find("valid (Integer) = 1"), std::string::npos) << *checked;
    EXPECT_NE(checked->find("points (Integer) = 82"), std::string::npos) << *checked;

    // The settings: central meridian 12, northing 6200000, easting 700000, no
    // rotation, scaling 1; the grid is UTM's (k0 0.9996, false easting 500 km).
    const auto grid = shellOutput("ogr2ogr -f CSV -lco GEOMETRY=AS_WKT -s_srs '+proj=longlat +ellps=WGS84' -t_srs "
                                  "'+proj=tmerc +lat_0=0 +lon_0=12 +k=0.9996 +x_0=500000 +y_0=0 +ellps=WGS84 "
                                  "+units=m'" + kCsvOptions + "/vsistdout/ " + source);
    ASSERT_TRUE(grid) << "ogr2ogr failed";
    const std::size_t open = grid->find("POLYGON ((");
    ASSERT_NE(open, std::string::npos) << *grid;
    std::istringstream ring(grid->substr(open + 10, grid->find("))", open) - open - 10));
    std::vector<std::pair<double, double>> points;
    for (std::string point; std::getline(ring, point, ',');) {
        std::istringstream xy(point);
        double x = 0, y = 0;
        xy >> x >> y;
        points.emplace_back(x, y);
    }
    ASSERT_EQ(points.size(), 82u);
    // Shoelace sum over the ring, whose last point repeats the first, so k + 1 < size covers every
    // edge. It is expected to give about 40 x 500^2 x sin(2 pi / 80), which is about 784,591 m2.
    double area = 0;
    for (std::size_t k = 0; k + 1 < points.size(); ++k)
        area += points[k].first * points[k + 1].second - points[k + 1].first * points[k].second;
    area /= 2;
    const double expected = 40 * r * r * std::sin(2 * std::numbers::pi / 80);
    EXPECT_NEAR(area / expected, 1, 1e-4) << area;
    // The first vertex lies r east of the node's grid point (8 decimals: about 1 mm).
    EXPECT_NEAR(points[0].first, 700000 + 250 + r, 0.01);
    // The node's northing is 6200000 + Y = 6200000 - 1300.
    EXPECT_NEAR(points[0].second, 6200000 - 1300, 0.01);
}

} // namespace
} // namespace corvane::gis
