// "gis": the georeference transform and the QGIS network layers without the
// window. The settings come from the project's parameter set.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "cvtool/Command.h"
#include "cvtool/OpenAndRun.h"
#include "cvtool/TerminalUi.h"
#include "gis/Georeference.h"
#include "gis/GisSettings.h"
#include "gis/LayerFiles.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"

namespace cvtool {
namespace {

using namespace corvane;

constexpr const char* kGisUsage =
    "gis point PROJECT.cvp X Y [--pam FILE] | gis xy PROJECT.cvp LON LAT [--pam FILE] | gis pam PROJECT.cvp OUT | "
    "gis calibrate PROJECT.cvp X1 Y1 LON1 LAT1 X2 Y2 LON2 LAT2 [--south] [--radius R] [--store] | "
    "gis export PROJECT.cvp --layers LIST|all [--no-force-mains] [--above L/S] [--pam FILE] [run options] "
    "(the export stores the settings in the parameter file first, as the window does)";

std::string absolute(const std::string& path) { return std::filesystem::absolute(path).lexically_normal().string(); }

// Opens the project and loads its converted network and node table, as the
// main window does before the window can be used.
bool open(const std::string& project) {
    TerminalBuilderUi ui;
    if (project::openProjectFile(absolute(project), ui) != project::CommandResult::Done) return false;
    project::HeadlessLoaderUi loaderUi;
    const std::string nodes = model::ProjectSetupRecord.NodeFixedRecordFile.utf8();
    return project::Loadconvertednetwork(ui, loaderUi) &&
           (nodes.empty() || !base::fileExists(nodes) || project::LoadNodeFixedFile(ui, loaderUi));
}

double number(const std::string& text) {
    double v = 0;
    if (!base::parseNumber(text, '.', v)) throw UsageError("'" + text + "' is not a number");
    return v;
}

std::string text(double v) { return base::formatShortest(v); }

// The window's cells as the parameter set fills them.
gis::GeoreferenceCells storedCells() {
    const auto& p = model::ParSetRecord;
    gis::GeoreferenceCells c;
    c.hemisphereItem = p.NorthSouth == u'N' ? 0 : 1;
    c.par = {text(p.CentralMeridian), text(p.Northing), text(p.Easting),
             text(p.Rotation),        text(p.Scaling),  text(p.EarthRadius)};
    c.nodes[0] = {text(p.Node1x), text(p.Node1y), text(p.Node1Long), text(p.Node1Lat)};
    c.nodes[1] = {text(p.Node2x), text(p.Node2y), text(p.Node2Long), text(p.Node2Lat)};
    return c;
}

// The stored cells, or those of a ".pam" file loaded over them as the
// window's "Load" does.
gis::GeoreferenceCells settingsCells(const std::string& pam) {
    if (pam.empty()) return storedCells();
    return gis::loadPamFile(pam, '.', storedCells());
}

bool prepare(gis::TransformState& state, const gis::GeoreferenceCells& cells) {
    const std::string message = gis::FindGenGISpar(cells, '.', state);
    if (message.empty()) return true;
    std::cerr << "message: " << message << '\n';
    return false;
}

int runPoint(Args args, bool toLongLat) {
    std::string pam;
    takeOption(args, "--pam", pam);
    expectCount(args, 4, kGisUsage);
    const double a = number(args[2]), b = number(args[3]);
    if (!open(args[1])) return 1;
    gis::TransformState state;
    try {
        if (!prepare(state, settingsCells(pam))) return 1;
    } catch (const base::FileError& e) {
        std::cerr << "message: " << e.what() << '\n';
        return 1;
    }
    if (toLongLat) {
        gis::GetLongLatGIS(state, a, b);
        std::cout << base::formatFixed(state.LongGIS, 9, '.') << '\t' << base::formatFixed(state.LatGIS, 9, '.')
                  << '\n';
        return 0;
    }
    const std::size_t n = std::min<std::size_t>(model::ProjectSetupRecord.nNodes, model::NodeFixed.size());
    if (n == 0) {
        std::cerr << "message: the network has no nodes to start from\n";
        return 1;
    }
    double x0 = 0, y0 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        x0 += model::NodeFixed[i].X;
        y0 += model::NodeFixed[i].Y;
    }
    double x = 0, y = 0;
    if (!gis::localFromLongLat(state, a, b, x0 / static_cast<double>(n), y0 / static_cast<double>(n), x, y)) {
        std::cerr << "message: finding (x,y) did not iterate\n";
        return 1;
    }
    std::cout << base::formatFixed(x, 2, '.') << '\t' << base::formatFixed(y, 2, '.') << '\n';
    return 0;
}

int runCalibrate(Args args) {
    const bool south = takeFlag(args, "--south");
    const bool store = takeFlag(args, "--store");
    std::string radius = "6371000";
    takeOption(args, "--radius", radius);
    expectCount(args, 10, kGisUsage);
    for (std::size_t i = 2; i < 10; ++i) number(args[i]);
    if (!open(args[1])) return 1;
    gis::GeoreferenceCells cells = storedCells();
    cells.hemisphereItem = south ? 1 : 0;
    cells.par[5] = radius;
    cells.nodes[0] = {args[2], args[3], args[4], args[5]};
    cells.nodes[1] = {args[6], args[7], args[8], args[9]};
    const gis::CalibrationResult result = gis::calibrate(cells, '.', model::ParSetRecord);
    if (!result.ok) {
        std::cerr << "message: " << result.message << '\n';
        return 1;
    }
    const char* names[] = {"central meridian", "northing", "easting", "rotation", "scaling"};
    for (std::size_t r = 0; r < 5; ++r) std::cout << names[r] << '\t' << result.rows[r] << '\n';
    if (store) {
        if (const std::string message = gis::rewriteParameterFileIfPresent(); !message.empty()) {
            std::cerr << "message: " << message << '\n';
            return 1;
        }
    }
    return 0;
}

int runPam(const Args& args) {
    expectCount(args, 3, kGisUsage);
    if (!open(args[1])) return 1;
    const std::string out = gis::pamFileName(absolute(args[2]));
    try {
        gis::savePamFile(out, gis::cellsFromRecord(model::ParSetRecord, '.'));
    } catch (const base::FileError& e) {
        std::cerr << "message: " << e.what() << '\n';
        return 1;
    }
    std::cout << out << '\n';
    return 0;
}

int runExport(Args args) {
    std::string list;
    if (!takeOption(args, "--layers", list)) throw UsageError(std::string("usage: cvtool ") + kGisUsage);
    gis::ExportRequest request;
    gis::NetworkExportChoice& choice = request.choice;
    choice.includeForceMains = !takeFlag(args, "--no-force-mains");
    takeOption(args, "--above", request.aboveFlowText);
    std::string pam;
    takeOption(args, "--pam", pam);
    if (list == "all") {
        choice.ticked.fill(true);
    } else if (!list.empty()) {
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t end = list.find(',', start);
            if (end == std::string::npos) end = list.size();
            long long k = 0;
            if (!base::parseInteger(list.substr(start, end - start), k) || k < 0 || k >= static_cast<long long>(gis::kNetworkItemCount))
                throw UsageError("--layers takes 'all' or item numbers 0..10 separated by commas");
            choice.ticked[static_cast<std::size_t>(k)] = true;
            start = end + 1;
        }
    }
    Args project(args.begin() + 1, args.end());
    // The role layers read the first step of a run.
    const bool needsRun = choice.ticked[gis::kPumpStations] || choice.ticked[gis::kForceMainDischarges] ||
                          choice.ticked[gis::kGasEquilibriumCallouts];
    engine::RunContext run;
    if (needsRun) {
        TerminalEngineHost host;
        if (const int code = openAndRun(project, run, host); code != 0) return code;
        choice.gas = gis::GasConstants{model::Rea_b, run.temperature.HenryH2S, run.temperature.HenryMM};
    } else {
        expectCount(project, 1, kGisUsage);
        if (!open(project[0])) return 1;
    }
    try {
        request.cells = settingsCells(pam);
    } catch (const base::FileError& e) {
        std::cerr << "message: " << e.what() << '\n';
        return 1;
    }
    TerminalBuilderUi sink;
    std::vector<gis::QgisLayer> layers;
    if (!gis::exportQgis(request, '.', sink, &layers)) return 1;
    for (const gis::QgisLayer& l : layers) std::cout << l.fileName() << '\t' << l.features() << '\n';
    return 0;
}

int runGis(const Args& args) {
    if (args.empty()) throw UsageError(std::string("usage: cvtool ") + kGisUsage);
    if (args[0] == "point") return runPoint(args, true);
    if (args[0] == "xy") return runPoint(args, false);
    if (args[0] == "calibrate") return runCalibrate(args);
    if (args[0] == "export") return runExport(args);
    if (args[0] == "pam") return runPam(args);
    throw UsageError(std::string("usage: cvtool ") + kGisUsage);
}

const CommandRegistration kGis({"gis", kGisUsage, "georeference points, calibrate, write the QGIS layers", runGis});

} // namespace
} // namespace cvtool
