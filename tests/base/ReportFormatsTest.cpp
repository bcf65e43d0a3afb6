// The report formats F(p, d) and G(p, e) against the straightforward
// implementation they replaced, kept here as the reference: the value
// expanded to 40 significant digits by the C library and rounded on those
// digits. The fast formatter must write the same text for every value.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/Numbers.h"

using namespace corvane::base;

namespace {

namespace reference {

// A non-negative decimal as its significant digits without a point, and exp as the power of ten of
// the first digit. For example, 0.125 holds "125" followed by zeros, with exp -1. Empty digits
// stand for zero.
struct Decimal {
    std::string digits;
    int exp = 0;
};

// Writes the value with 40 significant digits through %.39e, then keeps the first digit and the 39
// after the point, and reads the exponent after 'e'. Callers pass a magnitude, because a sign
// would land in digits. Zero returns the empty Decimal with exp 0.
Decimal expand(double ax) {
    Decimal d;
    if (ax == 0.0) return d;
    char buf[80];
    std::snprintf(buf, sizeof buf, "%.39e", ax);
    const char* e = buf;
    while (*e && *e != 'e') ++e;
    d.digits.push_back(buf[0]);
    for (const char* p = buf + 2; p < e; ++p) d.digits.push_back(*p);
    d.exp = std::atoi(e + 1);
    return d;
}

// True only when the digit at n is 5 and every later digit of the 40-digit expansion is 0, so the
// dropped tail is exactly half a unit of digit n-1.
bool exactHalfFrom(const Decimal& d, std::size_t n) {
    if (n >= d.digits.size() || d.digits[n] != '5') return false;
    for (std::size_t i = n + 1; i < d.digits.size(); ++i)
        if (d.digits[i] != '0') return false;
    return true;
}

// Rounds to n significant digits and strips trailing zeros. For n == 0 only the first digit
// decides, giving "1" one power higher or zero. A negative n always gives zero. An all-nines carry
// inserts a leading 1 and drops the last digit, so 9995 kept to 3 digits becomes "1" with exp 3.
Decimal roundSignificant(Decimal d, int n, Halves halves) {
    if (d.digits.empty()) return d;
    if (n <= 0) {
        const bool up = n == 0 && d.digits[0] >= '5' && !(halves == Halves::ToEven && exactHalfFrom(d, 0));
        if (up) return Decimal{"1", d.exp + 1};
        return Decimal{};
    }
    if (static_cast<int>(d.digits.size()) <= n) return d;
    const auto un = static_cast<std::size_t>(n);
    bool up = d.digits[un] >= '5';
    // Only an exact half is steered to even. For 0.125 kept to 2 digits, the kept last digit 2 is
    // even, so it rounds down to 0.12. A non-half tail keeps its nearest rounding.
    if (up && halves == Halves::ToEven && exactHalfFrom(d, un)) up = (d.digits[un - 1] - '0') % 2 != 0;
    d.digits.resize(static_cast<std::size_t>(n));
    if (up) {
        int i = n - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') d.digits[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.digits.pop_back();
            ++d.exp;
        } else {
            ++d.digits[static_cast<std::size_t>(i)];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.exp = 0;
    return d;
}

// Reads the digit standing at 10^pos. Positions outside the stored digits read '0', which pads
// both the integer part and the decimals.
char digitAt(const Decimal& d, int pos) {
    const int idx = d.exp - pos;
    if (idx < 0 || idx >= static_cast<int>(d.digits.size())) return '0';
    return d.digits[static_cast<std::size_t>(idx)];
}

// Writes from the highest integer position down to the units, so a value below 1 gets one leading
// 0, then exactly the requested decimals. No sign is written here.
std::string fixedText(const Decimal& d, int decimals, char sep) {
    std::string out;
    const int top = d.digits.empty() ? 0 : std::max(d.exp, 0);
    for (int pos = top; pos >= 0; --pos) out.push_back(digitAt(d, pos));
    if (decimals > 0) {
        out.push_back(sep);
        for (int pos = -1; pos >= -decimals; --pos) out.push_back(digitAt(d, pos));
    }
    return out;
}

// Rounds to precision significant digits, then switches to exponent form for exponents below -4 or
// at precision and above, as %g does. The exponent is padded to expDigits and has no '+'. For
// example, 0.00002 with expDigits 3 gives "2E-005". Zero of either sign, or a value that rounds to
// zero, gives "0".
std::string formatG(double x, int precision, int expDigits, char sep, Halves halves) {
    const Decimal d = roundSignificant(expand(std::fabs(x)), precision, halves);
    if (d.digits.empty()) return "0";
    std::string out = x < 0 ? "-" : "";
    if (d.exp < -4 || d.exp >= precision) {
        out.push_back(d.digits[0]);
        if (d.digits.size() > 1) {
            out.push_back(sep);
            out.append(d.digits, 1);
        }
        out.push_back('E');
        if (d.exp < 0) out.push_back('-');
        std::string e = std::to_string(std::abs(d.exp));
        if (static_cast<int>(e.size()) < expDigits) e.insert(0, static_cast<std::size_t>(expDigits) - e.size(), '0');
        out += e;
        return out;
    }
    // Fixed form shows just the digits that remain: "12345" with exp 3 needs 5-1-3 = 1 decimal,
    // giving 1234.5.
    const int decimals = std::max(0, static_cast<int>(d.digits.size()) - 1 - d.exp);
    return out + fixedText(d, decimals, sep);
}

// Falls back to the general form when the integer digits exceed precision, checked before rounding
// and again after a carry. For example, 999999.5 with p 6 and d 2 keeps 6 digits, carries to "1"
// with exp 6, and so gives "1E06". The decimals become the exponent digits.
std::string formatF(double x, int precision, int decimals, char sep, Halves halves) {
    const Decimal full = expand(std::fabs(x));
    if (!full.digits.empty() && full.exp + 1 > precision) return reference::formatG(x, precision, decimals, sep, halves);
    // keep caps significant digits at precision. It can be zero or negative when the value lies
    // below the last decimal: 0.0004 with 3 decimals has exp -4, so keep is 0, and the digit 4
    // rounds to zero.
    const int keep = full.digits.empty() ? 0 : std::min(precision, full.exp + 1 + decimals);
    const Decimal d = roundSignificant(full, keep, halves);
    if (!d.digits.empty() && d.exp + 1 > precision) return reference::formatG(x, precision, decimals, sep, halves);
    // The sign is written only when a non-zero digit survives rounding, so -0.004 gives "0.00".
    std::string out = (x < 0 && !d.digits.empty()) ? "-" : "";
    return out + fixedText(d, decimals, sep);
}

} // namespace reference

// One report format under test. The kind letter and the two numbers also seed the random values
// and name the instance.
struct Form {
    char kind; // 'F' or 'G'
    int precision;
    int second; // decimals of F, exponent digits of G
};

// Names such as F10_2 label each instantiation in the test output.
std::string formName(const ::testing::TestParamInfo<Form>& info) {
    return std::string(1, info.param.kind) + std::to_string(info.param.precision) + "_" +
           std::to_string(info.param.second);
}

// Values of every kind a report meets: magnitudes over the whole range the
// forms switch between fixed and scientific, exact halves at the decimals
// written and their neighbours, whole numbers, values just below a power of
// ten (where rounding carries into a new digit), zeros of both signs.
double drawValue(std::mt19937_64& rng, int decimals) {
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double sign = (rng() & 1) ? -1.0 : 1.0;
    // The default branch takes five of the ten kinds, so half the draws are spread evenly over the
    // magnitudes from 1e-25 to 1e25.
    switch (kind(rng)) {
    case 0: { // an exact binary half at or near the written decimals
        const int bits = static_cast<int>(rng() % 24);
        // An odd integer below 2^21 divided by 2^bits is exactly representable and ends in a
        // binary 5, so it often is an exact decimal half.
        const double v = std::ldexp(static_cast<double>(rng() % (1u << 20)) * 2 + 1, -bits);
        return sign * v;
    }
    case 1: { // a decimal half at the written decimals and its neighbours
        // A value ending in a 5 just past the written decimals. Step -1, 0 or +1 takes the double
        // below it (toward zero), the value itself or the double above it.
        const double v = (std::floor(unit(rng) * 1e6) + 0.5) / std::pow(10.0, decimals);
        const int step = static_cast<int>(rng() % 3) - 1;
        return sign * (step == 0 ? v : std::nextafter(v, step > 0 ? INFINITY : 0.0));
    }
    case 2: // whole numbers
        return sign * std::floor(std::pow(10.0, unit(rng) * 17));
    case 3: { // just below a power of ten
        const double p = std::pow(10.0, static_cast<int>(rng() % 40) - 20);
        // Scales p by a factor just below 1, at most 10^-k below, so rounding tends to carry into
        // a new leading digit.
        return sign * p * (1 - std::pow(10.0, -(static_cast<int>(rng() % 16) + 1)) * unit(rng));
    }
    case 4:
        return (rng() & 1) ? 0.0 : -0.0;
    default: // any magnitude from 1e-25 to 1e25
        return sign * std::pow(10.0, unit(rng) * 50 - 25);
    }
}

class ReportForms : public ::testing::TestWithParam<Form> {};

TEST_P(ReportForms, WriteWhatTheReferenceWritesOnAMillionValues) {
    const Form f = GetParam();
    // F and G forms with the same numbers get different seeds, F10_2 1002 and G10_2 1052, and each
    // run draws the same values again.
    std::mt19937_64 rng(static_cast<std::uint64_t>(f.precision * 100 + f.second + (f.kind == 'G' ? 50 : 0)));
    int mismatches = 0;
    // Stops after ten mismatches; ADD_FAILURE reports each one without ending the loop.
    for (int k = 0; k < 1000000 && mismatches < 10; ++k) {
        const double x = drawValue(rng, f.kind == 'F' ? f.second : 3);
        const char sep = (k & 1) ? ',' : '.';
        // Calls without a Halves argument are compared with the reference rounding halves away
        // from zero.
        const std::string got = f.kind == 'F' ? formatF(x, f.precision, f.second, sep)
                                              : formatG(x, f.precision, f.second, sep);
        const std::string want = f.kind == 'F'
                                     ? reference::formatF(x, f.precision, f.second, sep, Halves::AwayFromZero)
                                     : reference::formatG(x, f.precision, f.second, sep, Halves::AwayFromZero);
        if (got != want) {
            ++mismatches;
            // hexfloat prints the exact bits, so a failing value can be typed back in.
            ADD_FAILURE() << f.kind << "(" << f.precision << ", " << f.second << ") of " << std::hexfloat << x
                          << std::defaultfloat << " (" << x << "): " << got << " instead of " << want;
        }
    }
}

TEST_P(ReportForms, RoundHalvesToEvenAsTheReferenceDoes) {
    const Form f = GetParam();
    // All forms share seed 7. ASSERT_EQ ends the test at the first difference.
    std::mt19937_64 rng(7);
    for (int k = 0; k < 20000; ++k) {
        const double x = drawValue(rng, f.kind == 'F' ? f.second : 3);
        const std::string got = f.kind == 'F' ? formatF(x, f.precision, f.second, '.', Halves::ToEven)
                                              : formatG(x, f.precision, f.second, '.', Halves::ToEven);
        const std::string want = f.kind == 'F' ? reference::formatF(x, f.precision, f.second, '.', Halves::ToEven)
                                               : reference::formatG(x, f.precision, f.second, '.', Halves::ToEven);
        ASSERT_EQ(got, want) << std::hexfloat << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportForms,
                         ::testing::Values(Form{'F', 10, 0}, Form{'F', 10, 1}, Form{'F', 10, 2}, Form{'F', 10, 3},
                                           Form{'F', 10, 4}, Form{'F', 10, 5}, Form{'F', 10, 6}, Form{'F', 12, 1},
                                           Form{'F', 12, 2}, Form{'F', 15, 6}, Form{'F', 6, 2}, Form{'G', 10, 1},
                                           Form{'G', 10, 2}, Form{'G', 10, 3}),
                         formName);

// Texts a reader checks by eye: halves away from zero, no "-0", the p cap,
// the fall-back to the general form, exponent padding, the separator.
TEST(ReportForms, KnownTexts) {
    // p is the precision, and second is F's decimals or G's exponent digits, as in Form.
    const struct {
        double x;
        char kind;
        int p, second;
        char sep;
        const char* text;
    } cases[] = {
        {0.125, 'F', 10, 2, '.', "0.13"},       {-0.125, 'F', 10, 2, ',', "-0,13"},
        {-0.004, 'F', 10, 2, '.', "0.00"},      {-0.0, 'F', 10, 4, '.', "0.0000"},
        {2.5, 'F', 10, 0, '.', "3"},            {123456.785, 'F', 6, 2, '.', "123457.00"},
        {999999.5, 'F', 6, 2, '.', "1E06"},      {1234567.0, 'F', 6, 2, '.', "1.23457E06"},
        {12345678901.0, 'F', 10, 2, '.', "1.23456789E10"}, {9999999999.6, 'F', 10, 0, '.', "1E10"},
        {270.14, 'F', 10, 0, '.', "270"},       {20.0, 'F', 10, 2, ',', "20,00"},
        {0.00002, 'G', 10, 3, '.', "2E-005"},   {1.5e-7, 'G', 10, 1, ',', "1,5E-7"},
        {0.0001, 'G', 10, 3, '.', "0.0001"},    {1234.5, 'G', 10, 2, '.', "1234.5"},
        {-0.0, 'G', 10, 3, '.', "0"},           {12345678912.0, 'G', 10, 2, '.', "1.234567891E10"},
    };
    for (const auto& c : cases) {
        const std::string got = c.kind == 'F' ? formatF(c.x, c.p, c.second, c.sep) : formatG(c.x, c.p, c.second, c.sep);
        EXPECT_EQ(got, c.text) << c.kind << "(" << c.p << ", " << c.second << ") of " << c.x;
    }
}

} // namespace
