// The main window's flow path (page A's "From pipe", "To pipe" and the search
// button, the callout marks along the path, the pipe-name file, the picks on
// the path chart and in the dosing list) and its file commands (a hydraulic
// calculation saved and loaded, the parameter text file, "Save modifications
// before run", the profile data file), with the guard that keeps them from
// acting while a run lets window messages through.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "map/MapState.h"
#include "map/PathChart.h"
#include "map/PickState.h"
#include "map/PipeNameIndex.h"
#include "map/ProfileFile.h"
#include "model/Globals.h"
#include "model/ParameterTable.h"
#include "project/MainCommands.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "project/forms/BuildInputForm.h"
#include "ui/main/MainForm.h"
#include "ui/platform/Chart.h"
#include "ui/platform/PathLabel.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WaitCursor.h"

namespace corvane::ui {

namespace {

// Unpacks a packed colour with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; for
// example 0xFF8000 gives (255, 128, 0). The shift binds tighter than the mask, so each byte is
// shifted down before it is masked.
QColor colourOf(map::Rgb c) { return QColor(static_cast<int>(c >> 16 & 0xff), static_cast<int>(c >> 8 & 0xff), static_cast<int>(c & 0xff)); }

// The pipe of the selected row of the pipe list, or nothing.
std::optional<std::int32_t> selectedPipe(const QListWidget* list) {
    // currentRow is -1 when no row is selected, and the range check then returns nothing.
    const int row = list->currentRow();
    // The list's rows are read as positions in PipeNameIndexList, so the list box must show its
    // entries in the same order.
    if (row < 0 || static_cast<std::size_t>(row) >= map::PipeNameIndexList.size()) return std::nullopt;
    const auto pipe = map::entryPipeIndex(map::PipeNameIndexList[static_cast<std::size_t>(row)]);
    // Checked against PipeLayout here so that every caller may index PipeLayout with the result
    // directly.
    if (!pipe || *pipe < 0 || static_cast<std::size_t>(*pipe) >= model::PipeLayout.size()) return std::nullopt;
    return static_cast<std::int32_t>(*pipe);
}

} // namespace

std::optional<std::int32_t> TCV_MainForm::selectedListPipe() const { return selectedPipe(PipeListBox); }

namespace {

// Runs `f`, telling a file error through `sink`.
template <class F>
void reportingFileErrors(base::MessageSink& sink, F&& f) {
    // Only std::exception and its subclasses are caught, and the sink gets their what() text;
    // anything else propagates.
    try {
        f();
    } catch (const std::exception& e) {
        sink.error(e.what());
    }
}

} // namespace

// The searches draw on the map's MarkPipesSeries and title both charts.
class TCV_MainForm::PathDisplay : public editing::SearchDisplay {
public:
    // Holds a reference to the form and is created by the form in searchDisplay, so it must not be
    // used after the form is gone.
    explicit PathDisplay(TCV_MainForm& form) : m_form(form) {}
    void clearMarkedPipes() override { m_form.MarkPipesSeries->clear(); }
    void addMarkedPipe(std::int32_t pipe, map::Rgb colour) override {
        // A pipe outside PipeLayout is skipped without a message.
        if (pipe < 0 || static_cast<std::size_t>(pipe) >= model::PipeLayout.size()) return;
        const model::PipeLayoutType& l = model::PipeLayout[static_cast<std::size_t>(pipe)];
        // The arrow runs from the pipe's upstream end to its downstream end, with an empty label.
        m_form.MarkPipesSeries->addArrow(l.UpX, l.UpY, l.DwX, l.DwY, {}, colourOf(colour));
    }
    // Both charts get the same title; forgetFlowPath and the same-pipe reset clear only Chart2's.
    void setChartTitles(const std::string& title) override {
        m_form.Chart1->setTitle(toQ(title));
        m_form.Chart2->setTitle(toQ(title));
    }

private:
    TCV_MainForm& m_form;
};

editing::SearchDisplay& TCV_MainForm::searchDisplay() {
    // Created on first use and then reused, so the search always receives the same display object.
    if (!m_pathDisplay) m_pathDisplay = std::make_unique<PathDisplay>(*this);
    return *m_pathDisplay;
}

// ---- Controls ----------------------------------------------------------------------------

void TCV_MainForm::buildPathControls(QWidget* page) {
    // qobject_cast gives null when the page has no layout or a layout of another kind; the widgets
    // are still parented to the page, but the row is added to no layout.
    auto* grid = qobject_cast<QGridLayout*>(page->layout());
    auto button = [page](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, page);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    // The pipe names are of any length: they never widen the page.
    auto label = [page](const char* name, const QString& text) {
        auto* l = new PathLabel(text, page);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    FromPipeBitBtn = button("FromPipeBitBtn", QStringLiteral("From pipe"));
    // The trailing space is there because the pick handlers append the pipe name to this text.
    FromPipeLabel = label("FromPipeLabel", QStringLiteral("From pipe "));
    ToPipeBitBtn = button("ToPipeBitBtn", QStringLiteral("To pipe"));
    ToPIpeLabel = label("ToPIpeLabel", QStringLiteral("To pipe "));
    FromToPipeCalcSpeedButton = button("FromToPipeCalcSpeedButton", QStringLiteral("Show path"));
    ShowNodesProfileCheckBox = new QCheckBox(QStringLiteral("Show nodes for profile"), page);
    ShowNodesProfileCheckBox->setObjectName(QStringLiteral("ShowNodesProfileCheckBox"));
    SpeedButton10 = button("SpeedButton10", QStringLiteral("Colour"));
    auto* row = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{FromPipeBitBtn, FromPipeLabel, ToPipeBitBtn, ToPIpeLabel,
                                                      FromToPipeCalcSpeedButton, ShowNodesProfileCheckBox,
                                                      SpeedButton10})
        row->addWidget(w);
    // The stretch keeps the controls packed to the left.
    row->addStretch(1);
    if (grid)
        grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
}

void TCV_MainForm::connectPathControls() {
    connect(FromPipeBitBtn, &QPushButton::clicked, this, &TCV_MainForm::FromPipeBitBtnClick);
    connect(ToPipeBitBtn, &QPushButton::clicked, this, &TCV_MainForm::ToPipeBitBtnClick);
    // The lambda passes the button itself as Sender.
    connect(FromToPipeCalcSpeedButton, &QPushButton::clicked, this,
            [this] { FromToPipeCalcSpeedButtonClick(FromToPipeCalcSpeedButton); });
    // Toggling the check box reruns the pipe-list click with the check box as Sender.
    connect(ShowNodesProfileCheckBox, &QCheckBox::clicked, this, [this] { PipeListBoxClick(ShowNodesProfileCheckBox); });
    connect(SpeedButton10, &QPushButton::clicked, this, &TCV_MainForm::SpeedButton10Click);
    connect(Plotflowpathtofile1, &QAction::triggered, this, &TCV_MainForm::Plotflowpathtofile1Click);
    connect(Plotpipeprofiletofile1, &QAction::triggered, this, &TCV_MainForm::Plotpipeprofiletofile1Click);
    // The handler reads the list's current row, not the clicked item.
    connect(DosePipeListBox, &QListWidget::itemClicked, this, [this] { DosePipeListBoxClick(DosePipeListBox); });
    connect(Chart1, &Chart::doubleClicked, this, [this](QPointF pixel) {
        // The bottom wall is tested first, and the first hit wins; either hit goes to the same
        // handler with the point index, which is read back on the bottom wall, so point k of both
        // walls must stand for the same path step.
        for (LineSeries* wall : {PipeWallBottomSeries, PipeWallTopSeries})
            if (const auto point = Chart1->hitTest(*wall, pixel)) {
                PipeWallBottomSeriesDblClick(wall, *point);
                return;
            }
    });
    connect(Saveahydrauliccalculation1, &QAction::triggered, this, &TCV_MainForm::Saveahydrauliccalculation1Click);
    connect(Loadahydrauliccalculation1, &QAction::triggered, this, &TCV_MainForm::Loadahydrauliccalculation1Click);
    connect(ExportparamtersToINIfile, &QAction::triggered, this, &TCV_MainForm::ExportparamtersToINIfileClick);
    connect(ImportparametersFromINIfile, &QAction::triggered, this, &TCV_MainForm::ImportparametersFromINIfileClick);
    connect(SavePoPnBitBtn, &QPushButton::clicked, this, &TCV_MainForm::SavePoPnBitBtnClick);
    // Enabled here unconditionally.
    SavePoPnBitBtn->setEnabled(true);
    // Sets the path commands from whatever the path globals hold at start-up.
    enableFlowPathCommands();
}

// ---- The flow path ---------------------------------------------------------------------

void TCV_MainForm::forgetFlowPath() {
    map::FlowPath.clear();
    map::FlowPathShown = false;
    map::FlowPathSummaryPending = false;
    // -1 marks an end that is not chosen; the search button acts only when both ends are 0 or
    // more.
    map::FlowPathFromPipe = map::FlowPathToPipe = -1;
    FromPipeLabel->setText(QStringLiteral("From pipe "));
    ToPIpeLabel->setText(QStringLiteral("To pipe "));
    // The map's title names the path's end nodes: it goes with the path.
    Chart2->setTitle(QString());
    enableFlowPathCommands();
}

void TCV_MainForm::enableFlowPathCommands() {
    // Only a path found and shown is written: after a failed or cancelled
    // search FlowPath holds a partial walk.
    setCommandEnabled(Plotflowpathtofile1, map::FlowPathShown && !map::FlowPath.empty());
    setCommandEnabled(Writeflowpathdatatotextfile1, map::FlowPathShown && !map::FlowPath.empty());
}

void TCV_MainForm::FromPipeBitBtnClick() {
    // With no valid selection nothing changes, and the label keeps its old text.
    const auto pipe = selectedPipe(PipeListBox);
    if (!pipe) return;
    map::FlowPathFromPipe = *pipe;
    FromPipeLabel->setText(QStringLiteral("From pipe ") + toQ(model::PipeLayout[static_cast<std::size_t>(*pipe)].PipeName.utf8()));
}

void TCV_MainForm::ToPipeBitBtnClick() {
    const auto pipe = selectedPipe(PipeListBox);
    if (!pipe) return;
    map::FlowPathToPipe = *pipe;
    ToPIpeLabel->setText(QStringLiteral("To pipe ") + toQ(model::PipeLayout[static_cast<std::size_t>(*pipe)].PipeName.utf8()));
    // Different ends keep the choice.
    if (map::FlowPathToPipe != map::FlowPathFromPipe) return;
    // The same pipe at both ends: the choice starts again.
    MarkPipesSeries->clear();
    // FlowPath itself is left as it is, but with FlowPathShown false the write commands are
    // disabled.
    map::FlowPathShown = false;
    FromPipeLabel->setText(QStringLiteral("From pipe "));
    ToPIpeLabel->setText(QStringLiteral("To pipe "));
    map::FlowPathFromPipe = map::FlowPathToPipe = -1;
    Chart2->setTitle(QString());
    enableFlowPathCommands();
}

void TCV_MainForm::FromToPipeCalcSpeedButtonClick(const QObject* Sender) {
    // Cleared in every case; when the search runs, showCalloutMarks draws them again afterwards.
    PipeProfileCalloutsSeries->clear();
    if (map::FlowPathFromPipe >= 0 && map::FlowPathToPipe >= 0) {
        // Emptied first so that the search starts from an empty path.
        map::FlowPath.clear();
        struct FirstBranch : editing::ForkChooser {
            // The fallback chooser takes branch 0 at every fork; it lives only for this call and
            // is used only when no m_forkChooser is set.
            std::optional<std::size_t> chooseBranch(const std::vector<std::int32_t>&) override { return 0; }
        } firstBranch;
        editing::FindPathWayAll(searchDisplay(), m_forkChooser ? *m_forkChooser : firstBranch, *m_sink);
        // The summary is marked pending only when the search marked the path as shown.
        if (map::FlowPathShown) map::FlowPathSummaryPending = true;
        PipeListBoxClick(Sender);
        showCalloutMarks();
    }
    enableFlowPathCommands();
}

void TCV_MainForm::showCalloutMarks() {
    PipeProfileCalloutsSeries->clear();
    for (const map::CalloutMark& m : map::pathCalloutMarks(map::FlowPath, NodeCalloutsShown, DosingShown))
        PipeProfileCalloutsSeries->addPoint(m.x, 0, toQ(m.label));
    // On the top axis, so that the marks' x values line up with the path chart's horizontal scale.
    PipeProfileCalloutsSeries->setHorizontalAxis(HorizontalAxis::Top);
    PipeProfileCalloutsSeries->setLabelsVisible(true);
}

void TCV_MainForm::Plotflowpathtofile1Click() {
    project::FileDialogRequest request;
    request.filter = map::kPathNamesFileFilter;
    request.title = map::kPathNamesFileTitle;
    // The dialog is shown before the data is checked, so with no path the user picks a name and
    // nothing is written.
    const auto chosen = m_chooser->chooseFileToSave(request);
    if (!chosen || AllFlowQualitySeries->isEmpty() || map::FlowPath.empty()) return;
    const std::string path = map::textFileName(*chosen);
    // When refuseOwnFile says so, the command stops before anything is written.
    if (project::refuseOwnFile(path, *m_sink)) return;
    reportingFileErrors(*m_sink, [&] {
        // The whole text is built first and then written in one atomic write, with
        // LinkAtName::Follow; a failure reaches the user through the sink.
        base::writeFileAtomic(path, map::pathNamesFileText(map::FlowPath), base::LinkAtName::Follow);
    });
}

void TCV_MainForm::PipeWallBottomSeriesDblClick(const QObject* Sender, int ValueIndex) {
    // The label of the bottom wall's point, also when the top wall was clicked;
    // the single-pipe chart's points carry none.
    if (ValueIndex < 0 || ValueIndex >= PipeWallBottomSeries->count()) return;
    bool ok = false;
    // The label is the position in FlowPath; for example label "4" picks FlowPath[4].
    const int k = PipeWallBottomSeries->label(ValueIndex).toInt(&ok);
    if (!ok || k < 0 || static_cast<std::size_t>(k) >= map::FlowPath.size()) return;
    // The smoothing tool receives the path position k, not the pipe index.
    if (map::SmoothMode && m_toolHooks.smoothPipePicked) m_toolHooks.smoothPipePicked(k);
    // Set before the focus call, which receives only Sender.
    map::PickedPipe = map::FlowPath[static_cast<std::size_t>(k)];
    FocusClickedPipeSBClick(Sender);
}

void TCV_MainForm::DosePipeListBoxClick(const QObject* Sender) {
    const int row = DosePipeListBox->currentRow();
    // DosedPipeIndexes is parallel to the list's rows.
    if (row < 0 || static_cast<std::size_t>(row) >= DosedPipeIndexes.size()) return;
    const std::uint32_t pipe = DosedPipeIndexes[static_cast<std::size_t>(row)];
    if (pipe >= model::PipeLayout.size()) return;
    DosePipeLabel->setText(toQ(model::PipeLayout[pipe].PipeName.utf8()));
    // SelectedPipe takes the pipe's ID, while PickedPipe takes its position in PipeLayout.
    map::SelectedPipe = model::PipeLayout[pipe].PipeID;
    map::PickedPipe = static_cast<std::int32_t>(pipe);
    try {
        FocusClickedPipeSBClick(Sender);
    } catch (const std::exception&) {
        // The view of the picked pipe is a convenience; a failure changes nothing else.
    }
}

void TCV_MainForm::SpeedButton10Click() {
    chooseLayerColour(map::ProfileNodeColour, true);
}

// ---- File commands -----------------------------------------------------------------------

void TCV_MainForm::Saveahydrauliccalculation1Click() {
    project::FileDialogRequest request;
    request.filter = project::kSaveHydraulicsFilter;
    request.title = project::kSaveHydraulicsTitle;
    const auto chosen = m_chooser->chooseFileToSave(request);
    if (!chosen) return;
    // The busy cursor is set only after the dialog closes and is restored when this method
    // returns.
    WaitCursor busy;
    reportingFileErrors(*m_sink, [&] { project::saveHydraulicCalculation(*chosen); });
}

void TCV_MainForm::Loadahydrauliccalculation1Click() {
    project::FileDialogRequest request;
    request.filter = project::kLoadHydraulicsFilter;
    request.title = project::kLoadHydraulicsTitle;
    const auto chosen = m_chooser->chooseFileToOpen(request);
    if (!chosen) return;
    // Loading reports its own errors through the sink; an empty label leaves HydNameLabel as it
    // was.
    const std::string label = project::loadHydraulicCalculation(*chosen, *m_sink);
    if (!label.empty()) HydNameLabel->setText(toQ(label));
}

void TCV_MainForm::setIniFileCommands(IniFileCommands commands) {
    m_iniCommands = std::move(commands);
    for (QAction* a : {ExportparamtersToINIfile, ImportparametersFromINIfile}) {
        // Both actions are listed in m_builtCommands only when both functions are present; a
        // single missing one removes both.
        if (m_iniCommands.exportTo && m_iniCommands.importFrom)
            m_builtCommands.insert(a);
        else
            m_builtCommands.erase(a);
        // Enabled in every case; each handler returns at once when its own function is empty.
        setCommandEnabled(a, true);
    }
}

void TCV_MainForm::ExportparamtersToINIfileClick() {
    if (!m_iniCommands.exportTo) return;
    project::FileDialogRequest request;
    request.filter = m_iniCommands.saveFilter;
    request.title = m_iniCommands.saveTitle;
    const auto chosen = m_chooser->chooseFileToSave(request);
    if (chosen) m_iniCommands.exportTo(*chosen, *m_sink);
}

void TCV_MainForm::ImportparametersFromINIfileClick() {
    if (!m_iniCommands.importFrom) return;
    project::FileDialogRequest request;
    request.filter = m_iniCommands.loadFilter;
    request.title = m_iniCommands.loadTitle;
    const auto chosen = m_chooser->chooseFileToOpen(request);
    if (chosen) m_iniCommands.importFrom(*chosen, *m_sink);
}

void TCV_MainForm::SavePoPnBitBtnClick() {
    WaitCursor busy;
    // The cursor shows busy for the whole save, and an exception becomes an error message.
    reportingFileErrors(*m_sink, [] { project::saveModificationsBeforeRun(); });
}

void TCV_MainForm::Plotpipeprofiletofile1Click() {
    project::FileDialogRequest request;
    request.filter = map::kProfileFileFilter;
    request.title = map::kProfileFileTitle;
    const auto chosen = m_chooser->chooseFileToSave(request);
    // Unlike the path-names command, this one needs only the chart's values, not a stored
    // FlowPath.
    if (!chosen || AllFlowQualitySeries->isEmpty()) return;
    const std::string path = map::textFileName(*chosen);
    if (project::refuseOwnFile(path, *m_sink)) return;
    map::ProfileChart chart;
    // The file takes the chart as drawn: its title, the left axis title and the x and y of every
    // point of the three series.
    chart.title = fromQ(Chart1->title());
    chart.axisTitle = fromQ(Chart1->leftAxis().title());
    const auto pointsOf = [](const ChartSeries* s) {
        std::vector<map::ChartPoint> out;
        for (int i = 0; i < s->count(); ++i) out.push_back({s->x(i), s->y(i)});
        return out;
    };
    chart.values = pointsOf(AllFlowQualitySeries);
    chart.bottom = pointsOf(PipeWallBottomSeries);
    chart.top = pointsOf(PipeWallTopSeries);
    const int dx = model::parameterIndex("defaultdx");
    // parameterIndex gives a negative value when "defaultdx" is absent, and 0.0 is written
    // instead.
    const double defaultDx = dx >= 0 ? model::ParSetRecord.Entries[static_cast<std::size_t>(dx)].Mean : 0.0;
    reportingFileErrors(*m_sink, [&] {
        // The current decimal separator is handed to the text builder for the numbers it writes.
        base::writeFileAtomic(path, map::profileFileText(chart, defaultDx, base::decimalSeparator()),
                              base::LinkAtName::Follow);
    });
}

// ---- Runs ------------------------------------------------------------------------------

std::vector<QObject*> TCV_MainForm::commandsLockedByRun() const {
    std::vector<QObject*> commands;
    // QPointer becomes null when its object is destroyed, so commands registered elsewhere and
    // deleted since are skipped.
    for (const QPointer<QObject>& c : m_runCommandsElsewhere)
        if (c) commands.push_back(c);
    // Exit1 is in the list, so the menu exit is locked during a run; closing the window itself
    // goes through closeEvent.
    for (QObject* c : std::initializer_list<QObject*>{RunBitBtn,
            RunModelOnce,
            Exit1,
            Buildinputfile1,
            Saveahydrauliccalculation1,
            Loadahydrauliccalculation1,
            ExportparamtersToINIfile,
            ImportparametersFromINIfile,
            SavePoPnBitBtn,
            Resetallgraphs1,
            FromToPipeCalcSpeedButton})
        commands.push_back(c);
    return commands;
}

void TCV_MainForm::closeEvent(QCloseEvent* event) {
    if (m_running) {
        // A close that is already waiting for the run to stop is ignored.
        if (m_closeAfterRun) {
            event->ignore();
            return;
        }
        // A series of runs is stopped only when the user says so: the runs
        // under way are lost, the file keeps the whole runs finished before.
        if (model::RunCount > 1 &&
            m_sink->message(base::MsgKind::Confirmation, kStopSeriesAndExitQuestion, base::kMbYes | base::kMbNo,
                            base::kMbNo) != base::kMbYes) {
            event->ignore();
            return;
        }
        // The run stops at its next look at the flag; the window closes after it.
        model::RunAborted = true;
        m_closeAfterRun = true;
        // The first close is ignored even when it is confirmed; m_closeAfterRun lets the window
        // close once the run ends.
        event->ignore();
        return;
    }
    // Edits of the network that live only in memory end with the program.
    enableExportOfEdits();
    // A refusal keeps the window open.
    if (!project::mayDropUnexportedEdits(*m_sink, "exit")) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace corvane::ui
