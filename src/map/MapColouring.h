#pragma once
// The map's result colouring: the thirty map variables with their default
// ranges and colours, the value of a variable for one pipe (PipeMapValue), the
// threshold between the lowest and highest value, and the pipes the highlight
// layer draws. Everything reads the model arrays in place and changes nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map/MapState.h"
#include "model/ParSetRecord.h"

namespace corvane::map {

inline constexpr int kMapVariableCount = 30;

// The item's text in the map-variable list (UTF-8).
std::string_view mapVariableText(int item);
// The item's highlight colour.
Rgb mapVariableColour(int item);

// The lowest and highest value a choice writes into the range fields, and the
// decimals of both texts. `highest` is empty when the field keeps its text
// (the flow item with a total inflow of at most 0.1 L/s).
struct MapVariableRange {
    double lowest = 0;
    std::optional<double> highest;
    int lowestDecimals = 0;
    int highestDecimals = 0;
};
// The range of `item` for the parameter set `par` and the network's total
// average inflow in L/s (the sum of QwAv over the nodes times 1000).
MapVariableRange mapVariableRange(int item, const model::ParSetRecordT& par, double totalInflowLps);
// The sum of QwAv over NodeFixed, times 1000.
double totalInflowLps();
// A range value as the field shows it: F(12, decimals).
std::string rangeText(double value, int decimals, char sep);

// The value of map variable `item` for pipe `pipe`: in a steady project the
// largest value over the pipe's profile (GasWater), in a flow-variation
// project the larger of the outlet and inlet states at MapTimeStep; 0 for item
// 0, an item outside 1..29 or a pipe outside the network. Gas items are in
// ppm; item 6 is m3/s, item 25 mol/L.
double PipeMapValue(std::size_t pipe, int item);

// Decimals of the threshold text for the highest value `hi`.
int thresholdDecimals(double hi);
// lo + position / maximum x (hi - lo); a maximum of 0 or less gives lo.
double thresholdValue(double lo, double hi, int position, int maximum);
// "Show pipes ≥ " or "Show pipes ≤ " (below) and the threshold as F(12, decimals).
std::string thresholdLabel(double threshold, int decimals, bool below, char sep);
// The threshold in the unit of PipeMapValue: items 6 and 25 take L/s and
// mol/m3 and compare with m3/s and mol/L.
double thresholdInValueUnit(int item, double threshold);

// The pipes of the highlight layer: for item 1..29, every pipe but the force
// mains (unless included) whose water flow in step 0 is not below `leastFlow`
// and whose value is at or above the threshold (at or below it with `below`).
// Item 0 gives none.
std::vector<std::uint32_t> highlightPipes(int item, double thresholdValueUnit, bool below, bool includeForceMains,
                                          double leastFlow);

// The list's choice rule: among the ticked items the last one that differs
// from `current` becomes the choice; without one the choice stays.
int chooseMapVariable(const std::vector<bool>& ticked, int current);

} // namespace corvane::map
