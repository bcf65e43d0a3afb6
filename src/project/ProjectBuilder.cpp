#include "project/ProjectBuilder.h"

#include <filesystem>
#include <memory>

#include "base/DateTime.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "parameters/exchange/ParameterExchange.h"
#include "project/CommitJournal.h"
#include "project/ConversionTransaction.h"
#include "project/OwnFiles.h"
#include "project/ProjectDiskWatch.h"
#include "project/ProjectFiles.h"
#include "project/StartupRestore.h"

namespace corvane::project {

namespace {

using model::CurrentProjectRecord;
using model::ParSetRecord;
using model::ProjectSetupRecord;

// The project record of a project file, or nothing when the file is not one
// whole, sound record (readProjectFile); `problem` then names the file and
// what is wrong with it.
std::unique_ptr<model::ProjectSetupRecordT> readProjectRecord(const std::string& path, std::string& problem) {
    try {
        return std::make_unique<model::ProjectSetupRecordT>(readProjectFile(path));
    } catch (const base::FileError& e) {
        problem = e.what();
        return nullptr;
    }
}

std::string setupFormatMessage(const std::string& problem) {
    return std::string(kSetupFormatMessage) + "\n\n" + problem;
}

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    const auto abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.lexically_normal().string();
}

FileDialogRequest projectDialog(std::string filter, std::string title) {
    FileDialogRequest r;
    r.filter = std::move(filter);
    r.title = std::move(title);
    r.folder = folderOfPath(currentProjectFile());
    return r;
}

void setLogButtonsWindowText(BuilderUi& ui) {
    for (BuilderButton b : {BuilderButton::InfoLogNetwork, BuilderButton::ProblemLogNetwork,
                            BuilderButton::InfoLogFlow, BuilderButton::ProblemLogFlow})
        ui.setButtonFontColour(b, FontColour::WindowText);
}

} // namespace

std::string newProjectParameterFileMessage(const std::string& projectFile, const std::string& parameterFile,
                                           const std::string& claimant) {
    return "The project file " + projectFile + " is not created: its parameter file " + parameterFile +
           " belongs to the project " + claimant +
           " (its record names it), and a new project would replace its parameters. Nothing was written. Choose "
           "another name for the new project.";
}

std::string createOverACopyMessage(const std::string& projectFile, const std::string& claimant) {
    return "The project file " + projectFile + " is not created anew: the converted files its record names are "
           "those of the project file " + claimant +
           " of the same name (its record names them, or its naming rule gives them), whose text files it shares. "
           "A new project of this name would convert them into the names that project's naming rule gives, and "
           "nothing would lead to it any more. Nothing was written. Create the new project under another name; or "
           "give this project its own copy of the text files and convert them (the network text file first), "
           "which gives it files of its own.";
}

std::optional<std::string> projectFileNameFor(const std::string& chosen) {
    const std::string name = fileNameOfPath(chosen);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return chosen + std::string(kProjectExtension);
    if (name.substr(dot) != kProjectExtension) return std::nullopt;
    return chosen;
}

void rememberProject(const std::string& projectFile, base::MessageSink& sink) {
    storeName(CurrentProjectRecord.ProjectFile, projectFile);
    if (generalFilePath().empty()) return; // no working folder bound: nothing to remember it in
    try {
        writeGeneralFile();
    } catch (const std::exception& e) {
        sink.error(e.what());
    }
}

void ResetAndDelete(BuilderUi& ui) {
    const std::vector<std::string> failed = deleteConvertedFiles(ProjectSetupRecord, currentProjectFile());
    if (!failed.empty()) ui.warn(notDeletedMessage(failed));
    emptyNetworkArrays();
    setLogButtonsWindowText(ui);
}

std::string unexportedEditsQuestion(const std::string& action) {
    std::string capital = action;
    if (!capital.empty() && capital[0] >= 'a' && capital[0] <= 'z') capital[0] = static_cast<char>(capital[0] - 32);
    return "The network in memory has been edited, and the edits have not been exported (Tools, \"Export network, "
           "flow, restrictions, chemicals\"). They are lost if you " +
           action + ". " + capital + " anyway?";
}

