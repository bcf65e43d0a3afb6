// The node file and the node conversion with its goose-neck vents: the
// fixture's chambers against their closed-form volumes, the defaults and row
// messages, the units rows (the inch of 0.0254001) and the fallback without
// one, the step groups of a flow variation, the vent pipe and node, the node
// order, the calculation order and the files, repeated conversions that do not
// pile up vents, the per-pipe arrays at the new pipe count, the callouts found
// again by name, and the files that leave the project as it was.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "base/RecordFile.h"
#include "model/ParSetRecord.h"
#include "project/ConversionHooks.h"
#include "project/EditedNetwork.h"
#include "project/NodeTable.h"
#include "project/ProjectFiles.h"
#include "project/conversions/GooseNeckVents.h"
#include "project/conversions/NodeConversion.h"
#include "project/conversions/StartStateFile.h"

using namespace corvane;
using namespace corvane::conversiontest;
using model::NodeFixedType;
using model::ProjectSetupRecord;
using project::ConversionResult;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr const char* kNodeHeader =
    "Node ID\tInvert level\tWater level\tRoof level\tWidth\tLength\tShape\tMaterial\tKLa\tGooseneck diameter\t"
    "Gooseneck qg";
constexpr const char* kUnits = "Units\tm\tm\tm\tm\tm\t\t\t1/d\tm\tm3/s";

std::string join(const std::vector<std::string>& cells) {
    std::string s;
    for (std::size_t k = 0; k < cells.size(); ++k) s += (k ? "\t" : "") + cells[k];
    return s;
}

class NodeConversion : public ConvertedNetwork {
protected:
    void SetUp() override {
        ConvertedNetwork::SetUp();
        if (HasFatalFailure()) return;
        for (const NodeFixedType& n : model::NodeFixed) invertOf[std::string(n.Name.view())] = n.ZinvOrig;
        ASSERT_EQ(convertFlow(copyFixture("flow/average.txt", "average.txt"), false), ConversionResult::Converted);
        ui.sink.clear();
    }
    ConversionResult convertNodes(const std::string& file) {
        ui.fileAnswers.push_back(file);
        return project::ConvertNodeFile(ui, false);
    }
    ConversionResult nodes(const std::vector<std::string>& rows, const std::string& name = "nodes.txt") {
        std::vector<std::string> lines{kNodeHeader, kUnits};
        lines.insert(lines.end(), rows.begin(), rows.end());
        return convertNodes(write(name, lines));
    }
    static const NodeFixedType& fixed(const std::string& name) { return model::NodeFixed[node(name)]; }
    static const model::NodeVariedType& state(const std::string& name, std::size_t step = 0) {
        return model::NodeVaried[node(name)][step];
    }
    // As the log holds it: cut to 255 characters like every log line.
    static std::string rowMessage(const std::string& line, std::string_view tail) {
        return base::cp1252ToUtf8(project::cutTo(project::nodeRowMessage(line, tail), 255));
    }
    std::vector<std::string> problemLog() const { return buildertest::fileLines(dir.file("p_links.pn2")); }
    std::vector<std::string> infoLog() const { return buildertest::fileLines(dir.file("p_links.pn1")); }

    std::map<std::string, double> invertOf; // the nodes' inverts from the pipes
};

// Every pipe appears once in the ordered part, after every pipe that ends at its upstream node.
void expectValidOrder() {
    const std::size_t pipes = ProjectSetupRecord.nPipes;
    ASSERT_EQ(model::orderedPipeCount, pipes);
    ASSERT_EQ(model::CalcOrder.size(), pipes);
    std::vector<int> place(pipes, -1);
    for (std::size_t k = 0; k < pipes; ++k) {
        ASSERT_LT(model::CalcOrder[k], pipes);
        EXPECT_EQ(place[model::CalcOrder[k]], -1) << "pipe " << model::CalcOrder[k] << " twice";
        place[model::CalcOrder[k]] = static_cast<int>(k);
    }
    for (std::size_t i = 0; i < pipes; ++i)
        for (std::size_t j = 0; j < pipes; ++j)
            if (j != i && model::PipeLayout[j].DwNodeIDno == model::PipeLayout[i].UpNodeIDno) {
                EXPECT_LT(place[j], place[i]) << model::PipeLayout[j].PipeName.str() << " before "
                                              << model::PipeLayout[i].PipeName.str();
            }
}

// The nodes stand in name order without regard to letter case, each pipe names its nodes by index.
void expectNodeTable() {
    const auto& nodes = model::NodeFixed;
    ASSERT_EQ(nodes.size(), ProjectSetupRecord.nNodes);
    ASSERT_EQ(model::NodeVaried.size(), nodes.size());
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        EXPECT_EQ(nodes[n].ID, n);
        if (n > 0) {
            EXPECT_LT(project::nodeNameKey(nodes[n - 1].Name.view()), project::nodeNameKey(nodes[n].Name.view()));
        }
        for (const model::NodeVariedType& s : model::NodeVaried[n]) EXPECT_EQ(s.ID, n);
    }
    for (const model::PipeLayoutType& p : model::PipeLayout) {
        EXPECT_TRUE(project::sameNodeName(nodes.at(static_cast<std::size_t>(p.UpNodeIDno)).Name.view(),
                                          p.UpNodeName.view()));
        EXPECT_TRUE(project::sameNodeName(nodes.at(static_cast<std::size_t>(p.DwNodeIDno)).Name.view(),
                                          p.DwNodeName.view()));
    }
}

// Every per-pipe array of the network and its flows holds nPipes rows.
void expectArraysAtPipeCount() {
    const std::size_t pipes = ProjectSetupRecord.nPipes;
    const std::size_t slots = std::size_t{ProjectSetupRecord.nSteps} + 1;
    EXPECT_EQ(model::PipeLayout.size(), pipes);
    EXPECT_EQ(model::PipeResults.size(), pipes);
    EXPECT_EQ(model::PipeVar.size(), pipes);
    EXPECT_EQ(model::PipeCheckCodes.size(), pipes);
    EXPECT_EQ(model::PipeLevelAboveNode.size(), pipes);
    EXPECT_EQ(model::CalcOrder.size(), pipes);
    EXPECT_EQ(model::PipeLoadedPar.size(), pipes);
    EXPECT_EQ(model::PipeLoadedPar.columns(), slots);
    EXPECT_EQ(model::PipeFlowPar.size(), pipes);
    EXPECT_EQ(model::WaterHydraulics.size(), pipes);
    EXPECT_EQ(model::GasHydraulics.size(), pipes);
    EXPECT_EQ(model::VarParCstart.size(), pipes);
    EXPECT_EQ(model::VarParEnd.size(), pipes);
    EXPECT_EQ(model::VarParCstartPlot.size(), pipes);
    EXPECT_EQ(model::VarParCstart.columns(), slots);
}

