#include "parameters/exchange/ParameterExchange.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Paths.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "model/ParameterSetChange.h"
#include "model/ProjectSetupRecord.h"
#include "model/ValueRanges.h"
#include "parameters/exchange/ParameterKeys.h"
#include "parameters/exchange/ParameterTextFormat.h"

namespace corvane::exchange {

std::string IniFileName;

ExchangeFiles projectExchangeFiles() {
    return ExchangeFiles{model::ProjectSetupRecord.ParFileName.utf8(), model::CurrentProjectRecord.ProjectFile.utf8()};
}

// ---- Errors ----

std::string ParameterTextError::conversionMessage(const std::string& text, Kind kind) {
    const char* what = kind == Kind::Real ? "floating point" : kind == Kind::Integer ? "integer" : "boolean";
    return "'" + text + "' is not a valid " + what + " value";
}

ParameterTextError::ParameterTextError(const std::string& source, int line, int field, std::string text, Kind kind)
    : std::runtime_error((source.empty() ? std::string() : source + ": ") + "line " + std::to_string(line) +
                         ", field " + std::to_string(field) + ": " + conversionMessage(text, kind)),
      m_line(line), m_field(field), m_text(std::move(text)), m_kind(kind) {}

namespace {

// ---- File steps, with the program's file-error messages ----

constexpr int kReadBeyondEnd = 100;
constexpr int kNoFileName = 102;

std::string fileErrorMessage(int code) {
    switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    default: return "I/O error " + std::to_string(code);
    }
}

std::string folderOf(const std::string& path) {
    const std::string folder = base::folderOfPath(path);
    return folder.empty() ? std::string(".") : folder;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file-error code of a failed system call on `path`.
int codeOfErrno(int err, const std::string& path) {
    switch (err) {
    case ENOENT: return isFolder(folderOf(path)) ? 2 : 3;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;
    case ENOSPC: return 101;
    case EBUSY:
    case ETXTBSY: return 32;
    default: return err;
    }
}

[[noreturn]] void raiseFileError(const std::string& path, int code) {
    throw base::FileError(path, fileErrorMessage(code));
}

// Reads an existing file whole. `label` names a file that has no name yet.
// `forWriting`: the file must also be open to writing. With `maxBytes` (not
// 0) a larger file is refused, naming its size, before it is read. Nothing
// waits on a name that is no regular file (a fifo): it is refused.
std::string readExistingFile(const std::string& path, const char* label, bool forWriting,
                             std::size_t maxBytes = 0) {
    if (path.empty()) raiseFileError(label, kNoFileName);
    const int fd = ::open(path.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) raiseFileError(path, codeOfErrno(errno, path));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISFIFO(st.st_mode)) throw base::FileError(path, "not a regular file (a fifo); it is not read");
        raiseFileError(path, 5);
    }
    if (maxBytes != 0 && static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        throw base::FileError(path, std::string("it holds ") + std::to_string(st.st_size) + " bytes, more than the " +
                                        std::to_string(maxBytes) + " bytes " + label +
                                        " may hold (an export writes about 34 KB); it was not read");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string data;
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            raiseFileError(path, codeOfErrno(err, path));
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
        if (maxBytes != 0 && data.size() > maxBytes) {
            ::close(fd);
            throw base::FileError(path, std::string("it grew beyond the ") + std::to_string(maxBytes) + " bytes " +
                                            label + " may hold while it was read");
        }
    }
    ::close(fd);
    return data;
}

// The checks before a whole file is written, that name the usual reasons.
void checkWritable(const std::string& path, const char* label) {
    if (path.empty()) raiseFileError(label, kNoFileName);
    const std::string folder = folderOf(path);
    if (!isFolder(folder)) raiseFileError(path, 3);
    if (isFolder(path)) raiseFileError(path, 5);
    if (base::fileExists(path) && ::access(path.c_str(), W_OK) != 0) raiseFileError(path, 5);
    if (::access(folder.c_str(), W_OK) != 0) raiseFileError(path, 5);
}

