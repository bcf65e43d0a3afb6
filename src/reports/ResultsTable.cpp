/*
 * Writes the run's results as a delimited text table: a pipe part with one row per pipe whose
 * CalcDone is set and, when any node column is chosen, a node part after a blank line.
 * OutputFlags, indexed by a column's flag, picks the columns; OutputAtDownstream picks whether
 * location-bound values come from the pipe's downstream or upstream state. WriteResultsTable
 * builds a Layout of separators, step count, step times and chosen columns, then passes it and one
 * reused row buffer to the title, pipe-row and node writers in that order, all through one
 * AtomicFileWriter committed last. Each time column gets an Average cell and, with two or more
 * steps, one cell per step.
 */
#include "reports/ResultsTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "engine/quality/ResultsCheck.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"

namespace corvane::reports {

// Indexed by column flag; entry 0 is no column but picks the cell separator (tab when set, ';'
// otherwise).
std::array<bool, kOutputFlagCount> OutputFlags{};
// When set, titles that have a downstream form use it and location-bound values are read from
// VarParEnd instead of VarParCstartPlot, for every pipe.
bool OutputAtDownstream = false;

// Flags 1 to 65 except 14; for example 14 and 66 give false, 1 and 65 give true.
bool hasOutputBox(int element) { return element >= 1 && element <= 65 && element != 14; }

NoResultsError::NoResultsError()
    : std::runtime_error("There are no results of the loaded project to write. Run the project first.") {}

namespace {

using model::VarParCstartPlotType;
using model::VarParEndType;

// ---- Number formats ---------------------------------------------------------------

struct Format {
    bool general; // G(p, e) instead of F(p, d)
    int p;
    // The second number of either form: decimals for F, e for G.
    int d;
};
constexpr Format F(int p, int d) { return {false, p, d}; }
constexpr Format G(int p, int e) { return {true, p, e}; }

// Only `f` chooses between base::appendG and base::appendF; `sep` is the decimal separator, not
// the cell separator.
void appendNumber(std::string& row, double v, Format f, char sep) {
    if (f.general)
        base::appendG(row, v, f.p, f.d, sep);
    else
        base::appendF(row, v, f.p, f.d, sep);
}

// ---- The pipe columns -------------------------------------------------------------

struct StaticColumn {
    // The OutputFlags index that chooses this column.
    int flag;
    std::array<const char*, 3> titles; // one per cell; nullptr after the last
};

// The order here, not the flag order, is the order of the columns in the file.
constexpr StaticColumn kStaticColumns[] = {
    {15, {"Upstream node ID", "Upstream node X", "Upstream node Y"}},
    {16, {"Downstream node ID", "Downstream node X", "Downstream node Y"}},
    {56, {"Conduit material", nullptr, nullptr}},
    {17, {"Conduit length", nullptr, nullptr}},
    {7, {"Pipe height [m]", nullptr, nullptr}},
    {22, {"Pipe width [m]", nullptr, nullptr}},
    {20, {"Drop height at the downstream end of the pipe [m]", nullptr, nullptr}},
    {9, {"Is the pipe the end of a separate pipe-system?", nullptr, nullptr}},
    {10, {"Is the pipe diverging at the upstream node?", nullptr, nullptr}},
    {11, {"Does the pipe have zero or negative slope?", nullptr, nullptr}},
};

// Counts titles up to the first nullptr only when the nullptrs are trailing, as in every entry of
// kStaticColumns; writePipeTitles uses this count to pad the second title row.
std::size_t cellCount(const StaticColumn& c) {
    return static_cast<std::size_t>(std::count_if(c.titles.begin(), c.titles.end(), [](const char* t) { return t; }));
}

void appendYesNo(std::string& row, bool yes) { row += yes ? "Yes" : "No"; }

// Must write exactly cellCount cells for the flag, joined by `cellSep`, so the row stays aligned
// with the titles; a flag outside the table writes nothing.
void appendStaticCells(std::string& row, int flag, const model::PipeLayoutType& p, char sep, char cellSep) {
    switch (flag) {
    case 15:
        row += p.UpNodeName.utf8();
        row += cellSep;
        appendNumber(row, p.UpX, F(12, 1), sep);
        row += cellSep;
        appendNumber(row, p.UpY, F(12, 1), sep);
        break;
    case 16:
        row += p.DwNodeName.utf8();
        row += cellSep;
        appendNumber(row, p.DwX, F(12, 1), sep);
        row += cellSep;
        appendNumber(row, p.DwY, F(12, 1), sep);
        break;
    case 56: row += p.PipeMaterial.utf8(); break;
    case 17: appendNumber(row, p.Length, F(12, 1), sep); break;
    case 7: appendNumber(row, p.Height, F(10, 3), sep); break;
    case 22: appendNumber(row, p.Width, F(10, 3), sep); break;
    case 20: appendNumber(row, p.HDownDrop, F(10, 2), sep); break;
    case 9: appendYesNo(row, p.IsEndPipe); break;
    case 10: appendYesNo(row, p.IsDivider); break;
    // Yes when Slope <= 0, so a slope of exactly 0 also counts.
    case 11: appendYesNo(row, p.Slope <= 0); break;
    default: break;
    }
}

// Where the step value of a time-varying column comes from.
enum class Source : std::uint8_t {
    Flow,          // Qw
    FillRatio,     // Qw / Qfull, only when Qfull > 0
    Velocity,      // mean water velocity
    Depth,         // mean water depth
    Shear,         // wall shear
    GasVelocity,   // mean air velocity
    GasFlow,       // Qg
    Quality,       // one state field at the chosen location
    TotalSulfide,  // SH2Sdisw + XFeS at the location; mean: mean of 1 + mean of 48
    Cod,           // the twelve COD fractions at the location
    Temperature,   // the stored temperature parameter, no mean
    CorrosionMax,  // when the pipe is corrodible, else 0
    CorrosionMean, // when the pipe is corrodible, else 0
    Z,
};

struct TimeColumn {
    // The OutputFlags index that chooses this column.
    int flag;
    const char* title;     // without a location, or at the upstream node
    const char* titleDown; // at the downstream node; nullptr for a column without location
    Source source;
    // Used only by Source::Quality: the same-named field of the inlet and outlet state, picked by
    // OutputAtDownstream.
    double VarParCstartPlotType::*inlet;
    double VarParEndType::*outlet;
    double factor; // applied when writing, to step and mean cells
    // Step cells and the Average cell may differ; for example flag 48 writes steps with 2 decimals
    // and its mean with 1.
    Format step;
    Format mean;
};

// Fills both `inlet` and `outlet` with the field of the same name, so one table entry serves
// either location.
#define CV_FIELD(name) &VarParCstartPlotType::name, &VarParEndType::name

// Row order here is the column order in the file; every entry's mean is computed for each pipe
// even when its flag is off, because the total-sulfide mean reads the means of flags 1 and 48.
constexpr TimeColumn kTimeColumns[] = {
    {5, "Flow in the pipe [L/s]", nullptr, Source::Flow, nullptr, nullptr, 1000, F(10, 2), F(10, 2)},
    {6, "Fraction of flow capacity in use (Qw/Qfull) [-]", nullptr, Source::FillRatio, nullptr, nullptr, 1, F(10, 4),
     F(10, 4)},
    {25, "Water velocity in the pipe [m/s]", nullptr, Source::Velocity, nullptr, nullptr, 1, F(10, 4), F(10, 4)},
    {19, "Water depth [m]", nullptr, Source::Depth, nullptr, nullptr, 1, F(10, 3), F(10, 3)},
    {8, "Bottom shear stress of gravity pipes (thau) [N/m2]", nullptr, Source::Shear, nullptr, nullptr, 1, F(10, 2),
     F(10, 2)},
    {26, "Gas velocity in the pipe [m/s]", nullptr, Source::GasVelocity, nullptr, nullptr, 1, F(10, 5), F(10, 5)},
    {27, "Gas flow in the pipe [L/s]", nullptr, Source::GasFlow, nullptr, nullptr, 1000, F(10, 5), F(10, 5)},
    {1, "Dissolved sulfide in the wastewater at upstream node [mg-S/L]",
     "Dissolved sulfide in the wastewater at downstream node [mg-S/L]", Source::Quality, CV_FIELD(SH2Sdisw), 1,
     F(10, 2), F(10, 2)},
    {23, "Total sulfide in the wastewater at upstream node [mg-S/L]",
     "Total sulfide in the wastewater at downstream node [mg-S/L]", Source::TotalSulfide, nullptr, nullptr, 1,
     F(10, 2), F(10, 2)},
    {2, "H2S gas in the sewer air at upstream node [ppm]", "H2S gas in the sewer air at downstream node [ppm]",
     Source::Quality, CV_FIELD(pH2Sg), 1e6, F(10, 2), F(10, 2)},
    {24, "Total COD at upstream node [mg/L]", "Total COD at downstream node [mg/L]", Source::Cod, nullptr, nullptr, 1,
     F(10, 2), F(10, 1)},
    {28, "Dissolved oxygen in the wastewater at upstream node [mg/L]",
     "Dissolved oxygen in the wastewater at downstream node [mg/L]", Source::Quality, CV_FIELD(SO), 1, F(10, 2),
     F(10, 2)},
    {29, "Nitrate in the wastewater at upstream node [mg-N/L]", "Nitrate in the wastewater at downstream node [mg-N/L]",
     Source::Quality, CV_FIELD(SNO3), 1, F(10, 2), F(10, 2)},
    {30, "Nitrite in the wastewater at upstream node [mg-N/L]", "Nitrite in the wastewater at downstream node [mg-N/L]",
     Source::Quality, CV_FIELD(SNO2), 1, F(10, 2), F(10, 2)},
    {31, "Ferrous Hydroxide in the wastewater at upstream node [mg-Fe/L]",
     "Ferrous Hydroxide in the wastewater at downstream node [mg-Fe/L]", Source::Quality, CV_FIELD(XFeOH2), 1,
     F(10, 2), F(10, 2)},
    {32, "Total methyl mercaptane in the wastewater at upstream node [mg-MM/L]",
     "Total methyl mercaptane in the wastewater at downstream node [mg-MM/L]", Source::Quality, CV_FIELD(SMM), 1,
     F(10, 3), F(10, 3)},
    {33, "Methyl mercaptane in the sewer air at upstream node [ppm]",
     "Methyl mercaptane in the sewer air at downstream node [ppm]", Source::Quality, CV_FIELD(pMMg), 1e6, F(10, 3),
     F(10, 3)},
    {34, "Sulfate in the wastewater at upstream node [mg-S/L]", "Sulfate in the wastewater at downstream node [mg-S/L]",
     Source::Quality, CV_FIELD(SSO4), 1, F(10, 2), F(10, 2)},
    {35, "Total carbonate in the wastewater at upstream node [mol/L]",
     "Total carbonate in the wastewater at downstream node [mol/L]", Source::Quality, CV_FIELD(HnCO2tot), 1, F(10, 6),
     F(10, 6)},
    {36, "Total ammonia+ammonium in the wastewater at upstream node [mol/L]",
     "Total ammonia+ammonium in the wastewater at downstream node [mol/L]", Source::Quality, CV_FIELD(HnNH3tot), 1,
     F(10, 6), F(10, 6)},
    {37, "Total amines in the wastewater at upstream node [mol/L] (assuming 1 charge per amine)",
     "Total amines in the wastewater at downstream node [mol/L] (assuming 1 charge per amine)", Source::Quality,
     CV_FIELD(HnAmitot), 1, F(10, 6), F(10, 6)},
    {38, "Total phosphate in the wastewater at upstream node [mol/L]",
     "Total phosphate in the wastewater at downstream node [mol/L]", Source::Quality, CV_FIELD(HnPO4tot), 1, F(10, 6),
     F(10, 6)},
    {39, "pH of the wastewater at upstream node [-]", "pH of the wastewater at downstream node [-]", Source::Quality,
     CV_FIELD(pH), 1, F(10, 2), F(10, 2)},
    {40, "CO2 in the sewer air at upstream node [ppm]", "CO2 in the sewer air at downstream node [ppm]",
     Source::Quality, CV_FIELD(pCO2g), 1e6, F(10, 1), F(10, 1)},
    {41, "Heterotrophic biomass (XH) in water at upstream node [mg COD/L]",
     "Heterotrophic biomass (XH) in water at downstream node [mg COD/L]", Source::Quality, CV_FIELD(XHw), 1, F(10, 1),
     F(10, 1)},
    {42, "Sulfide forming biomass (XHsulf) in water at upstream node [mg COD/L]",
     "Sulfide forming biomass (XHsulf) in water at downstream node [mg COD/L]", Source::Quality, CV_FIELD(XHsulf), 1,
     F(10, 1), F(10, 1)},
    {61, "Fermenting biomass at upstream node [ppm]", "Fermenting biomass at Downstream node [ppm]", Source::Quality,
     CV_FIELD(XHferm), 1, F(10, 1), F(10, 1)},
    {62, "Methanogens at upstream node [ppm]", "Methanogens at Downstream node [ppm]", Source::Quality, CV_FIELD(XMA),
     1, F(10, 1), F(10, 1)},
    {63, "Hydrogenotrophic methanogens (XMH) in water at upstream node [mg COD/L]",
     "Hydrogenotrophic methanogens (XMH) in water at downstream node [mg COD/L]", Source::Quality, CV_FIELD(XMH), 1,
     F(10, 1), F(10, 1)},
    {64, "Hydrogen (SH2) in water at upstream node [mg COD/L]", "Hydrogen (SH2) in water at downstream node [mg COD/L]",
     Source::Quality, CV_FIELD(SH2), 1, F(10, 1), F(10, 1)},
    {43, "Fermentable substrates (SF) in water at upstream node [mg COD/L]",
     "Fermentable substrates (SF) in water at downstream node [mg COD/L]", Source::Quality, CV_FIELD(SF), 1, F(10, 1),
     F(10, 1)},
    {44, "Fermentation products (SA) in water at upstream node [mg COD/L]",
     "Fermentation products (SA) in water at downstream node [mg COD/L]", Source::Quality, CV_FIELD(SA), 1, F(10, 1),
     F(10, 1)},
    {45, "Hydrolysable substrate, fast (XSfast) in water at upstream node [mg COD/L]",
     "Hydrolysable substrate, fast (XSfast) in water at downstream node [mg COD/L]", Source::Quality, CV_FIELD(XSf), 1,
     F(10, 1), F(10, 1)},
    {46, "Hydrolysable substrate, medium (XSmed) in water at upstream node [mg COD/L]",
     "Hydrolysable substrate, medium (XSmed) in water at downstream node [mg COD/L]", Source::Quality, CV_FIELD(XSm),
     1, F(10, 1), F(10, 1)},
    {47, "Hydrolysable substrate, slow (XSslow) in water at upstream node [mg COD/L]",
     "Hydrolysable substrate, slow (XSslow) in water at downstream node [mg COD/L]", Source::Quality, CV_FIELD(XSs), 1,
     F(10, 1), F(10, 1)},
    {50, "Inert particulate COD (XSinert) in water at upstream node [mg COD/L]",
     "Inert particulate COD (XSinert) in water at downstream node [mg COD/L]", Source::Quality, CV_FIELD(XSi), 1,
     F(10, 1), F(10, 1)},
    {48, "Iron sulfide in water at upstream node [mg S/L]", "Iron sulfide in water at downstream node [mg S/L]",
     Source::Quality, CV_FIELD(XFeS), 1, F(10, 2), F(10, 1)},
    {49, "Water temperature at upstream node [°C]", "Water temperature at downstream node [°C]", Source::Temperature,
     nullptr, nullptr, 1, F(10, 1), F(10, 1)},
    {55, "Tracer in water at upstream node [mg/L]", "Tracer in water at downstream node [mg/L]", Source::Quality,
     CV_FIELD(STracer), 1, G(10, 3), G(10, 3)},
    {57, "Tracer in air at upstream node [ppm]", "Tracer in air at downstream node [ppm]", Source::Quality,
     CV_FIELD(pTracerg), 1e6, G(10, 3), G(10, 3)},
    {58, "Ferric Hydroxide in the wastewater at upstream node [mg-Fe/L]",
     "Ferric Hydroxide in the wastewater at Downstream node [mg-Fe/L]", Source::Quality, CV_FIELD(XFeOH3), 1, G(10, 2),
     G(10, 3)},
    {59, "Methane in the wastewater at upstream node [mgCH4/L]", "Methane in the wastewater at Downstream node [mgCH4/L]",
     Source::Quality, CV_FIELD(SCH4), 1, G(10, 3), G(10, 3)},
    {60, "Methane in the sewer air at upstream node [ppm]", "Methane in the sewer air at Downstream node [ppm]",
     Source::Quality, CV_FIELD(pCH4g), 1e6, G(10, 1), G(10, 3)},
    {13, "Maximum corrosion rate in the pipe [mm/year]", nullptr, Source::CorrosionMax, nullptr, nullptr, 1, F(15, 6),
     F(15, 6)},
    {21, "Average corrosion rate in the pipe [mm/year]", nullptr, Source::CorrosionMean, nullptr, nullptr, 1, F(15, 6),
     F(15, 6)},
    {12, "Z-value from Z-formula", nullptr, Source::Z, nullptr, nullptr, 1, F(10, 0), F(10, 0)},
};

#undef CV_FIELD

constexpr std::size_t kTimeColumnCount = std::size(kTimeColumns);

// Linear search by flag; returns kTimeColumnCount when no entry has it. Being constexpr, it lets
// the static_assert below check the table at compile time.
constexpr std::size_t columnOfFlag(int flag) {
    for (std::size_t c = 0; c < kTimeColumnCount; ++c)
        if (kTimeColumns[c].flag == flag) return c;
    return kTimeColumnCount;
}
constexpr std::size_t kDissolvedSulfideColumn = columnOfFlag(1);
constexpr std::size_t kIronSulfideColumn = columnOfFlag(48);
// Stops the build if flag 1 or 48 is taken out of kTimeColumns, since the total-sulfide mean
// indexes their means.
static_assert(kDissolvedSulfideColumn < kTimeColumnCount && kIronSulfideColumn < kTimeColumnCount);

// Works on either state type because both have these twelve fields; the Cod column writes this
// sum.
double codOf(const auto& s) {
    return s.XHw + s.XHsulf + s.XHferm + s.XMA + s.XMH + s.SF + s.SA + s.SH2 + s.XSf + s.XSm + s.XSs + s.XSi;
}

// What one pipe's step values are read from.
struct PipeStep {
    const model::PipeLayoutType& pipe;
    std::size_t i;
    std::size_t j;
    bool downstream;
    double storedT; // the stored temperature parameter
    float z;        // the step's Z value
};

// The step value of a column before its unit factor; false when the column
// adds nothing to its mean at this step (the fill ratio without a capacity).
bool stepValue(const TimeColumn& c, const PipeStep& s, double& v) {
    const std::size_t i = s.i, j = s.j;
    switch (c.source) {
    case Source::Flow: v = model::WaterHydraulics[i][j].Qw; return true;
    case Source::FillRatio:
        // The negated test also sends a NaN capacity here. Qfull belongs to the pipe, so either
        // all its steps count or none do, and with none the mean stays 0.
        if (!(s.pipe.Qfull > 0)) {
            v = 0;
            return false;
        }
        v = model::WaterHydraulics[i][j].Qw / s.pipe.Qfull;
        return true;
    case Source::Velocity: v = model::StepVwMean[i][j]; return true;
    case Source::Depth: v = model::StepDepthMean[i][j]; return true;
    case Source::Shear: v = model::WallShear[i][j]; return true;
    case Source::GasVelocity: v = model::StepVgMean[i][j]; return true;
    case Source::GasFlow: v = model::GasHydraulics[i][j].Qg; return true;
    case Source::Quality:
        // Dereferences the member pointer of the chosen location; for Quality columns both
        // pointers are set by CV_FIELD.
        v = s.downstream ? model::VarParEnd[i][j].*c.outlet : model::VarParCstartPlot[i][j].*c.inlet;
        return true;
    case Source::TotalSulfide:
        if (s.downstream) {
            const auto& e = model::VarParEnd[i][j];
            v = e.SH2Sdisw + e.XFeS;
        } else {
            const auto& e = model::VarParCstartPlot[i][j];
            v = e.SH2Sdisw + e.XFeS;
        }
        return false; // its mean is the sum of two others
    case Source::Cod:
        // The same twelve fraction sum at the chosen location; the mean is taken like any other
        // column.
        v = s.downstream ? codOf(model::VarParEnd[i][j]) : codOf(model::VarParCstartPlot[i][j]);
        return true;
    // Every step cell shows the stored parameter, and writePipeRows sets the mean to it directly.
    case Source::Temperature: v = s.storedT; return false;
    // A non-corrodible pipe writes 0 in every step and mean cell, for both corrosion columns.
    case Source::CorrosionMax: v = s.pipe.Corrodible ? model::StepCorrosionMax[i][j] : 0.0; return true;
    case Source::CorrosionMean: v = s.pipe.Corrodible ? model::StepCorrosionMean[i][j] : 0.0; return true;
    case Source::Z: v = s.z; return true;
    }
    // Reached only for a value outside the enumerators listed above.
    return false;
}

// Running mean of n values held in single precision: v/n added in double,
// the sum stored as a float each step.
void addToMean(float& mean, double v, double n) { mean = static_cast<float>(static_cast<double>(mean) + v / n); }

// Filled once by WriteResultsTable and only read afterwards; steps is at least 1.
struct Layout {
    char cell;  // the separator of cells
    char point; // the decimal separator
    std::size_t steps;
    double t0, dt;
    std::vector<std::size_t> staticColumns; // indexes into kStaticColumns, chosen
    std::vector<std::size_t> timeColumns;   // indexes into kTimeColumns, chosen
};

// One cell per step, each led by the cell separator; with t0 = 0, dt = 0.5 and 3 steps the times
// are 0.00, 0.50 and 1.00.
void appendStepTimes(std::string& row, const Layout& L) {
    for (std::size_t j = 0; j < L.steps; ++j) {
        row += L.cell;
        appendNumber(row, L.t0 + static_cast<double>(j) * L.dt, F(12, 2), L.point);
    }
}

// Adds `cells` separators, which leaves that many empty cells after the current one.
void appendEmpty(std::string& row, std::size_t cells, char sep) { row.append(cells, sep); }

// The CRLF stays in `row`; every caller assigns or clears the buffer before building the next
// line.
void writeLine(base::AtomicFileWriter& out, std::string& row) {
    row += "\r\n";
    out.write(row);
}

// Spans each time-column title over its Average cell and step cells: with steps > 1 the title is
// followed by `steps` empty cells, and the second row puts "Average" under the title and the step
// times under the empty cells.
void writePipeTitles(base::AtomicFileWriter& out, const Layout& L, std::string& row) {
    row = "Asset ID";
    std::size_t staticCells = 0;
    for (const std::size_t c : L.staticColumns) {
        for (const char* t : kStaticColumns[c].titles) {
            if (!t) break;
            row += L.cell;
            row += t;
        }
        staticCells += cellCount(kStaticColumns[c]);
    }
    for (const std::size_t c : L.timeColumns) {
        const TimeColumn& col = kTimeColumns[c];
        row += L.cell;
        row += (OutputAtDownstream && col.titleDown) ? col.titleDown : col.title;
        if (L.steps > 1) appendEmpty(row, L.steps, L.cell);
    }
    writeLine(out, row);
    // With one step each time column is only its mean cell, so no second title row is written.
    if (L.steps <= 1) return;
    row.clear();
    // These separators leave empty cells under "Asset ID" and under each static title, so the
    // first "Average" lands under the first time title.
    appendEmpty(row, staticCells, L.cell);
    for (std::size_t k = 0; k < L.timeColumns.size(); ++k) {
        row += L.cell;
        row += "Average";
        appendStepTimes(row, L);
    }
    writeLine(out, row);
}

// Two passes per pipe: first the means of all time columns over every step, then the cells of the
// chosen columns, which re-read each step value.
void writePipeRows(base::AtomicFileWriter& out, const Layout& L, std::string& row) {
    const std::size_t pipes = model::ProjectSetupRecord.nPipes;
    const std::size_t n = L.steps;
    const double dn = static_cast<double>(n);
    // Taken from the parameter set, not from the pipe's results, so every pipe shows the same
    // temperature.
    const double storedT = model::ParSetRecord.Entries[71].Mean;
    // Z values are computed once per step in the mean pass and reused for the step cells.
    std::vector<float> z(n);
    // Indexed like kTimeColumns and reset for each pipe; only the columns whose stepValue returns
    // true add to it.
    std::array<float, kTimeColumnCount> means{};
    for (std::size_t i = 0; i < pipes; ++i) {
        if (!model::PipeResults[i].CalcDone) continue; // its row is not written
        const model::PipeLayoutType& pipe = model::PipeLayout[i];
        means.fill(0.0f);
        for (std::size_t j = 0; j < n; ++j) {
            // The mean pass fills z for every step, which the step cells of the Z column need.
            z[j] = zValue(i, j);
            const PipeStep s{pipe, i, j, OutputAtDownstream, storedT, z[j]};
            // All columns, chosen or not, so the total-sulfide mean can use the dissolved and iron
            // sulfide means.
            for (std::size_t c = 0; c < kTimeColumnCount; ++c) {
                double v = 0;
                if (stepValue(kTimeColumns[c], s, v)) addToMean(means[c], v, dn);
            }
        }
        row = pipe.PipeName.utf8();
        for (const std::size_t c : L.staticColumns) {
            row += L.cell;
            appendStaticCells(row, kStaticColumns[c].flag, pipe, L.point, L.cell);
        }
        for (const std::size_t c : L.timeColumns) {
            const TimeColumn& col = kTimeColumns[c];
            row += L.cell;
            // The float mean is scaled by the factor only when written, like the step values.
            double mean = static_cast<double>(means[c]) * col.factor;
            // Computed from the unscaled means of flags 1 and 48, whose factors are both 1; for
            // example means 2.0 and 0.5 give 2.5.
            if (col.source == Source::TotalSulfide)
                mean = static_cast<double>(means[kDissolvedSulfideColumn]) + static_cast<double>(means[kIronSulfideColumn]);
            else if (col.source == Source::Temperature)
                mean = storedT;
            appendNumber(row, mean, col.mean, L.point);
            // With one step the mean cell is the only cell of the column.
            if (n <= 1) continue;
            for (std::size_t j = 0; j < n; ++j) {
                row += L.cell;
                double v = 0;
                const PipeStep s{pipe, i, j, OutputAtDownstream, storedT, z[j]};
                const bool counts = stepValue(col, s, v);
                // A pipe without a positive capacity shows the literal "0" instead of a formatted
                // number.
                if (col.source == Source::FillRatio && !counts)
                    row += '0';
                else
                    appendNumber(row, v * col.factor, col.step, L.point);
            }
        }
        // The row is empty only when the pipe name is empty and no column is chosen; then no line
        // is written for the pipe.
        if (!row.empty()) writeLine(out, row);
    }
}

// ---- The node part ----------------------------------------------------------------

struct NodeColumn {
    int flag;
    const char* title;
};
// As with the pipe columns, this order is the column order of the node part.
constexpr NodeColumn kNodeColumns[] = {
    {4, "Gas loss to urban atmosphere at node (loss is positive value; intake is negative)[L/s]"},
    {3, "H2S gas entering the node [ppm]"},
    {18, "H2S gas flux to urban atmosphere from node [gS/d]"},
    {51, "Methyl Mercaptan gas entering the upstream node [ppm]"},
    {52, "Methyl Mercaptan gas flux to urban atmosphere from node [gCH4S/d]"},
    {53, "Tracer gas entering the node [ppm]"},
    {54, "Tracer gas flux to urban atmosphere from node [g/d]"},
    {65, "Dissolved sulfide entering the node [mg/L]"},
};

constexpr double kH2SGramsPerDay = 2944512;  // 34.08 g/mol x 86400 s/d
constexpr double kMMGramsPerDay = 4156704;   // 48.11 g/mol x 86400 s/d
constexpr double kGasConstant = 8.20576e-5;  // m3 atm / (mol K)

// The flow-weighted mean of the outlet state of the pipes entering a node in
// a step, air (H2S by Qg) or water (dissolved sulfide by Qw). A pipe that
// starts at the node with negative flow enters it, so the weights are the
// flows' magnitudes; 0 when they sum to 0.
double enteringMean(const model::NodeVariedType& node, std::size_t step, bool air) {
    // An entry below zero ends the list.
    const auto& list = air ? node.QgToNodePipes : node.QwToNodePipes;
    const std::size_t pipes = model::ProjectSetupRecord.nPipes;
    double sum = 0, weights = 0;
    for (const std::int32_t p : list) {
        if (p < 0) break;
        const auto pipe = static_cast<std::size_t>(p);
        // Indexes beyond the run's pipe count are skipped rather than read.
        if (pipe >= pipes) continue;
        const double q = std::fabs(air ? model::GasHydraulics[pipe][step].Qg : model::WaterHydraulics[pipe][step].Qw);
        const auto& end = model::VarParEnd[pipe][step];
        sum += (air ? end.pH2Sg : end.SH2Sdisw) * q;
        weights += q;
    }
    // With all entering flows 0, or an empty list, the mean is 0 rather than a division by zero.
    return weights > 0 ? sum / weights : 0.0;
}

// Grams a day of a gas leaving the node with the air it loses to the
// atmosphere; 0 in a step that loses none.
double gasFlux(const model::NodeVariedType& node, double partialPressure, double gramsPerDay) {
    // QgIntake < 0 is the air leaving the node; a zero, positive or NaN intake gives 0.
    if (!(node.QgIntake < 0)) return 0.0;
    // The partial pressure over R times the temperature in kelvin gives moles per cubic metre,
    // times the lost air gives moles per second, and gramsPerDay turns that into grams a day; with
    // QgIntake = -0.01, a pressure of 1e-5 and T = 20 this is about 12.2 g/d for H2S.
    return -node.QgIntake * partialPressure * gramsPerDay / ((model::T + 273) * kGasConstant);
}

struct NodeCell {
    // Flags 3 and 65 differ: the Average cell is the mean of the flow-weighted entering value
    // while each step cell shows the node's own state; the other flags use one value for both.
    double average; // the value whose mean the Average cell shows
    double cell;    // the step cell
};

NodeCell nodeValue(int flag, const model::NodeVariedType& node, std::size_t step, double tracerGramsPerDay) {
    switch (flag) {
    // Loss is stored as a negative intake, so QgIntake = -0.002 gives a positive 2 L/s.
    case 4: return {-1000 * node.QgIntake, -1000 * node.QgIntake};
    case 3: return {1e6 * enteringMean(node, step, true), 1e6 * node.pH2Sg};
    case 18: {
        const double f = gasFlux(node, node.pH2Sg, kH2SGramsPerDay);
        return {f, f};
    }
    case 51: return {1e6 * node.pMMg, 1e6 * node.pMMg};
    case 52: {
        const double f = gasFlux(node, node.pMMg, kMMGramsPerDay);
        return {f, f};
    }
    case 53: return {1e6 * node.pTracerg, 1e6 * node.pTracerg};
    case 54: {
        const double f = gasFlux(node, node.pTracerg, tracerGramsPerDay);
        return {f, f};
    }
    case 65: return {enteringMean(node, step, false), node.SH2Sdisw};
    default: return {0, 0};
    }
}

// The three columns computed with gasFlux; writeNodePart writes their mean as a literal "0" when
// no step loses air.
bool isFlux(int flag) { return flag == 18 || flag == 52 || flag == 54; }
Format nodeFormat(int flag) { return isFlux(flag) ? F(10, 4) : F(10, 3); }

// Writes nothing at all, not even the blank line, when no node column is chosen.
void writeNodePart(base::AtomicFileWriter& out, const Layout& L, std::string& row) {
    std::vector<const NodeColumn*> chosen;
    for (const NodeColumn& c : kNodeColumns)
        if (OutputFlags[static_cast<std::size_t>(c.flag)]) chosen.push_back(&c);
    if (chosen.empty()) return;
    const std::size_t n = L.steps;
    const double dn = static_cast<double>(n);

    row.clear();
    writeLine(out, row);
    row = "Node";
    for (const char* t : {"X", "Y", "Z"}) {
        row += L.cell;
        row += t;
    }
    for (const NodeColumn* c : chosen) {
        row += L.cell;
        row += c->title;
        if (n > 1) appendEmpty(row, n, L.cell);
    }
    writeLine(out, row);
    row.clear();
    // Empty cells under Node, X, Y and Z.
    appendEmpty(row, 3, L.cell);
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        row += L.cell;
        row += "Average";
        // Unlike the pipe part, this second title row is written even with one step, then holding
        // only the Average captions.
        if (n > 1) appendStepTimes(row, L);
    }
    writeLine(out, row);