TEST_F(NodeConversion, TheFixtureFileGivesChambersVolumesAndOneVent) {
    const auto& par = model::ParSetRecord;
    // What the network conversion derived of the pipes.
    const std::vector<model::PipeCheckCodesRow> codesBefore = model::PipeCheckCodes;
    const std::vector<model::PipeLayoutType> pipesBefore = model::PipeLayout;
    ASSERT_EQ(convertNodes(copyFixture("nodes/nodes.txt", "nodes.txt")), ConversionResult::Converted)
        << ::testing::PrintToString(messages());
    EXPECT_TRUE(messages().empty()) << ::testing::PrintToString(messages());
    const auto& r = ProjectSetupRecord;
    EXPECT_EQ(r.NodeFileName.utf8(), dir.file("nodes.txt"));

    // A circular chamber of 1.2 m from 10.0 m to 13.0 m with water at 10.5 m.
    const NodeFixedType& n1 = fixed("N1");
    EXPECT_DOUBLE_EQ(n1.width, 1.2);
    EXPECT_DOUBLE_EQ(n1.length, 1.2);
    EXPECT_EQ(n1.Shape.view(), "Circular");
    EXPECT_EQ(n1.NodeShape, 0);
    EXPECT_EQ(n1.Material.view(), "CONC");
    EXPECT_TRUE(n1.Corrodible);
    EXPECT_DOUBLE_EQ(n1.Zinv, 10.0);
    EXPECT_TRUE(n1.ZinvLoaded);
    EXPECT_DOUBLE_EQ(n1.Zroof, 13.0);
    EXPECT_TRUE(n1.ZwaterLoaded);
    EXPECT_NEAR(n1.Vtot, 1.44 * kPi / 4 * 3, 1e-12);
    EXPECT_NEAR(state("N1").Vwat, 1.44 * kPi / 4 * 0.5, 1e-12);
    EXPECT_NEAR(n1.Vtot, 3.39, 0.005);
    EXPECT_DOUBLE_EQ(state("N1").NodeKLa, 5);
    EXPECT_DOUBLE_EQ(n1.GooseDi, 0.1);
    EXPECT_TRUE(n1.GooseDiLoaded);
    EXPECT_DOUBLE_EQ(state("N1").GooseQg, 0.02);

    // A rectangular chamber 1 m x 2 m; a decimal comma in the water level.
    const NodeFixedType& n5 = fixed("N5");
    EXPECT_EQ(n5.NodeShape, 1);
    EXPECT_FALSE(n5.Corrodible);
    EXPECT_NEAR(n5.Vtot, 2.0 * (12.5 - 9.3), 1e-12);
    EXPECT_NEAR(state("N5").Vwat, 2.0 * (9.6 - 9.3), 1e-12);
    EXPECT_EQ(n5.GooseDi, 0);
    EXPECT_FALSE(n5.GooseDiLoaded);

    // Written n2: no invert (the pipes' level stays) and no KLa (10 1/d).
    const NodeFixedType& n2 = fixed("N2");
    EXPECT_DOUBLE_EQ(n2.Zinv, invertOf.at("N2"));
    EXPECT_FALSE(n2.ZinvLoaded);
    EXPECT_TRUE(n2.Corrodible); // "Concrete" is a concrete code in any letter case
    EXPECT_DOUBLE_EQ(state("N2").NodeKLa, 10);
    EXPECT_NEAR(n2.Vtot, kPi / 4 * (12.0 - invertOf.at("N2")), 1e-12);

    // After a second units row the sizes are in inches of 0.0254001 m.
    const NodeFixedType& n6 = fixed("N6");
    EXPECT_DOUBLE_EQ(n6.width, 48 * 0.0254001);
    EXPECT_DOUBLE_EQ(n6.length, 48 * 0.0254001);
    EXPECT_EQ(n6.NodeShape, 1); // "Square chamber"
    EXPECT_EQ(n6.Material.view(), "Unknown");
    EXPECT_NEAR(n6.Vtot, 48 * 0.0254001 * 48 * 0.0254001 * (11.0 - 9.1), 1e-12);

    // Water below the invert: the invert goes back to the pipes' level and the volumes to zero.
    const NodeFixedType& n7 = fixed("N7");
    EXPECT_DOUBLE_EQ(n7.Zinv, invertOf.at("N7"));
    EXPECT_EQ(n7.Vtot, 0);
    EXPECT_EQ(state("N7").Vwat, 0);

    // Rejected rows change nothing; a node the file does not name keeps the reset state.
    for (const char* name : {"N4", "N3", "N8"}) {
        EXPECT_EQ(fixed(name).Vtot, 0) << name;
        EXPECT_TRUE(fixed(name).Shape.empty()) << name;
        EXPECT_EQ(state(name).NodeKLa, 0) << name;
        EXPECT_DOUBLE_EQ(fixed(name).Zinv, fixed(name).ZinvOrig) << name;
    }
    EXPECT_EQ(model::NodeFileNodeCount, 5);

    // The row messages, in the network problem log after the lines it held.
    const std::vector<std::string> log = problemLog();
    for (const auto& [line, tail] : std::vector<std::pair<std::string, std::string_view>>{
             {"N99\t9\t9.5\t12\t1000\t1000\tCircular\tCONC\t5\t\t",
              " contained invalid information and was removed from the dataset"},
             {"N4\t9.9\t10.1\t12.0\tabc\t1000\tCircular\tCONC\t5\t\t",
              " contained invalid information and was removed from the dataset"},
             {"n2\t\t10.2\t12.0\t1000\t1000\tCircular\tConcrete\t\t\t",
              " does not contain the node invert level. It is kept at the lowest of the pipes flowing to and from the "
              "node"},
             {"n2\t\t10.2\t12.0\t1000\t1000\tCircular\tConcrete\t\t\t",
              " does not contain the node KLa. It is set to 10 1/d"},
             {"N6\t9.1\t9.4\t11.0\t48\t48\tSquare chamber\t\t3\t\t",
              " does not contain the node material. It is set to Unknown"},
             {"N7\t9.4\t9.0\t11.0\t1000\t1000\tCircular\tCONC\t5\t\t",
              " contained information on levels which was incorrect and volume set to zero"}})
        EXPECT_TRUE(holds(log, rowMessage(line, tail))) << line << tail;
    EXPECT_EQ(log.size(), model::NetworkProblemCount);
    EXPECT_EQ(ui.colours[project::BuilderButton::ProblemLogNetwork], project::FontColour::Red);

    // The vent of N1: a pipe from GooseNeckUpN1 into N1, 0.1 m wide, sqrt(2) m long, at the roof.
    ASSERT_EQ(r.nPipes, 11u);
    ASSERT_EQ(r.nNodes, 12u);
    EXPECT_EQ(r.ConvertedPipeCount, 10u);
    EXPECT_EQ(r.ConvertedNodeCount, 12u);
    const model::PipeLayoutType& vent = model::PipeLayout[10];
    EXPECT_EQ(vent.PipeName.view(), "GooseNeckN1");
    EXPECT_EQ(vent.UpNodeName.view(), "GooseNeckUpN1");
    EXPECT_EQ(vent.DwNodeName.view(), "N1");
    EXPECT_EQ(vent.PipeID, 10);
    EXPECT_EQ(vent.PipeType.view(), "G");
    EXPECT_EQ(vent.PipeTypeLong.view(), "GooseNeck");
    EXPECT_EQ(vent.PipeShape.view(), "circ");
    EXPECT_EQ(vent.PipeMaterial.view(), "Steel");
    EXPECT_DOUBLE_EQ(vent.Di, 0.1);
    EXPECT_DOUBLE_EQ(vent.Width, 0.1);
    EXPECT_DOUBLE_EQ(vent.Height, 0.1);
    EXPECT_DOUBLE_EQ(vent.Length, std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(vent.UpZ, 13.0);
    EXPECT_DOUBLE_EQ(vent.DwZ, 13.0);
    EXPECT_DOUBLE_EQ(vent.UpX, n1.X - 1);
    EXPECT_DOUBLE_EQ(vent.UpY, n1.Y + 1);
    EXPECT_DOUBLE_EQ(vent.k_wet, par.DefaultRoughness);
    EXPECT_DOUBLE_EQ(vent.k_dry, par.DefaultRoughness * 0.1);
    EXPECT_TRUE(vent.GooseNeckAdded);
    EXPECT_EQ(vent.HasUpstrDrop[0], -1);
    EXPECT_EQ(model::NodeFixed[static_cast<std::size_t>(vent.DwNodeIDno)].Name.view(), "N1");
    for (const model::PipeLoadedParType& l : model::PipeLoadedPar[10]) {
        EXPECT_DOUBLE_EQ(l.GooseNeckQg, 0.02);
        EXPECT_DOUBLE_EQ(l.BKpUp, par.VentPatm);
        EXPECT_FALSE(l.BKQgLoaded);
    }
    // The vent node sorts first: "GooseNeckUpN1" before the names beginning with n.
    const NodeFixedType& ventNode = model::NodeFixed[0];
    EXPECT_EQ(ventNode.Name.view(), "GooseNeckUpN1");
    EXPECT_EQ(static_cast<std::size_t>(vent.UpNodeIDno), 0u);
    EXPECT_DOUBLE_EQ(ventNode.X, n1.X - 1);
    EXPECT_DOUBLE_EQ(ventNode.Zinv, 13.0);
    EXPECT_EQ(ventNode.Avent, -1.0);
    for (const auto& s : model::NodeVaried[0]) EXPECT_EQ(s.QgToNodePipes[0], -1);
    expectNodeTable();
    expectValidOrder();
    expectArraysAtPipeCount();
    // The check codes of the converted pipes stay those of the network
    // conversion (the vent's are 0), and their drops, junction angles and
    // dividers are derived again: those of the pipes the vent does not enter
    // are as the conversion derived them, and nothing derived is stale.
    ASSERT_EQ(codesBefore.size(), 10u);
    std::size_t derivedEntries = 0;
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(model::PipeCheckCodes[i], codesBefore[i]) << "pipe " << i;
        const model::PipeLayoutType& now = model::PipeLayout[i];
        const model::PipeLayoutType& then = pipesBefore[i];
        if (project::sameNodeName(now.UpNodeName.view(), "N1")) continue;
        EXPECT_EQ(now.HasUpstrDrop, then.HasUpstrDrop) << now.PipeName.str();
        EXPECT_EQ(now.HasUpstreamAngel, then.HasUpstreamAngel) << now.PipeName.str();
        EXPECT_EQ(now.AngelToUpstrPipe, then.AngelToUpstrPipe) << now.PipeName.str();
        EXPECT_EQ(now.DivPipes, then.DivPipes) << now.PipeName.str();
        EXPECT_EQ(now.FlowQdivider, then.FlowQdivider) << now.PipeName.str();
        for (const auto* list : {&then.HasUpstrDrop, &then.HasUpstreamAngel, &then.DivPipes})
            derivedEntries += static_cast<std::size_t>(std::count_if(list->begin(), list->end(), [](std::int32_t k) { return k >= 0; }));
    }
    EXPECT_GT(derivedEntries, 0u) << "the fixture's network has drops, junctions or dividers";
    EXPECT_EQ(std::count(model::PipeCheckCodes[10].begin(), model::PipeCheckCodes[10].end(), 0u), 15);
    EXPECT_TRUE(project::staleDerivedData(model::liveModel()).empty())
        << ::testing::PrintToString(project::staleDerivedData(model::liveModel()));

    // The files hold the model; the project file its record with the stamp cleared.
    EXPECT_EQ(r.HydraulicsStamp, 0);
    EXPECT_EQ(base::readWholeFile(dir.file("p.cvp")), buildertest::bytesOf(r));
    const auto same = [&](const std::string& file, std::string bytes) {
        EXPECT_EQ(base::readWholeFile(dir.file(file)), bytes) << file;
    };
    same("p_links.net", bytesOfAll(std::span<const model::PipeLayoutType>(model::PipeLayout)));
    same("p_links.nof", bytesOfAll(std::span<const NodeFixedType>(model::NodeFixed)));
    same("p_links.nov", bytesOfAll(std::span<const model::NodeVariedType>(model::NodeVaried.all())));
    same("p_links.ord", bytesOfAll(std::span<const std::uint32_t>(model::CalcOrder)));
    same("p_links.prb", bytesOfAll(std::span<const model::PipeCheckCodesRow>(model::PipeCheckCodes)));
    same("p_average.pvf", bytesOfAll(std::span<const model::PipeVarType>(model::PipeVar)));
    same("p_GasFlow.pix", bytesOfAll(std::span<const model::PipeLoadedParType>(model::PipeLoadedPar.all())));

    // Every loader reads them back.
    model::NetworkLoaded = false;
    model::FlowLoaded = false;
    project::HeadlessLoaderUi quiet;
    EXPECT_TRUE(project::Loadconvertedflow(ui.sink, quiet));
    EXPECT_TRUE(project::LoadNodeFixedFile(ui.sink, quiet));
    EXPECT_TRUE(project::LoadNodeVariedFile(ui.sink, quiet));
    EXPECT_TRUE(project::LoadGasFlowFile(ui.sink));
    EXPECT_TRUE(ui.sink.entries().empty()) << ::testing::PrintToString(messages());
    EXPECT_EQ(model::PipeLayout[10].PipeName.view(), "GooseNeckN1");
    expectArraysAtPipeCount();
}

