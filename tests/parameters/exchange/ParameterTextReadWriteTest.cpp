// Writing a parameter set as text and reading it back, without files.
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <utility>
#include <variant>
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

// Splits exported text with the splitter the reader uses, so the line counts below are the ones
// the reader sees.
std::vector<std::string> linesOf(const std::string& text) { return splitParameterLines(text); }

// ---- The file as written ----

TEST_F(SeparatorGuard, ExportLayout) {
    // The export must have the same layout under either regional separator.
    for (const char sep : {'.', ','}) {
        const auto rec = factoryParameterSet();
        const std::string text = writeParameterText(*rec, sep);
        // Every line ends with CR LF, the last one too, and there is no other CR or LF.
        ASSERT_GE(text.size(), 2u);
        // The last two bytes must be CR LF. The loop then requires every CR to be followed by LF
        // and every LF to follow a CR, and counts the pairs.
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
        // 372 lines, each ended by one CR LF. Indices 0 to 296 are parameter lines, followed by
        // the DissociationConsts and setting lines, with ini=DopH last at index 371.
        ASSERT_EQ(lines.size(), 372u);
        EXPECT_EQ(crlf, 372u);
        std::map<std::string, int> timesOfKey;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const LineFields f = splitFields(lines[i]);
            const std::string key(f[0]);
            ++timesOfKey[key];
            std::size_t tabs = 0;
            for (const char c : lines[i]) tabs += c == '\t';
            // A parameter line has eight fields and so seven TABs. A DissociationConsts line has
            // its key and three values, so three TABs. Every other setting has a key and one
            // value, so one TAB.
            const std::size_t expectedTabs = i < 297 ? 7 : (key.rfind("ini=DissociationConsts:", 0) == 0 ? 3 : 1);
            EXPECT_EQ(tabs, expectedTabs) << lines[i];
            if (i < 297) {
                // The four numbers use the regional separator and never the other one.
                for (std::size_t k = 3; k <= 6; ++k)
                    EXPECT_EQ(std::string(f[k]).find(sep == '.' ? ',' : '.'), std::string::npos) << lines[i];
            }
        }
        // These anchors fix the order of the export: the first parameter key, the keys at indices
        // 110 and 111, the first DissociationConsts line at 297 and ini=DopH at 371.
        EXPECT_EQ(splitFields(lines[0])[0], "ini=myHO2");
        EXPECT_EQ(splitFields(lines[110])[0], "ini=bXferm");
        EXPECT_EQ(splitFields(lines[111])[0], "ini=alfaHw");
        EXPECT_EQ(splitFields(lines[297])[0], "ini=DissociationConsts:0");
        EXPECT_EQ(splitFields(lines[371])[0], "ini=DopH");
        // Each of these keys loads two entries, so it is written once per entry.
        for (const char* twice : {"ini=tauZeroGrav", "ini=KtauGrav", "ini=tauZeroForce", "ini=KtauForce"})
            EXPECT_EQ(timesOfKey[twice], 2) << twice;
        // dtChamber is written under ini=dtChamber and again under ini=dtSpecialStructure, with
        // the same value text.
        EXPECT_EQ(splitFields(lines[351])[1], splitFields(lines[352])[1]); // dtChamber under both keys
        // Real settings use the 23-character form, which keeps '.' even when the regional
        // separator is ','.
        EXPECT_EQ(lines[297].find(','), std::string::npos);               // real settings always with "."
    }
}

