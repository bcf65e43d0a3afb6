// Starting Brisko: the command lines of both modes, a missing program, the
// limit of runs at once, and the poll over a fake clock and file system.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/DateTime.h"
#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "support/TempDir.h"
#include "ventilation/BriskoLauncher.h"
#include "ventilation/RunRegister.h"

namespace corvane::ventilation {
namespace {

using testing::TempDir;

// Records the launches; fails those it is told to.
class RecordingLauncher : public BriskoLauncher {
public:
    // Every launch is recorded, failed ones too; a failure reports error 2.
    bool start(const BriskoLaunch& launch, int& error) override {
        launches.push_back(launch);
        error = fail ? 2 : 0;
        return !fail;
    }
    std::vector<BriskoLaunch> launches;
    bool fail = false;
};

// The air conditions are left as the struct sets them; the expected lists give 101325, 101325, 25,
// 45, 25 and 100.
BriskoCommandInput exampleInput(bool bash, bool log) {
    BriskoCommandInput in;
    in.bash = bash;
    in.log = log;
    in.rootDir = "/z/root";
    in.inputDir = "/z/root/input";
    in.outputDir = "/z/root/output";
    in.localDir = "/z/local";
    in.inputFileName = "Proj_BKinput_Net0003.txt";
    in.outputFileName = "Proj_BKoutput_Net0003.txt";
    in.script = "brisko_exec.sh";
    return in;
}

struct CommandCase {
    bool bash, log;
    const char* program;
    const char* workingDir;
    std::vector<std::string> arguments;
    const char* text;
};

class CommandLines : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLines, ListAndTextOfTheMode) {
    const CommandCase& c = GetParam();
    const BriskoLaunch l = briskoLaunch(exampleInput(c.bash, c.log));
    EXPECT_EQ(l.program, c.program);
    EXPECT_EQ(l.workingDir, c.workingDir);
    EXPECT_EQ(l.arguments, c.arguments);
    EXPECT_EQ(l.commandText, c.text);
}

// The air-condition arguments that follow the file arguments on every command line in these cases.
const std::vector<std::string> kAir = {"--patm", "101325", "--pventb", "101325", "--tatm", "25",
                                       "--rhatm", "45",    "--t",      "25",     "--rh",   "100"};
// Log mode adds the redirect as two list entries, ">" and a log name made from the input name
// without ".txt".
std::vector<std::string> args(std::vector<std::string> head, bool log) {
    head.insert(head.end(), kAir.begin(), kAir.end());
    if (log) head.insert(head.end(), {">", "LogFile_Proj_BKinput_Net0003.log"});
    return head;
}

// Local mode runs localDir/brisko.exe with no working folder and full input and output paths; bash
// mode runs /bin/bash in the root folder with the script path first and backslash-prefixed bare
// file names, and its command text names the Windows bash.exe and the bare script instead of the
// list's program.
INSTANTIATE_TEST_SUITE_P(
    ModeAndLog, CommandLines,
    ::testing::Values(
        CommandCase{false, false, "/z/local/brisko.exe", "",
                    args({"--inputfile", "/z/root/input/Proj_BKinput_Net0003.txt", "--outputfile",
                          "/z/root/output/Proj_BKoutput_Net0003.txt"},
                         false),
                    "/z/local/brisko.exe --inputfile /z/root/input/Proj_BKinput_Net0003.txt --outputfile "
                    "/z/root/output/Proj_BKoutput_Net0003.txt --patm 101325 --pventb 101325 --tatm 25 --rhatm 45 "
                    "--t 25 --rh 100"},
        CommandCase{false, true, "/z/local/brisko.exe", "",
                    args({"--inputfile", "/z/root/input/Proj_BKinput_Net0003.txt", "--outputfile",
                          "/z/root/output/Proj_BKoutput_Net0003.txt"},
                         true),
                    "/z/local/brisko.exe --inputfile /z/root/input/Proj_BKinput_Net0003.txt --outputfile "
                    "/z/root/output/Proj_BKoutput_Net0003.txt --patm 101325 --pventb 101325 --tatm 25 --rhatm 45 "
                    "--t 25 --rh 100 > LogFile_Proj_BKinput_Net0003.log"},
        CommandCase{true, false, "/bin/bash", "/z/root",
                    args({"/z/root/brisko_exec.sh", "--inputfile", "\\Proj_BKinput_Net0003.txt", "--outputfile",
                          "\\Proj_BKoutput_Net0003.txt"},
                         false),
                    "\"C:\\Windows\\Sysnative\\bash.exe\" brisko_exec.sh --inputfile \\Proj_BKinput_Net0003.txt "
                    "--outputfile \\Proj_BKoutput_Net0003.txt --patm 101325 --pventb 101325 --tatm 25 --rhatm 45 "
                    "--t 25 --rh 100"},
        // The example line of the window's memo.
        CommandCase{true, true, "/bin/bash", "/z/root",
                    args({"/z/root/brisko_exec.sh", "--inputfile", "\\Proj_BKinput_Net0003.txt", "--outputfile",
                          "\\Proj_BKoutput_Net0003.txt"},
                         true),
                    "\"C:\\Windows\\Sysnative\\bash.exe\" brisko_exec.sh --inputfile \\Proj_BKinput_Net0003.txt "
                    "--outputfile \\Proj_BKoutput_Net0003.txt --patm 101325 --pventb 101325 --tatm 25 --rhatm 45 "
                    "--t 25 --rh 100 > LogFile_Proj_BKinput_Net0003.log"}));

// Only patm and tatm change; pventb stays at 101325. Values use the shortest general form with the
// comma separator, so 101325.5 gives "101325,5".
TEST(BriskoCommandLine, AirConditionsInTheGeneralFormWithTheLocaleSeparator) {
    BriskoCommandInput in = exampleInput(false, false);
    in.patm = 101325.5;
    in.tatm = 12.25;
    in.sep = ',';
    const BriskoLaunch l = briskoLaunch(in);
    // Index 5 is the value after --patm, following the two file pairs at 0 to 3; index 9 is the
    // value after --tatm.
    EXPECT_EQ(l.arguments[5], "101325,5");
    EXPECT_EQ(l.arguments[9], "12,25");
    EXPECT_NE(l.commandText.find("--patm 101325,5 --pventb 101325 --tatm 12,25"), std::string::npos);
}

// The fake file system of the poll.
struct FakeFiles {
    std::map<std::string, FileStamp> files;
    // A path not in the map gives a default FileStamp, the same as kMissing. The lambda captures
    // this, so later changes to files are seen at the next poll.
    StatFile stat() {
        return [this](const std::string& p) {
            const auto it = files.find(p);
            return it == files.end() ? FileStamp{} : it->second;
        };
    }
};

// A project record with Brisko's folders in a temporary folder.
class BriskoStarts : public ::testing::Test {
protected:
    // No brisko.exe and no script is created here, so each test that needs a start writes one
    // first. The clock lambda reads clockNs through this, so a test can move time between calls.
    void SetUp() override {
        saved = model::ProjectSetupRecord;
        auto& r = model::ProjectSetupRecord;
        for (const char* d : {"root", "root/input", "root/output", "local"})
            std::filesystem::create_directories(dir.file(d));
        r.BKRootDir.assignUtf8(dir.file("root"));
        r.BKInputDir.assignUtf8(dir.file("root/input"));
        r.BKOutputDir.assignUtf8(dir.file("root/output"));
        r.BKLocalDir.assignUtf8(dir.file("local"));
        r.BKPatmGround = r.BKPatmLastVent = 101325;
        r.BKTatm = 25;
        r.BKRHatm = 45;
        r.BKTsewer = 25;
        r.BKRHsewer = 100;
        r.BKOutputFileName.assignUtf8("out.txt");
        ctx.launcher = &launcher;
        ctx.sink = &sink;
        ctx.timeText = [] { return std::string("12:00:00"); };
        ctx.clock = [this] { return clockNs; };
        ctx.stat = fs.stat();
        // in0.txt to in2.txt exist in the input folder, each holding "x".
        for (int i = 0; i < 3; ++i) base::writeFileAtomic(input(i), "x");
    }
    void TearDown() override { model::ProjectSetupRecord = saved; }
    std::string input(int i) const { return dir.file("root/input/in" + std::to_string(i) + ".txt"); }
    std::string output(int i) const { return dir.file("root/output/out" + std::to_string(i) + ".txt"); }
    // Bare input file names, as a selection would list them.
    std::vector<std::string> items(int n) const {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back("in" + std::to_string(i) + ".txt");
        return out;
    }

