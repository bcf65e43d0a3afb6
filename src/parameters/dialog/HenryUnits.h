#pragma once
// The six unit conventions of a Henry's constant and the conversion between
// them. For a constant H in unit u the dimensionless ratio of the gas-phase to
// the water-phase concentration is Hcc = H x g(u), with g(u) = c(u) / (T +
// 273.13) for T in degC (g(0) = 1). The codes are the item indexes of
// HenrysUnitRadioGroup and the unit byte of the tracer.
#include <array>
#include <string_view>

namespace corvane::parameters {

inline constexpr int kHenryUnitCount = 6;

struct HenryUnit {
    std::string_view item;  // text of the radio group item
    std::string_view label; // unit text of the tracer table's Henry row
    double c;               // numerator of g(u); 0 for Hcc, whose factor is 1
};
const std::array<HenryUnit, kHenryUnitCount>& henryUnits();

inline constexpr std::string_view kHenryUnitGroupCaption = "Unit of the Herny's constant";

bool validHenryUnit(int unit);

// g(u) at the temperature T (degC).
double henryFactor(int unit, double T);

// The constant x given in unit `from` expressed in unit `to` at T:
// x unchanged when the units are equal, else x g(from) / g(to).
double convertHenry(double x, int from, int to, double T);

// The unit label of a code; empty for a code outside 0..5.
std::string_view henryUnitLabel(int unit);

} // namespace corvane::parameters
