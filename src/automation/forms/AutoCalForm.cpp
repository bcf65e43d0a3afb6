/*
 * Builds and drives the non-modal automatic calibration dialog: a grid of calibration targets with
 * two tick columns beside it, three radio groups of choices, a list of the current parameter
 * values and the command buttons. The widgets are a view of m_grid: readControls copies them into
 * it before each command acts, and showGrid copies it back after a command changes it, so the
 * automation functions that load, save, import and export targets only ever see m_grid.
 * AutoCalBitBtnClick loads what the run needs, saves and resolves the targets, and hands the run
 * context, the host and the dialog itself (as engine::AutoCalView) to engine::AutoCal.
 * m_calibrating refuses a second start while one runs, and a CalibrationLock disables the editing
 * commands for that time.
 */
#include "automation/forms/AutoCalForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "automation/SeriesOutput.h"
#include "base/DateTime.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "engine/quality/RunCommands.h"
#include "model/Globals.h"
#include "project/BuilderUi.h"
#include "project/OwnFiles.h"
#include "project/ProjectFiles.h"
#include "project/forms/BuildInputForm.h"
#include "ui/main/MainForm.h"
#include "ui/platform/NamedWidget.h"
#include "ui/platform/QtText.h"
#include "ui/platform/TickColumn.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

// The shared instance declared extern in the header; it starts null.
TCV_AutoCalForm* CV_AutoCalForm = nullptr;

namespace {

constexpr int kRowHeight = 24; // a row of the grid, its grid line included
// The decimals with which ParameterListBox shows each parameter.
constexpr std::array<int, engine::kCalibratedParameterCount> kListDecimals{3, 3, 3, 3, 3, 3, 3, 3, 6,
                                                                          6, 6, 3, 0, 3, 3, 3, 3};

// A named push button; the tooltip is set only when a hint is given.
QPushButton* button(QWidget* parent, const char* name, const char* caption, const char* hint = nullptr) {
    auto* b = named(new QPushButton(QString::fromUtf8(caption), parent), name);
    if (hint) b->setToolTip(QString::fromUtf8(hint));
    return b;
}

QLabel* label(QWidget* parent, const char* name, const char* caption) {
    return named(new QLabel(QString::fromUtf8(caption), parent), name);
}

// Button ids follow the order of items and are what itemIndex returns; items fill rows of
// `columns` each, so six items with 6 columns make one row and three items with 1 column make one
// column. The button group is parented to the box, which is how itemIndex and setItemIndex find
// it. items must not be empty, since button 0 is dereferenced below.
QGroupBox* radioGroup(QWidget* parent, const char* name, const char* caption, std::initializer_list<const char*> items,
                      int columns, QButtonGroup*& buttons) {
    auto* g = named(new QGroupBox(QString::fromUtf8(caption), parent), name);
    auto* layout = new QGridLayout(g);
    buttons = new QButtonGroup(g);
    int i = 0;
    for (const char* item : items) {
        auto* r = new QRadioButton(QString::fromUtf8(item), g);
        buttons->addButton(r, i);
        layout->addWidget(r, i / columns, i % columns);
        ++i;
    }
    // A choice is made from the start, so checkedId is not -1 before the user picks.
    buttons->button(0)->setChecked(true);
    return g;
}

// A tick column beside the grid: one tick a row, level with the row and
// scrolled with the grid.
QListWidget* checkList(QWidget* parent, const char* name, QTableView* grid) {
    auto* l = named(new TickColumn(parent), name);
    l->setFixedWidth(45);
    l->followTable(grid);
    return l;
}

// Rebuilds the list from nothing, one checkable item per grid row, its text the zero-based row
// index and its tick taken from `ticked` on that row; clearing first drops items for rows the grid
// no longer has. rows must not exceed grid.rowCount().
void fillCheckList(QListWidget* list, std::size_t rows, bool (*ticked)(const automation::CalGridRow&),
                   const automation::CalTargetGrid& grid) {
    list->clear();
    for (std::size_t i = 0; i < rows; ++i) {
        auto* item = new QListWidgetItem(QString::number(static_cast<qulonglong>(i)), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked(grid.row(i)) ? Qt::Checked : Qt::Unchecked);
    }
}

// A row with no item in the list (the list shorter than the grid) counts as unticked.
bool isTicked(const QListWidget* list, std::size_t i) {
    const QListWidgetItem* item = list->item(static_cast<int>(i));
    return item && item->checkState() == Qt::Checked;
}

// Disables the dialog's commands while a calibration runs; "Stop simulation"
// stays usable.
class CalibrationLock {
public:
    // Each widget's enabled state is recorded before it is disabled, so the destructor gives back
    // what was there: a widget already disabled stays disabled.
    explicit CalibrationLock(std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets) {
            m_widgets.emplace_back(w, w->isEnabled());
            w->setEnabled(false);
        }
    }
    // Runs at the end of the block that holds the lock, also when that block leaves through a
    // caught exception.
    ~CalibrationLock() {
        for (auto& [w, enabled] : m_widgets) w->setEnabled(enabled);
    }
    // A copy would restore the same widgets a second time.
    CalibrationLock(const CalibrationLock&) = delete;
    CalibrationLock& operator=(const CalibrationLock&) = delete;

private:
    std::vector<std::pair<QWidget*, bool>> m_widgets;
};

} // namespace

