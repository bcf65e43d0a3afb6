#include "ui/platform/WindowPlacement.h"

#include <algorithm>

namespace corvane::ui {

QRect fitWindowToScreen(QSize designedOuter, const QRect& available, const QMargins& frame, QSize minimumClient) {
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    QSize outer = designedOuter.boundedTo(available.size());
    outer = outer.expandedTo(QSize(minimumClient.width() + frameWidth, minimumClient.height() + frameHeight));
    const int x = available.left() + std::max(0, (available.width() - outer.width()) / 2);
    const int y = available.top() + std::max(0, (available.height() - outer.height()) / 2);
    return {QPoint(x + frame.left(), y + frame.top()), QSize(outer.width() - frameWidth, outer.height() - frameHeight)};
}

} // namespace corvane::ui
