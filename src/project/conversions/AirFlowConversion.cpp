#include "project/conversions/AirFlowConversion.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "base/Cp1252.h"
#include "base/Numbers.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "project/ConversionTransaction.h"
#include "project/InputText.h"
#include "project/NodeTable.h"
#include "project/OwnFiles.h"
#include "project/ProjectFiles.h"
#include "project/conversions/ConversionSupport.h"
#include "project/conversions/MatterConversion.h"

namespace corvane::project {

namespace {

using model::ProjectSetupRecord;

// The foot and inch velocities keep the factors of the ventilation model's
// files, which are close to but not exactly 0.3048 and 0.0254.
constexpr AirFlowUnit kAirFlowUnits[] = {
    {"m3/s", 1.0, AirFlowKind::Flow, "m3/s"},
    {"m3 s-1", 1.0, AirFlowKind::Flow, "m3/s"},
    {"m3/h", 1.0 / 3600.0, AirFlowKind::Flow, "m3/h"},
    {"m3 h-1", 1.0 / 3600.0, AirFlowKind::Flow, "m3/h"},
    {"m3/d", 1.0 / 86400.0, AirFlowKind::Flow, "m3/d"},
    {"m3 d-1", 1.0 / 86400.0, AirFlowKind::Flow, "m3/d"},
    {"l/s", 0.001, AirFlowKind::Flow, "L/s"},
    {"lps", 0.001, AirFlowKind::Flow, "L/s"},
    {"l s-1", 0.001, AirFlowKind::Flow, "L/s"},
    {"mgd", 0.043812636, AirFlowKind::Flow, "MGD"},
    {"cfm", 0.000471947443, AirFlowKind::Flow, "CFM"},
    {"m/s", 1.0, AirFlowKind::Velocity, "m/s"},
    {"ft/s", 0.304799999536704, AirFlowKind::Velocity, "ft/s"},
    {"fps", 0.304799999536704, AirFlowKind::Velocity, "ft/s"},
    {"ft s-1", 0.304799999536704, AirFlowKind::Velocity, "ft/s"},
    {"in/s", 0.025399999832360003, AirFlowKind::Velocity, "in/s"},
    {"ips", 0.025399999832360003, AirFlowKind::Velocity, "in/s"},
    {"in s-1", 0.025399999832360003, AirFlowKind::Velocity, "in/s"},
};

// With flow variation, the step times of the header: each group of three
// cells after the first four starts with its time. False after the message
// of a time that is no number; one message when the intervals differ from
// the project's step.
bool checkStepTimes(const std::string& header, base::MessageSink& sink) {
    const auto& r = ProjectSetupRecord;
    const std::vector<std::string> cells = splitCells(header);
    const char sep = base::decimalSeparator();
    std::vector<double> times(r.nSteps);
    for (std::size_t s = 0; s < times.size(); ++s) {
        const std::size_t k = 4 + 3 * s;
        if (k >= cells.size() || !parseHeaderTime(cells[k], sep, times[s])) {
            sink.inform(std::string(kAirFlowStepTimeMessage));
            return false;
        }
    }
    for (std::size_t s = 1; s < times.size(); ++s)
        if (times[s] - times[s - 1] != r.TimeStepHours) {
            sink.inform(std::string(kUnequalAirFlowIntervalsMessage) + base::formatF(r.TimeStepHours, 12, 2, sep) +
                        " hour");
            break;
        }
    return true;
}

// The per-step arrays the air-flow conversion leaves alone (it changes
// PipeLoadedPar in place, which the transaction copies).
constexpr StepArrays kUntouchedByAirFlow = StepArray::VarParCstart | StepArray::VarParEnd |
                                           StepArray::VarParCstartPlot | StepArray::PipeFlowPar |
                                           StepArray::WaterHydraulics | StepArray::GasHydraulics |
                                           StepArray::NodeVaried | StepArray::WallShear | StepArray::GasWater;

} // namespace

std::span<const AirFlowUnit> airFlowUnits() { return kAirFlowUnits; }

const AirFlowUnit* airFlowUnitOf(std::string_view unitCell) {
    const std::string lower = base::asciiLower(unitCell);
    for (const AirFlowUnit& u : kAirFlowUnits)
        if (lower == u.word) return &u;
    return nullptr;
}

std::string airFlowPipeNotInNetworkLine(std::string_view name, std::size_t line) {
    return "The pipe " + std::string(name) + " at line " + std::to_string(line) +
           " is in the gas flow data file, but not in the network file. Data is disregarded";
}

bool ReadGasFlowFile(base::MessageSink& sink) {
    auto& r = ProjectSetupRecord;
    auto& par = model::ParSetRecord;
    const InputLines file = readInputFile(r.AirFlowFileName.utf8());
    const std::vector<std::string>& lines = file.lines;
    const bool variation = r.FlowVariation;
    const std::size_t steps = r.nSteps;
    if (variation && !checkStepTimes(lines.empty() ? std::string() : lines[0], sink)) return false;

    const std::size_t cellCount = variation ? 4 + 3 * steps : 4;
    // The units row decides the factor and the kind of the flow cells.
    AirFlowKind kind = AirFlowKind::None;
    std::size_t first = 1;
    if (lines.size() > 1) {
        const std::vector<std::string> cells = dataRowCells(lines[1], std::max<std::size_t>(cellCount, 3));
        if (isUnitsRowCell(cells[0])) {
            par.UnitsAirFlow = 0;
            if (const AirFlowUnit* u = airFlowUnitOf(cells[1])) {
                par.UnitsAirFlow = u->factor;
                par.UnitSpareUnit.assign(u->label);
                kind = u->kind;
            }
            if (cells[2] == "pa") par.UnitsGasP = 1;
            first = 2;
        }
    }
    const double factor = par.UnitsAirFlow;

    // The pipes by name, without regard to letter case (the first of equal names).
    std::unordered_map<std::string, std::size_t> pipeOfName;
    const std::size_t pipes = std::min<std::size_t>({r.nPipes, model::PipeLayout.size(), model::PipeLoadedPar.size()});
    for (std::size_t p = 0; p < pipes; ++p) pipeOfName.emplace(nodeNameKey(model::PipeLayout[p].PipeName.view()), p);

    const std::size_t columns = model::PipeLoadedPar.columns();
    const std::size_t slots = std::min(steps, columns > 0 ? columns - 1 : 0);
    std::size_t rows = 0, atPipes = 0;
    std::string firstName;
    for (std::size_t li = first; li < lines.size(); ++li) {
        if (lines[li].empty()) continue;
        const std::vector<std::string> cells = dataRowCells(lines[li], cellCount);
        if (rows++ == 0) firstName = cells[0];
        // A name the code page cannot hold names no pipe of the network.
        if (const auto lost = file.lostNameRefusal(li, 0, "air flow")) {
            appendUtf8LogLine(model::flowInfo(), *lost);
            continue;
        }
        const auto found = pipeOfName.find(nodeNameKey(cells[0]));
        if (found != pipeOfName.end()) ++atPipes;
        if (found == pipeOfName.end()) {
            appendFlowInfo(airFlowPipeNotInNetworkLine(cells[0], li - first + 1));
            continue;
        }
        auto row = model::PipeLoadedPar[found->second];
        for (std::size_t s = 0; s < slots; ++s) {
            const std::size_t at = variation ? 4 + 3 * s : 1;
            model::PipeLoadedParType& e = row[s];
            double v = 0;
            if (parseValueCell(cells[at], v)) {
                e.BKQg = kind == AirFlowKind::Flow ? v * factor : 0.0;
                e.BKVg = kind == AirFlowKind::Velocity ? v * factor : 0.0;
                e.BKQgLoaded = kind == AirFlowKind::Flow;
                e.BKVgLoaded = kind == AirFlowKind::Velocity;
            }
            if (parseValueCell(cells[at + 1], v)) {
                e.BKpUp = v;
                e.BKpUpLoaded = true;
            }
            if (parseValueCell(cells[at + 2], v)) {
                e.BKpDw = v;
                e.BKpDwLoaded = true;
            }
        }
        // The slot after the last step repeats its air flow and velocity.
        if (slots > 0) {
            row[slots].BKQg = row[slots - 1].BKQg;
            row[slots].BKVg = row[slots - 1].BKVg;
        }
    }
    // Rows that name no pipe of the network: the wrong file, refused.
    if (rows > 0 && atPipes == 0) {
        sink.inform(noNetworkRowsMessage("air flow", r.AirFlowFileName.utf8(), rows, firstName, "pipe"));
        return false;
    }
    r.HydraulicsStamp = 0;
    return true;
}

ConversionResult ConvertGasFlowFile(BuilderUi& ui, bool reload, bool flowVariationChecked) {
    if (conversionRunning()) return ConversionResult::NotStarted;
    auto& r = ProjectSetupRecord;
    const NeededInputs needs{true, kNetworkBeforeAirFlowMessage, kFlowBeforeAirFlowMessage};
    if (const auto ended = loadNetworkAndFlow(ui, flowVariationChecked, needs))
        return *ended;
    const std::string projectFile = currentProjectFile();
    const auto chosen = chooseInputFile(ui, reload, r.AirFlowFileName.utf8(), "Gas flow data (*.txt)|*.txt",
                                        "Convert a gas flow file of text format to Corvane format (*.txt)|*.txt",
                                        folderOfPath(projectFile));
    if (!chosen) return ConversionResult::NotStarted;
    const std::string airFlowFile = *chosen;

    ConversionRunning running;
    BusyButton busy(ui, BuilderButton::ConvertGasFlow);
    // What the file does not give keeps the values the project's file holds.
    if (!LoadGasFlowFile(ui)) return ConversionResult::Failed;

    std::vector<std::string> notDeleted;
    try {
        ConversionTransaction tx(projectFile, ConversionTransaction::Start::FromLiveModel, {}, kUntouchedByAirFlow);
        storeName(r.AirFlowFileName, airFlowFile);
        const std::size_t slots = static_cast<std::size_t>(r.nSteps) + 1;
        if (model::PipeLoadedPar.size() != r.nPipes || model::PipeLoadedPar.columns() != slots) {
            // No file of the project's size: the records start as the flow conversion leaves them.
            model::PipeLoadedPar.assign(r.nPipes, slots);
            model::ResetPipeLoadedPar();
        }
        const std::uint32_t infoBefore = model::FlowInfoCount;
        const std::uint32_t problemsBefore = model::FlowProblemCount;
        if (!ReadGasFlowFile(ui)) throw ConversionStopped{};
        if (r.GasFlowRecordFile.empty()) storeName(r.GasFlowRecordFile, gasFlowFileName(projectFile));
        tx.stageRecords(r.GasFlowRecordFile.utf8(),
                        std::span<const model::PipeLoadedParType>(model::PipeLoadedPar.all()));
        tx.stageRecords(r.NetworkRecordFile.utf8(), firstRecords(model::PipeLayout, r.nPipes));
        // The unit goes to the parameter file at once: the node file takes it
        // for goose-neck air flows without a unit of their own, and what a
        // later conversion reads must not depend on whether the program was
        // started anew in between.
        // (One another project file claims is staged, and the commit refuses it.)
        if (const std::string par = parameterFileOf(r, currentProjectFile());
            !par.empty() && outsideParameterFileRefusal(par, currentProjectFile()).empty())
            tx.stageRecords(par, std::span<const model::ParSetRecordT>(&model::ParSetRecord, 1));
        stageAppendedLog(tx, r.FlowInfoLogFile.utf8(), model::FlowInfoLog, model::FlowInfoCount, infoBefore);
        stageAppendedLog(tx, r.FlowProblemLogFile.utf8(), model::FlowProblemLog, model::FlowProblemCount,
                         problemsBefore);
        notDeleted = tx.commit();
    } catch (const ConversionStopped&) {
        return ConversionResult::Failed;
    } catch (const std::exception& e) {
        ui.error(notConvertedMessage(e, "air flow file"));
        return ConversionResult::Failed;
    }
    if (!notDeleted.empty()) ui.warn(notDeletedMessage(notDeleted));
    ui.setButtonFontColour(BuilderButton::InfoLogFlow,
                           model::FlowInfoCount > 0 ? FontColour::Blue : FontColour::WindowText);
    ui.setButtonFontColour(BuilderButton::ProblemLogFlow,
                           model::FlowProblemCount > 0 ? FontColour::Red : FontColour::WindowText);
    return ConversionResult::Converted;
}

} // namespace corvane::project
