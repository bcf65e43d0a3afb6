#pragma once
// A set of files put in place together. Each file is first written whole
// under a temporary name in its final folder (stage, stageCopy); putInPlace()
// syncs the temporaries together (one wait for the disk, not one per file),
// then renames them over their final names in the order they were staged,
// under the commit journal of a project (CommitJournal.h). When a rename
// fails, the files already put in place are removed and the files that stood
// there before are put back; when the process dies half-way, opening the
// project finishes or undoes the set. Either way the set appears whole or not
// at all. Files never put in place are removed when the set is destroyed.
// Knows nothing of the project record: the conversion transaction puts its
// files in place with one, and commands that rewrite a set of files of their
// own (the hydraulics cache copies) use it alone.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileIO.h"

namespace corvane::project {

class StagedFiles {
public:
    StagedFiles() = default;
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Writes `bytes` under a temporary name beside `path`. A symbolic link at
    // `path` is refused (the project's own files) or followed (a name the
    // user chose) by `links` (base/FileIO.h). Throws base::FileError when the
    // file cannot be written or may not be replaced. Staging a path again
    // replaces its bytes and keeps its place in the order.
    void stage(const std::string& path, std::string_view bytes,
               base::LinkAtName links = base::LinkAtName::Refuse);
    // Stages a byte copy of the file `source` under `path`; throws
    // base::FileError naming the source when it cannot be read.
    void stageCopy(const std::string& source, const std::string& path,
                   base::LinkAtName links = base::LinkAtName::Refuse);
    // Moves a staged path to the end of the order (nothing when not staged).
    void moveToEnd(const std::string& path);
    bool empty() const { return m_staged.empty(); }

    // Puts every staged file in place, in order (the last is the point of no
    // return), under the journal of the project file `projectFile`, then
    // deletes `deletions` (files of an earlier state) by `removeFile` (true
    // when the file is gone; base::deleteFile when empty). On failure
    // everything is put back as it was and base::FileError is thrown.
    // Afterwards the set is empty. Returns the files that could not be deleted.
    std::vector<std::string> putInPlace(const std::string& projectFile, const std::vector<std::string>& deletions = {},
                                        const std::function<bool(const std::string&)>& removeFile = {});
    // The temporary that holds the staged bytes of `path` (empty when not
    // staged); a rename keeps its time, so its age is the file's age once in place.
    std::string temporaryOf(const std::string& path) const;
    // The final names staged, in order.
    std::vector<std::string> finalPaths() const;
    // Removes the temporaries without putting anything in place.
    void discard();

    // For tests: called before each file is renamed into place, with its final
    // name; it may throw to force a failure at that point.
    std::function<void(const std::string&)> beforeRename;

private:
    struct Staged {
        std::string finalPath;
        std::string tempPath;
    };
    // The staged file of `path` (by its name, or by the name a link there leads to).
    std::vector<Staged>::const_iterator find(const std::string& path) const;
    std::vector<Staged> m_staged;
};

} // namespace corvane::project
