// Keeping a shown window on the available area of its screen: no larger than
// the area (but never below the window's minimum), its centre kept when it is
// made smaller, moved into the area with its title bar first.
#include <QMargins>
#include <QRect>
#include <QSize>

#include <gtest/gtest.h>

#include "ui/platform/WindowPlacement.h"

namespace {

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

} // namespace
