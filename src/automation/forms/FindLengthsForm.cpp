/*
 * Runs a modal dialog that totals pipe lengths over value intervals in four tables: sulfide in
 * water, H2S in gas, corrosion, and corrosion as a fraction of wall thickness. Each grid has two
 * read-only heading rows and ten interval rows with the columns lower, upper and total length.
 * m_stats holds the four tables. The parameter buttons fill it through automation and writeBounds
 * copies it into the grids. Find reads the grid text back with readIntervals, runs
 * findPipeLengthsChecked, and showResults writes only the length column and the summary labels.
 * Save exports the grid text as it stands. setBatchMode swaps Find and Save for a run-batch button
 * that just accepts.
 */
#include "automation/forms/FindLengthsForm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "automation/forms/FormWidgets.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "project/ProjectFiles.h"
#include "project/forms/BuildInputForm.h"
#include "ui/main/MainForm.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_FindLengthsForm* CV_FindLengthsForm = nullptr;

namespace {

constexpr const char* kGridTitles[4] = {
    "Sulfide in the water phase in the interval of:", "H2S in the gas phase in the interval of:",
    "Concrete pipe corrosion in the interval of:",
    "Concrete pipe corrosion, fraction of pipe wall thickness, in the interval of:"};

// Rows 0–1 hold the heading and unit and are made read-only; rows 2–11 hold the ten intervals.
// Every cell gets an item up front, because later code calls item(r, c)->setText without checking
// for null.
QTableWidget* makeGrid(const char* name, QWidget* parent) {
    auto* g = new QTableWidget(12, 3, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    for (int c = 0; c < 3; ++c) g->setColumnWidth(c, 70);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem();
            if (r < 2) item->setFlags(item->flags() & ~Qt::ItemIsEditable); // the two fixed rows
            g->setItem(r, c, item);
        }
    return g;
}

} // namespace

