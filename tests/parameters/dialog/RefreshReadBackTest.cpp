// Showing the dialog, the refresh into cell texts and OK's read-back into the
// parameter file.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <set>

#include "DialogTestSupport.h"
#include "parameters/dialog/CellNumbers.h"
#include "parameters/exchange/ParameterExchange.h"

using namespace corvane;
using namespace corvane::parameters;
using namespace corvane::parameters::testing;

namespace {

// The offsets at which two records differ, for a readable failure.
std::string differences(const ParSetRecordT& a, const ParSetRecordT& b) {
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    std::string out;
    int count = 0;
    for (std::size_t i = 0; i < sizeof(ParSetRecordT) && count < 20; ++i)
        if (pa[i] != pb[i]) {
            out += " " + std::to_string(i) + (i < 117208 ? " (entry " + std::to_string(i / 392) + ")" : "");
            ++count;
        }
    return out;
}

// A parameter set whose numbers carry more digits than their cells show:
// every kind of cell the dialog reads back holds such a value.
void giveValuesMoreDigitsThanShown(ParSetRecordT& r) {
    auto& cod = r.Entries[178]; // 3 decimals
    cod.Mean = 0.08333;
    cod.StDev = 0.00015525;
    cod.Min = 5e-5;
    cod.Max = 0.0004; // shown as 0.000
    r.Entries[71].Mean = 21.123456789;
    r.Entries[139].Mean = 0.3333333333333333; // the space step: a rewrite would zero the cache stamps
    r.Entries[161].Mean = 0.00123456;
    r.Entries[204].Mean = 7.0123456;
    r.TracerMolarWeight = 46.0684;
    r.TracerHenrysConst = 0.28345678;
    r.TracerHenrysKappa = 6543.21;
    r.TracerDiffWater = 1.23456e-5;
    r.TracerDiffGas = 0.1154321;
    r.TracerFirstW = 0.0125;
    r.TracerFirstG = 0.33333;
    r.DissociationConsts[0][model::kCarbonicAcid] = 4.4668359e-7;
    r.DissociationConsts[2][model::kPhosphate] = 4.7863e-13;
    r.KspMgOH2 = 5.6123e-12;
    r.fXIIXSf = 0.123456;
    r.fSIISH2 = 0.98765;
    r.Override_kCorrValue = 0.12345;
}

} // namespace

// OK without an edit saves the parameter set byte for byte as it was: a cell
// the user did not change keeps its stored value, not the digits it shows
// (0.08333 stays 0.08333, not 0.083; 5e-5 stays 5e-5, not 0).
TEST_F(DialogTest, OkWithoutEditsKeepsTheFileByteForByte) {
    for (const char sep : {'.', ','}) {
        SCOPED_TRACE(sep);
        base::setDecimalSeparator(sep);
        giveValuesMoreDigitsThanShown(model::ParSetRecord);
        base::writeSingleRecord(parPath(), model::ParSetRecord);
        const std::string before = parBytes();
        const std::string projectBefore = base::readWholeFile(projectPath());
        ASSERT_TRUE(dialog->show());
        EXPECT_EQ(cell(11, 2, 2), sep == '.' ? "0.083" : "0,083");
        ASSERT_TRUE(dialog->readBack()) << (sink.entries().empty() ? "" : sink.entries().front().text);
        EXPECT_TRUE(sink.entries().empty());
        EXPECT_TRUE(parBytes() == before);
        EXPECT_EQ(std::memcmp(&model::ParSetRecord, before.data(), sizeof(ParSetRecordT)), 0);
        // The space step kept its value: the hydraulics cache stays valid.
        EXPECT_EQ(base::readWholeFile(projectPath()), projectBefore);
        // Nor do a second OK and "Calculate new CODtotal" change a value.
        ASSERT_TRUE(dialog->readBack());
        ASSERT_TRUE(dialog->calculateCODtotal());
        ASSERT_TRUE(dialog->readBack());
        EXPECT_TRUE(parBytes() == before);
    }
}

