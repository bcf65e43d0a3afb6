// Saving and loading a hydraulic calculation and "Save modifications before
// run" through cvtool, on the fixture network of 10 pipes with 24 flow steps.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "model/ProjectSetupRecord.h"
#include "support/FixtureProject.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using corvane::testing::runCvtool;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;

namespace {

// The warning lines of a run, in their order.
std::vector<std::string> warningLines(const ToolRun& r) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < r.err.size()) {
        std::size_t end = r.err.find('\n', at);
        if (end == std::string::npos) end = r.err.size();
        const std::string line = r.err.substr(at, end - at);
        if (line.starts_with("warning: ")) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

class MainCommands : public ::testing::Test {
protected:
    void SetUp() override { project = corvane::testing::convertFixtureProject(dir, "flow/diurnal24.txt", true); }
    void convertFlow() { run({"convert", "flow", project, dir.file("flows.txt"), "--variation"}); }
    ToolRun run(const std::vector<std::string>& args) {
        ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return r;
    }
    // Whether a run of the project computed the hydraulics.
    bool runComputesHydraulics() {
        return run({"run", project}).err.find("phase: Calculating backwater") != std::string::npos;
    }
    std::string bytes(const std::string& name) { return corvane::base::readWholeFile(dir.file(name)); }
    TempDir dir;
    std::string project;
};

TEST_F(MainCommands, ASavedCalculationIsUsedAfterItsLoadAndNeverOverwritten) {
    ASSERT_TRUE(runComputesHydraulics());
    ASSERT_FALSE(runComputesHydraulics()); // the project's own cache

    // The saved files are byte copies of the three files, whatever extension is typed.
    EXPECT_EQ(run({"hydraulics", "save", project, dir.file("run2.txt")}).out, "saved\n");
    EXPECT_EQ(bytes("run2.wHy"), bytes("p_hydraulics.wHy"));
    EXPECT_EQ(bytes("run2.gHy"), bytes("p_hydraulics.gHy"));
    EXPECT_EQ(bytes("run2.wHy.fingerprint"), bytes("p_hydraulics.wHy.fingerprint"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("run2.txt")));
    // Under the project's own name nothing is copied.
    EXPECT_EQ(run({"hydraulics", "save", project, dir.file("p_hydraulics.gHy")}).out, "same as the project's\n");

    // A flow reconversion invalidates the project's cache. The saved pair
    // loaded then is used as if computed for the current flow: the pipes take
    // that flow's inflows as a fresh computation gives them (the conversion
    // leaves them to the run), so the results are those of the same flow
    // computed afresh. The run says whose hydraulics it took; the converted
    // flow file now differs from the one the pair was made for.
    run({"run", project, "--dump", "end", dir.file("fresh.tsv")});
    convertFlow();
    EXPECT_EQ(run({"hydraulics", "load", project, dir.file("run2.wHy")}).out, "Hydraulic file: run2\n");
    const ToolRun used = run({"run", project, "--dump", "end", dir.file("used.tsv")});
    EXPECT_EQ(used.err.find("phase: Calculating backwater"), std::string::npos) << used.err;
    EXPECT_NE(used.err.find("warning: The hydraulics of this run are those of the loaded hydraulic calculation " +
                            dir.file("run2.wHy") + ", computed for other inputs than this run's"),
              std::string::npos)
        << used.err;
    EXPECT_EQ(bytes("used.tsv"), bytes("fresh.tsv"));
    EXPECT_FALSE(runComputesHydraulics());

    // Reconverted again, the run recomputes into the project's own files; the saved ones stay.
    const std::string saved = bytes("run2.wHy") + bytes("run2.gHy") + bytes("run2.wHy.fingerprint");
    std::filesystem::remove(dir.file("p_hydraulics.wHy"));
    convertFlow();
    EXPECT_TRUE(runComputesHydraulics());
    EXPECT_EQ(bytes("run2.wHy") + bytes("run2.gHy") + bytes("run2.wHy.fingerprint"), saved);
    EXPECT_TRUE(std::filesystem::exists(dir.file("p_hydraulics.wHy")));
    EXPECT_FALSE(runComputesHydraulics());
}

TEST_F(MainCommands, SavingBeforeAnyRunOrLoadingAMissingPairFailsAndWritesNothing) {
    const ToolRun r = runCvtool({"hydraulics", "save", project, dir.file("run2")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(project + ": the project has no hydraulic calculation to save; run the project first"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("run2.wHy")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("run2.gHy")));

    // Loading a pair whose ".wHy" file is not there changes nothing.
    const std::string before = bytes("p.cvp");
    const ToolRun load = runCvtool({"hydraulics", "load", project, dir.file("run2")});
    EXPECT_EQ(load.code, 1);
    EXPECT_NE(load.err.find("The file " + dir.file("run2.wHy") + " does not exist"), std::string::npos) << load.err;
    EXPECT_EQ(bytes("p.cvp"), before);
}

// A run of a network edited in memory (edited values run directly) writes a
// cache of that network: once the edits are dropped (the project opened
// anew), the next run computes the hydraulics of the files afresh and gives
// the results of the unedited network.
TEST_F(MainCommands, TheCacheOfANetworkEditedInMemoryIsNotUsedForItsFiles) {
    ASSERT_TRUE(runComputesHydraulics());
    run({"run", project, "--dump", "water", dir.file("unedited.tsv")});
    const ToolRun edited = run({"edit", project, "--op", "edit-pipe P5 width=0.6 height=0.6", "--op", "run"});
    EXPECT_NE(edited.err.find("phase: Calculating backwater"), std::string::npos) << edited.err;
    const ToolRun after = run({"run", project, "--dump", "water", dir.file("after.tsv")});
    EXPECT_NE(after.err.find("phase: Calculating backwater"), std::string::npos) << after.err;
    EXPECT_EQ(bytes("after.tsv"), bytes("unedited.tsv"));
    // The cache written by that run is the files' own again.
    EXPECT_FALSE(runComputesHydraulics());
}

// "Load a hydraulic calculation" refuses only a pair that does not fit the
// network, which no run could read safely: a water file of other pipe or
// step counts, one cut short, a gas file of other counts. The refusal names
// the reason and what the next run uses, and the project file stays as it
// was. A pair without a fingerprint, or changed under it, is taken, and the
// next run reads it and says that it was computed for other inputs; a pair
// without its gas file is taken too (whether it is there is not tested), and
// the next run, which cannot read it, says so and computes the hydraulics.
TEST_F(MainCommands, OnlyAPairThatDoesNotFitTheNetworkIsRefused) {
    ASSERT_TRUE(runComputesHydraulics());
    run({"hydraulics", "save", project, dir.file("run2")});
    // A calculation of the same network with one step.
    TempDir steadyDir;
    const std::string steady = corvane::testing::convertFixtureProject(steadyDir, "flow/average.txt", false);
    run({"run", steady});
    run({"hydraulics", "save", steady, dir.file("steady")});

    const std::string water = bytes("run2.wHy");
    const auto write = [&](const std::string& name, const std::string& content) {
        corvane::base::writeFileAtomic(dir.file(name), content);
    };
    struct Case {
        const char* name;
        std::function<void()> make; // writes the pair "bad"
        const char* reason;
    };
    const Case refused[] = {
        {"an 8-byte file", [&] { write("bad.wHy", std::string(8, '\0')); }, "another number of pipes or time steps"},
        {"one time step",
         [&] {
             write("bad.wHy", bytes("steady.wHy"));
             write("bad.gHy", bytes("steady.gHy"));
         },
         "another number of pipes or time steps"},
        {"cut short", [&] { write("bad.wHy", water.substr(0, water.size() - 197)); }, "not of the size"},
        {"gas of one time step",
         [&] {
             write("bad.wHy", water);
             write("bad.gHy", bytes("steady.gHy"));
         },
         "another number of pipes or time steps"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"bad.wHy", "bad.gHy", "bad.wHy.fingerprint"}) std::filesystem::remove(dir.file(name));
        c.make();
        const std::string before = bytes("p.cvp");
        const ToolRun load = runCvtool({"hydraulics", "load", project, dir.file("bad.wHy")});
        EXPECT_EQ(load.code, 1);
        EXPECT_EQ(load.out, "");
        EXPECT_NE(load.err.find("The hydraulic calculation was not loaded: " + dir.file("bad.wHy")), std::string::npos)
            << load.err;
        EXPECT_NE(load.err.find(c.reason), std::string::npos) << load.err;
        EXPECT_NE(load.err.find("The next run uses the hydraulic calculation " + dir.file("p_hydraulics.wHy")),
                  std::string::npos)
            << load.err;
        EXPECT_EQ(bytes("p.cvp"), before);
        EXPECT_FALSE(runComputesHydraulics());
    }

    std::string changed = water;
    changed[8 + 40] ^= 1; // a velocity of the first pipe step
    struct Taken {
        const char* name;
        std::function<void()> make;
        bool read;        // the next run reads the pair
        const char* said; // what the run says of it
    };
    const Taken taken[] = {
        {"no fingerprint",
         [&] {
             write("bad.wHy", water);
             write("bad.gHy", bytes("run2.gHy"));
         },
         true, "computed for other inputs than this run's (the calculation was made for another network, flow or "
               "parameters, or has no fingerprint); they are used as they are"},
        {"changed under its fingerprint",
         [&] {
             write("bad.wHy", changed);
             write("bad.gHy", bytes("run2.gHy"));
             write("bad.wHy.fingerprint", bytes("run2.wHy.fingerprint"));
         },
         true, "computed for other inputs than this run's (the files do not hold the bytes their fingerprint vouches "
               "for); they are used as they are"},
        {"no gas file", [&] { write("bad.wHy", water); }, false,
         "is not used: the pair of files (.wHy and .gHy) is not complete or cannot be read. The hydraulics are "
         "computed afresh into the project's own files"},
    };
    for (const Taken& c : taken) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"bad.wHy", "bad.gHy", "bad.wHy.fingerprint"}) std::filesystem::remove(dir.file(name));
        c.make();
        EXPECT_EQ(run({"hydraulics", "load", project, dir.file("bad.wHy")}).out, "Hydraulic file: bad\n");
        const ToolRun r = run({"run", project, "--dump", "water", dir.file("water.tsv")});
        EXPECT_EQ(r.err.find("phase: Calculating backwater") == std::string::npos, c.read) << r.err;
        const std::string lead = c.read ? "warning: The hydraulics of this run are those of the loaded hydraulic "
                                          "calculation " + dir.file("bad.wHy") + ", "
                                        : "warning: The hydraulic calculation " + dir.file("bad.wHy") + " ";
        EXPECT_NE(r.err.find(lead + c.said), std::string::npos) << r.err;
        if (!c.read) continue;
        // What the run took is what the pair holds: the changed velocity too.
        run({"hydraulics", "load", project, dir.file("run2.wHy")});
        const ToolRun own = run({"run", project, "--dump", "water", dir.file("own.tsv")});
        EXPECT_EQ(own.err.find("phase: Calculating backwater"), std::string::npos) << own.err;
        EXPECT_EQ(bytes("water.tsv") == bytes("own.tsv"), bytes("bad.wHy") == water);
    }
}

