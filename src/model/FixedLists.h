#pragma once
// The fixed lists of the records (21 pipe indexes with a count, or ended by the
// first -1) and the message lists with their counts. Appending to a full fixed
// list keeps the first entries and reports a problem line instead of writing
// past the end; the files cannot hold more entries.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/RecordFile.h"

namespace corvane::model {

// Entries of every neighbour and pipe list of the records.
inline constexpr std::size_t kListCapacity = 21;

// A list of message lines with the count of lines in use, as the conversion and
// run messages are kept. Appending keeps the two in agreement.
struct MessageList {
    std::vector<std::string>& lines;
    std::uint32_t& count;

    void append(std::string line) const {
        lines.resize(count); // lines beyond the count are not in use
        lines.push_back(std::move(line));
        ++count;
    }
    void clear() const {
        lines.clear();
        count = 0;
    }
};

namespace detail {
inline std::string listFullLine(std::string_view owner, std::string_view listName, std::size_t capacity,
                                std::int32_t value) {
    std::string line(owner);
    line += ": the list ";
    line += listName;
    line += " holds at most ";
    line += std::to_string(capacity);
    line += " entries; index ";
    line += std::to_string(value);
    line += " was left out.";
    return line;
}
} // namespace detail

// Appends `value` to a list with a count (UpStrPipes/UpStrPipeNo and the like).
// A full list is left as it is and one line naming `owner` (e.g. "Pipe P12") and
// `listName` goes to `problems`. Returns whether the value was stored.
template <std::size_t N, class Count>
bool appendToList(std::array<std::int32_t, N>& list, Count& count, std::int32_t value, const MessageList& problems,
                  std::string_view owner, std::string_view listName) {
    static_assert(N <= std::numeric_limits<Count>::max());
    if (static_cast<std::size_t>(count) >= N) {
        problems.append(detail::listFullLine(owner, listName, N, value));
        return false;
    }
    list[static_cast<std::size_t>(count)] = value;
    ++count;
    return true;
}

// Appends `value` at the first -1 of a list filled from the front (HasUpstrDrop,
// HasUpstreamAngel, DivPipes). Returns the position used, or -1 when the list is
// full; then the list is left as it is and a line goes to `problems`.
template <std::size_t N>
int appendToEndMarkedList(std::array<std::int32_t, N>& list, std::int32_t value, const MessageList& problems,
                          std::string_view owner, std::string_view listName) {
    for (std::size_t k = 0; k < N; ++k) {
        if (list[k] == -1) {
            list[k] = value;
            return static_cast<int>(k);
        }
    }
    problems.append(detail::listFullLine(owner, listName, N, value));
    return -1;
}

// Validation of index fields read from a file: -1 (none) or a non-negative index.
inline void checkIndex(base::RecordCheck& c, std::int32_t v, const char* field) {
    c.index(v, std::numeric_limits<long long>::max(), field);
}

// Every entry of an index list is -1 or an index.
template <std::size_t N>
void checkIndexList(base::RecordCheck& c, const std::array<std::int32_t, N>& list, const char* field) {
    for (const std::int32_t v : list) checkIndex(c, v, field);
}

// The count of a fixed list lies within 0..N.
inline void checkListCount(base::RecordCheck& c, std::uint64_t count, std::size_t capacity, const char* field) {
    c.range(static_cast<long long>(count), 0, static_cast<long long>(capacity), field);
}

} // namespace corvane::model