// The dividers P5 and P6 at N5 keep their shares through the node
// conversion, given or not, also from a network whose lists an earlier node
// conversion left emptied (as it once did), and get their divider groups and
// drops back.
// The goose-neck step rebuilds the node table, which clears the mean inflows;
// every node keeps the one its flow file gave it (what the export and the
// modified flow write), the vent node gets none. Converting the network again
// clears them all, as before any flow.
TEST_F(NodeConversion, NodesKeepTheirMeanInflowsAndTheVentHasNone) {
    std::map<std::string, double> inflows;
    for (const NodeFixedType& n : model::NodeFixed) inflows[std::string(n.Name.view())] = n.QwAv;
    ASSERT_TRUE(std::any_of(inflows.begin(), inflows.end(), [](const auto& e) { return e.second > 0; }));
    ASSERT_EQ(convertNodes(copyFixture("nodes/nodes.txt", "nodes.txt")), ConversionResult::Converted);
    std::size_t vents = 0;
    for (const NodeFixedType& n : model::NodeFixed) {
        const std::string name(n.Name.view());
        if (name.rfind(project::kGooseNeckNodePrefix, 0) == 0) {
            ++vents;
            EXPECT_EQ(n.QwAv, 0) << name;
        } else {
            EXPECT_EQ(n.QwAv, inflows.at(name)) << name;
        }
    }
    EXPECT_EQ(vents, 1u);
    // So in the node file the conversion wrote, and after a second node conversion.
    const auto written = base::readRecordFile<NodeFixedType>(ProjectSetupRecord.NodeFixedRecordFile.utf8());
    ASSERT_EQ(written.size(), model::NodeFixed.size());
    for (std::size_t n = 0; n < written.size(); ++n) EXPECT_EQ(written[n].QwAv, model::NodeFixed[n].QwAv) << n;
    ASSERT_EQ(convertNodes(copyFixture("nodes/nodes.txt", "nodes.txt")), ConversionResult::Converted);
    for (const NodeFixedType& n : model::NodeFixed)
        if (inflows.count(std::string(n.Name.view()))) {
            EXPECT_EQ(n.QwAv, inflows.at(std::string(n.Name.view()))) << n.Name.str();
        }

    ui.fileAnswers.push_back(dir.file("links.txt"));
    ASSERT_EQ(project::ConvertLinkFile(ui, false), ConversionResult::Converted);
    for (const NodeFixedType& n : model::NodeFixed) EXPECT_EQ(n.QwAv, 0) << n.Name.str();
}

TEST_F(NodeConversion, DividersKeepTheirSharesAndTheirGroupsComeBack) {
    const std::string file = copyFixture("nodes/nodes.txt", "nodes.txt");
    const std::size_t p5 = pipe("P5"), p6 = pipe("P6");
    ASSERT_TRUE(model::PipeLayout[p5].IsDivider);
    const std::vector<model::PipeLayoutType> derived = model::PipeLayout;
    for (const auto& [emptied, given] : {std::pair{false, true}, std::pair{true, true}, std::pair{true, false}}) {
        SCOPED_TRACE(std::string(emptied ? "lists emptied" : "lists as converted") + (given ? ", shares given" : ""));
        model::PipeLayout[p5].FlowQdivider = 0.7;
        model::PipeLayout[p6].FlowQdivider = 0.3;
        model::PipeLayout[p5].FlowDividerLoaded = given;
        model::PipeLayout[p6].FlowDividerLoaded = given;
        if (emptied)
            for (model::PipeLayoutType& p : model::PipeLayout) {
                p.HasUpstrDrop.fill(-1);
                p.HasUpstreamAngel.fill(-1);
                p.DivPipes.fill(-1);
                p.AngelToUpstrPipe.fill(-1.0);
            }
        ASSERT_EQ(convertNodes(file), ConversionResult::Converted);
        EXPECT_EQ(model::PipeLayout[p5].FlowQdivider, 0.7);
        EXPECT_EQ(model::PipeLayout[p6].FlowQdivider, 0.3);
        EXPECT_EQ(bool(model::PipeLayout[p5].FlowDividerLoaded), given);
        EXPECT_EQ(bool(model::PipeLayout[p6].FlowDividerLoaded), given);
        for (const std::size_t k : {p5, p6}) {
            EXPECT_EQ(model::PipeLayout[k].DivPipes, derived[k].DivPipes);
            EXPECT_EQ(model::PipeLayout[k].HasUpstrDrop, derived[k].HasUpstrDrop);
        }
        EXPECT_TRUE(project::staleDerivedData(model::liveModel()).empty());
    }
}

TEST_F(NodeConversion, ConvertingTwiceGivesTheSameFiles) {
    const std::string file = copyFixture("nodes/nodes.txt", "nodes.txt");
    ASSERT_EQ(convertNodes(file), ConversionResult::Converted);
    const auto first = buildertest::folderBytes(dir.path());
    ASSERT_EQ(convertNodes(file), ConversionResult::Converted);
    expectSameFiles(first, buildertest::folderBytes(dir.path()));
    EXPECT_EQ(ProjectSetupRecord.nPipes, 11u);
    // Also from the files alone, as after opening the project again.
    model::NetworkLoaded = false;
    model::FlowLoaded = false;
    model::NodeFixed.clear();
    model::NodeVaried.clear();
    ASSERT_EQ(convertNodes(file), ConversionResult::Converted);
    expectSameFiles(first, buildertest::folderBytes(dir.path()));
    expectValidOrder();
}

