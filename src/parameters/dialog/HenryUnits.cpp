/*
 * Keeps the six Henry unit conventions in one table and converts a constant between them through
 * the dimensionless ratio. henryFactor gives g(u). convertHenry multiplies by g(from) and divides
 * by g(to). henryUnitLabel gives a code's label, or empty text for a bad code.
 */
#include "parameters/dialog/HenryUnits.h"

#include <stdexcept>
#include <string>

namespace corvane::parameters {

namespace {

// The absolute temperature offset the conversions use.
constexpr double kKelvinOffset = 273.13;

constexpr std::array<HenryUnit, kHenryUnitCount> kUnits{{
    {"Hcc [(mol_c-gas/m3-gas)/(mol_c-water/m3-water)] = [-]", "-", 0},
    {"Hyx [(mol_c-gas/mol-gas)/(mol_c-water/mol-water)] = [-]", "-", 0.2194},
    {"Hpx [(mol_c-gas/mol-gas)/(mol_c-water/mol-water)(kPa)] = [kPa]", "kPa", 0.002165},
    {"H'px [(mol_c-gas/mol-gas)/(mol_c-water/mol-water)(atm)] = [atm]", "atm", 0.2194},
    {"Hpc [(mol_c-gas/mol-gas)/(mol_c-water/m3-water)(kPa)] = [kPa m3-water/mol_c-water]", "kPa m3-water/mol_c-water",
     120.3},
    {"H'pc [(mol_c-gas/mol-gas)/(mol_c-water/L-water)(atm)] = [atm L-water/mol_c-water]", "atm L-water/mol_c-water",
     12.19},
}};

} // namespace

const std::array<HenryUnit, kHenryUnitCount>& henryUnits() { return kUnits; }

bool validHenryUnit(int unit) { return unit >= 0 && unit < kHenryUnitCount; }

// Throws out_of_range for a code outside 0..5. Code 0 gives 1 at any T. At T = -273.13 every other
// code divides by zero and gives an infinite factor, which callers catch with isfinite.
double henryFactor(int unit, double T) {
    if (!validHenryUnit(unit)) throw std::out_of_range("Henry unit " + std::to_string(unit));
    if (unit == 0) return 1;
    return kUnits[static_cast<std::size_t>(unit)].c / (T + kKelvinOffset);
}

double convertHenry(double x, int from, int to, double T) {
    // Equal codes return x before any check, even when the code is outside 0..5. Codes 1 and 3
    // share the same c, so between them x comes back unchanged at any T other than -273.13.
    if (from == to) return x;
    return x * henryFactor(from, T) / henryFactor(to, T);
}

std::string_view henryUnitLabel(int unit) {
    return validHenryUnit(unit) ? kUnits[static_cast<std::size_t>(unit)].label : std::string_view();
}

} // namespace corvane::parameters
