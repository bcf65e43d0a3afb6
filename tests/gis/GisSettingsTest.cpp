// The georeference settings: ".pam" files in both locales, the store into the
// parameter record and file, and the export command's threshold and done
// message.
#include "gis/GisSettings.h"

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "support/TempDir.h"

namespace corvane::gis {
namespace {

// Builds the same settings with either decimal separator. Hemisphere item 1 is written as "S", and
// the values include negatives, fractions and eight-decimal node coordinates.
GeoreferenceCells sample(char sep) {
    const std::string c(1, sep);
    GeoreferenceCells cells;
    cells.hemisphereItem = 1;
    cells.par = {"33", "6200000" + c + "25", "-12" + c + "5", "30" + c + "125", "1" + c + "0002", "6371000"};
    cells.nodes[0] = {"10" + c + "5", "-20" + c + "0", "15" + c + "19945899", "-55" + c + "90380878"};
    cells.nodes[1] = {"1010" + c + "5", "980" + c + "0", "15" + c + "21", "-55" + c + "91"};
    return cells;
}

// Compares the hemisphere item, the six parameter texts and both node rows.
bool same(const GeoreferenceCells& a, const GeoreferenceCells& b) {
    return a.hemisphereItem == b.hemisphereItem && a.par == b.par && a.nodes == b.nodes;
}

class PamFile : public ::testing::TestWithParam<char> {};

TEST_P(PamFile, SavedAndLoadedInOneLocaleRestoresEverySetting) {
    const char sep = GetParam();
    testing::TempDir dir;
    // `pamFileName` swaps the ".txt" extension for ".pam" in the same folder.
    const std::string path = pamFileName(dir.file("settings.txt"));
    EXPECT_EQ(path, dir.file("settings.pam"));
    savePamFile(path, sample(sep));
    const std::string bytes = base::readWholeFile(path);
    // The file starts with the hemisphere and then the central meridian, each as key, tab and
    // value, every line ending in CR LF including the last.
    EXPECT_EQ(bytes.rfind("ini=NorthSouth\tS\r\nini=Central Meridian\t33\r\n", 0), 0u) << bytes;
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // Loading onto empty cells means every compared value has to come from the file itself.
    const GeoreferenceCells loaded = loadPamFile(path, sep, GeoreferenceCells{});
    EXPECT_TRUE(same(loaded, sample(sep)));
}

INSTANTIATE_TEST_SUITE_P(BothSeparators, PamFile, ::testing::Values('.', ','));

TEST(PamText, CommasBecomePointsInAPointLocaleAndKeysIgnoreCase) {
    GeoreferenceCells cells;
    // Cells saved with commas and applied in a point locale come back with points in every number.
    applyPamText(pamText(sample(',')), '.', cells);
    EXPECT_TRUE(same(cells, sample('.')));

    // Upper-case keys load the same; a lower-case "n" is the southern hemisphere.
    std::string upper;
    // Uppercases keys and values alike but keeps tab, CR and LF, so line and field splitting are
    // unchanged.
    for (char ch : pamText(sample('.'))) upper += ch == '\t' || ch == '\r' || ch == '\n' ? ch : static_cast<char>(std::toupper(ch));
    GeoreferenceCells fromUpper;
    applyPamText(upper, '.', fromUpper);
    EXPECT_TRUE(same(fromUpper, sample('.')));

    GeoreferenceCells north;
    // Only an upper-case "N" selects item 0; the lower-case "n" below gives 1, the southern
    // hemisphere.
    applyPamText("ini=northsouth\tN", '.', north);
    EXPECT_EQ(north.hemisphereItem, 0);
    applyPamText("ini=northsouth\tn", '.', north);
    EXPECT_EQ(north.hemisphereItem, 1);
}

TEST(PamText, FurtherFieldsUnknownKeysAndMissingSettingsChangeNothingElse) {
    GeoreferenceCells cells = sample('.');
    // Text after a second tab is dropped, keys that are not cells are skipped, and the point in
    // "1.5" becomes "1,5" for the comma locale. Lines ending in LF alone are also split.
    applyPamText("ini=Scaling\t1.5\tfurther\nini=Project name\tA,B\r\nini=Unknown\t7\r\nini=Node2Lat\t-1,25", ',', cells);
    GeoreferenceCells expected = sample('.');
    expected.par[4] = "1,5";
    expected.nodes[1][3] = "-1,25";
    EXPECT_TRUE(same(cells, expected));
    // In a file without line feeds a carriage return ends the line.
    GeoreferenceCells crOnly = sample('.');
    applyPamText("ini=Unknown\t7\rini=Node2Lat\t-1,25", ',', crOnly);
    GeoreferenceCells expectedCrOnly = sample('.');
    expectedCrOnly.nodes[1][3] = "-1,25";
    EXPECT_TRUE(same(crOnly, expectedCrOnly));
    // An empty file is one empty line.
    applyPamText("", ',', cells);
    EXPECT_TRUE(same(cells, expected));
    // A key without a value empties its cell, as the window's load does.
    applyPamText("ini=Easting", '.', cells);
    EXPECT_EQ(cells.par[2], "");
}

TEST(PamText, WindowsTextIsReadAndAMissingFileLeavesTheCells) {
    testing::TempDir dir;
    // A byte above 127 in the file is taken as Windows text and returned as the two-byte UTF-8
    // sequence checked below.
    base::writeFileAtomic(dir.file("old.pam"), "ini=Northing\t12\xB0\r\n");
    const GeoreferenceCells cells = loadPamFile(dir.file("old.pam"), '.', sample('.'));
    EXPECT_EQ(cells.par[1], "12\xC2\xB0");
    try {
        // A missing file throws `base::FileError` naming the file, instead of returning the
        // fallback cells.
        loadPamFile(dir.file("none.pam"), '.', sample('.'));
        ADD_FAILURE() << "no error";
    } catch (const base::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("none.pam"), std::string::npos) << e.what();
    }
}

TEST(StoreSettings, EveryFieldInOrderAndAWholeCentralMeridian) {
    model::ParSetRecordT record{};
    // An empty string means every cell parsed and was stored, with commas read as the decimal
    // mark.
    EXPECT_EQ(storeSettings(sample(','), ',', record), "");
    EXPECT_EQ(record.NorthSouth, u'S');
    EXPECT_EQ(record.CentralMeridian, 33);
    EXPECT_DOUBLE_EQ(record.Northing, 6200000.25);
    EXPECT_DOUBLE_EQ(record.Easting, -12.5);
    EXPECT_DOUBLE_EQ(record.Rotation, 30.125);
    EXPECT_DOUBLE_EQ(record.Scaling, 1.0002);
    EXPECT_DOUBLE_EQ(record.EarthRadius, 6371000);
    EXPECT_DOUBLE_EQ(record.Node1x, 10.5);
    EXPECT_DOUBLE_EQ(record.Node1y, -20);
    EXPECT_DOUBLE_EQ(record.Node1Long, 15.19945899);
    EXPECT_DOUBLE_EQ(record.Node1Lat, -55.90380878);
    EXPECT_DOUBLE_EQ(record.Node2x, 1010.5);
    EXPECT_DOUBLE_EQ(record.Node2y, 980);
    EXPECT_DOUBLE_EQ(record.Node2Long, 15.21);
    EXPECT_DOUBLE_EQ(record.Node2Lat, -55.91);

    // "12.0" is no whole number: the hemisphere is stored, nothing else.
    model::ParSetRecordT before{};
    before.NorthSouth = u'S';
    model::ParSetRecordT after = before;
    GeoreferenceCells cells = sample('.');
    cells.hemisphereItem = 0;
    cells.par[0] = "12.0";
    // The hemisphere is stored before the central meridian is parsed, so it changes to 'N'. The
    // byte comparison, with that field restored, shows nothing else was written.
    EXPECT_EQ(storeSettings(cells, '.', after), "'12.0' is not a valid integer value");
    EXPECT_EQ(after.NorthSouth, u'N');
    after.NorthSouth = before.NorthSouth;
    EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);

