// The main window's file commands without a window: saving and loading a
// hydraulic calculation, and "Save modifications before run" (which, with
// nothing edited, writes the converted network and flow files back as loaded).
#include <filesystem>
#include <iostream>
#include <string>

#include "base/Paths.h"
#include "base/RecordingMessageSink.h"
#include "cvtool/Command.h"
#include "cvtool/TerminalUi.h"
#include "project/MainCommands.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"

namespace cvtool {
namespace {

using namespace corvane;

// Makes a relative path absolute against the working directory and removes "." and ".." parts.
std::string absolute(const std::string& path) { return std::filesystem::absolute(path).lexically_normal().string(); }

// Only opens the project; the converted network is loaded by the commands that need it.
bool open(const std::string& project) {
    TerminalBuilderUi ui;
    return project::openProjectFile(absolute(project), ui) == project::CommandResult::Done;
}

constexpr const char* kHydraulicsUsage = "hydraulics save|load PROJECT.cvp NAME";

int runHydraulics(const Args& args) {
    expectCount(args, 3, kHydraulicsUsage);
    // Checked after the count, so any first word other than save or load is a usage error.
    if (args[0] != "save" && args[0] != "load") throw UsageError(std::string("usage: cvtool ") + kHydraulicsUsage);
    if (!open(args[1])) return 1;
    if (args[0] == "save") {
        // A SameAsProject result prints its own line; both outcomes exit with status 0.
        if (project::saveHydraulicCalculation(absolute(args[2])) == project::CacheSaveResult::SameAsProject) {
            std::cout << "same as the project's\n";
            return 0;
        }
        std::cout << "saved\n";
        return 0;
    }
    // The window's open dialog offers only a ".wHy" file that exists; a name
    // typed here is held to the same.
    const std::string water = base::withExtension(absolute(args[2]), ".wHy");
    if (!std::filesystem::is_regular_file(water)) {
        std::cerr << "message: The file " << water << " does not exist\n";
        return 1;
    }
    base::RecordingMessageSink sink;
    // An empty label means the load failed; the collected messages are printed either way.
    const std::string label = project::loadHydraulicCalculation(absolute(args[2]), sink);
    for (const auto& e : sink.entries()) std::cerr << "message: " << e.text << '\n';
    if (label.empty()) return 1;
    std::cout << label << '\n';
    return 0;
}

constexpr const char* kSaveModificationsUsage = "savemods PROJECT.cvp";

int runSaveModifications(const Args& args) {
    expectCount(args, 1, kSaveModificationsUsage);
    if (!open(args[0])) return 1;
    base::RecordingMessageSink sink;
    project::HeadlessLoaderUi loaderUi;
    // The flow is loaded only if the network loaded, and both must succeed before anything is
    // written back.
    const bool loaded = project::Loadconvertednetwork(sink, loaderUi) && project::Loadconvertedflow(sink, loaderUi);
    for (const auto& e : sink.entries()) std::cerr << "message: " << e.text << '\n';
    if (!loaded) return 1;
    project::saveModificationsBeforeRun();
    std::cout << "saved\n";
    return 0;
}

const CommandRegistration kHydraulics({"hydraulics", kHydraulicsUsage,
                                       "saves the project's hydraulics cache as NAME.wHy/.gHy, or makes the project "
                                       "use a saved pair",
                                       runHydraulics});
const CommandRegistration kSaveModifications(
    {"savemods", kSaveModificationsUsage,
     "loads the converted network and flow, then writes them back as \"Save modifications before run\" does",
     runSaveModifications});

} // namespace
} // namespace cvtool
