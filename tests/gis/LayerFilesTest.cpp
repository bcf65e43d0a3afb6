/*
 * Tests the writing of QGIS layer text and the building of network layers from the model's global
 * arrays. The label, coordinate, material-name and folder helpers are checked on their own. The
 * NetworkExport fixture fills the globals with a five-pipe network, records a completed run and
 * computes a TransformState with FindGenGISpar. Each test then calls buildNetworkLayers through
 * build() and reads the labels back. TearDown resets every global so that one test cannot change
 * the next. The last test makes one rename fail during writeLayers and checks that the layers
 * already on disk stay as they were.
 */
#include "gis/LayerFiles.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "engine/quality/ReachSteps.h"
#include "engine/quality/ResultsCheck.h"
#include "engine/quality/RunContext.h"
#include "model/Globals.h"

namespace corvane::gis {
namespace {

// Opened in binary mode so the "\r\n" row ends are compared byte for byte.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The cases give the quoting rule. Leading, trailing and doubled spaces stay unquoted. A ';' (the
// field separator) or a CR/LF makes the label quoted. Embedded quotes are doubled and the whole
// label is wrapped. An empty label stays empty.
TEST(LayerText, LabelsAreQuotedOnlyWhenAReaderWouldLoseThem) {
    struct Case {
        const char* label;
        const char* written;
    };
    const Case cases[] = {
        {"Plain  name ", "Plain  name "},  {"P;2", "\"P;2\""},
        {"\"Old\" main", "\"\"\"Old\"\" main\""}, {"a\r\nb", "\"a\r\nb\""},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string out;
        appendLabel(out, c.label);
        // Streaming the label names the failing case in the test output.
        EXPECT_EQ(out, c.written) << c.label;
    }
}

TEST(LayerText, CoordinatesKeepThePointInEveryLocale) {
    // The points are added while ',' is the decimal separator, to show that geometry ignores it.
    // Coordinates get 8 decimals, so 15.199458992 is written as 15.19945899 and -55.9038087844 as
    // -55.90380878.
    base::setDecimalSeparator(',');
    QgisLayer layer("x.txt");
    layer.addPoint("N 1", 15.199458992, -55.9038087844);
    layer.addLine("P", 1, 2, 3.5, 4.25);
    // Restored before the checks so that later tests start with '.'.
    base::setDecimalSeparator('.');
    EXPECT_EQ(layer.text(), "Label;WKT_geom\r\nN 1;POINT(15.19945899 -55.90380878)\r\n"
                            "P;LINESTRING(1.00000000 2.00000000,3.50000000 4.25000000)\r\n");
    // Counts the rows only, not the "Label;WKT_geom" header.
    EXPECT_EQ(layer.features(), 2u);
}

TEST(LayerText, MaterialNamesStayInTheFolder) {
    EXPECT_EQ(materialLayerName("PVC"), "QGIS_PipeMaterial_PVC.txt");
    EXPECT_EQ(materialLayerName(""), "QGIS_PipeMaterial_.txt");
    EXPECT_EQ(materialLayerName("PVC/PE"), "QGIS_PipeMaterial_PVC_PE.txt");
    // '/', '\\' and tab each become '_', while dots are kept, so "../x\\y\tz" cannot name a file
    // outside the folder.
    EXPECT_EQ(materialLayerName("../x\\y\tz"), "QGIS_PipeMaterial_.._x_y_z.txt");
}

TEST(LayerText, FolderBesideTheNetworkFile) {
    // The folder is the network file's own directory with "QGIS data files" appended.
    EXPECT_EQ(qgisFolder("/data/net/network.txt"), "/data/net/QGIS data files");
}

// Five nodes in a row; P1 gravity, P2 force main, P3 gravity, P4 lower-case
// "p", P5 special structure.
class NetworkExport : public ::testing::Test {
protected:
    void SetUp() override {
        auto& r = model::ProjectSetupRecord;
        r.nPipes = 5;
        r.nNodes = 5;
        r.nSteps = 1;
        r.TimeStepHours = 1;
        model::CurrentProjectRecord.ProjectFile.assign("/projects/gis.cvp");
        model::AllocateNetworkArrays();
        model::AllocatePipeStateArrays();
        model::NodeFixed.assign(5, model::NodeFixedType{});
        model::AllocateNodeVaried();
        model::GasWater.resize(5);
        engine::AllocateRunResults(m_run);
        // The names exercise quoting: "P;2" needs quotes, "\"Old\" main" has its quotes doubled
        // and "P5 " keeps its trailing space. The lower-case type "p" of P4 is not taken as a
        // force main. "pvc" merges with "PVC", and "PVC/PE" merges with "PVC_PE".
        const char* names[] = {"P;2", "P2", "\"Old\" main", "P4", "P5 "};
        const char* types[] = {"G", "P", "G", "p", "C"};
        const char* materials[] = {"PVC", "Concrete", "pvc", "PVC/PE", "PVC_PE"};
        for (std::uint32_t i = 0; i < 5; ++i) {
            auto& p = model::PipeLayout[i];
            p.PipeName.assign(names[i]);
            p.PipeType.assign(types[i]);
            p.PipeMaterial.assign(materials[i]);
            p.UpNodeIDno = static_cast<std::int32_t>(i);
            // Pipe i runs from node i to node i+1. For the last pipe that would be node 5, so it
            // is clamped to node 4, and P5 both starts and ends at N5.
            p.DwNodeIDno = static_cast<std::int32_t>(i + 1 < 5 ? i + 1 : 4);
            p.UpX = 100.0 * i;
            p.DwX = 100.0 * (i + 1);
        }
        // Node k receives pipe k-1 (N1 receives none) and sends pipe k. The -1 fill marks unused
        // slots, and nQwTo and nQwFr give how many slots are used.
        for (std::uint32_t k = 0; k < 5; ++k) {
            model::NodeFixed[k].Name.assign("N" + std::to_string(k + 1));
            model::NodeFixed[k].X = 100.0 * k;
            auto& nv = model::NodeVaried[k][0];
            nv.QwToNodePipes.fill(-1);
            nv.QwFrNodePipes.fill(-1);
            if (k > 0) {
                nv.QwToNodePipes[0] = static_cast<std::int32_t>(k - 1);
                nv.nQwTo = 1;
            }
            nv.QwFrNodePipes[0] = static_cast<std::int32_t>(k);
            nv.nQwFr = 1;
        }
        // Each dosing point refers to its node by index n, here N1 and N3.
        model::DosingPoints.resize(2);
        model::DosingPoints[0].n = 0;
        model::DosingPoints[0].Fe2Mean = 1;
        model::DosingPoints[0].NO3Mean = 2;
        model::DosingPoints[1].n = 2;
        model::DosingPoints[1].MgOH2Mean = 3;
        model::NetworkLoaded = true;
        // Marks the run results as belonging to this network. The result layers (pump stations,
        // discharges) depend on this, as ResultLayersNeedResultsOfThisNetwork shows by clearing
        // it.
        engine::recordCompletedRun();

        GeoreferenceCells cells;
        // The settings are central meridian 12, northing 6200000, easting 700000, no rotation and
        // scale 1. Both reference nodes are at local (0, 0). An empty return means success, and
        // the ASSERT stops SetUp otherwise.
        cells.par = {"12", "6200000", "700000", "0", "1", "6371000"};
        cells.nodes[0] = {"0", "0", "0", "0"};
        cells.nodes[1] = {"0", "0", "0", "0"};
        ASSERT_EQ(FindGenGISpar(cells, '.', m_state), "");
    }
    void TearDown() override {
        // Resets every global that SetUp and the tests set, so each test starts from empty arrays
        // and default records.
        model::releaseModelArrays();
        model::clearLastRunResults();
        model::DosingPoints.clear();
        model::ProjectSetupRecord = model::ProjectSetupRecordT{};
        model::CurrentProjectRecord = model::CurrentProjectRecordT{};
        model::NetworkLoaded = false;
    }

