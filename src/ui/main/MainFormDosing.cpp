// The main window's part of the dosing windows: "Dose to:" and the item of
// the dosing calibration.
#include <QAction>
#include <QPushButton>

#include "model/Globals.h"
#include "ui/main/MainForm.h"

namespace corvane::ui {

// The same pattern as the flow divisions: the callbacks are stored, and the Dose button is enabled
// only with its callback. The calibration item joins m_builtCommands only when its callback
// exists.
void TCV_MainForm::setDosingWindows(std::function<void()> showDoseModal, std::function<void()> showDoseCalibration) {
    m_showDose = std::move(showDoseModal);
    m_showDoseCalibration = std::move(showDoseCalibration);
    DoseBitBtn->setEnabled(static_cast<bool>(m_showDose));
    connect(DoseBitBtn, &QPushButton::clicked, this, &TCV_MainForm::DoseBitBtnClick, Qt::UniqueConnection);
    if (m_showDoseCalibration)
        m_builtCommands.insert(Autocalibratechemicaldosing1);
    else
        m_builtCommands.erase(Autocalibratechemicaldosing1);
    // It is enabled on every call. Whether it shows follows m_builtCommands, which is set from the
    // callback just above.
    setCommandEnabled(Autocalibratechemicaldosing1, true);
    connect(Autocalibratechemicaldosing1, &QAction::triggered, this, &TCV_MainForm::Autocalibratechemicaldosing1Click,
            Qt::UniqueConnection);
}

void TCV_MainForm::DoseBitBtnClick() {
    // The dose window opens only when a network is loaded, so a project whose network failed to
    // load never reaches it.
    if (m_showDose && model::NetworkLoaded) m_showDose();
}

void TCV_MainForm::Autocalibratechemicaldosing1Click() {
    if (m_showDoseCalibration) m_showDoseCalibration();
}

} // namespace corvane::ui
