// The searches of the network-editing tools without a window: "path" runs a
// project and finds the flow path between two pipes, answering the forks from
// the command line; "upstream" runs a project and marks a pipe and everything
// upstream of it.
#include <deque>
#include <iostream>
#include <optional>
#include <string>

#include "base/Cp1252.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "cvtool/Command.h"
#include "cvtool/ModelNames.h"
#include "cvtool/OpenAndRun.h"
#include "editing/UpstreamAndPath.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "model/SortedNameList.h"

namespace cvtool {
namespace {

using namespace corvane;

// The map layer and titles, kept to be printed.
struct PrintedDisplay : editing::SearchDisplay {
    // Keeps only the last title passed to setChartTitles. Marked pipes are ignored because the
    // path itself is read from map::FlowPath.
    std::string title;
    void clearMarkedPipes() override {}
    void addMarkedPipe(std::int32_t, map::Rgb) override {}
    void setChartTitles(const std::string& t) override { title = t; }
};

// Gives the name of pipe p, an index into PipeLayout, as UTF-8.
std::string pipeName(std::int32_t p) { return model::PipeLayout[static_cast<std::size_t>(p)].PipeName.utf8(); }

// Every fork printed as "fork" and the names offered; answered by the next
// --fork (a position in the list, or "cancel"), else by the first item.
struct ScriptedForks : editing::ForkChooser {
    std::deque<std::string> answers;
    // Prints each fork as a "fork" line listing the offered names. It answers from the queue: the
    // first item when the queue is empty, nullopt for "cancel", otherwise an index checked against
    // the list. For example, with three names "--fork 2" picks the third, and "--fork 3" throws
    // with "positions 0 to 2".
    std::optional<std::size_t> chooseBranch(const std::vector<std::int32_t>& listed) override {
        std::cout << "fork";
        for (const auto p : listed) std::cout << '\t' << pipeName(p);
        std::cout << '\n';
        if (answers.empty()) return 0;
        const std::string a = answers.front();
        answers.pop_front();
        if (a == "cancel") return std::nullopt;
        long long k = 0;
        if (!base::parseInteger(a, k) || k < 0 || static_cast<std::size_t>(k) >= listed.size())
            throw UsageError("--fork " + a + ": the fork offers positions 0 to " + std::to_string(listed.size() - 1));
        return static_cast<std::size_t>(k);
    }
};

constexpr const char* kPathUsage = "path PROJECT.cvp FROM TO [--fork K|cancel]...";

int runPath(const Args& argsIn) {
    Args args = argsIn;
    ScriptedForks forks;
    // Collects every --fork value into the queue in the order takeOption yields them, before the
    // remaining arguments are counted.
    for (std::string answer; takeOption(args, "--fork", answer);) forks.answers.push_back(answer);
    expectCount(args, 3, kPathUsage);
    engine::RunContext run;
    TerminalEngineHost host;
    Args project{args[0]};
    // A failed open or run returns its exit code unchanged.
    if (const int code = openAndRun(project, run, host); code != 0) return code;
    const std::int32_t from = pipeNamed(args[1]), to = pipeNamed(args[2]);
    // pipeNamed gives a negative index for an unknown name; the message names the first of the two
    // names that failed.
    if (from < 0 || to < 0) {
        std::cerr << "no pipe named " << (from < 0 ? args[1] : args[2]) << " in " << args[0] << '\n';
        return 1;
    }
    if (from == to) throw UsageError("FROM and TO name the same pipe");
    // The search reads its two ends from these map globals. The old path is cleared so a path from
    // an earlier search cannot be printed.
    map::FlowPathFromPipe = from;
    map::FlowPathToPipe = to;
    map::FlowPath.clear();
    PrintedDisplay display;
    base::RecordingMessageSink sink;
    editing::FindPathWayAll(display, forks, sink);
    for (const auto& e : sink.entries()) std::cerr << "message: " << e.text << '\n';
    // No path shown means failure (exit 1); "cancelled" is printed only when a fork answer
    // cancelled the search.
    if (!map::FlowPathShown) {
        if (editing::FlowPathCancelled) std::cerr << "cancelled\n";
        return 1;
    }
    std::cout << "title\t" << display.title << '\n';
    for (const auto p : map::FlowPath) std::cout << "path\t" << pipeName(p) << '\n';
    return 0;
}

constexpr const char* kUpstreamUsage = "upstream PROJECT.cvp PIPE";

// Runs the project, then marks upstream of the named pipe. It prints each pipe whose PipeResults
// entry has CalcDone set, as index and name. It returns 1 when MarkUpstreamPipes reports nothing
// marked.
int runUpstream(const Args& argsIn) {
    Args args = argsIn;
    expectCount(args, 2, kUpstreamUsage);
    engine::RunContext run;
    TerminalEngineHost host;
    Args project{args[0]};
    if (const int code = openAndRun(project, run, host); code != 0) return code;
    PrintedDisplay display;
    base::RecordingMessageSink sink;
    editing::ConfirmMarking = false;
    const bool marked = editing::MarkUpstreamPipes(args[1], display, sink);
    for (const auto& e : sink.entries()) std::cerr << "message: " << e.text << '\n';
    if (!marked) return 1;
    std::cout << "pipe\tname\n";
    // The loop stops at the smaller of nPipes and PipeResults.size(), so a short results array is
    // never read past its end.
    for (std::size_t p = 0; p < model::ProjectSetupRecord.nPipes && p < model::PipeResults.size(); ++p)
        if (model::PipeResults[p].CalcDone) std::cout << p << '\t' << pipeName(static_cast<std::int32_t>(p)) << '\n';
    return 0;
}

const CommandRegistration kPath({"path", kPathUsage,
                                 "runs the project, then prints the flow path between two pipes (names) and its "
                                 "title; each --fork answers the next fork (a position in its list, or cancel)",
                                 runPath});
const CommandRegistration kUpstream({"upstream", kUpstreamUsage,
                                     "runs the project, then prints the pipe and every pipe upstream of it", runUpstream});

} // namespace
} // namespace cvtool
