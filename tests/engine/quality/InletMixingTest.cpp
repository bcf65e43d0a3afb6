#include "engine/quality/InletMixing.h"

#include <gtest/gtest.h>

#include "ProcessPassSupport.h"
#include "engine/quality/OutletSeries.h"
#include "model/ParameterDraws.h"

using namespace corvane;

namespace {

// Three pipes (0, 1, 2) meet at node 0 and feed pipe 3, which leaves it
// towards node 1. Each upstream pipe's outlet series carries its own flow and
// tracer concentration; pipe 3 has an own inflow of its own concentration.
class Mixing : public corvane::testing::ProcessNetwork {
protected:
    void junction(std::uint32_t steps) {
        network(4, 2, steps);
        for (std::uint32_t u = 0; u < 3; ++u) connect(u, -1, 0);
        connect(3, 0, 1);
        upstream(3, {0, 1, 2});
        for (std::size_t j = 0; j <= steps; ++j) {
            model::WaterHydraulics[3][j].FlowDivider = 1;
            model::WaterHydraulics[3][j].Qw = 0.5;
        }
        engine::SetOutletSentinels();
    }
    // Entry k of upstream pipe u: arrival time, flow, tracer.
    static void outlet(std::uint32_t u, std::size_t k, double timeW, double qw, double tracer) {
        auto& e = model::VarParEnd[u][k];
        e.TimeW = timeW;
        e.Qw = qw;
        e.STracer = tracer;
        e.SF = 2 * tracer;
        e.HnCO2tot = 0.001 * tracer;
    }
    static void ownInflow(std::uint32_t pipe, std::size_t step, double qw, double tracer) {
        model::runInflow[pipe][step] = qw;
        model::runSource[pipe][step].STracer = tracer;
        model::runSource[pipe][step].SF = 2 * tracer;
    }
};

TEST_F(Mixing, ASteadyJunctionGivesTheFlowWeightedMeanOfWhatEnters) {
    junction(1);
    outlet(0, 0, 900, 0.010, 4.0);
    outlet(1, 0, 700, 0.025, 1.5);
    outlet(2, 0, 100, 0.003, 11.0);
    ownInflow(3, 0, 0.002, 0.25);
    // The converted inflow is not the run's: it must not be read.
    model::runSource[3][0].Qw = 100;
    engine::InletMixing(run, 3, 0);

    const double load = 0.25 * 0.002 + 4.0 * 0.010 + 1.5 * 0.025 + 11.0 * 0.003;
    const double flow = 0.002 + 0.010 + 0.025 + 0.003;
    EXPECT_DOUBLE_EQ(run.state.STracer, load / flow);
    EXPECT_DOUBLE_EQ(run.state.SF, 2 * load / flow);
    // The upstream node records the mixed water.
    EXPECT_EQ(model::NodeVaried[0][0].STracer, run.state.STracer);
    EXPECT_EQ(model::NodeVaried[0][0].SF, run.state.SF);
}

TEST_F(Mixing, TheFlowDividerOfThePipeWeightsTheUpstreamWater) {
    junction(1);
    outlet(0, 0, 0, 0.010, 4.0);
    outlet(1, 0, 0, 0.030, 1.0);
    ownInflow(3, 0, 0.010, 2.0);
    model::WaterHydraulics[3][0].FlowDivider = 0.5;
    engine::InletMixing(run, 3, 0);
    const double load = 2.0 * 0.010 + 0.5 * (4.0 * 0.010 + 1.0 * 0.030);
    EXPECT_DOUBLE_EQ(run.state.STracer, load / (0.010 + 0.5 * 0.040));
}

TEST_F(Mixing, WithFlowVariationEachUpstreamSeriesIsReadAtTheCurrentTime) {
    junction(4);
    model::ProjectSetupRecord.FlowVariation = true;
    // Pipe 0 arrives at 0, 3600, 7200, 10800; pipe 1 half an hour later;
    // pipe 2 only from 20000 on (nothing has arrived at the times read).
    for (std::size_t k = 0; k < 4; ++k) {
        const double kk = static_cast<double>(k);
        outlet(0, k, 3600 * kk, 0.01 * (kk + 1), 1 + kk);
        outlet(1, k, 1800 + 3600 * kk, 0.02, 10 - kk);
        outlet(2, k, 20000 + 3600 * kk, 0.005 * (kk + 1), 50);
    }
    for (std::size_t j = 0; j < 4; ++j) ownInflow(3, j, 0.001, 0.5);

    struct Read {
        double t;
        double q0, c0, q1, c1;
    };
    // At 5400 s: pipe 0 half-way between entries 1 and 2, pipe 1 exactly at
    // its entry 1 (an arrival time: that entry's values); at 1800 s pipe 1
    // exactly at entry 0, pipe 0 half-way between 0 and 1.
    for (const Read& r : {Read{5400, 0.025, 2.5, 0.02, 9}, Read{1800, 0.015, 1.5, 0.02, 10},
                          Read{3600, 0.02, 2, 0.02, 9.5}}) {
        SCOPED_TRACE(r.t);
        model::ProjectSetupRecord.CurrentTime = r.t;
        const auto step = static_cast<std::uint32_t>(r.t / 3600);
        engine::InletMixing(run, 3, step);
        // Pipe 2 has not yet arrived: its entry 0 as it is.
        const double load = 0.5 * 0.001 + r.c0 * r.q0 + r.c1 * r.q1 + 50 * 0.005;
        const double flow = 0.001 + r.q0 + r.q1 + 0.005;
        EXPECT_NEAR(run.state.STracer, load / flow, 1e-12 * load / flow);
    }
}

TEST_F(Mixing, AtAStoredArrivalTheEntryIsTakenExactly) {
    junction(3);
    model::ProjectSetupRecord.FlowVariation = true;
    // Values whose straight line, evaluated naively, misses the entry.
    outlet(0, 0, 0.1, 0.011, 1.0 / 3.0);
    outlet(0, 1, 3600.7, 0.013, 7e5);
    outlet(0, 2, 7300.3, 0.017, 0.1);
    for (std::uint32_t k = 0; k < 3; ++k) {
        const double t = model::VarParEnd[0][k].TimeW;
        model::ProjectSetupRecord.CurrentTime = t;
        engine::InletMixing(run, 3, 0);
        // Exact up to the division of the load by the flow.
        EXPECT_DOUBLE_EQ(run.state.STracer, model::VarParEnd[0][k].STracer) << k;
        EXPECT_DOUBLE_EQ(run.state.SF, model::VarParEnd[0][k].SF) << k;
    }
}

TEST_F(Mixing, EntriesArrivingTogetherGiveTheLaterOne) {
    junction(3);
    model::ProjectSetupRecord.FlowVariation = true;
    outlet(0, 0, 0, 0.01, 1);
    outlet(0, 1, 3600, 0.01, 2);
    outlet(0, 2, 3600, 0.01, 3);
    model::ProjectSetupRecord.CurrentTime = 3600;
    engine::InletMixing(run, 3, 1);
    EXPECT_DOUBLE_EQ(run.state.STracer, 3);
    model::ProjectSetupRecord.CurrentTime = 5400;
    engine::InletMixing(run, 3, 1);
    EXPECT_DOUBLE_EQ(run.state.STracer, 3); // the last entry and the end entry (which has no water)
}

TEST_F(Mixing, WhereOnlyOneOfTheTwoEntriesCarriesWaterItsConcentrationsAreUsed) {
    junction(3);
    model::ProjectSetupRecord.FlowVariation = true;
    outlet(0, 0, 0, 0.02, 6);
    outlet(0, 1, 3600, 0, 0);
    outlet(0, 2, 7200, 0.04, 9);
    ownInflow(3, 1, 0.01, 1);
    model::ProjectSetupRecord.CurrentTime = 900; // a quarter of the way: flow 0.015
    engine::InletMixing(run, 3, 0);
    EXPECT_DOUBLE_EQ(run.state.STracer, (1 * 0 + 6 * 0.015) / 0.015);
    model::ProjectSetupRecord.CurrentTime = 5400; // half-way: flow 0.02
    engine::InletMixing(run, 3, 1);
    EXPECT_DOUBLE_EQ(run.state.STracer, (1 * 0.01 + 9 * 0.02) / 0.03);
}

TEST_F(Mixing, BeforeAnythingArrivesEntryZeroCountsWithTheDividerOfStepZero) {
    junction(3);
    model::ProjectSetupRecord.FlowVariation = true;
    outlet(0, 0, 5000, 0.02, 6);
    outlet(0, 1, 8000, 0.04, 9);
    model::WaterHydraulics[3][0].FlowDivider = 0.5;
    model::WaterHydraulics[3][1].FlowDivider = 0.1;
    ownInflow(3, 1, 0.01, 1);
    model::ProjectSetupRecord.CurrentTime = 3600;
    engine::InletMixing(run, 3, 1);
    EXPECT_DOUBLE_EQ(run.state.STracer, (1 * 0.01 + 6 * 0.01) / 0.02);
}

TEST_F(Mixing, AnUpstreamPipeThatNeverCarriesWaterBringsNothing) {
    junction(2);
    outlet(0, 0, 0, 0, 100);
    outlet(0, 1, 0, 0, 100);
    model::VarParEnd[0][2].Qw = 5; // the end entry is not looked at
    ownInflow(3, 0, 0.01, 3);
    engine::InletMixing(run, 3, 0);
    EXPECT_EQ(run.state.STracer, 3);
}

TEST_F(Mixing, WithoutWaterTheSourceDefaultsAreTakenAndNothingIsDosed) {
    junction(1);
    model::DosingPoints.resize(1);
    model::DosingPoints[0].n = 3;
    model::DosingPoints[0].FlowProp = true;
    model::DosingPoints[0].TracerW = {5};
    for (double hydraulicFlow : {0.5, 0.0}) {
        SCOPED_TRACE(hydraulicFlow);
        model::WaterHydraulics[3][0].Qw = hydraulicFlow;
        ownInflow(3, 0, hydraulicFlow > 0 ? 0.0 : 0.01, 3);
        run.state.Scat = 1;
        run.state.San = 1;
        engine::InletMixing(run, 3, 0);
        EXPECT_EQ(run.state.STracer, entry(176).Mean);
        EXPECT_EQ(run.state.SF, entry(163).Mean);
        EXPECT_EQ(run.state.XSs, entry(184).Mean);
        EXPECT_EQ(run.state.HnCO2tot, entry(200).Mean);
        EXPECT_EQ(run.state.HnPO4tot, entry(203).Mean);
        EXPECT_EQ(run.state.Scat, 0);
        EXPECT_EQ(run.state.San, 0);
    }
}

TEST_F(Mixing, NegativeConcentrationsAreClampedButNotTheChargeTerms) {
    junction(1);
    ownInflow(3, 0, 0.01, -2);
    model::runSource[3][0].HnNH3tot = -0.001;
    model::runSource[3][0].Scat = -0.02;
    model::runSource[3][0].San = -0.03;
    engine::InletMixing(run, 3, 0);
    EXPECT_EQ(run.state.STracer, 0);
    EXPECT_EQ(run.state.SF, 0);
    EXPECT_EQ(run.state.HnNH3tot, 0);
    EXPECT_DOUBLE_EQ(run.state.Scat, -0.02);
    EXPECT_DOUBLE_EQ(run.state.San, -0.03);
}

TEST_F(Mixing, DosingAMassFlowGivesTheSameWaterAsItsConcentration) {
    junction(1);
    outlet(0, 0, 0, 0.02, 6);
    ownInflow(3, 0, 0.01, 1);
    model::WaterHydraulics[3][0].Qw = 0.04;
    model::DosingPoints.resize(1);
    model::DosingPoints[0].n = 3;
    model::DosingPoints[0].FlowProp = false;
    model::DosingPoints[0].TracerW = {0.2}; // g/s
    engine::InletMixing(run, 3, 0);
    const double massDosed = run.state.STracer;
    model::DosingPoints[0].FlowProp = true;
    model::DosingPoints[0].TracerW = {0.2 / 0.04}; // g/m3 of the pipe's flow
    engine::InletMixing(run, 3, 0);
    EXPECT_EQ(run.state.STracer, massDosed);
    EXPECT_DOUBLE_EQ(massDosed, (1 * 0.01 + 6 * 0.02) / 0.03 + 5);
}

TEST_F(Mixing, OnlyAPipeWhoseKindTextIsExactlyTreatmentPassesTreatedWater) {
    junction(1);
    ownInflow(3, 0, 0.01, 4);
    model::runSource[3][0].SO = 0.1;
    model::runSource[3][0].HnCO2tot = 0.004;
    model::runSource[3][0].Scat = 0.02;
    run.speciation.HSToH2SRatio = 1;
    model::runSource[3][0].SH2Sdisw = 2;

    model::PipeLayout[3].PipeTypeLong = "treatment plant";
    engine::InletMixing(run, 3, 0);
    EXPECT_EQ(run.state.STracer, 4);
    EXPECT_EQ(run.state.SH2Sw, 1);

    model::PipeLayout[3].PipeTypeLong = "treatment";
    engine::InletMixing(run, 3, 0);
    EXPECT_EQ(run.state.SO, 2.0);
    EXPECT_EQ(run.state.STracer, 0);
    EXPECT_EQ(run.state.SF, 0);
    EXPECT_EQ(run.state.SH2Sdisw, 0);
    EXPECT_EQ(run.state.SH2Sw, 0);
    EXPECT_DOUBLE_EQ(run.state.HnCO2tot, 0.004);
    EXPECT_DOUBLE_EQ(run.state.Scat, 0.02);
    EXPECT_EQ(model::NodeVaried[0][0].SO, 2.0);
    EXPECT_EQ(model::NodeVaried[0][0].HnCO2tot, run.state.HnCO2tot);
}

} // namespace

