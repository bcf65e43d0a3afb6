#pragma once
// TCV_BriskoForm ("Brisko integration", CV_BriskoUnit): the ventilation
// window. Made at start-up and never destroyed; each showing runs FormShow and
// each closing FormClose (closing only hides it). Its handlers read their
// controls, call the ventilation library and refresh.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/MessageSink.h"
#include "ventilation/BriskoLauncher.h"

class QButtonGroup;

namespace corvane::ui {

class TCV_MainForm;
class TCV_BKconfigureForm;
class DialogFileChooser;

class TCV_BriskoForm : public QDialog {
    Q_OBJECT
public:
    explicit TCV_BriskoForm(TCV_MainForm* mainForm, base::MessageSink* sink, QWidget* parent = nullptr);
    ~TCV_BriskoForm() override;

    // The system's folder picker (start folder, title); nothing when cancelled.
    // The default shows hidden items and does not follow links.
    using FolderChooser = std::function<std::optional<std::string>(const std::string& start, const std::string& title)>;
    // The open dialog of the name commands (start folder, title, proposed name, filter).
    using FileChooser = std::function<std::optional<std::string>(const std::string& folder, const std::string& title,
                                                                 const std::string& proposed, const std::string& filter)>;
    void setFolderChooser(FolderChooser chooser) { m_folderChooser = std::move(chooser); }
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    // The save dialog of the node file (start folder, title, proposed name, filter).
    void setSaveChooser(FileChooser chooser) { m_saveChooser = std::move(chooser); }
    // The drop-structure dialog ("Configure drops"), made with the window.
    TCV_BKconfigureForm* configureForm() const { return m_configure; }
    // The folder under which the default Brisko folders lie (empty: the user's home).
    void setHomeFolder(std::string home) { m_home = std::move(home); }

    // ---- Top panel: "Defining Brisko input parameters" ----
    QLabel* Label5 = nullptr;
    QPushButton *AirFlowNetsBitBtn = nullptr, *ClearAirFlowNetsBitBtn = nullptr;
    QListWidget* AirFlowNetsListBox = nullptr;
    QGroupBox* ShowNodesRadioGroup = nullptr;
    QPushButton* AddBreakNodeBitBtn = nullptr;
    QListWidget* BreakNodeListBox = nullptr;
    QPushButton* ClearBreaksBitBtn = nullptr;
    QTableWidget* VentilationDefaultStringGrid = nullptr;
    QGroupBox *NodesWithInflowRadioGroup = nullptr, *UpBoundaryGravRadioGroup = nullptr;
    QTableWidget* PipeDefRoughnessStringGrid = nullptr;
    QPushButton *DefaultAirFlowBitBtn = nullptr, *GenGasBoCoBitBtn = nullptr;
    QTableWidget* NodeStringGrid = nullptr;
    QPushButton* SaveNodeDataBitBtn = nullptr;
    QTableWidget* LinkStringGrid = nullptr;
    QPushButton* SavePipeDataBitBtn = nullptr;
    QTableWidget* ParametersStringGrid = nullptr;
    QPushButton *ParameterDefaultBitBtn = nullptr, *SaveGenParamBitBtn = nullptr;
    QPushButton *SaveNodeFileBitBtn = nullptr, *OpenNodeFileBitBtn = nullptr;
    QLabel* TotVentALabel = nullptr;
    QPushButton* BKconfigureBitBtn = nullptr;

    // ---- Middle panel: "Run Brisko" ----
    QLabel* Label6 = nullptr;
    QPushButton* BKrootDirectoryButton = nullptr;
    QLabel* BKrootDirectoryLabel = nullptr;
    QPushButton* BKinputDirectoryBitBtn = nullptr;
    QLabel* BKinputDirectoryLabel = nullptr;
    QPushButton* BKoutputDirectoryBitBtn = nullptr;
    QLabel* BKoutputDirectoryLabel = nullptr;
    QPushButton* BKlocalDirectoryBitBtn = nullptr;
    QLabel* BKlocalDirectoryLabel = nullptr;
    QPushButton* ChangeBKinputFNButton = nullptr;
    QLabel* BKinputFileLabel = nullptr;
    QPushButton* ChangeBKoutputFNButton = nullptr;
    QLabel* BKoutputFileLabel = nullptr;
    QCheckBox* UseBashCheckBox = nullptr;
    QCheckBox* LogBriskoOutputCheckBox = nullptr;
    QLabel* LogFileNameLabel = nullptr;
    QCheckBox* DownScaleCheckBox = nullptr;
    QLineEdit* DownScaleEdit = nullptr;
    QPushButton *BKrunBitBtn = nullptr, *ExportNetBitBtn = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* ClearMemo1BitBtn = nullptr;
    QListWidget* BKinListBox = nullptr;
    QPushButton* RunSelectedOutputFilesBitBtn = nullptr;
    QCheckBox *RunSelectedShowOnlyProjCheckBox = nullptr, *RunSelectedShowOnlyDiurnalCheckBox = nullptr,
              *RunSelectedShowAlsoDiurnalCheckBox = nullptr;
    QWidget* TimeVarPanel = nullptr;
    QSpinBox *FromTimeSpinEdit = nullptr, *ToTimeSpinEdit = nullptr;

