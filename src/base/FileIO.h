#pragma once
// Whole-file reading and atomic whole-file writing. Every file the program
// writes goes through writeFileAtomic: the bytes go to a temporary file in the
// same folder, are flushed to disk and then renamed over the old file, so a
// crash or a full disk never leaves a half-written file.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace corvane::base {

// Every file is opened for reading without blocking and looked at before a
// byte is read: a name that leads to anything but a regular file (a fifo, a
// device, a folder) is refused, naming it, instead of waiting for ever for a
// writer that never comes.
//
// Opens `path` for reading (O_RDWR with `forWriting`); returns the descriptor
// and its size in `size`. Throws FileError naming the file when it cannot be
// opened or is no regular file.
int openRegularFile(const std::string& path, std::size_t& size, bool forWriting = false);

// Reads a whole file; throws FileError naming the file when it cannot. With
// `maxBytes` (not 0) a file larger than that is refused, naming its size,
// before any of it is read.
std::string readWholeFile(const std::string& path, std::size_t maxBytes = 0);

// A regular file opened for one whole read into storage of the caller's, so
// that a large record file is read straight into its array.
class FileReader {
public:
    explicit FileReader(const std::string& path); // throws FileError
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    std::size_t size() const { return m_size; }
    // Reads exactly `n` bytes from the start of the file; throws FileError
    // when the file holds fewer. With `threads` above 1 a large read is made
    // in blocks side by side (base::runBlocks).
    void readAll(char* destination, std::size_t n, std::uint32_t threads = 1);

private:
    std::string m_path;
    int m_fd = -1;
    std::size_t m_size = 0;
};

// What a writer does when the name it writes is a symbolic link.
//   Refuse: the program's own files (converted files, caches, journals, the
//     parameter and calibration files, logs, layer files). A folder received
//     from elsewhere may carry a link under such a name, and writing through
//     it would replace whatever file it leads to; the write is refused before
//     anything is written (refuseLinkAtName), the link and its target stay.
//   Follow: a name the user chose for an output: a link there is the user's
//     own, and the file it leads to is replaced (the link stays).
// Links in the folders on the way are followed either way.
enum class LinkAtName { Refuse, Follow };

// Throws FileError naming `path` and where it leads when `path` itself (its
// last name) is a symbolic link, also one that leads nowhere.
void refuseLinkAtName(const std::string& path);

// Writes a whole file atomically; throws FileError naming the file and the reason.
// A symbolic link at `path` is refused or followed by `links`; a file without
// write permission is not replaced; the replaced file's permissions are kept;
// the folder is synced after the rename, so the new name survives a crash.
void writeFileAtomic(const std::string& path, std::string_view bytes, LinkAtName links = LinkAtName::Refuse);

// The two halves of writeFileAtomic, for writers that put several files in
// place together. writeTemporaryBeside checks that `path` may be replaced (a
// link there is refused), writes the bytes to a new file in its folder, syncs
// it and returns its name; renameFileSynced renames it over `path` and syncs
// the folder.
std::string writeTemporaryBeside(const std::string& path, std::string_view bytes);
void renameFileSynced(const std::string& from, const std::string& to);

// A text or binary file written as a stream: the bytes go through a buffer to
// a temporary file beside the target, and commit() flushes it to disk and
// renames it over the target (as writeFileAtomic does, a link at the target
// refused or followed by `links`, permissions kept). A writer destroyed
// without a successful commit() removes its temporary file and leaves the old
// file as it was. Every error throws FileError naming the target file.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path, LinkAtName links = LinkAtName::Refuse);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view bytes);
    void put(char c) {
        if (m_buffer.size() >= kBufferSize) flushBuffer();
        m_buffer.push_back(c);
    }
    void commit();
    const std::string& path() const { return m_path; }

private:
    static constexpr std::size_t kBufferSize = 1u << 18;
    void flushBuffer();

    std::string m_path;   // the name the caller gave
    std::string m_target; // that name with links followed
    std::string m_tmp;
    std::string m_buffer;
    int m_fd = -1;
    unsigned m_mode = 0;
    bool m_committed = false;
};

// Adds `bytes` at the end of an existing file, without syncing it: for marks
// that say more than the file's synced content, and are lost without harm.
// False when the file could not be written (a symbolic link at `path` is
// not written through).
bool appendUnsynced(const std::string& path, std::string_view bytes);

// The file a path names once symbolic links are followed (the path itself when
// it is no link, or when the link cannot be read).
std::string resolveLinks(const std::string& path);

// The name `path` reaches once every symbolic link on the way is followed
// (its last name too, also when that link names nothing) and ".." is taken
// as the file system takes it: absolute, without links where it exists.
std::string followedPath(const std::string& path);
// Whether the file `path` lies in the folder `folder` or below it, both
// taken as followedPath reaches them.
bool liesInFolder(const std::string& path, const std::string& folder);
// The first symbolic link met on the way to `path` (its last name included)
// that lies in the folder `folder` or below it: its name as reached, empty
// when there is none. Links outside the folder (the ones that lead to it)
// are followed.
std::string linkInFolder(const std::string& path, const std::string& folder);

// Throws FileError when `path` cannot be replaced by a file: it is a symbolic
// link (refuseLinkAtName), a folder or another non-regular file, or a file
// without write permission.
void checkReplaceable(const std::string& path);

bool fileExists(const std::string& path);

// Whether two names lead to the same folder: by device and inode when both
// exist (a folder reached through a symbolic link or a bind mount is the same
// folder), else by their normalised names.
bool sameFolder(const std::string& a, const std::string& b);
// Whether two names name the same place: the same file name in the same
// folder (sameFolder), whether or not a file is there.
bool samePlace(const std::string& a, const std::string& b);

// Size in bytes, or -1 when the file does not exist or is no regular file.
std::int64_t fileSize(const std::string& path);

// Deletes a file; true when it is gone afterwards.
bool deleteFile(const std::string& path);

// The steps by which the writers above change the disk.
enum class FileStep { Write, Sync, Rename, Remove };

// For tests: a hook called before each step with the file it concerns (the
// folder for the sync of a folder). It returns 0 to let the step happen or an
// errno value to make the step fail with that error (ENOSPC: a full disk).
// The program sets none.
using FileStepHook = std::function<int(FileStep, const std::string&)>;
void setFileStepHook(FileStepHook hook);

} // namespace corvane::base
