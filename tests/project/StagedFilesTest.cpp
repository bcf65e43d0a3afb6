// A set of files put in place together: in order, all or none, the earlier
// files back after a failure, no temporary left behind.
#include <algorithm>
#include <cerrno>
#include <utility>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "project/StagedFiles.h"
#include "support/TempDir.h"

namespace corvane::project {
namespace {

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(StagedFiles, PutsEveryFileInPlaceInTheOrderStaged) {
    corvane::testing::TempDir dir;
    base::writeFileAtomic(dir.file("b"), "old b");
    std::vector<std::string> order;
    {
        StagedFiles files;
        files.beforeRename = [&](const std::string& path) { order.push_back(std::filesystem::path(path).filename()); };
        files.stage(dir.file("c"), "c");
        files.stage(dir.file("b"), "first b");
        files.stageCopy(dir.file("b"), dir.file("a")); // a copy of the file as it stands
        files.stage(dir.file("b"), "new b");           // staged again: new bytes, same place
        files.moveToEnd(dir.file("c"));
        EXPECT_EQ(base::readWholeFile(dir.file("b")), "old b"); // nothing in place before
        files.putInPlace(dir.file("p.cvp"));
        EXPECT_TRUE(files.empty());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(base::readWholeFile(dir.file("a")), "old b");
    EXPECT_EQ(base::readWholeFile(dir.file("b")), "new b");
    EXPECT_EQ(base::readWholeFile(dir.file("c")), "c");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(StagedFiles, AFailurePutsTheEarlierFilesBackAndLeavesNoTemporary) {
    corvane::testing::TempDir dir;
    base::writeFileAtomic(dir.file("a"), "old a");
    for (const char* failAt : {"a", "b", "c"}) {
        StagedFiles files;
        files.beforeRename = [&](const std::string& path) {
            if (std::filesystem::path(path).filename() == failAt) throw std::runtime_error("forced");
        };
        files.stage(dir.file("a"), "new a");
        files.stage(dir.file("b"), "new b");
        files.stage(dir.file("c"), "new c");
        EXPECT_THROW(files.putInPlace(dir.file("p.cvp")), base::FileError) << failAt;
        EXPECT_EQ(base::readWholeFile(dir.file("a")), "old a") << failAt;
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"a"}) << failAt;
    }
    // Destroyed without being put in place: the temporaries go.
    {
        StagedFiles files;
        files.stage(dir.file("d"), "d");
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"a"});
    // A source that cannot be read stops the copy.
    StagedFiles files;
    EXPECT_THROW(files.stageCopy(dir.file("missing"), dir.file("e")), base::FileError);
    EXPECT_TRUE(files.empty());
}

// A symbolic link at a name of the set (one that leads to a file outside,
// or nowhere) is refused naming it and where it leads, whether it stands
// there when the file is staged, is put there before the set is put in
// place, or just before its own rename: the set is undone, and the link, the
// file it leads to and the earlier files stay as they were.
TEST(StagedFiles, ALinkAtANameIsRefusedWheneverItComesAndTheSetIsUndone) {
    enum class When { AtStaging, BeforePlacing, AtItsRename };
    for (const bool dangling : {false, true})
        for (const When when : {When::AtStaging, When::BeforePlacing, When::AtItsRename}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(when)) + (dangling ? " dangling" : ""));
            corvane::testing::TempDir dir;
            const std::string proj = dir.file("proj");
            std::filesystem::create_directories(proj);
            base::writeFileAtomic(dir.file("thesis.txt"), "the thesis");
            base::writeFileAtomic(proj + "/a", "old a");
            const std::string link = proj + "/b";
            const std::string target = dangling ? "../nothing.txt" : "../thesis.txt";
            const auto putLink = [&] {
                std::filesystem::remove(link);
                std::filesystem::create_symlink(target, link);
            };
            StagedFiles files;
            files.beforeRename = [&](const std::string& path) {
                if (when == When::AtItsRename && path == link) putLink();
            };
            try {
                if (when == When::AtStaging) putLink();
                files.stage(proj + "/a", "new a");
                files.stage(link, "new b");
                if (when == When::BeforePlacing) putLink();
                files.putInPlace(proj + "/p.cvp");
                ADD_FAILURE() << "written through the link";
            } catch (const base::FileError& e) {
                EXPECT_EQ(e.path(), link);
                EXPECT_NE(std::string(e.what()).find("symbolic link to " + target), std::string::npos) << e.what();
            }
            files.discard();
            EXPECT_EQ(std::filesystem::read_symlink(link).string(), target);
            EXPECT_EQ(base::readWholeFile(dir.file("thesis.txt")), "the thesis");
            EXPECT_FALSE(std::filesystem::exists(dir.file("nothing.txt")));
            EXPECT_EQ(base::readWholeFile(proj + "/a"), "old a");
            EXPECT_EQ(namesIn(proj), (std::vector<std::string>{"a", "b"}));
            EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"proj", "thesis.txt"}));
        }
    // A name the user chose is followed as before: the file the link leads to is replaced.
    corvane::testing::TempDir dir;
    base::writeFileAtomic(dir.file("chosen.txt"), "old");
    std::filesystem::create_symlink("chosen.txt", dir.file("link.txt"));
    StagedFiles files;
    files.stage(dir.file("link.txt"), "new", base::LinkAtName::Follow);
    files.putInPlace(dir.file("p.cvp"));
    EXPECT_EQ(base::readWholeFile(dir.file("chosen.txt")), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.txt")));
}

} // namespace
} // namespace corvane::project

