#include "project/conversions/NodeConversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <numbers>
#include <span>
#include <vector>

#include "base/Cp1252.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "project/ConversionHooks.h"
#include "project/ConversionTransaction.h"
#include "project/PipeMaterials.h"
#include "project/ProjectFiles.h"
#include "project/conversions/ConversionSupport.h"
#include "project/conversions/GooseNeckVents.h"
#include "project/conversions/StartStateFile.h"

namespace corvane::project {

namespace {

using model::ProjectSetupRecord;

constexpr UnitWord kLengthUnits[] = {
    {"m", 1.0},          {"meter", 1.0},          {"metre", 1.0},          //
    {"cm", 0.01},        {"centimeter", 0.01},    {"centimetre", 0.01},    //
    {"mm", 0.001},       {"millimeter", 0.001},   {"millimetre", 0.001},   //
    {"in", 0.0254001},   {"inch", 0.0254001},     {"inches", 0.0254001},   //
    {"ft", 0.3048},      {"feet", 0.3048},        {"foot", 0.3048},
};
constexpr UnitWord kAirFlowUnits[] = {
    {"m3/s", 1.0},          {"m3 s-1", 1.0},          //
    {"m3/h", 1.0 / 3600.0}, {"m3 h-1", 1.0 / 3600.0}, //
    {"m3/d", 1.0 / 86400.0}, {"m3 d-1", 1.0 / 86400.0}, //
    {"l/s", 0.001},         {"lps", 0.001},           {"l s-1", 0.001}, //
    {"mgd", 0.043812636},   {"cfm", 0.000471947443},
};
constexpr UnitWord kKLaUnits[] = {{"1/d", 1.0}, {"d-1", 1.0}};

// The columns of the node file.
enum Column : std::size_t {
    kName,
    kInvert,
    kWater,
    kRoof,
    kWidth,
    kLength,
    kShape,
    kMaterial,
    kKLa,
    kGooseDi,
    kGooseQg,
    kColumnCount
};

struct ColumnRule {
    std::vector<std::string_view> keywords;
    std::string_view missingMessage;              // empty: not mandatory
    std::span<const UnitWord> units;              // empty: a text column
    double model::ParSetRecordT::*settingsFactor; // nullptr: factor 1
    std::string_view label;                       // in the unit information line
};

const std::array<ColumnRule, kColumnCount>& columnRules() {
    using P = model::ParSetRecordT;
    static const std::array<ColumnRule, kColumnCount> rules = {{
        {{"node id", "node_id"}, kNodeIdColumnMessage, {}, nullptr, "node ID"},
        {{"invert"}, kNodeInvertColumnMessage, kLengthUnits, &P::UnitsLevel, "invert level"},
        {{"water"}, kNodeWaterColumnMessage, kLengthUnits, &P::UnitsLevel, "water level"},
        {{"roof"}, kNodeRoofColumnMessage, kLengthUnits, &P::UnitsLevel, "roof level"},
        {{"width"}, kNodeWidthColumnMessage, kLengthUnits, &P::UnitsLength, "width"},
        {{"length"}, kNodeLengthColumnMessage, kLengthUnits, &P::UnitsLength, "length"},
        {{"shape"}, kNodeShapeColumnMessage, {}, nullptr, "shape"},
        {{"material"}, kNodeMaterialColumnMessage, {}, nullptr, "material"},
        {{"kla"}, kNodeKLaColumnMessage, kKLaUnits, nullptr, "KLa"},
        {{"gooseneck diameter"}, {}, kLengthUnits, &P::UnitsPipedim, "gooseneck diameter"},
        {{"gooseneck qg", "gooseneck gas flow"}, {}, kAirFlowUnits, &P::UnitsAirFlow, "gooseneck air flow"},
    }};
    return rules;
}

// The row messages' tails.
constexpr std::string_view kRowInvalid = " contained invalid information and was removed from the dataset";
constexpr std::string_view kWidthEmpty = " does not contain the node width. It is set to 1 m";
constexpr std::string_view kLengthEmpty = " does not contain the node length. It is set to 1 m";
constexpr std::string_view kShapeEmpty = " does not contain the node shape. It is set to Circular";
constexpr std::string_view kMaterialEmpty = " does not contain the node material. It is set to Unknown";
constexpr std::string_view kInvertEmpty =
    " does not contain the node invert level. It is kept at the lowest of the pipes flowing to and from the node";
constexpr std::string_view kRoofEmpty =
    " does not contain the node roof level. It is ignored and the node processes not calculated";
constexpr std::string_view kWaterEmpty =
    " does not contain the node water level. It is ignored and the node processes not calculated";
constexpr std::string_view kKLaEmpty = " does not contain the node KLa. It is set to 10 1/d";
constexpr std::string_view kLevelsWrong = " contained information on levels which was incorrect and volume set to zero";

// The unit marker: no unit was given for the column.
constexpr double kNoUnit = -1.0;

// Two levels that agree to 15 significant digits are one level: what
// separates them is the rounding of a level computed or read in another unit
// (an invert completed from a pipe's gradient, 11.20 - 60 x 0.5 % =
// 10.899999999999999 m, against a water level typed 10.90), never water or
// air; a well of such a depth would hold a film of 1e-15 m. The rounding of a
// computed level is that of the levels it was computed from, not its own:
// near a datum of 0 m an invert completed from a metre above it (1.059 - 58 x
// 1.76 % = 0.03819999999999979 against 0.0382, or 0.70 - 70 x 1 % = -1.1e-16
// against 0) lies far more of its own digits from the decimal typed for it.
// So the digits are counted of the larger level and of 100 m at least: the
// levels of a network lie within a few hundred metres of one another. The
// widest margin within +-10,000 m is 5e-11 m; a tenth of a millimetre, or
// any depth of 1e-10 m or more, keeps its water.
constexpr double kSameLevel = 5e-15;
constexpr double kSameLevelLeast = 100.0; // m

bool sameLevel(double a, double b) {
    return std::fabs(a - b) <= kSameLevel * std::max({std::fabs(a), std::fabs(b), kSameLevelLeast});
}

// The reader's view of the file: column positions (0: absent), the factors of
// the units rows, and the layout of the step groups.
class NodeFile {
public:
    std::array<std::size_t, kColumnCount> pos{};
    std::array<double, kColumnCount> factor{};
    bool gooseNeck = false;
    bool variation = false;
    std::size_t steps = 1;
    // The problem lines the log held before this file: a line among them is
    // not added again (each row of this file still gets its lines).
    std::size_t earlierProblems = 0;
    // The rows refused although they name a node of the network.
    NodeRowRefusal refusal;

