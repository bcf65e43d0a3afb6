// The stochastic series' windows offscreen on the converted fixture project:
// the run window refuses without a ticked parameter, runs a series through
// the real run command under the main window's run guard, stops it on
// Interrupt with the rows written so far, and estimates the remaining time;
// the two output-point windows build their points from their controls and
// write them byte for byte; a map double-click reaches the open window.
#include <QApplication>
#include <QListWidget>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "automation/PlotPoints.h"
#include "automation/PointEdits.h"
#include "automation/SeriesOutput.h"
#include "automation/StochasticSeries.h"
#include "automation/forms/FlowVarOutputForm.h"
#include "automation/forms/RunStochasticForm.h"
#include "automation/forms/StoOutputForm.h"
#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "engine/quality/RunCommands.h"
#include "engine/quality/RunDriver.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "model/ParameterTable.h"
#include "project/ProjectFiles.h"
#include "support/TsvRows.h"
#include "ui/main/MainFormFixture.h"
#include "ui/platform/Chart.h"
#include "ui/platform/ChartSeries.h"

using namespace corvane;

namespace {

using corvane::testing::crlfLines;

class StochasticWindows : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        form->setFileChooser(&chooser);
        stoOutput = std::make_unique<ui::TCV_StoOutputForm>(*form);
        flowVarOutput = std::make_unique<ui::TCV_FlowVarOutputForm>(*form);
        runWindow = std::make_unique<ui::TCV_RunStochasticForm>(
            *form, [this] { ui::showOutputPointWindow(*stoOutput, *flowVarOutput); });
        // This test program has no worker mode; the desktop program's serves.
        runWindow->setWorkerExecutable(CORVANE_DESKTOP_PROGRAM);
        form->setStochasticWindows([this] { runWindow->show(); },
                                   [this] { ui::showOutputPointWindow(*stoOutput, *flowVarOutput); });
        form->toolHooks().stochasticOutputPipeListBoxClick = [this](int row) { stoOutput->selectPipeListRow(row); };
    }
    void TearDown() override {
        for (QWidget* w : std::initializer_list<QWidget*>{runWindow.get(), stoOutput.get(), flowVarOutput.get()})
            if (w->isVisible()) w->close();
        runWindow.reset();
        stoOutput.reset();
        flowVarOutput.reset();
        model::StopRun = false;
        MainFormWithBuilder::TearDown();
    }
    void tick(QListWidget* list, std::initializer_list<int> rows) {
        for (int k = 0; k < list->count(); ++k) list->item(k)->setCheckState(Qt::Unchecked);
        for (int k : rows) list->item(k)->setCheckState(Qt::Checked);
    }
    // The row of `pipe` in a window's sorted pipe list.
    static int rowOf(QListWidget* list, int pipe) {
        const QString name = QString::fromStdString(model::PipeLayout[static_cast<std::size_t>(pipe)].PipeName.utf8());
        for (int r = 0; r < list->count(); ++r)
            if (list->item(r)->text() == name) return r;
        return -1;
    }
    std::string plsFile() const { return model::ProjectSetupRecord.StoPlotPointFile.utf8(); }
    std::string plvFile() const { return model::ProjectSetupRecord.FvarPlotPointFile.utf8(); }
    void writeTickedPoints() {
        model::PlotPointsSto a{};
        a.PipeNumber = 2;
        a.Position = 10.0;
        for (std::size_t k : {2u, 17u, 20u}) a.Parameter[k] = true;
        automation::writeStoPoints(plsFile(), {a});
    }
    // The results of the last run in the model arrays.
    static std::string bytesOfResults() {
        const auto end = model::VarParEnd.all();
        const auto water = model::WaterHydraulics.all();
        return std::string(reinterpret_cast<const char*>(end.data()), end.size_bytes()) +
               std::string(reinterpret_cast<const char*>(water.data()), water.size_bytes());
    }
    // The window's series over three workers of the desktop program, seeded
    // with `seed`, as the window runs it; `whole` follows the count of runs
    // written from the first without a gap.
    ui::TCV_RunStochasticForm::SeriesRunner workersRunner(std::uint64_t seed, int& whole) {
        return [this, seed, &whole](const automation::SeriesOptions& given) {
            automation::SeriesOptions options = given;
            options.seed = seed;
            const auto bar = options.onProgress;
            options.onProgress = [&whole, bar](int written, int wholeNow) {
                whole = wholeNow;
                if (bar) bar(written, wholeNow);
            };
            const std::string project =
                std::filesystem::absolute(model::CurrentProjectRecord.ProjectFile.utf8()).string();
            return automation::runStochasticSeriesInWorkers(form->runContext(), form->runHost(), options, 3,
                                                            automation::seriesWorkerArgs(project, options.runCount, 1),
                                                            CORVANE_DESKTOP_PROGRAM);
        };
    }
    std::unique_ptr<ui::TCV_StoOutputForm> stoOutput;
    std::unique_ptr<ui::TCV_FlowVarOutputForm> flowVarOutput;
    std::unique_ptr<ui::TCV_RunStochasticForm> runWindow;
};

