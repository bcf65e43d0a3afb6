/*
 * Checks the built-in parameter table against itself and against what loading the general defaults
 * writes into the global parameter record. The table is reached only through row(k), parameterKey
 * and parameterIndex, and the loading only through SetGeneralDefaultParameters followed by reads
 * of ParSetRecord.Entries. Entries that the preset overwrites after loading are compared for texts
 * and decimals only. Derived cells are checked against formulas over other entries. The odd values
 * that stored files depend on are pinned one by one.
 */
#include <cmath>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "base/Cp1252.h"
#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "model/ParameterTable.h"

using namespace corvane;
using namespace corvane::model;

namespace {

// Callers must pass k in 0..kParameterCount-1, because the index goes straight to the table.
const ParameterDefault& row(int k) { return parameterTable()[static_cast<std::size_t>(k)]; }

// Entries that the "Medium" preset overwrites after the table is written.
bool presetTouches(int k) {
    // For these entries the test still compares texts and decimals, but not the four numbers.
    return k == 16 || (k >= 34 && k <= 37) || k == 43 || k == 71 || (k >= 88 && k <= 91) ||
           (k >= 163 && k <= 165) || k == 168 || k == 171 || k == 172 || (k >= 177 && k <= 185) ||
           (k >= 200 && k <= 204);
}

// One derived cell is checked twice. expected must equal the table cell exactly, and shown must
// match it within a relative 1e-10. For example, entry 15's mean is 0.25 * t[11].mean and shows
// 0.125, so entry 11's mean must be 0.5.
struct DerivedCell {
    int entry;
    const char* column; // "mean", "sd", "min", "max"
    double expected;    // the Part's formula evaluated on the written cells
    double shown;       // the rounded value the table shows
};

// Any column name other than "mean", "sd" or "min" selects max, so the names in the cells array
// must be spelled exactly.
double column(const ParameterDefault& d, const std::string& c) {
    if (c == "mean") return d.mean;
    if (c == "sd") return d.stDev;
    if (c == "min") return d.min;
    return d.max;
}

} // namespace

// Every index must give a key that maps back to the same index. Every row must record its own
// position, and no key may repeat.
TEST(ParameterTable, KeysAreUniqueAndLookUpBothWays) {
    std::set<std::string> seen;
    const std::regex plain(R"([A-Za-z_][A-Za-z0-9_]*)");
    const std::regex dropKey(R"((Drop_Strength|aHeight|aFlow|aTail)\[[0-3]\])");
    for (int k = 0; k < kParameterCount; ++k) {
        const std::string key(parameterKey(k));
        EXPECT_EQ(row(k).index, k);
        EXPECT_TRUE(seen.insert(key).second) << "duplicate key " << key;
        // Entries from 283 on are the sixteen drop keys, four names each with indexes [0] to [3].
        // Entries before 283 are plain identifiers.
        EXPECT_TRUE(std::regex_match(key, k >= 283 ? dropKey : plain)) << k << " " << key;
        EXPECT_EQ(parameterIndex(key), k);
    }
    EXPECT_EQ(parameterKey(-1), "");
    // 299 is the first index past the sixteen drop keys that start at 283, so it must give an
    // empty key, like -1 does.
    EXPECT_EQ(parameterKey(299), "");
    EXPECT_EQ(parameterIndex("t"), -1); // case-sensitive: the key is "T"
    EXPECT_EQ(parameterIndex("T"), 71);
    // aFlow is the third drop name. With four keys per name from 283, aFlow[2] lands at 283 + 8 +
    // 2 = 293.
    EXPECT_EQ(parameterIndex("aFlow[2]"), 293);
}

TEST(ParameterTable, GeneralDefaultWritesEveryEntryAsTheTableGivesIt) {
    // Clearing the global record first means that any value seen afterwards was written by
    // SetGeneralDefaultParameters, not left over from an earlier test.
    ParSetRecord = ParSetRecordT{};
    SetGeneralDefaultParameters();
    for (int k = 0; k < kParameterCount; ++k) {
        SCOPED_TRACE("entry " + std::to_string(k) + " " + std::string(row(k).key));
        const ParameterEntry& e = ParSetRecord.Entries[static_cast<std::size_t>(k)];
        const ParameterDefault& d = row(k);
        // Texts are stored in Windows-1252 and come back unchanged (nothing cut, nothing replaced).
        EXPECT_EQ(e.Description.utf8(), d.description);
        EXPECT_EQ(e.Unit.utf8(), d.unit);
        EXPECT_FALSE(d.description.empty());
        EXPECT_EQ(e.Decimals, d.decimals);
        EXPECT_LE(d.decimals, 7);
        // The preset rewrites these numbers after the table is applied, so only the numbers of
        // untouched entries must equal the table.
        if (presetTouches(k)) continue;
        EXPECT_EQ(e.Mean, d.mean);
        EXPECT_EQ(e.StDev, d.stDev);
        EXPECT_EQ(e.Min, d.min);
        EXPECT_EQ(e.Max, d.max);
    }
    // The non-ASCII characters are single Windows-1252 bytes in the record.
    EXPECT_EQ(ParSetRecord.Entries[7].Unit.str(), "gCOD/m\xB3");
    // The literal is split because "\xB0C" would be read as one hex escape: C is a hex digit.
    EXPECT_NE(ParSetRecord.Entries[0].Description.str().find("20\xB0" "C"), std::string::npos);
    EXPECT_EQ(ParSetRecord.Entries[27].Unit.str(), "(gO2/m)\xBD 1/d");
    EXPECT_EQ(ParSetRecord.Entries[56].Unit.str(), "(mgS/(m\xB2h(ppmvH2S)^n)");
    // Leading blanks of a text are kept.
    EXPECT_EQ(ParSetRecord.Entries[18].Description.str().substr(0, 6), "  and ");
}

