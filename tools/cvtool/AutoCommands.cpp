// The automatic calibration and the automatic dosing without their dialogs:
// "autocal" fits the parameter chosen in the project's target file
// ("_AutoCalibration.aca") to its included targets, "autodose" finds the
// doses of the included rows of the project's dose-calibration file
// ("_AutoDoseCal.adc"). Each prepares the project as its dialog does,
// prints the runs as they are made and the result, and stops at a run limit.
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "base/Errors.h"
#include "base/Numbers.h"
#include "base/ThreadBudget.h"
#include "cvtool/Command.h"
#include "cvtool/TerminalEngineHost.h"
#include "cvtool/TerminalUi.h"
#include "automation/AutoCal.h"
#include "automation/AutoDose.h"
#include "automation/CalTrialProcesses.h"
#include "automation/SeriesStop.h"
#include "automation/SeriesWorkers.h"
#include "base/RecordingMessageSink.h"
#include "automation/DoseCalibration.h"
#include "automation/SeriesOutput.h"
#include "engine/quality/RunCommands.h"
#include "model/Globals.h"
#include "project/CalTargets.h"
#include "project/DoseCalRows.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"

namespace cvtool {
namespace {

using namespace corvane;

std::string absolute(const std::string& path) { return std::filesystem::absolute(path).lexically_normal().string(); }

int takeRunLimit(Args& args, int fallback) {
    std::string text;
    if (!takeOption(args, "--max-runs", text)) return fallback;
    long long n = 0;
    if (!base::parseInteger(text, n) || n < 1 || n > 1000000) throw UsageError("--max-runs takes a whole number of 1 or more");
    return static_cast<int>(n);
}

// Opens the project and loads what the calibration dialogs load: the
// network, the flows and the dosing plan. False when a loader failed.
bool openAndLoad(const std::string& projectFile, engine::RunContext& run, TerminalEngineHost& host) {
    TerminalBuilderUi ui;
    if (project::openProjectFile(absolute(projectFile), ui) != project::CommandResult::Done) return false;
    model::RunNumber = 0;
    engine::InitialiseRun(run);
    if (!model::NetworkLoaded) project::Loadconvertednetwork(host, host);
    if (!model::RunAborted) project::Loadconvertedflow(host, host);
    if (!model::RunAborted) project::LoadConvertedDosing(host);
    return !model::RunAborted;
}

// ---- autocal ----------------------------------------------------------------------

// The target grid as text cells, and the runs on stdout.
class CalibrationTerminal : public engine::AutoCalView {
public:
    std::map<std::pair<int, int>, std::string> cells;

