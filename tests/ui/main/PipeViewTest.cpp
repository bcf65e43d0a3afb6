// The pipe view after a run: the pipe list filled as the run command fills
// it, a pipe double-clicked on the map selected in the list, its data list
// against a golden text, the copy of a value, Chart1 along the pipe with the
// walls for the water depth, the picks handed to the armed tools, the
// position read-out with its copies, and the individual networks.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <cmath>
#include <deque>

#include <gtest/gtest.h>

#include "TestApp.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "MainFormFixture.h"
#include "base/RecordingMessageSink.h"
#include "map/MapState.h"
#include "map/PickState.h"
#include "map/PipeNameIndex.h"
#include "model/Globals.h"
#include "model/ProjectSetupRecord.h"
#include "project/forms/BuildInputForm.h"
#include "ui/main/MainForm.h"
#include "ui/platform/Chart.h"

using namespace corvane;

namespace {


class PipeView : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // The fixture `links` converted into a new project.
    void convert(const char* links) {
        chooser.answers.push_back(dir.file("Town"));
        builder->ProjectCreateBitBtn->click();
        base::writeFileAtomic(dir.file("links.txt"),
                              base::readWholeFile(std::string(CORVANE_FIXTURES) + "/map/" + links));
        chooser.answers.push_back(dir.file("links.txt"));
        builder->ConvertLinkBitBtn->click();
        ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    }

    static std::size_t pipeNamed(const char* name) {
        for (std::size_t p = 0; p < model::PipeLayout.size(); ++p)
            if (model::PipeLayout[p].PipeName == name) return p;
        ADD_FAILURE() << name;
        return 0;
    }
    static std::size_t nodeNamed(const char* name) {
        for (std::size_t i = 0; i < model::NodeFixed.size(); ++i)
            if (model::NodeFixed[i].Name == name) return i;
        ADD_FAILURE() << name;
        return 0;
    }

    // What a steady run leaves in the result arrays, filled here: every pipe
    // flows, its profile has a point every 5 m with the dissolved sulfide
    // rising by 0.1 g/m3 per point and the water 0.1 m above the invert.
    void fillRunResults() {
        const std::size_t n = model::ProjectSetupRecord.nPipes;
        model::WaterHydraulics.assign(n, 2);
        model::GasHydraulics.assign(n, 2);
        model::PipeFlowPar.assign(n, 2);
        model::PipeLoadedPar.assign(n, 2);
        model::WallShear.assign(n, 1);
        model::PipeResults.assign(n, model::PipeResultsType{});
        model::NodeVaried.assign(model::ProjectSetupRecord.nNodes, 1);
        model::GasWater.assign(n, {});
        for (std::size_t p = 0; p < n; ++p) {
            const auto& l = model::PipeLayout[p];
            model::PipeFlowPar[p][0].dx = 5;
            const auto points = static_cast<std::size_t>(std::nearbyint(l.Length / 5)) + 1;
            for (std::size_t k = 0; k < points; ++k) {
                model::GasWaterVar g{};
                g.SH2Sdisw = 0.1f * static_cast<float>(k);
                g.y = static_cast<float>(l.UpZ + (l.DwZ - l.UpZ) * 5.0 * static_cast<double>(k) / l.Length + 0.1);
                model::GasWater[p].push_back(g);
            }
            model::WaterHydraulics[p][0].Qw = 0.01;
        }
        const std::size_t g4 = pipeNamed("G4");
        auto& w = model::WaterHydraulics[g4][0];
        w.Qw = 0.025;
        w.Vw = 0.65;
        w.y_n = 0.16;
        w.AwMean = 0.0385;
        auto& g = model::GasHydraulics[g4][0];
        g.Qg = 0.006;
        g.vg = 0.09;
        g.AgMean = 0.087;
        model::WallShear[g4][0] = 2.1f;
        const std::size_t a3 = nodeNamed("A3");
        model::NodeFixed[a3].Vtot = 4.5;
        auto& node = model::NodeVaried[a3][0];
        node.QgIntake = 0.0015;
        node.Vwat = 1.2;
        node.QwFrNode = 0.03;
        node.pO2g = 0.2095;
        node.pH2Sg = 1.2e-5;
        node.pCO2g = 0.0009;
    }
    // What the run command does around a run.
    void showRun() {
        const int row = form->emptyPipeList();
        form->fillPipeList(row);
        form->PipeListBoxClick(form->RunBitBtn);
    }
    void doubleClickOnMap(double x, double y) {
        const QPointF pixel = form->Chart2->dataToPixel(QPointF(x, y));
        QTest::mouseDClick(form->Chart2, Qt::LeftButton, {}, pixel.toPoint());
    }
    void doubleClickPipe(std::size_t p) {
        const auto& l = model::PipeLayout[p];
        doubleClickOnMap((l.UpX + l.DwX) / 2, (l.UpY + l.DwY) / 2);
    }
    QStringList dataLines() const {
        QStringList out;
        for (int i = 0; i < form->DataListBox->count(); ++i) out << form->DataListBox->item(i)->text();
        return out;
    }
};

