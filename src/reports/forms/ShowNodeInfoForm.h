#pragma once
// "Information on nodes": what the last run computed at one node at the first
// time step, in six grids. Modeless, one instance for the program's life;
// PopulateData fills it for InfoNodeName and the grids keep their content
// until the next fill.
#include <QDialog>

class QTableWidget;
class QFrame;

namespace corvane::reports {
struct TextGrid;
}

namespace corvane::ui {

class TCV_ShowNodeInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TCV_ShowNodeInfoForm(QWidget* parent = nullptr);

    QFrame* UpperPanel = nullptr;
    QFrame* LowerPanel = nullptr;
    QTableWidget* StringGrid1 = nullptr; // pipes entering the node
    QTableWidget* StringGrid2 = nullptr; // pipes leaving the node
    QTableWidget* StringGrid3 = nullptr; // volumes and flows
    QTableWidget* StringGrid4 = nullptr; // gases
    QTableWidget* StringGrid5 = nullptr; // dissolved matter
    QTableWidget* StringGrid6 = nullptr; // oxygen transfer

    // Fills the six grids for the node named by InfoNodeName.
    void PopulateData(const QObject* Sender);

private:
    void showGrid(QTableWidget* grid, const reports::TextGrid& text, int shownRows);
};

extern TCV_ShowNodeInfoForm* CV_ShowNodeInfoForm;

} // namespace corvane::ui
