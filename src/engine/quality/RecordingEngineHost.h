#pragma once
// An EngineHost without a window: it records what the engine shows, answers
// questions from a script, and can play the user who presses Abort while a
// run processes its pending messages. Tests and cvtool use it.
#include <string>
#include <vector>

#include "base/RecordingMessageSink.h"
#include "engine/quality/EngineHost.h"

namespace corvane::engine {

class RecordingEngineHost : public EngineHost {
public:
    // What the engine did to the display, in order. Pending-message points and
    // cursor changes are counted, not recorded.
    struct Event {
        enum class Kind { ProgressVisible, ProgressPosition, Phase, Elapsed, Message };
        Kind kind;
        std::string text; // phase, elapsed or message text
        int value = 0;    // visibility (0/1) or position
    };

    explicit RecordingEngineHost(int progressMaximum = 100) : m_progressMaximum(progressMaximum) {}

    // ---- EngineHost -------------------------------------------------------------
    void setProgressVisible(bool visible) override {
        m_progressVisible = visible;
        m_events.push_back({Event::Kind::ProgressVisible, {}, visible ? 1 : 0});
    }
    void setProgressPosition(int position) override {
        m_progressPosition = position;
        m_events.push_back({Event::Kind::ProgressPosition, {}, position});
    }
    int progressMaximum() const override { return m_progressMaximum; }
    void setElapsedText(const std::string& text) override {
        m_elapsed = text;
        m_events.push_back({Event::Kind::Elapsed, text, 0});
    }
    base::MsgButton message(base::MsgKind kind, const std::string& text, unsigned buttons,
                            base::MsgButton defaultButton) override {
        m_events.push_back({Event::Kind::Message, text, 0});
        return m_messages.message(kind, text, buttons, defaultButton);
    }
    void setMainProgressText(const std::string& text) override {
        m_phase = text;
        m_events.push_back({Event::Kind::Phase, text, 0});
    }
    void processPendingEvents() override {
        ++m_pendingEventCalls;
        if (m_abortAt != 0 && m_pendingEventCalls == m_abortAt) model::RunAborted = true;
    }
    void setBusyCursor(bool busy) override { m_busy = busy; }
    void flowVariationLoaded(bool) override {}

    // ---- Script -----------------------------------------------------------------
    // The answer to the next question (see RecordingMessageSink).
    void script(base::MsgButton answer) { m_messages.script(answer); }
    // Sets RunAborted at the n-th (from 1) processing of pending messages, as
    // an Abort command pressed then would; 0 never.
    void abortAtPendingEvents(int n) { m_abortAt = n; }

    // ---- What was shown -----------------------------------------------------------
    const std::vector<Event>& events() const { return m_events; }
    const std::vector<base::RecordingMessageSink::Entry>& messages() const { return m_messages.entries(); }
    // The phase texts in order.
    std::vector<std::string> phases() const {
        std::vector<std::string> out;
        for (const Event& e : m_events)
            if (e.kind == Event::Kind::Phase) out.push_back(e.text);
        return out;
    }
    bool progressVisible() const { return m_progressVisible; }
    int progressPosition() const { return m_progressPosition; }
    const std::string& phase() const { return m_phase; }
    const std::string& elapsed() const { return m_elapsed; }
    int pendingEventCalls() const { return m_pendingEventCalls; }
    bool busy() const { return m_busy; }

private:
    int m_progressMaximum;
    std::vector<Event> m_events;
    base::RecordingMessageSink m_messages;
    bool m_progressVisible = false;
    int m_progressPosition = 0;
    std::string m_phase;
    std::string m_elapsed;
    int m_pendingEventCalls = 0;
    int m_abortAt = 0;
    bool m_busy = false;
};

} // namespace corvane::engine
