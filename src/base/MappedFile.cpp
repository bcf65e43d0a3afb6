/*
 * Maps a regular file read-only for one whole read. The constructor opens it with openRegularFile,
 * maps and faults in every page, then closes the descriptor, since the mapping does not need it;
 * the destructor unmaps. An empty file is never mapped and gives an empty view.
 */
#include "base/MappedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Errors.h"
#include "base/FileIO.h"

namespace corvane::base {

MappedFile::MappedFile(const std::string& path) {
    const int fd = openRegularFile(path, m_size);
    if (m_size > 0) {
        // The pages are faulted in at once: the file is about to be read whole.
        void* data = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        // Saved before close, which may change errno.
        const int err = errno;
        ::close(fd);
        if (data == MAP_FAILED) {
            // Keeps size() at 0 on failure, matching the null data.
            m_size = 0;
            throw FileError(path, std::string("cannot be mapped: ") + std::strerror(err));
        }
        m_data = static_cast<const char*>(data);
        ::madvise(const_cast<char*>(m_data), m_size, MADV_SEQUENTIAL);
    } else {
        ::close(fd);
    }
}

MappedFile::~MappedFile() {
    if (m_data != nullptr) ::munmap(const_cast<char*>(m_data), m_size);
}

} // namespace corvane::base
