#pragma once
// Where a window of a designed outer size goes on a screen: within the
// screen's available area (its taskbars and panels left out), centred, never
// smaller than the window's minimum and never with its top-left corner (its
// menus) off the area. And the means by which every window opens where it
// belongs and fits a small screen: each time the program shows it it is
// centred on the window that owns it (or on the screen) and then moved only
// as far as the available area needs, while a window the window system shows
// again (restored from minimised) stays where the user put it; and a window
// whose content is larger than some screens shows that content in a scroll
// area.
#include <QMargins>
#include <QRect>
#include <QScrollArea>
#include <QSize>

class QWidget;

namespace corvane::ui {

// The client geometry (the window without its frame) for a window whose outer
// size is designed as `designedOuter`, on the available area `available`,
// with frame margins `frame` and the smallest client size `minimumClient`.
QRect fitWindowToScreen(QSize designedOuter, const QRect& available, const QMargins& frame, QSize minimumClient);

// The frame margins to assume before the window system has framed a window
// and no other window of the program has been framed either.
inline QMargins typicalWindowFrame() { return {8, 31, 8, 8}; }

// The frame margins the window system reports for the top-level `window`:
// null while it has not framed it (not shown yet, or no frame reported yet).
QMargins reportedWindowFrame(const QWidget* window);

// The frame margins to place the top-level `window` by: its own as reported;
// before the window system has framed it, the largest of the frames reported
// for the program's other shown windows (one window manager frames them
// alike); typicalWindowFrame() when none has been framed yet.
QMargins assumedWindowFrame(const QWidget* window);

// Puts the client area (the window without its frame) of the top-level
// `window` at `client`, before and after the window system has made the
// window alike: the frame then lies around `client`. (A move() of a window
// the system has made but not framed yet would place the client where the
// frame was meant to be, and the title bar above it.)
void placeClient(QWidget* window, const QRect& client);

// The client geometry for a window now at client geometry `client` with frame
// margins `frame` on the available area `available`: no larger than the area
// allows (but never below `minimumClient`), keeping its centre when it is made
// smaller, and moved into the area when it reaches outside it.
QRect keepClientOnScreen(const QRect& client, const QRect& available, const QMargins& frame, QSize minimumClient);

// What a window is centred on when it is shown. The windows the main window
// owns open centred on it.
enum class WindowPlace {
    Owner,  // the window that owns it (its parent's window)
    Screen, // the available area of its screen
};

// What `window` is centred on at `place`: the window that owns it as far as
// that is shown (a hidden owner stands for the shown window that owns it);
// nullptr for the screen (Screen, and a window without a shown owner).
const QWidget* placeOwner(const QWidget* window, WindowPlace place);

// The client geometry of a window of client size `clientSize` with frame
// margins `frame` whose frame is centred on `centre`.
QRect centredClient(QSize clientSize, const QMargins& frame, QPoint centre);

// Opens `window` (a top-level window) centred at `place` each time the
// program shows it, its frame by the frame the window system reports, and
// keeps it within the available area of the screen it is shown on, moved only
// as far as that area needs: before the window is first framed by
// assumedWindowFrame(), and once more when the frame is reported if it
// differs. A show by the window system (a restore from minimised, a map
// again) leaves the window where it stands, moved only into that area. With
// `openAtSizeHint` the window opens the first time at its size hint (the
// whole of its content), as far as the screen allows.
void keepOnScreen(QWidget* window, WindowPlace place = WindowPlace::Owner, bool openAtSizeHint = false);

// A scroll area that asks for the whole of its content: the window around it
// opens showing all of the content where the screen has room, and the area
// scrolls where it has not.
class ScreenScrollArea : public QScrollArea {
public:
    explicit ScreenScrollArea(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    // A change of the content's size changes what the area asks for.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Lays `window` out as one scroll area (ScreenScrollArea, object name
// "ScrollArea") around a new content widget, which is returned for the
// window's controls and layout, and keeps the window on the screen, opening at
// the content's size centred at `place`.
QWidget* scrolledContent(QWidget* window, WindowPlace place = WindowPlace::Owner);

} // namespace corvane::ui