    TempDir dir;
    model::ProjectSetupRecordT saved;
    RecordingLauncher launcher;
    base::RecordingMessageSink sink;
    BriskoStartContext ctx;
    BriskoPendingRuns pending;
    BriskoRunReport report;
    FakeFiles fs;
    std::int64_t clockNs = 1'700'000'000'000'000'000;
};

TEST_F(BriskoStarts, AMissingProgramIsToldOnceAndNothingIsRegisteredOrStarted) {
    // The sink is cleared on each pass, so each mode must give exactly one message.
    for (const bool bash : {false, true}) {
        ctx.bash = bash;
        sink.clear();
        RunSelectedOutputFilesBitBtnClick(items(3), pending, ctx, report);
        ASSERT_EQ(sink.entries().size(), 1u);
        EXPECT_EQ(sink.entries()[0].text, bash ? kNoBashScriptMessage : kNoLocalProgramMessage);
    }
    EXPECT_EQ(pending.BriskoPendingCount(), 0u);
    EXPECT_TRUE(launcher.launches.empty());
    // The check for the program comes before the register is written and before any input is
    // touched.
    EXPECT_FALSE(base::fileExists(runRegisterPath(dir.file("root"))));
    EXPECT_EQ(base::readWholeFile(input(0)), "x");
}

TEST_F(BriskoStarts, AStartIsRegisteredPendingAndShownWithItsCommandLine) {
    // A script named zol_exec2.sh in the root folder is taken as the bash script; the launch uses
    // its full path.
    base::writeFileAtomic(dir.file("root/zol_exec2.sh"), "");
    ctx.bash = true;
    RunSelectedOutputFilesBitBtnClick({"in0.txt", "in 1.txt"}, pending, ctx, report);
    // "in 1.txt" becomes "in_1.txt", which does not exist.
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "The Brisko input file in_1.txt does not exist");
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(launcher.launches[0].arguments[0], dir.file("root/zol_exec2.sh"));
    ASSERT_EQ(pending.BriskoPendingCount(), 1u);
    // The output path is BKOutputFileName with "_output" appended.
    EXPECT_EQ(pending.BriskoPendingOutput[0], dir.file("root/output/out.txt_output"));
    ASSERT_EQ(report.memoLines.size(), 1u);
    EXPECT_EQ(report.memoLines[0], "in0.txt was sent to Brisko at 12:00:00 with the comand string "
                                   "\"C:\\Windows\\Sysnative\\bash.exe\" zol_exec2.sh --inputfile \\in0.txt "
                                   "--outputfile \\out.txt_output --patm 101325 --pventb 101325 --tatm 25 "
                                   "--rhatm 45 --t 25 --rh 100");
    EXPECT_TRUE(report.timerOn);
    const RunRegister reg = readRunRegister(runRegisterPath(dir.file("root")));
    ASSERT_EQ(reg.size(), 1u);
    // The register's SentTime is the DOS stamp of the clock at the start, and the pending entry
    // holds the same stamp.
    EXPECT_EQ(reg[0].SentTime, dosOfNs(clockNs));
    EXPECT_EQ(pending.BriskoPendingSentTime[0], reg[0].SentTime);
}

