/*
 * Checks the text primitives of the parameter exchange format: the general number writer with its
 * regional separator, the fixed 23-character writer for real settings, the converters for real,
 * integer and boolean fields, and the splitting of raw bytes into lines and of lines into
 * TAB-separated fields. The number tests write each value and read it back through convertReal,
 * then compare it with the value rounded to 15 significant digits. The converter tests are driven
 * by tables. Each case gives the field text, whether it must be accepted and the value expected.
 * The line tests cover line ends, the end-of-file byte 0x1A, a byte-order mark, re-encoding of
 * single bytes to UTF-8, and key matching that ignores letter case.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "base/Numbers.h"
#include "parameters/exchange/ParameterTextFormat.h"

using namespace corvane::exchange;

namespace {

// ---- Written forms read back ----

// Every value comes back as the value rounded to 15 significant digits, through
// the general form under either separator and through the 23-character form.
TEST(ParameterNumbers, BothWrittenFormsReadBackUnderEitherSeparator) {
    // The values span fractions, a sum with a binary rounding error, values near both ends of the
    // double range, zero and negatives. 0.1 + 0.2 is 0.30000000000000004, whose 15-digit form is
    // 0.3, so it must come back as exactly 0.3.
    const double values[] = {0.5,     1200,     0.0001,  2e-5,        1.5e-7,   3e15,      -0.25,
                             0,       0.1 + 0.2, 1.0 / 3, 101325,      -7.25e-12, 6.02214076e23, 1e-300,
                             1.7e308, 0.083333333333333329};
    // Reading under ',' as well as '.' shows that a field written with '.' is accepted whatever
    // the regional separator is.
    for (const char sep : {'.', ','}) {
        for (const double x : values) {
            // The expected value is the 15-significant-digit rounding read back with std::stod.
            // For example, 1.0 / 3 must come back as 0.333333333333333, not as the original
            // double.
            const double rounded = std::stod(corvane::base::formatG(x, 15, 0, '.'));
            double back = 0;
            const std::string general = formatParameterNumber(x, sep);
            ASSERT_TRUE(convertReal(general, sep, back)) << general;
            EXPECT_EQ(back, rounded) << general;
            // The 23-character setting form must read back under either separator and must never
            // contain a comma.
            const std::string fixed = formatSettingReal(x);
            ASSERT_TRUE(convertReal(fixed, sep, back)) << fixed;
            EXPECT_EQ(back, rounded) << fixed;
            EXPECT_EQ(fixed.find(','), std::string::npos) << fixed;
        }
    }
}

TEST(ParameterNumbers, GeneralFormUsesTheRegionalSeparator) {
    // The regional separator takes the place of '.', the exponent has an uppercase E and no
    // leading zeros (1.5e-7 becomes 1,5E-7), and a whole number has no fraction part.
    EXPECT_EQ(formatParameterNumber(0.5, ','), "0,5");
    EXPECT_EQ(formatParameterNumber(1.5e-7, ','), "1,5E-7");
    EXPECT_EQ(formatParameterNumber(1200, ','), "1200");
    // The setting form is a sign, one digit, '.', 14 digits, 'E', an exponent sign and four
    // exponent digits: 1+1+1+14+1+1+4 = 23 characters. A positive value has a blank where '-'
    // would stand, as in " 1.01325000000000E+0005" below.
    EXPECT_EQ(formatSettingReal(-0.25), "-2.50000000000000E-0001");
}

// ---- Conversions ----

struct RealCase {
    // The field text as it stands in a line. sep is the regional separator given to convertReal,
    // ok says whether the text must be accepted, and value is the result expected when it is.
    const char* field;
    char sep;
    bool ok;
    double value;
};

class RealConversion : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealConversion, AcceptsNumbersOnly) {
    const auto& c = GetParam();
    // -999 is a marker: a refused field must leave it untouched.
    double v = -999;
    EXPECT_EQ(convertReal(c.field, c.sep, v), c.ok) << "'" << c.field << "' sep " << c.sep;
    if (c.ok) {
        EXPECT_EQ(v, c.value) << c.field;
    } else {
        EXPECT_EQ(v, -999) << "a refused field must not change the target";
    }
}

// Accepted: leading and trailing blanks, a sign, a leading '.', an exponent, and one decimal mark
// that is '.', ',' or the regional separator. Refused: empty or blank-only text, two decimal
// marks, infinities and NaN in any letter case, an exponent that overflows (1e400), trailing
// letters, an inner blank and a leading TAB.
INSTANTIATE_TEST_SUITE_P(
    Fields, RealConversion,
    ::testing::Values(
        RealCase{" 1.01325000000000E+0005", '.', true, 101325}, RealCase{" 1.01325000000000E+0005", ',', true, 101325},
        RealCase{"2E-5", '.', true, 2e-5}, RealCase{"0,5", '.', true, 0.5}, RealCase{"0.5", ',', true, 0.5},
        // "." is a decimal separator whatever the regional one is.
        RealCase{"0.5", ';', true, 0.5}, RealCase{"0;5", ';', true, 0.5}, RealCase{"-1.5e3", '.', true, -1500},
        RealCase{"+3", '.', true, 3}, RealCase{".5", '.', true, 0.5}, RealCase{"  7  ", '.', true, 7},
        RealCase{"", '.', false, 0}, RealCase{"   ", '.', false, 0}, RealCase{"1,000.5", '.', false, 0},
        RealCase{"1.000,5", ',', false, 0}, RealCase{"INF", '.', false, 0}, RealCase{"-INF", '.', false, 0},
        RealCase{"NAN", '.', false, 0}, RealCase{"                   +Inf", '.', false, 0},
        RealCase{"1e400", '.', false, 0}, RealCase{"1.5x", '.', false, 0}, RealCase{"1e", '.', false, 0},
        RealCase{"1 5", '.', false, 0}, RealCase{"\t1", '.', false, 0}, RealCase{"abc", '.', false, 0}));

struct IntegerCase {
    const char* field;
    // lo and hi form the inclusive range the result must lie in. They are 64-bit so that both the
    // signed and the unsigned 32-bit ranges fit.
    std::int64_t lo, hi;
    bool ok;
    std::int64_t value;
};

class IntegerConversion : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerConversion, AcceptsWholeNumbersInRange) {
    const auto& c = GetParam();
    // Only accepted cases check the result; what a refused field does to v is not tested here.
    std::int64_t v = -999;
    EXPECT_EQ(convertInteger(c.field, c.lo, c.hi, v), c.ok) << "'" << c.field << "'";
    if (c.ok) {
        EXPECT_EQ(v, c.value) << c.field;
    }
}

constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// Accepted: decimals with leading blanks and a sign, hexadecimals with a '$' or '0x' prefix
// ("-$10" is -16), and values exactly at either bound. Refused: one past a bound (2147483648 when
// signed, 4294967296 and -1 when unsigned), a 20-digit value, a trailing blank, a fraction, an
// exponent, and a prefix with no digits.
INSTANTIATE_TEST_SUITE_P(
    Fields, IntegerConversion,
    ::testing::Values(IntegerCase{"42", kI32Min, kI32Max, true, 42}, IntegerCase{"  -7", kI32Min, kI32Max, true, -7},
                      IntegerCase{"+7", kI32Min, kI32Max, true, 7}, IntegerCase{"$1F", kI32Min, kI32Max, true, 31},
                      IntegerCase{"0x1f", kI32Min, kI32Max, true, 31}, IntegerCase{"-$10", kI32Min, kI32Max, true, -16},
                      IntegerCase{"2147483647", kI32Min, kI32Max, true, kI32Max},
                      IntegerCase{"-2147483648", kI32Min, kI32Max, true, kI32Min},
                      IntegerCase{"2147483648", kI32Min, kI32Max, false, 0},
                      IntegerCase{"3000000000", 0, kU32Max, true, 3000000000LL},
                      IntegerCase{"4294967295", 0, kU32Max, true, kU32Max},
                      IntegerCase{"4294967296", 0, kU32Max, false, 0}, IntegerCase{"-1", 0, kU32Max, false, 0},
                      IntegerCase{"99999999999999999999", kI32Min, kI32Max, false, 0},
                      IntegerCase{"12 ", kI32Min, kI32Max, false, 0}, IntegerCase{"1.5", kI32Min, kI32Max, false, 0},
                      IntegerCase{"", kI32Min, kI32Max, false, 0}, IntegerCase{"$", kI32Min, kI32Max, false, 0},
                      IntegerCase{"0x", kI32Min, kI32Max, false, 0}, IntegerCase{"1e3", kI32Min, kI32Max, false, 0}));

// TRUE and FALSE match in any letter case. A number is accepted and is true unless it is zero, so
// "0.0" is false while "2,5" and "-1" are true. Other words, single letters, empty text and a
// leading blank are refused.
TEST(BooleanConversion, NumbersAndWords) {
    const struct {
        const char* field;
        bool ok, value;
    } cases[] = {{"TRUE", true, true},  {"FALSE", true, false}, {"true", true, true}, {"False", true, false},
                 {"1", true, true},     {"0", true, false},     {"0.0", true, false}, {"2,5", true, true},
                 {"-1", true, true},    {"yes", false, false},  {"", false, false},   {"T", false, false},
                 {" TRUE", false, false}};
    for (const auto& c : cases) {
        // v starts as the opposite of the expected value, so a conversion that never writes it
        // fails the check.
        bool v = !c.value;
        EXPECT_EQ(convertBoolean(c.field, '.', v), c.ok) << "'" << c.field << "'";
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.field;
        }
    }
}

// ---- Lines and fields ----

TEST(ParameterLines, LineEndsEndOfFileByteAndEncoding) {
    // Each case pairs raw file bytes with the lines splitParameterLines must return.
    const struct {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},            // the last line needs no line end
        {"a\r\n\r\nb", {"a", "", "b"}},  // an empty line stays a line
        {"a\rx\r\nb", {"ax", "b"}},      // a CR that no LF follows is dropped
        {"ini=kSFfFerm\tRate\r\tu\t30\r\n", {"ini=kSFfFerm\tRate\tu\t30"}}, // inside a line too
        {"ini=a\t1\rini=b\t2\r", {"ini=a\t1", "ini=b\t2"}}, // a file without LF: CR ends the lines
        {"a\nb\r", {"a", "b"}},          // a last line of text and CR counts
        {"a\n\r", {"a"}},                // a last line of CR alone does not
        {"a\r\nb\x1A\r\nc\r\n", {"a", "b"}}, // 0x1A ends the file
        {"\xEF\xBB\xBFini=x\r\n", {"ini=x"}}, // a byte-order mark is not part of the first key
        {"d\xB0g\r\n", {"d\xC2\xB0g"}},       // Windows-1252 bytes come back as UTF-8
        {"d\xC2\xB0g\r\n", {"d\xC2\xB0g"}},   // UTF-8 stays
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitParameterLines(c.bytes), c.lines) << c.bytes;
}

TEST(ParameterLines, FieldsAtTabsAtMostNine) {
    const struct {
        const char* line;
        std::vector<std::string> fields; // the rest must be empty
    } cases[] = {
        {"ini=a", {"ini=a"}},
        {"ini=a\tx", {"ini=a", "x"}},
        {"ini=a\t\tx\t", {"ini=a", "", "x", ""}},
        {"0\t1\t2\t3\t4\t5\t6\t7\t8", {"0", "1", "2", "3", "4", "5", "6", "7", "8"}},
        {"0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10", {"0", "1", "2", "3", "4", "5", "6", "7", "8"}},
        {"0\t1\t2\t3\t4\t5\t6\t7\t8\t", {"0", "1", "2", "3", "4", "5", "6", "7", "8"}},
    };
    for (const auto& c : cases) {
        const LineFields f = splitFields(c.line);
        // The loop runs over every one of the kMaxFields slots, so any slot beyond the expected
        // list must come back empty. With more TABs, the text after the ninth field is dropped,
        // not appended to it.
        for (std::size_t i = 0; i < kMaxFields; ++i)
            EXPECT_EQ(std::string(f[i]), i < c.fields.size() ? c.fields[i] : std::string()) << c.line << " field " << i;
    }
}

// Matching lowercases ASCII letters only and keeps leading and trailing blanks. So " ini=myHO2"
// and "ini=myHO2 " differ from "ini=myHO2", and the two bytes of a non-ASCII UTF-8 letter pass
// through unchanged.
TEST(ParameterLines, KeysCompareWithoutLetterCaseButWithBlanks) {
    EXPECT_EQ(keyForMatching("INI=myHO2"), keyForMatching("ini=myho2"));
    EXPECT_NE(keyForMatching(" ini=myHO2"), keyForMatching("ini=myHO2"));
    EXPECT_NE(keyForMatching("ini=myHO2 "), keyForMatching("ini=myHO2"));
    EXPECT_EQ(keyForMatching("INI=AHEIGHT[3]"), "ini=aheight[3]");
    EXPECT_EQ(keyForMatching("\xC3\x84"), "\xC3\x84"); // only ASCII letters change
}

} // namespace
