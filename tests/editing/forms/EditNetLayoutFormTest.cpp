// The layout-editing window offscreen on the converted fixture network:
// armed buttons show bold captions, two nodes inserted by double-clicks and
// "Split pipes with new nodes" give the pipes the split operation gives, a
// node pick in delete-node mode deletes only a node no pipe uses, the delete
// dialog lists a pipe once, and a run of the balanced fixture marks no loss.
#include <QCheckBox>
#include <QLabel>
#include <map>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "support/RunCvtool.h"
#include "support/TsvRows.h"
#include "base/FileIO.h"
#include "editing/FlowDivisions.h"
#include "editing/JoinAndConnect.h"
#include "editing/NetworkEdits.h"
#include "editing/LayoutEdits.h"
#include "editing/forms/DeletePipesForm.h"
#include "editing/forms/EditWithoutMemory.h"
#include "editing/forms/EditNetLayoutForm.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "ui/main/MainFormFixture.h"
#include "ui/platform/Chart.h"
#include "ui/platform/ChartSeries.h"

using namespace corvane;

namespace {

class EditNetLayoutForm : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        editing::resetEditState();
        deleteForm = std::make_unique<ui::TCV_DeletePipesForm>(form.get());
        layout = std::make_unique<ui::TCV_EditNetLayoutForm>(form.get(), deleteForm.get());
        convertedProject();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->ShowGraphThings(nullptr);
        layout->show();
    }
    void TearDown() override {
        layout.reset();
        deleteForm.reset();
        editing::resetEditState();
        map::resetPickState();
        MainFormWithBuilder::TearDown();
    }
    void doubleClickOnMap(double x, double y) {
        const QPointF pixel = form->Chart2->dataToPixel(QPointF(x, y));
        QTest::mouseDClick(form->Chart2, Qt::LeftButton, {}, pixel.toPoint());
    }
    static const model::PipeLayoutType* pipeNamed(const std::string& name) {
        for (const auto& p : model::PipeLayout)
            if (p.PipeName.str() == name) return &p;
        return nullptr;
    }
    int nodePoint(const std::string& name) const {
        for (int i = 0; i < form->NodeSeries->count(); ++i)
            if (form->NodeSeries->label(i).toStdString() == name) return i;
        return -1;
    }
    std::unique_ptr<ui::TCV_DeletePipesForm> deleteForm;
    std::unique_ptr<ui::TCV_EditNetLayoutForm> layout;
};

TEST_F(EditNetLayoutForm, ArmedButtonsShowBoldCaptions) {
    // The designed size, within the screen's available area.
    EXPECT_EQ(layout->size(), QSize(920, 533).boundedTo(corvane::testing::clientRoom(layout.get())));
    EXPECT_EQ(layout->windowTitle().toStdString(), "Edit the layout of the network");
    const struct {
        QPushButton* button;
        bool* mode;
    } toggles[] = {{layout->CreateNodeBitBtn, &map::CreateNodeMode},
                   {layout->DeleteNodeBitBtn, &map::DeleteNodeMode},
                   {layout->MoveNodeBitBtn, &map::MoveNodeMode},
                   {layout->ChangePipeNodeBitBtn, &map::ChangePipeNodeMode},
                   {layout->InsertSplitNodesBitBtn, &map::InsertSplitNodeMode}};
    for (const auto& t : toggles) {
        form->CheckBoxNet4->setChecked(false);
        t.button->click();
        EXPECT_TRUE(*t.mode) << t.button->objectName().toStdString();
        EXPECT_TRUE(t.button->font().bold());
        EXPECT_TRUE(form->CheckBoxNet4->isChecked());
        t.button->click();
        EXPECT_FALSE(*t.mode);
        EXPECT_FALSE(t.button->font().bold());
    }
    layout->CreateNodeBitBtn->click();
    EXPECT_EQ(layout->NewNodeEdit->text().toStdString(), "NewNode_2"); // the counter goes on
    layout->CreateNodeBitBtn->click();
    // The connect buttons ask for both pipes first.
    layout->setToolWindows({{}, [] {}, {}, {}, {}, {}});
    sink.clear();
    layout->ConnectDwNodeUpNodeBitBtn->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "Choose the upstream and the downstream pipe first");
}

