// Writing a parameter set as text and reading it back, without files.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Numbers.h"
#include "model/ParSetDefaults.h"
#include "parameters/exchange/ParameterExchange.h"
#include "parameters/exchange/ParameterKeys.h"
#include "parameters/exchange/ParameterTextFormat.h"
#include "parameters/exchange/ExchangeTestSupport.h"

using namespace corvane::exchange;
using namespace corvane::exchange::testing;
using corvane::model::ParSetRecordT;

namespace {

std::vector<std::string> linesOf(const std::string& text) { return splitParameterLines(text); }

// ---- The file as written ----

TEST_F(SeparatorGuard, ExportLayout) {
    for (const char sep : {'.', ','}) {
        const auto rec = factoryParameterSet();
        const std::string text = writeParameterText(*rec, sep);
        // Every line ends with CR LF, the last one too, and there is no other CR or LF.
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        std::size_t crlf = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') {
                ASSERT_EQ(text[i + 1], '\n');
                ++crlf;
            } else if (text[i] == '\n') {
                ASSERT_EQ(text[i - 1], '\r');
            }
        }
        const auto lines = linesOf(text);
        ASSERT_EQ(lines.size(), 372u);
        EXPECT_EQ(crlf, 372u);
        std::map<std::string, int> timesOfKey;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const LineFields f = splitFields(lines[i]);
            const std::string key(f[0]);
            ++timesOfKey[key];
            std::size_t tabs = 0;
            for (const char c : lines[i]) tabs += c == '\t';
            const std::size_t expectedTabs = i < 297 ? 7 : (key.rfind("ini=DissociationConsts:", 0) == 0 ? 3 : 1);
            EXPECT_EQ(tabs, expectedTabs) << lines[i];
            if (i < 297) {
                // The four numbers use the regional separator and never the other one.
                for (std::size_t k = 3; k <= 6; ++k)
                    EXPECT_EQ(std::string(f[k]).find(sep == '.' ? ',' : '.'), std::string::npos) << lines[i];
            }
        }
        EXPECT_EQ(splitFields(lines[0])[0], "ini=myHO2");
        EXPECT_EQ(splitFields(lines[110])[0], "ini=bXferm");
        EXPECT_EQ(splitFields(lines[111])[0], "ini=alfaHw");
        EXPECT_EQ(splitFields(lines[297])[0], "ini=DissociationConsts:0");
        EXPECT_EQ(splitFields(lines[371])[0], "ini=DopH");
        for (const char* twice : {"ini=tauZeroGrav", "ini=KtauGrav", "ini=tauZeroForce", "ini=KtauForce"})
            EXPECT_EQ(timesOfKey[twice], 2) << twice;
        EXPECT_EQ(splitFields(lines[351])[1], splitFields(lines[352])[1]); // dtChamber under both keys
        EXPECT_EQ(lines[297].find(','), std::string::npos);               // real settings always with "."
    }
}

TEST(ParameterTextWriter, FieldsOfALine) {
    auto rec = std::make_unique<ParSetRecordT>();
    auto& e = rec->Entries[7];
    e.Description.assign("Saturation (KS,w) \xB0""C");
    e.Unit.assign("gCOD/m\xB3");
    e.Mean = 0.55;
    e.StDev = 2e-5;
    e.Min = -0.25;
    e.Max = 3e15;
    e.Distribution.assign("Normal");
    rec->DissociationConsts[0][2] = 1e-7;
    rec->DissociationConsts[1][2] = 101325;
    rec->DissociationConsts[2][2] = -0.25;
    rec->BreakOutAfterResTime = 3000000000u;
    rec->UnitNoFlow = 200;
    rec->NodeSeriesMarksFontSize = -3;
    rec->DoCH4 = true;
    rec->UnitFlowUnit.assign("m\xB3/s");

    const auto lines = linesOf(writeParameterText(*rec, ','));
    const auto lineOf = [&](const std::string& key) {
        for (const auto& l : lines)
            if (splitFields(l)[0] == key) return l;
        return std::string();
    };
    EXPECT_EQ(lineOf("ini=KSw"), "ini=KSw\tSaturation (KS,w) \xC2\xB0""C\tgCOD/m\xC2\xB3\t0,55\t2E-5\t-0,25\t3E15\tNormal");
    EXPECT_EQ(lineOf("ini=DissociationConsts:2"),
              "ini=DissociationConsts:2\t 1.00000000000000E-0007\t 1.01325000000000E+0005\t-2.50000000000000E-0001");
    EXPECT_EQ(lineOf("ini=BreakOutAfterResTime"), "ini=BreakOutAfterResTime\t3000000000");
    EXPECT_EQ(lineOf("ini=UnitNoFlow"), "ini=UnitNoFlow\t200");
    EXPECT_EQ(lineOf("ini=NodeSeriesMarksFontSize"), "ini=NodeSeriesMarksFontSize\t-3");
    EXPECT_EQ(lineOf("ini=DoCH4"), "ini=DoCH4\tTRUE");
    EXPECT_EQ(lineOf("ini=DopH"), "ini=DopH\tFALSE");
    EXPECT_EQ(lineOf("ini=UnitFlowUnit"), "ini=UnitFlowUnit\tm\xC2\xB3/s");
    EXPECT_EQ(lineOf("ini=fXIIXSf"), "ini=fXIIXSf\t 0.00000000000000E+0000");
}

