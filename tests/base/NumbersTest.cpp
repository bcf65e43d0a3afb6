#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/DateTime.h"
#include "base/Numbers.h"

using namespace corvane::base;

TEST(Rounding, HalfToEven) {
    const struct {
        double x, whole;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {-3.5, -4}};
    for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c.x), c.whole) << c.x;
    EXPECT_DOUBLE_EQ(roundTo(1.25, 1), 1.2);
    EXPECT_DOUBLE_EQ(roundTo(1.35, 1), 1.4);
    EXPECT_DOUBLE_EQ(roundTo(1234.0, -2), 1200.0);
}

struct FormatCase {
    double x;
    const char* text;
};

class GeneralForm : public ::testing::TestWithParam<FormatCase> {};
TEST_P(GeneralForm, Writes) { EXPECT_EQ(formatGeneral(GetParam().x, '.'), GetParam().text); }
INSTANTIATE_TEST_SUITE_P(Base, GeneralForm,
                         ::testing::Values(FormatCase{0.5, "0.5"}, FormatCase{1200, "1200"},
                                           FormatCase{0.0001, "0.0001"}, FormatCase{2e-5, "2E-5"},
                                           FormatCase{1.5e-7, "1.5E-7"}, FormatCase{3e15, "3E15"},
                                           FormatCase{-0.25, "-0.25"}, FormatCase{0, "0"},
                                           FormatCase{0.1 + 0.2, "0.3"}, FormatCase{123456789012345678.0, "1.23456789012346E17"},
                                           FormatCase{std::numeric_limits<double>::infinity(), "INF"},
                                           FormatCase{-std::numeric_limits<double>::infinity(), "-INF"},
                                           FormatCase{std::nan(""), "NAN"}));

class Real23Form : public ::testing::TestWithParam<FormatCase> {};
TEST_P(Real23Form, Writes) {
    const std::string s = formatReal23(GetParam().x);
    EXPECT_EQ(s, GetParam().text);
    EXPECT_EQ(s.size(), 23u);
}
INSTANTIATE_TEST_SUITE_P(Base, Real23Form,
                         ::testing::Values(FormatCase{1, " 1.00000000000000E+0000"},
                                           FormatCase{0, " 0.00000000000000E+0000"},
                                           FormatCase{101325, " 1.01325000000000E+0005"},
                                           FormatCase{-0.25, "-2.50000000000000E-0001"},
                                           FormatCase{1.5, " 1.50000000000000E+0000"},
                                           FormatCase{1e-300, " 1.00000000000000E-0300"},
                                           FormatCase{9.999999999999999, " 1.00000000000000E+0001"},
                                           FormatCase{std::numeric_limits<double>::infinity(), "                   +Inf"},
                                           FormatCase{std::nan(""), "                    Nan"},
                                           // Exact halves at the 16th digit go away from zero.
                                           FormatCase{1234567890123455.0, " 1.23456789012346E+0015"},
                                           FormatCase{-1234567890123445.0, "-1.23456789012345E+0015"},
                                           FormatCase{-0.0, " 0.00000000000000E+0000"},
                                           FormatCase{1.7976931348623157e308, " 1.79769313486232E+0308"},
                                           FormatCase{5e-324, " 4.94065645841247E-0324"}));

TEST(Real23Form, AgreesWithTheCLibraryOnRandomValues) {
    // glibc's printf writes the exact binary value's digits: an outside truth
    // wherever the value is no exact half at the 16th digit.
    std::uint64_t state = 987654321;
    for (int i = 0; i < 50000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        double x = 0;
        if (i % 2 == 0) {
            // Any bit pattern of a finite double.
            const std::uint64_t bits = state ^ (state >> 29);
            std::memcpy(&x, &bits, sizeof x);
            if (!std::isfinite(x)) continue;
        } else {
            // Short decimals such as the amounts of a dosing plan.
            x = static_cast<double>(static_cast<std::int64_t>(state >> 40) % 2000000 - 1000000) /
                std::pow(10.0, static_cast<int>((state >> 20) % 9));
        }
        char buf[80];
        std::snprintf(buf, sizeof buf, "%.40E", x);
        const std::string exact = buf;
        const std::size_t e = exact.find('E');
        if (exact[e - 26] == '5' && exact.find_first_not_of('0', e - 25) == e) continue; // an exact half
        std::snprintf(buf, sizeof buf, "%.14E", x);
        std::string expected = buf;
        const std::size_t ee = expected.find('E');
        std::string exponent = expected.substr(ee + 2);
        exponent.insert(0, 4 - exponent.size(), '0');
        expected = expected.substr(0, ee + 2) + exponent;
        if (expected[0] != '-') expected.insert(0, 1, ' ');
        if (x == 0) expected = " 0.00000000000000E+0000";
        ASSERT_EQ(formatReal23(x), expected) << exact;
    }
}

