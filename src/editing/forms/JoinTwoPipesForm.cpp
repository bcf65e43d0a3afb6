/*
 * Shows, next to each other, the two pipes picked for a join and the connecting pipe built between
 * them, then appends that pipe. The grid has 14 rows and 5 columns: row 0 holds the headings,
 * column 0 the row labels, columns 1 and 2 the upstream and downstream pipes, column 3 the
 * connecting pipe's fixed values and column 4 its adjustable ones. Each show builds the pipe from
 * JoinUpstreamPipe, JoinDownstreamPipe and JoinMode into EditBuffer. ConnectPipesBitBtnClick reads
 * column 4 back and hands it to connectJoinedPipe. SwapUpDwNodes is separate: it reverses the pipe
 * selected in the main window's list.
 */
#include "editing/forms/JoinTwoPipesForm.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/Cp1252.h"
#include "editing/JoinAndConnect.h"
#include "editing/NetworkEdits.h"
#include "editing/forms/EditMemory.h"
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

TCV_JoinTwoPipesForm* CV_JoinTwoPipesForm = nullptr;

namespace {

enum Column { kLabels = 0, kUp, kDw, kFixed, kAdjustable };

// Labels for rows 1 to 13, in the same order as the texts in fillPipeColumn and the row numbers
// used in FormShow and ConnectPipesBitBtnClick.
const char* const kRowLabels[] = {"Pipe name",
                                  "Upstream node name",
                                  "Downstream node name",
                                  "Upstream node elevation [m]",
                                  "Downstream node elevation [m]",
                                  "Pipe length [m]",
                                  "Slope [m/m]",
                                  "Pipe shape",
                                  "Pipe width [m]",
                                  "Pipe height [m]",
                                  "Pipe material",
                                  "Pipe sand roughness [m]",
                                  "Equivalent CaCO3 alkalinity [-]"};

// Pipe records hold CP1252 text, which is converted to UTF-8 before it becomes a QString.
QString fromRecord(const std::string& cp1252) { return toQ(base::cp1252ToUtf8(cp1252)); }

void put(QTableWidget* g, int row, int column, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only column 4 below the heading row is editable; the grid's edit triggers leave this to the
    // item flags. ConnectPipesBitBtnClick reads only rows 4 to 6 and 8 to 13, so text typed in
    // rows 1 to 3 or 7 is ignored.
    if (column == kAdjustable && row >= 1) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    g->setItem(row, column, item);
}

std::string cell(const QTableWidget* g, int row) {
    const auto* item = g->item(row, kAdjustable);
    // A cell with no item reads as an empty string. The text goes back to CP1252 for the edit
    // code.
    return base::utf8ToCp1252(fromQ(item ? item->text() : QString()));
}

// Columns 1 and 2: a pipe as the join shows it, its upstream elevation with `upZDecimals`.
void fillPipeColumn(QTableWidget* g, int column, const model::PipeLayoutType& p, int upZDecimals) {
    using editing::gridNumber;
    // Fixed decimals per row: downstream elevation 3, length 1, slope 5, width and height 3, sand
    // roughness 4, alkalinity 3. The upstream elevation uses the decimals the caller passes.
    const QString texts[] = {toQ(p.PipeName.utf8()),         toQ(p.UpNodeName.utf8()),
                             toQ(p.DwNodeName.utf8()),       fromRecord(gridNumber(p.UpZ, upZDecimals)),
                             fromRecord(gridNumber(p.DwZ, 3)), fromRecord(gridNumber(p.Length, 1)),
                             fromRecord(gridNumber(p.Slope, 5)), toQ(p.PipeShape.utf8()),
                             fromRecord(gridNumber(p.Width, 3)), fromRecord(gridNumber(p.Height, 3)),
                             toQ(p.PipeMaterial.utf8()),     fromRecord(gridNumber(p.k_wet, 4)),
                             fromRecord(gridNumber(p.EqAlk, 3))};
    // texts[r] goes to row r + 1 because row 0 holds the headings.
    for (int r = 0; r < 13; ++r) put(g, r + 1, column, texts[r]);
}

} // namespace

