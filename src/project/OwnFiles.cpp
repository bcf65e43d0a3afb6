#include "project/OwnFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Paths.h"
#include "engine/hydraulics/HydraulicsCache.h"
#include "model/RecordFields.h"
#include "project/OwnFileNames.h"
#include "project/ProjectFiles.h"
#include "project/StartupRestore.h"

namespace corvane::project {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool identityOf(const std::string& path, std::pair<unsigned long long, unsigned long long>& id) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    id = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    return true;
}

// The name of the file a kept or backed-up copy stands for: the name after
// ".cvold-<process>-<n>[.<k>]-" or ".cvkeep-<process>-<n>-"; empty for any
// other name.
std::string keptFor(std::string_view name) {
    for (const std::string_view prefix : {kBackupPrefix, kSnapshotPrefix}) {
        if (!startsWith(name, prefix)) continue;
        std::string_view rest = name.substr(prefix.size());
        // The process number, then the copy's number (a backup's may carry ".<k>").
        for (int part = 0; part < 2; ++part) {
            std::size_t i = 0;
            while (i < rest.size() && ((rest[i] >= '0' && rest[i] <= '9') || (part == 1 && rest[i] == '.'))) ++i;
            if (i == 0 || i >= rest.size() || rest[i] != '-') return {};
            rest.remove_prefix(i + 1);
        }
        return std::string(rest);
    }
    return {};
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool isCacheField(const NamingRuleField& f) {
    return f.member == &model::ProjectSetupRecordT::WaterHydFile || f.member == &model::ProjectSetupRecordT::GasHydFile;
}

// The name S that `file` (without folder) carries as the naming rule's name
// `ruled` (without folder) for the project name `stem`, or empty: `ruled`
// with `stem` in front of its rest, and S in the place of `stem`.
std::string nameCarried(const std::string& file, const std::string& ruled, const std::string& stem) {
    if (!startsWith(ruled, stem)) return {};
    const std::string rest = ruled.substr(stem.size());
    if (file.size() <= rest.size() || !endsWith(file, rest)) return {};
    return file.substr(0, file.size() - rest.size());
}

// The converted files and the cache `r` names under a name S its project
// file had when they were made (a project file renamed, once or more,
// received without its texts, or made through a link of another name),
// each with its S: each is the name the naming rule gives its field for a
// project file "S.cvp", and lies beside the project file, where the rule
// puts it (beside the field's text file), or beside a link "S.cvp" to the
// project file. Every name of the record that the rule does not give for the
// project file as it is named now must be such a name; else none is taken.
// A cache of another name than the project's present and earlier names
// (earlierProjectNames) is a calculation the user loaded, and none of them.
// Whether another project claims them is the caller's to ask.
std::vector<std::pair<std::string, std::string>> namesOfAnEarlierProjectName(const model::ProjectSetupRecordT& r,
                                                                             const std::string& project) {
    const std::string stem = baseNameWithoutExtension(project);
    const std::string folder = base::folderOfPath(project);
    std::vector<std::string> names;
    bool namesKnown = false;
    std::vector<std::pair<std::string, std::string>> out;
    for (const NamingRuleField& f : namingRuleFields(r, project)) {
        const base::ShortStr<255>& field = r.*f.member;
        if (field.empty()) continue;
        const std::string name = field.utf8();
        if (std::any_of(f.names.begin(), f.names.end(),
                        [&](const std::string& n) { return n == name || sameFile(n, name); }))
            continue;
        const std::string file = base::fileNameOfPath(name);
        if (isCacheField(f)) {
            if (!namesKnown) {
                names = earlierProjectNames(r, project);
                namesKnown = true;
            }
            const std::string x = cacheProjectName(file);
            if (x.empty() || std::find(names.begin(), names.end(), x) == names.end()) continue;
        }
        const std::string at = base::folderOfPath(name);
        std::string s;
        for (const std::string& n : f.names) {
            const std::string candidate = nameCarried(file, base::fileNameOfPath(n), stem);
            if (candidate.empty()) continue;
            if (base::sameFolder(at, folder) || base::sameFolder(at, base::folderOfPath(n)) ||
                sameFile(base::joinPath(at, candidate + ".cvp"), project)) {
                s = candidate;
                break;
            }
        }
        if (s.empty()) return {};
        out.emplace_back(name, s);
    }
    return out;
}

} // namespace

std::string realProjectPath(const std::string& projectFile) {
    if (projectFile.empty()) return projectFile;
    return base::followedPath(projectFile);
}

std::vector<std::string> earlierProjectNames(const model::ProjectSetupRecordT& r, const std::string& projectFile) {
    const std::string stem = baseNameWithoutExtension(projectFile);
    std::vector<std::string> names{stem};
    const auto add = [&](const std::string& s) {
        if (!s.empty() && std::find(names.begin(), names.end(), s) == names.end()) names.push_back(s);
    };
    for (const NamingRuleField& f : namingRuleFields(r, projectFile)) {
        const base::ShortStr<255>& field = r.*f.member;
        if (isCacheField(f) || field.empty()) continue;
        const std::string file = base::fileNameOfPath(field.utf8());
        for (const std::string& n : f.names) add(nameCarried(file, base::fileNameOfPath(n), stem));
    }
    const std::string par = base::fileNameOfPath(r.ParFileName.utf8());
    if (par.size() > 4 && endsWith(par, ".par")) add(par.substr(0, par.size() - 4));
    const std::string gasFlow = base::fileNameOfPath(r.GasFlowRecordFile.utf8());
    const std::string gasFlowRest = "_" + std::string(kGasFlowName);
    if (gasFlow.size() > gasFlowRest.size() && endsWith(gasFlow, gasFlowRest))
        add(gasFlow.substr(0, gasFlow.size() - gasFlowRest.size()));
    return names;
}