TCV_FindLengthsForm::TCV_FindLengthsForm(TCV_MainForm* mainForm, QWidget* parent)
    : QDialog(parent), m_mainForm(mainForm) {
    setObjectName(QStringLiteral("CV_FindLengthsForm"));
    setWindowTitle(QStringLiteral("Find length of pipes with certain characteristics"));
    keepOnScreen(this);
    setModal(true);
    resize(953, 576);
    auto* layout = new QVBoxLayout(this);
    auto* grids = new QGridLayout();
    StringGrid1 = makeGrid("StringGrid1", this);
    StringGrid2 = makeGrid("StringGrid2", this);
    StringGrid3 = makeGrid("StringGrid3", this);
    StringGrid4 = makeGrid("StringGrid4", this);
    Label1 = makeNamedLabel("Label1", toQ(kGridTitles[0]), this);
    Label3 = makeNamedLabel("Label3", toQ(kGridTitles[1]), this);
    Label4 = makeNamedLabel("Label4", toQ(kGridTitles[2]), this);
    Label8 = makeNamedLabel("Label8", toQ(kGridTitles[3]), this);
    // Position t of each label matches grid(t) and kGridTitles[t], so layout column t shows title
    // t above table t.
    QLabel* titles[4] = {Label1, Label3, Label4, Label8};
    for (int t = 0; t < 4; ++t) {
        titles[t]->setWordWrap(true);
        grids->addWidget(titles[t], 0, t);
        grids->addWidget(grid(t), 1, t);
    }
    layout->addLayout(grids);
    auto* settings = new QHBoxLayout();
    ParIncBitBtn = makeNamedButton("ParIncBitBtn", QStringLiteral("Set parameters incrementally"), this);
    ParAccBitBtn = makeNamedButton("ParAccBitBtn", QStringLiteral("Set parameters accumulative"), this);
    RadioGroup1 = new QGroupBox(QStringLiteral("Include or exclude force mains"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* radios = new QVBoxLayout(RadioGroup1);
    RadioGroup1Item0 = new QRadioButton(QStringLiteral("Exclude forcemains"), RadioGroup1);
    RadioGroup1Item0->setObjectName(QStringLiteral("RadioGroup1Item0"));
    RadioGroup1Item1 = new QRadioButton(QStringLiteral("Include forcemains"), RadioGroup1);
    RadioGroup1Item1->setObjectName(QStringLiteral("RadioGroup1Item1"));
    RadioGroup1Item0->setChecked(true);
    radios->addWidget(RadioGroup1Item0);
    radios->addWidget(RadioGroup1Item1);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label9 = makeNamedLabel("Label9",
                       QStringLiteral("Wall tickness divided by pipe diameter (or pipe width where the pipe is not "
                                      "circular)"),
                       this);
    settings->addWidget(ParIncBitBtn);
    settings->addWidget(ParAccBitBtn);
    settings->addWidget(RadioGroup1);
    settings->addWidget(Edit1);
    settings->addWidget(Label9);
    layout->addLayout(settings);
    Label7 = makeNamedLabel("Label7",
                       QStringLiteral("Note that the corrosion is given in the unit of mm/month. Not every month is "
                                      "equally bad in terms of corrosion. Hence, to find the anual corrosion one has "
                                      "to add up monthly corrosions over the year."),
                       this);
    Label7->setWordWrap(true);
    layout->addWidget(Label7);
    auto* results = new QGridLayout();
    Label2 = makeNamedLabel("Label2", QString(), this);
    Label5 = makeNamedLabel("Label5", QString(), this);
    Label6 = makeNamedLabel("Label6", QString(), this);
    Label10 = makeNamedLabel("Label10", QStringLiteral("Gas releases in the entire network:"), this);
    Label11 = makeNamedLabel("Label11", QString(), this);
    Label12 = makeNamedLabel("Label12", QString(), this);
    Label13 = makeNamedLabel("Label13", QString(), this);
    Label17 = makeNamedLabel("Label17", QString(), this);
    Label14 = makeNamedLabel("Label14", QString(), this);
    Label15 = makeNamedLabel("Label15", QString(), this);
    Label16 = makeNamedLabel("Label16", QString(), this);
    int row = 0;
    for (QLabel* l : {Label2, Label5, Label6}) results->addWidget(l, row++, 0);
    row = 0;
    for (QLabel* l : {Label10, Label11, Label12, Label13, Label17, Label14, Label15, Label16})
        results->addWidget(l, row++, 1);
    layout->addLayout(results);
    auto* buttons = new QHBoxLayout();
    FindPipeLenghtsBitBtn = makeNamedButton("FindPipeLenghtsBitBtn", QStringLiteral("Find pipe lengths"), this);
    SaveToFileBitBtn = makeNamedButton("SaveToFileBitBtn", QStringLiteral("Save data to file"), this);
    RunBatchSimBitBtn = makeNamedButton("RunBatchSimBitBtn", QStringLiteral("Run batch simulations"), this);
    // It stays hidden until setBatchMode(true) swaps it in for the two normal action buttons.
    RunBatchSimBitBtn->setVisible(false);
    for (QPushButton* b : {FindPipeLenghtsBitBtn, SaveToFileBitBtn, RunBatchSimBitBtn}) buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(ParIncBitBtn, &QPushButton::clicked, this, &TCV_FindLengthsForm::ParIncBitBtnClick);
    connect(ParAccBitBtn, &QPushButton::clicked, this, &TCV_FindLengthsForm::ParAccBitBtnClick);
    connect(FindPipeLenghtsBitBtn, &QPushButton::clicked, this, [this] { FindPipeLenghtsBitBtnClick(); });
    connect(SaveToFileBitBtn, &QPushButton::clicked, this, &TCV_FindLengthsForm::SaveToFileBitBtnClick);
    connect(RunBatchSimBitBtn, &QPushButton::clicked, this, &TCV_FindLengthsForm::RunBatchSimBitBtnClick);
}

// Every show, including spontaneous ones, runs FormShow, so reopening the dialog resets the grids
// to the accumulative defaults and clears earlier results.
void TCV_FindLengthsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TCV_FindLengthsForm::FormShow() {
    // This unit chooses the corrosion table's bound unit here and is also passed to the interval
    // setters and the length run.
    const std::uint8_t unit = model::ParSetRecord.UnitNoPipedim;
    const std::string units[4][3] = {{"[mg/L]", "[mg/L]", "[m]"},
                                     {"[ppm]", "[ppm]", "[m]"},
                                     {automation::corrosionBoundUnit(unit), automation::corrosionBoundUnit(unit), "[m]"},
                                     {"[%/year]", "[%/year]", "[m]"}};
    const char* heads[3] = {"Lower value", "Upper value", "Total length"};
    for (int t = 0; t < 4; ++t)
        for (int c = 0; c < 3; ++c) {
            grid(t)->setColumnWidth(c, 70);
            grid(t)->item(0, c)->setText(QString::fromLatin1(heads[c]));
            grid(t)->item(1, c)->setText(toQ(units[t][c]));
        }
    // Previous results in m_stats are cleared before the defaults are written.
    automation::clearIntervals(m_stats);
    // The wall ratio is reset to kDefaultWallRatio with three decimals and the locale's decimal
    // separator.
    Edit1->setText(toQ(base::formatFixed(automation::kDefaultWallRatio, 3, base::decimalSeparator())));
    // Every show therefore ends with the accumulative intervals written into all four grids.
    ParAccBitBtnClick();
}

void TCV_FindLengthsForm::writeBounds() {
    const char sep = base::decimalSeparator();
    for (int t = 0; t < 4; ++t) {
        const auto cells = automation::intervalCells(m_stats.table(t), false, sep);
        // Interval i lives in grid row i + 2, below the two heading rows. All three columns are
        // overwritten, including the length column.
        for (int i = 0; i < 10; ++i)
            for (int c = 0; c < 3; ++c)
                grid(t)->item(i + 2, c)->setText(toQ(cells[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)]));
    }
}

void TCV_FindLengthsForm::ParAccBitBtnClick() {
    automation::setAccumulativeIntervals(m_stats, model::ParSetRecord.UnitNoPipedim);
    writeBounds();
}

void TCV_FindLengthsForm::ParIncBitBtnClick() {
    automation::setIncrementalIntervals(m_stats, model::ParSetRecord.UnitNoPipedim);
    writeBounds();
}

// Returns the raw text of the ten interval rows of table t without parsing it. Both the length run
// and the file export read the grid through this.
automation::IntervalCells TCV_FindLengthsForm::cellsOf(int t) const {
    automation::IntervalCells cells;
    for (int i = 0; i < 10; ++i)
        for (int c = 0; c < 3; ++c)
            cells[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)] = fromQ(grid(t)->item(i + 2, c)->text());
    return cells;
}