    // A bad node cell: the fields before it are stored.
    cells.par[0] = "12";
    // Fields are stored in order until the first bad cell: node 1 is complete, while `Node2x`
    // stays 0.
    cells.nodes[1][0] = "x";
    EXPECT_EQ(storeSettings(cells, '.', after), "'x' is not a valid floating point value");
    EXPECT_DOUBLE_EQ(after.Node1Lat, -55.90380878);
    EXPECT_EQ(after.Node2x, 0);
}

TEST(StoreSettings, CellsFromTheRecordAsTheWindowShowsThem) {
    model::ParSetRecordT record{};
    record.NorthSouth = u'N';
    record.CentralMeridian = -9;
    record.Northing = 0.5;
    record.Scaling = 1.0002;
    record.Node1x = 12.25;
    record.Node2Lat = 55.123456789;
    // Record to cells: central meridian as a whole number, node x and y with one decimal (12.25
    // gives "12,3"), node latitude with eight, and the other values with as many decimals as they
    // need.
    const GeoreferenceCells cells = cellsFromRecord(record, ',');
    EXPECT_EQ(cells.hemisphereItem, 0);
    EXPECT_EQ(cells.par[0], "-9");
    EXPECT_EQ(cells.par[1], "0,5");
    EXPECT_EQ(cells.par[4], "1,0002");
    EXPECT_EQ(cells.nodes[0][0], "12,3");
    EXPECT_EQ(cells.nodes[1][3], "55,12345679");
}