TCV_JoinTwoPipesForm::TCV_JoinTwoPipesForm(TCV_MainForm* main) : QDialog(main), m_main(main) {
    setObjectName(QStringLiteral("CV_JoinTwoPipesForm"));
    setWindowTitle(QStringLiteral("Connect two pipes"));
    keepOnScreen(this);
    setModal(false);
    resize(990, 470);
    // 14 rows: the heading row plus the 13 labelled rows.
    CPStringGrid = named(new QTableWidget(14, 5, this), "CPStringGrid");
    CPStringGrid->horizontalHeader()->setVisible(false);
    CPStringGrid->verticalHeader()->setVisible(false);
    CPStringGrid->setColumnWidth(0, 160);
    for (int c = 1; c <= 4; ++c) CPStringGrid->setColumnWidth(c, 200);
    CPStringGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    PipeTypeRadioGroup = named(new QGroupBox(QStringLiteral("Pipe type"), this), "PipeTypeRadioGroup");
    auto* kinds = new QHBoxLayout(PipeTypeRadioGroup);
    m_pipeTypeItems = new QButtonGroup(PipeTypeRadioGroup);
    int id = 0;
    // Button ids 0 to 2 follow this order, with the first checked. The checked id is passed to
    // connectJoinedPipe as the pipe kind.
    for (const char* text : {"Gravity pipe", "Force main", "Chamber"}) {
        auto* r = new QRadioButton(QString::fromLatin1(text), PipeTypeRadioGroup);
        m_pipeTypeItems->addButton(r, id);
        r->setChecked(id == 0);
        kinds->addWidget(r);
        ++id;
    }
    ConnectPipesBitBtn = named(new QPushButton(QStringLiteral("Connect the pipes"), this), "ConnectPipesBitBtn");
    auto* lower = new QHBoxLayout;
    lower->addWidget(PipeTypeRadioGroup, 1);
    lower->addWidget(ConnectPipesBitBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CPStringGrid, 1);
    layout->addLayout(lower);
    connect(ConnectPipesBitBtn, &QPushButton::clicked, this, &TCV_JoinTwoPipesForm::ConnectPipesBitBtnClick);
}

void TCV_JoinTwoPipesForm::showJoin() {
    // A window that is already open is only raised. No show event follows, so the grid and
    // anything typed in it are kept.
    if (!isVisible()) show();
    raise();
    activateWindow();
}

void TCV_JoinTwoPipesForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The join is rebuilt on each show event, so a new show always reflects the current join pipes
    // and mode.
    FormShow();
}

void TCV_JoinTwoPipesForm::FormShow() {
    // clearContents keeps the 14 x 5 size. On a refusal below, only headings and labels remain,
    // and m_built stays false so the Connect button does nothing.
    CPStringGrid->clearContents();
    const QString headings[] = {QString(), QStringLiteral("Upstream pipe"), QStringLiteral("Downstream pipe"),
                                QStringLiteral("Connecting pipe (fixed)"), QStringLiteral("Connecting pipe (adjustable)")};
    for (int c = 0; c < 5; ++c) put(CPStringGrid, 0, c, headings[c]);
    for (int r = 0; r < 13; ++r) put(CPStringGrid, r + 1, kLabels, QString::fromLatin1(kRowLabels[r]));
    m_built = false;
    model::PipeLayoutType built;
    if (auto refusal =
            editing::buildJoinPipe(editing::JoinUpstreamPipe, editing::JoinDownstreamPipe, editing::JoinMode, built)) {
        m_main->messageSink().error(base::cp1252ToUtf8(*refusal));
        return;
    }
    // The built pipe is kept in EditBuffer until ConnectPipesBitBtnClick passes it to
    // connectJoinedPipe.
    editing::EditBuffer = built;
    m_built = true;
    // The two pipe columns differ only in upstream elevation decimals: 2 for the upstream pipe, 3
    // for the downstream one.
    fillPipeColumn(CPStringGrid, kUp, model::PipeLayout[static_cast<std::size_t>(editing::JoinUpstreamPipe)], 2);
    fillPipeColumn(CPStringGrid, kDw, model::PipeLayout[static_cast<std::size_t>(editing::JoinDownstreamPipe)], 3);
    const editing::PipeCells c = editing::joinCellsOf(built);
    // The name goes in the adjustable column but is not read back. The node names and the slope go
    // in the fixed column.
    put(CPStringGrid, 1, kAdjustable, toQ(built.PipeName.utf8()));
    put(CPStringGrid, 2, kFixed, toQ(built.UpNodeName.utf8()));
    put(CPStringGrid, 3, kFixed, toQ(built.DwNodeName.utf8()));
    put(CPStringGrid, 7, kFixed, fromRecord(c.slope));
    // Pairs of grid row and PipeCells text. Row 7 is missing because the slope is shown as fixed.
    const std::pair<int, const std::string*> adjustable[] = {{4, &c.upZ},   {5, &c.dwZ},      {6, &c.length},
                                                             {8, &c.shape}, {9, &c.width},    {10, &c.height},
                                                             {11, &c.material}, {12, &c.kWet}, {13, &c.eqAlk}};
    for (const auto& [row, text] : adjustable) put(CPStringGrid, row, kAdjustable, fromRecord(*text));
    checkKindItem(m_pipeTypeItems, editing::itemOfKind(built.PipeType.view()));
}

