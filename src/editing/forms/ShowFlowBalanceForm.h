#pragma once
// The flow-balance window: one read-only memo filling the window, holding the
// water balance report of the last run or the check of the flow divisions,
// by FlowBalanceMode when the window is shown. The check draws the groups in
// error on the main window's MarkPipesSeries; closing the window removes them.
// In mode 2 (after a restriction conversion) a check without errors closes the
// window after one second.
#include <QDialog>

class QPlainTextEdit;
class QTimer;

namespace corvane::ui {

class TCV_MainForm;

class TCV_ShowFlowBalanceForm : public QDialog {
    Q_OBJECT
public:
    // `mainForm` (the owner, centred on) must outlive the window.
    explicit TCV_ShowFlowBalanceForm(TCV_MainForm* mainForm);

    QPlainTextEdit* Memo1 = nullptr;
    QTimer* Timer1 = nullptr; // 1000 ms, off until a check in mode 2 finds no error

    // Shows the window without blocking, centred on the main window; the text
    // is built only when the window was hidden.
    void showModeless();

    void FormShow();
    void NewShowFlowBalance(const QObject* Sender);
    void FlowDivisionValid();
    void Timer1Timer();
    void FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TCV_MainForm* m_mainForm;
};

// The one instance, created at start-up.
extern TCV_ShowFlowBalanceForm* CV_ShowFlowBalanceForm;

// Sets the restriction conversion's closing check: FlowBalanceMode := 2, then
// the main window's "Check validity of flow divisions". `mainForm` must
// outlive the hook (clear it with conversionHooks().checkFlowDivisions = nullptr).
void setFlowDivisionCheckHook(TCV_MainForm* mainForm);

} // namespace corvane::ui
