#pragma once
// "Write flow path data to text file": the choice of the quantities written
// along the shown flow path. Modal, one instance for the program's life, so
// the ticks persist between showings; writing does not close it.
#include <QDialog>
#include <array>

#include "reports/FlowPathFile.h"

class QCheckBox;
class QPushButton;

namespace corvane::ui {

class TCV_MainForm;

class TCV_WriteFlowPathToFileForm : public QDialog {
    Q_OBJECT
public:
    explicit TCV_WriteFlowPathToFileForm(TCV_MainForm* mainForm, QWidget* parent = nullptr);

    QPushButton* SelectAllPipeBitBtn = nullptr;
    QPushButton* unSelectAllPipeBitBtn = nullptr;
    QPushButton* WriteFlowPathToTextBitBtn = nullptr;

    // CheckBox1 .. CheckBox43.
    QCheckBox* checkBox(int n) const { return m_boxes.at(static_cast<std::size_t>(n)); }

    void FormCreate();
    void SelectAllPipeBitBtnClick();
    void unSelectAllPipeBitBtnClick();
    void WriteFlowPathToTextBitBtnClick();

private:
    void setAll(bool ticked);

    TCV_MainForm* m_mainForm;
    std::array<QCheckBox*, reports::kFlowPathBoxCount + 1> m_boxes{};
};

extern TCV_WriteFlowPathToFileForm* CV_WriteFlowPathToFileForm;

} // namespace corvane::ui
