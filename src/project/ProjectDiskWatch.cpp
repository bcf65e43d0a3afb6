/*
 * Keeps, for each process, a note of every file of the project it holds (whether it exists, its
 * device, inode, size and nanosecond modification time) and compares that note with the disk when
 * the project lock is taken anew. All state sits in one Watch guarded by its mutex. Functions copy
 * what they need under the mutex and do the stat calls and file reads outside it. On the first
 * difference, detail::onLockTaken sets reloadPending and throws ProjectChangedOnDisk.
 * detail::onLockReleased notes the files again, so the process's own writes become the new
 * baseline.
 */
#include "project/ProjectDiskWatch.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "model/Globals.h"
#include "project/ProjectFiles.h"
#include "project/ProjectLock.h"

namespace corvane::project {

namespace {

// One file as it stood.
struct FileState {
    std::string path;
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
};

// A failed stat leaves exists false and every other field zero. Modification time is seconds times
// 1e9 plus nanoseconds: 2 s and 5 ns give 2000000005.
FileState stateOf(const std::string& path) {
    FileState s;
    s.path = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return s;
}

// What differs between a file as noted and as it is now; empty when nothing.
std::string differenceOf(const FileState& was, const FileState& now) {
    // The checks run from coarsest to finest and the first hit wins, so a file renamed over the
    // old one reports "was replaced" even when its size changed too. A file missing both times is
    // no difference.
    if (was.exists && !now.exists) return was.path + " was removed";
    if (!was.exists && now.exists) return was.path + " was made";
    if (!was.exists) return {};
    if (was.device != now.device || was.inode != now.inode) return was.path + " was replaced";
    if (was.size != now.size) return was.path + " changed its size";
    if (was.modifiedNs != now.modifiedNs) return was.path + " was modified";
    return {};
}

// Project names are compared in this absolute, lexically normalised form, so "x/../a.cvp" and
// "a.cvp" from the same working folder match. When absolute() fails, the given path is normalised
// as it stands; symbolic links are not followed.
std::string normalName(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) p = path;
    return p.lexically_normal().string();
}

// The watch of this process. A resource of the process, as the locks are.
struct Watch {
    std::mutex mutex;
    bool on = false;
    std::string project; // normalised; empty: nothing noted
    std::vector<FileState> files;
    // Set by setReloadPending, and cleared there or when the watch is turned off.
    bool reloadPending = false;
    std::uint64_t changesFound = 0;
    // Nesting count of live FreshReadScope objects; inFreshRead is true while it is above zero.
    int freshReads = 0;
    // Copied out under the mutex and called outside it, so the reloader may itself call this
    // file's functions without a deadlock.
    std::function<void()> reloader;
};

Watch g_watch;

// The files to note for `projectFile` (normalised): those the record in
// memory names when it is the open project's, and those its file on disk names.
std::vector<std::string> namesToNote(const std::string& projectFile) {
    // Names from the record in memory and from the file on disk are normalised, sorted and
    // de-duplicated, so a file named by both is noted once. The project file itself is always
    // noted, even when it cannot be read.
    std::vector<std::string> names;
    const std::string open = currentProjectFile();
    if (!open.empty() && normalName(open) == projectFile) {
        const std::vector<std::string> held = heldProjectFileNames(model::ProjectSetupRecord, projectFile);
        names.insert(names.end(), held.begin(), held.end());
    }
    try {
        const model::ProjectSetupRecordT onDisk = readProjectFile(projectFile);
        const std::vector<std::string> held = heldProjectFileNames(onDisk, projectFile);
        names.insert(names.end(), held.begin(), held.end());
    } catch (const std::exception&) {
        // A project file that cannot be read is noted as it is (below).
    }
    names.push_back(projectFile);
    for (std::string& n : names) n = normalName(n);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<FileState> statesOf(const std::vector<std::string>& names) {
    std::vector<FileState> out;
    out.reserve(names.size());
    for (const std::string& n : names) out.push_back(stateOf(n));
    return out;
}

} // namespace

// Turning the watch on notes nothing; a note is taken only by the next noteProjectOnDisk.
void watchProjectsOnDisk(bool on) {
    std::lock_guard<std::mutex> g(g_watch.mutex);
    g_watch.on = on;
    if (!on) {
        g_watch.project.clear();
        g_watch.files.clear();
        g_watch.reloadPending = false;
    }
}

bool watchingProjectsOnDisk() {
    std::lock_guard<std::mutex> g(g_watch.mutex);
    return g_watch.on;
}

// The file states are gathered before the mutex is taken. The new note replaces any earlier one,
// whichever project that was of.
void noteProjectOnDisk(const std::string& projectFile) {
    if (!watchingProjectsOnDisk() || projectFile.empty()) return;
    const std::string project = normalName(projectFile);
    std::vector<FileState> files = statesOf(namesToNote(project));
    std::lock_guard<std::mutex> g(g_watch.mutex);
    g_watch.project = project;
    g_watch.files = std::move(files);
}

void forgetProjectOnDisk() {
    std::lock_guard<std::mutex> g(g_watch.mutex);
    g_watch.project.clear();
    g_watch.files.clear();
}

std::string watchedProject() {
    std::lock_guard<std::mutex> g(g_watch.mutex);
    return g_watch.project;
}

namespace {

// Returns the first difference in sorted name order. A note taken of another project yields
// nothing.
std::optional<std::string> changeSinceNote(const std::string& projectFile) {
    std::vector<FileState> noted;
    {
        std::lock_guard<std::mutex> g(g_watch.mutex);
        if (!g_watch.on || g_watch.project.empty() || projectFile.empty() ||
            g_watch.project != normalName(projectFile))
            return std::nullopt;
        noted = g_watch.files;
    }
    for (const FileState& was : noted) {
        const std::string difference = differenceOf(was, stateOf(was.path));
        if (!difference.empty()) return difference;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> projectChangeOnDisk(const std::string& projectFile) {
    // While a command of this process holds the project, what changed is its own.
    if (projectFile.empty() || holdsProjectLock(projectFile)) return std::nullopt;
    return changeSinceNote(projectFile);
}

std::string projectChangedMessage(const std::string& projectFile, const std::string& change) {
    return "The project " + projectFile + " was changed by another program after this window read it (" + change +
           "). Nothing was written, so that the change is kept; the window reads the project again as it is now. "
           "Repeat the command if it is still wanted.";
}

ProjectChangedOnDisk::ProjectChangedOnDisk(const std::string& projectFile, const std::string& change)
    : base::FileError(projectFile, "the project was changed by another program after this window read it (" + change +
                                       "). Nothing was written, so that the change is kept; the window reads the "
                                       "project again as it is now. Repeat the command if it is still wanted.") {}

bool reloadPending() {
    std::lock_guard<std::mutex> g(g_watch.mutex);
    return g_watch.reloadPending;
}

// changesFound grows on every true setting, even when a reload was already pending.
void setReloadPending(bool pending) {
    std::lock_guard<std::mutex> g(g_watch.mutex);
    g_watch.reloadPending = pending;
    if (pending) ++g_watch.changesFound;
}

std::uint64_t projectChangesFound() {
    std::lock_guard<std::mutex> g(g_watch.mutex);
    return g_watch.changesFound;
}

FreshReadScope::FreshReadScope() {
    std::lock_guard<std::mutex> g(g_watch.mutex);
    ++g_watch.freshReads;
}

FreshReadScope::~FreshReadScope() {
    std::lock_guard<std::mutex> g(g_watch.mutex);
    --g_watch.freshReads;
}

bool inFreshRead() {
    std::lock_guard<std::mutex> g(g_watch.mutex);
    return g_watch.freshReads > 0;
}

void setProjectReloader(std::function<void()> reload) {
    std::lock_guard<std::mutex> g(g_watch.mutex);
    g_watch.reloader = std::move(reload);
}

// The flag is cleared before the reloader runs, so a change the reload itself finds sets it again
// rather than being lost. While any lock is held, this returns false and keeps the flag.
bool reloadChangedProject() {
    std::function<void()> reload;
    {
        std::lock_guard<std::mutex> g(g_watch.mutex);
        if (!g_watch.reloadPending || !g_watch.reloader) return false;
        reload = g_watch.reloader;
    }
    // A command of this process still holds the project: it reads it again
    // when it has ended.
    if (holdsAnyProjectLock()) return false;
    setReloadPending(false);
    reload();
    return true;
}

namespace detail {

// The return value says whether the files were compared, and the lock passes it back as `checked`.
// A fresh read, a watch that is off, or another project skips the comparison.
bool onLockTaken(const std::string& projectFile) {
    if (inFreshRead()) return false;
    const std::string project = normalName(projectFile);
    {
        std::lock_guard<std::mutex> g(g_watch.mutex);
        if (!g_watch.on || g_watch.project != project) return false;
    }
    if (const auto change = changeSinceNote(project)) {
        setReloadPending(true);
        throw ProjectChangedOnDisk(projectFile, *change);
    }
    return true;
}

// Only a taking that compared notes again on release. Inside a FreshReadScope, the opening command
// takes the note itself once it has read the project.
void onLockReleased(const std::string& projectFile, bool checked) {
    if (!checked) return;
    const std::string project = normalName(projectFile);
    {
        std::lock_guard<std::mutex> g(g_watch.mutex);
        if (!g_watch.on || g_watch.project != project) return;
    }
    // What the process wrote while it held the project is what it holds now.
    noteProjectOnDisk(project);
}

} // namespace detail

} // namespace corvane::project