TEST(ParameterTextWriter, FieldsOfALine) {
    auto rec = std::make_unique<ParSetRecordT>();
    // Entry 7 is written under ini=KSw, as the expected line below shows.
    auto& e = rec->Entries[7];
    // The description holds a ',' that must stay as it is, and both texts hold single high bytes
    // that must be written as two-byte UTF-8.
    e.Description.assign("Saturation (KS,w) \xB0""C");
    e.Unit.assign("gCOD/m\xB3");
    e.Mean = 0.55;
    e.StDev = 2e-5;
    e.Min = -0.25;
    e.Max = 3e15;
    e.Distribution.assign("Normal");
    // Element [r][2] of DissociationConsts goes to value field r + 1 of the
    // ini=DissociationConsts:2 line.
    rec->DissociationConsts[0][2] = 1e-7;
    rec->DissociationConsts[1][2] = 101325;
    rec->DissociationConsts[2][2] = -0.25;
    // 3000000000 is beyond the signed 32-bit range, so it must be written as an unsigned number.
    rec->BreakOutAfterResTime = 3000000000u;
    rec->UnitNoFlow = 200;
    rec->NodeSeriesMarksFontSize = -3;
    rec->DoCH4 = true;
    rec->UnitFlowUnit.assign("m\xB3/s");

    // Written with ',' so that the parameter numbers show the regional separator while
    // DissociationConsts and real settings keep '.'.
    const auto lines = linesOf(writeParameterText(*rec, ','));
    const auto lineOf = [&](const std::string& key) {
        for (const auto& l : lines)
            if (splitFields(l)[0] == key) return l;
        return std::string();
    };
    // In the general form with ',', mean 0.55 is "0,55", 2e-5 is "2E-5", -0.25 is "-0,25" and 3e15
    // is "3E15".
    EXPECT_EQ(lineOf("ini=KSw"), "ini=KSw\tSaturation (KS,w) \xC2\xB0""C\tgCOD/m\xC2\xB3\t0,55\t2E-5\t-0,25\t3E15\tNormal");
    EXPECT_EQ(lineOf("ini=DissociationConsts:2"),
              "ini=DissociationConsts:2\t 1.00000000000000E-0007\t 1.01325000000000E+0005\t-2.50000000000000E-0001");
    EXPECT_EQ(lineOf("ini=BreakOutAfterResTime"), "ini=BreakOutAfterResTime\t3000000000");
    EXPECT_EQ(lineOf("ini=UnitNoFlow"), "ini=UnitNoFlow\t200");
    EXPECT_EQ(lineOf("ini=NodeSeriesMarksFontSize"), "ini=NodeSeriesMarksFontSize\t-3");
    // Booleans are written as TRUE or FALSE.
    EXPECT_EQ(lineOf("ini=DoCH4"), "ini=DoCH4\tTRUE");
    EXPECT_EQ(lineOf("ini=DopH"), "ini=DopH\tFALSE");
    EXPECT_EQ(lineOf("ini=UnitFlowUnit"), "ini=UnitFlowUnit\tm\xC2\xB3/s");
    // A real setting at zero is written in the 23-character form, with a blank for its positive
    // sign.
    EXPECT_EQ(lineOf("ini=fXIIXSf"), "ini=fXIIXSf\t 0.00000000000000E+0000");
}

// A TAB or line break inside a stored text would split its line; it is written as a blank.
TEST(ParameterTextWriter, TextsNeverSplitTheirLine) {
    auto rec = factoryParameterSet();
    rec->Entries[0].Description.assign("a\tb\r\nc");
    rec->DefaultPipeShape.assign("x\ty");
    auto back = std::make_unique<ParSetRecordT>();
    readParameterText(writeParameterText(*rec, '.'), *back, '.');
    // Each control byte becomes one blank, so "a\tb\r\nc" comes back as "a b  c", with two blanks
    // where CR LF stood.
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
    // Some instances use different separators, so the reader must accept what a writer under
    // another regional setting produced.
    const auto [writerSep, readerSep] = GetParam();
    const auto a = factoryParameterSet();
    // Texts with both separators, which must not be touched.
    a->Entries[16].Description.assign("Rate constant (kh,fast) v1.2");
    a->UnitsRoughness.assign("Sand,1.5");
    // A value above the signed 32-bit range checks that the unsigned setting survives the trip.
    a->BreakOutAfterResTime = 4000000000u;
    const std::string text = writeParameterText(*a, writerSep);

    // b starts as a copy of a. Every value the file carries is then changed, and values it does
    // not carry get markers. The assertion shows the changes reach the written text, so the read
    // below really has something to restore.
    auto b = std::make_unique<ParSetRecordT>(*a);
    changeEveryCarriedValue(*b);
    setUncarriedMarkers(*b);
    ASSERT_NE(writeParameterText(*b, writerSep), text);
    const auto before = std::make_unique<ParSetRecordT>(*b);

    // Reading a's text into b must restore every carried value of a and keep b's markers. Writing
    // b again must then give a's bytes exactly.
    readParameterText(text, *b, readerSep);
    expectCarriedEqual(*a, *b);
    expectUncarriedEqual(*before, *b);
    EXPECT_EQ(writeParameterText(*b, writerSep), text);
    EXPECT_EQ(b->Entries[16].Description.str(), "Rate constant (kh,fast) v1.2");
    EXPECT_EQ(b->UnitsRoughness.str(), "Sand,1.5");

    // Reading the same file again changes nothing more.
    const auto once = std::make_unique<ParSetRecordT>(*b);
    // A second read of the same text must leave every byte of the record as it was after the first
    // read.
    readParameterText(text, *b, readerSep);
    EXPECT_EQ(std::memcmp(once.get(), b.get(), sizeof(ParSetRecordT)), 0);
}

// The instances cover equal separators, both mixes of '.' and ',', and a ',' writer read under
// ';'.
INSTANTIATE_TEST_SUITE_P(Separators, RoundTrip,
                         ::testing::Values(SeparatorPair{'.', '.'}, SeparatorPair{',', ','}, SeparatorPair{',', '.'},
                                           SeparatorPair{'.', ','}, SeparatorPair{',', ';'}));

// ---- Keys that load more than one place, or one place under several keys ----

