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
//
// And a name the user chose written into a folder of a thousand project
// files (each record naming 25 to 30 files, as a converted project's does)
// against the same name in a folder of none: `run P --dump end x.tsv` and
// `params export --project P x.ini`, the project P in a folder of its own;
// the CPU time and the system calls of each, and their ratios.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "GeneratedProject.h"
#include "GeneratedSewer.h"
#include "WholeProcess.h"
#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/ProjectSetupRecord.h"
#include "project/ProjectFiles.h"
#include "project/conversions/FlowConversion.h"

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

// ---- A chosen name beside a thousand project files ------------------------------

// The generated sewer of `pipes` pipes with its diurnal flows, converted
// into "p.cvp" in `folder` (in a child process: the model globals of this
// one stay untouched).
bool runnableProject(const fs::path& folder, int pipes, int steps) {
    return benchsupport::inChildProcess([&] {
        fs::remove_all(folder);
        fs::create_directories(folder);
        corvane::base::setDecimalSeparator('.');
        benchsupport::QuietBuilderUi ui;
        ui.chosenFile = (folder / "links.txt").string();
        corvane::base::writeFileAtomic(ui.chosenFile, benchsupport::generatedSewerLinkFile(pipes));
        namespace project = corvane::project;
        if (project::createProjectFile((folder / "p.cvp").string(), ui) != project::CommandResult::Done ||
            project::ConvertLinkFile(ui, false) != project::ConversionResult::Converted)
            return false;
        ui.chosenFile = (folder / "flows.txt").string();
        corvane::base::writeFileAtomic(ui.chosenFile, benchsupport::generatedFlowFile(steps));
        return project::ConvertFlowFile(ui, false, true) == project::ConversionResult::Converted;
    });
}

// `count` project files in `folder` as converted projects' are: each of a
// name of its own, its record naming its parameter file, its network and
// flow texts and every converted file, the cache and the calibration files
// its naming rule gives, all in `named` (the folder itself, or the folder a
// copied folder came from, whose names the gate adopts for their place).
void convertedProjectFilesBeside(const fs::path& folder, int count, const fs::path& named) {
    for (int k = 0; k < count; ++k) {
        const std::string name = "other" + std::to_string(k) + ".cvp";
        const std::string project = (named / name).string();
        corvane::model::ProjectSetupRecordT r{};
        r.ParFileName.assignUtf8(corvane::base::withExtension(project, ".par"));
        r.NetworkFileName.assignUtf8((named / "links.txt").string());
        r.FlowFileName.assignUtf8((named / "flows.txt").string());
        for (const corvane::project::NamingRuleField& f : corvane::project::namingRuleFields(r, project))
            if (!f.names.empty()) (r.*f.member).assignUtf8(f.names.front());
        corvane::base::writeSingleRecord((folder / name).string(), r);
    }
}

// The number of file names the record of the project file `project` holds.
int namesInRecord(const std::string& project) {
    const corvane::model::ProjectSetupRecordT r = corvane::project::readProjectFile(project);
    int names = 0;
    for (const corvane::project::NamingRuleField& f : corvane::project::namingRuleFields(r, project))
        names += (r.*f.member).empty() ? 0 : 1;
    for (const auto* f : {&r.ParFileName, &r.NetworkFileName, &r.FlowFileName}) names += f->empty() ? 0 : 1;
    return names;
}

// One cvtool process of `args` in the working folder `cwd`: its CPU time
// (user and system, s), or -1 when it did not end with status 0. With
// `countCalls` it runs under "strace -f -c" and gives the number of its
// system calls instead (-1 without strace).
double process(std::vector<std::string> args, const fs::path& cwd, bool countCalls) {
    args.insert(args.begin(), CORVANE_CVTOOL);
    const std::string counts =
        (fs::temp_directory_path() / ("corvane-bench-calls-" + std::to_string(::getpid()))).string();
    if (countCalls) args.insert(args.begin(), {"strace", "-f", "-c", "-o", counts});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (child < 0) return -1;
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    if (!countCalls)
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    // The line "100.00  SECONDS  USECS/CALL  CALLS  [ERRORS]  total".
    std::ifstream in(counts);
    double calls = -1;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.size() >= 5 && w.back() == "total") calls = std::stod(w[3]);
    }
    fs::remove(counts);
    return calls;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The coefficient of variation of `v`: its standard deviation over its mean.
