#pragma once
// The one QApplication of the window tests, shared by every test file.
#include <QApplication>

#include "ui/platform/CarbonStyle.h"

namespace corvane::testing {

inline QApplication& qtApp() {
    static int argc = 1;
    static char arg0[] = "test_ui_main";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = [] {
        auto* created = new QApplication(argc, argv);
        corvane::ui::applyCarbonStyle(*created);
        return created;
    }();
    return *app;
}

} // namespace corvane::testing
