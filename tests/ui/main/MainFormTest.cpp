#include <QApplication>
#include <QPixmap>

#include <gtest/gtest.h>

#include "ui/main/MainForm.h"
#include "ui/platform/CarbonStyle.h"

namespace {

int g_argc = 1;
char g_arg0[] = "test_ui_main";
char* g_argv[] = {g_arg0, nullptr};

QApplication& app() {
    static QApplication* a = [] {
        auto* created = new QApplication(g_argc, g_argv);
        corvane::ui::applyCarbonStyle(*created);
        return created;
    }();
    return *a;
}

TEST(MainForm, ShowsWithTitleAndSize) {
    app();
    corvane::ui::TCV_MainForm form;
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Corvane"));
    const QPixmap shot = form.grab();
    EXPECT_EQ(shot.width(), 1510);
    EXPECT_EQ(shot.height(), 930);
}

} // namespace
