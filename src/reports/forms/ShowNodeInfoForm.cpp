/*
 * Builds a modeless, read-only dialog and fills its six text grids with data on the node named in
 * map::InfoNodeName. Four grids sit side by side in an upper panel that takes the spare height,
 * and two are stacked in a fixed-height lower panel. PopulateData blanks the old text, gets six
 * grids from reports::buildNodeInfo, retitles the window and passes each grid to showGrid.
 * showGrid then fixes each grid's width and height to fit its content.
 */
#include "reports/forms/ShowNodeInfoForm.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "base/Numbers.h"
#include "map/PickState.h"
#include "reports/NodeInfo.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_ShowNodeInfoForm* CV_ShowNodeInfoForm = nullptr;

namespace {

// Column 0 is 130 pixels and every later column is 65; showGrid adds these up for the grid's fixed
// width.
constexpr int kFirstColumnWidth = 130;
constexpr int kColumnWidth = 65;

QTableWidget* makeGrid(const char* name, QWidget* parent) {
    auto* g = new QTableWidget(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // AdjustIgnored stops the grid from resizing itself to its content; showGrid sets the size
    // explicitly instead.
    g->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    return g;
}

int defaultRowHeight(const QTableWidget* g) { return g->verticalHeader()->defaultSectionSize(); }

// Empties every cell the grid has from the previous fill.
void emptyCells(QTableWidget* g) {
    // Only the text is cleared; the items and the row and column counts stay, so showGrid can
    // reuse them.
    for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 0; c < g->columnCount(); ++c)
            if (QTableWidgetItem* item = g->item(r, c)) item->setText(QString());
}

} // namespace

TCV_ShowNodeInfoForm::TCV_ShowNodeInfoForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CV_ShowNodeInfoForm"));
    setWindowTitle(QStringLiteral("Information on nodes"));
    keepOnScreen(this);
    setModal(false);
    resize(1038, 580);
    auto* layout = new QVBoxLayout(this);
    UpperPanel = new QFrame(this);
    UpperPanel->setObjectName(QStringLiteral("UpperPanel"));
    auto* upper = new QHBoxLayout(UpperPanel);
    StringGrid3 = makeGrid("StringGrid3", UpperPanel);
    StringGrid4 = makeGrid("StringGrid4", UpperPanel);
    StringGrid5 = makeGrid("StringGrid5", UpperPanel);
    StringGrid6 = makeGrid("StringGrid6", UpperPanel);
    // 220 by 209 is only the starting size; showGrid replaces both dimensions on every fill.
    for (QTableWidget* g : {StringGrid3, StringGrid4, StringGrid5, StringGrid6}) {
        g->setFixedSize(220, 209);
        upper->addWidget(g, 0, Qt::AlignTop);
    }
    upper->addStretch();
    LowerPanel = new QFrame(this);
    LowerPanel->setObjectName(QStringLiteral("LowerPanel"));
    LowerPanel->setFixedHeight(329);
    auto* lower = new QVBoxLayout(LowerPanel);
    StringGrid1 = makeGrid("StringGrid1", LowerPanel);
    StringGrid2 = makeGrid("StringGrid2", LowerPanel);
    for (QTableWidget* g : {StringGrid1, StringGrid2}) lower->addWidget(g, 0, Qt::AlignLeft);
    lower->addStretch();
    layout->addWidget(UpperPanel, 1);
    layout->addWidget(LowerPanel, 0);
}

void TCV_ShowNodeInfoForm::showGrid(QTableWidget* grid, const reports::TextGrid& text, int shownRows) {
    grid->setColumnCount(text.columns);
    grid->setRowCount(text.rows);
    int width = 0;
    // Width example: a two-column node grid sums to 130 + 65 = 195 and is fixed at 201; a
    // five-column pipe grid sums to 130 + 4 × 65 = 390 and is fixed at 390 + 5 + 4 = 399.
    for (int c = 0; c < text.columns; ++c) {
        grid->setColumnWidth(c, c == 0 ? kFirstColumnWidth : kColumnWidth);
        width += grid->columnWidth(c);
    }
    for (int r = 0; r < text.rows; ++r)
        for (int c = 0; c < text.columns; ++c) {
            QTableWidgetItem* item = grid->item(r, c);
            // Items from earlier fills are reused, and new ones are made only for cells that lack
            // one; the table takes ownership of them.
            if (!item) {
                item = new QTableWidgetItem;
                grid->setItem(r, c, item);
            }
            item->setText(toQ(text.at(r, c)));
        }
    // The node grids: their two columns and 6 pixels; the pipe grids: the
    // column count and 4 pixels more.
    grid->setFixedWidth(text.columns == 2 ? width + 6 : width + text.columns + 4);
    // The height covers shownRows rows at the default row height; this can be fewer rows than the
    // grid holds, and the rest scroll.
    grid->setFixedHeight(reports::gridHeight(defaultRowHeight(grid), shownRows));
}

void TCV_ShowNodeInfoForm::PopulateData(const QObject* /*Sender*/) {
    for (QTableWidget* g : {StringGrid1, StringGrid2, StringGrid3}) emptyCells(g);
    const reports::NodeInfo info = reports::buildNodeInfo(map::InfoNodeName);
    setWindowTitle(QStringLiteral("Information on nodes") +
                   toQ(reports::firstStepTitleSuffix(base::decimalSeparator())));
    // StringGrid3 is sized for all of its rows, while the other node grids are sized for
    // reports::kNodeGridRows whatever their content.
    showGrid(StringGrid3, info.grids[2], info.grids[2].rows);
    showGrid(StringGrid4, info.grids[3], reports::kNodeGridRows);
    showGrid(StringGrid5, info.grids[4], reports::kNodeGridRows);
    showGrid(StringGrid6, info.grids[5], reports::kNodeGridRows);
    for (int k = 0; k < 2; ++k) {
        const reports::TextGrid& g = info.grids[k];
        QTableWidget* grid = k == 0 ? StringGrid1 : StringGrid2;
        // The two pipe grids show at most reports::kPipeGridMaxShownRows rows, or fewer when the
        // grid has fewer.
        showGrid(grid, g, std::min(g.rows, reports::kPipeGridMaxShownRows));
    }
}

} // namespace corvane::ui
