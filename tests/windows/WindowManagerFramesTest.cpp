// Every window of the program under a real window manager: an X server of
// 1366 × 768 (Xvfb) with a small window manager (jwm) and its panel at the
// bottom, both started by this test, and this test program started again on
// that display to show the windows there (WindowManagerChild in
// WindowsFitScreenTest.cpp). The frame the window manager first gives each
// window, title bar included, must lie on the available area, centred on the
// window that owns it unless moved into that area; and no page of the main
// window may widen it. The offscreen platform of the other window tests frames
// nothing, so it cannot show a title bar placed above the screen, nor a frame
// off the centre of its owner's. And a message box of a dialog moved off the
// screen's centre opens over that dialog (WindowManagerMessageBoxChild there).
//
// Where the X server or the window manager is not installed (scripts/deps
// installs both) the test is skipped on a developer's machine and fails in a
// continuous-integration run (CI set), which must not pass it unseen.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

// The full path of the program `name` on the PATH, if there is one.
std::optional<std::string> onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string folders(path);
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

// A process this test started; ended (and waited for) when the test ends.
class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { stop(); }

    // Starts `argv` with the environment of this process changed by `env`
    // ("NAME=value"), its output into `log`; the file descriptor `keep` stays
    // open in it.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log,
               int keep = -1) {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            bool replaced = false;
            for (const std::string& change : env)
                if (entry.compare(0, change.find('=') + 1, change, 0, change.find('=') + 1) == 0) replaced = true;
            if (!replaced) environment.push_back(entry);
        }
        environment.insert(environment.end(), env.begin(), env.end());
        std::vector<char*> args, envs;
        std::vector<std::string> argStore = argv;
        for (std::string& a : argStore) args.push_back(a.data());
        args.push_back(nullptr);
        for (std::string& e : environment) envs.push_back(e.data());
        envs.push_back(nullptr);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0) return false;
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            // Ended with this test program, however that ends.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            ::dup2(out, 1);
            ::dup2(out, 2);
            if (keep >= 0) ::fcntl(keep, F_SETFD, 0); // this one stays open across the exec
            ::execve(args[0], args.data(), envs.data());
            ::_exit(127);
        }
        ::close(out);
        return m_pid > 0;
    }

    // Waits for the process to end, at most `bound`; its exit code, or
    // nothing when it did not end (it is then ended).
    std::optional<int> wait(std::chrono::seconds bound) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (m_pid > 0) {
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_pid = -1;
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            }
            if (done < 0 || std::chrono::steady_clock::now() > until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        stop();
        return std::nullopt;
    }

    // Ends the process: asked first, killed when it has not ended within
    // a generous bound.
    void stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// The display number an X server started with -displayfd writes once it
// accepts connections; nothing when it wrote none within `bound`.
std::optional<std::string> displayNumber(int fd, std::chrono::seconds bound) {
    std::string number;
    const auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) return number.empty() ? std::nullopt : std::optional<std::string>(number);
        if (c == '\n') return number;
        number.push_back(c);
    }
}

// The window manager's configuration: its panel 28 pixels high along the
// bottom of the screen (the available area ends above it), frames of 4
// pixels with a title bar.
constexpr const char* kWindowManagerConfig = R"(<?xml version="1.0"?>
<JWM>
    <Tray x="0" y="-1" height="28" autohide="off"><TaskList/></Tray>
    <WindowStyle><Font>Sans-10</Font><Width>4</Width><Height>22</Height></WindowStyle>
    <FocusModel>click</FocusModel>
</JWM>
)";

// Runs the tests `filter` of this test program in a process of its own on
// an X server of 1366 × 768 framed by the window manager, both started here,
// and expects `count` tests of it to have run and passed.
void runUnderWindowManager(const std::string& filter, int count) {
    const auto server = onPath("Xvfb");
    const auto manager = onPath("jwm");
    if (!server || !manager) {
        const char* ci = std::getenv("CI");
        const std::string missing = std::string(server ? "" : "Xvfb ") + (manager ? "" : "jwm ") +
                                    "not installed (scripts/deps installs it)";
        if (ci && *ci && std::string(ci) != "0" && std::string(ci) != "false")
            FAIL() << "the window-manager test cannot run: " << missing;
        GTEST_SKIP() << missing;
    }
    corvane::testing::TempDir dir;
    corvane::base::writeFileAtomic(dir.file("jwmrc"), kWindowManagerConfig);

    // The X server, on a display number of its own choice.
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    Process x;
    ASSERT_TRUE(x.start({*server, "-displayfd", std::to_string(ready[1]), "-screen", "0", "1366x768x24", "-nolisten",
                         "tcp", "-noreset"},
                        {}, dir.file("xvfb.log"), ready[1]));
    ::close(ready[1]);
    const auto number = displayNumber(ready[0], std::chrono::seconds(60));
    ::close(ready[0]);
    ASSERT_TRUE(number) << "the X server did not start: " << corvane::base::readWholeFile(dir.file("xvfb.log"));
    const std::string display = ":" + *number;

    // The window manager; the test program waits until it frames a window.
    Process wm;
    ASSERT_TRUE(wm.start({*manager, "-display", display, "-f", dir.file("jwmrc")}, {"DISPLAY=" + display},
                         dir.file("jwm.log")));

    // This test program on that display, showing the program's windows.
    Process windows;
    ASSERT_TRUE(windows.start({"/proc/self/exe", "--gtest_filter=" + filter},
                              {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "CORVANE_WINDOW_MANAGER_TEST=1"},
                              dir.file("windows.log")));
    const std::optional<int> code = windows.wait(std::chrono::seconds(600));
    const std::string log = corvane::base::readWholeFile(dir.file("windows.log"));
    ASSERT_TRUE(code) << "the windows did not finish:\n" << log;
    EXPECT_EQ(*code, 0) << log << "\nwindow manager:\n" << corvane::base::readWholeFile(dir.file("jwm.log"));
    // The tests of that program ran and passed.
    const std::string passed = "[  PASSED  ] " + std::to_string(count) + (count == 1 ? " test." : " tests.");
    EXPECT_NE(log.find(passed), std::string::npos) << log;
}

TEST(WindowManager, EveryWindowsFrameIsOnTheScreenAtItsFirstShowing) {
    runUnderWindowManager("WindowManagerChild*.*", 2);
}

// A message box of a dialog moved off the screen's centre opens centred over
// that dialog (WindowManagerMessageBoxChild in WindowsFitScreenTest.cpp).
TEST(WindowManager, AMessageBoxOpensOverTheDialogThatShowsIt) {
    runUnderWindowManager("WindowManagerMessageBoxChild.*", 1);
}

} // namespace
