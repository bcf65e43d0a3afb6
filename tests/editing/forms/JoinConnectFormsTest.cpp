// The join, edit-a-pipe, connect-nodes and smoothing windows offscreen on the
// converted fixture network, driven through their named controls: each
// reaches the network that the operation behind its cvtool edit word reaches
// from the same start, and a cell that is no number stops with the
// conversion message and stores nothing.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "editing/JoinAndConnect.h"
#include "editing/NetworkEdits.h"
#include "editing/forms/ConnectNodesForm.h"
#include "editing/forms/EditWithoutMemory.h"
#include "editing/forms/DeletePipesForm.h"
#include "editing/forms/EditAPipeForm.h"
#include "editing/forms/EditNetLayoutForm.h"
#include "editing/forms/JoinTwoPipesForm.h"
#include "editing/forms/PipeGridsWidget.h"
#include "editing/forms/SmoothPipesForm.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "ui/main/MainFormFixture.h"
#include "ui/platform/ChartSeries.h"

using namespace corvane;

namespace {

bool samePipe(const model::PipeLayoutType& a, const model::PipeLayoutType& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class JoinConnectForms : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        editing::resetEditState();
        convertedProject();
        ASSERT_TRUE(form->loadInputsBeforeEdit());
        form->RefillPipeLists();
        sink.clear();
        start = model::liveModel();
    }
    void TearDown() override {
        join.reset();
        edit.reset();
        connectForm.reset();
        smooth.reset();
        editing::resetEditState();
        map::resetPickState();
        MainFormWithBuilder::TearDown();
    }
    static std::int32_t pipeNamed(const std::string& name) {
        for (std::size_t i = 0; i < model::PipeLayout.size(); ++i)
            if (model::PipeLayout[i].PipeName.str() == name) return static_cast<std::int32_t>(i);
        return -1;
    }
    int nodePoint(const std::string& name) const {
        for (int i = 0; i < form->NodeSeries->count(); ++i)
            if (form->NodeSeries->label(i).toStdString() == name) return i;
        return -1;
    }
    void selectListPipe(const std::string& name) {
        const auto rows = form->PipeListBox->findItems(QString::fromStdString(name), Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        form->PipeListBox->setCurrentItem(rows.front());
    }
    static QString cell(QTableWidget* g, int row, int column) {
        const auto* item = g->item(row, column);
        return item ? item->text() : QString();
    }
    static void type(QTableWidget* g, int row, int column, const QString& text) {
        ASSERT_TRUE(g->item(row, column) && (g->item(row, column)->flags() & Qt::ItemIsEditable)) << row << "," << column;
        g->item(row, column)->setText(text);
    }
    static void pickKind(QGroupBox* group, const char* caption) {
        for (auto* r : group->findChildren<QRadioButton*>())
            if (r->text() == QString::fromLatin1(caption)) return r->click();
        FAIL() << caption;
    }
    // The pipes the window left, then the start network with `operation` applied to it.
    template <class Operation>
    void expectSameAsOperation(Operation operation) {
        const model::ModelData byWindow = model::liveModel();
        model::liveModel() = start;
        editing::resetEditState();
        ASSERT_FALSE(operation()) << "the operation refused";
        ASSERT_EQ(model::PipeLayout.size(), byWindow.PipeLayout.size());
        for (std::size_t i = 0; i < byWindow.PipeLayout.size(); ++i)
            EXPECT_TRUE(samePipe(model::PipeLayout[i], byWindow.PipeLayout[i])) << "pipe " << i;
        ASSERT_EQ(model::NodeFixed.size(), byWindow.NodeFixed.size());
        for (std::size_t i = 0; i < byWindow.NodeFixed.size(); ++i)
            EXPECT_EQ(model::NodeFixed[i].Zinv, byWindow.NodeFixed[i].Zinv) << "node " << i;
    }
    model::ModelData start;
    std::unique_ptr<ui::TCV_JoinTwoPipesForm> join;
    std::unique_ptr<ui::TCV_EditAPipeForm> edit;
    std::unique_ptr<ui::TCV_ConnectNodesForm> connectForm;
    std::unique_ptr<ui::TCV_SmoothPipesForm> smooth;
};

TEST_F(JoinConnectForms, JoinShowsTheConnectingPipeAndAppendsItWithTheChosenKind) {
    join = std::make_unique<ui::TCV_JoinTwoPipesForm>(form.get());
    const std::int32_t up = pipeNamed("P3"), dw = pipeNamed("P9");
    editing::JoinUpstreamPipe = up;
    editing::JoinDownstreamPipe = dw;
    editing::JoinMode = 0;
    join->showJoin();
    QTableWidget* g = join->CPStringGrid;
    ASSERT_EQ(g->rowCount(), 14);
    ASSERT_EQ(g->columnCount(), 5);
    EXPECT_EQ(join->windowTitle().toStdString(), "Connect two pipes");
    EXPECT_EQ(cell(g, 0, 4).toStdString(), "Connecting pipe (adjustable)");
    // Each column shows its decimals; only column 4 takes typing.
    EXPECT_EQ(cell(g, 4, 1).toStdString(), "9.90");  // U's UpZ with 2 decimals
    EXPECT_EQ(cell(g, 4, 2).toStdString(), "11.500"); // D's with 3
    EXPECT_EQ(cell(g, 1, 4).toStdString(), "N3_N9");
    EXPECT_EQ(cell(g, 2, 3).toStdString(), "N3");
    EXPECT_EQ(cell(g, 6, 4).toStdString(), "425.0");
    EXPECT_EQ(cell(g, 7, 3).toStdString(), "-0.00447");
    EXPECT_EQ(cell(g, 12, 4).toStdString(), "0.0015");
    for (int r = 1; r < 14; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FALSE(g->item(r, c) && (g->item(r, c)->flags() & Qt::ItemIsEditable)) << r << "," << c;
    type(g, 9, 4, QStringLiteral("0.6"));
    pickKind(join->PipeTypeRadioGroup, "Force main");
    const std::size_t pipes = model::PipeLayout.size();
    join->ConnectPipesBitBtn->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    EXPECT_FALSE(join->isVisible());
    ASSERT_EQ(model::PipeLayout.size(), pipes + 1);
    EXPECT_EQ(model::PipeLayout.back().PipeTypeLong.str(), "Force main");
    EXPECT_EQ(form->NetForcePipeSeries->label(form->NetForcePipeSeries->count() - 1).toInt(),
              static_cast<int>(pipes));
    // cvtool edit's join with the width typed in.
    expectSameAsOperation([&] {
        model::PipeLayoutType built;
        if (auto refusal = editing::buildJoinPipe(up, dw, 0, built)) return refusal;
        auto cells = editing::joinCellsOf(built);
        cells.width = "0.6";
        return editing::connectJoinedPipe(built, cells, 1);
    });
}

TEST_F(JoinConnectForms, ReversalAsksAndSwapsTheSelectedPipe) {
    join = std::make_unique<ui::TCV_JoinTwoPipesForm>(form.get());
    selectListPipe("P9");
    sink.script(base::kMbCancel);
    join->SwapUpDwNodes(nullptr);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "Swap upstream and downstream nodes of pipe P9 ?");
    EXPECT_TRUE(samePipe(model::PipeLayout[pipeNamed("P9")], start.PipeLayout[pipeNamed("P9")]));
    selectListPipe("P9");
    join->SwapUpDwNodes(nullptr);
    EXPECT_EQ(form->PipeSelectedSeries->count(), 0);
    const std::int32_t p9 = pipeNamed("P9");
    expectSameAsOperation([&] { return editing::SwapUpDwNodes(p9); });
}

TEST_F(JoinConnectForms, EditSavesTheTypedValuesWithTheirFlags) {
    edit = std::make_unique<ui::TCV_EditAPipeForm>(form.get());
    edit->show();
    // The designed size within the screen's available area (never below the
    // window's minimum), and taller where wrapped text needs it.
    EXPECT_EQ(edit->width(), std::max(edit->minimumWidth(), std::min(1246, corvane::testing::clientRoom(edit.get()).width())));
    EXPECT_GE(edit->height(), std::min(562, corvane::testing::clientRoom(edit.get()).height()));
    EXPECT_TRUE(map::EditPipeMode);
    selectListPipe("P2");
    form->PipeListBoxDblClick(form->PipeListBox);
    const std::int32_t p2 = pipeNamed("P2");
    ASSERT_EQ(edit->EditedPipe, p2);
    ui::PipeGridsWidget& g = *edit->Grids;
    EXPECT_EQ(cell(g.EPpipeStringGrid, 1, 0).toStdString(), "P2");
    EXPECT_EQ(cell(g.EPpipeStringGrid, 3, 1).toStdString(), "9.800");
    EXPECT_EQ(cell(g.EPpipeStringGrid, 5, 0).toStdString(), "0.004000");
    EXPECT_EQ(cell(g.EPpipeStringGrid, 11, 0).toStdString(), "50.00");
    EXPECT_EQ(cell(g.EPupStringGrid, 1, 1).toStdString(), "P1");
    EXPECT_EQ(cell(g.EPupStringGrid, 3, 0).toStdString(), "Elevation [m]");
    ASSERT_EQ(g.UpPipesListBox->count(), 1);
    EXPECT_EQ(g.UpPipesListBox->item(0)->text().toStdString(), "P1 0");
    // P2 ends where P4 starts ("n3" and "N3" are one node).
    ASSERT_EQ(g.DwPipesListBox->count(), 1);
    EXPECT_EQ(g.DwPipesListBox->item(0)->text().toStdString(), "P4");

    // A cell that is no number stops the save and stores nothing.
    type(g.EPpipeStringGrid, 8, 0, QStringLiteral("abc"));
    edit->SavePipeBitBtn->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "'abc' is not a valid floating point value");
    EXPECT_TRUE(samePipe(model::PipeLayout[p2], start.PipeLayout[p2]));
    sink.clear();

