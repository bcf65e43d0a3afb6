/*
 * Edits the parameter set through two text views. m_view holds what the window shows and the user
 * edits; m_shown holds the texts the dialog itself last wrote. show reads the parameter file into
 * the global set and into the working copy m_work. refresh then lays the entries into the work
 * slots FF in grid order and writes both views. Commands read only cells whose text differs from
 * m_shown and keep the stored value for the rest. readBack, preset rebuilds and the INI load save
 * the set and call refresh again. Commands that read cells refuse unless refresh last ran for the
 * project's current parameter file.
 */
#include "parameters/dialog/ParameterDialog.h"

#include <array>
#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "model/Globals.h"
#include "model/ParSetDefaults.h"
#include "model/ParameterSetChange.h"
#include "model/ProjectSetupRecord.h"
#include "model/ValueRanges.h"
#include "parameters/dialog/CellNumbers.h"
#include "parameters/dialog/HenryUnits.h"
#include "parameters/dialog/IniFileCommands.h"
#include "parameters/dialog/TracerFile.h"
#include "project/OwnFiles.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectDiskWatch.h"
#include "project/ProjectFiles.h"

namespace corvane::parameters {

using model::ParameterEntry;
using model::ParSetRecordT;

namespace {

// Empty when no project names a parameter file, which show and saveParameterSet turn into a
// FileError.
std::string parameterFilePath() { return project::projectParameterFile(); }

const ParameterEntry& entryOf(const ParSetRecordT& r, int k) { return r.Entries[static_cast<std::size_t>(k)]; }
ParameterEntry& entryOf(ParSetRecordT& r, int k) { return r.Entries[static_cast<std::size_t>(k)]; }

// One shown dissociation constant: its cell in StringGrid27 and its place in
// DissociationConsts[which][system].
struct ConstantCell {
    int column;
    int row;
    int which;
    int system;
};
// The twelve cells that hold a constant. The column is always which + 1, and only the phosphate
// row 4 has three constants. Cells not listed here, such as column 3 of row 1 or column 2 of rows
// 5..8, keep "-".
constexpr ConstantCell kConstantCells[12] = {
    {1, 1, 0, model::kCarbonicAcid},  {2, 1, 1, model::kCarbonicAcid},   {1, 2, 0, model::kAceticAcid},
    {1, 3, 0, model::kHydrogenSulfide}, {2, 3, 1, model::kHydrogenSulfide}, {1, 4, 0, model::kPhosphate},
    {2, 4, 1, model::kPhosphate},     {3, 4, 2, model::kPhosphate},      {1, 5, 0, model::kAmmonia},
    {1, 6, 0, model::kAminoGroups},   {1, 7, 0, model::kSulfuricAcid},   {1, 8, 0, model::kNitricAcid},
};

double& constantOf(ParSetRecordT& r, const ConstantCell& c) {
    return r.DissociationConsts[static_cast<std::size_t>(c.which)][static_cast<std::size_t>(c.system)];
}
double constantOf(const ParSetRecordT& r, const ConstantCell& c) {
    return r.DissociationConsts[static_cast<std::size_t>(c.which)][static_cast<std::size_t>(c.system)];
}

// A constant K as its negative common logarithm; "-" for a constant that has
// none (K not above 0).
std::string negativeLogText(double K, int decimals) {
    // A K that is zero, negative, NaN or infinite shows "-". For example K = 1e-7 gives -log10 =
    // 7, written with `decimals` decimals.
    if (!(K > 0) || !std::isfinite(K)) return "-";
    return cellFixed(-std::log10(K), decimals, 18);
}

// The kept settings of a preset: the units of the data files and the default
// pipe data, which describe the user's input files and not the wastewater.
struct DataFileSettings {
    // The nine unit bytes, in the order restore writes them back.
    std::array<std::uint8_t, 9> unitChoices{};
    double defaultSlope = 0;
    double defaultRoughness = 0;
    double maxRoughness = 0;
    base::ShortStr<50> defaultPipeMaterial;
    base::ShortStr<50> defaultPipeShape;
    double defaultOvFlwElevation = 0;

    explicit DataFileSettings(const ParSetRecordT& r)
        : unitChoices{r.UnitNoLength, r.UnitNoPipedim, r.UnitNoLinkdim, r.UnitNoSlope,    r.UnitNoLevel,
                      r.UnitNoHead,   r.UnitNoXY,      r.UnitNoFlow,    r.UnitNoRoughness},
          defaultSlope(r.DefaultSlope), defaultRoughness(r.DefaultRoughness), maxRoughness(r.MaxRoughness),
          defaultPipeMaterial(r.DefaultPipeMaterial), defaultPipeShape(r.DefaultPipeShape),
          defaultOvFlwElevation(r.DefaultOvFlwElevation) {}

