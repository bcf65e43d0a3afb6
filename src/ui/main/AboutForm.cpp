/*
 * Shows a small dialog whose one label gives the program version. FormShow sets the label text
 * when a show event is raised by the application itself. Spontaneous show events from the window
 * system leave the text as it was.
 */
#include "ui/main/AboutForm.h"

#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/Numbers.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_AboutForm* CV_AboutForm = nullptr;

QString versionText() {
    // Formats kProgramVersion with formatFixed, passing 3 and the separator that decimalSeparator
    // returns.
    return QString::fromStdString(base::formatFixed(kProgramVersion, 3, base::decimalSeparator()));
}

TCV_AboutForm::TCV_AboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CV_AboutForm"));
    setWindowTitle(QStringLiteral("About this program"));
    keepOnScreen(this);
    Label10 = new QLabel(this);
    Label10->setObjectName(QStringLiteral("Label10"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(Label10);
    // Sets the starting size, 360 by 120 px, before any text is in the label.
    resize(360, 120);
}

void TCV_AboutForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TCV_AboutForm::FormShow() { Label10->setText(QStringLiteral("Curent version: Corvane ") + versionText()); }

} // namespace corvane::ui
