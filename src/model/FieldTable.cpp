/*
 * Writes record fields as text cells by reading the raw bytes at each field's offset. formatField
 * steps over the elements of an array field, and appendElement turns each element into text by its
 * FieldType. Strings pass from Windows-1252 to UTF-8 and are then escaped. findField looks a field
 * up by name.
 */
#include "model/FieldTable.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/Numbers.h"

namespace corvane::model {

namespace {

template <class V>
V load(const unsigned char* p) {
    V v;
    // memcpy reads the value at any offset without needing it to be aligned for V.
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::string shortestSingle(float x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, x); // shortest form that reads back as the same float
    return std::string(buf, r.ptr);
}

void appendEscaped(std::string& out, std::string_view utf8) {
    for (const char ch : utf8) {
        switch (ch) {
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\\': out += "\\\\"; break;
        default: out += ch;
        }
    }
}

void appendElement(std::string& out, const FieldInfo& f, const unsigned char* p) {
    switch (f.type) {
    case FieldType::Int32: out += std::to_string(load<std::int32_t>(p)); break;
    case FieldType::Cardinal: out += std::to_string(load<std::uint32_t>(p)); break;
    case FieldType::Word: out += std::to_string(load<std::uint16_t>(p)); break;
    case FieldType::Byte: out += std::to_string(*p); break;
    case FieldType::Double: out += base::formatShortest(load<double>(p)); break;
    case FieldType::Single: out += shortestSingle(load<float>(p)); break;
    case FieldType::Boolean:
        // A byte of 2 gives "invalid(2)".
        if (*p <= 1)
            out += *p ? "true" : "false";
        else
            out += "invalid(" + std::to_string(*p) + ")";
        break;
    case FieldType::String: {
        // The first byte is the length, capped at the capacity. For example, a length byte of 200
        // in a Str(10) yields 10 characters.
        const std::size_t len = std::min<std::size_t>(*p, f.capacity);
        appendEscaped(out, base::cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(p + 1), len)));
        break;
    }
    }
}

} // namespace

std::string formatField(const FieldInfo& field, const void* record) {
    const auto* base = static_cast<const unsigned char*>(record) + field.offset;
    std::string out;
    for (std::size_t k = 0; k < field.count; ++k) {
        if (k > 0) out += ',';
        // Elements lie elementWidth bytes apart. For example, three Word elements 1, 2 and 3 give
        // "1,2,3".
        appendElement(out, field, base + k * field.elementWidth());
    }
    return out;
}

const FieldInfo* findField(std::span<const FieldInfo> fields, std::string_view name) {
    // This is a linear scan, so with a repeated name the earlier entry wins.
    for (const auto& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

} // namespace corvane::model
