#pragma once
// The fuzz targets: one for every reader of the user's text files and one for
// every loader of a record file. Each writes the input's bytes to the file its
// reader reads, in the fixture project of FuzzProject.h, and runs the reader
// on the state the project had after its build. A reader may refuse an input
// in its own way (a false result, a message, base::FileError or the parameter
// import's ParameterTextError); any other exception, a crash, a sanitizer
// report or a hang is a fault.
#include <span>
#include <string>
#include <string_view>

namespace corvane::fuzz {

struct Target {
    std::string_view name;
    std::string_view what; // one line for the list of targets
    // Runs the reader on `bytes` as its file; true when the reader accepted
    // them (false when it refused them in its own way).
    bool (*run)(std::string_view bytes);
    // The bytes of the file as the fixture project has it: the seed of the
    // target's corpus, which the reader accepts.
    std::string (*seed)();
};

std::span<const Target> targets();
// The target of this name, or none.
const Target* targetNamed(std::string_view name);

} // namespace corvane::fuzz
