/*
 * Builds the Brisko input and output file names for a net and time step, applies the two "change
 * file name" commands, and lists the text files a ventilation folder offers. The names are built
 * in UTF-8 with blanks turned into "_". defaultBriskoFileNames cuts each name to 255 Windows-1252
 * characters. CreateBKinoutFileNames takes the current project file and the record's step count,
 * builds the default names and writes them into the project record. briskoFileList filters on
 * folded-case names, so listing and sorting ignore case, while "_dt_" is matched with case.
 */
#include "ventilation/BriskoNames.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/Cp1252.h"
#include "base/ShortStr.h"
#include "model/Globals.h"
#include "model/SortedNameList.h"
#include "project/ProjectFiles.h"

namespace corvane::ventilation {

namespace {

std::string blanksToUnderscores(std::string s) {
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
}

// Cut to 255 characters of the record (Windows-1252), given back in UTF-8.
std::string cut255(const std::string& utf8) {
    // Windows-1252 has one byte per character, so the byte count is the character count. A
    // 300-character name keeps its first 255 characters; a name that already fits is returned as
    // given.
    const std::string cp = base::utf8ToCp1252(utf8);
    if (cp.size() <= 255) return utf8;
    return base::cp1252ToUtf8(std::string_view(cp).substr(0, 255));
}

std::string withTxtExtension(const std::string& name) {
    // Only the last extension is replaced: "a.b.dat" gives "a.b.txt", and "name" with no dot gives
    // "name.txt".
    const auto dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ".txt";
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so the inserted text is never matched again and
    // the loop ends.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string fileNameOnly(const std::string& path) {
    // Either separator: a name typed in the dialog may carry a Windows folder.
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string projectNameOf(const std::string& projectFile) {
    const std::string name = fileNameOnly(projectFile);
    // The last dot of the bare file name counts: "C:\proj\Town.v2.prj" gives "Town.v2".
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

BriskoFileNames defaultBriskoFileNames(const std::string& projectName, int n, int j, std::uint32_t steps) {
    std::string number = std::to_string(n);
    // Short numbers are zero-padded to four digits (7 gives "0007"); 1000 and above are kept as
    // they are.
    if (n < 1000) number.insert(0, 4 - number.size(), '0');
    if (steps > 1) number += "_dt_" + std::to_string(j);
    // Example: project "My Town", net 7, step 3 of 24 gives "My_Town_BKinput_Net0007_dt_3.txt" and
    // "My_Town_BKoutput_Net0007_dt_3.txt".
    return {cut255(blanksToUnderscores(projectName + "_BKinput_Net" + number + ".txt")),
            cut255(blanksToUnderscores(projectName + "_BKoutput_Net" + number + ".txt"))};
}

BriskoFileNames CreateBKinoutFileNames(int n, int j) {
    auto& r = model::ProjectSetupRecord;
    BriskoFileNames names = defaultBriskoFileNames(projectNameOf(project::currentProjectFile()), n, j, r.nSteps);
    r.BKInputFileName.assignUtf8(names.input);
    r.BKOutputFileName.assignUtf8(names.output);
    return names;
}

BriskoFileNames changedInputFileName(const std::string& currentInput, const std::optional<std::string>& chosen) {
    // A cancelled dialog keeps the current input name and only forces its extension to ".txt".
    const std::string input = withTxtExtension(chosen ? fileNameOnly(*chosen) : currentInput);
    return {blanksToUnderscores(input), blanksToUnderscores(replaceAll(input, "input", "output"))};
}

std::string changedOutputFileName(const std::string& currentOutput, const std::optional<std::string>& chosen) {
    return blanksToUnderscores(withTxtExtension(chosen ? fileNameOnly(*chosen) : currentOutput));
}

std::vector<std::string> briskoFileList(const std::string& folder, const std::string& projectName,
                                        const BriskoListFilter& filter) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    // A missing or unreadable folder sets `ec`, and the list stays empty.
    fs::directory_iterator it(fs::path(folder), fs::directory_options::skip_permission_denied, ec);
    if (ec) return out;
    // The project's files are named projectName + "_" + ...: the separator
    // belongs to the prefix, so that project "Town" does not list "Town2_..." files.
    const std::string prefix = model::SortedNameList::foldCase(blanksToUnderscores(projectName) + "_");
    const std::string ext = model::SortedNameList::foldCase(".txt");
    const std::string hydraulics = model::SortedNameList::foldCase("hydraulics.txt");
    for (const fs::directory_entry& e : it) {
        std::error_code fe;
        // An entry whose type cannot be read is skipped, the same as a folder or link target that
        // is no plain file.
        if (!e.is_regular_file(fe) || fe) continue;
        const std::string name = e.path().filename().string();
        if (name.empty() || name.front() == '.') continue; // hidden
        const std::string folded = model::SortedNameList::foldCase(name);
        // Case-insensitive suffix test, so "RUN.TXT" is listed too.
        if (folded.size() < ext.size() || folded.compare(folded.size() - ext.size(), ext.size(), ext) != 0) continue;
        // With the project filter on, the hydraulics test is not reached; "hydraulics.txt" lacks
        // the project prefix "…_" and is dropped anyway.
        if (filter.onlyProject) {
            if (folded.compare(0, prefix.size(), prefix) != 0) continue;
        } else if (filter.hideHydraulics && folded == hydraulics) {
            continue;
        }
        const bool diurnal = name.find("_dt_") != std::string::npos;
        // Only when flow variation and "only diurnal" are both on is the list limited to "_dt_"
        // names; otherwise those names appear only with alsoDiurnal.
        if (filter.flowVariation && filter.onlyDiurnal) {
            if (!diurnal) continue;
        } else if (diurnal && !filter.alsoDiurnal) {
            continue;
        }
        out.push_back(name);
    }
    // Names equal after folding are ordered by their bytes, so the order does not depend on the
    // directory's order.
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        const std::string fa = model::SortedNameList::foldCase(a), fb = model::SortedNameList::foldCase(b);
        return fa != fb ? fa < fb : a < b;
    });
    return out;
}

} // namespace corvane::ventilation
