/*
 * Serves the pipe-characteristics dialog and the network checks on the map. readCriteria turns the
 * dialog's text cells into thirteen from/to ranges, and pipeMeetsCriteria tests a pipe's layout
 * and its step-0 results against them; findPipes and savePipeTable both go through that test.
 * findPipes also rewrites PipeResults[].CalcDone, which the rest of the model shares. The
 * remaining functions build Marks (arrows or points with a colour and a label) for the map,
 * including arrows coloured by air pressure from a fixed palette. Any function that reads results
 * calls requireResults first and throws NoRunResultsError when the loaded project has none.
 */
#include "reports/PipeCharacteristics.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>

#include "base/Cp1252.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "engine/hydraulics/OrderPipes.h"
#include "engine/quality/NodeWater.h"
#include "engine/quality/ResultsCheck.h"
#include "model/Globals.h"
#include "model/SortedNameList.h"
#include "parameters/settings/SetupMaterials.h"
#include "reports/NodeInfo.h"

namespace corvane::reports {

// Row 0 is empty because criteria rows are numbered 1..13, as they are in CriteriaCells.
const std::array<const char*, kCriteriaRows> kCriteriaCaptions = {
    "",
    "Pipe width [m]",
    "Pipe height [m]",
    "Pipe upstream elevation [m]",
    "Pipe downstream elevation [m]",
    "Pipe length [m]",
    "Pipe slope [m/m]",
    "Water flow [m\u00b3/s]",
    "Water velocity [m/s]",
    "Bottom shear stress [Pa]",
    "Air pressure [Pa]",
    "Pipe age [y]",
    "Lost concrete [mm]",
    "Remaining life [y]",
};

NoRunResultsError::NoRunResultsError()
    : std::runtime_error("There are no results of the loaded project. Run the project first.") {}

namespace {

// Stands for an unbounded side of a range when a cell is left empty.
constexpr double kWide = 999999;
// Air pressure span, in Pa, that the colour palette covers. Pressures outside it take the colour
// of the nearer end.
constexpr double kPmin = 101300, kPmax = 101325;
// Colour of a point typed in by its coordinates.
constexpr Rgb kPointColour = map::rgb(240, 255, 255);

// Limited by both the project's pipe count and the table size, so loops never run past PipeLayout.
std::size_t pipeCount() {
    return std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
}

std::size_t nodeCount() {
    return std::min<std::size_t>(model::ProjectSetupRecord.nNodes, model::NodeFixed.size());
}

// Called before any step-0 table is read.
void requireResults() {
    if (!engine::resultsAvailable()) throw NoRunResultsError();
}

// The empty-cell defaults of rows 1..13 (row 11 in years).
struct Defaults {
    double from, to;
};
// Row 11 holds years, which ageDefault encodes into dates. The other rows are in the units named
// by their captions.
constexpr std::array<Defaults, kCriteriaRows> kDefaults = {{
    {0, 0},
    {0, kWide},       // width
    {0, kWide},       // height
    {-kWide, kWide},  // upstream elevation
    {-kWide, kWide},  // downstream elevation
    {0, kWide},       // length
    {0, kWide},       // slope
    {0, kWide},       // water flow
    {0, kWide},       // velocity
    {0, kWide},       // shear
    {0, kWide},       // air pressure
    {1, 2300},        // construction years
    {0, kWide},       // lost concrete
    {0, kWide},       // remaining life
}};

// Names a cell in an error message. Example: row 5, side 1 gives criteria row 5 (Pipe length [m]),
// "to" cell.
std::string cellName(std::size_t row, std::size_t side) {
    return std::string("criteria row ") + std::to_string(row) + " (" + kCriteriaCaptions[row] + "), \"" +
           (side == 0 ? "from" : "to") + "\" cell";
}

// 1 January of a year typed in an age cell; false when the text is no whole
// year the calendar can hold.
bool yearStart(const std::string& text, double& date) {
    // Accepts only a whole number from 1 to 9999 and turns it into the date of 1 January of that
    // year.
    long long year = 0;
    if (!base::parseInteger(text, year) || year < 1 || year > 9999) return false;
    date = base::encodeDate(static_cast<int>(year), 1, 1);
    return true;
}

double ageDefault(std::size_t side, CriteriaUse use, bool pipeAgeFlag) {
    // The saved table's own defaults only where the row can be seen and typed.
    const bool tableDefaults = use == CriteriaUse::SavedTable && pipeAgeFlag;
    // Outside the saved table, or when the age row is hidden, the wider span of kDefaults (years 1
    // to 2300) applies.
    const int year = tableDefaults ? (side == 0 ? 1900 : 2100) : static_cast<int>(side == 0 ? kDefaults[kAgeRow].from
                                                                                              : kDefaults[kAgeRow].to);
    return base::encodeDate(year, 1, 1);
}

// An arrow drawn from the pipe's upstream coordinates to its downstream coordinates.
Mark pipeArrow(std::size_t i, Rgb colour, std::string label) {
    const model::PipeLayoutType& p = model::PipeLayout[i];
    Mark m;
    m.x0 = p.UpX;
    m.y0 = p.UpY;
    m.x1 = p.DwX;
    m.y1 = p.DwY;
    m.label = std::move(label);
    m.colour = colour;
    return m;
}

std::string indexLabel(std::size_t i) { return std::to_string(i); }

// Maps a pressure to a palette index: higher pressure gives a lower index.
std::size_t paletteIndex(double p) {
    if (!(p >= kPmin)) p = kPmin; // NaN reads as the lowest pressure
    if (p > kPmax) p = kPmax;
    // Pressures within 1 Pa of kPmax take entry 0, which buildPalette sets to black.
    if (p >= kPmax - 1) return 0;
    // Example: p = 101312.5 gives 920 × 12.5 / 25 = 460. p = kPmin gives 920, capped at the last
    // entry.
    const double index = std::trunc(920 * (kPmax - p) / (kPmax - kPmin));
    return std::min<std::size_t>(static_cast<std::size_t>(index), kPaletteSize - 1);
}

// Four ramps of 231 entries each, from blue through cyan, green and yellow to red. Each ramp
// starts on the colour the previous one ends on, so indices 0 to 920 are filled.
std::array<Rgb, kPaletteSize> buildPalette() {
    constexpr unsigned n = 230;
    std::array<Rgb, kPaletteSize> e{};
    for (unsigned i = 0; i <= n; ++i) {
        e[i] = map::rgb(0, i, 230);
        e[n + i] = map::rgb(0, 230, 230 - i);
        e[2 * n + i] = map::rgb(i, 230, 0);
        e[3 * n + i] = map::rgb(230, 230 - i, 0);
    }
    // Entry 0 is overwritten with black after the ramps are built.
    e[0] = map::rgb(0, 0, 0);
    return e;
}

} // namespace

// ---- Criteria ------------------------------------------------------------------

Criteria readCriteria(const CriteriaCells& cells, CriteriaUse use, bool pipeAgeFlag, char sep) {
    // Row 0 of the result is never set.
    Criteria c;
    for (std::size_t row = 1; row < kCriteriaRows; ++row) {
        Range& r = c.rows[row];
        // A row counts as filled only when both of its cells hold text. Lost concrete and
        // remaining life are computed only for filled rows.
        r.filled = !cells[row][0].empty() && !cells[row][1].empty();
        for (std::size_t side = 0; side < 2; ++side) {
            const std::string& text = cells[row][side];
            double& value = side == 0 ? r.from : r.to;
            if (row == kAgeRow) {
                // A bad year is an error only for the saved table. In the dialog's own search it
                // falls back silently to the default.
                if (text.empty() || !yearStart(text, value)) {
                    if (!text.empty() && use == CriteriaUse::SavedTable)
                        throw CriteriaError("'" + text + "' is not a valid year: " + cellName(row, side));
                    value = ageDefault(side, use, pipeAgeFlag);
                }
                continue;
            }
            if (text.empty()) {
                value = side == 0 ? kDefaults[row].from : kDefaults[row].to;
            } else if (!base::parseNumber(text, sep, value) || !std::isfinite(value)) {
                throw CriteriaError("'" + text + "' is not a valid floating point value: " + cellName(row, side));
            }
        }
    }
    return c;
}

// ---- The search ------------------------------------------------------------------

int pipeKindIndex(std::size_t pipe) {
    // The type must be exactly one character found in kPipeKinds. Any other type returns -1, which
    // excludes the pipe from every search.
    const std::string_view type = model::PipeLayout[pipe].PipeType.view();
    if (type.size() != 1) return -1;
    for (std::size_t k = 0; k < kPipeKinds.size(); ++k)
        if (type[0] == kPipeKinds[k]) return static_cast<int>(k);
    return -1;
}

CorrosionState corrosionState(std::size_t pipe, const SearchOptions& options) {
    CorrosionState s;
    // Without a pipe age the state stays default-constructed and nothing below is computed.
    if (!options.pipeAgeFlag) return s;
    const model::PipeLayoutType& p = model::PipeLayout[pipe];
    double m = 0;
    if (pipe < model::GasWater.size())
        for (const model::GasWaterVar& cell : model::GasWater[pipe]) m = std::max(m, double{cell.SurfaceCorrosion});
    // A pipe's own construction date wins over the project's.
    const double built = p.AgeLoaded ? p.Age : model::ParSetRecord.Age;
    // Dates are in days; dividing by 365.26 gives years.
    const double years = (options.now - built) / 365.26;
    if (options.criteria.rows[kLostConcreteRow].filled) s.lostConcrete = m * years;
    if (options.criteria.rows[kRemainingLifeRow].filled && m > 0) {
        const double allowed = settings::pipeWallLossToFailure(p);
        // Example: allowed loss 60 mm, PeakCorrFactor 1.5, m = 2 mm/y and 10 years give (60 − 30)
        // / 2 = 15 years. The result never goes below 0, and the m > 0 test avoids dividing by
        // zero.
        s.remainingLife = std::max(0.0, (allowed - model::ParSetRecord.PeakCorrFactor * m * years) / m);
    }
    return s;
}

bool pipeMeetsCriteria(std::size_t pipe, const SearchOptions& options) {
    const int kind = pipeKindIndex(pipe);
    if (kind < 0 || !options.kinds[static_cast<std::size_t>(kind)]) return false;
    const auto& rows = options.criteria.rows;
    const model::PipeLayoutType& p = model::PipeLayout[pipe];
    const model::WaterHydraulicsType& w = model::WaterHydraulics.at(pipe, 0);
    // Row 8 tests the velocity at step 0 in both mode and the mean velocity otherwise.
    if (!rows[1].holds(p.Width) || !rows[2].holds(p.Height) || !rows[3].holds(p.UpZ) || !rows[4].holds(p.DwZ) ||
        !rows[5].holds(p.Length) || !rows[6].holds(p.Slope) || !rows[7].holds(w.Qw) ||
        !rows[8].holds(options.bothMode ? w.Vw : w.VwMean) || !rows[9].holds(model::WallShear.at(pipe, 0)))
        return false;
    const model::PipeLoadedParType& air = model::PipeLoadedPar.at(pipe, 0);
    const Range& pr = rows[10];
    if (options.bothMode) {
        if (!pr.holds(air.BKpUp) || !pr.holds(air.BKpDw)) return false;
    } else if (!((air.BKpUp >= pr.from || air.BKpDw >= pr.from) && (air.BKpUp <= pr.to || air.BKpDw <= pr.to))) {
        return false;
    }
    // Compares the pipe's stored Age directly, with no fallback to the project age.
    if (!rows[kAgeRow].holds(p.Age)) return false;
    const CorrosionState s = corrosionState(pipe, options);
    return rows[kLostConcreteRow].holds(s.lostConcrete) && rows[kRemainingLifeRow].holds(s.remainingLife);
}

PipeSelection findPipes(const SearchOptions& options) {
    requireResults();
    PipeSelection found;
    const std::size_t pipes = pipeCount();
    // Clears every pipe first, so after the call CalcDone marks exactly the pipes found here.
    for (std::size_t i = 0; i < model::PipeResults.size(); ++i) model::PipeResults[i].CalcDone = false;
    for (std::size_t i = 0; i < pipes; ++i) {
        if (!pipeMeetsCriteria(i, options)) continue;
        found.pipes.push_back(i);
        found.length += model::PipeLayout[i].Length;
        model::PipeResults[i].CalcDone = true;
    }
    return found;
}

std::vector<Mark> selectionMarks(const PipeSelection& found, const SearchOptions& options, bool pressureColours,
                                 Rgb colour) {
    // In both mode, or without pressure colours, each pipe becomes one arrow labelled with its
    // index.
    if (options.bothMode || !pressureColours) return pipeArrows(found.pipes, colour, true);
    std::vector<Mark> marks;
    for (const std::size_t i : found.pipes) {
        const model::PipeLayoutType& p = model::PipeLayout[i];
        const model::PipeLoadedParType& air = model::PipeLoadedPar.at(i, 0);
        std::vector<Mark> pieces = pressurePieces(p.UpX, p.UpY, p.DwX, p.DwY, air.BKpUp, air.BKpDw, indexLabel(i));
        marks.insert(marks.end(), pieces.begin(), pieces.end());
    }
    return marks;
}

std::string selectedCountText(std::size_t count) { return "Number of selected pipes: " + std::to_string(count); }

std::string selectedLengthText(double length) {
    return "Length of selected pipes: " + base::formatFixed(length, 0, base::decimalSeparator());
}

// ---- Pressure colours ---------------------------------------------------------------

const std::array<Rgb, kPaletteSize>& pressurePalette() {
    // Built on the first call and shared by every later call.
    static const std::array<Rgb, kPaletteSize> palette = buildPalette();
    return palette;
}

Rgb pressureColour(double p) { return pressurePalette()[paletteIndex(p)]; }

std::vector<Mark> pressurePieces(double x0, double y0, double x1, double y1, double pu, double pd,
                                 const std::string& label) {
    auto arrow = [&](double f0, double f1, Rgb colour) {
        Mark m;
        m.x0 = x0 + (x1 - x0) * f0;
        m.y0 = y0 + (y1 - y0) * f0;
        m.x1 = x0 + (x1 - x0) * f1;
        m.y1 = y0 + (y1 - y0) * f1;
        m.label = label;
        m.colour = colour;
        return m;
    };
    const double diff = pu - pd;
    // One piece per 0.1 Pa of pressure difference between the ends. Example: pu = 101320 and pd =
    // 101319 give 10 pieces.
    double n = std::isfinite(diff) ? base::roundHalfEven(std::fabs(diff) / 0.1) : 0;
    // With equal end pressures, or no finite difference, the whole pipe becomes one arrow in the
    // colour of the higher end; fmax ignores a NaN end.
    if (n == 0) return {arrow(0, 1, pressureColour(std::fmax(pu, pd)))};
    // Beyond 2^52 pieces the piece numbers are no longer exact doubles; the
    // picture is the same at that resolution.
    n = std::min(n, 4503599627370496.0);
    // The colour index of piece i is monotone in i, so the pieces of one colour
    // form one run; each run's end is found by bisection.
    auto pieceIndex = [&](double i) { return paletteIndex(pu - (i - 0.5) / n * diff); };
    std::vector<Mark> marks;
    double a = 1;
    // At most one arrow per palette colour. Pieces of equal colour merge into a single arrow, so
    // 10 pieces can shrink to a few marks.
    for (std::size_t run = 0; run < kPaletteSize && a <= n; ++run) {
        const std::size_t index = pieceIndex(a);
        double lo = a, hi = n;
        while (lo < hi) { // at most 53 halvings
            // Rounds up, so that lo always moves forward when the test holds.
            const double mid = lo + std::floor((hi - lo + 1) / 2);
            if (pieceIndex(mid) == index)
                lo = mid;
            else
                hi = mid - 1;
        }
        // The arrow spans from the start of piece a to the end of piece lo, as fractions of the
        // pipe.
        marks.push_back(arrow((a - 1) / n, lo / n, pressurePalette()[index]));
        a = lo + 1;
    }
    return marks;
}

// ---- Materials and highlights -----------------------------------------------------------

std::vector<std::string> networkMaterials() {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < pipeCount(); ++i) all.emplace_back(model::PipeLayout[i].PipeMaterial.view());
    // A stable sort keeps pipe order among names equal apart from case, so unique keeps the
    // spelling of the first pipe that uses each material.
    std::stable_sort(all.begin(), all.end(), [](const std::string& x, const std::string& y) {
        return model::SortedNameList::foldCase(x) < model::SortedNameList::foldCase(y);
    });
    all.erase(std::unique(all.begin(), all.end(),
                          [](const std::string& x, const std::string& y) {
                              return model::SortedNameList::foldCase(x) == model::SortedNameList::foldCase(y);
                          }),
              all.end());
    return all;
}

