// The ventilation window's commands that start Brisko, watch for its output
// and load it back: "Run selected nets", "Run selected output files", the
// polling timer, "Get Brisko output" and "Write an air flow file".
#include <QApplication>
#include <QLocale>
#include <QProcess>
#include <QSignalBlocker>
#include <QTime>
#include <filesystem>

#include "base/Errors.h"
#include "base/Numbers.h"
#include "model/Globals.h"
#include "project/ProjectFiles.h"
#include "ui/platform/QtText.h"
#include "ventilation/AirFlowFile.h"
#include "ventilation/BriskoReadBack.h"
#include "ventilation/NodeVents.h"
#include "ventilation/forms/BriskoForm.h"

namespace corvane::ui {

namespace {

// Starts Brisko as a detached process; no handle is kept.
class DetachedLauncher final : public ventilation::BriskoLauncher {
public:
    // Reports success as whatever QProcess::startDetached returns and always leaves `error` at 0.
    // No process handle is kept, so the exit of Brisko is never seen here; its results are found
    // only by the polling timer looking for output files.
    bool start(const ventilation::BriskoLaunch& launch, int& error) override {
        error = 0;
        QStringList arguments;
        for (const std::string& a : launch.arguments) arguments << toQ(a);
        return QProcess::startDetached(toQ(launch.program), arguments, toQ(launch.workingDir));
    }
};

// The current time in the system locale's long format. It is handed over as a function
// (ctx.timeText, WriteCVairFlowFile) so that each stamp takes the time at the moment it is
// written.
std::string longTime() { return fromQ(QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat)); }

} // namespace

// The form owns the launcher. startContext lends only the raw pointer, so a replaced launcher must
// not be in use by a running call.
void TCV_BriskoForm::setLauncher(std::unique_ptr<ventilation::BriskoLauncher> launcher) {
    m_launcher = std::move(launcher);
}

// Installs the defaults: a DetachedLauncher and the library's statFile. A setLauncher or
// setStatFile made before this runs would be overwritten, so replacements must come after it.
void TCV_BriskoForm::connectRunCommands() {
    m_launcher = std::make_unique<DetachedLauncher>();
    m_stat = ventilation::statFile;
    // A lambda is used because BKrunBitBtnClick takes a sender; the button passes itself.
    connect(BKrunBitBtn, &QPushButton::clicked, this, [this] { BKrunBitBtnClick(BKrunBitBtn); });
    connect(RunSelectedOutputFilesBitBtn, &QPushButton::clicked, this,
            &TCV_BriskoForm::RunSelectedOutputFilesBitBtnClick);
    connect(Timer1, &QTimer::timeout, this, &TCV_BriskoForm::Timer1Timer);
    connect(GetBKoutputBitBtn, &QPushButton::clicked, this, &TCV_BriskoForm::GetBKoutputBitBtnClick);
    connect(WriteCVairFlowFileBitBtn, &QPushButton::clicked, this, &TCV_BriskoForm::WriteCVairFlowFileBitBtnClick);
}

// Built anew on each call, so the bash and log choices and the decimal separator are read as they
// stand at that moment.
ventilation::BriskoStartContext TCV_BriskoForm::startContext() const {
    ventilation::BriskoStartContext ctx;
    ctx.launcher = m_launcher.get();
    ctx.sink = m_sink;
    ctx.bash = UseBashCheckBox->isChecked();
    ctx.log = LogBriskoOutputCheckBox->isChecked();
    ctx.sep = base::decimalSeparator();
    ctx.timeText = longTime;
    ctx.stat = m_stat;
    return ctx;
}

// The timer is started only when it is idle, so a running countdown is not reset. A report with
// timerOn false stops it.
void TCV_BriskoForm::showRunReport(const ventilation::BriskoRunReport& report) {
    for (const std::string& line : report.memoLines) Memo1->appendPlainText(toQ(line));
    if (report.timerOn && !Timer1->isActive()) Timer1->start();
    if (!report.timerOn) Timer1->stop();
    if (report.outputsArrived) UpdateOutputList(this);
}

void TCV_BriskoForm::BKrunBitBtnClick(const QObject* Sender) {
    ventilation::BriskoRunRequest request;
    request.selected = selectedNets();
    request.fromStep = FromTimeSpinEdit->value();
    request.toStep = ToTimeSpinEdit->value();
    // The library calls this with its own choice of nets. That choice is written into the list
    // before ExportNetBitBtnClick reads it. Example: selected {true,false} with three items
    // selects item 0 and clears items 1 and 2, since items beyond the vector count as unselected.
    request.exportNets = [this, Sender](const std::vector<bool>& selected) {
        // The nets without flow are deselected in the list before the export reads it.
        {
            // Signals are blocked so the selection changes do not fire the list's click handlers.
            const QSignalBlocker block(AirFlowNetsListBox);
            for (int i = 0; i < AirFlowNetsListBox->count(); ++i)
                AirFlowNetsListBox->item(i)->setSelected(static_cast<std::size_t>(i) < selected.size() &&
                                                         selected[static_cast<std::size_t>(i)]);
        }
        ExportNetBitBtnClick(Sender);
    };
    ventilation::BriskoRunReport report;
    // The pending count is taken before the run. If the run queued anything, the timer is kept on
    // even when the report says off.
    const std::size_t before = ventilation::BriskoPending.BriskoPendingCount();
    guarded([&] { ventilation::BKrunBitBtnClick(request, ventilation::BriskoPending, startContext(), report); });
    {
        // Puts back the user's selection, which the export callback may have changed.
        const QSignalBlocker block(AirFlowNetsListBox);
        for (int i = 0; i < AirFlowNetsListBox->count(); ++i)
            AirFlowNetsListBox->item(i)->setSelected(static_cast<std::size_t>(i) < request.selected.size() &&
                                                     request.selected[static_cast<std::size_t>(i)]);
    }
    report.timerOn = report.timerOn || ventilation::BriskoPending.BriskoPendingCount() > before ||
                     Timer1->isActive();
    showRunReport(report);
}

