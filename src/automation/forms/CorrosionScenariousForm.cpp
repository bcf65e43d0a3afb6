/*
 * Shows a table with a heading row and one row per corrosion scenario: name, start year, end year
 * and months per year. rows() and setRows() convert between the grid and automation::ScenarioRow,
 * and every action reads or writes the table through them. FormShow lists the scenario files in
 * the network's folder, merges them into the rows already in the grid through listScenarioRows,
 * and resizes the grid to fit. Saving writes the last run's results as a scenario and refreshes
 * the list; combining passes the rows to combineScenarios; the grid buttons save and load the
 * table as text.
 */
#include "automation/forms/CorrosionScenariousForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "automation/LengthStatistics.h"
#include "automation/forms/FormWidgets.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "engine/quality/ResultsCheck.h"
#include "model/Globals.h"
#include "project/ProjectFiles.h"
#include "project/forms/BuildInputForm.h"
#include "ui/main/MainForm.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

// Starts null; nothing in this file assigns it.
TCV_CorrosionScenariousForm* CV_CorrosionScenariousForm = nullptr;

namespace {

// A named label that wraps its text, used for the long explanations.
QLabel* wrappedLabel(const char* name, const QString& text, QWidget* parent) {
    QLabel* l = makeNamedLabel(name, text, parent);
    l->setWordWrap(true);
    return l;
}


// Captions for row 0 and pixel widths for the four columns; FormShow sums the widths to size the
// grid.
constexpr const char* kHeads[4] = {"Scenario", "Start year [incl.]", "End year [excl.]", "Months per year"};
constexpr int kWidths[4] = {200, 100, 100, 100};

// Creates the item on first use, so callers never get null; heading row and name column are
// read-only, leaving years and months to be typed.
QTableWidgetItem* cell(QTableWidget* g, int r, int c) {
    if (!g->item(r, c)) {
        auto* item = new QTableWidgetItem();
        if (c == 0 || r == 0) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        g->setItem(r, c, item);
    }
    return g->item(r, c);
}

} // namespace

TCV_CorrosionScenariousForm::TCV_CorrosionScenariousForm(TCV_MainForm* mainForm, QWidget* parent)
    : QDialog(parent), m_mainForm(mainForm) {
    setObjectName(QStringLiteral("CV_CorrosionScenariousForm"));
    setWindowTitle(QStringLiteral("Corrosion scenarios"));
    keepOnScreen(this);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    Label2 = wrappedLabel("Label2",
                       QStringLiteral("Save several corrosion scenarious and join them afterwards. For example "
                                      "scenarious covering different seasons"),
                       this);
    Label1 = wrappedLabel("Label1", QStringLiteral("Corrosion scenarious saved in the current folder"), this);
    Label3 = wrappedLabel("Label3",
                       QStringLiteral("Write the months per year for which this scenario shall be included in the "
                                      "combined dataset"),
                       this);
    Label4 = wrappedLabel("Label4",
                       QStringLiteral("If the age of pipes is loaded, then the actual age will be used as the oldest "
                                      "age, irrespectively of what is written in the table"),
                       this);
    ScenariousStringGrid = new QTableWidget(this);
    ScenariousStringGrid->setObjectName(QStringLiteral("ScenariousStringGrid"));
    ScenariousStringGrid->horizontalHeader()->hide();
    ScenariousStringGrid->verticalHeader()->hide();
    layout->addWidget(Label2);
    layout->addWidget(Label1);
    layout->addWidget(ScenariousStringGrid);
    layout->addWidget(Label3);
    layout->addWidget(Label4);
    auto* buttons = new QHBoxLayout();
    SaveScenarioBitBtn = makeNamedButton("SaveScenarioBitBtn", QStringLiteral("Save current scenario"), this);
    CombineScenariousBitBtn = makeNamedButton("CombineScenariousBitBtn", QStringLiteral("Combine scenarious"), this);
    BitBtn2 = makeNamedButton("BitBtn2", QStringLiteral("Save grid"), this);
    BitBtn3 = makeNamedButton("BitBtn3", QStringLiteral("Load grid"), this);
    BitBtn1 = makeNamedButton("BitBtn1", QStringLiteral("Close"), this);
    for (QPushButton* b : {SaveScenarioBitBtn, CombineScenariousBitBtn, BitBtn2, BitBtn3, BitBtn1})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(SaveScenarioBitBtn, &QPushButton::clicked, this, &TCV_CorrosionScenariousForm::SaveScenarioBitBtnClick);
    connect(CombineScenariousBitBtn, &QPushButton::clicked, this,
            &TCV_CorrosionScenariousForm::CombineScenariousBitBtnClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TCV_CorrosionScenariousForm::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TCV_CorrosionScenariousForm::BitBtn3Click);
    // Close rejects the dialog; no data is saved on closing.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

// Four rows: the heading row plus three empty scenario rows until FormShow or setRows changes the
// count.
void TCV_CorrosionScenariousForm::FormCreate() {
    ScenariousStringGrid->setColumnCount(4);
    ScenariousStringGrid->setRowCount(4);
    for (int c = 0; c < 4; ++c) {
        ScenariousStringGrid->setColumnWidth(c, kWidths[c]);
        cell(ScenariousStringGrid, 0, c)->setText(QString::fromLatin1(kHeads[c]));
    }
}

// The folder of the network file, where scenario files are listed and combined.
std::string TCV_CorrosionScenariousForm::folder() const {
    return base::folderOfPath(model::ProjectSetupRecord.NetworkFileName.utf8());
}

void TCV_CorrosionScenariousForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

std::vector<automation::ScenarioRow> TCV_CorrosionScenariousForm::rows() const {
    std::vector<automation::ScenarioRow> out;
    // From row 1 on, so the heading row is never read; an empty row still yields a ScenarioRow of
    // empty strings, and missing items are created on the way.
    for (int r = 1; r < ScenariousStringGrid->rowCount(); ++r) {
        automation::ScenarioRow row;
        std::string* cells[4] = {&row.name, &row.start, &row.end, &row.months};
        for (int c = 0; c < 4; ++c) *cells[c] = fromQ(cell(ScenariousStringGrid, r, c)->text());
        out.push_back(row);
    }
    return out;
}

void TCV_CorrosionScenariousForm::setRows(const std::vector<automation::ScenarioRow>& rows) {
    // One grid row per scenario plus the heading, e.g. 5 rows make 6 grid rows; grid rows beyond
    // that are dropped.
    ScenariousStringGrid->setRowCount(static_cast<int>(rows.size()) + 1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string* cells[4] = {&rows[r].name, &rows[r].start, &rows[r].end, &rows[r].months};
        for (int c = 0; c < 4; ++c) cell(ScenariousStringGrid, static_cast<int>(r) + 1, c)->setText(toQ(*cells[c]));
    }
}

void TCV_CorrosionScenariousForm::FormShow() {
    const auto files = automation::listScenarioFiles(folder());
    // With no scenario files the grid, its texts and its size are left as they are.
    if (files.empty()) return;
    auto current = rows();
    // The rows as typed are passed in and updated in place, so typed years and months are kept for
    // files still listed.
    automation::listScenarioRows(files, current);
    setRows(current);
    const int n = ScenariousStringGrid->rowCount();
    int width = 0;
    for (int c = 0; c < 4; ++c) width += kWidths[c];
    // Over 7 rows the height is fixed at 179 and the width gets 24 extra; otherwise 25 per row
    // plus 8, e.g. 4 rows give 508 by 108 with the widths above.
    if (n > 7) {
        ScenariousStringGrid->setFixedSize(width + 24, 179);
    } else {
        ScenariousStringGrid->setFixedSize(width + 8, 25 * n + 8);
    }
}

void TCV_CorrosionScenariousForm::SaveScenarioBitBtnClick() {
    auto& sink = m_mainForm->messageSink();
    if (!engine::resultsAvailable()) {
        sink.error(automation::kNoResultsMessage);
        return;
    }
    project::FileDialogRequest request;
    request.filter = "Save a corrosion scenario to file (*.cos)|*.COS";
    request.title = "Save a corrosion scenario to file";
    const auto chosen = m_mainForm->fileChooser().chooseFileToSave(request);
    // The refusal is checked on scenarioFileName(chosen), the name the scenario will be written
    // to; a cancelled dialog or a refusal returns before the wait cursor is set.
    if (!chosen || project::refuseOwnFile(automation::scenarioFileName(*chosen), sink)) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        automation::saveScenario(*chosen);
    } catch (const base::FileError& e) {
        // The cursor is restored on both paths: here before the error message, otherwise after the
        // list is refreshed.
        QApplication::restoreOverrideCursor();
        sink.error(e.what());
        return;
    }
    // Refreshes the grid so the new scenario file shows up.
    FormShow();
    QApplication::restoreOverrideCursor();
}

