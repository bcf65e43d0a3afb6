#pragma once
// The one gate through which a command writes, renames or deletes a file whose
// name it took from a project record, a commit journal or a snapshot journal.
//
// A project is known by its real project file: the name the command was given
// with every symbolic link on the way followed (realProjectPath). Its lock and
// its two journals lie beside that file, so that a command through a link and
// one on the real path see one project, one lock and one journal.
//
// The project's own files are what its naming rule gives for its record as
// adoptFilesBesideProject makes it for the real project file (every name of
// the folder the record was written in taken as its counterpart here, so that
// a copied folder's own files are never its original's):
//   - the project file, and beside it its ".par", "GasFlow.pix" and the
//     hydraulics cache with its fingerprint;
//   - per file field of the record, the names namingRuleFields gives (the
//     converted files beside the network or the flow text, the dosing plan
//     under either name, the callouts with their tags, the calibration files
//     beside the network text), but those a project file claims that lies in
//     a folder the record names for the files beside its project file (its
//     parameter file, "GasFlow.pix", the cache of the naming rule's name) as
//     the record holds them, other than the project file's own folder: the
//     project it was copied from, which names the same files beside text
//     files both share (a copy of the same name gets the same names there);
//   - the converted files and the cache the record names under a name S the
//     project file had when they were made (renamed since, once or more,
//     received without its texts, made through a link of another name):
//     each the naming rule's name of its field for "S.cvp", lying beside the
//     project file, where the rule puts it, or beside a link "S.cvp" to the
//     project file. Every such name of the record must be one, and none is
//     own while another project file claims one of them (OtherProjectFiles:
//     a project file beside that file, beside the project file, in the
//     folder of the record's parameter file or in a folder a copy was made
//     from, whose record names it or whose naming rule gives it). A cache is
//     such a name only where S is a name the other files carry
//     (earlierProjectNames): a pair of any other name is a calculation the
//     user loaded, which the runs read as it is and never write;
//   - in the QGIS layer folder beside the network text, the layer files the
//     program writes there (isQgisLayerFileName), and no other file;
//   - the kept and backed-up copies beside an own file that carry its name.
// A claimed file is another project's: it is read, and never written,
// renamed or deleted, also by the recovery of a journal that names it.
// Files are compared by their own names: the folder as the file system
// reaches it (links on the way followed, or by its device and inode) and the
// file's last name. A symbolic link at an own name is the name that is own,
// never the file it leads to, and a second name (hard link) of an own file is
// no more own than any name: the writers refuse a link at an own name
// (base::LinkAtName), and a journal deletes only a name that is itself own.
// The project file is the one exception: the name a command is given is
// followed to its real file (realProjectPath). A file that merely carries a
// naming-rule name where the record's text files point counts as own; a file
// of any other name that a record or a journal holds is read when it is a
// readable regular file, and never written, renamed or deleted. The parameter
// file keeps its own rule (parameterFileRefusal): the one the record names is
// written when no other project file claims it (parameterFileClaimant) and it
// lies in the project's folder or is a readable and writable parameter file.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "model/ProjectSetupRecord.h"

