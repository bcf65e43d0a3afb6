// The commands that write a file under a name they are given, after a run of
// the fixture project: a name that is one of the project's own files (its
// converted flow, parameter file, project file, input texts, and its
// parameter file and hydraulics cache through a link to its folder), the
// files the program keeps beside the project file (its log, its lock, its
// commit and snapshot journals), and a symbolic link that leads to an own
// file not there (yet) are refused with status 1 and the export's message
// before anything is written, and the file keeps its bytes; another name is
// written, through a symbolic link the user put there too. "Write an air
// flow file" writes the project's own air-flow text again: the round trip
// with Brisko, twice under the name it proposes.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/RunRecords.h"
#include "project/CommitJournal.h"
#include "project/OwnFiles.h"
#include "project/ProjectFiles.h"
#include "project/ProjectLock.h"
#include "support/FixtureProject.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using namespace corvane;
using corvane::testing::runCvtool;
using corvane::testing::ToolRun;

namespace {

namespace fs = std::filesystem;

struct OutputCommand {
    const char* name;
    // The command line that writes `out` for `project`.
    std::vector<std::string> (*args)(const std::string& project, const std::string& out);
    // The file it writes for the name given (empty: it writes nothing and fails nothing).
    std::string (*written)(const std::string& out);
};

std::string asGiven(const std::string& out) { return out; }

class OwnOutputNames : public ::testing::TestWithParam<OutputCommand> {
protected:
    void SetUp() override {
        project = corvane::testing::convertFixtureProject(dir);
        // An output point with quantities ticked, for the stochastic series.
        model::PlotPointsSto point{};
        point.PipeNumber = 2;
        point.Position = 10.0;
        for (std::size_t k : {2u, 17u}) point.Parameter[k] = true;
        base::writeRecordFile<model::PlotPointsSto>(dir.file("p_links.pls"), std::vector<model::PlotPointsSto>{point});
        const ToolRun r = runCvtool({"run", project});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // Runs the command for the chosen name `name`, which it must refuse with
    // the export's message (naming `named`) and without writing a byte.
    void expectRefused(const std::string& name, const std::string& named) {
        SCOPED_TRACE(name);
        const bool existed = fs::exists(fs::symlink_status(named));
        const std::string before = base::fileExists(named) ? base::readWholeFile(named) : std::string();
        const ToolRun r = runCvtool(GetParam().args(project, name));
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find(project::ownProjectFileMessage(named)), std::string::npos) << r.err;
        EXPECT_EQ(fs::exists(fs::symlink_status(named)), existed);
        if (base::fileExists(named)) {
            EXPECT_TRUE(base::readWholeFile(named) == before) << "its bytes were changed";
        }
    }
    corvane::testing::TempDir dir;
    std::string project;
};

const OutputCommand kCommands[] = {
    {"ReportResults",
     [](const std::string& p, const std::string& out) { return std::vector<std::string>{"report", "results", p, out}; },
     asGiven},
    {"ReportPipes",
     [](const std::string& p, const std::string& out) { return std::vector<std::string>{"report", "pipes", p, out}; },
     asGiven},
    {"ReportFlowPath",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"report", "flowpath", p, out, "--path", "P1,P9"};
     },
     [](const std::string& out) { return fs::path(out).replace_extension(".prn").string(); }},
    {"Lengths", [](const std::string& p, const std::string& out) { return std::vector<std::string>{"lengths", p, out}; },
     asGiven},
    {"CorrosionScenario",
     [](const std::string& p, const std::string& out) { return std::vector<std::string>{"corrosion", p, "save", out}; },
     [](const std::string& out) { return fs::path(out).has_extension() ? out : out + ".cos"; }},
    {"CalibrationTargets",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"caltargets", p, "export", out};
     },
     [](const std::string& out) { return out.find(".txt") == std::string::npos ? out + ".txt" : out; }},
    {"HydraulicCalculation",
     [](const std::string& p, const std::string& out) { return std::vector<std::string>{"hydraulics", "save", p, out}; },
     // The project's own pair by its own name is the project's: nothing is copied then.
     [](const std::string& out) {
         return fs::path(out).filename() == "p_hydraulics.wHy"
                    ? (out.find("/alias/") == std::string::npos ? std::string() : out)
                    : fs::path(out).replace_extension(".wHy").string();
     }},
    {"RunDump",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"run", p, "--dump", "water", out};
     },
     asGiven},
    {"BatchOut",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"batch", p, "--sweep", "T", "10", "12", "2", "--seed", "1", "--out", out};
     },
     asGiven},
    {"StochasticOut",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"stochastic", p, "--runs", "2", "--seed", "1", "--out", out};
     },
     asGiven},
    {"ParamsExport",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"params", "export", "--project", p, out};
     },
     asGiven},
    {"WindowIniSave",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"window", p, "--op", "ini-save " + out};
     },
     [](const std::string& out) { return fs::path(out).has_extension() ? out : out + ".ini"; }},
    {"DoseCalExport",
     [](const std::string& p, const std::string& out) { return std::vector<std::string>{"dosecal", p, "export", out}; },
     asGiven},
    {"MapTransformation",
     [](const std::string& p, const std::string& out) { return std::vector<std::string>{"gis", "pam", p, out}; },
     [](const std::string& out) { return fs::path(out).replace_extension(".pam").string(); }},
    {"NodeVents",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"vent", "vents", p, "--save", out};
     },
     asGiven},
    {"AirFlowFile",
     [](const std::string& p, const std::string& out) { return std::vector<std::string>{"vent", "airflow", p, out}; },
     asGiven},
    {"ModifiedFlow",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"edit", p, "--op", "modify-flow P9 2 " + out};
     },
     asGiven},
    {"ModifiedQuality",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"edit", p, "--op", "modify-quality P9 " + out};
     },
     asGiven},
};

