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
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/ParSetRecord.h"
#include "model/ParameterTable.h"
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

// The fixture project converted in `dir` with an output point whose
// quantities are ticked (for the stochastic series), and run once.
std::string runFixtureWithAnOutputPoint(corvane::testing::TempDir& dir) {
    const std::string project = corvane::testing::convertFixtureProject(dir);
    model::PlotPointsSto point{};
    point.PipeNumber = 2;
    point.Position = 10.0;
    for (std::size_t k : {2u, 17u}) point.Parameter[k] = true;
    base::writeRecordFile<model::PlotPointsSto>(dir.file("p_links.pls"), std::vector<model::PlotPointsSto>{point});
    const ToolRun r = runCvtool({"run", project});
    EXPECT_EQ(r.code, 0) << r.err;
    return project;
}

class OwnOutputNames : public ::testing::TestWithParam<OutputCommand> {
protected:
    void SetUp() override {
        project = runFixtureWithAnOutputPoint(dir);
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
    // And the names of the temporaries and kept copies of the program's
    // commits, which the next opening of a project there removes or puts back.
    const std::string folder = fs::path(real).parent_path().string();
    for (const std::string& name : {log, project::lockPathFor(real), project::journalPathFor(real),
                                    project::snapshotJournalPathFor(real), folder + "/.cvtmp-99-1",
                                    folder + "/.cvold-99-1-p_links.net", folder + "/.cvkeep-99-1-p_flow.flw"}) {
        // (A command that gives the file its own extension never writes these names.)
        if (c.written(name) != name) continue;
        expectRefused(name, name);
        ++refused;
    }
    // (The temporary's name has no extension, which some commands add.)
    EXPECT_GE(refused, c.written(log) == log ? 6u : 0u);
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

namespace {

// The commands that write under a name they are given without a project
// open (a parameter file, a parameter text, a merged series output), and
// the worker of a series, whose part the coordinator names: at every name
// of the fixture project's files (its converted files, parameter file,
// hydraulics cache and project file, the files its naming rule gives that
// are not there yet, the same through a link to the folder) and at its log,
// lock and journals, they refuse with status 1 and the export's message
// before anything is written; the project still opens and runs. A
// command that writes parameter files writes the project's parameter file.
struct GivenNameWriter {
    const char* name;
    // The command line that writes `out` in the folder `dir` (of the project p.cvp).
    std::vector<std::string> (*args)(const corvane::testing::TempDir& dir, const std::string& out);
    // Whether its purpose is to write a parameter file.
    bool writesParameterFiles;
};

const GivenNameWriter kGivenNameWriters[] = {
    {"ParamsExportParToIni",
     [](const corvane::testing::TempDir& d, const std::string& out) {
         return std::vector<std::string>{"params", "export", d.file("p.par"), out};
     },
     false},
    {"ParamsImportIniToPar",
     [](const corvane::testing::TempDir& d, const std::string& out) {
         return std::vector<std::string>{"params", "import", d.file("user/params.txt"), out};
     },
     true},
    {"NewPar",
     [](const corvane::testing::TempDir&, const std::string& out) { return std::vector<std::string>{"new-par", out}; },
     true},
    {"Merge",
     [](const corvane::testing::TempDir& d, const std::string& out) {
         return std::vector<std::string>{"merge", out, d.file("user/series.txt")};
     },
     false},
    {"SeriesWorker",
     [](const corvane::testing::TempDir& d, const std::string& out) {
         return std::vector<std::string>{"--series-worker", d.file("p.cvp"), "--runs", "2", "--seed", "1",
                                         "--first", "1", "--count", "1", "--out", out};
     },
     false},
};

// The fixture project, run, with an output point, its log, and the user's
// files in a folder of their own.
class ProjectWithUserFiles : public ::testing::Test {
protected:
    void SetUp() override {
        project = runFixtureWithAnOutputPoint(dir);
        // The user's files, in a folder of their own: a series output (a part
        // to merge) and a parameter text (to import).
        fs::create_directory(dir.file("user"));
        ToolRun r =
            runCvtool({"stochastic", project, "--runs", "2", "--seed", "1", "--out", dir.file("user/series.txt")});
        ASSERT_EQ(r.code, 0) << r.err;
        r = runCvtool({"params", "export", dir.file("p.par"), dir.file("user/params.txt")});
        ASSERT_EQ(r.code, 0) << r.err;
        base::writeFileAtomic(project::projectLogPath(project),
                              "2026-01-02 03:04:05\tA commit cut short was finished.\n");
    }
    // Every name of the project's files, and those the program keeps beside it.
    std::vector<std::string> ownNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.is_regular_file() && e.path().filename() != "links.txt" && e.path().filename() != "flows.txt")
                names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        for (const char* missing : {"p_links.ssh", "p_DefaultDosing.dos"}) names.push_back(dir.file(missing));
        for (const std::string& kept : {project::lockPathFor(project), project::journalPathFor(project),
                                        project::snapshotJournalPathFor(project)})
            names.push_back(kept);
        return names;
    }
    corvane::testing::TempDir dir;
    std::string project;
};

class GivenNameWriters : public ProjectWithUserFiles, public ::testing::WithParamInterface<GivenNameWriter> {};

TEST_P(GivenNameWriters, EveryNameOfAProjectsFilesIsRefusedAndNothingWritten) {
    const GivenNameWriter& w = GetParam();
    fs::create_directory_symlink(dir.path(), dir.file("user/alias"));
    std::vector<std::string> names = ownNames();
    for (const char* viaLink : {"user/alias/p_links.net", "user/alias/p.cvp", "user/alias/p_hydraulics.wHy"})
        names.push_back(dir.file(viaLink));
    EXPECT_GE(names.size(), 25u);
    for (const std::string& name : names) {
        if (w.writesParameterFiles && fs::path(name).filename() == "p.par") continue;
        SCOPED_TRACE(name);
        const bool existed = fs::exists(fs::symlink_status(name));
        const std::string before = base::fileExists(name) ? base::readWholeFile(name) : std::string();
        const ToolRun r = runCvtool(w.args(dir, name));
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find(project::ownProjectFileMessage(name)), std::string::npos) << r.err;
        EXPECT_EQ(fs::exists(fs::symlink_status(name)), existed);
        if (existed) {
            EXPECT_TRUE(base::readWholeFile(name) == before) << "its bytes were changed";
        }
    }
    // The project still opens and runs.
    const ToolRun r = runCvtool({"run", project});
    EXPECT_EQ(r.code, 0) << r.err;
    // Another name is written.
    const std::string mine = dir.file("user/mine.txt");
    if (w.writesParameterFiles) {
        ASSERT_EQ(runCvtool({"new-par", mine}).code, 0);
    }
    const ToolRun written = runCvtool(w.args(dir, mine));
    EXPECT_EQ(written.code, 0) << written.err;
    EXPECT_TRUE(base::fileExists(mine));
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, GivenNameWriters, ::testing::ValuesIn(kGivenNameWriters),
                         [](const ::testing::TestParamInfo<GivenNameWriter>& p) { return std::string(p.param.name); });

