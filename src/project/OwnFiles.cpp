#include "project/OwnFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Paths.h"
#include "engine/hydraulics/HydraulicsCache.h"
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
    for (const std::string_view prefix : {std::string_view(".cvold-"), std::string_view(".cvkeep-")}) {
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

// Whether another project file than `project` lies at `candidate`.
bool anotherProjectFileAt(const std::string& candidate, const std::string& project) {
    struct stat st {};
    return ::lstat(candidate.c_str(), &st) == 0 && !sameFile(candidate, project);
}

// The converted files `r` names under the name S its project file had when
// they were made (a project file renamed, received without its texts, or
// made through a link of another name): each is the name the naming rule
// gives its field for a project file "S.cvp", and lies beside the project
// file, where the rule puts it (beside the field's text file), or beside a
// link "S.cvp" to the project file. Every name of the record that the rule
// does not give for the project file as it is named now must be such a name,
// all of one S; none of them is the project's when another project file
// "S.cvp" lies beside the project file or in the folder of one of them (two
// projects may share a folder, and a record may name the other's files).
std::vector<std::string> namesOfAnEarlierProjectName(const model::ProjectSetupRecordT& r,
                                                     const std::string& project) {
    const std::string stem = baseNameWithoutExtension(project);
    const std::string folder = base::folderOfPath(project);
    std::string earlier;
    std::vector<std::string> out;
    for (const NamingRuleField& f : namingRuleFields(r, project)) {
        const base::ShortStr<255>& field = r.*f.member;
        if (field.empty()) continue;
        const std::string name = field.utf8();
        if (std::any_of(f.names.begin(), f.names.end(),
                        [&](const std::string& n) { return n == name || sameFile(n, name); }))
            continue;
        const std::string file = base::fileNameOfPath(name);
        const std::string at = base::folderOfPath(name);
        std::string s;
        for (const std::string& n : f.names) {
            const std::string ruled = base::fileNameOfPath(n);
            if (!startsWith(ruled, stem)) continue;
            const std::string rest = ruled.substr(stem.size());
            if (file.size() <= rest.size() || file.compare(file.size() - rest.size(), rest.size(), rest) != 0)
                continue;
            const std::string candidate = file.substr(0, file.size() - rest.size());
            if (base::sameFolder(at, folder) || base::sameFolder(at, base::folderOfPath(n)) ||
                sameFile(base::joinPath(at, candidate + ".cvp"), project)) {
                s = candidate;
                break;
            }
        }
        if (s.empty() || (!earlier.empty() && s != earlier)) return {};
        earlier = s;
        out.push_back(name);
    }
    if (earlier.empty()) return {};
    std::vector<std::string> folders{folder};
    for (const std::string& n : out) folders.push_back(base::folderOfPath(n));
    for (const std::string& f : folders)
        if (anotherProjectFileAt(base::joinPath(f, earlier + ".cvp"), project)) return {};
    return out;
}

} // namespace

std::string realProjectPath(const std::string& projectFile) {
    if (projectFile.empty()) return projectFile;
    return base::followedPath(projectFile);
}

std::string projectPathToKeep(const std::string& projectFile) {
    const std::string real = realProjectPath(projectFile);
    base::ShortStr<255> probe;
    std::string error;
    if (projectFile.empty() || model::setPath(probe, real, error)) return real;
    const std::string given = std::filesystem::path(projectFile).lexically_normal().string();
    return model::setPath(probe, given, error) ? given : real;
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

OwnFiles::OwnFiles(const std::string& projectFile, const std::vector<model::ProjectSetupRecordT>& records)
    : m_project(realProjectPath(projectFile)) {
    if (m_project.empty()) return;
    const std::string water = hydraulicsCacheFileName(m_project, kWaterHydraulicsSuffix);
    for (const std::string& f : {m_project, base::withExtension(m_project, ".par"), gasFlowFileName(m_project), water,
                                 engine::hydraulicsFingerprintPath(water),
                                 hydraulicsCacheFileName(m_project, kGasHydraulicsSuffix)})
        m_names.push_back(f);
    for (const model::ProjectSetupRecordT& given : records) {
        model::ProjectSetupRecordT r = given;
        adoptFilesBesideProject(r, m_project, true);
        for (const NamingRuleField& f : namingRuleFields(r, m_project)) {
            const bool converted = f.member != &model::ProjectSetupRecordT::AutoCalFile &&
                                   f.member != &model::ProjectSetupRecordT::DoseCalFile;
            for (const std::string& n : f.names) {
                m_names.push_back(n);
                if (converted) m_converted.add(n);
            }
        }
        for (const std::string& n : namesOfAnEarlierProjectName(r, m_project)) m_names.push_back(n);
        if (!r.NetworkFileName.empty())
            m_layerFolders.insert(base::followedPath(qgisLayerFolder(r.NetworkFileName.utf8())));
        const std::string par = r.ParFileName.utf8();
        if (!par.empty() && parameterFileRefusal(par, m_project).empty()) m_parameterFiles.add(par);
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

std::string notOwnRefusal(const std::string& path, const model::ProjectSetupRecordT& record,
                          const std::string& projectFile) {
    const OwnFiles own(projectFile, {record});
    if (own.has(path)) return {};
    const std::string project = own.projectFile();
    if (!record.ParFileName.empty() && sameFile(path, record.ParFileName.utf8()))
        return parameterFileRefusal(path, project);
    for (const NamingRuleField& f : namingRuleFields(record, project)) {
        const base::ShortStr<255>& field = record.*f.member;
        if (field.empty() || !sameFile(field.utf8(), path)) continue;
        return std::string("the record of the project ") + project + " names this file as its " + f.field +
               ", but it is not one of the project's own files (" +
               (f.names.empty() ? std::string("the project's naming rule gives it no file")
                                : "by the project's naming rule that is " + f.names.front()) +
               "); it is not written, renamed or deleted, and nothing was written. Convert the input file again to "
               "give the project its own file.";
    }
    return "it is not one of the files of the project " + project +
           "; it is not written, renamed or deleted, and nothing was written.";
}

void checkOwnWrites(const std::vector<std::string>& paths, const model::ProjectSetupRecordT& record,
                    const std::string& projectFile) {
    const OwnFiles own(projectFile, {record});
    for (const std::string& p : paths)
        if (!own.has(p)) {
            const std::string refusal = notOwnRefusal(p, record, projectFile);
            if (!refusal.empty()) throw base::FileError(p, refusal);
        }
}

} // namespace corvane::project
