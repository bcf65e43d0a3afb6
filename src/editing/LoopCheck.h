#pragma once
// Whether a pipe added or turned by an edit would close a loop in the flow
// direction. Water runs from a pipe's upstream node to its downstream node; a
// network with a loop cannot be ordered for calculation, and every pipe in or
// below the loop would be left out of a run. The edits that add or turn a
// pipe (join, connect, reverse) refuse such a pipe.
#include <cstdint>
#include <optional>
#include <string>

namespace corvane::editing {

// The refusal for a pipe from node `upNode` to node `dwNode` (names, letter
// case ignored) in the live network, leaving pipe `skipPipe` out of the walk
// (the pipe being reversed; -1 for none): a message when the two names are one
// node or when water from `dwNode` already reaches `upNode`; nothing otherwise.
std::optional<std::string> loopRefusal(const std::string& upNode, const std::string& dwNode,
                                       std::int32_t skipPipe = -1);

} // namespace corvane::editing
