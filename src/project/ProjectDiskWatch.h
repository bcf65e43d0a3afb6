#pragma once
// What the window last read of its project on disk.
//
// The window reads a project when it opens it and keeps it in memory while
// the user works with it; it takes the project lock (ProjectLock.h) only
// while it writes. Another program (cvtool, a second window) may change the
// project in between: convert a file, save an edit, run it. Whatever the
// window then wrote from memory would put its old state back over that
// change: the old flow file names over a new flow conversion, or a run of the
// old network committed with start states, cache and a project file stamped
// valid.
//
// So a process that keeps a project in memory watches it (the window turns
// the watch on when it starts; cvtool's window command does the same). When
// it has read the project (opened, created, reopened, restored at start-up)
// and each time it lets go of the project's lock after writing, the state of
// every file of the project it holds in memory (heldProjectFileNames) is
// noted: whether it exists, its device, inode, size and modification time. A
// writer replaces a file by a rename, so a file written anew is another inode;
// a file made or removed counts too. Each time the process takes the lock
// again, the files are compared with the note. When one differs, the lock is
// refused with ProjectChangedOnDisk before anything is written, and the
// project is marked to be read again (reloadPending): the window reads it
// anew as soon as no command of it is running (reloadChangedProject).
//
// Within one process the lock is only checked when it is taken, not when a
// guard nests in one already held: while the lock is held no other program
// can change the project.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/Errors.h"

namespace corvane::project {

// Turns the watch on or off for this process (off by default: a command that
// holds the project from its reading to its writing needs none).
void watchProjectsOnDisk(bool on);
bool watchingProjectsOnDisk();

// Notes the files of the project `projectFile` as they are now, as the state
// the process read (nothing while the watch is off). The names come from the
// project record in memory when `projectFile` is the open project, and from
// the project file on disk.
void noteProjectOnDisk(const std::string& projectFile);
// Drops the note (no project is watched afterwards).
void forgetProjectOnDisk();
// The project whose files are noted (empty when none).
std::string watchedProject();

// What changed on disk since the note of `projectFile` ("FILE was replaced",
// "FILE was removed", ...); nothing when the files are as noted, when no note
// was taken, when the note is of another project, or while this process
// holds the project's lock (what changed then is its own).
std::optional<std::string> projectChangeOnDisk(const std::string& projectFile);

// The one message for the user: the project, what changed, that nothing was
// written and that the project is read again.
std::string projectChangedMessage(const std::string& projectFile, const std::string& change);

// Thrown when the lock of a watched project is taken and the project was
// changed on disk since the process read it; nothing was written.
class ProjectChangedOnDisk : public base::FileError {
public:
    ProjectChangedOnDisk(const std::string& projectFile, const std::string& change);
};

// Set when a change was found; the project is to be read again before the
// process writes it. Cleared by reloadChangedProject and when a project is
// opened or created.
bool reloadPending();
void setReloadPending(bool pending);
// How many times a change was found (setReloadPending(true)) since the process started.
std::uint64_t projectChangesFound();

// Opening a project reads it anew: while a scope lives, taking the lock of
// the project does not compare it with the note, and letting go of it does
// not note it (the command notes what it read when it has read it).
class FreshReadScope {
public:
    FreshReadScope();
    ~FreshReadScope();
    FreshReadScope(const FreshReadScope&) = delete;
    FreshReadScope& operator=(const FreshReadScope&) = delete;
};
bool inFreshRead();

// How the process reads its project again (the project builder window sets
// it: it reopens the project and refreshes the windows; cvtool's window
// command reopens the project). Nothing set: nothing is read again.
void setProjectReloader(std::function<void()> reload);

// Reads the project again through the reloader when a change was found
// (reloadPending) and no command of this process holds the project. Returns
// whether it did.
bool reloadChangedProject();

namespace detail {
// For the lock: called when the process takes the lock of `projectFile`
// anew (throws ProjectChangedOnDisk) and when it lets go of it. `checked`
// tells whether the taking compared the files.
bool onLockTaken(const std::string& projectFile);
void onLockReleased(const std::string& projectFile, bool checked);
} // namespace detail

} // namespace corvane::project
