/*
 * Builds the QGIS layers of the last run's results in memory, using the caller's TransformState
 * for every local-to-longitude/latitude conversion; each conversion overwrites the state's LongGIS
 * and LatGIS. For pipe data, a Writer holds the layers and one band per item, and each pipe's
 * values pass through its row method, which keeps only values inside the band. Node releases
 * become polygon circles whose radius scales with the release. Line layers first gather pipe
 * indices, then draw each pipe from its upstream to its downstream end.
 */
#include "ResultLayers.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "base/Numbers.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "parameters/settings/SetupMaterials.h"
#include "project/QgisLayerNames.h"

namespace corvane::gis {

// Captions in the order of PipeDataItem, so an index into this array is also an item.
const std::array<const char*, kPipeDataItemCount> kPipeDataCaptions = {
    "Dissolved sulfide", "H2S gas",        "Methyl Mercaptan gas", "Concrete corr. rate", "Dissolved oxygen",
    "Water flow",        "Water velocity", "Bottom shear stress",  "Air flow",            "Air velocity",
    "Air pressure",      "Year placed",    "Lost thickness",       "Remaining life"};

// Bound texts written with '.', in item order; the year row holds calendar years.
const std::array<BandTexts, kPipeDataItemCount> kDefaultPipeDataBands = {{
    {"1.0", "100000"}, {"1.0", "100000"}, {"0.1", "100000"}, {"0.1", "100000"}, {"0.0", "10"},
    {"0.0", "100000"}, {"0.0", "100000"}, {"0.0", "1"},      {"0.0", "10"},     {"0.0", "10"},
    {"101320", "101330"}, {"1800", "2100"}, {"1.0", "1000"}, {"0.0", "10"}}};

const std::array<const char*, kReleaseItemCount> kReleaseCaptions = {"Air release", "H2S release", "MM release",
                                                                     "Tracer release", "Methane release"};

namespace {

// The file-name stems, one per item, and they must stay in item order.
constexpr const auto& kStems = project::kQgisPipeDataStems;
static_assert(kStems.size() == kPipeDataItemCount);
constexpr const char* kUnknownLifeStem = project::kQgisUnknownLifeStem;
// Each unit starts with a space because it is appended straight after the number in a label.
constexpr std::array<const char*, kPipeDataItemCount> kUnits = {" mg/L", " ppm", " ppm", " mm/y", " mg/L", " L/s",
                                                                " m/s",  " Pa",  " L/s", " m/s",  " Pa",   " AD",
                                                                " mm",   " y"};
// The decimals shown per item; the high-resolution set differs only for methyl mercaptan gas.
constexpr std::array<int, kPipeDataItemCount> kDecimalsNormal = {2, 2, 3, 2, 2, 2, 3, 3, 3, 3, 2, 0, 2, 2};
constexpr std::array<int, kPipeDataItemCount> kDecimalsHighRes = {2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 2, 0, 2, 2};
// Turns day counts into years for lost thickness and remaining life.
constexpr double kDaysPerYear = 365.26;

std::string floatError(const std::string& cell) { return "'" + cell + "' is not a valid floating point value"; }
std::string integerError(const std::string& cell) { return "'" + cell + "' is not a valid integer value"; }

// The range check keeps a year well within int, so the later cast for encodeDate cannot overflow.
bool wholeNumber(const std::string& text, long long& out) {
    return base::parseInteger(text, out) && out > -1000000000LL && out < 1000000000LL;
}

// One layer per item (two for the remaining life) with its band.
struct BandLayer {
    // SIZE_MAX means the item is not ticked and has no layer, so no row is written.
    std::size_t layer = SIZE_MAX;
    std::size_t unknownLayer = SIZE_MAX; // remaining life of pipes without a loaded age
    double lower = 0, upper = 0;
    // Both bounds are inclusive; a NaN value passes neither comparison and is dropped.
    bool passes(double v) const { return lower <= v && v <= upper; }
};

struct Writer {
    std::vector<QgisLayer> layers;
    std::array<BandLayer, kPipeDataItemCount> bands;
    char sep = '.';
    std::string label;