// Without a sink the main window's message sink is used, so mainForm must then be non-null; a null
// chooser is resolved later, in chooser().
TCV_AutoCalForm::TCV_AutoCalForm(TCV_MainForm* mainForm, base::MessageSink* sink, FileChooser* chooser,
                                 QWidget* parent)
    : QDialog(parent), m_main(mainForm), m_sink(sink ? sink : &mainForm->messageSink()), m_chooser(chooser) {
    setObjectName(QStringLiteral("CV_AutoCalForm"));
    setWindowTitle(QStringLiteral("Automatic calibration"));
    keepOnScreen(this);
    setModal(false);
    resize(1432, 659);
    // showGrid fills the widgets from m_grid, so it must follow buildControls.
    buildControls();
    showGrid();
    // "Run model once" rebuilds the arrows of the map as a run does.
    if (m_main) m_main->addMapTrigger(TCV_MainForm::MapTrigger::ArrowHeads, RunModelOnceBitBtn);
}

// The window is split into the tick columns and grid on the left (stretch 3) and the choices and
// commands on the right (stretch 2).
void TCV_AutoCalForm::buildControls() {
    auto* root = new QHBoxLayout(this);

    // The tick columns and the grid.
    auto* left = new QGridLayout;
    TimePassedLabel = label(this, "TimePassedLabel", "Include in simu- lations");
    TimePassedLabel->setWordWrap(true);
    UpDwLabel = label(this, "UpDwLabel", "Upstr or dwstr end");
    UpDwLabel->setWordWrap(true);
    // Created with no rows; showGrid sets the row count from m_grid.
    DataStringGrid = named(new QTableWidget(0, automation::kCalGridColumnCount, this), "DataStringGrid");
    QStringList headings;
    for (const std::string_view h : automation::kCalGridHeadings) headings << toQ(std::string(h));
    DataStringGrid->setHorizontalHeaderLabels(headings);
    DataStringGrid->verticalHeader()->setVisible(false);
    // The tick columns follow the grid, so their ticks stand level with the rows at this height.
    DataStringGrid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Made after the grid, which they are tied to.
    IncludedCheckListBox = checkList(this, "IncludedCheckListBox", DataStringGrid);
    UpDwCheckListBox = checkList(this, "UpDwCheckListBox", DataStringGrid);
    // Every column gets 55 pixels first; the first three are then widened or narrowed, column 0
    // being the fixed column that showGrid makes read-only.
    for (int c = 0; c < automation::kCalGridColumnCount; ++c) DataStringGrid->setColumnWidth(c, 55);
    DataStringGrid->setColumnWidth(0, 25);
    DataStringGrid->setColumnWidth(1, 120);
    DataStringGrid->setColumnWidth(2, 120);
    // The captions over the tick columns; the columns stand in the grid's
    // row of the layout, as high as the grid, and show their ticks level
    // with its rows.
    left->addWidget(TimePassedLabel, 0, 0, Qt::AlignBottom);
    left->addWidget(UpDwLabel, 0, 1, Qt::AlignBottom);
    left->addWidget(IncludedCheckListBox, 1, 0);
    left->addWidget(UpDwCheckListBox, 1, 1);
    left->addWidget(DataStringGrid, 1, 2);
    left->setRowStretch(1, 1);
    root->addLayout(left, 3);

    // The choices, the errors and the commands.
    auto* right = new QVBoxLayout;
    LoadTargetsBitBtn = button(this, "LoadTargetsBitBtn", "Load calibration targets");
    // The target group's ids 0 to 5 become choices.whatToTarget through readControls.
    RadioGroup2 = radioGroup(this, "RadioGroup2", "Target one of the following parameters:",
                             {"Tot. sulfide", "Dis. sulfide", "H2S gas", "pH ", "Cor.depth-mean", "Cor.depth-max"}, 6,
                             m_groups[1]);
    // One caption per calibrated parameter, in the order of kCalibratedParameters, so a button's
    // id is the parameter index that calibratedValue and setCalibratedValue take.
    std::vector<std::string> captions;
    for (const auto& p : engine::kCalibratedParameters) captions.emplace_back(p.caption);
    {
        // Built here rather than with radioGroup to get zero spacing and 18-pixel buttons, the
        // same height as ParameterListBox's items, so each value stands level with its parameter.
        RadioGroup1 = named(new QGroupBox(QStringLiteral("Modify a parameter"), this), "RadioGroup1");
        auto* layout = new QVBoxLayout(RadioGroup1);
        layout->setSpacing(0);
        m_groups[0] = new QButtonGroup(RadioGroup1);
        for (std::size_t i = 0; i < captions.size(); ++i) {
            auto* r = new QRadioButton(toQ(captions[i]), RadioGroup1);
            r->setFixedHeight(18);
            m_groups[0]->addButton(r, static_cast<int>(i));
            layout->addWidget(r);
        }
        m_groups[0]->button(0)->setChecked(true);
    }
    ParameterListBox = named(new QListWidget(this), "ParameterListBox");
    ParameterListBox->setFrameShape(QFrame::NoFrame);
    ParameterListBox->setUniformItemSizes(true);
    // Hidden; its slot is called from code to refresh the parameter list and the errors.
    SpeedButton1 = button(this, "SpeedButton1", "");
    SpeedButton1->setVisible(false);
    SelectPipeBitBtn = button(this, "SelectPipeBitBtn", "Select pipe");
    Label4 = label(this, "Label4", "Mean squared error:");
    MSEerrorLabel = label(this, "MSEerrorLabel", "0");
    NoItLabel = label(this, "NoItLabel", "Iteration runs");
    Label3 = label(this, "Label3", "Absolute error on mean:");
    AbsoluteErrorLabel = label(this, "AbsoluteErrorLabel", "0");
    Label5 = label(this, "Label5", "(positive is over-estimation)");
    RadioGroup3 = radioGroup(this, "RadioGroup3", "Calibration method",
                             {"Minimize mean square error, weighted values",
                              "Minimize mean square error, absolut values", "Minimize absolute error on mean"},
                             1, m_groups[2]);
    Label2 = label(this, "Label2", "Exponent of mean distance when minimizing mean square error");
    // The exponent is kept as text; readControls stores the raw string in choices.exponentText
    // without checking it.
    CalExponentEdit = named(new QLineEdit(QStringLiteral("2"), this), "CalExponentEdit");
    ResetParamBitBtn = button(this, "ResetParamBitBtn", "Reset a parameter",
                              "Resets the simulation parameter, e.g. kH2S and so on");
    SaveCalDataBitBtn = button(this, "SaveCalDataBitBtn", "Save without run",
                               "Saves the calibration data from this form to file. Cannot be undone");
    ClearBitBtn = button(this, "ClearBitBtn", "Clear all data");
    RunModelOnceBitBtn = button(this, "RunModelOnceBitBtn", "Run model once",
                                "Saves the calibration data from this form to file. Cannot be undone");
    AbortBitBtn = button(this, "AbortBitBtn", "Stop simulation");
    AutoCalBitBtn = button(this, "AutoCalBitBtn", "Auto calibrate",
                           "Starts autocalibration. Saves the info from this page (like \"save cal. data\" does)");
    AddRowBitBtn = button(this, "AddRowBitBtn", "Add a new row");
    SaveDataBitBtn = button(this, "SaveDataBitBtn", "Save calibration");

    // Laid out to fit a screen 768 pixels high: the errors and the exponent
    // of the method stand beside the method.
    right->setSpacing(4);
    right->addWidget(LoadTargetsBitBtn);
    right->addWidget(RadioGroup2);
    auto* parameters = new QHBoxLayout;
    parameters->addWidget(RadioGroup1);
    parameters->addWidget(ParameterListBox);
    right->addLayout(parameters);
    auto* errors = new QGridLayout;
    errors->addWidget(Label4, 0, 0);
    errors->addWidget(MSEerrorLabel, 0, 1);
    errors->addWidget(NoItLabel, 0, 2);
    errors->addWidget(Label3, 1, 0);
    errors->addWidget(AbsoluteErrorLabel, 1, 1);
    errors->addWidget(Label5, 1, 2);
    Label2->setWordWrap(true);
    auto* errorsAndExponent = new QVBoxLayout;
    errorsAndExponent->addLayout(errors);
    errorsAndExponent->addWidget(Label2);
    errorsAndExponent->addWidget(CalExponentEdit);
    errorsAndExponent->addStretch(1);
    auto* method = new QHBoxLayout;
    method->addLayout(errorsAndExponent, 1);
    method->addWidget(RadioGroup3);
    right->addLayout(method);
    auto* commands = new QGridLayout;
    // Placed three to a row: button i goes to row i/3, column i%3, so AbortBitBtn (i = 8) lands in
    // row 2, column 2 and the hidden SpeedButton1 (i = 9) alone in row 3.
    const std::array<QPushButton*, 10> buttons{SelectPipeBitBtn, AddRowBitBtn,    ClearBitBtn,        SaveCalDataBitBtn,
                                               SaveDataBitBtn,   ResetParamBitBtn, RunModelOnceBitBtn, AutoCalBitBtn,
                                               AbortBitBtn,      SpeedButton1};
    for (std::size_t i = 0; i < buttons.size(); ++i)
        commands->addWidget(buttons[i], static_cast<int>(i / 3), static_cast<int>(i % 3));
    right->addLayout(commands);
    root->addLayout(right, 2);

    connect(LoadTargetsBitBtn, &QPushButton::clicked, this, &TCV_AutoCalForm::LoadTargetsBitBtnClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &TCV_AutoCalForm::SpeedButton1Click);
    connect(SelectPipeBitBtn, &QPushButton::clicked, this, &TCV_AutoCalForm::SelectPipeBitBtnClick);
    connect(ResetParamBitBtn, &QPushButton::clicked, this, &TCV_AutoCalForm::ResetParamBitBtnClick);
    connect(SaveCalDataBitBtn, &QPushButton::clicked, this, &TCV_AutoCalForm::SaveCalDataBitBtnClick);
    // These two slots take the sender, which changes what they do, so a lambda passes the button
    // itself rather than the clicked flag.
    connect(ClearBitBtn, &QPushButton::clicked, this, [this] { ClearBitBtnClick(ClearBitBtn); });
    connect(RunModelOnceBitBtn, &QPushButton::clicked, this, &TCV_AutoCalForm::RunModelOnceBitBtnClick);
    connect(AbortBitBtn, &QPushButton::clicked, this, &TCV_AutoCalForm::AbortBitBtnClick);
    connect(AutoCalBitBtn, &QPushButton::clicked, this, [this] { AutoCalBitBtnClick(AutoCalBitBtn); });
    connect(AddRowBitBtn, &QPushButton::clicked, this, &TCV_AutoCalForm::AddRowBitBtnClick);
    connect(SaveDataBitBtn, &QPushButton::clicked, this, &TCV_AutoCalForm::SaveDataBitBtnClick);
}

