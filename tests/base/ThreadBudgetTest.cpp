#include <algorithm>

#include <gtest/gtest.h>

#include "base/ThreadBudget.h"

namespace {

using corvane::base::threadsPerProcess;

struct BudgetCase {
    std::uint32_t requested, processes, cores, expected;
};

class ThreadBudgetTest : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(ThreadBudgetTest, ProcessesTimesThreadsStayWithinTheCores) {
    const auto& c = GetParam();
    const std::uint32_t threads = threadsPerProcess(c.requested, c.processes, c.cores);
    EXPECT_EQ(threads, c.expected);
    EXPECT_GE(threads, 1u);
    // Never more than the cores, unless there are more processes than cores,
    // where each still needs one thread.
    if (c.processes <= c.cores) {
        EXPECT_LE(threads * std::max<std::uint32_t>(c.processes, 1), std::max<std::uint32_t>(c.cores, 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreadBudgetTest,
                         ::testing::Values(BudgetCase{0, 1, 8, 8},    // default: every core
                                           BudgetCase{1, 1, 8, 1},    // the serial pass asked for
                                           BudgetCase{4, 1, 8, 4},    // fewer than the cores
                                           BudgetCase{16, 1, 8, 8},   // more than the cores: capped
                                           BudgetCase{0, 4, 8, 2},    // four processes share eight cores
                                           BudgetCase{8, 3, 8, 2},    // the share rounds down
                                           BudgetCase{0, 8, 8, 1},    // one core each
                                           BudgetCase{0, 12, 8, 1},   // more processes than cores: one each
                                           BudgetCase{0, 0, 8, 8},    // no processes counts as one
                                           BudgetCase{0, 1, 0, 1}));  // cores unknown

} // namespace
