/*
 * Writes the flow-path data file. For each pipe of a path, taken in flow order, it reads the
 * pipe's stored profile (one GasWater point per cell) and its step-0 water, air and pressure
 * values, then writes one TAB-separated line per point: a running station followed by the ticked
 * quantities. kBoxes fixes the title, check-box caption and decimals of each box, and boxValue
 * turns a box number, a PipeStep and one cell's state into the value for that column.
 * writeFlowPathFile calls checkFlowPathResults before it opens the atomic writer, and commits the
 * writer only after the last pipe.
 */
#include "reports/FlowPathFile.h"

#include <algorithm>
#include <cmath>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "engine/quality/ResultsCheck.h"
#include "map/PipeChart.h"
#include "model/Globals.h"

namespace corvane::reports {

namespace {

// One check box of the dialog and one column of the file. Box k is kBoxes[k - 1], so the table
// order must match the case numbers in boxValue.
struct Box {
    const char* title;
    const char* caption; // nullptr: the title
    // Digits after the separator when the value is written, in a field 15 wide.
    int decimals;
};

// Forty-three entries, one per box 1..kFlowPathBoxCount. Only the two magnesium boxes have a
// caption that differs from the column title.
constexpr Box kBoxes[kFlowPathBoxCount] = {
    {"Water flow in pipe [L/s]", nullptr, 6},
    {"Water velocity [m/s]", nullptr, 3},
    {"Air flow in pipe [m3/s]", nullptr, 6},
    {"Air velocity in pipe [m/s]", nullptr, 3},
    {"Relative air pressure [Pa]", nullptr, 3},
    {"Bottom shear stress [Pa]", nullptr, 3},
    {"Froude number [-]", nullptr, 3},
    {"Dissolved sulfides in the water [gS/m3]", nullptr, 3},
    {"Iron sulfides in the water [gS/m3]", nullptr, 3},
    {"Total sulfides in the water [gS/m3]", nullptr, 3},
    {"Oxygen in the water [gO2/m3]", nullptr, 3},
    {"Carbonate in water phase [mM]", nullptr, 3},
    {"Sulfate in the water [gS/m3]", nullptr, 3},
    {"Elemental sulfur [gS/m3]", nullptr, 3},
    {"Wastewater methanethiol [g/m3]", nullptr, 3},
    {"Concrete corrosion rate [mm/year]", nullptr, 3},
    {"Wastewater pH [-]", nullptr, 3},
    {"H2S in the sewer air [ppm]", nullptr, 3},
    {"Air phase O2 [ppm]", nullptr, 1},
    {"CO2 in air phase [ppm]", nullptr, 1},
    {"Air phase methanethiol [ppm]", nullptr, 3},
    {"Total COD [g/m3]", nullptr, 3},
    {"XBw in the water [g/m3]", nullptr, 3},
    {"SA in the water [g/m3]", nullptr, 3},
    {"SF in the water [g/m3]", nullptr, 3},
    {"XSf in the water [g/m3]", nullptr, 3},
    {"XSm in the water [g/m3]", nullptr, 3},
    {"XSs in the water [g/m3]", nullptr, 3},
    {"Sulfate reducing biomass [g/m3]", nullptr, 3},
    {"Fermenting biomass [g/m3]", nullptr, 3},
    {"Fe(OH)3+Fe(OH)2 in water [g/m3]", nullptr, 3},
    {"Iron sulfide (FeS) in water [gFe/m3]", nullptr, 3},
    {"Total iron [gFe/m3]", nullptr, 3},
    {"FeOH2 [gFe/m3]", nullptr, 3},
    {"FeOH3 [gFe/m3]", nullptr, 3},
    {"Iron to sulfide ration [mol/mol]", nullptr, 3},
    {"Hydrogen peroxide [g/m3]", nullptr, 3},
    {"Hypochlorite [g/m3]", nullptr, 3},
    {"Nitrate+Nitrite in water [gN/m3]", nullptr, 3},
    {"Tracer in the water [g/m3]", nullptr, 3},
    {"Tracer in the air [ppm]", nullptr, 3},
    {"Undissolved Mg(OH)2 [gMg/m3]", "Undissolved Mg(OH)2", 3},
    {"Dissolved Magnesium [gMg/m3]", "Dissolved Magnesium", 3},
};

// Grams of sulfide sulfur to grams of iron: 55.845 / 32.065.
constexpr double kFeOverS = 1.7416185872446592;
constexpr double kMolarFe = 55.845;
constexpr double kMolarS = 32.065;
// Used only for the Froude number of box 7.
constexpr double kGravity = 9.802;

// The steady values of a path pipe that every line of it repeats.
struct PipeStep {
    // Index of the pipe in the model tables; box 7 passes it on to look up the depth.
    std::size_t pipe = 0;
    double qw = 0, vw = 0, qg = 0, vg = 0;
    double pUp = 0, pDw = 0;
    // Number of cells between the two pressure ends: the pipe length over dx, rounded half to
    // even. Box 5 divides the cell index by it.
    double cells = 0;
};

// Molar ratio of iron to sulfide. The iron count includes the iron held in FeS; the sulfide count
// adds FeS to the dissolved sulfide. With no sulfide it returns 0, and the result never exceeds
// 10. Example: XFeOH2 = 55.845, XFeOH3 = 0, XFeS = 0 and SH2Sdisw = 32.065 give 1 mol over 1 mol,
// so 1.
double ironToSulfide(const model::GasWaterVar& g) {
    const double iron = double(g.XFeOH2) / kMolarFe + double(g.XFeOH3) / kMolarFe + double(g.XFeS) / kMolarS;
    const double sulfide = double(g.SH2Sdisw) / kMolarS + double(g.XFeS) / kMolarS;
    if (sulfide <= 0) return 0;
    return std::min(iron / sulfide, 10.0);
}

// The value of box `box` at cell j; false for an empty cell.
bool boxValue(int box, const PipeStep& p, std::size_t j, const model::GasWaterVar& g, double patm, double& v) {
    // The cell state is held in float; every value is widened to double before it is scaled or
    // summed.
    auto d = [](float f) { return static_cast<double>(f); };
    switch (box) {
    // Qw is multiplied by 1000 to fill the column's L/s.
    case 1: v = 1000 * p.qw; break;
    case 2: v = p.vw; break;
    case 3: v = p.qg; break;
    case 4: v = p.vg; break;
    case 5: {
        // The pressure falls linearly from pUp at cell 0 to pDw at cell `cells`, and is written
        // relative to patm. Example: pUp = 101330, pDw = 101320, cells = 10, j = 5 give fraction
        // 0.5 and 101325 − patm.
        const double fraction = p.cells > 0 ? static_cast<double>(j) / p.cells : 0.0;
        v = p.pUp - fraction * (p.pUp - p.pDw) - patm;
        break;
    }
    case 6: v = d(g.tau); break;
    case 7: {
        // GasWater keeps dm as a level above datum: the depth is dm less the
        // invert at the point.
        const double depth = map::meanDepthAt(p.pipe, j);
        // A zero, negative or NaN depth leaves the cell empty rather than dividing by it.
        if (!(depth > 0)) return false;
        v = d(g.Vw) / std::sqrt(kGravity * depth);
        break;
    }
    case 8: v = d(g.SH2Sdisw); break;
    case 9: v = d(g.XFeS); break;
    case 10: v = d(g.SH2Sdisw) + d(g.XFeS); break;
    case 11: v = d(g.SO); break;
    // Scaled by 1000 for the column's [mM].
    case 12: v = 1000 * d(g.HnCO2tot); break;
    case 13: v = d(g.SSO4); break;
    case 14: v = d(g.XS0); break;
    case 15: v = d(g.SMM); break;
    case 16: v = d(g.SurfaceCorrosion); break;
    case 17: v = d(g.pH); break;
    // Boxes 18 to 21 and 41 multiply the gas-phase value by 1e6 to give the column's ppm.
    case 18: v = 1e6 * d(g.pH2Sg); break;
    case 19: v = 1e6 * d(g.pO2g); break;
    case 20: v = 1e6 * d(g.pCO2g); break;
    case 21: v = 1e6 * d(g.pMMg); break;
    case 22:
        // Total COD is the sum of all twelve biomass and substrate fractions. Boxes 23 to 30 show
        // some of them one by one.
        v = d(g.XHw) + d(g.XHsulf) + d(g.XHferm) + d(g.XMA) + d(g.XMH) + d(g.SA) + d(g.SF) + d(g.SH2) + d(g.XSf) +
            d(g.XSm) + d(g.XSs) + d(g.XSi);
        break;
    case 23: v = d(g.XHw); break;
    case 24: v = d(g.SA); break;
    case 25: v = d(g.SF); break;
    case 26: v = d(g.XSf); break;
    case 27: v = d(g.XSm); break;
    case 28: v = d(g.XSs); break;
    case 29: v = d(g.XHsulf); break;
    case 30: v = d(g.XHferm); break;
    case 31: v = d(g.XFeOH2) + d(g.XFeOH3); break;
    // Converts FeS counted as grams of sulfur into grams of iron, so that boxes 32 and 33 are in
    // gFe.
    case 32: v = kFeOverS * d(g.XFeS); break;
    case 33: v = d(g.XFeOH2) + d(g.XFeOH3) + kFeOverS * d(g.XFeS); break;
    case 34: v = d(g.XFeOH2); break;
    case 35: v = d(g.XFeOH3); break;
    case 36: v = ironToSulfide(g); break;
    case 37: v = d(g.SH2O2); break;
    case 38: v = d(g.SOCl); break;
    case 39: v = d(g.SNO3) + d(g.SNO2); break;
    case 40: v = d(g.STracer); break;
    case 41: v = 1e6 * d(g.pTracerg); break;
    case 42: v = d(g.XMgOH2); break;
    case 43: v = d(g.SMg); break;
    // Any box number outside 1..43 yields an empty cell.
    default: return false;
    }
    return true;
}

} // namespace

const char* flowPathBoxTitle(int box) {
    // Returns an empty string for a box outside 1..kFlowPathBoxCount, so callers may loop over any
    // range.
    return box >= 1 && box <= kFlowPathBoxCount ? kBoxes[box - 1].title : "";
}

const char* flowPathBoxCaption(int box) {
    if (box < 1 || box > kFlowPathBoxCount) return "";
    const Box& b = kBoxes[box - 1];
    // A null caption falls back to the title.
    return b.caption ? b.caption : b.title;
}

std::string flowPathFileName(const std::string& chosen) {
    // The extension is replaced only when the last dot comes after the last slash or backslash.
    // For example, "run.txt" becomes "run.prn", while "C:\out.v2\data" has no extension and
    // becomes "C:\out.v2\data.prn".
    const std::size_t slash = chosen.find_last_of("/\\");
    const std::size_t dot = chosen.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? chosen.substr(0, dot) : chosen) + ".prn";
}

