#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/MappedFile.h"
#include "base/RecordFile.h"
#include "support/TempDir.h"

using namespace corvane::base;
using corvane::testing::TempDir;

namespace {

struct Rec {
    std::int32_t id = 0;
    DelphiBool flag;
    std::uint8_t gap[3] = {};
    ShortStr<7> name;
    void validate(RecordCheck& c) const {
        c.boolean(flag, "flag");
        c.str(name, "name");
    }
};
static_assert(sizeof(Rec) == 16);

} // namespace

TEST(RecordFile, RoundTrip) {
    TempDir dir;
    std::vector<Rec> recs(3);
    for (int i = 0; i < 3; ++i) {
        recs[i].id = i * 7;
        recs[i].flag = i % 2 == 1;
        recs[i].name = "n" + std::to_string(i);
    }
    writeRecordFile<Rec>(dir.file("a.rec"), recs);
    EXPECT_EQ(fileSize(dir.file("a.rec")), 48);
    const auto back = readRecordFile<Rec>(dir.file("a.rec"));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[2].id, 14);
    EXPECT_TRUE(back[1].flag);
    EXPECT_EQ(back[2].name.str(), "n2");
}

TEST(RecordFile, RejectsTruncatedFileWithNameAndSizes) {
    TempDir dir;
    writeFileAtomic(dir.file("t.rec"), std::string(20, '\0'));
    try {
        readRecordFile<Rec>(dir.file("t.rec"));
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("t.rec"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("20"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("16"), std::string::npos);
    }
}

TEST(RecordFile, RejectsBadBooleanByteNamingTheFile) {
    TempDir dir;
    std::string bytes(32, '\0');
    bytes[16 + 4] = 2; // second record's flag
    writeFileAtomic(dir.file("b.rec"), bytes);
    try {
        readRecordFile<Rec>(dir.file("b.rec"));
        FAIL() << "no error";
    } catch (const FileError& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("b.rec"), std::string::npos) << msg;
        EXPECT_NE(msg.find("record 1"), std::string::npos) << msg;
        EXPECT_NE(msg.find("flag"), std::string::npos) << msg;
    }
}

TEST(RecordFile, SingleRecordMustHaveExactSize) {
    TempDir dir;
    writeFileAtomic(dir.file("s.rec"), std::string(32, '\0'));
    EXPECT_THROW(readSingleRecord<Rec>(dir.file("s.rec")), FileError);
    writeFileAtomic(dir.file("s.rec"), std::string(16, '\0'));
    EXPECT_NO_THROW(readSingleRecord<Rec>(dir.file("s.rec")));
}

TEST(AtomicWrite, FailedWriteLeavesOldFileIntact) {
    if (::geteuid() == 0) {
        // root ignores folder permissions; a missing folder shows the same guarantee.
        TempDir dir;
        writeFileAtomic(dir.file("keep.txt"), "old");
        EXPECT_THROW(writeFileAtomic(dir.file("no-such-folder/keep.txt"), "new"), FileError);
        EXPECT_EQ(readWholeFile(dir.file("keep.txt")), "old");
        // A folder in place of the target file: the rename fails, the temporary file is gone.
        ::mkdir(dir.file("target").c_str(), 0755);
        ::mkdir(dir.file("target/x").c_str(), 0755);
        EXPECT_THROW(writeFileAtomic(dir.file("target"), "new"), FileError);
        EXPECT_EQ(readWholeFile(dir.file("keep.txt")), "old");
        int entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
        EXPECT_EQ(entries, 2) << "no temporary file left behind";
        return;
    }
    TempDir dir;
    writeFileAtomic(dir.file("keep.txt"), "old");
    ::chmod(dir.path().c_str(), 0555);
    EXPECT_THROW(writeFileAtomic(dir.file("keep.txt"), "new"), FileError);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(readWholeFile(dir.file("keep.txt")), "old");
}

TEST(AtomicWrite, ReplacesWholeFile) {
    TempDir dir;
    writeFileAtomic(dir.file("f.txt"), "a much longer old content");
    writeFileAtomic(dir.file("f.txt"), "new");
    EXPECT_EQ(readWholeFile(dir.file("f.txt")), "new");
}

