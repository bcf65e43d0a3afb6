// Every cvtool command that writes a project, killed with SIGKILL before each
// of its renames, syncs and removals and at further moments drawn at random
// (a write of file bytes included): the next command on the project finds it
// as it was before the command or as the command left it, never a mix, with
// nothing of the killed command left beside it, and the project runs. Also:
// the project folder copied or moved right after the crash recovers its own
// files, and the copy leaves the original's folder untouched.
//
// The kill points are spread over a few threads, each with a copy of the
// set-up in a folder of its own.
//
// Set CORVANE_KILL_SWEEP=full for the bigger sweep (more random moments, the
// copy and move cases for every command).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "engine/hydraulics/HydraulicsCache.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "support/ParallelSweep.h"
#include "support/StartCvtool.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using corvane::testing::StartedTool;
using corvane::testing::TempDir;
using corvane::testing::failedSoFar;
using corvane::testing::onThreads;
using corvane::testing::sweepItems;
using corvane::testing::sweepSteps;
using corvane::testing::sweepThreads;

struct Ended {
    int code = -1;
    bool killed = false;
    std::string out, err;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The environment of this process with `env` added.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& env) {
    std::vector<std::string> environment;
    for (const std::string& entry : corvane::testing::currentEnvironment()) {
        const std::string key = entry.substr(0, entry.find('='));
        if (std::none_of(env.begin(), env.end(), [&](const auto& kv) { return kv.first == key; }))
            environment.push_back(entry);
    }
    for (const auto& [k, v] : env) environment.push_back(k + "=" + v);
    return environment;
}

// Runs a program (cvtool, or another when `program` is given) with `env`
// added to its environment and waits for it. Safe on several threads at once.
Ended runProgram(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env,
                 const char* program = nullptr) {
    char outName[] = "/tmp/cvtool-kill-out-XXXXXX";
    char errName[] = "/tmp/cvtool-kill-err-XXXXXX";
    const int outFd = ::mkostemp(outName, O_CLOEXEC);
    const int errFd = ::mkostemp(errName, O_CLOEXEC);
    StartedTool started;
    if (program) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        started.pid = corvane::testing::detail::forkExec(argv, environmentWith(env), outFd, errFd);
    } else {
        started = corvane::testing::startCvtool(args, environmentWith(env), outFd, errFd);
    }
    const int status = corvane::testing::waitCvtool(started);
    Ended e;
    e.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    e.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::close(outFd);
    ::close(errFd);
    e.out = readFile(outName);
    e.err = readFile(errName);
    ::unlink(outName);
    ::unlink(errName);
    return e;
}

// Runs cvtool with `env` added to its environment and waits for it.
Ended runTool(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return runProgram(args, env);
}

bool hidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

// A file of a folder tree: its bytes and its time (restored with it: a run
// compares the ages of files).
struct Entry {
    std::string bytes;
    fs::file_time_type time;
};
using Tree = std::map<std::string, Entry>;     // path relative to the root
using Files = std::map<std::string, std::string>; // name -> bytes

Tree treeOf(const std::string& root) {
    Tree t;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) t[fs::relative(e.path(), root).string()] = {readFile(e.path().string()), e.last_write_time()};
    return t;
}

void restoreTree(const std::string& root, const Tree& tree) {
    for (const auto& e : fs::directory_iterator(root)) fs::remove_all(e.path());
    for (const auto& [rel, entry] : tree) {
        const fs::path p = fs::path(root) / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << entry.bytes;
        fs::last_write_time(p, entry.time);
    }
}

// The project's own files: every visible file of the folder (not below it)
// but the log, which the recovery itself writes.
Files visibleFiles(const std::string& folder) {
    Files out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && !hidden(name) && name != "p.log") out[name] = readFile(e.path().string());
    }
    return out;
}

// What a command leaves of a commit beside the files.
std::vector<std::string> leftovers(const std::string& folder) {
    std::vector<std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        for (const char* prefix : {".cvtmp-", ".cvold-", ".cvjournal-", ".cvsnapshot-", ".cvkeep-"})
            if (name.rfind(prefix, 0) == 0) out.push_back(name);
    }
    return out;
}

std::string differences(const Files& now, const Files& before, const Files& after) {
    std::string text;
    std::map<std::string, int> names;
    for (const Files* f : {&now, &before, &after})
        for (const auto& [n, b] : *f) names[n] = 0;
    for (const auto& [n, unused] : names) {
        const bool inNow = now.count(n) > 0;
        const bool asBefore = before.count(n) ? inNow && now.at(n) == before.at(n) : !inNow;
        const bool asAfter = after.count(n) ? inNow && now.at(n) == after.at(n) : !inNow;
        if (!asBefore || !asAfter)
            text += "\n  " + n + (inNow ? "" : " (missing)") + (asBefore ? " as before" : "") + (asAfter ? " as after" : "");
    }
    return text;
}

// ---- The commands and the projects they run on ---------------------------------

struct Paths {
    std::string root, proj, project, exp;
    std::string texts; // the folder of the text files: "proj", or "data" beside it
};

// A copy the user keeps of the project file beside it, under a name of its own.
enum class Backup {
    None,
    Beside,             // "p (copy).cvp" beside "p.cvp", the texts beside both
    BesideTextsOutside, // "p_backup.cvp" beside "p.cvp", the texts in "data" beside the folder
    MadeAfterTheKill,   // "p (copy).cvp" made of "p.cvp" as the kill left it, before the next command
};

// The name of the backup copy of "p.cvp" in the layout `b`.
const char* backupName(Backup b) { return b == Backup::BesideTextsOutside ? "p_backup.cvp" : "p (copy).cvp"; }

struct CommandCase {
    const char* name;
    std::vector<std::string> (*args)(const Paths& p);
    bool ventilation;    // on the two-net ventilation project with Brisko's outputs
    bool changes;        // the command changes the project's files
    bool afterBeforeEnd = true; // a kill before its last step can find the files of after
    // Another fixture project (a run fixture's folder, or "diurnal": the
    // links, 24-step flow and matter fixtures) with one more input file (a
    // fixture's path), for the conversions of the inputs the chamber has not.
    const char* fixture = nullptr;
    const char* input = nullptr;
    // The folder (below the temporary root) of the files an export writes
    // besides the project's (none: "exp", where the edit export writes), and
    // whether opening the project sweeps it (a folder of the project's own).
    const char* exportFolder = nullptr;
    bool sweptOnOpen = false;
    Backup backup = Backup::None;
};

// A command beside a backup copy of the project file (`b`), on "p.cvp".
CommandCase besideABackup(const char* name, std::vector<std::string> (*args)(const Paths& p), Backup b,
                          bool afterBeforeEnd = true) {
    CommandCase c{name, args, false, true, afterBeforeEnd};
    c.backup = b;
    return c;
}

// The conversions beside a backup: of another flow text, so that the commit
// retires the converted files of the earlier one, which the backup names.
std::vector<std::string> convertNetwork(const Paths& p) {
    return {"convert", "network", p.project, p.texts + "/links.txt"};
}
std::vector<std::string> convertFlow2(const Paths& p) {
    return {"convert", "flow", p.project, p.texts + "/flow2.txt"};
}
std::vector<std::string> reload(const Paths& p) { return {"reload", p.project}; }


const CommandCase kCommands[] = {
    {"ConvertNetwork", [](const Paths& p) { return std::vector<std::string>{"convert", "network", p.project, p.texts + "/links.txt"}; }, false, true},
    {"ConvertFlow", [](const Paths& p) { return std::vector<std::string>{"convert", "flow", p.project, p.texts + "/flow.txt"}; }, false, true},
    {"ConvertMatter", [](const Paths& p) { return std::vector<std::string>{"convert", "matter", p.project, p.texts + "/matter.txt"}; }, false, true},
    {"Run", [](const Paths& p) { return std::vector<std::string>{"run", p.project, "--seed", "1"}; }, false, true},
    // One commit: its last step (the snapshot journal's removal) is its point of no return.
    {"Reload", [](const Paths& p) { return std::vector<std::string>{"reload", p.project}; }, false, true, false},
    // Without edits the files written hold what they held: only no mix may come of it.
    {"SaveMods", [](const Paths& p) { return std::vector<std::string>{"savemods", p.project}; }, false, false},
    {"EditExport", [](const Paths& p) { return std::vector<std::string>{"edit", p.project, "--op", "export " + p.exp + " include"}; }, false, true},
    {"ConvertRestrictions", [](const Paths& p) { return std::vector<std::string>{"convert", "restrictions", p.project, p.proj + "/restrictions.txt"}; }, false, true, true, "runs/weir", "runs/weir/restrictions.txt"},
    {"ConvertDosing", [](const Paths& p) { return std::vector<std::string>{"convert", "dosing", p.project, p.proj + "/dosing.txt"}; }, false, true, true, "runs/dosing", "runs/dosing/dosing.txt"},
    {"ConvertSediment", [](const Paths& p) { return std::vector<std::string>{"convert", "sediment", p.project, p.proj + "/sediment.txt"}; }, false, true, true, "runs/sediment", "runs/sediment/sediment.txt"},
    {"ConvertNodes", [](const Paths& p) { return std::vector<std::string>{"convert", "nodes", p.project, p.proj + "/nodes.txt"}; }, false, true, true, "runs/wet_well", "runs/wet_well/nodes.txt"},
    {"ConvertAirFlow", [](const Paths& p) { return std::vector<std::string>{"convert", "airflow", p.project, p.proj + "/airflow24.txt"}; }, false, true, true, "diurnal", "airflow/airflow24.txt"},
    {"ConvertXYCallouts", [](const Paths& p) { return std::vector<std::string>{"convert", "callouts", "xy", p.project, p.proj + "/xy.txt"}; }, false, true, true, "diurnal", "callouts/xy.txt"},
    {"ConvertNodeCallouts", [](const Paths& p) { return std::vector<std::string>{"convert", "callouts", "node", p.project, p.proj + "/nodes.txt"}; }, false, true, true, "diurnal", "callouts/nodes.txt"},
    {"ConvertGasEqCallouts", [](const Paths& p) { return std::vector<std::string>{"convert", "callouts", "gaseq", p.project, p.proj + "/gaseq.txt"}; }, false, true, true, "diurnal", "callouts/gaseq.txt"},
    // The window's writers, on a project opened as the window opens it and
    // locked only while they write (cvtool window).
    {"WindowCloseBuilder", [](const Paths& p) { return std::vector<std::string>{"window", p.project, "--op", "close-builder"}; }, false, false},
    {"WindowLoad", [](const Paths& p) { return std::vector<std::string>{"window", p.project, "--op", "load"}; }, false, false},
    {"WindowRun", [](const Paths& p) { return std::vector<std::string>{"window", p.project, "--op", "run"}; }, false, true},
    {"WindowParameters", [](const Paths& p) { return std::vector<std::string>{"window", p.project, "--op", "parameters"}; }, false, false},
    {"WindowIniLoad", [](const Paths& p) { return std::vector<std::string>{"window", p.project, "--op", "ini-load " + p.proj + "/changed.ini"}; }, false, true, true, nullptr, "params/changed.ini"},
    {"WindowDoseCal", [](const Paths& p) { return std::vector<std::string>{"window", p.project, "--op", "dose-cal"}; }, false, false},
    {"WindowNodeVents", [](const Paths& p) { return std::vector<std::string>{"window", p.project, "--op", "node-vents " + p.proj + "/p_GasNodeData.prn"}; }, false, true},
    {"VentLoad", [](const Paths& p) {
         const std::string out = p.root + "/zol_model/output/p_BKoutput_Net000";
         return std::vector<std::string>{"vent", "load", p.project, out + "0.txt", out + "1.txt"};
     }, true, true},
    // The QGIS layers, in the layer folder beside the network text file.
    {"GisExport", [](const Paths& p) { return std::vector<std::string>{"gis", "export", p.project, "--layers", "0,1,3"}; },
     false, true, true, nullptr, nullptr, "proj/QGIS data files", true},
    // Brisko's input files of both nets (the project run first, as the window does).
    {"VentExport", [](const Paths& p) {
         return std::vector<std::string>{"vent", "export", p.project, "--nets", "0,1", "--scale", "2", "--drops"};
     }, true, false, true, nullptr, nullptr, "zol_model/input"},
};

