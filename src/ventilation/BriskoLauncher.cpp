/*
 * Starts Brisko runs and tracks their output files. Each start goes through startOne, which checks
 * the program and the input file, stamps a RegisterSession, and appends one entry to every
 * parallel vector of the pending list. It then either launches that entry at once or queues its
 * index when the running count would pass the limit. Each command gathers its stamps in one
 * session and writes them into the run register once, also when an exception escapes. Timer1Timer
 * polls every unreceived output path, records settled files as received in the register, and lets
 * queued starts go on.
 */
#include "ventilation/BriskoLauncher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <unordered_map>

#include "base/DateTime.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/ThreadBudget.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "model/SortedNameList.h"
#include "ventilation/BriskoNames.h"
#include "ventilation/RunRegister.h"

namespace corvane::ventilation {

namespace fs = std::filesystem;

// Shared by every command and tick; its vectors grow together, one entry per start, and index i
// means the same run in each of them.
BriskoPendingRuns BriskoPending;

namespace {

// Joins with the platform separator, so an empty folder yields the bare name.
std::string joined(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }

std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// Lower-cases ASCII letters only; other bytes, including multi-byte UTF-8, stay as they are.
std::string lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Double fork: the first child exits right away and is reaped here, and the grandchild runs the
// program. A pipe opened with O_CLOEXEC carries an exec or chdir failure back: it closes with no
// data when exec succeeds.
class ProcessLauncher final : public BriskoLauncher {
public:
    bool start(const BriskoLaunch& launch, int& error) override {
        error = 0;
        // Everything the child needs is made before the fork.
        std::vector<std::string> words;
        words.push_back(launch.program);
        words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
        std::vector<char*> argv;
        // argv points into `words`, which outlives the fork, so the child calls no allocator; it
        // only runs setsid, fork, open, dup2, chdir, execv, write and _exit.
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const char* dir = launch.workingDir.empty() ? nullptr : launch.workingDir.c_str();
        const char* program = launch.program.c_str();
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0) {
            error = errno;
            return false;
        }
        const pid_t child = ::fork();
        if (child < 0) {
            error = errno;
            ::close(report[0]);
            ::close(report[1]);
            return false;
        }
        if (child == 0) {
            // The first child makes the process that runs Brisko and leaves at
            // once, so that Brisko belongs to nobody of this program.
            ::setsid();
            const pid_t grandchild = ::fork();
            // The first child exits 1 when the second fork fails; the parent then returns false
            // with error 0, since nothing is written to the pipe.
            if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
            // Standard input, output and error of the program go to /dev/null; when the open
            // fails, they stay inherited.
            const int devNull = ::open("/dev/null", O_RDWR);
            if (devNull >= 0) {
                ::dup2(devNull, 0);
                ::dup2(devNull, 1);
                ::dup2(devNull, 2);
            }
            int failure = 0;
            // A failed chdir is reported the same way as a failed exec: errno goes through the
            // pipe and the program is not run.
            if (dir != nullptr && ::chdir(dir) != 0) failure = errno;
            if (failure == 0) {
                ::execv(program, argv.data());
                failure = errno;
            }
            [[maybe_unused]] const ssize_t n = ::write(report[1], &failure, sizeof failure);
            ::_exit(127);
        }
        ::close(report[1]);
        int status = 0;
        // Reaps only the short-lived first child; EINTR is retried so the status is not lost.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // The pipe closes without a word when exec succeeded.
        int failure = 0;
        ssize_t n = 0;
        do {
            // Once the first child is gone, only the grandchild holds the write end: read returns
            // 0 on a successful exec, or a full int holding errno.
            n = ::read(report[0], &failure, sizeof failure);
        } while (n < 0 && errno == EINTR);
        ::close(report[0]);
        if (n == static_cast<ssize_t>(sizeof failure)) {
            error = failure;
            return false;
        }
        // Reached when exec succeeded: only a failed second fork (exit code 1) still makes the
        // start fail.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
        return true;
    }
};

std::size_t runningCount(const BriskoPendingRuns& p) {
    // Runs that are neither received nor queued. Example: 10 starts, 6 received, 1 queued gives 3
    // running.
    return p.BriskoPendingCount() - p.received - p.queued.size();
}

std::size_t limitOf(const BriskoStartContext& ctx) {
    // A maxRunning of 0 means one run per machine core, and never fewer than 1.
    return ctx.maxRunning > 0 ? ctx.maxRunning : std::max<std::size_t>(base::machineCores(), 1);
}

std::string timeOf(const BriskoStartContext& ctx) { return ctx.timeText ? ctx.timeText() : std::string(); }

// Creates the process of pending entry i; its message on failure.
void launch(std::size_t i, BriskoPendingRuns& pending, const BriskoStartContext& ctx, BriskoRunReport& report) {
    const BriskoLaunch& l = pending.launches[i];
    int error = 0;
    if (!ctx.launcher->start(l, error)) {
        if (ctx.sink != nullptr) {
            if (ctx.bash)
                ctx.sink->inform("Error: " + std::to_string(error) +
                                 " ... this means that you have not enabled the Windows Subsystem for Linux");
            else
                ctx.sink->inform(kLocalStartFailedMessage);
        }
        return;
    }
    report.memoLines.push_back(fileNameOf(pending.BriskoPendingInput[i]) + " was sent to Brisko at " + timeOf(ctx) +
                               " with the comand string " + l.commandText);
}

void startQueued(BriskoPendingRuns& pending, const BriskoStartContext& ctx, BriskoRunReport& report) {
    const std::size_t limit = limitOf(ctx);
    std::size_t taken = 0;
    while (taken < pending.queued.size() && runningCount(pending) + taken < limit) ++taken;
    const std::vector<std::size_t> now(pending.queued.begin(), pending.queued.begin() + static_cast<std::ptrdiff_t>(taken));
    // Removed from the queue before launching, so a failed launch is not retried on later ticks.
    pending.queued.erase(pending.queued.begin(), pending.queued.begin() + static_cast<std::ptrdiff_t>(taken));
    for (const std::size_t i : now) launch(i, pending, ctx, report);
}

enum class StartOutcome { Started, NoProgram, NoInput };

// The run register of the current root folder during one command: the
// starts are stamped here and put into the register in one locked
// read-change-write at the end, so that a command of many starts does not
// rewrite it for each and another program instance's records are kept.
class RegisterSession {
public:
    RegisterSession() : m_path(runRegisterPath(model::ProjectSetupRecord.BKRootDir.utf8())) {}
    RegisterSession(const RegisterSession&) = delete;
    RegisterSession& operator=(const RegisterSession&) = delete;

