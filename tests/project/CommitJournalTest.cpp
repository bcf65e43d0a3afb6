// The commit journal: its text read back whole or refused, a commit cut
// short rolled back or forward from it, what the user is told and logged, and
// a full disk at each write of a commit.
#include "project/CommitJournal.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Paths.h"
#include "base/RecordFile.h"
#include "base/RecordingMessageSink.h"
#include "parameters/exchange/ParameterExchange.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/conversions/FlowConversion.h"
#include "support/TempDir.h"

using namespace corvane;
using buildertest::RecordingBuilderUi;
using project::CommitPlan;
using project::JournalContents;

namespace {

// Clears the step hook however the test ends.
struct StepHookGuard {
    ~StepHookGuard() { base::setFileStepHook(nullptr); }
};

class Journal : public ::testing::Test {
protected:
    std::string file(const std::string& name) const { return dir.file(name); }
    std::string tmp(const std::string& n) const { return dir.file(".cvtmp-1-" + n); }
    std::string old(const std::string& target) const { return dir.file(".cvold-1-0-" + target); }

    // A commit of three files of the project (the project file last), with
    // its disk state set up as a crash after `renamesDone` of its renames
    // left it: each file "p.par" has old bytes "old p.par" and new bytes
    // "new p.par"; "p_hydraulics.wHy" is new. The earlier project record
    // names the converted file "p_GasFlow.pix", which the commit retires
    // (without `record` it is no record and nothing is retired).
    CommitPlan cutShort(int renamesDone, bool complete = false, bool record = true) {
        CommitPlan plan;
        plan.renames = {{tmp("p.par"), file("p.par"), old("p.par")},
                        {tmp("p_hydraulics.wHy"), file("p_hydraulics.wHy"), ""},
                        {tmp("p.cvp"), project, old("p.cvp")}};
        if (record) {
            plan.deletions = {file("p_GasFlow.pix")};
            base::writeFileAtomic(file("p_GasFlow.pix"), "retired");
        }
        base::writeFileAtomic(file("p.par"), "old p.par");
        base::writeFileAtomic(project, record ? oldRecord() : std::string("old p.cvp"));
        for (const auto& r : plan.renames) base::writeFileAtomic(r.temporary, "new " + base::fileNameOfPath(r.target));
        for (int i = 0; i < renamesDone; ++i) {
            const auto& r = plan.renames[static_cast<std::size_t>(i)];
            if (!r.backup.empty()) std::filesystem::rename(r.target, r.backup);
            std::filesystem::rename(r.temporary, r.target);
        }
        base::writeFileAtomic(project::journalPathFor(project), project::journalText({plan, complete, {}}));
        return plan;
    }

    // The project record before the commit.
    std::string oldRecord() const {
        model::ProjectSetupRecordT r{};
        r.GasFlowRecordFile.assignUtf8(file("p_GasFlow.pix"));
        return buildertest::bytesOf(r);
    }

