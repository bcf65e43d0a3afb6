// Keeping a shown window on the available area of its screen: no larger than
// the area (but never below the window's minimum), its centre kept when it is
// made smaller, moved into the area with its title bar first. And where a
// window opens each time it is shown: centred on the window that owns it (a
// hidden owner standing for the shown window that owns it) or on the screen,
// moved only as far as the available area needs.
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPoint>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>
#include <memory>

#include <gtest/gtest.h>

#include "ui/main/TestApp.h"
#include "ui/platform/WindowPlacement.h"

namespace {

// Counts the spontaneous show events of a widget.
class ShowCounter : public QObject {
public:
    ShowCounter(QWidget* widget, int& count) : m_count(count) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && event->spontaneous()) ++m_count;
        return false;
    }

private:
    int& m_count;
};

struct KeepCase {
    const char* name;
    QRect client;
    QSize minimum;
    QRect kept;
};

TEST(KeepClientOnScreen, ShrinksAndMovesTheWindowIntoTheAvailableArea) {
    // 1366 x 768 with a panel of 28 pixels at the top; a frame of 8 + 8 by 31 + 8.
    const QRect available(0, 28, 1366, 740);
    const QMargins frame(8, 31, 8, 8);
    const KeepCase cases[] = {
        {"fits", QRect(100, 100, 600, 400), QSize(100, 100), QRect(100, 100, 600, 400)},
        // 1127 high: 701 high, moved up until its frame meets the area's bottom.
        {"too tall", QRect(200, 59, 1034, 1127), QSize(100, 100), QRect(200, 59, 1034, 701)},
        {"off the right", QRect(1000, 100, 600, 400), QSize(100, 100), QRect(758, 100, 600, 400)},
        // A minimum larger than the area: the minimum, its title bar on the area.
        {"minimum too large", QRect(0, 0, 1500, 900), QSize(1400, 800), QRect(8, 59, 1400, 800)},
    };
    for (const KeepCase& c : cases)
        EXPECT_EQ(corvane::ui::keepClientOnScreen(c.client, available, frame, c.minimum), c.kept) << c.name;
}

struct PlaceCase {
    const char* name;
    QRect owner; // the owner's client geometry
    corvane::ui::WindowPlace place;
    QSize size;
    QRect opened; // the window's client geometry when shown
};

// On the offscreen platform: a screen of 800 x 800, a frame of 2 pixels on
// every side of every window.
TEST(KeepOnScreen, OpensCentredOnItsOwnerOrTheScreenMovedOnlyIntoTheArea) {
    corvane::testing::qtApp();
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
    using corvane::ui::WindowPlace;
    const PlaceCase cases[] = {
        // The centres of the two frames, and so of the two clients, coincide.
        {"on its owner", QRect(100, 100, 400, 300), WindowPlace::Owner, QSize(200, 100), QRect(200, 200, 200, 100)},
        // Centred, its frame would reach 12 pixels past the right edge.
        {"moved in at the right", QRect(560, 400, 200, 150), WindowPlace::Owner, QSize(300, 200),
         QRect(498, 375, 300, 200)},
        {"on the screen", QRect(100, 100, 400, 300), WindowPlace::Screen, QSize(200, 100), QRect(300, 350, 200, 100)},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget owner;
        owner.setGeometry(c.owner);
        owner.show();
        QWidget window(&owner, Qt::Window);
        corvane::ui::keepOnScreen(&window, c.place);
        window.resize(c.size);
        window.show();
        EXPECT_EQ(window.geometry(), c.opened);
    }

    // A hidden owner stands for the window that owns it; at its next showing
    // the window opens centred again, where its owner is then.
    QWidget main;
    main.setGeometry(100, 100, 400, 300);
    main.show();
    QWidget hiddenTool(&main, Qt::Window);
    QWidget window(&hiddenTool, Qt::Window);
    corvane::ui::keepOnScreen(&window);
    window.resize(200, 100);
    window.show();
    EXPECT_EQ(window.geometry(), QRect(200, 200, 200, 100));
    window.move(0, 0);
    window.hide();
    main.setGeometry(200, 150, 400, 300);
    window.show();
    EXPECT_EQ(window.geometry(), QRect(300, 250, 200, 100));
}

struct RestoreCase {
    const char* name;
    QPoint movedTo;  // where the user moved the window's frame
    QRect restored;  // its client geometry after the restore
};

// A window the user moved stays there when it is restored from minimised
// (a show by the window system, not the program), moved only as far as the
// available area needs; the program's next show after a hide centres it
// again.
TEST(KeepOnScreen, ARestoredWindowKeepsWhereTheUserPutIt) {
    corvane::testing::qtApp();
    const RestoreCase cases[] = {
        // (A move places the frame; the client lies within its 2 pixels.)
        {"on the screen", QPoint(40, 500), QRect(42, 502, 200, 100)},
        // Its frame reaching 52 pixels past the right edge: moved in that far.
        {"partly off the screen", QPoint(650, 300), QRect(598, 302, 200, 100)},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget owner;
        owner.setGeometry(100, 100, 400, 300);
        owner.show();
        QWidget window(&owner, Qt::Window);
        corvane::ui::keepOnScreen(&window);
        window.resize(200, 100);
        window.show();
        QCoreApplication::processEvents();
        ASSERT_EQ(window.geometry(), QRect(200, 200, 200, 100));
        window.move(c.movedTo);
        QCoreApplication::processEvents();
        ASSERT_EQ(window.pos(), c.movedTo);

        // Minimised and restored: the restore shows the window spontaneously.
        int spontaneousShows = 0;
        ShowCounter counter(&window, spontaneousShows);
        window.showMinimized();
        QCoreApplication::processEvents();
        ASSERT_TRUE(window.isMinimized());
        window.showNormal();
        QCoreApplication::processEvents();
        ASSERT_FALSE(window.isMinimized());
        ASSERT_EQ(spontaneousShows, 1);
        EXPECT_EQ(window.geometry(), c.restored);

        window.hide();
        window.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(window.geometry(), QRect(200, 200, 200, 100));
    }
}

} // namespace
