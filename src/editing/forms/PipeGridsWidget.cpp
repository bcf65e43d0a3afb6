/*
 * Builds the three side-by-side grids of a pipe and its upstream and downstream neighbours, a kind
 * choice under each grid, and the two neighbour lists. All three grids share the same rows; the
 * left grid has an extra label column first, so its data columns start at 1 and the others' at 0.
 * fillColumns writes a pipe's cells as editing::editCellsOf formats them, and pipeCells reads the
 * middle grid back into the same cp1252 record form for the editing operations. A list click maps
 * its row to a pipe through UpListPipes or DwListPipes, so those vectors must stay in step with
 * the list items. The constructor registers the chosen pipes and the list vectors with the editing
 * tools, and the destructor removes them again.
 */
#include "editing/forms/PipeGridsWidget.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "base/Cp1252.h"
#include "editing/NetworkEdits.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "ui/main/MainForm.h"
#include "ui/platform/NamedWidget.h"
#include "ui/platform/QtText.h"

namespace corvane::ui {

namespace {

// Rows of the grids; row 11 only in the edit window.
enum Row { kName = 1, kNodes, kElevation, kLength, kSlope, kShape, kWidth, kHeight, kMaterial, kRoughness, kDistance };
// Data columns of the middle and right grids; the left grid has its labels first.
enum Column { kPipe = 0, kUpNode, kDwNode };

// Indexed by row minus one, so kName (1) gives "Pipe name" and kDistance (11) gives "Geo. distance
// [m]". An 11-row grid labels rows 1 to 10 and leaves the last label unused.
const char* const kRowLabels[] = {"Pipe name",  "Node name",  "Elevation [m]", "Length [m]",
                                  "Slope [m/m]", "Shape",     "Width [m]",     "Height [m]",
                                  "Material",   "Roughness [m]", "Geo. distance [m]"};

// Model strings are cp1252 records and Qt text is UTF-16, so both directions pass through UTF-8.
QString fromRecord(const std::string& cp1252) { return toQ(base::cp1252ToUtf8(cp1252)); }
std::string toRecord(const QString& text) { return base::utf8ToCp1252(fromQ(text)); }

// The headers are hidden, so row 0 carries the headings as ordinary cells (see writeHeadings).
QTableWidget* grid(QWidget* parent, const char* name, int columns, int rows) {
    auto* g = named(new QTableWidget(rows, columns, parent), name);
    g->horizontalHeader()->setVisible(false);
    g->verticalHeader()->setVisible(false);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < columns; ++c) g->setColumnWidth(c, 110);
    // Rows of one line each, fixed in height.
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is the font height plus 6 px. With a 16 px font that gives 22 px rows, and
    // showWhole then makes a 12-row grid 264 px tall plus its frames.
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    return g;
}

// Sizes `g` to show every row and column it has, without scroll bars: the
// three grids stand side by side with the same rows, which a grid that
// scrolled on its own would put out of step with the others.
void showWhole(QTableWidget* g) {
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // For example, the middle grid's three 110 px columns give 330 px plus twice the frame width.
    int width = 2 * g->frameWidth();
    for (int c = 0; c < g->columnCount(); ++c) width += g->columnWidth(c);
    int height = 2 * g->frameWidth();
    for (int r = 0; r < g->rowCount(); ++r) height += g->rowHeight(r);
    g->setFixedSize(width, height);
}

// Creates the item on first use, then replaces its text and all its flags on every call. Each call
// therefore decides on its own whether the cell can be edited.
void setCell(QTableWidget* g, int row, int column, const QString& text, bool editable) {
    auto* item = g->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        g->setItem(row, column, item);
    }
    item->setText(text);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
}

// A cell that was never set reads as an empty string.
QString cellText(const QTableWidget* g, int row, int column) {
    const auto* item = g->item(row, column);
    return item ? item->text() : QString();
}

// Adds three radio buttons with ids 0, 1 and 2 in the order shown. checkKindItem and pipeKindItem
// work with these ids. The QButtonGroup is returned through `group` and is parented to the box.
QGroupBox* kindChoice(QWidget* parent, const char* name, const QString& caption, QButtonGroup*& group) {
    auto* box = named(new QGroupBox(caption, parent), name);
    auto* layout = new QHBoxLayout(box);
    group = new QButtonGroup(box);
    int id = 0;
    for (const char* text : {"Gravity pipe", "Force main", "Chamber"}) {
        auto* r = new QRadioButton(QString::fromLatin1(text), box);
        group->addButton(r, id++);
        layout->addWidget(r);
    }
    return box;
}

QLabel* caption(QWidget* parent, const QString& text) { return new QLabel(text, parent); }

} // namespace