class WritersBesideAProject : public ProjectWithUserFiles {};

// What stays: a command whose purpose is to write a parameter file writes a
// project's parameter file, and the parameter export writes the project's
// parameter text again; the project runs.
TEST_F(WritersBesideAProject, AProjectsParameterFileAndParameterTextAreWritten) {
    const std::string par = dir.file("p.par");
    const auto t = static_cast<std::size_t>(model::parameterIndex("T"));
    const auto valueOfT = [&] { return base::readSingleRecord<model::ParSetRecordT>(par).Entries[t].Mean; };
    const double factory = valueOfT();
    // The parameter text with another temperature, imported into the project's parameter file.
    ToolRun r = runCvtool({"params", "export", "--project", project, dir.file("user/remembered.txt")});
    ASSERT_EQ(r.code, 0) << r.err;
    auto record = base::readSingleRecord<model::ParSetRecordT>(par);
    record.Entries[t].Mean = factory + 3;
    base::writeSingleRecord(dir.file("user/warmer.par"), record);
    r = runCvtool({"params", "export", dir.file("user/warmer.par"), dir.file("user/warmer.txt")});
    ASSERT_EQ(r.code, 0) << r.err;
    r = runCvtool({"params", "import", dir.file("user/warmer.txt"), par});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(valueOfT(), factory + 3);
    // The factory set again.
    r = runCvtool({"new-par", par});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(valueOfT(), factory);
    // The text the project remembers is written again by the export: the
    // text of the factory set.
    ASSERT_EQ(runCvtool({"new-par", dir.file("user/factory.par")}).code, 0);
    ASSERT_EQ(runCvtool({"params", "export", dir.file("user/factory.par"), dir.file("user/factory.txt")}).code, 0);
    base::writeFileAtomic(dir.file("user/remembered.txt"), "");
    r = runCvtool({"params", "export", par, dir.file("user/remembered.txt")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(base::readWholeFile(dir.file("user/remembered.txt")) ==
                base::readWholeFile(dir.file("user/factory.txt")));
    r = runCvtool({"run", project});
    EXPECT_EQ(r.code, 0) << r.err;
}

// The series' fixed output files stay writable: a series in workers writes
// its parts beside the iteration output and merges them into it, and merge
// writes that name too.
TEST_F(WritersBesideAProject, TheSeriesFixedOutputFilesAreWritten) {
    const std::string iteration = dir.file("IterationOutput.txt");
    ToolRun r = runCvtool({"stochastic", project, "--runs", "4", "--seed", "1", "--jobs", "2"});
    EXPECT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(base::fileExists(iteration));
    fs::remove(iteration);
    r = runCvtool({"merge", iteration, dir.file("user/series.txt")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(base::readWholeFile(iteration) == base::readWholeFile(dir.file("user/series.txt")));
}

// A project file of another name than "*.cvp" (read as one) and the files of
// a second project in the folder are refused as well, and a link the user
// made to one of them is judged by where it leads.
TEST_F(WritersBesideAProject, AnotherProjectsFilesAndAProjectOfAnyNameAreRefused) {
    fs::copy_file(project, dir.file("copy.project"));
    fs::copy_file(project, dir.file("q.cvp"));
    fs::create_symlink("../q_links.net", dir.file("user/to-q.net"));
    for (const std::string& name : {dir.file("copy.project"), dir.file("q.cvp"), dir.file("q.par"),
                                    dir.file("q_links.net"), dir.file("q_hydraulics.wHy"), dir.file("user/to-q.net"),
                                    project::journalPathFor(dir.file("q.cvp"))}) {
        const std::vector<std::vector<std::string>> commands = {
            {"new-par", name}, {"merge", name, dir.file("user/series.txt")}};
        for (const std::vector<std::string>& args : commands) {
            if (args[0] == "new-par" && fs::path(name).filename() == "q.par") continue;
            SCOPED_TRACE(args[0] + " " + name);
            const std::string before = base::fileExists(name) ? base::readWholeFile(name) : std::string();
            const bool existed = fs::exists(fs::symlink_status(name));
            const ToolRun r = runCvtool(args);
            EXPECT_EQ(r.code, 1) << r.err;
            EXPECT_NE(r.err.find(project::ownProjectFileMessage(name)), std::string::npos) << r.err;
            EXPECT_EQ(fs::exists(fs::symlink_status(name)), existed);
            if (base::fileExists(name)) {
                EXPECT_TRUE(base::readWholeFile(name) == before);
            }
        }
    }
    EXPECT_FALSE(fs::exists(dir.file("q_links.net")));
    // The second project's parameter file is a parameter file.
    const ToolRun r = runCvtool({"new-par", dir.file("q.par")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(base::fileExists(dir.file("q.par")));
}

// The writers that run the project first check the name they write (with
// the extension they add) before the run: on a project whose run takes
// seconds (400 runs), an own name is refused before any phase of a run is
// shown, and nothing in the folder changes: no cache is made, the
// parameter file and the materials are not rewritten.
struct RunningWriter {
    const char* name;
    const char* extension; // of the name it writes
    std::vector<std::string> (*args)(const std::string& project, const std::string& out);
    std::string (*written)(const std::string& out);
};

const RunningWriter kRunningWriters[] = {
    {"ReportResults", ".txt",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"report", "results", p, out, "--runs", "400"};
     },
     asGiven},
    {"ReportFlowPath", ".prn",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"report", "flowpath", p, out, "--path", "P1,P9", "--runs", "400"};
     },
     [](const std::string& out) { return fs::path(out).replace_extension(".prn").string(); }},
    {"ReportPipes", ".txt",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"report", "pipes", p, out, "--runs", "400"};
     },
     asGiven},
    {"Lengths", ".txt",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"lengths", p, out, "--runs", "400"};
     },
     asGiven},
    {"CorrosionScenario", ".cos",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"corrosion", p, "save", out, "--runs", "400"};
     },
     [](const std::string& out) { return fs::path(out).has_extension() ? out : out + ".cos"; }},
    {"AirFlowFile", ".txt",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"vent", "airflow", p, out, "--runs", "400"};
     },
     asGiven},
    {"NodeVents", ".prn",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"vent", "vents", p, "--save", out, "--runs", "400"};
     },
     asGiven},
};

