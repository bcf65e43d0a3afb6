// The export of the network in memory: the network file read back by the
// network reader gives the network in memory in every unit; the flow units
// both readers know; the dosing numbers; the files put in place together; and
// a whole project exported, rebuilt and exported again gives the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/Cp1252.h"
#include "base/DateTime.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "editing/ModifiedNetworkExport.h"
#include "editing/NetworkEdits.h"
#include "model/Globals.h"
#include "project/LinkReader.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"
#include "support/TsvRows.h"

namespace corvane::editing {
namespace {

// Passes when actual is within 1e-13 times |expected| of expected, with a floor of 1e-13 for
// values below 1: 123.456789 may differ by about 1.2e-11, 0.0015 by 1e-13. The failure names the
// field and the pipe's index.
void expectNear(double expected, double actual, const char* what, std::size_t pipe) {
    EXPECT_NEAR(actual, expected, 1e-13 * std::max(1.0, std::fabs(expected))) << what << " of pipe " << pipe;
}

// One unit setup for the round trip: entries and setting numbers copied into ParSetRecord, whether
// the modification columns are written, the decimal separator used by both the export and the
// reader, and whether values must come back bit for bit.
struct UnitCase {
    const char* label;
    double lengthEntry;     // LinkUnitFactors entry of the length-type columns (<= 0: not in force)
    std::uint8_t pipedim;   // the settings' choices used otherwise
    // Copied alike into UnitNoLength, UnitNoLevel and UnitNoXY.
    std::uint8_t lengthSetting;
    // Copied into LinkUnitsSlope; slopeSetting goes to UnitNoSlope.
    double slopeEntry;
    std::uint8_t slopeSetting;
    double roughEntry;      // roughness code entry (-1: not in force)
    std::uint8_t roughSetting;
    // Second argument of exportNetText: the text holds "ModLength" exactly when this is true.
    bool include;
    // Set as ExportSource::sep for the export and as the global decimal separator before reading
    // back.
    char sep;
    // The lengths, levels, coordinates, sizes and sand roughness come back
    // exactly (the units the reader scales by a power of ten).
    bool exact = false;
};

// Each case starts from an empty live model and a reset edit state, so pipes and settings left by
// earlier tests cannot reach the export.
class NetworkUnitsRoundTrip : public ::testing::TestWithParam<UnitCase> {
protected:
    void SetUp() override {
        model::liveModel() = model::ModelData{};
        resetEditState();
    }
    // The test switches the global separator to the case's one before reading, so it is put back
    // to a point for tests that parse with '.'.
    void TearDown() override { base::setDecimalSeparator('.'); }
    // Holds the exported net.txt that the reader is pointed at.
    testing::TempDir dir;
};

// Builds a circular concrete conduit with fixed geometry; only the names and the wet roughness
// vary. The slope is derived from the inverts, so it stays consistent with them: (10.25 -
// 9.123456789) / 123.456789 ≈ 0.009125.
model::PipeLayoutType pipe(const char* name, const char* up, const char* dw, double k) {
    model::PipeLayoutType p{};
    p.PipeName.assign(name);
    p.UpNodeName.assign(up);
    p.DwNodeName.assign(dw);
    p.PipeTypeLong.assign("conduit");
    p.PipeMaterial.assign("CONC");
    p.PipeShape.assign("circ");
    // 1.25 ft expressed in metres, 0.381 m, the width the Manning test expects in the row.
    p.Width = 0.3048 * 1.25;
    p.Height = 0.61;
    p.k_wet = k;
    p.Length = 123.456789;
    p.UpZ = 10.25;
    p.DwZ = 9.123456789;
    p.Slope = (p.UpZ - p.DwZ) / p.Length;
    p.UpX = 1000.5;
    p.UpY = -2000.25;
    p.DwX = 1100.125;
    p.DwY = -2000.75;
    return p;
}

// Exports four pipes under the case's units, writes them to a file, empties memory, reads the file
// back with ReadLinkFile and compares field by field: exact for the power-of-ten units, within
// expectNear otherwise. Slope, alkalinity, KLa and kH2S are always compared with tolerance.
TEST_P(NetworkUnitsRoundTrip, TheReaderGivesTheNetworkInMemory) {
    const UnitCase c = GetParam();
    auto& par = model::ParSetRecord;
    // All ten length-type unit entries take the case's length entry; an entry of 0 or below is not
    // in force, and then the setting numbers set just below choose the unit.
    for (double* f : {&par.LinkUnitsWidth, &par.LinkUnitsHeight, &par.LinkUnitsLength, &par.LinkUnitsUpZ,
                      &par.LinkUnitsDwZ, &par.LinkUnitsUpX, &par.LinkUnitsUpY, &par.LinkUnitsDwX, &par.LinkUnitsDwY,
                      &par.LinkUnitsChamberY})
        *f = c.lengthEntry;
    par.UnitNoPipedim = c.pipedim;
    par.UnitNoLength = par.UnitNoLevel = par.UnitNoXY = c.lengthSetting;
    par.LinkUnitsSlope = c.slopeEntry;
    par.UnitNoSlope = c.slopeSetting;
    par.LinkUnitsRoughness = c.roughEntry;
    // Keeps the equivalent-roughness entry out of force in every case, so only LinkUnitsRoughness
    // and UnitNoRoughness choose the roughness column.
    par.LinkUnitsEqRoughness = -1;
    par.UnitNoRoughness = c.roughSetting;
    par.DefaultRoughness = 0.001;

    std::vector<model::PipeLayoutType> pipes = {pipe("P1", "N1", "N2", 0.0015), pipe("Bj\xF8rn", "N2", "N3", 3e-4),
                                                pipe("P3", "N3", "N4", 0.01), pipe("P4", "N4", "N5", 0.0015)};
    // Levels a decimal unit moved by dividing (13.79 m is 1378.9999999999998
    // cm), and values the network check computes, which no short decimal is.
    pipes[3].UpZ = 13.79;
    pipes[3].DwZ = 13.7;
    pipes[3].Length = 11.20 - 60 * 0.005;
    // Each of these values is the result of arithmetic rather than a typed decimal; for example
    // 0.1 + 0.2 gives 0.30000000000000004, so the writer must keep enough digits for the reader to
    // get the same double.
    pipes[3].UpX = 1100.125 + 0.1 * 3;
    pipes[3].UpY = -2000.75 / 3;
    pipes[3].DwX = 1379;
    pipes[3].DwY = 0.1 + 0.2;
    pipes[3].Width = 0.3 / 3;
    pipes[3].Height = 0.61 * 1.1;
    pipes[3].k_wet = 0.0015 * 3;
    // Each optional value and its Loaded flag sit on a different pipe, so the read-back checks
    // both that the flag returns on that pipe and that it stays off on the others.
    pipes[0].EqAlk = 0.8;
    pipes[0].EqAlkLoaded = true;
    pipes[1].Chamber_y = 1.5;
    pipes[1].ChamberYLoaded = true;
    pipes[2].Chamber_KLa = 12.5;
    pipes[2].ChamberKLaLoaded = true;
    pipes[0].Age = base::encodeDate(1975, 1, 1);
    pipes[0].AgeLoaded = true;
    pipes[1].kH2S = 0.0042;
    pipes[1].kH2SLoaded = true;
    pipes[2].DropConfig.assign("vortex");
    pipes[2].DropConfigLoaded = true;
    // Modification flags on the third pipe; with include set the text must carry the ModLength
    // column.
    pipes[2].ModLength = pipes[2].ModEdited = true;
    model::PipeLayout = pipes;
    // The pipe count in the setup record is kept equal to PipeLayout's size, since the export
    // source takes both.
    model::ProjectSetupRecord.nPipes = 4;

    // The source refers to the live model, the setup and the parameters as they stand, with the
    // case's separator.
    const ExportSource source{model::liveModel(), model::ProjectSetupRecord, model::ParSetRecord, c.sep};
    const std::string text = exportNetText(source, c.include);
    EXPECT_NE(text.find("Bj\xC3\xB8rn\t"), std::string::npos) << "the name is written in UTF-8";
    // The export writes no empty line between its rows.
    EXPECT_EQ(text.find("\n\n"), std::string::npos);
    EXPECT_EQ(text.find("ModLength") != std::string::npos, c.include);

    // The reader takes its input from NetworkFileName, so memory is emptied and the name pointed
    // at the written file before reading.
    base::writeFileAtomic(dir.file("net.txt"), text);
    model::PipeLayout.clear();
    model::ProjectSetupRecord.nPipes = 0;
    model::ProjectSetupRecord.NetworkFileName.assignUtf8(dir.file("net.txt"));
    // The reader must split decimals with the same separator the export wrote.
    base::setDecimalSeparator(c.sep);
    base::RecordingMessageSink sink;
    project::ReadLinkFile(sink);
    // On a count mismatch the whole exported text is printed to show what the reader refused.
    ASSERT_EQ(model::PipeLayout.size(), pipes.size()) << text;
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        const auto& a = pipes[i];
        const auto& b = model::PipeLayout[i];
        EXPECT_EQ(a.PipeName.view(), b.PipeName.view());
        EXPECT_EQ(a.UpNodeName.view(), b.UpNodeName.view());
        EXPECT_EQ(a.PipeMaterial.view(), b.PipeMaterial.view());
        // Exact cases compare with EXPECT_EQ and print both values in their shortest text; the
        // others use the relative tolerance of expectNear.
        const auto same = [&](double expected, double actual, const char* what) {
            if (c.exact) {
                EXPECT_EQ(actual, expected) << what << " of pipe " << i << ": " << base::formatShortest(actual)
                                            << " read back for " << base::formatShortest(expected);
            } else {
                expectNear(expected, actual, what, i);
            }
        };
        same(a.Width, b.Width, "width");
        same(a.Height, b.Height, "height");
        same(a.k_wet, b.k_wet, "roughness");
        // The slope is compared with tolerance even in the exact cases.
        expectNear(a.Slope, b.Slope, "slope", i);
        same(a.Length, b.Length, "length");
        same(a.UpZ, b.UpZ, "upstream invert");
        same(a.DwZ, b.DwZ, "downstream invert");
        same(a.UpX, b.UpX, "upstream x");
        same(a.UpY, b.UpY, "upstream y");
        same(a.DwX, b.DwX, "downstream x");
        same(a.DwY, b.DwY, "downstream y");
        EXPECT_EQ(bool(a.EqAlkLoaded), bool(b.EqAlkLoaded)) << i;
        expectNear(a.EqAlk, b.EqAlk, "alkalinity", i);
        same(a.Chamber_y, b.Chamber_y, "chamber depth");
        EXPECT_EQ(bool(a.ChamberKLaLoaded), bool(b.ChamberKLaLoaded)) << i;
        expectNear(a.Chamber_KLa, b.Chamber_KLa, "chamber KLa", i);
        EXPECT_EQ(bool(a.AgeLoaded), bool(b.AgeLoaded)) << i;
        // Age is only compared for pipes whose age was loaded.
        if (a.AgeLoaded) {
            EXPECT_EQ(a.Age, b.Age) << i;
        }
        EXPECT_EQ(bool(a.kH2SLoaded), bool(b.kH2SLoaded)) << i;
        expectNear(a.kH2S, b.kH2S, "kH2S", i);
        EXPECT_EQ(bool(a.DropConfigLoaded), bool(b.DropConfigLoaded)) << i;
        EXPECT_EQ(a.DropConfig.view(), b.DropConfig.view()) << i;
    }
}

// Field order is label, length entry, pipedim, length setting, slope entry, slope setting,
// roughness entry, roughness setting, include, separator, exact. Only the m, mm and cm cases
// demand exact values; "in_permille_M" uses 0.0254001 as its length entry. Cases with entries at
// or below zero take their units from the setting numbers, and the comma cases also test decimal
// commas. Each test is named after its label.
INSTANTIATE_TEST_SUITE_P(
    Units, NetworkUnitsRoundTrip,
    ::testing::Values(UnitCase{"m_sandm", 1.0, 3, 1, 1.0, 1, 0, 1, false, '.', true},
                      UnitCase{"mm_sandmm", 0.001, 0, 0, 0.01, 0, 1, 0, true, '.', true},
                      UnitCase{"cm_sandmm", 0.01, 0, 0, 0.01, 0, 1, 0, false, ',', true},
                      UnitCase{"in_permille_M", 0.0254001, 0, 0, 0.001, 0, 2, 0, true, ','},
                      UnitCase{"ft_n", 0.3048, 0, 0, -1, 1, 3, 0, false, ','},
                      UnitCase{"settings_ft_percent_M", -1, 3, 1, -1, 1, -1, 2, true, '.'},
                      UnitCase{"settings_in_n", 0, 2, 0, 0, 0, -1, 3, false, ','},
                      UnitCase{"unlisted_entry_falls_back", 0.5, 1, 1, 0.3, 1, 7, 1, true, '.'}),
    [](const ::testing::TestParamInfo<UnitCase>& c) { return std::string(c.param.label); });

// Roughness entry 2 with a pipe whose wet roughness is 0: the row must hold an empty cell between
// the height 0.61 and the slope 0.00912…, not a number.
TEST(ModifiedNetworkExport, ManningWithoutRoughnessWritesAnEmptyCell) {
    model::liveModel() = model::ModelData{};
    model::ParSetRecord.LinkUnitsRoughness = 2;
    model::PipeLayout = {pipe("P1", "N1", "N2", 0.0)};
    model::ProjectSetupRecord.nPipes = 1;
    const std::string text = exportNetText(liveExportSource(), false);
    // Searched from the end, so the match is the data row of P1.
    const std::string row = text.substr(text.rfind("P1\t"));
    EXPECT_NE(row.find("circ\t0.381\t0.61\t\t0.00912"), std::string::npos) << row;
}

// Values no finite number in the file's unit (a width of 1e308 m is INF in
// mm, a length of 1e308 m INF in ft) would be written as INF, which the
// reader refuses with the row, losing the pipe: the export names them and
// writes no network file. A slope of that kind is left empty instead.
TEST(ModifiedNetworkExport, ValuesNoFiniteNumberInTheFilesUnitAreNamed) {
    // Widths and heights go out in mm, lengths in ft, slopes with entry 0.01. 1e308 / 0.001 =
    // 1e311 and 1e308 / 0.3048 ≈ 3.3e308 both exceed the largest double and would be INF; the
    // slope of P3 would be too, but it is not named.
    model::liveModel() = model::ModelData{};
    model::ParSetRecord.LinkUnitsWidth = 0.001;
    model::ParSetRecord.LinkUnitsHeight = 0.001;
    model::ParSetRecord.LinkUnitsLength = 0.3048;
    model::ParSetRecord.LinkUnitsSlope = 0.01;
    model::PipeLayout = {pipe("P1", "N1", "N2", 0.001), pipe("P2", "N2", "N3", 0.001), pipe("P3", "N3", "N4", 0.001)};
    model::PipeLayout[0].Width = 1e308;
    model::PipeLayout[1].Length = 1e308;
    model::PipeLayout[2].Slope = 1e308;
    model::ProjectSetupRecord.nPipes = 3;
    std::vector<std::string> unwritable;
    // The third argument collects a description of each value that has no finite number in its
    // unit; the returned text is not used here.
    exportNetText(liveExportSource(), true, &unwritable);
    EXPECT_EQ(unwritable, (std::vector<std::string>{"the width of the pipe P1 in mm", "the length of the pipe P2 in ft"}));
    // The refusal message lists the same descriptions one per line and is empty when every value
    // can be written.
    const auto refusal = unwritableNetworkMessage(liveExportSource());
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("the width of the pipe P1 in mm\nthe length of the pipe P2 in ft"), std::string::npos)
        << *refusal;