    // Input `BKin` started at `sent`.
    void stamp(const std::string& BKin, std::int32_t sent) { m_stamps.emplace_back(BKin, sent); }
    // Each stamp into the last record naming its input, else a new one.
    void flush() {
        if (m_stamps.empty()) return;
        // `last` keys each record by its case-folded SentName; a later record overwrites an
        // earlier one, so each stamp lands on the last record with that name.
        updateRunRegister(m_path, [this](RunRegister& reg) {
            std::unordered_map<std::string, std::size_t> last;
            for (std::size_t k = 0; k < reg.size(); ++k)
                last[model::SortedNameList::foldCase(reg[k].SentName.view())] = k;
            for (const auto& [BKin, sent] : m_stamps) {
                base::ShortStr<255> name;
                name.assignUtf8(BKin);
                const std::string key = model::SortedNameList::foldCase(name.view());
                auto it = last.find(key);
                if (it == last.end()) {
                    // A new record names its input, so that the arrival and the
                    // register's clean-up find it.
                    reg.emplace_back();
                    reg.back().SentName = name;
                    reg.back().Scale = 1;
                    // Registers the new record so that a second stamp of the same input in this
                    // command updates it instead of adding another.
                    it = last.emplace(key, reg.size() - 1).first;
                }
                reg[it->second].SentTime = sent;
            }
            return true;
        });
        m_stamps.clear();
    }

private:
    std::string m_path;
    std::vector<std::pair<std::string, std::int32_t>> m_stamps;
};

// Runs the starts of a command, then writes the register once (also when a
// start fails with an exception: the stamps made so far stay).
template <class Starts>
void startEach(RegisterSession& session, Starts starts) {
    // The flush runs whether starts() returns or throws; the exception is rethrown afterwards.
    try {
        starts();
    } catch (...) {
        session.flush();
        throw;
    }
    session.flush();
}

StartOutcome startOne(const std::string& BKin, BriskoPendingRuns& pending, const BriskoStartContext& ctx,
                      BriskoRunReport& report, RegisterSession& session) {
    const auto& r = model::ProjectSetupRecord;
    const std::string root = r.BKRootDir.utf8();
    // The script is looked up again on every start, so a program removed between starts is
    // noticed.
    const std::string script = briskoProgramName(ctx.bash, root, r.BKLocalDir.utf8());
    if (script.empty()) {
        if (ctx.sink != nullptr) ctx.sink->inform(ctx.bash ? kNoBashScriptMessage : kNoLocalProgramMessage);
        return StartOutcome::NoProgram;
    }
    if (!base::fileExists(BKin)) {
        // The message names the record's input file name, not the full BKin path that was checked.
        if (ctx.sink != nullptr) ctx.sink->inform("The Brisko input file " + r.BKInputFileName.utf8() + " does not exist");
        return StartOutcome::NoInput;
    }
    const std::int64_t sentNs = ctx.clock ? ctx.clock() : nowNs();
    const std::int32_t sent = dosOfNs(sentNs);
    // Stamped only after both checks pass, so a refused start leaves the register alone.
    session.stamp(BKin, sent);

    BriskoCommandInput in = currentBriskoCommandInput(ctx.bash, ctx.log, ctx.sep);
    // Replaces the bash-mode script that currentBriskoCommandInput fills in, so local mode gets
    // "brisko.exe".
    in.script = script;
    pending.BriskoPendingInput.push_back(joined(r.BKInputDir.utf8(), r.BKInputFileName.utf8()));
    pending.BriskoPendingOutput.push_back(joined(r.BKOutputDir.utf8(), r.BKOutputFileName.utf8()));
    pending.BriskoPendingSentTime.push_back(sent);
    // FileAge starts as the sent time and becomes the output's DOS age when the output arrives.
    pending.BriskoPendingFileAge.push_back(sent);
    pending.BriskoPendingReceived.push_back(false);
    // The output path's stamp before the run; Timer1Timer counts the output only once it differs
    // from this stamp.
    pending.startStamp.push_back(ctx.stat ? ctx.stat(pending.BriskoPendingOutput.back()) : FileStamp{});
    pending.lastSeen.emplace_back();
    pending.launches.push_back(briskoLaunch(in));
    report.timerOn = true;
    const std::size_t i = pending.BriskoPendingCount() - 1;
    // The new entry is already counted as running here. Example: limit 2 with 1 other running
    // gives 2 ≤ 2, so it launches; with 2 others running, 3 > 2 and it is queued.
    if (runningCount(pending) <= limitOf(ctx)) launch(i, pending, ctx, report);
    else pending.queued.push_back(i);
    return StartOutcome::Started;
}

} // namespace

