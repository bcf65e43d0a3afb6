#include "project/MainCommands.h"

#include <span>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Paths.h"
#include "base/RecordFile.h"
#include "engine/hydraulics/HydraulicsCache.h"
#include "model/Globals.h"
#include "project/ConversionTransaction.h"
#include "project/EditedNetwork.h"
#include "project/OwnFiles.h"
#include "project/ProjectFiles.h"
#include "project/StagedFiles.h"
#include "project/StartupRestore.h"
#include "project/conversions/StartStateFile.h"

namespace corvane::project {

using base::withExtension;

CacheSaveResult saveHydraulicCalculation(const std::string& chosen,
                                         const std::function<void(const std::string&)>& beforeRename) {
    const auto& r = model::ProjectSetupRecord;
    const std::string water = withExtension(chosen, ".wHy");
    const std::string ownWater = r.WaterHydFile.utf8();
    // A project that was never run names no cache: say so rather than fail
    // on a file without a name.
    if (ownWater.empty() || r.GasHydFile.empty())
        throw base::FileError(currentProjectFile(), kNoHydraulicsToSaveReason);
    if (water == ownWater) return CacheSaveResult::SameAsProject;
    const std::string ownFingerprint = engine::hydraulicsFingerprintPath(ownWater);
    const std::string fingerprint = engine::hydraulicsFingerprintPath(water);
    // The copies never replace a file of the project (its own cache by
    // another spelling, a converted file of the same name).
    for (const std::string& name : {water, withExtension(chosen, ".gHy"), fingerprint}) checkNotOwnFile(name);

    StagedFiles files;
    files.beforeRename = beforeRename;
    // The names the user chose: a link there is the user's, and followed.
    files.stageCopy(ownWater, water, base::LinkAtName::Follow);
    files.stageCopy(r.GasHydFile.utf8(), withExtension(chosen, ".gHy"), base::LinkAtName::Follow);
    const bool hasFingerprint = base::fileExists(ownFingerprint);
    if (hasFingerprint) {
        files.stageCopy(ownFingerprint, fingerprint, base::LinkAtName::Follow);
    } else if (base::fileExists(fingerprint) && !base::deleteFile(fingerprint)) {
        // An earlier save's fingerprint would make the new pair look usable.
        throw base::FileError(fingerprint, "cannot be removed before the hydraulic calculation is saved");
    }
    files.putInPlace(currentProjectFile());
    return CacheSaveResult::Saved;
}

engine::CacheOrigin hydraulicsCacheOrigin() {
    const std::string project = currentProjectFile();
    const std::string water = model::ProjectSetupRecord.WaterHydFile.utf8();
    if (project.empty() || water.empty()) return engine::CacheOrigin::Own;
    // The project's own cache by whatever path it is named (a folder reached
    // through a link): compared as the file system reaches it, not by spelling.
    const std::string real = realProjectPath(project);
    const std::string own = hydraulicsCacheFileName(real, kWaterHydraulicsSuffix);
    if (water == own || sameFile(water, own) ||
        water == hydraulicsCacheFileName(project, kWaterHydraulicsSuffix))
        return engine::CacheOrigin::Own;
    // The cache of a name the project file had earlier, beside it, that no
    // other project file claims, is the project's own too (a renamed
    // project): its fingerprint and version decide, and a cache computed
    // afresh goes under the present name.
    const std::string file = fileNameOfPath(water);
    if (base::sameFolder(folderOfPath(water), folderOfPath(real)) && file.size() > kWaterHydraulicsSuffix.size() &&
        file.compare(file.size() - kWaterHydraulicsSuffix.size(), kWaterHydraulicsSuffix.size(),
                     kWaterHydraulicsSuffix) == 0 &&
        OwnFiles(real, {model::ProjectSetupRecord}).has(water))
        return engine::CacheOrigin::Own;
    return engine::CacheOrigin::Loaded;
}

std::string loadHydraulicCalculation(const std::string& chosen, base::MessageSink& sink) {
    if (currentProjectFile().empty()) {
        sink.inform(kNoProjectForHydraulicsMessage);
        return {};
    }
    auto& r = model::ProjectSetupRecord;
    const std::string water = withExtension(chosen, ".wHy");
    const std::string gas = withExtension(chosen, ".gHy");
    // Only a pair that does not fit the network is refused (a run could not
    // read it safely): the user learns why, and which hydraulics the next run
    // takes instead. Any other pair is the project's from now on, whatever it
    // was computed for; the run says so.
    const engine::HydraulicsCacheState state = engine::checkHydraulicCalculationFits(water, gas);
    if (state != engine::HydraulicsCacheState::Usable) {
        // The pair the record names now, by the rule of its origin (the
        // parameter values are a run's to compare).
        const bool ownUsable = r.HydraulicsStamp != 0 && r.HydraulicsStamp == r.FlowFileAge &&
                               engine::checkHydraulicsCacheFiles(r.WaterHydFile.utf8(), r.GasHydFile.utf8(),
                                                                 hydraulicsCacheOrigin()) ==
                                   engine::HydraulicsCacheState::Usable;
        sink.error(std::string(kHydraulicsNotLoadedMessage) + " " + water + ": " +
                   std::string(engine::hydraulicsCacheStateText(state)) + ". " +
                   (ownUsable ? "The next run uses the hydraulic calculation " + r.WaterHydFile.utf8() + " as before."
                              : std::string("The next run computes the hydraulics afresh.")));
        return {};
    }
    const model::ProjectSetupRecordT before = r;
    storeName(r.WaterHydFile, water);
    storeName(r.GasHydFile, gas);
    r.HydraulicsStamp = r.FlowFileAge;
    try {
        writeProjectFile();
    } catch (const std::exception& e) {
        r = before;
        sink.error(e.what());
        return {};
    }
    return "Hydraulic file: " + baseNameWithoutExtension(r.WaterHydFile.utf8());
}

void saveModificationsBeforeRun(const std::function<void(const std::string&)>& beforeRename) {
    const std::string projectFile = currentProjectFile();
    if (projectFile.empty()) throw base::FileError(model::kGeneralFileName, "no project file is open");
    if (model::structureEdited()) throw base::FileError(projectFile, model::kStructureEditedMessage);
    const auto& record = model::ProjectSetupRecord;
    const std::string network = record.NetworkRecordFile.utf8();
    const std::string flow = record.FlowRecordFile.utf8();
    if (network.empty()) throw base::FileError(projectFile, "the project names no converted network file");
    if (flow.empty()) throw base::FileError(projectFile, "the project names no converted flow file");
    // The start states are saved over the converted flow file the project
    // has: a missing one is not made anew (as a loader would not read it),
    // so that no run goes on from start states nobody converted.
    if (!base::fileExists(flow))
        throw base::FileError(flow, "the project's converted flow file (FlowRecordFile) is missing; nothing was "
                                    "written. Convert the flow file again, then save the modifications.");
    // Only the project's own files are written: a record that names another
    // project's files is refused before anything is derived or written.
    checkOwnWrites({network, flow}, record, projectFile);
    const std::size_t pipes = record.nPipes;
    if (model::PipeLayout.size() < pipes)
        throw base::FileError(network, "only " + std::to_string(model::PipeLayout.size()) + " of the project's " +
                                           std::to_string(pipes) + " pipes are in memory");
    // An edited network is saved as its export would convert: with the
    // node places, dividers, drops, angles, check codes and calculation
    // order derived afresh from its pipes.
    const bool edited = model::EditState == model::NetworkEditState::Values;
    if (edited)
        if (auto refusal = rederiveEditedNetwork()) throw base::FileError(projectFile, *refusal);
    // Nothing but the project record changes in memory: the per-step arrays
    // are neither copied nor put back (the flow-state writer only sets each
    // written entry's own pipe and step numbers, which it holds already).
    ConversionTransaction tx(projectFile, ConversionTransaction::Start::FromLiveModel, {}, kEveryStepArray);
    tx.beforeRename = beforeRename;
    tx.stageRecords(network, firstRecords(model::PipeLayout, pipes));
    if (edited) stageDerivedNetworkFiles(tx);
    stageStartStateFile(tx, flow);
    model::ProjectSetupRecord.HydraulicsStamp = 0;
    tx.commit();
    // The files now hold the network in memory.
    if (edited) model::EditState = model::NetworkEditState::None;
}

} // namespace corvane::project
