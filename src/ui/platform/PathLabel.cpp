/*
 * Caps the label's size hints at widths counted in average characters, and draws its text elided
 * in the middle to fit the contents width. The tooltip event shows the whole text only while what
 * is drawn differs from it.
 */
#include "ui/platform/PathLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

namespace corvane::ui {

namespace {
// The widest the label asks for, in average characters.
constexpr int kPreferredCharacters = 40;
// The least it needs to show anything, in average characters.
constexpr int kLeastCharacters = 6;
} // namespace

PathLabel::PathLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

QSize PathLabel::sizeHint() const {
    const QSize whole = QLabel::sizeHint();
    // With an average character of 7 pixels, for example, the hint is at most 280 pixels wide,
    // however long the text is.
    return {std::min(whole.width(), fontMetrics().averageCharWidth() * kPreferredCharacters), whole.height()};
}

QSize PathLabel::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * kLeastCharacters, QLabel::minimumSizeHint().height()};
}

QString PathLabel::shownText() const {
    // Clamping to 0 keeps a negative contents width from reaching elidedText.
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, std::max(0, contentsRect().width()));
}

QString PathLabel::effectiveToolTip() const { return shownText() != text() ? text() : toolTip(); }

void PathLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The elided text is drawn in place of QLabel's own painting, so text() stays whole.
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(),
                          shownText(), foregroundRole());
}

bool PathLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const QString tip = effectiveToolTip();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
        // Returning true stops QLabel from showing its own tooltip; an empty tip hides any tooltip
        // already shown.
        return true;
    }
    return QLabel::event(event);
}

} // namespace corvane::ui