// ---- The grid and the controls ---------------------------------------------------

int TCV_AutoCalForm::itemIndex(const QGroupBox* group) const {
    // Finds the button group whose parent is the given box and returns its checked id; -1 when
    // nothing is checked or the box holds none of the three groups.
    for (std::size_t g = 0; g < m_groups.size(); ++g)
        if (m_groups[g]->parent() == group) return m_groups[g]->checkedId();
    return -1;
}

// An id with no button leaves the current choice as it was.
void TCV_AutoCalForm::setItemIndex(QGroupBox* group, int item) {
    for (QButtonGroup* buttons : m_groups)
        if (buttons->parent() == group)
            if (QAbstractButton* b = buttons->button(item)) b->setChecked(true);
}

// Columns start at 1: the fixed column 0 is never read back. A missing cell becomes an empty
// string.
void TCV_AutoCalForm::readControls() {
    for (std::size_t i = 0; i < m_grid.rowCount(); ++i) {
        automation::CalGridRow& row = m_grid.row(i);
        for (int c = 1; c < automation::kCalGridColumnCount; ++c) {
            const QTableWidgetItem* item = DataStringGrid->item(static_cast<int>(i), c);
            row.cells[static_cast<std::size_t>(c)] = item ? fromQ(item->text()) : std::string();
        }
        row.include = isTicked(IncludedCheckListBox, i);
        row.upstream = isTicked(UpDwCheckListBox, i);
    }
    m_grid.choices.whatToCal = itemIndex(RadioGroup1);
    m_grid.choices.whatToTarget = itemIndex(RadioGroup2);
    m_grid.choices.fittingMethod = itemIndex(RadioGroup3);
    m_grid.choices.exponentText = fromQ(CalExponentEdit->text());
    // Stored one-based, with 0 for no current row: widget row -1 gives 0, widget row 0 gives 1,
    // the numbering setGridCell takes.
    m_grid.currentRow = static_cast<std::size_t>(DataStringGrid->currentRow() + 1);
}

