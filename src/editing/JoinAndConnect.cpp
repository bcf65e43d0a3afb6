#include "editing/JoinAndConnect.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "base/Cp1252.h"
#include "base/Numbers.h"
#include "editing/LayoutEdits.h"
#include "editing/LoopCheck.h"
#include "engine/quality/RunPreparation.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ValueRanges.h"
#include "engine/hydraulics/Sections.h"
#include "project/CustomSections.h"
#include "project/FullFlowCapacity.h"
#include "project/NetworkCheck.h"
#include "project/PipeMaterials.h"
#include "project/conversions/SedimentConversion.h"

namespace corvane::editing {

namespace {

using model::PipeLayoutType;
using model::SortedNameList;

constexpr std::size_t kNameLength = 50;

std::size_t pipeCount() { return model::liveModel().ProjectSetupRecord.nPipes; }
bool validPipe(std::int32_t p) { return p >= 0 && static_cast<std::size_t>(p) < pipeCount(); }
bool validNode(std::int32_t n) { return n >= 0 && static_cast<std::size_t>(n) < model::liveModel().NodeFixed.size(); }
PipeLayoutType& pipeAt(std::int32_t p) { return model::liveModel().PipeLayout[static_cast<std::size_t>(p)]; }
std::string folded(std::string_view s) { return SortedNameList::foldCase(s); }
std::string cut(const std::string& s) { return s.substr(0, kNameLength); }

// Reads one cell as a number; the conversion message when it is none.
std::optional<std::string> readCell(const std::string& text, double& out) {
    if (!base::parseNumber(text, base::decimalSeparator(), out)) return notANumberMessage(text);
    return std::nullopt;
}

// Reads the cells of the grids' reading order into `pipe`: UpZ, DwZ,
// Length, Slope (when `withSlope`), shape, width, Di := width, height,
// material, roughness. Stops at the first cell that is no number.
std::optional<std::string> readCells(const PipeCells& c, PipeLayoutType& pipe, bool withSlope) {
    for (auto [text, field] : {std::pair{&c.upZ, &pipe.UpZ}, {&c.dwZ, &pipe.DwZ}, {&c.length, &pipe.Length}})
        if (auto e = readCell(*text, *field)) return e;
    if (withSlope)
        if (auto e = readCell(c.slope, pipe.Slope)) return e;
    pipe.PipeShape = cut(c.shape);
    if (auto e = readCell(c.width, pipe.Width)) return e;
    pipe.Di = pipe.Width;
    if (auto e = readCell(c.height, pipe.Height)) return e;
    pipe.PipeMaterial = c.material.substr(0, 25);
    return readCell(c.kWet, pipe.k_wet);
}

std::string zeroLengthMessage(const std::string& name) {
    return "Pipe \"" + name + "\" would have a length of 0, by which its slope divides; nothing is changed";
}

// A typed length the network cannot hold: 0 (the slope divides by it), below
// 0, or so long that its profile would need more cells than a run may give a
// pipe (the run would refuse it, and the pipe's profile row could not be
// sized for it). Nothing, when the length can be stored.
std::optional<std::string> lengthRefusal(const std::string& name, double length) {
    if (length == 0) return zeroLengthMessage(name);
    if (!(length > 0))
        return "Pipe \"" + name + "\" would have a length of " + base::formatShortest(length) +
               " m; a length must be above 0; nothing is changed";
    if (!(length / engine::kShortestReach + 3 <= static_cast<double>(engine::kMaxProfileCells)))
        return "Pipe \"" + name + "\" would be " + base::formatShortest(length) + " m long: divided into reaches of " +
               base::formatShortest(engine::kShortestReach) + " m it would need more than " +
               std::to_string(engine::kMaxProfileCells) + " profile cells; nothing is changed";
    return std::nullopt;
}

// The refusal of a typed value outside its range (model/ValueRanges.h),
// naming the pipe, the cell's text and the range: an invert beyond the band
// of plausible levels (whose slope the run cannot follow). Sizes and lengths
// have no such band: the windows take what the link reader and the network
// check take, so that an edit and its converted export behave alike.
std::optional<std::string> rangeRefusal(const std::string& name, const std::string& text, double value,
                                        const char* what, const model::ValueRange& range) {
    if (model::withinRange(value, range)) return std::nullopt;
    return "Pipe \"" + name + "\": " + model::outOfRangeMessage(text, what, range, 1, {}, base::decimalSeparator()) +
           "; nothing is changed";
}

// The cross-sections a gravity pipe may name: the built-in ones and the
// custom sections the project holds.
std::string sectionNames() {
    std::vector<std::string> names{"circ", "rect", "trapez"};
    for (const model::PipeShapeType& t : model::PipeShapes) {
        const std::string name = project::customSectionName(t);
        if (!t.SedimentShape && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k)
        text += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + ("\"" + names[k] + "\"");
    return text;
}

// A gravity pipe whose shape names no built-in section takes the table of its
// custom section, which the conversion built for each shape and size of the
// network: a shape, kind or size typed for which the project holds none would
// leave the pipe without a section, which no loader takes.
std::optional<std::string> customSectionRefusal(PipeLayoutType& p) {
    if (!engine::needsCustomSection(p)) return std::nullopt;
    const std::span<const model::PipeShapeType> tables(model::PipeShapes);
    if (const auto table = project::customSectionTable(p.PipeShape.view(), p.Height, p.Width, tables)) {
        p.ShapeNo = *table;
        return std::nullopt;
    }
    const std::string shape = p.PipeShape.str();
    bool otherSize = false;
    for (const model::PipeShapeType& t : tables)
        otherSize = otherSize || base::asciiLower(project::customSectionName(t)) == base::asciiLower(shape);
    if (otherSize)
        return "Pipe \"" + p.PipeName.str() + "\": the project holds the custom section \"" + shape +
               "\" only at other sizes than " + base::formatShortest(p.Width) + " m x " +
               base::formatShortest(p.Height) +
               " m; a section of a new size is built when the network is converted (export it and build a project "
               "from the export); nothing is changed";
    return "Pipe \"" + p.PipeName.str() + "\": the shape \"" + shape +
           "\" is no cross-section of the project, whose gravity pipes may be " + sectionNames() +
           "; nothing is changed";
}

// The refusal of a trapezoid whose sides would cross below the invert, which
// the network conversion refuses.
std::optional<std::string> bottomWidthRefusal(const PipeLayoutType& p) {
    if (!project::negativeBottomWidth(p)) return std::nullopt;
    return "Pipe \"" + p.PipeName.str() + "\": the bottom width of a trapezoidal link, its top width less half its "
           "height, must not be negative (" +
           base::formatShortest(p.Width) + " m less half of " + base::formatShortest(p.Height) +
           " m); nothing is changed";
}

// The rules for the cells the user typed (those that differ from the cells
// the tool showed), and for no other: a typed invert within the band of
// plausible levels; the link reader's and the network check's rules
// (project::checkTypedPipe), whose problem lines go to `notes`; a typed
// length the run can divide into profile cells; a trapezoid that the
// conversion takes; a custom section the project holds. `kindChanged`: the
// kind choice gave the pipe another kind. `self`: the pipe's index, -1 for a
// new pipe.
std::optional<std::string> applyTypedRules(PipeLayoutType& p, const PipeCells& shown, const PipeCells& typed,
                                           bool kindChanged, std::int32_t self, std::vector<std::string>* notes) {
    const std::string name = p.PipeName.str();
    if (typed.upZ != shown.upZ)
        if (auto refusal = rangeRefusal(name, typed.upZ, p.UpZ, "the upstream invert", model::kLevelRange))
            return refusal;
    if (typed.dwZ != shown.dwZ)
        if (auto refusal = rangeRefusal(name, typed.dwZ, p.DwZ, "the downstream invert", model::kLevelRange))
            return refusal;
    project::TypedPipeValues values;
    values.shape = typed.shape != shown.shape;
    values.sizes = typed.width != shown.width || typed.height != shown.height;
    values.material = typed.material != shown.material;
    values.roughness = typed.kWet != shown.kWet;
    values.length = typed.length != shown.length;
    const std::size_t n = pipeCount();
    const std::vector<std::string> lines =
        project::checkTypedPipe(p, values, std::span<const PipeLayoutType>(model::liveModel().PipeLayout.data(), n),
                                self >= 0 ? static_cast<std::size_t>(self) : static_cast<std::size_t>(-1));
    if (values.length)
        if (auto refusal = lengthRefusal(name, p.Length)) return refusal;
    if (values.shape || values.sizes)
        if (auto refusal = bottomWidthRefusal(p)) return refusal;
    if (values.shape || values.sizes || kindChanged)
        if (auto refusal = customSectionRefusal(p)) return refusal;
    if (notes) notes->insert(notes->end(), lines.begin(), lines.end());
    return std::nullopt;
}

void setAllFlags(PipeLayoutType& p) {
    for (base::DelphiBool* b : {&p.ModDi, &p.ModWidth, &p.ModHeight, &p.ModLength, &p.ModSlope, &p.ModShape,
                                &p.ModMaterial, &p.ModRoughness, &p.ModEqAlk, &p.ModUpZ, &p.ModUpX, &p.ModUpY,
                                &p.ModDwZ, &p.ModDwX, &p.ModDwY, &p.ModEdited})
        *b = true;
}

// The full-flow capacity of a pipe of its kind, as the capacity computation
// of the network conversion leaves the pipe's row: a gravity pipe's from its
// section, slope and roughness, none for a force main or a chamber (which
// the computation passes over, their rows starting without one).
void setCapacityOfKind(PipeLayoutType& p) {
    if (p.PipeType.view() != "G") {
        p.Qfull = 0;
        p.Vwfull = 0;
        return;
    }
    // A section that does not settle is the conversion's to report.
    std::vector<std::string> scratchLines;
    std::uint32_t scratchCount = 0;
    project::calcFullFlowCapacity(std::span<PipeLayoutType>(&p, 1), model::PipeShapes,
                                  model::MessageList{scratchLines, scratchCount});
}

// What the sediment conversion makes of the pipe just stored at index p: the
// sediment table of its section, or no bed when it leaves too little of the
// section free (the line goes to `lines`).
void storedAsConverted(std::int32_t p, std::vector<std::string>& lines) {
    if (auto line = project::rebuildEditedSedimentTable(static_cast<std::uint32_t>(p))) lines.push_back(*line);
}

// Appends `pipe` through EditBuffer, which keeps it as built.
void appendBuilt(const PipeLayoutType& pipe, std::vector<std::string>& lines) {
    EditBuffer = pipe;
    AppendPipes(1);
    const auto index = static_cast<std::int32_t>(pipeCount()) - 1;
    EditBuffer.PipeID = index;
    storedAsConverted(index, lines);
    EditBuffer = pipeAt(index);
    markValueEdit();
}

} // namespace

// ---- Kinds, materials, records ---------------------------------------------------------

PipeKind kindOfItem(int item) {
    switch (item) {
    case 1: return {"P", "Force main"};
    case 2: return {"C", "Chamber"};
    default: return {"G", "Gravity"};
    }
}

int itemOfKind(std::string_view code) {
    if (code == "G") return 0;
    if (code == "P") return 1;
    if (code == "C") return 2;
    return -1;
}

PipeKind joinKind(std::string_view up, std::string_view dw) {
    if ((up == "P" && dw == "P") || (up == "P" && dw == "C") || (up == "C" && dw == "P")) return kindOfItem(1);
    if (up == "C" && dw == "C") return kindOfItem(2);
    return kindOfItem(0);
}

bool corrodibleMaterial(std::string_view material) {
    project::FillConcreteCodes();
    return project::isConcreteCode(material);
}

PipeLayoutType clearedPipe() {
    PipeLayoutType p{};
    model::InitPipeRecord(p);
    p.HasUpstrDrop.fill(-1);
    p.HasUpstreamAngel.fill(-1);
    p.DivPipes.fill(-1);
    p.AngelToUpstrPipe.fill(-1.0);
    p.UpStrPipes.fill(-1);
    p.DwStrPipes.fill(-1);
    p.UpStrPipeNo = p.DwStrPipeNo = 0;
    return p;
}

void setKindItem(PipeLayoutType& pipe, int item) {
    if (item < 0 || item > 2) return;
    const PipeKind kind = kindOfItem(item);
    pipe.PipeType = kind.code;
    pipe.PipeTypeLong = kind.longName;
}

// ---- Grid cells ------------------------------------------------------------------------

std::string gridNumber(double x, int decimals) {
    return base::formatF(x, 12, decimals, base::decimalSeparator(), base::Halves::ToEven);
}

std::string notANumberMessage(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid floating point value";
}

PipeCells editCellsOf(const PipeLayoutType& p) {
    return {gridNumber(p.UpZ, 3),    gridNumber(p.DwZ, 3),    gridNumber(p.Length, 2),
            gridNumber(p.Slope, 6),  p.PipeShape.str(),       gridNumber(p.Width, 3),
            gridNumber(p.Height, 3), p.PipeMaterial.str(),    gridNumber(p.k_wet, 5),
            gridNumber(p.EqAlk, 3)};
}

bool setCell(PipeCells& c, std::string_view field, const std::string& value) {
    const std::string f = folded(field);
    std::string* cell = f == "upz"        ? &c.upZ
                        : f == "dwz"      ? &c.dwZ
                        : f == "length"   ? &c.length
                        : f == "slope"    ? &c.slope
                        : f == "shape"    ? &c.shape
                        : f == "width"    ? &c.width
                        : f == "height"   ? &c.height
                        : f == "material" ? &c.material
                        : f == "k"        ? &c.kWet
                        : f == "eqalk"    ? &c.eqAlk
                                          : nullptr;
    if (!cell) return false;
    *cell = value;
    return true;
}

// ---- Joining two pipes ----------------------------------------------------------------

std::optional<std::string> buildJoinPipe(std::int32_t up, std::int32_t dw, std::uint8_t mode, PipeLayoutType& out) {
    if (!validPipe(up) || !validPipe(dw)) return std::string("Choose the upstream and the downstream pipe first");
    if (up == dw)
        return "Pipe \"" + pipeAt(up).PipeName.str() +
               "\" is chosen as both the upstream and the downstream pipe: a pipe cannot be joined to itself";
    const PipeLayoutType& u = pipeAt(up);
    const PipeLayoutType& d = pipeAt(dw);
    PipeLayoutType p = clearedPipe();
    p.UpNodeName = u.DwNodeName.view();
    p.UpNodeIDno = u.DwNodeIDno;
    p.UpX = u.DwX, p.UpY = u.DwY, p.UpZ = u.DwZ;
    const bool toUp = mode == 0;
    p.DwNodeName = (toUp ? d.UpNodeName : d.DwNodeName).view();
    p.DwNodeIDno = toUp ? d.UpNodeIDno : d.DwNodeIDno;
    p.DwX = toUp ? d.UpX : d.DwX;
    p.DwY = toUp ? d.UpY : d.DwY;
    p.DwZ = toUp ? d.UpZ : d.DwZ;
    p.Length = std::hypot(p.UpX - p.DwX, p.UpY - p.DwY);
    if (p.Length == 0)
        return "The chosen nodes \"" + p.UpNodeName.str() + "\" and \"" + p.DwNodeName.str() +
               "\" lie on one point: a connecting pipe would have no length";
    if (auto loop = loopRefusal(p.UpNodeIDno, p.DwNodeIDno, p.UpNodeName.str(), p.DwNodeName.str())) return loop;
    p.Slope = (p.UpZ - p.DwZ) / p.Length;
    p.PipeName = MakeUniquePipeName(cut(p.UpNodeName.str() + "_" + p.DwNodeName.str()));
    p.PipeShape = u.PipeShape.view();
    p.Width = u.Width, p.Height = u.Height;
    p.PipeMaterial = u.PipeMaterial.view();
    p.k_wet = u.k_wet;
    p.EqAlk = u.EqAlk;
    p.Corrodible = corrodibleMaterial(p.PipeMaterial.view());
    const PipeKind kind = joinKind(u.PipeType.view(), d.PipeType.view());
    p.PipeType = kind.code;
    p.PipeTypeLong = kind.longName;
    out = p;
    return std::nullopt;
}

PipeCells joinCellsOf(const PipeLayoutType& p) {
    return {gridNumber(p.UpZ, 3),    gridNumber(p.DwZ, 3),    gridNumber(p.Length, 1), gridNumber(p.Slope, 5),
            p.PipeShape.str(),       gridNumber(p.Width, 3),  gridNumber(p.Height, 3), p.PipeMaterial.str(),
            gridNumber(p.k_wet, 4),  gridNumber(p.EqAlk, 3)};
}

std::optional<std::string> connectJoinedPipe(PipeLayoutType p, const PipeCells& c, int kindItem,
                                             std::vector<std::string>* notes) {
    const PipeCells shown = joinCellsOf(p);
    const std::string builtKind = p.PipeType.str();
    for (auto [text, field] : {std::pair{&c.upZ, &p.UpZ}, {&c.dwZ, &p.DwZ}, {&c.length, &p.Length}})
        if (auto e = readCell(*text, *field)) return e;
    p.PipeShape = cut(c.shape);
    if (auto e = readCell(c.width, p.Width)) return e;
    if (auto e = readCell(c.height, p.Height)) return e;
    if (folded(p.PipeShape.view()) == "circ") p.Di = p.Width;
    p.PipeMaterial = c.material.substr(0, 25);
    if (auto e = readCell(c.kWet, p.k_wet)) return e;
    if (auto e = readCell(c.eqAlk, p.EqAlk)) return e;
    // The kind choice sets both codes, so that the export writes the kind chosen.
    setKindItem(p, kindItem);
    std::vector<std::string> lines;
    if (auto refusal = applyTypedRules(p, shown, c, p.PipeType.view() != builtKind, -1, &lines)) return refusal;
    // The network may have changed since the pipe was built.
    if (auto loop = loopRefusal(p.UpNodeIDno, p.DwNodeIDno, p.UpNodeName.str(), p.DwNodeName.str())) return loop;
    p.Slope = (p.UpZ - p.DwZ) / p.Length;
    p.Corrodible = corrodibleMaterial(p.PipeMaterial.view());
    // The fifteen flags from ModWidth on; ModDi stays as the cleared record has it.
    const bool diChanged = p.ModDi;
    setAllFlags(p);
    p.ModDi = diChanged;
    appendBuilt(p, lines);
    if (notes) notes->insert(notes->end(), lines.begin(), lines.end());
    return std::nullopt;
}

std::optional<std::string> JoinPipes(std::int32_t up, std::int32_t dw, std::uint8_t mode, int kindItem,
                                     std::vector<std::string>* notes) {
    PipeLayoutType built;
    if (auto refusal = buildJoinPipe(up, dw, mode, built)) return refusal;
    return connectJoinedPipe(built, joinCellsOf(built), kindItem < 0 ? itemOfKind(built.PipeType.view()) : kindItem,
                             notes);
}

// ---- Reversing a pipe -----------------------------------------------------------------

std::optional<std::string> SwapUpDwNodes(std::int32_t p) {
    if (!validPipe(p)) return std::string("Select the pipe to reverse in the pipe list");
    PipeLayoutType& pipe = pipeAt(p);
    if (pipe.Length == 0) return zeroLengthMessage(pipe.PipeName.str());
    // Turned, the pipe runs from its downstream node to its upstream node: a
    // loop when water from the upstream node reaches the downstream node
    // another way.
    if (auto loop = loopRefusal(pipe.DwNodeIDno, pipe.UpNodeIDno, pipe.DwNodeName.str(), pipe.UpNodeName.str(), p))
        return loop;
    const std::string upName = pipe.UpNodeName.str();
    pipe.UpNodeName = pipe.DwNodeName.view();
    pipe.DwNodeName = upName;
    std::swap(pipe.UpNodeIDno, pipe.DwNodeIDno);
    std::swap(pipe.UpX, pipe.DwX);
    std::swap(pipe.UpY, pipe.DwY);
    std::swap(pipe.UpZ, pipe.DwZ);
    pipe.Slope = (pipe.UpZ - pipe.DwZ) / pipe.Length;
    const std::string name = base::asciiLower(pipe.PipeName.view());
    if (name.find(base::asciiLower(pipe.UpNodeName.view())) != std::string::npos &&
        name.find(base::asciiLower(pipe.DwNodeName.view())) != std::string::npos) {
        // Named as a join names its pipe: a name no other pipe has.
        pipe.PipeName = "";
        pipe.PipeName = MakeUniquePipeName(pipe.UpNodeName.str() + "_" + pipe.DwNodeName.str());
    }
    for (base::DelphiBool* b : {&pipe.ModUpZ, &pipe.ModUpX, &pipe.ModUpY, &pipe.ModDwZ, &pipe.ModDwX, &pipe.ModDwY,
                                &pipe.ModSlope, &pipe.ModEdited})
        *b = true;
    markValueEdit();
    return std::nullopt;
}

// ---- Editing one pipe -----------------------------------------------------------------

namespace {
// The row of the widest pipe (strictly wider than the running maximum from
// 0); row 0 when none is wider than 0; -1 for an empty list.
std::int32_t widestRow(const std::vector<std::int32_t>& list) {
    if (list.empty()) return -1;
    std::int32_t row = 0;
    double widest = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (pipeAt(list[i]).Width > widest) {
            widest = pipeAt(list[i]).Width;
            row = static_cast<std::int32_t>(i);
        }
    return row;
}
} // namespace

NeighbourLists MakeListOfPipes(std::int32_t p) {
    NeighbourLists lists;
    if (!validPipe(p)) return lists;
    const PipeLayoutType& edited = pipeAt(p);
    const auto& pipes = model::liveModel().PipeLayout;
    for (std::size_t k = 0; k < pipeCount(); ++k) {
        if (pipes[k].DwNodeIDno == edited.UpNodeIDno) lists.up.push_back(static_cast<std::int32_t>(k));
        if (pipes[k].UpNodeIDno == edited.DwNodeIDno) lists.dw.push_back(static_cast<std::int32_t>(k));
    }
    lists.upRow = widestRow(lists.up);
    lists.dwRow = widestRow(lists.dw);
    return lists;
}

std::string upListRowText(std::int32_t pipe, std::size_t row) {
    return pipeAt(pipe).PipeName.str() + " " + std::to_string(row);
}

std::string pipeSavedMessage(const std::string& name, bool changed) {
    if (!changed) return "The values of pipe " + name + " were not changed: nothing was saved.";
    const std::string saved = "The changes of pipe " + name + " are saved in the network in memory. ";
    if (model::structureEdited())
        return saved + "The network's structure is edited too: export it (\"Export modified network\") and build a "
                       "project from the export to run it.";
    return saved + "They run directly; \"Save modifications before run\" stores them in the project, and "
                   "\"Export modified network\" writes them to a new network file.";
}

std::optional<std::string> SavePipeEdit(std::int32_t p, const PipeCells& cells, int kindItem,
                                        std::vector<std::string>* notes) {
    if (!validPipe(p)) return std::string("No pipe is loaded for editing; nothing is saved");
    const PipeLayoutType& stored = pipeAt(p);
    PipeLayoutType buffer = stored;
    setKindItem(buffer, kindItem);
    if (auto e = readCells(cells, buffer, true)) return e;
    std::vector<std::string> lines;
    if (auto refusal = applyTypedRules(buffer, editCellsOf(stored), cells,
                                       buffer.PipeType.view() != stored.PipeType.view(), p, &lines))
        return refusal;
    auto mark = [&](bool changed, base::DelphiBool& flag) {
        if (!changed) return;
        flag = true;
        buffer.ModEdited = true;
    };
    mark(valueChanged(stored.UpZ, buffer.UpZ, 4), buffer.ModUpZ);
    mark(valueChanged(stored.DwZ, buffer.DwZ, 4), buffer.ModDwZ);
    mark(valueChanged(stored.Length, buffer.Length, 2), buffer.ModLength);
    mark(valueChanged(stored.Slope, buffer.Slope, 5), buffer.ModSlope);
    mark(stored.PipeShape.view() != buffer.PipeShape.view(), buffer.ModShape);
    mark(valueChanged(stored.Di, buffer.Di, 4), buffer.ModDi);
    mark(valueChanged(stored.Width, buffer.Width, 4), buffer.ModWidth);
    mark(valueChanged(stored.Height, buffer.Height, 4), buffer.ModHeight);
    mark(stored.PipeMaterial.view() != buffer.PipeMaterial.view(), buffer.ModMaterial);
    mark(valueChanged(stored.k_wet, buffer.k_wet, 4), buffer.ModRoughness);
    setCapacityOfKind(buffer);
    pipeAt(p) = buffer;
    storedAsConverted(p, lines);
    EditBuffer = pipeAt(p);
    RegridPipe(p);
    markValueEdit();
    if (notes) notes->insert(notes->end(), lines.begin(), lines.end());
    return std::nullopt;
}

namespace {
// Reads three cells for a recalculation; the message of the first that is no number.
std::optional<std::string> readThree(const std::string& a, double& x, const std::string& b, double& y,
                                     const std::string& c, double& z) {
    if (auto e = readCell(a, x)) return e;
    if (auto e = readCell(b, y)) return e;
    return readCell(c, z);
}
constexpr const char* kZeroLengthCellMessage = "The pipe length is 0: the slope cannot be computed";

// An invert a recalculation reads or gives must lie in the band of plausible
// levels: 1e300 gave a slope shown as "1E000298", which no pipe can have.
std::optional<std::string> invertRefusal(const std::string& text, double value, const char* what) {
    if (model::withinRange(value, model::kLevelRange)) return std::nullopt;
    return model::outOfRangeMessage(text, what, model::kLevelRange, 1, {}, base::decimalSeparator());
}
} // namespace

std::optional<std::string> recalcSlope(PipeCells& c) {
    double up = 0, dw = 0, length = 0;
    if (auto e = readThree(c.upZ, up, c.dwZ, dw, c.length, length)) return e;
    if (auto refusal = invertRefusal(c.upZ, up, "the upstream invert")) return refusal;
    if (auto refusal = invertRefusal(c.dwZ, dw, "the downstream invert")) return refusal;
    if (length == 0) return std::string(kZeroLengthCellMessage);
    c.slope = gridNumber((up - dw) / length, 6);
    return std::nullopt;
}

std::optional<std::string> recalcUpZ(PipeCells& c) {
    double slope = 0, dw = 0, length = 0;
    if (auto e = readThree(c.slope, slope, c.dwZ, dw, c.length, length)) return e;
    if (auto refusal = invertRefusal(c.dwZ, dw, "the downstream invert")) return refusal;
    const double up = dw + length * slope;
    if (auto refusal = invertRefusal(base::formatShortest(up), up, "the computed upstream invert")) return refusal;
    c.upZ = gridNumber(up, 3);
    return std::nullopt;
}

std::optional<std::string> recalcDwZ(PipeCells& c) {
    double slope = 0, up = 0, length = 0;
    if (auto e = readThree(c.slope, slope, c.upZ, up, c.length, length)) return e;
    if (auto refusal = invertRefusal(c.upZ, up, "the upstream invert")) return refusal;
    const double dw = up - length * slope;
    if (auto refusal = invertRefusal(base::formatShortest(dw), dw, "the computed downstream invert")) return refusal;
    c.dwZ = gridNumber(dw, 3);
    return std::nullopt;
}

std::optional<std::string> copyFromNeighbour(PipeLayoutType& buffer, std::int32_t neighbour, NeighbourCopy what) {
    if (!validPipe(neighbour)) return std::nullopt;
    const PipeLayoutType& from = pipeAt(neighbour);
    switch (what) {
    case NeighbourCopy::UpZFromUpstream:
    case NeighbourCopy::DwZFromDownstream: {
        if (buffer.Length == 0) return zeroLengthMessage(buffer.PipeName.str());
        if (what == NeighbourCopy::UpZFromUpstream)
            buffer.UpZ = from.DwZ;
        else
            buffer.DwZ = from.UpZ;
        buffer.Slope = (buffer.UpZ - buffer.DwZ) / buffer.Length;
        break;
    }
    case NeighbourCopy::Material: buffer.PipeMaterial = from.PipeMaterial.view(); break;
    case NeighbourCopy::Shape: buffer.PipeShape = from.PipeShape.view(); break;
    case NeighbourCopy::Size:
        buffer.Width = from.Width;
        buffer.Height = from.Height;
        buffer.Di = from.Di;
        break;
    }
    return std::nullopt;
}

std::optional<std::string> addHalfMetre(const std::string& neighbourUpZ, std::string& dwZ) {
    double z = 0;
    if (auto e = readCell(neighbourUpZ, z)) return e;
    dwZ = gridNumber(z + 0.5, 3);
    return std::nullopt;
}

// ---- Connecting two nodes -------------------------------------------------------------

namespace {
std::vector<std::int32_t> pipesAtNode(std::int32_t node, bool endingFirst) {
    std::vector<std::int32_t> list;
    if (!validNode(node)) return list;
    const std::string name = folded(model::liveModel().NodeFixed[static_cast<std::size_t>(node)].Name.view());
    const auto& pipes = model::liveModel().PipeLayout;
    for (const bool ending : {endingFirst, !endingFirst})
        for (std::size_t k = 0; k < pipeCount(); ++k)
            if (folded((ending ? pipes[k].DwNodeName : pipes[k].UpNodeName).view()) == name)
                list.push_back(static_cast<std::int32_t>(k));
    return list;
}
} // namespace

// The name itself, or the name made unique with a "(k)" suffix.
static bool sameOrNumbered(const std::string& name, const std::string& base) {
    return name == base || (name.size() > base.size() + 2 && name.starts_with(base + "(") && name.back() == ')');
}

std::vector<std::int32_t> MakeUpListOfPipes(std::int32_t node) { return pipesAtNode(node, true); }
std::vector<std::int32_t> MakeDwListOfPipes(std::int32_t node) { return pipesAtNode(node, false); }

std::int32_t connectSectionSource(std::int32_t upNode, std::int32_t dwNode) {
    if (const auto up = MakeUpListOfPipes(upNode); !up.empty()) return up.front();
    if (const auto dw = MakeDwListOfPipes(dwNode); !dw.empty()) return dw.front();
    return -1;
}

std::optional<std::string> PopulateNewPipe(std::int32_t upNode, std::int32_t dwNode, std::int32_t sectionFrom,
                                           PipeLayoutType& out) {
    if (!validNode(upNode) || !validNode(dwNode)) return std::string("Take an upstream and a downstream node first");
    if (upNode == dwNode) return std::string("The upstream and the downstream node are the same node");
    const auto& nodes = model::liveModel().NodeFixed;
    const model::NodeFixedType& u = nodes[static_cast<std::size_t>(upNode)];
    const model::NodeFixedType& d = nodes[static_cast<std::size_t>(dwNode)];
    if (auto loop = loopRefusal(static_cast<std::int32_t>(u.ID), static_cast<std::int32_t>(d.ID), u.Name.str(),
                                d.Name.str()))
        return loop;
    PipeLayoutType p = clearedPipe();
    p.PipeName = cut(u.Name.str() + "_" + d.Name.str());
    p.UpNodeName = u.Name.view();
    p.UpNodeIDno = static_cast<std::int32_t>(u.ID);
    p.UpX = u.X, p.UpY = u.Y, p.UpZ = u.Zinv;
    p.DwNodeName = d.Name.view();
    p.DwNodeIDno = static_cast<std::int32_t>(d.ID);
    p.DwX = d.X, p.DwY = d.Y, p.DwZ = d.Zinv;
    p.Length = std::hypot(p.UpX - p.DwX, p.UpY - p.DwY);
    if (p.Length == 0)
        return "The nodes \"" + u.Name.str() + "\" and \"" + d.Name.str() +
               "\" lie on one point: a pipe between them would have no length";
    p.Slope = (p.UpZ - p.DwZ) / p.Length;
    if (validPipe(sectionFrom)) {
        const PipeLayoutType& s = pipeAt(sectionFrom);
        p.PipeShape = s.PipeShape.view();
        p.Width = s.Width, p.Height = s.Height;
        p.PipeMaterial = s.PipeMaterial.view();
        p.k_wet = s.k_wet;
        p.PipeType = s.PipeType.view();
    } else {
        p.PipeShape = "CIRC";
        p.Width = p.Height = 1.0;
        p.PipeMaterial = "Plastic";
        // The default roughness as the network check applies it.
        p.k_wet = project::usableDefaultRoughness().value;
        p.PipeType = "G";
    }
    p.Di = p.Width;
    setKindItem(p, itemOfKind(p.PipeType.view()));
    out = p;
    return std::nullopt;
}

std::optional<std::string> CreateNewPipe(std::int32_t upNode, std::int32_t dwNode, const PipeCells& cells,
                                         int kindItem, std::vector<std::string>* notes) {
    PipeLayoutType p;
    if (auto refusal = PopulateNewPipe(upNode, dwNode, connectSectionSource(upNode, dwNode), p)) return refusal;
    const PipeCells shown = editCellsOf(p);
    const std::string builtKind = p.PipeType.str();
    const std::string name = folded(p.PipeName.view()), up = folded(p.UpNodeName.view()),
                      dw = folded(p.DwNodeName.view());
    const auto& pipes = model::liveModel().PipeLayout;
    for (std::size_t k = 0; k < pipeCount(); ++k)
        if (sameOrNumbered(folded(pipes[k].PipeName.view()), name) && folded(pipes[k].UpNodeName.view()) == up &&
            folded(pipes[k].DwNodeName.view()) == dw)
            return "Pipe \"" + pipes[k].PipeName.str() + "\" already joins these nodes; no pipe is created";
    setKindItem(p, kindItem);
    if (auto e = readCells(cells, p, true)) return e;
    std::vector<std::string> lines;
    if (auto refusal = applyTypedRules(p, shown, cells, p.PipeType.view() != builtKind, -1, &lines)) return refusal;
    p.PipeName = MakeUniquePipeName(p.PipeName.str());
    p.Corrodible = corrodibleMaterial(p.PipeMaterial.view());
    setAllFlags(p);
    model::NodeFixedType& d = model::liveModel().NodeFixed[static_cast<std::size_t>(dwNode)];
    const bool dwWithoutPipes = MakeDwListOfPipes(dwNode).empty();
    appendBuilt(p, lines);
    if (dwWithoutPipes && d.Zinv == 0) d.Zinv = p.DwZ;
    if (notes) notes->insert(notes->end(), lines.begin(), lines.end());
    return std::nullopt;
}

// ---- Smoothing ------------------------------------------------------------------------

std::optional<std::string> SmoothPipes(const std::vector<std::int32_t>& path, std::int32_t a, std::int32_t b) {
    if (a < 0 || b < 0) return std::string(kMissingSmoothPickMessage);
    const auto n = static_cast<std::int64_t>(path.size());
    if (a >= n || b >= n) return std::string(kMissingSmoothPickMessage);
    for (const std::int32_t q : path)
        if (!validPipe(q)) return std::string("The flow path names a pipe the network no longer has; find it again");
    double total = 0;
    for (std::int32_t k = a + 1; k < b; ++k) total += pipeAt(path[static_cast<std::size_t>(k)]).Length;
    if (!(total > 0)) return std::string(kNoSmoothLengthMessage);
    const double z0 = pipeAt(path[static_cast<std::size_t>(a)]).DwZ;
    const double s = (z0 - pipeAt(path[static_cast<std::size_t>(b)]).UpZ) / total;
    double c = 0;
    for (std::int32_t k = a + 1; k < b; ++k) {
        PipeLayoutType& q = pipeAt(path[static_cast<std::size_t>(k)]);
        q.Slope = s;
        q.UpZ = z0 - c * s;
        c += q.Length;
        q.DwZ = z0 - c * s;
        for (base::DelphiBool* flag : {&q.ModSlope, &q.ModUpZ, &q.ModDwZ, &q.ModEdited}) *flag = true;
    }
    markValueEdit();
    return std::nullopt;
}

} // namespace corvane::editing
