#include "parameters/exchange/ParameterTextFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Cp1252.h"
#include "base/Numbers.h"
#include "base/TextLines.h"

namespace corvane::exchange {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string formatParameterNumber(double x, char sep) { return base::formatGeneral(x, sep); }

std::string formatSettingReal(double x) { return base::formatReal23(x); }

std::vector<std::string> splitParameterLines(std::string_view fileBytes) {
    // Whatever follows an end-of-file byte is not part of the file.
    if (const auto eof = fileBytes.find('\x1A'); eof != std::string_view::npos) fileBytes = fileBytes.substr(0, eof);
    const std::string text = base::decodeTextFile(fileBytes);

    // CR LF, LF and a CR alone each end a line, as in every text the program
    // reads: a file saved with CR line ends keeps every key on its own line.
    return base::splitTextLines(text);
}

LineFields splitFields(std::string_view line) {
    LineFields fields{};
    std::size_t n = 0;
    std::size_t start = 0;
    while (n < kMaxFields) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields[n] = line.substr(start);
            break;
        }
        fields[n++] = line.substr(start, tab - start);
        start = tab + 1;
    }
    return fields;
}

std::string keyForMatching(std::string_view key) { return base::asciiLower(key); }

bool convertReal(std::string_view field, char sep, double& out) {
    // Trailing blanks are allowed; everything else must be a number.
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    std::string norm(field);
    for (char& c : norm)
        if (c == ',' || c == sep) c = '.';
    double v = 0;
    if (!base::parseNumber(norm, '.', v) || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool convertInteger(std::string_view field, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';

    int base = 10;
    if (i < field.size() && field[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < field.size() && field[i] == '0' && (field[i + 1] == 'x' || field[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == field.size()) return false;

    // Accumulate with a ceiling well above any 32-bit value so nothing overflows.
    constexpr std::int64_t kCeiling = std::int64_t{1} << 40;
    std::int64_t v = 0;
    for (; i < field.size(); ++i) {
        const int d = base == 16 ? hexValue(field[i]) : (isDigit(field[i]) ? field[i] - '0' : -1);
        if (d < 0) return false;
        v = v * base + d;
        if (v > kCeiling) return false;
    }
    if (negative) v = -v;
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

bool convertBoolean(std::string_view field, char sep, bool& out) {
    double v = 0;
    if (convertReal(field, sep, v)) {
        out = v != 0.0;
        return true;
    }
    const std::string word = base::asciiLower(field);
    if (word == "true" || word == "false") {
        out = word == "true";
        return true;
    }
    return false;
}

} // namespace corvane::exchange
