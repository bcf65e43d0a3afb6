/*
 * Writes the truncated network as three text files in the formats the input readers take. The
 * network file gets its header, its units row and the line of each pipe in the truncation. The
 * flow and matter files get their lines for visited nodes, plus inflow or composition lines for
 * each boundary node feeding the truncation. Boundary inflows come from the stored hydraulics
 * results. Boundary compositions come from rerunning the inlet mixing, gas and pH routines for
 * each time step. exportTruncation checks its preconditions, builds every text, and only then
 * writes the files.
 */
#include "editing/TruncationExport.h"

#include <algorithm>
#include <cmath>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "editing/Extraction.h"
#include "editing/ModifiedNetworkExport.h"
#include "editing/NetworkLines.h"
#include "editing/Truncation.h"
#include "engine/quality/InletGas.h"
#include "engine/quality/InletMixing.h"
#include "engine/quality/ResultsCheck.h"
#include "engine/quality/SolvePH.h"
#include "project/InputText.h"

namespace corvane::editing {

namespace {

using model::SortedNameList;
using engine::StateVector;

// One matter-file row: the compound cell text, its unit cell, the StateVector member read from the
// run state, and the factor applied on writing.
struct Compound {
    const char* cell;
    const char* unit;
    double StateVector::*value;
    double scale; // written value = working value x scale
};

// The composition lines, in their order. Gas contents are held as fractions
// and written in ppm, the unit the matter reader takes them in.
constexpr Compound kCompounds[] = {
    {"SF", "g/m3", &StateVector::SF, 1},           {"SA", "g/m3", &StateVector::SA, 1},
    {"SMM", "g/m3", &StateVector::SMM, 1},         {"SH2", "g/m3", &StateVector::SH2, 1},
    {"SCH4", "g/m3", &StateVector::SCH4, 1},       {"SO", "g/m3", &StateVector::SO, 1},
    {"SNO3", "g/m3", &StateVector::SNO3, 1},       {"SNO2", "g/m3", &StateVector::SNO2, 1},
    {"SSO4", "g/m3", &StateVector::SSO4, 1},       {"SH2Sdisw", "g/m3", &StateVector::SH2Sdisw, 1},
    {"SH2O2", "g/m3", &StateVector::SH2O2, 1},     {"SOCl", "g/m3", &StateVector::SOCl, 1},
    {"SMg", "g/m3", &StateVector::SMg, 1},         {"STracerw", "g/m3", &StateVector::STracer, 1},
    {"XHw", "g/m3", &StateVector::XHw, 1},         {"XHsulf", "g/m3", &StateVector::XHsulf, 1},
    {"XHferm", "g/m3", &StateVector::XHferm, 1},   {"XMA", "g/m3", &StateVector::XMA, 1},
    {"XMH", "g/m3", &StateVector::XMH, 1},         {"XSf", "g/m3", &StateVector::XSf, 1},
    {"XSm", "g/m3", &StateVector::XSm, 1},         {"XSs", "g/m3", &StateVector::XSs, 1},
    {"XSi", "g/m3", &StateVector::XSi, 1},         {"XFeS", "g/m3", &StateVector::XFeS, 1},
    {"XS0", "g/m3", &StateVector::XS0, 1},         {"XFeOH3", "g/m3", &StateVector::XFeOH3, 1},
    {"XFePO4", "g/m3", &StateVector::XFePO4, 1},   {"XFeOH2", "g/m3", &StateVector::XFeOH2, 1},
    {"XFeLost", "g/m3", &StateVector::XFeLost, 1}, {"XMgOH2", "g/m3", &StateVector::XMgOH2, 1},
    {"pO2g", "ppm", &StateVector::pO2g, 1e6},      {"pCH4g", "ppm", &StateVector::pCH4g, 1e6},
    {"pH2Sg", "ppm", &StateVector::pH2Sg, 1e6},    {"pMMg", "ppm", &StateVector::pMMg, 1e6},
    {"pCO2g", "ppm", &StateVector::pCO2g, 1e6},    {"pNH3g", "ppm", &StateVector::pNH3g, 1e6},
    {"pTracerg", "ppm", &StateVector::pTracerg, 1e6}, {"HnCO2tot", "mol/L", &StateVector::HnCO2tot, 1},
    {"HnNH3tot", "mol/L", &StateVector::HnNH3tot, 1}, {"HnAmitot", "mol/L", &StateVector::HnAmitot, 1},
    {"HnPO4tot", "mol/L", &StateVector::HnPO4tot, 1}, {"pH", "-", &StateVector::pH, 1},
};
// Each boundary node gets exactly this many compound lines, in table order.
static_assert(std::size(kCompounds) == 42);

// The first cell of a line as the readers see it (commas made points).
std::string firstCell(const std::string& line) {
    // Only the text before the first tab counts, with commas replaced, so names compare as the
    // readers see them.
    return project::replaceCommas(std::string_view(line).substr(0, line.find('\t')));
}

bool inTruncation(const std::vector<std::uint8_t>& inTrunc, std::int32_t pipe) {
    // Negative indices, and indices beyond inTrunc, count as outside the truncation.
    return pipe >= 0 && static_cast<std::size_t>(pipe) < inTrunc.size() && inTrunc[static_cast<std::size_t>(pipe)];
}

template <typename List>
bool anyInTruncation(const List& list, std::size_t count, const std::vector<std::uint8_t>& inTrunc) {
    for (std::size_t i = 0; i < std::min(count, list.size()); ++i)
        if (inTruncation(inTrunc, list[i])) return true;
    return false;
}

void appendCrLf(std::string& out, std::string_view line) {
    out += line;
    out += "\r\n";
}

double mean(const std::vector<double>& v) {
    // An empty series has mean 0.
    if (v.empty()) return 0;
    double s = 0;
    for (const double x : v) s += x;
    return s / static_cast<double>(v.size());
}

std::string folderOf(const base::ShortStr<255>& file) { return base::folderOfPath(file.utf8()); }

} // namespace

std::string exportDecimalText(double v, int decimals, char sep) {
    const double a = std::fabs(v);
    // Below 10^(3 - decimals) the fixed form keeps fewer than 4 significant digits.
    if (v != 0 && std::isfinite(v) && a < std::pow(10.0, 3 - decimals)) {
        const int wanted = 5 - static_cast<int>(std::floor(std::log10(a)));
        return base::formatF(v, 15, std::min(wanted, 40), sep);
    }
    return base::formatF(v, 18, decimals, sep);
}

std::string truncNetworkText(const std::vector<std::string>& lines, const std::vector<model::PipeLayoutType>& pipes,
                             const std::vector<std::uint8_t>& inTrunc, std::vector<std::string>& missing) {
    std::string out;
    if (lines.empty()) return out;
    const NetworkLines found = findNetworkLines(lines, pipes);
    // The header and units row come first. Pipe lines then follow the model's pipe order, not the
    // file's order. A truncation pipe without a line is named in `missing` and left out.
    appendCrLf(out, lines[0]);
    if (found.units) appendCrLf(out, lines[*found.units]);
    for (std::size_t p = 0; p < pipes.size(); ++p) {
        if (!inTruncation(inTrunc, static_cast<std::int32_t>(p))) continue;
        if (found.pipeLine[p])
            appendCrLf(out, lines[*found.pipeLine[p]]);
        else
            missing.push_back(std::string(pipes[p].PipeName.view()));
    }
    return base::cp1252ToUtf8(out);
}

std::vector<BoundaryInflow> boundaryInflows(const std::vector<std::int32_t>& boundary,
                                            const std::vector<std::uint8_t>& inTrunc) {
    std::vector<BoundaryInflow> inflows;
    const auto& r = model::ProjectSetupRecord;
    const std::size_t T = r.nSteps;
    // A FlowFactor of 0 or less divides as 1. Each sum is divided by it and by the UnitsFlow
    // factor.
    const double flowFactor = model::FlowFactor > 0 ? model::FlowFactor : 1.0;
    const double unit = project::usableUnitFactor(model::ParSetRecord.UnitsFlow, 1.0).value;
    const std::size_t pipes = model::WaterHydraulics.size();
    for (const std::int32_t b : boundary) {
        if (b < 0 || static_cast<std::size_t>(b) >= model::NodeVaried.size()) continue;
        const auto row = model::NodeVaried[static_cast<std::size_t>(b)];
        BoundaryInflow inflow{std::string(model::NodeFixed[static_cast<std::size_t>(b)].Name.view()),
                              std::vector<double>(T, 0.0)};
        bool leaves = false;
        // At each step, when any counted QwFrNodePipes entry is in the truncation, the inflow is
        // the sum of |Qw| over the QwToNodePipes outside it; other steps stay 0. Example: outside
        // flows 0.02 and -0.03 sum to 0.05 before the divisions.
        for (std::size_t k = 0; k < T && k < row.size(); ++k) {
            const model::NodeVariedType& v = row[k];
            if (!anyInTruncation(v.QwFrNodePipes, v.nQwFr, inTrunc)) continue;
            leaves = true;
            double sum = 0;
            for (std::size_t i = 0; i < std::min<std::size_t>(v.nQwTo, v.QwToNodePipes.size()); ++i) {
                const std::int32_t p = v.QwToNodePipes[i];
                if (p < 0 || static_cast<std::size_t>(p) >= pipes || inTruncation(inTrunc, p)) continue;
                sum += std::fabs(model::WaterHydraulics[static_cast<std::size_t>(p)][k].Qw);
            }
            inflow.steps[k] = sum / flowFactor / unit;
        }
        // A node is listed only when water leaves it into the truncation at some step.
        if (leaves) inflows.push_back(std::move(inflow));
    }
    return inflows;
}

std::string truncFlowText(const std::vector<std::string>& lines, const SortedNameList& visited,
                          const std::vector<BoundaryInflow>& inflows, bool variation, char sep) {
    std::string out;
    std::size_t first = 1;
    if (!lines.empty()) appendCrLf(out, lines[0]);
    // The flow reader's units row: line 2, its first cell containing "units".
    if (lines.size() > 1 && project::isUnitsRowCell(firstCell(lines[1]))) {
        appendCrLf(out, lines[1]);
        first = 2;
    }
    for (std::size_t i = first; i < lines.size(); ++i)
        if (!lines[i].empty() && visited.indexOf(firstCell(lines[i])) >= 0) appendCrLf(out, lines[i]);
    // Each inflow line holds the node name. With variation it then holds the mean and every step's
    // value; otherwise only step 0. Values have 8 decimals.
    for (const BoundaryInflow& inflow : inflows) {
        std::string line = inflow.node;
        line += '\t';
        if (variation) {
            line += base::formatF(mean(inflow.steps), 15, 8, sep);
            for (const double v : inflow.steps) {
                line += '\t';
                line += base::formatF(v, 15, 8, sep);
            }
        } else {
            line += base::formatF(inflow.steps.empty() ? 0.0 : inflow.steps[0], 15, 8, sep);
        }
        appendCrLf(out, line);
    }
    return base::cp1252ToUtf8(out);
}

std::vector<BoundaryMatter> boundaryMatter(engine::RunContext& run, const std::vector<std::int32_t>& boundary,
                                           const std::vector<std::uint8_t>& inTrunc) {
    std::vector<BoundaryMatter> matter;
    auto& r = model::ProjectSetupRecord;
    const std::size_t T = r.nSteps;
    for (const std::int32_t b : boundary) {
        if (b < 0 || static_cast<std::size_t>(b) >= model::NodeVaried.size()) continue;
        // The pipe is chosen from step 0's row only and then used for every step.
        const model::NodeVariedType& v = model::NodeVaried[static_cast<std::size_t>(b)][0];
        // The first pipe through which water leaves the node into the truncation.
        std::int32_t pipe = -1;
        for (std::size_t i = 0; i < std::min<std::size_t>(v.nQwFr, v.QwFrNodePipes.size()) && pipe < 0; ++i)
            if (inTruncation(inTrunc, v.QwFrNodePipes[i])) pipe = v.QwFrNodePipes[i];
        // A node with no such pipe gets no lines in the matter file.
        if (pipe < 0) continue;
        BoundaryMatter m{std::string(model::NodeFixed[static_cast<std::size_t>(b)].Name.view()),
                         std::vector<std::vector<double>>(std::size(kCompounds), std::vector<double>(T, 0.0))};
        // CurrentTime restarts at 0 and is advanced before each step, so step k runs at (k + 1) x
        // TimeStepSec. The shared record is left at nSteps x TimeStepSec.
        r.CurrentTime = 0;
        for (std::size_t k = 0; k < T; ++k) {
            r.CurrentTime += r.TimeStepSec;
            // Each step calls inlet mixing, then the gas composition, then SolvePH. Every compound
            // is then read from run.state and scaled, so gas fractions become ppm.
            engine::InletMixing(run, static_cast<std::uint32_t>(pipe), static_cast<std::uint32_t>(k));
            engine::InletGasComposition(run, static_cast<std::uint32_t>(pipe), static_cast<std::uint32_t>(k));
            engine::SolvePH(run);
            for (std::size_t c = 0; c < std::size(kCompounds); ++c)
                m.values[c][k] = run.state.*kCompounds[c].value * kCompounds[c].scale;
        }
        matter.push_back(std::move(m));
    }
    return matter;
}

std::string truncMatterText(const std::vector<std::string>& lines, const SortedNameList& visited,
                            const std::vector<BoundaryMatter>& matter, const model::ProjectSetupRecordT& record,
                            char sep) {
    std::string out;
    const bool variation = record.FlowVariation;
    // Without matter lines, a header is generated: four fixed cells, then with variation one time
    // cell per step (FirstTimeHours + k x TimeStepHours, e.g. 0, 0.5, 1 for half-hour steps).
    // Every cell ends in a tab.
    if (lines.empty()) {
        std::string header = "Node Identifier\tCompound\tUnits\tMean flow\t";
        if (variation)
            for (std::uint32_t k = 0; k < record.nSteps; ++k) {
                header += base::formatG(record.FirstTimeHours + k * record.TimeStepHours, 15, 0, sep);
                header += '\t';
            }
        appendCrLf(out, header);
    } else {
        appendCrLf(out, lines[0]);
    }
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (!lines[i].empty() && visited.indexOf(firstCell(lines[i])) >= 0) appendCrLf(out, lines[i]);
    // Per boundary node, one line per compound: node, compound, unit, the mean over the steps,
    // then each step's value when FlowVariation is set. Every value is followed by a tab.
    for (const BoundaryMatter& m : matter) {
        for (std::size_t c = 0; c < std::size(kCompounds); ++c) {
            std::string line = m.node;
            line += '\t';
            line += kCompounds[c].cell;
            line += '\t';
            line += kCompounds[c].unit;
            line += '\t';
            line += exportDecimalText(mean(m.values[c]), 6, sep);
            line += '\t';
            if (variation)
                for (const double v : m.values[c]) {
                    line += exportDecimalText(v, 6, sep);
                    line += '\t';
                }
            appendCrLf(out, line);
        }
    }
    return base::cp1252ToUtf8(out);
}

std::string truncNetworkFolder() { return folderOf(model::ProjectSetupRecord.NetworkFileName); }
std::string truncFlowFolder() { return folderOf(model::ProjectSetupRecord.FlowFileName); }
std::string truncMatterFolder() { return folderOf(model::ProjectSetupRecord.MatterFileName); }

// The prompt shown before an existing file is replaced.
std::string replaceQuestion(const std::string& path) {
    return "The file " + path + " already exists. Do you want to replace it?";
}

bool exportTruncation(const TruncExportPaths& paths, engine::RunContext& run, base::MessageSink& sink) {
    // Checks in order: run results in memory, an unedited network, and a truncation whose
    // PipeInTrunc holds one entry per pipe plus one.
    if (!engine::resultsAvailable()) {
        sink.error("There are no results of a run of the network in memory. Run the project, truncate the "
                   "network and export it again.");
        return false;
    }
    if (model::EditState != model::NetworkEditState::None) {
        sink.error("The network in memory has been edited since it was converted, so the project's input text "
                   "files no longer describe it. Export the modified network, convert it and run it before "
                   "truncating.");
        return false;
    }
    const std::size_t P = model::PipeLayout.size();
    if (!TruncShown || PipeInTrunc.size() != P + 1) {
        sink.error("Truncate the network before exporting it.");
        return false;
    }
    const auto& r = model::ProjectSetupRecord;
    const char sep = base::decimalSeparator();
    try {
        // The network text is built first. When a truncation pipe has no line, up to 10 names
        // (then ", ...") are reported and no file is written.
        const std::vector<std::string> netLines = project::readInputLines(r.NetworkFileName.utf8());
        std::vector<std::string> missing;
        std::string netText = truncNetworkText(netLines, model::PipeLayout, PipeInTrunc, missing);
        if (!missing.empty()) {
            std::string list;
            for (std::size_t i = 0; i < missing.size() && i < 10; ++i)
                list += (i ? ", " : "") + base::cp1252ToUtf8(missing[i]);
            if (missing.size() > 10) list += ", ...";
            sink.error("The network file \"" + r.NetworkFileName.utf8() + "\" has no line for " +
                       std::to_string(missing.size()) + " pipes of the truncated network (" + list +
                       "). Nothing was written.");
            return false;
        }
        const std::vector<std::string> flowLines = project::readInputLines(r.FlowFileName.utf8());
        const std::string matterPath = r.MatterFileName.utf8();
        // An empty or absent matter path gives no lines, so truncMatterText generates the header.
        const std::vector<std::string> matterLines =
            !matterPath.empty() && base::fileExists(matterPath) ? project::readInputLines(matterPath)
                                                                : std::vector<std::string>{};
        // Both boundary series are computed before any file is written, so a failure inside them
        // leaves every file as it was.
        const auto inflows = boundaryInflows(TruncBoundaryNodes, PipeInTrunc);
        const auto matter = boundaryMatter(run, TruncBoundaryNodes, PipeInTrunc);
        // Never over the project's own input files; an existing file only on Yes.
        if (!writeChosenFiles({{paths.network, std::move(netText)},
                               {paths.flow, truncFlowText(flowLines, TruncVisitedNames, inflows, r.FlowVariation, sep)},
                               {paths.matter, truncMatterText(matterLines, TruncVisitedNames, matter, r, sep)}},
                              sink, replaceQuestion, base::kMbYes))
            return false;
    } catch (const base::FileError& e) {
        // Either kind of failure ends the export with the same message and false.
        sink.error("The truncated network could not be exported: " + std::string(e.what()));
        return false;
    } catch (const std::exception& e) {
        sink.error("The truncated network could not be exported: " + std::string(e.what()));
        return false;
    }
    return true;
}

} // namespace corvane::editing
