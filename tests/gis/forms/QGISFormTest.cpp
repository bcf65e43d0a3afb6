// The GIS window offscreen: shown by "QGIS export" after a run, its captions
// and defaults, what every showing refills, ".pam" files through the scripted
// file dialogs in both locales, the calibration button, and the network export
// with its done message and Ignore.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "gis/GisSettings.h"
#include "gis/forms/QGISForm.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "ui/main/MainFormFixture.h"

using namespace corvane;

namespace {

std::string cell(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text().toStdString() : std::string();
}

void setCell(QTableWidget* grid, int row, int column, const char* text) {
    grid->item(row, column)->setText(QString::fromUtf8(text));
}

class QgisWindow : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        m_saved = model::ParSetRecord;
        // The window is built with the main form passed as both of its constructor arguments, and
        // is destroyed in TearDown before the form.
        window = std::make_unique<ui::TCV_QGISform>(form.get(), form.get());
        // The main form's "QGIS export" action shows the window through this callback, so
        // triggering QGISexport1 is the only way the tests open it.
        form->setQgisWindow([this] { window->show(); });
        // The fixture has no georeference; its one warning has its own test.
        gis::UnsetGeoreferenceWarned = true;
        // File dialogs go to the scripted chooser: each test pushes the path a dialog should
        // answer and can read back the requested titles.
        form->setFileChooser(&chooser);
    }
    // Every global a test can change (message switch, minimum flow, warning flag, nets flag,
    // decimal separator) is put back here, so no test depends on the order the tests run in.
    void TearDown() override {
        // The window is released before the base TearDown, while the form it was built with still
        // exists.
        window.reset();
        gis::QGISMessageOff = false;
        gis::QGISMinFlow = 0;
        gis::UnsetGeoreferenceWarned = false;
        map::BriskoNetsShown = false;
        base::setDecimalSeparator('.');
        MainFormWithBuilder::TearDown();
        // The record is restored after the base TearDown, because saving settings and calibrating
        // both write into ParSetRecord.
        model::ParSetRecord = m_saved;
    }
    // Converts and runs the project, then opens the window through the menu action. Messages from
    // the run are cleared first, so each test counts only the messages of its own clicks.
    void runAndShow() {
        convertedProject();
        form->RunBitBtn->click();
        sink.clear();
        ASSERT_TRUE(form->QGISexport1->isEnabled());
        form->QGISexport1->trigger();
        ASSERT_TRUE(window->isVisible());
    }
    std::unique_ptr<ui::TCV_QGISform> window;

private:
    model::ParSetRecordT m_saved;
};

TEST_F(QgisWindow, CaptionsAndDefaultsAsGiven) {
    // The captions are compared exactly as the form gives them, spellings included.
    EXPECT_EQ(window->windowTitle().toStdString(), "Show data in QGIS format");
    const std::pair<const char*, const char*> buttons[] = {
        {"LoadSettingsBitBtn", "Load coordinate transform settings from separate ini file"},
        {"SaveSettingsBitBtn", "Save coordinate tranform settings to separate ini file"},
        {"CalcTransformBitBtn", "Tranform (x,y) coordinates to longitude, latitude"},
        {"ExpNetBitBtn", "Export QGIS network"},
        {"ExpParBitBtn", "Export pipe data"},
        {"GetPipe1xyBitBtn", "Get upstream (x,y) of pipe 1"},
        {"TransToXYBitBtn", "Transform (longitude,latitude) to (x,y)"},
        {"ExpAirFlowNetBitBtn", "Export air flow net"}};
    for (const auto& [name, caption] : buttons) {
        const auto* b = window->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text().toStdString(), caption);
    }
    // The window is not shown in this test, so isVisibleTo is used to check that the button is
    // hidden in the window's own layout.
    EXPECT_FALSE(window->SaveToParameterFileBitBtn->isVisibleTo(window.get()));
    EXPECT_EQ(cell(window->QGISparStringGrid, 3, 0), "Roation (degrees)");
    EXPECT_EQ(cell(window->QGISparStringGrid, 4, 0), "Calculated scaling (m/m");
    EXPECT_EQ(cell(window->CalNodesStringGrid, 2, 0), "Second node");
    EXPECT_EQ(window->Label2->text().toStdString(), "Export pipe data only for pipe flows  above");
    EXPECT_EQ(window->AboveQEdit->text().toStdString(), "0");
    EXPECT_TRUE(window->IncFMCheckBox->isChecked());
    EXPECT_FALSE(window->HighResCheckBox->isChecked());
    EXPECT_TRUE(window->LLCheckBox->isChecked());
    EXPECT_TRUE(window->NorthernHemisphereRadio->isChecked());
    EXPECT_EQ(cell(window->ExpParValStringGrid, 3, 1), "0.1");
    EXPECT_EQ(cell(window->ExpParValStringGrid, 11, 1), "101320");
    EXPECT_EQ(cell(window->ExpParNodesStringGrid, 1, 3), "0.1");
    // Eleven network layers, with "Pipe materials" last at index 10.
    EXPECT_EQ(window->NetworkCheckListBox->count(), 11);
    EXPECT_EQ(window->NetworkCheckListBox->item(10)->text().toStdString(), "Pipe materials");
    EXPECT_FALSE(gis::QGISMessageOff);
}