TEST_F(PipeView, APipeDoubleClickedOnTheMapIsShownInThePipeView) {
    convert("links.txt");
    fillRunResults();
    showRun();
    // The list holds every pipe, sorted, and the view shows row 0.
    ASSERT_EQ(form->PipeListBox->count(), static_cast<int>(model::ProjectSetupRecord.nPipes));
    EXPECT_EQ(form->PipeListBox->item(0)->text(), QStringLiteral("C1"));
    EXPECT_EQ(form->PipeListBox->currentRow(), 0);
    EXPECT_EQ(form->PipeNameLabel->text(), QStringLiteral("Pipe name: C1 (%1)").arg(pipeNamed("C1")));

    form->CheckBoxNet10->setChecked(true);
    const std::size_t g4 = pipeNamed("G4");
    doubleClickPipe(g4);
    EXPECT_EQ(map::PickedPipe, static_cast<int>(g4));
    ASSERT_EQ(form->PipeListBox->currentItem()->text(), QStringLiteral("G4"));
    EXPECT_EQ(map::ViewedPipe, static_cast<int>(g4));
    EXPECT_EQ(map::SelectedPipe, static_cast<int>(g4));
    // The map marks the viewed pipe.
    ASSERT_EQ(form->PipeSelectedSeries->count(), 1);
    EXPECT_EQ(form->PipeSelectedSeries->x(0), model::PipeLayout[g4].UpX);
    EXPECT_EQ(form->PipeSelectedSeries->x1(0), model::PipeLayout[g4].DwX);

    // The data list against its golden text; one value per line.
    const std::string golden = base::readWholeFile(std::string(CORVANE_FIXTURES) + "/map/datalist_G4.txt");
    EXPECT_EQ(dataLines().join(QLatin1Char('\n')) + QLatin1Char('\n'), QString::fromStdString(golden));
    EXPECT_EQ(map::DataListValues.size(), static_cast<std::size_t>(form->DataListBox->count()));

    // "Copy value to clipboard" copies the unformatted value of the selected line.
    const int slope = static_cast<int>(dataLines().indexOf(QStringLiteral("Slope: 0.00500 m/m")));
    ASSERT_GE(slope, 0);
    form->DataListBox->setCurrentRow(slope);
    form->CopyFlow->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromStdString(map::DataListValues[static_cast<std::size_t>(slope)]));

    // The labels under the map.
    EXPECT_EQ(form->PipeNameLabel->text(), QStringLiteral("Pipe name: G4 (%1)").arg(g4));
    EXPECT_EQ(form->DosePipeLabel->text(), QStringLiteral("G4 (%1)").arg(g4));
    EXPECT_EQ(form->UpStrNodeLabel->text(), QStringLiteral("UpStr node: A3 (%1)").arg(nodeNamed("A3")));
    EXPECT_EQ(form->DwStrNodeLabel->text(), QStringLiteral("DwStr node: A4 (%1)").arg(nodeNamed("A4")));
    EXPECT_EQ(form->xyPositionLabel->text(), QStringLiteral("(x,y) (155.0, 200.0)"));

    // The next run keeps the selected row when the new list has it.
    const int g4Row = form->PipeListBox->currentRow();
    showRun();
    EXPECT_EQ(form->PipeListBox->currentRow(), g4Row);
    EXPECT_EQ(form->DataListBox->item(0)->text(), QStringLiteral("Pipe name: G4"));
    EXPECT_EQ(form->emptyPipeList(), g4Row);
    EXPECT_EQ(form->PipeListBox->count(), 0);
    EXPECT_TRUE(map::PipeNameIndexList.empty());
    form->fillPipeList(99); // a row beyond the list: row 0
    EXPECT_EQ(form->PipeListBox->currentRow(), 0);
}