bool mayDropUnexportedEdits(base::MessageSink& sink, const std::string& action) {
    if (!model::editsNotExported()) return true;
    return sink.message(base::MsgKind::Confirmation, unexportedEditsQuestion(action), base::kMbYes | base::kMbNo,
                        base::kMbNo) == base::kMbYes;
}

bool mayReconvertNetwork(base::MessageSink& sink, const std::string& action) {
    if (!model::EditsNotExported) return true;
    return sink.message(base::MsgKind::Confirmation, unexportedEditsQuestion(action), base::kMbYes | base::kMbNo,
                        base::kMbNo) == base::kMbYes;
}

CommandResult ProjectCreate(BuilderUi& ui) {
    if (!mayDropUnexportedEdits(ui, "create a new project")) return CommandResult::Cancelled;
    const auto chosen = ui.chooseFileToSave(
        projectDialog("Create a new project file (*.cvp)|*.cvp", "Create a new Corvane project file"));
    if (!chosen) return CommandResult::Cancelled;
    return createProjectFile(*chosen, ui);
}

CommandResult createProjectFile(const std::string& chosen, BuilderUi& ui) {
    const auto named = projectFileNameFor(chosen);
    if (!named) {
        ui.inform(std::string(kExtensionMessage));
        return CommandResult::Refused;
    }
    // The project is its real file: lock, journals and every name the record
    // keeps lie beside it, whatever link the name was given through (the
    // names are kept as given when the record cannot hold the real ones).
    const std::string projectFile = projectPathToKeep(absolutePath(*named));
    // The record must be able to keep the name before anything is changed.
    {
        base::ShortStr<255> probe;
        std::string error;
        if (!model::setPath(probe, projectFile, error)) {
            ui.error(error);
            return CommandResult::Refused;
        }
    }

    // Names of the program's own files beside a project (a journal, a lock,
    // a kept copy) are no project's name: a project file there would be
    // taken for one of them, and its project would stop opening.
    for (const std::string& name : {projectFile, changeFileExt(projectFile, ".par")})
        if (isProgramsOwnFileName(fileNameOfPath(name))) {
            ui.error(ownProjectFileMessage(name));
            return CommandResult::Refused;
        }

    // A project renamed since it was created still names the parameter file
    // of its earlier name: a new project of that name would replace another
    // project's parameters. Refused before anything is looked at or written.
    // Only a parameter file that is there can be another's: the folder's
    // project files are looked at only then.
    if (const std::string par = changeFileExt(projectFile, ".par");
        !base::fileExists(projectFile) && base::fileExists(par)) {
        const std::string claimant =
            OtherProjectFiles(realProjectPath(projectFile)).claimantOf(par, {folderOfPath(projectFile)});
        if (!claimant.empty()) {
            ui.error(newProjectParameterFileMessage(projectFile, par, claimant));
            return CommandResult::Refused;
        }
    }

    // The project is made anew from what is on disk now: nothing is compared
    // with what was read of it before, and what is written is noted as read.
    const FreshReadScope fresh;
    // The project being replaced takes its converted files with it, but only
    // once the new project is written: until then nothing of it is touched.
    // A commit of the project being replaced that was cut short is finished
    // or undone first, so that the files it retires are its real ones.
    if (!recoverProject(projectFile, ui)) return CommandResult::Failed;
    std::unique_ptr<model::ProjectSetupRecordT> replaced;
    if (base::fileExists(projectFile)) {
        const base::MsgButton answer =
            ui.message(base::MsgKind::Warning, std::string(kOverwriteQuestion), base::kMbYes | base::kMbNo);
        if (answer != base::kMbYes) return CommandResult::Cancelled;
        std::string problem;
        replaced = readProjectRecord(projectFile, problem);
        if (!replaced) ui.inform(setupFormatMessage(problem));
        // A copy of a project of the same name that shares its text files:
        // once replaced, nothing would lead to the original any more, and the
        // new project would convert the shared texts into the original's
        // names. Refused before anything is written.
        if (replaced)
            if (const std::string claimant = sameNameClaimant(*replaced, projectFile); !claimant.empty()) {
                ui.error(createOverACopyMessage(projectFile, claimant));
                return CommandResult::Refused;
            }
    }

    std::vector<std::string> notDeleted;
    std::optional<ProjectLockGuard> lock;
    try {
        // Held until the new project is noted as read.
        lock.emplace(projectFile);
        ConversionTransaction tx(projectFile, ConversionTransaction::Start::FromEmptyModel);
        tx.retireFilesOf(replaced ? *replaced : model::ProjectSetupRecordT{});
        model::ResetProjectRecord(true);
        storeName(ProjectSetupRecord.ParFileName, changeFileExt(projectFile, ".par"));
        // The project file exists once committed, so the settings defaults keep it as the last project.
        storeName(CurrentProjectRecord.ProjectFile, projectFile);
        model::setFactoryParameterSet();
        tx.stageRecords(ProjectSetupRecord.ParFileName.utf8(),
                        std::span<const model::ParSetRecordT>(&ParSetRecord, 1));
        model::NetworkLoaded = false;
        model::FlowLoaded = false;
        notDeleted = tx.commit();
    } catch (const std::exception& e) {
        ui.error(e.what());
        return CommandResult::Failed;
    }
    setLogButtonsWindowText(ui);
    if (!notDeleted.empty()) ui.warn(notDeletedMessage(notDeleted));
    rememberProject(projectFile, ui);
    noteProjectOnDisk(projectFile);
    setReloadPending(false);
    return CommandResult::Done;
}

