#include "project/ProjectLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <vector>

#include "base/Paths.h"
#include "project/CommitJournal.h"
#include "project/OwnFileNames.h"
#include "project/OwnFiles.h"
#include "project/ProjectDiskWatch.h"
#include "model/Globals.h"

namespace corvane::project {

namespace {

// What a lock file may hold that is worth showing.
constexpr std::size_t kMaxHolderBytes = 512;

struct HeldLock {
    std::string key; // the lock file's absolute name
    std::string projectFile;
    int fd = -1;
    int guards = 0;
    // The depth of window messages processed in the middle of a command
    // (PendingEventsScope) when the lock was taken.
    int eventDepth = 0;
    bool checked = false; // taking it compared the project with what was read (ProjectDiskWatch.h)
};

// The locks this process holds. They are a resource of the process (a lock
// belongs to the process, not to a run), so they are kept here.
struct LockTable {
    std::mutex mutex;
    std::vector<HeldLock> held;
    int scopes = 0;
    int eventDepth = 0;
    std::string holderName = "another Corvane command";
};

LockTable g_locks;

LockTable& table() { return g_locks; }

std::string keyFor(const std::string& projectFile) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(lockPathFor(projectFile), ec);
    if (ec) p = lockPathFor(projectFile);
    return p.lexically_normal().string();
}

// What the lock file says of its holder (written by the holder once locked).
std::string holderOf(int fd) {
    char buf[kMaxHolderBytes];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    std::string text = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return text.empty() ? std::string("another command") : text;
}

// Why the name `path` of a lock file cannot be used: what stands there is
// no regular file.
std::string notALockFileReason(const std::string& path) {
    struct stat st {};
    std::string what = "no regular file";
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            what = "a symbolic link";
        else if (S_ISDIR(st.st_mode))
            what = "a folder";
        else if (S_ISFIFO(st.st_mode))
            what = "a fifo";
    }
    return "its lock file " + path + " is " + what +
           ", not a lock file of this program; nothing was changed and nothing was written to it. Remove it "
           "(it is no file of the project) and try again.";
}

// Throws UnusableLockFile when something other than a regular file stands
// under the name `path` of a lock file of `projectFile`.
void refuseUnlessRegular(const std::string& path, const std::string& projectFile) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw UnusableLockFile(projectFile, notALockFileReason(path));
}

// The file goes while the lock is still held (see the guard), then the lock.
// What the process now holds of a watched project is noted first, while no
// other program can change it.
void release(HeldLock& h) {
    if (h.fd < 0) return;
    try {
        detail::onLockReleased(h.projectFile, h.checked);
    } catch (const std::exception&) {
        // A note that cannot be taken keeps the earlier one: the next write is refused and the project read again.
    }
    ::unlink(h.key.c_str());
    ::close(h.fd); // closing the only descriptor drops the flock
    h.fd = -1;
}

} // namespace

std::string lockPathFor(const std::string& projectFile) {
    // Beside the real project file: a command through a link to it and one
    // on its real path take one lock.
    const std::string real = realProjectPath(projectFile);
    return base::joinPath(base::folderOfPath(real), std::string(kLockPrefix) + base::fileNameOfPath(real));
}

void setLockHolderName(std::string name) {
    std::lock_guard<std::mutex> g(table().mutex);
    table().holderName = std::move(name);
}

