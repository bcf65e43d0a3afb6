/*
 * Edits the rows for automatic dosing calibration: a grid with a heading row, two ticks per row
 * (Include, Downstream), two combo boxes per row (chemical and its unit) and a scale factor.
 * readForm and writeForm copy all of these to and from an automation::DoseCalForm; the handlers
 * read the form, pass it to an automation function, and write it back. FormShow first loads the
 * project's own data file when the project has changed, then lets showDoseCalRows update the form.
 * While AutoCalBitBtnClick runs, m_running points at its local form so setGridCell updates both
 * that form and the grid. Abort and closing the window both set model::RunAborted.
 */
#include "automation/forms/DoseCalibrateForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>

#include "automation/DosingSetup.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "model/Globals.h"
#include "project/ProjectFiles.h"
#include "project/forms/BuildInputForm.h"
#include "ui/main/MainForm.h"
#include "ui/platform/NamedWidget.h"
#include "ui/platform/TickColumn.h"
#include "ui/platform/WaitCursor.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

// Starts null; nothing in this file assigns it.
TCV_DoseCalibrateForm* CV_DoseCalibrateForm = nullptr;

namespace {

using project::kDoseCalRowCount;

// Uses the view's length, so views without a terminating null are decoded correctly.
QString toQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Creates the item when the cell has none, so callers can write any cell.
void setCell(QTableWidget* grid, int row, int column, const QString& text) {
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    item->setText(text);
}

// A cell without an item reads as an empty string.
std::string cellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text().toStdString() : std::string();
}

// Keeps the selected unit position across the refill, e.g. index 2 stays 2 after the chemical
// changes; signals are blocked while the list is cleared and rebuilt.
void fillUnits(QComboBox* unit, int chemical) {
    const int index = unit->currentIndex();
    const auto texts = automation::doseCalUnitTexts(chemical);
    const QSignalBlocker quiet(unit);
    unit->clear();
    for (std::string_view t : texts) unit->addItem(toQ(t));
    unit->setCurrentIndex(index);
}

} // namespace

