#pragma once
// Start-up of the program's data: "General.dat" in the working folder names the
// last project; its project file and parameter file are loaded, and whatever is
// missing or damaged is repaired. Nothing here asks the user anything; only a
// failure that cannot be repaired (a file that cannot be written, a parameter
// text file that cannot be imported) is reported, and the start-up goes on.
#include <string>

#include "base/MessageSink.h"
#include "base/ShortStr.h"

namespace corvane::project {

// What the main window needs of the start-up to set its captions and commands.
struct StartupOutcome {
    std::string generalFile;       // full path "General.dat" was bound to
    bool projectExists = false;    // the remembered project file exists
    std::string projectName;       // its name without folder and extension (UTF-8), empty without a project
    bool projectRewritten = false; // the project file was repaired and written
    bool parametersRewritten = false; // the parameter file was repaired and written
    bool parametersImported = false;  // the repair took the values of the parameter text file
    bool hydraulicsCacheExists = false; // both hydraulics-cache files exist
    std::string hydraulicsName;    // the ".wHy" name without folder and extension (UTF-8)
    // The project's input text files that exist.
    bool networkFileExists = false;
    bool flowFileExists = false;
    bool matterFileExists = false;
    bool dosingFileExists = false;
};

// Restores the last project with `workingFolder` as the working folder:
// binds "General.dat" to that folder, reads or repairs CurrentProjectRecord,
// ProjectSetupRecord and ParSetRecord, and writes every repaired file whole
// (atomically). Failures that stop a repair are reported through `sink`.
StartupOutcome StartupRestore(const std::string& workingFolder, base::MessageSink& sink);

// The full path "General.dat" was bound to at start-up; every later rewrite of
// CurrentProjectRecord goes there, whatever the working folder is by then.
const std::string& generalFilePath();

// Writes CurrentProjectRecord to generalFilePath() as one record; throws
// FileError when it cannot (or when start-up has bound no path yet).
void writeGeneralFile();

// The full path the project file was bound to at start-up; empty when the
// remembered project did not exist.
const std::string& projectFilePath();

// Whether a path kept in a record names an existing file on this system. A
// relative path is taken against `folder`. A path written on another system
// (a drive letter, backslashes) names no file here.
bool recordPathExists(const base::ShortStr<255>& path, const std::string& folder);

// The one rule by which start-up and the project builder accept a parameter
// file: exactly one valid record is read as it is. Anything else (another size,
// unreadable, invalid) puts the factory set in memory, imports the parameter
// text file `iniPath` when it exists (a failed import is reported and leaves
// the factory set), and writes the parameter file whole. `projectFile` is the
// project whose record remembers the text file (may be empty). Only a
// parameter file in the project's folder is repaired so (liesInProjectFolder):
// one the record names elsewhere that cannot be read is left as it is (no copy
// kept, nothing created or written there), the message names it, and the
// factory set stands in memory (LeftAsItIs).
enum class ParameterFileState { Read, Repaired, RepairedWithImport, Missing, LeftAsItIs };
ParameterFileState loadOrRepairParameterFile(const std::string& parPath, const std::string& iniPath,
                                             const std::string& projectFile, base::MessageSink& sink);

// The parameter file of the open project, by one rule for start-up and for
// the builder's create and open commands. A parameter-file name written on
// another system (a drive letter, backslashes) is replaced by the project's
// own name (the project file with ".par"), so nothing is ever written under a
// foreign name. An existing file is read or repaired by
// loadOrRepairParameterFile. A missing file leaves the factory set in memory
// and writes nothing at start-up (`createMissing` false); the builder's open
// command creates it like a damaged one (`createMissing` true), in the
// project's folder only. Relative
// names are taken against `folder`.
ParameterFileState acceptParameterFile(const std::string& folder, const std::string& projectFile,
                                       base::MessageSink& sink, bool createMissing);

// `path` against `folder` when it is relative (UTF-8 both); empty stays empty.
std::string resolvePath(const std::string& folder, const std::string& path);

// A file name without its folder and extension ("C:\p\Net.cvp" and "/p/Net.cvp" give "Net").
std::string baseNameWithoutExtension(const std::string& path);

// The path with its extension replaced by `ext` (added when it has none), as
// the record's Windows-1252 bytes. Folders may be separated by "/" or "\".
std::string changeFileExt(const std::string& path, const std::string& ext);

} // namespace corvane::project
