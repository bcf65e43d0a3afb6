// The node information window and the flow-path data window offscreen: a node
// double-click after "Run once" fills the grids from the node's first step
// and balances its water, a second node leaves nothing of the first, a pick
// before any run shows "no results"; the flow-path window writes the ".prn"
// file, asks before replacing one and refuses without results.
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "map/PickState.h"
#include "model/SortedNameList.h"
#include "reports/forms/ShowNodeInfoForm.h"
#include "reports/forms/WriteFlowPathToFileForm.h"
#include "ui/main/MainFormFixture.h"
#include "ui/platform/ChartSeries.h"

using namespace corvane;

namespace {

std::string cell(const QTableWidget* g, int r, int c) {
    const QTableWidgetItem* item = g->item(r, c);
    return item ? item->text().toStdString() : std::string();
}

std::string fixed(double v, int decimals) {
    std::string s;
    base::appendF(s, v, 15, decimals, '.');
    return s;
}

class NodeInfoAndPathForms : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        info = std::make_unique<ui::TCV_ShowNodeInfoForm>(form.get());
        path = std::make_unique<ui::TCV_WriteFlowPathToFileForm>(form.get(), form.get());
        form->toolHooks().showNodeInformation = [this] {
            info->PopulateData(form.get());
            info->show();
        };
        form->setFlowPathFileDialog([this] { path->show(); });
        form->setFileChooser(&chooser);
        convertedProject();
        form->findChild<QCheckBox*>(QStringLiteral("CheckBoxNet4"))->setChecked(true);
    }
    void TearDown() override {
        path.reset();
        info.reset();
        MainFormWithBuilder::TearDown();
    }
    // Double-clicks the map point of node `node`.
    void pickNode(std::size_t node) {
        const std::string key = model::SortedNameList::foldCase(model::NodeFixed[node].Name.view());
        for (int i = 0; i < form->NodeSeries->count(); ++i)
            if (model::SortedNameList::foldCase(form->NodeSeries->label(i).toStdString()) == key) {
                form->NodeSeriesDblClick(i);
                return;
            }
        FAIL() << "no map point for node " << node;
    }
    // The node with the most water pipes entering (a junction), and one with
    // the fewest but at least one.
    static std::pair<std::size_t, std::size_t> junctionAndOther() {
        std::size_t most = 0, fewest = 0;
        for (std::size_t k = 0; k < model::NodeFixed.size(); ++k) {
            const auto& v = model::NodeVaried[k][0];
            if (v.nQwTo > model::NodeVaried[most][0].nQwTo) most = k;
            if (v.nQwTo > 0 && (model::NodeVaried[fewest][0].nQwTo == 0 || v.nQwTo < model::NodeVaried[fewest][0].nQwTo))
                fewest = k;
        }
        return {most, fewest};
    }

    std::unique_ptr<ui::TCV_ShowNodeInfoForm> info;
    std::unique_ptr<ui::TCV_WriteFlowPathToFileForm> path;
};

TEST_F(NodeInfoAndPathForms, APickBeforeAnyRunShowsNoResults) {
    pickNode(0);
    ASSERT_TRUE(info->isVisible());
    EXPECT_EQ(info->windowTitle().toStdString(), "Information on nodes");
    EXPECT_EQ(cell(info->StringGrid3, 0, 0), model::NodeFixed[0].Name.utf8());
    EXPECT_EQ(cell(info->StringGrid3, 2, 0), "no results");
    EXPECT_EQ(info->StringGrid1->rowCount(), 2);
}

// With a flow variation the window shows the first of its steps, and its
// title names that hour.
TEST_F(NodeInfoAndPathForms, WithAFlowVariationTheTitleNamesTheHourShown) {
    form->RunBitBtn->click();
    sink.clear();
    // The project's time axis as a flow variation starting at 06:00 gives it.
    model::ProjectSetupRecord.FlowVariation = true;
    model::ProjectSetupRecord.FirstTimeHours = 6;
    pickNode(0);
    ASSERT_TRUE(info->isVisible());
    EXPECT_EQ(info->windowTitle().toStdString(),
              "Information on nodes - hour 6.00, the first step of the flow variation");
    // Without one the title is the window's own.
    model::ProjectSetupRecord.FlowVariation = false;
    pickNode(0);
    EXPECT_EQ(info->windowTitle().toStdString(), "Information on nodes");
}

