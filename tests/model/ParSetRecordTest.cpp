/*
 * Checks the fixed binary layout of ParSetRecordT against its file format. A pattern-filled record
 * goes through writeFileAtomic, readRecordFile and writeSingleRecord and must come back byte for
 * byte. Single field writes must show up at fixed byte offsets. A zero record validates, and texts
 * are read through their length only. A reader given one spoiled length or Boolean must throw a
 * FileError whose message names that field.
 */
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/RecordFile.h"
#include "model/ParSetRecord.h"
#include "support/TempDir.h"

using namespace corvane;
using model::ParameterEntry;
using model::ParSetRecordT;
using corvane::testing::TempDir;

namespace {

// Copies the record's raw bytes, padding included, so tests can compare whole images and look
// bytes up by offset; the string is always sizeof(ParSetRecordT) long.
std::string bytesOf(const ParSetRecordT& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// A record whose every byte carries a pattern (gaps and the bytes behind the
// texts included), made valid only where validation looks: string lengths and
// Booleans.
std::unique_ptr<ParSetRecordT> patternRecord() {
    auto r = std::make_unique<ParSetRecordT>();
    auto* raw = reinterpret_cast<unsigned char*>(r.get());
    // Each byte gets (i*37+11)%251+1, which lies in 1..251 and so is never zero (byte 0 gets 12);
    // a gap byte lost or zeroed on the way through the file would therefore show as a difference.
    for (std::size_t i = 0; i < sizeof(ParSetRecordT); ++i) raw[i] = static_cast<unsigned char>((i * 37 + 11) % 251 + 1);
    for (ParameterEntry& e : r->Entries) {
        // Taking each length modulo one past its maximum keeps it inside the limits that
        // ValidationNamesTheBadField shows are enforced: at most 50 for distributions and units,
        // 250 for descriptions.
        e.Distribution.len %= 51;
        e.Description.len %= 251;
        e.Unit.len %= 51;
    }
    // The twelve unit texts allow at most 10 characters, so their lengths are taken modulo 11.
    for (auto* s : {&r->UnitsRoughness, &r->UnitLengthUnit, &r->UnitPipedimUnit, &r->UnitLinkDimUnit,
                    &r->UnitSlopeUnit, &r->UnitLevelUnit, &r->UnitHeadUnit, &r->UnitXYUnit, &r->UnitFlowUnit,
                    &r->UnitSpareUnit, &r->UnitRoughnessUnit, &r->UnitGasPUnit})
        s->len %= 11;
    r->DefaultPipeMaterial.len %= 51;
    r->DefaultPipeShape.len %= 51;
    // Booleans must be 0 or 1; masking keeps only the low bit of the pattern byte.
    r->ForceFixedScales.value &= 1;
    r->Override_kCorr.value &= 1;
    r->DoCH4.value &= 1;
    r->UseBash.value &= 1;
    r->DopH.value &= 1;
    return r;
}

} // namespace

TEST(ParSetRecord, FileRoundTripKeepsEveryByteIncludingGaps) {
    TempDir dir;
    const auto original = patternRecord();
    const std::string bytes = bytesOf(*original);
    // The gaps really carry non-zero bytes in this record.
    for (std::size_t gap : {386u, 117433u, 117718u, 117890u, 118022u, 118105u, 118365u, 118458u, 118674u, 118681u,
                            118699u, 118703u})
        ASSERT_NE(bytes[gap], 0) << "offset " << gap;

    // The raw pattern is written, read back as exactly one record, then written again through the
    // record writer; the second file must be 118704 bytes and equal the first, so neither reading
    // nor writing may alter gap bytes.
    base::writeFileAtomic(dir.file("a.par"), bytes);
    const auto back = base::readRecordFile<ParSetRecordT>(dir.file("a.par"));
    ASSERT_EQ(back.size(), 1u);
    base::writeSingleRecord(dir.file("b.par"), back.front());
    const std::string again = base::readWholeFile(dir.file("b.par"));
    ASSERT_EQ(again.size(), 118704u);
    EXPECT_TRUE(again == bytes);
}

TEST(ParSetRecord, FieldsSitAtTheirFileOffsets) {
    // Writing through the fields lands on the bytes the file format gives.
    auto r = std::make_unique<ParSetRecordT>();
    r->Entries[5].Mean = 1.5;
    r->Entries[298].Decimals = 7;
    r->Entries[1].Distribution = "Normal";
    r->DissociationConsts[2][3] = 0.25;
    r->IniHours = 0x1234;
    r->NorthSouth = u'N';
    r->BreakOutAfterResTime = 604800;
    r->DopH = true;
    const std::string b = bytesOf(*r);

    double d;
    // Entries lie 392 bytes apart and Mean fills the first 8 bytes of each, so entry 5's Mean
    // starts at 5*392.
    std::memcpy(&d, b.data() + 5 * 392, 8);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(static_cast<unsigned char>(b[298 * 392 + 385]), 7);
    // Texts are stored as a length byte followed by the characters: entry 1 starts at 392 and its
    // Distribution 32 bytes into it, so "Normal" appears as 6 then the six letters.
    EXPECT_EQ(b.substr(392 + 32, 7), std::string("\x06Normal", 7));
    std::memcpy(&d, b.data() + 117336 + 3 * 8, 8); // third constants, phosphate
    EXPECT_EQ(d, 0.25);
    // IniHours is stored little-endian: 0x1234 lands as 0x34 followed by 0x12.
    EXPECT_EQ(static_cast<unsigned char>(b[117888]), 0x34);
    EXPECT_EQ(static_cast<unsigned char>(b[117889]), 0x12);
    // NorthSouth is a 16-bit character, so 'N' is followed by a zero byte.
    EXPECT_EQ(b[118456], 'N');
    EXPECT_EQ(b[118457], 0);
    std::uint32_t u;
    std::memcpy(&u, b.data() + 118676, 4);
    EXPECT_EQ(u, 604800u);
    EXPECT_EQ(b[118698], 1);
}

TEST(ParSetRecord, ZeroRecordIsValidAndTextsReadByLengthOnly) {
    auto r = std::make_unique<ParSetRecordT>();
    base::RecordCheck zeroCheck;
    // make_unique value-initialises the record to all zeros, and that image must pass validation;
    // reason() is printed if it does not.
    r->validate(zeroCheck);
    EXPECT_TRUE(zeroCheck.ok()) << zeroCheck.reason();
    EXPECT_TRUE(r->Entries[0].Distribution.empty());

    // Bytes behind the text do not change its value.
    r->Entries[3].Unit = "m";
    // str() reads only len characters, so X and Y stored after "m" do not change the value.
    r->Entries[3].Unit.chars[1] = 'X';
    r->Entries[3].Unit.chars[2] = 'Y';
    EXPECT_EQ(r->Entries[3].Unit.str(), "m");
}

TEST(ParSetRecord, ValidationNamesTheBadField) {
    struct Case {
        const char* field;
        void (*spoil)(ParSetRecordT&);
    };
    // Each case spoils one field of an otherwise zero record with a value just past or well past
    // its limit, e.g. length 251 for a Description that allows 250, or 2 for a Boolean.
    const Case cases[] = {
        {"parameter entry 17: Description", [](ParSetRecordT& r) { r.Entries[17].Description.len = 251; }},
        {"parameter entry 0: Distribution", [](ParSetRecordT& r) { r.Entries[0].Distribution.len = 51; }},
        {"UnitFlowUnit", [](ParSetRecordT& r) { r.UnitFlowUnit.len = 11; }},
        {"DefaultPipeShape", [](ParSetRecordT& r) { r.DefaultPipeShape.len = 200; }},
        {"DoCH4", [](ParSetRecordT& r) { r.DoCH4.value = 2; }},
        {"ForceFixedScales", [](ParSetRecordT& r) { r.ForceFixedScales.value = 255; }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        auto r = std::make_unique<ParSetRecordT>();
        c.spoil(*r);
        // Writing does not reject the bad record, so it reaches the file; reading must throw a
        // FileError whose text contains the field name, with the entry index for parameter
        // entries.
        base::writeSingleRecord(dir.file("bad.par"), *r);
        try {
            base::readRecordFile<ParSetRecordT>(dir.file("bad.par"));
            ADD_FAILURE() << c.field << ": accepted";
        } catch (const base::FileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
}