// The commands of a commit and of a snapshot beside a backup copy of the
// project file, which names the same files.
const CommandCase kBesideABackup[] = {
    besideABackup("ConvertNetworkBesideABackup", convertNetwork, Backup::Beside),
    besideABackup("ConvertFlowBesideABackup", convertFlow2, Backup::Beside),
    besideABackup("ReloadBesideABackup", reload, Backup::Beside, false),
    besideABackup("ConvertNetworkBesideABackupTextsOutside", convertNetwork, Backup::BesideTextsOutside),
    besideABackup("ConvertFlowBesideABackupTextsOutside", convertFlow2, Backup::BesideTextsOutside),
    besideABackup("ReloadBesideABackupTextsOutside", reload, Backup::BesideTextsOutside, false),
    // The backup made between the kill and the next command: the journal
    // still deletes the earlier converted files it names.
    besideABackup("ConvertNetworkBackupMadeAfterTheKill", convertNetwork, Backup::MadeAfterTheKill),
    besideABackup("ConvertFlowBackupMadeAfterTheKill", convertFlow2, Backup::MadeAfterTheKill),
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

bool fullSweep() {
    const char* v = std::getenv("CORVANE_KILL_SWEEP");
    return v && std::string(v) == "full";
}

void replaceIn(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = readFile(file);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << file;
    text.replace(at, from.size(), to);
    corvane::base::writeFileAtomic(file, text);
}

// One working copy of a command's set-up: its own folders, built as the
// first is built, and its own files of before and after the command (the
// project file names its folder). The kill points are spread over several.
class Site {
public:
    explicit Site(const CommandCase& c) : m_case(c) {
        p.root = dir.path();
        p.proj = dir.file("proj");
        p.project = p.proj + "/p.cvp";
        p.exp = dir.file("exp");
        p.texts = c.backup == Backup::BesideTextsOutside ? dir.file("data") : p.proj;
    }

    void setUp() {
        fs::create_directories(p.proj);
        fs::create_directories(p.exp);
        fs::create_directories(p.texts);
        const std::string fixtures = CORVANE_FIXTURES;
        if (m_case.ventilation) {
            fs::copy_file(fixtures + "/ventilation/links.txt", p.proj + "/links.txt");
            fs::copy_file(fixtures + "/ventilation/average.txt", p.proj + "/flow.txt");
            tool({"new", p.project});
            tool({"convert", "network", p.project, p.proj + "/links.txt"});
            tool({"convert", "flow", p.project, p.proj + "/flow.txt"});
            tool({"vent", "show", p.project, "--home", p.root});
            // Brisko's outputs, made by the stand-in from the inputs exported
            // for both nets (started here, not through the program's wait for them).
            tool({"vent", "export", p.project, "--nets", "0,1", "--scale", "2", "--drops"});
            for (const char* net : {"0", "1"}) {
                const std::string n = std::string("Net000") + net + ".txt";
                const Ended made = runProgram(
                    {"--inputfile", p.root + "/zol_model/input/p_BKinput_" + n, "--outputfile",
                     p.root + "/zol_model/output/p_BKoutput_" + n, "--patm", "101325", "--pventb", "101325", "--tatm",
                     "25", "--rhatm", "45", "--t", "25", "--rh", "100"},
                    {}, CORVANE_BRISKO_STANDIN);
                ASSERT_EQ(made.code, 0) << made.err;
            }
        } else {
            const std::string fixture = m_case.fixture ? m_case.fixture : "runs/chamber";
            const bool diurnal = fixture == "diurnal";
            const std::string folder = fixtures + "/" + fixture + "/";
            fs::copy_file(diurnal ? fixtures + "/links/links.txt" : folder + "links.txt", p.texts + "/links.txt");
            fs::copy_file(diurnal ? fixtures + "/flow/diurnal24.txt" : folder + "flow.txt", p.texts + "/flow.txt");
            fs::copy_file(diurnal ? fixtures + "/matter/matter24.txt" : folder + "matter.txt", p.texts + "/matter.txt");
            if (m_case.input)
                fs::copy_file(fixtures + "/" + m_case.input,
                              p.proj + "/" + fs::path(m_case.input).filename().string());
            tool({"new", p.project});
            tool({"convert", "network", p.project, p.texts + "/links.txt"});
            std::vector<std::string> flow{"convert", "flow", p.project, p.texts + "/flow.txt"};
            if (diurnal) flow.push_back("--variation");
            tool(flow);
            tool({"convert", "matter", p.project, p.texts + "/matter.txt"});
        }
        // The user's backup of the project file: the same record, naming the same files.
        if (m_case.backup == Backup::Beside || m_case.backup == Backup::BesideTextsOutside)
            fs::copy_file(p.project, p.proj + "/" + backupName(m_case.backup));
        if (!m_case.ventilation && !m_case.fixture) {
            // Text files changed since, so that every conversion and the reload
            // give other files than the project holds.
            replaceIn(p.texts + "/links.txt", "300\t300\t300\t1.5\t0.5000\t60\t11.30", "300\t300\t300\t2.0\t0.5000\t60\t11.30");
            replaceIn(p.texts + "/flow.txt", "N1\t2", "N1\t3");
            replaceIn(p.texts + "/matter.txt", "cod\tg/m3\t500", "cod\tg/m3\t600");
            if (m_case.backup != Backup::None) fs::copy_file(p.texts + "/flow.txt", p.texts + "/flow2.txt");
        }
        base = treeOf(p.root);
    }

    // The folder of the files an export writes besides the project's.
    std::string exportFolder() const { return m_case.exportFolder ? p.root + "/" + m_case.exportFolder : p.exp; }

    Ended tool(const std::vector<std::string>& args, int code = 0) {
        Ended e = runTool(args);
        EXPECT_EQ(e.code, code) << args[0] << " " << (args.size() > 1 ? args[1] : "") << "\n" << e.err << e.out;
        return e;
    }

    std::vector<std::string> command() const { return m_case.args(p); }

    // The files as they were set up (the export folder, empty, too).
    void reset() {
        restoreTree(p.root, base);
        fs::create_directories(p.exp);
    }

    // The next command: it opens the project (which finishes or undoes a
    // commit cut short) and loads it (which writes the project file).
    Ended nextCommand(const std::string& project) {
        Ended next = runTool({"params", "export", "--project", project, p.root + "/next.ini"});
        EXPECT_EQ(next.code, 0) << next.err;
        return next;
    }

    // The files of before and of after the command, each as the next command leaves them.
    void referenceStates() {
        reset();
        nextCommand(p.project);
        before = state(p.proj);
        reset();
        const Ended whole = runTool(command());
        ASSERT_EQ(whole.code, 0) << whole.err;
        nextCommand(p.project);
        after = state(p.proj);
    }

    // The project's files, and the export folder's where the command writes there.
    // The age of the start-state file and the stamp of the cache (the time of
    // the run that wrote them) are left out of the project file's bytes.
    Files state(const std::string& proj) const {
        Files f = visibleFiles(proj);
        const auto record = f.find("p.cvp");
        if (record != f.end() && record->second.size() == sizeof(corvane::model::ProjectSetupRecordT))
            for (const std::size_t at : {offsetof(corvane::model::ProjectSetupRecordT, FlowFileAge),
                                         offsetof(corvane::model::ProjectSetupRecordT, HydraulicsStamp)})
                record->second.replace(at, 8, 8, '\0');
        for (const auto& [n, b] : visibleFiles(exportFolder())) f["exp/" + n] = b;
        // The converted files beside the texts outside the project's folder.
        if (p.texts != p.proj)
            for (const auto& [n, b] : visibleFiles(p.texts)) f["data/" + n] = b;
        // A backup made after the kill holds whatever the kill left.
        if (m_case.backup == Backup::MadeAfterTheKill) f.erase(backupName(m_case.backup));
        return f;
    }

    // After a kill: the backup the layout makes then.
    void afterTheKill() {
        if (m_case.backup == Backup::MadeAfterTheKill && fs::exists(p.project))
            fs::copy_file(p.project, p.proj + "/" + backupName(m_case.backup), fs::copy_options::overwrite_existing);
    }

    // The next command on the project `project` (it finishes or undoes what
    // was cut short) then the check that it holds the files of before or of
    // after, and nothing of the killed command. Returns 0 as before, 1 as after.
    int checkNext(const std::string& proj, const std::string& what, bool copied = false) {
        SCOPED_TRACE(what);
        const std::string project = proj + "/p.cvp";
        const Ended next = nextCommand(project);
        Files now = state(proj), was = before, will = after;
        // The record of a copied or moved folder is rewritten with the names of its files.
        if (copied)
            for (Files* f : {&now, &was, &will}) f->erase("p.cvp");
        const bool asBefore = now == was;
        const bool asAfter = now == will;
        EXPECT_TRUE(asBefore || asAfter) << "a mixed set of files:" << differences(now, was, will);
        EXPECT_EQ(leftovers(proj), std::vector<std::string>{}) << next.err;
        if (m_case.sweptOnOpen && !copied) {
            EXPECT_EQ(leftovers(exportFolder()), std::vector<std::string>{}) << next.err;
        }
        if (std::string(m_case.name) == "EditExport" || m_case.exportFolder) {
            // The export folder's leftovers go with the next export into it
            // (into an emptied folder: an export asks before it replaces a
            // file, and cvtool answers No).
            for (const auto& [n, b] : visibleFiles(exportFolder())) std::filesystem::remove(exportFolder() + "/" + n);
            const Ended again = runTool(command());
            EXPECT_EQ(again.code, 0) << again.err;
            EXPECT_EQ(leftovers(exportFolder()), std::vector<std::string>{});
        }
        // A new network needs its flow converted again before it runs.
        if (asAfter && !asBefore && std::string(m_case.name).rfind("ConvertNetwork", 0) == 0) {
            EXPECT_EQ(runTool({"convert", "flow", project, (p.texts == p.proj ? proj : p.texts) + "/flow.txt"}).code, 0);
        }
        const Ended ran = runTool({"run", project, "--seed", "1"});
        EXPECT_EQ(ran.code, 0) << "the project does not run:\n" << ran.err;
        return asBefore ? 0 : 1;
    }

    TempDir dir;
    Paths p;
    Tree base;
    Files before, after;

private:
    const CommandCase& m_case;
};

class KillHarness : public ::testing::TestWithParam<CommandCase> {
protected:
    // The sites, each set up on a thread of its own, and their files of
    // before and after the command.
    void prepare() {
        for (unsigned t = 0; t < sweepThreads(); ++t) sites.push_back(std::make_unique<Site>(GetParam()));
        onThreads(static_cast<unsigned>(sites.size()), [&](unsigned t) {
            sites[t]->setUp();
            if (!failedSoFar()) sites[t]->referenceStates();
        });
    }

    std::vector<std::unique_ptr<Site>> sites;
};

TEST_P(KillHarness, AKillAtAnyStepLeavesTheProjectAsBeforeOrAsAfter) {
    prepare();
    ASSERT_FALSE(failedSoFar());
    if (GetParam().changes) {
        ASSERT_NE(sites[0]->after, sites[0]->before) << "the command changes nothing: the test shows nothing";
    }

    // At each rename, sync and removal.
    std::atomic<int> sawBefore{0}, sawAfter{0};
    const int killAt = sweepSteps(static_cast<unsigned>(sites.size()), 500, [&](unsigned t, int step) {
        Site& s = *sites[t];
        s.reset();
        const Ended killed = runTool(s.command(), {{"CORVANE_TEST_KILL_AT_STEP", std::to_string(step)}});
        if (!killed.killed) {
            EXPECT_EQ(killed.code, 0) << killed.err;
            s.nextCommand(s.p.project);
            EXPECT_EQ(s.state(s.p.proj), s.after);
            return false;
        }
        s.afterTheKill();
        (s.checkNext(s.p.proj, "killed at step " + std::to_string(step)) ? sawAfter : sawBefore)++;
        return true;
    });
    if (failedSoFar()) return;
    ASSERT_LT(killAt, 500);
    EXPECT_GT(killAt, 0);
    EXPECT_GT(sawBefore, 0);
    if (GetParam().changes && GetParam().afterBeforeEnd) {
        EXPECT_GT(sawAfter, 0);
    }

    // At moments drawn at random among every step, writes of bytes included.
    std::mt19937 random(20261213u + static_cast<unsigned>(killAt));
    const int draws = fullSweep() ? 40 : 4;
    std::vector<int> moments;
    for (int d = 0; d < draws; ++d) moments.push_back(std::uniform_int_distribution<int>(0, killAt + killAt / 2)(random));
    std::atomic<int> randomKills{0};
    sweepItems(static_cast<unsigned>(sites.size()), draws, [&](unsigned t, int d) {
        Site& s = *sites[t];
        const int at = moments[static_cast<std::size_t>(d)];
        s.reset();
        const Ended killed = runTool(s.command(), {{"CORVANE_TEST_KILL_AT_ANY_STEP", std::to_string(at)}});
        if (!killed.killed) return;
        ++randomKills;
        s.afterTheKill();
        s.checkNext(s.p.proj, "killed at any step " + std::to_string(at));
    });
    std::cout << "[ counts   ] " << GetParam().name << ": " << killAt << " kill points (" << sawBefore << " before, "
              << sawAfter << " after), " << randomKills << " of " << draws << " random moments killed\n";
}

// The folder copied, or moved, right after the crash: each recovers its own files.
TEST_P(KillHarness, AFolderCopiedOrMovedAfterACrashRecoversItsOwnFiles) {
    const std::string name = GetParam().name;
    if (!fullSweep() && name != "ConvertNetwork" && name != "Reload" && name != "ConvertFlow")
        GTEST_SKIP() << "in the full sweep only (CORVANE_KILL_SWEEP=full)";
    if (name == "EditExport" || GetParam().exportFolder || GetParam().backup == Backup::BesideTextsOutside)
        GTEST_SKIP() << "its files lie outside the project folder";
    prepare();
    ASSERT_FALSE(failedSoFar());

    std::atomic<int> copies{0};
    sweepSteps(static_cast<unsigned>(sites.size()), 500, [&](unsigned t, int killAt) {
        Site& s = *sites[t];
        SCOPED_TRACE("killed at step " + std::to_string(killAt));
        const std::string copy = s.dir.file("copy"), moved = s.dir.file("moved");
        s.reset();
        if (!runTool(s.command(), {{"CORVANE_TEST_KILL_AT_STEP", std::to_string(killAt)}}).killed) return false;
        // What the crash left, bytes and times, to be moved afterwards.
        const Tree crashed = treeOf(s.p.root);
        // The copy first: the original's folder must stay exactly as the crash left it.
        fs::copy(s.p.proj, copy, fs::copy_options::recursive);
        const Tree original = treeOf(s.p.proj);
        s.checkNext(copy, "the copy", true);
        const Tree untouched = treeOf(s.p.proj);
        EXPECT_TRUE(untouched.size() == original.size() &&
                    std::equal(untouched.begin(), untouched.end(), original.begin(),
                               [](const auto& a, const auto& b) { return a.first == b.first && a.second.bytes == b.second.bytes; }))
            << "opening the copy changed the original";
        s.checkNext(s.p.proj, "the original after its copy");
        ++copies;
        // Moved: the same crash again, as it left the files.
        restoreTree(s.p.root, crashed);
        fs::create_directories(s.p.exp);
        fs::rename(s.p.proj, moved);
        s.checkNext(moved, "the moved folder", true);
        return true;
    });
    EXPECT_GT(copies, 0);
    std::cout << "[ counts   ] " << name << ": " << copies << " kill points copied and moved\n";
}

INSTANTIATE_TEST_SUITE_P(Commands, KillHarness, ::testing::ValuesIn(kCommands),
                         [](const auto& param) { return std::string(param.param.name); });
INSTANTIATE_TEST_SUITE_P(BesideABackup, KillHarness, ::testing::ValuesIn(kBesideABackup),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- The same files through another path -----------------------------------------

// A project reached through symbolic links as users make them: the project
// folder reached by two paths (a bind mount gives the same device and inode,
// but cannot be made without privileges), with its text files in a folder
// beside it so that the journal names files outside the project's folder; a
// shortcut to the project file in another folder; a data folder inside the
// project's folder that is a link to the user's folder of text files. A
// command killed at any step through one path and the next command through
// another find the project as before or as after, never a mixed set, with
// nothing of the killed command left beside it (one project, one lock, one
// journal, beside its real project file); the project of either state runs.
struct LinkLayout {
    const char* name;
    // Lays the folders out below `root` and converts the project there.
    void (*layOut)(const std::string& root);
    // The project file the killed command is given, and the one the commands
    // after it are given (below `root`).
    const char* commandProject;
    const char* nextProject;
    std::vector<std::string> (*command)(const std::string& root);
    // The real folders whose visible files make the project's state (below `root`).
    std::vector<std::string> stateFolders;
    // Nothing of a commit is left in the first, no kept file in the others.
    std::vector<std::string> keptFolders;
};

void PrintTo(const LinkLayout& l, std::ostream* os) { *os << l.name; }

void convertChamberProject(const std::string& project, const std::string& textFolder) {
    const std::string fixtures = std::string(CORVANE_FIXTURES) + "/runs/chamber/";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"new", project}, {"convert", "network", project, textFolder + "/links.txt"},
          {"convert", "flow", project, textFolder + "/flow.txt"},
          {"convert", "matter", project, textFolder + "/matter.txt"}}) {
        const Ended e = runTool(args);
        ASSERT_EQ(e.code, 0) << args[0] << " " << args[1] << "\n" << e.err;
    }
}