// A TAB or line break inside a stored text would split its line; it is written as a blank.
TEST(ParameterTextWriter, TextsNeverSplitTheirLine) {
    auto rec = std::make_unique<ParSetRecordT>();
    rec->Entries[0].Description.assign("a\tb\r\nc");
    rec->DefaultPipeShape.assign("x\ty");
    auto back = std::make_unique<ParSetRecordT>();
    readParameterText(writeParameterText(*rec, '.'), *back, '.');
    EXPECT_EQ(back->Entries[0].Description.str(), "a b  c");
    EXPECT_EQ(back->DefaultPipeShape.str(), "x y");
}

// ---- Round trip ----

struct SeparatorPair {
    char writer, reader;
};

class RoundTrip : public SeparatorGuard, public ::testing::WithParamInterface<SeparatorPair> {};

// Every carried value comes back over a set whose carried values all differ;
// what the file does not carry keeps the reader's value; a second export is
// byte-identical.
TEST_P(RoundTrip, CarriedValuesComeBackAndTheRestStays) {
    const auto [writerSep, readerSep] = GetParam();
    const auto a = factoryParameterSet();
    // Texts with both separators, which must not be touched.
    a->Entries[16].Description.assign("Rate constant (kh,fast) v1.2");
    a->UnitsRoughness.assign("Sand,1.5");
    a->BreakOutAfterResTime = 4000000000u;
    const std::string text = writeParameterText(*a, writerSep);

    auto b = std::make_unique<ParSetRecordT>(*a);
    changeEveryCarriedValue(*b);
    setUncarriedMarkers(*b);
    ASSERT_NE(writeParameterText(*b, writerSep), text);
    const auto before = std::make_unique<ParSetRecordT>(*b);

    readParameterText(text, *b, readerSep);
    expectCarriedEqual(*a, *b);
    expectUncarriedEqual(*before, *b);
    EXPECT_EQ(writeParameterText(*b, writerSep), text);
    EXPECT_EQ(b->Entries[16].Description.str(), "Rate constant (kh,fast) v1.2");
    EXPECT_EQ(b->UnitsRoughness.str(), "Sand,1.5");

    // Reading the same file again changes nothing more.
    const auto once = std::make_unique<ParSetRecordT>(*b);
    readParameterText(text, *b, readerSep);
    EXPECT_EQ(std::memcmp(once.get(), b.get(), sizeof(ParSetRecordT)), 0);
}

INSTANTIATE_TEST_SUITE_P(Separators, RoundTrip,
                         ::testing::Values(SeparatorPair{'.', '.'}, SeparatorPair{',', ','}, SeparatorPair{',', '.'},
                                           SeparatorPair{'.', ','}, SeparatorPair{',', ';'}));

// ---- Keys that load more than one place, or one place under several keys ----