TCV_DoseCalibrateForm::TCV_DoseCalibrateForm(TCV_MainForm& main, std::function<void()> clearAllDosing,
                                             QWidget* parent)
    : QDialog(parent), m_main(main), m_clearAllDosing(std::move(clearAllDosing)) {
    setObjectName(QStringLiteral("CV_DoseCalibrateForm"));
    setWindowTitle(QStringLiteral("Automatic dosing calibration"));
    keepOnScreen(this);
    setModal(false);
    resize(1223, 571);
    auto* layout = new QVBoxLayout(this);

    auto* panels = new QHBoxLayout;
    for (const char* heading : {"Injected amount", "Max sulfide at target [mg/L]", "Min chemical at target [mg/L]",
                                "Max chemical at target [mg/L]"}) {
        auto* label = new QLabel(QString::fromLatin1(heading), this);
        panels->addWidget(label);
    }
    // Tooltips are set by position: items 1 to 3 are the last three headings; "Injected amount"
    // gets none.
    panels->itemAt(1)->widget()->setToolTip(
        QStringLiteral("The maxium allowable sulfide concentration at the upstream node of the target pipe"));
    panels->itemAt(2)->widget()->setToolTip(
        QStringLiteral("The minimum allowable chemical concentration at the upstream node of the target pipe"));
    panels->itemAt(3)->widget()->setToolTip(
        QStringLiteral("The maximum allowable chemical concentration at the upstream node of the target pipe"));
    layout->addLayout(panels);

    auto* body = new QHBoxLayout;
    StringGrid1 = named(new QTableWidget(automation::kDoseCalGridRows, automation::kDoseCalGridColumns, this),
                        "StringGrid1");
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    // Widths for the first three columns; all others are 64.
    const int widths[] = {130, 90, 130};
    for (int c = 0; c < automation::kDoseCalGridColumns; ++c) {
        StringGrid1->setColumnWidth(c, c < 3 ? widths[c] : 64);
        auto* heading = new QTableWidgetItem(toQ(automation::kDoseCalHeadings[static_cast<std::size_t>(c)]));
        // Only enabled: heading cells can be neither edited nor selected.
        heading->setFlags(Qt::ItemIsEnabled); // the fixed row
        StringGrid1->setItem(0, c, heading);
    }
    body->addWidget(StringGrid1, 3);

    // The ticks of a row stand beside its two combo boxes: the two tick
    // lists and the combo boxes share one grid, the lists spanning the combo
    // rows with one item per row at the rows' pitch.
    auto* combos = new QGridLayout;
    // Shared by the grid spacing and the pitch of the tick lists below, so both stay in step.
    constexpr int kRowSpacing = 4;
    combos->setVerticalSpacing(kRowSpacing);
    combos->addWidget(new QLabel(QStringLiteral("Target at up- or downstream node"), this), 0, 0, 1, 2);
    combos->addWidget(new QLabel(QStringLiteral("Chemical injected into a pipe and achieved at a  target pipe"), this),
                      0, 2);
    combos->addWidget(new QLabel(QStringLiteral("Unit of the chemical to be injected"), this), 0, 3);
    // Combo boxes come in pairs: even k is a chemical in column 2, odd k its unit in column 3, on
    // row k / 2 + 1, e.g. k = 5 is the unit of the third row.
    for (std::size_t k = 0; k < ComboBoxes.size(); ++k) {
        const std::string name = "ComboBox" + std::to_string(k + 1);
        ComboBoxes[k] = named(new QComboBox(this), name.c_str());
        combos->addWidget(ComboBoxes[k], static_cast<int>(k / 2) + 1, static_cast<int>(k % 2) + 2);
    }
    // All combo boxes get one fixed height, so the tick lists' row pitch matches them.
    const int comboHeight = ComboBoxes[0]->sizeHint().height();
    for (QComboBox* c : ComboBoxes) c->setFixedHeight(comboHeight);
    const int pitch = comboHeight + kRowSpacing;
    const int rows = static_cast<int>(kDoseCalRowCount);
    auto* includes = named(new TickColumn(this), "CheckListBox1");
    auto* ends = named(new TickColumn(this), "CheckListBox2");
    CheckListBox1 = includes;
    CheckListBox2 = ends;
    for (TickColumn* list : {includes, ends}) {
        // Height is rows × pitch minus one spacing, e.g. 10 rows with combos 24 high give pitch 28
        // and height 276.
        list->setFixedHeight(rows * pitch - kRowSpacing);
        // The last row has no spacing below it.
        list->setRowHeights([rows, pitch, comboHeight](int r) { return r + 1 < rows ? pitch : comboHeight; });
    }
    // Each row starts with Include unticked and Downstream ticked.
    for (std::size_t r = 0; r < kDoseCalRowCount; ++r) {
        auto* include = new QListWidgetItem(QStringLiteral("Include"), CheckListBox1);
        include->setFlags(include->flags() | Qt::ItemIsUserCheckable);
        include->setCheckState(Qt::Unchecked);
        auto* downstream = new QListWidgetItem(QStringLiteral("Downstream"), CheckListBox2);
        downstream->setFlags(downstream->flags() | Qt::ItemIsUserCheckable);
        downstream->setCheckState(Qt::Checked);
    }
    // Wide enough for the first item's text, the tick indicator and a 24 pixel margin.
    for (QListWidget* list : {CheckListBox1, CheckListBox2})
        list->setFixedWidth(list->fontMetrics().horizontalAdvance(list->item(0)->text()) +
                            list->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 24);
    // Each list spans all combo rows in its column and is aligned to the top, so its items line up
    // with the combo rows.
    combos->addWidget(CheckListBox1, 1, 0, rows, 1, Qt::AlignTop);
    combos->addWidget(CheckListBox2, 1, 1, rows, 1, Qt::AlignTop);
    // A stretch row below the last combo row takes any extra height, so the rows stay packed at
    // the top.
    combos->setRowStretch(rows + 1, 1);
    // The unit lists start with chemical 0's units; each chemical box is connected with its own
    // row index, so it refills only its own unit box.
    for (std::size_t r = 0; r < kDoseCalRowCount; ++r) {
        QComboBox* chemical = ComboBoxes[2 * r];
        for (std::string_view t : automation::kDoseCalChemicalTexts) chemical->addItem(toQ(t));
        fillUnits(ComboBoxes[2 * r + 1], 0);
        connect(chemical, &QComboBox::currentIndexChanged, this,
                [this, r](int) { ComboBox1Change(static_cast<int>(r)); });
    }
    body->addLayout(combos, 3);
    layout->addLayout(body, 1);

    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(new QLabel(QStringLiteral("Scale result by:"), this));
    // Starts at 1, so results are unscaled until changed.
    ScaleByEdit = named(new QLineEdit(QStringLiteral("1"), this), "ScaleByEdit");
    scaleRow->addWidget(ScaleByEdit);
    scaleRow->addStretch(1);
    layout->addLayout(scaleRow);

    auto button = [this](const char* name, const char* caption, const char* hint = nullptr) {
        auto* b = named(new QPushButton(QString::fromLatin1(caption), this), name);
        if (hint) b->setToolTip(QString::fromLatin1(hint));
        return b;
    };
    SelectInjectionPipeBitBtn = button("SelectInjectionPipeBitBtn", "Select injection");
    SelectTargetPipeBitBtn = button("SelectTargetPipeBitBtn", "Select target");
    AutoCalBitBtn = button("AutoCalBitBtn", "Auto-calibrate",
                           "Starts autocalibration of dosing. At the same time all data on the form is saved and "
                           "previous data cannot be restored");
    AbortBitBtn = button("AbortBitBtn", "Abort", "Aborts the present simulation, but keeps the data");
    TransferBitBtn = button("TransferBitBtn", "Transfer data",
                            "Transfer chemical injection data to the main model so that the catchment can be "
                            "simulated with these values");
    ExportDataBitBtn = button("ExportDataBitBtn", "Export data", "Saves data to file. Cannot be undone");
    SaveDatasetBitBtn = button("SaveDatasetBitBtn", "Save dataset");
    LoadDatasetBitBtn = button("LoadDatasetBitBtn", "Load dataset");
    LoadLatestDataButton = button("LoadLatestDataButton", "Load latest data");
    ResetParamBitBtn = button("ResetParamBitBtn", "Reset parameter");
    ClearBitBtn = button("ClearBitBtn", "Clear form data");
    ClearDosingBitBtn = button("ClearDosingBitBtn", "Clear all dosing");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {SelectInjectionPipeBitBtn, SelectTargetPipeBitBtn, AutoCalBitBtn, AbortBitBtn,
                           TransferBitBtn, ExportDataBitBtn, SaveDatasetBitBtn, LoadDatasetBitBtn,
                           LoadLatestDataButton, ResetParamBitBtn, ClearBitBtn, ClearDosingBitBtn})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(SelectInjectionPipeBitBtn, &QPushButton::clicked, this,
            &TCV_DoseCalibrateForm::SelectInjectionPipeBitBtnClick);
    connect(SelectTargetPipeBitBtn, &QPushButton::clicked, this, &TCV_DoseCalibrateForm::SelectTargetPipeBitBtnClick);
    connect(AutoCalBitBtn, &QPushButton::clicked, this, &TCV_DoseCalibrateForm::AutoCalBitBtnClick);
    connect(AbortBitBtn, &QPushButton::clicked, this, &TCV_DoseCalibrateForm::AbortBitBtnClick);
    connect(TransferBitBtn, &QPushButton::clicked, this, &TCV_DoseCalibrateForm::TransferBitBtnClick);
    connect(ExportDataBitBtn, &QPushButton::clicked, this, &TCV_DoseCalibrateForm::ExportDataBitBtnClick);
    connect(SaveDatasetBitBtn, &QPushButton::clicked, this, &TCV_DoseCalibrateForm::SaveDatasetBitBtnClick);
    connect(LoadDatasetBitBtn, &QPushButton::clicked, this, &TCV_DoseCalibrateForm::LoadDatasetBitBtnClick);
    connect(LoadLatestDataButton, &QPushButton::clicked, this, &TCV_DoseCalibrateForm::LoadLatestDataButtonClick);
    connect(ResetParamBitBtn, &QPushButton::clicked, this, &TCV_DoseCalibrateForm::ResetParamBitBtnClick);
    connect(ClearBitBtn, &QPushButton::clicked, this, &TCV_DoseCalibrateForm::ClearBitBtnClick);
    connect(ClearDosingBitBtn, &QPushButton::clicked, this, &TCV_DoseCalibrateForm::ClearDosingBitBtnClick);
}

