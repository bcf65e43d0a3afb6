#pragma once
// Saving and loading the parameter text file from a chosen file name: the
// steps after the file dialog of "Save parameters to ini file" and "Load
// parameters from ini file", which the parameter dialog's "Save INI file" and
// "Load INI file" run too. The export and import themselves are those of the
// parameter text file exchange.
#include <string>
#include <string_view>

#include "base/MessageSink.h"

namespace corvane::parameters {

// The file dialogs' filters ("Description (*.ext)|*.ext") and titles.
inline constexpr std::string_view kIniSaveFilter = "Save a parameter file for ini export (*.ini)|*.ini";
inline constexpr std::string_view kIniSaveTitle = "Save a parameter file for ini export";
inline constexpr std::string_view kIniLoadFilter = "Load a parameter file to ini import (*.ini)|*.ini";
inline constexpr std::string_view kIniLoadTitle = "Load a parameter file to ini import";

// "The file " + name + " does not exist".
std::string fileDoesNotExistMessage(const std::string& name);

// The chosen name with ".ini" appended when its file name has no extension.
std::string iniExportFileName(const std::string& chosen);

// Exports the parameter set as saved in the project's parameter file to the
// text file `chosen` (".ini" appended when it has no extension) and remembers
// its name in the project. A failure is reported through `sink`; returns
// whether the file was written. Refused with a message: a name of one of the
// project's own files (project::ownFileRefusal; its parameter text file is
// written again), and a project whose network structure is edited in memory.
// A project another program changed since it was read is read again instead
// (project::readChangedProjectAgain).
bool exportParametersToIniFile(const std::string& chosen, base::MessageSink& sink);

// Imports the text file `chosen` into the parameter set, saves the parameter
// file and remembers the name in the project. A missing file gives "The file
// ... does not exist"; a refused field or a file step that fails is reported
// and changes nothing. Values loaded outside the ranges the dialogs accept and
// lines that gave one value two values are told in one warning
// (exchange::importWarningsMessage). Returns whether the parameter set was
// replaced.
// Refused, as the export is, while the network structure is edited; a
// project changed on disk is read again instead.
bool importParametersFromIniFile(const std::string& chosen, base::MessageSink& sink);

} // namespace corvane::parameters