// Stops at the first table with an unparsable bound, reports the offending text and returns false
// without setting the options.
bool TCV_FindLengthsForm::readIntervals(automation::LengthStatistics& stats, automation::LengthOptions& options) {
    const char sep = base::decimalSeparator();
    for (int t = 0; t < 4; ++t) {
        std::string bad;
        if (!automation::readIntervalBounds(stats.table(t), cellsOf(t), sep, bad)) {
            m_mainForm->messageSink().error("\"" + bad + "\" is not a valid floating point value");
            return false;
        }
    }
    options.includeForceMains = RadioGroup1Item1->isChecked();
    options.wallRatio = automation::wallRatioFromText(fromQ(Edit1->text()), sep);
    options.unitNoPipedim = model::ParSetRecord.UnitNoPipedim;
    return true;
}

bool TCV_FindLengthsForm::FindPipeLenghtsBitBtnClick() {
    // Element 2 of each table, which lines up with the grids' "Total length" column, is zeroed
    // before reading, so an earlier run's values do not carry over.
    for (int t = 0; t < 4; ++t) m_stats.table(t)[2].fill(0.0);
    automation::LengthOptions options;
    if (!readIntervals(m_stats, options)) return false;
    // On failure the grids keep their previous lengths. Returning true only after showResults lets
    // a caller tell whether results were shown.
    if (!automation::findPipeLengthsChecked(m_stats, options, m_mainForm->messageSink())) return false;
    showResults();
    return true;
}

