#pragma once
// The structural edits of the network (append, split, join, delete) take
// room for all the per-pipe arrays before they change anything; when the
// memory is not there they throw std::bad_alloc with the network unchanged.
// A window's handler runs them through this, so that the failure ends in a
// message instead of in the event loop.
#include <new>
#include <string>
#include <string_view>

#include "base/MessageSink.h"

namespace corvane::ui {

inline constexpr std::string_view kNoMemoryForEditMessage =
    "There is not enough memory for this change of the network. Close other programs and try again";

// Runs `edit`; false, with the message shown, when it found no memory.
template <class Edit>
bool editWithinMemory(base::MessageSink& sink, Edit&& edit) {
    try {
        edit();
        return true;
    } catch (const std::bad_alloc&) {
        sink.error(std::string(kNoMemoryForEditMessage));
        return false;
    }
}

} // namespace corvane::ui