TEST_F(NodeConversion, AFileWithoutVentsRemovesTheEarlierVentsAndTheirStartStates) {
    ASSERT_EQ(convertNodes(copyFixture("nodes/nodes.txt", "nodes.txt")), ConversionResult::Converted);
    ASSERT_EQ(ProjectSetupRecord.nPipes, 11u);
    // The ventilation model gave the vent an air flow: its start state is in the converted flow file.
    model::PipeLoadedPar[10][0].BKQgLoaded = true;
    model::PipeLoadedPar[10][0].BKQg = 0.01;
    base::writeRecordFile(dir.file("p_GasFlow.pix"),
                          std::span<const model::PipeLoadedParType>(model::PipeLoadedPar.all()));
    project::withStartStateBytes([&](std::string_view bytes) { base::writeFileAtomic(dir.file("p_average.flw"), bytes); });
    const auto written = base::readRecordFile<model::VarParCstartType>(dir.file("p_average.flw"));
    ASSERT_TRUE(std::any_of(written.begin(), written.end(), [](const auto& e) { return e.i == 10; }));

    ASSERT_EQ(nodes({"N5\t9.3\t9.6\t12.5\t1\t2\trect\tPVC\t8\t\t"}), ConversionResult::Converted);
    EXPECT_EQ(ProjectSetupRecord.nPipes, 10u);
    EXPECT_EQ(ProjectSetupRecord.nNodes, 11u);
    for (const auto& p : model::PipeLayout) EXPECT_FALSE(p.GooseNeckAdded) << p.PipeName.str();
    for (const auto& n : model::NodeFixed) EXPECT_EQ(n.Name.view().find("GooseNeck"), std::string_view::npos);
    // N1 is no longer in the file: nothing of it survives.
    EXPECT_EQ(fixed("N1").Vtot, 0);
    EXPECT_EQ(fixed("N1").GooseDi, 0);
    EXPECT_EQ(state("N1").GooseQg, 0);
    EXPECT_DOUBLE_EQ(fixed("N5").Vtot, 2.0 * 3.2);
    expectNodeTable();
    expectValidOrder();
    expectArraysAtPipeCount();
    for (const auto& e : base::readRecordFile<model::VarParCstartType>(dir.file("p_average.flw")))
        EXPECT_LT(e.i, 10u);
    EXPECT_EQ(base::fileSize(dir.file("p_links.net")), 10 * sizeof(model::PipeLayoutType));
    EXPECT_EQ(base::fileSize(dir.file("p_GasFlow.pix")), 10 * 2 * sizeof(model::PipeLoadedParType));
    model::NetworkLoaded = false;
    model::FlowLoaded = false;
    project::HeadlessLoaderUi quiet;
    EXPECT_TRUE(project::Loadconvertedflow(ui.sink, quiet)) << ::testing::PrintToString(messages());
}

TEST_F(NodeConversion, ANodeListedTwiceGetsOneVentAndTheLaterRowWins) {
    ASSERT_EQ(nodes({"N1\t10\t10.5\t13\t1.2\t1.2\tcirc\tCONC\t5\t0.1\t0.02",
                     "N5\t9.3\t9.6\t12.5\t1\t2\trect\tPVC\t8\t0.15\t0.03",
                     "n1\t10\t10.5\t13\t1.5\t1.5\tcirc\tCONC\t5\t0.2\t0.04"}),
              ConversionResult::Converted);
    EXPECT_EQ(model::NodeFileNodeCount, 3);
    ASSERT_EQ(ProjectSetupRecord.nPipes, 12u);
    EXPECT_EQ(ProjectSetupRecord.nNodes, 13u);
    // Two vents with consecutive pipe indexes in list order, each once.
    EXPECT_EQ(model::PipeLayout[10].PipeName.view(), "GooseNeckN1");
    EXPECT_EQ(model::PipeLayout[11].PipeName.view(), "GooseNeckN5");
    EXPECT_DOUBLE_EQ(model::PipeLayout[10].Di, 0.2);
    EXPECT_DOUBLE_EQ(model::PipeLoadedPar[10][0].GooseNeckQg, 0.04);
    EXPECT_DOUBLE_EQ(fixed("N1").width, 1.5);
    expectNodeTable();
    expectValidOrder();
}

TEST_F(NodeConversion, ADiameterOfZeroClearsTheAirFlowAndAddsNoVent) {
    ASSERT_EQ(nodes({"N1\t10\t10.5\t13\t1.2\t1.2\tcirc\tCONC\t5\t0\t0.02"}), ConversionResult::Converted);
    EXPECT_EQ(ProjectSetupRecord.nPipes, 10u);
    EXPECT_EQ(state("N1").GooseQg, 0);
    EXPECT_TRUE(fixed("N1").GooseDiLoaded);
    expectValidOrder();
}

TEST_F(NodeConversion, NoAcceptedRowLeavesTheProjectAsItWas) {
    ASSERT_EQ(convertNodes(copyFixture("nodes/nodes.txt", "nodes.txt")), ConversionResult::Converted);
    const std::string record = buildertest::bytesOf(ProjectSetupRecord);
    const std::string nodesBefore = bytesOfAll(std::span<const NodeFixedType>(model::NodeFixed));
    const std::string pipesBefore = bytesOfAll(std::span<const model::PipeLayoutType>(model::PipeLayout));
    const auto problems = model::NetworkProblemLog;
    write("none.txt", {kNodeHeader, kUnits, "N99\t9\t9.5\t12\t1\t1\tcirc\tCONC\t5\t\t", "\tx"});
    auto files = buildertest::folderBytes(dir.path());
    ui.sink.clear();
    EXPECT_EQ(convertNodes(dir.file("none.txt")), ConversionResult::Failed);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(project::kNoNodeRowsMessage)});
    // The refused rows' lines stay in the problem log, in memory and on disk;
    // nothing else changed.
    auto expectedProblems = problems;
    expectedProblems.resize(model::NetworkProblemCount - 2);
    expectedProblems.push_back(rowMessage("N99\t9\t9.5\t12\t1\t1\tcirc\tCONC\t5\t\t",
                                          " contained invalid information and was removed from the dataset"));
    expectedProblems.push_back(rowMessage("\tx", " contained invalid information and was removed from the dataset"));
    EXPECT_EQ(std::vector<std::string>(model::NetworkProblemLog.begin(),
                                       model::NetworkProblemLog.begin() + model::NetworkProblemCount),
              expectedProblems);
    EXPECT_EQ(problemLog(), expectedProblems);
    EXPECT_EQ(ui.colours[project::BuilderButton::ProblemLogNetwork], project::FontColour::Red);
    files["p_links.pn2"] = base::readWholeFile(dir.file("p_links.pn2"));
    expectSameFiles(files, buildertest::folderBytes(dir.path()));
    EXPECT_EQ(buildertest::bytesOf(ProjectSetupRecord), record);
    EXPECT_EQ(bytesOfAll(std::span<const NodeFixedType>(model::NodeFixed)), nodesBefore);
    EXPECT_EQ(bytesOfAll(std::span<const model::PipeLayoutType>(model::PipeLayout)), pipesBefore);
    EXPECT_FALSE(ui.busy);
}

// A file whose only rows name nodes of the network with a bad number: the
// refusal names the row and its cell, and the row's line reaches the log.
struct BadNumberCase {
    const char* name;
    const char* invert;   // the invert cell as written
    const char* cause;    // what the message says of it
};
class NodeRowWithABadNumber : public NodeConversion, public ::testing::WithParamInterface<BadNumberCase> {};

TEST_P(NodeRowWithABadNumber, IsTheCauseOfTheRefusal) {
    const BadNumberCase& c = GetParam();
    const std::string row = std::string("N1\t") + c.invert + "\t10.5\t13\t1.2\t1.2\tcirc\tCONC\t5\t\t";
    const std::string second = "N2\t9.8\t10\t12\t1\t1\tcirc\tCONC\tfive\t\t";
    const auto before = buildertest::folderBytes(dir.path());
    const std::string record = buildertest::bytesOf(ProjectSetupRecord);
    ASSERT_EQ(nodes({row, "N99\t1\t1\t1\t1\t1\tcirc\tCONC\t5\t\t", second}), ConversionResult::Failed);
    const std::string rowLine = rowMessage(row, " contained invalid information and was removed from the dataset");
    EXPECT_EQ(messages(), std::vector<std::string>{rowLine + ": " + c.cause +
                                                   ". 1 more row at a node of the network was refused. No row of "
                                                   "the node file could be used, so the node file was not converted "
                                                   "and the project is as it was. The refused rows are listed in the "
                                                   "problem log " +
                                                   dir.file("p_links.pn2") + "."});
    // The rows' lines are in the problem log; the project is otherwise as it was.
    const std::vector<std::string> log = problemLog();
    EXPECT_TRUE(holds(log, rowLine)) << ::testing::PrintToString(log);
    EXPECT_TRUE(holds(log, rowMessage(second, " contained invalid information and was removed from the dataset")));
    EXPECT_EQ(buildertest::bytesOf(ProjectSetupRecord), record);
    auto after = buildertest::folderBytes(dir.path());
    after.erase("p_links.pn2");
    auto expected = before;
    expected.erase("p_links.pn2");
    expected["nodes.txt"] = after["nodes.txt"];
    expectSameFiles(expected, after);
}

