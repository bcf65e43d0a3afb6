#pragma once
// How computing code asks the user something: the windows implement it with
// message boxes, tests with a recorder that answers from a script.
#include <string>

namespace corvane::base {

enum class MsgKind { Information, Warning, Error, Confirmation };

// The buttons of a message box, combined as flags; the answer is one of them.
enum MsgButton : unsigned {
    kMbNone = 0,
    kMbOk = 1,
    kMbCancel = 2,
    kMbYes = 4,
    kMbNo = 8,
    kMbIgnore = 16,
    kMbAbort = 32,
    kMbRetry = 64,
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows `text` (UTF-8) with the given buttons; returns the button pressed.
    // `defaultButton` is the preselected one (kMbNone: the platform's choice).
    virtual MsgButton message(MsgKind kind, const std::string& text, unsigned buttons,
                              MsgButton defaultButton = kMbNone) = 0;

    void inform(const std::string& text) { message(MsgKind::Information, text, kMbOk); }
    void warn(const std::string& text) { message(MsgKind::Warning, text, kMbOk); }
    void error(const std::string& text) { message(MsgKind::Error, text, kMbOk); }
};

} // namespace corvane::base
