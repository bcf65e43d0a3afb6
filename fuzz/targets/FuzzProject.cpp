/*
 * Builds one small converted project in a fresh temporary folder, once per process, and keeps a
 * copy of it so that each fuzz input can start from the same state. prepareProject picks /dev/shm
 * when it is writable, runs every conversion and the loaders on fixture files, and writes a
 * hydraulics cache and the project file. It then stores copies of the live model and project state
 * in a Built held by a static pointer. restoreState puts the whole copy back, while
 * restoreRecordsOnly restores just three records and the project state over an empty model. Every
 * accessor needs prepareProject to have succeeded first, since built() is null until then.
 */
#include "FuzzProject.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <unistd.h>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "engine/hydraulics/HydraulicsCache.h"
#include "model/Globals.h"
#include "model/ProjectSetupRecord.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "project/ProjectState.h"
#include "project/StartupRestore.h"
#include "project/conversions/AirFlowConversion.h"
#include "project/conversions/CalloutConversion.h"
#include "project/conversions/DosingConversion.h"
#include "project/conversions/FlowConversion.h"
#include "project/conversions/MatterConversion.h"
#include "project/conversions/NodeConversion.h"
#include "project/conversions/RestrictionConversion.h"
#include "project/conversions/SedimentConversion.h"
#include "support/RecordingBuilderUi.h"

