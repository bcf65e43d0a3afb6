#include "project/NetworkConversion.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "engine/hydraulics/OrderPipes.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "project/ConversionTransaction.h"
#include "project/CustomSections.h"
#include "project/DoseCalRows.h"
#include "project/DropsAndDividers.h"
#include "project/FullFlowCapacity.h"
#include "project/InputText.h"
#include "project/LinkReader.h"
#include "project/NetworkCheck.h"
#include "project/NodeTable.h"
#include "project/OwnFiles.h"
#include "project/PipeMaterials.h"
#include "project/ProjectFiles.h"

namespace corvane::project {


namespace {

using model::ParSetRecord;
using model::ProjectSetupRecord;

struct UiBeeper : Beeper {
    explicit UiBeeper(BuilderUi& ui) : m_ui(ui) {}
    void beep() override { m_ui.beep(); }
    BuilderUi& m_ui;
};

// Reads, checks and completes the link data (LoadNetworkFile).
void LoadNetworkFile(BuilderUi& ui, ProgressDisplay& progress) {
    progress.step("Processing: Loading network data");
    ReadLinkFile(ui);
    if (LinkFileFailed) throw ConversionStopped{};
    progress.step("Processing: Converting and checking data");
    UiBeeper beeper(ui);
    CheckNetwork(beeper);
    if (const std::string refusal = negativeBottomWidthMessage(); !refusal.empty()) {
        ui.error(refusal + "\n\nThe network was not converted and the project is as it was.");
        throw ConversionStopped{};
    }
    FindFlowDividers();
    ui.setMainProgressText("");
}

// A pipe that needs a custom section but was left without a table would make
// every loader refuse the converted network: the conversion stops on it.
void refusePipeWithoutSection(BuilderUi& ui) {
    const std::size_t pipes = std::min<std::size_t>(ProjectSetupRecord.nPipes, model::PipeLayout.size());
    const std::span<const model::PipeLayoutType> layout(model::PipeLayout.data(), pipes);
    const std::size_t unnamed = firstPipeWithoutSection(layout, model::PipeShapes.size());
    if (unnamed == pipes) return;
    const model::PipeLayoutType& p = layout[unnamed];
    ui.error("The link " + p.PipeName.utf8() + " of the shape " + p.PipeShape.utf8() +
             " has no cross-section table. The network was not converted and the project is as it was.");
    throw ConversionStopped{};
}

// Every record file, log and calibration file of the converted network, with
// its name stored in the project record; the commit writes the project file.
void stageNetworkFiles(ConversionTransaction& files) {
    auto& r = ProjectSetupRecord;
    const std::size_t pipes = r.nPipes;
    files.stageRecords(r.NodeFixedRecordFile.utf8(), firstRecords(model::NodeFixed, r.nNodes));
    files.stageRecords(r.ShapeRecordFile.utf8(), firstRecords(model::PipeShapes, r.nShapes));
    files.stageRecords(r.MaterialRecordFile.utf8(), std::span<const model::PipeMaterialTypes>(model::PipeMaterials));
    // Not into a file outside the folder that was left as it is (see
    // parameterFileRefusal): the parameters then stand in memory alone.
    if (!r.ParFileName.empty() && parameterFileRefusal(r.ParFileName.utf8()).empty())
        files.stageRecords(r.ParFileName.utf8(), std::span<const model::ParSetRecordT>(&ParSetRecord, 1));
    files.stageRecords(r.NetworkRecordFile.utf8(), firstRecords(model::PipeLayout, pipes));
    files.stageRecords(r.CalcOrderFile.utf8(), firstRecords(model::CalcOrder, pipes));
    files.stage(r.CheckCodeFile.utf8(), checkCodeFileBytes());
    files.stage(r.NetworkInfoLogFile.utf8(), networkInfoLogText());
    files.stage(r.NetworkProblemLogFile.utf8(), networkProblemLogText());
    files.stageRecords(r.DoseCalFile.utf8(), std::span<const DoseCalRow>(DoseCalRows));
    files.stage(r.FvarPlotPointFile.utf8(), {});
    files.stage(r.StoPlotPointFile.utf8(), {});
}

// What a new network keeps of the model before it: the parameters' working
// values and the run counters, the tracers, the calibration targets and the
// calibration's choices. The arrays of the earlier network, its flows and
// its results (the targets' pipes among them) are gone.
void keepFromEarlierModel(const model::ModelData& before) {
    model::ModelData& m = model::liveModel();
    m.Tracers = before.Tracers;
    m.CalTargets = before.CalTargets;
    m.CalTargetCount = before.CalTargetCount;
    m.AutoCalWhatToCal = before.AutoCalWhatToCal;
    m.AutoCalWhatToTarget = before.AutoCalWhatToTarget;
    m.AutoCalFittingMethod = before.AutoCalFittingMethod;
    m.AutoCalExponent = before.AutoCalExponent;
    m.AutoCalRunOnce = before.AutoCalRunOnce;
    m.RunCount = before.RunCount;
    m.ValueDrawn = before.ValueDrawn;
    m.FlowFactor = before.FlowFactor;
    m.CODFactor = before.CODFactor;
    m.pHFactor = before.pHFactor;
    m.DxDefault = before.DxDefault;
}

// A project whose parameter file another project file claims (the project
// file was copied, and shares its original's) is given its own by the
// conversion: the naming rule's name beside the project file, holding the
// parameters it has now. Returns the message that says so; empty when the
// parameter file was the project's own. Throws base::FileError when that
// name is claimed in its turn by yet another project file.
std::string parameterFileOfItsOwn(const model::ProjectSetupRecordT& before, const std::string& projectFile) {
    auto& r = ProjectSetupRecord;
    const std::string par = r.ParFileName.utf8();
    if (par.empty()) return {};
    const std::string claimant = parameterFileClaimant(par, projectFile, before);
    if (claimant.empty()) return {};
    const std::string own = base::withExtension(projectFile, ".par");
    const std::string real = realProjectPath(projectFile);
    if (const std::string other = OtherProjectFiles(real).claimantOf(own, {folderOfPath(real), folderOfPath(own)});
        !other.empty())
        throw base::FileError(own, "the project's parameter file " + par + " is another project's (the project file " +
                                       claimant + " claims it), and the parameter file of the project's name is "
                                       "claimed by the project file " + other +
                                       " in its turn; nothing was written. Give this project file another name, then "
                                       "convert the network text file again.");
    storeName(r.ParFileName, own);
    return "The parameter file " + par + " is another project's (the project file " + claimant +
           " claims it) and was left as it is: the project now has a parameter file of its own, " + own +
           ", holding the parameters it had.";
}

void nameNetworkFiles(const std::string& linkFile, const std::string& projectFile) {
    auto& r = ProjectSetupRecord;
    const auto name = [&](base::ShortStr<255>& field, std::string_view ext) {
        storeName(field, recordFileName(linkFile, projectFile, ext));
    };
    name(r.NodeFixedRecordFile, ".nof");
    name(r.ShapeRecordFile, ".nsh");
    name(r.NetworkRecordFile, ".net");
    name(r.SedShapeRecordFile, ".ssh");
    name(r.MaterialRecordFile, ".pma");
    name(r.CalcOrderFile, ".ord");
    name(r.CheckCodeFile, ".prb");
    name(r.NetworkInfoLogFile, ".pn1");
    name(r.NetworkProblemLogFile, ".pn2");
    storeName(r.AutoCalFile, networkFolderFileName(linkFile, projectFile, kAutoCalibrationSuffix));
    storeName(r.DoseCalFile, networkFolderFileName(linkFile, projectFile, kAutoDoseCalSuffix));
    name(r.FvarPlotPointFile, ".plv");
    name(r.StoPlotPointFile, ".pls");
}

} // namespace

std::string networkInfoLogText() { return messageListText(model::NetworkInfoLog, model::NetworkInfoCount); }

std::string networkProblemLogText() {
    return messageListText(model::NetworkProblemLog, model::NetworkProblemCount) +
           messageListText(model::CircularFlowMessages, model::CircularFlowCount);
}

ConversionResult ConvertLinkFile(BuilderUi& ui, bool reload) {
    if (conversionRunning()) return ConversionResult::NotStarted;
    const std::string projectFile = currentProjectFile();
    if (projectFile.empty() || !base::fileExists(projectFile)) {
        ui.inform(std::string(kCreateProjectFirstMessage));
        return ConversionResult::NotStarted;
    }
    std::string linkFile = ProjectSetupRecord.NetworkFileName.utf8();
    if (!reload) {
        FileDialogRequest request;
        request.filter = "Convert link file (*.txt)|*.txt";
        request.title = "Convert a link file of text format to Corvane format";
        request.folder = folderOfPath(linkFile);
        request.fileName = linkFile;
        request.mustExist = true;
        const auto chosen = ui.chooseFileToOpen(request);
        if (!chosen) return ConversionResult::NotStarted;
        linkFile = *chosen;
    }

    ConversionRunning running;
    ProgressDisplay progress(ui, BuilderButton::ConvertLink);
    std::vector<std::string> notDeleted;
    std::string ownParameters;
    try {
        // The new network is built from empty arrays; the earlier one stays set
        // aside until the new files are in place.
        ConversionTransaction tx(projectFile, ConversionTransaction::Start::FromEmptyModel);
        keepFromEarlierModel(tx.before());
        // A fresh project record that keeps only the parameter file.
        model::ResetProjectRecord(false);
        ownParameters = parameterFileOfItsOwn(tx.before().ProjectSetupRecord, projectFile);
        storeName(ProjectSetupRecord.NetworkFileName, linkFile);
        ui.setBusyCursor(true);
        ui.processPendingEvents();

        LoadNetworkFile(ui, progress);
        progress.step("Processing: Populating nodes");
        BuildNodeTable();
        if (ProjectSetupRecord.nPipes == 0) {
            ui.warn(std::string(kNoPipesMessage));
            throw ConversionStopped{};
        }

        progress.step("Processing: Running initial hydraulics");
        ReadPipeShapes();
        refusePipeWithoutSection(ui);
        CalcFullFlowCapacity();
        CalcDropsAndAngles();
        FillDefaultPipeMaterials();
        nameNetworkFiles(linkFile, projectFile);

        progress.step("Processing: Determining calculation order");
        engine::OrderPipes();

        progress.step("Writing data to files");
        ResetDoseCalRows();
        stageNetworkFiles(tx);
        // The converted network is in memory but not loaded from its files,
        // and no flows go with it.
        model::NetworkLoaded = false;
        model::FlowLoaded = false;
        notDeleted = tx.commit();
    } catch (const ConversionStopped&) {
        ui.setBusyCursor(false);
        return ConversionResult::Failed;
    } catch (const std::exception& e) {
        ui.setBusyCursor(false);
        ui.error(std::string(e.what()) + "\n\nThe network was not converted and the project is as it was.");
        return ConversionResult::Failed;
    }
    if (!notDeleted.empty()) ui.warn(notDeletedMessage(notDeleted));
    if (!ownParameters.empty()) ui.inform(ownParameters);

    // The earlier conversions are gone with their logs; the new problem log
    // shows red when it holds anything.
    for (BuilderButton b : {BuilderButton::InfoLogNetwork, BuilderButton::ProblemLogNetwork,
                            BuilderButton::InfoLogFlow, BuilderButton::ProblemLogFlow})
        ui.setButtonFontColour(b, FontColour::WindowText);
    if (model::NetworkProblemCount > 0 || model::CircularFlowCount > 0)
        ui.setButtonFontColour(BuilderButton::ProblemLogNetwork, FontColour::Red);
    ui.setBusyCursor(false);

    const NetworkMeans means =
        networkMeans(std::span<const model::PipeLayoutType>(model::PipeLayout.data(),
                                                            std::min<std::size_t>(ProjectSetupRecord.nPipes,
                                                                                  model::PipeLayout.size())));
    for (const PlausibilityMessage& m : plausibilityMessages(means, base::decimalSeparator(), thousandsSeparator()))
        ui.message(m.kind, m.text, base::kMbOk);

    ui.processPendingEvents();
    MapRescaleNeeded = true;
    progress.finish("Processing: Finished loading network");
    return ConversionResult::Converted;
}

// ---- Plausibility ----------------------------------------------------------------

NetworkMeans networkMeans(std::span<const model::PipeLayoutType> pipes) {
    NetworkMeans m;
    double slopeSum = 0;
    double roughnessSum = 0;
    for (const model::PipeLayoutType& p : pipes) {
        if (p.PipeType == "G") {
            m.gravityLength += p.Length;
            slopeSum += p.Slope * p.Length;
        }
        m.length += p.Length;
        roughnessSum += p.k_wet * p.Length;
    }
    if (m.gravityLength > 0) m.meanSlope = slopeSum / m.gravityLength;
    if (m.length > 0) m.meanRoughness = roughnessSum / m.length;
    return m;
}

std::vector<PlausibilityMessage> plausibilityMessages(const NetworkMeans& means, char sep, char thousands) {
    std::vector<PlausibilityMessage> out;
    if (!(means.gravityLength > 0))
        out.push_back({base::MsgKind::Warning,
                       "The total length of gravity pipes in the network is zero. Is this correct or are there "
                       "errors in the datafile?"});
    if (!(means.length > 0))
        out.push_back({base::MsgKind::Warning,
                       "The total length of pipes in the network is zero. This cannot be correct and there hence "
                       "must be errors in the datafile?"});
    if (means.meanSlope < 0.0005 || means.meanSlope > 0.1)
        out.push_back({base::MsgKind::Information,
                       "The average slope per pipe is " + formatThousands(means.meanSlope, 6, sep, thousands) +
                           " meter per meter. Is this correct or have the units in the datafile been interpretated "
                           "wrongly?"});
    if (means.meanRoughness < 0.0005 || means.meanRoughness > 0.05)
        out.push_back({base::MsgKind::Information,
                       "The average roughness per pipe is " +
                           formatThousands(means.meanRoughness * 1000, 3, sep, thousands) +
                           " mm of sand roughness. Is this correct or have the units in the datafile been "
                           "interpretated wrongly?"});
    return out;
}

std::string formatThousands(double value, int decimals, char sep, char thousands) {
    std::string text = base::formatFixed(std::fabs(value), decimals, sep);
    const std::size_t point = text.find(sep);
    const std::size_t intEnd = point == std::string::npos ? text.size() : point;
    std::string grouped;
    for (std::size_t k = 0; k < intEnd; ++k) {
        if (k > 0 && (intEnd - k) % 3 == 0) grouped += thousands;
        grouped += text[k];
    }
    grouped += text.substr(intEnd);
    // A value that rounds to zero is written without a sign.
    const bool negative =
        value < 0 && grouped.find_first_not_of(std::string("0") + sep + thousands) != std::string::npos;
    return negative ? "-" + grouped : grouped;
}

char thousandsSeparator() { return base::decimalSeparator() == ',' ? '.' : ','; }

} // namespace corvane::project