    // Overwrites the record's data-file fields with the snapshot, so it must run after the default
    // setters that reset them.
    void restore(ParSetRecordT& r) const {
        std::uint8_t* const bytes[] = {&r.UnitNoLength, &r.UnitNoPipedim, &r.UnitNoLinkdim,
                                       &r.UnitNoSlope,  &r.UnitNoLevel,   &r.UnitNoHead,
                                       &r.UnitNoXY,     &r.UnitNoFlow,    &r.UnitNoRoughness};
        for (std::size_t i = 0; i < unitChoices.size(); ++i) *bytes[i] = unitChoices[i];
        r.DefaultSlope = defaultSlope;
        r.DefaultRoughness = defaultRoughness;
        r.MaxRoughness = maxRoughness;
        r.DefaultPipeMaterial = defaultPipeMaterial;
        r.DefaultPipeShape = defaultPipeShape;
        r.DefaultOvFlwElevation = defaultOvFlwElevation;
    }
};

// Numbers are written with the entry's own Decimals. The same texts go into m_shown, so an
// untouched cell gives back the stored double and not its rounded text.
void fillParameterRow(TextGrid& cells, int row, const ParameterEntry& e) {
    const int d = e.Decimals;
    cells.cell(kDescriptionColumn, row) = e.Description.utf8();
    cells.cell(kUnitColumn, row) = e.Unit.utf8();
    cells.cell(kMeanColumn, row) = cellFixed(e.Mean, d, 10);
    cells.cell(kStDevColumn, row) = cellFixed(e.StDev, d, 10);
    cells.cell(kMinColumn, row) = cellFixed(e.Min, d, 10);
    cells.cell(kMaxColumn, row) = cellFixed(e.Max, d, 10);
    cells.cell(kDistributionColumn, row) = e.Distribution.utf8();
}

// The tracer grid's values, the unit label of its Henry row and the unit choice.
void fillTracerGrid(ParInputView& v, const ParSetRecordT& r) {
    TextGrid& t = v.grid(kTracerGrid);
    // Row 0, column 0 holds the tracer name in place of a header.
    t.cell(0, 0) = r.TracerName.utf8();
    t.cell(2, 1) = cellFixed(r.TracerMolarWeight, 1, 12);
    t.cell(2, 2) = cellExponent(r.TracerHenrysConst);
    t.cell(2, 3) = cellExponent(r.TracerHenrysKappa);
    t.cell(2, 4) = cellExponent(r.TracerDiffWater);
    t.cell(2, 5) = cellExponent(r.TracerDiffGas);
    t.cell(2, 6) = cellFixed(r.TracerFirstW, 1, 12);
    t.cell(2, 7) = cellFixed(r.TracerFirstG, 1, 12);
    t.cell(1, 2) = std::string(henryUnitLabel(r.TracerHenrysConstUnit));
    // A unit byte outside 0..5 gives an empty label and -1, which selects no radio item.
    v.henryUnit = validHenryUnit(r.TracerHenrysConstUnit) ? r.TracerHenrysConstUnit : -1;
}

// The fixed tables of the settings tail and the kCorr override edit.
void fillSettingsCells(ParInputView& v, const ParSetRecordT& r) {
    fillTracerGrid(v, r);

    TextGrid& acids = v.grid(kDissociationGrid);
    // Every constant cell is reset to "-" first, so a refill leaves no old pKa behind and the
    // cells outside kConstantCells stay "-".
    for (int row = 1; row <= 8; ++row)
        for (int c = 1; c <= 3; ++c) acids.cell(c, row) = "-";
    for (const ConstantCell& c : kConstantCells) acids.cell(c.column, c.row) = negativeLogText(constantOf(r, c), 2);

    v.grid(kSolubilityGrid).cell(1, 1) = negativeLogText(r.KspMgOH2, 3);

    TextGrid& eff = v.grid(kEfficiencyGrid);
    eff.cell(1, 1) = cellFixed(r.fXIIXSf, 4, 18);
    eff.cell(1, 2) = cellFixed(r.fSIISF, 4, 18);
    eff.cell(1, 3) = cellFixed(r.fSIISA, 4, 18);
    eff.cell(1, 4) = cellFixed(r.fSIISH2, 4, 18);

    // Called for both views, so both hold the same text and readBack sees the edit as unchanged
    // until the user types.
    v.overrideKCorrText = cellFixed(r.Override_kCorrValue, 3, 15);
}

std::string codTotalCaption(double sum) {
    return "The total default COD in the wastewater is " + cellGeneral(sum) + " g/m3";
}

// Builds the location part of an error message. Grid 0 marks an edit field read by
// CellReader::field, whose location is only the control name. Otherwise the row label comes from
// column 0 of that row and the header from row 0, for example: Tab "Default COD", StringGrid11,
// row 3 (label), column 2 (Mean).
std::string cellLocation(const ParInputView& v, const CellError& e) {
    if (e.grid.value == 0) return e.control;
    const TextGrid& cells = v.grid(e.grid);
    std::string where = "Tab \"" + std::string(parameterTabs()[static_cast<std::size_t>(tabOfGrid(e.grid))].caption) +
                        "\", " + e.control + ", row " + std::to_string(e.row);
    const std::string& rowLabel = cells.cell(0, e.row);
    if (!rowLabel.empty()) where += " (" + rowLabel + ")";
    const std::string& header = cells.cell(e.column, 0);
    where += ", column " + std::to_string(e.column);
    if (!header.empty()) where += " (" + header + ")";
    return where;
}

// For example GridNumber{11} gives "StringGrid11".
std::string gridControlName(GridNumber n) { return "StringGrid" + std::to_string(n.value); }

} // namespace

// A text that a command could not take, with the reason.
class ParameterDialog::CellFailure {
public:
    // Thrown by CellReader and by the commands' own checks. Each command catches it and passes it
    // to fail().
    CellFailure(CellError error, std::string reason) : m_error(std::move(error)), m_reason(std::move(reason)) {}
    const CellError& error() const { return m_error; }
    const std::string& reason() const { return m_reason; }

private:
    CellError m_error;
    std::string m_reason;
};

namespace {

// Reads numbers out of the view. A cell whose text is still the one the
// dialog wrote into it (`shown`) gives the value it was written from, whole:
// its text carries only the digits shown. A changed cell is read; the first
// text that is no number throws a CellFailure naming it.
template <class Failure>
class CellReader {
public:
    // Holds references, so both views must outlive the reader.
    CellReader(const ParInputView& v, const ParInputView& shown) : m_view(v), m_shown(shown) {}

