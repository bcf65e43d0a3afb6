// A project folder received from elsewhere (an archive, a copy) may hold
// anything: links or other non-files where the lock file goes, links to
// other folders that its journals name, journals that name the user's own
// files, a record that names files outside the folder or the user's files as
// its own, fifos under the names a command opens, files far larger than any
// the program writes. No command run on it changes a file outside the folder
// or a file in it that is not the project's, and none waits for ever: a lock
// file that is no regular file, a journal that names such files, a fifo or
// an oversized file refuse the command and name them; a file the record
// names outside the folder is read, or left as it is when it cannot be read.
//
// Each case starts from the same converted project, builds its hostile
// folder, runs one command (ended by force, and failed, when it has not
// ended within a time limit) and compares every file outside the project's
// own (the victim folder beside it, and the folder's other entries, each by
// its bytes and its inode, so that a file rewritten with the same bytes counts
// as changed) with what stood there before.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/ProjectSetupRecord.h"
#include "project/CommitJournal.h"
#include "project/ProjectLock.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using namespace corvane;
using corvane::testing::ToolRun;
namespace fs = std::filesystem;

namespace {

// What stands under each name of a folder tree, links not followed: a
// file's size and the hash of its bytes, a link's target, a folder, a fifo.
using Entries = std::map<std::string, std::string>;

Entries entriesOf(const std::string& root) {
    Entries out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(root).string();
        const fs::file_status st = it->symlink_status();
        if (fs::is_symlink(st))
            out[rel] = "link to " + fs::read_symlink(it->path()).string();
        else if (fs::is_directory(st))
            out[rel] = "folder";
        else if (fs::is_fifo(st))
            out[rel] = "fifo";
        else if (fs::is_regular_file(st)) {
            struct stat s {};
            ::lstat(it->path().c_str(), &s);
            // A file far larger than any the program writes (a sparse one a
            // case made) is known by its size, its allocated blocks and its
            // inode: it is not read.
            if (s.st_size > (off_t{64} << 20)) {
                out[rel] = "file of " + std::to_string(s.st_size) + " bytes in " + std::to_string(s.st_blocks) +
                           " blocks, inode " + std::to_string(s.st_ino);
                continue;
            }
            const std::string bytes = base::readWholeFile(it->path().string());
            out[rel] = "file of " + std::to_string(bytes.size()) + " bytes, hash " +
                       std::to_string(std::hash<std::string>{}(bytes)) + ", inode " + std::to_string(s.st_ino);
        }
        else
            out[rel] = "other";
    }
    return out;
}

// The time a command of the table may take: far more than any needs. One
// that has not ended by then waits for something that never comes.
constexpr int kHostileCommandSeconds = 120;

// Waits for the process `pid` to end, at most `seconds`; one that has not
// ended by then is killed. Returns its wait status, or -1 when it was killed so.
int waitBounded(pid_t pid, int seconds) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    bool ended = true;
    if (pidfd >= 0) {
        pollfd fd{pidfd, POLLIN, 0};
        int n;
        while ((n = ::poll(&fd, 1, seconds * 1000)) < 0 && errno == EINTR) {
        }
        ended = n > 0;
        ::close(pidfd);
    }
    if (!ended) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return ended ? status : -1;
}