    // With width and length finite again there is no refusal, although P3's slope is still 1e308,
    // and no INF appears in the text.
    model::PipeLayout[0].Width = 0.3;
    model::PipeLayout[1].Length = 100;
    EXPECT_FALSE(unwritableNetworkMessage(liveExportSource()));
    const std::string text = exportNetText(liveExportSource(), false);
    EXPECT_EQ(text.find("INF"), std::string::npos) << text;
}

// Each factor in m3/s must map to a unit text even when off by 5e-10; 0.002 m3/s, that is 2 L/s,
// maps to none.
TEST(ModifiedNetworkExport, FlowUnitTextsBothReadersKnow) {
    const std::pair<double, const char*> cases[] = {{1.0, "m3/s"},     {1.0 / 3600, "m3/h"},      {1.0 / 86400, "m3/d"},
                                                    {0.001, "L/s"},    {0.043812636, "MGD"},      {0.000471947443, "cfm"}};
    for (const auto& [factor, text] : cases) {
        const auto u = flowUnitText(factor + 5e-10);
        ASSERT_TRUE(u) << text;
        EXPECT_EQ(u->text, text);
    }
    EXPECT_FALSE(flowUnitText(0.002));
}

// A steady and a 3-step project: dosing lines, FE3 and the scaled base.
TEST(ModifiedNetworkExport, DosingLinesInBothSeparators) {
    // Three half-hour steps from hour 0 give the step headers 0, 0,5 and 1 with a comma. With
    // FlowProp the units are g/m3 and mole/m3 and the base is scaled by 1000 (mean 0.000666… is
    // written 0,666666667 and 0.002 is written 2,000000000); steady and not proportional they are
    // g/s and mole/s with the first step's value as the mean. NO3 has a mean of 4 but zero steps,
    // and no NO3 line is expected. Values have nine decimals and each line ends with a tab and
    // CRLF.
    model::liveModel() = model::ModelData{};
    model::PipeLayout = {pipe("P1", "N1", "N2", 0.001)};
    auto& r = model::ProjectSetupRecord;
    r.nPipes = 1;
    r.nSteps = 3;
    r.FlowVariation = true;
    r.FirstTimeHours = 0;
    r.TimeStepHours = 0.5;
    model::DosingType d;
    // With n 0 the lines name P1, the only pipe.
    d.n = 0;
    d.FlowProp = true;
    d.Fe3 = {1.5, 2.25, 0};
    d.Fe3Mean = 1.25;
    d.dBase = {0.002, 0, 0};
    d.dBaseMean = 0.0006666666666666666;
    d.NO3 = {0, 0, 0};
    d.NO3Mean = 4;
    // The remaining series are zero-filled to the step count.
    for (auto* s : {&d.Fe2, &d.O2, &d.H2O2, &d.OCl, &d.MgOH2, &d.TracerW, &d.TracerG}) s->assign(3, 0.0);
    model::DosingPoints = {d};
    ExportSource s = liveExportSource();
    s.sep = ',';
    EXPECT_EQ(exportDosingText(s), "PipeID\tComponent\tDosing pattern\tMean flow\t0\t0,5\t1\r\n"
                                   "P1\tFE3\tg/m3\t1,250000000\t1,500000000\t2,250000000\t0,000000000\t\r\n"
                                   "P1\tBase\tmole/m3\t0,666666667\t2,000000000\t0,000000000\t0,000000000\t\r\n");
    // The same point in a steady project: one step, no flow variation, not flow-proportional,
    // point separator.
    r.FlowVariation = false;
    r.nSteps = 1;
    model::DosingPoints[0].FlowProp = false;
    s.sep = '.';
    EXPECT_EQ(exportDosingText(s), "PipeID\tComponent\tDosing pattern\tMean flow\r\n"
                                   "P1\tFe3\tg/s\t1.500000000\t\r\n"
                                   "P1\tBase\tmole/s\t0.002000000\t\r\n");
}

