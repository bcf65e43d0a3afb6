/*
 * Builds the modal export window and runs its exports. A click on Export clears the batch of the
 * run before, then calls each ticked exporter in the fixed order network, flow, restrictions,
 * dosing. Each exporter gets its path from chooseFile, loads what it needs through loadForExport
 * and queues the path with its text in m_pending. writeExportFiles then writes the queued files
 * together. The proposed names per kind and the last folder stay in the window from one export to
 * the next, while m_pending and m_lastNetworkPath last for one click only.
 */
#include "editing/forms/ExportModNetForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>

#include "base/FileIO.h"
#include "editing/Extraction.h"
#include "model/Globals.h"
#include "project/ProjectFiles.h"
#include "project/forms/BuildInputForm.h"
#include "ui/platform/NamedWidget.h"
#include "ui/platform/WaitCursor.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_ExportModNetForm* CV_ExportModNetForm = nullptr;

TCV_ExportModNetForm::TCV_ExportModNetForm(base::MessageSink& sink, FileChooser& chooser, QWidget* parent)
    : QDialog(parent), m_sink(sink), m_chooser(chooser) {
    setObjectName(QStringLiteral("CV_ExportModNetForm"));
    setWindowTitle(QStringLiteral("Export network, flow, restrictions to txt files"));
    keepOnScreen(this);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    NetworkExportCheckBox = named(
        new QCheckBox(QStringLiteral("Export network data to a new network file (*.txt)"), this), "NetworkExportCheckBox");
    ModificationsRadioGroup =
        named(new QGroupBox(QStringLiteral("Network modifications during import"), this), "ModificationsRadioGroup");
    auto* radios = new QGridLayout(ModificationsRadioGroup);
    ExcludeRadioButton = named(new QRadioButton(QStringLiteral("Exclude"), ModificationsRadioGroup), "ExcludeRadioButton");
    IncludeRadioButton = named(new QRadioButton(QStringLiteral("Include"), ModificationsRadioGroup), "IncludeRadioButton");
    radios->addWidget(ExcludeRadioButton, 0, 0);
    radios->addWidget(IncludeRadioButton, 0, 1);
    ExcludeRadioButton->setChecked(true);
    // The choice about modifications only matters for the network file, so it starts disabled.
    // NetworkExportCheckBoxClick enables it while the network box is ticked.
    ModificationsRadioGroup->setEnabled(false);
    FlowExportCheckBox =
        named(new QCheckBox(QStringLiteral("Export flow to a new flow file (*.txt)"), this), "FlowExportCheckBox");
    RestrictionsExportCheckBox =
        named(new QCheckBox(QStringLiteral("Export restrictions to a new restriction file (*.txt)"), this),
              "RestrictionsExportCheckBox");
    DosingExportCheckBox = named(new QCheckBox(QStringLiteral("Export chemicals dosed to the network )*.txt)"), this),
                                 "DosingExportCheckBox");
    Label4 = named(new QLabel(QStringLiteral("Restrictions generated from information on pipe types like weirs, "
                                             "sluices, gates are included"),
                              this),
                   "Label4");
    Label4->setWordWrap(true);
    BitBtn2 = named(new QPushButton(QStringLiteral("Export"), this), "BitBtn2");
    BitBtn1 = named(new QPushButton(QStringLiteral("&Close"), this), "BitBtn1");
    for (QWidget* w : std::initializer_list<QWidget*>{NetworkExportCheckBox, ModificationsRadioGroup, FlowExportCheckBox,
                                                      RestrictionsExportCheckBox, DosingExportCheckBox, Label4})
        layout->addWidget(w);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    // QCheckBox::clicked fires only on a user click, so the radio group follows the box's state as
    // the user sets it.
    connect(NetworkExportCheckBox, &QCheckBox::clicked, this, &TCV_ExportModNetForm::NetworkExportCheckBoxClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TCV_ExportModNetForm::BitBtn2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TCV_ExportModNetForm::BitBtn1Click);
}

int TCV_ExportModNetForm::showModal() {
    adjustSize();
    // Blocks until accept or reject and returns the dialog's result code.
    return exec();
}