    // The material of the downstream pipe, a new width, the kind left alone.
    type(g.EPpipeStringGrid, 8, 0, QStringLiteral("0.300"));
    type(g.EPpipeStringGrid, 7, 0, QStringLiteral("0.5"));
    edit->BitBtn5->click(); // refills the grid from the buffer: the width typed is gone
    EXPECT_EQ(cell(g.EPpipeStringGrid, 7, 0).toStdString(), "0.300");
    type(g.EPpipeStringGrid, 7, 0, QStringLiteral("0.5"));
    type(g.EPpipeStringGrid, 9, 0, QStringLiteral("PVC"));
    edit->SavePipeBitBtn->click();
    // The save says what it did: the changes are in the network in memory.
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].kind, base::MsgKind::Information);
    EXPECT_EQ(sink.entries()[0].text, editing::pipeSavedMessage("P2", true));
    EXPECT_NE(sink.entries()[0].text.find("They run directly"), std::string::npos);
    sink.clear();
    const model::PipeLayoutType& saved = model::PipeLayout[p2];
    EXPECT_EQ(saved.Width, 0.5);
    EXPECT_EQ(saved.Di, 0.5);
    EXPECT_TRUE(saved.ModWidth && saved.ModDi && saved.ModMaterial && saved.ModEdited);
    EXPECT_FALSE(saved.ModLength || saved.ModSlope || saved.ModUpZ);
    EXPECT_EQ(saved.PipeTypeLong.str(), start.PipeLayout[p2].PipeTypeLong.str());
    // Saved again as it stands: nothing changed, and the window says so.
    const model::PipeLayoutType savedOnce = saved;
    edit->SavePipeBitBtn->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, editing::pipeSavedMessage("P2", false));
    EXPECT_TRUE(samePipe(model::PipeLayout[p2], savedOnce));
    sink.clear();
    // With the structure edited as well, the message says the network must be exported to run.
    model::EditState = model::NetworkEditState::Structure;
    type(g.EPpipeStringGrid, 7, 0, QStringLiteral("0.6"));
    edit->SavePipeBitBtn->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, editing::pipeSavedMessage("P2", true));
    EXPECT_NE(sink.entries()[0].text.find("export it"), std::string::npos);
    model::EditState = model::NetworkEditState::Values;
    type(g.EPpipeStringGrid, 7, 0, QStringLiteral("0.5"));
    edit->SavePipeBitBtn->click();
    expectSameAsOperation([&] {
        auto cells = editing::editCellsOf(start.PipeLayout[p2]);
        cells.width = "0.5";
        cells.material = "PVC";
        return editing::SavePipeEdit(p2, cells, -1);
    });
}

