/*
 * Collects the five inputs to step (temperature, COD, total flow, flow per PE, pH) as a tick plus
 * start, end and increment cells, and pipes picked from the main window, then hands them to
 * automation::planBatch and automation::runBatch. FormShow fills the value labels from the last
 * run's reference values on every show and after each batch. RunBatchBitBtnClick checks for
 * results, builds the plan, opens the lengths form in batch mode to read the intervals, and runs
 * the batch through hooks. The hooks call the main form's run handler, process window messages to
 * pick up TerminateBatch, and show the value now running. m_running stops a second batch from
 * starting while a running one processes window messages.
 */
#include "automation/forms/BatchSimulationForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "automation/forms/FindLengthsForm.h"
#include "automation/forms/FormWidgets.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "engine/quality/ResultsCheck.h"
#include "model/Globals.h"
#include "project/ProjectLock.h"
#include "ui/main/MainForm.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

// Starts null; nothing in this file assigns it.
TCV_BatchSimulationForm* CV_BatchSimulationForm = nullptr;

namespace {

// Captions for grid rows 1 to 5, in the order of box(v) and valueLabel(v): grid row v+1 holds
// input v.
constexpr const char* kRowHeads[5] = {"Wastewater temperature", "Wastewater COD", "Total flow in the network",
                                      "Per capita flow rate", "Wastewater pH"};
// Captions for grid columns 1 to 3; RunBatchBitBtnClick reads column c+1 into cells[c], so start,
// end and increment land in cells 0, 1 and 2.
constexpr const char* kColumnHeads[3] = {"Start value", "End value", "Increments"};

} // namespace

