#include "base/FileIO.h"
#include "base/TemporaryFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "base/ParallelBlocks.h"
#include "base/Paths.h"

namespace corvane::base {

namespace {

// A full disk is said in plain words: it is the one failure the user can mend at once.
std::string errnoText(int err) {
    if (err == ENOSPC) return std::string("the disk is full (") + std::strerror(err) + ")";
    return std::strerror(err);
}

FileStepHook& stepHook() {
    static FileStepHook hook;
    return hook;
}

// Runs the test hook before a step; an error it asks for is set in errno.
bool stepAllowed(FileStep step, const std::string& path) {
    const FileStepHook& hook = stepHook();
    if (!hook) return true;
    const int err = hook(step, path);
    if (err == 0) return true;
    errno = err;
    return false;
}

// The folder a file lies in, for creating files beside it and syncing it.
std::string folderOf(const std::string& path) {
    const std::string folder = folderOfPath(path);
    return folder.empty() ? std::string(".") : folder;
}

} // namespace

namespace {

// What stands under a name that is no regular file, for the refusal.
std::string kindOfNonFile(mode_t mode) {
    if (S_ISFIFO(mode)) return "a fifo";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no file";
}

} // namespace

int openRegularFile(const std::string& path, std::size_t& size, bool forWriting) {
    // Without blocking: opening a fifo would wait for a writer.
    const int fd = ::open(path.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if ((err == EISDIR || err == ENXIO) && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            throw FileError(path, "not a regular file (" + kindOfNonFile(st.st_mode) + "); it is not read");
        throw FileError(path, "cannot open the file: " + errnoText(err));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const mode_t mode = st.st_mode;
        ::close(fd);
        throw FileError(path, "not a regular file (" + kindOfNonFile(mode) + "); it is not read");
    }
    // A regular file reads as before.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    size = static_cast<std::size_t>(st.st_size);
    return fd;
}

std::string readWholeFile(const std::string& path, std::size_t maxBytes) {
    std::size_t size = 0;
    const int fd = openRegularFile(path, size);
    if (maxBytes != 0 && size > maxBytes) {
        ::close(fd);
        throw FileError(path, "it holds " + std::to_string(size) + " bytes, more than the " +
                                  std::to_string(maxBytes) + " such a file may hold; it was not read");
    }
    std::string data;
    data.resize(size);
    std::size_t done = 0;
    while (true) {
        if (done == data.size()) {
            // The file grew: no further than the bound.
            if (maxBytes != 0 && done > maxBytes) {
                ::close(fd);
                throw FileError(path, "it grew beyond the " + std::to_string(maxBytes) +
                                          " bytes such a file may hold while it was read");
            }
            data.resize(data.size() + 65536);
        }
        const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw FileError(path, "read failed: " + errnoText(err));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (maxBytes != 0 && done > maxBytes)
        throw FileError(path, "it grew beyond the " + std::to_string(maxBytes) +
                                  " bytes such a file may hold while it was read");
    data.resize(done);
    return data;
}

bool sameFolder(const std::string& a, const std::string& b) {
    const auto normal = [](const std::string& p) {
        std::error_code ec;
        std::filesystem::path abs = std::filesystem::absolute(p.empty() ? std::string(".") : p, ec);
        if (ec) abs = p;
        std::string s = abs.lexically_normal().string();
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        return s;
    };
    if (normal(a) == normal(b)) return true;
    struct stat sa {}, sb {};
    return ::stat(a.empty() ? "." : a.c_str(), &sa) == 0 && ::stat(b.empty() ? "." : b.c_str(), &sb) == 0 &&
           S_ISDIR(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool samePlace(const std::string& a, const std::string& b) {
    return fileNameOfPath(a) == fileNameOfPath(b) && sameFolder(folderOfPath(a), folderOfPath(b));
}

std::string resolveLinks(const std::string& path) {
    std::filesystem::path p(path);
    // A bounded walk: a loop of links ends with the last name reached.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(p, ec) || ec) break;
        const std::filesystem::path target = std::filesystem::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p.lexically_normal().string();
}

namespace {

// Walks the names of `path` as the file system resolves them, each symbolic
// link replaced by what it names (at most 40 of them: a loop of links ends
// the walk where it is). With `stopIn` (an absolute folder without links)
// the walk stops at the first link that lies in that folder or below it and
// gives it in `link`. Returns the name reached.
std::string walkPath(const std::string& path, const std::string& stopIn, std::string* link) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path full = fs::absolute(path.empty() ? std::string(".") : path, ec);
    if (ec) full = path;
    std::deque<std::string> remaining;
    for (const fs::path& part : full.relative_path()) remaining.push_back(part.string());
    const auto within = [&](const std::string& folder) {
        return !stopIn.empty() && (folder == stopIn || (folder.size() > stopIn.size() &&
                                                        folder.compare(0, stopIn.size(), stopIn) == 0 &&
                                                        (stopIn.back() == '/' || folder[stopIn.size()] == '/')));
    };
    fs::path at("/");
    int links = 0;
    while (!remaining.empty()) {
        const std::string part = std::move(remaining.front());
        remaining.pop_front();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            at = at.parent_path();
            continue;
        }
        const fs::path next = at / part;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || links >= 40) {
            at = next;
            continue;
        }
        if (within(at.string())) {
            if (link) *link = next.string();
            return next.string();
        }
        ++links;
        const fs::path target = fs::read_symlink(next, ec);
        if (ec) {
            at = next;
            continue;
        }
        std::vector<std::string> parts;
        for (const fs::path& t : target.relative_path()) parts.push_back(t.string());
        remaining.insert(remaining.begin(), parts.begin(), parts.end());
        if (target.is_absolute()) at = "/";
    }
    return at.string();
}

} // namespace

std::string followedPath(const std::string& path) { return walkPath(path, {}, nullptr); }

bool liesInFolder(const std::string& path, const std::string& folder) {
    const std::string file = followedPath(path);
    std::string inside = followedPath(folder.empty() ? std::string(".") : folder);
    if (inside.empty() || inside.back() != '/') inside += '/';
    return file.size() > inside.size() && file.compare(0, inside.size(), inside) == 0;
}

std::string linkInFolder(const std::string& path, const std::string& folder) {
    std::string link;
    walkPath(path, followedPath(folder.empty() ? std::string(".") : folder), &link);
    return link;
}

void refuseLinkAtName(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return;
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(path, ec).string();
    throw FileError(path, "it is a symbolic link to " + (ec ? std::string("a name that cannot be read") : target) +
                              "; the program does not write its files through a link, so neither the link nor "
                              "the file it leads to was written, and nothing was written");
}

void checkReplaceable(const std::string& path) {
    refuseLinkAtName(path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return; // nothing there yet
    if (!S_ISREG(st.st_mode)) throw FileError(path, "a folder or other non-file stands where the file is to be written");
    // The permission bits, not access(): the program may run with the rights
    // of an administrator, who would be allowed to replace any file.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throw FileError(path, "the file is write-protected");
}

namespace {

void syncFolder(const std::string& dir) {
    if (!stepAllowed(FileStep::Sync, dir)) return;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return; // a folder that cannot be opened cannot be synced either; the rename stands
    ::fsync(fd);
    ::close(fd);
}

} // namespace

namespace {

// A new temporary file in the folder of `path`, opened for writing; its name
// goes to `tmp` and the mode the finished file is to have to `mode` (that of
// the file it replaces, else 0644).
int openTemporaryBeside(const std::string& path, std::string& tmp, mode_t& mode) {
    checkReplaceable(path);
    static std::atomic<unsigned> counter{0};
    const std::string dir = folderOf(path);
    // A short name of its own, so that a target name near the file-system limit
    // still gets a temporary file.
    struct stat old {};
    mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    // A name taken already (left by a killed process whose number this one
    // now has) is passed over for the next.
    for (int attempt = 0;; ++attempt) {
        tmp = dir + "/.cvtmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno != EEXIST || attempt == 999) throw FileError(path, "cannot write the file: " + errnoText(errno));
    }
}

// Writes all bytes of the file `path`; false with errno set on failure.
bool writeAll(int fd, const char* data, std::size_t size, const std::string& path) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = stepAllowed(FileStep::Write, path) ? ::write(fd, data + done, size - done) : -1;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

enum class TemporarySync { Now, Later };

// Gives the temporary file its mode, flushes it to disk (Now) or only starts
// its writeback (Later: syncTemporaries waits for it) and closes it; on
// failure removes it and throws FileError naming `path`.
void finishTemporary(int fd, const std::string& tmp, mode_t mode, const std::string& path,
                     TemporarySync sync = TemporarySync::Now) {
    const auto fail = [&](const std::string& what) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        throw FileError(path, what + ": " + errnoText(err));
    };
    if (::fchmod(fd, mode) != 0) fail("cannot set the file's permissions");
    if (sync == TemporarySync::Now) {
        if (!stepAllowed(FileStep::Sync, path) || ::fsync(fd) != 0) fail("flush failed");
    } else {
        // A hint only: the disk may begin now; syncTemporaries makes sure.
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw FileError(path, "close failed: " + errnoText(err));
    }
}

} // namespace

namespace {

std::string writeTemporary(const std::string& path, std::string_view bytes, TemporarySync sync) {
    std::string tmp;
    mode_t mode = 0;
    const int fd = openTemporaryBeside(path, tmp, mode);
    if (!writeAll(fd, bytes.data(), bytes.size(), path)) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        throw FileError(path, "write failed: " + errnoText(err));
    }
    finishTemporary(fd, tmp, mode, path, sync);
    return tmp;
}

} // namespace

std::string writeTemporaryBeside(const std::string& path, std::string_view bytes) {
    return writeTemporary(path, bytes, TemporarySync::Now);
}

std::string writeTemporaryBesideUnsynced(const std::string& path, std::string_view bytes) {
    return writeTemporary(path, bytes, TemporarySync::Later);
}

void syncTemporaries(const std::vector<std::pair<std::string, std::string>>& temporaries) {
    for (const auto& [tmp, path] : temporaries) {
        const int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw FileError(path, "flush failed: " + errnoText(errno));
        if (!stepAllowed(FileStep::Sync, path) || ::fsync(fd) != 0) {
            const int err = errno;
            ::close(fd);
            throw FileError(path, "flush failed: " + errnoText(err));
        }
        ::close(fd);
    }
}

AtomicFileWriter::AtomicFileWriter(const std::string& path, LinkAtName links)
    : m_path(path), m_target(links == LinkAtName::Follow ? resolveLinks(path) : path) {
    mode_t mode = 0;
    m_fd = openTemporaryBeside(m_target, m_tmp, mode);
    m_mode = static_cast<unsigned>(mode);
    m_buffer.reserve(kBufferSize);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed) ::unlink(m_tmp.c_str());
}

