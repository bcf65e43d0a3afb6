#include "project/StagedFiles.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "project/ProjectFiles.h"

namespace corvane::project {

StagedFiles::~StagedFiles() { discard(); }

void StagedFiles::stage(const std::string& path, std::string_view bytes) {
    const std::string finalPath = base::resolveLinks(path);
    std::string temp = base::writeTemporaryBeside(finalPath, bytes);
    for (Staged& s : m_staged)
        if (s.finalPath == finalPath) {
            ::unlink(s.tempPath.c_str());
            s.tempPath = std::move(temp);
            return;
        }
    m_staged.push_back({finalPath, std::move(temp)});
}

void StagedFiles::stageCopy(const std::string& source, const std::string& path) {
    stage(path, base::readWholeFile(source));
}

void StagedFiles::moveToEnd(const std::string& path) {
    const std::string finalPath = base::resolveLinks(path);
    std::stable_partition(m_staged.begin(), m_staged.end(), [&](const Staged& s) { return s.finalPath != finalPath; });
}

void StagedFiles::discard() {
    for (const Staged& s : m_staged) ::unlink(s.tempPath.c_str());
    m_staged.clear();
}

namespace {

// A file put in place, and what stood there before.
struct Placed {
    std::string finalPath;
    std::string backupPath; // empty when no file stood there
};

std::string backupNameFor(const std::string& finalPath, std::size_t n) {
    return folderOfPath(finalPath) + "/.cvold-" + std::to_string(::getpid()) + "-" + std::to_string(n) + "-" +
           fileNameOfPath(finalPath);
}

// Every placed file removed, and the file that stood there renamed back.
void undo(const std::vector<Placed>& placed) {
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        ::unlink(it->finalPath.c_str());
        if (!it->backupPath.empty()) ::rename(it->backupPath.c_str(), it->finalPath.c_str());
    }
}

} // namespace

void StagedFiles::putInPlace() {
    std::vector<Placed> placed;
    try {
        for (const Staged& s : m_staged) base::checkReplaceable(s.finalPath);
        std::size_t n = 0;
        for (const Staged& s : m_staged) {
            if (beforeRename) beforeRename(s.finalPath);
            Placed p{s.finalPath, {}};
            if (base::fileExists(s.finalPath)) {
                p.backupPath = backupNameFor(s.finalPath, n++);
                base::renameFileSynced(s.finalPath, p.backupPath);
            }
            try {
                base::renameFileSynced(s.tempPath, s.finalPath);
            } catch (...) {
                if (!p.backupPath.empty()) ::rename(p.backupPath.c_str(), p.finalPath.c_str());
                throw;
            }
            placed.push_back(std::move(p));
        }
    } catch (const base::FileError&) {
        undo(placed);
        discard();
        throw;
    } catch (const std::exception& e) {
        const std::string where = placed.size() < m_staged.size() ? m_staged[placed.size()].finalPath : std::string();
        undo(placed);
        discard();
        throw base::FileError(where, e.what());
    }
    m_staged.clear();
    for (const Placed& p : placed)
        if (!p.backupPath.empty()) ::unlink(p.backupPath.c_str());
}

} // namespace corvane::project