PipeSelection materialPipes(const std::vector<std::string>& materials, const std::array<bool, 4>& kinds) {
    PipeSelection found;
    // No chosen material selects no pipes.
    if (materials.empty()) return found;
    std::vector<std::string> folded;
    for (const std::string& m : materials) folded.push_back(model::SortedNameList::foldCase(m));
    // Sorted so that each pipe's material is found by binary search.
    std::sort(folded.begin(), folded.end());
    for (std::size_t i = 0; i < pipeCount(); ++i) {
        const int kind = pipeKindIndex(i);
        if (kind < 0 || !kinds[static_cast<std::size_t>(kind)]) continue;
        const std::string own = model::SortedNameList::foldCase(model::PipeLayout[i].PipeMaterial.view());
        if (!std::binary_search(folded.begin(), folded.end(), own)) continue;
        found.pipes.push_back(i);
        found.length += model::PipeLayout[i].Length;
    }
    return found;
}

std::vector<Mark> pipeArrows(const std::vector<std::size_t>& pipes, Rgb colour, bool indexLabels) {
    std::vector<Mark> marks;
    marks.reserve(pipes.size());
    for (const std::size_t i : pipes) marks.push_back(pipeArrow(i, colour, indexLabels ? indexLabel(i) : ""));
    return marks;
}