    corvane::testing::TempDir dir;
    const std::string project = dir.file("p.cvp");
};

TEST_F(Journal, ItsTextReadsBackAsWritten) {
    CommitPlan plan;
    plan.renames = {{tmp("a"), file("a"), old("a")}, {tmp("p.cvp"), project, ""}};
    plan.deletions = {file("x"), file("y")};
    for (const bool complete : {false, true}) {
        const JournalContents back =
            project::readJournalText(project::journalText({plan, complete, {}}), project::journalPathFor(project));
        EXPECT_EQ(back.complete, complete);
        ASSERT_EQ(back.plan.renames.size(), 2u);
        EXPECT_EQ(back.plan.renames[0].temporary, tmp("a"));
        EXPECT_EQ(back.plan.renames[0].target, file("a"));
        EXPECT_EQ(back.plan.renames[0].backup, old("a"));
        EXPECT_EQ(back.plan.renames[1].backup, "");
        EXPECT_EQ(back.plan.deletions, plan.deletions);
    }
    // A complete mark cut short counts as none.
    const std::string marked = project::journalText({plan, true, {}});
    EXPECT_FALSE(project::readJournalText(marked.substr(0, marked.size() - 3), project::journalPathFor(project)).complete);
    // A name that would break its line is refused before anything is written.
    plan.deletions.push_back(file("bad\nname"));
    EXPECT_THROW(project::journalText({plan, false, {}}), base::FileError);
}

TEST_F(Journal, ADamagedTextIsRefusedWithItsReason) {
    CommitPlan plan;
    plan.renames = {{tmp("a"), file("a"), old("a")}, {tmp("p.cvp"), project, ""}};
    plan.deletions = {file("x")};
    const std::string good = project::journalText({plan, false, {}});
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // A journal that names files outside the commit's own hidden names, but
    // with a checksum of its own, as a hand-edited one would be.
    CommitPlan foreign = plan;
    foreign.renames[0].temporary = file("precious");
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"empty", "", "no end line"},
        {"cut short", good.substr(0, good.size() / 2), "no end line"},
        {"last byte missing", good.substr(0, good.size() - 1), "cut short"},
        {"a byte changed", replaced("rename", "rEname"), "checksum"},
        {"another version", replaced("journal 3", "journal 9"), "checksum"},
        {"a line added after the end", good + "delete\t/x\n", "after its end line"},
        {"a line added before the end", replaced("end\t", "delete\t/x\nend\t"), "checksum"},
        {"foreign names", project::journalText({foreign, false, {}}), "not the commit's own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            project::readJournalText(c.text, project::journalPathFor(project));
            ADD_FAILURE() << "accepted";
        } catch (const base::FileError& e) {
            EXPECT_EQ(e.path(), project::journalPathFor(project));
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.reason();
        }
    }
}

TEST_F(Journal, ACommitCutShortRollsBackBeforeTheProjectFileAndForwardAfterIt) {
    const struct {
        int renamesDone;
        bool complete;
        bool forward;
    } cases[] = {{0, false, false}, {1, false, false}, {2, false, false}, {3, false, true}, {3, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.renamesDone);
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(e.path());
        cutShort(c.renamesDone, c.complete);
        const project::Recovery r = project::recoverCommit(project);
        EXPECT_EQ(r.way, c.forward ? project::Recovery::Way::RolledForward : project::Recovery::Way::RolledBack);
        EXPECT_TRUE(r.unresolved.empty());
        EXPECT_TRUE(r.leftovers.empty());
        std::map<std::string, std::string> expected =
            c.forward ? std::map<std::string, std::string>{{"p.par", "new p.par"},
                                                           {"p_hydraulics.wHy", "new p_hydraulics.wHy"},
                                                           {"p.cvp", "new p.cvp"}}
                      : std::map<std::string, std::string>{
                            {"p.par", "old p.par"}, {"p.cvp", oldRecord()}, {"p_GasFlow.pix", "retired"}};
        EXPECT_EQ(buildertest::folderBytes(dir.path()), expected);
        // A second open finds nothing more to do.
        EXPECT_FALSE(project::recoverCommit(project).found());
    }
}

TEST_F(Journal, OpeningTellsOnceAndLogsTheSame) {
    cutShort(1, false, false);
    buildertest::startIn(dir.path());
    RecordingBuilderUi ui;
    ASSERT_EQ(project::openProjectFile(project, ui), project::CommandResult::Failed); // "old p.cvp" is no record
    ASSERT_GE(ui.sink.entries().size(), 1u);
    const std::string told = ui.sink.entries()[0].text;
    EXPECT_NE(told.find(project), std::string::npos);
    EXPECT_NE(told.find("restored as it was before"), std::string::npos);
    const std::vector<std::string> log = buildertest::fileLines(project::projectLogPath(project));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(told), std::string::npos);
    EXPECT_EQ(project::projectLogPath(project), file("p.log"));
}

