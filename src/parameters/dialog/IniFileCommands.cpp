#include "parameters/dialog/IniFileCommands.h"

#include <exception>
#include <string>
#include <vector>

#include "base/FileIO.h"
#include "model/Globals.h"
#include "parameters/exchange/ParameterExchange.h"
#include "project/CommitJournal.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectDiskWatch.h"
#include "project/ProjectFiles.h"

namespace corvane::parameters {

std::string fileDoesNotExistMessage(const std::string& name) { return "The file " + name + " does not exist"; }

std::string iniExportFileName(const std::string& chosen) {
    const std::size_t sep = chosen.find_last_of("/\\");
    const std::size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
    const std::size_t dot = chosen.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    return hasExtension ? chosen : chosen + ".ini";
}

bool exportParametersToIniFile(const std::string& chosen, base::MessageSink& sink) {
    const std::string name = iniExportFileName(chosen);
    exchange::IniFileName = name;
    // Never over one of the project's own files, as an export of the network
    // refuses them; the project's own parameter text file is written again.
    if (project::refuseOwnFile(name, sink, project::WrittenAgain::ParameterText)) return false;
    try {
        // The text file and the project file that remembers it, under the project's lock.
        const project::OpenProjectLock lock;
        exchange::ExportParametersToIni(project::openProjectExchangeFiles(false));
    } catch (const project::ProjectChangedOnDisk& e) {
        project::readChangedProjectAgain(e.what(), sink);
        return false;
    } catch (const std::exception& e) {
        sink.error(e.what());
        return false;
    }
    return true;
}

bool importParametersFromIniFile(const std::string& chosen, base::MessageSink& sink) {
    exchange::IniFileName = chosen;
    if (!base::fileExists(chosen)) {
        sink.error(fileDoesNotExistMessage(chosen));
        return false;
    }
    std::vector<std::string> warnings;
    try {
        const project::OpenProjectLock lock;
        warnings = exchange::ImportParametersFromIni(project::openProjectExchangeFiles(true));
    } catch (const project::ProjectChangedOnDisk& e) {
        project::readChangedProjectAgain(e.what(), sink);
        return false;
    } catch (const std::exception& e) {
        sink.error(e.what());
        return false;
    }
    // The values loaded outside the dialogs' ranges and the lines that
    // disagreed, in one message.
    if (!warnings.empty()) sink.warn(exchange::importWarningsMessage(chosen, warnings));
    return true;
}

} // namespace corvane::parameters
