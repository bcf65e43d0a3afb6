#include "project/conversions/DosingOverview.h"

#include <algorithm>

#include "base/Numbers.h"
#include "model/Globals.h"

namespace corvane::project {

namespace {

using model::DosingType;

struct Shown {
    std::vector<double> DosingType::*series;
    const char* flowPropUnit; // the unit of a flow-proportional point
    const char* rateUnit;     // the unit of a rate
    double flowPropScale;     // the amount shown is the stored one times this
    const char* chemical;
};

constexpr Shown kShown[] = {
    {&DosingType::Fe2, " g/m3", " g/s", 1, " of Fe(II)"},
    {&DosingType::Fe3, " g/m3", " g/s", 1, " of Fe(III)"},
    {&DosingType::NO3, " g/m3", " g/s", 1, " of NO3-N"},
    {&DosingType::O2, " g/m3", " g/s", 1, " of O2"},
    {&DosingType::H2O2, " g/m3", " g/s", 1, " of H2O2"},
    {&DosingType::OCl, " g/m3", " g/s", 1, " of OCl-"},
    {&DosingType::MgOH2, " g/m3", " gMg/s", 1, " of Mg(OH)2"},
    // A flow-proportional base dose is held in moles per litre.
    {&DosingType::dBase, " mole/m3 (mM)", " mole/s", 1000, " of Base"},
    {&DosingType::TracerW, " g/m3", " g/s", 1, " of tracer into the water"},
    {&DosingType::TracerG, " g/m3", " g/s", 1, " of tracer into the gas"},
};

} // namespace

std::vector<DosingOverviewLine> dosingOverviewLines(char sep) {
    std::vector<DosingOverviewLine> lines;
    const std::size_t pipes = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
    for (const DosingType& point : model::DosingPoints) {
        if (point.n >= pipes) continue;
        const std::string name = model::PipeLayout[point.n].PipeName.utf8();
        for (const Shown& s : kShown) {
            const std::vector<double>& series = point.*(s.series);
            if (series.empty() || !(series[0] > 0)) continue;
            const double amount = point.FlowProp ? series[0] * s.flowPropScale : series[0];
            // Five decimals; base six in mM and four in mole/s.
            const int decimals = s.flowPropScale == 1 ? 5 : (point.FlowProp ? 6 : 4);
            lines.push_back({name + " receives " + base::formatFixed(amount, decimals, sep) +
                                 (point.FlowProp ? s.flowPropUnit : s.rateUnit) + s.chemical,
                             point.n});
        }
    }
    return lines;
}

} // namespace corvane::project
