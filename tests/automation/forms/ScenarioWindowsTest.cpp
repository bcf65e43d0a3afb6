// The windows of the length statistics, the batch sweeps and the corrosion
// scenarios offscreen, on the converted fixture project after a run: what
// they show against the run's arrays, the statistics file through the
// scripted save dialog, a batch through the window with its interval window
// closed by its own button, and a scenario saved, listed and combined.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QApplication>
#include <QTimer>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "automation/BatchSweep.h"
#include "automation/forms/BatchSimulationForm.h"
#include "automation/forms/CorrosionScenariousForm.h"
#include "automation/forms/FindLengthsForm.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "ui/main/MainFormFixture.h"

using namespace corvane;

namespace {

// Converts a label's text to std::string, so the expectations can compare it with plain string
// literals.
std::string text(const QLabel* l) { return l->text().toStdString(); }

// Builds the three scenario windows over the main form and hooks them to the main window's menu
// actions. It then loads the converted fixture project and runs it once, so the model arrays hold
// results before each test starts.
class ScenarioWindows : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        // Save and open dialogs take their answers from chooser.answers, one per request, instead
        // of asking.
        form->setFileChooser(&chooser);
        lengths = std::make_unique<ui::TCV_FindLengthsForm>(form.get(), form.get());
        // The batch window is given the lengths window; in batch mode it brings that window up as
        // its interval window (see the test below).
        batch = std::make_unique<ui::TCV_BatchSimulationForm>(form.get(), lengths.get(), form.get());
        corrosion = std::make_unique<ui::TCV_CorrosionScenariousForm>(form.get(), form.get());
        // The main window calls these to show the windows, so triggering
        // FindlengthsOfCharacteristics, Runbatchsimulations or CorrosionScenarious reaches them.
        form->setScenarioWindows([this] { lengths->show(); }, [this] { batch->show(); },
                                 [this] { corrosion->show(); });
        convertedProject();
        form->RunBitBtn->click();
        // Messages from the setup run are dropped, so tests that expect exactly one message count
        // only their own.
        sink.clear();
    }
    // The windows are destroyed before the base fixture's teardown, and the batch window before
    // the lengths window it was given.
    void TearDown() override {
        corrosion.reset();
        batch.reset();
        lengths.reset();
        MainFormWithBuilder::TearDown();
    }
    std::unique_ptr<ui::TCV_FindLengthsForm> lengths;
    std::unique_ptr<ui::TCV_BatchSimulationForm> batch;
    std::unique_ptr<ui::TCV_CorrosionScenariousForm> corrosion;
};

TEST_F(ScenarioWindows, LengthsShowTheRunsPointsAndSaveTheStatisticsFile) {
    ASSERT_TRUE(form->FindlengthsOfCharacteristics->isEnabled());
    form->FindlengthsOfCharacteristics->trigger();
    ASSERT_TRUE(lengths->isVisible());
    EXPECT_EQ(lengths->Edit1->text().toStdString(), "0.170");
    EXPECT_EQ(lengths->StringGrid3->item(1, 0)->text().toStdString(), "[mm/year]");
    EXPECT_EQ(lengths->StringGrid1->item(2, 0)->text().toStdString(), "0.1");
    // Returns true when every cell parses; the test below shows it returns false on a bad number.
    ASSERT_TRUE(lengths->FindPipeLenghtsBitBtnClick());
    // The gravity total from the arrays: every point k with k dx not past the end.
    double gravity = 0;
    // Recomputes the expected gravity total. For example, a gravity pipe of Length 10 with dx 2.5
    // counts k = 0..4 (k·dx ≤ 10.25), which adds 12.5 m, provided GasWater[p] has at least five
    // points.
    for (std::size_t p = 0; p < model::ProjectSetupRecord.nPipes; ++p) {
        const double dx = model::PipeFlowPar[p][0].dx;
        if (!(model::PipeLayout[p].PipeType == "G")) continue;
        for (std::size_t k = 0; k < model::GasWater[p].size() && static_cast<double>(k) * dx <= model::PipeLayout[p].Length + dx / 10; ++k)
            gravity += dx;
    }
    EXPECT_GT(gravity, 0.0);
    // Rounded to whole metres with '.' as the separator, matching the label.
    EXPECT_EQ(text(lengths->Label5), "Hereof gravity:    " + base::formatFixed(gravity, 0, '.') + " m");
    EXPECT_EQ(text(lengths->Label11).rfind("H2S gas: ", 0), 0u);

    chooser.answers.push_back(dir.file("Length_data"));
    lengths->SaveToFileBitBtn->click();
    ASSERT_TRUE(base::fileExists(dir.file("Length_data")));
    const std::string saved = base::readWholeFile(dir.file("Length_data"));
    // rfind(prefix, 0) == 0 is a starts-with test on the saved file.
    EXPECT_EQ(saved.rfind("Sulfide in the water phase [mg-S/L]\r\n0.1\t1000\t", 0), 0u);
    // An existing file: No keeps it.
    base::writeFileAtomic(dir.file("Length_data"), "old");
    // Answers the overwrite question with No, so the existing "old" contents must survive the
    // save.
    sink.script(base::kMbNo);
    chooser.answers.push_back(dir.file("Length_data"));
    lengths->SaveToFileBitBtn->click();
    EXPECT_EQ(base::readWholeFile(dir.file("Length_data")), "old");
}

