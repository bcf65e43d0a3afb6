/*
 * Turns the tracer file's bytes into tracer records. The text is decoded and split into lines.
 * Header and blank lines are skipped, and each other line is cut at tabs into a name and eight
 * fields, checked in order. The first field that fails ends the read with an error, keeping the
 * tracers read before it. A line whose name the code page cannot hold is noted and skipped.
 */
#include "parameters/dialog/TracerFile.h"

#include <cmath>

#include "base/Cp1252.h"
#include "base/Numbers.h"
#include "base/TextLines.h"
#include "parameters/dialog/HenryUnits.h"
#include "parameters/exchange/ParameterTextFormat.h"
#include "project/InputText.h"

namespace corvane::parameters {

namespace {

constexpr int kHeaderLines = 2;

bool blankLine(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// A real field: optional leading blanks, sign, digits with an optional "." and
// an optional exponent, nothing after it; a finite value.
bool realField(std::string_view field, double& out) {
    return base::parseNumber(field, '.', out) && std::isfinite(out);
}

} // namespace

std::string TracerFileError::message() const {
    return "The data in tracerfile has the wrong format - line " + std::to_string(line) + ", column " +
           std::to_string(column) + ", : " + field;
}

TracerFileContent readTracerText(std::string_view bytes, std::string_view fileName) {
    TracerFileContent out;
    const std::string text = base::decodeTextFile(bytes);
    int lineNo = 0;
    for (std::string line : base::splitTextLines(text)) {
        ++lineNo;
        // lineNo counts header and blank lines too, so error and note line numbers stay tied to
        // the file.
        if (lineNo <= kHeaderLines || blankLine(line)) continue;

        // The added tab ends the ninth field, so the same tab search finds every field, and the
        // name search always finds a tab.
        line += '\t';
        // The swap covers the name as well, so a name "a,b" is stored as "a.b".
        for (char& ch : line)
            if (ch == ',') ch = '.';
        model::TracerType t{};
        std::size_t tab = line.find('\t');
        const std::string_view name = std::string_view(line).substr(0, tab);
        if (!base::heldByCp1252(name)) {
            out.disregarded.push_back(
                project::lostNameLine("tracer", fileName, static_cast<std::size_t>(lineNo), name));
            continue;
        }
        t.Name.assignUtf8(name); // cut to 255 characters
        std::string_view rest = std::string_view(line).substr(tab + 1);

        // Indexed by column - 2; column 3 holds the unit code, which is read as an integer
        // instead, hence the null slot.
        double* const reals[] = {&t.HenrysConst, nullptr, &t.HenrysKappa, &t.MolarWeight,
                                 &t.DiffWater,   &t.DiffGas, &t.FirstW,     &t.FirstG};
        for (int column = 2; column <= 9; ++column) {
            tab = rest.find('\t');
            const std::string_view field = tab == std::string_view::npos ? std::string_view() : rest.substr(0, tab);
            rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
            bool ok = false;
            if (column == 3) {
                std::int64_t code = 0;
                ok = exchange::convertInteger(field, 0, kHenryUnitCount - 1, code);
                if (ok) t.HenrysConstUnit = static_cast<std::uint8_t>(code);
            } else {
                ok = realField(field, *reals[column - 2]);
            }
            if (!ok) {
                out.error = TracerFileError{lineNo - kHeaderLines, column, std::string(field)};
                return out;
            }
        }
        out.tracers.push_back(t);
    }
    return out;
}

} // namespace corvane::parameters
