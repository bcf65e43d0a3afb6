#include "parameters/dialog/IniFileCommands.h"

#include <exception>

#include "base/FileIO.h"
#include "parameters/exchange/ParameterExchange.h"
#include "project/CommitJournal.h"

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
    exchange::IniFileName = iniExportFileName(chosen);
    try {
        exchange::ExportParametersToIni();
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
    try {
        exchange::ImportParametersFromIni(project::withJournal(exchange::projectExchangeFiles()));
    } catch (const std::exception& e) {
        sink.error(e.what());
        return false;
    }
    return true;
}

} // namespace corvane::parameters