// Each formula is evaluated here in double arithmetic from other table cells. An exact match
// therefore requires the table to hold the computed value, not a rounded literal.
TEST(ParameterTable, DerivedCellsFollowFromEarlierEntries) {
    const auto& t = parameterTable();
    const DerivedCell cells[] = {
        {12, "mean", t[11].mean * t[1].mean / t[0].mean, 0.08333333333},
        {12, "sd", t[11].stDev * t[1].stDev / t[0].stDev, 0.05},
        {12, "min", t[11].min * t[1].min / t[0].min, 0.01},
        {12, "max", t[11].max * t[1].max / t[0].max, 0.8},
        {13, "mean", t[11].mean * t[2].mean / t[0].mean, 0.125},
        {13, "max", t[11].max * t[2].max / t[0].max, 0.8},
        {14, "mean", t[11].mean * t[3].mean / t[0].mean, 0.125},
        {14, "min", t[11].min * t[3].min / t[0].min, 0.01},
        {15, "mean", 0.25 * t[11].mean, 0.125},
        {15, "sd", 0.25 * t[11].stDev, 0.05},
        {15, "min", 0.25 * t[11].min, 0.025},
        {15, "max", 0.25 * t[11].max, 0.5},
        {36, "mean", 0.1 * t[35].mean, 0.15},
        {37, "mean", 0.1 * t[34].mean, 1.5},
        {59, "mean", 0.03 * t[56].mean, 6e-6},
        {103, "mean", 10 * t[72].mean, 1},
        {104, "mean", 10 * t[73].mean, 0.5},
        {105, "mean", 10 * t[74].mean, 2},
        {106, "mean", 10 * t[75].mean, 1},
        {107, "mean", 10 * t[80].mean, 1},
        {110, "mean", 10 * t[83].mean, 1},
        {111, "mean", 10 * t[95].mean, 0.1},
        {114, "mean", 10 * t[98].mean, 0.05},
        {117, "mean", 0.1 * t[4].mean, 0.05},
        {118, "mean", 0.1 * t[35].mean, 0.15},
        {119, "mean", 0.1 * t[90].mean, 0.02},
        {120, "mean", 0.1 * t[91].mean, 0.1},
    };
    for (const DerivedCell& c : cells) {
        SCOPED_TRACE("entry " + std::to_string(c.entry) + " " + c.column);
        const double v = column(t[static_cast<std::size_t>(c.entry)], c.column);
        EXPECT_EQ(v, c.expected);
        // The tolerance scales with the shown value. For 6e-6 the allowed difference is 6e-16.
        EXPECT_NEAR(v, c.shown, 1e-10 * std::fabs(c.shown));
    }
}

TEST(ParameterTable, SpecialEntriesKeepTheirOddValues) {
    // Entry 66: the mean lies below its minimum; stored files rely on it.
    EXPECT_EQ(row(66).key, "YS");
    // YS is looked up by position 66 and by key, so moving the entry fails here first.
    EXPECT_LT(row(66).mean, row(66).min);
    // Entries 18 and 21: negative mean and bounds, positive spread.
    for (int k : {18, 21}) {
        EXPECT_EQ(row(k).mean, -0.5);
        EXPECT_EQ(row(k).min, -1.0);
        EXPECT_EQ(row(k).max, -0.001);
        EXPECT_GT(row(k).stDev, 0);
    }
    // Entries 291 to 294: every number negative, minimum above maximum.
    for (int k = 291; k <= 294; ++k) {
        EXPECT_EQ(row(k).mean, -0.2);
        EXPECT_EQ(row(k).stDev, -0.05);
        // Because min lies above max, any code that clamps these entries to their range would
        // change them.
        EXPECT_GT(row(k).min, row(k).max);
    }
    // Tracer entries are all zero.
    for (int k : {176, 199})
        EXPECT_TRUE(row(k).mean == 0 && row(k).stDev == 0 && row(k).min == 0 && row(k).max == 0) << k;
}
