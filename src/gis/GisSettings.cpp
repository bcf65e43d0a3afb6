/*
 * Keeps the georeference settings in three forms (grid cell texts, the parameter record and ".pam"
 * files) and drives the QGIS layer exports. An export stores the cells into the parameter record
 * and file, and FindGenGISpar turns them into the TransformState the layer builders use for every
 * point. Each export checks its inputs first. It then builds layers inside a try that turns file
 * and georeference errors into messages, asks once about an unset georeference, and writes files
 * only when all of that succeeded. Three globals carry state across calls: whether the done
 * message is silenced, the minimum flow, and whether the unset question was accepted.
 */
#include "gis/GisSettings.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/TextLines.h"
#include "engine/quality/ResultsCheck.h"
#include "model/Globals.h"
#include "model/ParameterSetChange.h"
#include "parameters/settings/SetupMaterials.h"
#include "project/OwnFiles.h"
#include "project/ProjectFiles.h"

namespace corvane::gis {

// Set when the user answers Ignore to the done message; from then on no done message is shown.
bool QGISMessageOff = false;
// The minimum flow read by the last exportQgis call: the typed value times 0.001.
double QGISMinFlow = 0;
// Set once the user agrees to write layers without a georeference, so that question is asked at
// most once.
bool UnsetGeoreferenceWarned = false;

namespace {

// The keys of the ".pam" lines in their order; the cell of each follows from
// its position: 1..6 the settings grid, 7..14 the calibration rows.
constexpr std::array<const char*, 15> kPamKeys = {
    "ini=NorthSouth", "ini=Central Meridian", "ini=Northing", "ini=Easting", "ini=Roation",
    "ini=Scaling",    "ini=EarthRadius",      "ini=Node1x",   "ini=Node1y",  "ini=Node1Long",
    "ini=Node1Lat",   "ini=Node2x",           "ini=Node2y",   "ini=Node2Long", "ini=Node2Lat"};

// Maps a key index to its cell: 1..6 go to par[0..5] and 7..14 go to the nodes row by row, so 10
// (Node1Lat) gives nodes[0][3] and 11 (Node2x) gives nodes[1][0]; index 0, the hemisphere, has no
// text cell and gives nullptr.
std::string* pamCell(GeoreferenceCells& cells, std::size_t key) {
    if (key >= 1 && key <= 6) return &cells.par[key - 1];
    if (key >= 7 && key <= 14) return &cells.nodes[(key - 7) / 4][(key - 7) % 4];
    return nullptr;
}

std::string floatError(const std::string& cell) { return "'" + cell + "' is not a valid floating point value"; }

} // namespace

// Node x and y get 1 decimal, longitudes and latitudes 8; any NorthSouth other than 'N' becomes
// the southern item.
GeoreferenceCells cellsFromRecord(const model::ParSetRecordT& p, char sep) {
    GeoreferenceCells c;
    c.hemisphereItem = p.NorthSouth == u'N' ? 0 : 1;
    c.par = {std::to_string(p.CentralMeridian), base::formatGeneral(p.Northing, sep),
             base::formatGeneral(p.Easting, sep),   base::formatGeneral(p.Rotation, sep),
             base::formatGeneral(p.Scaling, sep),   base::formatGeneral(p.EarthRadius, sep)};
    const auto row = [sep](double x, double y, double lon, double lat) {
        return std::array<std::string, 4>{base::formatFixed(x, 1, sep), base::formatFixed(y, 1, sep),
                                          base::formatFixed(lon, 8, sep), base::formatFixed(lat, 8, sep)};
    };
    c.nodes[0] = row(p.Node1x, p.Node1y, p.Node1Long, p.Node1Lat);
    c.nodes[1] = row(p.Node2x, p.Node2y, p.Node2Long, p.Node2Lat);
    return c;
}

std::string pamText(const GeoreferenceCells& cells) {
    // The copy is needed because pamCell takes non-const cells.
    GeoreferenceCells copy = cells;
    std::string out;
    out.reserve(512);
    for (std::size_t k = 0; k < kPamKeys.size(); ++k) {
        out += kPamKeys[k];
        out += '\t';
        // Index 0 writes the hemisphere as N or S and every other index writes its cell text as it
        // stands: one key, a tab and a value per line, with CRLF ends.
        out += k == 0 ? (cells.hemisphereItem == 0 ? "N" : "S") : *pamCell(copy, k);
        out += "\r\n";
    }
    return out;
}

// Keys compare without regard to ASCII case and the value is the text between the first and second
// tab. Unknown keys are skipped, a repeated key keeps its last value, and cells whose key is
// absent keep what they had.
void applyPamText(std::string_view fileText, char sep, GeoreferenceCells& cells) {
    std::array<std::string, kPamKeys.size()> keys;
    for (std::size_t k = 0; k < keys.size(); ++k) keys[k] = base::asciiLower(kPamKeys[k]);
    // The other decimal separator: with sep ',' every '.' in a line becomes ','; with any other
    // sep every ',' becomes sep.
    const char from = sep == ',' ? '.' : ',';
    std::size_t start = 0;
    // The line ends by the rule every text the program reads is cut by; an
    // empty text is one empty line.
    const std::string text = base::normalisedLineEnds(fileText);
    while (true) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        // The added tab makes find succeed on every line: a line with no tab becomes a key with an
        // empty value.
        line += '\t';
        // Lines holding the project name keep their characters unchanged.
        if (base::asciiLower(line).find("ini=project name") == std::string::npos)
            for (char& ch : line)
                if (ch == from) ch = sep;
        const std::size_t tab = line.find('\t');
        const std::string key = base::asciiLower(line.substr(0, tab));
        const std::size_t valueEnd = line.find('\t', tab + 1);
        const std::string value =
            valueEnd == std::string::npos ? line.substr(tab + 1) : line.substr(tab + 1, valueEnd - tab - 1);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (key != keys[k]) continue;
            if (k == 0)
                cells.hemisphereItem = value == "N" ? 0 : 1;
            else
                *pamCell(cells, k) = value;
            break;
        }
        // A final line end produces no extra empty line; an empty text runs the body once.
        if (end >= text.size()) break;
        start = end + 1;
        if (start >= text.size()) break;
    }
}

