#pragma once
// The lines of the main window's dosing overview (FillDosingOverview): one
// line per dosing point and chemical whose amount at the first step is above
// 0, each with the pipe it doses. A negative amount is kept and dosed as given
// (it takes the chemical out of the water), so it is shown too: a chemical
// with a negative amount in any step has its line, marked as negative.
#include <cstddef>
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
// no line. A chemical with negative amounts ends its line with
// " (a negative dose)" when every step holds the amount of the first, else
// with " (negative in N of M steps, the least X)".
std::vector<DosingOverviewLine> dosingOverviewLines(char sep);

// The message of a dosing plan that holds negative amounts (steps or means):
// which pipes and chemicals, in how many steps and the least amount, in the
// units of the overview; at most ten are named. Empty without one.
std::string negativeDosesMessage(char sep);

} // namespace corvane::project