ProjectLockGuard::ProjectLockGuard(const std::string& projectFile) {
    if (model::WorkerProcess) return;
    LockTable& t = table();
    std::lock_guard<std::mutex> g(t.mutex);
    const std::string key = keyFor(projectFile);
    for (HeldLock& h : t.held)
        if (h.key == key) {
            // A command started by a window message processed in the middle
            // of the command that holds the project is another command.
            if (h.eventDepth != t.eventDepth)
                throw ProjectBusy(projectFile, "the project is in use by another command of this window, which has "
                                               "not finished; nothing was changed. Try again when it has finished.");
            ++h.guards;
            m_key = key;
            return;
        }
    // The lock file is removed when the lock ends, so a lock is only good
    // while its file still has the name: a file removed (and perhaps made
    // anew by another command) between the open and the flock is tried again.
    // A new lock file is made whole under a name of its own, locked, and then
    // linked to its name, so that a command refused finds its holder named.
    const std::string text =
        t.holderName + " (process " + std::to_string(::getpid()) + ", since " + localTimeText() + ")\n";
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Not inherited by the programs this process starts: a worker that
        // outlived its parent would otherwise keep the project locked. A link
        // is never followed (the lock file's text would be written over the
        // file it names), and nothing blocks on a fifo.
        fd = ::open(key.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) {
            const std::string fresh = key + "." + std::to_string(::getpid());
            // Made afresh, never opened: whatever has the name already (a link
            // above all) is not written to.
            fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0 && errno == EEXIST) {
                // A file left by a process of this number that died before it
                // could remove it is ours to remove; anything else is refused.
                refuseUnlessRegular(fresh, projectFile);
                ::unlink(fresh.c_str());
                continue;
            }
            if (fd < 0) { // no lock file can be made here: nothing can be written here either
                takeUnlocked(projectFile);
                return;
            }
            const bool made = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                              ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            const bool linked = made && ::link(fresh.c_str(), key.c_str()) == 0;
            ::unlink(fresh.c_str());
            if (!linked) {
                ::close(fd);
                fd = -1;
                if (!made) { // a file system without locks
                    takeUnlocked(projectFile);
                    return;
                }
                continue; // another command made its file first
            }
            break;
        }
        if (fd < 0 && errno == EACCES) fd = ::open(key.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            // A link, a folder, a socket: no lock file of ours.
            refuseUnlessRegular(key, projectFile);
            // A lock file that cannot be opened: a folder that cannot be written.
            takeUnlocked(projectFile);
            return;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            throw UnusableLockFile(projectFile, notALockFileReason(key));
        }
        int rc;
        while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) < 0 && errno == EINTR) {
        }
        if (rc < 0) {
            const int err = errno;
            if (err != EWOULDBLOCK) {
                ::close(fd);
                takeUnlocked(projectFile); // a file system without locks
                return;
            }
            const std::string holder = holderOf(fd);
            ::close(fd);
            throw ProjectBusy(projectFile, "the project is in use by " + holder +
                                               "; nothing was changed. Try again when that has finished.");
        }
        // The name itself, not what a link put in its place since would name.
        struct stat named {};
        if (::fstat(fd, &opened) != 0 || ::lstat(key.c_str(), &named) != 0 || opened.st_dev != named.st_dev ||
            opened.st_ino != named.st_ino) {
            ::close(fd);
            fd = -1;
            continue;
        }
        // The file of a command that ended without removing it: its text
        // replaced in one write. A file of more than one name is also another
        // file (one the folder came with): it is locked but not written.
        if (opened.st_nlink == 1 &&
            ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size())) {
            [[maybe_unused]] const int r = ::ftruncate(fd, static_cast<off_t>(text.size()));
        }
    }
    if (fd < 0) { // the name keeps changing: taken as a folder without locks
        takeUnlocked(projectFile);
        return;
    }
    HeldLock held{key, projectFile, fd, 1, t.eventDepth, false};
    try {
        // Nothing is written over a project changed since it was read.
        held.checked = detail::onLockTaken(projectFile);
    } catch (...) {
        ::unlink(key.c_str());
        ::close(fd);
        throw;
    }
    t.held.push_back(std::move(held));
    m_key = key;
}

void ProjectLockGuard::takeUnlocked(const std::string& projectFile) {
    // Without a lock the project is still compared with what was read.
    if (detail::onLockTaken(projectFile)) m_unlockedProject = projectFile;
}

ProjectLockGuard::~ProjectLockGuard() {
    if (!m_unlockedProject.empty()) {
        try {
            detail::onLockReleased(m_unlockedProject, true);
        } catch (const std::exception&) {
        }
    }
    if (m_key.empty()) return;
    LockTable& t = table();
    std::lock_guard<std::mutex> g(t.mutex);
    for (auto it = t.held.begin(); it != t.held.end(); ++it)
        if (it->key == m_key) {
            if (--it->guards == 0 && t.scopes == 0) {
                release(*it);
                t.held.erase(it);
            }
            return;
        }
}

CommandLockScope::CommandLockScope() {
    std::lock_guard<std::mutex> g(table().mutex);
    ++table().scopes;
}

CommandLockScope::~CommandLockScope() {
    LockTable& t = table();
    std::lock_guard<std::mutex> g(t.mutex);
    if (--t.scopes > 0) return;
    for (auto it = t.held.begin(); it != t.held.end();) {
        if (it->guards == 0) {
            release(*it);
            it = t.held.erase(it);
        } else {
            ++it;
        }
    }
}

PendingEventsScope::PendingEventsScope() {
    std::lock_guard<std::mutex> g(table().mutex);
    ++table().eventDepth;
}

PendingEventsScope::~PendingEventsScope() {
    std::lock_guard<std::mutex> g(table().mutex);
    --table().eventDepth;
}

bool holdsAnyProjectLock() {
    LockTable& t = table();
    std::lock_guard<std::mutex> g(t.mutex);
    return !t.held.empty();
}

bool holdsProjectLock(const std::string& projectFile) {
    LockTable& t = table();
    std::lock_guard<std::mutex> g(t.mutex);
    const std::string key = keyFor(projectFile);
    for (const HeldLock& h : t.held)
        if (h.key == key) return true;
    return false;
}

} // namespace corvane::project