TEST_F(StochasticWindows, NoTickedParameterRunsNothing) {
    convertedProject();
    form->RunStochasticBitBtn->click();
    ASSERT_TRUE(runWindow->isVisible());
    EXPECT_EQ(runWindow->windowTitle(), QStringLiteral("Run stochastic simulation"));
    EXPECT_EQ(runWindow->PerformedRunsLabel->text(), QStringLiteral("Performed runs: 0"));
    EXPECT_EQ(runWindow->ElapsedTimeLabel->text(), QStringLiteral("Elapsed time:     0 seconds"));
    EXPECT_FALSE(runWindow->InterruptBitBtn->isEnabled());
    // Ticks in the ".plv" file do not count in steady mode.
    model::PlotPointsFvar v{};
    v.Parameter[3] = true;
    automation::writeFvarPoints(plvFile(), {v});
    runWindow->RunBitBtn->click();
    ASSERT_FALSE(sink.entries().empty());
    EXPECT_EQ(sink.entries().back().text, automation::kNothingChosenMessage);
    EXPECT_FALSE(base::fileExists(engine::iterationOutputFileName()));
    EXPECT_TRUE(runWindow->RunBitBtn->isEnabled());
    EXPECT_FALSE(runWindow->Timer1->isActive());
    EXPECT_EQ(model::RunNumber, 0u);
}

TEST_F(StochasticWindows, InterruptInRunThreeKeepsRowsOneToThree) {
    convertedProject();
    writeTickedPoints();
    runWindow->show();
    runWindow->SpinEdit1->setValue(100);
    bool mainRunLocked = false, secondRunRefused = false;
    runWindow->setSeriesRunner([&](const automation::SeriesOptions& given) {
        automation::SeriesOptions options = given;
        options.seed = 7;
        options.afterRow = [&](int run) {
            if (run != 3) return;
            // Under way: the other run commands are locked and refuse.
            mainRunLocked = !form->RunBitBtn->isEnabled() && !runWindow->RunBitBtn->isEnabled();
            secondRunRefused = !form->runGuarded([] {});
            runWindow->InterruptBitBtn->click();
        };
        return automation::runStochasticSeries(form->runContext(), form->runHost(), options);
    });
    runWindow->RunBitBtn->click();
    EXPECT_TRUE(mainRunLocked);
    EXPECT_TRUE(secondRunRefused);
    const auto lines = crlfLines(base::readWholeFile(engine::iterationOutputFileName()));
    ASSERT_EQ(lines.size(), 3u + 3u);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(lines[2 + j].substr(0, 2), std::to_string(j) + "\t");
    EXPECT_EQ(runWindow->PerformedRunsLabel->text(), QStringLiteral("Performed runs: 3"));
    EXPECT_EQ(runWindow->RemainingTimeLabel->text(), QStringLiteral("Remaining time: 0 seconds"));
    EXPECT_EQ(runWindow->ProgressBar1->maximum(), 100);
    EXPECT_EQ(runWindow->ProgressBar1->value(), 3); // the runs written of the 100 asked for
    EXPECT_TRUE(runWindow->RunBitBtn->isEnabled());
    EXPECT_TRUE(runWindow->CloseBitBtn->isEnabled());
    EXPECT_FALSE(runWindow->InterruptBitBtn->isEnabled());
    EXPECT_TRUE(form->RunBitBtn->isEnabled());
    EXPECT_EQ(model::RunNumber, 0u);
}

