#pragma once
// "Some help on distributions": a small window with two notes on the
// log-normal and the linear distribution.
#include <QDialog>

class QLabel;
class QPushButton;

namespace corvane::ui {

class TCV_HelpOnDistributionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TCV_HelpOnDistributionsForm(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr; // the heading
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* BitBtn1 = nullptr;

    void BitBtn1Click();
};

// The one instance, created at start-up.
extern TCV_HelpOnDistributionsForm* CV_HelpOnDistributionsForm;

} // namespace corvane::ui
