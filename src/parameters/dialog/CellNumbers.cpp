/*
 * Writes and reads the dialog's cell numbers through the base number routines, always with the
 * locale's decimal separator, and rounds halves to even on output. notANumberMessage opens the
 * same way as the range refusal.
 */
#include "parameters/dialog/CellNumbers.h"

#include "base/Numbers.h"

namespace corvane::parameters {

std::string cellFixed(double x, int decimals, int maxSignificant) {
    return base::formatF(x, maxSignificant, decimals, base::decimalSeparator(), base::Halves::ToEven);
}

std::string cellExponent(double x) { return base::formatE(x, 4, 2, base::decimalSeparator(), base::Halves::ToEven); }

std::string cellGeneral(double x) { return base::formatG(x, 15, 0, base::decimalSeparator(), base::Halves::ToEven); }

bool cellNumber(std::string_view text, double& out) { return base::parseNumber(text, base::decimalSeparator(), out); }

std::string notANumberMessage(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid floating point value";
}

} // namespace corvane::parameters