TEST_F(ScenarioWindows, ABatchRunsThroughTheMainWindowAndRestoresTheEntries) {
    // Kept so the test can check that the sweep puts the temperature mean back afterwards.
    const double t0 = model::ParSetRecord.Entries[automation::kEntryT].Mean;
    form->Runbatchsimulations->trigger();
    ASSERT_TRUE(batch->isVisible());
    EXPECT_EQ(text(batch->NowSimTempLabel), "T = " + base::formatFixed(t0, 1, '.'));
    batch->wwTempCheckBox->setChecked(true);
    // Row 1, columns 1 to 3, set to 10, 20 and 5; the output file is later checked for both the
    // 10.00 and 20.00 temperature rows.
    batch->StringGrid1->item(1, 1)->setText("10");
    batch->StringGrid1->item(1, 2)->setText("20");
    batch->StringGrid1->item(1, 3)->setText("5");
    // The interval window comes up modal in batch mode; its button closes it.
    bool batchMode = false;
    // The interval window is modal, so the batch click blocks in its event loop; this zero timer
    // fires inside that loop, records which buttons the window shows, and closes it.
    QTimer::singleShot(0, [this, &batchMode] {
        batchMode = lengths->RunBatchSimBitBtn->isVisible() && !lengths->FindPipeLenghtsBitBtn->isVisible();
        lengths->RunBatchSimBitBtn->click();
    });
    batch->RunBatchBitBtn->click();
    EXPECT_TRUE(batchMode);
    // gtest evaluates the streamed message only on failure, so front() is never called on an empty
    // list.
    EXPECT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    const std::string file = base::readWholeFile(dir.file("Batch_Simulations.txt"));
    EXPECT_NE(file.find("\r\nTemperature [°C]\t10.00\t"), std::string::npos);
    EXPECT_NE(file.find("\r\nTemperature [°C]\t20.00\t"), std::string::npos);
    // After the sweep, the entry's mean is restored, its box is unticked and the window is closed.
    EXPECT_EQ(model::ParSetRecord.Entries[automation::kEntryT].Mean, t0);
    EXPECT_FALSE(batch->wwTempCheckBox->isChecked());
    EXPECT_FALSE(batch->isVisible());
}

// "Run" with no input ticked makes no run and writes no file (not even the
// header), says so, and leaves the window open for the choice.
TEST_F(ScenarioWindows, ABatchWithNothingTickedSaysSoAndWritesNoFile) {
    form->Runbatchsimulations->trigger();
    ASSERT_TRUE(batch->isVisible());
    for (QCheckBox* box : {batch->wwTempCheckBox, batch->wwCODCheckBox, batch->wwFlowCheckBox, batch->wwPECheckBox,
                           batch->wwpHCheckBox})
        box->setChecked(false);
    bool intervalsAsked = false;
    QTimer::singleShot(0, [this, &intervalsAsked] {
        // Had the interval window come up, it is closed here.
        if (lengths->isVisible()) {
            intervalsAsked = true;
            lengths->RunBatchSimBitBtn->click();
        }
    });
    // The pipe list's length before the click; an unchanged count shows that no run took place.
    const int runs = form->PipeListBox->count();
    batch->RunBatchBitBtn->click();
    // Lets the zero timer fire even though no modal loop ran, so intervalsAsked truly reflects
    // whether the interval window appeared.
    QApplication::processEvents();
    EXPECT_FALSE(intervalsAsked);
    EXPECT_FALSE(base::fileExists(dir.file("Batch_Simulations.txt")));
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, automation::kNoInputTickedMessage);
    EXPECT_TRUE(batch->isVisible());
    EXPECT_EQ(form->PipeListBox->count(), runs);
}