// Changing one cell changes that one value and nothing else.
TEST_F(DialogTest, OnlyAChangedCellChangesItsValue) {
    const auto entryField = [](int entry, std::size_t field) {
        return static_cast<std::size_t>(entry) * sizeof(model::ParameterEntry) + field;
    };
    const struct Case {
        int grid, column, row;
        const char* typed;
        std::size_t offset; // of the one value that changes
        double stored;
    } cases[] = {
        {11, 2, 2, "0.5", entryField(178, offsetof(model::ParameterEntry, Mean)), 0.5},
        {11, 3, 2, "0.25", entryField(178, offsetof(model::ParameterEntry, StDev)), 0.25},
        {11, 4, 2, "0.001", entryField(178, offsetof(model::ParameterEntry, Min)), 0.001},
        {11, 5, 2, "2", entryField(178, offsetof(model::ParameterEntry, Max)), 2},
        {1, 2, 1, "19.5", entryField(71, offsetof(model::ParameterEntry, Mean)), 19.5},
        {22, 2, 1, "60.5", offsetof(ParSetRecordT, TracerMolarWeight), 60.5},
        {22, 2, 3, "6.5E+03", offsetof(ParSetRecordT, TracerHenrysKappa), 6500},
        {22, 2, 2, "3.000E-01", offsetof(ParSetRecordT, TracerHenrysConst), 0.3},
        {27, 1, 1, "6.40", offsetof(ParSetRecordT, DissociationConsts), std::pow(10.0, -6.40)},
        {28, 1, 1, "11.000", offsetof(ParSetRecordT, KspMgOH2), std::pow(10.0, -11.0)},
        {34, 1, 4, "0.5", offsetof(ParSetRecordT, fSIISH2), 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.grid) + " " + c.typed);
        giveValuesMoreDigitsThanShown(model::ParSetRecord);
        base::writeSingleRecord(parPath(), model::ParSetRecord);
        const std::string before = parBytes();
        ASSERT_TRUE(dialog->show());
        cell(c.grid, c.column, c.row) = c.typed;
        ASSERT_TRUE(dialog->readBack()) << (sink.entries().empty() ? "" : sink.entries().front().text);
        const std::string after = parBytes();
        double value = 0;
        std::memcpy(&value, after.data() + c.offset, sizeof value);
        EXPECT_EQ(value, c.stored);
        for (std::size_t i = 0; i < after.size(); ++i)
            if (i < c.offset || i >= c.offset + sizeof(double)) {
                ASSERT_EQ(after[i], before[i]) << "byte " << i << " changed";
            }
    }
    // The kCorr override edit and a distribution cell alike.
    giveValuesMoreDigitsThanShown(model::ParSetRecord);
    base::writeSingleRecord(parPath(), model::ParSetRecord);
    auto expected = std::make_unique<ParSetRecordT>(model::ParSetRecord);
    expected->Override_kCorrValue = 0.5;
    expected->Entries[178].Distribution.assign("Normal");
    ASSERT_TRUE(dialog->show());
    dialog->view().overrideKCorrText = "0.5";
    cell(11, 6, 2) = "Normal";
    ASSERT_TRUE(dialog->readBack());
    EXPECT_EQ(parBytes(), std::string(reinterpret_cast<const char*>(expected.get()), sizeof(ParSetRecordT)))
        << differences(*savedParameters(), *expected);
}