TEST_F(PipeView, Chart1ShowsTheChosenVariableAlongThePipe) {
    convert("links.txt");
    fillRunResults();
    showRun();
    const std::size_t g4 = pipeNamed("G4");
    map::PickedPipe = static_cast<int>(g4);
    form->FocusClickedPipeSBClick(nullptr);

    // The start variable: the water flow, constant along the pipe.
    EXPECT_EQ(form->Chart1->leftAxis().title(), QStringLiteral("Water flow in pipe [L/s]"));
    EXPECT_EQ(form->Chart1->bottomAxis().title(), QStringLiteral("Position in pipe [m]"));
    EXPECT_EQ(form->Chart1->title(), QStringLiteral("G4, average flow"));
    ASSERT_EQ(form->AllFlowQualitySeries->count(), 15); // Round(70 / 5) + 1
    for (int k = 0; k < 15; ++k) {
        EXPECT_EQ(form->AllFlowQualitySeries->x(k), 5.0 * k);
        EXPECT_DOUBLE_EQ(form->AllFlowQualitySeries->y(k), 25);
    }
    form->Chart1->plotArea(); // the ranges as laid out
    EXPECT_EQ(form->Chart1->leftAxis().minimum(), 0);
    EXPECT_EQ(form->Chart1->leftAxis().maximum(), 30);

    // Dissolved sulfide from the Quality sheet.
    form->PageControlGraphs->setCurrentWidget(form->QualityTabSheet);
    form->RadioButton3->click();
    EXPECT_EQ(map::ChartVariable, 3);
    EXPECT_EQ(form->Chart1->leftAxis().title(), QStringLiteral("Dissolved sulfides in the water [gS/m3]"));
    ASSERT_EQ(form->AllFlowQualitySeries->count(), 15);
    EXPECT_DOUBLE_EQ(form->AllFlowQualitySeries->y(14), static_cast<double>(0.1f * 14));
    EXPECT_TRUE(form->PipeWallBottomSeries->isEmpty());
    // Another sheet without a checked button keeps the variable.
    form->PageControlGraphs->setCurrentWidget(form->CODTabSheet);
    form->PipeListBoxClick(form->PipeListBox);
    EXPECT_EQ(map::ChartVariable, 3);
    EXPECT_TRUE(form->RadioButton3->isChecked());

    // The water depth: the walls from end to end and the water above the invert.
    form->PageControlGraphs->setCurrentWidget(form->PhysicsTabSheet);
    form->RadioButton20->click();
    const auto& l = model::PipeLayout[g4];
    ASSERT_EQ(form->PipeWallBottomSeries->count(), 2);
    ASSERT_EQ(form->PipeWallTopSeries->count(), 2);
    EXPECT_EQ(form->PipeWallBottomSeries->y(0), l.UpZ);
    EXPECT_EQ(form->PipeWallBottomSeries->x(1), l.Length);
    EXPECT_EQ(form->PipeWallBottomSeries->y(1), l.DwZ);
    EXPECT_DOUBLE_EQ(form->PipeWallTopSeries->y(0), l.UpZ + l.Height);
    EXPECT_TRUE(form->SedimentBedSeries->isEmpty());
    ASSERT_EQ(form->AllFlowQualitySeries->count(), 15);
    for (int k = 0; k < 15; ++k) {
        const double invert = l.UpZ + (l.DwZ - l.UpZ) * form->AllFlowQualitySeries->x(k) / l.Length;
        EXPECT_NEAR(form->AllFlowQualitySeries->y(k) - invert, 0.1, 1e-5) << k;
        EXPECT_LT(form->AllFlowQualitySeries->y(k), invert + l.Height);
    }
    // The depth axis around the walls: Round(11.05 - 1) = 10 to 10 + 3, by 0.1.
    form->Chart1->plotArea();
    EXPECT_EQ(form->Chart1->leftAxis().minimum(), 10);
    EXPECT_EQ(form->Chart1->leftAxis().maximum(), 13);
    EXPECT_DOUBLE_EQ(form->Chart1->leftAxis().increment(), 0.1);

    // A pipe without cells draws no profile and no walls.
    model::PipeFlowPar[g4][0].dx = 0;
    form->PipeListBoxClick(form->PipeListBox);
    EXPECT_TRUE(form->AllFlowQualitySeries->isEmpty());
    EXPECT_TRUE(form->PipeWallBottomSeries->isEmpty());
}

