// Validation of what a record file may hold: every Boolean byte, string length
// and index of every record type is corrupted in turn, and reading the file
// must fail naming the field, so a field forgotten in a hand-written
// validation is caught.
#include <cstring>
#include <functional>
#include <optional>
#include <type_traits>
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
class RecordFieldValidation : public ::testing::Test {};

using RecordTypes =
    ::testing::Types<PipeLayoutType, NodeFixedType, NodeVariedType, PipeShapeType, PipeSedShapeType,
                     PipeMaterialTypes, XYcalloutsType, NodeCalloutsType, GasEqCalloutsType, TracerType,
                     DropConfigType, BriskoSentToCloudRecord, PipeTypesAutoDevide, DeletePipesList, VarParCstartType,
                     VarParEndType, VarParCstartPlotType, GasWaterVar, PipeVarType, PipeResultsType,
                     WaterHydraulicsType, GasHydraulicsType, PipeFlowParType, PipeLoadedParType, BWhydraulicType,
                     HnegType, NodeQgType, PlotPointsSto, PlotPointsFvar, CalTarget, ProjectSetupRecordT,
                     CurrentProjectRecordT>;
TYPED_TEST_SUITE(RecordFieldValidation, RecordTypes);

// The records whose whole-number fields are all indexes (-1 for none).
template <class T>
constexpr bool kIntegersAreIndexes =
    std::is_same_v<T, PipeLayoutType> || std::is_same_v<T, NodeFixedType> || std::is_same_v<T, NodeVariedType>;

// Reads one pattern-filled record after `corrupt` has changed its bytes;
// returns the reason of the refusal, or nothing when it was accepted.
template <class T>
std::optional<std::string> readBack(const std::function<void(unsigned char*)>& corrupt) {
    T rec{};
    fillPattern(rec);
    corrupt(reinterpret_cast<unsigned char*>(&rec));
    std::string bytes(reinterpret_cast<const char*>(&rec), sizeof(T));
    try {
        base::recordsFromBytes<T>("bad.bin", bytes);
    } catch (const base::FileError& e) {
        return e.reason();
    }
    return std::nullopt;
}

TYPED_TEST(RecordFieldValidation, EveryBooleanStringAndIndexIsChecked) {
    using T = TypeParam;
    // The pattern itself is a valid record.
    ASSERT_FALSE(readBack<T>([](unsigned char*) {}).has_value());
    for (const FieldInfo& f : fieldsOf<T>()) {
        std::vector<std::pair<std::string, std::string>> bad; // a description and the bytes of one element
        if (f.type == FieldType::Boolean) bad = {{"Boolean 2", std::string("\x02", 1)}, {"Boolean 255", "\xff"}};
        // A length byte cannot exceed 255, so a Str(255) has no bad length.
        if (f.type == FieldType::String && f.capacity < 255)
            bad = {{"length beyond the capacity", std::string(1, static_cast<char>(f.capacity + 1))}};
        if (f.type == FieldType::Int32 && kIntegersAreIndexes<T>) bad = {{"index -2", "\xfe\xff\xff\xff"}};
        for (std::size_t element = 0; element < f.count; ++element)
            for (const auto& [what, bytes] : bad) {
                const auto reason = readBack<T>([&](unsigned char* p) {
                    std::memcpy(p + f.offset + element * f.elementWidth(), bytes.data(), bytes.size());
                });
                ASSERT_TRUE(reason.has_value()) << f.name << "[" << element << "]: " << what << " was accepted";
                EXPECT_NE(reason->find(std::string(f.name)), std::string::npos) << *reason;
            }
    }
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