void AtomicFileWriter::flushBuffer() {
    if (m_fd < 0) throw FileError(m_path, "the file is already closed");
    if (!writeAll(m_fd, m_buffer.data(), m_buffer.size(), m_path)) {
        const int err = errno;
        throw FileError(m_path, "write failed: " + errnoText(err));
    }
    m_buffer.clear();
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (m_buffer.size() + bytes.size() > kBufferSize) {
        flushBuffer();
        if (bytes.size() >= kBufferSize) {
            if (!writeAll(m_fd, bytes.data(), bytes.size(), m_path)) {
                const int err = errno;
                throw FileError(m_path, "write failed: " + errnoText(err));
            }
            return;
        }
    }
    m_buffer.append(bytes);
}

void AtomicFileWriter::commit() {
    flushBuffer();
    const int fd = m_fd;
    m_fd = -1;
    finishTemporary(fd, m_tmp, static_cast<mode_t>(m_mode), m_path);
    // A link put at the name while the file was written: refused here too.
    // (A rename over a link would replace the link alone, never its target.)
    refuseLinkAtName(m_target);
    renameFileSynced(m_tmp, m_target);
    m_committed = true;
}

void renameFileSynced(const std::string& from, const std::string& to) {
    renameFileUnsynced(from, to);
    syncFolder(folderOf(to));
}