    // `wkt`: the row's line, built once for every row drawn on it.
    void row(std::size_t item, std::size_t layer, const std::string& name, double v, int decimals,
             const std::string& wkt) {
        // The label buffer is reused across rows to avoid allocating a new text for each one.
        if (layer == SIZE_MAX || !bands[item].passes(v)) return;
        label.assign(name);
        label += ": ";
        base::appendF(label, v, 15, decimals, sep);
        label += kUnits[item];
        layers[layer].addGeometry(label, wkt);
    }
};

// The wall loss to failure of the pipes, the list searched once per key (a
// network has few pairs of material and size) instead of once per pipe or cell.
class WallLossLookup {
public:
    // The first lookup of a key stores the list's answer, including "not listed", so later pipes
    // with that key skip the search.
    double of(const model::PipeLayoutType& pipe) {
        std::string key = settings::wallLossKey(pipe);
        auto it = m_listed.find(key);
        if (it == m_listed.end()) it = m_listed.emplace(std::move(key), settings::wallLossToFailureOf(pipe)).first;
        // Not listed: the settings' rule on the pipe's own size.
        return it->second ? *it->second : settings::pipeWallLossToFailure(pipe);
    }

private:
    std::unordered_map<std::string, std::optional<double>> m_listed;
};

template <class T>
const T* stepZero(const model::PipeStepArray<T>& a, std::size_t p) {
    // Gives the first time step of row `p`, or null when the row is missing or the array has no
    // columns; callers then use 0.
    return p < a.size() && a.columns() > 0 ? &a.at(p, 0) : nullptr;
}

} // namespace

// Both bounds are parsed before either is written, so an error leaves the row unchanged. For
// example, "0" and "0" become "1" and "2", and "1950" and "1900" become "1950" and "1951".
std::string tidyYearBounds(BandTexts& years) {
    long long lower = 0, upper = 0;
    if (!wholeNumber(years.lower, lower)) return integerError(years.lower);
    if (!wholeNumber(years.upper, upper)) return integerError(years.upper);
    if (lower < 1) lower = 1;
    if (lower >= upper) upper = lower + 1;
    years.lower = std::to_string(lower);
    years.upper = std::to_string(upper);
    return {};
}

// Without pipe ages, only the first eleven items are checked, so the year row is never reached and
// never tidied.
std::string checkPipeDataBands(PipeDataChoice& choice, bool pipeAges, char sep) {
    const std::size_t items = pipeAges ? kPipeDataItemCount : kYearPlaced;
    for (std::size_t k = 0; k < items; ++k) {
        if (k == kYearPlaced) {
            if (std::string message = tidyYearBounds(choice.bands[k]); !message.empty()) return message;
            continue;
        }
        double v = 0;
        // The parsed value is discarded; only whether each bound converts matters here.
        if (!base::parseNumber(choice.bands[k].lower, sep, v)) return floatError(choice.bands[k].lower);
        if (!base::parseNumber(choice.bands[k].upper, sep, v)) return floatError(choice.bands[k].upper);
    }
    return {};
}

// Parse results are ignored here because checkPipeDataBands has already accepted every bound that
// is read.
std::vector<QgisLayer> buildPipeDataLayers(const PipeDataChoice& choice, bool pipeAges, char sep,
                                           TransformState& state) {
    Writer w;
    w.sep = sep;
    const std::size_t items = pipeAges ? kPipeDataItemCount : kYearPlaced;
    for (std::size_t k = 0; k < items; ++k) {
        BandLayer& b = w.bands[k];
        if (k == kYearPlaced) {
            long long lo = 0, hi = 0;
            wholeNumber(choice.bands[k].lower, lo);
            wholeNumber(choice.bands[k].upper, hi);
            // Year bounds become dates of 1 January, so they compare directly with the pipes'
            // placement dates.
            b.lower = base::encodeDate(static_cast<int>(lo), 1, 1);
            b.upper = base::encodeDate(static_cast<int>(hi), 1, 1);
        } else {
            base::parseNumber(choice.bands[k].lower, sep, b.lower);
            base::parseNumber(choice.bands[k].upper, sep, b.upper);
        }
        if (!choice.ticked[k]) continue;
        // The band is part of the file name; for example, stem + "1.0-100000.txt" for the default
        // dissolved sulfide band.
        const std::string tail = choice.bands[k].lower + "-" + choice.bands[k].upper + ".txt";
        b.layer = w.layers.size();
        w.layers.emplace_back(kStems[k] + tail);
        // Remaining life gets a second layer with the same band for pipes whose age was not
        // loaded.
        if (k == kRemainingLife) {
            b.unknownLayer = w.layers.size();
            w.layers.emplace_back(kUnknownLifeStem + tail);
        }
    }
    const auto& setup = model::ProjectSetupRecord;
    const std::size_t nPipes = std::min<std::size_t>(setup.nPipes, model::PipeLayout.size());
    const bool highRes = choice.highResolution;
    const auto& dec = highRes ? kDecimalsHighRes : kDecimalsNormal;
    // The cell scan runs only when one of the first five cell-based items, or, with ages, lost
    // thickness or remaining life, is ticked.
    const bool cellsWanted = std::any_of(choice.ticked.begin(), choice.ticked.begin() + kWaterFlow, [](bool t) { return t; }) ||
                             (pipeAges && (choice.ticked[kLostThickness] || choice.ticked[kRemainingLife]));
    // High resolution: the "lon lat" texts of the n + 1 converted points of a
    // pipe, each point converted and written once for the two segments and
    // the seven layers it belongs to.
    std::vector<std::string> points;
    std::string line, segment, upText, dwText;
    WallLossLookup wallLoss;
    for (std::size_t p = 0; p < nPipes; ++p) {
        const model::PipeLayoutType& pipe = model::PipeLayout[p];
        const bool forceMain = pipe.PipeType == "P";
        // Force mains are the pipes of type "P".
        if (forceMain && !choice.includeForceMains) continue;
        GetLongLatGIS(state, pipe.UpX, pipe.UpY);
        upText.clear();
        appendLonLat(upText, state.LongGIS, state.LatGIS);
        GetLongLatGIS(state, pipe.DwX, pipe.DwY);
        dwText.clear();
        appendLonLat(dwText, state.LongGIS, state.LatGIS);
        // One line WKT per pipe, reused by every layer that draws the whole pipe.
        assignLineWkt(line, upText, dwText);
        const std::string name = pipe.PipeName.utf8();
        const model::WaterHydraulicsType* water = stepZero(model::WaterHydraulics, p);
        const double qw = water ? water->Qw : 0;
        const bool loadedAge = pipe.AgeLoaded;
        const double ageDays = choice.now - pipe.Age;
        // Pipes without a loaded age are aged from the parameter set's age instead.
        const double lifeDays = choice.now - (loadedAge ? pipe.Age : model::ParSetRecord.Age);
        // Looked up only once the pipe has a corroding cell and remaining life is ticked, so pipes
        // that need no wall loss never search.
        std::optional<double> loss; // of this pipe, looked up at its first corroding cell
        const auto lifeRows = [&](double s, const std::string& at) {
            // Without a loaded age, lost thickness is written as 0. For example, s = 0.5 mm/y over
            // 3652.6 days is 10 years, giving 5 mm.
            w.row(kLostThickness, w.bands[kLostThickness].layer, name, loadedAge ? ageDays * s / kDaysPerYear : 0,
                  dec[kLostThickness], at);
            // s > 0 keeps the division by s below defined.
            if (s > 0 && choice.ticked[kRemainingLife]) {
                if (!loss) loss = wallLoss.of(pipe);
                // The simulated rate is the mean along the moist perimeter; the settings'
                // factor turns it into the rate where the wall corrodes most.
                const double lost = model::ParSetRecord.PeakCorrFactor * s * lifeDays / kDaysPerYear;
                // For example, a loss to failure of 20 mm, a factor of 2, s = 0.5 and 10 years
                // gives 10 mm lost and (20 − 10) / 0.5 = 20 years; the result never goes below 0.
                const double life = std::max(0.0, (*loss - lost) / s);
                const BandLayer& b = w.bands[kRemainingLife];
                w.row(kRemainingLife, loadedAge ? b.layer : b.unknownLayer, name, life, dec[kRemainingLife], at);
            }
        };
        // Pipes at or below the flow limit get no flow-based rows, but can still get the year row.
        if (qw > choice.minFlow) {
            const std::vector<model::GasWaterVar>* cells = p < model::GasWater.size() ? &model::GasWater[p] : nullptr;
            const std::size_t nCells = cells ? cells->size() : 0;
            if (cellsWanted && !highRes) {
                // Maxima start at 0, so negative cell values never show.
                std::array<double, 5> m{};
                double s = 0;
                for (std::size_t c = 0; c < nCells; ++c) {
                    const model::GasWaterVar& g = (*cells)[c];
                    // The gas fractions are multiplied by 1e6 to give the ppm their units name;
                    // the rate column follows the map's accumulated-corrosion choice.
                    const double values[5] = {g.SH2Sdisw, g.pH2Sg * 1e6, g.pMMg * 1e6,
                                              choice.accumulatedCorrosion ? g.CorrSum : g.SurfaceCorrosion, g.SO};
                    for (std::size_t k = 0; k < 5; ++k) m[k] = std::max(m[k], values[k]);
                    s = std::max<double>(s, g.SurfaceCorrosion);
                }
                for (std::size_t k = 0; k < 5; ++k) w.row(k, w.bands[k].layer, name, m[k], dec[k], line);
                if (pipeAges) lifeRows(s, line);
            } else if (cellsWanted) {
                const double dx = pipe.DwX - pipe.UpX, dy = pipe.DwY - pipe.UpY;
                const double d = std::sqrt(dx * dx + dy * dy);
                // A pipe with nCells cells is drawn as nCells − 3 segments; for example, 13 cells
                // give 10 segments over 11 points.
                const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(nCells) - 3;
                // A zero-length pipe, or one with too few cells, gets no high-resolution rows at
                // all.
                if (d > 0 && n >= 1) {
                    points.resize(static_cast<std::size_t>(n + 1));
                    for (std::ptrdiff_t j = 0; j <= n; ++j) {
                        // Points are evenly spaced fractions of the pipe, from f = 0 at upstream
                        // to f = 1 at downstream.
                        const double f = static_cast<double>(j) / static_cast<double>(n);
                        GetLongLatGIS(state, pipe.UpX + f * dx, pipe.UpY + f * dy);
                        std::string& text = points[static_cast<std::size_t>(j)];
                        text.clear();
                        appendLonLat(text, state.LongGIS, state.LatGIS);
                    }
                    for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
                        // Segment j carries the values of cell j.
                        const model::GasWaterVar& g = (*cells)[j];
                        assignLineWkt(segment, points[j], points[j + 1]);
                        const std::string& seg = segment;
                        const double values[5] = {g.SH2Sdisw, g.pH2Sg * 1e6, g.pMMg * 1e6, g.SurfaceCorrosion, g.SO};
                        for (std::size_t k = 0; k < 5; ++k) w.row(k, w.bands[k].layer, name, values[k], dec[k], seg);
                        if (pipeAges) lifeRows(g.SurfaceCorrosion, seg);
                    }
                }
            }
            // Flow is stored in m3/s and shown in L/s, hence the factor of 1000.
            w.row(kWaterFlow, w.bands[kWaterFlow].layer, name, qw * 1000, dec[kWaterFlow], line);
            w.row(kWaterVelocity, w.bands[kWaterVelocity].layer, name, water ? water->Vw : 0, dec[kWaterVelocity], line);
            // Air items apply only to pipes of type "G" that carry water.
            if (pipe.PipeType == "G" && qw > 0) {
                const float* shear = stepZero(model::WallShear, p);
                const model::GasHydraulicsType* gas = stepZero(model::GasHydraulics, p);
                const model::PipeLoadedParType* loaded = stepZero(model::PipeLoadedPar, p);
                w.row(kBottomShearStress, w.bands[kBottomShearStress].layer, name, shear ? *shear : 0,
                      dec[kBottomShearStress], line);
                w.row(kAirFlow, w.bands[kAirFlow].layer, name, gas ? gas->Qg * 1000 : 0, dec[kAirFlow], line);
                w.row(kAirVelocity, w.bands[kAirVelocity].layer, name, gas ? gas->vg : 0, dec[kAirVelocity], line);
                w.row(kAirPressure, w.bands[kAirPressure].layer, name,
                      loaded ? std::max(loaded->BKpUp, loaded->BKpDw) : 0, dec[kAirPressure], line);
            }
        }
        // Placement dates are compared with the January-1 dates of the year band, and the label
        // shows only the decoded year.
        if (pipeAges && w.bands[kYearPlaced].layer != SIZE_MAX && w.bands[kYearPlaced].passes(pipe.Age)) {
            int year = 0, month = 0, day = 0;
            base::decodeDate(pipe.Age, year, month, day);
            w.label.assign(name);
            w.label += ": " + std::to_string(year) + kUnits[kYearPlaced];
            w.layers[w.bands[kYearPlaced].layer].addGeometry(w.label, line);
        }
    }
    return std::move(w.layers);
}