std::vector<Mark> nodeHighlight(const std::string& name) {
    // The name is lowercased in ASCII while still UTF-8, then converted to Windows-1252 to match
    // the stored names. The label shows the lowercased UTF-8 form.
    const std::string lower = base::asciiLower(name);
    const std::string wanted = base::utf8ToCp1252(lower);
    std::vector<Mark> marks;
    // Every node with a matching name gets a point, so duplicate names give several marks.
    for (std::size_t k = 0; k < nodeCount(); ++k) {
        const model::NodeFixedType& node = model::NodeFixed[k];
        if (base::asciiLower(node.Name.view()) != wanted) continue;
        Mark m;
        m.point = true;
        m.x0 = m.x1 = node.X;
        m.y0 = m.y1 = node.Y;
        m.label = lower;
        m.colour = kNodePointColour;
        marks.push_back(m);
    }
    return marks;
}

bool pointHighlight(const std::string& xCell, const std::string& yCell, char sep, Mark& out) {
    double x = 0, y = 0;
    // When either cell fails to parse, `out` is left as it was.
    if (!base::parseNumber(xCell, sep, x) || !base::parseNumber(yCell, sep, y)) return false;
    out = Mark{};
    out.point = true;
    out.x0 = out.x1 = x;
    out.y0 = out.y1 = y;
    out.label = "[" + base::formatGeneral(x, sep) + "," + base::formatGeneral(y, sep) + "]";
    out.colour = kPointColour;
    return true;
}

