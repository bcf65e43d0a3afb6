// A project folder copied or moved after a crash recovers its own files from
// its journal and never touches the folder it came from; the same folder
// reached through a symbolic link is the project's own; journals of the
// earlier versions (absolute names, no identities) are read the same way; a
// journal that names files which are not the project's acts on nothing; a new
// file outside is removed only when it is the one the commit wrote; what
// commands killed before their journal existed left is removed by the next
// one; a command of several commits cut short (the reload) is undone whole.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "base/FileIO.h"
#include "base/Paths.h"
#include "base/RecordingMessageSink.h"
#include "model/Globals.h"
#include "model/ProjectSetupRecord.h"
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

// A journal of this version as the second version wrote it: no identity of
// the files it put in place (the last field of its rename lines).
std::string secondVersionText(const std::string& text, std::size_t renames, std::size_t deletions) {
    std::string out = "Corvane commit journal 2\n";
    std::size_t at = text.find('\n') + 1;
    const std::size_t end = text.find("\nend\t") + 1;
    while (at < end) {
        const std::size_t nl = text.find('\n', at);
        std::string line = text.substr(at, nl - at);
        if (line.rfind("rename\t", 0) == 0) line.erase(line.rfind('\t'));
        out += line + "\n";
        at = nl + 1;
    }
    return withEndLine(out.substr(0), renames, deletions);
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

// A project record whose network text file lies in `textFolder`, so that the
// converted files named after it lie there too; `pipes` tells two apart. Its
// flow text file lies in the folder "sub" of the project's folder, and its
// converted air flow beside the project file.
std::string projectRecordBytes(const std::string& project, const std::string& textFolder, std::uint32_t pipes) {
    model::ProjectSetupRecordT r{};
    r.NetworkFileName.assignUtf8(textFolder + "/links.txt");
    r.NetworkRecordFile.assignUtf8(textFolder + "/p_links.net");
    r.FlowFileName.assignUtf8(base::folderOfPath(project) + "/sub/flow.txt");
    r.GasFlowRecordFile.assignUtf8(base::folderOfPath(project) + "/p_GasFlow.pix");
    r.ParFileName.assignUtf8(base::withExtension(project, ".par"));
    r.nPipes = pipes;
    return buildertest::bytesOf(r);
}

class JournalFolder : public ::testing::Test {
protected:
    // A commit of the project in folder "a" cut short after `renamesDone` of
    // its renames: the parameter file "a/p.par" (old bytes "old p.par") and
    // the project file are replaced, the converted flow "a/sub/p_flow.flw"
    // is new, the converted air flow "a/p_GasFlow.pix" is retired, and the
    // converted network "out/p_links.net" (outside the project's folder,
    // beside the network text file the project names) is replaced too.
    // Written as journal `version`.
    CommitPlan cutShort(int renamesDone, int version = 3) {
        fs::create_directories(a + "/sub");
        fs::create_directories(out);
        const auto tmp = [](const std::string& folder, const std::string& n) { return folder + "/.cvtmp-1-" + n; };
        const auto old = [](const std::string& folder, const std::string& n) { return folder + "/.cvold-1-0-" + n; };
        CommitPlan plan;
        plan.renames = {{tmp(out, "x"), x, old(out, "p_links.net")},
                        {tmp(a, "p.par"), a + "/p.par", old(a, "p.par")},
                        {tmp(a + "/sub", "p_flow.flw"), a + "/sub/p_flow.flw", ""},
                        {tmp(a, "p.cvp"), project, old(a, "p.cvp")}};
        plan.deletions = {a + "/p_GasFlow.pix"};
        base::writeFileAtomic(a + "/p_GasFlow.pix", "gone");
        base::writeFileAtomic(a + "/p.par", "old p.par");
        base::writeFileAtomic(x, "old x");
        base::writeFileAtomic(project, oldRecord());
        for (const auto& r : plan.renames)
            base::writeFileAtomic(r.temporary, r.target == project ? newRecord()
                                                                   : "new " + fs::path(r.target).filename().string());
        for (int i = 0; i < renamesDone; ++i) {
            const auto& r = plan.renames[static_cast<std::size_t>(i)];
            if (!r.backup.empty()) fs::rename(r.target, r.backup);
            fs::rename(r.temporary, r.target);
        }
        const std::string text =
            version == 1 ? firstVersionText(plan)
            : version == 2 ? secondVersionText(project::journalText({plan, false, {}}), plan.renames.size(),
                                               plan.deletions.size())
                           : project::journalText({plan, false, {}});
        base::writeFileAtomic(project::journalPathFor(project), text);
        return plan;
    }

    std::string oldRecord() const { return projectRecordBytes(project, out, 1); }
    std::string newRecord() const { return projectRecordBytes(project, out, 2); }
    Files rolledBack() const { return {{"p.par", "old p.par"}, {"p_GasFlow.pix", "gone"}, {"p.cvp", oldRecord()}}; }
    Files rolledForward() const { return {{"p.par", "new p.par"}, {"p.cvp", newRecord()}}; }

    corvane::testing::TempDir dir;
    const std::string a = dir.file("a");
    const std::string out = dir.file("out");
    const std::string x = out + "/p_links.net";
    const std::string project = a + "/p.cvp";
};

TEST_F(JournalFolder, TheJournalNamesTheFilesOfTheFolderRelativeToIt) {
    cutShort(0);
    const std::string text = base::readWholeFile(project::journalPathFor(project));
    EXPECT_NE(text.find("project\tp.cvp\t" + project + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("rename\t.cvtmp-1-p.par\tp.par\t.cvold-1-0-p.par\t\n"), std::string::npos) << text;
    EXPECT_NE(text.find("rename\tsub/.cvtmp-1-p_flow.flw\tsub/p_flow.flw\t\t\n"), std::string::npos) << text;
    EXPECT_NE(text.find("delete\tp_GasFlow.pix\n"), std::string::npos) << text;
    // A file outside the folder keeps its whole name.
    EXPECT_NE(text.find("rename\t" + out + "/.cvtmp-1-x\t" + x + "\t"), std::string::npos) << text;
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
    EXPECT_EQ(base::fileExists(b + "/sub/p_flow.flw"), forward);
    EXPECT_EQ(fs::exists(b + "/sub") ? visible(b + "/sub").size() : 0u, forward ? 1u : 0u);
    EXPECT_FALSE(base::fileExists(project::journalPathFor(b + "/p.cvp")));
    // The folder it was copied from, and the file outside both, as the crash left them.
    EXPECT_EQ(treeBytes(a), original);
    EXPECT_EQ(treeBytes(out), outside);
    EXPECT_EQ(r.leftAlone, std::vector<std::string>{x});
    EXPECT_NE(r.message(b + "/p.cvp").find(x), std::string::npos);

    // The original then recovers its own, the file outside included.
    const Recovery own = project::recoverCommit(project);
    EXPECT_EQ(own.way, forward ? Recovery::Way::RolledForward : Recovery::Way::RolledBack);
    EXPECT_TRUE(own.leftAlone.empty());
    EXPECT_EQ(visible(a), forward ? rolledForward() : rolledBack());
    EXPECT_EQ(base::readWholeFile(x), forward ? "new p_links.net" : "old x");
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
    EXPECT_EQ(base::readWholeFile(x), forward ? "new p_links.net" : "old x");
    EXPECT_EQ(buildertest::folderBytes(out).size(), 1u) << "a kept or temporary file left outside";
    EXPECT_FALSE(project::recoverCommit(m + "/p.cvp").found());
}

INSTANTIATE_TEST_SUITE_P(Cases, CopiedOrMoved,
                         ::testing::Values(FolderCase{0, 3}, FolderCase{2, 3}, FolderCase{3, 3}, FolderCase{4, 3},
                                           FolderCase{2, 2}, FolderCase{4, 2}, FolderCase{2, 1}, FolderCase{4, 1}),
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
    EXPECT_EQ(base::readWholeFile(x), "old x");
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

// ---- Journals that name files which are not the project's --------------------

// A journal that came with a folder from elsewhere, written by hand with a
// checksum of its own. Whatever it names outside the project's files - a
// file elsewhere, another project's file beside this one - it is damaged:
// opening the project says so, refuses it, and changes nothing.
struct HostileJournal {
    const char* what;
    bool snapshot;      // a snapshot journal, else a commit journal
    std::string body;   // the lines after the header, with $A the project's folder and $V the victim's
    std::string target; // the file that must survive ($A, $V as above)
    // Files that came with the folder ($A as above), beside the link "lnk"
    // to the victim's folder and the user's "notes.txt" that every folder has.
    std::vector<std::string> planted{};
};

std::string expand(std::string text, const std::string& a, const std::string& v) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"$A", a}, {"$V", v}})
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    return text;
}

