#pragma once
// The text window: one text file in an editable plain-text box, saved back on
// request. The main window shows it for the project's input text files, the
// project builder for its conversion logs. The file it shows is ShownTextFile.
#include <QDialog>
#include <string>

#include "base/MessageSink.h"
#include "ui/platform/QtMessageSink.h"

class QAction;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QShowEvent;

namespace corvane::ui {

class TCV_RichTextForm : public QDialog {
    Q_OBJECT
public:
    explicit TCV_RichTextForm(QWidget* parent = nullptr);

    // Where errors are reported; the default shows message boxes.
    void setMessageSink(base::MessageSink* sink);

    // Controls.
    QMenuBar* MainMenu1 = nullptr;
    QMenu* File1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* Saveas1 = nullptr;
    QAction* Saveandclose1 = nullptr;
    QAction* N2 = nullptr;
    QAction* Cancel1 = nullptr;
    QPlainTextEdit* RichEdit1 = nullptr;

    // Handlers.
    void FormShow();
    void Open1Click();
    void Save1Click();
    void Saveandclose1Click();
    void Cancel1Click();

    // The part of "Open" after the file dialog: the chosen file becomes
    // ShownTextFile, then it is loaded.
    void openChosenFile(const std::string& path);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Loads a file into the box and sets the caption; on failure reports it and
    // leaves box and caption as they were.
    bool loadFile(const std::string& path);
    // Writes the text to ShownTextFile when it was modified; false when the
    // write failed (reported).
    bool saveIfModified();

    QtMessageSink m_defaultSink;
    base::MessageSink* m_sink;
    bool m_crlf = false; // the file loaded last ended its lines with CR LF
};

// The one instance, created at start-up.
extern TCV_RichTextForm* CV_RichTextForm;

} // namespace corvane::ui
