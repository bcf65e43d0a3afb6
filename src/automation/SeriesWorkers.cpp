#include "automation/SeriesWorkers.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

extern char** environ;

namespace corvane::automation {

std::vector<RunBlock> splitRuns(int first, int last, int workers) {
    std::vector<RunBlock> blocks;
    if (last < first) return blocks;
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

int workerCount(int requested) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(requested, 1, static_cast<int>(cores));
}

namespace {

pid_t start(const std::string& executable, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string name = executable;
    argv.push_back(name.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, executable.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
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
            if (pid > 0) running.emplace(pid, next);
            ++next;
        }
        // Only the processes started here are waited for, so that children
        // of the rest of the program are left alone.
        bool finished = false;
        for (auto it = running.begin(); it != running.end();) {
            int status = 0;
            const pid_t r = waitpid(it->first, &status, WNOHANG);
            if (r == 0 || (r < 0 && errno == EINTR)) {
                ++it;
                continue;
            }
            codes[it->second] = r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            it = running.erase(it);
            finished = true;
        }
        if (!finished && !running.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return codes;
}

WorkerGroup::WorkerGroup(std::string executable, std::vector<std::vector<std::string>> argLists, int parallel)
    : m_executable(std::move(executable)), m_argLists(std::move(argLists)),
      m_limit(static_cast<std::size_t>(std::max(1, parallel))), m_codes(m_argLists.size(), -1) {}

WorkerGroup::~WorkerGroup() {
    for (const auto& [pid, index] : m_running) {
        kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

bool WorkerGroup::poll() {
    while (!m_stopped && m_next < m_argLists.size() && m_running.size() < m_limit) {
        const pid_t pid = start(m_executable, m_argLists[m_next]);
        if (pid > 0) m_running.emplace_back(pid, m_next);
        ++m_next;
    }
    for (auto it = m_running.begin(); it != m_running.end();) {
        int status = 0;
        const pid_t r = waitpid(it->first, &status, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR)) {
            ++it;
            continue;
        }
        m_codes[it->second] = r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        it = m_running.erase(it);
    }
    return !m_running.empty() || (!m_stopped && m_next < m_argLists.size());
}

void WorkerGroup::stop(int signal) {
    if (!m_stopped)
        for (std::size_t i = m_next; i < m_argLists.size(); ++i) m_codes[i] = -2;
    m_stopped = true;
    for (const auto& [pid, index] : m_running) kill(pid, signal);
}

namespace {

// A "Key:   123 kB" line of a /proc file, in bytes; 0 when missing.
std::uint64_t procKiloBytes(const char* file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) {
            std::istringstream fields(line.substr(key.size()));
            std::uint64_t kb = 0;
            fields >> kb;
            return kb * 1024;
        }
    return 0;
}

} // namespace

std::uint64_t peakResidentBytes() { return procKiloBytes("/proc/self/status", "VmHWM:"); }

int workerCount(int requested, std::uint64_t bytesPerRun) {
    int workers = workerCount(requested);
    const std::uint64_t available = procKiloBytes("/proc/meminfo", "MemAvailable:");
    if (bytesPerRun > 0 && available > 0) {
        const std::uint64_t fit = available / bytesPerRun;
        workers = static_cast<int>(std::clamp<std::uint64_t>(fit, 1, static_cast<std::uint64_t>(workers)));
    }
    return workers;
}

std::string ownExecutable() {
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

} // namespace corvane::automation