TEST_F(StochasticWindows, RemainingTimeFromTheRunUnderWay) {
    convertedProject();
    writeTickedPoints();
    runWindow->show();
    runWindow->SpinEdit1->setValue(10);
    base::DateTime clock = 45000.0;
    runWindow->setClock([&] { return clock; });
    QString remaining, performed, elapsed;
    runWindow->setSeriesRunner([&](const automation::SeriesOptions& options) {
        automation::SeriesResult result;
        result.started = true;
        options.onStart();
        // 30 s into run 3 of 10.
        model::RunNumber = 3;
        clock += 30.0 / 86400.0;
        runWindow->Timer1Timer();
        remaining = runWindow->RemainingTimeLabel->text();
        performed = runWindow->PerformedRunsLabel->text();
        elapsed = runWindow->ElapsedTimeLabel->text();
        // During the last run the estimate stays.
        model::RunNumber = 10;
        runWindow->Timer1Timer();
        EXPECT_EQ(runWindow->RemainingTimeLabel->text(), remaining);
        result.performed = 10;
        result.complete = true;
        return result;
    });
    runWindow->RunBitBtn->click();
    EXPECT_EQ(remaining, QStringLiteral("Remaining time: 70 seconds"));
    EXPECT_EQ(performed, QStringLiteral("Performed runs: 3"));
    EXPECT_EQ(elapsed, QStringLiteral("Elapsed time:     30 seconds"));
    EXPECT_EQ(runWindow->PerformedRunsLabel->text(), QStringLiteral("Performed runs: 10"));
    EXPECT_EQ(runWindow->RemainingTimeLabel->text(), QStringLiteral("Remaining time: 0 seconds"));
}