class ParameterFileStore : public ::testing::Test {
protected:
    // Saves the three global records, points the parameter, network and project files into the
    // temporary folder, and resets the export flags; TearDown restores them so other tests see the
    // globals unchanged.
    void SetUp() override {
        m_saved = model::ParSetRecord;
        m_project = model::ProjectSetupRecord;
        m_current = model::CurrentProjectRecord;
        model::ProjectSetupRecord.ParFileName.assign(dir.file("p.par"));
        model::ProjectSetupRecord.NetworkFileName.assign(dir.file("net/links.txt"));
        model::CurrentProjectRecord.ProjectFile.assign(dir.file("p.cvp"));
        QGISMessageOff = false;
        QGISMinFlow = 0;
    }
    void TearDown() override {
        model::ParSetRecord = m_saved;
        model::ProjectSetupRecord = m_project;
        model::CurrentProjectRecord = m_current;
        QGISMessageOff = false;
        QGISMinFlow = 0;
    }
    testing::TempDir dir;
    base::RecordingMessageSink sink;

private:
    model::ParSetRecordT m_saved;
    model::ProjectSetupRecordT m_project;
    model::CurrentProjectRecordT m_current;
};

TEST_F(ParameterFileStore, RewritesOnlyTheGeoreferenceBytesOfAnExistingFile) {
    // Without the file nothing is written, and the record holds the values.
    EXPECT_EQ(SaveToParameterFile(sample('.'), '.'), "");
    EXPECT_FALSE(base::fileExists(dir.file("p.par")));
    EXPECT_EQ(model::ParSetRecord.CentralMeridian, 33);

    // Some bytes everywhere, then the record in memory equals the file.
    std::string bytes(sizeof(model::ParSetRecordT), '\0');
    // Marks every 97th byte so any change outside the georeference fields shows up in the
    // comparison below.
    for (std::size_t i = 0; i < bytes.size(); i += 97) bytes[i] = static_cast<char>(i % 251);
    std::memcpy(&model::ParSetRecord, bytes.data(), bytes.size());
    base::writeFileAtomic(dir.file("p.par"), bytes);

    EXPECT_EQ(SaveToParameterFile(sample(','), ','), "");
    const std::string after = base::readWholeFile(dir.file("p.par"));
    // The file keeps its length, and only bytes in the one range skipped here may differ.
    ASSERT_EQ(after.size(), 118704u);
    for (std::size_t i = 0; i < after.size(); ++i)
        if (i < 118456 || i >= 118600) {
            ASSERT_EQ(after[i], bytes[i]) << "byte " << i;
        }
    double node2Lat = 0;
    // Reads `Node2Lat` at its offset in the record layout, confirming the file holds the record's
    // own binary form.
    std::memcpy(&node2Lat, after.data() + offsetof(model::ParSetRecordT, Node2Lat), sizeof node2Lat);
    EXPECT_EQ(node2Lat, -55.91);

    // A bad cell leaves the file as it was, and memory: the cells before it
    // are not kept either.
    GeoreferenceCells bad = sample('.');
    bad.par[0] = "34";
    bad.par[1] = "1234.5";
    bad.par[3] = "thirty";
    // Unlike `storeSettings`, this is all or nothing: the central meridian stays 33 although "34"
    // came before the bad cell.
    EXPECT_EQ(SaveToParameterFile(bad, '.'), "'thirty' is not a valid floating point value");
    EXPECT_EQ(base::readWholeFile(dir.file("p.par")), after);
    EXPECT_EQ(std::memcmp(&model::ParSetRecord, after.data(), after.size()), 0);
    EXPECT_EQ(model::ParSetRecord.CentralMeridian, 33);

    // So does a write that fails: a parameter file that cannot be replaced.
    model::ProjectSetupRecord.ParFileName.assignUtf8("/proc/version");
    // Runs only where /proc/version exists; the failed replacement must also leave memory equal to
    // the file.
    if (base::fileExists("/proc/version")) {
        GeoreferenceCells moved = sample('.');
        moved.par[0] = "35";
        EXPECT_NE(SaveToParameterFile(moved, '.'), "");
        EXPECT_EQ(std::memcmp(&model::ParSetRecord, after.data(), after.size()), 0);
    }
}

