#pragma once
// The ranges within which a value the user enters must lie for a run to mean
// anything: the velocity limits of the flow restrictions above 0, roughnesses
// not below 0, levels and inverts within a band around the earth's surface
// that holds every real network under any local datum. The dialogs refuse a
// value outside its range where it is entered, with one form of message, in
// the style of the number conversion's own: "'-3' is not a valid value for
// the maximum water velocity of gravity sewers: it must be above 0 m/s". The
// parameter text import loads such a value as the file gives it (a file of an
// earlier writer may hold it) and names it in a warning.
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "model/ParSetRecord.h"

namespace corvane::model {

struct ValueRange {
    double lowest = -std::numeric_limits<double>::infinity(); // -inf: no lower bound
    bool lowestIncluded = true;
    double highest = std::numeric_limits<double>::infinity(); // +inf: no upper bound
    bool highestIncluded = true;
    std::string_view unit; // the SI unit of the bounds
};

inline constexpr double kNoBound = std::numeric_limits<double>::infinity();

// The velocity limits of gravity sewers and force mains: a limit of 0 or
// below leaves no pipe any water.
inline constexpr ValueRange kVelocityLimitRange{0, false, kNoBound, false, "m/s"};
// Equivalent sand roughness: 0 is a smooth wall, a negative one has no meaning
// (the full-flow capacities become 0).
inline constexpr ValueRange kRoughnessRange{0, true, kNoBound, false, "m"};
// Levels, elevations and inverts.
inline constexpr double kLowestLevel = -10000;
inline constexpr double kHighestLevel = 10000;
inline constexpr ValueRange kLevelRange{kLowestLevel, true, kHighestLevel, true, "m"};

// Whether `value` lies in `range`; never for a NaN or an infinity.
bool withinRange(double value, const ValueRange& range);

// The range in words, its bounds shown in a unit of `factor` SI units called
// `unitLabel` (the range's own unit when empty), with `sep` as the decimal
// separator: "above 0 m/s", "0 m or more", "from -10000 m through 10000 m".
std::string rangeText(const ValueRange& range, double factor = 1, std::string_view unitLabel = {}, char sep = '.');

// The refusal of the text `text` for the value called `what`.
std::string outOfRangeMessage(std::string_view text, std::string_view what, const ValueRange& range, double factor = 1,
                              std::string_view unitLabel = {}, char sep = '.');

// A value of the parameter set with a range: what it is called in a message
// and its range (in SI).
struct RangedValue {
    std::string_view what;
    ValueRange range;
};

// The range of the value, standard deviation aside, of parameter entry
// `entry` (its mean, minimum and maximum), if it has one.
std::optional<RangedValue> parameterEntryRange(int entry);

// The settings of the settings tail of ParSetRecord that have a range.
struct RangedSetting {
    double ParSetRecordT::*field;
    RangedValue value;
};
inline constexpr RangedSetting kRangedSettings[] = {
    {&ParSetRecordT::RestrictionGravitySewer, {"the maximum water velocity of gravity sewers", kVelocityLimitRange}},
    {&ParSetRecordT::RestrictionForceMain, {"the maximum water velocity of force mains", kVelocityLimitRange}},
    {&ParSetRecordT::DefaultRoughness, {"the default pipe roughness", kRoughnessRange}},
    {&ParSetRecordT::MaxRoughness, {"the maximum allowable roughness", kRoughnessRange}},
    {&ParSetRecordT::DefaultOvFlwElevation, {"the default overflow elevation", kLevelRange}},
};

// The range of a setting of the settings tail, if it has one.
std::optional<RangedValue> settingRange(double ParSetRecordT::*field);

} // namespace corvane::model