    void setGridCell(int column, int row, const std::string& text) override { cells[{column, row}] = text; }
    void setIterationText(const std::string& text) override {
        std::cout << text << "\t" << key() << " " << base::formatShortest(engine::calibratedValue(model::AutoCalWhatToCal))
                  << '\n';
    }

private:
    static std::string key() { return std::string(engine::kCalibratedParameters[model::AutoCalWhatToCal].key); }
};

const char* outcomeName(engine::AutoCalOutcome o) {
    switch (o) {
    case engine::AutoCalOutcome::Stopped: return "stopped";
    case engine::AutoCalOutcome::RunLimit: return "run limit";
    case engine::AutoCalOutcome::NoPointToRun: return "no further value";
    case engine::AutoCalOutcome::Aborted: return "aborted";
    case engine::AutoCalOutcome::ValueDrawn: return "refused: drawn values";
    case engine::AutoCalOutcome::Refused: return "refused";
    }
    return "-";
}

constexpr const char* kAutoCalUsage = "autocal PROJECT.cvp [--max-runs N] [--once] [--jobs W]";

// The options of a worker process that makes one trial of a calibration.
struct TrialOptions {
    bool worker = false;
    engine::CalTrialRequest request;
    std::string resultFile;
    std::uint32_t threads = 1; // the worker's share of the cores
};

TrialOptions takeTrialOptions(Args& args) {
    TrialOptions t;
    t.worker = takeFlag(args, "--worker");
    if (!t.worker) return t;
    std::string value, previous, runNumber, tryNo;
    long long run = 0, tryNumber = 0;
    if (!takeOption(args, "--trial", value) || !takeOption(args, "--previous", previous) ||
        !takeOption(args, "--run-number", runNumber) || !takeOption(args, "--try", tryNo) ||
        !takeOption(args, "--result", t.resultFile) || !automation::parseDoubleBits(value, t.request.value) ||
        !automation::parseDoubleBits(previous, t.request.previousValue) || !base::parseInteger(runNumber, run) ||
        !base::parseInteger(tryNo, tryNumber) || run < 0 || run > 0xFFFFFFFFLL || tryNumber < 1 ||
        tryNumber > 1000000)
        throw UsageError("a calibration worker takes --trial and --previous as 16 hexadecimal digits, --run-number, "
                         "--try and --result");
    t.request.runNumber = static_cast<std::uint32_t>(run);
    t.request.tryNo = static_cast<int>(tryNumber);
    std::string threads;
    long long threadCount = 1;
    if (takeOption(args, "--threads", threads) &&
        (!base::parseInteger(threads, threadCount) || threadCount < 1 || threadCount > 4096))
        throw UsageError("--threads takes a whole number from 1 to 4096");
    t.threads = static_cast<std::uint32_t>(threadCount);
    return t;
}

// One trial in a worker process: made as the serial search makes it, its
// result into the result file; exit 0 when the trial completed.
int makeTrial(engine::RunContext& run, TerminalEngineHost& host, const TrialOptions& t) {
    // An Abort that came before the project was open (which clears the
    // flags) still holds: the trial is not made.
    automation::applyWorkerStop();
    if (model::RunAborted) return 1;
    // The result file it was given, checked before the trial is made.
    if (refusedOwnOutput(t.resultFile)) return 1;
    run.parallel.threads = base::threadsPerProcess(t.threads, 1);
    engine::CalibrationNetworkTrial trial(run, host);
    host.RunStartTime = base::now();
    const auto result =
        engine::MakeCalTrial(host, trial, t.request, {}, [] { return automation::flowVarOutLine(); });
    if (!result) return 1;
    try {
        base::writeFileAtomic(t.resultFile, automation::calTrialResultText(t.request, *result),
                              base::LinkAtName::Follow);
    } catch (const base::FileError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}

int runAutoCal(const Args& argsIn) {
    Args args = argsIn;
    const int maxRuns = takeRunLimit(args, engine::kDefaultCalibrationRunLimit);
    const bool once = takeFlag(args, "--once");
    std::string jobsText;
    long long jobs = 1;
    if (takeOption(args, "--jobs", jobsText) && (!base::parseInteger(jobsText, jobs) || jobs < 1 || jobs > 1024))
        throw UsageError("--jobs takes a whole number of 1 or more");
    const TrialOptions trialOptions = takeTrialOptions(args);
    if (args.size() != 1) throw UsageError(std::string("usage: cvtool ") + kAutoCalUsage);
    // A worker writes no project file. SIGUSR1 lets the run under way finish,
    // SIGUSR2 cuts it short; a calibration in workers passes them on.
    if (trialOptions.worker || jobs > 1) automation::installWorkerStopSignals();
    if (trialOptions.worker) model::WorkerProcess = true;
    engine::RunContext run;
    TerminalEngineHost host;
    const std::string projectFile = absolute(args[0]);
    if (!openAndLoad(projectFile, run, host)) return 1;

    const std::string targetFile = model::ProjectSetupRecord.AutoCalFile.utf8();
    try {
        model::CalTargets = project::readCalTargetFile(targetFile);
    } catch (const base::FileError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    if (model::CalTargets.size() > 0xFFFF) model::CalTargets.resize(0xFFFF);
    model::CalTargetCount = static_cast<std::uint16_t>(model::CalTargets.size());
    // The dialog's choices are those stored with the first target.
    const model::CalTarget& first = model::CalTargets.front();
    model::AutoCalWhatToCal = first.WhatToCal;
    model::AutoCalWhatToTarget = first.WhatToTarget;
    model::AutoCalFittingMethod = first.FittingMethod;
    model::AutoCalExponent = first.CalExponent;
    model::AutoCalRunOnce = once;
    if (trialOptions.worker) {
        // The calibration has shown the resolution's messages already.
        base::RecordingMessageSink quiet;
        if (!engine::ResolveCalTargets(quiet)) return 1;
        return makeTrial(run, host, trialOptions);
    }
    if (!engine::ResolveCalTargets(host)) return 1;

    CalibrationTerminal view;
    engine::AutoCalOptions options;
    options.maxRuns = maxRuns;
    // Each try of a flow-variation project writes its output points' series.
    options.writeFlowVariationOutput = [](int tryNo) { automation::WriteFlowVarOutFile(tryNo); };
    // With workers: the other trials of a bracket step are made by W - 1
    // workers while this process makes the first, no more than the cores and
    // the free memory hold.
    const int processes = automation::workerCount(
        static_cast<int>(jobs), std::max<std::uint64_t>(automation::peakResidentBytes(), 64ULL << 20));
    // This process makes its trials beside the workers' on its share of the cores.
    run.parallel.threads = base::threadsPerProcess(0, static_cast<std::uint32_t>(once ? 1 : processes));
    std::unique_ptr<automation::CalTrialProcesses> workers;
    if (processes > 1 && !once) {
        const std::string limit = std::to_string(maxRuns);
        const std::string share = std::to_string(run.parallel.threads);
        workers = std::make_unique<automation::CalTrialProcesses>(
            processes - 1, [projectFile, limit, share](const engine::CalTrialRequest& r, const std::string& resultFile) {
                return std::vector<std::string>{"autocal", projectFile, "--max-runs", limit, "--worker",
                                                "--trial", automation::doubleBitsText(r.value), "--previous",
                                                automation::doubleBitsText(r.previousValue), "--run-number",
                                                std::to_string(r.runNumber), "--try", std::to_string(r.tryNo),
                                                "--result", resultFile, "--threads", share};
            });
        options.workers = workers.get();
        options.appendFlowVariationOutput = [](int tryNo, const std::string& line) {
            automation::appendFlowVarOutLine(tryNo, line);
        };
    }
    host.RunStartTime = base::now();
    const engine::AutoCalOutcome outcome = engine::AutoCal(run, host, view, options);
    if (workers) std::cerr << "Trials made by workers: " << workers->resultsMade() << '\n';

    // As the dialog's save after the calibration: the simulated values shown
    // reach the targets and the target file.
    const char sep = base::decimalSeparator();
    for (std::size_t t = 0; t < model::CalTargets.size(); ++t)
        for (std::size_t i = 0; i < engine::kCalGridColumns.size(); ++i) {
            const auto cell = view.cells.find({engine::kCalGridColumns[i], static_cast<int>(t) + 1});
            double v = 0;
            if (cell != view.cells.end() && base::parseNumber(cell->second, sep, v)) model::CalTargets[t].cActual[i] = v;
        }
    try {
        project::writeCalTargetFile(targetFile, model::CalTargets);
    } catch (const base::FileError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }

    const auto item = model::AutoCalWhatToCal;
    std::cout << "outcome\t" << outcomeName(outcome) << '\n'
              << "parameter\t" << (item < engine::kCalibratedParameterCount ? engine::kCalibratedParameters[item].key : "-")
              << '\t'
              << (item < engine::kCalibratedParameterCount ? base::formatShortest(engine::calibratedValue(item)) : "-")
              << '\n';
    std::cout << "points";
    for (const double p : model::AutoCalPoints) std::cout << '\t' << base::formatShortest(p);
    std::cout << "\nerrors";
    for (const double e : model::AutoCalErrors) std::cout << '\t' << base::formatShortest(e);
    std::cout << "\nmean error\t" << base::formatShortest(model::AutoCalMeanError) << '\n';
    const bool ended = outcome == engine::AutoCalOutcome::Stopped || outcome == engine::AutoCalOutcome::RunLimit ||
                       outcome == engine::AutoCalOutcome::NoPointToRun;
    return ended ? 0 : 1;
}

// ---- autodose ----------------------------------------------------------------------

const char* outcomeName(engine::AutoDoseOutcome o) {
    switch (o) {
    case engine::AutoDoseOutcome::Settled: return "settled";
    case engine::AutoDoseOutcome::Aborted: return "aborted";
    case engine::AutoDoseOutcome::RunLimit: return "run limit";
    case engine::AutoDoseOutcome::NoRows: return "no rows";
    }
    return "-";
}

constexpr const char* kAutoDoseUsage = "autodose PROJECT.cvp [--max-runs N] [--save]";

int runAutoDose(const Args& argsIn) {
    Args args = argsIn;
    const int maxRuns = takeRunLimit(args, engine::kDefaultDosingRunLimit);
    const bool save = takeFlag(args, "--save");
    if (args.size() != 1) throw UsageError(std::string("usage: cvtool ") + kAutoDoseUsage);
    engine::RunContext run;
    TerminalEngineHost host;
    if (!openAndLoad(args[0], run, host)) return 1;
    try {
        project::DoseCalRows = project::readDoseCalFile(model::ProjectSetupRecord.DoseCalFile.utf8());
    } catch (const base::FileError& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    // With --save the rows go through the dialog's grid, as its next save takes them.
    automation::DoseCalForm form;
    automation::showDoseCalRows(form, base::decimalSeparator());
    if (!engine::PrepareDoseCalRows(host)) return 1;

    automation::DoseCalFormView view(form);
    engine::AutoDoseOptions options;
    options.maxRuns = maxRuns;
    host.RunStartTime = base::now();
    const engine::AutoDoseOutcome outcome = engine::AutoDose(run, host, view, options);
    if (save) {
        for (std::size_t r = 0; r < project::DoseCalRows.size(); ++r)
            if (!project::DoseCalRows[r].DoseInclude) form.include[r] = false;
        if (!automation::SaveDoseCalibrateData(form, automation::projectDoseCalFile(), host, base::decimalSeparator()))
            return 1;
    }

    std::cout << "outcome\t" << outcomeName(outcome) << '\n'
              << "row\tinjection\ttarget\tdose\tsulfide\tchemical\tdirection\tstep\n";
    for (std::size_t r = 0; r < project::DoseCalRows.size(); ++r) {
        const project::DoseCalRow& row = project::DoseCalRows[r];
        if (!row.DoseInclude) continue;
        std::cout << r << '\t' << row.InjectionPipeName.utf8() << '\t' << row.TargetPipeName.utf8() << '\t'
                  << base::formatShortest(row.InjectAmount) << '\t' << base::formatShortest(row.SulfideActual) << '\t'
                  << base::formatShortest(row.ChemActual) << '\t' << base::formatShortest(row.DoseDirection) << '\t'
                  << base::formatShortest(row.StepFactor) << '\n';
    }
    return outcome == engine::AutoDoseOutcome::Settled ? 0 : 1;
}

const CommandRegistration kAutoCal(
    {"autocal", kAutoCalUsage,
     "the automatic calibration of the parameter chosen in the project's target file against its included targets "
     "(--once: \"Run model once\"), at most N runs (default 200); prints every run, then the value kept, the trial "
     "values and their errors; stores the simulated values in the target file; exit 0 when it ended by itself; "
     "--jobs W: the trials a bracket step leaves to run are made at once in W processes, with the files of "
     "--jobs 1 (a worker: --worker --trial --previous --run-number --try --result)",
     runAutoCal});
const CommandRegistration kAutoDose(
    {"autodose", kAutoDoseUsage,
     "the automatic dosing of the included rows of the project's dose-calibration file, at most N runs (default "
     "200); prints the rows' doses and target values; exit 0 when every row met its limits; --save: the doses as "
     "the dialog's grid shows them into the dose-calibration file",
     runAutoDose});

} // namespace
} // namespace cvtool