// Writes a whole file (atomically), after the checks.
void writeWholeFile(const std::string& path, const char* label, std::string_view bytes,
                    base::LinkAtName links = base::LinkAtName::Refuse) {
    checkWritable(path, label);
    base::writeFileAtomic(path, bytes, links);
}

// The bytes of an existing file with a record written over its start;
// whatever a longer file holds behind the record stays.
std::string recordOverStart(const std::string& path, const char* label, std::string_view record) {
    std::string bytes = readExistingFile(path, label, true);
    if (bytes.size() < record.size()) bytes.resize(record.size());
    std::memcpy(bytes.data(), record.data(), record.size());
    return bytes;
}

// Writes a record over the start of an existing file.
void writeRecordOverStart(const std::string& path, const char* label, std::string_view record) {
    writeWholeFile(path, label, recordOverStart(path, label, record));
}

template <class T>
std::string_view bytesOf(const T& rec) {
    static_assert(std::is_trivially_copyable_v<T>);
    return {reinterpret_cast<const char*>(&rec), sizeof(T)};
}

// Reads the first record of the parameter file.
std::unique_ptr<model::ParSetRecordT> readParameterFile(const std::string& path) {
    const std::string bytes = readExistingFile(path, "the parameter file", true);
    if (bytes.size() < sizeof(model::ParSetRecordT)) raiseFileError(path, kReadBeyondEnd);
    auto rec = std::make_unique<model::ParSetRecordT>();
    std::memcpy(static_cast<void*>(rec.get()), bytes.data(), sizeof(model::ParSetRecordT));
    base::RecordCheck check;
    rec->validate(check);
    if (!check.ok()) throw base::FileError(path, check.reason());
    return rec;
}

// The text file's name as the project record will hold it; refused before
// anything is written when the record cannot hold it unchanged.
base::ShortStr<255> storableIniName(const std::string& iniName) {
    base::ShortStr<255> name;
    std::string error;
    if (!model::setPath(name, iniName, error)) throw std::runtime_error(error);
    return name;
}

// Whether two names reach the same file (the same file by another path, a
// link or a second name of it included).
bool sameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        const bool same = fs::equivalent(a, b, ec);
        if (!ec) return same;
    }
    const auto reached = [](const std::string& p) {
        std::error_code e;
        const fs::path r = fs::weakly_canonical(fs::absolute(p), e);
        return e ? fs::absolute(p).lexically_normal() : r;
    };
    return reached(a) == reached(b);
}

// The checks before an exchange that writes the project's files: the text
// file is never one of them, and a project whose network structure is edited
// in memory is not written (its record counts the edited network).
void checkExchange(const ExchangeFiles& files, const std::string& iniName, bool writesText) {
    if (writesText)
        for (const std::string* own : {&files.parameterFile, files.projectFile ? &*files.projectFile : nullptr})
            if (own && !own->empty() && !iniName.empty() && sameFile(*own, iniName))
                throw base::FileError(iniName, "is one of the project's own files and is not overwritten; choose "
                                               "another name for the parameter text file");
    if (files.projectFile && !files.projectFile->empty() && model::structureEdited())
        throw base::FileError(*files.projectFile, model::kStructureEditedMessage);
}

// Remembers the text file's name in the project record and writes the record
// over the start of the project file; the record in memory changes only when
// the file was written.
void rememberIniName(const std::string& projectFile, const base::ShortStr<255>& name) {
    auto project = std::make_unique<model::ProjectSetupRecordT>(model::ProjectSetupRecord);
    project->ParTextFileName = name;
    writeRecordOverStart(projectFile, "the project file", bytesOf(*project));
    model::ProjectSetupRecord.ParTextFileName = name;
}

// ---- Writing lines ----

// A text of the record as the file holds it: UTF-8, with every control
// character written as a blank. A TAB or a line break would cut its line,
// and the reader stops at the end-of-file byte 0x1A.
std::string textField(std::string_view cp1252) {
    std::string out = base::cp1252ToUtf8(cp1252);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = ' ';
    return out;
}