TEST(FixedForm, DecimalsSeparatorAndHalfAwayFromZero) {
    EXPECT_EQ(formatFixed(2.5, 0, '.'), "3");
    EXPECT_EQ(formatFixed(-2.5, 0, '.'), "-3");
    EXPECT_EQ(formatFixed(0.125, 2, ','), "0,13");
    EXPECT_EQ(formatFixed(-0.001, 2, '.'), "0.00");
    EXPECT_EQ(formatFixed(12.0, 3, '.'), "12.000");
    EXPECT_EQ(formatFixed(0.06, 1, '.'), "0.1");
    EXPECT_EQ(formatF(123456.0, 4, 2, '.'), "1.235E05");
    EXPECT_EQ(formatF(1.23456, 3, 4, '.'), "1.2300");
}

// The dialogs' forms: fixed with a cap on significant digits, exponent with
// four digits, halves to even on the value's exact decimal digits.
struct DialogFormCase {
    const char* form; // "F" or "E"
    double x;
    int precision;
    int digits; // decimals (F) or exponent digits (E)
    char sep;
    const char* text;
};

class DialogForm : public ::testing::TestWithParam<DialogFormCase> {};
TEST_P(DialogForm, Writes) {
    const auto& c = GetParam();
    const std::string s = c.form[0] == 'F' ? formatF(c.x, c.precision, c.digits, c.sep, Halves::ToEven)
                                           : formatE(c.x, c.precision, c.digits, c.sep, Halves::ToEven);
    EXPECT_EQ(s, c.text) << c.form << " " << c.x;
}
INSTANTIATE_TEST_SUITE_P(
    Base, DialogForm,
    ::testing::Values(
        // Exact halves go to the even digit; everything else to the nearest.
        DialogFormCase{"F", 0.125, 10, 2, '.', "0.12"}, DialogFormCase{"F", 0.375, 10, 2, '.', "0.38"},
        DialogFormCase{"F", 2.5, 10, 0, '.', "2"}, DialogFormCase{"F", 3.5, 10, 0, '.', "4"},
        DialogFormCase{"F", 0.5, 10, 0, '.', "0"}, DialogFormCase{"F", -0.5, 10, 0, '.', "0"},
        DialogFormCase{"F", -2.5, 10, 0, '.', "-2"}, DialogFormCase{"F", 0.15, 10, 1, '.', "0.1"}, // 0.1499999...
        DialogFormCase{"F", 0.35, 10, 1, '.', "0.3"},                                          // 0.3499999...
        DialogFormCase{"F", 1.0005, 10, 3, '.', "1.000"},                                      // 1.000499999...
        // Below half the last shown decimal is 0, above it the decimal.
        DialogFormCase{"F", 0.0004, 10, 3, '.', "0.000"}, DialogFormCase{"F", 0.0006, 10, 3, '.', "0.001"},
        DialogFormCase{"F", -0.0004, 10, 3, '.', "0.000"},
        // At most p significant digits, the locale's separator.
        DialogFormCase{"F", 1234.56789, 10, 3, ',', "1234,568"},
        DialogFormCase{"F", 123456.123456789, 10, 6, '.', "123456.123500"},
        DialogFormCase{"F", 46.0, 12, 1, '.', "46.0"}, DialogFormCase{"F", 12345678901.0, 10, 2, '.', "1.23456789E10"},
        // Exponent form: four significant digits, sign and two exponent digits at least.
        DialogFormCase{"E", 0.28, 4, 2, '.', "2.800E-01"}, DialogFormCase{"E", 0.00020957, 4, 2, '.', "2.096E-04"},
        DialogFormCase{"E", 28.378, 4, 2, ',', "2,838E+01"}, DialogFormCase{"E", 6500, 4, 2, '.', "6.500E+03"},
        DialogFormCase{"E", 0, 4, 2, '.', "0.000E+00"}, DialogFormCase{"E", -1.5e-123, 4, 2, '.', "-1.500E-123"},
        DialogFormCase{"E", 9.99951, 4, 2, '.', "1.000E+01"}, DialogFormCase{"E", 1.0625, 4, 2, '.', "1.062E+00"},
        DialogFormCase{"E", 1.1875, 4, 2, '.', "1.188E+00"},
        DialogFormCase{"E", std::numeric_limits<double>::infinity(), 4, 2, '.', "INF"}));

