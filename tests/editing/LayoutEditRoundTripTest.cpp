// Layout edits made with "cvtool edit" (a split, a deletion, a node move),
// exported, built into a project of their own and run: the rebuilt network is
// whole (every pipe in the calculation order once, every node on a pipe), its
// water balances, and the split pipe's pieces add up to the pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "engine/runs/RunSupport.h"
#include "model/ProjectSetupRecord.h"

namespace corvane::testing {
namespace {

Table dumpOf(const std::vector<std::string>& args) {
    const ToolRun r = runCvtool(args);
    EXPECT_EQ(r.code, 0) << r.err;
    return Table::parse(r.out);
}

TEST(LayoutEditRoundTrip, EditedExportedRebuiltAndRunIsWholeAndBalanced) {
    ProjectRun original;
    original.convert("network", fixturePath("links/links.txt"));
    original.convert("flow", fixturePath("flow/average.txt"));
    const std::string out = original.file("export");
    std::filesystem::create_directories(out);
    // P2 runs from (50, 0) to (100, 0): two new nodes split it into three.
    const ToolRun edit = runCvtool({"edit", original.project(), "--op", "split P2 70 1 85 -1", "--op", "delete P10",
                                    "--op", "move-node N9 525 40", "--op", "export " + out});
    ASSERT_EQ(edit.code, 0) << edit.err;

    ProjectRun rebuilt;
    rebuilt.convert("network", out + "/network.txt");
    rebuilt.convert("flow", out + "/flow.txt");
    const ToolRun run = rebuilt.run({"water", "start", "end"});
    ASSERT_EQ(run.code, 0) << run.err;

    const auto record = base::readSingleRecord<model::ProjectSetupRecordT>(rebuilt.project());
    const Table net = dumpOf({"dump", "net", record.NetworkRecordFile.utf8()});
    const Table order = dumpOf({"dump", "ord", record.CalcOrderFile.utf8()});
    ASSERT_EQ(net.size(), 11u) << "10 pipes, P2 in three pieces, P10 gone";

    // Every pipe once in the calculation order, after the pipes feeding it.
    std::vector<long> up, down, position(net.size(), -1);
    for (std::size_t p = 0; p < net.size(); ++p) {
        up.push_back(std::stol(net.text(p, "UpNodeIDno")));
        down.push_back(std::stol(net.text(p, "DwNodeIDno")));
        EXPECT_NE(net.text(p, "PipeName"), "P10");
    }
    ASSERT_EQ(order.size(), net.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto pipe = static_cast<std::size_t>(std::stol(order.text(k, "CalcOrder")));
        ASSERT_LT(pipe, net.size());
        EXPECT_EQ(position[pipe], -1) << "pipe " << pipe << " twice";
        position[pipe] = static_cast<long>(k);
    }
    for (std::size_t p = 0; p < net.size(); ++p)
        for (std::size_t u = 0; u < net.size(); ++u) {
            if (down[u] == up[p]) {
                EXPECT_LT(position[u], position[p]) << net.text(u, "PipeName") << " feeds " << net.text(p, "PipeName");
            }
        }

    // Every node of the rebuilt project lies on a pipe.
    const Table nodes = dumpOf({"dump", "nof", record.NodeFixedRecordFile.utf8()});
    std::set<long> used(up.begin(), up.end());
    used.insert(down.begin(), down.end());
    EXPECT_EQ(used.size(), nodes.size());

    // The pieces of P2 (named after their nodes N2_1, N2_2) and their lengths add up to P2's 50 m.
    double length = 0;
    int pieces = 0;
    for (std::size_t p = 0; p < net.size(); ++p)
        if (net.text(p, "PipeName").find("N2_") != std::string::npos) {
            length += net.number(p, "Length");
            ++pieces;
        }
    EXPECT_EQ(pieces, 3);
    EXPECT_NEAR(length, 50.0, 1e-9);
    // The moved node took its pipes along: P9 starts at (525, 40).
    for (std::size_t p = 0; p < net.size(); ++p)
        if (net.text(p, "PipeName") == "P9") {
            EXPECT_DOUBLE_EQ(net.number(p, "UpX"), 525);
            EXPECT_DOUBLE_EQ(net.number(p, "UpY"), 40);
        }

    // The water entering (every pipe's own inflow) leaves at the outlets.
    const Table water = rebuilt.dump("water"), start = rebuilt.dump("start");
    double entering = 0, leaving = 0;
    for (std::size_t p = 0; p < net.size(); ++p) {
        entering += start.at(static_cast<long>(p), 0, "Qw");
        const bool outlet = std::none_of(up.begin(), up.end(), [&](long n) { return n == down[p]; });
        if (outlet) leaving += water.at(static_cast<long>(p), 0, "Qw");
    }
    EXPECT_GT(entering, 0);
    EXPECT_NEAR(leaving, entering, 1e-9 * entering);
}

} // namespace
} // namespace corvane::testing