TEST(SharedKeys, NthLineOfAKeyLoadsTheNthOfItsEntries) {
    const auto a = factoryParameterSet();
    for (int k = 0; k < 4; ++k) {
        // Entry 46 + k gets mean 0.25 * (k + 1), so 0.25 for k = 0 and 1.0 for k = 3. Entry 52 + k
        // gets 10 + k. Entries swapped between lines would therefore show.
        a->Entries[static_cast<std::size_t>(46 + k)].Mean = 0.25 * (k + 1);
        a->Entries[static_cast<std::size_t>(46 + k)].Description.assign("sulfide " + std::to_string(k));
        a->Entries[static_cast<std::size_t>(52 + k)].Mean = 10.0 + k;
        a->Entries[static_cast<std::size_t>(52 + k)].Description.assign("methane " + std::to_string(k));
    }
    auto b = std::make_unique<ParSetRecordT>();
    // b is a fresh record, so every value checked can only have come from the file.
    readParameterText(writeParameterText(*a, '.'), *b, '.');
    for (int k = 0; k < 4; ++k) {
        for (const int e : {46 + k, 52 + k}) {
            EXPECT_EQ(b->Entries[static_cast<std::size_t>(e)].Mean, a->Entries[static_cast<std::size_t>(e)].Mean) << e;
            EXPECT_EQ(b->Entries[static_cast<std::size_t>(e)].Description.str(),
                      a->Entries[static_cast<std::size_t>(e)].Description.str())
                << e;
        }
    }

    // Hand-made files: one, two and three lines of one shared key. A third
    // line loads the first entry again, and must give it the same value.
    const auto line = [](double v) { return "ini=tauzerograv\td\tu\t" + corvane::base::formatGeneral(v, '.') + "\t0\t0\t1\tFixed\r\n"; };
    const struct {
        std::string text;
        double e46, e52;
    } cases[] = {{line(1), 1, -1}, {line(1) + line(2), 1, 2}, {line(1) + line(2) + line(1), 1, 2}};
    for (const auto& c : cases) {
        auto r = std::make_unique<ParSetRecordT>();
        r->Entries[46].Mean = -1;
        r->Entries[52].Mean = -1;
        readParameterText(c.text, *r, '.');
        EXPECT_EQ(r->Entries[46].Mean, c.e46) << c.text;
        EXPECT_EQ(r->Entries[52].Mean, c.e52) << c.text;
    }
    // A third line that gives the first entry another value: the later line
    // stands, and the warning names both lines.
    auto r = std::make_unique<ParSetRecordT>();
    const std::vector<std::string> warnings = readParameterText(line(1) + line(2) + line(3), *r, '.');
    EXPECT_EQ(r->Entries[46].Mean, 3.0);
    EXPECT_EQ(r->Entries[52].Mean, 2.0);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "line 3, field 3: ini=tauzerograv gives '3' where line 1 (ini=tauzerograv) gave '1' for the "
                           "same value; the later line's value stands");
}

// The keys of one target load it; lines that differ only in the texts that
// name a parameter (description, unit) keep the later texts.
TEST(SharedKeys, AliasesAndTwoKeysOfOneSettingLoadTheSameTarget) {
    // Builds a parameter line for a key, with the given description, unit u, mean 1, spread 0,
    // minimum 0, maximum 2 and distribution Fixed.
    const auto param = [](const char* key, const char* description) {
        return std::string(key) + "\t" + description + "\tu\t1\t0\t0\t2\tFixed\r\n";
    };
    // ini=qfe, ini=kSFfFerm and ini=kFermF, in any letter case, all load entry 34, and both
    // AngleToUpstreamPipe keys load entry 254. Whatever the key order, the description of the last
    // line is kept.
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

    // Either key alone sets dtChamber. When both appear, their values are compared as numbers, not
    // text, so "0.50" after "0.5", or the 23-character form of 0.25 after "0.25", is one value.
    const struct {
        const char* text;
        double dt;
    } dtCases[] = {{"ini=dtChamber\t0.25\r\nini=dtSpecialStructure\t 2.50000000000000E-0001\r\n", 0.25},
                   {"ini=dtSpecialStructure\t0.5\r\nini=dtChamber\t0.50\r\n", 0.5},
                   {"ini=dtSpecialStructure\t0.125\r\n", 0.125},
                   {"ini=dtChamber\t0.125\r\n", 0.125}};
    for (const auto& c : dtCases) {
        auto r = std::make_unique<ParSetRecordT>();
        readParameterText(c.text, *r, '.');
        EXPECT_EQ(r->dtChamber, c.dt) << c.text;
    }
}

// Two lines that load one target with different values (aliases of one key,
// a key repeated): the later line's values stand, as lines are loaded in file
// order, and the warning names both lines, their keys and their texts, so
// that an edit of one alias undone by the other is not undone in silence.
struct ConflictCase {
    // name labels the instance, text is the whole file, expectLoaded checks the record after the
    // read, and said is the expected warning after the "p.ini: " prefix.
    const char* name;
    std::string text;
    std::function<void(const ParSetRecordT&)> expectLoaded; // the later line's values
    const char* said;
};