// A number no run can use is refused where it is typed: one beyond the range
// of a double (1e999 was stored as infinity), a negative roughness. The
// message names the text and the allowed range; nothing is saved.
TEST_F(DialogTest, NumbersTheRunCannotUseAreRefused) {
    const struct {
        int grid, column, row;
        const char* typed;
        const char* said;
    } cases[] = {
        {5, 2, 1, "1e999", "'1e999' is not a valid floating point value"},
        {5, 4, 1, "-1E400", "'-1E400' is not a valid floating point value"},
        {22, 2, 4, "1e309", "'1e309' is not a valid floating point value"},
        {1, 2, 4, "-0.001",
         "'-0.001' is not a valid value for the equivalent sand roughness above the water line: it must be 0 m or more"},
        {1, 4, 4, "-0.00001", "'-0.00001' is not a valid value for the equivalent sand roughness above the water line"},
        {1, 5, 4, "-1", "'-1' is not a valid value for the equivalent sand roughness above the water line"},
    };
    ASSERT_TRUE(dialog->show());
    ASSERT_EQ(model::ParSetRecord.Entries[161].Description.str(), cell(1, 0, 4));
    const std::string before = parBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        sink.clear();
        const std::string good = cell(c.grid, c.column, c.row);
        cell(c.grid, c.column, c.row) = c.typed;
        EXPECT_FALSE(dialog->readBack());
        ASSERT_TRUE(dialog->cellError().has_value());
        EXPECT_EQ(dialog->cellError()->control, "StringGrid" + std::to_string(c.grid));
        EXPECT_EQ(dialog->cellError()->row, c.row);
        EXPECT_EQ(dialog->cellError()->column, c.column);
        ASSERT_EQ(sink.entries().size(), 1u);
        EXPECT_EQ(sink.entries()[0].text.rfind(c.said, 0), 0u) << sink.entries()[0].text;
        EXPECT_EQ(parBytes(), before);
        cell(c.grid, c.column, c.row) = good;
    }
    dialog->view().overrideKCorrText = "1e999";
    EXPECT_FALSE(dialog->readBack());
    EXPECT_EQ(dialog->cellError()->control, "Override_kCorrEdit");
    EXPECT_EQ(parBytes(), before);
    // A roughness of 0 is a smooth wall.
    dialog->view().overrideKCorrText = "1.000";
    cell(1, 2, 4) = "0";
    cell(1, 4, 4) = "0";
    ASSERT_TRUE(dialog->readBack());
    EXPECT_EQ(savedParameters()->Entries[161].Mean, 0.0);
}

TEST_F(DialogTest, EntriesTheGridsNeverShowStayByteIdentical) {
    // Odd bytes everywhere in the hidden entries, even in their spare bytes.
    const int hidden[] = {68, 119, 120, 170, 173, 174, 187, 189, 192};
    for (int k : hidden) {
        auto& e = model::ParSetRecord.Entries[static_cast<std::size_t>(k)];
        e.Mean = 1.0 / 3.0 + k;
        e.StDev = 1e-300;
        e.Distribution.assign("Odd name");
        e.m_gap386 = {1, 2, 3, 4, 5, 6};
    }
    base::writeSingleRecord(parPath(), model::ParSetRecord);
    const auto before = savedParameters();
    ASSERT_TRUE(dialog->show());
    cell(1, 2, 1) = "21.50"; // an edit elsewhere
    ASSERT_TRUE(dialog->readBack());
    const auto after = savedParameters();
    for (int k : hidden)
        EXPECT_EQ(std::memcmp(&after->Entries[static_cast<std::size_t>(k)], &before->Entries[static_cast<std::size_t>(k)],
                              sizeof(model::ParameterEntry)),
                  0)
            << "entry " << k;
    EXPECT_EQ(after->Entries[71].Mean, 21.5);
}

TEST_F(DialogTest, Entry167EndsWithTheCompoundsGridsValue) {
    ASSERT_TRUE(dialog->show());
    cell(11, 2, 10) = "5.00"; // "Default COD", row 10
    cell(17, 2, 9) = "7.00";  // "Compounds", row 9
    ASSERT_TRUE(dialog->readBack());
    EXPECT_EQ(savedParameters()->Entries[167].Mean, 7.0);
    ASSERT_TRUE(dialog->show());
    EXPECT_EQ(cell(11, 2, 10), "7.00");
    EXPECT_EQ(cell(17, 2, 9), "7.00");
}

