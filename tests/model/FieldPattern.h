#pragma once
// Test helpers that work on whole records through their field tables: fill
// every field with a distinct valid non-zero value, and compare a record field
// by field with what an operation should have left in it.
#include <cstring>
#include <map>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "model/RecordFields.h"

namespace corvane::testing {

// Fills every field of `rec` with a non-zero value that passes validation:
// Booleans true, counts and Words small (1..3), indexes and numbers distinct
// from one another per seed, strings non-empty.
template <class T>
void fillPattern(T& rec, int seed = 1) {
    auto* bytes = reinterpret_cast<unsigned char*>(&rec);
    int k = 0;
    for (const auto& f : model::fieldsOf<T>()) {
        for (std::size_t e = 0; e < f.count; ++e, ++k) {
            unsigned char* p = bytes + f.offset + e * f.elementWidth();
            const int v = seed * 1000 + k + 1;
            switch (f.type) {
            case model::FieldType::Int32: {
                const std::int32_t x = v;
                std::memcpy(p, &x, 4);
                break;
            }
            case model::FieldType::Cardinal: {
                const std::uint32_t x = static_cast<std::uint32_t>(v);
                std::memcpy(p, &x, 4);
                break;
            }
            case model::FieldType::Word: {
                const std::uint16_t x = static_cast<std::uint16_t>(1 + v % 3);
                std::memcpy(p, &x, 2);
                break;
            }
            case model::FieldType::Byte: *p = static_cast<unsigned char>(1 + v % 3); break;
            case model::FieldType::Double: {
                const double x = v + 0.25;
                std::memcpy(p, &x, 8);
                break;
            }
            case model::FieldType::Single: {
                const float x = static_cast<float>(v) + 0.5f;
                std::memcpy(p, &x, 4);
                break;
            }
            case model::FieldType::Boolean: *p = 1; break;
            case model::FieldType::String: {
                const std::size_t len = std::min<std::size_t>(f.capacity, 1 + static_cast<std::size_t>(v % 7));
                *p = static_cast<unsigned char>(len);
                for (std::size_t c = 0; c < f.capacity; ++c)
                    p[1 + c] = c < len ? static_cast<unsigned char>('a' + (v + c) % 26) : 0;
                break;
            }
            }
        }
    }
}

// What one field should hold after an operation.
inline const std::string kKept = "<kept>";
inline const std::string kZero = "<zero>";

inline std::string repeated(const std::string& cell, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + cell;
    return out;
}

// Compares every field of `after` with its expectation: the text in
// `expected` (as formatField writes it), kKept (as in `before`) or kZero (as in
// a zero-filled record). Fields not named get `rest`.
template <class T>
void expectFields(const T& after, const T& before, const std::map<std::string, std::string>& expected,
                  const std::string& rest, const std::string& where) {
    const auto fields = model::fieldsOf<T>();
    for (const auto& [name, text] : expected)
        ASSERT_NE(model::findField(fields, name), nullptr) << "no field " << name << " (" << where << ")";
    const T zero{};
    for (const auto& f : fields) {
        const auto it = expected.find(std::string(f.name));
        const std::string& want = it == expected.end() ? rest : it->second;
        const std::string got = model::formatField(f, &after);
        if (want == kKept)
            EXPECT_EQ(got, model::formatField(f, &before)) << f.name << " should be kept (" << where << ")";
        else if (want == kZero)
            EXPECT_EQ(got, model::formatField(f, &zero)) << f.name << " should be zero (" << where << ")";
        else
            EXPECT_EQ(got, want) << f.name << " (" << where << ")";
    }
}

} // namespace corvane::testing