// Values typed into "Edit a pipe" follow the link reader's and the network
// check's rules: the save stores what SavePipeEdit stores and says what the
// check said of the value (a roughness of 0 ended the run at the pipe); a
// value no project can hold is refused with the refusal and stores nothing.
// The three grids stand side by side with the same rows: at the window's
// designed client area of 1246 × 562 every one of their twelve rows is in
// view in each grid, each row at the same height in all three, so that a row
// label of the left grid stands beside that row's values in the other two;
// none of the grids scrolls.
TEST_F(JoinConnectForms, EditShowsTheTwelveRowsOfTheThreeGridsSideBySide) {
    edit = std::make_unique<ui::TCV_EditAPipeForm>(form.get());
    edit->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(edit.get()));
    edit->resize(1246, 562);
    selectListPipe("P2");
    form->PipeListBoxDblClick(form->PipeListBox);
    for (int round = 0; round < 3; ++round) QApplication::processEvents();
    ASSERT_EQ(edit->size(), QSize(1246, 562));
    ui::PipeGridsWidget& g = *edit->Grids;
    QTableWidget* const left = g.EPupStringGrid;
    for (QTableWidget* grid : {g.EPupStringGrid, g.EPpipeStringGrid, g.EPdwStringGrid}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        ASSERT_EQ(grid->rowCount(), 12);
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int column = 0; column < grid->columnCount(); ++column) {
                const QRect shown = grid->visualRect(grid->model()->index(row, column));
                EXPECT_TRUE(!shown.isEmpty() && grid->viewport()->rect().contains(shown))
                    << "row " << row << ", column " << column << " out of view";
            }
        for (int row = 0; row < grid->rowCount(); ++row) {
            const auto top = [&](QTableWidget* t) {
                return t->viewport()->mapTo(edit.get(), t->visualRect(t->model()->index(row, 0)).topLeft()).y();
            };
            EXPECT_EQ(top(grid), top(left)) << "row " << row << " (" << cell(left, row, 0).toStdString() << ")";
        }
        EXPECT_EQ(grid->verticalScrollBar()->maximum(), 0) << "the grid scrolls";
    }
    EXPECT_EQ(cell(left, 4, 0).toStdString(), "Length [m]");
    EXPECT_EQ(cell(g.EPpipeStringGrid, 4, 0).toStdString(), "50.00");
}