TEST_F(ParameterFileStore, ExportWithNothingTickedWritesNothingAndSaysSo) {
    ExportRequest request;
    request.cells = sample('.');
    request.aboveFlowText = "2.5";
    EXPECT_FALSE(exportQgis(request, '.', sink));
    EXPECT_FALSE(std::filesystem::exists(dir.file("net/QGIS data files")));
    // The threshold text is read even when nothing is exported, and 2.5 is stored divided by 1000.
    EXPECT_DOUBLE_EQ(QGISMinFlow, 0.0025);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, std::string(kNothingChosenMessage));
    EXPECT_EQ(sink.entries()[0].text, "No layer was chosen: tick the layers to export. No file was written.");

    // A ticked layer is written and the done message names the folder; Ignore silences it.
    sink.clear();
    request.choice.ticked[kAllNodes] = true;
    // The scripted Ignore answer is what sets `QGISMessageOff`.
    sink.script(base::kMbIgnore);
    ASSERT_TRUE(exportQgis(request, '.', sink));
    ASSERT_EQ(sink.entries().size(), 1u);
    // The folder "QGIS data files" is made beside the network file, in "net".
    EXPECT_EQ(sink.entries()[0].text, "Export files created at " + dir.file("net/QGIS data files") +
                                          " - press <Ignore> to not showing this message again");
    EXPECT_EQ(sink.entries()[0].buttons, base::kMbOk | base::kMbIgnore);
    EXPECT_TRUE(QGISMessageOff);

    sink.clear();
    request.aboveFlowText = "a lot";
    ASSERT_TRUE(exportQgis(request, '.', sink));
    // The done message stays silent because Ignore was chosen above; the bad threshold is
    // reported, taken as 0, and does not stop the export.
    ASSERT_EQ(sink.entries().size(), 1u); // only the threshold message
    EXPECT_EQ(sink.entries()[0].text, "The string a lot must be a numerical value. It is assumed 0");
    EXPECT_EQ(QGISMinFlow, 0);
}

TEST_F(ParameterFileStore, ABadCellStopsTheExportBeforeAnyLayer) {
    ExportRequest request;
    request.cells = sample('.');
    // An unparsable central meridian fails before any layer is written, so the folder never
    // appears and the error is the only message.
    request.cells.par[0] = "12.0";
    request.choice.ticked[kAllNodes] = true;
    EXPECT_FALSE(exportQgis(request, '.', sink));
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "'12.0' is not a valid integer value");
    EXPECT_FALSE(std::filesystem::exists(dir.file("net/QGIS data files")));
}

} // namespace
} // namespace corvane::gis