class ConflictingLines : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(ConflictingLines, TheLaterLineStandsAndTheWarningNamesBothLines) {
    const auto& c = GetParam();
    const auto rec = factoryParameterSet();
    auto r = std::make_unique<ParSetRecordT>(*rec);
    std::vector<std::string> warnings;
    // The file name given to the reader is put in front of each warning, as the comparison below
    // expects.
    ASSERT_NO_THROW(warnings = readParameterText(c.text, *r, '.', "p.ini"));
    c.expectLoaded(*r);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], std::string("p.ini: ") + c.said);
}

namespace conflict {
// Only mean, maximum and distribution vary between cases; spread and minimum are always 0, so a
// conflict shows in field 3, 6 or 7.
std::string param(const char* key, const char* mean, const char* max = "2", const char* dist = "Fixed") {
    return std::string(key) + "\tdescription\tunit\t" + mean + "\t0\t0\t" + max + "\t" + dist + "\r\n";
}
} // namespace conflict

INSTANTIATE_TEST_SUITE_P(
    Lines, ConflictingLines,
    ::testing::Values(
        ConflictCase{"dtChamberAliases", "ini=dtChamber\t 5.00000000000000E+0000\r\nini=dtSpecialStructure\t 1.00000000000000E+0001\r\n",
                     [](const ParSetRecordT& r) { EXPECT_EQ(r.dtChamber, 10.0); },
                     "line 2, field 1: ini=dtSpecialStructure gives '1.00000000000000E+0001' where line 1 (ini=dtChamber) gave '5.00000000000000E+0000' for the same value; the later line's value stands"},
        ConflictCase{"kSFfFermAndQfe", conflict::param("ini=kSFfFerm", "1") + "ini=T\td\tu\t20\t0\t0\t30\tFixed\r\n" + conflict::param("ini=qfe", "2"),
                     [](const ParSetRecordT& r) { EXPECT_EQ(r.Entries[34].Mean, 2.0); },
                     "line 3, field 3: ini=qfe gives '2' where line 1 (ini=kSFfFerm) gave '1' for the same value; the later line's value stands"},
        ConflictCase{"kFermFMaximumAndDistribution", conflict::param("ini=qfe", "1") + conflict::param("ini=kFermF", "1", "3", "Normal"),
                     [](const ParSetRecordT& r) {
                         // When the maximum and the distribution both differ, one warning lists
                         // fields 6 and 7 with both pairs of values.
                         EXPECT_EQ(r.Entries[34].Max, 3.0);
                         EXPECT_EQ(r.Entries[34].Distribution.str(), "Normal");
                     },
                     "line 2, fields 6, 7: ini=kFermF gives '3', 'Normal' where line 1 (ini=qfe) gave '2', 'Fixed' for the same value; the later line's value stands"},
        ConflictCase{"ThirdTauZeroGrav", conflict::param("ini=tauZeroGrav", "1") + conflict::param("ini=tauZeroGrav", "2") + conflict::param("ini=TAUZEROGRAV", "3"),
                     [](const ParSetRecordT& r) {
                         EXPECT_EQ(r.Entries[46].Mean, 3.0);
                         EXPECT_EQ(r.Entries[52].Mean, 2.0);
                     },
                     "line 3, field 3: ini=TAUZEROGRAV gives '3' where line 1 (ini=tauZeroGrav) gave '1' for the same value; the later line's value stands"},
        ConflictCase{"RepeatedKey", conflict::param("ini=T", "20") + conflict::param("ini=t", "15"),
                     [](const ParSetRecordT& r) { EXPECT_EQ(r.Entries[71].Mean, 15.0); },
                     "line 2, field 3: ini=t gives '15' where line 1 (ini=T) gave '20' for the same value; the later line's value stands"},
        ConflictCase{"RepeatedInteger", "ini=IniHours\t5\r\nini=IniHours\t6\r\n",
                     [](const ParSetRecordT& r) { EXPECT_EQ(r.IniHours, 6); },
                     "line 2, field 1: ini=IniHours gives '6' where line 1 (ini=IniHours) gave '5' for the same value; the later line's value stands"},
        ConflictCase{"RepeatedText", "ini=DefaultPipeShape\tCIRC\r\nini=DefaultPipeShape\tRECT\r\n",
                     [](const ParSetRecordT& r) { EXPECT_EQ(r.DefaultPipeShape.str(), "RECT"); },
                     "line 2, field 1: ini=DefaultPipeShape gives 'RECT' where line 1 (ini=DefaultPipeShape) gave 'CIRC' for the same value; the later line's value stands"},
        ConflictCase{"DissociationThird", "ini=DissociationConsts:3\t1\t2\t3\r\nini=DissociationConsts:3\t1\t2\t4\r\n",
                     [](const ParSetRecordT& r) { EXPECT_EQ(r.DissociationConsts[2][3], 4.0); },
                     "line 2, field 3: ini=DissociationConsts:3 gives '4' where line 1 (ini=DissociationConsts:3) gave '3' for the same value; the later line's value stands"}),
    [](const auto& p) { return std::string(p.param.name); });

