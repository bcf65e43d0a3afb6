// The Henry's constant units and their conversion, the tracer file reader and
// the tracer choice.
#include <cctype>
#include <cstring>

#include "DialogTestSupport.h"
#include "parameters/dialog/HenryUnits.h"
#include "parameters/dialog/TracerFile.h"

using namespace corvane;
using namespace corvane::parameters;
using namespace corvane::parameters::testing;

TEST(HenryUnits, TheFactorsFollowTheIdealGasLaw) {
    // Hcc = H / (R T c_w) for H per mole fraction at 1 atm or in kPa, and
    // H / (R T) per concentration: R = 8.314462618 J/(mol K), c_w = 55508
    // mol/m3 (water of 1000 kg/m3 and 18.01528 g/mol). The factors are rounded
    // to four digits, so agreement within 0.2 % is asked.
    const double R = 8.314462618;
    const double cw = 1e6 / 18.01528;
    const double atm = 101325;
    const double T = 20;
    const double K = T + 273.15;
    const double ideal[kHenryUnitCount] = {1, atm / (R * K * cw), 1000 / (R * K * cw), atm / (R * K * cw),
                                           1000 / (R * K), atm * 1e-3 / (R * K)};
    for (int u = 0; u < kHenryUnitCount; ++u) EXPECT_NEAR(henryFactor(u, T) / ideal[u], 1.0, 0.002) << "unit " << u;
    EXPECT_EQ(henryUnitLabel(3), "atm");
    EXPECT_EQ(henryUnitLabel(4), "kPa m3-water/mol_c-water");
    EXPECT_EQ(henryUnitLabel(6), "");
    // Codes 1 and 3 share one factor.
    EXPECT_EQ(convertHenry(0.28, 3, 1, T), 0.28);
}

TEST_F(DialogTest, TheHenryChainConvertsFromTheNumberShownEachTime) {
    model::ParSetRecord.Entries[71].Mean = 20;
    base::writeSingleRecord(parPath(), model::ParSetRecord);
    ASSERT_TRUE(dialog->show());
    ASSERT_EQ(dialog->view().henryUnit, 3);
    EXPECT_EQ(cell(22, 2, 2), "2.800E-01");
    EXPECT_EQ(cell(22, 1, 2), "atm");
    const struct {
        int unit;
        const char* shown;
        const char* label;
    } chain[] = {
        {0, "2.096E-04", "-"},   {2, "2.838E+01", "kPa"}, {4, "5.107E-04", "kPa m3-water/mol_c-water"},
        {5, "5.040E-03", "atm L-water/mol_c-water"}, {1, "2.800E-01", "-"}, {3, "2.800E-01", "atm"},
    };
    for (const auto& step : chain) {
        ASSERT_TRUE(dialog->changeHenryUnit(step.unit));
        EXPECT_EQ(cell(22, 2, 2), step.shown) << "unit " << step.unit;
        EXPECT_EQ(cell(22, 1, 2), step.label);
        EXPECT_EQ(dialog->workingCopy().TracerHenrysConstUnit, step.unit);
    }
    // Back from the rounded 2.096E-04 in code 0 gives 2.800E-01 in code 3.
    ASSERT_TRUE(dialog->changeHenryUnit(0));
    ASSERT_TRUE(dialog->changeHenryUnit(3));
    EXPECT_EQ(cell(22, 2, 2), "2.800E-01");
    // The conversions stay in the dialog until OK.
    EXPECT_EQ(model::ParSetRecord.TracerHenrysConstUnit, 3);
    ASSERT_TRUE(dialog->changeHenryUnit(2));
    EXPECT_EQ(model::ParSetRecord.TracerHenrysConstUnit, 3);
    ASSERT_TRUE(dialog->readBack());
    EXPECT_EQ(savedParameters()->TracerHenrysConstUnit, 2);
    // The cell was left as shown: OK keeps the converted constant whole, not
    // the four digits "2.838E+01" of the cell. Every conversion of a cell left
    // as shown starts from the constant held, so the chain ends where one
    // conversion from the stored 0.28 in code 3 does.
    const double direct = convertHenry(0.28, 3, 2, 20);
    EXPECT_NEAR(savedParameters()->TracerHenrysConst, direct, 1e-12 * direct);
    EXPECT_NE(savedParameters()->TracerHenrysConst, 28.38);
}

