// The commands that rebuild the parameter set: presets, general default,
// distribution switches and the parameter text file; and the popup.
#include <cstring>

#include "DialogTestSupport.h"
#include "parameters/dialog/CellNumbers.h"
#include "parameters/dialog/IniFileCommands.h"
#include "parameters/exchange/ParameterExchange.h"

using namespace corvane;
using namespace corvane::parameters;
using namespace corvane::parameters::testing;

TEST_F(DialogTest, MediumWithTheMethaneBoxSetsTheMethaneRatesElseZero) {
    const double medium[4] = {0.5, 2.0, 0.2, 1.0};
    for (bool ch4 : {true, false}) {
        SCOPED_TRACE(ch4);
        ASSERT_TRUE(dialog->show());
        dialog->view().doCH4 = ch4;
        dialog->view().dopH = false;
        ASSERT_TRUE(dialog->applyPreset(Preset::Medium));
        const auto saved = savedParameters();
        // Entries 88 and 89 are rows 1 and 2 of StringGrid33, 90 and 91 of StringGrid35.
        const int grids[4] = {33, 33, 35, 35};
        for (int i = 0; i < 4; ++i) {
            const auto& e = saved->Entries[88 + static_cast<std::size_t>(i)];
            EXPECT_EQ(e.Mean, ch4 ? medium[i] : 0.0);
            EXPECT_EQ(cell(grids[i], 2, 1 + i % 2), cellFixed(e.Mean, e.Decimals, 10));
        }
        EXPECT_EQ(saved->DoCH4, ch4);
        EXPECT_FALSE(saved->DopH);
        EXPECT_EQ(std::memcmp(&model::ParSetRecord, saved.get(), sizeof(ParSetRecordT)), 0);
        EXPECT_EQ(dialog->view().doCH4, ch4);
    }
}

TEST_F(DialogTest, GeneralDefaultDoesNotReadTheBoxes) {
    ASSERT_TRUE(dialog->show());
    dialog->view().doCH4 = true;
    dialog->view().dopH = false;
    ASSERT_TRUE(dialog->generalDefault());
    EXPECT_FALSE(savedParameters()->DoCH4);
    EXPECT_TRUE(savedParameters()->DopH);
    EXPECT_EQ(savedParameters()->Entries[89].Mean, 0.0);
    // The boxes now show what the record holds.
    EXPECT_FALSE(dialog->view().doCH4);
    EXPECT_TRUE(dialog->view().dopH);
}

TEST_F(DialogTest, APresetReplacesTheTracerAndDistributionsButKeepsTheDataFileUnits) {
    auto& r = model::ParSetRecord;
    r.UnitNoPipedim = 1; // mm
    r.UnitNoFlow = 3;    // L/s
    r.DefaultSlope = 0.002;
    r.DefaultPipeMaterial.assign("PVC");
    model::SetDisplayUnits();
    r.TracerName.assign("SF6");
    r.TracerHenrysConstUnit = 0;
    r.Entries[0].Distribution.assign("Normal");
    base::writeSingleRecord(parPath(), r);
    ASSERT_TRUE(dialog->show());
    cell(5, 2, 1) = "99.000"; // a grid edit the preset discards
    ASSERT_TRUE(dialog->applyPreset(Preset::High));
    const auto saved = savedParameters();
    EXPECT_EQ(saved->Entries[71].Mean, 35.0);
    EXPECT_EQ(saved->TracerName.str(), "Ethanol");
    EXPECT_EQ(cell(22, 2, 2), "2.800E-01");
    EXPECT_EQ(cell(22, 1, 2), "atm");
    EXPECT_EQ(saved->Entries[0].Distribution.str(), "Fixed");
    EXPECT_EQ(cell(5, 6, 1), "Fixed");
    EXPECT_NE(cell(5, 2, 1), "99.000");
    // The units of the user's data files and the default pipe data stay.
    EXPECT_EQ(saved->UnitNoPipedim, 1);
    EXPECT_EQ(saved->UnitsPipedim, 0.001);
    EXPECT_EQ(saved->UnitPipedimUnit.str(), "mm");
    EXPECT_EQ(saved->UnitNoFlow, 3);
    EXPECT_EQ(saved->UnitsFlow, 0.001);
    EXPECT_EQ(saved->DefaultSlope, 0.002);
    EXPECT_EQ(saved->DefaultPipeMaterial.str(), "PVC");
    // The rest of the settings tail returns to its defaults.
    EXPECT_EQ(saved->IniHours, 12);
    EXPECT_EQ(saved->KspMgOH2, 5.61e-12);
}

TEST_F(DialogTest, TheDistributionSwitchesNeedTheParameterFile) {
    ASSERT_TRUE(dialog->show());
    ASSERT_TRUE(dialog->defaultDistributions());
    EXPECT_EQ(savedParameters()->Entries[71].Distribution.str(), "Normal");
    EXPECT_EQ(cell(1, 6, 1), "Normal");
    ASSERT_TRUE(dialog->fixAllDistributions());
    EXPECT_EQ(savedParameters()->Entries[71].Distribution.str(), "Fixed");

    // Without the file the command fails and the parameter set stays as it was.
    ASSERT_TRUE(base::deleteFile(parPath()));
    const auto before = std::make_unique<ParSetRecordT>(model::ParSetRecord);
    EXPECT_FALSE(dialog->defaultDistributions());
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_NE(sink.entries()[0].text.find(parPath()), std::string::npos);
    EXPECT_FALSE(base::fileExists(parPath()));
    EXPECT_EQ(std::memcmp(&model::ParSetRecord, before.get(), sizeof(ParSetRecordT)), 0);
    // A preset creates it.
    EXPECT_TRUE(dialog->applyPreset(Preset::Low));
    EXPECT_EQ(savedParameters()->Entries[71].Mean, 18.0);
}