// Each showing rebuilds the grids and lists from the record and the project setup, so edits and
// ticks do not survive a hide and show.
TEST_F(QgisWindow, EveryShowingRefillsGridsListsAndTheAirFlowButton) {
    runAndShow();
    // The grids show the record; typed text is replaced at the next showing.
    EXPECT_EQ(cell(window->QGISparStringGrid, 4, 1), "1");
    EXPECT_EQ(cell(window->QGISparStringGrid, 5, 1), "6371000");
    EXPECT_EQ(window->ExpParValStringGrid->rowCount(), 12);
    EXPECT_EQ(window->ExpParCheckListBox->count(), 11);
    // The air flow button stays hidden while no Brisko nets are shown, and TearDown resets that
    // flag to false.
    EXPECT_FALSE(window->ExpAirFlowNetBitBtn->isVisible());
    setCell(window->QGISparStringGrid, 1, 1, "typed");
    window->NetworkCheckListBox->item(3)->setCheckState(Qt::Checked);
    window->ExpParCheckListBox->item(0)->setCheckState(Qt::Checked);

    // The window is hidden first so that the trigger shows it again and the refill runs.
    window->hide();
    // With pipe ages given, three rows and three list items are added: 12 becomes 15 rows and 11
    // becomes 14 items, with "Remaining life" as item 13.
    model::ProjectSetupRecord.PipeAgeGiven = true;
    map::BriskoNetsShown = true;
    form->QGISexport1->trigger();
    EXPECT_EQ(cell(window->QGISparStringGrid, 1, 1), "0");
    EXPECT_EQ(window->NetworkCheckListBox->item(3)->checkState(), Qt::Unchecked);
    EXPECT_EQ(window->ExpParCheckListBox->item(0)->checkState(), Qt::Unchecked);
    // The rows are counted again after the refill, which has dropped the edit and the ticks.
    EXPECT_EQ(window->ExpParValStringGrid->rowCount(), 15);
    EXPECT_EQ(window->ExpParCheckListBox->count(), 14);
    EXPECT_EQ(window->ExpParCheckListBox->item(13)->text().toStdString(), "Remaining life");
    EXPECT_EQ(cell(window->ExpParValStringGrid, 12, 2), "2100");
    EXPECT_TRUE(window->ExpAirFlowNetBitBtn->isVisible());

    // Back to 12 rows and again 15 with the bands in place.
    window->hide();
    // Turning ages off shrinks the grid back to 12 rows; turning them on again must restore the
    // band values, as row 13 shows with "1.0".
    model::ProjectSetupRecord.PipeAgeGiven = false;
    form->QGISexport1->trigger();
    EXPECT_EQ(window->ExpParValStringGrid->rowCount(), 12);
    window->hide();
    model::ProjectSetupRecord.PipeAgeGiven = true;
    form->QGISexport1->trigger();
    EXPECT_EQ(cell(window->ExpParValStringGrid, 13, 1), "1.0");
}

