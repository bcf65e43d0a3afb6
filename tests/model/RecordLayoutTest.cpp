// The record types as file formats: field tables that cover each record
// exactly, byte-identical round trips through record files, golden bytes at the
// documented offsets, and validation of what a file may hold.
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/Globals.h"
#include "model/RecordFields.h"
#include "model/Records.h"
#include "support/TempDir.h"
#include "FieldPattern.h"

using namespace corvane;
using namespace corvane::model;
using corvane::testing::fillPattern;
using corvane::testing::TempDir;

namespace {

template <class T>
class FixedLayoutRecord : public ::testing::Test {};

using FixedLayoutTypes =
    ::testing::Types<PipeLayoutType, NodeFixedType, NodeVariedType, PipeShapeType, PipeSedShapeType,
                     PipeMaterialTypes, XYcalloutsType, NodeCalloutsType, GasEqCalloutsType, TracerType,
                     DropConfigType, BriskoSentToCloudRecord, PipeTypesAutoDevide, DeletePipesList, VarParCstartType,
                     VarParEndType, VarParCstartPlotType, GasWaterVar, PipeVarType, PipeResultsType,
                     WaterHydraulicsType, GasHydraulicsType, PipeFlowParType, PipeLoadedParType, BWhydraulicType,
                     HnegType, NodeQgType, PlotPointsSto, PlotPointsFvar, CalTarget, ProjectSetupRecordT,
                     CurrentProjectRecordT>;
TYPED_TEST_SUITE(FixedLayoutRecord, FixedLayoutTypes);

// The field table lists distinct fields in offset order, inside the record and
// without overlap; the bytes it leaves out are the gap members.
TYPED_TEST(FixedLayoutRecord, FieldTableCoversTheRecord) {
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
TYPED_TEST(FixedLayoutRecord, NewRecordIsAllZeroBytes) {
    alignas(TypeParam) unsigned char buf[sizeof(TypeParam)];
    std::memset(buf, 0xAB, sizeof buf);
    auto* rec = new (buf) TypeParam;
    for (std::size_t i = 0; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 0) << "byte " << i << " is not initialised";
    rec->~TypeParam();
}

// Records filled in every field survive a write and a read byte for byte, and
// the file is exactly n records long.
TYPED_TEST(FixedLayoutRecord, RoundTripIsByteIdentical) {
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
TYPED_TEST(FixedLayoutRecord, TruncatedFileIsRefused) {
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

TEST(RecordLayout, GoldenBytesOfAPipe) {
    TempDir dir;
    ProjectSetupRecord = ProjectSetupRecordT{};
    ProjectSetupRecord.nPipes = 1;
    InitNetworkData();
    PipeLayout[0].PipeName = "P1";
    const std::string path = dir.file("golden.net");
    base::writeRecordFile<PipeLayoutType>(path, PipeLayout);
    const std::string b = base::readWholeFile(path);
    ASSERT_EQ(b.size(), 1208u);
    EXPECT_EQ(b.substr(0, 3), std::string("\x02P1", 3));                                   // length byte, then the name
    EXPECT_EQ(b.substr(216, 2), std::string("\x01G", 2));                                  // PipeType "G"
    EXPECT_EQ(b.substr(448, 8), std::string("\x00\x00\x00\x00\x80\x4f\x42\x41", 8));       // sigmaConc 2400000.0
    EXPECT_EQ(b.substr(496, 8), std::string("\x00\x00\x00\x00\x00\x00\xf0\x3f", 8));       // Age 1.0
    EXPECT_EQ(b.substr(204, 4), std::string("\xff\xff\xff\xff", 4));                       // PipeID -1
    EXPECT_EQ(b.substr(1080, 4), std::string("\x01\x00\x00\x00", 4));                      // CountFlowDividing 1
    EXPECT_EQ(b.substr(692, 4), std::string("\xff\xff\xff\xff", 4));                       // HasUpstrDrop[0] -1
    releaseModelArrays();
    ProjectSetupRecord = ProjectSetupRecordT{};
}

TEST(RecordLayout, GoldenBytesOfTheProjectCounts) {
    TempDir dir;
    ProjectSetupRecordT rec{};
    rec.nPipes = 0x01020304;
    rec.nNodes = 7;
    rec.nSteps = 24;
    rec.FlowVariation = true;
    const std::string path = dir.file("golden.cvp");
    base::writeSingleRecord(path, rec);
    const std::string b = base::readWholeFile(path);
    ASSERT_EQ(b.size(), 11680u);
    EXPECT_EQ(b.substr(3584, 4), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(b.substr(3588, 4), std::string("\x07\x00\x00\x00", 4));
    EXPECT_EQ(b.substr(10520, 4), std::string("\x18\x00\x00\x00", 4));
    EXPECT_EQ(b[10524], '\x01');
}

// Records written by hand at the documented offsets read back into the named fields.
TEST(RecordLayout, FieldsReadFromTheirOffsets) {
    std::string b(sizeof(VarParCstartType), '\0');
    const double qw = 0.125, ph = 7.5;
    const std::uint32_t i = 4, j = 9;
    std::memcpy(&b[8], &qw, 8);
    std::memcpy(&b[368], &ph, 8);
    std::memcpy(&b[376], &i, 4);
    std::memcpy(&b[380], &j, 4);
    b[448] = 1;
    const auto recs = base::recordsFromBytes<VarParCstartType>("x.flw", b);
    EXPECT_EQ(recs[0].Qw, qw);
    EXPECT_EQ(recs[0].pH, ph);
    EXPECT_EQ(recs[0].i, i);
    EXPECT_EQ(recs[0].j, j);
    EXPECT_TRUE(recs[0].FlowDividerLoaded);
}

// The three state records keep their own orders of the same quantities.
TEST(RecordLayout, StateRecordsKeepTheirOwnFieldOrders) {
    struct Case {
        std::span<const FieldInfo> fields;
        const char* name;
        std::size_t offset;
    };
    const Case cases[] = {
        {fieldsOf<VarParCstartType>(), "SH2Sw", 88},     {fieldsOf<VarParCstartType>(), "SH2Sdisw", 96},
        {fieldsOf<VarParCstartType>(), "pCH4g", 280},    {fieldsOf<VarParCstartType>(), "pMMg", 288},
        {fieldsOf<VarParEndType>(), "SH2Sdisw", 104},    {fieldsOf<VarParEndType>(), "SH2Sw", 112},
        {fieldsOf<VarParEndType>(), "pMMg", 296},        {fieldsOf<VarParEndType>(), "pCH4g", 304},
        {fieldsOf<VarParEndType>(), "SurfaceCorrosion", 392},
        {fieldsOf<VarParCstartPlotType>(), "SH2", 24},   {fieldsOf<VarParCstartPlotType>(), "SH2Sw", 112},
        {fieldsOf<VarParCstartPlotType>(), "SCH4", 248}, {fieldsOf<VarParCstartPlotType>(), "pH", 368},
        {fieldsOf<GasWaterVar>(), "CorrSum", 184},       {fieldsOf<PipeVarType>(), "SO_Av", 80},
        {fieldsOf<PipeVarType>(), "SCH4_Av", 88},        {fieldsOf<PipeVarType>(), "Xs0_Av", 240},
    };
    for (const auto& c : cases) {
        const FieldInfo* f = findField(c.fields, c.name);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->offset, c.offset) << c.name;
    }
}

TEST(RecordLayout, LongTextsKeepTheirFirstCharacters) {
    PipeLayoutType p{};
    p.PipeName = std::string(60, 'x') + "tail";
    EXPECT_EQ(p.PipeName.len, 50);
    EXPECT_EQ(p.PipeName.str(), std::string(50, 'x'));
    PipeMaterialTypes m{};
    m.name = std::string(51, 'm');
    EXPECT_EQ(m.name.str(), std::string(50, 'm'));
    PipeTypesAutoDevide t{};
    t.PipeTypeLong = "gravity pipe";
    EXPECT_EQ(t.PipeTypeLong.str(), "gravity pi");
}

// ---- Validation ---------------------------------------------------------------

// Writes one pattern-filled record, overwrites one byte (or four) of a field
// and expects reading the file to fail with a reason naming the field.
template <class T>
void expectRejected(const char* field, std::size_t element, const std::string& badBytes) {
    TempDir dir;
    T rec{};
    fillPattern(rec);
    const FieldInfo* f = findField(fieldsOf<T>(), field);
    ASSERT_NE(f, nullptr) << field;
    auto* p = reinterpret_cast<unsigned char*>(&rec) + f->offset + element * f->elementWidth();
    std::memcpy(p, badBytes.data(), badBytes.size());
    const std::string path = dir.file("bad.bin");
    base::writeSingleRecord(path, rec);
    try {
        base::readRecordFile<T>(path);
        ADD_FAILURE() << field << " with a bad value was accepted";
    } catch (const base::FileError& e) {
        EXPECT_EQ(e.path(), path);
        EXPECT_NE(e.reason().find(field), std::string::npos) << e.what();
    }
}

TEST(RecordValidation, RejectsWhatNoWriterProduces) {
    const std::string two("\x02", 1), bool255("\xff", 1);
    const std::string minusTwo("\xfe\xff\xff\xff", 4), len51("\x33", 1), len102("\x66\x00", 2), byte22("\x16", 1);
    const std::vector<std::function<void()>> cases = {
        // Booleans other than 0 and 1
        [&] { expectRejected<PipeLayoutType>("IsEndPipe", 0, two); },
        [&] { expectRejected<PipeLayoutType>("DropConfigLoaded", 0, bool255); },
        [&] { expectRejected<PipeLayoutType>("ModEdited", 0, two); },
        [&] { expectRejected<NodeFixedType>("ZinvLoaded", 0, two); },
        [&] { expectRejected<NodeVariedType>("DoneIt", 0, two); },
        [&] { expectRejected<VarParCstartType>("FlowDividerLoaded", 0, two); },
        [&] { expectRejected<PipeVarType>("SomeMatterLoaded", 0, two); },
        [&] { expectRejected<PipeLoadedParType>("BKpDwLoaded", 0, two); },
        [&] { expectRejected<PlotPointsSto>("Parameter", 27, two); },
        [&] { expectRejected<CalTarget>("TargetInclude", 0, two); },
        [&] { expectRejected<ProjectSetupRecordT>("PipeAgeGiven", 0, two); },
        [&] { expectRejected<PipeMaterialTypes>("MaterialInNet", 0, two); },
        // string lengths beyond the capacity
        [&] { expectRejected<PipeLayoutType>("PipeName", 0, len51); },
        [&] { expectRejected<PipeLayoutType>("PipeType", 0, two); },
        [&] { expectRejected<NodeCalloutsType>("NodeName", 0, len51); },
        // indexes below -1 and list counts above 21
        [&] { expectRejected<PipeLayoutType>("UpNodeIDno", 0, minusTwo); },
        [&] { expectRejected<PipeLayoutType>("DivPipes", 20, minusTwo); },
        [&] { expectRejected<PipeLayoutType>("UpStrPipeNo", 0, byte22); },
        [&] { expectRejected<NodeVariedType>("nQwFr", 0, byte22); },
        [&] { expectRejected<NodeFixedType>("OverlapNodes", 9, minusTwo); },
        // table sizes
        [&] { expectRejected<PipeShapeType>("nCuts", 0, len102); },
    };
    for (const auto& c : cases) c();
}

TEST(RecordValidation, SingleRecordOfWrongSizeIsRefused) {
    TempDir dir;
    const std::string path = dir.file("short.cvp");
    base::writeFileAtomic(path, std::string(11679, '\0'));
    EXPECT_THROW(base::readSingleRecord<ProjectSetupRecordT>(path), base::FileError);
    base::writeFileAtomic(path, std::string(11680, '\0'));
    EXPECT_NO_THROW(base::readSingleRecord<ProjectSetupRecordT>(path));
}

} // namespace
