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
namespace cvtool {

// The descriptor of CORVANE_TEST_SERVE_FD, or -1 when this cvtool is not a
// server (the variable is removed from the environment).
int serveFdFromEnvironment();

// Serves requests on `control` until it is closed; each command runs in a
// process of its own through `runCommandLine`, its return the exit code.
int serveForks(int control, int (*runCommandLine)(int argc, char** argv));

} // namespace cvtool
