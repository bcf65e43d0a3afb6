#pragma once
// A check list that stands beside rows drawn by other controls as one more
// column of them: without a frame, spacing or scroll bars of its own, each
// item as high as its row, so that every tick stays level with its row.
// - setRowHeights: rows at a pitch the window knows (the dosing calibration's
//   rows of combo boxes);
// - followTable: the rows of a table, from the first row below its header to
//   the bottom of its viewport, scrolled with the table (the auto-calibration's
//   target grid). A wheel turned over the list scrolls the table.
#include <QListWidget>
#include <QPointer>
#include <functional>

class QTableView;

namespace corvane::ui {

class TickColumn : public QListWidget {
public:
    explicit TickColumn(QWidget* parent = nullptr);

    // Item i as high as `height(i)`, for the items there are and those added later.
    void setRowHeights(std::function<int(int row)> height);
    // Item i as high as row i of `table` and level with it, the items shown
    // exactly where the table shows its rows.
    void followTable(QTableView* table);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyRowHeights();
    void followTableNow();

    std::function<int(int)> m_height;
    QPointer<QTableView> m_table;
    bool m_following = false; // inside followTableNow
};

} // namespace corvane::ui
