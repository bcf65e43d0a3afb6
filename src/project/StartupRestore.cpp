#include "project/StartupRestore.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "base/TemporaryFiles.h"
#include "model/CurrentProjectRecord.h"
#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "parameters/exchange/ParameterExchange.h"
#include "project/CommitJournal.h"
#include "project/OwnFiles.h"
#include "project/ProjectDiskWatch.h"
#include "project/ProjectFiles.h"
#include "project/ProjectLock.h"

namespace corvane::project {

namespace {

namespace fs = std::filesystem;
using model::CurrentProjectRecord;
using model::ParSetRecord;
using model::ProjectSetupRecord;

std::string g_generalFile;
std::string g_projectFile;

// Whether a path can name a file on this system at all.
bool nativePath(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return true;
#else
    if (path.find('\\') != std::string::npos) return false;
    const bool driveLetter = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    return !driveLetter;
#endif
}

// An existing file named by a path of this system.
bool pathExistsHere(const std::string& path) { return !path.empty() && nativePath(path) && base::fileExists(path); }

// Reads the first sizeof(T) bytes of a file into `rec`. False when the file is
// shorter, cannot be read, or the record fails its validation; `size` receives
// the file's size when it could be read, `why` the reason of a failure.
template <class T>
bool readLeadingRecord(const std::string& path, T& rec, std::size_t& size, std::string* why = nullptr) {
    const auto fail = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    // Only the record is read: a file of any size costs one record's read.
    std::string bytes(sizeof(T), '\0');
    try {
        base::FileReader file(path);
        size = file.size();
        if (size < sizeof(T))
            return fail("it holds " + std::to_string(size) + " bytes, fewer than the " + std::to_string(sizeof(T)) +
                        " of a whole record");
        file.readAll(bytes.data(), sizeof(T));
    } catch (const base::FileError& e) {
        return fail(e.what());
    }
    std::memcpy(static_cast<void*>(&rec), bytes.data(), sizeof(T));
    base::RecordCheck check;
    base::validateRecord(rec, check);
    if (!check.ok()) return fail(check.reason());
    return true;
}

// A file that cannot be used and is about to be replaced is kept first, under
// its name followed by ".unreadable" (then "-2", "-3", ... while a name is
// taken), so that a repair never destroys what the user had. It is kept by
// that second name, never copied: a file of any size costs nothing to keep,
// and the repair then puts a new file in place under its own name. Where the
// file system has no second names it is renamed. Returns the kept name;
// nothing to keep (no regular file): empty. Throws when it cannot be kept;
// the file must then be left alone.
std::string keepUnreadableFile(const std::string& path) {
    if (base::fileSize(path) <= 0) return {}; // nothing there to lose
    constexpr int kMaxNames = 1000;
    for (int k = 1; k <= kMaxNames; ++k) {
        const std::string kept = path + ".unreadable" + (k == 1 ? std::string() : "-" + std::to_string(k));
        if (fs::symlink_status(fs::path(kept)).type() != fs::file_type::not_found) continue;
        if (!base::linkFileSynced(path, kept)) base::renameFileSynced(path, kept);
        return kept;
    }
    throw base::FileError(path, "every name for keeping the unreadable file is taken");
}

// Keeps the unusable file at `path` before a repair replaces it. Returns the
// copy's name (empty: nothing to keep); nothing when it could not be kept:
// that is reported, with what stands in its place (`replacement`), and the
// file must not be replaced.
std::optional<std::string> keepCopyBeforeRepair(const std::string& path, const std::string& why,
                                                const std::string& kind, const std::string& replacement,
                                                base::MessageSink& sink) {
    try {
        return keepUnreadableFile(path);
    } catch (const std::exception& e) {
        sink.error(path + " cannot be read as a " + kind + " (" + why + "), and no copy of it could be kept: " +
                   e.what() + ". The file is left as it is; " + replacement + " for now.");
        return std::nullopt;
    }
}

// Tells the user that the unusable file was kept as `copy` and what replaced it.
void announceKeptCopy(const std::string& path, const std::string& why, const std::string& kind,
                      const std::string& copy, const std::string& replacement, base::MessageSink& sink) {
    if (!copy.empty())
        sink.warn(path + " cannot be read as a " + kind + " (" + why + "). It is kept as " + copy + "; " +
                  replacement + ".");
}

// Keeps the unusable file at `path` before a repair replaces it and tells the
// user so. False when it could not be kept: it is then reported and must not
// be replaced.
bool keepBeforeRepair(const std::string& path, const std::string& why, const std::string& kind,
                      const std::string& replacement, base::MessageSink& sink) {
    const std::optional<std::string> copy = keepCopyBeforeRepair(path, why, kind, replacement, sink);
    if (!copy) return false;
    announceKeptCopy(path, why, kind, *copy, replacement, sink);
    return true;
}

// Writes one record, a file of the project `projectFile` under its lock
// (none for "General.dat"); a failure (a project another command holds
// included) is reported and the start-up goes on with the record in memory.
// True when written.
template <class T>
bool writeReported(const std::string& path, const T& rec, base::MessageSink& sink,
                   const std::string& projectFile = {}) {
    try {
        std::optional<ProjectLockGuard> lock;
        if (!projectFile.empty()) lock.emplace(projectFile);
        base::writeSingleRecord(path, rec);
        return true;
    } catch (const std::exception& e) {
        sink.error(e.what());
        return false;
    }
}

void emptyGeneralRecord() {
    CurrentProjectRecord.ProjectFile.assign("");
    CurrentProjectRecord.Spare.assign("");
    CurrentProjectRecord.BKRootDir.assign("");
}

// "General.dat": read it, or create or repair it.
void restoreGeneralFile(const std::string& folder, StartupOutcome& out, base::MessageSink& sink) {
    g_generalFile = fs::absolute(fs::path(folder) / model::kGeneralFileName).lexically_normal().string();
    out.generalFile = g_generalFile;

    if (!base::fileExists(g_generalFile)) {
        emptyGeneralRecord();
        writeReported(g_generalFile, CurrentProjectRecord, sink);
        return;
    }
    // A longer file is read from its first record and left as it is.
    std::size_t size = 0;
    if (!readLeadingRecord(g_generalFile, CurrentProjectRecord, size)) {
        emptyGeneralRecord();
        writeReported(g_generalFile, CurrentProjectRecord, sink);
        return;
    }
    // A commit cut short is finished or undone before anything of the project
    // is looked at (its project file may be the one missing). A project whose
    // journal cannot be used is left alone and remembered as it is.
    const std::string remembered = resolvePath(folder, CurrentProjectRecord.ProjectFile.utf8());
    if (!remembered.empty() && !recoverProject(remembered, sink)) return;
    if (recordPathExists(CurrentProjectRecord.ProjectFile, folder)) {
        // The project is its real file: a link to it opens the same project
        // (its lock and journals beside the real file). Memory holds that
        // name; "General.dat" takes it when it is next written.
        if (nativePath(remembered)) {
            std::string error;
            base::ShortStr<255> real;
            if (model::setPath(real, realProjectPath(fs::absolute(remembered).lexically_normal().string()), error))
                CurrentProjectRecord.ProjectFile = real;
        }
        out.projectExists = true;
        out.projectName = baseNameWithoutExtension(CurrentProjectRecord.ProjectFile.utf8());
        return;
    }
    // The remembered project is gone: forget it and its Brisko folder, keep the spare string.
    CurrentProjectRecord.ProjectFile.assign("");
    CurrentProjectRecord.BKRootDir.assign("");
    writeReported(g_generalFile, CurrentProjectRecord, sink);
}

// The project record of the remembered project, or the reset record.
void restoreProjectFile(const std::string& folder, StartupOutcome& out, base::MessageSink& sink) {
    g_projectFile.clear();
    // Start from the blank record of a fresh process, so that nothing of an
    // earlier project survives a repair.
    ProjectSetupRecord = model::ProjectSetupRecordT{};
    if (!out.projectExists) {
        model::ResetProjectRecord(true);
        return;
    }
    g_projectFile = resolvePath(folder, CurrentProjectRecord.ProjectFile.utf8());

    // Read as every reader of a project file reads it (one whole, sound
    // record), so that start-up accepts exactly what the builder opens.
    bool kept = true;
    try {
        ProjectSetupRecord = readProjectFile(g_projectFile);
        if (ProjectSetupRecord.BKRootDir.empty()) ProjectSetupRecord.BKRootDir = CurrentProjectRecord.BKRootDir;
        // A project folder copied whole still names the files it was copied from.
        const std::vector<std::string> adopted = adoptFilesBesideProject(ProjectSetupRecord, g_projectFile);
        if (!adopted.empty()) sink.inform(adoptedFilesMessage(g_projectFile, adopted));
        return;
    } catch (const base::FileError& e) {
        ProjectSetupRecord = model::ProjectSetupRecordT{};
        kept = keepBeforeRepair(g_projectFile, e.what(), "project file", "the project starts again empty", sink);
    }

    model::ResetProjectRecord(true);
    const std::string parName = changeFileExt(CurrentProjectRecord.ProjectFile.str(), ".par");
    std::string error;
    if (!model::setPath(ProjectSetupRecord.ParFileName, base::cp1252ToUtf8(parName), error))
        sink.error(base::cp1252ToUtf8(parName) + ": " + error);
    if (kept) out.projectRewritten = writeReported(g_projectFile, ProjectSetupRecord, sink, g_projectFile);
}

// The parameter record named by the project record, or the factory set.
void restoreParameterFile(const std::string& folder, StartupOutcome& out, base::MessageSink& sink) {
    const ParameterFileState state = acceptParameterFile(folder, g_projectFile, sink, false);
    if (state == ParameterFileState::Missing) return;
    const std::string parPath = resolvePath(folder, parameterFileOf(ProjectSetupRecord, g_projectFile));
    out.parametersRewritten = (state == ParameterFileState::Repaired ||
                               state == ParameterFileState::RepairedWithImport) &&
                              base::fileSize(parPath) == static_cast<std::int64_t>(sizeof(model::ParSetRecordT));
    out.parametersImported = state == ParameterFileState::RepairedWithImport;
}

} // namespace

ParameterFileState loadOrRepairParameterFile(const std::string& parPath, const std::string& iniPath,
                                             const std::string& projectFile, base::MessageSink& sink) {
    std::size_t size = 0;
    model::ParSetRecordT rec;
    std::string why;
    if (readLeadingRecord(parPath, rec, size, &why)) {
        if (size == sizeof(model::ParSetRecordT)) {
            ParSetRecord = rec;
            return ParameterFileState::Read;
        }
        why = "it holds " + std::to_string(size) + " bytes, a parameter file " +
              std::to_string(sizeof(model::ParSetRecordT));
    }
    model::setFactoryParameterSet();
    const std::string factory = "the parameters are the factory values";
    // Only the project's own folder is repaired: a file the record names
    // elsewhere is neither kept, created nor written.
    if (!liesInProjectFolder(parPath, projectFile)) {
        sink.warn(outsideFileLeftMessage(parPath, why, "parameter file", factory, projectFile));
        return ParameterFileState::LeftAsItIs;
    }
    // Nor one another project file claims (the project this project file
    // was copied from): it is that project's to repair.
    if (!projectFile.empty())
        if (const std::string claimant = parameterFileClaimant(parPath, projectFile, ProjectSetupRecord);
            !claimant.empty()) {
            sink.warn(notOwnFileLeftMessage(parPath, why, "parameter file",
                                            claimedParameterFileRefusal(claimant, ProjectSetupRecord, projectFile),
                                            factory));
            return ParameterFileState::LeftAsItIs;
        }
    // A link at the parameter file's name is neither renamed nor written
    // through: what it leads to is not the project's to replace.
    if (std::error_code ec; fs::is_symlink(fs::symlink_status(parPath, ec))) {
        sink.warn(parPath + " cannot be read as a parameter file (" + why + "). It is a symbolic link to " +
                  base::followedPath(parPath) +
                  ", and no file is written through a link at the name of a project's file: it is left as it is; " +
                  factory + " for now.");
        return ParameterFileState::LeftAsItIs;
    }
    // What replaced the file is told once it is known: the import of the
    // parameter text file may still fail.
    const std::optional<std::string> copy = keepCopyBeforeRepair(parPath, why, "parameter file", factory, sink);
    if (!copy) return ParameterFileState::Repaired;
    const auto announce = [&](const std::string& replacement) {
        announceKeptCopy(parPath, why, "parameter file", *copy, replacement, sink);
    };
    // The factory set is written first: the import reads the parameter file it
    // completes, and a failed import then leaves a whole, valid file.
    if (!writeReported(parPath, ParSetRecord, sink, projectFile)) {
        announce(factory);
        return ParameterFileState::Repaired;
    }
    // The repair names the project's parameter text file for later exports and
    // imports, whether or not the file exists.
    exchange::IniFileName = iniPath;
    if (!pathExistsHere(iniPath)) {
        announce(factory);
        return ParameterFileState::Repaired;
    }
    exchange::ExchangeFiles files;
    files.parameterFile = parPath;
    if (!projectFile.empty()) files.projectFile = projectFile;
    std::vector<std::string> warnings;
    try {
        // All or nothing: a text file that cannot be imported leaves the factory set.
        warnings = exchange::ImportParametersFromIni(withJournal(files));
    } catch (const std::exception& e) {
        announce(factory + ": the parameter text file " + iniPath + " could not be imported");
        sink.error(e.what());
        return ParameterFileState::Repaired;
    }
    announce(factory + " with those of " + iniPath);
    if (!warnings.empty()) sink.warn(exchange::importWarningsMessage(iniPath, warnings));
    return ParameterFileState::RepairedWithImport;
}

ParameterFileState acceptParameterFile(const std::string& folder, const std::string& projectFile,
                                       base::MessageSink& sink, bool createMissing) {
    auto& r = ProjectSetupRecord;
    if (!r.ParFileName.empty() && !nativePath(r.ParFileName.utf8()) && !projectFile.empty()) {
        std::string error;
        if (!model::setPath(r.ParFileName, changeFileExt(projectFile, ".par"), error)) sink.error(error);
    }
    // A folder copied whole reads its own copy of its original's file.
    const std::string named = parameterFileOf(r, projectFile);
    if (named.empty() || (!createMissing && !(nativePath(named) && pathExistsHere(resolvePath(folder, named))))) {
        model::setFactoryParameterSet();
        return ParameterFileState::Missing;
    }
    const std::string parPath = resolvePath(folder, named);
    const std::string iniPath = resolvePath(folder, r.ParTextFileName.utf8());
    return loadOrRepairParameterFile(parPath, iniPath, projectFile, sink);
}

std::string resolvePath(const std::string& folder, const std::string& path) {
    if (path.empty()) return {};
    const fs::path p(path);
    if (p.is_absolute() || folder.empty()) return path;
    return (fs::path(folder) / p).string();
}

bool recordPathExists(const base::ShortStr<255>& path, const std::string& folder) {
    const std::string utf8 = path.utf8();
    return nativePath(utf8) && pathExistsHere(resolvePath(folder, utf8));
}

std::string baseNameWithoutExtension(const std::string& path) {
    const std::size_t sep = path.find_last_of("/\\:");
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

std::string changeFileExt(const std::string& path, const std::string& ext) {
    const std::size_t sep = path.find_last_of("/\\:");
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) return path.substr(0, dot) + ext;
    return path + ext;
}

const std::string& generalFilePath() { return g_generalFile; }

const std::string& projectFilePath() { return g_projectFile; }

void writeGeneralFile() {
    if (g_generalFile.empty()) throw base::FileError(model::kGeneralFileName, "no file bound to the record");
    base::writeSingleRecord(g_generalFile, CurrentProjectRecord);
}

StartupOutcome StartupRestore(const std::string& workingFolder, base::MessageSink& sink) {
    StartupOutcome out;
    restoreGeneralFile(workingFolder, out, sink);
    {
        // The project is read and repaired under its lock, and noted as read
        // (ProjectDiskWatch.h). A project another command holds is read as it
        // stands; a repair it needs is then refused and reported.
        const FreshReadScope fresh;
        std::optional<ProjectLockGuard> lock;
        const std::string projectFile =
            out.projectExists ? resolvePath(workingFolder, CurrentProjectRecord.ProjectFile.utf8()) : std::string();
        if (!projectFile.empty()) {
            try {
                lock.emplace(projectFile);
            } catch (const std::exception&) {
            }
        }
        restoreProjectFile(workingFolder, out, sink);
        restoreParameterFile(workingFolder, out, sink);
        if (!projectFile.empty()) noteProjectOnDisk(projectFile);
    }

    const auto& r = ProjectSetupRecord;
    out.hydraulicsCacheExists = recordPathExists(r.WaterHydFile, workingFolder) &&
                                recordPathExists(r.GasHydFile, workingFolder);
    out.hydraulicsName = baseNameWithoutExtension(r.WaterHydFile.utf8());
    out.networkFileExists = recordPathExists(r.NetworkFileName, workingFolder);
    out.flowFileExists = recordPathExists(r.FlowFileName, workingFolder);
    out.matterFileExists = recordPathExists(r.MatterFileName, workingFolder);
    out.dosingFileExists = recordPathExists(r.DosingFileName, workingFolder);
    return out;
}

} // namespace corvane::project