// ---- The saved pipe table ---------------------------------------------------------------

std::size_t savePipeTable(const std::string& path, const CriteriaCells& cells, const std::array<bool, 4>& kinds,
                          bool pipeAgeFlag, base::DateTime now, char sep) {
    SearchOptions options;
    // The criteria are read before the results check, so a bad cell is reported even when there
    // are no results.
    options.criteria = readCriteria(cells, CriteriaUse::SavedTable, pipeAgeFlag, sep);
    options.kinds = kinds;
    options.pipeAgeFlag = pipeAgeFlag;
    options.now = now;
    requireResults();

    base::AtomicFileWriter out(path, base::LinkAtName::Follow);
    // Header and units row come first. Data rows use '.' whatever the dialog's separator is.
    out.write("Asset ID\tUpStr Node ID\tDwStr Node ID\tconduit_material\tconduit_shape\tConduit_Width\t"
              "Conduit_Height\tConduit_Gradient\tWater flow\tShear\r\n");
    // With a flow variation the flow and the shear are those of its first hour.
    const std::string hour = firstStepHourText('.');
    const std::string at = hour.empty() ? std::string() : " at " + hour;
    out.write("Units:\t\t\t\t\tm\tm\tm/m\tm3/s" + at + "\tPa" + at + "\r\n");
    std::size_t saved = 0;
    std::string line;
    for (std::size_t i = 0; i < pipeCount(); ++i) {
        if (!pipeMeetsCriteria(i, options)) continue;
        const model::PipeLayoutType& p = model::PipeLayout[i];
        line.clear();
        // Names are stored in Windows-1252 and written as UTF-8.
        for (const std::string_view text :
             {p.PipeName.view(), p.UpNodeName.view(), p.DwNodeName.view(), p.PipeMaterial.view(), p.PipeShape.view()}) {
            line += base::cp1252ToUtf8(text);
            line += '\t';
        }
        base::appendF(line, p.Width, 15, 3, '.');
        line += '\t';
        base::appendF(line, p.Height, 15, 3, '.');
        line += '\t';
        base::appendF(line, p.Slope, 15, 5, '.');
        line += '\t';
        base::appendF(line, model::WaterHydraulics.at(i, 0).Qw, 15, 5, '.');
        line += '\t';
        base::appendF(line, model::WallShear.at(i, 0), 15, 3, '.');
        line += "\r\n";
        out.write(line);
        ++saved;
    }
    // The file replaces the old one only here, once every row has been written.
    out.commit();
    return saved;
}

