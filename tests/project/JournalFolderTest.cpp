// A project folder copied or moved after a crash recovers its own files from
// its journal and never touches the folder it came from; journals of the
// first version (absolute names) are read the same way; what commands killed
// before their journal existed left is removed by the next one; a command of
// several commits cut short (the reload) is undone whole.
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "base/FileIO.h"
#include "model/Globals.h"
#include "project/CommitJournal.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectSnapshot.h"
#include "support/TempDir.h"

using namespace corvane;
using project::CommitPlan;
using project::Recovery;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// Every file of a folder tree, hidden ones included, by relative name.
Files treeBytes(const std::string& root) {
    Files out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = base::readWholeFile(e.path().string());
    return out;
}

Files visible(const std::string& folder) {
    Files out;
    for (const auto& [name, bytes] : buildertest::folderBytes(folder))
        if (name[0] != '.' && name != "p.log") out[name] = bytes;
    return out;
}

// A journal's lines closed by its end line, as the program writes it.
std::string withEndLine(const std::string& text, std::size_t renames, std::size_t deletions) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, h);
    return text + "end\t" + std::to_string(renames) + "\t" + std::to_string(deletions) + "\t" + hex + "\n";
}

// The text of a journal of the first version: every name absolute.
std::string firstVersionText(const CommitPlan& plan) {
    std::string text = "Corvane commit journal 1\n";
    for (const auto& r : plan.renames) text += "rename\t" + r.temporary + "\t" + r.target + "\t" + r.backup + "\n";
    for (const auto& d : plan.deletions) text += "delete\t" + d + "\n";
    return withEndLine(text, plan.renames.size(), plan.deletions.size());
}

// A process id that no process has (a child that has ended and been reaped).
pid_t goneProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

class JournalFolder : public ::testing::Test {
protected:
    // A commit of the project in folder "a" cut short after `renamesDone` of
    // its renames: "a/f" (old bytes "old f") and the project file are
    // replaced, "a/sub/g" is new, "a/gone" is retired, and "out/x" (outside
    // the project's folder) is replaced too. Written as journal `version`.
    CommitPlan cutShort(int renamesDone, int version = 2) {
        fs::create_directories(a + "/sub");
        fs::create_directories(out);
        const auto tmp = [](const std::string& folder, const std::string& n) { return folder + "/.cvtmp-1-" + n; };
        const auto old = [](const std::string& folder, const std::string& n) { return folder + "/.cvold-1-0-" + n; };
        CommitPlan plan;
        plan.renames = {{tmp(out, "x"), out + "/x", old(out, "x")},
                        {tmp(a, "f"), a + "/f", old(a, "f")},
                        {tmp(a + "/sub", "g"), a + "/sub/g", ""},
                        {tmp(a, "p.cvp"), project, old(a, "p.cvp")}};
        plan.deletions = {a + "/gone"};
        base::writeFileAtomic(a + "/gone", "gone");
        base::writeFileAtomic(a + "/f", "old f");
        base::writeFileAtomic(out + "/x", "old x");
        base::writeFileAtomic(project, "old p.cvp");
        for (const auto& r : plan.renames) base::writeFileAtomic(r.temporary, "new " + fs::path(r.target).filename().string());
        for (int i = 0; i < renamesDone; ++i) {
            const auto& r = plan.renames[static_cast<std::size_t>(i)];
            if (!r.backup.empty()) fs::rename(r.target, r.backup);
            fs::rename(r.temporary, r.target);
        }
        base::writeFileAtomic(project::journalPathFor(project),
                              version == 1 ? firstVersionText(plan) : project::journalText({plan, false, {}}));
        return plan;
    }

    static Files rolledBack() { return {{"f", "old f"}, {"gone", "gone"}, {"p.cvp", "old p.cvp"}}; }
    static Files rolledForward() { return {{"f", "new f"}, {"p.cvp", "new p.cvp"}}; }

