#include "ui/platform/QtMessageSink.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/platform/WindowPlacement.h"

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

// The width of the scrolled form's text column at least: that of a message
// box, which wraps its text within at most half the screen and 500 pixels.
constexpr int kBoxTextWidth = 500;

QScreen* screenOf(const QWidget* parent) {
    QScreen* screen = parent ? parent->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

// A message box of the message: its icon, title, text and buttons.
struct BoxContent {
    base::MsgKind kind;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
};

void fill(QMessageBox& box, const BoxContent& c) {
    switch (c.kind) {
    case base::MsgKind::Information: box.setIcon(QMessageBox::Information); break;
    case base::MsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case base::MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
    case base::MsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    box.setWindowTitle(QStringLiteral("Corvane"));
    box.setText(c.text);
    box.setStandardButtons(c.buttons);
    if (c.defaultButton != QMessageBox::NoButton) box.setDefaultButton(c.defaultButton);
}

// Whether the message box of `content` over `parent`, as it will show
// itself, is taller than the available area of `screen`, its frame included.
// The box fixes its size to the whole of its text when it is shown, wrapped
// at the width it then takes less its icon and margins: so a box of the
// same content is laid out here as it will be, shown without appearing on
// the screen, and its size taken. That box is only measured: a box shown and
// hidden again is no longer placed over its parent when it is shown next
// (its native window keeps the place the window system would choose), so
// the box the user sees is a fresh one.
bool tallerThanTheScreen(QWidget* parent, const BoxContent& content, const QScreen* screen) {
    if (!screen) return false;
    QMessageBox box(parent);
    fill(box, content);
    box.setAttribute(Qt::WA_DontShowOnScreen, true);
    box.show();
    const int height = box.height();
    box.hide();
    const QMargins frame = assumedWindowFrame(&box);
    return height + frame.top() + frame.bottom() > screen->availableGeometry().height();
}

QStyle::StandardPixmap iconOf(base::MsgKind kind) {
    switch (kind) {
    case base::MsgKind::Information: return QStyle::SP_MessageBoxInformation;
    case base::MsgKind::Warning: return QStyle::SP_MessageBoxWarning;
    case base::MsgKind::Error: return QStyle::SP_MessageBoxCritical;
    case base::MsgKind::Confirmation: return QStyle::SP_MessageBoxQuestion;
    }
    return QStyle::SP_MessageBoxInformation;
}

// A message too long for a message box: its first line as the box's text,
// the lines after it (a list of files, say) in a scrolled list under it, and
// the buttons below, the whole within the screen's available area. The
// words are the message's own; only the list scrolls.
QMessageBox::StandardButton scrolledMessage(QWidget* parent, base::MsgKind kind, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ScrolledMessageBox"));
    dialog.setWindowTitle(QStringLiteral("Corvane"));
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    const QString lead = end < 0 ? QString() : text.left(end);
    const QString rest = end < 0 ? text : text.mid(end + 1);

    auto* icon = new QLabel(&dialog);
    const int iconSize = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
    icon->setPixmap(dialog.style()->standardIcon(iconOf(kind), nullptr, &dialog).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    auto* leadLabel = new QLabel(lead, &dialog);
    leadLabel->setObjectName(QStringLiteral("MessageText"));
    leadLabel->setWordWrap(true);
    leadLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    leadLabel->setVisible(!lead.isEmpty());
    auto* list = new QPlainTextEdit(rest, &dialog);
    list->setObjectName(QStringLiteral("MessageList"));
    list->setReadOnly(true);
    // One file or item to a line; a paragraph without lines wraps.
    list->setLineWrapMode(end < 0 ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    auto* box = new QDialogButtonBox(QDialogButtonBox::StandardButtons(int(buttons)), &dialog);
    box->setObjectName(QStringLiteral("MessageButtons"));
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    QObject::connect(box, &QDialogButtonBox::clicked, &dialog, [&](QAbstractButton* b) {
        answer = QMessageBox::StandardButton(int(box->standardButton(b)));
        dialog.accept();
    });
    if (defaultButton != QMessageBox::NoButton)
        if (QPushButton* b = box->button(QDialogButtonBox::StandardButton(int(defaultButton)))) b->setDefault(true);

    auto* column = new QVBoxLayout;
    column->addWidget(leadLabel);
    column->addWidget(list, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(column, 1);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(row, 1);
    layout->addWidget(box);

    // As large as the whole list where the screen has room; keepOnScreen
    // makes it no larger than the screen's available area and puts it there.
    const QFontMetrics fm(list->font());
    int widest = 0;
    const QStringList lines = rest.split(QLatin1Char('\n'));
    for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
    const int width = std::clamp(widest + iconSize + 80, kBoxTextWidth + iconSize, 1000);
    const int listHeight = (end < 0 ? fm.boundingRect(QRect(0, 0, width - iconSize - 80, 1 << 24),
                                                      Qt::TextWordWrap, rest)
                                          .height()
                                    : int(lines.size()) * fm.lineSpacing()) +
                           fm.lineSpacing() * 2;
    dialog.resize(width, leadLabel->heightForWidth(width - iconSize - 40) + listHeight + box->sizeHint().height() + 60);
    keepOnScreen(&dialog);
    if (dialog.exec() != QDialog::Accepted) return QMessageBox::NoButton;
    return answer;
}

} // namespace

base::MsgButton QtMessageSink::message(base::MsgKind kind, const std::string& text, unsigned buttons,
                                       base::MsgButton defaultButton) {
    QMessageBox::StandardButtons qtButtons;
    for (const auto& b : kButtons)
        if (buttons & b.ours) qtButtons |= b.qt;
    if (!qtButtons) qtButtons = QMessageBox::Ok;
    QMessageBox::StandardButton qtDefault = QMessageBox::NoButton;
    for (const auto& b : kButtons)
        if (defaultButton == b.ours) qtDefault = b.qt;
    const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));

    const BoxContent content{kind, shown, qtButtons, qtDefault};
    int answer = QMessageBox::NoButton;
    if (tallerThanTheScreen(m_parent, content, screenOf(m_parent))) {
        answer = scrolledMessage(m_parent, kind, shown, qtButtons, qtDefault);
    } else {
        // Placed over its parent (centred on it) by the box itself as it shows.
        QMessageBox box(m_parent);
        fill(box, content);
        answer = box.exec();
    }
    for (const auto& b : kButtons)
        if (answer == b.qt) return b.ours;
    return (buttons & base::kMbCancel) ? base::kMbCancel : base::kMbOk;
}

} // namespace corvane::ui