// The largest number of 15 significant digits that a double holds: a value
// above it would be written rounded up to a number beyond the range of a
// double, which the reader refuses.
constexpr double kLargestWritable = 1.79769313486231e308;

double writable(double x) { return std::fabs(x) > kLargestWritable ? std::copysign(kLargestWritable, x) : x; }

// A value the file cannot carry back stops the export before anything is written.
void requireFinite(double x, std::string_view key, int field, std::string_view fieldName) {
    if (std::isfinite(x)) return;
    throw NonFiniteValueError("The parameter set holds a value that is no finite number: " + std::string(key) +
                              ", field " + std::to_string(field) + " (" + std::string(fieldName) + ") is " +
                              base::formatGeneral(x, '.') +
                              ". A parameter text file would not read it back; give it a number first.");
}

std::string parameterNumber(double x, char sep, std::string_view key, int field, std::string_view fieldName) {
    requireFinite(x, key, field, fieldName);
    return formatParameterNumber(writable(x), sep);
}

std::string settingReal(double x, std::string_view key, int field) {
    requireFinite(x, key, field, "value");
    return formatSettingReal(writable(x));
}

void appendLine(std::string& out, std::string_view key, std::initializer_list<std::string> fields) {
    out += key;
    for (const auto& f : fields) {
        out += '\t';
        out += f;
    }
    out += "\r\n";
}

std::string settingValue(const model::ParSetRecordT& r, const SettingKeyRow& row) {
    struct Writer {
        const model::ParSetRecordT& r;
        std::string_view key;
        std::string operator()(double ParSet::*m) const { return settingReal(r.*m, key, 1); }
        std::string operator()(std::uint8_t ParSet::*m) const { return std::to_string(r.*m); }
        std::string operator()(std::uint16_t ParSet::*m) const { return std::to_string(r.*m); }
        std::string operator()(std::int32_t ParSet::*m) const { return std::to_string(r.*m); }
        std::string operator()(std::uint32_t ParSet::*m) const { return std::to_string(r.*m); }
        std::string operator()(base::DelphiBool ParSet::*m) const { return (r.*m) ? "TRUE" : "FALSE"; }
        std::string operator()(base::ShortStr<10> ParSet::*m) const { return textField((r.*m).view()); }
        std::string operator()(base::ShortStr<50> ParSet::*m) const { return textField((r.*m).view()); }
        std::string operator()(DissociationSystemIndex d) const {
            const auto s = static_cast<std::size_t>(d.system);
            return settingReal(r.DissociationConsts[0][s], key, 1) + '\t' +
                   settingReal(r.DissociationConsts[1][s], key, 2) + '\t' +
                   settingReal(r.DissociationConsts[2][s], key, 3);
        }
    };
    return std::visit(Writer{r, row.key}, row.field);
}

// ---- Loading lines ----

using Kind = ParameterTextError::Kind;

class LineLoader {
public:
    LineLoader(const LineFields& fields, int line, char sep, const std::string& source)
        : m_fields(fields), m_line(line), m_sep(sep), m_source(source) {}

    double real(int field) const {
        double v = 0;
        if (!convertReal(text(field), m_sep, v)) refuse(field, Kind::Real);
        return v;
    }
    std::int64_t integer(int field, std::int64_t lo, std::int64_t hi) const {
        std::int64_t v = 0;
        if (!convertInteger(text(field), lo, hi, v)) refuse(field, Kind::Integer);
        return v;
    }
    bool boolean(int field) const {
        bool v = false;
        if (!convertBoolean(text(field), m_sep, v)) refuse(field, Kind::Boolean);
        return v;
    }
    std::string_view text(int field) const { return m_fields[static_cast<std::size_t>(field)]; }
    std::string_view key() const { return m_fields[0]; }
    int line() const { return m_line; }

