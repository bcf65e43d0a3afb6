#pragma once
// Record files: headerless sequences of fixed-size records, read and written
// whole. A file is trusted only after its size is a multiple of the record size
// and every record passes its own validation (Booleans 0/1, string lengths,
// indexes in range).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/ParallelBlocks.h"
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

// Validates every record; throws FileError naming `path` and the first record
// that fails. With `threads` above 1 the records are checked in blocks side by
// side; the record named is the first that fails all the same.
template <class T>
void validateRecords(const std::string& path, std::span<const T> recs, std::uint32_t threads = 1) {
    const auto checkRange = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            RecordCheck check;
            validateRecord(recs[i], check);
            if (!check.ok()) throw FileError(path, "record " + std::to_string(i) + ": " + check.reason());
        }
    };
    if constexpr (!ValidatedRecord<T>) return;
    constexpr std::size_t kBlock = 8192;
    const std::size_t blocks = (recs.size() + kBlock - 1) / kBlock;
    // The lowest block that fails throws, and its first failing record is the file's first.
    runBlocks(blocks, threads, [&](std::size_t b) { checkRange(b * kBlock, std::min(recs.size(), (b + 1) * kBlock)); });
}

template <class T>
void checkRecordFileSize(const std::string& path, std::size_t bytes) {
    if (bytes % sizeof(T) != 0)
        throw FileError(path, "size " + std::to_string(bytes) + " bytes is not a multiple of the record size " +
                                  std::to_string(sizeof(T)));
}

// Turns raw bytes into records; throws FileError naming `path` when the size or
// a record is wrong.
template <class T>
std::vector<T> recordsFromBytes(const std::string& path, std::string_view bytes) {
    static_assert(std::is_trivially_copyable_v<T>);
    checkRecordFileSize<T>(path, bytes.size());
    std::vector<T> out(bytes.size() / sizeof(T));
    if (!out.empty()) std::memcpy(static_cast<void*>(out.data()), bytes.data(), bytes.size());
    validateRecords<T>(path, out);
    return out;
}

// Reads a record file straight into its array (one copy of the data in
// memory) and validates it. With `expectedCount` set, the file must hold
// exactly that many records, checked before anything is allocated. `Alloc`
// is the allocator of the array the records are to stay in; `capacity` gives
// the array room for that many records (an array that is to grow later).
// `threads` above 1 reads and checks a large file in blocks side by side.
template <class T, class Alloc = std::allocator<T>>
std::vector<T, Alloc> readRecordFile(const std::string& path,
                                     std::optional<std::size_t> expectedCount = std::nullopt,
                                     std::size_t capacity = 0, std::uint32_t threads = 1) {
    static_assert(std::is_trivially_copyable_v<T>);
    FileReader file(path);
    checkRecordFileSize<T>(path, file.size());
    const std::size_t count = file.size() / sizeof(T);
    if (expectedCount && count != *expectedCount)
        throw FileError(path, "holds " + std::to_string(count) + " records where the project has " +
                                  std::to_string(*expectedCount));
    std::vector<T, Alloc> out;
    out.reserve(std::max(count, capacity)); // room that is never written costs no memory
    out.resize(count);
    if (count > 0) file.readAll(reinterpret_cast<char*>(out.data()), count * sizeof(T), threads);
    validateRecords<T>(path, std::span<const T>(out.data(), out.size()), threads);
    return out;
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

// A symbolic link at `path` is refused or followed by `links` (FileIO.h).
template <class T>
void writeRecordFile(const std::string& path, std::span<const T> recs, LinkAtName links = LinkAtName::Refuse) {
    writeFileAtomic(path, recordBytes(recs), links);
}

template <class T>
void writeSingleRecord(const std::string& path, const T& rec) {
    writeRecordFile<T>(path, std::span<const T>(&rec, 1));
}

} // namespace corvane::base
