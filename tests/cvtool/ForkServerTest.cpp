// cvtool as a server of its own processes, the way the tests start it: a
// command runs as a cvtool started anew would (same output, messages and exit
// code), in the folder and with the environment of its request, its wait
// status a kill included comes back to its own asker, a request that is not well formed is
// refused without harm to the next, and the server ends with its socket; a
// server that cannot serve says so and ends with status 1.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "support/StartCvtool.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using corvane::testing::TempDir;
namespace detail = corvane::testing::detail;

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs cvtool with `args` in the folder `cwd`: through the server on
// `control`, or started anew (fork and exec, after a change of folder) when
// `control` is -1.
Outcome runIn(int control, const std::string& cwd, const std::vector<std::string>& args,
              const std::vector<std::string>& environment) {
    TempDir files;
    const std::string outName = files.file("out"), errName = files.file("err");
    const int out = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int err = ::open(errName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    std::vector<std::string> argv{CORVANE_CVTOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    corvane::testing::StartedTool t;
    if (control >= 0) {
        t.status = detail::askServer(control, argv, environment, cwd, out, err);
    } else {
        const std::string here = fs::current_path().string();
        fs::current_path(cwd);
        t.pid = detail::forkExec(argv, environment, out, err);
        fs::current_path(here);
    }
    Outcome o;
    o.status = corvane::testing::waitCvtool(t);
    ::close(out);
    ::close(err);
    o.out = corvane::base::readWholeFile(outName);
    o.err = corvane::base::readWholeFile(errName);
    return o;
}

class ForkServer : public ::testing::Test {
protected:
    void SetUp() override {
        m_control = detail::startServer(m_pid);
        ASSERT_GE(m_control, 0);
    }
    void TearDown() override {
        if (m_control >= 0) ::close(m_control);
        if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
    }
    int m_control = -1;
    pid_t m_pid = -1;
};

TEST_F(ForkServer, ACommandEndsAsItWouldStartedAnew) {
    TempDir a, b;
    const std::vector<std::string> env = corvane::testing::currentEnvironment();
    const std::vector<std::vector<std::string>> commands{
        {"--help"}, {}, {"no-such-command"}, {"new", "p.cvp"}, {"new", "p.cvp"}, {"dump", "net", "missing.net"}};
    for (const auto& args : commands) {
        std::string line;
        for (const auto& w : args) line += " " + w;
        SCOPED_TRACE("cvtool" + line);
        const Outcome fresh = runIn(-1, a.path(), args, env);
        const Outcome served = runIn(m_control, b.path(), args, env);
        EXPECT_TRUE(WIFEXITED(served.status));
        EXPECT_EQ(served.status, fresh.status);
        EXPECT_EQ(served.out, fresh.out);
        EXPECT_EQ(served.err, fresh.err);
    }
    // Each made its project in the folder it was asked to run in.
    EXPECT_TRUE(fs::exists(a.file("p.cvp")));
    EXPECT_TRUE(fs::exists(b.file("p.cvp")));
}

TEST_F(ForkServer, EachCommandHasTheEnvironmentOfItsRequestAndAKillComesBack) {
    TempDir dir;
    std::vector<std::string> env = corvane::testing::currentEnvironment();
    std::vector<std::string> killing = env;
    killing.push_back("CORVANE_TEST_KILL_AT_STEP=0");
    const Outcome killed = runIn(m_control, dir.path(), {"new", "p.cvp"}, killing);
    EXPECT_TRUE(WIFSIGNALED(killed.status) && WTERMSIG(killed.status) == SIGKILL) << killed.status;
    // The next command, asked without the variable, is not killed.
    const Outcome made = runIn(m_control, dir.path(), {"new", "q.cvp"}, env);
    EXPECT_TRUE(WIFEXITED(made.status) && WEXITSTATUS(made.status) == 0) << made.err;
    EXPECT_TRUE(fs::exists(dir.file("q.cvp")));
}

TEST_F(ForkServer, CommandsAskedAtOnceEachAnswerTheirOwnAskerAndAGoneAskerHarmsNone) {
    TempDir dir;
    const std::vector<std::string> env = corvane::testing::currentEnvironment();
    std::vector<std::string> killing = env;
    killing.push_back("CORVANE_TEST_KILL_AT_STEP=0");
    // Every other command killed, all asked before any is waited for; an
    // asker that closes its status socket at once goes between them.
    std::vector<corvane::testing::StartedTool> started(8);
    for (std::size_t i = 0; i < started.size(); ++i) {
        const std::vector<std::string> argv{CORVANE_CVTOOL, "new", "p" + std::to_string(i) + ".cvp"};
        started[i].status = detail::askServer(m_control, argv, i % 2 ? killing : env, dir.path(), 1, 2);
        ASSERT_GE(started[i].status, 0);
        if (i == 3) {
            const int gone = detail::askServer(m_control, {CORVANE_CVTOOL, "new", "gone.cvp"}, env, dir.path(), 1, 2);
            ASSERT_GE(gone, 0);
            ::close(gone);
        }
    }
    for (std::size_t i = started.size(); i-- > 0;) {
        SCOPED_TRACE("command " + std::to_string(i));
        const int status = corvane::testing::waitCvtool(started[i]);
        if (i % 2) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_TRUE(fs::exists(dir.file("p" + std::to_string(i) + ".cvp")));
        }
    }
    const Outcome help = runIn(m_control, dir.path(), {"--help"}, env);
    EXPECT_EQ(help.status, 0);
}

TEST_F(ForkServer, ARequestThatIsNotWellFormedIsRefusedAndTheServerGoesOn) {
    TempDir dir;
    // Without descriptors: nothing to answer on.
    const std::string bare = "no descriptors";
    ASSERT_EQ(::send(m_control, bare.data(), bare.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bare.size()));
    // Without the program's name: its status socket is closed without a status.
    corvane::testing::StartedTool t;
    t.status = detail::askServer(m_control, {}, {}, dir.path(), 1, 2);
    ASSERT_GE(t.status, 0);
    EXPECT_EQ(corvane::testing::waitCvtool(t), -1);
    const Outcome help = runIn(m_control, dir.path(), {"--help"}, corvane::testing::currentEnvironment());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: cvtool"), std::string::npos);
}

// A test process whose environment sets CORVANE_TEST_CVTOOL_ANEW starts each
// cvtool command anew, a child of its own that runs cvtool's exit path,
// rather than from its server.
TEST(StartCvtoolAnew, StartsEachCommandAsAChildOfItsOwn) {
    const char* before = std::getenv("CORVANE_TEST_CVTOOL_ANEW");
    const std::string kept = before ? before : "";
    ::setenv("CORVANE_TEST_CVTOOL_ANEW", "1", 1);
    const int none = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    corvane::testing::StartedTool t =
        corvane::testing::startCvtool({"--help"}, corvane::testing::currentEnvironment(), none, none);
    EXPECT_GT(t.pid, 0) << "started by the server";
    const int status = corvane::testing::waitCvtool(t);
    ::close(none);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (before)
        ::setenv("CORVANE_TEST_CVTOOL_ANEW", kept.c_str(), 1);
    else
        ::unsetenv("CORVANE_TEST_CVTOOL_ANEW");
}

// A cvtool whose CORVANE_TEST_SERVE_FD names no socket it can serve on, or
// whose first receive fails, says so and ends with status 1; it runs no
// command of its own instead.
TEST(ForkServerUnusable, SaysSoAndEndsWithStatusOne) {
    TempDir dir;
    const std::string regular = dir.file("regular");
    corvane::base::writeFileAtomic(regular, "not a socket");
    int seqpacket = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_GE(seqpacket, 0);
    const int file = ::open(regular.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    const struct {
        const char* value;
        int given;          // the descriptor the server gets as 3, or -1
        const char* reason; // in its message
    } cases[] = {
        {"1000", -1, "names no socket"},                 // not open
        {"3", file, "names no socket"},                  // open, a file
        {"abc", -1, "not a descriptor number"},          // not a number
        {"", -1, "not a descriptor number"},             // empty
        {"1", -1, "standard streams"},                   // its own standard output
        {"3", seqpacket, "cannot receive a request"},    // a socket connected to nothing: its receive fails
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("CORVANE_TEST_SERVE_FD=") + c.value);
        std::vector<std::string> env = corvane::testing::currentEnvironment();
        std::erase_if(env, [](const std::string& e) { return e.rfind("CORVANE_TEST_SERVE_FD=", 0) == 0; });
        env.push_back(std::string("CORVANE_TEST_SERVE_FD=") + c.value);
        const std::string outName = dir.file("out"), errName = dir.file("err");
        const int out = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = ::open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        corvane::testing::StartedTool t;
        t.pid = detail::forkExec({CORVANE_CVTOOL, "new", dir.file("p.cvp")}, env, out, err, c.given);
        const int status = corvane::testing::waitCvtool(t);
        ::close(out);
        ::close(err);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        const std::string message = corvane::base::readWholeFile(errName);
        EXPECT_NE(message.find("CORVANE_TEST_SERVE_FD"), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_EQ(corvane::base::readWholeFile(outName), "");
        EXPECT_FALSE(fs::exists(dir.file("p.cvp"))) << "the command line was run";
    }
    ::close(file);
    ::close(seqpacket);
}

TEST_F(ForkServer, EndsWhenItsSocketIsClosed) {
    ::close(m_control);
    m_control = -1;
    int status = -1;
    ASSERT_EQ(::waitpid(m_pid, &status, 0), m_pid);
    m_pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