// The current row is taken before setRowCount, which can move it when rows are removed, and put
// back only when it still exists.
void TCV_AutoCalForm::showGrid() {
    const auto rows = static_cast<int>(m_grid.rowCount());
    const int current = DataStringGrid->currentRow();
    DataStringGrid->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < automation::kCalGridColumnCount; ++c) {
            const std::string& text = m_grid.row(static_cast<std::size_t>(r)).cells[static_cast<std::size_t>(c)];
            QTableWidgetItem* item = DataStringGrid->item(r, c);
            // Items are made once per cell and reused; column 0's items are enabled but neither
            // editable nor selectable.
            if (!item) {
                item = new QTableWidgetItem;
                if (c == 0) item->setFlags(Qt::ItemIsEnabled); // the fixed column
                DataStringGrid->setItem(r, c, item);
            }
            item->setText(toQ(text));
        }
    if (current >= 0 && current < rows) DataStringGrid->setCurrentCell(current, 1);
    // The tick columns are rebuilt from the rows, so ticks made in the widgets but not yet read
    // into m_grid are lost; commands call readControls first for that reason.
    fillCheckList(IncludedCheckListBox, m_grid.rowCount(), [](const automation::CalGridRow& r) { return r.include; },
                  m_grid);
    fillCheckList(UpDwCheckListBox, m_grid.rowCount(), [](const automation::CalGridRow& r) { return r.upstream; },
                  m_grid);
    setItemIndex(RadioGroup1, m_grid.choices.whatToCal);
    setItemIndex(RadioGroup2, m_grid.choices.whatToTarget);
    setItemIndex(RadioGroup3, m_grid.choices.fittingMethod);
    CalExponentEdit->setText(toQ(m_grid.choices.exponentText));
}

