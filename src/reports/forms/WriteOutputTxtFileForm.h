#pragma once
// "Write output to a text file": the choice of the quantities, the separator,
// the location and the pipes of the results table. Modeless, one instance
// for the program's life: the quantity boxes, the separator and the location
// keep their state from one showing to the next; the pipe rows are rebuilt,
// all ticked, at every showing.
#include <QDialog>
#include <array>
#include <functional>
#include <memory>

#include "map/PipeNameIndex.h"
#include "reports/OutputSelection.h"
#include "reports/ResultsTable.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace corvane::ui {

class TCV_MainForm;

class TCV_WriteOutputTxtFileForm : public QDialog {
    Q_OBJECT
public:
    explicit TCV_WriteOutputTxtFileForm(TCV_MainForm* mainForm, QWidget* parent = nullptr);
    ~TCV_WriteOutputTxtFileForm() override;

    QListWidget* CheckListBox1 = nullptr;
    QPushButton* CheckAllBitBtn = nullptr;
    QPushButton* GoToSelectedBitBtn = nullptr;
    QPushButton* LoadPipesBitBtn = nullptr;
    QFrame* PipesPanel = nullptr;
    QGroupBox* UpDwNodeRadioGroup = nullptr;
    QRadioButton* UpstreamNodesRadio = nullptr;   // item 0
    QRadioButton* DownstreamNodesRadio = nullptr; // item 1
    QPushButton* SelectAllPipeBitBtn = nullptr;
    QPushButton* unSelectAllPipeBitBtn = nullptr;
    QFrame* NodePanel = nullptr;
    QPushButton* SelectAllNodeBitBtn = nullptr;
    QPushButton* unSelectAllNodeBitBtn = nullptr;
    QRadioButton* RadioButton1 = nullptr; // "TAB-separated"
    QRadioButton* RadioButton2 = nullptr; // "Semicolon-separated"
    QLabel* InfoLabel = nullptr;
    QPushButton* CancelBitBtn = nullptr;
    QPushButton* OKBitBtn = nullptr;

    // Check box n (1..65; none for 14).
    QCheckBox* checkBox(int n) const { return m_boxes.at(static_cast<std::size_t>(n)); }

    void FormShow();
    void CheckAllBitBtnClick();
    void GoToSelectedBitBtnClick();
    void LoadPipesBitBtnClick();
    void SelectAllPipeBitBtnClick();
    void unSelectAllPipeBitBtnClick();
    void SelectAllNodeBitBtnClick();
    void unSelectAllNodeBitBtnClick();
    void CancelBitBtnClick();
    void OKBitBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setPipeBoxes(bool ticked);
    void setNodeBoxes(bool ticked);
    void setAllRows(bool ticked);
    void setRowStates(const std::function<bool(std::size_t row)>& ticked, bool checkable = false);

    TCV_MainForm* m_mainForm;
    std::array<QCheckBox*, reports::kOutputFlagCount> m_boxes{};
    map::PipeNameIndex m_rows;                    // the rows' pipes, in the main pipe list's order
    std::unique_ptr<reports::NameRows> m_names;   // the rows by name, for "Load pipes"
    bool m_checkAll = true;
};

extern TCV_WriteOutputTxtFileForm* CV_WriteOutputTxtFileForm;

} // namespace corvane::ui