namespace corvane::fuzz {

namespace {

using model::ProjectSetupRecord;
using project::ConversionResult;

// The folder is removed on destruction through an error_code, so a failed removal throws nothing
// from the destructor.
struct Built {
    std::string folder;
    model::ModelData model;
    project::ProjectState state;
    ~Built() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// Holding the Built here means it is destroyed at exit, which removes the project folder.
std::unique_ptr<Built>& built() {
    static std::unique_ptr<Built> b;
    return b;
}

// One conversion of the build; a conversion that does not convert stops it,
// with what the conversion said.
void expectConverted(ConversionResult result, const char* what, corvane::testing::RecordingBuilderUi& ui) {
    // Any result other than Converted throws. The message lists every text the recording UI
    // collected, one per indented line.
    if (result == ConversionResult::Converted) return;
    std::string said;
    for (const std::string& m : ui.messageTexts()) said += "\n  " + m;
    throw std::runtime_error(std::string("the fuzz project's ") + what + " conversion failed:" + said);
}

void buildProject(const std::string& folder) {
    base::RecordingMessageSink quiet;
    // Whatever the restore loaded, the arrays and flags are then cleared, so the build starts from
    // an empty network. The decimal separator is set to '.' before any conversion.
    project::StartupRestore(folder, quiet);
    model::ClearNetworkArrays();
    model::NodeFixed.clear();
    model::NodeVaried.clear();
    model::NetworkLoaded = false;
    model::FlowLoaded = false;
    model::RunAborted = false;
    model::RunCount = 1;
    base::setDecimalSeparator('.');

    corvane::testing::RecordingBuilderUi ui;
    if (project::createProjectFile(folder + "/p.cvp", ui) != project::CommandResult::Done)
        throw std::runtime_error("the fuzz project could not be created");
    // Each fixture is written under the given name and its path queued as a file-dialog answer
    // just before the conversion that follows it. The queue order therefore follows the order of
    // the conversions.
    const auto input = [&](const char* fixture, const char* name) {
        const std::string path = folder + "/" + name;
        base::writeFileAtomic(path, fixtureBytes(fixture));
        ui.fileAnswers.push_back(path);
    };
    // The network's pipe of the custom shape "Egg300" finds its profile in a
    // file of its own, so that the project has a custom cross-section.
    base::writeFileAtomic(folder + "/shape_egg300.prn", fixtureBytes("shapes/shape_egg.prn"));
    input("links/divider.txt", "links.txt");
    expectConverted(project::ConvertLinkFile(ui, false), "network", ui);
    input("flow/diurnal24.txt", "flows.txt");
    expectConverted(project::ConvertFlowFile(ui, false, true), "flow", ui);
    input("reload/restrictions24.txt", "restrictions.txt");
    expectConverted(project::ConvertRestrictionFile(ui, false, true), "restriction", ui);
    input("matter/matter24.txt", "matter.txt");
    expectConverted(project::ConvertMatterFile(ui, false, true), "matter", ui);
    input("airflow/airflow24.txt", "airflow.txt");
    expectConverted(project::ConvertGasFlowFile(ui, false, true), "air-flow", ui);
    input("reload/dosing24.txt", "dosing.txt");
    expectConverted(project::ConvertDosingFile(ui, false, true), "dosing", ui);
    input("sediment/sediment.txt", "sediment.txt");
    expectConverted(project::ConvertSedimentFile(ui, false), "sediment", ui);
    input("reload/nodes24.txt", "nodes.txt");
    expectConverted(project::ConvertNodeFile(ui, false), "node", ui);
    input("callouts/xy.txt", "xy.txt");
    expectConverted(project::ConvertCalloutFile(ui, project::CalloutKind::XY, false), "x,y callout", ui);
    input("callouts/nodes.txt", "labels.txt");
    expectConverted(project::ConvertCalloutFile(ui, project::CalloutKind::Node, false), "node callout", ui);
    input("callouts/gaseq.txt", "gaseq.txt");
    expectConverted(project::ConvertCalloutFile(ui, project::CalloutKind::GasEq, false), "gas-eq. callout", ui);

    // Both loaders run, so that the state is that of a loaded project.
    if (!project::Loadconvertednetwork(ui, ui) || !project::Loadconvertedflow(ui, ui) ||
        !project::LoadConvertedDosing(ui))
        throw std::runtime_error("the fuzz project could not be loaded back");

    // A hydraulics cache of the project's counts.
    const std::size_t pipes = ProjectSetupRecord.nPipes;
    // Each pipe gets nSteps + 1 columns.
    const std::size_t columns = ProjectSetupRecord.nSteps + 1u;
    model::WaterHydraulics.assign(pipes, columns);
    model::GasHydraulics.assign(pipes, columns);
    model::PipeFlowPar.assign(pipes, columns);
    model::VarParEnd.assign(pipes, columns);
    model::runInflow.assign(pipes, columns);
    for (std::size_t p = 0; p < pipes; ++p)
        for (std::size_t s = 0; s < columns; ++s) {
            // The flows grow with pipe and step: pipe 0 at step 0 gets Qw = 0.001, and pipe 2 at
            // step 3 gets 0.001 * 6 = 0.006. Each Qg is a tenth of the matching Qw.
            model::WaterHydraulics[p][s].Qw = 0.001 * static_cast<double>(p + s + 1);
            model::GasHydraulics[p][s].Qg = 0.0001 * static_cast<double>(p + s + 1);
        }
    const std::string cvp = folder + "/p.cvp";
    // The cache names are derived from the project file's path. setRecordPath throws if the record
    // refuses the path.
    setRecordPath(ProjectSetupRecord.WaterHydFile,
                  project::hydraulicsCacheFileName(cvp, project::kWaterHydraulicsSuffix));
    setRecordPath(ProjectSetupRecord.GasHydFile, project::hydraulicsCacheFileName(cvp, project::kGasHydraulicsSuffix));
    // The caches are written only after their paths are set, and the project file after both.
    engine::WriteWaterHydraulicsFile();
    engine::WriteGasHydraulicsFile();
    project::writeProjectFile();
    // The parameter import writes into a parameter file of its own.
    base::writeFileAtomic(folder + "/fuzz-import.par", base::readWholeFile(ProjectSetupRecord.ParFileName.utf8()));
}

} // namespace

void prepareProject() {
    // A second call does nothing once a build has succeeded.
    if (built()) return;
    // In memory where the system offers it: the loaders write whole files with
    // a sync each, which on a disk would cost more than the reading itself.
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    // /dev/shm is used only when it is a directory the process can write. The error_code stops
    // is_directory from throwing.
    const std::filesystem::path base =
        std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0
            ? shm
            : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "corvane-fuzz-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the name is then taken from tmpl. Failure
    // throws.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder for the fuzz project");
    auto b = std::make_unique<Built>();
    b->folder = tmpl;
    // If the build throws, b is destroyed and its folder removed, and built() stays null, so a
    // later call tries again.
    buildProject(b->folder);
    b->model = model::liveModel();
    b->state = project::liveProjectState();
    // The copy is published only after the whole build has succeeded.
    built() = std::move(b);
}

const std::string& projectFolder() { return built()->folder; }

std::string projectFile(const std::string& name) { return built()->folder + "/" + name; }

void restoreState() {
    // Copying the stored model back undoes everything a fuzz input changed in the model and the
    // project state.
    model::liveModel() = built()->model;
    project::liveProjectState() = built()->state;
    base::setDecimalSeparator('.');
}

void restoreRecordsOnly() {
    const model::ModelData& built_ = built()->model;
    // Only the three records are carried over; every array of the fresh model stays empty.
    model::ModelData fresh;
    fresh.ProjectSetupRecord = built_.ProjectSetupRecord;
    fresh.ParSetRecord = built_.ParSetRecord;
    fresh.CurrentProjectRecord = built_.CurrentProjectRecord;
    model::liveModel() = std::move(fresh);
    project::liveProjectState() = built()->state;
    base::setDecimalSeparator('.');
}

std::string fixtureBytes(const std::string& relative) {
    // CORVANE_FIXTURES is a path fixed at build time.
    return base::readWholeFile(std::string(CORVANE_FIXTURES) + "/" + relative);
}

void setRecordPath(base::ShortStr<255>& field, const std::string& path) {
    std::string error;
    if (!model::setPath(field, path, error)) throw std::runtime_error(error);
}

void writeInput(const std::string& path, std::string_view bytes) {
    // The file is opened in binary mode and truncated. Because a stream's failure state persists,
    // the one check after the write covers both a failed open and a failed write.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write the fuzz input " + path);
}

} // namespace corvane::fuzz