TEST_F(ScenarioWindows, TerminateEndsTheSweepAndTheNextMakesItsStartOnly) {
    const auto before = automation::batchEntryValues();
    form->Runbatchsimulations->trigger();
    batch->wwTempCheckBox->setChecked(true);
    batch->wwpHCheckBox->setChecked(true);
    // Row 1 holds the temperature sweep (10 to 20, step 5) and row 5 the pH sweep (6.5 to 7.5,
    // step 0.5).
    const char* cells[2][3] = {{"10", "20", "5"}, {"6.5", "7.5", "0.5"}};
    for (int c = 0; c < 3; ++c) {
        batch->StringGrid1->item(1, c + 1)->setText(cells[0][c]);
        batch->StringGrid1->item(5, c + 1)->setText(cells[1][c]);
    }
    // "Terminate simulations" pressed while the first run processes its messages.
    QTimer::singleShot(0, [this] {
        // The inner timer is queued before the interval window closes, so the terminate click
        // lands while the first run is processing its events.
        QTimer::singleShot(0, [this] { batch->BitBtn1->click(); });
        lengths->RunBatchSimBitBtn->click();
    });
    batch->RunBatchBitBtn->click();
    const std::string file = base::readWholeFile(dir.file("Batch_Simulations.txt"));
    std::size_t lines = 0;
    // Counts CRLF line ends. Three lines means the terminated sweep left only the temperature
    // 10.00 and pH 6.50 rows besides the first line.
    for (std::size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 3u);
    EXPECT_NE(file.find("\r\nTemperature [°C]\t10.00\t"), std::string::npos);
    EXPECT_NE(file.find("\r\npH [-]\t6.50\t"), std::string::npos);
    EXPECT_TRUE(batch->wwTempCheckBox->isChecked()); // a terminated sweep keeps its box
    EXPECT_TRUE(batch->wwpHCheckBox->isChecked());
    // A terminated sweep still restores every batch entry's value.
    EXPECT_EQ(automation::batchEntryValues(), before);
}

TEST_F(ScenarioWindows, TheLengthsWindowReadsAndShowsTheLocaleSeparator) {
    // The separator is process-wide, so it is set back to '.' at the end for later tests.
    base::setDecimalSeparator(',');
    form->FindlengthsOfCharacteristics->trigger();
    EXPECT_EQ(lengths->Edit1->text().toStdString(), "0,170");
    EXPECT_EQ(lengths->StringGrid1->item(2, 0)->text().toStdString(), "0,1");
    EXPECT_TRUE(lengths->FindPipeLenghtsBitBtnClick());
    // An unparsable cell makes the find step fail and report the cell's text in one message.
    lengths->StringGrid2->item(3, 1)->setText("ten");
    EXPECT_FALSE(lengths->FindPipeLenghtsBitBtnClick());
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "\"ten\" is not a valid floating point value");
    base::setDecimalSeparator('.');
}

TEST_F(ScenarioWindows, AScenarioSavedIsListedAndCombinesToItsRates) {
    form->CorrosionScenarious->trigger();
    ASSERT_TRUE(corrosion->isVisible());
    // Given without an extension; the save adds ".cos".
    chooser.answers.push_back(dir.file("winter"));
    corrosion->SaveScenarioBitBtn->click();
    ASSERT_TRUE(base::fileExists(dir.file("winter.cos")));
    // Two rows: the header row plus the one scenario listed.
    ASSERT_EQ(corrosion->ScenariousStringGrid->rowCount(), 2);
    EXPECT_EQ(corrosion->ScenariousStringGrid->item(1, 0)->text().toStdString(), "winter.cos");
    const auto before = model::GasWater;
    corrosion->ScenariousStringGrid->item(1, 1)->setText("2000");
    corrosion->ScenariousStringGrid->item(1, 2)->setText("2010");
    // Thirteen months is refused with kMaxMonthsMessage, and the offending row becomes the current
    // row.
    corrosion->ScenariousStringGrid->item(1, 3)->setText("13");
    corrosion->CombineScenariousBitBtn->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, automation::kMaxMonthsMessage);
    EXPECT_EQ(corrosion->ScenariousStringGrid->currentRow(), 1);
    sink.clear();
    corrosion->ScenariousStringGrid->item(1, 3)->setText("12");
    corrosion->CombineScenariousBitBtn->click();
    EXPECT_TRUE(sink.entries().empty());
    // Combining the single scenario from the same run leaves the first three points of pipe 0 at
    // their rates.
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(model::GasWater[0][k].SurfaceCorrosion, before[0][k].SurfaceCorrosion);
    // The grid file keeps the periods.
    chooser.answers.push_back(dir.file("periods"));
    // Writes the periods' start, end and months as one space-separated line to "periods.grd".
    corrosion->BitBtn2->click();
    EXPECT_EQ(base::readWholeFile(dir.file("periods.grd")), "2000 2010 12\r\n");
}

} // namespace