    std::string_view cell(Column c) const { return pos[c] > 0 ? cellAt(pos[c]) : std::string_view(); }
    bool empty(Column c) const { return cell(c).empty(); }
    // The number of the cell at a 1-based position; 0 beyond the row.
    static double numberAt(std::size_t position) {
        return position > 0 && position < FieldCount && position < InputValues.size() ? InputValues[position] : 0.0;
    }
    static std::string_view cellAt(std::size_t position) {
        return position > 0 && position < FieldCount && position < InputFields.size() ? InputFields[position].view()
                                                                                        : std::string_view();
    }

    // The factor of a column: the units rows' word, or the settings' factor (1
    // without one) with one information line per column and file.
    double factorOf(Column c) {
        if (factor[c] > 0) return factor[c];
        const ColumnRule& rule = columnRules()[c];
        const double settings = rule.settingsFactor ? model::ParSetRecord.*(rule.settingsFactor) : 1.0;
        const UnitFactor f = usableUnitFactor(factor[c], settings);
        if (!m_reported[c]) {
            m_reported[c] = true;
            appendLogLineOnce(model::networkInfo(),
                              unitFallbackLine(std::string(rule.label) + " column", "node", f.value));
        }
        return f.value;
    }
    // The number at a 1-based position in the unit of column c, in the
    // program's units: the one place a factor of the node file is applied.
    double valueAt(Column c, std::size_t position) {
        return base::scaleByUnit(cellAt(position), numberAt(position), factorOf(c));
    }
    // The column's cell in the program's units.
    double value(Column c) { return valueAt(c, pos[c]); }

