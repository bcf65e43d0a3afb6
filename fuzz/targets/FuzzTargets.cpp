/*
 * Defines the fuzz targets: each has a name, a description, a run function that takes input bytes
 * and returns whether the code under test accepted them, and a seed function that produces a first
 * input. Text targets restore the built project, write the input as the file that a project-record
 * field names, and run that file's reader. Record targets overwrite a converted file of the build
 * with the input and write the build's bytes back afterwards. The remaining targets set up only
 * the global model state they read, or parse the bytes directly. Each target maps its listed
 * refusal exceptions to false; any other exception leaves the run function.
 */
#include "FuzzTargets.h"

#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>

#include "FuzzProject.h"
#include "automation/CorrosionScenarios.h"
#include "automation/LengthStatistics.h"
#include "base/Paths.h"
#include "automation/PlotPoints.h"
#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"
#include "editing/NetworkLines.h"
#include "editing/Truncation.h"
#include "project/InputText.h"
#include "engine/hydraulics/HydraulicsCache.h"
#include "gis/GisSettings.h"
#include "model/Globals.h"
#include "model/ProjectSetupRecord.h"
#include "parameters/exchange/ParameterExchange.h"
#include "engine/hydraulics/OrderPipes.h"
#include "project/CustomSections.h"
#include "project/DropsAndDividers.h"
#include "project/FullFlowCapacity.h"
#include "project/LinkReader.h"
#include "project/NetworkCheck.h"
#include "project/NodeTable.h"
#include "project/PipeMaterials.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "project/StartupRestore.h"
#include "project/conversions/AirFlowConversion.h"
#include "project/ConversionTransaction.h"
#include "project/conversions/CalloutConversion.h"
#include "project/conversions/DosingConversion.h"
#include "project/conversions/FlowConversion.h"
#include "project/conversions/MatterConversion.h"
#include "project/conversions/NodeConversion.h"
#include "project/conversions/RestrictionConversion.h"
#include "project/conversions/SedimentConversion.h"
#include "project/conversions/StartStateFile.h"
#include "support/RecordingBuilderUi.h"
#include "automation/CalTargets.h"
#include "automation/CalTrialProcesses.h"
#include "ventilation/BriskoReadBack.h"
#include "ventilation/NodeVents.h"
#include "ventilation/RunRegister.h"

