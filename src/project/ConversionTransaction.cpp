#include "project/ConversionTransaction.h"

#include <unistd.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "model/Globals.h"
#include "project/CommitJournal.h"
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

std::vector<std::string> ConversionTransaction::commit() {
    CommitPlan plan;
    try {
        stage(m_projectFile, base::recordBytes(std::span<const model::ProjectSetupRecordT>(&model::ProjectSetupRecord, 1)));
        // The project file goes last, whatever order the files were staged in:
        // it is the commit's point of no return.
        const std::string projectFinal = base::resolveLinks(m_projectFile);
        std::stable_partition(m_staged.begin(), m_staged.end(),
                              [&](const Staged& s) { return s.finalPath != projectFinal; });
        for (const Staged& s : m_staged) base::checkReplaceable(s.finalPath);
        for (const Staged& s : m_staged)
            plan.renames.push_back({s.tempPath, s.finalPath,
                                    base::fileExists(s.finalPath) ? backupNameFor(s.finalPath, plan.renames.size())
                                                                  : std::string()});

        // The earlier state's files that the new record no longer names, by the
        // naming rule of the earlier record.
        std::set<std::string> named;
        for (const std::string& f : convertedFileNames(model::ProjectSetupRecord))
            named.insert(base::resolveLinks(f));
        for (const JournalRename& r : plan.renames) named.insert(r.target);
        const model::ProjectSetupRecordT* earlier = m_retired.get();
        if (!earlier && m_model->CurrentProjectRecord.ProjectFile.utf8() == m_projectFile)
            earlier = &m_model->ProjectSetupRecord;
        if (earlier)
            for (const std::string& f : ownConvertedFileNames(*earlier, m_projectFile))
                if (!named.count(base::resolveLinks(f)) &&
                    std::find(plan.deletions.begin(), plan.deletions.end(), f) == plan.deletions.end())
                    plan.deletions.push_back(f);
    } catch (const base::FileError&) {
        rollback();
        throw;
    } catch (const std::exception& e) {
        rollback();
        throw base::FileError(m_projectFile, e.what());
    }

    std::vector<std::string> notDeleted;
    try {
        notDeleted = placeFiles(journalPathFor(m_projectFile), plan, {beforeRename, removeFile});
    } catch (...) {
        // placeFiles has removed the temporaries.
        m_staged.clear();
        rollback();
        throw;
    }
    m_staged.clear();
    m_finished = true;
    // The project on disk is now another one: no run computed its results.
    model::clearLastRunResults();
    m_model.reset();
    m_project.reset();
    return notDeleted;
}

} // namespace corvane::project
