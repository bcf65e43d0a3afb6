#include "project/CommitJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Paths.h"
#include "base/TemporaryFiles.h"
#include "project/StagedFiles.h"

namespace corvane::project {

namespace {

constexpr std::string_view kHeader = "Corvane commit journal 1";
constexpr std::string_view kTemporaryPrefix = ".cvtmp-";
constexpr std::string_view kBackupPrefix = ".cvold-";
constexpr std::string_view kJournalPrefix = ".cvjournal-";
// The files a project snapshot keeps while a command of several conversions runs.
constexpr std::string_view kSnapshotPrefix = ".cvkeep-";
// Added after the end line once every rename is done. It is not synced: the
// files themselves tell a recovery which way to go, the mark only confirms it,
// and a mark cut short counts as none.
constexpr std::string_view kCompleteMark = "complete\n";
// A journal names the files of one project; anything much longer is no journal of ours.
constexpr std::size_t kMaxJournalBytes = 4u << 20;

std::uint64_t checksum(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull; // FNV-1a, 64 bits
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
    return buf;
}

// The folder a name lies in, for comparing two names' folders.
std::string folderKey(const std::string& path) {
    const std::string folder = base::folderOfPath(path);
    return std::filesystem::path(folder.empty() ? "." : folder).lexically_normal().string();
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A hidden file of the commit: beside `target`, its name beginning with `prefix`.
bool isHiddenBeside(const std::string& name, const std::string& target, std::string_view prefix) {
    return startsWith(base::fileNameOfPath(name), prefix) && folderKey(name) == folderKey(target);
}

bool fitsOnALine(const std::string& path) {
    return !path.empty() && path.find_first_of("\t\r\n") == std::string::npos;
}

std::vector<std::string> splitTabs(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.emplace_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

[[noreturn]] void damaged(const std::string& path, const std::string& reason) {
    throw base::FileError(path, "the commit journal is damaged: " + reason);
}

// Puts back what the renames of `plan` did, last first. Every step looks at
// what is on disk, so undoing twice (a crash during an undo) does no harm.
// The last rename's temporary is left: while it exists, a recovery knows to
// roll back (see endRollBack). Returns the files that could not be put back.
std::vector<std::string> rollBack(const CommitPlan& plan) {
    std::vector<std::string> unresolved;
    for (auto it = plan.renames.rbegin(); it != plan.renames.rend(); ++it) {
        const JournalRename& r = *it;
        const bool renamed = !base::fileExists(r.temporary);
        if (!r.backup.empty() && base::fileExists(r.backup)) {
            try {
                base::renameFileSynced(r.backup, r.target);
            } catch (const std::exception&) {
                unresolved.push_back(r.target + " (its earlier content is in " + r.backup + ")");
            }
        } else if (renamed && r.backup.empty() && !base::deleteFile(r.target)) {
            // No file stood there before: the new one goes.
            unresolved.push_back(r.target + " (new, could not be removed)");
        }
        if (!renamed && &r != &plan.renames.back()) base::deleteFile(r.temporary);
    }
    return unresolved;
}

void removeJournalSynced(const std::string& journalPath);

// Ends a rollback: the journal goes first, lastingly, then the last
// temporary, so that a crash in between leaves only a stray temporary (a
// journal without it would be rolled forward).
void endRollBack(const std::string& journalPath, const CommitPlan& plan) {
    removeJournalSynced(journalPath);
    base::deleteFile(plan.renames.back().temporary);
}

// Finishes the renames of `plan` that are not done yet, in order.
void finishRenames(const CommitPlan& plan) {
    for (const JournalRename& r : plan.renames) {
        if (!base::fileExists(r.temporary)) continue;
        if (!r.backup.empty() && base::fileExists(r.target) && !base::fileExists(r.backup))
            base::renameFileSynced(r.target, r.backup);
        base::renameFileSynced(r.temporary, r.target);
    }
}

// Deletes the backups and the earlier files once every rename is done.
// Returns the files that could not be deleted.
std::vector<std::string> finishDeletions(const CommitPlan& plan, const PlacementHooks& hooks) {
    for (const JournalRename& r : plan.renames)
        if (!r.backup.empty()) base::deleteFile(r.backup);
    std::vector<std::string> notDeleted;
    for (const std::string& f : plan.deletions)
        if (!(hooks.removeFile ? hooks.removeFile(f) : base::deleteFile(f))) notDeleted.push_back(f);
    return notDeleted;
}

// After a commit that is done, the removal is not synced: a journal that
// comes back after a power loss names a done commit, and rolling it forward
// again finds nothing left to do. After a rollback it is synced (see endRollBack).
void removeJournal(const std::string& journalPath) { base::deleteFile(journalPath); }

void removeJournalSynced(const std::string& journalPath) {
    if (!base::deleteFile(journalPath)) return;
    const std::string folder = base::folderOfPath(journalPath);
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string listed(const std::vector<std::string>& files) {
    std::string out;
    for (const std::string& f : files) out += "\n" + f;
    return out;
}

std::string now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

} // namespace

std::string journalPathFor(const std::string& projectFile) {
    return base::joinPath(base::folderOfPath(projectFile),
                          std::string(kJournalPrefix) + base::fileNameOfPath(projectFile));
}

std::string backupNameFor(const std::string& target, std::size_t n) {
    // A name no file has: a kept file left by an earlier process of the same
    // number must not be replaced.
    const std::string stem = std::string(kBackupPrefix) + std::to_string(::getpid()) + "-" + std::to_string(n);
    std::string name = base::joinPath(base::folderOfPath(target), stem + "-" + base::fileNameOfPath(target));
    for (int k = 1; k < 1000 && std::filesystem::symlink_status(name).type() != std::filesystem::file_type::not_found;
         ++k)
        name = base::joinPath(base::folderOfPath(target),
                              stem + "." + std::to_string(k) + "-" + base::fileNameOfPath(target));
    return name;
}

std::string journalText(const JournalContents& contents) {
    const CommitPlan& plan = contents.plan;
    std::string text(kHeader);
    text += "\n";
    for (const JournalRename& r : plan.renames) {
        for (const std::string* p : {&r.temporary, &r.target})
            if (!fitsOnALine(*p)) throw base::FileError(*p, "the name cannot be kept in the commit journal");
        if (!r.backup.empty() && !fitsOnALine(r.backup))
            throw base::FileError(r.backup, "the name cannot be kept in the commit journal");
        text += "rename\t" + r.temporary + "\t" + r.target + "\t" + r.backup + "\n";
    }
    for (const std::string& f : plan.deletions) {
        if (!fitsOnALine(f)) throw base::FileError(f, "the name cannot be kept in the commit journal");
        text += "delete\t" + f + "\n";
    }
    text += "end\t" + std::to_string(plan.renames.size()) + "\t" + std::to_string(plan.deletions.size()) + "\t" +
            hex(checksum(text)) + "\n";
    if (contents.complete) text += kCompleteMark;
    return text;
}

JournalContents readJournalText(std::string_view text, const std::string& path) {
    if (text.size() > kMaxJournalBytes) damaged(path, "it is too large");
    const std::size_t endAt = text.rfind("\nend\t");
    if (endAt == std::string_view::npos) damaged(path, "it has no end line (it was cut short)");
    const std::string_view body = text.substr(0, endAt + 1);
    const std::size_t endLineEnd = text.find('\n', endAt + 1);
    if (endLineEnd == std::string_view::npos) damaged(path, "its end line is cut short");
    const std::string_view endLine = text.substr(endAt + 1, endLineEnd - endAt - 1);
    const std::string_view mark = text.substr(endLineEnd + 1);
    if (kCompleteMark.substr(0, mark.size()) != mark) damaged(path, "there is text after its end line");
    const std::vector<std::string> end = splitTabs(endLine);
    if (end.size() != 4) damaged(path, "its end line is not readable");
    if (end[3] != hex(checksum(body))) damaged(path, "its checksum does not match its contents");

    JournalContents out;
    out.complete = mark == kCompleteMark;
    std::size_t lineNo = 0;
    std::size_t start = 0;
    while (start < body.size()) {
        const std::size_t nl = body.find('\n', start);
        const std::string_view line = body.substr(start, nl - start);
        start = nl + 1;
        ++lineNo;
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (lineNo == 1) {
            if (line != kHeader) damaged(path, where + "not a commit journal of this version");
            continue;
        }
        const std::vector<std::string> f = splitTabs(line);
        if (f[0] == "rename" && f.size() == 4 && out.plan.deletions.empty()) {
            JournalRename r{f[1], f[2], f[3]};
            if (r.target.empty() || !isHiddenBeside(r.temporary, r.target, kTemporaryPrefix) ||
                (!r.backup.empty() && !isHiddenBeside(r.backup, r.target, kBackupPrefix)))
                damaged(path, where + "the rename names files that are not the commit's own");
            out.plan.renames.push_back(std::move(r));
        } else if (f[0] == "delete" && f.size() == 2 && !f[1].empty()) {
            out.plan.deletions.push_back(f[1]);
        } else {
            damaged(path, where + "not readable");
        }
    }
    if (out.plan.renames.empty()) damaged(path, "it names no file");
    if (end[1] != std::to_string(out.plan.renames.size()) || end[2] != std::to_string(out.plan.deletions.size()))
        damaged(path, "its counts do not match its lines");
    std::set<std::string> targets;
    for (const JournalRename& r : out.plan.renames)
        if (!targets.insert(r.target).second) damaged(path, "a file is renamed twice: " + r.target);
    for (const std::string& d : out.plan.deletions)
        if (targets.count(d)) damaged(path, "a file both put in place and deleted: " + d);
    return out;
}

std::vector<std::string> placeFiles(const std::string& journalPath, const CommitPlan& plan,
                                    const PlacementHooks& hooks) {
    JournalContents journal{plan, false};
    try {
        base::writeFileAtomic(journalPath, journalText(journal));
    } catch (...) {
        for (const JournalRename& r : plan.renames) base::deleteFile(r.temporary);
        throw;
    }
    try {
        // A kept file's new name is on disk before its old name is taken by
        // the new file: otherwise a crash could leave the new file in place
        // with the earlier one lost. The renames of the new files need no
        // order on disk (a recovery finishes or undoes each by whether its
        // temporary is still there), so their folders are synced once, after
        // the last.
        std::vector<std::string> folders;
        for (const JournalRename& r : plan.renames) {
            if (hooks.beforeRename) hooks.beforeRename(r.target);
            if (!r.backup.empty()) base::renameFileSynced(r.target, r.backup);
            base::renameFileUnsynced(r.temporary, r.target);
            std::string folder = base::folderOfPath(r.target);
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
        }
        for (const std::string& folder : folders) base::syncFolderEntries(folder.empty() ? "." : folder);
    } catch (const std::exception& e) {
        if (rollBack(plan).empty()) endRollBack(journalPath, plan);
        if (dynamic_cast<const base::FileError*>(&e)) throw;
        throw base::FileError(plan.renames.back().target, e.what());
    }
    // Past the point of no return. A journal that cannot be marked still
    // leads a recovery forward: its last temporary is gone.
    base::appendUnsynced(journalPath, kCompleteMark);
    std::vector<std::string> notDeleted = finishDeletions(plan, hooks);
    removeJournal(journalPath);
    return notDeleted;
}

void writeFilesTogether(const std::string& projectFile,
                        const std::vector<std::pair<std::string, std::string>>& files) {
    StagedFiles staged;
    for (const auto& [path, bytes] : files) staged.stage(path, bytes);
    staged.putInPlace(projectFile);
}

exchange::ExchangeFiles withJournal(exchange::ExchangeFiles files) {
    if (files.projectFile)
        files.writeTogether = [projectFile = *files.projectFile](const auto& writes) {
            writeFilesTogether(projectFile, writes);
        };
    return files;
}

Recovery recoverCommit(const std::string& projectFile) {
    Recovery out;
    const std::string journalPath = journalPathFor(projectFile);
    if (base::fileExists(journalPath)) {
        out.journal = journalPath;
        try {
            const JournalContents journal = readJournalText(base::readWholeFile(journalPath), journalPath);
            const JournalRename& last = journal.plan.renames.back();
            const bool forward = journal.complete || !base::fileExists(last.temporary);
            if (forward) {
                out.way = Recovery::Way::RolledForward;
                try {
                    finishRenames(journal.plan);
                } catch (const std::exception& e) {
                    out.unresolved.push_back(e.what());
                }
                for (const std::string& f : finishDeletions(journal.plan, {}))
                    out.unresolved.push_back(f + " (could not be deleted)");
            } else {
                out.way = Recovery::Way::RolledBack;
                out.unresolved = rollBack(journal.plan);
                if (out.unresolved.empty()) endRollBack(journalPath, journal.plan);
            }
            if (forward && out.unresolved.empty()) removeJournal(journalPath);
        } catch (const base::FileError& e) {
            out.way = Recovery::Way::Damaged;
            out.problem = e.reason();
            return out;
        }
    }
    // Kept files that no journal accounts for are the user's to judge.
    const std::string folder = base::folderOfPath(projectFile);
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec);
    std::size_t seen = 0;
    for (; !ec && it != std::filesystem::directory_iterator() && seen < 100000; it.increment(ec), ++seen) {
        const std::string name = it->path().filename().string();
        if ((startsWith(name, kBackupPrefix) || startsWith(name, kSnapshotPrefix)) && it->is_regular_file(ec))
            out.leftovers.push_back(it->path().string());
    }
    std::sort(out.leftovers.begin(), out.leftovers.end());
    return out;
}

std::string Recovery::message(const std::string& projectFile) const {
    std::string text;
    switch (way) {
    case Way::Nothing:
        break;
    case Way::RolledBack:
        text = "The last change to the project " + projectFile +
               " was cut short before it was complete. The project was restored as it was before that change.";
        break;
    case Way::RolledForward:
        text = "The last change to the project " + projectFile +
               " was cut short after its project file was written. The change was completed: the project is as "
               "it was after that change.";
        break;
    case Way::Damaged:
        return "The commit journal " + journal + " of the project " + projectFile + " cannot be used (" + problem +
               "). Nothing was changed and the project was not opened: check its files, then delete the journal.";
    }
    if (!unresolved.empty()) text += " These files could not be restored:" + listed(unresolved);
    if (!leftovers.empty()) {
        if (!text.empty()) text += "\n\n";
        text += "Files kept from an earlier change of a project were found beside the project " + projectFile +
                " and left in place (delete them once the project is sound):" + listed(leftovers);
    }
    return text;
}

std::string projectLogPath(const std::string& projectFile) {
    const std::string name = base::fileNameOfPath(projectFile);
    const std::size_t dot = name.rfind('.');
    return base::joinPath(base::folderOfPath(projectFile),
                          (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + ".log");
}

bool recoverProject(const std::string& projectFile, base::MessageSink& sink) {
    const Recovery recovery = recoverCommit(projectFile);
    if (!recovery.found()) return true;
    const std::string text = recovery.message(projectFile);
    // The log keeps what the user was told; a log that cannot be written
    // takes nothing from the project.
    const std::string logPath = projectLogPath(projectFile);
    try {
        std::string line = now() + "\t";
        // One event per line: the lines of the message are joined by "; ".
        for (const char c : text) line += c == '\n' ? std::string("; ") : std::string(1, c);
        std::string log = base::fileExists(logPath) ? base::readWholeFile(logPath) : std::string();
        base::writeFileAtomic(logPath, log + line + "\n");
    } catch (const std::exception&) {
    }
    if (recovery.way == Recovery::Way::Damaged)
        sink.error(text);
    else
        sink.warn(text);
    return !recovery.refusesOpening();
}

} // namespace corvane::project
