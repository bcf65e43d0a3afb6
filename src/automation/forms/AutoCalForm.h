#pragma once
// TCV_AutoCalForm ("Automatic calibration", CV_AutoCalUnit): the target grid
// with its include and pipe-end tick columns, the parameter, target and
// method choices, and the commands that save, load and export targets and
// start the calibration or a single run. Not modal; it stays usable while a
// calibration runs, with the commands that start a run or change the grid
// disabled until it ends ("Stop simulation" stays enabled).
#include <QDialog>
#include <array>
#include <functional>
#include <string>

#include "automation/AutoCal.h"
#include "automation/CalTargets.h"
#include "base/MessageSink.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

class QProgressBar;

namespace corvane::ui {

class TCV_MainForm;
class FileChooser;

class TCV_AutoCalForm : public QDialog, public engine::AutoCalView {
    Q_OBJECT
public:
    // Messages go to `sink` and file dialogs to `chooser` (the main window's
    // when null).
    TCV_AutoCalForm(TCV_MainForm* mainForm, base::MessageSink* sink = nullptr, FileChooser* chooser = nullptr,
                    QWidget* parent = nullptr);

    QTableWidget* DataStringGrid = nullptr;
    QListWidget* IncludedCheckListBox = nullptr;
    QListWidget* UpDwCheckListBox = nullptr;
    QLabel* TimePassedLabel = nullptr;
    QLabel* UpDwLabel = nullptr;
    QPushButton* LoadTargetsBitBtn = nullptr;
    QGroupBox* RadioGroup2 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QListWidget* ParameterListBox = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SelectPipeBitBtn = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* MSEerrorLabel = nullptr;
    QLabel* NoItLabel = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* AbsoluteErrorLabel = nullptr;
    QLabel* Label5 = nullptr;
    QGroupBox* RadioGroup3 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* CalExponentEdit = nullptr;
    QPushButton* ResetParamBitBtn = nullptr;
    QPushButton* SaveCalDataBitBtn = nullptr;
    QPushButton* ClearBitBtn = nullptr;
    QPushButton* RunModelOnceBitBtn = nullptr;
    QPushButton* AbortBitBtn = nullptr;
    QPushButton* AutoCalBitBtn = nullptr;
    QPushButton* AddRowBitBtn = nullptr;
    QPushButton* SaveDataBitBtn = nullptr;

    // The values of the 17 parameters when the dialog was last shown.
    std::array<double, engine::kCalibratedParameterCount> AutoCalSavedValues{};
    // The largest number of runs of one calibration.
    int maxRuns = engine::kDefaultCalibrationRunLimit;
    // The stochastic run window's ProgressBar1, which the calibration moves.
    std::function<void(int position)> stochasticProgress;
    // The calibration shows its try count on `bar` (the stochastic run
    // window's ProgressBar1) while the bar exists, held within the bar's range
    // as a progress bar holds its position.
    void setStochasticProgressBar(QProgressBar* bar);

    // The item chosen in a radio group (-1 none) and the choice made from code.
    int itemIndex(const QGroupBox* group) const;
    void setItemIndex(QGroupBox* group, int item);

    void FormShow();
    void AutoCalBitBtnClick(const QObject* Sender);
    void RunModelOnceBitBtnClick();
    void AbortBitBtnClick();
    void ResetParamBitBtnClick();
    void SpeedButton1Click();
    void SaveCalDataBitBtnClick();
    void AddRowBitBtnClick();
    void SelectPipeBitBtnClick();
    void ClearBitBtnClick(const QObject* Sender);
    void SaveDataBitBtnClick();
    void LoadTargetsBitBtnClick();

    // engine::AutoCalView
    void setGridCell(int column, int row, const std::string& text) override;
    void setIterationText(const std::string& text) override;
    void setStochasticProgress(int position) override;
    void refreshParameters() override { SpeedButton1Click(); }

    bool calibrating() const { return m_calibrating; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    // The grid model from the controls, and the controls from it.
    void readControls();
    void showGrid();
    std::string targetFile() const;
    FileChooser& chooser();

    TCV_MainForm* m_main;
    base::MessageSink* m_sink;
    FileChooser* m_chooser;
    automation::CalTargetGrid m_grid;
    std::array<QButtonGroup*, 3> m_groups{};
    bool m_calibrating = false;
};

extern TCV_AutoCalForm* CV_AutoCalForm;

} // namespace corvane::ui
