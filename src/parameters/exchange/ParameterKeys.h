#pragma once
// The keys of the parameter text file: which line carries which parameter entry
// or setting of ParSetRecord, in the order the export writes them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "model/ParSetRecord.h"

namespace corvane::exchange {

// ---- Parameter lines ----

// One parameter line: its row (place in the file, from 1), the key it is
// written under, the entry it carries and further keys the import accepts for
// that entry (never written).
struct ParameterKeyRow {
    int row;
    std::string_view key;
    int entry;
    std::array<std::string_view, 2> aliases{};
};

inline constexpr std::size_t kParameterRowCount = 297;

// Rows 1-297 in file order. Four keys stand on two rows each (the shear-stress
// constants of sulfide formation, then of methane formation); entries 119 and
// 120 are on no row.
extern const std::array<ParameterKeyRow, kParameterRowCount> kParameterKeyRows;

// ---- Settings lines ----

enum class SettingKind {
    Real,         // 64-bit real: the 23-character form
    Byte,         // unsigned 8-bit: written unsigned, read as a 32-bit integer and cut to 8 bits
    Word,         // unsigned 16-bit: written unsigned, read as a 32-bit integer and cut to 16 bits
    Int32,        // signed 32-bit
    UInt32,       // unsigned 32-bit: written and read unsigned
    Boolean,      // "TRUE" / "FALSE"
    Text,         // length-prefixed string, cut to its capacity
    Dissociation, // three reals: element `system` of the three dissociation-constant arrays
};

// The acid-base system of a dissociation line.
struct DissociationSystemIndex {
    int system;
};

using ParSet = model::ParSetRecordT;

// Where a settings line goes in the record; the alternative's type decides the kind.
using SettingField = std::variant<double ParSet::*, std::uint8_t ParSet::*, std::uint16_t ParSet::*, std::int32_t ParSet::*,
                                  std::uint32_t ParSet::*, base::DelphiBool ParSet::*, base::ShortStr<10> ParSet::*,
                                  base::ShortStr<50> ParSet::*, DissociationSystemIndex>;

// One settings line: row, key, target field, kind, and the target's byte
// offset in the record (for a dissociation line, that of its first constant).
struct SettingKeyRow {
    int row;
    std::string_view key;
    SettingField field;
    SettingKind kind;
    std::size_t offset;
};

inline constexpr std::size_t kSettingRowCount = 75;

// Rows 298-372 in file order. "ini=dtChamber" and "ini=dtSpecialStructure"
// both carry dtChamber.
extern const std::array<SettingKeyRow, kSettingRowCount> kSettingKeyRows;

// The kind that a target's type implies (Dissociation for a system index).
SettingKind kindOfField(const SettingField& field);

// ---- Recognition ----

// What one key of a line loads: parameter entries or a settings row. A key that
// stands on two rows has both targets, in file order.
struct KeyTargets {
    bool isSetting = false;
    std::array<int, 2> targets{}; // entry indexes, or an index into kSettingKeyRows
    int count = 0;                // number of valid targets (1 or 2)
    int keyId = 0;                // 0.. number of distinct keys - 1, for occurrence counting
};

// The targets of a key as it stands in a line (letter case ignored, nothing
// trimmed), or nullptr for a key that no row has.
const KeyTargets* findKey(std::string_view key);

// The number of distinct keys the import recognises, aliases included.
std::size_t recognisedKeyCount();

} // namespace corvane::exchange