TEST(HostileJournals, ActOnNothingAndKeepTheProjectClosed) {
    const HostileJournal cases[] = {
        {"a deletion elsewhere, for a project that is not here", false,
         "project\tp.cvp\t/nowhere/p.cvp\nrename\t.cvtmp-1-p.cvp\tp.cvp\t\t\ndelete\t$V/precious.txt\n",
         "$V/precious.txt"},
        {"a deletion elsewhere, for this very project", false,
         "project\tp.cvp\t$A/p.cvp\nrename\t.cvtmp-1-p.cvp\tp.cvp\t\t\ndelete\t$V/precious.txt\n",
         "$V/precious.txt"},
        {"a deletion of another project's file beside it", false,
         "project\tp.cvp\t$A/p.cvp\nrename\t.cvtmp-1-p.cvp\tp.cvp\t\t\ndelete\tq_links.net\n", "$A/q_links.net"},
        {"written for another project file", false,
         "project\tq.cvp\t/nowhere/q.cvp\nrename\t.cvtmp-1-p.cvp\tp.cvp\t\t\ndelete\tp_links.net\n",
         "$A/p_links.net"},
        {"a new file elsewhere without identity", false,
         "project\tp.cvp\t/nowhere/p.cvp\nrename\t$V/.cvtmp-1-precious.txt\t$V/precious.txt\t\t\n"
         "rename\t.cvtmp-1-p.cvp\tp.cvp\t\t\n",
         "$V/precious.txt"},
        {"a new file elsewhere of another identity", false,
         "project\tp.cvp\t/nowhere/p.cvp\nrename\t$V/.cvtmp-1-precious.txt\t$V/precious.txt\t\t1:2\n"
         "rename\t.cvtmp-1-p.cvp\tp.cvp\t\t\n",
         "$V/precious.txt"},
        {"a snapshot naming a file elsewhere", true,
         "project\tp.cvp\t/nowhere/p.cvp\nabsent\t$V/precious.txt\n", "$V/precious.txt"},
        {"a snapshot naming another project's file beside it", true, "project\tp.cvp\t$A/p.cvp\nabsent\tq_links.net\n",
         "$A/q_links.net"},
        // Names through a link in the folder, and files of the user's in it.
        {"a deletion through a link in the folder", false,
         "project\tp.cvp\t$A/p.cvp\nrename\t.cvtmp-1-p.cvp\tp.cvp\t\t\ndelete\tlnk/precious.txt\n", "$V/precious.txt"},
        {"a deletion of a file of the user's in the folder", false,
         "project\tp.cvp\t$A/p.cvp\nrename\t.cvtmp-1-p.cvp\tp.cvp\t\t\ndelete\tnotes.txt\n", "$A/notes.txt"},
        {"a new file removed through a link in the folder", false,
         "project\tp.cvp\t$A/p.cvp\nrename\tlnk/.cvtmp-1-precious.txt\tlnk/precious.txt\t\t\n"
         "rename\t.cvtmp-1-p.cvp\tp.cvp\t\t\n",
         "$V/precious.txt", {"$A/.cvtmp-1-p.cvp"}},
        {"a file of the user's replaced by one that came with the folder", false,
         "project\tp.cvp\t$A/p.cvp\nrename\t.cvtmp-1-notes.txt\tnotes.txt\t.cvold-1-0-notes.txt\t1:2\n"
         "rename\t.cvtmp-1-p.cvp\tp.cvp\t\t\n",
         "$A/notes.txt", {"$A/.cvtmp-1-notes.txt"}},
        {"a file of the user's put back from one that came with the folder", false,
         "project\tp.cvp\t$A/p.cvp\nrename\t.cvtmp-1-notes.txt\tnotes.txt\t.cvold-1-0-notes.txt\t\n"
         "rename\t.cvtmp-1-p.cvp\tp.cvp\t\t\n",
         "$A/notes.txt", {"$A/.cvold-1-0-notes.txt", "$A/.cvtmp-1-p.cvp"}},
        {"a snapshot naming a file through a link in the folder", true,
         "project\tp.cvp\t$A/p.cvp\nabsent\tlnk/precious.txt\n", "$V/precious.txt"},
        {"a snapshot naming a file of the user's in the folder", true, "project\tp.cvp\t$A/p.cvp\nabsent\tnotes.txt\n",
         "$A/notes.txt"},
        {"a snapshot putting a file that came with the folder over one of the user's", true,
         "project\tp.cvp\t$A/p.cvp\nkeep\tnotes.txt\t.cvkeep-1-0-notes.txt\n", "$A/notes.txt",
         {"$A/.cvkeep-1-0-notes.txt"}},
    };
    for (const HostileJournal& c : cases) {
        // A commit journal as this version writes it and as the second
        // version wrote it (no identities), which is still read.
        for (const int version : c.snapshot ? std::vector<int>{0} : std::vector<int>{3, 2}) {
            if (version == 2 && c.body.find("\t1:2\n") != std::string::npos) continue;
            SCOPED_TRACE(std::string(c.what) + (version ? ", commit journal " + std::to_string(version) : ""));
            corvane::testing::TempDir dir;
            const std::string a = dir.file("a"), v = dir.file("victim");
            fs::create_directories(a);
            fs::create_directories(v);
            const std::string project = a + "/p.cvp";
            base::writeFileAtomic(project, projectRecordBytes(project, a, 1));
            for (const std::string& f : {a + "/p_links.net", a + "/q.cvp", a + "/q_links.net", v + "/precious.txt",
                                         a + "/notes.txt"})
                base::writeFileAtomic(f, "precious " + fs::path(f).filename().string());
            fs::create_directory_symlink("../victim", a + "/lnk");
            for (const std::string& f : c.planted) base::writeFileAtomic(expand(f, a, v), "came with the folder");
            // The last rename's temporary is there: a commit journal would roll back.
            if (c.body.find("$V/.cvtmp") != std::string::npos) base::writeFileAtomic(a + "/.cvtmp-1-p.cvp", "new p.cvp");
            std::string body;
            const std::string lines = expand(c.body, a, v);
            for (std::size_t at = 0, nl = 0; at < lines.size(); at = nl + 1) {
                nl = lines.find('\n', at);
                const std::string line = lines.substr(at, nl - at);
                body += (version == 2 && line.rfind("rename\t", 0) == 0 ? line.substr(0, line.rfind('\t')) : line) + "\n";
            }
            const auto count = [&](const std::string& kind) {
                std::size_t n = 0;
                for (std::size_t at = body.find("\n" + kind); at != std::string::npos; at = body.find("\n" + kind, at + 1))
                    ++n;
                return n;
            };
            std::string journal;
            if (c.snapshot) {
                const std::string text = "Corvane project snapshot 1\n" + body;
                std::uint64_t h = 14695981039346656037ull;
                for (const char ch : text) {
                    h ^= static_cast<unsigned char>(ch);
                    h *= 1099511628211ull;
                }
                char hex[17];
                std::snprintf(hex, sizeof hex, "%016" PRIx64, h);
                journal = project::snapshotJournalPathFor(project);
                base::writeFileAtomic(journal, text + "end\t1\t" + hex + "\n");
            } else {
                journal = project::journalPathFor(project);
                base::writeFileAtomic(journal, withEndLine("Corvane commit journal " + std::to_string(version) + "\n" + body,
                                                           count("rename\t"), count("delete\t")));
            }
            const Files before = treeBytes(dir.path());

            base::RecordingMessageSink sink;
            EXPECT_FALSE(project::recoverProject(project, sink));
            const std::string target = expand(c.target, a, v);
            EXPECT_TRUE(base::fileExists(target)) << target;
            ASSERT_EQ(sink.entries().size(), 1u);
            EXPECT_EQ(sink.entries()[0].kind, base::MsgKind::Error);
            EXPECT_NE(sink.entries()[0].text.find("damaged"), std::string::npos) << sink.entries()[0].text;
            EXPECT_NE(sink.entries()[0].text.find(journal), std::string::npos) << sink.entries()[0].text;
            // Nothing changed but the log line that says so.
            Files after = treeBytes(dir.path());
            EXPECT_EQ(after.erase("a/p.log"), 1u);
            EXPECT_EQ(after, before);
        }
    }
}

