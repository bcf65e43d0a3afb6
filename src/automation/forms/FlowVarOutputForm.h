#pragma once
// TCV_FlowVarOutputForm ("Flow variation output"): the output points of a
// flow-variation series (a pipe end and which of 23 quantities), edited in
// memory (FvarPlotPoints) and written to the project's ".plv" file by OK.
// Not modal; OK leaves it open.
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "automation/PointEdits.h"

namespace corvane::ui {

class TCV_MainForm;

class TCV_FlowVarOutputForm : public QDialog {
    Q_OBJECT
public:
    explicit TCV_FlowVarOutputForm(TCV_MainForm& mainForm, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* GoToSelectedBitBtn = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QListWidget* CheckListBox1 = nullptr;
    QListWidget* ListBox2 = nullptr;
    QPushButton* SaveThisPlotButton = nullptr;
    QPushButton* ClearThisPlotButton = nullptr;
    QPushButton* ClearAllPlotsButton = nullptr;
    QPushButton* OKBitBtn = nullptr;

    void FormShow();
    void SaveThisPlotButtonClick();
    void ClearThisPlotButtonClick();
    void ClearAllPlotsButtonClick();
    void OKBitBtnClick();
    void GoToSelectedBitBtnClick();

    // The radio group's item index (0 upstream end, 1 downstream end).
    int radioIndex() const;
    void setRadioIndex(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    TCV_MainForm& m_main;
    QRadioButton* m_radio[2] = {nullptr, nullptr};
};

} // namespace corvane::ui
