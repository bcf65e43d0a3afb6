// "report results": runs a project as "run" does, marks pipes and nodes as
// the output dialog's OK does and writes the results table.
#include <iostream>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "cvtool/Command.h"
#include "cvtool/ReportCommands.h"
#include "cvtool/RunCommand.h"
#include "model/Globals.h"
#include "reports/OutputSelection.h"
#include "reports/ResultsTable.h"

namespace cvtool {

// "report pipes" and "report checks" (CharacteristicsCommands.cpp).
int runCharacteristicsReport(const Args& args);

namespace {

using namespace corvane;

constexpr const char* kReportUsage =
    "report results PROJECT.cvp OUT [--flags 1,5,12|all] [--downstream] [--semicolon] [--load-pipes FILE] "
    "[run options: --runs N --seed S --dump KIND FILE]\n"
    "       report node PROJECT.cvp NODE [run options]\n"
    "       report flowpath PROJECT.cvp OUT --path NAME,NAME... [--boxes 1,7,18|all] [run options]\n"
    "       report pipes PROJECT.cvp OUT [--kinds GPCT] [--row N=FROM:TO]... [--both] [--now YYYY-MM-DD]\n"
    "       report checks PROJECT.cvp losses|slow|step-up|step-dw|decrease|bad|circular [--limits L] "
    "[--force-mains]";

// The elements of --flags: "all" (every element with a box) or a comma list.
std::vector<int> parseFlags(const std::string& text) {
    std::vector<int> flags;
    if (text == "all") {
        for (int k = 1; k < static_cast<int>(reports::kOutputFlagCount); ++k)
            if (reports::hasOutputBox(k)) flags.push_back(k);
        return flags;
    }
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        long long k = 0;
        if (!base::parseInteger(text.substr(start, end - start), k) || k < 1 || k > 65 ||
            !reports::hasOutputBox(static_cast<int>(k)))
            throw UsageError("--flags takes 'all' or element numbers 1..65 (not 14) separated by commas");
        flags.push_back(static_cast<int>(k));
        start = end + 1;
    }
    return flags;
}

int runReport(const Args& argsIn) {
    Args args = argsIn;
    if (!args.empty() && args[0] == "node") return runReportNode(Args(args.begin() + 1, args.end()));
    if (!args.empty() && args[0] == "flowpath") return runReportFlowPath(Args(args.begin() + 1, args.end()));
    if (!args.empty() && (args[0] == "pipes" || args[0] == "checks")) return runCharacteristicsReport(args);
    if (args.empty() || args[0] != "results") throw UsageError(std::string("usage: cvtool ") + kReportUsage);
    args.erase(args.begin());
    std::string flagText = "all", pipeFile;
    takeOption(args, "--flags", flagText);
    const bool downstream = takeFlag(args, "--downstream");
    const bool semicolon = takeFlag(args, "--semicolon");
    const bool loadPipes = takeOption(args, "--load-pipes", pipeFile);
    const std::vector<int> flags = parseFlags(flagText);
    if (args.size() < 2) throw UsageError(std::string("usage: cvtool ") + kReportUsage);
    const std::string out = args[1];
    args.erase(args.begin() + 1);

    // The name is checked before the run: a refusal costs no run.
    const int code = runAndDump(args, {out});

    // The pipes as the dialog's rows tick them: all, or those the file names.
    const std::size_t pipes = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
    std::vector<bool> chosen(pipes, true);
    if (loadPipes) {
        std::vector<std::string> names(pipes);
        for (std::size_t i = 0; i < pipes; ++i) names[i] = model::PipeLayout[i].PipeName.str();
        chosen = reports::rowsNamedInFile(base::readWholeFile(pipeFile), reports::NameRows(names));
    }
    reports::OutputFlags.fill(false);
    reports::OutputFlags[0] = !semicolon;
    for (const int k : flags) reports::OutputFlags[static_cast<std::size_t>(k)] = true;
    reports::OutputAtDownstream = downstream;
    reports::markChosenPipes(chosen);
    // The name was checked before the run (runAndDump): the run makes no
    // file of a name the check let through one of the project's.
    try {
        reports::WriteResultsTable(out);
    } catch (const reports::NoResultsError& e) {
        reports::OutputFlags.fill(false);
        std::cerr << "message: " << e.what() << "\n";
        return 1;
    }
    reports::OutputFlags.fill(false);
    return code;
}

const CommandRegistration kReport({"report", kReportUsage,
                                   "run a project and write its results table as the output dialog does",
                                   runReport});

} // namespace
} // namespace cvtool