namespace {

// The water through a small network as the process pass carries it when no
// process changes it: mixed at each inlet, stored at each outlet, the outlet
// series put in order after each pipe. Pipes 0 and 1 (gravity pipes without
// upstream pipes) and the own inflow of pipe 2 (a pressure main) join in
// pipe 2, which feeds pipe 3.
class TracerThroughNetwork : public corvane::testing::ProcessNetwork {};

TEST_F(TracerThroughNetwork, EveryPipeCarriesTheFlowWeightedMeanOfWhatEnteredAboveIt) {
    network(4, 4, 1);
    connect(0, 0, 2);
    connect(1, 1, 2);
    connect(2, 2, 3);
    connect(3, 3, -1);
    upstream(2, {0, 1});
    upstream(3, {2});
    kind(2, "P");
    const double own[] = {0.012, 0.031, 0.004, 0};
    const double tracer[] = {2.5, 0.4, 9.0, 0};
    const double flow[] = {0.012, 0.031, 0.047, 0.047};
    for (std::uint32_t p = 0; p < 4; ++p) {
        model::runInflow[p][0] = own[p];
        model::runSource[p][0].STracer = tracer[p];
        model::WaterHydraulics[p][0].Qw = flow[p];
        model::WaterHydraulics[p][0].FlowDivider = 1;
        model::WaterHydraulics[p][0].ResidenceTimeW = 100.0 * (p + 1);
        model::VarParEnd[p][0].Qw = flow[p];
        model::VarParEnd[p][0].TimeW = 100.0 * (p + 1);
    }
    engine::SetOutletSentinels();
    for (std::uint32_t p = 0; p < 4; ++p) {
        model::ProjectSetupRecord.CurrentTime = 0;
        if (p == 2) engine::ClearOutletSeries(run);
        engine::InletMixing(run, p, 0);
        engine::storeStepOutlet(run, p, 0);
        engine::SortOutletSeries(run, p);
    }
    const double mean = (0.012 * 2.5 + 0.031 * 0.4 + 0.004 * 9.0) / 0.047;
    EXPECT_NEAR(model::VarParEnd[2][0].STracer, mean, 1e-9 * mean);
    EXPECT_NEAR(model::VarParEnd[3][0].STracer, mean, 1e-9 * mean);
    EXPECT_NEAR(model::NodeVaried[3][0].STracer, mean, 1e-9 * mean);
    EXPECT_NEAR(model::VarParEnd[3][1].STracer, mean, 1e-9 * mean); // the end entry
}

} // namespace