namespace corvane::project {

// The project file `projectFile` as the file system reaches it: absolute, with
// every symbolic link on the way (its own name included) followed. A name
// that does not exist yet is reached as far as it exists.
std::string realProjectPath(const std::string& projectFile);

// The name by which the project file `projectFile` (absolute) is kept in the
// records (the project record's names, the remembered project): its real
// file (realProjectPath) when a record can hold that name; else, when the
// real name holds characters the code page cannot keep or is too long, the
// name as given (through its link) when a record can hold that. Its lock and
// journals lie beside the real file either way. When neither can be held,
// the real name (which the record then refuses, naming it).
std::string projectPathToKeep(const std::string& projectFile);

// The name to keep for the project file `projectFile` (absolute) with the
// record `record`: projectPathToKeep, except that a project reached through
// a link to its file whose real name the record cannot hold is named in a
// folder its record names, when that folder is the real file's folder by a
// name the record can hold (a folder reached through a link): so it is
// opened as through that folder link, with its files beside it.
std::string projectPathToKeep(const std::string& projectFile, const model::ProjectSetupRecordT& record);

// Whether two names reach the same file: the same name once links are
// followed, or the same device and inode.
bool sameFile(const std::string& a, const std::string& b);

// The project files other than one project's own that lie in given folders,
// and what each claims: the files its record names (read as the gate reads a
// record: adopted for its own place, adoptFilesBesideProject) and the files
// its naming rule gives (its parameter file, its cache, its converted files
// beside its text files). A project file that cannot be read as one (any
// file "*.cvp" not of one record's size is not read at all) claims the names
// its naming rule gives whatever its record would hold: "<its name>.par" and
// "<its name>_<…>.<an extension the rule gives>". A
// file "*.cvp" whose name begins with "." is one of the program's own (a
// journal, a snapshot, a lock, a kept copy), never a project file. The
// project itself is the project file by its name with every symbolic link
// followed, or a second name of it beside it; a second name in another
// folder (a backup made by linking) is another project file. A folder is
// listed once, when first asked about, and a project file is read once for
// as long as it holds what was read. What it claims is first compared by
// the last names its record and naming rule give: only a project file that
// gives the last name asked about is judged whole (its folders followed,
// the files around it looked at).
class OtherProjectFiles {
public:
    explicit OtherProjectFiles(std::string projectFile);
    // The first project file lying in one of `folders` that claims `file`;
    // empty when none does.
    std::string claimantOf(const std::string& file, const std::vector<std::string>& folders);
    // Every project file lying in one of `folders` that claims `file`, in
    // the order claimantOf looks at them.
    std::vector<std::string> claimantsOf(const std::string& file, const std::vector<std::string>& folders);

    // A project file as read (ProjectFileRead, OwnFiles.cpp).
    struct Read;

private:
    struct Other {
        std::string file;
        std::string stem; // its name without folder and extension
        std::shared_ptr<Read> read;
    };
    const std::vector<Other>& in(const std::string& folder);
    using Identity = std::pair<unsigned long long, unsigned long long>; // device and inode
    bool isTheProject(const std::string& path, bool isLink, const std::optional<Identity>& found,
                      const std::optional<Identity>& project) const;
    std::vector<std::string> claimantsOf(const std::string& file, const std::vector<std::string>& folders, bool first);

    std::string m_project;
    std::string m_followedProject;
    std::vector<std::pair<std::string, std::vector<Other>>> m_folders; // by the folder as followed
};

// The project names the record `r` of the project file `projectFile` carries
// in the names of its files: the project file's present name, and each name
// S of which its converted files (but for the hydraulics cache), its
// parameter file ("S.par") or its "S_GasFlow.pix" carry the naming rule's
// name. A hydraulics cache "<X>_hydraulics.wHy" is the project's own, of its
// present or an earlier name, or a copy's, only when X is one of them; a
// pair of any other name is a calculation the user loaded.
std::vector<std::string> earlierProjectNames(const model::ProjectSetupRecordT& r, const std::string& projectFile);

// The project file other than `projectFile` that claims the parameter file
// `parameterFile` that `record` names: it lies beside the parameter file,
// beside the project file or in a folder the record names for the files
// beside its project file (the parameter file, "GasFlow.pix", the cache of
// the naming rule's name: the folder a copy was made in), and its record
// names the file or it is the parameter file of its name. Empty when none
// does, and always for the parameter file of the project's own name beside
// it. No two project files share a parameter file: a claimed one is another
// project's, and this project never writes it.
std::string parameterFileClaimant(const std::string& parameterFile, const std::string& projectFile,
                                  const model::ProjectSetupRecordT& record);

// The parameter file of a project folder copied whole while its original
// still stands: the record names the parameter file of the folder it was
// copied from (as adoptFilesBesideProject keeps it, so that the original
// stays findable), the project file of the same name there claims that
// file, and a file of the same name lies beside the project file `projectFile`
// that no other project file beside it claims: the copy's own copy, which
// it reads and writes in place of its original's. Empty in every other
// case: a project file copied beside its original, or copied under another
// name, reads the parameter file its record names.
std::string copiedParameterFile(const model::ProjectSetupRecordT& record, const std::string& projectFile);

// The parameter file the project `projectFile` with the record `record`
// reads and writes: copiedParameterFile where there is one, else the one
// its record names.
std::string parameterFileOf(const model::ProjectSetupRecordT& record, const std::string& projectFile);

// parameterFileOf the open project (its record in memory).
std::string projectParameterFile();

// The project file other than `projectFile`, and of its name, that claims a
// converted file the record `record` of `projectFile` names: looked for as
// the claimants of the record's files are (beside the file, beside the
// project file, in a folder the record names for the files beside its
// project file). A project file that holds such a record is a copy of that
// one sharing its text files; empty when there is none.
std::string sameNameClaimant(const model::ProjectSetupRecordT& record, const std::string& projectFile);

class OwnFiles {
public:
    // The own files of the project `projectFile` (taken as realProjectPath
    // reaches it) by its `records` (the record of the project file, and the
    // earlier ones a journal keeps), each adopted for that file.
    // The folders that the records in `earlier` (the record a command
    // started from) name for the files beside the project file are asked
    // too: a command never loses sight of the project a copy was made from.
    OwnFiles(const std::string& projectFile, const std::vector<model::ProjectSetupRecordT>& records,
             const std::vector<model::ProjectSetupRecordT>& earlier = {});