TEST(SharedKeys, NthLineOfAKeyLoadsTheNthOfItsEntries) {
    const auto a = factoryParameterSet();
    for (int k = 0; k < 4; ++k) {
        a->Entries[static_cast<std::size_t>(46 + k)].Mean = 0.25 * (k + 1);
        a->Entries[static_cast<std::size_t>(46 + k)].Description.assign("sulfide " + std::to_string(k));
        a->Entries[static_cast<std::size_t>(52 + k)].Mean = 10.0 + k;
        a->Entries[static_cast<std::size_t>(52 + k)].Description.assign("methane " + std::to_string(k));
    }
    auto b = std::make_unique<ParSetRecordT>();
    readParameterText(writeParameterText(*a, '.'), *b, '.');
    for (int k = 0; k < 4; ++k) {
        for (const int e : {46 + k, 52 + k}) {
            EXPECT_EQ(b->Entries[static_cast<std::size_t>(e)].Mean, a->Entries[static_cast<std::size_t>(e)].Mean) << e;
            EXPECT_EQ(b->Entries[static_cast<std::size_t>(e)].Description.str(),
                      a->Entries[static_cast<std::size_t>(e)].Description.str())
                << e;
        }
    }

    // Hand-made files: one, two and three lines of one shared key.
    const auto line = [](double v) { return "ini=tauzerograv\td\tu\t" + corvane::base::formatGeneral(v, '.') + "\t0\t0\t1\tFixed\r\n"; };
    const struct {
        std::string text;
        double e46, e52;
    } cases[] = {{line(1), 1, -1}, {line(1) + line(2), 1, 2}, {line(1) + line(2) + line(3), 3, 2}};
    for (const auto& c : cases) {
        auto r = std::make_unique<ParSetRecordT>();
        r->Entries[46].Mean = -1;
        r->Entries[52].Mean = -1;
        readParameterText(c.text, *r, '.');
        EXPECT_EQ(r->Entries[46].Mean, c.e46) << c.text;
        EXPECT_EQ(r->Entries[52].Mean, c.e52) << c.text;
    }
}

TEST(SharedKeys, AliasesAndTwoKeysOfOneSettingLaterLineWins) {
    const auto param = [](const char* key, const char* description) {
        return std::string(key) + "\t" + description + "\tu\t1\t0\t0\t2\tFixed\r\n";
    };
    const struct {
        std::string text;
        int entry;
        const char* description;
    } entryCases[] = {
        {param("ini=qfe", "A"), 34, "A"},
        {param("INI=KFERMF", "B"), 34, "B"},
        {param("ini=kSFfFerm", "A") + param("ini=qfe", "B"), 34, "B"},
        {param("ini=qfe", "A") + param("ini=kSFfFerm", "B"), 34, "B"},
        {param("ini=kFermF", "A") + param("ini=qfe", "B") + param("ini=kSFfFerm", "C"), 34, "C"},
        {param("ini=AngleToUpstreamPipe", "A"), 254, "A"},
        {param("ini=AngleToUpstPipe", "A") + param("ini=AngleToUpstreamPipe", "B"), 254, "B"},
        {param("ini=AngleToUpstreamPipe", "A") + param("ini=AngleToUpstPipe", "B"), 254, "B"},
    };
    for (const auto& c : entryCases) {
        auto r = std::make_unique<ParSetRecordT>();
        readParameterText(c.text, *r, '.');
        EXPECT_EQ(r->Entries[static_cast<std::size_t>(c.entry)].Description.str(), c.description) << c.text;
    }

    const struct {
        const char* text;
        double dt;
    } dtCases[] = {{"ini=dtChamber\t0.5\r\nini=dtSpecialStructure\t0.25\r\n", 0.25},
                   {"ini=dtSpecialStructure\t0.25\r\nini=dtChamber\t0.5\r\n", 0.5},
                   {"ini=dtSpecialStructure\t0.125\r\n", 0.125}};
    for (const auto& c : dtCases) {
        auto r = std::make_unique<ParSetRecordT>();
        readParameterText(c.text, *r, '.');
        EXPECT_EQ(r->dtChamber, c.dt) << c.text;
    }
}

// ---- Settings conversions ----