TEST_F(DialogTest, ANewSpaceStepZeroesTheHydraulicsStampsInMemoryAndInTheProjectFile) {
    ASSERT_TRUE(dialog->show());
    const std::string projectBefore = base::readWholeFile(projectPath());
    cell(1, 2, 1) = "23.00"; // the temperature: the cache stays valid
    ASSERT_TRUE(dialog->readBack());
    EXPECT_EQ(model::ProjectSetupRecord.HydraulicsStamp, 45000.5);
    EXPECT_EQ(base::readWholeFile(projectPath()), projectBefore);

    ASSERT_EQ(cell(1, 0, 2).rfind("Space step", 0), 0u);
    cell(1, 2, 2) = "0.50";
    ASSERT_TRUE(dialog->readBack());
    EXPECT_EQ(model::ParSetRecord.Entries[139].Mean, 0.5);
    EXPECT_EQ(model::ProjectSetupRecord.FlowFileAge, 0.0);
    EXPECT_EQ(model::ProjectSetupRecord.HydraulicsStamp, 0.0);
    const auto project = savedProject();
    EXPECT_EQ(project->FlowFileAge, 0.0);
    EXPECT_EQ(project->HydraulicsStamp, 0.0);
}

TEST_F(DialogTest, ABadCellChangesNothingAndIsNamed) {
    ASSERT_TRUE(dialog->show());
    const std::string before = parBytes();
    const auto memoryBefore = std::make_unique<ParSetRecordT>(model::ParSetRecord);
    const struct {
        int grid, column, row;
        const char* text;
    } cases[] = {
        {5, 3, 4, "abc"},  // a parameter grid
        {36, 5, 6, ""},    // the last parameter grid, an empty cell
        {34, 1, 2, "0,5"}, // a settings table after every parameter grid
        {22, 2, 4, "x"},   // the tracer table
        {27, 2, 4, "7..2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        sink.clear();
        cell(1, 2, 2) = "0.25"; // a good edit in the first grid, with a new space step
        const std::string good = cell(c.grid, c.column, c.row);
        cell(c.grid, c.column, c.row) = c.text;
        EXPECT_FALSE(dialog->readBack());
        ASSERT_TRUE(dialog->cellError().has_value());
        EXPECT_EQ(dialog->cellError()->control, "StringGrid" + std::to_string(c.grid));
        EXPECT_EQ(dialog->cellError()->column, c.column);
        EXPECT_EQ(dialog->cellError()->row, c.row);
        ASSERT_EQ(sink.entries().size(), 1u);
        EXPECT_NE(sink.entries()[0].text.find("'" + std::string(c.text) + "' is not a valid floating point value"),
                  std::string::npos);
        EXPECT_NE(sink.entries()[0].text.find("StringGrid" + std::to_string(c.grid)), std::string::npos);
        // Nothing in memory, nothing on disk; the typed texts stay for correction.
        EXPECT_EQ(parBytes(), before);
        EXPECT_EQ(std::memcmp(&model::ParSetRecord, memoryBefore.get(), sizeof(ParSetRecordT)), 0);
        EXPECT_EQ(model::ProjectSetupRecord.HydraulicsStamp, 45000.5);
        EXPECT_EQ(cell(1, 2, 2), "0.25");
        EXPECT_EQ(cell(c.grid, c.column, c.row), c.text);
        cell(c.grid, c.column, c.row) = good;
    }
    // Corrected, the same cells are saved.
    ASSERT_TRUE(dialog->readBack());
    EXPECT_EQ(savedParameters()->Entries[139].Mean, 0.25);
}

TEST_F(DialogTest, CellsThatAreNotThisProjectsAreNeverSaved) {
    // The parameter file cannot be read: the grids stay empty, OK saves nothing.
    base::writeFileAtomic(parPath(), "short");
    EXPECT_FALSE(dialog->show());
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_NE(sink.entries()[0].text.find(parPath()), std::string::npos);
    EXPECT_FALSE(dialog->cellsBelongToProject());
    sink.clear();
    EXPECT_FALSE(dialog->readBack());
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, kForeignCellsMessage);
    EXPECT_EQ(parBytes(), "short");
    EXPECT_FALSE(dialog->calculateCODtotal());

    // Cells of project A are not saved into project B's file.
    base::writeSingleRecord(parPath(), model::ParSetRecord);
    ASSERT_TRUE(dialog->show());
    const std::string other = dir.file("Other.par");
    auto otherSet = std::make_unique<ParSetRecordT>(model::ParSetRecord);
    otherSet->Entries[71].Mean = 12;
    base::writeSingleRecord(other, *otherSet);
    std::string error;
    ASSERT_TRUE(model::setPath(model::ProjectSetupRecord.ParFileName, other, error));
    const std::string otherBytes = base::readWholeFile(other);
    EXPECT_FALSE(dialog->readBack());
    EXPECT_EQ(base::readWholeFile(other), otherBytes);
    // Showing the dialog again for project B makes its cells B's.
    ASSERT_TRUE(dialog->show());
    EXPECT_EQ(cell(1, 2, 1), "12.00");
    EXPECT_TRUE(dialog->readBack());
}

