// Parameter text files: "params export" writes a parameter file as a text
// file of "ini=" lines, "params import" loads such a file into a parameter file.
// With --project the parameter file is the one the project record names, and
// the project file remembers the text file, as the program's menu commands do.
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/RecordFile.h"
#include "cvtool/Command.h"
#include "cvtool/TerminalUi.h"
#include "model/CurrentProjectRecord.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "parameters/exchange/ParameterExchange.h"
#include "project/CommitJournal.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"

namespace cvtool {
namespace {

namespace exchange = corvane::exchange;
namespace model = corvane::model;
namespace project = corvane::project;

const char* const kUsage =
    "params export PARFILE INIFILE | params export --project PROJECT.cvp INIFILE | "
    "params import INIFILE PARFILE | params import INIFILE --project PROJECT.cvp";

// Opens the project as every command does (a folder copied whole has its own
// files taken, a project reached through a link is named as the program
// names it) and returns the files of its exchange; the text file's name is
// made absolute, since the project remembers it.
exchange::ExchangeFiles openProject(const std::string& projectFile, std::string& iniFile) {
    TerminalBuilderUi ui;
    if (project::openProjectFile(std::filesystem::absolute(projectFile).lexically_normal().string(), ui) !=
        project::CommandResult::Done)
        throw std::runtime_error("the project " + projectFile + " was not opened");
    iniFile = std::filesystem::absolute(iniFile).lexically_normal().string();
    return corvane::project::openProjectExchangeFiles(true);
}

int runExport(Args args) {
    std::string projectFile;
    const bool withProject = takeOption(args, "--project", projectFile);
    expectCount(args, withProject ? 1 : 2, kUsage);
    std::string iniFile = args.back();
    const exchange::ExchangeFiles files =
        withProject ? openProject(projectFile, iniFile) : exchange::ExchangeFiles{args[0], std::nullopt};
    // As the window's command: never over one of the project's own files,
    // nor, with no project open, over a file of a project in that folder.
    project::checkNotOwnFile(iniFile, project::WrittenAgain::ParameterText);
    exchange::IniFileName = iniFile;
    exchange::ExportParametersToIni(files);
    return 0;
}

int runImport(Args args) {
    std::string projectFile;
    const bool withProject = takeOption(args, "--project", projectFile);
    expectCount(args, withProject ? 1 : 2, kUsage);
    std::string iniFile = args[0];
    const exchange::ExchangeFiles files =
        withProject ? openProject(projectFile, iniFile) : exchange::ExchangeFiles{args[1], std::nullopt};
    // The parameter file given is written: a project's parameter file may be,
    // no other file of a project.
    if (!withProject) project::checkNotOwnFile(files.parameterFile, project::WrittenAgain::ParameterFile);
    // The import loads over the parameter set as it stands in the parameter file.
    model::ParSetRecord = corvane::base::readSingleRecord<model::ParSetRecordT>(files.parameterFile);
    exchange::IniFileName = iniFile;
    for (const std::string& w : exchange::ImportParametersFromIni(files)) std::cerr << "warning: " << w << '\n';
    return 0;
}

int runParams(const Args& args) {
    if (args.empty()) throw UsageError(std::string("usage: cvtool ") + kUsage);
    const Args rest(args.begin() + 1, args.end());
    if (args[0] == "export") return runExport(rest);
    if (args[0] == "import") return runImport(rest);
    throw UsageError(std::string("usage: cvtool ") + kUsage);
}

const CommandRegistration kParams({"params", "params export|import ...",
                                   "exports a parameter file to a parameter text file or imports one into it "
                                   "(PARFILE INIFILE / INIFILE PARFILE, or --project PROJECT.cvp)",
                                   runParams});

} // namespace
} // namespace cvtool
