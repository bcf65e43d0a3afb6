#pragma once
// The units of the user's data files as the settings dialog edits them: the
// item chosen in each of its eight unit groups, the four presets, and how the
// four unit-dependent defaults (slope, default and maximum roughness, overflow
// elevation), held in SI in ParSetRecord, are shown and taken in the chosen
// unit. The factors and labels derived from the choices are SetDisplayUnits'.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/ParSetRecord.h"

namespace corvane::settings {

// The item chosen in each unit group of the dialog. The "Level, elevation,
// head" group sets both the level and the head choice.
struct UnitChoices {
    int length = 0;     // 0 m, 1 ft
    int pipeDim = 0;    // 0 m, 1 mm, 2 in, 3 ft
    int linkDim = 0;    // as pipeDim
    int slope = 0;      // 0 m/m, 1 %
    int level = 0;      // 0 m, 1 ft
    int xy = 0;         // 0 m, 1 ft
    int flow = 0;       // 0 m3/s, 1 m3/h, 2 m3/d, 3 L/s, 4 mgd
    int roughness = 0;  // 0 sand m, 1 sand mm, 2 Manning M, 3 Manning n
    bool operator==(const UnitChoices&) const = default;
};

// The groups' items as the dialog shows a record (the level group shows the
// level byte). A byte beyond its group's items is shown as no choice (-1).
UnitChoices unitChoicesOf(const model::ParSetRecordT& record);

// Stores the choices in the choice bytes in the order length, pipe dimensions,
// link dimensions, slope, level (level and head), XY, flow, roughness. A group
// with no choice (-1) keeps its byte.
void storeUnitChoices(const UnitChoices& choices, model::ParSetRecordT& record);

// The four preset buttons of the units tab.
enum class UnitPreset { CorvaneNative, InfoWorksMetric, InfoWorksMGD, MikeUrbanMetric };
UnitChoices unitPreset(UnitPreset preset);

// ---- The unit-dependent defaults ------------------------------------------------

// The Strickler constant of the dialog's Manning conversions.
inline constexpr double kStricklerConstant = 25.6;
// One foot in metres.
inline constexpr double kFoot = 0.3048;

// The labels beside the fields for a group's item ("" for an unknown item).
std::string slopeUnitLabel(int slopeItem);
std::string roughnessUnitLabel(int roughnessItem);
std::string elevationUnitLabel(int levelItem);

// A value held in SI as the value in the chosen unit.
double slopeShown(double mPerM, int slopeItem);
double elevationShown(double metres, int levelItem);
// Nothing for a Manning unit and a roughness not above 0, which has no
// Manning number (the field then shows "-").
std::optional<double> roughnessShown(double sandMetres, int roughnessItem);

// A value typed in the chosen unit as the value in SI. A Manning value must be
// above 0 (roughnessValueAccepted); an unknown item keeps the value as it is.
double slopeStored(double typed, int slopeItem);
double elevationStored(double typed, int levelItem);
double roughnessStored(double typed, int roughnessItem);
// Whether a typed roughness has a sand roughness in the chosen unit: a
// Manning M or n must be above 0.
bool roughnessValueAccepted(double typed, int roughnessItem);

// The texts of the fields: the shown value in the general format (15
// significant digits) with the separator `sep`; a roughness without a Manning
// number is "-".
std::string slopeText(double mPerM, int slopeItem, char sep);
std::string elevationText(double metres, int levelItem, char sep);
std::string roughnessText(double sandMetres, int roughnessItem, char sep);

} // namespace corvane::settings