// Empty when the project names no target file.
std::string TCV_AutoCalForm::targetFile() const { return model::ProjectSetupRecord.AutoCalFile.utf8(); }

// The chooser given at construction, else the main window's.
FileChooser& TCV_AutoCalForm::chooser() { return m_chooser ? *m_chooser : m_main->fileChooser(); }

// ---- Showing ------------------------------------------------------------------------------

void TCV_AutoCalForm::showEvent(QShowEvent* event) {
    // The base handler runs first; errors of FormShow go to the sink, since an exception must not
    // leave a Qt event handler.
    QDialog::showEvent(event);
    try {
        FormShow();
    } catch (const std::exception& e) {
        m_sink->error(e.what());
    }
}

// Does nothing during a calibration, so a new showing neither reloads the grid under the run nor
// replaces the saved values.
void TCV_AutoCalForm::FormShow() {
    if (m_calibrating) return;
    // The controls are read first so that a failed or skipped load leaves the grid as the user
    // left it.
    readControls();
    // Without a converted network the project names no target file yet.
    if (!targetFile().empty() && automation::loadCalTargets(m_grid, targetFile(), *m_sink)) showGrid();
    // Takes a fresh snapshot of every parameter on each showing; ResetParamBitBtnClick restores
    // from it.
    for (std::size_t i = 0; i < AutoCalSavedValues.size(); ++i) AutoCalSavedValues[i] = engine::calibratedValue(i);
    SpeedButton1Click();
}