// Spontaneous shows, such as the window system restoring the window, do not reload; only a show()
// call runs FormShow.
void TCV_DoseCalibrateForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TCV_DoseCalibrateForm::closeEvent(QCloseEvent* event) {
    // Sets the abort flag before the window closes.
    FormClose();
    QDialog::closeEvent(event);
}

automation::DoseCalForm TCV_DoseCalibrateForm::readForm() const {
    automation::DoseCalForm form;
    // Copies every grid row, including the heading row 0.
    for (int r = 0; r < automation::kDoseCalGridRows; ++r)
        for (int c = 0; c < automation::kDoseCalGridColumns; ++c)
            form.cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = cellText(StringGrid1, r, c);
    for (std::size_t r = 0; r < kDoseCalRowCount; ++r) {
        form.include[r] = CheckListBox1->item(static_cast<int>(r))->checkState() == Qt::Checked;
        form.downstream[r] = CheckListBox2->item(static_cast<int>(r))->checkState() == Qt::Checked;
        form.chemical[r] = ComboBoxes[2 * r]->currentIndex();
        form.unit[r] = ComboBoxes[2 * r + 1]->currentIndex();
    }
    form.scaleText = ScaleByEdit->text().toStdString();
    return form;
}

void TCV_DoseCalibrateForm::writeForm(const automation::DoseCalForm& form) {
    // Starts at row 1, so the headings set in the constructor are never overwritten.
    for (int r = 1; r < automation::kDoseCalGridRows; ++r)
        for (int c = 0; c < automation::kDoseCalGridColumns; ++c)
            setCell(StringGrid1, r, c, toQ(form.cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]));
    for (std::size_t r = 0; r < kDoseCalRowCount; ++r) {
        CheckListBox1->item(static_cast<int>(r))->setCheckState(form.include[r] ? Qt::Checked : Qt::Unchecked);
        CheckListBox2->item(static_cast<int>(r))->setCheckState(form.downstream[r] ? Qt::Checked : Qt::Unchecked);
        {
            // Set quietly so ComboBox1Change does not refill the unit list here.
            const QSignalBlocker quiet(ComboBoxes[2 * r]);
            ComboBoxes[2 * r]->setCurrentIndex(form.chemical[r]);
        }
        QComboBox* unit = ComboBoxes[2 * r + 1];
        // The stored unit index is applied only after the unit list has been refilled for the
        // stored chemical, so it picks from that chemical's units.
        unit->setCurrentIndex(-1);
        fillUnits(unit, form.chemical[r]);
        unit->setCurrentIndex(form.unit[r]);
    }
    ScaleByEdit->setText(toQ(form.scaleText));
}

