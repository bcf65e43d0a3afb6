/*
 * Makes a list widget act as one more column of rows drawn by other controls. setRowHeights stores
 * a height function, and applyRowHeights gives each item that height; it runs again whenever items
 * are inserted. followTable binds the list to a table in several ways. Item heights come from the
 * table's rows. The two vertical scroll bars copy each other's values. Event filters on the table,
 * its viewport and the list call followTableNow, which sets the list's viewport margins so its
 * items span exactly the table's viewport. m_following keeps followTableNow from running inside
 * itself.
 */
#include "ui/platform/TickColumn.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <utility>

namespace corvane::ui {

TickColumn::TickColumn(QWidget* parent) : QListWidget(parent) {
    setFrameShape(QFrame::NoFrame);
    setSpacing(0);
    setUniformItemSizes(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolled by pixels, as the rows it stands beside may be.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Items added after the height function was set get their heights here too.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { applyRowHeights(); });
}

void TickColumn::setRowHeights(std::function<int(int row)> height) {
    m_height = std::move(height);
    applyRowHeights();
}

void TickColumn::applyRowHeights() {
    // Until a height function is set, item size hints are left alone, even when the insertion hook
    // fires.
    if (!m_height) return;
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* row = item(i);
        const QSize hint(0, m_height(i));
        // Only changed hints are written, so a call that changes nothing does not set any item's
        // hint.
        if (row->sizeHint() != hint) row->setSizeHint(hint);
    }
}

void TickColumn::followTable(QTableView* table) {
    m_table = table;
    // Both views scroll by pixels, so one scroll bar's value can be copied to the other as it
    // stands.
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setRowHeights([this](int row) {
        if (!m_table) return 0;
        const QAbstractItemModel* rows = m_table->model();
        // Items past the table's last row take the header's default section size. For example,
        // with 10 items and 8 table rows, items 8 and 9 get defaultSectionSize().
        return rows && row < rows->rowCount() ? m_table->rowHeight(row)
                                              : m_table->verticalHeader()->defaultSectionSize();
    });
    for (QObject* watched : {static_cast<QObject*>(table), static_cast<QObject*>(table->viewport()),
                             static_cast<QObject*>(this)})
        watched->installEventFilter(this);
    // Either scrolled, both are: the table by its scroll bar, the list by a wheel.
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { verticalScrollBar()->setValue(value); });
    // The two valueChanged links feed each other, but QScrollBar::setValue emits only when the
    // value changes, so the echo stops after one round.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_table) m_table->verticalScrollBar()->setValue(value);
    });
    // The list's range follows its items once they are laid out.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (m_table) verticalScrollBar()->setValue(m_table->verticalScrollBar()->value());
    });
    // A row resized in the table resizes its tick.
    connect(table->verticalHeader(), &QHeaderView::sectionResized, this, [this] { applyRowHeights(); });
    // Rows added to or removed from the table change which items take a row's height and which
    // take the default.
    if (table->model())
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(table->model(), signal, this, [this] { applyRowHeights(); });
    followTableNow();
}

bool TickColumn::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::LayoutRequest:
        // The filter only observes: the event always goes on to the base class.
        if (m_table && (watched == m_table || watched == m_table->viewport() || watched == this)) followTableNow();
        break;
    default: break;
    }
    return QListWidget::eventFilter(watched, event);
}

void TickColumn::followTableNow() {
    if (!m_table || m_following) return;
    m_following = true;
    // The items are shown from the table's first row (below its header) to
    // the bottom of its viewport (above a horizontal scroll bar).
    const QWidget* top = window();
    const QWidget* rows = m_table->viewport();
    const int listTop = mapTo(top, QPoint(0, 0)).y();
    const int rowsTop = rows->mapTo(top, QPoint(0, 0)).y();
    // For example, with the list's top at y=40 in the window and the viewport's top at y=64 below
    // a 24-pixel header, the top margin is 24.
    const int above = std::max(0, rowsTop - listTop);
    // For example, with the list's bottom at 440 and the viewport's bottom at 420 above a scroll
    // bar, the bottom margin is 20.
    const int below = std::max(0, listTop + height() - (rowsTop + rows->height()));
    const QMargins margins(0, above, 0, below);
    if (viewportMargins() != margins) setViewportMargins(margins);
    // The margins may have changed the list's scroll range, so the table's position is copied
    // again.
    verticalScrollBar()->setValue(m_table->verticalScrollBar()->value());
    m_following = false;
}

} // namespace corvane::ui
