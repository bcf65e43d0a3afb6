/*
 * Reads the tab-separated network (link) file into the pipe records of model::PipeLayout.
 * ReadLinkFile drives the whole path: the header is cut into the shared row buffers,
 * findLinkColumns maps the cells to link columns through columnDefs, and missingLinkColumnMessage
 * refuses the file when a mandatory column is absent. The first non-empty row may be a units row,
 * whose words handleUnitsRow stores as factors or roughness codes in model::ParSetRecord;
 * resolveFactors then fixes the scale factors once, before the first accepted data row. Each
 * accepted row becomes one pipe through fillPipe, and makePipeNamesUnique finally suffixes pipe
 * names that collide after case folding.
 */
#include "project/LinkReader.h"

#include <array>
#include <cmath>
#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "base/Cp1252.h"
#include "base/DateTime.h"
#include "base/Numbers.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/SortedNameList.h"
#include "project/PipeMaterials.h"

namespace corvane::project {


namespace {

using model::ParSetRecordT;

// One link column: entry c of columnDefs is read as LinkColumn c, so the array order must follow
// that enum. A keyword matches when the lower-cased header cell contains it anywhere, so one
// header cell can satisfy more than one entry.
struct ColumnDef {
    std::vector<std::string_view> keywords;
    bool numeric;
    // Only the first missing column in ascending order is reported, so the user sees one message
    // per attempt.
    int mandatory;        // order of the missing-column check, 0 = optional
    const char* message;  // the message when the mandatory column is missing
};

// Built once, on the first call, and shared by findLinkColumns, missingLinkColumnMessage and
// ReadLinkFile. Entries with mandatory 0 carry no message, and their absence only leaves the
// column position at 0.
const std::array<ColumnDef, kLinkColumnCount>& columnDefs() {
    static const std::array<ColumnDef, kLinkColumnCount> defs = {{
        {{"asset", "muid"}, false, 1,
         "The column with the asset ID is missing or has the wrong heading. The heading MUST contain the phrase "
         "\"asset\". Modify the file with the pipes (link file) and try again."},
        {{"us_node_id", "fromnode"}, false, 2,
         "The column with the upstream node ID is missing or has the wrong heading. The heading MUST contain the "
         "phrase \"us_node_id\". Modify the file with the pipes (link file) and try again."},
        {{"ds_node_id", "tonode"}, false, 3,
         "The column with the downstream node ID is missing or has the wrong heading. The heading MUST contain the "
         "phrase \"ds_node_id\". Modify the file with the pipes (link file) and try again."},
        {{"link_type", "link type"}, false, 4,
         "The column with the link type is missing or has the wrong heading. The heading MUST contain the phrase "
         "\"type\". Modify the file with the pipes (link file) and try again."},
        {{"material"}, false, 5,
         "The column with the conduit material is missing or has the wrong heading. The heading MUST contain the "
         "phrase \"material\". Modify the file with the pipes (link file) and try again."},
        {{"shape"}, false, 6,
         "The column with the conduit shape is missing or has the wrong heading. The heading MUST contain the phrase "
         "\"shape\". Modify the file with the pipes (link file) and try again."},
        {{"diameter"}, true, 0, nullptr},
        {{"width"}, true, 7,
         "The column with the conduit width is missing or has the wrong heading. The heading MUST contain the phrase "
         "\"width\". Modify the file with the pipes (link file) and try again."},
        {{"height"}, true, 8,
         "The column with the conduit height is missing or has the wrong heading. The heading MUST contain the phrase "
         "\"height\". Modify the file with the pipes (link file) and try again."},
        {{"roughness", "manning"}, true, 9,
         "The column with the conduit roughness is missing or has the wrong heading. The heading MUST contain the "
         "phrase \"roughness\" or \"sand\". Modify the file with the pipes (link file) and try again."},
        {{"eqrough"}, true, 0, nullptr},
        {{"gradient", "slope"}, true, 10,
         "The column with the conduit gradient is missing or has the wrong heading. The heading MUST contain the "
         "phrase \"gradient\" or \"slope\". Modify the file with the pipes (link file) and try again."},
        {{"length"}, true, 11,
         "The column with the conduit length is missing or has the wrong heading. The heading MUST contain the phrase "
         "\"length\". Modify the file with the pipes (link file) and try again."},
        {{"link_invert"}, true, 0, nullptr},
        {{"link_diameter"}, true, 0, nullptr},
        {{"us_invert"}, true, 12,
         "The column with the upstream invert of the pipe is missing or has the wrong heading. The heading MUST "
         "contain the phrase \"us_invert\". Modify the file with the pipes (link file) and try again."},
        {{"ds_invert"}, true, 13,
         "The column with the downstream invert of the pipe is missing or has the wrong heading. The heading MUST "
         "contain the phrase \"ds_invert\". Modify the file with the pipes (link file) and try again."},
        {{"us_mh_invert", "uplevel_c"}, true, 0, nullptr},
        {{"ds_mh_invert", "dwlevel_c"}, true, 0, nullptr},
        {{"us_node_x", "up_x"}, true, 14,
         "The column with the upstream node x-coordinate is missing or has the wrong heading. The heading MUST "
         "contain the phrase \"us_node_x\". Modify the file with the pipes (link file) and try again."},
        {{"us_node_y", "up_y"}, true, 15,
         "The column with the upstream node y-coordinate is missing or has the wrong heading. The heading MUST "
         "contain the phrase \"us_node_y\". Modify the file with the pipes (link file) and try again."},
        {{"ds_node_x", "dw_x"}, true, 16,
         "The column with the downstream node x-coordinate is missing or has the wrong heading. The heading MUST "
         "contain the phrase \"ds_node_x\". Modify the file with the pipes (link file) and try again."},
        {{"ds_node_y", "dw_y"}, true, 17,
         "The column with the downstream node y-coordinate is missing or has the wrong heading. The heading MUST "
         "contain the phrase \"ds_node_y\". Modify the file with the pipes (link file) and try again."},
        {{"k_sulfide"}, true, 0, nullptr},
        {{"eq_alk", "alk"}, true, 0, nullptr},
        {{"chamber_water_depth"}, true, 0, nullptr},
        {{"chamber_kla"}, true, 0, nullptr},
        {{"drop con", "drop_con", "drop-con", "dropcon"}, false, 0, nullptr},
        {{"age"}, true, 0, nullptr},
    }};
    return defs;
}

// ---- Unit words ----------------------------------------------------------------

constexpr UnitWord kLengthWords[] = {
    {"m", 1.0},          {"meter", 1.0},          {"metre", 1.0},          {"cm", 0.01},
    {"centimeter", 0.01}, {"centimetre", 0.01},   {"mm", 0.001},           {"millimeter", 0.001},
    {"millimetre", 0.001}, {"in", 0.0254001},     {"inch", 0.0254001},     {"inches", 0.0254001},
    {"ft", 0.3048},      {"feet", 0.3048},        {"foot", 0.3048},
};
// Factors that bring a slope to metres per metre: a units cell "%" gives 0.01, which scaled()
// passes to base::scaleByUnit for every slope cell of the file.
constexpr UnitWord kSlopeWords[] = {
    {"m/m", 1.0},     {"meter/meter", 1.0}, {"metre/metre", 1.0}, {"ft/ft", 1.0},    {"foot/foot", 1.0},
    {"feet/feet", 1.0}, {"%", 0.01},        {"percent", 0.01},    {"\x89", 0.001}, // per mille sign
    {"permille", 0.001}, {"per mille", 0.001},
};
// These values are codes for roughnessFromCode, not factors: 0 sand roughness in metres, 1 in
// millimetres, 2 Manning M, 3 Manning n. A units cell must equal the word as a whole, so "n" only
// matches a cell that reads just "n".
constexpr UnitWord kRoughnessWords[] = {
    {"sand-m", 0},       {"sand-meter", 0},       {"sand-metre", 0},      {"sand m", 0},
    {"sand meter", 0},   {"sand metre", 0},       {"sand-mm", 1},         {"sand-millimeter", 1},
    {"sand-millimetre", 1}, {"sand mm", 1},       {"sand millimeter", 1}, {"sand millimetre", 1},
    {"manning-m", 2},    {"manning m", 2},        {"n", 3},               {"manning-n", 3},
    {"manning n", 3},
};
// The equivalent sand roughness takes the sand units only.
constexpr UnitWord kEqRoughWords[] = {
    {"sand-m", 0},          {"sand-meter", 0}, {"sand-metre", 0},      {"sand m", 0},
    {"sand meter", 0},      {"sand metre", 0}, {"sand-mm", 1},         {"sand-millimeter", 1},
    {"sand-millimetre", 1}, {"sand mm", 1},    {"sand millimeter", 1}, {"sand millimetre", 1},
};
// Alkalinity, KLa and age each have their own small word list and no settings factor, so an unset
// factor falls back to 1.
constexpr UnitWord kAlkalinityWords[] = {{"g/g", 1.0}, {"kg/kg", 1.0}, {"g caco3/g concrete", 1.0}};
constexpr UnitWord kKLaWords[] = {{"1/d", 1.0}};
constexpr UnitWord kAgeWords[] = {{"y", 1.0}};

// One numeric quantity with a unit: its column, its unit words, its link-unit
// field of the parameter set, the message of an unrecognised word, and the
// settings' factor of its group that stands in for a factor never set.
struct Quantity {
    // The column whose data cells give the values and whose units-row cell gives the unit word.
    LinkColumn column;
    std::span<const UnitWord> words;
    // Where the units row stores the recognised factor or code, and where resolveFactors reads it
    // back.
    double ParSetRecordT::*field;
    const char* unknownMessage;
    double ParSetRecordT::*settingsFactor; // nullptr: the group has no settings unit (factor 1)
    const char* label;                     // names the quantity in the information line
    // Entries with this set are skipped by resolveFactors; their code is read from readerUnit by
    // roughnessCode instead.
    bool isCode;                           // a roughness unit code rather than a factor
};

// Index of each entry of quantities(); the order must match that array, and qCount sizes the
// per-file arrays of LinkFileState.
enum QuantityIndex : std::size_t {
    qDi, qWidth, qHeight, qRoughness, qEqRoughness, qSlope, qLength, qLinkInvert, qLinkDi, qUpZ, qDwZ, qUpMhZ,
    qDwMhZ, qUpX, qUpY, qDwX, qDwY, qEqAlk, qChamberY, qChamberKLa, qAge, qCount
};

// Built once, on the first call. The two roughness entries share the message and label "pipe
// roughness", so an unrecognised word in both columns gives the same line twice.
const std::array<Quantity, qCount>& quantities() {
    using P = ParSetRecordT;
    static const std::array<Quantity, qCount> q = {{
        {LinkColumn::Diameter, kLengthWords, &P::LinkUnitsDi,
         "The unit of pipe diameter is not recognized. The default is used", &P::UnitsPipedim, "pipe diameter", false},
        {LinkColumn::Width, kLengthWords, &P::LinkUnitsWidth,
         "The unit of pipe width is not recognized. The default is used", &P::UnitsPipedim, "pipe width", false},
        {LinkColumn::Height, kLengthWords, &P::LinkUnitsHeight,
         "The unit of pipe height is not recognized. The default is used", &P::UnitsPipedim, "pipe height", false},
        {LinkColumn::Roughness, kRoughnessWords, &P::LinkUnitsRoughness,
         "The unit of pipe roughness is not recognized. The default is used", nullptr, "pipe roughness", true},
        {LinkColumn::EqRough, kEqRoughWords, &P::LinkUnitsEqRoughness,
         "The unit of pipe roughness is not recognized. The default is used", nullptr, "pipe roughness", true},
        {LinkColumn::Slope, kSlopeWords, &P::LinkUnitsSlope,
         "The unit of pipe slope is not recognized. The default is used", &P::UnitsSlope, "pipe slope", false},
        {LinkColumn::Length, kLengthWords, &P::LinkUnitsLength,
         "The unit of pipe length is not recognized. The default is used", &P::UnitsLength, "pipe length", false},
        {LinkColumn::LinkInvert, kLengthWords, &P::LinkUnitsLinkInvert,
         "The unit of pipe invert is not recognized. The default is used", &P::UnitsLevel, "pipe invert", false},
        {LinkColumn::LinkDiameter, kLengthWords, &P::LinkUnitsLinkDi,
         "The unit of pipe link diameter is not recognized. The default is used", &P::UnitsLinkdim,
         "pipe link diameter", false},
        {LinkColumn::UpInvert, kLengthWords, &P::LinkUnitsUpZ,
         "The unit of pipe upstream invert is not recognized. The default is used", &P::UnitsLevel,
         "pipe upstream invert", false},
        {LinkColumn::DwInvert, kLengthWords, &P::LinkUnitsDwZ,
         "The unit of pipe downstream invert is not recognized. The default is used", &P::UnitsLevel,
         "pipe downstream invert", false},
        {LinkColumn::UpMhInvert, kLengthWords, &P::LinkUnitsUpMhZ,
         "The unit of upstream manhole invert is not recognized. The default is used", &P::UnitsLevel,
         "upstream manhole invert", false},
        {LinkColumn::DwMhInvert, kLengthWords, &P::LinkUnitsDwMhZ,
         "The unit of downstream manhole invert is not recognized. The default is used", &P::UnitsLevel,
         "downstream manhole invert", false},
        {LinkColumn::UpX, kLengthWords, &P::LinkUnitsUpX,
         "The unit of upstream node x coordinate is not recognized. The default is used", &P::UnitsXY,
         "upstream node x coordinate", false},
        {LinkColumn::UpY, kLengthWords, &P::LinkUnitsUpY,
         "The unit of upstream node y coordinate is not recognized. The default is used", &P::UnitsXY,
         "upstream node y coordinate", false},
        {LinkColumn::DwX, kLengthWords, &P::LinkUnitsDwX,
         "The unit of downstream node x coordinate is not recognized. The default is used", &P::UnitsXY,
         "downstream node x coordinate", false},
        {LinkColumn::DwY, kLengthWords, &P::LinkUnitsDwY,
         "The unit of downstream node y coordinate is not recognized. The default is used", &P::UnitsXY,
         "downstream node y coordinate", false},
        {LinkColumn::Alkalinity, kAlkalinityWords, &P::LinkUnitsEqAlk,
         "The unit of pipe alkalinity is not recognized. The default is used", nullptr, "pipe alkalinity", false},
        {LinkColumn::ChamberDepth, kLengthWords, &P::LinkUnitsChamberY,
         "The unit of chamber water depth is not recognized. The default is used", &P::UnitsLength,
         "chamber water depth", false},
        {LinkColumn::ChamberKLa, kKLaWords, &P::LinkUnitsChamberKLa,
         "The unit of chamber KLa is not recognized. The default is used", nullptr, "chamber KLa", false},
        {LinkColumn::Age, kAgeWords, &P::LinkUnitsAge,
         "The unit of chamber Age is not recognized. The default is used", nullptr, "pipe age", false},
    }};
    return q;
}

// Given once, when the first non-empty row after the header is not a units row; that row is then
// read as data.
constexpr const char* kNoUnitsRowMessage = "The network file does not contain a units-row. Defaults are used instead.";

// The reader's state for one file.
struct LinkFileState {
    // 1-based positions of the columns in the header, 0 for a column not found.
    LinkColumnPositions columns;
    // Value-initialised to 0; ReadLinkFile fills it with -1 before the rows, otherwise every
    // quantity would look as if its units row had given factor or code 0.
    std::array<double, qCount> readerUnit{}; // factor or code from the units row, -1 = not given
    // Set only by resolveFactors and only for factor quantities; the code entries stay 0.
    std::array<double, qCount> factor{};     // the factors the data rows are scaled by
    // Lets the factors be resolved once, at the first accepted data row, after any units row has
    // stored its words.
    bool factorsResolved = false;
};

// An absent column (position 0) or a position beyond the buffer gives an empty view, so callers
// treat a missing column like an empty cell.
std::string_view cell(const LinkFileState& s, LinkColumn c) {
    const std::size_t p = s.columns[c];
    return p == 0 || p >= InputFields.size() ? std::string_view() : InputFields[p].view();
}

bool given(const LinkFileState& s, LinkColumn c) { return !cell(s, c).empty(); }

// InputValues holds numbers only at NumericField positions; every other entry stays 0, since
// ReadLinkFile zeroes the buffer and setHeaderFields sizes it with zeros.
double value(const LinkFileState& s, LinkColumn c) {
    const std::size_t p = s.columns[c];
    return p == 0 || p >= InputValues.size() ? 0.0 : InputValues[p];
}

// The cell of column c in the program's units, by the factor of quantity q:
// the one place a unit factor of the link file is applied.
double scaled(const LinkFileState& s, LinkColumn c, QuantityIndex q) {
    // Example: a length cell "120" under a units row "cm" passes factor 0.01 to base::scaleByUnit
    // together with the cell text and its number.
    return base::scaleByUnit(cell(s, c), value(s, c), s.factor[q]);
}

// The units row: the factor or code of every present quantity, a message for
// each present quantity whose word is not recognised, and the factors given
// stored in the parameter set.
void handleUnitsRow(LinkFileState& s, base::MessageSink& sink) {
    // Writes into the global parameter set, so the factors of this file replace those kept from a
    // parameter file.
    auto& par = model::ParSetRecord;
    // An unmatched or empty units cell leaves readerUnit at -1.
    for (std::size_t q = 0; q < qCount; ++q) {
        const Quantity& qu = quantities()[q];
        if (s.columns[qu.column] == 0) continue;
        if (const auto v = matchUnitWord(cell(s, qu.column), qu.words)) s.readerUnit[q] = *v;
    }
    // A second pass, so that every unrecognised unit gets its own message, including an empty
    // units cell under a present column.
    for (std::size_t q = 0; q < qCount; ++q) {
        const Quantity& qu = quantities()[q];
        if (s.columns[qu.column] != 0 && s.readerUnit[q] == -1.0) sink.inform(qu.unknownMessage);
    }
    // Reached only when the file has a units row; without one, this flag is not set here.
    if (s.columns[LinkColumn::Age] != 0) model::ProjectSetupRecord.PipeAgeGiven = true;
    // For factor quantities only a recognised word overwrites the kept field, so an unrecognised
    // word keeps the earlier factor. Roughness codes are always written, -1 included, even when
    // the column is absent.
    for (std::size_t q = 0; q < qCount; ++q) {
        const Quantity& qu = quantities()[q];
        if (qu.isCode || s.readerUnit[q] != -1.0) par.*(qu.field) = s.readerUnit[q];
    }
}

// The factors of the data rows: the link-unit fields of the parameter set. A
// field that was never set (0, or the marker -1) would scale every value of its
// column to zero or negate it; the settings' factor of the quantity's group
// stands in for it (1 for a group without one), with an information line.
void resolveFactors(LinkFileState& s) {
    // Reads the link-unit fields that handleUnitsRow may just have written; fields it did not
    // touch keep their earlier values.
    const auto& par = model::ParSetRecord;
    for (std::size_t q = 0; q < qCount; ++q) {
        const Quantity& qu = quantities()[q];
        if (qu.isCode) continue;
        // Example: LinkUnitsLength 0 and UnitsLength 0.001 give factor 0.001 with fellBack set; if
        // UnitsLength is not usable either, the factor is 1.
        const UnitFactor f = usableUnitFactor(par.*(qu.field), qu.settingsFactor ? par.*(qu.settingsFactor) : 1.0);
        s.factor[q] = f.value;
        // The information line appears only for columns present in the header; absent columns fall
        // back silently.
        if (f.fellBack && s.columns[qu.column] != 0)
            appendNetworkInfo(unitFallbackLine(std::string(qu.label) + " column", "network", f.value));
    }
    s.factorsResolved = true;
}

// The refusal of the row just read when its pipe name or a node name is one
// the code page cannot hold.
std::optional<std::string> lostNameOfRow(const LinkFileState& s) {
    // Checks the pipe name, then the upstream and the downstream node name, and returns the first
    // refusal. readLine has already advanced next, so next - 1 is the index of the line just read,
    // and p - 1 turns the 1-based column into a 0-based cell.
    for (const LinkColumn c : {LinkColumn::Asset, LinkColumn::UpNode, LinkColumn::DwNode})
        if (const std::size_t p = s.columns[c]; p > 0)
            if (auto lost = InputTextFile.lostNameRefusal(InputTextFile.next - 1, p - 1, "network")) return lost;
    return std::nullopt;
}

// A code of 0 or more from the units row wins; -1 (absent or unrecognised) gives the parameter
// set's UnitNoRoughness. The cast truncates the double.
int roughnessCode(const LinkFileState& s, QuantityIndex q) {
    const double code = s.readerUnit[q];
    return code >= 0.0 ? static_cast<int>(code) : static_cast<int>(model::ParSetRecord.UnitNoRoughness);
}

// One valid data row becomes pipe i.
void fillPipe(const LinkFileState& s, model::PipeLayoutType& p) {
    // Rows missing any of the three names are refused before this is called, so the three name
    // flags below are always true here.
    const auto& par = model::ParSetRecord;
    const auto& f = s.factor;

    // The cells are already cut to 50 characters by splitRowIntoFields.
    p.PipeName.assign(cell(s, LinkColumn::Asset));
    p.PipeNameLoaded = given(s, LinkColumn::Asset);
    p.UpNodeName.assign(cell(s, LinkColumn::UpNode));
    p.UpNodeStrLoaded = given(s, LinkColumn::UpNode);
    p.DwNodeName.assign(cell(s, LinkColumn::DwNode));
    p.DownNodeStrLoaded = given(s, LinkColumn::DwNode);

    // The short form comes from linkTypeCode; the long form keeps the lower-cased cell, cut to 25
    // characters.
    const std::string_view type = cell(s, LinkColumn::LinkType);
    p.PipeType.assign(linkTypeCode(type));
    p.PipeTypeLong.assign(cutTo(base::asciiLower(type), 25));
    p.PipeTypeLoaded = !type.empty();

    // isConcreteCode relies on the codes FillConcreteCodes prepared at the start of ReadLinkFile;
    // the material keeps its case and is cut to 25 characters.
    const std::string_view material = cell(s, LinkColumn::Material);
    p.Corrodible = isConcreteCode(material);
    p.PipeMaterial.assign(cutTo(material, 25));
    p.CorrodibleLoaded = !material.empty();

    const std::string_view shape = cell(s, LinkColumn::Shape);
    p.PipeShape.assign(linkShape(shape));
    p.PipeShapeLoaded = !shape.empty();

    // Without a drop cell the drop fields keep the values InitPipeLayout gave them.
    const std::string_view drop = cell(s, LinkColumn::Drop);
    if (!drop.empty()) {
        p.DropConfig.assign(cutTo(drop, 25));
        p.DropConfigType = dropConfigType(drop);
        p.DropConfigLoaded = true;
    }

    // A dimension is flagged loaded only when given and positive after scaling; a zero or negative
    // value is still stored in the field.
    p.Di = scaled(s, LinkColumn::Diameter, qDi);
    p.DiLoaded = given(s, LinkColumn::Diameter) && p.Di > 0;
    p.Width = scaled(s, LinkColumn::Width, qWidth);
    p.WidthLoaded = given(s, LinkColumn::Width) && p.Width > 0;
    p.Height = scaled(s, LinkColumn::Height, qHeight);
    p.HeightLoaded = given(s, LinkColumn::Height) && p.Height > 0;

    // Roughness: the roughness column first, then the equivalent sand roughness.
    const std::string_view rough = cell(s, LinkColumn::Roughness);
    // Only the exact text "0" counts as no roughness; "0.0" passes, and with code 0 gives 0, which
    // the next step replaces by the default. The roughness value is not multiplied by a factor;
    // the code alone converts it.
    if (!rough.empty() && rough != "0") {
        p.k_wet = roughnessFromCode(rough, value(s, LinkColumn::Roughness), roughnessCode(s, qRoughness), p.k_wet);
        // A Manning code with a non-positive value returns the current k_wet, which is replaced
        // here when it is 0.
        if (p.k_wet == 0) p.k_wet = par.DefaultRoughness;
    }
    const std::string_view eqRough = cell(s, LinkColumn::EqRough);
    // Applied after the roughness column, so for a sand code it overrides that result. Manning
    // codes, which can only come from the UnitNoRoughness fallback, leave k_wet as it is.
    if (!eqRough.empty() && eqRough != "0") {
        const int code = roughnessCode(s, qEqRoughness);
        if (code == 0 || code == 1)
            p.k_wet = roughnessFromCode(eqRough, value(s, LinkColumn::EqRough), code, p.k_wet);
    }
    // A non-empty roughness cell counts as loaded even when it is "0"; the equivalent roughness
    // counts only when the result is positive.
    p.kLoaded = !rough.empty() || (!eqRough.empty() && p.k_wet > 0);

    // Unlike length, a slope of zero or below is still flagged loaded.
    p.Slope = scaled(s, LinkColumn::Slope, qSlope);
    p.SlopeLoaded = given(s, LinkColumn::Slope);
    p.Length = scaled(s, LinkColumn::Length, qLength);
    p.LengthLoaded = given(s, LinkColumn::Length) && p.Length > 0;

    // The pipe invert wins over the manhole invert; with neither given the level stays unloaded,
    // and the link invert below may fill it.
    if (given(s, LinkColumn::UpInvert)) {
        p.UpZ = scaled(s, LinkColumn::UpInvert, qUpZ);
        p.UpZLoaded = true;
    } else if (given(s, LinkColumn::UpMhInvert)) {
        p.UpZ = scaled(s, LinkColumn::UpMhInvert, qUpMhZ);
        p.UpZLoaded = true;
    }
    if (given(s, LinkColumn::DwInvert)) {
        p.DwZ = scaled(s, LinkColumn::DwInvert, qDwZ);
        p.DwZLoaded = true;
    } else if (given(s, LinkColumn::DwMhInvert)) {
        p.DwZ = scaled(s, LinkColumn::DwMhInvert, qDwMhZ);
        p.DwZLoaded = true;
    }

    // Coordinates count as loaded whenever their cell is non-empty, whatever their value.
    p.UpX = scaled(s, LinkColumn::UpX, qUpX);
    p.UpXLoaded = given(s, LinkColumn::UpX);
    p.UpY = scaled(s, LinkColumn::UpY, qUpY);
    p.UpYLoaded = given(s, LinkColumn::UpY);
    p.DwX = scaled(s, LinkColumn::DwX, qDwX);
    p.DwXLoaded = given(s, LinkColumn::DwX);
    p.DwY = scaled(s, LinkColumn::DwY, qDwY);
    p.DwYLoaded = given(s, LinkColumn::DwY);

    p.EqAlk = scaled(s, LinkColumn::Alkalinity, qEqAlk);
    p.EqAlkLoaded = given(s, LinkColumn::Alkalinity);
    p.Chamber_y = scaled(s, LinkColumn::ChamberDepth, qChamberY);
    p.ChamberYLoaded = given(s, LinkColumn::ChamberDepth);
    p.Chamber_KLa = scaled(s, LinkColumn::ChamberKLa, qChamberKLa);
    p.ChamberKLaLoaded = given(s, LinkColumn::ChamberKLa);

    // The age cell holds a year: 1987.5 rounds half to even to 1988 and becomes the date of 1
    // January 1988 times the age factor. Values of 1 or less give year 1 and leave AgeLoaded
    // false.
    if (s.columns[LinkColumn::Age] != 0) {
        const double v = value(s, LinkColumn::Age);
        const double year = v > 1 ? base::roundHalfEven(v) : 1.0;
        // Years above 9999 cannot be encoded as a date, so the pipe gets the year-one date and a
        // problem line instead.
        if (year > 9999) {
            // A calendar date cannot hold the year: the cell counts as not given.
            p.Age = base::yearOneDate() * f[qAge];
            p.AgeLoaded = false;
            appendNetworkProblem("The age of pipe " + p.PipeName.str() + " (" + std::string(cell(s, LinkColumn::Age)) +
                                 ") is no valid year. The pipe is taken as having no age.");
        } else {
            p.Age = base::encodeDate(static_cast<int>(year), 1, 1) * f[qAge];
            p.AgeLoaded = v > 1;
        }
    }

    // The sulfide rate has no quantity entry, so its number is taken unscaled.
    p.kH2S = value(s, LinkColumn::SulfideRate);
    p.kH2SLoaded = given(s, LinkColumn::SulfideRate);

    // Fallbacks: the link diameter when no dimension was given, the link invert
    // for an end level that is missing.
    if (!p.DiLoaded && !p.WidthLoaded && !p.HeightLoaded && s.columns[LinkColumn::LinkDiameter] != 0 &&
        value(s, LinkColumn::LinkDiameter) > 0) {
        p.Di = scaled(s, LinkColumn::LinkDiameter, qLinkDi);
        p.LinkDiLoaded = true;
    }
    // The link invert fills each end level that neither a pipe nor a manhole invert supplied.
    if (s.columns[LinkColumn::LinkInvert] != 0 && given(s, LinkColumn::LinkInvert)) {
        if (!p.UpZLoaded) {
            p.UpZ = scaled(s, LinkColumn::LinkInvert, qLinkInvert);
            p.LinkInvertLoaded = true;
        }
        if (!p.DwZLoaded) {
            p.DwZ = scaled(s, LinkColumn::LinkInvert, qLinkInvert);
            p.LinkInvertLoaded = true;
        }
    }
}

} // namespace

// Works on a copy, so the caller's cells are untouched; a cleared cell keeps its place, so
// positions stay those of the header.
LinkColumnPositions findLinkColumns(std::span<const std::string> lowerHeaderCells) {
    // The modification columns of an exported network ("ModLength" ...
    // "ModEdited") hold column keywords ("length", "slope", "alk", ...) and
    // stand right of the real columns: they name no column of their own.
    static constexpr std::string_view kModificationHeaders[] = {
        "modlength", "modwidth", "modheight", "modslope", "modshape", "modmaterial",
        "modroughness", "modeqalk", "modupz", "moddwz", "modedited"};
    // An emptied cell contains no keyword, so it can no longer be picked. Without this,
    // "ModLength" would be chosen over the real length column, because the rightmost containing
    // cell wins.
    std::vector<std::string> cells(lowerHeaderCells.begin(), lowerHeaderCells.end());
    for (std::string& c : cells)
        if (std::find(std::begin(kModificationHeaders), std::end(kModificationHeaders), c) !=
            std::end(kModificationHeaders))
            c.clear();
    LinkColumnPositions columns;
    // Each column takes the rightmost cell containing any of its keywords, or 0 when no cell does.
    for (std::size_t c = 0; c < kLinkColumnCount; ++c)
        columns.pos[c] = findKeywordColumn(std::span<const std::string>(cells),
                                           std::span<const std::string_view>(columnDefs()[c].keywords));
    return columns;
}

// The mandatory columns are sorted by their order number, and the message of the first missing one
// is returned; an empty string means every mandatory column is present.
std::string missingLinkColumnMessage(const LinkColumnPositions& columns) {
    std::vector<std::pair<int, std::size_t>> mandatory;
    for (std::size_t c = 0; c < kLinkColumnCount; ++c)
        if (columnDefs()[c].mandatory > 0) mandatory.emplace_back(columnDefs()[c].mandatory, c);
    std::sort(mandatory.begin(), mandatory.end());
    for (const auto& [order, c] : mandatory) {
        bool present = columns.pos[c] != 0;
        // Either roughness column satisfies the roughness group.
        if (static_cast<LinkColumn>(c) == LinkColumn::Roughness) present = present || columns[LinkColumn::EqRough] != 0;
        if (!present) return columnDefs()[c].message;
    }
    return {};
}

// Every word is tested and the last match in table order wins: "pumping station" contains "pump"
// (P) and then "station" (C), so it gives C. A cell without any match, the empty cell included,
// gives G.
std::string linkTypeCode(std::string_view typeCell) {
    static const std::pair<std::string_view, std::string_view> kWords[] = {
        {"forc", "P"}, {"pres", "P"}, {"pump", "P"},    {"pmp", "P"}, {"rising", "P"}, {"grav", "G"},
        {"cond", "G"}, {"slui", "G"}, {"weir", "G"},    {"gate", "G"}, {"orif", "G"},  {"cham", "C"},
        {"station", "C"}, {"pit", "C"}, {"well", "C"}, {"treatment", "T"},
    };
    const std::string lower = base::asciiLower(typeCell);
    std::string_view code = "G";
    for (const auto& [word, kind] : kWords)
        if (lower.find(word) != std::string::npos) code = kind;
    return std::string(code);
}

// Same last-match rule; a cell without any match gives 0, the same as "fall".
std::uint8_t dropConfigType(std::string_view dropCell) {
    static const std::pair<std::string_view, std::uint8_t> kWords[] = {
        {"fall", 0}, {"plunge", 1}, {"vortex", 2}, {"helix", 3}};
    const std::string lower = base::asciiLower(dropCell);
    std::uint8_t type = 0;
    for (const auto& [word, t] : kWords)
        if (lower.find(word) != std::string::npos) type = t;
    return type;
}

// Only a whole-cell, case-insensitive "circular" or "rectangular" is shortened; any other cell is
// returned as typed, case included.
std::string linkShape(std::string_view shapeCell) {
    const std::string lower = base::asciiLower(shapeCell);
    if (lower == "circular") return "circ";
    if (lower == "rectangular") return "rect";
    return std::string(shapeCell);
}

// Code 0 keeps v as metres, code 1 scales millimetres by 0.001, code 2 takes (25.4 / M)^6 and code
// 3 takes (25.4 * n)^6. Example: n = 0.013 gives 0.3302^6 ≈ 0.0013, and M = 76.92 gives the same.
// A non-positive v for the Manning codes, or an unknown code, returns current unchanged.
double roughnessFromCode(std::string_view typed, double v, int code, double current) {
    switch (code) {
    case 0:
        return v;
    case 1:
        return base::scaleByUnit(typed, v, 0.001);
    case 2:
        return v > 0 ? std::pow(25.4 / v, 6) : current;
    case 3:
        return v > 0 ? std::pow(25.4 * v, 6) : current;
    default:
        return current;
    }
}

// Keeps the result within the 50 characters of a name: a 50-character name with n = 2 keeps its
// first 47 characters and gets "(2)".
std::string suffixedName(std::string_view name, long long n) {
    const std::string suffix = "(" + std::to_string(n) + ")";
    const std::size_t room = suffix.size() >= 50 ? 0 : 50 - suffix.size();
    return std::string(cutTo(name, room)) + suffix;
}

// Names are compared by their folded form. Example: pipes 0, 1 and 2 named "A", "a", "A" become
// "A(1)", "a(2)", "A(3)"; pipe 0 is suffixed last, and every member of a clash gets a suffix.
void makePipeNamesUnique() {
    auto& pipes = model::PipeLayout;
    // Limited to the array size as well, so a pipe count above the array size cannot index past
    // it.
    const std::size_t n = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, pipes.size());
    // The pipes holding each name, by folded name.
    std::unordered_map<std::string, std::set<std::size_t>> holders;
    for (std::size_t i = 0; i < n; ++i) holders[model::SortedNameList::foldCase(pipes[i].PipeName.view())].insert(i);