TEST(SettingLines, ConvertByTheKindOfTheirTarget) {
    auto r = std::make_unique<ParSetRecordT>();
    const std::string text =
        "ini=UnitNoFlow\t300\r\n"                 // byte: low 8 bits
        "ini=IniHours\t70000\r\n"                 // word: low 16 bits
        "ini=DiurnalSimShowTimeStep\t-1\r\n"      // word: low 16 bits of -1
        "ini=BreakOutAfterResTime\t3000000000\r\n" // unsigned 32-bit
        "ini=MaxDistanceShowXY\t-2147483648\r\n"
        "ini=AxisTitleFontSize\t$0C\r\n"
        "ini=DoCH4\ttrue\r\n"
        "ini=DopH\t0\r\n"
        "ini=ForceFixedScales\t1\r\n"
        "ini=UnitLengthUnit\tkilometres!\r\n"     // cut to 10 characters
        "ini=DefaultPipeShape\tEgg, 1.5 m\r\n"
        "ini=DissociationConsts:6\t 1.20000000000000E-0002\t0\t 0.00000000000000E+0000\textra\r\n"
        "ini=EqAlk\t 1.01325000000000E+0005\r\n";
    readParameterText(text, *r, '.');
    EXPECT_EQ(r->UnitNoFlow, 44);
    EXPECT_EQ(r->IniHours, 4464);
    EXPECT_EQ(r->DiurnalSimShowTimeStep, 65535);
    EXPECT_EQ(r->BreakOutAfterResTime, 3000000000u);
    EXPECT_EQ(r->MaxDistanceShowXY, -2147483647 - 1);
    EXPECT_EQ(r->AxisTitleFontSize, 12);
    EXPECT_TRUE(r->DoCH4);
    EXPECT_FALSE(r->DopH);
    EXPECT_TRUE(r->ForceFixedScales);
    EXPECT_EQ(r->UnitLengthUnit.str(), "kilometres");
    EXPECT_EQ(r->DefaultPipeShape.str(), "Egg, 1.5 m");
    EXPECT_EQ(r->DissociationConsts[0][6], 0.012);
    EXPECT_EQ(r->DissociationConsts[1][6], 0.0);
    EXPECT_EQ(r->EqAlk, 101325.0);
}

// ---- Lines that load nothing, and lines that load only their own target ----

TEST(LineRecognition, UnknownLinesLoadNothingAndAKnownLineOnlyItsOwnEntry) {
    const auto rec = factoryParameterSet();
    const std::string ignored =
        " ini=myHO2\td\tu\t1\t1\t1\t1\tFixed\r\n"
        "ini=myHO2 \td\tu\t1\t1\t1\t1\tFixed\r\n"
        "# a comment\r\n"
        "\r\n"
        "ini=aHeight[4]\td\tu\t1\t1\t1\t1\tFixed\r\n"
        "ini=bXMA\td\tu\t1\t1\t1\t1\tFixed\r\n"
        "ini=DissociationConsts:7\t1\t1\t1\r\n"
        "ini=UseBash\tTRUE\r\n";
    auto r = std::make_unique<ParSetRecordT>(*rec);
    readParameterText(ignored, *r, '.');
    EXPECT_EQ(std::memcmp(r.get(), rec.get(), sizeof(ParSetRecordT)), 0);
    readParameterText("", *r, '.');
    EXPECT_EQ(std::memcmp(r.get(), rec.get(), sizeof(ParSetRecordT)), 0);

    // A capitalised drop key with ten fields loads entry 290 from its first nine.
    readParameterText("INI=AHEIGHT[3]\tdrop\tm\t0.5\t0.1\t0\t1\tNormal\tx\ty\r\n", *r, '.');
    auto expected = std::make_unique<ParSetRecordT>(*rec);
    auto& e = expected->Entries[290];
    e.Description.assign("drop");
    e.Unit.assign("m");
    e.Mean = 0.5;
    e.StDev = 0.1;
    e.Min = 0;
    e.Max = 1;
    e.Distribution.assign("Normal");
    EXPECT_EQ(std::memcmp(r.get(), expected.get(), sizeof(ParSetRecordT)), 0);
}

// ---- Refused fields ----

struct BadLineCase {
    const char* line;
    int field;
    ParameterTextError::Kind kind;
    const char* text;
};

class RefusedField : public ::testing::TestWithParam<BadLineCase> {};

// Good lines before the bad one are not applied either: the set stays as it
// was, and the error names the line, the field and the refused text.
TEST_P(RefusedField, LeavesTheSetUnchangedAndNamesLineAndField) {
    const auto& c = GetParam();
    const auto rec = factoryParameterSet();
    auto r = std::make_unique<ParSetRecordT>(*rec);
    const std::string text = std::string("ini=KO\tchanged\tu\t9\t9\t9\t9\tNormal\r\n") +
                             "not a key\r\n"
                             "ini=UnitNoFlow\t7\r\n" +
                             c.line + "\r\nini=KSw\tchanged\tu\t9\t9\t9\t9\tNormal\r\n";
    try {
        readParameterText(text, *r, '.', "p.ini");
        FAIL() << "accepted: " << c.line;
    } catch (const ParameterTextError& e) {
        EXPECT_EQ(e.line(), 4);
        EXPECT_EQ(e.field(), c.field);
        EXPECT_EQ(e.kind(), c.kind);
        EXPECT_EQ(e.text(), c.text);
        EXPECT_EQ(std::string(e.what()),
                  "p.ini: line 4, field " + std::to_string(c.field) + ": " +
                      ParameterTextError::conversionMessage(c.text, c.kind));
    }
    EXPECT_EQ(std::memcmp(r.get(), rec.get(), sizeof(ParSetRecordT)), 0) << c.line;
}