TEST_F(DialogTest, AHenryCellThatIsNoNumberKeepsTheStoredValueAndUnit) {
    model::ParSetRecord.Entries[71].Mean = 20;
    base::writeSingleRecord(parPath(), model::ParSetRecord);
    ASSERT_TRUE(dialog->show());
    cell(22, 2, 2) = "abc";
    EXPECT_FALSE(dialog->changeHenryUnit(0));
    EXPECT_EQ(dialog->view().henryUnit, 0); // the radio group shows the choice
    EXPECT_EQ(dialog->workingCopy().TracerHenrysConstUnit, 3);
    EXPECT_EQ(dialog->workingCopy().TracerHenrysConst, 0.28);
    ASSERT_EQ(sink.entries().size(), 1u);
    // The next conversion starts from the stored unit.
    cell(22, 2, 2) = "2.800E-01";
    ASSERT_TRUE(dialog->changeHenryUnit(0));
    EXPECT_EQ(cell(22, 2, 2), "2.096E-04");
}

struct TracerFileCase {
    const char* name;
    const char* text;
    int tracers;       // read before the end or the refused line
    int errorLine;     // 0: no error
    int errorColumn;
    const char* errorField;
    int disregarded = 0; // lines whose names the code page cannot hold
};

class TracerFileTest : public ::testing::TestWithParam<TracerFileCase> {};