TEST_F(QgisWindow, ExportWithNothingTickedSaysSoAndIgnoreSilences) {
    runAndShow();
    const std::string folder = dir.file("QGIS data files");
    // Nothing ticked: no file, no folder, and a message that says so.
    for (QPushButton* b : {window->ExpNetBitBtn, window->ExpParBitBtn}) {
        sink.clear();
        b->click();
        ASSERT_EQ(sink.entries().size(), 1u) << b->objectName().toStdString();
        EXPECT_EQ(sink.entries()[0].text, "No layer was chosen: tick the layers to export. No file was written.");
        EXPECT_FALSE(std::filesystem::exists(folder));
    }

    sink.clear();
    // Item 3 is the layer whose file the silenced export below reads back, QGIS_Nodes_All.txt.
    window->NetworkCheckListBox->item(3)->setCheckState(Qt::Checked);
    window->ExpNetBitBtn->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text,
              "Export files created at " + folder + " - press <Ignore> to not showing this message again");
    EXPECT_FALSE(gis::QGISMessageOff);

    sink.clear();
    // The next message box is answered with Ignore, which turns the done message off through
    // QGISMessageOff.
    sink.script(base::kMbIgnore);
    window->AboveQEdit->setText(QStringLiteral("1.5"));
    window->ExpParCheckListBox->item(5)->setCheckState(Qt::Checked);
    window->ExpParBitBtn->click();
    // The edit is read in L/s and stored in m³/s: 1.5 / 1000 = 0.0015.
    EXPECT_DOUBLE_EQ(gis::QGISMinFlow, 0.0015);
    EXPECT_TRUE(gis::QGISMessageOff);

    // Silenced: a network export with nodes ticked writes its layer quietly.
    sink.clear();
    // With the message off, a successful export adds no entry to the sink at all.
    window->ExpNetBitBtn->click();
    EXPECT_TRUE(sink.entries().empty());
    const std::string nodes = base::readWholeFile(folder + "/QGIS_Nodes_All.txt");
    EXPECT_NE(nodes.find(";POINT("), std::string::npos);
}