std::string projectPathToKeep(const std::string& projectFile) {
    const std::string real = realProjectPath(projectFile);
    base::ShortStr<255> probe;
    std::string error;
    if (projectFile.empty() || model::setPath(probe, real, error)) return real;
    const std::string given = std::filesystem::path(projectFile).lexically_normal().string();
    return model::setPath(probe, given, error) ? given : real;
}

std::string projectPathToKeep(const std::string& projectFile, const model::ProjectSetupRecordT& record) {
    const std::string kept = projectPathToKeep(projectFile);
    const std::string real = realProjectPath(projectFile);
    if (kept == real) return kept;
    const std::string realFolder = base::folderOfPath(real);
    std::vector<std::string> named;
    for (const base::ShortStr<255>* f : {&record.ParFileName, &record.NetworkFileName, &record.FlowFileName})
        if (!f->empty()) named.push_back(f->utf8());
    for (const std::string& n : convertedFileNames(record)) named.push_back(n);
    for (const std::string& n : named) {
        const std::string folder = base::folderOfPath(n);
        if (folder.empty() || !std::filesystem::path(n).is_absolute() || !base::sameFolder(folder, realFolder))
            continue;
        const std::string candidate = base::joinPath(folder, base::fileNameOfPath(real));
        base::ShortStr<255> probe;
        std::string error;
        if (model::setPath(probe, candidate, error) && sameFile(candidate, real)) return candidate;
    }
    return kept;
}

bool sameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    if (a == b || base::followedPath(a) == base::followedPath(b)) return true;
    std::pair<unsigned long long, unsigned long long> ia, ib;
    return identityOf(a, ia) && identityOf(b, ib) && ia == ib;
}

namespace {

// The key of a file's own name: its folder as the file system reaches it
// (links on the way followed) and its last name as it is, never what a link
// there leads to; the folder's device and inode key it too (a folder reached
// by another way, a bind mount).
std::string nameKey(const std::string& path) {
    const std::string name = base::fileNameOfPath(path);
    if (name.empty() || name == "." || name == "..") return base::followedPath(path);
    const std::string folder = base::folderOfPath(path);
    return base::joinPath(base::followedPath(folder.empty() ? "." : folder), name);
}

bool folderKey(const std::string& path, OwnFiles::FolderKey& key) {
    const std::string folder = base::folderOfPath(path);
    std::pair<unsigned long long, unsigned long long> id;
    if (!identityOf(folder.empty() ? "." : folder, id)) return false;
    key = {id.first, id.second, base::fileNameOfPath(path)};
    return true;
}

} // namespace

void OwnFiles::Keys::add(const std::string& path) {
    if (path.empty()) return;
    names.insert(nameKey(path));
    FolderKey key;
    if (folderKey(path, key)) ids.insert(std::move(key));
}

bool OwnFiles::Keys::has(const std::string& path) const {
    if (path.empty()) return false;
    if (names.count(nameKey(path))) return true;
    FolderKey key;
    return !ids.empty() && folderKey(path, key) && ids.count(key) > 0;
}

