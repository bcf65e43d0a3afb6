/*
 * Turns the texts of the window's point tools into results. The first memo line is split into a
 * number pair, converted through the georeference cells and formatted back; otherwise a message
 * says why it was refused. The georeference state is rebuilt from the cells on every call, so each
 * conversion uses the grid as it stands.
 */
#include "PointTools.h"

#include <algorithm>

#include "base/Numbers.h"
#include "base/TextLines.h"
#include "model/Globals.h"

namespace corvane::gis {
namespace {

// Splits at the first occurrence of `separator`, and both halves must parse with the decimal
// separator `sep`. For example, "12,5;7,25" with ";" and ',' gives 12.5 and 7.25.
bool splitPair(const std::string& line, const std::string& separator, char sep, double& a, double& b) {
    const std::size_t at = line.find(separator);
    if (at == std::string::npos)
        return false;
    return base::parseNumber(line.substr(0, at), sep, a) && base::parseNumber(line.substr(at + separator.size()), sep, b);
}

// Strips only spaces and tabs from both ends; a blank text gives an empty one.
std::string trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

} // namespace

// Where ',' is the decimal separator, a comma cannot also separate the pair, hence the semicolon.
std::string pairSeparator(int item, char sep) {
    if (item != 0)
        return "\t";
    return sep == ',' ? ";" : ",";
}

// An empty memo has no lines and gives an empty text, which then fails to parse as a pair.
std::string firstLine(const std::string& memo) {
    const std::vector<std::string> lines = base::splitTextLines(memo);
    return lines.empty() ? std::string() : lines.front();
}

ToolText xyToLongLatText(const std::string& xyMemo, int xyItem, int llItem, const GeoreferenceCells& cells,
                         char sep) {
    const std::string line = firstLine(xyMemo);
    double x = 0, y = 0;
    if (!splitPair(line, pairSeparator(xyItem, sep), sep, x, y))
        return {false, line + " is not a valid x,y coordinate pair"};
    TransformState state;
    // A non-empty message means the cells could not give a transform, so nothing is converted.
    if (std::string message = FindGenGISpar(cells, sep, state); !message.empty())
        return {false, message};
    try {
        GetLongLatGIS(state, x, y);
    } catch (const GeoreferenceError& e) {
        return {false, e.what()};
    }
    return {true, base::formatFixed(state.LongGIS, 9, sep) + pairSeparator(llItem, sep) +
                      base::formatFixed(state.LatGIS, 9, sep)};
}

ToolText longLatToXyText(const std::string& llMemo, int xyItem, int llItem, const GeoreferenceCells& cells,
                         char sep) {
    const std::string line = firstLine(llMemo);
    double lon = 0, lat = 0;
    if (!splitPair(line, pairSeparator(llItem, sep), sep, lon, lat))
        return {false, line + " is not a valid x,y coordinate pair"};
    // The range check comes before the transform is built, so a bad position is refused without
    // reading the cells.
    if (!isLongLat(lon, lat))
        return {false, line + " is no longitude within -180 to 180 degrees and latitude within -90 to 90"};
    TransformState state;
    if (std::string message = FindGenGISpar(cells, sep, state); !message.empty())
        return {false, message};
    // Counts only nodes that are both declared in the project setup and stored, so neither bound
    // is overrun.
    const std::size_t n = std::min<std::size_t>(model::ProjectSetupRecord.nNodes, model::NodeFixed.size());
    if (n == 0)
        return {false, "The network has no nodes to start the search from"};
    double x0 = 0, y0 = 0;
    // The iteration starts from the mean of the node coordinates; for example, nodes (0,0) and
    // (100,50) start it at (50,25).
    for (std::size_t i = 0; i < n; ++i) {
        x0 += model::NodeFixed[i].X;
        y0 += model::NodeFixed[i].Y;
    }
    double x = 0, y = 0;
    try {
        if (!localFromLongLat(state, lon, lat, x0 / static_cast<double>(n), y0 / static_cast<double>(n), x, y))
            return {false, "Finding (x,y) of " + line + " did not iterate"};
    } catch (const GeoreferenceError& e) {
        return {false, e.what()};
    }
    return {true, base::formatFixed(x, 2, sep) + pairSeparator(xyItem, sep) + base::formatFixed(y, 2, sep)};
}

std::array<std::string, 2> pasteLongLat(const std::string& memo, bool longitudeFirst, char sep) {
    const std::string line = firstLine(memo);
    // A semicolon anywhere wins over commas, so "55,67; 12,56" splits at the ';' and keeps the
    // decimal commas.
    const char separator = line.find(';') != std::string::npos ? ';' : ',';
    const std::size_t at = line.find(separator);
    std::string first, second;
    // Without a separator, the whole line becomes the second text and the first stays empty.
    if (at == std::string::npos) {
        second = trimmed(line);
    } else {
        first = trimmed(line.substr(0, at));
        second = trimmed(line.substr(at + 1));
    }
    // Both halves are then given the local decimal separator; for example, "55,67" becomes "55.67"
    // where '.' is in use.
    const char other = sep == ',' ? '.' : ',';
    std::replace(first.begin(), first.end(), other, sep);
    std::replace(second.begin(), second.end(), other, sep);
    if (longitudeFirst)
        return {first, second};
    return {second, first};
}

ToolText pipeEndTexts(std::int64_t selectedPipe, bool downstream, char sep, std::array<std::string, 2>& xy) {
    const std::size_t n = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
    // The bound is the smaller of the declared and stored pipe counts; `xy` is left as it was when
    // refused.
    if (selectedPipe < 0 || static_cast<std::size_t>(selectedPipe) >= n)
        return {false, "No pipe of the loaded network is selected"};
    const model::PipeLayoutType& p = model::PipeLayout[static_cast<std::size_t>(selectedPipe)];
    xy = {base::formatGeneral(downstream ? p.DwX : p.UpX, sep), base::formatGeneral(downstream ? p.DwY : p.UpY, sep)};
    return {true, {}};
}

} // namespace corvane::gis