void copyChamberTexts(const std::string& folder) {
    const std::string fixtures = std::string(CORVANE_FIXTURES) + "/runs/chamber/";
    for (const char* name : {"links.txt", "flow.txt", "matter.txt"})
        fs::copy_file(fixtures + name, folder + "/" + name);
}

// The folder "real" (project in "proj", text files in "data") and "link" to it.
void layOutFolderLink(const std::string& root) {
    fs::create_directories(root + "/real/proj");
    fs::create_directories(root + "/real/data");
    fs::create_directory_symlink(root + "/real", root + "/link");
    copyChamberTexts(root + "/real/data");
    convertChamberProject(root + "/real/proj/p.cvp", root + "/real/data");
    replaceIn(root + "/real/data/flow.txt", "N1\t2", "N1\t3");
}

std::vector<std::string> convertFlowThroughLink(const std::string& root) {
    return {"convert", "flow", root + "/link/proj/p.cvp", root + "/link/data/flow.txt"};
}
std::vector<std::string> convertFlowThroughFolder(const std::string& root) {
    return {"convert", "flow", root + "/real/proj/p.cvp", root + "/real/data/flow.txt"};
}

const LinkLayout kLinkLayouts[] = {
    {"KilledThroughTheFolderLinkOpenedThroughTheFolder", layOutFolderLink, "link/proj/p.cvp", "real/proj/p.cvp",
     convertFlowThroughLink, {"real/proj", "real/data"}, {"real/proj", "real/data"}},
    {"KilledThroughTheFolderOpenedThroughTheFolderLink", layOutFolderLink, "real/proj/p.cvp", "link/proj/p.cvp",
     convertFlowThroughFolder, {"real/proj", "real/data"}, {"real/proj", "real/data"}},
    // The user's project in "home" and a shortcut "desk/p.cvp" to its
    // project file: the reload through the shortcut, the next command on the
    // project file itself.
    {"ReloadThroughALinkToTheProjectFile",
     [](const std::string& root) {
         fs::create_directories(root + "/home");
         fs::create_directories(root + "/desk");
         copyChamberTexts(root + "/home");
         convertChamberProject(root + "/home/p.cvp", root + "/home");
         fs::create_symlink("../home/p.cvp", root + "/desk/p.cvp");
         replaceIn(root + "/home/flow.txt", "N1\t2", "N1\t3");
         replaceIn(root + "/home/matter.txt", "cod\tg/m3\t500", "cod\tg/m3\t600");
     },
     "desk/p.cvp", "home/p.cvp",
     [](const std::string& root) { return std::vector<std::string>{"reload", root + "/desk/p.cvp"}; },
     {"home", "desk"}, {"home", "desk"}},
    // The text files in "proj/data", a link to the user's folder "texts".
    {"ConversionIntoADataFolderThatIsALink",
     [](const std::string& root) {
         fs::create_directories(root + "/proj");
         fs::create_directories(root + "/texts");
         fs::create_directory_symlink("../texts", root + "/proj/data");
         copyChamberTexts(root + "/texts");
         convertChamberProject(root + "/proj/p.cvp", root + "/proj/data");
         replaceIn(root + "/texts/flow.txt", "N1\t2", "N1\t3");
     },
     "proj/p.cvp", "proj/p.cvp",
     [](const std::string& root) {
         return std::vector<std::string>{"convert", "flow", root + "/proj/p.cvp", root + "/proj/data/flow.txt"};
     },
     {"proj", "texts"}, {"proj", "texts"}},
};

class ThroughALink : public ::testing::TestWithParam<LinkLayout> {};

TEST_P(ThroughALink, AKillAtAnyStepIsRecoveredThroughTheOtherPath) {
    const LinkLayout& layout = GetParam();
    // Each thread's own folders, laid out alike.
    struct Folder {
        TempDir dir;
        Tree base;
        Files before, after;
    };
    std::vector<std::unique_ptr<Folder>> folders;
    for (unsigned t = 0; t < sweepThreads(); ++t) folders.push_back(std::make_unique<Folder>());
    onThreads(static_cast<unsigned>(folders.size()), [&](unsigned t) {
        Folder& f = *folders[t];
        layout.layOut(f.dir.path());
        f.base = treeOf(f.dir.path());
    });
    ASSERT_FALSE(failedSoFar());
    // The files as laid out; the links stay as they were made.
    const auto reset = [&](Folder& f) {
        for (const std::string& folder : layout.stateFolders)
            for (const auto& e : fs::directory_iterator(f.dir.path() + "/" + folder))
                if (!fs::is_symlink(e.symlink_status())) fs::remove_all(e.path());
        for (const auto& [rel, entry] : f.base) {
            const fs::path p = fs::path(f.dir.path()) / rel;
            if (fs::is_symlink(fs::symlink_status(p))) continue;
            fs::create_directories(p.parent_path());
            std::ofstream(p, std::ios::binary) << entry.bytes;
            fs::last_write_time(p, entry.time);
        }
    };
    // The project's files and those beside its text files; the ages in the
    // project file (the time of the command) left out.
    const auto state = [&](const Folder& folder) {
        Files f;
        for (const std::string& sub : layout.stateFolders)
            for (const auto& [n, b] : visibleFiles(folder.dir.path() + "/" + sub)) f[sub + "/" + n] = b;
        for (auto& [n, b] : f)
            if (fs::path(n).filename() == "p.cvp" && b.size() == sizeof(corvane::model::ProjectSetupRecordT))
                for (const std::size_t at : {offsetof(corvane::model::ProjectSetupRecordT, FlowFileAge),
                                             offsetof(corvane::model::ProjectSetupRecordT, HydraulicsStamp)})
                    b.replace(at, 8, 8, '\0');
        return f;
    };
    // What a crash leaves beside the files: the commit's own kept files and
    // journals (temporaries written before a journal existed lie outside the
    // project's folder, which the next command does not sweep).
    const auto keptFiles = [](const std::string& folder) {
        std::vector<std::string> out;
        for (const std::string& n : leftovers(folder))
            if (n.rfind(".cvtmp-", 0) != 0) out.push_back(n);
        return out;
    };
    const auto next = [&](const Folder& f) {
        const Ended e = runTool({"params", "export", "--project", f.dir.path() + "/" + layout.nextProject,
                                 f.dir.file("next.ini")});
        EXPECT_EQ(e.code, 0) << e.err;
    };
    // The project of either state runs (through the other path); a kill
    // leaves one of them, and nothing beside it (checked at each step).
    const auto runs = [&](const Folder& f) {
        const Ended ran = runTool({"run", f.dir.path() + "/" + layout.nextProject, "--seed", "1"});
        EXPECT_EQ(ran.code, 0) << "the project does not run:\n" << ran.err;
    };
    onThreads(static_cast<unsigned>(folders.size()), [&](unsigned t) {
        Folder& f = *folders[t];
        reset(f);
        next(f);
        f.before = state(f);
        runs(f);
        reset(f);
        const Ended whole = runTool(layout.command(f.dir.path()));
        ASSERT_EQ(whole.code, 0) << whole.err;
        next(f);
        f.after = state(f);
        ASSERT_NE(f.before, f.after);
        runs(f);
    });
    ASSERT_FALSE(failedSoFar());

    const int killAt = sweepSteps(static_cast<unsigned>(folders.size()), 500, [&](unsigned t, int step) {
        Folder& f = *folders[t];
        SCOPED_TRACE("killed at step " + std::to_string(step));
        reset(f);
        if (!runTool(layout.command(f.dir.path()), {{"CORVANE_TEST_KILL_AT_STEP", std::to_string(step)}}).killed)
            return false;
        next(f);
        const Files now = state(f);
        EXPECT_TRUE(now == f.before || now == f.after) << "a mixed set of files:" << differences(now, f.before, f.after);
        EXPECT_EQ(leftovers(f.dir.path() + "/" + layout.keptFolders.front()), std::vector<std::string>{});
        for (std::size_t k = 1; k < layout.keptFolders.size(); ++k) {
            EXPECT_EQ(keptFiles(f.dir.path() + "/" + layout.keptFolders[k]), std::vector<std::string>{});
        }
        return true;
    });
    if (failedSoFar()) return;
    EXPECT_GT(killAt, 0);
    EXPECT_LT(killAt, 500);
    std::cout << "[ counts   ] " << layout.name << ": " << killAt << " kill points\n";
}

INSTANTIATE_TEST_SUITE_P(Layouts, ThroughALink, ::testing::ValuesIn(kLinkLayouts),
                         [](const auto& param) { return std::string(param.param.name); });

// Projects as users come to have them: a project file renamed after its
// conversion (its converted files keep the name it had then), a converted
// project received without its text files, a project made through a link of
// another name, one whose real folder's name the record cannot hold (reached
// through a link whose name it can). Each runs, saves ("Save modifications
// before run") and, where its texts are there, converts again; a received
// one runs to the sender's results byte for byte. A record that names the
// converted files of another project beside it is refused, and those files
// are left as they were.
struct SoundLayout {
    const char* name;
    // Lays the folders out below `root` and converts the project there.
    void (*layOut)(const std::string& root);
    const char* project;    // the project file the commands are given (below `root`)
    const char* textFolder; // the folder of its text files; empty when they are not there
    // The sender's project (below `root`): run first, then its folder
    // "sender" is removed (the receiver's computer has none of it).
    const char* sender = "";
    // The files a refused run must leave as they are (below `root`); empty
    // for a sound layout.
    std::vector<std::string> othersFiles = {};
    // Commands refused with status 1 naming the project file `claimant`
    // (below `root`) that claims the files they would write.
    std::vector<std::vector<std::string>> (*refused)(const std::string& root) = nullptr;
    const char* claimant = "";
    // Whether the project runs, saves and converts after the refusals; if
    // not, converting its network text file again first gives it files of
    // its own, and then it runs.
    bool runs = true;
    // Another project (below `root`) that the commands leave as it is: every
    // file in `untouched` (folders below `root`) keeps its bytes, and it runs
    // afterwards to the results of the reference layOut wrote
    // (referenceResults).
    const char* original = "";
    std::vector<std::string> untouched = {};
    // A line the project's first run must give.
    const char* firstRunSays = "";
    // A folder (below `root`) in which the commands make no file.
    const char* nothingNewIn = "";
    // What the refusals advise, when it is not the network and the flow
    // converted again in place: commands (below `root`) that must end with
    // status 0; {"mv", FROM, TO} renames a file, {"cp", FROM, TO} copies one,
    // and a first word "killed:N"
    // kills the command at its step N (the command then runs again).
    std::vector<std::vector<std::string>> (*advice)(const std::string& root) = nullptr;
    // Checks after the advice.
    void (*afterAdvice)(const std::string& root) = nullptr;
    // A hydraulic calculation the layout loaded (below `root`, without its
    // extension): the first run uses it as loaded and says so, as it does
    // the same pair loaded under another name.
    const char* loads = "";
    // Further commands (below `root`) a sound layout does, each with status 0.
    std::vector<std::vector<std::string>> (*alsoWorks)(const std::string& root) = nullptr;
    // Words every refusal says (its advice), besides the claimant.
    const char* refusalSays = "";
};