namespace {

// The names of the files that the record `r` of a project file names and
// that it claims.
std::vector<std::string> namedIn(const model::ProjectSetupRecordT& r) {
    std::vector<std::string> names = convertedFileNames(r);
    for (const base::ShortStr<255>* f : {&r.ParFileName, &r.AutoCalFile, &r.DoseCalFile})
        if (!f->empty()) names.push_back(f->utf8());
    return names;
}

// The last name of `path` (base::fileNameOfPath), as a view into it.
std::string_view lastNameOf(std::string_view path) {
    const std::size_t sep = path.find_last_of("/\\");
    return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

// Whether a last name is none of a file's own: nameKey takes such a name
// whole, with its links followed.
bool keyedWhole(std::string_view name) { return name.empty() || name == "." || name == ".."; }

// What every last name the naming rule gives for the project file
// `projectFile` begins with: the project's name, or for the parameter file
// of its name its last name without its extension.
std::vector<std::string> namePrefixes(const std::string& projectFile) {
    std::vector<std::string> prefixes{baseNameWithoutExtension(projectFile)};
    const std::string last(lastNameOf(base::withExtension(projectFile, "")));
    if (last != prefixes.front()) prefixes.push_back(last);
    return prefixes;
}

// The files a project file `projectFile` with the record `r` claims: those
// its record names and those its naming rule gives, keyed by nameKey.
std::vector<std::string> claimedBy(const std::string& projectFile, const model::ProjectSetupRecordT& r) {
    std::vector<std::string> names = namedIn(r);
    for (const NamingRuleField& f : namingRuleFields(r, projectFile))
        names.insert(names.end(), f.names.begin(), f.names.end());
    const std::string water = hydraulicsCacheFileName(projectFile, kWaterHydraulicsSuffix);
    for (const std::string& n : {base::withExtension(projectFile, ".par"), gasFlowFileName(projectFile), water,
                                 engine::hydraulicsFingerprintPath(water),
                                 hydraulicsCacheFileName(projectFile, kGasHydraulicsSuffix)})
        names.push_back(n);
    // nameKey, each folder followed once: most names share two folders.
    std::map<std::string, std::string> followed;
    for (std::string& n : names) {
        const std::string name = base::fileNameOfPath(n);
        if (keyedWhole(name)) {
            n = nameKey(n);
            continue;
        }
        std::string folder = base::folderOfPath(n);
        if (folder.empty()) folder = ".";
        auto it = followed.find(folder);
        if (it == followed.end()) it = followed.emplace(folder, base::followedPath(folder)).first;
        n = base::joinPath(it->second, name);
    }
    return names;
}

// The extensions of the files the naming rule gives a project beside its
// project file and beside its text files ("<name>_<text file>.<extension>").
constexpr std::string_view kRuleExtensions[] = {"net", "nof", "nov", "ord", "prb", "flw", "pvf", "dos",
                                                "nsh", "ssh", "pma", "cal", "pn1", "pn2", "pf1", "pf2",
                                                "pls", "plv", "aca", "adc", "pix", "wHy", "gHy", "fingerprint"};

// Whether a project file named `stem` that cannot be read as one claims the
// file `name`: the names its naming rule gives whatever its record would
// hold (beside its text files, wherever they lie), "<stem>.par" and
// "<stem>_<…>.<an extension of the rule>". (A file "p_links.cvp" claims no
// "p_links.net".)
bool claimedByItsName(std::string_view name, const std::string& stem) {
    if (name.size() == stem.size() + 4 && startsWith(name, stem) && endsWith(name, ".par")) return true;
    if (name.size() <= stem.size() + 1 || !startsWith(name, stem) || name[stem.size()] != '_') return false;
    const std::string_view rest = name.substr(stem.size() + 1);
    const std::size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view ext = rest.substr(dot + 1);
    return std::find(std::begin(kRuleExtensions), std::end(kRuleExtensions), ext) != std::end(kRuleExtensions);
}

// A project file as one look at it finds it: what a second look compares to
// know that it holds what the first one read.
struct FileLook {
    unsigned long long dev = 0, ino = 0;
    long long size = 0, modified = 0, modifiedNs = 0, changed = 0, changedNs = 0;
    bool operator==(const FileLook&) const = default;
};

FileLook lookOf(const struct stat& st) {
    return {static_cast<unsigned long long>(st.st_dev),
            static_cast<unsigned long long>(st.st_ino),
            static_cast<long long>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec),
            static_cast<long long>(st.st_mtim.tv_nsec),
            static_cast<long long>(st.st_ctim.tv_sec),
            static_cast<long long>(st.st_ctim.tv_nsec)};
}

// The bytes of the project file `path` into `bytes`: false when it cannot
// be read or holds another number of bytes now (it is then none).
using ProjectFileBytes = std::array<char, sizeof(model::ProjectSetupRecordT) + 1>;
bool readBytes(const std::string& path, ProjectFileBytes& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    // One byte more than a record: a file that grew is seen to have.
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
        // A regular file gives fewer bytes than asked only at its end.
        if (done == sizeof(model::ProjectSetupRecordT)) break;
    }
    ::close(fd);
    return ok && done == sizeof(model::ProjectSetupRecordT);
}

// A record as its fields hold it (most of a record is room its names leave
// unused): field by field in the order of the record's field table, a name
// by its length and characters, any other field whole; unpackRecord gives
// the record back (the room after a name, and the gaps, zeros).
std::string packRecord(const model::ProjectSetupRecordT& record) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    const auto widthOf = [bytes](const model::FieldInfo& f) {
        return f.type == model::FieldType::String && f.count == 1
                   ? 1 + std::min<std::size_t>(bytes[f.offset], f.capacity)
                   : f.width();
    };
    const std::span<const model::FieldInfo> fields = model::fieldsOf<model::ProjectSetupRecordT>();
    std::size_t size = 0;
    for (const model::FieldInfo& f : fields) size += widthOf(f);
    std::string out(size, '\0');
    std::size_t at = 0;
    for (const model::FieldInfo& f : fields) {
        const std::size_t width = widthOf(f);
        std::memcpy(out.data() + at, bytes + f.offset, width);
        at += width;
    }
    return out;
}

model::ProjectSetupRecordT unpackRecord(const std::string& packed) {
    model::ProjectSetupRecordT record{};
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    std::size_t at = 0;
    for (const model::FieldInfo& f : model::fieldsOf<model::ProjectSetupRecordT>()) {
        const std::size_t width = f.type == model::FieldType::String && f.count == 1
                                      ? 1 + std::min<std::size_t>(static_cast<unsigned char>(packed[at]), f.capacity)
                                      : f.width();
        std::memcpy(bytes + f.offset, packed.data() + at, width);
        at += width;
    }
    return record;
}

} // namespace

