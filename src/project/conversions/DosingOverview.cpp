/*
 * Builds the main window's dosing overview lines and the warning about negative doses from the
 * dosing points in memory. Both functions walk DosingPoints and, for each point, the chemicals in
 * the kShown table, reading each chemical's series and mean through member pointers. They share
 * the same rules for scaling an amount, choosing its unit and choosing its decimals. Pipe names
 * come from PipeLayout, which is limited to the first nPipes entries.
 */
#include "project/conversions/DosingOverview.h"

#include <algorithm>

#include "base/Numbers.h"
#include "model/Globals.h"

namespace corvane::project {

namespace {

using model::DosingType;

// One row of the table that drives both functions: member pointers pick a chemical's per-step
// series and its mean out of a DosingType, and the text fields supply its units and its label.
struct Shown {
    std::vector<double> DosingType::*series;
    double DosingType::*mean;
    const char* flowPropUnit; // the unit of a flow-proportional point
    const char* rateUnit;     // the unit of a rate
    double flowPropScale;     // the amount shown is the stored one times this
    const char* chemical;
};

// The order of these rows is the order in which a point's lines and message entries appear.
constexpr Shown kShown[] = {
    {&DosingType::Fe2, &DosingType::Fe2Mean, " g/m3", " g/s", 1, " of Fe(II)"},
    {&DosingType::Fe3, &DosingType::Fe3Mean, " g/m3", " g/s", 1, " of Fe(III)"},
    {&DosingType::NO3, &DosingType::NO3Mean, " g/m3", " g/s", 1, " of NO3-N"},
    {&DosingType::O2, &DosingType::O2Mean, " g/m3", " g/s", 1, " of O2"},
    {&DosingType::H2O2, &DosingType::H2O2Mean, " g/m3", " g/s", 1, " of H2O2"},
    {&DosingType::OCl, &DosingType::OClMean, " g/m3", " g/s", 1, " of OCl-"},
    {&DosingType::MgOH2, &DosingType::MgOH2Mean, " g/m3", " gMg/s", 1, " of Mg(OH)2"},
    // A flow-proportional base dose is held in moles per litre.
    {&DosingType::dBase, &DosingType::dBaseMean, " mole/m3 (mM)", " mole/s", 1000, " of Base"},
    {&DosingType::TracerW, &DosingType::TracerWMean, " g/m3", " g/s", 1, " of tracer into the water"},
    {&DosingType::TracerG, &DosingType::TracerGMean, " g/m3", " g/s", 1, " of tracer into the gas"},
};

// The amount as the overview shows it, with the decimals it shows.
double shownAmount(const DosingType& point, const Shown& s, double stored) {
    // Only a flow-proportional point is scaled; a rate is shown as stored. For example, a
    // flow-proportional base dose stored as 0.002 shows as 2.
    return point.FlowProp ? stored * s.flowPropScale : stored;
}
// Every chemical whose scale is 1 shows 5 decimals whatever its kind; only base, with scale 1000,
// differs.
int shownDecimals(const DosingType& point, const Shown& s) { return s.flowPropScale == 1 ? 5 : (point.FlowProp ? 6 : 4); }

// The negative amounts of a series: how many steps, and the least.
struct Negatives {
    std::size_t steps = 0;
    double least = 0;
};
// Counts the negative steps and keeps the lowest of them; least stays 0 when there are none. For
// example, {1, -2, -5, 3} gives 2 steps and a least of -5.
Negatives negativesOf(const std::vector<double>& series) {
    Negatives n;
    for (const double v : series)
        if (v < 0) {
            // The first negative always sets least, because the 0 it starts from would otherwise
            // win the comparison.
            if (n.steps++ == 0 || v < n.least) n.least = v;
        }
    return n;
}

} // namespace

std::vector<DosingOverviewLine> dosingOverviewLines(char sep) {
    std::vector<DosingOverviewLine> lines;
    // A point's index must be below both nPipes and the layout's size, so that PipeLayout is never
    // read past its end.
    const std::size_t pipes = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
    for (const DosingType& point : model::DosingPoints) {
        if (point.n >= pipes) continue;
        const std::string name = model::PipeLayout[point.n].PipeName.utf8();
        for (const Shown& s : kShown) {
            const std::vector<double>& series = point.*(s.series);
            const Negatives negative = negativesOf(series);
            // A chemical gets a line when its first step is above 0 or any step is negative. An
            // empty series, or one such as {0, 2} whose first step is 0 and which has no
            // negatives, gives no line.
            if (series.empty() || !(series[0] > 0 || negative.steps > 0)) continue;
            const double amount = shownAmount(point, s, series[0]);
            // Five decimals; base six in mM and four in mole/s.
            const int decimals = shownDecimals(point, s);
            std::string text = name + " receives " + base::formatFixed(amount, decimals, sep) +
                               (point.FlowProp ? s.flowPropUnit : s.rateUnit) + s.chemical;
            if (negative.steps > 0) {
                // The negative marking is picked by comparing every step with the first; for
                // example, {-1, -1} gives " (a negative dose)".
                const bool constant =
                    std::all_of(series.begin(), series.end(), [&](double v) { return v == series[0]; });
                text += constant ? " (a negative dose)"
                                 : " (negative in " + std::to_string(negative.steps) + " of " +
                                       std::to_string(series.size()) + " steps, the least " +
                                       base::formatFixed(shownAmount(point, s, negative.least), decimals, sep) + ")";
            }
            lines.push_back({text, point.n});
        }
    }
    return lines;
}

} // namespace corvane::project