TEST_F(JoinConnectForms, EditTakesTypedValuesAsTheNetworkCheckDoesOrRefusesThem) {
    struct Case {
        int row;          // of the pipe grid
        const char* text; // typed
        const char* said; // part of the one message
        bool stored;
    };
    const Case cases[] = {
        {10, "0", "The roughness of P2 is 0.000000. It must be larger than zero.", true},
        // A circular pipe is as wide as its height given.
        {7, "-0.3", "The changes of pipe P2 are saved", true},
        {6, "Hexagon", "the shape \"Hexagon\" is no cross-section of the project", false},
        // Sizes and lengths are taken as the link reader takes them.
        {7, "150", "The changes of pipe P2 are saved", true},
        {4, "0.0005", "The changes of pipe P2 are saved", true},
    };
    edit = std::make_unique<ui::TCV_EditAPipeForm>(form.get());
    edit->show();
    const std::int32_t p2 = pipeNamed("P2");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        model::liveModel() = start;
        editing::resetEditState();
        selectListPipe("P2");
        form->PipeListBoxDblClick(form->PipeListBox);
        ASSERT_EQ(edit->EditedPipe, p2);
        ui::PipeGridsWidget& g = *edit->Grids;
        const editing::PipeCells shown = g.pipeCells();
        type(g.EPpipeStringGrid, c.row, 0, QString::fromUtf8(c.text));
        const editing::PipeCells typed = g.pipeCells();
        sink.clear();
        edit->SavePipeBitBtn->click();
        ASSERT_EQ(sink.entries().size(), 1u);
        EXPECT_NE(sink.entries()[0].text.find(c.said), std::string::npos) << sink.entries()[0].text;
        if (!c.stored) {
            EXPECT_TRUE(samePipe(model::PipeLayout[p2], start.PipeLayout[p2]));
            continue;
        }
        EXPECT_EQ(sink.entries()[0].kind, base::MsgKind::Information);
        EXPECT_FALSE(shown.kWet == typed.kWet && shown.width == typed.width && shown.length == typed.length);
        expectSameAsOperation([&] { return editing::SavePipeEdit(p2, typed, -1); });
    }
}