// Without a georeference the layers would lie off the map: asked once before
// the first layers are written; "No" writes nothing.
TEST_F(QgisWindow, WithoutAGeoreferenceTheFirstExportWarnsWhereTheLayersWouldLie) {
    runAndShow();
    // The fixture marks the warning as already given, so the flag is cleared here to make the next
    // export ask.
    gis::UnsetGeoreferenceWarned = false;
    const std::string folder = dir.file("QGIS data files");
    window->NetworkCheckListBox->item(3)->setCheckState(Qt::Checked);
    // Answering No must leave no folder behind.
    sink.script(base::kMbNo);
    window->ExpNetBitBtn->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    const std::string& text = sink.entries()[0].text;
    // rfind with position 0 is a prefix check; the longitude that follows the prefix is not
    // compared.
    EXPECT_EQ(text.rfind("No georeference is set (central meridian 0, no offsets, no rotation, scaling 1): the "
                         "network's x, y are taken as UTM coordinates, and the layers are placed near longitude ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("Write the layers anyway?"), std::string::npos);
    EXPECT_EQ(sink.entries()[0].buttons, base::kMbYes | base::kMbNo);
    EXPECT_FALSE(std::filesystem::exists(folder));

    // "Yes" writes them; the next export does not ask again.
    sink.clear();
    sink.script(base::kMbYes);
    window->ExpNetBitBtn->click();
    // Two entries: the georeference question answered Yes, then the done message.
    ASSERT_EQ(sink.entries().size(), 2u);
    EXPECT_EQ(sink.entries()[1].text.rfind("Export files created at ", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(folder + "/QGIS_Nodes_All.txt"));
    sink.clear();
    // The flag is now set, so the second export shows only the done message.
    window->ExpNetBitBtn->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text.rfind("Export files created at ", 0), 0u);

    // A calibrated georeference is never warned about.
    gis::TransformState calibrated;
    calibrated.TransScaling = 1;
    EXPECT_TRUE(gis::georeferenceUnset(calibrated));
    calibrated.TransEasting = 498000;
    EXPECT_FALSE(gis::georeferenceUnset(calibrated));
}

TEST_F(QgisWindow, LineLayersNeedTheirSelectionAndPipeDataWriteTheirBand) {
    runAndShow();
    const std::string folder = dir.file("QGIS data files");
    struct Case {
        QPushButton* button;
        const char* message;
    };
    // A path holding only 0 counts as no path found, so the path export refuses.
    map::FlowPath = {0};          // a walk left without a path found
    // Nets are marked as shown but none is current, so the air flow export refuses.
    map::BriskoNetsShown = true;  // nets built, none current
    for (const Case& c : {Case{window->ExpMarkedBitBtn, "No pipes were marked"},
                          Case{window->ExpPathBitBtn, "No flow path was selected"},
                          Case{window->ExpAirFlowNetBitBtn, "No air flow net was selected"}}) {
        sink.clear();
        c.button->click();
        ASSERT_EQ(sink.entries().size(), 1u);
        EXPECT_EQ(sink.entries()[0].text, c.message);
    }
    // None of the three refused exports creates the output folder.
    EXPECT_FALSE(std::filesystem::exists(folder));

    sink.clear();
    window->ExpParCheckListBox->item(5)->setCheckState(Qt::Checked);
    window->ExpParBitBtn->click();
    // The file name takes the band bounds of grid row 6, columns 1 and 2, so the test builds it
    // from the cells rather than fixing numbers.
    const std::string name = "QGIS_Par_Pipes_Qwater " + window->ExpParValStringGrid->item(6, 1)->text().toStdString() + "-" +
                             window->ExpParValStringGrid->item(6, 2)->text().toStdString() + ".txt";
    const std::string water = base::readWholeFile(folder + "/" + name);
    EXPECT_NE(water.find(" L/s;LINESTRING("), std::string::npos) << water;
    // A bad bound leaves the layer as it was.
    window->ExpParValStringGrid->item(7, 2)->setText(QStringLiteral("1o"));
    sink.clear();
    window->ExpParBitBtn->click();
    ASSERT_FALSE(sink.entries().empty());
    EXPECT_EQ(sink.entries()[0].text, "'1o' is not a valid floating point value");
    EXPECT_EQ(base::readWholeFile(folder + "/" + name), water);
}

// With "," as the decimal separator the bounds in the file name and the values
// in the labels take commas, the coordinates points; a bad bound changes no file.
TEST_F(QgisWindow, PipeDataInACommaLocale) {
    // The separator is the program's from its start: the window fills its grids with it.
    base::setDecimalSeparator(',');
    // The window is rebuilt after the separator changes, because it writes the separator into its
    // grids when it is constructed.
    window = std::make_unique<ui::TCV_QGISform>(form.get(), form.get());
    runAndShow();
    const std::filesystem::path folder = dir.file("QGIS data files");
    window->ExpParCheckListBox->item(5)->setCheckState(Qt::Checked);
    window->ExpParCheckListBox->item(6)->setCheckState(Qt::Checked);
    window->ExpParBitBtn->click();
    // The default band of 0 to 100000 shows up in the name as "0,0-100000" in this locale.
    const std::filesystem::path water = folder / "QGIS_Par_Pipes_Qwater 0,0-100000.txt";
    ASSERT_TRUE(std::filesystem::exists(water)) << (sink.entries().empty() ? "" : sink.entries()[0].text);
    // Each row is the pipe name, the flow with a comma and two decimals in L/s, and a two-point
    // LINESTRING whose coordinates keep points; rows end in CR LF.
    const std::regex row(R"(([^;]+): (-?\d+,\d\d) L/s;LINESTRING\(-?\d+\.\d+ -?\d+\.\d+,-?\d+\.\d+ -?\d+\.\d+\)\r)");
    std::istringstream in(base::readWholeFile(water.string()));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "Label;WKT_geom\r");
    std::vector<std::string> shown, expected;
    while (std::getline(in, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, row)) << line;
        shown.push_back(m[1].str() + " " + m[2].str());
    }
    const auto& setup = model::ProjectSetupRecord;
    // Only pipes with positive flow at step 0 are expected, in pipe order. Qw in m³/s times 1000
    // gives L/s: 0.042 would appear as "42,00".
    for (std::size_t p = 0; p < setup.nPipes; ++p) {
        const double qw = model::WaterHydraulics.at(p, 0).Qw;
        if (qw > 0)
            expected.push_back(model::PipeLayout[p].PipeName.utf8() + " " + base::formatF(qw * 1000, 15, 2, ','));
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(shown, expected);

    // A bound written with the other separator is no number here: every layer
    // of the folder stays byte for byte as it was.
    std::map<std::string, std::string> before;
    for (const auto& f : std::filesystem::directory_iterator(folder))
        before[f.path().filename().string()] = base::readWholeFile(f.path().string());
    // Items 5 and 6 each wrote one file, so the folder holds exactly two.
    ASSERT_EQ(before.size(), 2u);
    // "0.5" does not parse with ',' as the separator, so it is refused like any other bad bound.
    window->ExpParValStringGrid->item(7, 2)->setText(QStringLiteral("0.5"));
    sink.clear();
    window->ExpParBitBtn->click();
    ASSERT_FALSE(sink.entries().empty());
    EXPECT_EQ(sink.entries()[0].text, "'0.5' is not a valid floating point value");
    std::map<std::string, std::string> after;
    for (const auto& f : std::filesystem::directory_iterator(folder))
        after[f.path().filename().string()] = base::readWholeFile(f.path().string());
    EXPECT_EQ(after, before);
}

// Runs the .pam round trip once with '.' and once with ',' as the decimal separator.
class QgisWindowLocale : public QgisWindow, public ::testing::WithParamInterface<char> {};

TEST_P(QgisWindowLocale, PamSavedAndLoadedRestoresTheSettingsAndStoresThem) {
    base::setDecimalSeparator(GetParam());
    runAndShow();
    const std::string sep(1, GetParam());
    window->SouthernHemisphereRadio->setChecked(true);
    // The northing and the latitude are written with the separator under test, so the saved file
    // must carry it and restore it on load.
    const std::string northing = "6200000" + sep + "5", lat = "-33" + sep + "91";
    setCell(window->QGISparStringGrid, 0, 1, "151");
    setCell(window->QGISparStringGrid, 1, 1, northing.c_str());
    setCell(window->CalNodesStringGrid, 2, 4, lat.c_str());
    // The chooser answers with a .txt name and the file appears as place.pam, so the extension is
    // replaced.
    chooser.answers.push_back(dir.file("place.txt"));
    window->SaveSettingsBitBtn->click();
    EXPECT_EQ(chooser.requests.back().title, "Save map transformation parameters");
    ASSERT_TRUE(base::fileExists(dir.file("place.pam")));
    // The save stores the settings in the record too.
    EXPECT_EQ(model::ParSetRecord.NorthSouth, u'S');
    EXPECT_EQ(model::ParSetRecord.CentralMeridian, 151);
    EXPECT_DOUBLE_EQ(model::ParSetRecord.Node2Lat, -33.91);

    // Every value is changed back before loading, so the asserts below can only pass if the load
    // restores them.
    window->NorthernHemisphereRadio->setChecked(true);
    setCell(window->QGISparStringGrid, 1, 1, "0");
    setCell(window->CalNodesStringGrid, 2, 4, "0");
    chooser.answers.push_back(dir.file("place.pam"));
    window->LoadSettingsBitBtn->click();
    EXPECT_TRUE(window->SouthernHemisphereRadio->isChecked());
    EXPECT_EQ(cell(window->QGISparStringGrid, 1, 1), northing);
    EXPECT_EQ(cell(window->CalNodesStringGrid, 2, 4), lat);
    // The streamed text is evaluated only when the check fails, which is exactly when an entry
    // exists.
    EXPECT_TRUE(sink.entries().empty()) << sink.entries()[0].text;

    // A central meridian with decimals is refused when stored.
    setCell(window->QGISparStringGrid, 0, 1, ("12" + sep + "0").c_str());
    window->SaveToParameterFileBitBtn->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "'12" + sep + "0' is not a valid integer value");
    EXPECT_EQ(model::ParSetRecord.CentralMeridian, 151);
}

