#pragma once
// The three upstream tools on one pattern: a pipe-name edit, a button taking
// the main window's selected pipe, one showing the network concerned, one
// clearing the map layer, and the action command, which marks the upstream
// network with the user's confirmation and writes new input files for it.
// The extraction window cuts the project's input files in two; the flow
// window writes a flow file with the marked inflows scaled; the quality window
// a matter file with default concentrations for the marked part.
#include <QDialog>
#include <optional>
#include <string>

#include "project/BuilderUi.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace corvane::ui {

class TCV_MainForm;

// What the three windows share.
class TCV_UpstreamToolForm : public QDialog {
    Q_OBJECT
public:
    explicit TCV_UpstreamToolForm(TCV_MainForm* main);

    QPushButton* CloseBitBtn = nullptr; // "Close"

    void FormClose();
    void CloseBitBtnClick() { close(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    // The selected row of the main window's pipe list into `edit`; nothing without one.
    void selectPipeInto(QLineEdit* edit);
    // The marking without its question, drawn on the map.
    void showMarked(QLineEdit* edit);
    void clearMarked();
    // The marking with its question, as the action commands start.
    bool markForAction(QLineEdit* edit);
    // The save dialog and its answer; nothing when cancelled.
    std::optional<std::string> chooseSave(const char* filter, const char* title, const std::string& folder,
                                          const std::string& fileName);
    QPushButton* makeButton(const char* name, const QString& caption);
    QLabel* makeLabel(const char* name, const QString& text, bool bold = false);

    TCV_MainForm* m_main;
    project::HeadlessLoaderUi m_loaderUi;
};

class TCV_ExtractForm : public TCV_UpstreamToolForm {
    Q_OBJECT
public:
    explicit TCV_ExtractForm(TCV_MainForm* main);

    QLineEdit* SeperateEdit = nullptr;
    QPushButton* SelectPipeExtractBitBtn = nullptr;   // "Selected pipe for upstream extraction"
    QPushButton* ShowNetToBeModifiedBitBtn = nullptr; // "Show network to be extracted"
    QPushButton* SeparateBitBtn = nullptr;            // "Extract selected network"
    QPushButton* ClearSelectionsBitBtn = nullptr;     // "Clear network selection"
    QProgressBar* ProgressBar1 = nullptr;

    void SelectPipeExtractBitBtnClick() { selectPipeInto(SeperateEdit); }
    void ShowNetToBeModifiedBitBtnClick() { showMarked(SeperateEdit); }
    void ClearSelectionsBitBtnClick() { clearMarked(); }
    void SeparateBitBtnClick();
    void ExtractThem(const QObject* Sender);
};

class TCV_ModFlowForm : public TCV_UpstreamToolForm {
    Q_OBJECT
public:
    explicit TCV_ModFlowForm(TCV_MainForm* main);

    QLineEdit* ModifyFlowEdit = nullptr;
    QLineEdit* FractionEdit = nullptr;                 // "1" at start
    QPushButton* SelectPipeChangeFlowBitBtn = nullptr; // "Selected pipe for modification"
    QPushButton* ShowNetToBeModifiedBitBtn = nullptr;  // "Show network to be modified"
    QPushButton* ChangeFlowYesFileBitBtn = nullptr;    // "Modify and write flow file"
    QPushButton* ClearSelectedPipesBitBtn = nullptr;   // "Clear selected pipes from map"

    void SelectPipeChangeFlowBitBtnClick() { selectPipeInto(ModifyFlowEdit); }
    void ShowNetToBeModifiedBitBtnClick() { showMarked(ModifyFlowEdit); }
    void ClearSelectedPipesBitBtnClick() { clearMarked(); }
    void ChangeFlowYesFileBitBtnClick();
};

class TCV_ModQualityForm : public TCV_UpstreamToolForm {
    Q_OBJECT
public:
    explicit TCV_ModQualityForm(TCV_MainForm* main);

    QLineEdit* ModifyMatterEdit = nullptr;
    QPushButton* SelectPipeChangeMatterBitBtn = nullptr; // "Selected pipe for modification"
    QPushButton* ShowNetToBeModifiedBitBtn = nullptr;    // "Show network to be modified  "
    QPushButton* ModifyMatterBitBtn = nullptr;           // "Modify and write matter file     "
    QPushButton* ClearSelectedPipesBitBtn = nullptr;     // "Clear selected pipes from map"
    QListWidget* MatterWCheckListBox = nullptr;
    QTableWidget* MatterWStringGrid = nullptr;
    QListWidget* MatterGCheckListBox = nullptr;
    QTableWidget* MatterGStringGrid = nullptr;

    void FormShow();
    void SelectPipeChangeMatterBitBtnClick() { selectPipeInto(ModifyMatterEdit); }
    void ShowNetToBeModifiedBitBtnClick() { showMarked(ModifyMatterEdit); }
    void ClearSelectedPipesBitBtnClick() { clearMarked(); }
    void ModifyMatterBitBtnClick();
    void ModifyMatter(const QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;
};

// True until the quality window's first showing has filled its value cells.
extern bool ModQualityFirstShow;

} // namespace corvane::ui
