/*
 * Builds three non-modal tool windows over the main window: extraction, upstream flow scaling and
 * upstream matter defaults. Each window takes a pipe name, either typed or copied from the main
 * window's pipe list, marks the network upstream of it on the map, and writes new input files from
 * the live model. The shared base owns the Close button and clears the map's marked pipes on any
 * close. It also routes saving through the main window's file chooser. Each action command follows
 * one order: mark the network, check the form's own inputs, load model data where needed, ask for
 * target paths, build the texts, then write them and report problems to the main window's message
 * sink.
 */
#include "editing/forms/UpstreamToolForms.h"

#include <QCloseEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "editing/Extraction.h"
#include "editing/UpstreamAndPath.h"
#include "map/MapState.h"
#include "model/Globals.h"
#include "ui/main/MainForm.h"
#include "project/forms/BuildInputForm.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

// Lives at namespace scope, so the default cells are filled once per program run rather than once
// per window; FormShow clears it after that first fill.
bool ModQualityFirstShow = true;

// ---- The shared pattern ----------------------------------------------------------------------

TCV_UpstreamToolForm::TCV_UpstreamToolForm(TCV_MainForm* main) : QDialog(main), m_main(main) {
    // Non-modal, so the main window and its pipe list stay usable while a tool is open; the Select
    // Pipe buttons read that list's current row.
    setModal(false);
    keepOnScreen(this);
    // Created here so each derived layout can add it as its last widget; its click calls close(),
    // which ends in closeEvent.
    CloseBitBtn = makeButton("CloseBitBtn", QStringLiteral("&Close"));
    connect(CloseBitBtn, &QPushButton::clicked, this, &TCV_UpstreamToolForm::CloseBitBtnClick);
}

