#include "project/CommitJournal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <map>
#include <set>
#include <stdexcept>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Paths.h"
#include "base/TemporaryFiles.h"
#include "engine/hydraulics/HydraulicsCache.h"
#include "model/Globals.h"
#include "project/ProjectFiles.h"
#include "project/OwnFileNames.h"
#include "project/OwnFiles.h"
#include "project/ProjectLock.h"
#include "project/StagedFiles.h"

namespace corvane::project {

namespace {

constexpr std::string_view kHeader = "Corvane commit journal 3";
// The second version kept no identity of the files it put in place; the
// first named every file by its absolute name.
constexpr std::string_view kHeaderV2 = "Corvane commit journal 2";
constexpr std::string_view kHeaderV1 = "Corvane commit journal 1";
constexpr std::string_view kSnapshotHeader = "Corvane project snapshot 1";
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

// An absolute, normalised name (names relative to the working folder made absolute).
std::string absoluteName(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) p = path;
    return p.lexically_normal().string();
}

// `path` relative to `folder` (both absolute, normalised) when it lies in
// the folder or below it; empty otherwise.
std::string insideFolder(const std::string& path, const std::string& folder) {
    std::string prefix = folder;
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return {};
    return path.substr(prefix.size());
}

// "dev:ino" in hexadecimal, as fileIdentity writes it.
bool isIdentity(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == 0 || colon == std::string_view::npos || colon + 1 == text.size() || text.size() > 40) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != colon && !((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))) return false;
    return true;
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
// New files named in `leaveNew` stay where they are (they are not the files
// the commit put there).
std::vector<std::string> rollBack(const CommitPlan& plan, const std::set<std::string>& leaveNew = {}) {
    std::vector<std::string> unresolved;
    for (auto it = plan.renames.rbegin(); it != plan.renames.rend(); ++it) {
        const JournalRename& r = *it;
        const bool renamed = !base::fileExists(r.temporary);
        if (renamed && r.backup.empty() && leaveNew.count(r.target)) continue;
        if (!r.backup.empty() && base::fileExists(r.backup)) {
            try {
                base::renameFileSynced(r.backup, r.target);
                // A backup that is a second name of the file still in place:
                // the rename leaves both names, and the kept one goes here.
                if (base::fileExists(r.backup)) base::deleteFile(r.backup);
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
// The earlier files go first: the kept project file holds the earlier
// record, by which a recovery cut short here knows them for the project's.
std::vector<std::string> finishDeletions(const CommitPlan& plan, const PlacementHooks& hooks) {
    std::vector<std::string> notDeleted;
    for (const std::string& f : plan.deletions)
        if (!(hooks.removeFile ? hooks.removeFile(f) : base::deleteFile(f))) notDeleted.push_back(f);
    for (const JournalRename& r : plan.renames)
        if (!r.backup.empty()) base::deleteFile(r.backup);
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

// How the project a journal was written for stands to the project it is
// found beside.
enum class Origin {
    Own,    // the same project file in the same folder (by whatever path)
    Copied, // another folder, which still holds its project: this folder is a copy
    Moved,  // another folder, whose project is gone: this folder was moved (or came from elsewhere)
};

Origin originOf(const std::string& writtenFor, const std::string& projectFile) {
    if (base::fileNameOfPath(writtenFor) == base::fileNameOfPath(projectFile) &&
        base::sameFolder(folderKey(writtenFor), folderKey(projectFile)))
        return Origin::Own;
    return base::fileExists(writtenFor) || base::fileExists(journalPathFor(writtenFor)) ||
                   base::fileExists(snapshotJournalPathFor(writtenFor))
               ? Origin::Copied
               : Origin::Moved;
}

// The project's own files (OwnFiles.h) by the records in `records`: files
// that may hold a record of the project (the project file, and those a
// journal keeps or puts in its place); the ones that are no readable record
// are passed over. Each record is taken as the project file here adopts it:
// a copied or moved folder's record names the files of the folder it came
// from, and those are never its own.
OwnFiles ownFilesOf(const std::string& projectFile, const std::vector<std::string>& records) {
    std::vector<model::ProjectSetupRecordT> read;
    for (const std::string& f : records) {
        if (f.empty() || !base::fileExists(f)) continue;
        try {
            read.push_back(readProjectFile(f));
        } catch (const std::exception&) {
        }
    }
    return OwnFiles(projectFile, read);
}

// Whether `path` (inside the project's folder) is a file of another project
// there: named by the naming rule of another project file of that folder
// (its name, its parameter file, its log, or "<its name>_..."), and not by
// the rule of this one.
bool ofAnotherProject(const std::string& path, const std::string& projectFile) {
    const auto stemOf = [](const std::string& name) {
        const std::size_t dot = name.rfind('.');
        return dot == std::string::npos ? name : name.substr(0, dot);
    };
    const std::string name = base::fileNameOfPath(path);
    const std::string own = stemOf(base::fileNameOfPath(projectFile));
    if (startsWith(name, own + "_") || stemOf(name) == own) return false;
    std::error_code ec;
    std::filesystem::directory_iterator it(folderKey(projectFile), ec);
    std::size_t seen = 0;
    for (; !ec && it != std::filesystem::directory_iterator() && seen < 100000; it.increment(ec), ++seen) {
        const std::string other = it->path().filename().string();
        if (other.size() < 5 || other.compare(other.size() - 4, 4, ".cvp") != 0 || other[0] == '.') continue;
        const std::string stem = stemOf(other);
        if (startsWith(name, stem + "_") || name == other || name == stem + ".par" || name == stem + ".log")
            return true;
    }
    return false;
}

// Whether the recovery of the rename `r` would act only on the file its
// commit wrote: the temporary while it is there, else the file in place
// (known by the identity the rename kept). A rename that is done and undone
// already (its kept file put back) acts on nothing.
bool actsOnItsOwnFile(const JournalRename& r) {
    if (!fileIdentity(r.temporary).empty()) return !r.identity.empty() && fileIdentity(r.temporary) == r.identity;
    if (!r.backup.empty() && fileIdentity(r.backup).empty()) return true;
    const std::string now = fileIdentity(r.target);
    return now.empty() || (!r.identity.empty() && now == r.identity);
}

// The journal acts on nothing but the project's files (see the header):
// throws base::FileError naming the journal and the first name that is not
// one of them. Every name is looked at before anything is done. Returns the
// names another project file claims that the recovery must leave alone:
// those of the project a copy was made from (OwnFiles::claimantInOriginOf),
// and for a journal that came from another folder those of any other
// project file (OwnFiles::anyClaimantOf). The project's own journal (`origin`
// Own) finishes or undoes its commit on every file of the project's, which
// is what its command was allowed to write: a backup copy of the project
// file beside it, or another project file that names the same files, never
// keeps it from its own files.
std::set<std::string> checkJournalNames(const JournalContents& journal, const std::string& projectFile,
                                        const std::string& journalPath, Origin origin) {
    const std::string here = absoluteName(folderKey(projectFile));
    if (journal.version >= 2 && base::fileNameOfPath(journal.projectFile) != base::fileNameOfPath(projectFile))
        damaged(journalPath, "it was written for the project file " + journal.projectFile + ", not for " +
                                 base::fileNameOfPath(projectFile));
    std::vector<std::string> records{projectFile};
    for (const JournalRename& r : journal.plan.renames)
        if (absoluteName(r.target) == absoluteName(projectFile)) {
            records.push_back(r.temporary);
            records.push_back(r.backup);
        }
    // Names are compared as the file system reaches them: a data folder that
    // is a link is the user's layout, and its files are the project's own
    // when the naming rule gives them.
    const OwnFiles own = ownFilesOf(projectFile, records);
    const auto inside = [&](const std::string& f) { return !insideFolder(absoluteName(f), here).empty(); };
    const auto refuse = [&](const std::string& f, const char* why) {
        damaged(journalPath, std::string(why) + ": " + f);
    };
    std::set<std::string> claimed;
    const auto claimedByAnother = [&](const std::string& f) {
        if ((origin == Origin::Own ? own.claimantInOriginOf(f) : own.anyClaimantOf(f)).empty()) return false;
        claimed.insert(f);
        return true;
    };
    // A file of the project's record under a name it had earlier that only
    // another project file beside it also names (a backup copy of the
    // project file): the project's own for its own journal.
    const auto namedByItsRecord = [&](const std::string& f) {
        return origin == Origin::Own && !own.claimantOf(f).empty();
    };
    for (const JournalRename& r : journal.plan.renames) {
        if (inside(r.target) && ofAnotherProject(r.target, projectFile))
            refuse(r.target, "it names a file of another project");
        // A file the user chose (an export) is known by the identity of the
        // file the commit wrote: the journal acts on that file alone.
        if (own.has(r.target) || claimedByAnother(r.target) || namedByItsRecord(r.target)) continue;
        if (inside(r.target) && !actsOnItsOwnFile(r))
            refuse(r.target, "it would replace or remove a file that is neither the project's nor one it wrote");
        if (!inside(r.target) && r.identity.empty())
            refuse(r.target, "it names a file outside the project's folder that is not the project's");
    }
    for (const std::string& d : journal.plan.deletions) {
        if (inside(d) && ofAnotherProject(d, projectFile)) refuse(d, "it would delete a file of another project");
        // The project's own converted file first, as for a rename: another
        // project file that merely names it too does not make it another's.
        if (own.converted(d)) continue;
        // A file deleted already is deleted no more (the kept record that
        // named it may be gone with it).
        if (claimedByAnother(d)) continue;
        if (!fileIdentity(d).empty())
            refuse(d, inside(d) ? "it would delete a file that is not a converted file of the project"
                                : "it would delete a file outside the project's folder that is not the project's");
    }
    return claimed;
}

// A journal that would still write, rename or delete a file another project
// file claims once the files a copied folder leaves to its original are
// left (a commit cut short by a program that did not know of the claim) is
// damaged: throws base::FileError naming the journal and the file. The
// original's file is never touched by this project.
void refuseClaimedFiles(const JournalContents& journal, const std::set<std::string>& claimed,
                        const std::string& journalPath) {
    if (claimed.empty()) return;
    for (const JournalRename& r : journal.plan.renames)
        if (claimed.count(r.target))
            damaged(journalPath, "it would replace a file another project file claims: " + r.target);
    for (const std::string& d : journal.plan.deletions)
        if (claimed.count(d)) damaged(journalPath, "it would delete a file another project file claims: " + d);
}

// A journal written for a project in another folder: the files outside this
// folder are the same files for both folders. A copy leaves them to the
// project it was written for (which still has them, or its journal); a moved
// folder finishes its renames there, but deletes nothing there. Throws
// base::FileError when what is left cannot decide the commit's way (its last
// file lies outside the folder).
void leaveOthersFiles(JournalContents& journal, const std::string& projectFile, Origin origin, Recovery& out) {
    if (origin == Origin::Own) return;
    const std::string here = absoluteName(folderKey(projectFile));
    const auto outside = [&](const std::string& name) { return insideFolder(absoluteName(name), here).empty(); };
    CommitPlan& plan = journal.plan;
    std::vector<std::string> deletions;
    for (std::string& d : plan.deletions) {
        if (!outside(d))
            deletions.push_back(std::move(d));
        else
            (origin == Origin::Copied ? out.leftAlone : out.leftAsTheyAre).push_back(d);
    }
    plan.deletions = std::move(deletions);
    if (origin == Origin::Moved) return;
    if (outside(plan.renames.back().target))
        throw base::FileError(journalPathFor(projectFile),
                              "it was written for the project " + journal.projectFile +
                                  " and the file that completes its change lies outside this project's folder: " +
                                  plan.renames.back().target);
    std::vector<JournalRename> renames;
    for (JournalRename& r : plan.renames) {
        if (outside(r.target))
            out.leftAlone.push_back(r.target);
        else
            renames.push_back(std::move(r));
    }
    plan.renames = std::move(renames);
}

// Before a rollback: the new files outside this folder that it would remove
// and that are not the files the commit put there (another file stands under
// the name, or a journal of an earlier version that keeps no identity came
// from another folder). The journal's own project leaves them as they are; a
// journal from another folder that names a file it did not write is damaged
// (throws base::FileError).
std::set<std::string> newFilesNotWritten(const JournalContents& journal, const std::string& projectFile,
                                         Origin origin, Recovery& out) {
    std::set<std::string> leave;
    const std::string here = absoluteName(folderKey(projectFile));
    for (const JournalRename& r : journal.plan.renames) {
        if (!r.backup.empty() || base::fileExists(r.temporary) || !insideFolder(absoluteName(r.target), here).empty())
            continue;
        const std::string now = fileIdentity(r.target);
        if (now.empty()) continue; // nothing there to remove
        if (r.identity.empty() ? origin == Origin::Own : now == r.identity) continue;
        if (origin != Origin::Own && !r.identity.empty())
            damaged(journalPathFor(projectFile), "it would remove a file it did not write: " + r.target);
        leave.insert(r.target);
        out.leftAsTheyAre.push_back(r.target);
    }
    return leave;
}

std::string listed(const std::vector<std::string>& files) {
    std::string out;
    for (const std::string& f : files) out += "\n" + f;
    return out;
}

// How a journal names a file: inside the project's folder `folder` relative
// to it, elsewhere as it is. A name that cannot stand on one line of the
// journal (`journal`, for the message) is refused.
std::string nameInJournal(const std::string& path, const std::string& folder, const char* journal) {
    if (!fitsOnALine(path)) throw base::FileError(path, std::string("the name cannot be kept in the ") + journal);
    const std::string absolute = absoluteName(path);
    std::string relative = insideFolder(absolute, folder);
    return relative.empty() ? absolute : relative;
}

} // namespace

std::string fileIdentity(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%" PRIx64 ":%" PRIx64, static_cast<std::uint64_t>(st.st_dev),
                  static_cast<std::uint64_t>(st.st_ino));
    return buf;
}

std::string journalPathFor(const std::string& projectFile) {
    // Beside the real project file: a link to it leads to the one journal.
    const std::string real = realProjectPath(projectFile);
    return base::joinPath(base::folderOfPath(real), std::string(kJournalPrefix) + base::fileNameOfPath(real));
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
    if (plan.renames.empty()) throw std::invalid_argument("journalText: a commit journal names at least one file");
    const std::string projectFile =
        absoluteName(contents.projectFile.empty() ? plan.renames.back().target : contents.projectFile);
    const std::string folder = absoluteName(folderKey(projectFile));
    const auto named = [&](const std::string& path) { return nameInJournal(path, folder, "commit journal"); };
    std::string text(kHeader);
    text += "\n";
    text += "project\t" + named(projectFile) + "\t" + projectFile + "\n";
    for (const JournalRename& r : plan.renames) {
        if (r.identity.find_first_of("\t\r\n") != std::string::npos)
            throw base::FileError(r.target, "its identity cannot be kept in the commit journal");
        text += "rename\t" + named(r.temporary) + "\t" + named(r.target) + "\t" +
                (r.backup.empty() ? std::string() : named(r.backup)) + "\t" + r.identity + "\n";
    }
    for (const std::string& f : plan.deletions) text += "delete\t" + named(f) + "\n";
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
    // The lines, then the names in them read as names of this folder.
    std::vector<std::vector<std::string>> lines;
    std::size_t start = 0;
    while (start < body.size()) {
        const std::size_t nl = body.find('\n', start);
        const std::string_view line = body.substr(start, nl - start);
        start = nl + 1;
        if (lines.empty()) {
            if (line == kHeaderV1)
                out.version = 1;
            else if (line == kHeaderV2)
                out.version = 2;
            else if (line != kHeader)
                damaged(path, "line 1: not a commit journal of this version");
            lines.push_back({});
            continue;
        }
        lines.push_back(splitTabs(line));
    }
    const bool firstVersion = out.version == 1;
    const std::size_t renameFields = out.version == 3 ? 5 : 4;
    const std::string here = absoluteName(folderKey(path));
    std::string origin; // the folder the journal was written in
    std::size_t lineNo = 1;
    if (!firstVersion) {
        if (lines.size() < 2 || lines[1].size() != 3 || lines[1][0] != "project" || lines[1][2].empty() ||
            lines[1][2][0] != '/')
            damaged(path, "line 2: the project it was written for is not named");
        out.projectFile = lines[1][2];
        origin = absoluteName(folderKey(out.projectFile));
        lineNo = 2;
    } else {
        // The project it was written for: the last rename's file.
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->size() == renameFields && (*it)[0] == "rename") {
                out.projectFile = absoluteName((*it)[2]);
                break;
            }
        origin = absoluteName(folderKey(out.projectFile));
    }
    const auto resolved = [&](const std::string& name, const std::string& where) -> std::string {
        if (name.empty()) return name;
        if (name[0] == '/') {
            if (!firstVersion) return name;
            // A name of the first version inside the folder it was written in
            // is the same file of this folder.
            const std::string relative = insideFolder(absoluteName(name), origin);
            return relative.empty() ? name : absoluteName(base::joinPath(here, relative));
        }
        if (firstVersion) damaged(path, where + "a name is not absolute");
        const std::string full = absoluteName(base::joinPath(here, name));
        if (insideFolder(full, here).empty()) damaged(path, where + "a name leads out of the project's folder");
        return full;
    };
    for (std::size_t i = lineNo; i < lines.size(); ++i) {
        const std::vector<std::string>& f = lines[i];
        const std::string where = "line " + std::to_string(i + 1) + ": ";
        if (f[0] == "rename" && f.size() == renameFields && out.plan.deletions.empty()) {
            JournalRename r{resolved(f[1], where), resolved(f[2], where), resolved(f[3], where),
                            renameFields == 5 ? f[4] : std::string()};
            if (!r.identity.empty() && !isIdentity(r.identity)) damaged(path, where + "not readable");
            if (r.target.empty() || !isHiddenBeside(r.temporary, r.target, kTemporaryPrefix) ||
                (!r.backup.empty() && !isHiddenBeside(r.backup, r.target, kBackupPrefix)))
                damaged(path, where + "the rename names files that are not the commit's own");
            out.plan.renames.push_back(std::move(r));
        } else if (f[0] == "delete" && f.size() == 2 && !f[1].empty()) {
            out.plan.deletions.push_back(resolved(f[1], where));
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
    JournalContents journal{plan, false, {}};
    // Each new file is known by its temporary's identity, which the rename keeps.
    for (JournalRename& r : journal.plan.renames)
        if (r.identity.empty()) r.identity = fileIdentity(r.temporary);
    // The journal lies beside the project file it is named after.
    const std::string journalName = base::fileNameOfPath(journalPath);
    if (startsWith(journalName, kJournalPrefix))
        journal.projectFile = base::joinPath(base::folderOfPath(journalPath), journalName.substr(kJournalPrefix.size()));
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
            // A link put at the name since the file was staged is refused,
            // and what the commit put in place so far is undone.
            base::refuseLinkAtName(r.target);
            // The file that stands there is kept under a second name, so that
            // its name never goes missing for a reader; moved aside where
            // the file system has no second names.
            if (!r.backup.empty() && !base::linkFileSynced(r.target, r.backup))
                base::renameFileSynced(r.target, r.backup);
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

void writeProjectFilesTogether(const std::string& projectFile,
                               const std::vector<std::pair<std::string, std::string>>& files) {
    // Only the project's own files: the parameter file by its rule (never
    // one another project file claims), every other file by the gate.
    const bool open = !currentProjectFile().empty() && sameFile(currentProjectFile(), projectFile);
    const model::ProjectSetupRecordT record = open ? model::ProjectSetupRecord : readProjectFile(projectFile);
    for (const auto& [path, bytes] : files) {
        if (sameFile(path, projectFile)) continue;
        if (!record.ParFileName.empty() && sameFile(path, record.ParFileName.utf8())) {
            if (const std::string refusal = parameterFileRefusal(path, projectFile, record); !refusal.empty())
                throw base::FileError(path, refusal);
            continue;
        }
        checkOwnWrites({path}, record, projectFile);
    }
    writeFilesTogether(projectFile, files);
}

exchange::ExchangeFiles withJournal(exchange::ExchangeFiles files) {
    if (files.projectFile)
        files.writeTogether = [projectFile = *files.projectFile](const auto& writes) {
            writeProjectFilesTogether(projectFile, writes);
        };
    return files;
}

exchange::ExchangeFiles openProjectExchangeFiles(bool journal) {
    exchange::ExchangeFiles files{projectParameterFile(), model::CurrentProjectRecord.ProjectFile.utf8()};
    return journal ? withJournal(std::move(files)) : files;
}

std::string snapshotJournalPathFor(const std::string& projectFile) {
    const std::string real = realProjectPath(projectFile);
    return base::joinPath(base::folderOfPath(real), std::string(kSnapshotJournalPrefix) + base::fileNameOfPath(real));
}

void writeSnapshotJournal(const std::string& projectFile, const std::vector<SnapshotEntry>& entries) {
    const std::string project = realProjectPath(projectFile);
    const std::string folder = absoluteName(folderKey(project));
    const auto named = [&](const std::string& path) { return nameInJournal(path, folder, "snapshot journal"); };
    std::string text(kSnapshotHeader);
    text += "\nproject\t" + named(project) + "\t" + project + "\n";
    for (const SnapshotEntry& e : entries)
        text += e.kept.empty() ? "absent\t" + named(e.path) + "\n"
                               : "keep\t" + named(e.path) + "\t" + named(e.kept) + "\n";
    text += "end\t" + std::to_string(entries.size()) + "\t" + hex(checksum(text)) + "\n";
    base::writeFileAtomic(snapshotJournalPathFor(projectFile), text);
}

void removeSnapshotJournal(const std::string& projectFile) { removeJournalSynced(snapshotJournalPathFor(projectFile)); }

std::vector<std::string> restoreSnapshotFiles(const std::vector<SnapshotEntry>& entries) {
    std::vector<std::string> failed;
    for (const SnapshotEntry& e : entries) {
        if (e.kept.empty()) {
            if (base::fileExists(e.path) && !base::deleteFile(e.path)) failed.push_back(e.path);
            continue;
        }
        if (!base::fileExists(e.kept)) continue; // put back already
        try {
            base::renameFileSynced(e.kept, e.path);
        } catch (const std::exception&) {
            // The earlier bytes stay under the hidden name for the user.
            failed.push_back(e.path + " (its earlier content is in " + e.kept + ")");
            continue;
        }
        // A file left as it was is a link to the kept one: the rename leaves
        // both names, and the hidden one goes here.
        base::deleteFile(e.kept);
    }
    return failed;
}

namespace {

// The process id in a hidden name "<prefix><pid>-...", or 0.
pid_t processOfHiddenName(std::string_view name, std::string_view prefix, std::string_view& rest) {
    if (!startsWith(name, prefix)) return 0;
    name.remove_prefix(prefix.size());
    long long pid = 0;
    std::size_t i = 0;
    for (; i < name.size() && i < 10 && name[i] >= '0' && name[i] <= '9'; ++i) pid = pid * 10 + (name[i] - '0');
    if (i == 0 || i >= name.size() || name[i] != '-' || pid <= 0 || pid > 0x7fffffff) return 0;
    rest = name.substr(i + 1);
    return static_cast<pid_t>(pid);
}

// True when no process of that id runs (any more).
bool processGone(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

} // namespace

namespace {

std::vector<SnapshotEntry> readSnapshotJournal(const std::string& path, std::string& projectFile);

// The hidden files the journals in `folders` name (of any project: a commit
// of another project cut short still needs its temporaries). False when a
// journal cannot be read: then nothing of those folders is known to be free.
bool filesOfJournals(const std::set<std::string>& folders, std::set<std::string>& named) {
    for (const std::string& folder : folders) {
        std::error_code ec;
        std::filesystem::directory_iterator it(folder, ec);
        std::size_t seen = 0;
        for (; !ec && it != std::filesystem::directory_iterator() && seen < 100000; it.increment(ec), ++seen) {
            const std::string name = it->path().filename().string();
            const std::string path = it->path().string();
            try {
                if (startsWith(name, kJournalPrefix)) {
                    const JournalContents j = readJournalText(base::readWholeFile(path, kMaxJournalBytes), path);
                    for (const JournalRename& r : j.plan.renames) {
                        named.insert(absoluteName(r.temporary));
                        if (!r.backup.empty()) named.insert(absoluteName(r.backup));
                    }
                } else if (startsWith(name, kSnapshotJournalPrefix)) {
                    std::string writtenFor;
                    for (const SnapshotEntry& e : readSnapshotJournal(path, writtenFor))
                        if (!e.kept.empty()) named.insert(absoluteName(e.kept));
                }
            } catch (const std::exception&) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

std::vector<std::string> removeStaleTemporaries(const std::vector<std::string>& files) {
    // The folders, and the names of the files that are ours (a kept file
    // carries the name of the file it keeps).
    std::set<std::string> folders, names;
    for (const std::string& f : files) {
        if (f.empty()) continue;
        folders.insert(absoluteName(folderKey(f)));
        names.insert(absoluteName(f));
    }
    std::vector<std::string> removed;
    std::set<std::string> named;
    if (!filesOfJournals(folders, named)) return removed;
    for (const std::string& folder : folders) {
        std::error_code ec;
        std::filesystem::directory_iterator it(folder, ec);
        std::size_t seen = 0;
        for (; !ec && it != std::filesystem::directory_iterator() && seen < 100000; it.increment(ec), ++seen) {
            const std::string name = it->path().filename().string();
            const std::string path = absoluteName(it->path().string());
            std::string_view rest;
            // A temporary ".cvtmp-<pid>-<n>" of a process now gone is nobody's
            // but a journal's; a kept file ".cvkeep-<pid>-<n>-<name>" only ours.
            pid_t pid = processOfHiddenName(name, kTemporaryPrefix, rest);
            bool free = pid != 0;
            if (!pid && (pid = processOfHiddenName(name, kSnapshotPrefix, rest))) {
                const std::size_t dash = rest.find('-');
                free = dash != std::string_view::npos &&
                       names.count(absoluteName(base::joinPath(folder, std::string(rest.substr(dash + 1))))) > 0;
            }
            std::error_code fe;
            if (!free || named.count(path) || !it->is_regular_file(fe) || !processGone(pid)) continue;
            if (base::deleteFile(it->path().string())) removed.push_back(it->path().string());
        }
    }
    std::sort(removed.begin(), removed.end());
    return removed;
}

namespace {

// A hidden file of a command ("<prefix><process>-<n>[.<k>]-<name>") that
// carries the name of one of `files` in its folder: the full name of that
// file as the file system reaches it, else empty.
std::string carriedName(std::string_view name, std::string_view prefix, const std::string& realFolder) {
    std::string_view rest;
    if (!processOfHiddenName(name, prefix, rest)) return {};
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash + 1 == rest.size()) return {};
    return base::joinPath(realFolder, std::string(rest.substr(dash + 1)));
}

// The folders of `files` (each once, by the name the file system reaches),
// with the full names of those files as reached.
std::map<std::string, std::string> foldersOf(const std::vector<std::string>& files, std::set<std::string>& names) {
    std::map<std::string, std::string> folders; // real folder -> the folder as named
    for (const std::string& f : files) {
        if (f.empty()) continue;
        const std::string real = base::followedPath(folderKey(f));
        folders.emplace(real, absoluteName(folderKey(f)));
        names.insert(base::joinPath(real, base::fileNameOfPath(f)));
    }
    return folders;
}

} // namespace

std::vector<std::string> removeStaleKeptCopies(const std::vector<std::string>& files) {
    std::set<std::string> names;
    const std::map<std::string, std::string> folders = foldersOf(files, names);
    std::set<std::string> journalFolders, named;
    for (const auto& [real, as] : folders) journalFolders.insert(as);
    std::vector<std::string> removed;
    if (!filesOfJournals(journalFolders, named)) return removed;
    for (const auto& [real, as] : folders) {
        std::error_code ec;
        std::filesystem::directory_iterator it(as, ec);
        std::size_t seen = 0;
        for (; !ec && it != std::filesystem::directory_iterator() && seen < 100000; it.increment(ec), ++seen) {
            const std::string name = it->path().filename().string();
            std::string_view rest;
            const pid_t pid = processOfHiddenName(name, kSnapshotPrefix, rest);
            std::error_code fe;
            if (!pid || !names.count(carriedName(name, kSnapshotPrefix, real)) ||
                named.count(absoluteName(it->path().string())) || !it->is_regular_file(fe) || !processGone(pid))
                continue;
            if (base::deleteFile(it->path().string())) removed.push_back(it->path().string());
        }
    }
    std::sort(removed.begin(), removed.end());
    return removed;
}

std::vector<std::string> staleFilesLeftBeside(const std::vector<std::string>& files) {
    std::set<std::string> names;
    const std::map<std::string, std::string> folders = foldersOf(files, names);
    std::set<std::string> journalFolders, named;
    for (const auto& [real, as] : folders) journalFolders.insert(as);
    // A journal that cannot be read may name any of them: they are left,
    // and named all the same.
    filesOfJournals(journalFolders, named);
    std::vector<std::string> left;
    for (const auto& [real, as] : folders) {
        std::error_code ec;
        std::filesystem::directory_iterator it(as, ec);
        std::size_t seen = 0;
        for (; !ec && it != std::filesystem::directory_iterator() && seen < 100000; it.increment(ec), ++seen) {
            const std::string name = it->path().filename().string();
            std::string_view rest;
            pid_t pid = processOfHiddenName(name, kTemporaryPrefix, rest);
            bool ours = pid != 0;
            for (const std::string_view prefix : {kBackupPrefix, kSnapshotPrefix})
                if (!pid && (pid = processOfHiddenName(name, prefix, rest)))
                    ours = names.count(carriedName(name, prefix, real)) > 0;
            std::error_code fe;
            if (!ours || named.count(absoluteName(it->path().string())) || !it->is_regular_file(fe) ||
                !processGone(pid))
                continue;
            left.push_back(it->path().string());
        }
    }
    std::sort(left.begin(), left.end());
    return left;
}

namespace {

// The snapshot journal read back; throws base::FileError naming `path`.
std::vector<SnapshotEntry> readSnapshotJournal(const std::string& path, std::string& projectFile) {
    const std::string text = base::readWholeFile(path, kMaxJournalBytes);
    const std::size_t endAt = text.rfind("\nend\t");
    if (endAt == std::string::npos || text.back() != '\n') damaged(path, "it has no end line (it was cut short)");
    const std::string body = text.substr(0, endAt + 1);
    const std::vector<std::string> end = splitTabs(std::string_view(text).substr(endAt + 1, text.size() - endAt - 2));
    if (end.size() != 3 || end[2] != hex(checksum(body))) damaged(path, "its checksum does not match its contents");
    std::vector<std::vector<std::string>> lines;
    std::size_t start = 0;
    while (start < body.size()) {
        const std::size_t nl = body.find('\n', start);
        lines.push_back(splitTabs(std::string_view(body).substr(start, nl - start)));
        start = nl + 1;
    }
    if (lines.size() < 2 || lines[0].size() != 1 || lines[0][0] != kSnapshotHeader)
        damaged(path, "line 1: not a snapshot journal of this version");
    if (lines[1].size() != 3 || lines[1][0] != "project" || lines[1][2].empty() || lines[1][2][0] != '/')
        damaged(path, "line 2: the project it was written for is not named");
    projectFile = lines[1][2];
    const std::string here = absoluteName(folderKey(path));
    const auto resolved = [&](const std::string& name, const std::string& where) {
        if (!name.empty() && name[0] == '/') return name;
        const std::string full = absoluteName(base::joinPath(here, name));
        if (name.empty() || insideFolder(full, here).empty())
            damaged(path, where + "a name leads out of the project's folder");
        return full;
    };
    std::vector<SnapshotEntry> entries;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::vector<std::string>& f = lines[i];
        const std::string where = "line " + std::to_string(i + 1) + ": ";
        if (f[0] == "keep" && f.size() == 3) {
            SnapshotEntry e{resolved(f[1], where), resolved(f[2], where)};
            if (!isHiddenBeside(e.kept, e.path, kSnapshotPrefix))
                damaged(path, where + "the kept file is not the snapshot's own");
            entries.push_back(std::move(e));
        } else if (f[0] == "absent" && f.size() == 2) {
            entries.push_back({resolved(f[1], where), {}});
        } else {
            damaged(path, where + "not readable");
        }
    }
    if (end[1] != std::to_string(entries.size())) damaged(path, "its counts do not match its lines");
    return entries;
}

// The snapshot journal names nothing but the project's files (as a commit
// journal, see checkJournalNames); throws base::FileError naming `path`.
std::set<std::string> checkSnapshotNames(const std::vector<SnapshotEntry>& entries, const std::string& writtenFor,
                                         const std::string& projectFile, const std::string& path, Origin origin) {
    if (base::fileNameOfPath(writtenFor) != base::fileNameOfPath(projectFile))
        damaged(path, "it was written for the project file " + writtenFor + ", not for " +
                          base::fileNameOfPath(projectFile));
    const std::string here = absoluteName(folderKey(projectFile));
    std::vector<std::string> records{projectFile};
    for (const SnapshotEntry& e : entries)
        if (absoluteName(e.path) == absoluteName(projectFile)) records.push_back(e.kept);
    const OwnFiles own = ownFilesOf(projectFile, records);
    std::set<std::string> claimed;
    for (const SnapshotEntry& e : entries) {
        // What is put back already, or was never made, is acted on no more.
        if (fileIdentity(e.kept.empty() ? e.path : e.kept).empty()) continue;
        if (!insideFolder(absoluteName(e.path), here).empty() && ofAnotherProject(e.path, projectFile))
            damaged(path, "it names a file that is not the project's: " + e.path);
        if (own.has(e.path)) continue;
        // Another project file claims it: a copied folder leaves it to its
        // original; any other snapshot that names it is damaged. The
        // project's own snapshot puts back what its record names under an
        // earlier name that a backup copy beside it names too.
        if (!(origin == Origin::Own ? own.claimantInOriginOf(e.path) : own.anyClaimantOf(e.path)).empty()) {
            claimed.insert(e.path);
            continue;
        }
        if (origin == Origin::Own && !own.claimantOf(e.path).empty()) continue;
        damaged(path, "it names a file that is not the project's: " + e.path);
    }
    return claimed;
}

} // namespace

Recovery recoverCommit(const std::string& givenProjectFile) {
    Recovery out;
    // The project as the file system reaches it: its journals lie beside its real file.
    const std::string projectFile = realProjectPath(givenProjectFile);
    const std::string journalPath = journalPathFor(projectFile);
    // Something under a journal's name that is no file (a fifo) is never
    // opened for reading: the project is not opened until it is removed.
    for (const std::string& path : {journalPath, snapshotJournalPathFor(projectFile)}) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            out.journal = path;
            out.way = Recovery::Way::Damaged;
            const char* what = S_ISFIFO(st.st_mode)  ? "a fifo"
                               : S_ISLNK(st.st_mode) ? "a symbolic link"
                               : S_ISDIR(st.st_mode) ? "a folder"
                                                     : "no file";
            out.problem = std::string("it is ") + what + ", not a journal this program wrote; it was not opened";
            return out;
        }
    }
    if (base::fileExists(journalPath)) {
        out.journal = journalPath;
        try {
            JournalContents journal =
                readJournalText(base::readWholeFile(journalPath, kMaxJournalBytes), journalPath);
            const Origin origin =
                originOf(journal.projectFile.empty() ? projectFile : journal.projectFile, projectFile);
            const std::set<std::string> claimed = checkJournalNames(journal, projectFile, journalPath, origin);
            leaveOthersFiles(journal, projectFile, origin, out);
            refuseClaimedFiles(journal, claimed, journalPath);
            const JournalRename& last = journal.plan.renames.back();
            const bool forward = journal.complete || !base::fileExists(last.temporary);
            const std::set<std::string> leave =
                forward ? std::set<std::string>() : newFilesNotWritten(journal, projectFile, origin, out);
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
                out.unresolved = rollBack(journal.plan, leave);
                if (out.unresolved.empty()) endRollBack(journalPath, journal.plan);
            }
            if (forward && out.unresolved.empty()) removeJournal(journalPath);
        } catch (const base::FileError& e) {
            out.way = Recovery::Way::Damaged;
            out.problem = e.reason();
            return out;
        }
    }
    // A command of several commits cut short: its commits are undone together.
    const std::string snapshotPath = snapshotJournalPathFor(projectFile);
    if (base::fileExists(snapshotPath)) {
        try {
            std::string writtenFor;
            std::vector<SnapshotEntry> entries = readSnapshotJournal(snapshotPath, writtenFor);
            const Origin origin = originOf(writtenFor, projectFile);
            const std::set<std::string> claimed =
                checkSnapshotNames(entries, writtenFor, projectFile, snapshotPath, origin);
            // The files outside a copied folder belong to the project it was
            // copied from; a moved folder puts back the files it kept there
            // but deletes nothing there.
            const std::string here = absoluteName(folderKey(projectFile));
            if (origin != Origin::Own) {
                std::vector<SnapshotEntry> mine;
                for (SnapshotEntry& e : entries) {
                    if (!insideFolder(absoluteName(e.path), here).empty() ||
                        (origin == Origin::Moved && !e.kept.empty()))
                        mine.push_back(std::move(e));
                    else
                        (origin == Origin::Copied ? out.leftAlone : out.leftAsTheyAre).push_back(e.path);
                }
                entries = std::move(mine);
            }
            // What is left to put back is never a file another project claims.
            for (const SnapshotEntry& e : entries)
                if (claimed.count(e.path))
                    damaged(snapshotPath, "it would put back a file another project file claims: " + e.path);
            for (const std::string& f : restoreSnapshotFiles(entries)) out.unresolved.push_back(f);
            out.snapshotRestored = true;
            if (out.unresolved.empty()) removeJournalSynced(snapshotPath);
        } catch (const base::FileError& e) {
            out.journal = snapshotPath;
            out.way = Recovery::Way::Damaged;
            out.problem = e.reason();
            return out;
        }
    }
    // What commands killed before they had a journal left: nothing of a
    // commit still to finish (its journal would be there).
    // The project's own files, and the files of its commits and its log, in
    // its folder and below it; those elsewhere (beside text files outside it,
    // or reached through a link in it) lie in folders another project may
    // share (the one this folder was copied from, whose commit may still be
    // to finish): there only what carries an own file's name is the project's.
    const std::string ownWater = hydraulicsCacheFileName(projectFile, kWaterHydraulicsSuffix);
    std::vector<std::string> files{projectFile,
                                   journalPath,
                                   snapshotPath,
                                   projectLogPath(projectFile),
                                   ownWater,
                                   engine::hydraulicsFingerprintPath(ownWater),
                                   hydraulicsCacheFileName(projectFile, kGasHydraulicsSuffix)};
    try {
        // A copied folder's record names the files of the folder it came
        // from: the own files are those of its record as adopted here.
        model::ProjectSetupRecordT record = readProjectFile(projectFile);
        const OwnFiles own(projectFile, {record});
        files.insert(files.end(), own.names().begin(), own.names().end());
        adoptFilesBesideProject(record, projectFile, true);
        // The parameter file the record names under a name the project file
        // had earlier (a renamed project) is its own too, while no other
        // project file claims it.
        const std::string par = record.ParFileName.utf8();
        if (!par.empty() && own.has(par) &&
            (base::fileNameOfPath(par) == base::fileNameOfPath(base::withExtension(projectFile, ".par")) ||
             OtherProjectFiles(projectFile).claimantOf(par, {base::folderOfPath(par)}).empty()))
            files.push_back(par);
        // The QGIS layers' folder (a file in it stands for it).
        if (!record.NetworkFileName.empty())
            files.push_back(base::joinPath(qgisLayerFolder(record.NetworkFileName.utf8()), "layer.txt"));
    } catch (const std::exception&) {
        // An unreadable project: only the files beside it.
    }
    const std::string here = absoluteName(folderKey(projectFile));
    std::vector<std::string> elsewhere;
    std::erase_if(files, [&](const std::string& f) {
        const bool away = (absoluteName(folderKey(f)) != here && insideFolder(absoluteName(f), here).empty()) ||
                          !base::linkInFolder(folderKey(f), here).empty();
        if (away) elsewhere.push_back(f);
        return away;
    });
    if (!base::fileExists(journalPath) && !base::fileExists(snapshotPath)) {
        out.removed = removeStaleTemporaries(files);
        for (std::string& f : removeStaleKeptCopies(elsewhere)) out.removed.push_back(std::move(f));
        std::sort(out.removed.begin(), out.removed.end());
    }
    // Kept files that no journal accounts for are the user's to judge.
    const std::string folder = base::folderOfPath(projectFile);
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec);
    std::size_t seen = 0;
    for (; !ec && it != std::filesystem::directory_iterator() && seen < 100000; it.increment(ec), ++seen) {
        const std::string name = it->path().filename().string();
        if ((startsWith(name, kBackupPrefix) || startsWith(name, kSnapshotPrefix)) && it->is_regular_file(ec) &&
            std::find(out.removed.begin(), out.removed.end(), it->path().string()) == out.removed.end())
            out.leftovers.push_back(it->path().string());
    }
    std::sort(out.leftovers.begin(), out.leftovers.end());
    out.leftBesideFiles = staleFilesLeftBeside(elsewhere);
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
        return std::string(startsWith(base::fileNameOfPath(journal), kSnapshotJournalPrefix) ? "The snapshot journal "
                                                                                          : "The commit journal ") +
               journal + " of the project " + projectFile + " cannot be used (" + problem +
               "). Nothing was changed and the project was not opened. Delete the journal, then convert every input "
               "text file of the project again (\"Reload all data files\"), so that no converted file is left half "
               "of the command before and half of the one cut short.";
    }
    if (snapshotRestored) {
        if (!text.empty()) text += " ";
        text += "A command of several changes to the project " + projectFile +
                " (reloading all data files) was cut short: the project was restored as it was before that command.";
    }
    if (!unresolved.empty()) text += " These files could not be restored:" + listed(unresolved);
    if (!leftAlone.empty())
        text += " The change was written for a project in another folder (this folder was copied from it): its "
                "files outside this folder were left to that project:" +
                listed(leftAlone);
    if (!leftAsTheyAre.empty())
        text += " These files were left as they are: the change would have deleted or removed them, but it was "
                "written for a project in another folder, or they are not the files it wrote:" +
                listed(leftAsTheyAre);
    if (!removed.empty()) {
        if (!text.empty()) text += "\n\n";
        text += "Files left by a command on the project " + projectFile +
                " that was cut short before it could remove them were removed:" + listed(removed);
    }
    if (!leftovers.empty()) {
        if (!text.empty()) text += "\n\n";
        text += "Files kept from an earlier change of a project were found beside the project " + projectFile +
                " and left in place (delete them once the project is sound):" + listed(leftovers);
    }
    if (!leftBesideFiles.empty()) {
        if (!text.empty()) text += "\n\n";
        text += "Files left by commands cut short were found beside the files of the project " + projectFile +
                " in another folder and left in place (a temporary file there may belong to another project's "
                "change still to be finished; delete them once the projects there are sound):" +
                listed(leftBesideFiles);
    }
    return text;
}

std::string localTimeText() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string projectLogPath(const std::string& projectFile) {
    const std::string name = base::fileNameOfPath(projectFile);
    const std::size_t dot = name.rfind('.');
    return base::joinPath(base::folderOfPath(projectFile),
                          (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + ".log");
}

namespace {

// Adds `line` at the end of the project's log (made when missing). The log
// is never read: one of any size keeps its content. Nothing is written
// through a symbolic link at its name (a received folder may link it to a
// user's file, or to no file), nor into a file of more than one name (a
// backup made by linking the project's files shares the original's log; an
// archive may have linked it to a file outside the project): why not is
// returned, for the message. Any other failure is silent: a log that cannot
// be written takes nothing from the project.
std::optional<std::string> appendToLog(const std::string& logPath, std::string line) {
    // Read access only to look at its last byte: a log that may only be
    // written is written all the same.
    constexpr int kFlags = O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(logPath.c_str(), O_RDWR | kFlags, 0644);
    if (fd < 0 && errno == EACCES) fd = ::open(logPath.c_str(), O_WRONLY | kFlags, 0644);
    if (fd < 0) {
        struct stat st {};
        if (errno == ELOOP && ::lstat(logPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return "it is a symbolic link to " + base::followedPath(logPath) +
                   ", and no file is written through a link at the name of a project's file.";
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    if (st.st_nlink != 1) {
        ::close(fd);
        return "the file has " + std::to_string(st.st_nlink) +
               " names (hard links), and a line added under one name is added under every other: a backup made "
               "by linking the project's files shares its log with the original, and an archive may have linked "
               "it to a file elsewhere. No line is added to a log of several names, so such a backup's log gets "
               "no lines of its recoveries.";
    }
    // A last line cut short (a crash while it was written) is ended first.
    char last = '\n';
    if (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') line.insert(0, 1, '\n');
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::fdatasync(fd);
    ::close(fd);
    return std::nullopt;
}

} // namespace

bool recoverProject(const std::string& givenProjectFile, base::MessageSink& sink) {
    // A worker of a series reads the project its parent holds: a journal it
    // finds is the parent's live commit.
    if (model::WorkerProcess) return true;
    const std::string projectFile = realProjectPath(givenProjectFile);
    // A recovery changes files: only one command at a time, and never under
    // a command that is writing the project (its journal is live).
    std::optional<ProjectLockGuard> lock;
    try {
        lock.emplace(projectFile);
    } catch (const ProjectBusy& e) {
        sink.error(e.what());
        return false;
    }
    const Recovery recovery = recoverCommit(projectFile);
    if (!recovery.found()) return true;
    std::string text = recovery.message(projectFile);
    // The log keeps what the user was told.
    const std::string logPath = projectLogPath(projectFile);
    std::string line = localTimeText() + "\t";
    // One event per line: the lines of the message are joined by "; ".
    for (const char c : text) line += c == '\n' ? std::string("; ") : std::string(1, c);
    if (const std::optional<std::string> why = appendToLog(logPath, line + "\n"))
        text += "\n\nThis was not written to the project's log " + logPath + ": " + *why;
    if (recovery.way == Recovery::Way::Damaged)
        sink.error(text);
    else
        sink.warn(text);
    return !recovery.refusesOpening();
}

} // namespace corvane::project