void TCV_DoseCalibrateForm::FormShow() {
    // After a restart or a change of project the rows in memory are not this
    // project's: its own file is read first.
    const std::string projectFile = automation::projectDoseCalFile();
    // m_rowsOf names the file the rows in memory were loaded from; the file is read once per
    // change of project.
    if (projectFile != m_rowsOf) {
        automation::loadProjectDoseCalFile(m_main.messageSink());
        m_rowsOf = projectFile;
    }
    automation::DoseCalForm form = readForm();
    // Read, update, write back: the form goes through showDoseCalRows with the locale's decimal
    // separator.
    automation::showDoseCalRows(form, base::decimalSeparator());
    writeForm(form);
}

bool TCV_DoseCalibrateForm::SaveDoseCalibrateData(const std::string& path, base::LinkAtName links) {
    automation::DoseCalForm form = readForm();
    const bool saved =
        automation::SaveDoseCalibrateData(form, path, m_main.messageSink(), base::decimalSeparator(), links);
    // Written back whether or not the save succeeded, so whatever the save changed in the form
    // appears on screen.
    writeForm(form);
    return saved;
}

std::string TCV_DoseCalibrateForm::selectedMainPipeName() const {
    // Empty when the main window has no pipe list or no selected row.
    const QListWidgetItem* item = m_main.PipeListBox ? m_main.PipeListBox->currentItem() : nullptr;
    return item ? item->text().toStdString() : std::string();
}

