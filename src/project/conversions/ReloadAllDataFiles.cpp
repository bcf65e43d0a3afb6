#include "project/conversions/ReloadAllDataFiles.h"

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

} // namespace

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
