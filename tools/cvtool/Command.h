#pragma once
// The command framework of cvtool. A command file registers itself with a
// static CommandRegistration; "dump" kinds register with DumpRegistration.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "project/ProjectFiles.h"

namespace cvtool {

using Args = std::vector<std::string>;

// A wrong call: cvtool prints the message and the command's usage, exit code 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Command {
    std::string name;    // first word(s) after cvtool
    std::string usage;   // e.g. "new PROJECT.cvp"
    std::string summary; // one line
    int (*run)(const Args& args);
    // The project a command takes is held from its reading to the end of the
    // command (a project lock scope); a command that works as the window does
    // takes the lock only while it writes.
    bool holdsProject = true;
};

struct DumpKind {
    std::string kind;    // e.g. "net"
    std::string usage;   // e.g. "dump net FILE"
    std::string summary;
    int (*run)(const Args& args); // args after the kind
};

std::vector<Command>& commands();
std::vector<DumpKind>& dumpKinds();

struct CommandRegistration {
    explicit CommandRegistration(Command c) { commands().push_back(std::move(c)); }
};
struct DumpRegistration {
    explicit DumpRegistration(DumpKind d) { dumpKinds().push_back(std::move(d)); }
};

// Option helpers: takes "--name VALUE" out of args; returns false when absent.
bool takeOption(Args& args, const std::string& name, std::string& value);
bool takeFlag(Args& args, const std::string& name);
void expectCount(const Args& args, std::size_t n, const std::string& usage);
// True, with project::ownFileRefusal's message printed, when `path`, a file
// the command was told to write, is one of the open project's own files or
// a file of a project in its folder, with a project open or not (but for
// the file `again` the command writes again): the command then writes
// nothing there and ends with status 1. Every command that writes under a
// name it was given asks this (or openAndRun) before it writes anything.
bool refusedOwnOutput(const std::string& path,
                      corvane::project::WrittenAgain again = corvane::project::WrittenAgain::None);

// Ends a command with the exit code `status`, nothing more printed: the
// command has said why already. Thrown where a command cannot go on (its
// project did not open), so that no caller writes any of its outputs after.
struct CommandEnded {
    int status = 1;
};

// A file a command was told to write, under the name it writes (with any
// extension it adds), and the file of the project's it may write again.
struct ChosenOutput {
    ChosenOutput(std::string p, corvane::project::WrittenAgain a = corvane::project::WrittenAgain::None)
        : path(std::move(p)), again(a) {}
    ChosenOutput(const char* p) : ChosenOutput(std::string(p)) {}
    std::string path;
    corvane::project::WrittenAgain again;
};

// For the tests that hold a command part-way (CORVANE_TEST_PAUSE_FDS=TOLD,GO,
// which the program itself never sets): the first call writes a byte to
// descriptor TOLD and waits until descriptor GO has a byte or is closed;
// later calls, and calls without the variable, return at once. The file-step
// hook calls it before the first rename, sync or removal of a file.
void pauseForTest();

} // namespace cvtool
