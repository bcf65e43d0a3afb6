#pragma once
// Record files: headerless sequences of fixed-size records, read and written
// whole. A file is trusted only after its size is a multiple of the record size
// and every record passes its own validation (Booleans 0/1, string lengths,
// indexes in range).
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/ShortStr.h"

namespace corvane::base {

// Collects the first problem found while validating one record.
class RecordCheck {
public:
    void boolean(const DelphiBool& b, const char* field) {
        if (!b.valid()) fail(std::string(field) + ": Boolean byte " + std::to_string(b.value) + " is neither 0 nor 1");
    }
    template <std::size_t N>
    void str(const ShortStr<N>& s, const char* field) {
        if (!s.valid())
            fail(std::string(field) + ": string length " + std::to_string(s.len) + " exceeds " + std::to_string(N));
    }
    // An index that must be -1 (none) or within [0, limit).
    void index(long long v, long long limit, const char* field) {
        if (v < -1 || v >= limit)
            fail(std::string(field) + ": index " + std::to_string(v) + " out of range");
    }
    void range(long long v, long long lo, long long hi, const char* field) {
        if (v < lo || v > hi) fail(std::string(field) + ": value " + std::to_string(v) + " out of range");
    }
    void fail(std::string reason) {
        if (m_ok) m_reason = std::move(reason);
        m_ok = false;
    }
    bool ok() const { return m_ok; }
    const std::string& reason() const { return m_reason; }

private:
    bool m_ok = true;
    std::string m_reason;
};

template <class T>
concept ValidatedRecord = requires(const T& t, RecordCheck& c) { t.validate(c); };

template <class T>
void validateRecord(const T& rec, RecordCheck& check) {
    if constexpr (ValidatedRecord<T>) rec.validate(check);
}

// Turns raw bytes into records; throws FileError naming `path` when the size or
// a record is wrong.
template <class T>
std::vector<T> recordsFromBytes(const std::string& path, std::string_view bytes) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (bytes.size() % sizeof(T) != 0)
        throw FileError(path, "size " + std::to_string(bytes.size()) + " bytes is not a multiple of the record size " +
                                  std::to_string(sizeof(T)));
    std::vector<T> out(bytes.size() / sizeof(T));
    if (!out.empty()) std::memcpy(static_cast<void*>(out.data()), bytes.data(), bytes.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        RecordCheck check;
        validateRecord(out[i], check);
        if (!check.ok()) throw FileError(path, "record " + std::to_string(i) + ": " + check.reason());
    }
    return out;
}

template <class T>
std::vector<T> readRecordFile(const std::string& path) {
    return recordsFromBytes<T>(path, readWholeFile(path));
}

// Reads a file that must hold exactly one record.
template <class T>
T readSingleRecord(const std::string& path) {
    const std::string bytes = readWholeFile(path);
    if (bytes.size() != sizeof(T))
        throw FileError(path, "size " + std::to_string(bytes.size()) + " bytes differs from the record size " +
                                  std::to_string(sizeof(T)));
    return recordsFromBytes<T>(path, bytes).front();
}

template <class T>
std::string_view recordBytes(std::span<const T> recs) {
    static_assert(std::is_trivially_copyable_v<T>);
    return {reinterpret_cast<const char*>(recs.data()), recs.size() * sizeof(T)};
}

template <class T>
void writeRecordFile(const std::string& path, std::span<const T> recs) {
    writeFileAtomic(path, recordBytes(recs));
}

template <class T>
void writeSingleRecord(const std::string& path, const T& rec) {
    writeRecordFile<T>(path, std::span<const T>(&rec, 1));
}

} // namespace corvane::base
