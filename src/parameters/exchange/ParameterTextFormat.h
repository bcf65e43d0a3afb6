#pragma once
// The parameter text file, line by line: how values are written and how a line
// is cut into fields and its fields are converted back.
//
// Every line begins with its key ("ini=" and a name) and holds TAB-separated
// fields: a parameter line holds the key, description, unit, value, standard
// deviation, minimum, maximum and distribution; a settings line the key and one
// value (a dissociation line three). Lines end with CR LF.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::exchange {

// A reader fills at most this many fields of a line; the rest is ignored.
inline constexpr std::size_t kMaxFields = 9;

// The fields of one line: field 0 is the key, fields the line does not reach are empty.
using LineFields = std::array<std::string_view, kMaxFields>;

// ---- Written forms ----

// The general number form of the four numbers of a parameter line: 15
// significant digits, no trailing zeros, fixed notation from 0.0001 up to below
// 1E15, scientific otherwise ("2E-5", "3E15"), with the regional separator `sep`.
std::string formatParameterNumber(double x, char sep);

// The 23-character real of the real settings, always with ".":
// " 1.01325000000000E+0005".
std::string formatSettingReal(double x);

// ---- Reading ----

// The lines of a whole file, decoded to UTF-8. A byte 0x1A ends the file; a
// line ends at LF; CR bytes are line-end decoration and are dropped; the last
// line needs no line end. A file that is not valid UTF-8 (one written in the
// Windows ANSI code page) is read as Windows-1252; a leading byte-order mark is dropped.
std::vector<std::string> splitParameterLines(std::string_view fileBytes);

// Cuts a line at its TABs into at most kMaxFields fields; two TABs in a row
// give an empty field, text after the ninth TAB is ignored.
LineFields splitFields(std::string_view line);

// The form in which keys are compared: ASCII letters lower-cased, nothing trimmed.
std::string keyForMatching(std::string_view key);

// Real conversion of a numeric field: optional blanks, optional sign, digits
// with at most one decimal separator, optional exponent, optional blanks.
// The separator may be ".", "," or the regional separator `sep`, so a file
// moves between regional settings unchanged. Infinities, NaNs and values
// beyond the range of a double are refused.
bool convertReal(std::string_view field, char sep, double& out);

// Integer conversion: optional blanks, optional sign, then decimal digits or
// hexadecimal digits after "$" or "0x"; nothing after the digits. The value
// must lie within [lo, hi].
bool convertInteger(std::string_view field, std::int64_t lo, std::int64_t hi, std::int64_t& out);

// Boolean conversion: a number (non-zero is true) or the word true/false in any
// letter case.
bool convertBoolean(std::string_view field, char sep, bool& out);

} // namespace corvane::exchange