// ---- The calibration -----------------------------------------------------------------------

void TCV_AutoCalForm::AutoCalBitBtnClick(const QObject* Sender) {
    // Refuses a second start while one is running.
    if (m_calibrating) return;
    m_calibrating = true;
    // A single run when called for RunModelOnceBitBtn; RunModelOnceBitBtnClick has already set
    // AutoCalRunOnce, while a calibration clears it here.
    const bool once = Sender == RunModelOnceBitBtn;
    bool ran = false;
    {
        // AbortBitBtn and ParameterListBox are left out, so the run can be stopped and the values
        // followed.
        CalibrationLock lock({DataStringGrid, IncludedCheckListBox, UpDwCheckListBox, LoadTargetsBitBtn,
                              SelectPipeBitBtn, ResetParamBitBtn, SaveCalDataBitBtn, ClearBitBtn, RunModelOnceBitBtn,
                              AutoCalBitBtn, AddRowBitBtn, SaveDataBitBtn, RadioGroup1, RadioGroup2, RadioGroup3,
                              CalExponentEdit});
        if (!once) model::AutoCalRunOnce = false;
        model::RunNumber = 0;
        engine::EngineHost& host = m_main->runHost();
        try {
            // Changes to the parameters that were not saved are dropped.
            model::ParSetRecord =
                base::readSingleRecord<model::ParSetRecordT>(project::projectParameterFile());
            engine::InitialiseRun(m_main->runContext());
            // The network is loaded only when it is not already; flow and dosing only when the
            // flow is not loaded and nothing aborted, dosing after the flow.
            if (!model::NetworkLoaded) project::Loadconvertednetwork(host, host);
            if (!model::RunAborted && !model::FlowLoaded) {
                project::Loadconvertedflow(host, host);
                if (!model::RunAborted) project::LoadConvertedDosing(host);
            }
            readControls();
            // The targets must be saved before they are resolved; a failed save or an aborted load
            // ends here without a run.
            if (!model::RunAborted && automation::SaveToAutCalFile(m_grid, targetFile(), *m_sink)) {
                const bool any = engine::ResolveCalTargets(*m_sink);
                // Rows whose pipe is not in the network are unticked.
                for (std::size_t i = 0; i < m_grid.rowCount() && i < model::CalTargets.size(); ++i) {
                    m_grid.row(i).include = static_cast<bool>(model::CalTargets[i].TargetInclude);
                    if (QListWidgetItem* item = IncludedCheckListBox->item(static_cast<int>(i)))
                        item->setCheckState(m_grid.row(i).include ? Qt::Checked : Qt::Unchecked);
                }
                if (any) {
                    host.RunStartTime = base::now();
                    m_main->TimePassedLabel->setText(QStringLiteral("Time passed: 0"));
                    SpeedButton1Click();
                    engine::AutoCalOptions options;
                    options.maxRuns = maxRuns;
                    options.writeFlowVariationOutput = [](int tryNo) { automation::WriteFlowVarOutFile(tryNo); };
                    // Only Stopped, RunLimit and NoPointToRun count as a run; any other outcome
                    // leaves ran false, so the main window is not refreshed.
                    const engine::AutoCalOutcome outcome = engine::AutoCal(m_main->runContext(), host, *this, options);
                    ran = outcome == engine::AutoCalOutcome::Stopped || outcome == engine::AutoCalOutcome::RunLimit ||
                          outcome == engine::AutoCalOutcome::NoPointToRun;
                    // The simulated values the calibration wrote reach the records and the file.
                    readControls();
                    automation::SaveToAutCalFile(m_grid, targetFile(), *m_sink);
                }
            }
        } catch (const std::exception& e) {
            m_sink->error(e.what());
            ran = false;
        }
    }
    // Cleared only after the lock is gone, so a new start cannot overlap the restore.
    m_calibrating = false;
    // Only a single run that ran and was not aborted refreshes the main window; a calibration
    // leaves it as it is.
    if (!once || !ran || model::RunAborted) return;
    // The main window brought up to date as after its own run.
    m_main->ZeroGraphs();
    m_main->emptyPipeList();
    m_main->fillPipeList(0);
    m_main->PipeListBoxClick(RunModelOnceBitBtn);
    m_main->ShowGraphThings(RunModelOnceBitBtn);
}