    // Nodes created on the map after the run have no results and no row.
    const std::size_t nodes = std::min({static_cast<std::size_t>(model::ProjectSetupRecord.nNodes),
                                        model::NodeFixed.size(), model::NodeVaried.size()});
    // Molar weight times seconds a day, the same form as the two constants above, for the tracer
    // flux.
    const double tracerGramsPerDay = model::ParSetRecord.TracerMolarWeight * 86400;
    for (std::size_t k = 0; k < nodes; ++k) {
        const model::NodeFixedType& node = model::NodeFixed[k];
        // Nodes not reached by the run get no row.
        if (!node.DoneIt) continue;
        const auto steps = model::NodeVaried[k];
        row = node.Name.utf8();
        for (const double v : {node.X, node.Y, node.Zinv}) {
            row += L.cell;
            appendNumber(row, v, F(6, 2), L.point);
        }
        for (const NodeColumn* c : chosen) {
            float mean = 0;
            bool losesGas = false;
            for (std::size_t j = 0; j < n; ++j) {
                // Each step's Average value is divided by the step count, so the mean covers every
                // step, including steps without air loss.
                addToMean(mean, nodeValue(c->flag, steps[j], j, tracerGramsPerDay).average, dn);
                losesGas = losesGas || steps[j].QgIntake < 0;
            }
            row += L.cell;
            // Without any loss the flux mean is 0 anyway; the literal "0" only changes how it is
            // written.
            if (isFlux(c->flag) && !losesGas)
                row += '0';
            else
                appendNumber(row, static_cast<double>(mean), nodeFormat(c->flag), L.point);
            if (n <= 1) continue;
            for (std::size_t j = 0; j < n; ++j) {
                row += L.cell;
                appendNumber(row, nodeValue(c->flag, steps[j], j, tracerGramsPerDay).cell, nodeFormat(c->flag),
                             L.point);
            }
        }
        writeLine(out, row);
    }
}

} // namespace