CommandResult ProjectLoad(BuilderUi& ui) {
    if (!mayDropUnexportedEdits(ui, "open another project")) return CommandResult::Cancelled;
    FileDialogRequest request = projectDialog("Load a project file (*.cvp)|*.cvp", "Open a Corvane project file");
    request.fileName = currentProjectFile();
    request.mustExist = true;
    const auto chosen = ui.chooseFileToOpen(request);
    if (!chosen) return CommandResult::Cancelled;
    return openProjectFile(*chosen, ui);
}

namespace {

// Opens the project file `projectFile` (absolute) with its parameter file:
// what openProjectFile does after the name is checked. It is read anew under
// the project's lock, and noted as read (ProjectDiskWatch.h).
CommandResult openProjectWith(const std::string& givenFile, base::MessageSink& sink) {
    std::string projectFile = givenFile;
    const FreshReadScope fresh;
    std::optional<ProjectLockGuard> lock;
    try {
        lock.emplace(projectFile);
    } catch (const std::exception& e) {
        sink.error(e.what());
        return CommandResult::Failed;
    }
    if (!recoverProject(projectFile, sink)) return CommandResult::Failed;
    if (!base::fileExists(projectFile)) {
        sink.inform(std::string(kNoSuchProjectMessage));
        return CommandResult::Refused;
    }
    // Read before anything changes: a project that cannot be opened leaves the
    // open one, "General.dat" and the load flags as they were.
    std::string problem;
    const auto record = readProjectRecord(projectFile, problem);
    if (!record) {
        sink.inform(setupFormatMessage(problem));
        return CommandResult::Failed;
    }
    // Through a link to the project file whose real name the record cannot
    // hold: named as through the folder link its record names.
    projectFile = projectPathToKeep(projectFile, *record);
    {
        base::ShortStr<255> probe;
        std::string error;
        if (!model::setPath(probe, projectFile, error)) {
            sink.error(error);
            return CommandResult::Refused;
        }
    }

    ProjectSetupRecord = *record;
    model::clearLastRunResults();
    model::EditState = model::NetworkEditState::None; // the edits of the network left behind are dropped
    model::EditsNotExported = false;
    // A project folder copied whole still names the files it was copied from.
    const std::vector<std::string> adopted = adoptFilesBesideProject(ProjectSetupRecord, projectFile);
    if (!adopted.empty()) sink.inform(adoptedFilesMessage(projectFile, adopted));
    rememberProject(projectFile, sink);
    acceptParameterFile(folderOfPath(projectFile), projectFile, sink, true);
    model::NetworkLoaded = false;
    model::FlowLoaded = false;
    noteProjectOnDisk(projectFile);
    setReloadPending(false);
    return CommandResult::Done;
}

} // namespace