TEST_F(BriskoStarts, AFailedStartKeepsItsStampAndPendingEntry) {
    base::writeFileAtomic(dir.file("local/brisko.exe"), "");
    // A failed start gives one message, but the pending entry, the register record and the running
    // timer all stay.
    launcher.fail = true;
    RunSelectedOutputFilesBitBtnClick(items(1), pending, ctx, report);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, kLocalStartFailedMessage);
    EXPECT_EQ(pending.BriskoPendingCount(), 1u);
    EXPECT_TRUE(report.timerOn);
    EXPECT_EQ(readRunRegister(runRegisterPath(dir.file("root"))).size(), 1u);
}

// The rule of the poll for one pending run: what stood at the output path
// at the start, what the path shows at each tick, and the tick (from 1) at
// which the output counts (0: never). The kernel stamps files from a coarse
// clock, so a new file may carry a time at or before the start.
struct PollCase {
    const char* name;
    // A default FileStamp means that nothing stands at the path.
    FileStamp before;              // at the output path when the run starts
    std::vector<FileStamp> ticks;  // at the output path at each tick
    // The tick from which the run counts as received; 0 means it never does.
    int receivedAt;
};
// gtest prints a failing parameter by its case name.
void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }

// The start lies at an odd second: its DOS stamp covers the second before.
constexpr std::int64_t kStart = 1'700'000'001'000'000'000;
// Nanoseconds in a millisecond and in a second.
constexpr std::int64_t kMs = 1'000'000, kS = 1'000'000'000;
constexpr FileStamp kMissing{};
// A file that exists, with its size, modification time in nanoseconds, and inode.
constexpr FileStamp file(std::int64_t size, std::int64_t mtimeNs, std::uint64_t inode) {
    return FileStamp{true, size, mtimeNs, inode};
}