TEST_F(StochasticWindows, StochasticPointsFromTheControlsWrittenByOk) {
    convertedProject();
    form->Stochastic1->trigger();
    ASSERT_TRUE(stoOutput->isVisible());
    EXPECT_EQ(stoOutput->windowTitle(), QStringLiteral("Stochastic output, average flow conditions"));
    EXPECT_TRUE(map::StoOutputShown);
    ASSERT_EQ(stoOutput->CheckListBox1->count(), 28);
    EXPECT_EQ(stoOutput->CheckListBox1->item(17)->text(), QStringLiteral("P17: pH of the wastewater [-]"));
    ASSERT_EQ(stoOutput->PipeListBox->count(), static_cast<int>(model::ProjectSetupRecord.nPipes));

    // A position point at the right end of pipe 2 with P1 and P17.
    stoOutput->PipeListBox->setCurrentRow(rowOf(stoOutput->PipeListBox, 2));
    EXPECT_EQ(stoOutput->Label4->text().toStdString(), automation::pipeLengthText(2));
    stoOutput->TrackBar1->setValue(100);
    stoOutput->UpNodeOutCheckBox->setChecked(false);
    tick(stoOutput->CheckListBox1, {1, 17});
    stoOutput->SaveButton->click();
    // The upstream node of pipe 4 with P20, then a point without ticks.
    stoOutput->PipeListBox->setCurrentRow(rowOf(stoOutput->PipeListBox, 4));
    stoOutput->TrackBar1->setValue(37);
    stoOutput->UpNodeOutCheckBox->setChecked(true);
    tick(stoOutput->CheckListBox1, {20});
    stoOutput->SaveButton->click();
    tick(stoOutput->CheckListBox1, {});
    stoOutput->SaveButton->click();
    // The middle one removed, the last changed by a double-click.
    stoOutput->ListBox2->setCurrentRow(1);
    stoOutput->ClearThisPlotButton->click();
    stoOutput->PipeListBox->setCurrentRow(rowOf(stoOutput->PipeListBox, 0));
    stoOutput->TrackBar1->setValue(50);
    tick(stoOutput->CheckListBox1, {27});
    stoOutput->ListBox2->setCurrentRow(1);
    stoOutput->ListBox2DblClick();

    automation::StoTicks a{}, c{};
    a[1] = a[17] = true;
    c[27] = true;
    std::vector<model::PlotPointsSto> expected{automation::makeStoPoint(2, 100, 100, false, a),
                                               automation::makeStoPoint(0, 50, 100, true, c)};
    expected[1].UpNode = false; // the point saved without ticks kept UpNode 0
    EXPECT_DOUBLE_EQ(expected[0].Position, model::PipeLayout[2].Length);
    ASSERT_EQ(stoOutput->ListBox2->count(), 2);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(stoOutput->ListBox2->item(r)->text().toStdString(), automation::stoPointLine(expected[static_cast<std::size_t>(r)]));

    chooser.answers.push_back(std::nullopt); // "Save dataset" cancelled
    stoOutput->BitBtn1->click();
    EXPECT_FALSE(stoOutput->isVisible());
    EXPECT_FALSE(map::StoOutputShown);
    const std::string file = base::readWholeFile(plsFile());
    ASSERT_EQ(file.size(), 2u * 48u);
    EXPECT_EQ(file, std::string(reinterpret_cast<const char*>(expected.data()), 2 * 48));
    ASSERT_FALSE(chooser.requests.empty());
    EXPECT_EQ(chooser.requests.back().fileName, "PlotPointsSTo.pls");
    EXPECT_EQ(chooser.requests.back().title, "Save dataset");

    // A dataset saved, and loaded back in a new showing after the list was cleared.
    form->Stochastic1->trigger();
    ASSERT_EQ(stoOutput->ListBox2->count(), 2);
    chooser.answers.push_back(dir.file("set.pls"));
    stoOutput->SaveSetBitBtn->click();
    EXPECT_EQ(base::readWholeFile(dir.file("set.pls")), file);
    stoOutput->ClearAllPlotsButton->click();
    EXPECT_EQ(stoOutput->ListBox2->count(), 0);
    chooser.answers.push_back(dir.file("set.pls"));
    stoOutput->LoadDatasetBitBtn->click();
    EXPECT_EQ(stoOutput->ListBox2->count(), 2);
    // A foreign file that fails its checks is refused, the list kept.
    base::writeFileAtomic(dir.file("bad.pls"), std::string(47, '\1'));
    chooser.answers.push_back(dir.file("bad.pls"));
    sink.clear();
    stoOutput->LoadDatasetBitBtn->click();
    EXPECT_EQ(stoOutput->ListBox2->count(), 2);
    ASSERT_FALSE(sink.entries().empty());
    EXPECT_NE(sink.entries().back().text.find("bad.pls"), std::string::npos);
}

TEST_F(StochasticWindows, MapDoubleClickSelectsThePipeInTheOpenWindow) {
    convertedProject();
    form->RunBitBtn->click();
    ASSERT_GT(form->PipeListBox->count(), 3);
    form->Stochastic1->trigger();
    ASSERT_TRUE(map::StoOutputShown);
    // The pick selects the main list's row; the window's sorted list has the same rows.
    const int row = form->PipeListBox->count() - 2;
    form->PipeListBox->setCurrentRow(row);
    stoOutput->ChosePipeBitBtn->click();
    EXPECT_EQ(stoOutput->PipeListBox->currentRow(), row);
    EXPECT_EQ(stoOutput->PipeListBox->currentItem()->text(), form->PipeListBox->currentItem()->text());
    // A double-click on the map's last gravity pipe.
    ASSERT_GT(form->NetGravPipeSeries->count(), 1);
    form->NetGravPipeSeriesDblClick(form->NetGravPipeSeries->count() - 1, QPointF());
    ASSERT_GE(form->PipeListBox->currentRow(), 0);
    EXPECT_NE(form->PipeListBox->currentRow(), row);
    EXPECT_EQ(stoOutput->PipeListBox->currentRow(), form->PipeListBox->currentRow());
    EXPECT_EQ(stoOutput->PipeListBox->currentItem()->text(), form->PipeListBox->currentItem()->text());
    // Closed, the window no longer follows the picks.
    stoOutput->close();
    form->NetGravPipeSeriesDblClick(0, QPointF());
    EXPECT_NE(stoOutput->PipeListBox->currentItem()->text(), form->PipeListBox->currentItem()->text());
    form->Stochastic1->trigger();
    form->toolHooks().stochasticOutputPipeListBoxClick(1);
    EXPECT_EQ(stoOutput->PipeListBox->currentRow(), 1);
    EXPECT_EQ(stoOutput->Label4->text().toStdString(),
              automation::pipeLengthText(automation::pipeIndexByName(stoOutput->PipeListBox->item(1)->text().toStdString())));
}