    // The 1-based positions of a step's cells with flow variation.
    std::size_t waterAt(std::size_t s) const { return gooseNeck ? 12 + 3 * s : 10 + 2 * s; }
    std::size_t klaAt(std::size_t s) const { return gooseNeck ? 13 + 3 * s : 11 + 2 * s; }
    std::size_t airFlowAt(std::size_t s) const { return 14 + 3 * s; }

    void reportRow(std::string_view line, std::string_view tail) const {
        appendLogLineOnce(model::networkProblems(), nodeRowMessage(line, tail), earlierProblems);
    }

private:
    std::array<bool, kColumnCount> m_reported{};
};

// The header up to its 11th cell (the layout without flow variation).
std::string firstCells(const std::string& header, std::size_t cells) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < cells; ++k) {
        at = header.find('\t', at);
        if (at == std::string::npos) return header;
        ++at;
    }
    return header.substr(0, at - 1);
}

// The header into the row buffers, the columns and their
// checks. False after a message.
bool readHeader(const std::string& header, NodeFile& f, base::MessageSink& sink) {
    const std::string used = f.variation ? header : firstCells(header, 11);
    // The columns by keyword over the cells as the row buffers hold them (cut to 50).
    std::vector<std::string> lower = headerCells(used);
    for (std::string& c : lower) c = std::string(cutTo(c, kCellCapacity));
    for (std::size_t c = 0; c < kColumnCount; ++c)
        f.pos[c] = findKeywordColumn(lower, std::span<const std::string_view>(columnRules()[c].keywords));

    NodeFileFailed = false;
    for (const Column c : {kName, kInvert, kWater, kRoof, kWidth, kLength, kShape, kMaterial, kKLa})
        if (f.pos[c] == 0) {
            sink.inform(std::string(columnRules()[c].missingMessage));
            return false;
        }
    f.factor.fill(kNoUnit);
    if ((f.pos[kGooseDi] == 0) != (f.pos[kGooseQg] == 0)) {
        sink.inform(std::string(kGooseNeckPairMessage));
        return false;
    }
    f.gooseNeck = f.pos[kGooseDi] > 0;
    // The cell positions are counted in a byte: more steps, or more cells, cannot be read.
    if (f.variation && f.steps > (f.gooseNeck ? kMaxNodeStepsWithGooseNeck : kMaxNodeSteps)) {
        sink.inform(tooManyNodeStepsMessage(f.steps, f.gooseNeck));
        return false;
    }
    if (lower.size() > kMaxHeaderCells) {
        sink.inform(tooManyColumnsMessage(lower.size()));
        return false;
    }
    setHeaderFields(used);
    for (std::size_t k = 1; k < FieldCount; ++k) NumericField[k] = true;
    for (const Column c : {kName, kShape, kMaterial}) NumericField[f.pos[c]] = false;
    return true;
}

// The step times of the header. False after the message of a
// time that is no number.
bool checkStepTimes(const std::string& header, const NodeFile& f, base::MessageSink& sink) {
    const std::vector<std::string> cells = splitCells(header);
    const std::size_t first = f.gooseNeck ? 11 : 9;
    const std::size_t group = f.gooseNeck ? 3 : 2;
    const char sep = base::decimalSeparator();
    std::vector<double> times(f.steps);
    for (std::size_t s = 0; s < f.steps; ++s) {
        const std::size_t k = first + s * group;
        if (k >= cells.size() || !parseHeaderTime(cells[k], sep, times[s])) {
            sink.inform(std::string(kNodeStepTimeMessage));
            return false;
        }
    }
    const double step = ProjectSetupRecord.TimeStepHours;
    for (std::size_t s = 1; s < times.size(); ++s)
        if (times[s] - times[s - 1] != step) {
            sink.inform(std::string(kUnequalNodeIntervalsMessage) + base::formatF(step, 12, 2, sep) + " hour");
            break;
        }
    return true;
}