// writeExportFiles takes name and text pairs and a rename hook; the second rename throws. Both old
// files must keep their old texts, the third file must not appear, and the folder must hold only
// the two files written before, so no temporary text is left behind.
TEST(ModifiedNetworkExport, AFailedRenameLeavesEveryFileAsItWas) {
    testing::TempDir dir;
    const std::vector<std::string> names = {dir.file("network.txt"), dir.file("flow.txt"), dir.file("dosing.txt")};
    base::writeFileAtomic(names[0], "old network");
    base::writeFileAtomic(names[1], "old flow");
    int renames = 0;
    EXPECT_THROW(writeExportFiles({{names[0], "new 1"}, {names[1], "new 2"}, {names[2], "new 3"}},
                                  [&](const std::string&) {
                                      if (++renames == 2) throw base::FileError("flow.txt", "forced");
                                  }),
                 base::FileError);
    EXPECT_EQ(base::readWholeFile(names[0]), "old network");
    EXPECT_EQ(base::readWholeFile(names[1]), "old flow");
    EXPECT_FALSE(std::filesystem::exists(names[2]));
    std::size_t files = 0;
    // dir.file("") gives the folder itself; every entry in it is counted.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.file(""))) ++files;
    EXPECT_EQ(files, 2u) << "no temporary is left";
}

