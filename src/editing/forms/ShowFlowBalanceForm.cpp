/*
 * Shows a non-modal, read-only text window whose content is chosen each time it is shown by
 * editing::FlowBalanceMode: mode 0 builds the water balance report, and modes 1 and 2 run the
 * flow-division check. The check also draws its arrows on the main window's MarkPipesSeries. In
 * mode 2, a check without errors starts Timer1, whose first tick closes the window. Closing always
 * stops the timer and clears those arrows. setFlowDivisionCheckHook installs the conversion hook
 * that sets mode 2 and then asks the main window for the check.
 */
#include "editing/forms/ShowFlowBalanceForm.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "base/Numbers.h"
#include "editing/FlowDivisions.h"
#include "project/ConversionHooks.h"
#include "ui/main/MainForm.h"
#include "ui/platform/ChartSeries.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_ShowFlowBalanceForm* CV_ShowFlowBalanceForm = nullptr;

namespace {

// Joins the lines with "\n" between them and none after the last, so an empty vector leaves the
// memo empty.
void setLines(QPlainTextEdit& memo, const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t k = 0; k < lines.size(); ++k) text += (k ? "\n" : "") + lines[k];
    memo.setPlainText(QString::fromStdString(text));
}

} // namespace

// The lambda keeps the raw pointer. The mode is set before the main window's check runs, so a
// check shown under it sees mode 2, which is the only mode in which FlowDivisionValid starts the
// closing timer.
void setFlowDivisionCheckHook(TCV_MainForm* mainForm) {
    project::conversionHooks().checkFlowDivisions = [mainForm] {
        editing::FlowBalanceMode = 2;
        mainForm->CheckFlowDivisionValidBitBtnClick();
    };
}

TCV_ShowFlowBalanceForm::TCV_ShowFlowBalanceForm(TCV_MainForm* mainForm) : QDialog(mainForm), m_mainForm(mainForm) {
    setObjectName(QStringLiteral("CV_ShowFlowBalanceForm"));
    setWindowTitle(QStringLiteral("Flow balance"));
    keepOnScreen(this);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Memo1);
    resize(900, 500);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer1->setSingleShot(false);
    connect(Timer1, &QTimer::timeout, this, &TCV_ShowFlowBalanceForm::Timer1Timer);
}

void TCV_ShowFlowBalanceForm::showModeless() {
    show();
    raise();
    activateWindow();
}

void TCV_ShowFlowBalanceForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example a restore from minimised,
    // and leave the text as it is. Only a show requested by the program rebuilds it.
    if (!event->spontaneous()) FormShow();
}

void TCV_ShowFlowBalanceForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

void TCV_ShowFlowBalanceForm::FormShow() {
    // Any value other than 0, 1 or 2 leaves the memo and title unchanged.
    switch (editing::FlowBalanceMode) {
    case 0: NewShowFlowBalance(this); break;
    case 1:
    case 2: FlowDivisionValid(); break;
    default: break;
    }
}

void TCV_ShowFlowBalanceForm::NewShowFlowBalance(const QObject*) {
    setWindowTitle(QStringLiteral("Flow balance"));
    Memo1->clear();
    setLines(*Memo1, editing::flowBalanceReport(base::decimalSeparator()));
}

void TCV_ShowFlowBalanceForm::FlowDivisionValid() {
    setWindowTitle(QStringLiteral("Flow division errors"));
    ArrowSeries& marks = *m_mainForm->MarkPipesSeries;
    marks.clear();
    Memo1->clear();
    // Line numbers in the report use the locale's decimal separator, as in NewShowFlowBalance.
    const editing::DivisionCheck check = editing::checkFlowDivisionValid(base::decimalSeparator());
    for (const map::MarkItem& a : check.arrows)
        marks.addArrow(a.x0, a.y0, a.x1, a.y1, {},
                       QColor((a.colour >> 16) & 0xff, (a.colour >> 8) & 0xff, a.colour & 0xff));
    setLines(*Memo1, check.lines);
    // Timer1 repeats every 1000 ms, but Timer1Timer stops it on its first tick, so the window
    // closes about one second after a clean check in mode 2.
    if (!check.errorsFound && editing::FlowBalanceMode == 2) Timer1->start();
}

void TCV_ShowFlowBalanceForm::Timer1Timer() {
    // The timer is stopped before close() because it is a repeating timer. closeEvent then runs
    // FormClose, which stops it again harmlessly.
    Timer1->stop();
    close();
}

void TCV_ShowFlowBalanceForm::FormClose() {
    Timer1->stop();
    m_mainForm->MarkPipesSeries->clear();
}

} // namespace corvane::ui