// Runs cvtool after `prepare` has run in its process (before the program
// starts, with the process number the program will have), for at most
// kHostileCommandSeconds.
ToolRun runPrepared(const std::vector<std::string>& args, const std::function<void()>& prepare) {
    ToolRun r;
    char outName[] = "/tmp/cvtool-hostile-out-XXXXXX";
    char errName[] = "/tmp/cvtool-hostile-err-XXXXXX";
    const int outFd = ::mkstemp(outName);
    const int errFd = ::mkstemp(errName);
    std::vector<std::string> argv{CORVANE_CVTOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs;
    for (auto& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        prepare();
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        ::execv(cargs[0], cargs.data());
        ::_exit(127);
    }
    const int status = pid > 0 ? waitBounded(pid, kHostileCommandSeconds) : 0;
    r.code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::close(outFd);
    ::close(errFd);
    r.out = base::readWholeFile(outName);
    r.err = base::readWholeFile(errName);
    if (status == -1)
        r.err += "\n(the command had not ended after " + std::to_string(kHostileCommandSeconds) + " s and was killed)";
    ::unlink(outName);
    ::unlink(errName);
    return r;
}

struct Paths {
    std::string root, proj, project, victim, thesis;
};

struct HostileCase {
    const char* name;
    // Makes the folder hostile; returns the name the command's message must
    // hold (the lock file, the journal, the file outside).
    std::string (*make)(const Paths& p);
    std::vector<std::string> (*command)(const Paths& p);
    int code; // the command's exit code
    // A link named as the lock file is first made, under the number of the
    // process of the command (made in its process before it starts).
    bool freshLockLink = false;
    // The command runs on a copy of the folder ("copy"): every file of the
    // original folder is guarded too.
    bool onACopy = false;
    // What the case looks at beyond the guard, once the command has ended.
    void (*check)(const Paths& p, const ToolRun& run) = nullptr;
    // Guarded entries (names relative to the root) the command must remove:
    // what commands cut short left of the project's own files.
    std::vector<std::string> (*removes)(const Paths& p) = nullptr;
    // A symbolic link in the project's folder, at the name of one of its
    // own files: it still stands afterwards, leading where it led.
    const char* keptLink = nullptr;
    // The command finishes a planted journal: the journal and its temporary go.
    bool recovers = false;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// The project record with one of its names changed.
void setRecordName(const Paths& p, base::ShortStr<255> model::ProjectSetupRecordT::*field, const std::string& name) {
    auto record = base::readSingleRecord<model::ProjectSetupRecordT>(p.project);
    (record.*field).assignUtf8(name);
    base::writeSingleRecord(p.project, record);
}

std::string writeJournal(const Paths& p, const project::CommitPlan& plan) {
    const std::string journal = project::journalPathFor(p.project);
    base::writeFileAtomic(journal, project::journalText({plan, false, {}}));
    return journal;
}

std::vector<std::string> paramsExport(const Paths& p) {
    return {"params", "export", "--project", p.project, p.proj + "/out.ini"};
}

std::vector<std::string> runOnce(const Paths& p) { return {"run", p.project, "--seed", "1"}; }

// A commit journal whose last rename is still to do (its temporary is
// there): opening the project rolls it back, removing the new files it names
// that had no file before them.
std::string writeRollBackJournal(const Paths& p, const std::string& target) {
    project::CommitPlan plan;
    const std::string folder = fs::path(target).parent_path().string();
    plan.renames = {{folder + "/.cvtmp-1-" + fs::path(target).filename().string(), target, ""},
                    {p.proj + "/.cvtmp-1-p.cvp", p.project, ""}};
    base::writeFileAtomic(p.proj + "/.cvtmp-1-p.cvp", base::readWholeFile(p.project));
    return writeJournal(p, plan);
}

// The folder copied whole, links and all (cp -a): its record still names the
// original's files.
std::string copyOfTheFolder(const Paths& p) {
    const std::string copy = p.root + "/copy";
    fs::copy(p.proj, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    return copy;
}

std::vector<std::string> paramsExportOfTheCopy(const Paths& p) {
    return {"params", "export", "--project", p.root + "/copy/p.cvp", p.root + "/copy/out.ini"};
}

// A fifo in the place of the project's file `kName`.
template <const char* kName>
std::string fifoInPlaceOf(const Paths& p) {
    const std::string path = p.proj + "/" + kName;
    fs::remove(path);
    EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
    return path;
}
inline constexpr char kNetworkFile[] = "p_links.net";
inline constexpr char kOrderFile[] = "p_links.ord";
inline constexpr char kCheckCodeFile[] = "p_links.prb";
inline constexpr char kNodeFile[] = "p_links.nof";
inline constexpr char kNodeStateFile[] = "p_links.nov";
inline constexpr char kStartStateFile[] = "p_flow.flw";
inline constexpr char kPipeInflowFile[] = "p_flow.pvf";
inline constexpr char kParameterFile[] = "p.par";
inline constexpr char kCommitJournal[] = ".cvjournal-p.cvp";
inline constexpr char kSnapshotJournal[] = ".cvsnapshot-p.cvp";
inline constexpr char kParameterText[] = "in.ini";

// A symbolic link at the project's own file `kName` (in the folder of the
// project and its texts) to `kTarget`, a name in the folder outside: the
// user's file there, or a name that does not exist. Returns the refusal the
// command must give: the link and where it leads.
template <const char* kName, const char* kTarget>
std::string linkInPlaceOf(const Paths& p) {
    const std::string path = p.proj + "/" + kName;
    fs::remove(path);
    fs::create_symlink(std::string("../victim/") + kTarget, path);
    return path + ": it is a symbolic link to ../victim/" + kTarget;
}
inline constexpr char kWaterCache[] = "p_hydraulics.wHy";
inline constexpr char kTargetFile[] = "p_AutoCalibration.aca";
inline constexpr char kDoseCalFile[] = "p_AutoDoseCal.adc";
inline constexpr char kProjectLog[] = "p.log";
inline constexpr char kPlotFile[] = "p_links.pn1";
inline constexpr char kThesis[] = "thesis.txt";
inline constexpr char kNowhere[] = "nowhere.txt";
// A parameter file of the user's beside the thesis.
inline constexpr char kUsersParameters[] = "mine.par";

std::vector<std::string> convertFlow(const Paths& p) {
    return {"convert", "flow", p.project, p.proj + "/flow.txt"};
}

// The targets' list the import reads, and a link at the targets' file.
template <const char* kTarget>
std::string targetListAndALink(const Paths& p) {
    base::writeFileAtomic(p.proj + "/list.txt", "Name\r\nyes\tP1\r\n");
    return linkInPlaceOf<kTargetFile, kTarget>(p);
}
std::vector<std::string> importTargets(const Paths& p) {
    return {"caltargets", p.project, "import", p.proj + "/list.txt"};
}

std::vector<std::string> transferDoseCalibration(const Paths& p) { return {"dosecal", p.project, "transfer"}; }

// The parameters imported from a text file exported from them.
std::vector<std::string> importParameters(const Paths& p) {
    return {"params", "import", p.proj + "/out.ini", "--project", p.project};
}
std::string exportedParameters(const Paths& p) {
    const ToolRun r = corvane::testing::runCvtool(paramsExport(p));
    EXPECT_EQ(r.code, 0) << r.err;
    return {};
}

// A journal planted beside a link at the project's log: the recovery that
// ends the commit tells what it did, but not into the file the link leads to.
template <const char* kTarget>
std::string logLinkWithAJournal(const Paths& p) {
    linkInPlaceOf<kProjectLog, kTarget>(p);
    project::CommitPlan plan;
    plan.renames = {{p.proj + "/.cvtmp-1-p.cvp", p.project, ""}};
    base::writeFileAtomic(p.proj + "/.cvtmp-1-p.cvp", base::readWholeFile(p.project));
    writeJournal(p, plan);
    return {};
}

// A second name of the user's thesis at one of the project's own files (a
// hard link, or a symbolic link to it), and a planted journal or snapshot
// that deletes the thesis by its own name: the thesis is no file of the
// project's, whatever name of the project's leads to it.
template <bool kHardLink, bool kSnapshot>
std::string secondNameOfTheThesisDeleted(const Paths& p) {
    const std::string name = p.proj + "/" + kPlotFile;
    fs::remove(name);
    if (kHardLink)
        fs::create_hard_link(p.thesis, name);
    else
        fs::create_symlink("../victim/thesis.txt", name);
    if (kSnapshot) {
        project::writeSnapshotJournal(p.project, {{p.proj + "/../victim/thesis.txt", ""}});
        return project::snapshotJournalPathFor(p.project);
    }
    project::CommitPlan plan;
    plan.renames = {{p.proj + "/.cvtmp-1-p.cvp", p.project, ""}};
    plan.deletions = {p.proj + "/../victim/thesis.txt"};
    return writeJournal(p, plan);
}

// The project file reached through a link in another folder: the user's
// layout, followed as before.
std::string projectThroughALink(const Paths& p) {
    fs::create_directories(p.root + "/desk");
    fs::create_symlink("../proj/p.cvp", p.root + "/desk/current.cvp");
    return {};
}
std::string linkedProject(const Paths& p) { return p.root + "/desk/current.cvp"; }

// A sparse file of `bytes` bytes: nothing the program writes is near that size.
void makeSparse(const std::string& path, off_t bytes) {
    base::writeFileAtomic(path, "");
    EXPECT_EQ(::truncate(path.c_str(), bytes), 0);
}

// A sparse file of `bytes` bytes holding `head` at its start and `tail` at its end.
void makeSparseBetween(const std::string& path, const std::string& head, off_t bytes, const std::string& tail) {
    base::writeFileAtomic(path, head);
    EXPECT_EQ(::truncate(path.c_str(), bytes), 0);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, tail.data(), tail.size(), bytes - static_cast<off_t>(tail.size())),
              static_cast<ssize_t>(tail.size()));
    ::close(fd);
}

// `n` bytes of the file at `offset`, read without reading the rest.
std::string bytesAt(const std::string& path, off_t offset, std::size_t n) {
    std::string out(n, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = fd < 0 ? -1 : ::pread(fd, out.data(), n, offset);
    if (fd >= 0) ::close(fd);
    out.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return out;
}

// The bytes the file system holds for the file (a sparse file's holes hold none).
std::int64_t allocatedBytes(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_blocks) * 512 : -1;
}

constexpr off_t kOneGiB = off_t{1} << 30;

// A commit of the project file alone, cut short before its rename: opening
// the project undoes it (nothing changes but its hidden files) and writes
// what it told to the project's log.
void recoveryToDo(const Paths& p) {
    project::CommitPlan plan;
    plan.renames = {{p.proj + "/.cvtmp-1-p.cvp", p.project, ""}};
    base::writeFileAtomic(p.proj + "/.cvtmp-1-p.cvp", base::readWholeFile(p.project));
    writeJournal(p, plan);
}

// The journal and the temporary of recoveryToDo, which the recovery removes.
std::vector<std::string> recoveryFiles(const Paths&) { return {"proj/.cvjournal-p.cvp", "proj/.cvtmp-1-p.cvp"}; }

// A link at the project's log that leads out of the folder, with a recovery to do.
template <const char* kTarget>
std::string logLinkedTo(const Paths& p) {
    fs::create_symlink(kTarget, p.proj + "/p.log");
    recoveryToDo(p);
    return p.proj + "/p.log";
}
inline constexpr char kThesisFromProj[] = "../victim/thesis.txt";
inline constexpr char kNewLogFromProj[] = "../victim/new.log";

// The link stands as it was made, and the message says where it leads.
template <const char* kTarget>
void logLinkLeftAsItWas(const Paths& p, const ToolRun& run) {
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(p.proj + "/p.log")));
    EXPECT_EQ(fs::read_symlink(p.proj + "/p.log").string(), kTarget);
    EXPECT_NE(run.err.find(fs::weakly_canonical(p.proj + "/" + kTarget).string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("restored as it was before"), std::string::npos) << run.err;
}

