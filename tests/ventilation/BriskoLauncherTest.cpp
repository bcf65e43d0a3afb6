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
    bool start(const BriskoLaunch& launch, int& error) override {
        launches.push_back(launch);
        error = fail ? 2 : 0;
        return !fail;
    }
    std::vector<BriskoLaunch> launches;
    bool fail = false;
};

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

const std::vector<std::string> kAir = {"--patm", "101325", "--pventb", "101325", "--tatm", "25",
                                       "--rhatm", "45",    "--t",      "25",     "--rh",   "100"};
std::vector<std::string> args(std::vector<std::string> head, bool log) {
    head.insert(head.end(), kAir.begin(), kAir.end());
    if (log) head.insert(head.end(), {">", "LogFile_Proj_BKinput_Net0003.log"});
    return head;
}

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

TEST(BriskoCommandLine, AirConditionsInTheGeneralFormWithTheLocaleSeparator) {
    BriskoCommandInput in = exampleInput(false, false);
    in.patm = 101325.5;
    in.tatm = 12.25;
    in.sep = ',';
    const BriskoLaunch l = briskoLaunch(in);
    EXPECT_EQ(l.arguments[5], "101325,5");
    EXPECT_EQ(l.arguments[9], "12,25");
    EXPECT_NE(l.commandText.find("--patm 101325,5 --pventb 101325 --tatm 12,25"), std::string::npos);
}

// A project record with Brisko's folders in a temporary folder.
class BriskoStarts : public ::testing::Test {
protected:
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
        for (int i = 0; i < 3; ++i) base::writeFileAtomic(input(i), "x");
    }
    void TearDown() override { model::ProjectSetupRecord = saved; }
    std::string input(int i) const { return dir.file("root/input/in" + std::to_string(i) + ".txt"); }
    std::string output(int i) const { return dir.file("root/output/out" + std::to_string(i) + ".txt"); }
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
    std::int64_t clockNs = 1'700'000'000'000'000'000;
};

TEST_F(BriskoStarts, AMissingProgramIsToldOnceAndNothingIsRegisteredOrStarted) {
    for (const bool bash : {false, true}) {
        ctx.bash = bash;
        sink.clear();
        RunSelectedOutputFilesBitBtnClick(items(3), pending, ctx, report);
        ASSERT_EQ(sink.entries().size(), 1u);
        EXPECT_EQ(sink.entries()[0].text, bash ? kNoBashScriptMessage : kNoLocalProgramMessage);
    }
    EXPECT_EQ(pending.BriskoPendingCount(), 0u);
    EXPECT_TRUE(launcher.launches.empty());
    EXPECT_FALSE(base::fileExists(runRegisterPath(dir.file("root"))));
    EXPECT_EQ(base::readWholeFile(input(0)), "x");
}

TEST_F(BriskoStarts, AStartIsRegisteredPendingAndShownWithItsCommandLine) {
    base::writeFileAtomic(dir.file("root/zol_exec2.sh"), "");
    ctx.bash = true;
    RunSelectedOutputFilesBitBtnClick({"in0.txt", "in 1.txt"}, pending, ctx, report);
    // "in 1.txt" becomes "in_1.txt", which does not exist.
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "The Brisko input file in_1.txt does not exist");
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(launcher.launches[0].arguments[0], dir.file("root/zol_exec2.sh"));
    ASSERT_EQ(pending.BriskoPendingCount(), 1u);
    EXPECT_EQ(pending.BriskoPendingOutput[0], dir.file("root/output/out.txt_output"));
    ASSERT_EQ(report.memoLines.size(), 1u);
    EXPECT_EQ(report.memoLines[0], "in0.txt was sent to Brisko at 12:00:00 with the comand string "
                                   "\"C:\\Windows\\Sysnative\\bash.exe\" zol_exec2.sh --inputfile \\in0.txt "
                                   "--outputfile \\out.txt_output --patm 101325 --pventb 101325 --tatm 25 "
                                   "--rhatm 45 --t 25 --rh 100");
    EXPECT_TRUE(report.timerOn);
    const RunRegister reg = readRunRegister(runRegisterPath(dir.file("root")));
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_EQ(reg[0].SentTime, dosOfNs(clockNs));
    EXPECT_EQ(pending.BriskoPendingSentTime[0], reg[0].SentTime);
}

TEST_F(BriskoStarts, AFailedStartKeepsItsStampAndPendingEntry) {
    base::writeFileAtomic(dir.file("local/brisko.exe"), "");
    launcher.fail = true;
    RunSelectedOutputFilesBitBtnClick(items(1), pending, ctx, report);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, kLocalStartFailedMessage);
    EXPECT_EQ(pending.BriskoPendingCount(), 1u);
    EXPECT_TRUE(report.timerOn);
    EXPECT_EQ(readRunRegister(runRegisterPath(dir.file("root"))).size(), 1u);
}