TEST_F(EditNetLayoutForm, DoubleClickedNodesSplitThePipe) {
    // P2 runs from N2 (50, 0) to N3 (100, 0); the second click lies before the first along it.
    const model::PipeLayoutType p2 = *pipeNamed("P2");
    const std::size_t pipes = model::PipeLayout.size();
    layout->InsertSplitNodesBitBtn->click();
    doubleClickOnMap(80, 0);
    EXPECT_FALSE(map::InsertSplitNodeMode);
    EXPECT_EQ(layout->SplitNodeEdit->text().toStdString(), "N2_1");
    layout->InsertSplitNodesBitBtn->click();
    doubleClickOnMap(60, 0);
    EXPECT_EQ(layout->SplitNodeEdit->text().toStdString(), "N2_2");
    EXPECT_GE(nodePoint("N2_2"), 0);
    layout->SplitPipesBitBtn->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    EXPECT_EQ(model::PipeLayout.size(), pipes + 2);
    EXPECT_EQ(pipeNamed("P2"), nullptr);
    // The chain the split operation gives: N2, N2_2, N2_1, N3.
    const auto* a = pipeNamed("N2_N2_2");
    const auto* b = pipeNamed("N2_2_N2_1");
    const auto* c = pipeNamed("N2_1_N3");
    ASSERT_TRUE(a && b && c);
    // The clicks land within a pixel or two of the points aimed at.
    EXPECT_NEAR(a->Length, 10, 1.5);
    EXPECT_NEAR(b->Length, 20, 1.5);
    EXPECT_NEAR(a->Length + b->Length + c->Length, p2.Length, 1e-9);
    EXPECT_NEAR(c->UpZ, p2.UpZ - p2.Slope * (c->UpX - 50) * p2.Length / 50, 1e-9);
    EXPECT_EQ(c->DwZ, p2.DwZ);
    EXPECT_EQ(form->PipeListBox->count(), static_cast<int>(pipes + 2));
    EXPECT_TRUE(editing::checkNetworkInvariants(model::liveModel()).empty());
}

TEST_F(EditNetLayoutForm, DeleteNodeModeDeletesOnlyANodeNoPipeUses) {
    layout->CreateNodeBitBtn->click();
    const std::string created = layout->NewNodeEdit->text().toStdString();
    doubleClickOnMap(25, 40);
    ASSERT_GE(editing::findNode(created), 0);
    EXPECT_FALSE(layout->CreateNodeBitBtn->font().bold());
    const std::size_t nodes = model::NodeFixed.size();
    layout->DeleteNodeBitBtn->click();
    form->NodeSeriesDblClick(nodePoint("N1"));
    EXPECT_EQ(model::NodeFixed.size(), nodes);
    EXPECT_FALSE(map::DeleteNodeMode);
    EXPECT_FALSE(layout->DeleteNodeBitBtn->font().bold());
    layout->DeleteNodeBitBtn->click();
    form->NodeSeriesDblClick(nodePoint(created));
    EXPECT_EQ(model::NodeFixed.size(), nodes - 1);
    EXPECT_LT(editing::findNode(created), 0);
    EXPECT_LT(nodePoint(created), 0);
}

// A node name typed for a new node that the code page Windows-1252 cannot
// hold would lose characters ("ПН1" and "КН1" both "??1") and could become
// another node's name: the double-click creates nothing and says why. A name
// the code page holds is taken as typed.
TEST_F(EditNetLayoutForm, ANewNodeNameTheCodePageCannotHoldIsRefused) {
    const std::size_t nodes = model::NodeFixed.size();
    layout->CreateNodeBitBtn->click();
    layout->NewNodeEdit->setText(QString::fromUtf8("ПН1"));
    sink.clear();
    doubleClickOnMap(25, 40);
    EXPECT_EQ(model::NodeFixed.size(), nodes);
    EXPECT_LT(editing::findNode("??1"), 0);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "The node name \"ПН1\" has characters that the code page Windows-1252 "
                                      "cannot hold; choose another name");
    layout->NewNodeEdit->setText(QString::fromUtf8("Ä1"));
    doubleClickOnMap(25, 40);
    ASSERT_EQ(model::NodeFixed.size(), nodes + 1);
    EXPECT_EQ(model::NodeFixed.back().Name.str(), "\xC4" "1");
}

TEST_F(EditNetLayoutForm, TheDeleteDialogListsAPipeOnce) {
    layout->DeletePipeBitBtn->click();
    EXPECT_TRUE(map::DeletePipesMode);
    ASSERT_TRUE(deleteForm->isVisible());
    // P1 picked twice in the pipe list (filled as after a run) is listed once.
    form->fillPipeList(form->emptyPipeList());
    for (int row = 0; row < form->PipeListBox->count(); ++row)
        if (form->PipeListBox->item(row)->text() == QStringLiteral("P1")) form->PipeListBox->setCurrentRow(row);
    for (int k = 0; k < 2; ++k) deleteForm->MakeListOfPipes(form->PipeListBox);
    EXPECT_EQ(deleteForm->PipesToDeleteListBox->count(), 1);
    EXPECT_EQ(form->ModPipesSeries->count(), 1);
    // A double-click on P2 lists it; a second one lands on its marker and takes it off again.
    const auto& p2 = *pipeNamed("P2");
    doubleClickOnMap((p2.UpX + p2.DwX) / 2, (p2.UpY + p2.DwY) / 2);
    EXPECT_EQ(deleteForm->PipesToDeleteListBox->count(), 2);
    doubleClickOnMap((p2.UpX + p2.DwX) / 2, (p2.UpY + p2.DwY) / 2);
    EXPECT_EQ(deleteForm->PipesToDeleteListBox->count(), 1);
    EXPECT_EQ(form->ModPipesSeries->count(), 1);
    const std::size_t pipes = model::PipeLayout.size();
    deleteForm->DeletePipesInListBitBtn->click();
    EXPECT_EQ(model::PipeLayout.size(), pipes - 1);
    EXPECT_EQ(pipeNamed("P1"), nullptr);
    EXPECT_FALSE(deleteForm->isVisible());
    EXPECT_FALSE(map::DeletePipesMode);
    deleteForm->DeletePipesInListBitBtn->click();
    ASSERT_FALSE(sink.entries().empty());
    EXPECT_EQ(sink.entries().back().text, "No pipes selected for deletion");
}