const BadNumberCase kBadNumberCases[] = {
    {"twoPoints", "11,0,0", "the cell \"11.0.0\" in column 2 (invert level) is no number"},
    {"nan", "NaN", "the cell \"NaN\" in column 2 (invert level) is no number"},
    {"overflow", "1e400", "the cell \"1e400\" in column 2 (invert level) is out of range"},
    {"text", "ten", "the cell \"ten\" in column 2 (invert level) is no number"},
};
INSTANTIATE_TEST_SUITE_P(Cases, NodeRowWithABadNumber, ::testing::ValuesIn(kBadNumberCases),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- The header -----------------------------------------------------------------

struct NodeHeaderCase {
    const char* name;
    const char* header;
    std::string_view message;
};

class NodeHeader : public NodeConversion, public ::testing::WithParamInterface<NodeHeaderCase> {};

TEST_P(NodeHeader, IsRefusedWithItsMessageAndNothingChanges) {
    const NodeHeaderCase& c = GetParam();
    write("h.txt", {c.header, "N1\t10\t10.5\t13\t1\t1\tcirc\tCONC\t5\t0.1\t0.01\t1\t1"});
    const auto files = buildertest::folderBytes(dir.path());
    const std::string record = buildertest::bytesOf(ProjectSetupRecord);
    EXPECT_EQ(convertNodes(dir.file("h.txt")), ConversionResult::Failed);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(c.message)});
    expectSameFiles(files, buildertest::folderBytes(dir.path()));
    EXPECT_EQ(buildertest::bytesOf(ProjectSetupRecord), record);
    EXPECT_EQ(fixed("N1").Vtot, 0);
}

