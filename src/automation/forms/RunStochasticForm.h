#pragma once
// TCV_RunStochasticForm ("Run stochastic simulation"): starts a stochastic
// series of complete runs and shows its progress once a second. Not modal;
// it stays usable while the series runs, so that Interrupt (and any closing
// of the window) can end the series after the run under way.
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "automation/StochasticSeries.h"
#include "base/DateTime.h"

namespace corvane::ui {

class TCV_MainForm;
class TCV_StoOutputForm;
class TCV_FlowVarOutputForm;

// "What to plot" of the project's mode, shown modeless: the stochastic output
// points in steady mode; in flow-variation mode the flow-variation points,
// captioned "Stochastic flow variation output".
void showOutputPointWindow(TCV_StoOutputForm& steady, TCV_FlowVarOutputForm& flowVariation);

class TCV_RunStochasticForm : public QDialog {
    Q_OBJECT
public:
    // `showWhatToPlot` shows the output-point window of the project's mode.
    TCV_RunStochasticForm(TCV_MainForm& mainForm, std::function<void()> showWhatToPlot, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QLabel* PerformedRunsLabel = nullptr;
    QLabel* ElapsedTimeLabel = nullptr;
    QLabel* RemainingTimeLabel = nullptr;
    QLabel* IteOutFileNameLabel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* WhatToPlotBitBtn = nullptr;
    QPushButton* RunBitBtn = nullptr;
    QPushButton* InterruptBitBtn = nullptr;
    QPushButton* CloseBitBtn = nullptr;
    QTimer* Timer1 = nullptr;

    void FormShow();
    void FormClose();
    void WhatToPlotBitBtnClick();
    void RunBitBtnClick();
    void Timer1Timer();
    void InterruptBitBtnClick();
    void CloseBitBtnClick();

    // Who runs the series (default: the run command on the main window's
    // run context and host) and the clock the labels read (default: now).
    using SeriesRunner = std::function<automation::SeriesResult(const automation::SeriesOptions&)>;
    void setSeriesRunner(SeriesRunner runner) { m_runner = std::move(runner); }
    void setClock(std::function<base::DateTime()> clock) { m_clock = std::move(clock); }
    // The worker processes the default runner spreads a series over (at
    // most the cores and what the free memory holds; 1 runs it in this
    // process), and the executable they run in its worker mode (default:
    // this program).
    void setWorkers(int workers) { m_workers = workers; }
    void setWorkerExecutable(std::string executable) { m_workerExecutable = std::move(executable); }
    // The series seed of the default runner (none: the clock).
    void setSeed(std::optional<std::uint64_t> seed) { m_seed = seed; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setRunning(bool running);
    TCV_MainForm& m_main;
    std::function<void()> m_showWhatToPlot;
    SeriesRunner m_runner;
    std::function<base::DateTime()> m_clock;
    base::DateTime m_startTime = 0; // the moment Run started the series
    int m_workers = 1;
    std::string m_workerExecutable;
    std::optional<std::uint64_t> m_seed;
};

} // namespace corvane::ui
