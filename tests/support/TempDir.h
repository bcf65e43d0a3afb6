#pragma once
// A temporary folder for one test, removed with everything in it afterwards.
#include <filesystem>
#include <string>

namespace corvane::testing {

class TempDir {
public:
    // `pattern`: the folder's name, its last six characters "XXXXXX" made unique.
    explicit TempDir(const std::string& pattern = "corvane-test-XXXXXX") {
        std::string tmpl = (std::filesystem::temp_directory_path() / pattern).string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        m_path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace corvane::testing
