#pragma once
// Whole runs of a series in worker processes. The model arrays, the draws'
// working variables, the generator and the stop flags are process-wide, so a
// series goes parallel by processes: each worker is the program's own
// executable in its windowless mode, computing a block of consecutive runs
// into a part file; the parts are merged in run order, so the result equals
// the serial series byte for byte.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace corvane::automation {

// Runs first, first + step, ... of a series, `count` of them (step 1: the
// consecutive runs first..first+count-1).
struct RunBlock {
    int first = 1;
    int count = 0;
    int step = 1;
};

// At most `workers` blocks of consecutive runs covering first..last, in run
// order, their sizes differing by at most one.
std::vector<RunBlock> splitRuns(int first, int last, int workers);

// At most `workers` interleaved blocks covering first..last: block w takes the
// runs first + w, first + w + W, ... (W blocks). Workers that go at one pace
// thus finish the runs about in run order, so a series stopped half-way has
// computed its first runs without gaps, but for the few under way.
std::vector<RunBlock> interleaveRuns(int first, int last, int workers);

// The worker count for `requested` workers: at least 1, at most the cores.
int workerCount(int requested);

// Starts one process per argument list (argv[0] is `executable`), at most
// `parallel` at a time, and waits for all. Returns each process's exit code
// in list order (-1: it could not start or did not exit normally).
std::vector<int> runProcesses(const std::string& executable, const std::vector<std::vector<std::string>>& argLists,
                              int parallel);

// Worker processes of one series, started at most `parallel` at a time and
// watched without blocking, so that the coordinator keeps its window live
// and can pass stop requests on.
class WorkerGroup {
public:
    WorkerGroup(std::string executable, std::vector<std::vector<std::string>> argLists, int parallel);
    ~WorkerGroup(); // a process still running is killed and reaped
    WorkerGroup(const WorkerGroup&) = delete;
    WorkerGroup& operator=(const WorkerGroup&) = delete;

    // Starts waiting processes up to the limit and collects those that
    // ended; true while any runs or waits.
    bool poll();
    // No waiting process starts any more (their codes stay -2); the running
    // ones get `signal`.
    void stop(int signal);
    // Exit code per argument list: -1 not started or ended abnormally, -2
    // never started because the group was stopped.
    const std::vector<int>& codes() const { return m_codes; }

    // Called before the first poll: each worker's standard output comes back
    // through a pipe, and every whole line it writes counts as one report
    // (a worker of a series writes one per run whose row it wrote).
    void collectReports() { m_collectReports = true; }
    // The lines all workers reported so far.
    std::size_t reports() const { return m_reports; }
    // Whether a worker reported run `run` (a line holding that number).
    bool reported(long long run) const { return m_reportedRuns.count(run) > 0; }

private:
    std::string m_executable;
    std::vector<std::vector<std::string>> m_argLists;
    std::size_t m_limit;
    std::size_t m_next = 0;
    bool m_stopped = false;
    std::vector<int> m_codes;
    std::vector<std::pair<int, std::size_t>> m_running; // pid, list index
    bool m_collectReports = false;
    std::size_t m_reports = 0;
    std::map<int, int> m_reportPipes; // pid, read end of its standard output
    std::map<int, std::string> m_partialLines; // pid, the start of a line not yet ended
    std::set<long long> m_reportedRuns;

    void readReports(int pid, bool toTheEnd);
};

// The workers for `requested`: at most the cores, and at most as many as the
// free memory holds next to this process when each needs `bytesPerRun`
// (0: not known, no memory limit); at least 1.
int workerCount(int requested, std::uint64_t bytesPerRun);

// The peak resident size of this process so far, in bytes (0: not known).
std::uint64_t peakResidentBytes();

// The executable of this process (for starting workers of itself).
std::string ownExecutable();

} // namespace corvane::automation