class PollRule : public BriskoStarts, public ::testing::WithParamInterface<PollCase> {};

TEST_P(PollRule, ANewFileCountsOnceItHeldStillAndAnOldOneNever) {
    const PollCase& c = GetParam();
    base::writeFileAtomic(dir.file("local/brisko.exe"), "");
    auto& r = model::ProjectSetupRecord;
    r.BKInputFileName.assignUtf8("in0.txt");
    r.BKOutputFileName.assignUtf8("out0.txt");
    // The start is fixed at kStart, so the sent stamp is dosOfNs(kStart).
    clockNs = kStart;
    // What stands at the output path when CallBk runs; this is what the poll compares later
    // sightings with.
    fs.files[output(0)] = c.before;
    // CallBk starts one run for a single input path, using the record's input and output names.
    ASSERT_TRUE(CallBk(input(0), pending, ctx, report));
    ASSERT_EQ(pending.BriskoPendingOutput[0], output(0));
    const std::int32_t sent = pending.BriskoPendingSentTime[0];
    // Cleared so that only the poll's memo lines are counted.
    report = {};
    for (std::size_t t = 0; t < c.ticks.size(); ++t) {
        fs.files[output(0)] = c.ticks[t];
        Timer1Timer(pending, ctx, report);
        // Once received, a run stays received; the timer turns off as soon as this only run has
        // arrived.
        const bool expected = c.receivedAt > 0 && static_cast<int>(t) + 1 >= c.receivedAt;
        ASSERT_EQ(pending.BriskoPendingReceived[0], expected) << "tick " << t + 1;
        EXPECT_EQ(report.timerOn, !expected) << "tick " << t + 1;
    }
    const RunRegister reg = readRunRegister(runRegisterPath(dir.file("root")));
    ASSERT_EQ(reg.size(), 1u);
    if (c.receivedAt == 0) {
        // A run never received keeps its sent stamp as its age and has no received name in the
        // register.
        EXPECT_EQ(pending.BriskoPendingFileAge[0], sent);
        EXPECT_TRUE(reg[0].ReceivedName.empty());
        EXPECT_TRUE(report.memoLines.empty());
        return;
    }
    // The age kept is the file's own, also when it lies before the start.
    const std::int32_t age = dosOfNs(c.ticks[static_cast<std::size_t>(c.receivedAt) - 1].mtimeNs);
    EXPECT_EQ(pending.BriskoPendingFileAge[0], age);
    EXPECT_EQ(reg[0].ReceivedName.utf8(), output(0));
    EXPECT_EQ(reg[0].ReceivedTime, age);
    EXPECT_EQ(report.memoLines, std::vector<std::string>{"out0.txt was received from Brisko at 12:00:00"});
}

