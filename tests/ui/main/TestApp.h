#pragma once
// The one QApplication of the window tests, shared by every test file.
#include <QApplication>
#include <QScreen>
#include <QWidget>

#include "support/PrivateQtSettings.h"
#include "ui/platform/CarbonStyle.h"

namespace corvane::testing {

inline QApplication& qtApp() {
    static int argc = 1;
    static char arg0[] = "test_ui_main";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = [] {
        usePrivateQtSettings();
        auto* created = new QApplication(argc, argv);
        corvane::ui::applyCarbonStyle(*created);
        return created;
    }();
    return *app;
}

// The largest client size a shown window may take on its screen: the
// available area without the window's frame.
inline QSize clientRoom(const QWidget* window) {
    return window->screen()->availableGeometry().size() - (window->frameGeometry().size() - window->size());
}

} // namespace corvane::testing
