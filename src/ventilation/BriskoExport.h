#pragma once
// The drop structures of the Brisko export ("Configure Brisko") and the Brisko
// input files: one tab-separated file per selected air-flow net and time step,
// each recorded in the run register.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane::ventilation {

// One configured drop structure. The list lives in memory only, so the names
// are held whole (a long pipe name keeps its "_-_UPpipe_-_" and index).
struct DropConfigType {
    std::uint8_t DropType = 0;  // the pipe's drop kind when the list was built
    std::uint32_t PipeID = 0;   // index of the pipe
    std::string PipeNameUpstr, PipeNameDrop, PipeNameReturn, DropNodeName;
    double DropPlength = 0, DropPdiameter = 0, DropPk_dry = 0;
    double ReturnPlength = 0, ReturnPdiameter = 0, ReturnPk_dry = 0;
};

extern const std::array<const char*, 4> kDropKindCaptions; // "Fall", "Plunge", "Vortex", "Helix"
extern const std::array<const char*, 6> kDropGridCaptions; // the six rows of the dialog's grid
inline constexpr std::array<int, 6> kDropGridDecimals = {2, 4, 8, 2, 4, 8};

// ConfigurDropsListUpdate: one entry per pipe with DropConfigLoaded, in pipe order.
std::vector<DropConfigType> buildDropConfigs();
// The six values of an entry as the grid shows them.
std::array<std::string, 6> dropGridCells(const DropConfigType& e, char sep);
// "Save modified configuration": every cell checked first (VentInputError
// naming the row, nothing stored), then the six values into `e` and `kind`
// into the pipe's DropConfigType and DropConfig text.
void storeDropConfig(DropConfigType& e, const std::array<std::string, 6>& cells, int kind, char sep);
// The entry of pipe `pipe`: the one with its PipeID whose shortened-pipe name
// begins with the pipe's name; nullptr when there is none.
const DropConfigType* dropEntryOf(const std::vector<DropConfigType>& drops, std::size_t pipe);

// The heading line of a Brisko input file (without line end).
std::string briskoHeadingLine();
// The row(s) of pipe `pipe` at step `step` with factor f, appended with CR LF
// each. `drop` non-null: the three rows of the drop structure.
void appendBriskoRows(std::string& out, std::size_t pipe, std::size_t step, double f, const DropConfigType* drop);

struct BriskoExportRequest {
    std::vector<int> nets;          // the selected nets, ascending
    int fromStep = 0, toStep = 0;   // the step range of a flow-variation project
    bool downScale = false;         // "Downscale data"
    std::string downScaleText = "2";
    char sep = '.';                 // the system's decimal separator
    bool addDrops = false;          // "Automatic add drops"
    std::vector<DropConfigType> drops;
    // Asks a Yes/No question; false: No.
    std::function<bool(const std::string& question)> confirm;
    // The current time in the long time format.
    std::function<std::string()> timeText;
};
struct BriskoExportResult {
    std::vector<std::string> memoLines;
    std::vector<std::string> files; // full paths written
    bool stopped = false;           // No to the overwrite question: the project file was not rewritten
};
// ExportNetBitBtnClick without the window. Refuses (VentInputError, nothing
// written) a factor that is no number or not above 0, a structure edited since
// the run, nets that are not built and, in a flow-variation project, a step
// range that holds none of its steps. Files are written whole; the run
// register is read once and written once (also when a later file fails); the
// project file is rewritten at the end. Throws base::FileError.
BriskoExportResult exportBriskoNets(const BriskoExportRequest& request);

} // namespace corvane::ventilation
