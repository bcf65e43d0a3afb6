#pragma once
// Starting Brisko, the separate ventilation-model program, and watching for
// its output files. Brisko is never waited for: every start is stamped in the
// run register and kept in the pending-run list, and a poll once a second
// notices the output files as they arrive.
//
// The program is started through a BriskoLauncher (program, arguments,
// working folder in; started or not out). The window's launcher starts a
// detached process; cvtool's forks one; tests record what would be started.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/MessageSink.h"

namespace corvane::ventilation {

// One process to start: the program (a full path: nothing is sought on the
// search path), its arguments one by one, and the working folder (empty: the
// program's own current folder).
struct BriskoLaunch {
    std::string program;
    std::vector<std::string> arguments;
    std::string workingDir;
    // The whole command line as text, as Memo1 shows it.
    std::string commandText;
};

class BriskoLauncher {
public:
    virtual ~BriskoLauncher() = default;
    // Starts the process and returns at once; false when it could not be
    // created (`error` then holds the system's error code, 0 when unknown).
    virtual bool start(const BriskoLaunch& launch, int& error) = 0;
};

// Starts a detached process with fork and exec (for the harness without a
// window): the process is nobody's child, nothing waits for it.
std::unique_ptr<BriskoLauncher> makeProcessLauncher();

// The launch modes and what the command line needs.
struct BriskoCommandInput {
    bool bash = false;            // "Use cloud computing (bash)"
    bool log = false;             // LogBriskoOutputCheckBox
    std::string rootDir, inputDir, outputDir, localDir;
    std::string inputFileName, outputFileName; // without folder
    std::string script;           // bash mode: "brisko_exec.sh" or "zol_exec2.sh"
    double patm = 101325, pventb = 101325, tatm = 25, rhatm = 45, tsewer = 25, rhsewer = 100;
    char sep = '.';               // the system's decimal separator
};
// The process of one start and its command line text. Local mode:
// <localDir>/brisko.exe with the full paths of the files, no working folder.
// Bash mode: /bin/bash with the script of the root folder and the bare names
// after a literal "\", in the root folder. The log piece is the two literal
// arguments ">" and "LogFile_<input stem>.log".
BriskoLaunch briskoLaunch(const BriskoCommandInput& in);
// The input of the current project record (folders, names, air conditions).
BriskoCommandInput currentBriskoCommandInput(bool bash, bool log, char sep);

inline constexpr const char* kNoBashScriptMessage =
    "The Brisko root directory does not hold the Brisko executable file zol_exec2.sh or brisko_exec.sh. Operation "
    "aborted. If you do not have the executable, contact Halvard.";
inline constexpr const char* kNoLocalProgramMessage =
    "The Brisko root directory does not hold the Brisko executable file brisko.exe. Operation aborted. If you do "
    "not have the executable, contact Halvard.";
inline constexpr const char* kLocalStartFailedMessage = "Unable to run Brisko (failed to create the process)";

// The program of the mode, from the user's folders only: the script name in
// bash mode ("brisko_exec.sh", else "zol_exec2.sh"), "brisko.exe" in local
// mode; empty when there is none.
std::string briskoProgramName(bool bash, const std::string& rootDir, const std::string& localDir);

// ---- The pending-run list ----

// What a file is: its size, modification time and inode (all zero when it
// does not exist). The kernel stamps files from a coarse clock (a few
// milliseconds; 1 or 2 seconds on some file systems), so a file's time says
// little about when it was written compared with our own clock: a new file
// is told from an old one by comparing stamps of the same file system.
struct FileStamp {
    bool exists = false;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0; // nanoseconds since the epoch
    std::uint64_t inode = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
using StatFile = std::function<FileStamp(const std::string& path)>;
FileStamp statFile(const std::string& path);
// The current time in nanoseconds since the epoch.
using NowClock = std::function<std::int64_t()>;
std::int64_t nowNs();
// A time in nanoseconds as a DOS date-time (local time).
std::int32_t dosOfNs(std::int64_t ns);

// The runs started since the program started, in start order. Nothing clears
// it; the indices are size_t (no count wraps).
struct BriskoPendingRuns {
    std::vector<std::string> BriskoPendingInput;   // input path at the start
    std::vector<std::string> BriskoPendingOutput;  // expected output path
    std::vector<std::int32_t> BriskoPendingSentTime; // DOS stamp of the start, as in the register
    std::vector<std::int32_t> BriskoPendingFileAge;  // the start, then the output's DOS age at arrival
    std::vector<bool> BriskoPendingReceived;
    // Our additions: what stood at the output path at the start, and what
    // the last tick saw there. An output counts once it differs from the
    // former and equals the latter (it held still over one tick).
    std::vector<FileStamp> startStamp;
    std::vector<FileStamp> lastSeen;
    // Starts that wait for a free core: the launches in start order.
    std::vector<std::size_t> queued;
    std::vector<BriskoLaunch> launches;
    std::size_t received = 0;

