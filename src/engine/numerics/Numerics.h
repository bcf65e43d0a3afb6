#pragma once
// The arithmetic rules of the engine.
//
// Failures. Division by zero, an invalid operation and an overflow are
// failures; underflow is not. They are detected through the floating-point
// exception flags (and a result that is not finite), never by traps: a
// computation runs, then its guard asks whether a failure flag was raised.
// - A protected expression (the rates the kinetics step lists) is evaluated by
//   protectedValue: when it fails the value is 0 and the computation goes on.
// - Everything else is unprotected: the caller clears the flags at the start
//   of a unit of work and calls checkArithmetic at its end, which throws
//   ArithmeticFailure; the run driver turns that into its termination message.
//
// Powers. x^0 = 1; 0^y = 0 for y > 0; an integral exponent gives the repeated
// product (its reciprocal for a negative exponent); any other exponent gives
// exp(y ln x), which fails for x < 0.
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace corvane::engine {

// The flags that count as failures.
inline constexpr int kFailureFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

// The raised flags (FE_ALL_EXCEPT bits), and setting them to exactly `flags`.
// On x86-64 the double arithmetic raises its flags in the SSE control
// register and the x87 unit keeps flags of its own; both are read and
// written here directly. The library's functions save and reload the whole
// x87 environment on every clear, which costs more than the rates the flags
// guard. Elsewhere the library's functions serve.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
inline int raisedFlags() noexcept {
    unsigned sse = 0;
    unsigned short x87 = 0;
    asm volatile("stmxcsr %0" : "=m"(sse)::"memory");
    asm volatile("fnstsw %0" : "=am"(x87)::"memory");
    return static_cast<int>((sse | x87) & FE_ALL_EXCEPT);
}
inline void setRaisedFlags(int flags) noexcept {
    unsigned sse = 0;
    asm volatile("fnclex" ::: "memory");
    asm volatile("stmxcsr %0" : "=m"(sse)::"memory");
    sse = (sse & ~static_cast<unsigned>(FE_ALL_EXCEPT)) | (static_cast<unsigned>(flags) & FE_ALL_EXCEPT);
    asm volatile("ldmxcsr %0" ::"m"(sse) : "memory");
}
// Makes `v` computed here, before any flag is read after it.
inline void keepComputed(double& v) noexcept { asm volatile("" : "+x"(v)); }
#else
inline int raisedFlags() noexcept { return std::fetestexcept(FE_ALL_EXCEPT); }
inline void setRaisedFlags(int flags) noexcept {
    std::feclearexcept(FE_ALL_EXCEPT);
    if (flags != 0) std::feraiseexcept(flags);
}
inline void keepComputed(double&) noexcept {}
#endif

// An arithmetic failure that ends the current pass. It keeps the check that
// found it (`where`, a text that lives as long as the program) and the
// failure flags raised when it was found (0 for a failure found otherwise,
// such as an equation without a solution).
class ArithmeticFailure : public std::runtime_error {
public:
    explicit ArithmeticFailure(const char* where)
        : std::runtime_error(where), m_where(where), m_flags(raisedFlags() & kFailureFlags) {}
    const char* where() const noexcept { return m_where; }
    int flags() const noexcept { return m_flags; }

private:
    const char* m_where;
    int m_flags;
};

inline void clearArithmeticFlags() noexcept { setRaisedFlags(0); }
inline bool arithmeticFailed() noexcept { return (raisedFlags() & kFailureFlags) != 0; }
// Clears the failure flags and keeps the others.
inline void clearFailureFlags() noexcept { setRaisedFlags(raisedFlags() & ~kFailureFlags); }

// Throws ArithmeticFailure naming `where` when a failure flag is raised or
// `value` is not finite. Returns `value`.
double checkArithmetic(double value, const char* where);
// Throws ArithmeticFailure naming `where` when a failure flag is raised.
void checkArithmetic(const char* where);

// Evaluates `f`; a failure inside it (a raised flag or a result that is not
// finite) yields 0. The flags raised before the call are kept, and those
// raised inside are dropped, so a protected failure never reaches an
// unprotected check.
template <class F>
double protectedValue(F&& f) {
    const int saved = raisedFlags();
    if (saved != 0) setRaisedFlags(0);
    double v = f();
    keepComputed(v);
    const bool failed = arithmeticFailed() || !std::isfinite(v);
    setRaisedFlags(saved);
    return failed ? 0.0 : v;
}

// The engine's power function (the rule above). A failing case raises the
// invalid or overflow flag and returns NaN or infinity; it does not throw.
double Power(double x, double y);
// The largest whole exponent Power takes as a repeated product.
inline constexpr double kLargestProductExponent = 9.0e15;

// Powers of one base: p(y) is Power(x, y), bit for bit and with the same
// flags, for every y; the logarithm that fractional exponents need is taken
// once, at the first of them, rather than once per power. A base that is not
// positive takes Power's own path every time (its logarithm may fail, and a
// failure is raised by each power that meets it).
class PowersOf {
public:
    explicit PowersOf(double x) noexcept : m_x(x) {}
    double operator()(double y) const {
        const bool whole = std::trunc(y) == y && std::fabs(y) <= kLargestProductExponent;
        if (y == 0.0 || (m_x == 0.0 && y > 0.0) || whole || !(m_x > 0.0)) return Power(m_x, y);
        if (!m_haveLn) {
            m_ln = std::log(m_x);
            m_haveLn = true;
        }
        return std::exp(y * m_ln);
    }

private:
    double m_x;
    mutable double m_ln = 0;
    mutable bool m_haveLn = false;
};

// The natural logarithm of ten, rounded to the nearest double: the value of
// std::log(10.0).
inline constexpr double kLnTen = 2.302585092994045684017991454684364208;

// Power(10, y), bit for bit and with the same flags, without taking the
// logarithm of ten each time.
inline double powerOfTen(double y) {
    const bool whole = std::trunc(y) == y && std::fabs(y) <= kLargestProductExponent;
    if (y == 0.0 || whole) return Power(10.0, y);
    return std::exp(y * kLnTen);
}

// The mean of e^(-lambda t) over 0 <= t <= 1: (1 - e^-lambda) / lambda, and 1
// at lambda = 0. A quantity x that relaxes as dx/dt = -k (x - x*) towards a
// fixed x* moves in a step h by exactly h (-k (x0 - x*)) times this factor of
// lambda = k h: the start rate times it is the mean rate of the step.
inline double meanRelaxationFactor(double lambda) {
    return lambda == 0.0 ? 1.0 : -std::expm1(-lambda) / lambda;
}

// ---- Comparisons within rounding -------------------------------------------------
//
// Two numbers that exact arithmetic makes equal (a length and a whole number
// of reaches, a sum of equal time steps and the step length, the two terms of
// an exchange at equilibrium) come out of the floating-point arithmetic a few
// units in their last place apart, either way. A decision taken on their
// difference goes by that last bit, and a change of an input in its last
// digit turns it. These helpers take such numbers as equal: a and b are equal
// within rounding when they differ by at most kRoundingUlps units in the last
// place of the larger magnitude (counted as that many machine epsilons of
// it, a slightly wider margin). The tolerance is relative, so that small
// numbers are compared as finely as large ones; 0 is equal within rounding to
// nothing but 0. A NaN is equal to nothing and raises the invalid flag as
// the plain comparisons do.
inline constexpr double kRoundingUlps = 8;

inline double roundingTolerance(double a, double b) {
    return kRoundingUlps * std::numeric_limits<double>::epsilon() * std::max(std::fabs(a), std::fabs(b));
}
inline bool equalWithinRounding(double a, double b) { return std::fabs(a - b) <= roundingTolerance(a, b); }
// a > b by more than rounding (a tie is not greater).
inline bool exceedsBeyondRounding(double a, double b) { return a > b && !equalWithinRounding(a, b); }
// a >= b, a tie within rounding included.
inline bool reachesWithinRounding(double a, double b) { return a >= b || equalWithinRounding(a, b); }
// a - b, or 0 when the two are equal within rounding: the difference exact
// arithmetic gives where it is 0, and a difference beyond rounding as it is.
inline double differenceBeyondRounding(double a, double b) {
    const double d = a - b;
    return std::fabs(d) <= roundingTolerance(a, b) ? 0.0 : d;
}
// The integer part of x (towards 0), where a quotient within rounding below
// (above, for a negative x) a whole number counts as that number.
inline double truncWithinRounding(double x) {
    const double t = std::trunc(x);
    const double next = x > 0 ? t + 1 : t - 1;
    return x != t && equalWithinRounding(x, next) ? next : t;
}

// Square root and natural logarithm; a negative argument (or 0 for the
// logarithm) raises the failure flags as the library functions do.
inline double checkedSqrt(double x) { return std::sqrt(x); }
inline double checkedLn(double x) { return std::log(x); }

// Rounding to the nearest integer, halves to even (never std::round).
inline double roundHalfEven(double x) { return std::nearbyint(x); }
// Rounding to the nearest multiple of 1e-9, halves to even.
double round9(double x);
// A value stored in single precision and read back.
inline double toSingle(double x) { return static_cast<double>(static_cast<float>(x)); }

} // namespace corvane::engine
