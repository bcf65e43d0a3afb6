#pragma once
// A sweep over the steps of a command (kill it before step 0, 1, 2, … until it
// runs to its end) spread over several threads, each with a working folder of
// its own, for the tests that start a program hundreds of times: every step is
// still tried once and checked as on one thread, only side by side.
//
// Assertions may fail in any thread (GoogleTest records them under its lock);
// `failedSoFar()` tells the threads to stop at the first one, as a loop on one
// thread stops at HasFailure(), which reads the results without that lock.
#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace corvane::testing {

namespace detail {
inline std::atomic<bool>& failedFlag() {
    static std::atomic<bool> failed{false};
    return failed;
}

// Sets the flag at any failure of the running test, in whichever thread.
class FailureFlag : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { failedFlag() = false; }
    void OnTestPartResult(const ::testing::TestPartResult& r) override {
        if (r.failed()) failedFlag() = true;
    }
};

inline bool installFailureFlag() {
    static const bool installed = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new FailureFlag);
        return true;
    }();
    return installed;
}
// Installed before the tests start.
inline const bool kFailureFlagInstalled = installFailureFlag();
} // namespace detail

// True once an assertion of the running test has failed, in any thread.
inline bool failedSoFar() { return detail::failedFlag().load(); }

// The number of threads a sweep uses: a few, as the test runs beside others.
inline unsigned sweepThreads() { return std::clamp(std::thread::hardware_concurrency() / 2u, 2u, 4u); }

// Calls `work(thread)` on `threads` threads and waits for them all. An
// exception that leaves `work` is a failure of the test, as it is on the
// test's own thread.
inline void onThreads(unsigned threads, const std::function<void(unsigned)>& work) {
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&work, t] {
            try {
                work(t);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "thread " << t << ": " << e.what();
            } catch (...) {
                ADD_FAILURE() << "thread " << t << ": an exception";
            }
        });
    for (std::thread& t : pool) t.join();
}

// Tries step = 0, 1, 2, … below `limit` on the threads, `tryStep(thread, step)`
// returning false once the command ran to its end without reaching `step`
// (it then does not reach any later step either). Every step below the first
// such one is tried exactly once; steps after it that a thread had already
// taken may be tried too and are not counted. Stops early after a failure.
// Returns the first step the command did not reach (`limit` when it reached
// them all).
inline int sweepSteps(unsigned threads, int limit, const std::function<bool(unsigned, int)>& tryStep) {
    std::atomic<int> next{0}, end{limit};
    onThreads(threads, [&](unsigned thread) {
        for (;;) {
            const int step = next.fetch_add(1);
            if (step >= end.load() || failedSoFar()) return;
            if (!tryStep(thread, step)) {
                int seen = end.load();
                while (step < seen && !end.compare_exchange_weak(seen, step)) {
                }
            }
        }
    });
    return end.load();
}

// Calls `tryItem(thread, item)` for every item below `count`, spread over the
// threads; stops early after a failure.
inline void sweepItems(unsigned threads, int count, const std::function<void(unsigned, int)>& tryItem) {
    std::atomic<int> next{0};
    onThreads(threads, [&](unsigned thread) {
        for (int item = next.fetch_add(1); item < count && !failedSoFar(); item = next.fetch_add(1))
            tryItem(thread, item);
    });
}

} // namespace corvane::testing