// The folder's files by name, with their bytes (a link by where it leads).
std::map<std::string, std::string> filesWithBytes(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (fs::is_symlink(e.symlink_status()))
            files[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            files[name] = base::readWholeFile(e.path().string());
    }
    return files;
}

class RefusedBeforeTheRun : public ::testing::TestWithParam<RunningWriter> {
protected:
    corvane::testing::TempDir dir;
};

TEST_P(RefusedBeforeTheRun, AnOwnNameCostsNoRunAndChangesNothing) {
    const RunningWriter& w = GetParam();
    const std::string project = corvane::testing::convertFixtureProject(dir);
    // The project remembers a parameter text of the writer's extension.
    const std::string parameterText = dir.file(std::string("parameters") + w.extension);
    ToolRun r = runCvtool({"params", "export", "--project", project, parameterText});
    ASSERT_EQ(r.code, 0) << r.err;
    std::size_t refused = 0;
    for (const std::string& name : {parameterText, dir.file("p_links.net"), project::journalPathFor(project)}) {
        if (w.written(name) != name) continue;
        SCOPED_TRACE(name);
        const std::map<std::string, std::string> before = filesWithBytes(dir.path());
        r = runCvtool(w.args(project, name));
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find(project::ownProjectFileMessage(name)), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("phase: "), std::string::npos) << "the project was run first:\n" << r.err;
        EXPECT_FALSE(base::fileExists(dir.file("p_hydraulics.wHy")));
        EXPECT_TRUE(filesWithBytes(dir.path()) == before) << "a file of the folder was changed";
        ++refused;
    }
    // (The flow-path file takes its own extension: only the parameter text is one.)
    EXPECT_GE(refused, 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryRunningWriter, RefusedBeforeTheRun, ::testing::ValuesIn(kRunningWriters),
                         [](const ::testing::TestParamInfo<RunningWriter>& p) { return std::string(p.param.name); });

