#include "base/Numbers.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

std::string formatG(double x, int precision, int expDigits, char sep, Halves halves) {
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

std::string formatF(double x, int precision, int decimals, char sep, Halves halves) {
    if (!std::isfinite(x)) return nonFinite(x);
    const Decimal full = expand(std::fabs(x));
    if (!full.digits.empty() && full.exp + 1 > precision) return formatG(x, precision, decimals, sep, halves);
    const int keep = full.digits.empty() ? 0 : std::min(precision, full.exp + 1 + decimals);
    const Decimal d = roundSignificant(full, keep, halves);
    if (!d.digits.empty() && d.exp + 1 > precision) return formatG(x, precision, decimals, sep, halves);
    std::string out = (x < 0 && !d.digits.empty()) ? "-" : "";
    return out + fixedText(d, decimals, sep);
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

std::string formatReal23(double x) {
    if (std::isnan(x)) return std::string(20, ' ') + "Nan";
    if (std::isinf(x)) return std::string(19, ' ') + (x < 0 ? "-Inf" : "+Inf");
    Decimal d = roundSignificant(expand(std::fabs(x)), 15);
    std::string out(1, std::signbit(x) && !d.digits.empty() ? '-' : ' ');
    d.digits.resize(15, '0');
    out.push_back(d.digits[0]);
    out.push_back('.');
    out.append(d.digits, 1, 14);
    out.push_back('E');
    out.push_back(d.exp < 0 ? '-' : '+');
    char e[16];
    std::snprintf(e, sizeof e, "%04d", std::abs(d.exp));
    return out + e;
}

std::string formatShortest(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

bool parseNumber(std::string_view cell, char sep, double& out) {
    std::size_t i = 0;
    while (i < cell.size() && cell[i] == ' ') ++i;
    std::string norm;
    norm.reserve(cell.size());
    if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) {
        if (cell[i] == '-') norm.push_back('-');
        ++i;
    }
    bool digits = false, point = false;
    for (; i < cell.size(); ++i) {
        const char c = cell[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            norm.push_back(c);
        } else if (c == sep && !point) {
            point = true;
            norm.push_back('.');
        } else {
            break;
        }
    }
    if (!digits) return false;
    if (i < cell.size() && (cell[i] == 'e' || cell[i] == 'E')) {
        norm.push_back('e');
        ++i;
        if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) norm.push_back(cell[i++]);
        bool expDigits = false;
        for (; i < cell.size() && cell[i] >= '0' && cell[i] <= '9'; ++i) {
            expDigits = true;
            norm.push_back(cell[i]);
        }
        if (!expDigits) return false;
    }
    if (i != cell.size()) return false;
    double v = 0;
    const auto r = std::from_chars(norm.data(), norm.data() + norm.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity, underflow as zero, like the text conversions of the platform.
        v = std::strtod(norm.c_str(), nullptr);
    } else if (r.ec != std::errc() || r.ptr != norm.data() + norm.size()) {
        return false;
    }
    out = v;
    return true;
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
