#pragma once
// The commit journal: what makes a set of files put in place together survive
// the process dying half-way (killed, power lost, disk full).
//
// Before the first rename, the code that puts files in place writes a small
// journal beside the project file naming every rename it will make (the new
// file under its temporary name, the file's name, the name under which the
// file that stood there is kept) and the files of the earlier state to delete
// afterwards. The last rename is the point of no return (for a project
// commit, the project file). When the last rename is done the journal is
// marked complete; once the backups and deleted files are gone it is removed.
//
// A journal found when a project is opened means a commit was cut short:
// before the point of no return it is rolled back (every kept file put back,
// the new files removed), after it rolled forward (the renames finished, the
// backups and the earlier files deleted). Either way the project's files are
// whole: as before the commit or as after it.
//
// The journal is a text file of our own, versioned and closed by a line with
// the counts and a checksum; a journal that does not read back whole is
// reported and never acted on.
//
// The journal names the project file it was written for, and the files
// inside the project's folder relative to that folder, so that a project
// folder copied or moved after a crash recovers its own files and never those
// of the folder it came from. Files outside the folder are named as they are.
// The folder is told by its device and inode, not by the path that reaches
// it: the same folder reached through a symbolic link or a bind mount is the
// project's own folder, not a copy. A journal found in another folder than the
// one it was written for leaves the files outside alone when that folder
// still holds its project (a copy); when it does not (a move), it finishes
// the renames outside but deletes nothing there, and removes a new file
// outside only when it is the very file the commit put there. Journals of the
// first version name every file as it is: the files inside the folder of the
// project they were written for are taken as the same files of the folder
// they are found in.
//
// A journal may have come with a folder from elsewhere. It acts only on the
// project's own files (OwnFiles.h), inside the project's folder as outside
// it: the files the project's naming rule gives for its record here and for
// the one the journal keeps or puts in its place, each as the project file
// here adopts it (so that a copied folder's journal never acts on the files
// of the folder it came from), compared as the file system reaches them (a
// data folder that is a link is the user's layout), never a file a record
// merely names, never a file of another project in the folder (named by that
// project's naming rule); and files an export put in a place the user chose,
// which the journal knows by the device and inode of the file it wrote
// (inside the folder, where anything may have come with it, that file must
// be the one there). A file it deletes must be a converted file by the
// naming rule. A journal naming anything else is damaged: it is reported and
// nothing is done (every name is looked at first). The journals lie beside
// the real project file (realProjectPath): a project opened through a link to
// its project file has the one journal of that file. A journal larger than a
// journal of this program can be, or one that is no regular file (a fifo),
// is not read: the project is not opened until it is removed.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/MessageSink.h"
#include "parameters/exchange/ParameterExchange.h"

