/*
 * Converts between the setup dialog's field texts and the settings in ParSetRecord. setupFieldsOf
 * renders a record as texts in the chosen units and the regional decimal separator, and the
 * radio-group handlers re-render the unit-dependent texts from the stored values. takeSetupFields
 * first runs every refusing check (structure edits, unparseable fields without a fallback, numbers
 * out of range) without touching the record. Only then does it assign each setting, replacing bad
 * texts with fallbacks and messages, write the parameter file, apply the display settings and
 * rewrite the pipe file of a loaded network. resetToFactoryDefaults and findNewWallLosses reuse
 * the same change, write and fallback helpers.
 */
#include "parameters/settings/SetupDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "base/DateTime.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "model/Globals.h"
#include "model/ParSetDefaults.h"
#include "model/ParameterSetChange.h"
#include "model/ProjectSetupRecord.h"
#include "model/ValueRanges.h"
#include "parameters/exchange/ParameterExchange.h"
#include "project/OwnFiles.h"
#include "project/ProjectFiles.h"

namespace corvane::settings {

namespace {

using model::ParSetRecord;
using Kind = exchange::ParameterTextError::Kind;

// The record keeps the break-out time in seconds while the dialog shows days; this converts in
// both directions.
constexpr double kSecondsPerDay = 86400;
// Fallback break-out time when the typed days are no number or do not fit: 7 × 86400 = 604800
// seconds.
constexpr std::uint32_t kBreakOutFallback = 604800; // seven days
constexpr int kDefaultAgeYear = 1900;

// Strips only blanks and TABs at both ends, so " 12\t" becomes "12"; other whitespace stays and
// makes the number fail.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Reads a real in the regional separator and also rejects infinities and NaNs, so every value it
// returns can be stored and written back.
std::optional<double> number(std::string_view text) {
    double v = 0;
    if (!base::parseNumber(trimmed(text), base::decimalSeparator(), v) || !std::isfinite(v)) return std::nullopt;
    return v;
}

// No range check here; acceptable() limits the result to 32 bits, and takeAge limits it to 1
// through 9999.
std::optional<long long> integer(std::string_view text) {
    long long v = 0;
    if (!base::parseInteger(trimmed(text), v)) return std::nullopt;
    return v;
}

// Both forms use the same regional separator that number() reads, so a text shown by setupFieldsOf
// parses back unchanged.
std::string general(double v) { return base::formatGeneral(v, base::decimalSeparator()); }
std::string fixed(double v, int decimals) { return base::formatFixed(v, decimals, base::decimalSeparator()); }

// A number with a fallback: a text that is no number takes the fallback and
// shows its message.
double guarded(const std::string& text, double fallback, const std::string& message, base::MessageSink& sink) {
    // A finite number from the text wins; otherwise the message is shown once and the fallback is
    // stored.
    if (const std::optional<double> v = number(text)) return *v;
    sink.inform(message);
    return fallback;
}

// For example, ("Fixed max y-scale of graph", "factor", "0") gives: The "Fixed max y-scale of
// graph" factor must be a real number. The input is set to 0.
std::string quotedValueMessage(std::string_view label, std::string_view kind, std::string_view rest) {
    return "The \"" + std::string(label) + "\" " + std::string(kind) + " must be a real number. The input is set to " +
           std::string(rest);
}

// Shared by takeSetupFields and findNewWallLosses; the 0.075 shown here must match the fallback
// both pass to guarded.
std::string ratioMessage() {
    return "Factor to multiply the pipe width with to get the pipe wall thickness that indicates failure must be a "
           "real number. It is set to " +
           fixed(0.075, 3);
}

// Its 50 mm must likewise match the fallback given to guarded by both callers.
std::string maxLossMessage() {
    return "Maximum value of pipe wall thicknes which indicates failure must be a real number. It is set to " +
           fixed(50, 1) + " mm";
}

// Shape bytes 0 to 4 select a combo-box item; any other byte shows no selection (-1).
int shapeItem(std::uint8_t byte) { return byte < 5 ? byte : -1; }

// No valid item (for example -1 from shapeItem) keeps the stored byte, so an unknown shape
// survives OK unchanged.
std::uint8_t shapeByte(int item, std::uint8_t stored) {
    return item >= 0 && item < 5 ? static_cast<std::uint8_t>(item) : stored;
}

// The break-out time in whole seconds, halves to even; nothing when the days
// give no count of seconds the record can hold.
std::optional<std::uint32_t> breakOutSeconds(double days) {
    // Example: 1.5 days gives 129600 seconds. The negated comparison also catches NaN, and
    // anything above 4294967295 seconds is refused.
    const double seconds = base::roundHalfEven(days * kSecondsPerDay);
    if (!(seconds >= 0) || seconds > static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::nullopt;
    return static_cast<std::uint32_t>(seconds);
}

// The whole days of the longest break-out time the record can hold.
long long breakOutMaxDays() {
    // 4294967295 / 86400 in integer division gives 49710, the day count quoted in the refusal
    // message.
    return static_cast<long long>(std::numeric_limits<std::uint32_t>::max() / static_cast<std::uint32_t>(kSecondsPerDay));
}

// The fields without a fallback, checked before OK changes anything.
struct UncheckedField {
    // The member of SetupFields holding the typed text.
    const std::string SetupFields::*text;
    // Returned as refusedControl so the caller can point at the refused control.
    const char* control;
    const char* label;
    Kind kind;
};
// These texts are read later with a bare dereference (MaxDistanceShowXY, BWgraphThreshold,
// DefaultOvFlwElevation), so they must be proven convertible before any change is made.
constexpr UncheckedField kUnguarded[] = {
    {&SetupFields::MaxDistanceEdit, "MaxDistanceEdit", "Max distance from network at which (x,y) data are shown",
     Kind::Integer},
    {&SetupFields::BWgraphThresholdEdit, "BWgraphThresholdEdit",
     "Showing of pipes with backwater is governed by part of a pipe having a depth # times the normal depth",
     Kind::Real},
    {&SetupFields::OvFlwElevationEdit, "OvFlwElevationEdit",
     "Default elevation of pipe which makes it to an overflow", Kind::Real},
};

// The fields with a range: a number outside it refuses the whole OK (a text
// that is no number takes its fallback later, as before). The typed value is
// taken in its chosen unit, and the message gives the range in that unit.
struct RangedField {
    const std::string SetupFields::*text;
    const char* control;
    const char* label;
    double model::ParSetRecordT::*target;
};
// Checked in this order; only the first field out of range is reported. OvFlwElevationEdit is also
// in kUnguarded, so by now its text is known to be a number.
constexpr RangedField kRanged[] = {
    {&SetupFields::GravMaxEdit, "GravMaxEdit", "Gravity sewer: Max water velocities in pipes [m/s]:",
     &model::ParSetRecordT::RestrictionGravitySewer},
    {&SetupFields::ForceMaxEdit, "ForceMaxEdit", "Force main: Max water velocities in pipes [m/s]:",
     &model::ParSetRecordT::RestrictionForceMain},
    {&SetupFields::RoughnessDefaultEdit, "RoughnessDefaultEdit",
     "Default pipe roughness when a roughness has not been assigned", &model::ParSetRecordT::DefaultRoughness},
    {&SetupFields::RoughnessMaxEdit, "RoughnessMaxEdit",
     "Maximum allowable roughness (in case data files hold unrealistic roughnesses)",
     &model::ParSetRecordT::MaxRoughness},
    {&SetupFields::OvFlwElevationEdit, "OvFlwElevationEdit", "Default elevation of pipe which makes it to an overflow",
     &model::ParSetRecordT::DefaultOvFlwElevation},
};

// The SI value of a ranged field's number, with the factor and label of the
// unit it is typed in; nothing when the unit has no range to check (a Manning
// number, whose own rule takes a value not above 0).
struct TypedValue {
    double stored;
    double factor;
    std::string label;
};
// Returns the value converted to the stored unit, plus the factor and label for showing the range
// in the typed unit.
std::optional<TypedValue> typedValue(const RangedField& field, double typed, const UnitChoices& units) {
    const auto target = field.target;
    if (target == &model::ParSetRecordT::DefaultRoughness || target == &model::ParSetRecordT::MaxRoughness) {
        // Roughness item 0 is metres as typed. Item 1 is millimetres, so the range is shown in mm
        // with factor 0.001. Any other item has no range check.
        if (units.roughness == 0) return TypedValue{typed, 1, "m"};
        if (units.roughness == 1) return TypedValue{roughnessStored(typed, 1), 0.001, "mm"};
        return std::nullopt;
    }
    if (target == &model::ParSetRecordT::DefaultOvFlwElevation) {
        // Level item 1 is feet (factor 0.3048); every other item is taken as metres.
        if (units.level == 1) return TypedValue{elevationStored(typed, 1), 0.3048, "ft"};
        return TypedValue{typed, 1, "m"};
    }
    // The two velocity limits are always in m/s.
    return TypedValue{typed, 1, "m/s"};
}

// The refusal of the first field whose number lies outside its range.
std::optional<std::pair<const RangedField*, std::string>> rangeRefusal(const SetupFields& f) {
    // Each check converts the typed number to its stored value before comparing with the range
    // from model::settingRange.
    for (const RangedField& field : kRanged) {
        const std::string& text = f.*(field.text);
        const std::optional<double> typed = number(text);
        // A text that is no number is not refused here; its fallback is applied during the
        // assignments.
        if (!typed) continue;
        const std::optional<model::RangedValue> range = model::settingRange(field.target);
        const std::optional<TypedValue> value = typedValue(field, *typed, f.units);
        // A field passes when it has no range, when its unit is not checked, or when its stored
        // value lies within the range.
        if (!range || !value || model::withinRange(value->stored, range->range)) continue;
        // The message quotes the trimmed input and ends with a blank line and the field's label in
        // quotes.
        return std::pair{&field, model::outOfRangeMessage(std::string(trimmed(text)), range->what, range->range,
                                                          value->factor, value->label, base::decimalSeparator()) +
                                     "\n\n\"" + field.label + "\""};
    }
    return std::nullopt;
}

// A Real needs any finite number. An Integer must also fit a signed 32-bit value, so "3000000000"
// is refused even when it parses.
bool acceptable(const std::string& text, Kind kind) {
    if (kind == Kind::Real) return number(text).has_value();
    const std::optional<long long> v = integer(text);
    return v && *v >= std::numeric_limits<std::int32_t>::min() && *v <= std::numeric_limits<std::int32_t>::max();
}

// The steps of the flow series that a step setting may name: 0 .. nSteps - 1
// with a flow variation, otherwise whatever the record can hold.
long long lastSettableStep() {
    // Example: with a flow variation and nSteps = 24 the last step is 23; without a flow variation
    // the limit is 65535, the largest uint16 the record holds.
    const auto& r = model::ProjectSetupRecord;
    if (r.FlowVariation && r.nSteps > 0) return static_cast<long long>(r.nSteps) - 1;
    return std::numeric_limits<std::uint16_t>::max();
}

std::uint16_t takeIniHours(int spin, base::MessageSink& sink) {
    // First clamped to the spin range. Example: spin 30 with nSteps 24 gives 23 and a message
    // naming 24 steps.
    long long hours = std::clamp(spin, 0, kIniHoursMax);
    const long long last = lastSettableStep();
    if (hours > last) {
        hours = last;
        sink.inform("The number of initial time steps ignored on graph must be below the number of time steps of the "
                  "flow (" +
                  std::to_string(last + 1) + "). It is set to " + std::to_string(hours));
    }
    return static_cast<std::uint16_t>(hours);
}

std::uint16_t takeDiurnalStep(int spin, std::uint16_t iniHours, base::MessageSink& sink) {
    // The dialog shows the step relative to IniHours (setupFieldsOf subtracts it), so it is added
    // back here. Example: spin 5 with iniHours 3 gives step 8.
    const long long step = static_cast<long long>(spin) + iniHours;
    const long long kept = std::clamp(step, 0LL, lastSettableStep());
    // If the last step is 6, step 8 is kept as 6 and the message reports 3, the relative value the
    // dialog would show.
    if (kept != step)
        sink.inform("The timestep for which to show profile lies outside the time steps of the flow. It is set to " +
                  std::to_string(kept - iniHours));
    return static_cast<std::uint16_t>(kept);
}

// The default age's date: 1 January of the typed year.
base::DateTime takeAge(const std::string& text, base::MessageSink& sink) {
    const std::string prefix = "The default age of pipes having unknown age must be ";
    const std::optional<long long> year = integer(text);
    // A text that is no integer, and a year outside 1 through 9999, both take 1 January 1900 with
    // their own message.
    if (!year) {
        sink.inform(prefix + "a cardinal number. It is set to " + std::to_string(kDefaultAgeYear));
        return base::encodeDate(kDefaultAgeYear, 1, 1);
    }
    if (*year < 1 || *year > 9999) {
        sink.inform(prefix + "a year from 1 through 9999. It is set to " + std::to_string(kDefaultAgeYear));
        return base::encodeDate(kDefaultAgeYear, 1, 1);
    }
    return base::encodeDate(static_cast<int>(*year), 1, 1);
}

// The default and the maximum roughness from their texts in the chosen unit.
// When either text fails, neither typed value is converted: the failing one
// takes its fallback (with its message) and the other keeps its stored value.
void takeRoughnessPair(const SetupFields& f, base::MessageSink& sink) {
    struct Field {
        const std::string& text;
        double& stored;
        double fallback;
        const char* fallbackText;
    };
    Field fields[] = {{f.RoughnessDefaultEdit, ParSetRecord.DefaultRoughness, 0.0014, "0.0014 m"},
                      {f.RoughnessMaxEdit, ParSetRecord.MaxRoughness, 0.01, "0.01 m"}};
    const int item = f.units.roughness;
    std::optional<double> typed[2];
    for (int k = 0; k < 2; ++k) typed[k] = number(fields[k].text);
    // A typed value counts only if it is a number that roughnessValueAccepted allows for the
    // chosen unit item.
    const auto accepted = [&](int k) { return typed[k] && roughnessValueAccepted(*typed[k], item); };
    if (accepted(0) && accepted(1)) {
        // Both values are converted from the chosen unit, and only when both are accepted.
        for (int k = 0; k < 2; ++k) fields[k].stored = roughnessStored(*typed[k], item);
        return;
    }
    for (int k = 0; k < 2; ++k) {
        if (accepted(k)) continue;
        fields[k].stored = fields[k].fallback;
        // The message tells apart a text that is no number from a number the unit refuses; the
        // second case is the Manning rule requiring a value above 0.
        if (!typed[k])
            sink.inform(std::string("Roughness must be a real number. The input is set to ") + fields[k].fallbackText);
        else
            sink.inform(std::string("Roughness given as Manning M or n must be above 0. The input is set to ") +
                      fields[k].fallbackText);
    }
}

// Writes the parameter file when it exists (without one the change stands
// in memory alone). False when the write was refused or failed (reported)
// and the record in memory was put back to what it was before OK.
bool writeParameterFileIfPresent(model::ParameterSetChange& change, SetupMainWindow& mainWindow,
                                 base::MessageSink& sink, SetupOkOutcome& out) {
    const std::string path = project::projectParameterFile();
    // With no path, or a path whose file is missing, change.stored() is used instead of a write,
    // and the caller still proceeds as if OK succeeded.
    if (path.empty() || !base::fileExists(path)) {
        change.stored();
        sink.inform(std::string(kNoParameterFileMessage));
        return true;
    }
    try {
        // The parameter file is written through change.store; any exception is reported and turned
        // into false.
        change.store([] { project::writeParameterFile(); });
    } catch (const std::exception& e) {
        sink.error(e.what());
        return false;
    }
    // FitUnits runs only after a successful write.
    out.parameterFileWritten = true;
    mainWindow.FitUnits();
    return true;
}

} // namespace

SetupFields setupFieldsOf(const model::ParSetRecordT& r) {
    SetupFields f;
    f.ForceFixedScaleGraphCheckBox = r.ForceFixedScales;
    f.YScaleMaxEdit = general(r.YScaleGraphMax);
    f.YScaleMinEdit = general(r.YScaleGraphMin);
    f.GravMaxEdit = general(r.RestrictionGravitySewer);
    f.ForceMaxEdit = general(r.RestrictionForceMain);
    // Seconds shown as days; for example 604800 shows as "7".
    f.BreakOutAfterResTimeEdit = general(r.BreakOutAfterResTime / kSecondsPerDay);

    f.units = unitChoicesOf(r);
    // Capped so a stored value above the spin's maximum does not exceed the control's range.
    f.IniHoursSpinEdit = std::min<int>(r.IniHours, kIniHoursMax);

    f.NodeSeriesMarksFontSizeSpinEdit = r.NodeSeriesMarksFontSize;
    f.PipeNameSeriesMarksFontSizeSpinEdit = r.PipeNameSeriesMarksFontSize;
    f.PipeFlowSeriesMarksFontSizeSpinEdit = r.PipeFlowSeriesMarksFontSize;
    f.PipeFlowSeriesMarksDecimalsSpinEdit = r.PipeFlowSeriesMarksDecimals;
    f.OutGasSeriesMarksFontSizeSpinEdit = r.OutGasSeriesMarksFontSize;
    f.OutGasSeriesMarksDecimalsSpinEdit = r.OutGasSeriesMarksDecimals;
    f.xyCalloutsSpinEdit = r.xyCalloutMarkSize;
    f.NodeCalloutsSpinEdit = r.NodeCalloutMarkSize;
    f.GasEqCalloutsSpinEdit = r.GasEqCalloutMarkSize;
    f.HydJumpSpinEdit = r.HydJumpMarkSize;
    f.AxisLableFontSizeSpinEdit = r.AxisLableFontSize;
    f.AxisTitleFontSizeSpinEdit = r.AxisTitleFontSize;
    f.MaxDistanceEdit = std::to_string(r.MaxDistanceShowXY);
    f.BWgraphThresholdEdit = fixed(r.BWgraphThreshold, 2);

    // Only 0 and 1 select a radio item; any other stored value shows none, and takeSetupFields
    // then keeps it.
    f.DiurnalSimRadioGroup = r.DiurnalSimShow < 2 ? r.DiurnalSimShow : -1;
    // Cast to int so the relative step can go negative when the stored step is below IniHours.
    f.DiurnalSimTimeStepSpinEdit = static_cast<int>(r.DiurnalSimShowTimeStep) - static_cast<int>(r.IniHours);

    f.EqAlkDefaultEdit = fixed(r.EqAlk, 2);
    f.LossToFailRatioEdit = fixed(r.LossToFailRatio, 3);
    f.LossToFailMaxEdit = fixed(r.LossToFailMax, 1);
    f.PeakCorrFactorEdit = fixed(r.PeakCorrFactor, 2);
    int year = 0, month = 0, day = 0;
    // Only the year of the stored date is shown; OK stores 1 January of that year.
    base::decodeDate(r.Age, year, month, day);
    f.DefaultAgeEdit = std::to_string(year);

    f.LowSlopeEdit = slopeText(r.DefaultSlope, f.units.slope, base::decimalSeparator());
    f.SlopeUnitLabel = slopeUnitLabel(f.units.slope);
    f.RoughnessDefaultEdit = roughnessText(r.DefaultRoughness, f.units.roughness, base::decimalSeparator());
    f.RoughnessMaxEdit = roughnessText(r.MaxRoughness, f.units.roughness, base::decimalSeparator());
    f.RoughnessUnitLabel = roughnessUnitLabel(f.units.roughness);
    // Label21 repeats the roughness unit label and is kept in step with it here and in
    // RoughnessRadioGroupClick.
    f.Label21 = f.RoughnessUnitLabel;
    f.OvFlwElevationEdit = elevationText(r.DefaultOvFlwElevation, f.units.level, base::decimalSeparator());
    f.ElevationUnitLabel = elevationUnitLabel(f.units.level);
    f.PipeShapeDefaultEdit = r.DefaultPipeShape.utf8();
    f.PipeMaterialDefaultEdit = r.DefaultPipeMaterial.utf8();

    f.xyCalloutsComboBox = shapeItem(r.xyCalloutMarkShape);
    f.NodeCalloutsComboBox = shapeItem(r.NodeCalloutMarkShape);
    f.GasEqCalloutsComboBox = shapeItem(r.GasEqCalloutMarkShape);
    f.HydJumpComboBox = shapeItem(r.HydJumpMarkShape);
    return f;
}

void SlopeRadioGroupClick(SetupFields& f, int item) {
    f.units.slope = item;
    f.SlopeUnitLabel = slopeUnitLabel(item);
    // The text is rebuilt from the stored record value, not from the typed text, so a number typed
    // but not yet taken is replaced.
    f.LowSlopeEdit = slopeText(ParSetRecord.DefaultSlope, item, base::decimalSeparator());
}

void LevelRadioGroupClick(SetupFields& f, int item) {
    f.units.level = item;
    f.ElevationUnitLabel = elevationUnitLabel(item);
    // Same as the slope: the stored elevation is rendered in the new unit, discarding any edit in
    // the field.
    f.OvFlwElevationEdit = elevationText(ParSetRecord.DefaultOvFlwElevation, item, base::decimalSeparator());
}

void RoughnessRadioGroupClick(SetupFields& f, int item) {
    f.units.roughness = item;
    f.RoughnessUnitLabel = roughnessUnitLabel(item);
    f.Label21 = f.RoughnessUnitLabel;
    // Both roughness texts are re-rendered from the stored values in the new unit.
    f.RoughnessDefaultEdit = roughnessText(ParSetRecord.DefaultRoughness, item, base::decimalSeparator());
    f.RoughnessMaxEdit = roughnessText(ParSetRecord.MaxRoughness, item, base::decimalSeparator());
}

void applyUnitPreset(SetupFields& f, UnitPreset preset) {
    const UnitChoices c = unitPreset(preset);
    const UnitChoices before = f.units;
    // The choices are set before the handlers run; a handler runs only for a group that changed,
    // so unchanged groups keep their typed texts.
    f.units = c;
    if (c.slope != before.slope) SlopeRadioGroupClick(f, c.slope);
    if (c.level != before.level) LevelRadioGroupClick(f, c.level);
    if (c.roughness != before.roughness) RoughnessRadioGroupClick(f, c.roughness);
}

SetupOkOutcome takeSetupFields(const SetupFields& f, const std::vector<MaterialRow>& materialRows,
                               SetupMainWindow& mainWindow, base::MessageSink& sink) {
    SetupOkOutcome out;
    // OK rewrites the parameter file and the converted pipes: with the
    // network's structure edited in memory neither may be written, and the
    // settings are not taken half.
    if (model::NetworkLoaded && model::structureEdited()) {
        sink.error(model::kStructureEditedMessage);
        out.result = SetupOkResult::Failed;
        return out;
    }
    // Every field without a fallback first: a bad one refuses the whole OK.
    for (const UncheckedField& u : kUnguarded) {
        const std::string& text = f.*(u.text);
        if (acceptable(text, u.kind)) continue;
        sink.error(exchange::ParameterTextError::conversionMessage(text, u.kind) + "\n\n\"" + u.label + "\"");
        out.result = SetupOkResult::Refused;
        out.refusedControl = u.control;
        return out;
    }
    // Then every number outside its range.
    if (const auto refusal = rangeRefusal(f)) {
        sink.error(refusal->second);
        out.result = SetupOkResult::Refused;
        out.refusedControl = refusal->first->control;
        return out;
    }

    // Opened only after every check has passed; every return above leaves ParSetRecord as it was.
    model::ParameterSetChange change;
    auto& r = ParSetRecord;

    // 1. Graph scale and flow limits.
    r.ForceFixedScales = f.ForceFixedScaleGraphCheckBox;
    r.YScaleGraphMax = guarded(f.YScaleMaxEdit, 0, quotedValueMessage("Fixed max y-scale of graph", "factor", "0"), sink);
    r.YScaleGraphMin = guarded(f.YScaleMinEdit, 0, quotedValueMessage("Fixed min y-scale of graph", "factor", "0"), sink);
    r.RestrictionGravitySewer = guarded(
        f.GravMaxEdit, 10, quotedValueMessage("Gravity sewer: Max water velocities in pipes", "value", "10"), sink);
    r.RestrictionForceMain = guarded(
        f.ForceMaxEdit, 10, quotedValueMessage("Force main: Max water velocities in pipes", "value", "10"), sink);
    {
        const std::string label = "The \"The longest pipe residence time in days for which to do simulations\" value";
        // Days that are no number and days that give no storable seconds both fall back to 7 days,
        // with different messages.
        const std::optional<double> days = number(f.BreakOutAfterResTimeEdit);
        const std::optional<std::uint32_t> seconds = days ? breakOutSeconds(*days) : std::nullopt;
        if (seconds) {
            r.BreakOutAfterResTime = *seconds;
        } else {
            r.BreakOutAfterResTime = kBreakOutFallback;
            sink.inform(days ? label + " must be from 0 through " + std::to_string(breakOutMaxDays()) +
                                 " days. The input is set to 7 days"
                           : label + " must be an real number. The input is set to 7 days");
        }
    }

    // 2. The unit choices.
    storeUnitChoices(f.units, r);

    // 3. Initial steps, sizes and shapes.
    r.IniHours = takeIniHours(f.IniHoursSpinEdit, sink);
    r.NodeSeriesMarksFontSize = f.NodeSeriesMarksFontSizeSpinEdit;
    r.PipeNameSeriesMarksFontSize = f.PipeNameSeriesMarksFontSizeSpinEdit;
    r.PipeFlowSeriesMarksFontSize = f.PipeFlowSeriesMarksFontSizeSpinEdit;
    r.PipeFlowSeriesMarksDecimals = f.PipeFlowSeriesMarksDecimalsSpinEdit;
    r.OutGasSeriesMarksFontSize = f.OutGasSeriesMarksFontSizeSpinEdit;
    r.OutGasSeriesMarksDecimals = f.OutGasSeriesMarksDecimalsSpinEdit;
    r.xyCalloutMarkSize = f.xyCalloutsSpinEdit;
    r.NodeCalloutMarkSize = f.NodeCalloutsSpinEdit;
    r.GasEqCalloutMarkSize = f.GasEqCalloutsSpinEdit;
    r.HydJumpMarkSize = f.HydJumpSpinEdit;
    r.AxisLableFontSize = f.AxisLableFontSizeSpinEdit;
    r.AxisTitleFontSize = f.AxisTitleFontSizeSpinEdit;
    r.xyCalloutMarkShape = shapeByte(f.xyCalloutsComboBox, r.xyCalloutMarkShape);
    r.NodeCalloutMarkShape = shapeByte(f.NodeCalloutsComboBox, r.NodeCalloutMarkShape);
    r.GasEqCalloutMarkShape = shapeByte(f.GasEqCalloutsComboBox, r.GasEqCalloutMarkShape);
    r.HydJumpMarkShape = shapeByte(f.HydJumpComboBox, r.HydJumpMarkShape);

    // 4. Checked above.
    r.MaxDistanceShowXY = static_cast<std::int32_t>(*integer(f.MaxDistanceEdit));
    r.BWgraphThreshold = *number(f.BWgraphThresholdEdit);

    // 5. The diurnal display.
    if (f.DiurnalSimRadioGroup == 0 || f.DiurnalSimRadioGroup == 1)
        r.DiurnalSimShow = static_cast<std::uint8_t>(f.DiurnalSimRadioGroup);
    r.DiurnalSimShowTimeStep = takeDiurnalStep(f.DiurnalSimTimeStepSpinEdit, r.IniHours, sink);

    // 6. The slope's text; its fallback is in m/m and is not converted.
    const std::optional<double> slope = number(f.LowSlopeEdit);
    if (!slope) {
        r.DefaultSlope = 0.0005;
        sink.inform("Slope must be a real number. The input is set to 0.0005 m/m");
    }

    // 7.
    model::SetDisplayUnits();

    // 8. Default texts.
    r.DefaultPipeMaterial.assignUtf8(f.PipeMaterialDefaultEdit);
    r.DefaultPipeShape.assignUtf8(f.PipeShapeDefaultEdit);

    // 9. Alkalinity and the wall-loss settings.
    r.EqAlk = guarded(f.EqAlkDefaultEdit, 0.2, "Equivalent alkalinity must be a real number. The input is set to 0.2",
                      sink);
    r.LossToFailRatio = guarded(f.LossToFailRatioEdit, 0.075, ratioMessage(), sink);
    r.LossToFailMax = guarded(f.LossToFailMaxEdit, 50, maxLossMessage(), sink);
    r.PeakCorrFactor = guarded(f.PeakCorrFactorEdit, 2,
                               "Factor to account for the simulated corrosion being the average along the moist pipe "
                               "perimeter must be a real number. It is set to " +
                                   fixed(2, 2),
                               sink);

    // 10. The default age.
    r.Age = takeAge(f.DefaultAgeEdit, sink);

    // 11. The unit-dependent defaults from the chosen units.
    takeRoughnessPair(f, sink);
    // A slope that failed to parse already holds its fallback and is not converted again.
    if (slope) r.DefaultSlope = slopeStored(*slope, f.units.slope);
    // The text is known to be a number (kUnguarded) and within its range (rangeRefusal); it is
    // converted from the chosen level unit.
    r.DefaultOvFlwElevation = elevationStored(*number(f.OvFlwElevationEdit), f.units.level);

    // 12.
    if (!writeParameterFileIfPresent(change, mainWindow, sink, out)) {
        out.result = SetupOkResult::Failed;
        return out;
    }

    // 13.
    mainWindow.applyDisplaySettings();

    // 14. The pipes of a loaded network.
    if (model::NetworkLoaded) {
        // The pipe layout is installed in the model only after the pipe file was written, so a
        // failed write leaves model::PipeLayout as it was.
        std::vector<model::PipeLayoutType> pipes = pipesWithCorrodibility(materialRows);
        try {
            project::writePipeFile(pipes);
        } catch (const std::exception& e) {
            sink.error(e.what());
            out.result = SetupOkResult::Failed;
            return out;
        }
        model::PipeLayout = std::move(pipes);
        out.pipeFileWritten = true;
    }

    // 15.
    mainWindow.ActiveDeactive();
    return out;
}

bool resetToFactoryDefaults(base::MessageSink& sink) {
    model::ParameterSetChange change;
    // Both the parameter defaults and the general settings defaults are reset, under one change.
    model::SetGeneralDefaultParameters();
    model::SetGeneralSettingsDefaults();
    // Only an empty ParFileName counts as "no project" here, unlike OK, which also checks that the
    // file exists. True means the defaults were written.
    if (model::ProjectSetupRecord.ParFileName.empty()) {
        // No project to write them to: they stand in memory alone, as OK's do.
        change.stored();
        sink.inform(std::string(kNoParameterFileMessage));
        return false;
    }
    try {
        change.store([] { project::writeParameterFile(); });
    } catch (const std::exception& e) {
        sink.error(e.what());
        return false;
    }
    return true;
}

bool findNewWallLosses(const std::string& ratioText, const std::string& maxText, base::MessageSink& sink) {
    auto& r = ParSetRecord;
    // Both values are stored with their fallbacks even without a network, but nothing is written
    // to the parameter file here.
    r.LossToFailRatio = guarded(ratioText, 0.075, ratioMessage(), sink);
    r.LossToFailMax = guarded(maxText, 50, maxLossMessage(), sink);
    // Without a network there are no pipes to take the losses from.
    if (!model::NetworkLoaded) return false;
    // True only when a network was loaded and the list was rebuilt from its pipes.
    buildWallLossToFailureList();
    return true;
}

} // namespace corvane::settings