void TCV_JoinTwoPipesForm::ConnectPipesBitBtnClick() {
    // Without a built pipe, for example after a refused build or a connect already done, the click
    // is ignored.
    if (!m_built) return;
    if (!m_main->loadInputsBeforeEdit()) return;
    editing::PipeCells c;
    c.upZ = cell(CPStringGrid, 4);
    c.dwZ = cell(CPStringGrid, 5);
    c.length = cell(CPStringGrid, 6);
    c.shape = cell(CPStringGrid, 8);
    c.width = cell(CPStringGrid, 9);
    c.height = cell(CPStringGrid, 10);
    c.material = cell(CPStringGrid, 11);
    c.kWet = cell(CPStringGrid, 12);
    c.eqAlk = cell(CPStringGrid, 13);
    std::optional<std::string> refusal;
    std::vector<std::string> notes;
    // If editWithinMemory returns false, the handler stops before the refusal is looked at.
    if (!editWithinMemory(m_main->messageSink(), [&] {
            refusal = editing::connectJoinedPipe(editing::EditBuffer, c, m_pipeTypeItems->checkedId(), &notes);
        }))
        return;
    if (refusal) {
        m_main->messageSink().error(base::cp1252ToUtf8(*refusal));
        return;
    }
    // The problem lines of the values typed.
    std::string said;
    // Notes are joined by a blank line, so notes "a" and "b" are shown as "a\n\nb".
    for (const std::string& line : notes) said += (said.empty() ? "" : "\n\n") + base::cp1252ToUtf8(line);
    if (!said.empty()) m_main->messageSink().inform(said);
    // Cleared so that a second click cannot append the same pipe again.
    m_built = false;
    // The last pipe of PipeLayout is taken as the one just added, and its index is its map label:
    // with 120 pipes the label is "119".
    const model::PipeLayoutType& added = model::PipeLayout.back();
    const QString label = QString::number(model::PipeLayout.size() - 1);
    // Kind "P" goes to the force-main layer, "C" to the chamber layer, and any other kind to the
    // gravity layer.
    ArrowSeries* layer = added.PipeType.view() == "P"   ? m_main->NetForcePipeSeries
                         : added.PipeType.view() == "C" ? m_main->NetChamberSeries
                                                        : m_main->NetGravPipeSeries;
    layer->addArrow(added.UpX, added.UpY, added.DwX, added.DwY, label);
    m_main->RefillPipeLists();
    close();
}

void TCV_JoinTwoPipesForm::SwapUpDwNodes(const QObject*) {
    const auto pipe = m_main->selectedListPipe();
    // With no pipe selected in the list, nothing is highlighted or asked.
    if (!pipe) return;
    const model::PipeLayoutType& l = model::PipeLayout[static_cast<std::size_t>(*pipe)];
    m_main->PipeSelectedSeries->clear();
    m_main->PipeSelectedSeries->addArrow(l.UpX, l.UpY, l.DwX, l.DwY);
    const auto answer = m_main->messageSink().message(
        base::MsgKind::Confirmation, "Swap upstream and downstream nodes of pipe " + l.PipeName.utf8() + " ?",
        base::kMbOk | base::kMbCancel);
    // Inputs are loaded only after OK, so Cancel loads nothing.
    if (answer == base::kMbOk && m_main->loadInputsBeforeEdit()) {
        if (auto refusal = editing::SwapUpDwNodes(*pipe)) {
            m_main->messageSink().error(base::cp1252ToUtf8(*refusal));
        } else {
            WaitCursor wait;
            m_main->RefillPipeLists();
            m_main->RedrawPipeLayers();
        }
    }
    // The highlight added above is removed after every answer, whether the swap succeeded, was
    // refused or was cancelled.
    m_main->PipeSelectedSeries->clear();
}

} // namespace corvane::ui