// ---- Whole projects through cvtool -------------------------------------------------

std::map<std::string, std::string> exported(const std::string& folder) {
    // Reads whichever of the four export files exist in the folder; a missing file is absent from
    // the map, so a count of 0 shows that the export did not write it.
    std::map<std::string, std::string> files;
    for (const char* n : {"network.txt", "flow.txt", "restrictions.txt", "dosing.txt"})
        if (std::filesystem::exists(folder + "/" + n)) files[n] = base::readWholeFile(folder + "/" + n);
    return files;
}

// Runs cvtool and asserts exit code 0, printing the first two arguments and the tool's error text.
// A failing ASSERT only returns from this helper, and the calling test then goes on.
void runTool(const std::vector<std::string>& args) {
    const testing::ToolRun r = testing::runCvtool(args);
    ASSERT_EQ(r.code, 0) << args[0] << " " << args[1] << ": " << r.err;
}

// Builds a project from a folder of exported files.
void rebuild(const testing::TempDir& dir, const std::string& project, const std::string& folder, bool variation) {
    // Order: a new project, then the network, then the flows (with --variation when asked), then
    // the restrictions and the dosing only when the export has something for them.
    runTool({"new", project});
    runTool({"convert", "network", project, folder + "/network.txt"});
    std::vector<std::string> flow = {"convert", "flow", project, folder + "/flow.txt"};
    if (variation) flow.push_back("--variation");
    runTool(flow);
    // The restrictions are converted only when the file has more text after its first CRLF line,
    // that is, rows beyond the header.
    if (base::readWholeFile(folder + "/restrictions.txt").find("\r\n") + 2 <
        base::readWholeFile(folder + "/restrictions.txt").size())
        runTool({"convert", "restrictions", project, folder + "/restrictions.txt"});
    if (std::filesystem::exists(folder + "/dosing.txt"))
        runTool({"convert", "dosing", project, folder + "/dosing.txt"});
    (void)dir;
}

TEST(ModifiedNetworkExport, AnExportedProjectRebuiltExportsTheSameFiles) {
    testing::TempDir dir;
    const std::string fixtures = std::string(CORVANE_FIXTURES) + "/";
    const std::string original = dir.file("a.cvp");
    std::filesystem::copy_file(fixtures + "links/links.txt", dir.file("links.txt"));
    std::filesystem::copy_file(fixtures + "flow/diurnal24.txt", dir.file("flows.txt"));
    // The first project is built from copies of the fixture network and its 24-step diurnal flows,
    // then exported with the modification columns.
    runTool({"new", original});
    runTool({"convert", "network", original, dir.file("links.txt")});
    runTool({"convert", "flow", original, dir.file("flows.txt"), "--variation"});
    std::filesystem::create_directories(dir.file("one"));
    // The export is given as an edit op whose text names the target folder and the include word.
    runTool({"edit", original, "--op", "export " + dir.file("one") + " include"});
    const auto first = exported(dir.file("one"));
    ASSERT_EQ(first.count("network.txt"), 1u);
    // The fixture has no dosing points, so no dosing file is written.
    EXPECT_EQ(first.count("dosing.txt"), 0u) << "the project has no dosing";

    const std::string rebuilt = dir.file("b.cvp");
    rebuild(dir, rebuilt, dir.file("one"), true);
    std::filesystem::create_directories(dir.file("two"));
    runTool({"edit", rebuilt, "--op", "export " + dir.file("two") + " include"});
    auto second = exported(dir.file("two"));
    // operator[] turns a missing file in the second export into an empty text, so the comparison
    // fails; at() requires it in the first.
    EXPECT_EQ(second["flow.txt"], first.at("flow.txt"));
    EXPECT_EQ(second["restrictions.txt"], first.at("restrictions.txt"));
    // The fixture's egg-shaped pipe takes its cross-section from the custom
    // shape file, which the export does not carry: the network file is the
    // same from the first rebuild on.
    const std::string again = dir.file("c.cvp");
    rebuild(dir, again, dir.file("two"), true);
    std::filesystem::create_directories(dir.file("three"));
    runTool({"edit", again, "--op", "export " + dir.file("three") + " include"});
    // Comparing the maps checks both the set of files written and each file's text.
    EXPECT_EQ(exported(dir.file("three")), second);
}