QPushButton* TCV_UpstreamToolForm::makeButton(const char* name, const QString& caption) {
    // Parented to the dialog, so Qt deletes the button with the window; the object name lets it be
    // found by name.
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel* TCV_UpstreamToolForm::makeLabel(const char* name, const QString& text, bool bold) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    // Word wrap lets the long instruction texts break inside the vertical layouts instead of
    // widening the window.
    l->setWordWrap(true);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// The Close button and the window manager's close both arrive here, so the marked-pipe layer is
// cleared before Qt hides the window.
void TCV_UpstreamToolForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

void TCV_UpstreamToolForm::FormClose() { clearMarked(); }

// Copies the text of the main window's current pipe-list row; with no current row the edit keeps
// whatever it held.
void TCV_UpstreamToolForm::selectPipeInto(QLineEdit* edit) {
    const QListWidgetItem* item = m_main->PipeListBox->currentItem();
    if (!item) return;
    edit->setText(item->text());
}

void TCV_UpstreamToolForm::showMarked(QLineEdit* edit) {
    editing::SearchDisplay& display = m_main->searchDisplay();
    // Turns confirmation off only for this preview marking, then restores it below, so the action
    // commands run their marking with it on.
    editing::ConfirmMarking = false;
    if (editing::MarkUpstreamPipes(fromQ(edit->text()), display, m_main->messageSink())) {
        // On a successful marking the layer is rebuilt, not added to: every pipe whose PipeResults
        // entry has CalcDone set is drawn in MarkPipesColour, with its index as the pipe number.
        // On failure the old layer stays.
        display.clearMarkedPipes();
        for (std::size_t i = 0; i < model::PipeResults.size(); ++i)
            if (model::PipeResults[i].CalcDone) display.addMarkedPipe(static_cast<std::int32_t>(i), map::MarkPipesColour);
    }
    editing::ConfirmMarking = true;
}

void TCV_UpstreamToolForm::clearMarked() { m_main->searchDisplay().clearMarkedPipes(); }

bool TCV_UpstreamToolForm::markForAction(QLineEdit* edit) {
    // Lower-cases the name first, so "P12" is marked as "p12"; the preview above passes the text
    // as typed.
    return editing::MarkUpstreamPipes(fromQ(edit->text().toLower()), m_main->searchDisplay(), m_main->messageSink());
}

std::optional<std::string> TCV_UpstreamToolForm::chooseSave(const char* filter, const char* title,
                                                            const std::string& folder, const std::string& fileName) {
    project::FileDialogRequest request;
    request.filter = filter;
    request.title = title;
    request.folder = folder;
    request.fileName = fileName;
    // The guarded writer asks before it replaces a file: the dialog does not ask too.
    request.confirmOverwrite = false;
    std::optional<std::string> chosen = m_main->fileChooser().chooseFileToSave(request);
    // A cancelled dialog and an empty path both come back as nothing, so callers only test for a
    // value.
    if (!chosen || chosen->empty()) return std::nullopt;
    return chosen;
}

// ---- Extraction ------------------------------------------------------------------------------------

TCV_ExtractForm::TCV_ExtractForm(TCV_MainForm* main) : TCV_UpstreamToolForm(main) {
    setObjectName(QStringLiteral("CV_ExtractForm"));
    setWindowTitle(QStringLiteral("Extract part of network, modify flow and matter"));
    SeperateEdit = new QLineEdit(this);
    SeperateEdit->setObjectName(QStringLiteral("SeperateEdit"));
    SelectPipeExtractBitBtn =
        makeButton("SelectPipeExtractBitBtn", QStringLiteral("Selected pipe for upstream extraction"));
    ShowNetToBeModifiedBitBtn = makeButton("ShowNetToBeModifiedBitBtn", QStringLiteral("Show network to be extracted"));
    SeparateBitBtn = makeButton("SeparateBitBtn", QStringLiteral("Extract selected network"));
    // Default button, so pressing Enter in the pipe-name edit starts the extraction.
    SeparateBitBtn->setDefault(true);
    ClearSelectionsBitBtn = makeButton("ClearSelectionsBitBtn", QStringLiteral("Clear network selection"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // ExtractThem sets the bar to 0 before and after writing; nothing in this file moves it in
    // between.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeLabel("Label1", QStringLiteral("Extract sub-sections of the network"), true));
    layout->addWidget(makeLabel("Label2", QStringLiteral("One can extract the network upstream and downstream of a "
                                                         "pipe. A total of 6 files are created. 3 for the upstream "
                                                         "section and 3 for the downstream section.")));
    layout->addWidget(makeLabel("Label3", QStringLiteral("Either type the name of the pipe from where to separate "
                                                         "networks, or click it on the map, then click Select Pipe "
                                                         "(the selected pipe becomes part of the upstream network):")));
    layout->addWidget(SeperateEdit);
    for (QPushButton* b : {SelectPipeExtractBitBtn, ShowNetToBeModifiedBitBtn, SeparateBitBtn, ClearSelectionsBitBtn})
        layout->addWidget(b);
    layout->addWidget(ProgressBar1);
    layout->addWidget(
        makeLabel("Label4", QStringLiteral("The project must be rebuild with the modified files in order to run them")));
    layout->addWidget(CloseBitBtn);

    connect(SelectPipeExtractBitBtn, &QPushButton::clicked, this, &TCV_ExtractForm::SelectPipeExtractBitBtnClick);
    connect(ShowNetToBeModifiedBitBtn, &QPushButton::clicked, this, &TCV_ExtractForm::ShowNetToBeModifiedBitBtnClick);
    connect(ClearSelectionsBitBtn, &QPushButton::clicked, this, &TCV_ExtractForm::ClearSelectionsBitBtnClick);
    connect(SeparateBitBtn, &QPushButton::clicked, this, &TCV_ExtractForm::SeparateBitBtnClick);
}

void TCV_ExtractForm::SeparateBitBtnClick() {
    // The extraction only starts when the marking succeeds; otherwise nothing is read or asked.
    if (markForAction(SeperateEdit)) ExtractThem(this);
}

void TCV_ExtractForm::ExtractThem(const QObject*) {
    base::MessageSink& sink = m_main->messageSink();
    // Refused while the network has in-memory edits, before any file is read or any save dialog
    // opens.
    if (model::EditState != model::NetworkEditState::None) {
        sink.error(editing::kEditedExtractMessage);
        return;
    }
    ProgressBar1->setValue(0);
    const auto& r = model::ProjectSetupRecord;
    // The folder of the project's network file is the starting folder and default location of
    // every save dialog.
    const std::string folder = base::folderOfPath(r.NetworkFileName.utf8());
    editing::ExtractionInput in;
    // A FileError while reading the extraction input is shown and ends the command with nothing
    // written.
    try {
        in = editing::readExtractionInput();
    } catch (const base::FileError& e) {
        sink.error(e.what());
        return;
    }
    // Zero-initialised: a slot that does not apply to this input, or whose dialog was cancelled,
    // stays unwanted and gets no path.
    std::array<bool, editing::kExtractFileCount> wanted{};
    std::array<std::string, editing::kExtractFileCount> paths;
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        if (!editing::extractFileApplies(k, in)) continue;
        const auto& d = editing::kExtractDialogs[k];
        if (auto chosen = chooseSave(d.filter, d.title, folder, base::joinPath(folder, d.defaultName))) {
            wanted[k] = true;
            // A chosen name without an extension gets ".txt", so "up" becomes "up.txt", while
            // "up.dat" is kept as chosen.
            paths[k] = base::hasExtension(*chosen) ? *chosen : base::withExtension(*chosen, ".txt");
        }
    }
    // The texts are built from the live model for the wanted slots; a refusal is reported and
    // nothing is written.
    const auto texts = editing::ExtractThem(model::liveModel(), r.nPipes, in, wanted);
    if (texts.refusal) {
        sink.error(*texts.refusal);
        return;
    }
    std::vector<editing::ExportFile> files;
    for (std::size_t k = 0; k < wanted.size(); ++k)
        if (texts.texts[k]) files.push_back({paths[k], *texts.texts[k]});
    // When every dialog was cancelled or no text came back, the writer is not called at all.
    if (!files.empty()) editing::writeChosenFiles(std::move(files), sink);
    ProgressBar1->setValue(0);
}

// ---- Upstream flow ------------------------------------------------------------------------------------

TCV_ModFlowForm::TCV_ModFlowForm(TCV_MainForm* main) : TCV_UpstreamToolForm(main) {
    setObjectName(QStringLiteral("CV_ModFlowForm"));
    setWindowTitle(QStringLiteral("CV_ModFlowForm"));
    ModifyFlowEdit = new QLineEdit(this);
    ModifyFlowEdit->setObjectName(QStringLiteral("ModifyFlowEdit"));
    // Starts at 1, a factor that leaves the upstream inflows as they are.
    FractionEdit = new QLineEdit(QStringLiteral("1"), this);
    FractionEdit->setObjectName(QStringLiteral("FractionEdit"));
    SelectPipeChangeFlowBitBtn =
        makeButton("SelectPipeChangeFlowBitBtn", QStringLiteral("Selected pipe for modification"));
    ShowNetToBeModifiedBitBtn = makeButton("ShowNetToBeModifiedBitBtn", QStringLiteral("Show network to be modified"));
    ChangeFlowYesFileBitBtn = makeButton("ChangeFlowYesFileBitBtn", QStringLiteral("Modify and write flow file"));
    ClearSelectedPipesBitBtn = makeButton("ClearSelectedPipesBitBtn", QStringLiteral("Clear selected pipes from map"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeLabel("Label1", QStringLiteral("Change flow in a sub-section of the network"), true));
    layout->addWidget(makeLabel("Label2", QStringLiteral("One can modify the flow upstream of a pipe by a fraction of "
                                                         "what is in the original flow file. You type the pipe name "
                                                         "upstream of which you want the change to take effect.")));
    layout->addWidget(makeLabel("Label3", QStringLiteral("A new flow file is created: MODIFIED_OldfileName.txt")));
    layout->addWidget(makeLabel("Label4", QStringLiteral("Type the name of the pipe upstream of which to modify the "
                                                         "flow (the selected pipe becomes part is included)")));
    layout->addWidget(ModifyFlowEdit);
    layout->addWidget(makeLabel("Label5", QStringLiteral("Factor by which flow is modified upstream of pipe")));
    layout->addWidget(FractionEdit);
    for (QPushButton* b :
         {SelectPipeChangeFlowBitBtn, ShowNetToBeModifiedBitBtn, ChangeFlowYesFileBitBtn, ClearSelectedPipesBitBtn})
        layout->addWidget(b);
    layout->addWidget(CloseBitBtn);

    connect(SelectPipeChangeFlowBitBtn, &QPushButton::clicked, this, &TCV_ModFlowForm::SelectPipeChangeFlowBitBtnClick);
    connect(ShowNetToBeModifiedBitBtn, &QPushButton::clicked, this, &TCV_ModFlowForm::ShowNetToBeModifiedBitBtnClick);
    connect(ClearSelectedPipesBitBtn, &QPushButton::clicked, this, &TCV_ModFlowForm::ClearSelectedPipesBitBtnClick);
    connect(ChangeFlowYesFileBitBtn, &QPushButton::clicked, this, &TCV_ModFlowForm::ChangeFlowYesFileBitBtnClick);
}

// Checks run from cheapest to most costly: marking, then the factor, then model loading, then the
// save dialog. A bad factor therefore stops the command before anything is loaded or asked.
void TCV_ModFlowForm::ChangeFlowYesFileBitBtnClick() {
    base::MessageSink& sink = m_main->messageSink();
    if (!markForAction(ModifyFlowEdit)) return;
    const std::string factorText = fromQ(FractionEdit->text());
    double factor = 0;
    // Parsed with the platform decimal separator, so under a comma separator "0,5" gives 0.5 and
    // "0.5" is rejected with the factor message.
    if (!base::parseNumber(factorText, base::decimalSeparator(), factor)) {
        sink.error(editing::invalidFactorMessage(factorText));
        return;
    }
    // The model data is loaded through a headless loader UI; on failure the command ends before
    // the save dialog.
    if (!editing::loadForModification(sink, m_loaderUi)) return;
    // The proposed path is derived from the typed pipe name, and its folder opens the dialog.
    const std::string proposed = editing::proposedFlowPath(fromQ(ModifyFlowEdit->text()));
    const auto chosen = chooseSave("New flowfile (*.txt)|*.txt", "Create a modified flow file",
                                   base::folderOfPath(proposed), proposed);
    if (!chosen) return;
    std::vector<std::string> skipped;
    std::string text = editing::modifiedFlowText(editing::liveExportSource(), factor, &skipped);
    // Pipes the text builder skipped are only reported as a warning; the file is still written.
    if (!skipped.empty()) sink.warn(editing::skippedPipesMessage(skipped));
    editing::writeChosenFiles({{*chosen, std::move(text)}}, sink);
}

// ---- Upstream quality ---------------------------------------------------------------------------------

namespace {

// One row height for grid rows and check-list items, so each checkbox lines up with its value
// cell.
constexpr int kGridRowHeight = 20;

// Single column, no headers and no scroll bars: FormShow sizes the grid to show every row.
QTableWidget* makeGrid(QWidget* parent, const char* name) {
    auto* g = new QTableWidget(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setColumnCount(1);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(kGridRowHeight);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

QListWidget* makeCheckList(QWidget* parent, const char* name) {
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    // No vertical scroll bar either, so list and grid keep equal fixed heights and scroll together
    // by never scrolling.
    l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return l;
}

} // namespace

TCV_ModQualityForm::TCV_ModQualityForm(TCV_MainForm* main) : TCV_UpstreamToolForm(main) {
    setObjectName(QStringLiteral("CV_ModQualityForm"));
    setWindowTitle(QStringLiteral("CV_ModQualityForm"));
    resize(598, 570);
    ModifyMatterEdit = new QLineEdit(this);
    ModifyMatterEdit->setObjectName(QStringLiteral("ModifyMatterEdit"));
    SelectPipeChangeMatterBitBtn =
        makeButton("SelectPipeChangeMatterBitBtn", QStringLiteral("Selected pipe for modification"));
    ShowNetToBeModifiedBitBtn =
        makeButton("ShowNetToBeModifiedBitBtn", QStringLiteral("Show network to be modified  "));
    ModifyMatterBitBtn = makeButton("ModifyMatterBitBtn", QStringLiteral("Modify and write matter file     "));
    ClearSelectedPipesBitBtn = makeButton("ClearSelectedPipesBitBtn", QStringLiteral("Clear selected pipes from map"));
    MatterWCheckListBox = makeCheckList(this, "MatterWCheckListBox");
    MatterWStringGrid = makeGrid(this, "MatterWStringGrid");
    MatterGCheckListBox = makeCheckList(this, "MatterGCheckListBox");
    MatterGStringGrid = makeGrid(this, "MatterGStringGrid");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeLabel("Label9", QStringLiteral("Change matter in a sub-section of the network"), true));
    layout->addWidget(makeLabel("Label10", QStringLiteral("Modify matter upstream of a pipe. Only the default values "
                                                          "are affected. Those in the original matter file are "
                                                          "unchanged.")));
    layout->addWidget(makeLabel("Label12", QStringLiteral("Type the name of the pipe upstream of which to modify the "
                                                          "matter (the selected pipe is included)")));
    layout->addWidget(ModifyMatterEdit);
    for (QPushButton* b :
         {SelectPipeChangeMatterBitBtn, ShowNetToBeModifiedBitBtn, ModifyMatterBitBtn, ClearSelectedPipesBitBtn})
        layout->addWidget(b);
    layout->addWidget(makeLabel("Label1", QStringLiteral("Data already loaded by a matter file is not changed. It is "
                                                         "copied over unchanged into the new file.")));
    // Row 0 holds the two phase titles, each spanning two columns. In row 1, the water list and
    // grid take columns 0–1 and the gas list and grid take columns 2–3.
    auto* grids = new QGridLayout;
    grids->addWidget(makeLabel("Label2", QStringLiteral("Water phase parameters")), 0, 0, 1, 2);
    grids->addWidget(makeLabel("Label3", QStringLiteral("Gas phase parameters")), 0, 2, 1, 2);
    grids->addWidget(MatterWCheckListBox, 1, 0, Qt::AlignTop);
    grids->addWidget(MatterWStringGrid, 1, 1, Qt::AlignTop);
    grids->addWidget(MatterGCheckListBox, 1, 2, Qt::AlignTop);
    grids->addWidget(MatterGStringGrid, 1, 3, Qt::AlignTop);
    layout->addLayout(grids);
    layout->addWidget(CloseBitBtn);

    connect(SelectPipeChangeMatterBitBtn, &QPushButton::clicked, this,
            &TCV_ModQualityForm::SelectPipeChangeMatterBitBtnClick);
    connect(ShowNetToBeModifiedBitBtn, &QPushButton::clicked, this,
            &TCV_ModQualityForm::ShowNetToBeModifiedBitBtnClick);
    connect(ClearSelectedPipesBitBtn, &QPushButton::clicked, this, &TCV_ModQualityForm::ClearSelectedPipesBitBtnClick);
    connect(ModifyMatterBitBtn, &QPushButton::clicked, this, &TCV_ModQualityForm::ModifyMatterBitBtnClick);
}

void TCV_ModQualityForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TCV_ModQualityForm::FormShow() {
    // Runs on every showing: the check lists are rebuilt unticked and the grids get their row
    // counts. Setting the same row count keeps the existing cells, so edited values survive a
    // reopening while ticks do not.
    const auto fill = [](QListWidget* list, QTableWidget* grid, std::size_t first, std::size_t rows) {
        list->clear();
        grid->setRowCount(static_cast<int>(rows));
        // One pixel per row beyond the row height, plus a margin: five rows give (20 + 1) × 5 + 4
        // = 109 pixels.
        const int height = (kGridRowHeight + 1) * static_cast<int>(rows) + 4;
        grid->setFixedHeight(height);
        list->setFixedHeight(height);
        for (std::size_t k = first; k < first + rows; ++k) {
            // Rows are taken from kQualityRowTable: water rows run from 0 up to kWaterRows, and
            // gas rows from kWaterRows up to kQualityRows.
            auto* item = new QListWidgetItem(QString::fromUtf8(editing::kQualityRowTable[k].item), list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            // Item height matches the per-row step in the height formula, so list rows stay level
            // with grid rows.
            item->setSizeHint(QSize(item->sizeHint().width(), kGridRowHeight + 1));
        }
    };
    fill(MatterWCheckListBox, MatterWStringGrid, 0, editing::kWaterRows);
    fill(MatterGCheckListBox, MatterGStringGrid, editing::kWaterRows, editing::kQualityRows - editing::kWaterRows);
    // The value cells are filled from ParSetRecord only on the first showing; later showings leave
    // them as the user edited them.
    if (!ModQualityFirstShow) return;
    for (std::size_t k = 0; k < editing::kQualityRows; ++k) {
        QTableWidget* grid = k < editing::kWaterRows ? MatterWStringGrid : MatterGStringGrid;
        // Table row k maps to a grid row within its phase: k = kWaterRows becomes gas row 0.
        const int row = static_cast<int>(k < editing::kWaterRows ? k : k - editing::kWaterRows);
        // Each value is formatted with its table row's decimals and the platform decimal
        // separator, matching how ModifyMatter parses it back.
        const std::string text = base::formatFixed(editing::qualityFirstValue(model::ParSetRecord, k),
                                                   editing::kQualityRowTable[k].decimals, base::decimalSeparator());
        grid->setItem(row, 0, new QTableWidgetItem(toQ(text)));
    }
    ModQualityFirstShow = false;
}

void TCV_ModQualityForm::ModifyMatterBitBtnClick() {
    if (markForAction(ModifyMatterEdit)) ModifyMatter(this);
}

// Walks every table row with the same water and gas mapping as FormShow. Unticked rows keep value
// 0 and are not parsed. A ticked row whose cell is missing or does not parse stops the command
// before any loading.
void TCV_ModQualityForm::ModifyMatter(const QObject*) {
    base::MessageSink& sink = m_main->messageSink();
    std::array<bool, editing::kQualityRows> ticks{};
    std::array<double, editing::kQualityRows> values{};
    for (std::size_t k = 0; k < editing::kQualityRows; ++k) {
        QListWidget* list = k < editing::kWaterRows ? MatterWCheckListBox : MatterGCheckListBox;
        QTableWidget* grid = k < editing::kWaterRows ? MatterWStringGrid : MatterGStringGrid;
        const int row = static_cast<int>(k < editing::kWaterRows ? k : k - editing::kWaterRows);
        const QListWidgetItem* item = list->item(row);
        // The list row is absent until the window has been shown, and such a row counts as
        // unticked.
        ticks[k] = item && item->checkState() == Qt::Checked;
        if (!ticks[k]) continue;
        const QTableWidgetItem* cell = grid->item(row, 0);
        if (!cell || !base::parseNumber(fromQ(cell->text()), base::decimalSeparator(), values[k])) {
            sink.error(editing::invalidQualityValueMessage(k));
            return;
        }
    }
    // Loading, the proposed path and the save dialog follow the same order as the flow window's
    // command.
    if (!editing::loadForModification(sink, m_loaderUi)) return;
    const std::string proposed = editing::proposedMatterPath(fromQ(ModifyMatterEdit->text()));
    const auto chosen = chooseSave("New matter file (*.txt)|*.txt", "Create a new matter file",
                                   base::folderOfPath(proposed), proposed);
    if (!chosen) return;
    std::vector<std::string> skipped;
    // Ticks and values are passed indexed by table row, water rows first, as built above.
    std::string text = editing::ModifyMatter(editing::liveExportSource(), ticks, values, &skipped);
    if (!skipped.empty()) sink.warn(editing::skippedPipesMessage(skipped));
    editing::writeChosenFiles({{*chosen, std::move(text)}}, sink);
}

} // namespace corvane::ui
