#pragma once
// The project as it stands, kept so that a command made of several
// conversions can put it back when one of them fails after others have
// written their files.
//
// Each conversion is a transaction of its own (ConversionTransaction.h) and
// commits its files; a snapshot taken before the first keeps:
//   - the model data and the project state in memory (the whole ModelData and
//     ProjectState values);
//   - every file of the project that the conversions may write, replace or
//     delete (its own files, OwnFiles.h, by the project record as it is
//     then, and the parameter file where its rule lets them write it): a file
//     that exists is kept under a hidden name beside it (a second link to the
//     same file where the file system allows it, else a copy), and a file
//     that does not exist is noted as absent.
// Every file the program writes is written to a new file and renamed into
// place, so a kept link keeps the earlier bytes. restore() puts every kept
// file back under its name, deletes the files that were absent, and puts the
// memory back; keep() drops the kept files and leaves everything as the
// command left it. A snapshot destroyed without either restores.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Globals.h"
#include "project/ProjectLock.h"
#include "project/ProjectState.h"

namespace corvane::project {

class ProjectSnapshot {
public:
    // Keeps the files of the open project `projectFile` and the memory.
    // Throws base::FileError naming a file that cannot be kept (nothing is
    // kept then).
    explicit ProjectSnapshot(std::string projectFile);
    ~ProjectSnapshot();
    ProjectSnapshot(const ProjectSnapshot&) = delete;
    ProjectSnapshot& operator=(const ProjectSnapshot&) = delete;

    // Puts the files and the memory back. Returns the files that could not be
    // put back (left as the command left them, the earlier bytes under the
    // hidden name the text names).
    std::vector<std::string> restore();
    // Leaves the project as it stands and removes the kept files.
    void keep();

    // The files the snapshot watches (their real names, links followed).
    std::vector<std::string> watchedFiles() const;

private:
    struct Watched {
        std::string path;
        std::string kept; // the hidden file that keeps it; empty when it did not exist
    };
    void removeKept();

    std::string m_projectFile;
    std::optional<ProjectLockGuard> m_lock; // until keep() or restore()
    std::vector<Watched> m_files;
    std::unique_ptr<model::ModelData> m_model;
    std::unique_ptr<ProjectState> m_project;
    bool m_finished = false;
};

} // namespace corvane::project
