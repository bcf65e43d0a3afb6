#pragma once
// Errors raised by the base library: every one names the file and the reason.
#include <stdexcept>
#include <string>

namespace corvane::base {

class FileError : public std::runtime_error {
public:
    FileError(std::string path, std::string reason)
        : std::runtime_error(path + ": " + reason), m_path(std::move(path)), m_reason(std::move(reason)) {}
    const std::string& path() const { return m_path; }
    const std::string& reason() const { return m_reason; }

private:
    std::string m_path;
    std::string m_reason;
};

} // namespace corvane::base
