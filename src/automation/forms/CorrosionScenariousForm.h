#pragma once
// "Corrosion scenarios": saves the corrosion rates of the last run as a
// scenario file, lists the scenario files of the network's folder with their
// years and months per year, saves and loads that table, and combines the
// scenarios into the rates of every pipe's profile. Modal, one instance for
// the program's life; the table keeps its texts between showings.
#include <QDialog>
#include <vector>

#include "automation/CorrosionScenarios.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace corvane::ui {

class TCV_MainForm;

class TCV_CorrosionScenariousForm : public QDialog {
    Q_OBJECT
public:
    explicit TCV_CorrosionScenariousForm(TCV_MainForm* mainForm, QWidget* parent = nullptr);

    QTableWidget* ScenariousStringGrid = nullptr;
    QPushButton* SaveScenarioBitBtn = nullptr;
    QPushButton* CombineScenariousBitBtn = nullptr;
    QPushButton* BitBtn2 = nullptr; // "Save grid"
    QPushButton* BitBtn3 = nullptr; // "Load grid"
    QPushButton* BitBtn1 = nullptr; // Close
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;

    void FormCreate();
    void FormShow();
    void SaveScenarioBitBtnClick();
    void CombineScenariousBitBtnClick();
    void BitBtn2Click();
    void BitBtn3Click();

    // The scenario rows as the grid shows them, and back.
    std::vector<automation::ScenarioRow> rows() const;
    void setRows(const std::vector<automation::ScenarioRow>& rows);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string folder() const;
    TCV_MainForm* m_mainForm;
};

extern TCV_CorrosionScenariousForm* CV_CorrosionScenariousForm;

} // namespace corvane::ui
