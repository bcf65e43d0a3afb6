#include <cstddef>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "parameters/exchange/ExchangeTestSupport.h"
#include "parameters/exchange/ParameterKeys.h"
#include "parameters/exchange/ParameterTextFormat.h"

using namespace corvane::exchange;
using corvane::model::ParSetRecordT;

namespace {

// Rows count from 1 in file order; every entry but 119 and 120 is written by
// exactly one row; exactly the four shear-stress keys stand on two rows, with
// the sulfide entries first; no other key repeats, also ignoring letter case.
TEST(ParameterKeyRows, RowsEntriesAndSharedKeys) {
    std::map<int, int> rowsOfEntry;
    std::map<std::string, std::vector<int>> entriesOfKey;
    for (std::size_t i = 0; i < kParameterKeyRows.size(); ++i) {
        const auto& r = kParameterKeyRows[i];
        EXPECT_EQ(r.row, static_cast<int>(i) + 1);
        EXPECT_EQ(r.key.substr(0, 4), "ini=") << r.key;
        ++rowsOfEntry[r.entry];
        entriesOfKey[keyForMatching(r.key)].push_back(r.entry);
    }
    for (int e = 0; e < corvane::model::kParameterCount; ++e)
        EXPECT_EQ(rowsOfEntry[e], (e == 119 || e == 120) ? 0 : 1) << "entry " << e;

    const std::map<std::string, std::vector<int>> shared = {{"ini=tauzerograv", {46, 52}},
                                                            {"ini=ktaugrav", {47, 53}},
                                                            {"ini=tauzeroforce", {48, 54}},
                                                            {"ini=ktauforce", {49, 55}}};
    for (const auto& [key, entries] : entriesOfKey) {
        const auto it = shared.find(key);
        if (it != shared.end()) {
            EXPECT_EQ(entries, it->second) << key;
        } else {
            EXPECT_EQ(entries.size(), 1u) << key;
        }
    }
    EXPECT_EQ(kParameterKeyRows[110].key, "ini=bXferm");
    EXPECT_EQ(kParameterKeyRows[111].key, "ini=alfaHw");
    EXPECT_EQ(kParameterKeyRows[111].entry, 121);
}

// Each settings row's target sits at the byte offset its row gives, and its
// type is the row's kind. Only dtChamber has two rows.
TEST(SettingKeyRows, TargetsKindsAndOffsets) {
    const ParSetRecordT rec{};
    const auto* base = reinterpret_cast<const char*>(&rec);
    std::map<std::size_t, int> rowsAtOffset;
    std::set<std::string> keys;
    for (std::size_t i = 0; i < kSettingKeyRows.size(); ++i) {
        const auto& r = kSettingKeyRows[i];
        EXPECT_EQ(r.row, 298 + static_cast<int>(i));
        EXPECT_EQ(kindOfField(r.field), r.kind) << r.key;
        const char* at = std::visit(
            [&](auto m) -> const char* {
                if constexpr (std::is_same_v<decltype(m), DissociationSystemIndex>)
                    return reinterpret_cast<const char*>(&rec.DissociationConsts[0][static_cast<std::size_t>(m.system)]);
                else
                    return reinterpret_cast<const char*>(&(rec.*m));
            },
            r.field);
        EXPECT_EQ(static_cast<std::size_t>(at - base), r.offset) << r.key;
        ++rowsAtOffset[r.offset];
        EXPECT_TRUE(keys.insert(keyForMatching(r.key)).second) << r.key;
    }
    for (const auto& [offset, n] : rowsAtOffset) EXPECT_EQ(n, offset == 118032 ? 2 : 1) << "offset " << offset;
    for (const auto& r : kParameterKeyRows) EXPECT_EQ(keys.count(keyForMatching(r.key)), 0u) << r.key;
    EXPECT_EQ(kSettingKeyRows.front().key, "ini=DissociationConsts:0");
    EXPECT_EQ(kSettingKeyRows.back().key, "ini=DopH");
}

// The settings tail holds exactly these parts that no line carries, besides its
// alignment gaps; every other byte of the tail is loaded by some line.
TEST(SettingKeyRows, TheTailOutsideTheFileIsExactlyTheListedParts) {
    const struct {
        std::size_t from, to; // inclusive
    } uncarried[] = {
        {117264, 117271}, {117328, 117335}, {117392, 117399}, // nitric acid constants
        {117433, 117439},                                     // gap
        {117512, 117519},                                     // unit factor of special link dimensions
        {117560, 117567},                                     // unit factor of air flows
        {117587, 117587},                                     // unit choice of lengths
        {117685, 117695},                                     // unit label at 117685
        {117718, 117887},                                     // gap and link-file column units
        {117890, 117895}, {118022, 118023},                   // gaps
        {118088, 118091},                                     // marker shapes
        {118105, 118105},                                     // gap
        {118108, 118675},                                     // tracer, georeference, air boundary defaults
        {118680, 118695},                                     // corrosion override
        {118697, 118697},                                     // launch mode
        {118699, 118703},                                     // gap
    };
    const auto mask = corvane::exchange::testing::carriedBytes();
    for (std::size_t i = 117208; i < sizeof(ParSetRecordT); ++i) {
        bool listed = false;
        for (const auto& u : uncarried) listed = listed || (i >= u.from && i <= u.to);
        EXPECT_NE(mask[i], listed) << "byte " << i;
    }
    // Entries 119 and 120 and every entry's display decimals are not carried.
    for (const int e : {119, 120}) EXPECT_FALSE(mask[static_cast<std::size_t>(e) * 392]) << e;
    EXPECT_FALSE(mask[0 * 392 + 385]);
    EXPECT_TRUE(mask[0 * 392 + 384]);
}

// What a key found in a line loads.
TEST(KeyRecognition, KeysAliasesLetterCaseAndNearMisses) {
    const struct {
        const char* key;
        int entry; // -1: not a parameter key
    } parameterKeys[] = {
        {"ini=myHO2", 0},          {"INI=MYHO2", 0},           {"INI=KSW", 7},
        {"ini=t", 71},             {"ini=YS", 66},             {"ini=kSFfFerm", 34},
        {"ini=qfe", 34},           {"INI=KFERMF", 34},         {"ini=AngleToUpstPipe", 254},
        {"ini=AngleToUpstreamPipe", 254}, {"ini=defaultSMMw", 166}, {"ini=defaultSSO4", 171},
        {"ini=defaultSCH4", 167},  {"ini=defaultSMg", 175},    {"INI=DEFAULTPH", 204},
        {"ini=ks_iifoxbno", 154},  {"INI=AHEIGHT[3]", 290},    {"ini=Drop_Strength[2]", 285},
        {"ini=KH2O2H2Sf", 76},     {"ini=KOClfermw", 87},
    };
    for (const auto& c : parameterKeys) {
        const KeyTargets* t = findKey(c.key);
        ASSERT_NE(t, nullptr) << c.key;
        EXPECT_FALSE(t->isSetting) << c.key;
        EXPECT_EQ(t->count, 1) << c.key;
        EXPECT_EQ(t->targets[0], c.entry) << c.key;
    }

    const KeyTargets* shared = findKey("ini=KTAUFORCE");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->count, 2);
    EXPECT_EQ(shared->targets[0], 49);
    EXPECT_EQ(shared->targets[1], 55);

    const KeyTargets* dt = findKey("ini=dtspecialstructure");
    ASSERT_NE(dt, nullptr);
    ASSERT_TRUE(dt->isSetting);
    EXPECT_EQ(kSettingKeyRows[static_cast<std::size_t>(dt->targets[0])].offset, 118032u);

    for (const char* unknown : {"ini=aHeight[4]", "ini=aHeight[ 1]", "ini=aHeight[01]", " ini=myHO2", "ini=myHO2 ",
                                "myHO2", "ini=", "", "\xEF\xBB\xBFini=myHO2", "ini=DissociationConsts:7",
                                "ini=UnitNoLength", "ini=UseBash", "ini=bXMA"})
        EXPECT_EQ(findKey(unknown), nullptr) << "'" << unknown << "'";
}

} // namespace
