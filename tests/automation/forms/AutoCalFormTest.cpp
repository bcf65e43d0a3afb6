// The auto-calibration window offscreen on the converted fixture project:
// showing creates the target file, "Run model once" resolves the rows,
// fills the simulated columns as "cvtool autocal --once" computes them and
// brings the main window up to date, "Reset a parameter" gives the parameter
// file back byte for byte, and the export and import go through the file
// dialogs.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "automation/AutoCal.h"
#include "automation/forms/AutoCalForm.h"
#include "automation/forms/RunStochasticForm.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "model/Globals.h"
#include "project/CalTargets.h"
#include "project/ProjectFiles.h"
#include "support/RunCvtool.h"
#include "ui/main/MainFormFixture.h"

using namespace corvane;

namespace {

class AutoCalWindow : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        convertedProject();
        // Every parameter fixed, so that a calibration may run.
        for (auto& e : model::ParSetRecord.Entries) e.Distribution = "Fixed";
        project::writeParameterFile();
        window = std::make_unique<ui::TCV_AutoCalForm>(form.get(), &sink, &chooser);
        form->setAutoCalWindow([this] { window->show(); });
    }
    void TearDown() override {
        if (window->isVisible()) window->close();
        window.reset();
        MainFormWithBuilder::TearDown();
    }

    std::string cell(int column, int row) const {
        const QTableWidgetItem* item = window->DataStringGrid->item(row - 1, column);
        return item ? item->text().toStdString() : std::string();
    }
    void setCell(int column, int row, const char* text) {
        window->DataStringGrid->item(row - 1, column)->setText(QString::fromUtf8(text));
    }
    void tick(QListWidget* list, int entry, bool on) {
        list->item(entry)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    bool ticked(QListWidget* list, int entry) const { return list->item(entry)->checkState() == Qt::Checked; }
    std::string targetFile() const { return model::ProjectSetupRecord.AutoCalFile.utf8(); }
    std::string parFile() const { return model::ProjectSetupRecord.ParFileName.utf8(); }

    std::unique_ptr<ui::TCV_AutoCalForm> window;
};

TEST_F(AutoCalWindow, ShowingANewProjectCreatesTheTargetFile) {
    form->Autocalibratekeyconstants1->trigger();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Automatic calibration"));
    EXPECT_EQ(base::fileSize(targetFile()), 23 * 432);
    EXPECT_EQ(window->CalExponentEdit->text(), QStringLiteral("1.00"));
    EXPECT_EQ(window->DataStringGrid->rowCount(), 23);
    EXPECT_EQ(window->IncludedCheckListBox->count(), 23);
    EXPECT_EQ(window->MSEerrorLabel->text(), QStringLiteral("0"));
    // The list shows the CO2 value without decimals, items 8 to 10 with six.
    ASSERT_EQ(window->ParameterListBox->count(), 17);
    EXPECT_EQ(window->ParameterListBox->item(12)->text().indexOf(QLatin1Char('.')), -1);
    for (int i : {8, 9, 10}) {
        const QString text = window->ParameterListBox->item(i)->text();
        EXPECT_EQ(text.size() - text.indexOf(QLatin1Char('.')) - 1, 6) << text.toStdString();
    }
    EXPECT_EQ(window->ParameterListBox->item(0)->text().toStdString(),
              base::formatF(engine::calibratedValue(0), 15, 3, '.'));
}

