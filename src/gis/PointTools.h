#pragma once
// The window's point tools as functions of its texts: x,y <-> longitude,
// latitude, the paste of a position copied from a web map, and the ends of
// the selected pipe. Each returns the texts to show or the message.
#include <array>
#include <string>

#include "gis/Georeference.h"

namespace corvane::gis {

struct ToolText {
    bool ok = false;
    std::string text; // the result line, or the message
};

// The pair separator of a "CSV"/"TAB" radio group: item 0 gives ";" where the
// decimal separator is ',' and "," otherwise; item 1 a TAB.
std::string pairSeparator(int item, char sep);

// The first line of a memo's text.
std::string firstLine(const std::string& memo);

// x,y (the first line of `xyMemo`) -> "lon<sep>lat" with 9 decimals.
ToolText xyToLongLatText(const std::string& xyMemo, int xyItem, int llItem, const GeoreferenceCells& cells,
                         char sep);

// "lon<sep>lat" -> "x<sep>y" with 2 decimals, starting at the mean of the
// network's nodes; refused without nodes or when the iteration does not settle.
ToolText longLatToXyText(const std::string& llMemo, int xyItem, int llItem, const GeoreferenceCells& cells,
                         char sep);

// A position pasted from a web map: the longitude and latitude cell texts
// (columns 3 and 4), swapped when `longitudeFirst` is false.
std::array<std::string, 2> pasteLongLat(const std::string& memo, bool longitudeFirst, char sep);

// The x and y texts of the selected pipe's upstream or downstream end;
// refused when no pipe of the loaded network is selected.
ToolText pipeEndTexts(std::int64_t selectedPipe, bool downstream, char sep, std::array<std::string, 2>& xy);

} // namespace corvane::gis