// The line is added where the log stands, which is never read or replaced:
// what it holds stays (a last line cut short is ended first). A symbolic link
// at its name is not written through, nor is a file made where it leads; the
// message names the link and where it leads.
TEST_F(Journal, TheLineIsAddedAtTheEndOfTheLogAndNeverThroughALink) {
    corvane::testing::TempDir outside;
    const std::string log = file("p.log");
    const struct {
        const char* name;
        const char* before;      // the log's bytes (nullptr: no log)
        const char* linkTo;      // a link at the log, to this file outside (nullptr: none)
        bool targetExists;
    } cases[] = {
        {"no log yet", nullptr, nullptr, false},
        {"a log of earlier lines", "2020-01-01 10:00:00\tearlier\n", nullptr, false},
        {"a last line cut short", "2020-01-01 10:00:00\tcut sh", nullptr, false},
        {"a link to a file of the user's", nullptr, "thesis.txt", true},
        {"a link that leads to no file", nullptr, "none.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(e.path());
        cutShort(1, false, false);
        std::string before = c.before ? c.before : "";
        if (c.before) base::writeFileAtomic(log, before);
        const std::string target = c.linkTo ? outside.file(c.linkTo) : std::string();
        if (c.targetExists) base::writeFileAtomic(target, "the user's thesis");
        if (c.linkTo) std::filesystem::create_symlink(target, log);
        const auto inode = [](const std::string& path) {
            struct stat st {};
            return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
        };
        const ino_t inodeBefore = inode(log);

        base::RecordingMessageSink sink;
        EXPECT_TRUE(project::recoverProject(project, sink));
        ASSERT_EQ(sink.entries().size(), 1u);
        const std::string& told = sink.entries()[0].text;
        EXPECT_NE(told.find("restored as it was before"), std::string::npos) << told;
        if (c.linkTo) {
            EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(log)));
            EXPECT_EQ(base::fileExists(target), c.targetExists);
            if (c.targetExists) {
                EXPECT_EQ(base::readWholeFile(target), "the user's thesis");
            }
            EXPECT_NE(told.find(log), std::string::npos) << told;
            EXPECT_NE(told.find(base::followedPath(target)), std::string::npos) << told;
            continue;
        }
        const std::string after = base::readWholeFile(log);
        if (!before.empty() && before.back() != '\n') before += '\n';
        ASSERT_GT(after.size(), before.size());
        EXPECT_EQ(after.substr(0, before.size()), before);
        const std::string line = after.substr(before.size());
        EXPECT_NE(line.find(told.substr(0, told.find('\n'))), std::string::npos) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
        EXPECT_EQ(line.back(), '\n');
        if (c.before) {
            EXPECT_EQ(inode(log), inodeBefore) << "the log was replaced, not added to";
        }
    }
}

TEST_F(Journal, ADamagedJournalIsNamedAndNothingIsChanged) {
    // A converted project to open, then a commit cut short whose journal is damaged.
    buildertest::startIn(dir.path());
    RecordingBuilderUi ui;
    ASSERT_EQ(project::createProjectFile(project, ui), project::CommandResult::Done);
    base::writeFileAtomic(file(".cvold-7-0-p.cvp"), "kept");
    base::writeFileAtomic(project::journalPathFor(project), "Corvane commit journal 1\nrename\t");
    const auto before = buildertest::folderBytes(dir.path());
    const auto recordBefore = buildertest::bytesOf(model::ProjectSetupRecord);

    RecordingBuilderUi opener;
    EXPECT_EQ(project::openProjectFile(project, opener), project::CommandResult::Failed);
    ASSERT_EQ(opener.sink.entries().size(), 1u);
    EXPECT_EQ(opener.sink.entries()[0].kind, base::MsgKind::Error);
    EXPECT_NE(opener.sink.entries()[0].text.find(project::journalPathFor(project)), std::string::npos);
    // The log line is the only file added.
    auto after = buildertest::folderBytes(dir.path());
    EXPECT_EQ(after.erase("p.log"), 1u);
    EXPECT_EQ(after, before);
    EXPECT_EQ(buildertest::bytesOf(model::ProjectSetupRecord), recordBefore);

    // Creating a project over it is refused the same way; start-up leaves it alone.
    RecordingBuilderUi creator;
    EXPECT_EQ(project::createProjectFile(project, creator), project::CommandResult::Failed);
    base::RecordingMessageSink sink;
    const project::StartupOutcome out = project::StartupRestore(dir.path(), sink);
    EXPECT_FALSE(out.projectExists);
    after = buildertest::folderBytes(dir.path());
    after.erase("p.log");
    EXPECT_EQ(after, before);
}

