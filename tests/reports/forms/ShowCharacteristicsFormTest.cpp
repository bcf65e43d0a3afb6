// The characteristics window offscreen on a converted project: it opens from
// "Information on network", refuses the searches that need results before a
// run, draws the search's pipes after "Run once" as the computing side finds
// them, and closing clears its marks and criteria.
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/Numbers.h"
#include "model/Globals.h"
#include "parameters/settings/SetupMaterials.h"
#include "reports/PipeCharacteristics.h"
#include "reports/forms/ShowCharacteristicsForm.h"
#include "ui/main/MainFormFixture.h"
#include "ui/platform/ChartSeries.h"

using namespace corvane;

namespace {

// The fixture opens the characteristics window on a converted project before each test, so every
// test starts with it shown. The clock is pinned to the same date the search test passes to
// findPipes, so any age-based criteria give the window and the direct call the same answer.
class CharacteristicsWindow : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        // The window is a child of the main form, which gives "Information on network" a window to
        // show.
        window = std::make_unique<ui::TCV_ShowCharacteristicsForm>(form.get());
        window->setClock([] { return base::encodeDate(2020, 1, 1); });
        form->setCharacteristicsWindow([this] { window->show(); });
        form->setFileChooser(&chooser);
        // The project is converted before the click, so the window's first showing already lists
        // the project's materials.
        convertedProject();
        form->ShowCharacteristicsBitBtn->click();
    }
    void TearDown() override {
        // The window is destroyed first, while its parent form still exists.
        window.reset();
        // PipeAgeGiven is a global that two tests set to true, so it is cleared for the tests that
        // follow.
        model::ProjectSetupRecord.PipeAgeGiven = false;
        MainFormWithBuilder::TearDown();
    }
    // Fills the from and to cells (columns 1 and 2) of a criteria row; the grid takes ownership of
    // the new items.
    void setCriterion(int row, const char* from, const char* to) {
        window->CharStringGrid->setItem(row, 1, new QTableWidgetItem(QString::fromUtf8(from)));
        window->CharStringGrid->setItem(row, 2, new QTableWidgetItem(QString::fromUtf8(to)));
    }
    std::unique_ptr<ui::TCV_ShowCharacteristicsForm> window;
};

// Before any run, "Show pipes" and "Show flow loss" each post one message and draw nothing. "Show
// step-ups" checks only the network, so it posts nothing and fills the step-up label. The grid has
// 11 rows, or 14 when pipe age is given.
TEST_F(CharacteristicsWindow, SearchNeedsResultsTheChecksOfTheNetworkDoNot) {
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->CharStringGrid->rowCount(), model::ProjectSetupRecord.PipeAgeGiven ? 14 : 11);
    EXPECT_GT(window->PipeMaterialCheckListBox->count(), 0);
    // The sink is cleared before each click, so each count belongs to that click alone.
    sink.clear();
    window->ShowPipesBitBtn->click();
    EXPECT_EQ(form->ModiPipesSeries->count(), 0);
    ASSERT_EQ(sink.entries().size(), 1u);
    sink.clear();
    window->ShowFlowLossBitBtn->click();
    EXPECT_EQ(sink.entries().size(), 1u);
    sink.clear();
    window->ShowStepUpsBitBtn->click();
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_NE(window->NoUpDwLabel->text().toStdString().find("Number of step-up: "), std::string::npos);
}

// After "Run once", the test repeats the search through findPipes with criteria read from an empty
// list and the pinned date. The drawn layer must match that result pipe by pipe, and both labels
// must match it too.
TEST_F(CharacteristicsWindow, SearchDrawsWhatItFindsAndClosingClearsIt) {
    form->RunBitBtn->click();
    sink.clear();
    window->ShowPipesBitBtn->click();
    ASSERT_TRUE(sink.entries().empty());
    reports::SearchOptions options;
    options.criteria = reports::readCriteria({}, reports::CriteriaUse::Search, false, base::decimalSeparator());
    options.now = base::encodeDate(2020, 1, 1);
    const reports::PipeSelection found = reports::findPipes(options);
    ASSERT_GT(found.pipes.size(), 0u);
    // The layer must hold one point per found pipe, in the order findPipes returns, because
    // colours and labels are compared index by index.
    ASSERT_EQ(form->ModiPipesSeries->count(), static_cast<int>(found.pipes.size()));
    for (int i = 0; i < form->ModiPipesSeries->count(); ++i) {
        EXPECT_EQ(form->ModiPipesSeries->itemColor(i), QColor(128, 0, 128));
        EXPECT_EQ(form->ModiPipesSeries->label(i).toStdString(), std::to_string(found.pipes[static_cast<std::size_t>(i)]));
    }
    EXPECT_EQ(window->nPipeLabel->text().toStdString(),
              "Number of selected pipes: " + std::to_string(found.pipes.size()));
    EXPECT_EQ(window->LPipeLabel->text().toStdString(),
              "Length of selected pipes: " + base::formatFixed(found.length, 0, base::decimalSeparator()));

    // A typo stops the search with a message and an emptied layer.
    setCriterion(5, "x", "");
    sink.clear();
    window->ShowPipesBitBtn->click();
    EXPECT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(form->ModiPipesSeries->count(), 0);

    // "Show materials" with none ticked empties the layer.
    window->ShowPipesBitBtn->click();
    // Row 5 is cleared again so the next search succeeds and the layer is non-empty before "Show
    // materials" is clicked with nothing ticked.
    setCriterion(5, "", "");
    window->ShowPipesBitBtn->click();
    ASSERT_GT(form->ModiPipesSeries->count(), 0);
    window->ShowMaterialsBitBtn->click();
    EXPECT_EQ(form->ModiPipesSeries->count(), 0);
    EXPECT_EQ(window->nPipeLabel->text().toStdString(), "Number of selected pipes: 0");
    EXPECT_EQ(window->LPipeLabel->text().toStdString(), "Length of selected pipes: 0");

    // Closing clears the marks, the highlights and the criteria cells.
    window->ShowPipesBitBtn->click();
    // The first fixed node is highlighted by name so the callout layer has content for the close
    // to clear.
    window->HighlightNodeEdit->setText(QString::fromUtf8(model::NodeFixed[0].Name.str().c_str()));
    window->HighlightNodeBitBtn->click();
    EXPECT_GT(form->XYcalloutsSeries->count(), 0);
    // Row 1 gets criteria so the close has filled cells to empty.
    setCriterion(1, "0", "5");
    window->close();
    EXPECT_EQ(form->ModiPipesSeries->count(), 0);
    EXPECT_EQ(form->XYcalloutsSeries->count(), 0);
    EXPECT_EQ(form->MarkPipesSeries->count(), 0);
    EXPECT_TRUE(window->CharStringGrid->item(1, 1)->text().isEmpty());
    EXPECT_TRUE(window->CharStringGrid->item(1, 2)->text().isEmpty());
}

