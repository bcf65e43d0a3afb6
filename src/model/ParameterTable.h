#pragma once
// The factory table of the 299 process-model parameters: for each entry of the
// parameter set its key, texts, numbers, display decimals and the distribution
// that "Default distributions" gives it.
#include <array>
#include <string_view>

#include "model/ParSetRecord.h"

namespace corvane::model {

struct ParameterDefault {
    int index;                        // 0..298, the entry's place in the parameter set
    std::string_view key;             // name of the working variable and key of the parameter text file
    double mean;                      // value (median for a log-normal distribution)
    double stDev;                     // spread
    double min;                       // lower bound of a draw
    double max;                       // upper bound of a draw
    std::string_view distribution;    // "Normal" or "Fixed"; empty: the entry keeps whatever text it has
    std::string_view unit;            // UTF-8; stored as Windows-1252 in the record
    std::string_view description;     // UTF-8; stored as Windows-1252 in the record
    int decimals;                     // decimals the editor shows
};

// The table in index order, with the cells that are derived from other entries
// (12 to 15, and the Mean of 36, 37, 59, 103 to 114, 117 to 120) computed from
// the entries before them.
const std::array<ParameterDefault, kParameterCount>& parameterTable();

// The key of entry `index`; empty when the index is outside 0..298.
std::string_view parameterKey(int index);

// The index of the entry with this key (exact, case-sensitive), or -1.
int parameterIndex(std::string_view key);

} // namespace corvane::model