TEST_F(Journal, KeptFilesWithoutAJournalAreReportedNotDeleted) {
    base::writeFileAtomic(project, "p");
    base::writeFileAtomic(file(".cvold-9-0-p_links.net"), "old net");
    base::writeFileAtomic(file(".cvkeep-9-1-p_flow.flw"), "old flw");
    const project::Recovery r = project::recoverCommit(project);
    EXPECT_EQ(r.way, project::Recovery::Way::Nothing);
    ASSERT_EQ(r.leftovers, (std::vector<std::string>{file(".cvkeep-9-1-p_flow.flw"), file(".cvold-9-0-p_links.net")}));
    base::RecordingMessageSink sink;
    EXPECT_TRUE(project::recoverProject(project, sink));
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_NE(sink.entries()[0].text.find(".cvold-9-0-p_links.net"), std::string::npos);
    EXPECT_EQ(base::readWholeFile(file(".cvold-9-0-p_links.net")), "old net");
}

TEST_F(Journal, AKeptFileOfAnEarlierProcessIsNeverReplaced) {
    base::writeFileAtomic(project, "old p");
    // A process of the same number left a kept file under the name this one would use.
    const std::string earlier = project::backupNameFor(project, 0);
    base::writeFileAtomic(earlier, "kept by an earlier process");
    EXPECT_NE(project::backupNameFor(project, 0), earlier);
    project::writeFilesTogether(project, {{file("a"), "new a"}, {project, "new p"}});
    EXPECT_EQ(base::readWholeFile(earlier), "kept by an earlier process");
    EXPECT_EQ(base::readWholeFile(project), "new p");
    EXPECT_EQ(base::readWholeFile(file("a")), "new a");
    EXPECT_EQ(buildertest::folderBytes(dir.path()).size(), 3u);
}

TEST_F(Journal, StartUpRecoversTheRememberedProjectEvenWhenItsProjectFileIsAway) {
    // Cut short between keeping the old project file and putting the new one in place.
    buildertest::startIn(dir.path());
    RecordingBuilderUi ui;
    ASSERT_EQ(project::createProjectFile(project, ui), project::CommandResult::Done);
    const std::string record = base::readWholeFile(project);
    CommitPlan plan;
    plan.renames = {{tmp("p.cvp"), project, old("p.cvp")}};
    base::writeFileAtomic(tmp("p.cvp"), "new");
    std::filesystem::rename(project, old("p.cvp"));
    base::writeFileAtomic(project::journalPathFor(project), project::journalText({plan, false, {}}));

    base::RecordingMessageSink sink;
    const project::StartupOutcome out = project::StartupRestore(dir.path(), sink);
    EXPECT_TRUE(out.projectExists);
    EXPECT_EQ(base::readWholeFile(project), record);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_NE(sink.entries()[0].text.find("before that change"), std::string::npos);
}

// A command run on a converted project that may fail with a full disk: it
// returns the message that reports the failure, or nothing when it succeeded.
struct FullDiskCase {
    const char* name;
    std::optional<std::string> (*run)(RecordingBuilderUi& ui, const std::string& folder);
};

