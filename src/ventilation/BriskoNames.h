#pragma once
// The names of the Brisko input and output files of a net and time step, the
// two commands that replace the current names, and the file lists of the
// ventilation window's input and output folders. Names carry no folder; every
// blank becomes "_". Names are UTF-8 here; the project record keeps them in
// Windows-1252.
#include <optional>
#include <string>
#include <vector>

namespace corvane::ventilation {

struct BriskoFileNames {
    std::string input;
    std::string output;
};

// The project name of a project file: its file name without folder and
// without the extension (everything from the last ".").
std::string projectNameOf(const std::string& projectFile);
// The default names of net `n` at step `j`: project name + "_BKinput_Net" +
// the net number in four digits at least (+ "_dt_" + j when `steps` > 1) +
// ".txt", the same with "_BKoutput_Net"; blanks made "_", each cut to 255.
BriskoFileNames defaultBriskoFileNames(const std::string& projectName, int n, int j, std::uint32_t steps);
// CreateBKinoutFileNames: the default names of net n and step j into
// BKInputFileName and BKOutputFileName of the project record (the current
// project and its step count).
BriskoFileNames CreateBKinoutFileNames(int n, int j);

// "Change Brisko input file name": `chosen` is the file the dialog returned
// (its folder dropped), nothing when cancelled. The input name gets the
// extension ".txt" either way, the output name is the input name with every
// "input" made "output" (case matters), blanks become "_".
BriskoFileNames changedInputFileName(const std::string& currentInput, const std::optional<std::string>& chosen);
// "Change Brisko output file name": the output name alone, the same way.
std::string changedOutputFileName(const std::string& currentOutput, const std::optional<std::string>& chosen);

// The filters of one file list.
struct BriskoListFilter {
    bool onlyProject = true;   // only names starting with the project name (blanks as "_")
    bool onlyDiurnal = true;   // with flow variation: only names with "_dt_"
    bool alsoDiurnal = false;  // without "only diurnal": names with "_dt_" as well
    bool flowVariation = false;
    bool hideHydraulics = false; // the input list: "hydraulics.txt" is never listed unfiltered
};
// The plain, visible files "*.txt" of `folder` that pass the filters (the
// project's own: names beginning with the project name and "_"), sorted
// by name. Names and the pattern are compared by their folded case; "_dt_"
// with case. A missing folder gives an empty list.
std::vector<std::string> briskoFileList(const std::string& folder, const std::string& projectName,
                                        const BriskoListFilter& filter);

} // namespace corvane::ventilation