    // Keeps holders in step with the names; the old key is always present, since every pipe below
    // n was entered under its name.
    auto rename = [&](std::size_t pipe, const std::string& newName) {
        const std::string oldKey = model::SortedNameList::foldCase(pipes[pipe].PipeName.view());
        auto it = holders.find(oldKey);
        it->second.erase(pipe);
        if (it->second.empty()) holders.erase(it);
        pipes[pipe].PipeName.assign(newName);
        holders[model::SortedNameList::foldCase(newName)].insert(pipe);
    };
    auto taken = [&](const std::string& name) { return holders.count(model::SortedNameList::foldCase(name)) != 0; };

    for (std::size_t i = 0; i < n; ++i) {
        const std::string key = model::SortedNameList::foldCase(pipes[i].PipeName.view());
        // Copied out, because rename erases from the very set that holds these indices.
        std::vector<std::size_t> others;
        for (const std::size_t j : holders[key])
            if (j != i) others.push_back(j);
        if (others.empty()) continue;
        long long counter = 1;
        // The other holders are handled in ascending index order (std::set), taking (2), (3) and
        // so on, and skipping any suffixed name already held.
        for (const std::size_t j : others) {
            ++counter;
            std::string candidate = suffixedName(pipes[j].PipeName.view(), counter);
            while (taken(candidate)) candidate = suffixedName(pipes[j].PipeName.view(), ++counter);
            rename(j, candidate);
        }
        // The counter carries on from the others, so when "(1)" is taken the pipe gets the next
        // number that is free.
        std::string candidate = suffixedName(pipes[i].PipeName.view(), 1);
        while (taken(candidate)) candidate = suffixedName(pipes[i].PipeName.view(), ++counter);
        rename(i, candidate);
    }
}