TEST_P(OwnOutputNames, AProjectsOwnFileIsRefusedAndAnotherNameWritten) {
    const OutputCommand& c = GetParam();
    // The folder by another name too: a link to it.
    fs::create_directory_symlink(dir.path(), dir.file("alias"));
    std::vector<std::string> own = {dir.file("p.cvp"),       dir.file("p.par"),
                                    dir.file("links.txt"),   dir.file("flows.txt"),
                                    dir.file("alias/p.par"), dir.file("alias/p_hydraulics.wHy")};
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().extension() == ".flw") own.push_back(e.path().string());
    std::size_t refused = 0;
    for (const std::string& name : own) {
        if (c.written(name) != name) continue;
        ASSERT_TRUE(base::fileExists(name)) << name;
        expectRefused(name, name);
        ++refused;
    }
    // (The flow-path file and the map transformation take their own
    // extensions, which no file of the project has.)
    const bool ownExtension = std::string(c.name) == "ReportFlowPath" || std::string(c.name) == "MapTransformation";
    EXPECT_GE(refused, ownExtension ? 0u : 1u);

    const std::string mine = dir.file("mine.txt");
    const ToolRun r = runCvtool(c.args(project, mine));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(base::fileExists(c.written(mine)));
}

// The files the program keeps beside the real project file: its log (with
// the history of its recoveries), its lock (held while the command runs) and
// its commit and snapshot journals (which a command would then find and act
// on). A command given one of these names writes nothing.
TEST_P(OwnOutputNames, TheLogLockAndJournalsAreRefused) {
    const OutputCommand& c = GetParam();
    const std::string real = project::realProjectPath(project);
    const std::string log = project::projectLogPath(real);
    base::writeFileAtomic(log, "2026-01-02 03:04:05\tA commit cut short was finished.\n");
    std::size_t refused = 0;
    for (const std::string& name : {log, project::lockPathFor(real), project::journalPathFor(real),
                                    project::snapshotJournalPathFor(real)}) {
        // (A command that gives the file its own extension never writes these names.)
        if (c.written(name) != name) continue;
        expectRefused(name, name);
        ++refused;
    }
    EXPECT_EQ(refused, c.written(log) == log ? 4u : 0u);
    // The project still opens and runs: no journal was left to act on.
    const ToolRun r = runCvtool({"run", project});
    EXPECT_EQ(r.code, 0) << r.err;
}

// A symbolic link the user chose is written through, to the file it leads
// to, whether that file exists or not; the link stays.
TEST_P(OwnOutputNames, ALinkTheUserChoseIsWrittenThrough) {
    const OutputCommand& c = GetParam();
    const std::string chosen = dir.file("linked.txt");
    const std::string at = c.written(chosen);
    fs::create_directory(dir.file("mine"));
    const std::string target = dir.file("mine/target" + fs::path(at).extension().string());
    fs::create_symlink("mine/" + fs::path(target).filename().string(), at);
    for (const char* round : {"the target not there yet", "the target there"}) {
        SCOPED_TRACE(round);
        const ToolRun r = runCvtool(c.args(project, chosen));
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(at));
        ASSERT_TRUE(base::fileExists(target));
        EXPECT_FALSE(base::readWholeFile(target).empty());
        base::writeFileAtomic(target, "");
    }
}

