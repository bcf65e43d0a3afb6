// The record types as file formats: golden bytes at the documented offsets and
// the field orders of the state records.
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

// Writes one pipe as a record file and checks single fields at fixed byte offsets. Apart from the
// name, every value checked is what InitNetworkData gives a new pipe.
TEST(RecordLayout, GoldenBytesOfAPipe) {
    TempDir dir;
    ProjectSetupRecord = ProjectSetupRecordT{};
    ProjectSetupRecord.nPipes = 1;
    // nPipes = 1 is set first so the network arrays are created holding one pipe.
    InitNetworkData();
    PipeLayout[0].PipeName = "P1";
    const std::string path = dir.file("golden.net");
    base::writeRecordFile<PipeLayoutType>(path, PipeLayout);
    const std::string b = base::readWholeFile(path);
    // One pipe makes a file exactly one record long, so 1208 is the size of a pipe record.
    ASSERT_EQ(b.size(), 1208u);
    EXPECT_EQ(b.substr(0, 3), std::string("\x02P1", 3));                                   // length byte, then the name
    EXPECT_EQ(b.substr(216, 2), std::string("\x01G", 2));                                  // PipeType "G"
    EXPECT_EQ(b.substr(448, 8), std::string("\x00\x00\x00\x00\x80\x4f\x42\x41", 8));       // sigmaConc 2400000.0
    EXPECT_EQ(b.substr(496, 8), std::string("\x00\x00\x00\x00\x00\x00\xf0\x3f", 8));       // Age 1.0
    // -1 in a 32-bit two's-complement integer is four 0xff bytes.
    EXPECT_EQ(b.substr(204, 4), std::string("\xff\xff\xff\xff", 4));                       // PipeID -1
    EXPECT_EQ(b.substr(1080, 4), std::string("\x01\x00\x00\x00", 4));                      // CountFlowDividing 1
    EXPECT_EQ(b.substr(692, 4), std::string("\xff\xff\xff\xff", 4));                       // HasUpstrDrop[0] -1
    // The arrays and the project record are released so later tests start from empty globals.
    releaseModelArrays();
    ProjectSetupRecord = ProjectSetupRecordT{};
}

TEST(RecordLayout, GoldenBytesOfTheProjectCounts) {
    TempDir dir;
    ProjectSetupRecordT rec{};
    // Four distinct bytes show the order on disk: 04 03 02 01 at offset 3584 means little-endian.
    rec.nPipes = 0x01020304;
    rec.nNodes = 7;
    rec.nSteps = 24;
    rec.FlowVariation = true;
    const std::string path = dir.file("golden.cvp");
    base::writeSingleRecord(path, rec);
    const std::string b = base::readWholeFile(path);
    // 11680 is the size of the project record. RecordValidation expects readSingleRecord to refuse
    // 11679 bytes and accept exactly this size.
    ASSERT_EQ(b.size(), 11680u);
    EXPECT_EQ(b.substr(3584, 4), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(b.substr(3588, 4), std::string("\x07\x00\x00\x00", 4));
    // nSteps 24 is 0x18. The one-byte Boolean FlowVariation follows directly at 10524 and holds 1
    // for true.
    EXPECT_EQ(b.substr(10520, 4), std::string("\x18\x00\x00\x00", 4));
    EXPECT_EQ(b[10524], '\x01');
}

// Records written by hand at the documented offsets read back into the named fields.
TEST(RecordLayout, FieldsReadFromTheirOffsets) {
    // All bytes outside the written fields stay zero, and a zero-filled record must pass the
    // read-time validation.
    std::string b(sizeof(VarParCstartType), '\0');
    const double qw = 0.125, ph = 7.5;
    const std::uint32_t i = 4, j = 9;
    std::memcpy(&b[8], &qw, 8);
    std::memcpy(&b[368], &ph, 8);
    std::memcpy(&b[376], &i, 4);
    std::memcpy(&b[380], &j, 4);
    // A Boolean is one byte, and 1 is read as true.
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
    // VarParCstartType and VarParEndType hold SH2Sw and SH2Sdisw in opposite orders. SH2Sw is at
    // 88 in one and at 112 in the other, so the two records cannot share one layout.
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
        // ASSERT stops the loop before f is dereferenced when the name is missing from the table.
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->offset, c.offset) << c.name;
    }
}

TEST(RecordLayout, LongTextsKeepTheirFirstCharacters) {
    PipeLayoutType p{};
    // Assigning a longer text keeps only the first characters: 64 characters are cut to 50, a
    // 51-character name loses one, and "gravity pipe" keeps ten. setPath refuses such paths
    // instead of cutting them.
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

} // namespace
