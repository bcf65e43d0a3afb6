// The main window's side of stochastic series: the "Run stochastic" button
// and the "What to plot Stochastic" item open the windows the program gives,
// and the run guard every run command of another window goes through.
#include <QAction>
#include <QApplication>
#include <QPushButton>

#include "ui/main/MainForm.h"

namespace corvane::ui {

void TCV_MainForm::setStochasticWindows(std::function<void()> showRunWindow, std::function<void()> showWhatToPlot) {
    m_showRunStochastic = std::move(showRunWindow);
    m_showWhatToPlotStochastic = std::move(showWhatToPlot);
    connect(RunStochasticBitBtn, &QPushButton::clicked, this, &TCV_MainForm::RunStochasticBitBtnClick,
            Qt::UniqueConnection);
    connect(Stochastic1, &QAction::triggered, this, &TCV_MainForm::Stochastic1Click, Qt::UniqueConnection);
    RunStochasticBitBtn->setEnabled(static_cast<bool>(m_showRunStochastic));
    if (m_showWhatToPlotStochastic)
        m_builtCommands.insert(Stochastic1);
    else
        m_builtCommands.erase(Stochastic1);
    setCommandEnabled(Stochastic1, true);
}

void TCV_MainForm::RunStochasticBitBtnClick() {
    if (!m_showRunStochastic) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_showRunStochastic();
    QApplication::restoreOverrideCursor();
}

void TCV_MainForm::Stochastic1Click() {
    if (m_showWhatToPlotStochastic) m_showWhatToPlotStochastic();
}

} // namespace corvane::ui