// A sighting counts only when the next tick shows the same stamp, so a new file counts one tick
// after it first appears. A stamp equal in size, time and inode to what stood there at the start
// never counts, even if it lies in the start's own tick; a change of size and time, or of inode
// alone, marks a new file. A file that is missing and then appears, or that disappears, starts the
// wait again.
INSTANTIATE_TEST_SUITE_P(
    Cases, PollRule,
    ::testing::Values(
        // Written a few milliseconds after the start, stamped from the
        // kernel's clock tick that began before it.
        PollCase{"StampedInTheStartsOwnTick", kMissing, {file(100, kStart - 3 * kMs, 7), file(100, kStart - 3 * kMs, 7)}, 2},
        PollCase{"StampedExactlyAtTheStart", kMissing, {file(100, kStart, 7), file(100, kStart, 7)}, 2},
        // A file system with 2-second stamps (FAT, many SMB shares).
        PollCase{"StampedTwoSecondsBeforeTheStartButCreatedAfterIt", kMissing,
                 {kMissing, file(100, kStart - 2 * kS, 7), file(100, kStart - 2 * kS, 7)}, 3},
        PollCase{"AnOldFileLeftAtThePath", file(100, kStart - 60 * kS, 5),
                 {file(100, kStart - 60 * kS, 5), file(100, kStart - 60 * kS, 5), file(100, kStart - 60 * kS, 5)}, 0},
        PollCase{"AnOldFileOfTheStartsOwnTickLeftAtThePath", file(100, kStart - 3 * kMs, 5),
                 {file(100, kStart - 3 * kMs, 5), file(100, kStart - 3 * kMs, 5)}, 0},
        PollCase{"AnOldFileRewrittenInPlace", file(100, kStart - 60 * kS, 5),
                 {file(120, kStart + 500 * kMs, 5), file(120, kStart + 500 * kMs, 5)}, 2},
        // Replaced by a rename within the same 2-second stamp and of the same
        // size: only the inode tells it from the old one.
        PollCase{"AnOldFileReplacedWithinItsStamp", file(100, kStart - kS, 5),
                 {file(100, kStart - kS, 9), file(100, kStart - kS, 9)}, 2},
        PollCase{"AnOldFileDeletedThenWrittenAgain", file(100, kStart - 60 * kS, 5),
                 {kMissing, file(100, kStart + kS, 6), file(100, kStart + kS, 6)}, 3},
        // Still growing at the first two sights: it counts once it held still.
        PollCase{"AFileStillBeingWritten", kMissing,
                 {file(10, kStart + 500 * kMs, 7), file(20, kStart + 900 * kMs, 7), file(20, kStart + 900 * kMs, 7)}, 3},
        PollCase{"AFileThatVanishesBeforeItHeldStill", kMissing, {file(10, kStart, 7), kMissing, kMissing}, 0},
        PollCase{"NoFileEver", kMissing, {kMissing, kMissing, kMissing}, 0}),
    [](const ::testing::TestParamInfo<PollCase>& p) { return std::string(p.param.name); });