    // Only the listed items are ticked. m_skipped is cleared on each call, so it names only what
    // this build skipped.
    std::vector<QgisLayer> build(std::initializer_list<NetworkItem> items, bool includeForceMains = true) {
        NetworkExportChoice choice;
        for (NetworkItem i : items)
            choice.ticked[i] = true;
        choice.includeForceMains = includeForceMains;
        m_skipped.clear();
        return buildNetworkLayers(choice, m_state, m_skipped);
    }
    static const QgisLayer* find(const std::vector<QgisLayer>& layers, const std::string& name) {
        for (const QgisLayer& l : layers)
            if (l.fileName() == name)
                return &l;
        // A layer that was not built gives nullptr.
        return nullptr;
    }
    // The labels of a layer, one per line.
    static std::vector<std::string> labels(const QgisLayer& layer) {
        std::vector<std::string> out;
        std::istringstream in(layer.text());
        std::string line;
        // The first getline drops the header. rfind cuts at the last ';', so a quoted label that
        // itself holds ';' keeps it, and the geometry and the trailing '\r' are dropped.
        std::getline(in, line);
        while (std::getline(in, line))
            out.push_back(line.substr(0, line.rfind(";")));
        return out;
    }

    // Run results allocated in SetUp, the georeference state used to place points, and the display
    // names of the items that build() skipped.
    engine::RunContext m_run;
    TransformState m_state;
    std::vector<std::string> m_skipped;
};

TEST_F(NetworkExport, KindsRolesAndDosing) {
    // The seven items give seven layers. Gravity holds P1 and P3, force holds P2 only (P4's "p" is
    // not counted), and special holds "P5 ". The pump station N2 and the discharge N3 are the two
    // ends of the force main P2.
    const auto layers = build({kGravityPipes, kForceMains, kSpecialStructures, kAllNodes, kPumpStations,
                               kForceMainDischarges, kDosingNodes});
    EXPECT_TRUE(m_skipped.empty());
    ASSERT_EQ(layers.size(), 7u);
    EXPECT_EQ(labels(*find(layers, "QGIS_Pipes_Gravity.txt")),
              (std::vector<std::string>{"\"P;2\"", "\"\"\"Old\"\" main\""}));
    EXPECT_EQ(labels(*find(layers, "QGIS_Pipes_Force.txt")), std::vector<std::string>{"P2"});
    EXPECT_EQ(labels(*find(layers, "QGIS_Pipes_Special.txt")), std::vector<std::string>{"P5 "});
    EXPECT_EQ(find(layers, "QGIS_Nodes_All.txt")->features(), 5u);
    EXPECT_EQ(labels(*find(layers, "QGIS_Nodes_PumpStations.txt")), std::vector<std::string>{"N2"});
    EXPECT_EQ(labels(*find(layers, "QGIS_Nodes_ForceMainDischarges.txt")), std::vector<std::string>{"N3"});
    EXPECT_EQ(labels(*find(layers, "QGIS_Nodes_DosingNodes.txt")),
              (std::vector<std::string>{"N1 Fe2  NO3 ", "N3"}));
    // Node 1 at local (0, 0) is the known point.
    EXPECT_NE(find(layers, "QGIS_Nodes_All.txt")->text().find("N1;POINT(15.19945899 55.90380878)\r\n"),
              std::string::npos);
}

TEST_F(NetworkExport, MaterialsMergeCaseAndSanitisedNames) {
    // The material layers come out ordered by name: Concrete, PVC, then PVC_PE. The PVC layer
    // takes both "PVC" and "pvc" pipes, and each label is the pipe name plus its own material
    // text.
    auto layers = build({kPipeMaterials});
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].fileName(), "QGIS_PipeMaterial_Concrete.txt");
    EXPECT_EQ(layers[1].fileName(), "QGIS_PipeMaterial_PVC.txt");
    EXPECT_EQ(labels(layers[1]), (std::vector<std::string>{"\"P;2 PVC\"", "\"\"\"Old\"\" main pvc\""}));
    // "PVC/PE" and "PVC_PE" agree once sanitised: one layer.
    EXPECT_EQ(layers[2].fileName(), "QGIS_PipeMaterial_PVC_PE.txt");
    EXPECT_EQ(labels(layers[2]), (std::vector<std::string>{"P4 PVC/PE", "P5  PVC_PE"}));
    // Without force mains their material keeps its layer, header only.
    layers = build({kPipeMaterials}, false);
    EXPECT_EQ(layers[0].text(), "Label;WKT_geom\r\n");
}

