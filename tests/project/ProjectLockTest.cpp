// One command at a time on a project: a lock held by another process refuses
// at once and names its holder; within a process the lock nests; a command
// scope keeps it; worker processes neither take nor need it; a crashed holder
// leaves nothing that refuses the next command.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "model/Globals.h"
#include "project/ProjectLock.h"
#include "support/TempDir.h"

using namespace corvane;

namespace {

// A child process that takes the lock of `project`, says so through a pipe,
// and holds it until the test closes the other pipe (or kills it).
struct Holder {
    pid_t pid = -1;
    int release = -1;

    Holder(const std::string& project, const std::string& name) {
        int told[2], go[2];
        EXPECT_EQ(::pipe(told), 0);
        EXPECT_EQ(::pipe(go), 0);
        pid = ::fork();
        if (pid == 0) {
            ::close(told[0]);
            ::close(go[1]);
            project::setLockHolderName(name);
            char byte = 'n';
            try {
                const project::ProjectLockGuard lock(project);
                byte = 'y';
                [[maybe_unused]] const ssize_t w = ::write(told[1], &byte, 1);
                while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
                }
            } catch (...) {
                [[maybe_unused]] const ssize_t w = ::write(told[1], &byte, 1);
            }
            ::_exit(0);
        }
        ::close(told[1]);
        ::close(go[0]);
        char byte = 0;
        while (::read(told[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(told[0]);
        EXPECT_EQ(byte, 'y') << "the holder could not take the lock";
        release = go[1];
    }
    void end() {
        if (release >= 0) ::close(release);
        release = -1;
        int status = 0;
        while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
    }
    void kill() {
        ::kill(pid, SIGKILL);
        end();
    }
    ~Holder() { end(); }
};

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
        EXPECT_NE(e.reason().find("in use by cvtool run (process " + std::to_string(holder.pid)), std::string::npos)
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