void TCV_DoseCalibrateForm::SelectInjectionPipeBitBtnClick() {
    const std::string name = selectedMainPipeName();
    const int row = StringGrid1->currentRow();
    // Row 0 is the heading row, so it and "no current row" (-1) do nothing, as does no selected
    // pipe.
    if (name.empty() || row < 1) return;
    setCell(StringGrid1, row, 0, toQ(name));
    setCell(StringGrid1, row, 1, QStringLiteral("1"));
    // The tick lists have no heading item, so grid row r matches list item r - 1.
    CheckListBox1->item(row - 1)->setCheckState(Qt::Checked);
    CheckListBox2->item(row - 1)->setCheckState(Qt::Checked);
}

void TCV_DoseCalibrateForm::SelectTargetPipeBitBtnClick() {
    const std::string name = selectedMainPipeName();
    const int row = StringGrid1->currentRow();
    if (name.empty() || row < 1) return;
    const char sep = base::decimalSeparator();
    setCell(StringGrid1, row, 2, toQ(name));
    // Target defaults 0.1, 0 and 1 in columns 3, 5 and 7, each with one decimal in the locale's
    // separator, e.g. "0,1".
    setCell(StringGrid1, row, 3, toQ(base::formatFixed(0.1, 1, sep)));
    setCell(StringGrid1, row, 5, toQ(base::formatFixed(0, 1, sep)));
    setCell(StringGrid1, row, 7, toQ(base::formatFixed(1, 1, sep)));
    CheckListBox1->item(row - 1)->setCheckState(Qt::Checked);
    CheckListBox2->item(row - 1)->setCheckState(Qt::Checked);
}

void TCV_DoseCalibrateForm::ComboBox1Change(int row) {
    // Guards against a row index outside the combo pairs.
    if (row < 0 || row >= static_cast<int>(kDoseCalRowCount)) return;
    const auto r = static_cast<std::size_t>(row);
    fillUnits(ComboBoxes[2 * r + 1], ComboBoxes[2 * r]->currentIndex());
}

void TCV_DoseCalibrateForm::setGridCell(int column, int row, const std::string& text) {
    // During a calibration the text also goes into the running form, so writeForm at the end keeps
    // it; the widget itself is updated only for cells in range, the heading row excluded.
    if (m_running) automation::DoseCalFormView(*m_running).setGridCell(column, row, text);
    if (row >= 1 && row < automation::kDoseCalGridRows && column >= 0 && column < automation::kDoseCalGridColumns)
        setCell(StringGrid1, row, column, toQ(text));
}

void TCV_DoseCalibrateForm::AutoCalBitBtnClick() {
    // A calibration in progress makes a second press do nothing.
    if (m_running) return;
    automation::DoseCalForm form = readForm();
    // Points at this stack-local form; it is reset to null before the form goes out of scope.
    m_running = &form;
    engine::AutoDoseOptions options;
    options.maxRuns = maxRuns;
    automation::DoseCalRunResult result;
    {
        // The wait cursor lasts for this block only, i.e. the whole calibration.
        const WaitCursor wait;
        result = automation::runDoseCalibration(m_main.runContext(), m_main.runHost(), form, *this,
                                                base::decimalSeparator(), options);
    }
    m_running = nullptr;
    // Shows the calibrated form once the run returns.
    writeForm(form);
    (void)result;
}

void TCV_DoseCalibrateForm::AbortBitBtnClick() { model::RunAborted = true; }

void TCV_DoseCalibrateForm::TransferBitBtnClick() {
    // After the rows go to the main model, the main window's dosing overview is refilled to show
    // them.
    automation::TransferDoseCalRows(m_main.messageSink());
    m_main.FillDosingOverview();
}

