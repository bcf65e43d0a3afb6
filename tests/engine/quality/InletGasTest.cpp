#include "engine/quality/InletGas.h"

#include <array>

#include <gtest/gtest.h>

#include "ProcessPassSupport.h"
#include "engine/quality/OutletSeries.h"
#include "engine/quality/TemperatureConstants.h"

using namespace corvane;

namespace {

// Pipes 0, 1, 2 bring air to node 0; pipe 3 leaves node 0 for node 1.
class InletAir : public corvane::testing::ProcessNetwork {
protected:
    void SetUp() override {
        ProcessNetwork::SetUp();
        engine::TemperatureConstants(run);
    }
    void junction(std::uint32_t steps) {
        network(4, 2, steps);
        for (std::uint32_t u = 0; u < 3; ++u) connect(u, -1, 0);
        connect(3, 0, 1);
        upstream(3, {0, 1, 2});
        engine::SetOutletSentinels();
    }
    static void airOut(std::uint32_t u, std::size_t k, double timeG, double qg, double o2, double tracer) {
        auto& e = model::VarParEnd[u][k];
        e.TimeG = timeG;
        e.Qg = qg;
        e.pO2g = o2;
        e.pTracerg = tracer;
    }
    static void balance(std::uint32_t node, std::uint32_t step, double in, double out, double intake) {
        auto& n = model::NodeVaried[node][step];
        n.QgToNode = in;
        n.QgFrNode = out;
        n.QgIntake = intake;
    }
    static void intakeAir(std::uint32_t pipe, std::uint32_t step, double o2ppm, double tracerPpm) {
        model::runSource[pipe][step].pO2g = o2ppm;
        model::runSource[pipe][step].pTracerg = tracerPpm;
        model::runSource[pipe][step].pCO2g = 800;
    }
    static double atmosphere(int entry) { return model::ParSetRecord.Entries[static_cast<std::size_t>(entry)].Mean * 1e-6; }
};

TEST_F(InletAir, ALonePipeTakesInTheAirGivenWithItsInflow) {
    network(1, 1, 1);
    connect(0, 0, -1);
    model::GasHydraulics[0][0].Qg = 0.05;
    balance(0, 0, 0, 0.05, 0.05);
    intakeAir(0, 0, 150000, 30);
    engine::InletGasComposition(run, 0, 0);
    EXPECT_DOUBLE_EQ(run.state.pO2g, 0.15);
    EXPECT_DOUBLE_EQ(run.state.pTracerg, 30e-6);
    EXPECT_DOUBLE_EQ(run.state.pCO2g, 800e-6);
    EXPECT_EQ(model::NodeVaried[0][0].pO2g, run.state.pO2g);
}

TEST_F(InletAir, ASteadyJunctionMixesTheArrivingAirByFlow) {
    junction(1);
    airOut(0, 0, 0, 0.02, 0.20, 1e-5);
    airOut(1, 0, 0, 0.03, 0.18, 0);
    airOut(2, 0, 0, 0.01, 0.15, 4e-5);
    for (std::uint32_t u = 0; u < 3; ++u) model::GasHydraulics[u][0].Qg = model::VarParEnd[u][0].Qg;
    model::GasHydraulics[3][0].Qg = 0.07;
    balance(0, 0, 0.06, 0.07, 0.01);
    intakeAir(3, 0, 209000, 0);
    engine::InletGasComposition(run, 3, 0);
    const double o2 = (0.20 * 0.02 + 0.18 * 0.03 + 0.15 * 0.01 + 0.209 * 0.01) / 0.07;
    const double tracer = (1e-5 * 0.02 + 4e-5 * 0.01) / 0.07;
    EXPECT_DOUBLE_EQ(run.state.pO2g, o2);
    EXPECT_DOUBLE_EQ(run.state.pTracerg, tracer);
    EXPECT_DOUBLE_EQ(model::NodeVaried[0][0].pTracerg, tracer);
}

TEST_F(InletAir, PressureMainsAndTreatmentElementsTakeInFreshAir) {
    for (const char* k : {"P", "T"}) {
        SCOPED_TRACE(k);
        junction(1);
        kind(3, k);
        airOut(0, 0, 0, 0.02, 0.10, 3e-5);
        model::GasHydraulics[0][0].Qg = 0.02;
        model::GasHydraulics[3][0].Qg = 0.02;
        balance(0, 0, 0.02, 0.02, 0);
        engine::InletGasComposition(run, 3, 0);
        EXPECT_DOUBLE_EQ(run.state.pO2g, atmosphere(193));
        EXPECT_DOUBLE_EQ(run.state.pCO2g, atmosphere(197));
        EXPECT_EQ(run.state.pTracerg, 0);
        EXPECT_EQ(run.state.pH2Sg, 0);
        // The node keeps the mixed air.
        EXPECT_DOUBLE_EQ(model::NodeVaried[0][0].pO2g, 0.10);
    }
}

TEST_F(InletAir, APipeWhoseAirFlowsUpstreamFindsAtmosphericAir) {
    junction(1);
    airOut(0, 0, 0, 0.02, 0.10, 3e-5);
    model::GasHydraulics[0][0].Qg = 0.02;
    model::GasHydraulics[3][0].Qg = -0.01;
    balance(0, 0, 0.02, 0, 0.0);
    engine::InletGasComposition(run, 3, 0);
    EXPECT_DOUBLE_EQ(run.state.pO2g, atmosphere(193));
    EXPECT_DOUBLE_EQ(model::NodeVaried[0][0].pCO2g, atmosphere(197));
}

TEST_F(InletAir, ANodeReleasingAirTakesTheMixOfWhatComesInWithAtmosphericGapsFilled) {
    junction(1);
    airOut(0, 0, 0, 0.04, 0.12, 0);
    model::GasHydraulics[0][0].Qg = 0.04;
    model::GasHydraulics[3][0].Qg = 0.01;
    balance(0, 0, 0.04, 0.01, -0.03);
    engine::InletGasComposition(run, 3, 0);
    EXPECT_DOUBLE_EQ(run.state.pO2g, 0.12);
    // No CO2 came in: the atmosphere's.
    EXPECT_DOUBLE_EQ(run.state.pCO2g, atmosphere(197));
}

TEST_F(InletAir, ADropAssignedAirFlowIsTakenBackOnceInASteadyRun) {
    junction(1);
    airOut(0, 0, 0, 0.02, 0.20, 0);
    model::GasHydraulics[0][0].Qg = 0.02;
    model::PipeResults[0].QgMod = true; // as the gas release at the drop assigns it
    run.assignedAir.mark(0, 0, 4, 1);
    model::GasHydraulics[3][0].Qg = 0.02;
    balance(0, 0, 0.02, 0.02, 0.01);
    intakeAir(3, 0, 100000, 0);
    engine::InletGasComposition(run, 3, 0);
    // The intake counts with the assigned flow taken out: 0.01 - 0.02.
    EXPECT_DOUBLE_EQ(run.state.pO2g, (0.20 * 0.02 + 0.1 * (0.01 - 0.02)) / 0.02);
    EXPECT_EQ(model::GasHydraulics[0][0].Qg, 0);
    EXPECT_FALSE(model::PipeResults[0].QgMod);

    // With flow variation the flag stays for the pipes below.
    model::ProjectSetupRecord.FlowVariation = true;
    model::GasHydraulics[0][0].Qg = 0.02;
    model::PipeResults[0].QgMod = true;
    engine::InletGasComposition(run, 3, 0);
    EXPECT_EQ(model::GasHydraulics[0][0].Qg, 0);
    EXPECT_TRUE(model::PipeResults[0].QgMod);
}

TEST_F(InletAir, OnlyTheStepWhoseAirWasAssignedGivesItBack) {
    // Flow variation: pipe 0 carries air of its own in step 0 and got air
    // assigned by a drop in step 1 only (its flag stays set for the run).
    junction(2);
    model::ProjectSetupRecord.FlowVariation = true;
    airOut(0, 0, 0, 0.02, 0.20, 0);
    airOut(0, 1, 3600, 0.02, 0.20, 0);
    model::GasHydraulics[0][0].Qg = 0.02;
    model::GasHydraulics[0][1].Qg = 0.02;
    model::GasHydraulics[3][0].Qg = 0.02;
    model::GasHydraulics[3][1].Qg = 0.02;
    model::PipeResults[0].QgMod = true;
    run.assignedAir.mark(0, 1, 4, 2);
    // Step 0: the node takes in the air of pipe 0 and passes it all on.
    balance(0, 0, 0.02, 0.02, 0);
    intakeAir(3, 0, 100000, 0);
    engine::InletGasComposition(run, 3, 0);
    EXPECT_DOUBLE_EQ(run.state.pO2g, 0.20) << "the node passes on the air that came in";
    EXPECT_EQ(model::GasHydraulics[0][0].Qg, 0.02) << "pipe 0's own air stays";
    // Step 1: the assigned flow is taken back out of the balance.
    model::ProjectSetupRecord.CurrentTime = 3600;
    balance(0, 1, 0.02, 0.02, 0.01);
    intakeAir(3, 1, 100000, 0);
    engine::InletGasComposition(run, 3, 1);
    EXPECT_DOUBLE_EQ(run.state.pO2g, (0.20 * 0.02 + 0.1 * (0.01 - 0.02)) / 0.02);
    EXPECT_EQ(model::GasHydraulics[0][1].Qg, 0);
}

TEST_F(InletAir, WithFlowVariationTheUpstreamAirIsReadByItsArrivalTimes) {
    junction(3);
    model::ProjectSetupRecord.FlowVariation = true;
    airOut(0, 0, 1000, 0.02, 0.20, 0);
    airOut(0, 1, 4600, 0.02, 0.16, 0);
    airOut(0, 2, 8200, 0, 0, 0);
    model::GasHydraulics[0][1].Qg = 0.03;
    model::GasHydraulics[3][1].Qg = 0.03;
    balance(0, 1, 0.03, 0.03, 0);

    model::ProjectSetupRecord.CurrentTime = 2800; // half-way between the first two arrivals
    engine::InletGasComposition(run, 3, 1);
    EXPECT_DOUBLE_EQ(run.state.pO2g, 0.18);

    model::ProjectSetupRecord.CurrentTime = 6400; // only the earlier entry carries air
    engine::InletGasComposition(run, 3, 1);
    EXPECT_DOUBLE_EQ(run.state.pO2g, 0.16);

    model::ProjectSetupRecord.CurrentTime = 500; // nothing has arrived: entry 0
    engine::InletGasComposition(run, 3, 1);
    EXPECT_DOUBLE_EQ(run.state.pO2g, 0.20);
}

// The dosed tracer gas joins the node's air once per pipe step, whether the
// pipe has no upstream pipes or several.
struct TracerCase {
    const char* name;
    int upstreamPipes;
    bool variation;
};

void PrintTo(const TracerCase& c, std::ostream* os) { *os << c.name; }

class DosedTracerGas : public InletAir, public ::testing::WithParamInterface<TracerCase> {};

TEST_P(DosedTracerGas, CountsOncePerPipeStep) {
    const TracerCase& c = GetParam();
    junction(1);
    model::ProjectSetupRecord.FlowVariation = c.variation;
    std::initializer_list<std::int32_t> none{};
    if (c.upstreamPipes == 0) upstream(3, none);
    double in = 0;
    for (std::uint32_t u = 0; u < 3; ++u) {
        const double q = u < static_cast<std::uint32_t>(c.upstreamPipes) ? 0.01 : 0.0;
        airOut(u, 0, 0, q, 0.2, 0);
        model::GasHydraulics[u][0].Qg = q;
        in += q;
    }
    const double qOwn = in > 0 ? in : 0.02;
    model::GasHydraulics[3][0].Qg = qOwn;
    balance(0, 0, in, qOwn, qOwn - in);
    model::PipeResults[3].DosingUpstream = true;
    model::DosingPoints.resize(1);
    model::DosingPoints[0].n = 3;
    model::DosingPoints[0].FlowProp = true;
    model::DosingPoints[0].TracerG = {0.5}; // g/m3 of air
    engine::InletGasComposition(run, 3, 0);
    EXPECT_DOUBLE_EQ(run.state.pTracerg, 0.5 / run.temperature.MolarTracerg);
}

INSTANTIATE_TEST_SUITE_P(Cases, DosedTracerGas,
                         ::testing::Values(TracerCase{"headPipe", 0, false}, TracerCase{"onePipe", 1, false},
                                           TracerCase{"threePipes", 3, false},
                                           TracerCase{"threePipesVarying", 3, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- The node balances of the backward gas pass ---------------------------------------

class NodeCollectors : public InletAir {
protected:
    // Pipe 0 ends at node 1 (an end pipe); pipe 1 leaves node 1 with its air
    // flowing back into the node; pipe 2 enters node 1 with air.
    void SetUp() override {
        InletAir::SetUp();
        network(3, 2, 1);
        connect(0, 0, 1);
        connect(1, 1, -1);
        connect(2, -1, 1);
        model::PipeLayout[0].IsEndPipe = true;
    }
};

TEST_F(NodeCollectors, TheDownstreamNodeMixesTheAirFlowingIntoIt) {
    model::GasHydraulics[1][0].Qg = -0.02;
    model::VarParCstartPlot[1][0].pO2g = 0.19;
    model::GasHydraulics[2][0].Qg = 0.03;
    model::VarParEnd[2][0].pO2g = 0.14;
    model::NodeVaried[1][0].QgIntake = 0.01;
    model::runSource[1][0].pO2g = 200000; // the reference pipe's intake air
    model::runSource[0][0].pO2g = 100000;
    engine::CollectNodeGasesDw(run, 0, 0);
    // Pipe 1, leaving the node with its air flowing back, is the last
    // reference met (after the end pipe): the intake has its inflow air.
    const double o2 = (0.19 * 0.02 + 0.14 * 0.03 + 0.20 * 0.01) / 0.06;
    EXPECT_DOUBLE_EQ(model::NodeVaried[1][0].pO2g, o2);
    EXPECT_DOUBLE_EQ(run.state.pO2g, o2);
    EXPECT_DOUBLE_EQ(model::VarParEnd[0][0].pO2g, o2);
}

TEST_F(NodeCollectors, ANodeWithoutAirFlowingInKeepsItsGases) {
    model::NodeVaried[1][0].pO2g = 0.17;
    model::NodeVaried[1][0].pCO2g = 0.002;
    engine::CollectNodeGasesDw(run, 0, 0);
    EXPECT_EQ(model::NodeVaried[1][0].pO2g, 0.17);
    EXPECT_EQ(run.state.pO2g, 0.17);
    EXPECT_EQ(model::VarParEnd[0][0].pCO2g, 0.002);
    engine::CollectNodeGasesUp(run, 1, 0);
    EXPECT_EQ(model::NodeVaried[1][0].pO2g, 0.17);
}

TEST_F(NodeCollectors, IntakeWithoutAReferencePipeIsAtmosphericAir) {
    // At node 0 only pipe 0 leaves, its air flowing upstream, and no end
    // pipe meets it: no pipe the upstream collector may take as the reference.
    model::PipeLayout[0].IsEndPipe = false;
    model::GasHydraulics[0][0].Qg = -0.01;
    model::VarParCstartPlot[0][0].pO2g = 0.15;
    model::NodeVaried[0][0].QgIntake = 0.01;
    engine::CollectNodeGasesUp(run, 0, 0);
    EXPECT_DOUBLE_EQ(model::NodeVaried[0][0].pO2g, (0.15 * 0.01 + atmosphere(193) * 0.01) / 0.02);
    EXPECT_DOUBLE_EQ(run.state.pCO2g, atmosphere(197) / 2);
    EXPECT_EQ(model::VarParEnd[0][0].pO2g, 0); // the upstream collector writes no outlet
}

} // namespace
