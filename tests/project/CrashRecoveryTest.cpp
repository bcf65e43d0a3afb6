// Commands that rewrite a project, killed at every step that changes the disk
// or a full disk at every write: the next open gives back the project whole,
// byte for byte as before the command or as after it, never a mix.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "base/Errors.h"
#include "base/RecordFile.h"
#include "model/Globals.h"
#include "parameters/exchange/ParameterExchange.h"
#include "project/CommitJournal.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "project/ProjectState.h"
#include "project/conversions/FlowConversion.h"
#include "support/TempDir.h"

using namespace corvane;
using buildertest::RecordingBuilderUi;

namespace {

using Files = std::map<std::string, std::string>;

bool hidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

// The project's own files: every visible file of its folder but its log,
// which the recovery itself writes.
Files projectFilesOf(const Files& all) {
    Files out;
    for (const auto& [name, bytes] : all)
        if (!hidden(name) && name != "p.log") out[name] = bytes;
    return out;
}
Files projectFiles(const std::string& folder) { return projectFilesOf(buildertest::folderBytes(folder)); }

// The hidden files a commit keeps or writes, left in the folder.
std::vector<std::string> commitLeftovers(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".cvold-", 0) == 0 || name.rfind(".cvjournal-", 0) == 0) out.push_back(name);
    }
    return out;
}

// Runs `command` in a child process that is killed with SIGKILL just before
// its `killAt`-th rename, sync or removal (counted from 0). True when the
// child was killed; false when the command ended before that step.
bool killedAt(const std::function<void()>& command, int killAt) {
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int step = 0;
        base::setFileStepHook([&](base::FileStep s, const std::string&) {
            if (s != base::FileStep::Write && step++ == killAt) ::raise(SIGKILL);
            return 0;
        });
        try {
            command();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A fixture project: created, its network and flow converted.
struct ProjectCase {
    const char* name;
    const char* fixtureFolder;
    bool variation;
};

// The model and project state in memory while the project is open, so that
// each command starts from the same state.
struct OpenState {
    model::ModelData model;
    project::ProjectState state;
    void take() {
        model = model::liveModel();
        state = project::liveProjectState();
    }
    void give() const {
        model::liveModel() = model;
        project::liveProjectState() = state;
    }
};

// A command that rewrites the open project's files.
struct CommandCase {
    const char* name;
    void (*run)(RecordingBuilderUi& ui, const std::string& folder);
};

void reconvertNetwork(RecordingBuilderUi& ui, const std::string& folder) {
    ui.fileAnswers.push_back(folder + "/links.txt");
    project::ConvertLinkFile(ui, false);
}

void createOverExisting(RecordingBuilderUi& ui, const std::string& folder) {
    project::createProjectFile(folder + "/p.cvp", ui);
}

// What the settings dialog's OK writes of the pipes: the ".net" file.
void rewritePipeFile(RecordingBuilderUi&, const std::string&) {
    std::vector<model::PipeLayoutType> pipes = model::PipeLayout;
    for (auto& p : pipes) p.Length += 1.0;
    project::writePipeFile(pipes);
}

// What the settings dialog's OK writes of the parameter set: the ".par" file.
void rewriteParameterFile(RecordingBuilderUi&, const std::string&) {
    model::ParSetRecord.EqAlk += 1.0;
    project::writeParameterFile();
}

// The parameter text file (written by SetUp) imported as the menu command does.
void importParameters(RecordingBuilderUi&, const std::string& folder) {
    exchange::IniFileName = folder + "/params.ini";
    exchange::ImportParametersFromIni(project::withJournal(exchange::projectExchangeFiles()));
}

void PrintTo(const ProjectCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

constexpr ProjectCase kProjects[] = {
    {"steady", "runs/chamber", false},
    {"diurnal24", "runs/flow_variation_24", true},
};

constexpr CommandCase kCommands[] = {
    {"NetworkConversion", reconvertNetwork},   {"CreateOverExisting", createOverExisting},
    {"SettingsPipeFile", rewritePipeFile},     {"SettingsParameterFile", rewriteParameterFile},
    {"ParameterImport", importParameters},
};

class Interrupted : public ::testing::TestWithParam<std::tuple<ProjectCase, CommandCase>> {
protected:
    void SetUp() override {
        const ProjectCase& pc = std::get<0>(GetParam());
        buildertest::startIn(dir.path());
        std::filesystem::create_directory(folder);
        for (const char* f : {"links.txt", "flow.txt"})
            buildertest::copyFile(buildertest::fixture(std::string(pc.fixtureFolder) + "/" + f), folder + "/" + f);
        ASSERT_EQ(project::createProjectFile(projectFile, ui), project::CommandResult::Done);
        ui.fileAnswers.push_back(folder + "/links.txt");
        ASSERT_EQ(project::ConvertLinkFile(ui, false), project::ConversionResult::Converted);
        ui.fileAnswers.push_back(folder + "/flow.txt");
        ASSERT_EQ(project::ConvertFlowFile(ui, false, pc.variation), project::ConversionResult::Converted);
        // The parameter text file the import reads, with one value changed.
        model::ParSetRecordT changed = model::ParSetRecord;
        changed.EqAlk += 2.0;
        base::writeFileAtomic(folder + "/params.ini", exchange::writeParameterText(changed, '.'));
        open.take();
        before = buildertest::folderBytes(folder);
        ui.sink.clear();
    }

    void runCommand() {
        open.give();
        std::get<1>(GetParam()).run(ui, folder);
    }

    // Opens the project as the builder does, which recovers it.
    void reopen() {
        RecordingBuilderUi opener;
        ASSERT_EQ(project::openProjectFile(projectFile, opener), project::CommandResult::Done);
    }

    corvane::testing::TempDir dir;
    const std::string folder = dir.file("proj");
    const std::string projectFile = folder + "/p.cvp";
    RecordingBuilderUi ui;
    OpenState open;
    Files before;
};

TEST_P(Interrupted, AKillAtAnyStepLeavesTheProjectAsBeforeOrAsAfter) {
    // The command run whole gives the set after it.
    ASSERT_FALSE(killedAt([&] { runCommand(); }, 1 << 30));
    const Files after = projectFiles(folder);
    buildertest::resetFolder(folder, before);
    ASSERT_NE(projectFiles(folder), after) << "the command changes nothing: the test shows nothing";

    int killAt = 0;
    int sawBefore = 0, sawAfter = 0;
    for (; killAt < 2000; ++killAt) {
        SCOPED_TRACE("killed at step " + std::to_string(killAt));
        buildertest::resetFolder(folder, before);
        if (!killedAt([&] { runCommand(); }, killAt)) break;
        reopen();
        const Files now = projectFiles(folder);
        const bool asBefore = now == projectFilesOf(before);
        const bool asAfter = now == after;
        ASSERT_TRUE(asBefore || asAfter) << "a mixed set of files";
        sawBefore += asBefore;
        sawAfter += asAfter && !asBefore;
        EXPECT_TRUE(commitLeftovers(folder).empty());
    }
    ASSERT_LT(killAt, 2000);
    EXPECT_GT(killAt, 0);
    EXPECT_GT(sawBefore, 0);
    EXPECT_GT(sawAfter, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Interrupted, ::testing::Combine(::testing::ValuesIn(kProjects), ::testing::ValuesIn(kCommands)),
    [](const auto& param) {
        return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
    });

} // namespace