// A commit of this project's own that put a new file outside its folder (an
// export to a folder the user chose) is undone by removing that file, and
// only when it is the file the commit wrote: another file that has taken its
// name since is left as it is, and said so.
TEST(NewFilesOutside, AreRemovedOnlyWhenTheyAreTheFilesTheCommitWrote) {
    for (const bool replacedSince : {false, true}) {
        SCOPED_TRACE(replacedSince ? "another file under its name" : "the file it wrote");
        corvane::testing::TempDir dir;
        const std::string a = dir.file("a"), e = dir.file("export");
        fs::create_directories(a);
        fs::create_directories(e);
        const std::string project = a + "/p.cvp";
        base::writeFileAtomic(project, projectRecordBytes(project, a, 1));
        CommitPlan plan;
        plan.renames = {{e + "/.cvtmp-1-network.txt", e + "/network.txt", ""}, {a + "/.cvtmp-1-p.cvp", project, ""}};
        base::writeFileAtomic(plan.renames[0].temporary, "exported");
        base::writeFileAtomic(plan.renames[1].temporary, "new p.cvp");
        plan.renames[0].identity = project::fileIdentity(plan.renames[0].temporary);
        EXPECT_FALSE(plan.renames[0].identity.empty());
        fs::rename(plan.renames[0].temporary, plan.renames[0].target);
        base::writeFileAtomic(project::journalPathFor(project), project::journalText({plan, false, {}}));
        if (replacedSince) base::writeFileAtomic(e + "/network.txt", "the user's own");

        const Recovery r = project::recoverCommit(project);
        EXPECT_EQ(r.way, Recovery::Way::RolledBack);
        EXPECT_TRUE(r.unresolved.empty());
        EXPECT_EQ(base::fileExists(e + "/network.txt"), replacedSince);
        EXPECT_EQ(r.leftAsTheyAre, replacedSince ? std::vector<std::string>{e + "/network.txt"} : std::vector<std::string>{});
        if (replacedSince) {
            EXPECT_EQ(base::readWholeFile(e + "/network.txt"), "the user's own");
            EXPECT_NE(r.message(project).find(e + "/network.txt"), std::string::npos);
        }
        EXPECT_EQ(buildertest::folderBytes(a).size(), 1u) << "a journal or temporary left";
    }
}

