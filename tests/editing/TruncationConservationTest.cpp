// The truncated network exported after a run, built into a project of its
// own and run with the same flow factor, carries the water of the full run
// through every truncated pipe: the boundary inflows bring what the cut-away
// part brought, without the flow factor twice, and with the composition the
// water had there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "engine/runs/RunSupport.h"

namespace corvane::testing {
namespace {

std::map<std::string, std::vector<double>> qwByPipe(const Table& water, std::size_t steps) {
    std::map<std::string, std::vector<double>> q;
    for (std::size_t r = 0; r < water.size(); ++r) {
        const long step = std::stol(water.row(r)[2]);
        if (step < 0 || static_cast<std::size_t>(step) >= steps) continue;
        auto& series = q[water.row(r)[1]];
        series.resize(steps);
        series[static_cast<std::size_t>(step)] = water.number(r, "Qw");
    }
    return q;
}

struct ConservationCase {
    const char* flow;
    bool variation;
    std::size_t steps;
    double tolerance;       // relative, per step
    double volumeTolerance; // relative, the water of all steps together
};

class TruncationConservation : public ::testing::TestWithParam<ConservationCase> {};

TEST_P(TruncationConservation, TheTruncatedProjectCarriesTheFullRunsWater) {
    const ConservationCase c = GetParam();
    ProjectRun full;
    full.convert("network", fixturePath("links/links.txt"));
    full.convert("flow", fixturePath(c.flow), c.variation);
    full.setParameters({{"ModifyQ", "1.5"}});
    const std::string out = full.file("trunc");
    // Cut between N3 (the upstream branches come in there) and N8.
    const ToolRun cut = runCvtool({"edit", full.project(), "--op", "truncate N5 N3,N8 " + out});
    ASSERT_EQ(cut.code, 0) << cut.err;
    EXPECT_NE(cut.out.find("truncated network: 3 pipes"), std::string::npos) << cut.out;
    const ToolRun fullRun = full.run({"water", "plot"});
    ASSERT_EQ(fullRun.code, 0) << fullRun.err;
    const auto fullQ = qwByPipe(full.dump("water"), c.steps);

    ProjectRun part;
    part.convert("network", out + "/TruncNetwork.txt");
    part.convert("flow", out + "/TruncWaterFlow.txt", c.variation);
    part.convert("matter", out + "/TruncMatter.txt");
    part.setParameters({{"ModifyQ", "1.5"}});
    const ToolRun partRun = part.run({"water", "plot"});
    ASSERT_EQ(partRun.code, 0) << partRun.err;
    const auto partQ = qwByPipe(part.dump("water"), c.steps);

    ASSERT_EQ(partQ.size(), 3u);
    for (const auto& [name, series] : partQ) {
        ASSERT_TRUE(fullQ.count(name)) << name;
        double volume = 0, expectedVolume = 0;
        for (std::size_t k = 0; k < c.steps; ++k) {
            const double expected = fullQ.at(name)[k];
            EXPECT_GT(expected, 0) << name;
            EXPECT_NEAR(series[k], expected, c.tolerance * expected) << name << " step " << k;
            volume += series[k];
            expectedVolume += expected;
        }
        EXPECT_NEAR(volume, expectedVolume, c.volumeTolerance * expectedVolume) << name;
    }
    if (c.variation) return;
    // Steady: the water entering the pipe that leaves the boundary node N3
    // has the full run's composition.
    const Table fullPlot = full.dump("plot"), partPlot = part.dump("plot");
    const long fullP4 = fullPlot.indexOf("P4"), partP4 = partPlot.indexOf("P4");
    for (const char* compound : {"STracer", "SSO4", "SH2Sdisw", "SF"}) {
        const double expected = fullPlot.at(fullP4, 0, compound);
        EXPECT_NEAR(partPlot.at(partP4, 0, compound), expected, 1e-4 * std::max(std::fabs(expected), 1e-3))
            << compound;
    }
    EXPECT_GT(fullPlot.at(fullP4, 0, "SSO4"), 0);
    EXPECT_GT(fullPlot.at(fullP4, 0, "SH2Sdisw"), 0);
}

INSTANTIATE_TEST_SUITE_P(Flows, TruncationConservation,
                         ::testing::Values(ConservationCase{"flow/average.txt", false, 1, 1e-7, 1e-7},
                                           // The full run routes the water arriving at a boundary node over
                                           // the step; the truncated run starts there with the step's
                                           // arrivals, so a sharp change of the diurnal pattern moves a step
                                           // by a little over 1 % while the day's water stays the same.
                                           ConservationCase{"flow/diurnal24.txt", true, 24, 0.015, 1e-3}));

} // namespace
} // namespace corvane::testing
