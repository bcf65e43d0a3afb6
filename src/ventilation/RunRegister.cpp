/*
 * Reads, filters and rewrites the run register of a Brisko root folder. Whole-file reading and
 * writing go through the base record-file helpers. compactedRunRegister and prunedRunRegister are
 * pure filters that take the existence test as a parameter, so they work on any list.
 * updateRunRegister wraps one read-change-write in an exclusive flock on a ".lock" file beside the
 * register. CompactSentRegister and pruneSentRegister pass one of the two filters through it and
 * rewrite the file only when a record is dropped.
 */
#include "ventilation/RunRegister.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unordered_map>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/SortedNameList.h"

namespace corvane::ventilation {

// The parts are joined with std::filesystem, so the platform's separator is used; an empty rootDir
// gives the bare file name.
std::string runRegisterPath(const std::string& rootDir) {
    return (std::filesystem::path(rootDir) / kRunRegisterFileName).string();
}

RunRegister readRunRegister(const std::string& path) { return base::readRecordFile<BriskoSentToCloudRecord>(path); }

void writeRunRegister(const std::string& path, const RunRegister& records) {
    base::writeRecordFile<BriskoSentToCloudRecord>(path, records);
}

namespace {
// A name counts only when it is non-empty and the file exists, so the existence test is never
// asked about an empty path.
bool named(const base::ShortStr<255>& name, const FileExists& exists) {
    return !name.empty() && exists(name.utf8());
}
} // namespace

// Works in two passes. The first maps each folded ReceivedName to the index of its last record,
// because later records overwrite earlier ones. The second keeps records in their original order.
// Example: records 0 and 2 receive "OUT.txt" and "out.txt", which fold alike, so only record 2 can
// stay, and only while that file exists. A record with no ReceivedName is judged by its SentName
// alone.
RunRegister compactedRunRegister(const RunRegister& records, const FileExists& exists) {
    // The last record of every received file, by folded name.
    std::unordered_map<std::string, std::size_t> lastOf;
    // At most one key per record, so reserving the record count avoids rehashing.
    lastOf.reserve(records.size());
    for (std::size_t k = 0; k < records.size(); ++k)
        if (!records[k].ReceivedName.empty())
            lastOf[model::SortedNameList::foldCase(records[k].ReceivedName.view())] = k;
    RunRegister out;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const auto& r = records[k];
        bool keep = false;
        // The lookup in the else branch always finds its key, because every non-empty ReceivedName
        // was inserted in the first pass.
        if (r.ReceivedName.empty()) keep = named(r.SentName, exists);
        else keep = lastOf[model::SortedNameList::foldCase(r.ReceivedName.view())] == k && named(r.ReceivedName, exists);
        if (keep) out.push_back(r);
    }
    return out;
}

// Unlike compaction, several records naming the same received file all stay here while any of
// their files exists.
RunRegister prunedRunRegister(const RunRegister& records, const FileExists& exists) {
    RunRegister out;
    for (const auto& r : records)
        if (named(r.SentName, exists) || named(r.ReceivedName, exists)) out.push_back(r);
    return out;
}

namespace {

// An exclusive lock on `path` + ".lock", held while the object lives. The
// lock file itself stays (removing it would let a waiting instance lock a
// file that is already replaced).
class RegisterLock {
public:
    // Opens the lock file, creating it if needed, then retries a non-blocking flock every 5 ms
    // until the deadline. O_CLOEXEC keeps the descriptor, and with it the lock, out of child
    // processes.
    explicit RegisterLock(const std::string& registerPath) : m_path(registerPath + ".lock") {
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0) throw base::FileError(m_path, std::string("cannot be opened: ") + std::strerror(errno));
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRegisterLockWaitMs);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            // EWOULDBLOCK (another holder) and EINTR (a signal) are retried. Any other error
            // closes the descriptor and throws. errno is saved first because close may overwrite
            // it.
            if (errno != EWOULDBLOCK && errno != EINTR) {
                const int error = errno;
                ::close(m_fd);
                throw base::FileError(m_path, std::string("cannot be locked: ") + std::strerror(error));
            }
            // After kRegisterLockWaitMs (30 s) of waiting, the descriptor is closed and the user
            // is told to try again.
            if (std::chrono::steady_clock::now() >= until) {
                ::close(m_fd);
                throw base::FileError(m_path, "is held by another program updating the run register; try again");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Copying is deleted so that exactly one object owns the descriptor and unlocks it once.
    RegisterLock(const RegisterLock&) = delete;
    RegisterLock& operator=(const RegisterLock&) = delete;
    ~RegisterLock() {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }

private:
    std::string m_path;
    int m_fd = -1;
};

} // namespace

// The lock is taken before the read, so no other instance can write between this read and this
// write. A missing register starts as an empty list. When change returns false, nothing is
// written. An exception from read, change or write propagates after the lock is released.
void updateRunRegister(const std::string& path, const std::function<bool(RunRegister&)>& change) {
    const RegisterLock lock(path);
    RunRegister records;
    if (base::fileExists(path)) records = readRunRegister(path);
    if (change(records)) writeRunRegister(path, records);
}

namespace {
// Returns 0 without touching the lock file when no register exists. Otherwise the filter runs
// inside updateRunRegister on the register as read under the lock. Example: 5 records filtered to
// 3 gives 2 and a rewrite; 5 filtered to 5 gives 0 and no write.
std::size_t rewrite(const std::string& rootDir, RunRegister (*keep)(const RunRegister&, const FileExists&)) {
    const std::string path = runRegisterPath(rootDir);
    if (!base::fileExists(path)) return 0;
    std::size_t dropped = 0;
    updateRunRegister(path, [&](RunRegister& records) {
        RunRegister kept = keep(records, [](const std::string& p) { return base::fileExists(p); });
        dropped = records.size() - kept.size();
        if (dropped == 0) return false;
        records = std::move(kept);
        return true;
    });
    return dropped;
}
} // namespace

std::size_t CompactSentRegister(const std::string& rootDir) { return rewrite(rootDir, &compactedRunRegister); }
std::size_t pruneSentRegister(const std::string& rootDir) { return rewrite(rootDir, &prunedRunRegister); }

} // namespace corvane::ventilation