// ---- Node releases ----------------------------------------------------------------

namespace {

constexpr const auto& kReleaseFiles = project::kQgisReleaseLayerFiles;
static_assert(kReleaseFiles.size() == kReleaseItemCount);
constexpr std::array<const char*, kReleaseItemCount> kReleaseUnits = {" m3/d", " g/d", " g/d", " g/d", " g/d"};
constexpr std::array<int, kReleaseItemCount> kReleaseDecimals = {1, 3, 3, 3, 3};
// With T in kelvin, m / (R T) gives the grams per cubic metre of a pure gas at 1 atm.
constexpr double kGasConstant = 8.20576e-5; // m3 atm / (mol K)
// Circle vertices are 2π/80 apart.
constexpr double kStep = 0.07853981633974483; // 2 pi / 80
constexpr double kTwoPi = 6.283185307179586;
// A circle row at most: a label of 50 characters and its value, 82 vertices
// of up to 27 bytes, "POLYGON((", "))" and the line end.
constexpr std::size_t kCircleBytes = 80 + 82 * 27 + 13;

} // namespace

// The intake is negated so that a releasing node (negative intake) gives positive releases, and
// each result is multiplied by 86400 to give a daily figure.
std::array<double, kReleaseItemCount> nodeReleases(double qgIntake, double pH2S, double pMM, double pTracer,
                                                   double pCH4, double temperature, double tracerMolarMass) {
    const double q = -qgIntake;
    // At 20 °C, R T is 0.024055, so c(34.08) is about 1416.7. An outflow of 0.001 with a partial
    // pressure of 1e-6 then gives 86.4 m3/d of air and about 0.122 g/d of H2S.
    const auto c = [&](double m) { return 1 / ((temperature + 273.15) * kGasConstant) * m; };
    return {q * 86400, q * pH2S * c(34.08) * 86400, q * pMM * c(48.11) * 86400,
            q * pTracer * c(tracerMolarMass) * 86400, q * pCH4 * c(16.04) * 86400};
}