// A project file as the process read it, for as long as it holds what was
// read (its identity, size and times the same): its record, the last names
// of the files it may claim, and what it claims, worked out when first
// asked about a file of one of those last names.
struct OtherProjectFiles::Read {
    FileLook look;
    bool readable = false; // a record was read whole and valid
    std::string path;      // the name it was read under
    std::string real;      // that name with every link followed (when it is a link)
    std::string record;    // its record, packed (packRecord)
    // What the last names of the files it may claim are: those of the files
    // its record names (namedIn; sorted hashes: a hash met by chance costs
    // the judgment of the whole, never an answer), and the names its naming
    // rule gives, under its name and the name it leads to, begin with one
    // of `prefixes` (namePrefixes). The gate adopts a record's names for
    // their place keeping their last names, but for the hydraulics cache,
    // which becomes the naming rule's.
    std::vector<std::size_t> namedLastNames;
    std::vector<std::string> prefixes;
    bool anyLastName = false; // a name it claims that nameKey takes whole
    // What it claims, by nameKey (sorted, each once): worked out once.
    std::once_flag judged;
    bool claimsRead = false; // false: it claims by its name alone
    std::vector<std::string> claims;
};

namespace {

using ProjectFileRead = OtherProjectFiles::Read;

// What the project files a process has looked at claim, each read once for
// as long as it holds what was read: a command that asks of a folder of a
// thousand project files again and again reads each of them once. Shared by
// the threads of the process.
struct ClaimsRead {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<ProjectFileRead>> byFile; // by the file's followed folder and its name
};
ClaimsRead g_claimsRead;

// The project file `path` (found under that name, `key` its followed folder
// and name, `isLink` when that name is a symbolic link) as `found` finds it,
// read when it changed since the process last read it. A file that is not a
// regular file of one record's size is not read: it cannot be a project
// file, and claims by its name (a stray gigabyte named "p.cvp" costs a look).
// Nothing but its bytes is read: its claims are worked out when asked.
std::shared_ptr<ProjectFileRead> projectFileRead(const std::string& path, const std::string& key, bool isLink,
                                                 const struct stat* found) {
    auto out = std::make_shared<ProjectFileRead>();
    out->path = path;
    if (!found) return out;
    out->look = lookOf(*found);
    if (!S_ISREG(found->st_mode) || found->st_size != static_cast<off_t>(sizeof(model::ProjectSetupRecordT)))
        return out;
    {
        const std::lock_guard<std::mutex> lock(g_claimsRead.mutex);
        const auto it = g_claimsRead.byFile.find(key);
        if (it != g_claimsRead.byFile.end() && it->second->look == out->look) return it->second;
    }
    try {
        ProjectFileBytes bytes;
        if (!readBytes(path, bytes)) throw base::FileError(path, "it cannot be read whole");
        const model::ProjectSetupRecordT record =
            projectRecordFromBytes(path, std::string_view(bytes.data(), sizeof(model::ProjectSetupRecordT)));
        for (const std::string& n : namedIn(record)) {
            const std::string_view last = lastNameOf(n);
            if (keyedWhole(last))
                out->anyLastName = true;
            else
                out->namedLastNames.push_back(std::hash<std::string_view>{}(last));
        }
        std::sort(out->namedLastNames.begin(), out->namedLastNames.end());
        out->prefixes = namePrefixes(path);
        if (isLink) {
            out->real = realProjectPath(path);
            for (std::string& prefix : namePrefixes(out->real))
                if (std::find(out->prefixes.begin(), out->prefixes.end(), prefix) == out->prefixes.end())
                    out->prefixes.push_back(std::move(prefix));
        }
        out->record = packRecord(record);
        out->readable = true;
    } catch (const std::exception&) {
        out->readable = false;
        out->namedLastNames.clear();
    }
    const std::lock_guard<std::mutex> lock(g_claimsRead.mutex);
    g_claimsRead.byFile[key] = out;
    return out;
}

// What the project file read as `read` claims, worked out once: its record
// as the gate reads a record (a copied folder's record names the files of
// the folder it came from, which are not its own), under its real name and
// the name it is found under (a link of another name). False when that
// fails: it then claims by its name alone.
bool judgedClaims(ProjectFileRead& read) {
    std::call_once(read.judged, [&read] {
        try {
            const std::string real = read.real.empty() ? realProjectPath(read.path) : read.real;
            const model::ProjectSetupRecordT record = unpackRecord(read.record);
            model::ProjectSetupRecordT adopted = record;
            adoptFilesBesideProject(adopted, real, true, false);
            std::vector<std::string> claims = claimedBy(real, adopted);
            if (real != read.path) {
                adopted = record;
                adoptFilesBesideProject(adopted, read.path, true, false);
                const std::vector<std::string> more = claimedBy(read.path, adopted);
                claims.insert(claims.end(), more.begin(), more.end());
            }
            std::sort(claims.begin(), claims.end());
            claims.erase(std::unique(claims.begin(), claims.end()), claims.end());
            read.claims = std::move(claims);
            read.claimsRead = true;
        } catch (const std::exception&) {
            read.claims.clear();
            read.claimsRead = false;
        }
    });
    return read.claimsRead;
}

} // namespace

OtherProjectFiles::OtherProjectFiles(std::string projectFile)
    : m_project(std::move(projectFile)), m_followedProject(m_project.empty() ? std::string() : base::followedPath(m_project)) {}

bool OtherProjectFiles::isTheProject(const std::string& path, bool isLink, const std::optional<Identity>& found,
                                     const std::optional<Identity>& project) const {
    if (m_project.empty()) return false;
    // Its name with every link followed is the project's (a name that is no
    // link keeps its last name: it is followed only when that is the
    // project's).
    if ((isLink || base::fileNameOfPath(path) == base::fileNameOfPath(m_followedProject)) &&
        base::followedPath(path) == m_followedProject)
        return true;
    // A second name of the project file beside it is the project; one in
    // another folder (a backup made by linking) is another project file.
    return found && project && *found == *project &&
           base::sameFolder(base::folderOfPath(path), base::folderOfPath(m_project));
}

