#pragma once
// The names the program gives the QGIS layer files it writes into the folder
// "QGIS data files" beside the network text file. Only files of these forms
// there are the project's own: any other file of the folder (a QGIS project
// of the user's, a layer of the user's named "QGIS_…") is not.
#include <array>
#include <cstddef>
#include <string_view>

namespace corvane::project {

// The network and node layers, by their item (gravity pipes … gas
// equilibrium callouts).
inline constexpr std::array<const char*, 10> kQgisNetworkLayerFiles = {
    "QGIS_Pipes_Gravity.txt",      "QGIS_Pipes_Force.txt",
    "QGIS_Pipes_Special.txt",      "QGIS_Nodes_All.txt",
    "QGIS_Nodes_PumpStations.txt", "QGIS_Nodes_ForceMainDischarges.txt",
    "QGIS_Nodes_DosingNodes.txt",  "QGIS_Nodes_CalloutNodes.txt",
    "QGIS_Nodes_xyCallouts.txt",   "QGIS_Nodes_GasEquilibriumNodes.txt"};
// One layer per pipe material: the prefix, the material, ".txt".
inline constexpr std::string_view kQgisMaterialLayerPrefix = "QGIS_PipeMaterial_";
// The releases at the nodes, by their item (air … methane).
inline constexpr std::array<const char*, 5> kQgisReleaseLayerFiles = {
    "QGIS_Par_Nodes_Air release.txt", "QGIS_Par_Nodes_H2S release.txt", "QGIS_Par_Nodes_MM release.txt",
    "QGIS_Par_Nodes_Tracer release.txt", "QGIS_Par_Nodes_Methane release.txt"};
inline constexpr const char* kQgisMarkedPipesFile = "QGIS_MarkedPipes.txt";
inline constexpr const char* kQgisFlowPathFile = "QGIS_FlowPath.txt";
// An air-flow net's layer: the prefix, the net's number, " .txt".
inline constexpr std::string_view kQgisAirFlowNetPrefix = "QGIS_AirFlowNet_";
inline constexpr std::string_view kQgisAirFlowNetSuffix = " .txt";
// The result layers of pipe data, by their item: the stem (ending in a
// blank), the band's texts "<from>-<to>", ".txt".
inline constexpr std::array<const char*, 14> kQgisPipeDataStems = {
    "QGIS_Par_Pipes_Dissolved Sulfide ", "QGIS_Par_Pipes_H2Sgas ",      "QGIS_Par_Pipes_MethylMercaptanGas ",
    "QGIS_Par_Pipes_Corrosion ",         "QGIS_Par_Pipes_DO ",          "QGIS_Par_Pipes_Qwater ",
    "QGIS_Par_Pipes_Vwater ",            "QGIS_Par_Pipes_ShearStress ", "QGIS_Par_Pipes_Qgas ",
    "QGIS_Par_Pipes_Vgas ",              "QGIS_Par_Pipes_AirPressure ", "QGIS_Par_Pipes_Year_Placed ",
    "QGIS_Par_Pipes_Lost_Thickness ",    "QGIS_Par_Pipes_Remaining_Life "};
// The remaining life of the pipes without a loaded age.
inline constexpr const char* kQgisUnknownLifeStem = "QGIS_Par_Pipes_Remaining_Life_Unknown ";

} // namespace corvane::project
