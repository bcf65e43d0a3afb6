#pragma once
// The beginnings of the names the program gives its own files beside a
// project file: every reader, writer and gate of those files takes them from
// here.
#include <string_view>

namespace corvane::project {

// A file a commit writes before it renames it into place.
inline constexpr std::string_view kTemporaryPrefix = ".cvtmp-";
// A file a commit replaced, kept until the commit ends.
inline constexpr std::string_view kBackupPrefix = ".cvold-";
// The commit journal of a project file.
inline constexpr std::string_view kJournalPrefix = ".cvjournal-";
// A file a project snapshot keeps while a command of several conversions runs.
inline constexpr std::string_view kSnapshotPrefix = ".cvkeep-";
// The journal of a project snapshot.
inline constexpr std::string_view kSnapshotJournalPrefix = ".cvsnapshot-";
// The lock of a project file.
inline constexpr std::string_view kLockPrefix = ".cvlock-";

} // namespace corvane::project
