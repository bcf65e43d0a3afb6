// One command at a time on a project: a lock held by another process refuses
// at once and names its holder; within a process the lock nests; a command
// scope keeps it; worker processes neither take nor need it; a crashed holder
// leaves nothing that refuses the next command.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "base/RecordingMessageSink.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "project/CalTargets.h"
#include "project/DoseCalRows.h"
#include "project/ProjectFiles.h"
#include "project/ProjectLock.h"
#include "project/StartupRestore.h"
#include "support/LockHolder.h"
#include "support/TempDir.h"

using namespace corvane;

namespace {

using Holder = corvane::testing::LockHolder;

class Lock : public ::testing::Test {
protected:
    void TearDown() override { model::WorkerProcess = false; }
    corvane::testing::TempDir dir;
    const std::string project = dir.file("p.cvp");
};

TEST_F(Lock, AnotherProcessIsRefusedAtOnceWithTheHolderNamed) {
    Holder holder(project, "cvtool run");
    try {
        const project::ProjectLockGuard lock(project);
        ADD_FAILURE() << "taken while another process holds it";
    } catch (const project::ProjectBusy& e) {
        EXPECT_EQ(e.path(), project);
        EXPECT_NE(e.reason().find("in use by cvtool run (process " + std::to_string(holder.pid())), std::string::npos)
            << e.reason();
    }
    EXPECT_FALSE(project::holdsProjectLock(project));
    holder.end();
    // Once the holder has ended, the lock is free and its file gone with it.
    EXPECT_FALSE(base::fileExists(project::lockPathFor(project)));
    {
        const project::ProjectLockGuard lock(project);
        EXPECT_TRUE(project::holdsProjectLock(project));
        EXPECT_TRUE(base::fileExists(project::lockPathFor(project)));
    }
    EXPECT_FALSE(project::holdsProjectLock(project));
    EXPECT_FALSE(base::fileExists(project::lockPathFor(project)));
}

TEST_F(Lock, AHolderKilledLeavesNothingThatRefuses) {
    Holder holder(project, "cvtool convert");
    holder.kill();
    // Its file stays, its lock does not.
    EXPECT_TRUE(base::fileExists(project::lockPathFor(project)));
    const project::ProjectLockGuard lock(project);
    EXPECT_TRUE(project::holdsProjectLock(project));
}

TEST_F(Lock, GuardsNestAndAScopeKeepsTheLockUntilItEnds) {
    {
        const project::ProjectLockGuard outer(project);
        {
            const project::ProjectLockGuard inner(project);
        }
        EXPECT_TRUE(project::holdsProjectLock(project));
    }
    EXPECT_FALSE(project::holdsProjectLock(project));
    {
        const project::CommandLockScope scope;
        { const project::ProjectLockGuard lock(project); }
        // The command still holds the project between its reading and its writing.
        EXPECT_TRUE(project::holdsProjectLock(project));
    }
    EXPECT_FALSE(project::holdsProjectLock(project));
}

TEST_F(Lock, ACommandStartedByTheMessagesOfAnotherIsRefusedNotNested) {
    const project::ProjectLockGuard running(project); // a conversion or a run of the window
    {
        // Its window messages run: a command they start is another command.
        const project::PendingEventsScope events;
        try {
            const project::ProjectLockGuard other(project);
            ADD_FAILURE() << "nested in the lock of the command that let the messages run";
        } catch (const project::ProjectBusy& e) {
            EXPECT_NE(e.reason().find("another command of this window"), std::string::npos) << e.reason();
        }
    }
    // The command itself still nests its own guards.
    EXPECT_NO_THROW({ const project::ProjectLockGuard own(project); });
    EXPECT_TRUE(project::holdsProjectLock(project));
}

// The writers of the project's files that the windows call, beside the
// conversions and the project record: each waits for the project's lock, so
// that none writes while another command holds the project (a reload that
// fails would put its snapshot back over what it wrote).
TEST_F(Lock, EveryWriterOfTheWindowsIsRefusedWhileAnotherCommandHoldsTheProject) {
    struct Case {
        const char* name;
        const char* file;                                   // the file it writes, in the project's folder
        std::function<void(corvane::testing::TempDir&)> write; // throws or reports when refused
    };
    const Case cases[] = {
        {"calibration targets", "p_AutoCalibration.aca",
         [](corvane::testing::TempDir& d) {
             const std::vector<model::CalTarget> targets(3);
             project::writeCalTargetFile(d.file("p_AutoCalibration.aca"), targets);
         }},
        {"dose-calibration rows", "p_AutoDoseCal.adc",
         [](corvane::testing::TempDir& d) {
             project::ResetDoseCalRows();
             project::writeDoseCalFile(d.file("p_AutoDoseCal.adc"), project::DoseCalRows);
         }},
        {"start-up repair of the parameter file", "p.par",
         [](corvane::testing::TempDir& d) {
             base::RecordingMessageSink sink;
             project::StartupRestore(d.path(), sink);
             for (const auto& e : sink.entries())
                 if (e.kind == base::MsgKind::Error) throw std::runtime_error(e.text);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        corvane::testing::TempDir d;
        const std::string p = d.file("p.cvp");
        model::ProjectSetupRecordT record{};
        record.ParFileName.assignUtf8(d.file("p.par"));
        base::writeSingleRecord(p, record);
        base::writeSingleRecord(d.file("General.dat"), [&] {
            model::CurrentProjectRecordT g{};
            g.ProjectFile.assignUtf8(p);
            return g;
        }());
        model::CurrentProjectRecord.ProjectFile.assignUtf8(p);
        model::ProjectSetupRecord = record;
        // What stands there before: a damaged parameter file, or earlier bytes.
        const std::string earlier(100, 'x');
        base::writeFileAtomic(d.file(c.file), earlier);
        {
            Holder holder(p, "cvtool reload");
            bool refused = false;
            try {
                c.write(d);
            } catch (const std::exception& e) {
                refused = std::string(e.what()).find("in use by cvtool reload") != std::string::npos;
                EXPECT_TRUE(refused) << e.what();
            }
            EXPECT_TRUE(refused) << "written while another command held the project";
            EXPECT_EQ(base::readWholeFile(d.file(c.file)), earlier);
        }
        // Once the project is free, the writer writes.
        EXPECT_NO_THROW(c.write(d));
        EXPECT_NE(base::readWholeFile(d.file(c.file)), earlier);
    }
    model::CurrentProjectRecord = model::CurrentProjectRecordT{};
    model::ProjectSetupRecord = model::ProjectSetupRecordT{};
}

// The name of the lock file may hold whatever a folder came with: a link
// (to a file outside above all, or to nothing), a folder, a fifo, or a link
// under the name a new lock file is first made under. Nothing is written
// through it or to it; the project is refused, and the message names it and
// says what to do.
TEST_F(Lock, ALockFileThatIsNoRegularFileIsRefusedAndLeftAsItIs) {
    corvane::testing::TempDir outside;
    const std::string victim = outside.file("thesis.txt");
    const std::string thesis(5000, 't');
    const std::string lockFile = project::lockPathFor(project);
    const std::string fresh = lockFile + "." + std::to_string(::getpid());
    struct Case {
        const char* what;
        std::string name;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"a link to a file outside", lockFile, [&](const std::string& n) { std::filesystem::create_symlink(victim, n); }},
        {"a link to nothing", lockFile, [&](const std::string& n) { std::filesystem::create_symlink(outside.file("none"), n); }},
        {"a folder", lockFile, [](const std::string& n) { std::filesystem::create_directory(n); }},
        {"a fifo", lockFile, [](const std::string& n) { ASSERT_EQ(::mkfifo(n.c_str(), 0644), 0); }},
        {"a link under the first name of a new lock file", fresh,
         [&](const std::string& n) { std::filesystem::create_symlink(victim, n); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        base::writeFileAtomic(victim, thesis);
        c.make(c.name);
        const auto type = std::filesystem::symlink_status(c.name).type();
        try {
            const project::ProjectLockGuard lock(project);
            ADD_FAILURE() << "taken";
        } catch (const project::ProjectBusy& e) {
            EXPECT_EQ(e.path(), project);
            EXPECT_NE(e.reason().find(c.name), std::string::npos) << e.reason();
            EXPECT_NE(e.reason().find("Remove it"), std::string::npos) << e.reason();
        }
        EXPECT_FALSE(project::holdsProjectLock(project));
        EXPECT_EQ(base::readWholeFile(victim), thesis);
        EXPECT_EQ(std::filesystem::symlink_status(c.name).type(), type);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.path()), std::filesystem::directory_iterator()),
                  1)
            << "a file made outside";
        std::filesystem::remove(c.name);
        // Once it is gone the project is locked as ever.
        EXPECT_NO_THROW({ const project::ProjectLockGuard lock(project); });
    }
}

// A lock file of two names (one of them a file of the user's that came with
// the folder) locks, but is not written: the other name keeps its bytes.
TEST_F(Lock, ALockFileOfTwoNamesIsNotWritten) {
    const std::string notes = dir.file("notes.txt");
    base::writeFileAtomic(notes, "the user's notes");
    std::filesystem::create_hard_link(notes, project::lockPathFor(project));
    {
        const project::ProjectLockGuard lock(project);
        EXPECT_TRUE(project::holdsProjectLock(project));
        EXPECT_EQ(base::readWholeFile(notes), "the user's notes");
    }
    EXPECT_EQ(base::readWholeFile(notes), "the user's notes");
    EXPECT_FALSE(std::filesystem::exists(project::lockPathFor(project)));
}

TEST_F(Lock, AWorkerProcessTakesNoLock) {
    Holder parent(project, "cvtool stochastic");
    model::WorkerProcess = true;
    const project::ProjectLockGuard lock(project); // no refusal: the parent holds it for the series
    EXPECT_FALSE(project::holdsProjectLock(project));
}

TEST_F(Lock, AFolderWithoutWriteAccessIsNoObstacle) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes everywhere";
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_NO_THROW({ const project::ProjectLockGuard lock(project); });
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
}

} // namespace