TEST_F(AutoCalWindow, RunModelOnceFillsTheGridAsTheCommandLineComputesIt) {
    form->Autocalibratekeyconstants1->trigger();
    setCell(1, 1, "p2");
    setCell(3, 1, "1");
    setCell(6, 1, "0.5");
    tick(window->IncludedCheckListBox, 0, true);
    setCell(1, 2, "X1");
    tick(window->IncludedCheckListBox, 1, true);
    window->setItemIndex(window->RadioGroup2, 1); // dissolved sulfide
    window->CalExponentEdit->setText(QStringLiteral("2"));
    window->RunModelOnceBitBtn->click();

    bool named = false;
    for (const auto& e : sink.entries())
        named |= e.text == "The target pipe x1 is not in the network database and hence excluded from the simulations";
    EXPECT_TRUE(named);
    EXPECT_TRUE(ticked(window->IncludedCheckListBox, 0));
    EXPECT_FALSE(ticked(window->IncludedCheckListBox, 1));
    EXPECT_EQ(window->NoItLabel->text(), QStringLiteral("Iteration runs: 1"));
    EXPECT_EQ(model::CalTargetsIncluded, 1);
    // The main window shows the first pipe of its list.
    EXPECT_EQ(form->PipeListBox->count(), 10);
    EXPECT_EQ(form->PipeListBox->currentRow(), 0);

    // The same single run from the command line, on the target file the window saved.
    std::vector<std::string> shown;
    for (int c : engine::kCalGridColumns) shown.push_back(cell(c, 1));
    const corvane::testing::ToolRun r =
        corvane::testing::runCvtool({"autocal", model::CurrentProjectRecord.ProjectFile.utf8(), "--once"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto records = project::readCalTargetFile(targetFile());
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], engine::calGridText(records[0].cActual[i])) << "quantity " << i;
    // The mean squared error: w |t - s|^x over the one row that took part.
    std::istringstream out(r.out);
    double error = -1;
    for (std::string line; std::getline(out, line);)
        if (line.rfind("errors\t", 0) == 0) {
            std::istringstream fields(line.substr(7));
            std::string e0, e1;
            fields >> e0 >> e1;
            error = std::stod(e1);
        }
    ASSERT_GE(error, 0);
    EXPECT_EQ(window->MSEerrorLabel->text().toStdString(), base::formatF(error, 15, 6, '.'));
    const double simulated = records[0].cActual[1];
    EXPECT_NEAR(error, (0.5 - simulated) * (0.5 - simulated), 1e-3);
}

TEST_F(AutoCalWindow, ResetAParameterGivesTheParameterFileBack) {
    form->Autocalibratekeyconstants1->trigger();
    const std::string before = base::readWholeFile(parFile());
    setCell(1, 1, "P2");
    setCell(3, 1, "1");
    tick(window->IncludedCheckListBox, 0, true);
    window->setItemIndex(window->RadioGroup2, 1);
    window->maxRuns = 3;
    window->AutoCalBitBtn->click();
    EXPECT_EQ(window->NoItLabel->text(), QStringLiteral("Iteration runs: 3"));
    ASSERT_NE(base::readWholeFile(parFile()), before); // a target of 0 moves kH2S down
    window->setItemIndex(window->RadioGroup1, 0);
    window->ResetParamBitBtn->click();
    EXPECT_EQ(base::readWholeFile(parFile()), before);
    EXPECT_TRUE(window->AutoCalBitBtn->isEnabled());
}

TEST_F(AutoCalWindow, TheCalibrationShowsItsTriesOnTheStochasticWindowsProgressBar) {
    ui::TCV_RunStochasticForm stochastic(*form, [] {});
    QProgressBar* bar = stochastic.ProgressBar1;
    window->setStochasticProgressBar(bar);
    std::vector<int> shown;
    QObject::connect(bar, &QProgressBar::valueChanged, [&shown](int v) { shown.push_back(v); });
    form->Autocalibratekeyconstants1->trigger();
    setCell(1, 1, "P2");
    setCell(3, 1, "1");
    tick(window->IncludedCheckListBox, 0, true);
    window->setItemIndex(window->RadioGroup2, 1);
    window->maxRuns = 4;
    // After each try the tries made before it: 0 (as the bar stands), 1, 2, 3.
    bar->setValue(0);
    shown.clear();
    window->AutoCalBitBtn->click();
    EXPECT_EQ(window->NoItLabel->text(), QStringLiteral("Iteration runs: 4"));
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
    // A bar whose last series had two runs stops at its end.
    bar->setMaximum(2);
    bar->setValue(0);
    shown.clear();
    window->AutoCalBitBtn->click();
    EXPECT_EQ(shown, (std::vector<int>{1, 2}));
    EXPECT_EQ(bar->value(), 2);
}