// ---- Network checks ---------------------------------------------------------------------

std::vector<Mark> flowLossMarks(char sep) {
    requireResults();
    std::vector<Mark> marks;
    const std::size_t pipes = pipeCount();
    for (std::size_t k = 0; k < std::min(nodeCount(), model::NodeVaried.size()); ++k) {
        const engine::NodeWater w = engine::nodeWaterInOut(k, 0);
        // Nodes whose inflow equals their outflow are skipped at once.
        if (w.in == w.out) continue;
        const model::NodeVariedType& v = model::NodeVaried.at(k, 0);
        bool decided = false;
        // A node counts only when at least one entering water pipe is a valid index and not an end
        // pipe. Nodes fed only by end pipes, or by no pipe, are never marked.
        for (std::size_t e = 0; e < std::min<std::size_t>(v.nQwTo, v.QwToNodePipes.size()) && !decided; ++e) {
            const std::int32_t pipe = v.QwToNodePipes[e];
            if (pipe < 0 || static_cast<std::size_t>(pipe) >= pipes) continue;
            if (model::PipeLayout[static_cast<std::size_t>(pipe)].IsEndPipe) continue;
            decided = true;
        }
        // The difference must exceed the engine's tolerance; a NaN difference does not.
        if (!decided || !(std::fabs(w.in - w.out) > engine::kFlowLossTolerance)) continue;
        Mark m;
        m.point = true;
        m.x0 = m.x1 = model::NodeFixed[k].X;
        m.y0 = m.y1 = model::NodeFixed[k].Y;
        // Converts m3/s to L/s, with 4 decimals.
        m.label = "Flow loss: " + base::formatFixed((w.in - w.out) * 1000, 4, sep) + " L/s";
        m.colour = kNodePointColour;
        marks.push_back(m);
    }
    return marks;
}

