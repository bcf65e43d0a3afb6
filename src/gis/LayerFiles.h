#pragma once
// QGIS delimited-text layers ("Label;WKT_geom", CR LF, UTF-8) and the network
// export. Every layer of one export is staged and put in place as one set, so
// a failing export leaves the layers of the previous one as they were.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/MessageSink.h"
#include "gis/Georeference.h"

namespace corvane::gis {

// The layer folder: the network text file's folder and "QGIS data files".
std::string qgisFolder(std::string_view networkFileName);

// One layer's file name and its text, header line included.
class QgisLayer {
public:
    explicit QgisLayer(std::string fileName);
    const std::string& fileName() const { return m_fileName; }
    const std::string& text() const { return m_text; }
    std::size_t features() const { return m_features; }
    // `label` is UTF-8.
    void addPoint(std::string_view label, double lon, double lat);
    void addLine(std::string_view label, double lon1, double lat1, double lon2, double lat2);
    // One ring of longitude, latitude pairs, closed by the caller.
    void addPolygon(std::string_view label, const std::vector<double>& lonLat);
    // Room for `bytes` more of text, for writers that know their size.
    void reserve(std::size_t bytes) { m_text.reserve(m_text.size() + bytes); }
    // A row whose geometry text was built once for several rows (lineWkt).
    void addGeometry(std::string_view label, std::string_view wkt);

private:
    std::string m_fileName;
    std::string m_text;
    std::size_t m_features = 0;
};

// A label as a layer line holds it: quoted, inner quotes doubled, when it
// holds ";", a quote or a line break (readers lose the line otherwise).
void appendLabel(std::string& out, std::string_view label);
// A coordinate: fixed with 8 decimals, always with ".".
void appendCoordinate(std::string& out, double degrees);
// A point's "lon lat" text, and the line between two such texts as addLine
// writes it: the result layers draw one line under many labels.
void appendLonLat(std::string& out, double lon, double lat);
void assignLineWkt(std::string& out, std::string_view from, std::string_view to);
// The material layer's file name; "/", "\" and control characters become "_"
// so that a name never leaves the folder or stops the export.
std::string materialLayerName(std::string_view material);

// Makes `folder` (with its parents) and puts every layer in place as one set
// under the journal of `projectFile`. Throws base::FileError naming the file.
void writeLayers(const std::string& folder, const std::vector<QgisLayer>& layers, const std::string& projectFile);

// The items of the network list, in order.
enum NetworkItem : std::size_t {
    kGravityPipes,
    kForceMains,
    kSpecialStructures,
    kAllNodes,
    kPumpStations,
    kForceMainDischarges,
    kDosingNodes,
    kNodeCallouts,
    kXyCallouts,
    kGasEquilibriumCallouts,
    kPipeMaterials,
    kNetworkItemCount
};
extern const std::array<const char*, kNetworkItemCount> kNetworkItemCaptions;

// What the gas-equilibrium labels need of the last run.
struct GasConstants {
    double beta = 0;     // working value of Rea_b
    double henryH2S = 0; // at the water temperature of the last run
    double henryMM = 0;
};

struct NetworkExportChoice {
    std::array<bool, kNetworkItemCount> ticked{};
    bool includeForceMains = true;
    GasConstants gas;
};

// Builds the ticked network layers from the loaded model with a prepared
// transform. Layers that read step-0 results are left out without results of
// the loaded network; `skipped` then names them. The x,y callouts are taken
// as loaded (the caller reloads them first); the node callouts are reloaded
// from the project's converted file, which throws base::FileError naming it
// when it cannot be read or fails the record checks.
std::vector<QgisLayer> buildNetworkLayers(const NetworkExportChoice& choice, TransformState& state,
                                          std::vector<std::string>& skipped);

// The one message naming the layers left out for want of results.
std::string skippedLayersMessage(const std::vector<std::string>& skipped);

} // namespace corvane::gis
