#pragma once
// The export window of the modified network: writes the network in memory,
// with its edits, as new network, flow, restriction and dosing files, each
// ticked exporter asking for its own file. The chosen files are put in place
// together when the export ends.
#include <QDialog>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/MessageSink.h"
#include "editing/ModifiedNetworkExport.h"
#include "project/BuilderUi.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace corvane::ui {

class FileChooser;

class TCV_ExportModNetForm : public QDialog {
    Q_OBJECT
public:
    // `sink` and `chooser` (the save dialog) are the owner's; both must
    // outlive the window.
    TCV_ExportModNetForm(base::MessageSink& sink, FileChooser& chooser, QWidget* parent = nullptr);

    QCheckBox* NetworkExportCheckBox = nullptr;
    QCheckBox* FlowExportCheckBox = nullptr;
    QCheckBox* RestrictionsExportCheckBox = nullptr;
    QCheckBox* DosingExportCheckBox = nullptr;
    QGroupBox* ModificationsRadioGroup = nullptr;
    QRadioButton* ExcludeRadioButton = nullptr; // item "Exclude"
    QRadioButton* IncludeRadioButton = nullptr; // item "Include"
    QLabel* Label4 = nullptr;
    QPushButton* BitBtn2 = nullptr; // "Export"
    QPushButton* BitBtn1 = nullptr; // "&Close"

    // Shows the window modally, centred on its owner.
    int showModal();

    void NetworkExportCheckBoxClick();
    void BitBtn2Click();
    void BitBtn1Click();
    void ExportNet(const QObject* Sender);
    void ExportFlow(const QObject* Sender);
    void ExportRestrictions(const QObject* Sender);
    void ExportDosing(const QObject* Sender);

    // For tests: called before each chosen file is renamed into place.
    std::function<void(const std::string&)> beforeRename;

private:
    // The save dialog, proposing the name last chosen for this kind of file
    // (first "network.txt", "flow.txt", ... in the folder chosen last), then
    // the guard: a file of the project's own is refused, an existing file
    // (only then) needs Yes to the overwrite question, a file chosen already
    // by another exporter is not taken twice. Nothing when the user cancels
    // or a file is not taken; a file not taken is named in a message.
    std::optional<std::string> chooseFile(const char* filter, const char* title, const char* kind);

    base::MessageSink& m_sink;
    FileChooser& m_chooser;
    project::HeadlessLoaderUi m_loaderUi;
    std::map<std::string, std::string> m_lastNames; // by kind: the name each dialog chose last
    std::string m_lastFolder;                       // the folder of the file chosen last
    std::vector<editing::ExportFile> m_pending;
    std::string m_lastNetworkPath; // the network file of the export in progress, when chosen
};

// The one instance, created at start-up.
extern TCV_ExportModNetForm* CV_ExportModNetForm;

} // namespace corvane::ui