// With no memory for the arrays, deleting and splitting show a message and
// keep the network and their lists; the next press does the edit (the split
// first: it keeps the index of P1, which lies before P2).
TEST_F(EditNetLayoutForm, AnEditWithoutMemoryIsReportedAndChangesNothing) {
    layout->InsertSplitNodesBitBtn->click();
    doubleClickOnMap(80, 0);
    layout->DeletePipeBitBtn->click();
    form->fillPipeList(form->emptyPipeList());
    for (int row = 0; row < form->PipeListBox->count(); ++row)
        if (form->PipeListBox->item(row)->text() == QStringLiteral("P1")) form->PipeListBox->setCurrentRow(row);
    deleteForm->MakeListOfPipes(form->PipeListBox);
    ASSERT_EQ(editing::PipesToSplit.size(), 1u);
    ASSERT_EQ(editing::PipesToDelete.size(), 1u);
    for (QPushButton* button : {layout->SplitPipesBitBtn, deleteForm->DeletePipesInListBitBtn})
        EXPECT_NE(model::PipeLayout.size(), corvane::testing::pressWithoutThenWithMemory(button, sink));
    EXPECT_TRUE(editing::PipesToSplit.empty());
    EXPECT_TRUE(editing::PipesToDelete.empty());
}

TEST_F(EditNetLayoutForm, ABalancedRunShowsNoFlowLoss) {
    form->RunBitBtn->click();
    double water = 0;
    for (std::size_t p = 0; p < model::PipeLayout.size(); ++p) water += std::fabs(model::WaterHydraulics.at(p, 0).Qw);
    ASSERT_GT(water, 0); // the run computed flows
    sink.clear();
    layout->ShowFlowLossBitBtn->click();
    EXPECT_EQ(form->XYcalloutsSeries->count(), 0);
    EXPECT_TRUE(editing::flowLossMarks().empty());
    // Force mains: "x" is no velocity.
    layout->ModForceMainDEdit->setText(QStringLiteral("x"));
    layout->ModForceMainDBitBtn->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "The diameter must be a floating type number");
}

// The note at the foot of the window says what holds: value edits run
// directly, structural edits do not run until exported and converted. Both
// claims are checked against what "Run once" does.
TEST_F(EditNetLayoutForm, TheNoteStatesWhatAnEditAllows) {
    const auto* note = layout->findChild<QLabel*>(QStringLiteral("BottomNoteLabel"));
    ASSERT_NE(note, nullptr);
    const std::string text = note->text().toStdString();
    EXPECT_EQ(text, editing::kEditLayoutNote);
    EXPECT_EQ(text.find("must not try to run"), std::string::npos) << text;
    EXPECT_NE(text.find("run directly"), std::string::npos) << text;
    EXPECT_NE(text.find("\"" + layout->ExportModNetBitBtn->text().toStdString() + "\""), std::string::npos) << text;

    // A value edit runs.
    auto cells = editing::editCellsOf(*pipeNamed("P2"));
    cells.width = "0.5";
    const auto p2 = static_cast<std::int32_t>(pipeNamed("P2") - model::PipeLayout.data());
    ASSERT_FALSE(editing::SavePipeEdit(p2, cells, -1));
    ASSERT_EQ(model::EditState, model::NetworkEditState::Values);
    form->RunBitBtn->click();
    EXPECT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    EXPECT_EQ(form->PipeListBox->count(), static_cast<int>(model::ProjectSetupRecord.nPipes));
    // A structural edit does not.
    ASSERT_TRUE(editing::RemovePipeAt(p2));
    form->RunBitBtn->click();
    ASSERT_FALSE(sink.entries().empty());
    EXPECT_EQ(sink.entries().back().text, model::kStructureEditedMessage);
    EXPECT_EQ(form->PipeListBox->count(), 0);
}

