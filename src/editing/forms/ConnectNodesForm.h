#pragma once
// "Connect nodes by a pipe": a new pipe between two nodes double-clicked on
// the map, its section, material and kind from a pipe at one of the nodes
// (or the defaults), adjusted in the middle grid and appended to the network.
#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class QPushButton;

namespace corvane::ui {

class TCV_MainForm;
class PipeGridsWidget;

class TCV_ConnectNodesForm : public QDialog {
    Q_OBJECT
public:
    explicit TCV_ConnectNodesForm(TCV_MainForm* main);
    ~TCV_ConnectNodesForm() override;

    PipeGridsWidget* Grids = nullptr;
    QPushButton* UpstrNodeBitBtn = nullptr; // "Upstr node "
    QLabel* UpstrNodeLabel = nullptr;
    QPushButton* DwstrNodeBitBtn = nullptr; // "Dwstr node"
    QLabel* DwstrNodeLabel = nullptr;
    QPushButton* RecalcSlopeBitBtn = nullptr;
    QPushButton* RecalcUpZBitBtn = nullptr;
    QPushButton* RecalcDwZBitBtn = nullptr;
    QPushButton* SavePipeWithUpdateBitBtn = nullptr; // "Create the new pipe"
    QPushButton* ClearSelectionsBitBtn = nullptr;    // "Clear all selections"
    QPushButton* CloseBitBtn = nullptr;
    QLabel* InstructionLabel = nullptr;

    void FormShow();
    void FormClose();
    void ClearNewPipe();
    void ClearSelectionsBitBtnClick() { ClearNewPipe(); }
    void UpstrNodeBitBtnClick();
    void DwstrNodeBitBtnClick();
    void MakeUpListOfPipes();
    void MakeDwListOfPipes();
    void UpPipesListBoxClick();
    void DwPipesListBoxClick();
    // Builds the new pipe from the taken nodes and the chosen pipe and shows it.
    void PopulateNewPipe();
    void SavePipeWithUpdateBitBtnClick();
    void RecalcSlopeBitBtnClick();
    void RecalcUpZBitBtnClick();
    void RecalcDwZBitBtnClick();

    // The taken ends (node indices, -1 not taken); the neighbour state is the grids'.
    std::int32_t ConnectUpNode = -1, ConnectDwNode = -1;
    // The end a button press armed because no node was picked for it yet: the
    // next node picked on the map is taken as that end.
    enum class ArmedEnd { None, Up, Dw };
    ArmedEnd Armed = ArmedEnd::None;

protected:
    void showEvent(QShowEvent* event) override;
    // However the window goes (its Close, the close box, Escape, its owner
    // hiding it), the mode ends and its end markers leave the map.
    void hideEvent(QHideEvent* event) override;

private:
    void takeNode(bool upstream);
    void pressEnd(bool upstream);
    void nodePicked();
    void showArmed();
    void listPipes(bool upstream);
    void drawEndMarkers();
    void showMessage(const std::string& text);
    TCV_MainForm* m_main;
};

extern TCV_ConnectNodesForm* CV_ConnectNodesForm;

} // namespace corvane::ui