TEST_F(NetworkExport, GasEquilibriumAndXyCallouts) {
    // Results are set only at index 0. The end state and the start state differ, so the callout
    // rows show which one each node reads.
    model::VarParEnd.at(0, 0).SH2Sw = 2;
    model::VarParEnd.at(0, 0).SMM = 1;
    model::VarParEnd.at(0, 0).Qw = 0.5;
    model::WaterHydraulics.at(0, 0).Qw = 0.5;
    model::VarParCstart.at(0, 0).SH2Sw = 4;
    model::VarParCstart.at(0, 0).SMM = 3;
    const std::pair<std::uint32_t, const char*> callouts[] = {
        {0, "H2S"}, {1, "h2s MM"}, {1, "H2s"}, {4, "h2s"}, {2, "other"}};
    for (const auto& [node, type] : callouts) {
        model::GasEqCalloutsType c{};
        c.PositionInNodeFile = node;
        c.NodeType.assign(type);
        model::GasEqCallouts.push_back(c);
    }
    model::ProjectSetupRecord.nGasEqCallouts = 5;
    model::XYcallouts.resize(3); // the loader's spare entry at the end
    model::XYcallouts[0].xyLabel.assign("A");
    model::XYcallouts[1].xyLabel.assign("B");
    model::ProjectSetupRecord.nXYCallouts = 2;

    NetworkExportChoice choice;
    choice.ticked[kGasEquilibriumCallouts] = true;
    choice.ticked[kXyCallouts] = true;
    // Constants that make the ppm figures equal the mean concentrations.
    choice.gas = {1.0, 1.8934848, 2.6729916};
    // The gas labels use the application's separator ("4,0"), while the coordinates keep '.'.
    base::setDecimalSeparator(',');
    const auto layers = buildNetworkLayers(choice, m_state, m_skipped);
    base::setDecimalSeparator('.');
    ASSERT_EQ(layers.size(), 2u);
    // Item order: the x,y callouts first.
    EXPECT_EQ(labels(layers[1]), (std::vector<std::string>{"N1 H2S gas: 4,0 ppm", "N2 MM gas: 0,430 ppm",
                                                           "N2 H2S gas: 2,0 ppm", "N5 H2S gas: 0,0 ppm"}));
    EXPECT_EQ(labels(layers[0]), (std::vector<std::string>{"A", "B"}));
    EXPECT_NE(layers[0].text().find("A;POINT(15.19945899 55.90380878)"), std::string::npos);
    // These globals are not reset by TearDown, so the test clears them itself.
    model::GasEqCallouts.clear();
    model::XYcallouts.clear();
}

