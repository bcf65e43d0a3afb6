#pragma once
// The hourglass while a command works, the default cursor again when the
// scope ends, however it ends.
#include <QApplication>

namespace corvane::ui {

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace corvane::ui