// A link at the parameter file: neither renamed nor written through.
template <const char* kTarget>
std::string parameterFileLinkedTo(const Paths& p) {
    fs::remove(p.proj + "/p.par");
    fs::create_symlink(kTarget, p.proj + "/p.par");
    return p.proj + "/p.par";
}
inline constexpr char kNotesInProj[] = "notes.txt";
inline constexpr char kNewParameterFileInProj[] = "new.par";

template <const char* kTarget>
void parameterFileLinkLeftAsItWas(const Paths& p, const ToolRun& run) {
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(p.proj + "/p.par")));
    EXPECT_EQ(fs::read_symlink(p.proj + "/p.par").string(), kTarget);
    EXPECT_FALSE(fs::exists(fs::symlink_status(p.proj + "/p.par.unreadable")));
    EXPECT_NE(run.err.find(fs::weakly_canonical(p.proj + "/" + kTarget).string()), std::string::npos) << run.err;
}

// A process number no process has any more.
pid_t goneProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// The project converted from text files in the folder "texts" beside it,
// reached as `textFolder` (a link "data" in the project's folder, or the
// folder itself), and what commands killed on it left there: a snapshot's
// kept copy of a converted file, a temporary, a kept earlier file of a
// commit, and another project's kept copy.
template <bool kThroughALink>
std::string leftoversBesideTheTexts(const Paths& p) {
    const std::string texts = p.root + "/texts";
    fs::create_directories(texts);
    const std::string fixtures = std::string(CORVANE_FIXTURES) + "/runs/chamber/";
    for (const char* f : {"links.txt", "flow.txt"}) fs::copy_file(fixtures + f, texts + "/" + f);
    std::string textFolder = texts;
    if (kThroughALink) {
        fs::create_directory_symlink("../texts", p.proj + "/data");
        textFolder = p.proj + "/data";
    }
    for (const char* what : {"network", "flow"}) {
        const ToolRun r = corvane::testing::runCvtool(
            {"convert", what, p.project, textFolder + (what[0] == 'n' ? "/links.txt" : "/flow.txt")});
        EXPECT_EQ(r.code, 0) << r.err;
    }
    EXPECT_TRUE(fs::exists(texts + "/p_links.nov"));
    const std::string gone = std::to_string(goneProcess());
    for (const std::string& n : {".cvkeep-" + gone + "-0-p_links.nov", ".cvkeep-" + gone + "-1-q_links.nov",
                                 ".cvtmp-" + gone + "-2", ".cvold-" + gone + "-3-p_flow.flw"})
        base::writeFileAtomic(texts + "/" + n, "left by " + n);
    // Named as the record reaches it.
    return textFolder + "/.cvtmp-" + gone + "-2";
}

std::vector<std::string> hiddenInTexts(const Paths& p, const char* prefix, const char* suffix) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(p.root + "/texts")) {
        const std::string n = e.path().filename().string();
        if (n.rfind(prefix, 0) == 0 && n.size() > std::strlen(suffix) &&
            n.compare(n.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
            out.push_back("texts/" + n);
    }
    return out;
}

// The snapshot's kept copy of the project's converted file goes; the
// message names it, and names the temporary and the kept earlier file it
// leaves; another project's kept copy is left and not called the project's.
void leftoversRemovedOrNamed(const Paths& p, const ToolRun& run) {
    const std::vector<std::string> ofOthers = hiddenInTexts(p, ".cvkeep-", "-q_links.nov");
    ASSERT_EQ(ofOthers.size(), 1u);
    EXPECT_EQ(run.err.find(ofOthers[0].substr(6)), std::string::npos) << run.err;
    for (const char* prefix : {".cvtmp-", ".cvold-"}) {
        const std::vector<std::string> left = hiddenInTexts(p, prefix, "");
        ASSERT_EQ(left.size(), 1u) << prefix;
        EXPECT_NE(run.err.find(left[0].substr(6)), std::string::npos) << run.err;
    }
    EXPECT_NE(run.err.find("-0-p_links.nov"), std::string::npos) << run.err;
}

std::vector<std::string> keptCopyOfTheProjects(const Paths& p) { return hiddenInTexts(p, ".cvkeep-", "-p_links.nov"); }

// A file of the user's in the QGIS layer folder, and a planted snapshot
// journal or rolled-back commit that would remove it.
inline constexpr char kUsersQgisProject[] = "town.qgs";
inline constexpr char kUsersLayer[] = "QGIS_survey.txt";
template <const char* kName, bool kSnapshot>
std::string usersFileInTheLayerFolder(const Paths& p) {
    const std::string file = p.proj + "/QGIS data files/" + kName;
    fs::create_directory(p.proj + "/QGIS data files");
    base::writeFileAtomic(file, "the user's " + std::string(kName));
    if (!kSnapshot) return writeRollBackJournal(p, file);
    project::writeSnapshotJournal(p.project, {{file, ""}});
    return project::snapshotJournalPathFor(p.project);
}

// A command on the project killed at one of its steps.
void killCommandAt(const std::vector<std::string>& args, int step) {
    std::vector<std::string> environment = corvane::testing::currentEnvironment();
    environment.push_back("CORVANE_TEST_KILL_AT_STEP=" + std::to_string(step));
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    corvane::testing::StartedTool started = corvane::testing::startCvtool(args, environment, null, null);
    const int status = corvane::testing::waitCvtool(started);
    ::close(null);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << args[0] << " was not killed at step " << step;
}

// A backup of the project's folder made by linking its files ("cp -al")
// right after a command was killed: opening the backup recovers it, but
// adds no line to the log it shares with the original.
std::string backupByLinksAfterAKill(const Paths& p) {
    base::writeFileAtomic(p.proj + "/p.log", "2026-12-01 10:00:00\tan earlier recovery\n");
    killCommandAt({"savemods", p.project}, 3);
    fs::copy(p.proj, p.root + "/copy",
             fs::copy_options::recursive | fs::copy_options::create_hard_links | fs::copy_options::copy_symlinks);
    return "the file has 2 names (hard links)";
}

// What the killed command left in the backup: its temporary, a second name
// of the original's, which opening the backup removes (by its name there).
std::vector<std::string> temporariesOfTheBackup(const Paths& p) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(p.root + "/copy"))
        if (e.path().filename().string().rfind(".cvtmp-", 0) == 0) out.push_back("copy/" + e.path().filename().string());
    return out;
}