// The note says what becomes of a flow division changed with the Debug page's
// "Change pipe flow restriction": the next run reads the project's flow state
// again and the change is gone, unless "Save modifications before run" stored
// it. Both claims are checked against what "Run once" does.
TEST_F(EditNetLayoutForm, TheNoteSaysAChangedFlowDivisionRunsOnlyOnceStored) {
    const std::string text = editing::kEditLayoutNote;
    const std::string command = form->SetNewRestrictionBitBtn->text().trimmed().toStdString();
    const std::string save = form->SavePoPnBitBtn->text().toStdString();
    const std::size_t claim = text.find("\"" + command + "\"");
    ASSERT_NE(claim, std::string::npos) << text;
    EXPECT_NE(text.find("lost at the next run", claim), std::string::npos) << text;
    EXPECT_NE(text.find("unless \"" + save + "\"", claim), std::string::npos) << text;

    form->RunBitBtn->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    const auto p2 = static_cast<std::size_t>(pipeNamed("P2") - model::PipeLayout.data());
    const double given = model::VarParCstart[p2][0].FlowDivider;
    ASSERT_NE(given, 0.5);
    // Lost at the next run.
    ASSERT_FALSE(editing::storePipeShare(static_cast<std::int32_t>(p2), "0.5", '.'));
    ASSERT_EQ(model::VarParCstart[p2][0].FlowDivider, 0.5);
    form->RunBitBtn->click();
    EXPECT_EQ(model::VarParCstart[p2][0].FlowDivider, given);
    // Stored first, it runs.
    ASSERT_FALSE(editing::storePipeShare(static_cast<std::int32_t>(p2), "0.5", '.'));
    form->SavePoPnBitBtn->click();
    form->RunBitBtn->click();
    for (const auto& e : sink.entries()) ADD_FAILURE() << e.text;
    EXPECT_EQ(model::VarParCstart[p2][0].FlowDivider, 0.5);
}

// After pipes are deleted the map keeps no label of theirs: the flow labels
// are those of the run (cvtool's dump) at the pipes left, by name.
TEST_F(EditNetLayoutForm, ADeletedPipeTakesItsFlowAndNameLabelsOffTheMap) {
    form->RunBitBtn->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    const auto r = corvane::testing::runCvtool({"run", dir.file("Town.cvp"), "--dump", "water", dir.file("water.tsv")});
    ASSERT_EQ(r.code, 0) << r.err;
    std::map<std::string, double> flowOf;
    for (auto& row : corvane::testing::tsvRows(base::readWholeFile(dir.file("water.tsv"))))
        if (row["step"] == "0") flowOf[row["name"]] = std::stod(row["Qw"]);
    form->CheckBoxNet6->setChecked(true);
    form->CheckBoxNet8->setChecked(true);
    form->ShowGraphThings(nullptr);
    const auto labelsAt = [&](const ui::PointSeries* series) {
        std::map<std::pair<double, double>, std::string> out;
        for (int i = 0; i < series->count(); ++i) out[{series->x(i), series->y(i)}] = series->label(i).toStdString();
        return out;
    };
    const auto expectedLabels = [&] {
        std::map<std::pair<double, double>, std::string> flows, names;
        const int decimals = model::ParSetRecord.PipeFlowSeriesMarksDecimals;
        for (const auto& p : model::PipeLayout) {
            const std::pair<double, double> middle{(p.UpX + p.DwX) / 2, (p.UpY + p.DwY) / 2};
            names[middle] = p.PipeName.utf8();
            const double q = flowOf.at(p.PipeName.utf8());
            if (q > 0) flows[middle] = QString::number(q * 1000, 'f', decimals).toStdString() + " L/s";
        }
        return std::pair{flows, names};
    };
    ASSERT_EQ(labelsAt(form->PipeFlowSeries), expectedLabels().first);
    const model::PipeLayoutType p2 = *pipeNamed("P2");
    ASSERT_GT(flowOf.at("P2"), 0);

    layout->DeletePipeBitBtn->click();
    doubleClickOnMap((p2.UpX + p2.DwX) / 2, (p2.UpY + p2.DwY) / 2);
    ASSERT_EQ(deleteForm->PipesToDeleteListBox->count(), 1);
    deleteForm->DeletePipesInListBitBtn->click();
    ASSERT_EQ(pipeNamed("P2"), nullptr);
    const auto [flows, names] = expectedLabels();
    EXPECT_EQ(labelsAt(form->PipeFlowSeries), flows);
    EXPECT_EQ(labelsAt(form->PipeNameSeries), names);
    EXPECT_EQ(labelsAt(form->PipeFlowSeries).count({(p2.UpX + p2.DwX) / 2, (p2.UpY + p2.DwY) / 2}), 0u);
}

} // namespace
