// cvtool: drives the computing libraries without a window, for tests,
// benchmarks and regression runs.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <iostream>
#include <string>

#include "base/FileIO.h"

#include "cvtool/Command.h"
#include "cvtool/ForkServer.h"
#include "engine/quality/RunCommands.h"
#include "project/ConversionHooks.h"
#include "project/ProjectFiles.h"
#include "project/ProjectLock.h"

namespace cvtool {

std::vector<Command>& commands() {
    static std::vector<Command> all;
    return all;
}

std::vector<DumpKind>& dumpKinds() {
    static std::vector<DumpKind> all;
    return all;
}

bool takeOption(Args& args, const std::string& name, std::string& value) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            if (i + 1 >= args.size()) throw UsageError("option " + name + " needs a value");
            value = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            return true;
        }
    }
    return false;
}

bool takeFlag(Args& args, const std::string& name) {
    const auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

void expectCount(const Args& args, std::size_t n, const std::string& usage) {
    if (args.size() != n) throw UsageError("usage: cvtool " + usage);
}

bool refusedOwnOutput(const std::string& path, corvane::project::WrittenAgain again) {
    const std::optional<std::string> refusal = corvane::project::ownFileRefusal(path, again);
    if (refusal) std::cerr << "message: " << *refusal << '\n';
    return refusal.has_value();
}

namespace {
// The pause of CORVANE_TEST_PAUSE_FDS: the descriptors, until the pause is taken.
int g_pauseTold = -1;
int g_pauseGo = -1;
} // namespace

void pauseForTest() {
    if (g_pauseTold < 0) return;
    const char byte = 'p';
    if (::write(g_pauseTold, &byte, 1) == 1) {
        char answer = 0;
        while (::read(g_pauseGo, &answer, 1) < 0 && errno == EINTR) {
        }
    }
    ::close(g_pauseTold);
    ::close(g_pauseGo);
    g_pauseTold = g_pauseGo = -1;
}

namespace {

void printHelp(std::ostream& out) {
    out << "cvtool: the Corvane harness for tests, benchmarks and regression runs\n\n"
           "usage: cvtool COMMAND [ARGS...]\n\ncommands:\n";
    auto cmds = commands();
    std::sort(cmds.begin(), cmds.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
    for (const auto& c : cmds) out << "  " << c.usage << "\n      " << c.summary << "\n";
    auto kinds = dumpKinds();
    std::sort(kinds.begin(), kinds.end(), [](const DumpKind& a, const DumpKind& b) { return a.kind < b.kind; });
    for (const auto& k : kinds) out << "  " << k.usage << "\n      " << k.summary << "\n";
    out << "  --help\n      this list\n";
}

int runDump(const Args& args) {
    if (args.empty()) throw UsageError("usage: cvtool dump KIND FILE (see cvtool --help for the kinds)");
    for (const auto& k : dumpKinds())
        if (k.kind == args[0]) return k.run(Args(args.begin() + 1, args.end()));
    throw UsageError("unknown dump kind '" + args[0] + "'");
}

// For the tests that kill a command part-way or hold it while another
// starts (the program itself never sets these):
//   CORVANE_TEST_KILL_AT_STEP=N       SIGKILL before the N-th rename, sync or
//                                     removal of a file (counted from 0);
//   CORVANE_TEST_KILL_AT_ANY_STEP=N   the same, writes of file bytes counted too;
//   CORVANE_TEST_PAUSE_FDS=TOLD,GO    before the first rename, sync or removal,
//                                     write a byte to descriptor TOLD, then
//                                     wait until descriptor GO has a byte or is
//                                     closed.
void installTestStepHooks() {
    const char* killAt = std::getenv("CORVANE_TEST_KILL_AT_STEP");
    const char* killAtAny = std::getenv("CORVANE_TEST_KILL_AT_ANY_STEP");
    const char* pause = std::getenv("CORVANE_TEST_PAUSE_FDS");
    if (!killAt && !killAtAny && !pause) return;
    const long target = killAt ? std::atol(killAt) : killAtAny ? std::atol(killAtAny) : -1;
    const bool countWrites = killAt == nullptr && killAtAny != nullptr;
    if (pause && std::sscanf(pause, "%d,%d", &g_pauseTold, &g_pauseGo) != 2) g_pauseTold = g_pauseGo = -1;
    long step = 0;
    corvane::base::setFileStepHook([=](corvane::base::FileStep s, const std::string&) mutable {
        const bool write = s == corvane::base::FileStep::Write;
        if (!write) pauseForTest();
        if (target >= 0 && (countWrites || !write) && step++ == target) ::raise(SIGKILL);
        return 0;
    });
}

const CommandRegistration kDump({"dump", "dump KIND FILE", "prints a record file as TSV (kinds below)", runDump});

} // namespace
} // namespace cvtool

namespace {

int runCommandLine(int argc, char** argv) {
    using namespace cvtool;
    // The conversions start a run's flags and draws as the run command does.
    static corvane::engine::RunContext conversionRun;
    corvane::project::conversionHooks().InitialiseRun = [] { corvane::engine::InitialiseRun(conversionRun); };
    Args args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printHelp(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    const auto it = std::find_if(commands().begin(), commands().end(),
                                 [&](const Command& c) { return c.name == args[0]; });
    if (it == commands().end()) {
        std::cerr << "cvtool: unknown command '" << args[0] << "' (cvtool --help lists them)\n";
        return 2;
    }
    // A project this command takes is held until the command ends: nothing
    // else changes it between the command's reading and its writing.
    installTestStepHooks();
    corvane::project::setLockHolderName("cvtool " + it->name);
    std::optional<corvane::project::CommandLockScope> lockScope;
    if (it->holdsProject) lockScope.emplace();
    try {
        return it->run(Args(args.begin() + 1, args.end()));
    } catch (const CommandEnded& e) {
        return e.status;
    } catch (const UsageError& e) {
        std::cerr << "cvtool " << it->name << ": " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "cvtool " << it->name << ": " << e.what() << "\n";
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    // Started by the tests as a server of its own processes (see ForkServer.h).
    if (const auto serveFd = cvtool::serveFdFromEnvironment()) return cvtool::serveForks(*serveFd, runCommandLine);
    return runCommandLine(argc, argv);
}