    // A loaded number outside the range of its value: the value stays as
    // loaded, and the warning names the line, the field and the range.
    void warnOutside(int field, double value, const model::RangedValue& range,
                     std::vector<std::string>& warnings) const {
        if (model::withinRange(value, range.range)) return;
        warnings.push_back(where(field) + ": '" + quoted(text(field)) + "' (" +
                           std::string(key()) + ") lies outside the range the dialogs accept for " +
                           std::string(range.what) + " (" + model::rangeText(range.range) +
                           "); it is loaded as it stands");
    }
    // "<source>: line <n>, field <f>", as the refusals name a place.
    std::string where(int field) const {
        return (m_source.empty() ? std::string() : m_source + ": ") + "line " + std::to_string(m_line) +
               ", field " + std::to_string(field);
    }

    static std::string_view trimmedBlanks(std::string_view t) {
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        return t;
    }
    // A field's text as a warning quotes it: trimmed, and cut after
    // kQuotedFieldChars characters ("..." marks the cut), so that one line
    // of a file cannot make a message of megabytes.
    static std::string quoted(std::string_view t) {
        t = trimmedBlanks(t);
        if (t.size() <= kQuotedFieldChars) return std::string(t);
        std::size_t cut = kQuotedFieldChars;
        // Not inside a character of several bytes.
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
        return std::string(t.substr(0, cut)) + "...";
    }

private:
    [[noreturn]] void refuse(int field, Kind kind) const {
        throw ParameterTextError(m_source, m_line, field, std::string(text(field)), kind);
    }

    const LineFields& m_fields;
    int m_line;
    char m_sep;
    const std::string& m_source;
};

void loadParameterLine(model::ParameterEntry& e, const LineLoader& in) {
    // Numbers first: a refused one must leave the entry untouched.
    const double mean = in.real(3);
    const double stDev = in.real(4);
    const double min = in.real(5);
    const double max = in.real(6);
    e.Description.assignUtf8(in.text(1));
    e.Unit.assignUtf8(in.text(2));
    e.Mean = mean;
    e.StDev = stDev;
    e.Min = min;
    e.Max = max;
    e.Distribution.assignUtf8(in.text(7));
}

// The range of an entry's value, minimum and maximum (the standard deviation
// is a spread, not a value): a value outside it is warned of.
void checkParameterRange(const model::ParameterEntry& e, int entry, const LineLoader& in,
                         std::vector<std::string>& warnings) {
    const std::optional<model::RangedValue> range = model::parameterEntryRange(entry);
    if (!range) return;
    in.warnOutside(3, e.Mean, *range, warnings);
    in.warnOutside(5, e.Min, *range, warnings);
    in.warnOutside(6, e.Max, *range, warnings);
}

void checkSettingRange(const model::ParSetRecordT& r, const SettingField& field, const LineLoader& in,
                       std::vector<std::string>& warnings) {
    const auto* real = std::get_if<double ParSet::*>(&field);
    if (!real) return;
    if (const std::optional<model::RangedValue> range = model::settingRange(*real))
        in.warnOutside(1, r.**real, *range, warnings);
}

// What a line loaded into its target, field by field (from field 1), in a
// form that tells two values apart exactly, with the texts of the line.
struct LoadedTarget {
    int line = 0;
    std::string key;
    std::vector<std::string> values;
    std::vector<std::string> texts;
};

// (0 and -0 are one value.)
std::string exactText(double x) { return x == 0 ? std::string("0") : base::formatShortest(x); }

std::vector<std::string> loadedValues(const model::ParameterEntry& e) {
    return {std::string(e.Description.view()), std::string(e.Unit.view()), exactText(e.Mean), exactText(e.StDev),
            exactText(e.Min), exactText(e.Max), std::string(e.Distribution.view())};
}