    corvane::testing::TempDir dir;
    const std::string a = dir.file("a");
    const std::string out = dir.file("out");
    const std::string project = a + "/p.cvp";
};

TEST_F(JournalFolder, TheJournalNamesTheFilesOfTheFolderRelativeToIt) {
    cutShort(0);
    const std::string text = base::readWholeFile(project::journalPathFor(project));
    EXPECT_NE(text.find("project\tp.cvp\t" + project + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("rename\t.cvtmp-1-f\tf\t.cvold-1-0-f\n"), std::string::npos) << text;
    EXPECT_NE(text.find("rename\tsub/.cvtmp-1-g\tsub/g\t\n"), std::string::npos) << text;
    EXPECT_NE(text.find("delete\tgone\n"), std::string::npos) << text;
    // A file outside the folder keeps its whole name.
    EXPECT_NE(text.find("rename\t" + out + "/.cvtmp-1-x\t" + out + "/x\t"), std::string::npos) << text;
}

// Cut short before the project file (rolled back) and after it (forward),
// in journals of both versions.
struct FolderCase {
    int renamesDone;
    int version;
};
class CopiedOrMoved : public JournalFolder, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(CopiedOrMoved, ACopyRecoversItsOwnFilesAndLeavesTheOriginalAlone) {
    const FolderCase c = GetParam();
    cutShort(c.renamesDone, c.version);
    const bool forward = c.renamesDone == 4;
    const std::string b = dir.file("b");
    fs::copy(a, b, fs::copy_options::recursive);
    const Files original = treeBytes(a);
    const Files outside = treeBytes(out);

    const Recovery r = project::recoverCommit(b + "/p.cvp");
    EXPECT_EQ(r.way, forward ? Recovery::Way::RolledForward : Recovery::Way::RolledBack);
    EXPECT_TRUE(r.unresolved.empty());
    EXPECT_EQ(visible(b), forward ? rolledForward() : rolledBack());
    EXPECT_EQ(base::fileExists(b + "/sub/g"), forward);
    EXPECT_EQ(fs::exists(b + "/sub") ? visible(b + "/sub").size() : 0u, forward ? 1u : 0u);
    EXPECT_FALSE(base::fileExists(project::journalPathFor(b + "/p.cvp")));
    // The folder it was copied from, and the file outside both, as the crash left them.
    EXPECT_EQ(treeBytes(a), original);
    EXPECT_EQ(treeBytes(out), outside);
    EXPECT_EQ(r.leftAlone, std::vector<std::string>{out + "/x"});
    EXPECT_NE(r.message(b + "/p.cvp").find(out + "/x"), std::string::npos);

    // The original then recovers its own, the file outside included.
    const Recovery own = project::recoverCommit(project);
    EXPECT_EQ(own.way, forward ? Recovery::Way::RolledForward : Recovery::Way::RolledBack);
    EXPECT_TRUE(own.leftAlone.empty());
    EXPECT_EQ(visible(a), forward ? rolledForward() : rolledBack());
    EXPECT_EQ(base::readWholeFile(out + "/x"), forward ? "new x" : "old x");
    EXPECT_EQ(visible(out).size(), 1u);
}

TEST_P(CopiedOrMoved, AMovedFolderIsRecoveredWithTheFilesOutsideIt) {
    const FolderCase c = GetParam();
    cutShort(c.renamesDone, c.version);
    const bool forward = c.renamesDone == 4;
    const std::string m = dir.file("moved");
    fs::rename(a, m);
    const Recovery r = project::recoverCommit(m + "/p.cvp");
    EXPECT_EQ(r.way, forward ? Recovery::Way::RolledForward : Recovery::Way::RolledBack);
    EXPECT_TRUE(r.unresolved.empty());
    EXPECT_TRUE(r.leftAlone.empty());
    EXPECT_EQ(visible(m), forward ? rolledForward() : rolledBack());
    EXPECT_EQ(base::readWholeFile(out + "/x"), forward ? "new x" : "old x");
    EXPECT_EQ(buildertest::folderBytes(out).size(), 1u) << "a kept or temporary file left outside";
    EXPECT_FALSE(project::recoverCommit(m + "/p.cvp").found());
}

INSTANTIATE_TEST_SUITE_P(Cases, CopiedOrMoved,
                         ::testing::Values(FolderCase{0, 2}, FolderCase{2, 2}, FolderCase{3, 2}, FolderCase{4, 2},
                                           FolderCase{2, 1}, FolderCase{4, 1}),
                         [](const auto& param) {
                             return "renames" + std::to_string(param.param.renamesDone) + "_version" +
                                    std::to_string(param.param.version);
                         });

// A journal of the first version found where it was written works as before.
TEST_F(JournalFolder, AFirstVersionJournalInItsOwnFolderIsRecoveredAsBefore) {
    cutShort(2, 1);
    const Recovery r = project::recoverCommit(project);
    EXPECT_EQ(r.way, Recovery::Way::RolledBack);
    EXPECT_EQ(visible(a), rolledBack());
    EXPECT_EQ(base::readWholeFile(out + "/x"), "old x");
}

// A relative name of the journal that leads out of the folder is no name of
// a commit, even under a checksum of its own.
TEST_F(JournalFolder, ARelativeNameLeadingOutOfTheFolderIsRefused) {
    const std::string journal = project::journalPathFor(project);
    const std::string text = withEndLine("Corvane commit journal 2\nproject\tp.cvp\t" + project +
                                             "\nrename\t.cvtmp-1-p.cvp\tp.cvp\t\ndelete\t../out/x\n",
                                         1, 1);
    try {
        project::readJournalText(text, journal);
        ADD_FAILURE() << "accepted";
    } catch (const base::FileError& e) {
        EXPECT_NE(e.reason().find("leads out of the project's folder"), std::string::npos) << e.reason();
    }
    // The same journal naming the file inside the folder is read.
    const std::string inside = withEndLine("Corvane commit journal 2\nproject\tp.cvp\t" + project +
                                               "\nrename\t.cvtmp-1-p.cvp\tp.cvp\t\ndelete\tsub/../x\n",
                                           1, 1);
    EXPECT_EQ(project::readJournalText(inside, journal).plan.deletions, std::vector<std::string>{a + "/x"});
}

// ---- What commands killed before their journal existed left ----------------

TEST(StaleFiles, TheNextCommandRemovesWhatNoLiveCommandOwnsAndSaysSo) {
    corvane::testing::TempDir dir;
    const std::string project = dir.file("p.cvp");
    base::writeFileAtomic(project, "p");
    const pid_t gone = goneProcess();
    const auto name = [&](pid_t pid, int n) {
        return dir.file(".cvtmp-" + std::to_string(pid) + "-" + std::to_string(n));
    };
    const std::string stale = name(gone, 3);
    const std::string live = name(::getpid(), 4); // a command still running
    const std::string ofACommit = name(gone, 5);  // another project's commit, cut short
    const std::string kept = dir.file(".cvkeep-" + std::to_string(gone) + "-0-p.cvp");
    const std::string keptOfOthers = dir.file(".cvkeep-" + std::to_string(gone) + "-1-q_links.net");
    for (const std::string& f : {stale, live, ofACommit, kept, keptOfOthers}) base::writeFileAtomic(f, "x");
    CommitPlan other;
    other.renames = {{ofACommit, dir.file("q.cvp"), ""}};
    base::writeFileAtomic(project::journalPathFor(dir.file("q.cvp")), project::journalText({other, false, {}}));

    base::RecordingMessageSink sink;
    EXPECT_TRUE(project::recoverProject(project, sink));
    EXPECT_FALSE(base::fileExists(stale));
    EXPECT_FALSE(base::fileExists(kept));
    EXPECT_TRUE(base::fileExists(live));
    EXPECT_TRUE(base::fileExists(ofACommit));
    EXPECT_TRUE(base::fileExists(keptOfOthers));
    ASSERT_EQ(sink.entries().size(), 1u);
    const std::string& told = sink.entries()[0].text;
    EXPECT_NE(told.find("were removed"), std::string::npos) << told;
    for (const std::string& f : {stale, kept}) EXPECT_NE(told.find(f), std::string::npos) << told;
    EXPECT_EQ(told.find(live), std::string::npos) << told;
    // The kept file of another project is listed, not removed.
    EXPECT_NE(told.find(keptOfOthers), std::string::npos) << told;
}

TEST(StaleFiles, NothingIsRemovedBesideAJournalThatCannotBeRead) {
    corvane::testing::TempDir dir;
    const std::string project = dir.file("p.cvp");
    base::writeFileAtomic(project, "p");
    const std::string stale = dir.file(".cvtmp-" + std::to_string(goneProcess()) + "-3");
    base::writeFileAtomic(stale, "x");
    // Another project's journal, damaged: what it names is unknown.
    base::writeFileAtomic(project::journalPathFor(dir.file("q.cvp")), "Corvane commit journal 2\n");
    base::RecordingMessageSink sink;
    EXPECT_TRUE(project::recoverProject(project, sink));
    EXPECT_TRUE(base::fileExists(stale));
    // This project's own journal damaged: the project is not even opened.
    base::deleteFile(project::journalPathFor(dir.file("q.cvp")));
    base::writeFileAtomic(project::journalPathFor(project), "Corvane commit journal 2\n");
    EXPECT_FALSE(project::recoverProject(project, sink));
    EXPECT_TRUE(base::fileExists(stale));
}

// ---- A command of several commits cut short ----------------------------------

TEST(Snapshot, ACommandOfSeveralCommitsCutShortIsUndoneWhole) {
    corvane::testing::TempDir dir;
    buildertest::startIn(dir.path());
    const std::string folder = dir.file("proj");
    fs::create_directory(folder);
    buildertest::copyFile(buildertest::fixture("runs/chamber/links.txt"), folder + "/links.txt");
    buildertest::RecordingBuilderUi ui;
    const std::string project = folder + "/p.cvp";
    ASSERT_EQ(project::createProjectFile(project, ui), project::CommandResult::Done);
    ui.fileAnswers.push_back(folder + "/links.txt");
    ASSERT_EQ(project::ConvertLinkFile(ui, false), project::ConversionResult::Converted);
    const Files before = visible(folder);
    const std::string net = model::ProjectSetupRecord.NetworkRecordFile.utf8();

    // A command keeps the project, changes two of its files, and dies.
    const pid_t pid = ::fork();
    if (pid == 0) {
        project::ProjectSnapshot snapshot(project);
        base::writeFileAtomic(net, "changed by the first conversion");
        base::deleteFile(model::ProjectSetupRecord.CalcOrderFile.utf8());
        base::writeFileAtomic(folder + "/p_links.new", "made by the second");
        ::_exit(0); // neither kept nor restored
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(base::fileExists(project::snapshotJournalPathFor(project)));

    base::RecordingMessageSink sink;
    EXPECT_TRUE(project::recoverProject(project, sink));
    Files now = visible(folder);
    // A file that did not exist and no journal names stays: the record does not name it.
    EXPECT_EQ(now.erase("p_links.new"), 1u);
    EXPECT_EQ(now, before);
    EXPECT_FALSE(base::fileExists(project::snapshotJournalPathFor(project)));
    for (const auto& [name, bytes] : buildertest::folderBytes(folder))
        EXPECT_NE(name.rfind(".cvkeep-", 0), 0u) << name;
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_NE(sink.entries()[0].text.find("restored as it was before that command"), std::string::npos)
        << sink.entries()[0].text;
}

} // namespace