// Lines that agree, and lines that differ only in the texts that name a
// parameter, are no conflict: nothing is said.
TEST(ConflictingLines, AgreeingLinesAreNotWarnedOf) {
    auto r = std::make_unique<ParSetRecordT>();
    // "0" and "-0" compare equal as numbers, so they agree. The qfe and kFermF lines differ only
    // in description and unit, which name the parameter and raise no warning.
    EXPECT_TRUE(readParameterText("ini=dtChamber\t0.5\r\nini=dtSpecialStructure\t 5.00000000000000E-0001\r\n"
                                  "ini=qfe\tA\tu\t1\t0\t0\t2\tFixed\r\nini=kFermF\tB\tv\t1\t0\t0\t2\tFixed\r\n"
                                  "ini=T\td\tu\t0\t0\t0\t1\tFixed\r\nini=T\td\tu\t-0\t0\t0\t1\tFixed\r\n",
                                  *r, '.')
                    .empty());
    // The later line's description is kept even though no warning is given.
    EXPECT_EQ(r->Entries[34].Description.str(), "B");
}

// The case that was lost in silence: the user edits ini=dtChamber in an
// exported file; ini=dtSpecialStructure, later in the file, stands, and the
// warning says which two lines disagreed.
TEST(ConflictingLinesOfAnExport, AnEditOfOneAliasUndoneByTheOtherIsWarnedOf) {
    const auto rec = factoryParameterSet();
    std::string text = writeParameterText(*rec, '.');
    // The writer's own text for dtChamber, replaced so that only ini=dtChamber says 120.
    const std::string written = "ini=dtChamber\t" + formatSettingReal(rec->dtChamber);
    const std::size_t at = text.find(written);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, written.size(), "ini=dtChamber\t 1.20000000000000E+0002");
    auto r = std::make_unique<ParSetRecordT>(*rec);
    r->dtChamber = -1;
    const std::vector<std::string> warnings = readParameterText(text, *r, '.', "p.ini");
    // ini=dtSpecialStructure comes later and stands, so dtChamber gets the factory value as
    // carried at 15 digits by the 23-character form, not 120.
    EXPECT_EQ(digits15(r->dtChamber), digits15(rec->dtChamber)); // the 15 digits of the file
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("p.ini: line 353, field 1: ini=dtSpecialStructure gives '", 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find("where line 352 (ini=dtChamber) gave '1.20000000000000E+0002'"), std::string::npos)
        << warnings[0];
    // Both lines edited alike: taken without a word.
    const std::string other = "ini=dtSpecialStructure\t" + formatSettingReal(rec->dtChamber);
    // The later line now says "120", which agrees in value with " 1.20000000000000E+0002". There
    // is no warning, and dtChamber becomes 120.
    text.replace(text.find(other), other.size(), "ini=dtSpecialStructure\t120");
    EXPECT_TRUE(readParameterText(text, *r, '.', "p.ini").empty());
    EXPECT_EQ(r->dtChamber, 120.0);
}

// A value outside the range the dialogs accept for it (a file of an earlier
// writer may hold one) is loaded as it stands, and named in a warning with
// its line, its field and the range.
struct RangeCase {
    const char* line;
    std::function<double(const ParSetRecordT&)> loaded;
    double value;
    const char* said;
};

class ValueOutsideItsRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ValueOutsideItsRange, IsLoadedAndNamedInAWarning) {
    const auto& c = GetParam();
    const auto rec = factoryParameterSet();
    auto r = std::make_unique<ParSetRecordT>(*rec);
    std::vector<std::string> warnings;
    ASSERT_NO_THROW(warnings = readParameterText(std::string("ini=T\td\tu\t12\t0\t0\t30\tFixed\r\n") + c.line +
                                                     "\r\n",
                                                 *r, '.', "s.ini"))
        << c.line;
    EXPECT_EQ(c.loaded(*r), c.value) << c.line;
    EXPECT_EQ(r->Entries[71].Mean, 12.0);
    ASSERT_EQ(warnings.size(), 1u) << c.line;
    EXPECT_EQ(warnings[0], std::string("s.ini: line 2, ") + c.said);
}

