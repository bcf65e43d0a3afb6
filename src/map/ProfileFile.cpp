/*
 * Turns what the pipe chart shows into the text of two export files. profileFileText walks the
 * drawn curve once. While both wall series hold points, it moves a cursor forward over the wall
 * pairs, so each point takes the straight line of the pair that covers its x. pathNamesFileText
 * writes the stored names of the path's pipes.
 */
#include "map/ProfileFile.h"

#include <cstddef>

#include "base/Cp1252.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "model/Globals.h"

namespace corvane::map {

namespace {

// The straight line through two wall points; a pair of equal x gives the
// level of its first point.
struct Line {
    double slope = 0;
    double intercept = 0;
    double at(double x) const { return slope * x + intercept; }
};
// For a = (0, 1) and b = (10, 3) the slope is 0.2 and the intercept 1, so at(5) gives 2.
Line lineThrough(const ChartPoint& a, const ChartPoint& b) {
    if (b.x == a.x) return {0, a.y};
    const double slope = (b.y - a.y) / (b.x - a.x);
    return {slope, a.y - slope * a.x};
}

} // namespace

std::string profileFileText(const ProfileChart& chart, double defaultDx, char sep) {
    std::string out = base::utf8ToCp1252(chart.title) + "\r\n" + base::utf8ToCp1252(chart.axisTitle) + "\r\n";
    const bool walls = !chart.bottom.empty() && !chart.top.empty();
    // With defaultDx 1 and 40 bottom points the tolerance is 1 x 10^-6 x 40 / 2 = 2 x 10^-5.
    const double tol = defaultDx * 1e-6 * static_cast<double>(chart.bottom.size()) / 2;
    std::size_t w = 0;
    bool recompute = true;
    Line bottom, top;
    for (const ChartPoint& p : chart.values) {
        out += base::formatFixed(p.x, 2, sep) + "\t" + base::formatFixed(p.y, 6, sep);
        if (walls) {
            // w only moves forward and always by a whole pair. The curve must therefore come in
            // rising x for each point to meet its own pair.
            while (w + 1 < chart.bottom.size() && chart.bottom[w + 1].x < p.x - tol) {
                w += 2;
                recompute = true;
            }
            // Past the last pair, or where the top series is shorter than the bottom one, the
            // point is written without wall columns.
            if (w + 1 < chart.bottom.size() && w + 1 < chart.top.size()) {
                if (recompute) {
                    bottom = lineThrough(chart.bottom[w], chart.bottom[w + 1]);
                    top = lineThrough(chart.top[w], chart.top[w + 1]);
                    recompute = false;
                }
                const std::string x = base::formatFixed(p.x, 2, sep);
                out += "\t" + x + "\t" + base::formatFixed(bottom.at(p.x), 2, sep) + "\t" + x + "\t" +
                       base::formatFixed(top.at(p.x), 2, sep);
            }
        }
        out += "\r\n";
    }
    return out;
}

std::string pathNamesFileText(const std::vector<std::int32_t>& path) {
    std::string out;
    for (const std::int32_t q : path)
        if (q >= 0 && static_cast<std::size_t>(q) < model::PipeLayout.size())
            out += model::PipeLayout[static_cast<std::size_t>(q)].PipeName.str() + "\r\n";
    return out;
}

std::string textFileName(const std::string& chosen) { return base::hasExtension(chosen) ? chosen : chosen + ".txt"; }

} // namespace corvane::map
