#include "engine/numerics/Numerics.h"

#include <cstdint>
#include <limits>

namespace corvane::engine {

double checkArithmetic(double value, const char* where) {
    if (arithmeticFailed() || !std::isfinite(value)) throw ArithmeticFailure(where);
    return value;
}

void checkArithmetic(const char* where) {
    if (arithmeticFailed()) throw ArithmeticFailure(where);
}

namespace {

// x^n by the repeated product, for a whole n.
double repeatedProduct(double x, std::int64_t n) {
    const bool reciprocal = n < 0;
    std::uint64_t k = reciprocal ? static_cast<std::uint64_t>(-(n + 1)) + 1 : static_cast<std::uint64_t>(n);
    double r = 1.0;
    if (k <= 64) {
        for (std::uint64_t i = 0; i < k; ++i) r *= x;
    } else {
        // Exponents this large do not occur in the model; squaring keeps the
        // loop short and gives the same value to rounding.
        double b = x;
        while (k > 0) {
            if (k & 1u) r *= b;
            b *= b;
            k >>= 1;
        }
    }
    return reciprocal ? 1.0 / r : r;
}

} // namespace

double Power(double x, double y) {
    if (y == 0.0) return 1.0;
    if (x == 0.0 && y > 0.0) return 0.0;
    if (std::trunc(y) == y && std::fabs(y) <= kLargestProductExponent) return repeatedProduct(x, static_cast<std::int64_t>(y));
    if (x < 0.0) {
        std::feraiseexcept(FE_INVALID);
        return std::numeric_limits<double>::quiet_NaN();
    }
    return std::exp(y * std::log(x));
}

double round9(double x) {
    const double scaled = x * 1e9;
    if (!std::isfinite(scaled)) return x;
    return std::nearbyint(scaled) / 1e9;
}

} // namespace corvane::engine
