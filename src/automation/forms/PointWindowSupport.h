#pragma once
// What the stochastic series' windows share: named controls, the network
// loaded before a point window fills its lists, the pipe list sorted as the
// main window's, the ticks of a check list, and the in-memory point list kept
// in step with the window's list of point lines.
#include <QListWidget>
#include <array>
#include <cstdint>
#include <vector>

namespace corvane::ui {

class TCV_MainForm;

template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Loads the converted network when none is in memory and its file exists;
// false, with "A network file must be defined and existing before loading a
// flow file" shown, when there is still none.
bool networkForPointWindow(TCV_MainForm& mainForm);

// The pipe names in the main window's pipe-list order (its rows and these agree).
void fillSortedPipeNames(QListWidget* list);

// An unticked line of a check list.
inline void addCheckLine(QListWidget* list, const QString& text) {
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

// Which rows of a check list are ticked.
template <std::size_t N>
std::array<bool, N> tickedRows(const QListWidget* list) {
    std::array<bool, N> ticks{};
    for (int k = 0; k < list->count() && static_cast<std::size_t>(k) < N; ++k)
        ticks[static_cast<std::size_t>(k)] = list->item(k)->checkState() == Qt::Checked;
    return ticks;
}

// The selected line and its point removed (later points move up), the list
// and its 16-bit count kept in step with the window's lines; nothing without
// a selection.
template <class Point>
void removeSelectedPoint(QListWidget* lines, std::vector<Point>& points, std::uint16_t& count) {
    const int row = lines->currentRow();
    if (row < 0) return;
    delete lines->takeItem(row);
    if (static_cast<std::size_t>(row) < points.size()) points.erase(points.begin() + row);
    points.resize(static_cast<std::size_t>(lines->count()));
    count = static_cast<std::uint16_t>(points.size());
}

template <class Point>
void removeAllPoints(QListWidget* lines, std::vector<Point>& points, std::uint16_t& count) {
    lines->clear();
    points.clear();
    count = 0;
}

// Appends `point` after the window's lines (at most 65,535 points); false when full.
template <class Point>
bool appendPoint(const QListWidget* lines, std::vector<Point>& points, std::uint16_t& count, const Point& point) {
    points.resize(static_cast<std::size_t>(lines->count()));
    if (points.size() >= 65535) return false;
    points.push_back(point);
    count = static_cast<std::uint16_t>(points.size());
    return true;
}

} // namespace corvane::ui