// Velocities must lie above 0, so 0 itself is outside. Roughnesses must be 0 or more. The overflow
// elevation must lie from -10000 to 10000, so -10000.5 is outside. For ini=kFric the value,
// minimum and maximum are each checked and warned of under field 3, 5 or 6.
INSTANTIATE_TEST_SUITE_P(
    Lines, ValueOutsideItsRange,
    ::testing::Values(
        RangeCase{"ini=RestrictionGravitySewer\t-3.00000000000000E+0000", [](const ParSetRecordT& r) { return r.RestrictionGravitySewer; }, -3,
                  "field 1: '-3.00000000000000E+0000' (ini=RestrictionGravitySewer) lies outside the range the dialogs accept for the maximum water velocity of gravity sewers (above 0 m/s); it is loaded as it stands"},
        RangeCase{"ini=RestrictionForceMain\t 0.00000000000000E+0000", [](const ParSetRecordT& r) { return r.RestrictionForceMain; }, 0,
                  "field 1: '0.00000000000000E+0000' (ini=RestrictionForceMain) lies outside the range the dialogs accept for the maximum water velocity of force mains (above 0 m/s); it is loaded as it stands"},
        RangeCase{"ini=DefaultRoughness\t-0.001", [](const ParSetRecordT& r) { return r.DefaultRoughness; }, -0.001,
                  "field 1: '-0.001' (ini=DefaultRoughness) lies outside the range the dialogs accept for the default pipe roughness (0 m or more); it is loaded as it stands"},
        RangeCase{"ini=MaxRoughness\t-1", [](const ParSetRecordT& r) { return r.MaxRoughness; }, -1,
                  "field 1: '-1' (ini=MaxRoughness) lies outside the range the dialogs accept for the maximum allowable roughness (0 m or more); it is loaded as it stands"},
        RangeCase{"ini=DefaultOvFlwElevation\t1e300", [](const ParSetRecordT& r) { return r.DefaultOvFlwElevation; }, 1e300,
                  "field 1: '1e300' (ini=DefaultOvFlwElevation) lies outside the range the dialogs accept for the default overflow elevation (from -10000 m through 10000 m); it is loaded as it stands"},
        RangeCase{"ini=DefaultOvFlwElevation\t-10000.5", [](const ParSetRecordT& r) { return r.DefaultOvFlwElevation; }, -10000.5,
                  "field 1: '-10000.5' (ini=DefaultOvFlwElevation) lies outside the range the dialogs accept for the default overflow elevation (from -10000 m through 10000 m); it is loaded as it stands"},
        RangeCase{"ini=kFric\td\tm\t-0.001\t0\t0\t1\tFixed", [](const ParSetRecordT& r) { return r.Entries[161].Mean; }, -0.001,
                  "field 3: '-0.001' (ini=kFric) lies outside the range the dialogs accept for the equivalent sand roughness above the water line (0 m or more); it is loaded as it stands"},
        RangeCase{"ini=kFric\td\tm\t0.001\t0\t-1\t1\tFixed", [](const ParSetRecordT& r) { return r.Entries[161].Min; }, -1,
                  "field 5: '-1' (ini=kFric) lies outside the range the dialogs accept for the equivalent sand roughness above the water line (0 m or more); it is loaded as it stands"},
        RangeCase{"ini=kFric\td\tm\t0.001\t0\t0\t-2\tFixed", [](const ParSetRecordT& r) { return r.Entries[161].Max; }, -2,
                  "field 6: '-2' (ini=kFric) lies outside the range the dialogs accept for the equivalent sand roughness above the water line (0 m or more); it is loaded as it stands"}));

// The bounds themselves, and a spread below 0, are taken without a word.
TEST(ValueOutsideItsRange, BoundsAreTakenWithoutAWarning) {
    auto r = std::make_unique<ParSetRecordT>();
    // 1e-9 lies above 0, while 0 and -10000 are inclusive bounds. The spread of -1 in the kFric
    // line is not range-checked, though a minimum of -1 is.
    EXPECT_TRUE(readParameterText("ini=RestrictionGravitySewer\t1e-9\r\nini=DefaultRoughness\t0\r\n"
                                  "ini=DefaultOvFlwElevation\t-10000\r\nini=kFric\td\tm\t0\t-1\t0\t0\tFixed\r\n",
                                  *r, '.')
                    .empty());
    EXPECT_EQ(r->RestrictionGravitySewer, 1e-9);
    EXPECT_EQ(r->DefaultRoughness, 0.0);
    EXPECT_EQ(r->DefaultOvFlwElevation, -10000.0);
    EXPECT_EQ(r->Entries[161].StDev, -1.0);
}

// ---- What the export writes reads back ----

