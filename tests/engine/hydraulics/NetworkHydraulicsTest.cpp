// The hydraulic pass over a network: conservation of the flows through
// junctions, flow divisions, pressure mains and chambers, the run's scaled
// inflows, the arrival times of flow variation, restrictions at inlets; the
// node water balance against a literal scan of every pipe; the wall shear
// stress by pipe kind.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "LatestFirst.h"
#include "NetworkModel.h"
#include "support/ArrayBytes.h"
#include "engine/hydraulics/BackwaterProfile.h"
#include "engine/hydraulics/NetworkHydraulics.h"
#include "engine/hydraulics/PipeHydraulics.h"

namespace corvane {
namespace {

using testing::NetworkModel;
using testing::PipeSpec;

void expectRelative(double actual, double expected, double tolerance, const std::string& what) {
    EXPECT_LE(std::abs(actual - expected), tolerance * std::max(std::abs(expected), 1e-300)) << what;
}

// A network with two branches joining, a pressure main and a chamber joining
// further down, and a flow division into two branches (0.6 and 0.4) that join
// again above the outlet.
class SteadyNetworkTest : public NetworkModel {
protected:
    enum Pipe { A, B, C, PM, D, E, F, H, K, L, M };

    void SetUp() override {
        NetworkModel::SetUp();
        std::vector<PipeSpec> specs = {
            {"A", 0, 2, "G", 0.4, 0.01, 40},      {"B", 1, 2, "G", 0.4, 0.008, 60},
            {"C", 2, 3, "G", 0.6, 0.005, 50},     {"PM", 8, 3, "P", 0.2, 0.0, 200},
            {"D", 3, 4, "G", 0.8, 0.004, 80},     {"E", 4, 5, "G", 0.6, 0.006, 45},
            {"F", 4, 6, "G", 0.6, 0.006, 45},     {"H", 5, 9, "C", 1.0, 0.0, 5, "RECT", 2.0, 2.0},
            {"K", 9, 7, "G", 0.6, 0.005, 30},     {"L", 6, 7, "G", 0.6, 0.005, 35},
            {"M", 7, 10, "G", 1.0, 0.003, 100},
        };
        build(specs, {20, 20, 19.6, 19.3, 18.9, 18.5, 18.5, 17.9, 15, 18.4, 17.5}, 4, false, 3600, 2.0);
        setDivider(E, 0.6);
        setDivider(F, 0.4);
        // Own inflows (unscaled), some steps dry.
        const double q[11][4] = {
            {0.010, 0.020, 0.0, 0.005}, {0.004, 0.0, 0.0, 0.003},   {0.002, 0.001, 0.0, 0.0},
            {0.015, 0.015, 0.0, 0.0},   {0.0, 0.003, 0.0, 0.0},     {0.001, 0.0, 0.0, 0.0},
            {0.0, 0.0, 0.0, 0.002},     {0.0, 0.0, 0.0, 0.0},       {0.0005, 0.0, 0.0, 0.0},
            {0.0, 0.0, 0.0, 0.0},       {0.006, 0.002, 0.0, 0.001},
        };
        for (std::size_t p = 0; p < pipes(); ++p)
            for (std::size_t j = 0; j < steps(); ++j) setInflow(p, j, q[p][j]);
        setDefaultRestrictions();
    }

