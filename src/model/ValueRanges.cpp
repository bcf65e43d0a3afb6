/*
 * Checks a number against a ValueRange, puts a range into words with its bounds scaled to a
 * display unit, and builds the refusal message from those words. It also looks up the range of a
 * parameter entry or of a settings field. rangeText supplies the "it must be" part of
 * outOfRangeMessage. Both lookups return RangedValue pairs made from the header's constants.
 */
#include "model/ValueRanges.h"

#include <cmath>

#include "base/Numbers.h"

namespace corvane::model {

namespace {

// Entry 161, "kFric": the equivalent sand roughness of the wall above the water.
constexpr int kRoughnessAboveWaterEntry = 161;

// Divides by `factor` to show the bound in the display unit: 0.001 m with factor 0.001 and label
// "mm" gives "1 mm".
std::string bound(double value, double factor, std::string_view label, char sep) {
    return base::formatG(value / factor, 6, 0, sep) + " " + std::string(label);
}

} // namespace

bool withinRange(double value, const ValueRange& r) {
    // NaN fails every comparison, so without this test it would pass both bound checks below.
    if (!std::isfinite(value)) return false;
    // An included bound rejects only values past it, and an excluded one rejects the bound itself
    // as well, so kVelocityLimitRange refuses 0.
    if (r.lowestIncluded ? value < r.lowest : value <= r.lowest) return false;
    if (r.highestIncluded ? value > r.highest : value >= r.highest) return false;
    return true;
}

std::string rangeText(const ValueRange& r, double factor, std::string_view unitLabel, char sep) {
    const std::string_view label = unitLabel.empty() ? r.unit : unitLabel;
    const bool low = std::isfinite(r.lowest);
    const bool high = std::isfinite(r.highest);
    const std::string lowText = low ? bound(r.lowest, factor, label, sep) : std::string();
    const std::string highText = high ? bound(r.highest, factor, label, sep) : std::string();
    // "from … through" is used only when both ends are included; a mixed pair reads like "at least
    // 0 m and below 1 m".
    if (low && high) {
        if (r.lowestIncluded && r.highestIncluded) return "from " + lowText + " through " + highText;
        return (r.lowestIncluded ? "at least " : "above ") + lowText + " and " +
               (r.highestIncluded ? "at most " : "below ") + highText;
    }
    if (low) return r.lowestIncluded ? lowText + " or more" : "above " + lowText;
    if (high) return r.highestIncluded ? highText + " or less" : "below " + highText;
    // With neither bound finite, any finite value lies in the range.
    return "a finite number";
}

std::string outOfRangeMessage(std::string_view text, std::string_view what, const ValueRange& range, double factor,
                              std::string_view unitLabel, char sep) {
    return "'" + std::string(text) + "' is not a valid value for " + std::string(what) + ": it must be " +
           rangeText(range, factor, unitLabel, sep);
}

// Only this one entry has a range; every other entry number gives no range.
std::optional<RangedValue> parameterEntryRange(int entry) {
    if (entry == kRoughnessAboveWaterEntry)
        return RangedValue{"the equivalent sand roughness above the water line", kRoughnessRange};
    return std::nullopt;
}

// Searches kRangedSettings in order by member-pointer equality, so the first row naming the field
// wins.
std::optional<RangedValue> settingRange(double ParSetRecordT::*field) {
    for (const RangedSetting& s : kRangedSettings)
        if (s.field == field) return s.value;
    return std::nullopt;
}

} // namespace corvane::model