// Texts holding every kind of hostile byte, in every text field of the file:
// the export of any parameter set imports, each text comes back with its
// control characters (the end-of-file byte 0x1A, TAB, the line breaks, NUL
// and the rest of 0x00-0x1F, 0x7F) as blanks and every other byte as it was.
TEST_F(SeparatorGuard, HostileTextsInEveryFieldComeBack) {
    std::string everyByte;
    // everyByte holds the bytes 1 to 255. NUL enters through the three-argument string built
    // below.
    for (int b = 1; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
    const std::vector<std::string> hostile = {
        std::string("a\x1A" "b"),
        std::string("\x1A"),
        std::string("x\0y", 3),
        "\t\r\n\x01\x1F\x7F",
        " leading and trailing ",
        "ini=myHO2\tfake\tline",
        "1,5 and 2.5; \"quoted\" 'single' \\back",
        "\xEF\xBB\xBF" "not a byte-order mark",
        "\x80\x81\x8D\x8F\x90\x9D\xFF \xB0\xB3\xBD",
        everyByte.substr(0, 50),
        everyByte.substr(100, 50),
        std::string(250, '\x1A'),
        "",
    };
    // The rule the read-back must follow: each byte below 0x20, and 0x7F, becomes a blank, and
    // every other byte, 0x80 and above included, stays.
    const auto blanked = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = ' ';
        return out;
    };
    for (const auto& [writerSep, readerSep] : {std::pair{'.', '.'}, {',', ','}, {',', '.'}}) {
        for (std::size_t h = 0; h < hostile.size(); ++h) {
            SCOPED_TRACE("text " + std::to_string(h) + ", separators " + writerSep + readerSep);
            auto a = factoryParameterSet();
            // k starts at h and advances with each field filled. Neighbouring fields therefore get
            // different hostile texts, and each value of h shifts them by one.
            std::size_t k = h;
            for (auto& e : a->Entries) {
                e.Description.assign(hostile[k++ % hostile.size()]);
                e.Unit.assign(hostile[k++ % hostile.size()]);
                e.Distribution.assign(hostile[k++ % hostile.size()]);
            }
            // Only setting rows whose member is a ShortStr<10> or ShortStr<50> are text settings.
            // get_if gives null for the other kinds, so they are skipped.
            for (const auto& row : kSettingKeyRows) {
                if (const auto* t10 = std::get_if<corvane::base::ShortStr<10> ParSet::*>(&row.field))
                    ((*a).**t10).assign(hostile[k++ % hostile.size()]);
                if (const auto* t50 = std::get_if<corvane::base::ShortStr<50> ParSet::*>(&row.field))
                    ((*a).**t50).assign(hostile[k++ % hostile.size()]);
            }
            const std::string text = writeParameterText(*a, writerSep);
            auto b = std::make_unique<ParSetRecordT>();
            // Reading the export must not throw for any of these texts, including one that
            // imitates a key followed by fields.
            ASSERT_NO_THROW(readParameterText(text, *b, readerSep));
            for (const auto& row : kParameterKeyRows) {
                const auto& x = a->Entries[static_cast<std::size_t>(row.entry)];
                const auto& y = b->Entries[static_cast<std::size_t>(row.entry)];
                ASSERT_EQ(y.Description.str(), blanked(x.Description.view())) << row.key;
                ASSERT_EQ(y.Unit.str(), blanked(x.Unit.view())) << row.key;
                ASSERT_EQ(y.Distribution.str(), blanked(x.Distribution.view())) << row.key;
            }
            for (const auto& row : kSettingKeyRows) {
                if (const auto* t10 = std::get_if<corvane::base::ShortStr<10> ParSet::*>(&row.field)) {
                    ASSERT_EQ(((*b).**t10).str(), blanked(((*a).**t10).view())) << row.key;
                }
                if (const auto* t50 = std::get_if<corvane::base::ShortStr<50> ParSet::*>(&row.field)) {
                    ASSERT_EQ(((*b).**t50).str(), blanked(((*a).**t50).view())) << row.key;
                }
            }
            // The last line was read: nothing stopped the reader early.
            EXPECT_EQ(b->DopH, a->DopH);
            EXPECT_EQ(b->DoCH4, a->DoCH4);
        }
    }
}