// The commands that run a project and write dumps (and a table or file of
// their own): a project that does not open, missing or in use by another
// command, is not run, and the command writes none of its outputs, whether
// the names it was given are files of the project beside (refused, saying
// so) or names of no project: no dump replaces the project file or a
// converted file of the project beside a missing one, or of a project in
// use while that command holds it.
struct DumpingCommand {
    const char* name;
    // The command line for `project` and its own output `out` (if it writes one), before the run options.
    std::vector<std::string> (*args)(const std::string& project, const std::string& out);
};

void PrintTo(const DumpingCommand& c, std::ostream* os) { *os << c.name; }

const DumpingCommand kDumpingCommands[] = {
    {"Run", [](const std::string& p, const std::string&) { return std::vector<std::string>{"run", p}; }},
    {"ReportResults",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"report", "results", p, out};
     }},
    {"ReportNode",
     [](const std::string& p, const std::string&) { return std::vector<std::string>{"report", "node", p, "N2"}; }},
    {"ReportFlowPath",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"report", "flowpath", p, out, "--path", "P1,P9"};
     }},
    {"ReportPipes",
     [](const std::string& p, const std::string& out) { return std::vector<std::string>{"report", "pipes", p, out}; }},
    {"ReportChecks",
     [](const std::string& p, const std::string&) {
         return std::vector<std::string>{"report", "checks", p, "losses"};
     }},
};

