/*
 * Edits one existing pipe picked on the map or in the pipe list. The main window reports each pick
 * through the editAPipeMakeListOfPipes hook. The pick copies the stored pipe into
 * editing::EditBuffer and lists its upstream and downstream neighbours in the grids widget. Copy
 * buttons take a value from the chosen neighbour into the buffer, recalc buttons adjust the grid
 * cells, and Save writes the cells back through editing::SavePipeEdit. The edited index is
 * registered in editing::ToolPipeIndices, and pipeGone empties the view once that index no longer
 * names a pipe.
 */
#include "editing/forms/EditAPipeForm.h"

#include <QCloseEvent>
#include <cstring>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/Cp1252.h"
#include "editing/JoinAndConnect.h"
#include "editing/NetworkEdits.h"
#include "editing/forms/PipeGridsWidget.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "ui/main/MainForm.h"
#include "ui/platform/ChartSeries.h"
#include "ui/platform/NamedWidget.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WaitCursor.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_EditAPipeForm* CV_EditAPipeForm = nullptr;

namespace {

bool validPipe(std::int32_t p) { return p >= 0 && static_cast<std::size_t>(p) < model::PipeLayout.size(); }

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
    return named(new QPushButton(QString::fromUtf8(caption), parent), name);
}

// The pipe of a pick: the label of the picked arrow, or the selected row of PipeListBox.
std::optional<std::int32_t> pickedPipe(TCV_MainForm& w, const QObject* sender) {
    // Each arrow layer is paired with the picked index the map keeps for it. A sender that matches
    // a layer but has an out-of-range index or a non-integer label gives no pipe, rather than
    // falling through to the list. For example, a force-main pick at index 4 labelled "17" gives
    // 17.
    const struct {
        ArrowSeries* series;
        std::int32_t index;
    } layers[] = {{w.NetGravPipeSeries, map::PickedArrowIndex},
                  {w.NetForcePipeSeries, map::PickedForceArrowIndex},
                  {w.NetChamberSeries, map::PickedChamberArrowIndex}};
    for (const auto& l : layers) {
        if (sender != l.series) continue;
        if (l.index < 0 || l.index >= l.series->count()) return std::nullopt;
        bool ok = false;
        const int pipe = l.series->label(l.index).toInt(&ok);
        if (!ok) return std::nullopt;
        return pipe;
    }
    if (sender == w.PipeListBox) return w.selectedListPipe();
    return std::nullopt;
}

} // namespace

TCV_EditAPipeForm::TCV_EditAPipeForm(TCV_MainForm* main) : QDialog(main), m_main(main) {
    setObjectName(QStringLiteral("CV_EditAPipeForm"));
    setWindowTitle(QStringLiteral("Edit a pipe"));
    keepOnScreen(this);
    setModal(false);
    resize(1246, 562);
    Grids = named(new PipeGridsWidget(this, main, true, QStringLiteral("Pipe to edit")), "Grids");

    ActionsPanel = named(new QGroupBox(QStringLiteral("Actions on the selected pipe"), this), "ActionsPanel");
    auto* actions = new QGridLayout(ActionsPanel);
    BitBtn1 = button(ActionsPanel, "BitBtn1", "Upstream elevation = dwstr of upstr pipe");
    BitBtn2 = button(ActionsPanel, "BitBtn2", "Downstream elevation = upstr of dwstr pipe");
    BitBtn4 = button(ActionsPanel, "BitBtn4", "Pipe material = material of upstream pipe");
    BitBtn5 = button(ActionsPanel, "BitBtn5", "Pipe material = material of downstream pipe");
    BitBtn6 = button(ActionsPanel, "BitBtn6", "Pipe shape = shape of upstream pipe");
    BitBtn7 = button(ActionsPanel, "BitBtn7", "Pipe shape = shape of downstream pipe");
    BitBtn8 = button(ActionsPanel, "BitBtn8", "Width/hight = width/hight of upstream pipe");
    BitBtn9 = button(ActionsPanel, "BitBtn9", "Width/hight = width/hight of downstream pipe");
    const QPushButton* order[] = {BitBtn1, BitBtn2, BitBtn4, BitBtn5, BitBtn6, BitBtn7, BitBtn8, BitBtn9};
    // Index i goes to row i / 2 and column i % 2, so the upstream variants sit on the left and the
    // downstream ones on the right. For example, i = 5 places BitBtn7 at row 2, column 1.
    for (int i = 0; i < 8; ++i) actions->addWidget(const_cast<QPushButton*>(order[i]), i / 2, i % 2);

    RecalcSlopeBitBtn = button(this, "RecalcSlopeBitBtn", "Recalc slope");
    RecalcUpZBitBtn = button(this, "RecalcUpZBitBtn", "Recalc upstream z");
    RecalcDwZBitBtn = button(this, "RecalcDwZBitBtn", "Recalc downstream z");
    AddHalfMeterZBitBtn = button(this, "AddHalfMeterZBitBtn", "Add 0.5 m to dwstr invert");
    SavePipeBitBtn = button(this, "SavePipeBitBtn", "Save changes");
    CloseBitBtn = button(this, "CloseBitBtn", "&Close");

    auto* buttons = new QVBoxLayout;
    // The stretch pushes Save and Close to the bottom of the column, away from the edit buttons.
    for (QPushButton* b : {RecalcSlopeBitBtn, RecalcUpZBitBtn, RecalcDwZBitBtn, AddHalfMeterZBitBtn}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(SavePipeBitBtn);
    buttons->addWidget(CloseBitBtn);
    // The actions and buttons between the lists of neighbours, under the
    // grids: the grids keep the height that shows all of their rows.
    Grids->betweenLists()->addWidget(ActionsPanel);
    Grids->betweenLists()->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grids, 1);

    // The number given to copyValue is the button's position in order, and it must match its row
    // in kCopies.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { copyValue(0); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { copyValue(1); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { copyValue(2); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { copyValue(3); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { copyValue(4); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { copyValue(5); });
    connect(BitBtn8, &QPushButton::clicked, this, [this] { copyValue(6); });
    connect(BitBtn9, &QPushButton::clicked, this, [this] { copyValue(7); });
    connect(RecalcSlopeBitBtn, &QPushButton::clicked, this, &TCV_EditAPipeForm::RecalcSlopeBitBtnClick);
    connect(RecalcUpZBitBtn, &QPushButton::clicked, this, &TCV_EditAPipeForm::RecalcUpZBitBtnClick);
    connect(RecalcDwZBitBtn, &QPushButton::clicked, this, &TCV_EditAPipeForm::RecalcDwZBitBtnClick);
    connect(AddHalfMeterZBitBtn, &QPushButton::clicked, this, &TCV_EditAPipeForm::AddHalfMeterZBitBtnClick);
    connect(SavePipeBitBtn, &QPushButton::clicked, this, &TCV_EditAPipeForm::SavePipeBitBtnClick);
    connect(CloseBitBtn, &QPushButton::clicked, this, &QDialog::close);

    // The indices this window holds follow the removals of the other tools.
    editing::ToolPipeIndices.push_back(&EditedPipe);
    // The main window calls this for each pipe pick while the edit mode is set by FormShow.
    main->toolHooks().editAPipeMakeListOfPipes = [this](const QObject* sender) { MakeListOfPipes(sender); };
}

TCV_EditAPipeForm::~TCV_EditAPipeForm() {
    std::erase(editing::ToolPipeIndices, &EditedPipe);
    // The main window may be going already (its children go last): only
    // the mode is cleared, so that its picks no longer reach this window.
    map::EditPipeMode = false;
}

void TCV_EditAPipeForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TCV_EditAPipeForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

// The grids are not cleared, so the pipe shown before the window was closed is still shown when it
// reopens.
void TCV_EditAPipeForm::FormShow() {
    Grids->writeHeadings();
    map::EditPipeMode = true;
}

void TCV_EditAPipeForm::FormClose() { map::EditPipeMode = false; }

void TCV_EditAPipeForm::showMessage(const std::string& text) { m_main->messageSink().error(base::cp1252ToUtf8(text)); }

// A pick that names no valid pipe keeps the current EditedPipe, and that pipe is then reloaded
// from the network.
void TCV_EditAPipeForm::MakeListOfPipes(const QObject* Sender) {
    const auto pipe = pickedPipe(*m_main, Sender);
    if (pipe && validPipe(*pipe)) EditedPipe = *pipe;
    if (!validPipe(EditedPipe)) return;
    // Unsaved edits of the pipe shown before are discarded.
    editing::EditBuffer = model::PipeLayout[static_cast<std::size_t>(EditedPipe)];
    Grids->PopulatePipeStrGrid(editing::EditBuffer);
    const editing::NeighbourLists lists = editing::MakeListOfPipes(EditedPipe);
    Grids->UpListPipes = lists.up;
    Grids->DwListPipes = lists.dw;
    Grids->UpPipesListBox->clear();
    Grids->DwPipesListBox->clear();
    for (std::size_t row = 0; row < Grids->UpListPipes.size(); ++row)
        Grids->UpPipesListBox->addItem(toQ(base::cp1252ToUtf8(editing::upListRowText(Grids->UpListPipes[row], row))));
    for (const std::int32_t q : Grids->DwListPipes)
        Grids->DwPipesListBox->addItem(toQ(model::PipeLayout[static_cast<std::size_t>(q)].PipeName.utf8()));
    // A side without neighbours shows none, so that its copy buttons copy nothing.
    Grids->ChosenUpPipe = lists.upRow >= 0 ? Grids->UpListPipes[static_cast<std::size_t>(lists.upRow)] : -1;
    Grids->ChosenDwPipe = lists.dwRow >= 0 ? Grids->DwListPipes[static_cast<std::size_t>(lists.dwRow)] : -1;
    // A row of -1 leaves the list with no current row.
    Grids->UpPipesListBox->setCurrentRow(lists.upRow);
    Grids->DwPipesListBox->setCurrentRow(lists.dwRow);
    Grids->PopulateUpStrGrid(Grids->ChosenUpPipe);
    Grids->PopulateDwStrGrid(Grids->ChosenDwPipe);
}