// Example: 0.05 s gives 3 decimals, 2.5 s gives 1, and 0.001 s gives 4, so the threshold shows at
// least one significant digit.
int slowPipeDecimals(double seconds) {
    int d = 4;
    if (std::trunc(seconds * 100) > 0) d = 3;
    if (std::trunc(seconds * 10) > 0) d = 2;
    if (std::trunc(seconds) > 0) d = 1;
    return d;
}

SlowPipes slowPipes(double seconds, bool includeForceMains, Rgb colour, char sep) {
    requireResults();
    SlowPipes slow;
    const int d = slowPipeDecimals(seconds);
    for (std::size_t i = 0; i < std::min(pipeCount(), model::PipeResults.size()); ++i) {
        // CalcTime is in days; multiplying by 86400 gives seconds.
        const double took = model::PipeResults[i].CalcTime * 86400;
        const model::PipeLayoutType& p = model::PipeLayout[i];
        if (!(took > seconds)) continue;
        // Force mains (type "P") are left out unless the caller asks for them.
        if (p.PipeType.view() == "P" && !includeForceMains) continue;
        slow.marks.push_back(pipeArrow(i, colour, ""));
        slow.lines.push_back(base::cp1252ToUtf8(p.PipeName.view()) + " " + base::cp1252ToUtf8(p.PipeTypeLong.view()) +
                             " " + base::formatFixed(took, d, sep));
    }
    // Sorted without regard to case, each line folded once.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(slow.lines.size());
    // Each pair holds the folded line and its original position, so lines that fold equal stay in
    // pipe order. The marks keep pipe order and are not sorted.
    for (std::size_t k = 0; k < slow.lines.size(); ++k) keys.emplace_back(model::SortedNameList::foldCase(slow.lines[k]), k);
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> sorted;
    sorted.reserve(keys.size());
    for (const auto& key : keys) sorted.push_back(std::move(slow.lines[key.second]));
    slow.lines = std::move(sorted);
    return slow;
}