TEST_F(DialogTest, NumbersFollowTheLocalesDecimalSeparator) {
    base::setDecimalSeparator(',');
    ASSERT_TRUE(dialog->show());
    EXPECT_EQ(cell(1, 2, 1), "22,00");
    EXPECT_EQ(cell(22, 2, 2), "2,800E-01");
    cell(1, 2, 1) = "21.5";
    EXPECT_FALSE(dialog->readBack());
    cell(1, 2, 1) = "21,5";
    EXPECT_TRUE(dialog->readBack());
    EXPECT_EQ(model::ParSetRecord.Entries[71].Mean, 21.5);
}

TEST_F(DialogTest, TheSwitchesShowAndKeepWhatTheParameterSetHolds) {
    model::ParSetRecord.DoCH4 = true;
    model::ParSetRecord.DopH = false;
    base::writeSingleRecord(parPath(), model::ParSetRecord);
    dialog->view().doCH4 = false; // the boxes as another project left them
    dialog->view().dopH = true;
    ASSERT_TRUE(dialog->show());
    EXPECT_TRUE(dialog->view().doCH4);
    EXPECT_FALSE(dialog->view().dopH);
    ASSERT_TRUE(dialog->readBack());
    EXPECT_TRUE(savedParameters()->DoCH4);
    EXPECT_FALSE(savedParameters()->DopH);
    dialog->view().dopH = true;
    ASSERT_TRUE(dialog->readBack());
    EXPECT_TRUE(savedParameters()->DopH);
}

TEST_F(DialogTest, ConstantsAreShownAsNegativeLogarithms) {
    ASSERT_TRUE(dialog->show());
    EXPECT_EQ(cell(27, 1, 1), "6.38");
    EXPECT_EQ(cell(28, 1, 1), "11.251"); // 5.61e-12
    // The cells without a constant show "-", the nitric acid row's too.
    for (auto [c, r] : {std::pair{3, 1}, {2, 2}, {3, 2}, {2, 8}, {3, 8}}) EXPECT_EQ(cell(27, c, r), "-");
    cell(27, 1, 1) = "6.35";
    cell(28, 1, 1) = "11.000";
    ASSERT_TRUE(dialog->readBack());
    EXPECT_EQ(model::ParSetRecord.DissociationConsts[0][model::kCarbonicAcid], std::pow(10.0, -6.35));
    EXPECT_EQ(model::ParSetRecord.KspMgOH2, std::pow(10.0, -11.0));
    ASSERT_TRUE(dialog->show());
    EXPECT_EQ(cell(27, 1, 1), "6.35");
}

TEST_F(DialogTest, AConstantWithoutALogarithmShowsADashAndStillConfirms) {
    model::ParSetRecord.DissociationConsts[0][model::kAmmonia] = 0;
    model::ParSetRecord.DissociationConsts[1][model::kCarbonicAcid] = -1e-10;
    model::ParSetRecord.KspMgOH2 = 0;
    base::writeSingleRecord(parPath(), model::ParSetRecord);
    ASSERT_TRUE(dialog->show());
    EXPECT_EQ(cell(27, 1, 5), "-");
    EXPECT_EQ(cell(27, 2, 1), "-");
    EXPECT_EQ(cell(28, 1, 1), "-");
    ASSERT_TRUE(dialog->readBack());
    EXPECT_EQ(savedParameters()->DissociationConsts[0][model::kAmmonia], 0.0);
    EXPECT_EQ(savedParameters()->DissociationConsts[1][model::kCarbonicAcid], -1e-10);
    // A typed number must give a constant a double can hold.
    cell(27, 1, 5) = "400";
    EXPECT_FALSE(dialog->readBack());
    ASSERT_TRUE(dialog->cellError().has_value());
    EXPECT_EQ(dialog->cellError()->row, 5);
    cell(27, 1, 5) = "9.25";
    ASSERT_TRUE(dialog->readBack());
    EXPECT_EQ(savedParameters()->DissociationConsts[0][model::kAmmonia], std::pow(10.0, -9.25));
}

