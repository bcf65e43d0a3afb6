#pragma once
// The About window: the program's version in one line.
#include <QDialog>
#include <QString>

class QLabel;
class QShowEvent;

namespace corvane::ui {

// The program's version, shown with three decimals.
inline constexpr double kProgramVersion = 2.707;

// The version with three decimals and the system's decimal separator ("2.707" or "2,707").
QString versionText();

class TCV_AboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TCV_AboutForm(QWidget* parent = nullptr);

    QLabel* Label10 = nullptr;

    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;
};

// The one instance, created at start-up.
extern TCV_AboutForm* CV_AboutForm;

} // namespace corvane::ui