    // The flow of a pipe as the sum over the network above it, by its own
    // recursion: the pipe's own inflow plus its share of everything arriving
    // at its upstream node.
    static double expectedFlow(std::size_t p, std::size_t j) {
        double arriving = 0;
        const auto& pipe = model::PipeLayout[p];
        for (std::size_t u = 0; u < pipes(); ++u)
            if (pipe.UpNodeIDno >= 0 && model::PipeLayout[u].DwNodeIDno == pipe.UpNodeIDno) arriving += expectedFlow(u, j);
        return model::runInflow[p][j] + pipe.FlowQdivider * arriving;
    }
};

TEST_F(SteadyNetworkTest, EveryPipeCarriesItsOwnInflowPlusItsShareOfTheUpstreamOutflows) {
    engine::CalculateHydraulics(work);
    for (std::size_t p = 0; p < pipes(); ++p) {
        for (std::size_t j = 0; j < steps(); ++j) {
            double sum = model::runInflow[p][j];
            const auto& pipe = model::PipeLayout[p];
            for (std::size_t m = 0; m < pipe.UpStrPipeNo; ++m)
                sum += model::VarParEnd[static_cast<std::size_t>(pipe.UpStrPipes[m])][j].Qw * water(p, j).FlowDivider;
            const std::string what = pipe.PipeName.str() + " step " + std::to_string(j);
            expectRelative(water(p, j).Qw, sum, 1e-9, what);
            expectRelative(water(p, j).Qw, expectedFlow(p, j), 1e-9, what + " (network sum)");
            EXPECT_EQ(model::VarParEnd[p][j].Qw, water(p, j).Qw) << what;
        }
    }
}

TEST_F(SteadyNetworkTest, TheOutletCarriesEveryOwnInflowTimesTheDividersOnItsWay) {
    engine::CalculateHydraulics(work);
    for (std::size_t j = 0; j < steps(); ++j) {
        const auto own = [&](Pipe p) { return model::runInflow[p][j]; };
        const double aboveDivision = own(A) + own(B) + own(C) + own(PM) + own(D);
        const double outlet =
            own(M) + own(L) + own(K) + own(H) + own(E) + own(F) + 0.6 * aboveDivision + 0.4 * aboveDivision;
        expectRelative(water(M, j).Qw, outlet, 1e-9, "outlet step " + std::to_string(j));
    }
    // Step 2 has no inflow anywhere: every pipe is dry with the full gas space.
    for (std::size_t p = 0; p < pipes(); ++p) {
        EXPECT_EQ(water(p, 2).Qw, 0.0);
        if (model::PipeLayout[p].PipeType.view() == "G") {
            const double di = model::PipeLayout[p].Di;
            EXPECT_NEAR(model::GasHydraulics[p][2].Ag, engine::kQuarterPi * di * di, 1e-12);
        }
    }
}

TEST_F(SteadyNetworkTest, TheRunScalesItsOwnInflowsOnlyAndTheConvertedInflowsStayAsLoaded) {
    std::vector<double> converted;
    for (std::size_t p = 0; p < pipes(); ++p)
        for (std::size_t j = 0; j <= steps(); ++j) converted.push_back(model::VarParCstart[p][j].Qw);
    engine::CalculateHydraulics(work);
    engine::CalculateHydraulics(work); // a second pass (as the restriction iteration makes) changes nothing
    std::size_t k = 0;
    for (std::size_t p = 0; p < pipes(); ++p)
        for (std::size_t j = 0; j <= steps(); ++j) EXPECT_EQ(model::VarParCstart[p][j].Qw, converted[k++]);
    // The pipe A alone: its flow is twice the converted inflow.
    EXPECT_DOUBLE_EQ(water(A, 0).Qw, 2 * 0.010);
}

TEST_F(SteadyNetworkTest, StepTimesAndArrivalTimesFollowTheStepClock) {
    engine::CalculateHydraulics(work);
    for (std::size_t p = 0; p < pipes(); ++p) {
        for (std::size_t j = 0; j < steps(); ++j) {
            EXPECT_EQ(model::VarParCstart[p][j].time, 3600.0 * static_cast<double>(j));
            EXPECT_EQ(model::VarParEnd[p][j].TimeW, 3600.0 * static_cast<double>(j) + water(p, j).ResidenceTimeW);
            EXPECT_EQ(water(p, j).VwMean, water(p, j).Vw);
            EXPECT_EQ(water(p, j).dwMean, water(p, j).y_n);
            EXPECT_EQ(model::GasHydraulics[p][j].AgMean, model::GasHydraulics[p][j].Ag);
        }
        EXPECT_EQ(model::VarParEnd[p][steps()].TimeW, engine::kSeriesEndTime);
    }
}

TEST_F(SteadyNetworkTest, AFlowBelowTheFloorIsNoFlow) {
    setInflow(A, 0, 4e-10); // scaled: 8e-10
    for (std::size_t p = 0; p < pipes(); ++p)
        if (p != A) setInflow(p, 0, 0);
    engine::CalculateHydraulics(work);
    for (std::size_t p = 0; p < pipes(); ++p) {
        EXPECT_EQ(water(p, 0).Qw, 0.0);
        EXPECT_EQ(model::VarParEnd[p][0].Qw, 0.0);
        EXPECT_EQ(water(p, 0).Aw, 0.0);
    }
}

TEST_F(SteadyNetworkTest, APipeAboveItsCapacityFlowsFullAndStaysMarked) {
    setInflow(A, 0, 0.5 * model::PipeLayout[A].Qfull + 1e-6); // scaled above Qfull
    setInflow(A, 1, 0.5 * model::PipeLayout[A].Qfull);          // scaled exactly Qfull
    engine::CalculateHydraulics(work);
    EXPECT_TRUE(water(A, 0).IsFlowingFull);
    EXPECT_EQ(water(A, 0).y_n, engine::kFullSectionDepth);
    EXPECT_FALSE(water(A, 1).IsFlowingFull);
    EXPECT_EQ(water(A, 1).y_n, engine::kFullSectionDepth);
    // A later pass with less water does not take the mark back.
    setInflow(A, 0, 0.001);
    engine::CalculateHydraulics(work);
    EXPECT_TRUE(water(A, 0).IsFlowingFull);
}

// ---- Restrictions at the inlets ------------------------------------------------------

TEST_F(SteadyNetworkTest, AnInflowAboveItsLimitIsCutAndTheUncutFlowKept) {
    auto& start = model::VarParCstart[C][0];
    start.Qrestriction = 0.01;
    start.RestrictionLoaded = true;
    engine::CalculateHydraulics(work);
    const double uncut = 2 * (0.010 + 0.004 + 0.002);
    EXPECT_NEAR(start.Qunrestricted, uncut, 1e-15);
    EXPECT_TRUE(start.ISrestricted);
    EXPECT_EQ(water(C, 0).Qw, 0.01);
    EXPECT_EQ(model::VarParEnd[C][0].Qw, 0.01);
    expectRelative(water(D, 0).Qw, 0.01 + 2 * 0.015, 1e-12, "D below the cut");
    EXPECT_FALSE(model::VarParCstart[C][1].ISrestricted);
    // The marks of stored restrictions do not outlive the pass.
    for (std::size_t p = 0; p < pipes(); ++p)
        for (std::size_t j = 0; j < steps(); ++j) EXPECT_FALSE(model::VarParCstart[p][j].DoneStoreRestric);
}

TEST_F(SteadyNetworkTest, APipeRestrictedAboveAFlowDivisionKeepsWhatItsInletStored) {
    // D ends at the node where E and F divide the flow.
    for (std::size_t j = 0; j < steps(); ++j) {
        model::VarParCstart[D][j].Qrestriction = 0.02;
        model::VarParCstart[D][j].RestrictionLoaded = true;
    }
    engine::CalculateHydraulics(work);
    const auto& start = model::VarParCstart[D][0];
    EXPECT_TRUE(start.ISrestricted);
    EXPECT_NEAR(start.Qunrestricted, 2 * (0.010 + 0.004 + 0.002 + 0.015), 1e-15);
    EXPECT_EQ(water(D, 0).Qw, 0.02);
    expectRelative(water(E, 0).Qw, 0.6 * 0.02 + 2 * 0.001, 1e-12, "E");
    expectRelative(water(F, 0).Qw, 0.4 * 0.02, 1e-12, "F");
}

// The pass with its pipes side by side over the graph it gives (here each
// pipe as late as the graph allows) leaves every array and the step clock as
// the pass on one thread does, with a restriction above the flow division and
// one on a branch below it.
TEST_F(SteadyNetworkTest, PipesSideBySideLeaveWhatThePassOnOneThreadLeaves) {
    const auto pass = [&](bool sideBySide) {
        SetUp();
        work = engine::HydraulicsWork{};
        for (std::size_t j = 0; j < steps(); ++j) {
            model::VarParCstart[D][j].Qrestriction = 0.02;
            model::VarParCstart[E][j].Qrestriction = 0.011;
        }
        if (sideBySide) work.sideBySide = corvane::testing::latestFirst(3);
        engine::CalculateHydraulics(work);
        std::vector<std::vector<unsigned char>> out{testing::bytesOf(model::WaterHydraulics),
                                                    testing::bytesOf(model::GasHydraulics),
                                                    testing::bytesOf(model::VarParCstart),
                                                    testing::bytesOf(model::VarParEnd)};
        return std::make_pair(out, model::ProjectSetupRecord.CurrentTime);
    };
    const auto serial = pass(false);
    const auto sideBySide = pass(true);
    EXPECT_TRUE(model::VarParCstart[D][0].ISrestricted);
    EXPECT_EQ(sideBySide.second, serial.second);
    const char* names[] = {"WaterHydraulics", "GasHydraulics", "VarParCstart", "VarParEnd"};
    for (std::size_t a = 0; a < serial.first.size(); ++a)
        EXPECT_TRUE(sideBySide.first[a] == serial.first[a]) << names[a];
}

TEST_F(NetworkModel, DefaultLimitsFollowTheSectionAndLoadedLimitsStay) {
    build({{"G1", 0, 1, "G", 1.0, 0.01, 10, "RECT", 1.0, 1.0},
           {"P1", 1, 2, "P", 0.3, 0.0, 10},
           {"C1", 2, 3, "C", 1.0, 0.0, 5, "RECT", 2.0, 1.5},
           {"T1", 3, 4, "T", 1.0, 0.0, 5}},
          {10, 9, 8, 7, 6}, 3, false);
    model::VarParCstart[0][1].Qrestriction = 0.123;
    model::VarParCstart[0][1].RestrictionLoaded = true;
    engine::SetDefaultRestrictions();
    const double gravity = static_cast<double>(static_cast<float>(0.7853981633974483 * 10));
    EXPECT_EQ(model::VarParCstart[0][0].Qrestriction, gravity);
    EXPECT_NEAR(gravity, 7.853981633974483, 1e-6);
    EXPECT_EQ(model::VarParCstart[0][1].Qrestriction, 0.123);
    EXPECT_EQ(model::VarParCstart[0][2].Qrestriction, gravity);
    EXPECT_EQ(model::VarParCstart[1][0].Qrestriction,
              static_cast<double>(static_cast<float>(0.3 * 0.3 * 0.7853981633974483 * 10)));
    EXPECT_EQ(model::VarParCstart[2][0].Qrestriction, 30.0);
    EXPECT_EQ(model::VarParCstart[3][0].Qrestriction, 0.0);
    // The spare slot is no step.
    EXPECT_EQ(model::VarParCstart[0][3].Qrestriction, 0.0);
}

// ---- Flow variation ------------------------------------------------------------------

class FlowVariationTest : public NetworkModel {
protected:
    static constexpr double kStep = 600;