namespace corvane::project {

// Unlike the overview, this message also counts a negative mean when no step is negative, and it
// keeps points whose index names no pipe.
std::string negativeDosesMessage(char sep) {
    constexpr std::size_t kNamed = 10;
    std::vector<std::string> named;
    std::size_t count = 0;
    const std::size_t pipes = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
    for (const DosingType& point : model::DosingPoints) {
        for (const Shown& s : kShown) {
            const std::vector<double>& series = point.*(s.series);
            const double mean = point.*(s.mean);
            const Negatives negative = negativesOf(series);
            if (negative.steps == 0 && !(mean < 0)) continue;
            // Every case is counted, but only the first ten get text. For example, 12 cases name
            // 10 and end with "; and 2 more".
            if (count++ >= kNamed) continue;
            const std::string pipe = point.n < pipes ? model::PipeLayout[point.n].PipeName.utf8()
                                                     : "pipe index " + std::to_string(point.n);
            const int decimals = shownDecimals(point, s);
            const char* unit = point.FlowProp ? s.flowPropUnit : s.rateUnit;
            // Drops the leading " of " from the label, so " of Fe(II)" becomes "Fe(II)".
            std::string text = pipe + ", " + std::string(s.chemical).substr(4) + ":";
            if (negative.steps > 0)
                text += " " + std::to_string(negative.steps) + " of " + std::to_string(series.size()) +
                        (series.size() == 1 ? " step" : " steps") + " negative, the least " +
                        base::formatFixed(shownAmount(point, s, negative.least), decimals, sep) + unit;
            if (mean < 0)
                text += std::string(negative.steps > 0 ? "," : "") + " the average " +
                        base::formatFixed(shownAmount(point, s, mean), decimals, sep) + unit;
            named.push_back(text);
        }
    }
    if (count == 0) return {};
    std::string message = "The dosing gives negative amounts, which are kept and dosed as given: they take the "
                          "chemical out of the water (the tracer out of the air). ";
    for (std::size_t k = 0; k < named.size(); ++k) message += (k == 0 ? "" : "; ") + named[k];
    if (count > named.size()) message += "; and " + std::to_string(count - named.size()) + " more";
    return message + ".";
}

} // namespace corvane::project