TEST_F(BriskoStarts, PollRecordsEachArrivalInTheMemoAndTheRegister) {
    base::writeFileAtomic(dir.file("local/brisko.exe"), "");
    clockNs = kStart;
    // The third run's output stands there from an earlier run.
    fs.files[dir.file("root/output/out.txt_output_output_output")] = file(100, kStart - 5 * kS, 3);
    RunSelectedOutputFilesBitBtnClick(items(3), pending, ctx, report);
    ASSERT_EQ(pending.BriskoPendingCount(), 3u);
    // All three were started with the output name "_output" appended each time.
    ASSERT_EQ(pending.BriskoPendingOutput[2], dir.file("root/output/out.txt_output_output_output"));
    // Stamped 2 ms before the start, yet new to this path, so it counts at the next tick.
    fs.files[pending.BriskoPendingOutput[0]] = file(100, kStart - 2 * kMs, 1);
    // Still growing: it will change size and time at the next tick.
    fs.files[pending.BriskoPendingOutput[1]] = file(10, kStart + 500 * kMs, 2);
    report = {};
    Timer1Timer(pending, ctx, report); // first sight: nothing counts yet
    // received counts the runs that have arrived.
    EXPECT_EQ(pending.received, 0u);
    fs.files[pending.BriskoPendingOutput[1]] = file(20, kStart + 900 * kMs, 2);
    Timer1Timer(pending, ctx, report);
    EXPECT_TRUE(pending.BriskoPendingReceived[0]);
    EXPECT_FALSE(pending.BriskoPendingReceived[1]);
    Timer1Timer(pending, ctx, report); // the slow one has held still
    EXPECT_TRUE(pending.BriskoPendingReceived[1]);
    // The old file never counts, so the timer stays on while any run is still pending.
    for (int tick = 0; tick < 5; ++tick) Timer1Timer(pending, ctx, report);
    EXPECT_FALSE(pending.BriskoPendingReceived[2]);
    EXPECT_TRUE(report.timerOn);
    EXPECT_EQ(report.memoLines, (std::vector<std::string>{"out.txt_output was received from Brisko at 12:00:00",
                                                           "out.txt_output_output was received from Brisko at 12:00:00"}));
    // The age is the stamp of the settled sighting, not of the first one.
    EXPECT_EQ(pending.BriskoPendingFileAge[1], dosOfNs(kStart + 900 * kMs));
    // The register has the received names and DOS ages.
    const RunRegister reg = readRunRegister(runRegisterPath(dir.file("root")));
    ASSERT_EQ(reg.size(), 3u);
    EXPECT_EQ(reg[0].ReceivedName.utf8(), pending.BriskoPendingOutput[0]);
    EXPECT_EQ(reg[0].ReceivedTime, pending.BriskoPendingFileAge[0]);
    EXPECT_EQ(reg[1].ReceivedTime, pending.BriskoPendingFileAge[1]);
    EXPECT_TRUE(reg[2].ReceivedName.empty());
}

TEST_F(BriskoStarts, TwoStartsOnOneInputAreBothMarkedByOneNewFile) {
    base::writeFileAtomic(dir.file("local/brisko.exe"), "");
    RunSelectedOutputFilesBitBtnClick(items(1), pending, ctx, report);
    // The output name is reset, so the second start writes to the same output path as the first.
    model::ProjectSetupRecord.BKOutputFileName.assignUtf8("out.txt");
    const std::int64_t first = clockNs;
    // Three seconds later, so the two starts have different sent stamps.
    clockNs += 3'000'000'000;
    RunSelectedOutputFilesBitBtnClick(items(1), pending, ctx, report);
    ASSERT_EQ(pending.BriskoPendingCount(), 2u);
    ASSERT_EQ(pending.BriskoPendingOutput[0], pending.BriskoPendingOutput[1]);
    EXPECT_EQ(readRunRegister(runRegisterPath(dir.file("root"))).size(), 1u); // one record, stamped twice
    // Written after both starts, stamped (on a coarse file system) between them.
    fs.files[pending.BriskoPendingOutput[0]] = file(5, first + 1, 4);
    report = {};
    Timer1Timer(pending, ctx, report);
    Timer1Timer(pending, ctx, report);
    // One new file marks both pending runs; with all received, the timer turns off and each run
    // adds its own memo line.
    EXPECT_TRUE(pending.allReceived());
    EXPECT_FALSE(report.timerOn);
    EXPECT_EQ(report.memoLines.size(), 2u);
    const RunRegister reg = readRunRegister(runRegisterPath(dir.file("root")));
    // The register's single record takes the stamp of the file.
    EXPECT_EQ(reg[0].ReceivedTime, dosOfNs(first + 1));

    // A third start finds that file in place: only a new one marks it.
    clockNs += 3'000'000'000;
    RunSelectedOutputFilesBitBtnClick(items(1), pending, ctx, report);
    ASSERT_EQ(pending.BriskoPendingCount(), 3u);
    for (int tick = 0; tick < 3; ++tick) Timer1Timer(pending, ctx, report);
    EXPECT_FALSE(pending.BriskoPendingReceived[2]);
    // Same size and time as before, but a new inode, so it counts after two ticks.
    fs.files[pending.BriskoPendingOutput[2]] = file(5, first + 1, 8);
    Timer1Timer(pending, ctx, report);
    Timer1Timer(pending, ctx, report);
    EXPECT_TRUE(pending.BriskoPendingReceived[2]);
}

