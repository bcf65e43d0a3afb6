#pragma once
// Export of the network held in memory, with its edits, as the input text
// files the project builder reads: the network (link) file, the flow file, the
// restriction file and the dosing file. The writers build whole file texts
// (UTF-8, CR LF, TAB separated) from the model; the export puts the chosen
// files in place together, so that a failure leaves every file as it was.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/MessageSink.h"
#include "model/Globals.h"
#include "project/BuilderUi.h"

namespace corvane::editing {

// What the writers read besides the model arrays.
struct ExportSource {
    const model::ModelData& m;
    const model::ProjectSetupRecordT& record;
    const model::ParSetRecordT& par;
    char sep; // the decimal separator of the numbers
};
// The live model, its records and the locale's separator.
ExportSource liveExportSource();

// The network file: header, units row, one row per pipe. With
// `includeModifications` the modification columns follow. A value that is no
// finite number in its column's unit (a width of 1e308 m in mm) is named in
// `unwritable` ("the width of the pipe D2 in mm"); a slope is left empty
// instead, as the network check derives it from the inverts.
std::string exportNetText(const ExportSource& s, bool includeModifications,
                          std::vector<std::string>* unwritable = nullptr);
// The refusal of a network file with such values, naming the first ten and
// how many more; none when every value can be written.
std::optional<std::string> unwritableNetworkMessage(const ExportSource& s);
// The flow file: the nodes with inflow in some step.
std::string exportFlowText(const ExportSource& s);
// The message naming the nodes the flow file gives inflow at that no pipe of
// the network touches (their inflow is lost when the export is converted),
// each with its mean flow in the file's unit; empty when there is none.
std::string untouchedInflowMessage(const ExportSource& s);
// The restriction file: divider, restriction and weir lines.
std::string exportRestrictionsText(const ExportSource& s);
// The dosing file: one line per dosing point and dosed chemical.
std::string exportDosingText(const ExportSource& s);

// The unit text of a flow factor that both the flow and the restriction
// readers know ("m3/s", "m3/h", "m3/d", "L/s", "MGD", "cfm"), and the factor
// that text stands for; nothing when the factor is none of them.
struct UnitText {
    std::string text;
    double factor;
};
std::optional<UnitText> flowUnitText(double factor);

inline constexpr const char* kNoDosingMessage = "There are no chemical dosing to export";
inline constexpr const char* kOverwriteQuestion = "Overwrite the existing file?";
// "Export" with no file ticked: nothing is written and the window stays open.
inline constexpr const char* kNothingTickedMessage =
    "No file is ticked: nothing was exported. Tick the files to export, then press Export.";
// What "Export" wrote: the files in the order written, or that it wrote none.
std::string exportedFilesMessage(const std::vector<std::string>& written);

// The data an exporter needs and loads when it is not in memory.
enum class ExportNeeds { Network, NetworkAndFlow, FlowAndNodes, Dosing };
// Loads what `needs` asks for and is not loaded: the converted network, the
// flows, the node files, the dosing plan. Data missing while the network in
// memory is edited is not loaded (the converted files describe the network
// before the edits): the message says so and the result is false. A
// loader's failure is reported by the loader.
bool loadForExport(ExportNeeds needs, base::MessageSink& sink, project::LoaderUi& ui);
// Whether the project has a dosing plan to export (loaded or on disk).
bool projectHasDosing();

// The files of one export, put in place together.
struct ExportFile {
    std::string path;
    std::string text;
};
// Writes the files whole under temporary names and renames them into place
// together; on failure every file stays as it was and base::FileError is
// thrown. A path that is one of the project's own files is refused the same
// way (nothing is written). Exports that choose their files go through the
// guarded writer writeChosenFiles, which also asks before it replaces a file. `beforeRename` (tests) runs before each rename.
void writeExportFiles(const std::vector<ExportFile>& files,
                      const std::function<void(const std::string&)>& beforeRename = {});

// The headless export of the four files into `folder` ("network.txt",
// "flow.txt", "restrictions.txt", "dosing.txt"; no dosing file, and the
// message, when the project has no dosing), through the guarded writer: a
// file of the project's own is refused, an existing file is replaced only on
// Yes to "Overwrite the existing file?" (No preselected). False after a
// message.
bool exportToFolder(const std::string& folder, bool includeModifications, base::MessageSink& sink,
                    project::LoaderUi& ui, std::vector<std::string>* written = nullptr);

} // namespace corvane::editing