// The window's series over three worker processes of the desktop program
// writes the bytes of the series in the window's own process; kFric and
// ModifyQ are drawn, so every row differs and their order shows.
// A whole series ends with the window's bar full, the main window's bottom
// bar showing the series' time, and the map and pipe list of the last run,
// as "Run once" leaves them.
TEST_F(StochasticWindows, AWholeSeriesEndsWithTheBarFullAndTheMapOfTheLastRun) {
    convertedProject();
    writeTickedPoints();
    form->RunBitBtn->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    const auto pointsOnMap = [this] {
        int n = 0;
        for (const ui::ChartSeries* s : form->Chart2->allSeries()) n += s->count();
        return n;
    };
    const int mapPoints = pointsOnMap();
    const int listed = form->PipeListBox->count();
    ASSERT_GT(mapPoints, 0);
    ASSERT_GT(listed, 0);

    runWindow->show();
    runWindow->SpinEdit1->setValue(4);
    runWindow->setWorkers(1);
    // The series starts at the first reading of the clock and lasts 12 s.
    int readings = 0;
    runWindow->setClock([&] { return 45000.0 + (readings++ == 0 ? 0.0 : 12.0 / 86400.0); });
    runWindow->RunBitBtn->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    EXPECT_EQ(runWindow->PerformedRunsLabel->text(), QStringLiteral("Performed runs: 4"));
    EXPECT_EQ(runWindow->ProgressBar1->maximum(), 4);
    EXPECT_EQ(runWindow->ProgressBar1->value(), 4);
    EXPECT_EQ(runWindow->ElapsedTimeLabel->text(), QStringLiteral("Elapsed time:     12 seconds"));
    EXPECT_EQ(form->ProgressBar1->value(), form->ProgressBar1->maximum());
    EXPECT_EQ(form->TimePassedLabel->text().toStdString(), engine::timePassedText(12.0));
    EXPECT_EQ(pointsOnMap(), mapPoints);
    EXPECT_EQ(form->PipeListBox->count(), listed);
}

TEST_F(StochasticWindows, ASeriesOverWorkersWritesTheSerialFile) {
    convertedProject();
    writeTickedPoints();
    for (const char* key : {"kFric", "ModifyQ"})
        model::ParSetRecord.Entries[static_cast<std::size_t>(model::parameterIndex(key))].Distribution = "Normal";
    // Saved as the window saves it (a file written by another program is read again first).
    project::writeParameterFile();
    runWindow->show();
    runWindow->SpinEdit1->setValue(7);
    runWindow->setSeed(11);
    const auto series = [&](int workers) {
        runWindow->setWorkers(workers);
        runWindow->RunBitBtn->click();
        EXPECT_TRUE(sink.entries().empty()) << sink.entries().front().text;
        EXPECT_EQ(runWindow->PerformedRunsLabel->text(), QStringLiteral("Performed runs: 7"));
        EXPECT_EQ(runWindow->RemainingTimeLabel->text(), QStringLiteral("Remaining time: 0 seconds"));
        EXPECT_TRUE(runWindow->RunBitBtn->isEnabled());
        return base::readWholeFile(engine::iterationOutputFileName());
    };
    const std::string serial = series(1);
    const auto rows = crlfLines(serial);
    ASSERT_EQ(rows.size(), 3u + 7u);
    EXPECT_NE(rows[3].substr(rows[3].find('\t')), rows[4].substr(rows[4].find('\t')));
    const std::string results = bytesOfResults();
    EXPECT_EQ(series(3), serial);
    // The last run is computed in the window's process: its arrays end as
    // after the serial series.
    EXPECT_TRUE(bytesOfResults() == results);

    // Workers that fail are reported, and the file keeps no row of the
    // series before.
    runWindow->setWorkerExecutable("/bin/false");
    runWindow->RunBitBtn->click();
    ASSERT_FALSE(sink.entries().empty());
    EXPECT_EQ(sink.entries().front().text, "The worker of runs 1 and 4 failed (exit code 1).");
    EXPECT_EQ(base::readWholeFile(engine::iterationOutputFileName()), rows[0] + "\r\n" + rows[1] + "\r\n" + rows[2] + "\r\n");
    EXPECT_EQ(runWindow->PerformedRunsLabel->text(), QStringLiteral("Performed runs: 0"));
}