void TCV_AutoCalForm::RunModelOnceBitBtnClick() {
    if (m_calibrating) return;
    model::AutoCalRunOnce = true;
    AutoCalBitBtnClick(RunModelOnceBitBtn);
}

// Only raises the shared RunAborted flag; it stops nothing by itself.
void TCV_AutoCalForm::AbortBitBtnClick() { model::RunAborted = true; }

// Restores the chosen parameter to its value from the last showing and writes the parameter file;
// an index outside the snapshot does nothing, and a file error is reported while the restored
// value stays in memory.
void TCV_AutoCalForm::ResetParamBitBtnClick() {
    const int item = itemIndex(RadioGroup1);
    if (item < 0 || static_cast<std::size_t>(item) >= AutoCalSavedValues.size()) return;
    engine::setCalibratedValue(static_cast<std::size_t>(item), AutoCalSavedValues[static_cast<std::size_t>(item)]);
    try {
        project::writeParameterFile();
    } catch (const base::FileError& e) {
        m_sink->error(e.what());
    }
    SpeedButton1Click();
}

// Lists each parameter 15 wide with its own decimals and the locale's separator.
void TCV_AutoCalForm::SpeedButton1Click() {
    const char sep = base::decimalSeparator();
    ParameterListBox->clear();
    for (std::size_t i = 0; i < engine::kCalibratedParameterCount; ++i) {
        auto* item = new QListWidgetItem(toQ(base::formatF(engine::calibratedValue(i), 15, kListDecimals[i], sep)),
                                         ParameterListBox);
        item->setSizeHint(QSize(80, 18));
    }
    // With no included targets the errors are left as they were, which also avoids dividing by
    // zero.
    if (model::CalTargetsIncluded == 0) return;
    const double n = model::CalTargetsIncluded;
    // The errors shown are per included target: AutoCalErrors[1] of 12.0 with 4 targets shows
    // 3.000000.
    MSEerrorLabel->setText(toQ(base::formatF(model::AutoCalErrors[1] / n, 15, 6, sep)));
    AbsoluteErrorLabel->setText(toQ(base::formatF(model::AutoCalMeanError / n, 15, 6, sep)));
}

