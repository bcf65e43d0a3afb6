/*
 * Builds the map's marker layers by scanning the global model tables: PipeLayout up to
 * mapPipeCount, NodeFixed, and the per-step result arrays NodeVaried, WaterHydraulics,
 * GasHydraulics, VarParEnd and VarParCstart. Every lookup into a result array goes through entry,
 * which returns null for a row or column the array lacks, so missing results read as zero or skip
 * the item. Each public function returns plain MarkItem lists built by pipeArrow, point or
 * nodePoint, and nothing here draws. Only toggleBreakNode writes model state, changing one
 * NodeFixed record; the other functions only read.
 */
#include "map/MarkerLayers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <unordered_map>

#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "map/MapLayers.h"
#include "model/Globals.h"
#include "model/SortedNameList.h"

namespace corvane::map {

namespace {

const model::PipeLayoutType& pipe(std::size_t p) { return model::PipeLayout[p]; }

template <class T>
const T* entry(const model::PipeStepArray<T>& a, std::size_t row, std::int64_t column) {
    // Null when the row is past the array's size or the column is negative or past its column
    // count, so callers treat a pipe or node without results, or a step that was not stored, as
    // absent.
    if (row >= a.size() || column < 0 || static_cast<std::size_t>(column) >= a.columns()) return nullptr;
    return &a[row][static_cast<std::size_t>(column)];
}

// Qw of the pipe at step 0, or 0 when WaterHydraulics has no such entry, so callers that need
// strictly positive flow skip pipes without results.
double flow0(std::size_t p) {
    const auto* w = entry(model::WaterHydraulics, p, 0);
    return w ? w->Qw : 0.0;
}

// Bounds-checked so negative or out-of-range entries of a node's pipe lists count as not a force
// main instead of indexing PipeLayout.
bool isForceMain(std::int64_t p) {
    return p >= 0 && static_cast<std::size_t>(p) < mapPipeCount() && pipe(static_cast<std::size_t>(p)).PipeType == "P";
}

MarkItem point(double x, double y, std::string label, Rgb colour, std::int32_t tag) {
    return {x, y, x, y, std::move(label), colour, tag};
}

// Reads X and Y from NodeFixed without a bounds check and tags the point with the node index, so
// callers pass only indices below NodeFixed.size().
MarkItem nodePoint(std::size_t n, std::string label, Rgb colour) {
    const auto& node = model::NodeFixed[n];
    return point(node.X, node.Y, std::move(label), colour, static_cast<std::int32_t>(n));
}

// The entries of a node's pipe list: up to its count, ending at the first -1.
template <class F>
void forEachListed(const std::array<std::int32_t, 21>& list, std::uint8_t count, F f) {
    // The count is clamped to the 21 slots, so a stored count above the array size cannot read
    // past it.
    const std::size_t n = std::min<std::size_t>(count, list.size());
    for (std::size_t k = 0; k < n; ++k) {
        if (list[k] == -1) break;
        f(list[k]);
    }
}

// 64-bit key of an exact coordinate pair; -0 and 0 are one point.
struct PointKey {
    std::uint64_t x, y;
    bool operator==(const PointKey&) const = default;
};
struct PointKeyHash {
    // The x bits are multiplied before the xor so that swapped pairs such as (a, b) and (b, a) do
    // not hash alike and equal coordinates do not cancel to zero.
    std::size_t operator()(const PointKey& k) const { return std::hash<std::uint64_t>()(k.x * 0x9E3779B97F4A7C15ull ^ k.y); }
};
std::uint64_t bitsOf(double v) {
    if (v == 0) v = 0; // folds -0 into 0
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

} // namespace

Rgb calloutColour(const std::array<std::uint8_t, 3>& bytes, bool useRgb) {
    return useRgb ? rgb(bytes[0], bytes[1], bytes[2]) : kCalloutDefaultColour;
}

MarkItem pipeArrow(std::size_t p, std::string label, Rgb colour) {
    const auto& l = pipe(p);
    return {l.UpX, l.UpY, l.DwX, l.DwY, std::move(label), colour, static_cast<std::int32_t>(p)};
}

// ---- Pipes ------------------------------------------------------------------------------

FlowDivisions flowDivisions(int n) {
    FlowDivisions out;
    if (n <= 0) return out;
    // The factor lets a share slightly above 1/n pass: for n = 4 the limit is 0.25 x 1.001 =
    // 0.25025.
    const double limit = 1.0 / n * 1.001;
    std::set<std::string> names;
    for (std::size_t p = 0; p < mapPipeCount(); ++p) {
        const auto& l = pipe(p);
        // Written as negated comparisons so that a NaN flow or share fails the test and the pipe
        // is skipped.
        if (!l.IsDivider || !(flow0(p) > 0) || !(l.FlowQdivider <= limit)) continue;
        out.arrows.push_back(pipeArrow(p, "", kFlowDivisionColour));
        // Names go into a set after case folding, so several flowing branches from one upstream
        // node count as one division.
        names.insert(model::SortedNameList::foldCase(l.UpNodeName.view()));
    }
    out.divisions = names.size();
    return out;
}

// With withFlow false, the test q >= 0 also admits end pipes without a WaterHydraulics entry,
// since flow0 gives them 0. A flow of 0.0125 is labelled with the pipe name followed by 12.50 L/s.
std::vector<MarkItem> dischargePoints(bool withFlow, Rgb colour, char sep) {
    std::vector<MarkItem> out;
    for (std::size_t p = 0; p < mapPipeCount(); ++p) {
        const auto& l = pipe(p);
        const double q = flow0(p);
        if (!l.IsEndPipe || !(withFlow ? q > 0 : q >= 0)) continue;
        out.push_back(point(l.DwX, l.DwY, l.PipeName.utf8() + " " + base::formatFixed(q * 1000, 2, sep) + " L/s",
                            colour, static_cast<std::int32_t>(p)));
    }
    return out;
}

DropMarks dropsAndSteps(bool drops, bool steps, double h, Rgb colour, char sep) {
    DropMarks out;
    // Every mark adds one arrow and one text, so the two vectors stay index-aligned.
    auto add = [&](std::size_t p, double height) {
        out.arrows.push_back(pipeArrow(p, "", colour));
        const auto& l = pipe(p);
        out.texts.push_back(point(l.DwX, l.DwY, base::formatFixed(height, 2, sep) + " m", colour,
                                  static_cast<std::int32_t>(p)));
    };
    if (drops)
        for (std::size_t p = 0; p < mapPipeCount(); ++p)
            if (pipe(p).HDownDrop > h) add(p, pipe(p).HDownDrop);
    // A pipe that passes both tests is added twice. Steps are tested by magnitude but labelled
    // with the negated value: HUpStep -0.4 with h 0.3 gives an arrow and the text 0.40 m.
    if (steps)
        for (std::size_t p = 0; p < mapPipeCount(); ++p)
            if (std::fabs(pipe(p).HUpStep) > h) add(p, -pipe(p).HUpStep);
    return out;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> pipePairs(bool counterCurrent) {
    // Pipes sorted by (upstream node, downstream node, index), so that pipe i
    // finds its partners j > i by two binary searches, without a scan of all pipes.
    const std::size_t n = mapPipeCount();
    auto key = [](std::int32_t a, std::int32_t b) {
        // Casting through uint32 keeps negative node ids from sign-extending into the upper half;
        // the upstream id fills the high 32 bits, so sorting groups pipes by upstream node, then
        // by downstream node.
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32 | static_cast<std::uint32_t>(b);
    };
    struct Entry {
        std::uint64_t ends;
        std::uint32_t pipe;
        // Ties are ordered by pipe index so the search below can start just past pipe i.
        bool operator<(const Entry& o) const { return ends != o.ends ? ends < o.ends : pipe < o.pipe; }
    };
    std::vector<Entry> byEnds(n);
    for (std::size_t p = 0; p < n; ++p)
        byEnds[p] = {key(pipe(p).UpNodeIDno, pipe(p).DwNodeIDno), static_cast<std::uint32_t>(p)};
    std::sort(byEnds.begin(), byEnds.end());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& l = pipe(i);
        const std::uint64_t wanted = counterCurrent ? key(l.DwNodeIDno, l.UpNodeIDno) : key(l.UpNodeIDno, l.DwNodeIDno);
        // upper_bound on (wanted, i) lands on the first entry with these ends and a pipe index
        // above i, so each pair appears once with i < j. Example: pipes 0 A to B, 1 B to A and 2 A
        // to B give the parallel pair (0,2) and the counter-current pairs (0,1) and (1,2).
        auto j = std::upper_bound(byEnds.begin(), byEnds.end(), Entry{wanted, static_cast<std::uint32_t>(i)});
        for (; j != byEnds.end() && j->ends == wanted; ++j) out.emplace_back(static_cast<std::uint32_t>(i), j->pipe);
    }
    return out;
}

PairMarks pairMarks(bool counterCurrent) {
    PairMarks out;
    const Rgb colour = counterCurrent ? kCounterCurrentColour : kParallelColour;
    // A pipe with several partners gets one arrow per pair, so the same arrow can repeat in the
    // result.
    for (const auto& [i, j] : pipePairs(counterCurrent)) {
        out.arrows.push_back(pipeArrow(i, "", colour));
        if (counterCurrent) {
            const auto& l = pipe(i);
            out.midpoints.push_back(point((l.UpX + l.DwX) / 2, (l.UpY + l.DwY) / 2, " ", kMidpointColour,
                                          static_cast<std::int32_t>(i)));
        }
    }
    return out;
}

// The order here must match the box order of kModBoxes, since modifiedPipes pairs flags and boxes
// by position.
std::array<bool, kModBoxes> modifiedFlags(const model::PipeLayoutType& l) {
    return {bool(l.ModDi),  bool(l.ModWidth), bool(l.ModHeight), bool(l.ModSlope), bool(l.ModShape),
            bool(l.ModMaterial), bool(l.ModRoughness), bool(l.ModUpZ), bool(l.ModUpX), bool(l.ModUpY),
            bool(l.ModDwZ), bool(l.ModDwX), bool(l.ModDwY), bool(l.ModEdited)};
}

std::vector<MarkItem> modifiedPipes(const std::array<bool, kModBoxes>& boxes) {
    std::vector<MarkItem> out;
    for (std::size_t p = 0; p < mapPipeCount(); ++p) {
        const auto flags = modifiedFlags(pipe(p));
        bool shown = false;
        // A pipe is shown when any of its set flags has its box ticked.
        for (std::size_t k = 0; k < kModBoxes; ++k) shown = shown || (flags[k] && boxes[k]);
        if (shown) out.push_back(pipeArrow(p, std::to_string(p), kModifiedColour));
    }
    return out;
}

// ---- Nodes ------------------------------------------------------------------------------

namespace {

// Tests every node index in NodeFixed and labels the points with the node's name.
template <class Test>
std::vector<MarkItem> nodesWhere(Rgb colour, Test test) {
    std::vector<MarkItem> out;
    for (std::size_t n = 0; n < model::NodeFixed.size(); ++n)
        if (test(n)) out.push_back(nodePoint(n, model::NodeFixed[n].Name.utf8(), colour));
    return out;
}

} // namespace

std::vector<MarkItem> pumpStations(Rgb colour) {
    return nodesWhere(colour, [](std::size_t n) {
        const auto* v = entry(model::NodeVaried, n, 0);
        if (!v) return false;
        // A node whose only entering pipes are force mains is not a pump station, so a node
        // joining two force mains in series is not marked.
        bool fmLeaves = false, anyEnters = false, otherEnters = false;
        forEachListed(v->QwFrNodePipes, v->nQwFr, [&](std::int32_t p) { fmLeaves = fmLeaves || isForceMain(p); });
        forEachListed(v->QwToNodePipes, v->nQwTo, [&](std::int32_t p) {
            anyEnters = true;
            otherEnters = otherEnters || !isForceMain(p);
        });
        return fmLeaves && (!anyEnters || otherEnters);
    });
}

std::vector<MarkItem> forceMainDischarges(Rgb colour) {
    return nodesWhere(colour, [](std::size_t n) {
        const auto* v = entry(model::NodeVaried, n, 0);
        if (!v) return false;
        bool fmEnters = false, otherLeaves = false;
        // A node with no leaving pipe, or with only force mains leaving, is not marked.
        forEachListed(v->QwToNodePipes, v->nQwTo, [&](std::int32_t p) { fmEnters = fmEnters || isForceMain(p); });
        forEachListed(v->QwFrNodePipes, v->nQwFr, [&](std::int32_t p) { otherLeaves = otherLeaves || !isForceMain(p); });
        return fmEnters && otherLeaves;
    });
}

std::vector<MarkItem> loadedNodes(bool water, Rgb colour) {
    return nodesWhere(colour, [water](std::size_t n) {
        // Without water the test reads NodeFixed only and needs no step-0 results; with water, a
        // node without a NodeVaried entry is not marked.
        if (!water) return bool(model::NodeFixed[n].ZinvLoaded);
        const auto* v = entry(model::NodeVaried, n, 0);
        return v && v->Vwat > 0;
    });
}

std::vector<MarkItem> hydraulicJumps(const std::vector<std::array<double, 3>>& jumps, Rgb colour, char sep) {
    std::vector<MarkItem> out;
    out.reserve(jumps.size());
    for (const auto& j : jumps) {
        // Only finite values in [0, 2^31 - 1) are cast, which avoids an out-of-range conversion;
        // others get tag -1. A row (12.7, x, y) gets tag 12 and the label formatGeneral(12.7).
        const std::int32_t tag = std::isfinite(j[0]) && j[0] >= 0 && j[0] < 2147483647.0 ? static_cast<std::int32_t>(j[0]) : -1;
        out.push_back(point(j[1], j[2], base::formatGeneral(j[0], sep), colour, tag));
    }
    return out;
}

std::vector<MarkItem> dosingPoints(bool showType) {
    struct Chemical {
        std::vector<double> model::DosingType::*series;
        const char* name;
        Rgb colour;
    };
    // The order decides the label order and, through the carried colour, which chemical's colour a
    // point with several chemicals takes: the last one listed with a positive first value.
    static constexpr Chemical kChemicals[] = {
        {&model::DosingType::Fe2, "Ferrous", rgb(128, 128, 0)},
        {&model::DosingType::Fe3, "Ferric", rgb(0, 255, 255)},
        {&model::DosingType::NO3, "Nitrate", rgb(0, 0, 128)},
        {&model::DosingType::O2, "Oxygen", rgb(255, 255, 0)},
        {&model::DosingType::H2O2, "Hydrogen peroxide", rgb(192, 192, 192)},
        {&model::DosingType::OCl, "Hypochlorite", rgb(188, 143, 143)},
        {&model::DosingType::dBase, "Base", rgb(192, 192, 192)},
        {&model::DosingType::MgOH2, "Magnesium hydroxide", rgb(0, 255, 0)},
        {&model::DosingType::TracerW, "Tracer in water", rgb(128, 0, 128)},
        {&model::DosingType::TracerG, "Tracer in gas", rgb(192, 220, 192)},
    };
    std::vector<MarkItem> out;
    Rgb colour = 0; // the colour last assigned in this pass; black before any
    for (const auto& d : model::DosingPoints) {
        std::string text;
        for (const auto& c : kChemicals) {
            const auto& series = d.*(c.series);
            // Only the first value of each series counts; an empty series, or a value that is not
            // positive (NaN included), means the chemical is not dosed.
            if (series.empty() || !(series[0] > 0)) continue;
            if (!text.empty()) text += " + ";
            text += c.name;
            colour = c.colour;
        }
        if (text.empty()) text = "No dosing";
        // The colour chosen above still carries to the next dosing point even when this one is
        // skipped, and a point with no dosing takes the colour left by earlier points.
        if (d.n >= mapPipeCount()) continue; // a dosing pipe the network does not hold has no place
        const auto& l = pipe(d.n);
        out.push_back(point(l.UpX, l.UpY, showType ? text : " ", colour, static_cast<std::int32_t>(d.n)));
    }
    return out;
}

// ---- Callouts ---------------------------------------------------------------------------

std::vector<MarkItem> xyCalloutPoints(const std::vector<model::XYcalloutsType>& list, std::size_t count, bool labels,
                                      const MapExtentType& extent, double maxDistance) {
    // Reads only the first count entries, and never past the end of the list.
    const std::size_t c = std::min(count, list.size());
    // Entries grouped by their exact point, in list order; the first entry of
    // a group carries the labels of all. NaN equals nothing, not even itself.
    std::unordered_map<PointKey, std::size_t, PointKeyHash> firstAt;
    firstAt.reserve(c);
    std::vector<std::string> text(c);
    std::vector<char> first(c, 0);
    for (std::size_t i = 0; i < c; ++i) {
        const auto& e = list[i];
        std::size_t owner = i;
        // try_emplace keeps the first index stored for a point, so owner is the earliest entry at
        // that exact point; NaN coordinates bypass the map and own themselves. Example: entries 0
        // (1,2) "a", 1 (3,4) "b" and 2 (1,2) "c" give a point at entry 0 labelled "a; c" and one
        // at entry 1 labelled "b".
        if (!std::isnan(e.x) && !std::isnan(e.y)) owner = firstAt.try_emplace({bitsOf(e.x), bitsOf(e.y)}, i).first->second;
        if (owner == i) first[i] = 1;
        // An entry with NaN adds no label, so it stays first with empty text.
        if (std::isnan(e.x) || std::isnan(e.y)) continue;
        std::string& t = text[owner];
        if (!t.empty()) t += "; ";
        // With labels off no text is ever added, so no separator appears and every point gets a
        // single space as its label.
        if (labels) t += e.xyLabel.utf8();
    }
    // The four corners give the extent's bounding box, widened by maxDistance on every side; an
    // entry exactly on the widened border is kept.
    const double xMin = std::min({extent.X[0], extent.X[1], extent.X[2], extent.X[3]}) - maxDistance;
    const double xMax = std::max({extent.X[0], extent.X[1], extent.X[2], extent.X[3]}) + maxDistance;
    const double yMin = std::min({extent.Y[0], extent.Y[1], extent.Y[2], extent.Y[3]}) - maxDistance;
    const double yMax = std::max({extent.Y[0], extent.Y[1], extent.Y[2], extent.Y[3]}) + maxDistance;
    std::vector<MarkItem> out;
    for (std::size_t i = 0; i < c; ++i) {
        if (!first[i]) continue;
        const auto& e = list[i];
        if (e.x < xMin || e.x > xMax || e.y < yMin || e.y > yMax) continue;
        // Moving the text is allowed because each owner index is visited once.
        out.push_back(point(e.x, e.y, text[i].empty() ? " " : std::move(text[i]), calloutColour(e.RGB, bool(e.UseRGB)),
                            static_cast<std::int32_t>(i)));
    }
    return out;
}

std::vector<MarkItem> nodeCallouts(const std::string& path, std::size_t count, std::string& error) {
    std::vector<MarkItem> out;
    // Cleared first, so an empty error after the call means the file was read.
    error.clear();
    std::vector<model::NodeCalloutsType> records;
    try {
        // Any std::exception from the read becomes the error text with an empty result; other
        // exception types pass on to the caller.
        records = base::readRecordFile<model::NodeCalloutsType>(path, count);
    } catch (const std::exception& e) {
        error = e.what();
        return out;
    }
    for (const auto& r : records) {
        // Callouts pointing past NodeFixed are dropped without setting error.
        if (r.PositionInNodeFile >= model::NodeFixed.size()) continue;
        out.push_back(nodePoint(r.PositionInNodeFile, r.NodeText.utf8(), calloutColour(r.RGB, bool(r.UseRGB))));
    }
    return out;
}

GasEquilibrium gasEquilibriumAt(double temperature, double beta) {
    // The difference of reciprocal absolute temperatures against 298 K. At 25 degrees C it is
    // about -1.7e-6, so each constant stays near its base value of 560, 40200 or 200.
    const double inv = 1 / (temperature + 273.15) - 1.0 / 298;
    GasEquilibrium g;
    g.beta = beta;
    g.henryH2S = 560 * std::exp(-2150 * inv);
    g.henryCH4 = 40200 * std::exp(-1600 * inv);
    g.henryMM = 200 * std::exp(-2500 * inv);
    return g;
}

std::vector<MarkItem> gasEqCallouts(std::size_t count, const GasEquilibrium& eq, char sep) {
    std::vector<MarkItem> out;
    const std::size_t c = std::min(count, model::GasEqCallouts.size());
    for (std::size_t k = 0; k < c; ++k) {
        const auto& callout = model::GasEqCallouts[k];
        const std::size_t n = callout.PositionInNodeFile;
        if (n >= model::NodeFixed.size()) continue;
        const auto* v = entry(model::NodeVaried, n, 0);
        double sH2S = 0, sMM = 0, sCH4 = 0, sQ = 0;
        bool any = false;
        if (v) {
            // Walks every slot of the inbound list rather than stopping at nQwTo, and counts only
            // pipes whose downstream node really is this node.
            for (const std::int32_t p : v->QwToNodePipes) {
                if (p < 0 || static_cast<std::size_t>(p) >= mapPipeCount()) continue;
                if (pipe(static_cast<std::size_t>(p)).DwNodeIDno != static_cast<std::int32_t>(n)) continue;
                const auto* e = entry(model::VarParEnd, static_cast<std::size_t>(p), 0);
                const double q = flow0(static_cast<std::size_t>(p));
                // any is set before the VarParEnd check, so one matching inbound pipe without end
                // results still blocks the fallback to outgoing pipes.
                any = true;
                if (!e) continue;
                sH2S += e->SH2Sw * q, sMM += e->SMM * q, sCH4 += e->SCH4 * q, sQ += q;
            }
            // With no matching inbound pipe, the start concentrations of the pipes leaving the
            // node are used instead.
            if (!any)
                for (const std::int32_t p : v->QwFrNodePipes) {
                    if (p < 0 || static_cast<std::size_t>(p) >= mapPipeCount()) continue;
                    if (pipe(static_cast<std::size_t>(p)).UpNodeIDno != static_cast<std::int32_t>(n)) continue;
                    const auto* s = entry(model::VarParCstart, static_cast<std::size_t>(p), 0);
                    if (!s) continue;
                    const double q = flow0(static_cast<std::size_t>(p));
                    sH2S += s->SH2Sw * q, sMM += s->SMM * q, sCH4 += s->SCH4 * q, sQ += q;
                }
        }
        double mH2S = 0, mMM = 0, mCH4 = 0;
        // Flow-weighted means: inflows of 0.01 and 0.03 carrying 2 and 6 sum to 0.01 x 2 + 0.03 x
        // 6 = 0.2, which over 0.04 gives a mean of 5. A zero, negative or NaN total flow leaves
        // every mean at 0.
        if (sQ > 0) mH2S = sH2S / sQ, mMM = sMM / sQ, mCH4 = sCH4 / sQ;
        // Each mean is divided by beta and scaled by its Henry constant and fixed factors to give
        // the ppm value shown in the label.
        const double h2s = mH2S / eq.beta * eq.henryH2S / 1893484.8 * 1000000;
        const double mm = mMM * 0.429553264604811 / eq.beta * eq.henryMM / 2672991.6 * 1000000;
        const double ch4 = mCH4 * 0.2506265664160401 / eq.beta * eq.henryCH4 / 891182.4 * 1000000;
        // Types are matched by substring after case folding, so one callout can yield up to three
        // points at its node; a type H2S/CH4 gives an H2S point and a methane point.
        const std::string type = model::SortedNameList::foldCase(callout.NodeType.view());
        const Rgb colour = calloutColour(callout.RGB, bool(callout.UseRGB));
        if (type.find("h2s") != std::string::npos)
            out.push_back(nodePoint(n, "H2S gas: " + base::formatFixed(h2s, 1, sep) + " ppm", colour));
        if (type.find("mm") != std::string::npos)
            out.push_back(nodePoint(n, "Methanethiol gas: " + base::formatFixed(mm, 3, sep) + " ppm", colour));
        if (type.find("ch4") != std::string::npos)
            out.push_back(nodePoint(n, "Methane gas: " + base::formatFixed(ch4, 3, sep) + " ppm", colour));
    }
    return out;
}

// ---- Sewer air ---------------------------------------------------------------------------

ScrollMarks scrollDisplay(int item, int position, double range, bool below, bool withFlowOnly, double atmospheric,
                          char sep) {
    ScrollMarks out;
    // Items outside 1..3 return no items and an empty caption.
    if (item < 1 || item > 3) return out;
    const double shift = position * range / 100;
    // The threshold moves by position percent of range, and for pressures it starts from
    // atmospheric: item 1, position 50, range 200 and atmospheric 101325 give t = 101425.
    const double t = item == 1 ? atmospheric + shift : shift;
    auto marked = [&](double value, bool carries) {
        // The comparisons are strict, so values equal to the threshold are never marked;
        // withFlowOnly also requires the water-flow test.
        return (below ? value < t : value > t) && (!withFlowOnly || carries);
    };
    auto colourOf = [](double value, double reference) {
        // Colours compare against atmospheric for pressures and against 0 for air flow and
        // velocity, not against the threshold.
        return value > reference ? kAboveColour : value == reference ? kEqualColour : kBelowColour;
    };
    if (item == 1) {
        for (std::size_t n = 0; n < model::NodeFixed.size(); ++n) {
            const auto* v = entry(model::NodeVaried, n, 0);
            // Here carries means water enters or leaves the node at step 0.
            if (!v || !marked(v->BK_p, v->QwToNode > 0 || v->QwFrNode > 0)) continue;
            out.items.push_back(nodePoint(n, base::formatGeneral(v->BK_p, sep), colourOf(v->BK_p, atmospheric)));
        }
        out.caption = std::string(below ? "Pressure <" : "Pressure >") + base::formatGeneral(t, sep) + " Pa";
        return out;
    }
    for (std::size_t p = 0; p < mapPipeCount(); ++p) {
        const auto& l = pipe(p);
        // Items 2 and 3 consider only pipes of type G.
        if (!(l.PipeType == "G")) continue;
        const auto* g = entry(model::GasHydraulics, p, 0);
        const auto* w = entry(model::WaterHydraulics, p, 0);
        // A pipe without gas results counts as value 0, and one without water results counts as
        // not carrying.
        const double value = g ? (item == 2 ? g->Qg : g->vg) : 0.0;
        const bool carries = w && (item == 2 ? w->Qw > 0 : w->Vw > 0);
        if (!marked(value, carries)) continue;
        MarkItem a = pipeArrow(p, base::formatGeneral(value, sep), colourOf(value, 0));
        // Arrows with a zero or negative value are reversed to run from the downstream end to the
        // upstream end; the label keeps the signed value.
        if (!(value > 0)) {
            std::swap(a.x0, a.x1);
            std::swap(a.y0, a.y1);
        }
        out.items.push_back(std::move(a));
    }
    out.caption = std::string(item == 2 ? (below ? "Air flow <" : "Air flow >") : (below ? "Air velocity <" : "Air velocity >")) +
                  base::formatGeneral(t, sep) + (item == 2 ? " m³/s" : " m/s");
    return out;
}

OffGasSums accumulatedOffGas(std::int32_t step, double cx, double cy, double radius, bool wholeNetwork,
                             double temperature, double tracerMolarWeight) {
    OffGasSums s;
    const double k = 1 / ((temperature + 273.15) * 8.20576e-5);
    const double fH2S = k * 34.08, fMM = k * 48.11, fCH4 = k * 16.04, fTracer = k * tracerMolarWeight;
    for (std::size_t n = 0; n < model::NodeFixed.size(); ++n) {
        const auto& node = model::NodeFixed[n];
        // Inside means strictly closer than radius to (cx, cy); wholeNetwork skips the distance
        // test.
        if (!wholeNetwork && !(std::hypot(node.X - cx, node.Y - cy) < radius)) continue;
        const auto* v = entry(model::NodeVaried, n, step);
        // Only nodes with a negative intake count; a step beyond the stored columns yields no
        // entry and skips the node.
        if (!v || !(v->QgIntake < 0)) continue;
        // The sign is flipped to give a positive release, scaled by 86400 to match the per-day
        // captions.
        const double out = -v->QgIntake * 86400;
        s.air += out;
        s.h2s += out * v->pH2Sg * fH2S;
        s.mm += out * v->pMMg * fMM;
        s.ch4 += out * v->pCH4g * fCH4;
        s.tracer += out * v->pTracerg * fTracer;
    }
    return s;
}

std::array<std::string, 5> offGasCaptions(const OffGasSums& s, char sep) {
    // Air is shown without decimals and the gases with two.
    return {"Acc. offgas air [m3/d]: " + base::formatFixed(s.air, 0, sep),
            "Acc. offgas H2S [gS/d]: " + base::formatFixed(s.h2s, 2, sep),
            "Acc. offgas MM [g/d]: " + base::formatFixed(s.mm, 2, sep),
            "Acc. offgas CH4 [g/d]: " + base::formatFixed(s.ch4, 2, sep),
            "Acc. offgas tracer [g/d]: " + base::formatFixed(s.tracer, 2, sep)};
}

bool toggleBreakNode(std::int32_t node, bool proportional) {
    if (node < 0 || static_cast<std::size_t>(node) >= model::NodeFixed.size()) return false;
    auto& n = model::NodeFixed[static_cast<std::size_t>(node)];
    // Turning off restores the saved vent type but leaves Avent as it was set when the node was
    // turned on.
    if (n.BreakNode) {
        n.BreakNode = false;
        n.VentType = n.VentTypeOld;
        return true;
    }
    double area = 0;
    // The area sums Ag at step 0 of the listed outgoing pipes; negative entries and pipes without
    // gas results add nothing, so a node with none gets Avent 0 in proportional mode.
    if (const auto* v = entry(model::NodeVaried, static_cast<std::size_t>(node), 0))
        forEachListed(v->QwFrNodePipes, v->nQwFr, [&](std::int32_t p) {
            if (p < 0) return;
            if (const auto* g = entry(model::GasHydraulics, static_cast<std::size_t>(p), 0)) area += g->Ag;
        });
    n.Avent = proportional ? model::ParSetRecord.VentAreaUpGravityFactor * area : model::ParSetRecord.VentAreaUpGravity;
    n.BreakNode = true;
    n.VentType = 10;
    return true;
}

} // namespace corvane::map
