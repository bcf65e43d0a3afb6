/*
 * Reads the three kinds of callout file into the model's callout arrays and runs their conversion
 * command. The x,y reader parses its cells directly, while the two node kinds share readNodeKind,
 * which maps each row's name to a NodeFixed index and logs unknown names to the network
 * information log. ConvertCalloutFile checks that no other conversion is running and that the
 * network is loaded, lets the user choose the file, and refreshes the node records for the node
 * kinds. It then stores the new names, reads the file into the live model and stages the record
 * files inside a ConversionTransaction, which writes them on commit. KindRule, chosen per kind,
 * holds the record fields, dialog texts and button that differ between kinds.
 */
#include "project/conversions/CalloutConversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "project/ConversionTransaction.h"
#include "project/InputText.h"
#include "project/ProjectFiles.h"
#include "project/conversions/ConversionSupport.h"

namespace corvane::project {

namespace {

using model::ProjectSetupRecord;

// The cells of a callout line: cut at the TABs, at most `count`, missing ones
// empty; nothing is trimmed and commas stay.
std::vector<std::string> calloutCells(std::string_view line, std::size_t count) {
    // The cells are cut to `count` so that callers can index every position below it. Missing
    // cells become empty strings, so "A\tB" with count 5 gives A, B and three empty cells, and
    // cells past `count` are dropped.
    std::vector<std::string> cells = splitCells(line);
    cells.resize(count);
    return cells;
}

// The three colour cells from `first` on: the bytes, and whether all three
// hold text. A cell that is no number is reported.
struct Colour {
    std::array<std::uint8_t, 3> rgb{};
    // Any empty colour cell clears this flag. rgb starts at zero, so a byte whose cell is empty
    // stays 0.
    bool given = true;
};
Colour readColour(const std::vector<std::string>& cells, std::size_t first, base::MessageSink& sink) {
    Colour c;
    for (std::size_t k = 0; k < 3; ++k) {
        const std::string& cell = cells[first + k];
        // An empty cell only marks the colour as not given and leaves its byte at 0; it is not
        // reported.
        if (cell.empty()) {
            c.given = false;
            continue;
        }
        const CalloutNumber n = calloutNumber(cell);
        // A cell that is not a number is still stored, using the value of its leading digits. For
        // example, "12x" is reported and gives the byte 12.
        if (!n.valid) sink.inform(std::string(kCalloutColourMessage));
        c.rgb[k] = calloutColourByte(n.value);
    }
    return c;
}

// A coordinate cell: empty counts as 0; a cell that is no number is reported.
double readCoordinate(const std::string& cell, double factor, base::MessageSink& sink) {
    // An empty coordinate is silently 0, and it is not scaled.
    if (cell.empty()) return 0.0;
    const CalloutNumber n = calloutNumber(cell);
    if (!n.valid) sink.inform(std::string(kCalloutCoordinateMessage));
    return calloutCoordinate(n.value, factor);
}

// The nodes by their lower-cased names (A-Z), the first node of a name winning.
std::unordered_map<std::string, std::uint32_t> nodesByLowerName() {
    std::unordered_map<std::string, std::uint32_t> nodes;
    // The count is clamped to both nNodes and the array's size, so a record count larger than the
    // loaded node array never indexes past it.
    const std::size_t count = std::min<std::size_t>(ProjectSetupRecord.nNodes, model::NodeFixed.size());
    for (std::size_t k = 0; k < count; ++k)
        nodes.emplace(base::asciiLower(model::NodeFixed[k].Name.view()), static_cast<std::uint32_t>(k));
    return nodes;
}

// The lines of a callout file, or nothing after `emptyMessage` when its
// header line is empty.
std::optional<InputLines> calloutLines(const base::ShortStr<255>& name, std::string_view emptyMessage,
                                       base::MessageSink& sink) {
    InputLines file = readInputFile(name.utf8());
    // A file with no lines at all is treated the same as one whose header line is empty.
    if (file.lines.empty() || file.lines[0].empty()) {
        sink.inform(std::string(emptyMessage));
        return std::nullopt;
    }
    return file;
}

// The reader of the node kinds: `fill` stores the text cell of a found line.
template <class Callout>
bool readNodeKind(const base::ShortStr<255>& name, std::string_view emptyMessage,
                  std::string (*notInNetworkLine)(std::string_view), std::vector<Callout>& callouts,
                  std::uint16_t& count, void (*fill)(Callout&, std::string_view), base::MessageSink& sink) {
    const auto file = calloutLines(name, emptyMessage, sink);
    if (!file) return false;
    const std::vector<std::string>* lines = &file->lines;
    const auto nodes = nodesByLowerName();
    std::vector<Callout> read;
    // rows counts every non-empty data line, including refused ones. The first row's name is kept
    // for the wrong-file message.
    std::size_t rows = 0;
    std::string firstName;
    for (std::size_t li = 1; li < lines->size(); ++li) {
        const std::string& line = (*lines)[li];
        if (line.empty()) continue;
        const std::vector<std::string> cells = calloutCells(line, 5);
        if (rows++ == 0) firstName = cells[0];
        // A name the code page cannot hold names no node of the network.
        if (const auto lost = file->lostNameRefusal(li, 0, "callout")) {
            appendUtf8LogLineOnce(model::networkInfo(), *lost);
            continue;
        }
        const auto found = nodes.find(base::asciiLower(cells[0]));
        if (found == nodes.end()) {
            appendLogLineOnce(model::networkInfo(), notInNetworkLine(cells[0]));
            continue;
        }
        // Only rows whose node was found count toward the limit. The message is sent once and
        // reading stops at that point.
        if (read.size() >= kMaxCallouts) {
            sink.inform(tooManyCalloutsMessage());
            break;
        }
        Callout c;
        // The colour starts at cell 2, after the name and the text. The name is cut to 50
        // characters and the text to 255.
        const Colour colour = readColour(cells, 2, sink);
        c.UseRGB = colour.given;
        c.NodeName.assign(cutTo(cells[0], 50));
        fill(c, cutTo(cells[1], 255));
        c.PositionInNodeFile = found->second;
        c.RGB = colour.rgb;
        read.push_back(c);
    }
    // Rows that name no node of the network: the wrong file, refused rather
    // than taken as "no callouts".
    if (rows > 0 && read.empty()) {
        sink.inform(noNetworkRowsMessage("callout", name.utf8(), rows, firstName, "node"));
        // The throw leaves before `callouts` and `count` are assigned. ConvertCalloutFile catches
        // it and returns Failed without a further message.
        throw ConversionStopped{};
    }
    // The arrays are replaced only after the whole file has been read. The count fits in 16 bits
    // because `read` never exceeds kMaxCallouts (65535).
    callouts = std::move(read);
    count = static_cast<std::uint16_t>(callouts.size());
    return true;
}

void fillNodeText(model::NodeCalloutsType& c, std::string_view text) { c.NodeText.assign(text); }
void fillNodeType(model::GasEqCalloutsType& c, std::string_view text) { c.NodeType.assign(text); }

} // namespace

std::string tooManyCalloutsMessage() {
    return "The callout file holds more than " + std::to_string(kMaxCallouts) +
           " callouts, the most a project can count. The callouts after the " + std::to_string(kMaxCallouts) +
           "th are disregarded.";
}

std::string nodeCalloutNotInNetworkLine(std::string_view name) {
    return "The node " + std::string(name) +
           " is in the node callout file, but not in the network file. The node callout is disregarded.";
}

std::string gasEqCalloutNotInNetworkLine(std::string_view name) {
    return "The node " + std::string(name) +
           " is in the gas equilibrium callout data file, but not in the network file. Gas equilibrium callout "
           "data are disregarded.";
}

CalloutNumber calloutNumber(std::string_view cell) {
    // Commas are replaced first, so "1,5" parses as 1.5. A result that is infinite or not a number
    // is treated as invalid, and its value then comes from the numeric prefix.
    const std::string dotted = replaceCommas(cell);
    CalloutNumber n;
    double v = 0;
    if (parseCellNumber(dotted, v) && std::isfinite(v)) {
        n.value = v;
        n.valid = true;
    } else {
        n.value = parseNumberPrefix(dotted);
    }
    return n;
}

// nearbyint rounds in the current rounding mode. In the default mode 12.5 with factor 1 gives 12,
// while 6.25 with factor 2 gives 12.5, which also rounds to 12.
double calloutCoordinate(double number, double unitsXY) { return std::nearbyint(number * unitsXY); }

std::uint8_t calloutColourByte(double number) {
    const double whole = std::nearbyint(number);
    // This check comes before fmod because an infinite whole number would give fmod a result that
    // is not a number.
    if (!std::isfinite(whole)) return 0;
    // The low 8 bits of the whole number in two's complement: its remainder
    // modulo 256, taken positive (exact for every whole double).
    double low = std::fmod(whole, 256.0);
    // For example, -257 leaves fmod as -1, which becomes 255, and 511 gives 255 directly.
    if (low < 0) low += 256.0;
    return static_cast<std::uint8_t>(low);
}

bool ReadXYCalloutsFile(base::MessageSink& sink) {
    auto& r = ProjectSetupRecord;
    const auto file = calloutLines(r.XYCalloutFileName, kNoXYCalloutDataMessage, sink);
    if (!file) return false;
    const std::vector<std::string>* lines = &file->lines;
    const double factor = usableUnitFactor(model::ParSetRecord.UnitsXY, 1.0).value;
    std::vector<model::XYcalloutsType> read;
    for (std::size_t li = 1; li < lines->size(); ++li) {
        const std::string& line = (*lines)[li];
        if (line.empty()) continue;
        // The limit is checked before each non-empty line, so the 65536th callout line triggers
        // the message and nothing after it is read.
        if (read.size() >= kMaxCallouts) {
            sink.inform(tooManyCalloutsMessage());
            break;
        }
        // The six cells are x, y and the label, followed by the colour starting at cell 3.
        const std::vector<std::string> cells = calloutCells(line, 6);
        model::XYcalloutsType c;
        c.x = readCoordinate(cells[0], factor, sink);
        c.y = readCoordinate(cells[1], factor, sink);
        const Colour colour = readColour(cells, 3, sink);
        c.UseRGB = colour.given;
        c.xyLabel.assign(cutTo(cells[2], 50));
        c.RGB = colour.rgb;
        read.push_back(c);
    }
    // The count is set before the spare element is appended, so the array always holds one more
    // element than nXYCallouts.
    r.nXYCallouts = static_cast<std::uint16_t>(read.size());
    read.push_back(model::XYcalloutsType{}); // the spare element
    model::XYcallouts = std::move(read);
    return true;
}

bool ReadNodeCalloutsFile(base::MessageSink& sink) {
    auto& r = ProjectSetupRecord;
    // Node callouts store their text cell in NodeText, and gas-equilibrium callouts store theirs
    // in NodeType.
    return readNodeKind(r.NodeCalloutFileName, kNoNodeCalloutDataMessage, nodeCalloutNotInNetworkLine,
                        model::NodeCallouts, r.nNodeCallouts, fillNodeText, sink);
}

bool ReadGasEqCalloutsFile(base::MessageSink& sink) {
    auto& r = ProjectSetupRecord;
    return readNodeKind(r.GasEqCalloutFileName, kNoGasEqCalloutDataMessage, gasEqCalloutNotInNetworkLine,
                        model::GasEqCallouts, r.nGasEqCallouts, fillNodeType, sink);
}

std::string_view calloutTag(CalloutKind kind) {
    switch (kind) {
    case CalloutKind::XY: return "_xyCallouts";
    case CalloutKind::Node: return "_NodeCallouts";
    case CalloutKind::GasEq: return "_GasEqCallouts";
    }
    // This fallback is reached only for a value outside the enumerators.
    return "_xyCallouts";
}

namespace {

// What differs between the three kinds.
struct KindRule {
    // These are member pointers, so one routine can read and store the kind's text-file and
    // record-file fields through r.*rule.textFile.
    base::ShortStr<255> model::ProjectSetupRecordT::*textFile;
    base::ShortStr<255> model::ProjectSetupRecordT::*recordFile;
    std::string_view filter;
    std::string_view title;
    BuilderButton button;
    bool nodeKind; // reads the node records and adds to the network information log
};

KindRule ruleOf(CalloutKind kind) {
    using R = model::ProjectSetupRecordT;
    switch (kind) {
    case CalloutKind::XY:
        return {&R::XYCalloutFileName, &R::XYCalloutRecordFile,
                "Convert [x,y] coordinate markings (*.txt)|*.txt",
                "Convert [x,y] coordinate markings text file to Corvane format", BuilderButton::ConvertXYcallouts,
                false};
    case CalloutKind::Node:
        return {&R::NodeCalloutFileName, &R::NodeCalloutRecordFile,
                "Convert a file with node callouts (*.txt)|*.txt",
                "Convert a node callouts text file to Corvane format", BuilderButton::ConvertNodeCallouts, true};
    case CalloutKind::GasEq:
        return {&R::GasEqCalloutFileName, &R::GasEqCalloutRecordFile,
                "Convert a file with gas equilibrium callouts at nodes (*.txt)|*.txt",
                "Convert a text file with gas equilibrium callouts at nodes to Corvane format",
                BuilderButton::ConvertGasEqNodes, true};
    }
    return ruleOf(CalloutKind::XY);
}

// The callouts held in memory when the file gave none: what the array holds,
// the count set to match (the x,y array keeps its spare element last).
void settleHeldCallouts(CalloutKind kind) {
    auto& r = ProjectSetupRecord;
    const auto held = [](std::size_t n) { return static_cast<std::uint16_t>(std::min(n, kMaxCallouts)); };
    switch (kind) {
    case CalloutKind::XY:
        // An empty array first gets its spare element, giving count 0. With 4 elements held the
        // count becomes 3, and the last element is cleared to serve as the spare.
        if (model::XYcallouts.empty()) model::XYcallouts.push_back(model::XYcalloutsType{});
        model::XYcallouts.resize(static_cast<std::size_t>(held(model::XYcallouts.size() - 1)) + 1);
        model::XYcallouts.back() = model::XYcalloutsType{};
        r.nXYCallouts = static_cast<std::uint16_t>(model::XYcallouts.size() - 1);
        break;
    case CalloutKind::Node:
        // The node arrays have no spare element, so the count is their size, capped at
        // kMaxCallouts.
        model::NodeCallouts.resize(held(model::NodeCallouts.size()));
        r.nNodeCallouts = static_cast<std::uint16_t>(model::NodeCallouts.size());
        break;
    case CalloutKind::GasEq:
        model::GasEqCallouts.resize(held(model::GasEqCallouts.size()));
        r.nGasEqCallouts = static_cast<std::uint16_t>(model::GasEqCallouts.size());
        break;
    }
}

bool readKind(CalloutKind kind, base::MessageSink& sink) {
    switch (kind) {
    case CalloutKind::XY: return ReadXYCalloutsFile(sink);
    case CalloutKind::Node: return ReadNodeCalloutsFile(sink);
    case CalloutKind::GasEq: return ReadGasEqCalloutsFile(sink);
    }
    return false;
}

void stageCalloutFile(ConversionTransaction& tx, CalloutKind kind, const std::string& path) {
    const auto& r = ProjectSetupRecord;
    switch (kind) {
    case CalloutKind::XY:
        // One is added so that the x,y spare element is staged as well.
        tx.stageRecords(path, firstRecords(model::XYcallouts, static_cast<std::size_t>(r.nXYCallouts) + 1));
        break;
    case CalloutKind::Node: tx.stageRecords(path, firstRecords(model::NodeCallouts, r.nNodeCallouts)); break;
    case CalloutKind::GasEq: tx.stageRecords(path, firstRecords(model::GasEqCallouts, r.nGasEqCallouts)); break;
    }
}

// Callouts change no per-step array.
constexpr StepArrays kUntouchedByCallouts =
    StepArray::VarParCstart | StepArray::VarParEnd | StepArray::VarParCstartPlot | StepArray::PipeLoadedPar |
    StepArray::PipeFlowPar | StepArray::WaterHydraulics | StepArray::GasHydraulics | StepArray::NodeVaried |
    StepArray::WallShear | StepArray::GasWater;

// An empty name is rejected before any file-system lookup is made.
bool fileNamed(const base::ShortStr<255>& name) { return !name.empty() && base::fileExists(name.utf8()); }

} // namespace

ConversionResult ConvertCalloutFile(BuilderUi& ui, CalloutKind kind, bool reload) {
    if (conversionRunning()) return ConversionResult::NotStarted;
    // When the network is missing, the user is told here. When it fails to load, the call returns
    // Failed with no message added here.
    switch (ensureNetworkLoaded(ui, false)) {
    case Needed::Loaded: break;
    case Needed::Missing: ui.inform(std::string(kNetworkBeforeCalloutsMessage)); return ConversionResult::NotStarted;
    case Needed::Failed: return ConversionResult::Failed;
    }
    auto& r = ProjectSetupRecord;
    const KindRule rule = ruleOf(kind);
    const auto chosen = chooseInputFile(ui, reload, (r.*rule.textFile).utf8(), std::string(rule.filter),
                                        std::string(rule.title));
    // A cancelled dialog, or no usable name on reload, returns before any state is touched.
    if (!chosen) return ConversionResult::NotStarted;
    const std::string calloutFile = *chosen;
    const std::string projectFile = currentProjectFile();

    ConversionRunning running;
    BusyButton busy(ui, rule.button);
    // The node kinds find their nodes in the node records of this network
    // (records left from a project opened before do not fit it).
    if (rule.nodeKind) {
        // The fixed node records are reloaded when they do not fit the network. The varied records
        // are reloaded only when their record file is named and exists.
        if (!nodeRecordsFitNetwork(false) && !LoadNodeFixedFile(ui, ui)) return ConversionResult::Failed;
        if (!nodeRecordsFitNetwork(true) && fileNamed(r.NodeVariedRecordFile) && !LoadNodeVariedFile(ui, ui))
            return ConversionResult::Failed;
    }

    std::vector<std::string> notDeleted;
    try {
        // The transaction is opened before any project field changes, and the fields changed below
        // all fall within its try block.
        ConversionTransaction tx(projectFile, ConversionTransaction::Start::FromLiveModel, {}, kUntouchedByCallouts);
        storeName(r.*rule.textFile, calloutFile);
        // The existing log is read back first, so that the new not-in-network lines follow the
        // lines already there.
        if (rule.nodeKind) readLogBack(r.NetworkInfoLogFile.utf8(), model::networkInfo(), LogLines::All);
        // When the header line is empty, the callouts already held are kept and their count is
        // made to match.
        if (!readKind(kind, ui)) settleHeldCallouts(kind);
        const std::string calPath =
            calloutRecordFileName(calloutFile, r.NetworkFileName.utf8(), projectFile, calloutTag(kind));
        // The record-file name is stored before staging, so that the project file written at
        // commit names it.
        storeName(r.*rule.recordFile, calPath);
        // The gas-equilibrium kind also restages the pipe records, counted by nPipes.
        if (kind == CalloutKind::GasEq)
            tx.stageRecords(r.NetworkRecordFile.utf8(), firstRecords(model::PipeLayout, r.nPipes));
        stageCalloutFile(tx, kind, calPath);
        // The log is staged only when the project names a log file.
        if (rule.nodeKind && !r.NetworkInfoLogFile.empty())
            tx.stage(r.NetworkInfoLogFile.utf8(), messageListText(model::NetworkInfoLog, model::NetworkInfoCount));
        // commit returns the paths it could not delete, and they are reported as a warning only
        // after the conversion has succeeded.
        notDeleted = tx.commit();
    } catch (const ConversionStopped&) {
        return ConversionResult::Failed;
    } catch (const std::exception& e) {
        ui.error(notConvertedMessage(e, "callout file"));
        return ConversionResult::Failed;
    }
    if (!notDeleted.empty()) ui.warn(notDeletedMessage(notDeleted));
    return ConversionResult::Converted;
}

} // namespace corvane::project
