#pragma once
// The lines of the main window's dosing overview (FillDosingOverview): one
// line per dosing point and chemical whose amount at the first step is above
// 0, each with the pipe it doses.
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::project {

struct DosingOverviewLine {
    std::string text;   // UTF-8: the pipe name, " receives ", the amount, its unit and the chemical
    std::uint32_t pipe; // the dosed pipe
};

// The lines for DosingPoints, in the order of the points and, per point, of
// the chemicals (Fe(II), Fe(III), NO3-N, O2, H2O2, OCl-, Mg(OH)2, Base, the
// water tracer, the gas tracer). The amount is written fixed with 5 decimals
// and the decimal separator `sep`; base in mM (× 1000) with 6 decimals when
// the point is flow-proportional, else in mole/s with 4. A point that names no pipe of the network gives
// no line.
std::vector<DosingOverviewLine> dosingOverviewLines(char sep);

} // namespace corvane::project
