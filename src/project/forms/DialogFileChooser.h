#pragma once
// The file dialogs of the program's windows behind the FileChooser interface.
// A dialog opens in the folder its request names, else in the open project's
// folder, else in the folder a dialog was last accepted in, and proposes the
// file its request names or none (never the file chosen last in another
// dialog); a completion list that a typed name opened is closed with the
// dialog.
#include <QString>
#include <optional>
#include <string>

#include "project/forms/BuildInputForm.h"

class QFileDialog;
class QWidget;

namespace corvane::ui {

class DialogFileChooser : public FileChooser {
public:
    // Runs `open` and `save` when given (dialogs the window owns), else a
    // dialog of its own on `parent` each time.
    explicit DialogFileChooser(QWidget* parent, QFileDialog* open = nullptr, QFileDialog* save = nullptr);

    std::optional<std::string> chooseFileToOpen(const project::FileDialogRequest& request) override;
    std::optional<std::string> chooseFileToSave(const project::FileDialogRequest& request) override;

    // The folder a dialog for `request` opens in (empty: the platform's choice).
    static QString startFolder(const project::FileDialogRequest& request);
    // Closes the completion lists of a dialog's name field.
    static void closeCompletions(QFileDialog& dialog);

private:
    std::optional<std::string> run(QFileDialog& dialog, const project::FileDialogRequest& request);

    QWidget* m_parent;
    QFileDialog* m_open;
    QFileDialog* m_save;
};

} // namespace corvane::ui