CommandResult openProjectFile(const std::string& chosen, BuilderUi& ui) {
    const auto named = projectFileNameFor(chosen);
    if (!named) {
        ui.inform(std::string(kExtensionMessage));
        return CommandResult::Refused;
    }
    // The project is its real file: a link to it opens the same project.
    return openProjectWith(projectPathToKeep(absolutePath(*named)), ui);
}

CommandResult reopenProject(base::MessageSink& sink) {
    const std::string projectFile = currentProjectFile();
    if (projectFile.empty()) return CommandResult::Refused;
    const CommandResult result = openProjectWith(projectFile, sink);
    // What the window holds stays refused until the project is read.
    setReloadPending(false);
    return result;
}

void readChangedProjectAgain(const std::string& message, base::MessageSink& sink) {
    sink.warn(message);
    setReloadPending(true);
    // A command of this process that holds the project reads it when it ends.
    if (holdsAnyProjectLock()) return;
    if (!reloadChangedProject()) reopenProject(sink);
}

void ForceRecalc() {
    ProjectSetupRecord.FlowFileAge = 0;
    ProjectSetupRecord.HydraulicsStamp = 0;
}

std::optional<std::string> logFileToShow(BuilderButton logButton) {
    const auto& r = ProjectSetupRecord;
    const base::ShortStr<255>* field = nullptr;
    switch (logButton) {
    case BuilderButton::InfoLogNetwork: field = &r.NetworkInfoLogFile; break;
    case BuilderButton::ProblemLogNetwork: field = &r.NetworkProblemLogFile; break;
    case BuilderButton::InfoLogFlow: field = &r.FlowInfoLogFile; break;
    case BuilderButton::ProblemLogFlow: field = &r.FlowProblemLogFile; break;
    default: return std::nullopt;
    }
    const std::string path = field->utf8();
    if (path.empty() || !base::fileExists(path)) return std::nullopt;
    return path;
}

std::optional<std::string> closeBuilder(bool flowVariationChecked, base::MessageSink& sink) {
    const std::string projectFile = currentProjectFile();
    if (projectFile.empty()) return std::nullopt;
    // The record in memory is written back only over the project it was read from.
    if (const auto change = projectChangeOnDisk(projectFile)) {
        readChangedProjectAgain(projectChangedMessage(projectFile, *change), sink);
        return hydraulicsCaption();
    }
    auto& r = ProjectSetupRecord;
    if (flowVariationChecked != static_cast<bool>(r.FlowVariation))
        sink.inform(std::string(kFlowVariationChangedMessage));

    base::DateTime age = 0;
    const std::string flowFile = r.FlowRecordFile.utf8();
    if (flowFile.empty() || !base::fileAge(flowFile, age)) age = 0;
    r.FlowFileAge = age;
    try {
        storeName(r.WaterHydFile, hydraulicsCacheFileName(projectFile, kWaterHydraulicsSuffix));
        storeName(r.GasHydFile, hydraulicsCacheFileName(projectFile, kGasHydraulicsSuffix));
        writeProjectFile();
    } catch (const ProjectChangedOnDisk& e) {
        // Changed between the look above and the lock.
        readChangedProjectAgain(e.what(), sink);
    } catch (const std::exception& e) {
        sink.error(e.what());
    }
    return hydraulicsCaption();
}

std::string projectCaption() { return "Project: " + baseNameWithoutExtension(currentProjectFile()); }

std::string hydraulicsCaption() {
    return "Hydraulic file: " + baseNameWithoutExtension(ProjectSetupRecord.WaterHydFile.utf8());
}

} // namespace corvane::project
