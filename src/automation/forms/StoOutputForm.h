#pragma once
// TCV_StoOutputForm ("Stochastic output, average flow conditions"): the
// output points of a steady-mode stochastic series, edited in memory
// (StoPlotPoints) and written to the project's ".pls" file by OK. Not modal;
// while it is shown (StoOutputShown) a pipe double-clicked on the map is
// selected here too.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

#include "automation/PointEdits.h"

namespace corvane::ui {

class TCV_MainForm;

class TCV_StoOutputForm : public QDialog {
    Q_OBJECT
public:
    explicit TCV_StoOutputForm(TCV_MainForm& mainForm, QWidget* parent = nullptr);

    QLabel* ListboxLabel = nullptr;
    QListWidget* PipeListBox = nullptr;
    QPushButton* ChosePipeBitBtn = nullptr;
    QLabel* Label1 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QCheckBox* UpNodeOutCheckBox = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* CheckListBox1 = nullptr;
    QListWidget* ListBox2 = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* ClearAllPlotsButton = nullptr;
    QPushButton* ClearThisPlotButton = nullptr;
    QPushButton* SaveSetBitBtn = nullptr;
    QPushButton* LoadDatasetBitBtn = nullptr;
    QPushButton* BitBtn1 = nullptr;

    void FormShow();
    void FormClose();
    void PipeListBoxClick();
    void ChosePipeBitBtnClick();
    void SaveButtonClick();
    void ListBox2DblClick();
    void ClearThisPlotButtonClick();
    void ClearAllPlotsButtonClick();
    void SaveSetBitBtnClick();
    void LoadDatasetBitBtnClick();
    void BitBtn1Click();

    // The map's double-click: the row of the main window's pipe list, given
    // to this window's list, and the pipe shown.
    void selectPipeListRow(int row);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int selectedPipe() const;
    automation::StoTicks ticks() const;
    void listPoints();
    TCV_MainForm& m_main;
};

} // namespace corvane::ui