TEST_F(JoinConnectForms, EditKeepsAKindTheChoiceDoesNotOfferAndTakesOnePicked) {
    edit = std::make_unique<ui::TCV_EditAPipeForm>(form.get());
    edit->show();
    // A gravity pipe shown first leaves its item checked ...
    selectListPipe("P1");
    form->PipeListBoxDblClick(form->PipeListBox);
    const std::int32_t p2 = pipeNamed("P2");
    model::PipeLayout[p2].PipeType.assign("T");
    model::PipeLayout[p2].PipeTypeLong.assign("treatment");
    // ... which a treatment element does not show, and its save keeps its kind.
    selectListPipe("P2");
    form->PipeListBoxDblClick(form->PipeListBox);
    EXPECT_EQ(edit->Grids->pipeKindItem(), -1);
    edit->SavePipeBitBtn->click();
    for (const auto& e : sink.entries()) EXPECT_EQ(e.kind, base::MsgKind::Information) << e.text;
    EXPECT_EQ(model::PipeLayout[p2].PipeType.str(), "T");
    EXPECT_EQ(model::PipeLayout[p2].PipeTypeLong.str(), "treatment");
    pickKind(edit->Grids->EPpipeRadioGroup, "Chamber");
    edit->SavePipeBitBtn->click();
    EXPECT_EQ(model::PipeLayout[p2].PipeType.str(), "C");
    EXPECT_EQ(model::PipeLayout[p2].PipeTypeLong.str(), "Chamber");
}

TEST_F(JoinConnectForms, GridNumbersUseTheLocaleSeparator) {
    base::setDecimalSeparator(',');
    edit = std::make_unique<ui::TCV_EditAPipeForm>(form.get());
    edit->show();
    selectListPipe("P2");
    form->PipeListBoxDblClick(form->PipeListBox);
    EXPECT_EQ(cell(edit->Grids->EPpipeStringGrid, 3, 1).toStdString(), "9,800");
    type(edit->Grids->EPpipeStringGrid, 7, 0, QStringLiteral("0,45"));
    edit->SavePipeBitBtn->click();
    const std::vector<base::RecordingMessageSink::Entry> messages = sink.entries();
    base::setDecimalSeparator('.');
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, editing::pipeSavedMessage("P2", true));
    EXPECT_EQ(model::PipeLayout[pipeNamed("P2")].Width, 0.45);
}

TEST_F(JoinConnectForms, EditOfAPipeWithoutUpstreamNeighboursCopiesNothingFromThatSide) {
    edit = std::make_unique<ui::TCV_EditAPipeForm>(form.get());
    edit->show();
    selectListPipe("P1");
    form->PipeListBoxDblClick(form->PipeListBox);
    EXPECT_EQ(edit->Grids->UpPipesListBox->count(), 0);
    EXPECT_EQ(edit->Grids->ChosenUpPipe, -1);
    EXPECT_TRUE(cell(edit->Grids->EPupStringGrid, 1, 1).isEmpty());
    edit->BitBtn1->click();
    edit->BitBtn8->click();
    EXPECT_EQ(cell(edit->Grids->EPpipeStringGrid, 3, 1).toStdString(), "10.000");
    // The downstream invert 0.5 m above P2's upstream invert.
    edit->AddHalfMeterZBitBtn->click();
    EXPECT_EQ(cell(edit->Grids->EPpipeStringGrid, 3, 2).toStdString(), "10.300");
    edit->RecalcSlopeBitBtn->click();
    EXPECT_EQ(cell(edit->Grids->EPpipeStringGrid, 5, 0).toStdString(), "-0.006000");
    EXPECT_TRUE(sink.entries().empty());
    // Another tool removes the pipe: the window empties and its save does nothing.
    ASSERT_TRUE(editing::RemovePipeAt(pipeNamed("P1")));
    const auto pipes = model::PipeLayout;
    edit->SavePipeBitBtn->click();
    EXPECT_EQ(edit->EditedPipe, -1);
    EXPECT_TRUE(cell(edit->Grids->EPpipeStringGrid, 1, 0).isEmpty());
    ASSERT_EQ(model::PipeLayout.size(), pipes.size());
    for (std::size_t i = 0; i < pipes.size(); ++i) EXPECT_TRUE(samePipe(model::PipeLayout[i], pipes[i]));
}

