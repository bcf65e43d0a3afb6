/*
 * Sorts the pipe cells of the last results into intervals of four quantities: dissolved sulfide,
 * H2S in the gas, surface corrosion rate, and corrosion as a share of wall thickness. It sums the
 * length each interval covers and totals the gas given off and taken in at the nodes. Each
 * IntervalTable holds three columns per interval (lower bound, upper bound, summed length);
 * presets fill the bounds, and findPipeLengths fills the lengths and the release totals. The rest
 * turns a LengthStatistics into labels, grid cells, a tab-separated text whose bounds
 * boundsFromLengthData reads back, and the header and data lines of a batch output. Corrosion
 * bounds stay in the unit chosen by unitNoPipedim and are converted to mm/year only when compared.
 */
#include "automation/LengthStatistics.h"

#include <algorithm>
#include <cmath>

#include "base/Cp1252.h"
#include "base/Numbers.h"
#include "base/TextLines.h"
#include "engine/quality/ResultsCheck.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ParameterDraws.h"
#include "project/InputText.h"

namespace corvane::automation {

// Indices 0..3 follow the order of the tables in the text files; any other index falls to the
// wall-loss table.
IntervalTable& LengthStatistics::table(int i) {
    switch (i) {
    case 0: return SulfideIntervals;
    case 1: return H2SIntervals;
    case 2: return CorrosionIntervals;
    default: return WallLossIntervals;
    }
}

// The const overload reuses the non-const switch and modifies nothing.
const IntervalTable& LengthStatistics::table(int i) const { return const_cast<LengthStatistics*>(this)->table(i); }

namespace {

// A preset's bounds of one table: `rows` intervals from the first.
struct PresetColumn {
    // The number of leading intervals written; intervals beyond it keep what the table held.
    int rows;
    std::array<double, 10> lower;
    std::array<double, 10> upper;
};

// Writes only the bound columns 0 and 1, each times `scale`; the length column 2 is left as it
// was.
void applyPreset(IntervalTable& table, const PresetColumn& column, double scale = 1.0) {
    for (int i = 0; i < column.rows; ++i) {
        table[0][static_cast<std::size_t>(i)] = column.lower[static_cast<std::size_t>(i)] * scale;
        table[1][static_cast<std::size_t>(i)] = column.upper[static_cast<std::size_t>(i)] * scale;
    }
}

// The corrosion-rate bounds in millimetres per year, and as written in inches.
constexpr std::array<double, 10> kCorrosionLowerMm = {0.05, 0.1, 0.2, 0.4, 0.6, 0.8, 1, 1.5, 2, 5};
// The mm bounds divided by 25.4, e.g. 0.05 / 25.4 = 0.001968505 and 1 / 25.4 = 0.0393701.
constexpr std::array<double, 10> kCorrosionLowerIn = {0.001968505, 0.00393701, 0.00787402, 0.01574804,
                                                      0.02362206,  0.03149608, 0.0393701,  0.05905515,
                                                      0.0787402,   0.1968505};

// Ten equal upper bounds, used as the common cap of the accumulative presets.
constexpr std::array<double, 10> filled(double v) { return {v, v, v, v, v, v, v, v, v, v}; }

// In the accumulative presets every interval runs from its lower bound to a common cap, so the
// intervals nest and a cell counts in each one whose lower bound it reaches: a sulfide of 3 mg-S/L
// adds its length to the rows starting at 0.1, 0.5, 1 and 2.
const PresetColumn kAccSulfide{6, {0.1, 0.5, 1, 2, 5, 10}, filled(1000)};
const PresetColumn kAccH2S{6, {0.1, 1, 5, 10, 25, 100}, filled(10000)};
const PresetColumn kAccCorrosionMm{10, kCorrosionLowerMm, filled(10)};
const PresetColumn kAccCorrosionIn{10, kCorrosionLowerIn, filled(0.393701)};
const PresetColumn kAccWall{10, {0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 6, 10}, filled(100)};

// The incremental presets chain each upper bound to the next lower bound, so a value falls in at
// most one of the listed rows.
const PresetColumn kIncSulfide{6, {0.1, 0.5, 1, 2, 5, 10}, {0.5, 1, 2, 5, 10, 1000}};
const PresetColumn kIncH2S{6, {0.1, 1, 5, 10, 25, 100}, {1, 5, 10, 25, 100, 100000}};
const PresetColumn kIncCorrosionMm{10, kCorrosionLowerMm, {0.1, 0.2, 0.4, 0.6, 0.8, 1, 1.5, 2, 5, 100}};
const PresetColumn kIncCorrosionIn{10,
                                   kCorrosionLowerIn,
                                   {0.00393701, 0.00787402, 0.01574804, 0.02362206, 0.03149608, 0.0393701,
                                    0.05905515, 0.0787402, 0.1968505, 3.93701}};
const PresetColumn kIncWall{10, {0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 6, 10}, {1, 1.5, 2, 2.5, 3, 3.5, 4, 6, 10, 100}};

constexpr double kMmPerInch = 25.4;
constexpr double kMmPerFoot = 304.8;

// Unit 2 takes the inch table as written, unit 3 scales the mm table by 1/304.8 into feet, and any
// other unit keeps mm; corrosionBoundToMm reverses this before values are compared.
void applyCorrosionPreset(IntervalTable& table, std::uint8_t unit, const PresetColumn& mm, const PresetColumn& in) {
    if (unit == 2)
        applyPreset(table, in);
    else if (unit == 3)
        applyPreset(table, mm, 1.0 / kMmPerFoot);
    else
        applyPreset(table, mm);
}

// With sep ',' both "1,5" and "1.5" read as 1.5.
bool parseCell(const std::string& text, char sep, double& out) {
    return base::parseNumber(text, sep, out) || (sep != '.' && base::parseNumber(text, '.', out));
}

// lengthDataText writes these titles and boundsFromLengthData requires them exactly, so the two
// must change together.
constexpr const char* kTableTitles[4] = {"Sulfide in the water phase [mg-S/L]", "H2Sg in the gas phase [ppm]",
                                         "Concrete corrosion rates [mm/year]",
                                         "Concrete corrosion rates [percent/year]"};
constexpr const char* kRatioLine =
    "Assumed ratio between pipe width (or diamater) and concrete wall thickness: ";
// Same order as releaseValues and kGasDecimals.
constexpr const char* kGasTitles[7] = {"H2S gas [gH2S/d]",     "Methyl mercaptan gas [gCH4S/d]",
                                       "CO2 gas [gCO2/d]",     "NH3 gas [gNH3/d]",
                                       "Tracer gas [gTracer/d]", "Gas given off [m3/d]",
                                       "Gas taken in [m3/d]"};
constexpr int kGasDecimals[7] = {2, 2, 2, 2, 2, 0, 0};
constexpr const char* kCrLf = "\r\n";
constexpr const char* kInputTitles[5] = {"Temperature [°C]", "COD [mg/L]", "Flow [m3/s]",
                                                    "Flow/PE [m3/PE]", "pH [-]"};
constexpr int kInputDecimals[5] = {2, 1, 4, 4, 2};
// Decimals of the bounds in a batch line, one entry per table in table order.
constexpr int kBoundDecimals[4] = {2, 2, 4, 4};

std::array<double, 7> releaseValues(const GasReleases& r) {
    return {r.H2SRelease, r.MMRelease, r.CO2Release, r.NH3Release, r.TracerRelease, r.GasGivenOff, r.GasTakenIn};
}

} // namespace

// Zeros all three columns of every table, bounds and lengths alike.
void clearIntervals(LengthStatistics& stats) {
    for (int t = 0; t < kIntervalTableCount; ++t)
        for (auto& column : stats.table(t)) column.fill(0.0);
}

void setAccumulativeIntervals(LengthStatistics& stats, std::uint8_t unitNoPipedim) {
    applyPreset(stats.SulfideIntervals, kAccSulfide);
    applyPreset(stats.H2SIntervals, kAccH2S);
    applyCorrosionPreset(stats.CorrosionIntervals, unitNoPipedim, kAccCorrosionMm, kAccCorrosionIn);
    applyPreset(stats.WallLossIntervals, kAccWall);
}

void setIncrementalIntervals(LengthStatistics& stats, std::uint8_t unitNoPipedim) {
    applyPreset(stats.SulfideIntervals, kIncSulfide);
    applyPreset(stats.H2SIntervals, kIncH2S);
    applyCorrosionPreset(stats.CorrosionIntervals, unitNoPipedim, kIncCorrosionMm, kIncCorrosionIn);
    applyPreset(stats.WallLossIntervals, kIncWall);
}

std::string corrosionBoundUnit(std::uint8_t unitNoPipedim) {
    if (unitNoPipedim == 2) return "[in/year]";
    if (unitNoPipedim == 3) return "[ft/year]";
    return "[mm/year]";
}

double corrosionBoundToMm(std::uint8_t unitNoPipedim) {
    if (unitNoPipedim == 2) return kMmPerInch;
    if (unitNoPipedim == 3) return kMmPerFoot;
    return 1.0;
}

// Text that does not parse, or parses to a non-finite value, yields kDefaultWallRatio rather than
// an error.
double wallRatioFromText(const std::string& text, char localeSeparator) {
    double r = 0;
    if (parseCell(text, localeSeparator, r) && std::isfinite(r)) return r;
    return kDefaultWallRatio;
}

void findPipeLengths(LengthStatistics& stats, const LengthOptions& options) {
    // Lengths and totals are reset first so that a second call does not add to the first.
    for (int t = 0; t < kIntervalTableCount; ++t) stats.table(t)[2].fill(0.0);
    stats.gravityLength = 0;
    stats.forceMainLength = 0;
    const double toMm = corrosionBoundToMm(options.unitNoPipedim);
    // The bounds as compared: corrosion in mm/year, the share of wall as a fraction.
    IntervalTable corrosion = stats.CorrosionIntervals;
    // Copies keep the stored bounds in the user's unit and in percent: with unit 2 a bound of
    // 0.0393701 in/year compares as 1 mm/year, and a wall bound of 2 percent compares as 0.02.
    IntervalTable wall = stats.WallLossIntervals;
    for (int i = 0; i < kIntervalCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        corrosion[0][k] *= toMm;
        corrosion[1][k] *= toMm;
        wall[0][k] /= 100;
        wall[1][k] /= 100;
    }
    // Half-open test, lower <= v < upper: a value equal to an upper bound falls in the next
    // incremental interval, and NaN falls in none.
    const auto addIn = [](IntervalTable& sums, const IntervalTable& bounds, double v, double dx) {
        for (std::size_t i = 0; i < kIntervalCount; ++i)
            if (bounds[0][i] <= v && v < bounds[1][i]) sums[2][i] += dx;
    };
    // The smallest of the four sizes keeps every per-pipe lookup in range.
    const std::size_t pipes = std::min<std::size_t>(
        {static_cast<std::size_t>(model::ProjectSetupRecord.nPipes), model::PipeLayout.size(),
         model::GasWater.size(), model::PipeFlowPar.size()});
    // Without columns there is no dx; the function then returns with all lengths zero and the
    // releases not recomputed.
    if (model::PipeFlowPar.columns() == 0) return;
    for (std::size_t p = 0; p < pipes; ++p) {
        const auto& layout = model::PipeLayout[p];
        // The dx of column 0 is used as the cell length for the whole pipe.
        const double dx = model::PipeFlowPar[p][0].dx;
        if (!(dx > 0) || !std::isfinite(dx)) continue; // no cells to count
        // The wall thickness in mm from the diameter, or the width of a pipe
        // that is not circular; without either no share of wall is defined.
        const double section = layout.Di > 0 ? layout.Di : (layout.Width > 0 ? layout.Width : 0.0);
        // A Di of 0.5 with ratio 0.1 gives w = 50; a corrosion of 1.1 then gives 0.022, which
        // falls in the incremental wall row from 2 to 2.5 percent.
        const double w = section * options.wallRatio * 1000;
        const bool withWall = w > 0 && std::isfinite(w);
        const bool gravity = layout.PipeType == "G";
        const bool forceMain = layout.PipeType == "P";
        // Gravity pipes are always classified and force mains only on request; a pipe of any other
        // type counts in neither total nor any table.
        const bool classify = options.includeForceMains || gravity;
        const auto& row = model::GasWater[p];
        // The tenth of a step keeps a cell whose position k·dx lands just past Length by rounding;
        // with Length 100 and dx 10 the cells k = 0..10 are taken.
        const double end = layout.Length + dx / 10;
        for (std::size_t k = 0; k < row.size() && static_cast<double>(k) * dx <= end; ++k) {
            if (gravity) stats.gravityLength += dx;
            if (forceMain) stats.forceMainLength += dx;
            if (!classify) continue;
            const auto& cell = row[k];
            addIn(stats.SulfideIntervals, stats.SulfideIntervals, cell.SH2Sdisw, dx);
            // Scaled by 1,000,000 to compare with the ppm bounds of the H2S table.
            addIn(stats.H2SIntervals, stats.H2SIntervals, static_cast<double>(cell.pH2Sg) * 1000000, dx);
            addIn(stats.CorrosionIntervals, corrosion, cell.SurfaceCorrosion, dx);
            // A pipe with neither diameter nor width is left out of the wall table only, so that
            // table's lengths can sum to less than the others.
            if (withWall) addIn(stats.WallLossIntervals, wall, cell.SurfaceCorrosion / w, dx);
        }
    }
    // The releases use model::T and the parameter set's tracer molar weight.
    stats.releases = sumGasReleases(model::T, model::ParSetRecord.TracerMolarWeight);
}

bool findPipeLengthsChecked(LengthStatistics& stats, const LengthOptions& options, base::MessageSink& sink) {
    // Without results nothing is reset, and stats keep their earlier lengths.
    if (!engine::resultsAvailable()) {
        sink.error(kNoResultsMessage);
        return false;
    }
    findPipeLengths(stats, options);
    return true;
}

GasReleases sumGasReleases(double T, double tracerMolarWeight) {
    GasReleases r;
    const std::size_t nodes = std::min<std::size_t>(
        static_cast<std::size_t>(model::ProjectSetupRecord.nNodes), model::NodeVaried.size());
    if (model::NodeVaried.columns() == 0) return r;
    for (std::size_t n = 0; n < nodes; ++n) {
        const auto& v = model::NodeVaried[n][0];
        // A negative QgIntake is gas leaving at the node: each gas adds the outflow times its
        // partial pressure, while a zero or positive intake adds only to GasTakenIn; only column 0
        // of NodeVaried is read.
        if (v.QgIntake < 0) {
            r.H2SRelease += -v.QgIntake * v.pH2Sg;
            r.MMRelease += -v.QgIntake * v.pMMg;
            r.CO2Release += -v.QgIntake * v.pCO2g;
            r.NH3Release += -v.QgIntake * v.pNH3g;
            r.TracerRelease += -v.QgIntake * v.pTracerg;
            r.GasGivenOff += -v.QgIntake;
        } else {
            r.GasTakenIn += v.QgIntake;
        }
    }
    // m3/s of gas to mol/s by the ideal gas law, then g/d.
    const double molPerM3 = 1 / ((T + 273.15) * 8.20576e-5);
    // As the tracer line shows, each factor is a molar mass in g/mol times 86400 s/day, e.g.
    // 2944512 = 34.08 × 86400.
    r.H2SRelease *= molPerM3 * 2944512;
    r.MMRelease *= molPerM3 * 4156704;
    r.CO2Release *= molPerM3 * 3802464;
    r.NH3Release *= molPerM3 * 1471478.4;
    r.TracerRelease *= molPerM3 * tracerMolarWeight * 86400;
    // The two gas volumes stay in m3 and only change from per second to per day.
    r.GasGivenOff *= 86400;
    r.GasTakenIn *= 86400;
    return r;
}

LengthLabels lengthLabels(const LengthStatistics& stats, char sep) {
    LengthLabels l;
    // Lengths are rounded to whole metres.
    const auto m = [&](double v) { return base::formatFixed(v, 0, sep) + " m"; };
    l.total = "The total length of pipe: " + m(stats.gravityLength + stats.forceMainLength);
    l.gravity = "Hereof gravity:    " + m(stats.gravityLength);
    l.forceMain = "Hereof force main: " + m(stats.forceMainLength);
    const auto& r = stats.releases;
    // Gas masses get two decimals and volumes none, as in lengthDataText.
    l.gases = {"H2S gas: " + base::formatFixed(r.H2SRelease, 2, sep) + " gH2S/day",
               "Methyl mercaptan gas: " + base::formatFixed(r.MMRelease, 2, sep) + " gCH4S/day",
               "CO2 gas: " + base::formatFixed(r.CO2Release, 2, sep) + " gCO2/day",
               "NH3 gas: " + base::formatFixed(r.NH3Release, 2, sep) + " gNH3/day",
               "Tracer gas: " + base::formatFixed(r.TracerRelease, 2, sep) + " gTracer/day",
               "Gas given off: " + base::formatFixed(r.GasGivenOff, 0, sep) + " m3/day",
               "Gas taken in: " + base::formatFixed(r.GasTakenIn, 0, sep) + " m3/day"};
    return l;
}

IntervalCells intervalCells(const IntervalTable& table, bool lengthsShown, char sep) {
    IntervalCells cells;
    for (std::size_t i = 0; i < kIntervalCount; ++i) {
        // Bounds are shown in general form; lengths are whole metres when lengthsShown is set,
        // otherwise empty.
        cells[i][0] = base::formatG(table[0][i], 12, 0, sep);
        cells[i][1] = base::formatG(table[1][i], 12, 0, sep);
        cells[i][2] = lengthsShown ? base::formatFixed(table[2][i], 0, sep) : std::string();
    }
    return cells;
}

// Reads lower then upper bound of each row; on the first cell that does not parse it returns false
// with that cell's text in badCell, and the rows before it have already been stored in `table`.
bool readIntervalBounds(IntervalTable& table, const IntervalCells& cells, char sep, std::string& badCell) {
    for (std::size_t i = 0; i < kIntervalCount; ++i)
        for (std::size_t c = 0; c < 2; ++c) {
            double v = 0;
            if (!parseCell(cells[i][c], sep, v)) {
                badCell = cells[i][c];
                return false;
            }
            table[c][i] = v;
        }
    return true;
}

std::string lengthDataText(const std::array<IntervalCells, 4>& cells, const std::string& ratioText,
                           const GasReleases& releases, char sep) {
    std::string out;
    // Every row holds three cells (lower, upper, length), each followed by a tab before CR LF.
    const auto rows = [&](const IntervalCells& grid) {
        for (const auto& row : grid) out += row[0] + '\t' + row[1] + '\t' + row[2] + '\t' + kCrLf;
    };
    for (int t = 0; t < 3; ++t) {
        out += std::string(kTableTitles[t]) + kCrLf;
        rows(cells[static_cast<std::size_t>(t)]);
        out += kCrLf;
    }
    out += std::string(kTableTitles[3]) + kCrLf;
    out += kRatioLine + ratioText + kCrLf;
    rows(cells[3]);
    out += kCrLf;
    out += std::string("Gas releases") + kCrLf;
    const auto values = releaseValues(releases);
    for (int g = 0; g < 7; ++g)
        out += std::string(kGasTitles[g]) + '\t' + base::formatFixed(values[static_cast<std::size_t>(g)],
                                                                      kGasDecimals[g], sep) + kCrLf;
    return out;
}

std::string boundsFromLengthData(const std::string& text, const std::string& fileName, LengthStatistics& stats,
                                 char sep) {
    // Read as every text file is read: UTF-8 (a byte-order mark dropped), or
    // Windows-1252 when the bytes are no UTF-8.
    const std::vector<std::string> lines = base::splitTextLines(base::decodeTextFile(text));
    // Title line of each table, and the first of its ten interval lines.
    constexpr std::size_t kTitleLine[4] = {0, 12, 24, 36};
    constexpr std::size_t kFirstRow[4] = {1, 13, 25, 38};
    // Parsing into a copy means a file that fails anywhere leaves stats untouched; on success all
    // four tables' bounds are replaced and an empty string is returned, while the length cells and
    // the ratio line are not read.
    LengthStatistics read = stats;
    for (int t = 0; t < 4; ++t) {
        const std::size_t title = kTitleLine[t];
        if (lines.size() <= kFirstRow[t] + 9 || lines[title] != kTableTitles[t])
            return fileName + ", line " + std::to_string(title + 1) + ": \"" + kTableTitles[t] + "\" expected";
        for (std::size_t i = 0; i < kIntervalCount; ++i) {
            const std::size_t n = kFirstRow[t] + i;
            const std::string& line = lines[n];
            const std::size_t tab1 = line.find('\t');
            // The upper bound must be followed by a tab, as lengthDataText writes after every
            // cell.
            const std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
            double lower = 0, upper = 0;
            if (tab2 == std::string::npos)
                return fileName + ", line " + std::to_string(n + 1) + ": two interval bounds expected";
            const std::string lowerCell = line.substr(0, tab1), upperCell = line.substr(tab1 + 1, tab2 - tab1 - 1);
            // A bound of the form of a number beyond the range of a double
            // (with either separator a cell is read with).
            for (const std::string* cell : {&lowerCell, &upperCell}) {
                // A cell out of range under either separator is refused; the message uses the
                // separator under which it was out of range, preferring the locale's.
                const char point = project::numberOutOfRange(*cell, sep) ? sep : '.';
                if (project::numberOutOfRange(*cell, point))
                    return fileName + ", line " + std::to_string(n + 1) + ": the interval bound \"" + *cell + "\" " +
                           std::string(project::refusedNumberWords(*cell, point));
            }
            // Here a cell that fails to parse, for instance an empty one, gets the same message as
            // a missing tab.
            if (!parseCell(lowerCell, sep, lower) || !parseCell(upperCell, sep, upper))
                return fileName + ", line " + std::to_string(n + 1) + ": two interval bounds expected";
            read.table(t)[0][i] = lower;
            read.table(t)[1][i] = upper;
        }
    }
    stats = read;
    return {};
}

std::string batchHeaderLine(const std::vector<std::string>& batchPipeNames) {
    // The two leading tabs cover batchLine's input title and value cells; each interval heading
    // starts with a tab because batchLine puts the table title before the bounds.
    std::string out = "\t\t";
    for (int t = 0; t < kIntervalTableCount; ++t) {
        for (int i = 0; i < kIntervalCount; ++i) out += "\tLow\tHigh\tLength";
        // Steps past the next table's title cell; after the last table it leaves the gas title
        // cell at the start of the release block.
        out += '\t';
    }
    // Every pipe heading stands above the first of its five cells.
    out += "Gas releases" + std::string(14, '\t');
    for (const auto& name : batchPipeNames)
        out += name + "\tDissolved sulfide\tH2S-Gas\tMethyl Mercaptan ww\tMethyl Mercaptan gas\t";
    out += kCrLf;
    return out;
}

std::string batchLine(const LengthStatistics& stats, const BatchInputCell& input, const std::vector<int>& BatchPipes,
                      char sep) {
    std::string out;
    // Reserved once, since a line runs to over a hundred cells.
    out.reserve(4096);
    // A BatchVariable above 4 uses entry 4 for both its title and its decimals.
    const int v = std::min<int>(input.BatchVariable, 4);
    out += kInputTitles[v];
    out += '\t';
    base::appendF(out, input.value, 15, kInputDecimals[v], sep);
    out += '\t';
    for (int t = 0; t < kIntervalTableCount; ++t) {
        out += kTableTitles[t];
        out += '\t';
        const auto& table = stats.table(t);
        for (std::size_t i = 0; i < kIntervalCount; ++i) {
            base::appendF(out, table[0][i], 15, kBoundDecimals[t], sep);
            out += '\t';
            base::appendF(out, table[1][i], 15, kBoundDecimals[t], sep);
            out += '\t';
            base::appendF(out, table[2][i], 15, 0, sep);
            out += '\t';
        }
    }
    const auto values = releaseValues(stats.releases);
    for (int g = 0; g < 7; ++g) {
        out += kGasTitles[g];
        out += '\t';
        base::appendF(out, values[static_cast<std::size_t>(g)], 15, kGasDecimals[g], sep);
        out += '\t';
    }
    // Each pipe takes five cells, the first empty, under its name in batchHeaderLine; values come
    // from column 0 of GasWater, the pipe's first cell.
    for (const int p : BatchPipes) {
        out += '\t';
        if (p < 0 || static_cast<std::size_t>(p) >= model::GasWater.size() ||
            model::GasWater[static_cast<std::size_t>(p)].empty()) {
            out += "\t\t\t\t"; // a pipe without a profile: its cells stay empty
            continue;
        }
        const auto& cell = model::GasWater[static_cast<std::size_t>(p)][0];
        base::appendF(out, cell.SH2Sdisw, 15, 3, sep);
        out += '\t';
        // Partial pressures are scaled by 1,000,000 to ppm, as in the H2S table.
        base::appendF(out, static_cast<double>(cell.pH2Sg) * 1000000, 15, 2, sep);
        out += '\t';
        base::appendF(out, cell.SMM, 15, 3, sep);
        out += '\t';
        base::appendF(out, static_cast<double>(cell.pMMg) * 1000000, 15, 2, sep);
        out += '\t';
    }
    out += kCrLf;
    return out;
}

} // namespace corvane::automation