// A run's results: the end states and the water hydraulics.
Ended runWithResults(const std::string& projectFile, const std::string& root, const std::string& tag,
                     std::string& results) {
    const Ended e = runTool({"run", projectFile, "--seed", "1", "--dump", "end", root + "/" + tag + "-end.tsv",
                             "--dump", "water", root + "/" + tag + "-water.tsv"});
    results = readFile(root + "/" + tag + "-end.tsv") + readFile(root + "/" + tag + "-water.tsv");
    return e;
}

// The results of the project `project` (below `root`) before the layout
// changes anything, kept for the layout's checks.
void referenceResults(const std::string& root, const std::string& project) {
    std::string results;
    const Ended e = runWithResults(root + "/" + project, root, "reference-run", results);
    ASSERT_EQ(e.code, 0) << e.err;
    corvane::base::writeFileAtomic(root + "/reference.tsv", results);
}

void PrintTo(const SoundLayout& l, std::ostream* os) { *os << l.name; }

// The files of the project file `from` renamed to `to` (its parameter file too).
void renameProjectFile(const std::string& from, const std::string& to) {
    fs::rename(from, to);
    fs::rename(fs::path(from).replace_extension(".par"), fs::path(to).replace_extension(".par"));
}

// The project file `from` renamed to `to`, its parameter file left as it
// is: the record names it by the earlier name.
void renameOnlyTheProjectFile(const std::string& from, const std::string& to) { fs::rename(from, to); }

// The chamber project converted in "orig" beside its texts, its results
// kept, then its project file renamed "T.cvp".
void layOutRenamedOriginal(const std::string& root) {
    fs::create_directories(root + "/orig");
    copyChamberTexts(root + "/orig");
    convertChamberProject(root + "/orig/p.cvp", root + "/orig");
    referenceResults(root, "orig/p.cvp");
    renameOnlyTheProjectFile(root + "/orig/p.cvp", root + "/orig/T.cvp");
}

// A command on `project` killed at one of its steps (it writes the files it
// wrote before, so either way out has the same results).
void killedOnce(const std::vector<std::string>& command, int step) {
    const Ended e = runTool(command, {{"CORVANE_TEST_KILL_AT_STEP", std::to_string(step)}});
    ASSERT_TRUE(e.killed) << "not killed at step " << step << ":\n" << e.err;
}

// The project "a/S.cvp" converted with its texts, its results kept, then
// renamed "a/T.cvp" (its record names "a/S.par").
void layOutRenamedFromS(const std::string& root) {
    fs::create_directories(root + "/a");
    copyChamberTexts(root + "/a");
    convertChamberProject(root + "/a/S.cvp", root + "/a");
    referenceResults(root, "a/S.cvp");
    renameOnlyTheProjectFile(root + "/a/S.cvp", root + "/a/T.cvp");
}

// The chamber project "a/p.cvp" renamed "q.cvp", its flow and matter
// converted again under that name (its results kept as "reference-q.tsv"),
// then renamed "r.cvp": its record names files of both earlier names.
void layOutRenamedTwice(const std::string& root) {
    fs::create_directories(root + "/a");
    copyChamberTexts(root + "/a");
    convertChamberProject(root + "/a/p.cvp", root + "/a");
    renameOnlyTheProjectFile(root + "/a/p.cvp", root + "/a/q.cvp");
    for (const char* what : {"flow", "matter"}) {
        const Ended e = runTool({"convert", what, root + "/a/q.cvp", root + "/a/" + what + ".txt"});
        ASSERT_EQ(e.code, 0) << e.err;
    }
    referenceResults(root, "a/q.cvp");
    fs::rename(root + "/reference.tsv", root + "/reference-q.tsv");
    renameOnlyTheProjectFile(root + "/a/q.cvp", root + "/a/r.cvp");
}

// The chamber project "a/p.cvp" run once (its cache made), then renamed with
// its parameter file to "a/town.cvp".
void layOutRenamedAfterARun(const std::string& root) {
    fs::create_directories(root + "/a");
    copyChamberTexts(root + "/a");
    convertChamberProject(root + "/a/p.cvp", root + "/a");
    ASSERT_EQ(runTool({"run", root + "/a/p.cvp", "--seed", "1"}).code, 0);
}

// A folder whose real name is longer than a record's name can be: 278 characters.
std::string longFolderBelow(const std::string& root) {
    std::string folder = root + "/";
    while (folder.size() < 278) folder += std::string(std::min<std::size_t>(60, 278 - folder.size()), 'd') + "/";
    folder.pop_back();
    return folder;
}