namespace corvane::project {
namespace {

using Steps = std::vector<std::pair<base::FileStep, std::string>>;

// The file steps (with full paths) of putting a, b and c in place as one set
// over an earlier "a".
Steps stepsOfASet(corvane::testing::TempDir& dir) {
    base::writeFileAtomic(dir.file("a"), "old a");
    Steps steps;
    base::setFileStepHook([&](base::FileStep s, const std::string& path) {
        steps.emplace_back(s, path);
        return 0;
    });
    {
        StagedFiles files;
        for (const char* name : {"a", "b", "c"}) files.stage(dir.file(name), std::string("new ") + name);
        files.putInPlace(dir.file("p.cvp"));
    }
    base::setFileStepHook(nullptr);
    EXPECT_EQ(base::readWholeFile(dir.file("a")), "new a");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a", "b", "c"}));
    return steps;
}

std::ptrdiff_t firstStep(const Steps& steps, std::ptrdiff_t from, base::FileStep step, const std::string& prefix) {
    return std::find_if(steps.begin() + from, steps.end(), [&](const auto& st) {
               return st.first == step && std::filesystem::path(st.second).filename().string().rfind(prefix, 0) == 0;
           }) - steps.begin();
}

// The temporaries are all written before any is waited for, and every one is
// on disk before the journal is written (a recovery may put any of them in
// place); a temporary that cannot be flushed stops the set with its name and
// changes nothing.
TEST(StagedFiles, TheTemporariesAreSyncedTogetherBeforeTheJournal) {
    corvane::testing::TempDir dir;
    const Steps steps = stepsOfASet(dir);
    const auto journalWrite = firstStep(steps, 0, base::FileStep::Write, ".cvjournal-");
    ASSERT_LT(journalWrite, static_cast<std::ptrdiff_t>(steps.size()));
    const auto lastWriteOfC =
        steps.rend() - std::find(steps.rbegin(), steps.rend(), std::pair(base::FileStep::Write, dir.file("c"))) - 1;
    for (const std::string name : {"a", "b", "c"}) {
        const auto sync = std::find(steps.begin(), steps.end(), std::pair(base::FileStep::Sync, dir.file(name))) -
                          steps.begin();
        ASSERT_LT(sync, static_cast<std::ptrdiff_t>(steps.size())) << name;
        EXPECT_LT(sync, journalWrite) << name;
        EXPECT_GT(sync, lastWriteOfC) << name; // after every temporary was written
    }

    base::setFileStepHook([](base::FileStep s, const std::string& path) {
        return s == base::FileStep::Sync && std::filesystem::path(path).filename() == "b" ? EIO : 0;
    });
    try {
        StagedFiles files;
        for (const char* name : {"a", "b", "c"}) files.stage(dir.file(name), "newer");
        files.putInPlace(dir.file("p.cvp"));
        ADD_FAILURE() << "a flush that failed was taken for done";
    } catch (const base::FileError& e) {
        EXPECT_NE(std::string(e.what()).find(dir.file("b")), std::string::npos) << e.what();
    }
    base::setFileStepHook(nullptr);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(base::readWholeFile(dir.file("a")), "new a");
    EXPECT_EQ(base::readWholeFile(dir.file("b")), "new b");
}

// A kept file's new name reaches the disk before the new file takes its old
// one; the new files' names reach it once, after the last rename, before the
// journal goes.
TEST(StagedFiles, AKeptFileIsLastingBeforeItsNameIsReused) {
    corvane::testing::TempDir dir;
    const Steps steps = stepsOfASet(dir);
    const std::string folder = std::filesystem::path(dir.file("a")).parent_path().string();
    auto isFolderSync = [&](const auto& st) { return st.first == base::FileStep::Sync && st.second == folder; };
    auto renameOf = [&](const std::string& to) {
        return std::find(steps.begin(), steps.end(), std::pair(base::FileStep::Rename, to)) - steps.begin();
    };
    const auto backup = firstStep(steps, 0, base::FileStep::Rename, ".cvold-");
    const auto renameA = renameOf(dir.file("a")), renameC = renameOf(dir.file("c"));
    ASSERT_LT(backup, renameA);
    ASSERT_LT(renameC, static_cast<std::ptrdiff_t>(steps.size()));
    EXPECT_TRUE(std::any_of(steps.begin() + backup, steps.begin() + renameA, isFolderSync));
    const auto journalGone = firstStep(steps, renameC, base::FileStep::Remove, ".cvjournal-");
    EXPECT_TRUE(std::any_of(steps.begin() + renameC, steps.begin() + journalGone, isFolderSync));
}

} // namespace
} // namespace corvane::project