TEST(AtomicWrite, NameNearTheFileSystemLimit) {
    TempDir dir;
    const std::string name(250, 'n');
    writeFileAtomic(dir.file(name), "x");
    EXPECT_EQ(readWholeFile(dir.file(name)), "x");
}

// ---- The whole-file writer on what may stand at the target ------------------------

TEST(AtomicWrite, FollowsASymbolicLinkAndKeepsIt) {
    TempDir dir;
    writeFileAtomic(dir.file("real.txt"), "old");
    ASSERT_EQ(::symlink("real.txt", dir.file("link.txt").c_str()), 0);
    writeFileAtomic(dir.file("link.txt"), "new", LinkAtName::Follow);
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readWholeFile(dir.file("real.txt")), "new");
}

// The program's own files are never written through a link at their name:
// neither when the link stands there before the write, nor when it leads
// nowhere, nor when it is put there while the bytes are written. Each writer
// refuses naming the link and where it leads, and leaves the link, the file
// it leads to and the folder as they were.
TEST(AtomicWrite, ALinkAtTheNameIsRefusedAndNeitherItNorItsTargetChanges) {
    struct Writer {
        const char* name;
        std::function<void(const std::string&)> write;
    };
    const Writer writers[] = {
        {"writeFileAtomic", [](const std::string& path) { writeFileAtomic(path, "written"); }},
        {"AtomicFileWriter",
         [](const std::string& path) {
             AtomicFileWriter out(path);
             out.write("written");
             out.commit();
         }},
    };
    enum class When { Before, Dangling, WhileWriting };
    for (const Writer& w : writers)
        for (const When when : {When::Before, When::Dangling, When::WhileWriting}) {
            SCOPED_TRACE(std::string(w.name) + " " + std::to_string(static_cast<int>(when)));
            TempDir dir;
            const std::string folder = dir.file("proj");
            std::filesystem::create_directories(folder);
            writeFileAtomic(dir.file("thesis.txt"), "the thesis");
            const std::string link = folder + "/p_flow.flw";
            const std::string target = when == When::Dangling ? "../nothing.txt" : "../thesis.txt";
            if (when == When::WhileWriting) {
                writeFileAtomic(link, "the project's own");
                // Put in place of the file once its new bytes are written.
                setFileStepHook([&](FileStep step, const std::string& path) {
                    if (step == FileStep::Sync && path == link) {
                        std::filesystem::remove(link);
                        std::filesystem::create_symlink(target, link);
                    }
                    return 0;
                });
            } else {
                std::filesystem::create_symlink(target, link);
            }
            try {
                w.write(link);
                ADD_FAILURE() << "written through the link";
            } catch (const FileError& e) {
                EXPECT_EQ(e.path(), link);
                EXPECT_NE(std::string(e.what()).find("symbolic link to " + target), std::string::npos) << e.what();
            }
            setFileStepHook({});
            EXPECT_EQ(std::filesystem::read_symlink(link).string(), target);
            EXPECT_EQ(readWholeFile(dir.file("thesis.txt")), "the thesis");
            EXPECT_FALSE(std::filesystem::exists(dir.file("nothing.txt")));
            // Nothing else in either folder: no temporary is left.
            const auto entries = [](const std::string& f) {
                return std::distance(std::filesystem::directory_iterator(f), std::filesystem::directory_iterator());
            };
            EXPECT_EQ(entries(folder), 1);
            EXPECT_EQ(entries(dir.path()), 2);
        }
    // A mark added at the end of a file is not added through a link either.
    TempDir dir;
    writeFileAtomic(dir.file("thesis.txt"), "the thesis");
    std::filesystem::create_symlink("thesis.txt", dir.file("journal"));
    EXPECT_FALSE(appendUnsynced(dir.file("journal"), "mark"));
    EXPECT_EQ(readWholeFile(dir.file("thesis.txt")), "the thesis");
}

