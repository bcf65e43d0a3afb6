/*
 * Splits a series' runs into blocks and runs worker processes of the program. Blocks are either
 * consecutive or interleaved. runProcesses starts a list of processes and blocks until all of them
 * end, while WorkerGroup does the same step by step through poll so that its caller stays
 * responsive. Processes are started with posix_spawn, at most a set number at a time, and each is
 * reaped by its own pid with a non-blocking waitpid. WorkerGroup can also read each worker's
 * standard output through a non-blocking pipe and count its lines as run reports, and the
 * worker-count helpers bound the parallelism by cores and free memory.
 */
#include "automation/SeriesWorkers.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <fstream>
#include <sstream>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "base/ThreadBudget.h"

extern char** environ;

namespace corvane::automation {

std::vector<RunBlock> splitRuns(int first, int last, int workers) {
    std::vector<RunBlock> blocks;
    if (last < first) return blocks;
    // The count is taken in long long so that last - first + 1 cannot overflow an int. The first
    // runs % n blocks get one run more: runs 1..10 in 3 blocks give 1..4, 5..7 and 8..10.
    const long long runs = static_cast<long long>(last) - first + 1;
    const long long n = std::clamp<long long>(workers, 1, runs);
    int next = first;
    for (long long b = 0; b < n; ++b) {
        const int count = static_cast<int>(runs / n + (b < runs % n ? 1 : 0));
        blocks.push_back({next, count});
        next += count;
    }
    return blocks;
}

std::vector<RunBlock> interleaveRuns(int first, int last, int workers) {
    std::vector<RunBlock> blocks;
    if (last < first) return blocks;
    const long long runs = static_cast<long long>(last) - first + 1;
    // Block b starts at first + b with step n and takes ceil((runs - b) / n) runs: runs 1..10 for
    // 3 workers give 1,4,7,10, then 2,5,8, then 3,6,9. Workers beyond the run count get no block.
    const long long n = std::clamp<long long>(workers, 1, runs);
    for (long long b = 0; b < n; ++b)
        blocks.push_back({static_cast<int>(first + b), static_cast<int>((runs - b + n - 1) / n), static_cast<int>(n)});
    return blocks;
}

int workerCount(int requested) {
    // hardware_concurrency returns 0 when the count is unknown; one core is assumed then.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(requested, 1, static_cast<int>(cores));
}

namespace {

// Starts the process; with `output` (>= 0) its standard output goes there.
pid_t start(const std::string& executable, const std::vector<std::string>& args, int output = -1) {
    // posix_spawn wants mutable char pointers, so the executable name and the arguments are copied
    // into strings that live for the call. The list ends with a null pointer.
    std::vector<char*> argv;
    std::string name = executable;
    argv.push_back(name.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes `output`; without it, the child inherits this process's
    // standard output.
    if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    pid_t pid = -1;
    // The path is used as given, with no PATH search, and the child gets this process's
    // environment.
    const int failed = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed != 0 ? -1 : pid;
}

} // namespace

std::vector<int> runProcesses(const std::string& executable, const std::vector<std::vector<std::string>>& argLists,
                              int parallel) {
    std::vector<int> codes(argLists.size(), -1);
    std::map<pid_t, std::size_t> running;
    std::size_t next = 0;
    const std::size_t limit = static_cast<std::size_t>(std::max(1, parallel));
    while (next < argLists.size() || !running.empty()) {
        while (next < argLists.size() && running.size() < limit) {
            const pid_t pid = start(executable, argLists[next]);
            // A process that failed to start is skipped and keeps its code -1.
            if (pid > 0) running.emplace(pid, next);
            ++next;
        }
        // Only the processes started here are waited for, so that children
        // of the rest of the program are left alone.
        bool finished = false;
        for (auto it = running.begin(); it != running.end();) {
            int status = 0;
            const pid_t r = waitpid(it->first, &status, WNOHANG);
            // A process not yet ended, or a wait cut short by a signal, is checked again on the
            // next pass.
            if (r == 0 || (r < 0 && errno == EINTR)) {
                ++it;
                continue;
            }
            codes[it->second] = r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            it = running.erase(it);
            finished = true;
        }
        // The loop sleeps 10 ms only when no process ended this pass, so it does not spin while
        // workers run.
        if (!finished && !running.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return codes;
}

WorkerGroup::WorkerGroup(std::string executable, std::vector<std::vector<std::string>> argLists, int parallel)
    : m_executable(std::move(executable)), m_argLists(std::move(argLists)),
      m_limit(static_cast<std::size_t>(std::max(1, parallel))), m_codes(m_argLists.size(), -1) {}

WorkerGroup::~WorkerGroup() {
    // Each process still running is killed outright and then waited for, so none is left unreaped;
    // a wait cut short by a signal is retried.
    for (const auto& [pid, index] : m_running) {
        kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    for (const auto& [pid, fd] : m_reportPipes) close(fd);
}

void WorkerGroup::readReports(int pid, bool toTheEnd) {
    const auto found = m_reportPipes.find(pid);
    if (found == m_reportPipes.end()) return;
    char buffer[512];
    std::string& partial = m_partialLines[pid];
    for (;;) {
        const ssize_t n = read(found->second, buffer, sizeof buffer);
        if (n > 0) {
            for (ssize_t k = 0; k < n; ++k) {
                if (buffer[k] != '\n') {
                    // A line is kept only up to 64 characters, which bounds memory for a worker
                    // that writes without newlines. Every newline counts as a report, but only a
                    // line that parses wholly as an integer marks a run.
                    if (partial.size() < 64) partial.push_back(buffer[k]);
                    continue;
                }
                ++m_reports;
                long long run = 0;
                const char* end = partial.data() + partial.size();
                if (std::from_chars(partial.data(), end, run).ptr == end && !partial.empty())
                    m_reportedRuns.insert(run);
                partial.clear();
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break; // nothing more now (EAGAIN), or the worker closed its end
    }
    // The pipe is closed only once the worker has ended; a last line it left without a newline is
    // dropped.
    if (toTheEnd) {
        close(found->second);
        m_reportPipes.erase(found);
        m_partialLines.erase(pid);
    }
}

bool WorkerGroup::poll() {
    while (!m_stopped && m_next < m_argLists.size() && m_running.size() < m_limit) {
        int ends[2] = {-1, -1};
        // O_CLOEXEC keeps each pipe's ends out of later workers, while the dup2 in the child gives
        // its standard output a descriptor without that flag. If the pipe fails, the worker still
        // starts, writing to this process's standard output, and reports nothing.
        if (m_collectReports && pipe2(ends, O_CLOEXEC) != 0) ends[0] = ends[1] = -1;
        const pid_t pid = start(m_executable, m_argLists[m_next], ends[1]);
        // The parent's write end is closed at once, so that the read end sees end-of-file when the
        // worker exits.
        if (ends[1] >= 0) close(ends[1]);
        if (pid > 0) {
            m_running.emplace_back(pid, m_next);
            if (ends[0] >= 0) {
                // Non-blocking, so readReports returns when no data is waiting instead of holding
                // up the caller.
                fcntl(ends[0], F_SETFL, O_NONBLOCK);
                m_reportPipes[pid] = ends[0];
            }
        } else if (ends[0] >= 0) {
            close(ends[0]);
        }
        ++m_next;
    }
    for (auto it = m_running.begin(); it != m_running.end();) {
        // Reading before the wait drains the pipe while the worker runs, so a worker is not left
        // blocked writing into a full pipe.
        readReports(it->first, false);
        int status = 0;
        const pid_t r = waitpid(it->first, &status, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR)) {
            ++it;
            continue;
        }
        // A worker that ended wrote all it will: the rest of its lines.
        readReports(it->first, true);
        m_codes[it->second] = r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        it = m_running.erase(it);
    }
    // Once the group is stopped, unstarted lists no longer count, so poll turns false when the
    // running workers have ended.
    return !m_running.empty() || (!m_stopped && m_next < m_argLists.size());
}

void WorkerGroup::stop(int signal) {
    if (!m_stopped)
        for (std::size_t i = m_next; i < m_argLists.size(); ++i) m_codes[i] = -2;
    m_stopped = true;
    for (const auto& [pid, index] : m_running) kill(pid, signal);
}

std::uint64_t peakResidentBytes() { return base::procKiloBytes("/proc/self/status", "VmHWM:"); }

int workerCount(int requested, std::uint64_t bytesPerRun) {
    int workers = workerCount(requested);
    const std::uint64_t available = base::availableMemoryBytes();
    if (bytesPerRun > 0 && available > 0) {
        // For example, 8 GiB free with 3 GiB per run fits 2 workers. Fewer than one fit still
        // gives 1, and the core-bound count is never exceeded.
        const std::uint64_t fit = available / bytesPerRun;
        workers = static_cast<int>(std::clamp<std::uint64_t>(fit, 1, static_cast<std::uint64_t>(workers)));
    }
    return workers;
}

std::string ownExecutable() {
    std::error_code ec;
    // Reads the Linux /proc link to this process's executable, giving an empty string when the
    // link cannot be read.
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

} // namespace corvane::automation
