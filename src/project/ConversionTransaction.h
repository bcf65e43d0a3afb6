#pragma once
// The one way a command rewrites a project's files.
//
// A conversion (or any command that rewrites project files) opens a
// ConversionTransaction, changes the live model in memory as it goes, stages
// every file it writes, and commits:
//   ConversionTransaction tx(projectFile);
//   ... change the model ...
//   tx.stageRecords(path, records);         // written beside its final name
//   const auto leftOver = tx.commit();      // project record last; see below
// Until commit() returns, nothing on disk has changed: each staged file lies
// under a temporary name in its final folder. commit() then puts the files in
// place, the project file last (ProjectSetupRecord as it is then), and only
// afterwards deletes the files of the earlier state that the project record no
// longer names (and only those the project's naming rule gives). When anything
// fails - staging, a rename, an exception thrown by the conversion - the files
// already put in place are put back, the temporaries removed, and the model
// data and the project state are restored as they were when the transaction
// began (the whole ModelData and ProjectState values, so nothing can be
// forgotten). A transaction destroyed without a successful commit rolls back.
// The renames are made under the project's commit journal (CommitJournal.h),
// so that a commit cut short by the process dying is finished or undone when
// the project is next opened.
//
// The per-step arrays can be large ([pipes][steps + 1] records of several
// hundred bytes). A command that builds some of them anew or leaves some alone
// names them, so that they are not copied: the arrays it rebuilds are set
// aside as they are (the live model starts with them empty) and put back on
// failure; the arrays it leaves alone stay in place, neither copied nor put
// back, and the command must not change them.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/RecordFile.h"
#include "model/Globals.h"
#include "project/ProjectLock.h"
#include "project/ProjectState.h"
#include "project/StagedFiles.h"

namespace corvane::project {

// The large per-step arrays of the model, as flags.
enum class StepArray : unsigned {
    VarParCstart = 1u << 0,
    VarParEnd = 1u << 1,
    VarParCstartPlot = 1u << 2,
    PipeLoadedPar = 1u << 3,
    PipeFlowPar = 1u << 4,
    WaterHydraulics = 1u << 5,
    GasHydraulics = 1u << 6,
    NodeVaried = 1u << 7,
    WallShear = 1u << 8,
    GasWater = 1u << 9,
};

// A set of StepArray flags.
class StepArrays {
public:
    constexpr StepArrays() = default;
    constexpr StepArrays(StepArray a) : m_bits(static_cast<unsigned>(a)) {} // NOLINT: implicit on purpose
    constexpr bool has(StepArray a) const { return (m_bits & static_cast<unsigned>(a)) != 0; }
    constexpr bool empty() const { return m_bits == 0; }
    constexpr bool overlaps(StepArrays o) const { return (m_bits & o.m_bits) != 0; }
    friend constexpr StepArrays operator|(StepArrays a, StepArrays b) {
        StepArrays r;
        r.m_bits = a.m_bits | b.m_bits;
        return r;
    }

private:
    unsigned m_bits = 0;
};
constexpr StepArrays operator|(StepArray a, StepArray b) { return StepArrays(a) | StepArrays(b); }
// Every per-step array: what a command that writes files from memory, and
// changes none of these arrays, leaves uncopied.
inline constexpr StepArrays kEveryStepArray =
    StepArray::VarParCstart | StepArray::VarParEnd | StepArray::VarParCstartPlot | StepArray::PipeLoadedPar |
    StepArray::PipeFlowPar | StepArray::WaterHydraulics | StepArray::GasHydraulics | StepArray::NodeVaried |
    StepArray::WallShear | StepArray::GasWater;

// The first n records of an array (at most all of them), as a conversion
// stages them.
template <class T>
std::span<const T> firstRecords(const std::vector<T>& v, std::size_t n) {
    return std::span<const T>(v.data(), std::min(n, v.size()));
}

// Thrown when a conversion ends without writing, after it has told the user why.
struct ConversionStopped {};

class ConversionTransaction {
public:
    // How the live model is set aside.
    enum class Start {
        // A copy is kept; the conversion changes the live model in place.
        // Refused (base::FileError) while the network's structure is edited.
        FromLiveModel,
        // The live model is moved aside and left empty but for the three
        // records, for a conversion that builds the model anew (it takes what
        // it keeps from before()). Nothing is copied.
        FromEmptyModel,
    };
    // Sets the live model data and project state aside. `projectFile` is the
    // project file the commit writes last. With Start::FromLiveModel, the
    // arrays of `rebuilt` are set aside without a copy and the live model
    // holds them empty; the arrays of `untouched` are neither copied nor put
    // back (the command promises not to change them). A flag in both sets
    // throws std::invalid_argument.
    explicit ConversionTransaction(std::string projectFile, Start start = Start::FromLiveModel,
                                   StepArrays rebuilt = {}, StepArrays untouched = {});
    ~ConversionTransaction();
    ConversionTransaction(const ConversionTransaction&) = delete;
    ConversionTransaction& operator=(const ConversionTransaction&) = delete;

    const std::string& projectFile() const { return m_projectFile; }
    // The model data and project record as they were when the transaction began.
    const model::ModelData& before() const { return *m_model; }

    // Writes `bytes` under a temporary name beside `path` (a symbolic link is
    // followed). Throws base::FileError when the file cannot be written or may
    // not be replaced (a folder or a write-protected file in the way). Staging
    // a path again replaces its earlier bytes.
    void stage(const std::string& path, std::string_view bytes);
    template <class T>
    void stageRecords(const std::string& path, std::span<const T> records) {
        stage(path, base::recordBytes(records));
    }

    // Puts the staged files in place, then ProjectSetupRecord into the project
    // file, then deletes the earlier files that the record no longer names.
    // On failure everything is put back (files and memory) and base::FileError
    // is thrown. Returns the earlier files that could not be deleted.
    std::vector<std::string> commit();

    // Puts memory back and removes the staged temporaries (what the destructor
    // does when there was no commit).
    void rollback();

    // The files to retire after the commit are by default those of the
    // project record as it was, when the open project is `projectFile`. A
    // command that replaces another project (creating a project over an
    // existing file) names that project's record here instead.
    void retireFilesOf(const model::ProjectSetupRecordT& earlier);

    // For tests: called before each file is renamed into place, with its final
    // name; it may throw to force a failure at that point.
    std::function<void(const std::string&)> beforeRename;
    // For tests: how an earlier file is deleted (true when it is gone).
    std::function<bool(const std::string&)> removeFile;

private:
    std::string m_projectFile;
    // Held from before the model is set aside until the commit or the rollback.
    std::optional<ProjectLockGuard> m_lock;
    std::unique_ptr<model::ModelData> m_model;
    std::unique_ptr<ProjectState> m_project;
    StagedFiles m_files;
    std::unique_ptr<model::ProjectSetupRecordT> m_retired;
    StepArrays m_untouched;
    bool m_finished = false;
};

} // namespace corvane::project