TEST_F(NetworkExport, NodeCalloutsReloadedUpToTheCount) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "gis_callouts";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "p_NodeCallouts.rec").string();
    // Three raw records are written, but the count is set to 2, so the third ("past the count")
    // must never appear.
    std::vector<model::NodeCalloutsType> recs(3);
    const std::pair<std::uint32_t, const char*> rows[] = {{1, "inlet"}, {1, "a;b"}, {0, "past the count"}};
    for (std::size_t k = 0; k < 3; ++k) {
        recs[k].PositionInNodeFile = rows[k].first;
        recs[k].NodeText.assign(rows[k].second);
    }
    // The records are written as their raw bytes, the layout that the export reads back.
    base::writeFileAtomic(file, std::string_view(reinterpret_cast<const char*>(recs.data()),
                                                 recs.size() * sizeof(model::NodeCalloutsType)));
    model::ProjectSetupRecord.NodeCalloutRecordFile.assign(file);
    model::ProjectSetupRecord.nNodeCallouts = 2;
    const auto layers = build({kNodeCallouts});
    ASSERT_EQ(layers.size(), 1u);
    // Position 1 is the second node, N2, and "a;b" makes the whole label quoted.
    EXPECT_EQ(labels(layers[0]), (std::vector<std::string>{"N2 inlet", "\"N2 a;b\""}));
    EXPECT_EQ(model::NodeCallouts.size(), 2u);

    // A file that is no whole number of records stops the export, naming it.
    base::writeFileAtomic(file, "xyz");
    // A record file of the wrong size must throw a FileError and not return an empty layer.
    try {
        build({kNodeCallouts});
        ADD_FAILURE() << "no error";
    } catch (const base::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("p_NodeCallouts.rec"), std::string::npos) << e.what();
    }
    // Clears the reloaded callouts and the temporary folder, since TearDown does not.
    model::NodeCallouts.clear();
    std::filesystem::remove_all(dir);
}

