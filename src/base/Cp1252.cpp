/*
 * Converts between Windows-1252 bytes and UTF-8. A 32-entry table covers bytes 0x80..0x9F, and
 * every other byte is its own code point. UTF-8 is decoded and checked one sequence at a time by
 * decodeUtf8, which utf8ToCp1252, heldByCp1252 and isValidUtf8 share. decodeTextFile picks the
 * encoding of a whole file by whether it is valid UTF-8.
 */
#include "base/Cp1252.h"

#include <array>

namespace corvane::base {

namespace {

// Code points of the bytes 0x80..0x9F; the rest of the page equals Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The branch is chosen by the code point's size. For example, 0xE9 is below 0x800, so it becomes
// 0xC3 (0xC0 | 0x03) followed by 0xA9 (0x80 | 0x29).
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when invalid.
std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid.
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // This rejects overlong forms, code points past 0x10FFFF and surrogates. For example, C0 80
    // decodes to 0, which is below the minimum of 0x80, so the result is 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

} // namespace

char32_t cp1252ToCodePoint(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
    return byte;
}

int codePointToCp1252(char32_t cp) {
    // Code points below 0x80 and from 0xA0 to 0xFF are the same byte value; only the 0x80..0x9F
    // bytes need the search below.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (std::size_t k = 0; k < kHigh.size(); ++k)
        if (kHigh[k] == cp) return static_cast<int>(0x80 + k);
    return -1;
}

std::string cp1252ToUtf8(std::string_view cp1252) {
    // Plain ASCII is the same in both encodings.
    bool ascii = true;
    for (const char c : cp1252) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(cp1252);
    std::string out;
    // Each byte at or above 0x80 grows to two or three UTF-8 bytes, so the extra quarter is only a
    // first guess and the string may still grow.
    out.reserve(cp1252.size() + cp1252.size() / 4);
    // Runs of ASCII are copied whole; a byte above them becomes its code point.
    std::size_t i = 0;
    while (i < cp1252.size()) {
        std::size_t high = i;
        while (high < cp1252.size() && static_cast<unsigned char>(cp1252[high]) < 0x80) ++high;
        out.append(cp1252.substr(i, high - i));
        if (high == cp1252.size()) break;
        appendUtf8(out, cp1252ToCodePoint(static_cast<unsigned char>(cp1252[high])));
        i = high + 1;
    }
    return out;
}

std::string utf8ToCp1252(std::string_view utf8) {
    bool lost = false;
    return utf8ToCp1252(utf8, lost);
}

std::string utf8ToCp1252(std::string_view utf8, bool& lost) {
    lost = false;
    // Plain ASCII is the same in both encodings.
    bool ascii = true;
    for (const char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        std::size_t len = decodeUtf8(utf8, i, cp);
        // Each invalid byte becomes one '?', and decoding restarts at the next byte.
        if (len == 0) {
            out.push_back('?');
            lost = true;
            ++i;
            continue;
        }
        const int b = codePointToCp1252(cp);
        if (b < 0) lost = true;
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
        i += len;
    }
    return out;
}

bool heldByCp1252(std::string_view utf8) {
    bool lost = false;
    utf8ToCp1252(utf8, lost);
    return !lost;
}

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        char32_t cp = 0;
        const std::size_t len = decodeUtf8(bytes, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string decodeTextFile(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // Empty input counts as valid UTF-8 and is returned empty.
    if (isValidUtf8(bytes)) return std::string(bytes);
    return cp1252ToUtf8(bytes);
}

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace corvane::base