void TCV_FindLengthsForm::showResults() {
    const char sep = base::decimalSeparator();
    for (int t = 0; t < 4; ++t) {
        const auto cells = automation::intervalCells(m_stats.table(t), true, sep);
        // Only column 2 is rewritten, so the bounds keep the text the user typed.
        for (int i = 0; i < 10; ++i) grid(t)->item(i + 2, 2)->setText(toQ(cells[static_cast<std::size_t>(i)][2]));
    }
    const auto labels = automation::lengthLabels(m_stats, sep);
    Label2->setText(toQ(labels.total));
    Label5->setText(toQ(labels.gravity));
    Label6->setText(toQ(labels.forceMain));
    // The array follows the order of labels.gases, not the label numbers. For example, gases[3]
    // goes to Label17, matching the layout column built in the constructor.
    QLabel* gases[7] = {Label11, Label12, Label13, Label17, Label14, Label15, Label16};
    for (std::size_t g = 0; g < 7; ++g) gases[g]->setText(toQ(labels.gases[g]));
}

void TCV_FindLengthsForm::SaveToFileBitBtnClick() {
    project::FileDialogRequest request;
    request.fileName = "Length_data.txt";
    request.filter = "Save a data file to export (*.txt)|*.txt";
    request.title = "Save a data file to export";
    const auto chosen = m_mainForm->fileChooser().chooseFileToSave(request);
    if (!chosen) return;
    // The path is made absolute and normalised before the own-file check and the existence test.
    // For example, a relative "x/../Length_data.txt" becomes the working directory plus
    // "Length_data.txt".
    const std::string path = std::filesystem::absolute(*chosen).lexically_normal().string();
    auto& sink = m_mainForm->messageSink();
    if (project::refuseOwnFile(path, sink)) return;
    // An existing file is overwritten only after an explicit Yes; any other answer stops the save.
    if (base::fileExists(path) &&
        sink.message(base::MsgKind::Confirmation,
                     "The file " + path + " already exists. Do you want to overwrite it?", base::kMbYes | base::kMbNo,
                     base::kMbNone) != base::kMbYes)
        return;
    // The export takes the bounds and lengths from the grid text as shown, while the gas releases
    // come from m_stats.
    std::array<automation::IntervalCells, 4> cells;
    for (int t = 0; t < 4; ++t) cells[static_cast<std::size_t>(t)] = cellsOf(t);
    try {
        // Write errors arrive as base::FileError and are reported through the sink, so a failed
        // save never escapes the click handler.
        base::writeFileAtomic(path, automation::lengthDataText(cells, fromQ(Edit1->text()), m_stats.releases,
                                                               base::decimalSeparator()),
                              base::LinkAtName::Follow);
    } catch (const base::FileError& e) {
        sink.error(e.what());
    }
}

// The dialog itself runs nothing here; it only closes as Accepted for its caller to act on.
void TCV_FindLengthsForm::RunBatchSimBitBtnClick() { accept(); }

// Batch mode hides Find and Save and shows only the run-batch button, and the reverse when batch
// is false.
void TCV_FindLengthsForm::setBatchMode(bool batch) {
    FindPipeLenghtsBitBtn->setVisible(!batch);
    SaveToFileBitBtn->setVisible(!batch);
    RunBatchSimBitBtn->setVisible(batch);
}

} // namespace corvane::ui