// A pair saved from another flow of the same network: "Load a hydraulic
// calculation" takes it, and the next run reads its hydraulics from it as if
// they had been computed for the current flow (the water hydraulics the run
// shows are those of the other flow's run), saying that they were computed
// for other inputs. The project's own cache keeps its rule: once the loaded
// pair no longer holds (the flow converted again), the run computes afresh.
TEST_F(MainCommands, ARunAfterLoadingAPairOfAnotherFlowReadsItAndSaysSo) {
    TempDir otherDir;
    const std::string other = corvane::testing::convertFixtureProject(otherDir, "flow/diurnal24.txt", true);
    // The other flow: the same rows in L/s instead of m3/h.
    std::string flows = corvane::base::readWholeFile(otherDir.file("flows.txt"));
    const std::size_t unit = flows.find("m3/h");
    ASSERT_NE(unit, std::string::npos);
    flows.replace(unit, 4, "l/s");
    corvane::base::writeFileAtomic(otherDir.file("flows.txt"), flows);
    run({"convert", "flow", other, otherDir.file("flows.txt"), "--variation"});
    run({"run", other, "--dump", "water", dir.file("other.tsv")});
    run({"hydraulics", "save", other, dir.file("other")});

    ASSERT_TRUE(runComputesHydraulics());
    run({"run", project, "--dump", "water", dir.file("own.tsv")});
    ASSERT_NE(bytes("own.tsv"), bytes("other.tsv"));

    EXPECT_EQ(run({"hydraulics", "load", project, dir.file("other.wHy")}).out, "Hydraulic file: other\n");
    const ToolRun loaded = run({"run", project, "--dump", "water", dir.file("loaded.tsv")});
    EXPECT_EQ(loaded.err.find("phase: Calculating backwater"), std::string::npos) << loaded.err;
    EXPECT_EQ(bytes("loaded.tsv"), bytes("other.tsv"));
    EXPECT_NE(loaded.err.find("warning: The hydraulics of this run are those of the loaded hydraulic calculation " +
                              dir.file("other.wHy") +
                              ", computed for other inputs than this run's (the calculation was made for another "
                              "network, flow or parameters, or has no fingerprint); they are used as they are"),
              std::string::npos)
        << loaded.err;
    // The next run reads it again; the saved files are never written over.
    const std::string saved = bytes("other.wHy") + bytes("other.gHy") + bytes("other.wHy.fingerprint");
    EXPECT_FALSE(runComputesHydraulics());
    convertFlow();
    const ToolRun fresh = run({"run", project, "--dump", "water", dir.file("fresh.tsv")});
    EXPECT_NE(fresh.err.find("phase: Calculating backwater"), std::string::npos) << fresh.err;
    EXPECT_NE(fresh.err.find("warning: The hydraulic calculation " + dir.file("other.wHy") + " is not used: "),
              std::string::npos)
        << fresh.err;
    EXPECT_EQ(bytes("fresh.tsv"), bytes("own.tsv"));
    EXPECT_EQ(bytes("other.wHy") + bytes("other.gHy") + bytes("other.wHy.fingerprint"), saved);
}