TEST(DialogForm, AgreesWithTheCLibraryOnRandomValues) {
    // glibc's printf rounds the exact binary value half to even: an outside truth.
    std::uint64_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const int decimals = static_cast<int>((state >> 33) % 6);
        // Values with a few decimals more than shown, so that halves occur too.
        const double x = static_cast<double>(static_cast<std::int64_t>(state >> 40) % 2000000 - 1000000) /
                         std::pow(10.0, decimals + static_cast<int>((state >> 20) % 3));
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
        std::string expected = buf;
        if (expected.find_first_not_of("-0.") == std::string::npos && expected[0] == '-') expected.erase(0, 1);
        ASSERT_EQ(formatF(x, 10, decimals, '.', Halves::ToEven), expected) << x << " " << decimals;
        std::snprintf(buf, sizeof buf, "%.3E", x);
        std::string e = buf;
        if (x == 0) e = "0.000E+00";
        ASSERT_EQ(formatE(x, 4, 2, '.', Halves::ToEven), e) << x;
    }
}

TEST(GeneralForm, LocaleSeparator) { EXPECT_EQ(formatGeneral(-1.5, ','), "-1,5"); }

namespace {

// The C library's locale for every category set to the first of some
// locales whose decimal separator is a comma, as the desktop program runs
// under a user's locale (its toolkit sets the environment's); the locale set
// before is set again at the end. Empty name: no such locale is installed
// (scripts/deps generates de_DE.UTF-8).
class CommaLocale {
public:
    CommaLocale() : m_before(std::setlocale(LC_ALL, nullptr)) {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "es_ES.UTF-8",
                                 "it_IT.UTF-8", "pt_BR.UTF-8", "ru_RU.UTF-8", "de_DE", "fr_FR"}) {
            if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                m_name = name;
                return;
            }
        }
        std::setlocale(LC_ALL, m_before.c_str());
    }
    ~CommaLocale() { std::setlocale(LC_ALL, m_before.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    const std::string& name() const { return m_name; }

private:
    std::string m_before;
    std::string m_name;
};

struct ReadCase {
    std::string cell;
    char sep;
    NumberRead read;
    double value;
};

void expectRead(const ReadCase& c) {
    double v = -99;
    EXPECT_EQ(readNumber(c.cell, c.sep, v), c.read) << c.cell;
    double w = -99;
    EXPECT_EQ(parseNumber(c.cell, c.sep, w), c.read == NumberRead::Number) << c.cell;
    if (c.read == NumberRead::Number) {
        EXPECT_EQ(v, c.value) << c.cell;
        EXPECT_EQ(w, c.value) << c.cell;
        EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.cell;
    } else {
        EXPECT_EQ(v, -99) << c.cell; // a refused cell leaves the target alone
        EXPECT_EQ(w, -99) << c.cell;
    }
}

std::vector<ReadCase> wholeCellCases() {
    const auto no = NumberRead::NotANumber;
    const auto yes = NumberRead::Number;
    return {
        {"0.25", '.', yes, 0.25}, {"  -1.5", '.', yes, -1.5}, {"+2", '.', yes, 2},   {"1e3", '.', yes, 1000},
        {"1E-2", '.', yes, 0.01}, {".5", '.', yes, 0.5},      {"5.", '.', yes, 5},   {"0,25", ',', yes, 0.25},
        {"1.5 ", '.', no, 0},     {"1.5.0", '.', no, 0},      {"", '.', no, 0},      {"abc", '.', no, 0},
        {"1e", '.', no, 0},       {"0,25", '.', no, 0},       {"-", '.', no, 0},     {"1e400", '.', NumberRead::OutOfRange, 0},
        {"1,5", ',', yes, 1.5},   {"-0,001e3", ',', yes, -1}, {"1.5", ',', no, 0},   {"12345.678", '.', yes, 12345.678},
    };
}

// No reader may take a number a double cannot hold as an infinity, nor read a
// word for an infinity or a NaN; a number too small for a double is a number:
// 0 of its sign, as the C library reads it, and a subnormal where it rounds
// to one.
std::vector<ReadCase> beyondRangeCases() {
    const std::string huge = "1" + std::string(400, '0');
    const std::string tiny = "0." + std::string(400, '0') + "1";
    const auto out = NumberRead::OutOfRange;
    const auto yes = NumberRead::Number;
    return {
        {"1e999", '.', out, 0},
        {"-1E999", '.', out, 0},
        {"1e309", '.', out, 0},
        {"1,8e308", ',', out, 0},
        {huge, '.', out, 0},
        {"-" + huge + ".5", '.', out, 0},
        {"2.5e400", '.', out, 0},
        {"-2,5e400", ',', out, 0},
        {"18.5e307", '.', out, 0},
        {"0.0018e311", '.', out, 0},
        {"1.7976931348623159e308", '.', out, 0},
        {"1e+0000000000000000000000000400", '.', out, 0},
        {"1.5e99999999999999999999", '.', out, 0},
        {tiny + "e800", '.', out, 0},
        {"1.7976931348623157e308", '.', yes, 1.7976931348623157e308},
        {"-1e308", '.', yes, -1e308},
        {"12.5e307", '.', yes, 1.25e308},
        {"0.0012e311", '.', yes, 1.2e308},
        {huge + "e-100", '.', yes, 1e300},
        {"1e-400", '.', yes, 0},
        {"1.5e-400", '.', yes, 0},
        {"-1.5e-400", '.', yes, -0.0},
        {"1,5e-400", ',', yes, 0},
        {"123456789e-340", '.', yes, 0},
        {tiny, '.', yes, 0},
        {"-" + tiny + "e-5", '.', yes, -0.0},
        {"1.5e-99999999999999999999", '.', yes, 0},
        {"2.4703282292062327e-324", '.', yes, 0},
        {"2.4703282292062328e-324", '.', yes, 4.9406564584124654e-324},
        {"4.9406564584124654e-324", '.', yes, 4.9406564584124654e-324},
        {"1e-310", '.', yes, 1e-310},
        {"inf", '.', NumberRead::NotANumber, 0},
        {"-INF", '.', NumberRead::NotANumber, 0},
        {"nan", '.', NumberRead::NotANumber, 0},
        {"Infinity", '.', NumberRead::NotANumber, 0},
        {"0x1p3", '.', NumberRead::NotANumber, 0},
    };
}

} // namespace

