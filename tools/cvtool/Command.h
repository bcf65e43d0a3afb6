#pragma once
// The command framework of cvtool. A command file registers itself with a
// static CommandRegistration; "dump" kinds register with DumpRegistration.
#include <stdexcept>
#include <string>
#include <vector>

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

} // namespace cvtool
