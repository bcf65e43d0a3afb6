#pragma once
// Blocks of a large file's work (reading, checking, formatting) side by side
// on plain threads, for the libraries that have no scheduler of their own.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace corvane::base {

// Runs item(0) … item(n - 1), each once, on at most `threads` threads, the
// calling thread among them (all on the calling thread, in order, for fewer
// than 2 threads or items). Items write only to places of their own. When
// items throw, every item still ends, and the exception of the lowest item
// that threw is thrown again.
void runBlocks(std::size_t n, std::uint32_t threads, const std::function<void(std::size_t)>& item);

} // namespace corvane::base