void TCV_ExportModNetForm::NetworkExportCheckBoxClick() {
    ModificationsRadioGroup->setEnabled(NetworkExportCheckBox->isChecked());
}

void TCV_ExportModNetForm::BitBtn2Click() {
    // Both are cleared first, so files queued by a run that ended early are never written by this
    // one.
    m_pending.clear();
    m_lastNetworkPath.clear();
    // Nothing to do: the window says so and stays open for the choice.
    if (!NetworkExportCheckBox->isChecked() && !FlowExportCheckBox->isChecked() &&
        !RestrictionsExportCheckBox->isChecked() && !DosingExportCheckBox->isChecked()) {
        m_sink.inform(editing::kNothingTickedMessage);
        return;
    }
    // An exporter that is cancelled, refused or fails to load queues nothing, and the exporters
    // after it still run. A file chosen by an earlier exporter can therefore be refused as a
    // duplicate by a later one.
    if (NetworkExportCheckBox->isChecked()) ExportNet(sender());
    if (FlowExportCheckBox->isChecked()) ExportFlow(sender());
    if (RestrictionsExportCheckBox->isChecked()) ExportRestrictions(sender());
    if (DosingExportCheckBox->isChecked()) ExportDosing(sender());
    // The chosen files appear together or not at all.
    std::vector<std::string> written;
    try {
        // m_lastNetworkPath is set only after ExportNet has queued its file, so this is true only
        // when a network file is in the batch.
        const bool network = !m_lastNetworkPath.empty();
        // If this throws, `written` stays empty and the edits remain flagged as not exported. The
        // loop below runs only after a write that returned.
        editing::writeExportFiles(m_pending, beforeRename);
        for (const editing::ExportFile& f : m_pending) written.push_back(f.path);
        if (network) model::EditsNotExported = false; // the network file written holds the edits
    } catch (const std::exception& e) {
        m_sink.error(e.what());
    }
    // The summary is given in every case, even after an error or when every exporter queued
    // nothing, and the window then closes.
    m_sink.inform(editing::exportedFilesMessage(written));
    m_pending.clear();
    accept();
}

void TCV_ExportModNetForm::BitBtn1Click() { reject(); }

std::optional<std::string> TCV_ExportModNetForm::chooseFile(const char* filter, const char* title, const char* kind) {
    project::FileDialogRequest request;
    request.filter = filter;
    request.title = title;
    // Replacing a file is asked below, once (the dialog does not ask too).
    request.confirmOverwrite = false;
    // The names the headless export gives the four files.
    const std::string ownName = std::string(kind) + (std::string_view(kind) == "restriction" ? "s.txt" : ".txt");
    const auto last = m_lastNames.find(kind);
    // The name chosen last for this kind wins. Without one, the default name is placed in the
    // folder chosen last, so after saving "out/network.txt" the flow dialog proposes
    // "out/flow.txt". With no folder yet, the bare default name is proposed.
    request.fileName = last != m_lastNames.end() ? last->second
                       : m_lastFolder.empty()    ? ownName
                                                 : (std::filesystem::path(m_lastFolder) / ownName).string();
    std::optional<std::string> chosen = m_chooser.chooseFileToSave(request);
    // Cancel or an empty name ends the export of this kind with no message.
    if (!chosen || chosen->empty()) return std::nullopt;
    std::string path = *chosen;
    // Only a name with no extension gets ".txt": "net" becomes "net.txt", while "net.dat" is kept.
    if (std::filesystem::path(path).extension().empty()) path += ".txt";
    // The name and folder are remembered before the checks below, so a refused name is still
    // proposed next time.
    m_lastNames[kind] = path;
    m_lastFolder = std::filesystem::path(path).parent_path().string();
    if (const auto refusal = project::ownFileRefusal(path)) {
        m_sink.error(*refusal);
        return std::nullopt;
    }
    // m_pending holds the files queued by the exporters that ran earlier in this click. A path
    // with the same text as one of them is not taken twice.
    const bool pendingAlready = std::any_of(m_pending.begin(), m_pending.end(),
                                            [&](const editing::ExportFile& f) { return f.path == path; });
    if (pendingAlready) {
        m_sink.inform("The file \"" + path + "\" is chosen for another file of this export already. The " +
                      std::string(kind) + " file was not written.");
        return std::nullopt;
    }
    // The question is asked only for a file that exists, with No as the default button. Any answer
    // but Yes refuses the file.
    if (base::fileExists(path) &&
        m_sink.message(base::MsgKind::Confirmation, editing::kOverwriteQuestion, base::kMbYes | base::kMbNo,
                       base::kMbNo) != base::kMbYes) {
        m_sink.inform("The " + std::string(kind) + " file was not written: " + editing::notWrittenMessage(path));
        return std::nullopt;
    }
    return path;
}