std::unique_ptr<BriskoLauncher> makeProcessLauncher() { return std::make_unique<ProcessLauncher>(); }

BriskoLaunch briskoLaunch(const BriskoCommandInput& in) {
    BriskoLaunch out;
    const auto g = [&](double x) { return base::formatGeneral(x, in.sep); };
    std::string text;
    if (in.bash) {
        out.program = "/bin/bash";
        // Bash mode: the script's full path is the first argument to /bin/bash, and the file names
        // get a leading backslash with no folder.
        out.arguments.push_back(joined(in.rootDir, in.script));
        out.arguments.insert(out.arguments.end(), {"--inputfile", "\\" + in.inputFileName, "--outputfile",
                                                   "\\" + in.outputFileName});
        out.workingDir = in.rootDir;
        text = "\"C:\\Windows\\Sysnative\\bash.exe\" " + in.script + " --inputfile \\" + in.inputFileName +
               " --outputfile \\" + in.outputFileName;
    } else {
        out.program = joined(in.localDir, "brisko.exe");
        const std::string input = joined(in.inputDir, in.inputFileName), output = joined(in.outputDir, in.outputFileName);
        out.arguments.insert(out.arguments.end(), {"--inputfile", input, "--outputfile", output});
        text = out.program + " --inputfile " + input + " --outputfile " + output;
    }
    // The six air conditions follow in this fixed order in both the arguments and the text, each
    // formatted with the caller's decimal separator.
    const std::pair<const char*, double> air[] = {{"--patm", in.patm},   {"--pventb", in.pventb}, {"--tatm", in.tatm},
                                                  {"--rhatm", in.rhatm}, {"--t", in.tsewer},      {"--rh", in.rhsewer}};
    for (const auto& [option, value] : air) {
        out.arguments.push_back(option);
        out.arguments.push_back(g(value));
        text += std::string(" ") + option + " " + g(value);
    }
    if (in.log) {
        // Example: an input "net_3.txt" gives the two arguments ">" and "LogFile_net_3.log".
        const std::string log = "LogFile_" + fs::path(in.inputFileName).replace_extension(".log").string();
        out.arguments.push_back(">");
        out.arguments.push_back(log);
        text += " > " + log;
    }
    out.commandText = text;
    return out;
}