// Numbers at the ends of the range of a double come back; one the file could
// not carry back (an infinity, a NaN) stops the export, naming its key.
TEST(ParameterTextWriter, NumbersReadBackOrTheExportIsRefused) {
    const double largest = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const auto a = factoryParameterSet();
    a->Entries[0].Mean = largest;
    a->Entries[0].StDev = -largest;
    a->Entries[0].Min = tiny;
    a->Entries[0].Max = -0.0;
    a->EqAlk = largest;
    a->YScaleGraphMin = -largest;
    a->DissociationConsts[2][3] = tiny;
    auto b = std::make_unique<ParSetRecordT>();
    ASSERT_NO_THROW(readParameterText(writeParameterText(*a, '.'), *b, '.'));
    // The largest double comes back as 1.79769313486231e308, a 15-digit value below the maximum,
    // so it reads without the overflow that refuses 1e400. The smallest subnormal comes back as
    // 4.94065645841247e-324.
    EXPECT_EQ(b->Entries[0].Mean, 1.79769313486231e308);
    EXPECT_EQ(b->Entries[0].StDev, -1.79769313486231e308);
    EXPECT_EQ(b->Entries[0].Min, 4.94065645841247e-324);
    // -0.0 compares equal to 0.0, so this check cannot see the sign of the zero.
    EXPECT_EQ(b->Entries[0].Max, 0.0);
    EXPECT_EQ(b->EqAlk, 1.79769313486231e308);
    EXPECT_EQ(b->YScaleGraphMin, -1.79769313486231e308);
    EXPECT_EQ(b->DissociationConsts[2][3], 4.94065645841247e-324);

    // Each spoil puts one infinity or NaN into a different kind of field. said is the text the
    // error must contain: the key, the field number with its name, and INF, -INF or NAN.
    const struct {
        std::function<void(ParSetRecordT&)> spoil;
        const char* said;
    } cases[] = {
        {[](ParSetRecordT& r) { r.Entries[5].Mean = std::numeric_limits<double>::infinity(); },
         "ini=YHwO2, field 3 (value) is INF"},
        {[](ParSetRecordT& r) { r.Entries[5].Max = -std::numeric_limits<double>::infinity(); },
         "ini=YHwO2, field 6 (maximum) is -INF"},
        {[](ParSetRecordT& r) { r.EqAlk = std::numeric_limits<double>::quiet_NaN(); }, "ini=EqAlk, field 1 (value) is NAN"},
        {[](ParSetRecordT& r) { r.DissociationConsts[1][0] = std::numeric_limits<double>::infinity(); },
         "ini=DissociationConsts:0, field 2 (value) is INF"},
    };
    for (const auto& c : cases) {
        auto r = factoryParameterSet();
        c.spoil(*r);
        // The writer must throw NonFiniteValueError; returning normally reaches FAIL.
        try {
            (void)writeParameterText(*r, '.');
            FAIL() << c.said;
        } catch (const NonFiniteValueError& e) {
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        }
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
    // Kept to 8 bits, 300 is 300 - 256 = 44. Kept to 16 bits, 70000 is 70000 - 65536 = 4464, and
    // -1 is 65535.
    EXPECT_EQ(r->UnitNoFlow, 44);
    EXPECT_EQ(r->IniHours, 4464);
    EXPECT_EQ(r->DiurnalSimShowTimeStep, 65535);
    EXPECT_EQ(r->BreakOutAfterResTime, 3000000000u);
    // Written as -2147483647 - 1 because 2147483648 does not fit an int, so negating that literal
    // would not give an int.
    EXPECT_EQ(r->MaxDistanceShowXY, -2147483647 - 1);
    // "$0C" is hexadecimal 12.
    EXPECT_EQ(r->AxisTitleFontSize, 12);
    EXPECT_TRUE(r->DoCH4);
    EXPECT_FALSE(r->DopH);
    EXPECT_TRUE(r->ForceFixedScales);
    // "kilometres!" is cut to its first 10 characters, the capacity of that text.
    EXPECT_EQ(r->UnitLengthUnit.str(), "kilometres");
    EXPECT_EQ(r->DefaultPipeShape.str(), "Egg, 1.5 m");
    // The ":6" line's first value goes to row 0, its second to row 1 and its third to row 2. The
    // fourth field, "extra", is ignored.
    EXPECT_EQ(r->DissociationConsts[0][6], 0.012);
    EXPECT_EQ(r->DissociationConsts[1][6], 0.0);
    EXPECT_EQ(r->EqAlk, 101325.0);
}

// ---- Lines that load nothing, and lines that load only their own target ----

TEST(LineRecognition, UnknownLinesLoadNothingAndAKnownLineOnlyItsOwnEntry) {
    // These lines match no key: a key with a leading or trailing blank, a comment, an empty line,
    // an out-of-range index, an unknown name, DissociationConsts:7 and an unknown setting. The
    // record must stay byte for byte the factory set, and so must it after reading an empty text.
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
    // The expected record is the factory set with only entry 290's three texts and four numbers
    // changed. The fields "x" and "y" leave no trace.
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
    // line is the bad line, placed fourth in the file. field is the field number the error must
    // name, kind is the conversion that refuses, and text is the refused field text.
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
    // Good parameter and setting lines come before the bad line, with a line that is not a key
    // among them, and a good line follows it.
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
    // Reading is all or nothing: after the error, none of the good lines before the bad one has
    // been applied.
    EXPECT_EQ(std::memcmp(r.get(), rec.get(), sizeof(ParSetRecordT)), 0) << c.line;
}

using K = ParameterTextError::Kind;
// A missing field reads as empty text and is refused as a real. A TAB inside the description
// shifts the fields, so field 3 holds "description". Integers with blanks around them are refused
// whole, and integers outside their target's range are refused.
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
        // A copy taken before the upgrade shows that only entry 66 changes, or that nothing
        // changes when there is no upgrade.
        const auto before = std::make_unique<ParSetRecordT>(*r);
        EXPECT_EQ(upgradeEntry66(*r), c.upgraded) << c.unit;
        if (c.upgraded) {
            // The upgrade sets mean 0.5, spread 0.1, a range of 0.1 to 0.7, a new description and
            // unit, and 3 decimals, and keeps the distribution.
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