void TCV_ExportModNetForm::ExportNet(const QObject*) {
    const auto path = chooseFile("Export a new network file (*.txt)|*.txt", "Export a new network file", "network");
    // The file is chosen before the data is loaded. A failed load queues nothing, and the load
    // then reports through m_sink and m_loaderUi.
    if (!path || !editing::loadForExport(editing::ExportNeeds::Network, m_sink, m_loaderUi)) return;
    WaitCursor wait;
    // The check runs on the network as loaded. A refusal queues nothing, so no network file is
    // written and the edits stay flagged.
    if (const auto refusal = editing::unwritableNetworkMessage(editing::liveExportSource())) {
        m_sink.error(*refusal);
        return;
    }
    // The Include radio button decides whether the network modifications go into the text.
    m_pending.push_back({*path, editing::exportNetText(editing::liveExportSource(), IncludeRadioButton->isChecked())});
    // This is set only here, after the queueing, which is what lets BitBtn2Click clear
    // EditsNotExported.
    m_lastNetworkPath = *path;
}

void TCV_ExportModNetForm::ExportFlow(const QObject*) {
    const auto path = chooseFile("Export a new flow file (*.txt)|*.txt", "Export a new flow file", "flow");
    if (!path || !editing::loadForExport(editing::ExportNeeds::FlowAndNodes, m_sink, m_loaderUi)) return;
    WaitCursor wait;
    const editing::ExportSource source = editing::liveExportSource();
    m_pending.push_back({*path, editing::exportFlowText(source)});
    // The warning does not stop the export: the flow file is already queued.
    if (const std::string untouched = editing::untouchedInflowMessage(source); !untouched.empty())
        m_sink.warn(untouched);
}

void TCV_ExportModNetForm::ExportRestrictions(const QObject*) {
    const auto path = chooseFile("Export a new restriction file (*.txt)|*.txt", "Export a new restriction file", "restriction");
    if (!path || !editing::loadForExport(editing::ExportNeeds::NetworkAndFlow, m_sink, m_loaderUi)) return;
    WaitCursor wait;
    m_pending.push_back({*path, editing::exportRestrictionsText(editing::liveExportSource())});
}

void TCV_ExportModNetForm::ExportDosing(const QObject*) {
    // The project's dosing plan is loaded when it is not in memory; the
    // message says only that the project has none.
    if (model::DosingPoints.empty() && editing::projectHasDosing() &&
        !editing::loadForExport(editing::ExportNeeds::Dosing, m_sink, m_loaderUi))
        return;
    // This is reached when the project has no dosing plan or loading it left no points. The user
    // is told before any save dialog opens.
    if (model::DosingPoints.empty()) {
        m_sink.inform(editing::kNoDosingMessage);
        return;
    }
    const auto path = chooseFile("Export a new dosing file (*.txt)|*.txt", "Export a new dosing file", "dosing");
    // As in the other exporters, loadForExport is called once the file is chosen, and a failure
    // queues nothing.
    if (!path || !editing::loadForExport(editing::ExportNeeds::Dosing, m_sink, m_loaderUi)) return;
    WaitCursor wait;
    m_pending.push_back({*path, editing::exportDosingText(editing::liveExportSource())});
}

} // namespace corvane::ui
