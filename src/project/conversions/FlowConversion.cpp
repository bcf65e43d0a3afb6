/*
 * Converts a flow text file into the project's node inflows and the per-step arrays built on its
 * time axis. ConvertFlowFile checks that a network is loaded, asks for the file, and asks for
 * confirmation before clearing inputs that depend on the old time axis. It then opens a
 * ConversionTransaction, loads the node file and calls ReadFlowFile. ReadFlowFile takes the time
 * axis from the header (flowTimeAxis), the unit from an optional units row, and adds each data row
 * to its node (readFlowRows). All of this goes through the shared ProjectSetupRecord, ParSetRecord
 * and model arrays. The new record files are named and staged, and they are written only by the
 * final commit.
 */
#include "project/conversions/FlowConversion.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "base/RecordFile.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "project/ConversionHooks.h"
#include "project/ConversionTransaction.h"
#include "project/InputText.h"
#include "project/OwnFiles.h"
#include "project/ProjectFiles.h"
#include "project/conversions/ConversionSupport.h"
#include "project/conversions/StartStateFile.h"

namespace corvane::project {

namespace {

using model::ParSetRecord;
using model::ProjectSetupRecord;

// Maps a lower-case units cell to its factor to m3/s and to the label that is shown. For example,
// "m3/h" uses 1/3600, so 36 m3/h becomes 0.01 m3/s.
constexpr FlowUnit kFlowUnits[] = {
    {"m3/s", 1.0, "m3/s"},          {"m3 s-1", 1.0, "m3/s"},
    {"m3/h", 1.0 / 3600.0, "m3/h"}, {"m3 h-1", 1.0 / 3600.0, "m3/h"},
    {"m3/d", 1.0 / 86400.0, "m3/d"}, {"m3 d-1", 1.0 / 86400.0, "m3/d"},
    {"l/s", 0.001, "L/s"},          {"lps", 0.001, "L/s"},
    {"l s-1", 0.001, "L/s"},        {"mgd", 0.043812636, "MGD"},
    {"cfm", 0.000471947443, "CFM"},
};

// 1 when a header cell other than the first names a kind column, else 0.
std::size_t kindColumnCount(const std::vector<std::string>& lowerCells) {
    // Starts at 1 so the name column never counts. Any later cell containing "kind" makes the
    // result 1, however many such cells there are.
    for (std::size_t k = 1; k < lowerCells.size(); ++k)
        if (lowerCells[k].find("kind") != std::string::npos) return 1;
    return 0;
}

// The two summary lines of the information log.
void appendFlowSummary() {
    const auto& r = ProjectSetupRecord;
    const char sep = base::decimalSeparator();
    std::string times = "Time step:\t";
    std::string flows = "Flow entering network [L/s]:\t";
    for (std::size_t k = 0; k < r.nSteps; ++k) {
        // Step k is shown in hours as k·TimeStepSec/3600 + FirstTimeHours. For example, with 1800
        // s steps starting at 6 h, step 2 is 7.00.
        times += base::formatF(static_cast<double>(k) * r.TimeStepSec / 3600.0 + r.FirstTimeHours, 12, 2, sep) + "\t";
        const double q = k < model::FlowEnteringNetwork.size() ? model::FlowEnteringNetwork[k] : 0.0;
        // Flows are held in m3/s and logged in L/s; a step beyond FlowEnteringNetwork logs 0.
        flows += base::formatF(q * 1000.0, 12, 2, sep) + "\t";
    }
    appendFlowInfo(times);
    appendFlowInfo(flows);
}

// The start of every log line about a row: "The node ", name, "with", the
// average cell as read and the unit label, joined by TABs.
std::string rowCells(std::string_view lead, std::string_view name, std::string_view average,
                     std::string_view label) {
    std::string s(lead);
    s += '\t';
    s += name;
    s += "\twith\t";
    s += average;
    s += '\t';
    s += label;
    return s;
}

// The data rows, from line `first` on, added to the nodes. The rows naming
// nodes that are not in the network are counted in `leftOut`.
void readFlowRows(const InputLines& file, std::size_t first, double factor, std::string_view label,
                  FlowRowsLeftOut& leftOut, FlowRowsRead& read) {
    const std::vector<std::string>& lines = file.lines;
    const auto& r = ProjectSetupRecord;
    const bool variation = r.FlowVariation;
    const std::size_t steps = r.nSteps;
    // A row holds the name, the average and, with flow variation, one cell per step. For example,
    // 24 steps need 26 cells.
    const std::size_t cellCount = variation ? steps + 2 : 2;
    const std::size_t nodes = std::min<std::size_t>(model::NodeFixed.size(), model::NodeVaried.size());
    for (std::size_t li = first; li < lines.size(); ++li) {
        if (lines[li].empty()) continue;
        const std::vector<std::string> cells = dataRowCells(lines[li], cellCount);
        const std::string& name = cells[0];
        const std::string& averageCell = cells[1];
        // Every non-empty line counts as a row, and the name of the first row is kept so
        // noFlowMessage can quote it.
        if (read.rows++ == 0) read.firstName = name;
        // A name the code page cannot hold names no node of the network.
        const auto lost = file.lostNameRefusal(li, 0, "flow");
        const int found = lost ? -1 : model::NodeNameList.indexOf(name);
        // An index at or beyond the smaller of the NodeFixed and NodeVaried sizes is treated like
        // an unknown name, so neither array is indexed out of range.
        if (found < 0 || static_cast<std::size_t>(found) >= nodes) {
            if (lost)
                appendUtf8LogLine(model::flowInfo(), *lost);
            else
                appendFlowInfo(rowCells("The node ", name, averageCell, label) +
                               " is in the flow file, but not in the network file. Data is disregarded");
            ++leftOut.lines;
            double average = 0;
            // Only a positive average of a left-out row is added to the left-out flow, converted
            // to m3/s by the factor.
            if (parseValueCell(averageCell, average) && average > 0) leftOut.meanFlow += average * factor;
            continue;
        }
        const auto n = static_cast<std::size_t>(found);
        auto states = model::NodeVaried[n];
        double average = 0;
        const bool averageValid = parseValueCell(averageCell, average);
        bool invalid = !averageValid;
        // The first cell whose number lies beyond the range of a double (its
        // column from 1), which the problem log names as out of range.
        std::size_t outOfRange = !averageValid && numberOutOfRange(trimCell(averageCell)) ? 2 : 0;
        // Zero and negative amounts add nothing. Without variation, the average is the intake of
        // step 0. With variation, each positive step cell adds to its own step, independently of
        // the average.
        if (averageValid && average > 0) {
            model::NodeFixed[n].QwAv += average * factor;
            if (!variation) states[0].QwIntake += average * factor;
        }
        if (variation) {
            for (std::size_t k = 0; k < steps; ++k) {
                double v = 0;
                if (!parseValueCell(cells[2 + k], v)) {
                    invalid = true;
                    if (outOfRange == 0 && numberOutOfRange(trimCell(cells[2 + k]))) outOfRange = 3 + k;
                }
                else if (v > 0)
                    states[k].QwIntake += v * factor;
            }
        }
        // A negative average is only logged; the row still counts as at a node.
        if (averageValid && average < 0)
            appendFlowInfo(rowCells("The node ", name, averageCell, label) +
                           " recieves negative flow. Data is disregarded");
        // Rows with invalid or negative data count here too, so a file whose rows all name nodes
        // is never refused by noFlowMessage.
        ++read.atNodes;
        if (invalid)
            appendFlowProblem(rowCells("The flow data for the node ", name, averageCell, label) +
                              " is invalid. Data is disregarded");
        if (outOfRange != 0)
            appendFlowProblem(nonFiniteNumberMessage(r.FlowFileName.view(), li + 1, outOfRange,
                                                     trimCell(cells[outOfRange - 1])));
    }
}

// Whether the air-flow read-back file holds air flows (the ventilation
// window's read-back of Brisko writes them without an air flow file).
bool airFlowsReadBack(const std::string& path) {
    // A missing file, an unreadable file, or a file with no record flagged BKQgLoaded all give
    // false.
    if (path.empty() || !base::fileExists(path)) return false;
    try {
        for (const model::PipeLoadedParType& e : base::readRecordFile<model::PipeLoadedParType>(path))
            if (e.BKQgLoaded) return true;
    } catch (const base::FileError&) {
        // A file that cannot be read holds nothing to lose here.
    }
    return false;
}

// A file named by its name alone; the folder is the project's.
std::string shortName(const base::ShortStr<255>& name) { return base::fileNameOfPath(name.utf8()); }

} // namespace

// The two flows are in m3/s and are shown in L/s. For example, 1 left-out line of 0.005 in a file
// of 0.025 reads "1 line ... 5.00 L/s (of 25.00 L/s in the file)".
std::string flowRowsLeftOutMessage(const FlowRowsLeftOut& leftOut, double meanFlowOfFile,
                                   const std::string& infoLogFile) {
    const char sep = base::decimalSeparator();
    const std::string count = std::to_string(leftOut.lines);
    return count + (leftOut.lines == 1 ? " line" : " lines") + " of the flow file " +
           (leftOut.lines == 1 ? "names a node that is" : "name nodes that are") +
           " not in the network. Their mean flow of " + base::formatFixed(leftOut.meanFlow * 1000.0, 2, sep) +
           " L/s (of " + base::formatFixed(meanFlowOfFile * 1000.0, 2, sep) +
           " L/s in the file) is disregarded. The lines are listed in the information log " + infoLogFile + ".";
}

// Returns empty when the file is accepted; only a file with rows, none of which names a node, gets
// the refusal text.
std::string noFlowMessage(const FlowRowsRead& read, const std::string& file) {
    // A file without data rows, or whose rows at nodes of the network bring
    // no water, converts to zero flows (the run then says that no pipe
    // carries water); only rows none of which names a node are another file.
    if (read.rows == 0 || read.atNodes > 0) return {};
    return "The flow file " + file + " gives no flow at any node of the network: none of its " +
           std::to_string(read.rows) + (read.rows == 1 ? " row names" : " rows names") +
           " a node of the network (the first names \"" + base::cp1252ToUtf8(read.firstName) +
           "\"). Is it the flow file of this network? The flow file was not converted and the project is as it was.";
}

// Lists what a new time axis would discard. The dosing entry is the first that applies of: the
// dosing file name, the number of dosing points in memory, or a dosing plan file that exists. Air
// flows read back are listed only when no air flow file is named.
std::vector<std::string> inputsClearedByFlow() {
    const auto& r = ProjectSetupRecord;
    std::vector<std::string> cleared;
    const auto named = [&](const base::ShortStr<255>& name, const char* what) {
        if (!name.empty()) cleared.push_back(std::string(what) + " " + shortName(name));
    };
    named(r.MatterFileName, "the matter file");
    if (!r.DosingFileName.empty())
        named(r.DosingFileName, "the dosing file");
    else if (!model::DosingPoints.empty())
        cleared.push_back("the doses at " + std::to_string(model::DosingPoints.size()) +
                          (model::DosingPoints.size() == 1 ? " pipe" : " pipes"));
    else if (!r.DosingPlanFile.empty() && base::fileExists(r.DosingPlanFile.utf8()))
        named(r.DosingPlanFile, "the dosing plan");
    named(r.AirFlowFileName, "the air flow file");
    if (r.AirFlowFileName.empty() && airFlowsReadBack(r.GasFlowRecordFile.utf8()))
        named(r.GasFlowRecordFile, "the air flows read back from Brisko in");
    named(r.RestrictionFileName, "the flow restriction file");
    named(r.NodeFileName, "the node data file");
    return cleared;
}

// Joins with commas and " and " before the last item. For example, {a, b, c} gives "a, b and c"
// and {a} gives "a".
std::string clearedByFlowQuestion(const std::vector<std::string>& cleared) {
    std::string list;
    for (std::size_t k = 0; k < cleared.size(); ++k) {
        if (k > 0) list += k + 1 == cleared.size() ? " and " : ", ";
        list += cleared[k];
    }
    return "A new flow file sets a new time axis, so converting it clears what was converted on the old one: " +
           list + ". These have to be converted again afterwards. Convert the flow file?";
}

std::span<const FlowUnit> flowUnits() { return kFlowUnits; }

// Needs an exact match after ASCII lower-casing, so "L/S" matches but " l/s" or "litres" returns
// nullptr.
const FlowUnit* flowUnitOf(std::string_view unitCell) {
    const std::string lower = base::asciiLower(unitCell);
    for (const FlowUnit& u : kFlowUnits)
        if (lower == u.word) return &u;
    return nullptr;
}

std::string nonIncreasingStepsMessage(std::string_view firstCell, std::string_view secondCell) {
    return "The time steps in the heading of the flow file must increase, but the first step is " +
           base::cp1252ToUtf8(firstCell) + " and the second " + base::cp1252ToUtf8(secondCell) +
           " (cells 3 and 4). Please correct the indata file and try again.";
}

// Without flow variation, the default axis is returned untouched. Otherwise the cells after the
// name, the average and any kind column are step times. For example, a header of Node, Average, 0,
// 1, 2 gives 3 steps from 0 h, 1 h apart.
FlowTimeAxis flowTimeAxis(std::string_view headerLine, bool flowVariation, char sep) {
    FlowTimeAxis axis;
    if (!flowVariation) return axis;
    const std::vector<std::string> cells = splitCells(headerLine);
    std::vector<std::string> lower;
    lower.reserve(cells.size());
    for (const std::string& c : cells) lower.push_back(base::asciiLower(c));
    const std::size_t kind = kindColumnCount(lower);
    // Fewer than one step cell is an error.
    if (cells.size() < 3 + kind) {
        axis.error = std::string(kNoTemporalStepsMessage);
        return axis;
    }
    const std::size_t steps = cells.size() - 2 - kind;
    std::vector<double> times(steps);
    for (std::size_t k = 0; k < steps; ++k)
        if (!parseHeaderTime(cells[2 + k], sep, times[k])) {
            axis.error = std::string(kFlowStepTimeMessage);
            return axis;
        }
    axis.nSteps = static_cast<std::uint32_t>(steps);
    axis.FirstTimeHours = times[0];
    // A single step column gives no interval: it lasts one hour.
    axis.TimeStepHours = steps > 1 ? times[1] - times[0] : 1.0;
    // The negated test also rejects a NaN interval. It can only fail with two or more steps,
    // because a single step gives 1.0, so cells[3] exists.
    if (!(axis.TimeStepHours > 0)) {
        // A step of no length would be divided by wherever times are shown.
        axis.error = nonIncreasingStepsMessage(cells[2], cells[3]);
        return axis;
    }
    // Intervals are compared exactly with the first one and only flagged; the axis keeps the first
    // interval.
    for (std::size_t k = 2; k < steps; ++k)
        if (times[k] - times[k - 1] != axis.TimeStepHours) axis.unequalIntervals = true;
    return axis;
}

// The order matters. The axis sets nSteps before the arrays are allocated from it, the node name
// list is rebuilt before rows look names up, and QwAv is zeroed before rows add to it.
bool ReadFlowFile(base::MessageSink& sink, FlowRowsLeftOut* leftOut, FlowRowsRead* read) {
    auto& r = ProjectSetupRecord;
    auto& par = ParSetRecord;
    const char sep = base::decimalSeparator();
    InputTextReader file;
    file.open(r.FlowFileName.utf8());
    const std::vector<std::string>& lines = file.lines;
    const std::string header = lines.empty() ? std::string() : lines[0];

    const FlowTimeAxis axis = flowTimeAxis(header, r.FlowVariation, sep);
    if (!axis.error.empty()) {
        sink.inform(axis.error);
        // An axis error returns before anything in the project has been changed.
        InputReadFailed = true;
        return false;
    }
    r.nSteps = axis.nSteps;
    r.FirstTimeHours = axis.FirstTimeHours;
    r.TimeStepHours = axis.TimeStepHours;
    if (axis.unequalIntervals)
        sink.inform(std::string(kUnequalFlowIntervalsMessage) + base::formatFixed(axis.TimeStepHours, 2, sep) +
                    " hour");

    // The per-step arrays of the new time axis, empty; every pipe's inflow
    // data reset (the matter of an earlier conversion goes with its time axis).
    model::AllocatePipeStateArrays();
    model::PipeVar.assign(r.nPipes, model::PipeVarType{});
    // No pipe stays marked as dosed, because the dosing belonged to the old time axis.
    for (model::PipeResultsType& p : model::PipeResults) p.DosingUpstream = false;
    model::rebuildNodeNameList();
    model::AllocateNodeVaried();
    r.TimeStepSec = r.TimeStepHours * 3600.0;

    // The units row.
    std::size_t first = 1;
    if (lines.size() > 1) {
        const std::vector<std::string> cells = splitCells(lines[1]);
        if (isUnitsRowCell(cells[0])) {
            if (const FlowUnit* u = flowUnitOf(cells.size() > 1 ? cells[1] : std::string())) {
                par.UnitsFlow = u->factor;
                par.UnitFlowUnit.assign(u->label);
            } else {
                sink.inform(std::string(kFlowUnitNotRecognizedMessage));
            }
            first = 2;
        }
    }
    const UnitFactor factor = usableUnitFactor(par.UnitsFlow, 1.0);
    // A unit factor that cannot be used falls back to 1.0 (m3/s), and the fallback is logged.
    if (factor.fellBack) appendFlowInfo(unitFallbackLine("flow", "flow", factor.value));

    for (model::NodeFixedType& node : model::NodeFixed) node.QwAv = 0;
    FlowRowsLeftOut rowsLeftOut;
    FlowRowsRead rowsRead;
    readFlowRows(file, first, factor.value, par.UnitFlowUnit.view(), rowsLeftOut, rowsRead);
    if (leftOut) *leftOut = rowsLeftOut;
    if (read) *read = rowsRead;
    file.close();

    // The network's inflow per step is the sum of every node's intake in that step.
    model::FlowEnteringNetwork.assign(r.nSteps, 0.0);
    for (const auto states : model::NodeVaried)
        for (std::size_t k = 0; k < states.size() && k < r.nSteps; ++k)
            model::FlowEnteringNetwork[k] += states[k].QwIntake;
    // Every node state, in every step, starts at BKPatmGround with no ventilation flow.
    for (model::NodeVariedType& state : model::NodeVaried.all()) {
        state.BK_p = r.BKPatmGround;
        state.BK_QgVent = 0;
    }
    appendFlowSummary();
    return true;
}

// Resets each pipe's restriction mode, and each of its start states loses any restriction or weir
// and takes back the pipe's divider. Only pipes present in both arrays are touched.
void ResetFlowRestrictions() {
    const std::size_t pipes = std::min<std::size_t>(model::PipeLayout.size(), model::VarParCstart.size());
    for (std::size_t p = 0; p < pipes; ++p) {
        model::PipeLayoutType& pipe = model::PipeLayout[p];
        pipe.FlowRestrictionMode = 0;
        for (model::VarParCstartType& s : model::VarParCstart[p]) {
            s.RestrictionLoaded = false;
            s.Qrestriction = 0;
            s.HweirLoaded = false;
            s.Hweir = 0;
            s.FlowDivider = pipe.FlowQdivider;
        }
    }
}

namespace {

// A division given for a pipe holds in every step of its start states.
void copyDivisionsIntoStartStates() {
    const std::size_t pipes = std::min<std::size_t>(model::PipeLayout.size(), model::VarParCstart.size());
    for (std::size_t p = 0; p < pipes; ++p) {
        const model::PipeLayoutType& pipe = model::PipeLayout[p];
        // Only pipes whose divider was loaded mark their states as loaded.
        if (!pipe.FlowDividerLoaded) continue;
        for (model::VarParCstartType& s : model::VarParCstart[p]) {
            s.FlowDividerLoaded = true;
            s.FlowDivider = pipe.FlowQdivider;
        }
    }
}

void nameFlowFiles(const std::string& flowFile, const std::string& projectFile) {
    auto& r = ProjectSetupRecord;
    // Each record and log name is derived from the flow file and the project, except the
    // node-varied file, which comes from the network file's name.
    storeName(r.FlowInfoLogFile, recordFileName(flowFile, projectFile, ".pf1"));
    storeName(r.FlowProblemLogFile, recordFileName(flowFile, projectFile, ".pf2"));
    storeName(r.NodeVariedRecordFile, recordFileName(r.NetworkFileName.utf8(), projectFile, ".nov"));
    storeName(r.FlowRecordFile, recordFileName(flowFile, projectFile, ".flw"));
    storeName(r.PipeVarRecordFile, recordFileName(flowFile, projectFile, ".pvf"));
    storeName(r.GasFlowRecordFile, gasFlowFileName(projectFile));
}

// Every file of the converted flow; the commit writes the project file.
void stageFlowFiles(ConversionTransaction& tx) {
    const auto& r = ProjectSetupRecord;
    tx.stage(r.FlowInfoLogFile.utf8(), flowInfoLogText());
    tx.stageRecords(r.NodeVariedRecordFile.utf8(),
                    std::span<const model::NodeVariedType>(model::NodeVaried.all()));
    tx.stageRecords(r.NodeFixedRecordFile.utf8(), firstRecords(model::NodeFixed, r.nNodes));
    tx.stage(r.FlowProblemLogFile.utf8(), flowProblemLogText());
    stageStartStateFile(tx, r.FlowRecordFile.utf8());
    tx.stageRecords(r.PipeVarRecordFile.utf8(), firstRecords(model::PipeVar, r.nPipes));
    tx.stageRecords(r.NetworkRecordFile.utf8(), firstRecords(model::PipeLayout, r.nPipes));
    tx.stageRecords(r.GasFlowRecordFile.utf8(),
                    std::span<const model::PipeLoadedParType>(model::PipeLoadedPar.all()));
    // Not into a file outside the folder that was left as it is (see
    // parameterFileRefusal): the parameters then stand in memory alone. One
    // another project file claims is staged, and the commit refuses it.
    if (const std::string par = parameterFileOf(r, currentProjectFile());
        !par.empty() && outsideParameterFileRefusal(par, currentProjectFile()).empty())
        tx.stageRecords(par, std::span<const model::ParSetRecordT>(&ParSetRecord, 1));
}

// The per-step arrays the flow conversion builds anew, and those it leaves alone.
constexpr StepArrays kRebuiltByFlow = StepArray::VarParCstart | StepArray::VarParEnd | StepArray::VarParCstartPlot |
                                      StepArray::PipeLoadedPar | StepArray::PipeFlowPar | StepArray::WaterHydraulics |
                                      StepArray::GasHydraulics | StepArray::NodeVaried;
constexpr StepArrays kUntouchedByFlow = StepArray::WallShear | StepArray::GasWater;

} // namespace

ConversionResult ConvertFlowFile(BuilderUi& ui, bool reload, bool flowVariation) {
    // Returns NotStarted, before any change, when a conversion is running, no network is loaded,
    // the file dialog is cancelled or the confirmation is declined.
    if (conversionRunning()) return ConversionResult::NotStarted;
    callCloseVentilationWindow();
    switch (ensureNetworkLoaded(ui, false)) {
    case Needed::Loaded: break;
    case Needed::Missing: ui.inform(std::string(kNetworkBeforeFlowMessage)); return ConversionResult::NotStarted;
    case Needed::Failed: return ConversionResult::Failed;
    }
    const auto chosen = chooseInputFile(ui, reload, ProjectSetupRecord.FlowFileName.utf8(),
                                        "Convert flow textfile (*.txt)|*.txt",
                                        "Convert a flow file of text format to Corvane format");
    if (!chosen) return ConversionResult::NotStarted;
    const std::string flowFile = *chosen;
    const std::string projectFile = currentProjectFile();
    // Reloading converts the cleared inputs again; a new flow file does not.
    if (!reload) {
        const std::vector<std::string> cleared = inputsClearedByFlow();
        // Anything other than Yes, including closing the box, cancels the conversion.
        if (!cleared.empty() && ui.message(base::MsgKind::Confirmation, clearedByFlowQuestion(cleared),
                                           base::kMbYes | base::kMbNo) != base::kMbYes)
            return ConversionResult::NotStarted;
    }

    ConversionRunning running;
    ProgressDisplay progress(ui, BuilderButton::ConvertFlow);
    ui.setElapsedText("Time passed: 0 s");
    std::vector<std::string> notDeleted;
    bool readFailed = false;
    FlowRowsLeftOut leftOut;
    FlowRowsRead rowsRead;
    try {
        ConversionTransaction tx(projectFile, ConversionTransaction::Start::FromLiveModel, kRebuiltByFlow,
                                 kUntouchedByFlow);
        auto& r = ProjectSetupRecord;
        storeName(r.FlowFileName, flowFile);
        // Everything that depends on the time axis is converted again after it.
        for (base::ShortStr<255>* name : {&r.AirFlowFileName, &r.MatterFileName, &r.NodeFileName,
                                          &r.RestrictionFileName, &r.DosingFileName, &r.DosingPlanFile})
            name->assign("");
        model::DosingPoints.clear();
        model::FlowLoaded = false;
        r.FlowVariation = flowVariation;
        model::flowInfo().clear();

        progress.step("Processing: Loading nodes data");
        callInitialiseRun();
        // Each failure after the transaction opens leaves the try by throwing, so commit is never
        // reached.
        if (!LoadNodeFixedFile(ui, ui)) throw ConversionStopped{};

        progress.step("Processing: Reading flowdata");
        InputReadFailed = false;
        // A read failure is marked separately, because only that case resets InputReadFailed and
        // the flow variation state in the catch below.
        if (!ReadFlowFile(ui, &leftOut, &rowsRead)) {
            readFailed = true;
            throw ConversionStopped{};
        }
        // A file that gives no water at any node would convert to a network
        // that carries nothing: refused, naming why.
        if (const std::string why = noFlowMessage(rowsRead, flowFile); !why.empty()) {
            ui.error(why);
            throw ConversionStopped{};
        }
        ResetFlowRestrictions();
        progress.step("Processing: Write data to file");
        copyDivisionsIntoStartStates();

        // Each pipe gets nSteps + 1 entries in these arrays.
        model::PipeLoadedPar.assign(r.nPipes, static_cast<std::size_t>(r.nSteps) + 1);
        model::ResetPipeLoadedPar();
        model::PipeFlowPar.assign(r.nPipes, static_cast<std::size_t>(r.nSteps) + 1);
        model::WaterHydraulics.assign(r.nPipes, static_cast<std::size_t>(r.nSteps) + 1);
        model::GasHydraulics.assign(r.nPipes, static_cast<std::size_t>(r.nSteps) + 1);
        // The hydraulics of the earlier flow do not fit the new one.
        r.HydraulicsStamp = 0;
        model::RunNumber = 0;

        nameFlowFiles(flowFile, projectFile);
        stageFlowFiles(tx);
        // The files are written only here, after every step above has succeeded.
        notDeleted = tx.commit();
    } catch (const ConversionStopped&) {
        if (readFailed) {
            InputReadFailed = true;
            ui.flowVariationLoaded(false);
        }
        return ConversionResult::Failed;
    } catch (const std::exception& e) {
        ui.error(notConvertedMessage(e, "flow file"));
        return ConversionResult::Failed;
    }
    if (!notDeleted.empty()) ui.warn(notDeletedMessage(notDeleted));
    ui.setButtonFontColour(BuilderButton::ProblemLogFlow,
                           model::FlowProblemCount > 0 ? FontColour::Red : FontColour::WindowText);
    progress.finish("Processing: Finished loading flowdata");
    if (leftOut.lines > 0) {
        // The flow of the whole file is the positive left-out flow plus every node's QwAv. For
        // example, 0.005 left out plus 0.020 at nodes gives 25.00 L/s.
        double meanFlowOfFile = leftOut.meanFlow;
        for (const model::NodeFixedType& node : model::NodeFixed) meanFlowOfFile += node.QwAv;
        ui.warn(flowRowsLeftOutMessage(leftOut, meanFlowOfFile, ProjectSetupRecord.FlowInfoLogFile.utf8()));
    }
    return ConversionResult::Converted;
}

} // namespace corvane::project