// Rules in order, each later one overriding: a pipe of type "P" gets 10000000, a negative slope
// 1000000, a zero slope 500000, and a positive slope keeps 0. The formula then replaces any of
// these, even for a "P" pipe, when Br, slope and Qw are all positive.
float zValue(std::size_t pipe, std::size_t step) {
    const model::PipeLayoutType& p = model::PipeLayout[pipe];
    const model::WaterHydraulicsType& w = model::WaterHydraulics[pipe][step];
    float z = 0;
    if (p.PipeType.view() == "P") z = 10000000;
    if (p.Slope < 0) z = 1000000;
    if (p.Slope == 0) z = 500000;
    // The formula needs a flow: without one (Qw <= 0) the rules above stand.
    if (w.Br > 0 && p.Slope > 0 && w.Qw > 0) {
        const model::VarParCstartType& c = model::VarParCstart[pipe][step];
        // With slope 0.01 and Qw = 0.001 the hydraulic term is 1 x 1 = 1; an organic term of 300,
        // PeriW/Br = 2 and T = 20 then give z = 600.
        const double organic = 3 * (c.SF + c.SA + c.XSf + c.XSm + 0.4 * c.XSs);
        const double hydraulic = std::pow(100 * p.Slope, 0.5) * std::pow(1000 * w.Qw, 0.33);
        z = static_cast<float>(organic / hydraulic * w.PeriW / w.Br * std::pow(1.07, model::T - 20));
    }
    return z;
}

