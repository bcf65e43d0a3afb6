#include "project/forms/DialogFileChooser.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

#include "project/ProjectFiles.h"
#include "ui/platform/QtText.h"

namespace corvane::ui {

namespace {

// The folder a file dialog of the program was last accepted in.
QString g_lastFolder;

// "Description (*.ext)|*.ext" as a Qt name filter: the description, which
// already names the pattern.
QString qtFilter(const std::string& filter) { return toQ(filter.substr(0, filter.find('|'))); }

} // namespace

DialogFileChooser::DialogFileChooser(QWidget* parent, QFileDialog* open, QFileDialog* save)
    : m_parent(parent), m_open(open), m_save(save) {}

std::optional<std::string> DialogFileChooser::chooseFileToOpen(const project::FileDialogRequest& r) {
    const auto mode = r.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile;
    if (!m_open) {
        QFileDialog own(m_parent);
        own.setFileMode(mode);
        own.setAcceptMode(QFileDialog::AcceptOpen);
        return run(own, r);
    }
    m_open->setFileMode(mode);
    m_open->setAcceptMode(QFileDialog::AcceptOpen);
    return run(*m_open, r);
}

std::optional<std::string> DialogFileChooser::chooseFileToSave(const project::FileDialogRequest& r) {
    if (!m_save) {
        QFileDialog own(m_parent);
        own.setFileMode(QFileDialog::AnyFile);
        own.setAcceptMode(QFileDialog::AcceptSave);
        own.setOption(QFileDialog::DontConfirmOverwrite, !r.confirmOverwrite);
        return run(own, r);
    }
    m_save->setFileMode(QFileDialog::AnyFile);
    m_save->setAcceptMode(QFileDialog::AcceptSave);
    m_save->setOption(QFileDialog::DontConfirmOverwrite, !r.confirmOverwrite);
    return run(*m_save, r);
}

QString DialogFileChooser::startFolder(const project::FileDialogRequest& r) {
    for (const QString& folder : {toQ(r.folder), toQ(project::folderOfPath(project::currentProjectFile()))})
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    return g_lastFolder;
}

void DialogFileChooser::closeCompletions(QFileDialog& dialog) {
    for (QCompleter* c : dialog.findChildren<QCompleter*>())
        if (c->popup()) c->popup()->hide();
}

std::optional<std::string> DialogFileChooser::run(QFileDialog& d, const project::FileDialogRequest& r) {
    d.setWindowTitle(toQ(r.title));
    d.setNameFilter(qtFilter(r.filter));
    const QString folder = startFolder(r);
    if (!folder.isEmpty()) d.setDirectory(folder);
    // Each dialog proposes the file its request names, the stored file of its
    // own kind, or none: a dialog the window keeps would otherwise still show
    // the file chosen last for another kind (the link file in the flow
    // dialog), since selecting an empty name leaves the name field as it is.
    if (r.fileName.empty()) {
        for (const QString& view : {QStringLiteral("listView"), QStringLiteral("treeView")})
            if (auto* v = d.findChild<QAbstractItemView*>(view)) v->clearSelection();
        if (auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->clear();
    } else {
        d.selectFile(toQ(r.fileName));
    }
    // A completion list is a window of its own: left open after the dialog it
    // would take the next click.
    const auto closeOnAccept = QObject::connect(&d, &QDialog::accepted, &d, [&d] { closeCompletions(d); });
    const bool accepted = d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty();
    QObject::disconnect(closeOnAccept);
    closeCompletions(d);
    if (!accepted) return std::nullopt;
    const QString chosen = d.selectedFiles().front();
    g_lastFolder = QFileInfo(chosen).absolutePath();
    return fromQ(chosen);
}

} // namespace corvane::ui
