#pragma once
// "Edit the layout of the network": arms the map modes that route the main
// window's double-clicks to the layout tools, opens the other editing
// windows, and carries out the node operations, the flow-loss marks, the
// force-main sizing and the pipe splits.
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QGroupBox;

namespace corvane::ui {

class TCV_MainForm;
class TCV_DeletePipesForm;

class TCV_EditNetLayoutForm : public QDialog {
    Q_OBJECT
public:
    // Fills the main window's node and split hooks; `deleteForm` is the delete dialog it opens.
    TCV_EditNetLayoutForm(TCV_MainForm* main, TCV_DeletePipesForm* deleteForm);

    QPushButton* ConnectNodesBitBtn = nullptr;
    QPushButton* UpstrPipeBitBtn = nullptr;
    QLabel* UpstrPipeLabel = nullptr;
    QPushButton* DwStrPipeBitBtn = nullptr;
    QLabel* DwStrPipeLabel = nullptr;
    QPushButton* ConnectDwNodeUpNodeBitBtn = nullptr;
    QPushButton* ConnectDwNodeDwNodeBitBtn = nullptr;
    QPushButton* InsertSplitNodesBitBtn = nullptr;
    QLineEdit* SplitNodeEdit = nullptr;
    QPushButton* SplitPipesBitBtn = nullptr;
    QPushButton* CreateNodeBitBtn = nullptr;
    QLineEdit* NewNodeEdit = nullptr;
    QPushButton* DeleteNodeBitBtn = nullptr;
    QPushButton* MoveNodeBitBtn = nullptr;
    QLineEdit* MoveNodeEdit = nullptr;
    QPushButton* SwapUpstrDwStrBitBtn = nullptr;
    QPushButton* DeletePipeBitBtn = nullptr;
    QPushButton* EditPipeBitBtn = nullptr;
    QPushButton* SmothProfileBitBtn = nullptr;
    QPushButton* ShowFlowLossBitBtn = nullptr;
    QPushButton* ClearHighlightBitBtn = nullptr;
    QPushButton* ChangePipeNodeBitBtn = nullptr;
    QGroupBox* UpDwNodeRadioGroup = nullptr;       // "Which node to change"
    QButtonGroup* m_upDwNodeItems = nullptr;       // item 0 upstream, 1 downstream
    QGroupBox* ModZwhenChangeRadioGroup = nullptr; // "Modify node elevation"
    QButtonGroup* m_modZItems = nullptr;           // item 0 take the node's, 1 keep the pipe's
    QLineEdit* PipeToModifyNodeEdit = nullptr;
    QLineEdit* NodeToModifyPipeToEdit = nullptr;
    QPushButton* DoModifyPipeNodeBitBtn = nullptr;
    QLineEdit* ModForceMainDEdit = nullptr;
    QPushButton* ModForceMainDBitBtn = nullptr;
    QPushButton* ExportModNetBitBtn = nullptr;

    // The windows of the other editing tools; a button whose window is not
    // given stays disabled.
    struct ToolWindows {
        std::function<void()> showConnectNodes;
        std::function<void()> showJoin; // the join window, JoinMode set
        std::function<void(const QObject* sender)> swapUpDwNodes;
        std::function<void()> showEditAPipe;
        std::function<void()> showSmooth;
        std::function<void()> showExportModNet; // modal
    };
    void setToolWindows(ToolWindows windows);

    // ---- Handlers ----
    void ConnectNodesBitBtnClick();
    void UpstrPipeBitBtnClick();
    void DwStrPipeBitBtnClick();
    void ConnectDwNodeUpNodeBitBtnClick(const QObject* Sender);
    void InsertSplitNodesBitBtnClick();
    void SplitPipesBitBtnClick();
    void CreateNodeBitBtnClick();
    void DeleteNodeBitBtnClick();
    void MoveNodeBitBtnClick();
    void SwapUpstrDwStrBitBtnClick();
    void DeletePipeBitBtnClick();
    void EditPipeBitBtnClick();
    void SmothProfileBitBtnClick();
    void ShowFlowLossBitBtnClick();
    void ClearHighlightBitBtnClick();
    void ChangePipeNodeBitBtnClick();
    void DoModifyPipeNodeBitBtnClick();
    void ModForceMainDBitBtnClick();
    void ExportModNetBitBtnClick();
    // ---- Called by the main window after a map double-click ----
    void MoveNode(const QObject* Sender);
    void DeleteNodes();
    void InsertNodeIntoPipe(const QObject* Sender);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void armed(QPushButton* button, bool on);
    void redrawNodesAndPipes();
    void chooseJoinPipe(bool upstream);
    TCV_MainForm* m_main;
    TCV_DeletePipesForm* m_deleteForm;
    ToolWindows m_windows;
    // Where the node picked for a move stood: the main window writes the
    // cursor into the node before the move, which may still be refused.
    double m_moveFromX = 0, m_moveFromY = 0;
};

extern TCV_EditNetLayoutForm* CV_EditNetLayoutForm;

} // namespace corvane::ui
