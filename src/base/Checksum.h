#pragma once
// A 64-bit checksum of a file's bytes, to tell whether a file still holds the
// bytes it held when the checksum was taken (not a cryptographic hash: it
// guards against damage and mix-ups, not against a forger).
//
// Four lanes take the bytes 8 at a time, so that a checksum of some hundred
// megabytes costs a small part of reading them; the length is part of the
// checksum, so a file cut short at any point, or grown, gives another one.
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::base {

std::uint64_t contentChecksum64(std::string_view bytes);

// The checksum as 16 lowercase hexadecimal digits.
std::string contentChecksumText(std::string_view bytes);

} // namespace corvane::base
