#pragma once
// The three grids of the edit-a-pipe and connect-nodes windows: a pipe with
// one of its upstream and one of its downstream neighbours side by side in
// grids of the same rows, each with its kind choice, and the two list boxes
// of the neighbours. The grids show numbers as the editing operations read
// them back (editing::PipeCells).
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editing/JoinAndConnect.h"

class QBoxLayout;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QListWidget;
class QTableWidget;

namespace corvane::ui {

class TCV_MainForm;

class PipeGridsWidget : public QWidget {
    Q_OBJECT
public:
    // `withDistance`: the edit window's twelfth row "Geo. distance [m]";
    // `middleCaption`: the label over the middle grid. A click in a list
    // chooses the neighbour and shows it in the main window.
    PipeGridsWidget(QWidget* parent, TCV_MainForm* main, bool withDistance, const QString& middleCaption);
    ~PipeGridsWidget() override;

    // The neighbour state: the pipes shown in the side grids, and the pipe
    // behind each row of the two lists. Other tools' removals keep them
    // naming their pipes (-1 once gone).
    std::int32_t ChosenUpPipe = -1, ChosenDwPipe = -1;
    std::vector<std::int32_t> UpListPipes, DwListPipes;
    // A click in a list: the row's pipe chosen and shown in its grid, made
    // the main window's picked pipe, focused, and the map refreshed.
    void UpPipesListBoxClick();
    void DwPipesListBoxClick();
    // A recalculation button: `op` on the middle grid's cells, which take its
    // result; its message shown when it refuses.
    void recalc(std::optional<std::string> (*op)(editing::PipeCells&));

    QTableWidget* EPupStringGrid = nullptr;   // upstream neighbour, read-only, label column first
    QTableWidget* EPpipeStringGrid = nullptr; // the pipe being edited or built
    QTableWidget* EPdwStringGrid = nullptr;   // downstream neighbour, read-only
    QGroupBox* EPupRadioGroup = nullptr;      // "Upstream pipe type", display only
    QGroupBox* EPpipeRadioGroup = nullptr;    // "Pipe type"
    QGroupBox* EPdwRadioGroup = nullptr;      // "Downstream pipe type", display only
    QListWidget* UpPipesListBox = nullptr;    // "Upstream pipes"
    QListWidget* DwPipesListBox = nullptr;    // "Downstream pipes"

    // The room between the two lists, under the middle grid, for the
    // window's own controls.
    QBoxLayout* betweenLists() const { return m_betweenLists; }

    // Row 0 headings and the left grid's row labels.
    void writeHeadings();
    // The left and right grids and their kind choices; -1 empties the grid
    // and leaves the choice.
    void PopulateUpStrGrid(std::int32_t pipe);
    void PopulateDwStrGrid(std::int32_t pipe);
    // The middle grid and its kind choice from `pipe`. A kind other than
    // G, P and C shows no choice.
    void PopulatePipeStrGrid(const model::PipeLayoutType& pipe);
    // Empties the data cells of the three grids (rows 1 on).
    void clearGrids();
    // The middle grid's cells read back by the operations.
    editing::PipeCells pipeCells() const;
    // Writes the elevation, length and slope cells back after a recalculation.
    void setPipeCells(const editing::PipeCells& cells);
    // The right grid's upstream elevation cell as shown.
    QString downstreamNeighbourUpZ() const;

    // The item of each kind choice: -1 none checked.
    int pipeKindItem() const;
    void setKindItems(int up, int pipe, int down);
    // Whether the user picked the middle kind since the last fill.
    bool pipeKindPicked() const { return m_kindPicked; }

private:
    void chooseNeighbour(bool upstream);
    TCV_MainForm* m_main;
    void fillSide(QTableWidget* grid, int firstColumn, QButtonGroup* kinds, std::int32_t pipe);
    void fillColumns(QTableWidget* grid, int firstColumn, const model::PipeLayoutType& pipe, bool distance);
    QButtonGroup* m_upKinds = nullptr;
    QButtonGroup* m_pipeKinds = nullptr;
    QButtonGroup* m_dwKinds = nullptr;
    bool m_withDistance;
    bool m_kindPicked = false;
    QBoxLayout* m_betweenLists = nullptr;
};

// Sets the checked item of a kind choice; -1 unchecks every item.
void checkKindItem(QButtonGroup* group, int item);

} // namespace corvane::ui