// A flow-path search leaves its summary for the next refresh of the view, once;
// the ventilation window's node grid follows a double-click on an end node line.
TEST_F(PipeView, TheFlowPathSummaryIsListedOnceAndEndNodeLinesFeedTheVentilation) {
    convert("links.txt");
    fillRunResults();
    showRun();
    map::FlowPath = {static_cast<std::int32_t>(pipeNamed("G1")), static_cast<std::int32_t>(pipeNamed("G2")),
                     static_cast<std::int32_t>(pipeNamed("G4"))};
    map::FlowPathShown = true;
    map::FlowPathSummaryPending = true;
    form->PipeListBoxClick(form->PipeListBox);
    ASSERT_EQ(form->DataListBox->count(), 6);
    EXPECT_EQ(form->DataListBox->item(0)->text(), QStringLiteral("Start pipe: G1"));
    EXPECT_EQ(form->DataListBox->item(1)->text(), QStringLiteral("End pipe: G4"));
    EXPECT_EQ(map::DataListValues.size(), 6u);
    EXPECT_FALSE(map::FlowPathSummaryPending);
    form->PipeListBoxClick(form->PipeListBox);
    EXPECT_EQ(form->DataListBox->item(0)->text(), QStringLiteral("Pipe name: C1"));

    // Line 2 of the list names the downstream node while the air-flow nets are shown.
    int populated = 0;
    form->toolHooks().editNodeDataPopulate = [&](const QObject* sender) {
        EXPECT_EQ(sender, form->DataListBox);
        ++populated;
    };
    form->DataListBox->setCurrentRow(1);
    form->DataListBoxDblClick(form->DataListBox);
    EXPECT_EQ(populated, 0); // not while the nets are not shown
    map::BriskoNetsShown = true;
    form->DataListBoxDblClick(form->DataListBox);
    EXPECT_EQ(populated, 1);
    EXPECT_EQ(map::PickedNode, model::PipeLayout[pipeNamed("C1")].DwNodeIDno);
}

TEST_F(PipeView, APickBeforeTheFirstRunChangesNothingInTheView) {
    convert("links.txt");
    const std::size_t g4 = pipeNamed("G4");
    doubleClickPipe(g4);
    EXPECT_EQ(map::PickedPipe, static_cast<int>(g4));
    EXPECT_EQ(form->PipeListBox->count(), 0);
    EXPECT_EQ(form->DataListBox->count(), 0);
    EXPECT_TRUE(form->AllFlowQualitySeries->isEmpty());
    // A view refresh without a selected row does nothing either.
    form->PipeListBoxClick(form->PipeListBox);
    EXPECT_EQ(form->DataListBox->count(), 0);
    EXPECT_TRUE(sink.entries().empty());
}