const std::vector<OtherProjectFiles::Other>& OtherProjectFiles::in(const std::string& folder) {
    const std::string at = folder.empty() ? std::string(".") : folder;
    const std::string key = base::followedPath(at);
    for (const auto& [f, others] : m_folders)
        if (f == key) return others;
    std::vector<Other> others;
    // The project file as it is now, for its second names.
    std::optional<Identity> project;
    if (!m_project.empty()) {
        Identity id;
        if (identityOf(m_project, id)) project = id;
    }
    if (DIR* listing = ::opendir(key.c_str())) {
        std::size_t seen = 0;
        for (const struct dirent* e = ::readdir(listing); e && seen < 100000; e = ::readdir(listing), ++seen) {
            const std::string name = e->d_name;
            // The program's own files beside a project ("." first) are none.
            if (name.size() < 5 || name[0] == '.' || !endsWith(name, ".cvp")) continue;
            const std::string path = base::joinPath(at, name);
            bool isLink = e->d_type == DT_LNK;
            struct stat st {};
            if (e->d_type == DT_UNKNOWN) isLink = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
            const bool there = ::stat(path.c_str(), &st) == 0;
            std::optional<Identity> found;
            if (there) found = Identity{static_cast<unsigned long long>(st.st_dev), st.st_ino};
            if (isTheProject(path, isLink, found, project)) continue;
            Other o;
            o.file = path;
            o.stem = baseNameWithoutExtension(name);
            o.read = projectFileRead(path, base::joinPath(key, name), isLink, there ? &st : nullptr);
            others.push_back(std::move(o));
        }
        ::closedir(listing);
    }
    // In a fixed order, whatever order the folder lists them in.
    std::sort(others.begin(), others.end(), [](const Other& a, const Other& b) { return a.file < b.file; });
    m_folders.emplace_back(key, std::move(others));
    return m_folders.back().second;
}

std::string OtherProjectFiles::claimantOf(const std::string& file, const std::vector<std::string>& folders) {
    std::vector<std::string> found = claimantsOf(file, folders, true);
    return found.empty() ? std::string() : std::move(found.front());
}

std::vector<std::string> OtherProjectFiles::claimantsOf(const std::string& file,
                                                        const std::vector<std::string>& folders) {
    return claimantsOf(file, folders, false);
}

std::vector<std::string> OtherProjectFiles::claimantsOf(const std::string& file, const std::vector<std::string>& folders,
                                                        bool first) {
    const std::string name = base::fileNameOfPath(file);
    // A name is compared by its last name first: only a project file that
    // may claim that last name is judged whole.
    const bool byLastName = !keyedWhole(name);
    const std::size_t nameHash = std::hash<std::string_view>{}(name);
    std::optional<std::string> key;
    std::vector<std::string> looked, found;
    for (const std::string& folder : folders) {
        const std::string followed = base::followedPath(folder.empty() ? "." : folder);
        if (std::find(looked.begin(), looked.end(), followed) != looked.end()) continue;
        looked.push_back(followed);
        for (const Other& o : in(folder)) {
            Read& read = *o.read;
            bool claims = false;
            if (!read.readable) {
                claims = claimedByItsName(name, o.stem);
            } else if (byLastName && !read.anyLastName &&
                       std::none_of(read.prefixes.begin(), read.prefixes.end(),
                                    [&](const std::string& prefix) { return startsWith(name, prefix); }) &&
                       !std::binary_search(read.namedLastNames.begin(), read.namedLastNames.end(), nameHash)) {
                claims = false;
            } else if (!judgedClaims(read)) {
                claims = claimedByItsName(name, o.stem);
            } else {
                if (!key) key = nameKey(file);
                claims = std::binary_search(read.claims.begin(), read.claims.end(), *key);
            }
            if (!claims) continue;
            found.push_back(o.file);
            if (first) return found;
        }
    }
    return found;
}

namespace {

// The folders the record names for the files that lie beside its project
// file (its parameter file, "GasFlow.pix", the hydraulics cache by the naming
// rule's name), as the record holds them, other than the folder of the
// project file `project`: the folder of a project this one was copied from.
std::vector<std::string> foldersCopiedFrom(const std::vector<model::ProjectSetupRecordT>& records,
                                           const std::string& project) {
    const std::string here = base::folderOfPath(project);
    std::vector<std::string> out;
    for (const model::ProjectSetupRecordT& r : records) {
        std::vector<std::string> names{r.ParFileName.utf8(), r.GasFlowRecordFile.utf8()};
        for (const std::string& cache : {r.WaterHydFile.utf8(), r.GasHydFile.utf8()})
            if (!cacheProjectName(base::fileNameOfPath(cache)).empty()) names.push_back(cache);
        for (const std::string& n : names) {
            if (n.empty() || !std::filesystem::path(n).is_absolute()) continue;
            const std::string folder = base::folderOfPath(n);
            if (base::sameFolder(folder, here) ||
                std::any_of(out.begin(), out.end(), [&](const std::string& f) { return base::sameFolder(f, folder); }))
                continue;
            out.push_back(folder);
        }
    }
    return out;
}

// The project file other than `project` that claims its parameter file
// `par` (see parameterFileClaimant), looked for beside it, beside the
// project file and in `copiedFrom`.
std::string parameterFileClaimantIn(const std::string& par, const std::string& project,
                                    const std::vector<std::string>& copiedFrom, OtherProjectFiles& others) {
    if (par.empty() || project.empty()) return {};
    // The parameter file of the project's own name beside it is its own.
    if (base::samePlace(par, base::withExtension(project, ".par"))) return {};
    std::vector<std::string> folders{base::folderOfPath(par), base::folderOfPath(project)};
    folders.insert(folders.end(), copiedFrom.begin(), copiedFrom.end());
    return others.claimantOf(par, folders);
}

} // namespace