void TCV_DoseCalibrateForm::ExportDataBitBtnClick() {
    // The form is first saved to the project's own file; if that fails, no export dialog opens.
    if (!SaveDoseCalibrateData(automation::projectDoseCalFile())) return;
    project::FileDialogRequest request;
    request.title = "Save autocalibrated injection data to text file";
    request.filter = "Save autocalibrated injection data to text file (*.txt)|*.txt";
    // The dialog opens in the network file's folder with "InjectIterate.txt" suggested.
    request.folder = std::filesystem::path(model::ProjectSetupRecord.NetworkFileName.utf8()).parent_path().string();
    request.fileName = "InjectIterate.txt";
    const std::optional<std::string> chosen = m_main.fileChooser().chooseFileToSave(request);
    if (!chosen || chosen->empty() || project::refuseOwnFile(*chosen, m_main.messageSink())) return;
    try {
        base::writeFileAtomic(*chosen, automation::doseCalExportText(ScaleByEdit->text().toStdString(),
                                                                     base::decimalSeparator()),
                              base::LinkAtName::Follow);
    } catch (const std::exception& e) {
        m_main.messageSink().error(e.what());
    }
}

void TCV_DoseCalibrateForm::SaveDatasetBitBtnClick() {
    project::FileDialogRequest request;
    request.title = "Save autocalibrated injection data to file";
    request.filter = "Save autocalibrated injection data (*.adc)|*.adc";
    const std::optional<std::string> chosen = m_main.fileChooser().chooseFileToSave(request);
    if (!chosen || chosen->empty()) return;
    // The checks and the overwrite prompt act on the derived dataset name, not on the name as
    // typed.
    const std::string path = automation::doseCalDatasetName(*chosen);
    if (project::refuseOwnFile(path, m_main.messageSink())) return;
    if (base::fileExists(path) &&
        m_main.messageSink().message(base::MsgKind::Confirmation,
                                     "Are you sure you want to overwrite the existing data file?",
                                     base::kMbOk | base::kMbCancel, base::kMbCancel) != base::kMbOk)
        return;
    // The name the user chose: a link there is the user's, and followed.
    SaveDoseCalibrateData(path, base::LinkAtName::Follow);
}

void TCV_DoseCalibrateForm::LoadDatasetBitBtnClick() {
    project::FileDialogRequest request;
    request.title = "Load autocalibrated injection data from file";
    request.filter = "Load autocalibrated injection data (*.adc)|*.adc";
    const std::optional<std::string> chosen = m_main.fileChooser().chooseFileToOpen(request);
    if (!chosen || chosen->empty()) return;
    // The form is reloaded only when the dataset loaded successfully.
    if (automation::loadDoseCalDataset(*chosen, m_main.messageSink())) FormShow();
}

void TCV_DoseCalibrateForm::LoadLatestDataButtonClick() {
    automation::loadProjectDoseCalFile(m_main.messageSink());
    // Recording the file here keeps FormShow from loading it a second time.
    m_rowsOf = automation::projectDoseCalFile();
    FormShow();
}

// Only Yes confirms; Cancel is the default answer.
bool TCV_DoseCalibrateForm::confirmed(const std::string& text) {
    return m_main.messageSink().message(base::MsgKind::Warning, text, base::kMbYes | base::kMbCancel,
                                        base::kMbCancel) == base::kMbYes;
}

void TCV_DoseCalibrateForm::ResetParamBitBtnClick() {
    if (confirmed("Are you sure you want to reset all info on this form to the latest instant of saved data? It "
                  "cannot be undone"))
        LoadLatestDataButtonClick();
}

void TCV_DoseCalibrateForm::ClearBitBtnClick() {
    if (!confirmed("Are you sure you want to delete all info on this form? It can be undone by pressing the reset "
                   "bottom"))
        return;
    // The rows are cleared and then shown; "Reset parameter" reloads the saved file to undo this.
    project::ResetDoseCalRows();
    FormShow();
}

void TCV_DoseCalibrateForm::ClearDosingBitBtnClick() {
    // Stops when clearing is not possible; the callback is optional and may be empty.
    if (!automation::clearAllDosingPossible(m_main.messageSink())) return;
    if (m_clearAllDosing) m_clearAllDosing();
}

// A calibration still running is told to abort when the window closes.
void TCV_DoseCalibrateForm::FormClose() { model::RunAborted = true; }

} // namespace corvane::ui
