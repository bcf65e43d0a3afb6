#pragma once
// Another command holding a project: a child process that takes the project's
// lock under a holder name, says so, and holds it until end() (or the end of
// the object).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "project/ProjectLock.h"

namespace corvane::testing {

class LockHolder {
public:
    LockHolder(const std::string& project, const std::string& name) {
        int told[2], go[2];
        EXPECT_EQ(::pipe(told), 0);
        EXPECT_EQ(::pipe(go), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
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
        m_release = go[1];
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    ~LockHolder() { end(); }

    pid_t pid() const { return m_pid; }

    // Ends the holder as a crash would: the lock is left behind by a dead process.
    void kill() {
        if (m_pid > 0) ::kill(m_pid, SIGKILL);
        end();
    }

    void end() {
        if (m_release >= 0) ::close(m_release);
        m_release = -1;
        int status = 0;
        while (m_pid > 0 && ::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
};

} // namespace corvane::testing