namespace {

// The pipes by their upstream node, each node's pipes in index order, so that
// the pairs (a, b) with b starting where a ends come in the order of a
// literal double loop over the pipes.
struct PipesByUpNode {
    // first[k] to first[k + 1] is node k's range in `pipes`.
    std::vector<std::size_t> first; // per node: its slice of `pipes`; one more entry than nodes
    // Pipe indices grouped by upstream node, each group in ascending index order.
    std::vector<std::size_t> pipes;

    PipesByUpNode() {
        const std::size_t n = pipeCount();
        std::size_t nodes = 0;
        // The node count is one more than the highest upstream node number used. Pipes with a
        // negative node are left out.
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t up = model::PipeLayout[i].UpNodeIDno;
            if (up >= 0) nodes = std::max(nodes, static_cast<std::size_t>(up) + 1);
        }
        first.assign(nodes + 1, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t up = model::PipeLayout[i].UpNodeIDno;
            if (up >= 0) ++first[static_cast<std::size_t>(up) + 1];
        }
        // Turns the counts into starting offsets. Example: pipe 0 starting at node 2, pipe 1 at
        // node 0 and pipe 2 at node 2 give first = [0,1,1,3] and pipes = [1,0,2].
        for (std::size_t k = 0; k < nodes; ++k) first[k + 1] += first[k];
        pipes.resize(first[nodes]);
        std::vector<std::size_t> next(first.begin(), first.end() - 1);
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t up = model::PipeLayout[i].UpNodeIDno;
            if (up >= 0) pipes[next[static_cast<std::size_t>(up)]++] = i;
        }
    }

    // Calls f(a, b) for every pair in order. A pipe without a node at its end
    // (-1) continues into nothing.
    void forEachPair(const std::function<void(std::size_t, std::size_t)>& f) const {
        const std::size_t n = pipeCount();
        for (std::size_t a = 0; a < n; ++a) {
            const std::int32_t dw = model::PipeLayout[a].DwNodeIDno;
            // A downstream node that no pipe starts from lies beyond `first` and has no pairs.
            if (dw < 0 || static_cast<std::size_t>(dw) + 1 >= first.size()) continue;
            const std::size_t node = static_cast<std::size_t>(dw);
            for (std::size_t k = first[node]; k < first[node + 1]; ++k) f(a, pipes[k]);
        }
    }
};

} // namespace

