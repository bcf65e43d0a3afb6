// The result file a calibration worker hands back: every number comes back
// with its exact bits, and a file of another trial, a cut or a damaged file
// gives no result (the calibration then makes the trial itself).
#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "automation/CalTrialProcesses.h"

using namespace corvane;

namespace {

// Tests the text form in which a calibration worker returns a trial result: doubleBitsText and
// parseDoubleBits carry each double by its bits, calTrialResultText writes a result together with
// its request, and parseCalTrialResult gives it back only for the same request and an intact text.
// kRequest is the request that every good file below is written for.
const engine::CalTrialRequest kRequest{9.5, 10, 3, 5};

engine::CalTrialResult sample() {
    engine::CalTrialResult r;
    // Negative zero and a quiet NaN would be lost by a decimal print; the second array of
    // quantities is all zero.
    r.quantities = {{0.1, -0.0, 1e-300, 7.25, std::numeric_limits<double>::quiet_NaN(), 0.3}, {}};
    // Tabs, LF and CRLF inside these texts must come back unchanged.
    r.flowVariationLine = "SH2Sdisw\t\t0.100\t\nsecond line\r\n";
    r.iterationRows = "3\t0.5\r\n";
    return r;
}

TEST(CalTrialResultFile, GivesBackEveryNumberWithItsBits) {
    for (const double v : {0.0, -0.0, 1.0 / 3, -2.5e-310, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::max()}) {
        // Starting at 1, which no v equals, shows that the parse did write the value.
        double back = 1;
        ASSERT_TRUE(automation::parseDoubleBits(automation::doubleBitsText(v), back)) << v;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << v;
    }
    const engine::CalTrialResult r = sample();
    const auto back = automation::parseCalTrialResult(automation::calTrialResultText(kRequest, r), kRequest);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->quantities.size(), r.quantities.size());
    for (std::size_t t = 0; t < r.quantities.size(); ++t)
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(back->quantities[t][i]),
                      std::bit_cast<std::uint64_t>(r.quantities[t][i]));
    EXPECT_EQ(back->flowVariationLine, r.flowVariationLine);
    EXPECT_EQ(back->iterationRows, r.iterationRows);
}

TEST(CalTrialResultFile, RefusesAnotherTrialsOrADamagedFile) {
    const std::string good = automation::calTrialResultText(kRequest, sample());
    struct Case {
        const char* what;
        std::string text;
        engine::CalTrialRequest request;
    };
    engine::CalTrialRequest otherValue = kRequest, otherTry = kRequest, otherRun = kRequest, otherBefore = kRequest;
    otherValue.value = 9.75;
    otherTry.tryNo = 6;
    otherRun.runNumber = 4;
    otherBefore.previousValue = 8;
    std::string badDigit = good;
    // Puts a non-digit ten characters after "rows" in an otherwise good file.
    badDigit[badDigit.find("rows") + 10] = 'g';
    const Case cases[] = {
        {"another trial value", good, otherValue},
        {"another try", good, otherTry},
        {"another run number", good, otherRun},
        {"another value before", good, otherBefore},
        {"empty", "", kRequest},
        {"cut before the end line", good.substr(0, good.size() - 4), kRequest},
        {"cut inside a block", good.substr(0, good.find("iteration") + 12), kRequest},
        {"bytes after the end", good + "x", kRequest},
        {"not a digit", badDigit, kRequest},
        {"a block longer than the file", std::string(good).replace(good.find("iteration 7"), 11, "iteration 99"),
         kRequest},
        {"more rows than lines", std::string(good).replace(good.find("rows 2"), 6, "rows 3"), kRequest},
    };
    // Each case must give no value at all, not a partial result.
    for (const Case& c : cases) EXPECT_FALSE(automation::parseCalTrialResult(c.text, c.request).has_value()) << c.what;
}

} // namespace