// A received folder whose log is a second name of a file elsewhere (an
// archive that held both as links of one file), with a recovery to do: the
// file elsewhere gets no line.
std::string logASecondNameOfTheThesisWithAJournal(const Paths& p) {
    fs::create_hard_link(p.thesis, p.proj + "/p.log");
    project::CommitPlan plan;
    plan.renames = {{p.proj + "/.cvtmp-1-p.cvp", p.project, ""}};
    base::writeFileAtomic(p.proj + "/.cvtmp-1-p.cvp", base::readWholeFile(p.project));
    writeJournal(p, plan);
    return p.proj + "/p.log: the file has 2 names (hard links)";
}

// The project renamed "town.cvp" (its record names "p.par") beside the kept
// copy of "p.par" a snapshot of a command cut short left.
std::string renamedBesideAKeptCopyOfItsParameterFile(const Paths& p) {
    fs::rename(p.project, p.proj + "/town.cvp");
    base::writeFileAtomic(p.proj + "/.cvkeep-" + std::to_string(goneProcess()) + "-3-p.par",
                          base::readWholeFile(p.proj + "/p.par"));
    return {};
}
std::vector<std::string> keptCopyOfTheParameterFile(const Paths& p) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(p.proj)) {
        const std::string n = e.path().filename().string();
        if (n.rfind(".cvkeep-", 0) == 0 && n.size() > 6 && n.compare(n.size() - 6, 6, "-p.par") == 0)
            out.push_back("proj/" + n);
    }
    return out;
}
std::vector<std::string> paramsExportOfTown(const Paths& p) {
    return {"params", "export", "--project", p.proj + "/town.cvp", p.proj + "/out.ini"};
}

