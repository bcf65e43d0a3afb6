// The commit journal's cost. Targets: the journal adds under 5 ms to a commit
// (written and synced, marked complete, removed), and recovering a commit cut
// short of a 100,000-pipe project of 24 steps takes under 1 s: its files are
// renamed, never copied, so the cost does not grow with their size.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/FileIO.h"
#include "model/Globals.h"
#include "project/CommitJournal.h"

namespace {

using namespace corvane;

constexpr std::int64_t kPipes = 100000;
constexpr std::int64_t kSteps = 24;

// The files of a converted project of kPipes pipes and kSteps steps, with their sizes.
struct ProjectFile {
    const char* name;
    std::int64_t bytes;
};
std::vector<ProjectFile> projectFiles() {
    const std::int64_t perStep = kPipes * (kSteps + 1);
    return {
        {"p_links.net", kPipes * static_cast<std::int64_t>(sizeof(model::PipeLayoutType))},
        {"p_links.nof", kPipes * static_cast<std::int64_t>(sizeof(model::NodeFixedType))},
        {"p_links.nov", kPipes * kSteps * static_cast<std::int64_t>(sizeof(model::NodeVariedType))},
        {"p_links.ord", kPipes * 4},
        {"p_links.prb", kPipes * 60},
        {"p_links.pma", 120 * 4},
        {"p_links.pn1", 1 << 20},
        {"p_links.pn2", 1 << 20},
        {"p_flow.flw", perStep * static_cast<std::int64_t>(sizeof(model::VarParCstartType))},
        {"p_flow.pvf", kPipes * static_cast<std::int64_t>(sizeof(model::PipeVarType))},
        {"p_flow.pf1", 1 << 16},
        {"p_flow.pf2", 1 << 16},
        {"p.par", static_cast<std::int64_t>(sizeof(model::ParSetRecordT))},
        {"p.cvp", static_cast<std::int64_t>(sizeof(model::ProjectSetupRecordT))},
    };
}

// A file of `bytes` bytes that takes no room (its content does not matter to a rename).
void sparseFile(const std::string& path, std::int64_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::ftruncate(fd, bytes) != 0) throw std::runtime_error("cannot create " + path);
    ::close(fd);
}

struct Folder {
    Folder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path = tmpl;
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string path;
};

project::CommitPlan planIn(const std::string& folder) {
    project::CommitPlan plan;
    std::size_t n = 0;
    for (const ProjectFile& f : projectFiles()) {
        const std::string target = folder + "/" + f.name;
        plan.renames.push_back({folder + "/.cvtmp-1-" + std::to_string(n), target, project::backupNameFor(target, n)});
        ++n;
    }
    plan.deletions = {folder + "/p_links.nsh", folder + "/p_links.ssh"};
    return plan;
}

// The journal on its own, as a commit of the files above writes it: written
// and synced, marked complete, removed.
void BM_JournalOfACommit(benchmark::State& state) {
    Folder folder;
    const project::CommitPlan plan = planIn(folder.path);
    const std::string journal = project::journalPathFor(folder.path + "/p.cvp");
    const std::string text = project::journalText({plan, false, {}});
    const std::string complete = project::journalText({plan, true, {}}).substr(text.size());
    for (auto _ : state) {
        base::writeFileAtomic(journal, project::journalText({plan, false, {}}));
        base::appendUnsynced(journal, complete);
        base::deleteFile(journal);
    }
}
BENCHMARK(BM_JournalOfACommit)->Unit(benchmark::kMillisecond);

// What the disk takes for one small file written whole and synced (file and
// folder): the floor under the journal's cost on this disk.
void BM_OneSyncedSmallFile(benchmark::State& state) {
    Folder folder;
    for (auto _ : state) base::writeFileAtomic(folder.path + "/f", std::string(2000, 'x'));
}
BENCHMARK(BM_OneSyncedSmallFile)->Unit(benchmark::kMillisecond);

// Recovery of a commit cut short half-way (rolled back) or after its project
// file (rolled forward).
void BM_RecoverCommit(benchmark::State& state) {
    const bool forward = state.range(0) != 0;
    Folder folder;
    const project::CommitPlan plan = planIn(folder.path);
    const std::string projectFile = folder.path + "/p.cvp";
    const std::size_t done = forward ? plan.renames.size() : plan.renames.size() / 2;
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& e : std::filesystem::directory_iterator(folder.path)) std::filesystem::remove(e.path());
        const std::vector<ProjectFile> files = projectFiles();
        for (std::size_t i = 0; i < plan.renames.size(); ++i) {
            sparseFile(plan.renames[i].target, files[i].bytes);
            sparseFile(plan.renames[i].temporary, files[i].bytes);
        }
        for (const std::string& d : plan.deletions) sparseFile(d, kPipes * 100);
        for (std::size_t i = 0; i < done; ++i) {
            std::filesystem::rename(plan.renames[i].target, plan.renames[i].backup);
            std::filesystem::rename(plan.renames[i].temporary, plan.renames[i].target);
        }
        base::writeFileAtomic(project::journalPathFor(projectFile), project::journalText({plan, false, {}}));
        state.ResumeTiming();
        const project::Recovery r = project::recoverCommit(projectFile);
        if (r.way != (forward ? project::Recovery::Way::RolledForward : project::Recovery::Way::RolledBack))
            state.SkipWithError("the recovery went the wrong way");
    }
}
BENCHMARK(BM_RecoverCommit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
