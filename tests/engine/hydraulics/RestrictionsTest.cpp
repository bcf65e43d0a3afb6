// Flow restrictions and weirs: the weir head against the weir law, the lists
// of restricted pipes with the pipes below them, the volumes a restriction
// holds back and releases, and the restriction iteration on a network: the
// water held back comes out again below the restriction, for every
// restriction of the network.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NetworkModel.h"
#include "engine/hydraulics/BackwaterPass.h"
#include "engine/hydraulics/NetworkHydraulics.h"
#include "engine/hydraulics/Restrictions.h"
#include "engine/hydraulics/Sections.h"

namespace corvane {
namespace {

using testing::NetworkModel;
using testing::PipeSpec;

// ---- Weir head -------------------------------------------------------------------------

double weirFlow(double h, double P, double b) { return (0.4 + 0.053 * h / P) * b * std::sqrt(19.604) * std::pow(h, 1.5); }

// The head of the weir law by bisection (the flow grows with the head).
double exactHead(double Q, double P, double b) {
    double lo = 0, hi = 1;
    while (weirFlow(hi, P, b) < Q) hi *= 2;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (weirFlow(mid, P, b) < Q ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

struct WeirCase {
    double P, b, Q, yn;
};

class WeirHeadTest : public NetworkModel, public ::testing::WithParamInterface<WeirCase> {};

TEST_P(WeirHeadTest, TheHeadPassesTheFlowByTheWeirLaw) {
    const WeirCase c = GetParam();
    build({{"W", 0, 1, "G", c.b, 0.005, 20, "RECT", c.b, 2.0}}, {10, 9.9}, 1, false);
    model::VarParCstart[0][0].Hweir = c.P;
    water(0, 0).Qw = c.Q;
    water(0, 0).y_n = c.yn;
    const double h = engine::WeirHead(0, 0);
    // The search stops once the flow at the head before its last step lies
    // within 0.1 %; the last step moves the head by at most a few per cent.
    EXPECT_NEAR(weirFlow(h, c.P, c.b) / c.Q, 1.0, 0.01);
    EXPECT_NEAR(h / exactHead(c.Q, c.P, c.b), 1.0, 0.01);
    EXPECT_EQ(model::RunWarningsCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(Weirs, WeirHeadTest,
                         ::testing::Values(WeirCase{0.5, 2.0, 0.2, 0.3},   // starts above the head
                                           WeirCase{0.5, 2.0, 0.2, 0.01},  // starts far below
                                           WeirCase{1.2, 1.0, 0.05, 0.2},  //
                                           WeirCase{0.3, 3.0, 2.5, 1e6},   // flowing full: starts at 1 m
                                           WeirCase{0.8, 0.6, 0.001, 0.05}));

TEST_F(NetworkModel, AWeirWithoutHeightOrFlowHasNoHeadAndAWeirWithoutWidthEndsAtItsBound) {
    build({{"W", 0, 1, "G", 1.0, 0.005, 20, "RECT", 1.0, 1.0}}, {10, 9.9}, 1, false);
    water(0, 0).Qw = 0.1;
    water(0, 0).y_n = 0.2;
    EXPECT_EQ(engine::WeirHead(0, 0), 0.0); // no weir height
    model::VarParCstart[0][0].Hweir = 0.5;
    water(0, 0).Qw = 0;
    EXPECT_EQ(engine::WeirHead(0, 0), 0.0); // no flow
    water(0, 0).Qw = 0.1;
    model::PipeLayout[0].Width = 0;
    const double h = engine::WeirHead(0, 0);
    EXPECT_TRUE(std::isfinite(h));
    ASSERT_EQ(model::RunWarningsCount, 1u);
    EXPECT_NE(model::RunWarnings[0].find("weir head"), std::string::npos);
}

// ---- Lists -----------------------------------------------------------------------------

TEST_F(NetworkModel, ListsHoldTheRestrictedPipesWithThePipesBelowThem) {
    // R (mode 1) ends at node 1, which three pipes leave; W (weir) ends the
    // network.
    build({{"X", 1, 3, "G", 0.5, 0.01, 20},
           {"R", 0, 1, "G", 0.5, 0.01, 20},
           {"Y", 1, 4, "G", 0.5, 0.01, 20},
           {"W", 5, 6, "G", 1.0, 0.005, 20, "RECT", 1.0, 1.0},
           {"Z", 1, 2, "G", 0.5, 0.01, 20}},
          {10.2, 10, 9.8, 9.8, 9.8, 10, 9.9}, 2, false);
    model::PipeLayout[1].FlowRestrictionMode = 1;
    model::PipeLayout[3].FlowRestrictionMode = 2;
    setInflow(3, 0, 0.1);
    setInflow(1, 0, 0.05);
    for (std::size_t j = 0; j < 2; ++j) model::VarParCstart[3][j].Hweir = 0.4;
    setDefaultRestrictions();
    engine::CalculateHydraulics(work);
    engine::BuildRestrictionLists();

    ASSERT_EQ(model::RestrictionListMode1.size(), 1u);
    const model::RestrictedType& r = model::RestrictionListMode1[0];
    EXPECT_EQ(r.PipeNo, 1u);
    EXPECT_EQ(r.DwPipes, (std::vector<std::int32_t>{0, 2, 4}));
    EXPECT_EQ(r.delta_h0_dw, (std::vector<double>{0, 0}));
    EXPECT_EQ(r.h0_dwOriginal, (std::vector<double>{0, 0}));

    ASSERT_EQ(model::RestrictionListMode2.size(), 1u);
    const model::RestrictedType& w = model::RestrictionListMode2[0];
    EXPECT_EQ(w.PipeNo, 3u);
    EXPECT_TRUE(w.DwPipes.empty());
    EXPECT_EQ(w.delta_h0_dw[0], 0.4 + engine::WeirHead(3, 0));
    EXPECT_GT(w.delta_h0_dw[0], 0.4);
    EXPECT_EQ(w.delta_h0_dw[1], 0.4); // a step without flow: the weir height alone
    EXPECT_EQ(w.h0_dwOriginal.size(), 2u);

    // Rebuilt from empty.
    engine::BuildRestrictionLists();
    EXPECT_EQ(model::RestrictionListMode1.size(), 1u);
    EXPECT_EQ(model::RestrictionListMode2.size(), 1u);
}

// ---- The volumes held back and released -------------------------------------------------

// The schedule written out from its meaning: the volume held grows by what
// cannot pass and is paid out from spare capacity.
struct Bookkeeping {
    std::vector<double> heldBack, released;
    double heldAtEnd = 0;
};

Bookkeeping bookkeeping(const std::vector<double>& qu, const std::vector<double>& qr, double dt) {
    Bookkeeping b;
    const std::size_t T = qu.size();
    b.heldBack.resize(T);
    b.released.resize(T);
    for (std::size_t j = 0; j + 1 < T; ++j) b.heldBack[j] = dt * ((qu[j] + qu[j + 1]) / 2 - (qr[j] + qr[j + 1]) / 2);
    if (T >= 3)
        b.heldBack[T - 1] = 2 * b.heldBack[T - 2] - b.heldBack[T - 3];
    else
        b.heldBack[T - 1] = dt * (qu[T - 1] - qr[T - 1]);
    double held = 0;
    for (std::size_t j = 0; j < T; ++j) {
        const double v = b.heldBack[j];
        if (v < 0) {
            b.released[j] = std::min(-v, held);
            held -= b.released[j];
        } else {
            held += v;
        }
    }
    b.heldAtEnd = held;
    return b;
}

void expectSchedule(const std::vector<double>& qu, const std::vector<double>& qr, double dt) {
    const engine::RestrictionSchedule s = engine::restrictionSchedule(qu, qr, dt);
    const Bookkeeping b = bookkeeping(qu, qr, dt);
    const double scale = dt * (*std::max_element(qu.begin(), qu.end()) + *std::max_element(qr.begin(), qr.end()));
    double released = 0, heldBack = 0;
    for (std::size_t j = 0; j < qu.size(); ++j) {
        EXPECT_NEAR(s.heldBack[j], b.heldBack[j], 1e-12 * scale) << "step " << j;
        EXPECT_NEAR(s.release[j] * dt, b.released[j], 1e-9 * scale) << "step " << j;
        EXPECT_GE(s.release[j], 0.0);
        released += s.release[j] * dt;
        heldBack += std::max(s.heldBack[j], 0.0);
    }
    const double heldAtEnd = std::max(s.excess.back(), 0.0);
    EXPECT_NEAR(heldAtEnd, b.heldAtEnd, 1e-9 * scale);
    EXPECT_NEAR(released + heldAtEnd, heldBack, 1e-9 * scale * static_cast<double>(qu.size()));
}

TEST(RestrictionSchedule, ReleasesWhatWasHeldBackWhenThereIsSpareCapacity) {
    const std::vector<double> qu = {0.02, 0.06, 0.09, 0.08, 0.03, 0.01, 0.01, 0.01, 0.01};
    const std::vector<double> qr(qu.size(), 0.05);
    expectSchedule(qu, qr, 600);
    const engine::RestrictionSchedule s = engine::restrictionSchedule(qu, qr, 600);
    // All is released before the end: the releases are the held-back volume.
    EXPECT_EQ(std::max(s.excess.back(), 0.0), 0.0);
    double released = 0, heldBack = 0;
    for (std::size_t j = 0; j < qu.size(); ++j) {
        released += s.release[j] * 600;
        heldBack += std::max(s.heldBack[j], 0.0);
    }
    EXPECT_GT(heldBack, 0);
    EXPECT_NEAR(released, heldBack, 1e-9);
    // Nothing held, nothing released.
    const engine::RestrictionSchedule none = engine::restrictionSchedule(std::vector<double>(5, 0.01), qr, 600);
    for (double r : none.release) EXPECT_EQ(r, 0.0);
}

TEST(RestrictionSchedule, HoldsTheVolumeBalanceOnRandomSeries) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> flow(0.0, 0.1);
    for (int trial = 0; trial < 50; ++trial) {
        const std::size_t T = 1 + rng() % 30;
        std::vector<double> qu(T), qr(T);
        for (std::size_t j = 0; j < T; ++j) {
            qu[j] = flow(rng);
            qr[j] = 0.02 + flow(rng) / 2;
        }
        SCOPED_TRACE("trial " + std::to_string(trial) + ", " + std::to_string(T) + " steps");
        expectSchedule(qu, qr, 900);
    }
}

TEST(RestrictionSchedule, ShortSeriesTakeTheLastStepsOwnVolume) {
    // One step: its own rectangle.
    engine::RestrictionSchedule s = engine::restrictionSchedule(std::vector<double>{0.08}, std::vector<double>{0.05}, 100);
    ASSERT_EQ(s.heldBack.size(), 1u);
    EXPECT_NEAR(s.heldBack[0], 3.0, 1e-12);
    EXPECT_EQ(s.release[0], 0.0);
    // Two steps: the trapezoid, then the last step's own rectangle.
    s = engine::restrictionSchedule(std::vector<double>{0.08, 0.02}, std::vector<double>{0.05, 0.05}, 100);
    EXPECT_NEAR(s.heldBack[0], 0.0, 1e-12);
    EXPECT_NEAR(s.heldBack[1], -3.0, 1e-12);
    // Three steps or more: the per-step volume extrapolated from the two before.
    s = engine::restrictionSchedule(std::vector<double>{0.06, 0.08, 0.1}, std::vector<double>(3, 0.05), 100);
    EXPECT_NEAR(s.heldBack[0], 2.0, 1e-12);
    EXPECT_NEAR(s.heldBack[1], 4.0, 1e-12);
    EXPECT_NEAR(s.heldBack[2], 6.0, 1e-12);
    EXPECT_NEAR(s.excess[2], 12.0, 1e-12);
    expectSchedule({0.06, 0.08, 0.1}, std::vector<double>(3, 0.05), 100);
}

// ---- The iteration on a network ---------------------------------------------------------

// Chains A → R → D → E: A long (it stores the water R holds back), R
// restricted with backwater (mode 1), D below R without an own inflow and with
// divider 1. With `pairs` = 2 a second such chain in the same network.
class IterationTest : public NetworkModel {
protected:
    static constexpr double kStep = 600;
    static constexpr double kLimit = 0.05;
    static constexpr std::size_t kChain = 4;

    void buildChains(std::size_t pairs, const std::vector<double>& inflowA, double diameterA = 0.8) {
        std::vector<PipeSpec> specs;
        std::vector<double> z;
        for (std::size_t c = 0; c < pairs; ++c) {
            const int n = static_cast<int>(5 * c);
            specs.push_back({"A" + std::to_string(c), n, n + 1, "G", diameterA, 0.001, 600});
            specs.push_back({"R" + std::to_string(c), n + 1, n + 2, "G", 0.5, 0.003, 20});
            specs.push_back({"D" + std::to_string(c), n + 2, n + 3, "G", 0.8, 0.003, 50});
            specs.push_back({"E" + std::to_string(c), n + 3, n + 4, "G", 0.8, 0.003, 50});
            for (double level : {20.0, 19.4, 19.34, 19.19, 19.04}) z.push_back(level);
        }
        build(specs, z, static_cast<std::uint32_t>(inflowA.size()), true, kStep);
        for (std::size_t c = 0; c < pairs; ++c) {
            model::PipeLayout[kChain * c + 1].FlowRestrictionMode = 1;
            for (std::size_t j = 0; j < steps(); ++j) {
                setInflow(kChain * c, j, inflowA[j]);
                model::VarParCstart[kChain * c + 1][j].Qrestriction = kLimit;
                model::VarParCstart[kChain * c + 1][j].RestrictionLoaded = true;
            }
        }
        setDefaultRestrictions();
    }

    // The hydraulics stage up to the iteration, as the driver runs it; the
    // flows of every pipe before any release are kept.
    void runStage() {
        work.CalculatingHydraulics = true;
        engine::CalculateHydraulics(work);
        before.assign(pipes(), std::vector<double>(steps()));
        unrestricted.assign(pipes(), std::vector<double>(steps()));
        limit.assign(pipes(), std::vector<double>(steps()));
        for (std::size_t p = 0; p < pipes(); ++p) {
            for (std::size_t j = 0; j < steps(); ++j) {
                before[p][j] = water(p, j).Qw;
                unrestricted[p][j] = model::VarParCstart[p][j].Qunrestricted;
                limit[p][j] = model::VarParCstart[p][j].Qrestriction;
            }
        }
        engine::BuildRestrictionLists();
        engine::CalculateBackwater(work, false);
        for (auto& w : model::WaterHydraulics.all()) w.VwaterUnrestricted = w.VolWater;
        engine::IterateRestrictions(work);
    }

    // Checks, for the chain's restriction, that the pipe below it carries the
    // released water on top of what it carried before, step by step as the
    // bookkeeping of the held volume says, and that the releases and the
    // volume held at the end make up all the water held back.
    void expectReleasedBelow(std::size_t chain, double ownInflowOfD) {
        const std::size_t r = kChain * chain + 1;
        const std::size_t d = r + 1;
        const Bookkeeping b = bookkeeping(unrestricted[r], limit[r], kStep);
        double released = 0, heldBack = 0;
        for (std::size_t j = 0; j < steps(); ++j) {
            const double release = water(d, j).Qw - before[d][j];
            EXPECT_NEAR(release * kStep, b.released[j], 1e-9) << "chain " << chain << " step " << j;
            released += release * kStep;
            heldBack += std::max(b.heldBack[j], 0.0);
            // The own inflow of the pipe below is kept during the release
            // pass and restored after it.
            EXPECT_EQ(model::runInflow[d][j], ownInflowOfD);
        }
        EXPECT_GT(heldBack, 1.0) << "the restriction must hold water back";
        EXPECT_GT(released, 1.0) << "and release it";
        EXPECT_NEAR(released + b.heldAtEnd, heldBack, 1e-8);
    }

    // The steps in which the chain's restriction holds water back (its
    // target E > 0), each with E and the volume S that A, the pipe above it,
    // stores over what it stores without the restriction.
    struct Held {
        std::size_t step;
        double target, stored, tolerance;
        bool met() const { return std::abs(stored - target) < tolerance; }
    };
    std::vector<Held> heldAbove(std::size_t chain) const {
        const std::size_t r = kChain * chain + 1, a = kChain * chain;
        const engine::RestrictionSchedule s = engine::restrictionSchedule(unrestricted[r], limit[r], kStep);
        std::vector<Held> held;
        for (std::size_t j = 0; j < steps(); ++j)
            if (s.excess[j] > 0)
                held.push_back({j, s.excess[j], water(a, j).VolWater - water(a, j).VwaterUnrestricted,
                                30 * unrestricted[r][j]});
        return held;
    }

    std::vector<std::vector<double>> before, unrestricted, limit;
};

const std::vector<double> kPeakThenLow = {0.02, 0.02, 0.06, 0.08, 0.08, 0.07, 0.04, 0.02, 0.01, 0.01, 0.01, 0.01};

TEST_F(IterationTest, TheWaterHeldBackIsReleasedBelowTheRestriction) {
    buildChains(1, kPeakThenLow);
    runStage();
    for (const auto& line : model::RunWarnings) ADD_FAILURE() << line;
    expectReleasedBelow(0, 0.0);
    const std::size_t r = 1;
    const Bookkeeping b = bookkeeping(unrestricted[r], limit[r], kStep);
    EXPECT_NEAR(b.heldAtEnd, 0.0, 1e-12) << "the low flows at the end release everything";
    // The restriction cut the inflow in the peak steps, when the peak has
    // passed A.
    std::size_t cut = 0;
    for (std::size_t j = 0; j < steps(); ++j) {
        if (unrestricted[r][j] <= kLimit) continue;
        ++cut;
        EXPECT_TRUE(model::VarParCstart[r][j].ISrestricted) << "step " << j;
        EXPECT_EQ(water(r, j).Qw, kLimit) << "step " << j;
    }
    EXPECT_GE(cut, 2u);
    // The levels below R rose where water is held, and nowhere else.
    const model::RestrictedType& entry = model::RestrictionListMode1[0];
    const engine::RestrictionSchedule s = engine::restrictionSchedule(unrestricted[r], limit[r], kStep);
    for (std::size_t j = 0; j < steps(); ++j) {
        if (s.excess[j] > 0)
            EXPECT_GT(entry.delta_h0_dw[j], 0.0) << "step " << j;
        else
            EXPECT_EQ(entry.delta_h0_dw[j], 0.0) << "step " << j;
        EXPECT_EQ(entry.h0_dwOriginal.size(), steps());
    }
    // A is upstream of R and stores the water; affected steps carry the
    // restricted share of their flow.
    EXPECT_EQ(model::UpstreamPipeLists[0], (std::vector<std::int32_t>{0}));
    for (std::size_t j = 0; j < steps(); ++j) {
        if (!water(0, j).RestrictionAffected) continue;
        EXPECT_DOUBLE_EQ(water(0, j).QrestrictionAffected, water(0, j).Qw * limit[r][j] / unrestricted[r][j]);
    }
}

// The level the iteration keeps is the one whose stored volume met the
// target: A stores what R holds back, within 30 s of flow, in every step
// that holds water back, with one restriction and with two.
TEST_F(IterationTest, ThePipeAboveStoresTheVolumeHeldBackInEveryStep) {
    for (const std::size_t pairs : {std::size_t{1}, std::size_t{2}}) {
        reset();
        buildChains(pairs, kPeakThenLow);
        runStage();
        for (const auto& line : model::RunWarnings) ADD_FAILURE() << line;
        for (std::size_t c = 0; c < pairs; ++c) {
            const auto held = heldAbove(c);
            EXPECT_GE(held.size(), 3u);
            for (const Held& h : held)
                EXPECT_TRUE(h.met()) << pairs << " chains, chain " << c << " step " << h.step << ": " << h.stored
                                     << " m3 stored for " << h.target << " m3";
        }
    }
}

// A pipe above that cannot store what the restriction holds back: the
// iteration ends without meeting the target, and the run's warnings name the
// restriction, the step, the target and the volume stored, for every such
// step and no other.
TEST_F(IterationTest, APipeAboveTooSmallToStoreTheWaterHeldBackIsWarnedOf) {
    buildChains(1, kPeakThenLow, 0.35);
    runStage();
    std::size_t off = 0;
    for (const Held& h : heldAbove(0)) {
        const std::string line = engine::restrictionVolumeWarning(1, static_cast<std::uint32_t>(h.step), h.target,
                                                                  h.stored, 0);
        const bool warned = std::find(model::RunWarnings.begin(), model::RunWarnings.end(), line) !=
                            model::RunWarnings.end();
        EXPECT_EQ(warned, !h.met()) << line;
        off += !h.met();
    }
    EXPECT_GE(off, 1u) << "A cannot store all of it";
    EXPECT_EQ(model::RunWarnings.size(), off) << ::testing::PrintToString(model::RunWarnings);
}

TEST(RestrictionWarning, NamesThePipeTheStepTheTargetTheVolumeStoredAndWhyTheIterationEnded) {
    model::PipeLayout.assign(2, model::PipeLayoutType{});
    model::PipeLayout[1].PipeName = "R7";
    EXPECT_EQ(engine::restrictionVolumeWarning(1, 3, 7998.25, 786.5, 0),
              "The restriction of the pipe R7 holds back 7998.250 m3 in time step 4, but the pipes upstream of it "
              "store 786.500 m3: the stored volume no longer changes with the water level; the last level is used.");
    EXPECT_EQ(engine::restrictionVolumeWarning(1, 0, 3.5, 2.25, 500),
              "The restriction of the pipe R7 holds back 3.500 m3 in time step 1, but the pipes upstream of it store "
              "2.250 m3: the iteration of the water level reached its limit of 500 passes; the last level is used.");
    model::PipeLayout.clear();
}

TEST_F(IterationTest, EveryRestrictionReleasesItsWaterAndThePipesBelowKeepTheirOwnInflows) {
    buildChains(2, kPeakThenLow);
    // The pipe below the second restriction has an inflow of its own.
    for (std::size_t j = 0; j < steps(); ++j) setInflow(kChain + 2, j, 0.004);
    runStage();
    expectReleasedBelow(0, 0.0);
    expectReleasedBelow(1, 0.004);
    EXPECT_EQ(model::UpstreamPipeLists.size(), 2u);
    EXPECT_EQ(model::UpstreamPipeLists[1], (std::vector<std::int32_t>{static_cast<std::int32_t>(kChain)}));
}

TEST_F(IterationTest, ASeriesEndingInThePeakKeepsWaterHeld) {
    buildChains(1, {0.02, 0.03, 0.06, 0.08, 0.09, 0.09});
    runStage();
    const Bookkeeping b = bookkeeping(unrestricted[1], limit[1], kStep);
    EXPECT_GT(b.heldAtEnd, 1.0);
    for (std::size_t j = 0; j < steps(); ++j) EXPECT_NEAR(water(2, j).Qw, before[2][j], 1e-15) << "no release";
}

} // namespace
} // namespace corvane