void readUnitsRow(NodeFile& f) {
    for (std::size_t c = 0; c < kColumnCount; ++c) {
        const ColumnRule& rule = columnRules()[c];
        if (rule.units.empty() || f.pos[c] == 0) continue;
        if (const auto v = matchUnitWord(f.cell(static_cast<Column>(c)), rule.units)) f.factor[c] = *v;
    }
}

// What made the numbers of a row invalid: its first numeric cell that is no
// number, or no finite one.
std::string invalidCellCause(const NodeFile& f) {
    for (std::size_t k = 1; k < FieldCount && k < InputFields.size() && k < NumericField.size(); ++k) {
        if (!NumericField[k] || InputFields[k].empty()) continue;
        double v = 0;
        const base::NumberRead read = base::readNumber(InputFields[k].view(), '.', v);
        if (read == base::NumberRead::Number) continue;
        std::string column = "column " + std::to_string(k);
        for (std::size_t c = 0; c < kColumnCount; ++c)
            if (f.pos[c] == k) {
                column += " (" + std::string(columnRules()[c].label) + ")";
                break;
            }
        return "the cell \"" + std::string(InputFields[k].view()) + "\" in " + column +
               (read == base::NumberRead::OutOfRange ? " is out of range" : " is no number");
    }
    return {};
}

