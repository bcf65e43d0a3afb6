/*
 * Reads the model arrays a run leaves and turns the ticked quantities of output points into
 * tab-separated text: a header and one row per run for the steady-mode iteration output, and for
 * flow variation one line per run over steps IniHours to nSteps - 1, kept in
 * FlowVariationOutput.txt beside the flow record file. Both parameter numberings map through
 * kStoQuantity or kFvarQuantity to a shared Quantity that stateValue reads from any state type
 * with the named fields; the parameters marked None are served from the upstream node or the
 * hydraulics. A lookup that finds no data leaves its cell empty but keeps its tab, so rows stay
 * aligned with the header.
 */
#include "automation/SeriesOutput.h"

#include <array>
#include <cmath>

#include "automation/PlotPoints.h"
#include "base/FileIO.h"
#include "base/Paths.h"
#include "model/Globals.h"
#include "parameters/dialog/CellNumbers.h"

namespace corvane::automation {

namespace {

constexpr const char* kEol = "\r\n";

// Values of the quantities that the profile cells, the nodes and the step
// states name alike (a cell's fields are single precision, widened here).
template <class S>
double codSum(const S& s) {
    // Total COD for Quantity Cod: fourteen fields, each widened to double before they are added.
    return static_cast<double>(s.SF) + static_cast<double>(s.SA) + static_cast<double>(s.SH2) +
           static_cast<double>(s.SCH4) + static_cast<double>(s.SMM) + static_cast<double>(s.XHw) +
           static_cast<double>(s.XHsulf) + static_cast<double>(s.XHferm) + static_cast<double>(s.XMA) +
           static_cast<double>(s.XMH) + static_cast<double>(s.XSf) + static_cast<double>(s.XSm) +
           static_cast<double>(s.XSs) + static_cast<double>(s.XSi);
}

// The quantities the two output tables take from a cell, a node or a step
// state; both tables map their parameter numbers onto these.
enum class Quantity {
    None, Corrosion, H2SGas, Sulfide, FeS, TotalSulfide, O2, SO4, NOx, SA, SF, XHw, XSf, XSm, XSs, FeOH2, FeOH3,
    PH, Carbonates, Cod, Tracer, TracerGas, O2Gas, CO2Gas, MMGas, CH4, CH4Gas
};

using enum Quantity;
// Steady-mode parameters 0..27 (15, 16 and 20 come from the node and the
// hydraulics).
constexpr std::array<Quantity, kStoParameterCount> kStoQuantity = {
    Corrosion, H2SGas, Sulfide, FeS, O2, SO4, NOx, SA, SF, XHw, XSf, XSm, XSs, FeOH2,
    FeOH3, None, None, PH, Carbonates, Cod, None, Tracer, TracerGas, O2Gas, CO2Gas, MMGas, CH4, CH4Gas};
// Flow-variation parameters 0..22 (16 to 19 come from the node and the
// hydraulics).
constexpr std::array<Quantity, kFvarParameterCount> kFvarQuantity = {
    Corrosion, H2SGas, Sulfide, FeS, TotalSulfide, O2, SO4, NOx, SA, SF, XHw, XSf,
    XSm, XSs, FeOH2, FeOH3, None, None, None, None, PH, CH4, CH4Gas};

template <class S>
double stateValue(const S& s, Quantity q) {
    auto d = [](auto v) { return static_cast<double>(v); };
    switch (q) {
    case Corrosion: return d(s.SurfaceCorrosion);
    // Gas-phase fields are multiplied by 1e6 to give ppm; pH2Sg 0.00005 gives 50.
    case H2SGas: return d(s.pH2Sg) * 1e6;
    case Sulfide: return d(s.SH2Sdisw);
    case FeS: return d(s.XFeS);
    case TotalSulfide: return d(s.SH2Sdisw) + d(s.XFeS);
    case O2: return d(s.SO);
    case SO4: return d(s.SSO4);
    case NOx: return d(s.SNO3) + d(s.SNO2);
    case SA: return d(s.SA);
    case SF: return d(s.SF);
    case XHw: return d(s.XHw);
    case XSf: return d(s.XSf);
    case XSm: return d(s.XSm);
    case XSs: return d(s.XSs);
    case FeOH2: return d(s.XFeOH2);
    case FeOH3: return d(s.XFeOH3);
    case PH: return d(s.pH);
    case Carbonates: return d(s.HnCO2tot);
    case Cod: return codSum(s);
    case Tracer: return d(s.STracer);
    case TracerGas: return d(s.pTracerg) * 1e6;
    case O2Gas: return d(s.pO2g) * 1e6;
    case CO2Gas: return d(s.pCO2g) * 1e6;
    case MMGas: return d(s.pMMg) * 1e6;
    case CH4: return d(s.SCH4);
    case CH4Gas: return d(s.pCH4g) * 1e6;
    case None: break;
    }
    return 0.0;
}

const model::NodeVariedType* upNodeState(std::uint32_t pipe, std::size_t step) {
    if (pipe >= model::PipeLayout.size()) return nullptr;
    const std::int32_t node = model::PipeLayout[pipe].UpNodeIDno;
    // A negative or out-of-range node id, or a step beyond the node's row, gives null, which
    // callers turn into an empty cell.
    if (node < 0 || static_cast<std::size_t>(node) >= model::NodeVaried.size()) return nullptr;
    const auto row = model::NodeVaried[static_cast<std::size_t>(node)];
    if (step >= row.size()) return nullptr;
    return &row[step];
}

const model::WaterHydraulicsType* hydraulics(std::uint32_t pipe, std::size_t step) {
    if (pipe >= model::WaterHydraulics.size()) return nullptr;
    const auto row = model::WaterHydraulics[pipe];
    return step < row.size() ? &row[step] : nullptr;
}

// The steps a flow-variation line writes: IniHours to nSteps - 1.
std::size_t firstStep() { return model::ParSetRecord.IniHours; }
std::size_t stepCount() { return model::ProjectSetupRecord.nSteps; }

std::string fixed(double x, int decimals) { return parameters::cellFixed(x, decimals, 10); }

} // namespace

bool stoValue(const model::PlotPointsSto& point, std::size_t k, double& value) {
    const std::uint32_t pipe = point.PipeNumber;
    // Parameter 20, the flow, always comes from the step-0 hydraulics, even for an upstream-node
    // point.
    if (k == 20) {
        const auto* h = hydraulics(pipe, 0);
        if (!h) return false;
        value = h->Qw;
        return true;
    }
    // Upstream-node points, and parameters 15 and 16 for any point, read the upstream node at step
    // 0: 15 is QgIntake, 16 the node's H2S in ppm.
    if (point.UpNode || k == 15 || k == 16) {
        const auto* n = upNodeState(pipe, 0);
        if (!n) return false;
        value = k == 15 ? n->QgIntake : k == 16 ? n->pH2Sg * 1e6 : stateValue(*n, kStoQuantity[k]);
        return true;
    }
    if (pipe >= model::GasWater.size() || model::GasWater[pipe].empty() || pipe >= model::PipeFlowPar.size() ||
        model::PipeFlowPar[pipe].size() == 0)
        return false;
    const auto& cells = model::GasWater[pipe];
    const double dx = model::PipeFlowPar[pipe][0].dx;
    // Cell index is Position / dx rounded to the nearest integer and kept inside the row: 12 m
    // with dx 5 gives 2.4, so cell 2; a result past the end, or a dx of 0 or less, uses the last
    // cell, and a negative one uses cell 0.
    std::size_t c = cells.size() - 1;
    if (dx > 0 && std::isfinite(point.Position / dx)) {
        const double r = std::nearbyint(point.Position / dx);
        if (r < 0)
            c = 0;
        else if (r < static_cast<double>(cells.size()))
            c = static_cast<std::size_t>(r);
    }
    value = stateValue(cells[c], kStoQuantity[k]);
    return true;
}

bool fvarValue(const model::PlotPointsFvar& point, std::size_t k, std::size_t step, double& value) {
    const std::uint32_t pipe = point.PipeNumber;
    // Parameters 16 to 19 come from the upstream node and the hydraulics at this step, not from
    // the end states.
    if (k == 16 || k == 17) {
        const auto* n = upNodeState(pipe, step);
        if (!n) return false;
        value = k == 16 ? n->QgIntake : n->pH2Sg * 1e6;
        return true;
    }
    if (k == 18 || k == 19) {
        const auto* h = hydraulics(pipe, step);
        if (!h) return false;
        // The residence time is divided by 86400 to give days; 43200 gives 0.5.
        value = k == 18 ? h->Qw : h->ResidenceTimeW / 86400.0;
        return true;
    }
    // WhereAreWe 0 reads the upstream series VarParCstartPlot, any other value the downstream
    // series VarParEnd.
    if (point.WhereAreWe == 0) {
        if (pipe >= model::VarParCstartPlot.size() || step >= model::VarParCstartPlot[pipe].size()) return false;
        value = stateValue(model::VarParCstartPlot[pipe][step], kFvarQuantity[k]);
    } else {
        if (pipe >= model::VarParEnd.size() || step >= model::VarParEnd[pipe].size()) return false;
        value = stateValue(model::VarParEnd[pipe][step], kFvarQuantity[k]);
    }
    return true;
}

std::string iterationHeader(const std::vector<model::PlotPointsSto>& points) {
    StoParameterNamesType names;
    FillStoParameterNames(names);
    // Three lines: pipe and node names, position, quantity names. Each ticked quantity adds one
    // column to each line, the pipe name sits only over a point's first ticked column, and each
    // point ends with an empty column that iterationRow repeats.
    std::string line1 = "No\t", line2 = "Position in pipe\t", line3 = "\t";
    for (const auto& p : points) {
        bool first = true;
        for (std::size_t k = 0; k < kStoParameterCount; ++k) {
            if (!p.Parameter[k]) continue;
            if (first) {
                // at() throws std::out_of_range for a pipe beyond the layout.
                const auto& pipe = model::PipeLayout.at(p.PipeNumber);
                line1 += pipe.PipeName.utf8() + " [" + pipe.UpNodeName.utf8() + "] [" + pipe.DwNodeName.utf8() + "]";
                line2 += p.UpNode ? std::string("Upstream Node") : fixed(p.Position, 1);
                first = false;
            }
            line1 += '\t';
            line2 += '\t';
            line3 += names[k] + '\t';
        }
        line1 += '\t';
        line2 += '\t';
        line3 += '\t';
    }
    return line1 + kEol + line2 + kEol + line3 + kEol;
}

std::string iterationRow(const std::vector<model::PlotPointsSto>& points, std::uint32_t run) {
    // The run number fills the "No" column; each ticked quantity then gets its value with the
    // parameter's decimals, or an empty cell when stoValue finds no data.
    std::string row = std::to_string(run) + '\t';
    for (const auto& p : points) {
        for (std::size_t k = 0; k < kStoParameterCount; ++k) {
            if (!p.Parameter[k]) continue;
            double v = 0;
            if (stoValue(p, k, v)) row += fixed(v, stoDecimals(k));
            row += '\t';
        }
        row += '\t';
    }
    return row + kEol;
}

std::string flowVarHeader(const std::vector<model::PlotPointsFvar>& points) {
    // Step times become days from the project's start: t / 86400 + FirstTimeHours / 24, so t 43200
    // with FirstTimeHours 48 gives "2.5000".
    const double t0Days = model::ProjectSetupRecord.FirstTimeHours / 24.0;
    std::string line;
    for (const auto& p : points) {
        const auto& pipe = model::PipeLayout.at(p.PipeNumber);
        for (std::size_t k = 0; k < kFvarParameterCount; ++k) {
            if (!p.Parameter[k]) continue;
            // Each ticked quantity gets a block of pipe name, node name of the chosen end, one
            // time per step and an empty separator column; flowVarLine writes blocks of the same
            // width.
            line += pipe.PipeName.utf8() + '\t';
            line += (p.WhereAreWe == 0 ? pipe.UpNodeName.utf8() : pipe.DwNodeName.utf8()) + '\t';
            for (std::size_t j = firstStep(); j < stepCount(); ++j) {
                double t = 0;
                bool have = false;
                if (p.WhereAreWe == 0 && p.PipeNumber < model::VarParCstartPlot.size() &&
                    j < model::VarParCstartPlot[p.PipeNumber].size()) {
                    t = model::VarParCstartPlot[p.PipeNumber][j].time;
                    have = true;
                } else if (p.WhereAreWe != 0 && p.PipeNumber < model::VarParEnd.size() &&
                           j < model::VarParEnd[p.PipeNumber].size()) {
                    t = model::VarParEnd[p.PipeNumber][j].TimeW;
                    have = true;
                }
                if (have) line += fixed(t / 86400.0 + t0Days, 4);
                line += '\t';
            }
            line += '\t';
        }
    }
    return line + kEol;
}

std::string flowVarLine(const std::vector<model::PlotPointsFvar>& points) {
    const auto& params = fvarParameters();
    std::string line;
    for (const auto& p : points) {
        for (std::size_t k = 0; k < kFvarParameterCount; ++k) {
            if (!p.Parameter[k]) continue;
            line += params[k].fileName;
            // Two tabs fill the block's pipe and node columns, so the values sit under the
            // header's step times.
            line += "\t\t";
            for (std::size_t j = firstStep(); j < stepCount(); ++j) {
                double v = 0;
                if (fvarValue(p, k, j, v)) line += fixed(v, params[k].decimals);
                line += '\t';
            }
            line += '\t';
        }
    }
    return line + kEol;
}

void WriteFlowVarOutFile(int RunNo) { appendFlowVarOutLine(RunNo, flowVarOutLine()); }

std::string flowVarOutLine() {
    const auto points = readFvarPoints(model::ProjectSetupRecord.FvarPlotPointFile.utf8());
    return points.empty() ? std::string() : flowVarLine(points);
}

void appendFlowVarOutLine(int RunNo, const std::string& line) {
    const auto points = readFvarPoints(model::ProjectSetupRecord.FvarPlotPointFile.utf8());
    // The points read are stored in the model's FvarPlotPoints and its 16-bit count before the
    // empty check, so an empty point file also empties them.
    model::FvarPlotPoints = points;
    model::FvarPlotPointCount = static_cast<std::uint16_t>(points.size());
    if (points.empty()) return;
    const std::string file = flowVarOutputFile();
    const std::string header = flowVarHeader(points);
    std::string text;
    // Run 1 always starts a new file; a later run keeps the existing text only when it begins with
    // exactly the header built now, else the old contents are dropped and the header written
    // again.
    if (RunNo != 1 && base::fileExists(file)) {
        text = base::readWholeFile(file);
        if (text.compare(0, header.size(), header) != 0) text.clear();
    }
    if (text.empty()) text = header;
    text += line;
    // The whole text is written back each run, not appended in place.
    base::writeFileAtomic(file, text);
}

std::string flowVarOutputFile() {
    return base::joinPath(base::folderOfPath(model::ProjectSetupRecord.FlowRecordFile.utf8()),
                          "FlowVariationOutput.txt");
}

} // namespace corvane::automation
