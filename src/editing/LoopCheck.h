#pragma once
// Whether a pipe added or turned by an edit would close a loop in the flow
// direction. Water runs from a pipe's upstream node to its downstream node; a
// network with a loop cannot be ordered for calculation, and every pipe in or
// below the loop would be left out of a run. The edits that add or turn a
// pipe (join, connect, reverse, a pipe's new node) refuse such a pipe.
#include <cstdint>
#include <optional>
#include <string>

namespace corvane::editing {

// The refusal for a pipe from the node numbered `upId` to the node numbered
// `dwId` in the live network (`upName` and `dwName` their names, for the
// message), leaving pipe `skipPipe` out of the walk (the pipe being turned or
// given a new node; -1 for none): a message when the two are one node (by
// number, or by name without regard to case) or when water from the
// downstream node already reaches the upstream node; nothing otherwise. The
// network is walked by the node numbers its pipes store, which the edits keep
// in step with the names.
std::optional<std::string> loopRefusal(std::int32_t upId, std::int32_t dwId, const std::string& upName,
                                       const std::string& dwName, std::int32_t skipPipe = -1);

} // namespace corvane::editing