// One data row. Returns whether it was accepted.
bool applyRow(NodeFile& f, const std::string& line) {
    // A node name the code page cannot hold could be read as another node's.
    if (f.pos[kName] > 0)
        if (const auto lost = InputTextFile.lostNameRefusal(InputTextFile.next - 1, f.pos[kName] - 1, "node")) {
            appendUtf8LogLineOnce(model::networkProblems(), *lost, f.earlierProblems);
            return false;
        }
    const std::string_view name = f.cell(kName);
    const bool numbers = ConvertNumericFields();
    const int found = name.empty() ? -1 : model::NodeNameList.indexOf(name);
    const std::size_t nodes = std::min(model::NodeFixed.size(), model::NodeVaried.size());
    if (name.empty() || !numbers || found < 0 || static_cast<std::size_t>(found) >= nodes) {
        if (const std::size_t column = nonFiniteNumericField(); column != 0)
            appendLogLineOnce(model::networkProblems(),
                              nonFiniteNumberMessage(ProjectSetupRecord.NodeFileName.view(), InputTextFile.next,
                                                     column, InputFields[column].view()),
                              f.earlierProblems);
        f.reportRow(line, kRowInvalid);
        // A row that names a node of the network was refused for its numbers:
        // the cause, not a missing node, is what the user has to mend.
        if (!name.empty() && found >= 0 && static_cast<std::size_t>(found) < nodes) {
            if (f.refusal.rowsAtNodes++ == 0) {
                f.refusal.rowMessage = nodeRowMessage(line, kRowInvalid);
                f.refusal.cause = invalidCellCause(f);
            }
        }
        return false;
    }
    const auto k = static_cast<std::size_t>(found);
    model::NodeFileNodes.push_back(found);
    ++model::NodeFileNodeCount;
    model::NodeFixedType& node = model::NodeFixed[k];
    const auto states = model::NodeVaried[k];
    const std::size_t steps = states.size();

    if (f.empty(kWidth)) {
        node.width = 1.0;
        f.reportRow(line, kWidthEmpty);
    } else {
        node.width = f.value(kWidth);
    }
    if (f.empty(kLength)) {
        node.length = 1.0;
        f.reportRow(line, kLengthEmpty);
    } else {
        node.length = f.value(kLength);
    }
    if (f.empty(kShape)) {
        node.Shape = "circ";
        node.NodeShape = 0;
        f.reportRow(line, kShapeEmpty);
    } else {
        node.Shape = f.cell(kShape);
        const std::string lower = base::asciiLower(f.cell(kShape));
        const bool rectangular = lower.find("rect") != std::string::npos || lower.find("cube") != std::string::npos ||
                                 lower.find("square") != std::string::npos;
        node.NodeShape = rectangular ? 1 : 0;
    }
    if (f.empty(kMaterial)) {
        node.Material = "Unknown";
        node.Corrodible = false;
        f.reportRow(line, kMaterialEmpty);
    } else {
        node.Material = f.cell(kMaterial);
        node.Corrodible = isConcreteCode(f.cell(kMaterial));
    }

    const double fallback = node.Zinv;
    bool valid = true;
    if (f.empty(kInvert)) {
        node.Zinv = fallback;
        node.ZinvLoaded = false;
        f.reportRow(line, kInvertEmpty);
    } else {
        node.Zinv = f.value(kInvert);
        node.ZinvLoaded = true;
    }
    if (f.empty(kRoof)) {
        node.Zroof = 0;
        node.ZroofLoaded = false;
        valid = false;
        f.reportRow(line, kRoofEmpty);
    } else {
        node.Zroof = f.value(kRoof);
        node.ZroofLoaded = true;
    }
    if (f.empty(kGooseDi)) {
        node.GooseDi = 0;
        node.GooseDiLoaded = false;
    } else {
        node.GooseDi = f.value(kGooseDi);
        node.GooseDiLoaded = true;
    }

    if (f.empty(kWater)) {
        for (model::NodeVariedType& s : states) s.Zwater = 0;
        node.ZwaterLoaded = false;
        valid = false;
        f.reportRow(line, kWaterEmpty);
    } else {
        if (!f.variation) {
            if (steps > 0) states[0].Zwater = f.value(kWater);
        } else {
            for (std::size_t s = 0; s < steps; ++s) states[s].Zwater = f.valueAt(kWater, f.waterAt(s));
        }
        node.ZwaterLoaded = true;
    }
    if (f.empty(kKLa)) {
        for (model::NodeVariedType& s : states) s.NodeKLa = 10.0;
        f.reportRow(line, kKLaEmpty);
    } else if (!f.variation) {
        if (steps > 0) states[0].NodeKLa = f.value(kKLa);
    } else {
        for (std::size_t s = 0; s < steps; ++s) states[s].NodeKLa = f.valueAt(kKLa, f.klaAt(s));
    }
    if (f.empty(kGooseQg)) {
        for (model::NodeVariedType& s : states) s.GooseQg = 0;
    } else if (!f.variation) {
        if (steps > 0) states[0].GooseQg = f.value(kGooseQg);
    } else {
        for (std::size_t s = 0; s < steps; ++s) states[s].GooseQg = f.valueAt(kGooseQg, f.airFlowAt(s));
    }

    // Levels in order at every step; a step that is out of order restores the
    // invert (later steps compare with it) and the volumes become 0. A water
    // or roof level at the invert within rounding (sameLevel), above or below
    // it, is the invert: the well holds no water (or has no room) and is in
    // order.
    for (std::size_t s = 0; s < steps; ++s) {
        if (sameLevel(states[s].Zwater, node.Zinv)) states[s].Zwater = node.Zinv;
        if (sameLevel(node.Zroof, node.Zinv)) node.Zroof = node.Zinv;
        const double zw = states[s].Zwater;
        if (node.Zinv > zw || node.Zinv > node.Zroof || zw > node.Zroof) {
            node.Zinv = fallback;
            valid = false;
            f.reportRow(line, kLevelsWrong);
        }
    }
    const double v = valid ? 1.0 : 0.0;
    const double plan = node.NodeShape == 0 ? node.width * node.width * std::numbers::pi / 4 : node.width * node.length;
    node.Vtot = plan * (node.Zroof - node.Zinv) * v;
    for (model::NodeVariedType& s : states) s.Vwat = plan * (s.Zwater - node.Zinv) * v;
    return true;
}

// A node or gas-equilibrium callout list with every callout's node found again
// by name; callouts whose node is gone are dropped. Returns whether it changed.
template <class Callout>
bool relocateCallouts(std::vector<Callout>& callouts) {
    std::vector<Callout> kept;
    kept.reserve(callouts.size());
    bool changed = false;
    for (Callout c : callouts) {
        const int n = model::NodeNameList.indexOf(c.NodeName.view());
        if (n < 0) {
            changed = true;
            continue;
        }
        if (c.PositionInNodeFile != static_cast<std::uint32_t>(n)) changed = true;
        c.PositionInNodeFile = static_cast<std::uint32_t>(n);
        kept.push_back(c);
    }
    callouts = std::move(kept);
    return changed;
}

