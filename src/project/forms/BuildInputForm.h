#pragma once
// The project builder window ("Build a project"): creates and opens projects,
// starts the conversions of the user's text files, shows the conversion logs,
// forces the hydraulics to be recomputed, and stores the hydraulics-cache names
// and the converted flow file's age whenever it closes. Its handlers read the
// controls, call one computing function of the project library and refresh.
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/MessageSink.h"
#include "project/BuilderUi.h"
#include "project/conversions/CalloutConversion.h"
#include "ui/platform/QtMessageSink.h"

class QCheckBox;
class QCloseEvent;
class QFileDialog;
class QScrollArea;
class QLabel;
class QPushButton;
class QShowEvent;
class QTimer;

namespace corvane::ui {

// What the builder changes on the main window. The main window implements it;
// the builder's tests implement it with a recorder.
class BuilderMainWindow {
public:
    virtual ~BuilderMainWindow() = default;
    // ProjectNameLabel ("Project: " and the name).
    virtual void setProjectNameCaption(const std::string& text) = 0;
    // HydNameLabel ("Hydraulic file: " and the cache name).
    virtual void setHydraulicsCaption(const std::string& text) = 0;
    // ProgressLabel.
    virtual void setProgressText(const std::string& text) = 0;
    // The menu item Wastewaterquality1 ("Set model parameters").
    virtual void setParametersCommandEnabled(bool enabled) = 0;
    // The menu items ViewNetworkFile, ViewFlowFile, ViewMatterFile, ViewDosingfile.
    virtual void setViewCommandsEnabled(bool network, bool flow, bool matter, bool dosing) = 0;
    virtual void setViewNetworkFileEnabled(bool enabled) = 0;
    virtual void setViewFlowFileEnabled(bool enabled) = 0;
    virtual void setViewMatterFileEnabled(bool enabled) = 0;
    virtual void setViewDosingFileEnabled(bool) {}
    // FillDosingOverview: the main window's dosing list rebuilt from DosingPoints.
    virtual void FillDosingOverview() {}
    // Empties PipeListBox.
    virtual void clearPipeList() = 0;
    // TimeToShowSpinEdit, Label17, TimeShowSpinEdit and Label24: shown only
    // for a flow variation; `maximum` is the largest value the spin edits offer,
    // the one that shows the last step (nSteps - 1 - IniHours).
    virtual void showTimeControls(bool visible, int maximum) = 0;
    // TimeToShowSpinEdit and Label17 alone, as the flow conversion sets them.
    virtual void showTimeToShowControl(bool visible, int maximum) = 0;
    // TCV_MainForm.ActiveDeactive.
    virtual void ActiveDeactive() = 0;
    // Sets ShownTextFile and shows the text viewer without waiting.
    virtual void showTextFile(const std::string& path) = 0;
    // Shows the dialog of default network and flow settings modally.
    virtual void showSettingsDialog() = 0;
    // A project was created or opened: the map shows its converted network,
    // or nothing when it has none.
    virtual void projectOpened() {}
    // The network was converted: the map shows the new network.
    virtual void networkConverted() {}
};

// The builder's file dialogs; tests give scripted answers.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual std::optional<std::string> chooseFileToOpen(const project::FileDialogRequest& request) = 0;
    virtual std::optional<std::string> chooseFileToSave(const project::FileDialogRequest& request) = 0;
};

class TCV_BuildInputForm : public QWidget {
    Q_OBJECT
public:
    // `mainWindow` may be null (then nothing of the main window changes).
    explicit TCV_BuildInputForm(BuilderMainWindow* mainWindow = nullptr, QWidget* parent = nullptr);
    ~TCV_BuildInputForm() override;

    // Where messages go and who answers the file dialogs (nullptr: the
    // window's own message boxes and file dialogs).
    void setMessageSink(base::MessageSink* sink);
    void setFileChooser(FileChooser* chooser);

