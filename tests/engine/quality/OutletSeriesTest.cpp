#include "engine/quality/OutletSeries.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "ProcessPassSupport.h"
#include "engine/quality/StateFields.h"

using namespace corvane;
using engine::kEndOfSeries;
using model::VarParEndType;

namespace {

// ---- The straight line between two entries ------------------------------------------

TEST(SeriesValueAt, IsExactAtBothEntriesAndLinearBetween) {
    // Values whose naive line s t + (f0 - s t0) would not return f0 exactly.
    const double t0 = 1e11 + 0.1, t1 = 1e12, f0 = 1.0 / 3.0, f1 = 7.5e8;
    EXPECT_EQ(engine::seriesValueAt(t0, t0, f0, t1, f1), f0);
    EXPECT_EQ(engine::seriesValueAt(t1, t0, f0, t1, f1), f1);
    EXPECT_DOUBLE_EQ(engine::seriesValueAt(15, 10, 2, 20, 4), 3);
    // Before and after the two entries the line goes on.
    EXPECT_DOUBLE_EQ(engine::seriesValueAt(0, 10, 2, 20, 4), 0);
}

TEST(SeriesValueAt, TwoEntriesArrivingTogetherGiveTheLaterOne) {
    EXPECT_EQ(engine::seriesValueAt(50, 50, 1, 50, 9), 9);
    EXPECT_EQ(engine::seriesValueAt(60, 50, 1, 50, 9), 9);
}

// ---- Arrival order -----------------------------------------------------------------------

// The order as a pass-by-pass exchange of neighbours arriving strictly later,
// over all entries including the end entry, until a pass changes nothing.
std::vector<VarParEndType> referenceOrder(std::vector<VarParEndType> e) {
    bool changed = true;
    while (changed) {
        changed = false;
        for (std::size_t j = 0; j + 1 < e.size(); ++j) {
            if (e[j].TimeW > e[j + 1].TimeW) {
                std::swap(e[j], e[j + 1]);
                changed = true;
            }
        }
    }
    return e;
}

struct SortCase {
    const char* name;
    std::uint32_t steps;
    unsigned seed;
    int distinctTimes; // few distinct times: many entries arriving together
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class ArrivalOrder : public corvane::testing::ProcessNetwork, public ::testing::WithParamInterface<SortCase> {};

TEST_P(ArrivalOrder, EqualsTheReferenceStableOrderAndKeepsTheEndEntryLast) {
    const SortCase& c = GetParam();
    network(2, 0, c.steps);
    std::mt19937 random(c.seed);
    std::uniform_int_distribution<int> time(0, c.distinctTimes - 1);
    auto row = model::VarParEnd[1];
    for (std::size_t j = 0; j < c.steps; ++j) {
        row[j].TimeW = 1800.0 * time(random);
        row[j].TimeG = 1000.0 + static_cast<double>(j);
        row[j].Qw = 0.01 * static_cast<double>(j);
        row[j].SF = static_cast<double>(j); // each entry's own tag
        row[j].pH = 7 + 0.01 * static_cast<double>(j);
    }
    engine::SetOutletSentinels();
    row[c.steps].SF = -1;
    const std::vector<VarParEndType> before(row.begin(), row.end());

    engine::SortOutletSeries(run, 1);

    const std::vector<VarParEndType> expected = referenceOrder(before);
    for (std::size_t j = 0; j <= c.steps; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(row[j].TimeW, expected[j].TimeW);
        EXPECT_EQ(row[j].TimeG, expected[j].TimeG);
        EXPECT_EQ(row[j].Qw, expected[j].Qw);
        EXPECT_EQ(row[j].SF, expected[j].SF);
        EXPECT_EQ(row[j].pH, expected[j].pH);
    }
    EXPECT_EQ(row[c.steps].TimeW, kEndOfSeries);
    EXPECT_EQ(row[c.steps].TimeG, kEndOfSeries);
    EXPECT_EQ(row[c.steps].SF, -1);
    // The other pipe's row is not touched, apart from its end entry.
    EXPECT_EQ(model::VarParEnd[0][0].TimeW, 0);
    EXPECT_EQ(model::VarParEnd[0][c.steps].TimeW, kEndOfSeries);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrivalOrder,
                         ::testing::Values(SortCase{"oneStep", 1, 1, 3}, SortCase{"manyTies", 24, 2, 3},
                                           SortCase{"fewTies", 24, 3, 40}, SortCase{"allTogether", 12, 4, 1},
                                           SortCase{"longSeries", 500, 5, 50}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Storing the state of a step --------------------------------------------------------

class OutletStore : public corvane::testing::ProcessNetwork {
protected:
    void SetUp() override {
        ProcessNetwork::SetUp();
        network(1, 2, 3);
        connect(0, 0, 1);
        run.state.SF = 12;
        run.state.SH2Sdisw = 3;
        run.state.SH2Sw = 99; // not stored: derived from SH2Sdisw
        run.state.Scat = -0.5;
        run.state.pO2g = 0.2;
        run.state.pTracerg = 1e-5;
        run.state.SurfaceCorrosion = 0.7;
        run.state.pH = 7.2;
        run.speciation.HSToH2SRatio = 2;
    }
};

TEST_F(OutletStore, WaterFlowingStoresTheStateIntoTheStepAndTheNextEntry) {
    model::WaterHydraulics[0][1].Qw = 0.1;
    model::VarParEnd[0][1].TimeW = 123;
    model::VarParEnd[0][1].Qg = 0.4;
    engine::StoreOutletState(run, 0, 1);
    for (std::size_t k : {1u, 2u}) {
        const VarParEndType& e = model::VarParEnd[0][k];
        EXPECT_EQ(e.SF, 12);
        EXPECT_EQ(e.SH2Sdisw, 3);
        EXPECT_EQ(e.SH2Sw, 1);
        EXPECT_EQ(e.Scat, -0.5);
        EXPECT_EQ(e.pO2g, 0.2);
        EXPECT_EQ(e.pTracerg, 1e-5);
        EXPECT_EQ(e.SurfaceCorrosion, 0.7);
        EXPECT_EQ(e.pH, 7.2);
    }
    EXPECT_EQ(model::VarParEnd[0][0].SF, 0);
    EXPECT_EQ(model::VarParEnd[0][1].TimeW, 123); // times and flows stay
    EXPECT_EQ(model::VarParEnd[0][1].Qg, 0.4);
}

TEST_F(OutletStore, ADryStepKeepsOnlyTheAirAndOnlyWhenAirFlows) {
    model::VarParEnd[0][0].SF = 5;
    model::GasHydraulics[0][0].Qg = 0.3;
    engine::StoreOutletState(run, 0, 0);
    const VarParEndType& e = model::VarParEnd[0][0];
    EXPECT_EQ(e.SF, 0);
    EXPECT_EQ(e.SH2Sw, 0);
    EXPECT_EQ(e.SurfaceCorrosion, 0);
    EXPECT_EQ(e.pH, 0);
    EXPECT_EQ(e.pO2g, 0.2);
    EXPECT_EQ(e.pTracerg, 1e-5);

    model::GasHydraulics[0][0].Qg = 0;
    engine::StoreOutletState(run, 0, 0);
    EXPECT_EQ(model::VarParEnd[0][0].pO2g, 0);
    EXPECT_EQ(model::VarParEnd[0][1].pTracerg, 0);
}

TEST_F(OutletStore, AnEndPipeGivesItsOutletAirToItsDownstreamNode) {
    model::WaterHydraulics[0][2].Qw = 0.1;
    engine::StoreOutletState(run, 0, 2);
    EXPECT_EQ(model::NodeVaried[1][2].pO2g, 0); // not an end pipe
    model::PipeLayout[0].IsEndPipe = true;
    engine::StoreOutletState(run, 0, 2);
    EXPECT_EQ(model::NodeVaried[1][2].pO2g, 0.2);
    EXPECT_EQ(model::NodeVaried[1][2].pTracerg, 1e-5);
    EXPECT_EQ(model::NodeVaried[1][1].pO2g, 0);
    EXPECT_EQ(model::NodeVaried[0][2].pO2g, 0);
}

TEST_F(OutletStore, ATreatmentElementStoresIntoItsOwnSeriesLikeAGravityPipe) {
    kind(0, "T");
    model::WaterHydraulics[0][0].Qw = 0.1;
    engine::storeStepOutlet(run, 0, 0);
    EXPECT_EQ(model::VarParEnd[0][0].SF, 12);
    EXPECT_TRUE(run.pressureMain.OutletSeries.empty()); // the working series is not touched
    // A pressure main goes through the working series.
    kind(0, "P");
    run.state.SF = 4;
    engine::storeStepOutlet(run, 0, 0);
    EXPECT_EQ(run.pressureMain.OutletSeries[0].SF, 4);
    EXPECT_EQ(model::VarParEnd[0][0].SF, 12);
}

// ---- Pressure mains ------------------------------------------------------------------------

class PressureMain : public corvane::testing::ProcessNetwork {
protected:
    // Four steps of a pressure main with residence times that make the water
    // of step 1 arrive before that of step 0 and step 3 before step 2; the
    // working state of step j carries SF = 10 (j + 1) and pO2g = 0.01 (j + 1).
    void runSteps() {
        network(1, 0, 4);
        kind(0, "P");
        const double residence[] = {5000, 1000, 4000, 200};
        engine::ClearOutletSeries(run);
        for (std::uint32_t j = 0; j < 4; ++j) {
            model::ProjectSetupRecord.CurrentTime = 3600.0 * j;
            model::WaterHydraulics[0][j].Qw = 0.2;
            model::WaterHydraulics[0][j].ResidenceTimeW = residence[j];
            model::VarParEnd[0][j].TimeW = 3600.0 * j + residence[j];
            run.state.SF = 10.0 * (j + 1);
            run.state.pO2g = 0.01 * (j + 1);
            run.state.pH = 7 + 0.1 * j;
            engine::StorePressureMainOutletState(run, 0, j);
        }
        engine::SetOutletSentinels();
    }
};

TEST_F(PressureMain, StoresTheWorkingSeriesWithItsArrivalTimes) {
    runSteps();
    const auto& s = run.pressureMain.OutletSeries;
    EXPECT_EQ(s[0].TimeW, 5000);
    EXPECT_EQ(s[1].TimeW, 4600);
    EXPECT_EQ(s[3].TimeW, 11000);
    EXPECT_EQ(s[4].TimeW, kEndOfSeries);
    EXPECT_EQ(s[4].SF, 40); // the end entry carries the last step
    EXPECT_EQ(s[2].SF, 30);
    // The pipe's own row receives only the pH.
    EXPECT_EQ(model::VarParEnd[0][2].SF, 0);
    EXPECT_DOUBLE_EQ(model::VarParEnd[0][2].pH, 7.2);
}

TEST_F(PressureMain, ResamplingIsExactAtTheStoredArrivalsAndLinearBetween) {
    runSteps();
    // Entry 3 of the pipe arrives between the second and third working arrival.
    model::VarParEnd[0][3].TimeW = 8000;
    engine::SortOutletSeries(run, 0);
    const auto row = model::VarParEnd[0];
    // Arrival order: 4600 (step 1), 5000 (step 0), 8000, 11200 (step 2).
    EXPECT_EQ(row[0].TimeW, 4600);
    EXPECT_EQ(row[0].SF, 20);
    EXPECT_EQ(row[0].pO2g, 0.02);
    EXPECT_EQ(row[1].TimeW, 5000);
    EXPECT_EQ(row[1].SF, 10);
    EXPECT_EQ(row[1].pO2g, 0.01);
    // Working arrivals 5000 (SF 10) and 11000 (SF 40): 8000 lies half-way.
    EXPECT_DOUBLE_EQ(row[2].SF, 25);
    EXPECT_EQ(row[3].TimeW, 11200);
    EXPECT_EQ(row[3].SF, 30);
    EXPECT_DOUBLE_EQ(row[3].pH, 7.2); // the pH is not resampled
    EXPECT_EQ(row[4].TimeW, kEndOfSeries);
}

TEST_F(PressureMain, BeforeTheFirstArrivalTheFirstStateAfterTheLastTheLastStates) {
    runSteps();
    model::VarParEnd[0][0].TimeW = 100;
    model::VarParEnd[0][2].TimeW = 50000;
    engine::SortOutletSeries(run, 0);
    const auto row = model::VarParEnd[0];
    EXPECT_EQ(row[0].TimeW, 100);
    EXPECT_EQ(row[0].SF, 20); // the earliest working arrival: step 1
    EXPECT_EQ(row[3].TimeW, 50000);
    // Between the last working arrival (step 2, SF 30, at 11200) and the end
    // entry (SF 40 at 1e12): practically the last arrival's state.
    EXPECT_NEAR(row[3].SF, 30, 1e-6);
}

TEST_F(PressureMain, ADryStepStoresZerosButStillItsArrivalTime) {
    network(1, 0, 2);
    kind(0, "P");
    engine::ClearOutletSeries(run); // sizes the working series
    run.pressureMain.OutletSeries[0].SF = 3;
    run.pressureMain.OutletSeries[0].TimeG = 8;
    model::ProjectSetupRecord.CurrentTime = 3600;
    model::WaterHydraulics[0][1].ResidenceTimeW = 250;
    run.state.SF = 9;
    engine::StorePressureMainOutletState(run, 0, 1);
    EXPECT_EQ(run.pressureMain.OutletSeries[1].SF, 0);
    EXPECT_EQ(run.pressureMain.OutletSeries[1].TimeW, 3850);
    EXPECT_EQ(run.pressureMain.OutletSeries[2].TimeW, kEndOfSeries);

    run.pressureMain.OutletSeries[0].Qw = 1;
    run.pressureMain.OutletSeries[0].pH = 6;
    run.pressureMain.OutletSeries[2].SF = 5;
    engine::ClearOutletSeries(run);
    EXPECT_EQ(run.pressureMain.OutletSeries[0].SF, 0);
    EXPECT_EQ(run.pressureMain.OutletSeries[0].Qw, 0);
    EXPECT_EQ(run.pressureMain.OutletSeries[1].TimeW, 0);
    EXPECT_EQ(run.pressureMain.OutletSeries[0].TimeG, 8); // kept
    EXPECT_EQ(run.pressureMain.OutletSeries[0].pH, 6);    // kept
    EXPECT_EQ(run.pressureMain.OutletSeries[2].SF, 5);    // the end entry is kept
}

} // namespace
