// The calibration targets of a project without their window:
// "caltargets PROJECT import FILE" loads a target text file (an export or a
// target list) into the grid as "Load calibration targets" does and saves
// the grid to the project's target file as "Save without run" does;
// "caltargets PROJECT export FILE" shows the grid loaded from the target
// file and writes it as "Save calibration" does.
#include <filesystem>
#include <iostream>
#include <string>

#include "automation/CalTargets.h"
#include "cvtool/Command.h"
#include "cvtool/TerminalUi.h"
#include "model/Globals.h"
#include "project/ProjectBuilder.h"

namespace cvtool {
namespace {

using namespace corvane;

constexpr const char* kCalTargetsUsage = "caltargets PROJECT.cvp import|export FILE";

int runCalTargets(const Args& args) {
    if (args.size() != 3 || (args[1] != "import" && args[1] != "export"))
        throw UsageError(std::string("usage: cvtool ") + kCalTargetsUsage);
    TerminalBuilderUi ui;
    const std::string project = std::filesystem::absolute(args[0]).lexically_normal().string();
    if (project::openProjectFile(project, ui) != project::CommandResult::Done) return 1;
    const std::string targetFile = model::ProjectSetupRecord.AutoCalFile.utf8();
    if (targetFile.empty()) {
        std::cerr << project << ": the project has no calibration target file; convert its network first\n";
        return 1;
    }
    automation::CalTargetGrid grid;
    if (!automation::loadCalTargets(grid, targetFile, ui)) return 1;
    if (args[1] == "import") {
        if (!automation::importCalTargets(grid, args[2], targetFile, ui)) return 1;
        if (!automation::SaveToAutCalFile(grid, targetFile, ui)) return 1;
        std::cout << "rows\t" << grid.rowCount() << "\nwritten\t" << targetFile << '\n';
        return 0;
    }
    const std::string file = automation::calExportFileName(args[2]);
    if (refusedOwnOutput(file)) return 1;
    if (!automation::exportCalTargets(grid, file, ui)) return 1;
    std::cout << "rows\t" << grid.rowCount() << "\nwritten\t" << file << '\n';
    return 0;
}

const CommandRegistration kCalTargets(
    {"caltargets", kCalTargetsUsage,
     "import: a target text file (export or target list) into the project's calibration targets, saved to its "
     "target file; export: the targets of the target file as the export text (\".txt\" appended unless the name "
     "holds it)",
     runCalTargets});

} // namespace
} // namespace cvtool
