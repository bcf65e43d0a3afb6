// Dump kind "dos": the dosing plan, one row per dosing point and series: the
// point's position in the plan, its pipe index n, FlowProp, the series' name,
// its mean, then one column per step (headed 0, 1, ...).
//
// The plan holds no step count. Without --steps it follows from the plan's
// layout: every block has 12 + 10 x steps lines and starts with a whole number
// (the pipe index), while every amount is a real in the plan's 23-character
// form, so the first whole number after the first two lines starts the second
// block (or the whole plan is one block).
#include <iostream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "cvtool/Command.h"
#include "project/InputText.h"
#include "project/ProjectFiles.h"

namespace cvtool {
namespace {

using namespace corvane;

std::string_view trimmed(std::string_view s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The step count of a plan from its layout; throws FileError when the layout
// gives none.
std::size_t stepsOfPlan(const std::vector<std::string>& lines, const std::string& path) {
    std::size_t end = lines.size();
    while (end > 0 && trimmed(lines[end - 1]).empty()) --end;
    if (end == 0) return 1; // an empty plan: no point, whatever the steps
    std::size_t block = end;
    for (std::size_t i = 2; i < end; ++i) {
        long long v = 0;
        if (base::parseInteger(trimmed(lines[i]), v)) {
            block = i;
            break;
        }
    }
    if (block < 22 || (block - 12) % 10 != 0)
        throw base::FileError(path, "a block of " + std::to_string(block) +
                                        " lines is no block of a dosing plan (12 + 10 x steps lines); give --steps N");
    return (block - 12) / 10;
}

int dumpDos(const Args& argsIn) {
    Args args = argsIn;
    std::string stepsText;
    const bool stepsGiven = takeOption(args, "--steps", stepsText);
    expectCount(args, 1, "dump dos FILE [--steps N]");
    const std::string& path = args[0];
    const std::string text = base::readWholeFile(path);
    std::size_t steps = 0;
    if (stepsGiven) {
        long long n = 0;
        if (!base::parseInteger(stepsText, n) || n < 1)
            throw UsageError("--steps needs a whole number of at least 1, not '" + stepsText + "'");
        steps = static_cast<std::size_t>(n);
    } else {
        steps = stepsOfPlan(project::splitTextLines(text), path);
    }
    const auto points =
        project::parseDosingPlan(text, steps, std::numeric_limits<std::uint32_t>::max(), path);

    std::cout << "point\tn\tFlowProp\tseries\tmean";
    for (std::size_t k = 0; k < steps; ++k) std::cout << '\t' << k;
    std::cout << '\n';
    for (std::size_t i = 0; i < points.size(); ++i) {
        const model::DosingType& p = points[i];
        const auto row = [&](const char* name, const std::vector<double>& series, double mean) {
            std::cout << i << '\t' << p.n << '\t' << (p.FlowProp ? "true" : "false") << '\t' << name << '\t'
                      << base::formatShortest(mean);
            for (const double v : series) std::cout << '\t' << base::formatShortest(v);
            std::cout << '\n';
        };
        row("Fe2", p.Fe2, p.Fe2Mean);
        row("Fe3", p.Fe3, p.Fe3Mean);
        row("NO3", p.NO3, p.NO3Mean);
        row("O2", p.O2, p.O2Mean);
        row("H2O2", p.H2O2, p.H2O2Mean);
        row("OCl", p.OCl, p.OClMean);
        row("MgOH2", p.MgOH2, p.MgOH2Mean);
        row("dBase", p.dBase, p.dBaseMean);
        row("TracerW", p.TracerW, p.TracerWMean);
        row("TracerG", p.TracerG, p.TracerGMean);
    }
    return 0;
}

const DumpRegistration kDos({"dos", "dump dos FILE [--steps N]",
                             "the dosing plan (\".dos\"): per dosing point one row per series with its mean and "
                             "steps; the step count from the plan's layout unless given",
                             dumpDos});

} // namespace
} // namespace cvtool