BriskoCommandInput currentBriskoCommandInput(bool bash, bool log, char sep) {
    const auto& r = model::ProjectSetupRecord;
    BriskoCommandInput in;
    in.bash = bash;
    in.log = log;
    in.rootDir = r.BKRootDir.utf8();
    in.inputDir = r.BKInputDir.utf8();
    in.outputDir = r.BKOutputDir.utf8();
    in.localDir = r.BKLocalDir.utf8();
    in.inputFileName = r.BKInputFileName.utf8();
    in.outputFileName = r.BKOutputFileName.utf8();
    // Always the bash-mode script name, whatever `bash` is; startOne sets the mode's own name
    // afterwards.
    in.script = briskoProgramName(true, in.rootDir, in.localDir);
    in.patm = r.BKPatmGround;
    in.pventb = r.BKPatmLastVent;
    in.tatm = r.BKTatm;
    in.rhatm = r.BKRHatm;
    in.tsewer = r.BKTsewer;
    in.rhsewer = r.BKRHsewer;
    in.sep = sep;
    return in;
}

std::string briskoProgramName(bool bash, const std::string& rootDir, const std::string& localDir) {
    if (bash) {
        // "brisko_exec.sh" wins when both scripts are present; an empty root folder finds neither.
        for (const char* name : {"brisko_exec.sh", "zol_exec2.sh"})
            if (!rootDir.empty() && base::fileExists(joined(rootDir, name))) return name;
        return {};
    }
    if (!localDir.empty() && base::fileExists(joined(localDir, "brisko.exe"))) return "brisko.exe";
    return {};
}

