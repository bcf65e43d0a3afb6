#include "project/ProjectFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/ParallelBlocks.h"
#include "base/TextLines.h"
#include "base/RecordFile.h"
#include "base/ThreadBudget.h"
#include "engine/hydraulics/OrderPipes.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "project/CommitJournal.h"
#include "project/ConversionTransaction.h"
#include "project/CustomSections.h"
#include "project/EditedNetwork.h"
#include "project/FullFlowCapacity.h"
#include "project/OwnFileNames.h"
#include "project/OwnFiles.h"
#include "project/ProjectDiskWatch.h"
#include "project/ProjectLock.h"
#include "project/QgisLayerNames.h"
#include "project/StartupRestore.h"

namespace corvane::project {

using model::ProjectSetupRecord;


// ---- Names ------------------------------------------------------------------

namespace {

std::string projectNameOf(std::string_view projectFile) { return baseNameWithoutExtension(std::string(projectFile)); }

} // namespace

std::string recordFileName(std::string_view baseTextFile, std::string_view projectFile, std::string_view ext) {
    return joinPath(folderOfPath(baseTextFile), projectNameOf(projectFile) + "_" +
                                                    changeFileExt(fileNameOfPath(baseTextFile), std::string(ext)));
}

std::string networkFolderFileName(std::string_view networkTextFile, std::string_view projectFile,
                                  std::string_view suffix) {
    return joinPath(folderOfPath(networkTextFile), projectNameOf(projectFile) + std::string(suffix));
}

std::string gasFlowFileName(std::string_view projectFile) {
    return joinPath(folderOfPath(projectFile), projectNameOf(projectFile) + "_" + std::string(kGasFlowName));
}

std::string hydraulicsCacheFileName(std::string_view projectFile, std::string_view suffix) {
    return joinPath(folderOfPath(projectFile), projectNameOf(projectFile) + std::string(suffix));
}

std::string cacheProjectName(std::string_view file) {
    for (const std::string_view suffix : {kWaterHydraulicsSuffix, kGasHydraulicsSuffix})
        if (file.size() > suffix.size() && file.substr(file.size() - suffix.size()) == suffix)
            return std::string(file.substr(0, file.size() - suffix.size()));
    return {};
}

std::string calloutRecordFileName(std::string_view calloutTextFile, std::string_view networkTextFile,
                                  std::string_view projectFile, std::string_view tag) {
    return joinPath(folderOfPath(networkTextFile), projectNameOf(projectFile) + std::string(tag) +
                                                       changeFileExt(fileNameOfPath(calloutTextFile), ".cal"));
}

std::string flowLogFileName(std::string_view flowRecordFile, std::string_view ext) {
    return joinPath(folderOfPath(flowRecordFile), changeFileExt(fileNameOfPath(flowRecordFile), std::string(ext)));
}

void storeName(base::ShortStr<255>& field, const std::string& utf8Path) {
    std::string error;
    if (!model::setPath(field, utf8Path, error)) throw base::FileError(utf8Path, error);
}

std::string currentProjectFile() { return model::CurrentProjectRecord.ProjectFile.utf8(); }

model::ProjectSetupRecordT readProjectFile(const std::string& path) {
    return projectRecordFromBytes(path, base::readWholeFile(path));
}

model::ProjectSetupRecordT projectRecordFromBytes(const std::string& path, std::string_view bytes) {
    if (bytes.size() != sizeof(model::ProjectSetupRecordT))
        throw base::FileError(path, "size " + std::to_string(bytes.size()) + " bytes differs from the record size " +
                                        std::to_string(sizeof(model::ProjectSetupRecordT)));
    model::ProjectSetupRecordT record;
    std::memcpy(static_cast<void*>(&record), bytes.data(), sizeof record);
    base::validateRecords<model::ProjectSetupRecordT>(path, std::span<const model::ProjectSetupRecordT>(&record, 1));
    // The gaps of the layout carry no value: whatever a writer left there is
    // read as nothing, and the record is written with zeros there.
    record.m_gap10510 = {};
    record.m_gap10527 = {};
    record.m_gap11673 = {};
    return record;
}

void writeProjectFile() {
    if (model::WorkerProcess) return;
    const std::string path = currentProjectFile();
    if (path.empty()) throw base::FileError(model::kGeneralFileName, "no project file is open");
    // The counts of an edited structure would make the project unloadable.
    if (model::structureEdited()) throw base::FileError(path, model::kStructureEditedMessage);
    const ProjectLockGuard lock(path);
    base::writeSingleRecord(path, ProjectSetupRecord);
}

OpenProjectLock::OpenProjectLock() {
    const std::string path = currentProjectFile();
    if (!path.empty()) m_lock.emplace(path);
}

void writeParameterFile() {
    const std::string path = projectParameterFile();
    if (path.empty()) throw base::FileError(currentProjectFile(), "the project names no parameter file");
    if (const std::string refusal = parameterFileRefusal(path); !refusal.empty()) throw base::FileError(path, refusal);
    std::optional<ProjectLockGuard> lock;
    if (!currentProjectFile().empty()) lock.emplace(currentProjectFile());
    base::writeSingleRecord(path, model::ParSetRecord);
}

void writePipeFile(const std::vector<model::PipeLayoutType>& pipes) {
    const std::string path = ProjectSetupRecord.NetworkRecordFile.utf8();
    if (path.empty()) throw base::FileError(currentProjectFile(), "the project names no converted network file");
    if (model::structureEdited()) throw base::FileError(path, model::kStructureEditedMessage);
    const std::size_t count = ProjectSetupRecord.nPipes;
    if (pipes.size() < count)
        throw base::FileError(path, "only " + std::to_string(pipes.size()) + " of the project's " +
                                        std::to_string(count) + " pipes are in memory");
    const std::span<const model::PipeLayoutType> records(pipes.data(), count);
    // Only the project's own converted network file (OwnFiles.h).
    if (!currentProjectFile().empty()) checkOwnWrites({path}, ProjectSetupRecord, currentProjectFile());
    if (model::EditState != model::NetworkEditState::Values) {
        std::optional<ProjectLockGuard> lock;
        if (!currentProjectFile().empty()) lock.emplace(currentProjectFile());
        base::writeRecordFile(path, records);
        return;
    }
    // Pipes whose values were edited no longer match the hydraulics cached for
    // the stored geometry: the network and the record with its stamp zeroed
    // are written as one set, so that a reopened project recomputes them.
    // The network is derived afresh first and written with its derived files,
    // so that a reopened project is the network its export would convert to.
    if (currentProjectFile().empty()) throw base::FileError(path, "no project file is open");
    // The pipes given are derived in the place of the live ones (the node
    // table, order and check codes follow them); the live pipes come back
    // as they were and are derived before the next save or run.
    std::vector<model::PipeLayoutType> derived(records.begin(), records.end());
    // The derivation places the pipes' ends in the node table; a network
    // loaded on its own has not read it yet.
    if (model::NodeFixed.size() != ProjectSetupRecord.nNodes)
        model::NodeFixed = base::readRecordFile<model::NodeFixedType>(ProjectSetupRecord.NodeFixedRecordFile.utf8(),
                                                             ProjectSetupRecord.nNodes);
    {
        struct SwapBack {
            std::vector<model::PipeLayoutType>& a;
            std::vector<model::PipeLayoutType>& b;
            ~SwapBack() { a.swap(b); }
        };
        model::PipeLayout.swap(derived);
        const SwapBack back{model::PipeLayout, derived};
        if (auto refusal = rederiveEditedNetwork()) throw base::FileError(path, *refusal);
    }
    ConversionTransaction tx(currentProjectFile(), ConversionTransaction::Start::FromLiveModel, {}, kEveryStepArray);
    tx.stageRecords(path, std::span<const model::PipeLayoutType>(derived.data(), count));
    stageDerivedNetworkFiles(tx);
    ProjectSetupRecord.HydraulicsStamp = 0;
    tx.commit();
}

// ---- Converted files ----------------------------------------------------------

namespace {

using PathField = base::ShortStr<255> model::ProjectSetupRecordT::*;
using PS = model::ProjectSetupRecordT;

// The converted record files and logs a project record names, in the order
// of deletion (the hydraulics cache follows them).
constexpr PathField kRecordFileFields[] = {
    &PS::NetworkRecordFile,     &PS::NodeFixedRecordFile,   &PS::NodeVariedRecordFile,   &PS::CalcOrderFile,
    &PS::CheckCodeFile,         &PS::FlowRecordFile,        &PS::GasFlowRecordFile,      &PS::PipeVarRecordFile,
    &PS::DosingPlanFile,        &PS::ShapeRecordFile,       &PS::SedShapeRecordFile,     &PS::MaterialRecordFile,
    &PS::XYCalloutRecordFile,   &PS::NodeCalloutRecordFile, &PS::GasEqCalloutRecordFile, &PS::NetworkProblemLogFile,
    &PS::NetworkInfoLogFile,    &PS::FlowProblemLogFile,    &PS::FlowInfoLogFile,        &PS::StoPlotPointFile,
    &PS::FvarPlotPointFile,
};

} // namespace

std::string qgisLayerFolder(std::string_view networkTextFile) {
    return joinPath(folderOfPath(networkTextFile), "QGIS data files");
}

bool isQgisLayerFileName(std::string_view fileName) {
    if (fileName.find_first_of("/\\") != std::string_view::npos) return false;
    const auto starts = [&](std::string_view prefix) { return fileName.substr(0, prefix.size()) == prefix; };
    const auto ends = [&](std::string_view suffix) {
        return fileName.size() >= suffix.size() && fileName.substr(fileName.size() - suffix.size()) == suffix;
    };
    const auto among = [&](const auto& names) {
        return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return fileName == n; });
    };
    if (among(kQgisNetworkLayerFiles) || among(kQgisReleaseLayerFiles) || fileName == kQgisMarkedPipesFile ||
        fileName == kQgisFlowPathFile)
        return true;
    if (!ends(".txt")) return false;
    // A material's layer (the material may be empty).
    if (starts(kQgisMaterialLayerPrefix)) return true;
    // An air-flow net's: its number, a blank, ".txt".
    if (starts(kQgisAirFlowNetPrefix) && ends(kQgisAirFlowNetSuffix)) {
        const std::string_view number = fileName.substr(
            kQgisAirFlowNetPrefix.size(), fileName.size() - kQgisAirFlowNetPrefix.size() - kQgisAirFlowNetSuffix.size());
        return !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
    }
    // A result layer of pipe data: its item's stem and its band.
    return starts(kQgisUnknownLifeStem) ||
           std::any_of(kQgisPipeDataStems.begin(), kQgisPipeDataStems.end(),
                       [&](std::string_view stem) { return starts(stem); });
}

