// Saving and loading a hydraulic calculation and "Save modifications before
// run" through cvtool, on the fixture network of 10 pipes with 24 flow steps.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "support/FixtureProject.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using corvane::testing::runCvtool;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;

namespace {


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

    // A flow reconversion invalidates the project's cache, and the saved pair
    // too while the start states are not those it was made for (the
    // conversion leaves the pipes' inflows to the run); once a run has
    // written them as they were, the loaded pair is used as is.
    convertFlow();
    const ToolRun refused = runCvtool({"hydraulics", "load", project, dir.file("run2.wHy")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("The hydraulic calculation was not loaded"), std::string::npos) << refused.err;
    EXPECT_TRUE(runComputesHydraulics());
    EXPECT_EQ(run({"hydraulics", "load", project, dir.file("run2.wHy")}).out, "Hydraulic file: run2\n");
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

// "Load a hydraulic calculation" checks the pair before the project names
// it: a pair of another network, of other counts, without its gas file or
// fingerprint, or changed under its fingerprint is refused with the reason and
// what the next run uses, and the project file stays as it was; the
// project's own saved calculation is accepted and used.
TEST_F(MainCommands, ALoadedCalculationIsCheckedBeforeItIsAccepted) {
    ASSERT_TRUE(runComputesHydraulics());
    run({"hydraulics", "save", project, dir.file("run2")});
    // A calculation of another network of the same counts: P5 wider.
    TempDir otherDir;
    const std::string other = corvane::testing::convertFixtureProject(otherDir, "flow/diurnal24.txt", true);
    run({"edit", other, "--op", "edit-pipe P5 width=0.6 height=0.6", "--op", "save"});
    run({"run", other});
    run({"hydraulics", "save", other, dir.file("other")});

    const std::string water = bytes("run2.wHy");
    const auto write = [&](const std::string& name, const std::string& content) {
        corvane::base::writeFileAtomic(dir.file(name), content);
    };
    std::string changed = water;
    changed[8 + 40] ^= 1; // a velocity of the first pipe step
    struct Case {
        const char* name;
        std::function<void()> make; // writes the pair "bad"
        const char* reason;
    };
    const Case cases[] = {
        {"an 8-byte file and no gas file", [&] { write("bad.wHy", std::string(8, '\0')); },
         "is not complete"},
        {"no gas file", [&] { write("bad.wHy", water); }, "is not complete"},
        {"no fingerprint",
         [&] {
             write("bad.wHy", water);
             write("bad.gHy", bytes("run2.gHy"));
         },
         "has no fingerprint"},
        {"another network",
         [&] {
             write("bad.wHy", bytes("other.wHy"));
             write("bad.gHy", bytes("other.gHy"));
             write("bad.wHy.fingerprint", bytes("other.wHy.fingerprint"));
         },
         "made for another network"},
        {"changed under its fingerprint",
         [&] {
             write("bad.wHy", changed);
             write("bad.gHy", bytes("run2.gHy"));
             write("bad.wHy.fingerprint", bytes("run2.wHy.fingerprint"));
         },
         "do not hold the bytes"},
    };
    for (const Case& c : cases) {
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
    EXPECT_EQ(run({"hydraulics", "load", project, dir.file("run2.wHy")}).out, "Hydraulic file: run2\n");
    EXPECT_FALSE(runComputesHydraulics());
    // A loaded calculation the next run cannot use (the flow converted again
    // since) is not left without a word.
    convertFlow();
    const ToolRun fresh = run({"run", project});
    EXPECT_NE(fresh.err.find("phase: Calculating backwater"), std::string::npos) << fresh.err;
    EXPECT_NE(fresh.err.find("warning: The hydraulic calculation " + dir.file("run2.wHy") + " is not used: "),
              std::string::npos)
        << fresh.err;
}

// The start states (".flw") as their writer wrote them, or refused: a file
// cut at a record boundary or with its second half zeroed stops the run with
// the file's name and the damage, and no result is written.
TEST_F(MainCommands, ADamagedStartStateFileIsRefused) {
    ASSERT_TRUE(runComputesHydraulics());
    const std::string flw = bytes("p_flows.flw");
    const ToolRun record = run({"dump", "cvp", project});
    EXPECT_NE(record.out.find("FlowEntryCount\t" + std::to_string(flw.size() / 456) + "\n"), std::string::npos)
        << record.out;
    std::string zeroed = flw;
    std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(flw.size() / 456 / 2 * 456), zeroed.end(), '\0');
    const struct {
        const char* name;
        std::string bytes;
        const char* damage;
    } cases[] = {
        {"cut at a record boundary", flw.substr(0, flw.size() - 3 * 456), "entries where its writer recorded"},
        {"second half zeroed", zeroed, "is held a second time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        corvane::base::writeFileAtomic(dir.file("p_flows.flw"), c.bytes);
        const ToolRun r = runCvtool({"run", project, "--dump", "end", dir.file("end.tsv")});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(dir.file("p_flows.flw")), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.damage), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("phase: Calculating hydraulics"), std::string::npos) << r.err;
    }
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

} // namespace
