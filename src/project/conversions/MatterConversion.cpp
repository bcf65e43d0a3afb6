#include "project/conversions/MatterConversion.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "project/ConversionHooks.h"
#include "project/ConversionTransaction.h"
#include "project/InputText.h"
#include "project/ProjectFiles.h"
#include "project/conversions/ConversionSupport.h"
#include "project/conversions/MatterComponents.h"
#include "project/conversions/StartStateFile.h"

namespace corvane::project {

namespace {

using model::ProjectSetupRecord;

// The header: the checks of its first four cells, and with flow variation the
// step times, compared with the project's step length. False when a time
// cannot be read.
bool checkMatterHeader(const std::string& header, base::MessageSink& sink) {
    const auto& r = ProjectSetupRecord;
    const std::vector<std::string> cells = splitCells(header);
    const auto cell = [&](std::size_t k) { return k < cells.size() ? std::string_view(cells[k]) : std::string_view(); };
    if (base::asciiLower(cell(2)).find("unit") == std::string::npos)
        sink.inform(std::string(kMatterUnitsColumnMessage));
    if (cell(3).empty()) sink.inform(std::string(kMatterFourColumnsMessage));
    if (!r.FlowVariation) return true;

    const char sep = base::decimalSeparator();
    std::vector<double> times(r.nSteps);
    for (std::size_t k = 0; k < times.size(); ++k)
        if (4 + k >= cells.size() || !parseHeaderTime(cells[4 + k], sep, times[k])) {
            sink.inform(std::string(kMatterStepTimeMessage));
            return false;
        }
    for (std::size_t k = 1; k < times.size(); ++k)
        if (times[k] - times[k - 1] != r.TimeStepHours) {
            sink.inform(std::string(kUnequalMatterIntervalsMessage) + base::formatFixed(r.TimeStepHours, 2, sep) +
                        " hour");
            break;
        }
    return true;
}

// A step value of a line: whether its cell reads as a number, and the number.
struct StepValue {
    bool valid = false;
    bool outOfRange = false; // a number beyond the range of a double
    double v = 0;
};

// One data line stored for every pipe that leaves its node.
class MatterLine {
public:
    MatterLine(std::vector<std::string> cells, std::size_t lineNumber, double codWeights)
        : m_cells(std::move(cells)), m_lineNumber(lineNumber), m_codWeights(codWeights),
          m_node(base::asciiLower(m_cells[0])), m_lowerUnit(base::asciiLower(m_cells[2])),
          m_unit(matterUnitOf(m_cells[2])), m_component(matterComponentOf(base::asciiLower(m_cells[1]))) {}

    const std::string& node() const { return m_node; }
    bool knownComponent() const { return m_component != nullptr; }
    bool invalid() const { return m_invalid; }
    bool codNotSplit() const { return m_codNotSplit; }

    void storeFor(const std::vector<std::uint32_t>& pipes) {
        const auto& r = ProjectSetupRecord;
        const bool variation = r.FlowVariation;
        const std::size_t steps = std::min<std::size_t>(r.nSteps, model::NodeVaried.columns());
        // Every value cell is read once, whichever pipes and steps use it.
        std::vector<StepValue> values(variation ? steps : 1);
        for (std::size_t k = 0; k < values.size(); ++k) {
            const std::string& cell = m_cells[variation ? 4 + k : 3];
            values[k].valid = parseValueCell(cell, values[k].v);
            values[k].outOfRange = !values[k].valid && numberOutOfRange(trimCell(cell));
        }
        const double average = parseNumberPrefix(m_cells[3]);
        const bool codSplit = m_component && m_component->kind == MatterClass::CodSplit;
        const bool splittable = m_codWeights != 0 && std::isfinite(m_codWeights);

        for (const std::uint32_t p : pipes) {
            if (p >= model::PipeVar.size() || p >= model::VarParCstart.size()) continue;
            model::PipeVar[p].SomeMatterLoaded = true;
            const int n = model::NodeNameList.indexOf(model::PipeLayout[p].UpNodeName.view());
            if (n < 0 || static_cast<std::size_t>(n) >= model::NodeVaried.size()) continue;
            const auto intake = model::NodeVaried[static_cast<std::size_t>(n)];
            for (std::size_t j = 0; j < steps; ++j) {
                if (!(intake[j].QwIntake > 0)) continue;
                const StepValue& value = values[variation ? j : 0];
                if (!value.valid) {
                    m_invalid = true;
                    const std::size_t column = variation ? 5 + j : 4;
                    if (value.outOfRange && m_outOfRangeColumn == 0) m_outOfRangeColumn = column;
                    continue;
                }
                if (!m_component) continue; // a keyword of no component stores nothing
                if (codSplit && !splittable) {
                    m_codNotSplit = true;
                    continue;
                }
                MatterValue mv;
                mv.v = value.v;
                mv.a = average;
                mv.factor = m_unit.factor;
                mv.kind = m_unit.kind;
                mv.lowerUnit = m_lowerUnit;
                mv.intake = intake[j].QwIntake;
                mv.intakeStep0 = intake[0].QwIntake;
                mv.codWeights = m_codWeights;
                storeMatterComponent(*m_component, p, j, mv, model::ParSetRecord);
            }
        }
    }