std::vector<std::string> loadedValues(const model::ParSetRecordT& r, const SettingField& field) {
    struct Reader {
        const model::ParSetRecordT& r;
        std::vector<std::string> operator()(double ParSet::*m) const { return {exactText(r.*m)}; }
        std::vector<std::string> operator()(std::uint8_t ParSet::*m) const { return {std::to_string(r.*m)}; }
        std::vector<std::string> operator()(std::uint16_t ParSet::*m) const { return {std::to_string(r.*m)}; }
        std::vector<std::string> operator()(std::int32_t ParSet::*m) const { return {std::to_string(r.*m)}; }
        std::vector<std::string> operator()(std::uint32_t ParSet::*m) const { return {std::to_string(r.*m)}; }
        std::vector<std::string> operator()(base::DelphiBool ParSet::*m) const { return {(r.*m) ? "1" : "0"}; }
        std::vector<std::string> operator()(base::ShortStr<10> ParSet::*m) const { return {std::string((r.*m).view())}; }
        std::vector<std::string> operator()(base::ShortStr<50> ParSet::*m) const { return {std::string((r.*m).view())}; }
        std::vector<std::string> operator()(DissociationSystemIndex d) const {
            const auto s = static_cast<std::size_t>(d.system);
            return {exactText(r.DissociationConsts[0][s]), exactText(r.DissociationConsts[1][s]),
                    exactText(r.DissociationConsts[2][s])};
        }
    };
    return std::visit(Reader{r}, field);
}

// Remembers what a line loaded into a target. A target that an earlier line
// loaded with other values, from field `firstCompared` on, keeps the later
// line's values, and the warning names both lines and the fields that differ.
// (A parameter's description and unit only name it: of two lines the later
// one's stay without a word.)
void agreeWithEarlier(std::optional<LoadedTarget>& earlier, std::vector<std::string> values, const LineLoader& in,
                      int firstCompared, std::vector<std::string>& warnings) {
    if (earlier) {
        std::vector<std::size_t> differ;
        for (std::size_t k = static_cast<std::size_t>(firstCompared - 1); k < values.size() && k < earlier->values.size(); ++k)
            if (values[k] != earlier->values[k]) differ.push_back(k);
        if (!differ.empty()) {
            std::string fields, now, before;
            for (std::size_t n = 0; n < differ.size(); ++n) {
                const std::size_t k = differ[n];
                const std::string sep = n == 0 ? "" : ", ";
                fields += sep + std::to_string(k + 1);
                now += sep + "'" + LineLoader::quoted(in.text(static_cast<int>(k) + 1)) + "'";
                before += sep + "'" + LineLoader::quoted(earlier->texts[k]) + "'";
            }
            std::string place = in.where(static_cast<int>(differ.front()) + 1);
            if (differ.size() > 1) place.replace(place.rfind(", field "), std::string::npos, ", fields " + fields);
            warnings.push_back(place + ": " + LineLoader::quoted(in.key()) + " gives " + now + " where line " +
                               std::to_string(earlier->line) + " (" + LineLoader::quoted(earlier->key) + ") gave " +
                               before +
                               " for the same value; the later line's value stands");
        }
    }
    LoadedTarget t;
    t.line = in.line();
    t.key = std::string(in.key());
    t.values = std::move(values);
    for (std::size_t k = 0; k < t.values.size(); ++k) t.texts.emplace_back(in.text(static_cast<int>(k) + 1));
    earlier = std::move(t);
}

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kUInt32Max = std::numeric_limits<std::uint32_t>::max();