// A link the user chose that leads to an own file which is not there (the
// project's sediment sections without a sediment file, its dosing plan
// before any dosing): judged by where it leads, and refused.
TEST_P(OwnOutputNames, ADanglingLinkToAMissingOwnFileIsRefused) {
    const OutputCommand& c = GetParam();
    for (const char* missing : {"p_links.ssh", "p_DefaultDosing.dos"}) {
        ASSERT_FALSE(fs::exists(dir.file(missing)));
        const std::string chosen = dir.file(std::string("dangling-") + missing);
        const std::string at = c.written(chosen);
        fs::create_symlink(missing, at);
        expectRefused(chosen, at);
        EXPECT_FALSE(fs::exists(dir.file(missing)));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, OwnOutputNames, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<OutputCommand>& p) { return std::string(p.param.name); });

// The edit operations that write their files under fixed names into a
// folder the user chose: a name there that is a link to an own file not
// there is refused, saying so, and nothing is written through it, whichever
// of the operation's files it is (the truncation's nodes file is written
// after its other three).
struct FolderWriter {
    const char* name;
    const char* operation; // the operation's words before the folder
    const char* file;      // one of the files it writes there
};

const FolderWriter kFolderWriters[] = {
    {"TruncatedNetwork", "truncate N2 N5", "TruncNetwork.txt"},
    {"TruncationNodes", "truncate N2 N5", "TruncNodes.txt"},
    {"Extraction", "extract P4", "UpStreamPartOfNetwork.txt"},
    {"ModifiedNetwork", "export", "network.txt"},
};

class OwnNamesInAChosenFolder : public ::testing::TestWithParam<FolderWriter> {
protected:
    corvane::testing::TempDir dir;
};

TEST_P(OwnNamesInAChosenFolder, ALinkThereToAMissingOwnFileIsRefusedSayingSo) {
    const FolderWriter& w = GetParam();
    const std::string project = corvane::testing::convertFixtureProject(dir);
    fs::create_directory(dir.file("out"));
    const std::string at = dir.file(std::string("out/") + w.file);
    fs::create_symlink("../p_links.ssh", at);
    const ToolRun r = runCvtool({"edit", project, "--op", std::string(w.operation) + " " + dir.file("out")});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("message: " + project::ownProjectFileMessage(at)), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_symlink(at));
    EXPECT_FALSE(fs::exists(dir.file("p_links.ssh")));
}

INSTANTIATE_TEST_SUITE_P(EveryFolderWriter, OwnNamesInAChosenFolder, ::testing::ValuesIn(kFolderWriters),
                         [](const ::testing::TestParamInfo<FolderWriter>& p) { return std::string(p.param.name); });

// The round trip with Brisko twice: its output loaded, the air-flow file
// written under the name the command proposes beside the network text,
// converted into the project, and written again there from the second
// round on. Converted files and the other own files stay refused.
class AirFlowRoundTrip : public ::testing::Test {
protected:
    corvane::testing::TempDir dir;
};

TEST_F(AirFlowRoundTrip, TheProposedNameIsWrittenAgainInEveryRound) {
    const std::string project = corvane::testing::convertFixtureProject(dir);
    // The name "Write an air flow file" proposes: the project's name and " Air Flow.txt".
    const std::string air = dir.file("p Air Flow.txt");
    const std::string heads = "ASSET_ID\tus_node_id\tds_node_id\tq_pipe\tu\tq_vent\tp_up\tp_dn\tu_err\n";
    for (const char* flow : {"0.5", "0.25", "0.125"}) {
        SCOPED_TRACE(flow);
        // What Brisko wrote this round.
        base::writeFileAtomic(dir.file("out.txt"),
                              heads + "P1\tN1\tN2\t" + flow + "\t1\t0.01\t101000\t100900\t0.25\n");
        ToolRun r = runCvtool({"vent", "load", project, dir.file("out.txt")});
        ASSERT_EQ(r.code, 0) << r.err;
        r = runCvtool({"vent", "airflow", project, air});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string text = base::readWholeFile(air);
        EXPECT_NE(text.find("P1\t" + std::string(flow) + std::string(10 - std::string(flow).size(), '0') + "\t"),
                  std::string::npos)
            << text;
        r = runCvtool({"convert", "airflow", project, air});
        ASSERT_EQ(r.code, 0) << r.err;
        const ToolRun record = runCvtool({"dump", "cvp", project});
        ASSERT_NE(record.out.find("AirFlowFileName\t" + air + "\n"), std::string::npos) << record.out;
    }
    // The converted air flows and the other texts are not the air-flow text.
    for (const std::string& own : {dir.file("p_GasFlow.pix"), dir.file("links.txt"), dir.file("p_links.net")}) {
        SCOPED_TRACE(own);
        const std::string before = base::readWholeFile(own);
        const ToolRun r = runCvtool({"vent", "airflow", project, own});
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find(project::ownProjectFileMessage(own)), std::string::npos) << r.err;
        EXPECT_TRUE(base::readWholeFile(own) == before);
    }
}

} // namespace
