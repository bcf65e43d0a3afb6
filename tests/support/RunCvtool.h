#pragma once
// Runs the cvtool harness as a separate process, as a regression script would.
// The arguments are passed as they are, without a shell, so paths may hold
// blanks, quotes or any other character.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/StartCvtool.h"

namespace corvane::testing {

struct ToolRun {
    int code = -1;   // exit code
    std::string out; // standard output
    std::string err; // standard error
};

namespace detail {
inline std::string readAll(int fd) {
    std::string s;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        s.append(buf, static_cast<std::size_t>(n));
    }
    return s;
}
} // namespace detail

inline ToolRun runCvtool(const std::vector<std::string>& args) {
    ToolRun r;
    // Standard error goes to a file so that neither pipe can fill up while the
    // other is read.
    char errName[] = "/tmp/cvtool-stderr-XXXXXX";
    // Both ends closed on exec: a program started at the same time by
    // another thread of the test must not hold this one's pipe open.
    const int errFd = mkostemp(errName, O_CLOEXEC);
    if (errFd < 0) return r;
    int outPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        ::close(errFd);
        ::unlink(errName);
        return r;
    }
    StartedTool started = startCvtool(args, currentEnvironment(), outPipe[1], errFd);
    ::close(outPipe[1]);
    r.out = detail::readAll(outPipe[0]);
    const int status = waitCvtool(started);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::close(outPipe[0]);
    ::lseek(errFd, 0, SEEK_SET);
    r.err = detail::readAll(errFd);
    ::close(errFd);
    ::unlink(errName);
    return r;
}

} // namespace corvane::testing
