#pragma once
// The tracer file: a tab-separated text file with two header lines and then
// one tracer per line: name, Henry's constant, its unit code (0..5), kappa,
// molar weight, diffusion constants in water and gas, first-order removal
// rates in water and gas. A decimal comma is accepted (every "," becomes "."),
// blank lines are passed over, text after the ninth field is ignored.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/TableRecords.h"

namespace corvane::parameters {

// The first field that could not be taken.
struct TracerFileError {
    int line = 0;      // tracer line: the file's line number less the two header lines
    int column = 0;    // 2..9
    std::string field; // its text after the comma replacement (UTF-8)

    // "The data in tracerfile has the wrong format - line n, column c, : field"
    std::string message() const;
};

struct TracerFileContent {
    std::vector<model::TracerType> tracers; // the lines before the first refused one
    std::optional<TracerFileError> error;
    // The lines of the tracers disregarded because the code page of the
    // records cannot hold their names (project::lostNameLine, UTF-8).
    std::vector<std::string> disregarded;
};

// Reads the bytes of the tracer file `fileName` (UTF-8, or Windows-1252 when
// they are not valid UTF-8). A line whose unit code lies outside 0..5, or any
// field that is no number, ends the reading there; that line's tracer is
// dropped. A line whose name the code page of the records cannot hold ("КН1"
// and "ПН1" would both be "??1") is disregarded with a line naming the file,
// the line and the name; the lines after it are read.
TracerFileContent readTracerText(std::string_view bytes, std::string_view fileName = {});

} // namespace corvane::parameters
