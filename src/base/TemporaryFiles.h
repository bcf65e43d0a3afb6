#pragma once
// Temporaries for a set of files put in place together (project::StagedFiles):
// writeTemporaryBesideUnsynced writes a temporary as writeTemporaryBeside does
// (FileIO.h) but only starts its way to the disk; syncTemporaries (temporary,
// the file it is to replace) then waits until each is on disk, throwing
// FileError naming the file that failed. Writing every file before waiting
// for any lets the disk take them together, where syncing each in turn waits
// for the disk once per file. Nothing may be renamed into place before
// syncTemporaries returned.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::base {

std::string writeTemporaryBesideUnsynced(const std::string& path, std::string_view bytes);
void syncTemporaries(const std::vector<std::pair<std::string, std::string>>& temporaries);

// A rename whose folder is synced later, once for the whole set (syncFolder):
// for renames whose order on disk a recovery does not depend on. Throws
// FileError naming `to`.
void renameFileUnsynced(const std::string& from, const std::string& to);
// Gives the file `from` the second name `to` (a new name), synced: false
// when the file system has no second names; throws FileError naming `to`
// for any other failure.
bool linkFileSynced(const std::string& from, const std::string& to);
// Flushes the folder's entries to disk (nothing when it cannot be opened).
void syncFolderEntries(const std::string& folder);

} // namespace corvane::base
