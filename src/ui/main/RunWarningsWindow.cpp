/*
 * Builds a non-modal window that lists the warnings of one run. The constructor lays out a count
 * label, a read-only text box and Copy and Close buttons. showWarnings fills the label and the box
 * from the list through listText and brings the window up, or clears both and closes the window
 * when the list is empty. Copy puts whatever the box holds on the clipboard, which is the joined
 * list.
 */
#include "ui/main/RunWarningsWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/platform/QtText.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

RunWarningsWindow::RunWarningsWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RunWarningsWindow"));
    setWindowTitle(QStringLiteral("Warnings of the run"));
    setModal(false);
    // Shown at the end of a run without taking the keyboard from the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    keepOnScreen(this);
    resize(760, 320);

    CountLabel = new QLabel(this);
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    WarningsText = new QPlainTextEdit(this);
    WarningsText->setObjectName(QStringLiteral("WarningsText"));
    WarningsText->setReadOnly(true);
    // Text stays selectable by mouse and keyboard, so single warnings can still be copied by hand.
    WarningsText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    WarningsText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    CopyBitBtn = new QPushButton(QStringLiteral("Copy"), this);
    CopyBitBtn->setObjectName(QStringLiteral("CopyBitBtn"));
    CloseBitBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBitBtn->setObjectName(QStringLiteral("CloseBitBtn"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CountLabel);
    layout->addWidget(WarningsText, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CopyBitBtn);
    buttons->addWidget(CloseBitBtn);
    layout->addLayout(buttons);

    connect(CopyBitBtn, &QPushButton::clicked, this, &RunWarningsWindow::CopyBitBtnClick);
    connect(CloseBitBtn, &QPushButton::clicked, this, &QWidget::close);
}

// A line end goes before each warning except the first, so the text has no trailing line end. For
// example {"a", "b"} gives "a\nb", and an empty list gives an empty string.
std::string RunWarningsWindow::listText(const std::vector<std::string>& warnings) {
    std::string text;
    for (const std::string& w : warnings) {
        if (!text.empty()) text += '\n';
        text += w;
    }
    return text;
}

void RunWarningsWindow::showWarnings(const std::vector<std::string>& warnings) {
    // Both controls are emptied before closing, so reopening the window by other means shows
    // nothing from the earlier run.
    if (warnings.empty()) {
        WarningsText->clear();
        CountLabel->clear();
        close();
        return;
    }
    // Exactly one warning takes the singular caption. Any other count is filled in, so 3 gives
    // "The run gave 3 warnings:".
    CountLabel->setText(warnings.size() == 1 ? QStringLiteral("The run gave 1 warning:")
                                             : QStringLiteral("The run gave %1 warnings:").arg(warnings.size()));
    WarningsText->setPlainText(toQ(listText(warnings)));
    // raise brings an already open window in front of others. Because of WA_ShowWithoutActivating,
    // it still does not take the keyboard.
    show();
    raise();
}

void RunWarningsWindow::CopyBitBtnClick() {
    // Copying is skipped when the application has no clipboard.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(WarningsText->toPlainText());
}

} // namespace corvane::ui
