#pragma once
// "Connect two pipes": the connecting pipe between the two pipes chosen in
// the layout-editing window, shown beside them for adjustment and appended;
// also the reversal of the pipe selected in the main window's pipe list.
#include <QDialog>

#include "model/PipeRecords.h"

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QTableWidget;

namespace corvane::ui {

class TCV_MainForm;

class TCV_JoinTwoPipesForm : public QDialog {
    Q_OBJECT
public:
    explicit TCV_JoinTwoPipesForm(TCV_MainForm* main);

    QTableWidget* CPStringGrid = nullptr;      // 5 x 14, only column 4 typed in
    QGroupBox* PipeTypeRadioGroup = nullptr;   // "Pipe type"
    QButtonGroup* m_pipeTypeItems = nullptr;   // item 0 "Gravity pipe", 1 "Force main", 2 "Chamber"
    QPushButton* ConnectPipesBitBtn = nullptr; // "Connect the pipes"

    // Builds the connecting pipe of JoinUpstreamPipe and JoinDownstreamPipe
    // for JoinMode and fills the grid.
    void FormShow();
    void ConnectPipesBitBtnClick();
    // Reverses the pipe of the selected row of PipeListBox, after confirmation.
    void SwapUpDwNodes(const QObject* Sender);
    // Shows the window, or only brings it to the front when it is open.
    void showJoin();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TCV_MainForm* m_main;
    bool m_built = false; // the grid shows a connecting pipe
};

extern TCV_JoinTwoPipesForm* CV_JoinTwoPipesForm;

} // namespace corvane::ui
