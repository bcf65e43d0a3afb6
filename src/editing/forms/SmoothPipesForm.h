#pragma once
// "Smooth pipe profiles": two pipes picked on the flow-path profile, and
// every pipe between them put on the straight line between their inverts.
#include <QDialog>

class QLabel;
class QPushButton;

namespace corvane::ui {

class TCV_MainForm;

class TCV_SmoothPipesForm : public QDialog {
    Q_OBJECT
public:
    // Takes the main window's profile picks while SmoothMode is armed.
    explicit TCV_SmoothPipesForm(TCV_MainForm* main);
    ~TCV_SmoothPipesForm() override;

    QLabel* Label1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* UpSmoothLabel = nullptr;
    QLabel* DwSmoothLabel = nullptr;
    QPushButton* ResetSelectionBitBtn = nullptr;
    QPushButton* SmoothSlopeBitBtn = nullptr;

    void FormShow();
    void FormClose();
    void ResetSelectionBitBtnClick();
    void SmoothSlopeBitBtnClick(const QObject* Sender);
    // A pipe-wall point of the profile: the upstream pick first, then the downstream one.
    void pickPosition(int flowPathPosition);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TCV_MainForm* m_main;
};

extern TCV_SmoothPipesForm* CV_SmoothPipesForm;

} // namespace corvane::ui