TEST_F(NetworkExport, ResultLayersNeedResultsOfThisNetwork) {
    // With no recorded run the results no longer belong to this network. The two result-based
    // items are skipped and named, while "All nodes" is still built.
    model::clearLastRunResults();
    const auto layers = build({kAllNodes, kPumpStations, kForceMainDischarges});
    EXPECT_EQ(layers.size(), 1u);
    EXPECT_EQ(m_skipped, (std::vector<std::string>{"Pump stations", "Force main discharges"}));
}

TEST_F(NetworkExport, FailedSetLeavesTheOldLayers) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "gis_layers";
    // Removed first so that files left by an earlier run cannot hide a missing write.
    std::filesystem::remove_all(dir);
    const std::string folder = qgisFolder((dir / "net" / "network.txt").string());
    const std::string project = (dir / "p.cvp").string();
    writeLayers(folder, build({kGravityPipes, kAllNodes}), project);
    const auto gravity = std::filesystem::path(folder) / "QGIS_Pipes_Gravity.txt";
    const auto nodes = std::filesystem::path(folder) / "QGIS_Nodes_All.txt";
    const std::string oldGravity = slurp(gravity), oldNodes = slurp(nodes);
    ASSERT_NE(oldGravity.find("P;2"), std::string::npos);

    // Renamed so that the new set would differ from the old one on disk.
    model::PipeLayout[0].PipeName.assign("Renamed");
    model::NodeFixed[0].Name.assign("Renamed");
    int renames = 0;
    // The hook fails only the rename of the nodes file, returning the error code 28. The ++renames
    // in the condition counts the calls and, being at least 1, keeps the condition true.
    base::setFileStepHook([&](base::FileStep step, const std::string& path) {
        return step == base::FileStep::Rename && path.find("QGIS_Nodes_All") != std::string::npos && ++renames
                   ? 28 /* ENOSPC */
                   : 0;
    });
    EXPECT_THROW(writeLayers(folder, build({kGravityPipes, kAllNodes}), project), base::FileError);
    base::setFileStepHook(nullptr);
    EXPECT_GT(renames, 0);
    // The gravity file is also unchanged even though its own write was not failed, so a failing
    // set leaves all of the old layers in place.
    EXPECT_EQ(slurp(gravity), oldGravity);
    EXPECT_EQ(slurp(nodes), oldNodes);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace corvane::gis