std::vector<std::string> convertedFileNames(const model::ProjectSetupRecordT& r) {
    std::vector<std::string> names;
    for (const PathField f : kRecordFileFields)
        if (!(r.*f).empty()) names.push_back((r.*f).utf8());
    for (const PathField f : {&PS::WaterHydFile, &PS::GasHydFile})
        if (!(r.*f).empty()) names.push_back((r.*f).utf8());
    return names;
}

namespace {

// The same file by its name, or by the same name in the same folder reached
// by another path (a symbolic link, a bind mount).
bool samePath(const std::string& a, const std::string& b) {
    return std::filesystem::path(a).lexically_normal() == std::filesystem::path(b).lexically_normal() ||
           base::samePlace(a, b);
}

} // namespace

std::vector<std::string> adoptFilesBesideProject(model::ProjectSetupRecordT& r, const std::string& projectFile,
                                                 bool everyNameOfOrigin, bool lookForClaims) {
    // What the project reads from the user: its text files.
    base::ShortStr<255>* inputs[] = {
        &r.NetworkFileName,     &r.FlowFileName,         &r.AirFlowFileName,
        &r.DosingFileName,     &r.RestrictionFileName, &r.MatterFileName,       &r.NodeFileName,
        &r.SedimentFileName,   &r.XYCalloutFileName,   &r.NodeCalloutFileName,  &r.GasEqCalloutFileName,
        &r.TracerFileName,     &r.ParTextFileName,
    };
    // What the project's commands write.
    std::vector<base::ShortStr<255>*> outputs{&r.ParFileName, &r.AutoCalFile, &r.DoseCalFile};
    for (const PathField f : kRecordFileFields) outputs.push_back(&(r.*f));
    const std::string folder = folderOfPath(projectFile);
    std::vector<std::string> lines;
    if (folder.empty()) return lines;
    // The name of a field when it lies in another folder (only absolute names
    // can; a relative one follows the working folder as it always did).
    const auto elsewhere = [&](const base::ShortStr<255>& field) -> std::string {
        const std::string name = field.utf8();
        if (name.empty() || !std::filesystem::path(name).is_absolute()) return {};
        return base::sameFolder(folderOfPath(name), folder) ? std::string() : name;
    };
    const auto replace = [&](base::ShortStr<255>& field, const std::string& name, const std::string& by) {
        std::string error;
        if (!model::setPath(field, by, error)) return false; // the name stays as it was
        lines.push_back(name + " -> " + by);
        return true;
    };
    // The folder the record was written in, when it shows one other than this
    // folder: the parameter file the project was created with ("<name>.par"
    // beside its project file). Its files are the ones this folder was copied
    // (or moved) from.
    // A renamed project's folder names the parameter file of its earlier
    // name: the copy holds it beside the project file, and no other project
    // file there claims it.
    const std::string storedPar = r.ParFileName.utf8();
    std::string origin;
    {
        const std::string par = elsewhere(r.ParFileName);
        const std::string stem = baseNameWithoutExtension(projectFile);
        const std::string parName = fileNameOfPath(par);
        if (!par.empty() && parName == stem + ".par") {
            origin = folderOfPath(par);
        } else if (!par.empty() && lookForClaims && parName.size() > 4 &&
                   parName.compare(parName.size() - 4, 4, ".par") == 0) {
            const std::string here = joinPath(folder, parName);
            if (base::fileExists(here) &&
                OtherProjectFiles(realProjectPath(projectFile)).claimantOf(here, {folder}).empty())
                origin = folderOfPath(par);
        }
    }
    // The file of this folder that stands for `name`: at the same place below
    // this folder as `name` below the origin, else beside the project file.
    const auto inOrigin = [&](const std::string& name) -> std::string {
        if (origin.empty()) return {};
        const std::filesystem::path rel =
            std::filesystem::path(name).lexically_normal().lexically_relative(std::filesystem::path(origin).lexically_normal());
        if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") return {};
        return rel.string();
    };
    const auto counterpart = [&](const std::string& name) {
        const std::string rel = inOrigin(name);
        return joinPath(folder, rel.empty() ? fileNameOfPath(name) : rel);
    };
    // Each name on its own evidence: its file is missing and this folder holds
    // one in its place, or it lies in the folder the record was written in and
    // this folder holds the copy. A file of the same name that merely lies
    // here (a text file of the user's beside the project) is no evidence.
    const auto adoptPresent = [&](base::ShortStr<255>* field) {
        const std::string name = elsewhere(*field);
        if (name.empty()) return;
        const std::string here = counterpart(name);
        if (samePath(here, name) || !base::fileExists(here)) return;
        if (!base::fileExists(name) || !inOrigin(name).empty()) replace(*field, name, here);
    };
    for (base::ShortStr<255>* field : inputs) adoptPresent(field);
    for (base::ShortStr<255>* field : outputs) adoptPresent(field);
    // What this project writes never goes into the folder it was copied from,
    // also where the copy lacks the file (one not yet written, or left out).
    if (everyNameOfOrigin) outputs.insert(outputs.end(), std::begin(inputs), std::end(inputs));
    for (base::ShortStr<255>* field : outputs) {
        const std::string name = elsewhere(*field);
        if (name.empty() || inOrigin(name).empty()) continue;
        replace(*field, name, counterpart(name));
    }
    // The project's own hydraulics cache always lies beside the project file:
    // one of another folder named for this project, by its present name or a
    // name its files carry from earlier (earlierProjectNames), is the cache
    // of the folder it was copied from, whether or not a copy lies here. A
    // calculation the user saved and loaded (any other name, in any folder)
    // stays: the runs use it as it is.
    const std::pair<base::ShortStr<255>*, std::string_view> caches[] = {
        {&r.WaterHydFile, kWaterHydraulicsSuffix}, {&r.GasHydFile, kGasHydraulicsSuffix}};
    std::optional<OtherProjectFiles> others;
    const auto lookUp = [&]() -> OtherProjectFiles& {
        if (!others) others.emplace(realProjectPath(projectFile));
        return *others;
    };
    std::optional<std::vector<std::string>> projectNames;
    for (const auto& [field, suffix] : caches) {
        const std::string name = field->utf8();
        if (name.empty() || !std::filesystem::path(name).is_absolute()) continue;
        const std::string file = fileNameOfPath(name);
        const std::string x = cacheProjectName(file);
        if (x.empty() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        if (!projectNames) projectNames = earlierProjectNames(r, projectFile);
        if (std::find(projectNames->begin(), projectNames->end(), x) == projectNames->end()) continue;
        const std::string own = hydraulicsCacheFileName(projectFile, suffix);
        // Beside the project file, the cache of a name it had earlier is its
        // own unless another project file there claims it (a project of
        // that name made since): then it is that project's.
        if (base::sameFolder(folderOfPath(name), folder)) {
            if (!lookForClaims || fileNameOfPath(own) == file) continue;
            if (lookUp().claimantOf(name, {folder, folderOfPath(r.ParFileName.utf8())}).empty()) continue;
        }
        std::string error;
        if (!model::setPath(*field, own, error)) continue;
        lines.push_back(name + " -> " + own);
    }
    // The record keeps naming the folder it was copied from for as long as it
    // names files a project file there claims (text files shared with the
    // original, and the original's converted files beside them): its
    // parameter file stays the one there, which the project reads and never
    // writes, so that every later command finds the original, also once
    // this record is written. Converting the network gives the project a
    // parameter file of its own.
    if (!origin.empty() && lookForClaims && !samePath(storedPar, r.ParFileName.utf8())) {
        std::vector<std::string> named = convertedFileNames(r);
        for (const base::ShortStr<255>* f : {&r.AutoCalFile, &r.DoseCalFile})
            if (!f->empty()) named.push_back(f->utf8());
        const bool shared = std::any_of(named.begin(), named.end(), [&](const std::string& n) {
            return !base::sameFolder(folderOfPath(n), folder) && !lookUp().claimantOf(n, {origin}).empty();
        });
        if (shared) {
            const std::string adopted = r.ParFileName.utf8();
            std::string error;
            // A folder copied whole reads and writes its own copy all the
            // same (copiedParameterFile), which the message names.
            if (model::setPath(r.ParFileName, storedPar, error) && copiedParameterFile(r, projectFile) != adopted)
                std::erase(lines, storedPar + " -> " + adopted);
        }
    }
    return lines;
}

std::string adoptedFilesMessage(const std::string& projectFile, const std::vector<std::string>& lines) {
    // A line "name -> here" whose two file names differ is another project's
    // hydraulics cache, replaced by this project's own.
    std::vector<std::string> sameNames, caches;
    bool elsewhere = false;
    const std::string here = folderOfPath(projectFile);
    for (const std::string& line : lines) {
        const std::size_t arrow = line.find(" -> ");
        const bool same = arrow == std::string::npos ||
                          fileNameOfPath(line.substr(0, arrow)) == fileNameOfPath(line.substr(arrow + 4));
        (same ? sameNames : caches).push_back(line);
        if (same || !base::sameFolder(folderOfPath(line.substr(0, arrow)), here)) elsewhere = true;
    }
    // "Another folder" only where one is: another project's cache beside the
    // project file (a project file copied beside its original) is named so.
    std::string text = "The project file " + projectFile +
                       (elsewhere ? " names files in another folder."
                                  : " names the hydraulics cache of another project beside it.");
    if (!sameNames.empty()) {
        text += " The files of the same names beside the project file are used in their place:";
        for (const std::string& line : sameNames) text += "\n" + line;
    }
    if (!caches.empty()) {
        text += std::string(sameNames.empty() ? " " : "\n") +
                "The hydraulics cache of another project is not used; the project's own, beside the project file, is "
                "used in its place (computed afresh when it does not fit the project):";
        for (const std::string& line : caches) text += "\n" + line;
    }
    return text;
}

std::vector<NamingRuleField> namingRuleFields(const model::ProjectSetupRecordT& r, const std::string& projectFile) {
    const std::string net = r.NetworkFileName.utf8();
    const std::string flow = r.FlowFileName.utf8();
    const auto onNet = [&](std::string_view ext) {
        return net.empty() ? std::vector<std::string>{}
                           : std::vector<std::string>{recordFileName(net, projectFile, ext)};
    };
    const auto onFlow = [&](std::string_view ext) {
        return flow.empty() ? std::vector<std::string>{}
                            : std::vector<std::string>{recordFileName(flow, projectFile, ext)};
    };
    const auto callout = [&](const base::ShortStr<255>& text, std::string_view tag) {
        return net.empty() || text.empty()
                   ? std::vector<std::string>{}
                   : std::vector<std::string>{calloutRecordFileName(text.utf8(), net, projectFile, tag)};
    };
    std::vector<std::string> dosing;
    if (!net.empty()) {
        if (!r.DosingFileName.empty()) dosing.push_back(dosingPlanProposal(r.DosingFileName.utf8(), net, projectFile));
        dosing.push_back(defaultDosingPlanName(net, projectFile));
    }
    return {
        {"NetworkRecordFile", &PS::NetworkRecordFile, onNet(".net")},
        {"NodeFixedRecordFile", &PS::NodeFixedRecordFile, onNet(".nof")},
        {"NodeVariedRecordFile", &PS::NodeVariedRecordFile, onNet(".nov")},
        {"CalcOrderFile", &PS::CalcOrderFile, onNet(".ord")},
        {"CheckCodeFile", &PS::CheckCodeFile, onNet(".prb")},
        {"FlowRecordFile", &PS::FlowRecordFile, onFlow(".flw")},
        {"GasFlowRecordFile", &PS::GasFlowRecordFile, {gasFlowFileName(projectFile)}},
        {"PipeVarRecordFile", &PS::PipeVarRecordFile, onFlow(".pvf")},
        {"DosingPlanFile", &PS::DosingPlanFile, dosing},
        {"ShapeRecordFile", &PS::ShapeRecordFile, onNet(".nsh")},
        {"SedShapeRecordFile", &PS::SedShapeRecordFile, onNet(".ssh")},
        {"MaterialRecordFile", &PS::MaterialRecordFile, onNet(".pma")},
        {"XYCalloutRecordFile", &PS::XYCalloutRecordFile, callout(r.XYCalloutFileName, "_xyCallouts")},
        {"NodeCalloutRecordFile", &PS::NodeCalloutRecordFile, callout(r.NodeCalloutFileName, "_NodeCallouts")},
        {"GasEqCalloutRecordFile", &PS::GasEqCalloutRecordFile, callout(r.GasEqCalloutFileName, "_GasEqCallouts")},
        {"NetworkProblemLogFile", &PS::NetworkProblemLogFile, onNet(".pn2")},
        {"NetworkInfoLogFile", &PS::NetworkInfoLogFile, onNet(".pn1")},
        {"FlowProblemLogFile", &PS::FlowProblemLogFile, onFlow(".pf2")},
        {"FlowInfoLogFile", &PS::FlowInfoLogFile, onFlow(".pf1")},
        {"StoPlotPointFile", &PS::StoPlotPointFile, onNet(".pls")},
        {"FvarPlotPointFile", &PS::FvarPlotPointFile, onNet(".plv")},
        {"WaterHydFile", &PS::WaterHydFile, {hydraulicsCacheFileName(projectFile, kWaterHydraulicsSuffix)}},
        {"GasHydFile", &PS::GasHydFile, {hydraulicsCacheFileName(projectFile, kGasHydraulicsSuffix)}},
        {"AutoCalFile", &PS::AutoCalFile,
         net.empty() ? std::vector<std::string>{}
                     : std::vector<std::string>{networkFolderFileName(net, projectFile, kAutoCalibrationSuffix)}},
        {"DoseCalFile", &PS::DoseCalFile,
         net.empty() ? std::vector<std::string>{}
                     : std::vector<std::string>{networkFolderFileName(net, projectFile, kAutoDoseCalSuffix)}},
    };
}

namespace {

// The converted-file fields of namingRuleFields (not the calibration files,
// which no conversion deletes).
bool isConvertedField(const NamingRuleField& f) { return f.member != &PS::AutoCalFile && f.member != &PS::DoseCalFile; }

} // namespace

std::vector<std::string> ownConvertedFileNames(const model::ProjectSetupRecordT& r, const std::string& projectFile) {
    std::vector<std::string> names;
    for (const NamingRuleField& f : namingRuleFields(r, projectFile)) {
        const base::ShortStr<255>& field = r.*f.member;
        if (field.empty() || !isConvertedField(f)) continue;
        const std::string name = field.utf8();
        // The same name by another spelling (a folder reached through a link)
        // is the one the rule gives; another name of the same file (a link
        // or a second name of it) is not.
        for (const std::string& e : f.names)
            if (name == e || base::samePlace(name, e)) {
                names.push_back(name);
                break;
            }
    }
    return names;
}

namespace {

// Adds the project file, the parameter and calibration files and the network
// folder's calibration files to `names`, then sorts them without repeats.
std::vector<std::string> withOwnFiles(std::vector<std::string> names, const model::ProjectSetupRecordT& r,
                                      const std::string& projectFile) {
    names.push_back(projectFile);
    for (const base::ShortStr<255>* f : {&r.ParFileName, &r.AutoCalFile, &r.DoseCalFile})
        if (!f->empty()) names.push_back(f->utf8());
    const std::string net = r.NetworkFileName.utf8();
    if (!net.empty()) {
        names.push_back(networkFolderFileName(net, projectFile, kAutoCalibrationSuffix));
        names.push_back(networkFolderFileName(net, projectFile, kAutoDoseCalSuffix));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace

std::vector<std::string> projectFileNames(const model::ProjectSetupRecordT& r, const std::string& projectFile) {
    std::vector<std::string> names = convertedFileNames(r);
    for (const NamingRuleField& f : namingRuleFields(r, projectFile))
        names.insert(names.end(), f.names.begin(), f.names.end());
    return withOwnFiles(std::move(names), r, projectFile);
}

std::vector<std::string> heldProjectFileNames(const model::ProjectSetupRecordT& r, const std::string& projectFile) {
    // What is written by the program alone and never read back into memory.
    const base::ShortStr<255>* notHeld[] = {&r.NetworkProblemLogFile, &r.NetworkInfoLogFile, &r.FlowProblemLogFile,
                                            &r.FlowInfoLogFile,       &r.StoPlotPointFile,   &r.FvarPlotPointFile,
                                            &r.WaterHydFile,          &r.GasHydFile};
    const auto held = [&](const base::ShortStr<255>* field) {
        return std::find(std::begin(notHeld), std::end(notHeld), field) == std::end(notHeld);
    };
    std::vector<std::string> names;
    for (const PathField f : kRecordFileFields)
        if (held(&(r.*f)) && !(r.*f).empty()) names.push_back((r.*f).utf8());
    for (const NamingRuleField& f : namingRuleFields(r, projectFile))
        if (held(&(r.*f.member))) names.insert(names.end(), f.names.begin(), f.names.end());
    return withOwnFiles(std::move(names), r, projectFile);
}

namespace {

// The name of a file as the file system reaches it: absolute, and through
// the links of the folders that exist.
std::string reachedName(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec);
    return (ec ? std::filesystem::absolute(path).lexically_normal() : p).string();
}

} // namespace

bool isOwnProjectFile(const std::string& path, const model::ProjectSetupRecordT& r, const std::string& projectFile,
                      bool exceptParameterText) {
    if (projectFile.empty()) return false;
    std::vector<std::string> own = projectFileNames(r, projectFile);
    for (const auto* name : {&r.NetworkFileName, &r.FlowFileName, &r.AirFlowFileName, &r.DosingFileName,
                             &r.RestrictionFileName, &r.MatterFileName, &r.NodeFileName, &r.SedimentFileName,
                             &r.XYCalloutFileName, &r.NodeCalloutFileName, &r.GasEqCalloutFileName, &r.TracerFileName})
        if (!name->empty()) own.push_back(name->utf8());
    if (!exceptParameterText && !r.ParTextFileName.empty()) own.push_back(r.ParTextFileName.utf8());
    if (OwnFiles(projectFile, {r}).has(path)) return true;
    const std::string reached = reachedName(path);
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    return std::any_of(own.begin(), own.end(), [&](const std::string& f) {
        if (reachedName(f) == reached) return true;
        std::error_code e;
        return exists && std::filesystem::exists(f, e) && std::filesystem::equivalent(f, path, e);
    });
}

bool liesInProjectFolder(const std::string& path, const std::string& projectFile) {
    if (projectFile.empty()) return true;
    const std::string folder = folderOfPath(projectFile);
    return base::liesInFolder(path, folder.empty() ? std::string(".") : folder);
}

std::string outsideFileLeftMessage(const std::string& path, const std::string& why, const std::string& kind,
                                   const std::string& instead, const std::string& projectFile) {
    const std::string folder = folderOfPath(projectFile);
    return path + " cannot be read as a " + kind + " (" + why + "). The project's record names it outside the " +
           "project's folder " + (folder.empty() ? std::string(".") : folder) +
           ", so it is left as it is and nothing is written there; " + instead + " for now.";
}

std::string notOwnFileLeftMessage(const std::string& path, const std::string& why, const std::string& kind,
                                  const std::string& refusal, const std::string& instead) {
    return path + " cannot be read as a " + kind + " (" + why + "), and " + refusal + " It is left as it is; " +
           instead + " for now.";
}

std::string calibrationFileRefusal(const std::string& path) {
    const std::string projectFile = currentProjectFile();
    const auto& r = model::ProjectSetupRecord;
    std::string_view suffix;
    const char* kind = nullptr;
    if (!r.AutoCalFile.empty() && sameFile(path, r.AutoCalFile.utf8())) {
        suffix = kAutoCalibrationSuffix;
        kind = "calibration target file";
    } else if (!r.DoseCalFile.empty() && sameFile(path, r.DoseCalFile.utf8())) {
        suffix = kAutoDoseCalSuffix;
        kind = "dosing calibration file";
    } else {
        return {};
    }
    if (projectFile.empty()) return {};
    // Only the project's own file by its naming rule (beside its network text
    // file, wherever that lies) is written: a record from elsewhere may name
    // any file.
    if (OwnFiles(projectFile, {r}).has(path)) return {};
    const std::string net = r.NetworkFileName.utf8();
    const std::string own = net.empty() ? std::string() : networkFolderFileName(net, projectFile, suffix);
    return std::string("the project's record names this ") + kind + ", and it is not the project's own" +
           (own.empty() ? std::string() : " (" + own + ")") +
           "; it is not written. Convert the network again to give the project its own file.";
}

std::string parameterFileRefusal(const std::string& path) {
    return parameterFileRefusal(path, currentProjectFile(), ProjectSetupRecord);
}

std::string parameterFileRefusal(const std::string& path, const std::string& projectFile,
                                 const model::ProjectSetupRecordT& record) {
    if (!projectFile.empty())
        if (const std::string claimant = parameterFileClaimant(path, projectFile, record); !claimant.empty())
            return claimedParameterFileRefusal(claimant, record, projectFile);
    return outsideParameterFileRefusal(path, projectFile);
}

std::string outsideParameterFileRefusal(const std::string& path, const std::string& projectFile) {
    if (liesInProjectFolder(path, projectFile)) return {};
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_size == static_cast<off_t>(sizeof(model::ParSetRecordT)) && ::access(path.c_str(), R_OK | W_OK) == 0)
        return {};
    const std::string folder = folderOfPath(projectFile);
    return "the project's record names this parameter file outside the project's folder " +
           (folder.empty() ? std::string(".") : folder) +
           ", and it cannot be read and written as one; it is left as it is and not written. The parameters are "
           "kept in memory only.";
}

bool isProgramsOwnFileName(std::string_view name) {
    constexpr std::string_view kPrefixes[] = {kTemporaryPrefix, kBackupPrefix,          kSnapshotPrefix,
                                              kJournalPrefix,   kSnapshotJournalPrefix, kLockPrefix};
    return std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                       [&](std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; });
}

std::string ownProjectFileMessage(const std::string& path) {
    return "The file \"" + path + "\" is one of the project's own files and is not overwritten. Choose another name.";
}

namespace {

// The input and parameter files the project record `r` names.
void addNamedFiles(const model::ProjectSetupRecordT& r, std::vector<std::string>& own) {
    for (const auto* name : {&r.ParFileName, &r.NetworkFileName, &r.FlowFileName, &r.AirFlowFileName,
                             &r.DosingFileName, &r.RestrictionFileName, &r.MatterFileName, &r.NodeFileName,
                             &r.SedimentFileName, &r.XYCalloutFileName, &r.NodeCalloutFileName,
                             &r.GasEqCalloutFileName, &r.TracerFileName, &r.ParTextFileName})
        if (!name->view().empty()) own.push_back(reachedName(name->utf8()));
}

// The record `r` without the name of the text file the writer writes again.
model::ProjectSetupRecordT withoutWrittenAgain(model::ProjectSetupRecordT r, WrittenAgain again) {
    if (again == WrittenAgain::ParameterText) r.ParTextFileName = base::ShortStr<255>();
    if (again == WrittenAgain::AirFlowText) r.AirFlowFileName = base::ShortStr<255>();
    return r;
}

// Whether `file` is the parameter file of the project file `projectFile`
// with the record `r`: the one the record names, or the one its naming rule
// gives beside the project file.
bool isParameterFileOf(const std::string& file, const std::string& projectFile, const model::ProjectSetupRecordT& r) {
    return (!r.ParFileName.empty() && sameFile(file, r.ParFileName.utf8())) ||
           sameFile(file, base::withExtension(projectFile, ".par")) ||
           sameFile(file, base::withExtension(realProjectPath(projectFile), ".par"));
}

// Whether `file` is a project file: a "*.cvp" that is not one of the
// program's own "."-files beside a project, or any file of a project file's
// size that reads as one.
bool isAProjectFile(const std::string& file) {
    if (!base::fileExists(file)) return false;
    const std::string name = fileNameOfPath(file);
    if (name.size() > 4 && name[0] != '.' && name.compare(name.size() - 4, 4, ".cvp") == 0) return true;
    if (base::fileSize(file) != static_cast<std::int64_t>(sizeof(model::ProjectSetupRecordT))) return false;
    try {
        readProjectFile(file);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Whether `file` is one of the files the program keeps beside a project file
// in its folder: a name of the program's own (isProgramsOwnFileName: a
// temporary or a kept copy of a commit, which the next opening removes or
// puts back), the lock or the commit or snapshot journal of a project file
// there (whether that file is there or not: a new project's commit keeps its
// journal before the project file is there), or the log of a project file
// "*.cvp" that is there.
bool isKeptBesideAProject(const std::string& file) {
    const std::string name = fileNameOfPath(file);
    // A temporary or a kept copy of a commit, whatever its project.
    if (isProgramsOwnFileName(name)) return true;
    const std::string folder = folderOfPath(std::filesystem::absolute(file).lexically_normal().string());
    if (!name.empty() && name[0] == '.') {
        for (std::size_t dash = name.find('-'); dash != std::string::npos && dash + 1 < name.size();
             dash = name.find('-', dash + 1)) {
            const std::string project = joinPath(folder, name.substr(dash + 1));
            for (const std::string& kept :
                 {lockPathFor(project), journalPathFor(project), snapshotJournalPathFor(project)})
                if (base::samePlace(kept, file)) return true;
        }
    }
    constexpr std::string_view kLog = ".log";
    if (name.size() > kLog.size() && name.compare(name.size() - kLog.size(), kLog.size(), kLog) == 0) {
        const std::string project = joinPath(folder, name.substr(0, name.size() - kLog.size()) + ".cvp");
        if (base::fileExists(project) && base::samePlace(projectLogPath(realProjectPath(project)), file)) return true;
    }
    return false;
}

// Whether `file` is a file of a project in its folder other than the open
// one (see ownFileRefusal); `others` lists the project files of the folders
// asked about, the open project left out.
bool isAnotherProjectsFile(const std::string& file, OtherProjectFiles& others, WrittenAgain again) {
    if (isAProjectFile(file) || isKeptBesideAProject(file)) return true;
    const std::string claimant = others.claimantOf(file, {folderOfPath(file)});
    if (claimant.empty()) return false;
    if (again != WrittenAgain::ParameterFile) return true;
    // A project's parameter file, for the commands that write parameter files.
    model::ProjectSetupRecordT record{};
    try {
        record = readProjectFile(claimant);
        adoptFilesBesideProject(record, realProjectPath(claimant), true, false);
    } catch (const std::exception&) {
        record = model::ProjectSetupRecordT{};
    }
    return !isParameterFileOf(file, claimant, record);
}

} // namespace

std::optional<std::string> ownFileRefusal(const std::string& path, WrittenAgain again) {
    // A symbolic link the user chose is judged by its own name and by the
    // file it leads to, also when that is missing (a link left pointing at an
    // own file not written yet, or deleted), with a project open or not: the
    // name it leads to is another than its own name (its folder followed,
    // its last name as it is) whenever that last name is a link.
    std::vector<std::string> chosen{path};
    const std::string name = fileNameOfPath(path);
    const std::string folder = folderOfPath(path);
    const std::string ownName = name.empty() || name == "." || name == ".."
                                    ? base::followedPath(path)
                                    : joinPath(base::followedPath(folder.empty() ? std::string(".") : folder), name);
    if (const std::string leadsTo = base::followedPath(path); leadsTo != ownName) chosen.push_back(leadsTo);
    const std::string project = currentProjectFile();
    // The open project's parameter file, for the commands that write parameter files.
    if (again == WrittenAgain::ParameterFile && !project.empty())
        std::erase_if(chosen,
                      [&](const std::string& c) { return isParameterFileOf(c, project, model::ProjectSetupRecord); });
    const model::ProjectSetupRecordT inMemory = withoutWrittenAgain(model::ProjectSetupRecord, again);
    std::vector<std::string> own;
    addNamedFiles(inMemory, own);
    bool isOwn = false;
    if (!project.empty()) {
        const auto ownBy = [&](const model::ProjectSetupRecordT& r) {
            return std::any_of(chosen.begin(), chosen.end(),
                               [&](const std::string& c) { return isOwnProjectFile(c, r, project, false); });
        };
        own.push_back(reachedName(project));
        // What the program keeps beside the real project file: a file written
        // there would take the lock's place, finish or undo a commit that
        // never was, or replace the log's history.
        const std::string real = realProjectPath(project);
        for (const std::string& kept :
             {lockPathFor(real), journalPathFor(real), snapshotJournalPathFor(real), projectLogPath(real)})
            own.push_back(reachedName(kept));
        isOwn = ownBy(inMemory);
        // Another program may have changed the project since it was read (a
        // flow file converted from another folder): the files its record
        // names on disk are the project's own as well. A project file that
        // cannot be read names none.
        if (!isOwn && base::fileExists(project)) {
            try {
                const model::ProjectSetupRecordT onDisk = withoutWrittenAgain(readProjectFile(project), again);
                addNamedFiles(onDisk, own);
                isOwn = ownBy(onDisk);
            } catch (const base::FileError&) {
            }
        }
    }
    if (isOwn || std::any_of(chosen.begin(), chosen.end(), [&](const std::string& c) {
            return std::find(own.begin(), own.end(), reachedName(c)) != own.end();
        }))
        return ownProjectFileMessage(path);
    // Another project's files in the folder of the chosen name, with a
    // project open or not: a command told to write there would replace a
    // project, its lock or journals, or a file its record or naming rule
    // gives it, after which that project no longer opens.
    OtherProjectFiles others(project.empty() ? std::string() : realProjectPath(project));
    if (std::any_of(chosen.begin(), chosen.end(),
                    [&](const std::string& c) { return isAnotherProjectsFile(c, others, again); }))
        return ownProjectFileMessage(path);
    return std::nullopt;
}

bool refuseOwnFile(const std::string& path, base::MessageSink& sink, WrittenAgain again) {
    const std::optional<std::string> refusal = ownFileRefusal(path, again);
    if (refusal) sink.error(*refusal);
    return refusal.has_value();
}

void checkNotOwnFile(const std::string& path, WrittenAgain again) {
    if (const std::optional<std::string> refusal = ownFileRefusal(path, again)) throw std::runtime_error(*refusal);
}

std::vector<std::string> deleteConvertedFiles(const model::ProjectSetupRecordT& record,
                                              const std::string& projectFile) {
    std::vector<std::string> failed;
    // Only the project's own files, and none another project file claims.
    const OwnFiles own(projectFile, {record});
    for (const std::string& name : ownConvertedFileNames(record, projectFile))
        if (own.has(name) && own.anyClaimantOf(name).empty() && !base::deleteFile(name)) failed.push_back(name);
    return failed;
}

std::string notDeletedMessage(const std::vector<std::string>& files) {
    std::string text = "These files of the earlier conversion could not be deleted and are left in place:";
    for (const std::string& f : files) text += "\n" + f;
    return text;
}

void emptyNetworkArrays() {
    model::DosingPoints.clear();
    model::PipeLayout.clear();
    model::PipeVar.clear();
    model::PipeResults.clear();
    model::PipeFlowPar.clear();
    model::PipeLoadedPar.clear();
    model::VarParCstart.clear();
    model::VarParEnd.clear();
    model::VarParCstartPlot.clear();
}

void emptyResultArrays() {
    model::WaterHydraulics.clear();
    model::GasHydraulics.clear();
    model::GasWater.clear();
    model::WallShear.clear();
    for (auto* a : {&model::StepCorrosionMax, &model::StepCorrosionMean, &model::StepVwMean, &model::StepVgMean,
                    &model::StepDepthMean})
        a->clear();
    model::backwardGasSteps.clear();
    model::NodeVaried.clear();
    model::BWsegments.clear();
    model::BWsegmentCount = 0;
    model::RunWarnings.clear();
    model::RunWarningsCount = 0;
}

// ---- Loaders ------------------------------------------------------------------

namespace {

// A record file that must hold exactly `count` records.
template <class T>
std::vector<T> readExactly(const std::string& path, std::size_t count) {
    return base::readRecordFile<T>(path, count);
}

// An optional record file: the name is kept and the file exists.
bool optionalFilePresent(const base::ShortStr<255>& name) {
    return !name.empty() && base::fileExists(name.utf8());
}

std::string withReason(std::string_view message, const std::exception& e) {
    return std::string(message) + "\n\n" + e.what();
}

// The indexes a pipe record holds must name pipes and nodes of the project,
// so that nothing that walks the network can step outside the arrays.
void checkPipeReferences(const std::string& path, const std::vector<model::PipeLayoutType>& pipes,
                         std::size_t pipeCount, std::size_t nodeCount) {
    const auto pipeIndex = [&](std::int32_t v) { return v >= 0 && static_cast<std::size_t>(v) < pipeCount; };
    const auto optionalPipe = [&](std::int32_t v) { return v == -1 || pipeIndex(v); };
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        const auto& p = pipes[i];
        auto fail = [&](const std::string& what) {
            throw base::FileError(path, "record " + std::to_string(i) + ": " + what +
                                            " names no pipe or node of the project");
        };
        for (const std::int32_t node : {p.UpNodeIDno, p.DwNodeIDno})
            if (node < -1 || (node >= 0 && static_cast<std::size_t>(node) >= nodeCount)) fail("a node index");
        if (p.UpStrPipeNo > p.UpStrPipes.size() || p.DwStrPipeNo > p.DwStrPipes.size()) fail("a neighbour count");
        for (std::size_t k = 0; k < p.UpStrPipeNo; ++k)
            if (!pipeIndex(p.UpStrPipes[k])) fail("UpStrPipes");
        for (std::size_t k = 0; k < p.DwStrPipeNo; ++k)
            if (!pipeIndex(p.DwStrPipes[k])) fail("DwStrPipes");
        for (const auto* list : {&p.HasUpstrDrop, &p.HasUpstreamAngel, &p.DivPipes})
            for (const std::int32_t v : *list)
                if (!optionalPipe(v)) fail("a pipe list");
        if (!optionalPipe(p.HDownDropToPipe) || !optionalPipe(p.EnergyLossToPipe)) fail("a pipe index");
    }
}

struct NetworkFiles {
    std::vector<model::PipeLayoutType> pipes;
    std::vector<model::PipeShapeType> shapes;
    std::vector<model::PipeSedShapeType> sedShapes;
    std::vector<std::uint32_t> order;
    std::vector<model::PipeCheckCodesRow> checkCodes;
};

// The cross-section table a pipe refers to must hold its entry.
void checkShapeReferences(const std::string& path, const std::vector<model::PipeLayoutType>& pipes,
                          std::size_t shapeCount, std::size_t sedShapeCount) {
    const std::size_t unnamed = firstPipeWithoutSection(pipes, shapeCount);
    if (unnamed < pipes.size())
        throw base::FileError(path, "record " + std::to_string(unnamed) + ": ShapeNo " +
                                        std::to_string(pipes[unnamed].ShapeNo) + " names no cross-section of the " +
                                        std::to_string(shapeCount) + " the project holds");
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        const auto& p = pipes[i];
        if (p.SedimentDepth > 0 && sedShapeCount > 0 && p.SedShapeNo >= sedShapeCount)
            throw base::FileError(path, "record " + std::to_string(i) + ": SedShapeNo " +
                                            std::to_string(p.SedShapeNo) + " names no sediment cross-section of the " +
                                            std::to_string(sedShapeCount) + " the project holds");
    }
}

// Every slot of the order names a pipe, or none (2^32 - 1).
void checkOrder(const std::string& path, const std::vector<std::uint32_t>& order, std::size_t pipeCount) {
    for (std::size_t k = 0; k < order.size(); ++k)
        if (order[k] >= pipeCount && order[k] != 0xFFFFFFFFu)
            throw base::FileError(path, "slot " + std::to_string(k) + ": pipe index " + std::to_string(order[k]) +
                                            " is not below the pipe count " + std::to_string(pipeCount));
}

// The project's counts must fit this computer before anything is sized.
void checkProjectSize() {
    const std::string refusal =
        projectSizeRefusal(ProjectSetupRecord, model::CurrentProjectRecord.ProjectFile.utf8());
    if (!refusal.empty()) throw std::runtime_error(refusal);
}

NetworkFiles readNetworkFiles() {
    checkProjectSize();
    const auto& r = ProjectSetupRecord;
    NetworkFiles f;
    const std::string netPath = r.NetworkRecordFile.utf8();
    f.pipes = base::readRecordFile<model::PipeLayoutType>(netPath, r.nPipes, model::withEditRoom(r.nPipes));
    checkPipeReferences(netPath, f.pipes, r.nPipes, r.nNodes);
    if (r.nShapes > 0) f.shapes = readExactly<model::PipeShapeType>(r.ShapeRecordFile.utf8(), r.nShapes);
    if (r.nSedShapes > 0)
        f.sedShapes = readExactly<model::PipeSedShapeType>(r.SedShapeRecordFile.utf8(), r.nSedShapes);
    checkShapeReferences(netPath, f.pipes, f.shapes.size(), f.sedShapes.size());
    const std::string ordPath = r.CalcOrderFile.utf8();
    f.order = readExactly<std::uint32_t>(ordPath, r.nPipes);
    checkOrder(ordPath, f.order, r.nPipes);
    f.checkCodes = readExactly<model::PipeCheckCodesRow>(r.CheckCodeFile.utf8(), r.nPipes);
    return f;
}

// A loader reads the files the record in memory names and writes that
// record back: over a project another program changed since it was read, it
// reads and writes nothing, says so, and the project is to be read again.
bool readAsNoted(base::MessageSink& sink) {
    const std::string projectFile = currentProjectFile();
    const auto change = projectChangeOnDisk(projectFile);
    if (!change) return true;
    sink.error(projectChangedMessage(projectFile, *change));
    setReloadPending(true);
    model::RunAborted = true;
    return false;
}

void rewriteProjectFile(base::MessageSink& sink) {
    try {
        writeProjectFile();
    } catch (const std::exception& e) {
        sink.error(withReason(kProjectWriteMessage, e));
    }
}

} // namespace

std::string projectSizeRefusal(const model::ProjectSetupRecordT& r, const std::string& projectFile,
                               std::uint64_t memoryBytes) {
    if (memoryBytes == 0) memoryBytes = base::procKiloBytes("/proc/meminfo", "MemTotal");
    if (memoryBytes == 0) memoryBytes = std::uint64_t{1} << 40; // cannot tell: a terabyte
    // The arrays a network and its flows size per pipe and column of steps
    // (the network's four, the three start states) and per node and step.
    constexpr long double kPerPipeColumn = sizeof(model::PipeLoadedParType) + sizeof(model::PipeFlowParType) +
                                           sizeof(model::WaterHydraulicsType) + sizeof(model::GasHydraulicsType) +
                                           3 * sizeof(model::VarParCstartType);
    constexpr long double kPerNodeStep = sizeof(model::NodeVariedType);
    const long double columns = static_cast<long double>(r.nSteps) + 1;
    const long double needed = static_cast<long double>(r.nPipes) * columns * kPerPipeColumn +
                               static_cast<long double>(r.nNodes) * static_cast<long double>(r.nSteps) * kPerNodeStep;
    if (needed <= static_cast<long double>(memoryBytes)) return {};
    const auto gigabytes = [](long double bytes) {
        return base::formatF(static_cast<double>(bytes / 1e9L), 15, 1, '.') + " GB";
    };
    return "The project file " + projectFile + " gives nSteps = " + std::to_string(r.nSteps) +
           " time steps for nPipes = " + std::to_string(r.nPipes) + " pipes and nNodes = " + std::to_string(r.nNodes) +
           " nodes: their arrays would need " + gigabytes(needed) + ", more than the " + gigabytes(memoryBytes) +
           " of memory of this computer. The project file is damaged or was not written by this program; convert "
           "the network and the flow file again.";
}

bool Loadconvertednetwork(base::MessageSink& sink, LoaderUi& ui) {
    if (model::RunCount == 1) {
        ui.setMainProgressText("Loading network data");
        ui.processPendingEvents();
    }
    InputReadFailed = false;
    if (!readAsNoted(sink)) {
        InputReadFailed = true;
        ui.setMainProgressText("");
        return false;
    }
    NetworkFiles files;
    try {
        files = readNetworkFiles();
    } catch (const std::exception& e) {
        // Nothing of the files has reached the arrays: the network in memory,
        // and whether it counts as loaded, stay as they were.
        sink.error(withReason(kNetworkReadMessage, e));
        InputReadFailed = true;
        model::RunAborted = true;
        ui.setMainProgressText("");
        return false;
    }

    model::InitNetworkData(&files.pipes);
    const std::size_t pipeCount = ProjectSetupRecord.nPipes;
    model::PipeShapes = std::move(files.shapes);
    model::PipeSedShapes = std::move(files.sedShapes);
    model::CalcOrder = std::move(files.order);
    model::orderedPipeCount = static_cast<std::uint32_t>(engine::orderedSlotCount(
        std::span<const std::uint32_t>(model::CalcOrder), pipeCount));
    model::PipeCheckCodes = std::move(files.checkCodes);

    model::NetworkLoaded = true;
    ui.setMainProgressText("");
    rewriteProjectFile(sink);
    return true;
}

namespace {

struct FlowFiles {
    model::PipeStepArray<model::VarParCstartType>::Storage states;
    // The file holds every slot of every pipe in order: it is the array itself.
    bool wholeArray = false;
    std::vector<model::PipeVarType> pipeVar;
};

// A start-state file is checked by what it holds and by the project record's
// counts: whole entries (the reader), each entry's pipe and step within the
// arrays the counts give, before anything is sized or written, and each pipe
// slot at most once, so that a file partly overwritten with zeros (every
// zeroed record names pipe 0, step 0) does not run to other results without a
// word. Returns whether the file holds every slot in order.
bool checkStartStateEntries(const std::string& path, std::span<const model::VarParCstartType> states) {
    const auto& r = ProjectSetupRecord;
    const std::size_t slots = static_cast<std::size_t>(r.nSteps) + 1;
    bool inOrder = states.size() == static_cast<std::size_t>(r.nPipes) * slots;
    for (std::size_t k = 0; k < states.size(); ++k) {
        if (states[k].i >= r.nPipes)
            throw base::FileError(path, "record " + std::to_string(k) + ", field i: pipe index " +
                                            std::to_string(states[k].i) + " is not below the pipe count " +
                                            std::to_string(r.nPipes));
        if (states[k].j > r.nSteps)
            throw base::FileError(path, "record " + std::to_string(k) + ", field j: step index " +
                                            std::to_string(states[k].j) + " lies beyond the project's " +
                                            std::to_string(r.nSteps) + " time steps");
        inOrder = inOrder && states[k].i == k / slots && states[k].j == k % slots;
    }
    // Every slot once in order needs no further look.
    if (inOrder) return true;
    // The record (plus 1) that first held each slot; 0: none yet.
    std::vector<std::uint32_t> firstRecord(static_cast<std::size_t>(r.nPipes) * slots, 0);
    for (std::size_t k = 0; k < states.size(); ++k) {
        std::uint32_t& first = firstRecord[states[k].i * slots + states[k].j];
        if (first != 0)
            throw base::FileError(path, "record " + std::to_string(k) + ": pipe index " + std::to_string(states[k].i) +
                                            ", step index " + std::to_string(states[k].j) +
                                            " is held a second time (first in record " + std::to_string(first - 1) +
                                            "): the file is damaged; convert the flow file again");
        first = static_cast<std::uint32_t>(k + 1);
    }
    return false;
}

FlowFiles readFlowFiles(std::uint32_t threads) {
    checkProjectSize();
    const auto& r = ProjectSetupRecord;
    FlowFiles f;
    const std::string flwPath = r.FlowRecordFile.utf8();
    // Room for the whole array with its edit room: a file that holds every
    // slot becomes the array as it was read.
    const std::size_t slots = static_cast<std::size_t>(r.nSteps) + 1;
    f.states = base::readRecordFile<model::VarParCstartType, model::ZeroedAllocator<model::VarParCstartType>>(
        flwPath, std::nullopt, model::withEditRoom(r.nPipes) * slots, threads);
    f.wholeArray = checkStartStateEntries(flwPath, f.states);
    f.pipeVar = readExactly<model::PipeVarType>(r.PipeVarRecordFile.utf8(), r.nPipes);
    return f;
}

} // namespace

bool Loadconvertedflow(base::MessageSink& sink, LoaderUi& ui) {
    auto& r = ProjectSetupRecord;
    if (!model::NetworkLoaded) {
        if (r.NetworkRecordFile.empty()) {
            sink.error(std::string(kNoNetworkForFlowMessage));
            model::RunAborted = true;
            return false;
        }
        ui.setBusyCursor(true);
        const bool loaded = Loadconvertednetwork(sink, ui);
        ui.setBusyCursor(false);
        // Flows on a network that did not load would index pipes that are not there.
        if (!loaded) {
            model::FlowLoaded = false;
            return false;
        }
    }
    if (model::RunCount == 1) {
        ui.setMainProgressText("Loading flow data");
        ui.processPendingEvents();
    }

    if (r.FlowRecordFile.empty() || r.PipeVarRecordFile.empty()) {
        sink.error(std::string(kNoConvertedFlowMessage));
        model::FlowLoaded = false;
        model::RunAborted = true;
        ui.setMainProgressText("");
        return false;
    }
    if (!readAsNoted(sink)) {
        model::FlowLoaded = false;
        ui.setMainProgressText("");
        return false;
    }
    FlowFiles files;
    try {
        files = readFlowFiles(ui.fileThreads);
    } catch (const std::exception& e) {
        sink.error(withReason(kFlowReadMessage, e));
        model::FlowLoaded = false;
        model::RunAborted = true;
        ui.setMainProgressText("");
        return false;
    }

    // The flow logs lie beside the converted flow file, as the flow conversion names them.
    const std::string flwPath = r.FlowRecordFile.utf8();
    try {
        storeName(r.FlowInfoLogFile, flowLogFileName(flwPath, ".pf1"));
        storeName(r.FlowProblemLogFile, flowLogFileName(flwPath, ".pf2"));
    } catch (const std::exception& e) {
        sink.error(e.what());
    }

    model::AllocatePipeStateArrays();
    if (files.wholeArray) {
        model::VarParCstart.assignRows(std::move(files.states), r.nPipes, static_cast<std::size_t>(r.nSteps) + 1);
    } else {
        // Each entry to its own slot (the check found every slot once), in blocks side by side.
        constexpr std::size_t kBlock = 8192;
        const auto& states = files.states;
        base::runBlocks((states.size() + kBlock - 1) / kBlock, ui.fileThreads, [&](std::size_t b) {
            for (std::size_t k = b * kBlock; k < std::min(states.size(), (b + 1) * kBlock); ++k)
                model::VarParCstart[states[k].i][states[k].j] = states[k];
        });
    }
    model::PipeVar = std::move(files.pipeVar);

    model::FlowLoaded = true;
    ui.setMainProgressText("");
    rewriteProjectFile(sink);
    ui.flowVariationLoaded(r.FlowVariation);
    return true;
}

bool LoadConvertedDosing(base::MessageSink& sink) {
    const auto& r = ProjectSetupRecord;
    if (!optionalFilePresent(r.DosingPlanFile)) {
        for (model::PipeResultsType& p : model::PipeResults) p.DosingUpstream = false;
        model::DosingPoints.clear();
        return true;
    }
    const std::string path = r.DosingPlanFile.utf8();
    try {
        model::DosingPoints = parseDosingPlan(base::readWholeFile(path), r.nSteps, r.nPipes, path);
    } catch (const std::exception& e) {
        sink.error(e.what());
        model::RunAborted = true;
        return false;
    }
    for (model::PipeResultsType& p : model::PipeResults) p.DosingUpstream = false;
    for (const model::DosingType& point : model::DosingPoints)
        if (point.n < model::PipeResults.size()) model::PipeResults[point.n].DosingUpstream = true;
    return true;
}

bool LoadNodeFixedFile(base::MessageSink& sink, LoaderUi& ui) {
    const auto& r = ProjectSetupRecord;
    try {
        model::NodeFixed = readExactly<model::NodeFixedType>(r.NodeFixedRecordFile.utf8(), r.nNodes);
    } catch (const std::exception& e) {
        sink.error(withReason(kNodeFixedReadMessage, e));
        model::RunAborted = true;
        ui.setBusyCursor(false);
        return false;
    }
    return true;
}

bool LoadNodeVariedFile(base::MessageSink& sink, LoaderUi& ui) {
    const auto& r = ProjectSetupRecord;
    const std::size_t nodes = r.nNodes;
    const std::size_t steps = r.nSteps;
    model::PipeStepArray<model::NodeVariedType>::Storage flat;
    try {
        flat = base::readRecordFile<model::NodeVariedType, model::ZeroedAllocator<model::NodeVariedType>>(
            r.NodeVariedRecordFile.utf8(), nodes * steps, 0, ui.fileThreads);
    } catch (const std::exception& e) {
        sink.error(withReason(kNodeVariedReadMessage, e));
        model::RunAborted = true;
        ui.setBusyCursor(false);
        return false;
    }
    model::NodeVaried.assignRows(std::move(flat), nodes, steps);
    return true;
}

bool LoadGasFlowFile(base::MessageSink& sink) {
    const auto& r = ProjectSetupRecord;
    if (!optionalFilePresent(r.GasFlowRecordFile)) return true;
    const std::size_t pipes = r.nPipes;
    const std::size_t columns = static_cast<std::size_t>(r.nSteps) + 1;
    model::PipeStepArray<model::PipeLoadedParType>::Storage flat;
    try {
        flat = base::readRecordFile<model::PipeLoadedParType, model::ZeroedAllocator<model::PipeLoadedParType>>(
            r.GasFlowRecordFile.utf8(), pipes * columns);
    } catch (const std::exception& e) {
        sink.error(e.what());
        model::RunAborted = true;
        return false;
    }
    model::PipeLoadedPar.assignRows(std::move(flat), pipes, columns);
    return true;
}

namespace {

// An optional file of any number of records: read only when it exists.
template <class T>
bool loadOptionalTable(const base::ShortStr<255>& name, std::vector<T>& target, base::MessageSink& sink) {
    if (!optionalFilePresent(name)) return true;
    try {
        target = base::readRecordFile<T>(name.utf8());
    } catch (const std::exception& e) {
        sink.error(e.what());
        model::RunAborted = true;
        return false;
    }
    return true;
}

} // namespace

bool LoadPipeMaterialFile(base::MessageSink& sink) {
    return loadOptionalTable(ProjectSetupRecord.MaterialRecordFile, model::PipeMaterials, sink);
}

bool LoadConvertedXYcallouts(base::MessageSink& sink) {
    const auto& r = ProjectSetupRecord;
    if (!optionalFilePresent(r.XYCalloutRecordFile)) return true;
    try {
        model::XYcallouts = readExactly<model::XYcalloutsType>(r.XYCalloutRecordFile.utf8(),
                                                              static_cast<std::size_t>(r.nXYCallouts) + 1);
    } catch (const std::exception& e) {
        sink.error(e.what());
        model::RunAborted = true;
        return false;
    }
    return true;
}

bool LoadConvertedSpecialNodes(base::MessageSink& sink) {
    return loadOptionalTable(ProjectSetupRecord.GasEqCalloutRecordFile, model::GasEqCallouts, sink);
}

// ---- The dosing plan ------------------------------------------------------------

std::string dosingPlanProposal(std::string_view dosingTextFile, std::string_view networkTextFile,
                               std::string_view projectFile) {
    return networkFolderFileName(networkTextFile, projectFile,
                                 "_" + changeFileExt(fileNameOfPath(dosingTextFile), ".dos"));
}

std::string defaultDosingPlanName(std::string_view networkTextFile, std::string_view projectFile) {
    return networkFolderFileName(networkTextFile, projectFile, "_DefaultDosing.dos");
}

std::string dosingPlanNumber(double value) { return base::formatReal23(value); }

std::string dosingPlanText(const std::vector<model::DosingType>& points, std::size_t steps) {
    // Every number is 23 characters and its line end 2.
    std::string out;
    out.reserve(points.size() * (16 + (steps + 1) * 10 * 25));
    const auto number = [&](double v) {
        base::appendReal23(out, v); // as dosingPlanNumber
        out += "\r\n";
    };
    for (const model::DosingType& p : points) {
        out += std::to_string(p.n);
        out += p.FlowProp ? "\r\n1\r\n" : "\r\n0\r\n";
        model::forEachDosingSeries(p, [&](const std::vector<double>& series, double) {
            for (std::size_t s = 0; s < steps; ++s) number(s < series.size() ? series[s] : 0.0);
        });
        model::forEachDosingSeries(p, [&](const std::vector<double>&, double mean) { number(mean); });
    }
    return out;
}

std::vector<model::DosingType> parseDosingPlan(std::string_view text, std::size_t steps, std::size_t pipeCount,
                                               const std::string& path) {
    std::vector<std::string> lines = base::splitTextLines(text);
    // Blank lines after the last block end the plan.
    const auto blank = [](std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; };
    while (!lines.empty() && blank(lines.back())) lines.pop_back();

    std::size_t next = 0;
    const auto trimmed = [](std::string_view s) {
        const std::size_t a = s.find_first_not_of(" \t");
        const std::size_t b = s.find_last_not_of(" \t");
        return a == std::string_view::npos ? std::string_view() : s.substr(a, b - a + 1);
    };
    const auto fail = [&](std::size_t line, const std::string& why) -> void {
        throw base::FileError(path, "line " + std::to_string(line + 1) + ": " + why);
    };
    const auto integer = [&]() {
        if (next >= lines.size()) fail(next, "the dosing plan ends inside a block");
        long long v = 0;
        if (!base::parseInteger(trimmed(lines[next]), v)) fail(next, "is no whole number");
        ++next;
        return v;
    };
    const auto number = [&]() {
        if (next >= lines.size()) fail(next, "the dosing plan ends inside a block");
        double v = 0;
        if (!base::parseNumber(trimmed(lines[next]), '.', v) || !std::isfinite(v)) fail(next, "is no number");
        ++next;
        return v;
    };

    std::vector<model::DosingType> points;
    while (next < lines.size()) {
        model::DosingType p;
        const std::size_t first = next;
        const long long n = integer();
        if (n < 0 || static_cast<unsigned long long>(n) >= pipeCount)
            fail(first, "pipe index " + std::to_string(n) + " is not a pipe of the network");
        p.n = static_cast<std::uint32_t>(n);
        p.FlowProp = integer() != 0;
        model::forEachDosingSeries(p, [&](std::vector<double>& series, double&) {
            series.assign(steps, 0.0);
            for (std::size_t s = 0; s < steps; ++s) series[s] = number();
        });
        model::forEachDosingSeries(p, [&](std::vector<double>&, double& mean) { mean = number(); });
        points.push_back(std::move(p));
    }
    return points;
}

} // namespace corvane::project