std::string parameterFileClaimant(const std::string& parameterFile, const std::string& projectFile,
                                  const model::ProjectSetupRecordT& record) {
    const std::string project = realProjectPath(projectFile);
    if (parameterFile.empty() || project.empty() ||
        base::samePlace(parameterFile, base::withExtension(project, ".par")))
        return {};
    OtherProjectFiles others(project);
    return parameterFileClaimantIn(parameterFile, project, foldersCopiedFrom({record}, project), others);
}

std::string sameNameClaimant(const model::ProjectSetupRecordT& record, const std::string& projectFile) {
    const std::string project = realProjectPath(projectFile);
    if (project.empty()) return {};
    const std::string name = base::fileNameOfPath(projectFile);
    OtherProjectFiles others(project);
    std::vector<std::string> folders{base::folderOfPath(project)};
    for (const std::string& f : foldersCopiedFrom({record}, project)) folders.push_back(f);
    // As the gate reads the record: a folder copied with its texts holds
    // converted files of its own.
    model::ProjectSetupRecordT adopted = record;
    adoptFilesBesideProject(adopted, project, true);
    for (const std::string& n : convertedFileNames(adopted)) {
        std::vector<std::string> where{base::folderOfPath(n)};
        where.insert(where.end(), folders.begin(), folders.end());
        for (const std::string& c : others.claimantsOf(n, where))
            if (base::fileNameOfPath(c) == name || base::fileNameOfPath(c) == base::fileNameOfPath(project)) return c;
    }
    return {};
}

std::string copiedParameterFile(const model::ProjectSetupRecordT& record, const std::string& projectFile) {
    const std::string par = record.ParFileName.utf8();
    if (par.empty() || projectFile.empty() || !std::filesystem::path(par).is_absolute()) return {};
    const std::string folder = base::folderOfPath(projectFile);
    const std::string parFolder = base::folderOfPath(par);
    if (folder.empty() || base::sameFolder(parFolder, folder)) return {};
    const std::string here = base::joinPath(folder, base::fileNameOfPath(par));
    // A regular file of its own: a link there leads elsewhere, and a second
    // name of the original's file is the original's.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(here, ec)) || sameFile(here, par)) return {};
    const std::string project = realProjectPath(projectFile);
    OtherProjectFiles others(project);
    // The original: the project file of this one's name in the folder the
    // parameter file lies in (a folder copied whole keeps the names).
    const std::string claimant = others.claimantOf(par, {parFolder});
    if (claimant.empty()) return {};
    const std::string name = base::fileNameOfPath(claimant);
    if (name != base::fileNameOfPath(projectFile) && name != base::fileNameOfPath(project)) return {};
    if (!others.claimantOf(here, {folder}).empty()) return {};
    return here;
}

std::string parameterFileOf(const model::ProjectSetupRecordT& record, const std::string& projectFile) {
    std::string copied = copiedParameterFile(record, projectFile);
    return copied.empty() ? record.ParFileName.utf8() : copied;
}

std::string projectParameterFile() { return parameterFileOf(model::ProjectSetupRecord, currentProjectFile()); }

