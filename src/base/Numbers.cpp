#include "base/Numbers.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>

namespace corvane::base {

namespace {

// A finite non-negative value as decimal digits d0 d1 d2 ... with value
// d0.d1d2... x 10^exp. `digits` is empty for zero.
struct Decimal {
    std::string digits;
    int exp = 0;
};

// Exact enough expansion: 40 significant digits leave every decision of the
// rounding below to digits that are exact for all practical values.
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

// Whether the digits from position n on are exactly one half of the place
// before them: a 5 followed by zeros only.
bool exactHalfFrom(const Decimal& d, std::size_t n) {
    if (n >= d.digits.size() || d.digits[n] != '5') return false;
    for (std::size_t i = n + 1; i < d.digits.size(); ++i)
        if (d.digits[i] != '0') return false;
    return true;
}

// Keeps n significant digits, rounding halves as asked. n <= 0 keeps nothing,
// except that a value above half the next place (or at half, away from zero)
// rounds up to it.
Decimal roundSignificant(Decimal d, int n, Halves halves = Halves::AwayFromZero) {
    if (d.digits.empty()) return d;
    if (n <= 0) {
        // The kept part is 0, an even digit: an exact half goes down when rounding to even.
        const bool up = n == 0 && d.digits[0] >= '5' && !(halves == Halves::ToEven && exactHalfFrom(d, 0));
        if (up) return Decimal{"1", d.exp + 1};
        return Decimal{};
    }
    if (static_cast<int>(d.digits.size()) <= n) return d;
    const auto un = static_cast<std::size_t>(n);
    bool up = d.digits[un] >= '5';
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

char digitAt(const Decimal& d, int pos) { // pos: power of ten
    const int idx = d.exp - pos;
    if (idx < 0 || idx >= static_cast<int>(d.digits.size())) return '0';
    return d.digits[static_cast<std::size_t>(idx)];
}

std::string nonFinite(double x) {
    if (std::isnan(x)) return "NAN";
    return x < 0 ? "-INF" : "INF";
}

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

char g_sep = 0;

} // namespace

double roundHalfEven(double x) { return std::nearbyint(x); }

double roundTo(double x, int decimals) {
    const double f = std::pow(10.0, decimals);
    return std::nearbyint(x * f) / f;
}

char decimalSeparator() {
    if (g_sep == 0) {
        g_sep = '.';
        if (locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
            const char* radix = nl_langinfo_l(RADIXCHAR, loc);
            if (radix && radix[0] && !radix[1]) g_sep = radix[0];
            freelocale(loc);
        }
    }
    return g_sep;
}

void setDecimalSeparator(char sep) { g_sep = sep; }

namespace {

// The general path of formatG and formatF: the value expanded to 40
// significant digits and rounded on those digits. The fast path below gives
// the same text and hands every case it cannot decide to these.
std::string expandedG(double x, int precision, int expDigits, char sep, Halves halves) {
    if (!std::isfinite(x)) return nonFinite(x);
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
    const int decimals = std::max(0, static_cast<int>(d.digits.size()) - 1 - d.exp);
    return out + fixedText(d, decimals, sep);
}

std::string expandedF(double x, int precision, int decimals, char sep, Halves halves) {
    if (!std::isfinite(x)) return nonFinite(x);
    const Decimal full = expand(std::fabs(x));
    if (!full.digits.empty() && full.exp + 1 > precision) return formatG(x, precision, decimals, sep, halves);
    const int keep = full.digits.empty() ? 0 : std::min(precision, full.exp + 1 + decimals);
    const Decimal d = roundSignificant(full, keep, halves);
    if (!d.digits.empty() && d.exp + 1 > precision) return formatG(x, precision, decimals, sep, halves);
    std::string out = (x < 0 && !d.digits.empty()) ? "-" : "";
    return out + fixedText(d, decimals, sep);
}

// ---- The fast path ----------------------------------------------------------------
// A finite value |x| = m * 2^e is scaled by 10^D exactly in 128-bit integers:
// |x| * 10^D = num / den = q + r / den. Rounding q to a whole number decides on
// the exact fraction r / den; the general path decides on the 40-digit
// expansion, whose error is below 1e-23 of the last kept place. The two can
// differ only when the fraction lies that close to one half (without being
// exactly one half) or to one; those cases, and every scale that does not fit
// the integers, go to the general path.

using U128 = unsigned __int128;

constexpr int kMaxFastDigits = 17; // significant digits the fast path keeps (q < 10^18)
// The longest text of the fast path: sign, 18 digits, separator, 17 decimals, exponent.
constexpr std::size_t kFastTextSize = 64;

struct Pow10Table {
    U128 value[39]{};
    int bits[39]{}; // bit width of value[k]
    constexpr Pow10Table() {
        U128 v = 1;
        for (int k = 0; k < 39; ++k) {
            value[k] = v;
            int b = 0;
            for (U128 t = v; t != 0; t >>= 1) ++b;
            bits[k] = b;
            v *= 10;
        }
    }
};
constexpr Pow10Table kPow10;

constexpr double kPow10Double[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

int bitWidth(std::uint64_t v) { return v == 0 ? 0 : 64 - __builtin_clzll(v); }

// |x| split as m * 2^e with m odd (or 0).
struct Binary {
    std::uint64_t m = 0;
    int e = 0;
    int e2 = 0; // |x| lies in [2^(e2-1), 2^e2)
};

Binary splitBinary(double ax) {
    int e2 = 0;
    const double fr = std::frexp(ax, &e2);
    Binary b;
    b.m = static_cast<std::uint64_t>(std::ldexp(fr, 53));
    b.e = e2 - 53;
    b.e2 = e2;
    if (b.m != 0) {
        const int tz = __builtin_ctzll(b.m);
        b.m >>= tz;
        b.e += tz;
    }
    return b;
}

// The exact split of |x| * 10^D: q and the fraction r / den.
struct Scaled {
    U128 q = 0;
    U128 r = 0;
    U128 den = 1;
};

// False when the numbers do not fit 126 bits.
bool scale(const Binary& b, int D, Scaled& out) {
    if (D > 38 || D < -38) return false;
    const int up2 = b.e > 0 ? b.e : 0, down2 = b.e < 0 ? -b.e : 0;
    const int up10 = D > 0 ? D : 0, down10 = D < 0 ? -D : 0;
    if (bitWidth(b.m) + up2 + kPow10.bits[up10] > 125) return false;
    if (down2 + kPow10.bits[down10] > 125) return false;
    const U128 num = (static_cast<U128>(b.m) << up2) * kPow10.value[up10];
    if (down10 == 0) {
        out.den = static_cast<U128>(1) << down2;
        out.q = num >> down2;
        out.r = num & (out.den - 1);
    } else {
        out.den = (static_cast<U128>(1) << down2) * kPow10.value[down10];
        out.q = num / out.den;
        out.r = num % out.den;
    }
    return true;
}

// Rounds q by its fraction; false when the general path must decide.
bool roundScaled(Scaled& s, Halves halves) {
    const U128 twoR = s.r << 1;
    const U128 margin = s.den >> 59;
    if (twoR == s.den) {
        if (halves == Halves::AwayFromZero || (s.q & 1) != 0) ++s.q;
        return true;
    }
    const U128 fromHalf = twoR > s.den ? twoR - s.den : s.den - twoR;
    if (fromHalf <= margin || s.den - s.r <= margin) return false;
    if (twoR > s.den) ++s.q;
    return true;
}

// Writes v in decimal, at least `minDigits` digits; returns the end.
char* writeDigits(char* out, std::uint64_t v, int minDigits) {
    char tmp[24];
    int n = 0;
    do {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n < minDigits) tmp[n++] = '0';
    while (n > 0) *out++ = tmp[--n];
    return out;
}

// Power of ten of the leading digit of |x| >= 1 below 1e22, exactly.
int wholeExponent(double ax) {
    int k = 0;
    while (k < 22 && ax >= kPow10Double[k + 1]) ++k;
    return k;
}

// The `precision` significant digits of ax > 0, rounded as asked: q in
// [10^(precision-1), 10^precision) and the power of ten `exp` of the leading
// digit. False when the general path must decide.
bool fastSignificant(double ax, int precision, Halves halves, std::uint64_t& q, int& exp) {
    const Binary b = splitBinary(ax);
    // The power of ten of the leading digit is this estimate or one more; the
    // exact scaling below settles it.
    exp = static_cast<int>(std::floor((b.e2 - 1) * 0.30102999566398120));
    Scaled s;
    const std::uint64_t low = static_cast<std::uint64_t>(kPow10.value[precision - 1]);
    const std::uint64_t high = static_cast<std::uint64_t>(kPow10.value[precision]);
    for (int tries = 0;; ++tries) {
        if (tries == 3 || !scale(b, precision - 1 - exp, s)) return false;
        if (s.q >= high) ++exp;
        else if (s.q < low) --exp;
        else break;
    }
    if (!roundScaled(s, halves)) return false;
    q = static_cast<std::uint64_t>(s.q);
    if (q == high) {
        q = low;
        ++exp;
    }
    return true;
}

// G(p, e) on the fast path; false when the general path must write it.
bool fastG(double x, int precision, int expDigits, char sep, Halves halves, char* buf, std::size_t& len) {
    if (precision < 1 || precision > kMaxFastDigits || expDigits > 8) return false;
    const double ax = std::fabs(x);
    if (ax == 0.0) {
        buf[0] = '0';
        len = 1;
        return true;
    }
    if (ax >= 1e22) return false;
    std::uint64_t q = 0;
    int exp = 0;
    if (!fastSignificant(ax, precision, halves, q, exp)) return false;
    while (q % 10 == 0) q /= 10;
    char* o = buf;
    if (x < 0) *o++ = '-';
    char digits[24];
    const int n = static_cast<int>(writeDigits(digits, q, 1) - digits);
    if (exp < -4 || exp >= precision) {
        *o++ = digits[0];
        if (n > 1) {
            *o++ = sep;
            for (int k = 1; k < n; ++k) *o++ = digits[k];
        }
        *o++ = 'E';
        if (exp < 0) *o++ = '-';
        o = writeDigits(o, static_cast<std::uint64_t>(exp < 0 ? -exp : exp), expDigits);
    } else if (exp < 0) {
        *o++ = '0';
        *o++ = sep;
        for (int k = -1; k > exp; --k) *o++ = '0';
        for (int k = 0; k < n; ++k) *o++ = digits[k];
    } else {
        for (int k = 0; k <= exp; ++k) *o++ = k < n ? digits[k] : '0';
        if (n > exp + 1) {
            *o++ = sep;
            for (int k = exp + 1; k < n; ++k) *o++ = digits[k];
        }
    }
    len = static_cast<std::size_t>(o - buf);
    return true;
}

// F(p, d) on the fast path; false when the general path must write it.
bool fastF(double x, int precision, int decimals, char sep, Halves halves, char* buf, std::size_t& len) {
    if (precision < 1 || precision > kMaxFastDigits || decimals < 0 || decimals >= precision) return false;
    const double ax = std::fabs(x);
    if (ax >= 1e17) return false;
    // More digits before the separator than the precision: the general form.
    const int exp = ax >= 1.0 ? wholeExponent(ax) : -1;
    if (exp + 1 > precision) return false;
    const int D = std::min(decimals, precision - 1 - exp);
    Scaled s;
    if (!scale(splitBinary(ax), D, s) || !roundScaled(s, halves)) return false;
    const auto q = static_cast<std::uint64_t>(s.q);
    char digits[24];
    const int n = static_cast<int>(writeDigits(digits, q, D + 1) - digits);
    if (n - D > precision) return false; // rounded up past the precision: the general form
    char* o = buf;
    if (x < 0 && q != 0) *o++ = '-';
    for (int k = 0; k < n - D; ++k) *o++ = digits[k];
    if (decimals > 0) {
        *o++ = sep;
        for (int k = n - D; k < n; ++k) *o++ = digits[k];
        for (int k = D; k < decimals; ++k) *o++ = '0';
    }
    len = static_cast<std::size_t>(o - buf);
    return true;
}

} // namespace

std::string formatG(double x, int precision, int expDigits, char sep, Halves halves) {
    char buf[kFastTextSize];
    std::size_t len = 0;
    if (std::isfinite(x) && fastG(x, precision, expDigits, sep, halves, buf, len)) return std::string(buf, len);
    return expandedG(x, precision, expDigits, sep, halves);
}

std::string formatF(double x, int precision, int decimals, char sep, Halves halves) {
    char buf[kFastTextSize];
    std::size_t len = 0;
    if (std::isfinite(x) && fastF(x, precision, decimals, sep, halves, buf, len)) return std::string(buf, len);
    return expandedF(x, precision, decimals, sep, halves);
}

void appendF(std::string& out, double x, int precision, int decimals, char sep) {
    char buf[kFastTextSize];
    std::size_t len = 0;
    if (std::isfinite(x) && fastF(x, precision, decimals, sep, Halves::AwayFromZero, buf, len))
        out.append(buf, len);
    else
        out += expandedF(x, precision, decimals, sep, Halves::AwayFromZero);
}

void appendG(std::string& out, double x, int precision, int expDigits, char sep) {
    char buf[kFastTextSize];
    std::size_t len = 0;
    if (std::isfinite(x) && fastG(x, precision, expDigits, sep, Halves::AwayFromZero, buf, len))
        out.append(buf, len);
    else
        out += expandedG(x, precision, expDigits, sep, Halves::AwayFromZero);
}

std::string formatE(double x, int precision, int expDigits, char sep, Halves halves) {
    if (!std::isfinite(x)) return nonFinite(x);
    const int p = std::max(precision, 1);
    Decimal d = roundSignificant(expand(std::fabs(x)), p, halves);
    const bool zero = d.digits.empty();
    d.digits.resize(static_cast<std::size_t>(p), '0');
    std::string out = (x < 0 && !zero) ? "-" : "";
    out.push_back(d.digits[0]);
    if (p > 1) {
        out.push_back(sep);
        out.append(d.digits, 1);
    }
    out.push_back('E');
    out.push_back(d.exp < 0 ? '-' : '+');
    std::string e = std::to_string(std::abs(d.exp));
    if (static_cast<int>(e.size()) < expDigits) e.insert(0, static_cast<std::size_t>(expDigits) - e.size(), '0');
    return out + e;
}

namespace {

constexpr std::size_t kReal23Size = 23;

// The 23 characters of formatReal23 into `buf`.
void writeReal23(double x, char* buf) {
    const auto put = [&](std::string_view text) { std::memcpy(buf, text.data(), kReal23Size); };
    if (std::isnan(x)) return put("                    Nan");
    if (std::isinf(x)) return put(x < 0 ? "                   -Inf" : "                   +Inf");
    if (x == 0.0) return put(" 0.00000000000000E+0000"); // -0 too
    // The fast path: 15 digits scaled exactly; the general path below writes
    // what it cannot decide.
    std::uint64_t q = 0;
    int exp = 0;
    char digits[kFastTextSize];
    if (fastSignificant(std::fabs(x), 15, Halves::AwayFromZero, q, exp)) {
        writeDigits(digits, q, 15);
    } else {
        Decimal d = roundSignificant(expand(std::fabs(x)), 15);
        d.digits.resize(15, '0');
        std::memcpy(digits, d.digits.data(), 15);
        exp = d.exp;
    }
    buf[0] = x < 0 ? '-' : ' ';
    buf[1] = digits[0];
    buf[2] = '.';
    std::memcpy(buf + 3, digits + 1, 14);
    buf[17] = 'E';
    buf[18] = exp < 0 ? '-' : '+';
    // Every finite double has an exponent of at most three digits.
    writeDigits(buf + 19, static_cast<std::uint64_t>(exp < 0 ? -exp : exp), 4);
}

} // namespace

std::string formatReal23(double x) {
    char buf[kReal23Size];
    writeReal23(x, buf);
    return std::string(buf, kReal23Size);
}

void appendReal23(std::string& out, double x) {
    char buf[kReal23Size];
    writeReal23(x, buf);
    out.append(buf, kReal23Size);
}

std::string formatShortest(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

bool parseNumber(std::string_view cell, char sep, double& out) {
    return readNumber(cell, sep, out) == NumberRead::Number;
}

namespace {

// A whole-cell number split into its parts: the sign and the digits with
// their point as "." (`mantissa`), and the exponent's sign and digits as
// written after E (`exponent`, empty without one). False when the cell is no
// number by the grammar of parseNumber.
bool scanNumber(std::string_view cell, char sep, std::string& mantissa, std::string& exponent) {
    std::size_t i = 0;
    while (i < cell.size() && cell[i] == ' ') ++i;
    mantissa.clear();
    exponent.clear();
    mantissa.reserve(cell.size());
    if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) {
        if (cell[i] == '-') mantissa.push_back('-');
        ++i;
    }
    bool digits = false, point = false;
    for (; i < cell.size(); ++i) {
        const char c = cell[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            mantissa.push_back(c);
        } else if (c == sep && !point) {
            point = true;
            mantissa.push_back('.');
        } else {
            break;
        }
    }
    if (!digits) return false;
    if (i < cell.size() && (cell[i] == 'e' || cell[i] == 'E')) {
        ++i;
        if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) exponent.push_back(cell[i++]);
        bool expDigits = false;
        for (; i < cell.size() && cell[i] >= '0' && cell[i] <= '9'; ++i) {
            expDigits = true;
            exponent.push_back(cell[i]);
        }
        if (!expDigits) return false;
    }
    return i == cell.size();
}

// Whether the number of scanNumber's parts `mantissa` and `exponent`, whose
// digits are not all 0, is 1 or more in magnitude: the power of ten of its
// first significant digit, that of the digits as written plus the exponent,
// is 0 or more. (An exponent of more than 18 digits counts as 10^18: no cell
// holds as many digits.)
bool magnitudeAtLeastOne(std::string_view mantissa, std::string_view exponent) {
    long long integerDigits = 0; // of the integer part, from its first non-zero digit
    long long zerosAfterPoint = 0; // before the first non-zero digit, when the integer part is 0
    bool point = false;
    for (const char c : mantissa) {
        if (c == '.') {
            if (integerDigits > 0) break;
            point = true;
        } else if (c >= '0' && c <= '9') {
            if (!point && (integerDigits > 0 || c != '0')) ++integerDigits;
            if (point && c != '0') break;
            if (point) ++zerosAfterPoint;
        }
    }
    const long long power = integerDigits > 0 ? integerDigits - 1 : -(zerosAfterPoint + 1);
    const bool negative = !exponent.empty() && exponent[0] == '-';
    std::string_view digits = exponent;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    while (!digits.empty() && digits[0] == '0') digits.remove_prefix(1);
    long long written = 0;
    if (digits.size() > 18) {
        written = 1000000000000000000LL;
    } else if (!digits.empty()) {
        std::from_chars(digits.data(), digits.data() + digits.size(), written);
    }
    return power + (negative ? -written : written) >= 0;
}

} // namespace

NumberRead readNumber(std::string_view cell, char sep, double& out) {
    std::string norm, exponent;
    if (!scanNumber(cell, sep, norm, exponent)) return NumberRead::NotANumber;
    const std::size_t mantissaSize = norm.size();
    if (!exponent.empty()) norm += "e" + exponent;
    double v = 0;
    const auto r = std::from_chars(norm.data(), norm.data() + norm.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond a double's range. A number of 1 or more overflows: it would
        // read as an infinity, which no number of the program may be. A
        // smaller one underflows (from_chars reads every number that rounds
        // to a subnormal) and reads as the C library reads it, as 0 of its
        // sign. Decided here rather than by the C library, whose reading
        // follows the locale's decimal separator: under a decimal comma it
        // would stop at the point and take the integer part.
        if (magnitudeAtLeastOne(std::string_view(norm).substr(0, mantissaSize), exponent))
            return NumberRead::OutOfRange;
        v = norm[0] == '-' ? -0.0 : 0.0;
    } else if (r.ec != std::errc() || r.ptr != norm.data() + norm.size()) {
        return NumberRead::NotANumber;
    }
    out = v;
    return NumberRead::Number;
}

namespace {

// The decimal sub-units, as the literals the unit tables hold.
constexpr double kDecimalSubUnits[] = {1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6};

// The power of ten by which a value in the unit of `factor` is written: 0 for
// the base unit, 1 to 6 for the decimal sub-units, -1 for any other factor.
int decimalShift(double factor) {
    if (factor == 1.0) return 0;
    for (int k = 0; k < static_cast<int>(std::size(kDecimalSubUnits)); ++k)
        if (factor == kDecimalSubUnits[k]) return k + 1;
    return -1;
}

// A number cell as its decimal: the sign and the digits with their point, and
// the exponent written after them (0 without one). Nothing when the cell is
// not a number by the grammar of readNumber ("." as the separator), or its
// exponent is beyond any number.
struct TypedDecimal {
    std::string mantissa;
    long long exponent = 0;
};

std::optional<TypedDecimal> typedDecimal(std::string_view cell) {
    TypedDecimal d;
    std::string exponent;
    if (!scanNumber(cell, '.', d.mantissa, exponent)) return std::nullopt;
    if (!exponent.empty()) {
        const char* first = exponent.data() + (exponent[0] == '+' ? 1 : 0);
        const auto r = std::from_chars(first, exponent.data() + exponent.size(), d.exponent);
        if (r.ec != std::errc() || d.exponent > 100000 || d.exponent < -100000) return std::nullopt;
    }
    return d;
}

// The decimal `d` moved down by `shift` powers of ten, read once: the double
// nearest to it. Nothing when it lies beyond the normal range.
std::optional<double> movedDown(const TypedDecimal& d, int shift) {
    const std::string text = d.mantissa + "e" + std::to_string(d.exponent - shift);
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

// The shortest decimal of the finite, non-zero `v` with its exponent moved up
// by `shift`, in plain notation where that stays short, else scientific.
std::string movedShortest(double v, int shift) {
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(written.ptr - buf));
    const std::size_t e = text.find('e');
    std::string out;
    std::size_t i = 0;
    if (text[0] == '-') {
        out.push_back('-');
        i = 1;
    }
    std::string digits;
    for (; i < e; ++i)
        if (text[i] != '.') digits.push_back(text[i]);
    int exponent = 0;
    const char* expStart = text[e + 1] == '+' ? buf + e + 2 : buf + e + 1;
    std::from_chars(expStart, written.ptr, exponent);
    exponent += shift;
    const auto n = static_cast<int>(digits.size());
    if (exponent < -5 || exponent > 20) {
        out += digits.substr(0, 1);
        if (n > 1) out += "." + digits.substr(1);
        out += "e" + std::to_string(exponent);
    } else if (exponent < 0) {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (exponent + 1 >= n) {
        out += digits + std::string(static_cast<std::size_t>(exponent + 1 - n), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
               digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return out;
}

} // namespace

double scaleByUnit(std::string_view typed, double x, double factor) {
    const int shift = decimalShift(factor);
    if (shift <= 0 || x == 0.0 || !std::isfinite(x)) return x * factor;
    // The decimal typed, unless the cell is not the number (then x's shortest
    // decimal, which is the decimal typed for up to 15 significant digits).
    double read = 0;
    std::optional<TypedDecimal> d;
    if (readNumber(typed, '.', read) == NumberRead::Number && read == x) d = typedDecimal(typed);
    if (!d) d = typedDecimal(formatShortest(x));
    const std::optional<double> v = d ? movedDown(*d, shift) : std::nullopt;
    // Below the normal range the text reads as out of range: the product is as close.
    return v ? *v : x * factor;
}

double scaleByUnit(double x, double factor) { return scaleByUnit(formatShortest(x), x, factor); }

std::string formatInUnit(double v, double factor, char sep) {
    const double q = v / factor;
    std::string text = formatG(q, 15, 0, '.');
    const auto readsBack = [&](const std::string& t) {
        double x = 0;
        return readNumber(t, '.', x) == NumberRead::Number && scaleByUnit(t, x, factor) == v;
    };
    if (std::isfinite(v) && std::isfinite(q) && !readsBack(text)) {
        if (const int shift = decimalShift(factor); shift >= 0) {
            // Read as the same decimal moved back: v's own shortest decimal.
            text = movedShortest(v, shift);
        } else {
            // A unit that multiplies: the quotient itself, in the general
            // form where that reads back as it. (Not every double is a
            // product of a double and such a factor.)
            double back = 0;
            if (readNumber(text, '.', back) != NumberRead::Number || back != q) text = formatShortest(q);
        }
    }
    if (sep != '.') std::replace(text.begin(), text.end(), '.', sep);
    return text;
}

bool parseInteger(std::string_view cell, long long& out) {
    std::size_t i = 0;
    while (i < cell.size() && cell[i] == ' ') ++i;
    bool neg = false;
    if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) neg = cell[i++] == '-';
    if (i == cell.size()) return false;
    unsigned long long v = 0;
    const auto r = std::from_chars(cell.data() + i, cell.data() + cell.size(), v);
    if (r.ec != std::errc() || r.ptr != cell.data() + cell.size()) return false;
    if (v > static_cast<unsigned long long>(INT64_MAX) + (neg ? 1ULL : 0ULL)) return false;
    out = neg ? static_cast<long long>(0ULL - v) : static_cast<long long>(v);
    return true;
}

} // namespace corvane::base
