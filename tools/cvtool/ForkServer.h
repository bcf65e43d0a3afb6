#pragma once
// cvtool as a server of its own processes, for the tests that start it
// hundreds of times: the tests ask for a command line on a socket and the
// server forks a process that runs it, as if cvtool had been started anew,
// but without the start-up every new process pays again (under the
// sanitizers most of a short command's time).
//
// One request is one SOCK_SEQPACKET message: "cwd\0arg...\0env...\0" after
// two 32-bit counts (the arguments, argv[0] included, and the environment
// entries), with four descriptors: the command's standard input, output and
// error, and a socket on which the server writes the command's wait status
// (an int, as waitpid gives it) when it has ended. The server ends when the
// other end of its socket is closed.
//
// A server that cannot serve says so and ends with status 1: a variable that
// names no open socket, or a receive that fails. It never runs its own
// command line instead, which would end with the status of a command nobody
// asked for.
#include <optional>
#include <string>

namespace cvtool {

// The value of CORVANE_TEST_SERVE_FD, or nothing when this cvtool is not a
// server (the variable is removed from the environment, so that the commands
// it serves do not see it).
std::optional<std::string> serveFdFromEnvironment();

// Serves requests on the descriptor `serveFd` names until the other end is
// closed (status 0); each command runs in a process of its own through
// `runCommandLine`, its return the exit code. A value that names no open
// socket, or a receive or wait that fails, is reported on standard error and
// ends the server with status 1.
int serveForks(const std::string& serveFd, int (*runCommandLine)(int argc, char** argv));

} // namespace cvtool
