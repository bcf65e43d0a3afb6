/*
 * Implements the run-stochastic window and the helper that picks the output-point window of the
 * project's mode. Run builds SeriesOptions from the spin box and calls m_runner through the main
 * window's runGuarded, and the onStart callback switches the window into its running state. While
 * a series runs, Timer1 refreshes the labels once a second from the global RunNumber and RunCount.
 * When the runner returns, the labels, bar and buttons are reset from the SeriesResult. Interrupt
 * and any closing of the window both set StopRun, and the default runner either runs the series in
 * this process or spreads it over worker processes of this executable.
 */
#include "automation/forms/RunStochasticForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QShowEvent>
#include <algorithm>
#include <filesystem>

#include "automation/SeriesProgress.h"
#include "base/ThreadBudget.h"
#include "automation/forms/FlowVarOutputForm.h"
#include "automation/forms/StoOutputForm.h"
#include "model/Globals.h"
#include "automation/forms/PointWindowSupport.h"
#include "ui/main/MainForm.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

void showOutputPointWindow(TCV_StoOutputForm& steady, TCV_FlowVarOutputForm& flowVariation) {
    QDialog* window = &steady;
    // The steady-state window is the default; in flow-variation mode the flow-variation window is
    // shown and retitled on each call.
    if (model::ProjectSetupRecord.FlowVariation) {
        flowVariation.setWindowTitle(QStringLiteral("Stochastic flow variation output"));
        window = &flowVariation;
    }
    // Show, raise and activate together also bring an already open window to the front.
    window->show();
    window->raise();
    window->activateWindow();
}

TCV_RunStochasticForm::TCV_RunStochasticForm(TCV_MainForm& mainForm, std::function<void()> showWhatToPlot,
                                             QWidget* parent)
    : QDialog(parent), m_main(mainForm), m_showWhatToPlot(std::move(showWhatToPlot)) {
    setObjectName(QStringLiteral("RunStochasticForm"));
    setWindowTitle(QStringLiteral("Run stochastic simulation"));
    keepOnScreen(this);
    setModal(false);
    resize(402, 135);
    auto* grid = new QGridLayout(this);
    Label1 = named(new QLabel(QStringLiteral("Number of runs in the stochastic simulation"), this), "Label1");
    SpinEdit1 = named(new QSpinBox(this), "SpinEdit1");
    // One to a million runs, with 100 runs as the default.
    SpinEdit1->setRange(1, 1000000);
    SpinEdit1->setValue(100);
    PerformedRunsLabel = named(new QLabel(QStringLiteral("Performed runs"), this), "PerformedRunsLabel");
    ElapsedTimeLabel = named(new QLabel(QStringLiteral("Elapsed time"), this), "ElapsedTimeLabel");
    RemainingTimeLabel = named(new QLabel(QStringLiteral("Remaining time"), this), "RemainingTimeLabel");
    IteOutFileNameLabel = named(new QLabel(QStringLiteral("Writing to file"), this), "IteOutFileNameLabel");
    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1");
    WhatToPlotBitBtn = named(new QPushButton(QStringLiteral("What to plot"), this), "WhatToPlotBitBtn");
    RunBitBtn = named(new QPushButton(QStringLiteral("Run"), this), "RunBitBtn");
    InterruptBitBtn = named(new QPushButton(QStringLiteral("Interrupt"), this), "InterruptBitBtn");
    CloseBitBtn = named(new QPushButton(QStringLiteral("&Close"), this), "CloseBitBtn");
    Timer1 = named(new QTimer(this), "Timer1");
    // A 1000 ms interval gives the once-a-second label refresh.
    Timer1->setInterval(1000);

    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(SpinEdit1, 0, 2);
    grid->addWidget(PerformedRunsLabel, 1, 0);
    grid->addWidget(ElapsedTimeLabel, 1, 1);
    grid->addWidget(RemainingTimeLabel, 1, 2);
    grid->addWidget(IteOutFileNameLabel, 2, 0, 1, 3);
    grid->addWidget(WhatToPlotBitBtn, 3, 0);
    grid->addWidget(RunBitBtn, 3, 1);
    grid->addWidget(InterruptBitBtn, 3, 2);
    grid->addWidget(CloseBitBtn, 3, 3);
    grid->addWidget(ProgressBar1, 4, 0, 1, 4);

    connect(WhatToPlotBitBtn, &QPushButton::clicked, this, &TCV_RunStochasticForm::WhatToPlotBitBtnClick);
    connect(RunBitBtn, &QPushButton::clicked, this, &TCV_RunStochasticForm::RunBitBtnClick);
    connect(InterruptBitBtn, &QPushButton::clicked, this, &TCV_RunStochasticForm::InterruptBitBtnClick);
    connect(CloseBitBtn, &QPushButton::clicked, this, &TCV_RunStochasticForm::CloseBitBtnClick);
    connect(Timer1, &QTimer::timeout, this, &TCV_RunStochasticForm::Timer1Timer);

    // A series goes to worker processes of this program, one per core, with
    // the rows in run order; a single worker keeps it in this process.
    m_workers = static_cast<int>(base::machineCores());
    m_workerExecutable = QCoreApplication::applicationFilePath().toStdString();
    m_runner = [this](const automation::SeriesOptions& given) {
        // A copy, so the seed set here does not change the caller's options; a set m_seed
        // overrides the seed given.
        automation::SeriesOptions options = given;
        if (m_seed) options.seed = m_seed;
        const std::string project = model::CurrentProjectRecord.ProjectFile.utf8();
        // workerCount derives the number actually used from m_workers, which setWorkers can
        // change.
        const int workers = automation::workerCount(m_workers);
        // One worker, or an unsaved project with no file for the workers to open, runs the series
        // in this process.
        if (workers <= 1 || project.empty())
            return automation::runStochasticSeries(m_main.runContext(), m_main.runHost(), options);
        // The threads each worker may use are derived from the worker count.
        const std::uint32_t threads = base::threadsPerProcess(0, static_cast<std::uint32_t>(workers));
        return automation::runStochasticSeriesInWorkers(
            m_main.runContext(), m_main.runHost(), options, workers,
            automation::seriesWorkerArgs(std::filesystem::absolute(project).string(), options.runCount, threads),
            m_workerExecutable);
    };
    // DateTime differences are in days, hence the factor 86400 below: a difference of 0.001 day is
    // 86.4 s.
    m_clock = [] { return base::now(); };
    // A run of the main window (or of another window) disables Run here too.
    m_main.addRunCommand(RunBitBtn);
}