using Dumps = std::vector<std::pair<std::string, std::string>>; // kind, file

class NotOpened : public ProjectWithUserFiles, public ::testing::WithParamInterface<DumpingCommand> {
protected:
    // Runs the command for `projectFile` with `dumps`, which must end with
    // status 1, saying `said`, and change nothing in the project's folder or
    // the user's.
    void expectNothingWritten(const std::string& projectFile, const Dumps& dumps, const std::string& said) {
        std::vector<std::string> args = GetParam().args(projectFile, dir.file("user/out.txt"));
        for (const auto& [kind, file] : dumps) args.insert(args.end(), {"--dump", kind, file});
        SCOPED_TRACE(args.back());
        const std::map<std::string, std::string> folder = filesWithBytes(dir.path());
        const std::map<std::string, std::string> user = filesWithBytes(dir.file("user"));
        const ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
        EXPECT_TRUE(filesWithBytes(dir.path()) == folder) << "a file of the project's folder was written:\n" << r.err;
        EXPECT_TRUE(filesWithBytes(dir.file("user")) == user) << "a file of the user's folder was written:\n" << r.err;
    }
};

TEST_P(NotOpened, AMissingProjectWritesNoneOfItsOutputs) {
    const std::string missing = dir.file("missing.cvp");
    // Dumps named as the files of the project beside: refused, saying so.
    expectNothingWritten(missing,
                         {{"water", dir.file("p.cvp")}, {"gas", dir.file("p_links.net")},
                          {"end", dir.file("user/fresh.tsv")}},
                         project::ownProjectFileMessage(dir.file("p.cvp")));
    // Names of no project: not written either.
    expectNothingWritten(missing, {{"end", dir.file("user/fresh.tsv")}, {"nodes", dir.file("fresh.tsv")}},
                         "A file with this name does not exist?");
    EXPECT_FALSE(base::fileExists(missing));
    const ToolRun r = runCvtool({"run", project});
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST_P(NotOpened, AProjectInUseWritesNoneOfItsOutputs) {
    {
        // Another command holds the project.
        const project::ProjectLockGuard held(project);
        // Dumps named as the project's own files: refused, saying so.
        expectNothingWritten(project,
                             {{"nodes", dir.file("p_links.nof")}, {"water", dir.file("p.cvp")},
                              {"end", dir.file("user/fresh.tsv")}},
                             project::ownProjectFileMessage(dir.file("p_links.nof")));
        // Names of no project: not written either.
        expectNothingWritten(project, {{"end", dir.file("user/fresh.tsv")}}, "the project is in use by");
    }
    // Its files are as they were: it runs.
    const ToolRun r = runCvtool({"run", project});
    EXPECT_EQ(r.code, 0) << r.err;
}

INSTANTIATE_TEST_SUITE_P(EveryDumpingCommand, NotOpened, ::testing::ValuesIn(kDumpingCommands),
                         [](const ::testing::TestParamInfo<DumpingCommand>& p) { return std::string(p.param.name); });

// A name the user chose that is a link of another name to a file of the
// project, given to a writer with no project open (the parameter export,
// merge): judged by the file it leads to as well, so refused with nothing
// written, whatever folder the link lies in, however many links lead there,
// by a relative or an absolute name.
struct LinkOfAnotherName {
    const char* name;
    // The links made, each at a name in the project's folder leading to a
    // name ("/" first: that name in the project's folder, absolute).
    std::vector<std::pair<std::string, std::string>> links;
    std::string chosen;  // the name given, in the project's folder
    std::string reached; // the project's file it leads to
    bool relative;       // given relative to the project's folder, the working folder
};

void PrintTo(const LinkOfAnotherName& l, std::ostream* os) { *os << l.name; }

const LinkOfAnotherName kLinksOfAnotherName[] = {
    {"BesideByARelativeName", {{"out.txt", "p_links.net"}}, "out.txt", "p_links.net", true},
    {"BesideByAnAbsoluteName", {{"out.txt", "/p_links.nof"}}, "out.txt", "p_links.nof", false},
    {"InAnotherFolder", {{"user/out.txt", "../p_flows.flw"}}, "user/out.txt", "p_flows.flw", false},
    {"InAnotherFolderByARelativeName", {{"user/out.txt", "/p_links.net"}}, "user/out.txt", "p_links.net", true},
    {"AChainOfLinks",
     {{"user/first.txt", "second.txt"}, {"user/second.txt", "../third.txt"}, {"third.txt", "/p_links.ord"}},
     "user/first.txt",
     "p_links.ord",
     false},
    {"ToTheParameterFile", {{"user/par.txt", "../p.par"}}, "user/par.txt", "p.par", false},
    {"ToTheHydraulicsCache", {{"user/cache.txt", "../p_hydraulics.wHy"}}, "user/cache.txt", "p_hydraulics.wHy", false},
};

// The working folder changed while it lives.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder) : m_before(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(m_before); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    fs::path m_before;
};

