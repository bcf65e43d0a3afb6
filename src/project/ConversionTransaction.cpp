#include "project/ConversionTransaction.h"

#include <unistd.h>

#include <algorithm>
#include <set>
#include <utility>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "project/ProjectFiles.h"

namespace corvane::project {

ConversionTransaction::ConversionTransaction(std::string projectFile, Start start)
    : m_projectFile(std::move(projectFile)), m_project(std::make_unique<ProjectState>(liveProjectState())) {
    model::ModelData& live = model::liveModel();
    if (start == Start::FromLiveModel) {
        m_model = std::make_unique<model::ModelData>(live);
        return;
    }
    m_model = std::make_unique<model::ModelData>(std::move(live));
    live = model::ModelData{};
    live.ProjectSetupRecord = m_model->ProjectSetupRecord;
    live.ParSetRecord = m_model->ParSetRecord;
    live.CurrentProjectRecord = m_model->CurrentProjectRecord;
}

ConversionTransaction::~ConversionTransaction() {
    if (!m_finished) rollback();
}

void ConversionTransaction::stage(const std::string& path, std::string_view bytes) {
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

void ConversionTransaction::retireFilesOf(const model::ProjectSetupRecordT& earlier) {
    m_retired = std::make_unique<model::ProjectSetupRecordT>(earlier);
}

void ConversionTransaction::discardTemporaries() {
    for (const Staged& s : m_staged) ::unlink(s.tempPath.c_str());
    m_staged.clear();
}

void ConversionTransaction::rollback() {
    discardTemporaries();
    if (m_finished) return;
    model::liveModel() = std::move(*m_model);
    liveProjectState() = std::move(*m_project);
    m_finished = true;
}

namespace {

// A file put in place by the commit, and what stood there before.
struct Placed {
    std::string finalPath;
    std::string backupPath; // empty when no file stood there
};

std::string backupNameFor(const std::string& finalPath, std::size_t n) {
    return folderOfPath(finalPath) + "/.cvold-" + std::to_string(::getpid()) + "-" + std::to_string(n) + "-" +
           fileNameOfPath(finalPath);
}

// Puts back what the commit changed: every placed file is removed, and the
// file that stood there before is renamed back.
void undo(const std::vector<Placed>& placed) {
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        ::unlink(it->finalPath.c_str());
        if (!it->backupPath.empty()) ::rename(it->backupPath.c_str(), it->finalPath.c_str());
    }
}

} // namespace

std::vector<std::string> ConversionTransaction::commit() {
    std::vector<Placed> placed;
    try {
        stage(m_projectFile, base::recordBytes(std::span<const model::ProjectSetupRecordT>(&model::ProjectSetupRecord, 1)));
        // The project file goes last, whatever order the files were staged in.
        const std::string projectFinal = base::resolveLinks(m_projectFile);
        std::stable_partition(m_staged.begin(), m_staged.end(),
                              [&](const Staged& s) { return s.finalPath != projectFinal; });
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
        rollback();
        throw;
    } catch (const std::exception& e) {
        undo(placed);
        rollback();
        throw base::FileError(m_projectFile, e.what());
    }
    m_staged.clear();
    m_finished = true;
    for (const Placed& p : placed)
        if (!p.backupPath.empty()) ::unlink(p.backupPath.c_str());

    // The earlier state's files that the new record no longer names, by the
    // naming rule of the earlier record.
    std::set<std::string> named;
    for (const std::string& f : convertedFileNames(model::ProjectSetupRecord)) named.insert(base::resolveLinks(f));
    const model::ProjectSetupRecordT* earlier = m_retired.get();
    if (!earlier && m_model->CurrentProjectRecord.ProjectFile.utf8() == m_projectFile)
        earlier = &m_model->ProjectSetupRecord;
    std::vector<std::string> notDeleted;
    if (earlier)
        for (const std::string& f : ownConvertedFileNames(*earlier, m_projectFile))
            if (!named.count(base::resolveLinks(f)) && !(removeFile ? removeFile(f) : base::deleteFile(f)))
                notDeleted.push_back(f);
    m_model.reset();
    m_project.reset();
    return notDeleted;
}

} // namespace corvane::project
