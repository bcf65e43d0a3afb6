#pragma once
// Field tables: the name, offset and type of every field of a record, in file
// order. Tools use them to list a record file field by field (cvtool dump) and
// tests use them to check a whole record at once. Gap members are not listed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/ShortStr.h"

namespace corvane::model {

enum class FieldType : std::uint8_t { Int32, Cardinal, Word, Byte, Double, Single, Boolean, String };

struct FieldInfo {
    std::string_view name;
    std::size_t offset = 0;
    FieldType type = FieldType::Byte;
    std::size_t count = 1;    // elements of a fixed array; 1 for a plain field
    std::size_t capacity = 0; // n of a Str(n)

    constexpr std::size_t elementWidth() const {
        switch (type) {
        case FieldType::Int32:
        case FieldType::Cardinal:
        case FieldType::Single: return 4;
        case FieldType::Word: return 2;
        case FieldType::Double: return 8;
        case FieldType::String: return capacity + 1;
        case FieldType::Byte:
        case FieldType::Boolean: return 1;
        }
        return 1;
    }
    constexpr std::size_t width() const { return elementWidth() * count; }
};

namespace detail {
template <class M>
struct FieldTypeOf; // only the field types of the record files are listed
template <>
struct FieldTypeOf<std::int32_t> {
    static constexpr FieldType type = FieldType::Int32;
    static constexpr std::size_t count = 1, capacity = 0;
};
template <>
struct FieldTypeOf<std::uint32_t> {
    static constexpr FieldType type = FieldType::Cardinal;
    static constexpr std::size_t count = 1, capacity = 0;
};
template <>
struct FieldTypeOf<std::uint16_t> {
    static constexpr FieldType type = FieldType::Word;
    static constexpr std::size_t count = 1, capacity = 0;
};
template <>
struct FieldTypeOf<std::uint8_t> {
    static constexpr FieldType type = FieldType::Byte;
    static constexpr std::size_t count = 1, capacity = 0;
};
template <>
struct FieldTypeOf<double> {
    static constexpr FieldType type = FieldType::Double;
    static constexpr std::size_t count = 1, capacity = 0;
};
template <>
struct FieldTypeOf<float> {
    static constexpr FieldType type = FieldType::Single;
    static constexpr std::size_t count = 1, capacity = 0;
};
template <>
struct FieldTypeOf<base::DelphiBool> {
    static constexpr FieldType type = FieldType::Boolean;
    static constexpr std::size_t count = 1, capacity = 0;
};
template <std::size_t N>
struct FieldTypeOf<base::ShortStr<N>> {
    static constexpr FieldType type = FieldType::String;
    static constexpr std::size_t count = 1, capacity = N;
};
template <class E, std::size_t K>
struct FieldTypeOf<std::array<E, K>> {
    static_assert(FieldTypeOf<E>::count == 1, "arrays of arrays are not used in records");
    static constexpr FieldType type = FieldTypeOf<E>::type;
    static constexpr std::size_t count = K, capacity = FieldTypeOf<E>::capacity;
};
} // namespace detail

template <class M>
constexpr FieldInfo makeField(std::string_view name, std::size_t offset) {
    using D = detail::FieldTypeOf<M>;
    static_assert(sizeof(M) == D::count * FieldInfo{"", 0, D::type, 1, D::capacity}.elementWidth());
    return FieldInfo{name, offset, D::type, D::count, D::capacity};
}

// One entry of a field table: the member's own name, offset and type.
#define CORVANE_FIELD(Type, member) \
    ::corvane::model::makeField<decltype(Type::member)>(#member, offsetof(Type, member))

// The field table of a record type, in offset order. Each record type that has
// one specialises this (see RecordFields.h).
template <class T>
std::span<const FieldInfo> fieldsOf() = delete;

// The text of one field of a record: numbers in the shortest form that reads
// back as the same value ("." separator), Booleans "true"/"false" (any other byte
// as "invalid(n)"), strings as UTF-8 with TAB, CR, LF and "\" written as "\t",
// "\r", "\n" and "\\", so that every value stays one TSV cell. The elements of an
// array field are joined by "," into one cell.
std::string formatField(const FieldInfo& field, const void* record);

// The first field of `fields` named `name`, or nullptr.
const FieldInfo* findField(std::span<const FieldInfo> fields, std::string_view name);

} // namespace corvane::model