// Interrupt in a series over workers: the runs under way finish, no other
// starts, and every row written is that run's row of the serial series.
TEST_F(StochasticWindows, InterruptInASeriesOverWorkersKeepsWholeRows) {
    convertedProject();
    writeTickedPoints();
    for (const char* key : {"kFric", "ModifyQ"})
        model::ParSetRecord.Entries[static_cast<std::size_t>(model::parameterIndex(key))].Distribution = "Normal";
    project::writeParameterFile();
    runWindow->show();
    runWindow->SpinEdit1->setValue(30);
    runWindow->setSeed(5);
    runWindow->setWorkers(1);
    runWindow->RunBitBtn->click();
    const auto serial = crlfLines(base::readWholeFile(engine::iterationOutputFileName()));
    ASSERT_EQ(serial.size(), 3u + 30u);

    // Interrupt as soon as run 1 is written.
    int whole = 0;
    runWindow->setSeriesRunner(workersRunner(5, whole));
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (whole < 1 || !runWindow->InterruptBitBtn->isEnabled()) return;
        runWindow->InterruptBitBtn->click();
        watch.stop();
    });
    watch.start();
    runWindow->setWorkers(3);
    runWindow->RunBitBtn->click();
    const auto rows = crlfLines(base::readWholeFile(engine::iterationOutputFileName()));
    ASSERT_GE(rows.size(), 3u + 1u);
    EXPECT_LT(rows.size(), 3u + 29u);
    EXPECT_TRUE(std::equal(rows.begin(), rows.begin() + 3, serial.begin()));
    for (std::size_t r = 3; r < rows.size(); ++r) {
        const int run = std::stoi(rows[r].substr(0, rows[r].find('\t')));
        EXPECT_EQ(run, static_cast<int>(r) - 2) << "the rows run from 1 without a gap";
        EXPECT_EQ(rows[r], serial.at(2 + static_cast<std::size_t>(run)));
    }
    EXPECT_EQ(runWindow->PerformedRunsLabel->text().toStdString(), "Performed runs: " + std::to_string(rows.size() - 3));
    EXPECT_TRUE(runWindow->RunBitBtn->isEnabled());
}

// The window's bar follows the runs written: after run j's row it stands at
// j, in this process and over worker processes (where it counts the rows
// the workers reported), and it is full when the series is whole.
TEST_F(StochasticWindows, TheBarFollowsTheRunsWritten) {
    convertedProject();
    writeTickedPoints();
    runWindow->show();
    runWindow->SpinEdit1->setValue(6);
    std::vector<int> atRow;
    runWindow->setSeriesRunner([&](const automation::SeriesOptions& given) {
        automation::SeriesOptions options = given;
        options.seed = 3;
        options.afterRow = [&](int) { atRow.push_back(runWindow->ProgressBar1->value()); };
        return automation::runStochasticSeries(form->runContext(), form->runHost(), options);
    });
    runWindow->RunBitBtn->click();
    EXPECT_EQ(atRow, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(runWindow->ProgressBar1->value(), 6);

    // Over three workers: whenever the window looks, the bar shows the rows
    // reported so far.
    runWindow = std::make_unique<ui::TCV_RunStochasticForm>(
        *form, [this] { ui::showOutputPointWindow(*stoOutput, *flowVarOutput); });
    runWindow->setWorkerExecutable(CORVANE_DESKTOP_PROGRAM);
    runWindow->setWorkers(3);
    runWindow->setSeed(3);
    runWindow->show();
    runWindow->SpinEdit1->setValue(60);
    std::vector<std::pair<int, std::uint32_t>> seen; // bar, rows reported
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (runWindow->InterruptBitBtn->isEnabled()) seen.emplace_back(runWindow->ProgressBar1->value(), model::RunNumber);
    });
    watch.start();
    runWindow->RunBitBtn->click();
    watch.stop();
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    ASSERT_FALSE(seen.empty());
    bool moved = false;
    int before = 0;
    for (const auto& [bar, rows] : seen) {
        // While the workers run RunNumber counts their rows; the last run,
        // made here, shows its own number meanwhile (0 as it starts).
        if (rows > 0) {
            EXPECT_LE(static_cast<std::uint32_t>(bar), rows);
        }
        EXPECT_GE(bar, before);
        before = bar;
        moved = moved || (bar > 0 && bar < 60);
    }
    EXPECT_TRUE(moved) << "the bar never stood between 0 and 60 while the workers wrote";
    EXPECT_EQ(runWindow->ProgressBar1->value(), 60);
}

