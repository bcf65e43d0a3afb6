/*
 * Turns a worker's request into an argument list and back, and carries a worker process from its
 * arguments to its exit code. It parses the request, installs the stop handlers, opens the project
 * through a UI that asks nobody, and then runs its block of the series, printing one progress line
 * per row. Two host classes stand in for the windows. Every message they get goes to standard
 * error, and an error message sets their errorShown flag, which turns even a completed series into
 * exit code 1.
 */
#include "automation/SeriesWorker.h"

#include <charconv>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

#include <unistd.h>

#include "automation/SeriesStop.h"
#include "automation/StochasticSeries.h"
#include "base/RecordingMessageSink.h"
#include "base/ThreadBudget.h"
#include "engine/quality/EngineHost.h"
#include "engine/quality/RunContext.h"
#include "model/Globals.h"
#include "project/BuilderUi.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"

namespace corvane::automation {

namespace {

// What a worker shows: nothing but its messages, on standard error, each
// answered with its default button (a worker has nobody to ask).
base::MsgButton workerMessage(base::MsgKind kind, const std::string& text, unsigned buttons,
                              base::MsgButton defaultButton, bool& errorShown) {
    // An error marks the worker as failed even if its series completes; runSeriesWorker reads this
    // flag for the exit code.
    if (kind == base::MsgKind::Error) errorShown = true;
    std::cerr << "worker " << ::getpid() << ": " << text << '\n';
    return base::RecordingMessageSink::defaultAnswer(buttons, defaultButton);
}

// The engine's display calls go nowhere in a worker; only messages have an effect.
class WorkerEngineHost : public engine::EngineHost {
public:
    bool errorShown = false;
    void setProgressVisible(bool) override {}
    void setProgressPosition(int) override {}
    int progressMaximum() const override { return 100; }
    void setElapsedText(const std::string&) override {}
    void processPendingEvents() override {}
    void setMainProgressText(const std::string&) override {}
    void setBusyCursor(bool) override {}
    void flowVariationLoaded(bool) override {}
    base::MsgButton message(base::MsgKind kind, const std::string& text, unsigned buttons,
                            base::MsgButton defaultButton) override {
        return workerMessage(kind, text, buttons, defaultButton, errorShown);
    }
};

// Opening a project asks for no file; the builder's display is not there.
class WorkerBuilderUi : public project::BuilderUi {
public:
    bool errorShown = false;
    base::MsgButton message(base::MsgKind kind, const std::string& text, unsigned buttons,
                            base::MsgButton defaultButton) override {
        return workerMessage(kind, text, buttons, defaultButton, errorShown);
    }
    std::optional<std::string> chooseFileToOpen(const project::FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> chooseFileToSave(const project::FileDialogRequest&) override { return std::nullopt; }
    void setProcessText(const std::string&) override {}
    void setElapsedText(const std::string&) override {}
    void setElapsedTimerRunning(bool) override {}
    project::FontColour buttonFontColour(project::BuilderButton button) override {
        // A colour set earlier is remembered, so the builder reads back what it set; a button
        // never set reports WindowText.
        const auto it = m_colours.find(button);
        return it == m_colours.end() ? project::FontColour::WindowText : it->second;
    }
    void setButtonFontColour(project::BuilderButton button, project::FontColour colour) override {
        m_colours[button] = colour;
    }
    void beep() override {}
    void setMainProgressText(const std::string&) override {}
    void processPendingEvents() override {}
    void setBusyCursor(bool) override {}
    void flowVariationLoaded(bool) override {}

private:
    std::map<project::BuilderButton, project::FontColour> m_colours;
};

// Accepts only a whole decimal number that fills the text and lies within least..most. from_chars
// takes no sign and no spaces for an unsigned value, so "-1", " 5", "5x" and the empty text all
// fail.
bool parseWhole(const std::string& text, std::uint64_t least, std::uint64_t most, std::uint64_t& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value >= least && value <= most;
}

} // namespace

std::vector<std::string> seriesWorkerArguments(const SeriesWorkerRequest& request) {
    // Emits the options in the spelling parseSeriesWorkerArguments reads. --step and --threads are
    // always written, although the parser also accepts a list without them.
    return {kSeriesWorkerWord,
            request.projectFile,
            "--runs",
            std::to_string(request.runCount),
            "--seed",
            std::to_string(request.seed),
            "--first",
            std::to_string(request.block.first),
            "--count",
            std::to_string(request.block.count),
            "--step",
            std::to_string(request.block.step),
            "--threads",
            std::to_string(request.threads),
            "--out",
            request.partFile};
}

std::optional<SeriesWorkerRequest> parseSeriesWorkerArguments(const std::vector<std::string>& arguments,
                                                              std::string& error) {
    constexpr std::uint64_t kMostRuns = 1000000000;
    SeriesWorkerRequest request;
    bool haveProject = false, haveOut = false;
    std::map<std::string, std::uint64_t> numbers;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Any argument not starting with "--" is the project file; a second such argument is
        // refused.
        if (a.rfind("--", 0) != 0) {
            if (haveProject) {
                error = "a second project file: " + a;
                return std::nullopt;
            }
            request.projectFile = a;
            haveProject = true;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            error = "option " + a + " needs a value";
            return std::nullopt;
        }
        // The next argument is always taken as the value, even when it begins with "--", so "--out
        // --runs" sets the part file to "--runs".
        const std::string& value = arguments[++i];
        if (a == "--out") {
            request.partFile = value;
            // An empty --out value counts as no --out and is reported as missing below.
            haveOut = !value.empty();
            continue;
        }
        const bool seed = a == "--seed";
        if (!seed && a != "--runs" && a != "--first" && a != "--count" && a != "--step" && a != "--threads") {
            error = "unknown option " + a;
            return std::nullopt;
        }
        std::uint64_t n = 0;
        // The seed may be any 64-bit value including 0. Every other option needs 1 to 1000000000,
        // which also keeps the int casts below in range. A repeated option keeps its last value.
        if (!parseWhole(value, seed ? 0 : 1, seed ? UINT64_MAX : kMostRuns, n)) {
            error = a + " takes a whole number" + (seed ? std::string() : " of 1 or more") + ", not " + value;
            return std::nullopt;
        }
        numbers[a] = n;
    }
    // The required options are checked before the project file and --out, so a list missing both
    // reports the option.
    for (const char* needed : {"--runs", "--seed", "--first", "--count"})
        if (!numbers.count(needed)) {
            error = std::string("option ") + needed + " is missing";
            return std::nullopt;
        }
    if (!haveProject || !haveOut) {
        error = haveProject ? "option --out is missing" : "the project file is missing";
        return std::nullopt;
    }
    request.runCount = static_cast<int>(numbers["--runs"]);
    request.seed = numbers["--seed"];
    request.block.first = static_cast<int>(numbers["--first"]);
    request.block.count = static_cast<int>(numbers["--count"]);
    request.block.step = numbers.count("--step") ? static_cast<int>(numbers["--step"]) : 1;
    request.threads = numbers.count("--threads") ? static_cast<std::uint32_t>(numbers["--threads"]) : 1u;
    // This is the last run of the block: first 3, count 4 and step 2 give 3 + 3 * 2 = 9, which is
    // refused in a series of 8 runs. It is computed in long long so that count times step cannot
    // overflow an int.
    const long long lastRun =
        static_cast<long long>(request.block.first) + (static_cast<long long>(request.block.count) - 1) * request.block.step;
    if (lastRun > request.runCount) {
        error = "runs " + std::to_string(request.block.first) + " to " + std::to_string(lastRun) +
                " lie beyond the " + std::to_string(request.runCount) + " runs of the series";
        return std::nullopt;
    }
    return request;
}

int runSeriesWorker(const std::vector<std::string>& arguments) {
    std::string error;
    const auto request = parseSeriesWorkerArguments(arguments, error);
    if (!request) {
        std::cerr << kSeriesWorkerWord << ": " << error << '\n';
        // Exit code 2 marks unusable arguments, apart from 1 for a project or run that failed.
        return 2;
    }
    // The stop requests of the coordinator; then nothing this process does
    // touches a project file.
    installWorkerStopSignals();
    model::WorkerProcess = true;
    WorkerBuilderUi ui;
    if (project::openProjectFile(request->projectFile, ui) != project::CommandResult::Done) return 1;
    engine::RunContext run;
    run.parallel.threads = base::threadsPerProcess(request->threads, 1);
    WorkerEngineHost host;
    SeriesOptions options;
    options.runCount = request->runCount;
    options.firstRun = request->block.first;
    options.count = request->block.count;
    options.step = request->block.step;
    options.seed = request->seed;
    // The part file is made absolute, so the refusal check below and the series both see the same
    // full path.
    options.outFile = std::filesystem::absolute(request->partFile).string();
    // The coordinator checks the name it was given; the part it names here is
    // checked as well before any run, whoever started this worker.
    if (const std::optional<std::string> refusal = project::ownFileRefusal(options.outFile)) {
        ui.error(*refusal);
        return 1;
    }
    // One line per row written: the coordinator's progress.
    options.afterRow = [](int j) { std::cout << j << std::endl; };
    const SeriesResult result = runStochasticSeries(run, host, options);
    // Exit 0 needs the block complete and no error message from either host; a stopped or failed
    // series gives 1.
    return result.complete && !host.errorShown && !ui.errorShown ? 0 : 1;
}

} // namespace corvane::automation
