#pragma once
// Export and import of the whole parameter set as a parameter text file: one
// "ini=" line per parameter entry and per setting of ParSetRecord.
//
// The import is all or nothing: the file is read into a copy of the parameter
// set, and only a file that loads completely replaces ParSetRecord and is saved
// to the parameter file. A field that its conversion refuses names its line
// and field, and leaves the parameter set and every file as they were.
// Whatever the export writes, the import reads back to the same values.
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/ParSetRecord.h"

namespace corvane::exchange {

// The full name (UTF-8) of the parameter text file for the export or import
// about to run. The callers set it; the export and the import read it.
extern std::string IniFileName;

// The files an export or import works on besides the text file.
struct ExchangeFiles {
    // The project's parameter file (".par"); empty when no project has named one.
    std::string parameterFile;
    // The project file (".cvp") that remembers the text file's name; empty when
    // no project is open. Without a value the exchange remembers nothing (used
    // when a parameter file is exchanged on its own).
    std::optional<std::string> projectFile;
    // Writes whole files (name, bytes) together: after a failure or a crash
    // either all of them or none are new. The import writes the parameter
    // file and the project file through it; without it each is written on
    // its own, one after the other.
    std::function<void(const std::vector<std::pair<std::string, std::string>>&)> writeTogether = nullptr;
};

// The files of the open project: the parameter file named in ProjectSetupRecord
// and the project file of CurrentProjectRecord.
ExchangeFiles projectExchangeFiles();

// A field of the text file that its conversion refused: no number (a real,
// an integer, a Boolean), a number beyond the range of a double, an infinity
// or a NaN. Nothing else refuses a file.
class ParameterTextError : public std::runtime_error {
public:
    enum class Kind { Real, Integer, Boolean };
    ParameterTextError(const std::string& source, int line, int field, std::string text, Kind kind);
    int line() const { return m_line; }   // from 1
    int field() const { return m_field; } // from 0 (the key)
    const std::string& text() const { return m_text; }
    Kind kind() const { return m_kind; }

    // The conversion's own message: "'x' is not a valid floating point value".
    static std::string conversionMessage(const std::string& text, Kind kind);

private:
    int m_line;
    int m_field;
    std::string m_text;
    Kind m_kind;
};

// The largest parameter text file the import reads: 4 MiB (an export writes
// about 34 KB). A larger file is refused, naming its size, before it is read.
inline constexpr std::size_t kMaxParameterTextBytes = std::size_t{4} << 20;
// A warning quotes at most this many characters of a field's text.
inline constexpr std::size_t kQuotedFieldChars = 80;
// The import's message lists at most this many warnings and says how many more there are.
inline constexpr std::size_t kListedImportWarnings = 30;

// The whole text file of a parameter set: 297 parameter lines, then 75 settings
// lines, UTF-8 with CR LF line ends. The numbers of the parameter lines use the
// decimal separator `sep`; the real settings always use ".".
//
// What is written reads back: a text (description, unit, distribution, text
// setting) is written with every control character (bytes 0x00-0x1F and 0x7F:
// TAB and the line breaks, which would cut its line, and the end-of-file byte
// 0x1A, at which the reader stops, among them) replaced by a blank; a number
// whose 15-digit form would lie beyond the range of a double is written as the
// largest 15-digit number of its sign. A parameter set that holds an infinity
// or a NaN is not written: NonFiniteValueError names the first such value.
// Every other number is written as it is, also one outside the range the
// dialogs accept for its value; the import reads it back (with a warning).
std::string writeParameterText(const model::ParSetRecordT& parSet, char sep);

// The refusal of the export of a parameter set holding a value that is no
// finite number, which the import would refuse.
class NonFiniteValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads a text file's lines into `parSet`. Lines whose key no row has are
// skipped; a target that no line names keeps its value. A key that stands on
// two rows loads, at its n-th line, the n-th of its entries (counting round).
// Of two lines that load one target (aliases of one key, a key repeated) the
// later one's values stand. On a field its conversion refuses it throws
// ParameterTextError and `parSet` is left exactly as it was. `source` names
// the file in the messages.
//
// Returns the warnings of the file, one line each ("<source>: line <n>, field
// <f>: ..."), for the caller to show: a value outside the range the dialogs
// accept for it (model/ValueRanges.h), which is loaded as it stands, and a
// line that gives a target other values than an earlier line gave it (naming
// both lines; the later line's values stand).
std::vector<std::string> readParameterText(std::string_view fileBytes, model::ParSetRecordT& parSet, char sep,
                                           const std::string& source = {});

// The warnings of an import of the text file `file` as one message: that
// the file was loaded, then the first kListedImportWarnings warnings, one a
// line, and how many more there are. Empty without warnings.
std::string importWarningsMessage(const std::string& file, const std::vector<std::string>& warnings);

// Replaces the old form of the sulfate-reducer yield (entry 66, whose unit
// holds "gH2S") with the current one; its distribution is kept. True when it did.
bool upgradeEntry66(model::ParSetRecordT& parSet);

// Reloads ParSetRecord from the parameter file, writes it as the text file
// IniFileName and remembers that name in the project record and project file.
// A file step that fails raises FileError with the file's name and the reason.
// Refused (FileError, nothing written) when IniFileName names the parameter
// file or the project file, and when a project file is to be written while
// the network's structure is edited in memory (model::structureEdited).
void ExportParametersToIni(const ExchangeFiles& files = projectExchangeFiles());

// Loads the text file IniFileName into ParSetRecord, upgrades entry 66, saves
// the parameter file and remembers the text file's name in the project record
// and project file. A refused field raises ParameterTextError, a file step
// FileError; either way ParSetRecord and the parameter file stay as they were.
// Refused as the export is while the network's structure is edited. Returns
// the warnings of readParameterText, for the caller to show.
std::vector<std::string> ImportParametersFromIni(const ExchangeFiles& files = projectExchangeFiles());

} // namespace corvane::exchange
