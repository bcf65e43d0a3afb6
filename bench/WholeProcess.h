#pragma once
// What the benchmarks that time whole cvtool processes share: work done in a
// child process (so that the model globals of the benchmark stay untouched)
// and the wall time of one cvtool process as a user starts it.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace benchsupport {

// Runs `work` in a child process; true when it returned true there.
template <class Work>
bool inChildProcess(Work work) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(work() ? 0 : 1);
    int status = 1;
    if (child > 0) ::waitpid(child, &status, 0);
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Wall seconds of one process of `executable` with `args`; negative when it
// could not start or exited with another code than 0.
inline double timedProcess(const std::string& executable, std::vector<std::string> args) {
    args.insert(args.begin(), executable);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 1;
    if (child > 0) ::waitpid(child, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

} // namespace benchsupport
