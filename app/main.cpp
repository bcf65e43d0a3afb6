// The desktop program: style, title, the windows, the message loop.
#include <QApplication>

#include "ui/main/MainForm.h"
#include "ui/platform/CarbonStyle.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    corvane::ui::applyCarbonStyle(app);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvane"));
    corvane::ui::TCV_MainForm mainForm;
    mainForm.show();
    return QApplication::exec();
}
