#include "engine/quality/ProcessGuard.h"

#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/quality/RecordingEngineHost.h"

using namespace corvane;

namespace {

model::PipeLayoutType pipeNamed(const char* utf8) {
    model::PipeLayoutType p;
    p.PipeName.assignUtf8(utf8);
    return p;
}

TEST(ProcessGuard, AFailingProtectedRateGivesZeroAndThePipeIsComputed) {
    engine::RecordingEngineHost host;
    const auto pipe = pipeNamed("P-1");
    volatile double zero = 0.0;
    double rate = -1;
    double after = 0;
    const bool computed = engine::computePipeGuarded(host, pipe, [&] {
        rate = engine::protectedValue([&] { return 1.0 / zero; }); // a rate that divides by zero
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
    static volatile double zero = 0.0;
    const Case cases[] = {
        {"divisionByZero", [] { volatile double v = 1.0 / zero; (void)v; }},
        {"invalid", [] { volatile double v = std::sqrt(-1.0 + zero); (void)v; }},
        {"overflow", [] { volatile double v = 1e300 * (1e300 + zero); (void)v; }},
        {"negativeBaseRealPower", [] { volatile double v = engine::Power(-2.0 + zero, 0.5); (void)v; }},
        {"exception", [] { throw std::runtime_error("reach loop"); }},
    };
    for (const Case& c : cases) {
        engine::RecordingEngineHost host;
        const auto pipe = pipeNamed("Sø-12");
        EXPECT_FALSE(engine::computePipeGuarded(host, pipe, c.work)) << c.name;
        ASSERT_EQ(host.messages().size(), 1u) << c.name;
        EXPECT_EQ(host.messages()[0].text, "The program terminated at pipe Sø-12") << c.name;
        // The next pipe starts with clear flags.
        EXPECT_FALSE(engine::arithmeticFailed()) << c.name;
    }
}

TEST(ProcessGuard, UnderflowIsNoFailure) {
    engine::RecordingEngineHost host;
    const auto pipe = pipeNamed("P-2");
    volatile double tiny = 1e-300;
    EXPECT_TRUE(engine::computePipeGuarded(host, pipe, [&] { volatile double v = tiny * 1e-300; (void)v; }));
    EXPECT_TRUE(host.messages().empty());
}

TEST(RecordingEngineHost, RecordsTheDisplayAndPlaysTheAbortCommand) {
    model::RunAborted = false;
    engine::RecordingEngineHost host(200);
    engine::EngineHost& h = host;
    h.setProgressVisible(true);
    h.setPhaseText("Calculating hydraulics");
    h.setProgressPosition(h.progressMaximum() / 2);
    h.setElapsedText("Time passed: 1.5");
    host.abortAtPendingEvents(3);
    EXPECT_FALSE(h.abortRequested());
    EXPECT_FALSE(h.abortRequested());
    EXPECT_TRUE(h.abortRequested()); // the user pressed Abort meanwhile
    EXPECT_TRUE(model::RunAborted);
    host.script(base::kMbNo);
    EXPECT_EQ(h.message(base::MsgKind::Confirmation, "Go on?", base::kMbYes | base::kMbNo), base::kMbNo);
    h.setProgressVisible(false);

    EXPECT_EQ(host.phases(), std::vector<std::string>{"Calculating hydraulics"});
    EXPECT_EQ(host.phase(), "Calculating hydraulics");
    EXPECT_EQ(host.progressPosition(), 100);
    EXPECT_FALSE(host.progressVisible());
    EXPECT_EQ(host.elapsed(), "Time passed: 1.5");
    EXPECT_EQ(host.pendingEventCalls(), 3);
    ASSERT_EQ(host.events().size(), 6u);
    EXPECT_EQ(host.events()[4].kind, engine::RecordingEngineHost::Event::Kind::Message);
    EXPECT_EQ(host.events()[4].text, "Go on?");
    model::RunAborted = false;
}

} // namespace
