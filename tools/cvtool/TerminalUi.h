/*
 * Stands in for the project builder's window with a terminal-only BuilderUi. Each message is
 * written to stderr together with the button chosen for it, and that button is returned to the
 * caller. Both file dialogs return whatever chosenFile holds. Button font colours are kept in a
 * map, so a later read gives back the colour last set. Progress, timer, cursor and event calls do
 * nothing.
 */
#pragma once
// The project builder's window as a terminal, for the cvtool commands that
// open, convert or run projects: messages on stderr, answered with the
// preselected button (else Yes, else OK); the file dialog "chooses" the file
// given on the command line.
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "base/RecordingMessageSink.h"
#include "project/BuilderUi.h"

namespace cvtool {

// Gives the label printed after a message; any button value not listed here prints as "-".
inline const char* answerName(corvane::base::MsgButton b) {
    switch (b) {
    case corvane::base::kMbOk: return "OK";
    case corvane::base::kMbCancel: return "Cancel";
    case corvane::base::kMbYes: return "Yes";
    case corvane::base::kMbNo: return "No";
    case corvane::base::kMbIgnore: return "Ignore";
    case corvane::base::kMbAbort: return "Abort";
    case corvane::base::kMbRetry: return "Retry";
    default: return "-";
    }
}

class TerminalBuilderUi : public corvane::project::BuilderUi {
public:
    // The path both file dialogs hand back; set it before a command that asks for a file.
    std::string chosenFile;

    corvane::base::MsgButton message(corvane::base::MsgKind, const std::string& text, unsigned buttons,
                            corvane::base::MsgButton defaultButton) override {
        // The answer is chosen first so that the label printed on stderr is exactly the button
        // returned to the caller.
        const corvane::base::MsgButton answer = corvane::base::RecordingMessageSink::defaultAnswer(buttons, defaultButton);
        std::cerr << "message: " << text << " [" << answerName(answer) << "]\n";
        return answer;
    }
    // An empty chosenFile still returns an engaged optional holding an empty path, not nullopt, so
    // a dialog is never seen as cancelled.
    std::optional<std::string> chooseFileToOpen(const corvane::project::FileDialogRequest&) override { return chosenFile; }
    std::optional<std::string> chooseFileToSave(const corvane::project::FileDialogRequest&) override { return chosenFile; }
    void setProcessText(const std::string&) override {}
    void setElapsedText(const std::string&) override {}
    void setElapsedTimerRunning(bool) override {}
    // A button whose colour was never set reports WindowText.
    corvane::project::FontColour buttonFontColour(corvane::project::BuilderButton button) override {
        const auto it = m_colours.find(button);
        return it == m_colours.end() ? corvane::project::FontColour::WindowText : it->second;
    }
    void setButtonFontColour(corvane::project::BuilderButton button, corvane::project::FontColour colour) override {
        m_colours[button] = colour;
    }
    void beep() override { std::cerr << "beep\n"; }
    void setMainProgressText(const std::string&) override {}
    void processPendingEvents() override {}
    void setBusyCursor(bool) override {}
    void flowVariationLoaded(bool) override {}

private:
    std::map<corvane::project::BuilderButton, corvane::project::FontColour> m_colours;
};

} // namespace cvtool