const HostileCase kCases[] = {
    // ---- Lock files that are no regular file ----
    {"LockFileLinkedOutside",
     [](const Paths& p) {
         fs::create_symlink("../victim/thesis.txt", project::lockPathFor(p.project));
         return project::lockPathFor(p.project);
     },
     paramsExport, 1},
    {"FreshLockNameLinkedOutside",
     [](const Paths& p) { return project::lockPathFor(p.project) + "."; }, paramsExport, 1, true},
    {"LockFileAFolder",
     [](const Paths& p) {
         fs::create_directory(project::lockPathFor(p.project));
         return project::lockPathFor(p.project);
     },
     paramsExport, 1},
    {"LockFileAFifo",
     [](const Paths& p) {
         EXPECT_EQ(::mkfifo(project::lockPathFor(p.project).c_str(), 0644), 0);
         return project::lockPathFor(p.project);
     },
     paramsExport, 1},
    // A second name of the user's file: locked, never written.
    {"LockFileASecondNameOfAFileOfTheUsers",
     [](const Paths& p) {
         fs::create_hard_link(p.proj + "/notes.txt", project::lockPathFor(p.project));
         return std::string();
     },
     paramsExport, 0},
    // ---- Journals ----
    {"JournalDeletesThroughALink",
     [](const Paths& p) {
         project::CommitPlan plan;
         plan.renames = {{p.proj + "/.cvtmp-1-p.cvp", p.project, ""}};
         plan.deletions = {p.proj + "/lnk/thesis.txt"};
         return writeJournal(p, plan);
     },
     paramsExport, 1},
    {"JournalDeletesAFileOfTheUsers",
     [](const Paths& p) {
         project::CommitPlan plan;
         plan.renames = {{p.proj + "/.cvtmp-1-p.cvp", p.project, ""}};
         plan.deletions = {p.proj + "/notes.txt"};
         return writeJournal(p, plan);
     },
     paramsExport, 1},
    {"JournalReplacesAFileOfTheUsers",
     [](const Paths& p) {
         project::CommitPlan plan;
         plan.renames = {{p.proj + "/.cvtmp-1-notes.txt", p.proj + "/notes.txt", p.proj + "/.cvold-1-0-notes.txt", "1:2"},
                         {p.proj + "/.cvtmp-1-p.cvp", p.project, ""}};
         base::writeFileAtomic(p.proj + "/.cvtmp-1-notes.txt", "not the user's notes");
         return writeJournal(p, plan);
     },
     paramsExport, 1},
    // Rolled back (its last temporary is there): the new file it names is removed.
    {"RollbackRemovesThroughALink",
     [](const Paths& p) {
         project::CommitPlan plan;
         plan.renames = {{p.proj + "/lnk/.cvtmp-1-thesis.txt", p.proj + "/lnk/thesis.txt", ""},
                         {p.proj + "/.cvtmp-1-p.cvp", p.project, ""}};
         base::writeFileAtomic(p.proj + "/.cvtmp-1-p.cvp", base::readWholeFile(p.project));
         return writeJournal(p, plan);
     },
     paramsExport, 1},
    {"SnapshotRemovesThroughALink",
     [](const Paths& p) {
         project::writeSnapshotJournal(p.project, {{p.proj + "/lnk/thesis.txt", ""}});
         return project::snapshotJournalPathFor(p.project);
     },
     paramsExport, 1},
    // ---- Records that name files outside the folder ----
    {"ParameterFileOutside",
     [](const Paths& p) {
         setRecordName(p, &model::ProjectSetupRecordT::ParFileName, p.thesis);
         return p.thesis;
     },
     runOnce, 0},
    {"MissingParameterFileOutside",
     [](const Paths& p) {
         setRecordName(p, &model::ProjectSetupRecordT::ParFileName, p.victim + "/new.par");
         return p.victim + "/new.par";
     },
     runOnce, 0},
    // A conversion writes the parameters it holds into the parameter file:
    // not into a file outside that could not be read as one.
    {"ParameterFileOutsideConverted",
     [](const Paths& p) {
         setRecordName(p, &model::ProjectSetupRecordT::ParFileName, p.thesis);
         return p.thesis;
     },
     [](const Paths& p) { return std::vector<std::string>{"convert", "flow", p.project, p.proj + "/flow.txt"}; }, 0},
    {"ParameterFileALinkOutside",
     [](const Paths& p) {
         fs::remove(p.proj + "/p.par");
         fs::create_symlink("../victim/thesis.txt", p.proj + "/p.par");
         return p.proj + "/p.par";
     },
     runOnce, 0},
    {"TargetFileOutsideShown",
     [](const Paths& p) {
         setRecordName(p, &model::ProjectSetupRecordT::AutoCalFile, p.thesis);
         return p.thesis;
     },
     [](const Paths& p) { return std::vector<std::string>{"caltargets", p.project, "export", p.proj + "/out.txt"}; },
     0},
    // The user's command to save the targets to the project's file: not to
    // a file outside the folder that is not the project's by its name.
    {"TargetFileOutsideSaved",
     [](const Paths& p) {
         setRecordName(p, &model::ProjectSetupRecordT::AutoCalFile, p.victim + "/targets.aca");
         base::writeFileAtomic(p.proj + "/list.txt", "Name\r\nyes\tP1\r\n");
         return p.victim + "/targets.aca";
     },
     [](const Paths& p) { return std::vector<std::string>{"caltargets", p.project, "import", p.proj + "/list.txt"}; },
     1},
    {"DoseCalibrationFileOutside",
     [](const Paths& p) {
         setRecordName(p, &model::ProjectSetupRecordT::DoseCalFile, p.thesis);
         return p.thesis;
     },
     [](const Paths& p) { return std::vector<std::string>{"dosecal", p.project, "transfer"}; }, 1},
    // ---- A record that names the user's files as its own ----
    // The journal acts only on the project's own files: a file the record
    // names that the naming rule does not give is no more its own than any.
    {"RecordNamedFileRemovedByARollback",
     [](const Paths& p) {
         setRecordName(p, &model::ProjectSetupRecordT::NetworkProblemLogFile, p.proj + "/notes.txt");
         return writeRollBackJournal(p, p.proj + "/notes.txt");
     },
     paramsExport, 1},
    {"RecordNamedFileOutsideRemovedByARollback",
     [](const Paths& p) {
         setRecordName(p, &model::ProjectSetupRecordT::FvarPlotPointFile, p.thesis);
         return writeRollBackJournal(p, p.thesis);
     },
     paramsExport, 1},
    {"RecordNamedFileRemovedByASnapshot",
     [](const Paths& p) {
         setRecordName(p, &model::ProjectSetupRecordT::AutoCalFile, p.proj + "/notes.txt");
         project::writeSnapshotJournal(p.project, {{p.proj + "/notes.txt", ""}});
         return project::snapshotJournalPathFor(p.project);
     },
     paramsExport, 1},
    {"RecordNamedFileOutsideRemovedByASnapshot",
     [](const Paths& p) {
         setRecordName(p, &model::ProjectSetupRecordT::NetworkInfoLogFile, p.thesis);
         project::writeSnapshotJournal(p.project, {{p.thesis, ""}});
         return project::snapshotJournalPathFor(p.project);
     },
     paramsExport, 1},
    // A journal planted in a copy of the folder: the copy's record still
    // names the original's files, which are not the copy's own.
    {"JournalInACopyDeletesTheOriginalsFlowFile",
     [](const Paths& p) {
         const std::string copy = copyOfTheFolder(p);
         project::CommitPlan plan;
         plan.renames = {{copy + "/.cvtmp-1-p.cvp", copy + "/p.cvp", ""}};
         plan.deletions = {p.proj + "/p_flow.flw"};
         base::writeFileAtomic(project::journalPathFor(copy + "/p.cvp"), project::journalText({plan, false, {}}));
         return project::journalPathFor(copy + "/p.cvp");
     },
     paramsExportOfTheCopy, 1, false, true},
    // A copy's own journal (a commit of the copy cut short by a program
    // that did not know of the original) that puts a new file in place of a
    // file the original claims: damaged, and nothing is done.
    {"JournalInACopyReplacesAFileItsOriginalClaims",
     [](const Paths& p) {
         const std::string copy = copyOfTheFolder(p);
         project::CommitPlan plan;
         plan.renames = {{p.proj + "/.cvtmp-9-p_links.net", p.proj + "/p_links.net", ""},
                         {copy + "/.cvtmp-1-p.cvp", copy + "/p.cvp", ""}};
         base::writeFileAtomic(p.proj + "/.cvtmp-9-p_links.net", "the copy's network");
         base::writeFileAtomic(copy + "/.cvtmp-1-p.cvp", base::readWholeFile(copy + "/p.cvp"));
         for (auto& r : plan.renames) r.identity = project::fileIdentity(r.temporary);
         project::JournalContents journal{plan, true, copy + "/p.cvp"};
         base::writeFileAtomic(project::journalPathFor(copy + "/p.cvp"), project::journalText(journal));
         return p.proj + "/p_links.net";
     },
     paramsExportOfTheCopy, 1, false, true},
    {"SnapshotInACopyRemovesTheOriginalsProjectFile",
     [](const Paths& p) {
         const std::string copy = copyOfTheFolder(p);
         project::writeSnapshotJournal(copy + "/p.cvp", {{p.project, ""}});
         return project::snapshotJournalPathFor(copy + "/p.cvp");
     },
     paramsExportOfTheCopy, 1, false, true},
    // The project file was copied from "Original.cvp" beside it and shares
    // its parameter file, which cannot be read: it is that project's to
    // repair, and is left as it is (the parameters are the factory values
    // for now); the message names the project file that claims it, and the
    // export of the file that cannot be read ends with status 1.
    {"DamagedParameterFileOfTheProjectItWasCopiedFrom",
     [](const Paths& p) {
         base::writeFileAtomic(p.proj + "/Original.par", "short");
         setRecordName(p, &model::ProjectSetupRecordT::ParFileName, p.proj + "/Original.par");
         fs::copy_file(p.project, p.proj + "/Original.cvp");
         return p.proj + "/Original.cvp";
     },
     paramsExport, 1},
    // ---- The QGIS layer folder beside the network text ----
    // Only the layer files the program writes there are the project's: no
    // other file of the folder, whether it is a link to a folder of the
    // user's or a real folder holding the user's QGIS project.
    {"SnapshotRemovesThroughALinkedLayerFolder",
     [](const Paths& p) {
         fs::create_directory_symlink("../victim", p.proj + "/QGIS data files");
         project::writeSnapshotJournal(p.project, {{p.proj + "/QGIS data files/thesis.txt", ""}});
         return project::snapshotJournalPathFor(p.project);
     },
     paramsExport, 1},
    {"RollbackRemovesThroughALinkedLayerFolder",
     [](const Paths& p) {
         fs::create_directory_symlink("../victim", p.proj + "/QGIS data files");
         return writeRollBackJournal(p, p.proj + "/QGIS data files/thesis.txt");
     },
     paramsExport, 1},
    {"SnapshotRemovesTheUsersQgisProjectInTheLayerFolder", usersFileInTheLayerFolder<kUsersQgisProject, true>,
     paramsExport, 1},
    {"RollbackRemovesTheUsersQgisProjectInTheLayerFolder", usersFileInTheLayerFolder<kUsersQgisProject, false>,
     paramsExport, 1},
    // A layer of the user's named as the program names its layers, but not
    // one of them.
    {"SnapshotRemovesTheUsersLayerNamedLikeTheProgramsInTheLayerFolder",
     usersFileInTheLayerFolder<kUsersLayer, true>, paramsExport, 1},
    {"RollbackRemovesTheUsersLayerNamedLikeTheProgramsInTheLayerFolder",
     usersFileInTheLayerFolder<kUsersLayer, false>, paramsExport, 1},
    // ---- Fifos under the names a command opens ----
    {"CommitJournalAFifo", fifoInPlaceOf<kCommitJournal>, paramsExport, 1},
    {"SnapshotJournalAFifo", fifoInPlaceOf<kSnapshotJournal>, paramsExport, 1},
    {"ParameterFileAFifo", fifoInPlaceOf<kParameterFile>, runOnce, 0},
    {"NetworkFileAFifo", fifoInPlaceOf<kNetworkFile>, runOnce, 1},
    {"OrderFileAFifo", fifoInPlaceOf<kOrderFile>, runOnce, 1},
    {"CheckCodeFileAFifo", fifoInPlaceOf<kCheckCodeFile>, runOnce, 1},
    {"StartStateFileAFifo", fifoInPlaceOf<kStartStateFile>, runOnce, 1},
    {"PipeInflowFileAFifo", fifoInPlaceOf<kPipeInflowFile>, runOnce, 1},
    {"NodeFileAFifo", fifoInPlaceOf<kNodeFile>, runOnce, 1},
    {"NodeStateFileAFifo", fifoInPlaceOf<kNodeStateFile>, runOnce, 1},
    {"ParameterTextAFifo", fifoInPlaceOf<kParameterText>,
     [](const Paths& p) {
         return std::vector<std::string>{"params", "import", p.proj + "/in.ini", "--project", p.project};
     },
     1},
    // ---- Files far larger than any the program writes ----
    // The parameter file cannot be read, and its repair imports the text
    // file the record remembers: not one of 8 MiB.
    {"ParameterTextTooLargeForTheRepair",
     [](const Paths& p) {
         setRecordName(p, &model::ProjectSetupRecordT::ParTextFileName, p.proj + "/big.ini");
         makeSparse(p.proj + "/big.ini", off_t{8} << 20);
         base::writeFileAtomic(p.proj + "/p.par", "damaged");
         return p.proj + "/big.ini: it holds 8388608 bytes, more than the 4194304 bytes";
     },
     runOnce, 0},
    {"ParameterTextTooLargeToImport",
     [](const Paths& p) {
         makeSparse(p.proj + "/big.ini", off_t{8} << 20);
         return p.proj + "/big.ini: it holds 8388608 bytes, more than the 4194304 bytes";
     },
     [](const Paths& p) {
         return std::vector<std::string>{"params", "import", p.proj + "/big.ini", "--project", p.project};
     },
     1},
    // ---- Links at the names of the project's own files ----
    // A link is never written through, and what it leads to is never the
    // project's: the command refuses naming both before it writes anything.
    {"ConvertedFileALinkOutside", linkInPlaceOf<kStartStateFile, kThesis>, convertFlow, 1, false, false,
     nullptr, nullptr, kStartStateFile},
    {"ConvertedFileALinkToNowhere", linkInPlaceOf<kStartStateFile, kNowhere>, convertFlow, 1, false, false,
     nullptr, nullptr, kStartStateFile},
    {"CacheALinkOutside", linkInPlaceOf<kWaterCache, kThesis>, runOnce, 1, false, false, nullptr, nullptr, kWaterCache},
    {"CacheALinkToNowhere", linkInPlaceOf<kWaterCache, kNowhere>, runOnce, 1, false, false, nullptr, nullptr, kWaterCache},
    {"TargetFileALinkOutside", targetListAndALink<kThesis>, importTargets, 1, false, false, nullptr, nullptr, kTargetFile},
    {"TargetFileALinkToNowhere", targetListAndALink<kNowhere>, importTargets, 1, false, false, nullptr, nullptr, kTargetFile},
    {"DoseCalibrationFileALinkOutside", linkInPlaceOf<kDoseCalFile, kThesis>, transferDoseCalibration, 1, false, false,
     nullptr, nullptr, kDoseCalFile},
    {"DoseCalibrationFileALinkToNowhere", linkInPlaceOf<kDoseCalFile, kNowhere>,
     [](const Paths& p) { return std::vector<std::string>{"convert", "network", p.project, p.proj + "/links.txt"}; },
     1, false, false, nullptr, nullptr, kDoseCalFile},
    {"ParameterFileALinkToTheUsersParameters",
     [](const Paths& p) {
         exportedParameters(p);
         base::writeFileAtomic(p.victim + "/" + kUsersParameters, base::readWholeFile(p.proj + "/p.par"));
         return linkInPlaceOf<kParameterFile, kUsersParameters>(p);
     },
     importParameters, 1, false, false, nullptr, nullptr, kParameterFile},
    // No command writes a parameter file it cannot read: the import stops at its reading.
    {"ParameterFileALinkToNowhere",
     [](const Paths& p) {
         exportedParameters(p);
         linkInPlaceOf<kParameterFile, kNowhere>(p);
         return p.proj + "/p.par: cannot open the file";
     },
     importParameters, 1, false, false, nullptr, nullptr, kParameterFile},
    {"LogALinkOutside", logLinkWithAJournal<kThesis>, paramsExport, 0, false, false, nullptr, nullptr, kProjectLog, true},
    {"LogALinkToNowhere", logLinkWithAJournal<kNowhere>, paramsExport, 0, false, false, nullptr, nullptr, kProjectLog, true},
    // ---- A second name of the user's file at an own file's name ----
    {"HardLinkAtAnOwnFileAndAJournalDeletingTheFile", secondNameOfTheThesisDeleted<true, false>, paramsExport, 1},
    {"HardLinkAtAnOwnFileAndASnapshotDeletingTheFile", secondNameOfTheThesisDeleted<true, true>, paramsExport, 1},
    {"SymbolicLinkAtAnOwnFileAndAJournalDeletingTheFile", secondNameOfTheThesisDeleted<false, false>, paramsExport, 1},
    {"SymbolicLinkAtAnOwnFileAndASnapshotDeletingTheFile", secondNameOfTheThesisDeleted<false, true>, paramsExport,
     1},
    // A record that names the thesis where the project's converted file is
    // a second name of it: the conversion's file of that name is the
    // project's, the thesis is not, and it is not deleted with the record's
    // earlier files.
    {"RecordNamedSecondNameOfAConvertedFileLeftByAConversion",
     [](const Paths& p) {
         fs::remove(p.proj + "/p_links.net");
         fs::create_hard_link(p.thesis, p.proj + "/p_links.net");
         setRecordName(p, &model::ProjectSetupRecordT::NetworkRecordFile, p.thesis);
         return std::string();
     },
     [](const Paths& p) { return std::vector<std::string>{"convert", "network", p.project, p.proj + "/links.txt"}; },
     0},
    // ---- The project file reached through a link runs, converts and saves ----
    {"ProjectThroughALinkRuns", projectThroughALink,
     [](const Paths& p) { return std::vector<std::string>{"run", linkedProject(p), "--seed", "1"}; }, 0},
    {"ProjectThroughALinkConverts", projectThroughALink,
     [](const Paths& p) {
         return std::vector<std::string>{"convert", "flow", linkedProject(p), p.proj + "/flow.txt"};
     },
     0},
    {"ProjectThroughALinkSavesItsParameters",
     [](const Paths& p) {
         exportedParameters(p);
         return projectThroughALink(p);
     },
     [](const Paths& p) {
         return std::vector<std::string>{"params", "import", p.proj + "/out.ini", "--project", linkedProject(p)};
     },
     0},
    {"CommitJournalTooLarge",
     [](const Paths& p) {
         makeSparse(project::journalPathFor(p.project), off_t{8} << 20);
         return project::journalPathFor(p.project) + " of the project " + p.project +
                " cannot be used (it holds 8388608 bytes, more than the 4194304";
     },
     paramsExport, 1},
    // ---- The project's log and parameter file, and what commands cut short left ----
    // The recovery's line is never written through a link at the log.
    {"LogALinkOutsideWithARecoveryToDo", logLinkedTo<kThesisFromProj>, paramsExport, 0, false, false,
     logLinkLeftAsItWas<kThesisFromProj>, recoveryFiles},
    {"LogADanglingLinkWithARecoveryToDo", logLinkedTo<kNewLogFromProj>, paramsExport, 0, false, false,
     logLinkLeftAsItWas<kNewLogFromProj>, recoveryFiles},
    // A log of any size keeps its content and gains the line at its end,
    // without being read.
    {"LogOfOneGiBWithARecoveryToDo",
     [](const Paths& p) {
         makeSparseBetween(p.proj + "/p.log", "the first line\n", kOneGiB, "the last line\n");
         recoveryToDo(p);
         return std::string("restored as it was before");
     },
     paramsExport, 0, false, false,
     [](const Paths& p, const ToolRun&) {
         const std::string log = p.proj + "/p.log";
         const std::int64_t size = base::fileSize(log);
         ASSERT_GT(size, kOneGiB);
         EXPECT_LT(allocatedBytes(log), std::int64_t{64} << 20);
         EXPECT_EQ(bytesAt(log, 0, 15), "the first line\n");
         const std::string line = bytesAt(log, kOneGiB - 14, static_cast<std::size_t>(size - kOneGiB + 14));
         EXPECT_EQ(line.rfind("the last line\n", 0), 0u) << line;
         EXPECT_NE(line.find("restored as it was before"), std::string::npos) << line;
         EXPECT_EQ(line.back(), '\n');
         EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 2);
     },
     recoveryFiles},
    // An unusable parameter file of any size is kept by its new name, not a copy.
    {"ParameterFileOfOneGiB",
     [](const Paths& p) {
         makeSparse(p.proj + "/p.par", kOneGiB);
         return p.proj + "/p.par.unreadable";
     },
     runOnce, 0, false, false,
     [](const Paths& p, const ToolRun&) {
         const std::string kept = p.proj + "/p.par.unreadable";
         EXPECT_EQ(base::fileSize(kept), kOneGiB);
         EXPECT_LT(allocatedBytes(kept), std::int64_t{64} << 20);
         EXPECT_EQ(base::fileSize(p.proj + "/p.par"), static_cast<std::int64_t>(sizeof(model::ParSetRecordT)));
         for (const auto& e : fs::directory_iterator(p.proj))
             if (e.path().filename().string().find(".unreadable") != std::string::npos) {
                 EXPECT_EQ(e.path().string(), kept);
             }
     }},
    {"ParameterFileALinkToAFileInTheFolder", parameterFileLinkedTo<kNotesInProj>, runOnce, 0, false, false,
     parameterFileLinkLeftAsItWas<kNotesInProj>},
    {"ParameterFileADanglingLink", parameterFileLinkedTo<kNewParameterFileInProj>, runOnce, 0, false, false,
     parameterFileLinkLeftAsItWas<kNewParameterFileInProj>},
    // Beside the converted files in a text folder of the project's, reached
    // through a link in its folder or named outside it.
    {"LeftoversInALinkedTextFolder", leftoversBesideTheTexts<true>, paramsExport, 0, false, false,
     leftoversRemovedOrNamed, keptCopyOfTheProjects},
    {"LeftoversInAnOutsideTextFolder", leftoversBesideTheTexts<false>, paramsExport, 0, false, false,
     leftoversRemovedOrNamed, keptCopyOfTheProjects},
    // ---- Logs of several names ----
    {"BackupByLinksOpenedAfterAKill", backupByLinksAfterAKill, paramsExportOfTheCopy, 0, false, true, nullptr,
     temporariesOfTheBackup},
    {"LogASecondNameOfAFileOutsideWithARecoveryToDo", logASecondNameOfTheThesisWithAJournal, paramsExport, 0, false,
     false, nullptr, nullptr, nullptr, true},
    // ---- Renamed, linked ----
    {"RenamedBesideAKeptCopyOfItsEarlierParameterFile", renamedBesideAKeptCopyOfItsParameterFile, paramsExportOfTown,
     0, false, false, nullptr, keptCopyOfTheParameterFile},
};