// Tests three things: material ticks and the age rows are rebuilt on each showing, the colour
// buttons honour cancels, and a non-numeric highlight point changes nothing. The window is hidden
// and shown again because the rebuild happens on showing.
TEST_F(CharacteristicsWindow, ShowingColoursAndPointHighlight) {
    // Every showing lists the materials again, unticked; the age rows follow the flag.
    ASSERT_GT(window->PipeMaterialCheckListBox->count(), 0);
    window->PipeMaterialCheckListBox->item(0)->setCheckState(Qt::Checked);
    window->hide();
    model::ProjectSetupRecord.PipeAgeGiven = true;
    window->show();
    EXPECT_EQ(window->PipeMaterialCheckListBox->item(0)->checkState(), Qt::Unchecked);
    ASSERT_EQ(window->CharStringGrid->rowCount(), 14);
    EXPECT_EQ(window->CharStringGrid->item(13, 0)->text().toStdString(), "Remaining life [y]");

    // The colour buttons keep the chosen colour, and a cancel keeps the old one.
    std::optional<QColor> answer = QColor(1, 2, 3);
    // The chooser reads answer by reference, so resetting it makes later clicks behave as a
    // cancel.
    window->setColourChooser([&answer](const QColor&) { return answer; });
    window->SpeedButton1->click();
    EXPECT_EQ(window->CharacteristicsColour, map::rgb(1, 2, 3));
    answer.reset();
    window->SpeedButton1->click();
    // With answer still reset, SpeedButton4 is cancelled and BadPipesColour keeps the value
    // checked on the next lines.
    window->SpeedButton4->click();
    EXPECT_EQ(window->CharacteristicsColour, map::rgb(1, 2, 3));
    EXPECT_EQ(window->BadPipesColour, map::rgb(255, 0, 255));

    // A point that is no number leaves the map as it was.
    window->HighlightStringGrid->setItem(1, 0, new QTableWidgetItem(QStringLiteral("1")));
    window->HighlightStringGrid->setItem(1, 1, new QTableWidgetItem(QStringLiteral("2")));
    window->HighlightXYBitBtn->click();
    ASSERT_EQ(form->XYcalloutsSeries->count(), 1);
    window->HighlightStringGrid->item(1, 1)->setText(QStringLiteral("y"));
    sink.clear();
    window->HighlightXYBitBtn->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "The data in the grid must be numerical values");
    EXPECT_EQ(form->XYcalloutsSeries->count(), 1);
    // Clearing removes the callout and also empties the grid cells.
    window->ClearHighlightXYBitBtn->click();
    EXPECT_EQ(form->XYcalloutsSeries->count(), 0);
    EXPECT_TRUE(window->HighlightStringGrid->item(1, 0)->text().isEmpty());
}

// A remaining-life criterion (row 13) needs the wall-loss-to-failure list. With the list reset,
// the first search calls the setup-dialog shower once; here the shower builds the list directly,
// and the search then goes on without a message. The second search finds the list in place and
// does not call the shower.
TEST_F(CharacteristicsWindow, RemainingLifeOpensTheSettingsOnMaterialsFirst) {
    form->RunBitBtn->click();
    window->hide();
    model::ProjectSetupRecord.PipeAgeGiven = true;
    window->show();
    // The list is dropped so the search must go through the shower.
    model::WallLossToFailureList.reset();
    int shown = 0;
    settings::setSetupDialogShower([&shown] {
        ++shown;
        settings::buildWallLossToFailureList();
    });
    // The test expects this wide range to select at least one pipe.
    setCriterion(13, "0", "999999");
    sink.clear();
    window->ShowPipesBitBtn->click();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_GT(form->ModiPipesSeries->count(), 0);
    // With the list in place it is not shown again.
    window->ShowPipesBitBtn->click();
    EXPECT_EQ(shown, 1);
    // The shower hook and the list are globals, so both are reset for later tests.
    settings::setSetupDialogShower(nullptr);
    model::WallLossToFailureList.reset();
}

} // namespace
