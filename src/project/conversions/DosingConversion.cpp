/*
 * Converts a dosing text file into the project's dosing points, writes the dosing plan, and clears
 * all dosing, each inside a ConversionTransaction started from the live model. ReadDosingFile
 * checks the header against the flow-variation setting, then reads every row into
 * model::DosingPoints, one point per pipe with ten chemical series summed row by row, and marks
 * PipeResults[pipe].DosingUpstream. WriteDefaultDosingFile checks the points and stages the plan
 * text and the network records. ConvertDosingFile runs reading and writing together with the
 * appended flow logs, ending before commit on any refusal. ClearAllDosing zeroes the series and
 * sums and drops both file names.
 */
#include "project/conversions/DosingConversion.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "model/Globals.h"
#include "model/ProjectSetupRecord.h"
#include "model/SortedNameList.h"
#include "project/ConversionTransaction.h"
#include "project/InputText.h"
#include "project/ProjectFiles.h"
#include "project/conversions/ConversionSupport.h"
#include "project/conversions/DosingOverview.h"
#include "project/conversions/MatterConversion.h"

namespace corvane::project {

namespace {

using model::DosingType;
using model::ProjectSetupRecord;

// The dosing commands change no per-step array.
constexpr StepArrays kUntouchedByDosing = StepArray::VarParCstart | StepArray::VarParEnd |
                                          StepArray::VarParCstartPlot | StepArray::PipeLoadedPar |
                                          StepArray::PipeFlowPar | StepArray::WaterHydraulics |
                                          StepArray::GasHydraulics | StepArray::NodeVaried | StepArray::WallShear |
                                          StepArray::GasWater;

// A value cell of the dosing file: the cell as it stands (not trimmed), a
// strict number with "." as the point; empty, non-numeric and non-finite
// cells are refused.
bool dosingValue(std::string_view cell, double& out) {
    // out is written only for an accepted cell, so a refused cell leaves the caller's value as it
    // was; a parsed NaN or infinity counts as refused.
    double v = 0;
    if (!parseCellNumber(cell, v) || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// The series and the mean a chemical keyword fills, or none.
struct Chemical {
    // Member pointers to the DosingType series and mean that a keyword's rows add into.
    std::vector<double> DosingType::*series;
    double DosingType::*mean;
    // Marks the base keyword, whose flow-proportional amounts are scaled by 1/1000 on reading.
    bool base;
};
// The match is exact on an already lowered keyword, so " fe2" with a space never matches; the
// returned pointer points into a static table and stays valid.
const Chemical* chemicalOf(std::string_view lowerKeyword) {
    struct Entry {
        std::string_view keyword;
        Chemical chemical;
    };
    static const Entry kChemicals[] = {
        {"fe2", {&DosingType::Fe2, &DosingType::Fe2Mean, false}},
        {"fe3", {&DosingType::Fe3, &DosingType::Fe3Mean, false}},
        {"no3", {&DosingType::NO3, &DosingType::NO3Mean, false}},
        {"o2", {&DosingType::O2, &DosingType::O2Mean, false}},
        {"h2o2", {&DosingType::H2O2, &DosingType::H2O2Mean, false}},
        {"ocl", {&DosingType::OCl, &DosingType::OClMean, false}},
        {"mg(oh)2", {&DosingType::MgOH2, &DosingType::MgOH2Mean, false}},
        {"base", {&DosingType::dBase, &DosingType::dBaseMean, true}},
        {"tracerw", {&DosingType::TracerW, &DosingType::TracerWMean, false}},
        {"tracerg", {&DosingType::TracerG, &DosingType::TracerGMean, false}},
    };
    for (const Entry& e : kChemicals)
        if (e.keyword == lowerKeyword) return &e.chemical;
    return nullptr;
}

// A new dosing point of `pipe` with every series zeroed.
DosingType newPoint(std::uint32_t pipe, bool flowProp, std::size_t steps) {
    DosingType p;
    p.n = pipe;
    p.FlowProp = flowProp;
    // All ten series get steps zeros so the reader can add into any step below steps without
    // resizing; the means are not touched here.
    for (auto* series : {&p.Fe2, &p.Fe3, &p.NO3, &p.O2, &p.H2O2, &p.OCl, &p.MgOH2, &p.dBase, &p.TracerW, &p.TracerG})
        series->assign(steps, 0.0);
    return p;
}

// The pipes by name, letter case (A-Z) ignored; the first pipe of a name wins.
std::unordered_map<std::string, std::uint32_t> pipesByName() {
    std::unordered_map<std::string, std::uint32_t> byName;
    const std::size_t pipes = std::min<std::size_t>(ProjectSetupRecord.nPipes, model::PipeLayout.size());
    // try_emplace never overwrites, so of two pipes whose names differ only in letter case the
    // lower index receives the doses.
    for (std::uint32_t p = 0; p < pipes; ++p)
        byName.try_emplace(model::SortedNameList::foldCase(model::PipeLayout[p].PipeName.view()), p);
    return byName;
}

// The header: with flow variation the step times (read with the system's
// decimal separator) compared with the project's step length, and at most one
// cell after them; without, at least the four leading cells. False after the
// message when the file is refused.
bool checkDosingHeader(const std::string& header, const std::string& path, base::MessageSink& sink) {
    const auto& r = ProjectSetupRecord;
    const std::vector<std::string> cells = splitCells(header);
    // Without flow variation the header needs only four cells, and extra cells are accepted.
    if (!r.FlowVariation) {
        if (cells.size() < 4) {
            sink.inform(dosingFormatMessage(path));
            return false;
        }
        return true;
    }
    // Header times use the system decimal separator, unlike data cells, which dosingValue reads
    // with a point.
    const char sep = base::decimalSeparator();
    const std::size_t steps = r.nSteps;
    std::vector<double> times(steps);
    for (std::size_t k = 0; k < steps; ++k)
        if (4 + k >= cells.size() || !parseHeaderTime(cells[4 + k], sep, times[k])) {
            sink.inform(std::string(kDosingStepTimeMessage));
            return false;
        }
    // Intervals are compared exactly with TimeStepHours; an unequal one only informs the user and
    // stops the check, and the file is still accepted.
    for (std::size_t k = 1; k < steps; ++k)
        if (times[k] - times[k - 1] != r.TimeStepHours) {
            sink.inform(std::string(kUnequalDosingIntervalsMessage) + base::formatFixed(r.TimeStepHours, 2, sep) +
                        " hour");
            break;
        }
    // One trailing cell after the times is allowed: with 24 steps a header of 29 cells passes and
    // one of 30 is refused.
    if (cells.size() > 4 + steps + 1) {
        sink.inform(dosingPatternMessage(path));
        return false;
    }
    return true;
}

} // namespace

std::string dosingPatternMessage(const std::string& path) {
    return "The dosing file " + path +
           " does not contain a full variation pattern. It must have the same length as the flow variation "
           "pattern. Loading aborted";
}

std::string noDosedPipeMessage(const std::string& path, std::size_t rows, std::string_view firstName) {
    return "The dosing file " + path + " gives no dose at any pipe of the network: none of its " +
           std::to_string(rows) + (rows == 1 ? " row names" : " rows names") + " a pipe of the network (the first "
           "names \"" + base::cp1252ToUtf8(firstName) + "\"). Is it the dosing file of this network? The dosing file "
           "was not converted and the project is as it was.";
}

std::string dosingFormatMessage(const std::string& path) {
    return "The dosing file " + path + " does not contain a correct data format. Loading aborted";
}

bool flowProportionalUnit(std::string_view unitCell) {
    const std::string unit = base::asciiLower(unitCell);
    return unit == "g/m3" || unit == "mole/m3" || unit == "mol/m3";
}

bool ReadDosingFile(base::MessageSink& sink) {
    const auto& r = ProjectSetupRecord;
    const std::string path = r.DosingFileName.utf8();
    InputTextReader file;
    file.open(path);
    const std::vector<std::string>& lines = file.lines;
    if (!checkDosingHeader(lines.empty() ? std::string() : lines[0], path, sink)) return false;

    // Memory is reset before any row is read, so a refusal further down leaves it changed;
    // ConvertDosingFile reads inside its transaction and stops before commit.
    for (model::PipeResultsType& p : model::PipeResults) p.DosingUpstream = false;
    model::DosingPoints.clear();
    const auto byName = pipesByName();
    const bool variation = r.FlowVariation;
    const std::size_t steps = r.nSteps;
    // dataRowCells is asked for this many cells and the loop reads indices up to cellCount - 1:
    // name, chemical, unit, average, then one amount per step.
    const std::size_t cellCount = variation ? 4 + steps : 4;
    // Every line after the header is a row, an empty one included; a file of
    // only a header has one empty row.
    const std::size_t rows = std::max<std::size_t>(lines.size(), 2);
    std::size_t notInNetwork = 0;
    std::string firstName;
    for (std::size_t li = 1; li < rows; ++li) {
        const std::vector<std::string> cells = dataRowCells(li < lines.size() ? lines[li] : std::string(), cellCount);
        double average = 0;
        std::vector<double> amounts(steps, 0.0);
        // The first cell that is no number (or one out of range), for the message.
        std::string fault;
        // Numbers are checked before the name is looked up, so a bad number in a row naming an
        // unknown pipe still refuses the whole file; the step loop stops at the first fault.
        if (!dosingValue(cells[3], average))
            fault = "the average \"" + cells[3] + "\" " + std::string(refusedNumberWords(cells[3]));
        if (variation)
            for (std::size_t k = 0; k < steps && fault.empty(); ++k)
                if (!dosingValue(cells[4 + k], amounts[k]))
                    fault = "the amount of step " + std::to_string(k + 1) + " \"" + cells[4 + k] + "\" " +
                            std::string(refusedNumberWords(cells[4 + k]));
        // Without variation the average is the amount of step 0 and any further steps stay zero.
        if (!variation && !amounts.empty()) amounts[0] = average;
        if (!fault.empty()) {
            // A row blank on disk, or past the end of lines, is reported as empty instead of with
            // the refused cell.
            const bool empty = li >= lines.size() || lines[li].empty();
            sink.inform(std::string(kInvalidDosingDataMessage) + "\n\n" + path + ", line " + std::to_string(li + 1) +
                        (empty ? " is empty" : ": " + fault));
            return false;
        }

        const std::string& name = cells[0];
        // Only the first data row's name is kept, whether or not it names a pipe, for
        // noDosedPipeMessage.
        if (li == 1) firstName = name;
        // A name the code page cannot hold names no pipe of the network.
        if (const auto lost = file.lostNameRefusal(li, 0, "dosing")) {
            ++notInNetwork;
            appendUtf8LogLine(model::flowInfo(), *lost);
            continue;
        }
        // Lookup is by folded name, so the dosing file may differ from the network in letter case.
        const auto found = byName.find(model::SortedNameList::foldCase(name));
        if (found == byName.end()) {
            ++notInNetwork;
            appendFlowInfo("The pipe " + name +
                           " is in the dosing file, but not in the network file. Dosing data is disregarded");
            continue;
        }
        const std::uint32_t pipe = found->second;
        // A pipe keeps one point: later rows for it add into the same series and mean, so two rows
        // for one chemical sum their amounts and averages.
        auto point = std::find_if(model::DosingPoints.begin(), model::DosingPoints.end(),
                                  [&](const DosingType& p) { return p.n == pipe; });
        if (point == model::DosingPoints.end()) {
            // The unit of a pipe's first row decides whether its point is flow-proportional.
            model::DosingPoints.push_back(newPoint(pipe, flowProportionalUnit(cells[2]), steps));
            point = model::DosingPoints.end() - 1;
            // DosingUpstream is set once, when the pipe's point is created, and only for an index
            // PipeResults holds.
            if (pipe < model::PipeResults.size()) model::PipeResults[pipe].DosingUpstream = true;
        }
        const Chemical* chemical = chemicalOf(base::asciiLower(cells[1]));
        // An unknown chemical keyword skips the row without a message, but the point created above
        // stays, with its series at zero.
        if (!chemical) continue;
        // A flow-proportional base dose is held in moles per litre.
        const double scale = chemical->base && point->FlowProp ? 1.0 / 1000.0 : 1.0;
        // With scale 1/1000 a flow-proportional base amount of 5 is stored as 0.005; every other
        // row is stored as given.
        std::vector<double>& series = (*point).*(chemical->series);
        for (std::size_t k = 0; k < steps; ++k) series[k] += amounts[k] * scale;
        (*point).*(chemical->mean) += average * scale;
    }
    file.close();
    // A file none of whose rows names a pipe of the network doses nothing:
    // refused rather than converted to an empty plan.
    if (model::DosingPoints.empty() && notInNetwork > 0) {
        sink.inform(noDosedPipeMessage(path, notInNetwork, firstName));
        return false;
    }
    // A file that named at least one network pipe is accepted even when other rows were
    // disregarded.
    return true;
}

void WriteDefaultDosingFile(ConversionTransaction& tx) {
    auto& r = ProjectSetupRecord;
    // DosingUpstream is cleared first and set again only after the plan is staged, for the points
    // that remain.
    for (model::PipeResultsType& p : model::PipeResults) p.DosingUpstream = false;
    // A stored plan name is kept only when its file exists; otherwise the default built from the
    // network file and project is stored.
    if (r.DosingPlanFile.empty() || !base::fileExists(r.DosingPlanFile.utf8()))
        storeName(r.DosingPlanFile, defaultDosingPlanName(r.NetworkFileName.utf8(), currentProjectFile()));
    const std::string plan = r.DosingPlanFile.utf8();

    // A plan the loader would refuse is not written.
    for (DosingType& p : model::DosingPoints) {
        // Checked against both nPipes and the layout size because the index is used for PipeLayout
        // below.
        if (p.n >= r.nPipes || p.n >= model::PipeLayout.size())
            throw base::FileError(plan, "a dosing point names the pipe index " + std::to_string(p.n) +
                                            ", which is not a pipe of the network");
        // Every series and its mean must be finite; the first that is not throws FileError, which
        // the callers catch before commit.
        model::forEachDosingSeries(p, [&](const std::vector<double>& series, double mean) {
            const bool finite = std::isfinite(mean) && std::all_of(series.begin(), series.end(),
                                                                   [](double v) { return std::isfinite(v); });
            if (!finite)
                throw base::FileError(plan, "the dosing point of the pipe " +
                                                model::PipeLayout[p.n].PipeName.utf8() +
                                                " holds an amount that is no finite number");
        });
    }
    tx.stage(plan, dosingPlanText(model::DosingPoints, r.nSteps));
    for (const DosingType& p : model::DosingPoints)
        if (p.n < model::PipeResults.size()) model::PipeResults[p.n].DosingUpstream = true;
    // The network records are restaged from the first nPipes entries of PipeLayout whenever the
    // project names a record file.
    if (!r.NetworkRecordFile.empty())
        tx.stageRecords(r.NetworkRecordFile.utf8(), firstRecords(model::PipeLayout, r.nPipes));
}

bool WriteDefaultDosingFile(base::MessageSink& sink) {
    const std::string projectFile = currentProjectFile();
    // Without an open project nothing is written and no message is shown.
    if (projectFile.empty()) return false;
    std::vector<std::string> notDeleted;
    try {
        ConversionTransaction tx(projectFile, ConversionTransaction::Start::FromLiveModel, {}, kUntouchedByDosing);
        WriteDefaultDosingFile(tx);
        // The names commit returns are only warned about, after the transaction is done.
        notDeleted = tx.commit();
    } catch (const std::exception& e) {
        sink.error(std::string(e.what()) + "\n\nThe dosing plan was not written and the project is as it was.");
        return false;
    }
    if (!notDeleted.empty()) sink.warn(notDeletedMessage(notDeleted));
    return true;
}

ConversionResult ConvertDosingFile(BuilderUi& ui, bool reload, bool flowVariationChecked) {
    // A conversion already running makes this command do nothing.
    if (conversionRunning()) return ConversionResult::NotStarted;
    auto& r = ProjectSetupRecord;
    // withDosing is false: the current plan is not loaded, since ReadDosingFile replaces
    // DosingPoints.
    const NeededInputs needs{false, kNetworkBeforeDosingMessage, kFlowBeforeDosingMessage};
    if (const auto ended = loadNetworkAndFlow(ui, flowVariationChecked, needs))
        return *ended;
    const auto chosen = chooseInputFile(ui, reload, r.DosingFileName.utf8(), "Chemical dosing data (*.txt)|*.txt",
                                        "Convert a dosing file of text format to Corvane format (*.txt)|*.txt");
    if (!chosen) return ConversionResult::NotStarted;
    const std::string dosingFile = *chosen;
    const std::string projectFile = currentProjectFile();

    ConversionRunning running;
    BusyButton busy(ui, BuilderButton::ConvertDosing);
    std::vector<std::string> notDeleted;
    try {
        ConversionTransaction tx(projectFile, ConversionTransaction::Start::FromLiveModel, {}, kUntouchedByDosing);
        // The name is stored before reading because ReadDosingFile takes its path from
        // DosingFileName.
        storeName(r.DosingFileName, dosingFile);
        // This proposal is kept by WriteDefaultDosingFile only when that file already exists.
        storeName(r.DosingPlanFile, dosingPlanProposal(dosingFile, r.NetworkFileName.utf8(), projectFile));
        const std::uint32_t infoBefore = model::FlowInfoCount;
        const std::uint32_t problemsBefore = model::FlowProblemCount;
        // ReadDosingFile has shown its message already, so ConversionStopped ends the command as
        // Failed without a second one.
        if (!ReadDosingFile(ui)) throw ConversionStopped{};
        WriteDefaultDosingFile(tx);
        // Only the lines of this conversion go into the logs: the earlier
        // lines of the lists are there already.
        stageAppendedLog(tx, r.FlowInfoLogFile.utf8(), model::FlowInfoLog, model::FlowInfoCount, infoBefore);
        stageAppendedLog(tx, r.FlowProblemLogFile.utf8(), model::FlowProblemLog, model::FlowProblemCount,
                         problemsBefore);
        notDeleted = tx.commit();
    } catch (const ConversionStopped&) {
        return ConversionResult::Failed;
    } catch (const std::exception& e) {
        ui.error(notConvertedMessage(e, "dosing file"));
        return ConversionResult::Failed;
    }
    if (!notDeleted.empty()) ui.warn(notDeletedMessage(notDeleted));
    // Negative amounts are dosed as given; the user is told where they are.
    if (const std::string negative = negativeDosesMessage(base::decimalSeparator()); !negative.empty())
        ui.warn(negative);
    return ConversionResult::Converted;
}

ConversionResult ClearAllDosing(BuilderUi& ui) {
    if (conversionRunning()) return ConversionResult::NotStarted;
    const std::string projectFile = currentProjectFile();
    if (projectFile.empty()) return ConversionResult::NotStarted;
    // A missing network does not stop the clearing: the names and in-memory dosing are still
    // cleared, and no record file is staged.
    const Needed network = ensureNetworkLoaded(ui, false);
    if (network == Needed::Failed) return ConversionResult::Failed;
    // The flow is loaded only when a network is in memory, and a missing flow is accepted.
    if (network == Needed::Loaded && ensureFlowLoaded(ui) == Needed::Failed) return ConversionResult::Failed;

    ConversionRunning running;
    std::vector<std::string> notDeleted;
    try {
        ConversionTransaction tx(projectFile, ConversionTransaction::Start::FromLiveModel, {}, kUntouchedByDosing);
        auto& r = ProjectSetupRecord;
        // Points stay in DosingPoints with zeroed series rather than being removed.
        for (DosingType& p : model::DosingPoints)
            model::forEachDosingSeries(p, [](std::vector<double>& series, double) { std::fill(series.begin(), series.end(), 0.0); });
        for (model::PipeResultsType& p : model::PipeResults) {
            p.DosingUpstream = false;
            // All ten dosed sums of every pipe result are reset along with DosingUpstream.
            p.SumDosedFeII = p.SumDosedFeIII = p.SumDosedNO3 = p.SumDosedO2 = p.SumDosedH2O2 = 0;
            p.SumDosedOCl = p.SumDosedMgOH2 = p.SumDosedBase = p.SumDosedTracerW = p.SumDosedTracerG = 0;
        }
        // The plan goes with the name: once the project names no plan, no run
        // can load one, even when the file cannot be deleted.
        r.DosingPlanFile.assign("");
        r.DosingFileName.assign("");
        if (network == Needed::Loaded && !r.NetworkRecordFile.empty())
            tx.stageRecords(r.NetworkRecordFile.utf8(), firstRecords(model::PipeLayout, r.nPipes));
        notDeleted = tx.commit();
    } catch (const std::exception& e) {
        ui.error(std::string(e.what()) + "\n\nThe dosing was not cleared and the project is as it was.");
        return ConversionResult::Failed;
    }
    if (!notDeleted.empty()) ui.warn(notDeletedMessage(notDeleted));
    return ConversionResult::Converted;
}

} // namespace corvane::project
