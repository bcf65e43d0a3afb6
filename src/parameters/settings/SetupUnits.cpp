/*
 * Maps ParSetRecord's unit bytes to the dialog's group items and back, and converts the four
 * unit-dependent defaults between SI and the chosen unit. Reading turns unknown bytes into -1, and
 * storing skips -1, so such a byte survives a round trip unchanged.
 */
#include "parameters/settings/SetupUnits.h"

#include <cmath>

#include "base/Numbers.h"

namespace corvane::settings {

namespace {

// E.g. byte 5 in a four-item group shows as -1.
int shownItem(std::uint8_t byte, int items) { return byte < items ? byte : -1; }

void storeItem(int item, std::uint8_t& byte) {
    // The range check keeps -1 and larger items from wrapping into the byte.
    if (item >= 0 && item <= 255) byte = static_cast<std::uint8_t>(item);
}

bool isManning(int roughnessItem) { return roughnessItem == 2 || roughnessItem == 3; }

} // namespace

UnitChoices unitChoicesOf(const model::ParSetRecordT& r) {
    UnitChoices c;
    c.length = shownItem(r.UnitNoLength, 2);
    c.pipeDim = shownItem(r.UnitNoPipedim, 4);
    c.linkDim = shownItem(r.UnitNoLinkdim, 4);
    c.slope = shownItem(r.UnitNoSlope, 2);
    c.level = shownItem(r.UnitNoLevel, 2);
    c.xy = shownItem(r.UnitNoXY, 2);
    c.flow = shownItem(r.UnitNoFlow, 5);
    c.roughness = shownItem(r.UnitNoRoughness, 4);
    return c;
}

void storeUnitChoices(const UnitChoices& c, model::ParSetRecordT& r) {
    storeItem(c.length, r.UnitNoLength);
    storeItem(c.pipeDim, r.UnitNoPipedim);
    storeItem(c.linkDim, r.UnitNoLinkdim);
    storeItem(c.slope, r.UnitNoSlope);
    storeItem(c.level, r.UnitNoLevel);
    // Head has no group of its own and always takes the level choice.
    storeItem(c.level, r.UnitNoHead);
    storeItem(c.xy, r.UnitNoXY);
    storeItem(c.flow, r.UnitNoFlow);
    storeItem(c.roughness, r.UnitNoRoughness);
}

UnitChoices unitPreset(UnitPreset preset) {
    switch (preset) {
    case UnitPreset::CorvaneNative: return {0, 0, 0, 0, 0, 0, 0, 0};
    case UnitPreset::InfoWorksMetric: return {0, 1, 0, 0, 0, 0, 0, 0};
    // In field order: ft, in, ft, %, ft, ft, mgd, Manning n.
    case UnitPreset::InfoWorksMGD: return {1, 2, 3, 1, 1, 1, 4, 3};
    case UnitPreset::MikeUrbanMetric: return {0, 0, 0, 1, 0, 0, 2, 2};
    }
    // Reached only for a value that is none of the four enumerators.
    return {};
}

std::string slopeUnitLabel(int item) {
    switch (item) {
    case 0: return "Meter/meter [m/m]";
    case 1: return "Percent [%]";
    default: return {};
    }
}

std::string roughnessUnitLabel(int item) {
    switch (item) {
    case 0: return "Equivalent sand roughness [m]";
    case 1: return "Equivalent sand roughness [mm]";
    case 2: return "Manning M [ ]";
    case 3: return "Manning n [ ]";
    default: return {};
    }
}

std::string elevationUnitLabel(int item) {
    switch (item) {
    case 0: return "Meter [m]";
    case 1: return "Feet [ft]";
    default: return {};
    }
}

// E.g. 0.002 m/m shows as 0.2 %.
double slopeShown(double v, int item) { return item == 1 ? v * 100 : v; }

double slopeStored(double x, int item) { return item == 1 ? x / 100 : x; }

// E.g. 3.048 m shows as 10 ft.
double elevationShown(double v, int item) { return item == 1 ? v / kFoot : v; }

double elevationStored(double x, int item) { return item == 1 ? x * kFoot : x; }

std::optional<double> roughnessShown(double v, int item) {
    switch (item) {
    case 1: return v * 1000;
    case 2:
    case 3: {
        // Manning numbers exist for a positive sand roughness only.
        if (!(v > 0)) return std::nullopt;
        // E.g. k = 0.001 m: k^(1/6) ≈ 0.3162, so M ≈ 80.95 and n ≈ 0.01235.
        const double manningM = kStricklerConstant / std::pow(v, 1.0 / 6.0);
        return item == 2 ? manningM : 1 / manningM;
    }
    default: return v;
    }
}

// Only a Manning unit needs a positive value, since its conversion divides by or raises the typed
// number; a sand roughness of 0 is taken as it is.
bool roughnessValueAccepted(double x, int item) { return !isManning(item) || x > 0; }

double roughnessStored(double x, int item) {
    switch (item) {
    case 1: return x * 0.001;
    // The inverse of roughnessShown: M ≈ 80.95 gives back (25.6 / 80.95)^6 ≈ 0.001 m.
    case 2: return std::pow(kStricklerConstant / x, 6);
    case 3: return std::pow(kStricklerConstant * x, 6);
    default: return x;
    }
}

std::string slopeText(double v, int item, char sep) { return base::formatGeneral(slopeShown(v, item), sep); }

std::string elevationText(double v, int item, char sep) {
    return base::formatGeneral(elevationShown(v, item), sep);
}

std::string roughnessText(double v, int item, char sep) {
    const std::optional<double> shown = roughnessShown(v, item);
    // A roughness without a Manning number shows "-" instead of a number.
    return shown ? base::formatGeneral(*shown, sep) : std::string("-");
}

} // namespace corvane::settings
