#include "project/conversions/RestrictionConversion.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "model/SortedNameList.h"
#include "project/ConversionHooks.h"
#include "project/ConversionTransaction.h"
#include "project/DropsAndDividers.h"
#include "project/InputText.h"
#include "project/ProjectFiles.h"
#include "project/conversions/ConversionSupport.h"
#include "project/conversions/FlowConversion.h"
#include "project/conversions/MatterConversion.h"
#include "project/conversions/StartStateFile.h"

namespace corvane::project {

namespace {

using model::ProjectSetupRecord;
using model::VarParCstartType;

// The restriction commands change the start states and no other per-step array.
constexpr StepArrays kUntouchedByRestrictions = StepArray::VarParEnd | StepArray::VarParCstartPlot |
                                                StepArray::PipeLoadedPar | StepArray::PipeFlowPar |
                                                StepArray::WaterHydraulics | StepArray::GasHydraulics |
                                                StepArray::NodeVaried | StepArray::WallShear | StepArray::GasWater;

// The words of the log lines that a restriction conversion writes, by list:
// the lines of the conversion before are left out when the lists are taken up
// again, so that each conversion leaves one copy of its lines.
constexpr std::string_view kInfoMark = "flow restriction file";
constexpr std::string_view kOperationMark = "invalid operation index";
constexpr std::string_view kFlowUnitMark = "invalid flow unit";
constexpr std::string_view kElevationUnitMark = "invalid elevation unit";

bool holdsAny(std::string_view line, std::initializer_list<std::string_view> marks) {
    return std::any_of(marks.begin(), marks.end(), [&](std::string_view m) { return line.find(m) != line.npos; });
}

// The lines of a log file (UTF-8) without those that hold one of `marks`; a
// file that does not exist has none.
std::vector<std::string> logFileLinesWithout(const base::ShortStr<255>& name,
                                             std::initializer_list<std::string_view> marks) {
    std::vector<std::string> kept;
    if (name.empty() || !base::fileExists(name.utf8())) return kept;
    for (std::string& line : splitTextLines(base::readWholeFile(name.utf8())))
        if (!holdsAny(line, marks)) kept.push_back(std::move(line));
    return kept;
}

void setList(const model::MessageList& list, std::vector<std::string> lines) {
    list.lines = std::move(lines);
    list.count = static_cast<std::uint32_t>(list.lines.size());
}

// The lines of a list in use, without those that hold one of `marks`.
void dropFromList(const model::MessageList& list, std::initializer_list<std::string_view> marks) {
    std::vector<std::string> kept;
    for (std::uint32_t k = 0; k < list.count && k < list.lines.size(); ++k)
        if (!holdsAny(list.lines[k], marks)) kept.push_back(list.lines[k]);
    setList(list, std::move(kept));
}

std::string linesText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

// A value cell of the restriction file: the cell as it stands (not trimmed),
// a strict number with "." as the point. An empty, non-numeric or non-finite
// cell leaves the value absent.
bool restrictionValue(std::string_view cell, double& out) {
    double v = 0;
    if (!parseCellNumber(cell, v) || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// One data row: its lower-cased cells and its values.
struct RestrictionRow {
    std::vector<std::string> cells;
    double pipeValue = 0; // 0 when its cell is no number
    std::vector<double> stepValue;
    std::vector<bool> stepValid;
    std::vector<std::size_t> stepCell; // the cell each step's value was read from
};

RestrictionRow readRow(std::string_view line, bool variation, std::size_t steps) {
    RestrictionRow row;
    row.cells = dataRowCells(line, variation ? steps + 4 : 4);
    for (std::string& c : row.cells) c = base::asciiLower(c);
    const bool pipeValid = restrictionValue(row.cells[3], row.pipeValue);
    if (!pipeValid) row.pipeValue = 0;
    row.stepValue.assign(steps, 0.0);
    row.stepValid.assign(steps, false);
    row.stepCell.assign(steps, 3);
    for (std::size_t k = 0; k < steps; ++k) {
        if (variation) {
            row.stepCell[k] = 4 + k;
            row.stepValid[k] = restrictionValue(row.cells[4 + k], row.stepValue[k]);
            if (!row.stepValid[k]) row.stepValue[k] = 0;
        } else {
            row.stepValid[k] = pipeValid;
            row.stepValue[k] = row.pipeValue;
        }
    }
    return row;
}

// The pipes by name, letter case (A-Z) ignored; the first pipe of a name wins.
std::unordered_map<std::string, std::uint32_t> pipesByName() {
    std::unordered_map<std::string, std::uint32_t> byName;
    const std::size_t pipes = std::min<std::size_t>(ProjectSetupRecord.nPipes, model::PipeLayout.size());
    for (std::uint32_t p = 0; p < pipes; ++p)
        byName.try_emplace(model::SortedNameList::foldCase(model::PipeLayout[p].PipeName.view()), p);
    return byName;
}

// The conditions of one row applied to pipe `p`.
void applyRow(const RestrictionRow& row, std::size_t p) {
    const std::string& name = row.cells[0];
    const std::string& operation = row.cells[1];
    const std::string& unit = row.cells[2];
    model::PipeLayoutType& pipe = model::PipeLayout[p];
    const std::size_t steps = ProjectSetupRecord.nSteps;
    std::span<VarParCstartType> states;
    if (p < model::VarParCstart.size()) states = model::VarParCstart[p];
    const std::size_t given = std::min(steps, states.size());
    // The slot after the last step of a restriction or a weir is that of the last step.
    const bool lastSlot = steps >= 1 && states.size() > steps;

    if (operation.find("restr") != std::string::npos) {
        const FlowUnit* u = flowUnitOf(unit);
        if (!u)
            appendFlowProblem("The pipe " + name + " has an invalid flow unit (" + unit +
                              "). The unit is hence set to m3/s");
        const double factor = u ? u->factor : 1.0;
        pipe.FlowRestrictionMode = operation.find("backwater") != std::string::npos ? 1 : 0;
        pipe.FlowRestriction = row.pipeValue * factor;
        for (std::size_t k = 0; k < given; ++k) {
            states[k].RestrictionLoaded = row.stepValid[k];
            states[k].Qrestriction = row.stepValid[k] ? row.stepValue[k] * factor : 0.0;
        }
        if (lastSlot) {
            states[steps].RestrictionLoaded = states[steps - 1].RestrictionLoaded;
            states[steps].Qrestriction = states[steps - 1].Qrestriction;
        }
    }
    if (operation.find("weir") != std::string::npos) {
        const double f = weirUnitFactor(unit);
        if (f == 0)
            appendFlowProblem("The pipe " + name + " has an invalid elevation unit (" + unit +
                              "). The unit is hence set to m");
        const double factor = f == 0 ? 1.0 : f;
        pipe.FlowRestrictionMode = 2;
        pipe.Hweir = base::scaleByUnit(row.cells[3], row.pipeValue, factor);
        for (std::size_t k = 0; k < given; ++k) {
            states[k].HweirLoaded = row.stepValid[k];
            states[k].Hweir =
                row.stepValid[k] ? base::scaleByUnit(row.cells[row.stepCell[k]], row.stepValue[k], factor) : 0.0;
        }
        if (lastSlot) {
            states[steps].HweirLoaded = states[steps - 1].HweirLoaded;
            states[steps].Hweir = states[steps - 1].Hweir;
        }
    }
    if (operation.find("divi") != std::string::npos) {
        pipe.FlowDividerLoaded = true;
        pipe.FlowQdivider = row.pipeValue;
        for (std::size_t k = 0; k < given; ++k) {
            states[k].FlowDividerLoaded = true;
            states[k].FlowDivider = row.stepValid[k] ? row.stepValue[k] : 0.0;
        }
    }
}

// Checks the first line and the header; false after the message.
bool checkRestrictionHeader(const std::vector<std::string>& lines, const std::string& path,
                            base::MessageSink& sink) {
    const auto& r = ProjectSetupRecord;
    if (lines.empty() || lines[0].empty()) {
        sink.inform(std::string(kNoRestrictionDataMessage));
        return false;
    }
    const std::size_t cells = splitCells(lines[0]).size();
    if (r.FlowVariation && cells > static_cast<std::size_t>(r.nSteps) + 5) {
        sink.inform(restrictionStepsMessage(path));
        return false;
    }
    if (!r.FlowVariation && cells < 4) {
        sink.inform(restrictionFormatMessage(path));
        return false;
    }
    return true;
}

template <class F>
void forEachStartState(F&& f) {
    for (VarParCstartType& s : model::VarParCstart.all()) f(s);
}

} // namespace

std::string restrictionStepsMessage(const std::string& path) {
    return "The restriction file " + path +
           " does not contain a the same number of flow entries as does the flow file. The loading is aborted";
}

std::string restrictionFormatMessage(const std::string& path) {
    return "The restriction file " + path + " does not contain a correct data format. Loading aborted";
}

double weirUnitFactor(std::string_view lowerUnitCell) {
    if (lowerUnitCell == "m") return 1.0;
    if (lowerUnitCell == "mm") return 0.001;
    if (lowerUnitCell == "in") return 0.0254;
    if (lowerUnitCell == "ft") return 0.3048;
    return 0.0;
}

void resetDivisionsAndRestrictions() {
    const std::size_t pipes = std::min<std::size_t>(ProjectSetupRecord.nPipes, model::PipeLayout.size());
    const std::span<model::PipeLayoutType> network(model::PipeLayout.data(), pipes);
    for (model::PipeLayoutType& pipe : network) pipe.FlowDividerLoaded = false;
    // FindFlowDividers on the network as it was converted: the lines it has for
    // the network's problem log are in that log already.
    for (model::PipeResultsType& r : model::PipeResults) r.CalcDone = false;
    std::vector<std::string> scratchLines;
    std::uint32_t scratchCount = 0;
    findFlowDividers(network, model::ParSetRecord.DefaultOvFlwElevation, {scratchLines, scratchCount});
    // A division given to a pipe that leaves its node alone goes too.
    for (model::PipeLayoutType& pipe : network)
        if (!pipe.IsDivider) pipe.FlowQdivider = 1.0;
    ResetFlowRestrictions();
    forEachStartState([](VarParCstartType& s) { s.FlowDividerLoaded = false; });
}

bool ReadRestrictionFile(base::MessageSink& sink) {
    const auto& r = ProjectSetupRecord;
    const std::string path = r.RestrictionFileName.utf8();
    InputTextReader file;
    file.open(path);
    const std::vector<std::string>& lines = file.lines;
    if (!checkRestrictionHeader(lines, path, sink)) {
        RestrictionReadFailed = true;
        return false;
    }
    for (model::PipeResultsType& p : model::PipeResults) p.CalcDone = false;

    const auto byName = pipesByName();
    const bool variation = r.FlowVariation;
    const std::size_t steps = r.nSteps;
    // Every line after the header is a row, an empty one included; a file of
    // only a header has one empty row.
    const std::size_t rows = std::max<std::size_t>(lines.size(), 2);
    std::size_t named = 0, atPipes = 0;
    std::string firstName;
    for (std::size_t li = 1; li < rows; ++li) {
        const RestrictionRow row = readRow(li < lines.size() ? lines[li] : std::string(), variation, steps);
        const std::string& name = row.cells[0];
        const std::string& operation = row.cells[1];
        // A name the code page cannot hold names no pipe of the network (the
        // line names "the flow restriction file": a later conversion drops it).
        if (const auto lost = file.lostNameRefusal(li, 0, "flow restriction")) {
            if (named++ == 0) firstName = name;
            appendUtf8LogLine(model::networkInfo(), *lost);
            continue;
        }
        const auto found = byName.find(model::SortedNameList::foldCase(name));
        if (!name.empty() && named++ == 0) firstName = name;
        if (found != byName.end()) ++atPipes;
        if (found == byName.end())
            appendNetworkInfo("The pipe " + name +
                              " is in the flow restriction file, but not in the network file. Restriction data are "
                              "disregarded");
        if (!holdsAny(operation, {"restr", "weir", "divi"}))
            appendNetworkProblem("The pipe " + name + " has an invalid operation index (" + operation +
                                 "). Valid operation indexes are \"Restrict\", \"Divide\", \"Weir\". The pipe " +
                                 name + " is hence disregarded");
        if (found != byName.end()) applyRow(row, found->second);
    }
    file.close();
    // Rows that name no pipe of the network: the wrong file, refused rather
    // than taken as "no restriction anywhere".
    if (named > 0 && atPipes == 0) {
        sink.inform(noNetworkRowsMessage("flow restriction", path, named, firstName, "pipe"));
        RestrictionReadFailed = true;
        return false;
    }
    return true;
}

ConversionResult ConvertRestrictionFile(BuilderUi& ui, bool reload, bool flowVariationChecked) {
    if (conversionRunning()) return ConversionResult::NotStarted;
    auto& r = ProjectSetupRecord;
    bool flowWasLoaded = false;
    const NeededInputs needs{false, kNetworkBeforeRestrictionMessage, kFlowBeforeRestrictionMessage};
    if (const auto ended = loadNetworkAndFlow(ui, flowVariationChecked, needs, &flowWasLoaded))
        return *ended;
    if (!flowWasLoaded && !LoadConvertedDosing(ui)) return ConversionResult::Failed;
    const auto chosen =
        chooseInputFile(ui, reload, r.RestrictionFileName.utf8(), "Convert a flow restriction file (*.txt)|*.txt",
                        "Convert a flow restrictions file of text format to Corvane format");
    if (!chosen) return ConversionResult::NotStarted;
    const std::string restrictionFile = *chosen;
    const std::string projectFile = currentProjectFile();

    ConversionRunning running;
    ProgressDisplay progress(ui, BuilderButton::ConvertFlowRestriction);
    // The air flows read back from the ventilation model decide entries of the
    // converted flow file: as the project's file holds them.
    if (!LoadGasFlowFile(ui)) return ConversionResult::Failed;
    std::vector<std::string> notDeleted;
    try {
        ConversionTransaction tx(projectFile, ConversionTransaction::Start::FromLiveModel, {},
                                 kUntouchedByRestrictions);
        storeName(r.RestrictionFileName, restrictionFile);
        // The logs without the lines of the restriction conversion before.
        setList(model::networkInfo(), logFileLinesWithout(r.NetworkInfoLogFile, {kInfoMark}));
        setList(model::networkProblems(), logFileLinesWithout(r.NetworkProblemLogFile, {kOperationMark}));
        dropFromList(model::flowProblems(), {kFlowUnitMark, kElevationUnitMark});
        const std::vector<std::string> flowProblemFile =
            logFileLinesWithout(r.FlowProblemLogFile, {kFlowUnitMark, kElevationUnitMark});
        const std::uint32_t flowProblemsBefore = model::FlowProblemCount;

        progress.step("Processing: Flow restriction data");
        resetDivisionsAndRestrictions();
        RestrictionReadFailed = false;
        if (!ReadRestrictionFile(ui)) throw ConversionStopped{};

        stageStartStateFile(tx, r.FlowRecordFile.utf8());
        tx.stageRecords(r.NetworkRecordFile.utf8(), firstRecords(model::PipeLayout, r.nPipes));
        // The problems with units are written to the flow problem log here, so
        // that they are seen; each conversion replaces the lines of the one before.
        std::vector<std::string> flowProblemLines = flowProblemFile;
        for (std::uint32_t k = flowProblemsBefore; k < model::FlowProblemCount; ++k)
            flowProblemLines.push_back(model::FlowProblemLog[k]);
        const std::pair<const base::ShortStr<255>*, std::string> logs[] = {
            {&r.NetworkInfoLogFile, messageListText(model::NetworkInfoLog, model::NetworkInfoCount)},
            {&r.NetworkProblemLogFile, messageListText(model::NetworkProblemLog, model::NetworkProblemCount)},
            {&r.FlowProblemLogFile, linesText(flowProblemLines)},
        };
        for (const auto& [name, text] : logs) {
            if (name->empty()) continue;
            try {
                tx.stage(name->utf8(), text);
            } catch (const std::exception&) {
                ui.beep(); // a log that cannot be written does not stop the conversion
            }
        }
        r.RestrictionsConverted = true;
        // The hydraulics of the earlier restrictions and divisions do not fit the new ones.
        r.HydraulicsStamp = 0;
        model::RunNumber = 0;
        notDeleted = tx.commit();
    } catch (const ConversionStopped&) {
        RestrictionReadFailed = true;
        return ConversionResult::Failed;
    } catch (const std::exception& e) {
        ui.error(notConvertedMessage(e, "flow restriction file"));
        return ConversionResult::Failed;
    }
    if (!notDeleted.empty()) ui.warn(notDeletedMessage(notDeleted));
    ui.setButtonFontColour(BuilderButton::ProblemLogNetwork,
                           model::NetworkProblemCount > 0 ? FontColour::Red : FontColour::WindowText);
    progress.finish("Processing: Finished reading flow restriction data");
    callCheckFlowDivisions();
    callCloseVentilationWindow();
    return ConversionResult::Converted;
}

ConversionResult ClearDivisions(BuilderUi& ui) {
    if (conversionRunning()) return ConversionResult::NotStarted;
    const std::string projectFile = currentProjectFile();
    if (projectFile.empty()) return ConversionResult::NotStarted;
    switch (ensureNetworkLoaded(ui, false)) {
    case Needed::Loaded: break;
    case Needed::Missing: return ConversionResult::NotStarted; // no network, no division
    case Needed::Failed: return ConversionResult::Failed;
    }
    const Needed flow = ensureFlowLoaded(ui);
    if (flow == Needed::Failed) return ConversionResult::Failed;
    if (flow == Needed::Loaded && !LoadGasFlowFile(ui)) return ConversionResult::Failed;

    ConversionRunning running;
    std::vector<std::string> notDeleted;
    try {
        ConversionTransaction tx(projectFile, ConversionTransaction::Start::FromLiveModel, {},
                                 kUntouchedByRestrictions);
        auto& r = ProjectSetupRecord;
        const std::size_t pipes = std::min<std::size_t>(r.nPipes, model::PipeLayout.size());
        for (std::size_t p = 0; p < pipes; ++p) {
            model::PipeLayoutType& pipe = model::PipeLayout[p];
            if (!pipe.IsDivider || pipe.CountFlowDividing == 0) continue;
            const double share = 1.0 / static_cast<double>(pipe.CountFlowDividing);
            pipe.FlowQdivider = share;
            if (flow != Needed::Loaded || p >= model::VarParCstart.size()) continue;
            for (VarParCstartType& s : model::VarParCstart[p]) {
                s.FlowDividerLoaded = true;
                s.FlowDivider = share;
            }
        }
        // The hydraulics of the earlier divisions do not fit the new ones.
        r.HydraulicsStamp = 0;
        if (flow == Needed::Loaded && !r.FlowRecordFile.empty()) stageStartStateFile(tx, r.FlowRecordFile.utf8());
        tx.stageRecords(r.NetworkRecordFile.utf8(), firstRecords(model::PipeLayout, r.nPipes));
        notDeleted = tx.commit();
    } catch (const std::exception& e) {
        ui.error(std::string(e.what()) + "\n\nThe divisions were not cleared and the project is as it was.");
        return ConversionResult::Failed;
    }
    if (!notDeleted.empty()) ui.warn(notDeletedMessage(notDeleted));
    return ConversionResult::Converted;
}

} // namespace corvane::project
