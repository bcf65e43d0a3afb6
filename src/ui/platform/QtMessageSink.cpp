#include "ui/platform/QtMessageSink.h"

#include <QMessageBox>

namespace corvane::ui {

namespace {

struct ButtonMap {
    base::MsgButton ours;
    QMessageBox::StandardButton qt;
};
constexpr ButtonMap kButtons[] = {
    {base::kMbOk, QMessageBox::Ok},       {base::kMbCancel, QMessageBox::Cancel},
    {base::kMbYes, QMessageBox::Yes},     {base::kMbNo, QMessageBox::No},
    {base::kMbIgnore, QMessageBox::Ignore}, {base::kMbAbort, QMessageBox::Abort},
    {base::kMbRetry, QMessageBox::Retry},
};

} // namespace

base::MsgButton QtMessageSink::message(base::MsgKind kind, const std::string& text, unsigned buttons,
                                       base::MsgButton defaultButton) {
    QMessageBox box(m_parent);
    switch (kind) {
    case base::MsgKind::Information: box.setIcon(QMessageBox::Information); break;
    case base::MsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case base::MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
    case base::MsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    box.setWindowTitle(QStringLiteral("Corvane"));
    box.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    QMessageBox::StandardButtons qtButtons;
    for (const auto& b : kButtons)
        if (buttons & b.ours) qtButtons |= b.qt;
    if (!qtButtons) qtButtons = QMessageBox::Ok;
    box.setStandardButtons(qtButtons);
    for (const auto& b : kButtons)
        if (defaultButton == b.ours) box.setDefaultButton(b.qt);
    const int answer = box.exec();
    for (const auto& b : kButtons)
        if (answer == b.qt) return b.ours;
    return (buttons & base::kMbCancel) ? base::kMbCancel : base::kMbOk;
}

} // namespace corvane::ui
