/*
 * Runs the items on threads that share one atomic counter, each one, the caller included, taking
 * the next unclaimed index until none is left. A throw is stored against its item, so the other
 * items still run, and the lowest stored one is thrown again once every helper has joined.
 */
#include "base/ParallelBlocks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace corvane::base {

void runBlocks(std::size_t n, std::uint32_t threads, const std::function<void(std::size_t)>& item) {
    if (threads < 2 || n < 2) {
        for (std::size_t k = 0; k < n; ++k) item(k);
        return;
    }
    std::atomic<std::size_t> next{0};
    // One slot per item: each thread writes only its own items' slots, and the scan below, in
    // index order, finds the lowest item that threw.
    std::vector<std::exception_ptr> failures(n);
    const auto work = [&] {
        for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < n;) {
            try {
                item(k);
            } catch (...) {
                failures[k] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    // The caller is one of the threads: threads 8 and n 3 start 2 helpers.
    const std::size_t extra = std::min<std::size_t>(threads, n) - 1;
    helpers.reserve(extra);
    try {
        for (std::size_t t = 0; t < extra; ++t) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked: the ones started and this one do it all.
    }
    work();
    // Joining comes before any rethrow, since a thread still joinable when the vector is destroyed
    // ends the program.
    for (std::thread& t : helpers) t.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

} // namespace corvane::base
