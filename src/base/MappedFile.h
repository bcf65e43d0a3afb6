#pragma once
// A regular file mapped read-only into memory, for reading a large file once
// without copying it into storage of its own: the bytes are the system's
// cached pages of the file. An empty file maps to an empty view.
#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::base {

class MappedFile {
public:
    // Throws FileError naming the file when it cannot be opened or mapped.
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const { return {m_data, m_size}; }
    std::size_t size() const { return m_size; }

private:
    const char* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace corvane::base
