#include "engine/numerics/Numerics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

using namespace corvane::engine;

namespace {

struct PowerCase {
    const char* name;
    double x, y;
    double expected; // NaN: the case fails
};

class PowerRule : public ::testing::TestWithParam<PowerCase> {};

TEST_P(PowerRule, FollowsTheLiteralRule) {
    const PowerCase& c = GetParam();
    clearArithmeticFlags();
    const double v = Power(c.x, c.y);
    if (std::isnan(c.expected)) {
        EXPECT_TRUE(arithmeticFailed() || !std::isfinite(v));
        EXPECT_THROW(checkArithmetic(v, "power"), ArithmeticFailure);
    } else {
        EXPECT_FALSE(arithmeticFailed());
        EXPECT_EQ(v, c.expected); // exact
    }
}

const double kFails = std::nan("");

INSTANTIATE_TEST_SUITE_P(
    Cases, PowerRule,
    ::testing::Values(PowerCase{"zeroToTheZero", 0.0, 0.0, 1.0}, PowerCase{"zeroSquared", 0.0, 2.0, 0.0},
                      PowerCase{"zeroToAHalf", 0.0, 0.5, 0.0}, PowerCase{"twoCubed", 2.0, 3.0, 8.0},
                      PowerCase{"negativeCubed", -2.0, 3.0, -8.0}, PowerCase{"negativeSquare", -3.0, 2.0, 9.0},
                      PowerCase{"reciprocal", 2.0, -2.0, 0.25}, PowerCase{"anyToTheZero", -7.5, 0.0, 1.0},
                      PowerCase{"cubeRootOfNegative", -8.0, 1.0 / 3.0, kFails},
                      PowerCase{"zeroToANegativeFraction", 0.0, -0.5, kFails},
                      PowerCase{"zeroToANegativeWhole", 0.0, -1.0, kFails}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(Power, AFractionalExponentIsExpOfYLnX) {
    for (double x : {0.1, 2.0, 37.5})
        for (double y : {0.5, 0.6667, 1.3, -0.9}) EXPECT_EQ(Power(x, y), std::exp(y * std::log(x)));
}

// `compute` gives Power(x, y) bit for bit and raises the same failure flags.
template <class F>
void expectLikePower(double x, double y, F compute) {
    clearArithmeticFlags();
    const double expected = Power(x, y);
    const int expectedFlags = raisedFlags() & kFailureFlags;
    clearArithmeticFlags();
    const double v = compute();
    SCOPED_TRACE(testing::Message() << "x=" << x << " y=" << y);
    EXPECT_EQ(raisedFlags() & kFailureFlags, expectedFlags);
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(v));
    else
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(expected));
}

// The powers of one base agree with Power bit for bit and flag for flag,
// whatever exponents come first (the first fractional one takes the
// logarithm that later ones reuse).
TEST(PowersOf, AgreeWithPowerOnEveryPath) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double exponents[] = {0.5, 1.0, 0.1, 0.0, -0.5, 2.0, -1.0, 1.0 / 3.0, 0.7, 1e16 + 2.0, -inf, inf, nan};
    for (double x : {0.0, -0.0, 1e-300, 0.0437, 1.0, 2.0, 37.5, 1e300, -8.0, inf, -inf, nan}) {
        const PowersOf powers(x);
        for (double y : exponents) expectLikePower(x, y, [&] { return powers(y); });
    }
    clearArithmeticFlags();
}

TEST(PowerOfTen, AgreesWithPower) {
    volatile double ten = 10.0;
    EXPECT_EQ(kLnTen, std::log(ten)); // the constant is the library's logarithm
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double y : {0.0, -0.0, 1.0, 3.0, -2.0, 7.4, -7.4, -6.9999, 0.3, 1e-17, -320.5, 310.2, 1e16 + 2.0, nan})
        expectLikePower(10.0, y, [&] { return powerOfTen(y); });
    clearArithmeticFlags();
}