// The converted files of the chamber project `stem` beside its texts in
// `folder` (below the root).
std::vector<std::string> chamberFilesOf(const std::string& folder, const std::string& stem) {
    std::vector<std::string> names;
    for (const char* rest : {"_links.net", "_links.nof", "_links.nov", "_links.nsh", "_links.ord", "_links.pls",
                             "_links.plv", "_links.pma", "_links.pn1", "_links.pn2", "_links.prb", "_flow.flw",
                             "_flow.pf1", "_flow.pf2", "_flow.pvf", "_AutoDoseCal.adc"})
        names.push_back(folder + "/" + stem + rest);
    return names;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A parameter text file that changes the temperature to `degrees`.
void writeTemperatureText(const std::string& path, const char* degrees) {
    corvane::base::writeFileAtomic(path, std::string("ini=T\tTemperature (T)\tC\t") + degrees +
                                             "\t2\t0\t100\tFixed\n");
}

// "projA/A.cvp" converted with its texts in "data", its project file and
// parameter file then copied to "projD/D.cvp" and "projD/A.par".
void layOutCopyWithItsOriginalsParameterFileBesideIt(const std::string& root) {
    for (const char* f : {"/projA", "/projD", "/data"}) fs::create_directories(root + f);
    copyChamberTexts(root + "/data");
    convertChamberProject(root + "/projA/A.cvp", root + "/data");
    referenceResults(root, "projA/A.cvp");
    fs::copy_file(root + "/projA/A.cvp", root + "/projD/D.cvp");
    fs::copy_file(root + "/projA/A.par", root + "/projD/A.par");
    writeTemperatureText(root + "/t.ini", "25");
}

// What a copy must not do while it shares its original's files: write its
// converted files, its start states or, when it shares its original's
// parameter file (`sharesParameters`: no copy of it of its own beside it),
// its parameters.
std::vector<std::vector<std::string>> writesOfACopy(const std::string& root, const std::string& copy,
                                                    const std::string& texts, bool sharesParameters = true) {
    const std::string c = root + "/" + copy;
    std::vector<std::vector<std::string>> writes{
        {"convert", "flow", c, root + "/" + texts + "/flow.txt"},
        {"convert", "matter", c, root + "/" + texts + "/matter.txt"},
        {"edit", c, "--op", "edit-pipe P2 width=900 height=900 k=5", "--op", "save"},
        {"savemods", c}};
    if (sharesParameters) writes.push_back({"params", "import", root + "/t.ini", "--project", c});
    return writes;
}

// The chamber project "orig/p.cvp" converted with its texts in "data", then
// (`renamed`) its project file renamed "orig/T.cvp"; the folder "orig" then
// copied whole to "copy".
void layOutFolderCopiedWithItsTextsOutside(const std::string& root, bool renamed) {
    fs::create_directories(root + "/orig");
    fs::create_directories(root + "/data");
    copyChamberTexts(root + "/data");
    convertChamberProject(root + "/orig/p.cvp", root + "/data");
    referenceResults(root, "orig/p.cvp");
    if (renamed) renameOnlyTheProjectFile(root + "/orig/p.cvp", root + "/orig/T.cvp");
    fs::copy(root + "/orig", root + "/copy", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    writeTemperatureText(root + "/t.ini", "25");
}

// The network (the text `links`), the flow and the matter texts in `folder`
// converted for `project`, then a run: appended to `steps`.
void convertTextsThenRun(std::vector<std::vector<std::string>>& steps, const std::string& project,
                         const std::string& folder, const std::string& links = "links.txt") {
    for (const auto& [what, text] : {std::pair{"network", links.c_str()}, {"flow", "flow.txt"}, {"matter", "matter.txt"}})
        steps.push_back({"convert", what, project, folder + "/" + text});
    steps.push_back({"run", project, "--seed", "1"});
}

// The advice to a copy of the same name that shares its original's text
// files: another name for the copy, then the network, the flow and the
// matter converted again (the network conversion killed once at `killAt`
// first, when it is not 0), then a run.
std::vector<std::vector<std::string>> anotherNameThenConvert(const std::string& root, const std::string& from,
                                                             int killAt) {
    const std::string c = root + "/copy/U.cvp";
    std::vector<std::vector<std::string>> steps{{"mv", root + "/" + from, c}};
    if (killAt > 0)
        steps.push_back({"killed:" + std::to_string(killAt), "convert", "network", c, root + "/data/links.txt"});
    convertTextsThenRun(steps, c, root + "/data");
    steps.push_back({"params", "import", root + "/t.ini", "--project", c});
    return steps;
}

// The layout of a project folder copied whole with its texts outside it
// ("orig" to "copy", texts in "data"; the project file renamed "T.cvp" first
// when `Renamed`): the copy's writes are refused naming the original, whose
// files and results stay as they were; under another name (its network
// conversion killed once at its step `KillAt` first, when not 0) the copy
// converts files of its own.
template <bool Renamed, int KillAt>
SoundLayout folderCopiedWithItsTextsOutside(const char* name) {
    static const std::string project = Renamed ? "copy/T.cvp" : "copy/p.cvp";
    static const std::string original = Renamed ? "orig/T.cvp" : "orig/p.cvp";
    SoundLayout l{name, [](const std::string& root) { layOutFolderCopiedWithItsTextsOutside(root, Renamed); },
                  project.c_str(), "data"};
    // Its own copy of the parameter file lies beside it: that one is written.
    l.refused = [](const std::string& root) { return writesOfACopy(root, project, "data", false); };
    l.claimant = original.c_str();
    l.runs = false;
    l.original = original.c_str();
    l.untouched = joined({"orig"}, chamberFilesOf("data", "p"));
    l.advice = [](const std::string& root) { return anotherNameThenConvert(root, project, KillAt); };
    return l;
}

// The parameter file of the project file `project` as its record names it.
std::string parameterFileOf(const std::string& project) {
    return corvane::base::readSingleRecord<corvane::model::ProjectSetupRecordT>(project).ParFileName.utf8();
}

const SoundLayout kSoundLayouts[] = {
    {"RenamedProjectFileWithItsTextsBesideIt",
     [](const std::string& root) {
         fs::create_directories(root + "/a");
         copyChamberTexts(root + "/a");
         convertChamberProject(root + "/a/p.cvp", root + "/a");
         renameProjectFile(root + "/a/p.cvp", root + "/a/town.cvp");
     },
     "a/town.cvp", "a"},
    {"RenamedProjectFileWithItsTextsOutside",
     [](const std::string& root) {
         fs::create_directories(root + "/proj");
         fs::create_directories(root + "/data");
         copyChamberTexts(root + "/data");
         convertChamberProject(root + "/proj/p.cvp", root + "/data");
         renameProjectFile(root + "/proj/p.cvp", root + "/proj/town.cvp");
     },
     "proj/town.cvp", "data"},
    // The sender's project in "sender/proj", its texts in "sender/data"; the
    // receiver has the project file, the parameter file and every converted
    // file in one folder.
    {"ReceivedWithoutItsTexts",
     [](const std::string& root) {
         fs::create_directories(root + "/sender/proj");
         fs::create_directories(root + "/sender/data");
         fs::create_directories(root + "/received");
         copyChamberTexts(root + "/sender/data");
         convertChamberProject(root + "/sender/proj/p.cvp", root + "/sender/data");
         for (const char* folder : {"/sender/proj", "/sender/data"})
             for (const auto& e : fs::directory_iterator(root + folder)) {
                 const std::string name = e.path().filename().string();
                 if (name.rfind("p.", 0) == 0 || name.rfind("p_", 0) == 0)
                     fs::copy_file(e.path(), root + "/received/" + name);
             }
     },
     "received/p.cvp", "", "sender/proj/p.cvp"},
    // Made through the link "desk/current.cvp" by its name there: its record
    // names "current_..." files beside the texts in "home" and beside the
    // link, and the real project file is "home/town.cvp".
    {"MadeThroughALinkOfAnotherName",
     [](const std::string& root) {
         fs::create_directories(root + "/home");
         fs::create_directories(root + "/desk");
         copyChamberTexts(root + "/home");
         convertChamberProject(root + "/desk/current.cvp", root + "/home");
         fs::rename(root + "/desk/current.cvp", root + "/home/town.cvp");
         fs::create_symlink("../home/town.cvp", root + "/desk/current.cvp");
     },
     "desk/current.cvp", "home"},
    {"RealFolderNameTheCodePageCannotHold",
     [](const std::string& root) {
         fs::create_directories(root + "/Проект");
         fs::create_directory_symlink("Проект", root + "/short");
         copyChamberTexts(root + "/short");
         convertChamberProject(root + "/short/p.cvp", root + "/short");
     },
     "short/p.cvp", "short", "", {}, nullptr, "", true, "", {}, "", "", nullptr, nullptr, "",
     // The parameter text file, out and in again, as every command names the project.
     [](const std::string& root) {
         const std::string p = root + "/short/p.cvp";
         return std::vector<std::vector<std::string>>{{"params", "export", "--project", p, root + "/p.ini"},
                                                      {"params", "import", root + "/p.ini", "--project", p}};
     }},
    // The same project reached through a link to its project file in
    // another folder: opened as through the folder link its record names,
    // with nothing made beside the file link.
    {"ThroughAFileLinkIntoAFolderNoRecordCanHold",
     [](const std::string& root) {
         fs::create_directories(root + "/Проект");
         fs::create_directory_symlink("Проект", root + "/short");
         copyChamberTexts(root + "/short");
         convertChamberProject(root + "/short/p.cvp", root + "/short");
         referenceResults(root, "short/p.cvp");
         fs::create_directories(root + "/desk");
         fs::create_symlink("../Проект/p.cvp", root + "/desk/p.cvp");
     },
     "desk/p.cvp", "short", "", {}, nullptr, "", true, "", {}, "", "desk"},
    {"RealFolderNameTooLongForTheRecord",
     [](const std::string& root) {
         fs::create_directories(longFolderBelow(root));
         fs::create_directory_symlink(longFolderBelow(root), root + "/short");
         copyChamberTexts(root + "/short");
         convertChamberProject(root + "/short/p.cvp", root + "/short");
     },
     "short/p.cvp", "short"},
    // Two projects in one folder; the record of "p.cvp" names the converted
    // files of "q.cvp" (copied over from q's record).
    {"RecordNamingTheConvertedFilesOfAnotherProjectBesideIt",
     [](const std::string& root) {
         fs::create_directories(root + "/a");
         copyChamberTexts(root + "/a");
         convertChamberProject(root + "/a/q.cvp", root + "/a");
         convertChamberProject(root + "/a/p.cvp", root + "/a");
         auto record = corvane::base::readSingleRecord<corvane::model::ProjectSetupRecordT>(root + "/a/q.cvp");
         record.ParFileName.assignUtf8(root + "/a/p.par");
         corvane::base::writeSingleRecord(root + "/a/p.cvp", record);
     },
     "a/p.cvp", "a", "", {"a/q_flow.flw", "a/q_links.net", "a/q_links.nov", "a/q_GasFlow.pix", "a/q.cvp"}},
    // The same with the other project in a folder of its own, beside its texts.
    {"RecordNamingTheConvertedFilesOfAnotherProjectElsewhere",
     [](const std::string& root) {
         fs::create_directories(root + "/a");
         fs::create_directories(root + "/b");
         copyChamberTexts(root + "/a");
         copyChamberTexts(root + "/b");
         convertChamberProject(root + "/b/q.cvp", root + "/b");
         convertChamberProject(root + "/a/p.cvp", root + "/a");
         auto record = corvane::base::readSingleRecord<corvane::model::ProjectSetupRecordT>(root + "/b/q.cvp");
         record.ParFileName.assignUtf8(root + "/a/p.par");
         corvane::base::writeSingleRecord(root + "/a/p.cvp", record);
     },
     "a/p.cvp", "a", "", {"b/q_flow.flw", "b/q_links.net", "b/q_links.nov", "b/q_GasFlow.pix", "b/q.cvp"}},
    // The project file "projA/A.cvp" copied to "projC/C.cvp", its texts and
    // converted files shared in "data": the copy's commands would write A's
    // converted files, and are refused naming A's project file.
    {"ProjectFileCopiedWithItsTextsShared",
     [](const std::string& root) {
         fs::create_directories(root + "/projA");
         fs::create_directories(root + "/projC");
         fs::create_directories(root + "/data");
         copyChamberTexts(root + "/data");
         convertChamberProject(root + "/projA/A.cvp", root + "/data");
         referenceResults(root, "projA/A.cvp");
         fs::copy_file(root + "/projA/A.cvp", root + "/projC/C.cvp");
     },
     "projC/C.cvp", "data", "", {},
     [](const std::string& root) {
         const std::string c = root + "/projC/C.cvp";
         return std::vector<std::vector<std::string>>{
             {"convert", "flow", c, root + "/data/flow.txt"},
             {"edit", c, "--op", "edit-pipe P2 width=900 height=900 k=5", "--op", "save"},
             {"savemods", c},
             {"run", c, "--seed", "1"}};
     },
     "projA/A.cvp", false, "projA/A.cvp", {"projA", "data"}},
    // The folder of a renamed project ("orig/T.cvp", its record naming
    // "orig/p.par" and "orig/p_...") copied whole: the copy runs on its own
    // files, and the original is left as it was.
    {"FolderOfARenamedProjectCopied",
     [](const std::string& root) {
         layOutRenamedOriginal(root);
         fs::copy(root + "/orig", root + "/copy", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
     },
     "copy/T.cvp", "copy", "", {}, nullptr, "", true, "orig/T.cvp", {"orig"}},
    // The same copied right after a command on the original was killed.
    {"FolderOfARenamedProjectCopiedAfterAKill",
     [](const std::string& root) {
         layOutRenamedOriginal(root);
         killedOnce({"savemods", root + "/orig/T.cvp"}, 3);
         fs::copy(root + "/orig", root + "/copy", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
     },
     "copy/T.cvp", "copy", "", {}, nullptr, "", true, "orig/T.cvp", {"orig"}},
    // "S.cvp" renamed "T.cvp", then a new project "S.cvp" beside it: it
    // would replace T's parameters, and is refused naming T.
    {"NewProjectOfTheNameARenamedOneHad",
     layOutRenamedFromS, "a/T.cvp", "a", "", {},
     [](const std::string& root) { return std::vector<std::vector<std::string>>{{"new", root + "/a/S.cvp"}}; },
     "a/T.cvp", true, "", {"a/S.par", "a/S.cvp"}},
    // The same after a command of T that writes its parameters was killed.
    {"NewProjectOfTheNameARenamedOneHadAfterAKill",
     [](const std::string& root) {
         layOutRenamedFromS(root);
         killedOnce({"window", root + "/a/T.cvp", "--op", "parameters"}, 2);
     },
     "a/T.cvp", "a", "", {},
     [](const std::string& root) { return std::vector<std::vector<std::string>>{{"new", root + "/a/S.cvp"}}; },
     "a/T.cvp", true, "", {"a/S.par", "a/S.cvp"}},
    // Renamed after a run, then a parameter of the hydraulics changed: the
    // cache of the earlier name is the project's own, and its fingerprint
    // has it computed afresh.
    {"RenamedThenAParameterChanged",
     [](const std::string& root) {
         layOutRenamedAfterARun(root);
         renameOnlyTheProjectFile(root + "/a/p.cvp", root + "/a/town.cvp");
         corvane::base::writeFileAtomic(root + "/t.ini", "ini=T\tTemperature (T)\tC\t15\t2\t0\t100\tFixed\n");
         const Ended e = runTool({"params", "import", root + "/t.ini", "--project", root + "/a/town.cvp"});
         ASSERT_EQ(e.code, 0) << e.err;
     },
     "a/town.cvp", "a"},
    // The cache an earlier version of the hydraulics made, under the name
    // the project file had then.
    {"EarlierVersionsCacheUnderTheEarlierName",
     [](const std::string& root) {
         layOutRenamedAfterARun(root);
         replaceIn(root + "/a/p_hydraulics.wHy.fingerprint", "\nversion=" + std::to_string(corvane::engine::kHydraulicsVersion) + "\n",
                   "\nversion=" + std::to_string(corvane::engine::kHydraulicsVersion - 1) + "\n");
         renameOnlyTheProjectFile(root + "/a/p.cvp", root + "/a/town.cvp");
     },
     "a/town.cvp", "a", "", {}, nullptr, "", true, "", {}, "was made by another version of the program's hydraulics"},
    // Renamed twice ("p" to "q", its flow and matter converted as "q", then
    // to "r"): the files of both earlier names are its own.
    {"RenamedTwiceWithItsFlowConvertedBetween",
     [](const std::string& root) {
         layOutRenamedTwice(root);
         fs::rename(root + "/reference-q.tsv", root + "/reference.tsv");
     },
     "a/r.cvp", "a"},
    // The same, with a project "q.cvp" made and converted beside it since:
    // it claims the files of that name, so the renamed project's commands
    // are refused naming it, until the network text is converted again.
    {"RenamedTwiceAndANewProjectOfTheMiddleName",
     [](const std::string& root) {
         layOutRenamedTwice(root);
         convertChamberProject(root + "/a/q.cvp", root + "/a");
         referenceResults(root, "a/q.cvp");
     },
     "a/r.cvp", "a", "", {},
     [](const std::string& root) {
         return std::vector<std::vector<std::string>>{{"savemods", root + "/a/r.cvp"},
                                                      {"convert", "matter", root + "/a/r.cvp", root + "/a/matter.txt"},
                                                      {"run", root + "/a/r.cvp", "--seed", "1"}};
     },
     "a/q.cvp", false, "a/q.cvp", {"a/q.cvp", "a/q.par", "a/q_flow.flw", "a/q_links.net"}},
    // Renamed beside another project ("q.cvp", converted from the same
    // texts) and beside the files commands of its own cut short left.
    {"RenamedBesideAnotherProjectAndItsOwnLeftovers",
     [](const std::string& root) {
         fs::create_directories(root + "/a");
         copyChamberTexts(root + "/a");
         convertChamberProject(root + "/a/q.cvp", root + "/a");
         referenceResults(root, "a/q.cvp");
         convertChamberProject(root + "/a/p.cvp", root + "/a");
         renameProjectFile(root + "/a/p.cvp", root + "/a/town.cvp");
         corvane::base::writeFileAtomic(root + "/a/.cvtmp-2147483-1", "cut short");
         corvane::base::writeFileAtomic(root + "/a/.cvkeep-2147483-2-p_links.net", "kept");
     },
     "a/town.cvp", "a", "", {}, nullptr, "", true, "a/q.cvp", {}},
    // A calculation saved beside the project as "v1_hydraulics", a
    // parameter then changed, and the pair loaded: the run uses it as loaded.
    {"APairSavedAsV1HydraulicsLoadedAfterAParameterChange",
     [](const std::string& root) {
         fs::create_directories(root + "/a");
         copyChamberTexts(root + "/a");
         convertChamberProject(root + "/a/p.cvp", root + "/a");
         const std::string p = root + "/a/p.cvp";
         writeTemperatureText(root + "/t.ini", "25");
         for (const std::vector<std::string>& args :
              {std::vector<std::string>{"run", p, "--seed", "1"}, {"hydraulics", "save", p, root + "/a/v1_hydraulics"},
               {"params", "import", root + "/t.ini", "--project", p}, {"hydraulics", "load", p, root + "/a/v1_hydraulics"}}) {
             const Ended e = runTool(args);
             ASSERT_EQ(e.code, 0) << args[0] << "\n" << e.err;
         }
     },
     "a/p.cvp", "a", "", {}, nullptr, "", true, "", {}, "", "", nullptr, nullptr, "a/v1_hydraulics"},
    // The cache of another project "q.cvp" in the same folder loaded: one
    // network's hydraulics for another set of parameters.
    {"AnotherProjectsCacheInTheSameFolderLoaded",
     [](const std::string& root) {
         fs::create_directories(root + "/a");
         copyChamberTexts(root + "/a");
         convertChamberProject(root + "/a/q.cvp", root + "/a");
         convertChamberProject(root + "/a/p.cvp", root + "/a");
         for (const std::vector<std::string>& args :
              {std::vector<std::string>{"run", root + "/a/q.cvp", "--seed", "1"},
               {"run", root + "/a/p.cvp", "--seed", "1"},
               {"hydraulics", "load", root + "/a/p.cvp", root + "/a/q_hydraulics"}}) {
             const Ended e = runTool(args);
             ASSERT_EQ(e.code, 0) << args[0] << "\n" << e.err;
         }
     },
     "a/p.cvp", "a", "", {}, nullptr, "", true, "", {}, "", "", nullptr, nullptr, "a/q_hydraulics"},
    // The project file "projA/A.cvp" copied to "projD/D.cvp" with its
    // parameter file beside it ("projD/A.par"), the texts and converted
    // files shared in "data": the copy is refused naming A, whose files and
    // results stay as they were; converting its network gives it its own.
    {"CopyWithItsOriginalsParameterFileBesideIt", layOutCopyWithItsOriginalsParameterFileBesideIt, "projD/D.cvp",
     "data", "", {},
     [](const std::string& root) { return writesOfACopy(root, "projD/D.cvp", "data"); },
     "projA/A.cvp", false, "projA/A.cvp", joined({"projA", "projD/A.par"}, chamberFilesOf("data", "A"))},
    // The same after commands that store the copy's record: the original is
    // still found.
    {"CopyWithItsOriginalsParameterFileBesideItAfterItsRecordWasStored",
     [](const std::string& root) {
         layOutCopyWithItsOriginalsParameterFileBesideIt(root);
         const std::string d = root + "/projD/D.cvp";
         for (const std::vector<std::string>& args :
              {std::vector<std::string>{"window", d, "--op", "close-builder"},
               {"params", "export", "--project", d, root + "/d.ini"},
               {"window", d, "--op", "close-builder"}}) {
             const Ended e = runTool(args);
             ASSERT_EQ(e.code, 0) << args[0] << "\n" << e.err;
         }
     },
     "projD/D.cvp", "data", "", {},
     [](const std::string& root) { return writesOfACopy(root, "projD/D.cvp", "data"); },
     "projA/A.cvp", false, "projA/A.cvp", joined({"projA"}, chamberFilesOf("data", "A"))},
    // A project folder copied whole, its texts outside it in "data": the copy
    // of the same name is refused naming the original, whose files and
    // results stay as they were; under another name it converts its own.
    folderCopiedWithItsTextsOutside<false, 0>("FolderCopiedWithItsTextsOutside"),
    folderCopiedWithItsTextsOutside<false, 3>("FolderCopiedWithItsTextsOutsideAndAKillInTheCopy"),
    folderCopiedWithItsTextsOutside<true, 0>("FolderOfARenamedProjectCopiedWithItsTextsOutside"),
    folderCopiedWithItsTextsOutside<true, 5>("FolderOfARenamedProjectCopiedWithItsTextsOutsideAndAKillInTheCopy"),
    // The same copy of the same name given its own copy of the text files:
    // it converts them beside it, and no file of its original goes.
    {"FolderCopiedWithItsTextsOutsideGivenTextsOfItsOwn",
     [](const std::string& root) { layOutFolderCopiedWithItsTextsOutside(root, false); }, "copy/p.cvp", "data", "",
     {}, [](const std::string& root) { return writesOfACopy(root, "copy/p.cvp", "data", false); }, "orig/p.cvp", false,
     "orig/p.cvp", joined({"orig"}, chamberFilesOf("data", "p")), "", "",
     [](const std::string& root) {
         const std::string c = root + "/copy/p.cvp";
         std::vector<std::vector<std::string>> steps;
         for (const char* text : {"links.txt", "flow.txt", "matter.txt"})
             steps.push_back({"cp", root + "/data/" + text, root + "/copy/" + text});
         convertTextsThenRun(steps, c, root + "/copy");
         steps.push_back({"params", "import", root + "/t.ini", "--project", c});
         // Its files are its own now: Create over it replaces them alone.
         steps.push_back({"new", c});
         return steps;
     }},
    // The project file copied beside its original ("t/Copy.cvp" of
    // "t/Town.cvp"): a change of its parameters is refused naming Town; the
    // network conversion then gives it its own parameter file holding the
    // values it had, and Town's parameter file and results stay as they were.
    {"ProjectFileCopiedBesideItsOriginalWhoseParametersChange",
     [](const std::string& root) {
         fs::create_directories(root + "/t");
         copyChamberTexts(root + "/t");
         convertChamberProject(root + "/t/Town.cvp", root + "/t");
         referenceResults(root, "t/Town.cvp");
         fs::copy_file(root + "/t/Town.cvp", root + "/t/Copy.cvp");
         fs::copy_file(root + "/t/Town.par", root + "/town-parameters-before");
         writeTemperatureText(root + "/t.ini", "25");
     },
     "t/Copy.cvp", "t", "", {},
     [](const std::string& root) {
         const std::string c = root + "/t/Copy.cvp";
         return std::vector<std::vector<std::string>>{{"params", "import", root + "/t.ini", "--project", c},
                                                      {"window", c, "--op", "parameters"},
                                                      {"savemods", c}};
     },
     "t/Town.cvp", false, "t/Town.cvp", joined({"t/Town.cvp", "t/Town.par"}, chamberFilesOf("t", "Town")), "", "",
     nullptr,
     [](const std::string& root) {
         const std::string c = root + "/t/Copy.cvp";
         EXPECT_EQ(parameterFileOf(c), root + "/t/Copy.par");
         EXPECT_EQ(readFile(root + "/t/Copy.par"), readFile(root + "/town-parameters-before"))
             << "the copy's own parameter file holds other values than the ones it had";
         const Ended e = runTool({"params", "import", root + "/t.ini", "--project", c});
         EXPECT_EQ(e.code, 0) << e.err;
         EXPECT_NE(readFile(root + "/t/Copy.par"), readFile(root + "/town-parameters-before"));
         EXPECT_EQ(readFile(root + "/t/Town.par"), readFile(root + "/town-parameters-before"));
     }},
    // Create over a copy of the same name that shares its original's texts
    // ("orig" copied whole to "copy", texts in "data"): refused naming the
    // original before anything is written (the copy's record, which still
    // leads to the original, included); a new project of another name works.
    {"CreateOverASameNameCopySharingItsTextsOutside",
     [](const std::string& root) { layOutFolderCopiedWithItsTextsOutside(root, false); }, "copy/p.cvp", "data", "",
     {}, [](const std::string& root) { return std::vector<std::vector<std::string>>{{"new", root + "/copy/p.cvp"}}; },
     "orig/p.cvp", false, "orig/p.cvp", joined({"orig", "copy/p.cvp", "copy/p.par"}, chamberFilesOf("data", "p")),
     "", "",
     [](const std::string& root) {
         const std::string u = root + "/copy/U.cvp";
         std::vector<std::vector<std::string>> steps{{"new", u}};
         convertTextsThenRun(steps, u, root + "/data");
         return steps;
     },
     nullptr, "", nullptr, "Create the new project under another name"},
    // The same-name copy of a renamed project ("orig/T.cvp", its record
    // naming "p_..." files beside the texts in "data") converting another
    // network text: the names its rule gives there are its original's too,
    // so the refusal advises another name, which works.
    {"SameNameCopyOfARenamedProjectConvertingAnotherNetworkText",
     [](const std::string& root) {
         layOutFolderCopiedWithItsTextsOutside(root, true);
         fs::copy_file(root + "/data/links.txt", root + "/data/links2.txt");
     },
     "copy/T.cvp", "data", "", {},
     [](const std::string& root) {
         const std::vector<std::string> convert{"convert", "network", root + "/copy/T.cvp", root + "/data/links2.txt"};
         return std::vector<std::vector<std::string>>{convert, convert};
     },
     "orig/T.cvp", false, "orig/T.cvp", joined({"orig"}, chamberFilesOf("data", "p")), "", "",
     [](const std::string& root) {
         const std::string u = root + "/copy/U.cvp";
         std::vector<std::vector<std::string>> steps{{"mv", root + "/copy/T.cvp", u}};
         convertTextsThenRun(steps, u, root + "/data", "links2.txt");
         return steps;
     },
     nullptr, "", nullptr, "give this project file another name"},
    // A folder copied whole ("orig" to "copy", texts in "data"), then the
    // original's parameters changed: the copy runs on its own copy of the
    // parameter file, which the opening names, and its parameter writes go
    // there and never to the original's.
    {"CopiedFolderAfterAParameterChangeInItsOriginalOnly",
     [](const std::string& root) {
         layOutFolderCopiedWithItsTextsOutside(root, false);
         fs::rename(root + "/reference.tsv", root + "/copy-reference.tsv");
         const Ended changed = runTool({"params", "import", root + "/t.ini", "--project", root + "/orig/p.cvp"});
         ASSERT_EQ(changed.code, 0) << changed.err;
         referenceResults(root, "orig/p.cvp");
         ASSERT_NE(readFile(root + "/reference.tsv"), readFile(root + "/copy-reference.tsv"))
             << "the parameter change changes no result: the test shows nothing";
         writeTemperatureText(root + "/t2.ini", "15");
     },
     "copy/p.cvp", "data", "", {},
     [](const std::string& root) { return writesOfACopy(root, "copy/p.cvp", "data", false); }, "orig/p.cvp", false,
     "orig/p.cvp", joined({"orig"}, chamberFilesOf("data", "p")), "", "",
     [](const std::string&) { return std::vector<std::vector<std::string>>{}; },
     [](const std::string& root) {
         const std::string c = root + "/copy/p.cvp";
         std::string results;
         const Ended ran = runWithResults(c, root, "copy", results);
         EXPECT_EQ(ran.code, 0) << ran.err;
         EXPECT_EQ(results, readFile(root + "/copy-reference.tsv")) << "the copy runs on other parameters than its own";
         EXPECT_NE(ran.err.find("-> " + root + "/copy/p.par"), std::string::npos) << ran.err;
         const std::string before = readFile(root + "/copy/p.par");
         const Ended written = runTool({"params", "import", root + "/t2.ini", "--project", c});
         EXPECT_EQ(written.code, 0) << written.err;
         EXPECT_NE(readFile(root + "/copy/p.par"), before) << "the copy's parameters were not written to its own file";
         EXPECT_EQ(parameterFileOf(c), root + "/orig/p.par") << "the record no longer leads to the original";
         // A copy that cannot be read is repaired in the copy's folder alone.
         corvane::base::writeFileAtomic(root + "/copy/p.par", "cut short");
         const Ended repaired = runTool({"params", "export", "--project", c, root + "/c.ini"});
         EXPECT_EQ(repaired.code, 0) << repaired.err;
         EXPECT_EQ(fs::file_size(root + "/copy/p.par"), sizeof(corvane::model::ParSetRecordT)) << repaired.err;
     }},
};

class Layouts : public ::testing::TestWithParam<SoundLayout> {};

// The files `names` below `root` (a folder: every file below it), by their bytes.
Files filesBelow(const std::string& root, const std::vector<std::string>& names) {
    Files out;
    for (const std::string& name : names) {
        if (!fs::is_directory(root + "/" + name)) {
            if (fs::exists(root + "/" + name)) out[name] = readFile(root + "/" + name);
            continue;
        }
        for (const auto& [rel, entry] : treeOf(root + "/" + name)) out[name + "/" + rel] = entry.bytes;
    }
    return out;
}

// The files of `before` that are no longer there or hold other bytes now.
std::string changedFiles(const Files& before, const Files& now) {
    std::string text;
    for (const auto& [name, bytes] : before) {
        const auto it = now.find(name);
        if (it == now.end() || it->second != bytes) text += "\n  " + name + (it == now.end() ? " (missing)" : "");
    }
    return text;
}

TEST_P(Layouts, TheProjectRunsSavesAndConvertsAgain) {
    const SoundLayout& layout = GetParam();
    TempDir dir;
    layout.layOut(dir.path());
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const std::string project = dir.file(layout.project);
    // A run with its results: the end states and the water hydraulics.
    const auto run = [&](const std::string& projectFile, const std::string& tag) {
        std::string results;
        const Ended e = runWithResults(projectFile, dir.path(), tag, results);
        return std::make_pair(e, results);
    };
    const std::string reference = fs::exists(dir.file("reference.tsv")) ? readFile(dir.file("reference.tsv")) : "";
    const auto entries = [&] {
        std::vector<std::string> names;
        if (*layout.nothingNewIn)
            for (const auto& e : fs::directory_iterator(dir.file(layout.nothingNewIn)))
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> entriesBefore = entries();
    const Files untouched = filesBelow(dir.path(), layout.untouched);
    // The other project is left as it was, and runs to its results.
    const auto originalIntact = [&] {
        EXPECT_EQ(changedFiles(untouched, filesBelow(dir.path(), layout.untouched)), "")
            << "the other project's files changed";
        if (*layout.original) {
            const auto [e, results] = run(dir.file(layout.original), "original");
            EXPECT_EQ(e.code, 0) << e.err;
            EXPECT_EQ(results, reference) << "the other project's results changed";
        }
    };
    if (layout.refused) {
        for (const std::vector<std::string>& command : layout.refused(dir.path())) {
            const Ended e = runTool(command);
            EXPECT_EQ(e.code, 1) << command[0] << "\n" << e.err;
            EXPECT_NE(e.err.find(dir.file(layout.claimant)), std::string::npos) << command[0] << "\n" << e.err;
            if (*layout.refusalSays) {
                EXPECT_NE(e.err.find(layout.refusalSays), std::string::npos) << command[0] << "\n" << e.err;
            }
            // Another project's cache is not taken for one the user loaded.
            EXPECT_EQ(e.err.find("loaded hydraulic calculation"), std::string::npos) << command[0] << "\n" << e.err;
        }
        EXPECT_EQ(filesBelow(dir.path(), layout.untouched), untouched) << "a refused command changed a file";
    }
    if (!layout.runs) {
        // The refusals' advice: the network text converted again first.
        const std::string texts = dir.file(layout.textFolder);
        const std::vector<std::vector<std::string>> advice =
            layout.advice ? layout.advice(dir.path())
                          : std::vector<std::vector<std::string>>{
                                {"convert", "network", project, texts + "/links.txt"},
                                {"convert", "flow", project, texts + "/flow.txt"},
                                {"run", project, "--seed", "1"}};
        for (std::vector<std::string> args : advice) {
            if (args[0] == "mv") {
                fs::rename(args[1], args[2]);
                continue;
            }
            if (args[0] == "cp") {
                fs::copy_file(args[1], args[2]);
                continue;
            }
            if (args[0].rfind("killed:", 0) == 0) {
                const int step = std::stoi(args[0].substr(7));
                args.erase(args.begin());
                killedOnce(args, step);
                continue;
            }
            const Ended e = runTool(args);
            EXPECT_EQ(e.code, 0) << args[0] << " " << args[1] << "\n" << e.err;
        }
        if (layout.afterAdvice) layout.afterAdvice(dir.path());
        originalIntact();
        return;
    }
    if (!layout.othersFiles.empty()) {
        Files others;
        for (const std::string& f : layout.othersFiles) others[f] = readFile(dir.file(f));
        const Ended refused = run(project, "refused").first;
        EXPECT_EQ(refused.code, 1) << refused.err;
        EXPECT_NE(refused.err.find("not one of the project's own files"), std::string::npos) << refused.err;
        for (const auto& [f, bytes] : others) EXPECT_EQ(readFile(dir.file(f)), bytes) << f;
        return;
    }
    std::string sent, sentStartStates;
    if (*layout.sender) {
        const auto [e, results] = run(dir.file(layout.sender), "sender");
        ASSERT_EQ(e.code, 0) << e.err;
        sent = results;
        sentStartStates = readFile(dir.file("sender/data/p_flow.flw"));
        fs::remove_all(dir.file("sender"));
    }
    const auto [ran, results] = run(project, "run");
    ASSERT_EQ(ran.code, 0) << ran.err;
    if (*layout.sender) {
        EXPECT_EQ(results, sent) << "the received project's results differ from the sender's";
        EXPECT_EQ(readFile(dir.file("received/p_flow.flw")), sentStartStates);
    }
    if (!reference.empty()) {
        EXPECT_EQ(results, reference) << "the project's results differ from those before";
    }
    if (*layout.firstRunSays) {
        EXPECT_NE(ran.err.find(layout.firstRunSays), std::string::npos) << ran.err;
    }
    if (*layout.loads) {
        // The pair loaded is used as it is, and stays the project's, as the
        // same pair loaded under another name is.
        EXPECT_NE(ran.err.find("loaded hydraulic calculation " + dir.file(layout.loads) + ".wHy"), std::string::npos)
            << ran.err;
        const auto record = corvane::base::readSingleRecord<corvane::model::ProjectSetupRecordT>(project);
        EXPECT_EQ(record.WaterHydFile.utf8(), dir.file(layout.loads) + ".wHy");
        const std::string other = dir.file("saved under another name");
        for (const char* ext : {".wHy", ".gHy", ".wHy.fingerprint"})
            if (fs::exists(dir.file(layout.loads) + ext)) fs::copy_file(dir.file(layout.loads) + ext, other + ext);
        const Ended loaded = runTool({"hydraulics", "load", project, other});
        ASSERT_EQ(loaded.code, 0) << loaded.err;
        const auto [again, otherResults] = run(project, "other");
        ASSERT_EQ(again.code, 0) << again.err;
        EXPECT_NE(again.err.find("loaded hydraulic calculation " + other + ".wHy"), std::string::npos) << again.err;
        EXPECT_EQ(results, otherResults) << "the loaded pair gives other results than the same pair of another name";
    } else {
        // The project's own cache, whatever its name: no calculation was
        // loaded, and the run equals one that computes the hydraulics afresh.
        EXPECT_EQ(ran.err.find("loaded hydraulic calculation"), std::string::npos) << ran.err;
        const auto record = corvane::base::readSingleRecord<corvane::model::ProjectSetupRecordT>(project);
        fs::remove(record.WaterHydFile.utf8());
        fs::remove(record.GasHydFile.utf8());
        const auto [fresh, freshResults] = run(project, "fresh");
        ASSERT_EQ(fresh.code, 0) << fresh.err;
        EXPECT_EQ(results, freshResults) << "the run differs from one that computes its hydraulics afresh";
    }
    const Ended saved = runTool({"savemods", project});
    EXPECT_EQ(saved.code, 0) << saved.err;
    if (layout.alsoWorks)
        for (const std::vector<std::string>& args : layout.alsoWorks(dir.path())) {
            const Ended e = runTool(args);
            EXPECT_EQ(e.code, 0) << args[0] << " " << args[1] << "\n" << e.err;
        }
    if (*layout.textFolder) {
        const Ended converted =
            runTool({"convert", "flow", project, dir.file(std::string(layout.textFolder) + "/flow.txt")});
        EXPECT_EQ(converted.code, 0) << converted.err;
        const auto [again, unused] = run(project, "again");
        EXPECT_EQ(again.code, 0) << again.err;
        const Ended savedAgain = runTool({"savemods", project});
        EXPECT_EQ(savedAgain.code, 0) << savedAgain.err;
    }
    originalIntact();
    EXPECT_EQ(entries(), entriesBefore) << "files made in " << layout.nothingNewIn;
}

INSTANTIATE_TEST_SUITE_P(Layouts, Layouts, ::testing::ValuesIn(kSoundLayouts),
                         [](const auto& param) { return std::string(param.param.name); });

// A project file copied beside its original ("Copy.cvp" of "Town.cvp")
// whose own parameter file, "Copy.par", a third project file names (one
// renamed since it was made as "Copy"): the network conversion, which would
// give the copy that parameter file, is refused naming the third, and no
// file changes. Under another name the copy converts.
TEST(CopiedProjectFile, ItsNetworkConversionIsRefusedWhereItsOwnParameterFileIsAnothers) {
    TempDir dir;
    fs::create_directories(dir.file("t"));
    copyChamberTexts(dir.file("t"));
    convertChamberProject(dir.file("t/Town.cvp"), dir.file("t"));
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    fs::copy_file(dir.file("t/Town.cvp"), dir.file("t/Copy.cvp"));
    auto renamed = corvane::base::readSingleRecord<corvane::model::ProjectSetupRecordT>(dir.file("t/Town.cvp"));
    renamed.ParFileName.assignUtf8(dir.file("t/Copy.par"));
    corvane::base::writeSingleRecord(dir.file("t/R.cvp"), renamed);
    fs::copy_file(dir.file("t/Town.par"), dir.file("t/Copy.par"));
    const Files before = filesBelow(dir.path(), {"t"});
    const Ended e = runTool({"convert", "network", dir.file("t/Copy.cvp"), dir.file("t/links.txt")});
    EXPECT_EQ(e.code, 1) << e.err;
    EXPECT_NE(e.err.find(dir.file("t/R.cvp")), std::string::npos) << e.err;
    EXPECT_EQ(changedFiles(before, filesBelow(dir.path(), {"t"})), "");
    fs::rename(dir.file("t/Copy.cvp"), dir.file("t/Other.cvp"));
    const Ended again = runTool({"convert", "network", dir.file("t/Other.cvp"), dir.file("t/links.txt")});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(parameterFileOf(dir.file("t/Other.cvp")), dir.file("t/Other.par"));
    EXPECT_EQ(readFile(dir.file("t/Copy.par")), before.at("t/Copy.par"));
    EXPECT_EQ(readFile(dir.file("t/Town.par")), before.at("t/Town.par"));
}

// The folder of a renamed project (its record naming the files of the name
// it had) copied right after a command on it was killed at any of its
// steps: the copy recovers and runs on its own files to the results of
// before, and the original is left exactly as the crash left it, and runs
// to them too. The commands write what the files held.
TEST(RenamedFolderCopiedAfterACrash, TheCopyRunsOnItsOwnFilesAndTheOriginalIsLeftAsItWas) {
    struct Folder {
        TempDir dir;
        Tree base;
        std::string reference;
    };
    std::vector<std::unique_ptr<Folder>> folders;
    for (unsigned t = 0; t < sweepThreads(); ++t) folders.push_back(std::make_unique<Folder>());
    onThreads(static_cast<unsigned>(folders.size()), [&](unsigned t) {
        Folder& f = *folders[t];
        layOutRenamedOriginal(f.dir.path());
        f.base = treeOf(f.dir.file("orig"));
        f.reference = readFile(f.dir.file("reference.tsv"));
    });
    ASSERT_FALSE(failedSoFar());
    for (const char* name : {"savemods", "parameters"}) {
        SCOPED_TRACE(name);
        std::atomic<int> copies{0};
        const int killAt = sweepSteps(static_cast<unsigned>(folders.size()), 500, [&](unsigned t, int step) {
            Folder& f = *folders[t];
            SCOPED_TRACE("killed at step " + std::to_string(step));
            const std::string orig = f.dir.file("orig"), copy = f.dir.file("copy");
            fs::remove_all(copy);
            restoreTree(orig, f.base);
            const std::vector<std::string> command =
                std::string(name) == "savemods"
                    ? std::vector<std::string>{"savemods", orig + "/T.cvp"}
                    : std::vector<std::string>{"window", orig + "/T.cvp", "--op", "parameters"};
            if (!runTool(command, {{"CORVANE_TEST_KILL_AT_STEP", std::to_string(step)}}).killed) return false;
            fs::copy(orig, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
            const Tree crashed = treeOf(orig);
            std::string results;
            const Ended ran = runWithResults(copy + "/T.cvp", f.dir.path(), "copy", results);
            EXPECT_EQ(ran.code, 0) << ran.err;
            EXPECT_EQ(results, f.reference) << "the copy's results differ from the original's";
            EXPECT_EQ(leftovers(copy), std::vector<std::string>{}) << ran.err;
            const Tree untouched = treeOf(orig);
            EXPECT_TRUE(untouched.size() == crashed.size() &&
                        std::equal(untouched.begin(), untouched.end(), crashed.begin(),
                                   [](const auto& a, const auto& b) {
                                       return a.first == b.first && a.second.bytes == b.second.bytes;
                                   }))
                << "the copy's commands changed the original";
            const Ended original = runWithResults(orig + "/T.cvp", f.dir.path(), "orig", results);
            EXPECT_EQ(original.code, 0) << original.err;
            EXPECT_EQ(results, f.reference) << "the original's results changed";
            ++copies;
            return true;
        });
        EXPECT_GT(killAt, 0);
        EXPECT_LT(killAt, 500);
        std::cout << "[ counts   ] " << name << ": " << copies << " kill points copied\n";
    }
}

// The folder of a renamed project whose texts lie outside it ("orig/T.cvp",
// its record naming "orig/p.par" and "p_..." files beside the texts in
// "data") copied right after a command on it was killed at any of its
// steps: the copy opens (what lies in its folder is finished or undone, what
// lies outside is left to the original), the original and the texts' folder
// stay exactly as the crash left them, and the original then recovers and
// runs.
TEST(RenamedFolderWithItsTextsOutsideCopiedAfterACrash, TheCopyOpensAndTheOriginalIsLeftAsItWas) {
    struct Folder {
        TempDir dir;
        Tree orig, data;
    };
    std::vector<std::unique_ptr<Folder>> folders;
    for (unsigned t = 0; t < sweepThreads(); ++t) folders.push_back(std::make_unique<Folder>());
    onThreads(static_cast<unsigned>(folders.size()), [&](unsigned t) {
        Folder& f = *folders[t];
        const std::string root = f.dir.path();
        fs::create_directories(root + "/orig");
        fs::create_directories(root + "/data");
        copyChamberTexts(root + "/data");
        convertChamberProject(root + "/orig/p.cvp", root + "/data");
        renameOnlyTheProjectFile(root + "/orig/p.cvp", root + "/orig/T.cvp");
        replaceIn(root + "/data/flow.txt", "N1\t2", "N1\t3");
        writeTemperatureText(root + "/t.ini", "25");
        f.orig = treeOf(root + "/orig");
        f.data = treeOf(root + "/data");
    });
    ASSERT_FALSE(failedSoFar());
    const auto same = [](const Tree& a, const Tree& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
                   return x.first == y.first && x.second.bytes == y.second.bytes;
               });
    };
    for (const char* name : {"convert flow", "params import"}) {
        SCOPED_TRACE(name);
        std::atomic<int> copies{0};
        const int killAt = sweepSteps(static_cast<unsigned>(folders.size()), 500, [&](unsigned t, int step) {
            Folder& f = *folders[t];
            SCOPED_TRACE("killed at step " + std::to_string(step));
            const std::string root = f.dir.path(), orig = root + "/orig", copy = root + "/copy";
            fs::remove_all(copy);
            restoreTree(orig, f.orig);
            restoreTree(root + "/data", f.data);
            const std::vector<std::string> command =
                std::string(name) == "convert flow"
                    ? std::vector<std::string>{"convert", "flow", orig + "/T.cvp", root + "/data/flow.txt"}
                    : std::vector<std::string>{"params", "import", root + "/t.ini", "--project", orig + "/T.cvp"};
            if (!runTool(command, {{"CORVANE_TEST_KILL_AT_STEP", std::to_string(step)}}).killed) return false;
            fs::copy(orig, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
            const Tree crashedOrig = treeOf(orig), crashedData = treeOf(root + "/data");
            const Ended opened = runTool({"params", "export", "--project", copy + "/T.cvp", root + "/copy.ini"});
            EXPECT_EQ(opened.code, 0) << "the copy does not open:\n" << opened.err;
            EXPECT_EQ(leftovers(copy), std::vector<std::string>{}) << opened.err;
            EXPECT_TRUE(same(treeOf(orig), crashedOrig) && same(treeOf(root + "/data"), crashedData))
                << "opening the copy changed the original's files";
            const Ended next = runTool({"params", "export", "--project", orig + "/T.cvp", root + "/orig.ini"});
            EXPECT_EQ(next.code, 0) << next.err;
            const Ended ran = runTool({"run", orig + "/T.cvp", "--seed", "1"});
            EXPECT_EQ(ran.code, 0) << "the original does not run:\n" << ran.err;
            ++copies;
            return true;
        });
        EXPECT_GT(killAt, 0);
        EXPECT_LT(killAt, 500);
        std::cout << "[ counts   ] " << name << ": " << copies << " kill points copied\n";
    }
}

// A commit journal spoiled by hand (its end line cut) after a flow
// conversion was killed part-way through its commit: the project is not
// opened, and the message's advice (delete the journal, then convert every
// input text again) leaves a project that runs to the results of its texts
// converted afresh, not to a mix of the two conversions.
TEST(SpoiledJournal, TheAdviceLeadsToTheTextsConvertedAfresh) {
    TempDir dir;
    const std::string proj = dir.file("proj"), project = proj + "/p.cvp";
    fs::create_directories(proj);
    copyChamberTexts(proj);
    convertChamberProject(project, proj);
    ASSERT_FALSE(HasFatalFailure());
    replaceIn(proj + "/flow.txt", "N1\t2", "N1\t3");
    replaceIn(proj + "/matter.txt", "cod\tg/m3\t500", "cod\tg/m3\t600");
    // The same texts converted afresh into a project of their own.
    const std::string fresh = dir.file("fresh");
    fs::create_directories(fresh);
    for (const char* name : {"links.txt", "flow.txt", "matter.txt"}) fs::copy_file(proj + "/" + name, fresh + "/" + name);
    convertChamberProject(fresh + "/p.cvp", fresh);
    ASSERT_FALSE(HasFatalFailure());
    std::string freshResults;
    ASSERT_EQ(runWithResults(fresh + "/p.cvp", dir.path(), "fresh", freshResults).code, 0);

    // A kill after the first files of the commit are in place, before the project file.
    const Tree base = treeOf(proj);
    const Files before = visibleFiles(proj);
    const std::string journal = proj + "/.cvjournal-p.cvp";
    int step = 1;
    for (; step < 500; ++step) {
        restoreTree(proj, base);
        const Ended killed = runTool({"convert", "flow", project, proj + "/flow.txt"},
                                     {{"CORVANE_TEST_KILL_AT_STEP", std::to_string(step)}});
        ASSERT_TRUE(killed.killed) << "no step leaves part of the commit done:\n" << killed.err;
        const Files now = visibleFiles(proj);
        if (fs::exists(journal) && now != before && now.at("p.cvp") == before.at("p.cvp")) break;
    }
    std::string text = readFile(journal);
    const std::size_t end = text.rfind("\nend\t");
    ASSERT_NE(end, std::string::npos) << text;
    text.erase(end + 1);
    corvane::base::writeFileAtomic(journal, text);

    const Ended refused = runTool({"params", "export", "--project", project, dir.file("p.ini")});
    EXPECT_EQ(refused.code, 1) << refused.err;
    EXPECT_NE(refused.err.find("Delete the journal"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("\"Reload all data files\""), std::string::npos) << refused.err;
    fs::remove(journal);
    const Ended reloaded = runTool({"reload", project});
    EXPECT_EQ(reloaded.code, 0) << reloaded.err;
    std::string results;
    const Ended ran = runWithResults(project, dir.path(), "reloaded", results);
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(results, freshResults) << "killed at step " << step << ": the advice leaves a mix";
}

// Create over a project file with a backup copy of it beside it ("p (copy).cvp",
// the same record): the converted files the backup names are left to it,
// byte for byte, and it still opens.
TEST(CreateBesideABackup, TheFilesTheBackupNamesAreLeftToIt) {
    TempDir dir;
    fs::create_directories(dir.file("a"));
    copyChamberTexts(dir.file("a"));
    convertChamberProject(dir.file("a/p.cvp"), dir.file("a"));
    ASSERT_FALSE(HasFatalFailure());
    fs::copy_file(dir.file("a/p.cvp"), dir.file("a/p (copy).cvp"));
    const Files converted = filesBelow(dir.path(), chamberFilesOf("a", "p"));
    ASSERT_EQ(converted.size(), chamberFilesOf("a", "p").size());
    const Ended created = runTool({"new", dir.file("a/p.cvp")});
    EXPECT_EQ(created.code, 0) << created.err;
    EXPECT_EQ(parameterFileOf(dir.file("a/p.cvp")), dir.file("a/p.par"));
    EXPECT_EQ(changedFiles(converted, filesBelow(dir.path(), chamberFilesOf("a", "p"))), "")
        << "Create deleted files the backup names";
    const Ended opened = runTool({"params", "export", "--project", dir.file("a/p (copy).cvp"), dir.file("b.ini")});
    EXPECT_EQ(opened.code, 0) << opened.err;
}

// ---- Two writers at once -------------------------------------------------------

struct Writer {
    pid_t pid = -1;
    int told = -1; // readable when the writer waits before its first change
    int go = -1;   // written or closed to let it go on
    std::string errFile;
};

// Starts cvtool so that it stops before its first change to the disk and says so.
Writer startWriter(const std::vector<std::string>& args, const std::string& errFile) {
    // Not inherited by the other writer: only this one holds its ends.
    int told[2], go[2];
    EXPECT_EQ(::pipe2(told, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(go, O_CLOEXEC), 0);
    std::vector<std::string> argv{CORVANE_CVTOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs;
    for (auto& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    // The environment is made before the fork: the child only redirects and
    // executes, so that writers can be started from several threads.
    std::vector<std::string> environment;
    for (char** v = environ; *v; ++v)
        if (std::string(*v).rfind("CORVANE_TEST_PAUSE_FDS=", 0) != 0) environment.emplace_back(*v);
    environment.push_back("CORVANE_TEST_PAUSE_FDS=" + std::to_string(told[1]) + "," + std::to_string(go[0]));
    std::vector<char*> cenv;
    for (auto& entry : environment) cenv.push_back(entry.data());
    cenv.push_back(nullptr);
    Writer w;
    w.errFile = errFile;
    w.pid = ::fork();
    if (w.pid == 0) {
        ::close(told[0]);
        ::close(go[1]);
        ::fcntl(told[1], F_SETFD, 0);
        ::fcntl(go[0], F_SETFD, 0);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, 1);
        ::dup2(err, 2);
        ::execve(cargs[0], cargs.data(), cenv.data());
        ::_exit(127);
    }
    ::close(told[1]);
    ::close(go[0]);
    w.told = told[0];
    w.go = go[1];
    return w;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TwoWriters, OneWritesTheOtherIsRefusedAtOnceAndTheProjectRuns) {
    TempDir dir;
    const std::string proj = dir.file("proj"), project = proj + "/p.cvp";
    fs::create_directories(proj);
    for (const char* f : {"links.txt", "flow.txt", "matter.txt"})
        fs::copy_file(std::string(CORVANE_FIXTURES) + "/runs/chamber/" + f, proj + "/" + f);
    for (const auto& args : std::vector<std::vector<std::string>>{{"new", project},
                                                                   {"convert", "network", project, proj + "/links.txt"},
                                                                   {"convert", "flow", project, proj + "/flow.txt"},
                                                                   {"convert", "matter", project, proj + "/matter.txt"}})
        ASSERT_EQ(runTool(args).code, 0) << args[0];
    const Tree base = treeOf(proj);
    const std::vector<std::vector<std::string>> writers{
        {"run", project, "--seed", "1"},
        {"convert", "flow", project, proj + "/flow.txt"},
        {"convert", "matter", project, proj + "/matter.txt"},
        {"convert", "network", project, proj + "/links.txt"},
        {"reload", project},
        {"savemods", project},
        // The window's writers, which take the lock only while they write.
        {"window", project, "--op", "run"},
        {"window", project, "--op", "close-builder"},
        {"window", project, "--op", "parameters"},
    };
    int firstWon = 0;
    const int rounds = 27;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        restoreTree(proj, base);
        const auto& a = writers[static_cast<std::size_t>(round) % writers.size()];
        const auto& b = writers[static_cast<std::size_t>(round * 7 + 1) % writers.size()];
        Writer w[2] = {startWriter(a, dir.file("a.err")), startWriter(b, dir.file("b.err"))};
        // Wait until one stops before its first change and the other has ended.
        int winner = -1, loser = -1;
        bool ended[2] = {false, false};
        while (winner < 0 || loser < 0) {
            pollfd fds[2] = {{w[0].told, POLLIN, 0}, {w[1].told, POLLIN, 0}};
            ASSERT_GT(::poll(fds, 2, 120000), 0) << "neither writer went on within two minutes";
            for (int i = 0; i < 2; ++i) {
                if (ended[i] || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
                char byte;
                if (::read(w[i].told, &byte, 1) == 1) {
                    ASSERT_LT(winner, 0) << "both writers went on at once";
                    winner = i;
                } else {
                    ended[i] = true;
                    loser = i;
                }
                if (winner == i) ended[i] = true; // it waits now
            }
        }
        ASSERT_NE(winner, loser);
        const int refusedCode = waitFor(w[loser].pid);
        const std::string refused = readFile(w[loser].errFile);
        EXPECT_EQ(refusedCode, 1) << refused;
        EXPECT_NE(refused.find(project), std::string::npos) << refused;
        EXPECT_NE(refused.find("in use by cvtool " + (winner == 0 ? a : b)[0]), std::string::npos) << refused;
        ::close(w[winner].go);
        EXPECT_EQ(waitFor(w[winner].pid), 0) << readFile(w[winner].errFile);
        for (const Writer& x : w) ::close(x.told);
        ::close(w[loser].go);
        firstWon += winner == 0;
        EXPECT_EQ(leftovers(proj), std::vector<std::string>{});
        // A new network needs its flow converted again before it runs.
        if ((winner == 0 ? a : b)[1] == "network") {
            EXPECT_EQ(runTool({"convert", "flow", project, proj + "/flow.txt"}).code, 0);
        }
        const Ended ran = runTool({"run", project, "--seed", "1"});
        EXPECT_EQ(ran.code, 0) << "the project does not run:\n" << ran.err;
        if (HasFailure()) return;
    }
    std::cout << "[ counts   ] " << rounds << " rounds: the first started won " << firstWon << ", the second "
              << rounds - firstWon << "\n";
}

// ---- The window's reading and its writing apart ------------------------------------

// The window reads a project and writes it later, holding the lock only while
// it writes. Another program changes the project in between: the window's
// writer writes nothing, says so and reads the project again; the project is
// the other program's and runs, and a run's cache is the cache of the network
// on disk. With nothing in between, the window writes as before.
TEST(StaleWindow, AWindowWriterNeverWritesOverAnotherProgramsChange) {
    // The rounds run side by side, each thread on a project of its own.
    struct Folder {
        TempDir dir;
        std::string proj = dir.file("proj"), project = proj + "/p.cvp";
        Tree base;
    };
    std::vector<std::unique_ptr<Folder>> folders;
    for (unsigned t = 0; t < sweepThreads(); ++t) folders.push_back(std::make_unique<Folder>());
    onThreads(static_cast<unsigned>(folders.size()), [&](unsigned t) {
        Folder& f = *folders[t];
        fs::create_directories(f.proj);
        for (const char* name : {"links.txt", "flow.txt", "matter.txt"})
            fs::copy_file(std::string(CORVANE_FIXTURES) + "/runs/chamber/" + name, f.proj + "/" + name);
        fs::copy_file(std::string(CORVANE_FIXTURES) + "/params/changed.ini", f.proj + "/changed.ini");
        for (const auto& args : std::vector<std::vector<std::string>>{{"new", f.project},
                                                                       {"convert", "network", f.project, f.proj + "/links.txt"},
                                                                       {"convert", "flow", f.project, f.proj + "/flow.txt"},
                                                                       {"convert", "matter", f.project, f.proj + "/matter.txt"}})
            ASSERT_EQ(runTool(args).code, 0) << args[0];
        f.base = treeOf(f.proj);
    });
    ASSERT_FALSE(failedSoFar());
    const auto windowOps = [](const Folder& f) {
        return std::vector<std::string>{"close-builder", "load", "run", "parameters", "ini-load " + f.proj + "/changed.ini",
                                        "dose-cal"};
    };
    const auto others = [](const Folder& f) {
        return std::vector<std::vector<std::string>>{
            {},
            {"convert", "flow", f.project, f.proj + "/flow.txt"},
            {"convert", "matter", f.project, f.proj + "/matter.txt"},
            {"edit", f.project, "--op", "move-node N2 60 4", "--op", "save"},
            {"params", "import", f.proj + "/changed.ini", "--project", f.project},
            {"reload", f.project},
        };
    };
    const std::size_t nOps = windowOps(*folders[0]).size(), nOthers = others(*folders[0]).size();
    std::atomic<int> rounds{0}, refused{0}, written{0};
    sweepItems(static_cast<unsigned>(folders.size()), static_cast<int>(nOps * nOthers), [&](unsigned t, int round) {
        const Folder& f = *folders[t];
        const std::string& proj = f.proj;
        const std::string& project = f.project;
        const std::string op = windowOps(f)[static_cast<std::size_t>(round) / nOthers];
        const std::vector<std::string> other = others(f)[static_cast<std::size_t>(round) % nOthers];
        SCOPED_TRACE(op + " after " + (other.empty() ? std::string("nothing") : other[0] + " " + other[1]));
        restoreTree(proj, f.base);
        Writer w = startWriter({"window", project, "--pause", "--op", op}, f.dir.file("w.err"));
        pollfd fd{w.told, POLLIN, 0};
        ASSERT_GT(::poll(&fd, 1, 120000), 0) << "the window did not open the project within two minutes";
        char byte = 0;
        ASSERT_EQ(::read(w.told, &byte, 1), 1) << readFile(w.errFile);
        if (!other.empty()) {
            const Ended changed = runTool(other);
            ASSERT_EQ(changed.code, 0) << "the window holds the project while it only reads it:\n" << changed.err;
        }
        const Tree changedTree = treeOf(proj);
        ::close(w.go);
        const int code = waitFor(w.pid);
        ::close(w.told);
        const std::string err = readFile(w.errFile);
        ++rounds;
        if (other.empty()) {
            EXPECT_EQ(code, 0) << err;
            ++written;
        } else {
            EXPECT_EQ(code, 1) << err;
            EXPECT_NE(err.find("was changed by another program after this window read it"), std::string::npos) << err;
            Tree now = treeOf(proj);
            EXPECT_TRUE(now.size() == changedTree.size() &&
                        std::equal(now.begin(), now.end(), changedTree.begin(), [](const auto& a, const auto& b) {
                            return a.first == b.first && a.second.bytes == b.second.bytes;
                        }))
                << "the window wrote over the change";
            refused += code == 1;
        }
        EXPECT_EQ(leftovers(proj), std::vector<std::string>{});
        // The project runs, and its cache is the one of its own network:
        // a run that reuses it gives what a run without it gives.
        const Ended cached = runTool({"run", project, "--seed", "1", "--dump", "water", f.dir.file("cached.tsv")});
        EXPECT_EQ(cached.code, 0) << "the project does not run:\n" << cached.err;
        if (op == "run") {
            corvane::model::ProjectSetupRecordT r{};
            std::memcpy(static_cast<void*>(&r), readFile(project).data(), sizeof r);
            fs::remove(r.WaterHydFile.utf8());
            fs::remove(r.GasHydFile.utf8());
            const Ended fresh = runTool({"run", project, "--seed", "1", "--dump", "water", f.dir.file("fresh.tsv")});
            EXPECT_EQ(fresh.code, 0) << fresh.err;
            EXPECT_EQ(readFile(f.dir.file("cached.tsv")), readFile(f.dir.file("fresh.tsv")))
                << "a cache of another network is used";
        }
    });
    std::cout << "[ counts   ] " << rounds << " rounds: " << refused << " writes refused after a change, " << written
              << " written without one\n";
}

} // namespace
