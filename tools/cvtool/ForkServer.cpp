#include "cvtool/ForkServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

extern char** environ;

namespace cvtool {

namespace {

constexpr int kDescriptors = 4; // input, output, error, status
constexpr std::size_t kMaxRequest = 1 << 20;

void closeAll(const std::vector<int>& fds) {
    for (const int fd : fds) ::close(fd);
}

// The strings of a request: the working folder, the arguments and the
// environment; empty when the request is not well formed.
struct Request {
    std::string cwd;
    std::vector<char*> argv, envp; // into `bytes`, each ended by nullptr
};

bool parse(std::vector<char>& bytes, std::size_t size, Request& r) {
    std::uint32_t counts[2];
    if (size < sizeof counts || bytes[size - 1] != '\0') return false;
    std::memcpy(counts, bytes.data(), sizeof counts);
    std::vector<char*> strings;
    for (std::size_t at = sizeof counts; at < size; at += std::strlen(bytes.data() + at) + 1)
        strings.push_back(bytes.data() + at);
    if (counts[0] < 1 || strings.size() != 1 + std::size_t{counts[0]} + counts[1]) return false;
    r.cwd = strings[0];
    r.argv.assign(strings.begin() + 1, strings.begin() + 1 + counts[0]);
    r.envp.assign(strings.begin() + 1 + counts[0], strings.end());
    r.argv.push_back(nullptr);
    r.envp.push_back(nullptr);
    return true;
}

void endAfterTheCommand(int code, void*) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(code);
}

// A command that has not ended: its process, a descriptor that becomes
// readable when it ends, and the socket its wait status goes to.
struct Running {
    pid_t pid;
    int ended;
    int status;
};

// Writes the wait status of `command` (ended, or waited for here) to the asker.
void answer(const Running& command) {
    int status = -1;
    while (::waitpid(command.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // No SIGPIPE when the asker has gone: the server goes on.
    [[maybe_unused]] const ssize_t n = ::send(command.status, &status, sizeof status, MSG_NOSIGNAL);
    ::close(command.status);
    if (command.ended >= 0) ::close(command.ended);
}

// In the process forked for a request: becomes the command.
[[noreturn]] void runCommand(Request& r, const std::vector<int>& fds, int (*runCommandLine)(int, char**)) {
    ::close(fds[3]);
    // Each moved above 2 first: if the server's own 0 to 2 were closed, a
    // descriptor received may be one of them.
    int io[3];
    for (int i = 0; i < 3; ++i)
        if ((io[i] = ::fcntl(fds[i], F_DUPFD_CLOEXEC, 3)) < 0) ::_exit(127);
    for (int i = 0; i < 3; ++i) ::close(fds[i]);
    for (int i = 0; i < 3; ++i)
        if (::dup2(io[i], i) < 0) ::_exit(127);
    for (int i = 0; i < 3; ++i) ::close(io[i]);
    if (::chdir(r.cwd.c_str()) != 0) {
        const std::string message = "cvtool: cannot enter " + r.cwd + ": " + std::strerror(errno) + "\n";
        [[maybe_unused]] const ssize_t n = ::write(2, message.data(), message.size());
        ::_exit(127);
    }
    environ = r.envp.data();
    // The command ends as a return from main would end it, but what the
    // server made before the fork (the static objects and the sanitizers'
    // records of every global, the latter undone one by one at a normal
    // exit, a quarter of a short command's time) is left to the end of
    // the process: the handler registered here runs after everything the
    // command registers and before what was registered earlier.
    ::on_exit(endAfterTheCommand, nullptr);
    std::exit(runCommandLine(static_cast<int>(r.argv.size() - 1), r.argv.data()));
}

// Says on standard error why the server on CORVANE_TEST_SERVE_FD=`serveFd`
// ends (`what` failed with the error of errno) and gives the status it ends
// with.
int failed(const std::string& serveFd, const std::string& what) {
    const std::string reason = std::strerror(errno);
    std::cerr << "cvtool: the test server on CORVANE_TEST_SERVE_FD=" << serveFd << " " << what << ": " << reason
              << "\n";
    return 1;
}

// The socket the value of CORVANE_TEST_SERVE_FD names: a descriptor number
// above 2 (0 to 2 are the server's standard streams) that is open and a
// socket; -1, said on standard error, otherwise.
int servedSocket(const std::string& value) {
    const auto refused = [&](const std::string& why) {
        std::cerr << "cvtool: CORVANE_TEST_SERVE_FD=" << value << " names no socket to serve on: " << why << "\n";
        return -1;
    };
    if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)
        return refused("not a descriptor number");
    const int fd = std::stoi(value);
    if (fd <= 2) return refused("descriptors 0 to 2 are the standard streams");
    int type = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0) return refused(std::strerror(errno));
    return fd;
}

} // namespace

std::optional<std::string> serveFdFromEnvironment() {
    const char* value = std::getenv("CORVANE_TEST_SERVE_FD");
    if (!value) return std::nullopt;
    std::string fd(value);
    ::unsetenv("CORVANE_TEST_SERVE_FD");
    return fd;
}

int serveForks(const std::string& serveFd, int (*runCommandLine)(int argc, char** argv)) {
    const int control = servedSocket(serveFd);
    if (control < 0) return 1;
    std::vector<char> bytes(kMaxRequest);
    alignas(cmsghdr) char ancillary[CMSG_SPACE(kDescriptors * sizeof(int))];
    std::vector<Running> running;
    std::vector<pollfd> polled;
    for (;;) {
        // A request, or the end of a command (its process descriptor becomes readable).
        polled.assign(1, pollfd{control, POLLIN, 0});
        for (const Running& command : running) polled.push_back(pollfd{command.ended, POLLIN, 0});
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return failed(serveFd, "cannot wait for requests");
        }
        for (std::size_t i = running.size(); i-- > 0;)
            if (polled[i + 1].revents) {
                answer(running[i]);
                running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
            }
        if (!polled[0].revents) continue;

        iovec io{bytes.data(), bytes.size()};
        msghdr msg{};
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        msg.msg_control = ancillary;
        msg.msg_controllen = sizeof ancillary;
        const ssize_t n = ::recvmsg(control, &msg, MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(serveFd, "cannot receive a request");
        if (n == 0) return 0; // the tests have closed their end
        std::vector<int> fds;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (std::size_t i = 0; i < count; ++i) {
                    int fd;
                    std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                    fds.push_back(fd);
                }
            }
        Request r;
        // A request that is not well formed is answered by closing its
        // status socket: the asker sees no status.
        if (fds.size() != kDescriptors || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) ||
            !parse(bytes, static_cast<std::size_t>(n), r)) {
            closeAll(fds);
            continue;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(control);
            for (const Running& command : running) {
                ::close(command.ended);
                ::close(command.status);
            }
            runCommand(r, fds, runCommandLine);
        }
        for (int i = 0; i < 3; ++i) ::close(fds[i]);
        if (pid < 0) {
            ::close(fds[3]);
            continue;
        }
        const Running command{pid, static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)), fds[3]};
        if (command.ended < 0) {
            answer(command); // no descriptor to watch it by: waited for here
            continue;
        }
        running.push_back(command);
    }
}

} // namespace cvtool
