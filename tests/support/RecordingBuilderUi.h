/*
 * Each BuilderUi call either stores its argument in a public field that a test reads afterwards,
 * or answers from public state the test fills beforehand. Messages go to the embedded
 * RecordingMessageSink, so scripted replies and recorded entries both live there, and messageTexts
 * reduces those entries to their texts. Both file dialogs share one answer queue and one request
 * log through answer, so open and save answers are used in the order the builder asks, whatever
 * the dialog. processPendingEvents calls onPendingEvents when it is set, so a test can act in the
 * middle of a builder step.
 */
#pragma once
// The one test double of the project builder's window: it records what the
// builder shows and answers its dialogs from a script.
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/RecordingMessageSink.h"
#include "project/BuilderUi.h"

namespace corvane::testing {

class RecordingBuilderUi : public project::BuilderUi {
public:
    base::RecordingMessageSink sink;
    // Answers of the file dialogs, in order; an empty answer cancels.
    std::deque<std::optional<std::string>> fileAnswers;
    std::vector<project::FileDialogRequest> fileRequests;
    // Every process text is kept in order, while elapsedText keeps only the last one set.
    std::vector<std::string> processTexts;
    std::vector<std::string> mainProgressTexts;
    std::string elapsedText;
    bool timerRunning = false;
    bool busy = false;
    int beeps = 0;
    // Holds only the buttons given to setButtonFontColour; buttonFontColour reports WindowText for
    // any other button.
    std::map<project::BuilderButton, project::FontColour> colours;
    // Stays empty until flowVariationLoaded is called, so a test can tell "never reported" from
    // false.
    std::optional<bool> flowVariation;
    // Runs inside "let pending window messages run".
    std::function<void()> onPendingEvents;

    base::MsgButton message(base::MsgKind kind, const std::string& text, unsigned buttons,
                            base::MsgButton defaultButton) override {
        return sink.message(kind, text, buttons, defaultButton);
    }
    std::optional<std::string> chooseFileToOpen(const project::FileDialogRequest& r) override { return answer(r); }
    std::optional<std::string> chooseFileToSave(const project::FileDialogRequest& r) override { return answer(r); }
    void setProcessText(const std::string& text) override { processTexts.push_back(text); }
    void setElapsedText(const std::string& text) override { elapsedText = text; }
    void setElapsedTimerRunning(bool running) override { timerRunning = running; }
    project::FontColour buttonFontColour(project::BuilderButton b) override {
        const auto it = colours.find(b);
        return it == colours.end() ? project::FontColour::WindowText : it->second;
    }
    void setButtonFontColour(project::BuilderButton b, project::FontColour c) override { colours[b] = c; }
    void beep() override { ++beeps; }
    void setMainProgressText(const std::string& text) override { mainProgressTexts.push_back(text); }
    void processPendingEvents() override {
        if (onPendingEvents) onPendingEvents();
    }
    void setBusyCursor(bool b) override { busy = b; }
    void flowVariationLoaded(bool fv) override { flowVariation = fv; }

    std::vector<std::string> messageTexts() const {
        std::vector<std::string> out;
        for (const auto& e : sink.entries()) out.push_back(e.text);
        return out;
    }

private:
    std::optional<std::string> answer(const project::FileDialogRequest& r) {
        fileRequests.push_back(r);
        // With the queue used up, the request is still recorded and the dialog reads as cancelled,
        // so an unscripted dialog shows up in fileRequests.
        if (fileAnswers.empty()) return std::nullopt;
        auto a = fileAnswers.front();
        fileAnswers.pop_front();
        return a;
    }
};

} // namespace corvane::testing