    void SetUp() override {
        NetworkModel::SetUp();
        // U is long and flat enough that its water needs more than a step.
        build({{"U", 0, 1, "G", 0.5, 0.002, 400}, {"PM", 3, 1, "P", 0.15, 0.0, 100}, {"D", 1, 2, "G", 0.6, 0.004, 50}},
              {10, 9, 8, 12}, 8, true, kStep);
        const double u[8] = {0.010, 0.030, 0.060, 0.040, 0.020, 0.015, 0.012, 0.010};
        const double pm[8] = {0.0, 0.005, 0.005, 0.0, 0.0, 0.005, 0.0, 0.0};
        for (std::size_t j = 0; j < 8; ++j) {
            setInflow(0, j, u[j]);
            setInflow(1, j, pm[j]);
            setInflow(2, j, 0.001);
        }
        setDefaultRestrictions();
    }
};

TEST_F(FlowVariationTest, InflowsFollowTheUpstreamOutletSeriesByArrivalTime) {
    engine::CalculateHydraulics(work);
    const auto up = model::VarParEnd[0];
    ASSERT_GT(up[0].TimeW, kStep) << "the upstream water must need more than one step";
    ASSERT_LT(up[0].TimeW, 2 * kStep) << "and arrive within the series";
    bool interpolated = false;
    for (std::size_t j = 0; j < steps(); ++j) {
        const double t = kStep * static_cast<double>(j);
        double fromU = 0;
        if (up[0].TimeW > t) {
            fromU = up[j].Qw;
        } else {
            std::size_t i = 0;
            while (i + 1 < steps() && t >= up[i + 1].TimeW) ++i;
            fromU = up[i].Qw + (up[i + 1].Qw - up[i].Qw) * (t - up[i].TimeW) / (up[i + 1].TimeW - up[i].TimeW);
            interpolated = true;
        }
        // The pressure main passes its flow on in the same step.
        const double expected = 0.001 + fromU + model::VarParEnd[1][j].Qw;
        expectRelative(water(2, j).Qw, expected, 1e-12, "step " + std::to_string(j));
    }
    EXPECT_TRUE(interpolated);
}

TEST_F(FlowVariationTest, ResidenceTimesFollowTheVelocitiesOfTheLaterSteps) {
    engine::CalculateHydraulics(work);
    const auto w = model::WaterHydraulics[0];
    const double L = model::PipeLayout[0].Length;
    for (std::size_t j = 0; j < steps(); ++j) {
        if (!(L / w[j].Vw > kStep)) continue;
        // The water entering in step j travels through the steps' velocities.
        double travelled = 0, time = 0;
        for (std::size_t i = j; i < steps(); ++i) {
            if (L > travelled + w[i].Vw * kStep) {
                travelled += w[i].Vw * kStep;
                time += kStep;
            } else {
                time += (L - travelled) / w[i].Vw;
                break;
            }
        }
        EXPECT_DOUBLE_EQ(w[j].ResidenceTimeW, time) << "step " << j;
        EXPECT_DOUBLE_EQ(model::VarParEnd[0][j].TimeW, kStep * static_cast<double>(j) + time);
    }
    // Water entering in the last step is still in the pipe at the end.
    ASSERT_GT(L / w[7].Vw, kStep);
    EXPECT_DOUBLE_EQ(w[7].ResidenceTimeW, kStep);
}

TEST(OutletSeriesAt, TakesTheLaterEntryWhenTwoArriveAtOnce) {
    EXPECT_EQ(engine::interpolateAtTime(100, 1.0, 100, 2.0, 100), 2.0);
    EXPECT_EQ(engine::interpolateAtTime(100, 1.0, 200, 2.0, 150), 1.5);
    std::vector<model::VarParEndType> series(4);
    const double times[4] = {50, 150, 250, engine::kSeriesEndTime};
    const double flows[4] = {1, 3, 5, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        series[i].TimeW = times[i];
        series[i].Qw = flows[i];
    }
    const engine::OutletPoint at = engine::outletSeriesAt(series, 200, &model::VarParEndType::Qw);
    EXPECT_EQ(at.earlier, 1u);
    EXPECT_DOUBLE_EQ(at.value, 4.0);
    EXPECT_EQ(engine::outletSeriesAt(series, 150, &model::VarParEndType::Qw).value, 3.0);
    EXPECT_EQ(engine::outletSeriesAt(series, 10, &model::VarParEndType::Qw).value, 1.0);
    // Beyond the last step the search stops before the end entry.
    const engine::OutletPoint late = engine::outletSeriesAt(series, 1000, &model::VarParEndType::Qw);
    EXPECT_EQ(late.earlier, 2u);
}

// ---- The node water balance ------------------------------------------------------------

// The balance written out as a scan of every pipe for every node and step; a
// list keeps its first 21 pipes and the sums take all.
void literalNodeBalance(std::vector<model::NodeVariedType>& out, std::size_t N, std::size_t T) {
    out.assign(N * T, model::NodeVariedType{});
    for (std::size_t n = 0; n < N; ++n) {
        for (std::size_t j = 0; j < T; ++j) {
            model::NodeVariedType& node = out[n * T + j];
            node.QwToNodePipes.fill(-1);
            node.QwFrNodePipes.fill(-1);
            const auto id = static_cast<std::int64_t>(model::NodeFixed[n].ID);
            for (std::size_t k = 0; k < model::PipeLayout.size(); ++k) {
                const double q = model::WaterHydraulics[k][j].Qw;
                const auto add = [&](bool from) {
                    if (from) {
                        node.QwFrNode += std::abs(q);
                        if (node.nQwFr < 21) node.QwFrNodePipes[node.nQwFr++] = static_cast<std::int32_t>(k);
                    } else {
                        node.QwToNode += std::abs(q);
                        if (node.nQwTo < 21) node.QwToNodePipes[node.nQwTo++] = static_cast<std::int32_t>(k);
                    }
                    node.DoneIt = true;
                };
                if (model::PipeLayout[k].UpNodeIDno == id) add(q >= 0);
                if (model::PipeLayout[k].DwNodeIDno == id) add(q < 0);
            }
        }
    }
}

TEST(NodeWaterBalance, MatchesAScanOfEveryPipeOnRandomNetworks) {
    std::mt19937 rng(20240611);
    for (int trial = 0; trial < 20; ++trial) {
        model::liveModel() = model::ModelData{};
        const std::size_t N = 3 + rng() % 12;
        const std::size_t P = 1 + rng() % 60;
        const std::size_t T = 1 + rng() % 4;
        model::ProjectSetupRecord.nPipes = static_cast<std::uint32_t>(P);
        model::ProjectSetupRecord.nNodes = static_cast<std::uint32_t>(N);
        model::ProjectSetupRecord.nSteps = static_cast<std::uint32_t>(T);
        model::PipeLayout.assign(P, model::PipeLayoutType{});
        model::WaterHydraulics.assign(P, T + 1);
        model::NodeFixed.assign(N, model::NodeFixedType{});
        model::NodeVaried.assign(N, T);
        for (std::size_t n = 0; n < N; ++n) model::NodeFixed[n].ID = static_cast<std::uint32_t>(n);
        const auto node = [&]() { return static_cast<std::int32_t>(rng() % (N + 1)) - 1; }; // -1: none
        for (std::size_t k = 0; k < P; ++k) {
            // Many pipes leave node 0, so that its lists overflow.
            model::PipeLayout[k].UpNodeIDno = rng() % 3 == 0 ? 0 : node();
            model::PipeLayout[k].DwNodeIDno = node();
            for (std::size_t j = 0; j < T; ++j) {
                const int pick = static_cast<int>(rng() % 4);
                model::WaterHydraulics[k][j].Qw = pick == 0 ? 0.0 : (pick == 1 ? -0.01 : 0.001 * static_cast<double>(rng() % 100));
            }
        }
        // Stale values must not survive.
        for (auto& v : model::NodeVaried.all()) {
            v.QwToNode = 7;
            v.nQwFr = 3;
            v.QwFrNodePipes.fill(5);
        }
        std::vector<model::NodeVariedType> expected;
        literalNodeBalance(expected, N, T);
        engine::NodeWaterBalance();
        for (std::size_t n = 0; n < N; ++n) {
            for (std::size_t j = 0; j < T; ++j) {
                const model::NodeVariedType& a = model::NodeVaried[n][j];
                const model::NodeVariedType& e = expected[n * T + j];
                EXPECT_EQ(a.QwToNode, e.QwToNode) << "trial " << trial << " node " << n << " step " << j;
                EXPECT_EQ(a.QwFrNode, e.QwFrNode) << "trial " << trial << " node " << n << " step " << j;
                EXPECT_EQ(a.nQwTo, e.nQwTo);
                EXPECT_EQ(a.nQwFr, e.nQwFr);
                EXPECT_EQ(a.QwToNodePipes, e.QwToNodePipes);
                EXPECT_EQ(a.QwFrNodePipes, e.QwFrNodePipes);
                EXPECT_EQ(static_cast<bool>(a.DoneIt), static_cast<bool>(e.DoneIt));
            }
        }
    }
    model::liveModel() = model::ModelData{};
}

TEST(NodeWaterBalance, ANodeWithMorePipesThanItsListsKeepsTheFirstAndSumsAll) {
    model::liveModel() = model::ModelData{};
    const std::size_t P = 30;
    model::ProjectSetupRecord.nPipes = P;
    model::ProjectSetupRecord.nNodes = 2;
    model::ProjectSetupRecord.nSteps = 1;
    model::PipeLayout.assign(P, model::PipeLayoutType{});
    model::WaterHydraulics.assign(P, 2);
    model::NodeFixed.assign(2, model::NodeFixedType{});
    model::NodeFixed[1].ID = 1;
    model::NodeVaried.assign(2, 1);
    for (std::size_t k = 0; k < P; ++k) {
        model::PipeLayout[k].UpNodeIDno = 0;
        model::PipeLayout[k].DwNodeIDno = 1;
        model::WaterHydraulics[k][0].Qw = 0.5;
    }
    engine::NodeWaterBalance();
    for (std::size_t n = 0; n < 2; ++n) {
        const model::NodeVariedType& node = model::NodeVaried[n][0];
        const auto& list = n == 0 ? node.QwFrNodePipes : node.QwToNodePipes;
        EXPECT_EQ(n == 0 ? node.nQwFr : node.nQwTo, 21);
        for (std::int32_t k = 0; k < 21; ++k) EXPECT_EQ(list[static_cast<std::size_t>(k)], k);
        EXPECT_EQ(n == 0 ? node.QwFrNode : node.QwToNode, 15.0);
    }
    model::liveModel() = model::ModelData{};
}

// ---- Wall shear stress ---------------------------------------------------------------

TEST_F(NetworkModel, WallShearStressByKind) {
    build({{"G1", 0, 1, "G", 0.5, 0.01, 20},
           {"P1", 1, 2, "P", 0.3, 0.0, 50},
           {"PR", 2, 3, "P", 0.0, 0.0, 50, "RECT", 0.4, 0.2},
           {"C1", 3, 4, "C", 1.0, 0.0, 5, "RECT", 1.0, 1.0},
           {"T1", 4, 5, "T", 1.0, 0.0, 5}},
          {12, 11, 10, 9, 8, 7}, 1, false);
    for (std::size_t p = 0; p < pipes(); ++p) setInflow(p, 0, p == 0 ? 0.05 : 0.0);
    setDefaultRestrictions();
    engine::CalculateHydraulics(work);
    for (std::size_t p = 0; p < pipes(); ++p) model::WallShear[p][0] = -1;

    // A gravity pipe without backwater: rho g R S with 9800.
    engine::WallShearStress(work, 0, 0);
    EXPECT_EQ(model::WallShear[0][0], static_cast<float>(water(0, 0).Aw / water(0, 0).PeriW * 9800 * 0.01));

    // Pressure mains: R g (V / (M R^(2/3)))^2 with g = 9.80665 and M = 25.4 / k^(1/6).
    const auto forceMain = [&](double R, double V) {
        const double M = 25.4 / std::pow(0.0015, 1.0 / 6.0);
        return static_cast<float>(R * 9.80665 * std::pow(V / (M * std::pow(R, 2.0 / 3.0)), 2));
    };
    EXPECT_NEAR(water(1, 0).Vw, 0.05 / (engine::kQuarterPi * 0.09), 1e-12);
    engine::WallShearStress(work, 1, 0);
    EXPECT_FLOAT_EQ(model::WallShear[1][0], forceMain(0.3 / 4, water(1, 0).Vw));
    // A rectangular main has its own hydraulic radius (not (W + H) / 8).
    engine::WallShearStress(work, 2, 0);
    EXPECT_NEAR(water(2, 0).Vw, 0.05 / 0.08, 1e-12);
    EXPECT_FLOAT_EQ(model::WallShear[2][0], forceMain(0.08 / 1.2, water(2, 0).Vw));
    // A chamber has none; a treatment element keeps what it had.
    engine::WallShearStress(work, 3, 0);
    EXPECT_EQ(model::WallShear[3][0], 0.0f);
    engine::WallShearStress(work, 4, 0);
    EXPECT_EQ(model::WallShear[4][0], -1.0f);

    // With backwater: the single-precision mean of the segments' tau.
    water(0, 0).HasBW = true;
    work.CalculatingHydraulics = true;
    water(0, 0).h0_Dw = model::PipeLayout[0].DwZ + 1.5 * water(0, 0).y_n;
    engine::BackwaterProfile(work, 0, 0);
    float mean = 0;
    for (const auto& g : model::BWsegments)
        mean = static_cast<float>(static_cast<double>(mean) + g.tau / static_cast<double>(model::BWsegmentCount));
    engine::WallShearStress(work, 0, 0);
    EXPECT_EQ(model::WallShear[0][0], mean);
    EXPECT_GT(mean, 0.0f);
}

} // namespace
} // namespace corvane
