#pragma once
// The dialog "Automatic dosing calibration": 15 rows pairing an injection
// pipe with a target pipe, the automatic dosing that finds their doses, the
// transfer of the doses into the dosing plan, the text export and the row
// files. Non-modal: the main window stays usable to select pipes.
#include <QDialog>
#include <array>
#include <functional>
#include <string>

#include "automation/DoseCalibration.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace corvane::ui {

class TCV_MainForm;

class TCV_DoseCalibrateForm : public QDialog, public engine::AutoDoseView {
    Q_OBJECT
public:
    // `clearAllDosing` runs the project builder's "Clear all dosing".
    TCV_DoseCalibrateForm(TCV_MainForm& main, std::function<void()> clearAllDosing, QWidget* parent = nullptr);

    QTableWidget* StringGrid1 = nullptr; // 10 columns, 16 rows, row 0 the headings
    QLineEdit* ScaleByEdit = nullptr;
    QListWidget* CheckListBox1 = nullptr; // "Include"
    QListWidget* CheckListBox2 = nullptr; // "Downstream"
    // ComboBox1 ... ComboBox30: per row r the chemical (2r + 1) and the unit (2r + 2).
    std::array<QComboBox*, 30> ComboBoxes{};
    QPushButton* SelectInjectionPipeBitBtn = nullptr;
    QPushButton* SelectTargetPipeBitBtn = nullptr;
    QPushButton* AutoCalBitBtn = nullptr;
    QPushButton* AbortBitBtn = nullptr;
    QPushButton* TransferBitBtn = nullptr;
    QPushButton* ExportDataBitBtn = nullptr;
    QPushButton* SaveDatasetBitBtn = nullptr;
    QPushButton* LoadDatasetBitBtn = nullptr;
    QPushButton* LoadLatestDataButton = nullptr;
    QPushButton* ResetParamBitBtn = nullptr;
    QPushButton* ClearBitBtn = nullptr;
    QPushButton* ClearDosingBitBtn = nullptr;

    void FormShow();
    // Takes the dialog into DoseCalRows and writes them to `path` (a link
    // there refused or followed by `links`); false (with its message) when
    // nothing was written.
    bool SaveDoseCalibrateData(const std::string& path, base::LinkAtName links = base::LinkAtName::Refuse);
    void SelectInjectionPipeBitBtnClick();
    void SelectTargetPipeBitBtnClick();
    void ComboBox1Change(int row);
    void AutoCalBitBtnClick();
    void AbortBitBtnClick();
    void TransferBitBtnClick();
    void ExportDataBitBtnClick();
    void SaveDatasetBitBtnClick();
    void LoadDatasetBitBtnClick();
    void LoadLatestDataButtonClick();
    void ResetParamBitBtnClick();
    void ClearBitBtnClick();
    void ClearDosingBitBtnClick();
    void FormClose();

    // The automatic dosing's view: the grid's cells during the runs.
    void setGridCell(int column, int row, const std::string& text) override;

    // The dialog's contents as the computing side sees them, and back.
    automation::DoseCalForm readForm() const;
    void writeForm(const automation::DoseCalForm& form);

    // For tests: the run limit of Auto-calibrate.
    int maxRuns = engine::kDefaultDosingRunLimit;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool confirmed(const std::string& text);
    std::string selectedMainPipeName() const;

    TCV_MainForm& m_main;
    std::function<void()> m_clearAllDosing;
    // The project whose dosing-calibration file the rows were last loaded from.
    std::string m_rowsOf;
    automation::DoseCalForm* m_running = nullptr; // the form of the calibration under way
};

// The one instance, created at start-up.
extern TCV_DoseCalibrateForm* CV_DoseCalibrateForm;

} // namespace corvane::ui
