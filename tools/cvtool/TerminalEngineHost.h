#pragma once
// The main window as a terminal, for the cvtool commands that run the
// engine: the phase texts and messages on stderr (messages answered with the
// default button), so that standard output holds only the command's tables
// and results; progress is not shown.
#include <iostream>
#include <string>

#include "base/RecordingMessageSink.h"
#include "engine/quality/EngineHost.h"

namespace cvtool {

class TerminalEngineHost : public corvane::engine::EngineHost {
public:
    bool errorShown = false;

    void setProgressVisible(bool) override {}
    void setProgressPosition(int) override {}
    int progressMaximum() const override { return 100; }
    void setElapsedText(const std::string&) override {}
    void processPendingEvents() override {}
    corvane::base::MsgButton message(corvane::base::MsgKind kind, const std::string& text, unsigned buttons,
                                     corvane::base::MsgButton defaultButton) override {
        if (kind == corvane::base::MsgKind::Error) errorShown = true;
        std::cerr << "message: " << text << '\n';
        return corvane::base::RecordingMessageSink::defaultAnswer(buttons, defaultButton);
    }
    void setMainProgressText(const std::string& text) override {
        if (!text.empty() && text != m_lastPhase) std::cerr << "phase: " << text << '\n';
        m_lastPhase = text;
    }
    void setBusyCursor(bool) override {}
    void flowVariationLoaded(bool) override {}

private:
    std::string m_lastPhase;
};

} // namespace cvtool