// Stops at the first cell that does not parse, so `values` may be only partly filled when a
// message is returned.
std::string checkReleaseCells(const ReleaseChoice& choice, char sep,
                              std::array<std::array<double, 3>, kReleaseItemCount>& values) {
    for (std::size_t k = 0; k < kReleaseItemCount; ++k)
        for (std::size_t c = 0; c < 3; ++c)
            if (!base::parseNumber(choice.cells[k][c], sep, values[k][c])) return floatError(choice.cells[k][c]);
    return {};
}

std::vector<QgisLayer> buildReleaseLayers(const ReleaseChoice& choice,
                                          const std::array<std::array<double, 3>, kReleaseItemCount>& values,
                                          char sep, TransformState& state) {
    std::vector<QgisLayer> layers;
    std::array<std::size_t, kReleaseItemCount> index{};
    index.fill(SIZE_MAX);
    for (std::size_t k = 0; k < kReleaseItemCount; ++k) {
        if (!choice.ticked[k]) continue;
        index[k] = layers.size();
        layers.emplace_back(kReleaseFiles[k]);
    }
    // With nothing ticked, no node data is read.
    if (layers.empty()) return layers;
    const std::size_t nNodes = std::min<std::size_t>(
        {static_cast<std::size_t>(model::ProjectSetupRecord.nNodes), model::NodeFixed.size(), model::NodeVaried.size()});
    // Without a time column there are no releases, and the ticked layers come back with no rows.
    if (model::NodeVaried.columns() == 0) return layers;
    // The circles of a layer are some 2 kB each: room for all of them at once
    // spares the copies of a text that doubles its way up to megabytes.
    std::size_t releasing = 0;
    // The `!(x < 0)` form of the later test counts and skips NaN intakes the same way.
    for (std::size_t i = 0; i < nNodes; ++i) releasing += model::NodeVaried.at(i, 0).QgIntake < 0 ? 1 : 0;
    for (QgisLayer& layer : layers) layer.reserve(releasing * kCircleBytes);
    std::string line;
    for (std::size_t i = 0; i < nNodes; ++i) {
        const model::NodeVariedType& nv = model::NodeVaried.at(i, 0);
        if (!(nv.QgIntake < 0)) continue;
        const model::NodeFixedType& node = model::NodeFixed[i];
        const auto release = nodeReleases(nv.QgIntake, nv.pH2Sg, nv.pMMg, nv.pTracerg, nv.pCH4g, choice.temperature,
                                          choice.tracerMolarMass);
        for (std::size_t k = 0; k < kReleaseItemCount; ++k) {
            const double v = release[k];
            // The lower bound is exclusive and the upper bound inclusive.
            if (index[k] == SIZE_MAX || !(values[k][0] < v && v <= values[k][1])) continue;
            // The radius is the release times the row's scale, in local units; for example, 86.4
            // m3/d at a scale of 0.1 gives 8.64.
            const double r = v * values[k][2];
            line.assign(node.Name.utf8());
            line += ' ';
            base::appendF(line, v, 15, kReleaseDecimals[k], sep);
            line += kReleaseUnits[k];
            std::vector<double> ring;
            ring.reserve(2 * 82);
            double theta = 0;
            // Theta runs from 0 to 2π in 80 steps, giving 81 vertices; the half-step margin keeps
            // the last vertex despite rounding.
            for (int j = 0; j < 81 && theta <= kTwoPi + kStep / 2; ++j, theta += kStep) {
                GetLongLatGIS(state, node.X + r * std::cos(theta), node.Y + r * std::sin(theta));
                ring.push_back(state.LongGIS);
                ring.push_back(state.LatGIS);
            }
            // The first vertex is repeated so that the ring is closed, giving the 82 vertices
            // kCircleBytes allows for.
            ring.push_back(ring[0]);
            ring.push_back(ring[1]);
            layers[index[k]].addPolygon(line, ring);
        }
    }
    return layers;
}