void TCV_CorrosionScenariousForm::CombineScenariousBitBtnClick() {
    auto& sink = m_mainForm->messageSink();
    if (!engine::resultsAvailable()) {
        sink.error(automation::kNoResultsMessage);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    automation::CombineResult result;
    try {
        // If a file error is thrown, result keeps its default and no row is selected.
        result = automation::combineScenarios(rows(), folder(), base::decimalSeparator(), sink);
    } catch (const base::FileError& e) {
        sink.error(e.what());
    }
    // Restored after success and after a file error alike.
    QApplication::restoreOverrideCursor();
    // failedRow is used as a grid row; the start year cell of that row is selected to point the
    // user at it.
    if (result.failedRow > 0) ScenariousStringGrid->setCurrentCell(result.failedRow, 1);
}

void TCV_CorrosionScenariousForm::BitBtn2Click() {
    project::FileDialogRequest request;
    request.filter = "Save data from the grid (*.grd)|*.grd";
    request.title = "Save data from the grid to file";
    const auto chosen = m_mainForm->fileChooser().chooseFileToSave(request);
    if (!chosen) return;
    // A name without an extension gets ".grd", e.g. "seasons" becomes "seasons.grd"; "seasons.txt"
    // is kept.
    const std::string path = base::hasExtension(*chosen) ? *chosen : *chosen + ".grd";
    // Checked on the final name, after the extension has been added.
    if (project::refuseOwnFile(path, m_mainForm->messageSink())) return;
    try {
        base::writeFileAtomic(path, automation::gridFileText(rows()), base::LinkAtName::Follow);
    } catch (const base::FileError& e) {
        m_mainForm->messageSink().error(e.what());
    }
}

void TCV_CorrosionScenariousForm::BitBtn3Click() {
    project::FileDialogRequest request;
    request.filter = "Load data from the grid (*.grd)|*.grd";
    request.title = "Load data from the grid to file";
    request.mustExist = true;
    const auto chosen = m_mainForm->fileChooser().chooseFileToOpen(request);
    if (!chosen) return;
    auto& sink = m_mainForm->messageSink();
    try {
        // loadGridText updates the current rows from the file text; a non-empty return is an error
        // message, and setRows is then skipped, so the grid is untouched.
        auto current = rows();
        const std::string error = automation::loadGridText(base::readWholeFile(*chosen), *chosen, current);
        if (!error.empty()) {
            sink.error(error);
            return;
        }
        setRows(current);
    } catch (const base::FileError& e) {
        sink.error(e.what());
    }
}

} // namespace corvane::ui