// The mean of e^(-lambda t) over the unit interval, against its series near 0
// (1 - lambda/2 + lambda^2/6 - lambda^3/24 + lambda^4/120) and its closed form elsewhere;
// the step of a relaxation taken with the start rate times it lands exactly
// on the relaxed value.
TEST(MeanRelaxationFactor, IsTheMeanOfTheExponentialOverTheStep) {
    EXPECT_EQ(meanRelaxationFactor(0.0), 1.0);
    for (const double x : {1e-300, 1e-12, 1e-6, 1e-3}) {
        const double series = 1 - x / 2 + x * x / 6 - x * x * x / 24 + x * x * x * x / 120;
        EXPECT_NEAR(meanRelaxationFactor(x), series, 1e-15) << x;
    }
    for (const double x : {0.5, 2.0, 18.2, 122.0, 1e4}) {
        EXPECT_NEAR(meanRelaxationFactor(x), (1 - std::exp(-x)) / x, 1e-15 / std::min(x, 1.0)) << x;
        // x0 relaxing towards 0 by dx/dt = -x: the start rate -x0 times the
        // factor, over the unit step, ends at x0 e^-lambda.
        const double x0 = 3.0;
        EXPECT_NEAR(x0 + (-x * x0) * meanRelaxationFactor(x), x0 * std::exp(-x), 1e-14) << x;
    }
    // A growing exponential (a negative rate constant) is its mean as well.
    EXPECT_NEAR(meanRelaxationFactor(-1.0), std::exp(1.0) - 1, 1e-15);
}

TEST(ProtectedValue, AFailureGivesZeroAndLeavesNoFlag) {
    clearArithmeticFlags();
    volatile double zero = 0.0;
    EXPECT_EQ(protectedValue([&] { return 1.0 / zero; }), 0.0);
    EXPECT_EQ(protectedValue([&] { return std::sqrt(-1.0 + zero); }), 0.0);
    EXPECT_EQ(protectedValue([&] { return Power(-8.0 + zero, 1.0 / 3.0); }), 0.0);
    EXPECT_FALSE(arithmeticFailed()); // the unprotected check after it passes
    EXPECT_NO_THROW(checkArithmetic("after the protected rates"));
    EXPECT_EQ(protectedValue([&] { return 3.0 + zero; }), 3.0);
}

TEST(ProtectedValue, KeepsAFailureRaisedBeforeIt) {
    clearArithmeticFlags();
    volatile double zero = 0.0;
    volatile double inf = 1.0 / zero; // an unprotected failure
    (void)inf;
    EXPECT_EQ(protectedValue([] { return 2.0; }), 2.0);
    EXPECT_THROW(checkArithmetic("the unprotected expression"), ArithmeticFailure);
    clearArithmeticFlags();
}

TEST(Flags, AgreeWithTheLibraryOnBothUnits) {
    clearArithmeticFlags();
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
    EXPECT_EQ(raisedFlags(), 0);
    volatile double zero = 0.0;
    volatile double inf = 1.0 / zero; // SSE arithmetic
    (void)inf;
    EXPECT_NE(raisedFlags() & FE_DIVBYZERO, 0);
    EXPECT_NE(std::fetestexcept(FE_DIVBYZERO), 0);
    clearArithmeticFlags();
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
    volatile long double wideZero = 0.0L;
    volatile long double wide = 1.0L / wideZero; // the x87 unit on x86-64
    (void)wide;
    EXPECT_TRUE(arithmeticFailed());
    EXPECT_THROW(checkArithmetic("a failure of the x87 unit"), ArithmeticFailure);
    clearArithmeticFlags();
    EXPECT_FALSE(arithmeticFailed());
    EXPECT_EQ(protectedValue([&] { return static_cast<double>(1.0L / wideZero); }), 0.0);
    EXPECT_FALSE(arithmeticFailed());
    // Setting restores exactly the flags given, the inexact one included.
    setRaisedFlags(FE_INEXACT | FE_UNDERFLOW);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_INEXACT | FE_UNDERFLOW);
    EXPECT_FALSE(arithmeticFailed());
    setRaisedFlags(FE_OVERFLOW | FE_INEXACT);
    clearFailureFlags();
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_INEXACT);
    clearArithmeticFlags();
}

TEST(Checks, UnderflowIsNoFailure) {
    clearArithmeticFlags();
    volatile double tiny = 1e-308;
    volatile double v = tiny * 1e-100;
    EXPECT_EQ(v, 0.0);
    EXPECT_NO_THROW(checkArithmetic(v, "underflow"));
}

TEST(Rounding, HalvesGoToEven) {
    struct Case {
        double x, whole;
    };
    for (const Case c : {Case{0.5, 0.0}, Case{1.5, 2.0}, Case{2.5, 2.0}, Case{-2.5, -2.0}, Case{2.6, 3.0}})
        EXPECT_EQ(roundHalfEven(c.x), c.whole) << c.x;
    EXPECT_DOUBLE_EQ(round9(0.1234567894), 0.123456789);
    EXPECT_DOUBLE_EQ(round9(0.1234567896), 0.12345679);
    EXPECT_EQ(toSingle(0.1), static_cast<double>(0.1f));
}