void TCV_BriskoForm::RunSelectedOutputFilesBitBtnClick() {
    std::vector<std::string> items;
    for (int i = 0; i < BKinListBox->count(); ++i)
        if (BKinListBox->item(i)->isSelected()) items.push_back(fromQ(BKinListBox->item(i)->text()));
    ventilation::BriskoRunReport report;
    guarded([&] {
        ventilation::RunSelectedOutputFilesBitBtnClick(items, ventilation::BriskoPending, startContext(), report);
    });
    // A timer that is already polling for earlier runs keeps running.
    report.timerOn = report.timerOn || Timer1->isActive();
    showRunReport(report);
}

void TCV_BriskoForm::Timer1Timer() {
    ventilation::BriskoRunReport report;
    const bool ok = guarded(
        [&] { ventilation::Timer1Timer(ventilation::BriskoPending, startContext(), report); });
    // After a failed step the report may be partial. Polling then continues exactly while some
    // expected output has not arrived.
    if (!ok) report.timerOn = !ventilation::BriskoPending.allReceived();
    showRunReport(report);
}

void TCV_BriskoForm::GetBKoutputBitBtnClick() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string folder = model::ProjectSetupRecord.BKOutputDir.utf8();
    std::vector<std::string> paths;
    for (int i = 0; i < BKoutListBox->count(); ++i) {
        QListWidgetItem* item = BKoutListBox->item(i);
        if (!item->isSelected()) continue;
        // Each selected name is joined to BKOutputDir and then deselected, so a second click does
        // not load it again.
        paths.push_back((std::filesystem::path(folder) / fromQ(item->text())).string());
        item->setSelected(false);
    }
    ventilation::BriskoLoadOptions options;
    options.asTimeSteps = LoadAsTimeVarCheckBox->isChecked();
    options.downScale = DownScaleCheckBox->isChecked();
    options.downScaleText = fromQ(DownScaleEdit->text());
    options.sep = base::decimalSeparator();
    ventilation::BriskoLoadResult result;
    guarded([&] { result = ventilation::GetBKoutput(paths, options, *m_sink); });
    for (const std::string& line : result.memo2) Memo2->appendPlainText(toQ(line));
    // The optional fields change the controls only when GetBKoutput set them.
    if (result.doScaling) DownScaleCheckBox->setChecked(*result.doScaling);
    if (result.scale) DownScaleEdit->setText(toQ(base::formatShortest(*result.scale)));
    QApplication::restoreOverrideCursor();
}

void TCV_BriskoForm::WriteCVairFlowFileBitBtnClick() {
    // Without loaded pipe air-flow data, the user is told so before any dialog opens.
    if (model::PipeLoadedPar.empty()) {
        m_sink->inform(ventilation::kNoAirFlowDataMessage);
        return;
    }
    const auto& r = model::ProjectSetupRecord;
    // The save dialog starts in the folder of the network file.
    const std::string folder = std::filesystem::path(r.NetworkFileName.utf8()).parent_path().string();
    const auto chosen = m_saveChooser(folder, "Save a pipe air flow file",
                                      ventilation::proposedAirFlowFileName(project::currentProjectFile()),
                                      "Pipe air flow data (*.txt)|*.TXT");
    if (!chosen) return;
    std::string path = *chosen;
    // A name without an extension gets ".txt", e.g. "flows" becomes "flows.txt"; "flows.dat" is
    // kept as given.
    if (std::filesystem::path(path).extension().empty()) path += ".txt";
    // The project's own air-flow text is written again (the round trip with
    // Brisko); every other file of the project is refused.
    if (project::refuseOwnFile(path, *m_sink, project::WrittenAgain::AirFlowText)) return;
    try {
        Memo2->appendPlainText(toQ(ventilation::WriteCVairFlowFile(path, base::decimalSeparator(),
                                                                   model::ParSetRecord.IniHours, longTime)));
    } catch (const ventilation::VentInputError& e) {
        m_sink->inform(e.what());
    } catch (const std::exception& e) {
        m_sink->error(e.what());
    }
}

} // namespace corvane::ui
