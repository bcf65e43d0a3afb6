/*
 * Writes files as temporaries beside their final names and puts them all in place together. stage
 * writes each temporary without syncing it. putInPlace takes the project lock, checks that every
 * target can be replaced, syncs the temporaries, plans renames with backups of existing files, and
 * hands the plan to placeFiles. discard, also run by the destructor, unlinks every temporary still
 * held.
 */
#include "project/StagedFiles.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/TemporaryFiles.h"
#include "project/CommitJournal.h"
#include "project/ProjectFiles.h"
#include "project/ProjectLock.h"

namespace corvane::project {

StagedFiles::~StagedFiles() { discard(); }

void StagedFiles::stage(const std::string& path, std::string_view bytes, base::LinkAtName links) {
    // With Follow, the file a link reaches is replaced and the link is kept. Otherwise the name
    // itself is the target.
    const std::string finalPath = links == base::LinkAtName::Follow ? base::resolveLinks(path) : path;
    // Synced together with the others in putInPlace, before the journal.
    std::string temp = base::writeTemporaryBesideUnsynced(finalPath, bytes);
    // Staging one final path twice keeps only the newer bytes. The earlier temporary is unlinked,
    // and the entry keeps its place in the order.
    for (Staged& s : m_staged)
        if (s.finalPath == finalPath) {
            ::unlink(s.tempPath.c_str());
            s.tempPath = std::move(temp);
            return;
        }
    m_staged.push_back({finalPath, std::move(temp)});
}

void StagedFiles::stageCopy(const std::string& source, const std::string& path, base::LinkAtName links) {
    stage(path, base::readWholeFile(source), links);
}

std::vector<StagedFiles::Staged>::const_iterator StagedFiles::find(const std::string& path) const {
    const auto at =
        std::find_if(m_staged.begin(), m_staged.end(), [&](const Staged& s) { return s.finalPath == path; });
    if (at != m_staged.end()) return at;
    // A lookup by a link's name falls back to the file it reaches, which matches entries staged
    // with links followed.
    const std::string reached = base::resolveLinks(path);
    return std::find_if(m_staged.begin(), m_staged.end(), [&](const Staged& s) { return s.finalPath == reached; });
}

void StagedFiles::moveToEnd(const std::string& path) {
    const auto at = find(path);
    if (at == m_staged.end()) return;
    const std::string finalPath = at->finalPath;
    // Keeps the others in their order and moves this path's entry last, so it is renamed after all
    // the others.
    std::stable_partition(m_staged.begin(), m_staged.end(), [&](const Staged& s) { return s.finalPath != finalPath; });
}

void StagedFiles::discard() {
    for (const Staged& s : m_staged) ::unlink(s.tempPath.c_str());
    m_staged.clear();
}

std::string StagedFiles::temporaryOf(const std::string& path) const {
    const auto at = find(path);
    return at == m_staged.end() ? std::string() : at->tempPath;
}

std::vector<std::string> StagedFiles::finalPaths() const {
    std::vector<std::string> out;
    out.reserve(m_staged.size());
    for (const Staged& s : m_staged) out.push_back(s.finalPath);
    return out;
}

std::vector<std::string> StagedFiles::putInPlace(const std::string& projectFile,
                                                 const std::vector<std::string>& deletions,
                                                 const std::function<bool(const std::string&)>& removeFile) {
    CommitPlan plan;
    std::optional<ProjectLockGuard> lock;
    try {
        lock.emplace(projectFile);
        for (const Staged& s : m_staged) base::checkReplaceable(s.finalPath);
        // Every temporary reaches the disk before the journal names it: a
        // recovery may put any of them in place.
        std::vector<std::pair<std::string, std::string>> temporaries;
        temporaries.reserve(m_staged.size());
        for (const Staged& s : m_staged) temporaries.emplace_back(s.tempPath, s.finalPath);
        base::syncTemporaries(temporaries);
        for (const Staged& s : m_staged)
            plan.renames.push_back({s.tempPath, s.finalPath,
                                    base::fileExists(s.finalPath) ? backupNameFor(s.finalPath, plan.renames.size())
                                                                  : std::string()});
    } catch (...) {
        discard();
        throw;
    }
    plan.deletions = deletions;
    // With nothing staged, placeFiles is not called, so the deletions are not carried out either.
    if (plan.renames.empty()) return {};
    // placeFiles removes the temporaries whatever happens.
    m_staged.clear();
    return placeFiles(journalPathFor(projectFile), plan, {beforeRename, removeFile});
}

} // namespace corvane::project