void ReadLinkFile(base::MessageSink& sink) {
    auto& project = model::ProjectSetupRecord;

    // Must run before fillPipe, whose isConcreteCode reads these codes.
    FillConcreteCodes();
    // Clears cells and numbers left by an earlier reader, so no stale value is read as this
    // file's.
    for (auto& f : InputFields) f.assign({});
    for (double& v : InputValues) v = 0.0;

    // An unreadable file throws base::FileError here, before the guard below exists. From the
    // guard on, the file is closed on every return and on any exception that leaves this function.
    InputTextFile.open(project.NetworkFileName.utf8());
    struct CloseOnExit {
        ~CloseOnExit() { InputTextFile.close(); }
    } closeOnExit;

    const std::string header = InputTextFile.readLine();
    const std::size_t headerCells = headerCellCount(header);
    // Checked before setHeaderFields, because FieldCount is a byte; with more than 254 cells the
    // buffers could not count the header.
    if (headerCells > kMaxHeaderCells) {
        sink.inform(tooManyColumnsMessage(headerCells));
        LinkFileFailed = true;
        return;
    }
    // The result needs no check: the cell count was checked above.
    setHeaderFields(header);

    LinkFileState s;
    std::vector<std::string> lowerCells;
    // The header cells as setHeaderFields left them, lower-cased and cut to 50 characters, are
    // what the keywords are matched against.
    for (std::size_t k = 1; k < FieldCount; ++k) lowerCells.push_back(InputFields[k].str());
    s.columns = findLinkColumns(lowerCells);

    // Only the numeric columns found in the header are converted; every other cell is kept as text
    // only.
    for (auto& flag : NumericField) flag = false;
    for (std::size_t c = 0; c < kLinkColumnCount; ++c)
        if (columnDefs()[c].numeric && s.columns.pos[c] != 0) NumericField[s.columns.pos[c]] = true;

    // The flag is reset only once the header has been cut; a refused file leaves it true.
    LinkFileFailed = false;
    if (const std::string message = missingLinkColumnMessage(s.columns); !message.empty()) {
        sink.inform(message);
        LinkFileFailed = true;
        return;
    }

    // The earlier network is cleared only after the header has been accepted, so a refused file
    // leaves it in place.
    model::ClearNetworkArrays();
    project.nPipes = 0;
    model::AllocateNetworkArrays();
    s.readerUnit.fill(-1.0);

    bool unitsRowExamined = false;
    // Empty lines are skipped entirely and do not count as the units-row candidate.
    while (!InputTextFile.eof()) {
        linkReaderLine = InputTextFile.readLine();
        if (linkReaderLine.empty()) continue;
        SplitLinkLine();
        // Only the first non-empty row is examined; a units row is consumed, and any other row
        // falls through and is read as data.
        if (!unitsRowExamined) {
            unitsRowExamined = true;
            // FieldCount > 1 ensures that InputFields[1] exists.
            if (FieldCount > 1 && isUnitsRowCell(InputFields[1].view())) {
                handleUnitsRow(s, sink);
                continue;
            }
            sink.inform(kNoUnitsRowMessage);
        }
        // Every numeric position is converted even when this fails, so the non-finite check below
        // can still find its cell.
        const bool numbersOk = ConvertNumericFields();
        if (!numbersOk || !given(s, LinkColumn::Asset) || !given(s, LinkColumn::UpNode) ||
            !given(s, LinkColumn::DwNode)) {
            if (const std::size_t column = nonFiniteNumericField(); column != 0)
                appendNetworkProblem(nonFiniteNumberMessage(project.NetworkFileName.view(), InputTextFile.next,
                                                            column, InputFields[column].view()));
            appendNetworkProblem("The input file string \"" + linkReaderLine +
                                 "\" contained invalid information and was removed from the dataset");
            continue;
        }
        // A pipe or node name the code page cannot hold would lose characters
        // and could become another's: the row is not read.
        if (const auto lost = lostNameOfRow(s)) {
            appendUtf8LogLine(model::networkProblems(), *lost);
            continue;
        }
        // Resolved at the first accepted row, so a file without accepted rows writes no fallback
        // lines.
        if (!s.factorsResolved) resolveFactors(s);
        // The count grows before the arrays are allocated, so that index i exists when
        // InitPipeLayout resets it and fillPipe fills it.
        const std::uint32_t i = project.nPipes;
        project.nPipes = i + 1;
        model::AllocateNetworkArrays();
        model::InitPipeLayout(i);
        model::PipeLayout[i].PipeID = static_cast<std::int32_t>(i);
        fillPipe(s, model::PipeLayout[i]);
    }

    // Names are made unique only after every row has been read, so each name is compared with the
    // whole network.
    project.ConvertedPipeCount = project.nPipes;
    model::ResetPipeLinks();
    if (!model::PipeLoadedPar.empty()) model::ResetPipeLoadedPar();
    makePipeNamesUnique();
}

} // namespace corvane::project