// A pair saved by this engine keeps in its fingerprint the warnings its
// hydraulics stage gave (here: the backwater march of a pipe 1 cm wide at
// its bound in every step): the run that reads it after "Load a hydraulic
// calculation" gives the fresh run's warnings in their order, after the line
// that names the pair. A pair of an engine before the versions of the
// hydraulics (a fingerprint with no version and no stage warnings) is used
// all the same, said to be computed for this run's inputs, and warns of
// nothing the fresh run did not.
TEST_F(MainCommands, ALoadedPairGivesTheWarningsOfItsHydraulicsWhicheverEngineMadeIt) {
    run({"edit", project, "--op", "edit-pipe P9 width=0.01", "--op", "save"});
    const ToolRun fresh = run({"run", project});
    ASSERT_NE(fresh.err.find("phase: Calculating backwater"), std::string::npos) << fresh.err;
    const std::vector<std::string> warnings = warningLines(fresh);
    ASSERT_NE(std::find(warnings.begin(), warnings.end(),
                        "warning: The backwater march of the pipe P9 in time step 24 reached its limit of 100000 "
                        "iterations; the last value is used."),
              warnings.end())
        << fresh.err;
    run({"hydraulics", "save", project, dir.file("run2")});
    EXPECT_EQ(run({"hydraulics", "load", project, dir.file("run2.wHy")}).out, "Hydraulic file: run2\n");
    const std::string used = "warning: The hydraulics of this run are those of the loaded hydraulic calculation " +
                             dir.file("run2.wHy") + ", computed for this run's network, flow and parameters";
    std::vector<std::string> expected{used};
    expected.insert(expected.end(), warnings.begin(), warnings.end());
    const ToolRun loaded = run({"run", project});
    EXPECT_EQ(loaded.err.find("phase: Calculating backwater"), std::string::npos) << loaded.err;
    EXPECT_EQ(warningLines(loaded), expected);

    std::string earlier = bytes("run2.wHy.fingerprint");
    const std::size_t version = earlier.find("\nversion=");
    ASSERT_NE(version, std::string::npos) << earlier;
    earlier.erase(version + 1, earlier.find('\n', version + 1) - version);
    const std::size_t stage = earlier.find("\nwarnings="), checksums = earlier.find("\nwater-content=");
    ASSERT_NE(stage, std::string::npos) << earlier;
    ASSERT_NE(checksums, std::string::npos) << earlier;
    earlier.erase(stage + 1, checksums - stage);
    corvane::base::writeFileAtomic(dir.file("run2.wHy.fingerprint"), earlier);
    const ToolRun old = run({"run", project});
    EXPECT_EQ(old.err.find("phase: Calculating backwater"), std::string::npos) << old.err;
    const std::vector<std::string> oldWarnings = warningLines(old);
    ASSERT_FALSE(oldWarnings.empty());
    EXPECT_EQ(oldWarnings[0], used);
    for (const std::string& line : oldWarnings)
        EXPECT_NE(std::find(expected.begin(), expected.end(), line), expected.end()) << "a new line: " << line;
}