// ---- The same folder reached by another path ------------------------------------

// A commit cut short through one path of the folder and recovered through
// another (a symbolic link; a bind mount gives the same device and inode) is
// the project's own: its files outside the folder are finished or undone with
// the others, not left as a copy would leave them.
TEST_F(JournalFolder, TheSameFolderThroughASymbolicLinkIsTheProjectsOwn) {
    for (const bool linkFirst : {false, true}) {
        for (const int renamesDone : {2, 4}) {
            SCOPED_TRACE(std::string(linkFirst ? "written through the link" : "recovered through the link") +
                         ", renames done: " + std::to_string(renamesDone));
            fs::remove_all(a);
            fs::remove_all(out);
            const std::string link = dir.file("link-to-a");
            fs::remove(link);
            fs::create_directory_symlink(a, link);
            const std::string written = linkFirst ? link + "/p.cvp" : project;
            const std::string opened = linkFirst ? project : link + "/p.cvp";
            cutShort(renamesDone);
            if (linkFirst) {
                // The journal as the commit through the link wrote it.
                const std::string journal = project::journalPathFor(project);
                std::string text = base::readWholeFile(journal);
                const auto contents = project::readJournalText(text, journal);
                base::writeFileAtomic(journal, project::journalText({contents.plan, false, written}));
            }
            const bool forward = renamesDone == 4;
            const Recovery r = project::recoverCommit(opened);
            EXPECT_EQ(r.way, forward ? Recovery::Way::RolledForward : Recovery::Way::RolledBack);
            EXPECT_TRUE(r.leftAlone.empty());
            EXPECT_TRUE(r.unresolved.empty());
            EXPECT_EQ(visible(a), forward ? rolledForward() : rolledBack());
            EXPECT_EQ(base::readWholeFile(x), forward ? "new p_links.net" : "old x");
            EXPECT_EQ(buildertest::folderBytes(out).size(), 1u) << "a kept or temporary file left outside";
            EXPECT_FALSE(base::fileExists(project::journalPathFor(project)));
        }
    }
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

// Beside the project's files in a folder outside its own, which another
// project may share: only a snapshot's kept copy of an own file, left by a
// process now gone and named by no journal there, is removed; of the rest,
// what may be the project's is named and left in place.
TEST(StaleFiles, BesideTheProjectsFilesElsewhereOnlyItsOwnKeptCopiesGo) {
    corvane::testing::TempDir dir;
    const std::string texts = dir.file("texts");
    const std::string project = dir.file("a/p.cvp");
    fs::create_directories(texts);
    fs::create_directories(dir.file("a"));
    base::writeFileAtomic(project, projectRecordBytes(project, texts, 1));
    base::writeFileAtomic(texts + "/p_links.net", "net");
    const std::string gone = std::to_string(goneProcess());
    const auto hidden = [&](const std::string& name) { return texts + "/" + name; };
    const std::string ownKept = hidden(".cvkeep-" + gone + "-0-p_links.net");
    const std::string ofALiveCommand = hidden(".cvkeep-" + std::to_string(::getpid()) + "-1-p_links.net");
    const std::string namedByAJournal = hidden(".cvkeep-" + gone + "-2-p_links.net");
    const std::string ofAnotherProject = hidden(".cvkeep-" + gone + "-3-q_links.net");
    const std::string temporary = hidden(".cvtmp-" + gone + "-4");
    const std::string keptEarlier = hidden(".cvold-" + gone + "-5-p_links.net");
    for (const std::string& f : {ownKept, ofALiveCommand, namedByAJournal, ofAnotherProject, temporary, keptEarlier})
        base::writeFileAtomic(f, "x");
    // A command of another project in that folder cut short, still to be undone.
    project::writeSnapshotJournal(texts + "/q.cvp", {{texts + "/p_links.net", namedByAJournal}});

    const Recovery r = project::recoverCommit(project);
    EXPECT_EQ(r.removed, std::vector<std::string>{ownKept});
    EXPECT_EQ(r.leftBesideFiles, (std::vector<std::string>{keptEarlier, temporary}));
    EXPECT_FALSE(base::fileExists(ownKept));
    for (const std::string& f : {ofALiveCommand, namedByAJournal, ofAnotherProject, temporary, keptEarlier})
        EXPECT_TRUE(base::fileExists(f)) << f;
    const std::string told = r.message(project);
    for (const std::string& f : {ownKept, temporary, keptEarlier}) EXPECT_NE(told.find(f), std::string::npos) << told;
    for (const std::string& f : {ofALiveCommand, namedByAJournal, ofAnotherProject})
        EXPECT_EQ(told.find(f), std::string::npos) << told;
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
