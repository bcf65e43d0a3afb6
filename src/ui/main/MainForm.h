#pragma once
// The main window.
#include <QMainWindow>

namespace corvane::ui {

class TCV_MainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TCV_MainForm(QWidget* parent = nullptr);
};

} // namespace corvane::ui