std::string pamFileName(const std::string& chosen) {
    std::filesystem::path p(chosen);
    // "net.inp" becomes "net.pam"; a name with no extension gets ".pam" appended.
    p.replace_extension(".pam");
    return p.string();
}

void savePamFile(const std::string& path, const GeoreferenceCells& cells) {
    base::writeFileAtomic(path, pamText(cells), base::LinkAtName::Follow);
}

GeoreferenceCells loadPamFile(const std::string& path, char sep, const GeoreferenceCells& current) {
    // Starting from current means a file that lacks some keys leaves those cells as they were.
    GeoreferenceCells cells = current;
    applyPamText(base::decodeTextFile(base::readWholeFile(path)), sep, cells);
    return cells;
}

// Fields are written in order and the first bad cell stops the loop, so the fields before it
// already hold new values; SaveToParameterFile wraps this call for that reason. The central
// meridian must be an integer within the int32 range.
std::string storeSettings(const GeoreferenceCells& cells, char sep, model::ParSetRecordT& record) {
    record.NorthSouth = cells.hemisphereItem == 0 ? u'N' : u'S';
    long long meridian = 0;
    if (!base::parseInteger(cells.par[0], meridian) || meridian < std::numeric_limits<std::int32_t>::min() ||
        meridian > std::numeric_limits<std::int32_t>::max())
        return "'" + cells.par[0] + "' is not a valid integer value";
    record.CentralMeridian = static_cast<std::int32_t>(meridian);
    double* const fields[] = {&record.Northing,  &record.Easting,  &record.Rotation, &record.Scaling,
                              &record.EarthRadius, &record.Node1x, &record.Node1y,   &record.Node1Long,
                              &record.Node1Lat,  &record.Node2x,   &record.Node2y,   &record.Node2Long,
                              &record.Node2Lat};
    for (std::size_t f = 0; f < std::size(fields); ++f) {
        // Indices 0..4 read par[1..5] and 5..12 read the node cells row by row; for example, index
        // 9 reads nodes[1][0] into Node2x.
        const std::string& cell = f < 5 ? cells.par[f + 1] : cells.nodes[(f - 5) / 4][(f - 5) % 4];
        double v = 0;
        if (!base::parseNumber(cell, sep, v)) return floatError(cell);
        *fields[f] = v;
    }
    return {};
}

std::string SaveToParameterFile(const GeoreferenceCells& cells, char sep) {
    // A cell that is no number, or a write refused, leaves the parameter set as it was.
    model::ParameterSetChange change;
    std::string message = storeSettings(cells, sep, model::ParSetRecord);
    if (!message.empty()) return message;
    message = rewriteParameterFileIfPresent();
    // The change is marked stored only when both the record and any existing parameter file took
    // the settings.
    if (message.empty()) change.stored();
    return message;
}

std::string rewriteParameterFileIfPresent() {
    const std::string path = project::projectParameterFile();
    // A project with no parameter file path, or whose file does not exist, needs no rewrite and
    // gives no message.
    if (path.empty() || !base::fileExists(path)) return {};
    try {
        project::writeParameterFile();
    } catch (const base::FileError& e) {
        return e.what();
    }
    return {};
}