void TCV_RunStochasticForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TCV_RunStochasticForm::closeEvent(QCloseEvent* event) {
    // Setting StopRun before the close lets a running series end after the run under way.
    FormClose();
    QDialog::closeEvent(event);
}

void TCV_RunStochasticForm::FormShow() {
    ProgressBar1->setValue(0);
    IteOutFileNameLabel->setText(QStringLiteral("Writing to file IterationOutput.txt"));
    InterruptBitBtn->setEnabled(false);
    // Resetting RunNumber keeps the first timer tick from showing a count from an earlier series.
    model::RunNumber = 0;
    const automation::SeriesProgressTexts idle = automation::idleProgressTexts();
    ElapsedTimeLabel->setText(toQ(idle.elapsed));
    // idleProgressTexts must supply a remaining text, since it is dereferenced without a check.
    RemainingTimeLabel->setText(toQ(*idle.remaining));
    PerformedRunsLabel->setText(toQ(idle.performed));
}

void TCV_RunStochasticForm::FormClose() { model::StopRun = true; }

void TCV_RunStochasticForm::WhatToPlotBitBtnClick() {
    if (m_showWhatToPlot) m_showWhatToPlot();
}

void TCV_RunStochasticForm::InterruptBitBtnClick() { model::StopRun = true; }

void TCV_RunStochasticForm::CloseBitBtnClick() { close(); }

// While running, only Interrupt is enabled; Run, What to plot and Close return with the end of the
// series.
void TCV_RunStochasticForm::setRunning(bool running) {
    RunBitBtn->setEnabled(!running);
    WhatToPlotBitBtn->setEnabled(!running);
    CloseBitBtn->setEnabled(!running);
    InterruptBitBtn->setEnabled(running);
}

void TCV_RunStochasticForm::Timer1Timer() {
    // Seconds since Run started, from the day-based clock difference times 86400.
    const double elapsed = (m_clock() - m_startTime) * 86400.0;
    const automation::SeriesProgressTexts t =
        automation::seriesProgressTexts(elapsed, model::RunNumber, model::RunCount);
    ElapsedTimeLabel->setText(toQ(t.elapsed));
    // Without an estimate, the previous remaining text stays shown.
    if (t.remaining) RemainingTimeLabel->setText(toQ(*t.remaining));
    PerformedRunsLabel->setText(toQ(t.performed));
}

void TCV_RunStochasticForm::RunBitBtnClick() {
    automation::SeriesOptions options;
    options.runCount = SpinEdit1->value();
    // Iteration output is always written, matching the file name shown on the form.
    options.writeIterationOutput = true;
    // The callbacks capture this local and options by reference; this works because the runner
    // calls them before it returns.
    bool started = false;
    // The bar follows the runs written.
    options.onProgress = [this](int written, int) {
        // Clamped to the bar's range: with a maximum of 100, a count of 120 shows 100 and a
        // negative count shows 0.
        ProgressBar1->setValue(std::clamp(written, 0, ProgressBar1->maximum()));
    };
    // The window's state changes only once the points passed their checks.
    options.onStart = [&] {
        started = true;
        m_startTime = m_clock();
        ProgressBar1->setValue(0);
        model::RunCount = options.runCount;
        ProgressBar1->setMaximum(options.runCount);
        Timer1->start();
        setRunning(true);
    };
    // Another run command under way: this one does not start.
    automation::SeriesResult result;
    m_main.runGuarded([&] { result = m_runner(options); });
    // When onStart never ran, either because the guard refused or because the points failed their
    // checks, the window was never switched to running and nothing needs resetting.
    if (!started) return;
    // A last tick shows the final counts before the timer stops.
    Timer1Timer();
    Timer1->stop();
    // The runs performed are those the file keeps.
    PerformedRunsLabel->setText(toQ(automation::seriesProgressTexts(0, static_cast<std::uint32_t>(
                                                                           std::max(0, result.performed)),
                                                                       0)
                                        .performed));
    setRunning(false);
    // RunNumber goes back to 0, as after FormShow, so a later series starts its counts from
    // nothing.
    model::RunNumber = 0;
    const double elapsed = (m_clock() - m_startTime) * 86400.0;
    ElapsedTimeLabel->setText(toQ(automation::seriesProgressTexts(elapsed, 0, 0).elapsed));
    // At the end, the remaining-time label gets the fixed end text rather than an estimate.
    RemainingTimeLabel->setText(toQ(automation::remainingAtEndText()));
    // The bar ends at the share of the runs written: full after a whole series.
    ProgressBar1->setValue(std::clamp(result.performed, 0, ProgressBar1->maximum()));
    // The main window also reports the end of the series with its elapsed seconds.
    m_main.showSeriesEnd(elapsed);
    // A stopped series says what its file keeps.
    if (!result.complete) m_main.runHost().inform(automation::seriesEndedEarlyMessage(result, 1, options.runCount));
}

} // namespace corvane::ui
