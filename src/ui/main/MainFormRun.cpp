// The main window's run command ("Run once"), its engine host on the window's
// progress bar and labels, and the chart reset before each run.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QCursor>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "automation/SeriesOutput.h"
#include "base/DateTime.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "engine/quality/ResultsCheck.h"
#include "engine/quality/RunCommands.h"
#include "engine/quality/RunDriver.h"
#include "map/MapState.h"
#include "model/Globals.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectDiskWatch.h"
#include "project/ProjectFiles.h"
#include "project/ProjectLock.h"
#include "ui/main/MainForm.h"
#include "ui/main/RunWarningsWindow.h"
#include "ui/platform/QtText.h"

namespace corvane::ui {

// The engine's view of the main window: the progress bar and the two labels
// of the bottom bar, message boxes, the event loop and the menu items that
// need results.
class TCV_MainForm::RunHost : public engine::EngineHost {
public:
    explicit RunHost(TCV_MainForm& form) : m_form(form) {}

    void setProgressVisible(bool visible) override { m_form.ProgressBar1->setVisible(visible); }
    void setProgressPosition(int position) override { m_form.ProgressBar1->setValue(position); }
    int progressMaximum() const override { return m_form.ProgressBar1->maximum(); }
    void setElapsedText(const std::string& text) override { m_form.TimePassedLabel->setText(toQ(text)); }
    void processPendingEvents() override {
        // A command these messages start is another command than the run.
        const project::PendingEventsScope events;
        QCoreApplication::processEvents();
    }
    base::MsgButton message(base::MsgKind kind, const std::string& text, unsigned buttons,
                            base::MsgButton defaultButton) override {
        return m_form.m_sink->message(kind, text, buttons, defaultButton);
    }
    void setMainProgressText(const std::string& text) override { m_form.ProgressLabel->setText(toQ(text)); }
    void setBusyCursor(bool busy) override {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    void flowVariationLoaded(bool) override {}
    void clearResultLayers() override { m_form.ZeroGraphs(); }
    void enableResultCommands() override {
        for (QAction* a : {m_form.Flowbalance, m_form.Writeoutputtotextfile1, m_form.FindlengthsOfCharacteristics,
                           m_form.Runbatchsimulations, m_form.QGISexport1, m_form.CorrosionScenarious})
            m_form.setCommandEnabled(a, true);
        m_form.refreshOutputCommand();
    }
    void enableFlowBalanceAndTextOutput() override {
        for (QAction* a : {m_form.Flowbalance, m_form.Writeoutputtotextfile1}) m_form.setCommandEnabled(a, true);
        m_form.refreshOutputCommand();
    }

private:
    TCV_MainForm& m_form;
};

engine::EngineHost& TCV_MainForm::runHost() {
    if (!m_runHost) m_runHost = std::make_unique<RunHost>(*this);
    return *m_runHost;
}

void TCV_MainForm::ZeroGraphs() {
    resetChartSeries();
    resetMarkerLayers();
}

void TCV_MainForm::RunModelOnceClick() { RunBitBtnClick(RunModelOnce); }

void TCV_MainForm::showSeriesEnd(double seconds) {
    ProgressBar1->setValue(ProgressBar1->maximum());
    TimePassedLabel->setText(toQ(engine::timePassedText(seconds)));
    refreshOutputCommand();
    // Each run of the series cleared the result layers; the last one's results
    // are in memory when it ended without abort.
    if (!engine::resultsAvailable()) return;
    HydNameLabel->setText(toQ(project::hydraulicsCaption()));
    fillPipeList(PipeListBox->currentRow());
    PipeListBoxClick(RunBitBtn);
    ShowGraphThings(RunBitBtn);
    FillDosingOverview();
}

namespace {

// While a run lets window messages through, the commands that would act under
// it are disabled; they get their states back when it ends.
class RunLock {
public:
    explicit RunLock(std::vector<QObject*> commands) {
        for (QObject* c : commands) {
            if (auto* a = qobject_cast<QAction*>(c)) {
                m_actions.emplace_back(a, a->isEnabled());
                a->setEnabled(false);
            } else if (auto* w = qobject_cast<QWidget*>(c)) {
                m_widgets.emplace_back(w, w->isEnabled());
                w->setEnabled(false);
            }
        }
    }
    ~RunLock() {
        for (auto& [a, enabled] : m_actions) a->setEnabled(enabled);
        for (auto& [w, enabled] : m_widgets) w->setEnabled(enabled);
    }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

private:
    std::vector<std::pair<QAction*, bool>> m_actions;
    std::vector<std::pair<QWidget*, bool>> m_widgets;
};

} // namespace

void TCV_MainForm::RunBitBtnClick(const QObject* Sender) {
    runGuarded([&] {
        // The air-flow nets belong to the hydraulics of the run before.
        if (m_toolHooks.clearAirFlowNets) m_toolHooks.clearAirFlowNets();
        runOnce(Sender);
    });
}

bool TCV_MainForm::runGuarded(const std::function<void()>& body) {
    if (m_running) return false;
    {
        m_running = true;
        // The warnings of the run before are not this run's: none stands
        // beside the run while it computes, nor after it when it gives none.
        m_runWarnings->showWarnings({});
        RunLock lock(commandsLockedByRun());
        try {
            body();
        } catch (...) {
            m_running = false;
            throw;
        }
        m_running = false;
    }
    if (m_closeAfterRun) {
        m_closeAfterRun = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
    return true;
}

void TCV_MainForm::runOnce(const QObject* Sender) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    engine::EngineHost& host = runHost();
    host.RunStartTime = base::now();
    TimePassedLabel->setText(QStringLiteral("Time passed: 0"));
    const int rememberedRow = emptyPipeList();
    ZeroGraphs();

    // A run writes the project (the converted flow file, the cache, the
    // project file): over a project another program changed since the window
    // read it, it runs nothing, says so and the project is read again, as
    // every other writer does. This comes before the test of the converted
    // files: those the window's record names may be gone by then (a flow
    // converted under another name), which that test takes for a project
    // not converted yet and passes over without a word.
    if (const std::string projectFile = project::currentProjectFile(); !projectFile.empty()) {
        if (const auto change = project::projectChangeOnDisk(projectFile)) {
            QApplication::restoreOverrideCursor();
            project::readChangedProjectAgain(project::projectChangedMessage(projectFile, *change), *m_sink);
            return;
        }
    }

    // The warnings of the run, listed when the command has shown its results.
    std::vector<std::string> warnings;
    const auto& r = model::ProjectSetupRecord;
    if (base::fileExists(r.NetworkRecordFile.utf8()) && base::fileExists(r.FlowRecordFile.utf8())) {
        model::RunCount = 1;
        bool ran = false;
        try {
            // The project is this run's until it ends: another command on it
            // is refused meanwhile, and one already on it refuses this run.
            const project::CommandLockScope lockScope;
            std::optional<project::ProjectLockGuard> projectLock;
            if (!project::currentProjectFile().empty()) projectLock.emplace(project::currentProjectFile());
            // A flow-variation run writes its output points' time series.
            engine::RunCommandOptions options;
            options.writeFlowVariationOutput = [](int tryNo) { automation::WriteFlowVarOutFile(tryNo); };
            // The list shown afterwards is this run's: the warnings of an
            // earlier run (or series) of the same network are not repeated,
            // and one this run gives again is not taken as said already.
            model::runWarnings().clear();
            ran = engine::RunIt(m_run, host, options);
        } catch (const std::exception& e) {
            // A file the run needs could not be written or read.
            m_sink->error(e.what());
            model::RunAborted = true;
        }
        if (!ran || model::RunAborted) {
            // No results of this project, or only part of them; an abort
            // that came after the last pipe still counts as an abort.
            if (model::RunAborted) model::clearLastRunResults();
            refreshOutputCommand();
            QApplication::restoreOverrideCursor();
            // Another program changed the project since it was read: nothing
            // was run or written, and the project is read again.
            project::reloadChangedProject();
            return;
        }
        // A run that computed its hydraulics keeps them under the project's
        // own names, whatever calculation was loaded before.
        HydNameLabel->setText(toQ(project::hydraulicsCaption()));
        fillPipeList(rememberedRow);
        PipeListBoxClick(Sender);
        const std::size_t count = std::min<std::size_t>(model::RunWarningsCount, model::RunWarnings.size());
        warnings.assign(model::RunWarnings.begin(), model::RunWarnings.begin() + static_cast<std::ptrdiff_t>(count));
    } else {
        const std::string network = r.NetworkFileName.utf8();
        const std::string flow = r.FlowFileName.utf8();
        if (network.empty())
            m_sink->inform("Please chose a network file before running the model");
        else if (!base::fileExists(network))
            m_sink->inform("The network file " + network + " does not exist");
        if (flow.empty())
            m_sink->inform("Please chose a flow file before running the model");
        else if (!base::fileExists(flow))
            m_sink->inform("The flow file " + flow + " does not exist");
    }
    TimePassedLabel->setText(toQ(engine::timePassedText(host.secondsSinceRunStart())));
    ShowGraphThings(Sender);
    QApplication::restoreOverrideCursor();
    for (QAction* a : {Extractpartofnetwork1, Exportmodifiednetwork1, Modifyupstreamflow1, ModifyUpstreamQuality,
                       CorrosionScenarious})
        setCommandEnabled(a, true);
    FillDosingOverview();
    m_runWarnings->showWarnings(warnings);
}

} // namespace corvane::ui