OwnFiles::OwnFiles(const std::string& projectFile, const std::vector<model::ProjectSetupRecordT>& records,
                   const std::vector<model::ProjectSetupRecordT>& before)
    : m_project(realProjectPath(projectFile)) {
    if (m_project.empty()) return;
    const std::string water = hydraulicsCacheFileName(m_project, kWaterHydraulicsSuffix);
    for (const std::string& f : {m_project, base::withExtension(m_project, ".par"), gasFlowFileName(m_project), water,
                                 engine::hydraulicsFingerprintPath(water),
                                 hydraulicsCacheFileName(m_project, kGasHydraulicsSuffix)})
        m_names.push_back(f);
    // A project file in the folder the records name for the files beside the
    // project file (the one it was copied from) claims what it names or its
    // naming rule gives, whatever this project's rule gives: a copy that
    // shares its original's text files is given the same names there.
    std::vector<model::ProjectSetupRecordT> naming = records;
    naming.insert(naming.end(), before.begin(), before.end());
    m_copiedFrom = foldersCopiedFrom(naming, m_project);
    const std::vector<std::string>& copiedFrom = m_copiedFrom;
    const auto lookUp = [&]() -> OtherProjectFiles& { return others(); };
    for (const model::ProjectSetupRecordT& given : records) {
        model::ProjectSetupRecordT r = given;
        adoptFilesBesideProject(r, m_project, true);
        for (const NamingRuleField& f : namingRuleFields(r, m_project)) {
            const bool converted = f.member != &model::ProjectSetupRecordT::AutoCalFile &&
                                   f.member != &model::ProjectSetupRecordT::DoseCalFile;
            for (const std::string& n : f.names) {
                if (!copiedFrom.empty() && !isCacheField(f)) {
                    const std::string claimant = lookUp().claimantOf(n, copiedFrom);
                    if (!claimant.empty()) {
                        m_claimed.emplace_back(nameKey(n), claimant);
                        continue;
                    }
                }
                m_names.push_back(n);
                if (converted) m_converted.add(n);
            }
        }
        // The files of earlier names are own only while no other project
        // file claims one of them (one that is still there, or a new
        // project of that name).
        const std::vector<std::pair<std::string, std::string>> earlier = namesOfAnEarlierProjectName(r, m_project);
        if (!earlier.empty()) {
            std::string claimant;
            for (const auto& [name, s] : earlier) {
                std::vector<std::string> folders{base::folderOfPath(name), base::folderOfPath(m_project),
                                                 base::folderOfPath(r.ParFileName.utf8())};
                folders.insert(folders.end(), copiedFrom.begin(), copiedFrom.end());
                claimant = lookUp().claimantOf(name, folders);
                if (!claimant.empty()) break;
            }
            for (const auto& [name, s] : earlier) {
                if (claimant.empty())
                    m_names.push_back(name);
                else
                    m_claimed.emplace_back(nameKey(name), claimant);
            }
        }
        if (!r.NetworkFileName.empty())
            m_layerFolders.insert(base::followedPath(qgisLayerFolder(r.NetworkFileName.utf8())));
        const std::string par = r.ParFileName.utf8();
        if (par.empty()) continue;
        const std::string parClaimant = parameterFileClaimantIn(par, m_project, copiedFrom, lookUp());
        if (!parClaimant.empty())
            m_claimed.emplace_back(nameKey(par), parClaimant);
        else if (outsideParameterFileRefusal(par, m_project).empty())
            m_parameterFiles.add(par);
        // A folder copied whole reads and writes its own copy of the
        // parameter file its record names in the original's folder.
        if (const std::string copied = copiedParameterFile(r, m_project); !copied.empty()) m_parameterFiles.add(copied);
    }
    std::sort(m_names.begin(), m_names.end());
    m_names.erase(std::unique(m_names.begin(), m_names.end()), m_names.end());
    for (const std::string& n : m_names) m_own.add(n);
}

bool OwnFiles::hasPlain(const std::string& path) const {
    if (m_own.has(path) || m_parameterFiles.has(path)) return true;
    // In the layer folder only the layer files the program writes there.
    const std::string folder = base::folderOfPath(path);
    return !m_layerFolders.empty() && isQgisLayerFileName(base::fileNameOfPath(path)) &&
           m_layerFolders.count(base::followedPath(folder.empty() ? "." : folder)) > 0;
}

bool OwnFiles::has(const std::string& path) const {
    if (m_project.empty() || path.empty()) return false;
    if (hasPlain(path)) return true;
    const std::string kept = keptFor(base::fileNameOfPath(path));
    return !kept.empty() && hasPlain(base::joinPath(base::folderOfPath(path), kept));
}

bool OwnFiles::converted(const std::string& path) const { return m_converted.has(path); }

std::string OwnFiles::claimantOf(const std::string& path) const {
    if (m_claimed.empty() || path.empty()) return {};
    const std::string key = nameKey(path);
    for (const auto& [file, claimant] : m_claimed)
        if (file == key) return claimant;
    return {};
}

std::string OwnFiles::anyClaimantOf(const std::string& path) const {
    if (m_project.empty() || path.empty()) return {};
    if (std::string claimant = claimantOf(path); !claimant.empty()) return claimant;
    std::vector<std::string> folders{base::folderOfPath(path), base::folderOfPath(m_project)};
    folders.insert(folders.end(), m_copiedFrom.begin(), m_copiedFrom.end());
    return others().claimantOf(path, folders);
}

OtherProjectFiles& OwnFiles::others() const {
    if (!m_others) m_others = std::make_shared<OtherProjectFiles>(m_project);
    return *m_others;
}

std::string OwnFiles::claimantInOriginOf(const std::string& path) const {
    if (m_project.empty() || path.empty() || m_copiedFrom.empty()) return {};
    return others().claimantOf(path, m_copiedFrom);
}

namespace {

// The converted files that share the network text file's name and that the
// conversion of the flow and of the other inputs rewrite too.
bool ofTheNetworkText(const NamingRuleField& f) {
    using PS = model::ProjectSetupRecordT;
    for (const auto member : {&PS::NetworkRecordFile, &PS::NodeFixedRecordFile, &PS::NodeVariedRecordFile,
                              &PS::CalcOrderFile, &PS::CheckCodeFile, &PS::ShapeRecordFile, &PS::SedShapeRecordFile,
                              &PS::MaterialRecordFile, &PS::NetworkProblemLogFile, &PS::NetworkInfoLogFile,
                              &PS::StoPlotPointFile, &PS::FvarPlotPointFile})
        if (f.member == member) return true;
    return false;
}

// Converting again gives the same names, which another project's naming
// rule gives too: a copy of the same name sharing its original's text files.
constexpr std::string_view kCollisionAdvice =
    "Converting again would give the same names, which that project file's naming rule gives too (a project file "
    "of the same name sharing the same text files): give this project file another name, or give it its own copy "
    "of the text files, then convert the network text file again, then the flow and the other input files, to "
    "give the project its own files.";

// Whether the names the project's naming rule gives the files of the network
// text are claimed by another project file (OwnFiles::claimantOf).
bool networkNamesClaimed(const OwnFiles& own, const model::ProjectSetupRecordT& record, const std::string& project) {
    for (const NamingRuleField& f : namingRuleFields(record, project))
        if (ofTheNetworkText(f))
            for (const std::string& n : f.names)
                if (!own.claimantOf(n).empty()) return true;
    return false;
}

// The conversion that gives the project its own files in place of those its
// record names: the input file's again where the files of the network text
// are the project's own; else the network text file's first, for every
// other conversion rewrites the network's files too; and another name or
// text files of its own first where converting would give names another
// project file claims.
std::string conversionAdvice(const OwnFiles& own, const model::ProjectSetupRecordT& record,
                             const std::string& project) {
    if (networkNamesClaimed(own, record, project)) return std::string(kCollisionAdvice);
    for (const NamingRuleField& f : namingRuleFields(record, project)) {
        const base::ShortStr<255>& field = record.*f.member;
        if (ofTheNetworkText(f) && !field.empty() && !own.has(field.utf8()))
            return "Convert the network text file again first, then the flow and the other input files, to give "
                   "the project its own files.";
    }
    return "Convert the input file again to give the project its own file.";
}

} // namespace