const NodeHeaderCase kNodeHeaderCases[] = {
    {"nodeId", "Node\tInvert\tWater level\tRoof\tWidth\tLength\tShape\tMaterial\tKLa", project::kNodeIdColumnMessage},
    {"invert", "Node ID\tLevel\tWater level\tRoof\tWidth\tLength\tShape\tMaterial\tKLa", project::kNodeInvertColumnMessage},
    {"water", "Node ID\tInvert\tLevel\tRoof\tWidth\tLength\tShape\tMaterial\tKLa", project::kNodeWaterColumnMessage},
    {"roof", "Node ID\tInvert\tWater level\tTop\tWidth\tLength\tShape\tMaterial\tKLa", project::kNodeRoofColumnMessage},
    {"width", "Node ID\tInvert\tWater level\tRoof\tBreadth\tLength\tShape\tMaterial\tKLa", project::kNodeWidthColumnMessage},
    {"length", "Node ID\tInvert\tWater level\tRoof\tWidth\tSize\tShape\tMaterial\tKLa", project::kNodeLengthColumnMessage},
    {"shape", "Node ID\tInvert\tWater level\tRoof\tWidth\tLength\tForm\tMaterial\tKLa", project::kNodeShapeColumnMessage},
    {"material", "Node ID\tInvert\tWater level\tRoof\tWidth\tLength\tShape\tWall\tKLa", project::kNodeMaterialColumnMessage},
    {"kla", "Node_id\tInvert\tWater level\tRoof\tWidth\tLength\tShape\tMaterial\tReaeration", project::kNodeKLaColumnMessage},
    {"diameterOnly", "Node ID\tInvert\tWater level\tRoof\tWidth\tLength\tShape\tMaterial\tKLa\tGooseneck diameter",
     project::kGooseNeckPairMessage},
    {"airFlowOnly", "Node ID\tInvert\tWater level\tRoof\tWidth\tLength\tShape\tMaterial\tKLa\tx\tGooseneck gas flow (l/s)",
     project::kGooseNeckPairMessage},
    // Without flow variation only the first 11 cells are read.
    {"kLaInCellTwelve", "Node ID\tInvert\tWater level\tRoof\tWidth\tLength\tShape\tMaterial\tA\tB\tC\tKLa",
     project::kNodeKLaColumnMessage},
};
INSTANTIATE_TEST_SUITE_P(Columns, NodeHeader, ::testing::ValuesIn(kNodeHeaderCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(NodeConversion, HeaderKeywordsMatchWithUnitsInBracketsAndATextColumnRejectsItsRows) {
    ASSERT_EQ(convertNodes(write("n.txt", {"Node_ID\tInvert\tWater\tRoof level (m)\tWidth\tLength\tShape\tMaterial\t"
                                           "KLa\tGooseneck diameter\tGooseneck gas flow (l/s)",
                                           "Units\t\t\t\t\t\t\t\t\tmm\tl/s",
                                           "N1\t10\t10.5\t13\t1.2\t1.2\tcirc\tCONC\t5\t100\t20",
                                           "N5\t9.3\t9.6\t12.5\t1\t2\trect\tPVC\t8\t\t"})),
              ConversionResult::Converted);
    EXPECT_DOUBLE_EQ(fixed("N1").GooseDi, 0.1);
    EXPECT_DOUBLE_EQ(state("N1").GooseQg, 0.02);
    EXPECT_EQ(ProjectSetupRecord.nPipes, 11u);

    // A comment column is numeric: text there rejects the row, an empty cell does not.
    ASSERT_EQ(convertNodes(write("c.txt", {"Node ID\tInvert\tWater\tRoof\tWidth\tLength\tShape\tMaterial\tKLa\tComment",
                                           "N1\t10\t10.5\t13\t1.2\t1.2\tcirc\tCONC\t5\tnice one",
                                           "N5\t9.3\t9.6\t12.5\t1\t2\trect\tPVC\t8\t"})),
              ConversionResult::Converted);
    EXPECT_EQ(fixed("N1").Vtot, 0);
    EXPECT_GT(fixed("N5").Vtot, 0);
    EXPECT_EQ(ProjectSetupRecord.nPipes, 10u);
}

TEST_F(NodeConversion, ANumberBeyondTheRangeOfADoubleRejectsItsRowNamingFileLineAndColumn) {
    ASSERT_EQ(convertNodes(write("big.txt", {"Node ID\tInvert\tWater\tRoof\tWidth\tLength\tShape\tMaterial\tKLa",
                                             "N1\t10\t10.5\t13\t1e400\t1.2\tcirc\tCONC\t5",
                                             "N5\t9.3\t9.6\t12.5\t1\t2\trect\tPVC\t8"})),
              ConversionResult::Converted);
    EXPECT_EQ(fixed("N1").Vtot, 0); // rejected, not a chamber of infinite width
    EXPECT_GT(fixed("N5").Vtot, 0);
    const std::vector<std::string> log = problemLog();
    EXPECT_TRUE(holds(log, "The number 1e400 in line 2, column 5 of the file \"big.txt\" is out of range."));
    EXPECT_TRUE(holds(log, rowMessage("N1\t10\t10.5\t13\t1e400\t1.2\tcirc\tCONC\t5",
                                      " contained invalid information and was removed from the dataset")));
}

// ---- Units ----------------------------------------------------------------------

TEST_F(NodeConversion, WithoutAUnitsRowTheSettingsFactorsApplyWithAnInformationLine) {
    auto& par = model::ParSetRecord;
    par.UnitsLevel = 0.3048;
    par.UnitsLength = 0.001;
    par.UnitsPipedim = 0.0254001;
    par.UnitsAirFlow = 0; // never set: 1
    ASSERT_EQ(convertNodes(write("n.txt", {kNodeHeader, "N1\t40\t41\t50\t1200\t1000\tcirc\tCONC\t5\t4\t0.02"})),
              ConversionResult::Converted);
    const NodeFixedType& n1 = fixed("N1");
    EXPECT_DOUBLE_EQ(n1.Zinv, 40 * 0.3048);
    EXPECT_DOUBLE_EQ(n1.Zroof, 50 * 0.3048);
    EXPECT_DOUBLE_EQ(state("N1").Zwater, 41 * 0.3048);
    EXPECT_DOUBLE_EQ(n1.width, 1.2);
    EXPECT_DOUBLE_EQ(n1.length, 1.0);
    EXPECT_DOUBLE_EQ(n1.GooseDi, 4 * 0.0254001);
    EXPECT_DOUBLE_EQ(state("N1").GooseQg, 0.02);
    EXPECT_DOUBLE_EQ(state("N1").NodeKLa, 5);
    EXPECT_GT(n1.Vtot, 0);
    const std::vector<std::string> log = infoLog();
    for (const char* line :
         {"No unit is set for the invert level column of the node file; its values are scaled by 0.3048 instead.",
          "No unit is set for the water level column of the node file; its values are scaled by 0.3048 instead.",
          "No unit is set for the width column of the node file; its values are scaled by 0.001 instead.",
          "No unit is set for the gooseneck diameter column of the node file; its values are scaled by 0.0254001 "
          "instead.",
          "No unit is set for the gooseneck air flow column of the node file; its values are scaled by 1 instead.",
          "No unit is set for the KLa column of the node file; its values are scaled by 1 instead."})
        EXPECT_TRUE(holds(log, line)) << line;
}

TEST_F(NodeConversion, UnitWordsAreRecognisedInAnyLetterCaseAsWholeWords) {
    ASSERT_EQ(nodes({"N1\t10\t10.5\t13\t1.2\t1.2\tcirc\tCONC\t5\t0.1\t0.02",
                     "Units\tM\tM\tM\tMM\tmeters\t\t\t\tFT\tcfm",
                     "N5\t9.3\t9.6\t12.5\t1000\t2\trect\tPVC\t8\t0.5\t100"}),
              ConversionResult::Converted);
    EXPECT_DOUBLE_EQ(fixed("N5").width, 1.0);
    EXPECT_DOUBLE_EQ(fixed("N5").length, 2.0); // "meters" is not a word: the earlier factor stays
    EXPECT_DOUBLE_EQ(fixed("N5").GooseDi, 0.5 * 0.3048);
    EXPECT_DOUBLE_EQ(state("N5").GooseQg, 100 * 0.000471947443);
}

// ---- Levels typed in another unit than the pipes' ----------------------------------

// A well W2 between two pipes whose inverts at W2 are typed in one unit, its
// levels in the node file in another (its invert cell empty: the pipes'
// invert stands). Levels whose decimals are equal are equal numbers: water
// typed at the invert gives a well without water (its air space stays), not
// a film of 1e-15 m or a well refused as out of order; water typed below it
// gives the level message and no volumes. So do levels that agree with the
// invert to 15 significant digits of the larger of them and of 100 m, above
// or below it, as an invert computed from a pipe's gradient does with the
// decimal typed for it; a tenth of a millimetre of water stays.
struct WellLevelCase {
    const char* name;
    const char* linkUnit; // of the pipes' inverts
    const char* linkUp;   // P1's upstream invert
    const char* linkInvert; // P1's downstream and P2's upstream invert: W2's ("": completed from P1's gradient)
    const char* linkDown; // P2's downstream invert
    const char* nodeUnit; // of the node file's levels
    const char* water;
    const char* roof;
    double waterDepth; // m above the invert; < 0: the levels are out of order
    double roofHeight; // m above the invert
    const char* p1Gradient = "0.4"; // %
    const char* p1Length = "50";
    double invert = 0; // W2's invert, when the case needs that one (0: any)
};

// 11.20 - 60 x 0.5 %: the invert the network check completes, one unit in
// the last place below 10.90.
constexpr double kCompletedInvert = 11.20 - 60 * 0.005;

constexpr std::string_view kLevelsWrongTail =
    " contained information on levels which was incorrect and volume set to zero";

class WellLevels : public NodeConversion, public ::testing::WithParamInterface<WellLevelCase> {};

TEST_P(WellLevels, EqualDecimalsAreEqualLevels) {
    const WellLevelCase& c = GetParam();
    const std::string unitCells = std::string("\t") + c.linkUnit + "\t" + c.linkUnit;
    ui.fileAnswers.push_back(write(
        "links.txt",
        {"Asset ID\tUs_node_id\tDs_node_id\tLink type\tMaterial\tShape\tDiameter\tWidth\tHeight\tRoughness\t"
         "Gradient\tLength\tUs_invert\tDs_invert\tUs_node_x\tUs_node_y\tDs_node_x\tDs_node_y",
         "Units:\t\t\t\t\t\tmm\tmm\tmm\tSand-mm\t%\tm" + unitCells + "\tm\tm\tm\tm",
         std::string("P1\tW1\tW2\tConduit\tPVC\tCircular\t300\t300\t300\t1.5\t") + c.p1Gradient + "\t" +
             c.p1Length + "\t" + c.linkUp + "\t" + c.linkInvert + "\t0\t0\t50\t0",
         std::string("P2\tW2\tW3\tRising main\tPVC\tCircular\t300\t300\t300\t1.5\t0.4\t50\t") + c.linkInvert +
             "\t" + c.linkDown + "\t50\t0\t100\t0"}));
    ASSERT_EQ(project::ConvertLinkFile(ui, false), ConversionResult::Converted) << ::testing::PrintToString(messages());
    ASSERT_EQ(convertFlow(write("wellflow.txt", {"Node\tAverage flow", "Units:\tL/s", "W1\t2"}), false),
              ConversionResult::Converted);
    const double invert = fixed("W2").ZinvOrig;
    if (c.invert != 0) {
        ASSERT_EQ(invert, c.invert);
    }
    const std::string row = std::string("W2\t\t") + c.water + "\t" + c.roof + "\t1\t1\tRectangular\tPVC\t5\t\t";
    ASSERT_EQ(convertNodes(write("wellnodes.txt",
                                 {kNodeHeader,
                                  std::string("Units\t") + c.nodeUnit + "\t" + c.nodeUnit + "\t" + c.nodeUnit +
                                      "\tm\tm\t\t\t1/d\tm\tm3/s",
                                  row})),
              ConversionResult::Converted);

    const NodeFixedType& well = fixed("W2");
    EXPECT_FALSE(well.ZinvLoaded);
    EXPECT_EQ(well.Zinv, invert);
    const bool levelMessage = holds(problemLog(), rowMessage(row, kLevelsWrongTail));
    if (c.waterDepth < 0) {
        EXPECT_TRUE(levelMessage);
        EXPECT_EQ(well.Vtot, 0);
        EXPECT_EQ(state("W2").Vwat, 0);
        return;
    }
    EXPECT_FALSE(levelMessage);
    // The well is 1 m x 1 m: its volumes are its heights.
    if (c.waterDepth == 0) {
        EXPECT_EQ(state("W2").Zwater, invert);
        EXPECT_EQ(state("W2").Vwat, 0);
    } else {
        EXPECT_NEAR(state("W2").Vwat, c.waterDepth, 1e-12);
    }
    if (c.roofHeight == 0) {
        EXPECT_EQ(well.Zroof, invert);
        EXPECT_EQ(well.Vtot, 0);
    } else {
        EXPECT_NEAR(well.Vtot, c.roofHeight, 1e-12);
    }
}

const WellLevelCase kWellLevelCases[] = {
    // Levels in cm or mm against the pipes' inverts in m.
    {"waterInCmAtTheInvertInM", "m", "10.90", "10.70", "10.50", "cm", "1070", "1250", 0, 1.8},
    {"waterInMmAtTheInvertInM", "m", "10.24", "10.04", "9.84", "mm", "10040", "12000", 0, 1.96},
    // (10000.2 x 0.01 and 10000.2 / 100 both miss 100.002.)
    {"waterInCmWithAFractionAtTheInvertInM", "m", "100.20", "100.002", "99.80", "cm", "10000.2", "12000", 0, 19.998},
    {"roofAndWaterInCmAtTheInvertInM", "m", "10.90", "10.70", "10.50", "cm", "1070", "1070", 0, 0},
    {"waterInCmOneCmAboveTheInvertInM", "m", "10.90", "10.70", "10.50", "cm", "1071", "1250", 0.01, 1.8},
    {"waterInCmOneCmBelowTheInvertInM", "m", "10.90", "10.70", "10.50", "cm", "1069", "1250", -1, 0},
    // And the reverse: the pipes' inverts in cm or mm, the levels in m.
    {"waterInMAtTheInvertInCm", "cm", "1090", "1070", "1050", "m", "10.70", "12.50", 0, 1.8},
    {"waterInMAtTheInvertInMm", "mm", "10240", "10040", "9840", "m", "10.04", "12", 0, 1.96},
    {"waterInMmAtTheInvertInCm", "cm", "1090", "1070", "1050", "mm", "10700", "12500", 0, 1.8},
    {"waterInMBelowTheInvertInCm", "cm", "1090", "1070", "1050", "m", "10.69", "12.50", -1, 0},
    // An invert completed from P1's gradient against the decimal typed for it,
    // and levels one unit in the last place below the invert or above it.
    {"waterTypedAtAnInvertFromTheGradient", "m", "11.20", "", "10.50", "m", "10.90", "12.50", 0,
     12.50 - kCompletedInvert, "0.5", "60", kCompletedInvert},
    {"waterInCmOf17DigitsAtAnInvertFromTheGradient", "m", "11.20", "", "10.50", "cm", "1089.9999999999999", "1250", 0,
     12.50 - kCompletedInvert, "0.5", "60", kCompletedInvert},
    {"waterAndRoofTypedAtAnInvertFromTheGradient", "m", "11.20", "", "10.50", "m", "10.90", "10.90", 0, 0, "0.5",
     "60", kCompletedInvert},
    {"waterOneMillimetreAboveAnInvertFromTheGradient", "m", "11.20", "", "10.50", "m", "10.901", "12.50",
     10.901 - kCompletedInvert, 12.50 - kCompletedInvert, "0.5", "60", kCompletedInvert},
    {"waterOneUnitInTheLastPlaceBelowTheInvert", "m", "11.20", "10.90", "10.50", "m", "10.899999999999999", "12.50",
     0, 1.6},
    {"water16DigitsBelowAnInvertOf10", "m", "10.20", "10", "9.80", "m", "9.999999999999998", "12", 0, 2},
    {"water10AboveAnInvertOf16Digits", "m", "10.20", "9.999999999999998", "9.80", "m", "10", "12", 0,
     12 - 9.999999999999998},
    {"roofOneUnitInTheLastPlaceBelowTheInvert", "m", "11.20", "10.90", "10.50", "m", "10.90", "10.899999999999999", 0,
     0},
    // Near a datum of 0 m the rounding of an invert completed from the
    // gradient is that of the levels it came from, many times the invert's
    // own last place: a water level typed as its decimal, a rounding above
    // it or below it, is still the invert, and the chamber stays.
    {"waterTypedAtAnInvertFromTheGradientNear0m", "m", "1.059", "", "-0.36", "m", "0.0382", "1.5", 0,
     1.5 - (1.059 - 58 * 0.0176), "1.76", "58", 1.059 - 58 * 0.0176},
    {"waterAndRoofTypedAtAnInvertFromTheGradientNear0m", "m", "1.059", "", "-0.36", "m", "0.0382", "0.0382", 0, 0,
     "1.76", "58", 1.059 - 58 * 0.0176},
    {"waterTypedAt0mAnInvertFromTheGradient", "m", "0.70", "", "-0.40", "m", "0", "1.5", 0, 1.5 - (0.70 - 70 * 0.01),
     "1", "70", 0.70 - 70 * 0.01},
    {"waterTypedAtTheInvertOfASteepPipeEndingNear0m", "m", "64.285", "", "-2.86", "m", "-2.4593", "-1", 0,
     -1 - (64.285 - 859 * 0.0777), "7.77", "859", 64.285 - 859 * 0.0777},
    {"waterTypedARoundingBelowAnInvertFromTheGradientNear0m", "m", "1.181", "", "-0.39", "m", "0.0094", "1.5", 0,
     1.5 - (1.181 - 101 * 0.0116), "1.16", "101", 1.181 - 101 * 0.0116},
    {"waterTypedAt5000mAnInvertFromTheGradient", "m", "5000.30", "", "4999.80", "m", "5000", "5002", 0,
     5002 - (5000.30 - 60 * 0.005), "0.5", "60", 5000.30 - 60 * 0.005},
    // A tenth of a millimetre of water stays at 0 m and at 5,000 m, as does
    // a tenth of a nanometre at 0 m; a tenth of a millimetre below is out of
    // order.
    {"waterATenthOfAMillimetreAbove0m", "m", "0.20", "0", "-0.20", "m", "0.0001", "1.5", 0.0001, 1.5},
    {"waterATenthOfAMillimetreAboveAnInvertFromTheGradientNear0m", "m", "1.059", "", "-0.36", "m", "0.0383", "1.5",
     0.0383 - (1.059 - 58 * 0.0176), 1.5 - (1.059 - 58 * 0.0176), "1.76", "58", 1.059 - 58 * 0.0176},
    {"waterATenthOfAMillimetreAbove5000m", "m", "5000.20", "5000", "4999.80", "m", "5000.0001", "5002",
     5000.0001 - 5000, 2},
    {"waterATenthOfANanometreAbove0m", "m", "0.20", "0", "-0.20", "m", "1e-10", "1.5", 1e-10, 1.5},
    {"waterATenthOfAMillimetreBelow0m", "m", "0.20", "0", "-0.20", "m", "-0.0001", "1.5", -1, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, WellLevels, ::testing::ValuesIn(kWellLevelCases),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- Callouts and the project file ------------------------------------------------

TEST_F(NodeConversion, CalloutsFindTheirNodesAgainAfterTheNewOrder) {
    auto& r = ProjectSetupRecord;
    const auto callout = [](const std::string& name, std::uint32_t position) {
        model::NodeCalloutsType c{};
        c.NodeName = name;
        c.NodeText = "text of " + name;
        c.PositionInNodeFile = position;
        return c;
    };
    const std::vector<model::NodeCalloutsType> nodeCallouts = {
        callout("N5", static_cast<std::uint32_t>(node("N5"))), callout("Gone", 3)};
    model::GasEqCalloutsType gas{};
    gas.NodeName = "n8";
    gas.NodeType = "h2s";
    gas.PositionInNodeFile = static_cast<std::uint32_t>(node("N8"));
    // Named as the callout conversion names them, after their text files.
    project::storeName(r.NodeCalloutFileName, dir.file("labels.txt"));
    project::storeName(r.GasEqCalloutFileName, dir.file("gas.txt"));
    project::storeName(r.NodeCalloutRecordFile, dir.file("p_NodeCalloutslabels.cal"));
    project::storeName(r.GasEqCalloutRecordFile, dir.file("p_GasEqCalloutsgas.cal"));
    r.nNodeCallouts = 2;
    r.nGasEqCallouts = 1;
    base::writeRecordFile(dir.file("p_NodeCalloutslabels.cal"), std::span<const model::NodeCalloutsType>(nodeCallouts));
    base::writeRecordFile(dir.file("p_GasEqCalloutsgas.cal"), std::span<const model::GasEqCalloutsType>(&gas, 1));
    model::GasEqCallouts = {gas};

    ASSERT_EQ(convertNodes(copyFixture("nodes/nodes.txt", "nodes.txt")), ConversionResult::Converted);
    const auto stored = base::readRecordFile<model::NodeCalloutsType>(dir.file("p_NodeCalloutslabels.cal"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].NodeName.view(), "N5");
    EXPECT_EQ(stored[0].PositionInNodeFile, node("N5"));
    EXPECT_EQ(r.nNodeCallouts, 1u);
    const auto storedGas = base::readRecordFile<model::GasEqCalloutsType>(dir.file("p_GasEqCalloutsgas.cal"));
    ASSERT_EQ(storedGas.size(), 1u);
    EXPECT_EQ(storedGas[0].PositionInNodeFile, node("N8"));
    EXPECT_EQ(model::GasEqCallouts.at(0).PositionInNodeFile, node("N8"));
    EXPECT_EQ(base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp")).nNodeCallouts, 1u);
}

TEST_F(NodeConversion, TheClearedStampReachesTheProjectFileAndTheHooksRun) {
    ProjectSetupRecord.HydraulicsStamp = 45000.5;
    project::writeProjectFile();
    int ventilation = 0;
    project::conversionHooks().closeVentilationWindow = [&] { ++ventilation; };
    const auto result = convertNodes(copyFixture("nodes/nodes.txt", "nodes.txt"));
    project::conversionHooks() = {};
    ASSERT_EQ(result, ConversionResult::Converted);
    EXPECT_EQ(ventilation, 1);
    EXPECT_EQ(base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp")).HydraulicsStamp, 0);
    EXPECT_EQ(ui.processTexts.back(), "Processing: Finished converting nodes");
    EXPECT_FALSE(ui.busy);
    ASSERT_FALSE(ui.fileRequests.empty());
    EXPECT_EQ(ui.fileRequests.back().filter, "Convert node file (*.txt)|*.txt");
    EXPECT_EQ(ui.fileRequests.back().title, "Convert a node file of text format to Corvane format");
    // The reload converts the stored file without a dialog.
    const std::size_t requests = ui.fileRequests.size();
    EXPECT_EQ(project::ConvertNodeFile(ui, true), ConversionResult::Converted);
    EXPECT_EQ(ui.fileRequests.size(), requests);
}

TEST_F(ConvertedNetwork, NodesWithoutAFlowAreRefused) {
    ui.fileAnswers.push_back(dir.file("unused.txt"));
    EXPECT_EQ(project::ConvertNodeFile(ui, false), ConversionResult::NotStarted);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(project::kFlowBeforeNodesMessage)});
}

// ---- With flow variation --------------------------------------------------------

class NodesOnDiurnalFlow : public NodeConversion {
protected:
    void SetUp() override {
        ConvertedNetwork::SetUp();
        if (HasFatalFailure()) return;
        for (const NodeFixedType& n : model::NodeFixed) invertOf[std::string(n.Name.view())] = n.ZinvOrig;
        ASSERT_EQ(convertFlow(copyFixture("flow/diurnal24.txt", "flows.txt"), true), ConversionResult::Converted);
        ui.sink.clear();
    }
    // A header of the eleven columns and `steps` groups of three cells, the
    // first holding the step's time `first + k * step`.
    static std::string header(std::size_t steps, double step = 1) {
        std::string h = kNodeHeader;
        for (std::size_t k = 0; k < steps; ++k)
            h += "\t" + base::formatGeneral(static_cast<double>(k) * step, '.') + "\tk\tq";
        return h;
    }
};

TEST_F(NodesOnDiurnalFlow, EveryStepHasItsOwnLevelsKLaAndAirFlow) {
    std::vector<std::string> n1{"N1", "10", "x", "13", "1.2", "1.2", "circ", "CONC", "5", "100", "1"};
    for (std::size_t s = 0; s < 24; ++s) {
        n1.push_back(s == 7 ? "9" : base::formatGeneral(10.5 + 0.01 * static_cast<double>(s), '.'));
        n1.push_back(std::to_string(s + 1));
        n1.push_back(std::to_string(s + 1));
    }
    const std::string units = "Units\tm\tm\tm\tm\tm\t\t\t1/d\tmm\tl/s";
    // The fixed water cell holds text: it is numeric and rejects the row.
    ASSERT_EQ(convertNodes(write("bad.txt", {header(24), units, join(n1)})), ConversionResult::Failed);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind(rowMessage(join(n1), " contained invalid information and was removed from the "
                                                       "dataset: the cell \"x\" in column 3 (water level) is no "
                                                       "number."),
                                  0),
              0u)
        << messages()[0];
    ui.sink.clear();
    n1[2] = "10.5";
    ASSERT_EQ(convertNodes(write("n.txt", {header(24), units, join(n1)})), ConversionResult::Converted)
        << ::testing::PrintToString(messages());
    EXPECT_TRUE(messages().empty()) << ::testing::PrintToString(messages());
    for (std::size_t s = 0; s < 24; ++s) {
        SCOPED_TRACE(s);
        EXPECT_DOUBLE_EQ(state("N1", s).Zwater, s == 7 ? 9.0 : 10.5 + 0.01 * static_cast<double>(s));
        EXPECT_DOUBLE_EQ(state("N1", s).NodeKLa, static_cast<double>(s + 1));
        EXPECT_DOUBLE_EQ(state("N1", s).GooseQg, 0.001 * static_cast<double>(s + 1));
        // The slot after the last step repeats it.
        EXPECT_DOUBLE_EQ(model::PipeLoadedPar[10][s].GooseNeckQg, 0.001 * static_cast<double>(s + 1));
        EXPECT_EQ(state("N1", s).Vwat, 0);
    }
    EXPECT_DOUBLE_EQ(model::PipeLoadedPar[10][24].GooseNeckQg, 0.024);
    // Water below the invert in step 7: one level message, the volumes zero.
    EXPECT_EQ(fixed("N1").Vtot, 0);
    EXPECT_DOUBLE_EQ(fixed("N1").Zinv, invertOf.at("N1"));
    const std::string message = rowMessage(join(n1), " contained information on levels which was incorrect and volume set to zero");
    EXPECT_EQ(std::count(model::NetworkProblemLog.begin(), model::NetworkProblemLog.end(), message), 1);
    EXPECT_EQ(base::fileSize(dir.file("p_links.nov")), 12 * 24 * sizeof(model::NodeVariedType));
    EXPECT_EQ(base::fileSize(dir.file("p_GasFlow.pix")), 11 * 25 * sizeof(model::PipeLoadedParType));
    expectNodeTable();
    expectValidOrder();
}

TEST_F(NodesOnDiurnalFlow, StepTimesAreCheckedAgainstTheFlowsSteps) {
    const std::string row = "N5\t9.3\t9.6\t12.5\t1\t2\trect\tPVC\t8\t\t";
    std::string rowSteps = row;
    for (int s = 0; s < 24; ++s) rowSteps += "\t9.7\t4\t";
    // A step of 2 h: reported once, the conversion goes on.
    ASSERT_EQ(convertNodes(write("two.txt", {header(24, 2), kUnits, rowSteps})), ConversionResult::Converted);
    EXPECT_EQ(messages(), std::vector<std::string>{"There must be the same interval between all time steps, and as "
                                                   "in the node file. The time interval is set to: 1.00 hour"});
    EXPECT_DOUBLE_EQ(state("N5", 23).Zwater, 9.7);
    EXPECT_DOUBLE_EQ(fixed("N5").Vtot, 2.0 * 3.2);

    // A time that is no number, or steps missing: refused, nothing changes.
    std::string wordTime = header(24);
    wordTime.replace(wordTime.rfind("\t23\t"), 4, "\t2x\t");
    for (const std::string& broken : {wordTime, header(23)}) {
        write("broken.txt", {broken, kUnits, rowSteps});
        const auto files = buildertest::folderBytes(dir.path());
        ui.sink.clear();
        EXPECT_EQ(convertNodes(dir.file("broken.txt")), ConversionResult::Failed);
        EXPECT_EQ(messages(), std::vector<std::string>{std::string(project::kNodeStepTimeMessage)});
        expectSameFiles(files, buildertest::folderBytes(dir.path()));
    }
}

TEST_F(NodeConversion, MoreStepsThanTheFileCanHoldAreRefused) {
    // A flow of 82 steps: 82 groups of two cells fit in 254 cells, of three do not.
    std::string times = "Node\tAverage";
    std::string flows = "N1\t1";
    for (int k = 0; k < 82; ++k) {
        times += "\t" + std::to_string(k);
        flows += "\t1";
    }
    ASSERT_EQ(convertFlow(write("f82.txt", {times, "Units\tL/s", flows}), true), ConversionResult::Converted);
    ASSERT_EQ(ProjectSetupRecord.nSteps, 82u);
    ui.sink.clear();

    std::string withVents = kNodeHeader;
    std::string withoutVents = "Node ID\tInvert\tWater level\tRoof\tWidth\tLength\tShape\tMaterial\tKLa";
    std::string row = "N5\t9.3\t9.6\t12.5\t1\t2\trect\tPVC\t8";
    std::string ventRow = row + "\t0.1\t0.02";
    for (int k = 0; k < 82; ++k) {
        withVents += "\t" + std::to_string(k) + "\tk\tq";
        withoutVents += "\t" + std::to_string(k) + "\tk";
        ventRow += "\t9.6\t8\t0.02";
        row += "\t9.6\t8";
    }
    EXPECT_EQ(convertNodes(write("vents.txt", {withVents, kUnits, ventRow})), ConversionResult::Failed);
    EXPECT_EQ(messages(), std::vector<std::string>{project::tooManyNodeStepsMessage(82, true)});
    ui.sink.clear();
    EXPECT_EQ(convertNodes(write("plain.txt", {withoutVents, "Units\tm\tm\tm\tm\tm\t\t\t1/d", row})),
              ConversionResult::Converted)
        << ::testing::PrintToString(messages());
    EXPECT_DOUBLE_EQ(state("N5", 81).Zwater, 9.6);
    EXPECT_EQ(project::tooManyNodeStepsMessage(123, false),
              "The project has 123 time steps, but a node file with flow variation can hold at most 122 time steps. "
              "The node file was not converted.");
}

} // namespace