// The fixture network with its average flows, converted into "a.cvp" in `dir`.
std::string averageFlowProject(const testing::TempDir& dir) {
    const std::string fixtures = std::string(CORVANE_FIXTURES) + "/";
    const std::string project = dir.file("a.cvp");
    // The fixtures are copied into the temporary folder and converted from there.
    std::filesystem::copy_file(fixtures + "links/links.txt", dir.file("links.txt"));
    std::filesystem::copy_file(fixtures + "flow/average.txt", dir.file("flows.txt"));
    runTool({"new", project});
    runTool({"convert", "network", project, dir.file("links.txt")});
    runTool({"convert", "flow", project, dir.file("flows.txt")});
    return project;
}

// Deletes P3 before exporting, checks that its row is gone and P2's stays, rebuilds a steady
// project and exports again: P3 is still gone and the network file has the same number of lines.
TEST(ModifiedNetworkExport, DeletedPipesAreMissingFromTheRebuiltProject) {
    testing::TempDir dir;
    const std::string original = averageFlowProject(dir);
    std::filesystem::create_directories(dir.file("out"));
    runTool({"edit", original, "--op", "delete P3", "--op", "export " + dir.file("out")});
    const std::string net = base::readWholeFile(dir.file("out/network.txt"));
    // The leading CRLF makes the match the start of a row, not a node or other text ending in P3.
    EXPECT_EQ(net.find("\r\nP3\t"), std::string::npos);
    EXPECT_NE(net.find("\r\nP2\t"), std::string::npos);
    const std::string rebuilt = dir.file("b.cvp");
    rebuild(dir, rebuilt, dir.file("out"), false);
    std::filesystem::create_directories(dir.file("again"));
    runTool({"edit", rebuilt, "--op", "export " + dir.file("again")});
    const std::string netAgain = base::readWholeFile(dir.file("again/network.txt"));
    EXPECT_EQ(netAgain.find("\r\nP3\t"), std::string::npos);
    EXPECT_EQ(std::count(netAgain.begin(), netAgain.end(), '\n'), std::count(net.begin(), net.end(), '\n'))
        << "the rebuilt project holds the other pipes";
}

// ---- Whole run cases exported, rebuilt and run --------------------------------------

std::vector<std::string> caseSteps(const std::string& folder) {
    // Reads case.txt into steps, dropping a trailing CR and skipping empty lines and lines
    // starting with '#'; each step reads as kind, file and an optional extra word.
    std::vector<std::string> steps;
    std::istringstream in(base::readWholeFile(folder + "/case.txt"));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') steps.push_back(line);
    }
    return steps;
}

// Builds a case's project; `exportedFrom` (when given) replaces the network,
// flow, restriction and dosing files by the exported ones.
void buildCase(const std::string& caseFolder, const std::string& project, const std::string& exportedFrom) {
    runTool({"new", project});
    for (const std::string& step : caseSteps(caseFolder)) {
        std::istringstream words(step);
        std::string kind, file, extra;
        words >> kind >> file >> extra;
        // Converted files are written beside their input text: inputs are copied first.
        std::string path = std::filesystem::path(project).parent_path().string() + "/in_" + file;
        std::filesystem::copy_file(caseFolder + "/" + file, path, std::filesystem::copy_options::overwrite_existing);
        if (!exportedFrom.empty() && kind != "matter")
            path = exportedFrom + "/" +
                   (kind == "restrictions" ? std::string("restrictions.txt") : kind + ".txt");
        std::vector<std::string> args = {"convert", kind, project, path};
        if (extra == "variation") args.push_back("--variation");
        runTool(args);
    }
}

// One run with seed 1, dumping water, start and end to prefix + kind + ".tsv"; the fixed seed
// makes two runs comparable cell by cell. Returns each dump's text by kind.
std::map<std::string, std::string> runDumps(const std::string& project, const std::string& prefix) {
    std::map<std::string, std::string> dumps;
    std::vector<std::string> args = {"run", project, "--seed", "1"};
    for (const char* kind : {"water", "start", "end"}) {
        args.insert(args.end(), {"--dump", kind, prefix + kind + ".tsv"});
    }
    runTool(args);
    for (const char* kind : {"water", "start", "end"}) dumps[kind] = base::readWholeFile(prefix + kind + ".tsv");
    return dumps;
}

// Line by line, cell by cell: numbers within `tolerance` of the expected
// value (relative), texts equal (`anyCase`: letter case ignored).
void expectSameDump(const std::string& expected, const std::string& actual, const std::string& what,
                    double tolerance = 1e-9, bool anyCase = false) {
    std::istringstream a(expected), b(actual);
    std::string la, lb;
    std::size_t line = 0;
    // Lines of actual are taken in step with expected; an actual that ends early stops the
    // comparison.
    while (std::getline(a, la)) {
        ++line;
        ASSERT_TRUE(std::getline(b, lb)) << what << ": ends at line " << line;
        const auto ca = testing::tsvCells(la), cb = testing::tsvCells(lb);
        ASSERT_EQ(ca.size(), cb.size()) << what << " line " << line;
        for (std::size_t k = 0; k < ca.size(); ++k) {
            double x = 0, y = 0;
            // A cell is compared as a number only when both texts parse with a point. The allowed
            // difference is tolerance times |x|, with |x| raised to at least 1e-6: for an expected
            // 0 and the default 1e-9 the difference must stay within 1e-15.
            if (base::parseNumber(ca[k], '.', x) && base::parseNumber(cb[k], '.', y))
                EXPECT_NEAR(y, x, tolerance * std::max(std::fabs(x), 1e-6)) << what << " line " << line << " cell " << k;
            else if (anyCase)
                EXPECT_EQ(base::asciiLower(cb[k]), base::asciiLower(ca[k])) << what << " line " << line << " cell " << k;
            else
                EXPECT_EQ(cb[k], ca[k]) << what << " line " << line << " cell " << k;
        }
    }
    // Any line left in actual after the last expected one is a failure.
    EXPECT_FALSE(std::getline(b, lb)) << what << " has more lines";
}

