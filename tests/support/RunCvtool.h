#pragma once
// Runs the cvtool harness as a separate process, as a regression script would.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace corvane::testing {

struct ToolRun {
    int code = -1;   // exit code
    std::string out; // standard output
    std::string err; // standard error
};

// `args` is appended to the cvtool command line as it is (quote paths with blanks).
inline ToolRun runCvtool(const std::string& args) {
    ToolRun r;
    char errName[] = "/tmp/cvtool-stderr-XXXXXX";
    const int fd = mkstemp(errName);
    if (fd < 0) return r;
    ::close(fd);
    const std::string cmd = std::string(CORVANE_CVTOOL) + " " + args + " 2>" + errName;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        const int status = pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (FILE* e = std::fopen(errName, "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, e)) > 0) r.err.append(buf, n);
        std::fclose(e);
    }
    ::unlink(errName);
    return r;
}

} // namespace corvane::testing