double variation(const std::vector<double>& v) {
    double mean = 0, squares = 0;
    for (const double x : v) mean += x / static_cast<double>(v.size());
    for (const double x : v) squares += (x - mean) * (x - mean);
    return v.size() < 2 || mean == 0 ? 0 : std::sqrt(squares / static_cast<double>(v.size() - 1)) / mean;
}

// The command writing the chosen name `name` (given as it stands: relative
// names in the folder they lie in) for the project `project`.
std::vector<std::string> chosenNameCommand(int command, const std::string& project, const std::string& name) {
    if (command == 0) return {"run", project, "--threads", "1", "--dump", "end", name};
    if (command == 2) return {"report", "results", project, name, "--flags", "1", "--threads", "1"};
    return {"params", "export", "--project", project, name};
}

// A name chosen in a folder of `others` (1,000) project files against the
// same name in a folder of none, for `command` (0: run --dump end x.tsv,
// 1: params export --project P x.ini, 2: report results P x.txt), by an
// absolute name or (`relative`)
// by a name relative to the folder it lies in; the records name the files
// of their folder, or (`copied`) of the folder it was copied from. Five
// rounds of five processes in each folder, in turn; per process the median
// over the rounds of the mean CPU time, with the rounds' coefficient of
// variation (machine noise); the system calls of one process under strace
// in each folder.
void BM_ChosenNameBesideProjectFiles(benchmark::State& state) {
    const int command = static_cast<int>(state.range(0));
    const bool relative = state.range(1) != 0;
    const bool copied = state.range(2) != 0;
    constexpr int kOthers = 1000, kRounds = 5, kProcesses = 5;
    const fs::path root = kRoot / "chosen";
    const fs::path projectFolder = root / "project", none = root / "none", many = root / "many";
    fs::remove_all(root);
    if (!runnableProject(projectFolder, 50, 24)) {
        state.SkipWithError("the project was not converted");
        return;
    }
    fs::create_directories(none);
    fs::create_directories(many);
    convertedProjectFilesBeside(many, kOthers, copied ? root / "elsewhere" : many);
    const std::string project = (projectFolder / "p.cvp").string();
    const std::string name = command == 0 ? "x.tsv" : command == 1 ? "x.ini" : "x.txt";
    const auto args = [&](const fs::path& folder) {
        return chosenNameCommand(command, project, relative ? name : (folder / name).string());
    };
    std::vector<double> cpuNone, cpuMany;
    double callsNone = -1, callsMany = -1;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            double sumNone = 0, sumMany = 0;
            for (int k = 0; k < kProcesses; ++k) {
                const double a = process(args(none), none, false);
                const double b = process(args(many), many, false);
                if (a < 0 || b < 0) state.SkipWithError("a cvtool process failed");
                sumNone += a;
                sumMany += b;
            }
            cpuNone.push_back(sumNone / kProcesses);
            cpuMany.push_back(sumMany / kProcesses);
        }
        callsNone = process(args(none), none, true);
        callsMany = process(args(many), many, true);
    }
    state.counters["cpu none s"] = median(cpuNone);
    state.counters["cpu many s"] = median(cpuMany);
    state.counters["cpu ratio"] = median(cpuMany) / median(cpuNone);
    state.counters["cv none"] = variation(cpuNone);
    state.counters["cv many"] = variation(cpuMany);
    state.counters["names each"] = namesInRecord((many / "other0.cvp").string());
    if (callsNone > 0 && callsMany > 0) {
        state.counters["calls none"] = callsNone;
        state.counters["calls many"] = callsMany;
        state.counters["calls ratio"] = callsMany / callsNone;
    } else {
        state.SetLabel("no strace: system calls not counted");
    }
    fs::remove_all(root);
}
BENCHMARK(BM_ChosenNameBesideProjectFiles)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}})
    ->ArgNames({"command", "relative", "copied"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace
