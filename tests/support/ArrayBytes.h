#pragma once
// The bytes of a pipe-and-step array, for comparing whole results exactly.
#include <cstring>
#include <vector>

namespace corvane::testing {

template <class A>
std::vector<unsigned char> bytesOf(const A& array) {
    const auto all = array.all();
    std::vector<unsigned char> out(all.size_bytes());
    if (!out.empty()) std::memcpy(out.data(), all.data(), out.size());
    return out;
}

} // namespace corvane::testing
