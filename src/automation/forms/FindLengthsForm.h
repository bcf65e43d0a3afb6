#pragma once
// "Find length of pipes with certain characteristics": the interval tables of
// the length statistics, the force-main choice and the wall ratio, the totals
// and gas releases of the last run, and the statistics file. Modal, one
// instance for the program's life; the batch window shows it in batch mode
// so that the intervals can be set before a batch.
#include <QDialog>
#include <array>

#include "automation/LengthStatistics.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace corvane::ui {

class TCV_MainForm;

class TCV_FindLengthsForm : public QDialog {
    Q_OBJECT
public:
    explicit TCV_FindLengthsForm(TCV_MainForm* mainForm, QWidget* parent = nullptr);

    QTableWidget* StringGrid1 = nullptr;
    QTableWidget* StringGrid2 = nullptr;
    QTableWidget* StringGrid3 = nullptr;
    QTableWidget* StringGrid4 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label8 = nullptr;
    QPushButton* ParIncBitBtn = nullptr;
    QPushButton* ParAccBitBtn = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* RadioGroup1Item0 = nullptr; // "Exclude forcemains"
    QRadioButton* RadioGroup1Item1 = nullptr; // "Include forcemains"
    QLineEdit* Edit1 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr;
    QPushButton* FindPipeLenghtsBitBtn = nullptr;
    QPushButton* SaveToFileBitBtn = nullptr;
    QPushButton* RunBatchSimBitBtn = nullptr;

    void FormShow();
    void ParAccBitBtnClick();
    void ParIncBitBtnClick();
    // The statistics of the last run; false (with a message) when a bound is
    // no number or there are no results.
    bool FindPipeLenghtsBitBtnClick();
    void SaveToFileBitBtnClick();
    void RunBatchSimBitBtnClick();

    // Batch mode: only "Run batch simulations" is shown.
    void setBatchMode(bool batch);
    // The bounds of the grids into the tables and the options of the
    // controls, for the batch; false (with a message) when a bound is no number.
    bool readIntervals(automation::LengthStatistics& stats, automation::LengthOptions& options);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTableWidget* grid(int t) const { return std::array<QTableWidget*, 4>{StringGrid1, StringGrid2, StringGrid3, StringGrid4}[static_cast<std::size_t>(t)]; }
    void writeBounds();
    void showResults();
    automation::IntervalCells cellsOf(int t) const;

    TCV_MainForm* m_mainForm;
    automation::LengthStatistics m_stats;
};

extern TCV_FindLengthsForm* CV_FindLengthsForm;

} // namespace corvane::ui