void TCV_EditAPipeForm::UpPipesListBoxClick() { Grids->UpPipesListBoxClick(); }

void TCV_EditAPipeForm::DwPipesListBoxClick() { Grids->DwPipesListBoxClick(); }

// Returns false while EditedPipe still indexes PipeLayout. Otherwise it empties the grids, the
// lists and both chosen neighbours, so that no copy or save acts on a missing pipe.
bool TCV_EditAPipeForm::pipeGone() {
    if (validPipe(EditedPipe)) return false;
    Grids->clearGrids();
    Grids->UpPipesListBox->clear();
    Grids->DwPipesListBox->clear();
    Grids->UpListPipes.clear();
    Grids->DwListPipes.clear();
    Grids->ChosenUpPipe = Grids->ChosenDwPipe = -1;
    return true;
}

// what indexes kCopies, 0 to 7, in button order; each row names the value to copy and the side to
// take it from. For example, what = 3 copies the material of ChosenDwPipe. With no neighbour
// chosen on that side, nothing happens.
void TCV_EditAPipeForm::copyValue(int what) {
    using editing::NeighbourCopy;
    if (pipeGone()) return;
    static constexpr struct {
        NeighbourCopy copy;
        bool upstream;
    } kCopies[] = {{NeighbourCopy::UpZFromUpstream, true}, {NeighbourCopy::DwZFromDownstream, false},
                   {NeighbourCopy::Material, true},        {NeighbourCopy::Material, false},
                   {NeighbourCopy::Shape, true},           {NeighbourCopy::Shape, false},
                   {NeighbourCopy::Size, true},            {NeighbourCopy::Size, false}};
    const auto& c = kCopies[what];
    const std::int32_t from = c.upstream ? Grids->ChosenUpPipe : Grids->ChosenDwPipe;
    if (!validPipe(from)) return;
    // On a refusal, EditBuffer's other values are left for the user and the grid is not refilled.
    if (auto refusal = editing::copyFromNeighbour(editing::EditBuffer, from, c.copy)) {
        showMessage(*refusal);
        return;
    }
    Grids->PopulatePipeStrGrid(editing::EditBuffer);
}

void TCV_EditAPipeForm::RecalcSlopeBitBtnClick() { Grids->recalc(editing::recalcSlope); }

void TCV_EditAPipeForm::RecalcUpZBitBtnClick() { Grids->recalc(editing::recalcUpZ); }

void TCV_EditAPipeForm::RecalcDwZBitBtnClick() { Grids->recalc(editing::recalcDwZ); }

void TCV_EditAPipeForm::AddHalfMeterZBitBtnClick() {
    editing::PipeCells cells = Grids->pipeCells();
    // Works on a copy of the cells, and writes them back only when addHalfMetre accepts the
    // downstream neighbour's upstream z text.
    if (auto refusal = editing::addHalfMetre(base::utf8ToCp1252(fromQ(Grids->downstreamNeighbourUpZ())), cells.dwZ))
        return showMessage(*refusal);
    Grids->setPipeCells(cells);
}

void TCV_EditAPipeForm::SavePipeBitBtnClick() {
    if (pipeGone()) return;
    if (!m_main->loadInputsBeforeEdit()) return;
    // The kind changes only when the user picked one for this pipe.
    const int kind = Grids->pipeKindPicked() ? Grids->pipeKindItem() : -1;
    // A copy of the stored record taken before the save, for comparison with what the save leaves.
    const model::PipeLayoutType before = model::PipeLayout[static_cast<std::size_t>(EditedPipe)];
    std::vector<std::string> notes;
    if (auto refusal = editing::SavePipeEdit(EditedPipe, Grids->pipeCells(), kind, &notes))
        return showMessage(*refusal);
    const model::PipeLayoutType& after = model::PipeLayout[static_cast<std::size_t>(EditedPipe)];
    // Compares the two records byte for byte, so the message can say whether the save changed
    // anything.
    const bool changed = std::memcmp(&before, &after, sizeof before) != 0;
    {
        // The wait cursor is scoped to the refill and redraw and is gone before the message
        // appears.
        WaitCursor wait;
        m_main->RefillPipeLists();
        m_main->RedrawPipeLayers();
    }
    // What the save did, with the problem lines of the values typed.
    std::string said = editing::pipeSavedMessage(after.PipeName.utf8(), changed);
    // Every note follows the save message after a blank line, converted from CP1252.
    for (const std::string& line : notes) said += "\n\n" + base::cp1252ToUtf8(line);
    m_main->messageSink().inform(said);
}

} // namespace corvane::ui
