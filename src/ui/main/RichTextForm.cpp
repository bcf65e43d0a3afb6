#include "ui/main/RichTextForm.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/TextLines.h"
#include "model/Globals.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_RichTextForm* CV_RichTextForm = nullptr;

TCV_RichTextForm::TCV_RichTextForm(QWidget* parent) : QDialog(parent), m_defaultSink(this), m_sink(&m_defaultSink) {
    setObjectName(QStringLiteral("CV_RichTextForm"));
    setWindowTitle(QStringLiteral("Error log"));
    keepOnScreen(this);
    resize(800, 600);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    File1 = MainMenu1->addMenu(QStringLiteral("File"));
    File1->setObjectName(QStringLiteral("File1"));

    auto item = [this](QAction*& action, const char* name, const QString& caption) {
        action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        File1->addAction(action);
    };
    auto separator = [this](QAction*& action, const char* name) {
        action = File1->addSeparator();
        action->setObjectName(QString::fromLatin1(name));
    };
    item(Open1, "Open1", QStringLiteral("Open"));
    separator(N1, "N1");
    item(Save1, "Save1", QStringLiteral("Save"));
    item(Saveas1, "Saveas1", QStringLiteral("Save as"));
    item(Saveandclose1, "Saveandclose1", QStringLiteral("Save and close"));
    separator(N2, "N2");
    item(Cancel1, "Cancel1", QStringLiteral("Cancel"));

    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(RichEdit1);

    connect(Open1, &QAction::triggered, this, &TCV_RichTextForm::Open1Click);
    connect(Save1, &QAction::triggered, this, &TCV_RichTextForm::Save1Click);
    // "Save as" has no command: choosing it does nothing.
    connect(Saveandclose1, &QAction::triggered, this, &TCV_RichTextForm::Saveandclose1Click);
    connect(Cancel1, &QAction::triggered, this, &TCV_RichTextForm::Cancel1Click);
}

void TCV_RichTextForm::setMessageSink(base::MessageSink* sink) { m_sink = sink ? sink : &m_defaultSink; }

void TCV_RichTextForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window restored from a minimised state is not shown anew.
    if (!event->spontaneous()) FormShow();
}

void TCV_RichTextForm::FormShow() {
    // Without a file name the window keeps what it showed last.
    if (!model::ShownTextFile.empty()) loadFile(model::ShownTextFile);
}

bool TCV_RichTextForm::loadFile(const std::string& path) {
    std::string text;
    try {
        text = base::decodeTextFile(base::readWholeFile(path));
    } catch (const std::exception& e) {
        m_sink->error(e.what());
        return false;
    }
    // The box holds LF line ends, cut by the rule every text the program reads
    // is cut by; a file written with CR LF gets them back on saving.
    m_crlf = text.find("\r\n") != std::string::npos;
    RichEdit1->setPlainText(toQ(base::normalisedLineEnds(text)));
    RichEdit1->document()->setModified(false);
    setWindowTitle(toQ(path));
    return true;
}

void TCV_RichTextForm::Open1Click() {
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), toQ(model::ShownTextFile));
    if (chosen.isEmpty()) return;
    openChosenFile(fromQ(chosen));
}

void TCV_RichTextForm::openChosenFile(const std::string& path) {
    // The name is taken before the file is read, so after a failed read it
    // names the chosen file while the box still shows the previous text.
    model::ShownTextFile = path;
    loadFile(path);
}

void TCV_RichTextForm::Save1Click() { saveIfModified(); }

bool TCV_RichTextForm::saveIfModified() {
    if (!RichEdit1->document()->isModified()) return true;
    std::string text = fromQ(RichEdit1->toPlainText());
    if (m_crlf) {
        std::string withCr;
        withCr.reserve(text.size() + text.size() / 32);
        for (char c : text) {
            if (c == '\n') withCr.push_back('\r');
            withCr.push_back(c);
        }
        text.swap(withCr);
    }
    try {
        base::writeFileAtomic(model::ShownTextFile, text, base::LinkAtName::Follow);
    } catch (const std::exception& e) {
        m_sink->error(e.what());
        return false;
    }
    RichEdit1->document()->setModified(false);
    return true;
}

void TCV_RichTextForm::Saveandclose1Click() {
    // A failed save keeps the window open, so the edits are not lost with it.
    if (saveIfModified()) close();
}

void TCV_RichTextForm::Cancel1Click() { close(); }

} // namespace corvane::ui
