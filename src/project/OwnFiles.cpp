#include "project/OwnFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>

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

// The converted files and the cache `r` names under a name S its project
// file had when they were made (a project file renamed, once or more,
// received without its texts, or made through a link of another name),
// each with its S: each is the name the naming rule gives its field for a
// project file "S.cvp", and lies beside the project file, where the rule
// puts it (beside the field's text file), or beside a link "S.cvp" to the
// project file. Every name of the record that the rule does not give for the
// project file as it is named now must be such a name; else none is taken.
// Whether another project claims them is the caller's to ask.
std::vector<std::pair<std::string, std::string>> namesOfAnEarlierProjectName(const model::ProjectSetupRecordT& r,
                                                                             const std::string& project) {
    const std::string stem = baseNameWithoutExtension(project);
    const std::string folder = base::folderOfPath(project);
    std::vector<std::pair<std::string, std::string>> out;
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

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The files a project file `projectFile` with the record `r` claims: those
// its record names and those its naming rule gives, keyed by nameKey.
std::vector<std::string> claimedBy(const std::string& projectFile, const model::ProjectSetupRecordT& r) {
    std::vector<std::string> names = convertedFileNames(r);
    for (const base::ShortStr<255>* f : {&r.ParFileName, &r.AutoCalFile, &r.DoseCalFile})
        if (!f->empty()) names.push_back(f->utf8());
    for (const NamingRuleField& f : namingRuleFields(r, projectFile))
        names.insert(names.end(), f.names.begin(), f.names.end());
    const std::string water = hydraulicsCacheFileName(projectFile, kWaterHydraulicsSuffix);
    for (const std::string& n : {base::withExtension(projectFile, ".par"), gasFlowFileName(projectFile), water,
                                 engine::hydraulicsFingerprintPath(water),
                                 hydraulicsCacheFileName(projectFile, kGasHydraulicsSuffix)})
        names.push_back(n);
    for (std::string& n : names) n = nameKey(n);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace

OtherProjectFiles::OtherProjectFiles(std::string projectFile) : m_project(std::move(projectFile)) {}

const std::vector<OtherProjectFiles::Other>& OtherProjectFiles::in(const std::string& folder) {
    const std::string key = base::followedPath(folder.empty() ? "." : folder);
    for (const auto& [f, others] : m_folders)
        if (f == key) return others;
    std::vector<Other> others;
    std::error_code ec;
    std::filesystem::directory_iterator it(key, ec);
    std::size_t seen = 0;
    for (; !ec && it != std::filesystem::directory_iterator() && seen < 100000; it.increment(ec), ++seen) {
        const std::string name = it->path().filename().string();
        // The program's own files beside a project ("." first) are none.
        if (name.size() < 5 || name[0] == '.' || !endsWith(name, ".cvp")) continue;
        const std::string path = base::joinPath(folder.empty() ? "." : folder, name);
        if (sameFile(path, m_project)) continue;
        Other o;
        o.file = path;
        o.stem = baseNameWithoutExtension(name);
        try {
            model::ProjectSetupRecordT r = readProjectFile(path);
            // As the gate reads its record: a copied folder's record names
            // the files of the folder it came from, which are not its own.
            const std::string real = realProjectPath(path);
            model::ProjectSetupRecordT adopted = r;
            adoptFilesBesideProject(adopted, real, true, false);
            o.claims = claimedBy(real, adopted);
            // Also by the name it is found under (a link of another name).
            if (real != path) {
                adopted = r;
                adoptFilesBesideProject(adopted, path, true, false);
                const std::vector<std::string> more = claimedBy(path, adopted);
                o.claims.insert(o.claims.end(), more.begin(), more.end());
            }
            o.readable = true;
        } catch (const std::exception&) {
            o.readable = false;
        }
        others.push_back(std::move(o));
    }
    // In a fixed order, whatever order the folder lists them in.
    std::sort(others.begin(), others.end(), [](const Other& a, const Other& b) { return a.file < b.file; });
    m_folders.emplace_back(key, std::move(others));
    return m_folders.back().second;
}

std::string OtherProjectFiles::claimantOf(const std::string& file, const std::vector<std::string>& folders) {
    const std::string key = nameKey(file);
    const std::string name = base::fileNameOfPath(file);
    std::vector<std::string> looked;
    for (const std::string& folder : folders) {
        const std::string followed = base::followedPath(folder.empty() ? "." : folder);
        if (std::find(looked.begin(), looked.end(), followed) != looked.end()) continue;
        looked.push_back(followed);
        for (const Other& o : in(folder)) {
            const bool claims = o.readable ? std::find(o.claims.begin(), o.claims.end(), key) != o.claims.end()
                                           : startsWith(name, o.stem + "_") || startsWith(name, o.stem + ".");
            if (claims) return o.file;
        }
    }
    return {};
}

OwnFiles::OwnFiles(const std::string& projectFile, const std::vector<model::ProjectSetupRecordT>& records)
    : m_project(realProjectPath(projectFile)) {
    if (m_project.empty()) return;
    const std::string water = hydraulicsCacheFileName(m_project, kWaterHydraulicsSuffix);
    for (const std::string& f : {m_project, base::withExtension(m_project, ".par"), gasFlowFileName(m_project), water,
                                 engine::hydraulicsFingerprintPath(water),
                                 hydraulicsCacheFileName(m_project, kGasHydraulicsSuffix)})
        m_names.push_back(f);
    std::optional<OtherProjectFiles> others;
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
        // The files of earlier names are own only while no other project
        // file claims one of them (one that is still there, or a new
        // project of that name).
        const std::vector<std::pair<std::string, std::string>> earlier = namesOfAnEarlierProjectName(r, m_project);
        if (!earlier.empty()) {
            if (!others) others.emplace(m_project);
            std::string claimant;
            for (const auto& [name, s] : earlier) {
                claimant = others->claimantOf(name, {base::folderOfPath(name), base::folderOfPath(m_project),
                                                     base::folderOfPath(r.ParFileName.utf8())});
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

std::string OwnFiles::claimantOf(const std::string& path) const {
    if (m_claimed.empty() || path.empty()) return {};
    const std::string key = nameKey(path);
    for (const auto& [file, claimant] : m_claimed)
        if (file == key) return claimant;
    return {};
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

// The conversion that gives the project its own files in place of those its
// record names: the input file's again where the files of the network text
// are the project's own; else the network text file's first, for every
// other conversion rewrites the network's files too.
std::string conversionAdvice(const OwnFiles& own, const model::ProjectSetupRecordT& record,
                             const std::string& project) {
    for (const NamingRuleField& f : namingRuleFields(record, project)) {
        const base::ShortStr<255>& field = record.*f.member;
        if (ofTheNetworkText(f) && !field.empty() && !own.has(field.utf8()))
            return "Convert the network text file again first, then the flow and the other input files, to give "
                   "the project its own files.";
    }
    return "Convert the input file again to give the project its own file.";
}

} // namespace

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
        // Another project file that claims the file (one a copy was made
        // from, or a project of a name this one had earlier) is named.
        std::string claimant = own.claimantOf(path);
        if (claimant.empty())
            claimant = OtherProjectFiles(project).claimantOf(
                path, {base::folderOfPath(path), base::folderOfPath(project),
                       base::folderOfPath(record.ParFileName.utf8())});
        if (!claimant.empty())
            return std::string("the record of the project ") + project + " names this file as its " + f.field +
                   ", but it is not one of the project's own files: the project file " + claimant +
                   " claims it, or another file the record names of the same earlier name (its record names it, or "
                   "its naming rule gives it). "
                   "It is read, and never written, renamed or deleted; nothing was written. " +
                   conversionAdvice(own, record, project);
        return std::string("the record of the project ") + project + " names this file as its " + f.field +
               ", but it is not one of the project's own files (" +
               (f.names.empty() ? std::string("the project's naming rule gives it no file")
                                : "by the project's naming rule that is " + f.names.front()) +
               "); it is not written, renamed or deleted, and nothing was written. " +
               conversionAdvice(own, record, project);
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