TEST_F(JoinConnectForms, ConnectBuildsThePipeBetweenTheTakenNodesOnce) {
    connectForm = std::make_unique<ui::TCV_ConnectNodesForm>(form.get());
    connectForm->show();
    // The designed size within the screen's available area (never below the
    // window's minimum), and taller where wrapped text needs it.
    EXPECT_EQ(connectForm->width(), std::max(connectForm->minimumWidth(), std::min(1258, corvane::testing::clientRoom(connectForm.get()).width())));
    EXPECT_GE(connectForm->height(), std::min(562, corvane::testing::clientRoom(connectForm.get()).height()));
    EXPECT_TRUE(map::ConnectNodesMode);
    EXPECT_TRUE(form->CheckBoxNet4->isChecked());
    form->ShowGraphThings(nullptr);
    // No node picked: the button does nothing.
    connectForm->UpstrNodeBitBtn->click();
    EXPECT_EQ(connectForm->ConnectUpNode, -1);
    form->NodeSeriesDblClick(nodePoint("N10"));
    connectForm->UpstrNodeBitBtn->click();
    EXPECT_EQ(connectForm->UpstrNodeLabel->text().toStdString(), "Upstr node: N10");
    ASSERT_EQ(connectForm->Grids->UpPipesListBox->count(), 1);
    EXPECT_EQ(connectForm->Grids->UpPipesListBox->item(0)->text().toStdString(), "P9");
    form->NodeSeriesDblClick(nodePoint("N11"));
    connectForm->DwstrNodeBitBtn->click();
    ASSERT_EQ(form->XYcalloutsSeries->count(), 2);
    ui::PipeGridsWidget& g = *connectForm->Grids;
    EXPECT_EQ(cell(g.EPpipeStringGrid, 1, 0).toStdString(), "N10_N11");
    EXPECT_EQ(cell(g.EPpipeStringGrid, 6, 0).toStdString(), "circ");
    EXPECT_EQ(g.EPpipeStringGrid->rowCount(), 11);
    type(g.EPpipeStringGrid, 10, 0, QStringLiteral("0.002"));
    const std::size_t pipes = model::PipeLayout.size();
    connectForm->SavePipeWithUpdateBitBtn->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    ASSERT_EQ(model::PipeLayout.size(), pipes + 1);
    EXPECT_EQ(form->XYcalloutsSeries->count(), 0);
    // A second press appends nothing and says so.
    connectForm->SavePipeWithUpdateBitBtn->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_NE(sink.entries()[0].text.find("already joins these nodes"), std::string::npos);
    EXPECT_EQ(model::PipeLayout.size(), pipes + 1);
    const std::int32_t n10 = connectForm->ConnectUpNode, n11 = connectForm->ConnectDwNode;
    // cvtool edit's connect with the roughness typed in.
    expectSameAsOperation([&]() -> std::optional<std::string> {
        model::PipeLayoutType built;
        if (auto refusal = editing::PopulateNewPipe(n10, n11, editing::connectSectionSource(n10, n11), built))
            return refusal;
        auto cells = editing::editCellsOf(built);
        cells.kWet = "0.002";
        return editing::CreateNewPipe(n10, n11, cells, editing::itemOfKind(built.PipeType.view()));
    });
}