TEST_F(PipeView, PicksAreHandedToTheArmedToolsInTheirOrder) {
    convert("links.txt");
    fillRunResults();
    showRun();
    std::vector<std::string> calls;
    auto& hooks = form->toolHooks();
    hooks.deletePipesMakeListOfPipes = [&](const QObject* s) {
        calls.push_back(s == form->NetGravPipeSeries ? "delete from the gravity pipes" : "delete");
    };
    hooks.editAPipeMakeListOfPipes = [&](const QObject*) { calls.push_back("edit"); };
    hooks.insertNodeIntoPipe = [&](const QObject*) { calls.push_back("insert"); };
    hooks.setPipeToModifyNode = [&](const std::string& name) { calls.push_back("change " + name); };
    hooks.stochasticOutputPipeListBoxClick = [&](int row) { calls.push_back("stochastic row " + std::to_string(row)); };
    hooks.showNodeInformation = [&] { calls.push_back("node information " + map::InfoNodeName); };

    map::DeletePipesMode = true;
    map::StoOutputShown = true;
    const std::size_t g2 = pipeNamed("G2");
    doubleClickPipe(g2);
    const int row = form->PipeListBox->currentRow();
    EXPECT_EQ(form->PipeListBox->item(row)->text(), QStringLiteral("G2"));
    EXPECT_EQ(calls, (std::vector<std::string>{"delete from the gravity pipes", "stochastic row " + std::to_string(row)}));

    // In insert-split-node mode the pipe is focused first, then the node inserted at the pointer.
    calls.clear();
    map::DeletePipesMode = map::StoOutputShown = false;
    map::InsertSplitNodeMode = map::ChangePipeNodeMode = true;
    const std::size_t p1 = pipeNamed("P1");
    doubleClickOnMap(300, 200);
    EXPECT_EQ(form->PipeListBox->currentItem()->text(), QStringLiteral("P1"));
    EXPECT_EQ(map::PickedPipe, static_cast<int>(p1));
    EXPECT_EQ(map::PickedForceArrowIndex, 0);
    EXPECT_NEAR(map::MapCursorX, 300, 2);
    EXPECT_NEAR(map::MapCursorY, 200, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"insert", "change P1"}));
    map::InsertSplitNodeMode = map::ChangePipeNodeMode = false;

    // A node double-clicked with no tool armed opens the node information; a
    // truncation tool takes it instead.
    calls.clear();
    form->CheckBoxNet4->setChecked(true);
    const auto& a5 = model::NodeFixed[nodeNamed("A5")];
    doubleClickOnMap(a5.X, a5.Y);
    EXPECT_EQ(calls, (std::vector<std::string>{"node information a5"}));
    calls.clear();
    int marked = 0;
    hooks.markTruncNodes = [&] { ++marked; };
    map::TruncBoundaryMode = true;
    doubleClickOnMap(a5.X, a5.Y);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(form->NodeSeries->label(map::TruncPickedPoint), QStringLiteral("A5"));
    map::TruncBoundaryMode = false;

    // In delete-node mode a node that pipes still use is kept; the mode ends either way.
    int deleted = 0, ended = 0;
    hooks.deleteNodes = [&] { ++deleted; };
    hooks.deleteNodeModeEnded = [&] { ++ended; };
    map::DeleteNodeMode = true;
    doubleClickOnMap(a5.X, a5.Y);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(map::DeleteNodeMode);
    EXPECT_EQ(map::SelectedNode, static_cast<int>(nodeNamed("A5")));
    EXPECT_EQ(map::SelectedNodeName, "a5");
    EXPECT_EQ(form->NodeSeries->itemColor(map::SelectedNodePoint), QColor(255, 0, 0));
}