namespace corvane::fuzz {

namespace {

using model::ProjectSetupRecord;
using Field = base::ShortStr<255> model::ProjectSetupRecordT::*;
using Ui = corvane::testing::RecordingBuilderUi;

// ---- Text files ---------------------------------------------------------------

// The text file of every text target: the record field of the reader's file
// names it.
std::string textInput() { return projectFile("fuzz-input.txt"); }

// Puts the project back (with `fresh`, only its records), writes the input as
// the file `field` names and runs `read`; a FileError is the reader's refusal.
template <class Read>
bool runText(std::string_view bytes, Field field, Read read, bool fresh = false) {
    // Restoring comes first because it resets the project record; the path set on the record below
    // would otherwise be lost. With `fresh`, only the three records survive, which is what a
    // conversion that rebuilds the model expects.
    if (fresh)
        restoreRecordsOnly();
    else
        restoreState();
    const std::string path = textInput();
    writeInput(path, bytes);
    // The record now names the input file, so the reader opens exactly the bytes just written.
    setRecordPath(ProjectSetupRecord.*field, path);
    // A new recording UI for every input, so no messages carry over from an earlier input.
    Ui ui;
    try {
        return read(ui);
    } catch (const base::FileError&) {
        return false;
    } catch (const project::ConversionStopped&) {
        // The reader told the user why and stopped its conversion: a refusal.
        return false;
    }
}

// The network conversion up to its files: a new model but for the three
// records, the link file read, checked and completed, the nodes, the custom
// cross-sections, the full-flow capacities, the drops, the materials and the
// calculation order. The values a link file gives reach all of them.
bool convertNetworkInMemory(Ui& ui) {
    // The name is saved before the reset and set back after it, so the link reader below opens the
    // input file.
    const std::string linkFile = ProjectSetupRecord.NetworkFileName.utf8();
    model::ResetProjectRecord(false);
    setRecordPath(ProjectSetupRecord.NetworkFileName, linkFile);
    project::ReadLinkFile(ui);
    // A failed link file ends the conversion here; nothing after it runs on a network that was
    // only partly read.
    if (project::LinkFileFailed) return false;
    // A beeper with an empty `beep`, so the network check can signal problems without any side
    // effect.
    struct : project::Beeper {
        void beep() override {}
    } beeper;
    project::CheckNetwork(beeper);
    project::FindFlowDividers();
    project::BuildNodeTable();
    // Without pipes, the cross-section, capacity, drop, material and ordering steps have nothing
    // to work on, so the input counts as refused.
    if (ProjectSetupRecord.nPipes == 0) return false;
    project::ReadPipeShapes();
    project::CalcFullFlowCapacity();
    project::CalcDropsAndAngles();
    project::FillDefaultPipeMaterials();
    engine::OrderPipes();
    return true;
}
bool runLink(std::string_view bytes) {
    // `fresh` is true: the link conversion starts from the records only, not from the built
    // network.
    return runText(bytes, &model::ProjectSetupRecordT::NetworkFileName, convertNetworkInMemory, true);
}

// The start-state file as a conversion that changed the start states stages
// it: what a reader put there must also be written.
bool withStartStatesWritten(bool accepted) {
    // The callback discards the bytes; the call is made only to have the start-state bytes
    // produced from what the reader left, and only for accepted input.
    if (accepted) project::withStartStateBytes([](std::string_view) {});
    return accepted;
}

bool runFlow(std::string_view bytes) {
    return runText(bytes, &model::ProjectSetupRecordT::FlowFileName, [](Ui& ui) {
        // A refused flow file stops before the restrictions are reset, so that reset runs only on
        // flow data that was read.
        if (!project::ReadFlowFile(ui)) return false;
        project::ResetFlowRestrictions();
        // Reaching this line means the file was read, so true is passed and the start states are
        // written.
        return withStartStatesWritten(true);
    });
}
bool runMatter(std::string_view bytes) {
    return runText(bytes, &model::ProjectSetupRecordT::MatterFileName,
                   [](Ui& ui) { return withStartStatesWritten(project::ReadMatterFile(ui)); });
}
// The dosing conversion writes the plan of the points it read.
bool runDosing(std::string_view bytes) {
    return runText(bytes, &model::ProjectSetupRecordT::DosingFileName, [](Ui& ui) {
        if (!project::ReadDosingFile(ui)) return false;
        // The plan text is built for all `nSteps` steps from the points just read and then
        // discarded; only building it matters.
        project::dosingPlanText(model::DosingPoints, ProjectSetupRecord.nSteps);
        return true;
    });
}
bool runRestrictions(std::string_view bytes) {
    return runText(bytes, &model::ProjectSetupRecordT::RestrictionFileName,
                   [](Ui& ui) { return withStartStatesWritten(project::ReadRestrictionFile(ui)); });
}
bool runNodes(std::string_view bytes) {
    return runText(bytes, &model::ProjectSetupRecordT::NodeFileName, [](Ui& ui) {
        // The UI is passed in both roles it serves. Only `Converted` counts as acceptance; every
        // other result is a refusal.
        return withStartStatesWritten(project::ReadNodeFile(ui, ui) == project::NodeReadResult::Converted);
    });
}
bool runSediment(std::string_view bytes) {
    return runText(bytes, &model::ProjectSetupRecordT::SedimentFileName,
                   [](Ui& ui) { return project::ReadSedimentFile(ui); });
}
bool runXYCallouts(std::string_view bytes) {
    return runText(bytes, &model::ProjectSetupRecordT::XYCalloutFileName,
                   [](Ui& ui) { return project::ReadXYCalloutsFile(ui); });
}
bool runNodeCallouts(std::string_view bytes) {
    return runText(bytes, &model::ProjectSetupRecordT::NodeCalloutFileName,
                   [](Ui& ui) { return project::ReadNodeCalloutsFile(ui); });
}
bool runGasEqCallouts(std::string_view bytes) {
    return runText(bytes, &model::ProjectSetupRecordT::GasEqCalloutFileName,
                   [](Ui& ui) { return project::ReadGasEqCalloutsFile(ui); });
}
bool runAirFlow(std::string_view bytes) {
    // The air-flow file is read by the gas-flow reader.
    return runText(bytes, &model::ProjectSetupRecordT::AirFlowFileName,
                   [](Ui& ui) { return project::ReadGasFlowFile(ui); });
}

// The parameter import, into a parameter file of its own so that the
// project's stays as built.
bool runParameterText(std::string_view bytes) {
    // Unlike `runText`, no record field is set: the import finds its input through the exchange's
    // INI file name.
    restoreState();
    const std::string path = textInput();
    writeInput(path, bytes);
    exchange::IniFileName = path;
    exchange::ExchangeFiles files;
    // The import writes into a separate file in the project folder, so the parameter file of the
    // built project keeps the bytes of the build.
    files.parameterFile = projectFile("fuzz-import.par");
    try {
        exchange::ImportParametersFromIni(files);
        return true;
    } catch (const exchange::ParameterTextError&) {
        return false;
    } catch (const base::FileError&) {
        return false;
    }
}

// Text seeds are the fixture files as they are.
std::string textSeed(const char* fixture) { return fixtureBytes(fixture); }

// ---- Record files ---------------------------------------------------------------

// The converted file that `field` names in the built project.
std::string recordPath(Field field) {
    // The path is read only after a restore, so it is the build's path whatever the previous input
    // left in the record.
    restoreState();
    return (ProjectSetupRecord.*field).utf8();
}
// Record seeds are the converted files of the build, byte for byte.
std::string recordSeed(Field field) { return base::readWholeFile(recordPath(field)); }

// Puts the project back, writes the input over the file `field` names, runs
// `load`, and puts the file's bytes of the build back.
template <class Load>
bool runRecord(std::string_view bytes, Field field, Load load) {
    // `recordPath` restores the project, so every record run starts from the build.
    const std::string path = recordPath(field);
    // The file's bytes of the build, read once.
    static std::map<std::string, std::string> built;
    auto it = built.find(path);
    if (it == built.end()) it = built.emplace(path, base::readWholeFile(path)).first;
    const std::string& kept = it->second;
    // The destructor writes the build's bytes back on every way out of this function: a normal
    // return, a caught `FileError`, or any other exception passing through. The next input
    // therefore finds the file as it was built.
    struct PutBack {
        const std::string& path;
        const std::string& bytes;
        ~PutBack() { writeInput(path, bytes); }
    } putBack{path, kept};
    // The input takes the place of the converted file, while the project record still names it, so
    // the loader reads the input.
    writeInput(path, bytes);
    Ui ui;
    try {
        return load(ui);
    } catch (const base::FileError&) {
        return false;
    }
}

bool runNetwork(std::string_view bytes) {
    // The network, order, shape and sediment-shape targets all run the same network loader; only
    // the file that is replaced differs.
    return runRecord(bytes, &model::ProjectSetupRecordT::NetworkRecordFile,
                     [](Ui& ui) { return project::Loadconvertednetwork(ui, ui); });
}
bool runCalcOrder(std::string_view bytes) {
    return runRecord(bytes, &model::ProjectSetupRecordT::CalcOrderFile,
                     [](Ui& ui) { return project::Loadconvertednetwork(ui, ui); });
}
bool runShapes(std::string_view bytes) {
    return runRecord(bytes, &model::ProjectSetupRecordT::ShapeRecordFile,
                     [](Ui& ui) { return project::Loadconvertednetwork(ui, ui); });
}
bool runSedShapes(std::string_view bytes) {
    return runRecord(bytes, &model::ProjectSetupRecordT::SedShapeRecordFile,
                     [](Ui& ui) { return project::Loadconvertednetwork(ui, ui); });
}
bool runStartStates(std::string_view bytes) {
    // The start-state and pipe-inflow targets both go through the flow loader, each with a
    // different file replaced.
    return runRecord(bytes, &model::ProjectSetupRecordT::FlowRecordFile,
                     [](Ui& ui) { return project::Loadconvertedflow(ui, ui); });
}
bool runPipeInflow(std::string_view bytes) {
    return runRecord(bytes, &model::ProjectSetupRecordT::PipeVarRecordFile,
                     [](Ui& ui) { return project::Loadconvertedflow(ui, ui); });
}
bool runNodeFixed(std::string_view bytes) {
    return runRecord(bytes, &model::ProjectSetupRecordT::NodeFixedRecordFile,
                     [](Ui& ui) { return project::LoadNodeFixedFile(ui, ui); });
}
bool runNodeVaried(std::string_view bytes) {
    return runRecord(bytes, &model::ProjectSetupRecordT::NodeVariedRecordFile,
                     [](Ui& ui) { return project::LoadNodeVariedFile(ui, ui); });
}
bool runDosingPlan(std::string_view bytes) {
    return runRecord(bytes, &model::ProjectSetupRecordT::DosingPlanFile,
                     [](Ui& ui) { return project::LoadConvertedDosing(ui); });
}
bool runWaterCache(std::string_view bytes) {
    // The cache readers take no UI; they find their file through the project record.
    return runRecord(bytes, &model::ProjectSetupRecordT::WaterHydFile,
                     [](Ui&) { return engine::ReadWaterHydraulicsFile(); });
}
bool runGasCache(std::string_view bytes) {
    return runRecord(bytes, &model::ProjectSetupRecordT::GasHydFile,
                     [](Ui&) { return engine::ReadGasHydraulicsFile(); });
}

// The georeference settings file, loaded in both locales over a full grid.
bool runPam(std::string_view bytes) {
    // Decoded once; the same text is then applied with both decimal separators.
    const std::string text = base::decodeTextFile(bytes);
    // The input is tried with '.' and with ',' as the decimal separator, so text that is valid in
    // only one locale is still exercised.
    for (char sep : {'.', ','}) {
        gis::GeoreferenceCells cells;
        gis::applyPamText(text, sep, cells);
        // A zero-initialised record for each pass, so the second pass never sees values stored by
        // the first.
        model::ParSetRecordT record{};
        const std::string message = gis::storeSettings(cells, sep, record);
        // Stored cells come back as the window shows them, without an error.
        if (message.empty() && !gis::storeSettings(gis::cellsFromRecord(record, sep), sep, record).empty()) return false;
    }
    // Input that stores with an error in both locales is still accepted; only a failed round trip
    // makes the target return false.
    return true;
}

// The parameter file as the builder's open and start-up accept it.
bool runParameterFile(std::string_view bytes) {
    return runRecord(bytes, &model::ProjectSetupRecordT::ParFileName, [](Ui& ui) {
        // The two empty strings are passed as given. Only `Read` counts as acceptance, so a
        // repaired or refused file returns false.
        return project::loadOrRepairParameterFile(ProjectSetupRecord.ParFileName.utf8(), "", "", ui) ==
               project::ParameterFileState::Read;
    });
}

// The project file as the builder's open command reads it. The record's
// parameter-file name is that of the built project whatever the input says:
// the open command creates a missing parameter file, and an input must never
// make the fuzzer write outside the project's folder.
std::string projectSeed() { return base::readWholeFile(projectFile("p.cvp")); }
bool runProjectFile(std::string_view bytes) {
    // Restoring first puts back the build's record, whose parameter-file name is then copied into
    // the input below.
    restoreState();
    std::string input(bytes);
    // The parameter-file field is the first field of the record, as the static assertion checks,
    // so its bytes are the first `kParField` bytes of a project file.
    constexpr std::size_t kParField = sizeof(base::ShortStr<255>);
    static_assert(offsetof(model::ProjectSetupRecordT, ParFileName) == 0);
    // Only inputs at least one field long get the name patched in. Shorter inputs are written as
    // they are and cannot hold a complete name.
    if (input.size() >= kParField) std::memcpy(input.data(), &ProjectSetupRecord.ParFileName, kParField);
    // The input is written to its own file, so the project file of the build is never overwritten.
    const std::string path = projectFile("fuzz.cvp");
    writeInput(path, input);
    Ui ui;
    try {
        return project::openProjectFile(path, ui) == project::CommandResult::Done;
    } catch (const base::FileError&) {
        return false;
    }
}

// The Brisko run register: read and validated, then compacted and pruned as
// the ventilation window does (every named file taken as present).
bool runRunRegister(std::string_view bytes) {
    // The register file is written into the project folder under its fixed name, and its path is
    // read back from there.
    const std::string path = projectFile(ventilation::kRunRegisterFileName);
    writeInput(path, bytes);
    try {
        const ventilation::RunRegister records = ventilation::readRunRegister(path);
        // A name counts as present when its length is even. For example, "ab.txt" (6 characters)
        // is present and "a.txt" (5 characters) is not, so both present and missing files occur.
        const ventilation::FileExists exists = [](const std::string& name) { return name.size() % 2 == 0; };
        // Both results are discarded; these calls are made only to run compaction and pruning on
        // the records read.
        ventilation::compactedRunRegister(records, exists);
        ventilation::prunedRunRegister(records, exists);
        return true;
    } catch (const base::FileError&) {
        return false;
    }
}

// The truncation-nodes file as the truncation window loads it, and the same
// bytes as a network text file whose pipe lines are looked for by name.
bool runTruncationNodes(std::string_view bytes) {
    // The restored project provides the pipe layout that the network-line search below matches
    // against.
    restoreState();
    const std::string path = textInput();
    writeInput(path, bytes);
    // The name list is built from the restored project before the file is read.
    editing::buildTruncNodeNameList();
    try {
        const editing::TruncNodesFile file = editing::readTruncNodesFile(path);
        const editing::NetworkLines lines =
            editing::findNetworkLines(project::readInputLines(path), model::PipeLayout);
        for (const auto& line : lines.pipeLine)
            if (line && *line >= project::readInputLines(path).size()) throw std::logic_error("line out of range");
        // The file is accepted when its `inside` value is not negative.
        return file.inside >= 0;
    } catch (const base::FileError&) {
        return false;
    }
}

std::string runRegisterSeed() {
    // Two records: the first has both a sent and a received name and scale 1; the second has only
    // a sent name, with scaling turned on and scale 2.
    ventilation::RunRegister records(2);
    records[0].SentName.assign("/brisko/input/p_BKinput_Net0000.txt");
    records[0].ReceivedName.assign("/brisko/output/p_BKoutput_Net0000.txt");
    records[0].Scale = 1.0;
    records[1].SentName.assign("/brisko/input/p_BKinput_Net0001.txt");
    records[1].DoScaling = true;
    records[1].Scale = 2.0;
    // The seed is the two records' raw bytes, in the same layout as the register file.
    return std::string(base::recordBytes<model::BriskoSentToCloudRecord>(records));
}

// The node vent data file, applied to a node table of three nodes.
bool runNodeVentFile(std::string_view bytes) {
    // The node table is replaced directly, without restoring the project, so the file is applied
    // to exactly these three names.
    model::NodeFixed.assign(3, {});
    model::NodeFixed[0].Name.assign("N1");
    model::NodeFixed[1].Name.assign("N1,2");
    model::NodeFixed[2].Name.assign("GooseNeckUpN1");
    // The node count has to match the table, or the count and the three entries would disagree.
    model::ProjectSetupRecord.nNodes = 3;
    const std::string path = projectFile("p_GasNodeData.prn");
    writeInput(path, bytes);
    try {
        ventilation::loadNodeVentFile(path);
        return true;
    } catch (const ventilation::VentInputError&) {
        return false;
    } catch (const base::FileError&) {
        return false;
    }
}

std::string nodeVentSeed() {
    // A header line and two rows: one with ',' as the decimal separator, one with '.'.
    return "Pipe ID\tVent area\tVent elevation\tZventMin\tOrifice constant\tVent type\tVent type old\tBreak node\r\n"
           "N1\t0,00015708\t12,3000\t10,3000\t0,610\t101325,00\t2\t2\t0\r\n"
           "N1,2\t0.5\t1\t1\t0.6\t100\t10\t266\t-1\r\n";
}

// The calibration targets' text import: the whole file parsed, then the grid
// filled and the project's target file rewritten.
bool runCalTargetText(std::string_view bytes) {
    const std::string path = projectFile("targets.txt");
    writeInput(path, bytes);
    automation::CalTargetGrid grid;
    base::RecordingMessageSink sink;
    // The import's own result is the verdict. Messages go to a recording sink, and the target file
    // it rewrites lies in the project folder.
    return automation::importCalTargets(grid, path, projectFile("p_AutoCalibration.aca"), sink);
}

// A calibration trial's result file as a worker writes it, taken back for
// the trial it names.
engine::CalTrialRequest calTrialRequest() { return {9.5, 10, 3, 5}; }

bool runCalTrialResult(std::string_view bytes) {
    // Any parsed result counts as acceptance; the content of the result is not checked.
    return automation::parseCalTrialResult(std::string(bytes), calTrialRequest()).has_value();
}

std::string calTrialResultSeed() {
    engine::CalTrialResult result;
    // One row with values and one empty row, so the text holds a full row and an empty one.
    result.quantities = {{0.5, 0.25, 3, 7.25, 0.01, 0.02}, {}};
    result.flowVariationLine = "SH2Sdisw\t\t0.1\t0.2\t\t\r\n";
    // The seed is the result text exactly as the writer produces it for this request.
    return automation::calTrialResultText(calTrialRequest(), result);
}

std::string calTargetSeed() {
    // An export header, a column header line and two target lines: one with values and one cut
    // short.
    return "Export of calibration data\r\nWhat to calibrate\t3\r\nWhat to target\t1\r\nHow to minimize\t0\r\n"
           "Exponent of mean distance when minimizing square error\t2\r\n\tPipe/node name\tComments\t\r\n"
           "Yes\tP1\tnote\t1\t0.5\t\r\nNo\tP2\t\t2\r\n";
}

// The scenario readers: a scenario file combined into three pipes of 10 m,
// a grid file read into three rows, the bounds of a statistics file.
bool runCorrosionScenario(std::string_view bytes) {
    // Three pipes of 10 m with `dx` set to 2.5 in the first flow parameter of each; the count, the
    // layout and the per-pipe tables all have 3 entries.
    model::ProjectSetupRecord.nPipes = 3;
    model::PipeLayout.assign(3, {});
    model::PipeFlowPar.assign(3, 1);
    model::GasWater.assign(3, std::vector<model::GasWaterVar>(7));
    for (std::size_t p = 0; p < 3; ++p) {
        model::PipeLayout[p].Length = 10;
        model::PipeFlowPar[p][0].dx = 2.5;
    }
    // Only the middle pipe has an age loaded, so pipes with and without an age both occur.
    model::PipeLayout[1].AgeLoaded = true;
    model::PipeLayout[1].Age = 36000;
    const std::string path = projectFile("s.cos");
    writeInput(path, bytes);
    base::RecordingMessageSink sink;
    // A single scenario entry naming the input file. Its folder is that of the written file, so
    // the combiner opens the input. Acceptance is the `combined` flag.
    return automation::combineScenarios({{"s.cos", "2000", "2010", "12"}}, base::folderOfPath(path), '.', sink)
        .combined;
}

bool runScenarioGrid(std::string_view bytes) {
    // Three rows are ready to receive the grid; an empty returned message means the grid was read.
    std::vector<automation::ScenarioRow> rows(3);
    return automation::loadGridText(std::string(bytes), "g.grd", rows).empty();
}

bool runLengthData(std::string_view bytes) {
    automation::LengthStatistics stats;
    // As with the grid, an empty message means the bounds were read; ',' is the decimal separator.
    return automation::boundsFromLengthData(std::string(bytes), "Length_data.txt", stats, ',').empty();
}

std::string lengthDataSeed() {
    automation::LengthStatistics stats;
    // The intervals are set to be incremental with 2, and then the cells of all four tables are
    // built with ',' as the separator.
    automation::setIncrementalIntervals(stats, 2);
    std::array<automation::IntervalCells, 4> cells;
    for (int t = 0; t < 4; ++t) cells[static_cast<std::size_t>(t)] = automation::intervalCells(stats.table(t), true, ',');
    return automation::lengthDataText(cells, "0,170", stats.releases, ',');
}

std::string corrosionScenarioSeed() {
    std::string out;
    for (int p = 0; p < 3; ++p) {
        // For each of the three pipes, a 32-bit count followed by that many floats, in native byte
        // order. The counts are 5, 3 and 5, so the seed is 3·4 + 13·4 = 64 bytes.
        const std::int32_t n = p == 1 ? 3 : 5;
        out.append(reinterpret_cast<const char*>(&n), 4);
        for (std::int32_t k = 0; k < n; ++k) {
            // Each value is 0.25·(k+p). For pipe 1 this gives 0.25, 0.5 and 0.75.
            const float v = 0.25f * static_cast<float>(k + p);
            out.append(reinterpret_cast<const char*>(&v), 4);
        }
    }
    return out;
}

// A Brisko output file, read as the read-back reads it.
bool runBriskoOutput(std::string_view bytes) {
    try {
        // The bytes are parsed directly, with no file written; the name is passed only as the
        // file's name.
        ventilation::readBriskoOutput(bytes, "p_BKoutput_Net0000.txt");
        return true;
    } catch (const ventilation::VentInputError&) {
        return false;
    }
}

std::string briskoOutputSeed() {
    // One plain row mixing '.' and ',' in its numbers, and three rows whose pipe and node names
    // contain the "_-_" parts.
    return "asset_id\tus_node_id\tds_node_id\tq_pipe\tu\tq_vent\tp_up\tp_dn\tu_err\tnote\n"
           "P1\tN1\tN2\t0.0123\t0,5\t1e-4\t101324\t101323.5\t0.0001\tx\n"
           "P4_-_UPpipe_-_3\tN3\tN5_-_DropNode_-_3\t1\t2\t3\t4\t5\t6\n"
           "P4_-_Drop_-_3\tN5_-_DropNode_-_3\tN5\t1\t2\t3\t4\t5\t6\n"
           "P4_-_Return_-_3\tN5\tN5_-_DropNode_-_3\t1\t2\t3\t4\t5\t6\n";
}

// The same bytes as a stochastic (".pls") and a flow-variation (".plv") point
// file: read and validated, listed as the windows list them and checked
// against a network of three pipes as a series checks them.
bool runPlotPoints(std::string_view bytes) {
    // A network of three pipes in which only the first has a name, so points inside and outside
    // the network can both occur.
    model::PipeLayout.assign(3, {});
    model::PipeLayout[0].PipeName.assign("P1");
    model::ProjectSetupRecord.nPipes = 3;
    const std::string path = projectFile("p_links.pls");
    writeInput(path, bytes);
    // The input is accepted when either reading succeeds; each reader's `FileError` is caught on
    // its own, so a refusal by one does not stop the other.
    bool read = false;
    try {
        const auto points = automation::readStoPoints(path);
        for (const auto& p : points) (void)automation::stoPointLine(p);
        (void)automation::anyTicked(points);
        (void)automation::stoPointsOutsideNetwork(points, path);
        read = true;
    } catch (const base::FileError&) {
    }
    try {
        // The same file is read again, this time as flow-variation points.
        const auto points = automation::readFvarPoints(path);
        for (const auto& p : points) (void)automation::fvarPointLine(p);
        (void)automation::anyTicked(points);
        (void)automation::fvarPointsOutsideNetwork(points, path);
        read = true;
    } catch (const base::FileError&) {
    }
    return read;
}

std::string plotPointsSeed() {
    model::PlotPointsSto a{};
    a.PipeNumber = 1;
    a.Position = 12.0;
    // The first point marks two parameters at a position on pipe 1; the second marks one parameter
    // at the up node of pipe 0.
    a.Parameter[1] = a.Parameter[17] = true;
    model::PlotPointsSto b{};
    b.PipeNumber = 0;
    b.UpNode = true;
    b.Parameter[20] = true;
    // The seed is the two points' raw bytes, one after the other.
    std::string bytes(reinterpret_cast<const char*>(&a), sizeof a);
    bytes.append(reinterpret_cast<const char*>(&b), sizeof b);
    return bytes; // 96 bytes: two ".pls" points and three ".plv" points
}

// This must equal the number of entries below, 36. More entries do not compile; fewer leave
// trailing entries value-initialised, with empty names and no functions.
constexpr auto kCount = 36;
const std::array<Target, kCount> kTargets{{
    {"link", "link (pipe) text file, converted in memory", runLink, [] { return textSeed("links/divider.txt"); }},
    {"flow", "flow text file (24 steps)", runFlow, [] { return textSeed("flow/diurnal24.txt"); }},
    {"matter", "matter text file", runMatter, [] { return textSeed("matter/matter24.txt"); }},
    {"dosing", "dosing text file", runDosing, [] { return textSeed("reload/dosing24.txt"); }},
    {"restrictions", "restriction text file", runRestrictions, [] { return textSeed("reload/restrictions24.txt"); }},
    {"nodes", "node text file", runNodes, [] { return textSeed("reload/nodes24.txt"); }},
    {"sediment", "sediment text file", runSediment, [] { return textSeed("sediment/sediment.txt"); }},
    {"callouts-xy", "x,y callout text file", runXYCallouts, [] { return textSeed("callouts/xy.txt"); }},
    {"callouts-node", "node callout text file", runNodeCallouts, [] { return textSeed("callouts/nodes.txt"); }},
    {"callouts-gaseq", "gas-equilibrium callout text file", runGasEqCallouts,
     [] { return textSeed("callouts/gaseq.txt"); }},
    {"airflow", "air-flow text file", runAirFlow, [] { return textSeed("airflow/airflow24.txt"); }},
    {"parameter-text", "parameter text file (import)", runParameterText,
     [] {
         // The seed is the build's parameter set written as text with '.' as the separator, so the
         // project is restored first.
         restoreState();
         return exchange::writeParameterText(model::ParSetRecord, '.');
     }},
    {"project", "project file (.cvp), opened", runProjectFile, projectSeed},
    {"pam", "georeference settings file (.pam)", runPam,
     [] {
         gis::GeoreferenceCells cells;
         cells.par = {"12", "6200000.5", "700000", "30", "1.0002", "6371000"};
         cells.nodes[0] = {"10.5", "20", "15.19945899", "55.90380878"};
         cells.nodes[1] = {"1010.5", "980", "15.21", "55.91"};
         return gis::pamText(cells);
     }},
    {"parameters", "parameter file (.par)", runParameterFile,
     [] { return recordSeed(&model::ProjectSetupRecordT::ParFileName); }},
    {"network", "converted network (.net)", runNetwork,
     [] { return recordSeed(&model::ProjectSetupRecordT::NetworkRecordFile); }},
    {"node-fixed", "node records (.nof)", runNodeFixed,
     [] { return recordSeed(&model::ProjectSetupRecordT::NodeFixedRecordFile); }},
    {"node-varied", "node states (.nov)", runNodeVaried,
     [] { return recordSeed(&model::ProjectSetupRecordT::NodeVariedRecordFile); }},
    {"start-states", "start states (.flw)", runStartStates,
     [] { return recordSeed(&model::ProjectSetupRecordT::FlowRecordFile); }},
    {"pipe-inflow", "pipe inflow data (.pvf)", runPipeInflow,
     [] { return recordSeed(&model::ProjectSetupRecordT::PipeVarRecordFile); }},
    {"order", "calculation order (.ord)", runCalcOrder,
     [] { return recordSeed(&model::ProjectSetupRecordT::CalcOrderFile); }},
    {"shapes", "custom cross-sections (.nsh)", runShapes,
     [] { return recordSeed(&model::ProjectSetupRecordT::ShapeRecordFile); }},
    {"sediment-shapes", "sediment cross-sections (.ssh)", runSedShapes,
     [] { return recordSeed(&model::ProjectSetupRecordT::SedShapeRecordFile); }},
    {"dosing-plan", "dosing plan (.dos)", runDosingPlan,
     [] { return recordSeed(&model::ProjectSetupRecordT::DosingPlanFile); }},
    {"cache-water", "water hydraulics cache (.wHy)", runWaterCache,
     [] { return recordSeed(&model::ProjectSetupRecordT::WaterHydFile); }},
    {"cache-gas", "air hydraulics cache (.gHy)", runGasCache,
     [] { return recordSeed(&model::ProjectSetupRecordT::GasHydFile); }},
    {"run-register", "Brisko run register (bkSentFileRecord.bks)", runRunRegister, runRegisterSeed},
    {"truncation-nodes", "truncation-nodes file, and the same bytes as a network file searched for pipe lines",
     runTruncationNodes, [] { return std::string("N5\r\nN3\r\nN8\r\n"); }},
    {"node-vents", "node vent data file (_GasNodeData.prn)", runNodeVentFile, nodeVentSeed},
    {"cal-targets", "calibration target text file (export or target list), imported", runCalTargetText, calTargetSeed},
    {"cal-trial-result", "result file of a calibration trial made by a worker", runCalTrialResult,
     calTrialResultSeed},
    {"corrosion-scenario", "corrosion scenario file (.cos), combined", runCorrosionScenario, corrosionScenarioSeed},
    {"scenario-grid", "corrosion scenario grid file (.grd)", runScenarioGrid,
     [] { return std::string("2000 2004 12\r\n2004 2010 6 rest\r\n"); }},
    {"length-data", "length statistics file (Length_data.txt), its bounds", runLengthData, lengthDataSeed},
    {"brisko-output", "Brisko output file (read-back)", runBriskoOutput, briskoOutputSeed},
    {"plot-points", "output point files (.pls and .plv)", runPlotPoints, plotPointsSeed},
}};

} // namespace

// The whole table in the order written, for callers that go through all targets.
std::span<const Target> targets() { return kTargets; }

// A linear search by exact name; the first match is returned.
const Target* targetNamed(std::string_view name) {
    for (const Target& t : kTargets)
        if (t.name == name) return &t;
    // No target has this name.
    return nullptr;
}

} // namespace corvane::fuzz