// "Upstr node" pressed before a node is picked: the next node picked is the
// upstream end, not the downstream one; the same for "Dwstr node".
TEST_F(JoinConnectForms, AnEndPressedBeforeItsPickTakesTheNextNodePicked) {
    connectForm = std::make_unique<ui::TCV_ConnectNodesForm>(form.get());
    connectForm->show();
    form->ShowGraphThings(nullptr);
    connectForm->UpstrNodeBitBtn->click();
    EXPECT_EQ(connectForm->UpstrNodeLabel->text().toStdString(), "Upstr node: double-click a node on the map");
    form->NodeSeriesDblClick(nodePoint("N10"));
    EXPECT_EQ(connectForm->ConnectUpNode, map::SelectedNode);
    EXPECT_EQ(connectForm->ConnectDwNode, -1);
    EXPECT_EQ(connectForm->UpstrNodeLabel->text().toStdString(), "Upstr node: N10");
    EXPECT_EQ(connectForm->DwstrNodeLabel->text().toStdString(), "Dwstr node: ");
    // "Dwstr node" with N10 still picked: N10 is the upstream end, so it waits for the next pick.
    connectForm->DwstrNodeBitBtn->click();
    EXPECT_EQ(connectForm->ConnectDwNode, -1);
    EXPECT_EQ(connectForm->DwstrNodeLabel->text().toStdString(), "Dwstr node: double-click a node on the map");
    form->NodeSeriesDblClick(nodePoint("N11"));
    EXPECT_EQ(connectForm->DwstrNodeLabel->text().toStdString(), "Dwstr node: N11");
    EXPECT_EQ(connectForm->UpstrNodeLabel->text().toStdString(), "Upstr node: N10");
    EXPECT_EQ(form->XYcalloutsSeries->count(), 2);
    EXPECT_EQ(cell(connectForm->Grids->EPpipeStringGrid, 1, 0).toStdString(), "N10_N11");
    // A further pick with nothing armed takes no end.
    form->NodeSeriesDblClick(nodePoint("N1"));
    EXPECT_EQ(connectForm->DwstrNodeLabel->text().toStdString(), "Dwstr node: N11");
}

// However the window goes, its "Upstr"/"Dwstr" markers leave the map and the
// node picks are no longer its own.
TEST_F(JoinConnectForms, ClosingTheConnectWindowTakesItsMarkersOffTheMap) {
    connectForm = std::make_unique<ui::TCV_ConnectNodesForm>(form.get());
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Close", [this] { connectForm->CloseBitBtn->click(); }},
        {"Escape", [this] { connectForm->reject(); }},
        {"hidden by its owner", [this] { connectForm->hide(); }},
    };
    for (const auto& [way, closeIt] : ways) {
        SCOPED_TRACE(way);
        connectForm->show();
        form->ShowGraphThings(nullptr);
        form->NodeSeriesDblClick(nodePoint("N10"));
        connectForm->UpstrNodeBitBtn->click();
        form->NodeSeriesDblClick(nodePoint("N11"));
        connectForm->DwstrNodeBitBtn->click();
        ASSERT_EQ(form->XYcalloutsSeries->count(), 2);
        closeIt();
        EXPECT_FALSE(connectForm->isVisible());
        EXPECT_EQ(form->XYcalloutsSeries->count(), 0);
        EXPECT_FALSE(map::ConnectNodesMode);
        form->ShowGraphThings(nullptr);
        EXPECT_EQ(form->XYcalloutsSeries->count(), 0);
    }
}

// With no memory for the arrays, joining and connecting show a message, keep
// the network and work on the next press.
TEST_F(JoinConnectForms, AnAppendWithoutMemoryIsReportedAndChangesNothing) {
    const auto pressWithoutMemory = [&](QPushButton* button) {
        EXPECT_EQ(model::PipeLayout.size(), corvane::testing::pressWithoutThenWithMemory(button, sink) + 1);
    };
    join = std::make_unique<ui::TCV_JoinTwoPipesForm>(form.get());
    editing::JoinUpstreamPipe = pipeNamed("P3");
    editing::JoinDownstreamPipe = pipeNamed("P9");
    editing::JoinMode = 0;
    join->showJoin();
    pressWithoutMemory(join->ConnectPipesBitBtn);

    connectForm = std::make_unique<ui::TCV_ConnectNodesForm>(form.get());
    connectForm->show();
    form->ShowGraphThings(nullptr);
    form->NodeSeriesDblClick(nodePoint("N10"));
    connectForm->UpstrNodeBitBtn->click();
    form->NodeSeriesDblClick(nodePoint("N11"));
    connectForm->DwstrNodeBitBtn->click();
    pressWithoutMemory(connectForm->SavePipeWithUpdateBitBtn);
}