void checkFlowPathResults(const std::vector<std::int32_t>& flowPath) {
    // The checks run in this order, so the user sees the most basic reason first.
    if (!engine::resultsAvailable())
        throw FlowPathRefused("There are no results of the loaded project to write. Run the project first.");
    if (!model::LastRunResults.profilesStored)
        throw FlowPathRefused("The last run stored no profiles along the pipes, so there is no flow path data to "
                              "write. Run the project with profiles at one time step.");
    const std::size_t pipes = model::LastRunResults.pipes;
    // Every path pipe is bounded by both the run's pipe count and the GasWater table, because the
    // writer indexes the GasWater table and the step-0 tables with it.
    for (const std::int32_t p : flowPath)
        if (p < 0 || static_cast<std::size_t>(p) >= pipes || static_cast<std::size_t>(p) >= model::GasWater.size())
            throw FlowPathRefused("The flow path holds pipe " + std::to_string(p) +
                                  ", which the results of the last run do not hold. Find the flow path again.");
}

void writeFlowPathFile(const std::string& path, const std::vector<std::int32_t>& flowPath,
                       const FlowPathBoxes& boxes) {
    // Runs before the writer exists, so a refused path leaves any existing file untouched.
    checkFlowPathResults(flowPath);
    const char sep = base::decimalSeparator();
    std::vector<int> ticked;
    // Ticked boxes keep ascending box order in both the header and every line. Element 0 of
    // `boxes` is skipped.
    for (int k = 1; k <= kFlowPathBoxCount; ++k)
        if (boxes[static_cast<std::size_t>(k)]) ticked.push_back(k);
    const double patm = model::ParSetRecord.VentPatm;

    // Writes to a temporary file and replaces `path` only at commit(). An exception before commit
    // leaves the old file as it was.
    base::AtomicFileWriter out(path, base::LinkAtName::Follow);
    std::string line = "Station";
    for (const int k : ticked) {
        line += '\t';
        line += kBoxes[k - 1].title;
    }
    // Every line, the header included, ends in CR LF.
    line += "\r\n";
    out.write(line);

    // Running station in metres along the whole path, carried from pipe to pipe.
    double s = 0;
    for (const std::int32_t index : flowPath) {
        PipeStep p;
        p.pipe = static_cast<std::size_t>(index);
        const double L = model::PipeLayout[p.pipe].Length;
        // The cell length is taken from step 0 of the pipe's flow parameters. When that table has
        // no row for the pipe, dx is 0 and the pipe is skipped below.
        const double dx = model::PipeFlowPar.columns() > 0 && p.pipe < model::PipeFlowPar.size()
                              ? model::PipeFlowPar[p.pipe][0].dx
                              : 0.0;
        const std::vector<model::GasWaterVar>& points = model::GasWater[p.pipe];
        // A pipe without a profile (no cell length, or no points stored) has
        // no line; the stations beyond it move on by its length.
        if (!(dx > 0) || !std::isfinite(dx) || points.empty()) {
            s += L;
            continue;
        }
        p.qw = model::WaterHydraulics[p.pipe][0].Qw;
        p.vw = model::WaterHydraulics[p.pipe][0].Vw;
        p.qg = model::GasHydraulics[p.pipe][0].Qg;
        p.vg = model::GasHydraulics[p.pipe][0].vg;
        if (model::PipeLoadedPar.columns() > 0 && p.pipe < model::PipeLoadedPar.size()) {
            p.pUp = model::PipeLoadedPar[p.pipe][0].BKpUp;
            p.pDw = model::PipeLoadedPar[p.pipe][0].BKpDw;
        } else {
            // Without loaded air parameters both ends sit at patm, so box 5 reads 0 along the
            // pipe.
            p.pUp = p.pDw = patm;
        }
        // Example: L = 10 and dx = 3 give 3.33…, which rounds to 3 cells.
        p.cells = base::roundHalfEven(L / dx);

        double x = 0;
        // One line per stored point at most: the loop ends at the pipe's end
        // or at the last point the run stored, whichever comes first.
        for (std::size_t j = 0; j < points.size(); ++j) {
            line.clear();
            base::appendF(line, s, 15, 2, sep);
            for (const int k : ticked) {
                line += '\t';
                double v = 0;
                // When boxValue refuses a value the tab is still written, so the columns stay
                // aligned.
                if (boxValue(k, p, j, points[j], patm, v)) base::appendF(line, v, 15, kBoxes[k - 1].decimals, sep);
            }
            line += "\r\n";
            out.write(line);
            s += dx;
            x += dx;
            // Stops once the line just written lies more than a tenth of a cell beyond L. Example:
            // with L = 10, dx = 2 and enough points, lines are written at 0, 2, …, 10 (six lines);
            // after the sixth, x = 12 > 10.2 and the loop ends.
            if (x > L + dx / 10) break;
        }
        // The next pipe starts 0.0001 × dx beyond this pipe's last line.
        s = s - dx + 0.0001 * dx;
    }
    // Only reached when every pipe has been written; an exception on the way leaves the old file
    // in place.
    out.commit();
}

} // namespace corvane::reports