INSTANTIATE_TEST_SUITE_P(BothSeparators, QgisWindowLocale, ::testing::Values('.', ','));

TEST_F(QgisWindow, CalibrationFillsTheGridAndTheRecord) {
    runAndShow();
    // Each row holds x, y, longitude and latitude; the second node lies 1000 along y from the
    // first.
    const char* nodes[2][4] = {{"0", "0", "12.3", "56"}, {"0", "1000", "12.301", "56.009"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) setCell(window->CalNodesStringGrid, r + 1, c + 1, nodes[r][c]);
    window->CalcTransformBitBtn->click();
    EXPECT_TRUE(sink.entries().empty()) << sink.entries()[0].text;
    // The calculated central meridian is a whole degree, 12 for longitudes near 12.3, and it goes
    // into both the grid and the record.
    EXPECT_EQ(cell(window->QGISparStringGrid, 0, 1), "12");
    EXPECT_EQ(model::ParSetRecord.CentralMeridian, 12);
    EXPECT_DOUBLE_EQ(model::ParSetRecord.Node2Lat, 56.009);

    // Node 2 through the point tools and back.
    window->XYMemo->setPlainText(QStringLiteral("0,1000"));
    // x, y of node 2 must map back to its calibration longitude and latitude within 1e-4 degrees,
    // and back again to 0 and 1000 within 0.01.
    window->TransToLongLatBitBtn->click();
    const QStringList lonLat = window->LLMemo->toPlainText().split(QLatin1Char(','));
    ASSERT_EQ(lonLat.size(), 2) << window->LLMemo->toPlainText().toStdString();
    EXPECT_NEAR(lonLat[0].toDouble(), 12.301, 1e-4);
    EXPECT_NEAR(lonLat[1].toDouble(), 56.009, 1e-4);
    window->XYMemo->clear();
    window->TransToXYBitBtn->click();
    const QStringList xy = window->XYMemo->toPlainText().split(QLatin1Char(','));
    ASSERT_EQ(xy.size(), 2) << window->XYMemo->toPlainText().toStdString();
    EXPECT_NEAR(xy[0].toDouble(), 0, 0.01);
    EXPECT_NEAR(xy[1].toDouble(), 1000, 0.01);
    EXPECT_TRUE(sink.entries().empty());
}

// "Downstream" makes both buttons name and fetch the downstream ends of the
// pipe shown; "Upstream" brings back both captions and the upstream ends.
TEST_F(QgisWindow, TheNodeChoiceRenamesBothButtonsAndChoosesTheEnd) {
    runAndShow();
    // Choosing row 1 of the pipe list sets map::SelectedPipe, which selects the pipe whose ends
    // are compared.
    form->PipeListBox->setCurrentRow(1);
    const auto& pipe = model::PipeLayout[static_cast<std::size_t>(map::SelectedPipe)];
    const auto captions = [this] {
        return std::pair{window->GetPipe1xyBitBtn->text().toStdString(), window->GetPipe2xyBitBtn->text().toStdString()};
    };
    struct Case {
        QRadioButton* choice;
        std::pair<std::string, std::string> captions;
        double x, y;
    };
    // Upstream comes last, so the loop ends with the default captions back in place.
    const Case cases[] = {
        {window->DownstreamNodeRadio, {"Get dwstream (x,y) of pipe 1", "Get dwstream (x,y) of pipe 2"}, pipe.DwX, pipe.DwY},
        {window->UpstreamNodeRadio, {"Get upstream (x,y) of pipe 1", "Get upstream (x,y) of pipe 2"}, pipe.UpX, pipe.UpY},
    };
    for (const Case& c : cases) {
        c.choice->click();
        EXPECT_EQ(captions(), c.captions);
        window->GetPipe2xyBitBtn->click();
        // The fetched coordinates land in row 2, columns 1 and 2, and are compared within 0.05.
        EXPECT_NEAR(std::stod(cell(window->CalNodesStringGrid, 2, 1)), c.x, 0.05);
        EXPECT_NEAR(std::stod(cell(window->CalNodesStringGrid, 2, 2)), c.y, 0.05);
    }
    EXPECT_TRUE(sink.entries().empty());
}

} // namespace