std::optional<std::string> lastMessage(const RecordingBuilderUi& ui) {
    if (ui.sink.entries().empty()) return std::string("(no message)");
    return ui.sink.entries().back().text;
}

const FullDiskCase kFullDiskCases[] = {
    {"flow conversion",
     [](RecordingBuilderUi& ui, const std::string& folder) -> std::optional<std::string> {
         ui.fileAnswers.push_back(folder + "/flow.txt");
         if (project::ConvertFlowFile(ui, false, true) == project::ConversionResult::Converted) return std::nullopt;
         return lastMessage(ui);
     }},
    {"create over the project",
     [](RecordingBuilderUi& ui, const std::string& folder) -> std::optional<std::string> {
         if (project::createProjectFile(folder + "/p.cvp", ui) == project::CommandResult::Done) return std::nullopt;
         return lastMessage(ui);
     }},
    {"parameter import",
     [](RecordingBuilderUi&, const std::string& folder) -> std::optional<std::string> {
         exchange::IniFileName = folder + "/params.ini";
         try {
             exchange::ImportParametersFromIni(project::withJournal(exchange::projectExchangeFiles()));
         } catch (const std::exception& e) {
             return std::string(e.what());
         }
         return std::nullopt;
     }},
};

// A full disk at each write of a command in turn: the project stays as it
// was and the message names the file and says the disk is full; a write
// after the project file is in place leaves the project whole as after the
// command.
TEST(DiskFull, AtEachWriteTheProjectStaysWholeAndTheMessageSaysSo) {
    for (const FullDiskCase& c : kFullDiskCases) {
        SCOPED_TRACE(c.name);
        corvane::testing::TempDir dir;
        buildertest::startIn(dir.path());
        RecordingBuilderUi ui;
        const std::string project = dir.file("p.cvp");
        ASSERT_EQ(project::createProjectFile(project, ui), project::CommandResult::Done);
        buildertest::copyFile(buildertest::fixture("runs/flow_variation_24/links.txt"), dir.file("links.txt"));
        buildertest::copyFile(buildertest::fixture("runs/flow_variation_24/flow.txt"), dir.file("flow.txt"));
        ui.fileAnswers.push_back(dir.file("links.txt"));
        ASSERT_EQ(project::ConvertLinkFile(ui, false), project::ConversionResult::Converted);
        model::ParSetRecordT changed = model::ParSetRecord;
        changed.EqAlk += 1.0;
        base::writeFileAtomic(dir.file("params.ini"), exchange::writeParameterText(changed, '.'));
        const model::ModelData modelBefore = model::liveModel();
        const auto before = buildertest::folderBytes(dir.path());

        StepHookGuard guard;
        int failedWrites = 0;
        int failAt = 0;
        for (; failAt < 1000; ++failAt) {
            SCOPED_TRACE("full at write " + std::to_string(failAt));
            model::liveModel() = modelBefore;
            int writes = 0;
            base::setFileStepHook([&](base::FileStep s, const std::string&) {
                return s == base::FileStep::Write && writes++ == failAt ? ENOSPC : 0;
            });
            ui.sink.clear();
            const std::optional<std::string> failure = c.run(ui, dir.path());
            base::setFileStepHook(nullptr);
            if (writes <= failAt) {
                EXPECT_FALSE(failure) << *failure;
                break;
            }
            if (failure) {
                ++failedWrites;
                auto now = buildertest::folderBytes(dir.path());
                now.erase("General.dat"); // the program's own, rewritten by a create that is done
                auto expected = before;
                expected.erase("General.dat");
                EXPECT_EQ(now, expected);
                EXPECT_NE(failure->find("the disk is full"), std::string::npos) << *failure;
                EXPECT_NE(failure->find(dir.path()), std::string::npos) << *failure;
            }
            buildertest::resetFolder(dir.path(), before);
        }
        EXPECT_LT(failAt, 1000);
        EXPECT_GT(failedWrites, 0);
    }
}

} // namespace