    std::size_t BriskoPendingCount() const { return BriskoPendingInput.size(); }
    bool allReceived() const { return received == BriskoPendingCount(); }
};
// The program's list (empty at start-up).
extern BriskoPendingRuns BriskoPending;

// What a command or a tick has to say.
struct BriskoRunReport {
    std::vector<std::string> memoLines; // Memo1
    bool timerOn = false;               // Timer1 enabled afterwards
    bool outputsArrived = false;        // refresh the output list
};

// What one start needs besides the project record.
struct BriskoStartContext {
    BriskoLauncher* launcher = nullptr;
    base::MessageSink* sink = nullptr;
    bool bash = false, log = false;
    char sep = '.';
    std::function<std::string()> timeText; // the current time in the long format
    NowClock clock = nowNs;
    // The file stamps of the output paths, at the start and at each tick.
    StatFile stat = statFile;
    // How many started runs may wait for their output at once (0: the cores).
    std::size_t maxRunning = 0;
};

// CallBk: one start on the input file path `BKin` (the current names of the
// project record). Returns false when the program or the input is missing
// (after its message; nothing is registered or started). The register is
// stamped and the run joins the pending list; the process starts at once
// when fewer than maxRunning runs wait for output, else when one arrives.
bool CallBk(const std::string& BKin, BriskoPendingRuns& pending, const BriskoStartContext& ctx,
            BriskoRunReport& report);

// What "Run selected nets" needs of the window.
struct BriskoRunRequest {
    std::vector<bool> selected;          // the net list's selection, item i = net i
    int fromStep = 0, toStep = 0;        // FromTimeSpinEdit, ToTimeSpinEdit
    std::function<void(const std::vector<bool>& selected)> exportNets; // ExportNetBitBtnClick
};
// BKrunBitBtnClick: drops the selected nets without flow (`request.selected`
// is updated), writes "Hydraulics.txt" when missing, exports, and starts
// Brisko on every file. A missing program is told once and ends the command.
void BKrunBitBtnClick(BriskoRunRequest& request, BriskoPendingRuns& pending, const BriskoStartContext& ctx,
                      BriskoRunReport& report);
// RunSelectedOutputFilesBitBtnClick: starts Brisko on the listed input files.
void RunSelectedOutputFilesBitBtnClick(const std::vector<std::string>& items, BriskoPendingRuns& pending,
                                       const BriskoStartContext& ctx, BriskoRunReport& report);

// Timer1Timer: one poll. A pending output counts once it is not what stood
// at its path at the start (missing, or another size, time or inode) and it
// held still since the previous tick; a file left from before the start
// never counts, however its time compares with the start's. Arrivals go to
// Memo1 and the register (one read and one write per tick), with the file's
// own age; queued starts go on as outputs arrive.
void Timer1Timer(BriskoPendingRuns& pending, const BriskoStartContext& ctx, BriskoRunReport& report);

// UseBashCheckBoxClick's checks: the warnings of the mode (empty: none).
std::vector<std::string> briskoModeWarnings(bool bash);

} // namespace corvane::ventilation