bool linkFileSynced(const std::string& from, const std::string& to) {
    if (!stepAllowed(FileStep::Rename, to)) throw FileError(to, "cannot keep the file: " + errnoText(errno));
    if (::link(from.c_str(), to.c_str()) != 0) {
        const int err = errno;
        if (err == EPERM || err == EXDEV || err == EMLINK || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS)
            return false;
        throw FileError(to, "cannot keep the file: " + errnoText(err));
    }
    syncFolder(folderOf(to));
    return true;
}

void renameFileUnsynced(const std::string& from, const std::string& to) {
    if (!stepAllowed(FileStep::Rename, to) || ::rename(from.c_str(), to.c_str()) != 0)
        throw FileError(to, "cannot replace the file: " + errnoText(errno));
}

void syncFolderEntries(const std::string& folder) { syncFolder(folder); }

bool appendUnsynced(const std::string& path, std::string_view bytes) {
    if (!stepAllowed(FileStep::Write, path)) return false;
    // Only to a regular file: opening a fifo for writing would wait for a
    // reader; and never through a link at the name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done == bytes.size();
}

FileReader::FileReader(const std::string& path) : m_path(path) { m_fd = openRegularFile(path, m_size); }

FileReader::~FileReader() { ::close(m_fd); }

void FileReader::readAll(char* destination, std::size_t n, std::uint32_t threads) {
    // The bytes from `from` to `to`.
    const auto readRange = [&](std::size_t from, std::size_t to) {
        std::size_t done = from;
        while (done < to) {
            const ssize_t got = ::pread(m_fd, destination + done, to - done, static_cast<off_t>(done));
            if (got < 0) {
                if (errno == EINTR) continue;
                throw FileError(m_path, "read failed: " + errnoText(errno));
            }
            if (got == 0) throw FileError(m_path, "the file ended after " + std::to_string(done) + " bytes");
            done += static_cast<std::size_t>(got);
        }
    };
    constexpr std::size_t kBlock = std::size_t{8} << 20;
    const std::size_t blocks = (n + kBlock - 1) / kBlock;
    runBlocks(blocks, threads, [&](std::size_t b) { readRange(b * kBlock, std::min(n, (b + 1) * kBlock)); });
}

void writeFileAtomic(const std::string& path, std::string_view bytes, LinkAtName links) {
    const std::string target = links == LinkAtName::Follow ? resolveLinks(path) : path;
    const std::string tmp = writeTemporaryBeside(target, bytes);
    try {
        // A link put at the name while the file was written is refused too.
        refuseLinkAtName(target);
        renameFileSynced(tmp, target);
    } catch (...) {
        ::unlink(tmp.c_str());
        throw;
    }
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::int64_t fileSize(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

bool deleteFile(const std::string& path) {
    if (!fileExists(path)) return true;
    return stepAllowed(FileStep::Remove, path) && ::unlink(path.c_str()) == 0;
}

void setFileStepHook(FileStepHook hook) { stepHook() = std::move(hook); }

} // namespace corvane::base
