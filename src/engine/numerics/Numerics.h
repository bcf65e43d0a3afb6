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
#include <cfenv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace corvane::engine {

// An arithmetic failure that ends the current pass.
class ArithmeticFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The flags that count as failures.
inline constexpr int kFailureFlags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

inline void clearArithmeticFlags() noexcept { std::feclearexcept(FE_ALL_EXCEPT); }
inline bool arithmeticFailed() noexcept { return std::fetestexcept(kFailureFlags) != 0; }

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
    std::fexcept_t saved;
    std::fegetexceptflag(&saved, FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    const double v = f();
    const bool failed = arithmeticFailed() || !std::isfinite(v);
    std::fesetexceptflag(&saved, FE_ALL_EXCEPT);
    return failed ? 0.0 : v;
}

// The engine's power function (the rule above). A failing case raises the
// invalid or overflow flag and returns NaN or infinity; it does not throw.
double Power(double x, double y);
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
