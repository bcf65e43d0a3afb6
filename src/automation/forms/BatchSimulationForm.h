#pragma once
// "Run a batch of simulations": the model run again and again while one
// input at a time steps over a range, each run followed by the length
// statistics and one line of "Batch_Simulations.txt". Non-modal, one
// instance for the program's life; "Terminate simulations" acts while a run
// processes window messages.
#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "automation/BatchSweep.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace corvane::ui {

class TCV_MainForm;
class TCV_FindLengthsForm;

class TCV_BatchSimulationForm : public QDialog {
    Q_OBJECT
public:
    TCV_BatchSimulationForm(TCV_MainForm* mainForm, TCV_FindLengthsForm* lengthsForm, QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* wwTempCheckBox = nullptr;
    QCheckBox* wwCODCheckBox = nullptr;
    QCheckBox* wwFlowCheckBox = nullptr;
    QCheckBox* wwPECheckBox = nullptr;
    QCheckBox* wwpHCheckBox = nullptr;
    QLabel* NowSimTempLabel = nullptr;
    QLabel* NowSimCODLabel = nullptr;
    QLabel* NowSimFlowLabel = nullptr;
    QLabel* NowSimPELabel = nullptr;
    QLabel* NowSimpHLabel = nullptr;
    QLabel* PEnumberLabel = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QListWidget* PipeToShowListBox = nullptr;
    QPushButton* AddPipeToListBitBtn = nullptr;
    QPushButton* ClearPipeListBitBtn = nullptr;
    QPushButton* RunBatchBitBtn = nullptr;
    QPushButton* BitBtn1 = nullptr;

    void FormCreate();
    void FormShow();
    void AddPipeToListBitBtnClick();
    void ClearPipeListBitBtnClick();
    void BitBtn1Click() { TerminateBatch = true; }
    void RunBatchBitBtnClick();

    // The batch state.
    bool TerminateBatch = false;
    std::vector<int> BatchPipes;
    // The file a batch writes (tests point it elsewhere; empty: the project's).
    std::string batchFile;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCheckBox* box(int v) const;
    QLabel* valueLabel(int v) const;

    TCV_MainForm* m_mainForm;
    TCV_FindLengthsForm* m_lengthsForm;
    bool m_running = false;
};

extern TCV_BatchSimulationForm* CV_BatchSimulationForm;

} // namespace corvane::ui