TCV_BatchSimulationForm::TCV_BatchSimulationForm(TCV_MainForm* mainForm, TCV_FindLengthsForm* lengthsForm,
                                                 QWidget* parent)
    : QDialog(parent), m_mainForm(mainForm), m_lengthsForm(lengthsForm) {
    setObjectName(QStringLiteral("CV_BatchSimulationForm"));
    setWindowTitle(QStringLiteral("Run a batch of simulations"));
    keepOnScreen(this);
    setModal(false);
    resize(768, 432);
    auto* layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("What to run batch simulations with"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* boxes = new QGridLayout(GroupBox1);
    // Each box is parented to the group box and named, so it can be found by object name.
    const auto check = [&](const char* name, const QString& text) {
        auto* c = new QCheckBox(text, GroupBox1);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    wwTempCheckBox = check("wwTempCheckBox", QStringLiteral("Temperature of the wastewater  [°C]"));
    wwCODCheckBox = check("wwCODCheckBox", QStringLiteral("COD of the wastewater [mg/L]"));
    wwFlowCheckBox = check("wwFlowCheckBox", QStringLiteral("Total flow in the network [m3/s]"));
    wwPECheckBox = check("wwPECheckBox", QStringLiteral("Flow per COD-PE (one PE is 120 gCOD/m3/d) [m3/PE]"));
    wwpHCheckBox = check("wwpHCheckBox", QStringLiteral("Wastewater pH at upstr boundaries [-]"));
    NowSimTempLabel = makeNamedLabel("NowSimTempLabel", QString(), GroupBox1);
    NowSimCODLabel = makeNamedLabel("NowSimCODLabel", QString(), GroupBox1);
    NowSimFlowLabel = makeNamedLabel("NowSimFlowLabel", QString(), GroupBox1);
    NowSimPELabel = makeNamedLabel("NowSimPELabel", QString(), GroupBox1);
    NowSimpHLabel = makeNamedLabel("NowSimpHLabel", QString(), GroupBox1);
    // Row v of the group's grid pairs input v's check box with its current-value label; box() and
    // valueLabel() hold five entries, so kBatchInputCount must not exceed five.
    for (int v = 0; v < automation::kBatchInputCount; ++v) {
        boxes->addWidget(box(v), v, 0);
        boxes->addWidget(valueLabel(v), v, 1);
    }
    PEnumberLabel = makeNamedLabel("PEnumberLabel", QString(), GroupBox1);
    // The person-equivalent label spans both columns on the row below the last input.
    boxes->addWidget(PEnumberLabel, automation::kBatchInputCount, 0, 1, 2);
    layout->addWidget(GroupBox1);
    // Row 0 and column 0 are headings, leaving a 5 by 3 block of cells for start, end and
    // increment.
    StringGrid1 = new QTableWidget(6, 4, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem();
            // Heading cells are read-only; only the value block can be typed into.
            if (r == 0 || c == 0) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            StringGrid1->setItem(r, c, item);
        }
    layout->addWidget(StringGrid1);
    auto* pipes = new QHBoxLayout();
    PipeToShowListBox = new QListWidget(this);
    PipeToShowListBox->setObjectName(QStringLiteral("PipeToShowListBox"));
    AddPipeToListBitBtn = makeNamedButton("AddPipeToListBitBtn", QStringLiteral("Add pipe to list"), this);
    ClearPipeListBitBtn = makeNamedButton("ClearPipeListBitBtn", QStringLiteral("Clear pipe list"), this);
    pipes->addWidget(PipeToShowListBox);
    pipes->addWidget(AddPipeToListBitBtn);
    pipes->addWidget(ClearPipeListBitBtn);
    layout->addLayout(pipes);
    auto* buttons = new QHBoxLayout();
    RunBatchBitBtn = makeNamedButton("RunBatchBitBtn", QStringLiteral("Run batch simulations"), this);
    BitBtn1 = makeNamedButton("BitBtn1", QStringLiteral("Terminate simulations"), this);
    buttons->addWidget(RunBatchBitBtn);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);

    connect(AddPipeToListBitBtn, &QPushButton::clicked, this, &TCV_BatchSimulationForm::AddPipeToListBitBtnClick);
    connect(ClearPipeListBitBtn, &QPushButton::clicked, this, &TCV_BatchSimulationForm::ClearPipeListBitBtnClick);
    connect(RunBatchBitBtn, &QPushButton::clicked, this, &TCV_BatchSimulationForm::RunBatchBitBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TCV_BatchSimulationForm::BitBtn1Click);
    // FormCreate must run after the items above exist, because it calls setText on item(r, 0) and
    // item(0, c).
    FormCreate();
}

// Maps input index 0 to 4 to its check box, in the same order as kRowHeads.
QCheckBox* TCV_BatchSimulationForm::box(int v) const {
    const std::array<QCheckBox*, 5> all = {wwTempCheckBox, wwCODCheckBox, wwFlowCheckBox, wwPECheckBox, wwpHCheckBox};
    return all[static_cast<std::size_t>(v)];
}

QLabel* TCV_BatchSimulationForm::valueLabel(int v) const {
    const std::array<QLabel*, 5> all = {NowSimTempLabel, NowSimCODLabel, NowSimFlowLabel, NowSimPELabel,
                                        NowSimpHLabel};
    return all[static_cast<std::size_t>(v)];
}

void TCV_BatchSimulationForm::FormCreate() {
    StringGrid1->setColumnWidth(0, 200);
    // The width is 8 plus the four column widths, e.g. 8 + 200 + 3 × 100 = 508 if the other
    // columns are 100 wide.
    int width = 8;
    for (int c = 0; c < 4; ++c) width += StringGrid1->columnWidth(c);
    StringGrid1->setFixedWidth(width);
    for (int r = 1; r <= 5; ++r) StringGrid1->item(r, 0)->setText(QString::fromLatin1(kRowHeads[r - 1]));
    for (int c = 1; c <= 3; ++c) StringGrid1->item(0, c)->setText(QString::fromLatin1(kColumnHeads[c - 1]));
}

// FormShow runs on every show, so the labels follow the latest run.
void TCV_BatchSimulationForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TCV_BatchSimulationForm::FormShow() {
    // The labels are formatted from the reference of the last run, with the locale's decimal
    // separator.
    const automation::BatchReference ref = automation::batchReference();
    const auto labels = automation::batchReferenceLabels(ref, ref.T0, ref.pH0, base::decimalSeparator());
    NowSimTempLabel->setText(toQ(labels.temperature));
    NowSimCODLabel->setText(toQ(labels.cod));
    NowSimFlowLabel->setText(toQ(labels.flow));
    NowSimPELabel->setText(toQ(labels.flowPerPE));
    NowSimpHLabel->setText(toQ(labels.pH));
    PEnumberLabel->setText(toQ(labels.personEquivalents));
}

void TCV_BatchSimulationForm::AddPipeToListBitBtnClick() {
    // The pipe selected in the main window's pipe list; none selected adds nothing.
    const QListWidgetItem* row = m_mainForm->PipeListBox->currentItem();
    // Both the row text and the pipe must exist; the text goes to the visible list and the pipe to
    // BatchPipes, so item i of the list always names BatchPipes[i].
    const auto pipe = m_mainForm->selectedListPipe();
    if (!row || !pipe) return;
    if (BatchPipes.size() >= 255) return; // the list holds at most 255 pipes
    PipeToShowListBox->addItem(row->text());
    BatchPipes.push_back(*pipe);
}

// Both are cleared together so the visible list and BatchPipes stay parallel.
void TCV_BatchSimulationForm::ClearPipeListBitBtnClick() {
    PipeToShowListBox->clear();
    BatchPipes.clear();
}

void TCV_BatchSimulationForm::RunBatchBitBtnClick() {
    if (m_running) return; // one batch at a time
    // Reset so that a Terminate pressed during an earlier batch does not stop this one at once.
    TerminateBatch = false;
    auto& sink = m_mainForm->messageSink();
    // The reference values are those of the last run of this project.
    if (!engine::resultsAvailable()) {
        sink.error(automation::kNoResultsMessage);
        return;
    }
    // Read once and used for parsing the cells, the output file and the labels.
    const char sep = base::decimalSeparator();
    const automation::BatchReference ref = automation::batchReference();
    std::array<automation::BatchRange, automation::kBatchInputCount> rows;
    for (int v = 0; v < automation::kBatchInputCount; ++v) {
        auto& row = rows[static_cast<std::size_t>(v)];
        row.ticked = box(v)->isChecked();
        // The cell texts are passed unparsed; planBatch does the checking.
        for (int c = 0; c < 3; ++c) row.cells[static_cast<std::size_t>(c)] = fromQ(StringGrid1->item(v + 1, c + 1)->text());
    }
    const automation::BatchPlan plan = automation::planBatch(rows, ref, automation::batchEntryValues(), sep);
    // Any planning error is reported, message by message, and the dialog closes with the grid left
    // as typed.
    if (!plan.ok()) {
        for (const auto& m : plan.messages) sink.error(m);
        close();
        return;
    }
    // Nothing to vary: the window says so and stays open for the choice.
    if (plan.runs.empty()) {
        sink.inform(automation::kNoInputTickedMessage);
        return;
    }
    // The intervals are set in the statistics window, shown in batch mode.
    m_lengthsForm->setBatchMode(true);
    // exec blocks until the lengths form closes; batch mode is switched off right after, so that
    // form's ordinary use is unaffected.
    m_lengthsForm->exec();
    m_lengthsForm->setBatchMode(false);
    automation::LengthStatistics stats;
    automation::BatchOptions options;
    // If the intervals cannot be read, nothing runs; on success stats and options.lengths are
    // filled.
    if (!m_lengthsForm->readIntervals(stats, options.lengths)) return;
    options.sep = sep;
    // An empty batchFile falls back to the project's default batch file name.
    options.file = batchFile.empty() ? automation::batchFileName() : batchFile;
    options.BatchPipes = BatchPipes;
    // Names are taken in list order, so batchPipeNames[i] matches BatchPipes[i].
    for (int i = 0; i < PipeToShowListBox->count(); ++i)
        options.batchPipeNames.push_back(fromQ(PipeToShowListBox->item(i)->text()));

    automation::BatchHooks hooks;
    // Each run goes through the main form's run handler with RunBatchBitBtn as sender; it counts
    // as done only if it was not aborted and left results.
    hooks.runOnce = [this](const automation::BatchRun&, int) {
        m_mainForm->RunBitBtnClick(RunBatchBitBtn);
        return !model::RunAborted && engine::resultsAvailable();
    };
    hooks.terminateRequested = [this] {
        const project::PendingEventsScope events; // a command these messages start is another command
        // Lets a click on "Terminate simulations" reach BitBtn1Click, which sets the
        // TerminateBatch flag read here.
        QApplication::processEvents();
        return TerminateBatch;
    };
    // Shows the value being run in that input's label while the batch steps.
    hooks.showValue = [this, sep](const automation::BatchRun& run) {
        valueLabel(run.BatchVariable)->setText(toQ(automation::batchInputLabel(run.BatchVariable, run.value, sep)));
    };
    // Set before runBatch because processEvents in the hooks can deliver another click on the Run
    // button, which must return at once.
    m_running = true;
    automation::BatchOutcome outcome;
    try {
        outcome = automation::runBatch(plan, ref, stats, options, hooks);
    } catch (const base::FileError& e) {
        // A file error is reported; m_running is cleared below either way.
        sink.error(e.what());
    }
    m_running = false;
    // Inputs whose sweep completed are unticked, so pressing Run again does not repeat them; the
    // rest stay ticked.
    for (int v = 0; v < automation::kBatchInputCount; ++v)
        if (outcome.completed[static_cast<std::size_t>(v)]) box(v)->setChecked(false);
    // Puts the reference values back in the labels in place of the last stepped value.
    FormShow();
    close();
}

} // namespace corvane::ui
