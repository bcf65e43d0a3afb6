#pragma once
// Rounding, number formatting and number parsing in the forms the program's
// files and windows use. Formatting rounds on the exact decimal digits of the
// value, halves away from zero unless the caller asks for halves to even (the
// dialogs do); rounding a value to a whole number or to n decimals goes to even.
#include <string>
#include <string_view>

namespace corvane::base {

// Half-to-even rounding to a whole number (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double roundHalfEven(double x);
// Half-to-even rounding to `decimals` decimals (negative: to tens, hundreds...).
double roundTo(double x, int decimals);

// The decimal separator of the user's locale (LC_NUMERIC of the environment),
// read once; tests and the windows may override it.
char decimalSeparator();
void setDecimalSeparator(char sep);

// How a formatted number that lies exactly halfway between two texts is
// rounded: away from zero (0.125 -> "0.13") or to the even last digit ("0.12").
enum class Halves { AwayFromZero, ToEven };

// F(p, d): fixed with exactly d decimals, rounded to d decimals but to no more
// than p significant digits; a value with more than p digits before the
// separator is written as G(p, d).
std::string formatF(double x, int precision, int decimals, char sep, Halves halves = Halves::AwayFromZero);
// G(p, e): general, p significant digits, no trailing zeros; scientific below
// 0.0001 or with more than p digits before the separator, exponent padded to e
// digits. Zero is "0", infinities "INF"/"-INF", a NaN "NAN".
std::string formatG(double x, int precision, int expDigits, char sep, Halves halves = Halves::AwayFromZero);
// F(p, d) and G(p, e), halves away from zero, appended to `out` (for writers
// that build long rows).
void appendF(std::string& out, double x, int precision, int decimals, char sep);
void appendG(std::string& out, double x, int precision, int expDigits, char sep);
// E(p, e): scientific with p significant digits (one before the separator),
// "E", the exponent's sign always and at least e exponent digits:
// E(4, 2) writes 0.00020957 as "2.096E-04" and 28.38 as "2.838E+01".
std::string formatE(double x, int precision, int expDigits, char sep, Halves halves = Halves::AwayFromZero);

// Shorthands: fixed with d decimals is F(15, d); the general form is G(15, 0).
inline std::string formatFixed(double x, int decimals, char sep) { return formatF(x, 15, decimals, sep); }
inline std::string formatGeneral(double x, char sep) { return formatG(x, 15, 0, sep); }

// The 23-character real: sign or blank, d.dddddddddddddd, "E", exponent sign and
// four digits; always "." ("  ...+Inf", "...Nan" for non-finite values).
std::string formatReal23(double x);
void appendReal23(std::string& out, double x);

// The shortest text that reads back as the same double ("." separator).
std::string formatShortest(double x);

// Strict whole-cell number: optional leading blanks, optional sign, digits with
// at most one separator `sep`, optional exponent (E/e, optional sign, digits).
// Anything else, including a trailing blank, fails, and so does a number whose
// magnitude lies beyond the range of a double ("1e999"): no reader ever takes
// an infinity or a NaN. A number too small for a double reads as 0 (or as the
// nearest subnormal).
bool parseNumber(std::string_view cell, char sep, double& out);

// The same reading, telling a cell that is no number from one whose number
// lies beyond the range of a double, for readers that name the two apart.
enum class NumberRead { Number, NotANumber, OutOfRange };
NumberRead readNumber(std::string_view cell, char sep, double& out);

// A value read in a unit of `factor` base units, in base units. For the
// decimal sub-units (a factor of 0.1, 0.01 ... 0.000001: cm, mm, %, l/s) it is
// the double nearest to the decimal typed, moved by the power of ten: 1070 cm
// gives 10.7 m exactly as 10.70 m reads, where 1070 x 0.01 gives
// 10.700000000000001, so a value typed in one unit equals the same value typed
// in another, with any number of digits. Any other factor (inches, feet,
// hours) multiplies. `typed` is the cell `x` was read from, as parseNumber
// reads it with "." as the separator; a cell that does not read as `x` counts
// as x's shortest decimal.
double scaleByUnit(std::string_view typed, double x, double factor);
// The same for a number whose text is not at hand: its shortest decimal
// (the decimal typed, for up to 15 significant digits).
double scaleByUnit(double x, double factor);

// The text of the value `v` (base units) in a unit of `factor` base units,
// with `sep` as the separator, that scaleByUnit reads back as `v` itself: the
// general form with 15 significant digits when that reads back as `v`, else,
// for the decimal sub-units and for base units, v's shortest decimal with its
// exponent moved by the unit's power of ten, which always does (within the
// normal range of doubles). For a unit that multiplies (inches, feet) it is
// else the text that reads back as v / factor (the general form where that
// does, else the shortest), whose product may miss v by a unit in the last
// place. A value that is no finite number in the unit is written in the
// general form (INF, NAN).
std::string formatInUnit(double v, double factor, char sep);

// A whole-cell signed integer (optional leading blanks and sign, digits).
bool parseInteger(std::string_view cell, long long& out);

} // namespace corvane::base