// Checking one button of an exclusive group unchecks the others. Any item outside 0..2, such as
// -1, falls through to uncheck all three.
void checkKindItem(QButtonGroup* group, int item) {
    if (item >= 0 && item <= 2) {
        group->button(item)->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; unchecking needs it off for a moment.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
}

PipeGridsWidget::PipeGridsWidget(QWidget* parent, TCV_MainForm* main, bool withDistance, const QString& middleCaption)
    : QWidget(parent), m_main(main), m_withDistance(withDistance) {
    // Row 0 holds the headings, rows 1 to 10 the data, and row 11 the distance when it is wanted.
    const int rows = withDistance ? 12 : 11;
    EPupStringGrid = grid(this, "EPupStringGrid", 4, rows);
    EPpipeStringGrid = grid(this, "EPpipeStringGrid", 3, rows);
    EPdwStringGrid = grid(this, "EPdwStringGrid", 3, rows);
    // This must come before showWhole, which fixes each grid's size from its column widths at that
    // moment: 120 + 3 × 110 = 450 px plus frames for the left grid.
    EPupStringGrid->setColumnWidth(0, 120);
    for (QTableWidget* g : {EPupStringGrid, EPpipeStringGrid, EPdwStringGrid}) showWhole(g);
    // Only the middle grid opens editors, and the per-cell flags set by fillColumns and clearGrids
    // still decide which of its cells can be edited.
    for (QTableWidget* g : {EPupStringGrid, EPdwStringGrid}) g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    EPpipeStringGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    EPupRadioGroup = kindChoice(this, "EPupRadioGroup", QStringLiteral("Upstream pipe type"), m_upKinds);
    EPpipeRadioGroup = kindChoice(this, "EPpipeRadioGroup", QStringLiteral("Pipe type"), m_pipeKinds);
    EPdwRadioGroup = kindChoice(this, "EPdwRadioGroup", QStringLiteral("Downstream pipe type"), m_dwKinds);
    // The neighbours' kind choices only display a kind, so they take no clicks.
    EPupRadioGroup->setEnabled(false);
    EPdwRadioGroup->setEnabled(false);
    UpPipesListBox = named(new QListWidget(this), "UpPipesListBox");
    DwPipesListBox = named(new QListWidget(this), "DwPipesListBox");

    auto* layout = new QGridLayout(this);
    layout->addWidget(caption(this, QStringLiteral("Upstream pipe")), 0, 0);
    layout->addWidget(caption(this, middleCaption), 0, 1);
    layout->addWidget(caption(this, QStringLiteral("Downstream pipe")), 0, 2);
    layout->addWidget(EPupStringGrid, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(EPpipeStringGrid, 1, 1, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(EPdwStringGrid, 1, 2, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(EPupRadioGroup, 2, 0);
    layout->addWidget(EPpipeRadioGroup, 2, 1);
    layout->addWidget(EPdwRadioGroup, 2, 2);
    // Under the grids: each list of neighbours under its side, and between
    // them what the window puts there (betweenLists).
    auto* lists = new QHBoxLayout;
    const auto side = [this](const QString& text, QListWidget* list) {
        auto* column = new QVBoxLayout;
        column->addWidget(caption(this, text));
        column->addWidget(list, 1);
        return column;
    };
    lists->addLayout(side(QStringLiteral("Upstream pipes"), UpPipesListBox), 1);
    m_betweenLists = new QHBoxLayout;
    lists->addLayout(m_betweenLists);
    lists->addLayout(side(QStringLiteral("Downstream pipes"), DwPipesListBox), 1);
    // The list row spans all four columns, including the stretch column 3.
    layout->addLayout(lists, 3, 0, 1, 4);
    layout->setRowStretch(3, 1);
    // Room to spare goes to the right of the grids, which keep their widths.
    layout->setColumnStretch(3, 1);
    // idClicked comes from user clicks, not from setChecked in checkKindItem, so filling the grid
    // does not set m_kindPicked.
    connect(m_pipeKinds, &QButtonGroup::idClicked, this, [this](int) { m_kindPicked = true; });
    connect(UpPipesListBox, &QListWidget::itemClicked, this, &PipeGridsWidget::UpPipesListBoxClick);
    connect(DwPipesListBox, &QListWidget::itemClicked, this, &PipeGridsWidget::DwPipesListBoxClick);
    writeHeadings();
    // The editing tools keep the addresses of these members and update them when pipes are
    // removed.
    editing::ToolPipeIndices.insert(editing::ToolPipeIndices.end(), {&ChosenUpPipe, &ChosenDwPipe});
    editing::ToolPipeLists.insert(editing::ToolPipeLists.end(), {&UpListPipes, &DwListPipes});
}

PipeGridsWidget::~PipeGridsWidget() {
    // Removes only this widget's addresses, by pointer comparison, and leaves other widgets'
    // entries in place.
    std::erase_if(editing::ToolPipeIndices, [this](std::int32_t* p) { return p == &ChosenUpPipe || p == &ChosenDwPipe; });
    std::erase_if(editing::ToolPipeLists, [this](auto* l) { return l == &UpListPipes || l == &DwListPipes; });
}

// A row outside the list vector, or a stored pipe no longer in PipeLayout, returns without
// changing the choice, the grid or the pick. Otherwise the pipe is chosen, its side grid is
// filled, and it becomes map::PickedPipe before the two main-window calls.
void PipeGridsWidget::chooseNeighbour(bool upstream) {
    QListWidget* list = upstream ? UpPipesListBox : DwPipesListBox;
    const std::vector<std::int32_t>& rows = upstream ? UpListPipes : DwListPipes;
    const int row = list->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return;
    const std::int32_t pipe = rows[static_cast<std::size_t>(row)];
    if (pipe < 0 || static_cast<std::size_t>(pipe) >= model::PipeLayout.size()) return; // removed since listed
    (upstream ? ChosenUpPipe : ChosenDwPipe) = pipe;
    if (upstream)
        PopulateUpStrGrid(pipe);
    else
        PopulateDwStrGrid(pipe);
    map::PickedPipe = pipe;
    m_main->FocusClickedPipeSBClick(list);
    m_main->ShowGraphThings(list);
}

void PipeGridsWidget::UpPipesListBoxClick() { chooseNeighbour(true); }

void PipeGridsWidget::DwPipesListBoxClick() { chooseNeighbour(false); }

// `op` works on a copy of the middle grid's cells. A refusal message, in cp1252, is shown as an
// error and the grid is left as typed. Without a refusal, the elevation, length and slope cells
// take the result.
void PipeGridsWidget::recalc(std::optional<std::string> (*op)(editing::PipeCells&)) {
    editing::PipeCells cells = pipeCells();
    if (auto refusal = op(cells)) return m_main->messageSink().error(base::cp1252ToUtf8(*refusal));
    setPipeCells(cells);
}

// The left grid's headings move one column right past its label column, and its top-left cell is
// left empty.
void PipeGridsWidget::writeHeadings() {
    const QString headings[] = {QStringLiteral("Pipe"), QStringLiteral("Upstr node"), QStringLiteral("Dwstr node")};
    for (int c = 0; c < 3; ++c) {
        setCell(EPupStringGrid, 0, c + 1, headings[c], false);
        setCell(EPpipeStringGrid, 0, c, headings[c], false);
        setCell(EPdwStringGrid, 0, c, headings[c], false);
    }
    setCell(EPupStringGrid, 0, 0, {}, false);
    for (int r = kName; r < EPupStringGrid->rowCount(); ++r)
        setCell(EPupStringGrid, r, 0, QString::fromLatin1(kRowLabels[r - 1]), false);
}

// All data cells of the three columns are cleared first, so values from a previous pipe do not
// remain. In the middle grid, rows from kElevation on are editable except kDistance, so the name
// and node rows stay read-only.
void PipeGridsWidget::fillColumns(QTableWidget* g, int first, const model::PipeLayoutType& p, bool distance) {
    const editing::PipeCells c = editing::editCellsOf(p);
    const bool editable = g == EPpipeStringGrid;
    // Name and node names are shown only; every other cell of the middle grid is typed in.
    for (int r = kName; r < g->rowCount(); ++r)
        for (int col = 0; col < 3; ++col) setCell(g, r, first + col, {}, editable && r >= kElevation && r != kDistance);
    setCell(g, kName, first + kPipe, toQ(p.PipeName.utf8()), false);
    setCell(g, kNodes, first + kUpNode, toQ(p.UpNodeName.utf8()), false);
    setCell(g, kNodes, first + kDwNode, toQ(p.DwNodeName.utf8()), false);
    setCell(g, kElevation, first + kUpNode, fromRecord(c.upZ), editable);
    setCell(g, kElevation, first + kDwNode, fromRecord(c.dwZ), editable);
    setCell(g, kLength, first + kPipe, fromRecord(c.length), editable);
    setCell(g, kSlope, first + kPipe, fromRecord(c.slope), editable);
    setCell(g, kShape, first + kPipe, fromRecord(c.shape), editable);
    setCell(g, kWidth, first + kPipe, fromRecord(c.width), editable);
    setCell(g, kHeight, first + kPipe, fromRecord(c.height), editable);
    setCell(g, kMaterial, first + kPipe, fromRecord(c.material), editable);
    setCell(g, kRoughness, first + kPipe, fromRecord(c.kWet), editable);
    // This is the straight-line distance between the pipe's ends. For example, ends at (0,0) and
    // (3,4) give hypot 5, written as gridNumber(5, 2). The cell is read-only and never read back
    // by pipeCells.
    if (distance)
        setCell(g, kDistance, first + kPipe,
                fromRecord(editing::gridNumber(std::hypot(p.UpX - p.DwX, p.UpY - p.DwY), 2)), false);
}

// Any index outside PipeLayout, including -1, blanks rows 1 on as read-only and leaves the kind
// choice as it was.
void PipeGridsWidget::fillSide(QTableWidget* g, int first, QButtonGroup* kinds, std::int32_t pipe) {
    if (pipe < 0 || static_cast<std::size_t>(pipe) >= model::PipeLayout.size()) {
        for (int r = kName; r < g->rowCount(); ++r)
            for (int col = 0; col < 3; ++col) setCell(g, r, first + col, {}, false);
        return;
    }
    const model::PipeLayoutType& p = model::PipeLayout[static_cast<std::size_t>(pipe)];
    fillColumns(g, first, p, m_withDistance);
    // Another kind leaves the choice where it was: it is display only.
    const int item = editing::itemOfKind(p.PipeType.view());
    if (item >= 0) checkKindItem(kinds, item);
}

// The first data column is 1 because column 0 holds the row labels.
void PipeGridsWidget::PopulateUpStrGrid(std::int32_t pipe) { fillSide(EPupStringGrid, 1, m_upKinds, pipe); }

void PipeGridsWidget::PopulateDwStrGrid(std::int32_t pipe) { fillSide(EPdwStringGrid, 0, m_dwKinds, pipe); }

void PipeGridsWidget::PopulatePipeStrGrid(const model::PipeLayoutType& pipe) {
    fillColumns(EPpipeStringGrid, 0, pipe, m_withDistance);
    // A kind the choice does not offer shows no item, so that a save keeps it.
    checkKindItem(m_pipeKinds, editing::itemOfKind(pipe.PipeType.view()));
    // Cleared after the fill, so a new pipe starts as "not picked" even if the user picked a kind
    // for the previous one.
    m_kindPicked = false;
}

// Uses the same editability rule as fillColumns, so an emptied middle grid can still be typed
// into.
void PipeGridsWidget::clearGrids() {
    for (QTableWidget* g : {EPupStringGrid, EPpipeStringGrid, EPdwStringGrid}) {
        const int first = g == EPupStringGrid ? 1 : 0;
        for (int r = kName; r < g->rowCount(); ++r)
            for (int col = 0; col < 3; ++col)
                setCell(g, r, first + col, {}, g == EPpipeStringGrid && r >= kElevation && r != kDistance);
    }
}

// Reads only the nine typed cells. Name, node names and distance are not part of the record.
editing::PipeCells PipeGridsWidget::pipeCells() const {
    const QTableWidget* g = EPpipeStringGrid;
    editing::PipeCells c;
    c.upZ = toRecord(cellText(g, kElevation, kUpNode));
    c.dwZ = toRecord(cellText(g, kElevation, kDwNode));
    c.length = toRecord(cellText(g, kLength, kPipe));
    c.slope = toRecord(cellText(g, kSlope, kPipe));
    c.shape = toRecord(cellText(g, kShape, kPipe));
    c.width = toRecord(cellText(g, kWidth, kPipe));
    c.height = toRecord(cellText(g, kHeight, kPipe));
    c.material = toRecord(cellText(g, kMaterial, kPipe));
    c.kWet = toRecord(cellText(g, kRoughness, kPipe));
    return c;
}

// Only these four cells are recalculated; shape, size, material and roughness keep what the user
// typed.
void PipeGridsWidget::setPipeCells(const editing::PipeCells& c) {
    setCell(EPpipeStringGrid, kElevation, kUpNode, fromRecord(c.upZ), true);
    setCell(EPpipeStringGrid, kElevation, kDwNode, fromRecord(c.dwZ), true);
    setCell(EPpipeStringGrid, kLength, kPipe, fromRecord(c.length), true);
    setCell(EPpipeStringGrid, kSlope, kPipe, fromRecord(c.slope), true);
}

// Empty when the right grid was blanked for a missing neighbour.
QString PipeGridsWidget::downstreamNeighbourUpZ() const { return cellText(EPdwStringGrid, kElevation, kUpNode); }

// checkedId gives -1 when no button is checked, for example after a kind the choice does not
// offer.
int PipeGridsWidget::pipeKindItem() const { return m_pipeKinds->checkedId(); }

void PipeGridsWidget::setKindItems(int up, int pipe, int down) {
    checkKindItem(m_upKinds, up);
    checkKindItem(m_pipeKinds, pipe);
    checkKindItem(m_dwKinds, down);
}

} // namespace corvane::ui