// Edits the fixture network with a delete, two joins, a connect and a pipe edit, exports it,
// checks the new pipe rows, rebuilds it, compares the second export with the first and runs the
// rebuilt project.
TEST(ModifiedNetworkExport, JoinedConnectedAndEditedPipesRebuildAsTheNetworkInMemoryAndRun) {
    testing::TempDir dir;
    const std::string original = averageFlowProject(dir);
    std::filesystem::create_directories(dir.file("one"));
    // The egg-shaped pipe leaves first: its section lives in a shape file the export does not carry.
    runTool({"edit", original, "--op", "delete P10", "--op", "join P3 P9", "--op", "connect N1 N10", "--op",
         "edit-pipe P2 width=0.5 height=0.5 material=PVC", "--op", "join P7 P8 dwdw P", "--op", "export " + dir.file("one")});
    const auto first = exported(dir.file("one"));
    const std::string& net = first.at("network.txt");
    // Rows named after two nodes joined by an underscore must be present in the export after the
    // edits.
    for (const char* name : {"\r\nN3_N9\t", "\r\nN1_N10\t", "\r\nN8_N9\t"})
        EXPECT_NE(net.find(name), std::string::npos) << name;

    const std::string rebuilt = dir.file("b.cvp");
    rebuild(dir, rebuilt, dir.file("one"), false);
    std::filesystem::create_directories(dir.file("two"));
    runTool({"edit", rebuilt, "--op", "export " + dir.file("two")});
    // The rebuilt project holds the network edited in memory: slopes typed into
    // the editing grids (6 decimals) are recomputed from the inverts on reading,
    // and kind names are read in any case.
    const auto second = exported(dir.file("two"));
    EXPECT_EQ(second.at("flow.txt"), first.at("flow.txt"));
    // Numbers within 1e-3 relative and texts compared in any letter case, for the reasons given
    // above.
    expectSameDump(net, second.at("network.txt"), "network.txt", 1e-3, true);

    // The rebuilt project must run and its water dump must name the pipes made by the edits.
    const testing::ToolRun r = testing::runCvtool({"run", rebuilt, "--dump", "water", dir.file("water.tsv")});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string water = base::readWholeFile(dir.file("water.tsv"));
    for (const char* name : {"N3_N9", "N1_N10", "N8_N9"}) EXPECT_NE(water.find(name), std::string::npos) << name;
}

// The parameter is a case folder under the fixtures' runs folder.
class WholeProjectRoundTrip : public ::testing::TestWithParam<const char*> {};

// Builds each case from its own inputs, exports it, builds it again from the exported files, runs
// both with seed 1 and compares the water, start and end dumps within 1e-9; the rebuilt project's
// export must equal the first export byte for byte.
TEST_P(WholeProjectRoundTrip, TheRebuiltProjectRunsAsTheOriginal) {
    testing::TempDir dir;
    const std::string caseFolder = std::string(CORVANE_FIXTURES) + "/runs/" + GetParam();
    const std::string original = dir.file("a.cvp");
    buildCase(caseFolder, original, "");
    std::filesystem::create_directories(dir.file("one"));
    runTool({"edit", original, "--op", "export " + dir.file("one")});
    const auto first = exported(dir.file("one"));

    const std::string rebuilt = dir.file("b.cvp");
    buildCase(caseFolder, rebuilt, dir.file("one"));
    const auto before = runDumps(original, dir.file("a_"));
    const auto after = runDumps(rebuilt, dir.file("b_"));
    for (const auto& [kind, text] : before) expectSameDump(text, after.at(kind), kind);

    std::filesystem::create_directories(dir.file("two"));
    runTool({"edit", rebuilt, "--op", "export " + dir.file("two")});
    EXPECT_EQ(exported(dir.file("two")), first);
}

// Covers a weir, restriction mode 1, dosing and a 24-step flow variation.
INSTANTIATE_TEST_SUITE_P(Cases, WholeProjectRoundTrip,
                         ::testing::Values("weir", "restriction_mode1", "dosing", "flow_variation_24"));

// ---- A network typed in cm or mm, exported and converted again ---------------------

// The decimal `cell` with its point moved `places` to the right: the same
// number typed in a unit 10^places times smaller ("13.70", 3 gives "13700").
std::string decimalMovedRight(const std::string& cell, std::size_t places) {
    // An empty cell stays empty.
    if (cell.empty()) return cell;
    std::string sign, digits = cell;
    // The sign is set aside and put back in front of the result.
    if (digits[0] == '-') {
        sign = "-";
        digits.erase(0, 1);
    }
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
    // The fraction is padded with zeros to at least `places` digits, then its first `places`
    // digits move to the whole part: "-1.2345", 3 gives whole "1234" and fraction "5", so
    // "-1234.5".
    if (fraction.size() < places) fraction.resize(places, '0');
    whole += fraction.substr(0, places);
    fraction.erase(0, places);
    while (whole.size() > 1 && whole[0] == '0') whole.erase(0, 1);
    return sign + whole + (fraction.empty() ? "" : "." + fraction);
}

struct TypedUnitCase {
    // Also the test's name.
    const char* name;
    const char* unit;   // of the lengths, levels, coordinates and chamber depths
    std::size_t places; // its power of ten below the metre
    const char* blank;  // a pipe whose downstream invert is left out (completed from its gradient), or ""
};

// One network typed in cm or mm, with or without a missing downstream invert.
class NetworkTypedInUnit : public ::testing::TestWithParam<TypedUnitCase> {};