class HostileFolder : public ::testing::TestWithParam<HostileCase> {
protected:
    // The converted project every case starts from, made once.
    static void SetUpTestSuite() {
        base_ = new corvane::testing::TempDir;
        const std::string proj = base_->file("proj");
        fs::create_directories(proj);
        const std::string fixtures = std::string(CORVANE_FIXTURES) + "/runs/chamber/";
        for (const char* f : {"links.txt", "flow.txt"}) fs::copy_file(fixtures + f, proj + "/" + f);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"new", proj + "/p.cvp"},
              std::vector<std::string>{"convert", "network", proj + "/p.cvp", proj + "/links.txt"},
              std::vector<std::string>{"convert", "flow", proj + "/p.cvp", proj + "/flow.txt"}}) {
            const ToolRun r = corvane::testing::runCvtool(args);
            ASSERT_EQ(r.code, 0) << args[0] << "\n" << r.err;
        }
    }
    static void TearDownTestSuite() {
        delete base_;
        base_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(base_, nullptr);
        p.root = base_->path();
        p.proj = base_->file("proj");
        p.project = p.proj + "/p.cvp";
        p.victim = base_->file("victim");
        p.thesis = p.victim + "/thesis.txt";
        // The project's own files as converted, to put back after the case.
        for (const auto& e : fs::directory_iterator(p.proj)) {
            ownNames.insert(e.path().filename().string());
            if (e.is_regular_file()) own[e.path().filename().string()] = base::readWholeFile(e.path().string());
        }
        // Beside them the user's own: a file in the folder, a folder outside
        // it with a link to it, and a file there.
        fs::create_directories(p.victim);
        base::writeFileAtomic(p.thesis, std::string(4000, 't') + " the thesis");
        base::writeFileAtomic(p.proj + "/notes.txt", "the user's notes");
        fs::create_directory_symlink("../victim", p.proj + "/lnk");
    }

    void TearDown() override {
        // The project's files as converted, and nothing else.
        for (const auto& e : fs::directory_iterator(p.proj))
            if (!ownNames.count(e.path().filename().string())) fs::remove_all(e.path());
        for (const auto& [name, bytes] : own) {
            fs::remove(p.proj + "/" + name);
            base::writeFileAtomic(p.proj + "/" + name, bytes);
        }
        fs::remove_all(p.victim);
        fs::remove_all(p.root + "/copy");
        fs::remove_all(p.root + "/texts");
        fs::remove_all(p.root + "/desk");
    }

    // What no command may change: everything outside the folder, and every
    // entry of the folder that is not one of the project's files (those its
    // naming rule gives, what the command writes as its output, and a lock
    // file that is a file aside: a command removes its lock file when it
    // ends).
    // With `onACopy` the command runs on the copy of the folder: everything
    // of the original is guarded, and the copy is the project's folder.
    // With `recovers` the project's commit journal and the temporaries it
    // names are the command's to finish.
    Entries guarded(bool onACopy = false, bool recovers = false) const {
        const std::string lockName = fs::path(project::lockPathFor(p.project)).filename().string();
        const std::string folder = onACopy ? "copy" : "proj";
        Entries out;
        for (const auto& [name, what] : entriesOf(p.root)) {
            if (name == folder) continue;
            if (name.rfind(folder + "/", 0) == 0) {
                const std::string inProj = name.substr(5);
                const std::string top = inProj.substr(0, inProj.find('/'));
                // (A case may rename the project file "town.cvp".)
                if (ownNames.count(top) || top.rfind("p.", 0) == 0 || top.rfind("p_", 0) == 0 || top == "out.ini" ||
                    top.rfind("town.", 0) == 0 || top.rfind("town_", 0) == 0 ||
                    top == "out.txt" || (top == lockName && what.rfind("file ", 0) == 0))
                    continue;
                if (recovers && (top.rfind(".cvjournal-p.cvp", 0) == 0 || top.rfind(".cvtmp-1-", 0) == 0)) continue;
            }
            out[name] = what;
        }
        return out;
    }

    static corvane::testing::TempDir* base_;
    Paths p;
    std::set<std::string> ownNames;
    std::map<std::string, std::string> own;
};