TEST_F(PipeView, ThePositionUnderThePointerAndItsCopies) {
    convert("links.txt");
    const QPointF pixel = form->Chart2->dataToPixel(QPointF(312.5, 125.25));
    QTest::mouseClick(form->Chart2, Qt::LeftButton, {}, pixel.toPoint());
    EXPECT_TRUE(form->xyPositionLabel->isVisible());
    EXPECT_TRUE(form->xyPositionLabel->text().startsWith(QStringLiteral("(x,y) (31")));

    // The copies take the position where the map's pop-up was opened.
    emit form->Chart2->contextMenuRequested(pixel);
    form->findChild<QMenu*>(QStringLiteral("Chart2PopupMenu"))->close();
    form->CopyXYpositionToClipTAB->trigger();
    const QStringList tab = QGuiApplication::clipboard()->text().split(QLatin1Char('\t'));
    ASSERT_EQ(tab.size(), 2);
    EXPECT_NEAR(tab[0].toDouble(), 312.5, 1);
    EXPECT_NEAR(tab[1].toDouble(), 125.25, 1);
    EXPECT_EQ(tab[0].size() - tab[0].indexOf(QLatin1Char('.')), 3); // two decimals

    // CSV: "," between the numbers with a decimal point, ";" with a decimal comma.
    map::XYPositionX = 12.5;
    map::XYPositionY = 3.25;
    emit form->xyPositionLabel->customContextMenuRequested(QPoint(1, 1));
    form->xyPositionPopupMenu->close();
    form->CopyXYpositionToClipCSV->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("12.50,3.25"));
    base::setDecimalSeparator(',');
    form->CopyXYpositionToClipCSV->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("12,50;3,25"));
    base::setDecimalSeparator('.');
}

TEST_F(PipeView, TheIndividualNetworksOfTwoSeparateNetworks) {
    convert("two_networks.txt");
    form->NetCheckBox->click();
    // The larger net first, numbered from 0.
    ASSERT_EQ(form->IndividualNetsCheckListBox->count(), 2);
    EXPECT_EQ(form->IndividualNetsCheckListBox->item(0)->text(), QStringLiteral("Net 0 with 4 pipes"));
    EXPECT_EQ(form->IndividualNetsCheckListBox->item(1)->text(), QStringLiteral("Net 1 with 3 pipes"));
    EXPECT_EQ(form->IndividualNetsCheckListBox->currentRow(), 0);
    ASSERT_EQ(map::BriskoNetOfPipe.size(), 7u);
    EXPECT_EQ(map::BriskoNetOfPipe[pipeNamed("S1")], 0);
    EXPECT_EQ(map::BriskoNetOfPipe[pipeNamed("N3")], 1);
    EXPECT_EQ(map::BriskoNetPipes, (std::vector<map::NetPipeCount>{{0, 4}, {1, 3}}));

    // Every pipe on NetSeries, the selected net in red, the others lime; the pipe layers hidden.
    ASSERT_EQ(form->NetSeries->count(), 7);
    EXPECT_TRUE(form->NetSeries->isActive());
    EXPECT_FALSE(form->NetGravPipeSeries->isActive());
    for (int i = 0; i < 7; ++i) {
        const int net = map::BriskoNetOfPipe[form->NetSeries->label(i).toUInt()];
        EXPECT_EQ(form->NetSeries->itemColor(i), net == 0 ? QColor(255, 0, 0) : QColor(0, 255, 0)) << i;
    }
    // Unticking a net leaves its pipes off; selecting the other net colours it.
    form->IndividualNetsCheckListBox->item(0)->setCheckState(Qt::Unchecked);
    form->IndividualNetsCheckListBox->setCurrentRow(1);
    form->NetCheckBoxClick();
    ASSERT_EQ(form->NetSeries->count(), 3);
    EXPECT_EQ(form->NetSeries->itemColor(0), QColor(255, 0, 0));
    // A pick on a net arrow shows its pipe... once there is a pipe list.
    std::string linked;
    form->toolHooks().showLinkPipe = [&](const std::string& name, double) { linked = name; };
    const auto& n2 = model::PipeLayout[pipeNamed("N2")];
    doubleClickOnMap((n2.UpX + n2.DwX) / 2, (n2.UpY + n2.DwY) / 2);
    EXPECT_EQ(map::PickedPipe, static_cast<int>(pipeNamed("N2")));
    EXPECT_EQ(linked, "N2");

    // Unticked: the pipe layers again.
    form->NetCheckBox->click();
    EXPECT_FALSE(form->NetSeries->isActive());
    EXPECT_TRUE(form->NetGravPipeSeries->isActive());
}

} // namespace