// The callout file of a kind: relocated and staged when it exists and changed.
// Returns the number of callouts it holds afterwards, or -1 without a file.
template <class Callout>
long long relocateCalloutFile(const base::ShortStr<255>& name, ConversionTransaction& tx) {
    if (name.empty() || !base::fileExists(name.utf8())) return -1;
    const std::string path = name.utf8();
    std::vector<Callout> callouts = base::readRecordFile<Callout>(path);
    if (relocateCallouts(callouts)) tx.stageRecords(path, std::span<const Callout>(callouts));
    return static_cast<long long>(callouts.size());
}

} // namespace

std::string tooManyNodeStepsMessage(std::size_t steps, bool gooseNeck) {
    return "The project has " + std::to_string(steps) + " time steps, but a node file with flow variation can hold " +
           "at most " + std::to_string(gooseNeck ? kMaxNodeStepsWithGooseNeck : kMaxNodeSteps) + " time steps" +
           (gooseNeck ? " when it gives goosenecks" : "") + ". The node file was not converted.";
}

std::span<const UnitWord> nodeLengthUnits() { return kLengthUnits; }
std::span<const UnitWord> nodeAirFlowUnits() { return kAirFlowUnits; }
std::span<const UnitWord> nodeKLaUnits() { return kKLaUnits; }

std::string nodeRowMessage(std::string_view line, std::string_view tail) {
    std::string s = "The node input file string \"";
    s += line;
    s += '"';
    s += tail;
    return s;
}

std::string noNodeRowsMessage(const NodeRowRefusal& refusal, const std::string& problemLog) {
    if (refusal.rowsAtNodes == 0) return std::string(kNoNodeRowsMessage);
    std::string text = base::cp1252ToUtf8(refusal.rowMessage);
    if (!refusal.cause.empty()) text += ": " + base::cp1252ToUtf8(refusal.cause);
    text += ".";
    if (refusal.rowsAtNodes > 1)
        text += " " + std::to_string(refusal.rowsAtNodes - 1) +
                (refusal.rowsAtNodes == 2 ? " more row at a node of the network was refused."
                                          : " more rows at nodes of the network were refused.");
    text += " No row of the node file could be used, so the node file was not converted and the project is as it "
            "was.";
    if (!problemLog.empty()) text += " The refused rows are listed in the problem log " + problemLog + ".";
    return text;
}

NodeReadResult ReadNodeFile(base::MessageSink& sink, LoaderUi& ui, NodeRowRefusal* refusal) {
    auto& r = ProjectSetupRecord;
    FillConcreteCodes();
    model::NodeFileNodes.clear();
    model::NodeFileNodeCount = 0;

    NodeFile f;
    f.variation = r.FlowVariation;
    f.steps = r.nSteps;
    f.earlierProblems = model::NetworkProblemCount;
    InputTextFile.open(r.NodeFileName.utf8());
    const std::string header = InputTextFile.readLine();
    if (!readHeader(header, f, sink)) {
        NodeFileFailed = true;
        InputTextFile.close();
        return NodeReadResult::HeaderRefused;
    }

    // The node records of the converted network, without the values of an
    // earlier node file and without its vents.
    if (!LoadNodeFixedFile(sink, ui) || !LoadNodeVariedFile(sink, ui)) {
        InputTextFile.close();
        return NodeReadResult::HeaderRefused;
    }
    model::ResetNodeStates();
    for (model::NodeFixedType& node : model::NodeFixed) {
        node.GooseDi = 0;
        node.GooseDiLoaded = false;
    }
    dropGooseNeckVents();
    model::rebuildNodeNameList();

    if (f.variation && !checkStepTimes(header, f, sink)) {
        InputTextFile.close();
        return NodeReadResult::StepTimesRefused;
    }

    while (!InputTextFile.eof()) {
        nodeReaderLine = InputTextFile.readLine();
        std::string asRead = nodeReaderLine;
        if (nodeReaderLine.empty()) continue;
        SplitNodeLine();
        if (isUnitsRowCell(NodeFile::cellAt(1))) {
            readUnitsRow(f);
            // The line after a units row is a data row, whatever it holds.
            if (InputTextFile.eof()) break;
            nodeReaderLine = InputTextFile.readLine();
            asRead = nodeReaderLine;
            SplitNodeLine();
        }
        applyRow(f, asRead);
    }
    InputTextFile.close();
    if (refusal) *refusal = f.refusal;

    const bool accepted = model::NodeFileNodeCount >= 1;
    if (accepted) AddGooseNeckClick();
    r.HydraulicsStamp = 0;
    return accepted ? NodeReadResult::Converted : NodeReadResult::NoRowAccepted;
}

