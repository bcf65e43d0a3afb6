#pragma once
// The record types as file formats, as one pattern of tests instantiated for
// every record type (the instantiations are split over two files, so that the
// compiler takes them in parallel): field tables that cover each record
// exactly, zero-filled new records, byte-identical round trips through record
// files, and the refusal of truncated files.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/RecordFields.h"
#include "model/Records.h"
#include "support/TempDir.h"
#include "FieldPattern.h"

namespace corvane::recordlayout {

using namespace corvane::model;
using corvane::testing::fillPattern;
using corvane::testing::TempDir;

template <class T>
class FixedLayoutRecord : public ::testing::Test {};
TYPED_TEST_SUITE_P(FixedLayoutRecord);



// The field table lists distinct fields in offset order, inside the record and
// without overlap; the bytes it leaves out are the gap members.
TYPED_TEST_P(FixedLayoutRecord, FieldTableCoversTheRecord) {
    const auto fields = fieldsOf<TypeParam>();
    ASSERT_FALSE(fields.empty());
    std::size_t end = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& f = fields[i];
        EXPECT_GE(f.offset, end) << f.name << " overlaps the field before it";
        end = f.offset + f.width();
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(fields[j].name, f.name);
    }
    EXPECT_LE(end, sizeof(TypeParam));
}

// Every member, gaps included, starts at zero whatever the memory held before:
// a freshly created record writes no stray bytes into a file.
TYPED_TEST_P(FixedLayoutRecord, NewRecordIsAllZeroBytes) {
    alignas(TypeParam) unsigned char buf[sizeof(TypeParam)];
    std::memset(buf, 0xAB, sizeof buf);
    auto* rec = new (buf) TypeParam;
    for (std::size_t i = 0; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 0) << "byte " << i << " is not initialised";
    rec->~TypeParam();
}

// Records filled in every field survive a write and a read byte for byte, and
// the file is exactly n records long.
TYPED_TEST_P(FixedLayoutRecord, RoundTripIsByteIdentical) {
    TempDir dir;
    std::vector<TypeParam> recs(3);
    for (int i = 0; i < 3; ++i) fillPattern(recs[static_cast<std::size_t>(i)], i + 1);
    const std::string path = dir.file("records.bin");
    base::writeRecordFile<TypeParam>(path, recs);
    EXPECT_EQ(base::fileSize(path), static_cast<std::int64_t>(3 * sizeof(TypeParam)));
    const auto back = base::readRecordFile<TypeParam>(path);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(std::memcmp(back.data(), recs.data(), 3 * sizeof(TypeParam)), 0);
    base::writeRecordFile<TypeParam>(dir.file("again.bin"), back);
    EXPECT_EQ(base::readWholeFile(dir.file("again.bin")), base::readWholeFile(path));
}

// A file one byte short of a whole number of records is refused, naming the
// file and the record size.
TYPED_TEST_P(FixedLayoutRecord, TruncatedFileIsRefused) {
    TempDir dir;
    std::vector<TypeParam> recs(2);
    fillPattern(recs[0]);
    const std::string bytes(base::recordBytes<TypeParam>(recs));
    const std::string path = dir.file("short.bin");
    base::writeFileAtomic(path, bytes.substr(0, bytes.size() - 1));
    try {
        base::readRecordFile<TypeParam>(path);
        FAIL() << "a truncated file was accepted";
    } catch (const base::FileError& e) {
        EXPECT_EQ(e.path(), path);
        EXPECT_NE(e.reason().find(std::to_string(sizeof(TypeParam))), std::string::npos) << e.what();
    }
}

REGISTER_TYPED_TEST_SUITE_P(FixedLayoutRecord, FieldTableCoversTheRecord, NewRecordIsAllZeroBytes,
                            RoundTripIsByteIdentical, TruncatedFileIsRefused);

} // namespace corvane::recordlayout