TEST_F(NodeInfoAndPathForms, ANodePickAfterARunShowsItsFirstStepAndBalancesItsWater) {
    form->RunBitBtn->click();
    const auto [junction, other] = junctionAndOther();
    ASSERT_GE(model::NodeVaried[junction][0].nQwTo, 2);
    pickNode(junction);
    ASSERT_TRUE(info->isVisible());
    const auto& v = model::NodeVaried[junction][0];
    const QTableWidget* g3 = info->StringGrid3;
    EXPECT_EQ(cell(g3, 0, 1), "No. " + std::to_string(junction));
    EXPECT_EQ(cell(g3, 2, 1), fixed(v.Vwat, 3));
    EXPECT_EQ(cell(g3, 4, 1), fixed(v.QwIntake, 6));
    EXPECT_EQ(cell(g3, 5, 1), fixed(v.QgIntake, 6));
    EXPECT_EQ(cell(info->StringGrid4, 1, 1), fixed(v.pH2Sg * 1e6, 2));
    const int rowHeight = info->StringGrid1->verticalHeader()->defaultSectionSize();
    EXPECT_EQ(info->StringGrid3->height(), (rowHeight + 1) * info->StringGrid3->rowCount() + 3);

    // Water entering plus the intake is the water leaving.
    double in = std::stod(cell(g3, 4, 1)), out = 0;
    for (int r = 2; r < info->StringGrid1->rowCount(); ++r) in += std::stod(cell(info->StringGrid1, r, 1));
    for (int r = 2; r < info->StringGrid2->rowCount(); ++r) out += std::stod(cell(info->StringGrid2, r, 1));
    EXPECT_NEAR(in, out, 2e-6);

    // A second node: nothing of the first remains.
    ASSERT_LT(model::NodeVaried[other][0].nQwTo, v.nQwTo);
    pickNode(other);
    EXPECT_EQ(cell(g3, 0, 0), model::NodeFixed[other].Name.utf8());
    const int rows = std::max<int>(model::NodeVaried[other][0].nQwTo, model::NodeVaried[other][0].nQgTo) + 2;
    EXPECT_EQ(info->StringGrid1->rowCount(), rows);
    // Every pipe row names a pipe of the second node's lists.
    std::set<std::string> names;
    const auto& w = model::NodeVaried[other][0];
    for (int i = 0; i < w.nQwTo; ++i) names.insert(model::PipeLayout[static_cast<std::size_t>(w.QwToNodePipes[static_cast<std::size_t>(i)])].PipeName.utf8());
    for (int i = 0; i < w.nQgTo; ++i) names.insert(model::PipeLayout[static_cast<std::size_t>(w.QgToNodePipes[static_cast<std::size_t>(i)])].PipeName.utf8());
    for (int r = 2; r < info->StringGrid1->rowCount(); ++r) EXPECT_EQ(names.count(cell(info->StringGrid1, r, 0)), 1u) << r;
}

TEST_F(NodeInfoAndPathForms, FlowPathWindowWritesThePrnFileAndAsksBeforeReplacing) {
    ASSERT_TRUE(path->checkBox(1)->isChecked());
    ASSERT_TRUE(path->checkBox(43)->isChecked());
    EXPECT_EQ(path->checkBox(42)->text().toStdString(), "Undissolved Mg(OH)2");
    // A path of the first pipe.
    map::FlowPath = {0};
    map::FlowPathShown = true;

    // No results yet: refused with a message, no file chosen.
    path->WriteFlowPathToTextBitBtn->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_NE(sink.entries()[0].text.find("no results"), std::string::npos) << sink.entries()[0].text;
    sink.clear();

    form->RunBitBtn->click();
    sink.clear();
    path->unSelectAllPipeBitBtn->click();
    chooser.answers.push_back(dir.file("along.txt"));
    path->WriteFlowPathToTextBitBtn->click();
    const std::string file = dir.file("along.prn");
    ASSERT_TRUE(base::fileExists(file));
    EXPECT_EQ(base::readWholeFile(file).substr(0, 15), "Station\r\n0.00\r\n");
    EXPECT_TRUE(sink.entries().empty());

    // The file exists: No (the default) keeps it, Yes replaces it.
    path->SelectAllPipeBitBtn->click();
    chooser.answers.push_back(dir.file("along"));
    path->WriteFlowPathToTextBitBtn->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "Overwrite the existing file?");
    EXPECT_EQ(sink.entries()[0].answer, base::kMbNo);
    EXPECT_EQ(base::readWholeFile(file).substr(0, 9), "Station\r\n");
    sink.script(base::kMbYes);
    chooser.answers.push_back(dir.file("along.prn"));
    path->WriteFlowPathToTextBitBtn->click();
    EXPECT_EQ(base::readWholeFile(file).substr(0, 33), "Station\tWater flow in pipe [L/s]\t");
}

} // namespace
