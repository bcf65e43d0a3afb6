/*
 * Tests the guard that runs one pipe's computation. A value wrapped in protectedValue turns a
 * failing arithmetic result into 0, and the pipe still counts as computed. An unprotected
 * floating-point failure or exception makes computePipeGuarded return false and post one
 * termination message naming the pipe, with the flags cleared for the next pipe. A FaultRecord
 * passed to the guard keeps the first non-finite quantity noted and the check that ended the pipe;
 * terminationCauseWarning turns that record into a warning line. The last test checks that the
 * recording host keeps what was displayed and replays scripted abort and message answers.
 */
#include "engine/quality/ProcessGuard.h"

#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/quality/RecordingEngineHost.h"
#include "engine/quality/TerminationCause.h"

using namespace corvane;

namespace {

// Only the name is set, because the termination message is the one place these tests read the
// pipe.
model::PipeLayoutType pipeNamed(const char* utf8) {
    model::PipeLayoutType p;
    p.PipeName.assignUtf8(utf8);
    return p;
}

TEST(ProcessGuard, AFailingProtectedRateGivesZeroAndThePipeIsComputed) {
    engine::RecordingEngineHost host;
    const auto pipe = pipeNamed("P-1");
    // The volatile zero keeps the compiler from folding the failing expressions, so the flags are
    // raised at run time inside the guard.
    volatile double zero = 0.0;
    double rate = -1;
    double after = 0;
    const bool computed = engine::computePipeGuarded(host, pipe, [&] {
        rate = engine::protectedValue([&] { return 1.0 / zero; }); // a rate that divides by zero
        // A negative base to a real power fails like the division above; both protected values
        // give 0, so after is 2 + 0 + 0 = 2.
        const double growth = engine::protectedValue([&] { return engine::Power(-8.0 + zero, 1.0 / 3.0); });
        after = 2.0 + rate + growth;
    });
    EXPECT_TRUE(computed);
    EXPECT_EQ(rate, 0.0);
    EXPECT_EQ(after, 2.0);
    EXPECT_TRUE(host.messages().empty());
}

TEST(ProcessGuard, AnUnprotectedFailureEndsThePassWithTheTerminationMessage) {
    struct Case {
        const char* name;
        void (*work)();
    };
    // Static so that the capture-free lambdas, stored as plain function pointers, can reach it.
    static volatile double zero = 0.0;
    const Case cases[] = {
        {"divisionByZero", [] { volatile double v = 1.0 / zero; (void)v; }},
        {"invalid", [] { volatile double v = std::sqrt(-1.0 + zero); (void)v; }},
        {"overflow", [] { volatile double v = 1e300 * (1e300 + zero); (void)v; }},
        {"negativeBaseRealPower", [] { volatile double v = engine::Power(-2.0 + zero, 0.5); (void)v; }},
        {"exception", [] { throw std::runtime_error("reach loop"); }},
    };
    // Each case gets a fresh host, so its single message is counted from zero.
    for (const Case& c : cases) {
        engine::RecordingEngineHost host;
        const auto pipe = pipeNamed("Sø-12");
        // The non-ASCII letter in the name checks that the UTF-8 name reaches the message
        // unchanged.
        EXPECT_FALSE(engine::computePipeGuarded(host, pipe, c.work)) << c.name;
        ASSERT_EQ(host.messages().size(), 1u) << c.name;
        EXPECT_EQ(host.messages()[0].text, "The program terminated at pipe Sø-12") << c.name;
        // The next pipe starts with clear flags.
        EXPECT_FALSE(engine::arithmeticFailed()) << c.name;
    }
}

// What the guard keeps of an end, and the line the run's warnings make of it
// (for a pipe the model does not hold, so that no kept quantity is searched).
TEST(ProcessGuard, KeepsTheFirstQuantityNotedAndTheCheckThatEndedThePipe) {
    struct Case {
        const char* name;
        void (*work)(engine::FaultRecord&);
        const char* check; // null: no arithmetic failure recorded
        const char* line;  // after "The run ended at the pipe number 1000000 in time step 3"
    };
    static volatile double zero = 0.0;
    const Case cases[] = {
        {"noted",
         [](engine::FaultRecord& f) {
             const double a = 1.0 / zero;
             engine::noteIfNotFinite(f, 2.0, "the process rate", "rFinite");
             // The INF here is the first non-finite value noted, so it is kept; the NaN of rB
             // after it does not replace it.
             engine::noteIfNotFinite(f, a, "the process rate", "rA");
             engine::noteIfNotFinite(f, std::sqrt(-1.0 + zero), "the process rate", "rB");
         },
         "process pass", ": computing the process rate rA gave INF, a division by zero."},
        {"notedThenChecked",
         [](engine::FaultRecord& f) {
             engine::noteIfNotFinite(f, std::sqrt(-1.0 + zero), "the balance of", "SF");
             engine::checkArithmetic("process kinetics");
         },
         "process kinetics", ": computing the balance of SF gave NAN, an invalid operation."},
        {"notNoted",
         [](engine::FaultRecord&) { volatile double v = 1e300 * (1e300 + zero); (void)v; },
         "process pass", ": an overflow, found by the check \"process pass\"."},
        // A failure without a raised flag (an equation without a solution)
        // and any other exception are no failures of the arithmetic.
        {"noFlag", [](engine::FaultRecord&) { throw engine::ArithmeticFailure("charge balance"); }, "charge balance",
         "; every quantity of the pipe the run keeps is a finite number."},
        {"exception", [](engine::FaultRecord&) { throw std::runtime_error("reach loop"); }, nullptr,
         "; every quantity of the pipe the run keeps is a finite number."},
    };
    for (const Case& c : cases) {
        engine::RecordingEngineHost host;
        const auto pipe = pipeNamed("P-3");
        engine::FaultRecord fault;
        // The record starts out holding another pipe's fault; every case expects the guard to
        // overwrite it, with a null check where no arithmetic failure is recorded.
        fault.check = "an earlier pipe";
        fault.name = "rEarlier";
        // The lambda notes into the same record the guard fills, because both refer to fault.
        EXPECT_FALSE(engine::computePipeGuarded(host, pipe, fault, [&] { c.work(fault); })) << c.name;
        EXPECT_EQ(host.messages().size(), 1u) << c.name;
        EXPECT_STREQ(fault.check, c.check) << c.name;
        // Time step index 2 shows as step 3, so the steps in the line count from one.
        EXPECT_EQ(engine::terminationCauseWarning(1000000, 2, engine::StateVector{}, fault),
                  std::string("The run ended at the pipe number 1000000 in time step 3") + c.line)
            << c.name;
        EXPECT_FALSE(engine::arithmeticFailed()) << c.name;
    }
}

TEST(ProcessGuard, UnderflowIsNoFailure) {
    engine::RecordingEngineHost host;
    const auto pipe = pipeNamed("P-2");
    volatile double tiny = 1e-300;
    // 1e-300 times 1e-300 underflows and may raise the underflow flag, which the guard does not
    // treat as a failure.
    EXPECT_TRUE(engine::computePipeGuarded(host, pipe, [&] { volatile double v = tiny * 1e-300; (void)v; }));
    EXPECT_TRUE(host.messages().empty());
}

TEST(RecordingEngineHost, RecordsTheDisplayAndPlaysTheAbortCommand) {
    // RunAborted is global, so it is reset before and after to keep this test from affecting
    // others.
    model::RunAborted = false;
    engine::RecordingEngineHost host(200);
    engine::EngineHost& h = host;
    h.setProgressVisible(true);
    h.setPhaseText("Calculating hydraulics");
    h.setProgressPosition(h.progressMaximum() / 2);
    h.setElapsedText("Time passed: 1.5");
    // Each abortRequested call counts as a pending-events call, so the third call aborts and
    // pendingEventCalls reads 3 below.
    host.abortAtPendingEvents(3);
    EXPECT_FALSE(h.abortRequested());
    EXPECT_FALSE(h.abortRequested());
    EXPECT_TRUE(h.abortRequested()); // the user pressed Abort meanwhile
    EXPECT_TRUE(model::RunAborted);
    // The scripted answer is returned by the next message in place of a user's choice.
    host.script(base::kMbNo);
    EXPECT_EQ(h.message(base::MsgKind::Confirmation, "Go on?", base::kMbYes | base::kMbNo), base::kMbNo);
    h.setProgressVisible(false);

    EXPECT_EQ(host.phases(), std::vector<std::string>{"Calculating hydraulics"});
    EXPECT_EQ(host.phase(), "Calculating hydraulics");
    EXPECT_EQ(host.progressPosition(), 100);
    EXPECT_FALSE(host.progressVisible());
    EXPECT_EQ(host.elapsed(), "Time passed: 1.5");
    EXPECT_EQ(host.pendingEventCalls(), 3);
    // Six events: visibility, phase, position, elapsed text, the message at index 4, and
    // visibility off; abort checks add no event.
    ASSERT_EQ(host.events().size(), 6u);
    EXPECT_EQ(host.events()[4].kind, engine::RecordingEngineHost::Event::Kind::Message);
    EXPECT_EQ(host.events()[4].text, "Go on?");
    model::RunAborted = false;
}

} // namespace
