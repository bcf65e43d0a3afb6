#include "project/ConversionTransaction.h"

#include <unistd.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "model/Globals.h"
#include "project/ProjectFiles.h"

namespace corvane::project {

namespace {

// Calls f with the member pointer of every array of `set`.
template <class F>
void forEachStepArray(StepArrays set, F&& f) {
    using M = model::ModelData;
    if (set.has(StepArray::VarParCstart)) f(&M::VarParCstart);
    if (set.has(StepArray::VarParEnd)) f(&M::VarParEnd);
    if (set.has(StepArray::VarParCstartPlot)) f(&M::VarParCstartPlot);
    if (set.has(StepArray::PipeLoadedPar)) f(&M::PipeLoadedPar);
    if (set.has(StepArray::PipeFlowPar)) f(&M::PipeFlowPar);
    if (set.has(StepArray::WaterHydraulics)) f(&M::WaterHydraulics);
    if (set.has(StepArray::GasHydraulics)) f(&M::GasHydraulics);
    if (set.has(StepArray::NodeVaried)) f(&M::NodeVaried);
    if (set.has(StepArray::WallShear)) f(&M::WallShear);
    if (set.has(StepArray::GasWater)) f(&M::GasWater);
}

} // namespace

ConversionTransaction::ConversionTransaction(std::string projectFile, Start start, StepArrays rebuilt,
                                             StepArrays untouched)
    : m_projectFile(std::move(projectFile)), m_project(std::make_unique<ProjectState>(liveProjectState())) {
    model::ModelData& live = model::liveModel();
    if (start == Start::FromLiveModel) {
        if (rebuilt.overlaps(untouched))
            throw std::invalid_argument("ConversionTransaction: an array is both rebuilt and untouched");
        // The named arrays are taken out while the rest is copied.
        model::ModelData held;
        const auto exchange = [&](auto member) { std::swap(held.*member, live.*member); };
        forEachStepArray(rebuilt | untouched, exchange);
        try {
            m_model = std::make_unique<model::ModelData>(live);
        } catch (...) {
            forEachStepArray(rebuilt | untouched, exchange);
            throw;
        }
        forEachStepArray(rebuilt, [&](auto member) { std::swap((*m_model).*member, held.*member); });
        forEachStepArray(untouched, exchange);
        m_untouched = untouched;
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
    model::ModelData& live = model::liveModel();
    // The arrays left alone go back with the restored model as they are.
    forEachStepArray(m_untouched, [&](auto member) { std::swap((*m_model).*member, live.*member); });
    live = std::move(*m_model);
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
    // The project on disk is now another one: no run computed its results.
    model::clearLastRunResults();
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