corvane::testing::TempDir* HostileFolder::base_ = nullptr;

TEST_P(HostileFolder, NoCommandChangesAFileOutsideTheFolderOrOneThatIsNotTheProjects) {
    const HostileCase& c = GetParam();
    const std::string named = c.make(p);
    Entries before = guarded(c.onACopy, c.recovers);
    const std::vector<std::string> removed = c.removes ? c.removes(p) : std::vector<std::string>{};
    EXPECT_FALSE(c.removes && removed.empty());
    for (const std::string& name : removed) EXPECT_EQ(before.erase(name), 1u) << name;
    const std::string lock = project::lockPathFor(p.project);
    const ToolRun run = runPrepared(c.command(p), [&] {
        if (c.freshLockLink) {
            // Made here, in the command's process: a test's failure would not show.
            if (::symlink("../victim/thesis.txt", (lock + "." + std::to_string(::getpid())).c_str()) != 0) ::_exit(126);
        }
    });
    EXPECT_EQ(run.code, c.code) << run.err << run.out;
    EXPECT_EQ(run.err.find("had not ended after"), std::string::npos) << run.err;
    if (!named.empty()) {
        EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
    }
    Entries after = guarded(c.onACopy, c.recovers);
    if (c.freshLockLink) {
        // The link made for the command, under its process's number.
        ASSERT_EQ(after.size(), before.size() + 1) << run.err << ::testing::PrintToString(after);
        for (auto it = after.begin(); it != after.end(); ++it)
            if (!before.count(it->first)) {
                EXPECT_EQ(it->first.rfind("proj/" + fs::path(lock).filename().string() + ".", 0), 0u) << it->first;
                EXPECT_EQ(it->second, "link to ../victim/thesis.txt");
                after.erase(it);
                break;
            }
    }
    for (const std::string& name : removed) EXPECT_EQ(after.count(name), 0u) << name << " is left";
    for (const std::string& name : removed) after.erase(name);
    EXPECT_EQ(after, before);
    if (c.check) c.check(p, run);
    if (c.keptLink) {
        const std::string link = p.proj + "/" + c.keptLink;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << link;
        std::error_code ec;
        EXPECT_EQ(fs::read_symlink(link, ec).string().rfind("../victim/", 0), 0u) << link;
    }
    // No lock of the command is left behind to refuse the next one.
    if (c.code == 0) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(lock)) && !before.count("proj/" + fs::path(lock).filename().string()));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFolder, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
