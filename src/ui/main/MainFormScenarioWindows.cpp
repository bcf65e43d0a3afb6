// The main window's commands that show the windows of the length statistics,
// the batch sweeps and the corrosion scenarios.
#include <QAction>

#include "engine/quality/ResultsCheck.h"
#include "ui/main/MainForm.h"

namespace corvane::ui {

// Stores the three openers and marks each command as built or not built. The triggered signals are
// connected only when no opener was set before, so a later call that swaps openers does not
// connect the handlers again.
void TCV_MainForm::setScenarioWindows(std::function<void()> findLengths, std::function<void()> batch,
                                      std::function<void()> corrosion) {
    // This is computed before the moves below overwrite the members, so it reflects the openers
    // from earlier calls only.
    const bool first = !m_showFindLengths && !m_showBatch && !m_showCorrosionScenarios;
    m_showFindLengths = std::move(findLengths);
    m_showBatch = std::move(batch);
    m_showCorrosionScenarios = std::move(corrosion);
    // A command whose window exists is enabled by the run.
    for (auto [a, show] : {std::pair{FindlengthsOfCharacteristics, &m_showFindLengths},
                           std::pair{Runbatchsimulations, &m_showBatch},
                           std::pair{CorrosionScenarious, &m_showCorrosionScenarios}}) {
        // An empty function removes its command from m_builtCommands, and a set one adds it.
        if (*show)
            m_builtCommands.insert(a);
        else
            m_builtCommands.erase(a);
        // Every command is passed whether the engine reports results as available, whatever its
        // opener.
        setCommandEnabled(a, engine::resultsAvailable());
    }
    if (!first) return;
    connect(FindlengthsOfCharacteristics, &QAction::triggered, this, &TCV_MainForm::FindlengthsOfCharacteristicsClick);
    connect(Runbatchsimulations, &QAction::triggered, this, &TCV_MainForm::Runbatchsimulations1Click);
    connect(CorrosionScenarious, &QAction::triggered, this, &TCV_MainForm::CorrosionScenariousClick);
}

// Clicking does nothing while no opener is set. The same holds for the two handlers below.
void TCV_MainForm::FindlengthsOfCharacteristicsClick() {
    if (m_showFindLengths) m_showFindLengths();
}

void TCV_MainForm::Runbatchsimulations1Click() {
    if (m_showBatch) m_showBatch();
}

void TCV_MainForm::CorrosionScenariousClick() {
    if (m_showCorrosionScenarios) m_showCorrosionScenarios();
}

} // namespace corvane::ui
