#include "project/conversions/ReloadAllDataFiles.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

#include "base/FileIO.h"
#include "model/Globals.h"
#include "model/ProjectSetupRecord.h"
#include "project/NetworkConversion.h"
#include "project/ProjectFiles.h"
#include "project/ProjectSnapshot.h"
#include "project/conversions/AirFlowConversion.h"
#include "project/conversions/CalloutConversion.h"
#include "project/conversions/DosingConversion.h"
#include "project/conversions/FlowConversion.h"
#include "project/conversions/MatterConversion.h"
#include "project/conversions/NodeConversion.h"
#include "project/conversions/RestrictionConversion.h"
#include "project/conversions/SedimentConversion.h"

namespace corvane::project {

namespace {

using model::ProjectSetupRecord;
using Field = base::ShortStr<255> model::ProjectSetupRecordT::*;

struct Step {
    ReloadStep step;
    Field textFile;
    std::string_view name;
};

constexpr std::array<Step, kReloadStepCount> kSteps = {{
    {ReloadStep::Network, &model::ProjectSetupRecordT::NetworkFileName, "network"},
    {ReloadStep::Flow, &model::ProjectSetupRecordT::FlowFileName, "flow"},
    {ReloadStep::Restrictions, &model::ProjectSetupRecordT::RestrictionFileName, "restrictions"},
    {ReloadStep::Matter, &model::ProjectSetupRecordT::MatterFileName, "matter"},
    {ReloadStep::AirFlow, &model::ProjectSetupRecordT::AirFlowFileName, "air flow"},
    {ReloadStep::Dosing, &model::ProjectSetupRecordT::DosingFileName, "dosing"},
    {ReloadStep::Sediment, &model::ProjectSetupRecordT::SedimentFileName, "sediment"},
    {ReloadStep::Nodes, &model::ProjectSetupRecordT::NodeFileName, "node"},
    {ReloadStep::XYCallouts, &model::ProjectSetupRecordT::XYCalloutFileName, "x,y callout"},
    {ReloadStep::NodeCallouts, &model::ProjectSetupRecordT::NodeCalloutFileName, "node callout"},
    {ReloadStep::GasEqCallouts, &model::ProjectSetupRecordT::GasEqCalloutFileName, "gas equilibrium callout"},
}};

// The conversion of a step on the stored file. `box` is "Run flow
// variations" as the conversions before left it.
ConversionResult runStep(BuilderUi& ui, ReloadStep step, bool& box) {
    const auto settleBox = [&](ConversionResult result) {
        // These conversions set a box that differs from the project back.
        box = ProjectSetupRecord.FlowVariation;
        return result;
    };
    switch (step) {
    case ReloadStep::Network: return ConvertLinkFile(ui, true);
    case ReloadStep::Flow: return ConvertFlowFile(ui, true, box);
    case ReloadStep::Restrictions: return settleBox(ConvertRestrictionFile(ui, true, box));
    case ReloadStep::Matter: return settleBox(ConvertMatterFile(ui, true, box));
    case ReloadStep::AirFlow: return settleBox(ConvertGasFlowFile(ui, true, box));
    case ReloadStep::Dosing: return settleBox(ConvertDosingFile(ui, true, box));
    case ReloadStep::Sediment: return ConvertSedimentFile(ui, true);
    case ReloadStep::Nodes: return ConvertNodeFile(ui, true);
    case ReloadStep::XYCallouts: return ConvertCalloutFile(ui, CalloutKind::XY, true);
    case ReloadStep::NodeCallouts: return ConvertCalloutFile(ui, CalloutKind::Node, true);
    case ReloadStep::GasEqCallouts: return ConvertCalloutFile(ui, CalloutKind::GasEq, true);
    }
    return ConversionResult::NotStarted;
}

bool fileNamed(const base::ShortStr<255>& name) { return !name.empty() && base::fileExists(name.utf8()); }

constexpr std::string_view kNotReloaded = "The data files were not reloaded and the project is as it was.";

// Puts the project back and reports what could not be put back.
void putBack(ProjectSnapshot& snapshot, BuilderUi& ui) {
    const std::vector<std::string> failed = snapshot.restore();
    ui.flowVariationLoaded(ProjectSetupRecord.FlowVariation);
    if (failed.empty()) return;
    std::string text = "These files could not be put back as they were before the reload:";
    for (const std::string& f : failed) text += "\n" + f;
    ui.warn(text);
}

// What a conversion of the reload drops of the conversions after it: the
// network conversion every converted input, the flow conversion those that
// depend on the time axis (which its reset empties).
bool drops(ReloadStep earlier, ReloadStep later) {
    if (earlier == ReloadStep::Network) return later != ReloadStep::Network;
    if (earlier != ReloadStep::Flow) return false;
    switch (later) {
    case ReloadStep::Restrictions:
    case ReloadStep::Matter:
    case ReloadStep::AirFlow:
    case ReloadStep::Dosing:
    case ReloadStep::Nodes: return true;
    default: return false;
    }
}

// The inputs the record names whose text files are gone while a conversion
// that runs before them would drop what was converted from them: the reload
// would end with less than the project holds. Each with its file's name.
std::vector<std::pair<ReloadStep, std::string>> inputsThatWouldBeLost(const model::ProjectSetupRecordT& r) {
    std::vector<std::pair<ReloadStep, std::string>> lost;
    std::vector<ReloadStep> running;
    for (const Step& s : kSteps) {
        const base::ShortStr<255>& name = r.*s.textFile;
        if (fileNamed(name)) {
            running.push_back(s.step);
            continue;
        }
        if (name.empty()) continue;
        if (std::any_of(running.begin(), running.end(), [&](ReloadStep e) { return drops(e, s.step); }))
            lost.emplace_back(s.step, name.utf8());
    }
    return lost;
}

} // namespace

std::string reloadMissingInputsMessage(const std::vector<std::pair<ReloadStep, std::string>>& missing) {
    std::string text = "Reload all data files was not started: these input files of the project do not exist, "
                       "and converting the files before them again would drop what was converted from them:";
    for (const auto& [step, file] : missing) text += "\n" + std::string(reloadStepName(step)) + " file: " + file;
    return text + "\nRestore them, or convert the inputs one by one. The project is as it was.";
}

std::string_view reloadStepName(ReloadStep step) {
    for (const Step& s : kSteps)
        if (s.step == step) return s.name;
    return {};
}

std::string reloadStoppedMessage(ReloadStep step) {
    return "Reload all data files stopped at the " + std::string(reloadStepName(step)) +
           " file. The project is as it was before the reload.";
}

ReloadOutcome ReloadAllDataFiles(BuilderUi& ui, bool flowVariationChecked) {
    ReloadOutcome outcome;
    const std::string projectFile = currentProjectFile();
    if (conversionRunning() || projectFile.empty()) return outcome;

    // All conversions or none: an input that could not be converted again
    // must not lose what was converted from it.
    if (const auto missing = inputsThatWouldBeLost(ProjectSetupRecord); !missing.empty()) {
        ui.error(reloadMissingInputsMessage(missing));
        outcome.result = ConversionResult::Failed;
        outcome.failed = missing.front().first;
        return outcome;
    }

    std::optional<ProjectSnapshot> snapshot;
    try {
        snapshot.emplace(projectFile);
    } catch (const std::exception& e) {
        ui.error(std::string(e.what()) + "\n\n" + std::string(kNotReloaded));
        outcome.result = ConversionResult::Failed;
        return outcome;
    }

    auto& r = ProjectSetupRecord;
    const model::ProjectSetupRecordT copy = r;
    bool box = flowVariationChecked;
    for (const Step& s : kSteps) {
        // The network conversion converts the name as the record holds it;
        // every later input gets its name back from the copy.
        if (s.step != ReloadStep::Network) r.*s.textFile = copy.*s.textFile;
        if (!fileNamed(r.*s.textFile)) continue;
        const ConversionResult result = runStep(ui, s.step, box);
        if (result == ConversionResult::Failed) {
            putBack(*snapshot, ui);
            ui.inform(reloadStoppedMessage(s.step));
            outcome.result = ConversionResult::Failed;
            outcome.failed = s.step;
            return outcome;
        }
        if (result == ConversionResult::Converted) outcome.converted.push_back(s.step);
    }

    try {
        writeProjectFile();
    } catch (const std::exception& e) {
        putBack(*snapshot, ui);
        ui.error(std::string(e.what()) + "\n\n" + std::string(kNotReloaded));
        outcome.result = ConversionResult::Failed;
        return outcome;
    }
    snapshot->keep();
    outcome.result = ConversionResult::Converted;
    return outcome;
}

} // namespace corvane::project
