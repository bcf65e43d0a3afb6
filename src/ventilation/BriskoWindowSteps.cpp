/*
 * Carries out the file work behind the ventilation window's show and close events and its folder
 * commands, working on the global project records. folderField maps each BriskoFolder to its path
 * field in ProjectSetupRecord, so the show, close and choose steps all read and write the same
 * four fields. Showing first replaces every field that names no folder, then creates all four
 * folders. It rewrites the project file and the general file only when a field was replaced.
 * Closing copies VentType into VentTypeOld before the node and network records are written
 * together in one transaction.
 */
#include "ventilation/BriskoWindowSteps.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "model/ParameterSetChange.h"
#include "project/ConversionTransaction.h"
#include "project/ProjectFiles.h"
#include "project/StartupRestore.h"
#include "ventilation/RunRegister.h"

namespace corvane::ventilation {

namespace fs = std::filesystem;

namespace {

// Local falls through to the final return, so any value outside the first three cases also maps to
// BKLocalDir and the function never ends without a return.
base::ShortStr<255>& folderField(BriskoFolder which) {
    auto& r = model::ProjectSetupRecord;
    switch (which) {
    case BriskoFolder::Root: return r.BKRootDir;
    case BriskoFolder::Input: return r.BKInputDir;
    case BriskoFolder::Output: return r.BKOutputDir;
    case BriskoFolder::Local: break;
    }
    return r.BKLocalDir;
}

constexpr BriskoFolder kFolders[] = {BriskoFolder::Root, BriskoFolder::Input, BriskoFolder::Output,
                                     BriskoFolder::Local};

// The error_code overload makes a path that cannot be inspected count as no folder instead of
// throwing; an empty path is never a folder.
bool isFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(fs::path(path), ec);
}

// The general file is rewritten only when a path for it is known; otherwise this does nothing.
void writeGeneralWhenBound() {
    if (!project::generalFilePath().empty()) project::writeGeneralFile();
}

} // namespace

// Example: home "/u" gives "/u/zol_model/input" for Input and "/u/zol_model/zol_main" for Local.
// With home empty and HOME unset or empty, the current working folder is the base.
std::string defaultBriskoFolder(BriskoFolder which, const std::string& home) {
    std::string base = home;
    if (base.empty()) {
        const char* h = std::getenv("HOME");
        base = h && *h ? std::string(h) : fs::current_path().string();
    }
    const fs::path root = fs::path(base) / "zol_model";
    switch (which) {
    case BriskoFolder::Root: return root.string();
    case BriskoFolder::Input: return (root / "input").string();
    case BriskoFolder::Output: return (root / "output").string();
    case BriskoFolder::Local: break;
    }
    return (root / "zol_main").string();
}

BriskoShowOutcome briskoFormShow(const std::string& home) {
    BriskoShowOutcome out;
    // Every field gets its final value before the second loop creates folders, so creation always
    // works on the paths that will be stored.
    for (const BriskoFolder f : kFolders) {
        auto& field = folderField(f);
        if (!isFolder(field.utf8())) {
            field.assignUtf8(defaultBriskoFolder(f, home));
            out.foldersReset = true;
        }
    }
    for (const BriskoFolder f : kFolders) {
        const std::string path = folderField(f).utf8();
        std::error_code ec;
        // create_directories also returns false without an error when the folder already exists,
        // so only a false result with a set error code counts as failure.
        if (!isFolder(path) && !fs::create_directories(fs::path(path), ec) && ec)
            throw base::FileError(path, "the folder cannot be created: " + ec.message());
    }
    if (out.foldersReset) {
        project::writeProjectFile();
        // The root is copied into CurrentProjectRecord so that it matches what was just written to
        // the project file.
        model::CurrentProjectRecord.BKRootDir = model::ProjectSetupRecord.BKRootDir;
        writeGeneralWhenBound();
    }
    out.registerDropped = CompactSentRegister(model::ProjectSetupRecord.BKRootDir.utf8());
    // The node count is the smaller of the header count and the loaded array. The scan stops at
    // the first node with a negative Avent, which marks missing vent data.
    const std::size_t nodes = std::min<std::size_t>(model::ProjectSetupRecord.nNodes, model::NodeFixed.size());
    for (std::size_t k = 0; k < nodes && !out.ventsMissing; ++k)
        if (model::NodeFixed[k].Avent < 0.0) out.ventsMissing = true;
    return out;
}

BriskoCloseOutcome briskoFormClose(bool useBash) {
    BriskoCloseOutcome out;
    map::BriskoNetsShown = false;
    map::BriskoNodeLayerLive = false;
    const auto& r = model::ProjectSetupRecord;
    if (!model::NodeFixed.empty()) {
        // VentTypeOld is refreshed for every loaded node even when no file is written, so the copy
        // in memory is current while the structure is being edited.
        for (auto& f : model::NodeFixed) f.VentTypeOld = f.VentType;
        if (model::structureEdited()) {
            out.memoLine = kVentDataInMemoryMessage;
        } else if (!r.NodeFixedRecordFile.empty() && !r.NetworkRecordFile.empty()) {
            // Both record files are staged and committed together, so either both are rewritten or
            // neither is; only the first nNodes and nPipes records are staged.
            project::ConversionTransaction tx(project::currentProjectFile());
            tx.stageRecords(r.NodeFixedRecordFile.utf8(), project::firstRecords(model::NodeFixed, r.nNodes));
            tx.stageRecords(r.NetworkRecordFile.utf8(), project::firstRecords(model::PipeLayout, r.nPipes));
            tx.commit();
            out.filesWritten = true;
        }
    }
    out.registerDropped = pruneSentRegister(r.BKRootDir.utf8());
    // The parameter file is touched only when the stored UseBash differs from the requested one;
    // ParameterSetChange carries the store.
    if (bool(model::ParSetRecord.UseBash) != useBash) {
        model::ParameterSetChange change;
        model::ParSetRecord.UseBash = useBash;
        change.store([] { project::writeParameterFile(); });
        out.parameterFileWritten = true;
    }
    return out;
}

std::string chosenFolderProblem(BriskoFolder which, const std::string& path) {
    // The blank test runs before the record test, so a path with a space always gets this message,
    // which names the folder kind.
    if (path.find(' ') != std::string::npos) {
        const char* what = which == BriskoFolder::Root     ? "root"
                           : which == BriskoFolder::Input  ? "input"
                           : which == BriskoFolder::Output ? "output"
                                                           : "local";
        return std::string("No spaces are allowed in the name of the file path of the ") + what +
               " directory. Please rename the root directory and try again.";
    }
    // Assigning into a scratch field tests whether the path fits the record without touching the
    // real folder field.
    base::ShortStr<255> probe;
    std::string error;
    if (!model::setPath(probe, path, error)) return "The folder " + path + " cannot be used: " + error;
    return {};
}

bool chooseBriskoFolder(BriskoFolder which, const std::string& path, base::MessageSink& sink) {
    const std::string problem = chosenFolderProblem(which, path);
    if (!problem.empty()) {
        sink.inform(problem);
        return false;
    }
    folderField(which).assignUtf8(path);
    project::writeProjectFile();
    if (which == BriskoFolder::Root) {
        model::CurrentProjectRecord.BKRootDir = model::ProjectSetupRecord.BKRootDir;
        writeGeneralWhenBound();
    } else if (which == BriskoFolder::Local && !base::fileExists((fs::path(path) / "brisko.exe").string())) {
        sink.inform("The file brisko.exe is not in the directory. Brisko will therefore not run locally.");
    }
    return true;
}

} // namespace corvane::ventilation