TEST_F(AutoCalWindow, TargetsGoOutAndComeBackThroughTheTextFile) {
    form->Autocalibratekeyconstants1->trigger();
    setCell(1, 3, "P3");
    setCell(2, 3, "note");
    tick(window->IncludedCheckListBox, 2, true);
    window->setItemIndex(window->RadioGroup1, 4);
    chooser.answers.push_back(dir.file("targets"));
    window->SaveDataBitBtn->click();
    ASSERT_TRUE(base::fileExists(dir.file("targets.txt")));

    // "Clear all data" asks first; Cancel keeps the grid.
    sink.script(base::kMbCancel);
    window->ClearBitBtn->click();
    EXPECT_EQ(cell(1, 3), "P3");
    window->ClearBitBtnClick(nullptr);
    EXPECT_EQ(cell(1, 3), "");
    EXPECT_EQ(window->itemIndex(window->RadioGroup1), 0);

    chooser.answers.push_back(dir.file("targets.txt"));
    window->LoadTargetsBitBtn->click();
    EXPECT_EQ(cell(1, 1), "P3");
    EXPECT_EQ(cell(2, 1), "note");
    EXPECT_TRUE(ticked(window->IncludedCheckListBox, 0));
    EXPECT_EQ(window->itemIndex(window->RadioGroup1), 4);

    // "Select pipe" writes the main window's selected pipe into the current row.
    form->PipeListBox->addItem(QStringLiteral("P7"));
    form->PipeListBox->setCurrentRow(form->PipeListBox->count() - 1);
    window->DataStringGrid->setCurrentCell(4, 1);
    window->SelectPipeBitBtn->click();
    EXPECT_EQ(cell(1, 5), "P7");
    EXPECT_EQ(cell(3, 5), "1");
    EXPECT_TRUE(ticked(window->UpDwCheckListBox, 4));
}

// Whether the middle of `rect` (in the coordinates of `viewport`) lies
// within the height `viewport` shows.
bool shownAtHeight(const QWidget* viewport, const QRect& rect) {
    return rect.center().y() >= 0 && rect.center().y() < viewport->height();
}

// The ticks of "Include in simulations" and "Upstr or dwstr end" stand level
// with the rows of the grid, each beside its own row and shown exactly while
// the grid shows that row: with the grid at its top and scrolled to its last
// row (row 23), which lies far enough down for a drift of a pixel a row to show.
TEST_F(AutoCalWindow, EveryTickStandsLevelWithItsRow) {
    form->Autocalibratekeyconstants1->trigger();
    ASSERT_TRUE(window->isVisible());
    QTableWidget* grid = window->DataStringGrid;
    ASSERT_EQ(grid->rowCount(), 23);
    const auto settle = [] {
        for (int round = 0; round < 3; ++round) QApplication::processEvents();
    };
    const auto checkRows = [&](const char* where) {
        SCOPED_TRACE(where);
        int rowsShown = 0;
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QRect cell = grid->visualRect(grid->model()->index(row, 1));
            // Level with the rows: only heights count (the grid may be
            // narrower than its columns on a small screen).
            const bool rowShown = shownAtHeight(grid->viewport(), cell);
            rowsShown += rowShown;
            const int rowMiddle = grid->viewport()->mapTo(window.get(), cell.center()).y();
            for (QListWidget* list : {window->IncludedCheckListBox, window->UpDwCheckListBox}) {
                const QRect item = list->visualItemRect(list->item(row));
                const bool itemShown = shownAtHeight(list->viewport(), item);
                EXPECT_EQ(itemShown, rowShown) << list->objectName().toStdString() << " row " << row + 1;
                if (rowShown && itemShown) {
                    EXPECT_NEAR(list->viewport()->mapTo(window.get(), item.center()).y(), rowMiddle, 1)
                        << list->objectName().toStdString() << " row " << row + 1;
                }
            }
        }
        EXPECT_GT(rowsShown, 3);
    };
    settle();
    checkRows("the grid at its top");
    grid->scrollToBottom();
    settle();
    const QRect last = grid->visualRect(grid->model()->index(22, 1));
    ASSERT_TRUE(shownAtHeight(grid->viewport(), last));
    checkRows("the grid scrolled to its last row");
    grid->scrollToTop();
    settle();
    checkRows("the grid back at its top");
    // A tick column scrolled (by a wheel turned over it) scrolls the grid with it.
    QScrollBar* ticks = window->UpDwCheckListBox->verticalScrollBar();
    ticks->setValue(ticks->maximum());
    settle();
    EXPECT_TRUE(shownAtHeight(grid->viewport(), grid->visualRect(grid->model()->index(22, 1))));
    checkRows("the tick column scrolled to its last row");
}

} // namespace