    void log(bool matched) const {
        const std::string at = " at line " + std::to_string(m_lineNumber);
        if (!matched)
            appendFlowInfo("The node " + m_node + at +
                           " is in the matter data file, but not in the network file. Data is disregarded");
        if (m_invalid)
            appendFlowProblem("The matter data for the node " + m_node + at + " is invalid. Data is disregarded");
        if (m_outOfRangeColumn != 0)
            appendFlowProblem("The matter data for the node " + m_node + at + ": the number " +
                              std::string(trimCell(m_cells[m_outOfRangeColumn - 1])) + " in column " +
                              std::to_string(m_outOfRangeColumn) + " is out of range");
        if (m_codNotSplit)
            appendFlowProblem("The COD of the node " + m_node + at +
                              " cannot be split into its components, because the default COD components of the "
                              "parameter set sum to zero. Data is disregarded");
    }

private:
    std::vector<std::string> m_cells;
    std::size_t m_lineNumber;
    double m_codWeights;
    std::string m_node;
    std::string m_lowerUnit;
    MatterUnit m_unit;
    const MatterComponent* m_component;
    bool m_invalid = false;
    std::size_t m_outOfRangeColumn = 0; // the first value cell (from 1) beyond a double's range
    bool m_codNotSplit = false;
};

// The marks of the lines a matter conversion writes to the flow logs: the
// lines of the conversion before are left out when this one writes its own.
constexpr std::string_view kNotInNetworkMark = " is in the matter data file, but not in the network file";
constexpr std::string_view kInvalidMark = "The matter data for the node ";
constexpr std::string_view kCodMark = "The COD of the node ";
constexpr std::string_view kLostNameMark = " of the matter file \""; // lostNameLine

bool matterLine(std::string_view line) {
    return line.find(kNotInNetworkMark) != line.npos || line.rfind(kInvalidMark, 0) == 0 ||
           line.rfind(kCodMark, 0) == 0 || (line.rfind("The name \"", 0) == 0 && line.find(kLostNameMark) != line.npos);
}

// The lines of a list in use without those of a matter conversion.
void dropMatterLines(const model::MessageList& list) {
    std::vector<std::string> kept;
    for (std::uint32_t k = 0; k < list.count && k < list.lines.size(); ++k)
        if (!matterLine(list.lines[k])) kept.push_back(list.lines[k]);
    list.lines = std::move(kept);
    list.count = static_cast<std::uint32_t>(list.lines.size());
}

// A flow log as it stands on disk without the lines of the matter conversion
// before, followed by the lines `first` .. count - 1 of `list`.
void stageMatterLog(ConversionTransaction& tx, const base::ShortStr<255>& name, const model::MessageList& list,
                    std::uint32_t first) {
    if (name.empty()) return;
    const std::string path = name.utf8();
    std::string text;
    if (base::fileExists(path))
        for (const std::string& line : splitTextLines(base::readWholeFile(path)))
            if (!line.empty() && !matterLine(line)) text += line + "\r\n";
    for (std::uint32_t k = first; k < list.count && k < list.lines.size(); ++k) text += list.lines[k] + "\r\n";
    tx.stage(path, text);
}

std::string rowsText(std::size_t n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

// The per-step arrays the matter conversion neither changes nor needs copied.
constexpr StepArrays kUntouchedByMatter = StepArray::VarParEnd | StepArray::VarParCstartPlot |
                                          StepArray::PipeLoadedPar | StepArray::PipeFlowPar |
                                          StepArray::WaterHydraulics | StepArray::GasHydraulics |
                                          StepArray::NodeVaried | StepArray::WallShear | StepArray::GasWater;

} // namespace

std::string noMatterMessage(const MatterRowsRead& read, const std::string& file) {
    // A file with a heading alone is read: the project then has no matter
    // given, and the runs take the parameter set's composition.
    if (read.rows == 0 || read.withComponent > 0) return {};
    const std::string name = "The matter file " + file;
    std::string why;
    if (read.atNodes == 0)
        why = name + " gives no matter at any node of the network: none of its " + rowsText(read.rows) +
              " names a node of the network (the first names \"" + base::cp1252ToUtf8(read.firstName) +
              "\"). Is it the matter file of this network?";
    else
        why = name + " gives no matter at any node of the network: none of its " + rowsText(read.atNodes) +
              " at nodes of the network names a component in the second column (such as cod, so4 or ph).";
    return why + " The matter file was not converted and the project is as it was.";
}

std::string matterLoggedMessage(const MatterRowsRead& read, const std::string& infoLog,
                                const std::string& problemLog) {
    std::vector<std::string> parts;
    if (read.notInNetwork > 0)
        parts.push_back(rowsText(read.notInNetwork) + (read.notInNetwork == 1 ? " names a node" : " name nodes") +
                        " at which no pipe of the network starts (listed in the information log " + infoLog + ")");
    if (read.invalid > 0)
        parts.push_back(rowsText(read.invalid) + (read.invalid == 1 ? " holds" : " hold") +
                        " values that are no numbers (listed in the problem log " + problemLog + ")");
    if (read.codNotSplit > 0)
        parts.push_back(rowsText(read.codNotSplit) + (read.codNotSplit == 1 ? " gives" : " give") +
                        " a COD that cannot be split (listed in the problem log " + problemLog + ")");
    if (parts.empty()) return {};
    std::string text = "Of the " + rowsText(read.rows) + " of the matter file, ";
    for (std::size_t k = 0; k < parts.size(); ++k) text += (k == 0 ? "" : k + 1 == parts.size() ? " and " : ", ") + parts[k];
    return text + ". Their data are disregarded.";
}

bool ReadMatterFile(base::MessageSink& sink, MatterRowsRead* read) {
    const auto& r = ProjectSetupRecord;
    InputTextReader file;
    file.open(r.MatterFileName.utf8());
    const std::vector<std::string>& lines = file.lines;
    if (!checkMatterHeader(lines.empty() ? std::string() : lines[0], sink)) return false;

    // The composition of the earlier matter file goes only now that this one can be read.
    model::ResetPipeVar();
    for (model::PipeVarType& given : model::PipeVar) given.SomeMatterLoaded = false;
    const double codWeights = codWeightSum(model::ParSetRecord);
    model::rebuildNodeNameList();
    const PipesLeavingNodes leaving;

    const std::size_t cellCount = r.FlowVariation ? 4 + static_cast<std::size_t>(r.nSteps) : 4;
    MatterRowsRead rows;
    for (std::size_t li = 1; li < lines.size(); ++li) {
        if (lines[li].empty()) continue;
        MatterLine line(dataRowCells(lines[li], cellCount), li, codWeights);
        if (rows.rows++ == 0) rows.firstName = line.node();
        // A name the code page cannot hold names no node of the network.
        if (const auto lost = file.lostNameRefusal(li, 0, "matter")) {
            appendUtf8LogLine(model::flowInfo(), *lost);
            ++rows.notInNetwork;
            continue;
        }
        if (model::NodeNameList.indexOf(line.node()) >= 0) {
            ++rows.atNodes;
            if (line.knownComponent()) ++rows.withComponent;
        }
        const std::vector<std::uint32_t>& pipes = leaving.of(line.node());
        line.storeFor(pipes);
        line.log(!pipes.empty());
        if (pipes.empty()) ++rows.notInNetwork;
        if (line.invalid()) ++rows.invalid;
        if (line.codNotSplit()) ++rows.codNotSplit;
    }
    file.close();
    if (read) *read = rows;
    model::NodeNameList.clear();
    // A file that gives no component at any node is not this network's matter file.
    if (const std::string why = noMatterMessage(rows, r.MatterFileName.utf8()); !why.empty()) {
        sink.error(why);
        return false;
    }
    extendMatterIntoLastSlot();
    return true;
}

ConversionResult ConvertMatterFile(BuilderUi& ui, bool reload, bool flowVariationChecked) {
    if (conversionRunning()) return ConversionResult::NotStarted;
    auto& r = ProjectSetupRecord;
    const NeededInputs needs{true, kNetworkBeforeMatterMessage, kFlowBeforeMatterMessage};
    if (const auto ended = loadNetworkAndFlow(ui, flowVariationChecked, needs))
        return *ended;
    const auto chosen =
        chooseInputFile(ui, reload, r.MatterFileName.utf8(), "Convert matter concentration textfile (*.txt)|*.txt",
                        "Convert a matter concentration file of text format to Corvane format");
    if (!chosen) return ConversionResult::NotStarted;
    const std::string matterFile = *chosen;
    const std::string projectFile = currentProjectFile();

    ConversionRunning running;
    BusyButton busy(ui, BuilderButton::ConvertMatter);
    // The node records the reader needs (and the conversion writes back) are
    // loaded when they are not those of this network: empty, or left from a
    // project opened before. The air flows read back from the ventilation
    // model, which decide entries of the converted flow file, as the project's
    // file holds them.
    const bool nodesFit = nodeRecordsFitNetwork(false);
    if (!nodesFit && !LoadNodeFixedFile(ui, ui)) return ConversionResult::Failed;
    if ((!nodesFit || !nodeRecordsFitNetwork(true)) && !LoadNodeVariedFile(ui, ui)) return ConversionResult::Failed;
    if (!LoadGasFlowFile(ui)) return ConversionResult::Failed;

    std::vector<std::string> notDeleted;
    MatterRowsRead rows;
    try {
        ConversionTransaction tx(projectFile, ConversionTransaction::Start::FromLiveModel, {}, kUntouchedByMatter);
        storeName(r.MatterFileName, matterFile);
        callInitialiseRun();
        // The lines of the matter conversion before give way to this one's.
        dropMatterLines(model::flowInfo());
        dropMatterLines(model::flowProblems());
        const std::uint32_t infoBefore = model::FlowInfoCount;
        const std::uint32_t problemsBefore = model::FlowProblemCount;
        if (!ReadMatterFile(ui, &rows)) throw ConversionStopped{};
        tx.stageRecords(r.NodeFixedRecordFile.utf8(), firstRecords(model::NodeFixed, r.nNodes));
        stageStartStateFile(tx, r.FlowRecordFile.utf8());
        tx.stageRecords(r.PipeVarRecordFile.utf8(), firstRecords(model::PipeVar, r.nPipes));
        tx.stageRecords(r.NetworkRecordFile.utf8(), firstRecords(model::PipeLayout, r.nPipes));
        stageMatterLog(tx, r.FlowInfoLogFile, model::flowInfo(), infoBefore);
        stageMatterLog(tx, r.FlowProblemLogFile, model::flowProblems(), problemsBefore);
        notDeleted = tx.commit();
    } catch (const ConversionStopped&) {
        return ConversionResult::Failed;
    } catch (const std::exception& e) {
        ui.error(notConvertedMessage(e, "matter file"));
        return ConversionResult::Failed;
    }
    if (!notDeleted.empty()) ui.warn(notDeletedMessage(notDeleted));
    ui.setButtonFontColour(BuilderButton::InfoLogFlow,
                           model::FlowInfoCount > 0 ? FontColour::Blue : FontColour::WindowText);
    ui.setButtonFontColour(BuilderButton::ProblemLogFlow,
                           model::FlowProblemCount > 0 ? FontColour::Red : FontColour::WindowText);
    if (const std::string logged = matterLoggedMessage(rows, r.FlowInfoLogFile.utf8(), r.FlowProblemLogFile.utf8());
        !logged.empty())
        ui.warn(logged);
    return ConversionResult::Converted;
}

} // namespace corvane::project