// The same rule on the real file system and clock: a file written at once
// after the start (within the kernel's clock tick, whose stamp lies at or
// before the start) counts; a file left from before does not; the same
// file written again whole (a new inode) does.
TEST_F(BriskoStarts, OnTheRealFileSystemAnOutputWrittenAtOnceCounts) {
    base::writeFileAtomic(dir.file("local/brisko.exe"), "");
    // The real clock and the real stat replace the fakes for this test.
    ctx.clock = nowNs;
    ctx.stat = statFile;
    auto& r = model::ProjectSetupRecord;
    for (int i = 0; i < 3; ++i) {
        r.BKInputFileName.assignUtf8("in" + std::to_string(i) + ".txt");
        r.BKOutputFileName.assignUtf8("out" + std::to_string(i) + ".txt");
        // Outputs 1 and 2 already exist before their runs start; output 0 does not.
        if (i > 0) base::writeFileAtomic(output(i), "old");
        ASSERT_TRUE(CallBk(input(i), pending, ctx, report));
    }
    base::writeFileAtomic(output(0), "new");
    // Written again whole with the same content, which the test relies on giving a new inode;
    // output 1 is left alone.
    base::writeFileAtomic(output(2), "old");
    report = {};
    Timer1Timer(pending, ctx, report);
    Timer1Timer(pending, ctx, report);
    EXPECT_TRUE(pending.BriskoPendingReceived[0]);
    EXPECT_FALSE(pending.BriskoPendingReceived[1]);
    EXPECT_TRUE(pending.BriskoPendingReceived[2]);
}

TEST_F(BriskoStarts, ARegisterGoneAtArrivalIsToldInTheMemo) {
    base::writeFileAtomic(dir.file("local/brisko.exe"), "");
    RunSelectedOutputFilesBitBtnClick(items(1), pending, ctx, report);
    // The register is removed after the start, so the arrival cannot be recorded in it.
    base::deleteFile(runRegisterPath(dir.file("root")));
    fs.files[pending.BriskoPendingOutput[0]] = file(5, clockNs + 1, 1);
    report = {};
    Timer1Timer(pending, ctx, report);
    Timer1Timer(pending, ctx, report);
    ASSERT_EQ(report.memoLines.size(), 2u);
    // The second memo line tells that the register is gone, and the poll does not create it again.
    EXPECT_NE(report.memoLines[1].find("is gone"), std::string::npos);
    EXPECT_FALSE(base::fileExists(runRegisterPath(dir.file("root"))));
}

TEST_F(BriskoStarts, AtMostTheLimitRunsAtOnceTheRestAsOutputsArrive) {
    base::writeFileAtomic(dir.file("local/brisko.exe"), "");
    // With a limit of 2, only the first two selected runs are launched; all six are pending and
    // registered.
    ctx.maxRunning = 2;
    for (int i = 3; i < 6; ++i) base::writeFileAtomic(input(i), "x");
    RunSelectedOutputFilesBitBtnClick(items(6), pending, ctx, report);
    EXPECT_EQ(pending.BriskoPendingCount(), 6u);
    EXPECT_EQ(launcher.launches.size(), 2u);
    EXPECT_EQ(readRunRegister(runRegisterPath(dir.file("root"))).size(), 6u);
    fs.files[pending.BriskoPendingOutput[0]] = file(5, clockNs + 1, 1);
    // The first tick only sights out0, so no slot is free yet.
    Timer1Timer(pending, ctx, report);
    EXPECT_EQ(launcher.launches.size(), 2u);
    Timer1Timer(pending, ctx, report);
    EXPECT_EQ(launcher.launches.size(), 3u);
    // When run 0 arrives, the next waiting run, in2, is launched; its input path is argument 1 in
    // local mode.
    EXPECT_EQ(launcher.launches[2].arguments[1], dir.file("root/input/in2.txt"));
}