// The fake file system of the poll.
struct FakeFiles {
    std::map<std::string, FileStamp> files;
    StatFile stat() {
        return [this](const std::string& p) {
            const auto it = files.find(p);
            return it == files.end() ? FileStamp{} : it->second;
        };
    }
};

TEST_F(BriskoStarts, PollCountsNewerSettledFilesOnly) {
    base::writeFileAtomic(dir.file("local/brisko.exe"), "");
    // Start at an odd second: the DOS stamp is the same 2-second tick as a
    // file written 0.3 s later.
    clockNs = 1'700'000'001'000'000'000;
    RunSelectedOutputFilesBitBtnClick(items(3), pending, ctx, report);
    ASSERT_EQ(pending.BriskoPendingCount(), 3u);
    // All three were started with the output name "_output" appended each time.
    FakeFiles fs;
    const std::int64_t start = clockNs;
    fs.files[pending.BriskoPendingOutput[0]] = {true, 100, start + 300'000'000};  // same DOS tick, later
    fs.files[pending.BriskoPendingOutput[1]] = {true, 100, start - 5'000'000'000}; // older
    fs.files[pending.BriskoPendingOutput[2]] = {true, 10, start + 500'000'000};   // being written
    ASSERT_EQ(dosOfNs(start + 300'000'000), pending.BriskoPendingSentTime[0]);

    report = {};
    Timer1Timer(pending, ctx, fs.stat(), report); // first sight: nothing counts yet
    EXPECT_EQ(pending.received, 0u);
    fs.files[pending.BriskoPendingOutput[2]] = {true, 20, start + 900'000'000};
    Timer1Timer(pending, ctx, fs.stat(), report);
    EXPECT_TRUE(pending.BriskoPendingReceived[0]);
    EXPECT_FALSE(pending.BriskoPendingReceived[1]);
    EXPECT_FALSE(pending.BriskoPendingReceived[2]);
    Timer1Timer(pending, ctx, fs.stat(), report); // the slow one has settled
    EXPECT_TRUE(pending.BriskoPendingReceived[2]);
    for (int tick = 0; tick < 5; ++tick) Timer1Timer(pending, ctx, fs.stat(), report);
    EXPECT_FALSE(pending.BriskoPendingReceived[1]);
    EXPECT_TRUE(report.timerOn);
    EXPECT_EQ(std::count_if(report.memoLines.begin(), report.memoLines.end(),
                            [](const std::string& l) { return l.find("was received from Brisko at 12:00:00") != std::string::npos; }),
              2);
    EXPECT_EQ(pending.BriskoPendingFileAge[2], dosOfNs(start + 900'000'000));
    // The register has the received names and DOS ages.
    const RunRegister reg = readRunRegister(runRegisterPath(dir.file("root")));
    ASSERT_EQ(reg.size(), 3u);
    EXPECT_EQ(reg[0].ReceivedName.utf8(), pending.BriskoPendingOutput[0]);
    EXPECT_EQ(reg[0].ReceivedTime, pending.BriskoPendingFileAge[0]);
    EXPECT_TRUE(reg[1].ReceivedName.empty());
}

TEST_F(BriskoStarts, TwoStartsOnOneInputArriveInOneTick) {
    base::writeFileAtomic(dir.file("local/brisko.exe"), "");
    RunSelectedOutputFilesBitBtnClick(items(1), pending, ctx, report);
    model::ProjectSetupRecord.BKOutputFileName.assignUtf8("out.txt");
    clockNs += 3'000'000'000;
    RunSelectedOutputFilesBitBtnClick(items(1), pending, ctx, report);
    ASSERT_EQ(pending.BriskoPendingCount(), 2u);
    ASSERT_EQ(pending.BriskoPendingOutput[0], pending.BriskoPendingOutput[1]);
    EXPECT_EQ(readRunRegister(runRegisterPath(dir.file("root"))).size(), 1u); // one record, stamped twice
    FakeFiles fs;
    fs.files[pending.BriskoPendingOutput[0]] = {true, 5, clockNs + 1};
    report = {};
    Timer1Timer(pending, ctx, fs.stat(), report);
    Timer1Timer(pending, ctx, fs.stat(), report);
    EXPECT_TRUE(pending.allReceived());
    EXPECT_FALSE(report.timerOn);
    EXPECT_EQ(report.memoLines.size(), 2u);
}

TEST_F(BriskoStarts, ARegisterGoneAtArrivalIsToldInTheMemo) {
    base::writeFileAtomic(dir.file("local/brisko.exe"), "");
    RunSelectedOutputFilesBitBtnClick(items(1), pending, ctx, report);
    base::deleteFile(runRegisterPath(dir.file("root")));
    FakeFiles fs;
    fs.files[pending.BriskoPendingOutput[0]] = {true, 5, clockNs + 1};
    report = {};
    Timer1Timer(pending, ctx, fs.stat(), report);
    Timer1Timer(pending, ctx, fs.stat(), report);
    ASSERT_EQ(report.memoLines.size(), 2u);
    EXPECT_NE(report.memoLines[1].find("is gone"), std::string::npos);
    EXPECT_FALSE(base::fileExists(runRegisterPath(dir.file("root"))));
}

TEST_F(BriskoStarts, AtMostTheLimitRunsAtOnceTheRestAsOutputsArrive) {
    base::writeFileAtomic(dir.file("local/brisko.exe"), "");
    ctx.maxRunning = 2;
    for (int i = 3; i < 6; ++i) base::writeFileAtomic(input(i), "x");
    RunSelectedOutputFilesBitBtnClick(items(6), pending, ctx, report);
    EXPECT_EQ(pending.BriskoPendingCount(), 6u);
    EXPECT_EQ(launcher.launches.size(), 2u);
    EXPECT_EQ(readRunRegister(runRegisterPath(dir.file("root"))).size(), 6u);
    FakeFiles fs;
    fs.files[pending.BriskoPendingOutput[0]] = {true, 5, clockNs + 1};
    Timer1Timer(pending, ctx, fs.stat(), report);
    EXPECT_EQ(launcher.launches.size(), 2u);
    Timer1Timer(pending, ctx, fs.stat(), report);
    EXPECT_EQ(launcher.launches.size(), 3u);
    EXPECT_EQ(launcher.launches[2].arguments[1], dir.file("root/input/in2.txt"));
}

TEST_F(BriskoStarts, RunSelectedNetsDropsNetsWithoutFlowAndAsksBeforeOverwriting) {
    base::writeFileAtomic(dir.file("local/brisko.exe"), "");
    auto& r = model::ProjectSetupRecord;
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
    model::WaterHydraulics[2][1].Qw = 0.01; // water only in a later step
    BriskoRunRequest request;
    request.selected = {true, true, true};
    int exports = 0;
    request.exportNets = [&](const std::vector<bool>& selected) {
        ++exports;
        EXPECT_EQ(selected, (std::vector<bool>{true, false, false}));
    };
    base::writeFileAtomic(dir.file("root/output/out0.txt"), "old");
    sink.script(base::kMbOk); // the note on the nets without flow
    sink.script(base::kMbNo);
    BKrunBitBtnClick(request, pending, ctx, report);
    ASSERT_EQ(sink.entries().size(), 2u);
    EXPECT_EQ(sink.entries()[0].text, "Networks:  1 2 have no flow. They are deselected from the export");
    EXPECT_EQ(sink.entries()[1].text, "The file Brisko output file out0.txt already exists. Overwrite it?");
    EXPECT_EQ(exports, 1);
    EXPECT_TRUE(base::fileExists(dir.file("root/input/Hydraulics.txt")));
    EXPECT_EQ(pending.BriskoPendingCount(), 0u);
    request.selected = {true, false, false};
    sink.script(base::kMbYes);
    BKrunBitBtnClick(request, pending, ctx, report);
    EXPECT_EQ(pending.BriskoPendingCount(), 1u);
    EXPECT_EQ(launcher.launches.size(), 1u);
    // No selected net with flow: the command ends before the export.
    request.selected = {false, true, false};
    sink.clear();
    BKrunBitBtnClick(request, pending, ctx, report);
    ASSERT_EQ(sink.entries().size(), 2u);
    EXPECT_EQ(sink.entries()[1].text, "None of the selected networks have flow. Export is aborted");
    EXPECT_EQ(exports, 2);
    map::BriskoNetOfPipe = netsBefore;
    map::BriskoNetPipes = countsBefore;
}

TEST_F(BriskoStarts, ModeWarnings) {
    EXPECT_EQ(briskoModeWarnings(false),
              std::vector<std::string>{"The exectuable file for running Brisko locally is not in the  directory " +
                                       dir.file("local") + ". Brisko will not run."});
    base::writeFileAtomic(dir.file("root/brisko_exec.sh"), "");
    EXPECT_TRUE(briskoModeWarnings(true).empty());
    model::ProjectSetupRecord.BKOutputDir.assignUtf8(dir.file("elsewhere"));
    const auto warnings = briskoModeWarnings(true);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("called output"), std::string::npos);
}

} // namespace
} // namespace corvane::ventilation