TEST(AtomicWrite, RefusesWhatItMustNotReplace) {
    TempDir dir;
    // A write-protected file stays as it is, even for a user allowed to replace it.
    writeFileAtomic(dir.file("ro.txt"), "keep");
    ASSERT_EQ(::chmod(dir.file("ro.txt").c_str(), 0444), 0);
    EXPECT_THROW(writeFileAtomic(dir.file("ro.txt"), "lost"), FileError);
    EXPECT_EQ(readWholeFile(dir.file("ro.txt")), "keep");
    // A folder where the file goes is named in the error, and nothing is left behind.
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
    try {
        writeFileAtomic(dir.file("folder"), "x");
        FAIL() << "a folder was replaced";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("folder"), std::string::npos);
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 2u); // ro.txt and folder: no temporary file remains
}

TEST(AtomicWrite, KeepsThePermissionsOfTheReplacedFile) {
    TempDir dir;
    writeFileAtomic(dir.file("a.txt"), "1");
    ASSERT_EQ(::chmod(dir.file("a.txt").c_str(), 0600), 0);
    writeFileAtomic(dir.file("a.txt"), "2");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(RecordFile, ACountThatDoesNotMatchIsRefusedBeforeReading) {
    TempDir dir;
    writeRecordFile<Rec>(dir.file("a.rec"), std::vector<Rec>(2));
    EXPECT_NO_THROW(readRecordFile<Rec>(dir.file("a.rec"), 2));
    EXPECT_THROW(readRecordFile<Rec>(dir.file("a.rec"), 3), FileError);
}

// ---- The streamed writer ----------------------------------------------------------

namespace {
std::size_t entriesIn(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}
} // namespace

TEST(AtomicFileWriter, StreamsMoreThanItsBufferAndReplacesOnCommitOnly) {
    TempDir dir;
    writeFileAtomic(dir.file("out.txt"), "old");
    std::string expected;
    {
        AtomicFileWriter w(dir.file("out.txt"));
        // Pieces of every size, some larger than the buffer, so that both the
        // buffered and the direct paths run.
        for (std::size_t k = 0; k < 300; ++k) {
            const std::string piece(k * k * 7 % 700001, static_cast<char>('a' + k % 26));
            w.write(piece);
            w.put('\n');
            expected += piece;
            expected += '\n';
        }
        EXPECT_EQ(readWholeFile(dir.file("out.txt")), "old") << "nothing replaced before commit";
        w.commit();
    }
    EXPECT_EQ(readWholeFile(dir.file("out.txt")), expected);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(AtomicFileWriter, AbandonedWriterKeepsTheOldFileAndLeavesNothingBehind) {
    TempDir dir;
    writeFileAtomic(dir.file("out.txt"), "old");
    {
        AtomicFileWriter w(dir.file("out.txt"));
        w.write(std::string(1 << 20, 'x'));
    }
    EXPECT_EQ(readWholeFile(dir.file("out.txt")), "old");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(AtomicFileWriter, RefusesAReadOnlyTargetOrFolderNamingTheFile) {
    TempDir dir;
    writeFileAtomic(dir.file("ro.txt"), "keep");
    ASSERT_EQ(::chmod(dir.file("ro.txt").c_str(), 0444), 0);
    try {
        AtomicFileWriter w(dir.file("ro.txt"));
        FAIL() << "a write-protected file was opened for replacing";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("ro.txt"), std::string::npos);
    }
    EXPECT_EQ(readWholeFile(dir.file("ro.txt")), "keep");
    EXPECT_THROW(AtomicFileWriter(dir.file("no-such-folder/x.txt")), FileError);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// How a name reaches its file through symbolic links, and which link in a
// folder it passes: a folder "f" with a subfolder, a link to a folder outside
// it, a link inside it to its own subfolder and a link that names nothing,
// reached also through a link to the folder itself.
TEST(Links, ANameIsFollowedAsTheFileSystemFollowsItAndTheLinksOfAFolderAreFound) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string real = fs::canonical(dir.path()).string();
    const std::string f = real + "/f", out = real + "/out", alias = real + "/alias";
    fs::create_directories(f + "/sub");
    fs::create_directories(out);
    writeFileAtomic(out + "/x", "x");
    writeFileAtomic(f + "/file.txt", "file");
    fs::create_directory_symlink("../out", f + "/lnk");
    fs::create_directory_symlink("sub", f + "/inner");
    fs::create_symlink("../out/none", f + "/dangling");
    fs::create_directory_symlink(f, alias);
    struct Case {
        std::string path;
        std::string followed;  // followedPath
        bool inFolder;         // liesInFolder(path, f)
        std::string link;      // linkInFolder(path, f)
    };
    const Case cases[] = {
        {f + "/file.txt", f + "/file.txt", true, ""},
        {f + "/sub/new.txt", f + "/sub/new.txt", true, ""},
        {f + "/sub/../file.txt", f + "/file.txt", true, ""},
        {f + "/sub/../../out/x", out + "/x", false, ""},
        {f + "/lnk/x", out + "/x", false, f + "/lnk"},
        {f + "/lnk/../f/file.txt", f + "/file.txt", true, f + "/lnk"},
        {f + "/inner/new.txt", f + "/sub/new.txt", true, f + "/inner"},
        {f + "/lnk", out, false, f + "/lnk"},
        {f + "/dangling", out + "/none", false, f + "/dangling"},
        {alias + "/file.txt", f + "/file.txt", true, ""},
        {alias + "/lnk/x", out + "/x", false, f + "/lnk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(followedPath(c.path), c.followed);
        EXPECT_EQ(liesInFolder(c.path, f), c.inFolder);
        EXPECT_EQ(liesInFolder(c.path, alias), c.inFolder);
        EXPECT_EQ(linkInFolder(c.path, f), c.link);
        EXPECT_EQ(linkInFolder(c.path, alias), c.link);
    }
    // A loop of links ends.
    fs::create_symlink("loop2", f + "/loop1");
    fs::create_symlink("loop1", f + "/loop2");
    EXPECT_EQ(linkInFolder(f + "/loop1", f), f + "/loop1");
    EXPECT_FALSE(followedPath(out + "/../f/loop1").empty());
}

// ---- Names that lead to no regular file ------------------------------------------

namespace {

// Runs `read` on a thread and waits for it to end, at most a minute: a read
// that blocks on the fifo is freed by opening the fifo's other end, and
// counts as a hang.
bool endsWithoutAWriter(const std::string& fifo, const std::function<void()>& read) {
    auto done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::minutes(1)) == std::future_status::ready) {
        done.get();
        return true;
    }
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
    done.wait();
    return false;
}

} // namespace

// Every reader of whole files opens without blocking and refuses a fifo,
// naming it, instead of waiting for ever for a writer that never comes.
TEST(NonFiles, AFifoIsRefusedNamingItAndNoReaderWaitsForAWriter) {
    TempDir dir;
    const std::string fifo = dir.file("p_links.net");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    struct Reader {
        const char* name;
        std::function<void(const std::string&)> read;
    };
    const Reader readers[] = {
        {"readWholeFile", [](const std::string& p) { readWholeFile(p); }},
        {"readWholeFile with a bound", [](const std::string& p) { readWholeFile(p, 100); }},
        {"FileReader", [](const std::string& p) { FileReader r(p); }},
        {"MappedFile", [](const std::string& p) { MappedFile m(p); }},
        {"readRecordFile", [](const std::string& p) { readRecordFile<Rec>(p); }},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        std::string error;
        EXPECT_TRUE(endsWithoutAWriter(fifo, [&] {
            try {
                r.read(fifo);
            } catch (const FileError& e) {
                error = e.what();
            }
        })) << "the reader waited for a writer";
        EXPECT_NE(error.find(fifo + ": not a regular file (a fifo)"), std::string::npos) << error;
    }
    // Nothing is appended to it either.
    bool appended = true;
    EXPECT_TRUE(endsWithoutAWriter(fifo, [&] { appended = appendUnsynced(fifo, "mark"); }));
    EXPECT_FALSE(appended);
}

TEST(NonFiles, AFileLargerThanTheBoundIsRefusedNamingItsSizeBeforeItIsRead) {
    TempDir dir;
    const std::string big = dir.file("big");
    writeFileAtomic(big, std::string(101, 'x'));
    try {
        readWholeFile(big, 100);
        ADD_FAILURE() << "read";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), big);
        EXPECT_EQ(e.reason(), "it holds 101 bytes, more than the 100 such a file may hold; it was not read");
    }
    EXPECT_EQ(readWholeFile(big, 101), std::string(101, 'x'));
}