// The gap bytes of the project record carry no value: a project whose record
// an earlier build left with bytes in its gaps (a count of start states at
// 11676 among them) runs as before, and the file is written with zeros there.
TEST_F(MainCommands, AProjectRecordWithBytesInItsGapsRuns) {
    run({"run", project, "--dump", "end", dir.file("end.tsv")});
    const std::string flw = bytes("p_flows.flw");
    std::string record = bytes("p.cvp");
    ASSERT_EQ(record.size(), 11680u);
    const std::uint32_t stale = static_cast<std::uint32_t>(flw.size() / 456 + 7);
    std::memcpy(record.data() + 11676, &stale, 4);
    record[11673] = '\x5A';
    record[10510] = '\x01';
    record[10527] = '\x7F';
    corvane::base::writeFileAtomic(dir.file("p.cvp"), record);

    const ToolRun again = runCvtool({"run", project, "--dump", "end", dir.file("again.tsv")});
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(bytes("again.tsv"), bytes("end.tsv"));
    const std::string after = bytes("p.cvp");
    EXPECT_EQ(after.substr(11673), std::string(7, '\0'));
    EXPECT_EQ(after.substr(10510, 2), std::string(2, '\0'));
    EXPECT_EQ(after[10527], '\0');
}

// A start-state file with its second half zeroed (every zeroed record names
// pipe 0, step 0) stops the run with the file's name and the damage, and no
// result is written.
TEST_F(MainCommands, AStartStateFileHoldingASlotTwiceIsRefused) {
    ASSERT_TRUE(runComputesHydraulics());
    const std::string flw = bytes("p_flows.flw");
    std::string zeroed = flw;
    std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(flw.size() / 456 / 2 * 456), zeroed.end(), '\0');
    corvane::base::writeFileAtomic(dir.file("p_flows.flw"), zeroed);
    const ToolRun r = runCvtool({"run", project, "--dump", "end", dir.file("end.tsv")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(dir.file("p_flows.flw")), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("is held a second time"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("phase: Calculating hydraulics"), std::string::npos) << r.err;
    corvane::base::writeFileAtomic(dir.file("p_flows.flw"), flw);
    EXPECT_FALSE(runComputesHydraulics());
}

TEST_F(MainCommands, SavingModificationsWithoutEditsWritesTheSameFilesAndTheNextRunRecomputes) {
    ASSERT_TRUE(runComputesHydraulics());
    const std::string net = bytes("p_links.net"), flw = bytes("p_flows.flw");
    EXPECT_EQ(run({"savemods", project}).out, "saved\n");
    EXPECT_EQ(bytes("p_links.net"), net);
    EXPECT_EQ(bytes("p_flows.flw"), flw);
    EXPECT_TRUE(runComputesHydraulics());
}

// A project made through a linked path of its folder and run through its real
// path (and the other way) is one project with one cache: each run reads the
// cache the other wrote as the project's own, by its fingerprint, and none
// takes it for a calculation somebody loaded. So too when the record names
// the cache through the link, as an earlier build wrote it.
TEST(CacheThroughALinkedPath, TheRealAndTheLinkedPathUseTheProjectsOwnCache) {
    TempDir dir;
    const std::string real = dir.file("real"), link = dir.file("link");
    std::filesystem::create_directories(real);
    std::filesystem::create_directory_symlink(real, link);
    const std::string fixtures = std::string(CORVANE_FIXTURES) + "/";
    corvane::base::writeFileAtomic(real + "/links.txt", corvane::base::readWholeFile(fixtures + "links/links.txt"));
    corvane::base::writeFileAtomic(real + "/flows.txt", corvane::base::readWholeFile(fixtures + "flow/diurnal24.txt"));
    const auto must = [](const std::vector<std::string>& args) {
        ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return r;
    };
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"new", link + "/p.cvp"},
             {"convert", "network", link + "/p.cvp", link + "/links.txt"},
             {"convert", "flow", link + "/p.cvp", link + "/flows.txt", "--variation"}})
        must(args);
    const auto computes = [&](const std::string& project) {
        const ToolRun r = must({"run", project});
        EXPECT_EQ(r.err.find("loaded hydraulic calculation"), std::string::npos) << r.err;
        return r.err.find("phase: Calculating backwater") != std::string::npos;
    };
    ASSERT_TRUE(computes(link + "/p.cvp"));
    // The cache's names in the record spelled through the link.
    std::string bytes = corvane::base::readWholeFile(real + "/p.cvp");
    ASSERT_EQ(bytes.size(), sizeof(corvane::model::ProjectSetupRecordT));
    corvane::model::ProjectSetupRecordT r{};
    std::memcpy(static_cast<void*>(&r), bytes.data(), sizeof r);
    r.WaterHydFile.assignUtf8(link + "/p_hydraulics.wHy");
    r.GasHydFile.assignUtf8(link + "/p_hydraulics.gHy");
    std::memcpy(bytes.data(), static_cast<const void*>(&r), sizeof r);
    corvane::base::writeFileAtomic(real + "/p.cvp", bytes);
    for (const std::string& project : {real + "/p.cvp", link + "/p.cvp", real + "/p.cvp"}) {
        SCOPED_TRACE(project);
        EXPECT_FALSE(computes(project));
    }
    // A flow converted again is noticed whichever path runs next.
    must({"convert", "flow", real + "/p.cvp", real + "/flows.txt", "--variation"});
    EXPECT_TRUE(computes(link + "/p.cvp"));
    EXPECT_FALSE(computes(real + "/p.cvp"));
}

} // namespace