void loadSettingLine(model::ParSetRecordT& r, const SettingField& field, const LineLoader& in) {
    struct Loader {
        model::ParSetRecordT& r;
        const LineLoader& in;
        void operator()(double ParSet::*m) const { r.*m = in.real(1); }
        // Byte and word settings keep the low bits of a 32-bit integer.
        void operator()(std::uint8_t ParSet::*m) const {
            r.*m = static_cast<std::uint8_t>(in.integer(1, kInt32Min, kInt32Max) & 0xFF);
        }
        void operator()(std::uint16_t ParSet::*m) const {
            r.*m = static_cast<std::uint16_t>(in.integer(1, kInt32Min, kInt32Max) & 0xFFFF);
        }
        void operator()(std::int32_t ParSet::*m) const {
            r.*m = static_cast<std::int32_t>(in.integer(1, kInt32Min, kInt32Max));
        }
        // Read as unsigned, so every value the export writes comes back.
        void operator()(std::uint32_t ParSet::*m) const {
            r.*m = static_cast<std::uint32_t>(in.integer(1, 0, kUInt32Max));
        }
        void operator()(base::DelphiBool ParSet::*m) const { r.*m = in.boolean(1); }
        void operator()(base::ShortStr<10> ParSet::*m) const { (r.*m).assignUtf8(in.text(1)); }
        void operator()(base::ShortStr<50> ParSet::*m) const { (r.*m).assignUtf8(in.text(1)); }
        void operator()(DissociationSystemIndex d) const {
            const double first = in.real(1);
            const double second = in.real(2);
            const double third = in.real(3);
            const auto s = static_cast<std::size_t>(d.system);
            r.DissociationConsts[0][s] = first;
            r.DissociationConsts[1][s] = second;
            r.DissociationConsts[2][s] = third;
        }
    };
    std::visit(Loader{r, in}, field);
}

} // namespace

// ---- The text file ----

std::string writeParameterText(const model::ParSetRecordT& parSet, char sep) {
    std::string out;
    out.reserve(120000);
    for (const auto& row : kParameterKeyRows) {
        const auto& e = parSet.Entries[static_cast<std::size_t>(row.entry)];
        appendLine(out, row.key,
                   {textField(e.Description.view()), textField(e.Unit.view()),
                    parameterNumber(e.Mean, sep, row.key, 3, "value"),
                    parameterNumber(e.StDev, sep, row.key, 4, "standard deviation"),
                    parameterNumber(e.Min, sep, row.key, 5, "minimum"),
                    parameterNumber(e.Max, sep, row.key, 6, "maximum"), textField(e.Distribution.view())});
    }
    for (const auto& row : kSettingKeyRows) appendLine(out, row.key, {settingValue(parSet, row)});
    return out;
}

std::vector<std::string> readParameterText(std::string_view fileBytes, model::ParSetRecordT& parSet, char sep,
                                           const std::string& source) {
    std::vector<std::string> warnings;
    auto work = std::make_unique<model::ParSetRecordT>(parSet);
    std::vector<int> seen(recognisedKeyCount(), 0);
    // What each target got, by entry and by the setting's place in the record
    // (two keys may carry one setting).
    std::vector<std::optional<LoadedTarget>> entriesLoaded(work->Entries.size());
    std::map<std::size_t, std::optional<LoadedTarget>> settingsLoaded;
    const std::vector<std::string> lines = splitParameterLines(fileBytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineFields fields = splitFields(lines[i]);
        const KeyTargets* key = findKey(fields[0]);
        if (!key) continue;
        // The n-th line of a key that stands on several rows loads the n-th row's target.
        const int nth = seen[static_cast<std::size_t>(key->keyId)]++;
        const int target = key->targets[static_cast<std::size_t>(nth % key->count)];
        const LineLoader in(fields, static_cast<int>(i) + 1, sep, source);
        if (key->isSetting) {
            const SettingKeyRow& row = kSettingKeyRows[static_cast<std::size_t>(target)];
            loadSettingLine(*work, row.field, in);
            checkSettingRange(*work, row.field, in, warnings);
            agreeWithEarlier(settingsLoaded[row.offset], loadedValues(*work, row.field), in, 1, warnings);
        } else {
            auto& entry = work->Entries[static_cast<std::size_t>(target)];
            loadParameterLine(entry, in);
            checkParameterRange(entry, target, in, warnings);
            agreeWithEarlier(entriesLoaded[static_cast<std::size_t>(target)], loadedValues(entry), in, 3, warnings);
        }
    }
    parSet = *work;
    return warnings;
}

