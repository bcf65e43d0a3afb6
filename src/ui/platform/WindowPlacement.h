#pragma once
// Where a window of a designed outer size goes on a screen: within the
// screen's available area (its taskbars and panels left out), centred, never
// smaller than the window's minimum and never with its top-left corner (its
// menus) off the area.
#include <QMargins>
#include <QRect>
#include <QSize>

namespace corvane::ui {

// The client geometry (the window without its frame) for a window whose outer
// size is designed as `designedOuter`, on the available area `available`,
// with frame margins `frame` and the smallest client size `minimumClient`.
QRect fitWindowToScreen(QSize designedOuter, const QRect& available, const QMargins& frame, QSize minimumClient);

// The frame margins to assume before the window system has framed a window.
inline QMargins typicalWindowFrame() { return {8, 31, 8, 8}; }

} // namespace corvane::ui
