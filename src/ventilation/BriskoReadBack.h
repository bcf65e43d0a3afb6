#pragma once
// Reading Brisko's output files back into the model ("Get Brisko output"):
// per pipe and step the air flow, velocity and end pressures (PipeLoadedPar),
// per node and step the pressure and vent flow (NodeVaried), and the node's
// mark BKloaded. Every selected file is read and checked first; then the rows
// are stored and GasFlow.pix, the node files, the network file and the
// project file (hydraulics-cache stamp 0) are written in one transaction, so
// a load that fails changes nothing, on disk or in memory.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/MessageSink.h"

namespace corvane::ventilation {

// The nine columns, in the order in which a missing one is reported.
inline constexpr std::array<const char*, 9> kBriskoOutputHeadings = {
    "asset_id", "us_node_id", "ds_node_id", "q_pipe", "u", "q_vent", "p_up", "p_dn", "u_err"};
// Cells of a line that are looked at.
inline constexpr std::size_t kBriskoOutputCells = 34;

// One stored row: the names as the file gives them (the pipe's drop marker
// removed, the drop row's downstream node for a drop structure) and the six
// numbers; an empty or missing cell is no value.
struct BriskoOutputRow {
    std::string pipe, usNode, dsNode;
    std::optional<double> q_pipe, u, q_vent, p_up, p_dn, u_err;
    std::size_t line = 0;
};

// Reads one output file, given as its bytes (`fileName` without folder, for
// the messages), as every text file is read: UTF-8 when valid (a leading
// byte-order mark dropped), Windows-1252 otherwise. Throws VentInputError
// with the window's message for a missing heading, or "file:line: problem"
// for a cell that is no number or out of range, a drop structure cut short,
// a row with fewer cells than the columns read need, a last line that stops
// inside a cell that is read (no line end after it), a carriage return that
// ends no CR LF, or a file without rows; nothing is read then. Numbers take
// "." or ",".
std::vector<BriskoOutputRow> readBriskoOutput(std::string_view bytes, const std::string& fileName);

// The time step of a file: the whole number between "_dt_" and ".txt" of its
// name (without folder), when `asTimeSteps`; 0 otherwise. Nothing when the
// text between is no whole number.
std::optional<std::size_t> briskoOutputStep(const std::string& path, bool asTimeSteps);

// What follows the file's name when no row of it names a pipe of the
// network (`rows` rows): the file is refused.
std::string noPipeOfTheNetworkText(std::size_t rows);

struct BriskoLoadOptions {
    bool asTimeSteps = true;      // LoadAsTimeVarCheckBox
    bool downScale = false;       // DownScaleCheckBox
    std::string downScaleText = "2"; // DownScaleEdit
    char sep = '.';               // the system's decimal separator
};
struct BriskoLoadResult {
    std::vector<std::string> memo2;   // one summary line per file stored
    std::size_t filesLoaded = 0;
    bool saved = false;               // the files were written
    // The setting of the last register entry that matched (for DownScaleCheckBox and DownScaleEdit).
    std::optional<bool> doScaling;
    std::optional<double> scale;
};

// GetBKoutputBitBtnClick without the window: reads every file of `paths`
// (a refused one is told through `sink`, the others go on; a file none of
// whose rows names a pipe of the network is refused too), stores them and
// runs SaveLoadedAirFlowResults; when no file could be read nothing is
// stored or written. The summary line of a file counts its rows that name a
// pipe or a node not in the network, when there are any. Throws base::FileError (nothing changed)
// when the files cannot be written or the structure is being edited.
BriskoLoadResult GetBKoutput(const std::vector<std::string>& paths, const BriskoLoadOptions& options,
                             base::MessageSink& sink);

} // namespace corvane::ventilation
