// What looking for the project a file belongs to costs a command, timed as
// whole cvtool processes: "new" beside a thousand project files (which need
// not be read: no parameter file of the new name is there) and where the
// parameter file of its name is there (each read once); a command of a
// renamed project (whose converted files carry its earlier name, so the
// project files beside it are asked whether they claim them) beside a
// thousand project files, each to be read at most once per command; and the
// same beside a stray "p.cvp" of a gigabyte (sparse), which is not read.
//
// Counters per process: `cpu s` (user and system), `peak MB` (largest
// resident set), `read MB` (bytes the process read, /proc/PID/io) and, where
// project files lie beside, `reads each` (the bytes read beyond the command
// alone, in project files of 11,680 bytes, per project file beside).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "GeneratedSewer.h"
#include "base/FileIO.h"
#include "model/ProjectSetupRecord.h"

namespace {

namespace fs = std::filesystem;

struct Figures {
    bool ok = false;
    double cpu = 0;           // s
    double peakMb = 0;        // MB
    long long readBytes = 0;  // bytes read by the process
};

// One cvtool process of `args`, its figures taken by the system's accounting.
Figures measured(std::vector<std::string> args) {
    args.insert(args.begin(), CORVANE_CVTOOL);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Figures f;
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (child < 0) return f;
    // Ended but not yet reaped: its counts of what it read are still there.
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
    std::ifstream io("/proc/" + std::to_string(child) + "/io");
    for (std::string key; io >> key;) {
        long long value = 0;
        io >> value;
        if (key == "rchar:") f.readBytes = value;
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    f.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    f.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    f.ok = WIFEXITED(status);
    return f;
}

bool ran(const std::vector<std::string>& args) {
    const Figures f = measured(args);
    return f.ok;
}

const fs::path kRoot = fs::temp_directory_path() / "corvane-bench-claims";

// A converted project "p.cvp" of the generated sewer (200 pipes, 24 steps) in
// `folder`, its texts beside it; its project file renamed "town.cvp" when
// `renamed` (its record names "p.par" and converted files of the name "p").
bool convertedProject(const fs::path& folder, bool renamed) {
    fs::create_directories(folder);
    corvane::base::writeFileAtomic((folder / "links.txt").string(), benchsupport::generatedSewerLinkFile(200));
    corvane::base::writeFileAtomic((folder / "flow.txt").string(), benchsupport::generatedFlowFile(24));
    const std::string p = (folder / "p.cvp").string();
    if (!ran({"new", p}) || !ran({"convert", "network", p, (folder / "links.txt").string()}) ||
        !ran({"convert", "flow", p, (folder / "flow.txt").string()}))
        return false;
    if (renamed) fs::rename(folder / "p.cvp", folder / "town.cvp");
    return fs::exists(folder / (renamed ? "town.cvp" : "p.cvp"));
}

// `count` project files beside in `folder`, each a project of its own name
// (its record naming its parameter file and converted files of its name).
void projectFilesBeside(const fs::path& folder, int count) {
    for (int k = 0; k < count; ++k) {
        const std::string name = "other" + std::to_string(k);
        corvane::model::ProjectSetupRecordT r{};
        r.ParFileName.assignUtf8((folder / (name + ".par")).string());
        r.NetworkFileName.assignUtf8((folder / "links.txt").string());
        r.NetworkRecordFile.assignUtf8((folder / (name + "_links.net")).string());
        corvane::base::writeSingleRecord((folder / (name + ".cvp")).string(), r);
    }
}

void report(benchmark::State& state, const std::vector<Figures>& runs) {
    double cpu = 0, peak = 0, read = 0;
    for (const Figures& f : runs) {
        cpu += f.cpu;
        peak = std::max(peak, f.peakMb);
        read += static_cast<double>(f.readBytes);
    }
    const double n = runs.empty() ? 1.0 : static_cast<double>(runs.size());
    state.counters["cpu s"] = cpu / n;
    state.counters["peak MB"] = peak;
    state.counters["read MB"] = read / n / 1e6;
}

// "new" of a project beside `others` project files; with `parameterFileThere`
// the parameter file of its name is there already (another project might
// name it, so the project files are read).
void BM_NewProject(benchmark::State& state) {
    const int others = static_cast<int>(state.range(0));
    const bool parameterFileThere = state.range(1) != 0;
    const fs::path folder = kRoot / "new";
    fs::remove_all(folder);
    fs::create_directories(folder);
    projectFilesBeside(folder, others);
    std::vector<Figures> runs;
    int k = 0;
    for (auto _ : state) {
        const fs::path project = folder / ("fresh" + std::to_string(k++) + ".cvp");
        if (parameterFileThere) corvane::base::writeFileAtomic(fs::path(project).replace_extension(".par"), "old");
        const Figures f = measured({"new", project.string()});
        if (!f.ok) state.SkipWithError("cvtool new failed");
        runs.push_back(f);
    }
    report(state, runs);
    fs::remove_all(folder);
}
BENCHMARK(BM_NewProject)->ArgsProduct({{0, 1000}, {0, 1}})->ArgNames({"others", "par"})->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// "savemods" of a renamed project beside `others` project files: each of them
// read at most once ("reads each" at most 1).
void BM_RenamedProjectCommand(benchmark::State& state) {
    const int others = static_cast<int>(state.range(0));
    const fs::path alone = kRoot / "alone";
    const fs::path beside = kRoot / "beside";
    fs::remove_all(kRoot);
    if (!convertedProject(alone, true)) {
        state.SkipWithError("the project was not converted");
        return;
    }
    fs::copy(alone, beside, fs::copy_options::recursive);
    projectFilesBeside(beside, others);
    const Figures base = measured({"savemods", (alone / "town.cvp").string()});
    std::vector<Figures> runs;
    for (auto _ : state) {
        const Figures f = measured({"savemods", (beside / "town.cvp").string()});
        if (!f.ok) state.SkipWithError("cvtool savemods failed");
        runs.push_back(f);
    }
    report(state, runs);
    if (others > 0 && !runs.empty())
        state.counters["reads each"] = static_cast<double>(runs.back().readBytes - base.readBytes) /
                                       (static_cast<double>(others) * sizeof(corvane::model::ProjectSetupRecordT));
    fs::remove_all(kRoot);
}
BENCHMARK(BM_RenamedProjectCommand)->Arg(0)->Arg(1000)->ArgName("others")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same command beside a stray "p.cvp" of `mib` MiB, sparse: a file of
// another size than a project file's is not read (the command is refused as
// before, for a file of that name claims the files of that name).
void BM_BesideAStrayProjectFile(benchmark::State& state) {
    const long long mib = state.range(0);
    const fs::path folder = kRoot / "stray";
    fs::remove_all(kRoot);
    if (!convertedProject(folder, true)) {
        state.SkipWithError("the project was not converted");
        return;
    }
    if (mib > 0) {
        const int fd = ::open((folder / "p.cvp").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(mib) << 20) != 0) state.SkipWithError("no stray file");
        if (fd >= 0) ::close(fd);
    }
    std::vector<Figures> runs;
    for (auto _ : state) runs.push_back(measured({"savemods", (folder / "town.cvp").string()}));
    report(state, runs);
    fs::remove_all(kRoot);
}
BENCHMARK(BM_BesideAStrayProjectFile)->Arg(0)->Arg(1024)->ArgName("MiB")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