std::string claimedParameterFileRefusal(const std::string& claimant, const model::ProjectSetupRecordT& record,
                                        const std::string& projectFile) {
    const OwnFiles own(projectFile, {record});
    const std::string project = own.projectFile();
    const std::string advice =
        networkNamesClaimed(own, record, project)
            ? std::string(kCollisionAdvice)
            : "Convert the network text file again to give the project its own parameter file, " +
                  base::withExtension(project, ".par") +
                  ", holding the parameters it has now; then convert the flow and the other input files again.";
    return "the project file " + claimant +
           " claims this parameter file (its record names it, or it is the parameter file of that project's name): "
           "it is that project's, and the project " +
           project + " reads it but never writes it; nothing was written. " + advice;
}

std::string notOwnRefusal(const std::string& path, const model::ProjectSetupRecordT& record,
                          const std::string& projectFile, const std::vector<model::ProjectSetupRecordT>& earlier) {
    const OwnFiles own(projectFile, {record}, earlier);
    if (own.has(path)) return {};
    const std::string project = own.projectFile();
    if (!record.ParFileName.empty() && sameFile(path, record.ParFileName.utf8()))
        return parameterFileRefusal(path, project, record);
    // The field that names the file: in the record the command started from
    // (the one stored), or else in the one it would store.
    const model::ProjectSetupRecordT& stored = earlier.empty() ? record : earlier.front();
    const std::vector<NamingRuleField> fields = namingRuleFields(record, project);
    const auto fieldNaming = [&](const model::ProjectSetupRecordT& r) -> const NamingRuleField* {
        for (const NamingRuleField& f : fields) {
            const base::ShortStr<255>& named = r.*f.member;
            if (!named.empty() && sameFile(named.utf8(), path)) return &f;
        }
        return nullptr;
    };
    const NamingRuleField* storedField = fieldNaming(stored);
    const NamingRuleField* field = storedField ? storedField : fieldNaming(record);
    // The project's naming rule gives this very name.
    const bool ruleGivesIt = std::any_of(fields.begin(), fields.end(), [&](const NamingRuleField& f) {
        return std::any_of(f.names.begin(), f.names.end(), [&](const std::string& n) { return sameFile(n, path); });
    });
    // Another project file that claims the file (one a copy was made from,
    // or a project of a name this one had earlier) is named.
    std::string claimant = own.claimantOf(path);
    if (claimant.empty() && field)
        claimant = OtherProjectFiles(project).claimantOf(path, {base::folderOfPath(path), base::folderOfPath(project),
                                                                base::folderOfPath(record.ParFileName.utf8())});
    const std::string which =
        storedField ? "the record of the project " + project + " names this file as its " + storedField->field +
                          ", but it is not one of the project's own files"
        : field ? std::string("the command would write this file as the ") + field->field + " of the project " + project +
                      ", but it is not one of the project's own files"
                : "it is not one of the files of the project " + project;
    if (!claimant.empty())
        return which + ": the project file " + claimant +
               " claims it, or another file the record names of the same project name (its record names it, or "
               "its naming rule gives it). It is read, and never written, renamed or deleted; nothing was written. " +
               // Converting again gives this name again, which the other
               // project file's rule gives too: only another name or text
               // files of its own end the collision.
               (ruleGivesIt ? std::string(kCollisionAdvice) : conversionAdvice(own, record, project));
    if (field)
        return which + " (" +
               (field->names.empty() ? std::string("the project's naming rule gives it no file")
                                     : "by the project's naming rule that is " + field->names.front()) +
               "); it is not written, renamed or deleted, and nothing was written. " +
               conversionAdvice(own, record, project);
    return which + "; it is not written, renamed or deleted, and nothing was written.";
}

void checkOwnWrites(const std::vector<std::string>& paths, const model::ProjectSetupRecordT& record,
                    const std::string& projectFile, const std::vector<model::ProjectSetupRecordT>& earlier) {
    const OwnFiles own(projectFile, {record}, earlier);
    for (const std::string& p : paths)
        if (!own.has(p)) {
            const std::string refusal = notOwnRefusal(p, record, projectFile, earlier);
            if (!refusal.empty()) throw base::FileError(p, refusal);
        }
}

} // namespace corvane::project
