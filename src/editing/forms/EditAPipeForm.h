#pragma once
// "Edit a pipe": one pipe of the network between one of its upstream and one
// of its downstream neighbours, with copy buttons for single values of the
// neighbours, the recalculation of slope and inverts, and the save of the
// edited values with their modification flags.
#include <QDialog>
#include <cstdint>
#include <string>

class QPushButton;
class QGroupBox;

namespace corvane::ui {

class TCV_MainForm;
class PipeGridsWidget;

class TCV_EditAPipeForm : public QDialog {
    Q_OBJECT
public:
    // Takes the main window's pipe picks while EditPipeMode is armed.
    explicit TCV_EditAPipeForm(TCV_MainForm* main);
    ~TCV_EditAPipeForm() override;

    PipeGridsWidget* Grids = nullptr; // the three grids, kind choices and neighbour lists
    QGroupBox* ActionsPanel = nullptr; // "Actions on the selected pipe"
    QPushButton* BitBtn1 = nullptr;    // "Upstream elevation = dwstr of upstr pipe"
    QPushButton* BitBtn2 = nullptr;    // "Downstream elevation = upstr of dwstr pipe"
    QPushButton* BitBtn4 = nullptr;    // "Pipe material = material of upstream pipe"
    QPushButton* BitBtn5 = nullptr;    // "Pipe material = material of downstream pipe"
    QPushButton* BitBtn6 = nullptr;    // "Pipe shape = shape of upstream pipe"
    QPushButton* BitBtn7 = nullptr;    // "Pipe shape = shape of downstream pipe"
    QPushButton* BitBtn8 = nullptr;    // "Width/hight = width/hight of upstream pipe"
    QPushButton* BitBtn9 = nullptr;    // "Width/hight = width/hight of downstream pipe"
    QPushButton* RecalcSlopeBitBtn = nullptr;
    QPushButton* RecalcUpZBitBtn = nullptr;
    QPushButton* RecalcDwZBitBtn = nullptr;
    QPushButton* AddHalfMeterZBitBtn = nullptr;
    QPushButton* SavePipeBitBtn = nullptr;
    QPushButton* CloseBitBtn = nullptr;

    void FormShow();
    void FormClose();
    // A pick on a pipe arrow (the series) or a row of PipeListBox.
    void MakeListOfPipes(const QObject* Sender);
    void UpPipesListBoxClick();
    void DwPipesListBoxClick();
    void RecalcSlopeBitBtnClick();
    void RecalcUpZBitBtnClick();
    void RecalcDwZBitBtnClick();
    void AddHalfMeterZBitBtnClick();
    void SavePipeBitBtnClick();

    // The pipe loaded into EditBuffer, kept between showings; the neighbour
    // state is the grids'.
    std::int32_t EditedPipe = -1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The copy buttons: one value of a neighbour into the buffer, the middle grid refilled.
    void copyValue(int what);
    // After another tool removed the pipe being edited: the window empties.
    bool pipeGone();
    void showMessage(const std::string& text);
    TCV_MainForm* m_main;
};

extern TCV_EditAPipeForm* CV_EditAPipeForm;

} // namespace corvane::ui