    // ---- Project panel ----
    QPushButton* ProjectCreateBitBtn = nullptr;
    QPushButton* ProjectLoadBitBtn = nullptr;
    QPushButton* ReloadBitBtn = nullptr;
    QPushButton* ForceRecalcBitBtn = nullptr;
    QPushButton* ParameterSetupBitBtn = nullptr;
    QLabel* Label12 = nullptr;
    // ---- Input panels ----
    QPushButton* ConvertLinkBitBtn = nullptr;
    QLabel* FileTxtNetworkNameLabel = nullptr;
    QPushButton* ConvertFlowBitBtn = nullptr;
    QLabel* FileTxtWaterFlowNameLabel = nullptr;
    QCheckBox* FlowVarCheckBox = nullptr;
    QPushButton* ConvertFlowRestrictionBitBtn = nullptr;
    QLabel* FileTxtRestrictedNameLabel = nullptr;
    QPushButton* ClearDividersBitBtn = nullptr;
    QPushButton* ConvertGasFlowBitBtn = nullptr;
    QLabel* FileTxtGasFlowNameLabel = nullptr;
    QPushButton* ConvertMatterBitBtn = nullptr;
    QLabel* FileTxtMatterNameLabel = nullptr;
    QPushButton* ConvertDosingBitBtn = nullptr;
    QLabel* FileTxtDosingNameLabel = nullptr;
    QPushButton* ClearDosingBitBtn = nullptr;
    QPushButton* ConvertSedDataBitBtn = nullptr;
    QLabel* FileTxtSedDataLabel = nullptr;
    QPushButton* ConvertNodesBitBtn = nullptr;
    QLabel* FileTxtNodesNameLabel = nullptr;
    QPushButton* ConvertXYcalloutsBitBtn = nullptr;
    QLabel* FileTxtXYcallouts = nullptr;
    QPushButton* ConvertNodeCalloutsBitBtn = nullptr;
    QLabel* FileTxtNodeCallouts = nullptr;
    QPushButton* ConvertGasEqNodesBitBtn = nullptr;
    QLabel* FileTxtGasEqNodesLabel = nullptr;
    // ---- Log panel ----
    QPushButton* InfoLogNetworkBitBtn = nullptr;
    QPushButton* ProblemLogNetworkBitBtn = nullptr;
    QLabel* LinksProblemsInfoLabel = nullptr;
    QPushButton* InfoLogFlowBitBtn = nullptr;
    QPushButton* ProblemLogFlowBitBtn = nullptr;
    QLabel* FlowProblemsInfoLabel = nullptr;
    // ---- Status panel ----
    QLabel* TimeLabel = nullptr;
    QLabel* ProcessLabel = nullptr;
    QPushButton* CloseBitBtn = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    QTimer* Timer1 = nullptr;

    // ---- Handlers ----
    void ProjectCreateBitBtnClick();
    void ProjectLoadBitBtnClick();
    void ConvertLinkBitBtnClick();
    void ConvertFlowBitBtnClick();
    void ConvertMatterBitBtnClick();
    void ConvertDosing();
    void ClearDosingBitBtnClick();
    void ConvertRestriction();
    void ClearDividersBitBtnClick();
    void ConvertNodesBitBtnClick();
    void ConvertSedDataBitBtnClick();
    void ConvertGasFlowBitBtnClick();
    void ConvertXYcalloutsBitBtnClick();
    void ConvertNodeCalloutsBitBtnClick();
    void ConvertGasEqNodesBitBtnClick();
    void ReloadBitBtnClick();
    void ForceRecalcBitBtnClick();
    void ParameterSetupBitBtnClick();
    void InfoLogNetworkBitBtnClick();
    void ProblemLogNetworkBitBtnClick();
    void InfoLogFlowBitBtnClick();
    void ProblemLogFlowBitBtnClick();
    void CloseBitBtnClick();
    void FormShow();
    void FormClose();
    void Timer1Timer();

    // Reads the open project again from disk and shows it as opening it does:
    // the project was changed by another program (project/ProjectDiskWatch.h).
    void readProjectAgain();

    // The loaders of the converted project, with this window's progress
    // display and messages.
    bool Loadconvertednetwork();
    bool Loadconvertedflow();
    bool LoadConvertedDosing();

    // The conversions of the input files; with `reload` the file the project
    // names is converted without a file dialog.
    void convertFlowFile(bool reload);
    void convertMatterFile(bool reload);
    void convertDosingFile(bool reload);
    void convertRestrictionFile(bool reload);
    void convertNodeFile(bool reload);
    void convertSedimentFile(bool reload);
    void convertGasFlowFile(bool reload);
    void convertCalloutFile(project::CalloutKind kind, bool reload);

    // Whether a conversion is running (every other command is disabled then).
    bool conversionRunning() const { return m_conversionRunning; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class FormUi;
    friend class FormUi;

    void buildControls();
    QPushButton* button(const char* name, const QString& caption, QWidget* parent);
    QLabel* label(const char* name, const QString& text, QWidget* parent);
    // A label of a path: elided in the middle, the whole path as its tooltip.
    QLabel* pathLabel(const char* name, QWidget* parent);
    // Sizes and places the window within the screen's available area.
    void fitToScreen();
    // Enables a command when its rule allows it and no conversion is running.
    void setCommandEnabled(QWidget* control, bool ruleAllows);
    void refreshLabels();
    void refreshEnabling();
    void showLog(project::BuilderButton log);
    void setConversionRunning(bool running);
    void projectChanged();
    // The windows after a project was opened (or read again).
    void showOpenedProject();
    // Reads the project again when another program changed it and nothing of
    // the program is running (the event loop is about to wait).
    void readChangedProjectWhenIdle();
    QPushButton* buttonFor(project::BuilderButton b) const;

    BuilderMainWindow* m_main;
    QtMessageSink m_defaultSink;
    base::MessageSink* m_sink;
    std::unique_ptr<FileChooser> m_defaultChooser;
    FileChooser* m_chooser;
    std::unique_ptr<FormUi> m_ui;
    std::map<project::BuilderButton, project::FontColour> m_fontColours;
    bool m_conversionRunning = false;
    bool m_busyCursor = false;
    bool m_placed = false; // fitted to the screen at its first showing
    QScrollArea* m_inputScroll = nullptr; // the input and log panels
};

// The one instance, created at start-up.
extern TCV_BuildInputForm* CV_BuildInputForm;

} // namespace corvane::ui
