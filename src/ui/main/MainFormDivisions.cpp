// The main window's commands of the flow divisions: "Flow balance", "Check
// validity of flow divisions", "Change pipe flow restriction" and "Auto-find
// flow restrictions".
#include <QAction>
#include <QPushButton>

#include "editing/FlowDivisions.h"
#include "model/Globals.h"
#include "ui/main/MainForm.h"

namespace corvane::ui {

// The windows are stored first, because the click handlers call them later through
// m_flowDivisionWindows. Flowbalance joins m_builtCommands only while its callback is set.
// Qt::UniqueConnection lets this run again without doubling any handler. Each button is enabled
// only if the callback it calls exists, and the validity check needs showFlowBalance.
void TCV_MainForm::setFlowDivisionWindows(FlowDivisionWindows windows) {
    m_flowDivisionWindows = std::move(windows);
    const auto& w = m_flowDivisionWindows;
    if (w.showFlowBalance)
        m_builtCommands.insert(Flowbalance);
    else
        m_builtCommands.erase(Flowbalance);
    connect(Flowbalance, &QAction::triggered, this, &TCV_MainForm::FlowbalanceClick, Qt::UniqueConnection);
    connect(CheckFlowDivisionValidBitBtn, &QPushButton::clicked, this,
            &TCV_MainForm::CheckFlowDivisionValidBitBtnClick, Qt::UniqueConnection);
    connect(SetNewRestrictionBitBtn, &QPushButton::clicked, this, &TCV_MainForm::SetNewRestrictionBitBtnClick,
            Qt::UniqueConnection);
    connect(AutoFindFlowRestrictionsBitBtn, &QPushButton::clicked, this,
            &TCV_MainForm::AutoFindFlowRestrictionsBitBtnClick, Qt::UniqueConnection);
    CheckFlowDivisionValidBitBtn->setEnabled(static_cast<bool>(w.showFlowBalance));
    SetNewRestrictionBitBtn->setEnabled(static_cast<bool>(w.showFlowDivider));
    AutoFindFlowRestrictionsBitBtn->setEnabled(static_cast<bool>(w.showAutoDivisions));
}

// Mode 0 is set before the window opens, so a plain "Flow balance" always starts in that mode,
// whatever the validity check set earlier. Both this handler and CheckFlowDivisionValidBitBtnClick
// open the same window through the showFlowBalance callback.
void TCV_MainForm::FlowbalanceClick() {
    editing::FlowBalanceMode = 0;
    if (m_flowDivisionWindows.showFlowBalance) m_flowDivisionWindows.showFlowBalance();
}

void TCV_MainForm::CheckFlowDivisionValidBitBtnClick() {
    // Mode 2 is left as it is, and any other value becomes 1. A validity check run while the mode
    // is 2 keeps it, while mode 0 from "Flow balance" becomes 1.
    if (editing::FlowBalanceMode != 2) editing::FlowBalanceMode = 1;
    if (m_flowDivisionWindows.showFlowBalance) m_flowDivisionWindows.showFlowBalance();
}

void TCV_MainForm::SetNewRestrictionBitBtnClick() {
    // The dialog edits the pipe shown: nothing to edit without a network.
    if (m_flowDivisionWindows.showFlowDivider && !model::PipeLayout.empty()) m_flowDivisionWindows.showFlowDivider();
}

void TCV_MainForm::AutoFindFlowRestrictionsBitBtnClick() {
    // An unset callback makes the click do nothing, the same as the disabled button.
    if (m_flowDivisionWindows.showAutoDivisions) m_flowDivisionWindows.showAutoDivisions();
}

} // namespace corvane::ui