// Exact comparisons against the state FindGenGISpar makes from central meridian 0, zero offsets
// and rotation, and scaling 1; a rotation of 360 degrees does not count as unset.
bool georeferenceUnset(const TransformState& state) {
    return state.TransCentralMeridian == 0 && state.TransNorthing == 0 && state.TransEasting == 0 &&
           state.TransRotation == 0 && state.TransScaling == 1;
}

std::string unsetGeoreferenceQuestion(double longitude, double latitude, char sep) {
    return "No georeference is set (central meridian 0, no offsets, no rotation, scaling 1): the network's x, y are "
           "taken as UTM coordinates, and the layers are placed near longitude " +
           base::formatFixed(longitude, 2, sep) + ", latitude " + base::formatFixed(latitude, 2, sep) +
           ". Calibrate on two nodes first to place them on the map. Write the layers anyway?";
}

namespace {

constexpr const char* kIgnoreHint = " - press <Ignore> to not showing this message again";
constexpr const char* kNoResults = "No results of the loaded network: run the project first";

void doneMessage(const std::string& folder, bool hint, base::MessageSink& sink) {
    if (QGISMessageOff) return;
    std::string shown = folder;
    while (shown.size() > 1 && (shown.back() == '/' || shown.back() == '\\')) shown.pop_back();
    const base::MsgButton answer =
        sink.message(base::MsgKind::Information, "Export files created at " + shown + (hint ? kIgnoreHint : ""),
                     base::kMbOk | base::kMbIgnore, base::kMbOk);
    if (answer == base::kMbIgnore) QGISMessageOff = true;
}

std::string layerFolder() { return qgisFolder(model::ProjectSetupRecord.NetworkFileName.utf8()); }

// Before the first layers written without a georeference: where they would
// lie, and whether to write them. False: nothing is to be written.
bool writeDespiteUnsetGeoreference(TransformState& state, char sep, base::MessageSink& sink) {
    // Nothing to ask when the question was already accepted or when a georeference is set.
    if (UnsetGeoreferenceWarned || !georeferenceUnset(state)) return true;
    double x = 0, y = 0;
    // The first pipe's upstream end shows where the layers would land; with no pipes the point (0,
    // 0) is used instead.
    const std::size_t pipes = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
    if (pipes > 0) {
        x = model::PipeLayout[0].UpX;
        y = model::PipeLayout[0].UpY;
    }
    GetLongLatGIS(state, x, y);
    if (sink.message(base::MsgKind::Warning, unsetGeoreferenceQuestion(state.LongGIS, state.LatGIS, sep),
                     base::kMbYes | base::kMbNo, base::kMbYes) != base::kMbYes)
        return false;
    // Only a Yes is remembered; a No means the question comes again at the next export.
    UnsetGeoreferenceWarned = true;
    return true;
}

bool put(const std::string& folder, std::vector<QgisLayer>& layers, base::MessageSink& sink,
         std::vector<QgisLayer>* written) {
    try {
        writeLayers(folder, layers, project::currentProjectFile());
    } catch (const base::FileError& e) {
        sink.error(e.what());
        return false;
    }
    // On success the layers are moved into *written, leaving the caller's vector moved-from.
    if (written) *written = std::move(layers);
    return true;
}

} // namespace