    const std::string& projectFile() const { return m_project; }
    // The own files a command writes, sorted, each once (not the layer files,
    // nor the kept copies).
    const std::vector<std::string>& names() const { return m_names; }
    // Whether `path` is one of the project's own files (see above).
    bool has(const std::string& path) const;
    // Whether `path` is a converted file of the project by the naming rule of
    // one of the records: the only files a commit deletes.
    bool converted(const std::string& path) const;
    // The project file that claims `path`, a file the record names under an
    // earlier name of the project (OtherProjectFiles), or claims another of
    // those names (none of them is then own); empty for any other file.
    std::string claimantOf(const std::string& path) const;
    // The project file that claims `path`, any file (one a journal names):
    // claimantOf, else a project file other than this one beside the file,
    // beside the project file or in a folder a copy was made from whose
    // record names it or whose naming rule gives it; empty when none does.
    std::string anyClaimantOf(const std::string& path) const;
    // The project file in a folder the records name for the files beside
    // the project file (the folder a copy was made from) that claims `path`;
    // empty when none does. Another project file that claims it elsewhere (a
    // backup copy of the project file beside it) does not count.
    std::string claimantInOriginOf(const std::string& path) const;

    // A name by its folder's device and inode and its last name.
    using FolderKey = std::tuple<unsigned long long, unsigned long long, std::string>;

private:
    struct Keys {
        std::set<std::string> names; // folder as followed, last name as it is
        std::set<FolderKey> ids;
        void add(const std::string& path);
        bool has(const std::string& path) const;
    };
    bool hasPlain(const std::string& path) const;
    // The other project files, each folder listed once for all questions.
    OtherProjectFiles& others() const;

    std::string m_project;
    std::vector<std::string> m_names;
    // The earlier names' files that another project file claims, each with
    // that project file.
    std::vector<std::pair<std::string, std::string>> m_claimed;
    // The folders the records name for the files beside the project file,
    // other than its own (the folder a copy was made from).
    std::vector<std::string> m_copiedFrom;
    Keys m_own, m_converted, m_parameterFiles;
    std::set<std::string> m_layerFolders;
    mutable std::shared_ptr<OtherProjectFiles> m_others;
};

// Why a command of the project `projectFile` may not write, rename or delete
// the file `path`, which it took from `record`: empty when the file is one of
// the project's own (or the parameter file by its rule); otherwise the reason,
// naming the record field that names the file and the project's own file of
// that field, or the project file that claims it, to follow the file's name,
// with what gives the project files of its own. `earlier` as for OwnFiles.
std::string notOwnRefusal(const std::string& path, const model::ProjectSetupRecordT& record,
                          const std::string& projectFile, const std::vector<model::ProjectSetupRecordT>& earlier = {});

// The reason why the parameter file of `record` is not written when the
// project file `claimant` claims it (parameterFileClaimant), with what gives
// the project a parameter file of its own.
std::string claimedParameterFileRefusal(const std::string& claimant, const model::ProjectSetupRecordT& record,
                                        const std::string& projectFile);

// Throws base::FileError (the file and notOwnRefusal) for the first of
// `paths` that the gate refuses; a command calls it before it writes anything.
void checkOwnWrites(const std::vector<std::string>& paths, const model::ProjectSetupRecordT& record,
                    const std::string& projectFile, const std::vector<model::ProjectSetupRecordT>& earlier = {});

} // namespace corvane::project
