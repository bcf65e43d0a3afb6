/*
 * Scoped displays a builder command holds while it converts. ProgressDisplay and BusyButton save
 * the button's font colour, turn it purple with the hourglass cursor, and restore both when they
 * end. ProgressDisplay also sets ProgressStartTime and runs the elapsed timer. ConversionRunning
 * sets a file-local flag that only the instance which found it clear resets.
 */
#include "project/BuilderUi.h"

#include <cmath>

namespace corvane::project {

base::DateTime ProgressStartTime = 0;

std::string elapsedTimeText(base::DateTime now) {
    // The difference is in days, so times 86400 gives seconds; the 1e-6 keeps a value like
    // 4.9999999 for five seconds from truncating to 4.
    const double seconds = std::trunc((now - ProgressStartTime) * 86400.0 + 1e-6);
    // A clock read earlier than the start shows 0 s.
    return "Time passed: " + std::to_string(static_cast<long long>(seconds < 0 ? 0 : seconds)) + " s";
}

ProgressDisplay::ProgressDisplay(BuilderUi& ui, BuilderButton button)
    : m_ui(ui), m_button(button), m_savedColour(ui.buttonFontColour(button)) {
    m_ui.setButtonFontColour(m_button, FontColour::Purple);
    m_ui.setBusyCursor(true);
    ProgressStartTime = base::now();
    m_ui.setElapsedTimerRunning(true);
    m_ui.processPendingEvents();
}

ProgressDisplay::~ProgressDisplay() { end(); }

void ProgressDisplay::step(const std::string& text) {
    m_ui.setProcessText(text);
    m_ui.processPendingEvents();
}

void ProgressDisplay::end() {
    // finish() calls end() and the destructor calls it again; the flag makes the restore and the
    // elapsed text happen once.
    if (m_ended) return;
    m_ended = true;
    m_ui.setBusyCursor(false);
    m_ui.setButtonFontColour(m_button, m_savedColour);
    m_ui.setElapsedTimerRunning(false);
    m_ui.setElapsedText(elapsedTimeText(base::now()));
}

void ProgressDisplay::finish(const std::string& finishingText) {
    end();
    m_ui.setProcessText(finishingText);
}

BusyButton::BusyButton(BuilderUi& ui, BuilderButton button)
    : m_ui(ui), m_button(button), m_savedColour(ui.buttonFontColour(button)) {
    m_ui.setBusyCursor(true);
    m_ui.setButtonFontColour(m_button, FontColour::Purple);
    m_ui.processPendingEvents();
}

BusyButton::~BusyButton() {
    m_ui.setBusyCursor(false);
    m_ui.setButtonFontColour(m_button, m_savedColour);
}

namespace {
bool g_conversionRunning = false;
} // namespace

bool conversionRunning() { return g_conversionRunning; }

// A nested instance sees the flag already set, so its destructor leaves it set for the outer one.
ConversionRunning::ConversionRunning() : m_started(!g_conversionRunning) { g_conversionRunning = true; }

ConversionRunning::~ConversionRunning() {
    if (m_started) g_conversionRunning = false;
}

} // namespace corvane::project