CheckMarks invertSteps(bool stepUp, double height) {
    CheckMarks found;
    PipesByUpNode().forEachPair([&](std::size_t a, std::size_t b) {
        const model::PipeLayoutType& pa = model::PipeLayout[a];
        const model::PipeLayoutType& pb = model::PipeLayout[b];
        // With stepUp, measures how far the next pipe's upstream invert sits above this pipe's
        // downstream invert; otherwise how far it sits below.
        const double step = stepUp ? pb.UpZ - pa.DwZ : pa.DwZ - pb.UpZ;
        if (!(step > height)) return;
        found.marks.push_back(pipeArrow(a, stepUp ? kLowInvertColour : kHighInvertColour, indexLabel(a)));
        // Both pipes of a pair are drawn, each labelled with the index of the upstream pipe a, and
        // the two colours swap with the direction of the step. The count is of pairs, not marks.
        found.marks.push_back(pipeArrow(b, stepUp ? kHighInvertColour : kLowInvertColour, indexLabel(a)));
        ++found.count;
    });
    return found;
}

CheckMarks heightDecreases() {
    CheckMarks found;
    PipesByUpNode().forEachPair([&](std::size_t a, std::size_t b) {
        // Marks only the downstream pipe b when it is lower than the pipe a feeding it.
        if (!(model::PipeLayout[a].Height > model::PipeLayout[b].Height)) return;
        found.marks.push_back(pipeArrow(b, kLowInvertColour, indexLabel(a)));
        ++found.count;
    });
    return found;
}

CheckMarks badPipes(const BadPipeLimits& limits, Rgb colour) {
    requireResults();
    CheckMarks found;
    // The ppm limit is turned into the fraction that pH2Sg is stored in.
    const double gas = limits.gasPpm * 1e-6;
    for (std::size_t i = 0; i < pipeCount(); ++i) {
        const model::PipeLayoutType& p = model::PipeLayout[i];
        // A pipe without a reference velocity reads -1, so it passes any velocity limit above -1.
        const double velocity = i < model::PipeRefVelocity.size() ? model::PipeRefVelocity[i] : -1.0;
        const model::VarParCstartPlotType& in = model::VarParCstartPlot.at(i, 0);
        const model::VarParEndType& out = model::VarParEnd.at(i, 0);
        if (!(p.Slope < limits.slope) || p.PipeType.view() == "P" || !(velocity < limits.velocity)) continue;
        // Corrosion, sulfide and gas may each be met at the inlet or at the outlet; all three must
        // be met.
        if (!(in.SurfaceCorrosion >= limits.corrosion || out.SurfaceCorrosion >= limits.corrosion)) continue;
        if (!(in.SH2Sdisw >= limits.sulfide || out.SH2Sdisw >= limits.sulfide)) continue;
        if (!(in.pH2Sg >= gas || out.pH2Sg >= gas)) continue;
        found.marks.push_back(pipeArrow(i, colour, ""));
        ++found.count;
    }
    return found;
}

CircularFlow circularFlowCheck() {
    CircularFlow result;
    const std::size_t before = model::CircularFlowMessages.size();
    // Restores the previous arrow sink when the function returns, including when OrderPipes
    // throws.
    struct SinkGuard {
        engine::CircularFlowArrowSink saved = engine::circularFlowArrowSink;
        ~SinkGuard() { engine::circularFlowArrowSink = saved; }
    } guard;
    // While OrderPipes runs, each circular-flow arrow it reports becomes a red mark.
    engine::circularFlowArrowSink = [&result](const engine::CircularFlowArrow& a) {
        Mark m;
        m.x0 = a.x0;
        m.y0 = a.y0;
        m.x1 = a.x1;
        m.y1 = a.y1;
        m.colour = map::rgb(255, 0, 0);
        result.marks.push_back(m);
    };
    engine::OrderPipes();
    // CircularFlowMessages keeps earlier entries, so only the messages added since `before` are
    // returned.
    result.messages.assign(model::CircularFlowMessages.begin() + static_cast<std::ptrdiff_t>(before),
                           model::CircularFlowMessages.end());
    return result;
}

} // namespace corvane::reports