TEST_F(BriskoStarts, RunSelectedNetsDropsNetsWithoutFlowAndAsksBeforeOverwriting) {
    base::writeFileAtomic(dir.file("local/brisko.exe"), "");
    auto& r = model::ProjectSetupRecord;
    // One step and no variation: three pipes, each in a net of its own.
    r.nPipes = 3;
    r.nSteps = 1;
    r.FlowVariation = false;
    r.BKInputFileName.assignUtf8("in0.txt");
    r.BKOutputFileName.assignUtf8("out0.txt");
    const auto netsBefore = map::BriskoNetOfPipe;
    const auto countsBefore = map::BriskoNetPipes;
    map::BriskoNetOfPipe = {0, 1, 2};
    map::BriskoNetPipes = {{0, 1}, {1, 1}, {2, 1}};
    model::WaterHydraulics.assign(3, 2);
    model::WaterHydraulics[0][0].Qw = 0.01;
    // Net 2 has water only at entry 1, yet the note below counts it as a net without flow.
    model::WaterHydraulics[2][1].Qw = 0.01; // water only in a later step
    BriskoRunRequest request;
    request.selected = {true, true, true};
    int exports = 0;
    // The export receives the selection with the dry nets removed.
    request.exportNets = [&](const std::vector<bool>& selected) {
        ++exports;
        EXPECT_EQ(selected, (std::vector<bool>{true, false, false}));
    };
    // An existing output file makes the run ask before overwriting.
    base::writeFileAtomic(dir.file("root/output/out0.txt"), "old");
    sink.script(base::kMbOk); // the note on the nets without flow
    // Ok answers the note and No declines the overwrite: the nets are exported and Hydraulics.txt
    // is written, but nothing is started.
    sink.script(base::kMbNo);
    BKrunBitBtnClick(request, pending, ctx, report);
    ASSERT_EQ(sink.entries().size(), 2u);
    EXPECT_EQ(sink.entries()[0].text, "Networks:  1 2 have no flow. They are deselected from the export");
    EXPECT_EQ(sink.entries()[1].text, "The file Brisko output file out0.txt already exists. Overwrite it?");
    EXPECT_EQ(exports, 1);
    EXPECT_TRUE(base::fileExists(dir.file("root/input/Hydraulics.txt")));
    EXPECT_EQ(pending.BriskoPendingCount(), 0u);
    request.selected = {true, false, false};
    // With only net 0 selected there is no note, so Yes answers the overwrite question and one run
    // starts.
    sink.script(base::kMbYes);
    BKrunBitBtnClick(request, pending, ctx, report);
    EXPECT_EQ(pending.BriskoPendingCount(), 1u);
    EXPECT_EQ(launcher.launches.size(), 1u);
    // No selected net with flow: the command ends before the export.
    request.selected = {false, true, false};
    sink.clear();
    BKrunBitBtnClick(request, pending, ctx, report);
    // Two messages: the no-flow note for net 1, and then the abort.
    ASSERT_EQ(sink.entries().size(), 2u);
    EXPECT_EQ(sink.entries()[1].text, "None of the selected networks have flow. Export is aborted");
    EXPECT_EQ(exports, 2);
    // Puts back the global net tables that this test replaced.
    map::BriskoNetOfPipe = netsBefore;
    map::BriskoNetPipes = countsBefore;
}

TEST_F(BriskoStarts, ModeWarnings) {
    // In local mode, a missing brisko.exe in the local folder gives one warning.
    EXPECT_EQ(briskoModeWarnings(false),
              std::vector<std::string>{"The exectuable file for running Brisko locally is not in the  directory " +
                                       dir.file("local") + ". Brisko will not run."});
    base::writeFileAtomic(dir.file("root/brisko_exec.sh"), "");
    // In bash mode, brisko_exec.sh in the root folder gives no warning.
    EXPECT_TRUE(briskoModeWarnings(true).empty());
    // An output folder other than the one under root gives a warning that mentions "called
    // output".
    model::ProjectSetupRecord.BKOutputDir.assignUtf8(dir.file("elsewhere"));
    const auto warnings = briskoModeWarnings(true);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("called output"), std::string::npos);
}

} // namespace
} // namespace corvane::ventilation
