#pragma once
// Fixed-capacity strings and Booleans in the byte layout of the record files.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/Cp1252.h"

static_assert(std::endian::native == std::endian::little, "record files are little-endian");

namespace corvane::base {

// Str(N): one length byte, then N Windows-1252 bytes. Writing a longer text keeps
// its first N bytes. A length byte above N makes the record invalid.
template <std::size_t N>
struct ShortStr {
    static_assert(N >= 1 && N <= 255);
    static constexpr std::size_t kCapacity = N;

    std::uint8_t len = 0;
    char chars[N] = {};

    ShortStr() = default;
    ShortStr(std::string_view cp1252) { assign(cp1252); } // NOLINT: implicit on purpose

    // The stored Windows-1252 bytes (a length above N is clamped for safety).
    std::string_view view() const { return {chars, std::min<std::size_t>(len, N)}; }
    std::string str() const { return std::string(view()); }
    std::string utf8() const { return cp1252ToUtf8(view()); }
    bool empty() const { return len == 0; }
    bool valid() const { return len <= N; }

    // Stores the first N bytes; the unused tail is zeroed.
    void assign(std::string_view cp1252) {
        const std::size_t n = std::min(cp1252.size(), N);
        if (n > 0) std::memcpy(chars, cp1252.data(), n); // an empty view may hold a null pointer
        std::memset(chars + n, 0, N - n);
        len = static_cast<std::uint8_t>(n);
    }
    void assignUtf8(std::string_view utf8) { assign(utf8ToCp1252(utf8)); }
    ShortStr& operator=(std::string_view cp1252) {
        assign(cp1252);
        return *this;
    }
    bool operator==(std::string_view other) const { return view() == other; }
    friend bool operator==(const ShortStr& a, const ShortStr& b) { return a.view() == b.view(); }
};

// A Pascal Boolean: one byte, 0 or 1. Any other byte is a validation error of
// the file it came from.
struct DelphiBool {
    std::uint8_t value = 0;

    DelphiBool() = default;
    DelphiBool(bool b) : value(b ? 1 : 0) {} // NOLINT: implicit on purpose
    DelphiBool& operator=(bool b) {
        value = b ? 1 : 0;
        return *this;
    }
    operator bool() const { return value != 0; } // NOLINT: implicit on purpose
    bool valid() const { return value <= 1; }
};
static_assert(sizeof(DelphiBool) == 1);
static_assert(sizeof(ShortStr<50>) == 51);
static_assert(sizeof(ShortStr<255>) == 256);

} // namespace corvane::base