bool exportQgis(ExportRequest& request, char sep, base::MessageSink& sink, std::vector<QgisLayer>* written) {
    // Settings are stored first, so they are kept even when a later check stops the export.
    if (const std::string message = SaveToParameterFile(request.cells, sep); !message.empty()) {
        sink.error(message);
        return false;
    }
    double above = 0;
    if (base::parseNumber(request.aboveFlowText, sep, above)) {
        // The typed value is scaled by 0.001; a text that is not a number gives an information
        // message and 0, and the export goes on.
        QGISMinFlow = above * 0.001;
    } else {
        sink.message(base::MsgKind::Information,
                     "The string " + request.aboveFlowText + " must be a numerical value. It is assumed 0", base::kMbOk);
        QGISMinFlow = 0;
    }
    const bool pipeAges = model::ProjectSetupRecord.PipeAgeGiven;
    PipeDataChoice& data = request.pipeData;
    data.minFlow = QGISMinFlow;
    // Every cell is read before a layer is made: a typo changes no file.
    if (request.sender == ExportSender::PipeData) {
        if (!engine::resultsAvailable()) {
            sink.error(kNoResults);
            return false;
        }
        if (const std::string message = checkPipeDataBands(data, pipeAges, sep); !message.empty()) {
            sink.error(message);
            return false;
        }
    } else if (pipeAges) {
        if (const std::string message = tidyYearBounds(data.bands[kYearPlaced]); !message.empty()) {
            sink.error(message);
            return false;
        }
    }
    TransformState state;
    if (const std::string message = FindGenGISpar(request.cells, sep, state); !message.empty()) {
        sink.error(message);
        return false;
    }
    const std::string folder = layerFolder();
    std::vector<std::string> skipped;
    std::vector<QgisLayer> layers;
    try {
        if (request.sender == ExportSender::Network) {
            // When the x,y callouts layer is ticked, the converted callouts must load before the
            // network layers are built.
            if (request.choice.ticked[kXyCallouts] && !project::LoadConvertedXYcallouts(sink)) return false;
            layers = buildNetworkLayers(request.choice, state, skipped);
        } else {
            // The remaining life layer needs the wall loss list; the settings dialog may build it,
            // and if it did not, it is built directly.
            if (pipeAges && data.ticked[kRemainingLife] && !model::WallLossToFailureList) {
                if (request.askSettingsDialog) settings::showSetupOnMaterials();
                if (!model::WallLossToFailureList) settings::buildWallLossToFailureList();
            }
            layers = buildPipeDataLayers(data, pipeAges, sep, state);
        }
    } catch (const base::FileError& e) {
        sink.error(e.what());
        return false;
    } catch (const GeoreferenceError& e) {
        sink.error(e.what()); // no layer is written
        return false;
    }
    // No layer means nothing was chosen or every chosen layer was skipped; either way no file is
    // written.
    if (layers.empty()) {
        if (skipped.empty())
            sink.inform(kNothingChosenMessage);
        else
            sink.warn(skippedLayersMessage(skipped) + " No file was written.");
        return false;
    }
    // Asked after the layers are built and before any file is written, so a No leaves the folder
    // untouched.
    if (!writeDespiteUnsetGeoreference(state, sep, sink)) return false;
    if (!put(folder, layers, sink, written)) return false;
    if (!skipped.empty()) sink.warn(skippedLayersMessage(skipped));
    doneMessage(folder, true, sink);
    return true;
}

bool exportLineLayer(LineLayer kind, std::int32_t net, const GeoreferenceCells& cells, char sep,
                     base::MessageSink& sink, std::vector<QgisLayer>* written) {
    // The precondition first: a failing one touches no folder or file.
    std::vector<std::size_t> pipes;
    std::string file;
    if (const std::string precondition = lineLayerPipes(kind, net, pipes, file); !precondition.empty()) {
        sink.message(base::MsgKind::Information, precondition, base::kMbOk);
        return false;
    }
    TransformState state;
    if (const std::string message = FindGenGISpar(cells, sep, state); !message.empty()) {
        sink.error(message);
        return false;
    }
    std::vector<QgisLayer> layers;
    // Here the unset question comes before the single layer is built.
    if (!writeDespiteUnsetGeoreference(state, sep, sink)) return false;
    try {
        layers.push_back(buildLineLayer(file, pipes, state));
    } catch (const GeoreferenceError& e) {
        sink.error(e.what());
        return false;
    }
    const std::string folder = layerFolder();
    if (!put(folder, layers, sink, written)) return false;
    doneMessage(folder, true, sink);
    return true;
}

bool exportReleases(const ReleaseChoice& choice, const GeoreferenceCells& cells, char sep, base::MessageSink& sink,
                    std::vector<QgisLayer>* written) {
    if (!engine::resultsAvailable()) {
        sink.error(kNoResults);
        return false;
    }
    std::array<std::array<double, 3>, kReleaseItemCount> values{};
    if (const std::string message = checkReleaseCells(choice, sep, values); !message.empty()) {
        sink.error(message);
        return false;
    }
    TransformState state;
    if (const std::string message = FindGenGISpar(cells, sep, state); !message.empty()) {
        sink.error(message);
        return false;
    }
    std::vector<QgisLayer> layers;
    try {
        layers = buildReleaseLayers(choice, values, sep, state);
    } catch (const GeoreferenceError& e) {
        sink.error(e.what());
        return false;
    }
    if (layers.empty()) {
        sink.inform(kNothingChosenMessage);
        return false;
    }
    if (!writeDespiteUnsetGeoreference(state, sep, sink)) return false;
    const std::string folder = layerFolder();
    if (!put(folder, layers, sink, written)) return false;
    // The release export's done message carries no Ignore hint, though the Ignore button still
    // silences later ones.
    doneMessage(folder, false, sink);
    return true;
}

} // namespace corvane::gis