std::string importWarningsMessage(const std::string& file, const std::vector<std::string>& warnings) {
    if (warnings.empty()) return {};
    std::string text = "The parameter text file " + file + " was loaded. Check these lines:";
    const std::size_t shown = std::min(warnings.size(), kListedImportWarnings);
    for (std::size_t k = 0; k < shown; ++k) text += "\n" + warnings[k];
    if (warnings.size() > shown)
        text += "\n... and " + std::to_string(warnings.size() - shown) + " more warning" +
                (warnings.size() - shown == 1 ? "" : "s") + " (the first " + std::to_string(shown) + " are shown)";
    return text;
}

bool upgradeEntry66(model::ParSetRecordT& parSet) {
    auto& e = parSet.Entries[66];
    if (e.Unit.view().find("gH2S") == std::string_view::npos) return false;
    e.Mean = 0.5;
    e.StDev = 0.1;
    e.Min = 0.1;
    e.Max = 0.7;
    e.Description.assign("Yield constant for growth on SA+SF and sulfate when forming H2S");
    e.Unit.assign("(gCOD/gCOD)");
    e.Decimals = 3;
    return true;
}

// ---- Export and import ----

void ExportParametersToIni(const ExchangeFiles& files) {
    const std::string iniName = IniFileName;
    checkExchange(files, iniName, true);
    std::optional<base::ShortStr<255>> rememberedName;
    if (files.projectFile) rememberedName = storableIniName(iniName);

    // The file shows the parameter set as last saved, and memory holds it again.
    const auto saved = readParameterFile(files.parameterFile);
    model::ParSetRecord = *saved;

    // A project file that cannot be written stops the export before the text file exists.
    if (files.projectFile) readExistingFile(*files.projectFile, "the project file", true);
    writeWholeFile(iniName, "the parameter text file",
                   writeParameterText(model::ParSetRecord, base::decimalSeparator()), base::LinkAtName::Follow);

    if (files.projectFile) rememberIniName(*files.projectFile, *rememberedName);
}

std::vector<std::string> ImportParametersFromIni(const ExchangeFiles& files) {
    const std::string iniName = IniFileName;
    checkExchange(files, iniName, false);
    std::optional<base::ShortStr<255>> rememberedName;
    if (files.projectFile) rememberedName = storableIniName(iniName);

    const std::string bytes = readExistingFile(iniName, "the parameter text file", false, kMaxParameterTextBytes);
    auto loaded = std::make_unique<model::ParSetRecordT>(model::ParSetRecord);
    std::vector<std::string> warnings = readParameterText(bytes, *loaded, base::decimalSeparator(), iniName);
    upgradeEntry66(*loaded);

    // Both files must be there to be written before either is: a failure then
    // leaves the parameter set, the parameter file and the project file as they were.
    std::vector<std::pair<std::string, std::string>> writes;
    std::vector<const char*> labels{"the parameter file"};
    writes.emplace_back(files.parameterFile, recordOverStart(files.parameterFile, labels[0], bytesOf(*loaded)));
    if (files.projectFile) {
        auto project = std::make_unique<model::ProjectSetupRecordT>(model::ProjectSetupRecord);
        project->ParTextFileName = *rememberedName;
        labels.push_back("the project file");
        writes.emplace_back(*files.projectFile, recordOverStart(*files.projectFile, labels[1], bytesOf(*project)));
    }
    // Memory keeps the loaded set only once the files hold it.
    model::ParameterSetChange change;
    model::ParSetRecord = *loaded;
    change.store([&] {
        for (std::size_t i = 0; i < writes.size(); ++i) checkWritable(writes[i].first, labels[i]);
        if (files.writeTogether && writes.size() > 1) {
            files.writeTogether(writes);
        } else {
            for (const auto& w : writes) base::writeFileAtomic(w.first, w.second);
        }
    });
    if (files.projectFile) model::ProjectSetupRecord.ParTextFileName = *rememberedName;
    return warnings;
}

} // namespace corvane::exchange