// row is one-based: row 1 is widget row 0, and row 0 or a row past the end is ignored. The widget
// is updated only when its cell already has an item.
void TCV_AutoCalForm::setGridCell(int column, int row, const std::string& text) {
    if (row < 1 || static_cast<std::size_t>(row) > m_grid.rowCount()) return;
    m_grid.setCell(column, static_cast<std::size_t>(row), text);
    if (QTableWidgetItem* item = DataStringGrid->item(row - 1, column)) item->setText(toQ(text));
}

void TCV_AutoCalForm::setIterationText(const std::string& text) { NoItLabel->setText(toQ(text)); }

// Does nothing until a progress callback has been set.
void TCV_AutoCalForm::setStochasticProgress(int position) {
    if (stochasticProgress) stochasticProgress(position);
}

void TCV_AutoCalForm::setStochasticProgressBar(QProgressBar* bar) {
    // The QPointer is captured by value, so once the bar is destroyed the callback skips it
    // instead of touching a dead widget.
    stochasticProgress = [held = QPointer<QProgressBar>(bar)](int position) {
        // A value outside the range would leave the bar where it was.
        if (held) held->setValue(std::clamp(position, held->minimum(), held->maximum()));
    };
}

// ---- The target commands ---------------------------------------------------------------------

void TCV_AutoCalForm::SaveCalDataBitBtnClick() {
    readControls();
    automation::SaveToAutCalFile(m_grid, targetFile(), *m_sink);
}

// The grid is shown again only when a row was added.
void TCV_AutoCalForm::AddRowBitBtnClick() {
    readControls();
    if (automation::addCalTargetRow(m_grid)) showGrid();
}

void TCV_AutoCalForm::SelectPipeBitBtnClick() {
    readControls();
    // The pipe is the current item of the main window's pipe list, taken by its text.
    const QListWidgetItem* selected = m_main->PipeListBox->currentItem();
    if (!selected) return; // no pipe selected: nothing changes
    automation::selectCalTargetPipe(m_grid, fromQ(selected->text()));
    showGrid();
}

void TCV_AutoCalForm::ClearBitBtnClick(const QObject* Sender) {
    readControls();
    // The last argument is true only when the clear came from ClearBitBtn itself; the grid is
    // redrawn only when the clear reports a change.
    if (automation::clearCalTargets(m_grid, targetFile(), *m_sink, Sender == ClearBitBtn)) showGrid();
}

void TCV_AutoCalForm::SaveDataBitBtnClick() {
    readControls();
    project::FileDialogRequest request;
    request.filter = "Save a autocalibration data file (*.txt)|*.txt";
    request.title = "Save a autocalibration data file";
    const std::optional<std::string> name = chooser().chooseFileToSave(request);
    if (!name) return;
    // The chosen name is passed through calExportFileName, and refuseOwnFile stops the export when
    // the result is one of the project's own files.
    const std::string path = automation::calExportFileName(*name);
    if (project::refuseOwnFile(path, *m_sink)) return;
    automation::exportCalTargets(m_grid, path, *m_sink);
}

void TCV_AutoCalForm::LoadTargetsBitBtnClick() {
    readControls();
    project::FileDialogRequest request;
    request.filter = "Load a autocalibration data file (*.txt)|*.txt";
    request.title = "Load a autocalibration data file";
    const std::optional<std::string> name = chooser().chooseFileToOpen(request);
    if (!name) return;
    // The import gets the project's target file as well; the grid is redrawn only when it
    // succeeds.
    if (automation::importCalTargets(m_grid, *name, targetFile(), *m_sink)) showGrid();
}

} // namespace corvane::ui
