/*
 * Builds and compares parameter records for the text file tests. carriedBytes turns the two key
 * tables into a byte mask of the record. expectUncarriedEqual compares every byte outside that
 * mask raw. expectCarriedEqual walks the same tables and compares each loaded value by field.
 * changeEveryCarriedValue and setUncarriedMarkers fill the two halves with distinct values, so a
 * round trip shows that carried values arrive and uncarried bytes are left alone.
 */
#pragma once
// Helpers of the parameter text file tests: the factory parameter set, a set
// whose carried values all differ, and comparisons of what the file carries
// and of everything it does not.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Numbers.h"
#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "model/ValueRanges.h"
#include "parameters/exchange/ParameterKeys.h"

namespace corvane::exchange::testing {

using model::ParSetRecordT;

// Restores the regional decimal separator after a test that changes it.
class SeparatorGuard : public ::testing::Test {
protected:
    // The separator is taken before the test body runs, so TearDown restores it even when an
    // assertion ends the test early.
    void SetUp() override { m_saved = base::decimalSeparator(); }
    void TearDown() override { base::setDecimalSeparator(m_saved); }

private:
    char m_saved = '.';
};

// The parameter set that start-up builds when there is no parameter file.
inline std::unique_ptr<ParSetRecordT> factoryParameterSet() {
    // Resetting to a value-initialized record first keeps fields that setFactoryParameterSet does
    // not assign from holding an earlier test's values; the global is left holding the factory
    // set.
    model::ParSetRecord = ParSetRecordT{};
    model::setFactoryParameterSet();
    return std::make_unique<ParSetRecordT>(model::ParSetRecord);
}

// The mask indexes the whole record, so this offset is right only while Entries starts the record;
// entry 3 begins at 3 * sizeof(ParameterEntry).
inline std::size_t entryOffset(int entry) { return static_cast<std::size_t>(entry) * sizeof(model::ParameterEntry); }

// The bytes of the record that some line of the file loads.
inline std::vector<bool> carriedBytes() {
    std::vector<bool> mask(sizeof(ParSetRecordT), false);
    const auto mark = [&](std::size_t from, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) mask[from + i] = true;
    };
    // An entry is carried up to, not including, Decimals, so Decimals and every field after it
    // count as uncarried.
    for (const auto& r : kParameterKeyRows) mark(entryOffset(r.entry), offsetof(model::ParameterEntry, Decimals));
    for (const auto& r : kSettingKeyRows) {
        switch (r.kind) {
        case SettingKind::Real: mark(r.offset, 8); break;
        case SettingKind::Byte:
        case SettingKind::Boolean: mark(r.offset, 1); break;
        case SettingKind::Word: mark(r.offset, 2); break;
        case SettingKind::Int32:
        case SettingKind::UInt32: mark(r.offset, 4); break;
        case SettingKind::Text:
            // A ShortStr<10> field spans 11 bytes; any other text is taken as 51.
            mark(r.offset, std::holds_alternative<base::ShortStr<10> ParSet::*>(r.field) ? 11 : 51);
            break;
        case SettingKind::Dissociation:
            // The system's constant is marked once in each of the three rows of
            // DissociationConsts, starting at r.offset with the rows 64 bytes apart.
            for (std::size_t k = 0; k < 3; ++k) mark(r.offset + 64 * k, 8);
            break;
        }
    }
    return mask;
}

// Changes every value that the file carries.
inline void changeEveryCarriedValue(ParSetRecordT& r) {
    for (const auto& row : kParameterKeyRows) {
        auto& e = r.Entries[static_cast<std::size_t>(row.entry)];
        // Adding row.row separates entries that start alike: two means of 0 in rows 1 and 2 become
        // 2 and 3.
        e.Mean = e.Mean * 2 + 1 + row.row;
        e.StDev = e.StDev * 3 + 0.5;
        // A value with a range (model/ValueRanges.h) stays within it.
        e.Min = model::parameterEntryRange(row.entry) ? e.Min * 0.5 : e.Min - 7.25;
        e.Max = e.Max * 4 + 2;
        e.Description.assign("changed " + std::to_string(row.row));
        e.Unit.assign("u" + std::to_string(row.row));
        e.Distribution.assign("Linear-x");
    }
    for (const auto& row : kSettingKeyRows) {
        // Each field alternative gets its own change: the dissociation index raises that column in
        // all three rows, booleans flip, texts become "zz" plus the row, and every other number
        // grows by one.
        std::visit(
            [&](auto m) {
                using M = decltype(m);
                if constexpr (std::is_same_v<M, DissociationSystemIndex>) {
                    for (auto& consts : r.DissociationConsts) consts[static_cast<std::size_t>(m.system)] += 1.5;
                } else if constexpr (std::is_same_v<M, base::DelphiBool ParSet::*>) {
                    r.*m = !(r.*m);
                } else if constexpr (std::is_same_v<M, base::ShortStr<10> ParSet::*> ||
                                     std::is_same_v<M, base::ShortStr<50> ParSet::*>) {
                    (r.*m).assign("zz" + std::to_string(row.row));
                } else {
                    r.*m += 1;
                }
            },
            row.field);
    }
}

