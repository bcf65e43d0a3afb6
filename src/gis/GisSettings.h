#pragma once
// The georeference settings outside the transform: the grids as the record
// fills them, the settings file ".pam", the store into the parameter record
// and file, and the export command with its flow threshold and done message.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/MessageSink.h"
#include "gis/Georeference.h"
#include "gis/LayerFiles.h"
#include "gis/ResultLayers.h"
#include "model/ParSetRecord.h"

namespace corvane::gis {

// The done message of every QGIS export is no longer shown (set by its Ignore
// button, never cleared while the program runs).
extern bool QGISMessageOff;
// The flow threshold of the pipe-data export, m3/s, set by every export.
extern double QGISMinFlow;
// Layers were written once without a georeference after the warning; it is
// not given again while the program runs.
extern bool UnsetGeoreferenceWarned;

// What an export says when no layer was ticked, and writes nothing.
inline constexpr const char* kNothingChosenMessage =
    "No layer was chosen: tick the layers to export. No file was written.";
// Whether the prepared transform is the factory one (central meridian 0, no
// offsets, no rotation, scaling 1): the network has not been georeferenced.
bool georeferenceUnset(const TransformState& state);
// The warning before layers are written without a georeference, naming where
// the network's first pipe would lie.
std::string unsetGeoreferenceQuestion(double longitude, double latitude, char sep);

// The grids as the window shows the record: the central meridian as a whole
// number, rows 1..5 in the general format, node x and y with 1 decimal,
// longitude and latitude with 8, all with `sep`.
GeoreferenceCells cellsFromRecord(const model::ParSetRecordT& record, char sep);

// ---- The settings file ".pam" --------------------------------------------

// The 15 lines "key<TAB>value" with CR LF, the cell texts as they stand (UTF-8).
std::string pamText(const GeoreferenceCells& cells);
// Applies the lines of a ".pam" text (UTF-8) to `cells`: keys without regard
// to case, the values brought to the decimal separator `sep`, a hemisphere
// value other than "N" the southern one; unknown keys and missing settings
// change nothing.
void applyPamText(std::string_view text, char sep, GeoreferenceCells& cells);
// The chosen name with its extension replaced by (or given) ".pam".
std::string pamFileName(const std::string& chosen);
// Writes the file whole; throws base::FileError naming it.
void savePamFile(const std::string& path, const GeoreferenceCells& cells);
// Reads the file (UTF-8, or Windows-1252 when not valid UTF-8) over a copy of
// `current`; throws base::FileError naming it, and `current` stays as it was.
GeoreferenceCells loadPamFile(const std::string& path, char sep, const GeoreferenceCells& current);

// ---- Storing the settings --------------------------------------------------

// Stores the cells in `record` in the field order (hemisphere, central
// meridian, rows 1..5, then the nodes row by row). Returns an empty text, or
// the conversion error of the first cell that is not a number (for the central
// meridian, not a whole number); the fields before it keep their new values.
std::string storeSettings(const GeoreferenceCells& cells, char sep, model::ParSetRecordT& record);

// Stores the cells in ParSetRecord and, when the parameter file named in the
// project record exists, rewrites it whole through a temporary file. Returns
// an empty text or the message (conversion error or file error); the file is
// not touched when a cell fails. Either failure leaves ParSetRecord as it was.
std::string SaveToParameterFile(const GeoreferenceCells& cells, char sep);
// The file half of it: rewrites the parameter file from ParSetRecord when the
// file named in the project record exists. Returns an empty text or the message.
std::string rewriteParameterFileIfPresent();

// ---- The export command ----------------------------------------------------

enum class ExportSender { Network, PipeData };

struct ExportRequest {
    ExportSender sender = ExportSender::Network;
    GeoreferenceCells cells;
    std::string aboveFlowText = "0"; // L/s, the locale's separator
    NetworkExportChoice choice;
    // The pipe-data export: ticks, band texts (the year row comes back tidied
    // whenever the network has pipe ages), modes and clock; minFlow is set here.
    PipeDataChoice pipeData;
    // Without the wall-loss list, the remaining life asks the settings dialog
    // to build it (the window); headless the list is built directly.
    bool askSettingsDialog = false;
};

// The export command: stores the settings (a failing cell stops it before any
// layer), sets QGISMinFlow from the flow text (a text that is not a number is
// reported and taken as 0), prepares the transform, writes the layers of the
// sender as one set in the layer folder (made with its parents), names the
// layers left out for want of results, and shows the done message unless
// QGISMessageOff; its Ignore sets QGISMessageOff. With no layer ticked it
// says so and writes nothing; without a georeference it asks once before
// writing (No writes nothing). Returns true when the
// layers were written; `written`, when given, then holds the layers.
// Every band and year cell is checked before any file is touched; the pipe
// data refuse without results of the loaded network.
bool exportQgis(ExportRequest& request, char sep, base::MessageSink& sink,
                std::vector<QgisLayer>* written = nullptr);

// The marked pipes, the flow path or the air-flow net `net` as one layer: the
// precondition's message and no file when it fails; else the transform from
// `cells`, the layer, and the done message.
bool exportLineLayer(LineLayer kind, std::int32_t net, const GeoreferenceCells& cells, char sep,
                     base::MessageSink& sink, std::vector<QgisLayer>* written = nullptr);

// The node-release circles of the ticked quantities: refuses without results
// of the loaded network; every grid cell is checked before any file is touched.
bool exportReleases(const ReleaseChoice& choice, const GeoreferenceCells& cells, char sep, base::MessageSink& sink,
                    std::vector<QgisLayer>* written = nullptr);

} // namespace corvane::gis
