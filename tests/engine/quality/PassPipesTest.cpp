// The profile a pass on several threads leaves in the run's work: that of the
// last position, in the pass's order, that computed one and settled (the
// failing position's predecessors when a position fails), whatever order the
// positions ran in, while only the profiles that may still become it are
// kept.
#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/quality/PassPipes.h"
#include "engine/quality/RunContext.h"

namespace corvane::engine {
namespace {

// Runs the positions of a pass of `n` in the order `order`, those listed in
// `profiled` computing a profile of their own (segments whose yd is the
// position), `failing` (n: none) failing. Positions are settled as a graph
// settles them: each once it and every one before it have run without
// failing. Returns the position whose profile the run's work holds after
// the pass (-1: the work's own), and the most profiles kept at once.
struct PassOutcome {
    long long profileOf = -1;
    std::size_t keptPeak = 0;
};

PassOutcome runPass(std::size_t n, const std::vector<std::size_t>& order, const std::vector<bool>& profiled,
                    std::size_t failing) {
    RunContext run;
    run.hydraulics.BWsegments().assign(1, model::BWhydraulicType{});
    run.hydraulics.BWsegments()[0].yd = -1;
    run.hydraulics.BWsegmentCount() = 1;
    GraphLimit limit;
    PassPipes pipes(std::vector<PipeRows>(n), run, limit);
    GraphWorker worker(run);
    std::vector<bool> done(n, false);
    std::size_t settled = 0;
    for (const std::size_t k : order) {
        const std::uint64_t before = worker.context.hydraulics.profilesComputed;
        if (profiled[k]) {
            worker.segments.assign(2 + k % 3, model::BWhydraulicType{});
            for (auto& s : worker.segments) s.yd = static_cast<double>(k);
            worker.segmentCount = static_cast<std::uint32_t>(worker.segments.size());
            ++worker.context.hydraulics.profilesComputed;
        }
        const bool computed = k != failing;
        pipes.record(k, worker, before, computed);
        done[k] = computed;
        while (settled < n && done[settled]) limit.settled(settled++);
    }
    std::uint32_t resumeAt = 0;
    pipes.finish(run, std::min(failing, n), resumeAt);
    PassOutcome out;
    out.profileOf = static_cast<long long>(run.hydraulics.BWsegments()[0].yd);
    out.keptPeak = pipes.keptProfilesPeak();
    EXPECT_EQ(run.hydraulics.BWsegmentCount(), run.hydraulics.BWsegments().size());
    return out;
}

TEST(PassPipes, TheLastSettledProfileIsLeftInAnyOrderOfThePositions) {
    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round) {
        const std::size_t n = 1 + rng() % 40;
        std::vector<bool> profiled(n);
        for (std::size_t k = 0; k < n; ++k) profiled[k] = rng() % 3 == 0;
        // A failing position in every other round; the positions before it
        // all run, some after it too, in any order.
        const std::size_t failing = round % 2 == 0 ? n : rng() % n;
        std::vector<std::size_t> order;
        for (std::size_t k = 0; k < n; ++k)
            if (k <= failing || rng() % 2 == 0) order.push_back(k);
        std::shuffle(order.begin(), order.end(), rng);
        long long expected = -1;
        for (std::size_t k = 0; k < std::min(failing, n); ++k)
            if (profiled[k]) expected = static_cast<long long>(k);
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(runPass(n, order, profiled, failing).profileOf, expected);
    }
}

// Positions that run in their order keep one profile at a time; running from
// the last to the first, every profile may become the one left until the
// first position runs.
TEST(PassPipes, AProfileIsKeptOnlyWhileItMayBeTheOneLeft) {
    const std::size_t n = 200;
    const std::vector<bool> every(n, true);
    std::vector<std::size_t> inOrder(n);
    std::iota(inOrder.begin(), inOrder.end(), 0);
    EXPECT_EQ(runPass(n, inOrder, every, n).keptPeak, 1u);
    // Every other position runs first, the rest after: each gap closes as
    // its position runs.
    std::vector<std::size_t> evenFirst;
    for (std::size_t k = 0; k < n; k += 2) evenFirst.push_back(k + 1);
    for (std::size_t k = 0; k < n; k += 2) evenFirst.push_back(k);
    const PassOutcome interleaved = runPass(n, evenFirst, every, n);
    EXPECT_EQ(interleaved.profileOf, static_cast<long long>(n - 1));
    EXPECT_LE(interleaved.keptPeak, n / 2 + 1);
    std::vector<std::size_t> reversed(inOrder.rbegin(), inOrder.rend());
    const PassOutcome backwards = runPass(n, reversed, every, n);
    EXPECT_EQ(backwards.profileOf, static_cast<long long>(n - 1));
    EXPECT_EQ(backwards.keptPeak, 1u); // the last position supersedes each one before it as it runs
}

} // namespace
} // namespace corvane::engine
