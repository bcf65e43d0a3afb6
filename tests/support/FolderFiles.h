#pragma once
// The files of one folder with their whole contents, for tests that a
// command refused leaves every file byte for byte as it was.
#include <filesystem>
#include <map>
#include <string>

#include "base/FileIO.h"

namespace corvane::testing {

// File name -> contents of every regular file directly in `folder`.
inline std::map<std::string, std::string> filesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file()) files[e.path().filename().string()] = base::readWholeFile(e.path().string());
    return files;
}

} // namespace corvane::testing