void WriteResultsTable(const std::string& path) {
    // Checked before the writer is created.
    if (!engine::resultsAvailable()) throw NoResultsError();
    Layout L;
    L.cell = OutputFlags[0] ? '\t' : ';';
    L.point = base::decimalSeparator();
    // A run stored with zero steps is written as one step.
    L.steps = std::max<std::size_t>(model::ProjectSetupRecord.nSteps, 1);
    L.t0 = model::ProjectSetupRecord.FirstTimeHours;
    L.dt = model::ProjectSetupRecord.TimeStepHours;
    // Columns are taken in table order; flags without a table entry choose nothing here.
    for (std::size_t c = 0; c < std::size(kStaticColumns); ++c)
        if (OutputFlags[static_cast<std::size_t>(kStaticColumns[c].flag)]) L.staticColumns.push_back(c);
    for (std::size_t c = 0; c < kTimeColumnCount; ++c)
        if (OutputFlags[static_cast<std::size_t>(kTimeColumns[c].flag)]) L.timeColumns.push_back(c);

    // Every part below writes only through `out`, and commit is called only after all three parts
    // are written.
    base::AtomicFileWriter out(path, base::LinkAtName::Follow);
    std::string row;
    writePipeTitles(out, L, row);
    writePipeRows(out, L, row);
    writeNodePart(out, L, row);
    out.commit();
}

} // namespace corvane::reports
