#pragma once
// Shared helpers of the project builder tests: a BuilderUi that records what
// the builder shows and answers its dialogs from a script, a fresh program
// state bound to a temporary working folder, and file helpers.
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "model/Globals.h"
#include "project/BuilderUi.h"
#include "support/RecordingBuilderUi.h"
#include "project/StartupRestore.h"

namespace corvane::buildertest {

using corvane::testing::RecordingBuilderUi;

// The program as it starts in `folder` without a project: "General.dat" bound
// there, the factory parameter set, no network and no flags.
inline void startIn(const std::string& folder) {
    base::RecordingMessageSink quiet;
    project::StartupRestore(folder, quiet);
    model::ClearNetworkArrays();
    model::NodeFixed.clear();
    model::NodeVaried.clear();
    model::NetworkLoaded = false;
    model::FlowLoaded = false;
    model::RunAborted = false;
    model::RunCount = 1;
    base::setDecimalSeparator('.');
}

inline std::string fixture(const std::string& relative) { return std::string(CORVANE_FIXTURES) + "/" + relative; }

inline void copyFile(const std::string& from, const std::string& to) {
    base::writeFileAtomic(to, base::readWholeFile(from));
}

// Every regular file of a folder with its bytes.
inline std::map<std::string, std::string> folderBytes(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file()) out[e.path().filename().string()] = base::readWholeFile(e.path().string());
    return out;
}

// Puts a folder back to exactly `files` (names in it, with their bytes).
inline void resetFolder(const std::string& folder, const std::map<std::string, std::string>& files) {
    for (const auto& e : std::filesystem::directory_iterator(folder)) std::filesystem::remove(e.path());
    for (const auto& [name, bytes] : files) base::writeFileAtomic(folder + "/" + name, bytes);
}

inline std::vector<std::string> fileLines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = base::readWholeFile(path);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

template <class T>
std::string bytesOf(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

} // namespace corvane::buildertest