TEST_P(TracerFileTest, Reads) {
    const auto& c = GetParam();
    const TracerFileContent content = readTracerText(c.text);
    EXPECT_EQ(static_cast<int>(content.tracers.size()), c.tracers);
    EXPECT_EQ(static_cast<int>(content.disregarded.size()), c.disregarded);
    if (c.errorLine == 0) {
        EXPECT_FALSE(content.error.has_value()) << content.error->message();
    } else {
        ASSERT_TRUE(content.error.has_value());
        EXPECT_EQ(content.error->line, c.errorLine);
        EXPECT_EQ(content.error->column, c.errorColumn);
        EXPECT_EQ(content.error->field, c.errorField);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, TracerFileTest,
    ::testing::Values(
        TracerFileCase{"two", "Name\tH\nx\tx\nEthanol\t0.28\t3\t6500\t46\t1.22E-5\t0.115\t0\t0\r\n"
                              "SF6\t1,5e2\t0\t2000\t146\t1e-5\t0.1\t0\t0\textra\n",
                       2, 0, 0, ""},
        TracerFileCase{"header only", "Name\nunits\n", 0, 0, 0, ""},
        // A CR alone ends a line like LF and CR LF.
        TracerFileCase{"CR line ends", "Name\tH\rx\tx\rEthanol\t0.28\t3\t6500\t46\t1.22E-5\t0.115\t0\t0\r"
                                       "SF6\t1,5e2\t0\t2000\t146\t1e-5\t0.1\t0\t0\textra\r",
                       2, 0, 0, ""},
        TracerFileCase{"line counted over CR line ends", "h\rh\r\rA\t1\t0\t1\t1\t1\t1\t1\r", 0, 2, 9, ""},
        TracerFileCase{"trailing blank lines", "h\nh\nA\t1\t0\t1\t1\t1\t1\t1\t1\n\n  \n", 1, 0, 0, ""},
        TracerFileCase{"hex unit", "h\nh\nA\t1\t$5\t1\t1\t1\t1\t1\t1\nB\t1\t0x2\t1\t1\t1\t1\t1\t1\n", 2, 0, 0, ""},
        TracerFileCase{"unit above 5", "h\nh\nA\t1\t0\t1\t1\t1\t1\t1\t1\nB\t1\t6\t1\t1\t1\t1\t1\t1\n", 1, 2, 3, "6"},
        TracerFileCase{"negative unit", "h\nh\nA\t1\t-1\t1\t1\t1\t1\t1\t1\n", 0, 1, 3, "-1"},
        TracerFileCase{"third line fails", "h\nh\nA\tabc\t0\n", 0, 1, 2, "abc"},
        TracerFileCase{"line counted after a blank line", "h\nh\n\nA\t1\t0\t1\t1\t1\t1\t1\n", 0, 2, 9, ""},
        TracerFileCase{"trailing blank in a number", "h\nh\nA\t1 \t0\t1\t1\t1\t1\t1\t1\n", 0, 1, 2, "1 "},
        TracerFileCase{"comma in a name", "h\nh\nA,B\t1,5\t0\t1\t1\t1\t1\t1\tx\n", 0, 1, 9, "x"},
        // "КН1" and "ПН1" would both be "??1": their lines are passed over,
        // the others read, and a later refused line keeps its number.
        TracerFileCase{"names the code page cannot hold",
                       "h\nh\nКН1\t1\t0\t1\t1\t1\t1\t1\t1\nA\t1\t0\t1\t1\t1\t1\t1\t1\n"
                       "ПН1\t1\t0\t1\t1\t1\t1\t1\t1\nB\t1\t0\t1\t1\t1\t1\t1\t1\nC\tx\n",
                       2, 5, 2, "x", 2}),
    [](const ::testing::TestParamInfo<TracerFileCase>& param) {
        std::string n = param.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(TracerFile, FieldsNamesAndTheMessage) {
    const TracerFileContent c = readTracerText("h\nh\nA,B\t0,28\t3\t6500\t46,0\t1.22e-5\t0.115\t0.5\t1\n");
    ASSERT_EQ(c.tracers.size(), 1u);
    const model::TracerType& t = c.tracers[0];
    EXPECT_EQ(t.Name.str(), "A.B"); // a comma anywhere becomes a point
    EXPECT_EQ(t.HenrysConst, 0.28);
    EXPECT_EQ(t.HenrysConstUnit, 3);
    EXPECT_EQ(t.HenrysKappa, 6500);
    EXPECT_EQ(t.MolarWeight, 46);
    EXPECT_EQ(t.DiffWater, 1.22e-5);
    EXPECT_EQ(t.DiffGas, 0.115);
    EXPECT_EQ(t.FirstW, 0.5);
    EXPECT_EQ(t.FirstG, 1);
    EXPECT_EQ((TracerFileError{4, 3, "7"}.message()),
              "The data in tracerfile has the wrong format - line 4, column 3, : 7");
    // A long name keeps its first 255 characters.
    const TracerFileContent longName = readTracerText("h\nh\n" + std::string(300, 'n') + "\t1\t0\t1\t1\t1\t1\t1\t1\n");
    ASSERT_EQ(longName.tracers.size(), 1u);
    EXPECT_EQ(longName.tracers[0].Name.str(), std::string(255, 'n'));
}

// A tracer whose name the code page cannot hold is disregarded with a line
// naming the file, the line and the name; the other tracers load.
TEST_F(DialogTest, ATracerNameTheCodePageCannotHoldIsDisregardedWithALine) {
    const std::string file = dir.file("tracers.txt");
    base::writeFileAtomic(file, "Name\tH\n-\t-\nКН1\t1\t0\t1\t1\t1\t1\t1\t1\nSF6\t1.5e2\t0\t2000\t146.06\t1e-5\t0.1\t0\t0\n");
    ASSERT_TRUE(dialog->show());
    ASSERT_TRUE(dialog->loadTracerFile(file));
    EXPECT_EQ(dialog->view().tracerNames, std::vector<std::string>{"SF6"});
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].kind, base::MsgKind::Warning);
    EXPECT_EQ(sink.entries()[0].text,
              "The name \"КН1\" in line 3 of the tracer file \"tracers.txt\" has characters that the code page "
              "Windows-1252 cannot hold; the line is disregarded, so that no two names become one.");
}

TEST_F(DialogTest, ATracerFromTheFileGoesIntoTheDialogUntilOk) {
    const std::string file = dir.file("tracers.txt");
    base::writeFileAtomic(file, "Name\tH\n-\t-\nSF6\t1.5e2\t0\t2000\t146.06\t1e-5\t0.1\t0\t0\nBad\t1\t9\t1\t1\t1\t1\t1\t1\n");
    ASSERT_TRUE(dialog->show());
    EXPECT_FALSE(dialog->loadTracerFile(file));
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "The data in tracerfile has the wrong format - line 2, column 3, : 9");
    EXPECT_TRUE(dialog->view().tracerNames.empty());
    EXPECT_EQ(model::Tracers.size(), 1u); // the lines before the refused one
    EXPECT_EQ(model::ProjectSetupRecord.TracerFileName.utf8(), file);

    base::writeFileAtomic(file, "Name\tH\n-\t-\nSF6\t1.5e2\t0\t2000\t146.06\t1e-5\t0.1\t0\t0\n");
    ASSERT_TRUE(dialog->loadTracerFile(file));
    ASSERT_EQ(dialog->view().tracerNames, std::vector<std::string>{"SF6"});
    ASSERT_TRUE(dialog->chooseTracer(0));
    EXPECT_EQ(cell(22, 0, 0), "SF6");
    EXPECT_EQ(cell(22, 2, 1), "146.1");
    EXPECT_EQ(cell(22, 2, 2), "1.500E+02");
    EXPECT_EQ(cell(22, 1, 2), "-");
    EXPECT_EQ(cell(22, 2, 3), "2.000E+03");
    EXPECT_EQ(dialog->view().henryUnit, 0);
    EXPECT_FALSE(dialog->chooseTracer(1));

    // Not confirmed: the parameter set still holds ethanol.
    EXPECT_EQ(model::ParSetRecord.TracerName.str(), "Ethanol");
    ASSERT_TRUE(dialog->readBack());
    const auto saved = savedParameters();
    EXPECT_EQ(saved->TracerName.str(), "SF6");
    EXPECT_EQ(saved->TracerHenrysConstUnit, 0);
    EXPECT_EQ(saved->TracerHenrysConst, 150);
    EXPECT_EQ(saved->TracerMolarWeight, 146.06); // as the tracer file gave it, though shown 146.1

    sink.clear();
    EXPECT_FALSE(dialog->loadTracerFile(dir.file("none.txt")));
    EXPECT_EQ(sink.entries()[0].text, "The file " + dir.file("none.txt") + " does not exist");
    EXPECT_EQ(model::Tracers.size(), 1u);
}

TEST_F(DialogTest, AChoiceNotConfirmedIsGoneAtTheNextShowing) {
    model::Tracers.assign(1, model::TracerType{});
    model::Tracers[0].Name.assign("Tracer X");
    model::Tracers[0].HenrysConstUnit = 5;
    ASSERT_TRUE(dialog->show());
    ASSERT_TRUE(dialog->chooseTracer(0));
    ASSERT_TRUE(dialog->calculateCODtotal());
    // The window closed without OK; whatever is saved next holds none of it.
    EXPECT_EQ(model::ParSetRecord.TracerName.str(), "Ethanol");
    ASSERT_TRUE(dialog->show());
    EXPECT_EQ(cell(22, 0, 0), "Ethanol");
    EXPECT_EQ(dialog->view().henryUnit, 3);
}
