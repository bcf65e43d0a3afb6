/*
 * Mixes a byte string into a 64-bit value in stages. Full 32-byte stripes feed four lanes, the
 * lanes are folded into one value and the length is added. Leftover 8-byte words and then single
 * bytes are mixed in, and a final avalanche spreads every input bit over the result.
 * contentChecksumText renders that value as hexadecimal text.
 */
#include "base/Checksum.h"

#include <bit>
#include <cstring>

namespace corvane::base {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;

std::uint64_t load64(const char* p) {
    std::uint64_t v;
    // memcpy reads eight bytes from any alignment, in the host's byte order.
    std::memcpy(&v, p, 8);
    return v;
}

std::uint64_t round(std::uint64_t acc, std::uint64_t word) {
    acc += word * kPrime2;
    acc = std::rotl(acc, 31);
    return acc * kPrime1;
}

std::uint64_t avalanche(std::uint64_t h) {
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

} // namespace

std::uint64_t contentChecksum64(std::string_view bytes) {
    const char* p = bytes.data();
    const std::size_t n = bytes.size();
    std::uint64_t lane[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    std::size_t at = 0;
    // Input shorter than 32 bytes skips this loop, so the lanes keep their starting values.
    for (; at + 32 <= n; at += 32) {
        lane[0] = round(lane[0], load64(p + at));
        lane[1] = round(lane[1], load64(p + at + 8));
        lane[2] = round(lane[2], load64(p + at + 16));
        lane[3] = round(lane[3], load64(p + at + 24));
    }
    std::uint64_t h = std::rotl(lane[0], 1) + std::rotl(lane[1], 7) + std::rotl(lane[2], 12) + std::rotl(lane[3], 18);
    for (const std::uint64_t l : lane) h = (h ^ round(0, l)) * kPrime1 + kPrime4;
    h += static_cast<std::uint64_t>(n);
    for (; at + 8 <= n; at += 8) h = std::rotl(h ^ round(0, load64(p + at)), 27) * kPrime1 + kPrime4;
    for (; at < n; ++at) h = std::rotl(h ^ (static_cast<unsigned char>(p[at]) * kPrime3 + 1), 11) * kPrime1;
    return avalanche(h);
}

std::string contentChecksumText(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::uint64_t h = contentChecksum64(bytes);
    std::string out;
    // The shift runs from 60 down to 0 in steps of 4, giving 16 digits with the most significant
    // first. For example, h = 0xAB gives fourteen zeros followed by "ab".
    for (int shift = 60; shift >= 0; shift -= 4) out.push_back(kDigits[(h >> shift) & 0xF]);
    return out;
}

} // namespace corvane::base