TEST(ParseNumber, StrictWholeCell) {
    for (const ReadCase& c : wholeCellCases()) expectRead(c);
}

TEST(ParseNumber, BeyondTheRangeOfADoubleIsRefusedAndToldApart) {
    for (const ReadCase& c : beyondRangeCases()) expectRead(c);
}

// Under a locale whose decimal separator is a comma every cell reads as in the
// C locale: a number beyond a double's range is refused, not read as the
// digits before its point, and one too small for a double is 0.
TEST(ParseNumber, EveryCellReadsUnderALocaleWithADecimalCommaAsInTheCLocale) {
    const CommaLocale locale;
    if (locale.name().empty()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    for (const ReadCase& c : wholeCellCases()) expectRead(c);
    for (const ReadCase& c : beyondRangeCases()) expectRead(c);
}

// A value typed in a decimal sub-unit is the base unit's number of the same
// decimal: the level 1070 cm is the level 10.70 m (where 1070 x 0.01 is one
// unit in the last place above it), also for decimals that are no double
// (1000.2 cm, where dividing the double by 100 misses as well); other units
// multiply.
TEST(ScaleByUnit, ADecimalSubUnitGivesTheNumberOfTheSameDecimal) {
    const struct {
        const char* typed;
        double factor;
        const char* inBaseUnit; // the same decimal, or the product
    } cases[] = {
        {"1070", 0.01, "10.70"},       {"10040", 0.001, "10.04"},   {"1000.2", 0.01, "10.002"},
        {"10000.2", 0.001, "10.0002"}, {"-1070", 0.01, "-10.70"},   {"0.4", 0.01, "0.004"},
        {"1.5", 0.001, "0.0015"},      {"2.5e3", 0.01, "25"},       {"1e-300", 0.000001, "1e-306"},
        {"0", 0.01, "0"},              {"5", 0.1, "0.5"},           {"7", 1.0, "7"},
    };
    for (const auto& c : cases) {
        double typed = 0, expected = 0;
        ASSERT_TRUE(parseNumber(c.typed, '.', typed));
        ASSERT_TRUE(parseNumber(c.inBaseUnit, '.', expected));
        EXPECT_EQ(scaleByUnit(typed, c.factor), expected) << c.typed << " x " << c.factor;
    }
    // Every level of cm precision from 10 m to 1000 m, and of mm precision from 10 m to 100 m.
    for (int cm = 1000; cm <= 100000; ++cm) {
        double metres = 0;
        const std::string text = std::to_string(cm / 100) + "." + std::to_string(100 + cm % 100).substr(1);
        ASSERT_TRUE(parseNumber(text, '.', metres));
        ASSERT_EQ(scaleByUnit(cm, 0.01), metres) << cm << " cm";
        ASSERT_EQ(scaleByUnit(cm * 10.0, 0.001), metres) << cm * 10 << " mm";
    }
    for (int mm = 10000; mm <= 100000; ++mm) {
        double metres = 0;
        const std::string text = std::to_string(mm / 1000) + "." + std::to_string(1000 + mm % 1000).substr(1);
        ASSERT_TRUE(parseNumber(text, '.', metres));
        ASSERT_EQ(scaleByUnit(mm, 0.001), metres) << mm << " mm";
    }
    // Inches, feet and non-finite values multiply; a subnormal result is the product's.
    EXPECT_EQ(scaleByUnit(48, 0.0254001), 48 * 0.0254001);
    EXPECT_EQ(scaleByUnit(33, 0.3048), 33 * 0.3048);
    EXPECT_EQ(scaleByUnit(4.9406564584124654e-324 * 1000, 0.001), 4.9406564584124654e-324 * 1000 * 0.001);
}

// The decimal typed is what a sub-unit moves, with any number of digits: a
// cell of 16 or more significant digits is not first rounded to the double
// nearest to it, whose shortest decimal may be another one (1089.9999999999999
// reads as the double whose shortest text is "1090"). A text that is not the
// number given counts as that number's shortest decimal.
TEST(ScaleByUnit, TheTypedDecimalOfAnyLengthIsMoved) {
    const struct {
        const char* typed;
        double factor;
        const char* inBaseUnit;
    } cases[] = {
        {"1089.9999999999999", 0.01, "10.899999999999999"},
        {"10899.999999999999", 0.001, "10.899999999999999"},
        {"1.0899999999999999e3", 0.01, "10.899999999999999"},
        {"1378.9999999999998", 0.01, "13.789999999999998"},
        {"13699.999999999998", 0.001, "13.699999999999998"},
        {"-137.899999999999999999", 0.1, "-13.7899999999999999999"},
        {"  00012345.678901234567891E-2", 0.000001, "0.00012345678901234567891"},
        {"1070", 0.01, "10.70"},
    };
    for (const auto& c : cases) {
        double typed = 0, expected = 0;
        ASSERT_TRUE(parseNumber(c.typed, '.', typed)) << c.typed;
        ASSERT_TRUE(parseNumber(c.inBaseUnit, '.', expected)) << c.inBaseUnit;
        EXPECT_EQ(scaleByUnit(c.typed, typed, c.factor), expected) << c.typed << " x " << c.factor;
    }
    EXPECT_EQ(scaleByUnit("not the number", 1070, 0.01), 10.7);
    EXPECT_EQ(scaleByUnit("1071", 1070, 0.01), 10.7);
    EXPECT_EQ(scaleByUnit("33", 33, 0.3048), 33 * 0.3048);
}

struct UnitTextCase {
    double value;
    double factor;
    const char* text; // with "," as the separator; nullptr: any text that reads back
};

class InUnit : public ::testing::TestWithParam<UnitTextCase> {};

// The text a writer gives a value in a unit reads back as the value: the
// general form where it does (13.79 m in cm is "1379", not the quotient
// 1378.9999999999998), else the value's shortest decimal moved.
TEST_P(InUnit, ReadsBackAsTheValue) {
    const UnitTextCase& c = GetParam();
    const std::string text = formatInUnit(c.value, c.factor, ',');
    if (c.text) {
        EXPECT_EQ(text, c.text);
    }
    if (!std::isfinite(c.value / c.factor)) return;
    std::string cell = text;
    for (char& ch : cell)
        if (ch == ',') ch = '.';
    double x = 0;
    ASSERT_TRUE(parseNumber(cell, '.', x)) << text;
    if (c.factor != 0.3048) {
        EXPECT_EQ(scaleByUnit(cell, x, c.factor), c.value) << text;
    } else {
        // Feet multiply: the product is the value, or the text the quotient.
        EXPECT_TRUE(x * c.factor == c.value || x == c.value / c.factor) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, InUnit,
    ::testing::Values(UnitTextCase{13.79, 0.01, "1379"}, UnitTextCase{13.79, 0.001, "13790"},
                      UnitTextCase{13.7, 0.001, "13700"}, UnitTextCase{13.789999999999997, 0.01, "1378,9999999999997"},
                      UnitTextCase{11.20 - 60 * 0.005, 0.01, "1089,9999999999999"},
                      UnitTextCase{11.20 - 60 * 0.005, 0.001, "10899,999999999999"},
                      UnitTextCase{11.20 - 60 * 0.005, 1.0, "10,899999999999999"}, UnitTextCase{0.3 / 3, 0.001, "99,99999999999999"},
                      UnitTextCase{-2000.75 / 3, 0.1, nullptr}, UnitTextCase{1.5e-5, 0.001, "0,015"},
                      UnitTextCase{1.2345678901234567e-9, 0.000001, nullptr},
                      UnitTextCase{1e22 / 3, 0.01, nullptr}, UnitTextCase{0.0, 0.01, "0"},
                      UnitTextCase{0.1 + 0.2, 1.0, "0,30000000000000004"},
                      // Feet multiply: the quotient where 15 digits miss it.
                      UnitTextCase{3.048, 0.3048, "10"}, UnitTextCase{1.0 / 3, 0.3048, nullptr},
                      UnitTextCase{1e308, 0.001, "INF"}),
    [](const ::testing::TestParamInfo<UnitTextCase>& c) { return "case" + std::to_string(c.index); });

// Every value of a sweep over the magnitudes of levels and lengths, and of
// values computed from them, reads back as itself in m, cm, mm and the other
// decimal sub-units; in the general form whenever that reads back.
TEST(InUnit, EveryValueOfASweepReadsBackAsItself) {
    std::uint64_t seed = 88172645463325252ULL;
    const auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (const double factor : {1.0, 0.1, 0.01, 0.001, 1e-4, 1e-5, 1e-6}) {
        for (int i = 0; i < 200000; ++i) {
            const std::uint64_t r = next();
            double v = std::ldexp(static_cast<double>(r >> 11) / 9007199254740992.0 + 1.0, static_cast<int>(r % 48) - 24);
            if (i % 3 == 0) v = std::round(v * 100) / 100 - 0.3 * static_cast<double>(i % 7);
            if (i % 5 == 0) v = -v;
            const std::string text = formatInUnit(v, factor, '.');
            double x = 0;
            ASSERT_TRUE(parseNumber(text, '.', x)) << text;
            ASSERT_EQ(scaleByUnit(text, x, factor), v) << formatShortest(v) << " in " << factor << ": " << text;
            const std::string general = formatG(v / factor, 15, 0, '.');
            double g = 0;
            if (parseNumber(general, '.', g) && scaleByUnit(general, g, factor) == v) {
                ASSERT_EQ(text, general);
            }
        }
    }
}

TEST(ParseInteger, WholeCell) {
    long long v = 0;
    EXPECT_TRUE(parseInteger("-42", v));
    EXPECT_EQ(v, -42);
    EXPECT_FALSE(parseInteger("4 2", v));
    EXPECT_FALSE(parseInteger("", v));
    EXPECT_FALSE(parseInteger("99999999999999999999", v));
}

TEST(DateTime, DayNumbers) {
    EXPECT_EQ(encodeDate(1899, 12, 30), 0);
    EXPECT_EQ(encodeDate(1900, 1, 1), 2);
    EXPECT_EQ(encodeDate(2000, 1, 1), 36526);
    EXPECT_EQ(yearOneDate(), -693593);
    int y, m, d;
    decodeDate(45000.75, y, m, d);
    EXPECT_EQ(y, 2023);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(d, 15);
}

TEST(DateTime, DosDateTimeRoundTrip) {
    std::tm tm {};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 5;
    tm.tm_mday = 17;
    tm.tm_hour = 13;
    tm.tm_min = 45;
    tm.tm_sec = 31;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    const std::int32_t dos = toDosDateTime(t);
    EXPECT_DOUBLE_EQ(dosToDateTime(dos), encodeDateTime(2024, 6, 17, 13, 45, 30));
    EXPECT_EQ(fileAgeDos("/no/such/file"), -1);
}