TEST_F(JoinConnectForms, SmoothingTakesTheTwoProfilePicksAndResetsThem) {
    smooth = std::make_unique<ui::TCV_SmoothPipesForm>(form.get());
    smooth->show();
    // The designed size within the screen's available area (never below the
    // window's minimum), and taller where wrapped text needs it.
    EXPECT_EQ(smooth->width(), std::max(smooth->minimumWidth(), std::min(414, corvane::testing::clientRoom(smooth.get()).width())));
    EXPECT_GE(smooth->height(), std::min(160, corvane::testing::clientRoom(smooth.get()).height()));
    EXPECT_TRUE(map::SmoothMode);
    smooth->SmoothSlopeBitBtn->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, editing::kMissingSmoothPickMessage);
    sink.clear();
    const std::vector<std::int32_t> path = {pipeNamed("P1"), pipeNamed("P2"), pipeNamed("P4"), pipeNamed("P5")};
    map::FlowPath = path;
    // The profile's bottom wall carries the flow-path positions as labels
    // (drawn again before each pick: focusing the picked pipe redraws the chart).
    for (const int position : {0, 3}) {
        form->PipeWallBottomSeries->clear();
        for (int k = 0; k < 4; ++k) form->PipeWallBottomSeries->addPoint(50.0 * k, 10.0 - k, QString::number(k));
        form->PipeWallBottomSeriesDblClick(form->PipeWallBottomSeries, position);
    }
    EXPECT_EQ(map::PickedPipe, path[3]);
    EXPECT_EQ(smooth->UpSmoothLabel->text().toStdString(), "Upstream pipe:   P1");
    EXPECT_EQ(smooth->DwSmoothLabel->text().toStdString(), "Downstream pipe: P5");
    smooth->SmoothSlopeBitBtn->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    EXPECT_EQ(editing::SmoothUpPosition, -1);
    EXPECT_EQ(editing::SmoothDownPosition, -1);
    expectSameAsOperation([&] { return editing::SmoothPipes(path, 0, 3); });
    smooth->close();
    EXPECT_FALSE(map::SmoothMode);
}

TEST_F(JoinConnectForms, TheLayoutWindowOpensTheTools) {
    auto deleteForm = std::make_unique<ui::TCV_DeletePipesForm>(form.get());
    ui::TCV_EditNetLayoutForm layout(form.get(), deleteForm.get());
    join = std::make_unique<ui::TCV_JoinTwoPipesForm>(form.get());
    edit = std::make_unique<ui::TCV_EditAPipeForm>(form.get());
    connectForm = std::make_unique<ui::TCV_ConnectNodesForm>(form.get());
    smooth = std::make_unique<ui::TCV_SmoothPipesForm>(form.get());
    auto shower = [](QWidget* w) { return [w] { w->show(); }; };
    layout.setToolWindows({shower(connectForm.get()), [this] { join->showJoin(); },
                           [this](const QObject* s) { join->SwapUpDwNodes(s); }, shower(edit.get()),
                           shower(smooth.get()), {}});
    layout.EditPipeBitBtn->click();
    layout.ConnectNodesBitBtn->click();
    layout.SmothProfileBitBtn->click();
    EXPECT_TRUE(edit->isVisible() && connectForm->isVisible() && smooth->isVisible());
    EXPECT_TRUE(map::EditPipeMode && map::ConnectNodesMode && map::SmoothMode);
    selectListPipe("P1");
    layout.UpstrPipeBitBtn->click();
    selectListPipe("P4");
    layout.DwStrPipeBitBtn->click();
    layout.ConnectDwNodeDwNodeBitBtn->click();
    ASSERT_TRUE(join->isVisible());
    EXPECT_EQ(cell(join->CPStringGrid, 3, 3).toStdString(), "N5");
    // A second press only brings the open window to the front.
    editing::JoinMode = 0;
    join->showJoin();
    EXPECT_EQ(cell(join->CPStringGrid, 3, 3).toStdString(), "N5");
}

} // namespace