namespace corvane::project {

// One file put in place.
struct JournalRename {
    std::string temporary; // the new bytes, under a hidden name in the file's folder
    std::string target;    // the file's name
    std::string backup;    // where the file that stood there is kept; empty when none stood there
    // The temporary's device and inode ("dev:ino", which a rename keeps), so
    // that undoing a new file removes only the file the commit put there.
    // placeFiles sets it; empty in journals of earlier versions.
    std::string identity{};
};

// The steps of a commit, in order.
struct CommitPlan {
    std::vector<JournalRename> renames; // the last one is the point of no return
    std::vector<std::string> deletions; // files of the earlier state, deleted after the last rename
};

struct JournalContents {
    CommitPlan plan;
    bool complete = false; // every rename was done
    // The project file the journal was written for (as it was then); empty:
    // the last rename's file.
    std::string projectFile;
    int version = 3; // of the text read back
};

// The identity of a file as a journal keeps it ("dev:ino" in hexadecimal; a
// symbolic link is not followed); empty when there is no file.
std::string fileIdentity(const std::string& path);

// The journal of the project file `projectFile`: a hidden file beside it (beside
// the file it reaches when its name is a link).
std::string journalPathFor(const std::string& projectFile);

// The name under which the file `target` is kept during a commit (the n-th
// kept file of this process's commit): a hidden name beside it that no file has.
std::string backupNameFor(const std::string& target, std::size_t n);

// The journal's text, and its reading back. `path` is where the journal lies:
// the names relative to the project's folder are read as names in its folder.
// readJournalText throws base::FileError naming `path` and what is wrong
// with the text.
std::string journalText(const JournalContents& contents);
JournalContents readJournalText(std::string_view text, const std::string& path);

// For tests: called before each rename with the file's name (may throw to
// make the commit fail there), and how an earlier file is deleted (true when
// it is gone).
struct PlacementHooks {
    std::function<void(const std::string&)> beforeRename;
    std::function<bool(const std::string&)> removeFile;
};

// Puts the plan's files in place under the journal `journalPath`. When a
// rename fails (or the journal cannot be written), everything already done is
// undone, the temporaries removed, and base::FileError thrown. Returns the
// files of `deletions` that could not be deleted.
std::vector<std::string> placeFiles(const std::string& journalPath, const CommitPlan& plan,
                                    const PlacementHooks& hooks = {});

// Writes whole files (name, bytes) together under the journal of the project
// file `projectFile`, in the order given (the last is the point of no return):
// after a failure or a crash either every file is new or none is. Throws
// base::FileError naming the file that failed.
void writeFilesTogether(const std::string& projectFile,
                        const std::vector<std::pair<std::string, std::string>>& files);
// writeFilesTogether for the files of a project: each must be the project
// file, its parameter file by parameterFileRefusal (never one another
// project file claims), or one of its own files by the gate (OwnFiles.h);
// throws base::FileError for the first that is not, before anything is written.
void writeProjectFilesTogether(const std::string& projectFile,
                               const std::vector<std::pair<std::string, std::string>>& files);

// The files of a parameter exchange, the parameter file and the project file
// then written together under the project's journal (when a project file is named).
exchange::ExchangeFiles withJournal(exchange::ExchangeFiles files);
// The files of a parameter exchange of the open project: the parameter file
// it reads and writes (projectParameterFile, OwnFiles.h) and its project
// file, written together under its journal when `journal`.
exchange::ExchangeFiles openProjectExchangeFiles(bool journal);

// The snapshot journal: a command made of several commits (reloading all data
// files) keeps the project's files first (ProjectSnapshot.h) and names them in
// this journal beside the project file until it ends; a snapshot journal found
// when the project is opened means the command was cut short, and the kept
// files are put back: the command's commits count as one, all or none.
struct SnapshotEntry {
    std::string path; // the project's file
    std::string kept; // the hidden file that keeps its earlier bytes; empty when it did not exist
};
std::string snapshotJournalPathFor(const std::string& projectFile);
// Written whole and synced before the command changes anything; throws base::FileError.
void writeSnapshotJournal(const std::string& projectFile, const std::vector<SnapshotEntry>& entries);
// Removes it lastingly (the point at which the command's commits stand).
void removeSnapshotJournal(const std::string& projectFile);
// Puts every kept file back under its name and deletes the files that did not
// exist; every step looks at the disk, so doing it twice does no harm. Returns
// the files that could not be put back.
std::vector<std::string> restoreSnapshotFiles(const std::vector<SnapshotEntry>& entries);

// What opening a project found of an earlier commit.
struct Recovery {
    enum class Way { Nothing, RolledBack, RolledForward, Damaged };
    Way way = Way::Nothing;
    std::string journal;                // the journal's path
    std::string problem;                // what is wrong with a damaged journal
    std::vector<std::string> unresolved; // files that could not be restored (their state)
    std::vector<std::string> leftovers; // kept files (".cvold-*", ".cvkeep-*") no journal names, left in place
    // Files outside the project's folder that a journal copied from another
    // folder names, left alone: they belong to the project it was written for.
    std::vector<std::string> leftAlone;
    // Files a journal from a moved folder would delete outside it, and new
    // files an undone commit would remove that are not the files it put
    // there: left as they are.
    std::vector<std::string> leftAsTheyAre;
    bool snapshotRestored = false; // a command of several commits cut short was undone
    // Temporaries and kept files of commands killed before they could remove
    // them (their process is gone, no journal names them), removed.
    std::vector<std::string> removed;
    // What commands cut short left beside the project's files in folders
    // outside its own (or reached through a link in it) and the recovery
    // left in place: temporaries of processes now gone that no journal there
    // names, and kept files that carry an own file's name.
    std::vector<std::string> leftBesideFiles;

    bool found() const {
        return way != Way::Nothing || snapshotRestored || !leftovers.empty() || !removed.empty() ||
               !leftBesideFiles.empty();
    }
    // A project whose journal is damaged must not be opened.
    bool refusesOpening() const { return way == Way::Damaged; }
    // The one message for the user (empty when nothing was found).
    std::string message(const std::string& projectFile) const;
};

// Removes, from the folders of `files`, the temporaries (".cvtmp-*") that a
// process now gone left and no journal in those folders names, and the kept
// files of a snapshot (".cvkeep-*") of one of `files` that such a process
// left. Nothing when a journal there cannot be read. Only to be called with
// the project's lock held and its own journals dealt with. Returns the files
// removed.
std::vector<std::string> removeStaleTemporaries(const std::vector<std::string>& files);
// For the project's files in folders another project may share: removes
// there only the snapshots' kept files (".cvkeep-*") of a process now gone
// that carry the name of one of `files` and that no journal in those
// folders names; nothing when a journal there cannot be read. The same
// conditions as removeStaleTemporaries. Returns the files removed.
std::vector<std::string> removeStaleKeptCopies(const std::vector<std::string>& files);
// What is left beside `files` of commands whose process is gone and that no
// journal in their folders names: temporaries, and kept files that carry the
// name of one of `files`.
std::vector<std::string> staleFilesLeftBeside(const std::vector<std::string>& files);

// Finishes or undoes the commit the journal of `projectFile` names, removes
// what commands killed earlier left of the project's files
// (removeStaleTemporaries), and lists the kept files of earlier commits in the
// project's folder that no journal names. Nothing is asked or shown.
Recovery recoverCommit(const std::string& projectFile);

// The project's log: a text file beside the project file, one dated line per
// event.
std::string projectLogPath(const std::string& projectFile);

// The local time now as "YYYY-MM-DD hh:mm:ss", as the log and the lock file
// date their lines.
std::string localTimeText();

// What opening a project does first: recoverCommit, then, when something was
// found, one message through `sink` and the same text added to the project's
// log. Returns false when the project must not be opened (a damaged journal).
bool recoverProject(const std::string& projectFile, base::MessageSink& sink);

} // namespace corvane::project