class LinksOfAnotherName : public ProjectWithUserFiles,
                           public ::testing::WithParamInterface<LinkOfAnotherName> {};

TEST_P(LinksOfAnotherName, AreJudgedByTheProjectsFileTheyLeadToWithNoProjectOpen) {
    const LinkOfAnotherName& l = GetParam();
    for (const auto& [at, to] : l.links)
        fs::create_symlink(to.front() == '/' ? dir.file(to.substr(1)) : to, dir.file(at));
    const std::string reached = dir.file(l.reached);
    ASSERT_TRUE(base::fileExists(reached));
    const std::string given = l.relative ? l.chosen : dir.file(l.chosen);
    const std::vector<std::vector<std::string>> commands = {{"params", "export", dir.file("p.par"), given},
                                                            {"merge", given, dir.file("user/series.txt")}};
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0] + " " + given);
        const std::string before = base::readWholeFile(reached);
        ToolRun r;
        if (l.relative) {
            const WorkingFolder here(dir.path());
            r = runCvtool(args);
        } else {
            r = runCvtool(args);
        }
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find(project::ownProjectFileMessage(given)), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_symlink(dir.file(l.chosen)));
        EXPECT_TRUE(base::readWholeFile(reached) == before) << "written through the link";
    }
    const ToolRun r = runCvtool({"run", project});
    EXPECT_EQ(r.code, 0) << r.err;
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, LinksOfAnotherName, ::testing::ValuesIn(kLinksOfAnotherName),
                         [](const ::testing::TestParamInfo<LinkOfAnotherName>& p) {
                             return std::string(p.param.name);
                         });

// What the writers write again is written again through a link as directly:
// the parameter export the text the project remembers, with the project
// open or not, and a project's parameter file is one a command that writes
// parameter files may be given (the gate lets it through; the writer itself
// never writes a project's file through a link).
TEST_F(WritersBesideAProject, WhatIsWrittenAgainIsWrittenAgainThroughALink) {
    const std::string remembered = dir.file("user/remembered.txt");
    ToolRun r = runCvtool({"params", "export", "--project", project, remembered});
    ASSERT_EQ(r.code, 0) << r.err;
    fs::create_symlink("remembered.txt", dir.file("user/link.txt"));
    fs::create_symlink("../p.par", dir.file("user/par-link.par"));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"params", "export", "--project", project, dir.file("user/link.txt")},
          std::vector<std::string>{"params", "export", dir.file("p.par"), dir.file("user/link.txt")}}) {
        SCOPED_TRACE(args[2]);
        base::writeFileAtomic(remembered, "");
        r = runCvtool(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(dir.file("user/link.txt")));
        EXPECT_NE(base::readWholeFile(remembered).find("ini="), std::string::npos);
    }
    // With no project open.
    ASSERT_TRUE(project::currentProjectFile().empty());
    for (const std::string& par : {dir.file("p.par"), dir.file("user/par-link.par")}) {
        SCOPED_TRACE(par);
        EXPECT_FALSE(project::ownFileRefusal(par, project::WrittenAgain::ParameterFile).has_value());
        EXPECT_TRUE(project::ownFileRefusal(par).has_value());
    }
}

} // namespace
