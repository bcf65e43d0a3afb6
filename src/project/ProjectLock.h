#pragma once
// One command at a time on a project.
//
// Every command that writes a project holds a lock on it while it runs: an
// exclusive flock on a hidden lock file beside the project file
// (".cvlock-" + the project file's name; beside the real file, when the name
// is a link to it: one project, one lock). A second command on the same
// project is refused at once, with a message naming the project and what
// holds it. The kernel drops the lock when the holding process ends, however
// it ends, so a crash leaves no stale lock (only its empty file, taken over
// by the next command); a lock that ends removes its file.
//
// Within one process the lock is taken once: guards for the same project
// nest. Locks taken while a CommandLockScope lives are held until the scope
// ends (cvtool holds one for the whole command, so that the project is not
// changed between its reading and its writing); without a scope a lock ends
// with its last guard (the window's conversions and writes).
//
// A window lets its messages run in the middle of a long command (a
// conversion, a run). A command started by one of them while the first holds
// the project is another command: its guard is refused as another process's
// would be, not nested (PendingEventsScope).
//
// A process that watches its project on disk (ProjectDiskWatch.h) compares
// the project with what it read each time it takes the lock, and refuses the
// lock with ProjectChangedOnDisk when another program changed it; when it
// lets go of the lock it notes the project as it then stands.
//
// Worker processes (model::WorkerProcess: stochastic, calibration and batch
// workers) write no project file and take no lock: their parent may hold it.
#include <string>

#include "base/Errors.h"

namespace corvane::project {

// The lock file of the project file `projectFile`.
std::string lockPathFor(const std::string& projectFile);

// What this process is, for the message another command gets when it is
// refused (for example "cvtool run" or "the Corvane window").
void setLockHolderName(std::string name);

// Thrown when another process holds the project.
class ProjectBusy : public base::FileError {
public:
    using base::FileError::FileError;
};

// Thrown when the lock file's name (or the name a new lock file is first made
// under, the lock file's name followed by "." and the process number) is
// taken by something that is no regular file: a symbolic link, a folder, a
// fifo. Nothing is written to it, and the project is refused as a busy one is;
// the message names it and says to remove it.
class UnusableLockFile : public ProjectBusy {
public:
    using ProjectBusy::ProjectBusy;
};

class ProjectLockGuard {
public:
    // Takes the lock of `projectFile` (or counts one more guard of a lock this
    // process holds). Throws ProjectBusy when another process holds it, and
    // UnusableLockFile when its lock file is no regular file. A
    // folder where no lock file can be made (read-only) is taken as unlocked:
    // no command can write there either.
    explicit ProjectLockGuard(const std::string& projectFile);
    ~ProjectLockGuard();
    ProjectLockGuard(const ProjectLockGuard&) = delete;
    ProjectLockGuard& operator=(const ProjectLockGuard&) = delete;

private:
    // No lock can be had (a folder without write access, a file system
    // without locks): the project is still compared with what was read.
    void takeUnlocked(const std::string& projectFile);

    std::string m_key; // empty when nothing is held
    std::string m_unlockedProject; // compared without a lock: noted again when the guard ends
};

// Keeps the locks taken while it lives until it ends.
class CommandLockScope {
public:
    CommandLockScope();
    ~CommandLockScope();
    CommandLockScope(const CommandLockScope&) = delete;
    CommandLockScope& operator=(const CommandLockScope&) = delete;
};

// While window messages are processed in the middle of a command (the
// window's "let pending messages run"): a guard taken by a command they start
// does not nest in a lock the command holds.
class PendingEventsScope {
public:
    PendingEventsScope();
    ~PendingEventsScope();
    PendingEventsScope(const PendingEventsScope&) = delete;
    PendingEventsScope& operator=(const PendingEventsScope&) = delete;
};

// True when this process holds the lock of `projectFile`.
bool holdsProjectLock(const std::string& projectFile);
// True when this process holds the lock of any project.
bool holdsAnyProjectLock();

} // namespace corvane::project