// ---- Line layers ----------------------------------------------------------------

std::string lineLayerPipes(LineLayer kind, std::int32_t net, std::vector<std::size_t>& pipes, std::string& file) {
    // Indices stay below the smaller of the declared and stored pipe counts, which buildLineLayer
    // relies on when indexing PipeLayout.
    const std::size_t nPipes = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
    pipes.clear();
    // On a message, `pipes` is empty and `file` is left as it was.
    switch (kind) {
    case LineLayer::MarkedPipes:
        // The walk stops at the shorter of the pipe count and the results array.
        for (std::size_t p = 0; p < nPipes && p < model::PipeResults.size(); ++p)
            if (model::PipeResults[p].CalcDone) pipes.push_back(p);
        if (pipes.empty()) return "No pipes were marked";
        file = project::kQgisMarkedPipesFile;
        break;
    case LineLayer::FlowPath:
        // A walk left by a search that found no path, or was cancelled, is no path.
        if (!map::FlowPathShown || map::FlowPath.empty()) return "No flow path was selected";
        // Indices outside the network are skipped, so the layer keeps only drawable pipes, in path
        // order.
        for (const std::int32_t p : map::FlowPath)
            if (p >= 0 && static_cast<std::size_t>(p) < nPipes) pipes.push_back(static_cast<std::size_t>(p));
        file = project::kQgisFlowPathFile;
        break;
    case LineLayer::AirFlowNet:
        if (!map::BriskoNetsShown || net < 0) return "No air flow net was selected";
        // The characteristics window's closing may leave the net numbers short.
        for (std::size_t p = 0; p < nPipes && p < map::BriskoNetOfPipe.size(); ++p)
            if (map::BriskoNetOfPipe[p] == net) pipes.push_back(p);
        // The net number is part of the file name, so each net gets its own file.
        file = std::string(project::kQgisAirFlowNetPrefix) + std::to_string(net) + std::string(project::kQgisAirFlowNetSuffix);
        break;
    }
    return {};
}

QgisLayer buildLineLayer(const std::string& file, const std::vector<std::size_t>& pipes, TransformState& state) {
    QgisLayer layer(file);
    for (const std::size_t p : pipes) {
        const model::PipeLayoutType& pipe = model::PipeLayout[p];
        // The upstream position is copied out before the second conversion overwrites the state.
        GetLongLatGIS(state, pipe.UpX, pipe.UpY);
        const double lon1 = state.LongGIS, lat1 = state.LatGIS;
        GetLongLatGIS(state, pipe.DwX, pipe.DwY);
        layer.addLine(pipe.PipeName.utf8(), lon1, lat1, state.LongGIS, state.LatGIS);
    }
    return layer;
}

} // namespace corvane::gis