// Gives the parts of the record that no line carries values of their own.
inline void setUncarriedMarkers(ParSetRecordT& r) {
    for (const int e : {119, 120}) {
        auto& entry = r.Entries[static_cast<std::size_t>(e)];
        entry.Mean = e + 0.25;
        entry.Description.assign("kept " + std::to_string(e));
    }
    // Decimals lies outside each entry's carried span, so this 7 must survive a load.
    for (auto& e : r.Entries) e.Decimals = 7;
    // Column 7 of the three dissociation rows gets 0.5, 1.5 and 2.5.
    for (std::size_t k = 0; k < 3; ++k) r.DissociationConsts[k][7] = 0.5 + static_cast<double>(k);
    r.UnitsLinkdim = 4.5;
    r.UnitsAirFlow = 5.5;
    r.UnitNoLength = 9;
    r.UnitSpareUnit.assign("spare");
    r.LinkUnitsDi = 2.5;
    r.LinkUnitsAge = 3.5;
    r.xyCalloutMarkShape = 3;
    r.HydJumpMarkShape = 4;
    r.TracerName.assign("kept tracer");
    r.TracerHenrysConst = 1.25;
    r.NorthSouth = u'S';
    r.CentralMeridian = -45;
    r.VentPatm = 90000;
    r.VentInflowMode = 1;
    r.Override_kCorr = true;
    r.Override_kCorrValue = 0.25;
    r.UseBash = true;
}

// Every byte that no line carries is the same in both records.
inline void expectUncarriedEqual(const ParSetRecordT& expected, const ParSetRecordT& actual) {
    const auto mask = carriedBytes();
    // Bytes are compared raw, padding included, so both records should come from copies of one
    // record. Only the first five differing bytes are reported, but all are counted: 12 changed
    // bytes give five messages and then a count of 12 against 0.
    const auto* e = reinterpret_cast<const unsigned char*>(&expected);
    const auto* a = reinterpret_cast<const unsigned char*>(&actual);
    int differences = 0;
    for (std::size_t i = 0; i < mask.size(); ++i)
        if (!mask[i] && e[i] != a[i] && ++differences <= 5) ADD_FAILURE() << "uncarried byte " << i << " changed";
    EXPECT_EQ(differences, 0);
}

// Always uses a point, whatever the regional separator, so comparisons hold while a SeparatorGuard
// test has changed it.
inline std::string digits15(double x) { return base::formatG(x, 15, 0, '.'); }

// Every carried value is the same in both records: texts and whole numbers
// exactly, reals to the 15 significant digits of the file.
inline void expectCarriedEqual(const ParSetRecordT& expected, const ParSetRecordT& actual) {
    for (const auto& row : kParameterKeyRows) {
        const auto& e = expected.Entries[static_cast<std::size_t>(row.entry)];
        const auto& a = actual.Entries[static_cast<std::size_t>(row.entry)];
        EXPECT_EQ(a.Description.str(), e.Description.str()) << row.key;
        EXPECT_EQ(a.Unit.str(), e.Unit.str()) << row.key;
        EXPECT_EQ(a.Distribution.str(), e.Distribution.str()) << row.key;
        // Comparing the 15-digit text lets values that differ only beyond the file's precision
        // match: 0.1 + 0.2 and 0.3 both give "0.3".
        EXPECT_EQ(digits15(a.Mean), digits15(e.Mean)) << row.key;
        EXPECT_EQ(digits15(a.StDev), digits15(e.StDev)) << row.key;
        EXPECT_EQ(digits15(a.Min), digits15(e.Min)) << row.key;
        EXPECT_EQ(digits15(a.Max), digits15(e.Max)) << row.key;
    }
    for (const auto& row : kSettingKeyRows) {
        std::visit(
            [&](auto m) {
                using M = decltype(m);
                if constexpr (std::is_same_v<M, DissociationSystemIndex>) {
                    for (std::size_t k = 0; k < 3; ++k)
                        EXPECT_EQ(digits15(actual.DissociationConsts[k][static_cast<std::size_t>(m.system)]),
                                  digits15(expected.DissociationConsts[k][static_cast<std::size_t>(m.system)]))
                            << row.key;
                } else if constexpr (std::is_same_v<M, double ParSet::*>) {
                    EXPECT_EQ(digits15(actual.*m), digits15(expected.*m)) << row.key;
                } else if constexpr (std::is_same_v<M, base::DelphiBool ParSet::*>) {
                    // Both sides are converted to bool first, so only the truth value is compared.
                    EXPECT_EQ(bool(actual.*m), bool(expected.*m)) << row.key;
                } else if constexpr (std::is_same_v<M, base::ShortStr<10> ParSet::*> ||
                                     std::is_same_v<M, base::ShortStr<50> ParSet::*>) {
                    EXPECT_EQ((actual.*m).str(), (expected.*m).str()) << row.key;
                } else {
                    EXPECT_EQ(actual.*m, expected.*m) << row.key;
                }
            },
            row.field);
    }
}

} // namespace corvane::exchange::testing