// The pipeview fixture with its lengths, levels and coordinates typed in cm
// or mm: the network converted from its export holds exactly the lengths,
// levels and coordinates of the network exported (13.7 m in mm is written
// as 13700, not as the quotient 13699.999999999998), also those the network
// check computes, and its export is the same file.
TEST_P(NetworkTypedInUnit, ConvertedFromItsExportIsTheNetworkExported) {
    // Rewrites the pipeview network in the case's unit, converts it with its flows, exports it,
    // rebuilds from the export and requires the same lengths, levels, coordinates, sizes and
    // roughness as text, and then a byte-identical second export.
    const TypedUnitCase& c = GetParam();
    testing::TempDir dir;
    std::istringstream in(base::readWholeFile(std::string(CORVANE_FIXTURES) + "/pipeview/links.txt"));
    std::string links;
    std::size_t row = 0;
    // Row 0 is the header and is kept as it is; row 1 is the units row, whose unit cells become
    // the case's unit; data rows from row 2 have their decimals moved.
    for (std::string line; std::getline(in, line); ++row) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells = testing::tsvCells(line);
        // Length, Us_invert, Ds_invert, the four coordinates and the chamber depth.
        for (std::size_t k = 11; k <= 18 && k < cells.size() && row > 0; ++k)
            cells[k] = row == 1 ? c.unit : decimalMovedRight(cells[k], c.places);
        // The named pipe loses its downstream invert, cell 13, so the conversion completes it from
        // the gradient.
        if (row > 1 && cells[0] == c.blank) cells[13].clear();
        // Cells are joined with tabs and rows end in CRLF, as the fixture's text did after the CR
        // was dropped.
        for (std::size_t k = 0; k < cells.size(); ++k) links += (k ? "\t" : "") + cells[k];
        links += "\r\n";
    }
    base::writeFileAtomic(dir.file("links.txt"), links);
    std::filesystem::copy_file(std::string(CORVANE_FIXTURES) + "/pipeview/flow.txt", dir.file("flow.txt"));
    const std::string original = dir.file("a.cvp");
    runTool({"new", original});
    runTool({"convert", "network", original, dir.file("links.txt")});
    runTool({"convert", "flow", original, dir.file("flow.txt")});
    std::filesystem::create_directories(dir.file("one"));
    runTool({"edit", original, "--op", "export " + dir.file("one")});
    const std::string net = base::readWholeFile(dir.file("one/network.txt"));
    // The export keeps the typed unit: its units row holds a "%" cell followed by the case's unit
    // in the next two cells.
    EXPECT_NE(net.find(std::string("%\t") + c.unit + "\t" + c.unit + "\t"), std::string::npos) << net;

    const std::string rebuilt = dir.file("b.cvp");
    rebuild(dir, rebuilt, dir.file("one"), false);
    const auto pipes = [](const std::string& file) {
        const testing::ToolRun r = testing::runCvtool({"dump", "net", file});
        EXPECT_EQ(r.code, 0) << r.err;
        return testing::tsvRows(r.out);
    };
    // The dumps write every number as its shortest text: equal texts are equal numbers.
    const auto before = pipes(dir.file("a_links.net")), after = pipes(dir.file("one/b_network.net"));
    ASSERT_EQ(after.size(), before.size());
    ASSERT_FALSE(before.empty());
    // Each field is compared as text for every pipe, so a value that differs only in its last bit
    // fails.
    for (std::size_t i = 0; i < before.size(); ++i)
        for (const char* field : {"Length", "UpZ", "DwZ", "UpX", "UpY", "DwX", "DwY", "Width", "Height", "k_wet"})
            EXPECT_EQ(after[i].at(field), before[i].at(field)) << before[i].at("PipeName") << " " << field;

    std::filesystem::create_directories(dir.file("two"));
    runTool({"edit", rebuilt, "--op", "export " + dir.file("two")});
    // A second export must equal the first byte for byte.
    EXPECT_EQ(base::readWholeFile(dir.file("two/network.txt")), net);
}

INSTANTIATE_TEST_SUITE_P(Cases, NetworkTypedInUnit,
                         ::testing::Values(TypedUnitCase{"mm", "mm", 3, ""}, TypedUnitCase{"cm", "cm", 2, ""},
                                           // 13.80 - 100 x 0.1 %
                                           TypedUnitCase{"mmWithAnInvertFromTheGradient", "mm", 3, "P3"},
                                           TypedUnitCase{"cmWithAnInvertFromTheGradient", "cm", 2, "P3"}),
                         [](const ::testing::TestParamInfo<TypedUnitCase>& c) { return std::string(c.param.name); });

// ---- Golden files -----------------------------------------------------------------------

