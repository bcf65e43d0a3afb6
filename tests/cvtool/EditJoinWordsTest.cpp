// cvtool edit's words of the pipe-building tools: join, reverse, edit-pipe,
// connect and smooth on a converted network, checked after each, and their
// refusals.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using corvane::testing::runCvtool;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;

namespace {

// The project is converted from the plain links fixture before any edit.
TEST(EditJoinWords, BuildPipesAndRefuseWhatCannotBeBuilt) {
    TempDir dir;
    corvane::base::writeFileAtomic(dir.file("links.txt"),
                                   corvane::base::readWholeFile(std::string(CORVANE_FIXTURES) + "/links/links.txt"));
    const std::string project = dir.file("p.cvp");
    ASSERT_EQ(runCvtool({"new", project}).code, 0);
    ASSERT_EQ(runCvtool({"convert", "network", project, dir.file("links.txt")}).code, 0);

    // The six ops run in one edit with --check, which prints "check: ok" after each op's own line.
    // Pipes that are appended take indexes 10, 11 and 12 in the order of the ops. join takes G
    // when no kind is given, and C gives a Chamber.
    const ToolRun ok = runCvtool({"edit", project, "--op", "join P1 P4", "--op", "join P7 P8 dwdw C", "--op",
                                  "reverse P9", "--op", "edit-pipe P2 width=0.5 material=PVC", "--op",
                                  "connect N1 N10", "--op", "smooth P1 P5 0 3", "--check"});
    ASSERT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ok.out, "appended pipe N2_n3 (G, Gravity) as index 10\ncheck: ok\n"
                      "appended pipe N8_N9 (C, Chamber) as index 11\ncheck: ok\n"
                      "reversed pipe P9, now P9\ncheck: ok\n"
                      "saved pipe P2\ncheck: ok\n"
                      "appended pipe N1_N10 (G, Gravity) as index 12\ncheck: ok\n"
                      "smoothed 2 pipes of a flow path of 4\ncheck: ok\n");

    // Each case lists the ops of one edit call, run in order. Only the exit code 1 and the message
    // on stderr are checked, not which op failed.
    const struct {
        std::vector<std::string> ops;
        std::string message;
    } refused[] = {
        {{"connect N1 N10", "connect n1 n10"}, "already joins these nodes; no pipe is created"},
        {{"connect N2 N2"}, "The upstream and the downstream node are the same node"},
        {{"join P1 P2"}, "lie on one point"},
        {{"edit-pipe P2 height=abc"}, "'abc' is not a valid floating point value"},
        {{"edit-pipe P2 length=1e12"}, "profile cells; nothing is changed"},
        {{"edit-pipe P2 colour=red"}, "unknown field \"colour\""},
        {{"join P1 P4 X"}, "kind \"X\" is none of G, P, C"},
        {{"smooth P1 P5 0 1"}, "There is no pipe length between the two selected pipes"},
    };
    // Every refused case starts a new edit on the same project file.
    for (const auto& c : refused) {
        std::vector<std::string> args{"edit", project};
        for (const auto& op : c.ops) args.insert(args.end(), {"--op", op});
        const ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// Names on the command line are UTF-8; the network holds them in Windows-1252.
TEST(EditJoinWords, FindPipesAndNodesWithNonAsciiNames) {
    TempDir dir;
    // The leading newline makes each match a whole row start, so a name such as P9 is not found
    // inside a longer one. The assert stops the test if the fixture row is missing, before replace
    // is called with npos.
    std::string links = corvane::base::readWholeFile(std::string(CORVANE_FIXTURES) + "/links/links.txt");
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\nP9\tN9\tN10", "\nPø9\tN9\tNé10"},
                                   {"\nP7\tN6\tN8", "\nPø7\tN6\tN8"}}) {
        const std::size_t at = links.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        links.replace(at, from.size(), to);
    }
    corvane::base::writeFileAtomic(dir.file("links.txt"), links);
    const std::string project = dir.file("p.cvp");
    ASSERT_EQ(runCvtool({"new", project}).code, 0);
    ASSERT_EQ(runCvtool({"convert", "network", project, dir.file("links.txt")}).code, 0);
    // "pø7" differs from the stored "Pø7" only in the case of the ASCII letter and still finds the
    // pipe.
    const ToolRun r = runCvtool({"edit", project, "--op", "reverse Pø9", "--op", "move-node Né10 600 5",
                                 "--op", "delete pø7", "--check"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("reversed pipe Pø9"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("moved node Né10"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("deleted 1 pipes"), std::string::npos) << r.out;

    // A typed text is converted as the windows convert what is typed (Ø1 was
    // stored as the UTF-8 bytes, read back as "Ã˜1"); a node name the code
    // page cannot hold is refused as the map refuses it.
    corvane::base::writeFileAtomic(dir.file("flow.txt"),
                                   corvane::base::readWholeFile(std::string(CORVANE_FIXTURES) + "/flow/average.txt"));
    ASSERT_EQ(runCvtool({"convert", "flow", project, dir.file("flow.txt")}).code, 0);
    const std::string out = dir.file("out");
    std::filesystem::create_directories(out);
    const ToolRun typed = runCvtool({"edit", project, "--op", "edit-pipe P1 material=Ø1", "--op", "export " + out});
    ASSERT_EQ(typed.code, 0) << typed.err;
    const std::string exported = corvane::base::readWholeFile(out + "/network.txt");
    // The export must hold Ø1 as typed, and no "Ã" may appear; an "Ã" would show UTF-8 bytes read
    // back as Windows-1252.
    EXPECT_NE(exported.find("\tØ1\t"), std::string::npos) << exported;
    EXPECT_EQ(exported.find("Ã"), std::string::npos);
    // Ж has no Windows-1252 code, so create-node must exit 1 with a message that names the code
    // page.
    const ToolRun node = runCvtool({"edit", project, "--op", "create-node Ж1 5 5"});
    EXPECT_EQ(node.code, 1);
    EXPECT_NE(node.err.find("The node name \"Ж1\" has characters that the code page Windows-1252 cannot hold"),
              std::string::npos)
        << node.err;
}

} // namespace