void relocateNodeCallouts(ConversionTransaction& tx) {
    auto& r = ProjectSetupRecord;
    relocateCallouts(model::NodeCallouts);
    relocateCallouts(model::GasEqCallouts);
    const long long nodeCallouts = relocateCalloutFile<model::NodeCalloutsType>(r.NodeCalloutRecordFile, tx);
    if (nodeCallouts >= 0) r.nNodeCallouts = static_cast<std::uint16_t>(nodeCallouts);
    const long long gasEqCallouts = relocateCalloutFile<model::GasEqCalloutsType>(r.GasEqCalloutRecordFile, tx);
    if (gasEqCallouts >= 0) r.nGasEqCallouts = static_cast<std::uint16_t>(gasEqCallouts);
}

namespace {

// The per-step arrays the node conversion builds anew (the hydraulics are
// cleared, the run's states sized afresh, the node states read again), and
// those of a run's results it leaves alone.
constexpr StepArrays kRebuiltByNodes = StepArray::PipeFlowPar | StepArray::WaterHydraulics |
                                       StepArray::GasHydraulics | StepArray::VarParEnd |
                                       StepArray::VarParCstartPlot | StepArray::NodeVaried;
constexpr StepArrays kUntouchedByNodes = StepArray::WallShear | StepArray::GasWater;

// The problem lines of a refused node file added to the network problem log
// (in memory and its ".pn2" file), each line once: the project is otherwise as
// it was, and the user finds there why each row was refused.
void keepRefusedRowLines(BuilderUi& ui, const std::vector<std::string>& lines, const std::string& projectFile) {
    const auto& r = ProjectSetupRecord;
    if (r.NetworkProblemLogFile.empty()) return;
    std::vector<std::string> notDeleted;
    try {
        ConversionTransaction tx(projectFile, ConversionTransaction::Start::FromLiveModel, {}, kEveryStepArray);
        readLogBack(r.NetworkProblemLogFile.utf8(), model::networkProblems());
        const model::MessageList problems = model::networkProblems();
        for (const std::string& line : lines) {
            const auto end = problems.lines.begin() +
                             static_cast<std::ptrdiff_t>(std::min<std::size_t>(problems.count, problems.lines.size()));
            if (std::find(problems.lines.begin(), end, line) == end) problems.append(line);
        }
        tx.stage(r.NetworkProblemLogFile.utf8(), messageListText(model::NetworkProblemLog, model::NetworkProblemCount));
        notDeleted = tx.commit();
    } catch (const std::exception& e) {
        ui.error(std::string(e.what()) + "\n\nThe refused rows of the node file could not be written to the problem "
                                         "log.");
        return;
    }
    if (!notDeleted.empty()) ui.warn(notDeletedMessage(notDeleted));
    ui.setButtonFontColour(BuilderButton::ProblemLogNetwork, FontColour::Red);
}

} // namespace