using K = ParameterTextError::Kind;
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedField,
    ::testing::Values(BadLineCase{"ini=myHO2\td\tu\tabc\t1\t0\t2\tFixed", 3, K::Real, "abc"},
                      BadLineCase{"ini=myHO2\td\tu\t1\t1\t0\t2,5.1\tFixed", 6, K::Real, "2,5.1"},
                      BadLineCase{"ini=myHO2\tonly a description", 3, K::Real, ""},
                      BadLineCase{"ini=myHO2\td\tu\tINF\t0\t0\t0\tFixed", 3, K::Real, "INF"},
                      BadLineCase{"ini=myHO2\td\tu\t1\tNAN\t0\t0\tFixed", 4, K::Real, "NAN"},
                      BadLineCase{"ini=myHO2\tTAB\tinside\tdescription\t1\t0\t0\t2\tFixed", 3, K::Real, "description"},
                      BadLineCase{"ini=DissociationConsts:2\t 1.0E-0007\t 2.0E-0014", 3, K::Real, ""},
                      BadLineCase{"ini=fXIIXSf\t", 1, K::Real, ""},
                      BadLineCase{"ini=IniHours\t1.5", 1, K::Integer, "1.5"},
                      BadLineCase{"ini=NodeSeriesMarksFontSize\t3000000000", 1, K::Integer, "3000000000"},
                      BadLineCase{"ini=BreakOutAfterResTime\t-1", 1, K::Integer, "-1"},
                      BadLineCase{"ini=BreakOutAfterResTime\t4294967296", 1, K::Integer, "4294967296"},
                      BadLineCase{"ini=UnitNoXY\t 3 ", 1, K::Integer, " 3 "},
                      BadLineCase{"ini=DoCH4\tyes", 1, K::Boolean, "yes"}));

TEST(RefusedField, MessagesOfTheConversions) {
    EXPECT_EQ(ParameterTextError::conversionMessage("abc", K::Real), "'abc' is not a valid floating point value");
    EXPECT_EQ(ParameterTextError::conversionMessage("1.5", K::Integer), "'1.5' is not a valid integer value");
    EXPECT_EQ(ParameterTextError::conversionMessage("yes", K::Boolean), "'yes' is not a valid boolean value");
}

// ---- The old sulfate-reducer yield ----

TEST(Entry66Upgrade, OnlyAUnitHoldingGH2SInThisLetterCase) {
    const struct {
        const char* unit;
        bool upgraded;
    } cases[] = {{"gH2S-S/(m\xB3" "d)", true}, {"(gCOD/gH2S)", true}, {"gH2S", true},
                 {"gh2s-S/(m\xB3" "d)", false}, {"GH2S", false},       {"", false}, {"(gCOD/gCOD)", false}};
    for (const auto& c : cases) {
        auto r = std::make_unique<ParSetRecordT>();
        auto& e = r->Entries[66];
        e.Unit.assign(c.unit);
        e.Description.assign("old");
        e.Mean = 0.08;
        e.Distribution.assign("Normal");
        e.Decimals = 2;
        const auto before = std::make_unique<ParSetRecordT>(*r);
        EXPECT_EQ(upgradeEntry66(*r), c.upgraded) << c.unit;
        if (c.upgraded) {
            EXPECT_EQ(e.Mean, 0.5);
            EXPECT_EQ(e.StDev, 0.1);
            EXPECT_EQ(e.Min, 0.1);
            EXPECT_EQ(e.Max, 0.7);
            EXPECT_EQ(e.Description.str(), "Yield constant for growth on SA+SF and sulfate when forming H2S");
            EXPECT_EQ(e.Unit.str(), "(gCOD/gCOD)");
            EXPECT_EQ(e.Decimals, 3);
            EXPECT_EQ(e.Distribution.str(), "Normal");
            // Nothing but entry 66 changes.
            EXPECT_EQ(std::memcmp(&r->Entries[67], &before->Entries[67],
                                  sizeof(ParSetRecordT) - 67 * sizeof(corvane::model::ParameterEntry)),
                      0);
        } else {
            EXPECT_EQ(std::memcmp(r.get(), before.get(), sizeof(ParSetRecordT)), 0) << c.unit;
        }
    }
}

} // namespace