TEST_F(DialogTest, TheParameterTextFileGoesOutAndComesBack) {
    ASSERT_TRUE(dialog->show());
    cell(1, 2, 1) = "24.00";
    ASSERT_TRUE(dialog->readBack());
    EXPECT_TRUE(exportParametersToIniFile(dir.file("set"), sink));
    ASSERT_TRUE(base::fileExists(dir.file("set.ini")));
    EXPECT_EQ(model::ProjectSetupRecord.ParTextFileName.utf8(), dir.file("set.ini"));
    EXPECT_NE(base::readWholeFile(dir.file("set.ini")).find("\t24\t"), std::string::npos);

    ASSERT_TRUE(dialog->applyPreset(Preset::Low));
    EXPECT_EQ(cell(1, 2, 1), "18.00");
    ASSERT_TRUE(dialog->loadIniFile(dir.file("set.ini")));
    EXPECT_EQ(cell(1, 2, 1), "24.00");
    EXPECT_EQ(savedParameters()->Entries[71].Mean, 24.0);

    sink.clear();
    EXPECT_FALSE(dialog->loadIniFile(dir.file("missing.ini")));
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "The file " + dir.file("missing.ini") + " does not exist");
    EXPECT_EQ(cell(1, 2, 1), "24.00");
}

// A parameter text file holding values outside the ranges the dialogs accept
// and two lines that give one value two values loads whole; the values stand
// as the file gives them (the later of the two lines), and the user is told
// of all of it in one warning.
TEST_F(DialogTest, ValuesOutsideTheRangesLoadWithOneWarning) {
    ASSERT_TRUE(dialog->show());
    base::writeFileAtomic(dir.file("old.ini"), "ini=RestrictionGravitySewer\t-3.00000000000000E+0000\r\n"
                                               "ini=DefaultRoughness\t-0.5\r\n"
                                               "ini=dtChamber\t0.5\r\n"
                                               "ini=dtSpecialStructure\t0.25\r\n");
    sink.clear();
    ASSERT_TRUE(dialog->loadIniFile(dir.file("old.ini")));
    const auto saved = savedParameters();
    EXPECT_EQ(saved->RestrictionGravitySewer, -3.0);
    EXPECT_EQ(saved->DefaultRoughness, -0.5);
    EXPECT_EQ(saved->dtChamber, 0.25);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].kind, base::MsgKind::Warning);
    const std::string& said = sink.entries()[0].text;
    EXPECT_EQ(said.rfind("The parameter text file " + dir.file("old.ini") + " was loaded. Check these lines:\n", 0), 0u)
        << said;
    EXPECT_NE(said.find(dir.file("old.ini") + ": line 1, field 1: '-3.00000000000000E+0000' (ini=RestrictionGravitySewer)"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(dir.file("old.ini") + ": line 2, field 1: '-0.5' (ini=DefaultRoughness)"), std::string::npos)
        << said;
    EXPECT_NE(said.find(dir.file("old.ini") + ": line 4, field 1: ini=dtSpecialStructure gives '0.25' where line 3 "
                                              "(ini=dtChamber) gave '0.5'"),
              std::string::npos)
        << said;
}

TEST(IniFileName, GetsTheExtensionWhenItHasNone) {
    EXPECT_EQ(iniExportFileName("/p/set"), "/p/set.ini");
    EXPECT_EQ(iniExportFileName("/p/set.txt"), "/p/set.txt");
    EXPECT_EQ(iniExportFileName("/p.d/set"), "/p.d/set.ini");
    EXPECT_EQ(iniExportFileName("C:\\p.d\\set"), "C:\\p.d\\set.ini");
}

TEST_F(DialogTest, ThePopupWritesOnlyIntoTheGridItNames) {
    ASSERT_TRUE(dialog->show());
    // Before any grid handler ran nothing is written.
    EXPECT_FALSE(dialog->writeDistribution(1, "Linear"));

    const auto popup = dialog->gridClick(5, 6, "Normal");
    EXPECT_TRUE(popup.open);
    EXPECT_EQ(popup.marks, (std::array<bool, 4>{false, true, false, false}));
    EXPECT_EQ(dialog->ActiveGridNo, 5);
    ASSERT_TRUE(dialog->writeDistribution(3, "Linear"));
    EXPECT_EQ(cell(5, 6, 3), "Linear");
    EXPECT_FALSE(dialog->writeDistribution(0, "Linear")); // the header row
    EXPECT_EQ(cell(5, 6, 0), "Destribution");

    // Another column opens nothing; the constant tables' handler is grid 22's.
    EXPECT_FALSE(dialog->gridClick(7, 2, "1.0").open);
    EXPECT_EQ(dialog->ActiveGridNo, 7);
    dialog->gridClick(22, 1, "x");
    EXPECT_FALSE(dialog->writeDistribution(1, "Fixed"));
    EXPECT_EQ(cell(22, 0, 1), "Tracer molar weight");
}