// ---- Comparisons within rounding ----------------------------------------------------

double ulpsUp(double x, int n) {
    for (int i = 0; i < n; ++i) x = std::nextafter(x, std::numeric_limits<double>::infinity());
    return x;
}
double ulpsDown(double x, int n) {
    for (int i = 0; i < n; ++i) x = std::nextafter(x, -std::numeric_limits<double>::infinity());
    return x;
}

// Numbers a few units in their last place apart are equal within rounding,
// at every magnitude; a difference of a millionth is none, nor is anything
// but 0 beside 0.
TEST(WithinRounding, TakesAFewUnitsInTheLastPlaceAsEqualAtEveryMagnitude) {
    for (const double x : {1e-300, 3.7e-9, 0.25, 1.0, 32.0, 3540.0, 604800.0, 6.02e23, -2.5}) {
        for (const int n : {0, 1, 2, 4}) {
            EXPECT_TRUE(equalWithinRounding(x, ulpsUp(x, n))) << x << " and " << n << " up";
            EXPECT_TRUE(equalWithinRounding(ulpsDown(x, n), x)) << x << " and " << n << " down";
        }
        EXPECT_FALSE(equalWithinRounding(x, x * (1 + 1e-6))) << x;
        EXPECT_FALSE(equalWithinRounding(x, ulpsUp(x, 64))) << x;
    }
    EXPECT_TRUE(equalWithinRounding(0.0, -0.0));
    EXPECT_FALSE(equalWithinRounding(0.0, 1e-300));
    EXPECT_FALSE(equalWithinRounding(1.0, std::nan("")));
}

// A tie within rounding is neither greater nor short of reaching; a
// difference beyond rounding decides as the plain comparison does.
TEST(WithinRounding, DecidesATieAsEqual) {
    const double a = 3540.0;
    for (const int n : {0, 1, 3}) {
        EXPECT_FALSE(exceedsBeyondRounding(ulpsUp(a, n), a)) << n;
        EXPECT_FALSE(exceedsBeyondRounding(ulpsDown(a, n), a)) << n;
        EXPECT_TRUE(reachesWithinRounding(ulpsUp(a, n), a)) << n;
        EXPECT_TRUE(reachesWithinRounding(ulpsDown(a, n), a)) << n;
    }
    EXPECT_TRUE(exceedsBeyondRounding(a + 1e-6, a));
    EXPECT_FALSE(exceedsBeyondRounding(a - 1e-6, a));
    EXPECT_FALSE(reachesWithinRounding(a - 1e-6, a));
    EXPECT_TRUE(reachesWithinRounding(a + 1e-6, a));
}

// The difference of two terms equal within rounding is 0; any other
// difference is the plain one, bit for bit.
TEST(WithinRounding, ADifferenceWithinRoundingIsZero) {
    EXPECT_EQ(differenceBeyondRounding(0.1 + 0.2, 0.3), 0.0);
    EXPECT_EQ(differenceBeyondRounding(ulpsUp(5e-6, 2), 5e-6), 0.0);
    EXPECT_EQ(differenceBeyondRounding(2.0, 0.0), 2.0);
    EXPECT_EQ(differenceBeyondRounding(0.0, 0.0), 0.0);
    const double a = 0.009607, b = 0.0096069;
    EXPECT_EQ(differenceBeyondRounding(a, b), a - b);
    EXPECT_EQ(differenceBeyondRounding(b, a), b - a);
    EXPECT_TRUE(std::isnan(differenceBeyondRounding(1.0, std::nan(""))));
}

// The integer part of a quotient that lies within rounding below a whole
// number is that number; everything else is truncated towards 0.
TEST(WithinRounding, TruncatesAQuotientJustShortOfAWholeNumberToIt) {
    struct Case {
        double x, whole;
    };
    for (const Case c : {Case{32.0, 32}, Case{ulpsDown(32.0, 1), 32}, Case{ulpsDown(32.0, 3), 32},
                         Case{ulpsUp(32.0, 1), 32}, Case{32.0 / std::nextafter(1.0, 2.0), 32},
                         Case{31.999999, 31}, Case{32.5, 32}, Case{ulpsDown(1.0, 1), 1}, Case{0.999, 0},
                         Case{0.0, 0}, Case{ulpsUp(-3.0, 1), -3}, Case{-2.5, -2}})
        EXPECT_EQ(truncWithinRounding(c.x), c.whole) << c.x;
    EXPECT_EQ(truncWithinRounding(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(truncWithinRounding(std::nan(""))));
}

} // namespace