TEST_F(DialogTest, TheKCorrOverrideIsLimitedToZeroToOne) {
    const struct {
        const char* typed;
        double stored;
        const char* shown;
    } cases[] = {{"1.7", 1, "1.000"}, {"-0.2", 0, "0.000"}, {"0.35", 0.35, "0.350"}, {"1", 1, "1.000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(dialog->show());
        dialog->view().overrideKCorr = true;
        dialog->view().overrideKCorrText = c.typed;
        ASSERT_TRUE(dialog->readBack());
        EXPECT_EQ(savedParameters()->Override_kCorrValue, c.stored);
        EXPECT_TRUE(savedParameters()->Override_kCorr);
        ASSERT_TRUE(dialog->show());
        EXPECT_EQ(dialog->view().overrideKCorrText, c.shown);
    }
    dialog->view().overrideKCorrText = "";
    EXPECT_FALSE(dialog->readBack());
    EXPECT_EQ(dialog->cellError()->control, "Override_kCorrEdit");
}

TEST_F(DialogTest, ADistributionIsCutTo50CharactersAndAnyTextIsKept) {
    ASSERT_TRUE(dialog->show());
    cell(5, 6, 1) = std::string(60, 'N');
    cell(5, 6, 2) = "normal";
    ASSERT_TRUE(dialog->readBack());
    EXPECT_EQ(model::ParSetRecord.Entries[0].Distribution.str(), std::string(50, 'N'));
    EXPECT_EQ(model::ParSetRecord.Entries[5].Distribution.str(), "normal");
}

TEST_F(DialogTest, TheRefreshFillsSlotsRowsAndTheCODTotal) {
    ASSERT_TRUE(dialog->show());
    const GridSlots& s = dialog->gridSlots();
    EXPECT_EQ(s.CODGridBaseSlot, 112);
    for (int g = 0; g <= kParameterGridCount; ++g)
        EXPECT_EQ(s.GridStartSlots[static_cast<std::size_t>(g)], standardGridBounds()[static_cast<std::size_t>(g)]);
    // StringGrid18 shows its 13 entries, the last being 160, in rows 1-13.
    EXPECT_EQ(s.FF[54].Description, model::ParSetRecord.Entries[160].Description);
    EXPECT_EQ(cell(18, 0, 13), model::ParSetRecord.Entries[160].Description.utf8());
    EXPECT_EQ(cell(18, 6, 0), "Destribution");

    double sum = 0;
    for (int k : parameterGrid(kCODGridOrder).entries) sum += model::ParSetRecord.Entries[static_cast<std::size_t>(k)].Mean;
    EXPECT_EQ(dialog->view().codTotalCaption, "The total default COD in the wastewater is " + cellGeneral(sum) + " g/m3");
    EXPECT_EQ(dialog->view().codTotalText, cellFixed(sum, 1, 15));

    // Without a parameter file the refresh changes nothing.
    cell(5, 2, 1) = "typed";
    ASSERT_TRUE(base::deleteFile(parPath()));
    EXPECT_FALSE(dialog->refresh());
    EXPECT_EQ(cell(5, 2, 1), "typed");
}

TEST_F(DialogTest, TheParameterTextExportShowsWhatOkSaved) {
    ASSERT_TRUE(dialog->show());
    cell(32, 2, 1) = "7.123"; // entry 204, the default pH
    ASSERT_TRUE(dialog->readBack());
    const std::string text = exchange::writeParameterText(*savedParameters(), '.');
    EXPECT_NE(text.find("\t7.123\t"), std::string::npos);
}
