#include "editing/ModifiedNetworkExport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <unordered_set>

#include "base/Cp1252.h"
#include "base/DateTime.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "editing/Extraction.h"
#include "project/ProjectFiles.h"
#include "project/CommitJournal.h"
#include "project/ProjectDiskWatch.h"
#include "project/ProjectLock.h"
#include "project/StagedFiles.h"

namespace corvane::editing {

namespace {

using model::ParSetRecordT;

// The texts are built in the records' code page (Windows-1252) and converted
// to UTF-8 once, whole.
constexpr const char* kPerMille = "\x89";

struct ListedUnit {
    const char* text;
    double factor;
};

// The length units of the network file's units row, as the network reader
// knows them (the inch is 0.0254001 both ways).
constexpr ListedUnit kLengthUnits[] = {
    {"m", 1.0}, {"cm", 0.01}, {"mm", 0.001}, {"in", 0.0254001}, {"ft", 0.3048}};
constexpr ListedUnit kSlopeUnits[] = {{"m/m", 1.0}, {"%", 0.01}, {kPerMille, 0.001}};
constexpr const char* kRoughnessTexts[] = {"Sand-m", "Sand-mm", "Manning-M", "Manning-n"};

// The flow units both the flow reader and the restriction reader know.
constexpr ListedUnit kFlowUnits[] = {{"m3/s", 1.0},        {"m3/h", 1.0 / 3600.0}, {"m3/d", 1.0 / 86400.0},
                                     {"L/s", 0.001},       {"MGD", 0.043812636},   {"cfm", 0.000471947443}};
// The weir units of the restriction reader, with its factors.
constexpr ListedUnit kWeirUnits[] = {{"m", 1.0}, {"mm", 0.001}, {"in", 0.0254}, {"ft", 0.3048}};

constexpr double kUnitMatch = 1e-9;

std::optional<ListedUnit> matchFactor(double factor, std::span<const ListedUnit> units) {
    for (const ListedUnit& u : units)
        if (std::fabs(factor - u.factor) < kUnitMatch) return u;
    return std::nullopt;
}

// A column's unit: the network reader's recorded factor when it is in force
// and names a listed unit, else the setting's unit (the first listed one when
// the setting holds no valid choice). The factor is the one the reader takes
// for the text, so a file read back gives the same values.
ListedUnit columnUnit(double recorded, std::span<const ListedUnit> recordedUnits, std::uint8_t setting,
                      std::span<const ListedUnit> settingUnits) {
    if (recorded > 0)
        if (auto u = matchFactor(recorded, recordedUnits)) return *u;
    return setting < settingUnits.size() ? settingUnits[setting] : settingUnits[0];
}

// The settings' length choices: 0 m, 1 mm, 2 in, 3 ft; level and x,y: 0 m, 1 ft.
constexpr ListedUnit kPipedimSetting[] = {{"m", 1.0}, {"mm", 0.001}, {"in", 0.0254001}, {"ft", 0.3048}};
constexpr ListedUnit kMetreFootSetting[] = {{"m", 1.0}, {"ft", 0.3048}};
constexpr ListedUnit kSlopeSetting[] = {{"m/m", 1.0}, {"%", 0.01}};

int roughnessUnit(const ParSetRecordT& par) {
    const auto isCode = [](double c, int highest) {
        return c > -1 && c <= highest && c == std::floor(c);
    };
    if (isCode(par.LinkUnitsRoughness, 3)) return static_cast<int>(par.LinkUnitsRoughness);
    if (isCode(par.LinkUnitsEqRoughness, 1)) return static_cast<int>(par.LinkUnitsEqRoughness);
    return par.UnitNoRoughness <= 3 ? par.UnitNoRoughness : 0;
}

void cell(std::string& out, std::string_view text) {
    out += text;
    out += '\t';
}

void number(std::string& out, double v, char sep) { base::appendG(out, v, 15, 0, sep); }

// A length, level, coordinate or sand roughness in the unit of its column:
// the general form with at most 15 significant digits where the network
// reader reads it back as the value held, else the text it reads back as that
// value (in cm or mm the value's own shortest decimal moved by the unit's
// power of ten), so that the network converted from the export is the network
// exported. (The weir heights of the restriction file are written alike.)
void unitCell(std::string& out, double v, double factor, char sep) {
    out += base::formatInUnit(v, factor, sep);
    out += '\t';
}

void numberCell(std::string& out, double v, char sep) {
    number(out, v, sep);
    out += '\t';
}

// The step times of a flow-variation project: first time + i x step length.
void appendStepTimes(std::string& out, const model::ProjectSetupRecordT& r, char sep) {
    if (!r.FlowVariation) return;
    for (std::uint32_t i = 0; i < r.nSteps; ++i) {
        out += '\t';
        number(out, r.FirstTimeHours + i * r.TimeStepHours, sep);
    }
}

// The flow unit of the flow and restriction files: the unit of the flow file
// read last when both readers know it, else the settings' unit.
UnitText flowUnit(const ParSetRecordT& par) {
    if (auto u = flowUnitText(par.UnitsFlow)) return *u;
    const ListedUnit& u = par.UnitNoFlow < 5 ? kFlowUnits[par.UnitNoFlow] : kFlowUnits[0];
    return {u.text, u.factor};
}

ListedUnit weirUnit(const ParSetRecordT& par) {
    // The settings' inch (0.0254001) is the reader's "in" (0.0254).
    if (std::fabs(par.UnitsLinkdim - 0.0254001) < kUnitMatch) return kWeirUnits[2];
    if (auto u = matchFactor(par.UnitsLinkdim, kWeirUnits)) return *u;
    return kWeirUnits[0];
}

std::size_t pipeCount(const ExportSource& s) {
    return std::min<std::size_t>(s.record.nPipes, s.m.PipeLayout.size());
}

std::string finish(const std::string& cp1252) { return base::cp1252ToUtf8(cp1252); }

} // namespace

ExportSource liveExportSource() {
    return {model::liveModel(), model::ProjectSetupRecord, model::ParSetRecord, base::decimalSeparator()};
}

std::optional<UnitText> flowUnitText(double factor) {
    if (auto u = matchFactor(factor, kFlowUnits)) return UnitText{u->text, u->factor};
    return std::nullopt;
}

std::string exportNetText(const ExportSource& s, bool includeModifications, std::vector<std::string>* unwritable) {
    const auto& par = s.par;
    const char sep = s.sep;
    const auto pipes = std::span<const model::PipeLayoutType>(s.m.PipeLayout.data(), pipeCount(s));
    const auto any = [&](auto pred) { return std::any_of(pipes.begin(), pipes.end(), pred); };
    const bool eqAlk = any([](const auto& p) { return bool(p.EqAlkLoaded); });
    const bool chamberY = any([](const auto& p) { return bool(p.ChamberYLoaded); });
    const bool chamberKLa = any([](const auto& p) { return bool(p.ChamberKLaLoaded); });
    // Values the reader reads and the project holds, beyond the columns above.
    const bool age = any([](const auto& p) { return bool(p.AgeLoaded); });
    const bool kH2S = any([](const auto& p) { return bool(p.kH2SLoaded); });
    const bool drop = any([](const auto& p) { return bool(p.DropConfigLoaded); });

    const ListedUnit width = columnUnit(par.LinkUnitsWidth, kLengthUnits, par.UnitNoPipedim, kPipedimSetting);
    const ListedUnit height = columnUnit(par.LinkUnitsHeight, kLengthUnits, par.UnitNoPipedim, kPipedimSetting);
    const int rough = roughnessUnit(par);
    const ListedUnit slope = columnUnit(par.LinkUnitsSlope, kSlopeUnits, par.UnitNoSlope, kSlopeSetting);
    const ListedUnit length = columnUnit(par.LinkUnitsLength, kLengthUnits, par.UnitNoLength, kMetreFootSetting);
    const ListedUnit upZ = columnUnit(par.LinkUnitsUpZ, kLengthUnits, par.UnitNoLevel, kMetreFootSetting);
    const ListedUnit dwZ = columnUnit(par.LinkUnitsDwZ, kLengthUnits, par.UnitNoLevel, kMetreFootSetting);
    const ListedUnit upX = columnUnit(par.LinkUnitsUpX, kLengthUnits, par.UnitNoXY, kMetreFootSetting);
    const ListedUnit upY = columnUnit(par.LinkUnitsUpY, kLengthUnits, par.UnitNoXY, kMetreFootSetting);
    const ListedUnit dwX = columnUnit(par.LinkUnitsDwX, kLengthUnits, par.UnitNoXY, kMetreFootSetting);
    const ListedUnit dwY = columnUnit(par.LinkUnitsDwY, kLengthUnits, par.UnitNoXY, kMetreFootSetting);
    const ListedUnit chamber = columnUnit(par.LinkUnitsChamberY, kLengthUnits, par.UnitNoLevel, kMetreFootSetting);

    std::string out;
    out.reserve(256 + pipes.size() * 200);
    for (const char* h : {"Asset ID", "Us_node_id", "Ds_node_id", "Link type", "Material", "Shape", "Width", "Height",
                          "Roughness", "Gradient", "Length", "Us_invert", "Ds_invert", "Us_node_x", "Us_node_y",
                          "Ds_node_x", "Ds_node_y"})
        cell(out, h);
    if (eqAlk) cell(out, "Eq_alk");
    if (chamberY) cell(out, "Chamber_water_depth");
    if (chamberKLa) cell(out, "Chamber_kla");
    if (age) cell(out, "Age");
    if (kH2S) cell(out, "k_sulfide");
    if (drop) cell(out, "Drop con");
    if (includeModifications)
        out += "ModLength\tModWidth\tModHeight\tModSlope\tModShape\tModMaterial\tModRoughness\tModEqAlk\tModUpZ\tModDwZ"
               "\tModEdited";
    out += "\r\n";

    out += "Units:\t\t\t\t\t\t";
    for (const ListedUnit* u : {&width, &height})
        cell(out, u->text);
    cell(out, kRoughnessTexts[rough]);
    for (const ListedUnit* u : {&slope, &length, &upZ, &dwZ, &upX, &upY, &dwX, &dwY})
        cell(out, u->text);
    if (eqAlk) cell(out, "");
    if (chamberY) cell(out, chamber.text);
    if (age || kH2S || drop) {
        // Unit cells stand under their headers: Chamber_kla keeps an empty one.
        if (chamberKLa) cell(out, "");
        if (age) cell(out, "y");
        if (kH2S) cell(out, "");
        if (drop) cell(out, "");
    }
    out += "\r\n";

    for (const model::PipeLayoutType& p : pipes) {
        // A value that is no finite number in its column's unit would be
        // written as INF or NAN, which the reader refuses with the whole row:
        // the pipe would be lost from the converted export.
        const auto inUnit = [&](double v, double factor, const char* column, const char* unit) {
            if (!std::isfinite(v / factor) && unwritable)
                unwritable->push_back("the " + std::string(column) + " of the pipe " + p.PipeName.str() + " in " +
                                      unit);
            unitCell(out, v, factor, sep);
        };
        cell(out, p.PipeName.view());
        cell(out, p.UpNodeName.view());
        cell(out, p.DwNodeName.view());
        cell(out, p.PipeTypeLong.view());
        cell(out, p.PipeMaterial.view());
        cell(out, p.PipeShape.view());
        inUnit(p.Width, width.factor, "width", width.text);
        inUnit(p.Height, height.factor, "height", height.text);
        const double k = p.k_wet;
        switch (rough) {
        case 0:
            inUnit(k, 1.0, "roughness", kRoughnessTexts[rough]);
            break;
        case 1:
            inUnit(k, 0.001, "roughness", kRoughnessTexts[rough]);
            break;
        default:
            // A Manning value of no roughness would divide by zero: the cell
            // stays empty, which the network check takes as a missing roughness.
            if (k > 0) {
                const double M = 25.4 / std::pow(k, 1.0 / 6.0);
                const double manning = rough == 2 ? M : 1.0 / M;
                if (!std::isfinite(manning) && unwritable)
                    unwritable->push_back("the roughness of the pipe " + p.PipeName.str() + " in " +
                                          kRoughnessTexts[rough]);
                numberCell(out, manning, sep);
            } else {
                cell(out, "");
            }
        }
        // A slope that is no finite number in the file's unit (1e308 m/m in
        // %) would be written as INF, which the reader refuses with the
        // whole row: the cell stays empty, and the network check derives the
        // slope from the inverts and the length, as it derives every slope.
        if (const double gradient = p.Slope / slope.factor; std::isfinite(gradient))
            numberCell(out, gradient, sep);
        else
            cell(out, "");
        inUnit(p.Length, length.factor, "length", length.text);
        inUnit(p.UpZ, upZ.factor, "upstream invert", upZ.text);
        inUnit(p.DwZ, dwZ.factor, "downstream invert", dwZ.text);
        inUnit(p.UpX, upX.factor, "upstream x", upX.text);
        inUnit(p.UpY, upY.factor, "upstream y", upY.text);
        inUnit(p.DwX, dwX.factor, "downstream x", dwX.text);
        inUnit(p.DwY, dwY.factor, "downstream y", dwY.text);
        if (eqAlk) p.EqAlkLoaded ? numberCell(out, p.EqAlk, sep) : cell(out, "");
        if (chamberY) inUnit(p.Chamber_y, chamber.factor, "chamber water depth", chamber.text);
        if (chamberKLa) p.ChamberKLaLoaded ? numberCell(out, p.Chamber_KLa, sep) : cell(out, "");
        if (age) {
            if (p.AgeLoaded) {
                int year = 0, month = 0, day = 0;
                base::decodeDate(p.Age, year, month, day);
                numberCell(out, year, sep);
            } else {
                cell(out, "");
            }
        }
        if (kH2S) p.kH2SLoaded ? numberCell(out, p.kH2S, sep) : cell(out, "");
        if (drop) cell(out, p.DropConfigLoaded ? p.DropConfig.view() : std::string_view());
        if (includeModifications)
            for (const base::DelphiBool* flag : {&p.ModLength, &p.ModWidth, &p.ModHeight, &p.ModSlope, &p.ModShape,
                                                 &p.ModMaterial, &p.ModRoughness, &p.ModEqAlk, &p.ModUpZ, &p.ModDwZ,
                                                 &p.ModEdited})
                cell(out, *flag ? "true" : "");
        out += "\r\n";
    }
    return finish(out);
}

std::optional<std::string> unwritableNetworkMessage(const ExportSource& s) {
    std::vector<std::string> unwritable;
    exportNetText(s, false, &unwritable);
    if (unwritable.empty()) return std::nullopt;
    constexpr std::size_t kShown = 10;
    std::string text = "The network file was not written: these values are no finite numbers in the units of the "
                       "file, and the network conversion would lose their pipes:";
    for (std::size_t i = 0; i < std::min(kShown, unwritable.size()); ++i) text += "\n" + unwritable[i];
    if (unwritable.size() > kShown) text += "\n... and " + std::to_string(unwritable.size() - kShown) + " more";
    return text;
}

std::string exportFlowText(const ExportSource& s) {
    const auto& r = s.record;
    const char sep = s.sep;
    const bool variation = r.FlowVariation;
    const UnitText unit = flowUnit(s.par);
    const std::string& unitName = unit.text;
    const std::size_t nodes = std::min<std::size_t>(r.nNodes, s.m.NodeFixed.size());
    const std::size_t steps = s.m.NodeVaried.size() >= nodes ? std::min<std::size_t>(r.nSteps, s.m.NodeVaried.columns())
                                                             : 0;

    std::string out;
    out.reserve(64 + nodes * (32 + steps * 20));
    out += "NodeID\tAverage Flow";
    appendStepTimes(out, r, sep);
    out += "\r\nUnits:\t" + unitName;
    if (variation)
        for (std::uint32_t i = 0; i < r.nSteps; ++i) out += '\t' + unitName;
    out += "\r\n";
    for (std::size_t j = 0; j < nodes; ++j) {
        const auto row = s.m.NodeVaried[j];
        bool inflow = false;
        for (std::size_t i = 0; i < steps && !inflow; ++i) inflow = row[i].QwIntake > 0;
        if (!inflow) continue;
        out += s.m.NodeFixed[j].Name.view();
        out += '\t';
        number(out, s.m.NodeFixed[j].QwAv / unit.factor, sep);
        if (variation)
            for (std::uint32_t i = 0; i < r.nSteps; ++i) {
                out += '\t';
                number(out, i < steps ? row[i].QwIntake / unit.factor : 0.0, sep);
            }
        out += "\r\n";
    }
    return finish(out);
}

std::string untouchedInflowMessage(const ExportSource& s) {
    const auto& r = s.record;
    const std::size_t nodes = std::min<std::size_t>(r.nNodes, s.m.NodeFixed.size());
    const std::size_t steps = s.m.NodeVaried.size() >= nodes ? std::min<std::size_t>(r.nSteps, s.m.NodeVaried.columns())
                                                             : 0;
    std::unordered_set<std::string> touched;
    const std::size_t pipes = std::min<std::size_t>(r.nPipes, s.m.PipeLayout.size());
    for (std::size_t i = 0; i < pipes; ++i) {
        touched.insert(model::SortedNameList::foldCase(s.m.PipeLayout[i].UpNodeName.view()));
        touched.insert(model::SortedNameList::foldCase(s.m.PipeLayout[i].DwNodeName.view()));
    }
    const UnitText unit = flowUnit(s.par);
    std::string lines;
    std::size_t count = 0;
    for (std::size_t j = 0; j < nodes; ++j) {
        const auto row = s.m.NodeVaried[j];
        bool inflow = false;
        for (std::size_t i = 0; i < steps && !inflow; ++i) inflow = row[i].QwIntake > 0;
        if (!inflow || touched.contains(model::SortedNameList::foldCase(s.m.NodeFixed[j].Name.view()))) continue;
        if (++count > 20) continue;
        lines += "\n" + s.m.NodeFixed[j].Name.utf8() + ": ";
        number(lines, s.m.NodeFixed[j].QwAv / unit.factor, s.sep);
        lines += " " + unit.text;
    }
    if (count == 0) return {};
    if (count > 20) lines += "\n(and " + std::to_string(count - 20) + " more)";
    return "The flow file names " + std::to_string(count) + (count == 1 ? " node" : " nodes") +
           " with inflow that no pipe of the network touches any more; converted with the network, this inflow "
           "is disregarded (mean flow):" +
           lines;
}

std::string exportRestrictionsText(const ExportSource& s) {
    const auto& r = s.record;
    const char sep = s.sep;
    const bool variation = r.FlowVariation;
    const UnitText flow = flowUnit(s.par);
    const ListedUnit weir = weirUnit(s.par);
    const auto& states = s.m.VarParCstart;

    std::string out;
    out += "Asset_id\tOperation\tType or unit\tMean";
    appendStepTimes(out, r, sep);
    out += "\r\n";
    const std::size_t pipes = std::min(pipeCount(s), states.size());
    const std::size_t steps = std::min<std::size_t>(r.nSteps, states.columns());
    // One line: the three text cells, then the values (with variation the
    // pipe's value and every step's, else step 0's), each divided by `factor`;
    // weir heights, which the reader scales by their unit, as it reads them back.
    auto line = [&](const model::PipeLayoutType& p, std::string_view operation, std::string_view unit,
                    double pipeValue, auto stepValue, double factor, bool height = false) {
        const auto value = [&](double v) {
            if (height)
                out += base::formatInUnit(v, factor, sep);
            else
                number(out, v / factor, sep);
        };
        out += p.PipeName.view();
        out += '\t';
        out += operation;
        out += '\t';
        out += unit;
        out += '\t';
        if (variation) {
            value(pipeValue);
            for (std::size_t i = 0; i < r.nSteps; ++i) {
                out += '\t';
                value(i < steps ? stepValue(i) : 0.0);
            }
        } else {
            value(steps > 0 ? stepValue(0) : 0.0);
        }
        out += "\r\n";
    };
    for (std::size_t pi = 0; pi < pipes; ++pi) {
        const model::PipeLayoutType& p = s.m.PipeLayout[pi];
        const auto row = states[pi];
        if (p.FlowDividerLoaded)
            line(p, "Divide", "Fraction", p.FlowQdivider, [&](std::size_t i) { return row[i].FlowDivider; }, 1.0);
        // A restriction read for a pipe that is now a weir has no operation of
        // its own: the weir line carries the pipe.
        if (steps > 0 && row[0].RestrictionLoaded && p.FlowRestrictionMode <= 1)
            line(p, p.FlowRestrictionMode == 0 ? "Restrict-Overflow" : "Restrict-Backwater", flow.text,
                 p.FlowRestriction, [&](std::size_t i) { return row[i].Qrestriction; }, flow.factor);
        if (steps > 0 && row[0].HweirLoaded)
            line(p, "Weir", weir.text, p.Hweir, [&](std::size_t i) { return row[i].Hweir; }, weir.factor, true);
    }
    return finish(out);
}

std::string exportDosingText(const ExportSource& s) {
    const auto& r = s.record;
    const char sep = s.sep;
    const bool variation = r.FlowVariation;
    std::string out;
    out += "PipeID\tComponent\tDosing pattern\tMean flow";
    appendStepTimes(out, r, sep);
    out += "\r\n";
    const auto value = [&](double v) {
        base::appendF(out, v, 12, 9, sep);
        out += '\t';
    };
    const std::size_t pipes = pipeCount(s);
    for (const model::DosingType& point : s.m.DosingPoints) {
        if (point.n >= pipes) continue;
        const std::string_view name = s.m.PipeLayout[point.n].PipeName.view();
        const bool prop = point.FlowProp;
        int chemical = 0;
        model::forEachDosingSeries(point, [&](const std::vector<double>& series, double mean) {
            const int c = chemical++;
            const std::size_t steps = std::min<std::size_t>(series.size(), r.nSteps);
            if (!std::any_of(series.begin(), series.begin() + static_cast<std::ptrdiff_t>(steps),
                             [](double v) { return v > 0; }))
                return;
            static constexpr const char* kComponents[] = {"Fe2",     "Fe3",  "NO3",     "O2",      "H2O2",
                                                          "OCl",     "Mg(OH)2", "Base", "TracerW", "TracerG"};
            const bool base = c == 7;
            const double scale = base && prop ? 1000.0 : 1.0;
            out += name;
            out += '\t';
            out += c == 1 && prop ? "FE3" : kComponents[c];
            out += '\t';
            out += base ? (prop ? "mole/m3" : "mole/s") : (prop ? "g/m3" : "g/s");
            out += '\t';
            if (variation) value(mean * scale);
            for (std::size_t i = 0; i < steps; ++i) value(series[i] * scale);
            out += "\r\n";
        });
    }
    return finish(out);
}

// ---- Loading and writing ----------------------------------------------------------------

namespace {

constexpr const char* kEditedNetworkMessage =
    "The network in memory has been edited, and the project's converted %s describe the network before the "
    "edits. Export them before editing, or convert and open the project again.";

std::string editedMessage(const char* what) {
    std::string text = kEditedNetworkMessage;
    text.replace(text.find("%s"), 2, what);
    return text;
}

bool edited() { return model::EditState != model::NetworkEditState::None; }

bool dosingPlanOnDisk() {
    const std::string plan = model::ProjectSetupRecord.DosingPlanFile.utf8();
    return !plan.empty() && base::fileExists(plan);
}

} // namespace

bool projectHasDosing() { return !model::DosingPoints.empty() || dosingPlanOnDisk(); }

bool loadForExport(ExportNeeds needs, base::MessageSink& sink, project::LoaderUi& ui) {
    if (!model::NetworkLoaded && !project::Loadconvertednetwork(sink, ui)) return false;
    if (needs == ExportNeeds::Network) return true;
    if (!model::FlowLoaded) {
        if (edited()) {
            sink.error(editedMessage("flows"));
            return false;
        }
        if (!project::Loadconvertedflow(sink, ui)) return false;
        if (needs != ExportNeeds::NetworkAndFlow) {
            const auto& r = model::ProjectSetupRecord;
            if (base::fileExists(r.NodeFixedRecordFile.utf8()) && !project::LoadNodeFixedFile(sink, ui)) return false;
            if (base::fileExists(r.NodeVariedRecordFile.utf8()) && !project::LoadNodeVariedFile(sink, ui))
                return false;
        }
    }
    if (needs == ExportNeeds::Dosing && model::DosingPoints.empty() && dosingPlanOnDisk()) {
        if (edited()) {
            sink.error(editedMessage("dosing plan does"));
            return false;
        }
        if (!project::LoadConvertedDosing(sink)) return false;
    }
    return true;
}

std::string exportedFilesMessage(const std::vector<std::string>& written) {
    if (written.empty()) return "No file was exported.";
    std::string text = written.size() == 1 ? "The export wrote 1 file:" : "The export wrote " +
                                                                               std::to_string(written.size()) + " files:";
    for (const std::string& path : written) text += "\n" + path;
    return text;
}

void writeExportFiles(const std::vector<ExportFile>& files,
                      const std::function<void(const std::string&)>& beforeRename) {
    if (files.empty()) return;
    std::string journalOwner = project::currentProjectFile();
    if (journalOwner.empty()) journalOwner = files.front().path;
    // The lock keeps the journal of these files. None of them is one of the
    // project's (below), so a change another program made to the project
    // does not stop the export (the edits held in memory are saved this way),
    // and the project is not noted as read by it.
    const project::FreshReadScope notTheProjectsFiles;
    const project::ProjectLockGuard lock(journalOwner);
    // Whatever a caller chose: an export never replaces one of the project's
    // own input files, neither those this window read nor those the project
    // names on disk now; checked while the lock keeps other programs out.
    for (const ExportFile& f : files)
        if (project::ownFileRefusal(f.path))
            throw base::FileError(f.path, "is one of the project's own files and is not overwritten");
    // What an export killed before its journal was written left of these
    // files in the export folder goes first.
    std::vector<std::string> paths;
    for (const ExportFile& f : files) paths.push_back(f.path);
    project::removeStaleTemporaries(paths);
    project::StagedFiles staged;
    staged.beforeRename = beforeRename;
    for (const ExportFile& f : files) staged.stage(f.path, f.text, base::LinkAtName::Follow);
    staged.putInPlace(journalOwner);
}

bool exportToFolder(const std::string& folder, bool includeModifications, base::MessageSink& sink,
                    project::LoaderUi& ui, std::vector<std::string>* written) {
    if (!loadForExport(ExportNeeds::FlowAndNodes, sink, ui)) return false;
    std::vector<ExportFile> files;
    const ExportSource source = liveExportSource();
    if (const auto refusal = unwritableNetworkMessage(source)) {
        sink.error(*refusal);
        return false;
    }
    files.push_back({base::joinPath(folder, "network.txt"), exportNetText(source, includeModifications)});
    files.push_back({base::joinPath(folder, "flow.txt"), exportFlowText(source)});
    if (const std::string untouched = untouchedInflowMessage(source); !untouched.empty()) sink.warn(untouched);
    files.push_back({base::joinPath(folder, "restrictions.txt"), exportRestrictionsText(source)});
    if (projectHasDosing() && !loadForExport(ExportNeeds::Dosing, sink, ui)) return false;
    if (model::DosingPoints.empty())
        sink.inform(kNoDosingMessage);
    else
        files.push_back({base::joinPath(folder, "dosing.txt"), exportDosingText(liveExportSource())});
    const std::vector<ExportFile> offered = files;
    // Never over the project's own input files; an existing file only on Yes.
    if (!writeChosenFiles(std::move(files), sink, kOverwriteQuestion, base::kMbNo)) return false;
    // A file the user chose to keep holds other text: only what now holds the
    // export's text was written.
    for (const ExportFile& f : offered) {
        if (!base::fileExists(f.path) || base::readWholeFile(f.path) != f.text) continue;
        if (written) written->push_back(f.path);
        if (&f == &offered.front()) model::EditsNotExported = false; // the network file holds the edits now
    }
    return true;
}

} // namespace corvane::editing
