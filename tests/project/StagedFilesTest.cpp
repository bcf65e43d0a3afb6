// A set of files put in place together: in order, all or none, the earlier
// files back after a failure, no temporary left behind.
#include <algorithm>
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

} // namespace
} // namespace corvane::project
