// cvtool window: the window's writers on a project, as the window runs them.
// The project is opened as the builder's "Load an existing project" opens it
// and watched on disk as the window watches it; the lock is taken only while
// a writer writes, never from the opening to the end of the command, so that
// another program can change the project in between. With --pause the
// command stops after opening (for the tests that change the project then;
// see pauseForTest). A project changed on disk is not written: the command
// says so, reads the project again and ends with exit code 1.
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/ThreadBudget.h"
#include "cvtool/Command.h"
#include "cvtool/TerminalEngineHost.h"
#include "cvtool/TerminalUi.h"
#include "engine/quality/RunCommands.h"
#include "engine/quality/RunContext.h"
#include "model/Globals.h"
#include "parameters/dialog/IniFileCommands.h"
#include "parameters/dialog/ParameterDialog.h"
#include "project/DoseCalRows.h"
#include "project/OwnFiles.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectDiskWatch.h"
#include "project/ProjectFiles.h"
#include "project/ProjectLock.h"
#include "project/ProjectState.h"
#include "ventilation/NodeVents.h"

namespace cvtool {
namespace {

using namespace corvane;

constexpr const char* kWindowUsage = "window PROJECT.cvp [--pause] [--op \"WORD ARGS\"]...";

// The builder's messages on stderr, remembering whether one was a warning or an error.
class WindowUi : public TerminalBuilderUi {
public:
    bool troubled = false;
    base::MsgButton message(base::MsgKind kind, const std::string& text, unsigned buttons,
                            base::MsgButton defaultButton) override {
        if (kind == base::MsgKind::Warning || kind == base::MsgKind::Error) troubled = true;
        return TerminalBuilderUi::message(kind, text, buttons, defaultButton);
    }
};

std::string absolute(const std::string& path) { return std::filesystem::absolute(path).lexically_normal().string(); }

// "Run once" as the main window runs it: the project held for the run.
bool runOnce(WindowUi& ui) {
    engine::RunContext run;
    run.parallel.threads = base::threadsPerProcess(0, 1);
    TerminalEngineHost host;
    host.RunStartTime = base::now();
    model::RunCount = 1;
    engine::RunCommandOptions options;
    options.seed = 1; // as "cvtool run --seed 1", so that the two compare
    bool ran = false;
    try {
        const project::CommandLockScope scope;
        const project::ProjectLockGuard lock(project::currentProjectFile());
        ran = engine::RunIt(run, host, options);
    } catch (const std::exception& e) {
        ui.error(e.what());
        model::RunAborted = true;
    }
    if (!ran || model::RunAborted || host.errorShown) {
        project::reloadChangedProject();
        return false;
    }
    return true;
}

// The parameter dialog's OK with the grids as shown.
bool parameterDialogOk(WindowUi& ui) {
    parameters::ParameterDialog dialog(ui);
    return dialog.show() && dialog.readBack();
}

// The dose-calibration window's save of the project's rows (as read, or the defaults).
bool saveDoseCalRows(WindowUi& ui) {
    const std::string path = model::ProjectSetupRecord.DoseCalFile.utf8();
    if (path.empty()) {
        ui.error("the project names no dose-calibration file");
        return false;
    }
    try {
        if (base::fileExists(path))
            project::DoseCalRows = project::readDoseCalFile(path);
        else
            project::ResetDoseCalRows();
        project::writeDoseCalFile(path, project::DoseCalRows);
    } catch (const project::ProjectChangedOnDisk& e) {
        project::readChangedProjectAgain(e.what(), ui);
        return false;
    } catch (const std::exception& e) {
        ui.error(e.what());
        return false;
    }
    return true;
}

// The ventilation window's "Save node file".
bool saveNodeVents(WindowUi& ui, const std::string& file) {
    try {
        if (!project::LoadNodeFixedFile(ui, ui)) return false;
        ventilation::writeNodeVentFile(file, base::decimalSeparator());
    } catch (const project::ProjectChangedOnDisk& e) {
        project::readChangedProjectAgain(e.what(), ui);
        return false;
    } catch (const std::exception& e) {
        ui.error(e.what());
        return false;
    }
    return true;
}

bool apply(const std::string& op, WindowUi& ui) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < op.size();) {
        const std::size_t end = op.find(' ', at);
        const std::string word = op.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!word.empty()) words.push_back(word);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    if (words.empty()) throw UsageError("an empty --op");
    const std::string& word = words[0];
    const auto needs = [&](std::size_t n) {
        if (words.size() != n) throw UsageError("\"" + word + "\" takes " + std::to_string(n - 1) + " argument(s)");
    };
    if (word == "close-builder") {
        needs(1);
        project::closeBuilder(model::ProjectSetupRecord.FlowVariation, ui);
        return true;
    }
    if (word == "load") {
        needs(1);
        return project::Loadconvertednetwork(ui, ui) && project::Loadconvertedflow(ui, ui);
    }
    if (word == "run") {
        needs(1);
        return runOnce(ui);
    }
    if (word == "parameters") {
        needs(1);
        return parameterDialogOk(ui);
    }
    if (word == "ini-save") {
        needs(2);
        return parameters::exportParametersToIniFile(absolute(words[1]), ui);
    }
    if (word == "ini-load") {
        needs(2);
        // Values the file gives outside the dialogs' ranges are loaded and
        // told in a warning: the parameter set is replaced and written all
        // the same, so the warning alone does not make the command fail.
        const bool troubledBefore = ui.troubled;
        if (!parameters::importParametersFromIniFile(absolute(words[1]), ui)) return false;
        ui.troubled = troubledBefore;
        std::cout << "loaded " << absolute(words[1]) << " into the parameter file "
                  << project::projectParameterFile() << '\n';
        return true;
    }
    if (word == "dose-cal") {
        needs(1);
        return saveDoseCalRows(ui);
    }
    if (word == "node-vents") {
        needs(2);
        return saveNodeVents(ui, absolute(words[1]));
    }
    throw UsageError("unknown window operation \"" + word + "\"");
}

int runWindow(const Args& given) {
    Args args = given;
    std::vector<std::string> ops;
    for (std::string op; takeOption(args, "--op", op);) ops.push_back(op);
    const bool pause = takeFlag(args, "--pause");
    expectCount(args, 1, kWindowUsage);
    project::watchProjectsOnDisk(true);
    WindowUi ui;
    project::setProjectReloader([&ui] { project::reopenProject(ui); });
    const int code = [&] {
        if (project::openProjectFile(absolute(args[0]), ui) != project::CommandResult::Done) return 1;
        if (pause) pauseForTest();
        for (const std::string& op : ops)
            if (!apply(op, ui)) return 1;
        return ui.troubled ? 1 : 0;
    }();
    project::setProjectReloader(nullptr);
    std::cout << (code == 0 ? "written" : "not written") << '\n';
    return code;
}

const CommandRegistration kWindow({"window", kWindowUsage,
                                   "the window's writers on a project opened as the window opens it, the lock "
                                   "taken only while writing: close-builder, load, run, parameters, ini-save FILE, "
                                   "ini-load FILE, dose-cal, node-vents FILE",
                                   runWindow, false});

} // namespace
} // namespace cvtool
