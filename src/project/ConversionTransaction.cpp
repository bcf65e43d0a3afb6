#include "project/ConversionTransaction.h"


#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "model/Globals.h"
#include "project/CommitJournal.h"
#include "project/OwnFiles.h"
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
    : m_projectFile(std::move(projectFile)), m_lock(std::in_place, m_projectFile), m_project(std::make_unique<ProjectState>(liveProjectState())) {
    model::ModelData& live = model::liveModel();
    if (start == Start::FromLiveModel) {
        // What a command writes from memory would belong to a network the
        // project's files do not hold; a new network (the other start) is fine.
        if (model::structureEdited()) throw base::FileError(m_projectFile, model::kStructureEditedMessage);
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

void ConversionTransaction::stage(const std::string& path, std::string_view bytes) { m_files.stage(path, bytes); }

void ConversionTransaction::retireFilesOf(const model::ProjectSetupRecordT& earlier) {
    m_retired = std::make_unique<model::ProjectSetupRecordT>(earlier);
}

void ConversionTransaction::rollback() {
    m_files.discard();
    if (m_finished) return;
    model::ModelData& live = model::liveModel();
    // The arrays left alone go back with the restored model as they are.
    forEachStepArray(m_untouched, [&](auto member) { std::swap((*m_model).*member, live.*member); });
    live = std::move(*m_model);
    liveProjectState() = std::move(*m_project);
    m_finished = true;
    m_lock.reset();
}

std::vector<std::string> ConversionTransaction::commit() {
    std::vector<std::string> deletions;
    try {
        stage(m_projectFile, base::recordBytes(std::span<const model::ProjectSetupRecordT>(&model::ProjectSetupRecord, 1)));
        // The project file goes last, whatever order the files were staged in:
        // it is the commit's point of no return.
        m_files.moveToEnd(m_projectFile);
        // The record the project had before the command: a project file
        // another project claims files of (the one a copy was made from) is
        // still known by the folder it names, whatever the new record names.
        const model::ProjectSetupRecordT* earlier = m_retired.get();
        if (!earlier && sameFile(m_model->CurrentProjectRecord.ProjectFile.utf8(), m_projectFile))
            earlier = &m_model->ProjectSetupRecord;
        std::vector<model::ProjectSetupRecordT> before;
        if (earlier) before.push_back(*earlier);
        // Only the project's own files are written (OwnFiles.h): a name the
        // record took from elsewhere refuses the commit before anything changes.
        checkOwnWrites(m_files.finalPaths(), model::ProjectSetupRecord, m_projectFile, before);

        // The earlier state's files that the new record no longer names, by the
        // naming rule of the earlier record; never one another project claims.
        std::set<std::string> named;
        for (const std::string& f : convertedFileNames(model::ProjectSetupRecord))
            named.insert(base::resolveLinks(f));
        for (const std::string& f : m_files.finalPaths()) named.insert(f);
        // A name of the earlier record may reach a file the new record names
        // through another path of its folder (a symbolic link): the same file.
        const auto stillNamed = [&](const std::string& f) {
            return named.count(base::resolveLinks(f)) > 0 ||
                   std::any_of(named.begin(), named.end(), [&](const std::string& n) { return base::samePlace(f, n); });
        };
        // Nor one another project file names or its rule gives (a backup copy
        // of the project file beside it, which would lose its files).
        if (earlier) {
            const OwnFiles ownBefore(m_projectFile, {*earlier}, {model::ProjectSetupRecord});
            for (const std::string& f : ownConvertedFileNames(*earlier, m_projectFile))
                if (!stillNamed(f) && ownBefore.has(f) && ownBefore.anyClaimantOf(f).empty() &&
                    std::find(deletions.begin(), deletions.end(), f) == deletions.end())
                    deletions.push_back(f);
        }
    } catch (const base::FileError&) {
        rollback();
        throw;
    } catch (const std::exception& e) {
        rollback();
        throw base::FileError(m_projectFile, e.what());
    }

    std::vector<std::string> notDeleted;
    try {
        m_files.beforeRename = beforeRename;
        notDeleted = m_files.putInPlace(m_projectFile, deletions, removeFile);
    } catch (...) {
        rollback();
        throw;
    }
    m_finished = true;
    // The project on disk is now another one: no run computed its results.
    model::clearLastRunResults();
    m_model.reset();
    m_project.reset();
    m_lock.reset();
    return notDeleted;
}

} // namespace corvane::project