FileStamp statFile(const std::string& path) {
    struct stat st{};
    FileStamp out;
    // A missing path, a failed stat or a non-regular file (such as a folder) gives the all-zero
    // stamp, which compares equal to "absent".
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return out;
    out.exists = true;
    out.size = st.st_size;
    out.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    return out;
}

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Integer division truncates to whole seconds before the DOS conversion.
std::int32_t dosOfNs(std::int64_t ns) { return base::toDosDateTime(static_cast<std::time_t>(ns / 1'000'000'000)); }

bool CallBk(const std::string& BKin, BriskoPendingRuns& pending, const BriskoStartContext& ctx,
            BriskoRunReport& report) {
    // A session of one start: its stamp is written before CallBk returns.
    RegisterSession session;
    const bool started = startOne(BKin, pending, ctx, report, session) == StartOutcome::Started;
    session.flush();
    return started;
}

void BKrunBitBtnClick(BriskoRunRequest& request, BriskoPendingRuns& pending, const BriskoStartContext& ctx,
                      BriskoRunReport& report) {
    auto& r = model::ProjectSetupRecord;
    auto tell = [&](const std::string& text) {
        if (ctx.sink != nullptr) ctx.sink->inform(text);
    };
    if (map::BriskoNetOfPipe.empty()) {
        tell("No network has been selected. Export is abandoned");
        return;
    }
    const std::size_t nets = map::BriskoNetPipes.size();
    // Nets beyond the old selection size start out unselected.
    request.selected.resize(nets, false);
    std::vector<bool> noFlow(nets, true);
    // Only pipes present in both lists are looked at; a pipe with a net index out of range is
    // skipped.
    const std::size_t pipes = std::min(map::BriskoNetOfPipe.size(), model::WaterHydraulics.size());
    for (std::size_t p = 0; p < pipes; ++p) {
        const std::int32_t net = map::BriskoNetOfPipe[p];
        if (net < 0 || static_cast<std::size_t>(net) >= nets) continue;
        // A selected net keeps its place only when some pipe of it has a positive flow Qw in
        // column 0.
        if (model::WaterHydraulics.columns() > 0 && model::WaterHydraulics[p][0].Qw > 0.0 &&
            request.selected[static_cast<std::size_t>(net)])
            noFlow[static_cast<std::size_t>(net)] = false;
    }
    std::string dropped;
    for (std::size_t i = 0; i < nets; ++i)
        if (noFlow[i] && request.selected[i]) {
            request.selected[i] = false;
            dropped += " " + std::to_string(i);
        }
    // Each number is preceded by a space, so the message reads like "Networks:  1 4 have no
    // flow...".
    if (!dropped.empty()) tell("Networks: " + dropped + " have no flow. They are deselected from the export");
    const auto count = static_cast<std::size_t>(std::count(request.selected.begin(), request.selected.end(), true));
    if (count == 0) {
        tell("None of the selected networks have flow. Export is aborted");
        return;
    }
    const std::string hydraulics = joined(r.BKInputDir.utf8(), "Hydraulics.txt");
    // Creates an empty Hydraulics.txt only when none exists; an existing file is left as it is.
    if (!base::fileExists(hydraulics)) base::writeFileAtomic(hydraulics, "", base::LinkAtName::Follow);
    // Exports with the filtered selection, so nets without flow get no input files.
    if (request.exportNets) request.exportNets(request.selected);
    // A project with nSteps 0 still makes one pass, as step 0.
    const std::uint32_t steps = std::max<std::uint32_t>(r.nSteps, 1);
    const bool variation = r.FlowVariation;
    RegisterSession session;
    startEach(session, [&] {
        for (std::size_t i = 0; i < nets; ++i) {
            if (!request.selected[i]) continue;
            for (std::uint32_t j = 0; j < steps; ++j) {
                // In a flow-variation project, only steps from fromStep to toStep (inclusive) are
                // run. Example: from 2 to 3 with 5 steps runs steps 2 and 3.
                if (variation && (static_cast<int>(j) < request.fromStep || static_cast<int>(j) > request.toStep)) continue;
                // With one net and no variation, the record's current file names are used
                // unchanged.
                const bool defaultNames = count > 1 || variation;
                if (defaultNames) CreateBKinoutFileNames(static_cast<int>(i), static_cast<int>(j));
                const std::string output = joined(r.BKOutputDir.utf8(), r.BKOutputFileName.utf8());
                // The overwrite question is asked only for a single net and a single step. Any
                // answer other than Yes ends the whole command, and the stamps made so far are
                // still written.
                if (base::fileExists(output) && count == 1 && steps == 1 && ctx.sink != nullptr &&
                    ctx.sink->message(base::MsgKind::Confirmation,
                                      "The file Brisko output file " + r.BKOutputFileName.utf8() +
                                          " already exists. Overwrite it?",
                                      base::kMbYes | base::kMbNo) != base::kMbYes)
                    return;
                if (defaultNames) CreateBKinoutFileNames(static_cast<int>(i), static_cast<int>(j));
                // A missing program is told once: the other starts would fail the same way.
                if (startOne(joined(r.BKInputDir.utf8(), r.BKInputFileName.utf8()), pending, ctx, report, session) ==
                    StartOutcome::NoProgram)
                    return;
            }
        }
    });
}

void RunSelectedOutputFilesBitBtnClick(const std::vector<std::string>& items, BriskoPendingRuns& pending,
                                       const BriskoStartContext& ctx, BriskoRunReport& report) {
    auto& r = model::ProjectSetupRecord;
    // Every listed item overwrites the record's file names, so the record keeps the names of the
    // last item started.
    RegisterSession session;
    startEach(session, [&] {
        for (const std::string& item : items) {
            base::ShortStr<255> in;
            in.assignUtf8(item);
            std::string input = in.utf8();
            std::string output;
            if (input.find("input") != std::string::npos) {
                output = input;
                // Every "input" is replaced. The search resumes after the six-letter "output", so
                // it never matches text it has just inserted. Example: "net1_input_3.txt" gives
                // "net1_output_3.txt".
                for (std::size_t at = output.find("input"); at != std::string::npos; at = output.find("input", at + 6))
                    output.replace(at, 5, "output");
            } else {
                // Builds on the record's current output name, which earlier items in this loop may
                // already have changed.
                output = r.BKOutputFileName.utf8() + "_output";
            }
            // Spaces become underscores in both names before they go into the record.
            std::replace(input.begin(), input.end(), ' ', '_');
            std::replace(output.begin(), output.end(), ' ', '_');
            r.BKInputFileName.assignUtf8(input);
            r.BKOutputFileName.assignUtf8(output);
            if (startOne(joined(r.BKInputDir.utf8(), r.BKInputFileName.utf8()), pending, ctx, report, session) ==
                StartOutcome::NoProgram)
                return;
        }
    });
}

void Timer1Timer(BriskoPendingRuns& pending, const BriskoStartContext& ctx, BriskoRunReport& report) {
    // Falls back to the real statFile when the context has no stat function.
    const StatFile stat = ctx.stat ? ctx.stat : StatFile(statFile);
    std::vector<std::size_t> arrived;
    const std::size_t n = pending.BriskoPendingCount();
    for (std::size_t i = 0; i < n; ++i) {
        if (pending.BriskoPendingReceived[i]) continue;
        const FileStamp now = stat(pending.BriskoPendingOutput[i]);
        FileStamp& seen = pending.lastSeen[i];
        // Only a file other than the one at the start, unchanged since the
        // last tick, counts. Its time is not compared with the start: a file
        // written within the start's clock tick (or 2-second stamp) carries a
        // time at or before the start.
        const bool settled = now.exists && now != pending.startStamp[i] && now == seen;
        // Updated on every tick, also when the file is not settled, so the next tick compares with
        // what this tick saw.
        seen = now;
        if (!settled) continue;
        pending.BriskoPendingReceived[i] = true;
        // Records the output file's own time, not the time of this poll.
        pending.BriskoPendingFileAge[i] = dosOfNs(now.mtimeNs);
        ++pending.received;
        arrived.push_back(i);
        report.memoLines.push_back(fileNameOf(pending.BriskoPendingOutput[i]) + " was received from Brisko at " +
                                   timeOf(ctx));
    }
    if (!arrived.empty()) {
        // A start still waiting for a core need not run: its output is there.
        std::erase_if(pending.queued, [&](std::size_t i) { return pending.BriskoPendingReceived[i]; });
        report.outputsArrived = true;
        const std::string path = runRegisterPath(model::ProjectSetupRecord.BKRootDir.utf8());
        if (!base::fileExists(path)) {
            report.memoLines.push_back("The run register " + path +
                                       " is gone: the arrivals above are not recorded in it");
        } else {
            // One locked read-change-write: another instance's records stay.
            updateRunRegister(path, [&](RunRegister& reg) {
                std::unordered_map<std::string_view, std::vector<std::size_t>> recordsOf;
                // Keyed by views into the register's own records; the lambda does not resize reg,
                // so the views stay valid. Names are matched exactly here, without case folding.
                for (std::size_t k = 0; k < reg.size(); ++k) recordsOf[reg[k].SentName.view()].push_back(k);
                bool changed = false;
                for (const std::size_t i : arrived) {
                    base::ShortStr<255> input, output;
                    input.assignUtf8(pending.BriskoPendingInput[i]);
                    output.assignUtf8(pending.BriskoPendingOutput[i]);
                    const auto it = recordsOf.find(input.view());
                    if (it == recordsOf.end()) continue;
                    // Every record with this sent name gets the arrival, not only the last one.
                    for (const std::size_t k : it->second) {
                        reg[k].ReceivedName = output;
                        reg[k].ReceivedTime = pending.BriskoPendingFileAge[i];
                        changed = true;
                    }
                }
                // Reports whether any record changed; it is false when no arrival matched a
                // record.
                return changed;
            });
        }
    }
    // Runs on every tick, also with no arrivals, so queued starts go on whenever slots are free.
    startQueued(pending, ctx, report);
    // The timer stays on until every run started so far has been received.
    report.timerOn = !pending.allReceived();
}

std::vector<std::string> briskoModeWarnings(bool bash) {
    const auto& r = model::ProjectSetupRecord;
    const std::string root = r.BKRootDir.utf8(), local = r.BKLocalDir.utf8();
    std::vector<std::string> out;
    if (!bash) {
        if (briskoProgramName(false, root, local).empty())
            out.push_back("The exectuable file for running Brisko locally is not in the  directory " + local +
                          ". Brisko will not run.");
        return out;
    }
    if (briskoProgramName(true, root, local).empty())
        out.push_back("The exectuable file for running Brisko in the cloud is not in the directory " + root +
                      ". Brisko will not run.");
    const auto under = [&](const std::string& folder, const char* name) {
        // Lower-cases the path and drops a trailing separator. Example: "C:/Zol/Input/" becomes
        // "c:/zol/input".
        const auto normal = [](const std::string& f) {
            fs::path p = fs::path(lowered(f)).lexically_normal();
            return p.has_filename() ? p : p.parent_path();
        };
        // True only when the relative path is exactly `name`. A deeper folder, a sibling folder or
        // another drive fails the check.
        return normal(folder).lexically_relative(normal(root)) == fs::path(name);
    };
    if (!under(r.BKInputDir.utf8(), "input"))
        out.push_back("Running Brisko in the cloud requires the input directory to be a subdirectory of the Brisko "
                      "root directory and called input (e.g. c:\\zol_model\\input).");
    if (!under(r.BKOutputDir.utf8(), "output"))
        out.push_back("Running Brisko in the cloud requires the output directory to be a subdirectory of the Brisko "
                      "root directory and called output (e.g. c:\\zol_model\\output).");
    return out;
}

} // namespace corvane::ventilation