// Closing the main window during a series over workers asks first (No
// preselected); No goes on with the series, Yes stops it: the file keeps the
// whole runs from the first without a gap, each that run's row of the serial
// series, and a message says how many; then the main window closes.
TEST_F(StochasticWindows, ClosingTheMainWindowDuringASeriesAsksAndKeepsWholeRunsWithoutGaps) {
    convertedProject();
    writeTickedPoints();
    for (const char* key : {"kFric", "ModifyQ"})
        model::ParSetRecord.Entries[static_cast<std::size_t>(model::parameterIndex(key))].Distribution = "Normal";
    project::writeParameterFile();
    form->show();
    runWindow->show();
    constexpr int kRuns = 300;
    runWindow->SpinEdit1->setValue(kRuns);
    runWindow->setSeed(5);
    runWindow->setWorkers(1);
    runWindow->RunBitBtn->click();
    const auto serial = crlfLines(base::readWholeFile(engine::iterationOutputFileName()));
    ASSERT_EQ(serial.size(), 3u + kRuns);
    sink.clear();

    // The window's series over three workers.
    int whole = 0;
    runWindow->setSeriesRunner(workersRunner(5, whole));
    // A close once run 1 is written is answered No, one once run 2 is Yes.
    int closes = 0;
    bool visibleAfterNo = false, abortedAfterNo = true;
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (whole < closes + 1 || !runWindow->InterruptBitBtn->isEnabled()) return;
        if (closes == 0) {
            sink.script(base::kMbNo);
            form->close();
            visibleAfterNo = form->isVisible();
            abortedAfterNo = model::RunAborted;
        } else {
            sink.script(base::kMbYes);
            form->close();
            watch.stop();
        }
        ++closes;
    });
    watch.start();
    runWindow->RunBitBtn->click();
    watch.stop();
    ASSERT_EQ(closes, 2) << "the series ended before the second close";
    EXPECT_TRUE(visibleAfterNo);
    EXPECT_FALSE(abortedAfterNo);

    ASSERT_GE(sink.entries().size(), 3u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(sink.entries()[static_cast<std::size_t>(k)].kind, base::MsgKind::Confirmation);
        EXPECT_EQ(sink.entries()[static_cast<std::size_t>(k)].text, ui::kStopSeriesAndExitQuestion);
        EXPECT_EQ(sink.entries()[static_cast<std::size_t>(k)].buttons, base::kMbYes | base::kMbNo);
    }
    const auto rows = crlfLines(base::readWholeFile(engine::iterationOutputFileName()));
    ASSERT_GE(rows.size(), 3u);
    ASSERT_LT(rows.size(), 3u + kRuns);
    EXPECT_TRUE(std::equal(rows.begin(), rows.begin() + 3, serial.begin()));
    const std::size_t kept = rows.size() - 3;
    EXPECT_GE(kept, 2u); // runs 1 and 2 were written before Yes
    for (std::size_t r = 3; r < rows.size(); ++r) EXPECT_EQ(rows[r], serial[r]) << "row of run " << r - 2;
    automation::SeriesResult result;
    result.performed = static_cast<int>(kept);
    result.file = engine::iterationOutputFileName();
    EXPECT_EQ(sink.entries().back().text, automation::seriesEndedEarlyMessage(result, 1, kRuns));
    EXPECT_NE(sink.entries().back().text.find(std::to_string(kept) + " of its 300 runs"), std::string::npos)
        << sink.entries().back().text;
    EXPECT_EQ(runWindow->ProgressBar1->maximum(), kRuns);
    QApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(StochasticWindows, FlowVariationPointsWrittenByOk) {
    chooser.answers.push_back(dir.file("Town"));
    builder->ProjectCreateBitBtn->click();
    for (const std::string f : {"links/links.txt", "flow/diurnal24.txt"})
        base::writeFileAtomic(dir.file(f.substr(f.find('/') + 1)), base::readWholeFile(std::string(CORVANE_FIXTURES) + "/" + f));
    chooser.answers.push_back(dir.file("links.txt"));
    builder->ConvertLinkBitBtn->click();
    builder->FlowVarCheckBox->setChecked(true);
    chooser.answers.push_back(dir.file("diurnal24.txt"));
    builder->ConvertFlowBitBtn->click();
    ASSERT_TRUE(model::ProjectSetupRecord.FlowVariation);
    runWindow->show();
    runWindow->WhatToPlotBitBtn->click();
    ASSERT_TRUE(flowVarOutput->isVisible());
    EXPECT_FALSE(stoOutput->isVisible());
    EXPECT_EQ(flowVarOutput->windowTitle(), QStringLiteral("Stochastic flow variation output"));
    ASSERT_EQ(flowVarOutput->CheckListBox1->count(), 23);
    EXPECT_EQ(flowVarOutput->CheckListBox1->item(22)->text(), QStringLiteral("x) Methane in the gas phase [ppm]"));

    std::vector<model::PlotPointsFvar> expected;
    for (auto [pipe, where, k] : {std::tuple{1, 0, 0}, std::tuple{3, 1, 18}, std::tuple{5, 0, 22}}) {
        flowVarOutput->ListBox1->setCurrentRow(rowOf(flowVarOutput->ListBox1, pipe));
        flowVarOutput->setRadioIndex(where);
        tick(flowVarOutput->CheckListBox1, {k});
        flowVarOutput->SaveThisPlotButton->click();
        automation::FvarTicks t{};
        t[static_cast<std::size_t>(k)] = true;
        expected.push_back(automation::makeFvarPoint(pipe, where, t));
    }
    flowVarOutput->ListBox2->setCurrentRow(1);
    flowVarOutput->ClearThisPlotButton->click();
    expected.erase(expected.begin() + 1);
    ASSERT_EQ(flowVarOutput->ListBox2->count(), 2);
    EXPECT_EQ(flowVarOutput->ListBox2->item(1)->text().toStdString(),
              model::PipeLayout[5].PipeName.utf8() + "; Upstream end, to plot; w");
    flowVarOutput->OKBitBtn->click();
    EXPECT_TRUE(flowVarOutput->isVisible()); // OK leaves the modeless window open
    EXPECT_EQ(base::readWholeFile(plvFile()),
              std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * 32));

    // A ticked ".plv" point starts the series in flow-variation mode, alone
    // and over worker processes. "IterationOutput.txt" is created anew and
    // stays empty: the rows of an older series do not survive it.
    for (int workers : {1, 2}) {
        base::writeFileAtomic(engine::iterationOutputFileName(), "rows of an older series\r\n");
        runWindow->setWorkers(workers);
        runWindow->SpinEdit1->setValue(2);
        // The conversion above has said what the flow file disregards; the
        // series itself adds no message.
        const std::size_t messagesBefore = sink.entries().size();
        runWindow->RunBitBtn->click();
        EXPECT_EQ(sink.entries().size(), messagesBefore) << sink.entries().back().text;
        const auto lines = crlfLines(base::readWholeFile(automation::flowVarOutputFile()));
        EXPECT_EQ(lines.size(), 1u + 2u) << workers;
        EXPECT_EQ(runWindow->PerformedRunsLabel->text(), QStringLiteral("Performed runs: 2"));
        ASSERT_TRUE(base::fileExists(engine::iterationOutputFileName()));
        EXPECT_EQ(base::readWholeFile(engine::iterationOutputFileName()), "") << workers;
    }
}

} // namespace