// Three pipes with every optional column and modification flags, 24 steps
// with IniHours 12, a divider, a backwater restriction and a weir, and a
// flow-proportional dosing point with base.
void buildGoldenModel() {
    // Starts from an empty model and a reset edit state so the golden texts depend only on what is
    // set below.
    model::liveModel() = model::ModelData{};
    resetEditState();
    auto& r = model::ProjectSetupRecord;
    auto& par = model::ParSetRecord;
    r.nPipes = 3;
    r.nNodes = 4;
    r.nSteps = 24;
    r.FlowVariation = true;
    r.FirstTimeHours = 0;
    r.TimeStepHours = 1;
    par.IniHours = 12;
    // Flows in m3/h (factor 1/3600); all length-type entries are out of force except width and
    // height in mm, slope entry 0.001 and roughness entry 1.
    par.UnitNoFlow = 3;
    par.UnitsFlow = 1.0 / 3600;
    par.UnitsLinkdim = 0.001;
    for (double* f : {&par.LinkUnitsWidth, &par.LinkUnitsHeight, &par.LinkUnitsLength, &par.LinkUnitsUpZ,
                      &par.LinkUnitsDwZ, &par.LinkUnitsUpX, &par.LinkUnitsUpY, &par.LinkUnitsDwX, &par.LinkUnitsDwY,
                      &par.LinkUnitsChamberY})
        *f = -1;
    par.LinkUnitsWidth = par.LinkUnitsHeight = 0.001;
    par.LinkUnitsSlope = 0.001;
    par.LinkUnitsRoughness = 1;
    model::PipeLayout = {pipe("P1", "N1", "N2", 0.0015), pipe("K\xE6lder", "N2", "N3", 3e-4),
                         pipe("P3", "N3", "N4", 0.01)};
    auto& p = model::PipeLayout;
    p[0].EqAlk = 0.8;
    p[0].EqAlkLoaded = true;
    // The second pipe is a chamber with depth and KLa, a flow divider of 0.75 and restriction mode
    // 1; the third is mode 2 with a 0.15 m weir, written 150 in mm.
    p[1].PipeTypeLong.assign("chamber");
    p[1].Chamber_y = 1.5;
    p[1].ChamberYLoaded = true;
    p[1].Chamber_KLa = 12.5;
    p[1].ChamberKLaLoaded = true;
    p[0].Age = base::encodeDate(1975, 1, 1);
    p[0].AgeLoaded = true;
    p[2].kH2S = 0.0042;
    p[2].kH2SLoaded = true;
    p[2].DropConfig.assign("Vortex");
    p[2].DropConfigLoaded = true;
    p[2].ModLength = p[2].ModSlope = p[2].ModEdited = true;
    p[1].FlowDividerLoaded = true;
    p[1].FlowQdivider = 0.75;
    p[1].FlowRestrictionMode = 1;
    p[1].FlowRestriction = 0.004;
    p[2].FlowRestrictionMode = 2;
    p[2].Hweir = 0.15;
    model::VarParCstart.assign(3, 25);
    for (std::size_t k = 0; k < 24; ++k) {
        model::VarParCstart[1][k].FlowDivider = 0.75;
        // The restriction cycles 0.004, 0.0041 and 0.0042 over the steps (k % 3), so the step
        // values differ from the pipe's own value.
        model::VarParCstart[1][k].Qrestriction = 0.004 + 0.0001 * static_cast<double>(k % 3);
        model::VarParCstart[2][k].Hweir = 0.15;
    }
    // Only step 0 carries the Loaded flags.
    model::VarParCstart[1][0].RestrictionLoaded = true;
    model::VarParCstart[2][0].HweirLoaded = true;
    model::NodeFixed.resize(4);
    model::NodeVaried.assign(4, 24);
    for (std::size_t j = 0; j < 4; ++j) model::NodeFixed[j].Name.assign("N" + std::to_string(j + 1));
    model::NodeFixed[0].QwAv = 0.0025;
    model::NodeFixed[3].QwAv = 0.001; // no inflow in any step: left out
    // N1 takes in 0.001 m3/s for the first six steps and 0.0030625 after; its mean QwAv is 0.0025,
    // which is 2.5 L/s.
    for (std::size_t k = 0; k < 24; ++k) model::NodeVaried[0][k].QwIntake = k < 6 ? 0.001 : 0.0030625;
    model::DosingType d;
    d.n = 1;
    d.FlowProp = true;
    for (auto* series : {&d.Fe2, &d.Fe3, &d.NO3, &d.O2, &d.H2O2, &d.OCl, &d.MgOH2, &d.dBase, &d.TracerW, &d.TracerG})
        series->assign(24, 0.0);
    for (std::size_t k = 0; k < 24; ++k) {
        // 10 for the first 12 steps and 12.5 for the last 12 give the mean (120 + 150) / 24 =
        // 11.25; the base stays 0.002 throughout.
        d.Fe3[k] = k < 12 ? 10.0 : 12.5;
        d.dBase[k] = 0.002;
    }
    d.Fe3Mean = 11.25;
    d.dBaseMean = 0.002;
    model::DosingPoints = {d};
}

// Three single-file edge cases on the golden model: a weir pipe that also has a loaded
// restriction, an unknown flow unit, and a network with no pipes.
TEST(ModifiedNetworkExport, EdgeCasesOfTheLines) {
    buildGoldenModel();
    // A restriction read for a pipe that is now a weir: the weir line alone.
    model::VarParCstart[2][0].RestrictionLoaded = true;
    const std::string restrictions = exportRestrictionsText(liveExportSource());
    EXPECT_EQ(restrictions.find("P3\tRestrict"), std::string::npos);
    EXPECT_NE(restrictions.find("P3\tWeir\tmm\t150"), std::string::npos);
    // A flow unit no reader knows is converted to the settings' unit (L/s).
    model::ParSetRecord.UnitsFlow = 0.002;
    const std::string flow = exportFlowText(liveExportSource());
    EXPECT_NE(flow.find("Units:\tL/s\tL/s"), std::string::npos);
    EXPECT_NE(flow.find("\r\nN1\t2.5\t1\t"), std::string::npos) << flow.substr(0, 200);
    // A network without pipes: the header and the units row only.
    model::PipeLayout.clear();
    model::ProjectSetupRecord.nPipes = 0;
    const std::string net = exportNetText(liveExportSource(), false);
    EXPECT_EQ(std::count(net.begin(), net.end(), '\n'), 2);
    EXPECT_EQ(net.find("Eq_alk"), std::string::npos);
}

// The parameter is the decimal separator of the export.
class GoldenFiles : public ::testing::TestWithParam<char> {};

// Builds the golden model and exports the four files with the given separator, then compares each
// with the stored file in export/point or export/comma. With CORVANE_WRITE_GOLDEN set, the stored
// file is overwritten first, so the comparison then always passes.
TEST_P(GoldenFiles, TheFourFilesMatchTheReviewedOnes) {
    buildGoldenModel();
    ExportSource s = liveExportSource();
    s.sep = GetParam();
    const std::string folder = std::string(CORVANE_FIXTURES) + "/export/" + (s.sep == '.' ? "point" : "comma") + "/";
    const std::pair<const char*, std::string> files[] = {{"network.txt", exportNetText(s, true)},
                                                         {"flow.txt", exportFlowText(s)},
                                                         {"restrictions.txt", exportRestrictionsText(s)},
                                                         {"dosing.txt", exportDosingText(s)}};
    for (const auto& [name, text] : files) {
        if (std::getenv("CORVANE_WRITE_GOLDEN")) base::writeFileAtomic(folder + name, text);
        EXPECT_EQ(text, base::readWholeFile(folder + name)) << name;
    }
}

// The instances are named point and comma after their separator.
INSTANTIATE_TEST_SUITE_P(Separators, GoldenFiles, ::testing::Values('.', ','),
                         [](const ::testing::TestParamInfo<char>& c) {
                             return std::string(c.param == '.' ? "point" : "comma");
                         });

} // namespace
} // namespace corvane::editing
