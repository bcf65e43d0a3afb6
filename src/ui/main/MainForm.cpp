#include "ui/main/MainForm.h"

namespace corvane::ui {

TCV_MainForm::TCV_MainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("CV_MainForm"));
    setWindowTitle(QStringLiteral("Corvane"));
    resize(1510, 930);
}

} // namespace corvane::ui
