#pragma once
// The number texts of the parameter dialog: the locale's decimal separator,
// halves rounded to the even digit, and the forms the dialog uses.
#include <string>
#include <string_view>

namespace corvane::parameters {

// Fixed notation with `decimals` decimals and at most `maxSignificant`
// significant digits (exponent form when the integer part is longer).
std::string cellFixed(double x, int decimals, int maxSignificant);
// Scientific notation with 4 significant digits and at least 2 exponent
// digits: "2.096E-04".
std::string cellExponent(double x);
// The general form with up to 15 significant digits.
std::string cellGeneral(double x);
// A whole cell read as a number with the locale's separator; false when the
// text is no number (an empty text included).
bool cellNumber(std::string_view text, double& out);

// The conversion's message for a text that is no number.
std::string notANumberMessage(std::string_view text);

} // namespace corvane::parameters
