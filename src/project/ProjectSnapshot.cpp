#include "project/ProjectSnapshot.h"

#include <unistd.h>

#include <set>
#include <utility>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "project/CommitJournal.h"
#include "project/OwnFiles.h"
#include "project/ProjectFiles.h"

namespace corvane::project {

namespace {

std::string keptNameFor(const std::string& path, std::size_t n) {
    return folderOfPath(path) + "/.cvkeep-" + std::to_string(::getpid()) + "-" + std::to_string(n) + "-" +
           fileNameOfPath(path);
}

// Keeps the bytes of `path` under `kept`: a second link where the file
// system allows one (writers replace files, so the link keeps the earlier
// bytes), otherwise a copy.
void keepFile(const std::string& path, const std::string& kept) {
    if (::link(path.c_str(), kept.c_str()) == 0) return;
    base::writeFileAtomic(kept, base::readWholeFile(path));
}

} // namespace

ProjectSnapshot::ProjectSnapshot(std::string projectFile)
    : m_projectFile(realProjectPath(projectFile)), m_lock(std::in_place, m_projectFile),
      m_model(std::make_unique<model::ModelData>(model::liveModel())),
      m_project(std::make_unique<ProjectState>(liveProjectState())) {
    std::set<std::string> seen;
    try {
        // The project's own files (OwnFiles.h), and the parameter file the
        // record names where its rule lets the conversions write it: nothing
        // else is kept, put back or deleted.
        std::vector<std::string> names = OwnFiles(m_projectFile, {model::ProjectSetupRecord}).names();
        const std::string par = projectParameterFile();
        if (!par.empty() && parameterFileRefusal(par, m_projectFile, model::ProjectSetupRecord).empty()) names.push_back(par);
        // Each by its own name: a link there is kept and put back as the
        // link it is, and the file it leads to is never the project's.
        for (const std::string& path : names) {
            if (!seen.insert(path).second) continue;
            Watched w{path, {}};
            if (base::fileExists(path)) {
                w.kept = keptNameFor(path, m_files.size());
                keepFile(path, w.kept);
            }
            m_files.push_back(std::move(w));
        }
        // From here until keep() or restore() a crash is undone when the
        // project is next opened.
        std::vector<SnapshotEntry> entries;
        for (const Watched& w : m_files) entries.push_back({w.path, w.kept});
        writeSnapshotJournal(m_projectFile, entries);
    } catch (...) {
        removeKept();
        throw;
    }
}

ProjectSnapshot::~ProjectSnapshot() {
    if (!m_finished) restore();
}

void ProjectSnapshot::removeKept() {
    for (const Watched& w : m_files)
        if (!w.kept.empty()) ::unlink(w.kept.c_str());
}

std::vector<std::string> ProjectSnapshot::restore() {
    std::vector<std::string> failed;
    if (m_finished) return failed;
    m_finished = true;
    std::vector<SnapshotEntry> entries;
    for (const Watched& w : m_files) entries.push_back({w.path, w.kept});
    failed = restoreSnapshotFiles(entries);
    // A journal left names the files still to put back.
    if (failed.empty()) removeSnapshotJournal(m_projectFile);
    model::liveModel() = std::move(*m_model);
    liveProjectState() = std::move(*m_project);
    m_lock.reset();
    return failed;
}

void ProjectSnapshot::keep() {
    if (m_finished) return;
    m_finished = true;
    // The point at which the command's changes stand; the kept files go after.
    removeSnapshotJournal(m_projectFile);
    removeKept();
    m_lock.reset();
}

std::vector<std::string> ProjectSnapshot::watchedFiles() const {
    std::vector<std::string> out;
    out.reserve(m_files.size());
    for (const Watched& w : m_files) out.push_back(w.path);
    return out;
}

} // namespace corvane::project