    // ---- Bottom panel: "Load Brisko data" ----
    QLabel* Label7 = nullptr;
    QPushButton *GetBKoutputBitBtn = nullptr, *WriteCVairFlowFileBitBtn = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QPushButton* ClearMemo2BitBtn = nullptr;
    QListWidget* BKoutListBox = nullptr;
    QCheckBox *LoadOutputShowOnlyProj = nullptr, *ShowOnlyDiurnalOutputCheckBox = nullptr,
              *ShowAlsoDiurnalOutputCheckBox = nullptr, *LoadAsTimeVarCheckBox = nullptr;

    QTimer* Timer1 = nullptr;

    // The selected item of a radio group (-1: none).
    static int itemIndex(const QGroupBox* group);
    static void setItemIndex(QGroupBox* group, int item);

    // ---- Handlers ----
    void FormShow();
    void FormClose(const QObject* Sender);
    void BKrootDirectoryButtonClick();
    void BKinputDirectoryBitBtnClick();
    void BKoutputDirectoryBitBtnClick();
    void BKlocalDirectoryBitBtnClick();
    void ChangeBKinputFNButtonClick();
    void ChangeBKoutputFNButtonClick();
    void UpdateInputList(const QObject* Sender);
    void UpdateOutputList(const QObject* Sender);
    void LogBriskoOutputCheckBoxClick();
    void UseBashCheckBoxClick();
    void ParameterDefaultBitBtnClick();
    void AirFlowNetsBitBtnClick(const QObject* Sender);
    void AirFlowNetsListBoxClick(const QObject* Sender);
    void PlotNetSeries(const QObject* Sender);
    void ShowNodesRadioGroupClick(const QObject* Sender);
    void AddBreakNodeBitBtnClick(const QObject* Sender);
    void ClearBreaksBitBtnClick(const QObject* Sender);
    void ClearAirFlowNetsBitBtnClick(const QObject* Sender);
    void SetDefaultGrid();
    void DefaultAirFlowBitBtnClick();
    void GenGasBoCoBitBtnClick(const QObject* Sender);
    void PopulatePipeDefRoughnessStrGrid();
    void EditNodeDataPopulate(const QObject* Sender);
    void SaveNodeDataBitBtnClick();
    void SavePipeDataBitBtnClick();
    void SaveGenParamBitBtnClick();
    void SaveNodeFileBitBtnClick();
    void OpenNodeFileBitBtnClick();
    void ExportNetBitBtnClick(const QObject* Sender);
    void BKconfigureBitBtnClick();

    // ---- Starting Brisko and loading its output (BriskoFormRun.cpp) ----
    void BKrunBitBtnClick(const QObject* Sender);
    void RunSelectedOutputFilesBitBtnClick();
    void Timer1Timer();
    void GetBKoutputBitBtnClick();
    void WriteCVairFlowFileBitBtnClick();
    // How Brisko is started (default: a detached process) and how an output
    // file is looked at (tests replace both).
    void setLauncher(std::unique_ptr<ventilation::BriskoLauncher> launcher);
    void setStatFile(ventilation::StatFile stat) { m_stat = std::move(stat); }
    // The names of the break nodes into BreakNodeListBox.
    void fillBreakNodeList();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void chooseFolder(int which);
    void showFolders();
    void showGeneralParameters();
    std::vector<bool> selectedNets() const;
    // Runs `step`; a file error ends it with a message box (nothing half written).
    bool guarded(const std::function<void()>& step);

    TCV_MainForm* m_main;
    base::MessageSink* m_sink;
    FolderChooser m_folderChooser;
    std::unique_ptr<DialogFileChooser> m_dialogs; // the program's file dialogs, behind the two choosers
    FileChooser m_fileChooser;
    FileChooser m_saveChooser;
    TCV_BKconfigureForm* m_configure = nullptr;
    std::string m_home;
    std::unique_ptr<ventilation::BriskoLauncher> m_launcher;
    ventilation::StatFile m_stat;
    ventilation::BriskoStartContext startContext() const;
    void showRunReport(const ventilation::BriskoRunReport& report);
    void connectRunCommands();
};

// The window of the program (made at start-up).
extern TCV_BriskoForm* CV_BriskoForm;

} // namespace corvane::ui
