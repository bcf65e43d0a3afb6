#pragma once
// A MessageSink that records every message and answers from a script: tests and
// the headless harness use it so that nothing ever blocks on a dialog.
#include <deque>
#include <string>
#include <vector>

#include "base/MessageSink.h"

namespace corvane::base {

class RecordingMessageSink : public MessageSink {
public:
    struct Entry {
        MsgKind kind;
        std::string text;
        unsigned buttons;
        MsgButton answer;
    };

    // Queues the answer to the next question; without one, a message is answered
    // with its preselected button, else Yes, else OK, else the first button offered.
    void script(MsgButton answer) { m_script.push_back(answer); }

    MsgButton message(MsgKind kind, const std::string& text, unsigned buttons, MsgButton defaultButton) override {
        MsgButton answer = defaultAnswer(buttons, defaultButton);
        if (!m_script.empty()) {
            answer = m_script.front();
            m_script.pop_front();
        }
        m_entries.push_back({kind, text, buttons, answer});
        if (m_echo) m_echo(m_entries.back());
        return answer;
    }

    const std::vector<Entry>& entries() const { return m_entries; }
    void clear() { m_entries.clear(); }
    void setEcho(void (*echo)(const Entry&)) { m_echo = echo; }

    static MsgButton defaultAnswer(unsigned buttons, MsgButton preselected) {
        if (preselected != kMbNone) return preselected;
        for (MsgButton b : {kMbYes, kMbOk, kMbIgnore, kMbRetry, kMbNo, kMbCancel, kMbAbort})
            if (buttons & b) return b;
        return kMbOk;
    }

private:
    std::deque<MsgButton> m_script;
    std::vector<Entry> m_entries;
    void (*m_echo)(const Entry&) = nullptr;
};

} // namespace corvane::base