    // An exact text comparison, so any edit counts as a change, even one that keeps the same
    // number, such as an added space.
    bool changed(GridNumber g, int column, int row) const {
        return m_view.grid(g).cell(column, row) != m_shown.grid(g).cell(column, row);
    }
    // Example: a Mean of 0.123456 with 2 decimals shows "0.12". Left alone, or typed again as
    // "0.12", the cell returns 0.123456. Typing "0.125" returns 0.125, and typing "abc" throws.
    double number(GridNumber g, int column, int row, double stored) const {
        if (!changed(g, column, row)) return stored;
        const std::string& text = m_view.grid(g).cell(column, row);
        double v = 0;
        if (!cellNumber(text, v)) throw Failure(CellError{gridControlName(g), g, column, row, text}, notANumberMessage(text));
        return v;
    }
    // The same rule for an edit field outside the grids. Its error carries grid 0, so cellLocation
    // gives only the control name.
    double field(const std::string& control, const std::string& text, const std::string& shownText,
                 double stored) const {
        if (text == shownText) return stored;
        double v = 0;
        if (!cellNumber(text, v)) throw Failure(CellError{control, GridNumber{0}, 0, 0, text}, notANumberMessage(text));
        return v;
    }

private:
    const ParInputView& m_view;
    const ParInputView& m_shown;
};

} // namespace

// m_work starts as a copy of the global parameter set and is replaced on each show.
ParameterDialog::ParameterDialog(base::MessageSink& sink)
    : m_sink(sink), m_slots(std::make_unique<GridSlots>()), m_work(std::make_unique<ParSetRecordT>(model::ParSetRecord)) {}

ParameterDialog::~ParameterDialog() = default;

// Sets m_cellError so the window can point at the cell. The message is the reason, the location
// and the trailer, on three lines. Always returns false, so callers return its result.
bool ParameterDialog::fail(const CellFailure& failure, std::string_view trailer) {
    m_cellError = failure.error();
    m_sink.error(failure.reason() + ".\n" + cellLocation(m_view, failure.error()) + ".\n" + std::string(trailer));
    return false;
}

// False before the first successful refresh, after a failed show, and once the project names
// another parameter file. In those cases the cells describe a set that no longer matches the
// slots.
bool ParameterDialog::cellsBelongToProject() const {
    return !m_cellsParFile.empty() && m_cellsParFile == parameterFilePath();
}

// ---- Showing and refresh ---------------------------------------------------------

void ParameterDialog::fillSettingsTables(const ParSetRecordT& r) {
    // Both views get the same settings texts, so none of them counts as changed. The check box is
    // set only in the view.
    fillSettingsCells(m_view, r);
    fillSettingsCells(m_shown, r);
    m_view.overrideKCorr = r.Override_kCorr;
}

// Fills the settings tables from the in-memory set before the read, so they show something even
// when the read fails. A failed read clears m_cellsParFile, so every command that reads cells
// refuses until a refresh succeeds.
bool ParameterDialog::show() {
    m_cellError.reset();
    *m_work = model::ParSetRecord;
    fillSettingsTables(*m_work);
    const std::string path = parameterFilePath();
    try {
        if (path.empty()) throw base::FileError("the parameter file", "no project names a parameter file");
        const auto read = std::make_unique<ParSetRecordT>(base::readSingleRecord<ParSetRecordT>(path));
        // On success the global set and the working copy both take the file's content.
        model::ParSetRecord = *read;
        *m_work = *read;
    } catch (const std::exception& e) {
        m_cellsParFile.clear();
        m_sink.error(e.what());
        return false;
    }
    return refresh();
}

// Returns false and changes nothing when the parameter file is missing; in that case
// m_cellsParFile keeps its old path.
bool ParameterDialog::refresh() {
    const std::string path = parameterFilePath();
    if (path.empty() || !base::fileExists(path)) return false;
    const ParSetRecordT& r = *m_work;
    GridSlots& s = *m_slots;
    // k numbers the slots from 1, so slot 0 stays unused. GridStartSlots[g] is the last slot of
    // grid g in grid order. Example: grid 1 with 5 entries and grid 2 with 3 give slots 1..5 and
    // 6..8, with bounds 5 and 8. Grid 2's rows 1..3 are then slots 6..8.
    int k = 0;
    double codSum = 0;
    for (int g = 1; g <= kParameterGridCount; ++g) {
        const ParameterGrid& grid = parameterGrid(GridOrder{g});
        if (GridOrder{g} == kCODGridOrder) {
            for (int e : grid.entries) codSum += entryOf(r, e).Mean;
            // The slot just before the COD grid's first entry, so COD row r lives in slot
            // CODGridBaseSlot + r.
            s.CODGridBaseSlot = static_cast<std::uint8_t>(k);
        }
        // The slots hold copies of the entries, and readBack edits these copies.
        for (int e : grid.entries) s.FF[static_cast<std::size_t>(++k)] = entryOf(r, e);
        s.GridStartSlots[static_cast<std::size_t>(g)] = static_cast<std::uint16_t>(k);
        // Relies on GridStartSlots[0] holding 0, which this walk reads but never writes.
        const int first = s.GridStartSlots[static_cast<std::size_t>(g - 1)] + 1;
        // Writing both views makes every cell count as unchanged right after a refresh.
        for (TextGrid* cells : {&m_view.grid(grid.number), &m_shown.grid(grid.number)}) {
            for (int slot = first; slot <= k; ++slot)
                fillParameterRow(*cells, slot - first + 1, s.FF[static_cast<std::size_t>(slot)]);
            for (int c = 0; c < kParameterColumns; ++c)
                cells->cell(c, 0) = std::string(kParameterColumnHeaders[static_cast<std::size_t>(c)]);
        }
        if (GridOrder{g} == kCODGridOrder) {
            m_view.codTotalCaption = codTotalCaption(codSum);
            // The total edit shows 1 decimal here, while calculateCODtotal shows 3.
            showCODTotal(codSum, 1);
        }
    }
    fillSettingsTables(r);
    // The switches show what the parameter set holds, so that OK keeps them.
    m_view.doCH4 = r.DoCH4;
    m_view.dopH = r.DopH;
    // Records the file these cells came from, which cellsBelongToProject checks.
    m_cellsParFile = path;
    return true;
}

// ---- OK --------------------------------------------------------------------------

bool ParameterDialog::readBack() {
    // Clears the mark of the previous failure.
    m_cellError.reset();
    if (!cellsBelongToProject()) {
        m_sink.error(std::string(kForeignCellsMessage));
        return false;
    }
    // Works on copies, so a CellFailure leaves m_work, m_slots and the global set as they were.
    const auto rec = std::make_unique<ParSetRecordT>(*m_work);
    const auto slots = std::make_unique<GridSlots>(*m_slots);
    const CellReader<CellFailure> in(m_view, m_shown);
    // The space step before the edit, compared with the result after all cells are read.
    const double spaceStep = entryOf(*rec, 139).Mean;
    // Which of the five editable cells of an entry's row a grid read changed,
    // for the entry shown in two grids (167): a cell left as shown in the
    // later grid does not undo an edit in the earlier one.
    std::map<int, std::array<bool, 5>> changedOfEntry;
    try {
        int c = 0;
        for (int g = 1; g <= kParameterGridCount; ++g) {
            const ParameterGrid& grid = parameterGrid(GridOrder{g});
            const int first = slots->GridStartSlots[static_cast<std::size_t>(g - 1)] + 1;
            const int last = slots->GridStartSlots[static_cast<std::size_t>(g)];
            // The slot bounds must give each grid exactly its mapped row count; otherwise the
            // slots do not match the map and the command refuses.
            if (last - first + 1 != static_cast<int>(grid.entries.size())) {
                m_sink.error(std::string(kForeignCellsMessage));
                return false;
            }
            std::vector<std::array<bool, 5>> changedOfRow;
            for (int slot = first; slot <= last; ++slot) {
                const int row = slot - first + 1;
                ParameterEntry& f = slots->FF[static_cast<std::size_t>(slot)];
                std::array<bool, 5> changed{};
                // Flags for columns Mean..Distribution (indexes 0..4), taken before the reads.
                for (int k = 0; k < 5; ++k) changed[static_cast<std::size_t>(k)] = in.changed(grid.number, kMeanColumn + k, row);
                f.Mean = in.number(grid.number, kMeanColumn, row, f.Mean);
                f.StDev = in.number(grid.number, kStDevColumn, row, f.StDev);
                f.Min = in.number(grid.number, kMinColumn, row, f.Min);
                f.Max = in.number(grid.number, kMaxColumn, row, f.Max);
                // Any changed distribution text is taken as typed; no name is checked.
                if (changed[4]) f.Distribution.assignUtf8(m_view.grid(grid.number).cell(kDistributionColumn, row));
                // Each row is checked as soon as it is read, so the first out-of-range value stops
                // the whole read.
                checkEntryRange(grid.entries[static_cast<std::size_t>(row - 1)], f, grid.number, row);
                changedOfRow.push_back(changed);
            }
            for (std::size_t i = 0; i < grid.entries.size(); ++i) {
                const int e = grid.entries[i];
                // c runs through the same slots as the row loop above, provided the bounds start
                // at 0 and follow one another as refresh lays them.
                ParameterEntry& f = slots->FF[static_cast<std::size_t>(++c)];
                const std::array<bool, 5>& changed = changedOfRow[i];
                const auto earlier = changedOfEntry.find(e);
                if (earlier != changedOfEntry.end()) {
                    const ParameterEntry& now = entryOf(*rec, e);
                    if (!changed[0] && earlier->second[0]) f.Mean = now.Mean;
                    if (!changed[1] && earlier->second[1]) f.StDev = now.StDev;
                    if (!changed[2] && earlier->second[2]) f.Min = now.Min;
                    if (!changed[3] && earlier->second[3]) f.Max = now.Max;
                    if (!changed[4] && earlier->second[4]) f.Distribution = now.Distribution;
                    for (std::size_t k = 0; k < 5; ++k) earlier->second[k] = earlier->second[k] || changed[k];
                } else {
                    changedOfEntry.emplace(e, changed);
                }
                // The merged slot replaces the entry in the working copy.
                entryOf(*rec, e) = f;
            }
        }

        // The Henry's constant: the cell's number in the chosen unit.
        ParSetRecordT& r = *rec;
        const int stored = r.TracerHenrysConstUnit;
        const double henry = in.number(kTracerGrid, 2, 2, r.TracerHenrysConst);
        const int chosen = validHenryUnit(m_view.henryUnit) ? m_view.henryUnit : stored;
        // The cell is read in the stored unit and converted to the chosen radio item at a
        // temperature taken from entry 71's Mean. When the stored unit byte is outside 0..5, the
        // number is taken as given, in the chosen unit. When the chosen unit equals the stored
        // one, the number is unchanged.
        const double converted =
            validHenryUnit(stored) ? convertHenry(henry, stored, chosen, entryOf(r, 71).Mean) : henry;
        if (!std::isfinite(converted))
            throw CellFailure(CellError{gridControlName(kTracerGrid), kTracerGrid, 2, 2, m_view.grid(kTracerGrid).cell(2, 2)},
                              "The Henry's constant cannot be converted at this temperature");
        r.TracerHenrysConst = converted;
        r.TracerHenrysConstUnit = static_cast<std::uint8_t>(chosen);

        r.TracerMolarWeight = in.number(kTracerGrid, 2, 1, r.TracerMolarWeight);
        r.TracerHenrysKappa = in.number(kTracerGrid, 2, 3, r.TracerHenrysKappa);
        r.TracerDiffWater = in.number(kTracerGrid, 2, 4, r.TracerDiffWater);
        r.TracerDiffGas = in.number(kTracerGrid, 2, 5, r.TracerDiffGas);
        r.TracerFirstW = in.number(kTracerGrid, 2, 6, r.TracerFirstW);
        r.TracerFirstG = in.number(kTracerGrid, 2, 7, r.TracerFirstG);

        // pKa and pKsp: "-" keeps a constant that has no logarithm, and so
        // does a cell left as shown; a number must give a constant above 0.
        const auto fromNegativeLog = [&](GridNumber g, int column, int row, double& K) {
            const std::string& text = m_view.grid(g).cell(column, row);
            if (text == "-" || !in.changed(g, column, row)) return;
            // The stored value 0 is never returned, because the cell is known to be changed here.
            const double x = in.number(g, column, row, 0);
            const double value = std::pow(10.0, -x);
            if (!(value > 0) || !std::isfinite(value))
                throw CellFailure(CellError{gridControlName(g), g, column, row, text},
                                  "'" + text + "' gives no constant that a computer can hold");
            K = value;
        };
        for (const ConstantCell& cc : kConstantCells) fromNegativeLog(kDissociationGrid, cc.column, cc.row, constantOf(r, cc));
        fromNegativeLog(kSolubilityGrid, 1, 1, r.KspMgOH2);

        r.fXIIXSf = in.number(kEfficiencyGrid, 1, 1, r.fXIIXSf);
        r.fSIISF = in.number(kEfficiencyGrid, 1, 2, r.fSIISF);
        r.fSIISA = in.number(kEfficiencyGrid, 1, 3, r.fSIISA);
        r.fSIISH2 = in.number(kEfficiencyGrid, 1, 4, r.fSIISH2);

        // The check box is always taken, but the text only when it changed. It is then clamped to
        // 0..1, so "1.5" gives 1 and "-0.2" gives 0.
        r.Override_kCorr = m_view.overrideKCorr;
        if (m_view.overrideKCorrText != m_shown.overrideKCorrText) {
            double v = in.field("Override_kCorrEdit", m_view.overrideKCorrText, m_shown.overrideKCorrText, 0);
            if (v > 1) v = 1;
            if (v < 0) v = 0;
            r.Override_kCorrValue = v;
        }
        r.DoCH4 = m_view.doCH4;
        r.DopH = m_view.dopH;
    } catch (const CellFailure& failure) {
        // The global set, m_work and m_slots are untouched, because every change so far was made
        // to the copies.
        return fail(failure, "Nothing was saved: correct the value and press OK again.");
    }

    // A new space step makes the hydraulics cache stale; the project file must
    // say so before the new parameter set is saved.
    if (entryOf(*rec, 139).Mean != spaceStep && !zeroHydraulicsStamps()) return false;
    model::ParameterSetChange change;
    model::ParSetRecord = *rec;
    // On failure m_work and m_slots keep their old values, and the views keep the user's texts.
    if (!saveParameterSet(change, false)) return false;
    *m_work = *rec;
    *m_slots = *slots;
    // The grids show what was saved: a cell of an entry shown twice shows the
    // value the other grid gave it, and the shown texts are those of the
    // values saved.
    refresh();
    return true;
}

// Checks Mean, then Min, then Max (StDev is not checked) against the entry's range, if the entry
// has one. The first value outside its range throws with the cell's own text.
void ParameterDialog::checkEntryRange(int entry, const ParameterEntry& f, GridNumber g, int row) const {
    const std::optional<model::RangedValue> range = model::parameterEntryRange(entry);
    if (!range) return;
    const std::pair<int, double> values[] = {{kMeanColumn, f.Mean}, {kMinColumn, f.Min}, {kMaxColumn, f.Max}};
    for (const auto& [column, value] : values) {
        if (model::withinRange(value, range->range)) continue;
        const std::string& text = m_view.grid(g).cell(column, row);
        throw CellFailure(CellError{gridControlName(g), g, column, row, text},
                          model::outOfRangeMessage(text, range->what, range->range, 1, {}, base::decimalSeparator()));
    }
}

void ParameterDialog::showCODTotal(double sum, int decimals) {
    // Both views get the same text, so modifyCODfractions uses m_codTotal, at full precision,
    // unless the user edits the field.
    m_view.codTotalText = cellFixed(sum, decimals, 15);
    m_shown.codTotalText = m_view.codTotalText;
    m_codTotal = sum;
}

// Zeroes both stamps and writes the project file. On any failure it puts the old stamps back, so
// the in-memory record matches the file again.
bool ParameterDialog::zeroHydraulicsStamps() {
    auto& p = model::ProjectSetupRecord;
    const double age = p.FlowFileAge;
    const double stamp = p.HydraulicsStamp;
    p.FlowFileAge = 0;
    p.HydraulicsStamp = 0;
    try {
        project::writeProjectFile();
    } catch (const project::ProjectChangedOnDisk& e) {
        p.FlowFileAge = age;
        p.HydraulicsStamp = stamp;
        showAgainFromDisk(e.what());
        return false;
    } catch (const std::exception& e) {
        p.FlowFileAge = age;
        p.HydraulicsStamp = stamp;
        m_sink.error(std::string(e.what()) + "\nNothing was saved.");
        return false;
    }
    return true;
}

void ParameterDialog::showAgainFromDisk(const std::string& message) {
    // The grids were filled from the parameter set as it was: saved over the
    // other program's change, they would put it back.
    project::readChangedProjectAgain(message + "\nThe dialog shows the parameters as they are now; enter your changes "
                                               "again.",
                                     m_sink);
    // show replaces m_work and both views. Unsaved edits are lost, which the message asks the user
    // to enter again.
    show();
    m_shownAgain = true;
}

// Returns the flag once and clears it, so the window learns of each re-read a single time.
bool ParameterDialog::takeShownAgain() {
    const bool again = m_shownAgain;
    m_shownAgain = false;
    return again;
}

// The checks run inside the store call, in order: no path, a missing file when mustExist is set, a
// refused path. Only then does the lock open and the global set get written.
bool ParameterDialog::saveParameterSet(model::ParameterSetChange& change, bool mustExist) {
    const std::string path = parameterFilePath();
    try {
        change.store([&] {
            if (path.empty()) throw base::FileError("the parameter file", "no project names a parameter file");
            if (mustExist && !base::fileExists(path)) throw base::FileError(path, "File not found");
            if (const std::string refusal = project::parameterFileRefusal(path); !refusal.empty())
                throw base::FileError(path, refusal);
            const project::OpenProjectLock lock;
            base::writeSingleRecord(path, model::ParSetRecord);
        });
    } catch (const project::ProjectChangedOnDisk& e) {
        showAgainFromDisk(e.what());
        return false;
    } catch (const std::exception& e) {
        m_sink.error(e.what());
        return false;
    }
    return true;
}

// ---- Commands that rebuild the parameter set ----------------------------------------

bool ParameterDialog::rebuildParameterSet(void (*build)(ParameterDialog&, Preset), Preset preset, bool mustExist) {
    model::ParameterSetChange change;
    // build changes the global set directly.
    build(*this, preset);
    // Refused, the grids keep what they showed: the parameter set as it was.
    if (!saveParameterSet(change, mustExist)) return false;
    *m_work = model::ParSetRecord;
    // The refresh rewrites both views from the new set, which discards any unsaved cell edits.
    refresh();
    return true;
}

// The data-file settings are taken before the defaults and restored after both setters. The
// restore must come before SetDisplayUnits, which then sees the kept units.
void ParameterDialog::buildGeneralDefault(ParameterDialog&, Preset) {
    const DataFileSettings kept(model::ParSetRecord);
    model::SetGeneralDefaultParameters();
    model::SetGeneralSettingsDefaults();
    kept.restore(model::ParSetRecord);
    model::SetDisplayUnits();
}

void ParameterDialog::buildPreset(ParameterDialog& self, Preset preset) {
    buildGeneralDefault(self, preset);
    // The check box decides the methane values of the preset.
    model::ParSetRecord.DoCH4 = self.m_view.doCH4;
    model::ParSetRecord.DopH = self.m_view.dopH;
    switch (preset) {
    case Preset::High: model::ApplyHighPreset(); break;
    case Preset::MediumHigh: model::ApplyMediumHighPreset(); break;
    case Preset::Medium: model::ApplyMediumPreset(); break;
    case Preset::MediumLow: model::ApplyMediumLowPreset(); break;
    case Preset::Low: model::ApplyLowPreset(); break;
    }
}

bool ParameterDialog::applyPreset(Preset preset) { return rebuildParameterSet(&buildPreset, preset, false); }

// The Preset argument is ignored by buildGeneralDefault, so Medium here has no effect.
bool ParameterDialog::generalDefault() { return rebuildParameterSet(&buildGeneralDefault, Preset::Medium, false); }

bool ParameterDialog::defaultDistributions() {
    // mustExist is true, so this command refuses when the parameter file is missing, while the
    // preset and general-default commands write a new one.
    return rebuildParameterSet([](ParameterDialog&, Preset) { model::SetDefaultDistributions(); }, Preset::Medium, true);
}

bool ParameterDialog::fixAllDistributions() {
    return rebuildParameterSet([](ParameterDialog&, Preset) { model::FixAllDistributions(); }, Preset::Medium, true);
}

bool ParameterDialog::loadIniFile(const std::string& chosen) {
    // A change in the counter tells that the import read the project again instead of loading the
    // file.
    const std::uint64_t reads = project::projectChangesFound();
    if (!importParametersFromIniFile(chosen, m_sink)) {
        // The project was read again instead: the grids show it.
        if (project::projectChangesFound() != reads) {
            show();
            m_shownAgain = true;
        }
        return false;
    }
    *m_work = model::ParSetRecord;
    refresh();
    return true;
}

// ---- Tracers and Henry's constant ------------------------------------------------------

bool ParameterDialog::loadTracerFile(const std::string& chosen) {
    // The name is only remembered; one the project record cannot hold is not.
    std::string refused;
    // The name is recorded even when the file turns out to be missing or unreadable.
    model::setPath(model::ProjectSetupRecord.TracerFileName, chosen, refused);
    if (!base::fileExists(chosen)) {
        m_sink.error(fileDoesNotExistMessage(chosen));
        return false;
    }
    std::string bytes;
    try {
        bytes = base::readWholeFile(chosen);
    } catch (const std::exception& e) {
        m_sink.error(e.what());
        return false;
    }
    TracerFileContent content = readTracerText(bytes, chosen);
    // The tracer list is replaced even when the text has an error, but the combo's names are
    // filled only when there is no error.
    model::Tracers = std::move(content.tracers);
    m_view.tracerNames.clear();
    if (!content.disregarded.empty()) {
        std::string said;
        // Disregarded lines are joined one per line into a single warning.
        for (const std::string& line : content.disregarded) said += (said.empty() ? "" : "\n") + line;
        m_sink.warn(said);
    }
    if (content.error) {
        m_sink.error(content.error->message());
        return false;
    }
    for (const auto& t : model::Tracers) m_view.tracerNames.push_back(t.Name.utf8());
    return true;
}

bool ParameterDialog::chooseTracer(int index) {
    // An index outside the loaded tracer list changes nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= model::Tracers.size()) return false;
    const model::TracerType& t = model::Tracers[static_cast<std::size_t>(index)];
    // Only the working copy changes; the tracer reaches the parameter file through OK, whose
    // readBack starts from m_work.
    ParSetRecordT& r = *m_work;
    r.TracerName = t.Name;
    r.TracerHenrysConstUnit = t.HenrysConstUnit;
    r.TracerHenrysConst = t.HenrysConst;
    r.TracerHenrysKappa = t.HenrysKappa;
    r.TracerMolarWeight = t.MolarWeight;
    r.TracerDiffWater = t.DiffWater;
    r.TracerDiffGas = t.DiffGas;
    r.TracerFirstW = t.FirstW;
    r.TracerFirstG = t.FirstG;
    fillTracerGrid(m_view, r);
    // Refilling both views makes the new values count as unchanged.
    fillTracerGrid(m_shown, r);
    return true;
}

bool ParameterDialog::changeHenryUnit(int unit) {
    // A code outside 0..5 changes nothing.
    if (!validHenryUnit(unit)) return false;
    m_view.henryUnit = unit;
    ParSetRecordT& r = *m_work;
    TextGrid& t = m_view.grid(kTracerGrid);
    const CellReader<CellFailure> in(m_view, m_shown);
    try {
        // A cell left as shown converts the stored constant, not its four digits.
        const double x = in.number(kTracerGrid, 2, 2, r.TracerHenrysConst);
        const int stored = r.TracerHenrysConstUnit;
        // Example: from unit 1 to unit 3 both factors share the same c, so the number stays the
        // same. The temperature is entry 71's Mean in the working copy.
        const double converted = validHenryUnit(stored) ? convertHenry(x, stored, unit, entryOf(r, 71).Mean) : x;
        if (!std::isfinite(converted))
            throw CellFailure(CellError{gridControlName(kTracerGrid), kTracerGrid, 2, 2, t.cell(2, 2)},
                              "The Henry's constant cannot be converted at this temperature");
        r.TracerHenrysConst = converted;
    } catch (const CellFailure& failure) {
        return fail(failure, "The Henry's constant keeps its stored value and unit.");
    }
    r.TracerHenrysConstUnit = static_cast<std::uint8_t>(unit);
    // Both views get the converted constant and the new label, so readBack sees the cell as
    // unchanged and does not convert it again.
    for (TextGrid* cells : {&t, &m_shown.grid(kTracerGrid)}) {
        cells->cell(2, 2) = cellExponent(r.TracerHenrysConst);
        cells->cell(1, 2) = std::string(henryUnitLabel(unit));
    }
    return true;
}

// ---- The COD fraction tool ------------------------------------------------------------

template <class Reader>
std::array<std::array<double, 4>, kCODRows> ParameterDialog::codNumbers(const Reader& in) const {
    const ParameterGrid& grid = parameterGrid(kCODGridOrder);
    const GridSlots& s = *m_slots;
    std::array<std::array<double, 4>, kCODRows> numbers{};
    for (int row = 1; row <= kCODRows; ++row) {
        const ParameterEntry& f = s.FF[static_cast<std::size_t>(s.CODGridBaseSlot + row)];
        const double stored[4] = {f.Mean, f.StDev, f.Min, f.Max};
        for (int c = 0; c < 4; ++c)
            numbers[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(c)] =
                in.number(grid.number, kMeanColumn + c, row, stored[c]);
    }
    return numbers;
}

bool ParameterDialog::calculateCODtotal() {
    m_cellError.reset();
    if (!cellsBelongToProject()) {
        m_sink.error(std::string(kForeignCellsMessage));
        return false;
    }
    const ParameterGrid& grid = parameterGrid(kCODGridOrder);
    const CellReader<CellFailure> in(m_view, m_shown);
    std::array<std::array<double, 4>, kCODRows> numbers{};
    // The COD rows are the slots after the base slot, whatever their descriptions say.
    GridSlots& s = *m_slots;
    try {
        numbers = codNumbers(in);
    } catch (const CellFailure& failure) {
        return fail(failure, "Nothing was changed.");
    }
    // The numbers go into the slots and into m_work without a range check; distributions are not
    // read.
    double sum = 0;
    for (int row = 1; row <= kCODRows; ++row) {
        ParameterEntry& f = s.FF[static_cast<std::size_t>(s.CODGridBaseSlot + row)];
        const auto& n = numbers[static_cast<std::size_t>(row - 1)];
        f.Mean = n[0];
        f.StDev = n[1];
        f.Min = n[2];
        f.Max = n[3];
        ParameterEntry& target = entryOf(*m_work, grid.entries[static_cast<std::size_t>(row - 1)]);
        // The view cells are not rewritten, so an edited cell still differs from m_shown and OK
        // reads it again.
        target = f;
    }
    for (int e : grid.entries) sum += entryOf(*m_work, e).Mean;
    // 3 decimals, and m_codTotal keeps the exact sum.
    showCODTotal(sum, 3);
    return true;
}

bool ParameterDialog::modifyCODfractions() {
    m_cellError.reset();
    if (!cellsBelongToProject()) {
        m_sink.error(std::string(kForeignCellsMessage));
        return false;
    }
    const ParameterGrid& grid = parameterGrid(kCODGridOrder);
    const CellReader<CellFailure> in(m_view, m_shown);
    std::array<std::array<double, 4>, kCODRows> numbers{};
    double S = 0;
    double N = 0;
    try {
        numbers = codNumbers(in);
        N = in.field("CODtotEdit", m_view.codTotalText, m_shown.codTotalText, m_codTotal);
    } catch (const CellFailure& failure) {
        return fail(failure, "Nothing was changed.");
    }
    // S is the sum of the 14 Means as read. N comes from the edit when it was changed, or else
    // from m_codTotal.
    for (const auto& n : numbers) S += n[0];
    // The test also catches a NaN total.
    if (!(N > 0)) {
        m_cellError = CellError{"CODtotEdit", GridNumber{0}, 0, 0, m_view.codTotalText};
        m_sink.error(std::string(kCODTotalNotPositiveMessage));
        return false;
    }
    if (S == 0) {
        m_sink.error(std::string(kCODSumZeroMessage));
        return false;
    }
    std::array<ParameterEntry, kCODRows> copies{};
    for (int row = 1; row <= kCODRows; ++row) {
        ParameterEntry& e = copies[static_cast<std::size_t>(row - 1)];
        e = entryOf(*m_work, grid.entries[static_cast<std::size_t>(row - 1)]);
        const auto& n = numbers[static_cast<std::size_t>(row - 1)];
        double* const fields[4] = {&e.Mean, &e.StDev, &e.Min, &e.Max};
        for (std::size_t c = 0; c < 4; ++c) {
            *fields[c] = n[c] * N / S;
            // The results go into copies first, so an overflow partway through leaves the slots
            // and views as they were.
            if (!std::isfinite(*fields[c])) {
                m_sink.error(std::string(kCODSumZeroMessage));
                return false;
            }
        }
    }
    GridSlots& s = *m_slots;
    TextGrid& cells = m_view.grid(grid.number);
    for (int row = 1; row <= kCODRows; ++row) {
        const ParameterEntry& e = copies[static_cast<std::size_t>(row - 1)];
        // Only the slots and both views change, not m_work. OK then takes the scaled values from
        // the slots, because the rewritten cells count as unchanged.
        s.FF[static_cast<std::size_t>(s.CODGridBaseSlot + row)] = e;
        fillParameterRow(cells, row, e);
        fillParameterRow(m_shown.grid(grid.number), row, e);
    }
    // Sets the COD grid's bound to the 14 rows after the base slot.
    s.GridStartSlots[static_cast<std::size_t>(kCODGridOrder.value)] =
        static_cast<std::uint16_t>(s.CODGridBaseSlot + kCODRows);
    return true;
}

// ---- The distribution popup -----------------------------------------------------------

ParameterDialog::Popup ParameterDialog::gridClick(int handlerNo, int column, std::string_view text) {
    // Each click records its handler number, even one outside the distribution column.
    ActiveGridNo = static_cast<std::uint8_t>(handlerNo);
    Popup p;
    if (column == kDistributionColumn) {
        p.open = true;
        // The popup opens only on the distribution column, marked from the clicked cell's text.
        p.marks = distributionMarks(text);
    }
    return p;
}

bool ParameterDialog::writeDistribution(int row, std::string_view name) {
    const auto target = popupTarget(ActiveGridNo);
    if (!target) return false;
    TextGrid& cells = m_view.grid(*target);
    // Row 0, the header, and rows past the grid are refused.
    if (row < 1 || row >= cells.rowCount()) return false;
    // Only m_view is written, so a name that differs from m_shown counts as changed and OK takes
    // it.
    cells.cell(kDistributionColumn, row) = std::string(name);
    return true;
}

} // namespace corvane::parameters
