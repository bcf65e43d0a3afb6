#pragma once
// Starts cvtool for a test and waits for it. The processes come from a cvtool
// started once per test process as a server of its own processes
// (CORVANE_TEST_SERVE_FD): each command runs in a process of its own, as if
// started anew, without paying cvtool's start-up again (under the sanitizers
// most of a short command's time). A build without the server
// (CORVANE_CVTOOL_SERVER=0) starts each command with fork and exec.
//
// Safe on several threads at once.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef CORVANE_CVTOOL_SERVER
#define CORVANE_CVTOOL_SERVER 1
#endif

extern char** environ;

namespace corvane::testing {

// The whole environment of this process, entries NAME=VALUE.
inline std::vector<std::string> currentEnvironment() {
    std::vector<std::string> out;
    for (char** v = environ; *v; ++v) out.emplace_back(*v);
    return out;
}

// A started cvtool: `pid` when this process started it, else `status`, the
// socket its wait status comes on.
struct StartedTool {
    pid_t pid = -1;
    int status = -1;
};

namespace detail {

inline std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Forks and executes `argv` with `environment`, standard output and error on
// `outFd` and `errFd`; `keep` (if not -1) is given to the program as
// descriptor 3. Everything is made before the fork: the child only
// redirects and executes.
inline pid_t forkExec(std::vector<std::string> argv, std::vector<std::string> environment, int outFd, int errFd,
                      int keep = -1) {
    std::vector<char*> cargs = pointersTo(argv);
    std::vector<char*> cenv = pointersTo(environment);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (outFd >= 0) ::dup2(outFd, 1);
        if (errFd >= 0) ::dup2(errFd, 2);
        if (keep == 3)
            ::fcntl(3, F_SETFD, 0);
        else if (keep >= 0)
            ::dup2(keep, 3);
        ::execve(cargs[0], cargs.data(), cenv.data());
        ::_exit(127);
    }
    return pid;
}

// Starts a cvtool server: the socket to it, or -1 if it could not be started;
// `pid` its process. It ends when every copy of the socket is closed.
inline int startServer(pid_t& pid) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    std::vector<std::string> environment = currentEnvironment();
    environment.push_back("CORVANE_TEST_SERVE_FD=3");
    pid = forkExec({CORVANE_CVTOOL}, environment, -1, -1, ends[1]);
    ::close(ends[1]);
    if (pid > 0) return ends[0];
    ::close(ends[0]);
    return -1;
}

// This test process's server, started at its first request (if it cannot be
// started, every request ends without a status: code -1 to the tests).
inline int serverSocket() {
    static const int control = [] {
        pid_t pid = -1;
        return startServer(pid);
    }();
    return control;
}

inline void putCount(std::string& bytes, std::size_t n) {
    const auto count = static_cast<std::uint32_t>(n);
    bytes.append(reinterpret_cast<const char*>(&count), sizeof count);
}

// Asks the server on `control` to run `argv` (argv[0] the program's name) with
// `environment` in the folder `cwd`; the status socket of the request, or -1.
inline int askServer(int control, const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                     const std::string& cwd, int outFd, int errFd) {
    int status[2];
    if (control < 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, status) != 0) return -1;
    std::string bytes;
    putCount(bytes, argv.size());
    putCount(bytes, environment.size());
    bytes.append(cwd).push_back('\0');
    for (const auto& s : argv) bytes.append(s).push_back('\0');
    for (const auto& s : environment) bytes.append(s).push_back('\0');
    // Standard input as this process has it (or nothing to read).
    const int in = ::fcntl(0, F_GETFD) >= 0 ? 0 : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int fds[4] = {in, outFd, errFd, status[1]};
    alignas(cmsghdr) char ancillary[CMSG_SPACE(sizeof fds)] = {};
    iovec io{bytes.data(), bytes.size()};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = ancillary;
    msg.msg_controllen = sizeof ancillary;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof fds);
    std::memcpy(CMSG_DATA(c), fds, sizeof fds);
    ssize_t sent;
    while ((sent = ::sendmsg(control, &msg, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    if (in != 0) ::close(in);
    ::close(status[1]);
    if (sent >= 0) return status[0];
    ::close(status[0]);
    return -1;
}

} // namespace detail

// Whether this test process starts each cvtool command anew (fork and exec)
// rather than from its server.
inline bool startsCvtoolAnew() {
    if (!CORVANE_CVTOOL_SERVER) return true;
    const char* anew = std::getenv("CORVANE_TEST_CVTOOL_ANEW");
    return anew && *anew && std::strcmp(anew, "0") != 0;
}

// Starts cvtool with `args`, the environment `environment` and this process's
// working folder, its standard output on `outFd` and error on `errFd` (which
// the caller keeps and closes).
inline StartedTool startCvtool(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                               int outFd, int errFd) {
    std::vector<std::string> argv{CORVANE_CVTOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    StartedTool t;
    if (startsCvtoolAnew()) {
        t.pid = detail::forkExec(argv, environment, outFd, errFd);
        return t;
    }
    std::string cwd(4096, '\0');
    if (!::getcwd(cwd.data(), cwd.size())) return t;
    cwd.resize(std::strlen(cwd.c_str()));
    t.status = detail::askServer(detail::serverSocket(), argv, environment, cwd, outFd, errFd);
    return t;
}

// Waits for a started cvtool: its wait status (as waitpid gives it), or -1
// when it could not be started.
inline int waitCvtool(StartedTool& t) {
    int status = -1;
    if (t.pid > 0) {
        while (::waitpid(t.pid, &status, 0) < 0 && errno == EINTR) {
        }
    } else if (t.status >= 0) {
        char* into = reinterpret_cast<char*>(&status);
        for (std::size_t got = 0; got < sizeof status;) {
            const ssize_t n = ::read(t.status, into + got, sizeof status - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                status = -1; // the server ended without the status
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        ::close(t.status);
    }
    t = {};
    return status;
}

} // namespace corvane::testing