ConversionResult ConvertNodeFile(BuilderUi& ui, bool reload) {
    if (conversionRunning()) return ConversionResult::NotStarted;
    switch (ensureNetworkLoaded(ui, false)) {
    case Needed::Loaded: break;
    case Needed::Missing: ui.inform(std::string(kNetworkBeforeNodesMessage)); return ConversionResult::NotStarted;
    case Needed::Failed: return ConversionResult::Failed;
    }
    switch (ensureFlowLoaded(ui)) {
    case Needed::Loaded: break;
    case Needed::Missing: ui.inform(std::string(kFlowBeforeNodesMessage)); return ConversionResult::NotStarted;
    case Needed::Failed: return ConversionResult::Failed;
    }
    auto& r = ProjectSetupRecord;
    const auto chosen = chooseInputFile(ui, reload, r.NodeFileName.utf8(), "Convert node file (*.txt)|*.txt",
                                        "Convert a node file of text format to Corvane format");
    if (!chosen) return ConversionResult::NotStarted;
    const std::string nodeFile = *chosen;
    const std::string projectFile = currentProjectFile();

    ConversionRunning running;
    ProgressDisplay progress(ui, BuilderButton::ConvertNodes);
    ui.setElapsedText("Time passed: 0 s");
    // Its close handling may rewrite the node and pipe files from memory.
    callCloseVentilationWindow();
    progress.step("Processing: Converting nodes");
    // The air flows read back from the ventilation model, which the goose-neck
    // step rewrites with the vents' rows, as the project's file holds them.
    if (!LoadGasFlowFile(ui)) return ConversionResult::Failed;

    std::vector<std::string> notDeleted;
    bool problemsAdded = false;
    // The problem lines of a file whose rows were all refused: they outlive
    // the transaction's rollback.
    std::vector<std::string> refusedRowLines;
    try {
        ConversionTransaction tx(projectFile, ConversionTransaction::Start::FromLiveModel, kRebuiltByNodes,
                                 kUntouchedByNodes);
        storeName(r.NodeFileName, nodeFile);
        // The row messages and unit lines join what the network logs hold.
        readLogBack(r.NetworkInfoLogFile.utf8(), model::networkInfo());
        readLogBack(r.NetworkProblemLogFile.utf8(), model::networkProblems());
        const std::uint32_t problemsBefore = model::NetworkProblemCount;
        NodeRowRefusal refusal;
        switch (ReadNodeFile(ui, ui, &refusal)) {
        case NodeReadResult::HeaderRefused:
        case NodeReadResult::StepTimesRefused: throw ConversionStopped{};
        case NodeReadResult::NoRowAccepted:
            for (std::uint32_t k = problemsBefore; k < model::NetworkProblemCount; ++k)
                refusedRowLines.push_back(model::NetworkProblemLog[k]);
            ui.inform(noNodeRowsMessage(refusal, r.NetworkProblemLogFile.utf8()));
            throw ConversionStopped{};
        case NodeReadResult::Converted: break;
        }
        model::RunNumber = 0;
        relocateNodeCallouts(tx);
        stageGooseNeckFiles(tx);
        // The start states follow the pipes: the entries of vents that are gone go with them.
        stageStartStateFile(tx, r.FlowRecordFile.utf8());
        tx.stage(r.NetworkInfoLogFile.utf8(), messageListText(model::NetworkInfoLog, model::NetworkInfoCount));
        tx.stage(r.NetworkProblemLogFile.utf8(),
                 messageListText(model::NetworkProblemLog, model::NetworkProblemCount));
        problemsAdded = model::NetworkProblemCount > problemsBefore;
        notDeleted = tx.commit();
    } catch (const ConversionStopped&) {
        if (!refusedRowLines.empty()) keepRefusedRowLines(ui, refusedRowLines, projectFile);
        return ConversionResult::Failed;
    } catch (const std::exception& e) {
        ui.error(notConvertedMessage(e, "node file"));
        return ConversionResult::Failed;
    }
    if (!notDeleted.empty()) ui.warn(notDeletedMessage(notDeleted));
    if (problemsAdded) ui.setButtonFontColour(BuilderButton::ProblemLogNetwork, FontColour::Red);
    progress.finish("Processing: Finished converting nodes");
    return ConversionResult::Converted;
}

} // namespace corvane::project
